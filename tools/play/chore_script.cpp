// chore_script: runs the presentation director over a script of steps,
// events and match-state settings, with the match cameras and the replay
// buffer as the game runs them, and prints each step's chore list, every
// event posted with its payload, the camera view and the replay's position
// and speed.
#include "cmn/config.h"
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "match/ai.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/fouls.h"
#include "match/stats.h"
#include "presentation/camera.h"
#include "match/rules/cutscene.h"
#include "presentation/chore.h"
#include "presentation/replay.h"
#include "shell/event.h"
#include "shell/game.h"
#include "shell/options.h"
#include "tools/common/toolfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Goes to stdout when help is asked for and to stderr after a bad argument. Commands and settings
// named here are parsed in runScript and setting, so a new one needs its line in all the places it
// touches.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: chore_script [--game DIR] [--seed S] SCRIPT\n"
                 "\n"
                 "Runs the presentation director (with the match cameras and the replay\n"
                 "buffer) over the steps of SCRIPT and prints, for every step, the chore list\n"
                 "(type/phase, the phase's timer), the camera view and, while a replay shows,\n"
                 "its position, length and speed; every event posted is printed with its\n"
                 "payload words ('>' the script's own, '<' the others').\n"
                 "\n"
                 "Script lines ('#' starts a comment):\n"
                 "  record N [X Z [X2 Z2]]   N snapshots into the replay ring, the ball moving\n"
                 "                           from (X, Z) to (X2, Z2) (world units)\n"
                 "  event ID|NAME [WORD...]  posts an event with payload words\n"
                 "  step [N]                 N director steps (default 1), each: the director,\n"
                 "                           a capture unless a replay shows, the cameras\n"
                 "  set NAME VALUE...        a match-state setting: playstate, pending,\n"
                 "                           restartteam, restart X Z (the restart spot), period\n"
                 "                           INDEX KIND, clock FLAGS, score A B, modeclass,\n"
                 "                           autoreplay 0..2, cutscenes 0..1, incident FRAMES_AGO\n"
                 "                           (the offside or foul that many captures ago), card\n"
                 "                           0..2, injury 0..1, view V, ticks N (a step's ticks),\n"
                 "                           mark M FRAMES_AGO, scorer P, humans A B,\n"
                 "                           printevery K (only every K-th step and the steps\n"
                 "                           with events are printed)\n"
                 "  print                    prints the director's flags and replay state\n"
                 "\n"
                 "Options:\n"
                 "  --game DIR   the game's folder, which holds data/ (default: this build's)\n"
                 "  --seed S     the match generator's seed (default 1)\n");
}

// main turns both paths into absolute ones before it changes the working folder; runScript relies
// on that.
struct Options {
    std::string game, script;
    uint32_t seed = 1;
} o;

// True only between the script's own EVENT_post and the tracer's first call. The tracer clears it,
// so events posted in answer are marked '<' and not '>'.
bool scriptPosting = false;
// Set by the tracer and cleared at the end of directorStep. An event posted between two steps
// therefore makes the following step print, whatever printEvery says.
bool postedThisStep = false;
long printEvery = 1;
long stepNumber = 0;
int snapshotCount = 0;
// Ends of the ball's path as {x, z} in whole world units; snapshot converts them to fixed point.
double ballFrom[2] = {0, 0}, ballTo[2] = {0, 0};
// Position on the path and its number of snapshots. Each "record" line restarts them, while
// snapshotCount runs on through the whole script.
int recordIndex = 0, recordTotal = 1;

// Called by the event system for each event posted while it is installed, which is from just
// before the script's first line until the teardown.
void tracer(int id, const void *payload, int bytes)
{
    const char *name = EVENT_name(id);
    postedThisStep = true;
    std::printf("  %c event %d %s", scriptPosting ? '>' : '<', id, name ? name : "-");
    // This event starts with a 16-byte name followed by two 32-bit words, 24 bytes in all. A
    // shorter payload falls through to the plain word dump.
    if (id == EVENT_RENDER_EFFECT && payload && bytes >= 24) {
        const uint8_t *p = (const uint8_t *)payload;
        // One byte more than the name field and zeroed, so that a name filling all 16 bytes is
        // still terminated.
        char text[17] = {};
        std::memcpy(text, p, 16);
        std::printf(" \"%s\" %d %d", text, (int32_t)bytes::getLE32(p + 16), (int32_t)bytes::getLE32(p + 20));
    } else if (payload) {
        // Only whole words are printed: a payload of 10 bytes gives the words at 0 and 4, and the
        // last two bytes are left out.
        for (int i = 0; i + 4 <= bytes; i += 4)
            std::printf(" %d", (int32_t)bytes::getLE32((const uint8_t *)payload + i));
    }
    std::printf("\n");
    // What the script's event sets off is the system's own.
    scriptPosting = false;
}

