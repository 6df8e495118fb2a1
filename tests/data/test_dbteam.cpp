// Groups and teams: packing, storing with clamps, creation ids, membership,
// lists, resets and dropping the user's records.
#include "teamfixture.h"

#include "data/dbimage.h"
#include "match/rng.h"

#include <cstring>

using dbtest::SquadSpec;
using dbtest::TeamFixture;

namespace {

// Exercises team and group records: reading, storing with limits, creating, listing, resetting and
// dropping them. Each test binds a league, often one built by this helper with team ids counted
// from 1, and then works on the shared tables. Two things run through the tests: the edit state,
// which is 0 for an image record, 1 for a modified one and 2 for a created one, and the changed
// count of each table. Restoring a modified record needs the reset tables bound first, while a
// created record is simply deleted.
std::vector<SquadSpec> league(int teams, int players = 18)
{
    std::vector<SquadSpec> out;
    for (int t = 1; t <= teams; t++)
        out.push_back({(uint16_t)t, players});
    return out;
}

} // namespace

TEST_F(TeamFixture, GetTeamUnpacksNamesSquadAndRatings)
{
    bindLeague(league(3));
    TeamInfo info;
    ASSERT_EQ(DB_getTeam(&info, 2, 0), 1);
    EXPECT_EQ(info.id, 2);
    EXPECT_EQ(std::u16string(info.name), u"Team C United");
    EXPECT_EQ(std::u16string(info.abbreviation), u"TC");
    EXPECT_EQ(std::u16string(info.shortName), u"Team C");
    EXPECT_EQ(info.money, 50000u);
    EXPECT_EQ(info.nation, 1);
    EXPECT_EQ(info.attr[TEAMATTR_USER_MANAGED], 1);
    EXPECT_EQ(info.attr[TEAMATTR_SQUAD_SIZE], 18);
    // Each of the 18 players is worth 1000, and the team's worth adds its money: 50000 + 18000 =
    // 68000.
    EXPECT_EQ(info.squadValue, 18 * 1000);
    EXPECT_EQ(info.worth, 50000 + 18 * 1000);
    EXPECT_EQ(info.attr[17], 3);
    EXPECT_EQ(info.attr[16], 5);
    EXPECT_EQ(info.attr[15], 1);
    EXPECT_GT(info.attr[4], 0);
    // A null structure turns the call into a plain test of whether the team exists.
    EXPECT_EQ(DB_getTeam(nullptr, 2, 0), 1);
    EXPECT_EQ(DB_getTeam(&info, 77, 0), 0);
}

TEST_F(TeamFixture, StoringClampsAndCountsTheFirstChange)
{
    bindLeague(league(3));
    struct Case {
        int attr;
        int value;
        int stored;
    };
    // Each row gives an attribute, the value set and the value expected back. Too large a value
    // drops to its limit, as 50 to 42, and the last row, 7, is within range and must pass
    // unchanged. Attributes 32, 36 and 40 share the limits of 20, 24 and 28.
    const Case cases[] = {{20, 50, 42}, {24, 12, 11}, {28, 9, 4}, {21, 30, 22}, {19, 40, 18},
                          {32, 50, 42}, {36, 12, 11}, {40, 9, 4}, {42, 31, 22}, {23, 7, 7}};
    TeamInfo info;
    ASSERT_EQ(DB_getTeam(&info, 1, 0), 1);
    for (const Case &c : cases)
        info.attr[c.attr] = (uint8_t)c.value;
    info.money = 200000;
    ASSERT_EQ(DB_setTeam(&info, 1), 1);
    EXPECT_EQ(DB_table(DBT_TEAM)->changedCount, 1);
    ASSERT_EQ(DB_getTeam(&info, 1, 0), 1);
    // Money is limited too: 200000 was stored as 131000.
    EXPECT_EQ(info.money, 131000u);
    EXPECT_EQ(info.editState, 1);
    for (const Case &c : cases)
        EXPECT_EQ(info.attr[c.attr], c.stored) << "attr " << c.attr;
    // The name was stored as a custom string: abbreviation and short name
    // come from the full name.
    DB_copyName(info.name, u"Northern Lights Rovers", 22);
    ASSERT_EQ(DB_setTeam(&info, 1), 1);
    // The team was already modified by the first store, so the second one must not count it again.
    EXPECT_EQ(DB_table(DBT_TEAM)->changedCount, 1);
    ASSERT_EQ(DB_getTeam(&info, 1, 0), 1);
    // The abbreviation takes the first 5 characters and the short name the first 14. The full name
    // has 22 characters but its field of 22 also holds the closing zero, so the final letter is
    // lost.
    EXPECT_EQ(std::u16string(info.abbreviation), u"North");
    EXPECT_EQ(std::u16string(info.shortName), u"Northern Light");
    EXPECT_EQ(std::u16string(info.name), u"Northern Lights Rover");
    EXPECT_EQ(DB_setTeam(&info, 99), 0);
}

