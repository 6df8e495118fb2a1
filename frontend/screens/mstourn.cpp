// The tournament select: three sections of entries in a scrolling panel
// (the tournaments, the user's custom tournaments, the unlockable ones);
// each goes on to the tournament team select.
#include "frontend/screens/mstourn.h"

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feglue.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/msseason.h"
#include "frontend/screens/rewards.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/fewidgets.h"

namespace {

// Fills a panel with three titled sections and starts the tournament behind the entry that is
// activated. Every entry carries a value: 1 and 2 for the fixed tournaments, 3 to 7 for the
// unlockable ones, 8 and up for the user's groups, and 0 for lines that do nothing. Activation
// passes the value to activate, which finds the game mode, and choose sets it before going to the
// team select. The values for the user's groups index userGroups, which is filled on entry, so
// entering must come first.
enum { ENTRIES = 17, CUSTOM_PLACES = 10, VALUE_CUSTOM = 8, FORMAT_LEAGUE = 2, TEXT_LOCKED = 7630 };
enum { HEADER_HEIGHT = 18, LINE_HEIGHT = 6, ENTRY_HEIGHT = 24, LAST_HEIGHT = 34, X_OFFSET = 4 };

// The unlockable tournaments, values 3 to 7.
const int unlockables[5] = {28, 31, 32, 33, 34};

// The user's groups as listed at entry (the custom entries' values index it).
uint32_t userGroups[CUSTOM_PLACES];

uint32_t id(const char *text) { return FEUTIL_strToId(text); }

// Adds a title and the line below it to the panel, both with value 0, which activate ignores.
void header(FEScreen *s, int n, int text)
{
    const uint32_t t = FEHELP_makeNumberedId("TXT", n), l = FEHELP_makeNumberedId("LIN", n);
    if (FEObject *o = FEOBJ_find(s, t))
        FEOBJ_send(o, FETEXT_MSG_SETID, 0, text);
    FEHELP_panelAdd(s, t, X_OFFSET, 0, HEADER_HEIGHT, 0);
    FEHELP_panelAdd(s, l, X_OFFSET, 0, LINE_HEIGHT, 0);
}

void entry(FEScreen *s, int &used, const char16_t *label, int value, int height = ENTRY_HEIGHT)
{
    // The 17 buttons are just enough for 2 fixed, 10 custom and 5 unlockable entries.
    if (used >= ENTRIES)
        return;
    const uint32_t button = FEHELP_makeNumberedId("BN", used++);
    if (FEObject *o = FEHELP_panelAdd(s, button, X_OFFSET, 0, (float)height, value)) {
        // The object takes the same height as its place in the panel, which matters for the last
        // entry with 34 instead of 24.
        o->height = (float)height;
        FEOBJ_send(o, FEBUTTON_MSG_SETTEXT, (intptr_t)label, 0);
    }
}

void enter(FEScreen *s)
{
    FE_setGameMode(0);
    FEHELP_panelBegin(s, 252, 130, 329, 210, id("SBR1"), id("BN00"));
    int used = 0;
    header(s, 1, 7430);
    entry(s, used, FEHELP_groupName(69), 1);
    entry(s, used, FEHELP_groupName(64), 2);

    header(s, 2, 7431);
    const int users = DB_listUserGroups();
    int customs = 0;
    // Copied out of the shared sort table, so a later listing there cannot change what the entries
    // mean. Unused places become 0.
    for (int i = 0; i < CUSTOM_PLACES; i++)
        userGroups[i] = i < users ? DB_listAt(DB_table(DBT_SORT_GROUP), i) : 0;
    for (int i = 0; i < CUSTOM_PLACES && i < users; i++) {
        const int format = FESCR_customCupFormat(FESCR_customCupOf(userGroups[i]));
        // Leaves out groups without a saved cup (-1) and leagues.
        if (format < 0 || format == FORMAT_LEAGUE)
            continue;
        // The value follows the position in userGroups, not on the screen: if group 0 is a league
        // and group 1 a knockout, the first custom entry has value 9.
        entry(s, used, FEHELP_groupName((int)userGroups[i]), VALUE_CUSTOM + i);
        customs++;
    }
    // An empty section still gets one line, and its value 0 makes it do nothing.
    if (!customs)
        entry(s, used, u"----", 0);

    header(s, 3, 7432);
    for (int k = 0; k < 5; k++) {
        const int mode = unlockables[k];
        // A locked tournament keeps its entry and value but shows the locked text instead of its
        // name.
        const char16_t *label = FESCR_mstourn_isLocked(mode) ? TEXT_get(TEXT_LOCKED)
                                                              : FEHELP_groupName(FEHELP_modeGroupId(mode));
        entry(s, used, label, 3 + k, k == 4 ? LAST_HEIGHT : ENTRY_HEIGHT);
    }

    FE_buildNavTab(s);
    // With no custom cups 2 + 1 + 5 = 8 buttons are used, so BN08 to BN16 are hidden and taken out
    // of navigation.
    for (int b = used; b < ENTRIES; b++) {
        const uint32_t button = FEHELP_makeNumberedId("BN", b);
        if (FEObject *o = FEOBJ_find(s, button))
            FEOBJ_hide(o);
        FE_setNavEnable(button, 0);
    }
    FEHELP_panelEnd(s);
    FEHELP_panelScroll();
}

// The mode is set before the screen change is requested, and the focus memory of all screens is
// cleared in between.
void choose(int mode)
{
    FE_setGameMode(mode);
    FE_clearAllFocusMemory();
    FE_gotoScreen(SCR_TOUTEAM, 0);
}

void activate(int value)
{
    if (value == 1) {
        choose(15);
    } else if (value == 2) {
        choose(14);
    } else if (value >= 3 && value <= 7) {
        // Value 5, for example, gives index 2 and mode 32. The lock is asked again here, so
        // activating a locked entry has no effect.
        const int mode = unlockables[value - 3];
        if (!FESCR_mstourn_isLocked(mode))
            choose(mode);
    } else if (value >= VALUE_CUSTOM && value < VALUE_CUSTOM + CUSTOM_PLACES) {
        // Copies the cup into the working slot and returns its mode; 0 means the group has no cup,
        // and the player stays here.
        if (const int mode = FESCR_takeCustomCup(userGroups[value - VALUE_CUSTOM]))
            choose(mode);
    }
}

intptr_t FESCR_mstourn_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_ACTIVATE: {
        const int value = FEHELP_panelItemIndex(reinterpret_cast<FEObject *>(p1));
        // The value 0xFFFF is not passed on; the message counts as handled either way.
        if (value != 0xFFFF)
            activate(value);
        return 1;
    }
    case FESLIDER_SCREEN_CHANGED:
        FEHELP_panelOnScroll(s, reinterpret_cast<FEObject *>(p1));
        break;
    case FESLIDER_MSG_STEPUP:
    case FESLIDER_MSG_STEPDOWN:
        if (auto *step = reinterpret_cast<int32_t *>(p1))
            *step = (message & 0xFFFF) == FESLIDER_MSG_STEPUP ? FEHELP_panelStepDown() : FEHELP_panelStepUp();
        return 0;
    case FEMSG_FORWARD:
        return 1;
    case FEMSG_BACK:
        FE_defaultScreenProc(s, message, p1, p2);
        FE_gotoScreen(SCR_MATCHSEL, 0);
        return 1;
    case FEMSG_FOCUSED:
    case FEMSG_UNFOCUSED: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        // The help bar shows only while one of these three buttons gains focus; focus on anything
        // else hides it, as does losing focus.
        if ((message & 0xFFFF) == FEMSG_FOCUSED && o &&
            (o->id == id("BTN2") || o->id == id("BTN3") || o->id == id("BTN4")))
            FEHELP_showHelpBar(s, o);
        else
            FEHELP_hideHelpBar(s);
        break;
    }
    case FEMSG_COMMAND: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        // These buttons lead to the same modes as panel values 2 and 1.
        if (o && o->id == id("BTN2")) {
            choose(14);
            return 1;
        }
        if (o && o->id == id("BTN3")) {
            choose(15);
            return 1;
        }
        if (o && (o->id == id("BTN4") || o->id == id("IBAC"))) {
            FE_gotoScreen(SCR_MATCHSEL, 0);
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return FESCR_commonProc(s, message, p1, p2);
}

} // namespace

int FESCR_mstourn_isLocked(int mode)
{
    const int entry = FEHELP_modeRewardIndex(mode);
    // A negative index means the mode has no reward entry and counts as open; testing it first
    // also keeps it from indexing the table.
    return entry >= 0 && FESCR_rewards_getTable()->entries[entry].state == REWARD_LOCKED;
}

void FESCR_mstourn_register() { FE_registerScreen(SCR_MSTOURN, FESCR_mstourn_proc, 12); }
