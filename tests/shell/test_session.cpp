// The in-match flow: requests and in-game states, pause screens, the
// controllers' menu codes, network messages, the pause-page replay and the
// match start. The calls it makes into the modules around it are read from
// its trace; the replay buffer, the network services and the cut-scene
// player are played by small fakes.
#include "shell/session.h"

#include "cmn/big.h"
#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/rand.h"
#include "match/aicmd.h"
#include "match/ball.h"
#include "match/records.h"
#include "netplay/netplay.h"
#include "pc/timer.h"
#include "shell/event.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/stepclock.h"

#include <gtest/gtest.h>

#include "../inisources.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

alignas(16) uint8_t configBlock[0x12000];

std::vector<std::string> calls;
void record(const char *call)
{
    calls.push_back(call);
}
int countCalls(const std::string &prefix)
{
    return (int)std::count_if(calls.begin(), calls.end(),
                              [&](const std::string &c) { return c.compare(0, prefix.size(), prefix) == 0; });
}

int pauseEnded, skips;
void onPauseEnded(int, const void *)
{
    pauseEnded++;
}
void onSkip(int, const void *)
{
    skips++;
}

class Session : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CONFIG_init(400, configBlock, sizeof configBlock));
        // The match start needs the game's tuning, as AI start-up reads it.
        ASSERT_GT(loadIniSources(), 0);
        BALL_loadConstants();
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        EVENT_reset();
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        AI_state.playState = PLAYSTATE_IN_PLAY;
        SESSION_processRequests(0); // an empty queue
        SESSION_resetState();
        SESSION_registerPauseScreens();
        SESSION_initControllers();
        SESSION_clearSkipEnabled();
        EVENT_subscribe(EVENT_PAUSE_ENDED, 0, onPauseEnded);
        EVENT_subscribe(EVENT_SKIP, 0, onSkip);
        pauseEnded = skips = 0;
        calls.clear();
        SESSION_setTrace(record);
    }
    void TearDown() override
    {
        SESSION_setTrace(nullptr);
        SESSION_setReplayOps(nullptr);
        SESSION_setNetOps(nullptr);
        SESSION_setCutSceneOps(nullptr);
        SESSION_setCommandFunction(nullptr);
        SESSION_purgeReplay();
        SESSION_processRequests(0);
        SESSION_resetState();
        SESSION_releaseSimulation();
        EVENT_reset();
        CONFIG_shutdown();
    }
    // Leaves the flow in the given state with nothing queued.
    static void enter(int state)
    {
        if (state == SESSION_STATE_PAUSE_MENU)
            SESSION_requestPauseScreen(17, 1);
        else if (state == SESSION_STATE_PAUSE_REPLAY)
            SESSION_requestPauseScreen(SESSION_SCREEN_REPLAY, 0);
        else if (state == SESSION_STATE_INSTANT_REPLAY)
            SESSION_postRequest(SESSION_REQUEST_INSTANT_REPLAY);
        SESSION_processRequests(65536);
        ASSERT_EQ(SESSION_getState(), state);
        calls.clear();
        pauseEnded = 0;
    }
};

TEST_F(Session, EachStateAndItsResume)
{
    struct Case {
        int state;
        int held;
    } cases[] = {
        {SESSION_STATE_PAUSE_MENU, 1},
        {SESSION_STATE_PAUSE_REPLAY, 1},
        {SESSION_STATE_INSTANT_REPLAY, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state);
        enter(c.state);
        EXPECT_EQ(SESSION_isSimulationHeld(), c.held);
        SESSION_postRequest(SESSION_REQUEST_RESUME);
        EXPECT_EQ(SESSION_processRequests(65536), 1);
        EXPECT_EQ(SESSION_getState(), SESSION_STATE_PLAYING);
        EXPECT_FALSE(SESSION_isSimulationHeld());
        // Only the pause menu's own resume tells the director the pause ended.
        EXPECT_EQ(pauseEnded, c.state == SESSION_STATE_PAUSE_MENU ? 1 : 0);
        // The pages close by opening screen 0; an instant replay has none.
        EXPECT_EQ(countCalls("FE_clearPrevScreen"), c.state == SESSION_STATE_INSTANT_REPLAY ? 0 : 1);
        EXPECT_EQ(countCalls("AUDSYS_resume"), c.state == SESSION_STATE_INSTANT_REPLAY ? 0 : 1);
        SESSION_updatePauseMenu(65536); // the stack is empty: closing ends
        SESSION_processRequests(65536);
    }
    // A resume while playing changes nothing.
    SESSION_postRequest(SESSION_REQUEST_RESUME);
    EXPECT_EQ(SESSION_processRequests(65536), 0);
    EXPECT_TRUE(calls.empty() || countCalls("AUDSYS_resume") == 0);
}

