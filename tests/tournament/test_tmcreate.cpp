// Creating competitions: the generated league and cup dealt from the
// request, the world championship draw over a small database, the group
// shuffle and repeatability of every draw.
#include "tmtest.h"

#include "../data/dbfixture.h"
#include "data/dbteam.h"
#include "tournament/tmcreate.h"
#include "tournament/tmplace.h"
#include "tournament/tmrandom.h"

#include <algorithm>
#include <set>

using tmtest::Files;
using tmtest::TmFixture;

namespace {

class Create : public TmFixture {
protected:
    // Builds a request for a competition generated without script files: loadScripts stays 0 from
    // the value-initialisation. In the tests below, format 0 makes a league, 1 makes groups
    // followed by a knock-out, and 2 a knock-out alone.
    TMRequest generated(int format, int teams, int legs)
    {
        TMRequest r{};
        r.compType = 33;
        r.userTeamCount = 1;
        r.userTeams[0] = 11;
        for (int i = 0; i < 6; i++)
            r.seeds[i] = (uint32_t)(1000 + 17 * i);
        // The user's team 11 comes first and the others are numbered from their place: 501, 502
        // and so on, up to 507 for eight teams. The ids are distinct and show where in the request
        // a team stood.
        for (int i = 0; i < teams && i < TMREQUEST_GENERATED_TEAMS; i++)
            r.generatedTeams[i] = (uint16_t)(i == 0 ? 11 : 500 + i);
        r.generated[TMGEN_FORMAT] = (uint8_t)format;
        r.generated[TMGEN_TEAMS] = (uint8_t)teams;
        // Asks for two groups whatever the format. For a league TM_create brings this down to one
        // in its own copy of the request, which the league test checks.
        r.generated[TMGEN_GROUPS] = 2;
        r.generated[TMGEN_QUALIFIERS] = 2;
        r.generated[TMGEN_KNOCKOUT_LEGS] = 2;
        r.generated[TMGEN_FINAL_LEGS] = 1;
        r.generated[TMGEN_START_MONTH] = 7;
        r.generated[TMGEN_LEAGUE_LEGS] = (uint8_t)legs;
        return r;
    }
    // Every field of every fixture and the table rows of competition 0.
    std::vector<uint32_t> digest(ZDTM_CUP *c)
    {
        std::vector<uint32_t> out;
        const ZDTM_COMP &comp = c->comps[0];
        for (int i = 0; i < comp.fixtureTotal; i++) {
            const ZDTM_SCHEDULE &f = comp.fixtures[i];
            out.insert(out.end(), {f.home, f.away, f.dateWord, f.flags, f.dayByte, f.hourByte, f.groupByte,
                                   f.timeByte, (uint32_t)f.partner});
        }
        for (int g = 0; g < TM_GROUPS; g++)
            for (int s = 0; s < comp.stage.groups[g].teamCount; s++)
                out.push_back(comp.stage.groups[g].teams[s]);
        for (int i = 0; i < comp.fixtureOrderCount; i++)
            out.push_back(comp.fixtureOrder[i]);
        // The number of random draws is part of the digest, so two runs that end in the same
        // fixtures but drew a different number of times still count as different.
        out.push_back(c->randomDraws);
        return out;
    }
};

} // namespace

TEST_F(Create, AGeneratedLeagueOfTwentyPlaysEveryPairTwice)
{
    TMRequest r = generated(0, 20, 2);
    ASSERT_EQ(TM_create(cup(), &r), 20) << TM_scriptError();
    const ZDTM_COMP *c = comp();
    EXPECT_EQ(cup()->compCount, 1);
    EXPECT_EQ(c->stage.stageType, TM_STAGE_LEAGUE);
    // Each of the 20 clubs meets 19 others twice: 20 x 19 / 2 pairs over two legs make 380
    // fixtures. The user's club plays 19 x 2 = 38 of them.
    EXPECT_EQ(c->fixtureTotal, 380);
    EXPECT_EQ(c->fixtureOrderCount, 380);
    EXPECT_EQ(cup()->request.generated[TMGEN_GROUPS], 1) << "a league has one group";
    // The league keeps the request's order (a stepped first season is not shuffled).
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(c->stage.groups[0].teams[i], r.generatedTeams[i]);
    int userFixtures = 0;
    for (int i = 0; i < 380; i++)
        userFixtures += TM_fixtureIsUser(&c->fixtures[i]);
    EXPECT_EQ(userFixtures, 38);
    // From August of year index 1, on weekday 0 first.
    const ZDTM_SCHEDULE &first = c->fixtures[c->fixtureOrder[0]];
    EXPECT_EQ(TM_fixtureMonth(&first), 7);
    EXPECT_EQ(TM_fixtureYear(&first), 1);
    EXPECT_EQ(TM_fixtureWeekday(&first), 0);
    // Draws: the user list shuffle (40), then a split a leg and one a new round.
    EXPECT_EQ(cup()->randomDraws, 40u + 2u * 27u);
    EXPECT_EQ(TM_teamIndexCount(), 20);
}

