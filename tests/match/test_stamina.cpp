// Energy, stamina and the sprint boost.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/records.h"
#include "match/stamina.h"
#include "shell/options.h"

namespace {

// Exercises sprint presses, energy burn and stamina recovery by writing into the global player
// table and match clock, calling a routine and reading the same records back. The fixture rebuilds
// that shared state before each test: config block first, then the tuning texts, players, clock
// and options. Tests move the frame counter themselves, which sets the age of a sprint boost. The
// expected numbers follow from the small curves and the multiplier set here, so changing those
// texts changes the results.
alignas(8) uint8_t g_config[64 * 1024];

class Stamina : public ::testing::Test {
public:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
        // working config.
        ASSERT_EQ(CONFIG_init(256, g_config, sizeof g_config), 1);
        CONFIG_settext("FATIGUE_CURVE",
                       "interpolation=Linear numpoints=2 scalars=[0 1 0 2] data=[0 1 1 0.5]");
        CONFIG_settext("FATIGUE_ATTRIBUTE_EFFECT",
                       "interpolation=Linear numpoints=2 scalars=[0 1 0 2] data=[0 0.75 1 0.25]");
        CONFIG_settext("STAMINA_RECHARGE",
                       "interpolation=Linear numpoints=2 scalars=[0 1 0 1] data=[0 0.5 1 0.5]");
        CONFIG_settext("STAMINA_DROP_MULTIPLIER", "0.5");
        std::memset(AI_players, 0, sizeof AI_players);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        for (AIPlayer &p : AI_players) {
            p.controller = -1;
            p.energy = 100.0f;
            p.stamina = 100.0f;
            p.attribs[6] = 5; // d = 0.6
        }
        OPTIONS_setFatigue(OPTIONS_getCurrent(), 1);
        OPTIONS_setHalfMinutes(OPTIONS_getCurrent(), 5);
    }
    // Two presses `gap` frames apart; the boost after the second.
    static int32_t taps(int player, int gap)
    {
        // With the press frame cleared to 0, the first press comes 1000 frames late, so only the
        // second press carries the gap under test.
        AI_clock.frameCount = 1000;
        PLAYER_sprintPress(player);
        AI_clock.frameCount += gap;
        PLAYER_sprintPress(player);
        return AI_players[player].sprintBoost;
    }
};

// Converts to 16.16 fixed point, cutting towards zero: -1.6 × 65536 = -104857.6 becomes -104857,
// the value the tired-out case expects.
int32_t fx(float v) { return (int32_t)(v * 65536.0f); }

} // namespace

