// The checks of the competitions' world on the demo data as the build makes
// it, and on that data spoiled one way at a time: each fault is named.
#include "tmtest.h"

#include "data/db.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "tournament/tmcheck.h"
#include "tournament/tmcreate.h"
#include "tournament/tmquery.h"
#include "tournament/tmtables.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Reads a whole file as raw bytes. A file that cannot be opened gives an empty vector rather than
// an error, so a missing build file shows up later, in the checks that use its bytes.
std::vector<uint8_t> slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Script files: the build's, unless a test put another in their place.
std::map<std::string, std::vector<uint8_t>> g_scripts;
// The loader handed to TM_setScriptFileHooks. A file named in g_scripts is served from memory and
// all others from the build, so a test can swap one script and leave the rest of the world as it
// was built.
void *loadScript(const char *name, int *size)
{
    std::string file = name;
    // Keys in g_scripts are bare file names, so the path up to the last backslash is dropped. A
    // name without a backslash stays whole: rfind gives npos, and npos + 1 wraps to 0.
    file = file.substr(file.rfind('\\') + 1);
    auto it = g_scripts.find(file);
    if (it == g_scripts.end())
        return tmtest::loadFromBuild(name, 0, size);
    // The caller gets a malloc'd copy because SetUp pairs this loader with std::free. Handing out
    // the vector's own storage would make that free corrupt the heap, and the map entry has to
    // survive for a second load.
    void *block = std::malloc(it->second.size());
    std::memcpy(block, it->second.data(), it->second.size());
    *size = (int)it->second.size();
    return block;
}

// Reads straight from the build directory, past g_scripts, so the bytes are the built ones even
// while a test has another file standing in under that name.
std::vector<uint8_t> tmdata(const std::string &file)
{
    return slurp(std::string(KAVO_BUILD_DIR) + "/data/cmn/fe/tmdata/" + file);
}

std::vector<std::string> g_lines, g_problems;
// The report callback given to the checks. Each line lands in g_lines, and the ones flagged as
// problems also in g_problems. Both are globals because the callback has no argument for a
// context, so a test that checks repeatedly must clear g_problems itself.
void collect(int problem, const char *text)
{
    g_lines.push_back(text);
    if (problem)
        g_problems.push_back(text);
}

std::string joined(const std::vector<std::string> &v)
{
    std::string out;
    for (const std::string &s : v)
        out += s + "\n";
    return out;
}

class DemoWorld : public tmtest::TmFixture {
protected:
    // The script hooks are set after the base SetUp, so they replace any it may have set. The
    // three globals outlive the fixture object, and without the clearing here one test would see
    // the scripts and lines of the test before it.
    void SetUp() override
    {
        TmFixture::SetUp();
        tmtest::openDemoDatabase();
        TM_setScriptFileHooks(loadScript, std::free);
        g_scripts.clear();
        g_lines.clear();
        g_problems.clear();
    }
    void TearDown() override
    {
        tmtest::closeDemoDatabase();
        g_scripts.clear();
        TmFixture::TearDown();
    }
};

} // namespace

TEST_F(DemoWorld, TheDemoDataPassEveryCheck)
{
    EXPECT_EQ(TM_checkWorld(cup(), collect), 0) << joined(g_problems);
    // The database's line, the line of the types it offers, then one a type.
    EXPECT_EQ((int)g_lines.size(), TM_DEMO_TYPE_COUNT + 2) << joined(g_lines);
    EXPECT_EQ(g_lines[1].rfind("offered by the database: ", 0), 0u) << joined(g_lines);
    // A season's four parts with their blocks take about a third of the heap.
    for (const std::string &l : g_lines)
        if (l.find("heap bytes") != std::string::npos) {
            // The byte count is the number after the last "; " of the line: the + 2 steps over
            // both characters, and stoi stops at the first character that is no digit. A line
            // ending in "; 23456 heap bytes" gives 23456. With no number there, stoi throws and
            // the test fails.
            const int bytes = std::stoi(l.substr(l.rfind("; ") + 2));
            EXPECT_GT(bytes, 10000) << l;
            EXPECT_LT(bytes, TM_HEAP_BYTES / 2) << l;
        }
}

