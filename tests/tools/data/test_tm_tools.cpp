// The competition script compiler and the tournament tool: compiled files
// print back as sources that compile to the same bytes, wrong sources are
// refused, and the tool shows what the interpreter makes of a script.
#include "../../tempdir.h"
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives the two command-line tools through runTool and judges them by exit status, by text in
// their output and by the bytes of the files they write. The tests share no state: scratch sources
// live in a TempDir of each test, while ready-made scripts come from the build tree through
// dataFile, so that data must be built before the tests run. Status is mostly asserted first,
// because the text checks after it mean little once a run has failed. Several tests run one
// command twice and compare the whole output, which holds only while draws and results follow from
// the arguments alone.
std::string dataFile(const std::string &name) { return std::string(KAVO_BUILD_DIR) + "/data/cmn/fe/tmdata/" + name; }

// Counts by substring, not by line. A pattern that starts with a newline misses a match on the
// very first line of the text, and one without it also counts matches in the middle of a line.
int count(const std::string &text, const std::string &what)
{
    int n = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

} // namespace

// Goes round from binary to text and back: the dump of each built script is saved as a source,
// compiled again and compared with the file it came from. Equal bytes show that the dump loses
// nothing the compiler needs.
TEST(Mktrm, ADumpCompilesBackToTheSameBytes)
{
    TempDir dir;
    for (const char *name : {"league4.trm", "knockout4.trm"}) {
        ToolRun d = runTool("mktrm", "--dump " + dataFile(name));
        ASSERT_EQ(d.status, 0) << d.out;
        EXPECT_NE(d.out.find("STAGE_AMNT 1"), std::string::npos) << d.out;
        EXPECT_NE(d.out.find("CREATE group 0"), std::string::npos) << d.out;
        // The output is saved just as it was captured, so a stray line printed along with the dump
        // would become part of the source.
        dir.write("back.txt", d.out);
        // The / of TempDir binds tighter than +, so both paths are complete before the option text
        // is joined between them.
        ToolRun c = runTool("mktrm", dir / "back.txt" + " -o " + dir / "back.trm");
        ASSERT_EQ(c.status, 0) << c.out;
        std::ifstream in(dataFile(name), std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An original that cannot be opened reads as an empty string; stopping here keeps the
        // comparison below from being made against nothing.
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(dir.read("back.trm"), original) << name;
    }
    ToolRun d = runTool("mktrm", "--dump " + dataFile("league4.trm"));
    // A double round robin of four: twelve records, on weekday 0 from August.
    EXPECT_EQ(count(d.out, "  match "), 12) << d.out;
    // The month and day are padded to two digits in a dump, after a year index that starts at 0.
    EXPECT_NE(d.out.find("0-08-19 slot 20"), std::string::npos) << d.out;
    EXPECT_EQ(d.out.find("weekday"), std::string::npos) << "every weekday follows from its date";
    ToolRun k = runTool("mktrm", "--dump " + dataFile("knockout4.trm"));
    EXPECT_NE(k.out.find("PLAYOFF_TREE_SIZE tree4"), std::string::npos) << k.out;
    EXPECT_NE(k.out.find("ADVANCE_RULE1 place 1 to group 2"), std::string::npos) << k.out;
    EXPECT_NE(k.out.find("PLAYOFF_ROUND final"), std::string::npos) << k.out;
}

// One source serves many scripts: parameters, computed words, repeats and
// dates by weekday expand to what the same statements written out give.
TEST(Mktrm, ParametersAndRepeatsExpandToPlainStatements)
{
    TempDir dir;
    // With TIES=2 the repeat runs from 0 to 2 * 2 - 2 = 2 with both ends included, so three groups
    // come out. R is a whole-number division, giving 0, 0 and 1 for g = 0, 1 and 2; the rounds are
    // then 56, 56 and 57 and the months 9, 9 and 10.
    dir.write("tpl.txt", "STAGE_AMNT 1\nCREATE stage 0\nSTAGE_TYPE 2\nGROUP_AMNT ${TIES}\n"
                         "REPEAT g 0 $[TIES * 2 - 2]\nSET R = g / TIES\nCREATE group ${g}\nGROUP_TEAM_AMNT 2\n"
                         "PLAYOFF_ROUND $[56 + R]\nTEAM_MATCHNUM 1\n"
                         "SCHEDULE tie legs 1 from 0-$[9 + R]-01@4 gap 7 slot 38\nEND_REPEAT\nEND\n");
    std::string plain = "STAGE_AMNT 1\nCREATE stage 0\nSTAGE_TYPE 2\nGROUP_AMNT 2\n";
    // Indexed by g and worked out by hand: the first two groups start in September, the third in
    // October, as R becomes 1 there.
    const char *dates[3] = {"0-09-01@4", "0-09-01@4", "0-10-01@4"};
    // g / 2 is the template's g / TIES with the parameter filled in, so this loop has to change
    // together with the -D value below.
    for (int g = 0; g < 3; g++)
        plain += "CREATE group " + std::to_string(g) + "\nGROUP_TEAM_AMNT 2\nPLAYOFF_ROUND " +
                 std::to_string(56 + g / 2) + "\nTEAM_MATCHNUM 1\nSCHEDULE tie legs 1 from " + dates[g] +
                 " gap 7 slot 38\n";
    dir.write("plain.txt", plain + "END\n");
    // Both compilations must succeed before the files are compared, or two missing results might
    // pass as equal.
    ASSERT_EQ(runTool("mktrm", dir / "tpl.txt" + " -D TIES=2 -o " + dir / "tpl.trm").status, 0);
    ASSERT_EQ(runTool("mktrm", dir / "plain.txt" + " -o " + dir / "plain.trm").status, 0);
    EXPECT_EQ(dir.read("tpl.trm"), dir.read("plain.trm"));
    ToolRun d = runTool("mktrm", "--dump " + dir / "tpl.trm");
    // Weekday 4 of the first week of September and of October.
    EXPECT_EQ(count(d.out, "  match 0 1 0-09-"), 2) << d.out;
    std::smatch m;
    // The match results hold iterators into this string, so it has to stay alive and unchanged for
    // as long as m is read.
    const std::string text = d.out;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("match 0 1 0-09-0(\\d) slot 38"))) << d.out;
    // The pattern lets any single digit through, so the bounds do the real check: counting from
    // the 1st, a given weekday comes up on one of the days 1 to 7.
    EXPECT_GE(std::stoi(m[1]), 1);
    EXPECT_LE(std::stoi(m[1]), 7);
}

