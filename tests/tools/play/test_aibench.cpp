// The behaviour bench: the action listing, a scenario's trace and the
// refusal of bad scenarios.
#include "../toolrun.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <array>
#include <initializer_list>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

ToolRun bench(const std::string &args)
{
    return runTool("aibench", args);
}

bool has(const std::string &out, const std::string &line)
{
    return out.find(line) != std::string::npos;
}

TEST(AiBench, ListsTheActionTable)
{
    ToolRun r = bench("--list-actions");
    ASSERT_EQ(r.status, 0) << r.out;
    std::istringstream in(r.out);
    std::string line;
    int rows = 0;
    std::getline(in, line); // heading
    while (std::getline(in, line))
        rows++;
    EXPECT_EQ(rows, 56);
    EXPECT_TRUE(has(r.out, "\n0    ACTION_TAKE_POSITION      PLAYER_actTakePosition        open play\n"));
    EXPECT_TRUE(has(r.out, "\n9    ACTION_HOLD               INJURY_actHold                down\n"));
    EXPECT_TRUE(has(r.out, "\n15   ACTION_FREEKICK_TAKER     SETPIECE_actKickTaker         -\n"));
    EXPECT_TRUE(has(r.out, "\n31   ACTION_KEEPER_SAVE        KEEPER_actSave                own ball handling\n"));
    EXPECT_TRUE(has(r.out, "\n39   ACTION_AERIAL             PLAYER_actAerialChallenge     -\n"));
    EXPECT_TRUE(has(r.out, "\n55   ACTION_STOP_BALL          PLAYER_actStopBall            open play\n"));
}

TEST(AiBench, TracesActionChangesAndEvents)
{
    ToolRun r = bench("--scenario kickoff-idle --ticks 45");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "     0  action  player  9 (team 0 slot  9)  ACTION_KEEPER_GUARD -> ACTION_KICKOFF_TAKER"))
        << r.out; // the team start gave everybody his formation action before his position
    // At the whistle the goalkeepers go back to their guard, the others to
    // their positions.
    EXPECT_TRUE(has(r.out, "    20  action  player 11 (team 1 slot  0)  ACTION_WAIT_KICKOFF -> ACTION_KEEPER_GUARD"));
    EXPECT_TRUE(has(r.out, "    20  action  player  3 (team 0 slot  3)  ACTION_WAIT_KICKOFF -> ACTION_TAKE_POSITION"));
    EXPECT_TRUE(has(r.out, "    30  event    51 EVENT_POSSESSION_GAINED  10\n"));
    EXPECT_TRUE(has(r.out, "    40  event    52 EVENT_POSSESSION_LOST  10\n"));
    EXPECT_TRUE(has(r.out, "    40  action  player 15 (team 1 slot  4)  ACTION_CHASE_BALL -> ACTION_SEEK_BALL"));
    EXPECT_TRUE(has(r.out, "    40  refused player 15  ACTION_SEEK_BALL -> ACTION_SEEK_BALL\n"));
    // In play the team sends the players without the ball to their places;
    // the defender is not his team's ball player and goes back too.
    EXPECT_TRUE(has(r.out, "    21  action  player  3 (team 0 slot  3)  ACTION_TAKE_POSITION -> ACTION_FORMATION"));
    EXPECT_TRUE(has(r.out, "    41  action  player 15 (team 1 slot  4)  ACTION_SEEK_BALL -> ACTION_FORMATION"));

    ToolRun actions = bench("--scenario kickoff-idle --ticks 45 --trace actions");
    EXPECT_FALSE(has(actions.out, "event"));
    EXPECT_TRUE(has(actions.out, "ACTION_CHASE_BALL"));
    ToolRun events = bench("--scenario kickoff-idle --ticks 45 --trace events");
    EXPECT_TRUE(has(events.out, "EVENT_POSSESSION_LOST"));
    EXPECT_FALSE(has(events.out, " action "));
}

