// "custmain", the customise menu: players, teams or custom cups, each made
// new in its editor or worked on in the hub; the room left in the database
// is checked before anything is made.
#include "frontend/screens/custmain.h"

#include <cstring>

#include "data/db.h"
#include "data/dbteam.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/msgbox.h"
#include "frontend/screens/cccreat.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "tournament/fetm.h"

namespace {

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }

bool isMenuButton(const FEObject *o) { return is(o, "BTN1") || is(o, "BTN2") || is(o, "BTN3"); }

// The menu's one way into the hub. Mode 1 marks work on existing items, while the make-new paths
// in answer() store 0; the squad builder reads the same hubMode field to tell the two apart.
void openHub(int kind)
{
    CustomSelection &sel = *CUSTEDIT_selection();
    if (kind == CUST_KIND_TEAMS)
        CUSTEDIT_clearTeamSelection();
    sel.hubKind = kind;
    sel.hubMode = 1;
    FE_gotoScreen(SCR_CUSTEHUB, 0);
}

// Drops whatever earlier customise screens left behind in the shared state: the selection, the
// hub's kept rows, the preview and the player ids. A choice made from here therefore starts
// without an old team or player.
void enter(FEScreen *s)
{
    FEHELP_clearTweens();
    FEHELP_clearTimers();
    FEHELP_hideHelpBar(s);
    CUSTEDIT_resetSelection();
    FESCR_cccreat_setRestore(0);
    FESCR_custehub_clearMemory();
    CustomEditState &st = *CUSTEDIT_state();
    std::memset(&st.preview, 0, sizeof st.preview);
    st.playerTeam = 0;
    st.playerId = 0;
    FE_setTransitionSounds(1);
}

// Asks whether to make something new or work on what exists. The box is opened with the kind
// itself as its id, so answer() can tell from the box alone which menu button was pressed.
void command(FEScreen *s, FEObject *o)
{
    CustomSelection &sel = *CUSTEDIT_selection();
    int box;
    if (is(o, "BTN1")) {
        box = CUST_KIND_PLAYERS;
        sel.secondChoice = 1;
    } else if (is(o, "BTN2")) {
        box = CUST_KIND_TEAMS;
        sel.secondChoice = 1;
    } else if (is(o, "BTN3")) {
        box = CUST_KIND_CUPS;
        // Cups are the one kind that may have nothing to work on: with no user groups secondChoice
        // is 0 and the box gets no flag for the second button. Players and teams are always
        // offered it.
        sel.secondChoice = DB_listUserGroups() > 0 ? 1 : 0;
    } else {
        FESCR_command(s, o);
        // Leaves before the box is opened, because box has no value for any other button.
        return;
    }
    MSGBOX_open(s, CUSTMAIN_TEXT_CHOICE, 12, 0, box);
    // BTN5 (the existing items) only when there are some.
    MSGBOX_setButtonFlags(sel.secondChoice ? 0x10 : 0);
}

// In the three kind boxes code 7 makes a new item and code 8 opens the hub. Making checks for room
// first; the hub needs no check.
void answer(FEScreen *s, int box, int code)
{
    CustomSelection &sel = *CUSTEDIT_selection();
    CustomEditState &st = *CUSTEDIT_state();
    // The quit question shares the box ids 0 and 1; it answers yes or no.
    if (code == MSGBOX_YES || code == MSGBOX_NO) {
        // The no-room box also closes with such a code, so it is let through to the switch, where
        // its answer leads to the hub.
        if (box != CUSTMAIN_BOX_NO_ROOM) {
            FESCR_answer(s, box, code);
            return;
        }
    }
    switch (box) {
    case CUST_KIND_PLAYERS:
        if (code == 7) {
            st.squadIndex = 0;
            // checkRoom has already opened the no-room box when it returns 0, so this only has to
            // stay on the screen and wait for that answer.
            if (!FESCR_custmain_checkRoom(s, CUST_KIND_PLAYERS))
                return;
            CUSTEDIT_clearTeamSelection();
            sel.hubMode = 0;
            sel.hubKind = CUST_KIND_PLAYERS;
            FE_clearFocusMemory(SCR_EDITPLY1);
            FE_gotoScreen(SCR_EDITPLY1, 0);
        } else if (code == 8) {
            openHub(CUST_KIND_PLAYERS);
        }
        break;
    case CUST_KIND_TEAMS:
        if (code == 7) {
            if (!FESCR_custmain_checkRoom(s, CUST_KIND_TEAMS))
                return;
            sel.hubMode = 0;
            sel.hubKind = CUST_KIND_TEAMS;
            CUSTEDIT_clearTeamSelection();
            FE_gotoScreen(SCR_EDITTEAM, 0);
        } else if (code == 8) {
            openHub(CUST_KIND_TEAMS);
        }
        break;
    case CUST_KIND_CUPS:
        if (code == 7) {
            if (!FESCR_custmain_checkRoom(s, CUST_KIND_CUPS))
                return;
            sel.hubKind = CUST_KIND_CUPS;
            sel.hubMode = 0;
            FE_clearAllFocusMemory();
            FE_clearFocusMemory(SCR_MATCHSEL);
            // Done only once there is room, so a refused attempt leaves the cup setup as it was.
            FETM_resetCustomCupSetup();
            FE_gotoScreen(SCR_CCCREAT, 0);
        } else if (code == 8) {
            openHub(CUST_KIND_CUPS);
        }
        break;
    case CUSTMAIN_BOX_NO_ROOM:
        // The kind comes from checkRoom, which stored it before opening the box; the box id is the
        // same for all kinds and cannot carry it.
        openHub(sel.failedRoom);
        break;
    default:
        FESCR_answer(s, box, code);
        break;
    }
}

} // namespace

