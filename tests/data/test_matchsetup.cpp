// Match setup: the rating stretch, building the sides from the database, the
// quick-match defaults, the selection and its block, the reset triggers.
#include "teamfixture.h"

#include "data/matchsetup.h"
#include "frontend/framework/fe.h"
#include "shell/options.h"

#include <cstring>

using dbtest::TeamFixture;

// Both ends are flat: attributes 0, 1 and 4 all show 1, so no rating reads 0, and 16, 17 and 63
// all show 100. Between them the steps are uneven: 5 to 6 gains 8 points, 6 to 8 gains 19.
TEST(MatchSetupRatings, StretchesThirtyToZeroAndTruncatesTowardZero)
{
    const struct {
        int value, shown;
    } cases[] = {{0, 1}, {1, 1}, {4, 1}, {5, 2}, {6, 10}, {8, 29}, {12, 65}, {15, 90}, {16, 100}, {17, 100}, {63, 100}};
    for (const auto &c : cases)
        EXPECT_EQ(MATCHSETUP_stretchRating(c.value), c.shown) << "attribute " << c.value;
}

// Starts each test outside the pause menus with the selection initialised and both sides full of
// junk. The pause state and MATCHSETUP_sides are global, so they outlive a test unless they are
// set again.
class MatchSetupFixture : public TeamFixture {
protected:
    void SetUp() override
    {
        TeamFixture::SetUp();
        FE_initCore(0);
        MATCHSETUP_init();
        // Must come after MATCHSETUP_init and before any build. With 0x5A in every byte, a field
        // expected to be 0 passes only if the build really wrote it.
        std::memset(MATCHSETUP_sides, 0x5A, sizeof MATCHSETUP_sides);
    }
    void TearDown() override
    {
        // SelectionNamesRatingsAndThePauseMenus ends with the pause state on, and team arguments
        // would go on being read as sides.
        FE_initCore(0);
        TeamFixture::TearDown();
    }
};

TEST_F(MatchSetupFixture, BuildsSideFromStartersAndBenchLeavingReservesOut)
{
    // Team 4: 11 starters, 5 on the bench, 6 reserves; team 5 a short squad.
    bindLeague({{4, 22}, {5, 13}});
    // Team 4's players are numbered from 401: 401 to 411 start, 412 to 416 are the bench and 417
    // to 422 the reserves. That makes 11 + 5 = 16 in the side.
    ASSERT_EQ(MATCHSETUP_buildSide(0, 4), 1);
    ASSERT_EQ(MATCHSETUP_buildSide(1, 5), 1);
    const MatchTeam &a = MATCHSETUP_sides[0];
    EXPECT_EQ(a.squadCount, 16);
    EXPECT_EQ(a.onPitch, 11);
    EXPECT_EQ(a.levelTarget, -1);
    EXPECT_EQ(a.trailTarget, 0);
    EXPECT_EQ(a.leadTarget, 0);
    EXPECT_EQ(a.cpuOnly, 0);
    EXPECT_EQ(a.flags, 0u);
    EXPECT_EQ(a.teamId, 4);
    EXPECT_EQ(a.team.id, 4);
    EXPECT_EQ(a.sheet.teamId, 4);
    EXPECT_EQ(std::u16string(a.team.name), u"Team E United");
    std::vector<int> ids;
    for (int i = 0; i < a.squadCount; i++) {
        ids.push_back(a.squad[i].id);
        EXPECT_EQ(a.matchStats[i].playerId, a.squad[i].id);
        EXPECT_EQ(a.matchStats[i].teamId, 4);
        EXPECT_EQ(MATCHSETUP_player(0, i), &a.squad[i]);
    }
    // Every player of the eleven and the bench is there once; no reserve.
    std::vector<int> sorted = ids;
    // Sorted because the order within the eleven and the bench is left open. A duplicate or a
    // reserve such as 417 would break the run 401 to 416.
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(sorted[i], 401 + i);
    // Slots past squadCount must be zeroed over the fill, and the accessor gives null for them
    // rather than a pointer to an empty player.
    for (int i = 16; i < MATCHTEAM_MAX_SQUAD; i++) {
        EXPECT_EQ(a.squad[i].id, 0);
        EXPECT_EQ(MATCHSETUP_player(0, i), nullptr);
    }
    // The eleven come first.
    for (int i = 0; i < 11; i++)
        EXPECT_LE(ids[i], 411) << "slot " << i;

    const MatchTeam &b = MATCHSETUP_sides[1];
    // With 13 players there are 11 starters and only two for the bench, so the whole squad is
    // taken.
    EXPECT_EQ(b.squadCount, 13);
    EXPECT_EQ(b.levelTarget, -1);
}

