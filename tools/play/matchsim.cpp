// matchsim: plays whole matches at full speed through the game's own match
// half (the match start, the frame loop's periods and steps, the end of the
// match) with no window, no renderer and no real timer, and prints each
// match's result, its statistics, the state hash and how fast it ran.
//
// The frame loop runs as in the game; only its time is simulated: the
// timer runs in its hand-driven mode and is moved on whenever the frame loop
// has run out of steps that fall due, so every step the game would take in
// real time is taken at once (shell/frameloop.h, BE_setUnpaced).
#include "commentary/aiaud.h"
#include "commentary/lines.h"
#include "cmn/config.h"
#include "data/db.h"
#include "data/matchsetup.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/player/control.h"
#include "match/player/playeract.h"
#include "match/player/seek.h"
#include "match/player/ballrace.h"
#include "match/player/keeper.h"
#include "match/posecap.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/stats.h"
#include "match/rules/cutscene.h"
#include "match/rules/fouls.h"
#include "match/rules/team.h"
#include "match/statehash.h"
#include "shell/event.h"
#include "shell/stepclock.h"
#include "presentation/popup.h"
#include "presentation/replay.h"
#include "shell/frameloop.h"
#include "shell/game.h"
#include "shell/matchrun.h"
#include "shell/options.h"

#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The stream is the caller's choice: main passes standard output for --help and exits with 0, and
// standard error for an unknown argument, where it exits with 2. Asking for help can therefore be
// piped, while a mistyped option leaves standard output empty.
void usage(FILE *to)
{
    // The whole text is the format string of this one call, with no arguments after it. A percent
    // sign meant for the reader has to be written twice, as in "55%%"; a single one would be read
    // as a conversion and take an argument that is not there.
    std::fprintf(to,
                 "usage: matchsim [--home ID] [--away ID] [--pairs P] [--seed N] [--matches K] [--half MINUTES]\n"
                 "                [--jobs N] [--controllers LETTERS] [--hash-every S] [--check]\n"
                 "                [--summary] [--json] [--game DIR]\n"
                 "\n"
                 "Plays complete matches through the game's own match code, computer against\n"
                 "computer unless --controllers says otherwise, as fast as the processor allows,\n"
                 "and prints for each match the teams, the result, the statistics the game keeps,\n"
                 "the goalkeepers' decisions (saves planned and rushes, once a ball flight each),\n"
                 "the restarts each side took (kick-offs, throw-ins, corners, free kicks, goal\n"
                 "kicks, penalties),\n"
                 "the steps run, the wall time, steps per second, the ratio to the time the match\n"
                 "takes in the game, and the match state hash at the end. Two runs with the same\n"
                 "options play the same matches and print the same hashes.\n"
                 "\n"
                 "Options:\n"
                 "  --home ID        database id of the home team (default: the quick match's, 11)\n"
                 "  --away ID        database id of the away team (default: the quick match's, 1)\n"
                 "  --pairs P        a sweep over the database in place of one pairing: P\n"
                 "                   pairings drawn by --seed from all its teams, in turn from\n"
                 "                   the bands of the gap between the two overall ratings\n"
                 "                   (0-20, 20-40, 40-60, 60 and more), each played --matches\n"
                 "                   times with the stronger side at home, then as many away,\n"
                 "                   at full length unless --half says otherwise; after the\n"
                 "                   matches (and the --summary of them all, possession not\n"
                 "                   judged) a table by band and way round of the stronger\n"
                 "                   side's won, drawn and lost, its share of the ball, and the\n"
                 "                   shots and goals of each side a match. From a gap of 40,\n"
                 "                   each way round, it should win at least 55%%, lose at most\n"
                 "                   20%% and have more than 52%% of the ball; both ways\n"
                 "                   together, the share won should not fall from a band to\n"
                 "                   the next. The run's seeds are N, N+1, ... match by match\n"
                 "  --levels         the computer's three levels two by two in place of one\n"
                 "                   pairing: amateur v professional, professional v world\n"
                 "                   class and amateur v world class, each played --matches\n"
                 "                   times with the higher level at home, then as many away,\n"
                 "                   by the --home team against the same team (or --away's),\n"
                 "                   at full length unless --half says otherwise; after the\n"
                 "                   matches a table of the higher level's won, drawn and lost,\n"
                 "                   its share of the ball, and the shots and goals of each\n"
                 "                   side a match. Each way round the higher level should win\n"
                 "                   more than it loses\n"
                 "  --seed N         seed of the first match (default 1); match k plays seed N+k-1\n"
                 "  --matches K      matches to play (default 1); with more than one, the averages\n"
                 "                   follow the last\n"
                 "  --half MINUTES   length of a half in minutes, 1 to 127, as the game's\n"
                 "                   OPTIONS/HALF_MINUTES (default: the quick match's, 2; with\n"
                 "                   --summary a real match's, 45)\n"
                 "  --jobs N         processes the matches are played in side by side, 1 to 256\n"
                 "                   (default: the processors online); each plays whole matches\n"
                 "                   and the output is printed in the order of the matches, the\n"
                 "                   same as with --jobs 1 apart from wall times and speeds. A\n"
                 "                   process that dies is reported, its match left out, and the\n"
                 "                   run fails\n"
                 "  --rules KIND     league (default): offsides, bookings and injuries on, as\n"
                 "                   the game's own options start, and a draw stands; quick:\n"
                 "                   the quick match's rules, where all three are off and a\n"
                 "                   draw goes to extra time and penalties\n"
                 "  --difficulty D   the computer's difficulty, 0 to 2, as the game's\n"
                 "                   OPTIONS/DIFFICULTY (default 0); it sets the level of a\n"
                 "                   computer side facing a human: two computer sides both play\n"
                 "                   at the professional level unless given their own\n"
                 "  --home-level L   the level the home side plays at while the computer runs\n"
                 "  --away-level L   it: 0 amateur, 1 professional, 2 world class (the rows of\n"
                 "                   aidiff.ini)\n"
                 "  --controllers L  controllers as the game's SIDE_SELECT letters: one h for each\n"
                 "                   human on the home side, one a for each on the away side\n"
                 "                   (default: none, computer against computer)\n"
                 "  --input KIND     what those controllers do: none (default: nothing is pressed)\n"
                 "                   or script (a fixed pattern of runs in every direction, passes,\n"
                 "                   shots and sprints, the same in every run)\n"
                 "  --hash-every S   print the state hash after every S steps\n"
                 "  --twice          play every match twice in this process and compare the state\n"
                 "                   hashes after every step; fails at the first that differs\n"
                 "  --poses          sample every figure's pose after each step, as a drawn match\n"
                 "                   does (nothing draws here, so they are left out unless asked\n"
                 "                   for); the match plays the same either way, only slower\n"
                 "  --replay-check N after step N plays back what the replay buffer holds, to its\n"
                 "                   first state and forward again, compares every state with\n"
                 "                   the snapshot recorded live and prints the result; fails\n"
                 "                   when one differs\n"
                 "  --popups         print every in-game popup the director shows and hides: the\n"
                 "                   match clock, the step, the popup state (1 coming in, 2 shown,\n"
                 "                   3 going out, 4 and 5 a change of popup), the slot and, for\n"
                 "                   a new popup, the texts of its data tags\n"
                 "  --watch P:FROM:TO[:EVERY]\n"
                 "                   from step FROM to step TO of each match, after every\n"
                 "                   EVERY-th step (default 1): the ball (place, speed, holder,\n"
                 "                   flags, kick count, flight start and ticks, both teams'\n"
                 "                   loose-ball race rows as chaser@arrival/value and the next\n"
                 "                   race frame) and player P's action, sub-step, frames, place\n"
                 "                   and reception plan, with every step his seek runs and its\n"
                 "                   result; P -1 the ball alone, a every player's action and\n"
                 "                   place (and every seek step)\n"
                 "  --check          watch every match for what looks broken and print each\n"
                 "                   finding with its step and match clock: an outfield player\n"
                 "                   standing still for more than 20 s of play with the ball\n"
                 "                   within 20 yards of him in open play; the ball out of play\n"
                 "                   for more than 60 s of play (period ends, goal celebrations\n"
                 "                   and substitutions apart); a restart left without its kick\n"
                 "                   or throw; a match that does not end; a player sent to or\n"
                 "                   placed at a point beyond the world. Seconds of play are\n"
                 "                   steps at the step rate, not the match clock. The run fails\n"
                 "                   when anything was found\n"
                 "  --summary        after the matches, each figure per match (goals, shots, the\n"
                 "                   share on target, corners, fouls, cards, offsides, the share\n"
                 "                   of passes completed, the home side's possession) from the\n"
                 "                   statistics the game keeps: its mean, spread, lowest and\n"
                 "                   highest beside the band a top league's matches fall in,\n"
                 "                   marked when outside (in place of the averages; each match\n"
                 "                   then prints its result line). The bands are those of a\n"
                 "                   90-minute match, so without --half the matches are played\n"
                 "                   with 45-minute halves; with other halves each count is\n"
                 "                   taken per 90 minutes of a match's regular time (count x 90\n"
                 "                   / its minutes), shares as they are; a limit on single\n"
                 "                   matches (no more than 10 goals) holds the match's own count.\n"
                 "                   When the teams' overall ratings differ by 40 or more, the\n"
                 "                   stronger side's wins and losses are judged too (won at\n"
                 "                   least 55%%, lost at most 20%% of the matches) and the home\n"
                 "                   side's possession is not (its band is for equal sides);\n"
                 "                   when the two computer sides play at different levels, the\n"
                 "                   side at the higher level should win more than it loses\n"
                 "                   (play both ways round: the home side has an edge)\n"
                 "  --commentary     print the commentary as a transcript: every line the director\n"
                 "                   asks for, queues or speaks (with why a line was refused),\n"
                 "                   every name it calls, and the crowd: each new crowd level,\n"
                 "                   reaction, crowd event and chant (the sound effects are\n"
                 "                   counted); then the counts. matchsim has no voice: the\n"
                 "                   transcript's speaker accepts every line with one take\n"
                 "  --cutscenes      print every in-game cut-scene: the match clock, the step, each\n"
                 "                   change of the cut-scene state (2 requested, 64 chosen, 32 set\n"
                 "                   up, 8 playing, 16 stopping, 1 idle) with the scene's type,\n"
                 "                   variant, side A and camera stream, and the keys a scene played\n"
                 "  --goals          print how each goal came: for the last flights before it,\n"
                 "                   who kicked, from where (distance and angle to the goal),\n"
                 "                   how fast, where the conceding goalkeeper stood and each\n"
                 "                   action he went through; after each match, for every\n"
                 "                   keeper action, the save animations started, the touches\n"
                 "                   made and the goals conceded while in it\n"
                 "  --outs           print, for every corner and goal kick, who the rules hold\n"
                 "                   to have touched the ball last (def: the side defending\n"
                 "                   that end, att: the other) and how: kick (with his action\n"
                 "                   at the kick), push (a flight he started without a kick:\n"
                 "                   a dribble touch, a goalkeeper's parry), held (he took the\n"
                 "                   ball, with his action then), block, deflect, keeper-touch\n"
                 "                   or keeper-save (with the action), and his action on the\n"
                 "                   last step the ball was in play; every goalkeeper's save\n"
                 "                   and outfield block that sends the ball away, with its\n"
                 "                   velocity and what came of it; after each match the dive\n"
                 "                   rows chosen and a tally of all these (OUTS lines)\n"
                 "  --fouls          print every foul the referee gives: the match clock, the\n"
                 "                   fouling side and player with his tackling grade, the kind\n"
                 "                   of tackle (3 and up a slide), the player fouled, where (yards\n"
                 "                   from the fouling side's own goal line, in or out of its\n"
                 "                   penalty area) and the card; after each match a tally by\n"
                 "                   side, place and kind (FOULS lines)\n"
                 "  --json           one JSON object a line for each match (and the averages)\n"
                 "  --set KEY=VALUE  sets a configuration key after the game's ini files are read,\n"
                 "                   as an ini line would (repeatable): tries a tuning value\n"
                 "                   without packing the data again\n"
                 "  --game DIR       the game's folder, which holds data/ (default: the build this\n"
                 "                   tool belongs to)\n"
                 "\n"
                 "A progress line goes to standard error while a run lasts longer than a few\n"
                 "seconds. The game's own result line goes to standard error too.\n");
}

// This bounds --jobs and also caps the default, which is the number of processors online. main
// then lowers the figure again to the number of matches, so no worker is started without a match
// to give it.
constexpr int MAX_JOBS = 256;
// main puts this into Options::half when --summary, --pairs or --levels is given and --half is
// not. The bands of those reports are for 90 regular minutes, so at this length perNinety gives a
// factor of 1 and the counts are judged as played.
constexpr int FULL_HALF_MINUTES = 45;

// The command line as main has parsed it, handed on by const reference from there. The defaults
// are the run without arguments. Two fields change meaning after parsing: with --pairs or
// --levels, matches becomes the total over all pairs and both ways round, and the number typed
// moves to eachWay.
struct Options {
    int home = 11;
    int away = 1;
    uint32_t seed = 1;
    int matches = 1;
    // Minutes of a half, where 0 means that --half was not given. The 0 is passed on to the match
    // set-up as it is, unless main replaces it with 45 for a summary, a sweep or the levels.
    int half = 0;
    bool quickRules = false;
    int difficulty = 0;
    // Home side first. -1 means no level was asked for and goes to TEAM_fixComputerLevel like
    // that. setUpLevels overwrites both entries in its own copy of the options, so levels typed by
    // the user do not count in a --levels run.
    int level[2] = {-1, -1};
    std::string controllers;
    bool scripted = false;
    int hashEvery = 0;
    bool twice = false;
    bool poses = false;
    bool json = false;
    bool popups = false;
    bool check = false;
    bool summary = false;
    bool commentary = false;
    bool cutscenes = false;
    bool goals = false;
    bool outs = false;
    bool fouls = false;
    int watchPlayer = -2; // -2 off, -1 the ball alone, AI_PLAYERS every player
    // Both ends of the window are included, and EVERY is counted from FROM and not from the start
    // of the match: 100:120:5 prints after steps 100, 105, 110, 115 and 120. main refuses an EVERY
    // of 0, which would divide by zero in onStep.
    uint64_t watchFrom = 0, watchTo = 0, watchEvery = 1;
    int replayCheck = 0;
    int pairs = 0; // --pairs: pairings drawn from the database (0: the one pairing of --home and --away)
    bool levels = false; // --levels: the three computer levels two by two
    bool awayGiven = false; // --away was given
    int eachWay = 0; // with --pairs: the matches of a pairing each way round (--matches)
    int jobs = 1; // processes the matches are played in
    std::string game;
    std::vector<std::string> settings; // KEY=VALUE
};

// Accepts a text only when all of it is one number within the limits, both included. On failure
// *out keeps its old value, so a caller must look at the result first. The number lambda in main
// and the player of --watch both come through here.
bool parseInt(const char *text, long low, long high, long *out)
{
    char *end = nullptr;
    // strtol reports a value too large for a long through errno alone and does not clear it on
    // success. Without this reset an ERANGE left by an earlier call would make a good number fail.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // An empty text leaves end at its own terminator, so *end alone would let it pass as 0; the
    // test of *text catches it. For "12x" end stops at the x and the text is refused, as is "12 "
    // with a trailing blank.
    if (!*text || *end || errno || v < low || v > high)
        return false;
    *out = v;
    return true;
}

std::string jsonText(const std::string &s);

// ---- what looks broken (--check) ----

struct Finding {
    uint64_t step;
    uint32_t clock; // match clock seconds
    std::string text;
};

// World units in a yard. The squares and distances below are in the same units: a player within 24
// units of his anchor stands still, and the ball is near him up to 960 units away. The goal and
// foul traces divide by the same 48 to print yards.
constexpr int32_t YARD = 48;
constexpr int32_t STILL_RADIUS = YARD / 2;   // moved less than this: standing still
constexpr int32_t NEAR_BALL = 20 * YARD;     // the ball this near him
constexpr int STILL_SECONDS = 20, OUT_SECONDS = 60;

// Everything --check remembers from one step to the next. checkBegin resets it at the start of
// each play, checkEvent and checkStep fill it, and playOne reads the number of findings after the
// match has ended. With --twice the second play therefore replaces the findings of the first.
struct Check {
    std::vector<Finding> findings;
    // Each outfield player's stand: where and since which step he stood
    // still with the ball near in open play (0: not standing), reported once.
    WorldPos anchor[AI_PLAYERS];
    uint64_t stillSince[AI_PLAYERS];
    bool stillReported[AI_PLAYERS];
    // The ball out of play: the steps counted (the pauses apart), since when.
    uint64_t outSteps, outSince;
    int outState;
    bool outReported;
    // The restart open now (its play state, -1 none), since when, and
    // whether its kick or throw was made.
    int restart;
    uint64_t restartSince;
    int restartTeam;
    bool restartKicked;
    int lastPlayState;
    int farPoints; // points beyond the world the actors were sent to so far
};

Check check;

// Every span of seconds in the checks is turned into steps with this, and the findings divide by
// it to print seconds. The fallback of 60 covers a step rate that is zero or negative, so the
// divisions always have a positive divisor.
int stepRate()
{
    return STEPCLOCK_getStepRate() > 0 ? STEPCLOCK_getStepRate() : 60;
}

const char *playStateName(int s)
{
    switch (s) {
    case PLAYSTATE_KICK_OFF: return "kick-off";
    case PLAYSTATE_THROW_IN: return "throw-in";
    case PLAYSTATE_CORNER_KICK: return "corner kick";
    case PLAYSTATE_GOAL_KICK: return "goal kick";
    case PLAYSTATE_PENALTY_KICK: return "penalty kick";
    case PLAYSTATE_FREE_KICK: return "free kick";
    case PLAYSTATE_SHOOTOUT_KICK: return "shoot-out kick";
    case PLAYSTATE_STOPPED: return "stopped";
    case PLAYSTATE_IN_PLAY: return "in play";
    case PLAYSTATE_BOOKING: return "booking";
    case PLAYSTATE_OFFSIDE: return "offside";
    case PLAYSTATE_PERIOD_START: return "period start";
    case PLAYSTATE_CELEBRATION: return "celebration";
    case PLAYSTATE_REFEREE_WALK: return "referee walk";
    case PLAYSTATE_GOAL_KICK_DUE: return "goal kick due";
    default: return "other";
    }
}

// The shoot-out kick is left out, so checkStep does not follow it as a restart that has to be
// taken. checkStep also refuses to open one of these six while the period is a shoot-out.
bool isRestart(int s)
{
    return s == PLAYSTATE_KICK_OFF || s == PLAYSTATE_THROW_IN || s == PLAYSTATE_CORNER_KICK ||
           s == PLAYSTATE_GOAL_KICK || s == PLAYSTATE_PENALTY_KICK || s == PLAYSTATE_FREE_KICK;
}