// Clubs are spread from strong to weak down a league's starting order and
// nations by their pot strength; every team has a home stadium of the game.
TEST_F(DemoWorld, RatingsFollowTheOrdersAndThePots)
{
    // Looks a team up and answers the attribute the comparisons below use as its rating. The
    // checks inside are EXPECTs because an ASSERT returns without a value, which a lambda
    // returning int does not allow.
    auto rating = [](int team) {
        TeamInfo info;
        EXPECT_EQ(DB_getTeam(&info, (uint32_t)team, 0), 1) << team;
        EXPECT_LE(info.attr[TEAMATTR_STADIUM], 4) << team;
        return (int)info.attr[4];
    };
    // Compares the sum of the first two clubs with the sum of the last two, so a single club
    // slightly out of step does not decide the result. The order between those ends is not looked
    // at.
    for (const TMLeagueOrder &o : TM_LEAGUE_ORDERS) {
        if (o.group == 13)
            continue; // holds the quick match's hand-made clubs
        EXPECT_GT(rating(o.teams[0]) + rating(o.teams[1]), rating(o.teams[o.count - 1]) + rating(o.teams[o.count - 2]))
            << "league " << o.group;
    }
    // Sums over the pot entries of strength 9 and of strength 1; the entries between add 0 and are
    // not looked up. The divisors 6 and 11 below are written out, not counted, so they must follow
    // the pot table if its number of entries at either strength changes.
    int strong = 0, weak = 0;
    for (const TMPotEntry &p : TM_POTS) {
        strong += p.strength == 9 ? rating(p.team) : 0;
        weak += p.strength == 1 ? rating(p.team) : 0;
    }
    EXPECT_GT(strong / 6, weak / 11);
}

