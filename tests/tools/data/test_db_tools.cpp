// mkdb and dbtool, run as the data build and a maintainer run them.
#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbdemo.h"
#include "data/dbimage.h"
#include "data/text.h"

#include "../toolrun.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <algorithm>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Drives dbtool and mkdb through runTool and checks their exit status, printed text and the binary
// files mkdb leaves. The mkdb build tests write small text sources into a Scratch, build from
// them, load the result with slurp and hand it to the loaders' own validators. The damaged image
// test points dbtool at such a folder with --data. The last test parses the group list that dbtool
// prints into a map and checks it against the ids the menus use.
ToolRun run(const std::string &tool, const std::string &args)
{
    return runTool(tool, args);
}


// A file that can't be opened gives an empty vector, so callers check the size or validate the
// bytes.
std::vector<uint8_t> slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts occurrences and not lines: two on one line count as two. The search resumes one character
// after a hit, so "aa" is found twice in "aaa".
int countLines(const std::string &s, const std::string &part)
{
    int n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1))
        n++;
    return n;
}

// A scratch folder of the test's own.
struct Scratch {
    std::filesystem::path dir;
    Scratch()
    {
        // The process id keeps test programs running at the same time apart, and the test's name
        // keeps the tests of one program apart. current_test_info() is null outside a running
        // test, so a Scratch has to be created inside a test body.
        dir = std::filesystem::temp_directory_path() /
              ("kavo_dbtools_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::string path(const std::string &name) const { return (dir / name).string(); }
    // The stream is a temporary and closes at the end of the statement, so the text is written out
    // before a tool is started. A second write under the same name replaces the first.
    void write(const std::string &name, const std::string &text) const { std::ofstream(path(name)) << text; }
};

} // namespace

TEST(DbTool, ListsTheQuickMatchSquads)
{
    for (const char *team : {"11", "1"}) {
        ToolRun r = run("dbtool", std::string("players --team ") + team);
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_GE(countLines(r.out, "starts,"), 11) << r.out;
        EXPECT_GE(countLines(r.out, " GK "), 2) << r.out;
        EXPECT_NE(r.out.find("Goalkeeper"), std::string::npos) << "position names come from the language text";
    }
    ToolRun missing = run("dbtool", "players --team 4999");
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.out.find("no team 4999"), std::string::npos);

    ToolRun teams = run("dbtool", "teams");
    ASSERT_EQ(teams.status, 0);
    EXPECT_NE(teams.out.find("Union Alcarra"), std::string::npos);
    EXPECT_NE(teams.out.find("National Teams"), std::string::npos);
    // The competitions' world: the league of type 5 holds its 20 clubs in its
    // starting order, and its lower division, its cup, the continental groups
    // and the nations are listed with it.
    const size_t league = teams.out.find("Group 13: ");
    ASSERT_NE(league, std::string::npos) << teams.out;
    // The count must end its line: "(20 teams)" is 10 characters long, so it has to start 10
    // before the newline.
    EXPECT_EQ(teams.out.find("(20 teams)", league), teams.out.find('\n', league) - 10) << teams.out.substr(league, 80);
    std::string order;
    // Walks the rows under the heading until a blank line or the end of the output. The first 8
    // characters of a row hold the team id, and stoi skips any blanks before it.
    for (size_t at = teams.out.find('\n', league) + 1; at < teams.out.size() && teams.out[at] != '\n';
         at = teams.out.find('\n', at) + 1)
        order += std::to_string(std::stoi(teams.out.substr(at, 8))) + " ";
    EXPECT_EQ(order, "9 8 7 3 91 5 12 106 89 17 1 144 4 2 94 95 19 13 18 11 ");
    for (const char *group : {"Group 14: ", "Group 15: ", "Group 65: ", "Group 66: ", "Group 69: ", "Group 70: ",
                              "Group 75: "})
        EXPECT_NE(teams.out.find(group), std::string::npos) << group;
    EXPECT_EQ(teams.out.find("Teams in no group"), std::string::npos) << "every team plays somewhere";
    ToolRun german = run("dbtool", "--lang ger teams");
    ASSERT_EQ(german.status, 0);
    EXPECT_NE(german.out.find("Nationalmannschaften"), std::string::npos);

    ToolRun check = run("dbtool", "check");
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_EQ(run("dbtool", "--help").status, 0);
    EXPECT_EQ(run("dbtool", "frobnicate").status, 2);
}

