// Checks of the competitions' world.
#include "tournament/tmcheck.h"

#include "cmn/mem.h"
#include "data/db.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "tournament/tm.h"
#include "tournament/tminterp.h"
#include "tournament/tmplace.h"
#include "tournament/tmresult.h"
#include "tournament/tmscript.h"
#include "tournament/tmtables.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

const int TM_DEMO_TYPES[] = {1,  2,  3,  4,  34, 32, 33, 5,  6,  7,  8,  9,  10, 11, 13, 14, 15, 16, 17, 18, 19,
                             35, 36, 37, 12, 20, 38, 39, 40, 41, 42, 43, 44, 45, 46, 49, 50, 51, 52, 53, 54, 55, 56};
const int TM_DEMO_TYPE_COUNT = (int)(sizeof TM_DEMO_TYPES / sizeof TM_DEMO_TYPES[0]);

namespace {

constexpr int kPlayersNeeded = 11;
constexpr int kCupClubs = 16;
constexpr int kLowerMost = 8;
constexpr int kContinentalField = 32;
constexpr int kDirectEntrants = 16;
// The continental groups: the champions' cup field (list A), its default
// direct entrants, the second cup as a team choice shows it and as its field
// fills, and the nations of the world draw.
constexpr int kGroupChampions = 65;
constexpr int kGroupDirect = 66;
constexpr int kGroupSecondChoice = 69;
constexpr int kGroupSecondField = 70;
constexpr int kGroupNations = 75;
// The special leagues' groups (their fixed clubs), the African zone's
// play-off group and the ranked nations of the qualifier series.
constexpr int kGroupConference = 39;
constexpr int kGroupSplitSeason = 83;
constexpr int kGroupAfricaPlayoff = 136;
constexpr int kGroupRanked = 195;
constexpr int kGroupClassic = 79;
// The qualifier series and the host nations whose choice starts them.
const TMTypeGroup kHosts[] = {{44, 1335}, {45, 1411}, {46, 974}};

// The league group of a national season: its table row's, else the one its
// scripts are run with (a league without a starting order).
int seasonLeagueGroup(const TMLeagueInfo &lg)
{
    return lg.league ? lg.league : TM_tableLookup(TM_LEAGUE_GROUPS, TM_LEAGUE_GROUP_COUNT, lg.type, 0);
}

const TMLeagueOrder *leagueOrder(int group)
{
    for (const TMLeagueOrder &o : TM_LEAGUE_ORDERS)
        if (o.group == group)
            return &o;
    return nullptr;
}

// The database groups of a second series, one per group of its first stage.
std::vector<int> seriesGroups(int type)
{
    const int start = TM_tableLookup(TM_SERIES_STARTS, TM_SERIES_START_COUNT, type, -1);
    int end = 22;
    for (const TMTypeGroup &s : TM_SERIES_STARTS)
        if ((int)s.value > start && (int)s.value < end)
            end = s.value;
    std::vector<int> out;
    for (int i = start; start >= 0 && i < end; i++)
        out.push_back(TM_SERIES_GROUPS[i]);
    return out;
}

// The teams of a qualifying zone's fixed group (0 ends a list).
std::vector<uint16_t> zoneGroup(const TMZoneList &z, int g)
{
    std::vector<uint16_t> out;
    for (int i = 0; i < 10 && z.teams[g][i]; i++)
        out.push_back(z.teams[g][i]);
    return out;
}

struct Reporter {
    TMCheckReport out;
    int problems = 0;
    void info(const std::string &s) { out(0, s.c_str()); }
    void problem(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        char text[512];
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(text, sizeof text, format, ap);
        va_end(ap);
        problems++;
        out(1, text);
    }
};

std::vector<uint16_t> groupTeams(int group) { return TM_listDbGroup(group); }

bool groupExists(int group)
{
    GroupInfo g;
    return DB_getGroup(&g, (uint32_t)group) != 0;
}

bool teamExists(int team) { return DB_getTeam(nullptr, (uint32_t)team, 0) != 0; }

// Players of the team's sheet who are neither injured nor suspended.
int availablePlayers(uint16_t team) { return std::max(0, TM_availablePlayers(team)); }

bool contains(const std::vector<uint16_t> &v, int t) { return std::find(v.begin(), v.end(), t) != v.end(); }

void checkTeamsOf(Reporter &r, int group, std::set<int> &checked)
{
    for (uint16_t t : groupTeams(group)) {
        if (!checked.insert(t).second)
            continue;
        const int n = availablePlayers(t);
        if (n < kPlayersNeeded)
            r.problem("team %u of group %d has %d available players; a match needs %d", t, group, n,
                      kPlayersNeeded);
    }
}

} // namespace