TEST_F(DemoWorld, EachSpoiledGroupIsNamed)
{
    // One fault each: what labels a failure, spoil damages a freshly opened database, and problem
    // is a piece of the text that the check has to report. A piece is enough, because it is
    // searched for within all the problems joined.
    struct Case {
        const char *what;
        std::function<void()> spoil;
        const char *problem;
    } cases[] = {
        {"a league short of its order", [] { DB_removeTeamFromGroup(13, 11); },
         "type 5: league group 13 holds 19 clubs, not the 20"},
        {"a league out of its order",
         [] {
             // Club 9 leaves and comes back, so the group still counts 20 clubs and only its order
             // can give the fault away.
             DB_removeTeamFromGroup(13, 9);
             DB_addTeamToGroup(13, 9);
         },
         "type 5: league group 13 holds 20 clubs, not the 20 of its starting order in that order"},
        {"a cup group below 16", [] { DB_removeTeamFromGroup(52, 81); }, "type 10: cup group 52 holds 15 clubs"},
        {"a lower division above 8",
         [] {
             // The division holds five clubs in the demo data, so four more make 9, one over the 8
             // allowed. The next case takes three of the five away and leaves 2, one under the 3
             // relegated.
             for (int t : {1750, 1751, 1752, 1753})
                 DB_addTeamToGroup(14, (uint32_t)t);
         },
         "type 5: lower division 14 holds 9 clubs"},
        {"a lower division below its relegation",
         [] {
             for (int t : {6, 10, 14})
                 DB_removeTeamFromGroup(14, (uint32_t)t);
         },
         "type 5: lower division 14 holds 2 clubs; it holds at most 8 and at least the 3 relegated"},
        {"the champions' cup field short", [] { DB_removeTeamFromGroup(65, 779); }, "group 65 holds 31 clubs"},
        {"the second cup's field short", [] { DB_removeTeamFromGroup(70, 278); }, "group 70 holds 31 clubs"},
        {"a direct entrant missing", [] { DB_removeTeamFromGroup(66, 11); },
         "club 11 starts among the direct entrants but group 66 does not hold it"},
        {"too few nations to draw",
         [] {
             // Twenty nations leave the group. The 31 that remain with strength 2 or more are one
             // short of a draw of 32.
             for (int t : {1370, 1335, 1330, 1362, 1369, 1343, 1339, 1337, 1352, 1368, 1356, 1386, 1328, 1318, 1331,
                           1373, 1363, 1375, 1387, 1359})
                 DB_removeTeamFromGroup(75, (uint32_t)t);
         },
         "group 75 holds 31 nations of strength 2 or more"},
        {"a named team missing", [] { DB_removeRecord(DB_table(DBT_TEAM), 923); },
         "team 923, which the competitions' tables name, is not in the database"},
        {"a zone's nation missing", [] { DB_removeRecord(DB_table(DBT_TEAM), 1690); },
         "team 1690, which the competitions' tables name, is not in the database"},
        {"a conference club out of its league's group", [] { DB_removeTeamFromGroup(39, 688); },
         "group 39 holds 11 clubs, not the 12 of its league's fixed groups"},
        {"a zone's group offering a club", [] { DB_addTeamToGroup(84, 1); },
         "type 38: group 84 offers team 1, which does not take part"},
        {"a series' nation out of its groups", [] { DB_removeTeamFromGroup(160, 979); },
         "type 53: group 159 offers team 979, which does not take part"},
        {"the African play-off group empty", [] { DB_removeTeamFromGroup(136, 1356); },
         "database group 136 holds no team"},
        {"a league without an order above its lower division's room",
         [] {
             for (int t : {1, 2, 3, 4, 5})
                 DB_addTeamToGroup(26, (uint32_t)t);
         },
         "type 9: lower division 26 holds 9 clubs"},
        {"a squad that cannot field eleven",
         [] {
             TeamInfo info;
             // A failed ASSERT returns from this lambda only, not from the test. The check would
             // then run on an unspoiled squad, and the search for the problem text would fail as
             // well.
             ASSERT_EQ(DB_getTeam(&info, 1, 0), 1);
             LineupEntry listed[SHEET_MAX_CANDIDATES];
             const int n = TEAMSHEET_listPlayers(&info.sheet, listed, 0);
             // Hurts all but ten of the listed players, one short of a side: with 16 listed, 6 are
             // hurt and 10 are left. With ten or fewer listed, the loop does nothing.
             for (int i = 0; i < n - 10; i++) {
                 PlayerStatsInfo st;
                 // The value returned here goes back into DB_setPlayerStats, which ties the write
                 // to the record just looked up. The rest of the record is written back as it was
                 // read; only the condition changes.
                 const int at = DB_getPlayerStats(&st, 1, listed[i].player);
                 st.condition = STATS_condition(1, 12, 0, 0, 100);
                 DB_setPlayerStats(&st, 1, listed[i].player, at);
             }
         },
         "team 1 of group 13 has "},
    };
    for (const Case &k : cases) {
        // Reopening the database undoes the spoiling of the case before. Without it the faults
        // would pile up, and a case could pass on a problem that an earlier one caused.
        tmtest::openDemoDatabase();
        k.spoil();
        g_problems.clear();
        // One fault may lead to several problems, so the case asks for more than none and for its
        // own text among them, not for an exact count.
        EXPECT_GT(TM_checkDatabase(collect), 0) << k.what;
        EXPECT_NE(joined(g_problems).find(k.problem), std::string::npos) << k.what << "\n" << joined(g_problems);
    }
}