TEST_F(MatchSetupFixture, AbsentTeamOrBadSideLeavesAClearedSide)
{
    bindLeague({{4, 22}});
    // Team 99 is not in the bound league. The build returns 0 but still clears the side, and
    // onPitch is set to 11 even with no players.
    EXPECT_EQ(MATCHSETUP_buildSide(0, 99), 0);
    EXPECT_EQ(MATCHSETUP_sides[0].squadCount, 0);
    EXPECT_EQ(MATCHSETUP_sides[0].teamId, 0);
    EXPECT_EQ(MATCHSETUP_sides[0].squad[0].id, 0);
    EXPECT_EQ(MATCHSETUP_sides[0].onPitch, 11);
    EXPECT_EQ(MATCHSETUP_buildSide(0, -3), 0);
    // 70000 does not fit in 16 bits and would wrap to 4464, so an id has to be refused by range
    // and not cut down.
    EXPECT_EQ(MATCHSETUP_buildSide(0, 70000), 0);
    EXPECT_EQ(MATCHSETUP_buildSide(2, 4), 0);
    EXPECT_EQ(MATCHSETUP_buildSide(-1, 4), 0);
    EXPECT_EQ(MATCHSETUP_player(2, 0), nullptr);
    EXPECT_EQ(MATCHSETUP_player(0, 22), nullptr);
}

