// Creating the competitions of the demo world: a league's first season with
// its cup draw and its continental field, the list placements, the group
// redraw and its restore, and the season record's stored form. Draws are
// traced and replayed by hand from the rules, so that their count and order
// are checked, not only their outcome.
#include "tmtest.h"

#include "data/db.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "tournament/tmcreate.h"
#include "tournament/tmplace.h"
#include "tournament/tmrandom.h"
#include "tournament/tmsave.h"
#include "tournament/tmseason.h"
#include "tournament/tmtables.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {


using tmtest::Draw;
using tmtest::groupTeams;
std::vector<Draw> &g_draws = tmtest::draws();
void trace(uint32_t n, uint16_t value, const char *tag) { tmtest::traceDraw(n, value, tag); }

class Seasons : public tmtest::DemoFixture {
protected:
    // The draws of one operation: from the first draw with the tag's prefix
    // to the last one in a row that has it.
    static std::vector<Draw> run(const char *prefix)
    {
        std::vector<Draw> out;
        bool in = false;
        for (const Draw &d : g_draws) {
            const bool match = d.tag.rfind(prefix, 0) == 0;
            if (match)
                in = true;
            else if (in)
                break;
            if (in)
                out.push_back(d);
        }
        return out;
    }
};

} // namespace

// Type 10's cup group holds exactly 16 clubs: the league's 12 and the lower
// division's 4. All 16 enter in list order; the draws follow the rules: the
// start and one unused draw, no user place (the user's club is among them),
// the swap count, two draws a swap, two unused draws.
TEST_F(Seasons, ACupGroupOfSixteenEntersWholeInListOrderBeforeTheShuffle)
{
    const std::vector<uint16_t> listed = groupTeams(52);
    ASSERT_EQ(listed.size(), 16u);
    TMRequest r = request(10, listed[3], 7);
    TM_setRandomTrace(trace);
    ASSERT_GT(TM_startPrefabSeason(cup(), &r), 0) << TM_scriptError();
    TM_setRandomTrace(nullptr);
    const std::vector<Draw> d = run("cup draw");
    ASSERT_GE(d.size(), 5u);
    EXPECT_EQ(d[0].tag, "cup draw start");
    EXPECT_EQ(d[1].tag, "cup draw unused");
    EXPECT_EQ(d[2].tag, "cup draw swaps") << "no user place: the club is among the 16";
    const int swaps = d[2].value & 63;
    ASSERT_EQ(d.size(), 3u + 2u * (size_t)swaps + 2u);
    std::vector<uint16_t> expect = listed;
    for (int k = 0; k < swaps; k++)
        std::swap(expect[d[3 + 2 * k].value & 15], expect[d[4 + 2 * k].value & 15]);
    EXPECT_EQ(d[d.size() - 1].tag, "cup draw unused");
    EXPECT_EQ(d[d.size() - 2].tag, "cup draw unused");
    const ZDTM_COMP *cupComp = &cup()->comps[1];
    for (int g = 0; g < 8; g++)
        for (int s = 0; s < 2; s++)
            EXPECT_EQ(cupComp->stage.groups[g].teams[s], expect[(size_t)(2 * g + s)]) << "tie " << g << " place " << s;
}

// Type 5's cup group holds 25 clubs: a window of 16 from the start draw,
// wrapping; a user club outside it takes the place of the user draw.
TEST_F(Seasons, ALargerCupGroupGivesAWindowAndTheUserIsForcedIn)
{
    const std::vector<uint16_t> listed = groupTeams(15);
    ASSERT_EQ(listed.size(), 25u);
    for (uint32_t seed = 1; seed < 40; seed++) {
        g_draws.clear();
        TMRequest r = request(5, 11, seed);
        TM_setRandomTrace(trace);
        ASSERT_GT(TM_startPrefabSeason(cup(), &r), 0) << TM_scriptError();
        TM_setRandomTrace(nullptr);
        const std::vector<Draw> d = run("cup draw");
        std::vector<uint16_t> expect;
        for (int i = 0; i < 16; i++)
            expect.push_back(listed[(d[0].value % 25 + (size_t)i) % 25]);
        size_t at = 2;
        const bool outside = std::find(expect.begin(), expect.end(), 11) == expect.end();
        if (outside) {
            ASSERT_EQ(d[at].tag, "cup draw user place");
            expect[d[at++].value & 15] = 11;
        }
        ASSERT_EQ(d[at].tag, "cup draw swaps");
        const int swaps = d[at++].value & 63;
        for (int k = 0; k < swaps; k++, at += 2)
            std::swap(expect[d[at].value & 15], expect[d[at + 1].value & 15]);
        for (int g = 0; g < 8; g++)
            for (int s = 0; s < 2; s++)
                ASSERT_EQ(cup()->comps[1].stage.groups[g].teams[s], expect[(size_t)(2 * g + s)]) << "seed " << seed;
        if (outside)
            return; // both paths seen
    }
    FAIL() << "no seed left the user's club outside the window";
}