TEST_F(DemoWorld, EachScriptThatBreaksItsShapeIsNamed)
{
    // The African zone's play-offs one group short of the group its last
    // group's third is sent to.
    std::vector<uint8_t> narrowed = tmdata("zone40.trm");
    // The place to change is found by its bytes, two opcodes each with its operand, rather than by
    // a fixed offset. The search starts 256 bytes in, so an equal run of bytes before that is not
    // taken.
    const uint8_t stageOneGroups[] = {TMOP_GROUP_AMNT, 5, TMOP_MATCH_PLAY_TYPE, 42};
    auto at = std::search(narrowed.begin() + 256, narrowed.end(), std::begin(stageOneGroups), std::end(stageOneGroups));
    ASSERT_NE(at, narrowed.end());
    // Overwrites the operand 5 of the group count. With four groups the stage has groups 0 to 3,
    // so the rule that sends a team to group 4 now points one past the last, which is the problem
    // the final case expects.
    at[1] = 4;
    // The league's first match names place 20 of a league of 20 (0-19).
    std::vector<uint8_t> league = tmdata("league05.trm");
    TMScriptImage image;
    const char *why = nullptr;
    // Run on the untouched file to learn where its blocks lie; image.blockOffset[0] then locates
    // the first match record to be spoiled. An ASSERT, because after a failure the offset could
    // not be relied on for the write below.
    ASSERT_EQ(TM_checkImage(league.data(), (int)league.size(), &image, &why), 1) << why;
    league[(size_t)image.blockOffset[0] + TMREC_HOME] = 20;
    // The cup's first tie played on the league's day.
    std::vector<uint8_t> cupFile = tmdata("cup05.trm");
    ASSERT_EQ(TM_checkImage(cupFile.data(), (int)cupFile.size(), &image, &why), 1) << why;
    cupFile[(size_t)image.blockOffset[0] + TMREC_WEEKDAY] = 0;
    // Here bytes are served under the name file while type is checked. Many cases use another
    // competition's intact script, so what is at fault is its shape and not its encoding. A null
    // problem means the script must be accepted.
    struct Case {
        const char *what;
        int type;
        const char *file;
        std::vector<uint8_t> bytes;
        const char *problem;
    } cases[] = {
        {"place past the group", 5, "league05.trm", league, "a match names place 20 or"},
        {"a cup on the league's day", 5, "cup05.trm", cupFile, "type 5 domestic cup: a cup match on the league's weekday 0"},
        {"a cup that is a league", 6, "cup06.trm", tmdata("league06.trm"), "a domestic cup is one tree of 16"},
        {"a league of another size", 6, "league06.trm", tmdata("league07.trm"), "type 6 league: a league is one stage"},
        {"the champions' cup as the second", 7, "contseas2.trm", tmdata("contseas1.trm"),
         "the second cup starts with a tree of 32"},
        {"the second cup as the champions'", 37, "contcup1.trm", tmdata("contcup2.trm"),
         "the champions' cup starts with 16 groups of 2"},
        {"a world championship of another shape", 35, "world.trm", tmdata("contcup1.trm"),
         "the world championship is 8 groups of 4"},
        {"a conference league of the split season's shape", 12, "confleag.trm", tmdata("splitlg.trm"),
         "the conference league is three groups of four"},
        {"a split season of the conference league's shape", 20, "splitlg.trm", tmdata("confleag.trm"),
         "the split-season league is two groups of five"},
        {"a zone of another zone's lists", 38, "zone38.trm", tmdata("zone43.trm"),
         "type 38 : the zone's first stage is its fixed lists' groups"},
        {"a zone filled from lists it does not have", 41, "zone41.trm", tmdata("zone43.trm"),
         "type 41 : the zone's first-stage groups fill from their database groups"},
        {"a zone without its play-off groups", 42, "zone42.trm", tmdata("zone41.trm"),
         "type 42 : the zone's later stages hold the groups"},
        {"a series with fewer groups than its database groups", 49, "series49.trm", tmdata("series52.trm"),
         "a second series' first stage has a group for each of its database groups"},
        {"a series without the runners-up's places", 53, "series53.trm", tmdata("series51.trm"),
         "a second series' first stage has a group for each"},
        {"a classic cup of 32", 56, "classic.trm", tmdata("contcup2.trm"), "the classic cup is a tree of 16"},
        {"a league without an order of another size", 9, "league09.trm", tmdata("league06.trm"),
         "type 9 league: a league is one stage"},
        {"a series of another of the same shape", 52, "series52.trm", tmdata("series55.trm"), nullptr},
        {"an advance rule past the next stage", 40, "zone40.trm", narrowed, "type 40 stage 0 group 3: an advance rule "
                                                                           "names group 4, which the next stage does "
                                                                           "not hold"},
    };
    for (const Case &k : cases) {
        // Leaves one replaced file at a time, so the type's other scripts come from the build and
        // the reported problem belongs to this case.
        g_scripts.clear();
        g_scripts[k.file] = k.bytes;
        g_problems.clear();
        std::memset(cup(), 0, sizeof(ZDTM_CUP));
        if (!k.problem) {
            // Same shape, its groups within the database groups: accepted.
            EXPECT_EQ(TM_checkTypeScripts(cup(), k.type, collect), 0) << k.what << "\n" << joined(g_problems);
            continue;
        }
        EXPECT_GT(TM_checkTypeScripts(cup(), k.type, collect), 0) << k.what;
        EXPECT_NE(joined(g_problems).find(k.problem), std::string::npos) << k.what << "\n" << joined(g_problems);
    }
}