// The declaration exists to carry the format attribute: the format is argument 2 and its values
// start at argument 3, so the compiler can check each call's arguments against its text.
void addFinding(uint64_t step, const char *format, ...) __attribute__((format(printf, 2, 3)));
void addFinding(uint64_t step, const char *format, ...)
{
    // A longer text is cut at 255 characters by vsnprintf and stays terminated. The longest
    // finding, that of a standing player, carries an action name and many numbers, so a longer
    // wording there could lose its end.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The match clock is read when the finding is made, not when it is printed, since findings are
    // printed after the match, when the clock has moved on.
    uint32_t clock = 0;
    AI_getMatchClock(&clock, nullptr);
    check.findings.push_back(Finding{step, clock, text});
}

void checkBegin()
{
    // The empty initialiser sets counters, flags and step numbers to zero. The three fields after
    // it need -1 instead, because 0 could be a real play state: a restart of 0 would look open
    // from the first step.
    check = Check{};
    check.restart = -1;
    check.outState = -1;
    check.lastPlayState = -1;
}

// The game's own events: a kick or throw made while a restart is open
// takes it.
void checkEvent(int id, const void *, int)
{
    if (id == EVENT_KICK_MADE && check.restart >= 0)
        check.restartKicked = true;
}

// A pause of the stoppage that does not count: the end of a period, a goal
// celebration, a substitution, a shoot-out.
bool stoppagePaused(int ps)
{
    return ps == PLAYSTATE_PERIOD_START || ps == PLAYSTATE_CELEBRATION ||
           (AI_clock.clockFlags & (CLOCKFLAG_PERIOD_OVER | CLOCKFLAG_PLAY_ENDED | CLOCKFLAG_MATCH_OVER)) ||
           (AI_state.flags & MATCHFLAG_SUBSTITUTING) || AI_clock.periodKind == PERIOD_SHOOTOUT;
}

// Finds outfield players who stand still near the ball during open play. A stand has to be
// unbroken: one step in which play is not open, the ball is too far away or the player is in no
// team slot clears it and the count starts afresh.
void checkStanding(uint64_t step, bool open)
{
    const WorldPos &b = BALL_state.pos;
    // At 60 steps a second this is 1200. The test further down asks for more than that, so a stand
    // that began at step 500 is reported at step 1701.
    const uint64_t limit = (uint64_t)STILL_SECONDS * (uint64_t)stepRate();
    // Built anew at each step from the teams' slots, so a player who has left a team drops out at
    // once and one who comes in is followed from that step. The slot numbers are range-checked
    // because they index the array directly.
    bool onPitch[AI_PLAYERS] = {};
    for (int t = 0; t < 2; t++)
        for (int s = 0; s < std::min(AI_teams[t].playerCount, AI_TEAM_PLAYERS); s++) {
            const int p = AI_teams[t].slots[s];
            if (p >= 0 && p < AI_PLAYERS)
                onPitch[p] = true;
        }
    for (int p = 0; p < AI_PLAYERS; p++) {
        const AIPlayer &pl = AI_players[p];
        const WorldPos *at = onPitch[p] && pl.isOutfield ? ACTOR_getPosition(pl.actor) : nullptr;
        // The two tests by axis come first and cut off most players cheaply; the circle test after
        // them leaves out the corners of that square. With the ball 900 units off on both axes the
        // square passes, but 1620000 is above 921600, so he is not near.
        const bool near = at && open && std::abs(b.x - at->x) <= NEAR_BALL && std::abs(b.z - at->z) <= NEAR_BALL &&
                          (int64_t)(b.x - at->x) * (b.x - at->x) + (int64_t)(b.z - at->z) * (b.z - at->z) <=
                              (int64_t)NEAR_BALL * NEAR_BALL;
        if (!near) {
            check.stillSince[p] = 0;
            check.stillReported[p] = false;
            continue;
        }
        const int32_t dx = at->x - check.anchor[p].x, dz = at->z - check.anchor[p].z;
        // The distance is taken to the anchor and not to the place one step before. A player
        // creeping along one unit a step gets a new anchor after 25 steps and is never reported,
        // while one shuffling on the spot keeps his anchor. A stillSince of 0 marks that there is
        // no stand yet.
        if (!check.stillSince[p] || (int64_t)dx * dx + (int64_t)dz * dz > (int64_t)STILL_RADIUS * STILL_RADIUS) {
            check.anchor[p] = *at;
            check.stillSince[p] = step;
            check.stillReported[p] = false;
            continue;
        }
        // The flag keeps one stand to one finding, however long it goes on. It is cleared with the
        // stand, so the same player can be reported again after he has moved or play has stopped.
        if (!check.stillReported[p] && step - check.stillSince[p] > limit) {
            check.stillReported[p] = true;
            // The lookup can give no definition for an action, and the text then shows a question
            // mark in place of the name.
            const PlayerActionDef *a = PLAYER_getActionDef(pl.action);
            addFinding(step,
                       "player %d (team %d slot %d) has stood still since step %llu (%.1f s) at (%d, %d) with the "
                       "ball within 20 yards in open play; action %s, ball holder %d",
                       p, p / AI_TEAM_PLAYERS, p % AI_TEAM_PLAYERS, (unsigned long long)check.stillSince[p],
                       (double)(step - check.stillSince[p]) / stepRate(), at->x, at->z, a ? a->constant : "?",
                       BALL_state.holder);
        }
    }
}

// --watch: the seek's steps of the watched players while the window is open
// (the step counter is the one the last step ended on).
struct WatchWindow {
    int player = -2;
    uint64_t from = 0, to = 0, step = 0;
} watchWindow;

// Called by the seek while a step is running. The window's step counter is set after each finished
// step, so the step in progress is that number plus one, and the limits are compared with it. With
// player -1 no number matches and no seek line is printed; AI_PLAYERS lets all of them through.
void watchSeekStep(int player, int step, int result)
{
    const WatchWindow &w = watchWindow;
    if (w.step + 1 < w.from || w.step + 1 > w.to || (w.player < AI_PLAYERS && player != w.player))
        return;
    std::printf("  seek p%d step %d -> %d (frame %u)\n", player, step, result, AI_clock.frameCount);
}

// The counter starts at 0, so seek steps taken before the first step has ended count as step 1.
// onEnd removes the tracer again.
void watchBegin(int player, uint64_t from, uint64_t to)
{
    watchWindow = WatchWindow{player, from, to, 0};
    SEEK_setTracer(watchSeekStep);
}

// --watch: one line for the ball and, below it, the watched players.
void watchStep(uint64_t step, int player)
{
    const BallState &b = BALL_state;
    uint32_t clock = 0;
    AI_getMatchClock(&clock, nullptr);
    // Velocities are 16.16 fixed point and the shift leaves whole units, rounded down, so a slow
    // ball moving at 0.4 prints as 0 and one at -0.4 as -1. The two races are printed as
    // chaser@arrival/value, team 0 first.
    std::printf("watch %llu %u:%02u frame %u play %s ball (%d, %d, %d) v (%d, %d, %d) holder %d prev %d flags %#x "
                "kicks %u last %d launch %d+%d race %d@%d/%d %d@%d/%d not before %u\n",
                (unsigned long long)step, clock / 60, clock % 60, AI_clock.frameCount,
                playStateName(AI_state.playState), b.pos.x, b.pos.y, b.pos.z, b.velocity.x >> 16, b.velocity.y >> 16,
                b.velocity.z >> 16, b.holder, b.prevHolder, b.flags, b.kickCount, b.lastKicker, b.path.launchStamp,
                b.flightTick, BALLRACE_getChaser(0), BALLRACE_getArrival(0), BALLRACE_getValue(0),
                BALLRACE_getChaser(1), BALLRACE_getArrival(1), BALLRACE_getValue(1), AI_state.raceNotBefore);
    // The range covers three cases: AI_PLAYERS gives all players, a number gives that one player,
    // and -1 gives a range that starts at -1, where the loop's own test ends it at once and leaves
    // only the ball line.
    const int first = player >= AI_PLAYERS ? 0 : player, last = player >= AI_PLAYERS ? AI_PLAYERS - 1 : player;
    for (int p = first; p >= 0 && p <= last; p++) {
        const AIPlayer &pl = AI_players[p];
        // An entry without a database id is passed over, which keeps the list of all players to
        // those that have been filled in.
        if (!pl.dbId)
            continue;
        const WorldPos *at = ACTOR_getPosition(pl.actor);
        const PlayerActionDef *a = PLAYER_getActionDef(pl.action);
        std::printf("  p%-2d %-24s sub %d frames %d at (%d, %d) msg %d/%d", p, a ? a->constant : "?", pl.subStep,
                    pl.frames, at ? at->x : 0, at ? at->z : 0, pl.messagePending, pl.messageKind);
        // The reception plan is printed when one player is watched. With all players the lines
        // stay short, and the seek steps printed by watchSeekStep have to serve instead.
        if (player < AI_PLAYERS)
            std::printf(" seek meet (%d, %d) from (%d, %d) frame %d start %d stamp %u chooser %d gaveUp %d/%d scratch %d %d %d %d",
                        pl.seek.meetPoint[0], pl.seek.meetPoint[2], pl.seek.startPoint[0], pl.seek.startPoint[2],
                        pl.seek.meetFrame, pl.seek.startFrame,
                        pl.seek.flightStamp, pl.seek.chooser, pl.interceptGaveUp, pl.interceptGaveUp2, pl.scratch[0],
                        pl.scratch[1], pl.scratch[2], pl.scratch[3]);
        std::printf("\n");
    }
}

// Runs the checks of --check on the state a step has left behind. The kick that takes a restart is
// not visible in that state, so it comes through checkEvent, which has set restartKicked during
// the step by the time the play state is compared here.
void checkStep(uint64_t step)
{
    const int ps = AI_state.playState;
    const bool open = ps == PLAYSTATE_IN_PLAY;
    checkStanding(step, open);

    // A position or target computed beyond the world (taken at its edge).
    if (ACTOR_farPoints() > check.farPoints) {
        // ACTOR_farPoints is a running count, so the difference to the last value seen is what
        // this step added. Several points in one step make a single finding with their number.
        addFinding(step, "%d point(s) beyond the world given to the actors",
                   ACTOR_farPoints() - check.farPoints);
        check.farPoints = ACTOR_farPoints();
    }

    // The ball out of play.
    if (open) {
        // Zero also means that no stoppage is open, which is how the next step out of play knows
        // that it is the first. A paused step goes to neither branch: it keeps the count and does
        // not add to it.
        check.outSteps = 0;
        check.outReported = false;
    } else if (!stoppagePaused(ps)) {
        if (!check.outSteps) {
            check.outSince = step;
            check.outState = ps;
        }
        check.outSteps++;
        // At 60 steps a second the finding comes with the 3601st counted step. Because pauses are
        // left out, the time printed can be shorter than the distance between outSince and this
        // step.
        if (!check.outReported && check.outSteps > (uint64_t)OUT_SECONDS * (uint64_t)stepRate()) {
            check.outReported = true;
            addFinding(step, "the ball has been out of play since step %llu (%.1f s of stoppage, %s at first, %s now)",
                       (unsigned long long)check.outSince, (double)check.outSteps / stepRate(),
                       playStateName(check.outState), playStateName(ps));
        }
    }

    // Restarts: each one opened must be kicked or thrown before the play
    // state leaves it, unless the period ends first.
    if (ps != check.lastPlayState) {
        // A restart is judged when the play state leaves it and not when the kick is made. If the
        // period has ended in between, a missing kick is not a finding, as the whistle can come
        // before the restart is taken.
        if (check.restart >= 0 && ps != check.restart) {
            const bool ended = (AI_clock.clockFlags & (CLOCKFLAG_PERIOD_OVER | CLOCKFLAG_PLAY_ENDED |
                                                       CLOCKFLAG_MATCH_OVER)) != 0;
            if (!check.restartKicked && !ended)
                addFinding(step, "the %s for team %d opened at step %llu was not taken: play went to %s",
                           playStateName(check.restart), check.restartTeam, (unsigned long long)check.restartSince,
                           playStateName(ps));
            check.restart = -1;
        }
        // Opened on the change of play state, so the steps spent inside one restart do not open it
        // again. The team is noted now because AI_state may already name another one when the
        // finding is written.
        if (isRestart(ps) && AI_clock.periodKind != PERIOD_SHOOTOUT) {
            check.restart = ps;
            check.restartSince = step;
            check.restartTeam = AI_state.restartTeam;
            check.restartKicked = false;
        }
        check.lastPlayState = ps;
    }
}

// A match that did not end gets its own line here and is not among check.findings, so it does not
// add to the number of findings. main sees it through the finished flag and fails the run for it.
void printFindings(const MatchRunFigures &m)
{
    for (const Finding &f : check.findings)
        std::printf("  check: step %llu (%u:%02u): %s\n", (unsigned long long)f.step, f.clock / 60, f.clock % 60,
                    f.text.c_str());
    if (!m.finished)
        std::printf("  check: the match did not end (%llu steps)\n", (unsigned long long)m.steps);
    if (check.findings.empty() && m.finished)
        std::printf("  check: nothing looks broken\n");
}

// Gives the member with its leading comma, ready to be added to an open object. An unfinished
// match appears as a last entry with clock 0, and the first flag decides whether it needs a comma
// before it.
std::string findingsJson(const MatchRunFigures &m)
{
    std::string out = ",\"check\":[";
    bool first = true;
    for (const Finding &f : check.findings) {
        // Only the numbers go through this buffer. With the longest possible step and clock the
        // piece is 56 characters; the text of the finding has no such limit and is added as a
        // string, escaped by jsonText.
        char head[64];
        std::snprintf(head, sizeof head, "%s{\"step\":%llu,\"clock\":%u,\"text\":", first ? "" : ",",
                      (unsigned long long)f.step, f.clock);
        out += head;
        out += jsonText(f.text) + "}";
        first = false;
    }
    if (!m.finished)
        out += std::string(first ? "" : ",") + "{\"step\":" + std::to_string(m.steps) +
               ",\"clock\":0,\"text\":\"the match did not end\"}";
    return out + "]";
}

// ---- one match ----

using TeamFigures = MatchRunTeam;
using MatchFigures = MatchRunFigures;

// The state of the play under way, shared by the hooks, which are plain functions and get no
// argument of their own. playMatch resets most of it for each play; trace, replaying and
// firstDifference span the two plays of --twice and are reset by playOne instead.
struct Run {
    const Options *options;
    MatchFigures *match;
    std::vector<std::pair<uint64_t, uint64_t>> hashes; // step, hash
    // --twice: the first play's hash after every step, and the first step
    // at which the second play differs from it (0: none).
    std::vector<uint64_t> trace;
    // False in the first play, which fills trace, and true in the second, which is compared with
    // it. onStep chooses between the two by this flag.
    bool replaying;
    uint64_t firstDifference;
    std::chrono::steady_clock::time_point start, lastProgress;
    // Whether a progress line went out during this match. At the end it decides if a last one is
    // due, which on a terminal also supplies the line break that the rewritten line lacks.
    bool progressShown;
    // --replay-check: the live snapshot after every step, and the outcome.
    std::vector<std::vector<uint8_t>> snapshots;
    std::string replayResult;
    bool replayFailed;
    // Starts at -1 in each play. Comparing it with the replay's counter is what keeps one snapshot
    // to one recorded state, and checkReplay's indexes depend on that.
    int64_t lastRecord; // the replay's frame counter after the last step
    // --popups: the popup state and serial after the last step.
    int popupState, popupSerial;
    // --cutscenes: the cut-scene state and key after the last step.
    int sceneState, sceneKey;
    // The humans' play: each controller slot's player after the last step,
    // each player's action, and per side the control switches and the
    // skill moves started.
    int slotPlayer[CONTROL_SLOTS];
    int action[AI_PLAYERS];
    int switches[2], skillMoves[2];
    // The processor time the match's steps took on this thread.
    double cpuStart, cpuSeconds;
};

// Per match, for the averages: the control switches and skill moves.
struct HumanFigures {
    int switches[2], skillMoves[2];
};
// Filled only when controllers were given. printAverages takes an empty list to mean that no human
// played and leaves out the two rows.
std::vector<HumanFigures> humanFigures;

Run run;
// Per match, for the averages: the processor time its steps took.
std::vector<double> cpuTimes;
bool progressLines = true; // a worker of --jobs leaves the progress to its parent
void checkStep(uint64_t step);
void watchStep(uint64_t step, int player);
void watchBegin(int player, uint64_t from, uint64_t to);

