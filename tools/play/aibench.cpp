// aibench: a headless bench for player behaviour. It sets up the 22 players
// and the ball from a small scenario, runs the real simulation step tick by
// tick and prints one line per action change and per game event, so that a
// person can watch what the players decide without a renderer.
#include "cmn/asyncfile.h"
#include "cmn/big.h"
#include "cmn/filesys.h"
#include "commentary/aiaud.h"
#include "commentary/intro.h"
#include "commentary/lines.h"
#include "cmn/config.h"
#include "match/player/actkick.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/aicmd.h"
#include "match/aimap.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/player/kick.h"
#include "match/player/kickdisp.h"
#include "match/player/kickreq.h"
#include "match/player/keeper.h"
#include "match/player/keeperguard.h"
#include "match/player/playergeom.h"
#include "match/player/carrier.h"
#include "match/player/control.h"
#include "match/player/cpucarrier.h"
#include "match/player/cpuopt.h"
#include "match/player/cpupass.h"
#include "match/player/cpureach.h"
#include "match/player/trap.h"
#include "match/player/ballrace.h"
#include "match/player/wallpass.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/player/press.h"
#include "match/player/restarts.h"
#include "match/player/seek.h"
#include "match/player/setpiece.h"
#include "match/records.h"
#include "match/motion.h"
#include "match/stats.h"
#include "match/rng.h"
#include "match/player/stamina.h"
#include "match/player/switch.h"
#include "presentation/chore.h"
#include "match/player/tackle.h"
#include "shell/event.h"
#include "shell/options.h"
#include "cmn/print.h"
#include "data/matchsetup.h"
#include "match/rules/formation.h"
#include "match/rules/fouls.h"
#include "match/rules/linesman.h"
#include "match/rules/mark.h"
#include "cmn/bytes.h"
#include "match/rules/choreo.h"
#include "match/rules/practice.h"
#include "match/rules/referee.h"
#include "match/rules/refstate.h"
#include "match/rules/restart.h"
#include "match/rules/rules.h"
#include "match/rules/shootout.h"
#include "match/rules/tactics.h"
#include "match/rules/team.h"
#include "tools/common/tooldata.h"
#include "tools/common/toolfile.h"
#include "tools/common/wavfile.h"
#include "shell/pads.h"
#include "shell/datapath.h"
#include "shell/display.h"
#include "pc/timer.h"
#include "sound/audcrd.h"
#include "sound/audspc.h"
#include "sound/audsys.h"
#include "sound/library/snd.h"
#include "sound/library/sndout.h"
#include "sound/srm.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- built-in scenarios ----
// Each is the text of a scenario file; --scenario also takes a file.

struct BuiltinScenario {
    // What --scenario and --show look up, letter for letter, and what --list-scenarios prints in
    // its first column.
    const char *name;
    // Statements parted by line breaks, read by the same Parser as a scenario file. The first line
    // should be a comment beginning with "# ", since --list-scenarios shows that line, less those
    // two characters, as the summary.
    const char *text;
};

