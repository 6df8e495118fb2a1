// matchsim: whole matches through the game's match half, their statistics,
// and the state hash that shows two plays of a match are the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../toolrun.h"

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> linesWith(const std::string &text, const std::string &part)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(part) != std::string::npos)
            out.push_back(line);
    return out;
}

// The sum of the counts that end the lines holding part (a trace's tally).
int tallyOf(const std::string &text, const std::string &part)
{
    int sum = 0;
    for (const std::string &l : linesWith(text, part))
        sum += std::atoi(l.c_str() + l.rfind(' ') + 1);
    return sum;
}

// A traced run plays the same match as the plain run of these options.
void expectSamePlay(const ToolRun &traced, const char *plainArgs)
{
    ToolRun plain = runTool("matchsim", plainArgs);
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(linesWith(plain.out, "state hash"), linesWith(traced.out, "state hash"));
}

TEST(MatchSim, AnswersHelpAndRefusesBadOptions)
{
    ToolRun help = runTool("matchsim", "--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: matchsim"), std::string::npos);
    for (const char *bad :
         {"--half 0", "--half 128", "--home 0", "--seed x", "--controllers hx", "--matches 0", "--rules cup",
          "--difficulty 3", "--home-level 3", "--away-level -1", "--set NOVALUE", "--set =1", "--nonsense",
          "--watch 22:1:2", "--watch 3:9:2", "--watch 3:1:2:0", "--watch b:1:2", "--watch 3"})
        EXPECT_EQ(runTool("matchsim", bad).status, 2) << bad;
    ToolRun missing = runTool("matchsim", "--home 65000");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("not in the database"), std::string::npos) << missing.out;
    ToolRun noGame = runTool("matchsim", "--game /nonexistent");
    EXPECT_EQ(noGame.status, 1);
    EXPECT_NE(noGame.out.find("no game data"), std::string::npos) << noGame.out;
}

// One full match: its result (the tool's and the game's own line), the
// statistics rows, the speed, and the hash trace.
TEST(MatchSim, PlaysAFullMatchAndTheSameSeedGivesTheSameTrace)
{
    ToolRun a = runTool("matchsim", "--seed 7 --hash-every 500");
    ASSERT_EQ(a.status, 0) << a.out;
    EXPECT_EQ(linesWith(a.out, "Match 1, seed 7: ").size(), 1u) << a.out;
    EXPECT_EQ(linesWith(a.out, "Result: ").size(), 1u) << a.out;
    for (const char *row : {"goals", "shots", "on target", "corners", "fouls", "yellow cards", "red cards",
                            "offsides", "passes played", "passes completed", "possession %", "attacking %",
                            "marking links", "stamina left", "kick-offs", "throw-ins",
                            "corner kicks", "free kicks", "goal kicks", "penalty kicks", "tackles", "slide tackles",
                            "injuries"})
        EXPECT_EQ(linesWith(a.out, "  " + std::string(row) + " ").size(), 1u) << row;
    // Each half starts with a kick-off, one for each side.
    const auto kickOffs = linesWith(a.out, "  kick-offs ");
    ASSERT_EQ(kickOffs.size(), 1u);
    int home = 0, away = 0;
    ASSERT_EQ(std::sscanf(kickOffs[0].c_str(), " kick-offs %d %d", &home, &away), 2) << kickOffs[0];
    EXPECT_GE(home, 1);
    EXPECT_GE(away, 1);
    // The outfield players have sprinted some of their stamina away, never
    // below the floor.
    const auto stamina = linesWith(a.out, "  stamina left ");
    ASSERT_EQ(stamina.size(), 1u);
    double homeStamina = 0, awayStamina = 0;
    ASSERT_EQ(std::sscanf(stamina[0].c_str(), " stamina left %lf %lf", &homeStamina, &awayStamina), 2) << stamina[0];
    for (double v : {homeStamina, awayStamina}) {
        EXPECT_GE(v, 5.0);
        EXPECT_LT(v, 100.0);
    }
    // Passes are kicked and most of them reach a team-mate.
    const auto played = linesWith(a.out, "  passes played "), completed = linesWith(a.out, "  passes completed ");
    ASSERT_EQ(played.size(), 1u);
    ASSERT_EQ(completed.size(), 1u);
    int playedBy[2] = {0, 0}, completedBy[2] = {0, 0};
    ASSERT_EQ(std::sscanf(played[0].c_str(), " passes played %d %d", &playedBy[0], &playedBy[1]), 2) << played[0];
    ASSERT_EQ(std::sscanf(completed[0].c_str(), " passes completed %d %d", &completedBy[0], &completedBy[1]), 2);
    EXPECT_GT(playedBy[0] + playedBy[1], 4);
    for (int t = 0; t < 2; t++)
        EXPECT_LE(completedBy[t], playedBy[t]);
    EXPECT_GT(completedBy[0] + completedBy[1], 0);
    EXPECT_EQ(linesWith(a.out, " periods (4:00 of regular time), added time ").size(), 1u) << a.out;
    // (A slow machine adds progress lines on standard error.)
    EXPECT_EQ(linesWith(a.out, " steps/s, ").size(), 1u);
    EXPECT_EQ(linesWith(a.out, "times real time").size(), 1u);
    const auto trace = linesWith(a.out, "hash");
    // Two halves of two minutes at the quick match's speed: thousands of
    // steps, a hash every 500 and one at the end.
    ASSERT_GT(trace.size(), 10u);

    ToolRun b = runTool("matchsim", "--seed 7 --hash-every 500");
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(linesWith(b.out, "hash"), trace);

    // Another seed draws other numbers from the first step on.
    ToolRun c = runTool("matchsim", "--seed 8 --hash-every 500");
    ASSERT_EQ(c.status, 0);
    const auto other = linesWith(c.out, "hash after step 500:");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NE(other, linesWith(a.out, "hash after step 500:"));
}