// The scripted snapshots: the ball on its path, the figures standing.
void snapshot(uint8_t *s)
{
    // Everything not written below must read as zero, since the buffer's earlier contents are not
    // known here.
    std::memset(s, 0, REPLAY_SNAPSHOT_BYTES);
    // Dividing by total - 1 puts the first snapshot on the start and the last on the end: five
    // snapshots give 0, 0.25, 0.5, 0.75 and 1. A single snapshot would divide by zero, so it takes
    // 0.
    const double f = recordTotal > 1 ? (double)recordIndex / (recordTotal - 1) : 0.0;
    const double x = ballFrom[0] + (ballTo[0] - ballFrom[0]) * f, z = ballFrom[1] + (ballTo[1] - ballFrom[1]) * f;
    // 16.16 fixed point: 10 units are stored as 655360. The cast goes through int32_t because
    // converting a negative double straight to an unsigned type is undefined. A coordinate must
    // stay below 32768 in size to fit.
    bytes::putLE32(s + REPSNAP_BALL, (uint32_t)(int32_t)(x * 65536.0));
    // The z word lies 8 bytes in; the word between x and z keeps the zero from the memset.
    bytes::putLE32(s + REPSNAP_BALL + 8, (uint32_t)(int32_t)(z * 65536.0));
    bytes::putLE32(s + REPSNAP_COUNT0, 11);
    bytes::putLE16(s + REPSNAP_COUNT1, 11);
    // Incremented before use, so the first stamp is 1 and no two snapshots of a run share one.
    bytes::putLE32(s + REPSNAP_STAMP, (uint32_t)++snapshotCount);
    recordIndex++;
}

// Indexed by chore type, so the position of each string matters: "replay" must stay at 12. Types
// with an empty string still show by the number printed after it.
const char *const typeNames[CHORE_TYPES] = {"cutscene", "", "", "", "", "", "", "stoppage", "", "penalty-hold",
                                             "captions", "", "replay", "period-end", "", "demo-cameras",
                                             "auto-skip"};

// Reads the state left after the director and the cameras have both moved, so the chore list and
// the view belong to the same step.
void printStep()
{
    const ChoreState *s = CHORE_getState();
    std::printf("step %ld:", stepNumber);
    if (s)
        for (int i = 0; i < s->count; i++) {
            const ChoreEntry &e = s->list[i];
            std::printf(" [%s %d/%d t%u]", e.type < CHORE_TYPES ? typeNames[e.type] : "?", e.type, e.phase,
                        e.timer);
        }
    std::printf(" view %d", CAMERA_getMode());
    if (REPLAY_isPlaying()) {
        int p = 0, m = 0;
        int32_t fraction = 0;
        REPLAY_getPlayback(&p, &fraction, &m);
        // The speed is 16.16 fixed point: 0x8000 prints as 0.5000.
        std::printf(" replay %d/%d speed %.4f", p, REPLAY_getLength(), CHORE_getReplaySpeed() / 65536.0);
        // A negative track number means there is none to print.
        if (CHORE_getLastTrack() >= 0)
            std::printf(" track %d", CHORE_getLastTrack());
    }
    std::printf("\n");
}

void printState()
{
    const ChoreState *s = CHORE_getState();
    std::printf("flags %08x fade %d title %d/%d auto-replay %d replay-kind %d script %d skip-timer %u\n", s->flags,
                s->fadeMode, s->titleState, s->titleSide, s->autoReplay, s->replayKind, s->scriptIndex,
                s->skipTimer);
}

// Set by "set ticks" within 1 to 60; it scales both the match clock and the time given to the
// cameras.
int ticksPerStep = 1;