TEST_F(Session, RequestsOfOneStepAreJudgedByTheStateOnEntry)
{
    // An opening and a resume in one step from play: the state ends as the
    // resume left it, and the page that was opened is not closed.
    SESSION_requestPauseScreen(17, 1);
    SESSION_postRequest(SESSION_REQUEST_RESUME);
    EXPECT_EQ(SESSION_processRequests(65536), 0);
    EXPECT_EQ(SESSION_getState(), SESSION_STATE_PLAYING);
    EXPECT_EQ(SESSION_getPauseScreen(), 17);
    EXPECT_EQ(countCalls("FE_gotoScreen(pmmain)"), 1);
    EXPECT_EQ(countCalls("FE_clearPrevScreen"), 0);
    EXPECT_EQ(pauseEnded, 0);
    SESSION_resetState();
    SESSION_releaseSimulation();

    // From a pause menu, a second page neither pauses the audio again nor
    // freezes a new snapshot; the last request sets the state.
    enter(SESSION_STATE_PAUSE_MENU);
    SESSION_requestPauseScreen(5, 0);
    SESSION_postRequest(SESSION_REQUEST_INSTANT_REPLAY);
    EXPECT_EQ(SESSION_processRequests(65536), 1);
    EXPECT_EQ(SESSION_getState(), SESSION_STATE_INSTANT_REPLAY);
    EXPECT_EQ(countCalls("AUDSYS_pause"), 0);
    EXPECT_EQ(countCalls("BER_requestSnapshot"), 0);
    EXPECT_EQ(countCalls("FE_gotoScreen(pmnumber)"), 1);

    // Two pages asked for in one step from play are both judged as leaving
    // play.
    SESSION_resetState();
    SESSION_requestPauseScreen(5, 0);
    SESSION_requestPauseScreen(8, 0);
    calls.clear();
    SESSION_processRequests(65536);
    EXPECT_EQ(countCalls("AUDSYS_pause"), 2); // both judged from play
    EXPECT_EQ(countCalls("BER_requestSnapshot"), 2);
    EXPECT_EQ(SESSION_getPauseScreen(), 8);
}

TEST_F(Session, APauseMenuClosesThroughItsPageAndOpensAgain)
{
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        EVENT_post(EVENT_BREAK_MENU);
        EXPECT_EQ(SESSION_processRequests(65536), 1);
        EXPECT_TRUE(SESSION_isPauseMenuOpen());
        // While the page shows, the menu stays open.
        for (int i = 0; i < 3; i++)
            SESSION_updatePauseMenu(65536);
        EXPECT_EQ(SESSION_pendingRequests(), 0);
        // The page closes itself by opening screen 0; once the screen stack
        // has emptied the menu resumes play.
        SESSION_openPauseScreen(SESSION_SCREEN_CLOSE, 0);
        SESSION_updatePauseMenu(65536);
        EXPECT_EQ(SESSION_pendingRequests(), 1);
        EXPECT_EQ(SESSION_processRequests(65536), 1);
        EXPECT_TRUE(SESSION_isPlaying());
        EXPECT_FALSE(SESSION_isSimulationHeld());
    }
}

TEST_F(Session, AFifthRequestIsDropped)
{
    for (int i = 0; i < 5; i++)
        SESSION_requestPauseScreen(3 + i, i);
    EXPECT_EQ(SESSION_pendingRequests(), 4);
    SESSION_processRequests(65536);
    EXPECT_EQ(SESSION_getPauseScreen(), 6);
    EXPECT_EQ(SESSION_pendingRequests(), 0);
}

