// Player match records.
#include "tournament/tmstats.h"

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/teamsheet.h"
#include "tournament/tm.h"
#include "tournament/tmplace.h"
#include "tournament/tmseason.h"

#include <algorithm>
#include <cstring>

namespace {

// Updates a player's record after a match, builds lists of teams and players, and finds the
// leading scorer. The type test here decides where cards bring a suspension. The list functions
// empty and refill the database's shared team or player list, so a result lasts only until that
// list is filled again. TM_findLeadingScorer goes through the player list, settles ties in the
// cup's scorer table and writes the winner to the statistics block.
bool suspends(int t)
{
    return (t >= 5 && t <= 20) || t == 25 || t == 26 || (t >= 28 && t <= 33) || (t >= 35 && t <= 47) ||
           (t >= 49 && t <= 58);
}

} // namespace

// The month counts from 0, so the loop adds the months before it: 1 March 2004 is month 2, day 1,
// giving 1 + 31 + 29 = 61.
int TM_statsDayOfYear(int year, int month, int day)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int n = day;
    for (int m = 0; m < month && m < 12; m++)
        n += m == 1 && year % 4 == 0 ? 29 : kDays[m];
    return n;
}

// Answers 1 when the match was entered in the record, and 0 when the player is banned or was
// sitting out a suspension; in those cases the goals and cards passed in are ignored.
int TM_recordPlayerMatch(ZDTM_CUP *, uint16_t player, uint16_t team, int goals, int yellowCards, int sentOff, int f,
                         int g, int year, int month, int day, int figure, int compType)
{
    PlayerStatsInfo st;
    const int index = DB_getPlayerStats(&st, team, player);
    // Leaves before anything is stored, so a banned player does not serve a suspension either.
    if (st.banned)
        return 0;
    if (st.suspension) {
        // He served his suspension by missing this match.
        st.suspension = 0;
        DB_setPlayerStats(&st, team, player, index);
        return 0;
    }
    // A negative goal count adds nothing, and the total stops at 2047.
    st.goals = (uint16_t)std::min(2047, st.goals + std::max(0, goals));
    st.condition = STATS_condition(g & 15, std::clamp(f, 0, 255), year & 3, TM_statsDayOfYear(year, month, day),
                                   std::clamp(figure, 0, 255));
    int yellow = std::max(0, yellowCards);
    int suspended = 0;
    if (suspends(compType)) {
        // A sending-off counts as one red and drops this match's yellows. Otherwise two yellows
        // suspend, and so does a single one that makes the stored count even: 3 becomes 4 with a
        // suspension, 2 becomes 3 without.
        if (sentOff) {
            suspended = 1;
            yellow = 0;
        } else if (yellow >= 2) {
            suspended = 1;
        } else if (yellow == 1 && (st.yellowCards & 1)) {
            suspended = 1;
        }
    }
    st.redCards = (uint8_t)std::min(15, st.redCards + (sentOff ? 1 : 0));
    st.yellowCards = (uint8_t)std::min(15, st.yellowCards + yellow);
    // Worked out from the capped counts, so it always agrees with them: 3 yellows and 1 red give
    // 5, and the highest value is 45.
    st.cardPoints = (uint8_t)(st.yellowCards + 2 * st.redCards);
    st.suspension = (uint8_t)suspended;
    DB_setPlayerStats(&st, team, player, index);
    return 1;
}

namespace {

DbTable *teamList()
{
    // Only the count is reset, which is enough for the appends to start over from the first entry.
    DbTable *list = DB_table(DBT_SORT_TEAM);
    list->count = 0;
    return list;
}

DbTable *playerList()
{
    DbTable *list = DB_table(DBT_SORT_PLAYER);
    list->count = 0;
    return list;
}

// Appends the keys of a team's sheet; false when the list is full.
bool appendSquad(DbTable *list, uint16_t team)
{
    TeamInfo info;
    // An empty slot, a bye or an unknown team counts as done, so the caller goes on with the next
    // team; false is kept for a full list.
    if (!team || team == TM_BYE || !DB_getTeam(&info, team, 0))
        return true;
    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(&info.sheet, listed, 0);
    // The key joins team and player, so a player on two sheets is listed once for each team.
    for (int i = 0; i < n; i++)
        if (!DB_listAppend(list, DB_makeStatsKey(team, listed[i].player)))
            return false;
    return true;
}

int userOrder(const ZDTM_COMP &comp, uint16_t team)
{
    for (int i = 0; i < comp.userTeamCount && i < TM_COMP_USER_TEAMS; i++)
        if (comp.userTeams[i] == team)
            return i;
    // One past the last valid index, so teams that are not the user's sort behind all user teams.
    return TM_COMP_USER_TEAMS;
}

int goalsOf(uint32_t key)
{
    PlayerStatsInfo st;
    DB_getPlayerStats(&st, DB_keyTeamId(key), DB_keyPlayerId(key));
    return st.goals;
}

} // namespace

int TM_listCompTeams(ZDTM_COMP *comp)
{
    DbTable *list = teamList();
    // Takes only the first-round groups, with empty slots and byes left out. A full list ends the
    // loop early, and the count returned is what fitted.
    const int groups = TM_firstRoundGroups(&comp->stage);
    for (int g = 0; g < groups; g++) {
        const ZDTM_GROUP &grp = comp->stage.groups[g];
        for (int i = 0; i < grp.teamCount && i < TM_GROUP_TEAMS; i++)
            if (grp.teams[i] && grp.teams[i] != TM_BYE && !DB_listAppend(list, grp.teams[i]))
                return list->count;
    }
    return list->count;
}