TEST(AiBench, TheHoldTimerKeepsAPlayerDown)
{
    ToolRun r = bench("--scenario held-player --ticks 50 --trace actions");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "    10  refused player  7  ACTION_HOLD -> ACTION_CHASE_BALL\n")) << r.out;
    EXPECT_TRUE(has(r.out, "    20  action  player  7 (team 0 slot  7)  ACTION_HOLD -> ACTION_STUMBLE"));
    EXPECT_TRUE(has(r.out, "    25  refused player  7  ACTION_STUMBLE -> ACTION_CHASE_BALL\n"));
    // Once the hold time has run out the stumble ends by itself.
    EXPECT_TRUE(has(r.out, "    31  action  player  7 (team 0 slot  7)  ACTION_STUMBLE -> ACTION_TAKE_POSITION"));
    EXPECT_TRUE(has(r.out, "    45  action  player  7 (team 0 slot  7)  ACTION_FORMATION -> ACTION_CHASE_BALL"));
}

TEST(AiBench, AWideCarrierSendsRunnersIntoTheBox)
{
    ToolRun r = bench("--scenario cross-run --ticks 260 --trace actions");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *line : {
             "     2  action  player  9 (team 0 slot  9)  ACTION_FORMATION -> ACTION_CROSS_RUN  params -1056 1892\n",
             "     2  action  player 10 (team 0 slot 10)  ACTION_FORMATION -> ACTION_CROSS_RUN  params 0 2180\n",
             "     2  action  player  7 (team 0 slot  7)  ACTION_FORMATION -> ACTION_CROSS_RUN  params 0 1700\n",
             "action  player  7 (team 0 slot  7)  ACTION_CROSS_RUN -> ACTION_LINE_RUN",
             "action  player  9 (team 0 slot  9)  ACTION_CROSS_RUN -> ACTION_LINE_RUN",
             "action  player  9 (team 0 slot  9)  ACTION_LINE_RUN -> ACTION_LINE_WAIT",
             "action  player 10 (team 0 slot 10)  ACTION_CROSS_RUN -> ACTION_FORMATION",
         })
        EXPECT_TRUE(has(r.out, line)) << line << r.out;
    // The near-side peel comes first, and the man on the spot stays put until
    // the ball is lost.
    EXPECT_LT(r.out.find("player  7 (team 0 slot  7)  ACTION_CROSS_RUN -> ACTION_LINE_RUN"),
              r.out.find("player  9 (team 0 slot  9)  ACTION_CROSS_RUN -> ACTION_LINE_RUN"));
    EXPECT_FALSE(has(r.out, "player 10 (team 0 slot 10)  ACTION_CROSS_RUN -> ACTION_LINE_RUN"));
}

TEST(AiBench, FormationWalkBringsEveryPlayerToHisTarget)
{
    ToolRun r = bench("--scenario formation-walk --ticks 600 --trace actions");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "20 of 20 players reached their targets\n")) << r.out;
    EXPECT_FALSE(has(r.out, "not reached"));
    // A report line: a back of team 1 on his formation place, the 4-4-2 of
    // the formation data turned to the positive end.
    EXPECT_TRUE(has(r.out, "    13     1    2  (  416,  1088)  (  416,  1088)         0  reached\n")) << r.out;

    // Too short a run leaves the backs short of their places: the report
    // says so and the status is 1.
    ToolRun early = bench("--scenario formation-walk --ticks 100 --trace actions");
    EXPECT_EQ(early.status, 1);
    EXPECT_TRUE(has(early.out, "not reached"));
    EXPECT_FALSE(has(early.out, "20 of 20"));
}

// "teams H A" builds both sides from the demo database through the team
// start: their own line-ups and formations; a "target" still fixes a place.
// Team 0's goalkeeper has the ball, so team 0 takes its places with the ball,
// its shape around the point half way to its own goal: its backs walk back
// from their kick-off places. Team 1's back five are given deep places, so
// that no space opens behind them for team 0's forwards to run into: those
// walk to their places too.
TEST(AiBench, TeamsFromTheDatabaseWalkToTheirFormation)
{
    std::string path = std::string(KAVO_BUILD_DIR) + "/aibench-teams-" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream f(path);
        f << "teams 11 1\nplay IN_PLAY\nball at 0 0 0\nall FORMATION\nplayer 0 action KEEPER_GUARD\n"
             "player 11 action KEEPER_GUARD\nplayer 5 target -600 -600\nplayer 12 target 1312 1536\n"
             "player 13 target 640 1760\nplayer 14 target 0 1856\nplayer 15 target -640 1760\n"
             "player 16 target -1312 1536\nreport targets\nat 0 give 0\n";
    }
    ToolRun r = bench("--scenario " + path + " --ticks 600");
    std::remove(path.c_str());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(has(r.out, "20 of 20 players reached their targets\n")) << r.out;
    EXPECT_TRUE(has(r.out, "     1     0    1  (-1280, -1664)  (-1280, -1664)         0  reached\n")) << r.out;
    EXPECT_TRUE(has(r.out, "  ( -600,  -600)  ( -600,  -600)         0  reached\n")) << r.out;
}