// One step in a fixed order: clock, cut-scene player, director, capture, cameras, print. The clock
// comes first because the updates after it run on the new tick count.
void directorStep()
{
    stepNumber++;
    AI_clock.ticksThisFrame = ticksPerStep;
    AI_clock.frameCount += (uint32_t)ticksPerStep;
    // The cut-scene player's step, as the simulation step runs it.
    CUTSCENE_update();
    CHORE_update();
    // Tested after CHORE_update, so a replay that the director starts in this step already holds
    // back this step's capture.
    if (!REPLAY_isPlaying())
        REPLAY_record();
    // Elapsed seconds in 16.16 at 60 ticks a second: 1 tick gives 1092 and 60 ticks give 65536,
    // one second. Multiplying before dividing keeps the fraction.
    CAMERA_update(ticksPerStep * 0x10000 / 60);
    // With printEvery 10, steps 10, 20 and so on print, and so does any step with an event.
    if (postedThisStep || stepNumber % printEvery == 0)
        printStep();
    postedThisStep = false;
}

// Returns -1 for an unknown event. A name is tried as written and then with "EVENT_" in front, so
// REPLAY_START is also looked up as EVENT_REPLAY_START.
int eventId(const std::string &word)
{
    char *end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    // The whole word must be digits to count as a number; "12x" is looked up as a name instead.
    if (!word.empty() && *end == 0)
        return v >= 0 && v < EVENT_COUNT ? (int)v : -1;
    const int id = EVENT_idOf(word.c_str());
    return id >= 0 ? id : EVENT_idOf(("EVENT_" + word).c_str());
}

// The 1 returned becomes runScript's status, which ends the script loop and is the program's exit
// code.
int fail(int line, const std::string &what)
{
    std::fprintf(stderr, "chore_script: %s:%d: %s\n", o.script.c_str(), line, what.c_str());
    return 1;
}

// Returns false for an unknown name, a wrong count of values or a value outside a checked range,
// and the caller reports a bad line. Only ticks, mark and printevery check their range; the others
// store what they are given.
bool setting(const std::string &name, const std::vector<long> &v)
{
    auto need = [&](size_t n) { return v.size() == n; };
    GameOptions *opt = OPTIONS_getCurrent();
    // Settings given as FRAMES_AGO are turned into absolute frame numbers: with the counter at
    // 500, "incident 20" stores 480.
    const int32_t counter = REPLAY_getFrameCounter();
    if (name == "playstate" && need(1))
        AI_state.playState = (int32_t)v[0];
    else if (name == "pending" && need(1))
        AI_state.pendingRestart = (int32_t)v[0];
    else if (name == "restartteam" && need(1))
        AI_state.restartTeam = (int32_t)v[0];
    else if (name == "restart" && need(2))
        BALL_state.restartSpot = WorldPos{(int32_t)v[0], 0, (int32_t)v[1]};
    else if (name == "period" && need(2)) {
        AI_clock.periodIndex = (uint32_t)v[0];
        AI_clock.periodKind = (int32_t)v[1];
    } else if (name == "clock" && need(1))
        AI_clock.clockFlags = (uint32_t)v[0];
    else if (name == "score" && need(2)) {
        STATS_match.score[0] = (int32_t)v[0];
        STATS_match.score[1] = (int32_t)v[1];
    } else if (name == "modeclass" && need(1))
        opt->bytes[OPT_MODE_CLASS] = (uint8_t)v[0];
    else if (name == "autoreplay" && need(1))
        OPTIONS_setAutoReplay(opt, (int)v[0]);
    else if (name == "cutscenes" && need(1))
        OPTIONS_setCutScenes(opt, (int)v[0]);
    else if (name == "incident" && need(1))
        RULES_incident.frame = counter - (int32_t)v[0];
    else if (name == "card" && need(1))
        RULES_incident.card = (int32_t)v[0];
    else if (name == "injury" && need(1))
        RULES_incident.injury = (int32_t)v[0];
    else if (name == "view" && need(1))
        CAMERA_selectView((int)v[0], 1);
    else if (name == "ticks" && need(1) && v[0] >= 1 && v[0] <= 60)
        ticksPerStep = (int)v[0];
    else if (name == "mark" && need(2) && v[0] >= 1 && v[0] <= 4)
        REPLAY_setMark((int)v[0], counter - (int32_t)v[1]);
    else if (name == "printevery" && need(1) && v[0] >= 1)
        printEvery = v[0];
    else if (name == "scorer" && need(1))
        AI_state.goalScorer = (int32_t)v[0];
    else if (name == "humans" && need(2)) {
        AI_teams[0].humanControllers = (int32_t)v[0];
        AI_teams[1].humanControllers = (int32_t)v[1];
    } else
        return false;
    return true;
}

