// "editply1", the player editor's identity page: first and last name,
// nationality, age, position, shirt number and foot. In creation mode it
// makes the run's new player on entry and going back offers to give him up.
#include "frontend/screens/editply.h"

#include <cstring>
#include <initializer_list>

#include "data/db.h"
#include "data/dbplayer.h"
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

// The objects that act on FEMSG_ACTIVATE: either arrow of a list, or the
// list itself (its own left and right keys), with the choice they make.
struct Choice {
    const char *a, *b, *list;
    int kind;
};
// The shirt number list SEL4 is missing here on purpose: its choice also needs the direction of
// the step, so activate handles it after this table. Kind 11 is the one row that gets extra work
// after the choice is applied.
const Choice kChoices[] = {
    {"AR01", "AR02", "SEL1", 19}, {"AR03", "AR04", "SEL2", 20}, {"AR05", "AR06", "SEL3", 11},
    {"AR09", "AR10", "SEL5", 18},
};

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }

// Limits a name field to CUST_NAME_FIELD characters and sets or clears its character filter. A
// screen without the object is skipped without an error.
void setUpNameField(FEScreen *s, const char *id, int filtered)
{
    if (FEObject *o = CUSTEDIT_find(s, id)) {
        FEOBJ_send(o, FEEDIT_MSG_MAXLENGTH, 0, CUST_NAME_FIELD);
        FEOBJ_send(o, FEEDIT_MSG_FILTER, filtered ? (intptr_t)FESCR_nameCharAllowed : 0, 0);
    }
}

void fillLists(FEScreen *s)
{
    CUSTEDIT_fillNationList(s, "SEL1");
    CUSTEDIT_fillRangeList(s, "SEL2", 28, 18);
    CUSTEDIT_fillPositionList(s, "SEL3");
    CUSTEDIT_fillZeroCountList(s, "SEL4", CUST_SHIRT_NUMBERS);
    CUSTEDIT_fillTextList(s, "SEL5", 2, EDITPLY_TEXT_FOOT);
}

// The names typed differ from the stored name's two parts.
bool namesChanged(FEScreen *s)
{
    // Runs from the tick, so a typed name is noticed by comparing it with the stored one and not
    // through a message from the field. A missing field counts as no change.
    const PlayerInfo &p = CUSTEDIT_state()->player;
    char16_t first[FEEDIT_BUFFER] = {}, last[FEEDIT_BUFFER] = {};
    FEObject *f = CUSTEDIT_find(s, "NAM4"), *l = CUSTEDIT_find(s, "NAM3");
    if (!f || !l)
        return false;
    FEOBJ_send(f, FEEDIT_MSG_GETTEXT, (intptr_t)first, 0);
    FEOBJ_send(l, FEEDIT_MSG_GETTEXT, (intptr_t)last, 0);
    // Both texts are cut to the length the fields allow before they are compared, so nothing past
    // that limit can count as a difference.
    first[CUST_NAME_FIELD] = last[CUST_NAME_FIELD] = 0;
    char16_t storedFirst[40], storedLast[40];
    // The database keeps one full name plus the length of the first part; it has to be split
    // before it can be compared field by field.
    CUSTEDIT_splitName(p.fullName, p.firstNameLength, storedFirst, storedLast, 40);
    return DB_namesDiffer(first, storedFirst) || DB_namesDiffer(last, storedLast);
}

