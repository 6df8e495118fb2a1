// Energy, stamina and the sprint boost.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/inisources.h"
#include "cmn/config.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/player/stamina.h"
#include "match/stats.h"
#include "shell/options.h"

namespace {

alignas(8) uint8_t g_config[64 * 1024];

class Stamina : public ::testing::Test {
public:
    void SetUp() override
    {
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
        std::memset(&STATS_match, 0, sizeof STATS_match);
        for (int i = 0; i < AI_PLAYERS; i++) {
            AIPlayer &p = AI_players[i];
            p.team = i / AI_TEAM_PLAYERS;
            p.index = i % AI_TEAM_PLAYERS;
            p.squadRow = p.index;
            p.controller = -1;
            p.energy = 100.0f;
            p.attribs[6] = 5; // d = 0.6
            STAMINA_set(i, 100.0f);
        }
        OPTIONS_setFatigue(OPTIONS_getCurrent(), 1);
        OPTIONS_setHalfMinutes(OPTIONS_getCurrent(), 5);
    }
    // Two presses `gap` frames apart; the boost after the second.
    static int32_t taps(int player, int gap)
    {
        AI_clock.frameCount = 1000;
        PLAYER_sprintPress(player);
        AI_clock.frameCount += gap;
        PLAYER_sprintPress(player);
        return AI_players[player].sprintBoost;
    }
};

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
    EXPECT_LT(p.energy, 97.5f);

    // 26 frames after the last press the boost is gone and energy refills,
    // but never above stamina.
    AI_clock.frameCount += 26;
    STAMINA_set(4, 98.0f);
    for (int i = 0; i < 20; i++)
        STAMINA_update(4);
    EXPECT_EQ(p.sprintBoost, 0);
    EXPECT_LE(p.energy, 98.5f);
    EXPECT_GE(p.energy, 98.0f);

    // Stamina never falls below 5, energy never below 0.
    OPTIONS_setFatigue(OPTIONS_getCurrent(), 1);
    p.dropRate = 50.0f;
    p.energy = 0.05f;
    p.sprintBoost = fx(1.0f);
    p.sprintBoostFrame = (int32_t)AI_clock.frameCount;
    STAMINA_update(4);
    EXPECT_FLOAT_EQ(p.stamina, 5.0f);
    EXPECT_FLOAT_EQ(p.energy, 0.0f);
}

// Stamina is the squad player's own: it lives in his squad match record,
// which his statistics and the match's readers see, and a player placed in
// a slot takes his record's stamina, not what the slot's last player had.
TEST_F(Stamina, KeptInTheSquadRecord)
{
    AIPlayer &p = AI_players[14]; // team 1, slot 3
    SquadMatchRec &rec = STATS_match.teams[1].squad[3];
    p.attribs[2] = 6;
    STAMINA_initDropRate(14);
    p.sprintBoost = fx(1.6f);
    AI_clock.frameCount = p.sprintBoostFrame = 100;
    STAMINA_update(14);
    EXPECT_LT(rec.stamina, 100.0f);
    EXPECT_FLOAT_EQ(rec.stamina, p.stamina);
    EXPECT_FLOAT_EQ(STATS_match.teams[1].squad[4].stamina, 100.0f); // his neighbour's stays

    // A tired player's record, a stale copy in the slot (a substitute came
    // on): energy refills only up to the record's stamina.
    rec.stamina = 30.0f;
    p.stamina = 100.0f;
    p.energy = 29.0f;
    p.sprintBoost = 0;
    AI_clock.frameCount += 100;
    for (int i = 0; i < 20; i++)
        STAMINA_update(14);
    EXPECT_LT(p.energy, 30.5f);
    EXPECT_FLOAT_EQ(STAMINA_get(14), 30.0f);

    // Placed at the second half's start he recovers from his record's value.
    p.dbId = 14;
    p.actor = ACTOR_create();
    ASSERT_GE(p.actor, 0);
    rec.stamina = 60.0f;
    p.stamina = 100.0f;
    AI_clock.periodIndex = 1;
    EXPECT_EQ(PLAYER_placeAndReset(14, nullptr, 0, 0), 1);
    EXPECT_FLOAT_EQ(rec.stamina, 80.0f);
    EXPECT_FLOAT_EQ(p.stamina, 80.0f);
    ACTOR_destroy(p.actor);
}

TEST_F(Stamina, HalfLengthOfZeroOrLessGivesAFiniteDropRate)
{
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
        float after;
    } cases[] = {
        {40, 1, 65}, {90, 1, 95}, {40, 2, 52}, {40, 4, 52}, {40, 0, 40}, {100, 1, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " period " << c.period);
        STAMINA_set(6, c.before);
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
    STAMINA_set(7, 40.0f);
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
    EXPECT_EQ(p.flags, PLAYERFLAG_INJURED | (1u << 6) | (1u << 16)); // the injury stays
    EXPECT_EQ(p.injuryType, 2);
    // Asked to, or in the first period, the injury goes.
    AI_clock.periodIndex = 2;
    EXPECT_EQ(PLAYER_placeAndReset(7, nullptr, 0, 1), 1);
    EXPECT_EQ(p.injuryType, 0);
    EXPECT_FALSE(p.flags & PLAYERFLAG_INJURED);
    EXPECT_FLOAT_EQ(p.stamina, 65.0f + 12.0f);
    // Without a point he goes to his formation's place for the restart.
    WorldPos place{};
    FORMATION_getRestartPosition(0, 7, &place);
    EXPECT_EQ(ACTOR_getPosition(p.actor)->x, place.x);
    EXPECT_EQ(ACTOR_getPosition(p.actor)->z, place.z);
    ACTOR_destroy(p.actor);
}

