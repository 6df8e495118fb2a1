// Team records and team-wide operations: the match start from the team
// sheets, the style and the assistance levels, the searches, the designated
// takers, human control transfer, marking links and the offside line; and
// tactics and substitutions over a small database league.
#include "match/rules/team.h"

#include "cmn/config.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "match/actor.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/rules/tactics.h"
#include "match/rules/teamframe.h"
#include "match/stats.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include "../../data/teamfixture.h"
#include "../../inisources.h"
#include "tests/match/banks.h"

#include <cstring>

namespace {

alignas(16) uint8_t configBlock[0x12000];

constexpr uint16_t HOME = 1, AWAY = 2;

// A league of two teams of 18 (player ids team * 100 + 1 + i, the first
// eleven a 4-4-2), both sides built from it as before a match, and the
// match engine started on them.
class Teams : public dbtest::TeamFixture {
protected:
    void SetUp() override
    {
        TeamFixture::SetUp();
        ASSERT_TRUE(CONFIG_init(400, configBlock, sizeof configBlock));
        ASSERT_GT(loadIniSources(), 0);
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        bindLeague({{HOME, 18}, {AWAY, 18}});
        MATCHSETUP_init();
        ASSERT_EQ(MATCHSETUP_buildSide(0, HOME), 1);
        ASSERT_EQ(MATCHSETUP_buildSide(1, AWAY), 1);
        ASSERT_EQ(testbanks::formationData().size(), (size_t)FORMATION_DATA_BYTES);
        AI_init(nullptr, testbanks::formationData().data(), 0, 0, testbanks::formationData().size());
    }
    void TearDown() override
    {
        AI_purge();
        CONFIG_shutdown();
        TeamFixture::TearDown();
    }
    void start() { ASSERT_EQ(AI_startMatch(), 1); }
    WorldPos &placeOf(int player) { return const_cast<WorldPos &>(*ACTOR_getPosition(AI_players[player].actor)); }
    void put(int player, int32_t x, int32_t z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(AI_players[player].actor, 1, &p);
    }
};

TEST_F(Teams, TheMatchStartBindsTheLineUpToThePlayers)
{
    start();
    const WorldPos entry = TEAM_entryPoint(0);
    EXPECT_EQ(entry.x, PITCH_geometry.halfWidth + 720);
    EXPECT_EQ(entry.z, -80);
    EXPECT_EQ(TEAM_entryPoint(1).z, 80);
    for (int t = 0; t < 2; t++) {
        const uint16_t team = t == 0 ? HOME : AWAY;
        EXPECT_EQ(AI_teams[t].dbId, team);
        EXPECT_EQ(AI_teams[t].playerCount, 11);
        EXPECT_EQ(AI_teams[t].slots[ROLE_KEEPER], t * 11);
        for (int k = 0; k < 11; k++) {
            const AIPlayer &p = AI_players[t * 11 + k];
            EXPECT_EQ(p.dbId, team * 100 + 1 + k);
            EXPECT_EQ(p.position, dbtest::squadPosition(k));
            EXPECT_EQ(p.isOutfield, k != 0);
            EXPECT_EQ(p.positionKey, p.position);
            EXPECT_EQ(p.squadRow, k);
            EXPECT_EQ(p.line, k == 0 ? 0 : k <= 5 ? 1 : 2);
            EXPECT_EQ(p.formationSlot, k); // the line-up order of a 4-4-2
            EXPECT_EQ(ACTOR_getPosition(p.actor)->x, entry.x) << "out at the entry point";
        }
    }
    EXPECT_EQ(TEAM_findKeeper(1), 11);
    EXPECT_EQ(TEAM_findBySquadIndex(1, 4), 15);
    EXPECT_EQ(TACTICS_getSquadIndex(1, 15), 4);
    EXPECT_EQ(TACTICS_findPlayerSlot(1, AWAY * 100 + 5), 4);
    // The second half brings them out again; the third period puts them on
    // their kick-off spots in their own halves.
    AI_startPeriod();
    AI_startPeriod();
    AI_startPeriod();
    for (int i = 1; i < AI_PLAYERS; i++) {
        const int32_t z = ACTOR_getPosition(AI_players[i].actor)->z;
        EXPECT_TRUE(AI_teams[AI_players[i].team].side == 0 ? z <= 0 : z >= 0) << i;
    }
}

TEST_F(Teams, NinePlayersFillSlotsZeroToEightAndBenchCodesLeaveNoGap)
{
    MATCHSETUP_sides[0].onPitch = 9;
    // A bench code among the eleven: the next starter takes the slot.
    MATCHSETUP_sides[1].sheet.sets[0].eleven[3].slot = SLOT_BENCH;
    start();
    for (int k = 0; k < 11; k++)
        EXPECT_EQ(AI_players[k].dbId != 0, k < 9) << k;
    EXPECT_EQ(AI_teams[0].playerCount, 9);
    EXPECT_EQ(AI_players[11 + 3].position, dbtest::squadPosition(4));
    EXPECT_EQ(AI_players[11 + 2].position, dbtest::squadPosition(2));
}

TEST_F(Teams, AnIdMissingFromTheSquadLeavesTheSlotUnbound)
{
    start();
    EXPECT_EQ(TEAM_bindSquadMember(0, 4242, 3), 0);
    EXPECT_EQ(AI_players[3].dbId, HOME * 100 + 4);
    EXPECT_EQ(AI_players[3].squadRow, 3);
    EXPECT_EQ(TEAM_bindSquadMember(0, HOME * 100 + 12, 30), 0); // beyond the squad
    EXPECT_EQ(TEAM_bindSquadMember(0, HOME * 100 + 12, 3), 1);
    EXPECT_EQ(AI_players[3].dbId, HOME * 100 + 12);
    EXPECT_EQ(AI_players[3].squadRow, 11);
}

TEST_F(Teams, TheStyleWordOfSet0StartsTheStyle)
{
    struct Case {
        uint32_t word;
        int style;
    } cases[] = {{0, 0}, {4, 4}, {7, 2}, {0xFFFFFFFFu, 2}};
    for (const Case &c : cases) {
        AI_teams[0].styleIndex = 9;
        bytes::putLE32(MATCHSETUP_sides[0].sheet.sets[0].further + 1, c.word);
        TEAM_startMatch(0, 11);
        EXPECT_EQ(AI_teams[0].styleIndex, c.style) << c.word;
    }
}

TEST_F(Teams, StyleFollowsScoreAndBall)
{
    start();
    AI_startPeriod();
    // A draw with the opponents holding the ball in the team's attacking
    // third: 3. Where the play is comes from the ball's reference point.
    AI_teams[0].side = 0;
    STATS_match.score[0] = STATS_match.score[1] = 0;
    BALL_state.holder = 15;
    TEAM_frameState.ballRefPoint = WorldPos{0, 0, PITCH_geometry.halfLength - 300};
    BALL_state.pos = WorldPos{0, 0, -500};
    TEAM_updateStyle(0);
    EXPECT_EQ(AI_teams[0].styleIndex, 3) << "the live ball elsewhere";
    // Nobody on it there: 1. Two down in the own half: 4 (with nobody on it
    // in the second half, late: 0).
    BALL_state.holder = AI_NONE;
    TEAM_updateStyle(0);
    EXPECT_EQ(AI_teams[0].styleIndex, 1);
    STATS_match.score[1] = 3;
    TEAM_frameState.ballRefPoint.z = -500;
    TEAM_updateStyle(0);
    EXPECT_EQ(AI_teams[0].styleIndex, 4);
    STATS_match.score[1] = 0;
}

TEST_F(Teams, AssistanceLevelsFollowTheControllersAndTheDifficulty)
{
    start();
    struct Case {
        int h, o, difficulty, mine, theirs;
    } cases[] = {
        {0, 0, 0, 1, 1}, {1, 1, 2, 1, 1}, {1, 0, 0, 2, 0}, {1, 0, 1, 1, 1}, {2, 0, 2, 0, 2},
    };
    for (const Case &c : cases) {
        AI_teams[0].humanControllers = c.h;
        AI_teams[1].humanControllers = c.o;
        OPTIONS_setDifficulty(OPTIONS_getCurrent(), c.difficulty);
        TEAM_setAiLevels(0);
        TEAM_setAiLevels(1);
        EXPECT_EQ(AI_teams[0].aiLevel, c.mine) << c.h << c.o << c.difficulty;
        EXPECT_EQ(AI_teams[1].aiLevel, c.theirs) << c.h << c.o << c.difficulty;
    }
    // A fixed level holds for a computer side only, until it is given back.
    TEAM_fixComputerLevel(0, 2);
    TEAM_fixComputerLevel(1, 0);
    AI_teams[0].humanControllers = 0;
    AI_teams[1].humanControllers = 1;
    OPTIONS_setDifficulty(OPTIONS_getCurrent(), 1);
    TEAM_setAiLevels(0);
    TEAM_setAiLevels(1);
    EXPECT_EQ(AI_teams[0].aiLevel, 2);
    EXPECT_EQ(AI_teams[1].aiLevel, 1);
    TEAM_fixComputerLevel(0, -1);
    TEAM_fixComputerLevel(1, -1);
    AI_teams[1].humanControllers = 0;
    TEAM_setAiLevels(0);
    EXPECT_EQ(AI_teams[0].aiLevel, 1);
    AI_teams[0].humanControllers = AI_teams[1].humanControllers = 0;
}

TEST_F(Teams, SearchesSkipFlaggedPlayersAndKeepTheFirstOnTies)
{
    start();
    for (int k = 0; k < 11; k++)
        put(k, -1000 + 200 * k, -500);
    const WorldPos point{-600, 0, -500};
    int32_t d = 0;
    EXPECT_EQ(TEAM_findNearestToPoint(&point, 0, TEAM_NO_KEY, &d), 2);
    EXPECT_EQ(d, 0);
    // Two at the same distance: the first in slot order.
    const WorldPos between{-700, 0, -500};
    EXPECT_EQ(TEAM_findNearestToPoint(&between, 0, TEAM_NO_KEY, &d), 1);
    // Key 0 leaves the goalkeeper out.
    const WorldPos byKeeper{-1000, 0, -500};
    EXPECT_EQ(TEAM_findNearestToPoint(&byKeeper, 0, 0, nullptr), 1);
    EXPECT_EQ(TEAM_findNearestToPoint(&byKeeper, 0, -1, nullptr), 0);
    // Everybody flagged: nobody, and the far distance.
    for (int k = 0; k < 11; k++)
        AI_players[k].flags |= k % 2 ? PLAYERFLAG_INJURED : PLAYERFLAG_SKIP_SEARCH;
    EXPECT_EQ(TEAM_findNearestToPoint(&point, 0, TEAM_NO_KEY, &d), AI_NONE);
    EXPECT_EQ(d, TEAM_FAR);
    EXPECT_EQ(TEAM_findNearestToBall(0, TEAM_NO_KEY), AI_NONE);
    EXPECT_EQ(TEAM_findNearestFree(&point, 0, TEAM_NO_KEY), AI_NONE);
    EXPECT_EQ(TEAM_findBestPlacedForBall(0, TEAM_NO_KEY), AI_NONE);
    EXPECT_EQ(TEAM_findNearestByDepth(0, 0, TEAM_NO_KEY), AI_NONE);
    for (int k = 0; k < 11; k++)
        AI_players[k].flags &= ~(PLAYERFLAG_INJURED | PLAYERFLAG_SKIP_SEARCH);
    // A human-controlled player is not free; the outfield comes first.
    AI_players[2].controller = 0;
    EXPECT_EQ(TEAM_findNearestFree(&point, 0, TEAM_NO_KEY), 1);
    EXPECT_EQ(TEAM_findNearestFree(&byKeeper, 0, TEAM_NO_KEY), 1);
    AI_players[2].controller = AI_NONE;
}

TEST_F(Teams, SecondLastByDepthLeavesTheFlagsAsItFoundThem)
{
    start();
    for (int k = 0; k < 11; k++)
        put(k, 0, -2500 + 150 * k);
    AI_players[4].flags |= PLAYERFLAG_SKIP_SEARCH;
    uint32_t before[11];
    for (int k = 0; k < 11; k++)
        before[k] = AI_players[k].flags;
    // The last man towards the own goal is the keeper; then slot 1.
    EXPECT_EQ(TEAM_findSecondLastByDepth(PITCH_geometry.goalLineZ[0], 0, TEAM_NO_KEY), 1);
    // 4 is skipped; 3 and 5 stand as far from the depth: 3 first, then 5.
    EXPECT_EQ(TEAM_findSecondLastByDepth(-2500 + 150 * 4, 0, TEAM_NO_KEY), 5);
    for (int k = 0; k < 11; k++)
        EXPECT_EQ(AI_players[k].flags, before[k]) << k;
}

TEST_F(Teams, AnInjuredDesignatedTakerLeavesItToTheLastFitPlayer)
{
    start();
    const uint16_t taker = AI_teams[0].sheet.kickers[0];
    ASSERT_NE(taker, 0);
    int slot = -1;
    for (int k = 0; k < 11; k++)
        if (AI_players[k].dbId == taker)
            slot = k;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(TEAM_findDesignatedTaker(0, 0), slot);
    AI_players[slot].flags |= PLAYERFLAG_INJURED;
    AI_players[10].flags |= PLAYERFLAG_INJURED;
    EXPECT_EQ(TEAM_findDesignatedTaker(0, 0), slot == 9 ? 8 : 9);
    for (int k = 0; k < 11; k++)
        AI_players[k].flags |= PLAYERFLAG_INJURED;
    EXPECT_EQ(TEAM_findDesignatedTaker(0, 0), AI_NONE);
}

TEST_F(Teams, HumanControlMovesToTheFarthestTeamMate)
{
    start();
    for (int k = 0; k < 11; k++)
        put(k, 0, -2000 + 200 * k);
    AI_teams[0].humanControllers = 2;
    AI_players[3].controller = 0;
    CONTROL_setSlotPlayer(0, 3);
    AI_players[9].controller = 1;
    CONTROL_setSlotPlayer(1, 9);
    AI_players[9].aimX = 192;
    // A controlled player does not take a second controller.
    TEAM_moveHumanControl(3, 9);
    EXPECT_EQ(AI_players[3].controller, 0);
    EXPECT_EQ(AI_players[9].controller, 1);
    // The farthest controlled team-mate gives his up: 9 is farther from 1.
    EXPECT_EQ(TEAM_stealHumanControl(1, AI_NONE, 0), 1);
    EXPECT_EQ(AI_players[1].controller, 1);
    EXPECT_EQ(AI_players[9].controller, AI_NONE);
    EXPECT_EQ(CONTROL_getSlotPlayer(1), 1);
    EXPECT_EQ(AI_players[1].aimX, 192);
    // With one human controller it moves however far away he is.
    AI_teams[0].humanControllers = 1;
    AI_players[1].controller = AI_NONE;
    EXPECT_EQ(TEAM_stealHumanControl(10, AI_NONE, 0), 1);
    EXPECT_EQ(AI_players[10].controller, 0);
    EXPECT_EQ(TEAM_takeHumanControl(10), 0);
    AI_players[10].controller = AI_NONE;
    AI_teams[0].humanControllers = 0;
}

TEST_F(Teams, MarkingLinksCountAndClear)
{
    start();
    TEAM_linkMarker(3, 15);
    TEAM_linkMarker(4, 16);
    EXPECT_EQ(AI_teams[0].markCount, 2);
    EXPECT_EQ(TEAM_getMarkTarget(3), 15);
    EXPECT_EQ(AI_players[15].markedBy, 3);
    TEAM_unlinkMarked(15);
    EXPECT_EQ(AI_teams[0].markCount, 1);
    EXPECT_EQ(TEAM_getMarkTarget(3), AI_NONE);
    TEAM_unlinkMarked(15); // no link: nothing
    EXPECT_EQ(AI_teams[0].markCount, 1);
    TEAM_clearMarkLinks(0);
    EXPECT_EQ(AI_teams[0].markCount, 0);
    EXPECT_EQ(AI_players[16].markedBy, AI_NONE);
}

TEST_F(Teams, TheOffsideLineNeverLiesInTheAttackersOwnHalf)
{
    start();
    AI_teams[0].side = 0;
    AI_teams[1].side = 1;
    // No last defender: the attackers' own goal line.
    AI_teams[1].slots[ROLE_LAST_DEFENDER] = AI_NONE;
    int32_t line = 1;
    EXPECT_EQ(TEAM_getOffsideLine(0, &line), 0);
    EXPECT_EQ(line, -PITCH_geometry.halfLength);
    // Team 1's last defender 100 inside team 0's half: the line is halfway.
    AI_teams[1].slots[ROLE_LAST_DEFENDER] = 13;
    put(13, 0, -100);
    EXPECT_EQ(TEAM_getOffsideLine(0, &line), 1);
    EXPECT_EQ(line, 0);
    put(13, 0, 900);
    EXPECT_EQ(TEAM_getOffsideLine(0, &line), 1);
    EXPECT_EQ(line, 900);
    // With a run player a deeper ball counts.
    BALL_state.pos.z = 1400;
    EXPECT_EQ(TEAM_getOffsideLineWithBall(0, &line), 1);
    EXPECT_EQ(line, 900);
    AI_teams[0].slots[ROLE_RUN_PLAYER] = 9;
    EXPECT_EQ(TEAM_getOffsideLineWithBall(0, &line), 1);
    EXPECT_EQ(line, 1400);
}

// ---- tactics -------------------------------------------------------------

TEST_F(Teams, TacticSetsResolveIntoBlocksAndJunctions)
{
    struct Case {
        uint8_t d, m, a;
        uint8_t blocks[6];
    } cases[] = {
        {3, 5, 1, {7, 23, 33, 255, 255, 255}},  // 4-4-2
        {4, 8, 1, {1, 13, 34, 11, 29, 255}},    // both split: junction 11, both main blocks
        {4, 6, 1, {1, 24, 34, 12, 255, 255}},   // defence split, midfield with an alternate
        {3, 10, 3, {8, 18, 38, 255, 30, 255}},  // midfield split between two plain lines
        {9, 10, 3, {46, 18, 38, 255, 29, 255}}, // defence without an alternate
    };
    for (const Case &c : cases) {
        TacticSet set{};
        set.rows[0] = c.d;
        set.rows[1] = c.m;
        set.rows[2] = c.a;
        TACTICS_resolveBlocks(&set);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(set.blocks[i], c.blocks[i]) << (int)c.d << "-" << (int)c.m << "-" << (int)c.a << " block " << i;
    }
    EXPECT_EQ(TACTICS_findLineRow(0, 1), 1);
    EXPECT_EQ(TACTICS_findLineRow(1, 5), 5);
    EXPECT_EQ(TACTICS_findLineRow(1, 2), 9);
    EXPECT_EQ(TACTICS_findLineRow(3, 3), 3);
    EXPECT_EQ(TACTICS_findLineRow(2, 6), -1);
    EXPECT_EQ(TACTICS_findLineRow(4, 1), -1);
}

TEST_F(Teams, ASendingOffShrinksTheSetsUntilSeven)
{
    start();
    AI_startPeriod();
    TeamSheet stored;
    ASSERT_EQ(TEAMSHEET_get(&stored, HOME, 8), 1);
    const int before = stored.formationSize;
    TACTICS_sendOff(0, 6);
    EXPECT_EQ(AI_teams[0].playerCount, 10);
    EXPECT_EQ(AI_teams[0].slots[10], 6) << "the sent-off player goes last";
    EXPECT_EQ(AI_teams[0].slots[6], 7);
    EXPECT_EQ(AI_players[7].index, 6);
    EXPECT_EQ(AI_players[6].index, 10);
    ASSERT_EQ(TEAMSHEET_get(&stored, HOME, 8), 1);
    EXPECT_EQ(stored.formationSize, before - 1);
    // Down to seven: a further sending-off keeps the sets.
    for (int n = 0; n < 3; n++)
        TACTICS_sendOff(0, 1);
    EXPECT_EQ(AI_teams[0].playerCount, 7);
    ASSERT_EQ(TEAMSHEET_get(&stored, HOME, 8), 1);
    const TeamSheet atSeven = stored;
    EXPECT_EQ(atSeven.formationSize, 7);
    TACTICS_sendOff(0, 1);
    EXPECT_EQ(AI_teams[0].playerCount, 6);
    ASSERT_EQ(TEAMSHEET_get(&stored, HOME, 8), 1);
    EXPECT_EQ(stored.formationSize, 7);
    for (int s = 0; s < SHEET_SETS; s++)
        EXPECT_EQ(std::memcmp(stored.sets[s].rows, atSeven.sets[s].rows, 3), 0) << s;
}

TEST_F(Teams, AComputerTeamReplacesItsInjuredWhileItHasSubstitutions)
{
    start();
    AI_teams[0].humanControllers = AI_teams[1].humanControllers = 0;
    AI_players[7].flags |= PLAYERFLAG_INJURED;
    TACTICS_setSubsLeft(0, 0);
    TACTICS_autoReplaceInjured();
    EXPECT_EQ(AI_players[7].replaceRequested, 0);
    EXPECT_EQ(TACTICS_countPendingSwaps(0), 0);
    int side = -1, slot = -1, incoming = 0;
    EXPECT_EQ(TACTICS_peekPendingSub(&side, &slot, &incoming), 0);
    TACTICS_makePendingSub();
    EXPECT_EQ(AI_players[7].dbId, HOME * 100 + 8) << "he stays on";

    TACTICS_setSubsLeft(0, 3);
    TACTICS_autoReplaceInjured();
    EXPECT_EQ(AI_players[7].replaceRequested, 1);
    EXPECT_EQ(TACTICS_getSubsLeft(0), 2);
    ASSERT_EQ(TACTICS_countPendingSwaps(0), 1);
    ASSERT_EQ(TACTICS_peekPendingSub(&side, &slot, &incoming), 1);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(slot, 7);
    EXPECT_GT(incoming, HOME * 100 + 11);
    TACTICS_autoReplaceInjured(); // asked once only
    EXPECT_EQ(TACTICS_countPendingSwaps(0), 1);
    TACTICS_makePendingSub();
    EXPECT_EQ(AI_players[7].dbId, incoming);
    EXPECT_FALSE(AI_players[7].flags & PLAYERFLAG_INJURED);
    EXPECT_EQ(TACTICS_countPendingSwaps(0), 0);
}

TEST_F(Teams, TheStoredSheetIsPutBackAfterTheMatch)
{
    // A team without a stored sheet: the one the match made is deleted.
    ASSERT_EQ(TEAMSHEET_hasManageRecord(AWAY), 0);
    // A team with one: it comes back as it was.
    TeamSheet mine;
    ASSERT_EQ(TEAMSHEET_get(&mine, HOME, 0), 1);
    mine.sets[0].value0 = 3;
    ASSERT_EQ(TEAMSHEET_store(&mine, HOME, 0), 1);
    TeamSheet before;
    ASSERT_EQ(TEAMSHEET_get(&before, HOME, 0), 1);
    start();
    EXPECT_EQ(TEAMSHEET_hasManageRecord(AWAY), 1);
    EXPECT_EQ(TEAMSHEET_getBusyFlags(), 0x80000008u);
    // The match changes the home sheet: a sending-off stores a smaller one.
    TEAMSHEET_clearBusyFlags(0xFFFFFFFFu);
    TACTICS_sendOff(0, 5);
    TeamSheet during;
    ASSERT_EQ(TEAMSHEET_get(&during, HOME, 0), 1);
    EXPECT_NE(std::memcmp(&during, &before, sizeof before), 0);
    TACTICS_commitTeamChanges();
    TeamSheet after;
    ASSERT_EQ(TEAMSHEET_get(&after, HOME, 0), 1);
    EXPECT_EQ(std::memcmp(&after, &before, sizeof before), 0);
    EXPECT_EQ(TEAMSHEET_hasManageRecord(AWAY), 0);
    // Nothing taken, nothing touched: a second commit keeps the sheet.
    TACTICS_commitTeamChanges();
    EXPECT_EQ(TEAMSHEET_hasManageRecord(HOME), 1);
}

TEST_F(Teams, StatisticsWaitWhileTheSheetIsBusy)
{
    start();
    SquadMatchRec *r = STATS_getSquadRecord(0, 2);
    ASSERT_NE(r, nullptr);
    r->goals = 2;
    EXPECT_EQ(TACTICS_flushPlayerStats(), 0x80000008u); // the sheet is taken
    PlayerStatsInfo info;
    DB_getPlayerStats(&info, HOME, HOME * 100 + 3);
    EXPECT_EQ(info.matchSaved, 0);
    TEAMSHEET_clearBusyFlags(0xFFFFFFFFu);
    EXPECT_EQ(TACTICS_flushPlayerStats(), 0u);
    DB_getPlayerStats(&info, HOME, HOME * 100 + 3);
    EXPECT_EQ(info.matchSaved, 1);
    EXPECT_EQ(info.matchB, 2);
    EXPECT_EQ(info.matchFitness, 100);
}

} // namespace