// A text is parsed only when it is chosen, so a mistake in one shows up only on a run of that
// scenario, reported with the scenario's name and the line within the text. Later "player" lines
// add to earlier ones for the same player, which is why many texts can place the back lines at the
// end. Timed commands of one tick run in the order they are written.
const BuiltinScenario builtins[] = {
    {"kickoff-idle",
     "# The kick-off: everybody waits in his half, the taker and his partner\n"
     "# stand on the centre spot. The whistle at tick 20 puts the ball in play:\n"
     "# the taker rolls it to his partner, who collects it, and every other\n"
     "# player goes back to his default action (goalkeepers to their guard).\n"
     "# Once in play the team sends everybody without the ball to his place.\n"
     "# The partner has it at tick 30 and lets it go to chase at tick 40; a\n"
     "# defender of the other team chases it too. Both chases go on to seek\n"
     "# the ball at once (asking for the seek again is refused). The\n"
     "# defender is not his team's ball player, so the team sends him back.\n"
     "play KICK_OFF\n"
     "ball at 0 0 0\n"
     "all WAIT_KICKOFF\n"
     "player 9 at -24 -12 action KICKOFF_TAKER\n"
     "player 10 at 72 -12 action KICKOFF_PARTNER\n"
     "at 20 play IN_PLAY\n"
     "at 20 end all\n"
     "at 20 ball launch 0 0 0 3 0 0\n"
     "at 21 action 10 COLLECT_BALL\n"
     "at 30 give 10\n"
     "at 40 action 10 CHASE_BALL run\n"
     "at 40 action 15 CHASE_BALL run\n"
     "at 40 action 15 SEEK_BALL\n"},
    {"held-player",
     "# A player held by an opponent: in open play the hold time keeps him down\n"
     "# (a change to chase is refused) until it runs out at tick 31; a hold may\n"
     "# always turn into a stumble. Then a run script moment: actions are\n"
     "# suspended from tick 40 to 50.\n"
     "play IN_PLAY\n"
     "ball at 0 0 400\n"
     "all TAKE_POSITION\n"
     "player 7 action HOLD 30\n"
     "at 1 hold 7 30\n"
     "at 10 action 7 CHASE_BALL\n"
     "at 20 action 7 STUMBLE\n"
     "at 25 action 7 CHASE_BALL\n"
     "at 40 suspend\n"
     "at 45 action 7 CHASE_BALL\n"
     "at 50 resume\n"},
    {"cross-run",
     "# Runs into the box: team 0's wide man (player 8) has the ball out on the\n"
     "# right, level with the penalty area he attacks. At the next step the\n"
     "# team-mates whose cells hold the far corner of the area (player 9), the\n"
     "# penalty spot (10) and the zone in front of it (7) go on cross runs (the\n"
     "# parameters are the point). They stand on their points already, so they\n"
     "# wait for the cross at once: after 60 ticks the man in front of the spot\n"
     "# peels off toward the near side of the box on a line run, from tick 91\n"
     "# the man at the far corner toward the far side; beyond the offside line\n"
     "# already, he holds there for the wait time and is then sent again. At\n"
     "# tick 250 an opponent wins the ball and every run ends.\n"
     "play IN_PLAY\n"
     "ball at 1300 0 2000\n"
     "all FORMATION\n"
     "player 8 at 1300 2000 target 1300 2000\n"
     "player 9 at -1056 1892\n"
     "player 10 at 0 2180\n"
     "player 7 at 0 1700\n"
     "# Team 1's back four stand deep in their box, behind the runners' points.\n"
     "player 12 at 1641 2510 target 1641 2510\n"
     "player 13 at 990 2580 target 990 2580\n"
     "player 14 at 190 2580 target 190 2580\n"
     "player 15 at -592 2510 target -592 2510\n"
     "# The carrier keeps the ball: every option maker of his is off.\n"
     "set CPUSHOTS 0\n"
     "set CPUTHROUGHPASSES 0\n"
     "set CPUKEEPAWAY 0\n"
     "set CPUDRIBBLE 0\n"
     "set CPUWALLPASS 0\n"
     "set CPUCLEARANCE 0\n"
     "at 1 give 8\n"
     "at 1 action 8 BALL_CARRIER\n"
     "at 250 give 20\n"},
    {"formation-walk",
     "# Twenty computer outfield players start 250 to 750 units away from their\n"
     "# formation places (a 4-4-2 of the formation data), in play with the ball\n"
     "# in team 0's goalkeeper's hands (so that nobody goes for a loose ball;\n"
     "# with its keeper holding, team 0's shape sits around the point half way\n"
     "# to its own goal): each team sends them to their formation targets and\n"
     "# they jog there. The report at the end gives each player's target, where\n"
     "# he ended and whether he reached it.\n"
     "play IN_PLAY\n"
     "ball at 0 0 0\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "at 0 give 0\n"
     "player 1 at -496 -1384\n"
     "player 2 at -132 -1452\n"
     "player 3 at 132 -1452\n"
     "player 4 at 496 -1384\n"
     "player 5 at -428 -816\n"
     "player 6 at -182 -734\n"
     "player 7 at 182 -734\n"
     "player 8 at 428 -816\n"
     "player 9 at -732 -188\n"
     "player 10 at 732 -188\n"
     "player 12 at 400 300\n"
     "player 13 at 100 400\n"
     "player 14 at -100 400\n"
     "player 15 at -400 300\n"
     "player 16 at 300 400\n"
     "player 17 at 150 350\n"
     "player 18 at -150 350\n"
     "player 19 at -300 400\n"
     "player 20 at 700 700\n"
     "player 21 at -700 700\n"
     "report targets\n"},
    {"marking",
     "# Team 1 attacks the negative end with the ball at its centre forward's\n"
     "# feet; team 0 assigns its marking: one defender is kept back to engage the\n"
     "# holder, the others mark the most threatening attackers, nobody twice.\n"
     "play IN_PLAY\n"
     "ball at 0 0 -1300\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 20 at 0 -1300\n"
     "player 21 at -500 -1700\n"
     "player 19 at 600 -1650\n"
     "player 16 at -1100 -1400\n"
     "player 17 at 300 -2100\n"
     "# Team 0's back four stand deep, behind the attackers.\n"
     "player 1 at -1184 -2296\n"
     "player 2 at -416 -2426\n"
     "player 3 at 416 -2426\n"
     "player 4 at 1184 -2296\n"
     "at 1 give 20\n"
     "at 2 mark 0\n"
     "report marks\n"},
    {"free-kick-wall",
     "# A free kick to team 0 a little left of centre, 1006 short of team 1's goal\n"
     "# line. The restart is set up as the rules set one up: both teams go to their\n"
     "# places (the reference points 480 in front of the goal line), team 0's\n"
     "# free-kick taker takes the ball and team 1 forms a wall of four on the line\n"
     "# 480 from the ball toward the near post (-201): each member is announced\n"
     "# and runs to his point, 32 apart.\n"
     "play IN_PLAY\n"
     "ball at -300 0 1750\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "at 1 restart FREE_KICK 0 at -300 1750\n"
     "report restart\n"},
    {"corner-positions",
     "# A corner to team 0 at the -x corner of team 1's goal line: the attackers'\n"
     "# shape is squeezed toward the box, the midfielders (class 2) go to the\n"
     "# corner spots A and the forwards (class 3) to the spots B on their own side\n"
     "# of the pitch, and the designated corner taker goes to the ball.\n"
     "play IN_PLAY\n"
     "ball at -1779 0 2750\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "at 1 restart CORNER_KICK 0 at -1779 2750\n"
     "report restart\n"},
    {"penalty-positions",
     "# A penalty to team 0 with nine players a side: five of each team take the\n"
     "# places round the penalty area (the attackers' set Q, the defenders' set\n"
     "# P), nobody else stands within 720 of the spot, the penalty taker goes to\n"
     "# the ball and team 1's goalkeeper to his line.\n"
     "onpitch 9\n"
     "play IN_PLAY\n"
     "ball at 0 0 0\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "at 1 restart PENALTY_KICK 0 at 0 2180\n"
     "report restart\n"},
    {"cpu-ground-pass",
     "# A computer midfielder gets the ball, carries it a few steps and passes\n"
     "# along the ground to a team-mate ahead: the kicking action's run-up rolls\n"
     "# the ball to where his foot will meet it and starts the kick, the foot is\n"
     "# at the ball at the contact frame, the ball is launched when the kick's\n"
     "# ball window closes (the kick and ball-played events), he follows\n"
     "# through, and the ball reaches the receiver, twelve minutes into the\n"
     "# half. The commentator names the passer as he gets the ball and the\n"
     "# receiver as he gets it, 1.5 s and more after the first name as two\n"
     "# plain names need.\n"
     "play IN_PLAY\n"
     "clock 12:00\n"
     "ball at 0 0 -270\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 7 at 0 -300 target 0 -300\n"
     "player 6 at 0 300 target 0 300\n"
     "at 0 give 7\n"
     "at 55 kick 7 pass 6 ground ticks 30 class 1 family 0\n"
     "# The back lines and the forwards stand at the places this was set up with.\n"
     "player 1 at -1280 -1398\n"
     "player 2 at -448 -1552\n"
     "player 3 at 448 -1552\n"
     "player 4 at 1280 -1398\n"
     "player 9 at -352 99\n"
     "player 10 at 352 67\n"
     "player 12 at 1184 627\n"
     "player 13 at 416 770\n"
     "player 14 at -416 770\n"
     "player 15 at -1184 627\n"},
    {"corner-over-goal-line",
     "# A corner kicked straight over the goal line: the taker goes to his\n"
     "# place behind the ball, kicks, and the ball leaves the pitch before it\n"
     "# is in play, so the defending team (team 1) gets a goal kick: restart\n"
     "# kind 3 in word 2, the team in word 4.\n"
     "play CORNER_KICK\n"
     "ball at -1779 0 2750\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at -1740 2640 action CORNER_TAKER\n"
     "at 0 give 9\n"
     "at 1 kick 9 to -1500 3300 lob ticks 25 class 1 family 1\n"},
    {"goal-kick-out",
     "# The referee's flow after a ball over the goal line: team 0's forward\n"
     "# (player 9) kicks the ball wide over the line that team 1 defends. The\n"
     "# rules give team 1 a goal kick (kind 3, team 1 in word 4), award it and\n"
     "# set the whistle pause: the whistle at its tick 90, the end of the\n"
     "# sequence after 120; the director lets the flow go on, and the restart\n"
     "# set-up places both teams, the ball on the goal-kick spot, and says the\n"
     "# restart is set; the goalkeeper takes the goal kick.\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 600 0 1200\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 600 1170 face 0\n"
     "at 0 give 9\n"
     "at 1 kick 9 to 1200 3400 ticks 40\n"},
    {"throw-in-into-goal",
     "# A throw-in thrown straight into the opponents' goal never counts: the\n"
     "# rules say the throw went into the goal (EVENT_THROW_IN_INTO_GOAL, team 1)\n"
     "# and give the defending team (team 1) a goal kick; the referee's whistle\n"
     "# pause and the restart set-up follow.\n"
     "rules\n"
     "play THROW_IN\n"
     "ball at -1795 0 2500\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 1500 2500 action KEEPER_GUARD\n"
     "player 4 at -1830 2500 action THROWIN_TAKER\n"
     "at 0 give 4\n"
     "at 0 thrower 4\n"
     "at 1 kick 4 to 100 2780 lob ticks 30 class 1 family 1\n"},
    {"goal-and-kick-off",
     "# A goal and the kick-off after it: team 0's forward (player 9) shoots\n"
     "# into the goal team 1 defends, its keeper standing aside. The rules credit\n"
     "# the goal (EVENT_GOAL with team 0 in word 5), the referee plays the goal\n"
     "# state (celebration, cue, the end of the sequence after 30 ticks each),\n"
     "# the director lets the flow go on and the restart set-up places both\n"
     "# teams for team 1's kick-off, which its taker takes.\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 0 0 1800\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 1500 2500 action KEEPER_GUARD\n"
     "player 9 at 0 1770 face 0\n"
     "at 0 give 9\n"
     "at 1 kick 9 to 0 2900 shot ticks 20\n"},
    {"throw-in-out",
     "# A throw-in thrown straight out of play: the ball never enters the\n"
     "# pitch, so the throw goes back to the thrower's own team (team 0):\n"
     "# restart kind 1 in word 2, the team in word 4.\n"
     "play THROW_IN\n"
     "ball at -1795 0 200\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 4 at -1830 170 action THROWIN_TAKER\n"
     "at 0 give 4\n"
     "at 1 kick 4 to -2300 250 lob ticks 20 class 1 family 1\n"},
    {"human-power-pass",
     "# A human's power pass: team 0's midfielder (player 7, controller 0) has\n"
     "# the ball with the stick pushed ahead, so his context is 0 (on the ball).\n"
     "# Button 1 is held from tick 5 to tick 45 at the default bar speed 5: the\n"
     "# meter rises 2413 a tick and at 28 ticks of holding it is full, so the\n"
     "# pass is played at once with power 1.0 and, the button being on or off,\n"
     "# ratio 127/255; the release later does nothing.\n"
     "set PASS_MODEL 1\n"
     "play IN_PLAY\n"
     "ball at 0 0 -270\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 7 at 0 -300 target 0 -300 controller 0\n"
     "player 6 at 0 300 target 0 300\n"
     "at 0 give 7\n"
     "at 0 pad 0 analog stick 0 127\n"
     "at 5 pad 0 analog stick 0 127 buttons 1\n"
     "at 45 pad 0 analog stick 0 127\n"},
    {"human-shot",
     "# A human's powered drive: team 0's forward (player 9, controller 0) has\n"
     "# the ball 20 yards out, left of centre, with the stick pushed toward the\n"
     "# far post. Button 2 in the opponents' half fills the power bar; it is\n"
     "# let go after 18 ticks (power 0.66): the shot is aimed (EVENT_KICK_AIM),\n"
     "# the kicking action plays its run-up and contact, the ball is struck as\n"
     "# a shot (EVENT_KICK_MADE class 3) and crosses the goal line between the\n"
     "# posts. The goalkeeper stands aside.\n"
     "set SHOTMODEL 1\n"
     "play IN_PLAY\n"
     "ball at -150 0 1796\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 1500 2500 action KEEPER_GUARD\n"
     "player 9 at -150 1766 target -150 1766 controller 0\n"
     "at 0 give 9\n"
     "at 0 pad 0 analog stick -40 127\n"
     "at 5 pad 0 analog stick -40 127 buttons 2\n"
     "at 23 pad 0 analog stick -40 127\n"},
    {"human-called-run",
     "# Called runs: team 0's midfielder (player 7, controller 0) has the ball and\n"
     "# taps the through-ball button (3) with the stick toward his forward\n"
     "# (player 9). With power passes (PASS_MODEL 1) the button calls a run: the\n"
     "# forward runs to the centre of the goal line he attacks, a second call\n"
     "# sends him on to the near corner, a third to the far corner (the run\n"
     "# arrow and EVENT_PASS_BUTTON with the runner each time). Team 1's back\n"
     "# four start deep in their half, so that the offside line they hold lies\n"
     "# beyond his runs.\n"
     "set PASS_MODEL 1\n"
     "play IN_PLAY\n"
     "ball at 0 0 -270\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 7 at 0 -300 target 0 -300 controller 0\n"
     "player 9 at -400 700 target -400 700\n"
     "player 12 at 1184 1632\n"
     "player 13 at 416 1792\n"
     "player 14 at -416 1792\n"
     "player 15 at -1184 1632\n"
     "at 0 give 7\n"
     "at 0 pad 0 analog stick 50 127\n"
     "at 5 pad 0 analog stick 50 127 buttons 3\n"
     "at 7 pad 0 analog stick 50 127\n"
     "at 25 pad 0 analog stick 50 127 buttons 3\n"
     "at 27 pad 0 analog stick 50 127\n"
     "at 45 pad 0 analog stick 50 127 buttons 3\n"
     "at 47 pad 0 analog stick 50 127\n"},
    {"human-tap-pass",
     "# A tap of the pass button with taps for passes (PASS_MODEL 0): team 0's\n"
     "# midfielder (player 7, controller 0) has the ball with the stick pushed\n"
     "# toward player 6, ahead of him and out to +x. The tap hands a pass (kick\n"
     "# type 5) to the kick dispatcher, which picks the team-mate the stick\n"
     "# points at and the lead in front of him; the pass rolls to him.\n"
     "set PASS_MODEL 0\n"
     "play IN_PLAY\n"
     "ball at 0 0 -270\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 7 at 0 -300 target 0 -300 controller 0\n"
     "player 6 at 500 200 target 500 200\n"
     "at 0 give 7\n"
     "at 0 pad 0 analog stick -90 90\n"
     "at 5 pad 0 analog stick -90 90 buttons 1\n"
     "at 7 pad 0 analog stick -90 90\n"},
    {"loose-ball-race",
     "# The loose-ball race: a ground ball rolls across the pitch between two\n"
     "# opponents (players 7 and 18) who reach its path on the same tick. The\n"
     "# scan finds them contested: both rows hold the same arrival, the leader's\n"
     "# value is his lead and the other's its negative, and the next scan comes\n"
     "# 5 frames after the meeting. Each team's chaser goes for the ball, the\n"
     "# second team on its next step of thought. Team 1's forward (player 21),\n"
     "# whose place is near the ball's path, starts well away from it.\n"
     "play IN_PLAY\n"
     "ball launch -900 0 0 10 0 0\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 7 at 0 -150\n"
     "player 18 at 0 150\n"
     "player 21 at -300 900\n"
     "# The back lines and the forwards stand at the places this was set up with.\n"
     "player 1 at -1633 -299\n"
     "player 2 at -803 -428\n"
     "player 3 at 61 -428\n"
     "player 4 at 925 -299\n"
     "player 9 at -707 1277\n"
     "player 10 at -35 1246\n"
     "player 12 at 765 1632\n"
     "player 13 at -3 1792\n"
     "player 14 at -803 1792\n"
     "player 15 at -1570 1632\n"},
    {"let-it-run",
     "# Letting the ball run out: team 1's player 18 plays the ball toward the\n"
     "# touchline. Only team 0, who would get the throw-in, can reach it before\n"
     "# it goes out (player 7, less than 160 ahead of team 1's player 19), so\n"
     "# team 0 lets it run: both rows are empty and the race runs again 120\n"
     "# frames later.\n"
     "play IN_PLAY\n"
     "ball at 1000 0 300\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 18 at 980 300\n"
     "player 7 at 1600 440\n"
     "player 19 at 1550 620\n"
     "at 0 give 18\n"
     "at 1 kick 18 to 1950 300 ground ticks 80\n"},
    {"one-two-run",
     "# A one-two: team 0's wall player (9) has the ball and the runner (7) is\n"
     "# to get it back at (300, 200). The team step sends the runner off with\n"
     "# the plan word 1; once he is within 240 of the return point it keeps\n"
     "# moving 240 ahead of him along his facing. At tick 90 an opponent (18)\n"
     "# is given the ball: that step ends the run, and the wall player, the\n"
     "# runner and the plan word are cleared (the return point stays).\n"
     "play IN_PLAY\n"
     "ball at 0 0 300\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 7 at 0 -300\n"
     "player 9 at 0 300\n"
     "at 0 give 9\n"
     "at 1 onetwo 7 9 300 200\n"
     "at 90 give 18\n"},
    {"shot-low-corner",
     "# A ground shot at the corner from 900 units: team 1's forward (player 20)\n"
     "# drives the ball along the ground at the inside of the post team 0's\n"
     "# goalkeeper guards. On first sight of it the keeper caches the line where\n"
     "# the ball crosses his dive and does not dive yet; a step later, the shot\n"
     "# being on target, he chooses a dive row to that side from the cache.\n"
     "play IN_PLAY\n"
     "ball at -120 0 -1856\n"
     "all FORMATION\n"
     "player 0 at 0 -2690 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 20 at -140 -1820\n"
     "at 2 ball launch -120 0 -1856 6 0 -18\n"
     "# Team 0's back four stand deep in their area.\n"
     "player 1 at -1236 -2470\n"
     "player 2 at -468 -2553\n"
     "player 3 at 360 -2553\n"
     "player 4 at 1128 -2470\n"},
    {"cross-catch",
     "# Lofted crosses into team 0's goal area from the right wing: the keeper\n"
     "# comes for the first with a held catch (kind 0) and holds it until he is\n"
     "# sent back to his guard at tick 88 and the ball is back on the wing.\n"
     "# The second, the same\n"
     "# cross, falls by team 1's forward (player 20), who has come within 560 of\n"
     "# where it comes down, so the keeper deflects it along his goal line\n"
     "# (kind 2).\n"
     "play IN_PLAY\n"
     "ball at 1500 0 -2300\n"
     "all FORMATION\n"
     "player 0 at 150 -2480 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 1 at -1400 -600\n"
     "player 2 at -700 -600\n"
     "player 3 at 0 -600\n"
     "player 4 at 700 -600\n"
     "player 5 at -1400 0\n"
     "player 6 at -500 0\n"
     "player 7 at 500 0\n"
     "player 8 at 1400 0\n"
     "at 2 ball launch 1500 0 -2300 -21 6.4 -2\n"
     "at 88 end 0\n"
     "at 88 ball at 1500 0 -2300\n"
     "at 89 place 20 420 -2200\n"
     "at 90 ball launch 1500 0 -2300 -21 6.4 -2\n"
     "# Team 1's back four and its right midfielder hold places up the pitch and\n"
     "# its forwards wait outside the area: a forward is near the keeper only\n"
     "# when he is put there for the second cross.\n"
     "player 12 at 1697 -256 target 1697 -256\n"
     "player 13 at 1039 -128 target 1039 -128\n"
     "player 14 at 176 -128 target 176 -128\n"
     "player 15 at -688 -256 target -688 -256\n"
     "player 16 target 1528 -1053\n"
     "player 20 at 966 -1856 target 966 -1856\n"
     "player 21 at -259 -1630 target -259 -1630\n"},
    {"cpu-options",
     "# A computer forward (player 9) 30 yards out, a defender (16) just in\n"
     "# front of him and off the line to goal, a team-mate (7) level with him on\n"
     "# his left turned toward him, two runners (10, 8) ahead and the other\n"
     "# team's back line at the edge of the area (its last defender, 14, fills\n"
     "# his role as the team play would). He has the ball from tick 1;\n"
     "# at tick 6 his proposals: the first long-shot chance of his possession\n"
     "# (the defender stands in the wide cone to goal, not in the narrow lane),\n"
     "# a through pass into the space behind the back line, the dribble, the\n"
     "# one-two off player 7 around the defender, and the clearance. At tick 7\n"
     "# the same for the wide man (8) out on the right by the box: his cross to\n"
     "# the team-mate at the far post among them. His long-shot chance reaches\n"
     "# out to 30 yards here, and takes the defender two yards off the ball.\n"
     "set CPUSHOT_NEAR_CHANCE_RANGE 1440\n"
     "set CPUSHOT_NEAR_CHANCE_SPACE 48\n"
     "play IN_PLAY\n"
     "ball at -100 0 1350\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 0 2700 action KEEPER_GUARD\n"
     "player 9 at -100 1330 face 0 grade 5\n"
     "player 16 at -60 1420 face 512\n"
     "player 7 at -600 1450 face 294\n"
     "player 10 at -1300 1800\n"
     "player 8 at 1300 2200 face -200\n"
     "player 6 at 200 2500\n"
     "player 12 at 700 2050\n"
     "player 13 at 250 2100\n"
     "player 14 at -350 2150\n"
     "player 15 at -700 2080\n"
     "player 17 at 400 800\n"
     "player 18 at -400 700\n"
     "player 19 at 1000 600\n"
     "player 20 at -1000 500\n"
     "player 21 at 0 300\n"
     "at 1 give 9\n"
     "at 1 role 1 15 14\n"
     "at 6 options 9\n"
     "at 7 options 8\n"},
    {"cpu-throw-in",
     "# A computer throw-in on the left touchline in the middle third: the\n"
     "# thrower (player 3) rates every team-mate as a pass target (the table of\n"
     "# candidates with their category, rating, facing, zone and attacking\n"
     "# bonuses and score), and throws to the forward one who scores above the\n"
     "# middle third's threshold (player 9, up the line); the ball comes down\n"
     "# by him. The two opponents whose squeezed places lie at his back start\n"
     "# away from him, so that he is free.\n"
     "play THROW_IN\n"
     "ball at -1785 0 -200\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 3 at -1790 -200 face 256\n"
     "player 9 at -1550 100\n"
     "player 18 at -1000 800\n"
     "player 19 at -1689 1000\n"
     "at 0 give 3\n"
     "at 6 distribute 3\n"},
    {"kickoff-cpu",
     "# A computer kick-off: the taker (player 9) takes the ball on the centre\n"
     "# spot and walks to his run-up point behind it (step 0), faces the pass\n"
     "# (1), and waits (2): 120 ticks without a human. He posts the kick-off\n"
     "# taker event (98) and kicks from the next tick (5): the side-foot pass\n"
     "# (animation 462 for side 0) rolls to his partner (player 10), who has\n"
     "# gone to his place beside the ball.\n"
     "play KICK_OFF\n"
     "ball at 0 0 0\n"
     "trace steps\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at -40 -60 action KICKOFF_TAKER\n"
     "player 10 at 100 -40 action KICKOFF_PARTNER\n"
     "at 0 role 0 12 9\n"},
    {"throw-in-cpu",
     "# A computer throw-in on the left touchline in team 0's attacking half,\n"
     "# 1200 up the pitch: the thrower (player 3) stands 48 beyond the line\n"
     "# with the ball over his head (step 0), is made the taker (1), waits 90\n"
     "# ticks (2) and throws (5) along x = 0 halfway to the goal line he\n"
     "# attacks: the taker-ready (25) and throw-in (101) events, then the\n"
     "# throw (6) and the kicking action.\n"
     "play THROW_IN\n"
     "ball at -1779 0 1200\n"
     "trace steps\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 3 at -1700 1150 action THROWIN_TAKER\n"},
    {"throw-in-corner",
     "# A computer throw-in by the corner flag of team 1's half, straight\n"
     "# across toward the goal mouth: the thrower (player 8) stands 54 from\n"
     "# the ball, which is in his hands, so the throw launches it (the kick\n"
     "# made, then the restart taken) and play goes on; the ball is not\n"
     "# left on the touchline for the same throw-in again.\n"
     "teams 11 1\n"
     "rules\n"
     "play THROW_IN\n"
     "restart-team 0\n"
     "ball at -1779 0 2715\n"
     "trace steps\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 8 at -1700 2700 action THROWIN_TAKER\n"
     "# The back lines and the forwards hold the places this was set up with.\n"
     "player 1 at -1689 854 target -1689 854\n"
     "player 2 at -1306 758 target -1306 758\n"
     "player 3 at -659 758 target -659 758\n"
     "player 4 at -11 854 target -11 854\n"
     "player 9 at -995 2053 target -995 2053\n"
     "player 10 at -322 1958 target -322 1958\n"
     "player 12 at -58 2708 target -58 2708\n"
     "player 13 at -562 2713 target -562 2713\n"
     "player 14 at -1043 2714 target -1043 2714\n"
     "player 15 at -1522 2713 target -1522 2713\n"
     "player 16 at -1689 2708 target -1689 2708\n"},
    {"corner-cpu",
     "# A computer corner at the -x corner of team 1's goal line: the taker\n"
     "# (player 8) stands 160 from the ball facing along the line (step 0),\n"
     "# waits 60 ticks (1), is made the taker (2), waits 90 ticks (3) and\n"
     "# crosses (6): 480..959 short of the goal line, within 895 of the middle;\n"
     "# the taker-ready (25) and corner-taken (104) events, then the kick.\n"
     "play CORNER_KICK\n"
     "ball at -1779 0 2750\n"
     "trace steps\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 8 at -1650 2650 action CORNER_TAKER\n"},
    {"free-kick-cpu",
     "# A computer free kick 1000 short of team 1's goal line, left of centre,\n"
     "# with a wall of three: the taker (player 10) stands 160 behind the ball\n"
     "# (step 0), posts the free-kick taker event (102) after 60 ticks at the\n"
     "# ball (1), is made the taker (2), waits 90 ticks (3) and takes the kick\n"
     "# (6): the taker-ready (25) and free-kick-taken (103) events. The wall\n"
     "# members (players 14, 15, 16) form up facing the ball, fidget while they\n"
     "# wait (\"wall\" lines) and leave the wall when play restarts at tick 400.\n"
     "play FREE_KICK\n"
     "ball at -300 0 1756\n"
     "trace steps\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 10 at -300 1600 action FREEKICK_TAKER\n"
     "player 9 at 200 2300\n"
     "player 14 at -260 2236 action WALL\n"
     "player 15 at -228 2236 action WALL\n"
     "player 16 at -196 2236 action WALL\n"
     "at 400 play IN_PLAY\n"},
    {"goal-kick-cpu",
     "# A computer goal kick for team 1 from the right of its goal area: the\n"
     "# goalkeeper (player 11) walks to his run-up point behind the ball (step\n"
     "# 0, 1), faces it (2, 3), waits 240 ticks and kicks long (4): the\n"
     "# goal-kick-taken (106) and taker-ready (25) events, then the kick.\n"
     "play GOAL_KICK\n"
     "restart-team 1\n"
     "ball at 288 0 2468\n"
     "trace steps\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 250 2600 action GOALKICK_TAKER\n"},
    {"penalty-cpu",
     "# A computer penalty at team 1's end: the taker (player 9) takes his\n"
     "# stance 192 back and 96 to a side (steps 0, 1), waits 5 ticks and posts\n"
     "# the run-up (29) (2), stands 59 ticks (3) and posts the penalty taker\n"
     "# event (99), is readied (4, 5: 60 ticks) and kicks (6): direction and\n"
     "# height drawn at random, the kick to that part of the goal.\n"
     "play PENALTY_KICK\n"
     "ball at 0 0 2180\n"
     "trace steps\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 0 2740 action KEEPER_GUARD\n"
     "player 9 at 0 1900 action PENALTY_TAKER\n"},
    {"carrier-turn",
     "# A computer midfielder (player 7) in his own half with the ball at his\n"
     "# feet, standing and facing his own goal, the pass makers off: he turns\n"
     "# with the ball (a sharp turn, the foot meeting it 6 ticks in), comes out\n"
     "# of the turn moving up the pitch and carries it on with touches ahead.\n"
     "play IN_PLAY\n"
     "ball at 0 0 -520\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 7 at 0 -500 face 512\n"
     "set CPUKEEPAWAY 0\n"
     "set CPUTHROUGHPASSES 0\n"
     "at 1 give 7\n"
     "at 2 action 7 BALL_CARRIER\n"},
    {"cpu-dribble-shot",
     "# A computer forward (player 9) 35 yards out with the ball and no team-mate\n"
     "# to pass to (the pass makers are off), a defender (16)\n"
     "# in front of him closing him down (the other team's presser and ball\n"
     "# winner, as the team play would name him) and the keeper on his line.\n"
     "# He carries the ball at the defender with small touches ahead, beats\n"
     "# him with a deke when the defender is close once he has had the ball\n"
     "# long enough, and shoots (announced when the shot is on), the ball\n"
     "# flying at the goal. His long-shot chance reaches out to 40 yards here,\n"
     "# and takes the defender a yard off the ball.\n"
     "set CPUSHOT_NEAR_CHANCE_RANGE 1920\n"
     "set CPUSHOT_NEAR_CHANCE_SPACE 48\n"
     "play IN_PLAY\n"
     "ball at 20 0 1076\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 0 2700 action KEEPER_GUARD\n"
     "player 9 at 0 1076 face 0 grade 5\n"
     "player 16 at 40 1750 face 512\n"
     "player 12 at 1500 2000\n"
     "player 13 at 1200 1500\n"
     "player 14 at -1300 2100\n"
     "player 15 at -1200 1400\n"
     "player 17 at 800 300\n"
     "player 18 at -800 300\n"
     "player 19 at 1400 400\n"
     "player 20 at -1400 500\n"
     "player 21 at 0 200\n"
     "player 10 at -900 800\n"
     "player 8 at 900 700\n"
     "set CPUKEEPAWAY 0\n"
     "set CPUTHROUGHPASSES 0\n"
     "set CPUWALLPASS 0\n"
     "at 1 give 9\n"
     "at 1 role 1 19 16\n"
     "at 1 role 1 12 16\n"
     "at 1 role 1 15 16\n"
     "at 2 action 9 BALL_CARRIER\n"},
    {"cpu-last-defender",
     "# Team 0 pushed up: its last defender (player 2, the deepest of its\n"
     "# outfield players) has the ball just over\n"
     "# halfway with an opponent (20) in front of him, off the narrow lane to\n"
     "# goal, the other team's keeper far off his line and out of that lane,\n"
     "# so that a shot at the open goal is on. Pressed within 400, the\n"
     "# last defender clears it (rule 6), lofted, 2880 upfield, though the\n"
     "# shot stands in his list.\n"
     "play IN_PLAY\n"
     "ball at 20 0 300\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 1500 2400 action KEEPER_GUARD\n"
     "player 2 at 0 300 face 0\n"
     "player 1 at -900 520\n"
     "player 3 at 500 560\n"
     "player 4 at 900 520\n"
     "player 5 at -1000 1100\n"
     "player 6 at -300 1000\n"
     "player 7 at 300 1050\n"
     "player 8 at 1000 1100\n"
     "player 9 at -400 1600\n"
     "player 10 at 400 1650\n"
     "player 20 at 90 430 face 512\n"
     "set CPUDRIBBLE 0\n"
     "at 1 give 2\n"
     "at 1 role 0 15 2\n"
     "at 6 action 2 BALL_CARRIER\n"},
    {"cross-header",
     "# A cross from near the by-line on the right: team 0's forward (player 9)\n"
     "# waits by the far side of the six-yard box and is put into the\n"
     "# interception. The ball comes down between 48 and 96 high in front of\n"
     "# goal, so he goes for the header instead (ACTION_AERIAL): he runs to\n"
     "# where the ball drops, jumps when the ball will be at his head at the\n"
     "# header's contact, heads (EVENT_AERIAL) and the kick (class 15) sends\n"
     "# the ball at the goal, between the posts.\n"
     "play IN_PLAY\n"
     "ball at 1500 0 2450\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 1200 2700 action KEEPER_GUARD\n"
     "player 9 at 560 2120 face 0\n"
     "player 8 at 1500 2420\n"
     "player 17 at 800 400\n"
     "player 18 at -400 400\n"
     "player 19 at 1400 400\n"
     "player 20 at -1400 400\n"
     "player 21 at 0 200\n"
     "at 1 ball launch 1500 0 2450 -18 6.4 -3\n"
     "at 2 action 9 INTERCEPT run\n"
     "# The back lines and the forwards stand at the places this was set up with.\n"
     "player 1 at -688 256\n"
     "player 2 at 176 128\n"
     "player 3 at 1039 128\n"
     "player 4 at 1697 256\n"
     "player 10 at 966 1824\n"
     "player 12 at 1677 2635\n"
     "player 13 at 1083 2663\n"
     "player 14 at 283 2663\n"
     "player 15 at -506 2635\n"},
    {"high-ball-control",
     "# A lofted pass dropping in midfield: team 0's midfielder (player 7) is\n"
     "# put into the ball control, as the chase does for a high ball. He runs to\n"
     "# where the ball comes down below 76 (reach class in the second\n"
     "# parameter), chooses his first touch by where the computer would send\n"
     "# the ball against where it comes from, plays it so that its contact\n"
     "# falls on the ball's arrival (\"touch\" in the reach trace), takes the\n"
     "# ball (EVENT_TRAP_SPECIAL), and once the touch is over the ball is\n"
     "# controlled (EVENT_BALL_CONTROLLED) and he carries it on.\n"
     "play IN_PLAY\n"
     "ball at -800 0 -1000\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 7 at -150 -150 face 512\n"
     "at 1 ball launch -800 0 -1000 8 7 11\n"
     "at 2 action 7 CONTROL_BALL run\n"},
    {"cpu-intercept",
     "# The same dropping ball met first time: team 0's midfielder (player 7)\n"
     "# is put into the interception. He runs to where the ball comes down\n"
     "# through 120, decides his first-time kick there (the reach trace: shot,\n"
     "# pass or clearance, the target and the flight ticks, first time) and\n"
     "# plans it: the kicking action starts at the planned contact time, the\n"
     "# kick's ball point meets the ball and the kick is made (class 4).\n"
     "play IN_PLAY\n"
     "ball at -800 0 -1000\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 7 at -150 -150 face 512\n"
     "player 18 at 400 600\n"
     "at 1 ball launch -800 0 -1000 8 7 11\n"
     "at 2 action 7 INTERCEPT run\n"},
    {"cross-clearance",
     "# Team 1's right winger (player 19) crosses from level with the six-yard\n"
     "# box; the ball drops by the penalty spot of team 0's goal, where team 0's\n"
     "# centre back (player 3) stands goal-side of team 1's forward (20). The\n"
     "# computer centre back does not wait for the ball to come down and trap\n"
     "# it: once his drop back is over he goes to meet it in the air\n"
     "# (ACTION_INTERCEPT), decides a first-time clearance up the field there\n"
     "# (the reach trace) and plays it (class 4), so the ball flies away from\n"
     "# his goal toward the halfway line.\n"
     "set CPUCHASE_MEET_HIGH_BALLS 1\n"
     "play IN_PLAY\n"
     "ball at 1500 0 -2300\n"
     "all FORMATION\n"
     "player 0 at 0 -2680 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 1 at -700 -2000\n"
     "player 2 at -150 -2050\n"
     "player 3 at 420 -2150\n"
     "player 4 at 700 -2050\n"
     "player 19 at 1550 -2250\n"
     "player 20 at 450 -1950\n"
     "player 21 at -400 -1950\n"
     "at 2 ball launch 1500 0 -2300 -15 7 2 by 19\n"},
    {"press",
     "# Team 0's forward (player 9) has the ball at his feet and, half a\n"
     "# second later, carries it toward team 1's goal, his passes switched\n"
     "# off. Team 1's marking names its free engager (player\n"
     "# 13), who starts 150 in front of him, inside the ring of the keep-off\n"
     "# distance (240) less 48, and closes him down: he gives ground until he\n"
     "# is out of the ring (the first-approach flag clears), keeps the keep-off\n"
     "# distance, which shrinks as the forward advances, and once within 144\n"
     "# of the ball with the forward on it long enough, he tackles: the\n"
     "# tackling aggression of every difficulty row is 1, so he goes in at\n"
     "# his first chance rather than holding back.\n"
     "play IN_PLAY\n"
     "ball at 0 0 0\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 0 0 face 0\n"
     "player 13 at 0 150 face 512\n"
     "set AM_CPU_TACKLING_AGGR 1\n"
     "set PR_CPU_TACKLING_AGGR 1\n"
     "set WC_CPU_TACKLING_AGGR 1\n"
     "set CPUKEEPAWAY 0\n"
     "set CPUTHROUGHPASSES 0\n"
     "set CPUWALLPASS 0\n"
     "at 0 give 9\n"
     "at 1 mark 1\n"
     "at 30 action 9 BALL_CARRIER\n"},
    {"skill-move",
     "# Team 0's forward (player 9), a human on controller 0 with the stick\n"
     "# pushed ahead, carries the ball toward team 1's defender (player 13).\n"
     "# At tick 12 the ball runs on ahead of him (a new flight, as a first\n"
     "# touch) and the skill button goes down (flag bit 15): he enters\n"
     "# ACTION_SKILL_MOVE and stops; still on the move, he settles the ball\n"
     "# first (the settling touch, row 73), then plays a side-step (row 182\n"
     "# or 183) against the defender, the one whose end point lines up best\n"
     "# with him. At tick 80 the button comes up: he is back in\n"
     "# ACTION_BALL_CARRIER in that same tick.\n"
     "play IN_PLAY\n"
     "ball at 0 0 0\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 0 -20 face 0 controller 0\n"
     "player 13 at 80 520 face 512\n"
     "set CPUKEEPAWAY 0\n"
     "set CPUTHROUGHPASSES 0\n"
     "set CPUWALLPASS 0\n"
     "at 0 pad 0 stick 0 100\n"
     "at 0 give 9\n"
     "at 1 action 9 BALL_CARRIER\n"
     "at 12 ball launch 0 0 40 0 0 3\n"
     "at 12 flag 9 15 on\n"
     "at 80 flag 9 15 off\n"},
    {"standing-tackle",
     "# Team 1's defender (player 13) stands right in front of team 0's forward\n"
     "# (player 9), who has the ball at his feet, and puts in a standing tackle:\n"
     "# EVENT_TACKLE_START, the kind (class 4 at word 8) and the animation; his\n"
     "# foot comes down on the ball with his body at it, so the ball is won\n"
     "# cleanly (EVENT_TACKLE_RESULT, class 4 at word 13) and he carries it on.\n"
     "# The forward is held down (ACTION_HOLD, 60 frames).\n"
     "play IN_PLAY\n"
     "ball at 0 0 300\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 0 300 face 0\n"
     "player 13 at 0 322 face 512\n"
     "at 0 give 9\n"
     "at 0 start-tackle 13 standing\n"},
    {"slide-from-behind",
     "# Team 1's defender (player 13) slides in from behind team 0's forward\n"
     "# (player 9): the slide knocks the ball loose (EVENT_TACKLE_RESULT class 3),\n"
     "# then his leading foot catches the forward's (EVENT_TACKLE_HIT, then\n"
     "# EVENT_TACKLE_OUTCOME): from behind that is for the referee to judge, so the\n"
     "# report goes with EVENT_TACKLE_CONTACT (tackler at word 0, victim at word 1,\n"
     "# class 2 at word 9, the foul-contact flag at word 11). The forward is held\n"
     "# down for 90 frames.\n"
     "# The victim's feet as small as the tackle was first tuned with, so that\n"
     "# the slide reaches the ball before it catches his foot, and the ball's\n"
     "# contact size it was set up with (the timing of the ticks below).\n"
     "set PR_AGGRESSIVE_TACKLEE_FOOT_SIZE 10\n"
     "set PR_AGGRESSIVE_TACKLE_BALL_SIZE 32\n"
     "play IN_PLAY\n"
     "ball at 0 0 300\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 0 300 face 0\n"
     "player 13 at 0 220 face 0\n"
     "at 0 give 9\n"
     "at 1 start-tackle 13 sliding\n"},
    {"foul-booking",
     "# The slide from behind with the referee watching: it comes in at angle 0\n"
     "# (EVENT_TACKLE_FROM_BEHIND), within the card angle and with intent, so the\n"
     "# referee first plays advantage (EVENT_FOUL_ADVANTAGE, state 19); the\n"
     "# fouled side does not get away, so the foul is given (EVENT_FOUL_GIVEN)\n"
     "# and the booking follows (state 3): EVENT_BOOKING, EVENT_CARD with the\n"
     "# yellow (2 at word 14), EVENT_BOOKING_CARD, the cue after 30 ticks and\n"
     "# the end 30 later; the free kick goes to team 0.\n"
     "# The victim's feet as small as the tackle was first tuned with, so that\n"
     "# the slide reaches the ball before it catches his foot, and the ball's\n"
     "# contact size it was set up with (the timing of the ticks below).\n"
     "set PR_AGGRESSIVE_TACKLEE_FOOT_SIZE 10\n"
     "set PR_AGGRESSIVE_TACKLE_BALL_SIZE 32\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 0 0 300\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 0 300 face 0\n"
     "player 13 at 0 220 face 0\n"
     "at 0 give 9\n"
     "at 1 start-tackle 13 sliding\n"
     "# The back lines and the forwards stand at the places this was set up with.\n"
     "player 1 at -1280 -132\n"
     "player 2 at -448 -260\n"
     "player 3 at 448 -260\n"
     "player 4 at 1280 -132\n"
     "player 10 at 352 1420\n"
     "player 12 at 1184 1786\n"
     "player 14 at -416 1938\n"
     "player 15 at -1184 1786\n"},
    {"offside-pass",
     "# A forward pass to a man standing offside: team 0's midfielder (player 6)\n"
     "# passes up the pitch to the forward (player 9), who stands 400 beyond\n"
     "# team 1's back line. The pass posts EVENT_OFFSIDE_POSITION and linesman\n"
     "# 0, who watches the half team 0 attacks, raises his flag (animation 494)\n"
     "# and goes back to following play. The forward's touch is offside: state\n"
     "# 5, EVENT_OFFSIDE and EVENT_OFFSIDE_FLAG (linesman 0 holds the flag up),\n"
     "# the whistle and the sequence end 60 ticks later, then a free kick\n"
     "# (kind 5) for team 1 where the forward stood at the pass.\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 0 0 -270\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 6 at 0 -300 target 0 -300 face 0\n"
     "player 9 at 200 1500 target 200 1500 face 512\n"
     "player 10 at -600 -200 target -600 -200\n"
     "at 0 give 6\n"
     "at 1 kick 6 pass 9 ground ticks 40 class 1 family 0\n"
     "# The back lines and the forwards stand at the places this was set up with.\n"
     "player 1 at -1280 -1398\n"
     "player 2 at -448 -1552\n"
     "player 3 at 448 -1552\n"
     "player 4 at 1280 -1398\n"
     "player 12 at 1184 627\n"
     "player 13 at 416 770\n"
     "player 14 at -416 770\n"
     "player 15 at -1184 627\n"},
    {"backward-pass",
     "# The pass of offside-pass played backward: the forward (player 9), far\n"
     "# beyond team 1's back line, plays the ball back to the midfielder\n"
     "# (player 6) behind him, while his partner (player 10) stands farther\n"
     "# up, offside. A backward pass takes no offside snapshot: no\n"
     "# EVENT_OFFSIDE_POSITION, no flag, and the midfielder plays on.\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 200 0 1470\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 6 at 0 600 target 0 600 face 0\n"
     "player 9 at 200 1500 target 200 1500 face 512\n"
     "player 10 at -400 1700 target -400 1700 face 0\n"
     "at 0 give 9\n"
     "at 1 kick 9 pass 6 ground ticks 40 class 1 family 0\n"},
    {"offside-trap",
     "# Team 1's back line plays the offside trap: team 0's midfielder (player 6)\n"
     "# keeps the ball near the centre while its forward (player 9) stands still\n"
     "# at z 900, 250 in front of team 1's back four. Their last defender steps up\n"
     "# to the trap line 144 beyond the forward (ACTION_OFFSIDE_TRAP), and as\n"
     "# each passes the next, that one follows. The pass to the forward at\n"
     "# tick 200 finds him behind the line: EVENT_OFFSIDE_POSITION at the pass,\n"
     "# the offside call when he plays the ball, and the step-up ends as play\n"
     "# stops. With \"set OFFSIDE_TRAP 0\" the line stays and he is onside.\n"
     "rules\n"
     "set OFFSIDE_TRAP 1\n"
     "play IN_PLAY\n"
     "ball at 0 0 -300\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 6 at 0 -300 target 0 -300 face 0 controller 0\n"
     "player 9 at 200 900 target 200 900 face 0\n"
     "player 10 at -300 600 target -300 600 face 0\n"
     "player 12 at 1184 1150\n"
     "player 13 at 416 1250\n"
     "player 14 at -416 1250\n"
     "player 15 at -1184 1150\n"
     "at 0 give 6\n"
     "# The forward does not watch the line: his handler rests until the pass.\n"
     "at 0 flag 9 5 on\n"
     "at 200 kick 6 pass 9 ground ticks 40 class 1 family 0\n"
     "at 201 flag 9 5 off\n"
     "at 218 action 9 CHASE_BALL run\n"},
    {"foul-advantage",
     "# A foul with the fouled side going on: team 1's defender (player 13)\n"
     "# slides in from the side on team 0's forward (player 9), who runs at goal\n"
     "# in team 1's half with nobody between him and the goal. The slide is a\n"
     "# foul (within the foul angle, with intent) but no card, so the referee\n"
     "# plays advantage (EVENT_FOUL_ADVANTAGE, state 19); the forward still has\n"
     "# the ball, facing an open run at goal, so advantage is played: the state\n"
     "# ends with EVENT_TACKLE_CLEAN and play goes on.\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 0 0 1200\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 0 1200 face 0\n"
     "player 13 at -90 1150 face 256\n"
     "at 0 give 9\n"
     "at 2 tackle 13 9 slide\n"},
    {"keeper-red",
     "# A tackle on a goalkeeper holding the ball: team 0's forward (player 9)\n"
     "# slides into team 1's keeper (player 11), who has the ball in his hands\n"
     "# in his area. An outfield player's foul on a keeper holding the ball is a\n"
     "# straight red: EVENT_FOUL_GIVEN at once (no advantage), the booking with\n"
     "# EVENT_CARD kind 4 in word 14, and once the booking is done and the flow\n"
     "# goes on, the sending-off (state 4, EVENT_SENT_OFF) before the free kick\n"
     "# for team 1.\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 0 0 2200\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 0 2200 face 512\n"
     "player 9 at 0 2120 face 0\n"
     "at 0 give 11\n"
     "at 2 tackle 9 11 slide\n"},
    {"practice-corners",
     "# A computer corner practice, ten outfield players and a keeper a side:\n"
     "# every attempt's cursor is drawn at a corner (z at the goal line, x at\n"
     "# either touchline), the corner is taken, and the attempt ends in a goal\n"
     "# (result 1, a point to team 0) or with the defence winning it (result 5,\n"
     "# a point to team 1); the next attempt is then placed.\n"
     "seed 3\n"
     "practice corners 10 1 10 1\n"},
    {"practice-penalty-turns",
     "# A penalty practice with two humans on the attacking side (controllers 0\n"
     "# and 1): each attempt's taker is handed to the human whose turn it is by\n"
     "# the attempts scored so far, so the first goes to controller 0 (--trace\n"
     "# control: slot 0 takes the taker, context 6 penalty). Nobody presses\n"
     "# anything and practice has no deadline: the kick never comes.\n"
     "seed 3\n"
     "practice penalties 4 1 4 1\n"
     "player 9 controller 0\n"
     "player 10 controller 1\n"},
    {"restart-focus-kickoff",
     "# A kick-off for team 0, whose human (controller 0) runs the partner\n"
     "# (player 9): the human's control goes to the taker (player 10), who\n"
     "# becomes the human restart focus (--trace control: \"focus\"), the one\n"
     "# the controlled-player mark follows. Nobody presses a kick button; a\n"
     "# press of button 1 by the waiting taker switches nothing (he has the\n"
     "# ball). After 1801 ticks the computer kicks off for him, and the focus\n"
     "# ends with the kick (run it for 1900 ticks).\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 0 0 0\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 controller 0\n"
     "at 1 restart KICK_OFF 0 at 0 0\n"
     "at 150 pad 0 buttons 1\n"
     "at 154 pad 0\n"},
    {"script-near-post",
     "# A run script at a corner for team 0 (attacking +z, the ball at the +x\n"
     "# corner): the player nearest a point left of the penalty spot bends his\n"
     "# run to the near post (the curve's points, then the final point), raises\n"
     "# signal 1 there, and the player nearest a point beyond the box leaves for\n"
     "# the penalty spot one step later. The script is released once both runs\n"
     "# are over (--trace scripts).\n"
     "play IN_PLAY\n"
     "ball at 1700 0 2600\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at -300 1900\n"
     "player 10 at 300 1600\n"
     "script near-post-follow 0\n"},
    {"practice-free-kicks",
     "# A computer free-kick practice: the cursor is drawn anywhere outside the\n"
     "# penalty areas, kept out of the box (deep points pushed sideways, others\n"
     "# back to its line), and each attempt is scored as in practice-corners.\n"
     "practice free-kicks 10 1 10 1\n"},
    {"tackle-miss",
     "# The ball rolls away from team 1's defender (player 13), who goes in with\n"
     "# a standing tackle at it all the same: the tackle meets nothing\n"
     "# (EVENT_TACKLE_RESULT class 1, then EVENT_TACKLE_CLEAN) and nothing is\n"
     "# reported to the referee.\n"
     "play IN_PLAY\n"
     "ball launch 0 0 300 0 0 8\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 13 at 0 220 face 0\n"
     "at 1 start-tackle 13 standing\n"},
    {"injury",
     "# The slide of slide-from-behind with every hurt victim injured: the\n"
     "# forward (player 9), outside his own defensive third, is injured\n"
     "# (EVENT_INJURY) and goes down hurt (ACTION_HURT) instead of being held.\n"
     "set INJURY_PERCENTAGE 100\n"
     "set INJURY_CHANCE_OF_WINDING 0\n"
     "# The victim's feet as small as the tackle was first tuned with, so that\n"
     "# the slide reaches the ball before it catches his foot, and the ball's\n"
     "# contact size it was set up with (the timing of the ticks below).\n"
     "set PR_AGGRESSIVE_TACKLEE_FOOT_SIZE 10\n"
     "set PR_AGGRESSIVE_TACKLE_BALL_SIZE 32\n"
     "play IN_PLAY\n"
     "ball at 0 0 300\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 0 300 face 0\n"
     "player 13 at 0 220 face 0\n"
     "at 0 give 9\n"
     "at 1 start-tackle 13 sliding\n"},
    {"intercept-touched",
     "# The interception of cpu-intercept, but an opponent (player 18) gets to\n"
     "# the ball first: he takes it at tick 60, after the interceptor planned\n"
     "# his kick. The planned kick is never made: the interception ends with\n"
     "# no kick, giving the ball up.\n"
     "play IN_PLAY\n"
     "ball at -800 0 -1000\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 7 at -150 -150 face 512\n"
     "player 18 at -420 -520\n"
     "at 1 ball launch -800 0 -1000 8 7 11\n"
     "at 2 action 7 INTERCEPT run\n"
     "at 60 give 18\n"},
    {"through-pass",
     "# A pass into the path of team 0's forward (player 9): the ball rolls\n"
     "# up the pitch across him. He plans where and when he meets it (the seek's\n"
     "# step 0: the meeting point and frame), chooses his trap (step 2: the\n"
     "# animation and the frame it starts), runs to where it starts and waits\n"
     "# for it in step 5, plays it, and takes the ball on the meeting frame\n"
     "# (step 14, his the ball); once the trap is over he collects it.\n"
     "play IN_PLAY\n"
     "ball at -300 0 300\n"
     "trace steps\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 0 500 face 0\n"
     "player 8 at -320 280\n"
     "at 1 ball launch -300 0 300 2 0 10\n"
     "at 2 action 9 SEEK_BALL run\n"},
    {"contested-seek",
     "# A ball rolling across between two opponents who stand alike on either\n"
     "# side of its path, in team 1's half: both seek it, meet it on the same\n"
     "# frame with the same grade 7, and team 1, which defends that half, wins\n"
     "# the contest at step 9: its player (20) receives the ball, the other\n"
     "# (9) gives up and his team's race row reads (9, -1, -1600).\n"
     "play IN_PLAY\n"
     "ball at -400 0 400\n"
     "trace steps\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 0 250 face 0\n"
     "player 20 at 0 550 face 512\n"
     "player 21 at 600 1500\n"
     "player 10 at 600 -900\n"
     "player 19 at -600 1500\n"
     "player 8 at -600 -900\n"
     "at 1 ball launch -400 0 400 7 0 0\n"
     "at 2 action 9 CHASE_BALL run\n"
     "at 2 action 20 CHASE_BALL run\n"},
    {"ground-trap",
     "# The pass of through-pass with ground traps on: the forward meets the\n"
     "# low ball on the run with no trap animation (step 3) and takes it once\n"
     "# it is within 47 (events 91 and 92), carrying it on at once.\n"
     "play IN_PLAY\n"
     "ball at -300 0 300\n"
     "trace steps\n"
     "set NEW_GROUND_TRAPS 1\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 0 500 face 0\n"
     "player 8 at -320 280\n"
     "at 1 ball launch -300 0 300 2 0 10\n"
     "at 2 action 9 SEEK_BALL run\n"},
    {"drop-back",
     "# Team 1's forward (player 20) hits a long lofted ball toward team 0's\n"
     "# goal. Team 0's ball player (3), a computer defender, first drops back\n"
     "# toward his goal for the difficulty row's time, then chases the ball,\n"
     "# seeks it and receives it.\n"
     "play IN_PLAY\n"
     "ball at 20 0 800\n"
     "trace steps\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 20 at 0 800 face 512\n"
     "player 3 at 100 -1100 face 512\n"
     "at 1 give 20\n"
     "at 2 kick 20 to 0 -1300 lofted\n"},
    {"keeper-rush",
     "# Team 1's forward (player 20) is through on goal with the ball at his\n"
     "# feet, 600 out and facing the goal, every defender behind him: team 0's\n"
     "# goalkeeper rushes out at him (ACTION_KEEPER_RUSH).\n"
     "play IN_PLAY\n"
     "ball at 60 0 -2156\n"
     "all FORMATION\n"
     "player 0 at 0 -2680 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 20 at 60 -2130\n"
     "at 1 give 20\n"},
    {"periods",
     "# The first period starts as the match flow starts it: the period\n"
     "# information event, then the crowd and the pause line (1910) that the\n"
     "# commentary asks for when play is about to begin; a few remarks are\n"
     "# asked for by events, and the second period starts later.\n"
     "play KICK_OFF\n"
     "ball at 0 0 0\n"
     "all FORMATION\n"
     "at 0 period 0\n"
     "at 40 post EVENT_WALL_FORMED 9\n"
     "at 200 post EVENT_AUTO_REPLAY_2\n"
     "at 260 post EVENT_WALL_FORMED 9\n"
     "at 400 post EVENT_OFFSIDE 20\n"
     "at 420 post EVENT_HUMAN_100 3\n"
     "at 600 period 1\n"},
    {"restart-sounds",
     "# The crowd at the restarts: the referee's whistle (crowd event 34) as\n"
     "# a corner and a goal kick are given, then the final result: the\n"
     "# crowd's roar (reaction 9) and the full-time whistle (event 35), again\n"
     "# 30 ticks later, and the last short whistle (34) 90 ticks after it\n"
     "# (--trace sounds).\n"
     "play IN_PLAY\n"
     "ball at 0 0 0\n"
     "all FORMATION\n"
     "at 0 period 1\n"
     "at 100 post EVENT_CORNER_AWARDED 9\n"
     "at 200 post EVENT_GOAL_KICK_AWARDED 0\n"
     "at 300 post EVENT_RESULT_FINAL\n"},
    {"booking",
     "# The commentary of a booking (--trace lines): team 1's defender (player\n"
     "# 13) slides in from behind on team 0's forward (player 9) in midfield;\n"
     "# the referee plays advantage, gives the foul and books him (EVENT_CARD,\n"
     "# a yellow). At the booking's end (EVENT_BOOKING_DONE) the commentator\n"
     "# says the referee is taking action (748); as the booking's play state\n"
     "# comes with the card decided, the card remark follows (the cut-scene's\n"
     "# card cue 21 then finds it said), and after it the remarks on the\n"
     "# side's cards and the time of the match.\n"
     "# The victim's feet as small as the tackle was first tuned with, so that\n"
     "# the slide reaches the ball before it catches his foot, and the ball's\n"
     "# contact size it was set up with (the timing of the ticks below).\n"
     "set PR_AGGRESSIVE_TACKLEE_FOOT_SIZE 10\n"
     "set PR_AGGRESSIVE_TACKLE_BALL_SIZE 32\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 0 0 300\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 0 300 face 0\n"
     "player 13 at 0 220 face 0\n"
     "at 0 give 9\n"
     "at 1 start-tackle 13 sliding\n"
     "at 150 cue 21\n"},
    {"penalty-foul",
     "# A penalty (--trace lines): the same slide from behind, in the area team\n"
     "# 1 defends. The booking's end gives the penalty line with its card\n"
     "# (785) and the crowd's reaction; the booking's play state with its card\n"
     "# the card remark and the follow-ups.\n"
     "# The victim's feet as small as the tackle was first tuned with, so that\n"
     "# the slide reaches the ball before it catches his foot, and the ball's\n"
     "# contact size it was set up with (the timing of the ticks below).\n"
     "set PR_AGGRESSIVE_TACKLEE_FOOT_SIZE 10\n"
     "set PR_AGGRESSIVE_TACKLE_BALL_SIZE 32\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 0 0 2300\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 9 at 0 2300 face 0\n"
     "player 13 at 0 2220 face 0\n"
     "at 0 give 9\n"
     "at 1 start-tackle 13 sliding\n"
     "at 150 cue 21\n"},
    {"keeper-save",
     "# The commentary of a save (--trace lines): team 0's forward (player 9)\n"
     "# shoots (EVENT_KICK_MADE, kind 3) at team 1's goal; the goalkeeper\n"
     "# (player 11) holds it (EVENT_KEEPER_SAVE, type 2, word a 1): the save\n"
     "# line at level 1 and its context at level 2 (the side's first shot,\n"
     "# a save in the opening seconds, held under pressure). His own save of\n"
     "# the rebound follows as the match engine reports it. The shot comes\n"
     "# while the forward (grades all 0) still has the ball he is given,\n"
     "# before team 1's defenders close him down and win it.\n"
     "play IN_PLAY\n"
     "ball at 0 0 1800\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 0 2700 action KEEPER_GUARD\n"
     "player 9 at 0 1780 face 0 grade 0\n"
     "at 100 post EVENT_KICK_MADE 9 0 3\n"
     "at 100 ball launch 0 20 1800 0 2 24 by 9\n"
     "at 120 give 11\n"
     "at 120 post EVENT_KEEPER_SAVE 11 0 0 2 1 0\n"
     "# The back lines and the forwards hold the places this was set up with.\n"
     "player 1 at -1280 256 target -1280 256\n"
     "player 2 at -448 128 target -448 128\n"
     "player 3 at 448 128 target 448 128\n"
     "player 4 at 1280 256 target 1280 256\n"
     "player 10 at 352 1824 target 352 1824\n"
     "player 12 at 1184 2454 target 1184 2454\n"
     "player 13 at 416 2542 target 416 2542\n"
     "player 14 at -416 2542 target -416 2542\n"
     "player 15 at -1184 2454 target -1184 2454\n"
     "# A midfielder of the other side stays off the shot's line.\n"
     "player 18 at -900 2100 target -900 2100\n"},
    {"shot-over",
     "# A shot over the bar (--trace lines): team 0's forward (player 9) shoots\n"
     "# from 18 yards and the ball flies high over team 1's crossbar. The\n"
     "# rules give a goal kick (EVENT_GOAL_KICK_AWARDED): the miss is a shot,\n"
     "# well over (1344), with the remarks on the shooter at level 2. The\n"
     "# players stand still until the shot (their action handlers suspended),\n"
     "# so nobody carries the ball away first.\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 0 0 1800\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 0 2700 action KEEPER_GUARD\n"
     "player 9 at 0 1780 face 0\n"
     "at 2 suspend\n"
     "at 400 resume\n"
     "at 400 post EVENT_KICK_MADE 9 0 3\n"
     "at 400 ball launch 0 20 1800 1 9 24 by 9\n"},
    {"throw-in",
     "# A throw-in (--trace lines): team 0's midfielder (player 7) plays the\n"
     "# ball out over the touchline deep in the half team 1 defends; team 1's\n"
     "# throw near its own goal gives 1417.\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 1500 0 2000\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 7 at 1470 1990 face 256\n"
     "at 400 post EVENT_KICK_MADE 7 0 1\n"
     "at 400 ball launch 1500 0 2000 12 2 0 by 7\n"},
    {"goal",
     "# The commentary of a goal (--trace lines): team 0's forward (player 9)\n"
     "# shoots past team 1's keeper, who stands aside. At the goal\n"
     "# (EVENT_GOAL_SCORER) the commentator exclaims (1130) and keeps the rest:\n"
     "# the context remarks queued behind the pause line and the replay line,\n"
     "# which the automatic replay (EVENT_AUTO_REPLAY) speaks with them. Once\n"
     "# team 1 has kicked off, 240 to 360 ticks after the goal, the score recap.\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 0 0 1800\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 1500 2500 action KEEPER_GUARD\n"
     "player 9 at 0 1770 face 0\n"
     "at 0 give 9\n"
     "at 1 kick 9 to 0 2900 shot ticks 20\n"
     "at 160 post EVENT_AUTO_REPLAY\n"},
    {"goal-roar",
     "# The crowd at a goal (--audio): the same shot as \"goal\", three seconds\n"
     "# into play, once the stands have settled to their murmur. Everybody stands\n"
     "# still until the forward gets the ball; the roar (crowd reaction 0) rises\n"
     "# out of the murmur as the ball goes in, and the crowd stays up after it.\n"
     "rules\n"
     "play IN_PLAY\n"
     "ball at 0 0 1800\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 1500 2500 action KEEPER_GUARD\n"
     "player 9 at 0 1770 face 0\n"
     "at 0 suspend\n"
     "at 179 resume\n"
     "at 180 give 9\n"
     "at 181 kick 9 to 0 2900 shot ticks 20\n"},
    {"whistles",
     "# Half time at 2-1 and full time at 3-1 (--trace lines): at the half-time\n"
     "# whistle the score (1215) and one remark on the half, 1209 before it; at\n"
     "# the final whistle of a friendly the final score or a remark on it, the\n"
     "# summary line of the match and the sign-off (1910, 1022).\n"
     "play IN_PLAY\n"
     "ball at 0 0 0\n"
     "all FORMATION\n"
     "at 0 period 0\n"
     "at 100 score 2 1\n"
     "at 120 play STOPPED\n"
     "at 120 post EVENT_PERIOD_WHISTLE\n"
     "at 400 period 1\n"
     "at 400 play IN_PLAY\n"
     "at 500 score 3 1\n"
     "at 520 play STOPPED\n"
     "at 520 post EVENT_PERIOD_WHISTLE\n"},
    {"shootout-end",
     "# A shoot-out decided by a goal (--trace lines): at 4-3 team 0's kick goes\n"
     "# in and the rules mark the shoot-out decided. The goal hands over to the\n"
     "# shoot-out's end: the crowd, the final line (969), the closing remark\n"
     "# (101) and the sign-off.\n"
     "play SHOOTOUT_TAKEN\n"
     "ball at 0 0 2760\n"
     "all FORMATION\n"
     "at 0 period 6\n"
     "at 10 shootout 4 3 decided\n"
     "at 10 post EVENT_GOAL_SCORER 11 9\n"},
    {"keeper-catch-distribute",
     "# A lofted ball dropping at the edge of team 0's penalty area: the\n"
     "# goalkeeper catches it (EVENT_KEEPER_SAVE, word 3 = 2: held), the touch\n"
     "# (EVENT_KEEPER_TOUCH) hands him to ACTION_KEEPER_HOLD (EVENT_KEEPER_HOLDS):\n"
     "# he walks back into his area with it, faces the field, holds it, and\n"
     "# distributes (EVENT_KEEPER_DISTRIBUTE): the drop kick goes off\n"
     "# (ACTION_KICK, EVENT_KICK_MADE).\n"
     "play IN_PLAY\n"
     "ball at 0 0 0\n"
     "all FORMATION\n"
     "player 0 at 0 -1990 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "trace steps\n"
     "at 2 ball launch 100 0 -1180 -1 6 -9\n"},
    {"keeper-save-reach",
     "# A rising shot at the near post from 900 out: team 0's goalkeeper meets\n"
     "# it with a save by reach (EVENT_KEEPER_SAVE_START and EVENT_KEEPER_SAVE,\n"
     "# kind 10: in his hands inside his area) and holds it.\n"
     "play IN_PLAY\n"
     "ball at -120 0 -1856\n"
     "all FORMATION\n"
     "player 0 at 0 -2690 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 20 at -140 -1820\n"
     "trace steps\n"
     "at 2 ball launch -120 0 -1856 8 2 -22\n"},
    {"keeper-dive-parry",
     "# A hard rising shot at the far corner from 900 out: team 0's goalkeeper\n"
     "# cannot gather it, so he dives at full stretch (ACTION_KEEPER_DIVE with a\n"
     "# parry row; EVENT_KEEPER_SAVE_START, word 3 the row's style), gets a\n"
     "# hand to it (EVENT_SHOT_SAVED, EVENT_KEEPER_SAVE with the style, detail\n"
     "# and side), and the ball flies off his hand wide of the post.\n"
     "play IN_PLAY\n"
     "ball at -120 0 -1856\n"
     "all FORMATION\n"
     "player 0 at 0 -2690 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 20 at -140 -1820\n"
     "trace steps\n"
     "at 2 ball launch -120 10 -1856 8.6 4.01 -24\n"},
    {"penalty-save",
     "# A computer penalty at team 1's end with its goalkeeper facing it: he\n"
     "# goes to his line (steps 0, 1), guesses a side while the taker runs up\n"
     "# (2), waits for the kick (3). With this seed he guesses the taker's side\n"
     "# and the kick is low (height class 0): the dive starts\n"
     "# (EVENT_KEEPER_SAVE_START, word 3 = 2), he holds the ball\n"
     "# (EVENT_KEEPER_SAVE kind 2, EVENT_KEEPER_PENALTY_TOUCH) and, the dive\n"
     "# over, goes to ACTION_KEEPER_HOLD. Play restarts the tick after the kick\n"
     "# as the referee would restart it.\n"
     "seed 3\n"
     "play PENALTY_KICK\n"
     "ball at 0 0 2180\n"
     "trace steps\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 0 2740 action KEEPER_PENALTY\n"
     "player 9 at 0 1900 action PENALTY_TAKER\n"
     "at 228 play IN_PLAY\n"},
    {"keeper-positions",
     "# The ball moved across the pitch at rest: team 0's goalkeeper takes his\n"
     "# guard place between it and the centre of his goal each time, and keeps\n"
     "# his place while a move of the ball shifts it less than his tolerance.\n"
     "# Play is stopped, so that he only positions.\n"
     "play STOPPED\n"
     "ball at 0 0 0\n"
     "all FORMATION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "at 10 ball at -1200 0 -900\n"
     "at 60 ball at -1190 0 -905\n"
     "at 110 ball at 1300 0 -1400\n"
     "at 160 ball at 1600 0 -2400\n"},
    {"human-corner",
     "# A human's corner from the (+x, +z) corner of team 1's goal line: team 0's\n"
     "# player 8 (controller 0) is made the taker (taker mode 1, the aim starting\n"
     "# along -298). The stick held right turns the aim until the corner's range\n"
     "# stops it at -505; two presses of button 6 curl the kick (171), which\n"
     "# takes the aim back to -420 so that the aim less half the curl stays in\n"
     "# the range. Button 1 held for 15 ticks fills the power; its release\n"
     "# kicks: spin 8192, the ball lofted to about where the aim said it would\n"
     "# land (--trace setpiece).\n"
     "play CORNER_KICK\n"
     "ball at 1779 0 2750\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 8 at 1650 2650 controller 0 action CORNER_TAKER\n"
     "at 100 pad 0 analog stick 127 0\n"
     "at 170 pad 0 analog\n"
     "at 180 pad 0 analog buttons 6\n"
     "at 182 pad 0 analog\n"
     "at 184 pad 0 analog buttons 6\n"
     "at 186 pad 0 analog\n"
     "at 190 pad 0 analog buttons 1\n"
     "at 205 pad 0 analog\n"},
    {"human-throw-in",
     "# A human's throw-in on the left touchline: team 0's player 3 (controller 0)\n"
     "# is made the taker and aims with the cursor (taker mode 2), which starts\n"
     "# 240 inside the line level with the ball. The stick held toward the line\n"
     "# and up the pitch moves it until it stops 48 from the touchline and 2160\n"
     "# along it from the ball; a press of button 1 throws toward it (as far as\n"
     "# a throw goes, 1920).\n"
     "play THROW_IN\n"
     "ball at -1779 0 200\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 action KEEPER_GUARD\n"
     "player 3 at -1700 150 controller 0 action THROWIN_TAKER\n"
     "at 10 pad 0 analog stick 127 127\n"
     "at 240 pad 0 analog\n"
     "at 250 pad 0 analog buttons 1\n"
     "at 254 pad 0 analog\n"},
    {"human-penalty",
     "# A human's penalty with the power bar (PK_MODEL 1): team 0's player 9\n"
     "# (controller 0) takes it at team 1's end (+z). The shot button is held 20\n"
     "# ticks with the stick up and right all the while: the aim is the stick's\n"
     "# average times the power, across the goal (negated at the +z end) and up\n"
     "# from half its height: meet point x -98, y 93 above 67.\n"
     "set PK_MODEL 1\n"
     "play PENALTY_KICK\n"
     "ball at 0 0 2180\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 0 2740 action KEEPER_GUARD\n"
     "player 9 at 0 1900 controller 0 action PENALTY_TAKER\n"
     "at 150 pad 0 analog stick 127 100\n"
     "at 160 pad 0 analog stick 127 100 buttons 2\n"
     "at 180 pad 0 analog stick 127 100\n"},
    {"human-high-ball",
     "# A cross from near the by-line on the right while the human controls\n"
     "# team 0's midfielder (player 7, controller 0) far from it: he holds button\n"
     "# 0 (a high ball: meet it with the head). The control goes to the team-mate\n"
     "# nearest where the ball comes down, the forward (player 9), who goes to\n"
     "# meet it (ACTION_INTERCEPT with 13) and heads it.\n"
     "play IN_PLAY\n"
     "ball at 1500 0 2450\n"
     "all TAKE_POSITION\n"
     "player 0 action KEEPER_GUARD\n"
     "player 11 at 1200 2700 action KEEPER_GUARD\n"
     "player 9 at 560 2120 face 0\n"
     "player 7 at -200 1000 controller 0\n"
     "player 8 at 1500 2420\n"
     "player 17 at 800 400\n"
     "player 18 at -400 400\n"
     "player 19 at 1400 400\n"
     "player 20 at -1400 400\n"
     "player 21 at 0 200\n"
     "at 1 ball launch 1500 0 2450 -18 6.4 -3\n"
     "at 3 pad 0 analog buttons 0\n"
     "at 30 pad 0 analog\n"},
};