TEST(MatchSim, TheSameMatchTwiceInOneProcessIsTheSame)
{
    // With a human side, and between computer sides (whose match leaves a
    // ball-touch block behind at its end).
    for (const char *args : {"--seed 3 --twice --controllers ha", "--seed 3 --twice"}) {
        ToolRun r = runTool("matchsim", args);
        EXPECT_EQ(r.status, 0) << args << "\n" << r.out;
        EXPECT_EQ(linesWith(r.out, "played twice, the same state after each of its").size(), 1u) << args << "\n" << r.out;
    }
}

// Nothing draws the figures in a simulation, so their poses are not
// sampled; sampling them must not change a single step of the match.
TEST(MatchSim, AMatchPlaysTheSameWithOrWithoutItsPoses)
{
    ToolRun plain = runTool("matchsim", "--seed 5 --half 1 --hash-every 1");
    ToolRun posed = runTool("matchsim", "--seed 5 --half 1 --hash-every 1 --poses");
    ASSERT_EQ(plain.status, 0) << plain.out;
    ASSERT_EQ(posed.status, 0) << posed.out;
    const auto trace = linesWith(plain.out, "hash");
    ASSERT_GT(trace.size(), 1000u);
    EXPECT_EQ(linesWith(posed.out, "hash"), trace);
}

TEST(MatchSim, JsonGivesAnObjectAMatchAndTheAverages)
{
    ToolRun r = runTool("matchsim", "--matches 3 --seed 11 --json");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto matches = linesWith(r.out, "{\"match\":");
    ASSERT_EQ(matches.size(), 3u) << r.out;
    for (size_t i = 0; i < matches.size(); i++) {
        const std::string &m = matches[i];
        EXPECT_EQ(m.rfind("{\"match\":" + std::to_string(i + 1) + ",\"seed\":" + std::to_string(11 + i) + ",", 0),
                  0u)
            << m;
        for (const char *key : {"\"home\":{", "\"away\":{", "\"possession\":", "\"steps_per_second\":", "\"hash\":\""})
            EXPECT_NE(m.find(key), std::string::npos) << key;
        EXPECT_EQ(m.back(), '}');
    }
    const auto averages = linesWith(r.out, "{\"averages\":{\"matches\":3,");
    EXPECT_EQ(averages.size(), 1u) << r.out;
}