TEST(DbTool, ReportsADamagedImage)
{
    Scratch s;
    std::filesystem::create_directories(s.dir / "cmn" / "fe");
    std::vector<uint8_t> image = slurp(std::string(KAVO_BUILD_DIR) + "/data/cmn/fe/zddb.dbi");
    // A missing build file reads as empty, and without this check the tool would be tested on an
    // empty image instead of one cut in half.
    ASSERT_GT(image.size(), 100u);
    image.resize(image.size() / 2);
    std::ofstream(s.path("cmn/fe/zddb.dbi"), std::ios::binary).write((const char *)image.data(), (long)image.size());
    ToolRun r = run("dbtool", "--data " + s.dir.string() + " check");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("DAMAGED"), std::string::npos) << r.out;
    ToolRun t = run("dbtool", "--data " + s.dir.string() + " teams");
    EXPECT_NE(t.status, 0);
    EXPECT_NE(t.out.find("refused"), std::string::npos) << t.out;
}

TEST(Mkdb, BuildsFilesThatPassTheLoadersChecks)
{
    Scratch s;
    s.write("groups.txt", "1 | 1 | teams | 7 | Test League\n");
    s.write("teams.txt", "7 | 1 | 1000 | 4-4-2 | players | 0 1 1 1 0 1 1 1 0 1 1 | 0 2 2 2 0 2 2 2 0 2 2 | "
                         "TST | Testers | Test Town\n");
    std::string players = "[team 7]\n";
    const int positions[16] = {0, 1, 3, 5, 7, 15, 16, 18, 19, 26, 28, 0, 3, 16, 18, 27};
    // The first eleven take their position as their slot, and the other five get 32. With i = 4
    // the line has id 705, position 7, number 5 and slot 7; with i = 11 it has id 712, position 0,
    // number 12 and slot 32.
    for (int i = 0; i < 16; i++) {
        const int slot = i < 11 ? positions[i] : 32;
        players += std::to_string(701 + i) + " | First" + std::to_string(i) + " | Second | " +
                   std::to_string(positions[i]) + " | " + std::to_string(i + 1) + " | " + std::to_string(slot) +
                   " | 25 | 180 | 75 | 1 | 500 | 0 | 3 3 3 3 3 3 3 3 3 3 3 3 | 0 0 0 0 0 0 1 0\n";
    }
    s.write("players.txt", players);
    s.write("names_ger.txt", "team 7 | TST | Tester | Testerstadt\n");
    ToolRun r = run("mkdb", "db " + s.dir.string() + " " + s.dir.string() + " eng ger");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<uint8_t> image = slurp(s.path("zddb.dbi"));
    std::vector<uint8_t> names = slurp(s.path("zddb_ger.dbi"));
    const char *why = "";
    EXPECT_EQ(DB_validateImage(image.data(), image.size(), &why), 1) << why;
    EXPECT_EQ(DB_validateLangImage(names.data(), names.size(), &why), 1) << why;
    // Without sheets and statistics the demo state is empty.
    std::vector<uint8_t> demo = slurp(s.path("demo.dbs"));
    ASSERT_EQ(demo.size(), (size_t)DBDEMO_HEADER_SIZE);

    // A stored sheet and two players' records.
    s.write("manage.txt", "7 | 4-3-3 | 702 | 701 702 703 704 705 706 707 708 710 716 711 | 712 709\n");
    s.write("status.txt", "7 | 709 | 3 | 0 | 0 | 0 | 0\n7 | 704 | 0 | 2 | 1 | 1 | 0\n");
    r = run("mkdb", "db " + s.dir.string() + " " + s.dir.string() + " eng");
    ASSERT_EQ(r.status, 0) << r.out;
    demo = slurp(s.path("demo.dbs"));
    // The header is followed by one sheet and two player records. Their counts sit at offsets 8
    // and 12 of the header, and the sheet opens with the team id and, two bytes on, the captain.
    ASSERT_EQ(demo.size(), (size_t)DBDEMO_HEADER_SIZE + DB_TEAM_MANAGE_REC_SIZE + 2 * DB_STATS_REC_SIZE);
    EXPECT_EQ(bytes::getLE32(demo.data()), DBDEMO_MAGIC);
    EXPECT_EQ(bytes::getLE32(demo.data() + 8), 1u);
    EXPECT_EQ(bytes::getLE32(demo.data() + 12), 2u);
    EXPECT_EQ(bytes::getLE16(demo.data() + DBDEMO_HEADER_SIZE), 7);
    EXPECT_EQ(bytes::getLE16(demo.data() + DBDEMO_HEADER_SIZE + 2), 702) << "the captain";
    // The squad runs from 701 to 716, so 799 belongs to nobody in it. The error must name the
    // file, the line, the player and the team.
    s.write("manage.txt", "7 | 4-3-3 | 702 | 701 702 703 704 705 706 707 708 710 716 799 | 712\n");
    r = run("mkdb", "db " + s.dir.string() + " " + s.dir.string() + " eng");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("manage.txt:1: player 799 is not in the squad of team 7"), std::string::npos) << r.out;

    // The ids stand out of order, and the doubled backslash puts a backslash and an n in the file,
    // which the tool must turn into a line break. The lookups then find both texts by id, and id
    // 3, which isn't there, gives null.
    s.write("text.txt", "# comment\n10 | Ten\n2 | Two\\nlines\n");
    ASSERT_EQ(run("mkdb", "loc " + s.path("text.txt") + " " + s.path("text.loc")).status, 0);
    std::vector<uint8_t> loc = slurp(s.path("text.loc"));
    ASSERT_EQ(TEXT_validateLoc(loc.data(), loc.size(), &why), 1) << why;
    EXPECT_EQ(std::u16string(TEXT_findString(loc.data(), loc.size(), 2)), u"Two\nlines");
    EXPECT_EQ(std::u16string(TEXT_findString(loc.data(), loc.size(), 10)), u"Ten");
    EXPECT_EQ(TEXT_findString(loc.data(), loc.size(), 3), nullptr);
}

