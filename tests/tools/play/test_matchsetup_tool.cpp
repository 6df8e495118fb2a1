// matchsetup, and the game's quick match, built from the demo database.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the built matchsetup tool and the game as child processes and judges them by exit status
// and printed text. tool() adds the program path and passes its command to run(), which the game
// test calls directly; the checks then search the text in the returned Outcome. Both programs must
// already exist under KAVO_BUILD_DIR.
struct Outcome {
    // -1 when the command could not be started or did not exit normally, so it matches none of the
    // expected codes.
    int status;
    std::string out;
};

Outcome run(const std::string &cmd)
{
    FILE *p = popen(cmd.c_str(), "r");
    Outcome r{-1, ""};
    if (!p)
        return r;
    std::array<char, 512> buf{};
    // A line over 511 characters arrives in pieces, which appending rejoins. Reading to the end
    // before pclose lets the child finish writing.
    while (fgets(buf.data(), (int)buf.size(), p))
        r.out += buf.data();
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// popen captures only standard output, so stderr is merged in for the error text to be searchable.
Outcome tool(const std::string &args) { return run(std::string(KAVO_BUILD_DIR) + "/tools/matchsetup " + args + " 2>&1"); }

int count(const std::string &s, const std::string &part)
{
    int n = 0;
    // Stepping by one also counts overlapping matches: "aa" occurs twice in "aaa".
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1))
        n++;
    return n;
}

} // namespace

TEST(MatchSetupTool, BuildsBothSidesAndTheFiveKits)
{
    const Outcome r = tool("--home 11 --away 1");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Side 0: Union Alcarra (team 11"), std::string::npos) << r.out;
    // The comma ends the number, so team 11 cannot match.
    EXPECT_NE(r.out.find("Side 1: Ravenmoor Athletic (team 1,"), std::string::npos) << r.out;
    EXPECT_EQ(count(r.out, "on the pitch 11, targets trail 0 level -1 lead 0"), 2) << r.out;
    EXPECT_EQ(count(r.out, "squad size 16,"), 2) << r.out;
    // 16 in the squad less 11 on the pitch leaves 5 a side, 10 in all.
    EXPECT_EQ(count(r.out, " bench "), 10) << r.out;
    for (std::string kit : {"home", "away", "home keeper", "away keeper", "referee"}) {
        // Padding to the column width keeps "home" from matching the "home keeper" row.
        kit.resize(13, ' ');
        EXPECT_EQ(count(r.out, "  " + kit + " owner "), 1) << kit << "\n" << r.out;
    }
    // The same seed gives the same kits.
    EXPECT_EQ(tool("--home 11 --away 1 --seed 5").out, tool("--home 11 --away 1 --seed 5").out);
}

TEST(MatchSetupTool, RefusesBadArguments)
{
    EXPECT_EQ(tool("--help").status, 0);
    EXPECT_EQ(tool("--home 11").status, 2);
    EXPECT_EQ(tool("--home 11 --away x").status, 2);
    EXPECT_EQ(tool("--home 11 --away 70000").status, 2);
    EXPECT_EQ(tool("--home 11 --away 1 --frob").status, 2);
    // Well-formed arguments that fail on the data give 1, not 2.
    const Outcome missing = tool("--home 11 --away 999");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("team 999 is not in the database"), std::string::npos) << missing.out;
    EXPECT_EQ(tool("--home 11 --away 1 --data /nonexistent").status, 1);
}

// Without the front end the game builds the quick match between teams 11
// and 1 and names them, once its database loads.
TEST(QuickMatch, GameBuildsTheSidesFromTheDatabase)
{
    const std::string runtime = ::testing::TempDir() + "quick_rt_" + std::to_string(getpid());
    // The shell expands the inherited sanitizer options, and halt_on_error is appended so that a
    // report ends the run.
    const Outcome r = run("mkdir -p '" + runtime + "' && XDG_RUNTIME_DIR='" + runtime +
                      "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ASAN_OPTIONS=\"$ASAN_OPTIONS:halt_on_error=1\" "
                      "UBSAN_OPTIONS=\"$UBSAN_OPTIONS:halt_on_error=1\" '" + KAVO_BUILD_DIR +
                      "/kavo2002' -SKIP_FE=1 -EXIT_AFTER_MATCHES=1 -SUPER_SOAK_QUICK_GAME=1 -OPTIONS/TIE_BREAK=0 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    // A data build that leaves the database out is a broken build.
    EXPECT_EQ(r.out.find("cannot be loaded"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Quick match: Union Alcarra (11, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" v Ravenmoor Athletic (1, "), std::string::npos) << r.out;
}
