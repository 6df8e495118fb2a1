// The computer's passing and the ball carrier's options: pass target
// ratings, the candidate table and its bests, distribution and throws, and
// the seven option makers.
#include <gtest/gtest.h>

#include <cstdlib>

#include "match/player/cpuopt.h"
#include "match/player/kick.h"
#include "match/player/cpupass.h"
#include "match/player/player.h"
#include "tests/match/player/cpuworld.h"

namespace {

using cpuworld::World;

// Team 0 attacks +z. The passer is player 5 in midfield.
class Passing : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        lineUp(0, {0, 5, 7, 9});
        lineUp(1, {11, 16});
        put(0, 0, -2600);
        put(5, 0, 0);
        put(7, -600, 300);
        put(9, 600, 900);
        put(11, 0, 2650);
        put(16, 1500, -1500);
        give(5);
        settle();
    }
    int rate(int receiver, const WorldPos &target, int32_t *loft = nullptr)
    {
        GeomVector v;
        GEOM_vectorAngle(&pos(5), &target, &v);
        return CPUAI_ratePassTarget(5, receiver, &target, &v, loft);
    }
};

TEST_F(Passing, ShortTargetsRateNothingAndOpenOnesRateFull)
{
    struct Case {
        int32_t dz;
        bool zero;
    } cases[] = {{100, true}, {191, true}, {400, false}, {900, false}};
    for (const Case &c : cases) {
        put(7, 0, c.dz);
        settle();
        const WorldPos target{0, 0, c.dz};
        const int r = rate(7, target);
        if (c.zero) {
            EXPECT_EQ(r, 0) << c.dz;
        } else {
            EXPECT_GT(r, 0) << c.dz;
        }
    }
}

TEST_F(Passing, AnOpponentOnTheLineAtTheTargetsDistanceStopsAGroundPass)
{
    put(7, 0, 900);
    put(16, 0, 900 - 40);
    settle();
    int32_t loft = -1;
    EXPECT_EQ(rate(7, WorldPos{0, 0, 900}, &loft), 0);
    EXPECT_EQ(loft, 0);
    // Off the line he stops nothing.
    put(16, 900, 400);
    settle();
    EXPECT_GT(rate(7, WorldPos{0, 0, 900}), 0);
}

TEST_F(Passing, AnOpponentAtThePassersFeetHasAFiniteWidth)
{
    // 40 from the passer the ratio passes 1: the width is a quarter turn,
    // held to 128, and he blocks everything in front of the passer.
    for (int32_t x : {0, 30, -30}) {
        put(16, x, 40);
        settle();
        EXPECT_EQ(rate(7, WorldPos{0, 0, 900}), 0) << x;
    }
    AI_players[16].flags |= PLAYERFLAG_FALLEN;
    const int r = rate(7, WorldPos{0, 0, 900});
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 100);
}

TEST_F(Passing, ScoresKeepTheirLowBitsClearAndBestsFollowTheTable)
{
    PassCandidate table[AI_TEAM_PLAYERS];
    int best[CPUPASS_BEST_WORDS], bestOut[2];
    CPUAI_scorePassTargets(5, table, best, bestOut, -1);
    int scored = 0;
    for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
        const PassCandidate &c = table[i];
        if (c.score == 0)
            continue;
        scored++;
        const int base = (((c.rating * c.facing * 655) + 32768) >> 16) + 2;
        EXPECT_EQ(c.score - (c.zoneBonus + c.attackBonus) / 8, base & ~3) << i;
    }
    EXPECT_GE(scored, 2);
    // The passer himself and the goalkeeper are never candidates.
    EXPECT_EQ(table[0].score, 0);
    EXPECT_EQ(table[1].score, 0);
    ASSERT_GE(bestOut[0], 0);
    for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
        EXPECT_LE(table[i].score, table[bestOut[0]].score);
    }
}