TEST_F(TeamFixture, CreatingTeamsTakesTheFirstFreeIdFrom5000)
{
    bindLeague(league(2));
    TeamInfo info;
    // An id of 0 asks for the next free one, so three calls in a row must give three consecutive
    // ids.
    for (uint32_t want : {5000u, 5001u, 5002u}) {
        ASSERT_EQ(DB_createTeam(&info, 0), 1);
        EXPECT_EQ(info.id, want);
    }
    ASSERT_EQ(DB_createTeam(&info, 0), 1);
    EXPECT_EQ(info.id, 5003);
    EXPECT_EQ(info.editState, 2);
    EXPECT_EQ(info.money, 10000u);
    EXPECT_EQ(info.attr[7], 1);
    EXPECT_EQ(info.attr[18], 2);
    EXPECT_EQ(info.attr[17], 3);
    EXPECT_EQ(info.attr[16], 5);
    EXPECT_EQ(info.attr[45], 10);
    EXPECT_EQ(std::u16string(info.name), u"none");
    EXPECT_EQ(DB_createTeam(&info, 5001), 0) << "a taken id";
    // With only 5001 left, the next free id is 5000.
    DB_resetTeam(5000);
    DB_resetTeam(5002);
    DB_resetTeam(5003);
    ASSERT_EQ(DB_createTeam(&info, 0), 1);
    EXPECT_EQ(info.id, 5000);
    // Teams 5001 and 5000 are left. No reset tables are bound here, since deleting a created team
    // needs no image copy; its name record goes too, as the next check shows.
    EXPECT_EQ(DB_table(DBT_TEAM)->changedCount, 2);
    EXPECT_EQ(DB_table(DBT_TEAM_NAME)->changedCount, 2);
}

TEST_F(TeamFixture, GroupsRefuseTheSixtyFifthChildAndDuplicates)
{
    std::vector<SquadSpec> teams;
    for (int t = 1; t <= 66; t++)
        teams.push_back({(uint16_t)t, 0});
    // The second argument is the number of groups. Of the 66 teams, group 1 takes the first 64,
    // its limit, which leaves 65 free for the additions below.
    bindLeague(teams, 2);
    GroupInfo g;
    ASSERT_EQ(DB_getGroup(&g, 1), 1);
    EXPECT_EQ(g.childCount, 64);
    EXPECT_EQ(DB_addTeamToGroup(1, 65), 0) << "the 65th child";
    EXPECT_EQ(DB_addTeamToGroup(2, 65), 1);
    EXPECT_EQ(DB_addTeamToGroup(2, 65), 0) << "already a child";
    EXPECT_EQ(DB_addTeamToGroup(2, 999), 0) << "no such team";
    EXPECT_EQ(DB_removeTeamFromGroup(1, 3), 1);
    ASSERT_EQ(DB_getGroup(&g, 1), 1);
    EXPECT_EQ(g.childCount, 63);
    // The children after the removed team move down one place, so team 4 now stands where team 3
    // was, and the freed last place is set to zero.
    EXPECT_EQ(g.children[2], 4);
    EXPECT_EQ(g.children[63], 0);
    EXPECT_EQ(g.editState, 1);
    // The same addition was refused above; it succeeds now that a place is free, and the team goes
    // to the end of the list.
    EXPECT_EQ(DB_addTeamToGroup(1, 65), 1);
    EXPECT_EQ(DB_listGroupTeams(1), 64);
    EXPECT_EQ(DB_listAt(DB_table(DBT_SORT_TEAM), 63), 65u);
}