TEST_F(Stamina, ActorMotionFromSizeAndGrades)
{
    AIPlayer &p = AI_players[14]; // team 1, slot 3
    p.team = 1;
    p.index = 3;
    p.isOutfield = 1;
    p.actor = ACTOR_create();
    int other = ACTOR_create();
    ASSERT_GE(p.actor, 0);
    ASSERT_GE(other, 0);
    SquadMatchRec &rec = STATS_match.teams[1].squad[3];
    // The record keeps a size class, or the height in centimetres that the
    // database gives.
    struct Case {
        uint8_t stored;
        Fixed scale;
    } cases[] = {
        {0, 63569}, {1, 65536}, {2, 68157}, {3, 72089},
        {160, 63569}, {178, 65536}, {186, 68157}, {201, 72089},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << (int)c.stored);
        rec.sizeClass = c.stored;
        PLAYER_setActorMotion(14);
        EXPECT_EQ(ACTOR_get(p.actor)->animScale, c.scale);
    }
    p.isOutfield = 0; // a goalkeeper plays at his own size
    PLAYER_setActorMotion(14);
    EXPECT_EQ(ACTOR_get(p.actor)->animScale, 65536);

    // Speeds from his grades, desired speed back to running, and the head
    // droop of his tiredness.
    p.energy = 20.0f;
    ACTOR_setDesiredSpeed(p.actor, 9 * 65536, 1);
    PLAYER_setActorMotion(14);
    const AIActor *a = ACTOR_get(p.actor);
    EXPECT_EQ(a->runSpeed, 5 * 65536 + 6553 * 5);
    EXPECT_EQ(a->sprintSpeed, 471859 + 13107 * 5);
    EXPECT_EQ(a->acceleration, ATTRIB_getAcceleration(14));
    EXPECT_EQ(a->desiredSpeed, a->runSpeed);
    ACTOR_setHeadDroop(other, 12); // trunc(80 × 0.15)
    EXPECT_EQ(a->droopPitch, ACTOR_get(other)->droopPitch);
    EXPECT_NE(a->droopPitch, 0);

    // Playing injured, the motion applied again slows him to 4.0.
    p.flags |= PLAYERFLAG_INJURED;
    PLAYER_reapplyMotion(14);
    EXPECT_EQ(a->runSpeed, 4 * 65536);
    EXPECT_EQ(a->sprintSpeed, 4 * 65536);
    EXPECT_EQ(a->desiredSpeed, 4 * 65536);
    ACTOR_destroy(other);
    ACTOR_destroy(p.actor);
    rec.sizeClass = 0;
}

// With the game's own tuning a computer player who sprints tires: a fifth
// of a half spent sprinting costs him a good part of his stamina, the more
// the lower his stamina grade, and not much less in a short half (where
// more of his sprinting comes while his energy is still high); sprinting through a whole half leaves him at worst at the floor.
TEST(StaminaTuning, SprintingTiresOverAHalf)
{
    alignas(8) static uint8_t block[256 * 1024];
    ASSERT_EQ(CONFIG_init(400, block, sizeof block), 1);
    ASSERT_GT(loadIniSources(), 0);
    OPTIONS_setFatigue(OPTIONS_getCurrent(), 1);
    // A half of m minutes runs 60 × m clock seconds of 60 ticks each; the
    // player sprints for `share` of it.
    auto sprint = [](int grade, int minutes, float share) {
        std::memset(AI_players, 0, sizeof AI_players);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        std::memset(&STATS_match, 0, sizeof STATS_match);
        AIPlayer &p = AI_players[2];
        p.index = 2;
        p.controller = -1;
        p.energy = 100.0f;
        STAMINA_set(2, 100.0f);
        p.attribs[2] = (uint8_t)grade;
        OPTIONS_setHalfMinutes(OPTIONS_getCurrent(), minutes);
        STAMINA_initDropRate(2);
        int frames = (int)(3600.0f * (float)(minutes < 1 ? 1 : minutes) * share);
        for (int f = 0; f < frames; f++) {
            AI_clock.frameCount++;
            PLAYER_sprintPress(2);
            STAMINA_update(2);
            if (p.sprintBoost <= 0 || !std::isfinite(p.stamina))
                break;
        }
        EXPECT_GT(p.sprintBoost, 0);
        EXPECT_TRUE(std::isfinite(p.energy));
        return p.stamina;
    };
    float weakest = sprint(0, 10, 0.2f), strongest = sprint(6, 10, 0.2f);
    EXPECT_GT(weakest, 50.0f);
    EXPECT_LT(weakest, 85.0f);
    EXPECT_GT(strongest, 80.0f);
    EXPECT_LT(strongest, 97.0f);
    EXPECT_LT(weakest + 10.0f, strongest);
    float shortHalf = sprint(0, 2, 0.2f);
    EXPECT_GE(shortHalf, weakest);
    EXPECT_LT(shortHalf, 85.0f);
    EXPECT_NEAR(sprint(0, 45, 0.2f), weakest, 2.0f);
    for (int grade : {0, 6}) {
        float s = sprint(grade, 10, 1.0f);
        EXPECT_GE(s, 5.0f);
        EXPECT_LT(s, 60.0f);
    }
    // A half of no minutes (a damaged setting) counts as one: a finite
    // rate that tires him as a one-minute half would.
    float oneMinute = sprint(0, 1, 0.2f);
    EXPECT_LT(oneMinute, 95.0f);
    for (int minutes : {0, -5}) {
        SCOPED_TRACE(minutes);
        EXPECT_FLOAT_EQ(sprint(0, minutes, 0.2f), oneMinute);
    }
}
