// The commentary director: timers, hooks, subscriptions, the match start and
// the dispatch of events.
#include "harness.h"

#include "match/ai.h"
#include "shell/event.h"

using namespace harness;

namespace {

// Checks the part of the commentary that drives the rest: delayed callbacks, the hook table, event
// subscriptions, the reset at a match start and the lines that events lead to. The fixture
// initialises the director and starts a match, after which the tests advance the clock and call
// AIAUD_update, or post events and read the state at once. Timer, hook and trace callbacks are
// plain functions, so they report through globals such as fired, live and transcript, which the
// tests empty before use. Tests that subscribe also reset the event system at their end, so that
// no subscription reaches the next test.
class Director : public Commentary {
protected:
    void SetUp() override
    {
        Commentary::SetUp();
        AIAUD_init(nullptr);
        AIAUD_setMaxTakes(1);
        AIAUD_startMatch();
    }
};

std::vector<int> fired;
int againLeft = 0;

// Each N makes a separate function, so the numbers in fired show which timer ran and in what
// order. Answering 1 ends the timer.
template <int N> int timer()
{
    fired.push_back(N);
    return 1;
}

int again()
{
    fired.push_back(99);
    // Answers 0, which asks for another run, until the count is used up: starting from 3 the
    // answers are 0, 0 and 1.
    return --againLeft <= 0;
}

TEST_F(Director, Timers)
{
    ASSERT_EQ(AIAUD_hasTables(), 1);
    fired.clear();
    // One more function than the table holds, so the last, timer<10>, has to be dropped without
    // pushing out an earlier one.
    AiaudTimerFn fns[] = {timer<0>, timer<1>, timer<2>, timer<3>, timer<4>, timer<5>,
                          timer<6>, timer<7>, timer<8>, timer<9>, timer<10>};
    for (AiaudTimerFn f : fns)
        AIAUD_addTimer(f, 5);
    EXPECT_EQ(AIAUD_pendingTimers(), AIAUD_TIMERS);
    // One tick short of the delay of 5, so nothing may run yet.
    pass(4);
    AIAUD_update();
    EXPECT_TRUE(fired.empty());
    pass(1);
    AIAUD_update();
    // Newest first; the eleventh was never held.
    EXPECT_EQ(fired, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(AIAUD_pendingTimers(), 0);

    // A callback answering 0 runs again every delay ticks.
    fired.clear();
    againLeft = 3;
    // The runs fall on ticks 10, 20 and 30, and the remaining ticks up to 40 show that there is no
    // fourth. The null function on the next line takes no slot.
    AIAUD_addTimer(again, 10);
    AIAUD_addTimer(nullptr, 1);
    EXPECT_EQ(AIAUD_pendingTimers(), 1);
    for (int t = 0; t < 40; t++) {
        pass(1);
        AIAUD_update();
    }
    EXPECT_EQ(fired, (std::vector<int>{99, 99, 99}));
    EXPECT_EQ(AIAUD_pendingTimers(), 0);

    // Without tables no timer is held.
    AIAUD_purge();
    AIAUD_addTimer(timer<0>, 1);
    EXPECT_EQ(AIAUD_pendingTimers(), 0);
}

// One bit for each hook, in the order of the slots, so a single number tells which of them got
// through.
unsigned live;
void h0(int, int) { live |= 1; }
void h1(int, int, int, int) { live |= 2; }
void h2(int, int) { live |= 4; }
void h3(int) { live |= 8; }
void h4(int) { live |= 16; }
void h5(int, int, int, int, int) { live |= 32; }
void h6(int) { live |= 64; }
void h7(int, int, int, int) { live |= 128; }

TEST_F(Director, HooksByModeClass)
{
    // The mask 0x03 lets through the crowd event and the positional sound, 0x1F adds reaction,
    // model and level, and 0xFF is all eight.
    struct Case {
        int gameMode;
        unsigned live;
    } cases[] = {{4, 0x03}, {17, 0x1F}, {0, 0xFF}, {7, 0xFF}};
    const AiaudHooks all = {h0, h1, h2, h3, h4, h5, h6, h7};
    auto callAll = [] {
        live = 0;
        // Fetched on each call, because setting the callbacks changes what the table holds. The
        // slots are called without a null test, so each must hold a function.
        const AiaudHooks *h = AIAUD_hooks();
        h->crowdEvent(0, 0);
        h->positionalSfx(0, 0, 0, 0);
        h->crowdReaction(0, 0);
        h->crowdModel(0);
        h->crowdLevel(0);
        h->chant(0, 0, 0, 0, 0);
        h->crowdEventFade(0);
        h->speechDuck(0, 0, 0, 0);
        return live;
    };
    for (const Case &c : cases) {
        Match m;
        m.gameMode = c.gameMode;
        apply(m);
        AIAUD_setCallbacks(&all);
        EXPECT_EQ(callAll(), c.live) << "mode " << c.gameMode;
    }
    // A null slot keeps the do-nothing function; null hooks put them all back.
    AiaudHooks some = all;
    // Bit 4 belongs to this hook, so 0xFF becomes 0xFB. The game mode is still 7 from the last
    // case, which holds nothing else back.
    some.crowdReaction = nullptr;
    AIAUD_setCallbacks(&some);
    EXPECT_EQ(callAll(), 0xFBu);
    AIAUD_setCallbacks(nullptr);
    EXPECT_EQ(callAll(), 0u);
}

TEST(DirectorEvents, SubscriptionsInOrder)
{
    // Event number and payload size in bytes, in the order of subscribing. Adding, removing or
    // moving a subscription means changing this table as well.
    const int want[][2] = {
        {132, 24}, {133, 24}, {50, 24},  {76, 24},  {75, 24},  {77, 24},  {78, 4},   {79, 4},   {80, 24},
        {81, 24},  {85, 24},  {87, 4},   {88, 4},   {89, 4},   {90, 24},  {91, 24},  {92, 24},  {94, 24},
        {95, 24},  {96, 24},  {98, 24},  {99, 24},  {100, 24}, {103, 24}, {104, 24}, {101, 24}, {107, 24},
        {108, 4},  {109, 4},  {110, 24}, {131, 24}, {135, 24}, {16, 4},   {14, 4},   {137, 24}, {140, 24},
        {83, 4},   {138, 24}, {139, 24}, {9, 4},    {154, 4},  {155, 4},  {156, 4},  {157, 4},  {40, 4},
        {122, 68}, {123, 68}, {121, 68}, {124, 68}, {125, 4},  {126, 68}, {115, 68}, {120, 4},  {117, 68},
        {184, 4},  {127, 4},  {128, 4},  {48, 24},  {130, 68}, {129, 4},  {165, 4},  {113, 4},  {172, 8},
    };
    // Starts from no subscribers, so the count of 1 below proves that each event was subscribed
    // exactly once.
    EVENT_reset();
    AIAUD_subscribe();
    int i = 0;
    for (const auto &w : want) {
        int bytes = 0;
        EXPECT_EQ(AIAUD_subscriptionAt(i, &bytes), w[0]) << i;
        EXPECT_EQ(bytes, w[1]) << i;
        EXPECT_EQ(EVENT_subscriberCount(w[0]), 1) << w[0];
        EXPECT_EQ(EVENT_payloadSize(w[0]), w[1]) << w[0];
        i++;
    }
    // The table has 63 rows, 0 to 62, so this is the first index past the end. A subscription
    // added at the end would be found here.
    EXPECT_EQ(AIAUD_subscriptionAt(63, nullptr), -1);
    EXPECT_EQ(EVENT_refusedCount(), 0);
    EVENT_reset();
}

TEST_F(Director, MatchStartClearsWithItsExceptions)
{
    AiaudState &s = AIAUD_state;
    // Fills the state with a pattern that matches none of the values expected below, so a field
    // the start fails to write shows up. The pattern also lands in the deferred callback pointer,
    // so nothing may run before the start clears it.
    std::memset(&s, 0x5A, sizeof s);
    AIAUD_sides[0].startPlayers = 9;
    AIAUD_sides[1].penaltiesScored = 3;
    AIAUD_sides[1].counters[4][2] = 2;
    AIAUD_startMatch();
    EXPECT_EQ(s.scoringSide, 2);
    EXPECT_EQ(s.kickDirClass, 2);
    EXPECT_EQ(s.tackleKind, 4);
    EXPECT_EQ(s.pendingReplayLine, 1559);
    EXPECT_EQ(s.recapLine1, AIAUD_LINES);
    EXPECT_EQ(s.recapLine2, AIAUD_LINES);
    EXPECT_EQ(s.missClass, 1);
    EXPECT_EQ(s.lastHolder, -1);
    EXPECT_EQ(s.commentaryBlocker, -1);
    EXPECT_EQ(s.lastLineId, 0xFFFF);
    EXPECT_EQ(s.silenceTicks, 600u);
    EXPECT_EQ(s.crowdLevel, 50 << 16);
    // No level from 0 to 100 equals this, so the first level worked out counts as new.
    EXPECT_EQ(s.crowdApplied, 0xFFFF);
    EXPECT_EQ(s.deferCallback, nullptr);
    EXPECT_EQ(AIAUD_sides[0].startPlayers, 9);
    EXPECT_EQ(AIAUD_sides[1].penaltiesScored, 0);
    EXPECT_EQ(AIAUD_teamShots(1), 0);
    EXPECT_EQ(AIAUD_pendingTimers(), 0);
}

TEST_F(Director, PeriodStartAndAmbience)
{
    // Set before the event is posted, since its handler copies the two counts as the sides'
    // starting strength.
    AI_teams[0].playerCount = 11;
    AI_teams[1].playerCount = 10;
    AIAUD_state.scoringSide = 1;
    AIAUD_state.lastKicker = 5;
    EVENT_reset();
    AIAUD_subscribe();
    // Posted without a payload and handled before the call returns, so the results can be read on
    // the next line.
    EVENT_post(EVENT_PERIOD_INFO, nullptr, 0);
    EXPECT_EQ(AIAUD_sides[0].startPlayers, 11);
    EXPECT_EQ(AIAUD_sides[1].startPlayers, 10);
    EXPECT_EQ(AIAUD_state.scoringSide, 2);
    EXPECT_EQ(AIAUD_state.lastKicker, -1);
    EXPECT_EQ(AIAUD_pendingTimers(), 1); // the period announcement
    AIAUD_startPeriodAmbience();
    EXPECT_EQ(speech.calls, (std::vector<SpeechCall>{{AIAUD_PAUSE_LINE, 0, 1}}));
    EVENT_reset();
}

std::string transcript;

void record(const AiaudLineTrace *e)
{
    char text[96];
    std::snprintf(text, sizeof text, "%u %d %d %d %d %d %d\n", e->tick, e->kind, e->line, e->level, e->take,
                  e->mode, e->refused);
    transcript += text;
}

// A scripted sequence of events: what is asked and spoken.
std::string runScript()
{
    transcript.clear();
    // The same seed, the same frame count and a fresh match start give both runs equal conditions.
    // With three takes a line, the choice of take is part of the comparison too.
    RAND_seed(42);
    AI_clock.frameCount = 1000;
    AIAUD_setMaxTakes(3);
    speech.defaultTakes = 3;
    AIAUD_startMatch();
    AIAUD_setLineTrace(record);
    EVENT_reset();
    AIAUD_subscribe();
    const int32_t words[6] = {3, -1, -1, -1, -1, -1};
    struct Step {
        uint32_t ticks;
        int event;
    } script[] = {{0, EVENT_WALL_FORMED},  {30, EVENT_HUMAN_100},    {5, EVENT_AUTO_REPLAY_2},
                  {200, EVENT_AUTO_REPLAY_3}, {700, EVENT_WALL_FORMED}, {3000, EVENT_WALL_FORMED},
                  {10, EVENT_OFFSIDE},     {10, EVENT_HUMAN_100}};
    // The ticks are waited out before the event is posted. The wall events therefore fall at 0,
    // 935 and 3935 ticks: the second is within the 3600 ticks of the first, and the third is past
    // them.
    for (const Step &s : script) {
        for (uint32_t t = 0; t < s.ticks; t++) {
            AI_clock.frameCount++;
            AI_clock.ticksThisFrame = 1;
            AIAUD_update();
        }
        EVENT_post(s.event, words);
    }
    EVENT_reset();
    // Taken out again so that later tests do not write to the transcript.
    AIAUD_setLineTrace(nullptr);
    return transcript;
}

TEST_F(Director, ScriptedEventsGiveOneTranscript)
{
    const std::string first = runScript();
    const std::string second = runScript();
    EXPECT_EQ(first, second);
    // The wall line is said at once, the replay pair in order; the wall
    // line's repeat class holds it back 3600 ticks; the offside's own lines
    // clear the offender's block.
    EXPECT_NE(first.find(" 0 35 1 "), std::string::npos) << first;
    EXPECT_NE(first.find(" 0 787 1 "), std::string::npos);
    EXPECT_LT(first.find(" 0 1910 1 "), first.find(" 0 1570 1 "));
    EXPECT_NE(first.find(" 0 35 1 -1 -1 6\n"), std::string::npos) << first;
    // The search starts from the refused wall line, so the 1910 of the earlier replay pair is not
    // found a second time.
    EXPECT_LT(first.find(" 0 1910 1 ", first.find(" 0 35 1 -1 -1 6\n")), first.find(" 0 780 1 "));
    EXPECT_EQ(AIAUD_state.commentaryBlocker, -1);
}

TEST_F(Director, CountersAndCompetitionTests)
{
    AI_players[3].team = 0;
    AI_players[3].squadRow = 3;
    AI_state.ownGoalPlayer = -1;
    // One count in each of three counters. The shots of a player add them up, which gives 3, and
    // the fourth call below must leave that unchanged.
    AIAUD_countA(3);
    AIAUD_countB(3);
    AIAUD_countC(3);
    AI_state.ownGoalPlayer = 7;
    AIAUD_countA(3); // stands still while an own-goal scorer is recorded
    AI_state.ownGoalPlayer = -1;
    EXPECT_EQ(AIAUD_playerShots(3), 3);
    EXPECT_EQ(AIAUD_teamShots(0), 3);
    EXPECT_EQ(AIAUD_teamShots(1), 0);

    struct Case {
        int gameMode, tier;
        uint32_t flags;
        int a, b;
    } cases[] = {
        {7, 0, 0, 1, 0},       // class 5, sub-class 1
        {8, 0, 0, 0, 1},       // sub-class 0
        {10, 5, 0, 0, 1},      // sub-class 2, tier 5
        {10, 2, 0, 1, 0},      // sub-class 2, another tier
        {19, 0, 0, 0, 0},      // modes 19..27 never
        {7, 0, 0x1000, 0, 0},  // a team flagged by the tournament
        {0, 0, 0, 0, 0},       // a friendly
    };
    for (const Case &c : cases) {
        Match m;
        m.gameMode = c.gameMode;
        apply(m);
        OPTIONS_setCompetitionTier(OPTIONS_getCurrent(), c.tier);
        // Written for each case, so the flag of one does not carry over to the next. A flag on
        // side 1 alone is enough to rule the match out.
        MATCHSETUP_sides[1].flags = c.flags;
        EXPECT_EQ(AIAUD_isCompetitionKindA(), c.a) << c.gameMode << " " << c.tier;
        EXPECT_EQ(AIAUD_isCompetitionKindB(), c.b) << c.gameMode << " " << c.tier;
    }
}

} // namespace