TEST_F(TeamFixture, GroupListsAndCreatedGroups)
{
    bindLeague(league(3), 3);
    GroupInfo g;
    ASSERT_EQ(DB_createGroup(&g, 0), 1);
    EXPECT_EQ(g.id, 3000);
    EXPECT_EQ(std::u16string(g.name), u"none");
    // With this flag the child ids 1 and 2 name groups and not teams, so listing teams has to go
    // through the sub-groups.
    g.childrenAreGroups = 1;
    g.childCount = 2;
    g.children[0] = 1;
    g.children[1] = 2;
    DB_copyName(g.name, u"All of them", 32);
    ASSERT_EQ(DB_setGroup(&g, 3000), 1);
    // The argument 0 lists all groups, three bound and one created; a group id lists just the
    // sub-groups of that group.
    EXPECT_EQ(DB_listGroups(0), 4);
    EXPECT_EQ(DB_listGroups(3000), 2);
    EXPECT_EQ(DB_listUserGroups(), 1);
    EXPECT_EQ(DB_listFlaggedGroups(), 3);
    EXPECT_EQ(DB_listGroupTeams(3000), 3) << "the teams of the sub-groups";
    ASSERT_EQ(DB_getGroup(&g, 3000), 1);
    EXPECT_EQ(std::u16string(g.name), u"All of them");
    // A group that lists itself does not recurse without end.
    g.childCount = 3;
    g.children[2] = 3000;
    ASSERT_EQ(DB_setGroup(&g, 3000), 1);
    // Only lower bounds are checked, because what matters is that both calls return although group
    // 3000 contains itself.
    EXPECT_GT(DB_listGroups(3000), 2);
    EXPECT_GE(DB_listGroupTeams(3000), 3);
}

TEST_F(TeamFixture, ListFillersStopWhenTheListIsFull)
{
    std::vector<SquadSpec> teams;
    for (int t = 1; t <= 40; t++)
        teams.push_back({(uint16_t)t, 0});
    bindLeague(teams);
    TeamInfo info;
    for (int i = 0; i < 20; i++)
        ASSERT_EQ(DB_createTeam(&info, 0), 1);
    DbTable *list = DB_table(DBT_SORT_TEAM);
    const int keep = list->capacity;
    // Twelve is below both the 20 created teams and the 40 in the group, so each filler meets the
    // limit and must stop there without writing past it.
    list->capacity = 12;
    EXPECT_EQ(DB_listUserTeams(), 12);
    EXPECT_EQ(DB_listGroupTeams(1), 12);
    EXPECT_EQ(DB_listAppend(list, 1), 0);
    // Put back before the next counts, which would otherwise still be cut to 12.
    list->capacity = keep;
    EXPECT_EQ(DB_listUserTeams(), 20);
    // The created teams were never added to a group, so all 20 appear here as well.
    EXPECT_EQ(DB_listUngroupedUserTeams(), 20);
}

TEST_F(TeamFixture, SquadsOfCreatedTeamsOnly)
{
    bindLeague(league(2));
    TeamInfo info;
    EXPECT_EQ(DB_addToSquad(1, 9001), 0) << "an image team";
    ASSERT_EQ(DB_createTeam(&info, 0), 1);
    EXPECT_EQ(DB_addToSquad(info.id, 9001), 1);
    EXPECT_EQ(DB_addToSquad(info.id, 9001), 0);
    EXPECT_EQ(DB_addToSquad(info.id, 4242), 0) << "no such player";
    EXPECT_EQ(DB_addToSquad(info.id, 9002), 1);
    EXPECT_EQ(DB_removeFromSquad(info.id, 9001), 1);
    const uint8_t *rec = DB_teamAt(DB_teamPosition(info.id));
    EXPECT_EQ(DB_teamSquadCount(rec), 1);
    // Removing the first player moves the next one into his place, leaving no gap in the squad.
    EXPECT_EQ(bytes::getLE16(rec + TEAMREC_SQUAD), 9002);
}