// A human who presses nothing keeps the ball at his feet after his
// kick-off: the check finds him standing still with it, says when, and the
// run fails; the JSON line carries the same findings.
TEST(MatchSim, CheckReportsAPlayerStandingStillWithTheBall)
{
    ToolRun r = runTool("matchsim", "--seed 1 --half 1 --controllers h --check");
    EXPECT_EQ(r.status, 1) << r.out;
    const auto found = linesWith(r.out, "  check: step ");
    ASSERT_FALSE(found.empty()) << r.out;
    bool carrier = false;
    for (const std::string &l : found) {
        EXPECT_NE(l.find("("), std::string::npos) << l; // the match clock
        carrier = carrier || (l.find("team 0") != std::string::npos && l.find("stood still") != std::string::npos &&
                              l.find("ACTION_BALL_CARRIER") != std::string::npos);
    }
    EXPECT_TRUE(carrier) << r.out;
    EXPECT_EQ(linesWith(r.out, "Check: " + std::to_string(found.size()) + " finding").size(), 1u) << r.out;

    ToolRun json = runTool("matchsim", "--seed 1 --half 1 --controllers h --check --json");
    EXPECT_EQ(json.status, 1);
    const auto matches = linesWith(json.out, "{\"match\":1,");
    ASSERT_EQ(matches.size(), 1u) << json.out;
    EXPECT_NE(matches[0].find("\"check\":[{\"step\":"), std::string::npos) << matches[0];
}

// The out trace names, for every corner and goal kick the match gave, the
// side the rules blamed for the last touch: a corner always follows a touch
// of the side defending that end, a goal kick one of the attacking side,
// each with that player's action while the ball was in play. The tally agrees with the lines, and tracing leaves the match as it was.
TEST(MatchSim, TheOutTraceAccountsForEveryCornerAndGoalKick)
{
    ToolRun r = runTool("matchsim", "--seed 3 --half 10 --outs");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto corners = linesWith(r.out, "OUT "), stat = linesWith(r.out, "  corners ");
    ASSERT_EQ(stat.size(), 1u);
    int home = 0, away = 0;
    ASSERT_EQ(std::sscanf(stat[0].c_str(), " corners %d %d", &home, &away), 2) << stat[0];
    size_t cornerLines = 0, goalKickLines = 0;
    for (const std::string &l : corners) {
        EXPECT_NE(l.find(" in play in "), std::string::npos) << l;
        if (l.find(" corner ") != std::string::npos) {
            cornerLines++;
            EXPECT_NE(l.find(" corner def "), std::string::npos) << l;
        } else {
            goalKickLines++;
            EXPECT_NE(l.find(" goalkick att "), std::string::npos) << l;
        }
    }
    EXPECT_EQ(cornerLines, (size_t)(home + away)) << r.out;
    EXPECT_GT(cornerLines + goalKickLines, 2u) << r.out;
    EXPECT_EQ((size_t)(tallyOf(r.out, "OUTS corner ") + tallyOf(r.out, "OUTS goalkick ")), corners.size());
    EXPECT_EQ(linesWith(r.out, "dive rows chosen:").size(), 1u);

    expectSamePlay(r, "--seed 3 --half 10");
}

// The foul trace prints one line for every foul the statistics count, on
// the side they count it against, each in or out of that side's penalty
// area, and its tally adds up to the lines. Tracing leaves the match as it
// was.
TEST(MatchSim, TheFoulTraceAccountsForEveryFoul)
{
    ToolRun r = runTool("matchsim", "--seed 3 --half 10 --fouls");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto stat = linesWith(r.out, "  fouls ");
    ASSERT_EQ(stat.size(), 1u) << r.out;
    int counted[2] = {0, 0};
    ASSERT_EQ(std::sscanf(stat[0].c_str(), " fouls %d %d", &counted[0], &counted[1]), 2) << stat[0];
    int lines[2] = {0, 0};
    for (const std::string &l : linesWith(r.out, "FOUL ")) {
        int team = -1;
        const size_t at = l.find(" team ");
        ASSERT_NE(at, std::string::npos) << l;
        team = std::atoi(l.c_str() + at + 6);
        ASSERT_TRUE(team == 0 || team == 1) << l;
        lines[team]++;
        EXPECT_EQ(l.find(" fouler -1 "), std::string::npos) << l;
        EXPECT_TRUE(l.find(" box card ") != std::string::npos || l.find(" out card ") != std::string::npos) << l;
    }
    EXPECT_EQ(lines[0], counted[0]) << r.out;
    EXPECT_EQ(lines[1], counted[1]) << r.out;
    EXPECT_GT(lines[0] + lines[1], 0) << r.out;
    EXPECT_EQ(tallyOf(r.out, "FOULS team "), lines[0] + lines[1]);

    expectSamePlay(r, "--seed 3 --half 10");
}