int TM_checkDatabase(TMCheckReport report)
{
    Reporter r{report};
    std::set<int> named; // every team id the tables name
    std::vector<int> groups;
    for (const TMLeagueOrder &o : TM_LEAGUE_ORDERS)
        for (int i = 0; i < o.count; i++)
            named.insert(o.teams[i]);
    for (const TMStartStatus &s : TM_START_STATUS) {
        for (int i = 0; i < s.champsCount; i++)
            named.insert(s.champs[i]);
        for (int i = 0; i < s.secondCount; i++)
            named.insert(s.second[i]);
    }
    for (const uint16_t *list : {TM_LIST_A, TM_LIST_B})
        for (int i = 0; i < 32; i++)
            named.insert(list[i]);
    for (uint16_t t : TM_FILLER_DIRECT)
        named.insert(t);
    for (uint16_t t : TM_FILLER_FIRST)
        named.insert(t);
    for (const TMPotEntry &p : TM_POTS)
        named.insert(p.team);
    for (const TMZoneList &z : TM_ZONES)
        for (int g = 0; g < z.groups; g++)
            for (uint16_t t : zoneGroup(z, g))
                named.insert(t);
    for (const auto &g : TM_FIXED_TWELVE)
        named.insert(std::begin(g), std::end(g));
    for (const auto &g : TM_FIXED_TEN)
        named.insert(std::begin(g), std::end(g));
    for (const uint16_t *list : {TM_PLAYOFF_EUROPE, TM_PLAYOFF_ASIA})
        named.insert(list, list + 4);
    named.insert(TM_PLAYOFF_OCEANIA, TM_PLAYOFF_OCEANIA + 3);
    named.insert(TM_PLAYOFF_SOUTH_AMERICA, TM_PLAYOFF_SOUTH_AMERICA + 2);
    for (const TMSeriesList &sl : TM_SERIES)
        named.insert(sl.teams, sl.teams + sl.count);
    for (int t : named)
        if (!teamExists(t))
            r.problem("team %d, which the competitions' tables name, is not in the database", t);

    // The national seasons: with a starting order, or in the order of their
    // league group.
    for (const TMLeagueInfo &lg : TM_LEAGUES) {
        const int leagueGroup = seasonLeagueGroup(lg);
        const TMLeagueOrder *order = leagueOrder(leagueGroup);
        if (!leagueGroup || !lg.lower || !lg.cup)
            continue;
        for (int g : {leagueGroup, (int)lg.lower, (int)lg.cup}) {
            groups.push_back(g);
            if (!groupExists(g))
                r.problem("type %d: database group %d is missing", lg.type, g);
        }
        const std::vector<uint16_t> league = groupTeams(leagueGroup);
        if (order) {
            bool same = (int)league.size() == order->count;
            for (int i = 0; same && i < order->count; i++)
                same = league[i] == order->teams[i];
            if (!same)
                r.problem("type %d: league group %d holds %zu clubs, not the %d of its starting order in that order",
                          lg.type, leagueGroup, league.size(), order->count);
        } else if (league.size() < 2) {
            r.problem("type %d: league group %d holds %zu clubs", lg.type, leagueGroup, league.size());
        }
        const int lower = (int)groupTeams(lg.lower).size();
        if (lower > kLowerMost || lower < lg.relegated)
            r.problem("type %d: lower division %u holds %d clubs; it holds at most %d and at least the %d "
                      "relegated",
                      lg.type, lg.lower, lower, kLowerMost, lg.relegated);
        const int cup = (int)groupTeams(lg.cup).size();
        if (cup < kCupClubs)
            r.problem("type %d: cup group %u holds %d clubs; the cup draw takes %d", lg.type, lg.cup, cup,
                      kCupClubs);
    }

    // The continental groups and the nations.
    const std::vector<uint16_t> champions = groupTeams(kGroupChampions);
    for (int g : {kGroupChampions, kGroupDirect, kGroupSecondChoice, kGroupSecondField, kGroupNations})
        groups.push_back(g);
    if ((int)champions.size() != kContinentalField ||
        !std::equal(champions.begin(), champions.end(), TM_LIST_A))
        r.problem("group %d holds %zu clubs, not the %d of the champions' cup list", kGroupChampions, champions.size(),
                  kContinentalField);
    for (int g : {kGroupSecondChoice, kGroupSecondField}) {
        const std::vector<uint16_t> v = groupTeams(g);
        if ((int)v.size() != kContinentalField || !std::equal(v.begin(), v.end(), TM_LIST_B))
            r.problem("group %d holds %zu clubs, not the %d of the second cup list", g, v.size(), kContinentalField);
    }
    const std::vector<uint16_t> direct = groupTeams(kGroupDirect);
    if ((int)direct.size() != kDirectEntrants)
        r.problem("group %d holds %zu clubs; the champions' cup takes %d direct entrants", kGroupDirect, direct.size(),
                  kDirectEntrants);
    for (const TMStartStatus &s : TM_START_STATUS)
        for (int i = 0; i < s.champsCount; i++)
            if (s.champsDirect[i] && !contains(direct, s.champs[i]))
                r.problem("club %u starts among the direct entrants but group %d does not hold it", s.champs[i],
                          kGroupDirect);
    int drawable = 0;
    for (uint16_t t : groupTeams(kGroupNations))
        drawable += TM_getPotStrength(t) >= 2;
    if (drawable < kContinentalField)
        r.problem("group %d holds %d nations of strength 2 or more; the world draw takes %d", kGroupNations, drawable,
                  kContinentalField);

    // A club the special leagues' groups offer plays in the league: the
    // groups hold the fixed clubs.
    const struct {
        int group;
        std::vector<uint16_t> clubs;
    } special[] = {{kGroupConference, std::vector<uint16_t>(&TM_FIXED_TWELVE[0][0], &TM_FIXED_TWELVE[0][0] + 12)},
                   {kGroupSplitSeason, std::vector<uint16_t>(&TM_FIXED_TEN[0][0], &TM_FIXED_TEN[0][0] + 10)}};
    for (const auto &sp : special) {
        groups.push_back(sp.group);
        std::vector<uint16_t> have = groupTeams(sp.group), want = sp.clubs;
        std::sort(have.begin(), have.end());
        std::sort(want.begin(), want.end());
        if (have != want)
            r.problem("group %d holds %zu clubs, not the %zu of its league's fixed groups", sp.group, have.size(),
                      want.size());
    }
    // The teams a menu offers for a zone or a series take part in it: a zone's
    // group holds only teams of its lists and the teams it places of its own,
    // a series' group only teams of its database groups.
    for (const TMTypeGroup &gt : TM_GROUP_TYPES) {
        const int type = gt.value;
        std::set<int> plays;
        const TMZoneList *zone = nullptr;
        for (const TMZoneList &z : TM_ZONES)
            if (z.type == type)
                zone = &z;
        if (zone) {
            for (int g = 0; g < zone->groups; g++)
                for (uint16_t t : zoneGroup(*zone, g))
                    plays.insert(t);
            if (type == 38)
                plays.insert(1335);
            if (type == 39)
                plays.insert({1411, 974});
        } else if (type >= 49 && type <= 55) {
            for (int g : seriesGroups(type)) {
                groups.push_back(g);
                if (!groupExists(g))
                    r.problem("type %d: database group %d is missing", type, g);
                for (uint16_t t : groupTeams(g))
                    plays.insert(t);
            }
        } else {
            continue;
        }
        if (TM_tableLookup(TM_GROUP_TYPES, TM_GROUP_TYPE_COUNT, gt.key, -1) != type)
            continue; // the group offers another type first
        groups.push_back(gt.key);
        if (groupTeams(gt.key).empty())
            r.problem("type %d: group %u offers no team", type, gt.key);
        for (uint16_t t : groupTeams(gt.key))
            if (!plays.count(t))
                r.problem("type %d: group %u offers team %u, which does not take part", type, gt.key, t);
    }
    for (int g : {kGroupAfricaPlayoff, kGroupRanked}) {
        groups.push_back(g);
        if (groupTeams(g).empty())
            r.problem("database group %d holds no team", g);
    }

    std::set<int> checked;
    for (int g : groups)
        checkTeamsOf(r, g, checked);
    char line[160];
    std::snprintf(line, sizeof line, "database: %zu teams named, %zu groups, %zu teams of those groups checked",
                  named.size(), groups.size(), checked.size());
    r.info(line);
    return r.problems;
}

