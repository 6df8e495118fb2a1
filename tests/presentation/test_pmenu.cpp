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
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/fescreen.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fesimple.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "match/stats.h"
#include "netplay/netplay.h"
#include "presentation/camera.h"
#include "presentation/pmenu.h"
#include "presentation/replay.h"
#include "match/rules/practice.h"
#include "match/records.h"
#include "shell/event.h"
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
    // LEFT: the match is left, before its end not played (so not counted,
    // and a competition offers it again); once over, played.
    constexpr int LEFT = -1;
    const Case cases[] = {
        // This machine is the network's own: step 2, the end in every case.
        {0, true, true, 3, LEFT, false, false}, // the host quitting stops at once
        {0, true, false, 3, LEFT, true, true},
        {1, true, true, 2, SESSION_EXIT_QUIT, true, true},
        {2, true, false, 2, LEFT, true, true},
        {3, true, true, 2, SESSION_EXIT_NONE, false, false},
        // Another machine's controls: steps 3 and 4.
        {0, false, true, 3, LEFT, false, false},
        {1, false, true, 3, LEFT, true, true},
        {2, false, true, 3, LEFT, true, true},
        {1, false, false, 3, SESSION_EXIT_NONE, false, false},
        {1, false, false, 2, LEFT, true, false},
        {3, false, true, 2, LEFT, true, false},
    };
    for (size_t run = 0; run < 2 * std::size(cases); run++) {
        const Case &c = cases[run / 2];
        const bool over = run % 2 == 1;
        SetUp();
        if (over)
            AI_clock.clockFlags |= CLOCKFLAG_MATCH_OVER;
        net.machine = c.sameMachine ? 0 : 5;
        net.reference = c.host ? 0 : 5;
        net.machines = c.machines;
        // Another machine's controller: only the queues' reset frees it.
        ASSERT_GE(PADS_claimMachine(3, 1, 0), 0);
        PM_leaveNetworkMatch(c.kind);
        const std::string what = "kind " + std::to_string(c.kind) + (c.sameMachine ? " same" : " other") +
                                 (c.host ? " host" : " client") + " machines " + std::to_string(c.machines) +
                                 (over ? " over" : " under way");
        const int want = c.exitCode != LEFT ? c.exitCode : over ? SESSION_EXIT_PLAYED : SESSION_EXIT_ABANDON;
        EXPECT_EQ(SESSION_getExitCode(), want) << what;
        EXPECT_EQ(SESSION_matchCompleted() != 0, want != SESSION_EXIT_ABANDON) << what;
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
        bool network, over;
        int exitCode;
        bool resumes;
    };
    const Case cases[] = {
        {PM_CONFIRM_EXIT, false, false, SESSION_EXIT_QUIT, false},
        // Quit before the match's end leaves it unplayed (not counted, and a
        // competition offers it again, its score of the moment not kept);
        // once it is over, as played.
        {PM_CONFIRM_QUIT, false, false, SESSION_EXIT_ABANDON, false},
        {PM_CONFIRM_QUIT, false, true, SESSION_EXIT_PLAYED, false},
        {PM_CONFIRM_RESTART_MATCH, false, false, SESSION_EXIT_RESTART, true},
        {PM_CONFIRM_RESTART_TEAMS, false, false, SESSION_EXIT_RESTART, true},
        {PM_CONFIRM_RESTART_SCENE, false, false, SESSION_EXIT_RESTART, false},
        // In a network game exit and quit leave it (this machine hosts), by
        // the same rule.
        {PM_CONFIRM_EXIT, true, false, SESSION_EXIT_QUIT, false},
        {PM_CONFIRM_QUIT, true, false, SESSION_EXIT_ABANDON, false},
        {PM_CONFIRM_QUIT, true, true, SESSION_EXIT_PLAYED, false},
    };
    for (const Case &c : cases) {
        SetUp();
        net.running = c.network;
        if (c.over)
            AI_clock.clockFlags |= CLOCKFLAG_MATCH_OVER;
        PM_confirmed(c.kind);
        const std::string what =
            "kind " + std::to_string(c.kind) + (c.network ? " network" : "") + (c.over ? " over" : "");
        EXPECT_EQ(SESSION_getExitCode(), c.exitCode) << what;
        EXPECT_EQ(SESSION_matchCompleted() != 0, c.exitCode != SESSION_EXIT_ABANDON) << what;
        EXPECT_EQ(requests() == std::vector<Request>{RESUME}, c.resumes) << what;
        EXPECT_EQ(net.closed > 0, c.network && c.kind == PM_CONFIRM_EXIT) << what;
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
// Replay, camera and save rules.

TEST(PauseReplay, RecorderSpeedsWhilePressedAndAfterRelease)
{
    struct Case {
        const char *id;
        int32_t pressed, released;
    };
    const Case cases[] = {
        {"PLAY", 0x10000, 0x10000}, // play goes on after the release
        {"PAUS", 0, 0},
        {"FRFO", 0x4000, 0},        {"FRRE", -0x4000, 0},
        {"FSFO", 0x40000, 0},       {"REWD", -0x40000, 0},
    };
    for (const Case &c : cases) {
        int32_t speed = 123;
        ASSERT_EQ(PM_buttonSpeed(c.id, &speed), 1) << c.id;
        EXPECT_EQ(speed, c.pressed) << c.id;
        EXPECT_EQ(PM_releasedSpeed(speed), c.released) << c.id;
    }
    int32_t speed = 0;
    EXPECT_EQ(PM_buttonSpeed("LAR0", &speed), 0);
    // Only exactly 1.0 runs on.
    EXPECT_EQ(PM_releasedSpeed(0x10001), 0);
}

TEST(PauseReplay, FreeCameraSteersOnlyAboveTheBottomBand)
{
    struct Case {
        int width, height, x, y, left, right;
        int heading, elevation, fov;
    };
    const Case cases[] = {
        // H 400: the band starts below line 305; e = (y - 152) x 2.
        {640, 400, 420, 305, 1, 0, -100, -612, 0},
        {640, 400, 420, 306, 1, 1, 0, 0, 0},       // one line into the band: nothing
        {640, 400, 320, 152, 1, 1, 0, 0, 0},       // e 0: no zoom either
        {640, 400, 300, 100, 0, 1, 0, 0, -13},     // right alone: zoom (-104 >> 3)
        // H 480: the band starts below line 365; e = (y - 182) x 2.
        {640, 480, 100, 365, 1, 1, 220, -732, 45},
        {640, 480, 100, 366, 1, 1, 0, 0, 0},
        {800, 480, 500, 200, 0, 0, 0, 0, 0},       // no button: nothing
    };
    EXPECT_EQ(PM_freeCameraBand(400), 305);
    EXPECT_EQ(PM_freeCameraBand(480), 365);
    for (const Case &c : cases) {
        int steps[3] = {9, 9, 9};
        PM_freeCameraSteps(c.x, c.y, c.left, c.right, c.width, c.height, steps);
        EXPECT_EQ(steps[0], c.heading) << c.height << " " << c.x << "," << c.y;
        EXPECT_EQ(steps[1], c.elevation) << c.height << " " << c.x << "," << c.y;
        EXPECT_EQ(steps[2], c.fov) << c.height << " " << c.x << "," << c.y;
    }
}

TEST(PauseReplay, CameraChoicesWrapRound)
{
    // The replay page's nine cameras (8 the free one), the camera page's
    // eight.
    EXPECT_EQ(PM_stepCamera(8, 1, PM_CAMERAS + 1), 0);
    EXPECT_EQ(PM_stepCamera(0, -1, PM_CAMERAS + 1), 8);
    EXPECT_EQ(PM_stepCamera(7, 1, PM_CAMERAS + 1), 8);
    EXPECT_EQ(PM_stepCamera(7, 1, PM_CAMERAS), 0);
    EXPECT_EQ(PM_stepCamera(0, -1, PM_CAMERAS), 7);
}

TEST(PauseReplay, HighlightNameTypedOrByItsSlot)
{
    const char16_t *empty = TEXT_get(8850);
    struct Case {
        const char16_t *typed;
        int slot;
        const char16_t *want;
    };
    const Case cases[] = {
        {u"Cup final", 2, u"Cup final"},
        {empty, 2, u"KAVO003"}, // the row still shows the empty slot
        {nullptr, 98, u"KAVO099"},
        {u"A name of twenty chars", 0, u"A name of twenty"}, // cut to 16
    };
    for (const Case &c : cases) {
        char16_t out[PM_HIGHLIGHT_NAME + 1];
        PM_highlightName(out, c.typed, c.slot);
        EXPECT_EQ(std::u16string(out), std::u16string(c.want)) << c.slot;
    }
}

// ---------------------------------------------------------------------------
// The coach's advice.

// The bench as a table: each player off has one replacement (id + 100),
// queued swaps are counted, the allowance kept here.
struct FakeBench {
    int subsLeft[2] = {3, 3};
    int queued = 0, cancelled = 0, made = 0;
    bool making = false;
} bench;

int benchFind(int, int player) { return player + 100; }
int benchQueue(int, int, int)
{
    bench.queued++;
    if (bench.making)
        bench.made++;
    return 1;
}
int benchCancel(int, int)
{
    bench.cancelled++;
    return 1;
}
int benchLeft(int side) { return bench.subsLeft[side] - (bench.queued - bench.cancelled); }
void benchGiveBack(int) {}
const PM_CoachOps fakeBenchOps = {benchFind, benchQueue, benchCancel, benchLeft, benchGiveBack};

class Coach : public ::testing::Test {
protected:
    alignas(8) uint8_t block[16384];
    void SetUp() override
    {
        MEM_init(8 << 20);
        ASSERT_EQ(CONFIG_init(256, block, sizeof block), 1);
        EVENT_reset();
        bench = FakeBench{};
        PM_setCoachOps(&fakeBenchOps);
        for (int id : {EVENT_PERIOD_INFO, EVENT_WHISTLE_PAUSE, EVENT_PRESENTATION_SUSPENDED, EVENT_RESTART_TAKEN})
            EVENT_subscribe(id, 0, PM_onCoachEvent);
        SESSION_clearRequests();
        // Side 0: eleven players, squad rows 0..10, fresh; a person plays it.
        for (int side = 0; side < 2; side++) {
            AI_teams[side] = AITeam{};
            AI_teams[side].dbId = 500 + side;
            AI_teams[side].playerCount = 11;
            AI_teams[side].humanControllers = side == 0 ? 1 : 0;
            for (int k = 0; k < 11; k++) {
                const int p = side * 11 + k;
                AI_teams[side].slots[k] = p;
                AI_players[p].dbId = 1 + p;
                AI_players[p].squadRow = k;
                STATS_match.teams[side].squad[k] = SquadMatchRec{};
                STATS_match.teams[side].squad[k].stamina = 100.0f;
                // The replacement (id + 100) sits on the bench.
                MATCHSETUP_sides[side].squad[k].id = (uint16_t)(1 + p);
                MATCHSETUP_sides[side].squad[11 + k].id = (uint16_t)(101 + p);
            }
        }
        AI_clock.periodIndex = 0;
        PM_startCoachRecords();
        AI_clock.periodIndex = 1;
    }
    void TearDown() override
    {
        PM_setCoachOps(nullptr);
        SESSION_clearRequests();
        EVENT_reset();
        for (int side = 0; side < 2; side++) {
            AI_teams[side] = AITeam{};
            for (PlayerInfo &p : MATCHSETUP_sides[side].squad)
                p.id = 0;
        }
        for (AIPlayer &p : AI_players)
            p = AIPlayer{};
        STATS_match = MatchStats{};
        gameMode(1);
        CONFIG_shutdown();
    }
    // The game mode and the mode class it gives (2 a friendly, 4 practice).
    static void gameMode(int mode)
    {
        OPTIONS_setGameMode(OPTIONS_getCurrent(), mode);
        OPTIONS_derive(OPTIONS_getCurrent());
    }
    static void stamina(int row, float value) { STATS_match.teams[0].squad[row].stamina = value; }
    static int advised(int side = 0) { return PM_getCoachSuggestions(side)->count; }
};

TEST_F(Coach, TiredAdviceFollowsTheStaminaBuckets)
{
    // Fresh at 100 (bucket 60): advised at the first pause at 60 or less.
    stamina(4, 61.0f);
    EXPECT_EQ(PM_computeCoachSuggestions(0), 0);
    stamina(4, 60.9f); // truncated: 60
    ASSERT_EQ(PM_computeCoachSuggestions(0), 1);
    EXPECT_EQ(PM_getCoachSuggestions(0)->entries[0].outgoing, 4);
    EXPECT_EQ(PM_getCoachSuggestions(0)->forced, 0);
    // Advised at exactly 60 his threshold stays 60: advised again.
    EXPECT_EQ(PM_computeCoachSuggestions(0), 1);

    // Advised at 58, the next advice waits for 40.
    stamina(7, 58.0f);
    stamina(4, 80.0f);
    ASSERT_EQ(PM_computeCoachSuggestions(0), 1);
    EXPECT_EQ(PM_getCoachSuggestions(0)->entries[0].outgoing, 7);
    stamina(7, 41.0f);
    EXPECT_EQ(PM_computeCoachSuggestions(0), 0);
    stamina(7, 40.0f);
    EXPECT_EQ(PM_computeCoachSuggestions(0), 1);
    EXPECT_EQ(STATS_match.teams[0].squad[7].spare3, 1); // marked as advised
    // The advice stays a list: every queued substitution was withdrawn.
    EXPECT_EQ(bench.queued, bench.cancelled);
}

TEST_F(Coach, WhoGetsNoAdviceAndHowMuch)
{
    for (int row = 0; row < 11; row++)
        stamina(row, 10.0f);
    // No tired advice in the first period.
    AI_clock.periodIndex = 0;
    EXPECT_EQ(PM_computeCoachSuggestions(0), 0);
    AI_clock.periodIndex = 1;
    // At most five, and no more than the substitutions left.
    EXPECT_EQ(PM_computeCoachSuggestions(0), PM_COACH_MAX - 2); // 3 left
    bench.subsLeft[0] = 9;
    EXPECT_EQ(PM_computeCoachSuggestions(0), PM_COACH_MAX);
    bench.subsLeft[0] = 0;
    EXPECT_EQ(PM_computeCoachSuggestions(0), 0);
    // A side nobody plays is not advised.
    STATS_match.teams[1].squad[3].stamina = 5.0f;
    EXPECT_EQ(PM_computeCoachSuggestions(1), 0);
}

TEST_F(Coach, ANewInjuryForcesTheReplacementPage)
{
    stamina(2, 10.0f); // tired too, but the injury comes first
    STATS_match.teams[0].squad[9].playerFlags[0] = 3;
    ASSERT_EQ(PM_computeCoachSuggestions(0), 1);
    const PM_CoachSuggestions *c = PM_getCoachSuggestions(0);
    EXPECT_EQ(c->forced, 1);
    EXPECT_EQ(c->entries[0].outgoing, 9);
    EXPECT_EQ(PMENU_getCoachFlag(), PM_COACH_FORCED);
    EXPECT_STREQ(SESSION_pauseScreenPage(21), "pmcoachi");
    // Advised once, the injury is known: the tired player's turn.
    ASSERT_EQ(PM_computeCoachSuggestions(0), 1);
    EXPECT_EQ(c->entries[0].outgoing, 2);
    EXPECT_STREQ(SESSION_pauseScreenPage(21), "pmcoachf");
}

TEST_F(Coach, SubstituteMakesOnlyTheTickedLines)
{
    OPTIONS_setCoachAdvice(OPTIONS_getCurrent(), 1);
    gameMode(2);
    struct Case {
        std::vector<int> ticked;
        int made;
    };
    const Case cases[] = {{{}, 0}, {{1}, 1}, {{0, 1}, 2}};
    for (const Case &c : cases) {
        SetUp();
        gameMode(2);
        stamina(1, 20.0f);
        stamina(5, 20.0f);
        bench.making = false;
        ASSERT_EQ(PM_computeCoachSuggestions(0), 2);
        for (int n : c.ticked)
            PM_getCoachSuggestions(0)->entries[n].accepted = 1;
        bench.made = 0;
        bench.making = true;
        // "SUBS", as the page's button gives it.
        FEObject subs{};
        subs.id = FEUTIL_strToId("SUBS");
        PM_coachPageProc(nullptr, 31, (intptr_t)&subs, 0);
        EXPECT_EQ(bench.made, c.made) << c.ticked.size() << " ticked";
        EXPECT_EQ(PM_getCoachSuggestions(0)->count, 0);
        // The pages close: back to play (the page was opened from play).
        EXPECT_EQ(PM_coachPagesOpen(), 0);
        TearDown();
    }
}

TEST_F(Coach, AWhistlePauseAdvisesTheFirstSideWithAdvice)
{
    OPTIONS_setCoachAdvice(OPTIONS_getCurrent(), 1);
    gameMode(2);
    int ready = 0;
    static int *counter;
    counter = &ready;
    EVENT_subscribe(EVENT_COACH_READY, 0, [](int, const void *) { (*counter)++; });
    EVENT_post(EVENT_WHISTLE_PAUSE);
    EXPECT_EQ(ready, 0); // nobody tired
    stamina(3, 30.0f);
    EVENT_post(EVENT_WHISTLE_PAUSE);
    EXPECT_EQ(ready, 1);
    // Practice gives no advice.
    gameMode(4);
    EVENT_post(EVENT_WHISTLE_PAUSE);
    EXPECT_EQ(ready, 1);
    gameMode(2);
    // The director has suspended itself: page 21, from play.
    EVENT_post(EVENT_PRESENTATION_SUSPENDED);
    EXPECT_EQ(requests(), std::vector<Request>{page(21, 1)});
    EXPECT_EQ(PM_coachPagesOpen(), 1);
    EVENT_post(EVENT_RESTART_TAKEN);
    EXPECT_EQ(PM_coachPagesOpen(), 0);
}

// ---------------------------------------------------------------------------
// Practice pages.

TEST(PausePractice, ObjectiveTextsSplitIntoHeadingAndTwoLines)
{
    // Rests of 60 characters: a blank at offset 45, or none from offset 40.
    const std::u16string withBlank = u"Corner - " + std::u16string(45, u'a') + u" " + std::u16string(14, u'b');
    const std::u16string noBlank = u"Corner - " + std::u16string(20, u'a') + u" " + std::u16string(39, u'c');
    struct Case {
        std::u16string text;
        char16_t separator;
        std::u16string heading, first, second;
    };
    const Case cases[] = {
        {withBlank, u'-', u"Corner ", std::u16string(45, u'a'), std::u16string(14, u'b')},
        {noBlank, u'-', u"Corner ", std::u16string(20, u'a') + u" " + std::u16string(39, u'c'), u""},
        {u"Team match: short enough", u':', u"Team match", u"short enough", u""},
        // No separator: the text is the rest, its first line the heading line.
        {u"Plain words", u'-', u"Plain words", u"", u""},
        {u"Ends-", u'-', u"Ends", u"", u""},
        // A language text longer than the line buffers is cut.
        {u"H - " + std::u16string(300, u'x'), u'-', u"H ", std::u16string(PM_OBJECTIVE_LINE - 1, u'x'), u""},
    };
    for (const Case &c : cases) {
        char16_t lines[3][PM_OBJECTIVE_LINE];
        PM_splitObjectiveText(c.text.c_str(), c.separator, lines);
        EXPECT_EQ(std::u16string(lines[0]), c.heading);
        EXPECT_EQ(std::u16string(lines[1]), c.first);
        EXPECT_EQ(std::u16string(lines[2]), c.second);
    }
}

std::vector<int> started;
int placed;
void fakeStart(int type, int setPieces, int a, int keeperA, int b, int keeperB)
{
    started = {type, setPieces, a, keeperA, b, keeperB};
}
void fakePlace() { placed++; }

TEST(PausePractice, StartArgumentsFromTheChoice)
{
    struct Case {
        int kind, restart;
        int a, b, choice; // -1: the defaults
        std::vector<int> want;
    };
    const Case cases[] = {
        // Penalties and set pieces default to ten a side with keepers.
        {PM_PRACTICE_PENALTIES, PRACTICE_PENALTIES, -1, -1, -1, {3, 0, 10, 1, 10, 1}},
        {PM_PRACTICE_SET_PIECES, PRACTICE_CORNERS, -1, -1, -1, {0, 1, 10, 1, 10, 1}},
        {PM_PRACTICE_SET_PIECES, PRACTICE_THROW_INS, 4, 6, 0, {4, 1, 4, 0, 6, 0}},
        {PM_PRACTICE_TEAM_MATCH, PRACTICE_KICK_OFFS, 8, 9, 1, {2, 0, 8, 1, 9, 1}},
    };
    for (const Case &c : cases) {
        PMENU_registerScene();
        SESSION_clearRequests();
        PM_choosePractice(c.kind, c.restart);
        if (c.a >= 0)
            PM_setPracticeNumbers(c.a, c.b, c.choice);
        placed = 0;
        PM_startPractice(fakeStart, fakePlace);
        EXPECT_EQ(started, c.want) << "kind " << c.kind << " restart " << c.restart;
        EXPECT_EQ(placed, 1);
        EXPECT_EQ(requests(), std::vector<Request>{RESUME});
    }
    // The team match offers seven players a side at least.
    PM_choosePractice(PM_PRACTICE_TEAM_MATCH, PRACTICE_KICK_OFFS);
    EXPECT_EQ(PM_getPracticeChoice().smallestA, 7);
    EXPECT_EQ(PM_getPracticeChoice().smallestB, 7);
    SESSION_clearRequests();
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

TEST_F(PausePages, CameraPageKeepsEachCamerasHeightAndZoom)
{
    GAME_loadMatchData();
    ASSERT_EQ(CAMERA_init(GAME_matchData(2)), 1);
    ASSERT_EQ(CAMERA_loadDefinitions(), 1);
    ASSERT_GE(CAMERA_getControllerCount(), PM_CAMERAS);
    // At the match start a pair not taken yet takes the camera's values; a
    // pair taken is given to its camera.
    for (int c = 0; c < PM_CAMERAS; c++)
        PM_setCameraPair(c, 0, 0);
    PM_setCameraPair(3, 70, 30);
    PMENU_registerCustom();
    int zoom = 0, height = 0;
    PM_cameraPair(0, &zoom, &height);
    EXPECT_EQ(zoom, 50);
    EXPECT_EQ(height, 50);
    CAMERA_selectController(3);
    CAMERA_getControllerAdjust(&height, &zoom);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(zoom, 70);

    // Camera 3 on the page: the height's right arrow five times (the page
    // gives each step 1), then reset.
    CAMERA_selectView(3, 1);
    open(20, 0);
    ASSERT_EQ(current(), "pmcustom");
    for (int i = 0; i < 5; i++)
        FEOBJ_send(object("NO01"), 1304, 0, 0);
    ticks(1);
    PM_cameraPair(3, &zoom, &height);
    EXPECT_EQ(height, 35);
    EXPECT_EQ(zoom, 70);
    CAMERA_getControllerAdjust(&height, &zoom);
    EXPECT_EQ(height, 35);
    send(31, (intptr_t)object("RSET"), 0);
    ticks(1);
    PM_cameraPair(3, &zoom, &height);
    EXPECT_EQ(zoom, 50);
    EXPECT_EQ(height, 50);
    // Back: from the pause page, to it.
    SESSION_clearRequests();
    send(31, (intptr_t)object("FORW"), 0);
    EXPECT_EQ(requests(), std::vector<Request>{page(1, 0)});
    CAMERA_purge();
    GAME_unloadMatchData();
}

// The field arrows as a click reaches them (released with the pointer's
// button: the field steps, then the page hears of it): each step is kept
// in the camera's pair, and an arrow looks spent at its field's bound.
TEST_F(PausePages, CameraPageArrowsStepTheirFields)
{
    GAME_loadMatchData();
    ASSERT_EQ(CAMERA_init(GAME_matchData(2)), 1);
    ASSERT_EQ(CAMERA_loadDefinitions(), 1);
    for (int c = 0; c < PM_CAMERAS; c++)
        PM_setCameraPair(c, 0, 0);
    PM_setCameraPair(2, 50, 97);
    PMENU_registerCustom();
    CAMERA_selectView(2, 1);
    open(20, 0);
    ASSERT_EQ(current(), "pmcustom");
    auto click = [](const char *id) {
        FEOBJ_send(object(id), FEMSG_RELEASE, 0, 0x40000000);
        ticks(1);
    };
    struct Step {
        const char *arrow;
        int zoom, height;
        int rightHeightLook;
    } steps[] = {
        {"RAR1", 50, 98, PM_LOOK_NORMAL}, {"RAR1", 50, 99, PM_LOOK_NORMAL}, {"RAR1", 50, 100, PM_LOOK_BOUND},
        {"LAR1", 50, 99, PM_LOOK_NORMAL}, {"LAR2", 49, 99, PM_LOOK_NORMAL}, {"RAR2", 50, 99, PM_LOOK_NORMAL},
    };
    for (const Step &st : steps) {
        click(st.arrow);
        int zoom = 0, height = 0;
        PM_cameraPair(2, &zoom, &height);
        EXPECT_EQ(zoom, st.zoom) << st.arrow;
        EXPECT_EQ(height, st.height) << st.arrow;
        CAMERA_getControllerAdjust(&height, &zoom);
        EXPECT_EQ(height, st.height) << st.arrow;
        EXPECT_EQ(FEOBJ_send(object("RAR1"), FEBUTTON_MSG_GETSTATE, 0, 0), st.rightHeightLook) << st.arrow;
    }
    CAMERA_purge();
    GAME_unloadMatchData();
}

TEST_F(PausePages, ReplayButtonsSetTheSpeedWhileHeld)
{
    struct Case {
        const char *id;
        int32_t held, released;
    };
    const Case cases[] = {{"FSFO", 0x40000, 0}, {"PLAY", 0x10000, 0x10000}, {"FRRE", -0x4000, 0}};
    for (const Case &c : cases) {
        open(12, 0);
        ASSERT_EQ(current(), "pmreplay");
        FEObject *b = object(c.id);
        ASSERT_NE(b, nullptr);
        FEOBJ_send(b, FEMSG_PRESS, 0, 0x40000);
        EXPECT_EQ(SESSION_getReplaySpeed(), c.held) << c.id;
        FEOBJ_send(b, FEMSG_RELEASE, 0, 0x40000);
        EXPECT_EQ(SESSION_getReplaySpeed(), c.released) << c.id;
        SESSION_setReplaySpeed(0);
    }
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