TEST_F(MatchSetupFixture, SelectionNamesRatingsAndThePauseMenus)
{
    bindLeague({{4, 22}, {5, 18}});
    MATCHSETUP_setTeam(0, 4);
    MATCHSETUP_setGroup(0, 1);
    // Side 1 gets only an alternative team. getTeam(1) stays 0, while the name lookup falls back
    // to team 5.
    MATCHSETUP_setAltTeam(1, 5);
    EXPECT_EQ(MATCHSETUP_getTeam(0), 4u);
    EXPECT_EQ(MATCHSETUP_getGroup(0), 1u);
    EXPECT_EQ(MATCHSETUP_getAltTeam(1), 5u);
    EXPECT_EQ(MATCHSETUP_getTeam(1), 0u);
    EXPECT_EQ(std::u16string(MATCHSETUP_getTeamName(0)), u"Team E United");
    EXPECT_EQ(std::u16string(MATCHSETUP_getTeamName(1)), u"Team F United");
    EXPECT_EQ(MATCHSETUP_getTeam(7), 0u);
    MATCHSETUP_setTeam(7, 4); // ignored

    TeamInfo info;
    ASSERT_EQ(DB_getTeam(&info, 4, 0), 1);
    int r[5];
    ASSERT_EQ(MATCHSETUP_getTeamRatings(4, &r[0], &r[1], &r[2], &r[3], &r[4]), 1);
    // Attribute byte behind each output in turn: the first rating comes from attr[4], the last
    // from attr[1].
    const int attr[5] = {4, 3, 0, 2, 1};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(r[i], MATCHSETUP_stretchRating(info.attr[attr[i]]));
    EXPECT_EQ(MATCHSETUP_getTeamRatings(99, &r[0], &r[1], &r[2], &r[3], &r[4]), 0);
    // A failed lookup still writes the outputs, giving 1, the same as a stretched attribute of 0.
    EXPECT_EQ(r[0], 1);

    // In the pause menus a team argument is a side: side 1's in-match team,
    // whatever team 1 of the database would be.
    ASSERT_EQ(MATCHSETUP_buildSide(1, 5), 1);
    FE_initCore(1);
    // Selecting team 1, which the league lacks, must not matter here: the name comes from side 1,
    // built from team 5.
    MATCHSETUP_setTeam(1, 1);
    EXPECT_EQ(std::u16string(MATCHSETUP_getTeamName(1)), u"Team F United");
    // Only the in-match copy is changed, so the 29 that attribute 8 stretches to shows that the
    // rating is read from the side. The null outputs are simply skipped.
    MATCHSETUP_sides[1].team.attr[4] = 8;
    ASSERT_EQ(MATCHSETUP_getTeamRatings(1, &r[0], nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(r[0], 29);
}

TEST(MatchSetupSelection, BlockLayoutRoundTripsAndShortBlocksAreRefused)
{
    MatchSelection s{};
    s.resetNeeded = 1;
    s.team[0] = 0x1234;
    s.team[1] = 7;
    s.group[1] = 193;
    s.altTeam[0] = 9;
    s.altGroup[1] = 3;
    s.defaultHomeGroup = 5;
    s.defaultHomeTeam = 6;
    s.defaultTeams[6] = 0xBEEF;
    s.side0Attr19 = 17;
    // Nine letters and the terminator, two bytes each, make 20.
    std::memcpy(s.names[1], u"Ravenmoor", 20);
    uint8_t block[MATCHSELECTION_SIZE];
    MATCHSETUP_packSelection(&s, block);
    // Values are stored low byte first, so 0x1234 at offset 2 becomes 0x34, 0x12.
    EXPECT_EQ(block[2], 0x34);
    EXPECT_EQ(block[3], 0x12);
    EXPECT_EQ(block[8], 193);
    EXPECT_EQ(block[10], 9);
    EXPECT_EQ(block[18], 5);
    EXPECT_EQ(block[34], 0xEF);
    EXPECT_EQ(block[36], 17);
    // Names start at offset 40 and take 128 bytes each, 64 two-byte characters, which puts the
    // second name at 168.
    EXPECT_EQ(block[40 + 128], 'R');
    EXPECT_EQ(block[40 + 128 + 2], 'a');
    MatchSelection back;
    ASSERT_EQ(MATCHSETUP_unpackSelection(block, sizeof block, &back), 1);
    // Compares the whole structure, so the fields left at 0 must come back as well as those set
    // above.
    EXPECT_EQ(std::memcmp(&s, &back, sizeof s), 0);
    EXPECT_EQ(MATCHSETUP_unpackSelection(block, MATCHSELECTION_SIZE - 1, &back), 0);

    // A name without an end from the wire is cut at 21 characters.
    for (int i = 0; i < 64; i++)
        block[40 + 2 * i] = 'x';
    ASSERT_EQ(MATCHSETUP_unpackSelection(block, sizeof block, &back), 1);
    EXPECT_EQ(std::u16string(back.names[0]).size(), 21u);
}

TEST(MatchSetupOptions, QuickMatchDefaults)
{
    OPTIONS_init();
    GameOptions *o = OPTIONS_getCurrent();
    OPTIONS_setDefaults(o, 0);
    // These four start away from the expected defaults, so the call has to overwrite them:
    // difficulty 2 to 0, bookings 1 to 0, strictness 1 to 5 and game mode 20 to 2.
    OPTIONS_setDifficulty(o, 2);
    OPTIONS_setBookings(o, 1);
    OPTIONS_setRefereeStrictness(o, 1);
    OPTIONS_setGameMode(o, 20);
    MATCHSETUP_setDefaultOptions();
    const struct {
        const char *name;
        int (*get)(const GameOptions *);
        int value;
    } cases[] = {
        {"golden goals", OPTIONS_getGoldenGoals, 1},     {"tie break", OPTIONS_getTieBreak, 3},
        {"competition code", OPTIONS_getCompetitionCode, 21}, {"tier", OPTIONS_getCompetitionTier, 5},
        {"round kind", OPTIONS_getRoundKind, 8},         {"leg", OPTIONS_getLeg, 3},
        {"fixture position", OPTIONS_getFixturePosition, 3}, {"previous round", OPTIONS_getPrevRoundKind, 8},
        {"context number", OPTIONS_getContextNumber, 0}, {"context bit 3", OPTIONS_getContextBit3, 0},
        {"context bit 4", OPTIONS_getContextBit4, 0},    {"speech", OPTIONS_getSpeechKind, 0},
        {"injuries", OPTIONS_getInjuries, 0},            {"offsides", OPTIONS_getOffsides, 0},
        {"bookings", OPTIONS_getBookings, 0},            {"auto replay", OPTIONS_getAutoReplay, 1},
        {"cut scenes", OPTIONS_getCutScenes, 1},         {"difficulty", OPTIONS_getDifficulty, 0},
        {"game speed", OPTIONS_getGameSpeed, 1},         {"fatigue", OPTIONS_getFatigue, 1},
        {"stop clock", OPTIONS_getStopClock, 0},         {"game mode", OPTIONS_getGameMode, 2},
        {"weather", OPTIONS_getWeather, 0},              {"random strictness", OPTIONS_getRandomStrictness, 0},
        {"referee strictness", OPTIONS_getRefereeStrictness, 5}, {"time of day", OPTIONS_getTimeOfDay, 1},
        {"half length", OPTIONS_getHalfLength, 0},       {"substitutions", OPTIONS_getSubstitutions, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.get(o), c.value) << c.name;
}

TEST(MatchSetupReset, NothingHappensWithoutATrigger)
{
    OPTIONS_init();
    GameOptions *o = OPTIONS_getCurrent();
    OPTIONS_setDefaults(o, 0);
    // Difficulty is the probe: the 2 must survive the first reset call, made with nothing
    // requested, and give way to the default in the second.
    OPTIONS_setDifficulty(o, 2);
    MATCHSETUP_init();
    MATCHSETUP_resetAfterCompetition();
    EXPECT_EQ(OPTIONS_getDifficulty(o), 2);

    // A request resets the settings and is then cleared, as is the mark.
    MATCHSETUP_requestReset(1);
    MATCHSETUP_setResetNeeded(1);
    EXPECT_EQ(MATCHSETUP_getResetRequest(), 1);
    MATCHSETUP_resetAfterCompetition();
    GameOptions fresh{};
    // The expected value comes from a separate set of defaults, so the test holds whatever the
    // default difficulty is.
    OPTIONS_setDefaults(&fresh, 0);
    EXPECT_EQ(OPTIONS_getDifficulty(o), OPTIONS_getDifficulty(&fresh));
    EXPECT_EQ(MATCHSETUP_getResetRequest(), 0);
    EXPECT_EQ(MATCHSETUP_getSelection()->resetNeeded, 0);
}
