// The behaviour bench's scenarios of play off the ball: the loose-ball race
// contested and let run, the one-two runner, and the lines that set them up
// (seed, held aim, planned one-two) with the race and sub-step traces.
#include "../benchtrace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using benchtrace::lines;

bool has(const std::string &line, const std::string &text) { return line.find(text) != std::string::npos; }

// One scan of the race as the trace prints it: its tick, how it ended, the
// frame of the next scan and both rows.
struct Scan {
    int tick = -1;
    std::string mode;
    unsigned recheck = 0;
    int chaser[2] = {-2, -2}, arrival[2] = {0, 0}, value[2] = {0, 0};
};

std::vector<Scan> scans(const std::vector<std::string> &v)
{
    std::vector<Scan> out;
    for (const std::string &l : v) {
        if (!has(l, "  race    "))
            continue;
        int tick = std::atoi(l.c_str());
        int team, chaser, arrival, value;
        unsigned stamp;
        if (std::sscanf(l.c_str(), "%*d race team %d chaser %d arrival %d value %d stamp %u", &team, &chaser, &arrival,
                        &value, &stamp) == 5 &&
            !out.empty() && (team == 0 || team == 1)) {
            out.back().chaser[team] = chaser;
            out.back().arrival[team] = arrival;
            out.back().value[team] = value;
            continue;
        }
        Scan s;
        s.tick = tick;
        size_t at = l.find("race    ") + 8, paren = l.find(" (result");
        s.mode = l.substr(at, paren - at);
        size_t re = l.find("re-check at ");
        s.recheck = re == std::string::npos ? 0 : (unsigned)std::strtoul(l.c_str() + re + 12, nullptr, 10);
        out.push_back(s);
    }
    return out;
}

TEST(AiBenchOffBall, TwoOpponentsMeetingTheBallTogetherContestIt)
{
    ToolRun r = runTool("aibench", "--scenario loose-ball-race --trace actions,race --ticks 60");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> v = lines(r.out);
    std::vector<Scan> s = scans(v);
    ASSERT_FALSE(s.empty()) << r.out;
    const Scan &first = s[0];
    EXPECT_EQ(first.mode, "contested") << r.out;
    // Each team's row: its own player, the same meeting frame, +lead and -lead.
    EXPECT_EQ(first.chaser[0], 7) << r.out;
    EXPECT_EQ(first.chaser[1], 18) << r.out;
    EXPECT_EQ(first.arrival[0], first.arrival[1]);
    EXPECT_GT(first.arrival[0], first.tick);
    EXPECT_EQ(first.value[0], -first.value[1]);
    EXPECT_LE(std::abs(first.value[0]), 80);
    EXPECT_EQ(first.recheck, (unsigned)first.arrival[0] + 5);
    // Both chasers go for the ball: the team that thinks in the scan's step
    // at once, the other when it next thinks, a step later.
    int chase7 = -1, chase18 = -1;
    for (const std::string &l : v) {
        if (has(l, "player  7 (team 0 slot  7)  ACTION_FORMATION -> ACTION_CHASE_BALL"))
            chase7 = std::atoi(l.c_str());
        if (has(l, "player 18 (team 1 slot  7)  ACTION_FORMATION -> ACTION_CHASE_BALL"))
            chase18 = std::atoi(l.c_str());
    }
    EXPECT_TRUE(std::min(chase7, chase18) == first.tick && std::max(chase7, chase18) == first.tick + 1)
        << chase7 << " " << chase18 << "\n"
        << r.out;
}

TEST(AiBenchOffBall, ATeamLetsTheBallRunOutForItsThrowIn)
{
    ToolRun r = runTool("aibench", "--scenario let-it-run --trace race --ticks 160");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<Scan> s = scans(lines(r.out));
    ASSERT_GE(s.size(), 2u) << r.out;
    EXPECT_EQ(s[0].mode, "let it run") << r.out;
    for (int t = 0; t < 2; t++) {
        EXPECT_EQ(s[0].chaser[t], -1);
        EXPECT_EQ(s[0].arrival[t], -1);
        EXPECT_EQ(s[0].value[t], 0);
    }
    // The next scan 120 frames later, none before.
    EXPECT_EQ(s[0].recheck, (unsigned)s[0].tick + 120);
    EXPECT_EQ(s[1].tick, s[0].tick + 121) << r.out;
}