TEST_F(Session, ScreenThirteenLeavesPlayRunning)
{
    SESSION_requestPauseScreen(SESSION_SCREEN_HALF_TIME, 0);
    EXPECT_EQ(SESSION_processRequests(65536), 1);
    EXPECT_EQ(SESSION_getState(), SESSION_STATE_PAUSE_MENU);
    EXPECT_FALSE(SESSION_isSimulationHeld());
    EXPECT_EQ(countCalls("FE_gotoScreen(pmhalfst)"), 1);
    SESSION_resetState();
    for (int screen : {1, 7, 14, 16, 21, 26}) {
        SCOPED_TRACE(testing::Message() << "screen " << screen);
        SESSION_releaseSimulation();
        SESSION_resetState();
        SESSION_requestPauseScreen(screen, 0);
        SESSION_processRequests(65536);
        EXPECT_TRUE(SESSION_isSimulationHeld());
    }
}

TEST_F(Session, PagesAndRenderModes)
{
    EXPECT_STREQ(SESSION_pauseScreenPage(1), "pmpausg");
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 4);
    EXPECT_STREQ(SESSION_pauseScreenPage(1), "pmpaust");
    AI_clock.clockFlags |= CLOCKFLAG_MATCH_OVER;
    EXPECT_STREQ(SESSION_pauseScreenPage(1), "pmpostg");
    EXPECT_EQ(SESSION_pauseScreenPage(6), nullptr);
    EXPECT_EQ(SESSION_pauseScreenPage(27), nullptr);
    EXPECT_EQ(SESSION_pauseScreenPage(-1), nullptr);
    EXPECT_STREQ(SESSION_pauseScreenPage(22), "pmconfirm");

    SESSION_openPauseScreen(12, 0);
    SESSION_openPauseScreen(19, 0);
    SESSION_openPauseScreen(6, 0);
    SESSION_openPauseScreen(40, 0);
    SESSION_openPauseScreen(0, 0);
    std::vector<std::string> expected = {
        "BER_setRenderMode(2)", "FE_gotoScreen(pmreplay)", "BER_setRenderMode(1)", "FE_gotoScreen(pmcustom)",
        "FER_setOrigin(0.0f, 0.0f)", "FE_clearPrevScreen()", "BER_setRenderMode(0)",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(Session, DisabledPauseMenuEndsThePauseAndPlayGoesOn)
{
    CONFIG_setint("DISABLE_PAUSE_MENU", 1);
    EVENT_post(EVENT_BREAK_MENU);
    EXPECT_EQ(SESSION_pendingRequests(), 1);
    EXPECT_EQ(SESSION_processRequests(65536), 0);
    EXPECT_EQ(SESSION_getState(), SESSION_STATE_PLAYING);
    EXPECT_FALSE(SESSION_isSimulationHeld());
    EXPECT_EQ(pauseEnded, 1);
    EXPECT_EQ(countCalls("FE_gotoScreen"), 0);
    EXPECT_EQ(countCalls("AUDSYS_pause"), 0);

    // Enabled, the break menu opens the pause page.
    CONFIG_setint("DISABLE_PAUSE_MENU", 0);
    EVENT_post(EVENT_BREAK_MENU);
    EXPECT_EQ(SESSION_processRequests(65536), 1);
    EXPECT_EQ(SESSION_getPauseScreen(), 1);
    EXPECT_EQ(countCalls("FE_gotoScreen(pmpausg)"), 1);
}

TEST_F(Session, EventListeners)
{
    // The end menu opens the end page with value 1.
    EVENT_post(EVENT_END_MENU);
    SESSION_processRequests(65536);
    EXPECT_EQ(SESSION_getPauseScreen(), SESSION_SCREEN_END);
    EXPECT_EQ(SESSION_getPauseValue(), 1);
    SESSION_resetState();

    // Soak runs skip the pause pages: the break menu restarts, the end menu
    // ends the match.
    CONFIG_setint("SUPER_SOAK_SKIP_PAUSE", 1);
    SESSION_setExitCode(0);
    EVENT_post(EVENT_BREAK_MENU);
    EXPECT_EQ(SESSION_getExitCode(), SESSION_EXIT_RESTART);
    EXPECT_EQ(SESSION_pendingRequests(), 0);
    EVENT_post(EVENT_END_MENU);
    EXPECT_EQ(AI_state.playState, 15);
    EXPECT_TRUE(AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER);
    SESSION_setExitCode(0);
    CONFIG_setint("SUPER_SOAK_SKIP_PAUSE", 0);
    SESSION_processRequests(65536);

    // The director's replays and the skip flag.
    SESSION_initReplay(1024);
    EVENT_post(EVENT_AUTO_REPLAY_2);
    SESSION_processRequests(65536);
    EXPECT_TRUE(SESSION_isInstantReplay());
    EVENT_post(EVENT_REPLAY_STOP);
    SESSION_processRequests(65536);
    EXPECT_TRUE(SESSION_isPlaying());
    EVENT_post(EVENT_REPLAY_STOP); // not in an instant replay: nothing
    EXPECT_EQ(SESSION_pendingRequests(), 0);
    // A replay that starts and stops within one step leaves the match running
    // (the request applied after the stop held it for ever).
    EVENT_post(EVENT_AUTO_REPLAY_3);
    EVENT_post(EVENT_REPLAY_STOP);
    SESSION_processRequests(65536);
    EXPECT_TRUE(SESSION_isPlaying());
    EXPECT_FALSE(SESSION_isSimulationHeld());
    EVENT_post(EVENT_SKIP_ENABLED);
    EXPECT_TRUE(SESSION_isSkipEnabled());
}

TEST_F(Session, ForwardOrSkip)
{
    constexpr int F = SESSION_INPUT_FORWARD, S = SESSION_INPUT_SKIP;
    struct Case {
        SessionInputFacts facts;
        int decision, clearSkip;
        const char *what;
    } cases[] = {
        // code own popup replay celeb cut skipEn ended net side cskip
        {{5, 0, 1, 1, 0, 0, 0, 0, 0, 2, 0}, F, 0, "another machine's code over a popup"},
        {{5, 1, 1, 1, 0, 0, 0, 0, 0, 2, 0}, S, 0, "own code over a popup, replay playing"},
        {{5, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0}, S, 0, "replay playing"},
        {{5, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1}, S, 0, "replay in a celebration, side may skip"},
        {{5, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0}, F, 0, "replay in a celebration, side may not skip"},
        {{5, 0, 0, 1, 1, 0, 0, 0, 0, 2, 0}, S, 0, "replay in a celebration, no side"},
        {{5, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}, F, 0, "a menu code in play"},
        {{1, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0}, S, 0, "start in play"},
        {{5, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0}, S, 0, "any code while a cut-scene plays"},
        {{5, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0}, S, 0, "any code with skipping enabled"},
        {{1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0}, F, 1, "start in a celebration, side may not skip"},
        {{1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1}, S, 1, "start in a celebration, side may skip"},
        {{1, 1, 0, 0, 0, 0, 0, 1, 0, 2, 0}, S, 0, "play ended, own, no network"},
        {{1, 0, 0, 0, 0, 0, 0, 1, 1, 2, 0}, F, 0, "play ended, another machine's"},
        {{1, 1, 0, 0, 0, 0, 0, 1, 1, 2, 0}, S, 0, "play ended, own, network"},
        {{11, 1, 0, 0, 0, 0, 1, 1, 1, 2, 0}, F, 0, "play ended, own chat code, network"},
        {{12, 1, 0, 0, 0, 0, 1, 1, 1, 2, 0}, F, 0, "play ended, own chat confirm, network"},
    };
    for (const auto &c : cases) {
        int clear = -1;
        EXPECT_EQ(SESSION_decideInput(c.facts, &clear), c.decision) << c.what;
        EXPECT_EQ(clear, c.clearSkip) << c.what;
    }
}

// Controller blocks go round through the one-machine network session.
class SessionInput : public Session {
protected:
    void SetUp() override
    {
        Session::SetUp();
        TIMER_testMode(1);
        NETPLAY_service(NETPLAY_OP_START, nullptr, 0);
        PADS_service(PADS_OP_START, nullptr, 0);
        SESSION_setExitCode(0);
    }
    void TearDown() override
    {
        PADS_service(PADS_OP_STOP, nullptr, 0);
        NETPLAY_service(NETPLAY_OP_STOP, nullptr, 0);
        TIMER_testMode(0);
        SESSION_setExitCode(0);
        Session::TearDown();
    }
    // This machine's record with a code (bits 10-15 of the head) and a typed key.
    static void send(int code, int typed)
    {
        uint8_t record[NETPLAY_RECORD_BYTES] = {};
        bytes::putLE16(record, (uint16_t)(code << 10));
        bytes::putLE16(record + 10, (uint16_t)typed);
        ASSERT_TRUE(NETPLAY_service(NETPLAY_OP_SEND_INPUT, record, sizeof record));
        TIMER_testAdvance(2); // the session's pump sends it and merges its tick
    }
};

TEST_F(SessionInput, NoBlockNoStep)
{
    EXPECT_EQ(SESSION_pollInput(), 0);
    EXPECT_EQ(SESSION_getExitCode(), 0);
    send(0, 0);
    EXPECT_EQ(SESSION_pollInput(), 1);
}

TEST_F(SessionInput, AnyKeyEndsTheAttractMatch)
{
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 1);
    ASSERT_EQ(OPTIONS_getModeClass(OPTIONS_getCurrent()), 2);
    send(0, 0);
    EXPECT_EQ(SESSION_pollInput(), 1);
    EXPECT_EQ(SESSION_getExitCode(), 0);
    send(0, 'a');
    EXPECT_EQ(SESSION_pollInput(), 0); // no step in this pass
    EXPECT_EQ(SESSION_getExitCode(), SESSION_EXIT_PLAYED);
    // A button code ends it as well.
    SESSION_setExitCode(0);
    send(1, 0);
    EXPECT_EQ(SESSION_pollInput(), 1);
    EXPECT_EQ(SESSION_getExitCode(), SESSION_EXIT_PLAYED);
}

