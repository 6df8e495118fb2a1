// "editteam", the team editor: the team's name and its home and away kits
// (the style and colours of shirt, shorts and socks, or the team's original
// design). In creation mode it makes the run's new team on entry.
#include "frontend/screens/editply.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "data/db.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/feedit.h"
#include "frontend/widgets/felist.h"

namespace {

// Indexed by kit part: 0 shirt, 1 shorts, 2 socks. It sets both the length of the style list and
// the total shown beside it.
const int kStyleRows[3] = {CUST_SHIRT_STYLES, CUST_SHORTS_STYLES, CUST_SOCKS_STYLES};

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }

// Fills the kit with colours c1, c2, c3 on shirt and shorts and c1, c2 on
// the socks; every style 0.
void newKit(KitEdit &kit, int k, int c1, int c2, int c3)
{
    // Part 2 is the socks, which have no third colour; theirs is kept at 0.
    for (int p = 0; p < 3; p++) {
        kit.style[k][p] = 0;
        kit.colour[k][p][0] = c1;
        kit.colour[k][p][1] = c2;
        kit.colour[k][p][2] = p == 2 ? 0 : c3;
    }
}

// Settles which team is edited, fills the lists, loads the team and only then draws the kit
// controls and the preview.
void enter(FEScreen *s)
{
    CustomEditState &st = *CUSTEDIT_state();
    CustomSelection &sel = *CUSTEDIT_selection();
    // A team already made in this run is kept when the page is entered again, for example on the
    // way back from a later page.
    if (!sel.hubMode && !sel.newTeam) {
        if (!FESCR_editteam_createTeam(s)) {
            // No room for it: nothing to edit.
            sel.newTeam = 0;
            MSGBOX_open(s, EDITTEAM_TEXT_FULL, 0, 0, EDITPLY_BOX_FULL);
            return;
        }
    }
    // From here on the hub's chosen team and the run's new one are handled alike.
    st.teamId = sel.teamId;
    if (FEObject *edit = CUSTEDIT_find(s, "EDIT")) {
        FEOBJ_send(edit, FEMSG_SETVALUE, 0, 0);
        FEOBJ_send(edit, FEEDIT_MSG_MAXLENGTH, 0, CUST_TEAM_NAME_FIELD);
        FEOBJ_send(edit, FEEDIT_MSG_FILTER, (intptr_t)FESCR_nameCharAllowed, 0);
    }
    if (FEObject *l = CUSTEDIT_find(s, "CUS1")) {
        FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
        // Row 0 is no and row 1 is yes; the rest of the page relies on row 1 meaning the original
        // design.
        FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)TEXT_get(CUST_TEXT_NO), 0);
        FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)TEXT_get(CUST_TEXT_YES), 0);
    }
    CUSTEDIT_fillTextList(s, "TYP1", 3, EDITTEAM_TEXT_PARTS);
    if (FEObject *l = CUSTEDIT_find(s, "NAM1")) {
        FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
        // Home must be row 0 and away row 1, since the row is used directly as the kit index.
        FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)TEXT_get(EDITTEAM_TEXT_HOME), 0);
        FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)TEXT_get(EDITTEAM_TEXT_AWAY), 0);
    }
    for (const char *id : {"VIR1", "VIR2", "VIR3"})
        CUSTEDIT_fillBlankList(s, id, CUST_KIT_COLOURS);
    DB_commitTable(DB_table(DBT_TEAM));
    st.teamMode = 1;
    st.originalKit = 0;
    // Sets the kit index before the team is loaded. What it draws is provisional; style, colours
    // and swatches are shown again below, once the loaded kit is there.
    FESCR_editteam_selectKit(s);
    FESCR_editteam_nextColourPage(s);
    CUSTEDIT_loadTeam(s);
    // In this state the original design cannot be chosen: the list is set to no and disabled, and
    // its arrows are hidden.
    if (st.team.editState == 2) {
        CUSTEDIT_setListSel(s, "CUS1", 0);
        CUSTEDIT_enableObject(s, "CUS1", 0);
        CUSTEDIT_hideObject(s, "AR13");
        CUSTEDIT_hideObject(s, "AR14");
    } else {
        // CUST_ORIGINAL_KIT in the shirt's style slot marks the whole kit as the original design;
        // shorts and socks carry no such mark.
        CUSTEDIT_setListSel(s, "CUS1", st.kit.style[st.kitIndex & 1][0] == CUST_ORIGINAL_KIT ? 1 : 0);
    }
    CUSTEDIT_buildPreviewDesc();
    CUSTEDIT_startPreview(s, 0);
    FESCR_editteam_showStyleList(s);
    CUSTEDIT_showKitStyle(s);
    CUSTEDIT_showKitColourLists(s);
    CUSTEDIT_showKitSwatches(s);
    // The flag was cleared above, so a set one comes from the calls made since, and the kit
    // controls are then locked.
    if (st.originalKit)
        CUSTEDIT_enableKitControls(s, 0);
    FESCR_editteam_showCounters(s);
    FESCR_editply_hubButtons(s);
}