TEST_F(TeamFixture, ResetsRevertModifiedAndDeleteCreatedRecords)
{
    bindLeague(league(4));
    // The reset tables are bound to the same image bytes the league was built from, which is where
    // a modified record gets its first state back.
    ASSERT_EQ(DB_bindResetTables(main_.data(), main_.size(), names_.data(), names_.size()), 1);
    TeamInfo info;
    // A team never changed is left as it is.
    ASSERT_EQ(DB_resetTeam(2), 1);
    ASSERT_EQ(DB_getTeam(&info, 2, 0), 1);
    EXPECT_EQ(info.editState, 0);
    EXPECT_EQ(std::u16string(info.name), u"Team C United");
    // A modified team gets its image record and name back.
    info.money = 7;
    DB_copyName(info.name, u"Renamed", 22);
    ASSERT_EQ(DB_setTeam(&info, 2), 1);
    const int imageNames = DB_table(DBT_TEAM_NAME)->imageCount;
    // A custom name takes a new record behind the image names. The reset must remove it again, or
    // unused names would pile up.
    EXPECT_EQ(DB_table(DBT_TEAM_NAME)->count, imageNames + 1);
    ASSERT_EQ(DB_resetTeam(2), 1);
    ASSERT_EQ(DB_getTeam(&info, 2, 0), 1);
    EXPECT_EQ(info.money, 50000u);
    EXPECT_EQ(info.editState, 0);
    EXPECT_EQ(std::u16string(info.name), u"Team C United");
    EXPECT_EQ(DB_table(DBT_TEAM_NAME)->count, imageNames);
    EXPECT_EQ(DB_table(DBT_TEAM)->changedCount, 0);

    // A created team listed by an edited group is replaced there by an
    // unedited team.
    ASSERT_EQ(DB_createTeam(&info, 0), 1);
    // Taking team 4 out leaves it as the one unedited team that group 1 lacks, so the replacement
    // drawn below has a single possible outcome despite being random.
    ASSERT_EQ(DB_removeTeamFromGroup(1, 4), 1);
    ASSERT_EQ(DB_addTeamToGroup(1, info.id), 1);
    RNG_seed(5);
    ASSERT_EQ(DB_resetTeam(info.id), 1);
    EXPECT_EQ(DB_getTeam(nullptr, info.id, 0), 0);
    GroupInfo g;
    ASSERT_EQ(DB_getGroup(&g, 1), 1);
    EXPECT_EQ(g.childCount, 4);
    EXPECT_EQ(g.children[3], 4) << "the only unedited team the group lacked";

    // Reverting one record: state 0 leaves everything, state 2 deletes.
    int index = 0, resetIndex = 0;
    EXPECT_EQ(DB_revertRecord(DBT_TEAM, DBT_TEAM_RESET, 3, &index, &resetIndex), 1);
    // Team 3 was never modified, so the call succeeds without a record to restore and reports -1
    // as its index.
    EXPECT_EQ(index, -1);
    EXPECT_EQ(DB_revertRecord(DBT_TEAM, DBT_TEAM_RESET, 77, &index, &resetIndex), 0);
    GroupInfo created;
    ASSERT_EQ(DB_createGroup(&created, 0), 1);
    const int groupsBefore = DB_table(DBT_GROUP)->changedCount;
    // A created group has no image copy to return to; reverting it deletes it and lowers the
    // changed count by one.
    EXPECT_EQ(DB_revertRecord(DBT_GROUP, DBT_GROUP_RESET, created.id, &index, &resetIndex), 1);
    EXPECT_EQ(DB_table(DBT_GROUP)->changedCount, groupsBefore - 1);
    EXPECT_EQ(DB_getGroup(nullptr, created.id), 0);
    DB_unbindResetTables();
}

TEST_F(TeamFixture, ReplacingATeamEndsWhenNoTeamIsLeftToDraw)
{
    bindLeague(league(2));
    // Every team is listed or edited: the group keeps one team fewer.
    TeamInfo info;
    ASSERT_EQ(DB_createTeam(&info, 0), 1);
    ASSERT_EQ(DB_addTeamToGroup(1, info.id), 1);
    // Teams 1 and 2 are already in the group and the third is the created one, so no candidate
    // remains. The result is 0, but the team is still taken out, leaving two children.
    EXPECT_EQ(DB_replaceTeamInGroups(info.id), 0);
    GroupInfo g;
    ASSERT_EQ(DB_getGroup(&g, 1), 1);
    EXPECT_EQ(g.childCount, 2);
}

TEST_F(TeamFixture, DroppingTheUsersRecordsLeavesTheImage)
{
    bindLeague(league(2));
    TeamInfo info;
    GroupInfo g;
    PlayerInfo p;
    ASSERT_EQ(DB_createTeam(&info, 0), 1);
    ASSERT_EQ(DB_createTeam(&info, 0), 1);
    ASSERT_EQ(DB_createGroup(&g, 0), 1);
    ASSERT_EQ(DB_createPlayer(&p, 0), 1);
    DB_dropUserTeams();
    DB_dropUserGroups();
    DB_dropUserPlayers();
    EXPECT_EQ(DB_table(DBT_TEAM)->count, 2);
    EXPECT_EQ(DB_table(DBT_TEAM)->changedCount, 0);
    // The name tables are checked too, since dropping only the teams or groups would leave their
    // custom names behind.
    EXPECT_EQ(DB_table(DBT_TEAM_NAME)->count, DB_table(DBT_TEAM_NAME)->imageCount);
    EXPECT_EQ(DB_table(DBT_GROUP)->count, 1);
    EXPECT_EQ(DB_table(DBT_GROUP_NAME)->count, DB_table(DBT_GROUP_NAME)->imageCount);
    EXPECT_EQ(DB_table(DBT_PLAYER)->count, DB_table(DBT_PLAYER)->imageCount);
    EXPECT_EQ(DB_table(DBT_PLAYER_NAME_LINK)->count, DB_table(DBT_PLAYER_NAME_LINK)->imageCount);
    EXPECT_EQ(DB_table(DBT_PLAYER)->changedCount, 0);
}

