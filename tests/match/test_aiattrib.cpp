// The on-pitch indicator queue, the attribute grades and their curves, the
// squad records and the difficulty table.
#include "match/aiattrib.h"

#include "cmn/config.h"
#include "data/matchsetup.h"
#include "match/records.h"
#include "render/ber.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Storage handed to CONFIG_init by the grade and difficulty tests. They share it, so each test
// shuts the configuration down before the next one starts it on the same block.
alignas(16) uint8_t configBlock[0x12000];

// Wipes the players and teams, then derives each player's place from his number: the quotient is
// the team and the remainder his index, so player 15 is index 4 of team 1.
void linkPlayers()
{
    std::memset(AI_players, 0, sizeof AI_players);
    std::memset(AI_teams, 0, sizeof AI_teams);
    for (int p = 0; p < AI_PLAYERS; p++) {
        AI_players[p].team = p / AI_TEAM_PLAYERS;
        AI_players[p].index = p % AI_TEAM_PLAYERS;
        // The squad row equals the index, which is why the copy test below can expect player 11 +
        // 4 to hold row 4 of his team.
        AI_players[p].squadRow = AI_players[p].index;
    }
}

class Indicators : public ::testing::Test {
protected:
    void SetUp() override
    {
        linkPlayers();
        // The queue is global and the tests name entries by number, so each test has to start with
        // entry 0 free.
        AI_clearIndicators();
    }
};

TEST_F(Indicators, PostingTakesEntryZeroFirstThenTheFirstFree)
{
    ASSERT_EQ(AI_postIndicator(0, 4, 90), 1);
    ASSERT_EQ(AI_postIndicator(1, 4, 90), 1);
    ASSERT_EQ(AI_postIndicator(2, 4, 90), 1);
    // An entry is free when its frames are 0, so writing the field is enough to release it.
    AI_indicators[0].frames = 0; // entry 0 and ...
    AI_indicators[1].frames = 0; // ... entry 1 free
    ASSERT_EQ(AI_postIndicator(3, 12, 120, 7, 8, 9, 10), 1);
    EXPECT_EQ(AI_indicators[0].player, 3);
    EXPECT_EQ(AI_indicators[0].kind, 12);
    EXPECT_EQ(AI_indicators[0].frames, 120);
    EXPECT_EQ(AI_indicators[0].params[3], 10);
    ASSERT_EQ(AI_postIndicator(-1, 11, 1), 1); // entry 0 taken: the first free after it
    // The player number -1 is accepted and kept in a byte. The cast makes the comparison hold
    // whether that byte is signed or not.
    EXPECT_EQ((uint8_t)AI_indicators[1].player, 255);

    // Team 1's player 13 is slot 13 while scene record 2 draws him, and
    // follows the record; a player no record draws gets nothing.
    ASSERT_EQ(AI_postIndicator(13, 4, 90), 1);
    // Entry 2 still holds the third post from the start of the test, so this one lands in entry 3.
    EXPECT_EQ(AI_indicators[3].player, 13);
    // Records 2 and 9 of team 1 swap the players they draw. Player 13 is now found in record 9,
    // whose slot is 11 + 9 = 20, and the entry stores that slot instead of his own number.
    BER_setScenePlayer(1, 2, 20);
    BER_setScenePlayer(1, 9, 13);
    EXPECT_EQ(AI_postIndicator(13, 4, 90), 1);
    EXPECT_EQ(AI_indicators[4].player, 20);
    // Both records now draw player 20, so the search for 13 finds no record and the post is
    // refused.
    BER_setScenePlayer(1, 9, 20);
    EXPECT_EQ(AI_postIndicator(13, 4, 90), 0);
    // Puts each record back to its own player, because linkPlayers does not touch the scene
    // records and the posts that follow need them in order.
    BER_setScenePlayer(1, 2, 13);
    BER_setScenePlayer(1, 9, 20);
    // 22 is one past the last player. Being negative is not enough to be accepted either: -1 is
    // taken, -5 is not.
    EXPECT_EQ(AI_postIndicator(22, 4, 90), 0);
    EXPECT_EQ(AI_postIndicator(-5, 4, 90), 0);

    // Full queue.
    while (AI_postIndicator(5, 6, 1)) {
    }
    // The loop above ends only when a post is refused, and a refusal is right only if no entry was
    // left with 0 frames.
    for (const PitchIndicator &d : AI_indicators)
        EXPECT_GT(d.frames, 0);
    // A full queue turns down -1 as well; no older entry is overwritten to make room.
    EXPECT_EQ(AI_postIndicator(-1, 6, 1), 0);
}