// Makes or picks up the player first, then fills the lists, shows his values in them and starts
// the preview. The lists come before the page is shown so that there are rows to select.
void enter(FEScreen *s)
{
    CustomEditState &st = *CUSTEDIT_state();
    CustomSelection &sel = *CUSTEDIT_selection();
    CUSTEDIT_enterPlayerPage();
    st.faceIndex = 0;
    sel.leaving = 0;
    setUpNameField(s, "NAM4", 0);
    setUpNameField(s, "NAM3", 1);
    // Coming back from the looks page enters here again; newPlayer is then already 1, so the run
    // keeps its player and does not create a second one.
    if (!sel.hubMode && !sel.newPlayer) {
        if (!FESCR_editply1_createPlayer(s)) {
            // No room for him: nothing to edit.
            sel.newPlayer = 0;
            // The tick skips its name check while the id is 0xFFFF, so nothing is applied to a
            // player who does not exist while the box is open.
            st.playerId = 0xFFFF;
            MSGBOX_open(s, EDITPLY_TEXT_FULL, 0, 0, EDITPLY_BOX_FULL);
            return;
        }
        sel.newPlayer = 1;
    }
    CUSTEDIT_initPreview();
    fillLists(s);
    CUSTEDIT_showPlayerPage1(s, 0, 1);
    CUSTEDIT_buildPreviewDesc();
    CUSTEDIT_startPreview(s, 1);
    FESCR_editply_hubButtons(s);
}

void back(FEScreen *s)
{
    CUSTEDIT_backOrAbandon(s, EDITPLY_TEXT_ABANDON, EDITPLY_BOX_ABANDON);
}

// Turns the activated object into a choice number for CUSTEDIT_applyPlayerChoice. Objects that
// match nothing are ignored.
void activate(FEScreen *s, FEObject *o)
{
    CustomEditState &st = *CUSTEDIT_state();
    if (is(o, "NAM3") || is(o, "NAM4")) {
        CUSTEDIT_applyPlayerChoice(s, 25);
        CUSTEDIT_showPlayerPage1(s, 1, 0);
        return;
    }
    for (const Choice &c : kChoices)
        if (is(o, c.a) || is(o, c.b) || is(o, c.list)) {
            CUSTEDIT_applyPlayerChoice(s, c.kind);
            if (c.kind == 11) {
                // The new position changes what the player is worth, so the value is worked out
                // after the choice is applied and then stored again. The field holds thousands,
                // rounded down: 2,500,900 becomes 2500.
                st.player.value = (uint32_t)CUSTEDIT_storedValue(&st.player) / 1000;
                CUSTEDIT_storePlayer(s);
            }
            return;
        }
    if (is(o, "AR07") || is(o, "AR08") || is(o, "SEL4")) {
        if (is(o, "SEL4")) {
            // The list's own keys: the way it moved from the number it had.
            const int was = st.squadIndex >= 0 && st.squadIndex < CUST_SQUAD_NUMBERS ? st.numbers[st.squadIndex] : 0;
            // Only a step to the following number, with wrap-around, counts as forward. From 9, a
            // list now at 10 gives 1 and one at 8 gives 0; from the last number, row 0 gives 1. A
            // squad index out of range is treated as number 0.
            st.numberNext = CUSTEDIT_getListSel(s, "SEL4") == (was + 1) % CUST_SHIRT_NUMBERS;
        } else {
            st.numberNext = is(o, "AR07");
        }
        CUSTEDIT_applyPlayerChoice(s, 12);
    }
}

} // namespace

// Refuses control characters, negative codes and the question mark; the rest may be typed. The
// team editor's name field uses the same filter.
int FESCR_nameCharAllowed(int character) { return character < 32 || character == '?' ? 0 : 1; }