// Uses the steady clock, which does not jump when the system's time is set, so rates and the
// spacing of progress lines cannot turn negative.
double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The processor time this thread has used: what a match costs on one core,
// whatever else the machine runs.
double threadSeconds()
{
    // The clock is that of the calling thread. Work done on other threads of the process is not in
    // it, and neither is time spent waiting.
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Writes the progress of a single match to standard error, so that it does not mix with results
// that are being piped. onStep calls it with false now and then, and onEnd once with true.
void showProgress(bool final)
{
    // On a terminal one line kept up to date every second; else a line
    // every ten seconds.
    const bool tty = isatty(STDERR_FILENO) != 0;
    const double elapsed = secondsSince(run.start);
    // Nothing is written during the first three seconds, so short matches pass without a line.
    // After that the spacing is one second on a terminal and ten elsewhere, measured from the last
    // line written.
    if (!final && (elapsed < 3.0 || secondsSince(run.lastProgress) < (tty ? 1.0 : 10.0)))
        return;
    // The closing line follows only when an earlier one was shown. A worker of --jobs has
    // progressLines off and writes none, since several processes would overwrite each other's
    // line.
    if (!progressLines || (final && !run.progressShown))
        return;
    run.lastProgress = std::chrono::steady_clock::now();
    run.progressShown = true;
    uint32_t time = 0;
    AI_getMatchClock(&time, nullptr);
    // On a terminal the carriage return goes back to the start of the line, and the two blanks at
    // the end cover what a slightly longer line before it has left. The closing line ends with a
    // line break instead.
    std::fprintf(stderr, "%smatchsim: match %d of %d, %u:%02u played, %llu steps, %.0f steps/s%s",
                 tty ? "\r" : "", run.match->number, run.options->matches, time / 60, time % 60,
                 (unsigned long long)run.match->steps, elapsed > 0 ? (double)run.match->steps / elapsed : 0.0,
                 tty && !final ? "  " : "\n");
    std::fflush(stderr);
}

// Plays back the whole replay buffer, to its first state and forward
// again, and compares each state with the snapshot taken live at its step.
void checkReplay()
{
    // The number of states the buffer holds at this moment, which can be smaller than the number
    // of snapshots taken when the match has run on for longer than the buffer reaches.
    const int states = REPLAY_getLength();
    char text[256];
    // A single state has nothing to be stepped to, and a buffer with more states than snapshots
    // could not be lined up with them. Both count as a failed check, which makes playOne stop the
    // run.
    if (states < 2 || (size_t)states > run.snapshots.size()) {
        std::snprintf(text, sizeof text, "replay check: %d states recorded, nothing to compare", states);
        run.replayResult = text;
        run.replayFailed = true;
        return;
    }
    // Lines up the end of both lists: with 900 snapshots and 600 states in the buffer, first is
    // 300 and replay position p is compared with snapshot 300 + p. This holds as long as onStep
    // adds exactly one snapshot for each recorded state.
    const size_t first = run.snapshots.size() - (size_t)states;
    auto same = [&](int position) {
        const uint8_t *s = REPLAY_getCurrentSnapshot();
        // Only the coded words, two bytes each, are compared. The snapshots are stored with
        // REPLAY_SNAPSHOT_BYTES bytes, and whatever lies beyond the coded part plays no role in
        // the result.
        return std::memcmp(s, run.snapshots[first + (size_t)position].data(), 2 * REPLAY_CODED_WORDS) == 0;
    };
    int wrong = -1, compared = 0;
    REPLAY_start(nullptr, -1);
    // Position 1 is the oldest state that can be rebuilt: the one before it
    // is only the base of the oldest frame.
    REPLAY_stepBackward(states << 16);
    // The positions are 16.16 fixed point, so one state is 0x10000. The loop compares position 1
    // where the backward run has ended and steps forward before each later one; for 600 states
    // that makes 599 comparisons.
    for (int p = 1; p < states; p++) {
        if (p > 1)
            REPLAY_stepForward(0x10000);
        compared++;
        // Keeps the first position that differs. The loop still runs to the newest state, so the
        // ball position read after it belongs to the end of the buffer in either case.
        if (wrong < 0 && !same(p))
            wrong = p;
    }
    Fixed ball[3];
    REPLAY_getBallPosition(ball);
    // This runs from the step hook in the middle of a match, so the playback has to be closed
    // before control goes back to the frame loop and the next step is taken.
    REPLAY_stop(-1);
    // How much there was to replay: the words that changed between the
    // oldest and the newest state.
    int changed = 0;
    for (int w = 0; w < REPLAY_CODED_WORDS; w++)
        changed += std::memcmp(run.snapshots[first + 1].data() + 2 * w, run.snapshots.back().data() + 2 * w, 2) != 0;
    if (wrong >= 0)
        std::snprintf(text, sizeof text, "replay check: state %d of %d differs from the live snapshot", wrong,
                      states);
    else
        std::snprintf(text, sizeof text,
                      "replay check: %d states (%.1f s) played back and forward again, every one equal to the live "
                      "snapshot (%d of %d words changed over them); ball at the newest (%.1f, %.1f, %.1f)",
                      compared, compared / 60.0, changed, (int)REPLAY_CODED_WORDS, ball[0] / 65536.0,
                      ball[1] / 65536.0, ball[2] / 65536.0);
    run.replayResult = text;
    run.replayFailed = wrong >= 0;
}

// A line for each change of the popup: its state and, for a new one, its
// slot and the texts of its data tags.
void tracePopups(uint64_t step)
{
    const int state = POPUP_getState(), serial = POPUP_getSerial();
    // The serial is compared as well as the state because one popup can follow another in the same
    // state; by the state alone the new one would be missed.
    if (state == run.popupState && serial == run.popupSerial)
        return;
    // Has to be worked out before the stored serial is overwritten below. It limits the texts to
    // the first line of a popup; later changes of its state print the slot without them.
    const bool fresh = serial != run.popupSerial;
    run.popupState = state;
    run.popupSerial = serial;
    uint32_t time = 0;
    AI_getMatchClock(&time, nullptr);
    const PopupLayout *l = POPUP_getCurrent();
    std::printf("popup %3u:%02u step %6llu  state %d", time / 60, time % 60, (unsigned long long)step, state);
    if (l)
        std::printf("  slot %2d", l->slot);
    if (l && fresh) {
        for (int i = 0; i < l->count; i++) {
            PopupObject *o = l->objects[i];
            if (o->tag == 0)
                continue;
            const char16_t *t = POPUP_text(o, o->tag);
            if (!t || !t[0])
                continue;
            std::string text;
            // Brings the UTF-16 text to one printable line: line breaks and tabs become blanks,
            // characters beyond ASCII a question mark, and the text ends after 80 characters.
            for (int k = 0; t[k] && k < 80; k++)
                text += t[k] == u'\n' || t[k] == u'\t' ? ' ' : t[k] < 0x80 ? (char)t[k] : '?';
            std::printf("  %s=\"%s\"", o->name, text.c_str());
        }
    }
    std::printf("\n");
}

// The humans' switches of player and their skill moves, step by step.
void countHumanPlay()
{
    // A switch is counted when a slot passes from one valid player to another of the same team. At
    // the start of a match slotPlayer is -1, so the first assignment is not a switch, and neither
    // is getting a player back after a spell without one.
    for (int slot = 0; slot < CONTROL_SLOTS; slot++) {
        const int p = CONTROL_getSlotPlayer(slot);
        if (p >= 0 && p < AI_PLAYERS && run.slotPlayer[slot] >= 0 && p != run.slotPlayer[slot] &&
            AI_players[p].team == AI_players[run.slotPlayer[slot]].team)
            run.switches[AI_players[p].team & 1]++;
        run.slotPlayer[slot] = p;
    }
    // Counts the step in which a player's action becomes the skill move, so a move that lasts 40
    // steps counts once. The loop goes over all players and not just those in a controller slot;
    // the figures are shown only when controllers were given.
    for (int i = 0; i < AI_PLAYERS; i++) {
        const int a = AI_players[i].action;
        if (a == ACTION_SKILL_MOVE && run.action[i] != ACTION_SKILL_MOVE)
            run.skillMoves[AI_players[i].team & 1]++;
        run.action[i] = a;
    }
}

// ---- --commentary: the transcript ----

struct Transcript {
    int asked, spoken, names, levels, reactions, events, chants, effects, shouts;
    int lastLevel;
};
Transcript transcript;

void stamp(const char *what)
{
    uint32_t time = 0;
    AI_getMatchClock(&time, nullptr);
    std::printf("commentary %3u:%02u step %6llu  %-9s", time / 60, time % 60,
                (unsigned long long)(run.match ? run.match->steps : 0), what);
}

void onLine(const AiaudLineTrace *e)
{
    static const char *const kinds[] = {"request", "queue", "flush"};
    // A queued line comes through here twice, once when it is queued and once when it is flushed.
    // Asking is counted at the first and speaking at the second, so a line that is queued and then
    // spoken gives one of each.
    if (e->kind != AIAUD_TRACE_FLUSH)
        transcript.asked++;
    if (e->kind != AIAUD_TRACE_QUEUE && e->result)
        transcript.spoken++;
    stamp("line");
    // The remainder keeps the index inside the three names whatever kind arrives. The refusal text
    // is a temporary string that lives until printf returns, so taking its c_str here is allowed.
    std::printf(" %-7s %4d level %d  %s\n", kinds[e->kind % 3], e->line, e->level,
                e->result ? (e->kind == AIAUD_TRACE_QUEUE ? "queued" : "spoken")
                          : (std::string("refused: ") + AIAUD_refusedName(e->refused)).c_str());
}

int takeOne(int) { return 1; }
int speakLine(int, int, int) { return 1; }
int silent() { return 0; }
int noTime() { return 0; }
int speakName(int id, int row)
{
    transcript.names++;
    stamp("name");
    std::printf(" player %d (%s)\n", id, row ? "excited" : "plain");
    return 1;
}
// The functions are matched to the members by position, so their order here has to follow the
// declaration of AiaudSpeechPlayer. speakLine and speakName return 1 at once, and speakName is the
// one that also writes a transcript line.
const AiaudSpeechPlayer speaker = {takeOne, speakLine, silent, noTime, speakName};

void hookEvent(int index, int volume)
{
    transcript.events++;
    stamp("crowd");
    std::printf(" event %d volume %d\n", index, volume);
}
// Effects leave no line in the transcript. Kind 1 goes to the shouts, all others to the effects,
// and both appear in the closing line.
void hookEffect(int kind, int, int, int)
{
    if (kind == 1)
        transcript.shouts++;
    else
        transcript.effects++;
}
void hookReaction(int index, int volume)
{
    transcript.reactions++;
    stamp("crowd");
    std::printf(" reaction %d volume %d\n", index, volume);
}
void hookModel(int) {}
void hookLevel(int level)
{
    // The comparison is with the level before this one, whether it was printed or not. From 47 to
    // 52 the tens change and a line is printed; from 52 to 58 none is; from 96 to 97 one is,
    // because both lie near the top.
    transcript.levels++;
    // Every tenth of the way, and every change near the ends.
    if (level / 10 != transcript.lastLevel / 10 || level >= 95 || level <= 10) {
        stamp("crowd");
        std::printf(" level %d\n", level);
    }
    transcript.lastLevel = level;
}
void hookChant(int side, int duration, int parameter, int length, int volume)
{
    transcript.chants++;
    stamp("crowd");
    std::printf(" chant side %d duration %d parameter %d length %d volume %d\n", side, duration, parameter, length,
                volume);
}
void hookFade(int) {}
void hookDuck(int, int, int, int) {}
// Positional like the speaker's table: event, effect, reaction, model, level, chant, fade, duck.
// The model, fade and duck hooks are empty, so those calls leave no trace in the transcript or its
// counts.
const AiaudHooks transcriptHooks = {hookEvent, hookEffect, hookReaction, hookModel,
                                    hookLevel, hookChant,  hookFade,     hookDuck};

void beginTranscript()
{
    if (!run.options->commentary)
        return;
    transcript = Transcript{};
    // The first level of the match is compared with 50, so a crowd that begins between 50 and 59
    // prints no line until it leaves that range.
    transcript.lastLevel = 50;
    // The match's audio start, without a sound system: the hooks, the
    // director's tables and tuning, the speaker.
    AIAUD_setCallbacks(&transcriptHooks);
    AIAUD_init(nullptr);
    AIAUD_setSpeechPlayer(&speaker);
    AIAUD_computeMaxTakes();
    AIAUD_setLineTrace(onLine);
}

void endTranscript()
{
    if (!run.options->commentary)
        return;
    // The trace and the speaker go first, so a line that the purge might still drop or send out is
    // not added to the counts. The hooks stay until the purge is done and can still count what it
    // reports about the crowd.
    AIAUD_setLineTrace(nullptr);
    AIAUD_setSpeechPlayer(nullptr);
    AIAUD_purge();
    AIAUD_setCallbacks(nullptr);
    const Transcript &t = transcript;
    std::printf("commentary: %d lines asked for, %d spoken, %d names called; crowd: %d levels, %d reactions, "
                "%d events, %d chants, %d shouts, %d effects\n",
                t.asked, t.spoken, t.names, t.levels, t.reactions, t.events, t.chants, t.shouts, t.effects);
}

// A line for each change of the cut-scene state; the last key a scene
// reached when it stops.
void traceCutscenes(uint64_t step)
{
    CutSceneInfo info;
    CUTSCENE_getInfo(&info);
    // The key is remembered while the scene plays, because the line that needs it is printed only
    // once the state has moved on, and by then the info describes the new state.
    if (info.state == CUTSCENE_STATE_PLAYING)
        run.sceneKey = info.currentKey;
    if (info.state == run.sceneState)
        return;
    const int before = run.sceneState;
    run.sceneState = info.state;
    uint32_t time = 0;
    AI_getMatchClock(&time, nullptr);
    std::printf("cutscene %3u:%02u step %6llu  state %2d", time / 60, time % 60, (unsigned long long)step,
                info.state);
    // A negative type means that there is no scene to describe, and the line then carries the
    // state alone.
    if (info.type >= 0)
        std::printf("  type %2d variant %2d  side A %d  stream %d  keys %d", info.type, info.variant, info.sideA,
                    info.stream, info.lastKey);
    if (before == CUTSCENE_STATE_PLAYING)
        std::printf("  played to key %d", run.sceneKey);
    std::printf("\n");
}

// ---- how each goal came (--goals) ----

// One ball flight as the goal trace keeps it: who started it, where from,
// how fast, and what each goalkeeper did while it lasted.
struct GoalFlight {
    uint64_t step = 0;
    uint32_t serial = 0;
    int kicker = -1;
    int kind = 0;
    WorldPos from{};
    int32_t speed = 0; // units a tick x 10
    int32_t height = 0;
    WorldPos keeperAt[2]{};
    // Each keeper action adds an entry of the form " action.substep", with the blank in front.
    // goalStep reads the numbers back out of this text when a goal falls, so the format there and
    // here has to stay the same.
    std::string actions[2];
    std::string events;
};

// Holds the flights of the match for --goals, at most eight at a time, and the tallies by action
// number that goalEnd prints. keeperAction is the last action noted for each side, which keeps an
// unchanged action from being written at each step.
struct GoalTrace {
    std::vector<GoalFlight> flights;
    int keeperAction[2] = {-1, -1};
    int score[2] = {0, 0};
    int starts[ACTION_COUNT] = {}, touches[ACTION_COUNT] = {}, conceded[ACTION_COUNT] = {};
};
GoalTrace goalTrace;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }

// The player an event names in its first word, or -1.
int eventPlayer(const void *payload, int size)
{
    int who = -1;
    // Copied byte by byte because the payload has no promised alignment or type. A payload that is
    // missing or shorter than four bytes gives -1, which validPlayer refuses.
    if (payload && size >= 4)
        std::memcpy(&who, payload, 4);
    return who;
}

void goalEvent(int id, const void *payload, int size)
{
    // An event is written to the flight that is open when it arrives. goalStep opens a new flight
    // after the step, so the kick that starts one is found at the end of the events of the flight
    // before it. Before the first flight there is nowhere to write and the event is dropped.
    if (goalTrace.flights.empty())
        return;
    const char *name = nullptr;
    switch (id) {
    case EVENT_SHOT_SAVED: name = "saved"; break;
    case EVENT_KEEPER_SAVE: name = "touch"; break;
    case EVENT_KEEPER_SAVE_START: name = "start"; break;
    case EVENT_KEEPER_TOUCHED_BALL: name = "ktouch"; break;
    case EVENT_KEEPER_HOLDS: name = "holds"; break;
    case EVENT_KICK_MADE: name = "kick"; break;
    default: return;
    }
    const int who = eventPlayer(payload, size);
    // Tallied under the action the keeper is in at this moment, so a touch made after he has
    // changed from one action to the next counts for the later one.
    if ((id == EVENT_KEEPER_SAVE_START || id == EVENT_KEEPER_SAVE) && validPlayer(who)) {
        const int a = AI_players[who].action;
        if (a >= 0 && a < ACTION_COUNT)
            (id == EVENT_KEEPER_SAVE ? goalTrace.touches : goalTrace.starts)[a]++;
    }
    char text[40];
    std::snprintf(text, sizeof text, " %s:%d", name, who);
    goalTrace.flights.back().events += text;
}

void goalBegin()
{
    goalTrace = GoalTrace{};
}

void goalStep(uint64_t step)
{
    GoalTrace &g = goalTrace;
    // The kick count identifies a flight: whenever it has changed since the last step, a new entry
    // begins with the ball and both keepers as they are now. The very first step opens one as
    // well, since the list is empty.
    if (g.flights.empty() || g.flights.back().serial != BALL_getKickCount()) {
        GoalFlight f;
        f.step = step;
        f.serial = BALL_getKickCount();
        f.kicker = BALL_state.lastKicker;
        f.kind = BALL_state.kickKind;
        f.from = BALL_state.pos;
        const FixVec3 &v = BALL_state.velocity;
        // The components are 16.16 fixed point, and the speed is kept in tenths of a unit a tick
        // as a whole number. A velocity of (3, 4, 0) units gives 5, is stored as 50 and printed as
        // 5.0. The sum is formed in double, where the squares cannot overflow.
        f.speed = (int32_t)(std::sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z) * 10 / 65536.0);
        f.height = BALL_state.pos.y;
        for (int t = 0; t < 2; t++) {
            const int k = TEAM_findKeeper(t);
            if (k >= 0)
                f.keeperAt[t] = *ACTOR_getPosition(AI_players[k].actor);
            // Forgetting the action makes the loop below write the keeper's present action into
            // the new flight even if he has not changed it. Without this a keeper who was already
            // diving would show no action at all.
            g.keeperAction[t] = -1;
        }
        g.flights.push_back(f);
        // Eight flights are kept and the last four are printed with a goal. The oldest is removed
        // from the front, so the order in the list is the order of play.
        if (g.flights.size() > 8)
            g.flights.erase(g.flights.begin());
    }
    // Notes each change of action with its sub-step. A side without a keeper has action -1; losing
    // him in mid-flight writes an entry of -1.0, which the count of conceded goals further down
    // passes over.
    for (int t = 0; t < 2; t++) {
        const int k = TEAM_findKeeper(t);
        const int a = k >= 0 ? AI_players[k].action : -1;
        if (a != g.keeperAction[t]) {
            g.keeperAction[t] = a;
            char text[24];
            std::snprintf(text, sizeof text, " %d.%d", a, k >= 0 ? AI_players[k].subStep : 0);
            g.flights.back().actions[t] += text;
        }
    }
    const int32_t *score = STATS_match.score;
    for (int t = 0; t < 2; t++)
        if (score[t] != g.score[t]) {
            // The new score is stored first, so a goal is reported once. Goals are found by the
            // score and not by an event, and t is the side that was credited, which for an own
            // goal is not the scorer's own.
            g.score[t] = score[t];
            uint32_t clock = 0;
            AI_getMatchClock(&clock, nullptr);
            const int conceding = t ^ 1;
            const int keeper = TEAM_findKeeper(conceding);
            const int side = AI_teams[conceding].side;
            // Side 0 defends the end at negative z and side 1 the one at positive z. The distances
            // and the keeper's depth below are measured to the goal line of the conceding team.
            const int32_t goalZ = side == 0 ? -PITCH_geometry.halfLength : PITCH_geometry.halfLength;
            // Walks through the entries by their leading blanks; atoi stops at the dot. In " 12.0
            // 15.1" it reads 12 at index 0, finds the next blank at 5 and reads 15. An action the
            // keeper went into twice during the flight is counted twice.
            for (size_t i = 0; i < g.flights.back().actions[conceding].size();) {
                // every keeper action seen in the scoring flight
                const std::string &text = g.flights.back().actions[conceding];
                const int a = std::atoi(text.c_str() + i + 1);
                if (a >= 0 && a < ACTION_COUNT)
                    g.conceded[a]++;
                i = text.find(' ', i + 1);
                if (i == std::string::npos)
                    break;
            }
            std::printf("GOAL %u:%02u team %d scorer %d own %d keeper %d\n", clock / 60, clock % 60, t,
                        AI_state.goalScorer, AI_state.ownGoalPlayer, keeper);
            const size_t first = g.flights.size() > 4 ? g.flights.size() - 4 : 0;
            for (size_t i = first; i < g.flights.size(); i++) {
                const GoalFlight &f = g.flights[i];
                // The goal's centre lies at x = 0, so the x of the kick is already the sideways
                // distance. A kick from 480 units to the side and 480 in front of the line prints
                // as 14.1 yards and 45 degrees; 0 degrees is straight in front.
                const int32_t dx = f.from.x, dz = f.from.z - goalZ;
                const double dist = std::sqrt((double)dx * dx + (double)dz * dz) / 48.0;
                const double angle = std::atan2(std::fabs((double)dx), std::fabs((double)dz)) * 180 / 3.14159265;
                const WorldPos &kp = f.keeperAt[conceding];
                std::printf("  flight %u step %llu kicker %d(t%d) kind %d from (%d,%d,%d) %.1f yd %.0f deg speed %.1f"
                            " keeper at (%d,%d) depth %d\n    keeper actions:%s\n    events:%s\n",
                            f.serial, (unsigned long long)f.step, f.kicker,
                            f.kicker >= 0 ? AI_players[f.kicker].team : -1, f.kind, f.from.x, f.from.y, f.from.z,
                            dist, angle, f.speed / 10.0, kp.x, kp.z, std::abs(kp.z - goalZ),
                            f.actions[conceding].c_str(), f.events.c_str());
            }
        }
}

