// Group tables: points, the tie-break rules, head to head among level rows,
// position queries and the best and worst places still in reach.
#include "tmtest.h"

#include "tournament/tmtable.h"

using tmtest::TmFixture;

namespace {

struct Row {
    uint16_t team;
    int points, goalsFor, goalsAgainst;
};

class Tables : public TmFixture {
protected:
    ZDTM_GROUP *table(const std::vector<Row> &rows, const std::vector<uint8_t> &rules)
    {
        ZDTM_GROUP *g = &comp()->stage.groups[0];
        g->teamCount = (uint8_t)rows.size();
        for (size_t i = 0; i < rows.size(); i++) {
            ZDTM_TEAMSTAT &t = g->table[i];
            t = {};
            t.team = rows[i].team;
            g->teams[i] = rows[i].team;
            t.points = (int16_t)rows[i].points;
            t.goalsFor = (int16_t)rows[i].goalsFor;
            t.goalsAgainst = (int16_t)rows[i].goalsAgainst;
        }
        g->rules.tieBreakerCount = (uint8_t)rules.size();
        for (size_t k = 0; k < rules.size(); k++)
            g->rules.tieBreakers[k] = rules[k];
        return g;
    }
    void fixture(ZDTM_GROUP *g, uint16_t home, uint16_t away, int hg, int ag, bool played = true)
    {
        ZDTM_SCHEDULE &f = comp()->fixtures[g->fixtureBase + g->fixtureCount++];
        f = {};
        f.home = home;
        f.away = away;
        f.homeGoals = (uint8_t)hg;
        f.awayGoals = (uint8_t)ag;
        TM_setFixturePlayed(&f, played);
    }
    static std::vector<int> order(const ZDTM_GROUP *g)
    {
        std::vector<int> out;
        for (int i = 0; i < g->teamCount; i++)
            out.push_back(g->table[i].team);
        return out;
    }
};

} // namespace

TEST_F(Tables, PointsThenTheRulesInTheirOrder)
{
    struct Case {
        const char *what;
        std::vector<Row> rows;
        std::vector<uint8_t> rules;
        std::vector<int> order;
    } cases[] = {
        {"goal difference first", {{1, 4, 5, 4}, {2, 7, 1, 0}, {3, 4, 6, 2}}, {27, 22}, {2, 3, 1}},
        {"equal difference: goals for", {{1, 4, 5, 3}, {2, 4, 6, 4}}, {27, 22}, {2, 1}},
        {"no rules: the points pass's order", {{1, 4, 9, 0}, {2, 4, 0, 9}, {3, 6, 0, 0}}, {}, {3, 2, 1}},
        {"31 first keeps level rows", {{1, 4, 0, 0}, {2, 4, 9, 0}}, {31, 22}, {1, 2}},
        {"26 and unknown codes pass on", {{1, 4, 0, 0}, {2, 4, 9, 0}}, {26, 40, 22}, {2, 1}},
        {"negative difference is signed", {{1, 4, 0, 3}, {2, 4, 2, 1}}, {27}, {2, 1}},
    };
    for (const Case &k : cases) {
        ZDTM_GROUP *g = table(k.rows, k.rules);
        TM_sortGroup(comp(), g);
        EXPECT_EQ(order(g), k.order) << k.what;
    }
}

TEST_F(Tables, UserTeamsFirstInTheirListsOrder)
{
    TM_addEntrant(comp(), 4);
    TM_addEntrant(comp(), 2);
    ZDTM_GROUP *g = table({{1, 3, 0, 0}, {2, 3, 0, 0}, {3, 3, 0, 0}, {4, 3, 0, 0}, {5, 9, 0, 0}}, {32});
    TM_sortGroup(comp(), g);
    // The points pass moved 1 behind the others; computer teams keep that order.
    EXPECT_EQ(order(g), (std::vector<int>{5, 4, 2, 3, 1}));
}