// Room is the capacity less the changes already made, and it must exceed the reserve. With a
// player capacity of 1000, 936 changes leave 64 and are refused, while 935 leave 65 and pass.
int FESCR_custmain_hasRoom(int kind)
{
    // Any kind other than players and teams is measured against the group table, in line with the
    // default case of the switch below.
    const DbTable *t = DB_table(kind == CUST_KIND_PLAYERS ? DBT_PLAYER : kind == CUST_KIND_TEAMS ? DBT_TEAM : DBT_GROUP);
    if (!t)
        return 0;
    const int left = t->customCapacity - t->changedCount;
    switch (kind) {
    case CUST_KIND_PLAYERS:
        return left > CUST_PLAYER_RESERVE;
    case CUST_KIND_TEAMS:
        return left > CUST_TEAM_RESERVE;
    default:
        // A cup needs its group and a slot to be kept in.
        return left > 0 && FESCR_cccreat_findFree() >= 0;
    }
}

int FESCR_custmain_checkRoom(FEScreen *s, int kind)
{
    if (FESCR_custmain_hasRoom(kind))
        return 1;
    static const int kTexts[3] = {CUSTMAIN_TEXT_NO_PLAYER_ROOM, CUSTMAIN_TEXT_NO_TEAM_ROOM, CUSTMAIN_TEXT_NO_CUP_ROOM};
    // Must be stored before the player can answer, since answer() opens the hub for this kind.
    CUSTEDIT_selection()->failedRoom = kind;
    // A kind outside 0 to 2 gets the cup text, just as hasRoom treats it as a cup; this also keeps
    // the index inside the table.
    MSGBOX_open(s, kTexts[kind < 0 || kind > 2 ? 2 : kind], 0, 0, CUSTMAIN_BOX_NO_ROOM);
    return 0;
}

intptr_t FESCR_custmain_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // Only the low 16 bits choose the case; the full message value still goes on to the default
    // procedure.
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        return 1;
    // Moves the help animations on and then breaks, so the default procedure gets its tick as
    // well.
    case FEMSG_TICK:
        FEHELP_updateTweens();
        FEHELP_updateTimers();
        break;
    case FEMSG_FOCUSED:
        if (isMenuButton(reinterpret_cast<FEObject *>(p1)))
            FEHELP_showHelpBar(s, reinterpret_cast<FEObject *>(p1));
        break;
    case FEMSG_UNFOCUSED:
        FEHELP_hideHelpBar(s);
        break;
    case FEMSG_COMMAND:
        command(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_ANSWER:
        // For an answer p1 is the box id and p2 the code of the button.
        answer(s, (int)p1, (int)p2);
        return 1;
    case FEMSG_BACK:
        FE_gotoScreen(SCR_MATCHSEL, 0);
        return 1;
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    case FEMSG_PRELOAD:
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_custmain_register() { FE_registerScreen(SCR_CUSTMAIN, FESCR_custmain_proc, 3); }
