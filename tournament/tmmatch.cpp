// The match of a competition fixture: its settings and sides before the
// match, its players' statistics after it.
#include "tournament/tmmatch.h"

#include "data/db.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "match/stats.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmadvance.h"
#include "tournament/tmplace.h"
#include "tournament/tmquery.h"
#include "tournament/tmrank.h"
#include "tournament/tmsave.h"
#include "tournament/tmseason.h"
#include "tournament/tmseasonend.h"
#include "tournament/tmstate.h"
#include "tournament/tmstats.h"
#include "tournament/tmtable.h"
#include "tournament/tmtree.h"

#include <cstring>

namespace {

// Carries values between the steps of the setup and on to TM_updatePlayerStatsAfterMatch, which
// takes the remembered time of day from here.
TMMatchContext g_context;
// The match copies of a one-off stage's teams, dropped after the match.
uint32_t g_clones[2];

GameOptions *options() { return OPTIONS_getCurrent(); }
MatchTeam &side(int s) { return MATCHSETUP_sides[s & 1]; }

// The special teams: categories 1 (the first eight) to 5 by list position.
const uint16_t kSpecialTeams[42] = {1310, 1072, 1420, 1316, 1074, 1081, 1315, 1071, 1075, 1419, 1078,
                                    984,  988,  1462, 1314, 1421, 1080, 1077, 1418, 1429, 1083, 1309,
                                    1084, 1423, 996,  1424, 1425, 1313, 1308, 1085, 1426, 1430, 1097,
                                    1088, 1095, 1076, 1422, 1079, 1073, 1082, 1428, 1427};

// League codes: a team listed in the first group gets the second.
const uint16_t kLeagueCodes[16][2] = {{15, 13}, {21, 19}, {18, 16}, {33, 31}, {27, 25}, {52, 50},
                                      {55, 53}, {39, 39}, {6, 4},   {191, 189}, {58, 56}, {30, 28},
                                      {82, 80}, {43, 41}, {12, 10}, {83, 83}};

bool typeIn(int t, int lo, int hi) { return t >= lo && t <= hi; }
// Type 12 is left out on purpose of the range: it has its own branches in the functions below.
bool nationalSeason(int t) { return typeIn(t, 5, 11) || typeIn(t, 13, 19) || t == 25 || t == 26; }

// A competition number past the last falls back to competition 0.
ZDTM_COMP *currentComp(ZDTM_CUP *cup) { return TM_getComp(cup, cup->curComp < TM_COMPS ? cup->curComp : 0); }

// Compares neither weekday nor kick-off, so an afternoon and an evening match of one day count as
// the same date.
bool sameDate(const ZDTM_SCHEDULE *a, const ZDTM_SCHEDULE *b)
{
    return TM_fixtureDay(a) == TM_fixtureDay(b) && TM_fixtureMonth(a) == TM_fixtureMonth(b) &&
           TM_fixtureYear(a) == TM_fixtureYear(b);
}

// The table row of a side's team in a group (a tie's two rows included).
const ZDTM_TEAMSTAT *rowOf(const ZDTM_GROUP *group, uint16_t team)
{
    for (int i = 0; i < group->teamCount && i < TM_GROUP_TEAMS; i++)
        if (group->table[i].team == team)
            return &group->table[i];
    // The team has no row in this table; callers test for null before they read any figures.
    return nullptr;
}

// The two flags are set but not cleared by compareSeries, so this must run first.
// TM_setSeriesFlags12 calls it for any competition type, and TM_setSeriesFlags20 relies on being
// called after that.
void clearSeries(GameOptions *o)
{
    OPTIONS_setSecondLeg(o, 0);
    OPTIONS_setLegFlag(o, 0);
    OPTIONS_setNeedsWinner(o, 0);
    for (int s = 0; s < 2; s++)
        side(s).tieFlagLevel = side(s).tieFlagDecides = 0;
}

// The third match of a best-of-three: level when the sides won one each,
// else the side behind must win it.
void compareSeries()
{
    // Uses the points that TM_copyTableFigures put on the sides. With 1 against 2 points, side 0
    // is behind and gets the deciding mark.
    if (side(0).points == side(1).points) {
        side(0).tieFlagLevel = side(1).tieFlagLevel = 1;
    } else {
        side(side(0).points < side(1).points ? 0 : 1).tieFlagDecides = 1;
    }
}

// Two of the three matches are played, so the coming one is the third.
bool bestOfThreeDecider(const ZDTM_STAGE *stage, const ZDTM_GROUP *group)
{
    return stage->stageType == TM_STAGE_TREE && group->fixtureCount == 3 && group->fixturesPlayed == 2;
}

} // namespace

TMMatchContext *TM_matchContext() { return &g_context; }

// The query puts its result into the shared DBT_SORT_TEAM table and answers the count, so a caller
// should not be walking that list itself while it calls this.
int TM_groupListsTeam(int group, uint16_t team)
{
    const int n = DB_listGroupTeams((uint32_t)group);
    DbTable *list = DB_table(DBT_SORT_TEAM);
    for (int i = 0; i < n; i++)
        if (DB_listAt(list, i) == team)
            return 1;
    return 0;
}