TEST_F(Tables, HeadToHeadAmongThreeLevelTeams)
{
    // Teams 1, 2 and 3 are level on points, difference and goals for; 3 beat
    // both others and 2 beat 1.
    ZDTM_GROUP *g = table({{1, 6, 5, 3}, {2, 6, 5, 3}, {3, 6, 5, 3}, {4, 0, 0, 9}}, {30});
    fixture(g, 3, 1, 2, 0);
    fixture(g, 2, 3, 0, 1);
    fixture(g, 1, 2, 0, 1);
    fixture(g, 1, 4, 3, 0);
    fixture(g, 2, 1, 5, 0, false); // not played: not counted
    TM_sortGroup(comp(), g);
    EXPECT_EQ(order(g), (std::vector<int>{3, 2, 1, 4}));
    // Level on points only: in type 29 that is enough for head to head.
    g = table({{1, 6, 5, 3}, {2, 6, 9, 3}}, {30});
    g->fixtureCount = 0;
    fixture(g, 1, 2, 1, 0);
    TM_sortGroup(comp(), g);
    EXPECT_EQ(order(g), (std::vector<int>{1, 2})) << "not level: no head-to-head wins, kept";
    cup()->compType = 29;
    TM_sortGroup(comp(), g);
    EXPECT_EQ(order(g), (std::vector<int>{1, 2}));
    EXPECT_EQ(g->table[0].headToHeadWins, 1);
    g->table[0].team = 2;
    g->table[1].team = 1;
    TM_sortGroup(comp(), g);
    EXPECT_EQ(order(g), (std::vector<int>{1, 2})) << "type 29 ranks the winner first";
}

TEST_F(Tables, PositionQueries)
{
    ZDTM_GROUP *g = table({{7, 9, 0, 0}, {8, 6, 0, 0}, {9, 3, 0, 0}}, {});
    EXPECT_EQ(TM_teamPosition(g, 8), 2);
    EXPECT_EQ(TM_teamPosition(g, 42), 4) << "absent: the team count plus one";
    EXPECT_EQ(TM_teamAtPosition(g, 14), 7);
    EXPECT_EQ(TM_teamAtPosition(g, 16), 9);
    EXPECT_EQ(TM_teamAtPosition(g, 17), 0);
    EXPECT_EQ(TM_teamAtPosition(g, 13), 0);
    EXPECT_EQ(TM_findTeamStat(comp(), g, 9), &g->table[2]);
    EXPECT_EQ(TM_findTeamStat(comp(), g, 42), nullptr);
    // Types 12 and 57 look in every group of a stage of groups.
    ZDTM_GROUP *other = &comp()->stage.groups[3];
    other->teamCount = 1;
    other->table[0].team = 42;
    EXPECT_EQ(TM_findTeamStat(comp(), g, 42), nullptr);
    cup()->compType = 57;
    comp()->stage.stageType = TM_STAGE_GROUPS;
    EXPECT_EQ(TM_findTeamStat(comp(), g, 42), &other->table[0]);
}

TEST_F(Tables, BestAndWorstPlacesWorkedByHand)
{
    // Three teams, one leg, none has played; fixture 0 is the current one,
    // then 20 v 30 and 30 v 10 remain.
    auto make = [&] {
        ZDTM_GROUP *g = table({{10, 0, 0, 0}, {20, 0, 0, 0}, {30, 0, 0, 0}}, {27, 22});
        g->matchNum = 1;
        g->fixtureCount = 0;
        g->fixturesPlayed = 0;
        fixture(g, 10, 20, 0, 0, false);
        fixture(g, 20, 30, 0, 0, false);
        fixture(g, 30, 10, 0, 0, false);
        return g;
    };
    // Best for 10: its goals become 99 and it leads on difference. 20 v 30:
    // g = 0 + 3 x 1 x 2 - 0 = 6, neither beats it, e = f = h: a draw (20 and
    // 30 on 1). 30 v 10: 10 is away and wins: 3 points, first.
    ZDTM_GROUP *g = make();
    EXPECT_EQ(TM_bestPosition(cup(), comp(), g, 10), 0);
    EXPECT_EQ(g->table[0].points, 3);
    EXPECT_EQ(TM_findTeamStat(comp(), g, 20)->points, 1);
    EXPECT_EQ(TM_findTeamStat(comp(), g, 30)->points, 1);
    EXPECT_EQ(TM_findTeamStat(comp(), g, 30)->played, 2);
    // Worst for 10: the others' goals become 99. 20 v 30: G = H = 3 x 2 = 6,
    // G >= 4 and G - 3 >= 0: the away team wins (30 on 3). 30 v 10: 10 is
    // away and loses (30 on 6). 20 and 10 on 0, 20 ahead on difference: third.
    g = make();
    EXPECT_EQ(TM_worstPosition(cup(), comp(), g, 10), 2);
    EXPECT_EQ(order(g), (std::vector<int>{30, 20, 10}));
    EXPECT_EQ(TM_findTeamStat(comp(), g, 30)->points, 6);
    // A team not in the table.
    g = make();
    EXPECT_EQ(TM_bestPosition(cup(), comp(), g, 99), 3);
}