// Sets up the match records, starts replay buffer, cameras and director, runs the lines, then
// takes everything down. Returns 0, or 1 when something cannot be read, started or parsed.
int runScript()
{
    std::ifstream in(o.script);
    if (!in) {
        std::fprintf(stderr, "chore_script: %s cannot be read\n", o.script.c_str());
        return 1;
    }
    // The match's records as a match leaves them before its first period.
    PITCH_initFromConfig();
    // The records are cleared first; the fields below whose starting value is not zero must be
    // written after this.
    std::memset(&AI_state, 0, sizeof AI_state);
    std::memset(&AI_clock, 0, sizeof AI_clock);
    std::memset(&BALL_state, 0, sizeof BALL_state);
    std::memset(&STATS_match, 0, sizeof STATS_match);
    for (AIPlayer &p : AI_players)
        p.actor = -1;
    AI_state.goalScorer = AI_state.ownGoalPlayer = AI_state.restartTaker = -1;
    AI_state.winner = 2;
    AI_teams[0].side = 0;
    AI_teams[1].side = 1;
    BALL_state.holder = -1;
    OPTIONS_setCamera(OPTIONS_getCurrent(), 0);
    // Seeded before the modules start, so that any number drawn from here on follows --seed.
    RNG_seed(o.seed);
    // Both buffers live until this function returns, past the purge calls, so the pointers handed
    // to the cameras and the director stay valid while those run.
    std::vector<uint8_t> flights, replays;
    // The result is not tested: if nothing was read, eight zero bytes take the file's place.
    TOOL_readFile(o.game + "/data/cmn/be/camkick.dat", flights);
    if (flights.empty())
        flights.assign(8, 0);
    // If nothing was read, the director is started with a null pointer and size 0.
    TOOL_readFile(o.game + "/data/cmn/be/camrep.dat", replays);
    if (REPLAY_alloc(REPLAY_MATCH_BYTES, 0) != 1 || !CAMERA_initSized(flights.data(), (int)flights.size()) ||
        !CHORE_initSized(replays.empty() ? nullptr : replays.data(), replays.size(), 0)) {
        std::fprintf(stderr, "chore_script: the director cannot start\n");
        return 1;
    }
    REPLAY_setCaptureSource(snapshot);
    EVENT_reset();
    EVENT_subscribe(EVENT_REPLAY_START, 0, CAMERA_onEvent);
    CHORE_subscribe();
    // Installed after all the set-up, so the output holds only events posted from here on.
    EVENT_setTracer(tracer);
    int first = 0, second = 0;
    CHORE_getScriptGroups(&first, &second);
    std::printf("director: %d general and %d second-group replay scripts\n", first, second);
    int number = 0, status = 0;
    std::string line;
    // The first line that fails sets status and ends the loop. Blank and comment lines are counted
    // too, so the reported number matches the script file.
    while (status == 0 && std::getline(in, line)) {
        number++;
        // A '#' cuts the line wherever it stands, even inside a word.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream s(line);
        std::string word;
        if (!(s >> word))
            continue;
        std::vector<std::string> args;
        for (std::string a; s >> a;)
            args.push_back(a);
        std::vector<long> nums;
        bool numeric = true;
        // For "set" and "event" the first argument is a name, so numbers start at the second: "set
        // score 2 1" gives nums {2, 1}.
        for (size_t i = word == "set" || word == "event" ? 1 : 0; i < args.size(); i++) {
            char *end = nullptr;
            // strtol sets errno on overflow but never clears it, so it must be reset for each
            // number.
            errno = 0;
            // Base 0 accepts decimal, 0x hexadecimal and octal with a leading 0, so 010 is 8. The
            // event number itself is read in base 10 by eventId.
            nums.push_back(std::strtol(args[i].c_str(), &end, 0));
            numeric &= *end == 0 && errno == 0;
        }
        if (!numeric)
            status = fail(number, "a number was expected");
        else if (word == "record" && (nums.size() == 1 || nums.size() == 3 || nums.size() == 5) && nums[0] > 0 &&
                 nums[0] <= 100000) {
            // One number leaves the ball at the origin, three keep it standing at (X, Z), and five
            // move it to (X2, Z2).
            ballFrom[0] = nums.size() > 1 ? (double)nums[1] : 0.0;
            ballFrom[1] = nums.size() > 1 ? (double)nums[2] : 0.0;
            ballTo[0] = nums.size() > 3 ? (double)nums[3] : ballFrom[0];
            ballTo[1] = nums.size() > 3 ? (double)nums[4] : ballFrom[1];
            // Must be set before the recording loop, because snapshot works out the ball's place
            // from both.
            recordIndex = 0;
            recordTotal = (int)nums[0];
            for (long k = 0; k < nums[0]; k++)
                REPLAY_record();
            std::printf("recorded %ld snapshots, frame counter %d\n", nums[0], REPLAY_getFrameCounter());
        } else if (word == "step" && nums.size() <= 1) {
            // A count of zero or less runs no step and is not an error.
            const long n = nums.empty() ? 1 : nums[0];
            for (long k = 0; k < n; k++)
                directorStep();
        } else if (word == "event" && !args.empty()) {
            const int id = eventId(args[0]);
            if (id < 0) {
                status = fail(number, "no event " + args[0]);
                // Leaves the loop but not the function, so the teardown below still runs.
                break;
            }
            std::vector<uint8_t> payload(4 * nums.size());
            // Each word is narrowed to 32 bits, so 0xFFFFFFFF and -1 give the same four bytes; the
            // tracer prints both as -1.
            for (size_t i = 0; i < nums.size(); i++)
                bytes::putLE32(payload.data() + 4 * i, (uint32_t)(int32_t)nums[i]);
            scriptPosting = true;
            if (payload.empty())
                EVENT_post(id);
            else
                EVENT_post(id, payload.data(), (int)payload.size());
            // Also cleared here, so the mark cannot pass to a later event if the tracer was not
            // called for this one.
            scriptPosting = false;
        } else if (word == "set" && !args.empty() && setting(args[0], nums)) {
        } else if (word == "print" && args.empty()) {
            printState();
        } else {
            status = fail(number, "bad line '" + word + "'");
        }
    }
    // Removed first so that the teardown prints no events. The director, the cameras and the
    // replay buffer then go in the reverse of the order they were started.
    EVENT_setTracer(nullptr);
    EVENT_reset();
    CHORE_purge();
    CAMERA_purge();
    REPLAY_setCaptureSource(nullptr);
    REPLAY_release();
    return status;
}

} // namespace