TEST_F(Indicators, CursorsReadTheirOwnSlotOnce)
{
    // Two frames each, so the entries outlast the first ageing below and end with the second.
    AI_postIndicator(5, 4, 2);  // entry 0
    AI_postIndicator(-1, 11, 2); // entry 1
    AI_postIndicator(6, 4, 2);  // entry 2
    AI_postIndicator(5, 12, 2); // entry 3

    AI_resetIndicatorCursors();
    EXPECT_EQ(AI_nextIndicator(5), &AI_indicators[0]);
    EXPECT_EQ(AI_nextIndicator(5), &AI_indicators[3]);
    EXPECT_EQ(AI_nextIndicator(5), nullptr);
    EXPECT_EQ(AI_nextIndicator(5), nullptr); // the cursor stays at the end
    // Each player has his own cursor: player 5 having read to the end does not move the one for
    // player 6, nor the one for -1.
    EXPECT_EQ(AI_nextIndicator(6), &AI_indicators[2]);
    EXPECT_EQ(AI_nextIndicator(6), nullptr);
    EXPECT_EQ(AI_nextIndicator(-1), &AI_indicators[1]);
    EXPECT_EQ(AI_nextIndicator(-1), nullptr);
    // Numbers without a cursor get a null pointer, the same answer as a cursor that has reached
    // the end.
    EXPECT_EQ(AI_nextIndicator(22), nullptr);
    EXPECT_EQ(AI_nextIndicator(-2), nullptr);

    // Shown entries are skipped until the next ageing offers them again.
    AI_resetIndicatorCursors();
    // The first read gives entry 0, and marking it hides it from both AI_hasIndicator and
    // AI_nextIndicator while its frames still run.
    AI_markIndicatorShown(AI_nextIndicator(5));
    EXPECT_EQ(AI_hasIndicator(5, 4), 0);
    EXPECT_EQ(AI_hasIndicator(5, 12), 1);
    // Resetting the cursors does not bring a shown entry back, so player 5 now starts at entry 3.
    AI_resetIndicatorCursors();
    EXPECT_EQ(AI_nextIndicator(5), &AI_indicators[3]);
    // One ageing does two things: it takes a frame off, from 2 to 1, and makes the shown entry
    // readable again.
    AI_ageIndicators();
    AI_resetIndicatorCursors();
    EXPECT_EQ(AI_nextIndicator(5), &AI_indicators[0]);
    EXPECT_EQ(AI_indicators[0].frames, 1);
    AI_ageIndicators(); // out of frames: gone
    AI_resetIndicatorCursors();
    EXPECT_EQ(AI_nextIndicator(5), nullptr);
    EXPECT_EQ(AI_hasIndicator(-1, 11), 0);
}

// Entries 0 and 2 match in player and kind. A cancel zeroes the frames of the first match and
// returns 1, so it takes two calls to end both, and a third finds nothing and returns 0.
TEST_F(Indicators, CancelEndsTheFirstMatchOnly)
{
    AI_postIndicator(7, 14, 90);
    AI_postIndicator(7, 4, 90);
    AI_postIndicator(7, 14, 90);
    EXPECT_EQ(AI_cancelIndicator(7, 14), 1);
    EXPECT_EQ(AI_indicators[0].frames, 0);
    EXPECT_EQ(AI_indicators[2].frames, 90);
    EXPECT_EQ(AI_cancelIndicator(8, 14), 0);
    EXPECT_EQ(AI_cancelIndicator(-1, 14), 0);
    EXPECT_EQ(AI_cancelIndicator(7, 14), 1);
    EXPECT_EQ(AI_cancelIndicator(7, 14), 0);
}

class Grades : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The configuration has to be up before the grades are copied, since that step obeys a
        // configuration key.
        ASSERT_TRUE(CONFIG_init(400, configBlock, sizeof configBlock));
        linkPlayers();
        // Squads and match statistics are global too; zeroing them lets a test tell a row that was
        // never written from one that was.
        std::memset(MATCHSETUP_sides, 0, sizeof MATCHSETUP_sides);
        std::memset(&STATS_match, 0, sizeof STATS_match);
    }
    void TearDown() override { CONFIG_shutdown(); }
    // Writes straight into the player on the pitch, so the curve tests need neither a squad nor a
    // copy from the database.
    static void setGrade(int player, int g, int value) { AI_players[player].attribs[g] = (uint8_t)value; }
};

