// The competition script compiler and the tournament tool: compiled files
// print back as sources that compile to the same bytes, wrong sources are
// refused, and the tool shows what the interpreter makes of a script.
#include "../tempdir.h"
#include "toolrun.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

// Drives mktrm and tmsim as child processes through runTool() and checks exit status and fragments
// of the printed text. The mktrm tests take compiled scripts from the build's data through a dump
// and back, then feed the compiler sources with one fault each. The tmsim tests read the listing
// of a script, given as a number or as a file path, and the fixtures of a created league. Much of
// the matching includes column spacing, so a change to a tool's print format has to be followed
// here.
std::string dataFile(const std::string &name) { return std::string(KAVO_BUILD_DIR) + "/data/cmn/fe/tmdata/" + name; }

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int count(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

} // namespace

TEST(Mktrm, ADumpCompilesBackToTheSameBytes)
{
    TempDir dir;
    for (const char *name : {"league4.trm", "knockout4.trm"}) {
        ToolRun d = runTool("mktrm", "--dump " + dataFile(name));
        ASSERT_EQ(d.status, 0) << d.out;
        EXPECT_NE(d.out.find("STAGE_AMNT 1"), std::string::npos) << d.out;
        EXPECT_NE(d.out.find("CREATE group 0"), std::string::npos) << d.out;
        // runTool() merges the error output into the text, so a warning printed during the dump
        // would land in this source as well.
        dir.write("back.txt", d.out);
        ToolRun c = runTool("mktrm", dir / "back.txt" + " -o " + dir / "back.trm");
        ASSERT_EQ(c.status, 0) << c.out;
        std::ifstream in(dataFile(name), std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An unreadable data file gives an empty string; stop here rather than compare against
        // nothing.
        ASSERT_FALSE(original.empty());
        EXPECT_EQ(dir.read("back.trm"), original) << name;
    }
    // Four teams make 6 pairs, and two legs of each make the 12 match lines counted below.
    ToolRun d = runTool("mktrm", "--dump " + dataFile("league4.trm"));
    // A double round robin of four: twelve records, on weekday 0 from August.
    EXPECT_EQ(count(d.out, "  match "), 12) << d.out;
    EXPECT_NE(d.out.find("0-08-19 slot 20"), std::string::npos) << d.out;
    EXPECT_EQ(d.out.find("weekday"), std::string::npos) << "every weekday follows from its date";
    ToolRun k = runTool("mktrm", "--dump " + dataFile("knockout4.trm"));
    EXPECT_NE(k.out.find("PLAYOFF_TREE_SIZE tree4"), std::string::npos) << k.out;
    EXPECT_NE(k.out.find("ADVANCE_RULE1 place 1 to group 2"), std::string::npos) << k.out;
    EXPECT_NE(k.out.find("PLAYOFF_ROUND final"), std::string::npos) << k.out;
}

TEST(Mktrm, WrongSourcesAreRefused)
{
    // A valid start for a group of four. Match lines number the places from 0, so 4 is the first
    // one outside, while ADVANCE_RULE1 numbers them from 1, so 5 is.
    const std::string head = "STAGE_AMNT 1\nCREATE stage 0\nCREATE group 0\nGROUP_TEAM_AMNT 4\n";
    std::string manyBlocks = head;
    // 49 blocks, one more than the limit of 48.
    for (int i = 0; i < 49; i++)
        manyBlocks += "SCHEDULE tie legs 1 from 0-08-10 gap 7 slot 20\n";
    manyBlocks += "END\n";
    // Each source breaks one rule, and why is a fragment of the message expected for it. Limits
    // are missed by the smallest step where possible, such as slot 56 against 55. In "past the
    // year" the first leg on 20 December of year 1 is valid, but 14 days later the second falls on
    // 3 January of year 2.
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
    };
    TempDir dir;
    for (const Case &k : cases) {
        // The same two file names serve every case, and bad.trm is not removed in between, so once
        // a case writes it the cases after it fail their last check too.
        dir.write("bad.txt", k.source);
        ToolRun r = runTool("mktrm", dir / "bad.txt" + " -o " + dir / "bad.trm");
        EXPECT_EQ(r.status, 1) << k.what << ": " << r.out;
        EXPECT_NE(r.out.find(k.why), std::string::npos) << k.what << ": " << r.out;
        EXPECT_TRUE(dir.read("bad.trm").empty()) << k.what << ": nothing written";
    }
    ToolRun help = runTool("mktrm", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: mktrm"), std::string::npos);
    // A file that exists but is of another kind, so the refusal comes from its content and not
    // from a failed open.
    ToolRun junk = runTool("mktrm", "--dump " + std::string(KAVO_BUILD_DIR) + "/data/cmn/fe/zddb.dbi");
    EXPECT_EQ(junk.status, 1);
    EXPECT_NE(junk.out.find("no TMDATA magic"), std::string::npos) << junk.out;
}

TEST(Tmsim, AGeneratedKnockOutOfEightAndOfTwelve)
{
    // Eight teams need 4 + 2 + 1 = 7 ties, one group for each.
    ToolRun r = runTool("tmsim", "--dump-script 33 --teams 8 --format 2");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("type 2 (knock-out tree), 7 groups, tree code 62"), std::string::npos) << r.out;
    std::string rounds;
    // The iterator refers to this regex and to r.out, so both must be named objects that outlive
    // the loop.
    std::regex round(", round ([0-9]+)");
    for (std::sregex_iterator it(r.out.begin(), r.out.end(), round), end; it != end; ++it)
        rounds += (*it)[1].str() + " ";
    // In printed order: four groups of round 56, two of 57 and one of 59, so each round comes
    // before the one it feeds.
    EXPECT_EQ(rounds, "56 56 56 56 57 57 59 ");

    // Twelve is not a power of two: the run still ends with status 0, but the script has no groups
    // and no tree.
    ToolRun twelve = runTool("tmsim", "--dump-script 33 --teams 12 --format 2");
    ASSERT_EQ(twelve.status, 0) << twelve.out;
    EXPECT_NE(twelve.out.find("0 groups, tree code 0"), std::string::npos) << twelve.out;
    EXPECT_EQ(twelve.out.find("group 0:"), std::string::npos) << twelve.out;
}

