// Positional effects, crowd reactions and events, the duck under the voice.
#include "pitch.h"

#include "cmn/config.h"
#include "pc/timer.h"
#include "shell/event.h"

#include <cmath>

using namespace pitch;

namespace {

// Checks how a place or an event on the pitch becomes a sound: its bearing and pan, its volume,
// and the hook calls for reactions, whistles, transitions, kicks and the duck under the voice. The
// geometry functions are called directly with numbers, while the others run against the recorded
// hooks and are judged by what hookCalls holds afterwards. Several sounds are limited in time, so
// those tests move a clock between calls, either the match frames or the timer's test mode.
// hookCalls is emptied between cases so that each one is judged alone.
class Effects : public Match {};

TEST_F(Effects, PanAcrossTheFrontQuarter)
{
    // A full turn is 65536, so 8192 is an eighth of a turn. Pan runs against the bearing at 60 for
    // each 8192 and stays at 60 beyond that: 2048 gives -15 and 16384 still gives -60.
    struct Case {
        int bearing, pan;
    } cases[] = {{0, 0},     {4096, -30}, {-4096, 30}, {8191, -60}, {8192, -60},
                 {16384, -60}, {-8192, 60}, {-16384, 60}, {2048, -15}};
    for (const Case &c : cases)
        EXPECT_EQ(AIAUD_panOf(c.bearing), c.pan) << c.bearing;
}

TEST_F(Effects, BearingFromTheCamera)
{
    // The camera looks along (-sin h, cos h) for its heading h (the free
    // view stands behind the ball that way): whatever the heading, a point
    // straight ahead or straight behind bears 0, one square to the side a
    // quarter turn, and the two sides bear opposite signs.
    for (int h = 0; h < 65536; h += 4096) {
        const double a = h * 6.283185307179586 / 65536.0;
        // The first vector points straight ahead and the second square to it, both 2000 long.
        // Rounding to whole units bends them slightly, hence the tolerance of 64, about a third of
        // a degree.
        const int32_t fx = (int32_t)std::lround(-std::sin(a) * 2000), fz = (int32_t)std::lround(std::cos(a) * 2000);
        const int32_t sx = (int32_t)std::lround(std::cos(a) * 2000), sz = (int32_t)std::lround(std::sin(a) * 2000);
        EXPECT_LE(std::abs(AIAUD_bearing(100, 200, h, 100 + fx, 200 + fz)), 64) << h;
        EXPECT_LE(std::abs(AIAUD_bearing(100, 200, h, 100 - fx, 200 - fz)), 64) << h;
        EXPECT_GE(std::abs(AIAUD_bearing(100, 200, h, 100 + sx, 200 + sz)), 16384 - 64) << h;
        // Ahead by the full length and sideways by half of it is about 26.6 degrees, or some 4800
        // units. That is well above the 2048 asked for below, so two zeros cannot pass as opposite
        // signs.
        const int one = AIAUD_bearing(100, 200, h, 100 + fx + sx / 2, 200 + fz + sz / 2);
        const int other = AIAUD_bearing(100, 200, h, 100 + fx - sx / 2, 200 + fz - sz / 2);
        EXPECT_NEAR(one, -other, 64) << h;
        EXPECT_GT(std::abs(one), 2048) << h;
    }
}

TEST_F(Effects, VolumeFallsWithDistance)
{
    // The adjusted tuning: near 100, far 25.
    EXPECT_EQ(AIAUD_distanceVolume(0), 100);
    // Half of 2496, so half of the fall from 100 to 25: 100 - 37.5 = 62.5, rounded to 63. From
    // 2496 on the volume stays at 25.
    EXPECT_EQ(AIAUD_distanceVolume(1248), 63);
    EXPECT_EQ(AIAUD_distanceVolume(2496), 25);
    EXPECT_EQ(AIAUD_distanceVolume(6000), 25);
    EXPECT_EQ(AIAUD_distanceVolume(100000), 25);
}

TEST_F(Effects, SpeechDuck)
{
    // Each row changes one condition of the first, so a different duck can be put down to that
    // condition. A scoringSide of 2 means no goal, and 0 that side 0 has just scored.
    struct Case {
        const char *what;
        int playState, crowd, scoringSide;
        uint32_t clock;
        int ballZ;
        HookCall expected;
    } cases[] = {
        {"open play, crowd 50", PLAYSTATE_IN_PLAY, 50, 2, 600, 0, {"duck", 120, 18, 0, 150, 0}},
        {"crowd below the range", PLAYSTATE_IN_PLAY, 0, 2, 600, 0, {"duck", 120, 10, 0, 150, 0}},
        {"ball in a penalty area", PLAYSTATE_IN_PLAY, 50, 2, 600, 2500, {"duck", 120, 30, 10, 150, 0}},
        {"a card", PLAYSTATE_BOOKING, 50, 2, 600, 0, {"duck", 120, 45, 10, 150, 0}},
        {"a period start", PLAYSTATE_PERIOD_START, 50, 2, 600, 0, {"duck", 120, 55, 10, 150, 0}},
        {"after the period", 15, 50, 2, 600, 0, {"duck", 120, 55, 15, 150, 0}},
        {"clock not started", PLAYSTATE_IN_PLAY, 50, 2, 0, 0, {"duck", 120, 55, 10, 150, 0}},
        {"after a goal", PLAYSTATE_IN_PLAY, 50, 0, 600, 0, {"duck", 240, 30, 20, 150, 0}},
    };
    for (const Case &c : cases) {
        hookCalls.clear();
        AI_state.playState = c.playState;
        AIAUD_state.crowdLevel = c.crowd << 16;
        AIAUD_state.scoringSide = c.scoringSide;
        AI_clock.matchSeconds = c.clock;
        ballAt(0, c.ballZ);
        AIAUD_speechDuck();
        ASSERT_EQ(hookCalls.size(), 1u) << c.what;
        const HookCall &h = hookCalls[0];
        // The first four values are compared, as the duck hook has no fifth.
        EXPECT_EQ(std::vector<int>({h.a, h.b, h.c, h.d}), std::vector<int>({c.expected.a, c.expected.b,
                                                                            c.expected.c, c.expected.d}))
            << c.what;
    }
}

TEST_F(Effects, SpeechDuckWithoutALevelRange)
{
    // Equal or reversed crowd bounds leave nothing to scale by: the
    // quietest duck, never a division by zero.
    for (int hi : {10, 5}) {
        // The range between the bounds is 0 in the first round and -5 in the second. Both must
        // give 10, the same as a crowd below the range.
        AIAUD_tuning()[TUNING_CROWD_LEVELS] = 10;
        AIAUD_tuning()[TUNING_CROWD_LEVELS + 1] = (uint8_t)hi;
        hookCalls.clear();
        AIAUD_state.crowdLevel = 50 << 16;
        AIAUD_speechDuck();
        ASSERT_EQ(hookCalls.size(), 1u);
        EXPECT_EQ(hookCalls[0].b, 10) << hi;
    }
}

TEST_F(Effects, ReactionThirteenOnceIn600Ticks)
{
    AIAUD_crowdReaction(13);
    // At 599 ticks the repeat is dropped and at 600 it is let through. The dropped call must not
    // start the wait again, or the one at 600 would be lost too. Reaction 4 has no such wait.
    pass(599);
    AIAUD_crowdReaction(13);
    AIAUD_crowdReaction(4);
    pass(1);
    AIAUD_crowdReaction(13);
    const auto r = callsOf("reaction");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].a, 13);
    EXPECT_EQ(r[1].a, 4);
    EXPECT_EQ(r[2].a, 13);
    // Volume: reaction volume x master / 100 (adjusted: 100 + 25 -> 100, 100 + 12 -> 100).
    EXPECT_EQ(r[0].b, 100);
    // Without the tables nothing sounds.
    AIAUD_purge();
    hookCalls.clear();
    AIAUD_crowdReaction(4);
    AIAUD_playAt(&BALL_state.pos, 4);
    EXPECT_TRUE(hookCalls.empty());
}