TEST_F(Passing, NoBackwardCandidateFromTheOwnThird)
{
    // The passer deep in his own third, team-mates behind and beside him.
    put(5, 300, -2000);
    put(7, 200, -2500);
    put(9, -900, -2300);
    give(5);
    settle();
    PassCandidate table[AI_TEAM_PLAYERS];
    int best[CPUPASS_BEST_WORDS], bestOut[2];
    CPUAI_scorePassTargets(5, table, best, bestOut, CPUPASS_BACK);
    EXPECT_EQ(best[2 * CPUPASS_BACK], -1);
    EXPECT_EQ(best[2 * CPUPASS_BACK + 1], -1);
    for (int b : bestOut) {
        if (b >= 0) {
            EXPECT_NE(table[b].category, CPUPASS_BACK);
        }
    }
}

struct Distributed {
    int player = -1, chosen = -2;
    PassCandidate table[AI_TEAM_PLAYERS];
};
Distributed distributed;
void recordDistribution(int player, const PassCandidate *table, int chosen, const WorldPos *, int32_t)
{
    distributed.player = player;
    distributed.chosen = chosen;
    for (int i = 0; i < AI_TEAM_PLAYERS; i++)
        distributed.table[i] = table[i];
}

TEST_F(Passing, AnAmateurTeamNeedsTwentyMore)
{
    CPUAI_setPassTracer(recordDistribution);
    // A forward candidate in midfield; the middle third asks 60 of the
    // first two rows, 80 of the amateur row.
    // He looks away from his one forward team-mate, who stands in the
    // penalty area.
    AI_teams[0].styleIndex = 0;
    AI_teams[0].passStyleIndex = 2;
    put(7, -600, -300);
    put(9, -700, 1900);
    int scoreSeen = -1;
    for (int level : {1, 0}) {
        AI_teams[0].aiLevel = level;
        AI_players[5].action = ACTION_TAKE_POSITION;
        put(5, 0, 0, 250);
        give(5);
        settle();
        RNG_seed(3);
        CPUAI_distribute(5, 0);
        ASSERT_EQ(distributed.player, 5);
        int bestForward = -1;
        for (int i = 0; i < AI_TEAM_PLAYERS; i++)
            if (distributed.table[i].category == CPUPASS_FORWARD && distributed.table[i].score > 0 &&
                (bestForward < 0 || distributed.table[i].score >= distributed.table[bestForward].score))
                bestForward = i;
        ASSERT_GE(bestForward, 0);
        const int score = distributed.table[bestForward].score;
        if (scoreSeen >= 0) {
            EXPECT_EQ(score, scoreSeen);
        }
        scoreSeen = score;
        const int threshold = 60 + (level == 0 ? 20 : 0);
        EXPECT_EQ(distributed.chosen >= 0, score >= threshold) << "level " << level << " score " << score;
    }
    // The score lies between the two thresholds, so the levels differ.
    EXPECT_GE(scoreSeen, 60);
    EXPECT_LT(scoreSeen, 80);
    CPUAI_setPassTracer(nullptr);
}

TEST_F(Passing, AThrowWithNobodyToThrowToGoesDownTheLine)
{
    lineUp(0, {5});
    const PitchGeometry &g = PITCH_geometry;
    put(5, -g.halfWidth - 10, -500, 256);
    FixVec3 b{-g.halfWidth * FIXED_ONE, 0, -500 * FIXED_ONE};
    BALL_placeFixed(&b, 0);
    BALL_givePossession(5, 1);
    AI_state.playState = PLAYSTATE_THROW_IN;
    settle();
    CPUAI_distribute(5, 11);
    const KickState &ks = AI_players[5].kickState;
    ASSERT_EQ(AI_players[5].action, ACTION_KICK);
    EXPECT_EQ(ks.kickClass, KICK_CLASS_THROW);
    EXPECT_EQ(ks.launchMethod, KICK_LAUNCH_TO_HEIGHT);
    // Up the left touchline toward the attacked goal, 48 inside it.
    EXPECT_NEAR(ks.target[0], -(g.halfWidth - 48), 24);
    EXPECT_GT(ks.target[2], -500 + 1400);
    EXPECT_LE(ks.target[2], -500 + 1680);
}