// Fills in a starting player and leaves him both in the database and in the edit state. Returns 0,
// with the edit state untouched, when the database makes none; the caller must then not go on to
// edit.
int FESCR_editply1_createPlayer(FEScreen *)
{
    CustomEditState &st = *CUSTEDIT_state();
    PlayerInfo p;
    std::memset(&p, 0, sizeof p);
    const int made = DB_createPlayer(&p, 0);
    if (!made)
        return 0;
    st.playerId = p.id;
    st.faceLock = 0;
    // Reads the new record back, so that fields not set below keep what the database gave them.
    DB_getPlayer(&p, p.id);
    const char16_t *first = TEXT_get(CUST_TEXT_FIRST_NAME), *last = TEXT_get(CUST_TEXT_LAST_NAME);
    const int fl = DB_nameLength(first), ll = DB_nameLength(last);
    std::memset(p.fullName, 0, sizeof p.fullName);
    // Leaves room for the space between the names and the closing zero: 38 letters + 1 + 1 fill
    // the 40 places exactly. Longer default names give a single space with a first part of length
    // 0.
    if (fl + ll < 40 - 1) {
        std::memcpy(p.fullName, first, sizeof(char16_t) * (size_t)fl);
        p.fullName[fl] = u' ';
        std::memcpy(p.fullName + fl + 1, last, sizeof(char16_t) * (size_t)ll);
        // CUSTEDIT_splitName gets this length to find where the first name ends.
        p.firstNameLength = (uint16_t)fl;
    } else {
        p.fullName[0] = u' ';
        p.firstNameLength = 0;
    }
    p.age = 18;
    p.heightCm = 178;
    p.weightKg = 76;
    p.attrH = 1; // appearance C
    p.attrI = 1; // appearance D
    std::memset(st.numbers, 0, sizeof st.numbers);
    p.value = (uint32_t)CUSTEDIT_storedValue(&p) / 1000;
    st.player = p;
    DB_setPlayer(&st.player, p.id);
    return made;
}

// Called last on entry by the three player pages and the team editor. In hub mode there is no next
// page, so the forward controls are switched off; in creation mode nothing changes.
void FESCR_editply_hubButtons(FEScreen *s)
{
    if (!CUSTEDIT_selection()->hubMode)
        return;
    for (const char *id : {"FRWD", "IC00", "BUTC"})
        CUSTEDIT_enableObject(s, id, 0);
    CUSTEDIT_setText(s, "BUTC", u" ");
    // The navigation flags are cleared after the rebuild, so that they apply to the new table.
    FE_buildNavTab(s);
    for (const char *id : {"FRWD", "IC00", "BUTC"})
        if (FEObject *o = CUSTEDIT_find(s, id))
            FE_setNavEnable(o->id, 0);
}

// Entry and tick break out and still reach the default screen procedure at the end; the other
// cases return by themselves.
intptr_t FESCR_editply1_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    CustomSelection &sel = *CUSTEDIT_selection();
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_TICK:
        // The leaving flag stops a typed name from being applied to a player who has just been
        // given up.
        if (!sel.leaving && CUSTEDIT_state()->playerId != 0xFFFF && namesChanged(s)) {
            CUSTEDIT_applyPlayerChoice(s, 25);
            if (FEObject *edit = CUSTEDIT_find(s, "EDIT"))
                FEOBJ_send(edit, FELIST_MSG_SET, (intptr_t)u" ", 0);
        }
        break;
    case FEMSG_ANSWER:
        if (p1 == EDITPLY_BOX_ABANDON && p2 == MSGBOX_YES) {
            // Set before the reset, so that a later tick cannot write the name back into the
            // record.
            sel.leaving = 1;
            DB_resetPlayer((uint32_t)CUSTEDIT_state()->playerId & 0xFFFF);
            sel.newPlayer = 0;
            FE_gotoScreen(SCR_CUSTMAIN, 0);
            return 1;
        }
        // Whatever the answer, the only way on is the main customise screen, since there is no
        // player to edit.
        if (p1 == EDITPLY_BOX_FULL) {
            FE_gotoScreen(SCR_CUSTMAIN, 0);
            return 1;
        }
        return FESCR_commonProc(s, message, p1, p2);
    case FEMSG_FORWARD:
        if (!sel.hubMode)
            FE_gotoScreen(SCR_EDITPLY2, 0);
        return 1;
    case FEMSG_BACK:
        back(s);
        return 1;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    default:
        return FESCR_commonProc(s, message, p1, p2);
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_editply1_register() { FE_registerScreen(SCR_EDITPLY1, FESCR_editply1_proc, 3); }