// Stages of these types have no scheduled fixture: TM_matchTeam takes their teams from the forced
// team or the user teams, and the setup works with a null fixture.
int TM_isNonFixtureStage(int stageType) { return stageType >= 5 && stageType <= 10 ? 1 : 0; }

// Narrower than nationalSeason, which also takes types 25 and 26. Answers 0 without a cup.
int TM_isNationalLeagueType(ZDTM_CUP *cup)
{
    return cup && (typeIn(cup->compType, 5, 11) || typeIn(cup->compType, 13, 19)) ? 1 : 0;
}

int TM_classicCategory(uint16_t team)
{
    // The position in the list decides, so reordering it changes categories. Team 1075 stands at
    // index 8, the first of category 2; indexes 17, 32 and 37 open the next three.
    for (int i = 0; i < 42; i++)
        if (kSpecialTeams[i] == team)
            return i < 8 ? 1 : i < 17 ? 2 : i < 32 ? 3 : i < 37 ? 4 : 5;
    return 0;
}

void TM_setClassicCategories(uint16_t home, uint16_t away)
{
    const int h = TM_classicCategory(home), a = TM_classicCategory(away);
    side(0).teamClass = h;
    side(1).teamClass = a;
    // Just raises the option; TM_setupFixtureMatch has set it back to 0 before.
    if (h || a)
        OPTIONS_setReserved3(options(), 1);
}

void TM_setRivalryMarks(uint16_t home, uint16_t away)
{
    // The groups that list the rivals of a team hold the team itself too.
    g_context.rivalryMark = 0;
    // Both teams must be listed. Group 39 is tried first, so it wins when both groups hold the
    // pair.
    if (TM_groupListsTeam(39, home) && TM_groupListsTeam(39, away))
        g_context.rivalryMark = 39;
    else if (TM_groupListsTeam(33, home) && TM_groupListsTeam(33, away))
        g_context.rivalryMark = 33;
}

// Each row costs a database query, and the first group that lists the team decides, so the order
// of the rows matters. A team in none of them gets 0.
int TM_getTeamLeagueCode(uint16_t team)
{
    for (const auto &pair : kLeagueCodes)
        if (TM_groupListsTeam(pair[0], team))
            return pair[1];
    return 0;
}

int TM_sideFlag(int s) { return s == 0 || s == 1 ? g_context.sideFlag[s] : 0; }

uint16_t TM_matchTeam(ZDTM_CUP *cup, int home)
{
    if (!cup)
        return 0;
    ZDTM_COMP *comp = currentComp(cup);
    const int s = comp->stage.stageType;
    if (TM_isNonFixtureStage(s)) {
        // A forced team is answered for either side.
        if (cup->forcedTeam)
            return cup->forcedTeam;
        const ZDTM_COMP &first = cup->comps[0];
        if (!first.userTeamCount)
            return 0;
        // Type 8, or a competition with a single user team, gives the first user team for both
        // sides; otherwise the second user team is the away side.
        return home || s == 8 || first.userTeamCount < 2 ? first.userTeams[0] : first.userTeams[1];
    }
    const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup);
    return f ? (home ? f->home : f->away) : 0;
}

void TM_setPlayerMatchFlags(ZDTM_CUP *cup, uint16_t home, uint16_t away)
{
    const uint16_t teams[2] = {home, away};
    for (int s = 0; s < 2; s++) {
        uint32_t &flags = side(s).flags;
        // Bits 13 to 22 are rebuilt from the participant status, so they are cleared first and
        // stay clear outside the national seasons.
        flags &= ~(0x3FFu << 13);
        if (nationalSeason(cup->compType)) {
            const int status = TM_participantStatus(teams[s]);
            const uint32_t bits = (uint32_t)status;
            if (TM_season()->seasonNumber != 0 && (bits & 1))
                flags |= 1u << 13;
            // Status bits 1 to 9 move to flags 14 to 22. A status of 5 sets flag 15 through its
            // bit 2, and flag 13 through its bit 0 unless this is season number 0.
            flags |= ((bits >> 1) & 0x1FF) << 14;
        }
        flags &= ~(1u << 12);
        // In these types bit 11 is set on both sides, and bit 12 just when the current fixture has
        // a match kind other than 0.
        if (typeIn(cup->compType, 44, 46)) {
            if (TM_getMatchKind(cup, currentComp(cup)->curFixture))
                flags |= 1u << 12;
            flags |= 1u << 11;
        }
    }
}

void TM_setRecentForm(ZDTM_CUP *cup, uint16_t home, uint16_t away)
{
    const uint16_t teams[2] = {home, away};
    for (int s = 0; s < 2; s++) {
        MatchTeam &m = side(s);
        // A stage kind other than 0 has no form to show: the results and the six possible
        // positions are set to 0 instead of the -1 or old values.
        if (TM_getStageKind(cup, cup->curComp) != 0) {
            for (int32_t &v : m.formPoints)
                v = 0;
            m.posIfWinA = m.posIfLossA = m.posIfDrawA = m.posIfWinB = m.posIfLossB = m.posIfDrawB = 0;
            continue;
        }
        TM_getFormResults(cup, teams[s], 5, m.formPoints);
    }
    // Done once after both sides have their results, and under the same condition as the form
    // itself.
    if (TM_getStageKind(cup, cup->curComp) == 0)
        FETM_restoreMatchPositions();
}