// The first season of type 5 for club 11, which the starting table sends to
// the champions' cup among the direct entrants: the league in its starting
// order, the cup, the continental field from the champions' cup list without
// the club, the club among the 16 direct entrants; and more than 60 teams,
// every one indexed with a seen bit of its own.
TEST_F(Seasons, AFirstSeasonStartsFromItsTablesAndIndexesEveryTeam)
{
    TMRequest r = request(5, 11);
    const int teams = TM_startPrefabSeason(cup(), &r);
    ASSERT_GT(teams, 60) << TM_scriptError();
    const TMSeason *s = TM_season();
    EXPECT_EQ(s->continentalStatus, 2);
    EXPECT_EQ(s->directEntry, 1);
    EXPECT_EQ(s->relegationCount, 3);
    EXPECT_EQ(s->lowerCount, 5);
    ASSERT_EQ(cup()->compCount, 3);
    const ZDTM_GROUP &league = cup()->comps[0].stage.groups[0];
    ASSERT_EQ(league.teamCount, 20);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(league.teams[i], TM_LEAGUE_ORDERS[0].teams[i]) << "a first season keeps the starting order";
    EXPECT_EQ(std::count(s->champsDirect, s->champsDirect + 16, 11), 1);
    const ZDTM_STAGE &field = cup()->comps[2].stage;
    std::vector<uint16_t> placed;
    for (int g = 0; g < 16; g++)
        for (int i = 0; i < 2; i++)
            placed.push_back(field.groups[g].teams[i]);
    std::vector<uint16_t> listA(TM_LIST_A, TM_LIST_A + 32), sorted = placed;
    std::sort(sorted.begin(), sorted.end());
    std::sort(listA.begin(), listA.end());
    EXPECT_EQ(sorted, listA) << "the field is list A, shuffled within its pairs";
    EXPECT_EQ(std::count(placed.begin(), placed.end(), 11), 0);
    // The carried fields travel in the context's request.
    TMSeason carried{};
    TM_loadSeasonRequest(&cup()->request, &carried);
    EXPECT_EQ(carried.continentalStatus, 2);
    EXPECT_EQ(carried.lower[4], s->lower[4]);
    EXPECT_EQ(cup()->request.season[(604 - TMREQ_SEASON) / 2], s->champsDirect[0]);
    // Every team of every group is in the index, each with its own seen bit.
    EXPECT_EQ(TM_teamIndexCount(), teams);
    for (int c = 0; c < cup()->compCount; c++)
        for (const ZDTM_GROUP &g : cup()->comps[c].stage.groups)
            for (int i = 0; i < g.teamCount; i++)
                if (g.teams[i] && g.teams[i] != TM_BYE) { // later ties are empty yet
                    EXPECT_EQ(TM_isIndexedTeam(g.teams[i]), 1) << g.teams[i];
                }
    for (int i = 0; i < teams; i++)
        TM_markTeamSeen(cup(), TM_teamIndexAt(i));
    for (int i = 0; i < teams; i++)
        EXPECT_EQ(TM_isTeamSeen(cup(), TM_teamIndexAt(i)), 1);
    EXPECT_EQ(TM_isTeamSeen(cup(), 4321), 0);
}

// A club that starts in the second cup enters its field from list B, and a
// club with no continental place has no third competition.
TEST_F(Seasons, StartingStatusChoosesTheContinentalCompetition)
{
    TMRequest second = request(5, 8);
    ASSERT_GT(TM_startPrefabSeason(cup(), &second), 0) << TM_scriptError();
    EXPECT_EQ(TM_season()->continentalStatus, 1);
    ASSERT_EQ(cup()->compCount, 3);
    EXPECT_EQ(cup()->comps[2].stage.treeSize, 64);
    bool in = false;
    for (int g = 0; g < 16; g++)
        in = in || cup()->comps[2].stage.groups[g].teams[0] == 8 || cup()->comps[2].stage.groups[g].teams[1] == 8;
    EXPECT_TRUE(in) << "the user's club is forced into the second cup's field";
    TMRequest none = request(5, 2);
    ASSERT_GT(TM_startPrefabSeason(cup(), &none), 0) << TM_scriptError();
    EXPECT_EQ(TM_season()->continentalStatus, 0);
    EXPECT_EQ(cup()->compCount, 2);
}

// Creating the same season twice gives the same context, byte for byte.
TEST_F(Seasons, TheSameSeasonTwiceIsTheSameContext)
{
    TMRequest r = request(5, 11, 99);
    ASSERT_GT(TM_startPrefabSeason(cup(), &r), 0);
    auto first = std::make_unique<ZDTM_CUP>();
    std::memcpy(first.get(), cup(), sizeof(ZDTM_CUP));
    TMRequest again = request(5, 11, 99);
    ASSERT_GT(TM_startPrefabSeason(cup(), &again), 0);
    EXPECT_EQ(std::memcmp(first.get(), cup(), sizeof(ZDTM_CUP)), 0);
}