TEST(Mkdb, RefusesBadSourcesWithTheirLine)
{
    Scratch s;
    s.write("groups.txt", "1 | 1 | teams | 7 8 | League\n");
    s.write("teams.txt", "7 | 1 | 1000 | 4-4-2 | players | 0 1 1 1 0 1 1 1 0 1 1 | 0 2 2 2 0 2 2 2 0 2 2 | "
                         "TST | Testers | Test Town\n");
    s.write("players.txt", "");
    // Team 8 is in the group but not in teams.txt. The folder is new, so a zddb.dbi found
    // afterwards could only come from this failed run.
    ToolRun r = run("mkdb", "db " + s.dir.string() + " " + s.dir.string() + " eng");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("group 1 lists team 8"), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(s.path("zddb.dbi")));

    s.write("groups.txt", "1 | 1 | teams | 7 | A name that is far too long for a group\n");
    r = run("mkdb", "db " + s.dir.string() + " " + s.dir.string() + " eng");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("groups.txt:1"), std::string::npos) << r.out;

    s.write("text.txt", "5 | a\n5 | b\n");
    r = run("mkdb", "loc " + s.path("text.txt") + " " + s.path("text.loc"));
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("text.txt:2"), std::string::npos) << r.out;
    EXPECT_EQ(run("mkdb", "--help").status, 0);
}

TEST(Mkdb, SquadGeneratorIsRepeatable)
{
    const std::string parts = std::string(KAVO_SOURCE_DIR) + "/datasrc/db/nameparts.txt";
    const std::string args = "squad --team 3 --first-id 301 --nation 1 --level 3 --size 20 --seed 5 --parts " + parts;
    ToolRun a = run("mkdb", args), b = run("mkdb", args);
    ASSERT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(a.out, b.out);
    // Counts lines that begin with 3, as the ids do. A hit needs a newline before it, so something
    // has to be printed ahead of the first player.
    EXPECT_EQ(countLines(a.out, "\n3"), 20) << a.out; // ids 301..320
    // Here --nation is given twice, and the test expects the later value to count.
    EXPECT_NE(run("mkdb", args + " --nation 9").status, 0) << "no name parts for nation 9";
}