// Each branch takes two arrows and their list. Changes go through the shared edit state, and the
// counters are refreshed at the end because they read the lists.
void activate(FEScreen *s, FEObject *o)
{
    CustomEditState &st = *CUSTEDIT_state();
    if (is(o, "AR01") || is(o, "AR02") || is(o, "NAM1")) {
        // The kit index has to change first, as the steps after it work on the kit it names. The
        // original-design flag is then brought in line with that kit before the list shows it.
        FESCR_editteam_selectKit(s);
        CUSTEDIT_applyTeamChoice(s, 0);
        CUSTEDIT_syncOriginalKit(s);
        CUSTEDIT_setListSel(s, "CUS1", st.originalKit ? 1 : 0);
        if (st.team.editState != 2)
            CUSTEDIT_applyOriginalKit(s);
        FESCR_editteam_showStyleList(s);
        CUSTEDIT_showKitStyle(s);
        FESCR_editteam_showCounters(s);
    } else if (is(o, "AR03") || is(o, "AR04") || is(o, "TYP1")) {
        // Choosing another part alters nothing in the team; it only swaps the style list and the
        // third colour's controls.
        FESCR_editteam_showStyleList(s);
        FESCR_editteam_showCounters(s);
    } else if (is(o, "AR05") || is(o, "AR06") || is(o, "SEL1")) {
        // Gives 6 for the shirt, 7 for the shorts and 8 for the socks.
        CUSTEDIT_applyTeamChoice(s, 6 + CUSTEDIT_currentPart(s));
        FESCR_editteam_showCounters(s);
    } else if (is(o, "AR07") || is(o, "AR08") || is(o, "VIR1")) {
        CUSTEDIT_applyTeamChoice(s, 3);
        FESCR_editteam_showCounters(s);
    } else if (is(o, "AR09") || is(o, "AR10") || is(o, "VIR2")) {
        CUSTEDIT_applyTeamChoice(s, 4);
        FESCR_editteam_showCounters(s);
    } else if (is(o, "AR11") || is(o, "AR12") || is(o, "VIR3")) {
        CUSTEDIT_applyTeamChoice(s, 5);
        FESCR_editteam_showCounters(s);
    } else if (is(o, "AR13") || is(o, "AR14") || is(o, "CUS1")) {
        // The kit is stored and then loaded again, so that the flag and the controls follow the
        // saved state before the preview is rebuilt.
        FESCR_editteam_applyOriginalKit(s);
        CUSTEDIT_loadTeam(s);
        FESCR_editteam_focusName(s);
        FESCR_editteam_showStyleList(s);
        FESCR_editteam_showCounters(s);
        CUSTEDIT_buildPreviewDesc();
        CUSTEDIT_refreshPreview(s);
    }
}

} // namespace