// ---- the built-in run scripts ----

// "near-post": a runner bends his run to the near post of the goal his
// team attacks; "near-post-follow": the same, and once he is there he
// raises signal 1, on which a second runner leaves for the penalty spot.
// Both take the side of the ball: a ball at -x mirrors them.
enum { SCRIPT_DEMOS = 2 };
// The place in this list is the demo number that the "script" statement stores and buildScriptDemo
// takes, where 1 is the one with the second runner. Adding a name means raising SCRIPT_DEMOS and
// teaching buildScriptDemo the new number.
const char *const scriptDemoNames[SCRIPT_DEMOS] = {"near-post", "near-post-follow"};

using bytes::putLE16;
using bytes::putLE32;

// Builds a run script's bytes in memory: 16 bytes of header, a 12-byte lead record at 16, then a
// 28-byte record for each role from 28 on, and after them the points and programs in the order
// they are added. With two roles the first added word lands at 16 + 12 + 56 = 84. Links between
// the pieces are byte offsets, so nothing may be inserted once an offset has been handed out.
struct ScriptBlob {
    // The script's bytes, little-endian whatever the host, because every word goes in through
    // putLE16 or putLE32.
    std::vector<uint8_t> b;
    // Lays out the fixed records, all zero but for the words set below. The number of roles is
    // settled here: role() may only be called for indices below it, since it writes inside these
    // records.
    explicit ScriptBlob(int parts)
    {
        b.assign(16 + 12 + 28 * parts, 0);
        putLE32(&b[0], 16);                    // the lead record
        putLE32(&b[4], 0);                     // the base: the script's start
        putLE32(&b[8], (uint32_t)parts);
        putLE16(&b[12], 1);                    // flip when the reference lies at -x
        putLE16(&b[14], CHOREO_REF_BALL * 4);  // the ball orients the script
        putLE32(&b[16 + 8], 12);               // the roles follow the lead record
        // Each role record carries its own length of 28 in its third word, as the lead record
        // carries its 12, so the records can be walked one after another.
        for (int i = 0; i < parts; i++)
            putLE32(&b[28 + 28 * i + 8], 28);
    }
    // Appends words and returns the byte offset of the first one. The running offset has moved
    // past the end by then, so the start is worked out again from the new size: six words added at
    // 84 make 108 bytes, and 108 - 24 gives 84 back.
    uint32_t add(std::initializer_list<uint32_t> words)
    {
        uint32_t at = (uint32_t)b.size();
        b.resize(at + 4 * words.size());
        for (uint32_t w : words) {
            putLE32(&b[at], w);
            at += 4;
        }
        return (uint32_t)b.size() - 4 * (uint32_t)words.size();
    }
    // Appends one operation: its code, its whole length in bytes, then the operands. Three
    // operands give a length of 8 + 12 = 20. A program is simply the operations added one after
    // another, so its points have to be added before the first operation; a point in between would
    // sit inside the program.
    uint32_t op(int32_t code, std::initializer_list<uint32_t> operands = {})
    {
        uint32_t at = add({(uint32_t)code, 8 + 4 * (uint32_t)operands.size()});
        if (operands.size())
            add(operands);
        return at;
    }
    // A point: (x, z) from the reference `anchor` of the attacked goal.
    uint32_t point(int anchor, int32_t x, int32_t z)
    {
        // Six words, 24 bytes. The anchor shares the second word's high half with a low bit set,
        // as anchor * 4 + 1. Negative coordinates go in as two's complement through the cast.
        return add({0, (uint32_t)(uint16_t)(anchor * 4 + 1) << 16, 1, (uint32_t)x, (uint32_t)z, 0});
    }
    // A run to a point chain (absolute steps), with a curve.
    uint32_t run(uint32_t chain, int16_t curve)
    {
        // The curve fills the high half of the first operand and a 1 the low half. The curve is
        // cast to 16 unsigned bits first, so that a negative one does not spread into the rest of
        // the word. The chain is passed as the offset from the script's start that point()
        // returned.
        return op(CHOREO_OP_MOVE, {1u | ((uint32_t)(uint16_t)curve << 16), 1, chain});
    }
    // The program's offset is stored relative to the lead record at byte 16, not to the script's
    // start: a program at 180 is written as 164.
    void lead(uint32_t program) { putLE32(&b[16], program - 16); }
    // Fills the record of role i at 28 + 28 * i. The program is stored relative to that record
    // while the chain of start points stays relative to the script's start. For role 1 the record
    // lies at 56, so a program at 256 is written as 200.
    void role(int i, uint32_t chain, uint32_t program)
    {
        const uint32_t r = 28 + 28 * (uint32_t)i;
        putLE32(&b[r], program - r);
        putLE32(&b[r + 16], chain);
        putLE32(&b[r + 20], 1); // absolute steps
    }
};

// Adds the four points first, then the lead's program, then each runner's, and links the programs
// into the records last, when their offsets are known. For the demo with two runners the points
// lie at 84, 108, 132 and 156, the lead's program at 180, the first runner's at 208 and the
// second's at 256.
std::vector<uint8_t> buildScriptDemo(int demo)
{
    const bool follow = demo == 1;
    // The count given here must match the role() calls below: one for each runner.
    ScriptBlob s(follow ? 2 : 1);
    // Where the runners start from: the player nearest each point is bound.
    const uint32_t firstFrom = s.point(CHOREO_REF_GOAL_CENTRE, -250, -760);
    // Where the first runner ends: near the post, while he is picked by his nearness to the point
    // before it.
    const uint32_t firstTo = s.point(CHOREO_REF_GOAL_POST, -30, -70);
    // Both points of the second runner are added for either demo. With one runner no record refers
    // to them, so they are only unused bytes in the script.
    const uint32_t secondFrom = s.point(CHOREO_REF_GOAL_CENTRE, 300, -1100);
    const uint32_t secondTo = s.point(CHOREO_REF_GOAL_CENTRE, 0, -576);
    // The lead waits on one bit for each runner: 3 for two runners, 1 for one. Waiting for a
    // runner who has no record would keep the script from ending.
    s.lead(s.op(CHOREO_OP_WAIT_DONE, {follow ? 3u : 1u}));
    s.op(CHOREO_OP_MARK_DONE);
    s.op(CHOREO_OP_FINISH);
    // The offset of the first operation stands for the whole program, since the operations that
    // follow are appended straight after it.
    const uint32_t first = s.run(firstTo, 120);
    s.op(CHOREO_OP_RAISE, {1});
    s.op(CHOREO_OP_MARK_DONE);
    s.op(CHOREO_OP_FINISH);
    s.role(0, firstFrom, first);
    if (follow) {
        // The second runner's program opens with the wait for signal 1, the same number that the
        // first runner raises after his run. That pairing is what makes him leave later than the
        // first.
        const uint32_t second = s.op(CHOREO_OP_WAIT_SIGNALS, {1});
        s.run(secondTo, 0);
        s.op(CHOREO_OP_MARK_DONE);
        s.op(CHOREO_OP_FINISH);
        s.role(1, secondFrom, second);
    }
    // The bytes are copied out to the caller, who must keep them for as long as the registered
    // script is used.
    return s.b;
}

// ---- the scenario ----

struct PlayerSetup {
    // Set by "at". Without it setUpMatch starts the player on his formation target, so x and z
    // mean something only when this is true.
    bool placed = false;
    int x = 0, z = 0;
    // Written to every one of the player's grades. With invented sides it always applies, 3 unless
    // given; with database teams it applies only if hasGrade is set, so that the team's own grades
    // survive.
    int grade = 3;
    bool hasGrade = false;
    // The controller slot that drives him, or AI_NONE for the computer. The parser keeps a slot
    // from being given to two players.
    int controller = AI_NONE;
    // His first action. A value below zero falls back to the scenario's "all" action, and if that
    // is missing too, no action is set for him.
    int action = -1;
    int32_t param1 = 0, param2 = 0;
    // Fixes his formation target instead of moving him, but a player without "at" also starts
    // there, since the start place is read after the target is fixed.
    bool hasTarget = false;
    int targetX = 0, targetZ = 0;
    // Kept apart from the heading because 0 is a heading in its own right; without "face" he keeps
    // the heading that the team start and placing left him.
    bool hasFace = false;
    int face = 0;
};

// The command of a timed line. A new one needs a branch under "at" in Parser::statement to fill a
// Timed, and a case in runTimed to carry it out.
enum class Cmd {
    PLAY, ACTION, END, HOLD, SUSPEND, RESUME, BALL_AT, BALL_LAUNCH, GIVE, KICK, MARK, PAD, AIM, ONETWO, PLACE,
    ROLE, OPTIONS, DISTRIBUTE, RESTART, THROWER, POST, PERIOD, TACKLE_START, FLAG, TACKLE_REPORT, TAKER, CUE,
    SCORE, SHOOTOUT
};

// A pad of a controller slot: "pad SLOT [analog|digital] [stick X Y]
// [second X Y] [buttons N,...] [heading H]", held until the next pad line
// of the slot.
struct PadSetup {
    // The controller slot, also the index into the table of held pads, so a new pad line for a
    // slot replaces the whole earlier pad and not just the parts it names.
    int slot = 0;
    // Analog unless the line says "digital". A digital pad sends only the sign of the first stick,
    // as direction buttons.
    bool analog = true;
    int stickX = 0, stickY = 0, secondX = 0, secondY = 0;
    // "buttons 0,2" becomes 1 + 4 = 5. Bit 8 stays clear because the parser refuses that button.
    unsigned buttons = 0; // bit n: button n (0..9, not 8)
    int heading = 0;
};

// A kick request: "kick N to X Z|pass M [METHOD] [ticks K] [speed V] [class C]
// [family F] [spin S]".
struct KickOrder {
    // Stays -1 for "to X Z". When it is set, x and z are ignored and the target is the receiver's
    // place at the tick of the kick, not at parse time.
    int receiver = -1;     // pass M: the target is M's place, M the receiver
    int x = 0, z = 0;      // to X Z
    int method = KICK_LAUNCH_GROUND;
    // Whether the line gave ticks or speed. Only a given value is passed to the kick request; a
    // needed one that was left out makes the commit fail, and the missing fields are then printed.
    bool hasTicks = false, hasSpeed = false;
    int ticks = 0;
    double speed = 0;
    int kickClass = 1, family = KICK_FAMILY_GROUND_PASS, spin = 0;
};

// One "at" line. Commands share the fields, so what a field holds depends on cmd; the cases of
// runTimed are the place to see which ones a command reads. The tick and command have no default
// and are set by the parser before the line is stored.
struct Timed {
    int tick;
    Cmd cmd;
    // Also carries the team for a restart and the kicker of "by N" after a ball command. Commands
    // for a single player refuse -1 while parsing, so their cases may index with it directly.
    int player = -1; // -1: every player
    // Also the role of a general number: the team to mark, a taker's heading, a tackle mode, a
    // flag bit, an event, a cue or a period.
    int value = 0;   // action, play state or hold ticks
    // Also the two sides' goals for "score" and "shootout".
    int x = 0, z = 0; // place
    // The "run" and "force" words of an action. A flag line stores its on or off in runNow, and a
    // shoot-out line stores "decided" in force.
    bool runNow = false, force = false;
    int32_t param1 = 0, param2 = 0;
    // Laid out as for the starting ball: place, velocity, spin. A restart uses only the first and
    // third entries, for x and z.
    double ball[7] = {};
    KickOrder kick;
    PadSetup pad;
    int aim[2] = {};     // aim: heading, frames
    int oneTwo[3] = {};  // onetwo: wall player, return x, z
    int role[2] = {};    // role: team, role slot
    int tackle[4] = {};  // tackle: victim, from behind, sliding, foul intent
    // The payload in order, empty for an event that is posted with none.
    std::vector<int32_t> words; // post: the payload words
};

// Everything a scenario text says, filled by Parser and read by setUpMatch and main. Its defaults
// are a full-sided match in play, with the ball at rest on the centre spot and no first actions.
struct Scenario {
    std::string name;
    int playState = PLAYSTATE_IN_PLAY;
    // Indexed by the player number 0..21: the first eleven are team 0's, the rest team 1's, the
    // goalkeepers being 0 and 11.
    PlayerSetup players[AI_PLAYERS];
    // First action of each player who has none of his own; its parameters are always 0.
    int allAction = -1;
    bool ballLaunch = false;
    double ball[7] = {}; // x y z [vx vy vz spin]
    std::vector<Timed> timed;
    bool reportTargets = false;
    bool reportMarks = false;
    bool reportRestart = false;
    int onPitch = AI_TEAM_PLAYERS; // players of each side on the pitch
    // Both must be given for the database to be used, which the parser ensures by taking the two
    // together and refusing 0.
    int teams[2] = {0, 0}; // database teams of the two sides; 0: a default 4-4-2 side
    // Configuration values set after the game's own ("set KEY VALUE").
    std::vector<std::pair<std::string, int>> settings;
    // The same seed and text give the same random draws, so a scenario that hangs on a guess, such
    // as the penalty save, names the seed it was set up with.
    uint32_t seed = 1; // the match generator's seed ("seed N")
    int clockSeconds = 0; // the period's time at the start ("clock M:SS")
    int restartTeam = 0; // the team a restart state at the start is for ("restart-team N")
    bool traceSteps = false; // "trace steps": the sub-steps of every action
    // "rules": the rules, the referee and the placeholder director run the
    // match flow (out of play, goals, whistles, restart set-ups).
    bool rules = false;
    // "practice TYPE N0 K0 N1 K1": a set-piece practice of computer teams.
    int practiceType = -1;
    // In the order of the statement: team 0's outfield players and keeper, then team 1's.
    int practiceTeams[4] = {};
    // "script NAME TEAM": a built-in run script started for the team.
    int scriptDemo = -1;
    // The attacking team of the script, read only when scriptDemo is not negative.
    int scriptTeam = 0;
};

// A name paired with its number, for lookups by a plain walk through a short table.
struct NamedValue {
    const char *name;
    int value;
};

// Used in both directions: names to numbers while parsing, numbers to names for the trace. A state
// missing here can still be given by its number, but it is printed as "?".
const NamedValue playStates[] = {
    {"KICK_OFF", PLAYSTATE_KICK_OFF},       {"THROW_IN", PLAYSTATE_THROW_IN},
    {"CORNER_KICK", PLAYSTATE_CORNER_KICK}, {"GOAL_KICK", PLAYSTATE_GOAL_KICK},
    {"PENALTY_KICK", PLAYSTATE_PENALTY_KICK}, {"FREE_KICK", PLAYSTATE_FREE_KICK},
    {"SHOOTOUT_KICK", PLAYSTATE_SHOOTOUT_KICK}, {"SHOOTOUT_TAKEN", PLAYSTATE_SHOOTOUT_TAKEN},
    {"STOPPED", PLAYSTATE_STOPPED},         {"IN_PLAY", PLAYSTATE_IN_PLAY},
    {"BOOKING", PLAYSTATE_BOOKING},         {"OFFSIDE", PLAYSTATE_OFFSIDE},
    {"PERIOD_START", PLAYSTATE_PERIOD_START}, {"CELEBRATION", PLAYSTATE_CELEBRATION},
    {"REFEREE_WALK", PLAYSTATE_REFEREE_WALK}, {"GOAL_KICK_DUE", PLAYSTATE_GOAL_KICK_DUE},
};

// The cast to unsigned char matters: toupper is undefined for negative values, which a plain char
// holds for bytes above 127.
std::string upper(std::string s)
{
    for (char &c : s)
        c = (char)std::toupper((unsigned char)c);
    return s;
}

// Takes the whole string or nothing: "12" passes, "12x" and "" do not, and neither does a number
// outside low..high, both ends included. The result is written only on success, so a default in
// the target survives a refusal.
bool toInt(const std::string &s, long low, long high, int *out)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end || v < low || v > high)
        return false;
    *out = (int)v;
    return true;
}

// As toInt, for decimals. strtod also accepts "inf" and "nan", so those are refused by name of
// their value, and the size limit of 100000 keeps later steps in a known range.
bool toNumber(const std::string &s, double *out)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    if (*end || !std::isfinite(v) || std::fabs(v) > 100000)
        return false;
    *out = v;
    return true;
}

// An action by constant ("ACTION_CHASE_BALL" or "CHASE_BALL") or number.
int parseAction(const std::string &word)
{
    // A number within the table is taken first. Otherwise the word is put into capitals and given
    // its prefix, so "chase_ball", "CHASE_BALL" and "ACTION_CHASE_BALL" all find the same row.
    int n;
    if (toInt(word, 0, ACTION_COUNT - 1, &n))
        return n;
    std::string w = upper(word);
    if (w.rfind("ACTION_", 0) != 0)
        w = "ACTION_" + w;
    for (int a = 0; a < ACTION_COUNT; a++)
        if (w == PlayerActionTable[a].constant)
            return a;
    // The other names of five actions.
    static const NamedValue aliases[] = {
        {"ACTION_AERIAL_CHALLENGE", ACTION_AERIAL_CHALLENGE}, {"ACTION_CONTROL_BALL", ACTION_CONTROL_BALL},
        {"ACTION_SETTLE_BALL", ACTION_SETTLE_BALL},           {"ACTION_FOLLOW_PASS", ACTION_FOLLOW_PASS},
        {"ACTION_DEKE_RUN", ACTION_DEKE_RUN},
    };
    // Tried only after the table's own constants, so an alias never hides a row's name. The result
    // is -1 when neither knows the word.
    for (const NamedValue &a : aliases)
        if (w == a.name)
            return a.value;
    return -1;
}

// Accepts a number 0..63 even if no name is known for it, or a name with or without its prefix, in
// any case. The prefix is ten characters long, which is what the cut below removes. The result is
// -1 for an unknown name.
int parsePlayState(const std::string &word)
{
    int n;
    if (toInt(word, 0, 63, &n))
        return n;
    std::string w = upper(word);
    if (w.rfind("PLAYSTATE_", 0) == 0)
        w = w.substr(10);
    for (const NamedValue &p : playStates)
        if (w == p.name)
            return p.value;
    return -1;
}

// The reverse lookup for printing. It always returns text that can be printed, so callers need no
// test.
const char *playStateName(int state)
{
    for (const NamedValue &p : playStates)
        if (p.value == state)
            return p.name;
    return "?";
}

// Reads a scenario text line by line. parse() cuts a line into words, statement() chooses by the
// first word, and the Args methods read the longer tails. Each returns false through fail(), and
// the first failure ends the parse, so a Scenario is fit for use only when parse() has returned
// true.
struct Parser {
    std::string source;
    // Counted from 1 over all lines, empty ones and comments included, so that it matches an
    // editor.
    int line = 0;
    // Empty until the first failure; then "source:line: what", ready for main to print.
    std::string error;