// The watch: one ball line per watched step and the player below it, or
// every player with "a"; watching leaves the match as it was.
TEST(MatchSim, TheWatchPrintsTheWindowAndLeavesThePlayAlone)
{
    ToolRun r = runTool("matchsim", "--seed 3 --half 1 --watch 10:200:300:25");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto ball = linesWith(r.out, "watch ");
    ASSERT_EQ(ball.size(), 5u) << r.out;
    EXPECT_EQ(ball.front().rfind("watch 200 ", 0), 0u) << ball.front();
    EXPECT_EQ(ball.back().rfind("watch 300 ", 0), 0u) << ball.back();
    EXPECT_NE(ball.front().find(" race "), std::string::npos) << ball.front();
    EXPECT_EQ(linesWith(r.out, "  p10 ACTION_").size(), 5u) << r.out;
    ToolRun all = runTool("matchsim", "--seed 3 --half 1 --watch a:250:250");
    ASSERT_EQ(all.status, 0) << all.out;
    EXPECT_EQ(linesWith(all.out, "watch ").size(), 1u) << all.out;
    EXPECT_EQ(linesWith(all.out, " ACTION_").size(), 22u) << all.out;
    expectSamePlay(r, "--seed 3 --half 1");
}

// The sweep: pairings drawn by the seed, one from each gap band in turn,
// each played with the stronger side at home, then away; a table row for
// every band and way round; the same seed draws the same pairings.
TEST(MatchSim, ASweepDrawsPairingsByGapBandAndTabulatesThem)
{
    ToolRun r = runTool("matchsim", "--pairs 4 --seed 5 --half 1 --jobs 2");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(linesWith(r.out, "Match ").size(), 8u) << r.out;
    EXPECT_EQ(linesWith(r.out, "Sweep: 4 pairings drawn by seed 5").size(), 1u) << r.out;
    for (const char *band : {"  0-20 ", "  20-40 ", "  40-60 ", "  60+ "}) {
        const auto row = linesWith(r.out, band);
        ASSERT_EQ(row.size(), 1u) << band << "\n" << r.out;
        int pairs = 0, matches = 0;
        ASSERT_EQ(std::sscanf(row[0].c_str() + 18, "%d %d", &pairs, &matches), 2) << row[0];
        EXPECT_EQ(pairs, 1) << row[0];
        EXPECT_EQ(matches, 1) << row[0];
    }
    EXPECT_EQ(linesWith(r.out, "  both ").size(), 4u) << r.out;
    ToolRun again = runTool("matchsim", "--pairs 4 --seed 5 --half 1 --jobs 1");
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_EQ(linesWith(again.out, "Match "), linesWith(r.out, "Match "));
    ToolRun other = runTool("matchsim", "--pairs 4 --seed 6 --half 1 --jobs 2");
    ASSERT_EQ(other.status, 0) << other.out;
    EXPECT_NE(linesWith(other.out, "Match "), linesWith(r.out, "Match "));
    EXPECT_NE(runTool("matchsim", "--pairs 2 --controllers h").status, 0);
}