namespace {

// A stage as the interpreter describes it.
struct StageView {
    int type, groups, treeSize, scheduleType;
    std::vector<int> teams; // per group or tie
};

// Runs a part stage by stage; false when the interpreter refuses it.
bool readStages(ZDTM_COMP *comp, int source, std::vector<StageView> &stages, std::vector<ZDTM_STAGE> *copies)
{
    comp->scriptSource = (uint8_t)source;
    int32_t at = 0;
    for (int n = 0; n < TM_STAGES + 1; n++) {
        const int result = TM_runStageScript(comp, at);
        if (result == TM_SCRIPT_ERROR || !TM_checkStage(comp))
            return false;
        if (result == TMOP_END && n > 0 && comp->scriptCursor == at + 1)
            return true;
        const ZDTM_STAGE &s = comp->stage;
        StageView v{s.stageType, s.groupCount, s.treeSize, s.scheduleType, {}};
        const int count = s.stageType == TM_STAGE_TREE ? std::max<int>(s.treeGroups, s.groupCount) : s.groupCount;
        for (int g = 0; g < TM_GROUPS; g++)
            if (g < count || s.groups[g].teamCount || s.groups[g].schedule)
                v.teams.push_back(s.groups[g].teamCount);
        stages.push_back(v);
        if (copies)
            copies->push_back(s);
        if (result == TMOP_END)
            return true;
        at = comp->scriptCursor;
    }
    return true;
}

std::string describe(const std::vector<StageView> &stages)
{
    std::string out;
    for (size_t i = 0; i < stages.size(); i++) {
        const StageView &s = stages[i];
        char text[96];
        const int first = s.teams.empty() ? 0 : s.teams[0];
        const bool even = std::all_of(s.teams.begin(), s.teams.end(), [&](int t) { return t == first; });
        const char *kind = s.type == TM_STAGE_LEAGUE ? "league" : s.type == TM_STAGE_GROUPS ? "groups"
                         : s.type == TM_STAGE_TREE ? "tree" : s.type == TM_STAGE_SCRIPTED ? "scripted" : "matches";
        if (s.type == TM_STAGE_TREE)
            std::snprintf(text, sizeof text, "%s%s %d (%zu ties, %d in the first round)", i ? ", " : "", kind,
                          s.treeSize, s.teams.size(), s.groups);
        else if (even)
            std::snprintf(text, sizeof text, "%s%s %dx%d", i ? ", " : "", kind, s.groups, first);
        else
            std::snprintf(text, sizeof text, "%s%s %d of mixed sizes", i ? ", " : "", kind, s.groups);
        out += text;
    }
    return out;
}

struct PartCheck {
    Reporter &r;
    int type;
    const char *part;
    int source;
    std::set<int> weekdays; // of the part's matches
    int first = 1 << 30, last = -1;   // dates as year * 400 + month * 32 + day