// The list placement wraps at the database group's count: a group of 16
// fills 32 places with its teams twice, in order.
TEST_F(Seasons, ListPlacementWrapsAtASixteenTeamGroup)
{
    ZDTM_COMP *comp = TM_getComp(cup(), 0);
    comp->stage.stageType = TM_STAGE_GROUPS;
    comp->stage.groupCount = 16;
    for (int g = 0; g < 16; g++)
        comp->stage.groups[g].teamCount = 2;
    const std::vector<uint16_t> listed = groupTeams(66);
    ASSERT_EQ(listed.size(), 16u);
    TM_addEntrant(comp, listed[5]);
    TM_placeFromList(comp, 66, 56);
    for (int k = 0; k < 32; k++)
        EXPECT_EQ(comp->stage.groups[k / 2].teams[k % 2], listed[(size_t)(k % 16)]) << k;
    EXPECT_EQ(cup()->teamCount, 32);
}

// The redraw: four draws a swap, 20 swaps; twice from the same seeds the same
// groups; restoring the saved draw swaps nothing and gives those groups back,
// the generator where the redraw left it.
TEST_F(Seasons, RedrawIsRepeatableAndItsRestoreDrawsNothing)
{
    TMRequest r = request(36, 8, 5);
    ASSERT_GT(TM_create(cup(), &r), 0) << TM_scriptError();
    TM_setRandomTrace(trace);
    TM_redrawGroups(cup());
    TM_setRandomTrace(nullptr);
    const std::vector<Draw> d = run("redraw");
    ASSERT_EQ(d.size(), 80u);
    for (size_t k = 0; k < 80; k += 4) {
        EXPECT_EQ(d[k].tag, "redraw group i");
        EXPECT_EQ(d[k + 3].tag, "redraw team b");
    }
    EXPECT_EQ(cup()->redrawCount, 1);
    auto drawn = std::make_unique<ZDTM_CUP>();
    std::memcpy(drawn.get(), cup(), sizeof(ZDTM_CUP));
    std::vector<uint8_t> save(TM_getSaveBlock(), TM_getSaveBlock() + TMSAVE_BYTES);

    TMRequest again = request(36, 8, 5);
    again.keepState = 1;
    ASSERT_GT(TM_create(cup(), &again), 0);
    TM_redrawGroups(cup());
    for (int g = 0; g < 16; g++)
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(cup()->comps[0].stage.groups[g].teams[i], drawn->comps[0].stage.groups[g].teams[i]);

    // A restored game: the competition created again, the draw put back.
    std::memcpy(TM_getSaveBlock(), save.data(), save.size());
    TMRequest restored = request(36, 8, 5);
    restored.keepState = 1;
    ASSERT_GT(TM_create(cup(), &restored), 0);
    g_draws.clear();
    cup()->restoring = 1;
    TM_setRandomTrace(trace);
    TM_restoreGroupDraw(cup());
    TM_setRandomTrace(nullptr);
    cup()->restoring = 0;
    EXPECT_TRUE(run("redraw").empty()) << "the restore draws no swap";
    for (int g = 0; g < 16; g++)
        for (int i = 0; i < 2; i++)
            EXPECT_EQ(cup()->comps[0].stage.groups[g].teams[i], drawn->comps[0].stage.groups[g].teams[i]);
    EXPECT_EQ(std::memcmp(cup()->rng, drawn->rng, sizeof cup()->rng), 0);
    EXPECT_EQ(cup()->comps[0].fixtureTotal, drawn->comps[0].fixtureTotal);
}

// The season record's stored form holds every field in order, and the
// carried fields land at their request offsets.
TEST(SeasonRecord, StoredFormAndCarriedOffsets)
{
    TMSeason s{};
    s.seasonNumber = 2;
    s.userPlace = -1;
    s.continentalStatus = 1;
    s.lower[7] = 1777;
    s.nextOrder[79] = 4242;
    s.conferenceSeeds[11] = 1234;
    uint8_t stored[TM_SEASON_BYTES];
    TM_packSeason(&s, stored);
    EXPECT_EQ(stored[0], 2);
    EXPECT_EQ(stored[6], 0xFF) << "the final place -1";
    EXPECT_EQ(stored[7], 0xFF);
    TMSeason back{};
    TM_unpackSeason(stored, &back);
    EXPECT_EQ(std::memcmp(&back, &s, sizeof s), 0);
    TMRequest r{};
    TM_storeSeasonRequest(&s, &r);
    uint8_t bytes[TMREQUEST_BYTES];
    TM_packRequest(&r, bytes);
    auto at = [&](int offset) { return bytes[offset] | bytes[offset + 1] << 8; };
    EXPECT_EQ(at(92), 2);
    EXPECT_EQ(at(98), 1);
    EXPECT_EQ(at(108 + 14), 1777);
    EXPECT_EQ(at(924 + 158), 4242);
    EXPECT_EQ(at(1084 + 22), 1234);
}