// On success both the selection and the edit state point to the new team, and newTeam keeps a
// second entry from making another. On failure nothing is changed and 0 is returned.
int FESCR_editteam_createTeam(FEScreen *)
{
    CustomEditState &st = *CUSTEDIT_state();
    CustomSelection &sel = *CUSTEDIT_selection();
    TeamInfo team;
    if (!DB_createTeam(&team, 0))
        return 0;
    sel.teamId = team.id;
    sel.newTeam = 1;
    st.teamId = team.id;
    KitEdit kit{};
    newKit(kit, 0, 19, 22, 1);
    // The away kit swaps the first and third colours of the home kit: home shirt 19, 22, 1 and
    // away shirt 1, 22, 19. Home socks get 19, 22, 0.
    newKit(kit, 1, 1, 22, 19);
    CUSTEDIT_packKits(&kit, team.attr);
    const char16_t *name = TEXT_get(CUST_TEXT_NEW_TEAM);
    // A default name must fit in 22 places with its closing zero, so up to 21 letters are taken; a
    // longer one is replaced by a single space and not cut.
    DB_copyName(team.name, DB_nameLength(name) < 22 ? name : u" ", 22);
    DB_setTeam(&team, team.id);
    return 1;
}

// Reads the yes/no list for the kit being shown, changes the shirt styles to match and stores the
// team.
void FESCR_editteam_applyOriginalKit(FEScreen *s)
{
    CustomEditState &st = *CUSTEDIT_state();
    const int k = st.kitIndex & 1;
    if (CUSTEDIT_getListSel(s, "CUS1") == 1) {
        st.kit.style[k][0] = CUST_ORIGINAL_KIT;
    } else {
        // Only the original-design mark is reset to style 0; a style the user has already chosen
        // stays.
        if (st.kit.style[k][0] == CUST_ORIGINAL_KIT)
            st.kit.style[k][0] = 0;
        // While editState is 0, giving up the original design for one kit marks the other as
        // original. With the home kit shown, home gets style 0 and away gets CUST_ORIGINAL_KIT.
        if (st.team.editState == 0)
            st.kit.style[1 - k][0] = CUST_ORIGINAL_KIT;
    }
    CUSTEDIT_storeTeam(s);
}

// The style counter shows just the total for the current part; the colour counters add the
// position, counted from 1, so row 4 reads as 5 of CUST_KIT_COLOURS.
void FESCR_editteam_showCounters(FEScreen *s)
{
    char text[32];
    std::snprintf(text, sizeof text, "/%d", kStyleRows[CUSTEDIT_currentPart(s)]);
    CUSTEDIT_setText(s, "NSTY", FEUTIL_tempWide(text));
    const char *const lists[3] = {"VIR1", "VIR2", "VIR3"}, *const counters[3] = {"NCO1", "NCO2", "NCO3"};
    for (int c = 0; c < 3; c++) {
        std::snprintf(text, sizeof text, "%d/%d", CUSTEDIT_getListSel(s, lists[c]) + 1, (int)CUST_KIT_COLOURS);
        CUSTEDIT_setText(s, counters[c], FEUTIL_tempWide(text));
    }
}

void FESCR_editteam_selectKit(FEScreen *s)
{
    // A negative row, meaning no selection, becomes the home kit; without the max, -1 & 1 would
    // give 1, the away kit. The mask keeps the index inside the two-kit arrays.
    CUSTEDIT_state()->kitIndex = std::max(CUSTEDIT_getListSel(s, "NAM1"), 0) & 1;
    CUSTEDIT_showKitStyle(s);
    CUSTEDIT_showKitColourLists(s);
    CUSTEDIT_showKitSwatches(s);
}

// Turns no page: it shows the third colour's arrows and lets its list take part in the navigation.
void FESCR_editteam_nextColourPage(FEScreen *s)
{
    CUSTEDIT_showObject(s, "AR11");
    CUSTEDIT_showObject(s, "AR12");
    if (FEObject *o = CUSTEDIT_find(s, "VIR3"))
        FE_setNavEnable(o->id, 1);
}

// Rebuilds the style list for the current kit and part, then enables or disables the controls to
// suit. It changes no kit data, so it can be repeated after any choice.
void FESCR_editteam_showStyleList(FEScreen *s)
{
    const CustomEditState &st = *CUSTEDIT_state();
    const int part = CUSTEDIT_currentPart(s);
    const int k = st.kitIndex & 1;
    CUSTEDIT_fillCountList(s, "SEL1", kStyleRows[part]);
    // A stored style beyond the list is shown on its last row: with 10 rows, the highest row
    // selected is 9.
    CUSTEDIT_setListSel(s, "SEL1", std::min(st.kit.style[k][part], kStyleRows[part] - 1));
    CUSTEDIT_setListSel(s, "CUS1", st.kit.style[k][0] == CUST_ORIGINAL_KIT ? 1 : 0);
    CUSTEDIT_showKitColourLists(s);
    const bool original = st.originalKit != 0;
    for (const char *id : {"VIR1", "PRIM", "COL1", "AR07", "AR08", "VIR2", "SECN", "COL2", "AR09", "AR10", "SEL1",
                           "AR05", "AR06"})
        CUSTEDIT_enableObject(s, id, !original);
    // The third colour is also off for the socks, which have none.
    for (const char *id : {"VIR3", "TERT", "COL3", "AR11", "AR12"})
        CUSTEDIT_enableObject(s, id, part != 2 && !original);
    CUSTEDIT_showKitSwatches(s);
}