    // Every record of every group's block names places of the group.
    void blocks(const ZDTM_STAGE &s, int stageNo)
    {
        for (int g = 0; g < TM_GROUPS; g++) {
            const ZDTM_GROUP &grp = s.groups[g];
            if (!grp.schedule)
                continue;
            int length = 0;
            const uint8_t *b = TM_scheduleBlock(source, grp.schedule, &length);
            if (!b) {
                r.problem("type %d %s stage %d group %d: schedule block %u is missing", type, part, stageNo, g,
                          grp.schedule);
                continue;
            }
            for (int i = 0; i + TMSCRIPT_RECORD < length; i += TMSCRIPT_RECORD) {
                const uint8_t *rec = b + i;
                if (rec[TMREC_HOME] >= grp.teamCount || (rec[TMREC_AWAY] & 31) >= grp.teamCount)
                    r.problem("type %d %s stage %d group %d: a match names place %d or %d of a group of %d", type,
                              part, stageNo, g, rec[TMREC_HOME], rec[TMREC_AWAY], grp.teamCount);
                weekdays.insert(rec[TMREC_WEEKDAY]);
                const int key = rec[TMREC_YEAR] * 400 + rec[TMREC_MONTH] * 32 + rec[TMREC_DAY];
                first = std::min(first, key);
                last = std::max(last, key);
            }
        }
    }
};

void need(Reporter &r, bool ok, int type, const char *part, const char *what)
{
    if (!ok)
        r.problem("type %d %s: %s", type, part, what);
}

// The league part: one league stage, one group of the order's size filled
// from the league group, scheduled by a double round robin.
void checkLeague(Reporter &r, PartCheck &pc, const std::vector<ZDTM_STAGE> &st, const TMLeagueInfo &lg)
{
    const int group = seasonLeagueGroup(lg);
    const TMLeagueOrder *order = leagueOrder(group);
    const int count = order ? order->count : (int)groupTeams(group).size();
    const bool shape = st.size() == 1 && st[0].stageType == TM_STAGE_LEAGUE && st[0].groupCount == 1 &&
                       st[0].groups[0].dbRequest == group && st[0].scheduleType == TMARG_SCHEDULE_BLOCKS &&
                       st[0].groups[0].teamCount == count;
    need(r, shape, pc.type, pc.part, "a league is one stage of type 4 with one group of its order's size, "
                                     "filled from its league group, scheduled from a block");
    if (!shape)
        return;
    int length = 0;
    const uint8_t *b = TM_scheduleBlock(pc.source, st[0].groups[0].schedule, &length);
    std::vector<int> met((size_t)count * count, 0);
    bool pairs = b != nullptr;
    for (int i = 0; b && i + TMSCRIPT_RECORD < length; i += TMSCRIPT_RECORD)
        if (b[i] < count && b[i + 1] < count)
            met[(size_t)b[i] * count + b[i + 1]]++;
    for (int h = 0; h < count; h++)
        for (int a = 0; a < count; a++)
            pairs = pairs && met[(size_t)h * count + a] == (h == a ? 0 : 1);
    need(r, pairs, pc.type, pc.part, "every club meets every other once at home and once away");
    pc.blocks(st[0], 0);
    need(r, pc.weekdays == std::set<int>{0}, pc.type, pc.part, "league matches are on weekday 0");
}

// A knock-out tree of the given code whose ties all have a block.
bool treeOf(const ZDTM_STAGE &s, int code, int firstRound, int ties)
{
    if (s.stageType != TM_STAGE_TREE || s.treeSize != code || s.groupCount != firstRound)
        return false;
    for (int g = 0; g < ties; g++)
        if (s.groups[g].teamCount != 2 || !s.groups[g].schedule)
            return false;
    return true;
}

void checkCup(Reporter &r, PartCheck &pc, const std::vector<ZDTM_STAGE> &st)
{
    bool shape = st.size() == 1 && treeOf(st[0], 63, 8, 15);
    for (int g = 0; shape && g < 15; g++)
        shape = st[0].groups[g].matchNum == 1 && st[0].groups[g].rules.inGameCount == 1;
    need(r, shape, pc.type, pc.part, "a domestic cup is one tree of 16 (code 63, 8 first-round ties, 15 ties with "
                                     "their blocks) of single matches decided on the day");
    for (size_t i = 0; i < st.size(); i++)
        pc.blocks(st[i], (int)i);
}

void checkChampionsCup(Reporter &r, PartCheck &pc, const std::vector<ZDTM_STAGE> &st)
{
    bool shape = st.size() >= 2 && st[0].stageType == TM_STAGE_GROUPS && st[0].groupCount == 16;
    for (int g = 0; shape && g < 16; g++) {
        const ZDTM_GROUP &grp = st[0].groups[g];
        shape = grp.teamCount == 2 && grp.rules.advanceCount == 1 && grp.rules.advanceDest[0] == TMARG_POOL &&
                grp.rules.advancePos[0] == TMARG_PLACE1;
    }
    int second = 0;
    if (shape)
        for (int g = 0; g < st[1].groupCount; g++)
            second += st[1].groups[g].teamCount;
    need(r, shape && st[1].stageType != TM_STAGE_TREE && second == 2 * kDirectEntrants, pc.type, pc.part,
         "the champions' cup starts with 16 groups of 2 whose winners go to the pool, and its second stage takes "
         "those 16 and the 16 direct entrants");
    for (size_t i = 0; i < st.size(); i++)
        pc.blocks(st[i], (int)i);
}

void checkSecondCup(Reporter &r, PartCheck &pc, const std::vector<ZDTM_STAGE> &st)
{
    need(r, !st.empty() && treeOf(st[0], 64, 16, 31), pc.type, pc.part,
         "the second cup starts with a tree of 32 (code 64, 16 first-round ties, 31 ties with their blocks)");
    for (size_t i = 0; i < st.size(); i++)
        pc.blocks(st[i], (int)i);
}

void checkWorldCup(Reporter &r, PartCheck &pc, const std::vector<ZDTM_STAGE> &st)
{
    bool shape = st.size() == 2 && st[0].stageType == TM_STAGE_GROUPS && st[0].groupCount == 8 &&
                 treeOf(st[1], 63, 8, 15);
    for (int g = 0; shape && g < 8; g++) {
        const ZDTM_RULES &rules = st[0].groups[g].rules;
        shape = st[0].groups[g].teamCount == 4 && rules.advanceCount == 2;
        // Place 1 takes a tie's first place, place 2 its second.
        for (int k = 0; shape && k < 2; k++)
            shape = rules.advancePos[k] == TMARG_PLACE1 + k && rules.advanceDest[k] >= TMARG_GROUP0 &&
                    rules.advanceDest[k] < TMARG_GROUP0 + 8;
    }
    need(r, shape, pc.type, pc.part, "the world championship is 8 groups of 4 whose first two places go into a "
                                     "tree of 16 (code 63)");
    for (size_t i = 0; i < st.size(); i++)
        pc.blocks(st[i], (int)i);
}

// Groups and ties a stage holds: a tree's first round, or its groups.
int groupsOf(const ZDTM_STAGE &s) { return s.groupCount; }

// What every competition of its own needs: each group a database group
// fills holds that many teams, each advance rule of a group stage names a
// group of the next stage, every block names places of its group.
void checkStages(Reporter &r, PartCheck &pc, const std::vector<ZDTM_STAGE> &st)
{
    for (size_t i = 0; i < st.size(); i++) {
        const ZDTM_STAGE &s = st[i];
        for (int g = 0; s.stageType != TM_STAGE_TREE && g < s.groupCount && g < TM_GROUPS; g++) {
            const ZDTM_GROUP &grp = s.groups[g];
            if (grp.dbRequest) {
                const int have = (int)groupTeams(grp.dbRequest).size();
                if (have == 0 || (i == 0 && have < grp.teamCount))
                    r.problem("type %d stage %zu group %d: database group %u holds %d teams for its %d places",
                              pc.type, i, g, grp.dbRequest, have, grp.teamCount);
            }
            for (int k = 0; k < grp.rules.advanceCount && k < TM_ADVANCE_RULES; k++) {
                const int dest = grp.rules.advanceDest[k];
                if (dest == TMARG_POOL)
                    continue;
                if (i + 1 >= st.size() || dest - TMARG_GROUP0 >= groupsOf(st[i + 1]))
                    r.problem("type %d stage %zu group %d: an advance rule names group %d, which the next stage "
                              "does not hold",
                              pc.type, i, g, dest - TMARG_GROUP0);
            }
        }
        pc.blocks(s, (int)i);
    }
}

// The first stage's groups as many and as large as the given sizes.
bool groupSizes(const ZDTM_STAGE &s, const std::vector<int> &sizes)
{
    if (s.stageType != TM_STAGE_GROUPS || s.groupCount != (int)sizes.size())
        return false;
    for (size_t g = 0; g < sizes.size(); g++)
        if (s.groups[g].teamCount != sizes[g])
            return false;
    return true;
}

// The shapes the creation draws and the stage-end hooks of a competition
// of its own take for granted.
void checkOwnShape(Reporter &r, PartCheck &pc, const std::vector<ZDTM_STAGE> &st)
{
    const int type = pc.type;
    auto stageHas = [&](size_t i, int groups) { return i < st.size() && groupsOf(st[i]) >= groups; };
    if (type == 35)
        checkWorldCup(r, pc, st);
    else if (type == 36)
        checkSecondCup(r, pc, st);
    else if (type == 37)
        checkChampionsCup(r, pc, st);
    if (type >= 35 && type <= 37)
        return;
    checkStages(r, pc, st);
    if (st.empty()) {
        r.problem("type %d: no stage", type);
        return;
    }
    const ZDTM_STAGE &first = st[0];
    if (type == 12) {
        need(r, st.size() == 2 && groupSizes(first, {4, 4, 4}) && treeOf(st[1], 62, 4, 7), type, pc.part,
             "the conference league is three groups of four (its fixed clubs) and a tree of eight (code 62) whose "
             "four first-round ties take the seeds");
    } else if (type == 20) {
        need(r, st.size() == 3 && groupSizes(first, {5, 5}) && st[1].stageType == TM_STAGE_TREE &&
                    st[2].stageType != TM_STAGE_TREE && st[2].groups[0].teamCount == 10,
             type, pc.part,
             "the split-season league is two groups of five (its fixed clubs), a play-off stage and a last stage "
             "whose group 0 takes the ten clubs");
    } else if (type >= 38 && type <= 43) {
        const TMZoneList *zone = nullptr;
        for (const TMZoneList &z : TM_ZONES)
            if (z.type == type)
                zone = &z;
        if (zone) {
            std::vector<int> sizes;
            for (int g = 0; g < zone->groups; g++)
                sizes.push_back((int)zoneGroup(*zone, g).size());
            need(r, groupSizes(first, sizes), type, pc.part,
                 "the zone's first stage is its fixed lists' groups, each as large as its list");
        } else {
            bool filled = first.stageType == TM_STAGE_GROUPS && first.groupCount > 0;
            for (int g = 0; filled && g < first.groupCount; g++)
                filled = first.groups[g].dbRequest != 0;
            need(r, filled, type, pc.part, "the zone's first-stage groups fill from their database groups");
        }
        // Where the zone's stage-end step puts its play-off teams.
        const bool places = type == 38   ? stageHas(1, 5) && first.groups[5].teamCount >= 5
                            : type == 39 ? st.size() >= 3 && stageHas(2, 3) && first.groupCount == 10
                            : type == 40 ? stageHas(1, 5)
                            : type == 41 ? stageHas(1, 2)
                            : type == 42 ? stageHas(1, 3) && first.groups[0].teamCount >= 5
                                         : st.size() >= 2 && st[1].groups[0].teamCount >= 3;
        need(r, places, type, pc.part, "the zone's later stages hold the groups its play-offs and qualifiers fill");
    } else if (type >= 44 && type <= 46) {
        int count = 0;
        for (const TMSeriesList &sl : TM_SERIES)
            if (sl.type == type)
                count = sl.count;
        need(r, st.size() == 1 && first.stageType == TM_STAGE_LEAGUE && first.groups[0].teamCount == count + 1, type,
             pc.part, "a qualifier series is one league of the host and its opponents");
    } else if (type == 56) {
        need(r, st.size() == 1 && treeOf(first, 63, 8, 15) && (int)groupTeams(kGroupClassic).size() == 16, type,
             pc.part, "the classic cup is a tree of 16 (code 63, 8 first-round ties) of the 16 clubs of group 79");
    } else if (type >= 49 && type <= 55) {
        const std::vector<int> dbGroups = seriesGroups(type);
        bool shape = first.stageType == TM_STAGE_GROUPS && first.groupCount == (int)dbGroups.size();
        for (int g = 0; shape && g < first.groupCount; g++)
            shape = first.groups[g].teamCount > 0 &&
                    first.groups[g].teamCount <= (int)groupTeams(dbGroups[(size_t)g]).size();
        if (type == 50 || type == 53)
            shape = shape && stageHas(1, 4);
        need(r, shape, type, pc.part,
             "a second series' first stage has a group for each of its database groups, none larger than its "
             "group, and the runners-up's places where its stage-end step sends them");
    }
}

void checkSeasonDates(Reporter &r, int type, std::vector<PartCheck> &parts)
{
    const int august = 0 * 400 + 7 * 32 + 1, may = 1 * 400 + 4 * 32 + 31;
    for (PartCheck &pc : parts)
        if (pc.last >= 0 && (pc.first < august || pc.last > may))
            r.problem("type %d %s: matches outside August of the first year to May of the second", type, pc.part);
    // A club plays the league and at most one cup a day: the cups keep off the
    // league's weekday and off each other's.
    for (size_t a = 1; a < parts.size(); a++) {
        if (parts[a].weekdays.count(0))
            r.problem("type %d %s: a cup match on the league's weekday 0", type, parts[a].part);
        if (a == 1)
            for (size_t b = 2; b < parts.size(); b++)
                for (int d : parts[a].weekdays)
                    if (parts[b].weekdays.count(d))
                        r.problem("type %d: %s and %s share weekday %d", type, parts[a].part, parts[b].part, d);
    }
}

} // namespace