// Each case must end with status 1, name its reason and leave no output file. A usage mistake is
// told apart from a bad source by status 2.
TEST(Mktrm, WrongSourcesAreRefused)
{
    const std::string head = "STAGE_AMNT 1\nCREATE stage 0\nCREATE group 0\nGROUP_TEAM_AMNT 4\n";
    std::string manyBlocks = head;
    // One block more than the 48 allowed; the statement itself is valid, so only the number of
    // blocks can be refused.
    for (int i = 0; i < 49; i++)
        manyBlocks += "SCHEDULE tie legs 1 from 0-08-10 gap 7 slot 20\n";
    manyBlocks += "END\n";
    struct Case {
        const char *what;
        std::string source;
        const char *why;
    } cases[] = {
        {"place", head + "SCHEDULE\n  match 0 4 0-08-10 slot 20\nend\nEND\n", "a place past the group's 4 teams"},
        {"round robin", head + "SCHEDULE roundrobin 6 legs 1 from 0-08-10 gaps 7 slots 20\nEND\n", "a place past"},
        {"advance", head + "ADVANCE_RULE1 place 5 to pool\nEND\n", "place 5 of a group of 4"},
        {"slot", head + "SCHEDULE\n  match 0 1 0-08-10 slot 56\nend\nEND\n", "a kick-off slot above 55"},
        {"blocks", manyBlocks, "more than 48 schedule blocks"},
        {"no end", head, "has no END"},
        {"opcode", head + "KICK_OFF 3\nEND\n", "unknown statement 'KICK_OFF'"},
        {"marker argument", head + "TEAMID_DB_REQUEST 198\nEND\n", "would be read as the end or a schedule marker"},
        {"missing argument", head + "ADVANCE_RULE1 place 1\nEND\n", "expected"},
        {"date", head + "SCHEDULE\n  match 0 1 0-02-30 slot 20\nend\nEND\n", "no such day"},
        {"past the year", head + "SCHEDULE tie legs 2 from 1-12-20 gap 14 slot 20\nEND\n", "past year index 1"},
        {"no team count", "CREATE group 0\nSCHEDULE tie legs 1 from 0-08-10 gap 7 slot 20\nEND\n",
         "GROUP_TEAM_AMNT first"},
        {"parameter", head + "TEAMID_DB_REQUEST ${LEAGUE}\nEND\n", "bad.txt:5: no parameter LEAGUE"},
        {"expression", head + "TEAMID_DB_REQUEST $[4 / (2 - 2)]\nEND\n", "a division by zero"},
        {"repeat", head + "REPEAT g 0 3\nTEAM_MATCHNUM ${g}\nEND\n", "REPEAT without END_REPEAT"},
        {"end repeat", head + "END_REPEAT\nEND\n", "END_REPEAT without REPEAT"},
        {"weekday", head + "SCHEDULE tie legs 1 from 0-08-30@3 gap 7 slot 20\nEND\n", "no such weekday left"},
        {"repeat error line", head + "REPEAT g 1 2\nTEAM_MATCHNUM 1\nKICK_OFF ${g}\nEND_REPEAT\nEND\n",
         "bad.txt:7: unknown statement"},
    };
    TempDir dir;
    for (const Case &k : cases) {
        // Every case overwrites the same source and names the same output, so a file wrongly
        // written by one case also fails the cases after it.
        dir.write("bad.txt", k.source);
        ToolRun r = runTool("mktrm", dir / "bad.txt" + " -o " + dir / "bad.trm");
        EXPECT_EQ(r.status, 1) << k.what << ": " << r.out;
        EXPECT_NE(r.out.find(k.why), std::string::npos) << k.what << ": " << r.out;
        EXPECT_TRUE(dir.read("bad.trm").empty()) << k.what << ": nothing written";
    }
    // The source left here by the last case is a bad one too, but the malformed -D must be
    // reported first: status 2, not 1.
    ToolRun define = runTool("mktrm", dir / "bad.txt" + " -D TEAMS -o " + dir / "bad.trm");
    EXPECT_EQ(define.status, 2) << define.out;
    EXPECT_NE(define.out.find("-D takes NAME=NUMBER"), std::string::npos) << define.out;
    ToolRun help = runTool("mktrm", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: mktrm"), std::string::npos);
    // A real file of another kind from the same data folder, so the refusal must come from its
    // contents and not from a missing path.
    ToolRun junk = runTool("mktrm", "--dump " + std::string(KAVO_BUILD_DIR) + "/data/cmn/fe/zddb.dbi");
    EXPECT_EQ(junk.status, 1);
    EXPECT_NE(junk.out.find("no TMDATA magic"), std::string::npos) << junk.out;
}

TEST(Tmsim, AGeneratedKnockOutOfEightAndOfTwelve)
{
    // Eight teams need 4 + 2 + 1 = 7 ties, and each tie is a group of its own.
    ToolRun r = runTool("tmsim", "--dump-script 33 --teams 8 --format 2");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("type 2 (knock-out tree), 7 groups, tree code 62"), std::string::npos) << r.out;
    // The round codes are joined in the order they are printed, so one comparison checks their
    // number, their values and their order. The final has code 59, not 58, so the codes are not
    // simply counted up.
    std::string rounds;
    std::regex round(", round ([0-9]+)");
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), round), end; it != end; ++it)
        rounds += (*it)[1].str() + " ";
    EXPECT_EQ(rounds, "56 56 56 56 57 57 59 ");

    // Twelve teams fit no tree here: the tool still ends with status 0 but shows a script without
    // groups, and the second check makes sure that no group is listed.
    ToolRun twelve = runTool("tmsim", "--dump-script 33 --teams 12 --format 2");
    ASSERT_EQ(twelve.status, 0) << twelve.out;
    EXPECT_NE(twelve.out.find("0 groups, tree code 0"), std::string::npos) << twelve.out;
    EXPECT_EQ(twelve.out.find("group 0:"), std::string::npos) << twelve.out;
}