TEST_F(SessionInput, CodesInPlayAndInThePauseMenus)
{
    // Start in play skips; a menu code goes to the menu hotkeys.
    send(1, 0);
    EXPECT_EQ(SESSION_pollInput(), 1);
    EXPECT_EQ(skips, 1);
    send(5, 0);
    SESSION_pollInput();
    EXPECT_EQ(skips, 1);
    EXPECT_EQ(countCalls("PMENU_menuHotkey"), 1);
    // A camera hotkey of this machine reaches the camera hotkeys too.
    EXPECT_EQ(countCalls("PMENU_cameraHotkey"), 2);
    // A skip taken in a celebration clears the skip flag.
    EVENT_post(EVENT_SKIP_ENABLED);
    AI_state.playState = PLAYSTATE_CELEBRATION;
    send(1, 0);
    SESSION_pollInput();
    EXPECT_FALSE(SESSION_isSkipEnabled());
    // With a pause menu open the codes are the pages' business.
    enter(SESSION_STATE_PAUSE_MENU);
    send(1, 0);
    EXPECT_EQ(SESSION_pollInput(), 1);
    EXPECT_EQ(countCalls("PMENU_"), 0);
}

// Network services played by a script.
struct NetScript {
    int running = 1, open = 1, reference = 2;
    std::vector<uint32_t> messages;
    std::vector<std::string> ops;
} net;