TEST_F(Create, TheSameRequestMakesTheSameCompetition)
{
    for (int format : {0, 1, 2}) {
        TMRequest r = generated(format, 8, 2);
        ASSERT_GE(TM_create(cup(), &r), 0) << TM_scriptError();
        const std::vector<uint32_t> once = digest(cup());
        // The request is built anew because TM_create takes it by a non-const pointer; nothing the
        // first call might have left in it can reach the second.
        r = generated(format, 8, 2);
        ASSERT_GE(TM_create(cup(), &r), 0);
        EXPECT_EQ(digest(cup()), once) << "format " << format;
        // Guards the comparison above: two digests that were both nearly empty would be equal
        // without proving anything.
        EXPECT_GT(once.size(), 20u);
    }
    // Groups then knock-out: two groups of four, shuffled, twelve fixtures each.
    TMRequest r = generated(1, 8, 2);
    ASSERT_EQ(TM_create(cup(), &r), 8);
    EXPECT_EQ(comp()->stage.groupCount, 2);
    // Four teams make 6 pairs, played over two legs: 12 fixtures. The second group's fixtures
    // therefore start at index 12, and the two groups total 24.
    EXPECT_EQ(comp()->stage.groups[0].fixtureCount, 12);
    EXPECT_EQ(comp()->stage.groups[1].firstFixture, 12);
    EXPECT_EQ(comp()->fixtureTotal, 24);
    // A knock-out of eight: four first-round ties of two legs, seven ties in all.
    r = generated(2, 8, 2);
    ASSERT_EQ(TM_create(cup(), &r), 8);
    EXPECT_EQ(comp()->stage.groupCount, 4);
    // The tree counts all its ties, 4 + 2 + 1 = 7, while fixtures exist at first for the opening
    // round alone: 4 ties of two legs make 8.
    EXPECT_EQ(comp()->stage.treeGroups, 7);
    EXPECT_EQ(comp()->fixtureTotal, 8);
    EXPECT_EQ(comp()->fixtureOrderCount, 8) << "the active ties";
    // The second team of the last tie is the eighth of the request, 500 + 7 = 507, so the
    // knock-out is dealt in the request's order.
    EXPECT_EQ(comp()->stage.groups[3].teams[1], 507);
}

TEST_F(Create, RequestsAndTypesItCannotTakeAreRefused)
{
    TMRequest r = generated(0, 4, 1);
    r.userTeamCount = 33;
    EXPECT_EQ(TM_create(cup(), &r), -1);
    EXPECT_NE(std::string(TM_scriptError()).find("33 user teams"), std::string::npos);
    // A fresh request, so that the refusal below comes from the type and not from the 33 user
    // teams set above.
    r = generated(0, 4, 1);
    r.compType = 5;
    EXPECT_EQ(TM_create(cup(), &r), -1);
    r.compType = 1;
    EXPECT_EQ(TM_create(cup(), &r), 0) << "a single match: no fixtures, no draws of its own";
    EXPECT_EQ(comp()->fixtureTotal, 0);
    EXPECT_EQ(comp()->stage.stageType, 5);
    EXPECT_EQ(cup()->randomDraws, 0u);
}

namespace {

// Draws the world championship over a database built in memory, with its script supplied by Files
// instead of the build. A test calls bind with its nations first and then creates the competition
// in cup_.
class WorldDraw : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        TM_purgeHeap();
        TM_initHeap();
        Files::all().clear();
        TM_setScriptFileHooks(Files::load, Files::release);
        cup_ = std::make_unique<ZDTM_CUP>();
    }
    void TearDown() override
    {
        // The scripts are freed while the Files hooks are still set, so that blocks obtained from
        // Files::load can go back through Files::release. Resetting the hooks first would break
        // that pairing.
        TM_freeScripts();
        TM_setScriptFileHooks(nullptr, nullptr);
        TM_purgeHeap();
        DbFixture::TearDown();
    }
    void bind(const std::vector<uint16_t> &nations)
    {
        std::vector<std::u16string> names;
        for (size_t i = 0; i < nations.size(); i++)
            names.push_back(u"NAT\xFFFF" u"Nation\xFFFF" u"Nation");
        // Only this copy is sorted. Group 75 is filled below from nations itself and so keeps the
        // order the test gave, apart from the order of the records.
        std::vector<uint16_t> ids = nations;
        std::sort(ids.begin(), ids.end()); // the image keeps its records by id
        main_ = dbtest::mainImage({75}, ids, {});
        names_ = dbtest::nameFile({u"Nations"}, names, {});
        ASSERT_EQ(DB_bindImage(main_.data(), main_.size()), 1);
        ASSERT_EQ(DB_bindLangImage(names_.data(), names_.size()), 1);
        for (uint16_t t : nations)
            ASSERT_EQ(DB_addTeamToGroup(75, t), 1);
        // Stage 0: eight groups of four, from the schedule generator.
        std::vector<uint8_t> s = {TMOP_STAGE_AMNT, 2, TMOP_CREATE, 69, TMOP_STAGE_TYPE, 1, TMOP_GROUP_AMNT, 8,
                                  TMOP_SCHEDULE_TYPE, 51};
        // Each group has four teams and one match between each pair, which is why the draw test
        // expects 4 x 3 / 2 = 6 fixtures a group.
        for (int g = 0; g < 8; g++)
            s.insert(s.end(), {TMOP_CREATE, (uint8_t)(90 + g), TMOP_GROUP_TEAM_AMNT, 4, TMOP_TEAM_MATCHNUM, 1});
        s.push_back(TMOP_STAGE_END);
        Files::put("world.trm", tmtest::image(s));
    }
    TMRequest request(uint16_t user)
    {
        TMRequest r{};
        r.compType = 35;
        r.loadScripts = 1;
        r.userTeamCount = 2;
        r.userTeams[0] = user;
        r.userTeams[1] = 1370;
        for (int i = 0; i < 6; i++)
            r.seeds[i] = (uint32_t)(7 * i + 3);
        return r;
    }
    std::unique_ptr<ZDTM_CUP> cup_;
};