// A club's level shows in its players' grades: from a lower division (2) to
// the top (4) the skills the team rating reads rise about one step a level,
// heading and the keeper's keeping (which the rating leaves out) two.
TEST(Mkdb, SquadGradesSpreadWithTheClubsLevel)
{
    const std::string parts = std::string(KAVO_SOURCE_DIR) + "/datasrc/db/nameparts.txt";
    struct Means {
        double rated = 0, heading = 0, keeping = 0;
    };
    // Averages the grades of twelve squads generated at one level. Only the team number changes
    // between them, and taking many players together keeps chance in a single squad from deciding
    // the result.
    auto means = [&](int level) {
        Means m;
        int rated = 0, outfield = 0, keepers = 0;
        for (int team = 1; team <= 12; team++) {
            ToolRun r = run("mkdb", "squad --team " + std::to_string(team) + " --first-id 301 --nation 1 --level " +
                                        std::to_string(level) + " --parts " + parts);
            EXPECT_EQ(r.status, 0) << r.out;
            std::istringstream lines(r.out);
            for (std::string line; std::getline(lines, line);) {
                std::vector<std::string> f;
                std::istringstream cols(line);
                for (std::string c; std::getline(cols, c, '|');)
                    f.push_back(c);
                // Comments, team headings and short lines are not players. The check for 13
                // columns has to come before f[12], the column with the twelve grades, is read.
                if (line.empty() || line[0] == '#' || line[0] == '[' || f.size() < 13)
                    continue;
                std::istringstream sk(f[12]);
                int s[12] = {};
                for (int &v : s)
                    sk >> v;
                if (std::stoi(f[3]) == 0) {
                    // Position 0 is a keeper. Three grades go into the sum, so the count rises by
                    // 3 and the division below gives a mean per grade and not per player.
                    m.keeping += s[9] + s[10] + s[11];
                    keepers += 3;
                } else {
                    m.heading += s[3];
                    outfield++;
                    // Leaves out 3, the heading grade summed on its own, and 9 to 11, the keeping
                    // grades. Eight are left, which is what the count grows by.
                    for (int k : {0, 1, 2, 4, 5, 6, 7, 8})
                        m.rated += s[k];
                    rated += 8;
                }
            }
        }
        EXPECT_GT(keepers, 0);
        m.rated /= rated;
        m.heading /= outfield;
        m.keeping /= keepers;
        return m;
    };
    const Means low = means(2), top = means(4);
    // Levels 2 and 4 are two steps apart, so at one grade a step the difference is near 2. Heading
    // and keeping move about two grades a step, which makes about 4, and need only pass 3.3.
    EXPECT_NEAR(top.rated - low.rated, 2.0, 0.4);
    EXPECT_GT(top.heading - low.heading, 3.3);
    EXPECT_GT(top.keeping - low.keeping, 3.3);
}