int fakeNetplay(int op, void *, int)
{
    switch (op) {
    case NETPLAY_OP_IS_RUNNING: return net.running;
    case NETPLAY_OP_IS_OPEN: return net.open;
    case NETPLAY_OP_REFERENCE_MACHINE: return net.reference;
    case NETPLAY_OP_CLOSE: net.ops.push_back("close"); net.open = 0; return 1;
    default: return 0;
    }
}

int fakeFenet(int op, void *buffer, int argument)
{
    switch (op) {
    case 14: return !net.messages.empty();
    case 16: {
        uint32_t word = net.messages.front();
        net.messages.erase(net.messages.begin());
        return (int)word;
    }
    case 6:
        net.ops.push_back("record " + std::to_string(argument));
        std::memset(buffer, 0x5A, SESSION_NET_MESSAGE_BYTES);
        return 0;
    case 11: net.ops.push_back("word " + std::to_string(argument)); return 0;
    default: return 0;
    }
}

TEST_F(Session, NetworkMessages)
{
    net = NetScript{};
    SessionNetOps ops = {fakeNetplay, fakeFenet};
    SESSION_setNetOps(&ops);
    SESSION_clearNetMessage();
    AI_state.networkWord = 9;
    // Unknown kinds and machine numbers outside the session are consumed.
    net.messages = {7u << 16 | 1, 4u << 16 | 8, 4u << 16 | 0xFFFF};
    for (int i = 0; i < 3; i++)
        SESSION_pollNetwork();
    EXPECT_TRUE(net.messages.empty());
    EXPECT_EQ(SESSION_pendingRequests(), 0);
    EXPECT_EQ(SESSION_getNetMessage()[0], 0);
    EXPECT_EQ(net.ops, std::vector<std::string>(3, "word 9"));

    // A machine that left: its record, the confirm page, its controllers
    // dropped (the pause pages' drop then clears the controls focus the
    // flow gave the reference machine).
    net.ops.clear();
    net.messages = {4u << 16 | 3};
    SESSION_pollNetwork();
    EXPECT_EQ(net.ops, (std::vector<std::string>{"record 3", "word 9"}));
    EXPECT_EQ(SESSION_getNetMessage()[69], 0x5A);
    EXPECT_EQ(countCalls("PMENU_dropMachine(machine)"), 1);
    EXPECT_EQ(PADS_service(PADS_OP_GET_FOCUS, nullptr, 0), 0);
    SESSION_processRequests(65536);
    EXPECT_EQ(SESSION_getPauseScreen(), SESSION_SCREEN_DROP_CONFIRM);

    // The session closed.
    SESSION_resetState();
    net.ops.clear();
    net.messages = {5u << 16};
    SESSION_pollNetwork();
    EXPECT_EQ(net.ops, (std::vector<std::string>{"close", "word 9"}));
    SESSION_processRequests(65536);
    EXPECT_EQ(SESSION_getPauseScreen(), SESSION_SCREEN_QUIT_CONFIRM);

    // Outside network play nothing is asked.
    net.running = 0;
    net.ops.clear();
    SESSION_pollNetwork();
    EXPECT_TRUE(net.ops.empty());
}