int TM_checkTypeScripts(ZDTM_CUP *cup, int type, TMCheckReport report)
{
    Reporter r{report};
    char head[64];
    std::snprintf(head, sizeof head, "type %d: ", type);
    ZDTM_COMP *comp0 = TM_getComp(cup, 0);
    cup->compType = (uint8_t)type;
    cup->compCount = 1;
    if ((type >= 1 && type <= 4) || type == 34 || type == 32 || type == 33) {
        const bool generated = type == 32 || type == 33;
        if (generated) {
            // A league of the user's choice: the request's settings.
            std::memset(cup->request.generated, 0, sizeof cup->request.generated);
            cup->request.generated[TMGEN_TEAMS] = 20;
            cup->request.generated[TMGEN_LEAGUE_LEGS] = 2;
        }
        const int result = generated ? TM_buildGeneratedScript(cup) : TM_runCompScripts(comp0, type);
        std::vector<StageView> stages;
        if (result == TM_SCRIPT_ERROR || !readStages(comp0, TM_SOURCE_BUFFER, stages, nullptr)) {
            r.problem("type %d: its %s script is refused: %s", type, generated ? "generated" : "built-in",
                      TM_scriptError());
            return r.problems;
        }
        r.info(head + std::string(generated ? "generated (a league of 20): " : "built-in: ") + describe(stages));
        return r.problems;
    }
    const TMScriptFile *row = TM_scriptRow(type);
    if (!row) {
        r.problem("type %d: no script files", type);
        return r.problems;
    }
    const int before = MEM_totalfree(TM_getHeap());
    if (!TM_loadScripts(cup, type)) {
        r.problem("type %d: %s", type, TM_scriptError());
        return r.problems;
    }
    const int heapBytes = before - MEM_totalfree(TM_getHeap());
    static const char *const kSeasonParts[TMSCRIPT_PARTS] = {"league", "domestic cup", "champions' cup",
                                                             "second cup"};
    const int partCount = row->parts == 2 ? TMSCRIPT_PARTS : 1;
    std::string line = head;
    std::vector<PartCheck> checks;
    for (int p = 0; p < partCount; p++) {
        ZDTM_COMP *comp = TM_getComp(cup, std::min(p, TM_COMPS - 1));
        std::vector<StageView> stages;
        std::vector<ZDTM_STAGE> copies;
        const char *part = row->parts == 2 ? kSeasonParts[p] : "";
        if (!readStages(comp, TM_SOURCE_PART0 + p, stages, &copies)) {
            r.problem("type %d %s: the script is refused: %s", type, part, TM_scriptError());
            continue;
        }
        checks.push_back(PartCheck{r, type, part, TM_SOURCE_PART0 + p, {}});
        PartCheck &pc = checks.back();
        if (row->parts == 2) {
            const TMLeagueInfo *lg = TM_leagueInfo(type);
            if (p == 0 && lg)
                checkLeague(r, pc, copies, *lg);
            else if (p == 1)
                checkCup(r, pc, copies);
            else if (p == 2)
                checkChampionsCup(r, pc, copies);
            else
                checkSecondCup(r, pc, copies);
            line += std::string(p ? "; " : "") + part + ": ";
        } else {
            checkOwnShape(r, pc, copies);
        }
        line += describe(stages);
    }
    if (row->parts == 2) {
        checkSeasonDates(r, type, checks);
        line += "; " + std::to_string(heapBytes) + " heap bytes";
    }
    TM_freeScripts();
    r.info(line);
    return r.problems;
}