// The marking assignment: the defender nearest the holder's line to goal is
// kept back, the threatening attackers are marked once each, the holder never.
TEST(AiBench, MarkingKeepsOneBackAndMarksTheThreats)
{
    ToolRun r = bench("--scenario marking --ticks 5 --trace events");
    ASSERT_EQ(r.status, 0) << r.out;
    // Five threats (the fifth, 18, is team 1's midfielder pushed up with his
    // team in possession), each marked once.
    EXPECT_TRUE(has(r.out, "     2  marking team 0: 5 links, free engager 6\n")) << r.out;
    for (const char *line : {"     2     0     21  (", "     3     0     17  (", "     5     0     16  (",
                             "     7     0     19  (", "     9     0     18  ("})
        EXPECT_TRUE(has(r.out, line)) << line << r.out;
    EXPECT_FALSE(has(r.out, "     20  (")) << "the holder is not marked";
    EXPECT_TRUE(has(r.out, "links: team 0 5, team 1 0; free engager 6\n"));
}

TEST(AiBench, RefusesBadScenariosAndArguments)
{
    std::string path = std::string(KAVO_BUILD_DIR) + "/aibench-bad-" + std::to_string(getpid()) + ".txt";
    struct Case {
        const char *text;
        const char *message;
    };
    const Case cases[] = {
        {"player 22 at 0 0\n", ":1: \"player\" needs a player 0..21"},
        {"# fine\nall FLY_AWAY\n", ":2: unknown action \"FLY_AWAY\""},
        {"at 5 action 3 255\n", ":1: unknown action \"255\""},
        {"ball launch 0 0 0 900 0 0\n", "a ball velocity is out of range"},
        {"player 1 grade 9\n", "a grade is 0..6"},
        {"at x play IN_PLAY\n", "\"at\" needs a tick"},
        {"dance\n", "unknown statement \"dance\""},
        {"player 3 target 0\n", "\"target\" takes X Z"},
        {"report scores\n", "\"report\" takes \"targets\""},
        {"at 3 tackle 9 9\n", "\"tackle\" takes the tackler and another player"},
        {"at 3 tackle 13 9 slide hard\n", "unexpected \"hard\" in a tackle line"},
    };
    for (const Case &c : cases) {
        std::ofstream(path) << c.text;
        ToolRun r = bench("--scenario " + path);
        EXPECT_EQ(r.status, 2) << c.text;
        EXPECT_TRUE(has(r.out, c.message)) << r.out;
    }
    std::remove(path.c_str());
    EXPECT_EQ(bench("--scenario no-such-scenario").status, 2);
    EXPECT_EQ(bench("--scenario kickoff-idle --ticks 0").status, 2);
    EXPECT_EQ(bench("--scenario kickoff-idle --trace noises").status, 2);
    EXPECT_EQ(bench("").status, 2);
    ToolRun help = bench("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(has(help.out, "--list-actions"));
    ToolRun list = bench("--list-scenarios");
    EXPECT_TRUE(has(list.out, "kickoff-idle"));
    EXPECT_TRUE(has(list.out, "held-player"));
    EXPECT_TRUE(has(list.out, "formation-walk"));
}

} // namespace