TEST_F(Grades, CopiedFromTheDatabaseRecordInItsByteOrder)
{
    MatchTeam &side = MATCHSETUP_sides[1];
    side.squadCount = 13;
    side.onPitch = 11;
    for (int i = 0; i < side.squadCount; i++) {
        // The record is filled as raw bytes so that the test pins the offsets themselves and not
        // just the field names.
        uint8_t *bytes = reinterpret_cast<uint8_t *>(&side.squad[i]);
        // The remainder keeps the values within 0 to 6, and neighbouring bytes always differ, so
        // two grades read in swapped order would show.
        for (int b = 29; b <= 40; b++)
            bytes[b] = (uint8_t)((b + i) % 7);
        side.squad[i].heightCm = (uint8_t)(170 + i);
    }
    side.squad[12].skills[6] = 7; // byte 35: grade 0, above the scale
    AI_copyAttributeGrades(1);
    // Grade g is read from byte source[g]. For squad row 2, grade 0 comes from byte 35 and must be
    // (35 + 2) % 7 = 2.
    const int source[AI_GRADES] = {35, 36, 34, 32, 31, 29, 30, 37, 33, 40, 39, 38};
    for (int i = 0; i < 13; i++) {
        for (int g = 0; g < AI_GRADES; g++) {
            if (!(i == 12 && g == 0)) {
                EXPECT_EQ(AI_grades[1][i][g], (source[g] + i) % 7) << "squad " << i << " grade " << g;
            }
        }
    }
    EXPECT_EQ(AI_grades[1][12][0], 6); // 7 becomes 6
    // The players on the pitch take their rows.
    EXPECT_EQ(std::memcmp(AI_players[11 + 4].attribs, AI_grades[1][4], AI_GRADES), 0);

    // The second argument asks for a stamina reset to 100. The size class is the height in
    // centimetres, 170 + 5 for row 5.
    AI_initSquadRecords(1, 1);
    EXPECT_EQ(STATS_match.teams[1].squad[5].sizeClass, 175);
    EXPECT_EQ(STATS_match.teams[1].squad[5].stamina, 100.0f);
    EXPECT_EQ(AI_getStamina(&STATS_match.teams[1].squad[5]), 100);
    // A fraction shows that AI_getStamina truncates: 42.9 reads as 42, where rounding would give
    // 43.
    STATS_match.teams[1].squad[5].stamina = 42.9f;
    AI_initSquadRecords(1, 0); // without reset the stamina stays
    EXPECT_EQ(AI_getStamina(&STATS_match.teams[1].squad[5]), 42);
    EXPECT_EQ(STATS_match.teams[1].squad[13].sizeClass, 0); // beyond the squad

    // With this key set the copy ignores the database record and gives grade 5 throughout, even to
    // row 12, whose grade 0 was 6 a moment ago.
    CONFIG_setint("CHEAT_EQUAL_TEAM_STATS", 1);
    AI_copyAttributeGrades(1);
    for (int i = 0; i < 13; i++)
        for (int g = 0; g < AI_GRADES; g++)
            EXPECT_EQ(AI_grades[1][i][g], 5);
}