// Clears just the records it refills, not the whole side, because the setup has already stored
// flags, form and league codes there.
void TM_loadMatchSides(uint16_t home, uint16_t away)
{
    const uint16_t teams[2] = {home, away};
    for (int s = 0; s < 2; s++) {
        MatchTeam &m = side(s);
        std::memset(&m.team, 0, sizeof m.team);
        std::memset(&m.sheet, 0, sizeof m.sheet);
        std::memset(m.squad, 0, sizeof m.squad);
        std::memset(m.matchStats, 0, sizeof m.matchStats);
        m.teamId = teams[s];
        m.squadCount = 0;
        if (!m.onPitch)
            m.onPitch = MATCHTEAM_MAX_ON_PITCH;
        // A team that cannot be read leaves its side with empty records and a squad of 0, and the
        // other side is still loaded.
        if (DB_getTeam(&m.team, teams[s], 0) != 1)
            continue;
        TEAMSHEET_getWithSet(&m.sheet, teams[s], 0, 0, 0);
        LineupEntry listed[SHEET_MAX_CANDIDATES];
        const int count = TEAMSHEET_listPlayers(&m.sheet, listed, 0);
        int members = 0;
        for (int i = 0; i < count && members < MATCHTEAM_MAX_SQUAD; i++) {
            // The three reserve slots are left out of the match squad.
            if (listed[i].slot >= SLOT_RESERVE && listed[i].slot <= SLOT_RESERVE + 2)
                continue;
            if (!listed[i].player || DB_getPlayer(&m.squad[members], listed[i].player) != 1) {
                // Member entries are filled in place before the read is known to have worked.
                // Clearing the entry without moving on lets the next player take it, so the squad
                // has no holes.
                std::memset(&m.squad[members], 0, sizeof m.squad[members]);
                continue;
            }
            DB_getPlayerStats(&m.matchStats[members], teams[s], listed[i].player);
            // The ids are written after the read, so they are right whatever the read left in the
            // record.
            m.matchStats[members].playerId = listed[i].player;
            m.matchStats[members].teamId = teams[s];
            members++;
        }
        m.squadCount = members;
        // The sheet's active tactic set is the first; the engine word follows it.
        m.engineWord = m.sheet.option7 <= 2 ? m.sheet.option7 : 0;
        m.sheet.activeSet = 0;
    }
    // The match's two team ids, as a side built for a quick match gives
    // them: the kit choice, the replays and the commentary read them.
    TEAMSHEET_setMatchTeams(home, away);
}

// Works from the sheet and the statistics that TM_loadMatchSides stored, so it has to run after
// it. Unlike that function it also takes in the reserve slots.
void TM_summariseSquads(ZDTM_CUP *, uint16_t home, uint16_t away)
{
    const uint16_t teams[2] = {home, away};
    for (int s = 0; s < 2; s++) {
        MatchTeam &m = side(s);
        m.topScorer = m.topScorerTally = m.topWeighted = m.topWeightedCount = 0;
        m.squadInjured = m.squadKinds = m.squadFourBit = 0;
        LineupEntry listed[SHEET_MAX_CANDIDATES];
        const int count = TEAMSHEET_listPlayers(&m.sheet, listed, 0);
        int member = 0;
        bool anyScorer = false, anyWeighted = false;
        for (int i = 0; i < count; i++) {
            if (!listed[i].player)
                continue;
            const bool reserve = listed[i].slot >= SLOT_RESERVE && listed[i].slot <= SLOT_RESERVE + 2;
            PlayerStatsInfo st;
            // The squad's statistics are in the order of the sheet list, minus the players left
            // out, so a single index moving forward finds them. A player who does not match it is
            // read from the database.
            if (!reserve && member < m.squadCount && m.matchStats[member].playerId == listed[i].player)
                st = m.matchStats[member++];
            else
                DB_getPlayerStats(&st, teams[s], listed[i].player);
            // The first player is taken even with no goals, and after that just a higher tally
            // replaces him. With tallies 3, 5 and 5 the second player stands.
            if (!anyScorer || st.goals > m.topScorerTally) {
                m.topScorer = listed[i].player;
                m.topScorerTally = st.goals;
                anyScorer = true;
            }
            if (!anyWeighted || st.cardPoints > m.topWeightedCount) {
                m.topWeighted = listed[i].player;
                m.topWeightedCount = st.cardPoints;
                anyWeighted = true;
            }
            if (STATS_injuryDays(st.condition))
                m.squadInjured++;
            if (STATS_injuryKind(st.condition))
                m.squadKinds++;
            // Reserves are not counted here, while the two injury counts above include them.
            if (!reserve && (st.yellowCards & 15))
                m.squadFourBit++;
        }
    }
}