// The goalkeeper's scenarios and his search trace.
TEST(AiBench, KeeperScenariosShowHisChoices)
{
    // The corner shot: the line cached on first sight, the dive a step later.
    ToolRun shot = bench("--scenario shot-low-corner --ticks 8 --trace actions,keeper");
    ASSERT_EQ(shot.status, 0) << shot.out;
    const size_t line = shot.out.find("     3  keeper  player  0  shot line: yes at (");
    const size_t cached = shot.out.find("     4  keeper  player  0  shot line: yes at (");
    const size_t dive =
        shot.out.find("     4  action  player  0 (team 0 slot  0)  ACTION_KEEPER_GUARD -> ACTION_KEEPER_DIVE");
    ASSERT_NE(line, std::string::npos) << shot.out;
    ASSERT_NE(cached, std::string::npos) << shot.out;
    ASSERT_NE(dive, std::string::npos) << shot.out;
    EXPECT_GT(shot.out.find("ACTION_KEEPER_DIVE"), cached) << "no dive before the line was cached";
    EXPECT_EQ(shot.out.substr(shot.out.find('\n', cached) - 8, 8), ", cached");
    EXPECT_TRUE(has(shot.out, "     4  keeper  player  0  dive: row ")) << shot.out;

    // The crosses: a held catch, then the deflection with the forward near.
    ToolRun cross = bench("--scenario cross-catch --ticks 100 --trace actions,keeper");
    ASSERT_EQ(cross.status, 0) << cross.out;
    EXPECT_TRUE(has(cross.out, "     3  keeper  player  0  catch kind 0: yes at (")) << cross.out;
    EXPECT_TRUE(has(cross.out, "     3  action  player  0 (team 0 slot  0)  ACTION_KEEPER_GUARD -> "
                               "ACTION_KEEPER_CATCH  params 0 0\n"));
    EXPECT_TRUE(has(cross.out, "     5  keeper  player  0  catch kind 0: yes at ("));
    EXPECT_TRUE(has(cross.out, "    81  action  player  0 (team 0 slot  0)  ACTION_KEEPER_CATCH -> "
                               "ACTION_KEEPER_HOLD  params 0 0\n"))
        << cross.out;
    EXPECT_TRUE(has(cross.out, "    91  action  player  0 (team 0 slot  0)  ACTION_KEEPER_GUARD -> "
                               "ACTION_KEEPER_CATCH  params 2 0\n"))
        << cross.out;

    // A caught ball held, then kicked on.
    ToolRun held = bench("--scenario keeper-catch-distribute --ticks 200");
    ASSERT_EQ(held.status, 0) << held.out;
    // Each line after the one before.
    auto inOrder = [](const std::string &out, std::initializer_list<const char *> lines) {
        size_t at = 0;
        for (const char *l : lines) {
            at = out.find(l, at);
            if (at == std::string::npos)
                return std::string(l);
        }
        return std::string();
    };
    EXPECT_EQ(inOrder(held.out, {"event    95 EVENT_KEEPER_SAVE  0 0 0 2 ", "event    73 EVENT_KEEPER_TOUCH",
                                 "ACTION_KEEPER_CATCH -> ACTION_KEEPER_HOLD", "EVENT_KEEPER_RELEASE  0",
                                 "ACTION_KEEPER_HOLD 1 -> ", "event    97 EVENT_KEEPER_DISTRIBUTE  0",
                                 "ACTION_KEEPER_HOLD -> ACTION_KICK", "event    94 EVENT_KICK_MADE  0"}),
              "")
        << held.out;
    ToolRun reach = bench("--scenario keeper-save-reach --ticks 80");
    ASSERT_EQ(reach.status, 0) << reach.out;
    EXPECT_TRUE(has(reach.out, "EVENT_KEEPER_SAVE_START  0 0 0 10 ")) << reach.out;
    EXPECT_TRUE(has(reach.out, "event    95 EVENT_KEEPER_SAVE  0 0 0 10 ")) << reach.out;
    EXPECT_TRUE(has(reach.out, "ACTION_KEEPER_SAVE -> ACTION_KEEPER_HOLD")) << reach.out;

    // A hard shot at the far corner: parried wide at full stretch.
    ToolRun parry = bench("--scenario keeper-dive-parry --ticks 80");
    ASSERT_EQ(parry.status, 0) << parry.out;
    EXPECT_EQ(inOrder(parry.out, {"ACTION_KEEPER_GUARD -> ACTION_KEEPER_DIVE  params 5 ",
                                  "EVENT_KEEPER_SAVE_START  0 0 0 5 ", "event    18 ",
                                  "event    95 EVENT_KEEPER_SAVE  0 0 0 5 2 ", "ball    off the keeper at (",
                                  "ACTION_KEEPER_DIVE -> ACTION_KEEPER_GUARD"}),
              "")
        << parry.out;
    EXPECT_FALSE(has(parry.out, "crossed the goal line")) << parry.out;

    // A penalty guessed right and low: held.
    ToolRun pen = bench("--scenario penalty-save --ticks 300");
    ASSERT_EQ(pen.status, 0) << pen.out;
    EXPECT_EQ(inOrder(pen.out, {"ACTION_KEEPER_PENALTY 0 -> 1", "ACTION_KEEPER_PENALTY 2 -> 3",
                                "EVENT_KEEPER_SAVE_START  11 0 0 2 ", "event    95 EVENT_KEEPER_SAVE  11 0 0 2 ",
                                "event    63 EVENT_KEEPER_PENALTY_TOUCH",
                                "ACTION_KEEPER_PENALTY -> ACTION_KEEPER_HOLD"}),
              "")
        << pen.out;

    // The forward through on goal.
    ToolRun rush = bench("--scenario keeper-rush --ticks 10 --trace actions,keeper");
    ASSERT_EQ(rush.status, 0) << rush.out;
    EXPECT_TRUE(has(rush.out, "keeper  player  0  rush: yes\n")) << rush.out;
    EXPECT_TRUE(has(rush.out, "action  player  0 (team 0 slot  0)  ACTION_KEEPER_GUARD -> ACTION_KEEPER_RUSH"));

    // The ball moved about: his targets, moved only beyond his tolerance.
    ToolRun pos = bench("--scenario keeper-positions --ticks 200 --trace keeper");
    ASSERT_EQ(pos.status, 0) << pos.out;
    for (const char *l : {"    11  keeper  player  0  guard target (-181, -2478), moved\n",
                          "    61  keeper  player  0  guard target (-178, -2479), kept (within his tolerance)\n",
                          "   111  keeper  player  0  guard target (193, -2553), moved\n",
                          "   161  keeper  player  0  guard target (50, -2597), moved\n"})
        EXPECT_TRUE(has(pos.out, l)) << l << pos.out;

    ToolRun rows = bench("--keeper-rows");
    ASSERT_EQ(rows.status, 0) << rows.out;
    EXPECT_TRUE(has(rows.out, "catch     0    110      10")) << rows.out;
}

