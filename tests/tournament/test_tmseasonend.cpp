// The end of a national season in the demo world: the league's final order
// is set by hand (table points), the cups' finals likewise, and the season
// processed; where the user's club goes, promotion and relegation, honours,
// next season's fields replayed draw by draw, the next season's creation;
// the statistics lists, the leading scorer and the trophy record.
#include "tmtest.h"

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/teamsheet.h"
#include "tournament/tmplace.h"
#include "tournament/tmquery.h"
#include "tournament/tmrandom.h"
#include "tournament/tmseason.h"
#include "tournament/tmseasonend.h"
#include "tournament/tmstats.h"
#include "tournament/tmtables.h"

#include <algorithm>
#include <array>

namespace {


using tmtest::Draw;
using tmtest::groupTeams;
std::vector<Draw> &g_draws = tmtest::draws();
void trace(uint32_t n, uint16_t value, const char *tag) { tmtest::traceDraw(n, value, tag); }
using tmtest::sheetPlayers;

class SeasonEnd : public tmtest::DemoFixture {
protected:
    void start(int type, uint16_t user, uint32_t seed = 1)
    {
        TMRequest r = request(type, user, seed);
        ASSERT_GT(TM_startPrefabSeason(cup(), &r), 0) << TM_scriptError();
    }
    // The league's table in its current order with the team moved to place.
    std::vector<uint16_t> finishLeague(uint16_t team, int place)
    {
        ZDTM_GROUP &g = cup()->comps[0].stage.groups[0];
        std::vector<uint16_t> order;
        for (int i = 0; i < g.teamCount; i++)
            if (g.table[i].team != team)
                order.push_back(g.table[i].team);
        order.insert(order.begin() + place, team);
        for (int i = 0; i < g.teamCount; i++) {
            g.table[i] = ZDTM_TEAMSTAT{};
            g.table[i].team = order[(size_t)i];
            g.table[i].points = (int16_t)(100 - i);
        }
        return order;
    }
    // Competition c's final decided: winner first.
    void finishCup(int c, uint16_t winner, uint16_t runnerUp)
    {
        const int f = TM_finalGroup(cup(), c);
        ASSERT_GE(f, 0);
        ZDTM_GROUP &g = cup()->comps[c].stage.groups[f];
        g.teamCount = 2;
        g.table[0] = ZDTM_TEAMSTAT{};
        g.table[1] = ZDTM_TEAMSTAT{};
        g.table[0].team = winner;
        g.table[0].points = 3;
        g.table[1].team = runnerUp;
    }
    static bool in(const uint16_t *list, int n, uint16_t team) { return std::find(list, list + n, team) != list + n; }
};

} // namespace

// Where the user's club (league index 0, starting in the champions' cup)
// plays next season, from its place and the cups it won.
TEST_F(SeasonEnd, ThePlaceAndTheCupsWonDecideNextSeasonsContinentalCup)
{
    const uint16_t club = 11, other = 9, foreign = 50;
    struct Case {
        int place;
        bool wonCup, wonContinental;
        int status, direct;
    } cases[] = {
        {0, false, false, 2, 1}, // first: a direct entrant
        {2, false, false, 2, 0}, // third: the first stage
        {4, false, false, 1, 1}, // fifth: the second cup (the place's flag is kept)
        {5, false, false, 0, 0}, // sixth: none
        {5, true, false, 1, 0},  // the domestic cup's winner: the second cup
        {5, false, true, 2, 1},  // the holder: a direct entrant
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "place " << c.place + 1 << " cup " << c.wonCup << " continental "
                                        << c.wonContinental);
        start(5, club);
        ASSERT_EQ(TM_season()->continentalStatus, 2);
        finishLeague(club, c.place);
        finishCup(1, c.wonCup ? club : other, c.wonCup ? other : foreign);
        finishCup(2, c.wonContinental ? club : foreign, c.wonContinental ? foreign : club);
        TM_processSeason(cup());
        const TMSeason &s = *TM_season();
        EXPECT_EQ(s.userPlace, c.place);
        EXPECT_EQ(s.continentalStatus, c.status);
        EXPECT_EQ(s.directEntry, c.direct);
        // Only the fields of the new status are drawn.
        if (c.status == 2) {
            EXPECT_EQ(in(s.champsDirect, TMSEASON_DIRECT, club), c.direct == 1);
            EXPECT_EQ(in(s.champsFirst, 32, club), c.direct == 0);
        }
        if (c.status == 1) {
            EXPECT_TRUE(in(s.secondField, 32, club));
        }
        if (c.status == 2 && !c.wonContinental) {
            EXPECT_TRUE(in(s.champsDirect, TMSEASON_DIRECT, foreign)) << "the holder from another league";
        }
        // Each field is full, without a team twice or an empty place.
        for (const auto &[field, size] : {std::pair{s.champsFirst, 32}, {s.champsDirect, 16}, {s.secondField, 32}}) {
            if ((c.status == 2) != (field != s.secondField) || !c.status)
                continue;
            std::vector<uint16_t> v(field, field + size);
            EXPECT_EQ(std::count(v.begin(), v.end(), 0), 0);
            std::sort(v.begin(), v.end());
            EXPECT_EQ(std::adjacent_find(v.begin(), v.end()), v.end());
        }
        EXPECT_EQ(s.seasonNumber, 1);
        EXPECT_EQ(s.seasonMode, TM_SEASON_GOES_ON);
    }
}