void TM_setVenueAndTime(ZDTM_CUP *, const ZDTM_SCHEDULE *fixture, int stageType)
{
    GameOptions *o = options();
    // Reads the home side's team record, so TM_loadMatchSides must have run.
    OPTIONS_setMatchStadium(o, side(0).team.attr[TEAMATTR_STADIUM]);
    if (TM_isNonFixtureStage(stageType) || !fixture)
        return;
    // Codes 1 and 2, which the generated fixtures use, also change the general time of day; codes
    // 0 and 3 touch the match's own setting alone. The setup remembers the general one beforehand
    // so that it can be put back after the match.
    switch (TM_fixtureTimeCode(fixture)) {
    case 0: OPTIONS_setMatchTimeOfDay(o, 0); break;
    case 1:
        OPTIONS_setTimeOfDay(o, 0);
        OPTIONS_setMatchTimeOfDay(o, 0);
        break;
    case 2:
        OPTIONS_setTimeOfDay(o, 1);
        OPTIONS_setMatchTimeOfDay(o, 1);
        break;
    case 3: OPTIONS_setMatchTimeOfDay(o, 1); break;
    default: break;
    }
}

void TM_copyTableFigures(ZDTM_COMP *, const ZDTM_STAGE *stage, const ZDTM_GROUP *group, uint16_t home,
                         uint16_t away)
{
    const uint16_t teams[2] = {home, away};
    const int type = stage->stageType;
    for (int s = 0; s < 2; s++) {
        const ZDTM_TEAMSTAT *row = rowOf(group, teams[s]);
        // A side without a row keeps the zeros that the setup gave it.
        if (!row)
            continue;
        MatchTeam &m = side(s);
        if (type == TM_STAGE_TREE || type == TM_STAGE_SCRIPTED) {
            m.points = row->points;
        } else if (type == TM_STAGE_GROUPS || type == TM_STAGE_LEAGUE) {
            // The position is the row's index plus one, so it is as good as the order the table is
            // in at this moment.
            m.tablePosition = (int32_t)(row - group->table) + 1;
            m.points = row->points;
            m.goalsAgainst = row->goalsAgainst;
            m.goalsFor = row->goalsFor;
            m.gamesPlayed = row->played;
            m.won = row->won;
            m.lost = row->lost;
            m.drawn = row->drawn;
        }
    }
}

void TM_setSeasonFigures(ZDTM_CUP *cup, ZDTM_COMP *, const ZDTM_GROUP *group, uint16_t, uint16_t)
{
    const int t = cup->compType;
    if (typeIn(t, 1, 3) || t == 34 || t == 59 || TM_getStageKind(cup, cup->curComp) != 0)
        return;
    // Each team meets all the others matchNum times: 20 teams over two legs make 2 * 19 = 38
    // matches. The types below have fixed numbers in place of this product.
    int matches = group->matchNum * (group->teamCount - 1);
    if (t == 10 || t == 16)
        matches = 38;
    else if (t == 12)
        matches = 32;
    else if (t == 20)
        matches = 27;
    for (int s = 0; s < 2; s++) {
        MatchTeam &m = side(s);
        m.gamesInSeason = matches;
        m.teamsInTable = group->teamCount;
        // The coming match is the team's last of the season. This needs the games played from
        // TM_copyTableFigures, which therefore runs first. Bit 9 lies outside the bits that
        // TM_clearSideFlags removes later.
        if (matches == m.gamesPlayed + 1)
            m.flags |= 1u << 9;
        else
            m.flags &= ~(1u << 9);
    }
}

void TM_setCompetitionTier(ZDTM_CUP *cup)
{
    GameOptions *o = options();
    FETM_noteSecondComp();
    // Set first as the default; a branch below changes it where the type has another tier. In a
    // national season, competition 0 changes the code and keeps the 5.
    OPTIONS_setCompetitionTier(o, 5);
    const int t = cup->compType;
    if (typeIn(t, 5, 11) || typeIn(t, 13, 19) || t == 25) {
        // The season's part: the league, its cup, the continental cup.
        switch (cup->curComp) {
        case 0: OPTIONS_setCompetitionCode(o, 0); break;
        case 1: OPTIONS_setCompetitionTier(o, 3); break;
        case 2: {
            const int status = TM_getContinentalStatus();
            // The tier follows the continental status for 1 and 2, and any other status keeps 5.
            OPTIONS_setCompetitionTier(o, status == 1 ? 1 : status == 2 ? 2 : 5);
            break;
        }
        default: break;
        }
    } else if (t == 12) {
        OPTIONS_setCompetitionCode(o, 10);
        OPTIONS_setCompetitionTier(o, 3);
    } else if (t == 20) {
        OPTIONS_setCompetitionCode(o, 19);
        OPTIONS_setCompetitionTier(o, cup->comps[0].stageIndex == 2 ? 5 : 3);
    } else if (t == 35) {
        OPTIONS_setCompetitionTier(o, 0);
    } else if (t == 36) {
        OPTIONS_setCompetitionTier(o, 1);
    } else if (t == 37 || t == 58) {
        OPTIONS_setCompetitionTier(o, 2);
    } else if (t == 56 || t == 57) {
        OPTIONS_setCompetitionTier(o, 4);
    }
}