// ---- where the ball went behind (--outs) ----

// What the out trace knows of the ball's last touches: the last contact
// event (a block, a deflection, a goalkeeper's touch or save) with the
// flight it came in, the last kick made and the kicker's action then, and
// the last player to take the ball with his action then. A save or a block
// that sends the ball away is followed to what comes of it.
struct OutTrace {
    int touchPlayer = -1, touchAction = -1;
    const char *touchHow = "";
    uint32_t touchSerial = 0;
    uint32_t flightSerial = 0;
    int kickPlayer = -1, kickAction = -1;
    int holder = -1, holderAction = -1;
    uint32_t holderSerial = 0;
    int away = -1;       // the keeper or blocker followed; -1 none
    std::string awayKey; // "save KEEPER_DIVE", "block"
    std::string awayText;
    std::map<std::string, int> tally;
    int inPlayAction = -1; // the last toucher's action on the last step the ball was in play
};
OutTrace outTrace;

void outCount(const std::string &key) { outTrace.tally[key]++; }

const char *actionName(int a)
{
    const PlayerActionDef *d = PLAYER_getActionDef(a);
    // Skips the seven characters of the prefix, so each constant in the action table has to begin
    // with it; a shorter name would be read past its end. A missing definition or name gives a
    // dash.
    return d && d->constant ? d->constant + 7 : "-"; // without "ACTION_"
}

void outAwayEnd(const char *what)
{
    // Closes the save or block being followed with what became of it. Callers test that away is
    // set before they call. Clearing it afterwards gives each one a single outcome, counted under
    // a key such as "save KEEPER_DIVE -> corner".
    OutTrace &o = outTrace;
    std::printf("AWAY %s -> %s\n", o.awayText.c_str(), what);
    outCount(o.awayKey + " -> " + what);
    o.away = -1;
}

// A corner or goal kick: the player the rules hold to have touched the
// ball last (the holder, else the previous holder, else the last kicker)
// and how he did.
void outRestart(bool corner)
{
    OutTrace &o = outTrace;
    const BallState &b = BALL_state;
    // The holder comes before the previous holder, and both before the last kicker. outStep uses
    // the same order to note the action in play, and the two have to agree, or the line would show
    // one player's touch beside another's action.
    const int last = validPlayer(b.holder) ? b.holder : validPlayer(b.prevHolder) ? b.prevHolder : b.lastKicker;
    const char *how = "held";
    int action = -1;
    if (validPlayer(last)) {
        // Starts from the action he had when he took the ball, if he is the last holder noted, and
        // otherwise from what he is doing now. The cases below replace it with the action at his
        // touch or kick when there is one.
        action = last == o.holder ? o.holderAction : AI_players[last].action;
        // A contact in the present flight tells most and is tried first. Failing that, a last
        // kicker with the ball free has either kicked it or moved it on without a kick, and
        // kickPlayer tells which. Anything else stays "held".
        if (o.touchPlayer == last && o.touchSerial == b.kickCount) {
            how = o.touchHow;
            action = o.touchAction;
        } else if (last == b.lastKicker && !validPlayer(b.holder)) {
            how = o.kickPlayer == last ? "kick" : "push";
            if (o.kickPlayer == last)
                action = o.kickAction;
        }
    }
    // The sign of z tells at which end the ball went out, and the team whose side is that end
    // defends it. At positive z the end is side 1, so if team 0 has side 0 the result is team 1.
    // Comparing sides keeps this right after the teams change ends.
    const int defending = AI_teams[0].side == (b.outPoint.z > 0 ? 1 : 0) ? 0 : 1;
    const bool keeper = validPlayer(last) && !AI_players[last].isOutfield;
    const std::string key = std::string(corner ? "corner " : "goalkick ") +
                            (validPlayer(last) && AI_players[last].team == defending ? "def " : "att ") +
                            (keeper ? "keeper " : "") + how + " " + actionName(action);
    uint32_t clock = 0;
    AI_getMatchClock(&clock, nullptr);
    // The count after "flights since taken" is how many flights have begun since this player took
    // the ball, and -1 if he is not the last holder noted. A value of 0 means that it went out
    // without a new flight.
    std::printf("OUT %u:%02u %s player %d last kicker %d flights since taken %d at (%d,%d,%d) in play in %s\n",
                clock / 60, clock % 60, key.c_str(), last, b.lastKicker,
                validPlayer(last) && last == o.holder ? (int)(b.kickCount - o.holderSerial) : -1, b.outPoint.x,
                b.outPoint.y, b.outPoint.z, actionName(o.inPlayAction));
    outCount(key);
    if (o.away >= 0)
        outAwayEnd(corner ? "corner" : "goal kick");
}

void outEvent(int id, const void *payload, int size)
{
    const int who = eventPlayer(payload, size);
    OutTrace &o = outTrace;
    const char *how = nullptr;
    switch (id) {
    case EVENT_BALL_BLOCKED: how = "block"; break;
    case EVENT_BALL_DEFLECTED: how = "deflect"; break;
    case EVENT_KEEPER_TOUCHED_BALL: how = "keeper-touch"; break;
    case EVENT_KEEPER_SAVE: how = "keeper-save"; break;
    case EVENT_KICK_MADE:
        // The action is read at the moment of the kick, because by the time the ball is out the
        // kicker has usually gone on to another one.
        if (validPlayer(who)) {
            o.kickPlayer = who;
            o.kickAction = AI_players[who].action;
        }
        return;
    case EVENT_OUT_CORNER:
    case EVENT_OUT_GOAL_KICK:
    // The three ways over the goal line share one path, and only the corner is told apart. A
    // throw-in or a goal needs no line of its own and just closes a save or block that is still
    // followed.
    case EVENT_OUT_GOAL_KICK_EDGE:
        outRestart(id == EVENT_OUT_CORNER);
        return;
    case EVENT_OUT_THROW_IN:
        if (o.away >= 0)
            outAwayEnd("throw-in");
        return;
    case EVENT_GOAL:
        if (o.away >= 0)
            outAwayEnd("goal");
        return;
    default:
        return;
    }
    if (!validPlayer(who))
        return;
    const AIPlayer &p = AI_players[who];
    const BallState &b = BALL_state;
    outCount(std::string("touch ") + how + " " + actionName(p.action));
    // A block is followed in any case, a keeper's touch only when he counts as the last kicker,
    // which means that he set off the present flight. If somebody holds the ball it has not been
    // sent away. A newer save or block takes the place of the one followed before.
    if ((id == EVENT_BALL_BLOCKED || (!p.isOutfield && b.lastKicker == who)) && !validPlayer(b.holder)) {
        // the ball sent away: its velocity, and how much of it toward his own goal line
        const double back = (AI_teams[p.team].side == 0 ? -b.velocity.z : b.velocity.z) / 65536.0;
        char text[160];
        std::snprintf(text, sizeof text, "%s %s row %d v (%.1f,%.1f,%.1f) back %.1f at (%d,%d,%d)", how,
                      actionName(p.action), p.actionScratch, b.velocity.x / 65536.0, b.velocity.y / 65536.0,
                      b.velocity.z / 65536.0, back, b.pos.x, b.pos.y, b.pos.z);
        o.away = who;
        o.awayKey = id == EVENT_BALL_BLOCKED ? std::string("block") : std::string("save ") + actionName(p.action);
        o.awayText = text;
    }
    o.touchPlayer = who;
    o.touchAction = p.action;
    o.touchHow = how;
    // Stores the flight in which the touch happened. As soon as another flight starts, the count
    // moves on and outRestart no longer credits this touch.
    o.touchSerial = b.kickCount;
}

void outStep()
{
    OutTrace &o = outTrace;
    const BallState &b = BALL_state;
    // What the player the rules would blame was doing while the ball was
    // still in play: how a carrier took it over the line (a touch, a turn).
    const int last = validPlayer(b.holder) ? b.holder : validPlayer(b.prevHolder) ? b.prevHolder : b.lastKicker;
    // Stops updating once the ball is flagged as out or play has stopped, so the value stays at
    // the last step in play. By the time the corner is given, the player may already be in a
    // different action.
    if (!(b.flags & BALLFLAG_OUT) && AI_state.playState == PLAYSTATE_IN_PLAY)
        o.inPlayAction = validPlayer(last) ? AI_players[last].action : -1;
    // The first player to hold the ball decides the outcome: another player of the same team, an
    // opponent, or the keeper himself. An outfield blocker who picks up his own block ends
    // nothing, and it stays open until something else happens.
    if (o.away >= 0 && validPlayer(b.holder)) {
        if (b.holder != o.away)
            outAwayEnd(AI_players[b.holder].team == AI_players[o.away].team ? "own side" : "opponents");
        else if (!AI_players[o.away].isOutfield)
            outAwayEnd("keeper again");
    }
    // The action and the flight are noted when the holder changes, not at each step he keeps the
    // ball. Between two holders the last one stays on record, and outRestart relies on that.
    if (validPlayer(b.holder) && b.holder != o.holder) {
        o.holder = b.holder;
        o.holderAction = AI_players[b.holder].action;
        o.holderSerial = b.kickCount;
    }
    // A new flight whose kicker is not the player of the last kick event was set off in another
    // way, so the remembered kick no longer explains it. outRestart then calls it a push.
    if (b.kickCount != o.flightSerial) {
        o.flightSerial = b.kickCount;
        if (o.kickPlayer != b.lastKicker)
            o.kickPlayer = -1; // a flight without a kick: a push, a deflection
    }
}

void outEnd()
{
    std::printf("dive rows chosen:");
    for (int r = 0; r < KEEPER_DIVE_ROWS; r++)
        if (KEEPER_diveRows[r].useCount)
            std::printf(" %d:%d", r, KEEPER_diveRows[r].useCount);
    std::printf("\n");
    for (const auto &e : outTrace.tally)
        std::printf("OUTS %s %d\n", e.first.c_str(), e.second);
}

// ---- where fouls are given (--fouls) ----

// The fouls each side has been given against it so far; a step that adds
// one prints the referee's foul record.
struct FoulTrace {
    int32_t seen[2] = {0, 0};
    std::map<std::string, int> tally;
};
FoulTrace foulTrace;

void foulStep()
{
    FoulTrace &f = foulTrace;
    for (int t = 0; t < 2; t++) {
        const int32_t n = STATS_match.teams[t].fouls;
        // The side's foul count in the match statistics is the signal, and RULES_foul holds the
        // details of the foul. Reading it in the same step matters, because the next foul
        // overwrites the record.
        if (n == f.seen[t])
            continue;
        f.seen[t] = n;
        const FoulRecord &r = RULES_foul;
        const int side = AI_teams[t].side;
        const int32_t ownLine = side == 0 ? -PITCH_geometry.halfLength : PITCH_geometry.halfLength;
        // Distance from the fouling side's own goal line along the pitch, so a small figure is a
        // foul close to its own goal. It is printed in yards, 48 units each.
        const int32_t depth = std::abs(r.position.z - ownLine);
        const bool box = r.penalty != 0;
        uint32_t clock = 0;
        AI_getMatchClock(&clock, nullptr);
        const int grade = validPlayer(r.fouler) ? AI_players[r.fouler].attribs[8] : -1;
        std::printf("FOUL %u:%02u team %d fouler %d (tackling %d) kind %d fouled %d at (%d,%d) %.1f yd %s card %d\n",
                    clock / 60, clock % 60, t, r.fouler, grade, r.kind, r.fouled, r.position.x, r.position.z,
                    depth / 48.0, box ? "box" : "out", r.card);
        char key[64];
        std::snprintf(key, sizeof key, "team %d %s kind %d", t, box ? "box" : "out", r.kind);
        f.tally[key]++;
    }
}

void foulEnd()
{
    for (const auto &e : foulTrace.tally)
        std::printf("FOULS %s %d\n", e.first.c_str(), e.second);
}

// Called after each step of the match; all the traces hang on it. It only reads the game's state,
// except for the replay check, which runs the replay back and forth and stops it again before
// returning.
void onStep()
{
    const MatchFigures &m = *run.match;
    countHumanPlay();
    if (run.options->popups)
        tracePopups(m.steps);
    if (run.options->cutscenes)
        traceCutscenes(m.steps);
    if (run.options->goals)
        goalStep(m.steps);
    if (run.options->outs)
        outStep();
    if (run.options->fouls)
        foulStep();
    if (run.options->replayCheck > 0 && m.steps <= (uint64_t)run.options->replayCheck) {
        // A step that recorded nothing leaves the replay's frame counter as
        // it was (a step can record without an AI frame: the first of a
        // period, its stamp the same as the last).
        const uint8_t *s = REPLAY_getCurrentSnapshot();
        const int64_t counter = REPLAY_getFrameCounter();
        if (s && counter != run.lastRecord)
            run.snapshots.emplace_back(s, s + REPLAY_SNAPSHOT_BYTES);
        run.lastRecord = counter;
        if (m.steps == (uint64_t)run.options->replayCheck)
            checkReplay();
    }
    if (run.options->hashEvery > 0 && m.steps % (uint64_t)run.options->hashEvery == 0)
        run.hashes.emplace_back(m.steps, AI_stateHash());
    if (run.options->twice) {
        // The steps are counted from 1, so the hash of step s is trace[s - 1]. In the second play
        // the length is tested first: a step beyond the end of the first play is itself a
        // difference, and the array is not read there. Only the first one is kept.
        const uint64_t h = AI_stateHash();
        if (!run.replaying)
            run.trace.push_back(h);
        else if (!run.firstDifference && (m.steps > run.trace.size() || run.trace[m.steps - 1] != h))
            run.firstDifference = m.steps;
    }
    if (run.options->check)
        checkStep(m.steps);
    // Set before the next step begins, because watchSeekStep takes this number plus one as the
    // step it is in. It is kept up even when nothing is watched.
    watchWindow.step = m.steps;
    if (run.options->watchPlayer >= -1 && m.steps >= run.options->watchFrom && m.steps <= run.options->watchTo &&
        (m.steps - run.options->watchFrom) % run.options->watchEvery == 0)
        watchStep(m.steps, run.options->watchPlayer);
    // Looks at the clock and the terminal only once in 1024 steps. The spacing in seconds is then
    // decided by showProgress, so the lines come at least that many steps apart.
    if (progressLines && (m.steps & 1023) == 0)
        showProgress(false);
}

void checkBegin();
void checkEvent(int id, const void *, int);

// The game's events, to every trace the options ask for.
void traceEvent(int id, const void *payload, int size)
{
    // Each trace picks the events it knows by their id, and one event may go to several of them.
    // The tracer is set in onBegin only for these three options and runs in the middle of the
    // step, before onStep sees its result.
    if (run.options->check)
        checkEvent(id, payload, size);
    if (run.options->goals)
        goalEvent(id, payload, size);
    if (run.options->outs)
        outEvent(id, payload, size);
}

// --set: the keys given, over the ini files' values. The match start reads
// the ini files again, so they are set again once it has, and the
// difficulty rows read from them again.
bool applySettings(const Options &o)
{
    for (const std::string &kv : o.settings) {
        // The first equals sign divides key and value, so "a=b=c" sets a to "b=c". main has
        // refused texts without one, which this line depends on.
        const size_t eq = kv.find('=');
        if (!CONFIG_settext(kv.substr(0, eq).c_str(), kv.c_str() + eq + 1)) {
            std::fprintf(stderr, "matchsim: %s cannot be set\n", kv.c_str());
            return false;
        }
    }
    if (!o.settings.empty())
        AI_readDifficultyTable();
    return true;
}

void onBegin()
{
    // Runs as the begin hook of each play, so the second play of --twice starts with the same
    // settings and empty traces, as the first did. The result of applySettings is not needed here:
    // setUp has already applied the same keys and would have ended the run.
    if (run.options->poses)
        POSECAP_setPoses(1);
    applySettings(*run.options);
    beginTranscript();
    if (run.options->check)
        checkBegin();
    if (run.options->goals)
        goalBegin();
    if (run.options->outs)
        outTrace = OutTrace{};
    if (run.options->fouls)
        foulTrace = FoulTrace{};
    if (run.options->check || run.options->goals || run.options->outs)
        EVENT_setTracer(traceEvent);
    if (run.options->watchPlayer >= -1)
        watchBegin(run.options->watchPlayer, run.options->watchFrom, run.options->watchTo);
    // Taken last, so that applying the settings and starting the traces is not charged to the
    // match's processor time.
    run.cpuStart = threadSeconds();
}

void goalEnd()
{
    const GoalTrace &g = goalTrace;
    std::printf("keeper actions (save starts / touches / in a scoring flight):");
    for (int a = 0; a < ACTION_COUNT; a++)
        if (g.starts[a] || g.touches[a] || g.conceded[a])
            std::printf("  %d: %d/%d/%d", a, g.starts[a], g.touches[a], g.conceded[a]);
    std::printf("\n");
}

void onEnd()
{
    // Read before anything is printed, for the same reason as the start is read last. Text written
    // by the traces during the match is still included, so runs with much tracing show a higher
    // figure.
    run.cpuSeconds = threadSeconds() - run.cpuStart;
    if (run.options->goals)
        goalEnd();
    if (run.options->outs)
        outEnd();
    if (run.options->fouls)
        foulEnd();
    // Both tracers are removed whatever options were given; a play that set none loses nothing by
    // it. The next onBegin installs them again if they are wanted.
    EVENT_setTracer(nullptr);
    SEEK_setTracer(nullptr);
    showProgress(true);
    endTranscript();
}

void playMatch(const Options &o, MatchFigures &m)
{
    run.options = &o;
    run.match = &m;
    run.hashes.clear();
    run.snapshots.clear();
    run.lastRecord = -1;
    run.replayResult.clear();
    run.replayFailed = false;
    run.progressShown = false;
    run.popupState = 0;
    // The scene state and the popup serial start from what the game shows now and not from zero,
    // so something left over from the match before is not printed as a change in the first step.
    run.sceneState = CUTSCENE_getState();
    run.sceneKey = 0;
    run.popupSerial = POPUP_getSerial();
    // -1 stands for "not known yet". The first step then stores players and actions without
    // counting a switch.
    for (int &p : run.slotPlayer)
        p = -1;
    for (int &a : run.action)
        a = -1;
    run.switches[0] = run.switches[1] = run.skillMoves[0] = run.skillMoves[1] = 0;
    run.cpuStart = run.cpuSeconds = 0;
    run.start = run.lastProgress = std::chrono::steady_clock::now();
    // The hooks are given by position: begin, step, one that is not used, and end. MATCHRUN_play
    // fills m, and the hooks read it through run.match while it grows.
    MATCHRUN_play(m, MatchRunHooks{onBegin, onStep, nullptr, onEnd});
}