    // Always returns false, so that a caller can report and leave in one statement. An error
    // already set is kept, because the innermost cause is reported first.
    bool fail(const std::string &what)
    {
        if (error.empty())
            error = source + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    // "ACTION [p1 [p2]] [run] [force]" from word i on.
    bool actionArgs(const std::vector<std::string> &w, size_t i, int *action, int32_t *p1, int32_t *p2, bool *run,
                    bool *force)
    {
        // Reads an action and its tail. A null run or force pointer means that the word is not
        // allowed here: "all" and "player" lines pass null, so "run" in them is reported as
        // unexpected.
        if (i >= w.size())
            return fail("an action is missing");
        *action = parseAction(w[i]);
        if (*action < 0)
            return fail("unknown action \"" + w[i] + "\"");
        // Counts the numbers seen. The first goes to p1, the second to p2, and a third is refused.
        // They may stand before or after "run" and "force", since only the numbers' own order
        // counts.
        int params = 0;
        for (i++; i < w.size(); i++) {
            int v;
            if (w[i] == "run" && run)
                *run = true;
            else if (w[i] == "force" && force)
                *force = true;
            else if (params < 2 && toInt(w[i], -0x7FFFFFFFL, 0x7FFFFFFFL, &v))
                (params++ == 0 ? *p1 : *p2) = v;
            else
                return fail("unexpected \"" + w[i] + "\"");
        }
        return true;
    }

    // "to X Z|pass M [METHOD] [ticks K] [speed V] [class C] [family F] [spin S]" from word i on.
    bool kickArgs(const std::vector<std::string> &w, size_t i, KickOrder *k)
    {
        // The target comes first and is required; everything after it is optional and may come in
        // any order. "pass" needs one word after it and "to" needs two, and the size tests come
        // before the words are read.
        if (i + 1 < w.size() && w[i] == "pass") {
            if (!toInt(w[i + 1], 0, AI_PLAYERS - 1, &k->receiver))
                return fail("\"pass\" takes the receiver 0..21");
            i += 2;
        } else if (i + 2 < w.size() && w[i] == "to") {
            if (!toInt(w[i + 1], -5000, 5000, &k->x) || !toInt(w[i + 2], -5000, 5000, &k->z))
                return fail("\"to\" takes X Z within 5000");
            i += 3;
        } else {
            return fail("\"kick\" needs \"to X Z\" or \"pass M\"");
        }
        // The order is that of the launch method numbers, since the index found is stored as the
        // method. The list must therefore stay as long as KICK_LAUNCH_METHODS.
        static const char *const methods[] = {"lofted", "velocity", "ground", "lob",   "height",
                                              "speed",  "shot",     "bounce", "table"};
        for (; i < w.size(); i++) {
            // Notes that the word was a method, so that the outer loop goes on to the next word; a
            // continue inside the inner loop would only advance that loop. If several methods are
            // given, the last one counts.
            bool named = false;
            for (int m = 0; m < KICK_LAUNCH_METHODS; m++)
                if (w[i] == methods[m]) {
                    k->method = m;
                    named = true;
                }
            if (named)
                continue;
            if (i + 1 >= w.size())
                return fail("unexpected \"" + w[i] + "\"");
            // The key is bound before the index moves, so v is the word after it. The loop's own
            // step then passes over the value.
            const std::string &key = w[i], &v = w[++i];
            if (key == "ticks") {
                if (!toInt(v, 1, 600, &k->ticks))
                    return fail("\"ticks\" is 1..600");
                k->hasTicks = true;
            } else if (key == "speed") {
                // Zero is refused along with negative speeds. The limit of 60 units a tick is the
                // one that ballArgs sets for a launched ball.
                if (!toNumber(v, &k->speed) || k->speed <= 0 || k->speed > 60)
                    return fail("\"speed\" is above 0 and at most 60 units a tick");
                k->hasSpeed = true;
            } else if (key == "class") {
                if (!toInt(v, 0, 255, &k->kickClass))
                    return fail("a kick class is 0..255");
            } else if (key == "family") {
                if (!toInt(v, 0, KICK_FAMILIES - 1, &k->family))
                    return fail("a kick family is 0..13");
            } else if (key == "spin") {
                if (!toInt(v, -30000, 30000, &k->spin))
                    return fail("a spin is -30000..30000");
            } else {
                return fail("unexpected \"" + key + "\"");
            }
        }
        return true;
    }

    bool padArgs(const std::vector<std::string> &w, size_t i, PadSetup *p)
    {
        // Reads the slot, then options in any order. What a line leaves out falls back to the
        // default pad, so "pad 0" alone means centred sticks and no buttons, which is how a
        // scenario lets go of everything.
        if (i >= w.size() || !toInt(w[i], 0, CONTROL_SLOTS - 1, &p->slot))
            return fail("\"pad\" needs a controller slot 0..19");
        for (i++; i < w.size();) {
            const std::string &k = w[i];
            if (k == "analog" || k == "digital") {
                p->analog = k == "analog";
                i++;
            } else if ((k == "stick" || k == "second") && i + 2 < w.size()) {
                // One branch serves both sticks by pointing at the pair that the word names.
                int *x = k == "stick" ? &p->stickX : &p->secondX, *y = k == "stick" ? &p->stickY : &p->secondY;
                if (!toInt(w[i + 1], -127, 127, x) || !toInt(w[i + 2], -127, 127, y))
                    return fail("\"" + k + "\" takes X Y, each -127..127");
                i += 3;
            } else if (k == "buttons" && i + 1 < w.size()) {
                // A comma is added so that the last number is closed like the others: "1,6" is
                // read as "1,6,", giving the pieces "1" and "6". An empty piece, as in "1,,6", is
                // refused by toInt.
                std::string list = w[i + 1] + ",";
                for (size_t a = 0, c; (c = list.find(',', a)) != std::string::npos; a = c + 1) {
                    int b;
                    if (!toInt(list.substr(a, c - a), 0, 9, &b) || b == 8)
                        return fail("buttons are 0..7 and 9, separated by commas");
                    // Added to what is there, so two "buttons" groups in one line are joined.
                    p->buttons |= 1u << b;
                }
                i += 2;
            } else if (k == "heading" && i + 1 < w.size()) {
                if (!toInt(w[i + 1], -1023, 1023, &p->heading))
                    return fail("a heading is -1023..1023");
                i += 2;
            } else {
                return fail("unexpected \"" + k + "\" in a pad line");
            }
        }
        return true;
    }

    bool ballArgs(const std::vector<std::string> &w, size_t i, bool *launch, double *ball)
    {
        // Reads "at" with three numbers or "launch" with six or seven. The words are counted
        // before any is read, so an extra or missing number is reported as the wrong form and not
        // as a bad number.
        if (i >= w.size())
            return fail("\"ball\" needs \"at X Y Z\" or \"launch X Y Z VX VY VZ [SPIN]\"");
        *launch = w[i] == "launch";
        if (!*launch && w[i] != "at")
            return fail("\"ball\" needs \"at\" or \"launch\"");
        // The numbers after the word at i: for "ball launch -900 0 0 10 0 0" there are 8 - 1 - 1 =
        // 6, a launch without spin.
        size_t need = *launch ? 6 : 3, n = w.size() - i - 1;
        if (n < need || n > (*launch ? 7u : 3u))
            return fail(*launch ? "\"ball launch\" takes X Y Z VX VY VZ [SPIN]" : "\"ball at\" takes X Y Z");
        // Cleared first, so that a launch without spin has spin 0 and a ball at rest has no
        // velocity, even when an earlier "ball" line had set them.
        for (size_t k = 0; k < 7; k++)
            ball[k] = 0;
        for (size_t k = 0; k < n; k++)
            if (!toNumber(w[i + 1 + k], &ball[k]))
                return fail("bad number \"" + w[i + 1 + k] + "\"");
        // Entries 3 to 5 are the velocity. For a ball at rest they are 0 and pass.
        for (int k = 3; k < 6; k++)
            if (std::fabs(ball[k]) > 60)
                return fail("a ball velocity is out of range");
        return true;
    }

    // Everything from '#' on is dropped before the line is cut at white space, so a comment may
    // follow a statement and indentation does not matter. Stops at the first bad line.
    bool parse(const std::string &text, Scenario *s)
    {
        std::istringstream in(text);
        std::string raw;
        while (std::getline(in, raw)) {
            line++;
            size_t hash = raw.find('#');
            if (hash != std::string::npos)
                raw.resize(hash);
            std::istringstream ws(raw);
            std::vector<std::string> w;
            for (std::string t; ws >> t;)
                w.push_back(t);
            if (w.empty())
                continue;
            if (!statement(w, s))
                return false;
        }
        return true;
    }

    // One line's words, the first naming the statement. Settings overwrite what an earlier line
    // gave, player lines build on each other, and "at" lines are queued in the order written.
    bool statement(const std::vector<std::string> &w, Scenario *s)
    {
        const std::string &k = w[0];
        // The state is stored and tested in one step. A failed lookup leaves -1 in the scenario,
        // which does no harm since the parse ends there.
        if (k == "play") {
            if (w.size() != 2 || (s->playState = parsePlayState(w[1])) < 0)
                return fail("\"play\" takes one play state");
            return true;
        }
        if (k == "ball")
            return ballArgs(w, 1, &s->ballLaunch, s->ball);
        if (k == "all") {
            int32_t p1 = 0, p2 = 0;
            if (w.size() != 2)
                return fail("\"all\" takes one action");
            return actionArgs(w, 1, &s->allAction, &p1, &p2, nullptr, nullptr);
        }
        if (k == "player") {
            int n;
            if (w.size() < 2 || !toInt(w[1], 0, AI_PLAYERS - 1, &n))
                return fail("\"player\" needs a player 0..21");
            // A reference into the scenario, so that a second line for the same player changes
            // only the parts it names and keeps the rest.
            PlayerSetup &p = s->players[n];
            // Each branch moves the index past the words it used. The branches that also test the
            // number of words fall through to "unexpected" when a value is missing.
            for (size_t i = 2; i < w.size();) {
                if (w[i] == "at" && i + 2 < w.size()) {
                    if (!toInt(w[i + 1], -5000, 5000, &p.x) || !toInt(w[i + 2], -5000, 5000, &p.z))
                        return fail("\"at\" takes X Z within 5000");
                    p.placed = true;
                    i += 3;
                } else if (w[i] == "target") {
                    if (i + 2 >= w.size() || !toInt(w[i + 1], -5000, 5000, &p.targetX) ||
                        !toInt(w[i + 2], -5000, 5000, &p.targetZ))
                        return fail("\"target\" takes X Z within 5000");
                    p.hasTarget = true;
                    i += 3;
                } else if (w[i] == "face" && i + 1 < w.size()) {
                    if (!toInt(w[i + 1], -1023, 1023, &p.face))
                        return fail("a heading is -1023..1023");
                    p.hasFace = true;
                    i += 2;
                } else if (w[i] == "grade" && i + 1 < w.size()) {
                    if (!toInt(w[i + 1], 0, 6, &p.grade))
                        return fail("a grade is 0..6");
                    p.hasGrade = true;
                    i += 2;
                } else if (w[i] == "controller" && i + 1 < w.size()) {
                    if (!toInt(w[i + 1], -1, 19, &p.controller))
                        return fail("a controller is -1 (computer) or 0..19");
                    // A controller drives one player at a time. The computer's -1 is let through,
                    // since any number of players may have it. The test sees only the lines read
                    // so far, which is enough because the later of two clashing lines is caught.
                    for (int o = 0; o < AI_PLAYERS; o++)
                        if (o != n && p.controller >= 0 && s->players[o].controller == p.controller)
                            return fail("controller " + w[i + 1] + " already drives player " + std::to_string(o));
                    i += 2;
                } else if (w[i] == "action") {
                    // An action takes the rest of the line as its parameters, so it has to come
                    // last: "controller 0 action CORNER_TAKER" works, the other way round is
                    // refused.
                    return actionArgs(w, i + 1, &p.action, &p.param1, &p.param2, nullptr, nullptr);
                } else {
                    return fail("unexpected \"" + w[i] + "\"");
                }
            }
            return true;
        }
        if (k == "set") {
            int v;
            if (w.size() != 3 || !toInt(w[2], -1000000, 1000000, &v))
                return fail("\"set\" takes a key and a whole number");
            // The key is not checked here. The pairs are kept in order and applied after the
            // settings file is read, one after the other.
            s->settings.emplace_back(w[1], v);
            return true;
        }
        if (k == "clock") {
            int m = 0, sec = 0;
            char tail = 0;
            // The extra character field catches trailing text: "12:00" fills two fields and
            // passes, "12:00x" fills three and is refused. 12:00 is stored as 720 seconds.
            if (w.size() != 2 || std::sscanf(w[1].c_str(), "%d:%d%c", &m, &sec, &tail) != 2 || m < 0 || m > 44 ||
                sec < 0 || sec > 59)
                return fail("\"clock\" takes the period's time M:SS, 0:00..44:59");
            s->clockSeconds = m * 60 + sec;
            return true;
        }
        if (k == "seed") {
            int v;
            if (w.size() != 2 || !toInt(w[1], 0, 0x7FFFFFFFL, &v))
                return fail("\"seed\" takes a whole number 0..2147483647");
            s->seed = (uint32_t)v;
            return true;
        }
        if (k == "restart-team") {
            if (w.size() != 2 || !toInt(w[1], 0, 1, &s->restartTeam))
                return fail("\"restart-team\" takes the team 0 or 1");
            return true;
        }
        if (k == "trace") {
            if (w.size() != 2 || w[1] != "steps")
                return fail("\"trace\" takes \"steps\"");
            s->traceSteps = true;
            return true;
        }
        if (k == "teams") {
            // The ids start at 1 because 0 in the scenario stands for an invented side.
            if (w.size() != 3 || !toInt(w[1], 1, 65535, &s->teams[0]) || !toInt(w[2], 1, 65535, &s->teams[1]))
                return fail("\"teams\" takes the database ids of the home and the away team");
            return true;
        }
        if (k == "report") {
            // Each report has its own switch, so several "report" lines add up.
            if (w.size() != 2 || (w[1] != "targets" && w[1] != "marks" && w[1] != "restart"))
                return fail("\"report\" takes \"targets\", \"marks\" or \"restart\"");
            (w[1] == "targets" ? s->reportTargets : w[1] == "marks" ? s->reportMarks : s->reportRestart) = true;
            return true;
        }
        if (k == "rules") {
            if (w.size() != 1)
                return fail("\"rules\" takes nothing");
            s->rules = true;
            return true;
        }
        if (k == "practice") {
            // The index is the practice type number handed to PRACTICE_start, so the order must
            // stay as it is. The line's length is part of the loop's condition below: with a wrong
            // count no type is found, and the test after it fails before any missing word is read.
            static const char *const types[] = {"corners", "free-kicks", "kick-offs", "penalties", "throw-ins"};
            s->practiceType = -1;
            for (int t = 0; t < PRACTICE_TYPES && w.size() == 6; t++)
                if (w[1] == types[t])
                    s->practiceType = t;
            if (s->practiceType < 0 || !toInt(w[2], 0, 10, &s->practiceTeams[0]) ||
                !toInt(w[3], 0, 1, &s->practiceTeams[1]) || !toInt(w[4], 0, 10, &s->practiceTeams[2]) ||
                !toInt(w[5], 0, 1, &s->practiceTeams[3]))
                return fail("\"practice\" takes corners, free-kicks, kick-offs, penalties or throw-ins, then each "
                            "team's outfield players 0..10 and keeper 0 or 1");
            // A practice cannot go on without the rules, which score each attempt and lead to the
            // next, so they are switched on here without a "rules" line.
            s->rules = true;
            // Both sides start with the larger of the two head counts: "4 1 4 1" gives 5 a side.
            // It is raised to at least 1, since a side of nobody is outside what "onpitch" allows.
            const int n0 = s->practiceTeams[0] + s->practiceTeams[1], n1 = s->practiceTeams[2] + s->practiceTeams[3];
            s->onPitch = n0 > n1 ? n0 : n1;
            if (s->onPitch < 1)
                s->onPitch = 1;
            return true;
        }
        if (k == "script") {
            s->scriptDemo = -1;
            // As for the practice types, a wrong number of words leaves the demo at -1, and the
            // test after the loop then fails before it reads the team.
            for (int d = 0; d < SCRIPT_DEMOS && w.size() == 3; d++)
                if (w[1] == scriptDemoNames[d])
                    s->scriptDemo = d;
            if (s->scriptDemo < 0 || !toInt(w[2], 0, 1, &s->scriptTeam))
                return fail("\"script\" takes near-post or near-post-follow, then the team 0 or 1");
            return true;
        }
        if (k == "onpitch") {
            if (w.size() != 2 || !toInt(w[1], 1, AI_TEAM_PLAYERS, &s->onPitch))
                return fail("\"onpitch\" takes the players of each side on the pitch, 1..11");
            return true;
        }
        if (k == "at") {
            Timed t;
            if (w.size() < 3 || !toInt(w[1], 0, 1000000, &t.tick))
                return fail("\"at\" needs a tick and a command");
            const std::string &c = w[2];
            // Reads a player or "all" into t.player. "all" is stored as -1 and counts as success,
            // so a command meant for one player must also test t.player below 0; "action" and
            // "end" do not and so accept "all".
            auto who = [&](size_t i) {
                if (i < w.size() && w[i] == "all") {
                    t.player = -1;
                    return true;
                }
                return i < w.size() && toInt(w[i], 0, AI_PLAYERS - 1, &t.player);
            };
            if (c == "play") {
                t.cmd = Cmd::PLAY;
                if (w.size() != 4 || (t.value = parsePlayState(w[3])) < 0)
                    return fail("\"play\" takes one play state");
            } else if (c == "action") {
                t.cmd = Cmd::ACTION;
                if (!who(3))
                    return fail("\"action\" needs a player 0..21 or \"all\"");
                // The action starts at the fifth word, after "at", the tick, "action" and the
                // player. Here "run" and "force" are allowed, unlike in the lines that set up the
                // start.
                if (!actionArgs(w, 4, &t.value, &t.param1, &t.param2, &t.runNow, &t.force))
                    return false;
            } else if (c == "end") {
                t.cmd = Cmd::END;
                if (w.size() != 4 || !who(3))
                    return fail("\"end\" needs a player 0..21 or \"all\"");
            } else if (c == "hold") {
                t.cmd = Cmd::HOLD;
                if (w.size() != 5 || !who(3) || t.player < 0 || !toInt(w[4], 0, 100000, &t.value))
                    return fail("\"hold\" takes a player and the hold ticks");
            } else if (c == "restart") {
                // "restart STATE TEAM at X Z": the rules' set-up of a restart.
                t.cmd = Cmd::RESTART;
                // The team goes into t.player, and x and z into the first and third ball entries,
                // where the restart case of runTimed picks them up.
                if (w.size() != 8 || (t.value = parsePlayState(w[3])) < 0 || !toInt(w[4], 0, 1, &t.player) ||
                    w[5] != "at" || !toNumber(w[6], &t.ball[0]) || !toNumber(w[7], &t.ball[2]))
                    return fail("\"restart\" takes a play state, the team 0 or 1 and \"at X Z\"");
            } else if (c == "mark") {
                t.cmd = Cmd::MARK;
                if (w.size() != 4 || !toInt(w[3], 0, 1, &t.value))
                    return fail("\"mark\" takes the team 0 or 1");
            } else if (c == "place") {
                t.cmd = Cmd::PLACE;
                if (w.size() != 6 || !who(3) || t.player < 0 || !toInt(w[4], -5000, 5000, &t.x) ||
                    !toInt(w[5], -5000, 5000, &t.z))
                    return fail("\"place\" takes a player 0..21 and X Z within 5000");
            } else if (c == "taker") {
                // "taker N [HEADING]": the restart's taker made as a taker
                // action makes him, the restart window opened.
                t.cmd = Cmd::TAKER;
                // 1024 marks "no heading given"; runTimed then takes the player's own desired
                // heading. Writing 1024 in the line means the same.
                t.value = 1024;
                if ((w.size() != 4 && w.size() != 5) || !who(3) || t.player < 0 ||
                    (w.size() == 5 && !toInt(w[4], -1024, 1024, &t.value)))
                    return fail("\"taker\" takes a player 0..21 and a heading -1024..1024");
            } else if (c == "thrower") {
                t.cmd = Cmd::THROWER;
                if (w.size() != 4 || !who(3) || t.player < 0)
                    return fail("\"thrower\" takes a player 0..21");
            } else if (c == "give") {
                t.cmd = Cmd::GIVE;
                if (w.size() != 4 || !who(3) || t.player < 0)
                    return fail("\"give\" takes a player 0..21");
            } else if (c == "kick") {
                t.cmd = Cmd::KICK;
                if (w.size() < 4 || !who(3) || t.player < 0)
                    return fail("\"kick\" takes a player 0..21");
                if (!kickArgs(w, 4, &t.kick))
                    return false;
            } else if (c == "pad") {
                t.cmd = Cmd::PAD;
                if (!padArgs(w, 3, &t.pad))
                    return false;
            } else if (c == "aim") {
                t.cmd = Cmd::AIM;
                if (w.size() != 6 || !who(3) || t.player < 0 || !toInt(w[4], -1024, 1024, &t.aim[0]) ||
                    !toInt(w[5], 1, 100000, &t.aim[1]))
                    return fail("\"aim\" takes a player, a heading -1024..1024 and the frames it is held");
            } else if (c == "onetwo") {
                t.cmd = Cmd::ONETWO;
                if (w.size() != 7 || !who(3) || t.player < 0 || !toInt(w[4], 0, AI_PLAYERS - 1, &t.oneTwo[0]) ||
                    !toInt(w[5], -5000, 5000, &t.oneTwo[1]) || !toInt(w[6], -5000, 5000, &t.oneTwo[2]))
                    return fail("\"onetwo\" takes the runner, the wall player and the return point X Z");
                // A wall player must be somebody else in the runner's team. Dividing by eleven
                // gives the team: 7 and 9 both give 0, while 18 gives 1.
                if (t.oneTwo[0] == t.player ||
                    t.oneTwo[0] / AI_TEAM_PLAYERS != t.player / AI_TEAM_PLAYERS)
                    return fail("\"onetwo\": the wall player is another player of the runner's team");
            } else if (c == "role") {
                t.cmd = Cmd::ROLE;
                // Slots below 11 hold the team's own players, as setUpMatch fills them, so only
                // the role slots above them may be changed. A player of -1 empties the slot.
                if (w.size() != 6 || !toInt(w[3], 0, 1, &t.role[0]) || !toInt(w[4], 11, ROLE_SLOTS - 1, &t.role[1]) ||
                    !toInt(w[5], -1, AI_PLAYERS - 1, &t.player))
                    return fail("\"role\" takes the team 0 or 1, a role slot 11..31 and a player 0..21 (-1 none)");
            } else if (c == "options" || c == "distribute") {
                t.cmd = c == "options" ? Cmd::OPTIONS : Cmd::DISTRIBUTE;
                if (w.size() != 4 || !who(3) || t.player < 0)
                    return fail("\"" + c + "\" takes a player 0..21");
            } else if (c == "start-tackle") {
                // "start-tackle N standing|sliding|choose": a tackle as its
                // callers start it.
                t.cmd = Cmd::TACKLE_START;
                // The index is the mode passed to TACKLE_start. The empty third name keeps
                // "choose" at 3 and is skipped in the search, so it cannot be typed.
                static const char *const modes[] = {"standing", "sliding", "", "choose"};
                t.value = -1;
                for (int m = 0; m < 4 && w.size() == 5; m++)
                    if (*modes[m] && w[4] == modes[m])
                        t.value = m;
                if (w.size() != 5 || !who(3) || t.player < 0 || t.value < 0)
                    return fail("\"start-tackle\" takes a player 0..21 and standing, sliding or choose");
            } else if (c == "flag") {
                // "flag N BIT on|off": a bit of the player's flags word (bit
                // 15: the skill button held).
                t.cmd = Cmd::FLAG;
                if (w.size() != 6 || !who(3) || t.player < 0 || !toInt(w[4], 0, 31, &t.value) ||
                    (w[5] != "on" && w[5] != "off"))
                    return fail("\"flag\" takes a player 0..21, a bit 0..31 and on or off");
                // On or off travels in runNow, since a flag line has no other use for it.
                t.runNow = w[5] == "on";
            } else if (c == "tackle") {
                // "tackle A B [behind] [slide] [intent N]": A's tackle on B
                // reported to the referee.
                t.cmd = Cmd::TACKLE_REPORT;
                if (w.size() < 5 || !who(3) || t.player < 0 || !toInt(w[4], 0, AI_PLAYERS - 1, &t.tackle[0]) ||
                    t.tackle[0] == t.player)
                    return fail("\"tackle\" takes the tackler and another player 0..21");
                // Notes whether the line gave an intent, because 0 is a value that may be asked
                // for and cannot stand for "not given".
                bool intent = false;
                for (size_t i = 5; i < w.size(); i++) {
                    if (w[i] == "behind") {
                        t.tackle[1] = 1;
                    } else if (w[i] == "slide") {
                        t.tackle[2] = 1;
                    } else if (w[i] == "intent" && i + 1 < w.size()) {
                        if (!toInt(w[++i], 0, 1000, &t.tackle[3]))
                            return fail("\"intent\" takes 0..1000");
                        intent = true;
                    } else {
                        return fail("unexpected \"" + w[i] + "\" in a tackle line");
                    }
                }
                // As the tackle actions report it: the tackle type is the intent.
                if (!intent)
                    t.tackle[3] = t.tackle[2];
            } else if (c == "suspend" || c == "resume") {
                t.cmd = c == "suspend" ? Cmd::SUSPEND : Cmd::RESUME;
                if (w.size() != 3)
                    return fail("\"" + c + "\" takes nothing");
            } else if (c == "post") {
                // "post EVENT [W0 W1 ...]": the event by name or number with
                // its payload words (player references are 0..21, -1 none).
                t.cmd = Cmd::POST;
                if (w.size() < 4)
                    return fail("\"post\" takes an event and its payload words");
                // Three tries: the name as given, then with the prefix put before it, then as a
                // number within the event range. The name is looked up in capitals, so "offside"
                // and "EVENT_OFFSIDE" give the same event.
                std::string name = upper(w[3]);
                t.value = EVENT_idOf(name.c_str());
                if (t.value < 0 && name.rfind("EVENT_", 0) != 0)
                    t.value = EVENT_idOf(("EVENT_" + name).c_str());
                if (t.value < 0 && !toInt(w[3], 0, EVENT_COUNT - 1, &t.value))
                    return fail("\"post\": no event \"" + w[3] + "\"");
                // Four words come before the payload. The limit of 25 is also the number of words
                // that onEvent prints.
                if (w.size() - 4 > 25)
                    return fail("\"post\" takes at most 25 payload words");
                for (size_t i = 4; i < w.size(); i++) {
                    int v;
                    if (!toInt(w[i], -2147483647L - 1, 2147483647L, &v))
                        return fail("\"post\": \"" + w[i] + "\" is no payload word");
                    t.words.push_back(v);
                }
            } else if (c == "cue") {
                t.cmd = Cmd::CUE;
                if (w.size() != 4 || !toInt(w[3], 1, 23, &t.value))
                    return fail("\"cue\" takes a cut-scene's commentary cue 1..23");
            } else if (c == "score") {
                t.cmd = Cmd::SCORE;
                if (w.size() != 5 || !toInt(w[3], 0, 99, &t.x) || !toInt(w[4], 0, 99, &t.z))
                    return fail("\"score\" takes the two sides' goals, each 0..99");
            } else if (c == "shootout") {
                // "shootout A B [decided]": the shoot-out's goals so far, and
                // whether the rules have marked it decided.
                t.cmd = Cmd::SHOOTOUT;
                if ((w.size() != 5 && w.size() != 6) || !toInt(w[3], 0, 30, &t.x) || !toInt(w[4], 0, 30, &t.z) ||
                    (w.size() == 6 && w[5] != "decided"))
                    return fail("\"shootout\" takes the two sides' goals, each 0..30, and \"decided\" or nothing");
                // The length has been checked above, so six words can only mean that "decided" was
                // given.
                t.force = w.size() == 6;
            } else if (c == "period") {
                t.cmd = Cmd::PERIOD;
                if (w.size() != 4 || !toInt(w[3], 0, AI_PERIODS - 1, &t.value))
                    return fail("\"period\" takes a period index 0.." + std::to_string(AI_PERIODS - 1));
            } else if (c == "ball") {
                bool launch = false;
                // "... by N": the flight is player N's kick (the ball's last
                // kicker, as his kick would leave it).
                std::vector<std::string> args = w;
                // "by N" is cut off before ballArgs sees the words, since it counts them: "ball
                // launch 1500 0 -2300 -15 7 2 by 19" would otherwise be two words too long.
                // Without it t.player stays -1 and the ball's last kicker is left as it is.
                if (args.size() >= 2 && args[args.size() - 2] == "by") {
                    if (!toInt(args.back(), 0, AI_PLAYERS - 1, &t.player))
                        return fail("\"by\" takes a player 0.." + std::to_string(AI_PLAYERS - 1));
                    args.resize(args.size() - 2);
                }
                if (!ballArgs(args, 3, &launch, t.ball))
                    return false;
                t.cmd = launch ? Cmd::BALL_LAUNCH : Cmd::BALL_AT;
            } else {
                return fail("unknown timed command \"" + c + "\"");
            }
            // Kept in the order of the text and not sorted by tick. The main loop looks through
            // the whole list every tick, so lines may be written in any order of time; only those
            // of the same tick run in their written order.
            s->timed.push_back(t);
            return true;
        }
        return fail("unknown statement \"" + k + "\"");
    }
};

// ---- the match ----

alignas(8) unsigned char configBlock[1 << 18];
// At file scope so that the bytes outlive loadSettingsAndBank and stay in place while the
// animation code works on them. It must not be resized after ACTOR_init has been given its
// address.
std::vector<uint8_t> motionBank;

bool readFile(const std::string &path, std::vector<uint8_t> *out)
{
    return TOOL_readFile(path, *out);
}

// A missing file, an empty one and one that does not parse all give false, so the caller needs
// only one message.
bool loadIni(const std::string &path)
{
    std::vector<uint8_t> image;
    if (!readFile(path, &image) || image.empty())
        return false;
    return CONFIG_parsearchive(image.data(), image.size(), nullptr) >= 0;
}

// Held for the whole run, like the motion bank: FORMATION_setData is given its address, and the
// formations are asked for again as the ball moves.
std::vector<uint8_t> formationData;

// The two sides: from the database (the scenario's "teams"), else a plain
// 4-4-2 sheet of invented players (ids 1000 + player).
bool buildSides(const Scenario &s, const std::string &dataDir)
{
    // Fills MATCHSETUP_sides, from which TEAM_startMatch later lines the players up, so this must
    // run before it. With database teams a missing id is an error; nothing is invented in its
    // place.
    if (s.teams[0] && s.teams[1]) {
        // The accessor gives back a reference, so this assignment sets the folder the database is
        // then opened from.
        TOOL_dataDir() = dataDir;
        if (!TOOL_openDatabase("aibench", 0, true))
            return false;
        MATCHSETUP_init();
        for (int t = 0; t < 2; t++)
            if (!MATCHSETUP_buildSide(t, s.teams[t])) {
                std::fprintf(stderr, "aibench: no team %d in the database\n", s.teams[t]);
                return false;
            }
        return true;
    }
    // Each invented side is cleared first and then given just the fields the bench needs. 6001 as
    // the first side's id is also the mark by which voicePlainSides knows plain sides, so the two
    // must change together.
    for (int t = 0; t < 2; t++) {
        MatchTeam &side = MATCHSETUP_sides[t];
        std::memset(&side, 0, sizeof side);
        side.teamId = 6001 + t;
        side.onPitch = s.onPitch;
        side.squadCount = AI_TEAM_PLAYERS;
        side.cpuOnly = 1;
        // The same ids go into the squad and into the sheet, so that the line-up refers to players
        // who exist: team 1's slot 4 is 1000 + 11 + 4 = 1015. They are never 0, which elsewhere
        // marks a player who is not there.
        uint32_t ids[AI_TEAM_PLAYERS];
        for (int k = 0; k < AI_TEAM_PLAYERS; k++)
            side.squad[k].id = ids[k] = (uint32_t)(1000 + t * AI_TEAM_PLAYERS + k);
        TACTICS_makeDefaultSheet(&side.sheet, side.teamId, ids, AI_TEAM_PLAYERS);
    }
    return true;
}

// Actions and events are on unless --trace is given, which first turns both off and then sets what
// its list names. The tracers stay installed either way and return early when their switch is off.
bool traceActions = true, traceEvents = true, traceControl = false, traceRace = false, traceSteps = false,
     traceKeeper = false, traceOptions = false, tracePasses = false, traceCarrier = false,
     traceReach = false, traceTackle = false, tracePress = false, traceSkill = false;
bool traceTeams = false, traceTargets = false, traceReferee = false, traceLinesmen = false, traceSetPiece = false;
// Goes up with each change the engine reports, printed or not, so that a timed action can tell
// whether its request took effect by comparing the count before and after.
int actionChanges = 0;

// Returns "?" for a number without a row, so the result can go straight to printf.
const char *actionName(int a)
{
    const PlayerActionDef *row = PLAYER_getActionDef(a);
    return row ? row->constant : "?";
}

// Called by the engine as an action changes. The count comes before the switch is tested, because
// runTimed relies on it even when actions are not traced.
void onActionChange(int player, int from, int to, int32_t p1, int32_t p2)
{
    actionChanges++;
    if (!traceActions)
        return;
    std::printf("%6u  action  player %2d (team %d slot %2d)  %s -> %s  params %d %d\n", AI_getFrameCount(), player,
                player / AI_TEAM_PLAYERS, player % AI_TEAM_PLAYERS, actionName(from), actionName(to), p1, p2);
}

// Numbers the practice attempts in the order they end, starting at 1 in the output.
int practiceAttempts = 0;

// Called for every event posted while the tracer is set. A practice's results are printed even
// when events are not traced, since they come before that test; the lines about a loose save and a
// called run depend on it.
void onEvent(int id, const void *payload, int bytes)
{
    // A practice attempt scored: where it was taken, its result and the score.
    if (id == EVENT_PERIOD_WHISTLE && RULES_block.matchMode == RULESMODE_PRACTICE) {
        const PracticeState &p = PRACTICE_state;
        std::printf("%6u  attempt %d: cursor (%d, %d), result %d, score %d-%d\n", AI_getFrameCount(),
                    ++practiceAttempts, p.spot.x, p.spot.z, p.result, STATS_match.score[0], STATS_match.score[1]);
    }
    if (!traceEvents)
        return;
    // An id that several senders share is shown with all its names.
    const char *names[8];
    // The count may be more than the eight slots given, so the loop below stops at both. An event
    // without any name is still printed, with its number.
    const int n = EVENT_names(id, names, 8);
    std::string name = n ? names[0] : "(unnamed)";
    for (int i = 1; i < n && i < 8; i++)
        name += std::string("/") + names[i];
    std::printf("%6u  event   %3d %s", AI_getFrameCount(), id, name.c_str());
    if (payload && bytes > 0) {
        // Whole 32-bit words only; left-over bytes are not shown. Each word is copied out, because
        // the payload is seen as bytes and may not be aligned.
        int words = bytes / 4;
        const auto *b = static_cast<const uint8_t *>(payload);
        std::printf(" ");
        for (int i = 0; i < words && i < 25; i++) {
            int32_t w;
            std::memcpy(&w, b + 4 * i, 4);
            std::printf(" %d", w);
        }
    }
    std::printf("\n");
    // A save that did not keep the ball: where it goes off the keeper.
    if (id == EVENT_KEEPER_SAVE && BALL_getHolder() < 0) {
        const WorldPos &b = BALL_state.pos;
        const FixVec3 &v = BALL_state.velocity;
        std::printf("%6u  ball    off the keeper at (%d, %d, %d), velocity (%.1f, %.1f, %.1f) a tick\n",
                    AI_getFrameCount(), b.x, b.y, b.z, v.x / 65536.0, v.y / 65536.0, v.z / 65536.0);
    }
    // A called run: where the runner goes.
    if (traceControl && id == EVENT_PASS_BUTTON && payload && bytes >= 4) {
        int32_t r;
        std::memcpy(&r, payload, 4);
        // The runner comes from a payload, which a scenario can post with any number, so the range
        // is tested before he is used as an index.
        if (r >= 0 && r < AI_PLAYERS)
            std::printf("%6u  run     player %2d  called, stage %d, to (%d, %d)\n", AI_getFrameCount(), r,
                        AI_players[r].runCallStage, AI_players[r].runPoint[0], AI_players[r].runPoint[2]);
    }
}

// The kicking action has its own sub-step lines with names. traceSubSteps therefore leaves that
// action out, so that a step is not shown twice.
void onKickStep(int player, int from, int to)
{
    if (!traceActions)
        return;
    std::printf("%6u  step    player %2d  ACTION_KICK %d %s -> %d %s\n", AI_getFrameCount(), player, from,
                PLAYER_kickSubStepName(from), to, PLAYER_kickSubStepName(to));
}

// Every scan of the loose-ball race: how it ended, both rows and the frame
// of the next scan.
void onRace(int result, int mode)
{
    // Prints the outcome first and then a row for each team. When nobody reaches the ball the rows
    // are left out.
    if (!traceRace)
        return;
    static const char *const modes[] = {"nobody reaches the ball", "out of play first", "contested", "clear",
                                        "let it run"};
    // The mode is tested against the last one that has a name before it is used as an index; an
    // unknown one is shown as "?" beside the raw result.
    std::printf("%6u  race    %s (result %d), re-check at %u\n", AI_getFrameCount(),
                mode >= 0 && mode <= BALLRACE_LET_RUN ? modes[mode] : "?", result, AI_state.raceNotBefore);
    if (mode == BALLRACE_NONE)
        return;
    for (int t = 0; t < 2; t++)
        std::printf("%6u  race    team %d  chaser %2d  arrival %d  value %d  stamp %u\n", AI_getFrameCount(), t,
                    BALLRACE_getChaser(t), BALLRACE_getArrival(t), BALLRACE_getValue(t), BALLRACE_getStamp(t));
}

// Each step of the seek whose result differs from the player's last one:
// the plan once it is made (meeting point and frame, chaser row), the trap
// animation once chosen, the contact with the ball's holder.
int seekSeen[AI_PLAYERS][2];

// Called for each step the seek runs, which for a waiting player means the same step every tick.
// Only a change of step or result is printed, so a wait of 40 ticks gives one line. A step that
// comes back later is printed again, since just the last pair is kept.
void onSeekStep(int player, int step, int result)
{
    if (!traceSteps || player < 0 || player >= AI_PLAYERS)
        return;
    if (seekSeen[player][0] == step && seekSeen[player][1] == result)
        return;
    seekSeen[player][0] = step;
    seekSeen[player][1] = result;
    static const char *const results[] = {"done", "stay", "re-plan", "give up"};
    const SeekPlan &s = AI_players[player].seek;
    // A result beyond the four names is a jump to some other step and is shown as such. The
    // details that follow depend on the step, and the line is closed only at the end.
    std::printf("%6u  seek    player %2d  step %2d %s", AI_getFrameCount(), player, step,
                result >= 0 && result <= SEEK_GIVE_UP ? results[result] : "jump");
    if (step == 0 && result == SEEK_DONE)
        std::printf("  meet (%d, %d, %d) at %d", s.meetPoint[0], s.meetPoint[1], s.meetPoint[2], s.meetFrame);
    if (step == 2 && result == SEEK_DONE)
        std::printf("  animation %d from %d at (%d, %d)", s.trapAnim, s.startFrame, s.startPoint[0], s.startPoint[2]);
    if (step == SEEK_STEP_CONTEST)
        std::printf("  meeting at %d, grade 7 %d", s.meetFrame, AI_players[player].attribs[7]);
    if (step == SEEK_STEP_CONTACT)
        std::printf("  holder %d", BALL_state.holder);
    if (result == SEEK_REPLAN || result == SEEK_GIVE_UP) {
        // The player number divided by eleven gives his team, whose race row shows what the seek
        // left there as it gave up or planned anew.
        const int t = player / AI_TEAM_PLAYERS;
        std::printf("  race row (%d, %d, %d)", BALLRACE_getChaser(t), BALLRACE_getArrival(t), BALLRACE_getValue(t));
    }
    std::printf("\n");
}

// After every tick: each player whose action kept its number but changed
// its sub-step (the kicking action has its own step lines).
int lastAction[AI_PLAYERS], lastStep[AI_PLAYERS];
// Whether he was fidgeting in the wall after the last tick, so that the line appears as a fidget
// starts and not on each tick it lasts.
bool lastFidget[AI_PLAYERS];

// Compares each player with what was stored after the tick before. A call with first set only
// fills the store: main makes it once before the first tick, so that the starting actions do not
// show up as steps. The store is kept up to date even when nothing is printed.
void traceSubSteps(bool first)
{
    for (int i = 0; i < AI_PLAYERS; i++) {
        const AIPlayer &p = AI_players[i];
        if (traceSteps && !first && p.action == lastAction[i] && p.subStep != lastStep[i] && p.action != ACTION_KICK)
            std::printf("%6u  step    player %2d  %s %d -> %d\n", AI_getFrameCount(), i, actionName(p.action),
                        lastStep[i], p.subStep);
        // Both are stored together. A step is printed only within the same action, so a new
        // action's first sub-step is never taken for a change of the old one's.
        lastAction[i] = p.action;
        lastStep[i] = p.subStep;
        // A wall member starting a fidget.
        if (traceActions && p.action == ACTION_WALL && p.wallFidget && !lastFidget[i])
            std::printf("%6u  wall    player %2d  fidgets: animation %d (entry %d), %d ticks at most\n",
                        AI_getFrameCount(), i, SETPIECE_wallAnims[p.wallAnimIndex], p.wallAnimIndex, p.wallLimit);
        lastFidget[i] = p.action == ACTION_WALL && p.wallFidget;
    }
}

// After every tick: each tackler's choices and his record's flags, when they
// change.
struct TackleSeen {
    // The defaults stand for "not tackling". The target starts at -2 and not -1, so that a tackle
    // without a target still differs from no tackle at all.
    int action = -1, kind = -1, type = -1, approach = -1, anim = -1, target = -2;
    int flags[4] = {};
    // Compares every field, the flags included, so a field added here counts as a change without
    // any further code.
    bool operator==(const TackleSeen &) const = default;
};
TackleSeen tackleSeen[AI_PLAYERS];

// Works by comparing whole snapshots. While a player does not tackle, the default snapshot is
// stored, so his next tackle is printed even if it is the same as his last one.
void traceTackles()
{
    if (!traceTackle)
        return;
    for (int i = 0; i < AI_PLAYERS; i++) {
        const AIPlayer &p = AI_players[i];
        const bool tackling =
            p.action == ACTION_TACKLE || p.action == ACTION_SLIDE_TACKLE || p.action == ACTION_TACKLE_CONTACT;
        TackleSeen now;
        if (tackling) {
            // The four flags are the record's words 8 to 11, in the order they are printed: ball
            // first, foul, contact, won.
            now = TackleSeen{p.action, p.tackle.kind, p.tackle.type, p.tackle.approach, p.tackle.anim, p.tackle.target,
                             {p.tackle.record[8], p.tackle.record[9], p.tackle.record[10], p.tackle.record[11]}};
            if (!(now == tackleSeen[i]))
                std::printf("%6u  tackle  player %2d  %s kind %d type %d approach %d anim %d target %d  "
                            "ball-first %d foul %d contact %d won %d\n",
                            AI_getFrameCount(), i, actionName(p.action), now.kind, now.type, now.approach, now.anim,
                            now.target, now.flags[0], now.flags[1], now.flags[2], now.flags[3]);
        }
        tackleSeen[i] = now;
    }
}

// After every tick: each skill move as its sub-step or animation changes:
// the animation, the ball's speed, whose animation carries it, the defender
// it is played against and his distance.
struct SkillSeen {
    // Start values that no real move has. The carrier begins at -2, so that even a ball carried by
    // nobody is a change.
    int subStep = -1, anim = -1, carrier = -2;
};
SkillSeen skillSeen[AI_PLAYERS];

// Follows each skill move and prints when the sub-step, the animation or the ball's carrier
// changes. Leaving the action clears the store, so the next move begins with a line of its own.
void traceSkillMoves()
{
    if (!traceSkill)
        return;
    for (int i = 0; i < AI_PLAYERS; i++) {
        const AIPlayer &p = AI_players[i];
        if (p.action != ACTION_SKILL_MOVE) {
            skillSeen[i] = SkillSeen{};
            continue;
        }
        const SkillSeen now{p.subStep, ACTOR_getAnim(p.actor), BALL_state.carrier};
        if (now.subStep == skillSeen[i].subStep && now.anim == skillSeen[i].anim &&
            now.carrier == skillSeen[i].carrier)
            continue;
        skillSeen[i] = now;
        // The other team: the lowest bit of the team turned over, 0 to 1 and 1 to 0.
        const int opponents = (p.team & 1) ^ 1;
        // The defender the move is played against, or the other team's chaser if there is none. If
        // that slot is empty too, the line shows a negative defender and a distance of -1.
        int d = PLAYER_pickBeatenDefender(opponents);
        if (d < 0)
            d = AI_teams[opponents].slots[ROLE_CHASER];
        const WorldPos &a = *ACTOR_getPosition(p.actor);
        int distance = -1;
        if (d >= 0) {
            const WorldPos &b = *ACTOR_getPosition(AI_players[d].actor);
            distance = GEOM_approxLength(b.x - a.x, b.z - a.z);
        }
        const char *what = now.anim == SKILL_SETTLE_ANIM ? " (settle)"
                           : now.anim == SKILL_FEINT_LEFT_ANIM || now.anim == SKILL_FEINT_RIGHT_ANIM ? " (side-step)"
                                                                                                       : "";
        std::printf("%6u  skill   player %2d  sub-step %d  anim %3d%s  ball speed %.2f  carried by %d  "
                    "defender %d at %d\n",
                    AI_getFrameCount(), i, now.subStep, now.anim, what, BALL_state.groundSpeed / 65536.0,
                    now.carrier, d, distance);
    }
}

// After every tick: a human's restart aim when it changes (with where the
// restart would land at the power of the moment), the cursor while it moves,
// and where a kicked restart comes down first.
struct SetPieceSeen {
    // What the last tick showed, against which the next one is compared. The aim and the taker
    // mode change by value; the window and the cursor matter as they go from open to closed, which
    // needs the state of one tick before.
    RestartAim aim{};
    int32_t cursor[3] = {};
    int mode = 0;
    // Set while a ball is in the air, so that a flight gives one "up" line and one "down" line.
    int landingWatch = 0; // 1 from the kick until the ball comes down
    int32_t top = 0;
    int window = 0;       // the restart window
    int cursorActive = 0;
};
SetPieceSeen setPieceSeen;

// Runs after each tick. The order inside matters: the tests for a closing window compare with the
// stored values, so those are renewed only after the tests that need them.
void traceSetPieceStep()
{
    if (!traceSetPiece)
        return;
    SetPieceSeen &s = setPieceSeen;
    const RestartAim &a = SETPIECE_restartAim;
    const uint32_t now = AI_getFrameCount();
    const bool changed = a.taker != s.aim.taker || a.aimHeading != s.aim.aimHeading || a.curl != s.aim.curl ||
                         a.elevation != s.aim.elevation || a.power != s.aim.power;
    // Taker mode 1 is the aim by heading, curl and power. The cursor of mode 2 is dealt with
    // further down.
    if (AI_state.restartTakerMode == 1 && changed) {
        std::printf("%6u  setpiece aim  taker %d heading %d curl %d elevation %d power %d hold-limit %d", now,
                    a.taker, a.aimHeading, a.curl, a.elevation, a.power, a.holdLimit);
        // A full-power free kick draws its error from the match generator:
        // no prediction for it.
        if (!(AI_state.playState == PLAYSTATE_FREE_KICK && a.power == FIXED_ONE)) {
            WorldPos land{};
            int32_t peak = 0, spin = 0;
            // The landing comes back relative to the ball, so the ball's place is added for the
            // output. The last argument is null because that result is not wanted here.
            SETPIECE_launchRestart(a.power, &land, &peak, &spin, nullptr);
            std::printf("  lands (%d, %d) peak %d spin %d", BALL_state.pos.x + land.x, BALL_state.pos.z + land.z,
                        peak, spin);
        }
        std::printf("\n");
    }
    // Stored on every tick, also when nothing was printed, so that a change made in another taker
    // mode is not reported late.
    s.aim = a;
    // The cursor every 10 frames while it moves, and where it stood when the
    // taker mode changes.
    const int32_t *c = AI_state.restartCursor;
    // True on the tick the restart window closes while the cursor was active on the tick before:
    // the throw has been asked for. It uses the old values of both, so it must come before they
    // are renewed.
    const bool thrown = s.cursorActive && s.window && !AI_state.restartInputOpen;
    s.cursorActive = AI_state.restartCursorActive;
    if ((AI_state.restartCursorActive && (c[0] != s.cursor[0] || c[2] != s.cursor[2]) && now % 10 == 0) || thrown) {
        std::printf("%6u  setpiece cursor (%d, %d)  from the ball (%d, %d)%s\n", now, c[0], c[2],
                    c[0] - BALL_state.pos.x, c[2] - BALL_state.pos.z, thrown ? "  thrown toward it" : "");
        // The place is stored only when it is printed. The next line therefore appears when the
        // cursor has moved since the last printed place, not merely since the last tick.
        std::memcpy(s.cursor, c, sizeof s.cursor);
    }
    // A penalty kick asked for: the aim the taker got.
    const bool penalty = AI_state.playState == PLAYSTATE_PENALTY_KICK || AI_state.playState == PLAYSTATE_SHOOTOUT_KICK;
    // The same closing window, for a penalty. The goal's height is printed beside the meeting
    // point so that the aimed height can be judged against it.
    if (penalty && s.window && !AI_state.restartInputOpen) {
        const int k = AI_state.setPieceKicker;
        if (k >= 0 && k < AI_PLAYERS)
            std::printf("%6u  setpiece penalty kick  taker %d meet point x %d y %d (goal height %d) power %d\n", now, k,
                        AI_players[k].meetPoint[0], AI_players[k].meetPoint[1], PITCH_geometry.goalHeight,
                        CONTROL_getPowerMeter(AI_players[k].team & 1));
    }
    // Renewed only here, after both tests that look for the window closing. Moving it up would
    // silence those lines.
    s.window = AI_state.restartInputOpen;
    if (AI_state.restartTakerMode != s.mode)
        std::printf("%6u  setpiece taker mode %d  taker %d planned receiver %d window %d\n", now,
                    AI_state.restartTakerMode, AI_state.setPieceKicker, AI_state.plannedReceiver,
                    AI_state.restartInputOpen);
    s.mode = AI_state.restartTakerMode;
    // From a kick in the air, where the ball first comes down.
    if (BALL_state.holder == AI_NONE && BALL_state.pos.y > 24 && !s.landingWatch) {
        s.landingWatch = 1;
        s.top = 0;
        std::printf("%6u  setpiece ball up  predicted landing (%d, %d)\n", now, BALL_state.landingPoint.x,
                    BALL_state.landingPoint.z);
    }
    if (s.landingWatch) {
        // The highest place seen after a tick, so the true peak may lie slightly above it, between
        // two ticks.
        s.top = std::max(s.top, BALL_state.pos.y);
        if (BALL_state.pos.y <= 12 || BALL_state.holder != AI_NONE) {
            std::printf("%6u  setpiece ball down at (%d, %d, %d) after a peak of %d\n", now, BALL_state.pos.x,
                        BALL_state.pos.y, BALL_state.pos.z, s.top);
            s.landingWatch = 0;
        }
    }
}

// After every tick: each presser closing down a holder, every 8 ticks and
// whenever his first-approach flag or the holder changes.
struct PressSeen {
    // Start values that match no holder and no flag, so the first tick of a press is always
    // printed.
    int holder = -2, ring = -1;
};
PressSeen pressSeen[AI_PLAYERS];

// Prints when the holder or the first-approach flag changes, and otherwise on every frame whose
// number divides by 8. All pressers share that frame, so their lines come together and can be
// compared.
void tracePressers()
{
    if (!tracePress)
        return;
    for (int i = 0; i < AI_PLAYERS; i++) {
        const AIPlayer &p = AI_players[i];
        const int holder = BALL_getHolder();
        // With the ball loose there is no distance to show, and the store is cleared so that the
        // next press starts with a line of its own.
        if (p.action != ACTION_PRESS || holder < 0) {
            pressSeen[i] = PressSeen{};
            continue;
        }
        const PressSeen now{holder, PRESS_firstApproach(i)};
        if (now.holder != pressSeen[i].holder || now.ring != pressSeen[i].ring || AI_getFrameCount() % 8 == 0) {
            const WorldPos &a = *ACTOR_getPosition(p.actor), &b = *ACTOR_getPosition(AI_players[holder].actor);
            std::printf("%6u  press   player %2d  holder %2d  distance %4d  keep-off %4d  first-approach %d\n",
                        AI_getFrameCount(), i, holder, GEOM_approxLength(b.x - a.x, b.z - a.z),
                        PRESS_currentKeepOff(i), now.ring);
        }
        pressSeen[i] = now;
    }
}

// After every tick: the one-two plan whenever it changed.
struct PlanSeen {
    // The start values are those of an empty plan, so nothing is printed until a one-two is set
    // up.
    int runner = AI_NONE, wall = AI_NONE, word = 0, x = 0, z = 0;
    bool operator==(const PlanSeen &) const = default;
};
PlanSeen planSeen;

// Asks for the plan piece by piece and prints it as one line when any piece differs. The plan is
// stored before the switch is tested, so it is always the latest.
void traceOneTwo()
{
    PlanSeen now{WALLPASS_getRunner(), WALLPASS_getWallPlayer(), WALLPASS_getPlanWord(), WALLPASS_getReturnX(),
                 WALLPASS_getReturnZ()};
    if (now == planSeen)
        return;
    planSeen = now;
    if (!traceActions)
        return;
    int at[2] = {0, 0};
    // A runner may be missing when the plan has just been cleared; his place is looked up and
    // printed only if there is one.
    if (now.runner >= 0) {
        const WorldPos &r = *ACTOR_getPosition(AI_players[now.runner].actor);
        at[0] = r.x;
        at[1] = r.z;
    }
    std::printf("%6u  onetwo  runner %d wall %d word %d, return point (%d, %d)", AI_getFrameCount(), now.runner,
                now.wall, now.word, now.x, now.z);
    if (now.runner >= 0)
        std::printf(", runner at (%d, %d)", at[0], at[1]);
    std::printf("\n");
}

// ---- the controller slots ----

// The pad each slot sends, from its last pad line; none before one.
bool padSet[CONTROL_SLOTS];
// The last pad line of each slot, sent again on every tick until another line for that slot
// replaces it.
PadSetup pads[CONTROL_SLOTS];

// Every slot with a pad line sends its pad as the controls service does: the
// state built into the slot's back buffer, both buffers posted as the
// slot's pad command, applied at the next step.
void sendPads()
{
    // Called on every tick after the timed commands, so a pad line takes effect in the step of its
    // own tick. A slot that never had a pad line sends nothing.
    for (int slot = 0; slot < CONTROL_SLOTS; slot++) {
        if (!padSet[slot])
            continue;
        const PadSetup &p = pads[slot];
        // The scenario's button n becomes the pad's first button bit shifted by n. The directions
        // of a digital pad are added later.
        uint16_t buttons = 0;
        for (int b = 0; b < 10; b++)
            if (p.buttons & (1u << b))
                buttons |= (uint16_t)(PADS_BUTTON0 << b);
        uint8_t entry[PADS_ENTRY_BYTES] = {};
        if (p.analog) {
            // Stick values -127..127 become bytes 0..254 with the centre at 127, and y is turned
            // over because the pad counts downwards: "stick 50 127" is sent as 177 and 0.
            entry[2] = (uint8_t)(p.stickX + 127);
            entry[3] = (uint8_t)(127 - p.stickY);
            entry[4] = (uint8_t)(p.secondX + 127);
            entry[5] = (uint8_t)(127 - p.secondY);
            entry[6] = 1;
        } else {
            // A digital pad has its sticks centred, and the sign of the first stick becomes
            // direction buttons, so "stick 0 100" is simply up. The second stick is not sent.
            entry[2] = entry[3] = entry[4] = entry[5] = 127;
            buttons |= (uint16_t)((p.stickY > 0 ? PADS_UP : 0) | (p.stickY < 0 ? PADS_DOWN : 0) |
                                  (p.stickX > 0 ? PADS_RIGHT : 0) | (p.stickX < 0 ? PADS_LEFT : 0));
        }
        // The buttons go into the first two bytes, low byte first, after the directions have been
        // added.
        entry[0] = (uint8_t)(buttons & 0xFF);
        entry[1] = (uint8_t)(buttons >> 8);
        // The state has to be in the back buffer before the command is added, since the command
        // sends the slot's storage.
        PADS_toPadState(entry, p.heading, CONTROL_getBackPadBuffer(slot));
        AICMD_addCommand(CMD_CONTROL_INPUT0 + slot, CONTROL_getPadStorage(slot), AICMD_PAD_BYTES);
    }
}

// The contexts begin at -2, so 2 is added for the index: context 0 is "on the ball" and 6 is
// "penalty". Anything outside the range gives "?".
const char *contextName(int c)
{
    static const char *const names[] = {"keep", "none", "on the ball", "high ball", "defending", "off the ball",
                                        "restart", "keeper's ball", "penalty", "still on the ball", "dead ball"};
    return c >= CONTEXT_KEEP && c < CONTEXT_COUNT ? names[c + 2] : "?";
}

// The meaning of a and b hangs on the kind: the old and new context, the button and its context,
// or the power and the ratio. The text is the name of what the button does.
void onControl(int kind, int slot, int player, int32_t a, int32_t b, const char *text)
{
    if (!traceControl)
        return;
    uint32_t now = AI_getFrameCount();
    switch (kind) {
    case CONTROL_TRACE_CONTEXT:
        std::printf("%6u  control slot %2d player %2d  context %d %s -> %d %s\n", now, slot, player, a,
                    contextName(a), b, contextName(b));
        break;
    case CONTROL_TRACE_ARMED:
        std::printf("%6u  control slot %2d player %2d  button %d armed in context %d: %s\n", now, slot, player, a, b,
                    text);
        break;
    case CONTROL_TRACE_FIRED:
        // A negative power means that the kick has none. Otherwise both numbers are fixed point,
        // and the ratio is also shown in parts of 255 as the buttons count it: 32639 is 127.
        if (a < 0)
            std::printf("%6u  control slot %2d player %2d  %s, no power\n", now, slot, player, text);
        else
            std::printf("%6u  control slot %2d player %2d  %s, power %d (%.3f), ratio %d (%ld/255)\n", now, slot,
                        player, text, a, a / 65536.0, b, std::lround(b * 255.0 / 65536.0));
        break;
    }
}

// One line for each kick that a button hands on, with a mark when it was refused, so that a press
// that does nothing can be told from one that was never seen.
void onDispatch(int player, int type, int receiver, const KickVector *aim, int32_t flight, int result)
{
    if (!traceControl)
        return;
    std::printf("%6u  kick    player %2d  type %d to receiver %d: %d along heading %d, flight word %d%s\n",
                AI_getFrameCount(), player, type, receiver, aim->dist, aim->heading, flight,
                result ? "" : ", refused");
}

// The goalkeeper's search answers as his guard asks them: catch kinds,
// shot line, dive row, save row, parry, rush and his guard target.
void onKeeper(int keeper, char kind, int index, int result, int cached, const WorldPos *point, int ticks)
{
    // One callback serves all of the goalkeeper's questions, told apart by a letter. What index
    // means depends on the letter: a catch kind, a dive row or a save row. The end of the line,
    // with point, ticks and the cache mark, is shared by all but the guard target.
    if (!traceKeeper)
        return;
    std::printf("%6u  keeper  player %2d  ", AI_getFrameCount(), keeper);
    const char *from = cached ? ", cached" : "";
    switch (kind) {
    case 'c':
        std::printf("catch kind %d: %s", index, result ? "yes" : "no");
        break;
    case 'l':
        std::printf("shot line: %s", result ? "yes" : "no");
        break;
    case 'd':
        // The row is used as an index only after it is known not to be negative; a search without
        // an answer has no row to describe.
        if (index < 0)
            std::printf("dive: no row");
        else
            std::printf("dive: row %d (animation %d, %s)%s", index, KEEPER_diveRows[index].animA,
                        KEEPER_diveRows[index].result == KEEPER_RESULT_CATCH     ? "catch"
                        : KEEPER_diveRows[index].result == KEEPER_RESULT_SMOTHER ? "smother"
                                                                                 : "parry",
                        result ? "" : ", a save by reach instead");
        break;
    case 's':
        if (result)
            std::printf("save: row %d (animation %d)", index, KEEPER_getSaveRows()[index].anim);
        else
            std::printf("save: no");
        break;
    case 'p':
        std::printf("parry: %s", result ? "yes" : "no");
        break;
    case 'r':
        std::printf("rush: %s", result ? "yes" : "no");
        break;
    case 'g':
        std::printf("guard target (%d, %d)%s", point ? point->x : 0, point ? point->z : 0,
                    result ? ", moved" : ", kept (within his tolerance)");
        // The guard target has printed its own point, so this keeps the shared ending from
        // printing it again with ticks that mean nothing here.
        point = nullptr;
        break;
    default:
        std::printf("%c %d %d", kind, index, result);
        break;
    }
    // The point is shown only for an answer of yes, as it belongs to the save that was found.
    if (point && result)
        std::printf(" at (%d, %d, %d) in %d ticks", point->x, point->y, point->z, ticks);
    std::printf("%s\n", from);
}

// After every tick: each team's meter while a press powers it.
void traceMeters()
{
    // A meter shows only while it is being filled, one line for each tick, so the release appears
    // as the lines stop.
    if (!traceControl)
        return;
    for (int t = 0; t < 2; t++) {
        const PowerMeter *m = CONTROL_getPowerMeterRecord(t);
        if (m->powering)
            std::printf("%6u  meter   team %d  value %d (%.3f)\n", AI_getFrameCount(), t, m->value,
                        m->value / 65536.0);
    }
}

// After every tick: the human restart focus when it changes, with the
// controller of the player it names.
int32_t lastRestartFocus = AI_NONE;

void traceRestartFocus()
{
    // The last focus is kept only while the human control is traced. It begins as AI_NONE, the
    // value setUpMatch gives the state, so a match without such a restart prints nothing.
    if (!traceControl || AI_state.restartFocus == lastRestartFocus)
        return;
    lastRestartFocus = AI_state.restartFocus;
    const int f = lastRestartFocus;
    std::printf("%6u  focus   restart focus %2d  controller %d\n", AI_getFrameCount(), f,
                f >= 0 && f < AI_PLAYERS ? AI_players[f].controller : -1);
}

// After every tick: the team that ran its search pass this step and what it
// decided.
void traceTeamStep()
{
    if (!traceTeams)
        return;
    // The lowest bit of the order flag names the team that did its thinking in this step; the
    // roles printed are that team's alone.
    const int t = AI_state.teamOrderFlag & 1;
    const AITeam &team = AI_teams[t];
    std::printf("%6u  teams   thinking %d  ball player %2d  chaser %2d  engager %2d  last defender %2d  "
                "front runner %2d  attacking %d  possession %d\n",
                AI_getFrameCount(), t, team.slots[ROLE_BALL_PLAYER], team.slots[ROLE_CHASER],
                team.slots[ROLE_ENGAGER], team.slots[ROLE_LAST_DEFENDER], team.slots[ROLE_FRONT_RUNNER],
                (team.flags & TEAMBIT_ATTACKING) ? 1 : 0, RESTART_getPossessionTeam());
}

// After every tick: each formation target that changed since the last.
WorldPos lastTargets[2][AI_TEAM_PLAYERS];
// Until the first pass is over every target counts as changed, so the trace opens with the full
// list and then shows only the moves.
bool targetsSeen = false;

// Compares x and z of each slot's target with the last ones. It goes by formation slot and not by
// player, so a line can also name a slot nobody fills, with the player left as none.
void traceTargetChanges()
{
    if (!traceTargets)
        return;
    for (int t = 0; t < 2; t++)
        for (int k = 0; k < AI_TEAM_PLAYERS && k < AI_teams[t].playerCount; k++) {
            const WorldPos &now = AI_teams[t].formationTargets[k];
            WorldPos &was = lastTargets[t][k];
            if (targetsSeen && now.x == was.x && now.z == was.z)
                continue;
            // Searches the team's eleven for the player who holds this slot. One without a
            // database id is not in the match and is passed over.
            int player = AI_NONE;
            for (int i = t * AI_TEAM_PLAYERS; i < (t + 1) * AI_TEAM_PLAYERS; i++)
                if (AI_players[i].formationSlot == k && AI_players[i].dbId)
                    player = i;
            std::printf("%6u  target  team %d slot %2d player %2d  (%5d, %5d)\n", AI_getFrameCount(), t, k, player,
                        now.x, now.z);
            was = now;
        }
    targetsSeen = true;
}

// The pass being watched: the receiver and the flight that carries the ball
// to him.
int watchedReceiver = AI_NONE;
// The flight being watched and the last one already reported. Together they give each flight at
// most one arrival line, even if the ball stays near the receiver.
uint32_t watchedFlight = 0, reportedFlight = 0;

// After every tick: once a kick has named a receiver, the first tick on
// which the ball comes within reach of him (32 units on the pitch plane,
// below 48 high) gets its own line.
void watchPass()
{
    // Starts to watch when the engine names a receiver other than the kicker for a flight not yet
    // reported. The watch then holds on to him even if the engine clears its own receiver, and
    // ends when a new flight starts.
    int r = AI_state.passReceiver;
    uint32_t flight = BALL_getKickCount();
    if (r >= 0 && r < AI_PLAYERS && (r != watchedReceiver || flight != watchedFlight) && flight != reportedFlight &&
        BALL_state.lastKicker >= 0 && BALL_state.lastKicker != r) {
        watchedReceiver = r;
        watchedFlight = flight;
    }
    if (watchedReceiver < 0 || flight != watchedFlight)
        return;
    const WorldPos &at = *ACTOR_getPosition(AI_players[watchedReceiver].actor);
    const WorldPos &b = BALL_state.pos;
    // Worked out in floating point on x and z only; the height has a limit of its own in the test
    // below.
    double d = std::hypot((double)b.x - at.x, (double)b.z - at.z);
    if (d > 32 || b.y >= 48)
        return;
    std::printf("%6u  ball    reached player %2d (team %d slot %2d) at (%d, %d, %d), %.0f from him, passed by %d\n",
                AI_getFrameCount(), watchedReceiver, watchedReceiver / AI_TEAM_PLAYERS,
                watchedReceiver % AI_TEAM_PLAYERS, b.x, b.y, b.z, d, BALL_state.lastKicker);
    // Forgets the receiver and remembers the flight; without the second the next tick would start
    // to watch the same pass again.
    watchedReceiver = AI_NONE;
    reportedFlight = flight;
}

// After every tick: the first tick of each flight on which the ball is
// beyond a goal line gets its own line, with where it crossed.
uint32_t crossedFlight = 0;
// Tests the ball after each tick, so the place printed is the first one seen beyond the line and
// not the exact crossing. Flight 0 means that nothing has been kicked yet, and each flight is
// reported once.
void watchGoalLine()
{
    const uint32_t flight = BALL_getKickCount();
    const WorldPos &b = BALL_state.pos;
    const PitchGeometry &g = PITCH_geometry;
    if (flight == crossedFlight || flight == 0 || std::abs(b.z) <= g.halfLength)
        return;
    crossedFlight = flight;
    // Strict comparisons: a ball exactly at the post's inner distance or at the bar's height
    // counts as off target.
    const bool inside = std::abs(b.x) < g.goalHalfWidth && b.y < g.goalHeight;
    std::printf("%6u  ball    crossed the goal line at z %d: x %d, height %d, %s\n", AI_getFrameCount(),
                b.z > 0 ? g.halfLength : -g.halfLength, b.x, b.y,
                inside ? "between the posts and under the bar" : "off target");
}

// A kick order: the request built field by field as the computer's kicks
// are, committed, and the player sent to the kicking action.
void orderKick(int player, const KickOrder &k)
{
    // Works out the target, fills the request, commits it, and only then sends the player to the
    // kicking action, so a refused request leaves him in the action he had.
    AIPlayer &p = AI_players[player];
    const WorldPos &from = *ACTOR_getPosition(p.actor);
    WorldPos target{k.x, 0, k.z};
    if (k.receiver >= 0) {
        target = *ACTOR_getPosition(AI_players[k.receiver].actor);
        target.y = 0;
        // The team's receiver slot is set before the request is made, so that the kick is prepared
        // as a pass to him. His place is taken as it is now; the pass does not lead him.
        AI_teams[p.team & 1].slots[ROLE_PASS_RECEIVER] = k.receiver;
    }
    int32_t dx = target.x - from.x, dz = target.z - from.z;
    // Length, the two parts and the heading, all from the kicker to the target. The distance runs
    // from the player and not from the ball.
    KickVector v{MATH_fixlength(dx, dz), dx, dz, MATH_atan2(dx, dz)};
    KickRequest *r = KICK_beginRequest(player, k.method);
    KICK_requestSetVector(r, &v);
    KICK_requestSetTarget(r, &target);
    KICK_requestSetClass(r, k.kickClass);
    KICK_requestSetFamily(r, k.family);
    KICK_requestSetSpin(r, k.spin);
    // Launch ticks and speed are passed on only when they were given, which leaves the request to
    // say what its method still lacks.
    if (k.hasTicks)
        KICK_requestSetLaunchA(r, k.ticks);
    if (k.hasSpeed)
        KICK_requestSetSpeed(r, (Fixed)std::lround(k.speed * 65536.0));
    // Read before the commit, so that the message tells what was missing at the time of asking,
    // whatever the commit does to the request.
    uint32_t missing = r->missing;
    if (!KICK_commitRequest(r)) {
        std::printf("%6u  kick    player %2d  refused: missing fields 0x%x\n", AI_getFrameCount(), player, missing);
        return;
    }
    const KickState &ks = p.kickState;
    std::printf("%6u  kick    player %2d  prepared to (%d, %d), receiver %d: animation %d, contact in %d, "
                "touch spot %d at %d\n",
                AI_getFrameCount(), player, target.x, target.z, ks.receiver, ks.anim, ks.contactFrame, ks.travel,
                ks.travelHeading);
    // Not run at once, but forced, so that the action the player is in cannot refuse the kick.
    PLAYER_setAction(player, ACTION_KICK, 0, 1, 0, 0);
}

// A computer carrier's proposals, one line each.
void printOptions(int player, const CpuOption *options, int count, const char *why)
{
    // Shared by the timed "options" command and the decision trace; the last text tells them apart
    // at the end of the heading line. No proposals still gives a line, with 0.
    std::printf("%6u  options player %2d  %d proposal%s%s\n", AI_getFrameCount(), player, count, count == 1 ? "" : "s",
                why);
    for (int i = 0; i < count; i++) {
        const CpuOption &o = options[i];
        std::printf("%6u  option  %-12s to (%d, %d, %d)  aux %d %d %d  lofted %d\n", AI_getFrameCount(),
                    CPUAI_optionName(o.kind), o.target[0], o.target[1], o.target[2], o.auxA, o.auxB, o.auxC, o.lofted);
    }
}

// A computer carrier's decision: the rule that settled it and the option.
void onDecision(int player, int rule, const CpuOption *option, const CpuOption *options, int count)
{
    // Two switches look at the same call. With "options" the whole list is printed, with "carrier"
    // only what was decided. The list may be null, when the rule needed no proposals.
    if (traceOptions && options)
        printOptions(player, options, count, ", decided:");
    if (!traceCarrier)
        return;
    // Without an option the rule itself is explained: 14 when nothing qualified and 3 when the
    // ball goes back in a one-two.
    if (option)
        std::printf("%6u  carrier player %2d  rule %d: %s to (%d, %d, %d)  aux %d %d %d  lofted %d\n",
                    AI_getFrameCount(), player, rule, CPUAI_optionName(option->kind), option->target[0],
                    option->target[1], option->target[2], option->auxA, option->auxB, option->auxC, option->lofted);
    else
        std::printf("%6u  carrier player %2d  rule %d: %s\n", AI_getFrameCount(), player, rule,
                    rule == 14 ? "nothing qualified" : rule == 3 ? "the one-two's return pass" : "no decision");
}

// A carrier's touch: the animation (or a ground touch) with its ticks.
void onTouch(int player, int anim, int ticks, const WorldPos *point)
{
    // The point has two meanings: where a ground touch sends the ball, or where a clip starts
    // from. That is why the two forms are worded differently.
    if (!traceCarrier)
        return;
    if (anim == CARRIER_ANIM_NONE)
        std::printf("%6u  touch   player %2d  ground touch, T %d, to (%d, %d)\n", AI_getFrameCount(), player, ticks,
                    point->x, point->z);
    else
        std::printf("%6u  touch   player %2d  clip %d, %d ticks to the ball, from (%d, %d)\n", AI_getFrameCount(),
                    player, anim, ticks, point->x, point->z);
}

// The distribution's candidate table and choice.
// The first-time decisions of a computer player at a moving or loose ball.
void onReach(int player, char what, const WorldPos *target, int32_t ticks)
{
    // The letters are S shot, P pass, C cross and K clearance; any other one is shown as taking
    // the opponent on.
    if (!traceReach)
        return;
    const char *name = what == 'S' ? "shot" : what == 'P' ? "pass" : what == 'C' ? "cross" : what == 'K' ? "clearance"
                                                                                                        : "take on";
    std::printf("%6u  reach   player %2d  first-time %s to (%d, %d), ticks %d, first time %d\n", AI_getFrameCount(),
                player, name, target->x, target->z, ticks, AI_players[player].kickState.firstTime);
}

// Each header and first touch played.
void onTrap(int player, int anim, int ticks, const WorldPos *point)
{
    // A header is known by its animation, the header's number or the one after it; the others
    // count as a first touch.
    if (!traceReach)
        return;
    std::printf("%6u  reach   player %2d  %s animation %d, contact in %d at (%d, %d, %d)\n", AI_getFrameCount(),
                player, anim == TRAP_ANIM_HEADER || anim == TRAP_ANIM_HEADER + 1 ? "header" : "touch", anim, ticks,
                point->x, point->y, point->z);
}

// Prints the table and then the choice. The table may be null, in which case just the choice is
// shown. Entry i stands for the team's slot i, so the player number is looked up there.
void onPasses(int player, const PassCandidate *table, int chosen, const WorldPos *target, int32_t ticks)
{
    if (!tracePasses)
        return;
    static const char *const categories[] = {"forward", "square", "back"};
    std::printf("%6u  passes  player %2d  candidates:\n", AI_getFrameCount(), player);
    const int team = AI_players[player].team & 1;
    for (int i = 0; table && i < AI_TEAM_PLAYERS; i++) {
        const PassCandidate &c = table[i];
        const int mate = AI_teams[team].slots[i];
        // An entry with no target and no score was never filled in, as for the passer himself, and
        // would only clutter the list.
        if (c.target[0] == 0 && c.target[2] == 0 && c.score == 0)
            continue;
        std::printf("%6u  passes    %2d %-7s to (%5d, %5d)  loft %4d  rating %3d  facing %3d  zone %3d  attack %3d  "
                    "score %3d%s\n",
                    AI_getFrameCount(), mate, categories[c.category < 0 || c.category > 2 ? 0 : c.category],
                    c.target[0], c.target[2], c.loftTicks, c.rating, c.facing, c.zoneBonus, c.attackBonus, c.score,
                    i == chosen ? "  chosen" : "");
    }
    std::printf("%6u  passes  player %2d  %s (%d, %d), ticks %d, receiver %d\n", AI_getFrameCount(), player,
                chosen >= 0 ? "to the chosen candidate at" : "no candidate good enough: to", target->x, target->z,
                ticks, AI_teams[team].slots[ROLE_PASS_RECEIVER]);
}

// Turns units into 16.16 fixed point, rounded to nearest on both sides of zero: 6.4 becomes
// 419430. The ball is placed first, since the flight starts from where it lies.
void setBall(const double *ball, bool launch)
{
    FixVec3 at{(Fixed)std::lround(ball[0] * 65536.0), (Fixed)std::lround(ball[1] * 65536.0),
               (Fixed)std::lround(ball[2] * 65536.0)};
    BALL_placeFixed(&at, 0);
    if (launch)
        BALL_startFlight(&BALL_state.path, (Fixed)std::lround(ball[3] * 65536.0),
                         (Fixed)std::lround(ball[4] * 65536.0), (Fixed)std::lround(ball[5] * 65536.0),
                         (Fixed)std::lround(ball[6] * 65536.0), -1);
}

// The bare change for "at T play": it writes the state, the one before and the tick, and does none
// of the work that AI_setPlayState may do. Setting the state that already holds does nothing, so
// the tick of its start is kept.
void setPlayState(int state)
{
    if (AI_state.playState == state)
        return;
    std::printf("%6u  play    %s -> %s\n", AI_getFrameCount(), playStateName(AI_state.playState),
                playStateName(state));
    // Saved before the new state overwrites it.
    AI_state.prevPlayState = AI_state.playState;
    AI_state.playState = state;
    AI_state.playStateTick = AI_getFrameCount();
}

// A restart set up as the rules set one up: the ball at rest on the spot,
// both teams' targets for it, everybody sent there and put on his place
// (twice, the second time keeping clear of the spot), the last defenders,
// the play state for the team (which hands out the phase roles and forms a
// wall), then the restart team's set-piece mates.
void setUpRestart(int state, int team, int32_t x, int32_t z)
{
    // Does by hand what the rules do, in their order: the flag and the team, the ball, the
    // targets, the players, the play state, the mates. The players are moved to targets worked out
    // for a ball already on its spot, so the ball has to come first.
    std::printf("%6u  restart %s for team %d at (%d, %d)\n", AI_getFrameCount(), playStateName(state), team, x, z);
    AI_state.flags |= MATCHFLAG_RESTART_CLEARANCE;
    AI_state.restartTeam = team;
    AI_state.restartSide = AI_teams[team].side;
    // A held ball would stay with its holder, so he loses it before it is put on the spot.
    if (BALL_getHolder() >= 0)
        BALL_losePossession(BALL_getHolder());
    // The place the ball went out and the place it is taken from are the same here, at ground
    // level.
    BALL_state.restartSpot = BALL_state.outPoint = WorldPos{x, 0, z};
    BALL_place(&BALL_state.restartSpot, 0);
    RESTART_updateTargets(state, 1);
    for (int keep = 0; keep < 2; keep++)
        for (int t = 0; t < 2; t++) {
            TEAM_moveToRestartPositions(t, state, keep);
            TEAM_warpToTargets(t);
        }
    TEAM_updateLastDefenders();
    // Kept because AI_setPlayState changes the state itself, and the line below needs the old one.
    const int before = AI_state.playState;
    AI_setPlayState(state, team);
    if (before != state)
        std::printf("%6u  play    %s -> %s\n", AI_getFrameCount(), playStateName(before), playStateName(state));
    TEAM_chooseSetPieceMates(0);
    TEAM_chooseSetPieceMates(1);
}

// Takes a plain function pointer, so a lambda passed in can capture nothing. That is why runTimed
// keeps its command in a static pointer.
void forEach(int player, void (*fn)(int))
{
    if (player >= 0) {
        fn(player);
        return;
    }
    for (int i = 0; i < AI_PLAYERS; i++)
        fn(i);
}

// A tackle reported to the referee as the tackle actions report one: the
// contact record from the two players (the approach along the tackler's
// facing, or along the victim's with "behind"; the contact heading the
// victim's facing; a slide touched the victim), the tackler's tackle kind
// standing or sliding (direction 0), posted as EVENT_TACKLE_CONTACT.
void reportTackle(int tackler, int victim, bool behind, bool slide, int intent)
{
    // Builds the record as if a tackle had just touched, then lets the rules turn it into a
    // report. The tackler's kind and type are really set on him, because the referee may look at
    // the player as well as at the report.
    AIPlayer &t = AI_players[tackler];
    const int victimActor = AI_players[victim].actor;
    const WorldPos from = *ACTOR_getPosition(t.actor), point = *ACTOR_getPosition(victimActor);
    // Starts at zero, so the words not set here, such as the heights, read as nothing.
    int32_t record[TACKLEREC_WORDS] = {};
    record[TACKLEREC_FROM + 0] = from.x;
    record[TACKLEREC_FROM + 2] = from.z;
    record[TACKLEREC_POINT + 0] = point.x;
    record[TACKLEREC_POINT + 2] = point.z;
    record[TACKLEREC_FACING] = ACTOR_getFacing(victimActor);
    // The angle between this approach and the victim's facing tells from which side the tackle
    // came. With "behind" the two are equal, which makes the angle 0.
    record[TACKLEREC_HEADING] = behind ? ACTOR_getFacing(victimActor) : ACTOR_getFacing(t.actor);
    record[TACKLEREC_FOUL] = slide ? 1 : 0;
    record[TACKLEREC_CONTACT] = 1;
    t.tackle.type = slide ? TACKLE_SLIDING : TACKLE_STANDING;
    t.tackle.kind = slide ? 4 : 0;
    int32_t report[TACKLEREPORT_WORDS] = {};
    RULES_fillTackleReport(victim, tackler, record, intent, report);
    // The class follows from the victim's own state: 3 if he is in a tackle state himself, else 2
    // for a slide and 1 for a standing tackle. These two words are set after the report is filled,
    // so that the fill cannot undo them.
    report[7] = AI_players[victim].tackle.stateWord;
    report[9] = report[7] ? 3 : slide ? 2 : 1;
    if (traceActions || traceTackle)
        std::printf("%6u  tackle  player %2d on %2d  reported: %s%s, approach %d, contact %d, intent %d\n",
                    AI_getFrameCount(), tackler, victim, slide ? "sliding" : "standing", behind ? " from behind" : "",
                    record[TACKLEREC_HEADING], record[TACKLEREC_FACING], intent);
    EVENT_post(EVENT_TACKLE_CONTACT, report, (int)sizeof report);
}

// Carries out one timed command before the tick's step. Ranges were checked by the parser, so the
// cases use the fields as they are.
void runTimed(const Timed &t)
{
    // Lets the lambda for "action" reach the command without a capture. It points at the entry in
    // the scenario's list, which lives longer than the call.
    static const Timed *current;
    current = &t;
    switch (t.cmd) {
    case Cmd::PLAY:
        setPlayState(t.value);
        break;
    case Cmd::ACTION:
        forEach(t.player, [](int p) {
            const Timed &c = *current;
            // The engine calls the tracer as an action changes, so an unchanged count after the
            // request means that it was refused. With "all" this is asked for each player in turn.
            int before = actionChanges;
            PLAYER_setAction(p, c.value, c.runNow, c.force, c.param1, c.param2);
            if (actionChanges == before && traceActions)
                std::printf("%6u  refused player %2d  %s -> %s\n", AI_getFrameCount(), p,
                            actionName(AI_players[p].action), actionName(c.value));
        });
        break;
    case Cmd::END:
        forEach(t.player, [](int p) { PLAYER_endAction(p); });
        break;
    case Cmd::HOLD:
        AI_players[t.player].holdTimer = t.value;
        break;
    case Cmd::PLACE: {
        const WorldPos at{t.x, 0, t.z};
        // The 1 is passed as for the players' first placing in setUpMatch; he is put there at once
        // and keeps the action he is in.
        ACTOR_place(AI_players[t.player].actor, 1, &at);
        break;
    }
    case Cmd::GIVE:
        BALL_givePossession(t.player, 1);
        break;
    case Cmd::THROWER:
        AI_state.throwInTaker = t.player;
        break;
    case Cmd::TAKER:
        // The heading 1024 stands for none given and is replaced by the player's own. The window
        // is then opened and any old request cleared, so that the kick has to be asked for anew.
        SETPIECE_assignTaker(t.player,
                             t.value == 1024 ? ACTOR_getDesiredHeading(AI_players[t.player].actor) : t.value, 1);
        AI_state.restartInputOpen = 1;
        AI_state.restartRequest = 0;
        break;
    case Cmd::KICK:
        orderKick(t.player, t.kick);
        break;
    case Cmd::RESTART:
        // The parser put the team into the player field and x and z into the ball entries; they
        // are rounded to whole units here.
        setUpRestart(t.value, t.player, (int32_t)std::lround(t.ball[0]), (int32_t)std::lround(t.ball[2]));
        break;
    case Cmd::MARK:
        MARK_assignTeam(t.value);
        std::printf("%6u  marking team %d: %d links, free engager %d\n", AI_getFrameCount(), t.value,
                    AI_teams[t.value].markCount, MARK_getFreeEngager());
        break;
    case Cmd::PAD:
        // Only stores the pad. sendPads, which runs after all of this tick's commands, sends it.
        padSet[t.pad.slot] = true;
        pads[t.pad.slot] = t.pad;
        break;
    case Cmd::AIM: {
        // An aim belongs to a controller, so a computer player has none to hold. That is reported
        // and passed over, and the run goes on.
        const int slot = AI_players[t.player].controller;
        if (slot < 0) {
            std::printf("%6u  aim     player %2d has no controller\n", AI_getFrameCount(), t.player);
            break;
        }
        CONTROL_setHeldAim(slot, t.aim[0], t.aim[1]);
        break;
    }
    case Cmd::ONETWO:
        // Only the four parts of the plan are set. The plan word is left alone, as the team's own
        // step is what starts the run.
        WALLPASS_setRunner(t.player);
        WALLPASS_setWallPlayer(t.oneTwo[0]);
        WALLPASS_setReturnX(t.oneTwo[1]);
        WALLPASS_setReturnZ(t.oneTwo[2]);
        break;
    case Cmd::ROLE:
        // Written straight into the slot. The team's thinking may fill it again at its next pass,
        // so a role is best given close to the tick that needs it.
        AI_teams[t.role[0]].slots[t.role[1]] = t.player;
        if (traceActions)
            std::printf("%6u  role    team %d role %d := player %d\n", AI_getFrameCount(), t.role[0], t.role[1],
                        t.player);
        break;
    case Cmd::OPTIONS: {
        // Room for one proposal of each kind, which is the most a list can hold.
        CpuOption options[CPUOPT_KINDS];
        const int n = CPUAI_gatherOptions(t.player, options, nullptr);
        if (traceOptions || traceActions)
            printOptions(t.player, options, n, "");
        break;
    }
    case Cmd::DISTRIBUTE:
        CPUAI_distribute(t.player, 0);
        break;
    case Cmd::TACKLE_START: {
        // The result tells whether the tackle was started, and which type it became is read back
        // from the player, since "choose" leaves that open.
        const int ok = TACKLE_start(t.player, t.value);
        if (traceActions || traceTackle)
            std::printf("%6u  tackle  player %2d  start %s: %s\n", AI_getFrameCount(), t.player,
                        t.value == TACKLE_STANDING ? "standing" : t.value == TACKLE_SLIDING ? "sliding" : "choose",
                        ok ? AI_players[t.player].tackle.type == TACKLE_SLIDING ? "sliding tackle" : "standing tackle"
                           : "refused");
        break;
    }
    case Cmd::FLAG: {
        uint32_t &f = AI_players[t.player].flags;
        // Sets or clears one bit and leaves the others alone: bit 15 is 0x8000.
        f = t.runNow ? f | 1u << t.value : f & ~(1u << t.value);
        if (traceActions || traceSkill)
            std::printf("%6u  flag    player %2d  bit %d %s\n", AI_getFrameCount(), t.player, t.value,
                        t.runNow ? "on" : "off");
        break;
    }
    case Cmd::TACKLE_REPORT:
        reportTackle(t.player, t.tackle[0], t.tackle[1] != 0, t.tackle[2] != 0, t.tackle[3]);
        break;
    case Cmd::SUSPEND:
        std::printf("%6u  actions suspended\n", AI_getFrameCount());
        // One flag for the whole match, so it stops the action handlers of all players until
        // "resume" clears it.
        AI_state.flags |= MATCHFLAG_ACTIONS_SUSPENDED;
        break;
    case Cmd::RESUME:
        std::printf("%6u  actions resumed\n", AI_getFrameCount());
        AI_state.flags &= ~MATCHFLAG_ACTIONS_SUSPENDED;
        break;
    case Cmd::BALL_AT:
    case Cmd::BALL_LAUNCH:
        setBall(t.ball, t.cmd == Cmd::BALL_LAUNCH);
        // With "by N" he is also recorded as the last kicker, overall and for his team, and as the
        // last holder, so that whoever judges the flight takes it for his kick. Without it the
        // earlier kicker stands.
        if (t.player >= 0 && t.player < AI_PLAYERS) {
            BALL_state.lastKicker = t.player;
            BALL_state.teamLastKicker[AI_players[t.player].team & 1] = t.player;
            BALL_state.prevHolder = t.player;
        }
        break;
    case Cmd::POST:
        // An event without words is posted without a payload; otherwise the length is given in
        // bytes, four for each word.
        if (t.words.empty())
            EVENT_post(t.value);
        else
            EVENT_post(t.value, t.words.data(), (int)(4 * t.words.size()));
        break;
    case Cmd::CUE:
        AIAUD_cutSceneCue(t.value);
        break;
    case Cmd::SCORE:
        STATS_match.score[0] = t.x;
        STATS_match.score[1] = t.z;
        std::printf("%6u  score   %d-%d\n", AI_getFrameCount(), t.x, t.z);
        break;
    case Cmd::SHOOTOUT: {
        // The shoot-out's goals in the goal log (the goals of play kept).
        MatchStats &m = STATS_match;
        // First pass: the entries of play are moved up over those of an earlier shoot-out. The
        // write index never passes the read index, so this works within the one array.
        int n = 0;
        for (int i = 0; i < m.goalLogCount && i < STATS_GOAL_LOG; i++)
            if (!(m.goalLog[i].flags & GOALFLAG_SHOOTOUT))
                m.goalLog[n++] = m.goalLog[i];
        // Then the goals are added, team 0's first: "4 3" adds four entries and then three, as
        // long as the log has room. A second "shootout" line replaces the first one's goals, since
        // the pass above has dropped them.
        for (int team = 0; team < 2; team++)
            for (int g = 0; g < (team ? t.z : t.x) && n < STATS_GOAL_LOG; g++)
                m.goalLog[n++] = GoalLogEntry{(uint8_t)(GOALFLAG_SHOOTOUT | team), 0, 0};
        m.goalLogCount = n;
        SHOOTOUT_state.goals[0] = t.x;
        SHOOTOUT_state.goals[1] = t.z;
        // Marks the shoot-out as decided. There is no undo: a later line without the word leaves
        // the mark set.
        if (t.force)
            SHOOTOUT_state.flags |= 0x20;
        std::printf("%6u  shootout %d-%d%s\n", AI_getFrameCount(), t.x, t.z, t.force ? " decided" : "");
        break;
    }
    case Cmd::PERIOD:
        // As the match flow starts a period: the period itself (its event
        // included), and at the first the crowd and the opening pause line.
        if (AI_clock.periods[0].length == 0)
            AI_setupPeriods(PERIODS_MATCH);
        // The period is chosen and then started. The table of periods is set up before that if its
        // first entry is still empty, so a scenario may begin with any period.
        AI_setNextPeriod(t.value);
        AI_startPeriod();
        std::printf("%6u  period  %u starts (kind %d, %u clock seconds)\n", AI_getFrameCount(), AI_clock.periodIndex,
                    AI_clock.periodKind, AI_clock.periodLength);
        // Only the first period has the opening ambience; a later one starts without it.
        if (AI_clock.periodIndex == 0)
            AIAUD_startPeriodAmbience();
        break;
    }
}

// ---- the commentary ----

bool traceLines = false;
// True once the file system, the sound system and the speech are all running. It decides whether
// sound is mixed on each tick and what must be shut down at the end.
bool speechStarted = false;
// Counts requests and flushes that were really spoken; a line merely put in the queue is counted
// when it is flushed.
int linesSpoken = 0;

// A queued line is printed and done with first, as it has no take or play mode yet. The temporary
// text of a refusal lives until the end of the printf statement, so its pointer holds for the
// call.
void onLine(const AiaudLineTrace *e)
{
    static const char *const kinds[] = {"request", "queue", "flush"};
    if (e->kind == AIAUD_TRACE_QUEUE) {
        std::printf("%6u  line    queue   %4d level %d  %s\n", e->tick, e->line, e->level,
                    e->result ? "queued" : (std::string("refused: ") + AIAUD_refusedName(e->refused)).c_str());
        return;
    }
    if (e->result)
        linesSpoken++;
    std::printf("%6u  line    %-7s %4d level %d  take %d mode %d  %s\n", e->tick, kinds[e->kind], e->line, e->level,
                e->take, e->mode,
                e->result ? "spoken" : (std::string("refused: ") + AIAUD_refusedName(e->refused)).c_str());
}

// --trace sounds: every call of the director's audio hooks.
bool traceSounds = false;

// --trace scripts: each run-script part's operation and op state when they
// change, every run target it gives, the signals raised and the release.
bool traceScripts = false;
// Kept at file scope because the script is registered by the address of these bytes; building
// another one would replace them.
std::vector<uint8_t> scriptBlob;
// One row for each part and one more for the lead, whose slot is -1; the index is therefore the
// slot plus one. Each row holds the operation, its state and its result.
int lastScriptStep[CHOREO_MAX_PARTS + 1][3];

// The names follow the operation numbers. A negative number means that no operation is running,
// and one beyond the list is shown as skipped.
const char *scriptOpName(int op)
{
    static const char *const names[] = {"MOVE",      "RAISE",    "WAIT_SIGNALS", "CONTROL",  "END",       "FINISH",
                                        "MARK_DONE", "WAIT_DONE", "CALLBACK",    "WAIT_TICKS", "ACTOR"};
    if (op < 0)
        return "none";
    return op < (int)(sizeof names / sizeof names[0]) ? names[op] : "SKIPPED";
}

// The release of a script is printed whether or not scripts are traced. The rest needs the switch.
void onScript(const ChoreoTrace *t)
{
    if (t->kind == CHOREO_TRACE_RELEASE) {
        std::printf("%6u  script  instance %d of script %u released\n", AI_getFrameCount(), t->instance, t->value);
        return;
    }
    if (!traceScripts)
        return;
    const char *part = t->slot < 0 ? "lead" : "part";
    switch (t->kind) {
    case CHOREO_TRACE_STEP: {
        int *last = lastScriptStep[t->slot + 1];
        // An operation that waits reports the same thing on every step, so only a change of
        // operation, state or result is printed.
        if (last[0] == t->opcode && last[1] == t->opState && last[2] == t->result)
            return;
        last[0] = t->opcode;
        last[1] = t->opState;
        last[2] = t->result;
        static const char *const results[] = {"running", "finished", "ends the script"};
        // A result outside the three names is shown as "running", which keeps the index within the
        // list.
        std::printf("%6u  script  %s %2d player %2d  op %s state %d  %s\n", AI_getFrameCount(), part, t->slot,
                    t->player, scriptOpName(t->opcode), t->opState, results[t->result >= 0 && t->result <= 2 ? t->result : 0]);
        break;
    }
    case CHOREO_TRACE_TARGET:
        std::printf("%6u  script  %s %2d player %2d  %s point (%d, %d)\n", AI_getFrameCount(), part, t->slot,
                    t->player, t->final ? "final" : "curve", t->point.x, t->point.z);
        break;
    case CHOREO_TRACE_RAISE:
        std::printf("%6u  script  %s %2d player %2d  raises signals %#x\n", AI_getFrameCount(), part, t->slot,
                    t->player, t->value);
        break;
    default:
        break;
    }
}

// Registers and starts a built-in run script for the team.
bool startScriptDemo(int demo, int team)
{
    // Sets every stored step to -1, which no operation has, so the first one of each part is
    // printed. This and the tracer come before the start, since the script may report at once.
    std::memset(lastScriptStep, -1, sizeof lastScriptStep);
    scriptBlob = buildScriptDemo(demo);
    CHOREO_init();
    CHOREO_setTracer(onScript);
    const int id = CHOREO_registerScript(scriptBlob.data(), (uint32_t)scriptBlob.size());
    // Starts only if the registration gave a valid id; either failure ends in the same negative
    // instance and the same message.
    const int instance = id < 0 ? -1 : CHOREO_start(team, nullptr, nullptr, id);
    if (instance < 0) {
        std::fprintf(stderr, "aibench: the run script %s does not start\n", scriptDemoNames[demo]);
        return false;
    }
    const ChoreoInstance *in = CHOREO_getInstance(instance);
    std::printf("%6u  script  %s for team %d: instance %d, runners", AI_getFrameCount(), scriptDemoNames[demo], team,
                instance);
    // The runners are already known here: each part was bound at the start to the player nearest
    // its first point.
    for (uint32_t i = 0; i < in->partCount; i++)
        std::printf(" %d", in->parts[i].player);
    std::printf("\n");
    return true;
}

// The second text is a format for up to four numbers. Unused ones are passed as 0, and printf
// ignores arguments that its format does not ask for. The formats are fixed texts in this file, as
// they must be, since they go to printf directly.
void soundLine(const char *hook, const char *what, int a, int b, int c, int d)
{
    std::printf("%6u  sound   %-9s", AI_getFrameCount(), hook);
    std::printf(what, a, b, c, d);
    std::printf("\n");
}
// The hooks the printing ones pass each call on to: the game's with
// --audio, so that the file holds what the trace lists.
AiaudHooks printedHooks{};
// Prints and then passes the call on, as the other hooks here do. The set to pass on to must be
// stored before these hooks are installed, or the call would have nowhere to go.
void hookCrowdEvent(int i, int v)
{
    soundLine("event", " %d volume %d", i, v, 0, 0);
    printedHooks.crowdEvent(i, v);
}
void hookEffect(int k, int n, int p, int v)
{
    // Kind 1 is a shout, anything else an effect; the kind itself is passed on unchanged.
    soundLine(k == 1 ? "shout" : "effect", " %d pan %d volume %d", n, p, v, 0);
    printedHooks.positionalSfx(k, n, p, v);
}
void hookReaction(int i, int v)
{
    soundLine("reaction", " %d volume %d", i, v, 0, 0);
    printedHooks.crowdReaction(i, v);
}
void hookModel(int l)
{
    soundLine("model", " level %d", l, 0, 0, 0);
    printedHooks.crowdModel(l);
}
void hookLevel(int l)
{
    soundLine("level", " %d", l, 0, 0, 0);
    printedHooks.crowdLevel(l);
}
void hookChant(int side, int d, int p, int l, int v)
{
    // Has five numbers, one more than soundLine takes, so it prints its own line.
    std::printf("%6u  sound   %-9s side %d duration %d parameter %d length %d volume %d\n", AI_getFrameCount(), "chant",
                side, d, p, l, v);
    printedHooks.chant(side, d, p, l, v);
}
void hookFade(int t)
{
    soundLine("fade", " %d ticks", t, 0, 0, 0);
    printedHooks.crowdEventFade(t);
}
void hookDuck(int a, int d, int b, int r)
{
    soundLine("duck", " attack %d duck %d boost %d release %d", a, d, b, r);
    printedHooks.speechDuck(a, d, b, r);
}
// The order is that of the hook table's members, as its fields are filled by position.
const AiaudHooks printingHooks = {hookCrowdEvent, hookEffect, hookReaction, hookModel,
                                  hookLevel,      hookChant,  hookFade,     hookDuck};

// --audio FILE: the scenario's sound as the game mixes it (its crowd,
// effects, chants and speech at the settings' volumes), 60 ticks a second
// of output, written to a wave file; --mute speech leaves the commentary
// out of the same mix (the rest plays alike, sample for sample).
std::string audioPath;
// Lowers one volume in the mix and skips nothing, so that the rest of the sound stays the same
// with and without the commentary.
bool audioMuteSpeech = false;
// All samples of the run, left and right in turn when stereo. It grows with each tick and is
// written at the end, so a long run needs memory in step.
std::vector<int16_t> audioOut;
// The frames that should exist by now, with the fraction. At 22050 Hz a tick is 367.5 frames, and
// this total keeps the halves from being lost.
double audioTickFrames = 0;
// The hooks the game installed for itself, copied before the bench puts its own in their place, so
// that the listing ones can still reach them.
AiaudHooks gameHooks{};

// The library's output format, as the audio manager started it.
int audioRate() { return SND_options.rate > 0 ? SND_options.rate : 22050; }
// Anything other than mono is treated as stereo, so buffers sized by this are large enough for
// both.
int audioChannels() { return SND_options.channels == 1 ? 1 : 2; }
// Samples divided by the channels give frames, and frames by the rate give seconds: the time in
// the wave file at which the next sound begins.
double audioSeconds() { return (double)(audioOut.size() / (size_t)audioChannels()) / audioRate(); }
// Called before a sound is started, so the time printed is the length mixed so far, the point in
// the file where the sound can first be heard.
void heard(const char *what, int a, int b)
{
    std::printf("%6u  heard   %7.2f s  %s %d volume %d\n", AI_getFrameCount(), audioSeconds(), what, a, b);
}
void heardEvent(int i, int v)
{
    heard("game sound", i, v);
    gameHooks.crowdEvent(i, v);
}
void heardEffect(int k, int n, int p, int v)
{
    heard(k == 1 ? "shout" : "effect", n, v);
    gameHooks.positionalSfx(k, n, p, v);
}
void heardReaction(int i, int v)
{
    heard("crowd reaction", i, v);
    gameHooks.crowdReaction(i, v);
}
void heardChant(int side, int d, int p, int l, int v)
{
    heard("chant", side, v);
    gameHooks.chant(side, d, p, l, v);
}

// The names the commentator says, with the player's id in the database.
AiaudSpeechPlayer gameSpeech{};
// Here the name is played first, because the line also tells whether the player took it, and the
// answer is handed back to the commentary unchanged.
int heardName(int playerId, int row)
{
    const int said = gameSpeech.playName(playerId, row);
    std::printf("%6u  heard   %7.2f s  name of player %d (row %d)%s\n", AI_getFrameCount(), audioSeconds(), playerId,
                row, said ? "" : " refused: speech player");
    return said;
}

// The invented players of plain sides have no recorded names: for --audio
// they borrow those of the quick match's two teams (11 and 1), player for
// player, so that the commentator can call them.
void voicePlainSides(const std::string &dataDir)
{
    // Database sides keep their own names. The id 6001, given by buildSides, is what marks a plain
    // side.
    if (MATCHSETUP_sides[0].teamId != 6001)
        return;
    // Building a real side writes over MATCHSETUP_sides, so both plain ones are set aside first
    // and put back below, with only their ids and image flags changed. Line-up and tactics stay
    // those of the scenario.
    MatchTeam plain[2] = {MATCHSETUP_sides[0], MATCHSETUP_sides[1]};
    TOOL_dataDir() = dataDir;
    const int voiced[2] = {11, 1};
    bool named = TOOL_openDatabase("aibench", 0, true);
    for (int t = 0; t < 2 && named; t++) {
        named = MATCHSETUP_buildSide(t, voiced[t]) == 1;
        if (named) {
            plain[t].teamId = voiced[t];
            for (int k = 0; k < plain[t].squadCount && k < MATCHSETUP_sides[t].squadCount; k++) {
                plain[t].squad[k].id = MATCHSETUP_sides[t].squad[k].id;
                plain[t].squad[k].imageFlag = MATCHSETUP_sides[t].squad[k].imageFlag;
            }
        }
    }
    MATCHSETUP_sides[0] = plain[0];
    MATCHSETUP_sides[1] = plain[1];
    // The players on the pitch carry ids of their own, copied at the team start, so those are
    // renewed from the squad row each one came from. Otherwise the commentary would still see the
    // invented ids.
    if (named)
        for (AIPlayer &p : AI_players)
            if (p.squadRow >= 0 && p.squadRow < MATCHSETUP_sides[p.team & 1].squadCount)
                p.dbId = MATCHSETUP_sides[p.team & 1].squad[p.squadRow].id;
    std::printf("%6u  line    plain sides %s\n", AI_getFrameCount(),
                named ? "named after teams 11 and 1" : "unnamed: the database does not open");
}

// The commentary with the game's speech (data/audio/spc of the data
// folder), played on the sound library's manual output as the ticks pass.
void startCommentary(const std::string &dataDir)
{
    // The installation is the folder that holds the data folder. The paths given to the settings
    // below are built on it.
    const std::string install = std::filesystem::path(dataDir).parent_path().string();
    // From here on the timer moves only when the bench advances it, in step with the sound it
    // mixes and not with the real clock.
    TIMER_testMode(1);
    // Each layer starts only if the one below it did: files, settings, sound, then the stream. If
    // any fails, speechStarted stays false, the commentary still decides its lines, and the trace
    // says that nothing is spoken.
    if (FILESYS_init(0, 0, 0) == 1) {
        ASYNCFILE_init(8, 0);
        CONFIG_settext("LANGUAGE", "English");
        CONFIG_settext("CD DRIVE", (install + "/").c_str());
        CONFIG_settext("INSTALL DIR", install.c_str());
        DATAPATH_init();
        // Set before the sound system starts: with manual output nothing goes to a device, and the
        // bench fetches the samples itself with SND_render.
        SND_setoutput(SND_OUTPUT_MANUAL);
        AUDSYS_initOptions();
        // The audio manager picks the mix by the processor's speed, which
        // the game measures at start-up and the bench does not: any machine
        // the game runs on today gets the top level (22050 Hz stereo).
        if (GAME_getHardwareInfo()->cpuMHz <= 0)
            GAME_getHardwareInfo()->cpuMHz = 1000;
        AUDSYS_init(262144);
        if (AUDSYS_isStarted() && SRM_init()) {
            for (int c = 0; c < AUDSYS_CATEGORIES; c++)
                AUDSYS_setCategoryVolume(c, 100);
            // With --audio the whole match sound is started; without it only the speech is, which
            // is enough to know how long each line lasts.
            if (!audioPath.empty()) {
                // The match's sound as the game starts it: the settings'
                // volumes (the defaults of a new player's settings), the
                // crowd, effects, chants and speech, their hooks.
                if (GameOptions *g = OPTIONS_getCurrent())
                    OPTIONS_setDefaults(g, ~OPTIONS_GROUP_AUDIO);
                // Before the match sound starts, so that the names are in place when the speech is
                // loaded.
                voicePlainSides(dataDir);
                AUDSYS_startMatch();
                if (audioMuteSpeech)
                    AUDSYS_setCategoryVolume(5, 0);
                // Copied before the listing hooks are set. Taken afterwards, they would be the
                // listing hooks themselves and would call each other without end. The hooks for
                // the model, the level, the fade and the ducking go to the game's directly.
                gameHooks = *AIAUD_hooks();
                const AiaudHooks heardHooks = {heardEvent, heardEffect, heardReaction, gameHooks.crowdModel,
                                               gameHooks.crowdLevel, heardChant, gameHooks.crowdEventFade,
                                               gameHooks.speechDuck};
                AIAUD_setCallbacks(&heardHooks);
                gameSpeech = *AIAUD_speechPlayer();
                // A copy of the game's speech player with just the name function replaced.
                AiaudSpeechPlayer named = gameSpeech;
                named.playName = heardName;
                AIAUD_setSpeechPlayer(&named);
                PRINT_setchannel(PRINT_SOUND, 1);
            } else {
                AUDSPC_init(nullptr);
            }
            AUDSPC_load(0);
            speechStarted = true;
        }
    }
    // From here on every line asked for is reported, also when no sound could be started.
    AIAUD_setLineTrace(onLine);
    // After the --audio hooks, so that whatever is in place now is what the printing hooks pass on
    // to. With both options a call is printed, then listed as heard, then played.
    if (traceSounds) {
        printedHooks = *AIAUD_hooks();
        AIAUD_setCallbacks(&printingHooks);
    }
    // Without the match sound nothing has set the commentary up yet, so it is done here; with it
    // AUDSYS_startMatch has come first.
    if (audioPath.empty() || !speechStarted)
        AIAUD_init(nullptr);
    AIAUD_subscribe();
    AIAUD_startMatch();
    std::printf("%6u  line    speech %s, %d takes at most\n", AI_getFrameCount(),
                AUDSPC_isLoaded() ? "loaded" : "not loaded: nothing is spoken", AIAUD_getMaxTakes());
    if (!audioPath.empty() && speechStarted) {
        // The stands are full and the ball is in play.
        gameHooks.crowdModel(100);
        gameHooks.crowdLevel(40);
    }
}

// Waits (a second at most) until the file system has no operation in
// flight: the stream's reads then land at the same tick on every run, and
// whether a line is still playing does not hang on the machine's speed.
void waitForFiles()
{
    // Fewer free operations than there are in all means that one is still at work. After the last
    // round it goes on regardless, so a read that hangs slows a run down but does not stop it.
    for (int i = 0; i < 10000 && FILESYS_freeops() < FILESYS_totalops(); i++)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// A tick's worth of the match's sound (--audio): a sixtieth of a second
// mixed and kept, the timer at 100 ticks a second of output.
void runMatchSound()
{
    // The stream is fed and the files waited for twice, before and after the services run, because
    // the first round may ask for more data that the second then puts to use.
    SRM_update();
    waitForFiles();
    AUDSYS_update();
    SND_runservices(0);
    waitForFiles();
    SND_runservices(0);
    const size_t channels = (size_t)audioChannels(), rate = (size_t)audioRate();
    // Frames already mixed. The target total is raised by a sixtieth of the rate, and the
    // difference is mixed: at 22050 Hz the first tick gives 367 frames and the second 735 - 367 =
    // 368, so no drift builds up.
    const size_t before = audioOut.size() / channels;
    audioTickFrames += (double)rate / 60;
    const size_t frames = (size_t)audioTickFrames - before;
    // Grown before the pointer is taken, since growing may move the buffer.
    audioOut.resize(audioOut.size() + channels * frames);
    SND_render(audioOut.data() + channels * before, (int)frames);
    // The timer's hundredths are also taken from totals: after 367 frames 1 has passed and after
    // 735 there are 3, so the second tick advances it by 2. Rounding each tick by itself would let
    // it fall behind.
    const unsigned ticks = (unsigned)((before + frames) * 100 / rate - before * 100 / rate);
    if (ticks)
        TIMER_testAdvance(ticks);
}

// The written sound's figures: its length, peak, loudness and clipped
// samples.
bool writeMatchSound()
{
    // Figures over all samples of both channels together. A sample at either end of the 16-bit
    // range counts as clipped, even if the mixer reached it without cutting.
    size_t clipped = 0;
    int peak = 0;
    double sum = 0;
    for (int16_t v : audioOut) {
        // Widened before the sign is turned, as the lowest sample, -32768, has no positive match
        // in 16 bits.
        const int a = v < 0 ? -(int)v : v;
        peak = std::max(peak, a);
        clipped += a >= 32767;
        sum += (double)v * v;
    }
    const double rms = audioOut.empty() ? 0 : std::sqrt(sum / (double)audioOut.size());
    // Relative to 32768, so a peak of 16384 is about -6 dBFS. Silence has no logarithm and is
    // given as -120.
    auto db = [](double v) { return v > 0 ? 20 * std::log10(v / 32768) : -120.0; };
    std::printf("%6u  audio   %.2f s to %s: peak %.1f dBFS, RMS %.1f dBFS, %zu clipped samples%s\n",
                AI_getFrameCount(), audioSeconds(), audioPath.c_str(), db(peak), db(rms), clipped,
                audioMuteSpeech ? " (without the commentary)" : "");
    if (!WAV_write(audioPath, audioRate(), audioChannels(), audioOut)) {
        std::fprintf(stderr, "aibench: cannot write %s\n", audioPath.c_str());
        return false;
    }
    return true;
}

// A tick's worth of sound: the speech stream fed and mixed.
void runSpeech()
{
    // Runs once a tick after the match has moved on. With --audio the full mix takes over,
    // otherwise only the speech is kept going.
    if (!speechStarted)
        return;
    if (!audioPath.empty()) {
        runMatchSound();
        return;
    }
    // The samples are mixed and thrown away: mixing is what moves the speech along, so that a line
    // ends and the next one can start. 441 frames at 22050 Hz are two hundredths of a second,
    // which is what the timer is advanced by.
    static int16_t out[2 * 441];
    SRM_update();
    waitForFiles();
    AUDSPC_update();
    SND_runservices(0);
    waitForFiles();
    SND_runservices(0);
    SND_render(out, 441);
    TIMER_testAdvance(2);
}

void stopCommentary()
{
    // The tracer and the speech player go first, so that nothing is reported or named while the
    // commentary is taken down.
    AIAUD_setLineTrace(nullptr);
    AIAUD_setSpeechPlayer(nullptr);
    AIAUD_purge();
    AIAUD_setCallbacks(nullptr);
    if (speechStarted && !audioPath.empty())
        AUDSYS_endMatch();
    // The layers are closed in the reverse of the order they were started in: speech, stream,
    // sound, then files.
    if (speechStarted) {
        AUDSPC_free();
        SRM_shutdown();
        AUDSYS_shutdown();
        ASYNCFILE_shutdown();
        FILESYS_shutdown();
    }
    TIMER_testMode(0);
    std::printf("%6u  line    %d lines spoken\n", AI_getFrameCount(), linesSpoken);
}

// A given folder is used as it stands. Otherwise the program's own path is followed through /proc,
// so "/x/tools/aibench" gives "/x/data" from whatever folder it is started. If that cannot be
// read, "data" in the current folder is tried.
std::string dataDirectory(const std::string &given)
{
    if (!given.empty())
        return given;
    std::error_code ec;
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
    return ec ? std::string("data") : (self.parent_path().parent_path() / "data").string();
}

// The settings, the motion bank and the goalkeepers' save animations
// measured on it.
bool loadSettingsAndBank(const std::string &dataDir)
{
    // The settings must be in place before anything reads a value from them, and the bank before
    // the steps below that measure animations on it. Also used alone by --keeper-rows, which needs
    // no match.
    CONFIG_init(2000, configBlock, sizeof configBlock);
    std::string ini = dataDir + "/cmn/ini.big";
    if (!loadIni(ini)) {
        std::fprintf(stderr, "aibench: cannot read the settings from %s (use --data DIR)\n", ini.c_str());
        return false;
    }
    std::string bank = dataDir + "/cmn/be/moai.viv";
    // Fewer than 16 bytes cannot be a bank, so the length is tested before the bytes are handed
    // on.
    if (!readFile(bank, &motionBank) || motionBank.size() < 16 ||
        !ACTOR_init(motionBank.data(), motionBank.size(), 0)) {
        std::fprintf(stderr, "aibench: cannot start the animations from %s (use --data DIR)\n", bank.c_str());
        return false;
    }
    AI_setActorCallbacks();
    // The tackles' animations checked against the bank.
    TACKLE_initAnimIds();
    // The goalkeepers' save animations measured on the bank.
    KEEPER_init();
    KEEPER_initPenaltyAnims();
    return true;
}

// A game mode of the practice mode class.
constexpr int PRACTICE_GAME_MODE = 4;

// Builds a match up to the moment before its first step. The order carries meaning: settings,
// options, maps, cleared state, ball, formations, sides, players, then the places for the ball. A
// failure prints its reason and returns false, and main then ends the run.
bool setUpMatch(const Scenario &s, const std::string &dataDir)
{
    if (!loadSettingsAndBank(dataDir))
        return false;
    // After the settings file, so that the scenario's values win, and before the difficulty table,
    // the pitch and the ball read theirs.
    for (const auto &kv : s.settings)
        CONFIG_setint(kv.first.c_str(), kv.second);
    OPTIONS_init();
    // The game's default power-bar speed; injuries on, as in a quick match.
    OPTIONS_setPowerBarSpeed(OPTIONS_getCurrent(), 5);
    OPTIONS_setInjuries(OPTIONS_getCurrent(), 1);
    OPTIONS_setBookings(OPTIONS_getCurrent(), 1);
    OPTIONS_setOffsides(OPTIONS_getCurrent(), 1);
    // A practice runs in a practice game mode (the rules' practice mode).
    if (s.practiceType >= 0)
        OPTIONS_setGameMode(OPTIONS_getCurrent(), PRACTICE_GAME_MODE);
    AI_readDifficultyTable();
    PITCH_clear();
    PITCH_initFromConfig();
    if (!AIMAP_init()) {
        std::fprintf(stderr, "aibench: cannot make the space-control maps\n");
        return false;
    }
    // The region maps (the crossing zones); without them nobody crosses.
    std::vector<uint8_t> regions;
    if (readFile(dataDir + "/cmn/be/scenario.bin", &regions) && !regions.empty())
        AIMAP_parseScenarios(regions.data(), (int)regions.size());
    // All zero first. Zero is also the number of a real player, so each field that names a player
    // is set to AI_NONE afterwards; one added later needs the same.
    std::memset(AI_players, 0, sizeof AI_players);
    std::memset(AI_teams, 0, sizeof AI_teams);
    std::memset(&AI_state, 0, sizeof AI_state);
    std::memset(&AI_clock, 0, sizeof AI_clock);
    // A period that outlasts any scenario.
    AI_clock.periodLength = 45 * 60;
    AI_clock.periodKind = PERIOD_FIRST_HALF;
    // "clock 12:00" starts both the match time and the period's time at 720 seconds. The period's
    // length of 2700 leaves the rest to play.
    AI_clock.matchSeconds = AI_clock.periodSeconds = (uint32_t)s.clockSeconds;
    AI_state.playState = s.playState;
    AI_state.restartTaker = AI_state.passReceiver = AI_state.frameTargetPlayer = AI_NONE;
    AI_state.animBallPlayer = AI_state.throwInTaker = AI_state.penaltyTaker = AI_NONE;
    AI_state.plannedReceiver = AI_state.setPieceKicker = AI_state.duelMarkPlayer = AI_NONE;
    AI_state.kickerSlot = AI_state.restartFocus = AI_NONE;
    AI_state.cameraFocus = CAMERA_FOCUS_BALL;
    AI_initScheduler();
    AI_resetSpaceRotation();
    // Closed before it is opened, so that the run starts with an empty stream.
    AICMD_close();
    if (!AICMD_open()) {
        std::fprintf(stderr, "aibench: cannot open the command stream\n");
        return false;
    }
    // Seeded before the teams start and the restarts are set up, so that the draws they may make
    // are part of what a seed repeats.
    RNG_seed(s.seed);
    BALL_loadConstants();
    BALL_init();
    std::string formations = dataDir + "/cmn/be/" + FORMATION_FILE;
    // A file shorter than the formation table would be read past its end, so its size is tested
    // here and a short one is refused.
    if (!readFile(formations, &formationData) || formationData.size() < (size_t)FORMATION_DATA_BYTES) {
        std::fprintf(stderr, "aibench: the formation data %s is missing or short (use --data DIR)\n",
                     formations.c_str());
        return false;
    }
    FORMATION_setData(formationData.data(), formationData.size());
    FORMATION_init();
    if (!buildSides(s, dataDir))
        return false;
    // The first eleven slots hold the team's own players, 0..10 and 11..21, and the slots above
    // them, the roles, start empty. The team's thinking fills those as play goes on.
    for (int t = 0; t < 2; t++) {
        AITeam &team = AI_teams[t];
        team.index = t;
        team.side = t;
        team.opponent = t ^ 1;
        for (int k = 0; k < ROLE_SLOTS; k++)
            team.slots[k] = k < AI_TEAM_PLAYERS ? t * AI_TEAM_PLAYERS + k : AI_NONE;
        team.seekPlayer = AI_NONE;
        team.oneTouchTick = -1;
    }
    PLAYER_resetActions();
    CONTROL_init();
    // Gives every player his place in the team, his controller and his figure. All 22 get one even
    // when fewer are on the pitch, which lets the code here go through them without asking.
    for (int i = 0; i < AI_PLAYERS; i++) {
        AIPlayer &p = AI_players[i];
        const PlayerSetup &ps = s.players[i];
        int t = i / AI_TEAM_PLAYERS, slot = i % AI_TEAM_PLAYERS;
        p.index = slot;
        p.team = t;
        // A controller is linked as a controller assignment links it.
        p.controller = ps.controller;
        // The team's count of humans, the slot's player, its context, buttons and pads are set
        // together; a slot linked only in part would not answer to its pad lines.
        if (ps.controller >= 0) {
            AI_teams[t].humanControllers++;
            CONTROL_setSlotPlayer(ps.controller, i);
            CONTROL_setContext(ps.controller, CONTEXT_ON_BALL);
            CONTROL_initButtons(ps.controller);
            CONTROL_clearPadBuffers(ps.controller);
        }
        // Receiver, marks and set-piece slot are player or slot numbers, so they need AI_NONE in
        // place of the zero left by the clearing.
        p.kickState.receiver = AI_NONE;
        p.dekeSide = 6;
        p.dekeAnim = -1;
        p.setPieceSlot = AI_NONE;
        p.markTarget = p.markedBy = AI_NONE;
        p.actor = ACTOR_create();
        if (p.actor < 0) {
            std::fprintf(stderr, "aibench: cannot make the players' figures\n");
            return false;
        }
    }
    // The real team start: line-up, positions, squad rows, grades, formation.
    for (int t = 0; t < 2; t++) {
        // Runs once both sides are built and every player has a figure. It decides the grades as
        // well, so the scenario's are written after it.
        TEAM_startMatch(t, MATCHSETUP_sides[t].onPitch);
        TEAM_setAiLevels(t);
    }
    // Whether the sides came from the database. Then the team's own grades are kept, except for a
    // player whose line names a grade.
    const bool ownGrades = s.teams[0] && s.teams[1];
    for (int i = 0; i < AI_PLAYERS; i++) {
        const PlayerSetup &ps = s.players[i];
        // One number for all of his grades, which makes the players of a plain side equal unless
        // the scenario says otherwise.
        if (!ownGrades || ps.hasGrade)
            for (uint8_t &a : AI_players[i].attribs)
                a = (uint8_t)ps.grade;
        AI_players[i].stamina = 100.0f;
        AI_players[i].energy = 100.0f;
        STAMINA_set(i, 100.0f);
        // After the grades, since his speeds follow from them.
        PLAYER_setActorMotion(i);
    }
    // Where the formation puts everybody for the ball; a "target" fixes a
    // player's own.
    BALL_state.holder = BALL_state.prevHolder = BALL_state.prevHolder2 = AI_NONE;
    BALL_state.carrier = AI_NONE;
    // Before the targets are worked out, because the formation shifts with the ball.
    setBall(s.ball, s.ballLaunch);
    // Set a second time, so that the scenario's state holds whatever the team start has left
    // there.
    AI_state.playState = s.playState;
    // A restart state at the start: its kind is pending, for the scenario's
    // restart team, on the spot where the ball lies (where it went out).
    if (s.playState >= PLAYSTATE_KICK_OFF && s.playState <= PLAYSTATE_SHOOTOUT_KICK) {
        AI_state.pendingRestart = s.playState;
        AI_state.restartTeam = s.restartTeam;
        AI_state.restartSide = AI_teams[s.restartTeam].side;
        BALL_state.restartSpot = BALL_state.outPoint = WorldPos{BALL_state.pos.x, 0, BALL_state.pos.z};
    }
    // The match start's positioning: the second pass pushes the reference
    // point of the team the first found in possession.
    RESTART_reset();
    TEAM_resetFrame();
    RESTART_updateTargets(AI_state.playState, 1);
    RESTART_updateTargets(AI_state.playState, 1);
    // The target is fixed before the start place is asked for, so a player with "target" but no
    // "at" begins on it. The order of the words in his line does not matter, as both are read from
    // the finished setup.
    for (int i = 0; i < AI_PLAYERS; i++) {
        const PlayerSetup &ps = s.players[i];
        const AIPlayer &p = AI_players[i];
        if (ps.hasTarget) {
            const WorldPos target{ps.targetX, 0, ps.targetZ};
            FORMATION_fixTarget(p.team, p.formationSlot, &target);
        }
        WorldPos at{};
        if (ps.placed)
            at = WorldPos{ps.x, 0, ps.z};
        else
            FORMATION_getTarget(i, &at);
        // Placing comes before the turn, so that the heading he is given is the one that stays.
        ACTOR_place(p.actor, 1, &at);
        if (ps.hasFace)
            ACTOR_setHeading(p.actor, ps.face);
    }
    return true;
}

// The referee: each state as it is set, and after each tick a change of
// the state's sub-step or its end, of the flow state or of the match flags.
void onRefereeState(int state)
{
    // Called as a state is set, so a state that comes and goes within one tick still leaves a
    // line, which the look after the tick would miss.
    if (traceReferee)
        std::printf("%6u  referee set state %2d %s\n", AI_getFrameCount(), state, RULES_stateName(state));
}

struct RefereeSeen {
    int state = -1, subStep = -1, flow = -1;
    // All bits set, a value the masked byte cannot have, so the first look always differs and is
    // printed.
    uint32_t flags = ~0u;
    bool running = false;
} refereeSeen;

void traceRefereeStep()
{
    // Takes a picture of the referee after each tick and prints when any part of it has changed. A
    // state without a handler has run its course and is shown as finished in place of its
    // sub-step.
    const RulesBlock &r = RULES_block;
    RefereeSeen now{r.refereeState, r.subStep, r.flowState, AI_clock.clockFlags & 0xFF, r.stateHandler != nullptr};
    RefereeSeen &was = refereeSeen;
    if (!traceReferee || (now.state == was.state && now.subStep == was.subStep && now.flow == was.flow &&
                          now.flags == was.flags && now.running == was.running))
        return;
    was = now;
    std::printf("%6u  referee state %2d %s, flow %d, match flags 0x%02x, play %s\n", AI_getFrameCount(), now.state,
                now.running ? ("sub-step " + std::to_string(now.subStep)).c_str() : "finished", now.flow, now.flags,
                playStateName(AI_state.playState));
}

// The linesmen: each one's state, target and animation when his state or
// his animation changes.
const char *linesmanStateName(int state)
{
    static const char *const names[] = {"neutral", "follow",    "throw-in", "offside flag", "offside seen",
                                        "goal kick", "corner", "?",        "booking"};
    return state >= 0 && state < 9 ? names[state] : "?";
}

struct LinesmanSeen {
    // No state and no signal, so both linesmen are printed on the first look.
    int state = -1, signal = -1;
} linesmanSeen[2];

// The signal animation he plays (494 the flag, 495 and 496 the throw-in),
// -1 while he only runs and stands.
int signalAnim(int anim) { return anim >= 494 && anim <= 496 ? anim : -1; }

// Follows the state and the signal only. His running and standing animations are all turned into
// -1 first, so that a linesman who merely moves along his line prints nothing.
void traceLinesmenStep()
{
    if (!traceLinesmen)
        return;
    for (int i = 0; i < 2; i++) {
        const MotionState *m = LINESMAN_getMotion(i);
        const int state = LINESMAN_getState(i), anim = signalAnim(m ? m->animIndex : -1);
        LinesmanSeen &was = linesmanSeen[i];
        if (state == was.state && anim == was.signal)
            continue;
        was = LinesmanSeen{state, anim};
        // Without a figure there is no target and 0, 0 is printed. His place is kept in fixed
        // point, and the shift by 16 bits leaves whole units.
        const WorldPos *t = LINESMAN_records[i].actor >= 0 ? ACTOR_getOwnTarget(LINESMAN_records[i].actor) : nullptr;
        std::printf("%6u  linesman %d  state %d %s, at (%d, %d), target (%d, %d), anim %d\n", AI_getFrameCount(), i,
                    state, linesmanStateName(state), LINESMAN_getPosX(i) >> 16, LINESMAN_getPosZ(i) >> 16,
                    t ? t->x : 0, t ? t->z : 0, anim);
    }
}

// Who marks whom: each marking link and the free engager.
void reportMarks()
{
    // Printed after the last tick, with the places as they are then. Players who mark nobody are
    // left out.
    std::printf("\nmarker  team  marks  (x, z) of the marked player\n");
    for (int i = 0; i < AI_PLAYERS; i++) {
        const int target = AI_players[i].markTarget;
        if (target < 0 || target >= AI_PLAYERS)
            continue;
        const WorldPos &at = *ACTOR_getPosition(AI_players[target].actor);
        std::printf("%6d  %4d  %5d  (%5d, %5d)\n", i, AI_players[i].team, target, at.x, at.z);
    }
    std::printf("links: team 0 %d, team 1 %d; free engager %d\n", AI_teams[0].markCount, AI_teams[1].markCount,
                MARK_getFreeEngager());
}

// Where everybody went for the restart: each player's corner class,
// action, formation target and place, what his target is (a corner spot A
// or B, a penalty point, inside the circle round the penalty spot), then
// the wall and its members.
void reportRestart()
{
    // Tells what each target is by comparing it with the engine's own points, so a target that
    // matches none of them is shown with a dash. Players without a database id are not on the
    // pitch and are passed over.
    const RestartState &r = RESTART_state;
    // Which goal the restart belongs to, from the side the ball lies on. The penalty points are
    // stored for the positive end and turned over with it.
    const int end = BALL_state.pos.z < 0 ? -1 : 1;
    // The penalty spot, 576 units, or 12 yards, in front of the goal line: with the line at 2756
    // that is 2180, the spot the penalty scenarios use.
    const WorldPos spot{0, 0, end * (PITCH_geometry.halfLength - 576)};
    std::printf("\nplayer  team slot class  action                    target (x, z)   position (x, z)  target is\n");
    int onPoints[2] = {0, 0}, onCircle[2] = {0, 0}, inCircle = 0;
    for (int i = 0; i < AI_PLAYERS; i++) {
        const AIPlayer &p = AI_players[i];
        if (!p.dbId)
            continue;
        WorldPos t{};
        FORMATION_getTarget(i, &t);
        const WorldPos &at = *ACTOR_getPosition(p.actor);
        std::string what;
        // Exact comparison, since a player sent to a spot is given that very point. More than one
        // can match, so the words are joined.
        for (int k = 0; k < 4; k++) {
            if (t.x == r.cornerSpotsA[k].x && t.z == r.cornerSpotsA[k].z)
                what += " corner spot A" + std::to_string(k);
            if (t.x == r.cornerSpotsB[k].x && t.z == r.cornerSpotsB[k].z)
                what += " corner spot B" + std::to_string(k);
        }
        bool onPoint = false;
        // The goalkeeper has index 0 and is left out, as he does not take a place round the area.
        for (int k = 0; k < 6 && p.index > 0; k++) {
            for (const WorldPos *set : {RESTART_penaltySetP, RESTART_penaltySetQ})
                if (t.x == set[k].x && t.z == end * set[k].z) {
                    what += std::string(" penalty point ") + (set == RESTART_penaltySetP ? "P" : "Q") +
                            std::to_string(k);
                    onPoint = true;
                }
        }
        // Adds one for a player on a point, counted for his own team, so that the sum below can be
        // set against the number of players the scenario expects.
        onPoints[p.team & 1] += onPoint;
        // The circle of 720 round the spot: a target within a unit of it
        // stands on it.
        const double d = std::hypot((double)t.x - spot.x, (double)t.z - spot.z);
        if (AI_state.playState == PLAYSTATE_PENALTY_KICK && p.index > 0 && !onPoint) {
            if (d < 719) {
                what += " inside the circle";
                inCircle++;
            } else if (d < 721) {
                what += " on the circle";
                onCircle[p.team & 1]++;
            }
        }
        if (p.flags & PLAYERFLAG_WALL)
            what += " wall";
        std::printf("%6d  %4d %4d %5d  %-24s  (%5d, %5d)  (%5d, %5d)  %s\n", i, p.team, p.index,
                    TEAM_classifyForCorner(i), actionName(p.action), t.x, t.z, at.x, at.z,
                    what.empty() ? "-" : what.c_str() + 1);
    }
    if (AI_state.playState == PLAYSTATE_PENALTY_KICK)
        std::printf("on penalty points: team 0 %d, team 1 %d; on the circle of 720: team 0 %d, team 1 %d; others "
                    "inside it: %d\n",
                    onPoints[0], onPoints[1], onCircle[0], onCircle[1], inCircle);
    if (AI_state.playState == PLAYSTATE_FREE_KICK) {
        const WorldPos &ball = BALL_state.restartSpot;
        // A free kick too far away to need a wall ends the report here, and the wall points are
        // not read.
        if (!(AI_state.flags & MATCHFLAG_WALL_FORMED)) {
            std::printf("no wall\n");
            return;
        }
        const WorldPos *w = AI_state.wallPoints;
        std::printf("wall points (%d, %d) (%d, %d) (%d, %d), on the %s side\n", w[0].x, w[0].z, w[1].x, w[1].z,
                    w[2].x, w[2].z, (AI_state.flags & MATCHFLAG_WALL_PLUS_X) ? "+x" : "-x");
        // Each member's distance from the ball and from the wall's line.
        const double lx = w[2].x - w[1].x, lz = w[2].z - w[1].z, len = std::hypot(lx, lz);
        // The wall's members are known by their flag, not by their action, so one who is still on
        // his way is counted too.
        int members = 0;
        for (int i = 0; i < AI_PLAYERS; i++) {
            if (!AI_players[i].dbId || !(AI_players[i].flags & PLAYERFLAG_WALL))
                continue;
            members++;
            const WorldPos &at = *ACTOR_getPosition(AI_players[i].actor);
            // The distance from the line through the second and third wall points, taken as the
            // cross product over the line's length. On a line from (0, 100) to (100, 100) a man at
            // (50, 110) gives |50 * 0 - 10 * 100| / 100 = 10. Two equal points would divide by
            // zero, so the result is then 0.
            const double off = len > 0 ? std::fabs((at.x - w[1].x) * lz - (at.z - w[1].z) * lx) / len : 0;
            std::printf("wall member %2d at (%5d, %5d): %.0f from the ball, %.0f off the wall's line\n", i, at.x,
                        at.z, std::hypot((double)at.x - ball.x, (double)at.z - ball.z), off);
        }
        std::printf("wall of %d\n", members);
    }
}

// A player stands on his target when he is this near it.
constexpr int REACHED = 16;

// Each outfield player's formation target, where he ended and how far from
// it; 0 when every one of them reached his target.
int reportTargets()
{
    // Its result becomes the program's exit status, so a script can use such a scenario as a test:
    // 0 if every outfield player is within REACHED of his target, 1 if one is not. Goalkeepers are
    // left out.
    std::printf("\nplayer  team slot  target (x, z)   position (x, z)  distance  \n");
    int reached = 0, players = 0;
    for (int i = 0; i < AI_PLAYERS; i++) {
        const AIPlayer &p = AI_players[i];
        if (!p.isOutfield)
            continue;
        WorldPos t{};
        FORMATION_getTarget(i, &t);
        const WorldPos &at = *ACTOR_getPosition(p.actor);
        // Against the target as it is now, after the last tick; the targets may have moved with
        // the ball since the start.
        double d = std::hypot((double)at.x - t.x, (double)at.z - t.z);
        bool ok = d <= REACHED;
        players++;
        reached += ok;
        std::printf("%6d  %4d %4d  (%5d, %5d)  (%5d, %5d)  %8.0f  %s\n", i, p.team, p.formationSlot, t.x, t.z, at.x, at.z, d,
                    ok ? "reached" : "not reached");
    }
    std::printf("%d of %d players reached their targets\n", reached, players);
    return reached == players ? 0 : 1;
}

// The goalkeeper's save rows as measured on the bank.
void listKeeperRows()
{
    // Prints the tables that loadSettingsAndBank has filled, so it must come after it. A dash
    // stands where a kind of save has no such figure.
    std::printf("%-6s %4s  %5s  %6s  %6s  %7s  %6s\n", "table", "row", "anim", "frames", "reach", "heading", "height");
    for (int i = 0; i < KEEPER_CATCH_ROWS; i++) {
        const KeeperCatchRow &r = KEEPER_catchRows[i];
        std::printf("%-6s %4d  %5d  %6d  %6d  %7d  %6d\n", "catch", i, r.anim, r.keyFrames, r.reach, r.reachHeading,
                    r.contactHeight);
    }
    for (int i = 0; i < KEEPER_DIVE_ROWS; i++) {
        const KeeperDiveRow &r = KEEPER_diveRows[i];
        std::printf("%-6s %4d  %5d  %6d  %6s  %7d  %6d\n", "dive", i, r.animA, r.keyFrames, "-", r.headingA,
                    r.contactHeight);
    }
    for (int i = 0; i < KEEPER_SAVE_ROWS; i++) {
        const PlayerReachRecord &r = KEEPER_getSaveRows()[i];
        int reach = 0, heading = 0;
        // The save rows hold no measured reach of their own, so it is measured here: the way from
        // the root to the ball point at the key frame. Reach and heading start at 0 in case the
        // animation cannot be played.
        int frames = ACTOR_getAnimTravel(r.anim, 0, ACTOR_AT_KEY_FRAME, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &reach,
                                         &heading);
        std::printf("%-6s %4d  %5d  %6d  %6d  %7d  %6d  (below %d)\n", "save", i, r.anim, frames, reach, heading,
                    ACTOR_getAnimBallHeight(r.anim, ACTOR_AT_KEY_FRAME, 1), r.maxHeight);
    }
    const KeeperParryAnim &p = KEEPER_parryAnim;
    std::printf("%-6s %4d  %5d  %6d  %6d  %7d  %6d\n", "parry", 0, p.anim, p.keyFrames, p.reach, p.reachHeading,
                p.contactHeight);
    const KeeperRushPair &r = KEEPER_rushPair;
    std::printf("%-6s %4d  %5d  %6d  %6d  %7d  %6s\n", "rush", 0, r.animA, r.keyFramesA, r.reachA, r.headingA, "-");
}

// Reads only the fixed action table, so it works without any game data. The first flag goes in
// without a comma and each later one with it.
void listActions()
{
    std::printf("%-3s  %-24s  %-28s  %s\n", "n", "constant", "handler", "flags");
    for (int a = 0; a < ACTION_COUNT; a++) {
        const PlayerActionDef &row = PlayerActionTable[a];
        std::string flags;
        if (row.flags & ACTIONFLAG_OPEN_PLAY)
            flags += "open play";
        if (row.flags & ACTIONFLAG_OWN_BALL)
            flags += flags.empty() ? "own ball handling" : ", own ball handling";
        if (row.flags & ACTIONFLAG_DOWN)
            flags += flags.empty() ? "down" : ", down";
        std::printf("%-3d  %-24s  %-28s  %s\n", a, row.constant, row.handler ? row.handlerName : "-",
                    flags.empty() ? "-" : flags.c_str());
    }
}

// Goes to stdout for --help and to stderr after a mistake. The statements listed here are those
// that Parser knows, so a change to one calls for a change to the other.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: aibench --scenario NAME|FILE [--ticks N] [--trace LIST] [--data DIR]\n"
                 "       aibench --list-actions | --list-scenarios | --show NAME | --keeper-rows\n"
                 "\n"
                 "Sets up the 22 players and the ball from a scenario, runs the match engine's\n"
                 "simulation step N ticks (default 100) and prints one line per action change\n"
                 "(tick, player, old and new action, parameters) and per game event (tick, id,\n"
                 "name, payload words).\n"
                 "  --scenario NAME|FILE  a built-in scenario (see --list-scenarios) or a file\n"
                 "  --ticks N             ticks to run (1..1000000)\n"
                 "  --trace LIST          what to print: actions, events (both by default),\n"
                 "                        control (the human control: contexts, buttons armed\n"
                 "                        and fired with power and ratio, the power meters,\n"
                 "                        the kick types dispatched with receiver and aim),\n"
                 "                        race (every scan of the loose-ball race: how it\n"
                 "                        ended, each team's chaser, arrival, value and\n"
                 "                        stamp, the frame of the next scan), steps (the\n"
                 "                        sub-step changes of every action, after each tick),\n"
                 "                        keeper (each step's goalkeeper searches: catch kinds,\n"
                 "                        shot line, dive row, save row, parry, rush, with the\n"
                 "                        ball point and ticks, and whether from a cache; his\n"
                 "                        guard target and whether he moved it), options\n"
                 "                        (a computer carrier's proposals: kind, target, aux\n"
                 "                        words, lofted), passes (the distribution's\n"
                 "                        candidate table: category, target, loft ticks,\n"
                 "                        rating, facing, zone and attack bonus, score, and\n"
                 "                        the choice), teams (each step's search pass:\n"
                 "                        thinking team, ball player, chaser, engager, last\n"
                 "                        defender, front runner, attacking bit, possession\n"
                 "                        team), targets (each formation target when it\n"
                 "                        changes) and carrier (each computer carrier's\n"
                 "                        decision: the rule that settled it and the option\n"
                 "                        taken; each touch: clip or ground touch, ticks, point)\n"
                 "                        and reach (a computer player's first-time decision at\n"
                 "                        a moving or loose ball: shot, pass, cross, clearance\n"
                 "                        or take on, target, flight ticks, first-time flag;\n"
                 "                        each header and first touch: row, frames to contact\n"
                 "                        and where it meets the ball), referee (each\n"
                 "                        referee state set, and after each tick a change of\n"
                 "                        its sub-step, the flow state or the match flags),\n"
                 "                        linesmen (with \"rules\": each linesman's state, place,\n"
                 "                        target and signal animation when either changes:\n"
                 "                        494 the flag, 495 and 496 the throw-in, -1 none),\n"
                 "                        tackle (each tackle's kind, type, approach, animation\n"
                 "                        and target as they change, and its record's\n"
                 "                        ball-first, foul, contact and won flags), press\n"
                 "                        (each presser every 8 ticks and when his\n"
                 "                        first-approach flag changes: the holder, the\n"
                 "                        distance to him and the keep-off distance), skill\n"
                 "                        (each skill move as its sub-step or animation\n"
                 "                        changes: the animation, the ball's speed, whose\n"
                 "                        animation carries it, the defender it is played\n"
                 "                        against and his distance), lines\n"
                 "                        (the commentary with the game's speech: every line\n"
                 "                        asked for, queued and flushed, with its level, take\n"
                 "                        and play mode, and whether it was spoken or which\n"
                 "                        test refused it), setpiece (a human's restart aim\n"
                 "                        as it changes, with where it would land, the throw-in\n"
                 "                        cursor, the taker mode, and where a kick in the air\n"
                 "                        was predicted to land and came down), sounds\n"
                 "                        (with lines: every call of the commentary's audio\n"
                 "                        hooks with its tick: crowd\n"
                 "                        events, effects and shouts with sound, pan and\n"
                 "                        volume, reactions, crowd levels, chants, the duck)\n"
                 "                        and scripts (with \"script\": each run-script part's\n"
                 "                        operation and op state as they change, every run\n"
                 "                        point it gives, the signals raised)\n"
                 "  --audio FILE          the scenario's sound as the game mixes it (crowd,\n"
                 "                        effects, chants, commentary at the settings'\n"
                 "                        volumes, 60 ticks a second) written to a 16-bit\n"
                 "                        wave file as the mixer makes it (22050 Hz stereo,\n"
                 "                        as on any current machine); every sound the\n"
                 "                        commentary plays is listed (\"heard\", with its time\n"
                 "                        in the file), then the file's peak, loudness and\n"
                 "                        clipped samples (implies --trace lines)\n"
                 "  --mute speech         with --audio: the same mix without the commentary\n"
                 "  --data DIR            the game data (default: data beside the tools folder)\n"
                 "  --list-actions        the action table: number, constant, handler, flags\n"
                 "  --list-scenarios      the built-in scenarios\n"
                 "  --show NAME           the text of a built-in scenario\n"
                 "  --keeper-rows         the goalkeeper's save animations as measured on the bank:\n"
                 "                        frames to the contact frame (-1 not playable), reach,\n"
                 "                        its heading and the contact height\n"
                 "\n"
                 "Scenario lines ('#' starts a comment; players are 0..21, team 0's eleven first,\n"
                 "slot 0 the goalkeeper; x across, z along the pitch, 48 units to the yard):\n"
                 "  play STATE                      the play state at the start (e.g. KICK_OFF, IN_PLAY);\n"
                 "                                  a restart state is also the pending restart, on\n"
                 "                                  the ball's place, for the restart team\n"
                 "  restart-team N                  the team (0 or 1) a restart at the start is for\n"
                 "  trace steps                     the sub-step changes of every action, as --trace steps\n"
                 "  ball at X Y Z                   the ball at rest\n"
                 "  ball launch X Y Z VX VY VZ [S]  the ball in flight (units a tick, spin S); timed,\n"
                 "                                  \"by N\" after it makes the flight player N's kick\n"
                 "  all ACTION                      every player's action at the start\n"
                 "  teams H A                       both sides from the database (team ids) through\n"
                 "                                  the team start; else a 4-4-2 of invented players\n"
                 "  player N [at X Z] [target X Z] [face H] [grade G] [controller C] [action ACTION [P1 [P2]]]\n"
                 "                                  a player's place (else his formation target), a\n"
                 "                                  fixed formation target (else the formation data's\n"
                 "                                  for the ball), grades 0..6 (teams: else his own),\n"
                 "                                  controller -1 computer or 0..19, first action;\n"
                 "                                  face H turns him to a heading (1024 a turn)\n"
                 "  report marks                    at the end, every marking link and the free engager\n"
                 "  report restart                  at the end, where everybody went for the restart:\n"
                 "                                  corner class, action, target and place, corner\n"
                 "                                  spots, penalty points, the wall and its members\n"
                 "  onpitch N                       players of each side on the pitch (1..11)\n"
                 "  script NAME TEAM                a built-in run script started for team 0 or 1:\n"
                 "                                  near-post (a runner bends his run to the near\n"
                 "                                  post) or near-post-follow (then raises signal 1,\n"
                 "                                  on which a second runner leaves for the penalty\n"
                 "                                  spot); the release is printed\n"
                 "  practice TYPE N0 K0 N1 K1       a set-piece practice of computer teams (corners,\n"
                 "                                  free-kicks, kick-offs, penalties or throw-ins),\n"
                 "                                  team 0 attacking with N0 outfield players and K0\n"
                 "                                  keepers (0 or 1), team 1 defending with N1 and K1;\n"
                 "                                  it runs the rules, and each attempt prints its\n"
                 "                                  cursor, its result code and the running score\n"
                 "  rules                           the rules, the referee and the director run the\n"
                 "                                  match flow: out of play, goals, whistles and\n"
                 "                                  restart set-ups (the clock runs a 45-minute half)\n"
                 "  set KEY VALUE                   a configuration value over the game's own\n"
                 "  seed N                          the match generator's seed (default 1)\n"
                 "  clock M:SS                      the first half's time at the start (default\n"
                 "                                  0:00, the kick-off's moment)\n"
                 "  report targets                  at the end, each outfield player's target, final\n"
                 "                                  place and distance; the status is 1 unless all\n"
                 "                                  reached their targets (within 16 units)\n"
                 "  at T play STATE                 from tick T on, timed changes:\n"
                 "  at T action N|all ACTION [P1 [P2]] [run] [force]\n"
                 "  at T end N|all                  end the action\n"
                 "  at T hold N TICKS               set the hold timer\n"
                 "  at T suspend | at T resume      suspend or resume the action handlers\n"
                 "  at T flag N BIT on|off          set or clear a bit of player N's flags (bit 15:\n"
                 "                                  the skill button held)\n"
                 "  at T ball at|launch ...         place or launch the ball\n"
                 "  at T give N                     give the ball to the player at his feet\n"
                 "  at T thrower N                  record player N as the throw-in's taker\n"
                 "  at T taker N [HEADING]          make player N the restart's taker facing the\n"
                 "                                  heading (else his own) and open the restart window\n"
                 "  at T place N X Z                put the player at a place\n"
                 "  at T mark TEAM                  run the team's marking assignment (0 or 1)\n"
                 "  at T role TEAM ROLE N           fill a team role slot (11..31, e.g. 12 the ball\n"
                 "                                  winner, 29..31 the set-piece receivers; N -1 none)\n"
                 "  at T options N                  print the computer proposals of player N\n"
                 "  at T distribute N               player N passes on as a computer player does\n"
                 "  at T aim N HEADING FRAMES       a held aim (heading, 1024 a turn) on player N's\n"
                 "                                  controller for FRAMES frames\n"
                 "  at T onetwo RUNNER WALL X Z     a one-two planned: RUNNER passes to WALL and\n"
                 "                                  wants the ball back at (X, Z); the team step\n"
                 "                                  starts the run\n"
                 "  at T restart STATE TEAM at X Z  set a restart up as the rules do: the ball on the\n"
                 "                                  spot, both teams to their places, the play state\n"
                 "                                  for the team (phase roles, the wall), set-piece mates\n"
                 "  at T kick N to X Z|pass M [METHOD] [ticks K] [speed V] [class C] [family F] [spin S]\n"
                 "                                  a kick request committed and the kicking action\n"
                 "                                  set: to a point, or a pass to player M (his place,\n"
                 "                                  and he becomes the receiver); METHOD is lofted,\n"
                 "                                  velocity, ground (the default), lob, height, speed,\n"
                 "                                  shot, bounce or table; ticks is the launch\n"
                 "                                  parameter, speed the launch speed a tick\n"
                 "  at T post EVENT [W0 W1 ...]      post a game event (name or number) with its\n"
                 "                                  payload words (players 0..21, -1 none)\n"
                 "  at T cue N                      a cut-scene's commentary cue N (1..23), as the\n"
                 "                                  cut-scene player gives it (21 the card shown)\n"
                 "  at T period N                   start period N as the match flow does (its event;\n"
                 "                                  at the first, the crowd and the opening line)\n"
                 "  at T score A B                  the match score: A for side 0, B for side 1\n"
                 "  at T shootout A B [decided]     the shoot-out's goals so far (logged as the rules\n"
                 "                                  log them) and, with decided, its end marked\n"
                 "  at T start-tackle N standing|sliding|choose\n"
                 "                                  player N starts a tackle as the buttons (standing,\n"
                 "                                  sliding) or the computer (choose) do\n"
                 "  at T tackle A B [behind] [slide] [intent N]\n"
                 "                                  A's tackle on B reported to the referee: the\n"
                 "                                  approach along A's facing (behind: along B's),\n"
                 "                                  the contact heading B's facing, standing or a\n"
                 "                                  slide that touched him; the foul intent N is\n"
                 "                                  the tackle type (1 a slide) unless given\n"
                 "  at T pad SLOT [analog|digital] [stick X Y] [second X Y] [buttons N,...] [heading H]\n"
                 "                                  from tick T on, the pad of controller slot SLOT\n"
                 "                                  (held until its next pad line): sticks -127..127\n"
                 "                                  (y up), buttons 0..7 and 9 held, the view\n"
                 "                                  heading; sent through the command stream\n"
                 "                                  every step as the controls service sends it\n"
                 "\n"
                 "Besides action changes and events, the trace shows the sub-steps of\n"
                 "ACTION_KICK (\"step\"), each kick prepared or refused (\"kick\"), and the tick\n"
                 "at which a passed ball comes within 32 units of its receiver, and where a\n"
                 "kicked ball crosses a goal line (\"ball\"), and every change of the one-two\n"
                 "plan (\"onetwo\": runner, wall player, plan word, return point).\n");
}