int TM_setSeriesFlags12(ZDTM_CUP *cup, const ZDTM_STAGE *stage, const ZDTM_GROUP *group)
{
    GameOptions *o = options();
    // Comes before the type test so that marks of an earlier match do not linger in the other
    // types.
    clearSeries(o);
    if (cup->compType != 12)
        return 0;
    // For type 12 this holds in any stage, not just in the tree.
    OPTIONS_setNeedsWinner(o, 1);
    if (stage->stageType != TM_STAGE_TREE)
        return 0;
    // A tie that is not a series of three has no wins to compare, so both sides are marked level.
    if (group->fixtureCount != 3) {
        side(0).tieFlagLevel = side(1).tieFlagLevel = 1;
        return 0;
    }
    if (group->fixturesPlayed != 2)
        return 0;
    OPTIONS_setSecondLeg(o, 1);
    OPTIONS_setLegFlag(o, 1);
    compareSeries();
    return 1;
}

int TM_setSeriesFlags20(ZDTM_CUP *cup, const ZDTM_STAGE *stage, const ZDTM_GROUP *group)
{
    if (cup->compType != 20 || !bestOfThreeDecider(stage, group))
        return 0;
    OPTIONS_setSecondLeg(options(), 1);
    compareSeries();
    return 1;
}

// Leg 3 stands for a match that belongs to no series. Two fixtures give legs 0 and 1, and three
// give legs 0, 1 and 2 by the matches already played.
void TM_setLegAndAggregate(const ZDTM_STAGE *stage, const ZDTM_GROUP *group, uint16_t home, uint16_t away)
{
    GameOptions *o = options();
    int leg = 3;
    if (stage->stageType == TM_STAGE_TREE || stage->stageType == TM_STAGE_SCRIPTED) {
        if (group->fixtureCount == 2)
            leg = group->fixturesPlayed == 0 ? 0 : 1;
        else if (group->fixtureCount == 3)
            leg = group->fixturesPlayed <= 2 ? group->fixturesPlayed : 3;
    }
    OPTIONS_setLeg(o, leg);
    if (leg == 0 || leg == 3)
        return;
    const uint16_t teams[2] = {home, away};
    for (int s = 0; s < 2; s++) {
        const ZDTM_TEAMSTAT *row = rowOf(group, teams[s]);
        // The goals come from the tie's table row, which covers the legs played so far. A first
        // leg has nothing to carry and has returned above.
        side(s).carriedGoals = row ? row->goalsFor : 0;
    }
}

void TM_setRoundKind(ZDTM_CUP *cup, ZDTM_COMP *comp, const ZDTM_STAGE *stage, uint16_t, uint16_t, int compIndex)
{
    GameOptions *o = options();
    const int t = cup->compType, st = stage->stageType;
    const int round = TM_getPlayoffRound(cup);
    // Play-off rounds 1 to 5 become kinds 3 to 7, so round 4 gives 6; a round outside the range
    // gives 0.
    const int byRound = round >= 1 && round <= 5 ? round + 2 : 0;
    int kind = -1; // -1: nothing set
    // League matches are kind 1, apart from stage 2 of competition 2 with a continental status of
    // 2.
    const int league = (compIndex == 2 && TM_getContinentalStatus() == 2 && comp->stageIndex == 2) ? 2 : 1;
    if (typeIn(t, 5, 20) || t == 25 || t == 26 || t == 33 || t == 47) {
        kind = st == TM_STAGE_TREE ? byRound : st == TM_STAGE_SCRIPTED ? 0 : league;
    } else if (t == 28 || t == 32 || t == 35 || t == 40 || t == 41 || typeIn(t, 43, 46) || typeIn(t, 49, 55)) {
        kind = st == TM_STAGE_GROUPS ? 1 : st == TM_STAGE_TREE ? byRound : -1;
    } else if (t == 36) {
        kind = st == TM_STAGE_GROUPS ? 1 : st == TM_STAGE_TREE ? byRound : st == TM_STAGE_SCRIPTED ? 0 : -1;
    } else if (t == 37) {
        kind = st == TM_STAGE_GROUPS ? (comp->stageIndex == 2 ? 2 : 1)
               : st == TM_STAGE_TREE ? byRound
               : st == TM_STAGE_SCRIPTED ? 0
                                          : -1;
    } else if (t == 38 || t == 39 || t == 42) {
        kind = st == TM_STAGE_GROUPS ? 1 : (st == TM_STAGE_TREE || st == TM_STAGE_SCRIPTED) ? 0 : -1;
    } else if (t == 56 || t == 57) {
        kind = st == TM_STAGE_TREE ? byRound : -1;
    }
    // A type or stage that no branch covers leaves the option at the 0 set early in
    // TM_setupFixtureMatch.
    if (kind >= 0)
        OPTIONS_setRoundKind(o, kind);
}