// The clubs sent with the user's club: the places of its status only.
TEST_F(SeasonEnd, ClubsOfTheUsersStatusGoWithIt)
{
    start(5, 11);
    const std::vector<uint16_t> order = finishLeague(11, 0);
    finishCup(1, order[10], order[11]);
    finishCup(2, 50, 11);
    TM_processSeason(cup());
    const TMSeason &s = *TM_season();
    ASSERT_EQ(s.sentCount, 2) << "second (direct) and third (first stage); fourth and fifth go to the second cup";
    EXPECT_EQ(s.sent[0], order[1]);
    EXPECT_EQ(s.sentDirect[0], 1);
    EXPECT_EQ(s.sent[1], order[2]);
    EXPECT_EQ(s.sentDirect[1], 0);
    EXPECT_TRUE(in(s.champsDirect, 16, order[1]));
    EXPECT_TRUE(in(s.champsFirst, 32, order[2]));
    EXPECT_FALSE(in(s.secondField, 32, order[3]));
}

// League and cup without a continental cup: 2, 16 and 64; the runner-up
// 32; the cups won during a season add 0x80 and 0x100.
TEST_F(SeasonEnd, HonoursOfTheSeason)
{
    start(5, 2);
    ASSERT_EQ(cup()->compCount, 2) << "no continental cup";
    const std::vector<uint16_t> order = finishLeague(2, 0);
    finishCup(1, 2, order[5]);
    cup()->comps[1].finished = 1;
    TM_markCupWinners(cup());
    EXPECT_EQ(TM_participantStatus(2), TM_WON_DOMESTIC_CUP);
    TM_processSeason(cup());
    EXPECT_EQ(TM_participantStatus(2), 2 | 16 | 64) << "cleared first, then the honours";
    EXPECT_EQ(TM_participantStatus(order[1]), 32);
    EXPECT_EQ(TM_participantStatus(order[2]), 0);
    EXPECT_EQ(TM_participantStatus(4321), -1);
    EXPECT_EQ(TM_season()->continentalWinner, 0);
    EXPECT_EQ(TM_season()->cupRunnerUp, order[5]);
}