// ---- output ----

std::string jsonText(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20) {
            char u[8];
            std::snprintf(u, sizeof u, "\\u%04x", c);
            out += u;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

// Exactly one of the two member pointers is set: real for shares and averages, whole for counts.
// value() picks by it, and printText and printJson choose between one decimal and none.
struct Row {
    const char *label;
    const char *key;
    double TeamFigures::*real;
    int TeamFigures::*whole;
};

// One list drives the text table, the JSON objects and the averages, so a new row appears in all
// three. The order is that of the output, and printAverages uses the position in this list as its
// index.
const Row rows[] = {
    {"goals", "goals", nullptr, &TeamFigures::goals},
    {"shots", "shots", nullptr, &TeamFigures::shots},
    {"on target", "on_target", nullptr, &TeamFigures::onTarget},
    {"saves", "saves", nullptr, &TeamFigures::saves},
    {"corners", "corners", nullptr, &TeamFigures::corners},
    {"fouls", "fouls", nullptr, &TeamFigures::fouls},
    {"yellow cards", "yellow_cards", nullptr, &TeamFigures::yellow},
    {"red cards", "red_cards", nullptr, &TeamFigures::red},
    {"offsides", "offsides", nullptr, &TeamFigures::offsides},
    {"passes played", "passes", nullptr, &TeamFigures::passes},
    {"passes completed", "passes_completed", nullptr, &TeamFigures::passesCompleted},
    {"possession %", "possession", &TeamFigures::possession, nullptr},
    {"keeper plans", "keeper_plans", nullptr, &TeamFigures::keeperPlans},
    {"keeper rushes", "keeper_rushes", nullptr, &TeamFigures::keeperRushes},
    {"tackles", "tackles", nullptr, &TeamFigures::tackles},
    {"slide tackles", "slide_tackles", nullptr, &TeamFigures::slides},
    {"injuries", "injuries", nullptr, &TeamFigures::injuries},
    {"kick-offs", "kickoffs_taken", nullptr, &TeamFigures::kickoffs},
    {"throw-ins", "throw_ins_taken", nullptr, &TeamFigures::throwIns},
    {"corner kicks", "corner_kicks_taken", nullptr, &TeamFigures::cornersTaken},
    {"free kicks", "free_kicks_taken", nullptr, &TeamFigures::freeKicks},
    {"goal kicks", "goal_kicks_taken", nullptr, &TeamFigures::goalKicks},
    {"penalty kicks", "penalties_taken", nullptr, &TeamFigures::penalties},
    {"attacking %", "attacking", &TeamFigures::attacking, nullptr},
    {"marking links", "marking_links", &TeamFigures::markLinks, nullptr},
    {"stamina left", "stamina", &TeamFigures::stamina, nullptr},
};

double value(const TeamFigures &f, const Row &r)
{
    return r.real ? f.*(r.real) : (double)(f.*(r.whole));
}

std::string clockText(double seconds)
{
    char text[32];
    // Rounds to the nearest second before dividing: 125.6 becomes 126 and prints as 2:06. The
    // minutes run on past 60, so a full match shows as 90:00.
    const long s = (long)(seconds + 0.5);
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

void printText(const MatchFigures &m)
{
    const std::string home = MATCHRUN_teamName(0), away = MATCHRUN_teamName(1);
    std::printf("Match %d, seed %u: %s %d - %d %s", m.number, m.seed, home.c_str(), m.team[0].goals, m.team[1].goals,
                away.c_str());
    if (m.shootout)
        std::printf(" (%d - %d on penalties)", m.shootoutGoals[0], m.shootoutGoals[1]);
    std::printf("%s\n", m.finished ? "" : " (not finished)");
    // With --summary the match is reduced to its first line, plus the findings of --check. State
    // hashes, the replay's result and the speeds are left out of the text here, though --json
    // still prints them.
    if (run.options->summary) {
        // The result line only: the summary follows the last match.
        if (run.options->check)
            printFindings(m);
        std::fflush(stdout);
        return;
    }
    for (const auto &h : run.hashes)
        std::printf("  hash after step %llu: %016llx\n", (unsigned long long)h.first, (unsigned long long)h.second);
    std::printf("  %-16s %6s %6s\n", "", "home", "away");
    for (const Row &r : rows) {
        if (r.real)
            std::printf("  %-16s %6.1f %6.1f\n", r.label, value(m.team[0], r), value(m.team[1], r));
        else
            std::printf("  %-16s %6.0f %6.0f\n", r.label, value(m.team[0], r), value(m.team[1], r));
    }
    if (!run.options->controllers.empty()) {
        std::printf("  %-16s %6d %6d\n", "switches", run.switches[0], run.switches[1]);
        std::printf("  %-16s %6d %6d\n", "skill moves", run.skillMoves[0], run.skillMoves[1]);
    }
    std::printf("  %d periods (%s of regular time), added time %s\n", m.periods, clockText(m.lengthSeconds).c_str(),
                clockText(m.addedSeconds).c_str());
    // A match too short for the clock to measure would divide by zero, so the ratios fall back to
    // 0. The first two use the wall time and the third the processor time of this thread.
    const double rate = m.wallSeconds > 0 ? (double)m.steps / m.wallSeconds : 0.0;
    const double ratio = m.wallSeconds > 0 ? m.realSeconds / m.wallSeconds : 0.0;
    const double cpuRatio = run.cpuSeconds > 0 ? m.realSeconds / run.cpuSeconds : 0.0;
    std::printf("  %llu steps (%s of play in the game) in %.3f s: %.0f steps/s, %.1f times real time\n"
                "  on one core: %.3f s of processor time, %.1fx real time\n",
                (unsigned long long)m.steps, clockText(m.realSeconds).c_str(), m.wallSeconds, rate, ratio,
                run.cpuSeconds, cpuRatio);
    std::printf("  state hash %016llx\n", (unsigned long long)m.hash);
    if (!run.replayResult.empty())
        std::printf("  %s\n", run.replayResult.c_str());
    if (run.options->check)
        printFindings(m);
    std::fflush(stdout);
}

void printJson(const MatchFigures &m)
{
    std::string out = "{\"match\":" + std::to_string(m.number) + ",\"seed\":" + std::to_string(m.seed);
    for (int side = 0; side < 2; side++) {
        out += side == 0 ? ",\"home\":{" : ",\"away\":{";
        out += "\"id\":" + std::to_string(MATCHSETUP_sides[side].teamId) + ",\"name\":" + jsonText(MATCHRUN_teamName(side));
        out += ",\"rating\":" + std::to_string(m.team[side].rating) + ",\"level\":" + std::to_string(m.team[side].level);
        for (const Row &r : rows) {
            char v[32];
            // The value is a double in either case and only the format differs, so whole counts
            // appear without a decimal point.
            std::snprintf(v, sizeof v, r.real ? "%.1f" : "%.0f", value(m.team[side], r));
            out += ",\"" + std::string(r.key) + "\":" + v;
        }
        out += "}";
    }
    if (!run.options->controllers.empty())
        out += ",\"switches\":[" + std::to_string(run.switches[0]) + "," + std::to_string(run.switches[1]) +
               "],\"skill_moves\":[" + std::to_string(run.skillMoves[0]) + "," + std::to_string(run.skillMoves[1]) +
               "]";
    out += ",\"finished\":" + std::string(m.finished ? "true" : "false");
    if (m.shootout)
        out += ",\"shootout\":[" + std::to_string(m.shootoutGoals[0]) + "," + std::to_string(m.shootoutGoals[1]) + "]";
    char tail[512];
    const double rate = m.wallSeconds > 0 ? (double)m.steps / m.wallSeconds : 0.0;
    const double ratio = m.wallSeconds > 0 ? m.realSeconds / m.wallSeconds : 0.0;
    std::snprintf(tail, sizeof tail,
                  ",\"periods\":%d,\"regular_seconds\":%u,\"added_seconds\":%u,\"steps\":%llu,\"game_seconds\":%.2f,"
                  "\"wall_seconds\":%.4f,\"steps_per_second\":%.0f,\"real_time_ratio\":%.2f,\"cpu_seconds\":%.4f,"
                  "\"cpu_real_time_ratio\":%.2f,\"hash\":\"%016llx\"",
                  m.periods, m.lengthSeconds, m.addedSeconds, (unsigned long long)m.steps, m.realSeconds, m.wallSeconds, rate, ratio,
                  run.cpuSeconds, run.cpuSeconds > 0 ? m.realSeconds / run.cpuSeconds : 0.0, (unsigned long long)m.hash);
    out += tail;
    if (run.options->check)
        out += findingsJson(m);
    if (!run.hashes.empty()) {
        // The hashes are written as text in hexadecimal. As JSON numbers they could lose their low
        // digits in readers that keep numbers as doubles.
        out += ",\"hashes\":[";
        for (size_t i = 0; i < run.hashes.size(); i++) {
            char h[64];
            std::snprintf(h, sizeof h, "%s{\"step\":%llu,\"hash\":\"%016llx\"}", i ? "," : "",
                          (unsigned long long)run.hashes[i].first, (unsigned long long)run.hashes[i].second);
            out += h;
        }
        out += "]";
    }
    std::printf("%s}\n", out.c_str());
    std::fflush(stdout);
}

void printAverages(const std::vector<MatchFigures> &all, bool json)
{
    const double n = (double)all.size();
    // The sums for both sides, indexed by the position in rows. They are divided by the number of
    // matches only when printed.
    double team[2][sizeof rows / sizeof rows[0]] = {};
    double steps = 0, wall = 0, real = 0, added = 0;
    int wins[3] = {0, 0, 0}; // home, away, draw
    for (const MatchFigures &m : all) {
        for (int side = 0; side < 2; side++)
            for (size_t r = 0; r < sizeof rows / sizeof rows[0]; r++)
                team[side][r] += value(m.team[side], rows[r]);
        steps += (double)m.steps;
        wall += m.wallSeconds;
        real += m.realSeconds;
        added += m.addedSeconds;
        int a = m.team[0].goals, b = m.team[1].goals;
        // A level match is decided by the shoot-out if there was one. After the swap a and b no
        // longer hold the goals, which have already been added through the rows above.
        if (a == b && m.shootout) {
            a = m.shootoutGoals[0];
            b = m.shootoutGoals[1];
        }
        wins[a > b ? 0 : a < b ? 1 : 2]++;
    }
    // The total of the steps over the total of the time, not the mean of the matches' own rates,
    // so a long match weighs more than a short one.
    const double rate = wall > 0 ? steps / wall : 0.0;
    const double ratio = wall > 0 ? real / wall : 0.0;
    double cpu = 0;
    for (double c : cpuTimes)
        cpu += c;
    const double cpuRatio = cpu > 0 ? real / cpu : 0.0;
    if (json) {
        std::string out = "{\"averages\":{\"matches\":" + std::to_string(all.size());
        for (int side = 0; side < 2; side++) {
            out += side == 0 ? ",\"home\":{" : ",\"away\":{";
            for (size_t r = 0; r < sizeof rows / sizeof rows[0]; r++) {
                char v[48];
                std::snprintf(v, sizeof v, "%s\"%s\":%.2f", r ? "," : "", rows[r].key, team[side][r] / n);
                out += v;
            }
            out += "}";
        }
        char tail[512];
        std::snprintf(tail, sizeof tail,
                      ",\"home_wins\":%d,\"away_wins\":%d,\"draws\":%d,\"added_seconds\":%.1f,\"steps\":%.0f,"
                      "\"wall_seconds\":%.4f,\"steps_per_second\":%.0f,\"real_time_ratio\":%.2f,"
                      "\"cpu_seconds\":%.4f,\"cpu_real_time_ratio\":%.2f}}",
                      wins[0], wins[1], wins[2], added / n, steps / n, wall / n, rate, ratio, cpu / n, cpuRatio);
        std::printf("%s%s\n", out.c_str(), tail);
    } else {
        std::printf("Averages over %zu matches: home wins %d, away wins %d, draws %d\n", all.size(), wins[0],
                    wins[1], wins[2]);
        std::printf("  %-16s %6s %6s\n", "", "home", "away");
        for (size_t r = 0; r < sizeof rows / sizeof rows[0]; r++)
            std::printf("  %-16s %6.2f %6.2f\n", rows[r].label, team[0][r] / n, team[1][r] / n);
        // The averages divide by the number of matches. That fits because keepPlayed adds one
        // entry here for each match it adds to the list when controllers are given.
        if (!humanFigures.empty()) {
            double sw[2] = {}, sk[2] = {};
            for (const HumanFigures &h : humanFigures)
                for (int side = 0; side < 2; side++) {
                    sw[side] += h.switches[side];
                    sk[side] += h.skillMoves[side];
                }
            std::printf("  %-16s %6.2f %6.2f\n", "switches", sw[0] / n, sw[1] / n);
            std::printf("  %-16s %6.2f %6.2f\n", "skill moves", sk[0] / n, sk[1] / n);
        }
        std::printf("  added time %.1f s a match\n", added / n);
        std::printf("  %.0f steps a match, %.3f s a match: %.0f steps/s, %.1f times real time\n"
                    "  on one core: %.3f s of processor time a match, %.1fx real time\n",
                    steps / n, wall / n, rate, ratio, cpu / n, cpuRatio);
    }
    std::fflush(stdout);
}

// ---- the summary against real football (--summary) ----

// A figure per match, from the statistics the game keeps, and the band a
// top league's matches fall in. A match where the figure does not apply
// (a share of no shots) gives a negative value and is left out.
struct Band {
    const char *label;
    const char *key;
    double low, high;      // the band of the average
    // Compared with the count as played, before it is scaled to 90 minutes. Otherwise a short
    // match with two goals could break a limit that is meant for a real score.
    double matchHigh;      // no single match above this (0: no such limit)
    bool everyMatch;       // every match, not only the average, falls inside
    bool count;            // a count, taken per 90 minutes of play (else a share)
    double (*figure)(const MatchRunFigures &);
    bool equalSides = false; // judged only when neither side is the stronger
};

double both(const MatchRunFigures &m, int TeamFigures::*f) { return m.team[0].*f + m.team[1].*f; }

// The bands are those of a whole match of two 45-minute halves; a match
// with shorter halves packs its play into less time, so its counts are
// taken per 90 minutes of its regular time (added time counts as it does in
// a real match).
constexpr double FULL_MATCH_SECONDS = 90 * 60;

double perNinety(const MatchRunFigures &m)
{
    // A match of 240 regular seconds gives 5400 / 240 = 22.5, so two shots count as 45. A match
    // whose length is unknown keeps its count unchanged instead of dividing by zero.
    return m.lengthSeconds > 0 ? FULL_MATCH_SECONDS / m.lengthSeconds : 1.0;
}

// The initialisers go by position: label, key, low and high of the average, the limit for one
// match, every match, count, figure, and for possession the mark that only equal sides are judged.
// The key is the name in the JSON output.
const Band bands[] = {
    {"goals", "goals", 1.8, 3.8, 10, false, true, [](const MatchRunFigures &m) { return both(m, &TeamFigures::goals); }},
    {"shots", "shots", 14, 34, 0, false, true, [](const MatchRunFigures &m) { return both(m, &TeamFigures::shots); }},
    {"on target % of shots", "on_target_share", 28, 50, 0, false, false,
     [](const MatchRunFigures &m) {
         const double shots = both(m, &TeamFigures::shots);
         return shots > 0 ? 100.0 * both(m, &TeamFigures::onTarget) / shots : -1.0;
     }},
    {"corners", "corners", 5, 14, 0, false, true,
     [](const MatchRunFigures &m) { return both(m, &TeamFigures::corners); }},
    {"fouls", "fouls", 10, 30, 0, false, true, [](const MatchRunFigures &m) { return both(m, &TeamFigures::fouls); }},
    {"yellow cards", "yellow_cards", 1.5, 6, 0, false, true,
     [](const MatchRunFigures &m) { return both(m, &TeamFigures::yellow); }},
    {"red cards", "red_cards", 0.02, 0.4, 0, false, true,
     [](const MatchRunFigures &m) { return both(m, &TeamFigures::red); }},
    {"offsides", "offsides", 1, 7, 0, false, true,
     [](const MatchRunFigures &m) { return both(m, &TeamFigures::offsides); }},
    {"passes completed %", "passes_completed_share", 65, 90, 0, false, false,
     [](const MatchRunFigures &m) {
         const double passes = both(m, &TeamFigures::passes);
         return passes > 0 ? 100.0 * both(m, &TeamFigures::passesCompleted) / passes : -1.0;
     }},
    {"home possession %", "home_possession", 35, 65, 0, true, false,
     [](const MatchRunFigures &m) { return m.team[0].possession; }, true},
};

struct Spread {
    int matches = 0;
    double mean = 0, deviation = 0, low = 0, high = 0;
    double highest = 0; // the largest count a single match had, unscaled
    bool outside = false;
};

// Works out mean, deviation and extremes of one figure, leaving out matches where it does not
// apply. Each caller computes it anew, as it depends on nothing but the list of matches.
Spread spreadOf(const std::vector<MatchFigures> &all, const Band &b)
{
    Spread s;
    double sum = 0, squares = 0;
    for (const MatchFigures &m : all) {
        double v = b.figure(m);
        if (v < 0)
            continue;
        // Taken before the scaling below, because matchHigh is a limit on the match's own count.
        // low and high are scaled and so belong to the same measure as the band.
        s.highest = std::max(s.highest, v);
        if (b.count)
            v *= perNinety(m);
        if (s.matches == 0 || v < s.low)
            s.low = v;
        if (s.matches == 0 || v > s.high)
            s.high = v;
        s.matches++;
        sum += v;
        squares += v * v;
    }
    if (s.matches > 0) {
        s.mean = sum / s.matches;
        // This is the deviation over all matches, divided by n and not n - 1. For equal values
        // rounding can leave the difference slightly below zero, and the maximum keeps the root
        // from giving a NaN.
        s.deviation = std::sqrt(std::max(0.0, squares / s.matches - s.mean * s.mean));
    }
    // A figure without a single usable match counts as outside, so a run in which nothing was
    // measured does not pass.
    s.outside = s.matches == 0 || s.mean < b.low || s.mean > b.high || (b.matchHigh > 0 && s.highest > b.matchHigh) ||
                (b.everyMatch && (s.low < b.low || s.high > b.high));
    return s;
}

// 1 when the side won the match (a shoot-out decides a level match), -1 when
// it lost, 0 for a draw.
int resultFor(const MatchFigures &m, int side)
{
    // The other side is side ^ 1, which turns 0 into 1 and back. The shoot-out counts only when
    // the goals are level, so its score cannot overrule a result from play.
    int a = m.team[side].goals, b = m.team[side ^ 1].goals;
    if (a == b && m.shootout) {
        a = m.shootoutGoals[side];
        b = m.shootoutGoals[side ^ 1];
    }
    return a > b ? 1 : a < b ? -1 : 0;
}

// The results that judge a pairing rather than a figure: the stronger
// side's, when the ratings differ by 40 or more (it should win at least 55%
// and lose at most 20% of its matches); the side at the higher computer
// level's, when the levels differ (it should win more than it loses). Every
// match of a run plays the same pairing: the first tells it.
constexpr int STRONGER_GAP = 40;
constexpr double STRONGER_WON = 55, STRONGER_LOST = 20; // percent of the matches

// The result of one side over a run, seen from that side: in each pair of figures the first is its
// own and the second the opponent's. Callers test side before they read the rest.
struct SideRecord {
    int side = -1; // 0 home, 1 away; -1: the pairing has no such side
    int won = 0, drew = 0, lost = 0;
    bool outside = false;
    // How the side played against the other, a match on average: its share
    // of the ball, the share of the passes each side completed, the goals of each.
    double possession = 0;
    double passesCompleted[2] = {0, 0};
    double goals[2] = {0, 0};
};

SideRecord recordOf(const std::vector<MatchFigures> &all, int side)
{
    SideRecord r;
    r.side = side;
    // Passes are summed over the run and divided once at the end, so a match with many passes
    // weighs more. Possession and goals are plain means over the matches, each adding its part
    // divided by their number.
    int passes[2] = {0, 0}, completed[2] = {0, 0};
    for (const MatchFigures &m : all) {
        const int res = resultFor(m, side);
        (res > 0 ? r.won : res < 0 ? r.lost : r.drew)++;
        r.possession += m.team[side].possession / (double)all.size();
        for (int k = 0; k < 2; k++) {
            const TeamFigures &t = m.team[k == 0 ? side : side ^ 1];
            passes[k] += t.passes;
            completed[k] += t.passesCompleted;
            r.goals[k] += t.goals / (double)all.size();
        }
    }
    for (int k = 0; k < 2; k++)
        r.passesCompleted[k] = passes[k] ? 100.0 * completed[k] / passes[k] : 0.0;
    return r;
}

SideRecord strongerSide(const std::vector<MatchFigures> &all)
{
    if (all.empty())
        return SideRecord{};
    // A positive gap makes the home side the stronger one. Ratings of 150 and 105 give 45 and are
    // judged, 150 and 111 give 39 and are not, and the record returned then has side -1.
    const int gap = all[0].team[0].rating - all[0].team[1].rating;
    if (std::abs(gap) < STRONGER_GAP)
        return SideRecord{};
    SideRecord r = recordOf(all, gap > 0 ? 0 : 1);
    const double n = (double)all.size();
    // Both limits themselves still pass. Of 20 matches 11 wins are 55 percent and enough, and 4
    // defeats are 20 percent and allowed; a fifth defeat puts the record outside.
    r.outside = 100.0 * r.won / n < STRONGER_WON || 100.0 * r.lost / n > STRONGER_LOST;
    return r;
}

SideRecord higherLevel(const std::vector<MatchFigures> &all)
{
    if (all.empty() || all[0].team[0].level == all[0].team[1].level)
        return SideRecord{};
    SideRecord r = recordOf(all, all[0].team[0].level > all[0].team[1].level ? 0 : 1);
    // As many defeats as wins is already outside, whatever the number of draws. A run of draws
    // alone is outside too.
    r.outside = r.won <= r.lost;
    return r;
}

const char *const levelNames[3] = {"amateur", "professional", "world class"};

const char *levelName(int level)
{
    return level >= 0 && level < 3 ? levelNames[level] : "?";
}

// sweep is set by main for --pairs and for --levels. The matches then come from several pairings,
// so all[0] does not speak for the rest, and the two records that rely on it as well as the
// possession band are left unjudged.
void printSummary(const std::vector<MatchFigures> &all, bool json, bool sweep)
{
    int wins[3] = {0, 0, 0}; // home, away, draw
    for (const MatchFigures &m : all) {
        const int res = resultFor(m, 0);
        wins[res > 0 ? 0 : res < 0 ? 1 : 2]++;
    }
    double minutes = 0; // the regular minutes of a match, on average
    for (const MatchFigures &m : all)
        minutes += m.lengthSeconds / 60.0 / (double)all.size();
    // A sweep's pairings are judged band by band below.
    const SideRecord stronger = sweep ? SideRecord{} : strongerSide(all), higher = sweep ? SideRecord{} : higherLevel(all);
    // Possession is judged between sides of equal strength only: a much
    // stronger side may well keep the ball more.
    auto judged = [&](const Band &b) { return !b.equalSides || (stronger.side < 0 && !sweep); };
    // The figures are counted before anything is printed, because the JSON and the text both end
    // with these totals. The stronger side and the higher level each add one figure when the
    // pairing has them.
    int outside = 0, figures = 0;
    for (const Band &b : bands)
        if (judged(b)) {
            figures++;
            outside += spreadOf(all, b).outside;
        }
    for (const SideRecord *r : {&stronger, &higher})
        if (r->side >= 0) {
            figures++;
            outside += r->outside;
        }
    const char *sideNames[2] = {"home", "away"};
    if (json) {
        std::string out = "{\"summary\":{\"matches\":" + std::to_string(all.size()) + ",\"figures\":{";
        for (size_t i = 0; i < sizeof bands / sizeof bands[0]; i++) {
            const Band &b = bands[i];
            // A figure that is not judged is printed all the same, with null for "inside", so a
            // reader of the JSON can tell it from one that has passed.
            const Spread s = spreadOf(all, b);
            char v[320];
            std::snprintf(v, sizeof v,
                          "%s\"%s\":{\"matches\":%d,\"mean\":%.2f,\"sd\":%.2f,\"min\":%.2f,\"max\":%.2f,"
                          "\"band\":[%g,%g],\"every_match\":%s,\"per_90_minutes\":%s,\"inside\":%s}",
                          i ? "," : "", b.key, s.matches, s.mean, s.deviation, s.low, s.high, b.low, b.high,
                          b.everyMatch ? "true" : "false", b.count ? "true" : "false",
                          !judged(b) ? "null" : s.outside ? "false" : "true");
            out += v;
        }
        out += "}";
        auto record = [&](const char *key, const SideRecord &r, const std::string &band) {
            // Without such a side the member is written as null and not left out, which keeps the
            // same keys in each run. From here on all[0] exists, because a record only gets a side
            // from a list that is not empty.
            if (r.side < 0) {
                out += ",\"" + std::string(key) + "\":null";
                return;
            }
            const MatchFigures &m = all[0];
            char v[480];
            std::snprintf(v, sizeof v,
                          ",\"%s\":{\"side\":\"%s\",\"ratings\":[%d,%d],\"levels\":[%d,%d],\"won\":%d,\"drew\":%d,"
                          "\"lost\":%d,\"possession\":%.1f,\"passes_completed_share\":[%.1f,%.1f],"
                          "\"goals\":[%.2f,%.2f],%s,\"inside\":%s}",
                          key, sideNames[r.side], m.team[r.side].rating, m.team[r.side ^ 1].rating, m.team[r.side].level,
                          m.team[r.side ^ 1].level, r.won, r.drew, r.lost, r.possession, r.passesCompleted[0],
                          r.passesCompleted[1], r.goals[0], r.goals[1], band.c_str(), r.outside ? "false" : "true");
            out += v;
        };
        char band[96];
        std::snprintf(band, sizeof band, "\"band\":{\"won_at_least\":%g,\"lost_at_most\":%g}", STRONGER_WON,
                      STRONGER_LOST);
        record("stronger_side", stronger, band);
        record("higher_level", higher, "\"band\":\"wins more than it loses\"");
        char tail[200];
        std::snprintf(tail, sizeof tail,
                      ",\"regular_minutes\":%.1f,\"home_wins\":%d,\"away_wins\":%d,\"draws\":%d,"
                      "\"judged\":%d,\"outside\":%d}}",
                      minutes, wins[0], wins[1], wins[2], figures, outside);
        std::printf("%s%s\n", out.c_str(), tail);
    } else {
        std::printf("Summary over %zu match%s: home wins %d, away wins %d, draws %d\n", all.size(),
                    all.size() == 1 ? "" : "es", wins[0], wins[1], wins[2]);
        // The mean of the lengths is a sum of fractions and may miss 90 by a rounding error, so it
        // is compared with a tolerance of 0.05 minutes, which is three seconds.
        const bool full = std::fabs(minutes - FULL_MATCH_SECONDS / 60) < 0.05;
        if (full)
            std::printf("  full matches of 90 regular minutes: counts and shares as played\n");
        else
            std::printf("  counts per 90 minutes of play: each match's count x 90 / its %.0f regular minutes\n"
                        "  (added time apart, which a real match's figures include too); shares as played\n",
                        minutes);
        std::printf("  %-22s %7s %6s %6s %6s   %-15s\n", full ? "figure per match" : "figure per 90 min", "mean", "sd",
                    "min", "max", "band");
        for (const Band &b : bands) {
            const Spread s = spreadOf(all, b);
            char band[96];
            if (b.matchHigh > 0)
                std::snprintf(band, sizeof band, "%g - %g, none > %g", b.low, b.high, b.matchHigh);
            else
                std::snprintf(band, sizeof band, "%g - %g%s", b.low, b.high, b.everyMatch ? " every match" : "");
            std::printf("  %-22s %7.2f %6.2f %6.1f %6.1f   %-24s %s\n", b.label, s.mean, s.deviation, s.low, s.high,
                        band, !judged(b) ? "(equal sides only)" : s.outside ? "<- outside" : "");
        }
        // A run whose matches were all lost still prints its table, with an empty match and a
        // divisor of 1 in place of the missing first match and the count of 0.
        const MatchFigures &m = all.empty() ? MatchFigures{} : all[0];
        const double n = all.empty() ? 1.0 : (double)all.size();
        // Below a judgement: how that side played against the other.
        auto play = [](const SideRecord &r) {
            std::printf("  %-54s %.1f%% of the ball, passes completed %.1f%% v %.1f%%, goals %.2f v %.2f a match\n",
                        "", r.possession, r.passesCompleted[0], r.passesCompleted[1], r.goals[0], r.goals[1]);
        };
        if (stronger.side >= 0) {
            std::printf("  the stronger side, %s (rated %d v %d): won %d (%.0f%%), drew %d, lost %d (%.0f%%)\n"
                        "  %-54s band: won >= %g%%, lost <= %g%% %s\n",
                        sideNames[stronger.side], m.team[stronger.side].rating, m.team[stronger.side ^ 1].rating,
                        stronger.won, 100.0 * stronger.won / n, stronger.drew, stronger.lost,
                        100.0 * stronger.lost / n, "", STRONGER_WON, STRONGER_LOST,
                        stronger.outside ? "<- outside" : "");
            play(stronger);
        } else if (!all.empty() && !sweep) {
            std::printf("  sides rated %d v %d: no stronger side (a gap of %d or more)\n", m.team[0].rating,
                        m.team[1].rating, STRONGER_GAP);
        }
        if (higher.side >= 0) {
            std::printf("  the higher level, %s (%s v %s): won %d (%.0f%%), drew %d, lost %d (%.0f%%)\n"
                        "  %-54s band: wins more than it loses %s\n",
                        sideNames[higher.side], levelName(m.team[higher.side].level),
                        levelName(m.team[higher.side ^ 1].level), higher.won, 100.0 * higher.won / n, higher.drew,
                        higher.lost, 100.0 * higher.lost / n, "", higher.outside ? "<- outside" : "");
            play(higher);
        }
        std::printf("  %d of %d figures outside their bands\n", outside, figures);
    }
    std::fflush(stdout);
}

// The rules, levels and pace every match of the run is played with, on the
// sides just set up; kept as the set-up the matches start from.
void keepRules(const Options &o)
{
    // The simulated match starts from the quick match's options; a league
    // match referees offsides, books players and lets them be hurt, and may
    // end in a draw (no extra time, no shoot-out).
    GameOptions *rules = OPTIONS_getCurrent();
    // With --rules quick nothing is changed here, so the options of the quick match stand as the
    // set-up has left them. Difficulty and levels below apply under both kinds of rules.
    if (!o.quickRules) {
        OPTIONS_setTieBreak(rules, 0);
        OPTIONS_setOffsides(rules, 1);
        OPTIONS_setBookings(rules, 1);
        OPTIONS_setInjuries(rules, 1);
    }
    OPTIONS_setDifficulty(rules, o.difficulty);
    TEAM_fixComputerLevel(0, o.level[0]);
    TEAM_fixComputerLevel(1, o.level[1]);
    // Has to come after the options and levels above, because what is kept here is what the
    // matches start from. setUpPairing and setUpLevels call the whole function again after each
    // new set-up for that reason.
    MATCHRUN_keepSetup();
    BE_setUnpaced(1);
}

// ---- the sweep over the database (--pairs) ----
//
// Pairings drawn by the seed from every team of the database, spread over
// the bands of the gap between their overall ratings; each is played with
// the stronger side at home, then away. Every process draws the same
// pairings from the same database, so matches can be handed out by number.

constexpr int SWEEP_BANDS = 4;
const int sweepBandLow[SWEEP_BANDS] = {0, 20, 40, 60}; // each band up to the next's low

int gapBand(int gap)
{
    // Takes the last band whose lower edge the gap reaches: 19 gives band 0, 20 gives band 1 and
    // -45 gives band 2. The sign falls away, so the result is the same whichever side is at home.
    int band = 0;
    for (int b = 0; b < SWEEP_BANDS; b++)
        if (std::abs(gap) >= sweepBandLow[b])
            band = b;
    return band;
}

struct Pairing {
    int stronger, weaker; // database ids
    int rating[2];        // overall ratings, stronger first
};

// Drawn once in each process by setUp and not changed afterwards. Match numbers point into this
// list, so a worker and its parent have to agree on the options and the seed, which the fork
// ensures.
std::vector<Pairing> sweepPairings;
int sweepPairingUp = -1; // the pairing and way round set up last (pairing * 2 + away)

// A small generator of the tool's own for the draw (the game's stays with
// the matches).
uint64_t drawNext(uint64_t &state)
{
    // This is the step of the SplitMix64 generator: the state moves on by a fixed odd number and
    // the result is mixed from a copy of it. The same start gives the same row of numbers on any
    // machine, which the repeatable draw needs.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Draws the pairings: pairing i comes from gap band i mod 4, both teams
// drawn at random among those that can play a match, no pairing twice.
bool drawPairings(const Options &o)
{
    struct Team {
        int id, rating;
    };
    std::vector<Team> teams;
    const DbTable *table = DB_table(DBT_TEAM);
    for (int i = 0; table && i < table->count; i++) {
        uint32_t id = 0;
        int rating = 0;
        // A record is taken if it has a key, its id lies below DB_TEAM_ID_BASE and its ratings can
        // be found. Whether the team can field a match is tried later, and only for teams that are
        // drawn.
        if (DB_recordKey(table, i, &id) && id < DB_TEAM_ID_BASE &&
            MATCHSETUP_getTeamRatings(id, &rating, nullptr, nullptr, nullptr, nullptr))
            teams.push_back({(int)id, rating});
    }
    std::vector<uint8_t> playable(teams.size(), 2); // 2: not tried yet
    auto canPlay = [&](size_t t) {
        // The trial sets up a real match of the team against itself and so replaces the current
        // set-up. The answer is kept, so no team is tried twice, and setUp puts the proper sides
        // back after the draw.
        if (playable[t] == 2)
            playable[t] = GAME_setupSimulatedMatch(teams[t].id, teams[t].id) ? 1 : 0;
        return playable[t] == 1;
    };
    // Depends only on the seed of the run. Together with the order of the database's table it
    // fixes the draw, attempts that come to nothing included, since they take numbers from the
    // generator too.
    uint64_t state = 0x5EEDull * 1000003u + o.seed;
    sweepPairings.clear();
    for (int i = 0; i < o.pairs; i++) {
        const int band = i % SWEEP_BANDS;
        // The last band has no upper edge and gets one that no rating gap reaches.
        const int low = sweepBandLow[band], high = band + 1 < SWEEP_BANDS ? sweepBandLow[band + 1] : 1 << 30;
        bool found = false;
        // A team may have no partner in the band, or one that cannot play, or the pairing may be
        // taken already; each of these costs one attempt. After 2000 the band counts as exhausted
        // and the run ends with a message instead of searching on for ever.
        for (int attempt = 0; attempt < 2000 && !found && !teams.empty(); attempt++) {
            const size_t a = (size_t)(drawNext(state) % teams.size());
            std::vector<size_t> others;
            // Collects the possible opponents for this one team, so a single further draw picks
            // among them with equal chances. The test on b keeps a team from meeting itself.
            for (size_t b = 0; b < teams.size(); b++) {
                const int gap = std::abs(teams[a].rating - teams[b].rating);
                if (b != a && gap >= low && gap < high)
                    others.push_back(b);
            }
            if (others.empty() || !canPlay(a))
                continue;
            const size_t b = others[(size_t)(drawNext(state) % others.size())];
            if (!canPlay(b))
                continue;
            // For equal ratings the team drawn first takes the place of the stronger one, so each
            // pairing has a defined order for "home" and "away".
            const bool aFirst = teams[a].rating >= teams[b].rating;
            const Team &s = teams[aFirst ? a : b], &w = teams[aFirst ? b : a];
            bool twice = false;
            for (const Pairing &p : sweepPairings)
                twice = twice || (p.stronger == s.id && p.weaker == w.id);
            if (twice)
                continue;
            sweepPairings.push_back({s.id, w.id, {s.rating, w.rating}});
            found = true;
        }
        if (!found) {
            std::fprintf(stderr, "matchsim: the database has no pairing with a rating gap of %d to %d left to draw\n",
                         low, high);
            return false;
        }
    }
    sweepPairingUp = -1;
    return true;
}

// The pairing of match k, and whether the stronger side plays away in it.
const Pairing &pairingOf(const Options &o, int k, bool *away)
{
    // Matches are numbered in blocks of eachWay. With 3 each way, matches 0 to 2 are pairing 0
    // with the stronger side at home, 3 to 5 the same pairing with it away, and 6 starts pairing
    // 1. printSweep undoes the same arithmetic.
    const int way = k / o.eachWay;
    *away = way % 2 != 0;
    return sweepPairings[(size_t)(way / 2)];
}

// Sets up the sides of sweep match k unless they are already.
bool setUpPairing(const Options &o, int k)
{
    const int up = k / o.eachWay;
    // Matches of one block share a set-up, so it is built once a block. A worker may be given
    // matches from any block, one after the other, and the number kept here belongs to its own
    // process.
    if (up == sweepPairingUp)
        return true;
    bool away = false;
    const Pairing &p = pairingOf(o, k, &away);
    if (!MATCHRUN_setupMatch(away ? p.weaker : p.stronger, away ? p.stronger : p.weaker, o.half, nullptr))
        return false;
    keepRules(o);
    // Noted only after the set-up has succeeded; after a failure the block is not taken for ready.
    // playOne stops the run in that case.
    sweepPairingUp = up;
    return true;
}

// ---- the sweep's table (--pairs) ----

// Per gap band and way round, the stronger side's results and play.
struct SweepCell {
    int matches = 0, won = 0, drew = 0, lost = 0;
    double possession = 0;                   // summed over the matches
    double shots[2] = {0, 0}, goals[2] = {0, 0}; // stronger, weaker; summed
    std::vector<int> pairings;
    double share(int n) const { return matches ? 100.0 * n / matches : 0.0; }
    double mean(double sum) const { return matches ? sum / matches : 0.0; }
    // Counts a match for the side (0 home, 1 away) whose result it was.
    void add(const MatchFigures &m, int side, int res, int pairing)
    {
        matches++;
        (res > 0 ? won : res < 0 ? lost : drew)++;
        // Shots and goals are stored with the judged side first, whichever end of the fixture it
        // had, so matches played at home and away can go into the same cell.
        possession += m.team[side].possession;
        for (int t = 0; t < 2; t++) {
            shots[t] += m.team[t == 0 ? side : side ^ 1].shots;
            goals[t] += m.team[t == 0 ? side : side ^ 1].goals;
        }
        // Keeps each pairing once, so the size of the list is the number of different pairings
        // behind the cell. printLevels passes 0 throughout, as its table has no such column.
        if (std::find(pairings.begin(), pairings.end(), pairing) == pairings.end())
            pairings.push_back(pairing);
    }
    // Its figures as JSON members, from the matches on, with whether it is
    // inside its bands ("true", "false" or "null").
    std::string jsonFigures(const char *inside) const
    {
        // Writes only the middle of an object: the caller opens it with its own members before and
        // closes it after. inside is put in without quotes, so it has to be a JSON word such as
        // true or null.
        char v[320];
        std::snprintf(v, sizeof v,
                      "\"matches\":%d,\"won\":%d,\"drew\":%d,\"lost\":%d,\"possession\":%.1f,"
                      "\"shots\":[%.2f,%.2f],\"goals\":[%.2f,%.2f],\"inside\":%s",
                      matches, won, drew, lost, mean(possession), mean(shots[0]), mean(shots[1]), mean(goals[0]),
                      mean(goals[1]), inside);
        return v;
    }
    // The row's figures from the matches on, and its mark.
    void printFigures(const char *mark) const
    {
        char wdl[24], shot[24], goal[24];
        std::snprintf(wdl, sizeof wdl, "%d-%d-%d", won, drew, lost);
        std::snprintf(shot, sizeof shot, "%.1f v %.1f", mean(shots[0]), mean(shots[1]));
        std::snprintf(goal, sizeof goal, "%.2f v %.2f", mean(goals[0]), mean(goals[1]));
        std::printf("%7d  %-13s %5.0f %5.0f  %5.1f  %-11s %-11s %s\n", matches, wdl, share(won), share(lost),
                    mean(possession), shot, goal, mark);
    }
};

const char *const wayNames[3] = {"home", "away", "both"}; // a table's rows by way round

// The share must be above this figure; exactly 52.0 percent is outside. The limits on wins and
// defeats, in contrast, include their own value.
constexpr double SWEEP_BALL = 52; // percent: the stronger side's share of the ball above this

void printSweep(const Options &o, const std::vector<MatchFigures> &all)
{
    SweepCell cell[SWEEP_BANDS][3]; // home, away, both
    for (const MatchFigures &m : all) {
        // Goes by the number of the match and not by its place in the list, since matches lost
        // with a worker are missing from it. With 3 each way, match number 5 has k = 4, and 4 / 3
        // is 1, so the stronger side was away.
        const int k = m.number - 1;
        const int side = (k / o.eachWay) % 2; // the stronger side's
        const int band = gapBand(m.team[0].rating - m.team[1].rating);
        const int res = resultFor(m, side);
        // Each match goes into two cells, that of its way round and the one at index 2 for both
        // together.
        for (int way : {side, 2})
            cell[band][way].add(m, side, res, k / (2 * o.eachWay));
    }
    // Judged: from a gap of 40, each way round: won, lost and the share of
    // the ball in their bands; from band to band (both ways together), the
    // stronger side wins at least as often as in the band before.
    int judged = 0, outside = 0;
    bool outsideCell[SWEEP_BANDS][3] = {};
    bool fallsBack[SWEEP_BANDS] = {};
    for (int b = 0; b < SWEEP_BANDS; b++) {
        for (int w = 0; w < 2; w++) {
            const SweepCell &c = cell[b][w];
            // Bands below a gap of 40 are shown but not judged by these limits. A cell without
            // matches is not judged either, so a sweep with fewer than four pairings does not fail
            // for the bands it lacks.
            if (sweepBandLow[b] < STRONGER_GAP || c.matches == 0)
                continue;
            judged++;
            outsideCell[b][w] = c.share(c.won) < STRONGER_WON || c.share(c.lost) > STRONGER_LOST ||
                                c.mean(c.possession) <= SWEEP_BALL;
            outside += outsideCell[b][w];
        }
        // Compares the share won with that of the next lower band, both ways together. An equal
        // share passes. If either of the two bands is empty there is no comparison, and the band
        // below that is not used in its place.
        if (b > 0 && cell[b][2].matches && cell[b - 1][2].matches) {
            judged++;
            fallsBack[b] = cell[b][2].share(cell[b][2].won) < cell[b - 1][2].share(cell[b - 1][2].won);
            outside += fallsBack[b];
        }
    }
    if (o.json) {
        std::string out = "{\"sweep\":{\"seed\":" + std::to_string(o.seed) + ",\"pairings\":" +
                          std::to_string(o.pairs) + ",\"matches_each_way\":" + std::to_string(o.eachWay) +
                          ",\"bands\":[";
        for (int b = 0; b < SWEEP_BANDS; b++)
            for (int w = 0; w < 3; w++) {
                const SweepCell &c = cell[b][w];
                char v[160];
                // An open upper end is written as -1. The row for both ways reports under "inside"
                // whether the wins have held up against the band before, and the other rows report
                // their own limits.
                std::snprintf(v, sizeof v, "%s{\"gap\":[%d,%d],\"stronger\":\"%s\",\"pairings\":%zu,",
                              b || w ? "," : "", sweepBandLow[b], b + 1 < SWEEP_BANDS ? sweepBandLow[b + 1] : -1,
                              wayNames[w], c.pairings.size());
                out += v + c.jsonFigures(w == 2 ? (fallsBack[b] ? "false" : "true")
                                         : sweepBandLow[b] < STRONGER_GAP ? "null"
                                         : outsideCell[b][w]            ? "false"
                                                                         : "true") +
                       "}";
            }
        std::printf("%s],\"judged\":%d,\"outside\":%d}}\n", out.c_str(), judged, outside);
        std::fflush(stdout);
        return;
    }
    std::printf("Sweep: %d pairings drawn by seed %u from the teams of the database, each played %d time%s "
                "each way round\n",
                o.pairs, o.seed, o.eachWay, o.eachWay == 1 ? "" : "s");
    std::printf("  the stronger side's results by the gap between the overall ratings; shots and goals a match,\n"
                "  the stronger side's first\n");
    std::printf("  %-7s %-9s %5s %7s  %-13s %5s %5s  %5s  %-11s %-11s\n", "gap", "stronger", "pairs", "matches",
                "won-drew-lost", "won%", "lost%", "ball%", "shots", "goals");
    for (int b = 0; b < SWEEP_BANDS; b++)
        for (int w = 0; w < 3; w++) {
            const SweepCell &c = cell[b][w];
            char gap[16];
            if (b + 1 < SWEEP_BANDS)
                std::snprintf(gap, sizeof gap, "%d-%d", sweepBandLow[b], sweepBandLow[b + 1]);
            else
                std::snprintf(gap, sizeof gap, "%d+", sweepBandLow[b]);
            std::printf("  %-7s %-9s %5zu ", w == 0 ? gap : "", wayNames[w], c.pairings.size());
            c.printFigures(w == 2 ? (fallsBack[b] ? "<- fewer wins than the band before" : "")
                                  : outsideCell[b][w] ? "<- outside" : "");
        }
    std::printf("  bands from a gap of %d, home and away: won >= %g%%, lost <= %g%%, ball > %g%%; both ways, wins\n"
                "  rise with the gap\n",
                STRONGER_GAP, STRONGER_WON, STRONGER_LOST, SWEEP_BALL);
    std::printf("  %d of %d sweep figures outside their bands\n", outside, judged);
    std::fflush(stdout);
}

// ---- the levels (--levels) ----
//
// The three computer levels two by two, each pair played with the higher
// level at home, then away, by one team against the same players, so that
// only the level differs.

struct LevelPair {
    int higher, lower;
};
constexpr int LEVEL_PAIRS = 3;
// Both the order of the runs and that of the table. In each entry the higher level comes first,
// and the numbers are the levels that --home-level takes, so {2, 1} is world class against
// professional.
const LevelPair levelPairs[LEVEL_PAIRS] = {{1, 0}, {2, 1}, {2, 0}};
int levelsUp = -1; // the pair and way round set up last (pair * 2 + away)

// Sets up the sides and levels of levels match k unless they are already.
bool setUpLevels(const Options &o, int k)
{
    // The same numbering by blocks as in the sweep, with an index into levelPairs in place of a
    // drawn pairing. main limits the number of matches to LEVEL_PAIRS * 2 * eachWay, so the index
    // stays inside the table.
    const int up = k / o.eachWay;
    if (up == levelsUp)
        return true;
    const LevelPair &l = levelPairs[up / 2];
    const bool away = up % 2 != 0;
    // Works on a copy, because the levels change from block to block while the caller's options
    // are shared and constant. The teams stay where they are; only the levels are exchanged
    // between home and away.
    Options at = o;
    at.level[0] = away ? l.lower : l.higher;
    at.level[1] = away ? l.higher : l.lower;
    if (!MATCHRUN_setupMatch(o.home, o.away, o.half, nullptr))
        return false;
    keepRules(at);
    levelsUp = up;
    return true;
}

// The table of the higher level's results, pair by pair and way round.
void printLevels(const Options &o, const std::vector<MatchFigures> &all)
{
    SweepCell cell[LEVEL_PAIRS][3]; // higher at home, away, both
    for (const MatchFigures &m : all) {
        const int k = m.number - 1;
        const int pair = k / (2 * o.eachWay);
        // Read from the levels the match reports and not from its number, so the table shows what
        // was really played.
        const int side = m.team[0].level > m.team[1].level ? 0 : 1; // the higher level's
        const int res = resultFor(m, side);
        for (int way : {side, 2})
            cell[pair][way].add(m, side, res, 0);
    }
    int judged = 0, outside = 0;
    // The trailing underscore is there because short is a keyword. An entry is true when the
    // higher level did not win more often than it lost; the row for both ways together is not
    // judged and gives null in the JSON.
    bool short_[LEVEL_PAIRS][2] = {};
    for (int l = 0; l < LEVEL_PAIRS; l++)
        for (int w = 0; w < 2; w++)
            if (cell[l][w].matches) {
                judged++;
                short_[l][w] = cell[l][w].won <= cell[l][w].lost;
                outside += short_[l][w];
            }
    if (o.json) {
        std::string out = "{\"levels\":{\"seed\":" + std::to_string(o.seed) + ",\"home\":" +
                          std::to_string(o.home) + ",\"away\":" + std::to_string(o.away) +
                          ",\"matches_each_way\":" + std::to_string(o.eachWay) + ",\"pairs\":[";
        for (int l = 0; l < LEVEL_PAIRS; l++)
            for (int w = 0; w < 3; w++) {
                const SweepCell &c = cell[l][w];
                char v[96];
                std::snprintf(v, sizeof v, "%s{\"higher\":%d,\"lower\":%d,\"higher_at\":\"%s\",", l || w ? "," : "",
                              levelPairs[l].higher, levelPairs[l].lower, wayNames[w]);
                out += v + c.jsonFigures(w == 2 ? "null" : short_[l][w] ? "false" : "true") + "}";
            }
        std::printf("%s],\"judged\":%d,\"outside\":%d}}\n", out.c_str(), judged, outside);
        std::fflush(stdout);
        return;
    }
    std::printf("Levels: team %d against team %d, each pair of levels played %d time%s each way round\n", o.home,
                o.away, o.eachWay, o.eachWay == 1 ? "" : "s");
    std::printf("  the higher level's results; shots and goals a match, the higher level's first\n");
    std::printf("  %-26s %-7s %7s  %-13s %5s %5s  %5s  %-11s %-11s\n", "higher v lower", "higher", "matches",
                "won-drew-lost", "won%", "lost%", "ball%", "shots", "goals");
    for (int l = 0; l < LEVEL_PAIRS; l++)
        for (int w = 0; w < 3; w++) {
            const SweepCell &c = cell[l][w];
            char pair[40];
            std::snprintf(pair, sizeof pair, "%s v %s", levelName(levelPairs[l].higher),
                          levelName(levelPairs[l].lower));
            std::printf("  %-26s %-7s ", w == 0 ? pair : "", wayNames[w]);
            c.printFigures(w < 2 && short_[l][w] ? "<- no more wins than losses" : "");
        }
    std::printf("  each way round the higher level wins more than it loses\n");
    std::printf("  %d of %d level figures outside their bands\n", outside, judged);
    std::fflush(stdout);
}

// The game's start-up and the match set-up every match starts from.
bool setUp(const Options &o)
{
    // Everything that depends on the game being started happens here, once in each process that
    // plays. With --jobs that is in the workers and not in the parent.
    MatchRunSetup setup;
    setup.home = o.home;
    setup.away = o.away;
    setup.half = o.half;
    setup.controllers = o.controllers;
    setup.scripted = o.scripted;
    setup.game = o.game;
    setup.tool = "matchsim";
    // The order matters: the start reads the ini files, and the keys from --set have to be laid
    // over them afterwards. A key that cannot be set ends the run here, before the first match.
    if (!MATCHRUN_start(setup) || !applySettings(o))
        return false;
    if (o.pairs > 0) {
        if (!drawPairings(o))
            return false;
        // The home and away sides of the start-up are set up again.
        if (!MATCHRUN_setupMatch(o.home, o.away, o.half, nullptr))
            return false;
    }
    keepRules(o);
    return true;
}

// ---- playing the matches ----

// What the run keeps of a match once it has been played and printed.
struct Played {
    MatchFigures match;
    HumanFigures human;
    uint64_t findings;
    bool stop; // the run stops after it: its two plays differed, or its replay check failed
    double cpuSeconds;
};

// Plays match k (seed N+k) and prints it.
Played playOne(const Options &o, int k)
{
    // Starts from zeros, so an early return gives no findings and no times. Only stop then matters
    // to the caller, which does not keep such a match.
    Played p{};
    MatchFigures &m = p.match;
    m.number = k + 1;
    m.seed = o.seed + (uint32_t)k;
    // A sweep or levels run may need other sides than the last match had. A set-up that fails
    // stops the run without any output for this match.
    if ((o.pairs > 0 && !setUpPairing(o, k)) || (o.levels && !setUpLevels(o, k))) {
        p.stop = true;
        return p;
    }
    run.trace.clear();
    run.replaying = false;
    run.firstDifference = 0;
    playMatch(o, m);
    if (o.twice) {
        // The second play writes into the same figures, so the first ones are copied for the
        // comparison of lengths. What is printed and counted afterwards comes from the second
        // play.
        const MatchFigures first = m;
        run.replaying = true;
        playMatch(o, m);
        // The hashes can agree as far as both plays go while one of them stops earlier, which the
        // step hook cannot see. Lengths of 1000 and 990 steps then give step 991 as the first
        // difference.
        if (!run.firstDifference && m.steps != first.steps)
            run.firstDifference = std::min(m.steps, first.steps) + 1;
        if (run.firstDifference) {
            std::printf("Match %d, seed %u: the second play differs from the first after step %llu\n", m.number,
                        m.seed, (unsigned long long)run.firstDifference);
            std::fflush(stdout);
            p.stop = true;
            return p;
        }
        // In JSON mode a good result prints nothing, so that each line stays an object. A
        // difference is reported as plain text in both modes.
        if (!o.json)
            std::printf("Match %d, seed %u: played twice, the same state after each of its %llu steps\n", m.number,
                        m.seed, (unsigned long long)m.steps);
    }
    if (o.json)
        printJson(m);
    else
        printText(m);
    // Set after the match has been printed, so the result of the failed replay check can be read
    // before the run ends.
    p.stop = run.replayFailed;
    p.findings = check.findings.size();
    p.human = HumanFigures{{run.switches[0], run.switches[1]}, {run.skillMoves[0], run.skillMoves[1]}};
    p.cpuSeconds = run.cpuSeconds;
    return p;
}

void keepPlayed(const Options &o, const Played &p, std::vector<MatchFigures> &all, size_t &findings)
{
    // The one place where a match enters the totals, both when it was played here and when a
    // worker sent it. Called in the order of the matches, so the sums and the seeds in the reports
    // come out the same for any --jobs.
    findings += p.findings;
    all.push_back(p.match);
    cpuTimes.push_back(p.cpuSeconds);
    if (!o.controllers.empty())
        humanFigures.push_back(p.human);
}

// ---- --jobs: matches played side by side ----
//
// The game keeps its state in its modules, so matches run side by side in
// processes, not threads. Each worker is forked from this process before
// the game starts up (the file system's device threads would not follow a
// fork), starts the game and sets the match up, says it is ready, is given
// matches by number one at a time, plays each as a run of one process
// would and sends back its figures and everything it printed. This process
// prints them in the order of the matches, so the output is the same as one
// process playing them in turn prints, the wall times and speeds apart. The
// first worker is ready before the others start, so a set-up that fails is
// reported once. A worker that dies is reported, its match counted as lost,
// and another takes its place.

// A played match as a worker sends it, followed by its printed text.
struct Frame {
    int32_t index;
    uint32_t textBytes;
    Played played;
};
// The frame is sent and received as a block of memory. The fork gives both ends the same program,
// so sizes and padding agree; this check stops the build when a member such as a string gets into
// Played.
static_assert(std::is_trivially_copyable_v<Frame>);
constexpr int32_t READY = 0x5245; // a worker's first word: set up, ready to play

bool sendAll(int fd, const void *data, size_t size)
{
    const char *p = (const char *)data;
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed socket into an error. Without it the signal
        // SIGPIPE would end the whole run as soon as a worker had died. A call may send a part
        // only, so the loop goes on with the rest.
        const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= (size_t)n;
    }
    return true;
}

bool receiveAll(int fd, void *data, size_t size)
{
    char *p = (char *)data;
    while (size > 0) {
        const ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 means that the other end has been closed. For a worker this is the sign
        // that the parent is gone or has finished, and it ends as well.
        if (n <= 0)
            return false;
        p += n;
        size -= (size_t)n;
    }
    return true;
}

// The worker: its standard output goes to a file in memory, emptied after
// each match; a negative number or a closed socket ends it.
[[noreturn]] void workerMain(const Options &o, int fd)
{
    progressLines = false;
    // The parent reads the exit status: 1 means a set-up that has already printed its own message,
    // other values bring a line from the parent. _exit leaves without the exit handlers and
    // buffers that were inherited from the parent.
    if (!setUp(o))
        _exit(1);
    const int out = memfd_create("matchsim-output", 0);
    // From here on everything printed lands in the memory file, and the printing code needs no
    // knowledge of workers. Only the copy at the number of standard output is kept open.
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0)
        _exit(3);
    close(out);
    const int32_t ready = READY;
    if (!sendAll(fd, &ready, sizeof ready))
        _exit(3);
    for (;;) {
        int32_t index = -1;
        if (!receiveAll(fd, &index, sizeof index) || index < 0)
            _exit(0);
        Frame f{};
        f.index = index;
        f.played = playOne(o, index);
        // The text may still sit in the buffer of stdio. It has to be in the file before its size
        // is read from the file position.
        std::fflush(stdout);
        const off_t size = lseek(STDOUT_FILENO, 0, SEEK_CUR);
        if (size < 0 || size > 0x7FFFFFFF)
            _exit(3);
        std::string text((size_t)size, '\0');
        // pread takes the text without moving the position. The file has to be both emptied and
        // rewound: with the old position the next match would write beyond the end and leave a
        // stretch of zero bytes before its text.
        if (pread(STDOUT_FILENO, text.data(), text.size(), 0) != size || ftruncate(STDOUT_FILENO, 0) != 0 ||
            lseek(STDOUT_FILENO, 0, SEEK_SET) != 0)
            _exit(3);
        f.textBytes = (uint32_t)size;
        if (!sendAll(fd, &f, sizeof f) || !sendAll(fd, text.data(), text.size()))
            _exit(3);
    }
}

struct Worker {
    pid_t pid = -1;
    int fd = -1;     // this end of its socket (-1: no worker in this place)
    int index = -1;  // the match it plays (-1: none)
    bool ready = false;
    std::string in;  // received, not yet taken
};

bool startWorker(const Options &o, std::vector<Worker> &workers, Worker &w)
{
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return false;
    // A fork copies the buffers of stdio too. Text still waiting in them would be written twice,
    // once by the parent and once by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        close(sv[0]);
        close(sv[1]);
        return false;
    }
    // A child that kept copies of the other workers' sockets would hold those connections open.
    // workerMain does not return, so the lines below belong to the parent alone.
    if (pid == 0) {
        // The other workers' sockets stay with the parent only, so that a
        // worker's death closes its socket.
        close(sv[0]);
        for (const Worker &other : workers)
            if (other.fd >= 0)
                close(other.fd);
        workerMain(o, sv[1]);
    }
    // The parent must not keep the worker's end, or reading from its own end would never report
    // that the worker has died.
    close(sv[1]);
    w = Worker{};
    w.pid = pid;
    w.fd = sv[0];
    return true;
}