// Goes by date, not by index: a fixture on the same day as the first or last one of the order
// counts with it. When the whole order lies on one day, the first-day answer wins.
void TM_setFixturePosition(ZDTM_CUP *cup, ZDTM_COMP *comp, const ZDTM_SCHEDULE *fixture, int stageType,
                           int compIndex)
{
    if (TM_isNonFixtureStage(stageType) || !fixture)
        return;
    const ZDTM_SCHEDULE *first = TM_getFixture(cup, compIndex, 0);
    const ZDTM_SCHEDULE *last = TM_getFixture(cup, compIndex, comp->fixtureOrderCount - 1);
    GameOptions *o = options();
    if (first && sameDate(fixture, first)) {
        // Type 12 sets nothing on its first and last dates, so the option keeps its previous value
        // there.
        if (cup->compType != 12)
            OPTIONS_setFixturePosition(o, 0);
    } else if (last && sameDate(fixture, last)) {
        if (cup->compType != 12)
            OPTIONS_setFixturePosition(o, 2);
    } else {
        OPTIONS_setFixturePosition(o, 1);
    }
}

void TM_resetTieContext(ZDTM_CUP *cup)
{
    const int t = cup->compType;
    ZDTM_COMP *comp = currentComp(cup);
    const ZDTM_GROUP &group = comp->stage.groups[comp->fixtureGroup % TM_GROUPS];
    // The coming match is the group's last one.
    const bool lastOfGroup = group.fixtureCount == group.fixturesPlayed + 1;
    const int round = TM_getPlayoffRound(cup);
    const bool playoff = round >= 1 && round <= 5;
    if (typeIn(t, 1, 4) || t == 33 || t == 59) {
        g_context.tieHistory = 0;
    } else if (nationalSeason(t)) {
        // For a national season the tie counts as a cup tie in competition 2, or in competition 1
        // once its stage index has reached the stage count.
        const bool inCup = (cup->curComp == 2) || (cup->curComp == 1 && comp->stageIndex >= comp->stageCount);
        if (lastOfGroup && inCup && playoff)
            g_context.tieHistory = 0;
    } else if (t == 12 || t == 20 || typeIn(t, 28, 32) || typeIn(t, 35, 47) || typeIn(t, 49, 58)) {
        if (lastOfGroup && playoff)
            g_context.firstLeg[0] = g_context.firstLeg[1] = 0;
        const int stage = comp->stageIndex;
        if (((t == 36 || t == 37 || t == 56 || t == 57) && stage == 0) || ((t == 38 || t == 42) && stage == 1))
            g_context.tieHistory = 0;
        if (t == 20 && group.fixturesPlayed == 1 && (round == 4 || round == 5)) {
            // The side that leads after the first leg.
            const int lead = side(0).carriedGoals - side(1).carriedGoals;
            // Clears the mark of the leading side: carried goals of 3 against 1 give a lead of 2
            // and reset entry 0. The goals come from TM_setLegAndAggregate, so that call has to
            // precede this one.
            if (lead != 0)
                g_context.firstLeg[lead > 0 ? 0 : 1] = 0;
        }
    }
}

void TM_clearSideFlags(ZDTM_CUP *cup)
{
    const int t = cup->compType;
    if (typeIn(t, 5, 20) || t == 25 || t == 26 || t == 33)
        for (int s = 0; s < 2; s++)
            side(s).flags &= ~0x1FFu;
}