TEST_F(TeamFixture, MatchTeamsCloneAndDrop)
{
    bindLeague(league(2));
    uint32_t a = 0, b = 0;
    ASSERT_EQ(DB_cloneMatchTeams(1, 2, &a, &b), 1);
    EXPECT_EQ(a, 6001u);
    EXPECT_EQ(b, 6002u);
    TeamInfo src, clone;
    ASSERT_EQ(DB_getTeam(&src, 1, 0), 1);
    ASSERT_EQ(DB_getTeam(&clone, 6001, 0), 1);
    EXPECT_EQ(std::u16string(clone.name), std::u16string(src.name));
    EXPECT_EQ(clone.attr[TEAMATTR_SQUAD_SIZE], src.attr[TEAMATTR_SQUAD_SIZE]);
    // The clone must field the same eleven as its source, not merely have a squad of equal size.
    EXPECT_EQ(TeamFixture::elevenOf(clone.sheet), TeamFixture::elevenOf(src.sheet));
    EXPECT_EQ(TEAMSHEET_hasManageRecord(6001), 1);
    // Dropping removes the clones together with their manage records and names, so nothing of a
    // match stays in the tables.
    ASSERT_EQ(DB_dropMatchTeams(a, b), 1);
    EXPECT_EQ(DB_getTeam(nullptr, 6001, 0), 0);
    EXPECT_EQ(DB_getTeam(nullptr, 6002, 0), 0);
    EXPECT_EQ(TEAMSHEET_hasManageRecord(6001), 0);
    EXPECT_EQ(DB_table(DBT_TEAM_NAME)->count, DB_table(DBT_TEAM_NAME)->imageCount);
}

TEST_F(TeamFixture, RevertingATableRestoresEveryModifiedRecord)
{
    bindLeague(league(3));
    ASSERT_EQ(DB_bindResetTables(main_.data(), main_.size(), names_.data(), names_.size()), 1);
    TeamInfo info;
    // Team 2 is left unmodified on purpose; with the team created below, the changed count becomes
    // 2 + 1 = 3.
    for (uint32_t id : {1u, 3u}) {
        ASSERT_EQ(DB_getTeam(&info, id, 0), 1);
        info.money = 5;
        ASSERT_EQ(DB_setTeam(&info, id), 1);
    }
    ASSERT_EQ(DB_createTeam(&info, 0), 1);
    EXPECT_EQ(DB_table(DBT_TEAM)->changedCount, 3);
    // The result 4 equals the number of records in the table, three image teams and one created,
    // and not the two that are restored.
    EXPECT_EQ(DB_revertTable(DBT_TEAM, DBT_TEAM_RESET), 4);
    EXPECT_EQ(DB_table(DBT_TEAM)->changedCount, 1) << "the created team stays";
    for (uint32_t id : {1u, 3u}) {
        ASSERT_EQ(DB_getTeam(&info, id, 0), 1);
        EXPECT_EQ(info.money, 50000u);
        EXPECT_EQ(info.editState, 0);
    }
    // Without its image copy a modified record is left as it is.
    DB_unbindResetTables();
    ASSERT_EQ(DB_getTeam(&info, 2, 0), 1);
    info.money = 9;
    ASSERT_EQ(DB_setTeam(&info, 2), 1);
    int index = 0, resetIndex = 0;
    EXPECT_EQ(DB_revertRecord(DBT_TEAM, DBT_TEAM_RESET, 2, &index, &resetIndex), 0);
    // The modified record is still located in its own table, but the index into the reset table is
    // -1 because nothing is bound there. The call answers 0 and the money stays at 9.
    EXPECT_EQ(index, DB_teamPosition(2));
    EXPECT_EQ(resetIndex, -1);
    ASSERT_EQ(DB_getTeam(&info, 2, 0), 1);
    EXPECT_EQ(info.money, 9u);
}