TEST(DbTool, SheetShowsTheElevenBenchKickersAndCaptain)
{
    ToolRun r = run("dbtool", "sheet --team 11");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Union Alcarra (team 11)"), std::string::npos) << r.out;
    // The text between the first two headings is cut out below. That needs Eleven to come before
    // Bench, or the unsigned subtraction would wrap round and the part would run to the end of the
    // output.
    const size_t eleven = r.out.find("Eleven\n"), bench = r.out.find("Bench ("), kickers = r.out.find("Kickers\n");
    ASSERT_NE(eleven, std::string::npos);
    ASSERT_NE(bench, std::string::npos);
    ASSERT_NE(kickers, std::string::npos);
    // Eleven lines with a slot, a position group and a shirt number.
    const std::string elevenPart = r.out.substr(eleven, bench - eleven);
    EXPECT_EQ(countLines(elevenPart, " GK ") + countLines(elevenPart, " DF ") + countLines(elevenPart, " MF ") +
                  countLines(elevenPart, " FW "),
              11)
        << elevenPart;
    EXPECT_EQ(countLines(elevenPart, "(empty place)"), 0);
    // Counts the indented lines from the Kickers heading to the end of the output, so an indented
    // line printed after the kickers would count as well.
    EXPECT_EQ(countLines(r.out.substr(kickers), "\n  "), 9);
    EXPECT_NE(r.out.find("\nCaptain "), std::string::npos);
    EXPECT_EQ(r.out.find("(missing"), std::string::npos);
    // The demo state holds this team's stored sheet and its suspended and
    // injured players; without it the sheet comes from the team's defaults.
    EXPECT_NE(r.out.find("as the manager stored it"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Formation 4-3-3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("suspended 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("injured 14 days"), std::string::npos) << r.out;
    ToolRun plain = run("dbtool", "--no-demo sheet --team 11");
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_NE(plain.out.find("from the team's defaults"), std::string::npos) << plain.out;
    EXPECT_NE(plain.out.find("Formation 4-4-2"), std::string::npos) << plain.out;
    EXPECT_EQ(run("dbtool", "sheet").status, 2);
    EXPECT_EQ(run("dbtool", "sheet --team 4999").status, 1);
}

TEST(DbTool, PlayersMarksTheTeamSheetAndAPlayerResetsToTheImage)
{
    ToolRun r = run("dbtool", "players --team 11");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find(" Sheet "), std::string::npos) << r.out;
    EXPECT_GE(countLines(r.out, "  sheet  starts,"), 11) << "the eleven are on the sheet";

    // Everything happens in one run, with the three changes ahead of the reset. The skills value
    // has twelve digits, as many as the grades in a player's source line.
    ToolRun p = run("dbtool", "player 1101 --set first=Zoë --set age=30 --set skills=666666666666 --reset");
    ASSERT_EQ(p.status, 0) << p.out;
    const size_t changed = p.out.find("Changed: player 1101, Zoë "), reset = p.out.find("Reset: player 1101, ");
    ASSERT_NE(changed, std::string::npos) << p.out;
    ASSERT_NE(reset, std::string::npos) << p.out;
    // The output shows the player as loaded, as changed and as reset. The part before ends where
    // the Changed line starts, and the part after opens with the Reset line. The comparison drops
    // the first line of both, because those headings differ.
    const std::string before = p.out.substr(0, changed), after = p.out.substr(reset);
    EXPECT_NE(before.find("(as in the image)"), std::string::npos) << p.out;
    EXPECT_NE(p.out.substr(changed, reset - changed).find("age 30,"), std::string::npos) << p.out;
    EXPECT_NE(p.out.substr(changed, reset - changed).find("(changed)"), std::string::npos) << p.out;
    // After the reset the player reads exactly as before the change.
    EXPECT_EQ(after.substr(after.find('\n')), before.substr(before.find('\n'))) << p.out;
    EXPECT_NE(after.find("(as in the image)"), std::string::npos) << p.out;

    // A new run finds nothing to reset, so the change made above did not outlast its own run.
    EXPECT_NE(run("dbtool", "player 1101 --reset").out.find("nothing to reset"), std::string::npos);
    EXPECT_EQ(run("dbtool", "player 4242").status, 1);
    EXPECT_EQ(run("dbtool", "player").status, 2);
    EXPECT_EQ(run("dbtool", "player 1101 --set age=99").status, 2);
    EXPECT_EQ(run("dbtool", "player 1101 --set colour=red").status, 2);
    EXPECT_EQ(run("dbtool", "player 1101 --frob").status, 2);
}

namespace {

// One line of dbtool's group list. ofGroups tells how to read the children, as group ids when true
// and as team ids when false, so a search for a team has to check it where both kinds can turn up.
struct GroupRow {
    std::string name;
    bool ofGroups = false;
    std::vector<int> children;
};

// The groups as dbtool lists them: id, flag, name, then "teams:" or
// "groups:" and the children.
std::map<int, GroupRow> listedGroups()
{
    const ToolRun r = run("dbtool", "groups");
    EXPECT_EQ(r.status, 0) << r.out;
    std::map<int, GroupRow> groups;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        size_t kind = line.find(" teams:");
        const bool ofGroups = kind == std::string::npos;
        if (ofGroups)
            kind = line.find(" groups:");
        if (kind == std::string::npos)
            continue;
        std::istringstream head(line.substr(0, kind));
        int id = 0, flag = 0;
        if (!(head >> id >> flag))
            continue;
        GroupRow g;
        // Names can hold blanks, so the rest of the text is taken whole instead of with >>, and
        // blanks at its end are cut off.
        std::getline(head >> std::ws, g.name);
        while (!g.name.empty() && g.name.back() == ' ')
            g.name.pop_back();
        g.ofGroups = ofGroups;
        // The search for the colon starts at kind, so a colon inside the name does no harm.
        // Reading stops at the first thing that isn't a number: "teams: 9 8" gives the children 9
        // and 8.
        std::istringstream kids(line.substr(line.find(':', kind) + 1));
        for (int c; kids >> c;)
            g.children.push_back(c);
        groups[id] = g;
    }
    return groups;
}

bool holds(const GroupRow &g, int team)
{
    return std::find(g.children.begin(), g.children.end(), team) != g.children.end();
}

} // namespace

// Every group and team the menus name by id is in the demo database: the
// friendly leagues (none empty but the user's own teams), the zones of the
// roads to the final, the unlockable tournaments, the display and season
// names, and the default and attract teams in the groups their rows name.
TEST(DemoDatabase, HoldsTheGroupsAndTeamsTheMenusName)
{
    const std::map<int, GroupRow> groups = listedGroups();
    ASSERT_FALSE(groups.empty());
    // Looks a group up and records a failure when it is missing, but returns null instead of
    // stopping the test, so the callers skip that group and go on to check the rest.
    auto group = [&](int id) -> const GroupRow * {
        const auto it = groups.find(id);
        EXPECT_NE(it, groups.end()) << "group " << id << " is missing";
        return it == groups.end() ? nullptr : &it->second;
    };
    for (int id : {80, 4, 7, 10, 13, 16, 19, 28, 31, 83, 39, 41, 50, 53, 56, 189, 76, 204, 86, 90, 200, 84})
        if (const GroupRow *g = group(id)) {
            EXPECT_FALSE(g->ofGroups) << id;
            EXPECT_FALSE(g->children.empty()) << "the friendly league " << id << " is empty";
        }
    if (const GroupRow *g = group(193)) {
        EXPECT_TRUE(g->children.empty()) << "the user's own teams are not in the image";
    }
    for (int id : {7, 39, 76, 83})
        if (const GroupRow *g = group(id)) {
            EXPECT_GE(g->children.size(), 8u) << id;
        }
    // The nations a zone must hold. Zone 89 has none listed, so it only has to exist and to
    // contain nothing but nations.
    const struct {
        int zone;
        std::vector<int> nations;
    } zones[] = {{84, {1318, 1335, 1337}}, {86, {1411, 974}}, {89, {}}, {90, {1370}}, {200, {1387}}};
    // The nations: those of the world draw and those only the qualifying
    // zones' lists name.
    const GroupRow *drawn = group(75);
    std::set<int> nations;
    if (drawn)
        nations.insert(drawn->children.begin(), drawn->children.end());
    // Takes what follows the colon on the zone and playoff lines: from "playoff: 5 | 6" the bar is
    // skipped and 5 and 6 are added. The set keeps a nation once even if several lists name it.
    std::ifstream ids(std::string(KAVO_SOURCE_DIR) + "/datasrc/db/tmids.txt");
    for (std::string line; std::getline(ids, line);)
        if (line.rfind("zone ", 0) == 0 || line.rfind("playoff:", 0) == 0) {
            std::istringstream in(line.substr(line.find(':') + 1));
            for (std::string w; in >> w;)
                if (w != "|")
                    nations.insert(std::stoi(w));
        }
    for (const auto &z : zones)
        if (const GroupRow *g = group(z.zone)) {
            for (int n : z.nations)
                EXPECT_TRUE(holds(*g, n)) << "zone " << z.zone << " lacks " << n;
            for (int n : g->children)
                EXPECT_TRUE(nations.count(n)) << "zone " << z.zone << ": " << n << " is no nation";
        }
    for (int id : {159, 163, 168, 171, 175, 180, 185})
        if (const GroupRow *g = group(id)) {
            EXPECT_GE(g->children.size(), 8u) << id;
        }
    // Both groups must exist before they are compared, because at(65) would throw on a missing
    // one. The children must match in order as well as in content.
    if (const GroupRow *cup = group(64); cup && group(65)) {
        EXPECT_EQ(cup->children, groups.at(65).children);
    }
    for (int id : {40, 198})
        if (const GroupRow *g = group(id)) {
            EXPECT_FALSE(g->name.empty());
        }
    for (const auto &[id, g] : groups)
        EXPECT_LE(g.name.size(), 31u) << id;

    // The default teams of languages 0, 3 and 13 (friendly home and away,
    // campaign) and the zones' defaults, in their groups; the attract teams.
    const struct {
        int group, team;
    } defaults[] = {{13, 11}, {13, 1}, {19, 21}, {19, 34}, {84, 1318}, {84, 1337}, {86, 1411},
                    {90, 1370}, {200, 1387}, {84, 1335}, {65, 9}, {69, 8}, {69, 166}};
    for (const auto &d : defaults)
        if (const GroupRow *g = group(d.group)) {
            EXPECT_TRUE(holds(*g, d.team)) << "group " << d.group << " lacks team " << d.team;
        }
    // It doesn't matter which group holds an attract team. Groups of groups are passed over,
    // because a child id there could equal a team number by chance.
    for (int team : {11, 21, 45, 73, 243}) {
        bool found = false;
        for (const auto &[id, g] : groups)
            found = found || (!g.ofGroups && holds(g, team));
        EXPECT_TRUE(found) << "attract team " << team;
    }
    EXPECT_EQ(run("dbtool", "check").status, 0);
}