// The order of the calls matters: the sides are wiped before anything is stored in them, the
// squads are loaded before their venue and summary are derived, and the table figures are copied
// before the season, series and leg steps read them.
void TM_setupFixtureMatch(ZDTM_CUP *cup)
{
    GameOptions *o = options();
    ZDTM_COMP *comp = currentComp(cup);
    const int compIndex = comp->index;
    const ZDTM_STAGE *stage = &comp->stage;
    const int s = stage->stageType;
    const int t = cup->compType;
    ZDTM_GROUP *group = &comp->stage.groups[comp->fixtureGroup % TM_GROUPS];
    const bool oneOff = TM_isNonFixtureStage(s);
    ZDTM_SCHEDULE *fixture = oneOff ? nullptr : TM_getCurrentFixture(cup);

    // The game mode of a competition match.
    const int kept = OPTIONS_getGameMode(o);
    g_context.rememberedMode = 0;
    // A league stage keeps its game mode. The mode set here is turned into 35 after the match by
    // TM_updatePlayerStatsAfterMatch.
    if (OPTIONS_getModeSubClass(o) == 0 && s != TM_STAGE_LEAGUE) {
        g_context.rememberedMode = kept;
        OPTIONS_setGameMode(o, 36);
    }
    if ((t == 20 && comp->stageIndex != 2) || (t == 12 && comp->stageIndex == 1))
        OPTIONS_setGameMode(o, 9);
    // Has to be read before TM_setVenueAndTime, which may overwrite it.
    g_context.rememberedTime = OPTIONS_getTimeOfDay(o);

    OPTIONS_setRoundKind(o, 0);
    OPTIONS_setPrevRoundKind(o, 8);
    OPTIONS_setDecisionFlag(o, 0);
    OPTIONS_setContextNumber(o, 99);
    OPTIONS_setReserved3(o, 0);
    cup->interruptedMatch = 0;
    g_context.kickoff = g_context.month = g_context.day = 0;

    uint16_t home = TM_matchTeam(cup, 1), away = TM_matchTeam(cup, 0);
    for (int k = 0; k < 2; k++) {
        MatchTeam &m = side(k);
        // The number on the pitch is the one value that outlives the clearing of the side; a 0
        // becomes the maximum.
        const int onPitch = m.onPitch;
        std::memset(&m, 0, sizeof m);
        m.onPitch = onPitch ? onPitch : MATCHTEAM_MAX_ON_PITCH;
        m.levelTarget = -1;
        m.trailTarget = m.leadTarget = -1;
        for (int32_t &v : m.formPoints)
            v = -1;
    }
    // Asked with the real team ids, as are the categories and league codes below, because the ids
    // may be exchanged for those of match copies further down.
    TM_setRivalryMarks(home, away);
    if (oneOff) {
        if (s == 5 || s == 8)
            TM_setClassicCategories(home, away);
        side(0).teamGroup = TM_getTeamLeagueCode(home);
        side(1).teamGroup = TM_getTeamLeagueCode(away);
        uint32_t a = home, b = away;
        // From here on home and away name the copies, so the squads are loaded from them. If the
        // copying fails the original teams play and the two zeros tell the clean-up that there is
        // nothing to drop.
        if (DB_cloneMatchTeams(home, away, &a, &b) == 1) {
            g_clones[0] = a;
            g_clones[1] = b;
            home = (uint16_t)a;
            away = (uint16_t)b;
        } else {
            g_clones[0] = g_clones[1] = 0;
        }
    } else if (fixture) {
        g_context.kickoff = TM_fixtureTimeCode(fixture);
        g_context.month = TM_fixtureMonth(fixture);
        g_context.day = TM_fixtureDay(fixture);
        side(0).teamGroup = TM_getTeamLeagueCode(home);
        side(1).teamGroup = TM_getTeamLeagueCode(away);
        TM_setClassicCategories(home, away);
        OPTIONS_setContextKind(o, TM_season()->relegationCount);
        const int status = TM_season()->continentalStatus;
        // Marked just for a national league type with a continental status of 1 or 2.
        OPTIONS_setContextMark(o, TM_isNationalLeagueType(cup) && (status == 1 || status == 2) ? 32 : 0);
        TM_setPlayerMatchFlags(cup, home, away);
        TM_setRecentForm(cup, home, away);
    }

    // The team records' flags.
    const uint16_t teams[2] = {home, away};
    TeamInfo info[2];
    for (int k = 0; k < 2; k++) {
        // Cleared first so that a team that cannot be read gives a flag of 0.
        std::memset(&info[k], 0, sizeof info[k]);
        DB_getTeam(&info[k], teams[k], 0);
        g_context.sideFlag[k] = (info[k].byteA & 3) ? 1 : 0;
    }

    TM_loadMatchSides(home, away);
    TM_summariseSquads(cup, home, away);
    OPTIONS_setContextBit4(o, 0);
    for (int k = 0; k < 2; k++) {
        if (g_context.sideFlag[k])
            side(k).flags |= 1;
        // Set when one team's record names the other team's id; a 0 in the record names nobody.
        if (info[k].word && info[k].word == teams[1 - k])
            OPTIONS_setContextBit4(o, 1);
    }
    TM_setVenueAndTime(cup, fixture, s);

    // How a drawn match ends.
    int tieBreak = 0;
    if (s == 5) {
        // A draw needs deciding in the last match of a tie or group, and in type 12 in each match.
        // Stage type 5 always takes method 3, without looking at the rules.
        tieBreak = 3;
    } else if (!oneOff && (group->fixtureCount == group->fixturesPlayed + 1 || t == 12)) {
        switch (group->rules.inGameTieBreaker) {
        case 34: tieBreak = 5; break;
        case 35: tieBreak = 1; break;
        case 37: tieBreak = 2; break;
        case 36:
            tieBreak = 4;
            if (fixture && comp->curFixture > 0) {
                // The fixture stored just before the current one is taken as the first leg, so the
                // two legs must stay next to each other in the array.
                const ZDTM_SCHEDULE &first = comp->fixtures[comp->curFixture - 1];
                // Sides may have swapped grounds, so the goals are found by team id. The mask
                // drops the mark 0x80 that TM_keptMatchScore can put on the home goals: 0x82
                // counts as 2.
                for (int k = 0; k < 2; k++)
                    side(k).firstLegGoals = first.home == teams[k] ? first.homeGoals & 0x7F : first.awayGoals & 0x7F;
                const int lead = side(0).firstLegGoals - side(1).firstLegGoals;
                // At most one side is marked; after a level first leg neither is.
                g_context.firstLeg[0] = lead > 0;
                g_context.firstLeg[1] = lead < 0;
                g_context.tieHistory = 1;
            }
            break;
        default: break;
        }
    }
    // These types drop whatever the rules asked for.
    if (typeIn(t, 44, 46))
        tieBreak = 0;
    OPTIONS_setTieBreak(o, tieBreak);

    if (!oneOff) {
        TM_copyTableFigures(comp, stage, group, home, away);
        TM_setSeasonFigures(cup, comp, group, home, away);
    }
    TM_setCompetitionTier(cup);
    TM_setSeriesFlags12(cup, stage, group);
    TM_setSeriesFlags20(cup, stage, group);
    TM_setRoundKind(cup, comp, stage, home, away, compIndex);
    // The previous round kind is normally the 8 set above. It becomes the present kind before any
    // step is done, or in a later stage while the competition has no user matches.
    if (TM_runsBySteps(t) && (cup->stepsDone == 0 || (comp->stageIndex > 0 && comp->userMatches == 0)))
        OPTIONS_setPrevRoundKind(o, OPTIONS_getRoundKind(o));
    if (!oneOff)
        TM_setLegAndAggregate(stage, group, home, away);
    TM_setFixturePosition(cup, comp, fixture, s, compIndex);

    // Compares pointers, so this holds for exactly the last fixture in the date order, not for
    // others on the same day.
    if (TM_runsBySteps(t) && fixture && comp->fixtureOrderCount > 0 &&
        TM_getFixture(cup, compIndex, comp->fixtureOrderCount - 1) == fixture)
        TM_findLeadingScorer(cup);

    TM_resetTieContext(cup);
    TM_clearSideFlags(cup);

    // One-off matches are no step of the calendar and their ids may be those of copies, so neither
    // is recorded.
    if (!oneOff) {
        TM_putStepCode(TM_getSaveBlock(), cup->stepCursor, TM_STEP_STORED);
        TM_markTeamSeen(cup, home);
        TM_markTeamSeen(cup, away);
    }
    if (t == 32 || OPTIONS_getGameMode(o) == 36)
        OPTIONS_setContextNumber(o, cup->request.generated[TMGEN_QUALIFIERS]);
}