TEST_F(Grades, CurvesByGrade)
{
    // The steps between grades are uneven (1, 2, 1, 2, 2, 1 here), so these two curves are listed
    // instead of calculated.
    const int hold[7] = {5, 6, 8, 9, 11, 13, 14};
    const int quickLow[7] = {6, 5, 4, 4, 3, 2, 2};
    for (int g = 0; g <= 6; g++) {
        SCOPED_TRACE(testing::Message() << "grade " << g);
        // All grades get the same value, so the checks hold whichever grade a curve reads.
        for (int n = 0; n < AI_GRADES; n++)
            setGrade(0, n, g);
        EXPECT_EQ(ATTRIB_getHoldTicks(0), hold[g]);
        EXPECT_EQ(ATTRIB_getTakerScore(0), 20 + 6 * g);
        EXPECT_EQ(ATTRIB_getShotRange(0), 1440 + 400 * g);
        int low, high;
        ATTRIB_getKeeperQuickDelayRange(0, &low, &high);
        EXPECT_EQ(low, quickLow[g]);
        EXPECT_EQ(high, 12 - g);
        ATTRIB_getTackleKnockRange(0, &low, &high);
        // The band keeps its width of 48 and moves down by 16 a grade.
        EXPECT_EQ(low, 384 - 16 * g);
        EXPECT_EQ(high, 432 - 16 * g);
        // The one figure in this loop that does not depend on the grade.
        EXPECT_EQ(ATTRIB_getAcceleration(0), 32768);
        // Speeds carry 16 fraction bits. The step 6553 is a tenth cut to a whole number, so grade
        // 6 gives 366998, just under 5.6.
        EXPECT_EQ(ATTRIB_getRunSpeed(0), 5 * 65536 + 6553 * g);
        EXPECT_EQ(ATTRIB_getSprintSpeed(0), 471859 + 13107 * g);
        EXPECT_EQ(ATTRIB_getGrade1(0), g);
    }
    // The interpolation truncates the slope: grade 6 falls short of y1.
    for (int n = 0; n < AI_GRADES; n++)
        setGrade(0, n, 6);
    // From 480 towards 800 the slope is 320 / 6, cut in its last fraction bit. Six steps add
    // slightly less than 320 and the whole part is 799.
    EXPECT_EQ(ATTRIB_getKeeperRange(0), 799);
    EXPECT_EQ(ATTRIB_getKeeperLimit(0), 239);
    EXPECT_EQ(ATTRIB_getBalance(0), 109);
    int low, high;
    ATTRIB_getSetPieceShotRange(0, &low, &high);
    EXPECT_EQ(low, 5999);
    EXPECT_EQ(high, 7999);
    ATTRIB_getShotSpread(0, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 16);
    EXPECT_EQ(ATTRIB_getSyncRate(0) >> 16, 10);
    // The result is a percentage of the distance. A grade 6 gives just under 40 percent with the
    // last argument set and just under 20 without, and the product is truncated.
    EXPECT_EQ(ATTRIB_scaleKeeperDistance(0, 400, 1), 159); // 39.99 x 4
    EXPECT_EQ(ATTRIB_scaleKeeperDistance(0, 400, 0), 79);  // 19.99 x 4
    for (int n = 0; n < AI_GRADES; n++)
        setGrade(0, n, 0);
    EXPECT_EQ(ATTRIB_getKeeperRange(0), 480);
    EXPECT_EQ(ATTRIB_getKeeperLimit(0), 80);
    EXPECT_EQ(ATTRIB_getBalance(0), 70);
    EXPECT_EQ(ATTRIB_scaleKeeperDistance(0, 400, 0), 40);

    // Serious injury: both speeds 4.0.
    AI_players[0].flags |= PLAYERFLAG_INJURED;
    // Grade 0 alone would run at 5.0, so 4.0 shows that the injury flag replaces the curve instead
    // of capping it.
    EXPECT_EQ(ATTRIB_getRunSpeed(0), 4 * 65536);
    EXPECT_EQ(ATTRIB_getSprintSpeed(0), 4 * 65536);
}

TEST_F(Grades, DuelChances)
{
    // The chance is 50 plus 7.5 for each grade of difference: 4 against 2 gives 50 + 15 = 65.
    // Swapped grades give chances that add up to 100.
    struct Case {
        int a, b, chance;
    } cases[] = {{6, 0, 95}, {0, 6, 5}, {3, 3, 50}, {4, 2, 65}, {2, 4, 35}};
    for (const Case &c : cases) {
        setGrade(1, 3, c.a);
        setGrade(12, 3, c.b);
        EXPECT_EQ(ATTRIB_getDuelChance(1, 12), c.chance) << c.a << " against " << c.b;
    }
}

TEST_F(Grades, LevelCurves)
{
    struct Case {
        int level, chaseDelay, chaseTime, passA, passB, passC;
        // Has 16 fraction bits: 0.5, 0.6 and 0.7, truncated.
        int32_t keeper;
    } cases[] = {
        {0, 0, 320, 480, 420, 480, 32768},
        {1, 80, 240, 270, 240, 320, 39321},
        {2, 160, 160, 60, 60, 160, 45875},
    };
    for (const Case &c : cases) {
        // The level belongs to the team, so these getters take a team number where the curves
        // above take a player.
        AI_teams[1].aiLevel = c.level;
        EXPECT_EQ(ATTRIB_getLevelChaseDelay(1), c.chaseDelay);
        EXPECT_EQ(ATTRIB_getLevelChaseTime(1), c.chaseTime);
        EXPECT_EQ(ATTRIB_getLevelPassTimeA(1), c.passA);
        EXPECT_EQ(ATTRIB_getLevelPassTimeB(1), c.passB);
        EXPECT_EQ(ATTRIB_getLevelPassTimeC(1), c.passC);
        EXPECT_EQ(ATTRIB_getLevelZero(1), 0);
        EXPECT_EQ(ATTRIB_getLevelKeeperFactor(1), c.keeper);
    }
}