// A replay buffer of a given number of frames, its playback position in
// 16.16 frames.
struct FakeReplay {
    int frames;
    int64_t at;
} fake;

int fakeStart(void *, int)
{
    fake.at = (int64_t)fake.frames * 65536;
    return fake.frames;
}
void fakeStop(int) {}
int fakeForward(int32_t d)
{
    fake.at += d;
    if (fake.at >= (int64_t)fake.frames * 65536) {
        fake.at = (int64_t)fake.frames * 65536;
        return 1;
    }
    return 0;
}
int fakeBackward(int32_t d)
{
    fake.at -= d;
    if (fake.at <= 0) {
        fake.at = 0;
        return 1;
    }
    return 0;
}
const SessionReplayOps fakeOps = {fakeStart, fakeStop, fakeForward, fakeBackward};

class SessionReplay : public Session {
protected:
    void SetUp() override
    {
        Session::SetUp();
        SESSION_setReplayOps(&fakeOps);
        SESSION_initReplay(1024);
    }
    void TearDown() override
    {
        STEPCLOCK_setTicksPerStep(1);
        Session::TearDown();
    }
    static void open(int frames)
    {
        fake = {frames, 0};
        SESSION_stopPauseReplay();
        SESSION_resetState();
        SESSION_requestPauseScreen(SESSION_SCREEN_REPLAY, 0);
        SESSION_processRequests(65536);
        ASSERT_EQ(SESSION_getState(), SESSION_STATE_PAUSE_REPLAY);
        ASSERT_TRUE(SESSION_isPauseReplayPlaying());
    }
};

TEST_F(SessionReplay, OpeningTheReplayPageStartsAtTheFirstFrame)
{
    open(100);
    EXPECT_EQ(fake.at, 0);
    EXPECT_EQ(SESSION_getReplayPosition(), 0.0f);
    EXPECT_EQ(countCalls("CAMERA_selectView(CAMERA_VIEW_REPLAY, 1)"), 1);
    // Closing the page stops the playback.
    SESSION_postRequest(SESSION_REQUEST_RESUME);
    SESSION_processRequests(65536);
    EXPECT_FALSE(SESSION_isPauseReplayPlaying());
}

TEST_F(SessionReplay, PositionStaysInsideNoughtToAHundred)
{
    open(100);
    struct Case {
        float asked, read;
    } cases[] = {{50.0f, 50.0f}, {150.0f, 100.0f}, {37.5f, 37.5f}, {-5.0f, 0.0f}, {100.0f, 100.0f}, {0.0f, 0.0f}};
    for (const auto &c : cases) {
        SESSION_setReplayPosition(c.asked);
        EXPECT_NEAR(SESSION_getReplayPosition(), c.read, 0.01f) << c.asked;
        EXPECT_NEAR((double)fake.at / 65536.0, c.read, 0.01) << c.asked; // the playback shows it
    }
    // A position moved by playing reads back within bounds.
    SESSION_setReplayPosition(90.0f);
    SESSION_setReplaySpeed(8 * 65536);
    for (int i = 0; i < 10; i++)
        SESSION_advanceReplay(65536);
    EXPECT_EQ(SESSION_getReplayPosition(), 100.0f);
    EXPECT_EQ(SESSION_getReplaySpeed(), 0);
}