int TM_offeredTypes(TMOffer *out, int max)
{
    std::vector<TMOffer> offers;
    auto add = [&](int type, int group, int team) {
        for (const TMOffer &o : offers)
            if (o.type == type)
                return;
        offers.push_back({type, group, team});
    };
    // Database groups are numbered below the user's own (3000 on).
    for (int g = 0; g < 3000; g++) {
        const int type = TM_tableLookup(TM_GROUP_TYPES, TM_GROUP_TYPE_COUNT, g, -1);
        if (type >= 0 && groupExists(g))
            add(type, g, 0);
    }
    for (const TMTypeGroup &h : kHosts)
        if (teamExists(h.value))
            add(h.key, -1, h.value);
    std::sort(offers.begin(), offers.end(), [](const TMOffer &a, const TMOffer &b) { return a.type < b.type; });
    const int n = std::min((int)offers.size(), max);
    std::copy(offers.begin(), offers.begin() + n, out);
    return n;
}

int TM_checkOffered(TMCheckReport report)
{
    Reporter r{report};
    TMOffer offers[64];
    const int n = TM_offeredTypes(offers, 64);
    std::string line = "offered by the database:";
    for (int i = 0; i < n; i++) {
        const TMOffer &o = offers[i];
        line += " " + std::to_string(o.type);
        const char *by = o.group >= 0 ? "group" : "host";
        const int from = o.group >= 0 ? o.group : o.team;
        if (!TM_scriptRow(o.type))
            r.problem("type %d: %s %d offers it, but the game has no competition script for it", o.type, by, from);
        else if (std::find(TM_DEMO_TYPES, TM_DEMO_TYPES + TM_DEMO_TYPE_COUNT, o.type) ==
                 TM_DEMO_TYPES + TM_DEMO_TYPE_COUNT)
            r.problem("type %d: %s %d offers it, but its scripts are not checked", o.type, by, from);
    }
    r.info(line + "; the custom screens: 32 33 47");
    return r.problems;
}

int TM_checkWorld(ZDTM_CUP *cup, TMCheckReport report)
{
    int problems = TM_checkDatabase(report) + TM_checkOffered(report);
    for (int i = 0; i < TM_DEMO_TYPE_COUNT; i++) {
        std::memset(cup, 0, sizeof *cup);
        problems += TM_checkTypeScripts(cup, TM_DEMO_TYPES[i], report);
    }
    return problems;
}

int TM_offeredTeam(int type)
{
    const int host = TM_tableLookup(kHosts, 3, type, 0);
    if (host)
        return host;
    // The zones that fill their groups from the database.
    static const TMTypeGroup kFirstGroups[] = {{40, 137}, {41, 89}};
    int group = TM_tableLookup(kFirstGroups, 2, type, -1);
    for (const TMTypeGroup &p : TM_GROUP_TYPES)
        if (group < 0 && p.value == type && TM_tableLookup(TM_GROUP_TYPES, TM_GROUP_TYPE_COUNT, p.key, -1) == type)
            group = p.key;
    const std::vector<uint16_t> teams = group < 0 ? std::vector<uint16_t>() : groupTeams(group);
    return teams.empty() ? 0 : teams[0];
}
