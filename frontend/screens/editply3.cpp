// "editply3", the player editor's skills page: eight skill lists (the
// goalkeeper's set for a goalkeeper), the rating and the value they give,
// and in creation mode the question whether to save the user file now.
#include "frontend/screens/editply.h"

#include <cstdio>

#include "cmn/wstr.h"
#include "data/db.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

namespace {

// One row per skill: two arrows, then the list. The row number is also the choice number given to
// CUSTEDIT_applyPlayerChoice, so the order must not change.
const char *const kArrows[CUST_SKILL_LISTS][3] = {
    {"AR01", "AR02", "SEL1"}, {"AR03", "AR04", "SEL2"}, {"AR05", "AR06", "SEL3"}, {"AR07", "AR08", "SEL4"},
    {"AR09", "AR10", "SEL5"}, {"AR11", "AR12", "SEL6"}, {"AR13", "AR14", "SEL7"}, {"AR15", "AR16", "SEL8"},
};

// The database edit sections the save writes (all of them), and those
// kept in the settings when the file is not written now.
const int kAllSections[] = {8, 16, 32, 64, 4, 128, 1, 2, 512, 256};
// The first four of the sections above; they are captured when the user answers that the file
// should not be written now.
const int kPlayerSections[] = {8, 16, 32, 64};

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }

// The value is shown after the page because the rating is computed from the rows selected in the
// lists, which must hold the player's skills by then.
void enter(FEScreen *s)
{
    CUSTEDIT_enterPlayerPage();
    CUSTEDIT_initPreview();
    for (int i = 0; i < CUST_SKILL_LISTS; i++)
        CUSTEDIT_fillCountList(s, kArrows[i][2], 7);
    CUSTEDIT_showPlayerPage3(s, 0);
    CUSTEDIT_buildPreviewDesc();
    CUSTEDIT_startPreview(s, 1);
    FESCR_editply3_showSkillLabels(s);
    FESCR_editply3_showValue(s);
    FESCR_editply_hubButtons(s);
}

// Common end of both save answers. The remaining changes are reported only at 1 to 10, 25, 50 and
// 100: with 11 left, or with none, it goes straight to the main customise screen.
void storageDone(FEScreen *s)
{
    const int left = FESCR_editply3_changesLeft();
    if ((left >= 1 && left <= 10) || left == 25 || left == 50 || left == 100) {
        char16_t text[256];
        const WSTR_Arg arg = WSTR_num(left);
        WSTR_format(text, 256, TEXT_get(EDITPLY_TEXT_CHANGES_LEFT), &arg, 1);
        MSGBOX_openText(s, text, 0, 0, EDITPLY_BOX_REPORT, nullptr, 0);
    } else {
        FE_gotoScreen(SCR_CUSTMAIN, 0);
    }
}

// Code 7 saves now, code 8 leaves the file for later. The report box leads on when confirmed, and
// other answers go to the shared handler.
void answer(FEScreen *s, int box, int code)
{
    if (box == EDITPLY_BOX_SAVE && code == 7) {
        // The sections and the cups are captured before the save jobs are queued, so the jobs have
        // the current data to write.
        for (int flag : kAllSections)
            FEIO_snapshotDbSection(flag);
        FEIO_captureCustomCups();
        // The outcome comes back as the storage message; with nothing
        // queued there is none to wait for.
        if (!FESCR_ccteam_queueSaveJobs(s))
            storageDone(s);
    } else if (box == EDITPLY_BOX_SAVE && code == 8) {
        // Marks the profile as not saved, then keeps the player sections in the settings. No
        // storage message will come on this path, so the end is called directly.
        FEIO_setProfileSaved(0);
        for (int flag : kPlayerSections)
            FEIO_snapshotDbSection(flag);
        storageDone(s);
    } else if (box == EDITPLY_BOX_REPORT && code == MSGBOX_YES) {
        FE_gotoScreen(SCR_CUSTMAIN, 0);
    } else {
        FESCR_answer(s, box, code);
    }
}

} // namespace

// 64 places are held back from the custom capacity: a capacity of 300 with 200 changed gives 36.
// The result can be negative, which storageDone treats like no report; without a table it is 0.
int FESCR_editply3_changesLeft()
{
    const DbTable *t = DB_table(DBT_PLAYER);
    return t ? t->customCapacity - t->changedCount - 64 : 0;
}

// Works from the lists on screen and not from the stored player, so it must follow a change of the
// lists. The position group weighs in twice, for the rating and for the value.
void FESCR_editply3_showValue(FEScreen *s)
{
    const int group = CUSTEDIT_positionGroup(CUSTEDIT_state()->player.attrF);
    const int rating = CUSTEDIT_ratingFromLists(s, group);
    FESCR_showMoney(s, (uint32_t)CUSTEDIT_valueFromRating(rating, group), FEUTIL_strToId("VALU"));
    char text[16];
    std::snprintf(text, sizeof text, "%d", rating);
    CUSTEDIT_setText(s, "OVER", FEUTIL_tempWide(text));
}

// Only the last three labels depend on the position; the first five lists keep theirs for
// goalkeepers too.
void FESCR_editply3_showSkillLabels(FEScreen *s)
{
    const bool keeper = CUSTEDIT_state()->goalkeeper;
    const int keeperTexts[3] = {7421, 7422, 7423}, fieldTexts[3] = {5510, 5487, 7420};
    const char *const labels[3] = {"TSE6", "TSE7", "TSE8"};
    for (int i = 0; i < 3; i++)
        CUSTEDIT_setTextId(s, labels[i], keeper ? keeperTexts[i] : fieldTexts[i]);
}

intptr_t FESCR_editply3_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    const int hub = CUSTEDIT_selection()->hubMode;
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_LEAVE:
        FERES_callHook(0);
        break;
    case FEMSG_FORWARD:
        // The last creation page has no next screen: forward asks about saving, and the answer
        // decides when to leave.
        if (!hub)
            MSGBOX_open(s, EDITPLY_TEXT_SAVE, 13, 0, EDITPLY_BOX_SAVE);
        return 1;
    case FEMSG_BACK:
        FE_gotoScreen(hub ? SCR_CUSTEHUB : SCR_EDITPLY2, 0);
        return 1;
    case FEMSG_ACTIVATE:
        // The loop runs on after a match, which is harmless because each object id stands in the
        // table once.
        for (int i = 0; i < CUST_SKILL_LISTS; i++)
            if (is(reinterpret_cast<FEObject *>(p1), kArrows[i][0]) ||
                is(reinterpret_cast<FEObject *>(p1), kArrows[i][1]) ||
                is(reinterpret_cast<FEObject *>(p1), kArrows[i][2])) {
                CUSTEDIT_applyPlayerChoice(s, i);
                FESCR_editply3_showValue(s);
            }
        return 1;
    case FEMSG_ANSWER:
        answer(s, (int)p1, (int)p2);
        return 1;
    // Arrives when queued save jobs have finished, and ends in the same place as a save with
    // nothing queued.
    case EDITPLY_MSG_STORAGEDONE:
        storageDone(s);
        return 1;
    default:
        return FESCR_commonProc(s, message, p1, p2);
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_editply3_register() { FE_registerScreen(SCR_EDITPLY3, FESCR_editply3_proc, 3); }
