// The crowd ambience: the level and its ramps, the position rule, shouts,
// sequences, chants and thunder.
#include "pitch.h"

#include <algorithm>

using namespace pitch;

namespace {

// Runs the crowd code tick by tick and checks the level it settles on and the sounds it sends to
// the recorded hooks. Most tests enter the open-play phase, then repeat pass(1) and
// AIAUD_updateAmbience, and read the outcome from hookCalls or AIAUD_state. Levels are 16.16 fixed
// point, so a whole level is written as n << 16. The sound tests run for thousands of ticks
// because the sounds come at varying times, and they check rules that hold for the whole run
// rather than exact ticks.
class Ambience : public Match {
protected:
    // The level's integer part after a step of the given ticks.
    int stepCrowd(int ticks = 1)
    {
        // Time has to move before the step. The shift on return drops the fraction, so 50.75 reads
        // as 50.
        pass((uint32_t)ticks);
        AIAUD_stepCrowd();
        return AIAUD_state.crowdLevel >> 16;
    }
};

TEST_F(Ambience, RampSnapAndKeptStep)
{
    AiaudState &s = AIAUD_state;
    // From 50 to 80 over 120 ticks, one tick a frame: 30/120 a tick.
    AI_clock.ticksThisFrame = 1;
    // The match starts at level 50, so the gap is 30 and the step (30 << 16) / 120 = 16384, a
    // quarter of a level.
    AIAUD_rampCrowd(80, 120);
    EXPECT_EQ(s.crowdStep, (30 << 16) / 120);
    const int32_t step = s.crowdStep;
    // The same target again leaves the step as it is, even with another
    // frame length.
    AI_clock.ticksThisFrame = 4;
    // Worked out afresh, a ramp of 6 ticks would give 5 levels a tick. The old step survives
    // because the target has not changed.
    AIAUD_rampCrowd(80, 6);
    EXPECT_EQ(s.crowdStep, step);
    AI_clock.ticksThisFrame = 1;
    // Each new integer level goes to the crowd once.
    for (int i = 0; i < 40; i++)
        stepCrowd();
    // Forty steps of a quarter raise the level by ten. A level sent twice would show a difference
    // of 0 below, and a skipped one a difference of 2.
    const auto levels = callsOf("level");
    ASSERT_FALSE(levels.empty());
    for (size_t i = 1; i < levels.size(); i++)
        EXPECT_EQ(levels[i].a, levels[i - 1].a + 1);
    // Snap: once the integer parts agree the level takes the target whole.
    s.crowdLevel = (79 << 16) + 5;
    s.crowdTarget = (79 << 16) + 60000;
    stepCrowd();
    EXPECT_EQ(s.crowdLevel, s.crowdTarget);
    // Never past the target, up or down.
    s.crowdLevel = 70 << 16;
    s.crowdTarget = 0;
    // A ramp of one tick covers the whole gap in one step, up from 70 to 72 and then down from 72
    // to 10, so the level must land on the target exactly.
    AIAUD_rampCrowd(72, 1);
    stepCrowd();
    EXPECT_EQ(s.crowdLevel, 72 << 16);
    AIAUD_rampCrowd(10, 1);
    stepCrowd();
    EXPECT_EQ(s.crowdLevel, 10 << 16);
}

TEST_F(Ambience, PositionRule)
{
    // The adjusted tuning: 10 at the halfway line and 100 at a goal line in
    // the middle of the pitch, 10 and 80 at a touchline.
    const int32_t L2 = PITCH_geometry.halfLength, W2 = PITCH_geometry.halfWidth;
    // With nobody on the ball the expected levels lie 5 above the tuning's own, up to a limit of
    // 100: half way to goal is (10 + 100) / 2 + 5 = 60. The players used here belong to side 0,
    // which attacks towards positive z.
    struct Case {
        const char *what;
        int32_t x, z;
        int player; // on the ball, -1 none
        int level, ramp;
    } cases[] = {
        {"centre spot, nobody", 0, 0, -1, 15, 300},
        {"goal line middle", 0, L2, -1, 100, 300},
        {"goal line at the touchline", W2, L2, -1, 85, 300},
        {"halfway at the touchline", W2, 0, -1, 15, 300},
        {"half way to goal", 0, L2 / 2, -1, 60, 300},
        {"a forward in the opponents' box", 0, L2 - 400, 9, 92, 30},
        {"a forward in the attacking third", 0, L2 - 1200, 9, 66, 60},
        {"a midfielder over halfway", 0, 400, 6, 28, 120},
        {"a defender in his own half: a quarter", 0, -1800, 3, 18, 240},
        {"a defender deep: a quarter, at least 10", 0, -200, 3, 10, 240},
        {"the keeper", 0, -2400, 0, 23, 300},
    };
    for (const Case &c : cases) {
        ballAt(c.x, c.z);
        // The player has to stand where the ball is, and -1 must not be used as an index.
        if (c.player >= 0)
            place(c.player, c.x, c.z);
        int32_t level = 0;
        int ramp = 0;
        AIAUD_positionTarget(c.player, &level, &ramp);
        // Adding half a unit rounds to the nearest level, where a plain shift would turn 91.6 into
        // 91.
        EXPECT_EQ((level + 0x8000) >> 16, c.level) << c.what;
        EXPECT_EQ(ramp, c.ramp) << c.what;
    }
}

TEST_F(Ambience, OpenPlayRuleFollowsTheBall)
{
    AIAUD_enterPhase(AIAUD_PHASE_OPEN);
    BALL_state.holder = 9;
    place(9, 0, PITCH_geometry.halfLength - 400);
    ballAt(0, PITCH_geometry.halfLength - 400);
    // For this spot the position rule gives level 92 over 30 ticks, so 60 ticks are enough to get
    // there.
    for (int i = 0; i < 60; i++) {
        pass(1);
        AIAUD_updateAmbience();
    }
    EXPECT_GE(AIAUD_state.crowdLevel >> 16, 90);
    // A goal kick calms it over 300 ticks.
    AI_state.playState = PLAYSTATE_GOAL_KICK;
    // The forward still holds the ball in the box, so the fall to 40 shows that the play state
    // overrides the position rule.
    for (int i = 0; i < 400; i++) {
        pass(1);
        AIAUD_updateAmbience();
    }
    EXPECT_EQ(AIAUD_state.crowdLevel, 40 << 16);
}

TEST_F(Ambience, ShoutsNeverRepeatTheLastTwo)
{
    AIAUD_enterPhase(AIAUD_PHASE_OPEN);
    for (int i = 0; i < 20000; i++) {
        pass(1);
        AIAUD_updateAmbience();
    }
    std::vector<int> shouts;
    for (const HookCall &c : callsOf("sfx"))
        if (c.a == 1)
            shouts.push_back(c.b);
    // Guards the loop below, which would pass without checking anything if few shouts had been
    // made.
    ASSERT_GT(shouts.size(), 50u);
    for (size_t i = 2; i < shouts.size(); i++) {
        EXPECT_NE(shouts[i], shouts[i - 1]);
        EXPECT_NE(shouts[i], shouts[i - 2]);
        EXPECT_LT(shouts[i], 33);
    }
}

TEST_F(Ambience, SequencesOfCrowdSounds)
{
    AIAUD_enterPhase(AIAUD_PHASE_OPEN);
    struct Play {
        uint32_t tick;
        int sound;
    };
    std::vector<Play> plays;
    for (int i = 0; i < 60000; i++) {
        pass(1);
        // Emptied each tick, so a sound found after the update belongs to this tick and can be
        // stamped with its frame count.
        hookCalls.clear();
        AIAUD_updateAmbience();
        for (const HookCall &c : callsOf("sfx"))
            if (c.a == 0 && c.b >= 36 && c.b <= 49)
                plays.push_back({AI_getFrameCount(), c.b});
    }
    // Group the plays into runs of one sound.
    struct Run {
        int sound, count;
        std::vector<uint32_t> ticks;
    };
    std::vector<Run> runs;
    for (const Play &p : plays) {
        // A run ends when the sound changes or more than 30 ticks go by. The same sound coming
        // back after 31 ticks therefore opens a new run, and the repeat check below then fails.
        if (runs.empty() || runs.back().sound != p.sound || p.tick - runs.back().ticks.back() > 30)
            runs.push_back({p.sound, 0, {}});
        runs.back().count++;
        runs.back().ticks.push_back(p.tick);
    }
    ASSERT_GT(runs.size(), 40u);
    bool sawLong = false;
    for (size_t i = 0; i < runs.size(); i++) {
        const Run &r = runs[i];
        if (i >= 1) {
            EXPECT_NE(r.sound, runs[i - 1].sound);
        }
        if (i >= 2) {
            EXPECT_NE(r.sound, runs[i - 2].sound);
        }
        if (r.sound == 48 || r.sound == 49) {
            sawLong = true;
            EXPECT_GE(r.count, 5);
            EXPECT_LE(r.count, 8);
            for (size_t k = 1; k < r.ticks.size(); k++) {
                EXPECT_GE(r.ticks[k] - r.ticks[k - 1], 15u);
                EXPECT_LE(r.ticks[k] - r.ticks[k - 1], 30u);
            }
        } else {
            EXPECT_LE(r.count, 4);
        }
    }
    EXPECT_TRUE(sawLong);
}

TEST_F(Ambience, ThunderOnlyInRain)
{
    AIAUD_enterPhase(AIAUD_PHASE_OPEN);
    GameOptions *g = OPTIONS_getCurrent();
    for (int weather : {0, 1}) {
        OPTIONS_setMatchWeather(g, weather);
        hookCalls.clear();
        // In dry weather no sound shows that the timer ran, so its stored tick is compared
        // instead.
        const uint32_t before = AIAUD_state.thunderTick;
        for (int i = 0; i < 12000; i++) {
            pass(1);
            AIAUD_updateAmbience();
        }
        int thunder = 0;
        for (const HookCall &c : callsOf("sfx"))
            thunder += c.a == 0 && (c.b == 50 || c.b == 51);
        // The timer runs in either weather.
        EXPECT_NE(AIAUD_state.thunderTick, before) << weather;
        if (weather == 0) {
            EXPECT_EQ(thunder, 0);
        } else {
            EXPECT_GT(thunder, 0);
        }
    }
}

TEST_F(Ambience, ChantAfterAGoal)
{
    AIAUD_enterPhase(AIAUD_PHASE_OPEN);
    AIAUD_state.chantState = 1;
    AIAUD_queueGoalChant(0);
    EXPECT_EQ(AIAUD_state.chantSide, 1);
    // Stops at the first chant, with 3000 ticks as the limit if none comes.
    for (int i = 0; i < 3000 && callsOf("chant").empty(); i++) {
        pass(1);
        AIAUD_updateAmbience();
    }
    const auto chants = callsOf("chant");
    ASSERT_EQ(chants.size(), 1u);
    const HookCall &c = chants[0];
    EXPECT_EQ(c.a, 1);  // the scorers' side
    EXPECT_EQ(c.b, 60); // duration
    // Length: open play's 480..900, plus 300; volume 85 + 15 (+15 adjusted) held at 100.
    EXPECT_GE(c.d, 780);
    EXPECT_LE(c.d, 1200);
    EXPECT_EQ(c.e, 100);
    EXPECT_EQ(AIAUD_state.chantExtraGap, 420u);
    EXPECT_EQ(AIAUD_state.chantState, 1);
}

TEST_F(Ambience, PhasesAndImmediateLevels)
{
    AIAUD_enterPhase(AIAUD_periodPhase(0));
    AI_state.playState = PLAYSTATE_IN_PLAY;
    pass(1);
    AIAUD_updateAmbience();
    EXPECT_EQ(AIAUD_state.crowdPhase, AIAUD_PHASE_OPEN);
    AI_state.playState = 17;
    pass(1);
    AIAUD_updateAmbience();
    EXPECT_EQ(AIAUD_state.crowdPhase, AIAUD_PHASE_FINAL);
    EXPECT_EQ(AIAUD_state.crowdTarget, 100 << 16);

    hookCalls.clear();
    // The order of the hook calls matters here: first the new level, then the fade of the running
    // crowd event, then the reaction to the goal.
    AIAUD_goalCrowd(0, 0);
    EXPECT_EQ(AIAUD_state.crowdLevel, 100 << 16);
    ASSERT_GE(hookCalls.size(), 3u);
    EXPECT_EQ(hookCalls[0].hook, "level");
    EXPECT_EQ(hookCalls[1].hook, "fade");
    EXPECT_EQ(hookCalls[2].hook, "reaction");
    EXPECT_EQ(hookCalls[2].a, 0);
    // A miss and a save set the level in the call itself, with no ramp and no step between.
    AIAUD_missCrowd();
    EXPECT_EQ(AIAUD_state.crowdLevel, 70 << 16);
    AIAUD_saveCrowd();
    EXPECT_EQ(AIAUD_state.crowdLevel, 80 << 16);
}

} // namespace