// Promotion takes a window of the lower division from one draw, wrapping
// at its end; relegation the bottom clubs from the last up; next season's
// order and the lower division trade them.
TEST_F(SeasonEnd, PromotionWindowWrapsAndRelegatedClubsTakeThePromotedPlaces)
{
    bool wrapped = false;
    for (uint32_t seed = 1; seed < 40 && !wrapped; seed++) {
        start(5, 11, seed);
        const TMSeason &s = *TM_season();
        ASSERT_EQ(s.lowerCount, 5);
        const std::vector<uint16_t> lower(s.lower, s.lower + 5);
        const std::vector<uint16_t> order = finishLeague(11, 3);
        g_draws.clear();
        TM_setRandomTrace(trace);
        TM_processSeason(cup());
        TM_setRandomTrace(nullptr);
        ASSERT_FALSE(g_draws.empty());
        ASSERT_EQ(g_draws[0].tag, "promotion");
        const int first = g_draws[0].value % 5;
        wrapped = first + 3 > 5;
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(s.promoted[k], lower[(size_t)((first + k) % 5)]);
            EXPECT_EQ(s.relegated[k], order[(size_t)(19 - k)]) << "from the bottom up";
        }
        for (int i = 0; i < 17; i++)
            EXPECT_EQ(s.nextOrder[i], order[(size_t)i]);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(s.nextOrder[17 + k], s.promoted[k]);
        // In list order, each promoted place takes the next relegated club.
        int next = 0;
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(s.lower[i], s.lowerPromoted[i] ? s.relegated[next++] : lower[(size_t)i]);
    }
    EXPECT_TRUE(wrapped) << "some seed starts the window near the end of the list";
}

// Type 10 relegates one club; a relegated user ends the season mode, and a
// third season ends it too; the two special leagues only count seasons.
TEST_F(SeasonEnd, TheSeasonModeEnds)
{
    const std::vector<uint16_t> league = groupTeams(50);
    ASSERT_FALSE(league.empty());
    start(10, league[2]);
    EXPECT_EQ(TM_season()->relegationCount, 1);
    std::vector<uint16_t> order = finishLeague(league[2], 3);
    TM_processSeason(cup());
    EXPECT_EQ(TM_season()->relegated[0], order.back());
    EXPECT_EQ(TM_season()->relegated[1], 0);
    EXPECT_EQ(TM_season()->nextOrder[order.size() - 1], TM_season()->promoted[0]);
    EXPECT_EQ(TM_season()->seasonMode, TM_SEASON_GOES_ON);

    start(10, league[2]);
    finishLeague(league[2], (int)order.size() - 1);
    EXPECT_EQ(TM_nextSeason(cup()), 0);
    EXPECT_EQ(TM_season()->seasonMode, TM_SEASON_RELEGATED);
    EXPECT_EQ(cup()->seasonOver, 1);

    start(10, league[2]);
    TM_season()->seasonNumber = 2;
    finishLeague(league[2], 0);
    EXPECT_EQ(TM_nextSeason(cup()), 0);
    EXPECT_EQ(TM_season()->seasonMode, TM_SEASON_COMPLETE);

    for (int type : {12, 20}) {
        TM_clearSeasonRecord();
        cup()->compType = (uint8_t)type;
        const int expect[3] = {TM_SEASON_GOES_ON, TM_SEASON_GOES_ON, TM_SEASON_COMPLETE};
        for (int n = 0; n < 3; n++) {
            TM_processSeason(cup());
            EXPECT_EQ(TM_season()->seasonMode, expect[n]) << "type " << type << " season " << n + 1;
            EXPECT_EQ(TM_season()->seasonNumber, n + 1);
        }
        EXPECT_EQ(cup()->request.season[0], 3) << "the season number travels in the request";
    }
}

// The next season: the same request with 111 added to each seed, the new
// league order, player statistics cleared, the continental field drawn.
TEST_F(SeasonEnd, TheNextSeasonIsCreatedWithNewSeeds)
{
    start(5, 11, 5);
    uint32_t seeds[6];
    std::copy(cup()->seeds, cup()->seeds + 6, seeds);
    const std::vector<uint16_t> players = sheetPlayers(11);
    ASSERT_FALSE(players.empty());
    TM_recordPlayerMatch(cup(), players[0], 11, 2, 0, 0, 0, 0, 0, 3, 1, 90, 5);
    ASSERT_GT(DB_getStatsCount(), 0);
    finishLeague(11, 2);
    ASSERT_EQ(TM_nextSeason(cup()), 1) << TM_scriptError();
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(cup()->seeds[i], seeds[i] + 111);
    EXPECT_EQ(DB_getStatsCount(), 0);
    const TMSeason &s = *TM_season();
    EXPECT_EQ(s.seasonNumber, 1);
    const ZDTM_GROUP &g = cup()->comps[0].stage.groups[0];
    std::vector<uint16_t> teams(g.teams, g.teams + g.teamCount), next(s.nextOrder, s.nextOrder + g.teamCount);
    std::sort(teams.begin(), teams.end());
    std::sort(next.begin(), next.end());
    EXPECT_EQ(teams, next);
    ASSERT_EQ(cup()->compCount, 3);
    EXPECT_EQ(TM_teamTakesPart(cup(), 11), 1);
    bool inField = false;
    for (int t = 0; t < 16; t++)
        inField = inField || cup()->comps[2].stage.groups[t].teams[0] == 11 ||
                  cup()->comps[2].stage.groups[t].teams[1] == 11;
    EXPECT_TRUE(inField) << "third place enters the first stage";
}