TEST_F(Passing, TheThrowIsHeldToItsLengths)
{
    struct Case {
        int32_t asked, thrown;
    } cases[] = {{50, 160}, {800, 800}, {5000, 1920}};
    for (const Case &c : cases) {
        give(5);
        PLAYER_throwBall(5, c.asked, 0, nullptr);
        const KickState &ks = AI_players[5].kickState;
        EXPECT_EQ(ks.distance, c.thrown) << c.asked;
        EXPECT_EQ(ks.launchA, 96 + c.thrown / 8) << c.asked;
        PLAYER_endAction(5);
    }
}

TEST_F(Passing, PassPressureCountsPressingOpponents)
{
    put(16, 1500, 1500);
    settle();
    EXPECT_EQ(CPUAI_passPressure(5, 7, 700), 2);
    put(16, 100, 100);
    settle();
    EXPECT_EQ(CPUAI_passPressure(5, 7, 700), 1);
}

// ---- the option makers ----

// Player 9 of team 0 30 yards out; the keeper 11 on his line.
class Options : public World {
protected:
    void SetUp() override
    {
        World::SetUp();
        lineUp(0, {0, 5, 7, 9});
        lineUp(1, {11, 16});
        put(0, 0, -2600);
        put(5, 0, -800);
        put(7, -600, 900);
        put(9, -100, 1330);
        put(11, 0, 2700);
        put(16, 1500, -1500);
        AI_teams[1].slots[ROLE_LAST_DEFENDER] = 16;
        for (uint8_t &a : AI_players[9].attribs)
            a = 5;
        give(9);
        settle();
    }
    int count(int kind, const CpuOption *o, int n)
    {
        int c = 0;
        for (int i = 0; i < n; i++)
            c += o[i].kind == kind;
        return c;
    }
};

TEST_F(Options, NoShotFromTheOwnHalf)
{
    CpuOption o{};
    for (int32_t z : {-100, -1500, -2500}) {
        put(9, 0, z);
        give(9);
        settle();
        EXPECT_EQ(CPUAI_optionShot(9, &o, nullptr), 0) << z;
    }
}

TEST_F(Options, NoKeeperInTheConeAnnouncesAShotAtTheMiddle)
{
    put(11, 1700, 2700); // far out of his goal
    settle();
    CpuOption o{};
    ASSERT_EQ(CPUAI_optionShot(9, &o, nullptr), 1);
    const PitchGeometry &g = PITCH_geometry;
    EXPECT_EQ(o.kind, CPUOPT_SHOT);
    EXPECT_EQ(o.target[0], 0);
    EXPECT_EQ(o.target[1], g.goalHeight / 2);
    EXPECT_EQ(o.target[2], g.halfLength);
    EXPECT_EQ(o.auxB, 1);
    EXPECT_GE(o.auxA, 1);
    EXPECT_LE(o.auxA, 55);
}

TEST_F(Options, NoShotThroughADefenderInTheLaneWhenTheKeeperIsOut)
{
    // The keeper far out of his goal, a defender on the line from the
    // carrier to the middle of the goal: the goal is open but the shot
    // would go straight at him.
    lineUp(1, {11, 16, 17});
    put(11, 1700, 2700);
    put(17, -88, 1500, 512);
    settle();
    CpuOption o{};
    EXPECT_EQ(CPUAI_optionShot(9, &o, nullptr), 0);
    // Off the line, the open goal is his.
    put(17, 900, 1500, 512);
    settle();
    ASSERT_EQ(CPUAI_optionShot(9, &o, nullptr), 1);
    EXPECT_EQ(o.target[0], 0);
    EXPECT_EQ(o.auxB, 1);
}