// Exit codes: 0 for a script run to its end, 1 when the data or the script fails, 2 for bad
// arguments.
int main(int argc, char **argv)
{
    {
        std::error_code ec;
        auto exe = std::filesystem::absolute(argv[0], ec);
        // Two levels up from the program: /build/bin/chore_script gives /build.
        o.game = exe.parent_path().parent_path().string();
    }
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        if (a == "--game" && i + 1 < argc) {
            o.game = argv[++i];
        } else if (a == "--seed" && i + 1 < argc) {
            char *end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            // The first test catches an empty value, where strtol stops at once with *end already
            // zero and would pass for 0.
            if (!*argv[i] || *end || v < 0 || v > 0x7FFFFFFF) {
                usage(stderr);
                return 2;
            }
            o.seed = (uint32_t)v;
        } else if (!a.empty() && a[0] != '-' && o.script.empty()) {
            o.script = a;
        } else {
            std::fprintf(stderr, "chore_script: bad argument %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (o.script.empty()) {
        usage(stderr);
        return 2;
    }
    std::error_code ec;
    // Must come before the folder change below, or a relative script path would be looked up
    // inside the game's folder.
    o.script = std::filesystem::absolute(o.script, ec).string();
    o.game = std::filesystem::absolute(o.game, ec).string();
    std::filesystem::current_path(o.game, ec);
    // ec still holds the result of the folder change and is tested first, because is_directory
    // overwrites it.
    if (ec || !std::filesystem::is_directory("data", ec)) {
        std::fprintf(stderr, "chore_script: no game data in %s (run the build, or give --game)\n", o.game.c_str());
        return 1;
    }
    if (!GAME_startSimulation()) {
        std::fprintf(stderr, "chore_script: the game's data\\cmn\\ini.big cannot be read in %s\n", o.game.c_str());
        return 1;
    }
    return runScript();
}