// The continental fields replayed from the traced draws: forced entries, a
// pair from each other league with a league group, the fillers, the shuffle;
// the direct entrants drawn again while taken.
TEST_F(SeasonEnd, TheFieldsTakeTheirDrawsInOrder)
{
    start(5, 11, 3);
    finishLeague(11, 0);
    g_draws.clear();
    TM_setRandomTrace(trace);
    TM_processSeason(cup());
    TM_setRandomTrace(nullptr);
    const TMSeason &s = *TM_season();
    ASSERT_EQ(s.continentalStatus, 2);
    size_t at = 1; // after the promotion draw
    auto next = [&](const char *tag) {
        EXPECT_LT(at, g_draws.size());
        EXPECT_EQ(g_draws[at].tag.rfind(tag, 0), 0u) << at << ": " << g_draws[at].tag;
        return g_draws[at++].value;
    };
    auto shuffle = [&](std::vector<uint16_t> &v, int mask) {
        const int k = next("field shuffle") & 63;
        for (int i = 0; i < k; i++) {
            const int a = next("field shuffle a") & mask;
            const int b = next("field shuffle b") & mask;
            std::swap(v[(size_t)a], v[(size_t)b]);
        }
    };
    std::vector<uint16_t> first(s.forcedFirst, s.forcedFirst + s.forcedFirstCount);
    for (int k = 1; k < TM_LEAGUE_COUNT; k++) {
        const TMLeagueInfo &lg = TM_LEAGUES[k];
        if (!lg.league)
            continue;
        const std::vector<uint16_t> teams = groupTeams(lg.league);
        const uint32_t n = (uint32_t)teams.size();
        const uint16_t a = next("first field a");
        uint16_t b = next("first field b");
        while (b % n == a % n)
            b = next("first field b");
        first.push_back(teams[a % n]);
        if (lg.firstSent == 2)
            first.push_back(teams[b % n]);
    }
    for (int i = 0; i < TM_FILLER_FIRST_COUNT && first.size() < 32; i++)
        if (!in(first.data(), (int)first.size(), TM_FILLER_FIRST[i]))
            first.push_back(TM_FILLER_FIRST[i]);
    ASSERT_EQ(first.size(), 32u);
    shuffle(first, 31);
    EXPECT_EQ(first, std::vector<uint16_t>(s.champsFirst, s.champsFirst + 32));

    std::vector<uint16_t> direct(s.forcedDirect, s.forcedDirect + s.forcedDirectCount);
    for (int k = 1; k < TM_LEAGUE_COUNT; k++) {
        const TMLeagueInfo &lg = TM_LEAGUES[k];
        if (!lg.league)
            continue;
        const std::vector<uint16_t> teams = groupTeams(lg.league);
        for (int j = 0; j < lg.directSent; j++) {
            uint16_t t = teams[next("field team") % teams.size()];
            while (in(first.data(), 32, t) || in(direct.data(), (int)direct.size(), t))
                t = teams[next("field team") % teams.size()];
            direct.push_back(t);
        }
    }
    for (int i = 0; i < TM_FILLER_DIRECT_COUNT && direct.size() < 16; i++)
        if (!in(direct.data(), (int)direct.size(), TM_FILLER_DIRECT[i]) && !in(first.data(), 32, TM_FILLER_DIRECT[i]))
            direct.push_back(TM_FILLER_DIRECT[i]);
    ASSERT_EQ(direct.size(), 16u);
    shuffle(direct, 15);
    EXPECT_EQ(direct, std::vector<uint16_t>(s.champsDirect, s.champsDirect + 16));
    EXPECT_EQ(at, g_draws.size()) << "no other draw";
}