TEST_F(Effects, FinalResultWhistles)
{
    const uint8_t payload[4] = {};
    // Handed straight to the director, so no subscription is needed.
    AIAUD_onEvent(EVENT_RESULT_FINAL, payload);
    std::vector<std::pair<uint32_t, int>> events;
    const uint32_t start = AI_getFrameCount();
    for (int t = 0; t <= 120; t++) {
        // Read before the clock moves, so a whistle blown by the event itself gets offset 0. The
        // later ones come from the update at the end of the round, at 30 and 90 ticks.
        for (const HookCall &c : hookCalls)
            if (c.hook == "event")
                events.push_back({AI_getFrameCount() - start, c.a});
        hookCalls.clear();
        pass(1);
        AIAUD_update();
    }
    EXPECT_EQ(events, (std::vector<std::pair<uint32_t, int>>{{0, 35}, {30, 35}, {90, 34}}));
}

TEST_F(Effects, TransitionsAtMostOnceASecond)
{
    static std::vector<uint8_t> store(1 << 16);
    ASSERT_EQ(CONFIG_init(100, store.data(), (int)store.size()), 1);
    TIMER_testMode(1);
    // A next play time of 0 lets the first transition through at once. Of the five calls, 3
    // sounds, 4 comes too soon, 0 is silent but uses up its second, the first 5 is blocked by
    // that, and the last 5 sounds.
    CONFIG_setint("AUDIO_TRANSITION_NEXT_PLAY_TIME", 0);
    AIAUD_transitionSound(3);
    AIAUD_transitionSound(4);
    TIMER_testAdvance(TIMER_rate());
    AIAUD_transitionSound(0); // no sound, but it takes the second
    AIAUD_transitionSound(5);
    TIMER_testAdvance(TIMER_rate());
    AIAUD_transitionSound(5);
    TIMER_testMode(0);
    // Has to be read before the configuration is shut down.
    EXPECT_GT(CONFIG_getint("AUDIO_TRANSITION_NEXT_PLAY_TIME"), 0);
    CONFIG_shutdown();
    const auto e = callsOf("event");
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].a, 53);
}