// The levels: the one team against itself, each pair of levels with the
// higher at home and then away, and the table of the higher level's
// results pair by pair.
TEST(MatchSim, TheLevelsPlayEachPairOfLevelsBothWaysRound)
{
    ToolRun r = runTool("matchsim", "--levels --home 1 --half 1 --jobs 2 --json");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto matches = linesWith(r.out, "{\"match\"");
    ASSERT_EQ(matches.size(), 6u) << r.out;
    const int want[6][2] = {{1, 0}, {0, 1}, {2, 1}, {1, 2}, {2, 0}, {0, 2}};
    for (size_t k = 0; k < matches.size(); k++) {
        const std::string &m = matches[k];
        const size_t home = m.find("\"home\":{"), away = m.find("\"away\":{");
        ASSERT_NE(home, std::string::npos) << m;
        ASSERT_NE(away, std::string::npos) << m;
        int id[2] = {0, 0}, level[2] = {-1, -1};
        for (int side = 0; side < 2; side++) {
            const size_t at = side == 0 ? home : away;
            ASSERT_EQ(std::sscanf(m.c_str() + m.find("\"id\":", at), "\"id\":%d", &id[side]), 1) << m;
            ASSERT_EQ(std::sscanf(m.c_str() + m.find("\"level\":", at), "\"level\":%d", &level[side]), 1) << m;
        }
        EXPECT_EQ(id[0], 1) << m;
        EXPECT_EQ(id[1], 1) << "the same team on both sides: " << m;
        EXPECT_EQ(level[0], want[k][0]) << "match " << k + 1;
        EXPECT_EQ(level[1], want[k][1]) << "match " << k + 1;
    }
    const auto table = linesWith(r.out, "{\"levels\":");
    ASSERT_EQ(table.size(), 1u) << r.out;
    EXPECT_NE(table[0].find("\"judged\":6"), std::string::npos) << table[0];
    ToolRun text = runTool("matchsim", "--levels --home 1 --half 1 --jobs 2");
    for (const char *pair : {"professional v amateur", "world class v professional", "world class v amateur"})
        EXPECT_EQ(linesWith(text.out, pair).size(), 1u) << pair << "\n" << text.out;
    EXPECT_EQ(linesWith(text.out, "  both ").size(), 3u) << text.out;
    EXPECT_NE(runTool("matchsim", "--levels --pairs 2").status, 0);
    EXPECT_NE(runTool("matchsim", "--levels --controllers h").status, 0);
}

// The summary: every figure's mean, spread and range beside its band, the
// out-of-band mark agreeing with the numbers; the JSON the same.
TEST(MatchSim, SummaryPutsEachFigureBesideItsBand)
{
    ToolRun r = runTool("matchsim", "--matches 2 --seed 3 --half 1 --summary");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(linesWith(r.out, "Summary over 2 matches").size(), 1u) << r.out;
    EXPECT_EQ(linesWith(r.out, "Match ").size(), 2u) << r.out;
    int rows = 0, marked = 0;
    for (const char *label : {"goals ", "shots ", "on target % of shots", "corners", "fouls", "yellow cards",
                              "red cards", "offsides", "passes completed %", "home possession %"}) {
        const auto found = linesWith(r.out, std::string("  ") + label);
        ASSERT_EQ(found.size(), 1u) << label << "\n" << r.out;
        double mean = 0, sd = 0, low = 0, high = 0, from = 0, to = 0;
        ASSERT_EQ(std::sscanf(found[0].c_str() + 25, "%lf %lf %lf %lf %lf - %lf", &mean, &sd, &low, &high, &from, &to),
                  6)
            << found[0];
        EXPECT_LE(low, mean + 0.06) << found[0]; // the range is printed to one place
        EXPECT_LE(mean, high + 0.06) << found[0];
        const bool outside = found[0].find("<- outside") != std::string::npos;
        if (std::string(label) != "goals " && std::string(label) != "home possession %") {
            EXPECT_EQ(outside, mean < from || mean > to) << found[0];
        }
        rows++;
        marked += outside;
    }
    EXPECT_EQ(rows, 10);
    EXPECT_EQ(linesWith(r.out, "  " + std::to_string(marked) + " of 10 figures outside").size(), 1u) << r.out;

    ToolRun json = runTool("matchsim", "--matches 2 --seed 3 --half 1 --summary --json");
    ASSERT_EQ(json.status, 0);
    const auto summary = linesWith(json.out, "{\"summary\":{\"matches\":2,");
    ASSERT_EQ(summary.size(), 1u) << json.out;
    for (const char *key : {"\"goals\":{", "\"on_target_share\":{", "\"passes_completed_share\":{",
                            "\"band\":[1.8,3.8]", "\"inside\":",
                            "\"outside\":", "\"regular_minutes\":" })
        EXPECT_NE(summary[0].find(key), std::string::npos) << key;
    // Counts are per 90 minutes: two 1-minute halves count 45 times over
    // (extra time, when played, adds its minutes); shares are not scaled.
    const auto matches = linesWith(json.out, "{\"match\":");
    ASSERT_EQ(matches.size(), 2u);
    auto field = [](const std::string &text, const std::string &from, const std::string &key) {
        const size_t at = text.find(key, text.find(from));
        return at == std::string::npos ? -1.0 : std::atof(text.c_str() + at + key.size());
    };
    double shots = 0;
    for (const std::string &m : matches) {
        const double regular = field(m, "", "\"regular_seconds\":");
        ASSERT_GE(regular, 120.0) << m;
        for (const char *side : {"\"home\":{", "\"away\":{"})
            shots += field(m, side, "\"shots\":") * 5400 / regular / 2;
    }
    EXPECT_NEAR(field(summary[0], "\"shots\":{", "\"mean\":"), shots, 0.01) << summary[0];
    EXPECT_NE(summary[0].find("\"shots\":{\"matches\":2,"), std::string::npos);
    const double share = field(summary[0], "\"on_target_share\":{", "\"mean\":");
    EXPECT_GE(share, 0.0);
    EXPECT_LE(share, 100.0);
    EXPECT_NE(summary[0].find("\"per_90_minutes\":false"), std::string::npos);
}