TEST(Tmsim, ScriptFilesBuiltInScriptsAndTypesWithoutFiles)
{
    // --dump-script takes either the path of a compiled file, as here, or the number of a
    // competition type, as further down.
    ToolRun league = runTool("tmsim", "--dump-script " + dataFile("league4.trm"));
    ASSERT_EQ(league.status, 0) << league.out;
    EXPECT_NE(league.out.find("type 4 (league), 1 groups"), std::string::npos) << league.out;
    EXPECT_NE(league.out.find("4 teams, 2 legs, points 3/1/0, database group 1"), std::string::npos) << league.out;
    EXPECT_NE(league.out.find("schedule block 1: 12 records"), std::string::npos) << league.out;
    EXPECT_NE(league.out.find("tie-breakers 27,22,30,32 advance place 1 to pool"), std::string::npos) << league.out;

    ToolRun ko = runTool("tmsim", "--dump-script " + dataFile("knockout4.trm"));
    ASSERT_EQ(ko.status, 0) << ko.out;
    // Two semi-finals and a final, each with a schedule block of its own. The leading spaces keep
    // other mentions of the words out of the count.
    EXPECT_EQ(count(ko.out, "      schedule block"), 3) << ko.out;
    EXPECT_NE(ko.out.find("0 v 1   year 0 10-23  weekday 2"), std::string::npos) << ko.out;

    ToolRun single = runTool("tmsim", "--dump-script 34");
    ASSERT_EQ(single.status, 0) << single.out;
    EXPECT_NE(single.out.find("type 6 (single matches)"), std::string::npos) << single.out;

    // A national season: its league from database group 13, its cup and the
    // two continental parts.
    ToolRun season = runTool("tmsim", "--dump-script 5");
    ASSERT_EQ(season.status, 0) << season.out;
    EXPECT_NE(season.out.find("league05.trm, cup05.trm"), std::string::npos) << season.out;
    EXPECT_NE(season.out.find("20 teams, 2 legs, points 3/1/0, database group 13"), std::string::npos) << season.out;
    // A double round robin of 20 teams has 20 * 19 = 380 matches.
    EXPECT_NE(season.out.find("schedule block 1: 380 records"), std::string::npos) << season.out;
    EXPECT_NE(season.out.find("part 3: the second cup\n  stage 0 of 1: type 2 (knock-out tree), 16 groups, tree "
                              "code 64"),
              std::string::npos)
        << season.out;
    // A type whose files the data folder lacks, and a type with no script.
    TempDir empty;
    // An empty folder stands in for the data, so type 9 fails because its files are absent. Type
    // 27 below fails with the normal data, and the two must give different messages.
    ToolRun missing = runTool("tmsim", "--data " + empty.path + " --dump-script 9");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("not available"), std::string::npos) << missing.out;
    ToolRun none = runTool("tmsim", "--dump-script 27");
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.out.find("type 27: no script"), std::string::npos) << none.out;
    EXPECT_EQ(runTool("tmsim", "--help").status, 0);
}

