// The checks of the competitions' world on the demo data as the build makes
// it, and on that data spoiled one way at a time: each fault is named.
#include "tmtest.h"

#include "data/db.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "tournament/tmcheck.h"
#include "tournament/tmtables.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

std::vector<uint8_t> slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Script files: the build's, unless a test put another in their place.
std::map<std::string, std::vector<uint8_t>> g_scripts;
void *loadScript(const char *name, int *size)
{
    std::string file = name;
    file = file.substr(file.rfind('\\') + 1);
    auto it = g_scripts.find(file);
    if (it == g_scripts.end())
        return tmtest::loadFromBuild(name, 0, size);
    void *block = std::malloc(it->second.size());
    std::memcpy(block, it->second.data(), it->second.size());
    *size = (int)it->second.size();
    return block;
}

std::vector<uint8_t> tmdata(const std::string &file)
{
    return slurp(std::string(KAVO_BUILD_DIR) + "/data/cmn/fe/tmdata/" + file);
}

std::vector<std::string> g_lines, g_problems;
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
    EXPECT_EQ((int)g_lines.size(), TM_DEMO_TYPE_COUNT + 1) << joined(g_lines);
    // A season's four parts with their blocks take about a third of the heap.
    for (const std::string &l : g_lines)
        if (l.find("heap bytes") != std::string::npos) {
            const int bytes = std::stoi(l.substr(l.rfind("; ") + 2));
            EXPECT_GT(bytes, 10000) << l;
            EXPECT_LT(bytes, TM_HEAP_BYTES / 2) << l;
        }
}

// Clubs are spread from strong to weak down a league's starting order and
// nations by their pot strength; every team has a home stadium of the game.
TEST_F(DemoWorld, RatingsFollowTheOrdersAndThePots)
{
    auto rating = [](int team) {
        TeamInfo info;
        EXPECT_EQ(DB_getTeam(&info, (uint32_t)team, 0), 1) << team;
        EXPECT_LE(info.attr[TEAMATTR_STADIUM], 4) << team;
        return (int)info.attr[4];
    };
    for (const TMLeagueOrder &o : TM_LEAGUE_ORDERS) {
        if (o.group == 13)
            continue; // holds the quick match's hand-made clubs
        EXPECT_GT(rating(o.teams[0]) + rating(o.teams[1]), rating(o.teams[o.count - 1]) + rating(o.teams[o.count - 2]))
            << "league " << o.group;
    }
    int strong = 0, weak = 0;
    for (const TMPotEntry &p : TM_POTS) {
        strong += p.strength == 9 ? rating(p.team) : 0;
        weak += p.strength == 1 ? rating(p.team) : 0;
    }
    EXPECT_GT(strong / 6, weak / 11);
}

TEST_F(DemoWorld, EachSpoiledGroupIsNamed)
{
    struct Case {
        const char *what;
        std::function<void()> spoil;
        const char *problem;
    } cases[] = {
        {"a league short of its order", [] { DB_removeTeamFromGroup(13, 11); },
         "type 5: league group 13 holds 19 clubs, not the 20"},
        {"a league out of its order",
         [] {
             DB_removeTeamFromGroup(13, 9);
             DB_addTeamToGroup(13, 9);
         },
         "type 5: league group 13 holds 20 clubs, not the 20 of its starting order in that order"},
        {"a cup group below 16", [] { DB_removeTeamFromGroup(52, 81); }, "type 10: cup group 52 holds 15 clubs"},
        {"a lower division above 8",
         [] {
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
             for (int t : {1370, 1335, 1330, 1362, 1369, 1343, 1339, 1337, 1352, 1368, 1356, 1386, 1328, 1318, 1331,
                           1373, 1363, 1375, 1387, 1359})
                 DB_removeTeamFromGroup(75, (uint32_t)t);
         },
         "group 75 holds 31 nations of strength 2 or more"},
        {"a named team missing", [] { DB_removeRecord(DB_table(DBT_TEAM), 923); },
         "team 923, which the competitions' tables name, is not in the database"},
        {"a squad that cannot field eleven",
         [] {
             TeamInfo info;
             ASSERT_EQ(DB_getTeam(&info, 1, 0), 1);
             LineupEntry listed[SHEET_MAX_CANDIDATES];
             const int n = TEAMSHEET_listPlayers(&info.sheet, listed, 0);
             for (int i = 0; i < n - 10; i++) {
                 PlayerStatsInfo st;
                 const int at = DB_getPlayerStats(&st, 1, listed[i].player);
                 st.condition = STATS_condition(1, 12, 0, 0, 100);
                 DB_setPlayerStats(&st, 1, listed[i].player, at);
             }
         },
         "team 1 of group 13 has "},
    };
    for (const Case &k : cases) {
        tmtest::openDemoDatabase();
        k.spoil();
        g_problems.clear();
        EXPECT_GT(TM_checkDatabase(collect), 0) << k.what;
        EXPECT_NE(joined(g_problems).find(k.problem), std::string::npos) << k.what << "\n" << joined(g_problems);
    }
}

TEST_F(DemoWorld, EachScriptThatBreaksItsShapeIsNamed)
{
    // The league's first match names place 20 of a league of 20 (0-19).
    std::vector<uint8_t> league = tmdata("league05.trm");
    TMScriptImage image;
    const char *why = nullptr;
    ASSERT_EQ(TM_checkImage(league.data(), (int)league.size(), &image, &why), 1) << why;
    league[(size_t)image.blockOffset[0] + TMREC_HOME] = 20;
    // The cup's first tie played on the league's day.
    std::vector<uint8_t> cupFile = tmdata("cup05.trm");
    ASSERT_EQ(TM_checkImage(cupFile.data(), (int)cupFile.size(), &image, &why), 1) << why;
    cupFile[(size_t)image.blockOffset[0] + TMREC_WEEKDAY] = 0;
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
    };
    for (const Case &k : cases) {
        g_scripts.clear();
        g_scripts[k.file] = k.bytes;
        g_problems.clear();
        std::memset(cup(), 0, sizeof(ZDTM_CUP));
        EXPECT_GT(TM_checkTypeScripts(cup(), k.type, collect), 0) << k.what;
        EXPECT_NE(joined(g_problems).find(k.problem), std::string::npos) << k.what << "\n" << joined(g_problems);
    }
}