TEST(AiBenchOffBall, TheOneTwoRunnerChasesAMovingReturnPointUntilTheOpponentsWinTheBall)
{
    ToolRun r = runTool("aibench", "--scenario one-two-run --ticks 100");
    ASSERT_EQ(r.status, 0) << r.out;
    std::vector<std::string> v = lines(r.out);
    int started = -1, ended = -1, moves = 0, cleared = -1;
    for (size_t i = 0; i < v.size(); i++) {
        const std::string &l = v[i];
        if (has(l, "player  7 (team 0 slot  7)  ACTION_FORMATION -> ACTION_ONETWO_RUN") && started < 0)
            started = (int)i;
        if (has(l, "player  7 (team 0 slot  7)  ACTION_ONETWO_RUN -> ACTION_FORMATION"))
            ended = std::atoi(l.c_str());
        int x, z, rx, rz;
        if (std::sscanf(l.c_str(), "%*d onetwo runner 7 wall 9 word 1, return point (%d, %d), runner at (%d, %d)", &x,
                        &z, &rx, &rz) == 4 &&
            (x != 300 || z != 200)) {
            // Pushed on ahead of him, the point is 240 from where he was.
            moves++;
            EXPECT_GT(z, rz) << l;
        }
        if (has(l, "onetwo  runner -1 wall -1 word 0"))
            cleared = std::atoi(l.c_str());
    }
    ASSERT_GE(started, 0) << r.out;
    EXPECT_GT(moves, 10) << r.out;
    // The opponent gets the ball before tick 90's step, which ends the run.
    EXPECT_EQ(ended, 91) << r.out;
    EXPECT_EQ(cleared, 91) << r.out;
}

TEST(AiBenchOffBall, SetUpLinesAndTheSubStepTrace)
{
    std::string path = std::string(KAVO_BUILD_DIR) + "/aibench-offball-" + std::to_string(getpid()) + ".txt";
    // A face-off at a free kick: the player steps up to the opponent and
    // plays his reaction; the sub-steps show in the trace.
    std::ofstream(path) << "seed 7\nplay FREE_KICK\nball at 0 0 800\nall TAKE_POSITION\n"
                           "player 0 action KEEPER_GUARD\nplayer 11 action KEEPER_GUARD\n"
                           "player 7 at 0 0\nplayer 18 at 0 130 action HOLD\n"
                           "at 1 action 7 TACKLE_REACTION 7\nat 2 aim 7 256 10\n";
    ToolRun r = runTool("aibench", "--scenario " + path + " --trace actions,steps --ticks 100");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "step    player  7  ACTION_TACKLE_REACTION 3 -> 0")) << r.out;
    EXPECT_TRUE(has(r.out, "step    player  7  ACTION_TACKLE_REACTION 0 -> 1")) << r.out;
    EXPECT_TRUE(has(r.out, "     2  aim     player  7 has no controller")) << r.out;

    struct Case {
        const char *text, *message;
    } cases[] = {
        {"seed x\n", "\"seed\" takes a whole number"},
        {"at 1 aim 7 256\n", "\"aim\" takes a player, a heading"},
        {"at 1 aim 7 256 0\n", "\"aim\" takes a player, a heading"},
        {"at 1 onetwo 7 9 0\n", "\"onetwo\" takes the runner, the wall player"},
        {"at 1 onetwo 7 18 0 0\n", "the wall player is another player of the runner's team"},
        {"at 1 onetwo 7 7 0 0\n", "the wall player is another player of the runner's team"},
    };
    for (const Case &c : cases) {
        std::ofstream(path) << c.text;
        ToolRun bad = runTool("aibench", "--scenario " + path);
        EXPECT_EQ(bad.status, 2) << c.text;
        EXPECT_TRUE(has(bad.out, c.message)) << bad.out;
    }
    ToolRun trace = runTool("aibench", "--scenario one-two-run --trace race,bogus");
    EXPECT_EQ(trace.status, 2);
    EXPECT_TRUE(has(trace.out, "--trace takes actions, events, control, race, steps, keeper")) << trace.out;
    std::remove(path.c_str());
}

} // namespace