TEST(Tmsim, ScriptFilesBuiltInScriptsAndTypesWithoutFiles)
{
    ToolRun league = runTool("tmsim", "--dump-script " + dataFile("league4.trm"));
    ASSERT_EQ(league.status, 0) << league.out;
    EXPECT_NE(league.out.find("type 4 (league), 1 groups"), std::string::npos) << league.out;
    EXPECT_NE(league.out.find("4 teams, 2 legs, points 3/1/0, database group 1"), std::string::npos) << league.out;
    EXPECT_NE(league.out.find("schedule block 1: 12 records"), std::string::npos) << league.out;
    EXPECT_NE(league.out.find("tie-breakers 27,22,30,32 advance place 1 to pool"), std::string::npos) << league.out;

    ToolRun ko = runTool("tmsim", "--dump-script " + dataFile("knockout4.trm"));
    ASSERT_EQ(ko.status, 0) << ko.out;
    EXPECT_EQ(count(ko.out, "      schedule block"), 3) << ko.out;
    // The league's 0-08-19 is weekday 0, and 23 October comes 65 days later: nine weeks and 2
    // days, hence weekday 2.
    EXPECT_NE(ko.out.find("0 v 1   year 0 10-23  weekday 2"), std::string::npos) << ko.out;

    ToolRun single = runTool("tmsim", "--dump-script 34");
    ASSERT_EQ(single.status, 0) << single.out;
    EXPECT_NE(single.out.find("type 6 (single matches)"), std::string::npos) << single.out;

    // The demo's scripts of the table's types come with its competitions.
    ToolRun missing = runTool("tmsim", "--dump-script 5");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("league05.trm, cup05.trm"), std::string::npos) << missing.out;
    EXPECT_NE(missing.out.find("not available"), std::string::npos) << missing.out;
    EXPECT_EQ(runTool("tmsim", "--help").status, 0);
}

TEST(Tmsim, ACreatedLeaguePrintsItsFixturesTheSameEveryRun)
{
    // The seeds are part of the arguments, which is what lets a second run print the same text.
    const std::string args = "--type 33 --user 1 --from-group 1 --teams 6 --legs 2 --seeds 1,2,3,4,5,6 --fixtures";
    ToolRun r = runTool("tmsim", args);
    ASSERT_EQ(r.status, 0) << r.out;
    // Six teams make 15 pairs, and two legs of each make 30 fixtures.
    EXPECT_NE(r.out.find("type 4 (league), 1 groups, 30 fixtures"), std::string::npos) << r.out;
    EXPECT_EQ(count(r.out, "  group  0  "), 30) << r.out;
    EXPECT_EQ(runTool("tmsim", args).out, r.out);
    ToolRun traced = runTool("tmsim", args + " --trace-draws");
    EXPECT_NE(traced.out.find("draw 1: "), std::string::npos) << traced.out;
    EXPECT_NE(traced.out.find("round robin split"), std::string::npos) << traced.out;
    ToolRun refused = runTool("tmsim", "--type 5 --user 1");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("not created"), std::string::npos) << refused.out;
}