// A free kick set up as the rules set one up: the defending team's wall.
TEST(AiBench, FreeKickWallByDistanceAndWidth)
{
    ToolRun r = bench("--scenario free-kick-wall --ticks 200 --trace events,actions");
    ASSERT_EQ(r.status, 0) << r.out;
    size_t walls = 0, actions = 0;
    for (size_t at = 0; (at = r.out.find("EVENT_WALL_FORMED", at)) != std::string::npos; at++)
        walls++;
    for (size_t at = 0; (at = r.out.find("-> ACTION_WALL ", at)) != std::string::npos; at++)
        actions++;
    EXPECT_EQ(walls, 4u) << r.out;
    EXPECT_EQ(actions, 4u) << r.out;
    EXPECT_TRUE(has(r.out, "wall of 4\n")) << r.out;
    // Every member stands on the wall's line (where he stopped on reaching
    // his point), about 480 from the ball.
    for (size_t at = 0; (at = r.out.find("wall member", at)) != std::string::npos; at++) {
        const std::string line = r.out.substr(at, r.out.find('\n', at) - at);
        const size_t comma = line.rfind(", ");
        ASSERT_NE(comma, std::string::npos) << line;
        EXPECT_LE(std::atoi(line.c_str() + comma + 2), 8) << line;
        EXPECT_TRUE(has(line, " off the wall's line")) << line;
    }

    // From 2401 to the near post no wall; 1100 wide a wall of three.
    std::string path = std::string(KAVO_BUILD_DIR) + "/aibench-wall-" + std::to_string(getpid()) + ".txt";
    struct Case {
        const char *spot;
        const char *expect;
    } cases[] = {{"-201 -355", "no wall\n"}, {"-201 -356", "wall of 3\n"}, {"-1100 -1750", "wall of 3\n"}};
    for (const Case &c : cases) {
        {
            std::ofstream f(path);
            f << "play IN_PLAY\nball at 0 0 0\nall FORMATION\nplayer 0 action KEEPER_GUARD\n"
                 "player 11 action KEEPER_GUARD\nat 1 restart FREE_KICK 1 at "
              << c.spot << "\nreport restart\n";
        }
        ToolRun w = bench("--scenario " + path + " --ticks 3");
        EXPECT_EQ(w.status, 0) << w.out;
        EXPECT_TRUE(has(w.out, c.expect)) << c.spot << "\n" << w.out;
    }
    std::remove(path.c_str());
}