namespace {

// A competition of its own as the game starts it for a team: created from
// its scripts and run to its end, the user's fixtures simulated. Answers
// what a replay must reproduce: every result, the winner and who qualified.
std::string playThrough(ZDTM_CUP *cup, int type, uint16_t team, uint32_t seed)
{
    TMRequest r{};
    r.compType = (uint8_t)type;
    r.loadScripts = 1;
    r.userTeamCount = 1;
    r.userTeams[0] = team;
    // Consecutive seeds: a seed of 1 gives 1 to 6 and a seed of 2 gives 2 to 7, so two runs with
    // different seeds differ in all six places.
    for (int i = 0; i < 6; i++)
        r.seeds[i] = seed + (uint32_t)i;
    std::memset(cup, 0, sizeof *cup);
    if (TM_create(cup, &r) < 0)
        return std::string("not created: ") + TM_scriptError();
    int steps = 0;
    // The bound of 2000 steps turns a competition that never finishes into a failed test instead
    // of a hang. Each step advances, settles the user's fixture if one is waiting, and clears the
    // stage stop so that the next step can go on.
    for (; !TM_isFinished(cup) && steps < 2000; steps++) {
        TM_advance(cup);
        const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup);
        if (!TM_stageStopped(cup) && f && TM_fixtureIsUser(f) && !TM_fixturePlayed(f))
            TM_finishUserFixture(cup);
        TM_clearStageStop(cup);
    }
    if (!TM_isFinished(cup))
        return "not finished";
    // The opening word matters to the caller: a result beginning with "stages " is a finished run,
    // while the two early returns begin otherwise and so fail its test.
    std::string out = "stages " + std::to_string(cup->comps[0].stageIndex) + " winner " +
                      std::to_string(TM_getWinner(cup, 0)) + " qualified";
    for (int i = 0; i < TM_getQualifiedCount(cup, 0); i++)
        out += " " + std::to_string(TM_getQualifiedTeam(cup, 0, i));
    const ZDTM_COMP &c = cup->comps[0];
    for (int i = 0; i < c.fixtureTotal && i < TM_FIXTURES; i++)
        out += " " + std::to_string(c.fixtures[i].home) + ":" + std::to_string(c.fixtures[i].homeGoals) + "-" +
               std::to_string(c.fixtures[i].awayGoals);
    return out;
}

} // namespace

// Each competition the menus offer that had no data before is created for a
// team of the group it is offered with and played to its end; the same seeds
// give the same results, winner and qualifiers.
TEST_F(DemoWorld, EveryCompetitionOfItsOwnIsPlayedToItsEndAlikeTwice)
{
    const int types[] = {9, 12, 20, 38, 39, 40, 41, 42, 43, 44, 45, 46, 49, 50, 51, 52, 53, 54, 55, 56};
    for (int type : types) {
        const uint16_t team = (uint16_t)TM_offeredTeam(type);
        ASSERT_NE(team, 0) << type;
        const std::string first = playThrough(cup(), type, team, 1);
        EXPECT_EQ(first.rfind("stages ", 0), 0u) << type << ": " << first;
        EXPECT_EQ(playThrough(cup(), type, team, 1), first) << type;
        // A different seed has to change something. Otherwise the equality above would also hold
        // for a competition that ignored its seeds.
        EXPECT_NE(playThrough(cup(), type, team, 2), first) << type;
        // Reads the cup as the third run, with seed 2, left it. Either a winner or at least one
        // qualified team counts as an outcome, so a competition that ends with qualifiers and no
        // winner passes.
        const bool decided = TM_getWinner(cup(), 0) != 0 || TM_getQualifiedCount(cup(), 0) > 0;
        EXPECT_TRUE(decided) << type << ": " << first;
    }
}