void give(Worker &w, int index)
{
    // A worker that has died cannot take it; its closed socket says so.
    w.index = index;
    // A number from 0 up is a match and -1 is the request to end. The result of sending is not
    // looked at: if the worker is gone, the read loop finds its closed socket and counts the match
    // in w.index as lost.
    const int32_t i = index;
    sendAll(w.fd, &i, sizeof i);
}

// How a worker ended, for the report.
std::string howItEnded(int status)
{
    char text[96];
    // Tells a death by signal, such as a crash, from an ordinary exit with a status. The text is
    // the second half of a sentence that the callers begin.
    if (WIFSIGNALED(status))
        std::snprintf(text, sizeof text, "was killed by signal %d (%s)", WTERMSIG(status), strsignal(WTERMSIG(status)));
    else if (WIFEXITED(status))
        std::snprintf(text, sizeof text, "ended with status %d", WEXITSTATUS(status));
    else
        std::snprintf(text, sizeof text, "ended");
    return text;
}

void stopWorkers(std::vector<Worker> &workers)
{
    for (Worker &w : workers)
        if (w.fd >= 0) {
            // The signal is needed for workers in the middle of a match, which would not look at
            // their socket until it is over. Waiting afterwards takes the ended process off the
            // system's list.
            kill(w.pid, SIGTERM);
            close(w.fd);
            waitpid(w.pid, nullptr, 0);
            w.fd = -1;
        }
}

