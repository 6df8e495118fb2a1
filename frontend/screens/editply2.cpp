// "editply2", the player editor's looks page: height, weight, face, the
// four appearance values, hair colour and skin tone with their swatches.
#include "frontend/screens/editply.h"

#include <cstdio>

#include "data/db.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"

namespace {

// Arrow pairs and their lists, with the choice they make (-1: the face).
struct Choice {
    const char *a, *b, *list;
    int kind;
};
// The face has no single choice number, so -1 sends it down its own path in activate.
const Choice kChoices[] = {
    {"AR01", "AR02", "SEL1", 21}, {"AR03", "AR04", "SEL2", 22}, {"AR05", "AR06", "SEL3", -1},
    {"AR07", "AR08", "SEL4", 13}, {"AR09", "AR10", "SEL5", 17}, {"AR11", "AR12", "SEL6", 23},
    {"AR13", "AR14", "SEL7", 14}, {"AR15", "AR16", "SEL8", 15}, {"AR17", "AR18", "SEL9", 24},
};

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }

// The lists are filled before the page shows the player's values in them, and the counters come
// after that because they read the selected rows.
void enter(FEScreen *s)
{
    CUSTEDIT_enterPlayerPage();
    CUSTEDIT_initPreview();
    CUSTEDIT_fillHeightList(s, "SEL1", 66, 145, 1);
    CUSTEDIT_fillWeightList(s, "SEL2", 61, 50, 1);
    // One row more than the total printed beside it by FESCR_editply2_showCounters; for SEL4 to
    // SEL6 the rows and the totals are equal (31, 9 and 40) and must be changed together.
    CUSTEDIT_fillCountList(s, "SEL3", CUST_FACE_ROWS + 1);
    CUSTEDIT_fillCountList(s, "SEL4", 31);
    CUSTEDIT_fillCountList(s, "SEL5", 9);
    CUSTEDIT_fillCountList(s, "SEL6", 40);
    CUSTEDIT_fillBlankList(s, "SEL7", CUST_HAIR_COLOURS);
    CUSTEDIT_fillBlankList(s, "SEL8", CUST_SKIN_TONES);
    CUSTEDIT_fillYesNoList(s, "SEL9");
    CUSTEDIT_showPlayerPage2(s, 0);
    CUSTEDIT_buildPreviewDesc();
    CUSTEDIT_startPreview(s, 1);
    FESCR_editply2_showCounters(s);
    CUSTEDIT_showLookSwatches(s);
    FESCR_editply_hubButtons(s);
}

// Either arrow and the list itself lead to the same choice, because the new value is read from the
// list and not from the object pressed.
void activate(FEScreen *s, FEObject *o)
{
    for (const Choice &c : kChoices)
        if (is(o, c.a) || is(o, c.b) || is(o, c.list)) {
            if (c.kind < 0) {
                // The face row is applied first, then choice 16 follows for the player.
                CUSTEDIT_applyFaceChoice(s);
                CUSTEDIT_applyPlayerChoice(s, 16);
            } else {
                CUSTEDIT_applyPlayerChoice(s, c.kind);
            }
            // Hair and skin print their selected row, so the counters are refreshed after each
            // choice.
            FESCR_editply2_showCounters(s);
            return;
        }
}

} // namespace

// Count lists get only a total, such as "/31". The hair and skin lists have blank rows, so their
// counter carries the position as well.
void FESCR_editply2_showCounters(FEScreen *s)
{
    const struct {
        const char *id;
        int n;
    } totals[] = {{"NSE3", CUST_FACE_ROWS}, {"NSE4", 31}, {"NSE5", 9}, {"NSE6", 40}};
    char text[32];
    for (const auto &t : totals) {
        std::snprintf(text, sizeof text, "/%d", t.n);
        CUSTEDIT_setText(s, t.id, FEUTIL_tempWide(text));
    }
    // List rows start at 0 and the text at 1: row 0 of hair colour reads as 1 of
    // CUST_HAIR_COLOURS.
    std::snprintf(text, sizeof text, "%d/%d", CUSTEDIT_getListSel(s, "SEL7") + 1, (int)CUST_HAIR_COLOURS);
    CUSTEDIT_setText(s, "NSE7", FEUTIL_tempWide(text));
    std::snprintf(text, sizeof text, "%d/%d", CUSTEDIT_getListSel(s, "SEL8") + 1, (int)CUST_SKIN_TONES);
    CUSTEDIT_setText(s, "NSE8", FEUTIL_tempWide(text));
}

intptr_t FESCR_editply2_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    const int hub = CUSTEDIT_selection()->hubMode;
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_ANSWER:
        // Only the two quit questions go on to the common handler; answers to other boxes are
        // swallowed here.
        if (p1 == FESCR_BOX_QUIT || p1 == FESCR_BOX_QUIT2)
            return FESCR_commonProc(s, message, p1, p2);
        return 1;
    case FEMSG_BACK:
        // In creation mode the identity page finds newPlayer already set and keeps the same
        // player.
        FE_gotoScreen(hub ? SCR_CUSTEHUB : SCR_EDITPLY1, 0);
        return 1;
    case FEMSG_FORWARD:
        if (!hub)
            FE_gotoScreen(SCR_EDITPLY3, 0);
        return 1;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    default:
        return FESCR_commonProc(s, message, p1, p2);
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_editply2_register() { FE_registerScreen(SCR_EDITPLY2, FESCR_editply2_proc, 3); }