TEST_F(SessionReplay, AnEmptyBufferReadsNought)
{
    open(0);
    EXPECT_EQ(SESSION_getReplayPosition(), 0.0f);
    SESSION_setReplayPosition(50.0f);
    EXPECT_EQ(SESSION_getReplayPosition(), 0.0f);
    SESSION_setReplaySpeed(65536);
    SESSION_advanceReplay(65536);
    EXPECT_EQ(SESSION_getReplayPosition(), 0.0f);
}

TEST_F(SessionReplay, PlayingBackwardStopsAtTheFirstFrame)
{
    open(100);
    SESSION_setReplayPosition(2.0f);
    SESSION_setReplaySpeed(-65536);
    for (int i = 0; i < 5; i++)
        SESSION_advanceReplay(65536);
    EXPECT_EQ(SESSION_getReplaySpeed(), 0);
    EXPECT_EQ(SESSION_getReplayPosition(), 0.0f);
    EXPECT_EQ(fake.at, 0);
}

TEST_F(SessionReplay, OneTickStepsMoveTwiceAsFarAsTwoTickSteps)
{
    int64_t moved[2];
    for (int ticks : {1, 2}) {
        STEPCLOCK_setTicksPerStep(ticks);
        open(1000);
        SESSION_setReplaySpeed(65536);
        SESSION_advanceReplay(ticks * 65536);
        moved[ticks - 1] = fake.at;
    }
    EXPECT_EQ(moved[0], 2 * moved[1]);
    EXPECT_EQ(moved[1], 65536); // one frame a tick
}

TEST_F(Session, StartMatchPostsTheSettingsThenTheSeed)
{
    struct Posted {
        int type;
        std::vector<uint8_t> payload;
    };
    static std::vector<Posted> posted;
    posted.clear();
    SESSION_setCommandFunction([](int type, const void *payload, int length) {
        auto *p = static_cast<const uint8_t *>(payload);
        posted.push_back({type, std::vector<uint8_t>(p, p + length)});
    });
    OPTIONS_setGameSpeed(OPTIONS_getCurrent(), 2);
    SESSION_startMatch(0);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].type, CMD_OPTIONS_ALLOPTIONS);
    ASSERT_EQ(posted[0].payload.size(), 2160u);
    EXPECT_EQ(std::memcmp(posted[0].payload.data(), OPTIONS_getCurrent()->bytes, 2160), 0);
    EXPECT_EQ(posted[1].type, CMD_OPTIONS_RANDOMSEED);
    ASSERT_EQ(posted[1].payload.size(), 4u);
    // The library generator was seeded with the seed that travels (the
    // match start's own users, the commentary among them, have drawn from
    // it since).
    uint32_t seed = bytes::getLE32(posted[1].payload.data());
    const RandState now = RAND_state;
    RAND_seed(seed);
    int draws = 0;
    while (draws < 10000 && std::memcmp(&RAND_state, &now, sizeof now) != 0) {
        RAND_get();
        draws++;
    }
    EXPECT_LT(draws, 10000);
    std::vector<std::string> expected = {"AI_startMatch()", "AUDSYS_startMatch()", "AUDMUS_initCues()",
                                         "AIAUD_startMatch()"};
    EXPECT_EQ(calls, expected);

    // A restart stops the crowd and the speech and keeps the match audio.
    calls.clear();
    posted.clear();
    SESSION_startMatch(1);
    expected = {"AUDCHT_stop(0)", "AUDSPC_stop()", "AUDSPC_resume()", "TACTICS_commitTeamChanges()",
                "AI_startMatch()", "AUDMUS_initCues()", "AIAUD_startMatch()"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(posted.size(), 2u);
}

TEST_F(Session, PracticeOpensItsScenePageAndSideSelectWaitsForTheKickOff)
{
    SESSION_setCommandFunction([](int, const void *, int) {});
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 4);
    CONFIG_setint("START_WITH_SIDE_SELECT", 1);
    SESSION_start(0);
    EXPECT_EQ(countCalls("BER_setSceneSwitch(1, 0)"), 1);
    SESSION_processRequests(65536);
    EXPECT_EQ(SESSION_getPauseScreen(), SESSION_SCREEN_SCENE);
    SESSION_resetState();
    SESSION_checkSideSelect(); // ball in play: not yet
    EXPECT_EQ(SESSION_pendingRequests(), 0);
    AI_state.playState = PLAYSTATE_KICK_OFF;
    SESSION_checkSideSelect();
    SESSION_checkSideSelect();
    EXPECT_EQ(SESSION_pendingRequests(), 1);
    SESSION_processRequests(65536);
    EXPECT_EQ(SESSION_getPauseScreen(), SESSION_SCREEN_CONTROLLERS);
    EXPECT_EQ(SESSION_getPauseValue(), 1);
}