TEST(Difficulty, RowsComeFromThePrefixedKeys)
{
    ASSERT_TRUE(CONFIG_init(400, configBlock, sizeof configBlock));
    // Keys are set before AI_readDifficultyTable, which fills the rows from them. The prefix picks
    // the row: AM_ is 0, PR_ is 1 and WC_ is 2.
    CONFIG_settext("AM_SHOT_ASSIST", "0.75");
    // These two keys differ in one letter, so unequal values are used to catch a mix-up.
    CONFIG_setint("PR_AGGRESSIVE_TACKLER_FOOT_SIZE", 17);
    CONFIG_setint("PR_AGGRESSIVE_TACKLEE_FOOT_SIZE", 9);
    CONFIG_setint("WC_TACKLE_RUSH_TIME", 21);
    AI_readDifficultyTable();
    EXPECT_EQ(AI_getDifficultyRow(0)->shotAssist, 0.75f);
    EXPECT_EQ(AI_getDifficultyRow(1)->aggressiveTacklerFootSize, 17);
    EXPECT_EQ(AI_getDifficultyRow(1)->aggressiveTackleeFootSize, 9);
    EXPECT_EQ(AI_getDifficultyRow(2)->tackleRushTime, 21);
    EXPECT_EQ(AI_getDifficultyRow(2)->shotAssist, 0.0f); // absent: 0
    // Levels out of range are clamped to the nearest row, so the very same pointer comes back.
    EXPECT_EQ(AI_getDifficultyRow(7), AI_getDifficultyRow(2));
    EXPECT_EQ(AI_getDifficultyRow(-1), AI_getDifficultyRow(0));
    CONFIG_shutdown();
}

// The shipped rows: every key defined for each level, and the computer
// grows keener from amateur to world class, and more patient on the ball:
// with the dribble times falling from amateur to world class, an amateur
// side beat a world-class one of equal players (matchsim, 24 matches at
// each end: 17 of 24 won). A better side is also harder to rob: the
// tackled side's row gives a smaller ball and no smaller foot (with the
// sizes the other way round a world-class side lost to a professional
// one, 14 won and 21 lost of 40 full matches).
TEST(Difficulty, ShippedRowsPlayDifferently)
{
    ASSERT_TRUE(CONFIG_init(400, configBlock, sizeof configBlock));
    std::ifstream in(std::string(KAVO_SOURCE_DIR) + "/datasrc/ini/aidiff.ini", std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(text.empty());
    CONFIG_parsebuffer(text.data(), (int)text.size(), nullptr);
    // An absent key reads as 0 without complaint, so a misspelt one would only show as odd play.
    // Looking up all 3 x 15 names catches it.
    for (const char *prefix : {"AM_", "PR_", "WC_"})
        for (const char *key : {"SHOT_ASSIST", "CPU_LOOSEBALL_AGGR", "CPU_MARKING_AGGR", "CPU_TACKLING_AGGR",
                                "AGGRESSIVE_TACKLE_BALL_SIZE", "AGGRESSIVE_TACKLER_FOOT_SIZE",
                                "AGGRESSIVE_TACKLEE_FOOT_SIZE", "CPUSHOT_MAXVARIANCE", "CPUMINDRIBBLETIME",
                                "MARKDIST_HURRY_THRESHOLD", "CPU_MIN_POSSESS_TIME", "CPU_IGNORE_BALL_TIME",
                                "CPU_SEEKBALL_MIN_ADVANTAGE_TIME", "COVER_DIST", "TACKLE_RUSH_TIME"})
            EXPECT_TRUE(CONFIG_exists((std::string(prefix) + key).c_str())) << prefix << key;
    AI_readDifficultyTable();
    // Compares neighbouring levels, 0 with 1 and 1 with 2, so each strict check also orders the
    // two ends.
    for (int level = 0; level < 2; level++) {
        const AIDifficulty *a = AI_getDifficultyRow(level), *b = AI_getDifficultyRow(level + 1);
        EXPECT_GT(a->shotAssist, b->shotAssist);
        EXPECT_LT(a->cpuMarkingAggr, b->cpuMarkingAggr);
        EXPECT_LT(a->cpuTacklingAggr, b->cpuTacklingAggr);
        EXPECT_GT(a->cpuShotMaxVariance, b->cpuShotMaxVariance);
        EXPECT_LT(a->cpuMinPossessTime, b->cpuMinPossessTime);
        EXPECT_LT(a->cpuMinDribbleTime, b->cpuMinDribbleTime);
        EXPECT_GT(a->aggressiveTackleBallSize, b->aggressiveTackleBallSize);
        // Equal foot sizes are allowed here; only a smaller one at the higher level fails.
        EXPECT_LE(a->aggressiveTackleeFootSize, b->aggressiveTackleeFootSize);
    }
    CONFIG_shutdown();
}

} // namespace