TEST_F(Stamina, SprintTaps)
{
    const float d = 5 * 0.12f;
    struct Case {
        const char *what;
        bool human, injured;
        float energy;
        int gap;
        int32_t boost;
    } cases[] = {
        {"human every 10 frames, full energy", true, false, 100, 10, fx(d + 2.5f)},
        {"human every 10 frames, energy 15", true, false, 15, 10, fx(d + 1.6f)},
        {"human exactly 16 frames apart", true, false, 100, 16, fx(d + 1.6f)},
        {"human every 100 frames", true, false, 100, 100, fx(d + 1.0f)},
        {"human every 200 frames", true, false, 100, 200, fx(d)},
        {"human tired out", true, false, 1.5f, 2, -104857},
        {"computer, quick presses", false, false, 1.5f, 2, fx(d + 1.6f)},
        {"computer, slow presses", false, false, 100, 10, 0},
        {"playing injured", true, true, 100, 2, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AIPlayer &p = AI_players[3];
        p.controller = c.human ? 0 : -1;
        p.flags = c.injured ? (uint32_t)PLAYERFLAG_INJURED : 0u;
        p.energy = c.energy;
        p.sprintBoost = 0;
        // Clearing the press frame stops a case from inheriting the previous rhythm. The injured
        // case must stay last, because the check after the loop reads the frame it left behind.
        p.sprintBoostFrame = 0;
        EXPECT_EQ(taps(3, c.gap), c.boost);
    }
    // An injured player's press does not count as a press.
    EXPECT_EQ(AI_players[3].sprintBoostFrame, 0);
}

TEST_F(Stamina, SprintingBurnsEnergyAndStaminaRestRefillsEnergy)
{
    AIPlayer &p = AI_players[4];
    p.attribs[2] = 6; // grade effect 0.5: drop rate 0.5 × 0.5 / 5 = 0.05
    STAMINA_initDropRate(4);
    EXPECT_FLOAT_EQ(p.dropRate, 0.05f);
    p.sprintBoost = fx(1.6f);
    // Stamping the press with the current frame makes the boost fresh. The clock then stands
    // still, so the boost lasts through the twenty updates below.
    AI_clock.frameCount = p.sprintBoostFrame = 100;
    STAMINA_update(4);
    EXPECT_FLOAT_EQ(p.energy, 99.88f);
    EXPECT_NEAR(p.stamina, 100.0f - 1.0f * 0.05f, 1e-4); // curve at 1.0 is 1.0

    // Without the fatigue option only the energy goes.
    OPTIONS_setFatigue(OPTIONS_getCurrent(), 0);
    float before = p.stamina;
    for (int i = 0; i < 20; i++)
        STAMINA_update(4);
    EXPECT_FLOAT_EQ(p.stamina, before);
    // One update costs 0.12 energy, so twenty more take 99.88 to about 97.48.
    EXPECT_LT(p.energy, 97.5f);

    // 26 frames after the last press the boost is gone and energy refills,
    // but never above stamina.
    AI_clock.frameCount += 26;
    p.stamina = 98.0f;
    for (int i = 0; i < 20; i++)
        STAMINA_update(4);
    EXPECT_EQ(p.sprintBoost, 0);
    EXPECT_LE(p.energy, 98.5f);
    EXPECT_GE(p.energy, 98.0f);

    // Stamina never falls below 5, energy never below 0.
    OPTIONS_setFatigue(OPTIONS_getCurrent(), 1);
    // With energy almost empty the fatigue curve gives about 2, so one update would take about 100
    // off a stamina of 98 and has to stop at the floor.
    p.dropRate = 50.0f;
    p.energy = 0.05f;
    p.sprintBoost = fx(1.0f);
    p.sprintBoostFrame = (int32_t)AI_clock.frameCount;
    STAMINA_update(4);
    EXPECT_FLOAT_EQ(p.stamina, 5.0f);
    EXPECT_FLOAT_EQ(p.energy, 0.0f);
}

TEST_F(Stamina, HalfLengthOfZeroOrLessGivesAFiniteDropRate)
{
    // Lengths of 0 and -3 must act like one minute: attribute 0 reads 0.75 on a 0 to 2 scale, so
    // 1.5 × 0.5 / 1 = 0.75.
    for (int minutes : {0, -3, 1}) {
        SCOPED_TRACE(minutes);
        OPTIONS_setHalfMinutes(OPTIONS_getCurrent(), minutes);
        AI_players[5].attribs[2] = 0;
        STAMINA_initDropRate(5);
        EXPECT_TRUE(std::isfinite(AI_players[5].dropRate));
        EXPECT_FLOAT_EQ(AI_players[5].dropRate, 1.5f * 0.5f);
    }
}

TEST_F(Stamina, PeriodRecovery)
{
    struct Case {
        float before;
        int period;
        // The gain depends on the period and on what is missing: in period 1 a player at 40 gets
        // 25 but one at 90 gets 5, while periods 2 and 4 give 12 and period 0 gives nothing.
        float after;
    } cases[] = {
        {40, 1, 65}, {90, 1, 95}, {40, 2, 52}, {40, 4, 52}, {40, 0, 40}, {100, 1, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " period " << c.period);
        AI_players[6].stamina = c.before;
        STAMINA_periodRecovery(6, c.period);
        EXPECT_FLOAT_EQ(AI_players[6].stamina, c.after);
    }
}

TEST_F(Stamina, PlacementResetsAndRecovers)
{
    AIPlayer &p = AI_players[7];
    p.dbId = 0;
    EXPECT_EQ(PLAYER_placeAndReset(7, nullptr, 0, 0), 0);
    p.dbId = 7;
    p.actor = ACTOR_create();
    ASSERT_GE(p.actor, 0);
    p.energy = 10.0f;
    p.stamina = 40.0f;
    p.sprintBoost = 1000;
    p.flags = PLAYERFLAG_INJURED | (1u << 19) | (1u << 2);
    p.injuryType = 2;
    AI_clock.periodIndex = 1;
    WorldPos spot{120, 5, -300};
    EXPECT_EQ(PLAYER_placeAndReset(7, &spot, 0, 0), 1);
    EXPECT_EQ(ACTOR_getPosition(p.actor)->x, 120);
    EXPECT_EQ(ACTOR_getPosition(p.actor)->z, -300);
    EXPECT_FLOAT_EQ(p.energy, 100.0f);
    EXPECT_FLOAT_EQ(p.stamina, 65.0f);
    EXPECT_EQ(p.sprintBoost, 0);
    // The comparison is exact, so bits 19 and 2 must be gone as well as bits 6 and 16 set.
    EXPECT_EQ(p.flags, PLAYERFLAG_INJURED | (1u << 6) | (1u << 16)); // the injury stays
    EXPECT_EQ(p.injuryType, 2);
    // Asked to, or in the first period, the injury goes.
    AI_clock.periodIndex = 2;
    EXPECT_EQ(PLAYER_placeAndReset(7, nullptr, 0, 1), 1);
    EXPECT_EQ(p.injuryType, 0);
    EXPECT_FALSE(p.flags & PLAYERFLAG_INJURED);
    // Each placement recovers stamina again, here the 12 points of period 2 on top of the 65 left
    // by the first call.
    EXPECT_FLOAT_EQ(p.stamina, 65.0f + 12.0f);
    EXPECT_EQ(ACTOR_getPosition(p.actor)->x, 120); // kept where he stood
    ACTOR_destroy(p.actor);
}