TEST_F(Options, AKeeperComeOutToTheShooterBesideTheLaneIsTheKeeperToBeat)
{
    // A defender in the wide cone off the narrow lane, and the keeper come
    // out to two yards from the carrier, beside the lane's thin end.
    lineUp(1, {11, 16, 17});
    put(17, -140, 1420, 512);
    put(11, -40, 1430, 512);
    settle();
    CONFIG_setint("CPUSHOT_KEEPER_REACH", 0); // the gap to his body
    int gap = 0;
    CPUAI_chooseShotSide(9, 11, &gap);
    CONFIG_setint("CPUSHOT_OPEN_GAP", gap - 1);
    CpuOption o{};
    ASSERT_EQ(CPUAI_optionShot(9, &o, nullptr), 1);
    // Not the open-goal shot at the middle: a low one past him, unannounced
    // (or a miss at him).
    EXPECT_EQ(o.auxB, 0);
    EXPECT_NE(o.target[0], 0);
    // No gap beside him worth the shot: no shot at all; nor when the gap
    // is open only to his body, inside the reach of his hands.
    CONFIG_setint("CPUSHOT_OPEN_GAP", gap);
    CpuOption none{};
    EXPECT_EQ(CPUAI_optionShot(9, &none, nullptr), 0);
    CONFIG_setint("CPUSHOT_OPEN_GAP", gap - 1);
    CONFIG_setint("CPUSHOT_KEEPER_REACH", 72);
    EXPECT_EQ(CPUAI_optionShot(9, &none, nullptr), 0);
}

TEST_F(Options, ALongShotChanceFiresOncePerPlacement)
{
    // His chance reaches 30 yards and takes a defender a yard off the ball;
    // the defender stands in the wide cone but off the narrow lane.
    CONFIG_setint("CPUSHOT_NEAR_CHANCE_RANGE", 1440);
    CONFIG_setint("CPUSHOT_NEAR_CHANCE_SPACE", 48);
    lineUp(1, {11, 16, 17});
    put(17, -60, 1420, 512);
    settle();
    CpuOption o{};
    ASSERT_EQ(AI_players[9].shotChanceNear, 1);
    ASSERT_EQ(CPUAI_optionShot(9, &o, nullptr), 1);
    EXPECT_EQ(o.auxB, 1);
    EXPECT_EQ(AI_players[9].shotChanceNear, 0);
    // Asked again: no announced long shot until he is placed again.
    CpuOption again{};
    if (CPUAI_optionShot(9, &again, nullptr)) {
        EXPECT_EQ(again.auxB, 0);
    }
    give(5);
    give(9);
    EXPECT_EQ(AI_players[9].shotChanceNear, 1);
    // The defender two yards off the ball: no room for it when the chance
    // asks for three; the chance is kept for later.
    CONFIG_setint("CPUSHOT_NEAR_CHANCE_SPACE", 144);
    CpuOption pressed{};
    if (CPUAI_optionShot(9, &pressed, nullptr)) {
        EXPECT_EQ(pressed.auxB, 0);
    }
    EXPECT_EQ(AI_players[9].shotChanceNear, 1);
}

TEST_F(Options, TheClearanceIsAlwaysThereWithItsSwitch)
{
    CpuOption o[CPUOPT_KINDS];
    for (const char *key : {"CPUSHOTS", "CPUTHROUGHPASSES", "CPUKEEPAWAY", "CPUDRIBBLE", "CPUWALLPASS"})
        CONFIG_setint(key, 0);
    CONFIG_setint("CPUCLEARANCE", 1);
    const int n = CPUAI_gatherOptions(9, o, nullptr);
    ASSERT_GE(n, 1);
    EXPECT_EQ(count(CPUOPT_CLEARANCE, o, n), 1);
    EXPECT_EQ(o[n - 1].kind, CPUOPT_CLEARANCE);
    EXPECT_EQ(o[n - 1].target[2], pos(9).z + 2880);
    EXPECT_EQ(o[n - 1].auxA, 120);
    CONFIG_setint("CPUCLEARANCE", 0);
    EXPECT_EQ(count(CPUOPT_CLEARANCE, o, CPUAI_gatherOptions(9, o, nullptr)), 0);
}

TEST_F(Options, AOneTwoFirstPassTakesAtLeastATick)
{
    // The wall player close beside him, the blocker just ahead.
    lineUp(1, {11, 16, 17});
    put(9, -100, 1330, 0);
    put(7, -150, 1360, 300);
    put(17, -90, 1345, 512);
    give(9);
    settle();
    CpuOption o{};
    ASSERT_EQ(CPUAI_optionWallPass(9, &o), 1);
    EXPECT_EQ(o.auxA, 7);
    EXPECT_EQ(o.auxB, 17);
    EXPECT_EQ(o.auxC, 9);
    EXPECT_EQ(o.lofted, 1);
}

