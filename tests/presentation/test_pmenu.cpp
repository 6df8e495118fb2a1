// The pause pages: leaving a network match, the page hotkeys and their
// gates, the confirmations' exit codes, the statistics' shares, the score
// lines; and in the game's own pause front end, going back, the replay
// button, the local-key rule, the half-time page closing itself, the end and
// goal-target pages.
#include "../frontend/screens/game.h"

#include <cstring>
#include <string>
#include <vector>

#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/fescreen.h"
#include "frontend/widgets/felist.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "match/stats.h"
#include "netplay/netplay.h"
#include "presentation/camera.h"
#include "presentation/pmenu.h"
#include "presentation/replay.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/session.h"

namespace {

struct Request {
    int kind, screen, value;
    bool operator==(const Request &o) const { return kind == o.kind && screen == o.screen && value == o.value; }
};

std::vector<Request> requests()
{
    std::vector<Request> out;
    Request r{};
    for (int i = 0; SESSION_getRequest(i, &r.kind, &r.screen, &r.value); i++)
        out.push_back(r);
    return out;
}

const Request RESUME{SESSION_REQUEST_RESUME, 0, 0};
Request page(int n, int value) { return {SESSION_REQUEST_PAUSE_SCREEN, n, value}; }

// The network service as a table: this machine is 0.
struct FakeNet {
    int running = 1, machine = 0, reference = 0, machines = 2;
    int closed = 0;
} net;

int fakeNet(int op, void *, int)
{
    switch (op) {
    case NETPLAY_OP_IS_RUNNING: return net.running;
    case NETPLAY_OP_MACHINE: return net.machine;
    case NETPLAY_OP_REFERENCE_MACHINE: return net.reference;
    case NETPLAY_OP_MACHINE_COUNT: return net.machines;
    case NETPLAY_OP_CLOSE: net.closed++; return 1;
    default: return 0;
    }
}

// A key code as the controls service reports it, sent by a machine.
void keyFrom(int machine, int code)
{
    uint8_t block[PADS_BLOCK_BYTES] = {};
    bytes::putLE16(block + PADS_RECORD_BYTES * machine, (uint16_t)((code & 0x3F) << 10));
    PADS_storeBlock(block);
}

class PauseRules : public ::testing::Test {
protected:
    alignas(8) uint8_t block[16384];
    void SetUp() override
    {
        MEM_init(8 << 20);
        ASSERT_EQ(CONFIG_init(256, block, sizeof block), 1);
        net = FakeNet{};
        PM_setNetService(fakeNet);
        SESSION_clearRequests();
        SESSION_setExitCode(0);
        PADS_initMachines();
        PADS_service(PADS_OP_SET_FOCUS, nullptr, 0);
        AI_clock.clockFlags = 0;
        OPTIONS_setGameMode(OPTIONS_getCurrent(), 1);
    }
    void TearDown() override
    {
        PM_setNetService(nullptr);
        SESSION_clearRequests();
        SESSION_setExitCode(0);
        PADS_resetAll();
        PADS_freeMachines();
        CONFIG_shutdown();
    }
};

// ---------------------------------------------------------------------------
// Leaving a network match.

TEST_F(PauseRules, LeavingANetworkMatchByKindAndPlace)
{
    struct Case {
        int kind;
        bool sameMachine; // the controls' local machine is the network's
        bool host;
        int machines;
        int exitCode;
        bool reset, disconnect;
    };
    const Case cases[] = {
        // This machine is the network's own: step 2, the end in every case.
        {0, true, true, 3, SESSION_EXIT_PLAYED, false, false}, // the host quitting stops at once
        {0, true, false, 3, SESSION_EXIT_PLAYED, true, true},
        {1, true, true, 2, SESSION_EXIT_QUIT, true, true},
        {2, true, false, 2, SESSION_EXIT_PLAYED, true, true},
        {3, true, true, 2, SESSION_EXIT_NONE, false, false},
        // Another machine's controls: steps 3 and 4.
        {0, false, true, 3, SESSION_EXIT_PLAYED, false, false},
        {1, false, true, 3, SESSION_EXIT_PLAYED, true, true},
        {2, false, true, 3, SESSION_EXIT_PLAYED, true, true},
        {1, false, false, 3, SESSION_EXIT_NONE, false, false},
        {1, false, false, 2, SESSION_EXIT_PLAYED, true, false},
        {3, false, true, 2, SESSION_EXIT_PLAYED, true, false},
    };
    for (const Case &c : cases) {
        SetUp();
        net.machine = c.sameMachine ? 0 : 5;
        net.reference = c.host ? 0 : 5;
        net.machines = c.machines;
        // Another machine's controller: only the queues' reset frees it.
        ASSERT_GE(PADS_claimMachine(3, 1, 0), 0);
        PM_leaveNetworkMatch(c.kind);
        const std::string what = "kind " + std::to_string(c.kind) + (c.sameMachine ? " same" : " other") +
                                 (c.host ? " host" : " client") + " machines " + std::to_string(c.machines);
        EXPECT_EQ(SESSION_getExitCode(), c.exitCode) << what;
        EXPECT_EQ(PADS_getMachineSide(3) == 2, c.reset) << what;
        EXPECT_EQ(net.closed > 0, c.disconnect) << what;
        TearDown();
    }
}

// ---------------------------------------------------------------------------
// Hotkeys and confirmations.

TEST_F(PauseRules, PageHotkeysAndTheirGates)
{
    struct Case {
        int code;
        const char *when;
        int page; // -1: none
    };
    const Case cases[] = {
        {2, "", 17},          {3, "", 12},         {4, "", 7},           {5, "", 18},       {6, "", 16},
        {2, "practice", -1},  {4, "practice", -1}, {3, "practice", 12},  {5, "ended", -1},  {6, "ended", -1},
        {11, "", 10},         {12, "", 23},        {11, "offline", -1},  {12, "offline", -1}, {13, "offline", 24},
        {2, "demo", -1},      {13, "demo", -1},    {7, "", -1},
    };
    for (const Case &c : cases) {
        SetUp();
        const std::string when = c.when;
        if (when == "practice")
            OPTIONS_setGameMode(OPTIONS_getCurrent(), 4);
        if (when == "ended")
            AI_clock.clockFlags |= CLOCKFLAG_PLAY_ENDED;
        if (when == "offline")
            net.running = 0;
        if (when == "demo")
            CONFIG_setint("DEMO_MODE", 1);
        PM_pageHotkey(c.code);
        const std::vector<Request> want = c.page < 0 ? std::vector<Request>{} : std::vector<Request>{page(c.page, 1)};
        EXPECT_EQ(requests(), want) << "code " << c.code << " " << when;
        TearDown();
    }
}

TEST_F(PauseRules, ConfirmationsGiveTheirExitCodes)
{
    struct Case {
        int kind;
        bool network;
        int exitCode;
        bool resumes;
    };
    const Case cases[] = {
        {PM_CONFIRM_EXIT, false, SESSION_EXIT_QUIT, false},
        {PM_CONFIRM_QUIT, false, SESSION_EXIT_PLAYED, false},
        {PM_CONFIRM_RESTART_MATCH, false, SESSION_EXIT_RESTART, true},
        {PM_CONFIRM_RESTART_TEAMS, false, SESSION_EXIT_RESTART, true},
        {PM_CONFIRM_RESTART_SCENE, false, SESSION_EXIT_RESTART, false},
        // In a network game exit and quit leave it (this machine hosts).
        {PM_CONFIRM_EXIT, true, SESSION_EXIT_QUIT, false},
        {PM_CONFIRM_QUIT, true, SESSION_EXIT_PLAYED, false},
    };
    for (const Case &c : cases) {
        SetUp();
        net.running = c.network;
        PM_confirmed(c.kind);
        EXPECT_EQ(SESSION_getExitCode(), c.exitCode) << "kind " << c.kind << (c.network ? " network" : "");
        EXPECT_EQ(requests() == std::vector<Request>{RESUME}, c.resumes) << "kind " << c.kind;
        EXPECT_EQ(net.closed > 0, c.network && c.kind == PM_CONFIRM_EXIT) << "kind " << c.kind;
        TearDown();
    }
}

// ---------------------------------------------------------------------------
// Statistics and score lines.

TEST(PauseStats, PossessionAndThirdsFromTheTerritoryCounters)
{
    struct Case {
        int a[3], b[3]; // attack, middle, defence ticks
        int want[5];    // ST13, ST14, PER1, PER2, PER3
    };
    const Case cases[] = {
        // A = 49, B = 50: r = 1 is below A, so the second team's share
        // decides: 50 and 50.
        {{16, 17, 16}, {17, 16, 17}, {50, 50, 33, 34, 33}},
        // r = 1 is at least A = 0: the first team's share decides.
        {{0, 0, 0}, {33, 33, 33}, {0, 100, 33, 34, 33}},
        // Nothing counted: the total is taken as 1.
        {{0, 0, 0}, {0, 0, 0}, {0, 100, 0, 100, 0}},
        {{30, 20, 10}, {10, 20, 10}, {60, 40, 20, 40, 40}},
    };
    for (const Case &c : cases) {
        TeamStats a{}, b{};
        a.attackThirdTicks = c.a[0], a.middleThirdTicks = c.a[1], a.defenceThirdTicks = c.a[2];
        b.attackThirdTicks = c.b[0], b.middleThirdTicks = c.b[1], b.defenceThirdTicks = c.b[2];
        int out[5];
        PM_possession(&a, &b, out);
        EXPECT_EQ(std::vector<int>(out, out + 5), std::vector<int>(c.want, c.want + 5)) << c.a[0] << "," << c.b[0];
    }
}

TEST(PauseStats, GoalTimesScaleToAFortyFiveMinuteHalf)
{
    struct Case {
        int seconds, half, modeClass;
        const char16_t *want;
    };
    const Case cases[] = {
        {90, 5, 0, u"13:30"},   // 90 x 45 / 5 = 810 seconds
        {90, 5, 6, u"01:30"},   // mode class 6: as played
        {2700, 45, 0, u"45:00"},
        {90, 0, 0, u"01:30"},   // no half length: as played
    };
    for (const Case &c : cases) {
        char16_t out[16];
        PM_formatTime(out, 16, c.seconds, c.half, c.modeClass);
        EXPECT_EQ(std::u16string(out), std::u16string(c.want)) << c.seconds << " s, half " << c.half;
    }
}

// ---------------------------------------------------------------------------
// The pages in the game's own pause front end.

class PausePages : public game::Fixture {
protected:
    void SetUp() override
    {
        game::Fixture::SetUp();
        // The front end as the match enter leaves it: pause mode, the pause
        // archive open, the pages registered.
        FE_purgeCore();
        FER_purge();
        FERES_purgeTemp();
        FER_setBEMode(1);
        FERES_initTemp(1024000);
        FERES_setPath(0, "data\\beart\\");
        FER_init();
        FE_initCore(1);
        SESSION_registerPauseScreens();
        FERES_openPauseArchive();
        PM_setNetService(fakeNet);
        net = FakeNet{};
        net.running = 0;
        SESSION_clearRequests();
        SESSION_setExitCode(0);
        AI_clock.clockFlags = 0;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        PADS_service(PADS_OP_SET_FOCUS, nullptr, 0);
    }
    void TearDown() override
    {
        SESSION_clearRequests();
        SESSION_setExitCode(0);
        PM_setNetService(nullptr);
        FERES_closePauseArchive();
        FE_purgeCore();
        FER_purge();
        FERES_purgeTemp();
        FER_setBEMode(0);
        FERES_setPath(0, "data\\feart\\");
        FERES_initTemp(6291456);
        FER_init();
        FE_initCore(0);
        game::Fixture::TearDown();
    }
    // Opens page n as the in-match flow does, and enters it.
    static void open(int n, int value)
    {
        SESSION_openPauseScreen(n, value);
        ticks(2);
        SESSION_clearRequests();
    }
    static intptr_t send(int message, intptr_t p1, intptr_t p2)
    {
        FEScreen *s = FE_getCurrentScreen();
        return FE_callScreenProc(s, message, p1, p2);
    }
};

TEST_F(PausePages, GoingBackByTheValueThePageWasOpenedWith)
{
    struct Case {
        int page, value;
        std::vector<Request> want;
    };
    const std::vector<Case> cases = {
        {7, 0, {page(1, 0)}}, // from the pause page: back to it
        {7, 1, {RESUME}},     // from play: back to play
        {18, 1, {RESUME}},
    };
    for (const Case &c : cases) {
        open(c.page, c.value);
        PM_goBack();
        EXPECT_EQ(requests(), c.want) << "page " << c.page << " value " << c.value;
        SESSION_clearRequests();
    }
}

TEST_F(PausePages, LeavingTheOptionsPageFromPlayPutsBackTheOptionsCamera)
{
    GAME_loadMatchData();
    ASSERT_EQ(CAMERA_init(GAME_matchData(2)), 1);
    OPTIONS_setCamera(OPTIONS_getCurrent(), 5);
    open(18, 1);
    CAMERA_selectView(2, 1);
    PM_goBack();
    EXPECT_EQ(CAMERA_getMode(), 5);
    // Opened from the pause page, the camera stays.
    open(18, 0);
    CAMERA_selectView(2, 1);
    PM_goBack();
    EXPECT_EQ(CAMERA_getMode(), 2);
    CAMERA_purge();
    GAME_unloadMatchData();
}

TEST_F(PausePages, ReplayNeedsFourRecordedStates)
{
    ASSERT_EQ(REPLAY_alloc(REPLAY_MATCH_BYTES, MEM_FLAG_HIGH), 1);
    for (int states = 1; states <= 4; states++) {
        REPLAY_record();
        if (states < 3)
            continue;
        open(1, 0);
        ASSERT_EQ(current(), "pmpausg");
        EXPECT_EQ(REPLAY_getLength(), states);
        EXPECT_EQ(FEOBJ_isDisabled(object("RPLY")) != 0, states < 4) << states << " states";
    }
    REPLAY_release();
}

TEST_F(PausePages, KeyCodesObeyOnlyThisMachineExceptOnTheChatPage)
{
    struct Case {
        int page;
        int machine;
        bool resumes;
    };
    const Case cases[] = {{1, 0, true}, {1, 3, false}, {10, 0, true}, {10, 3, true}};
    for (const Case &c : cases) {
        open(c.page, 0);
        keyFrom(c.machine, 1);
        send(FEMSG_KEYCODE, 0, 1);
        EXPECT_EQ(requests() == std::vector<Request>{RESUME}, c.resumes) << "page " << c.page << " machine " << c.machine;
        SESSION_clearRequests();
    }
    // A button is obeyed whoever pressed it.
    open(1, 0);
    keyFrom(3, 1);
    send(31, (intptr_t)object("RESM"), 0);
    EXPECT_EQ(requests(), std::vector<Request>{RESUME});
}

TEST_F(PausePages, TheHalfTimePageClosesItselfTheMatchFactsStay)
{
    open(7, 0);
    ASSERT_EQ(current(), "pmmatch");
    ticks(PM_STATS_TICKS / FE_TICK_UNITS + 10);
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(current(), "pmmatch");

    open(13, 0);
    ASSERT_EQ(current(), "pmhalfst");
    ticks(PM_STATS_TICKS / FE_TICK_UNITS - 10);
    EXPECT_TRUE(requests().empty());
    ticks(20);
    // In play: back where it came from (the pause page here).
    ASSERT_FALSE(requests().empty());
    EXPECT_EQ(requests()[0], page(1, 0));
}

TEST_F(PausePages, TheEndPageSettlesADraw)
{
    open(11, 1);
    ASSERT_EQ(current(), "pmendg");
    send(31, (intptr_t)object("DRAW"), 0);
    EXPECT_EQ(AI_state.playState, 15);
    EXPECT_NE(AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER, 0u);
    EXPECT_EQ(requests(), std::vector<Request>{RESUME});

    SESSION_clearRequests();
    send(31, (intptr_t)object("GOLD"), 0);
    EXPECT_EQ(SESSION_getExitCode(), SESSION_EXIT_NEXT_PERIOD);

    SESSION_setExitCode(0);
    AI_setNextPeriod(1);
    send(31, (intptr_t)object("PNLT"), 0);
    EXPECT_EQ(SESSION_getExitCode(), SESSION_EXIT_NEXT_PERIOD);
    EXPECT_EQ(AI_getNextPeriod(), 4);
}

TEST_F(PausePages, TheGoalTargetPageStoresTheChosenRow)
{
    open(1, 0);
    FE_gotoScreen("pmgold", 0);
    ticks(2);
    ASSERT_EQ(current(), "pmgold");
    FEObject *list = object("LIN2");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(FEOBJ_send(list, FELIST_MSG_COUNT, 0, 0), 10);
    EXPECT_EQ(FEOBJ_send(list, FELIST_MSG_GETSEL, 0, 0), 0);
    FEOBJ_send(list, FELIST_MSG_SELECT, 0, 2);
    send(31, (intptr_t)object("BUT2"), 0);
    EXPECT_EQ(OPTIONS_getGoldenGoals(OPTIONS_getCurrent()), 3);
    EXPECT_EQ(requests(), std::vector<Request>{RESUME});

    SESSION_clearRequests();
    send(31, (intptr_t)object("BUT3"), 0);
    EXPECT_EQ(SESSION_getExitCode(), SESSION_EXIT_PLAYED);
}

// Ten units a character.
int tenEach(const char16_t *text)
{
    int n = 0;
    while (text[n])
        n++;
    return 10 * n;
}
int alwaysWide(const char16_t *) { return 1000; }

TEST_F(PausePages, ScorerLinesGiveWayUpToAnEmptyName)
{
    char16_t out[128];
    // " (7) own goal" is the tail; the name loses characters to fit 235.
    PM_formatScorerLine(out, 128, u"Abcdefghijklmnopqrstuvwxyz", 7, GOALFLAG_OWN_GOAL, 1, PM_SCORER_WIDTH, tenEach);
    const std::u16string line(out);
    EXPECT_LE(tenEach(out), PM_SCORER_WIDTH);
    EXPECT_EQ(line.rfind(u"Abc", 0), 0u);
    EXPECT_NE(line.find(u" (7) own goal"), std::u16string::npos);
    // A tail that alone is too wide: the name goes, and the line ends.
    PM_formatScorerLine(out, 128, u"Smith", 9, 0, 1, PM_SCORER_WIDTH, alwaysWide);
    EXPECT_EQ(std::u16string(out), u" (9)");
    // Booking rows have no goal note; a short name stays whole.
    PM_formatScorerLine(out, 128, u"Smith", 4, GOALFLAG_EXTRA, 0, PM_SCORER_WIDTH, tenEach);
    EXPECT_EQ(std::u16string(out), u"Smith (4)");
    PM_formatScorerLine(out, 128, u"Smith", 4, GOALFLAG_EXTRA, 1, PM_SCORER_WIDTH, tenEach);
    EXPECT_EQ(std::u16string(out), u"Smith (4) penalty");
}

} // namespace