void FESCR_editteam_back(FEScreen *s)
{
    CUSTEDIT_backOrAbandon(s, EDITTEAM_TEXT_ABANDON, EDITTEAM_BOX_ABANDON);
}

// The focus is moved before the select message is sent, so the field is the active object when it
// receives it.
void FESCR_editteam_focusName(FEScreen *s)
{
    if (FEObject *edit = CUSTEDIT_find(s, "EDIT")) {
        FE_setFocus(s, edit);
        FEOBJ_send(edit, FEMSG_SELECT, 0, 0);
    }
}

// Called on each tick. Compares the field with the last name applied and stores only a difference,
// so an unchanged name costs no write.
void FESCR_editteam_syncName(FEScreen *s)
{
    CustomEditState &st = *CUSTEDIT_state();
    FEObject *edit = CUSTEDIT_find(s, "EDIT");
    // Without a field or a team there is nothing to keep in step.
    if (!edit || st.teamId == 0xFFFF)
        return;
    char16_t text[FEEDIT_BUFFER] = {};
    FEOBJ_send(edit, FEEDIT_MSG_GETTEXT, (intptr_t)text, 0);
    // An empty field counts as blank too, since the loop then never runs.
    bool blank = true;
    for (int i = 0; text[i]; i++)
        blank = blank && text[i] == u' ';
    if (blank) {
        // A blank name is replaced by the default in the field as well, so the user sees the name
        // the team will get.
        DB_copyName(text, TEXT_get(CUST_TEXT_NEW_TEAM), CUST_TEAM_NAME_FIELD + 1);
        FEOBJ_send(edit, FEEDIT_MSG_SETTEXT, (intptr_t)text, 0);
    }
    text[CUST_TEAM_NAME_FIELD] = 0;
    if (DB_namesDiffer(text, st.nameCopy)) {
        // The copy is updated before the choice is applied; it also stops the next tick from
        // seeing the same difference again.
        DB_copyName(st.nameCopy, text, 36);
        CUSTEDIT_applyTeamChoice(s, 9);
    }
}

intptr_t FESCR_editteam_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    CustomSelection &sel = *CUSTEDIT_selection();
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_TICK:
        FESCR_editteam_syncName(s);
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_FORWARD:
        // In hub mode forward is accepted but leads nowhere.
        if (!sel.hubMode)
            FE_gotoScreen(SCR_CUSTSQUD, 0);
        return 1;
    case FEMSG_BACK:
        FESCR_editteam_back(s);
        return 1;
    case FEMSG_ANSWER:
        if (p1 == EDITTEAM_BOX_ABANDON && p2 == MSGBOX_YES) {
            // Gives the team back to the database before the selection that names it is cleared.
            // With newTeam at 0, the next creation run makes a fresh team.
            DB_resetTeam((uint32_t)sel.teamId);
            sel.newTeam = 0;
            CUSTEDIT_clearTeamSelection();
            FE_gotoScreen(SCR_CUSTMAIN, 0);
            return 1;
        }
        // The box id is shared with the player editor; either way nothing was created, so any
        // answer leaves the page.
        if (p1 == EDITPLY_BOX_FULL) {
            FE_gotoScreen(SCR_CUSTMAIN, 0);
            return 1;
        }
        return FESCR_commonProc(s, message, p1, p2);
    default:
        return FESCR_commonProc(s, message, p1, p2);
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_editteam_register() { FE_registerScreen(SCR_EDITTEAM, FESCR_editteam_proc, 3); }