// A league of one team, or one whose teams are all taken, ends its draws:
// bounded redraws, then the next free team of the list, else none.
TEST_F(SeasonEnd, FieldDrawsEndOnSmallOrTakenLeagues)
{
    TM_seedRandom(cup(), std::array<uint32_t, 6>{1, 2, 3, 4, 5, 6}.data());
    const uint16_t one[1] = {70};
    uint16_t pair[2] = {};
    EXPECT_EQ(TM_drawLeaguePair(cup(), one, 1, 2, pair), 1);
    EXPECT_EQ(pair[0], 70);
    EXPECT_EQ(cup()->randomDraws, 2u) << "b is drawn once and never again";

    const uint32_t before = cup()->randomDraws;
    EXPECT_EQ(TM_drawFreeTeam(cup(), one, 1, one, 1), 0);
    EXPECT_EQ(cup()->randomDraws - before, 1u + TM_FIELD_REDRAWS);

    const uint16_t three[3] = {5, 6, 7}, taken[1] = {5}, takenToo[1] = {7};
    for (int k = 0; k < 20; k++)
        EXPECT_EQ(TM_drawFreeTeam(cup(), three, 3, taken, 1, takenToo, 1), 6);
    EXPECT_EQ(TM_drawFreeTeam(cup(), three, 0, taken, 1), 0);
}

// The domestic cup's 16-team tree (code 63) lists its 8 first-round ties;
// the players of a competition are its table rows' sheets.
TEST_F(SeasonEnd, CompetitionListsTakeATreesFirstRoundTies)
{
    start(5, 11);
    ZDTM_COMP *domestic = &cup()->comps[1];
    ASSERT_EQ(domestic->stage.treeSize, 63);
    std::vector<uint16_t> expect;
    size_t players = 0;
    for (int g = 0; g < 8; g++)
        for (int i = 0; i < 2; i++)
            if (domestic->stage.groups[g].teams[i] != TM_BYE) {
                expect.push_back(domestic->stage.groups[g].teams[i]);
                players += sheetPlayers(domestic->stage.groups[g].teams[i]).size();
            }
    ASSERT_EQ(TM_listCompTeams(domestic), (int)expect.size());
    for (size_t i = 0; i < expect.size(); i++)
        EXPECT_EQ(DB_listAt(DB_table(DBT_SORT_TEAM), (int)i), expect[i]);
    EXPECT_EQ(TM_listCompPlayers(domestic), (int)players);
    EXPECT_EQ(DB_keyTeamId(DB_listAt(DB_table(DBT_SORT_PLAYER), 0)), domestic->stage.groups[0].table[0].team);
    EXPECT_EQ(TM_listAllTeams(cup()), TM_teamIndexCount());
    EXPECT_EQ(TM_listSeenTeams(cup()), 0);
    TM_markTeamSeen(cup(), TM_teamIndexAt(3));
    TM_markTeamSeen(cup(), TM_teamIndexAt(1));
    ASSERT_EQ(TM_listSeenTeams(cup()), 2);
    EXPECT_EQ(DB_listAt(DB_table(DBT_SORT_TEAM), 0), TM_teamIndexAt(1)) << "index order";
}