TEST_F(Effects, KickSounds)
{
    const int k = 5;
    KickState &ks = AI_players[k].kickState;
    struct Case {
        int kind, anim, distance;
        // An empty list means the kick is silent, as for kinds 9 and 10 and the three animations
        // at the end. Two numbers mean that either may be played. For kinds 2 and 3 the sound
        // depends on the distance: kind 3 gives 21 at 500, 20 at 1000 and 19 or 44 at 2000.
        std::vector<int> sounds; // the first sound played
    } cases[] = {
        {2, 0, 800, {23}},  {2, 0, 600, {24}},    {2, 0, 100, {25}},  {3, 0, 2000, {19, 44}},
        {3, 0, 1000, {20}}, {3, 0, 500, {21}},    {9, 0, 2000, {}},   {10, 0, 2000, {}},
        {3, 0x70, 2000, {}}, {3, 0x72, 2000, {}}, {3, 0x73, 2000, {}},
    };
    for (const Case &c : cases) {
        ks.kickClass = (uint8_t)c.kind;
        ks.anim = (uint16_t)c.anim;
        ks.distance = c.distance;
        hookCalls.clear();
        AIAUD_kickSound(k);
        const auto s = callsOf("sfx");
        if (c.sounds.empty()) {
            EXPECT_TRUE(s.empty()) << c.kind << " " << c.anim;
            continue;
        }
        // Stops here if nothing was played, because the checks below read the first sound.
        ASSERT_FALSE(s.empty()) << c.kind;
        EXPECT_TRUE(std::find(c.sounds.begin(), c.sounds.end(), s[0].b) != c.sounds.end()) << c.kind << " " << c.distance;
        // A long kick's thump is followed by a cry.
        if (s[0].b == 19 || s[0].b == 44) {
            ASSERT_EQ(s.size(), 2u);
            EXPECT_GE(s[1].b, 9);
            EXPECT_LE(s[1].b, 16);
        }
    }
}

} // namespace
