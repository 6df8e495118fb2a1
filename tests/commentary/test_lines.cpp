// Commentary lines: the table, the gate and its draws, repeat rules,
// queues and flushes, takes and the play rule.
#include "harness.h"

using namespace harness;

namespace {

// Adds nothing to Commentary; it only gives the gate, queue and play tests a suite name of their
// own. The table test below uses plain TEST instead, as it only reads values and needs no match
// set up.
class Lines : public Commentary {};

TEST(LineTable, SpotValuesAndIntervals)
{
    // Both ends of a range are included, so {5, 10, 14, 0, 100} checks six lines. A row that
    // changes in the table must change here too.
    struct Row {
        int first, last, repeatClass, mode, chance;
    } rows[] = {
        {536, 536, 0, 1, 90},  {740, 740, 2, 0, 60},    {1361, 1362, 3, 0, 80}, {1910, 1910, 0, 1, 100},
        {5, 10, 14, 0, 100},   {35, 35, 8, 0, 100},     {0, 4, 0, 1, 100},      {2007, 2030, 14, 0, 100},
    };
    for (const Row &r : rows) {
        for (int l = r.first; l <= r.last; l++) {
            const AiaudLineRow *row = AIAUD_lineRow(l);
            ASSERT_NE(row, nullptr) << l;
            EXPECT_EQ(row->repeatClass, r.repeatClass) << l;
            EXPECT_EQ(row->playMode, r.mode) << l;
            EXPECT_EQ(row->chance, r.chance) << l;
        }
    }
    // Valid ids run from 0 to 2030. The lookup answers null on either side of that range, so a
    // caller must test the pointer before reading a row.
    EXPECT_EQ(AIAUD_lineRow(2031), nullptr);
    EXPECT_EQ(AIAUD_lineRow(-1), nullptr);
    EXPECT_EQ(AIAUD_repeatInterval(8), 3600u);
    EXPECT_EQ(AIAUD_repeatInterval(13), 162000u);
    // The largest 32-bit value: a class 14 line does not become free by waiting, which RepeatRules
    // confirms after 1000000 ticks.
    EXPECT_EQ(AIAUD_repeatInterval(14), 0xFFFFFFFFu);
    EXPECT_EQ(AIAUD_repeatInterval(15), 0u);
}

// A random number is drawn only when the tests before the roll passed.
TEST_F(Lines, DrawsCountedWhenEachGateTestFails)
{
    struct Case {
        const char *name;
        int gameMode, mix, blocker, takes, line;
        bool spokenBefore;
        int refused, draws;
    } cases[] = {
        {"mode class 1", 4, 0, -1, 1, 0, false, AIAUD_REFUSED_MODE_CLASS, 0},
        {"mode class 3", 17, 0, -1, 1, 0, false, AIAUD_REFUSED_MODE_CLASS, 0},
        {"sound mix 1", 0, 1, -1, 1, 0, false, AIAUD_REFUSED_SOUND_MIX, 0},
        {"blocker", 0, 0, 3, 1, 0, false, AIAUD_REFUSED_BLOCKER, 0},
        {"no take", 0, 0, -1, 0, 0, false, AIAUD_REFUSED_NO_TAKE, 0},
        {"repeat", 0, 0, -1, 1, 5, true, AIAUD_REFUSED_REPEAT, 1},
        {"passes", 0, 0, -1, 1, 0, false, AIAUD_REFUSED_NONE, 1},
    };
    // Static so that the lambda below can reach it without a capture.
    static std::vector<AiaudLineTrace> seen;
    for (const Case &c : cases) {
        SetUp();
        AIAUD_setLineTrace([](const AiaudLineTrace *e) { seen.push_back(*e); });
        if (c.spokenBefore) {
            ASSERT_EQ(AIAUD_requestLine(c.line, 0), 1) << c.name;
        }
        Match m;
        m.gameMode = c.gameMode;
        apply(m);
        AIAUD_initSoundMix(c.mix);
        AIAUD_state.commentaryBlocker = c.blocker;
        speech.defaultTakes = c.takes;
        // Cleared, and the generator saved, only now: the earlier request leaves its own trace
        // entry and draw, which must not count towards the case.
        seen.clear();
        const RandState before = RAND_state;
        const int queued = AIAUD_queueLine(c.line, 2);
        EXPECT_EQ(drawsSince(before), c.draws) << c.name;
        EXPECT_EQ(queued, c.refused == AIAUD_REFUSED_NONE) << c.name;
        ASSERT_EQ(seen.size(), 1u) << c.name;
        EXPECT_EQ(seen[0].refused, c.refused) << c.name;
    }
    // The roll: chance 60 refuses when the draw's remainder is 60 or more.
    SetUp();
    int honoured = 0;
    for (int i = 0; i < 1000; i++) {
        const RandState before = RAND_state;
        // Rolling on a copy predicts the result without advancing the real generator, so each
        // queueing can be checked exactly.
        RandState copy = before;
        const bool pass = RAND_next(&copy) % 100 < 60;
        EXPECT_EQ(AIAUD_queueLine(740, 1), pass ? 1 : 0);
        EXPECT_EQ(drawsSince(before), 1);
        honoured += pass;
        // A level that fills up refuses without drawing, which would break both checks above.
        AIAUD_clearQueues();
    }
    // 600 of 1000 are expected with a standard deviation of about 15.5, so the bounds lie nearly
    // four deviations away.
    EXPECT_GT(honoured, 540);
    EXPECT_LT(honoured, 660);
}

TEST_F(Lines, RepeatRules)
{
    // Class 14: once a match, whatever the time.
    EXPECT_EQ(AIAUD_requestLine(5, 0), 1);
    pass(1000000);
    EXPECT_EQ(AIAUD_requestLine(5, 0), 0);
    // Class 0 back to back.
    EXPECT_EQ(AIAUD_requestLine(0, 0), 1);
    EXPECT_EQ(AIAUD_requestLine(0, 0), 1);
    EXPECT_EQ(AIAUD_lineUse(0)->timesSpoken, 2);
    // Class 8: 3600 ticks.
    EXPECT_EQ(AIAUD_requestLine(35, 0), 1);
    // 3599 ticks are one too few and 3600 are enough. The refused request in between must not
    // restart the interval, or the next one would fail as well.
    pass(3599);
    EXPECT_EQ(AIAUD_requestLine(35, 0), 0);
    pass(1);
    EXPECT_EQ(AIAUD_requestLine(35, 0), 1);
    // A new match: class 14 may be said again.
    AIAUD_startMatch();
    EXPECT_EQ(AIAUD_requestLine(5, 0), 1);
    EXPECT_EQ(AIAUD_state.lastLineId, 5);
}

TEST_F(Lines, QueueRefusesBadLevelsAndFullQueuesBeforeTheGate)
{
    const RandState before = RAND_state;
    EXPECT_EQ(AIAUD_queueLine(0, 0), 0);
    EXPECT_EQ(AIAUD_queueLine(0, 7), 0);
    EXPECT_EQ(drawsSince(before), 0);
    for (int i = 0; i < AIAUD_QUEUE_SIZE; i++)
        ASSERT_EQ(AIAUD_queueLine(0, 4), 1);
    // Saved again because each accepted line has drawn once; only the refused one is measured from
    // here.
    const RandState full = RAND_state;
    EXPECT_EQ(AIAUD_queueLine(0, 4), 0);
    EXPECT_EQ(drawsSince(full), 0);
    EXPECT_EQ(AIAUD_getLevelCount(4), AIAUD_QUEUE_SIZE);
    EXPECT_EQ(AIAUD_getLevelCount(0), 0);
    AIAUD_clearLevel(4);
    EXPECT_EQ(AIAUD_getLevelCount(4), 0);
}

TEST_F(Lines, FlushSpeaksOneLinePerLevelAndEmptiesAll)
{
    // Line 726 plays mode 2 at level 3 (its own mode); level 1's line is
    // adjusted to mode 1.
    ASSERT_EQ(AIAUD_queueLine(0, 1), 1);
    ASSERT_EQ(AIAUD_queueLine(726, 3), 1);
    EXPECT_EQ(AIAUD_flushQueues(0), 1);
    ASSERT_EQ(speech.calls.size(), 2u);
    EXPECT_EQ(speech.calls[0], (SpeechCall{0, 0, 1}));
    EXPECT_EQ(speech.calls[1], (SpeechCall{726, 0, 2}));
    for (int level = 1; level <= AIAUD_LEVELS; level++)
        EXPECT_EQ(AIAUD_getLevelCount(level), 0);
    // Both tried, the second refused by the player: 0; the refused line's
    // take comes again next time.
    AIAUD_setMaxTakes(3);
    speech.defaultTakes = 3;
    AIAUD_shuffleTakes();
    speech.calls.clear();
    speech.refuse = {726};
    ASSERT_EQ(AIAUD_queueLine(0, 1), 1);
    ASSERT_EQ(AIAUD_queueLine(726, 3), 1);
    // One refusal makes the whole result 0, although level 1's line was spoken.
    EXPECT_EQ(AIAUD_flushQueues(0), 0);
    ASSERT_EQ(speech.calls.size(), 2u);
    const int refusedTake = speech.calls[1].take;
    // Still 1 from the first flush: a refused line does not count as spoken. It is not kept for
    // later either, so it has to be queued again below.
    EXPECT_EQ(AIAUD_lineUse(726)->timesSpoken, 1);
    EXPECT_EQ(AIAUD_getLevelCount(3), 0);
    speech.refuse.clear();
    ASSERT_EQ(AIAUD_queueLine(726, 3), 1);
    EXPECT_EQ(AIAUD_flushQueues(0), 1);
    EXPECT_EQ(speech.calls.back(), (SpeechCall{726, refusedTake, 2}));
}

TEST_F(Lines, FlushPicksTheLeastSpokenLine)
{
    for (int line = 11; line <= 14; line++)
        ASSERT_EQ(AIAUD_requestLine(line, 0), 1);
    for (int line = 11; line <= 15; line++)
        ASSERT_EQ(AIAUD_queueLine(line, 2), 1);
    speech.calls.clear();
    EXPECT_EQ(AIAUD_flushQueues(0), 1);
    ASSERT_EQ(speech.calls.size(), 1u);
    EXPECT_EQ(speech.calls[0].line, 15);
}

TEST_F(Lines, FlushWithoutSpeechStillDraws)
{
    ASSERT_EQ(AIAUD_queueLine(0, 1), 1);
    ASSERT_EQ(AIAUD_queueLine(1, 2), 1);
    AIAUD_setMaxTakes(0);
    // Saved after the queueing, whose rolls would otherwise be counted. The two draws that remain
    // match the two levels holding a line.
    const RandState before = RAND_state;
    EXPECT_EQ(AIAUD_flushQueues(1), 0);
    EXPECT_EQ(drawsSince(before), 2);
    EXPECT_TRUE(speech.calls.empty());
    EXPECT_EQ(AIAUD_requestLine(0, 0), 0);
}

TEST_F(Lines, ThreeTakesCycleBeforeAnyRepeats)
{
    speech.takes[20] = 3;
    AIAUD_setMaxTakes(5);
    AIAUD_shuffleTakes();
    std::vector<int> takes;
    for (int i = 0; i < 9; i++) {
        ASSERT_EQ(AIAUD_requestLine(20, 0), 1);
        takes.push_back(speech.calls.back().take);
        EXPECT_LT(takes.back(), 3);
    }
    // The first three takes must all differ, and the same order then returns: 2, 0, 1 would be
    // followed by 2, 0, 1 again. The maximum of 5 does not stretch the cycle past the line's own
    // three takes.
    for (int i = 0; i < 3; i++) {
        EXPECT_NE(takes[i], takes[(i + 1) % 3]);
        EXPECT_EQ(takes[i], takes[i + 3]);
        EXPECT_EQ(takes[i], takes[i + 6]);
    }
}

// The play rule as level 1 and requests see it.
TEST_F(Lines, PlayRule)
{
    // The column played is the mode handed to the player, or -1 when the line is refused; pause
    // tells whether the pause line goes first. At 500 ms a mode 2 line keeps its mode if another
    // line waits, but goes out as mode 1 if none does or if it is forced.
    struct Case {
        const char *name;
        int busy, queuedBehind, posMs, silence, mode, force;
        int result;
        bool pause;
        int played;
    } cases[] = {
        {"idle, long silence", 0, 0, 0, 600, 0, 0, 1, false, 1},
        {"idle, just spoken", 0, 0, 0, 30, 0, 0, 1, true, 1},
        {"idle, just spoken, forced", 0, 0, 0, 30, 1, 1, 1, false, 1},
        {"idle, interrupting line", 0, 0, 0, 30, 2, 0, 1, false, 1},
        {"mode 0, 600 ms in", 1, 0, 600, 0, 0, 0, 0, false, -1},
        {"mode 0, 400 ms in", 1, 0, 400, 0, 0, 0, 1, true, 1},
        {"mode 0, one waiting", 1, 1, 100, 0, 0, 0, 0, false, -1},
        {"mode 1 while busy", 1, 0, 2000, 0, 1, 0, 1, true, 1},
        {"mode 2, 1100 ms in", 1, 0, 1100, 0, 2, 0, 1, false, 2},
        {"mode 2, early, forced", 1, 1, 500, 0, 2, 1, 1, false, 1},
        {"mode 2, early, one waiting", 1, 1, 500, 0, 2, 0, 1, false, 2},
        {"mode 2, early, none waiting", 1, 0, 500, 0, 2, 0, 1, false, 1},
    };
    for (const Case &c : cases) {
        speech.calls.clear();
        // Set directly instead of through the poll, so each case fixes exactly what the rule
        // reads.
        AIAUD_state.speechBusy = c.busy;
        AIAUD_state.speechQueuedBehind = (uint16_t)c.queuedBehind;
        AIAUD_state.speechPlayPosMs = (uint32_t)c.posMs;
        AIAUD_state.silenceTicks = (uint32_t)c.silence;
        EXPECT_EQ(AIAUD_playLine(1, 300, c.mode, c.force, 2), c.result) << c.name;
        std::vector<SpeechCall> want;
        if (c.pause)
            want.push_back({AIAUD_PAUSE_LINE, 0, 1});
        if (c.played >= 0)
            want.push_back({300, 2, c.played});
        EXPECT_EQ(speech.calls, want) << c.name;
        // Other levels keep the line's own mode.
        speech.calls.clear();
        // Even the cases refused at level 1 reach the player here, and without a pause line.
        AIAUD_playLine(4, 300, c.mode, c.force, 2);
        EXPECT_EQ(speech.calls, (std::vector<SpeechCall>{{300, 2, c.mode}})) << c.name;
    }
}

// Through the poll: a mode-0 line 600 ms into speech is refused, 400 ms in
// it follows the pause line.
TEST_F(Lines, ModeZeroWhileSpeaking)
{
    speech.busy = 1;
    speech.playTime = 600;
    // The poll has to run before the request sees the new busy flag and play position.
    pass(1);
    EXPECT_EQ(AIAUD_requestLine(172, 0), 0);
    EXPECT_TRUE(speech.calls.empty());
    speech.playTime = 400;
    pass(1);
    EXPECT_EQ(AIAUD_requestLine(172, 0), 1);
    EXPECT_EQ(speech.calls, (std::vector<SpeechCall>{{AIAUD_PAUSE_LINE, 0, 1}, {172, 0, 1}}));
    // Silence counts the frames' ticks once speech stops.
    speech.busy = 0;
    // 25 and 20 make 45: the two ticks passed while speech was busy are not counted.
    pass(25);
    pass(20);
    EXPECT_EQ(AIAUD_state.silenceTicks, 45u);
    EXPECT_EQ(AIAUD_state.speechBusy, 0);
}

TEST_F(Lines, SilentModesSayNothing)
{
    struct Case {
        int gameMode, mix;
    } cases[] = {{4, 0}, {17, 0}, {0, 1}};
    for (const Case &c : cases) {
        // A fresh Match each time puts the game mode back, so the last case is silent through the
        // sound mix alone.
        Match m;
        m.gameMode = c.gameMode;
        apply(m);
        AIAUD_initSoundMix(c.mix);
        EXPECT_EQ(AIAUD_queueLine(0, 1), 0);
        EXPECT_EQ(AIAUD_requestLine(1, 1), 0);
        EXPECT_EQ(AIAUD_flushQueues(1), 0);
        EXPECT_TRUE(speech.calls.empty());
    }
}

} // namespace