TEST(Tmsim, ACreatedLeaguePrintsItsFixturesTheSameEveryRun)
{
    // Six teams meeting twice play 6 * 5 = 30 matches, the number expected both in the heading and
    // in the list of fixtures.
    const std::string args = "--type 33 --user 1 --from-group 13 --teams 6 --legs 2 --seeds 1,2,3,4,5,6 --fixtures";
    ToolRun r = runTool("tmsim", args);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("type 4 (league), 1 groups, 30 fixtures"), std::string::npos) << r.out;
    EXPECT_EQ(count(r.out, "  group  0  "), 30) << r.out;
    // The fixed seeds make the draw repeatable, so the whole output is compared and not just its
    // counts.
    EXPECT_EQ(runTool("tmsim", args).out, r.out);
    ToolRun traced = runTool("tmsim", args + " --trace-draws");
    EXPECT_NE(traced.out.find("draw 1: "), std::string::npos) << traced.out;
    EXPECT_NE(traced.out.find("round robin split"), std::string::npos) << traced.out;
    ToolRun refused = runTool("tmsim", "--type 27 --user 1");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("type 27: cannot be created: the game has no competition script for it"),
              std::string::npos)
        << refused.out;
}

// The demo data hold every team and group the offered competitions' tables
// name, and every script has the shape its competition's code relies on.
TEST(Tmsim, CheckDataPassesOnTheDemoData)
{
    ToolRun r = runTool("tmsim", "--check-data");
    EXPECT_EQ(r.status, 0) << r.out;
    // The newline before the 0 matters: without it, a report of "10 problems" would match as well.
    EXPECT_NE(r.out.find("\n0 problems\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\noffered by the database: 5 6 7 "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("PROBLEM"), std::string::npos) << r.out;
    // Each listed type must have exactly one line of its own. The newline and the colon keep type
    // 1 from being counted on the lines of types 10 to 19.
    for (int type : {1, 2, 3, 4, 34, 32, 33, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16, 17, 18, 19, 35, 36, 37})
        EXPECT_EQ(count(r.out, "\ntype " + std::to_string(type) + ": "), 1) << type << "\n" << r.out;
    // Tree 63 starts with 8 ties and halves each round: 8 + 4 + 2 + 1 = 15.
    EXPECT_NE(r.out.find("type 5: league: league 1x20; domestic cup: tree 63 (15 ties, 8 in the first round); "
                         "champions' cup: groups 16x2, groups 8x4"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("type 35: groups 8x4, tree 63"), std::string::npos) << r.out;
    // Tree 64 is one round larger: 16 + 8 + 4 + 2 + 1 = 31 ties.
    EXPECT_NE(r.out.find("type 36: tree 64 (31 ties, 16 in the first round)"), std::string::npos) << r.out;
}

// Every competition type the demo database lets the menus start is found in
// the data, and each is created and played through to its winner; the types
// no menu offers and no script describes are refused with a message.
TEST(Tmsim, EveryCompetitionTheDataOffersIsCreatedAndPlayed)
{
    ToolRun offered = runTool("tmsim", "--offered");
    ASSERT_EQ(offered.status, 0) << offered.out;
    std::vector<int> types;
    std::istringstream lines(offered.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("type ", 0) == 0)
            types.push_back(std::stoi(line.substr(5)));
    // The national seasons, the qualifier hosts and the classic cup at least.
    EXPECT_GE(types.size(), 30u) << offered.out;
    // These four are looked for by name, because a count of at least 30 alone would not show that
    // one of them was gone.
    for (int t : {5, 19, 44, 56})
        EXPECT_NE(offered.out.find("type " + std::to_string(t) + ": "), std::string::npos) << offered.out;
    for (int t : types) {
        // The types come from the tool's own list, so a competition added to the demo data is
        // played here without a change to the test.
        ToolRun run = runTool("tmsim", "--type " + std::to_string(t) + " --seeds 1,2,3,4,5,6 --run");
        EXPECT_EQ(run.status, 0) << t << "\n" << run.out;
        // A failure prints only the first 2000 characters, since the record of a whole competition
        // can be very long.
        EXPECT_NE(run.out.find("\nfinished=1"), std::string::npos) << t << "\n" << run.out.substr(0, 2000);
    }
    // Both sides are checked: these types must be absent from the offered list and must also be
    // refused when asked for directly.
    for (int t : {25, 57, 58}) {
        EXPECT_EQ(offered.out.find("type " + std::to_string(t) + ": "), std::string::npos) << offered.out;
        ToolRun refused = runTool("tmsim", "--type " + std::to_string(t));
        EXPECT_EQ(refused.status, 1) << t;
        EXPECT_NE(refused.out.find("cannot be created: the game has no competition script for it"),
                  std::string::npos)
            << refused.out;
    }
}

// The competitions a team choice starts, as the front end starts them: every
// command prints the same on every run.
TEST(Tmsim, PrefabSeasonsTournamentsAndTheRedraw)
{
    // The leading space lets this be appended to any argument string.
    const std::string seeds = " --seeds 1,2,3,4,5,6";
    ToolRun season = runTool("tmsim", "--prefab 13 --user 11" + seeds + " --fixtures");
    ASSERT_EQ(season.status, 0) << season.out;
    EXPECT_EQ(runTool("tmsim", "--prefab 13 --user 11" + seeds + " --fixtures").out, season.out);
    EXPECT_NE(season.out.find("group 13: competition type 5\ntype 5: 3 competitions"), std::string::npos)
        << season.out;
    // The league of 20 in its starting order, its fixtures from August to May.
    EXPECT_NE(season.out.find("  group 0: 20 teams, 380 fixtures\n     1.     9 "), std::string::npos) << season.out;
    EXPECT_NE(season.out.find("    20.    11 Union Alcarra\n"), std::string::npos) << season.out;
    const size_t league = season.out.find("competition 0, the league");
    const size_t domestic = season.out.find("competition 1, the domestic cup");
    const size_t continental = season.out.find("competition 2, the continental cup");
    // The order is asserted before the text is cut up: the lengths below are differences of
    // unsigned positions and would wrap round to huge values if a heading came too early.
    ASSERT_LT(league, domestic);
    ASSERT_LT(domestic, continental);
    const std::string leagueText = season.out.substr(league, domestic - league);
    // Counted in the league's slice alone, so fixtures of the two cups cannot make up the number.
    EXPECT_EQ(count(leagueText, "    year "), 380);
    // The dates are printed in order, so the first line after the heading shows that the season
    // opens in August; the next checks want matches in April of year 1 and none in June.
    EXPECT_NE(leagueText.find("fixtures in date order:\n    year 0 08-"), std::string::npos);
    EXPECT_NE(leagueText.find("    year 1 04-"), std::string::npos);
    EXPECT_EQ(leagueText.find("    year 1 06-"), std::string::npos);
    // The cup's 8 ties, and 11 among the champions' cup's direct entrants.
    const std::string cupText = season.out.substr(domestic, continental - domestic);
    EXPECT_EQ(count(cupText, ": 2 teams, 1 fixtures"), 8) << cupText;
    EXPECT_NE(season.out.find("continental status 2 (direct entry)"), std::string::npos) << season.out;
    EXPECT_NE(season.out.find("champions' cup direct entrants: 11 Union Alcarra,"), std::string::npos) << season.out;

    // A league set up by hand from the same database group must have as many matches as the
    // national one: 20 * 19 = 380.
    ToolRun league33 = runTool("tmsim", "--type 33 --user 11 --from-group 13 --teams 20 --legs 2" + seeds +
                                            " --fixtures");
    ASSERT_EQ(league33.status, 0) << league33.out;
    EXPECT_EQ(count(league33.out, "    year "), 380);

    ToolRun world = runTool("tmsim", "--type 35 --user 1335" + seeds);
    ASSERT_EQ(world.status, 0) << world.out;
    // Eight groups of four, each pair meeting once: 4 * 3 / 2 = 6 fixtures a group.
    EXPECT_EQ(count(world.out, ": 4 teams, 6 fixtures"), 8) << world.out;
    // The user's team must be drawn into exactly one group, neither left out nor placed twice.
    EXPECT_EQ(count(world.out, "  1335 Belcarre\n"), 1) << world.out;
    EXPECT_EQ(runTool("tmsim", "--type 35 --user 1335" + seeds).out, world.out);

    ToolRun plain = runTool("tmsim", "--type 36 --user 8" + seeds);
    ToolRun redrawn = runTool("tmsim", "--type 36 --user 8 --redraw" + seeds);
    ASSERT_EQ(redrawn.status, 0) << redrawn.out;
    EXPECT_NE(redrawn.out.find("redrawn: "), std::string::npos) << redrawn.out;
    EXPECT_EQ(count(redrawn.out, ": 2 teams, 2 fixtures"), 16) << redrawn.out;
    // Both outputs are compared from the first competition's heading on, so the "redrawn" notice
    // cannot be what makes them differ if it stands above that heading.
    EXPECT_NE(plain.out.substr(plain.out.find("competition 0")),
              redrawn.out.substr(redrawn.out.find("competition 0")));
    EXPECT_EQ(runTool("tmsim", "--type 36 --user 8 --redraw" + seeds).out, redrawn.out);
    EXPECT_EQ(runTool("tmsim", "--prefab 4242 --user 8").status, 1);
}

// Competitions played through: every round's results, the stage ends with
// their tables and ties, who went on, the winner; the same on every run.
TEST(Tmsim, CompetitionsArePlayedThroughToTheirWinner)
{
    const std::string seeds = " --seeds 1,2,3,4,5,6";
    ToolRun cup = runTool("tmsim", "--type 36 --user 8" + seeds + " --run");
    ASSERT_EQ(cup.status, 0) << cup.out;
    EXPECT_EQ(runTool("tmsim", "--type 36 --user 8" + seeds + " --run").out, cup.out);
    // Each tie gives one such line: 16 + 8 + 4 + 2 + 1 = 31 for 32 teams.
    EXPECT_EQ(count(cup.out, "through: "), 31) << cup.out;
    // The 16 lines of the first draw look the same as result lines. Thirty ties of two legs and a
    // single final make 30 * 2 + 1 = 61 results.
    EXPECT_EQ(count(cup.out, "\n  group "), 16 + 61) << "the draw, then 61 results";
    EXPECT_NE(cup.out.find("61 fixtures played"), std::string::npos) << cup.out;
    EXPECT_NE(cup.out.find("competition 0: winner "), std::string::npos) << cup.out;
    EXPECT_NE(cup.out.find("\nfinished=1\n"), std::string::npos) << cup.out;

    // A user knocked out of the first stage ends the competition; a user who
    // wins every simulated match sees the entrants join and the stages after.
    ToolRun out = runTool("tmsim", "--type 37 --user 9" + seeds + " --run");
    // Being knocked out is a normal end for the tool, so the status is 0 although the competition
    // stops before a winner is found.
    ASSERT_EQ(out.status, 0) << out.out;
    EXPECT_NE(out.out.find("user team Sporting Olvena: out"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("competition 0: stopped in stage 2 of 3"), std::string::npos) << out.out;
    ToolRun champions = runTool("tmsim", "--type 37 --user 9 --user-win-rate 15" + seeds + " --run");
    ASSERT_EQ(champions.status, 0) << champions.out;
    EXPECT_NE(champions.out.find("into the pool (32): "), std::string::npos) << champions.out;
    // The 32 teams of the pool form 8 groups of four; a double round robin is 4 * 3 = 12 matches,
    // so 8 * 12 = 96.
    EXPECT_NE(champions.out.find("stage 2 of 3: 8 groups, 96 fixtures"), std::string::npos) << champions.out;
    // Sixteen fixtures over 8 groups make two a group, the two legs of a tie.
    EXPECT_NE(champions.out.find("stage 3 of 3: 8 groups, 16 fixtures"), std::string::npos) << champions.out;
    EXPECT_NE(champions.out.find("competition 0: winner Sporting Olvena"), std::string::npos) << champions.out;

    ToolRun world = runTool("tmsim", "--type 35 --user 1335 --user-win-rate 15" + seeds + " --run");
    ASSERT_EQ(world.status, 0) << world.out;
    EXPECT_EQ(count(world.out, " table:\n"), 8) << world.out;
    // Ties are numbered from 0, so tie 14 is the last of the 8 + 4 + 2 + 1 = 15 and appears only
    // if the tree is played to its final.
    EXPECT_NE(world.out.find("  tie 14: "), std::string::npos) << world.out;
    EXPECT_NE(world.out.find("competition 0: winner Belcarre"), std::string::npos) << world.out;

    ToolRun league = runTool("tmsim", "--type 33 --user 1 --from-group 13 --teams 6 --legs 2" + seeds + " --run");
    ASSERT_EQ(league.status, 0) << league.out;
    // Each of the six teams plays the other five twice, so all six table rows must show 10 matches
    // played.
    EXPECT_EQ(count(league.out, " P10 "), 6) << league.out;
    EXPECT_NE(league.out.find("30 fixtures played"), std::string::npos) << league.out;
    EXPECT_NE(league.out.find("\nfinished=1\n"), std::string::npos) << league.out;
}

// Three national seasons of league, cup and continental cup: the season
// mode ends after the third; a club that loses every simulated match goes
// down and ends it after the first. The same on every run.
TEST(Tmsim, NationalSeasonsRunToTheEndOfTheSeasonMode)
{
    const std::string args = "--prefab 13 --user 11 --seeds 1,2,3,4,5,6 --seasons 3";
    ToolRun three = runTool("tmsim", args);
    ASSERT_EQ(three.status, 0) << three.out;
    EXPECT_EQ(runTool("tmsim", args).out, three.out);
    EXPECT_EQ(count(three.out, "\n=== season "), 3) << three.out;
    // The second season must not repeat the seeds of the first: 1 to 6 have become 112 to 117,
    // each 111 higher.
    EXPECT_NE(three.out.find("=== season 2: seeds 112 113 114 115 116 117"), std::string::npos) << three.out;
    EXPECT_EQ(count(three.out, "final table:\n  group 0 table:\n"), 3) << three.out;
    // Twenty clubs in three final tables make 60 rows, each with 19 * 2 = 38 matches played.
    EXPECT_EQ(count(three.out, " P38 "), 60) << three.out;
    EXPECT_NE(three.out.find("continental cup, last stage:\n  tie  0: "), std::string::npos) << three.out;
    EXPECT_EQ(count(three.out, "  relegated: "), 3) << three.out;
    EXPECT_EQ(count(three.out, "leading scorer: "), 3) << three.out;
    // The mode goes on after the first and second seasons only; the third has its own closing
    // line, checked next.
    EXPECT_EQ(count(three.out, "  season mode: 1 (goes on)"), 2) << three.out;
    EXPECT_NE(three.out.find("  season mode: 2 (over: the last season was played)\nno next season\n"),
              std::string::npos)
        << three.out;

    ToolRun down = runTool("tmsim", args + " --user-win-rate 0");
    ASSERT_EQ(down.status, 0) << down.out;
    // Three seasons are still asked for in the arguments, so a single season heading shows that
    // relegation cut the run short.
    EXPECT_EQ(count(down.out, "\n=== season "), 1) << down.out;
    EXPECT_NE(down.out.find("  user club Union Alcarra: place 20"), std::string::npos) << down.out;
    EXPECT_NE(down.out.find("  season mode: 0 (over: the club was relegated)\nno next season\n"), std::string::npos)
        << down.out;

    // Champions every season: the club stays a direct entrant and the fields
    // are drawn for it.
    ToolRun best = runTool("tmsim", args + " --user-win-rate 15");
    ASSERT_EQ(best.status, 0) << best.out;
    // Three lines for three seasons: the entry is reported after the last one as well, although no
    // season follows it.
    EXPECT_EQ(count(best.out, "  next season: the champions' cup (direct entry)"), 3) << best.out;
    EXPECT_EQ(count(best.out, "  champions' cup direct entrants: "), 1 + 3) << "the first season's, then drawn";
    EXPECT_EQ(count(best.out, "(bye)"), 0) << best.out;
}

// Custom cups written as text: the builder's file printed as source, and the
// competition it makes played to its winner.
TEST(Tmsim, CustomCupsPrintTheirScriptsAndPlayThrough)
{
    TempDir dir;
    dir.write("two.txt", "format 2  # a league\nteams 2\nmeetings 4\nkey 3000\n");
    ToolRun two = runTool("tmsim", "--custom " + dir / "two.txt" + " --dump");
    ASSERT_EQ(two.status, 0) << two.out;
    // Takes the two places and the date from a dumped match line; single digits are enough because
    // the group has only two teams.
    const std::regex pair("  match (\\d) (\\d) (\\d-\\d\\d-\\d\\d)");
    std::vector<std::string> pairs, dates;
    for (std::sregex_iterator m(two.out.begin(), two.out.end(), pair), end; m != end; ++m) {
        pairs.push_back((*m)[1].str() + "-" + (*m)[2].str());
        dates.push_back((*m)[3].str());
    }
    // Four meetings of the same pair must swap home and away each time.
    EXPECT_EQ(pairs, (std::vector<std::string>{"0-1", "1-0", "0-1", "1-0"})) << two.out;
    // Asserted rather than expected, since the loop below reads dates[3].
    ASSERT_EQ(dates.size(), 4u);
    // Comparing the dates as text is enough: they have a fixed width and run from year to month to
    // day, so they sort as days do. Equal dates fail, because each meeting needs its own day.
    for (int i = 1; i < 4; i++)
        EXPECT_LT(dates[i - 1], dates[i]) << "four match days";

    dir.write("ko8.txt", "format 1\nteams 8\nlegs 1\nfinal-legs 2\nkey 3000\n");
    ToolRun ko = runTool("tmsim", "--custom " + dir / "ko8.txt" + " --dump");
    ASSERT_EQ(ko.status, 0) << ko.out;
    EXPECT_EQ(count(ko.out, "PLAYOFF_ROUND quarter"), 4) << ko.out;
    EXPECT_EQ(count(ko.out, "PLAYOFF_ROUND semi"), 2) << ko.out;
    EXPECT_EQ(count(ko.out, "MATCH_PLAY_TYPE 42"), 1) << "the final alone is two-legged";
    // Groups are numbered through the rounds: 0 to 3 are the quarter-finals, 4 and 5 the
    // semi-finals and 6 the final.
    EXPECT_NE(ko.out.find("CREATE group 6\nTEAM_MATCHNUM 2\nGROUP_TEAM_AMNT 2\nMATCH_PLAY_TYPE 42"), std::string::npos)
        << ko.out;
    const size_t final = ko.out.find("SCHEDULE number 6\n");
    ASSERT_NE(final, std::string::npos) << ko.out;
    // The slice ends at the block's own "end" line, so only the final's two legs are counted.
    EXPECT_EQ(count(ko.out.substr(final, ko.out.find("end\n", final) - final), "  match "), 2) << ko.out;
    // Blocks 0 to 5 hold one match in 8 bytes; the final's second leg adds 7 more and makes 15.
    // The printed positions go up by two, from 34 for block 0 to 46 for block 6.
    for (int n = 0; n < 7; n++)
        EXPECT_NE(ko.out.find("block " + std::to_string(n) + ": " + (n < 6 ? "8" : "15") + " bytes at " +
                              std::to_string(34 + 2 * n)),
                  std::string::npos)
            << ko.out;

    dir.write("ko6.txt", "format 1\nteams 6\nkey 3000\n");
    ToolRun six = runTool("tmsim", "--custom " + dir / "ko6.txt" + " --dump");
    ASSERT_EQ(six.status, 0) << six.out;
    // A dump of six teams still succeeds and prints its script, with the refusal as a message;
    // only the attempt to play it, two checks further down, has to fail.
    EXPECT_NE(six.out.find("refused by the custom cup's checks: team count"), std::string::npos) << six.out;
    EXPECT_NE(six.out.find("MATCH_PLAY_TYPE 41\nSTAGE_END\nEND\n"), std::string::npos) << six.out;
    EXPECT_NE(runTool("tmsim", "--custom " + dir / "ko6.txt" + " --run").status, 0);

    // Sixteen teams of a demo league in four groups: played through, the
    // same on every run (seeds whose draw keeps the user's team in: a cup
    // whose user teams are all out stops there).
    dir.write("g16.txt", "format 0\nteams 16\ngroups 4\nthrough 2\nlegs 2\nfinal-legs 1\nkey 13\n");
    ToolRun run = runTool("tmsim", "--custom " + dir / "g16.txt" + " --run --seeds 3,4,5,6,7,8");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(runTool("tmsim", "--custom " + dir / "g16.txt" + " --run --seeds 3,4,5,6,7,8").out, run.out);
    EXPECT_NE(run.out.find("competition 0: winner "), std::string::npos) << run.out;
    // Two teams from each of four groups make eight, so the knock-out part has 4 + 2 + 1 = 7 ties.
    EXPECT_EQ(count(run.out, "through: "), 7) << run.out;
    dir.write("bad.txt", "format 0\nteams 16\ngroups four\n");
    EXPECT_EQ(runTool("tmsim", "--custom " + dir / "bad.txt").status, 1);
}

// A cup tie played through the match runner and decided on penalties: the
// shoot-out's winner is stored one goal ahead, goes through and plays on;
// the loser is out and plays no more. The same on every run.
TEST(Tmsim, ATieDecidedOnPenaltiesSendsItsWinnerThrough)
{
    // No seeds are given, so the test rests on the tool's own default draw bringing one of the
    // user's ties to penalties.
    const std::string args = "--type 56 --user 9 --run --play --half 1";
    const ToolRun run = runTool("tmsim", args);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(runTool("tmsim", args).out, run.out);
    EXPECT_EQ(run.out.find("DIFFERS"), std::string::npos) << run.out;
    // Captures the home and away names, then three scores: as played, in the shoot-out and as
    // stored. The played line has to follow the fixture line directly, so a match without a
    // shoot-out is passed over.
    const std::regex fixture(R"(user fixture [^:]*: (.+) v (.+) \(ratings[^\n]*\n  played (\d+):(\d+), shoot-out (\d+):(\d+); stored (\d+):(\d+))");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, fixture)) << "no user match went to penalties:\n" << run.out;
    const std::string home = m[1], away = m[2];
    const int played[2] = {std::stoi(m[3]), std::stoi(m[4])}, kicks[2] = {std::stoi(m[5]), std::stoi(m[6])};
    const int stored[2] = {std::stoi(m[7]), std::stoi(m[8])};
    // Penalties only follow a level score, and a shoot-out cannot end level.
    ASSERT_EQ(played[0], played[1]);
    ASSERT_NE(kicks[0], kicks[1]);
    const bool homeWins = kicks[0] > kicks[1];
    // With 1:1 played and 4:3 on penalties the stored score is 2:1; with 3:4 it is 1:2. The kicks
    // themselves are never added to the goals.
    EXPECT_EQ(stored[0], played[0] + (homeWins ? 1 : 0));
    EXPECT_EQ(stored[1], played[1] + (homeWins ? 0 : 1));
    const std::string winner = homeWins ? home : away, loser = homeWins ? away : home;
    // Just past the end of the tie's text, so the search for the next match day cannot find the
    // day on which the tie was played.
    const size_t after = (size_t)(m.position(0) + m.length(0));
    EXPECT_NE(run.out.find("through: " + winner + ", out: " + loser), std::string::npos) << run.out;
    // The loser's name is in no match day after the tie; the winner plays on.
    const size_t nextDay = run.out.find("match day", after);
    ASSERT_NE(nextDay, std::string::npos) << run.out;
    // Starting at the next match day leaves out the lines that report this tie, where the loser is
    // still named.
    const std::string rest = run.out.substr(nextDay);
    const size_t stageEnd = rest.find("stage 1 of 1 ended");
    ASSERT_NE(stageEnd, std::string::npos) << run.out;
    // Cut at the end of the stage, so the names are looked for only in what is played before it
    // and not in the closing summary.
    const std::string later = rest.substr(0, stageEnd);
    EXPECT_EQ(later.find(loser), std::string::npos) << later;
    EXPECT_NE(later.find(winner), std::string::npos) << later;
}