// Plays the matches in `jobs` workers and prints them in order; false when
// the run stops early (as a run in one process stops) or no worker starts.
// `lost` is set when a worker died in a match.
bool playInParallel(const Options &o, int jobs, std::vector<MatchFigures> &all, size_t &findings, bool &lost)
{
    enum { WAITING, PLAYED, LOST };
    const int matches = o.matches;
    // One entry for each match, moving from WAITING to PLAYED or LOST and not back. The results
    // are stored by match number, which lets workers finish in any order while the output follows
    // the list.
    std::vector<int> state((size_t)matches, WAITING);
    std::vector<Played> played((size_t)matches);
    std::vector<std::string> texts((size_t)matches), losses((size_t)matches);
    std::vector<Worker> workers((size_t)jobs);
    int next = 0, printed = 0, done = 0;
    for (Worker &w : workers) {
        // If a later worker cannot be started, the run goes on with those there are. Only when not
        // even the first one starts is next still 0 and the run given up.
        if (!startWorker(o, workers, w)) {
            std::fprintf(stderr, "matchsim: cannot start a process to play in: %s\n", std::strerror(errno));
            break;
        }
        if (&w == &workers[0]) {
            // Its set-up shows whether the others' will work.
            int32_t word = 0;
            // A blocking read, on purpose for this worker alone. Nothing else is running yet, and
            // a set-up that fails would otherwise fail in each worker and print its message as
            // often.
            const bool ready = receiveAll(w.fd, &word, sizeof word) && word == READY;
            if (!ready) {
                close(w.fd);
                w.fd = -1;
                int status = 0;
                waitpid(w.pid, &status, 0);
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 1)
                    std::fprintf(stderr, "matchsim: the process setting the match up %s\n",
                                 howItEnded(status).c_str());
                return false;
            }
            w.ready = true;
        }
        // The number can be sent before a later worker is ready; it waits in the socket until the
        // worker has finished its set-up and reads it. main has limited the jobs to the number of
        // matches, so there is one for each.
        give(w, next++);
    }
    if (next == 0)
        return false;
    const auto start = std::chrono::steady_clock::now();
    auto lastProgress = start;
    bool progressShown = false;
    const bool tty = isatty(STDERR_FILENO) != 0;
    while (printed < matches) {
        // Built again in each round, since workers end and are replaced. The pointers in whose
        // stay good because the vector of workers does not change its size.
        std::vector<pollfd> fds;
        std::vector<Worker *> whose;
        for (Worker &w : workers)
            if (w.fd >= 0) {
                fds.push_back(pollfd{w.fd, POLLIN, 0});
                whose.push_back(&w);
            }
        if (fds.empty()) {
            std::fprintf(stderr, "matchsim: no process left to play in\n");
            return false;
        }
        // The limit of a second lets the progress line move on even when no match ends. An
        // interrupted call is no error: the events are still zero and the round does nothing.
        if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) {
            std::fprintf(stderr, "matchsim: %s\n", std::strerror(errno));
            stopWorkers(workers);
            return false;
        }
        for (size_t i = 0; i < fds.size(); i++) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            Worker &w = *whose[i];
            char buffer[1 << 16];
            // One read for each ready socket, so it does not block and no worker keeps the others
            // waiting. The data come in pieces that need not match the frames and are gathered in
            // w.in.
            const ssize_t n = read(w.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n > 0) {
                w.in.append(buffer, (size_t)n);
                if (!w.ready && w.in.size() >= sizeof READY) {
                    w.ready = true;
                    w.in.erase(0, sizeof READY);
                }
                Frame f;
                while (w.ready && w.in.size() >= sizeof f) {
                    std::memcpy(&f, w.in.data(), sizeof f);
                    // The header has arrived but its text has not come in full. Everything stays
                    // in the buffer until a later read completes it.
                    if (w.in.size() < sizeof f + f.textBytes)
                        break;
                    if (f.index >= 0 && f.index < matches && state[(size_t)f.index] == WAITING) {
                        played[(size_t)f.index] = f.played;
                        texts[(size_t)f.index].assign(w.in, sizeof f, f.textBytes);
                        state[(size_t)f.index] = PLAYED;
                        done++;
                    }
                    w.in.erase(0, sizeof f + f.textBytes);
                    // A worker gets its next number as soon as its result is in, so faster ones
                    // play more matches. When none is left it is told to end, and w.index becomes
                    // -1, which makes its closing a normal one.
                    give(w, next < matches ? next++ : -1);
                }
                continue;
            }
            // Its socket closed: the worker has ended, at the end of the
            // run or in the middle of a match.
            close(w.fd);
            w.fd = -1;
            int status = 0;
            waitpid(w.pid, &status, 0);
            // A worker without a match has been sent home by give. Any other has died on the match
            // it was given, even if it never got past its set-up.
            if (w.index < 0)
                continue;
            const int k = w.index;
            lost = true;
            // Lost matches count as done, because the progress line and the printing loop wait for
            // each number to be settled. The match is not tried again.
            done++;
            state[(size_t)k] = LOST;
            losses[(size_t)k] = "the process playing it " + howItEnded(status);
            std::fprintf(stderr, "matchsim: match %d (seed %u): %s\n", k + 1, o.seed + (uint32_t)k,
                         losses[(size_t)k].c_str());
            // A death uses up one match, so workers that die one after another come to an end when
            // the numbers run out. If no replacement starts, the place stays empty with fd at -1.
            if (next < matches && startWorker(o, workers, w))
                give(w, next++);
        }
        // What is ready, in the order of the matches.
        for (; printed < matches && state[(size_t)printed] != WAITING; printed++) {
            const size_t k = (size_t)printed;
            if (state[k] == LOST) {
                if (o.json)
                    std::printf("{\"match\":%d,\"seed\":%u,\"lost\":%s}\n", printed + 1, o.seed + (uint32_t)k,
                                jsonText(losses[k]).c_str());
                else
                    std::printf("Match %d, seed %u: not played: %s\n", printed + 1, o.seed + (uint32_t)k,
                                losses[k].c_str());
                std::fflush(stdout);
                continue;
            }
            std::fwrite(texts[k].data(), 1, texts[k].size(), stdout);
            std::fflush(stdout);
            // clear alone would keep the memory, and a run of many matches with long traces would
            // hold all its text to the end.
            texts[k].clear();
            texts[k].shrink_to_fit();
            // Matches with higher numbers may have been played already. They are dropped, since a
            // run in one process would not have reached them either.
            if (played[k].stop) {
                stopWorkers(workers);
                return false;
            }
            keepPlayed(o, played[k], all, findings);
        }
        const double elapsed = secondsSince(start);
        if (elapsed >= 3.0 && secondsSince(lastProgress) >= (tty ? 1.0 : 10.0) && printed < matches) {
            lastProgress = std::chrono::steady_clock::now();
            progressShown = true;
            std::fprintf(stderr, "%smatchsim: %d of %d matches played, %d processes, %.0f s%s", tty ? "\r" : "", done,
                         matches, jobs, elapsed, tty ? "  " : "\n");
            std::fflush(stderr);
        }
    }
    // The last progress line on a terminal has no line break, so the next text would be written
    // behind it.
    if (progressShown && tty)
        std::fprintf(stderr, "\n");
    stopWorkers(workers);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    o.game = MATCHRUN_defaultGame(argv[0]);
    // sysconf gives -1 when the number is not known, and the lower limit of 1 turns that into a
    // run in this process.
    o.jobs = (int)std::clamp(sysconf(_SC_NPROCESSORS_ONLN), 1L, (long)MAX_JOBS);
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        long v = 0;
        // Reads the value after the current argument and moves i past it, so it must be called
        // once for each option. A missing or bad value ends the program with status 2 before
        // anything has been started.
        auto number = [&](long low, long high) {
            if (!more || !parseInt(argv[++i], low, high, &v)) {
                std::fprintf(stderr, "matchsim: %s needs a number %ld..%ld\n", a.c_str(), low, high);
                std::exit(2);
            }
            return v;
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--home") {
            o.home = (int)number(1, 0xFFFF);
        } else if (a == "--away") {
            o.away = (int)number(1, 0xFFFF);
            o.awayGiven = true;
        } else if (a == "--seed") {
            o.seed = (uint32_t)number(0, 0xFFFFFFFFL);
        } else if (a == "--levels") {
            o.levels = true;
        } else if (a == "--pairs") {
            o.pairs = (int)number(1, 10000);
        } else if (a == "--matches") {
            o.matches = (int)number(1, 1000000);
        } else if (a == "--half") {
            o.half = (int)number(1, OPTIONS_MAX_HALF_MINUTES);
        } else if (a == "--jobs") {
            // Options that take a text are tested together with "more". Given last without their
            // value they fall through to the unknown argument at the end, while the numeric ones
            // complain by themselves.
            o.jobs = (int)number(1, MAX_JOBS);
        } else if (a == "--rules" && more) {
            const std::string kind = argv[++i];
            if (kind != "league" && kind != "quick") {
                std::fprintf(stderr, "matchsim: --rules takes league or quick\n");
                return 2;
            }
            o.quickRules = kind == "quick";
        } else if (a == "--difficulty") {
            o.difficulty = (int)number(0, 2);
        } else if (a == "--home-level") {
            o.level[0] = (int)number(0, 2);
        } else if (a == "--away-level") {
            o.level[1] = (int)number(0, 2);
        } else if (a == "--controllers" && more) {
            o.controllers = argv[++i];
            for (char c : o.controllers)
                if (c != 'h' && c != 'a') {
                    std::fprintf(stderr, "matchsim: --controllers takes the letters h and a\n");
                    return 2;
                }
        } else if (a == "--input" && more) {
            const std::string kind = argv[++i];
            if (kind != "none" && kind != "script") {
                std::fprintf(stderr, "matchsim: --input takes none or script\n");
                return 2;
            }
            o.scripted = kind == "script";
        } else if (a == "--hash-every") {
            o.hashEvery = (int)number(1, 1000000000);
        } else if (a == "--twice") {
            o.twice = true;
        } else if (a == "--poses") {
            o.poses = true;
        } else if (a == "--replay-check") {
            o.replayCheck = (int)number(1, 1000000000);
        } else if (a == "--json") {
            o.json = true;
        } else if (a == "--summary") {
            o.summary = true;
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--popups") {
            o.popups = true;
        } else if (a == "--commentary") {
            o.commentary = true;
        } else if (a == "--cutscenes") {
            o.cutscenes = true;
        } else if (a == "--goals") {
            o.goals = true;
        } else if (a == "--outs") {
            o.outs = true;
        } else if (a == "--fouls") {
            o.fouls = true;
        } else if (a == "--watch" && more) {
            const std::string w = argv[++i];
            unsigned long long from = 0, to = 0, every = 1;
            char who[8] = {};
            // The last field is optional: "5:100:200" fills three and leaves every at 1. The
            // player is read as text of at most seven characters, because it can be a number or
            // the letter a, and parseInt then checks its range.
            const int n = std::sscanf(w.c_str(), "%7[^:]:%llu:%llu:%llu", who, &from, &to, &every);
            long p = 0;
            const bool all = std::string(who) == "a";
            if (n < 3 || (!all && !parseInt(who, -1, AI_PLAYERS - 1, &p)) || from > to || every < 1) {
                std::fprintf(stderr, "matchsim: --watch takes P:FROM:TO[:EVERY], P -1..%d or a\n", AI_PLAYERS - 1);
                return 2;
            }
            o.watchPlayer = all ? AI_PLAYERS : (int)p;
            o.watchFrom = from;
            o.watchTo = to;
            o.watchEvery = every;
        } else if (a == "--set" && more) {
            const std::string kv = argv[++i];
            const size_t eq = kv.find('=');
            // The test for a missing equals sign comes before the lengths, as npos is the largest
            // number there is. An empty key is refused; an empty value is allowed. The limits are
            // those of the configuration, so a longer text is refused here and not later.
            if (eq == 0 || eq == std::string::npos || eq > CONFIG_MAX_NAME || kv.size() - eq - 1 > CONFIG_MAX_VALUE) {
                std::fprintf(stderr, "matchsim: --set takes KEY=VALUE\n");
                return 2;
            }
            o.settings.push_back(kv);
        } else if (a == "--game" && more) {
            o.game = argv[++i];
        } else {
            std::fprintf(stderr, "matchsim: unknown argument %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    // The summary's bands are those of real matches: unless told otherwise
    // it plays them at their full length.
    if ((o.summary || o.pairs > 0 || o.levels) && o.half == 0)
        o.half = FULL_HALF_MINUTES;
    // A sweep plays each pairing --matches times each way round, the levels
    // each pair of levels.
    if (o.pairs > 0 && o.levels) {
        std::fprintf(stderr, "matchsim: --pairs and --levels are runs of their own: one at a time\n");
        return 2;
    }
    if (o.pairs > 0 || o.levels) {
        const char *kind = o.pairs > 0 ? "--pairs" : "--levels";
        if (!o.controllers.empty()) {
            std::fprintf(stderr, "matchsim: %s plays computer sides only (no --controllers)\n", kind);
            return 2;
        }
        const long pairs = o.pairs > 0 ? o.pairs : LEVEL_PAIRS;
        o.eachWay = o.matches;
        // Checked as a long before the product is put into an int below. Even 10000 pairings with
        // a million matches each way fit into 64 bits.
        if (pairs * 2 * o.eachWay > 1000000) {
            std::fprintf(stderr, "matchsim: %s x 2 x --matches is at most 1000000 matches\n", kind);
            return 2;
        }
        o.matches = (int)pairs * 2 * o.eachWay;
        // Without --away the home team meets itself, so nothing but the level separates the two
        // sides. The question is whether the option was typed, since its value alone could be the
        // default.
        if (o.levels && !o.awayGiven)
            o.away = o.home;
    }
    std::vector<MatchFigures> all;
    size_t findings = 0;
    bool lost = false;
    int jobs = std::min(o.jobs, o.matches);
    // With a single job the game is started in this process and no worker is forked. With several,
    // this process does not start the game at all and only hands out numbers and prints.
    if (jobs > 1) {
        if (!playInParallel(o, jobs, all, findings, lost))
            return 1;
    } else {
        if (!setUp(o))
            return 1;
        for (int k = 0; k < o.matches; k++) {
            const Played p = playOne(o, k);
            // Ends the run without averages or tables, as the failed match makes them meaningless.
            // playInParallel does the same by returning false.
            if (p.stop)
                return 1;
            keepPlayed(o, p, all, findings);
        }
    }
    const bool grouped = o.pairs > 0 || o.levels;
    // --summary takes the place of the averages. In a sweep or levels run the averages are left
    // out in any case, because home and away mean different sides from block to block, and the
    // run's own table follows.
    if (o.summary)
        printSummary(all, o.json, grouped);
    else if (o.matches > 1 && !grouped)
        printAverages(all, o.json);
    if (o.pairs > 0)
        printSweep(o, all);
    if (o.levels)
        printLevels(o, all);
    bool allFinished = true;
    for (const MatchFigures &m : all)
        allFinished = allFinished && m.finished;
    if (o.check && !o.json)
        std::printf("Check: %zu finding%s over %zu match%s\n", findings, findings == 1 ? "" : "s", all.size(),
                    all.size() == 1 ? "" : "es");
    // 0 needs all three: each match came to its end, --check found nothing and no worker died in a
    // match. Figures outside their bands are only marked in the tables and do not change the
    // status.
    return allFinished && findings == 0 && !lost ? 0 : 1;
}