int TM_listAllTeams(ZDTM_CUP *)
{
    DbTable *list = teamList();
    for (int i = 0; i < TM_teamIndexCount(); i++)
        if (!DB_listAppend(list, TM_teamIndexAt(i)))
            break;
    return list->count;
}

int TM_listSeenTeams(ZDTM_CUP *cup)
{
    DbTable *list = teamList();
    // An unseen team is skipped and the loop goes on; only a failed append ends it. The statistics
    // save and load in tmstate.cpp both call this first, so its order, that of the team index,
    // matters to them.
    for (int i = 0; i < TM_teamIndexCount(); i++)
        if (TM_isTeamSeen(cup, TM_teamIndexAt(i)) && !DB_listAppend(list, TM_teamIndexAt(i)))
            break;
    return list->count;
}

int TM_listCompPlayers(ZDTM_COMP *comp)
{
    DbTable *list = playerList();
    const int groups = TM_firstRoundGroups(&comp->stage);
    for (int g = 0; g < groups; g++) {
        const ZDTM_GROUP &grp = comp->stage.groups[g];
        // Takes the team ids from the table rows, where TM_listCompTeams reads the teams array.
        for (int i = 0; i < grp.teamCount && i < TM_GROUP_TEAMS; i++)
            if (!appendSquad(list, grp.table[i].team))
                return list->count;
    }
    return list->count;
}

int TM_listAllPlayers(ZDTM_CUP *)
{
    DbTable *list = playerList();
    for (int i = 0; i < TM_teamIndexCount(); i++)
        if (!appendSquad(list, TM_teamIndexAt(i)))
            break;
    return list->count;
}

void TM_clearStatsFlag(PlayerStatsInfo *record)
{
    // Changes only the record passed in; storing it is left to the caller.
    if (record)
        record->matchSaved = 0;
}

uint32_t TM_findLeadingScorer(ZDTM_CUP *cup)
{
    uint8_t *block = TM_statsBlock();
    const int n = TM_listAllPlayers(cup);
    // The code below relies on this order putting the top scorer first and players level with him
    // right behind.
    DB_sortPlayerList(2);
    DbTable *list = DB_table(DBT_SORT_PLAYER);
    uint32_t leader = n ? DB_listAt(list, 0) : 0;
    const int top = leader ? goalsOf(leader) : 0;
    int level = 0;
    // Counts the run of players level with the leader, ten at most: goals of 7, 7, 7, 5 give 3. An
    // empty list gives 0 and skips the tie-break.
    while (level < std::min(n, 10) && goalsOf(DB_listAt(list, level)) == top)
        level++;
    if (level > 1) {
        // The scorer table: player id as the team, goals as goals for, his
        // team as home goals; ranked by goals, wins and the user teams.
        ZDTM_GROUP &t = cup->scorerTable;
        std::memset(&t, 0, sizeof t);
        t.teamCount = (uint8_t)level;
        t.rules.tieBreakerCount = 3;
        t.rules.tieBreakers[0] = 22;
        t.rules.tieBreakers[1] = 28;
        t.rules.tieBreakers[2] = 32;
        for (int i = 0; i < level; i++) {
            const uint32_t key = DB_listAt(list, i);
            t.table[i].team = (uint16_t)DB_keyPlayerId(key);
            t.table[i].goalsFor = (int16_t)goalsOf(key);
            // A team id above 32767 turns negative here and is restored by the cast to uint16_t
            // when read: 40000 is held as -25536.
            t.table[i].goalsHome = (int16_t)DB_keyTeamId(key);
        }
        const ZDTM_COMP &first = cup->comps[0];
        // Rows in the run have equal goals and won is left at 0, so the order of the user teams
        // decides, and the stable sort keeps list order after that.
        std::stable_sort(t.table, t.table + level, [&](const ZDTM_TEAMSTAT &a, const ZDTM_TEAMSTAT &b) {
            if (a.goalsFor != b.goalsFor)
                return (uint16_t)a.goalsFor > (uint16_t)b.goalsFor;
            if (a.won != b.won)
                return a.won > b.won;
            return userOrder(first, (uint16_t)a.goalsHome) < userOrder(first, (uint16_t)b.goalsHome);
        });
        leader = DB_makeStatsKey((uint16_t)t.table[0].goalsHome, t.table[0].team);
    }
    const DbTable *stats = DB_getStatsTable();
    // Only the goals are cleared here; name and team in the block keep their former contents, so a
    // reader must look at the goals first.
    if (!leader || !stats || !stats->records) {
        bytes::putLE32(block + TMSTATS_GOALS, 0);
        return leader;
    }
    PlayerInfo player;
    char16_t name[TMSTATS_NAME_CHARS] = {};
    // Stops one short of the room, so the name always ends in a zero; an unknown player leaves it
    // empty.
    if (DB_getPlayer(&player, DB_keyPlayerId(leader)))
        for (int i = 0; i + 1 < TMSTATS_NAME_CHARS && player.fullName[i]; i++)
            name[i] = player.fullName[i];
    // Writes the full width, zeros included, so nothing of a longer earlier name remains.
    for (int i = 0; i < TMSTATS_NAME_CHARS; i++)
        bytes::putLE16(block + TMSTATS_NAME + 2 * i, (uint16_t)name[i]);
    bytes::putLE32(block + TMSTATS_GOALS, (uint32_t)goalsOf(leader));
    bytes::putLE32(block + TMSTATS_TEAM, DB_keyTeamId(leader));
    return leader;
}