// Cut-scene archives: every member but the table is offered; 175 are kept.
std::vector<const void *> offered;
int refuseEvery = 0;
int fakeRegister(int, const void *member, int bytes)
{
    EXPECT_EQ(bytes, 4);
    offered.push_back(member);
    return refuseEvery && offered.size() % refuseEvery == 0 ? 0 : 2;
}
int removed;
int fakeUnregister(int, const void *)
{
    removed++;
    return 1;
}

// A "BIGF" archive with the given member names, each member 4 bytes.
std::vector<uint8_t> makeArchive(const std::vector<std::string> &names)
{
    size_t dir = 16;
    for (const auto &n : names)
        dir += 8 + n.size() + 1;
    std::vector<uint8_t> image(dir + 4 * names.size());
    std::memcpy(image.data(), "BIGF", 4);
    bytes::putLE32(image.data() + 4, (uint32_t)image.size());
    bytes::putBE32(image.data() + 8, (uint32_t)names.size());
    bytes::putBE32(image.data() + 12, (uint32_t)dir);
    size_t at = 16;
    for (size_t i = 0; i < names.size(); i++) {
        bytes::putBE32(image.data() + at, (uint32_t)(dir + 4 * i));
        bytes::putBE32(image.data() + at + 4, 4);
        std::memcpy(image.data() + at + 8, names[i].c_str(), names[i].size() + 1);
        at += 8 + names[i].size() + 1;
    }
    return image;
}

TEST_F(Session, CutSceneTableKeepsAtMost175)
{
    SessionCutSceneOps ops = {fakeRegister, fakeUnregister};
    SESSION_setCutSceneOps(&ops);
    std::vector<std::string> names = {"SCTable.STI"};
    for (int i = 0; i < 180; i++)
        names.push_back("scene" + std::to_string(i) + ".sce");
    std::vector<uint8_t> image = makeArchive(names);
    ASSERT_TRUE(BIG_validate(image.data(), image.size()));

    offered.clear();
    removed = 0;
    refuseEvery = 0;
    SESSION_registerCutSceneArchive(image.data(), image.size());
    EXPECT_EQ(SESSION_getCutSceneCount(), SESSION_MAX_CUTSCENES);
    EXPECT_EQ(offered.size(), 175u); // the table is never offered, the rest are skipped
    EXPECT_EQ(offered[0], BIG_entrybyname(image.data(), "scene0.sce"));
    SESSION_unregisterCutScenes();
    EXPECT_EQ(removed, 175);
    EXPECT_EQ(SESSION_getCutSceneCount(), 0);

    // A refused member is not kept: the next one takes its place.
    offered.clear();
    refuseEvery = 2;
    SESSION_registerCutSceneArchive(image.data(), image.size());
    EXPECT_EQ(SESSION_getCutSceneCount(), 90);
    SESSION_unregisterCutScenes();
    SESSION_registerCutSceneArchive(nullptr, 0);
    EXPECT_EQ(SESSION_getCutSceneCount(), 0);
}

TEST_F(Session, MatchHooksInOrder)
{
    SESSION_purgeAI();
    std::vector<std::string> expected = {"TACTICS_commitTeamChanges()", "AI_purge()", "SRM_cancelAll()",
                                         "AUDMUS_freeCues()", "AUDSYS_endMatch()"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(EVENT_subscriberCount(EVENT_BREAK_MENU), 0); // the bus is reset
    calls.clear();
    SESSION_registerPauseScreens();
    EXPECT_EQ(calls.size(), 16u);
    EXPECT_EQ(calls.front(), "PMENU_registerPause()");
    EXPECT_EQ(calls.back(), "PMENU_registerSave()");
    EXPECT_EQ(EVENT_subscriberCount(EVENT_BREAK_MENU), 1);
    EXPECT_EQ(EVENT_subscriberCount(EVENT_END_MENU), 1);
}

} // namespace