// A penalty with nine a side: five of each team on the places round the
// area (one of the defenders' set lies inside the circle and is moved back
// onto it); a corner sends the midfielders and forwards to their spots.
TEST(AiBench, PenaltyAndCornerPositions)
{
    ToolRun p = bench("--scenario penalty-positions --ticks 5");
    ASSERT_EQ(p.status, 0) << p.out;
    EXPECT_TRUE(has(p.out, "on penalty points: team 0 5, team 1 4; on the circle of 720: team 0 0, team 1 1"))
        << p.out;
    EXPECT_TRUE(has(p.out, "ACTION_PENALTY_TAKER")) << p.out;
    EXPECT_TRUE(has(p.out, "ACTION_KEEPER_PENALTY")) << p.out;

    ToolRun c = bench("--scenario corner-positions --ticks 5");
    ASSERT_EQ(c.status, 0) << c.out;
    for (const char *spot : {"corner spot A0", "corner spot A1", "corner spot A2", "corner spot A3",
                             "corner spot B2", "ACTION_CORNER_TAKER"})
        EXPECT_TRUE(has(c.out, spot)) << spot << "\n" << c.out;
}

// The search pass alternates between the teams step by step.
TEST(AiBench, TeamsTraceAlternatesTheThinkingTeam)
{
    ToolRun r = bench("--scenario marking --ticks 4 --trace teams");
    ASSERT_EQ(r.status, 0) << r.out;
    for (const char *line : {"     1  teams   thinking 1", "     2  teams   thinking 0", "     3  teams   thinking 1",
                             "     4  teams   thinking 0"})
        EXPECT_TRUE(has(r.out, line)) << line << "\n" << r.out;
}

namespace {

// A human's restarts and high-ball buttons, as the built-in scenarios play
// them with the set-piece trace.
TEST(AiBench, HumanSetPiecesAndTheHighBallHold)
{
    struct Case {
        const char *scenario;
        int ticks;
        std::initializer_list<const char *> lines;
    } cases[] = {
        {"human-corner", 330,
         {"setpiece aim  taker 8 heading -505 curl 0", // the range stops the stick
          "setpiece aim  taker 8 heading -420 curl 171", "spin 8192", "EVENT_CORNER_TAKEN  8",
          "setpiece taker mode 0"}},
        {"human-throw-in", 330,
         {"EVENT_TAKER_AIMING  3", "setpiece cursor (-1737, 2360)  from the ball (42, 2160)  thrown toward it",
          "ACTION_THROWIN_TAKER -> ACTION_KICK"}},
        {"human-penalty", 260, {"setpiece penalty kick  taker 9 meet point x -98 y 93 (goal height 134)"}},
        {"human-high-ball", 100,
         {"control slot  0 player  7  HUMAN_meetHeader", "player  9 (team 0 slot  9)  ACTION_SEEK_BALL -> ACTION_INTERCEPT  params 13 0",
          "EVENT_KICK_MADE  9 0 4"}},
    };
    for (const Case &c : cases) {
        ToolRun r = bench(std::string("--scenario ") + c.scenario + " --ticks " + std::to_string(c.ticks) +
                          " --trace setpiece,actions,events,control");
        ASSERT_EQ(r.status, 0) << r.out;
        for (const char *line : c.lines)
            EXPECT_TRUE(has(r.out, line)) << c.scenario << ": " << line;
    }
}

} // namespace
