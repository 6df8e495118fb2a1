// Set-piece practice: the formations of the reduced sides, the point each
// result gives, the cursor kept at a corner or out of the penalty area, and
// the officials kept off the pitch.
#include "match/rules/practice.h"

#include "match/actor.h"
#include "match/aimatch.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/linesman.h"
#include "match/rules/referee.h"
#include "match/rules/rules.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include "tests/match/twoteams.h"

namespace {

// The table is indexed by team and by number of outfield players. Each row must split exactly that
// number over its three lines, from all zeros for none to a full ten; the keeper is not counted.
TEST(Practice, EachSideLinesUpItsOutfieldPlayers)
{
    for (int team = 0; team < 2; team++)
        for (int n = 0; n <= 10; n++) {
            const uint8_t *l = PRACTICE_formations[team][n];
            EXPECT_EQ(l[0] + l[1] + l[2], n) << "team " << team << ", " << n << " players";
        }
    // The attackers keep their forwards, the defenders their back line.
    EXPECT_EQ(PRACTICE_formations[0][1][2], 1);
    // Team 1's single outfield player goes in the second entry, where team 0's goes in the third.
    EXPECT_EQ(PRACTICE_formations[1][1][1], 1);
    EXPECT_EQ(PRACTICE_formations[0][10][0], 4);
    EXPECT_EQ(PRACTICE_formations[1][10][0], 5);
}

// The practice type decides what a result is worth, and -1 means a point for nobody. A goal by
// team 1 earns nothing at corners but a point at kick-offs, and at penalties even the no-point
// result goes to team 1.
TEST(Practice, TheResultGivesThePointByType)
{
    struct Case {
        int type, result, team;
    } cases[] = {
        {PRACTICE_CORNERS, PRACTICE_GOAL_TEAM0, 0},      {PRACTICE_CORNERS, PRACTICE_DEFENCE_WON, 1},
        {PRACTICE_CORNERS, PRACTICE_GOAL_TEAM1, -1},     {PRACTICE_CORNERS, PRACTICE_NO_POINT, -1},
        {PRACTICE_FREE_KICKS, PRACTICE_DEFENCE_WON, 1},  {PRACTICE_THROW_INS, PRACTICE_GOAL_TEAM0, 0},
        {PRACTICE_THROW_INS, PRACTICE_PENALTY_MISSED, -1}, {PRACTICE_KICK_OFFS, PRACTICE_GOAL_TEAM1, 1},
        {PRACTICE_KICK_OFFS, PRACTICE_DEFENCE_WON, -1},  {PRACTICE_PENALTIES, PRACTICE_GOAL_TEAM0, 0},
        {PRACTICE_PENALTIES, PRACTICE_PENALTY_MISSED, 1}, {PRACTICE_PENALTIES, PRACTICE_NO_POINT, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PRACTICE_pointTo(c.type, c.result), c.team) << c.type << " " << c.result;
}

// Only a pitch is needed here, without teams. Expected places are built from its half sizes, so
// they follow the dimensions given to PITCH_init.
class PracticeCursor : public ::testing::Test {
protected:
    void SetUp() override
    {
        PITCH_clear();
        PITCH_init(3456, 5040);
    }
    int32_t hw() const { return PITCH_geometry.halfWidth; }
    int32_t hl() const { return PITCH_geometry.halfLength; }
};

TEST_F(PracticeCursor, ACornerStaysAtACornerAndSwitchesSidesByTheAim)
{
    PRACTICE_state.type = PRACTICE_CORNERS;
    struct Case {
        int32_t x, z;
        int aim; // -1 none; 768 aims left, 256 right
        int32_t wantX;
    } cases[] = {{hw(), 900, -1, hw()}, {hw(), 900, 768, -hw()}, {-hw(), 0, 256, hw()},
                 {-hw(), 100, -1, -hw()}, {0, 300, -1, -hw()}, {5, 300, 0, hw()}};
    // Without an aim the sign of x picks the corner, and x 0 counts as left. An aim to the left or
    // right overrides that, while aim 0 keeps the side: x 5 goes to the right corner.
    for (const Case &c : cases) {
        int32_t p[3] = {c.x, 0, c.z};
        PRACTICE_aimCursor(p, c.aim);
        EXPECT_EQ(p[0], c.wantX) << c.x << " aim " << c.aim;
        EXPECT_EQ(p[2], hl());
    }
}

TEST_F(PracticeCursor, AFreeKickIsKeptOutOfThePenaltyArea)
{
    PRACTICE_state.type = PRACTICE_FREE_KICKS;
    // The front edge of the penalty area, 864 in from the goal line.
    const int32_t line = hl() - 864;
    struct Case {
        int32_t x, z, wantX, wantZ;
    } cases[] = {
        {0, line + 100, 1056, line + 100},          // deep: pushed sideways
        {-500, line + 100, -1056, line + 100},      // keeping its side
        {-3000, hl() + 50, -(hw() - 16), hl() - 16}, // beyond the lines: inside them
        {300, line + 20, 300, line},                // just inside: back to the line
        {1500, line + 20, 1500, line + 20},         // beside the box: left alone
        {200, -400, 200, 0},                        // in the own half: up to halfway
    };
    for (const Case &c : cases) {
        int32_t p[3] = {c.x, 0, c.z};
        PRACTICE_aimCursor(p, -1);
        EXPECT_EQ(p[0], c.wantX) << c.x << ", " << c.z;
        EXPECT_EQ(p[2], c.wantZ) << c.x << ", " << c.z;
        const WorldPos at{p[0], 0, p[2]};
        // This checks the result against the pitch's own test, by which a point exactly on the
        // front line, such as 300 on that line, is outside.
        EXPECT_FALSE(PITCH_inPenaltyArea(&at)) << c.x << ", " << c.z;
    }
}

class PracticeOfficials : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(twoteams::setUp(actors));
        OPTIONS_init();
        // The mode is chosen before the officials are created and started, and the period start
        // below turns it into the rules' practice mode.
        OPTIONS_setGameMode(OPTIONS_getCurrent(), 4); // a practice mode
        ASSERT_EQ(LINESMAN_init(), 1);
        ASSERT_EQ(REFEREE_init(), 1);
        LINESMAN_startMatch();
        REFEREE_startMatch();
    }
    void TearDown() override
    {
        // The match mode and the options are global, so both are put back, or later tests would
        // still run as practice.
        RULES_block.matchMode = RULESMODE_MATCH;
        REFEREE_purge();
        LINESMAN_purge();
        OPTIONS_init();
        twoteams::tearDown(actors);
    }
    int actors[AI_PLAYERS];
};

TEST_F(PracticeOfficials, TheRefereeAndTheLinesmenStayOffThePitch)
{
    REFEREE_startPeriod(PERIOD_FIRST_HALF);
    EXPECT_EQ(RULES_block.matchMode, RULESMODE_PRACTICE);
    // The referee is checked by his target, as no step has moved him yet. The null check must stop
    // the test before the target is read.
    const WorldPos *t = ACTOR_getOwnTarget(RULES_block.refereeActor);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x, 10000);
    EXPECT_EQ(t->z, 10000);
    // Starting from follow shows that the update itself sets them to neutral.
    for (LinesmanRec &l : LINESMAN_records)
        l.state = LINESMAN_FOLLOW;
    // The match start has already parked them at 10000, and in a normal match this first update
    // would bring them to their touchlines; in practice they must stay.
    LINESMAN_update();
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(LINESMAN_getPosX(i), 10000 * FIXED_ONE) << i;
        EXPECT_EQ(LINESMAN_getPosZ(i), 10000 * FIXED_ONE) << i;
        EXPECT_EQ(LINESMAN_getState(i), LINESMAN_NEUTRAL) << i;
    }
}

} // namespace