void TM_updatePlayerStatsAfterMatch(ZDTM_CUP *cup)
{
    GameOptions *o = options();
    // The options are put back before the null test, so this happens even without a cup.
    OPTIONS_setTimeOfDay(o, g_context.rememberedTime);
    if (OPTIONS_getGameMode(o) == 36)
        OPTIONS_setGameMode(o, 35);
    if (!cup)
        return;
    ZDTM_COMP *comp = currentComp(cup);
    // Dropped before the early return below, so the copies also go after an interrupted match.
    // Zeroing the ids keeps a second call from dropping them again.
    if (TM_isNonFixtureStage(comp->stage.stageType) && (g_clones[0] || g_clones[1])) {
        DB_dropMatchTeams(g_clones[0], g_clones[1]);
        g_clones[0] = g_clones[1] = 0;
    }
    // An interrupted match, or a type below 3, records nothing for its players.
    if (cup->interruptedMatch || cup->compType < 3)
        return;
    const ZDTM_SCHEDULE *f = &comp->fixtures[comp->curFixture];
    for (int s = 0; s < 2; s++) {
        const MatchTeam &m = side(s);
        const uint16_t team = (uint16_t)m.teamId;
        for (int i = 0; i < m.squadCount && i < MATCHTEAM_MAX_SQUAD; i++) {
            const uint16_t player = m.squad[i].id;
            if (!player)
                continue;
            PlayerStatsInfo st;
            DB_getPlayerStats(&st, team, player);
            // The top byte of the condition serves as the figure unless the match has saved one of
            // its own; goals and cards are then taken from it as well, and are otherwise 0.
            int goals = 0, yellow = 0, sentOff = 0, figure = (int)(st.condition >> 24);
            if (st.matchSaved) {
                goals = st.matchB;
                yellow = st.matchBookings;
                sentOff = st.matchSentOff & 1;
                figure = st.matchFitness;
            }
            // A player who was sent off has his bookings recorded as 0, so one match does not
            // count for both.
            TM_recordPlayerMatch(cup, player, team, goals, sentOff ? 0 : yellow, sentOff,
                                 STATS_injuryDays(st.condition), STATS_injuryKind(st.condition), TM_fixtureYear(f),
                                 TM_fixtureMonth(f), TM_fixtureDay(f), figure, cup->compType);
        }
    }
}

void TM_keptMatchScore(const MatchStats *match, int compType, int *homeGoals, int *awayGoals)
{
    int goals[2] = {match->score[0], match->score[1]};
    int kicks[2];
    STATS_shootoutGoals(match, kicks);
    if (kicks[0] != kicks[1]) {
        // The winner of the shoot-out gets one extra goal, so the kept score is never level after
        // one: 1-1 with kicks 4-3 is kept as 2-1. Without a shoot-out winner the score stays as
        // played.
        goals[kicks[1] > kicks[0] ? 1 : 0]++;
        if (compType == 12 || compType == 20)
            goals[0] |= 0x80;
    }
    *homeGoals = goals[0];
    *awayGoals = goals[1];
}