// Level leaders: the first user team's player first; a clear leader wins;
// the statistics block holds his goals, name and team.
TEST_F(SeasonEnd, TheLeadingScorerAndLevelLeaders)
{
    start(5, 11);
    DB_clearPlayerStats();
    const uint16_t rival = cup()->comps[0].stage.groups[0].teams[0] == 11 ? cup()->comps[0].stage.groups[0].teams[1]
                                                                           : cup()->comps[0].stage.groups[0].teams[0];
    const std::vector<uint16_t> ours = sheetPlayers(11), theirs = sheetPlayers(rival);
    ASSERT_FALSE(ours.empty());
    ASSERT_FALSE(theirs.empty());
    TM_recordPlayerMatch(cup(), theirs[0], rival, 3, 0, 0, 0, 0, 0, 3, 1, 90, 5);
    TM_recordPlayerMatch(cup(), ours[1], 11, 3, 0, 0, 0, 0, 0, 3, 1, 90, 5);
    TM_recordPlayerMatch(cup(), ours[2], 11, 1, 0, 0, 0, 0, 0, 3, 1, 90, 5);
    const uint32_t leader = TM_findLeadingScorer(cup());
    EXPECT_EQ(leader, DB_makeStatsKey(11, ours[1]));
    const uint8_t *block = TM_statsBlock();
    EXPECT_EQ((int32_t)bytes::getLE32(block + TMSTATS_GOALS), 3);
    EXPECT_EQ(bytes::getLE32(block + TMSTATS_TEAM), 11u);
    PlayerInfo p;
    ASSERT_TRUE(DB_getPlayer(&p, ours[1]));
    EXPECT_EQ(bytes::getLE16(block + TMSTATS_NAME), (uint16_t)p.fullName[0]);
    EXPECT_EQ(bytes::getLE16(block + TMSTATS_NAME + 2 * (TMSTATS_NAME_CHARS - 1)), 0);

    TM_recordPlayerMatch(cup(), theirs[0], rival, 1, 0, 0, 0, 0, 0, 3, 8, 90, 5);
    EXPECT_EQ(TM_findLeadingScorer(cup()), DB_makeStatsKey(rival, theirs[0]));
    EXPECT_EQ((int32_t)bytes::getLE32(block + TMSTATS_GOALS), 4);
}

// The trophy bit of the type into the first user team's entry, kept bits
// and all; only for a finished competition the team won (the zones: a
// qualifier); a team without an entry gets nothing.
TEST_F(SeasonEnd, TrophiesAreRecordedForTheWinnersEntry)
{
    TMRecord *rec = TM_getRecord();
    ASSERT_NE(rec, nullptr);
    rec->count = 2;
    rec->entries[0] = {8, 5};
    rec->entries[1] = {9, 0};
    auto win = [&](int type, uint16_t user, uint16_t winner) {
        std::memset(cup(), 0, sizeof(ZDTM_CUP));
        cup()->compType = (uint8_t)type;
        cup()->compCount = 1;
        cup()->finished = 1;
        ZDTM_COMP *c = TM_getComp(cup(), 0);
        c->userTeamCount = 1;
        c->userTeams[0] = user;
        c->stage.stageType = TM_STAGE_GROUPS;
        c->stage.groupCount = 1;
        ZDTM_GROUP &g = c->stage.groups[0];
        g.teamCount = 2;
        g.table[0].team = winner;
        g.table[0].points = 3;
        g.table[1].team = winner == user ? 77 : user;
        return TM_recordTrophy(cup());
    };
    EXPECT_EQ(win(36, 8, 8), 1);
    EXPECT_EQ(rec->entries[0].trophies, 5 | 16);
    EXPECT_EQ(win(37, 8, 77), 0) << "lost the final";
    EXPECT_EQ(win(36, 1234, 1234), 0) << "no entry";
    EXPECT_EQ(win(1, 9, 9), 0) << "a single match has no trophy";
    cup()->finished = 0;
    EXPECT_EQ(TM_recordTrophy(cup()), 0);
    EXPECT_EQ(win(5, 9, 9), 1);
    EXPECT_EQ(rec->entries[1].trophies, 32);
    // A qualifying zone: qualified, whatever the table says.
    win(38, 9, 77);
    EXPECT_EQ(TM_recordTrophy(cup()), 0);
    cup()->comps[0].qualifiedCount = 2;
    cup()->comps[0].qualified[1] = 9;
    EXPECT_EQ(TM_recordTrophy(cup()), 1);
    EXPECT_EQ(rec->entries[1].trophies, 33);
    EXPECT_EQ(rec->entries[0].trophies, 21);
}