// The 58 nations of the pot table.
const std::vector<uint16_t> kNations = {
    1370, 1335, 1330, 1362, 1369, 1343, 1339, 1337, 1352, 1368, 1356, 1386, 1328, 1318, 1331,
    1373, 1363, 1387, 1359, 1372, 1405, 1357, 1360, 1375, 1325, 1365, 1338, 1342, 1397, 1395,
    1322, 974,  1355, 1353, 1361, 1411, 976,  1340, 1334, 1382, 979,  1364, 1415, 1329, 1346,
    1413, 1412, 978,  975,  1332, 1219, 1213, 1211, 1367, 1351, 1344, 1209, 1392};

} // namespace

TEST_F(WorldDraw, ThirtyTwoNationsNeverOfStrengthOneAndTheFirstUserAlwaysIn)
{
    bind(kNations);
    EXPECT_EQ(TM_getPotStrength(1370), 9);
    EXPECT_EQ(TM_getPotStrength(1392), 1);
    EXPECT_EQ(TM_getPotStrength(4242), 5);
    // Nations 1392 and 978 have strength 1, so they could be drawn only as the first user team.
    // 1335 stands for a user whose nation is eligible anyway.
    for (uint16_t user : {1335, 1392, 978}) {
        TMRequest r = request(user);
        ASSERT_EQ(TM_create(cup_.get(), &r), 32) << TM_scriptError();
        const ZDTM_COMP &c = cup_->comps[0];
        // The user list was shuffled: the first user team is either request team.
        const uint16_t first = c.userTeams[0];
        // A set drops repeats, so a size of 32 after eight groups of four shows both that each
        // place was filled and that no nation was drawn twice.
        std::set<uint16_t> drawn;
        for (int g = 0; g < 8; g++) {
            EXPECT_EQ(c.stage.groups[g].teamsListed, 4);
            for (int s = 0; s < 4; s++)
                drawn.insert(c.stage.groups[g].teams[s]);
            EXPECT_EQ(c.stage.groups[g].fixtureCount, 6);
        }
        EXPECT_EQ(drawn.size(), 32u);
        EXPECT_TRUE(drawn.count(first)) << first;
        // Only the first user team is exempt from the strength rule. The shuffle may put 1370
        // first, and then a user nation of strength 1 has no claim to a place.
        for (uint16_t t : drawn) {
            if (t != first) {
                EXPECT_GT(TM_getPotStrength(t), 1) << t;
            }
        }
        EXPECT_EQ(cup_->teamCount, 32);
    }
}

TEST_F(WorldDraw, TooFewNationsEndInByesAfterTheDrawsBound)
{
    // Four nations of strength 1 and two eligible: the draw cannot find 32.
    bind({1370, 1335, 978, 975, 1332, 1219});
    // Both user places hold 1370 here, so the shuffle cannot change who comes first.
    TMRequest r = request(1370);
    ASSERT_GE(TM_create(cup_.get(), &r), 0) << TM_scriptError();
    const ZDTM_GROUP &g0 = cup_->comps[0].stage.groups[0];
    std::set<uint16_t> real;
    int byes = 0;
    for (int g = 0; g < 8; g++)
        for (int s = 0; s < 4; s++) {
            const uint16_t t = cup_->comps[0].stage.groups[g].teams[s];
            if (t == TM_BYE)
                byes++;
            else
                real.insert(t);
        }
    // The 32 places hold the two eligible nations and 32 - 2 = 30 byes. A place left at 0 would
    // turn up in this set, so the comparison also shows that none was left unfilled.
    EXPECT_EQ(real, (std::set<uint16_t>{1370, 1335}));
    EXPECT_EQ(byes, 30);
    EXPECT_NE(g0.teams[0], 0);
}