// A pairing is judged by its results too: the stronger side's (ratings 40
// or more apart) and the higher level's, each counted from the matches'
// own results; possession is judged between equal sides only.
TEST(MatchSim, SummaryJudgesTheStrongerSideAndTheHigherLevelFromTheResults)
{
    // The weakest demo side at home to the strongest: the stronger is away.
    ToolRun r = runTool("matchsim", "--home 1213 --away 1386 --matches 3 --seed 3 --half 1 --summary --json "
                                    "--home-level 2 --away-level 0");
    ASSERT_EQ(r.status, 0) << r.out;
    int won = 0, drew = 0, lost = 0; // the away side's, from the match lines
    int homeGoals = 0, awayGoals = 0;
    for (const std::string &m : linesWith(r.out, "{\"match\":")) {
        auto goals = [&](const char *side) {
            const size_t at = m.find("\"goals\":", m.find(side));
            return std::atoi(m.c_str() + at + 8);
        };
        const int home = goals("\"home\":{"), away = goals("\"away\":{");
        homeGoals += home;
        awayGoals += away;
        ASSERT_EQ(m.find("\"shootout\""), std::string::npos) << m; // league rules: a draw stands
        (away > home ? won : away < home ? lost : drew)++;
        EXPECT_NE(m.find("\"rating\":2,\"level\":2"), std::string::npos) << m;
        EXPECT_NE(m.find("\"rating\":100,\"level\":0"), std::string::npos) << m;
    }
    ASSERT_EQ(won + drew + lost, 3);
    const auto summary = linesWith(r.out, "{\"summary\":");
    ASSERT_EQ(summary.size(), 1u) << r.out;
    char stronger[160];
    std::snprintf(stronger, sizeof stronger,
                  "\"stronger_side\":{\"side\":\"away\",\"ratings\":[100,2],\"levels\":[0,2],\"won\":%d,\"drew\":%d,"
                  "\"lost\":%d,",
                  won, drew, lost);
    EXPECT_NE(summary[0].find(stronger), std::string::npos) << summary[0];
    const bool strongInside = won * 100 >= 55 * 3 && lost * 100 <= 20 * 3;
    EXPECT_NE(summary[0].find(std::string("\"lost_at_most\":20},\"inside\":") + (strongInside ? "true" : "false")),
              std::string::npos)
        << summary[0];
    char higher[120];
    std::snprintf(higher, sizeof higher, "\"higher_level\":{\"side\":\"home\",\"ratings\":[2,100],\"levels\":[2,0],"
                  "\"won\":%d,\"drew\":%d,\"lost\":%d,", lost, drew, won);
    EXPECT_NE(summary[0].find(higher), std::string::npos) << summary[0];
    // How each played against the other: the stronger side's goals first,
    // and the two shares of the ball make up the whole of it.
    char goals[64];
    std::snprintf(goals, sizeof goals, "\"goals\":[%.2f,%.2f],", awayGoals / 3.0, homeGoals / 3.0);
    const size_t strongAt = summary[0].find("\"stronger_side\":"), higherAt = summary[0].find("\"higher_level\":");
    ASSERT_NE(strongAt, std::string::npos);
    ASSERT_NE(higherAt, std::string::npos);
    EXPECT_EQ(summary[0].find(goals, strongAt), summary[0].find("\"goals\":", strongAt)) << summary[0];
    auto share = [&](size_t from) {
        const size_t at = summary[0].find("\"possession\":", from);
        return at == std::string::npos ? -1.0 : std::atof(summary[0].c_str() + at + 13);
    };
    EXPECT_NEAR(share(strongAt) + share(higherAt), 100.0, 0.2) << summary[0];
    EXPECT_NE(summary[0].find("\"home_possession\":{"), std::string::npos);
    EXPECT_NE(summary[0].find("\"every_match\":true,\"per_90_minutes\":false,\"inside\":null"), std::string::npos)
        << summary[0];
    EXPECT_NE(summary[0].find("\"judged\":11,"), std::string::npos) << summary[0];

    // Between the quick match's sides (rated 100 and 90) nothing is stronger:
    // possession is judged, and the text says why there is no stronger side.
    ToolRun equal = runTool("matchsim", "--matches 2 --seed 3 --half 1 --summary");
    ASSERT_EQ(equal.status, 0) << equal.out;
    EXPECT_EQ(linesWith(equal.out, "sides rated 100 v 90: no stronger side").size(), 1u) << equal.out;
    EXPECT_TRUE(linesWith(equal.out, "the stronger side").empty()) << equal.out;
    EXPECT_TRUE(linesWith(equal.out, "the higher level").empty()) << equal.out;
    EXPECT_TRUE(linesWith(equal.out, "equal sides only").empty()) << equal.out;
    EXPECT_EQ(linesWith(equal.out, " of 10 figures outside").size(), 1u) << equal.out;
}