TEST_F(Options, AnOffsidePlacedMateIsNoThroughReceiver)
{
    // Player 7 beyond the last defender (16), among three more defenders.
    lineUp(1, {11, 12, 13, 14, 16});
    put(16, 300, 1600);
    put(12, -1300, 2200);
    put(13, -300, 2300);
    put(14, 700, 2200);
    put(7, -150, 1950);
    settle();
    CpuOption o{};
    CONFIG_setint("CPURUNOFFSIDE", 0);
    if (CPUAI_optionThroughPass(9, &o)) {
        EXPECT_NE(o.auxA, 7);
    }
    CONFIG_setint("CPURUNOFFSIDE", 1);
    CpuOption with{};
    ASSERT_EQ(CPUAI_optionThroughPass(9, &with), 1);
    EXPECT_EQ(with.auxA, 7);
}

TEST_F(Options, KeepAwayModesOutsideTheLandmarksReadAsNone)
{
    lineUp(1, {11, 16});
    put(16, -100, 1500, 512);
    put(5, 400, 1100);
    settle();
    CpuOption base{};
    CONFIG_setint("CPUTARGET", 0);
    const int made = CPUAI_optionKeepAway(9, &base);
    for (int mode : {10, -1, 100}) {
        CONFIG_setint("CPUTARGET", mode);
        CpuOption o{};
        EXPECT_EQ(CPUAI_optionKeepAway(9, &o), made) << mode;
        EXPECT_EQ(o.auxA, base.auxA) << mode;
        EXPECT_EQ(o.target[0], base.target[0]) << mode;
    }
}

TEST_F(Options, ShotSideOfAKeeperOnTheShootersSpot)
{
    put(11, pos(9).x, pos(9).z);
    int gap = -1;
    const int side = CPUAI_chooseShotSide(9, 11, &gap);
    EXPECT_EQ(gap, 0);
    EXPECT_TRUE(side == 1 || side == -1);
    // A keeper off to the -x post leaves the +x side the bigger gap.
    put(11, -150, 2600);
    EXPECT_EQ(CPUAI_chooseShotSide(9, 11, &gap), 1);
    EXPECT_GT(gap, 0);
}

TEST_F(Options, AWingerDribblesOnTowardTheGoalLineWithTheByLineSwitch)
{
    const PitchGeometry &g = PITCH_geometry;
    struct Case {
        int32_t x;
        bool wide;
    } cases[] = {{1500, true}, {-1500, true}, {-100, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        put(9, c.x, 1700);
        give(9);
        settle();
        CONFIG_setint("CPUDRIBBLE_BYLINE", 0);
        CpuOption inside{};
        ASSERT_EQ(CPUAI_optionDribble(9, &inside), 1);
        CONFIG_setint("CPUDRIBBLE_BYLINE", 1);
        CpuOption byline{};
        ASSERT_EQ(CPUAI_optionDribble(9, &byline), 1);
        CONFIG_setint("CPUDRIBBLE_BYLINE", 0);
        if (!c.wide) {
            // A carrier inside the area's width goes for its middle either way.
            EXPECT_EQ(byline.target[0], inside.target[0]);
            EXPECT_EQ(byline.target[2], inside.target[2]);
            continue;
        }
        // Off, he cuts in toward the middle of the area; on, he stays on
        // his flank and goes on toward the goal line (200 short of it).
        EXPECT_LT(std::abs(inside.target[0]), std::abs(c.x));
        EXPECT_GT(std::abs(byline.target[0]), g.boxHalfWidth);
        EXPECT_EQ(byline.target[0] > 0, c.x > 0);
        EXPECT_GT(byline.target[2], 1700);
        EXPECT_LE(byline.target[2], g.halfLength - 200);
    }
}

} // namespace