// Exact and case-sensitive. A null result is not an error by itself: main then takes the name for
// a file.
const BuiltinScenario *findBuiltin(const std::string &name)
{
    for (const BuiltinScenario &b : builtins)
        if (name == b.name)
            return &b;
    return nullptr;
}

} // namespace

// Exit status 2 means that the arguments or the scenario text were wrong, and 1 that the match
// could not be set up, the sound could not be written or a target was not reached. The run is:
// read the options, parse the scenario, set up, install the tracers, step, take down, report.
int main(int argc, char **argv)
{
    std::string scenarioName, dataDir;
    int ticks = 100;
    bool keeperRows = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Takes the next word whatever it looks like and moves the index past it. If there is none
        // it ends the program, so callers always get a value.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "aibench: %s needs a value\n", a.c_str());
                usage(stderr);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--list-actions") {
            listActions();
            return 0;
        } else if (a == "--keeper-rows") {
            // Only noted here and carried out after the loop, so that a --data that comes later on
            // the command line still counts.
            keeperRows = true;
        } else if (a == "--list-scenarios") {
            for (const BuiltinScenario &b : builtins) {
                // The first comment line says what it shows.
                std::string first = b.text;
                // Everything up to the first line break, which is the summary comment; the "# "
                // before it is removed.
                first = first.substr(0, first.find('\n'));
                if (first.rfind("# ", 0) == 0)
                    first = first.substr(2);
                std::printf("%-22s %s\n", b.name, first.c_str());
            }
            return 0;
        } else if (a == "--show") {
            std::string n = value();
            const BuiltinScenario *b = findBuiltin(n);
            if (!b) {
                std::fprintf(stderr, "aibench: no built-in scenario \"%s\"\n", n.c_str());
                return 2;
            }
            std::fputs(b->text, stdout);
            return 0;
        } else if (a == "--scenario") {
            scenarioName = value();
        } else if (a == "--ticks") {
            std::string v = value();
            if (!toInt(v, 1, 1000000, &ticks)) {
                std::fprintf(stderr, "aibench: --ticks takes 1..1000000, not \"%s\"\n", v.c_str());
                return 2;
            }
        } else if (a == "--audio") {
            audioPath = std::filesystem::absolute(value()).string(); // the run moves to the data's folder
        } else if (a == "--mute") {
            const std::string v = value();
            if (v != "speech") {
                std::fprintf(stderr, "aibench: --mute takes speech, not \"%s\"\n", v.c_str());
                return 2;
            }
            audioMuteSpeech = true;
        } else if (a == "--trace") {
            std::string list = value() + ",";
            // Naming a list replaces the default pair, so "--trace race" alone shows neither
            // actions nor events. A second --trace clears just those two again and adds to the
            // other switches.
            traceActions = traceEvents = false;
            // The comma added to the value closes the last item, so each one, the last included,
            // ends at a comma. An empty item is refused like an unknown one.
            for (size_t p = 0, c; (c = list.find(',', p)) != std::string::npos; p = c + 1) {
                std::string item = list.substr(p, c - p);
                if (item == "actions")
                    traceActions = true;
                else if (item == "events")
                    traceEvents = true;
                else if (item == "control")
                    traceControl = true;
                else if (item == "race")
                    traceRace = true;
                else if (item == "steps")
                    traceSteps = true;
                else if (item == "keeper")
                    traceKeeper = true;
                else if (item == "options")
                    traceOptions = true;
                else if (item == "passes")
                    tracePasses = true;
                else if (item == "teams")
                    traceTeams = true;
                else if (item == "targets")
                    traceTargets = true;
                else if (item == "carrier")
                    traceCarrier = true;
                else if (item == "reach")
                    traceReach = true;
                else if (item == "referee")
                    traceReferee = true;
                else if (item == "linesmen")
                    traceLinesmen = true;
                else if (item == "tackle")
                    traceTackle = true;
                else if (item == "press")
                    tracePress = true;
                else if (item == "skill")
                    traceSkill = true;
                else if (item == "lines")
                    traceLines = true;
                else if (item == "setpiece")
                    traceSetPiece = true;
                else if (item == "sounds")
                    traceSounds = true;
                else if (item == "scripts")
                    traceScripts = true;
                else {
                    std::fprintf(stderr,
                                 "aibench: --trace takes actions, events, control, race, steps, keeper, options, "
                                 "passes, teams, targets, carrier, reach, referee, linesmen, tackle, press, skill, lines, "
                                 "setpiece, sounds and scripts, not \"%s\"\n",
                                 item.c_str());
                    return 2;
                }
            }
        } else if (a == "--data") {
            dataDir = value();
        } else {
            std::fprintf(stderr, "aibench: unknown argument \"%s\"\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (keeperRows) {
        // Needs the settings and the bank but no scenario, so it comes before the test for one.
        if (!loadSettingsAndBank(dataDirectory(dataDir)))
            return 1;
        listKeeperRows();
        ACTOR_purgeAnims();
        return 0;
    }
    if (scenarioName.empty()) {
        std::fprintf(stderr, "aibench: give --scenario NAME (see --list-scenarios)\n");
        usage(stderr);
        return 2;
    }

    std::string text, source = scenarioName;
    // Built-in names come first. A file that has such a name can still be reached by a path with a
    // folder in it, such as "./press".
    if (const BuiltinScenario *b = findBuiltin(scenarioName)) {
        text = b->text;
    } else {
        std::vector<uint8_t> file;
        if (!readFile(scenarioName, &file)) {
            std::fprintf(stderr, "aibench: no built-in scenario or file \"%s\" (see --list-scenarios)\n",
                         scenarioName.c_str());
            return 2;
        }
        text.assign(file.begin(), file.end());
    }
    Scenario s;
    s.name = scenarioName;
    Parser parser;
    parser.source = source;
    // The whole text is parsed before anything of the match is built, so a mistake in the last
    // line costs no set-up.
    if (!parser.parse(text, &s)) {
        std::fprintf(stderr, "aibench: %s\n", parser.error.c_str());
        return 2;
    }

    // The scenario can only switch this on; it adds to what --trace has chosen.
    if (s.traceSteps)
        traceSteps = true;
    // Done before the tracers are installed, so the events and changes of the set-up are not
    // printed.
    if (!setUpMatch(s, dataDirectory(dataDir)))
        return 1;
    std::printf("scenario %s: %d ticks\n", s.name.c_str(), ticks);
    PLAYER_setActionTracer(onActionChange);
    PLAYER_setKickStepTracer(onKickStep);
    EVENT_setTracer(onEvent);
    CONTROL_setTracer(onControl);
    KICK_setDispatchTracer(onDispatch);
    BALLRACE_setTracer(onRace);
    // No step and no result has -1 for both, so each player's first step is printed.
    std::memset(seekSeen, -1, sizeof seekSeen);
    SEEK_setTracer(onSeekStep);
    KEEPER_setTracer(onKeeper);
    CPUAI_setPassTracer(onPasses);
    CPUAI_setDecisionTracer(onDecision);
    PLAYER_setCarrierTracer(onTouch);
    CPUAI_setReachTracer(onReach);
    PLAYER_setTrapTracer(onTrap);
    RULES_setStateTracer(onRefereeState);
    // Without "rules" none of this exists: a ball out of play then stops the match, but nobody
    // whistles or sets up the restart.
    if (s.rules) {
        // The match flow as the game runs it: the referee on the pitch, the
        // rules' listeners and the director's answers.
        if (!REFEREE_init()) {
            std::fprintf(stderr, "aibench: cannot make the referee's figure\n");
            return 1;
        }
        REFEREE_startMatch();
        REFEREE_setStrictness();
        // The linesmen on their touchlines, at their places for the play.
        if (!LINESMAN_init()) {
            std::fprintf(stderr, "aibench: cannot make the linesmen's figures\n");
            return 1;
        }
        LINESMAN_startMatch();
        // Set by hand because the match starts in the middle of things: in play they follow it at
        // once, in any other state they wait. The update that follows takes them to their places.
        for (LinesmanRec &l : LINESMAN_records)
            l.state = AI_state.playState == PLAYSTATE_IN_PLAY ? LINESMAN_FOLLOW : LINESMAN_NEUTRAL;
        LINESMAN_update();
        // The event listeners are reset before the linesmen, the rules and the director join, and
        // the commentary joins later still.
        EVENT_reset();
        LINESMAN_subscribe();
        RULES_subscribe();
        CHORE_init(nullptr, 0);
        CHORE_subscribe();
        if (s.practiceType >= 0) {
            // The game plays a practice in the practice mode class.
            OPTIONS_getCurrent()->bytes[OPT_MODE_CLASS] = 1;
            const int *n = s.practiceTeams;
            PRACTICE_start(s.practiceType, 0, n[0], n[1], n[2], n[3]);
            PRACTICE_placeAttempt();
        }
    }
    // After the rules, since the director's own set-up must not come between the start of the
    // script and its first step.
    if (s.scriptDemo >= 0 && !startScriptDemo(s.scriptDemo, s.scriptTeam))
        return 1;
    // Both need the commentary running, so they imply its trace.
    if (traceSounds || !audioPath.empty())
        traceLines = true; // the director runs with its speech either way
    if (traceLines)
        startCommentary(dataDirectory(dataDir));
    if (traceControl)
        for (int slot = 0; slot < CONTROL_SLOTS; slot++)
            if (CONTROL_getSlotPlayer(slot) >= 0)
                std::printf("%6u  control slot %2d player %2d  linked, context %d %s\n", AI_getFrameCount(), slot,
                            CONTROL_getSlotPlayer(slot), CONTROL_getContext(slot),
                            contextName(CONTROL_getContext(slot)));
    // The first actions.
    for (int i = 0; i < AI_PLAYERS; i++) {
        // A player's own action goes before the "all" action, and it is forced, so that the state
        // the set-up left cannot refuse it. The tracers are in place by now, so these first
        // changes are printed.
        int action = s.players[i].action >= 0 ? s.players[i].action : s.allAction;
        if (action >= 0)
            PLAYER_setAction(i, action, 0, 1, s.players[i].param1, s.players[i].param2);
    }
    // One round is one tick: the timed commands, the pads, the engine's step, the director, the
    // sound, then the traces. A change asked for at tick T thus takes part in the step of that
    // tick.
    for (int n = 0; n < ticks; n++) {
        // The tick must match exactly, so each command runs once, and one set for a tick that the
        // run does not reach is never carried out.
        for (const Timed &t : s.timed)
            if ((uint32_t)t.tick == AI_getFrameCount())
                runTimed(t);
        sendPads();
        // Fills the store for the sub-steps once, after the first actions are set and before the
        // first step.
        if (n == 0)
            traceSubSteps(true);
        // Both arguments are 1.0 in 16.16 fixed point: one whole tick at normal pace.
        AI_tick(1 << 16, 1 << 16);
        // After the engine's step, so that the director answers what the rules have decided in the
        // same tick.
        if (s.rules)
            CHORE_update();
        traceRefereeStep();
        traceLinesmenStep();
        // Sound moves on by a sixtieth of a second for each tick whatever the real time, so a line
        // of speech ends at the same tick on every run.
        if (traceLines)
            runSpeech();
        traceMeters();
        traceRestartFocus();
        traceTeamStep();
        traceTargetChanges();
        // The watches are not tied to a trace switch: a pass that arrives and a ball over the goal
        // line are always reported.
        watchPass();
        watchGoalLine();
        traceSubSteps(false);
        traceOneTwo();
        traceTackles();
        tracePressers();
        traceSkillMoves();
        traceSetPieceStep();
    }
    // The director goes first and the rest after it, before the figures they work with are
    // destroyed.
    if (s.rules)
        CHORE_purge();
    CHOREO_purge();
    CHOREO_setTracer(nullptr);
    PLAYER_setActionTracer(nullptr);
    PLAYER_setKickStepTracer(nullptr);
    EVENT_setTracer(nullptr);
    CONTROL_setTracer(nullptr);
    KICK_setDispatchTracer(nullptr);
    BALLRACE_setTracer(nullptr);
    KEEPER_setTracer(nullptr);
    CPUAI_setPassTracer(nullptr);
    CPUAI_setDecisionTracer(nullptr);
    PLAYER_setCarrierTracer(nullptr);
    CPUAI_setReachTracer(nullptr);
    PLAYER_setTrapTracer(nullptr);
    // Stays true when no sound was asked for, so that the status below is not touched by it.
    bool audioWritten = true;
    // Written before the commentary is stopped, because the file's rate and channels are read from
    // the sound library, which that shuts down.
    if (speechStarted && !audioPath.empty())
        audioWritten = writeMatchSound();
    if (traceLines)
        stopCommentary();
    RULES_setStateTracer(nullptr);
    if (s.rules) {
        EVENT_reset();
        LINESMAN_purge();
        REFEREE_purge();
    }
    // Always the last line of the run itself, so that two runs can be compared by it at a glance;
    // the reports follow.
    std::printf("%6u  end     play %s, ball at (%d, %d, %d), holder %d\n", AI_getFrameCount(),
                playStateName(AI_state.playState), BALL_state.pos.x, BALL_state.pos.y,
                BALL_state.pos.z, BALL_state.holder);
    // The only report that decides the exit status.
    int status = s.reportTargets ? reportTargets() : 0;
    // A file without a single sample counts as a failure too, even if it could be written, and the
    // message hints at the data that may be missing.
    if (!audioPath.empty() && (!audioWritten || audioOut.empty())) {
        if (audioOut.empty())
            std::fprintf(stderr, "aibench: no sound was mixed for %s (is the match's sound data built?)\n",
                         audioPath.c_str());
        status = 1;
    }
    if (s.reportMarks)
        reportMarks();
    if (s.reportRestart)
        reportRestart();
    // The reports above still ask the figures for their places, so everything they need is
    // released only from here on.
    AICMD_close();
    // Every one of the 22 was given a figure by setUpMatch, so each is destroyed without a test,
    // and the animations are let go once no figure uses them.
    for (AIPlayer &p : AI_players)
        ACTOR_destroy(p.actor);
    ACTOR_purgeAnims();
    AIMAP_freeScenarios();
    AIMAP_purge();
    return status;
}