// Each computer side can be given its own level, and a key its own value;
// the match played is then another.
TEST(MatchSim, EachComputerSideCanPlayAtItsOwnLevelAndKeysCanBeSet)
{
    ToolRun usual = runTool("matchsim", "--seed 2 --half 1 --json");
    ToolRun levels = runTool("matchsim", "--seed 2 --half 1 --json --home-level 2 --away-level 0");
    ASSERT_EQ(usual.status, 0) << usual.out;
    ASSERT_EQ(levels.status, 0) << levels.out;
    auto hash = [](const std::string &out) {
        const size_t at = out.find("\"hash\":\"");
        return at == std::string::npos ? std::string() : out.substr(at, 26);
    };
    ASSERT_FALSE(hash(usual.out).empty()) << usual.out;
    EXPECT_NE(hash(usual.out), hash(levels.out));
    // Professional on both sides is what two computer sides play anyway.
    ToolRun same = runTool("matchsim", "--seed 2 --half 1 --json --home-level 1 --away-level 1");
    EXPECT_EQ(hash(usual.out), hash(same.out));

    // --set overrides an ini value for the run, over the match start's
    // reading of the ini files: the ini's own value plays the same match,
    // another value another one.
    ToolRun own = runTool("matchsim", "--seed 2 --half 1 --json --set CPUSHOTS=1");
    ToolRun noShots = runTool("matchsim", "--seed 2 --half 1 --json --set CPUSHOTS=0");
    ASSERT_EQ(noShots.status, 0) << noShots.out;
    EXPECT_EQ(hash(usual.out), hash(own.out));
    EXPECT_NE(hash(usual.out), hash(noShots.out));
}

} // namespace

namespace {

TEST(MatchSim, TheReplayBufferPlaysBackTheMatchExactly)
{
    ToolRun r = runTool("matchsim", "--seed 5 --half 1 --replay-check 2400");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto lines = linesWith(r.out, "replay check:");
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_NE(lines[0].find("every one equal to the live snapshot"), std::string::npos) << lines[0];
}

} // namespace

namespace {

// What a run prints on standard output only (the game's own result lines
// go to standard error, in the order the matches end).
std::string outputOf(const std::string &args)
{
    const std::string cmd = std::string(KAVO_BUILD_DIR) + "/tools/matchsim " + args + " 2>/dev/null";
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    pclose(p);
    return out;
}

std::string withoutSpeeds(const std::string &text)
{
    std::string out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.find(" steps/s") == std::string::npos && line.find(" of processor time") == std::string::npos)
            out += line + "\n";
    return out;
}

// Matches played side by side print what one process playing them in
// turn prints: the summary and the checks, and every match's own lines
// (the state hash trace among them), the wall times apart.
TEST(MatchSim, MatchesPlayedSideBySidePrintWhatOneProcessPrints)
{
    for (const char *args : {"--matches 4 --seed 3 --half 1 --summary --check",
                             "--matches 3 --seed 11 --half 1 --hash-every 2000"}) {
        const std::string serial = outputOf(std::string(args) + " --jobs 1");
        const std::string parallel = outputOf(std::string(args) + " --jobs 3");
        ASSERT_NE(serial.find("Match 3, seed "), std::string::npos) << args << "\n" << serial;
        EXPECT_EQ(withoutSpeeds(parallel), withoutSpeeds(serial)) << args;
    }
}

// A match plays the same whatever the process played before it: the
// third match of a run leaves the same hash trace as that match played
// alone, between computer sides and with scripted humans (whose pads follow
// the match's own time, not the process's).
TEST(MatchSim, AMatchPlayedAfterOthersPlaysAsItDoesAlone)
{
    for (const char *args : {"--half 1 --hash-every 500", "--half 1 --hash-every 500 --controllers ha --input script"}) {
        const std::string run = outputOf(std::string(args) + " --seed 4 --matches 3 --jobs 1");
        const std::string alone = outputOf(std::string(args) + " --seed 6");
        const size_t third = run.find("Match 3, seed 6: ");
        ASSERT_NE(third, std::string::npos) << args << "\n" << run;
        const auto trace = linesWith(alone, "hash");
        ASSERT_GT(trace.size(), 5u) << args << "\n" << alone;
        EXPECT_EQ(linesWith(run.substr(third), "hash"), trace) << args;
    }
}

std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> out;
    DIR *d = opendir("/proc");
    if (!d)
        return out;
    while (dirent *e = readdir(d)) {
        const pid_t pid = (pid_t)std::atoi(e->d_name);
        if (pid <= 0)
            continue;
        char path[64], stat[512] = {};
        std::snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
        FILE *f = std::fopen(path, "r");
        if (!f)
            continue;
        const size_t n = std::fread(stat, 1, sizeof stat - 1, f);
        std::fclose(f);
        stat[n] = 0;
        // pid (comm) state ppid ...: the name may hold spaces, so read after
        // its last parenthesis.
        const char *close = std::strrchr(stat, ')');
        char state = 0;
        int ppid = 0;
        if (close && std::sscanf(close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent && state != 'Z')
            out.push_back(pid);
    }
    closedir(d);
    return out;
}

// A process playing a match that dies is reported in the match's place,
// the other matches are played, and the run fails instead of hanging.
TEST(MatchSim, AProcessThatDiesIsReportedAndTheRunGoesOn)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const std::string tool = std::string(KAVO_BUILD_DIR) + "/tools/matchsim";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(tool.c_str(), tool.c_str(), "--matches", "3", "--seed", "3", "--half", "3", "--jobs", "2",
              "--summary", (char *)nullptr);
        _exit(127);
    }
    close(out[1]);
    // The second process starts once the first is set up; then both play.
    const auto start = std::chrono::steady_clock::now();
    auto waited = [&] { return std::chrono::steady_clock::now() - start; };
    std::vector<pid_t> workers;
    while ((workers = childrenOf(pid)).size() < 2 && waited() < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(workers.size(), 2u);
    kill(workers[0], SIGKILL);

    std::string text;
    pollfd p{out[0], POLLIN, 0};
    while (waited() < std::chrono::seconds(300) && poll(&p, 1, 1000) >= 0) {
        if (!p.revents)
            continue;
        char buf[4096];
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        text.append(buf, (size_t)n);
    }
    close(out[0]);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(pid, &status, WNOHANG)) == 0 && waited() < std::chrono::seconds(300))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "matchsim hangs after a process died\n" << text;
    }
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), 1) << text;
    const auto lost = linesWith(text, ": not played: the process playing it was killed by signal 9");
    ASSERT_EQ(lost.size(), 1u) << text;
    EXPECT_EQ(linesWith(text, "Match ").size(), 3u) << text;
    EXPECT_EQ(linesWith(text, "Summary over 2 matches").size(), 1u) << text;
}

} // namespace
