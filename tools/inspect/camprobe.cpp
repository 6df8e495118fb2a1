// camprobe: runs the match cameras over a scripted ball path or a headless
// match and prints, step by step, the view, the controller and definition
// in use, the eye, the point looked at and the angles, and in a match the
// spot of the pitch at the picture's middle and who stands nearest it.
#include "cmn/config.h"
#include "cmn/mem.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rng.h"
#include "pc/timer.h"
#include "presentation/camera.h"
#include "shell/frameloop.h"
#include "shell/game.h"
#include "shell/options.h"
#include "shell/session.h"
#include "tools/common/toolfile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Takes the stream as an argument so that --help can print to stdout and exit with 0, while a bad
// argument prints to stderr and exits with 2.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: camprobe [--view V] [--path X0,Z0[,Y0]:X1,Z1[,Y1]] [--steps N] [--every K]\n"
                 "                [--match] [--seed S] [--rain] [--game DIR] [-KEY=VALUE ...]\n"
                 "\n"
                 "Runs the match cameras as the game does and prints every K-th step: the\n"
                 "view, the camera controller and definition in use, the eye (x, y, z in world\n"
                 "units), the point looked at, the heading, pitch and field of view (65536ths\n"
                 "of a turn). In a match each line goes on with the play state (\"play\"\n"
                 "while the ball is in play, else \"dead\"), the spot of the pitch at the\n"
                 "picture's middle (\"look X Z\", or \"look -\" when the camera looks above\n"
                 "the horizon), the ball's distance from it and who stands nearest it: a\n"
                 "player (\"player N\", 0..21) or an official (\"official N\", the actor).\n"
                 "\n"
                 "Options:\n"
                 "  --view V     the view to show, 0..24 (default 0, the first user camera)\n"
                 "  --path A:B   a scripted ball path: the ball moves in a straight line from\n"
                 "               A to B (world units x,z or x,z,y) over the steps, one\n"
                 "               simulation tick a step (the default path runs along the\n"
                 "               pitch from one goal line to the other)\n"
                 "  --match      a headless match instead of a ball path (the game's own\n"
                 "               match code, computer against computer)\n"
                 "  --seed S     the match's seed (default 1)\n"
                 "  --rain       the match in the rain (default: clear weather)\n"
                 "  --steps N    steps to run (default 240)\n"
                 "  --every K    print every K-th step (default 20)\n"
                 "  --game DIR   the game's folder, which holds data/ (default: the build this\n"
                 "               tool belongs to)\n"
                 "  -KEY=VALUE   a configuration key, as on the game's command line, for\n"
                 "               example -CAMERAS/ACTIVATECAMERAS=0 for the built-in cameras\n");
}

// Filled by main from the command line and then only read by the two runs and the step hook. The
// points are kept as x, y, z, although --path takes them as x,z,y.
struct Options {
    int view = 0;
    double from[3] = {0, 0, -2756}, to[3] = {0, 0, 2756}; // x, y, z
    bool match = false, rain = false;
    uint32_t seed = 1;
    long steps = 240;
    long every = 20;
    std::string game;
    std::vector<const char *> keys;
};

// At file scope because the step hook takes no arguments and has to read the view, the interval
// and the step limit from somewhere.
Options o;
long stepCount = 0;

// Reads "x,z" or "x,z,y" and stores it as x, y, z. With two numbers the height stays 0: "100,-50"
// gives {100, 0, -50}. With fewer than two it returns false and leaves out untouched.
bool parsePoint(const std::string &text, double out[3])
{
    double x, z, y = 0;
    int n = std::sscanf(text.c_str(), "%lf,%lf,%lf", &x, &z, &y);
    if (n < 2)
        return false;
    out[0] = x;
    out[1] = y;
    out[2] = z;
    return true;
}

// The spot of the ground at the picture's middle, from the eye and the
// angles as the camera aims them; false when the camera looks above the
// horizon.
bool lookPoint(CameraState *s, double out[2])
{
    constexpr double TWO_PI = 6.283185307179586;
    const Fixed *p = CAMERA_position(s);
    // Heading 32768 gives yaw 0, which looks towards -z. Heading 16384 gives about a quarter turn,
    // which looks towards -x, because the sine and cosine are subtracted from the eye below.
    const double yaw = (32768.0 - CAMERA_headingOf(s)) / 65535.0 * TWO_PI;
    // Turns the pitch into the part of a turn the camera looks down. Pitch 61440 gives 4096 /
    // 65535, about 0.0625 or 22.5 degrees down. Pitch 4096 gives about 0.9375, which the wrap
    // below makes -0.0625, above the horizon.
    double turns = (65536.0 - CAMERA_pitchOf(s)) / 65535.0;
    if (turns > 0.5)
        turns -= 1.0;
    const double eyeY = p[1] / 65536.0;
    // A level or rising view never meets the ground and would make the tangent below zero or
    // negative. From a quarter turn (straight down) on there is no spot ahead, and an eye at or
    // under the ground has no height to project from.
    if (turns <= 0.0 || turns >= 0.25 || eyeY <= 0.0)
        return false;
    // Height over the tangent of the downward angle is the distance along the ground: an eye 20
    // units up looking 45 degrees down sees the ground 20 units ahead.
    const double ahead = eyeY / std::tan(turns * TWO_PI);
    out[0] = p[0] / 65536.0 - std::sin(yaw) * ahead;
    out[1] = p[2] / 65536.0 - std::cos(yaw) * ahead;
    return true;
}

// The play state, the look point and who stands nearest it.
void printLook()
{
    double look[2];
    const char *state = AI_state.playState == PLAYSTATE_IN_PLAY ? "play" : "dead";
    if (!lookPoint(CAMERA_getState(), look)) {
        std::printf("  %s look -\n", state);
        return;
    }
    // Measured on the ground plane from x and z alone, so a high ball counts as near when it is
    // above the spot.
    auto distance = [&](const FixVec3 &v) { return std::hypot(v.x / 65536.0 - look[0], v.z / 65536.0 - look[1]); };
    int nearest = -1;
    bool official = false;
    double best = 1e30;
    for (int a = 0; a < ACTOR_MAX; a++) {
        if (!ACTOR_table[a])
            continue;
        // Looks the actor up in AI_players, since the number printed for a player is his index
        // there and not his actor number. An actor found in no entry counts as an official and is
        // printed by actor number.
        int player = -1;
        for (int i = 0; i < AI_PLAYERS && player < 0; i++)
            if (AI_players[i].actor == a)
                player = i;
        const double d = distance(*ACTOR_getPositionFixed(a));
        // The strict comparison keeps the lower actor number when two stand equally near.
        if (d < best) {
            best = d;
            nearest = player >= 0 ? player : a;
            official = player < 0;
        }
    }
    std::printf("  %s look %7.1f %7.1f  ball at %6.1f", state, look[0], look[1], distance(BALL_state.fixPos));
    // With no actor in the table nearest is still -1, and the line ends after the ball's distance.
    if (nearest >= 0)
        std::printf("  nearest %s %d at %6.1f", official ? "official" : "player", nearest, best);
    std::printf("\n");
}

// Prints one line without its end. In a match printLook adds the rest and the newline, otherwise
// the newline comes from here.
void printStep(long step)
{
    CameraState *s = CAMERA_getState();
    const Fixed *p = CAMERA_position(s), *t = CAMERA_target(s);
    const int def = CAMERA_getCurrentDefinition(), ctrl = CAMERA_getCurrentController();
    // With the definitions off there is no definition or controller to name, so both stay null and
    // print as "-".
    const CameraDef *d = CAMERA_isActive() ? CAMERA_getDefinition(def) : nullptr;
    const CameraController *c = CAMERA_isActive() ? CAMERA_getController(ctrl) : nullptr;
    std::printf("step %5ld view %2d controller %-10s definition %-13s ball %7.1f %6.1f %7.1f  eye %7.1f %6.1f %7.1f  "
                "target %7.1f %6.1f %7.1f  heading %5d pitch %5d fov %5d",
                step, CAMERA_getMode(), c ? c->name : "-", d ? d->name : "-", BALL_state.fixPos.x / 65536.0,
                BALL_state.fixPos.y / 65536.0, BALL_state.fixPos.z / 65536.0, p[0] / 65536.0, p[1] / 65536.0,
                p[2] / 65536.0, t[0] / 65536.0, t[1] / 65536.0, t[2] / 65536.0, CAMERA_headingOf(s),
                CAMERA_pitchOf(s), (int)s->words[CAMWORD_FOV]);
    if (o.match)
        printLook();
    else
        std::printf("\n");
}

// Stands in for the match: it sets the play state, moves the ball and advances the clock itself,
// then steps the cameras. The ball must be at its start before the view is selected.
int runPath()
{
    PITCH_initFromConfig();
    // The match's flight set, read from the game's folder (the start-up
    // has moved the working folder to the executable's).
    std::vector<uint8_t> flights;
    if (!TOOL_readFile(o.game + "/data/cmn/be/camkick.dat", flights))
        std::fprintf(stderr, "camprobe: data/cmn/be/camkick.dat: %s; the flight view keeps the camera still\n",
                     TOOL_readError().c_str());
    // A missing or empty file leaves nothing to pass on, so eight zero bytes take its place and
    // the run goes on.
    if (flights.empty())
        flights.assign(8, 0);
    // The flight flies at a kick-off, as the match director starts it.
    AI_state.playState = o.view == CAMVIEW_FLIGHT ? PLAYSTATE_KICK_OFF : PLAYSTATE_IN_PLAY;
    BALL_state.holder = -1;
    OPTIONS_setCamera(OPTIONS_getCurrent(), 0);
    if (!CAMERA_initSized(flights.data(), (int)flights.size())) {
        std::fprintf(stderr, "camprobe: the cameras cannot start\n");
        return 1;
    }
    std::printf("cameras %s; %d definitions, %d controllers\n",
                CAMERA_isActive() ? "from the definitions" : "built in (definitions off)",
                CAMERA_getDefinitionCount(), CAMERA_getControllerCount());
    // The ball at the start of its path when the view starts.
    BALL_state.fixPos = FixVec3{(Fixed)(o.from[0] * 65536.0), (Fixed)(o.from[1] * 65536.0),
                                (Fixed)(o.from[2] * 65536.0)};
    CAMERA_selectView(o.view, 1);
    // Runs steps + 1 times so that the ball reaches both ends exactly. With the default path and
    // 240 steps, step 0 has z -2756, step 60 has -1378, step 120 has 0 and step 240 has 2756.
    for (long i = 0; i <= o.steps; i++) {
        const double f = o.steps > 0 ? (double)i / (double)o.steps : 1.0;
        BALL_state.fixPos.x = (Fixed)((o.from[0] + (o.to[0] - o.from[0]) * f) * 65536.0);
        BALL_state.fixPos.y = (Fixed)((o.from[1] + (o.to[1] - o.from[1]) * f) * 65536.0);
        BALL_state.fixPos.z = (Fixed)((o.from[2] + (o.to[2] - o.from[2]) * f) * 65536.0);
        // No match runs here to advance the clock, so each step counts one frame of one tick
        // before the cameras update.
        AI_clock.frameCount += 1;
        AI_clock.ticksThisFrame = 1;
        // One sixtieth in 16.16 fixed point: 65536 / 60 is cut to 1092.
        CAMERA_update(0x10000 / 60);
        // The last step is printed even off the interval: 50 steps with --every 20 print 0, 20, 40
        // and 50.
        if (i % o.every == 0 || i == o.steps)
            printStep(i);
    }
    CAMERA_purge();
    return 0;
}

// Called through the step hook while BE_run runs the match. It selects the view on the first step,
// prints on the interval and asks for the end once the step limit is reached.
void onMatchStep()
{
    stepCount++;
    if (stepCount == 1)
        CAMERA_selectView(o.view, 1);
    // Counting starts at 1 and the last step gets no line of its own: 50 steps with --every 20
    // print 20 and 40.
    if (stepCount % o.every == 0)
        printStep(stepCount);
    // The limit still holds on any later step, so the test for leaving keeps the exit code from
    // being set again.
    if (stepCount >= o.steps && !SESSION_isLeaving())
        SESSION_setExitCode(SESSION_EXIT_ABANDON);
}

// The order matters: the match is set up first, then weather and seed are set, then the simulation
// is entered, and the cameras start inside it. The end undoes this in reverse.
int runMatch()
{
    if (!GAME_setupSimulatedMatch(11, 1)) {
        std::fprintf(stderr, "camprobe: the quick match's teams are not in the database\n");
        return 1;
    }
    if (o.rain)
        OPTIONS_setMatchWeather(OPTIONS_getCurrent(), 1);
    BE_setUnpaced(1);
    // Seeded before the simulation is entered, so that what is drawn from here on follows from
    // --seed.
    RNG_seed(o.seed);
    BE_enterSimulation();
    // The headless match runs no cameras of its own: they start here as the
    // match display starts them, with the match's flight set.
    if (!CAMERA_init(GAME_matchData(2))) {
        std::fprintf(stderr, "camprobe: the cameras cannot start (no camkick.dat?)\n");
        // The simulation has been entered by now, so this early return has to leave it too.
        BE_leaveSimulation();
        return 1;
    }
    // Must be set before BE_run, because the hook is what selects the view, prints and ends the
    // run at the step limit.
    BE_setStepHook(onMatchStep);
    BE_run();
    BE_setStepHook(nullptr);
    CAMERA_purge();
    BE_leaveSimulation();
    return 0;
}

} // namespace

// Reads the options, moves to the game's folder, starts the game's code, applies the configuration
// keys and hands over to one of the two runs. Returns 2 for a bad argument and 1 when something
// cannot start.
int main(int argc, char **argv)
{
    {
        std::error_code ec;
        auto exe = std::filesystem::absolute(argv[0], ec);
        // The default is the folder above the one holding the executable: build/bin/camprobe gives
        // build.
        o.game = exe.parent_path().parent_path().string();
    }
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        // Takes the next argument as a decimal number and moves i past it. It writes out only when
        // the whole text is a number within low..high, so "12x", an empty text and a missing value
        // all fail.
        auto number = [&](long low, long high, long *out) {
            if (!more)
                return false;
            char *end = nullptr;
            // strtol sets errno on overflow but never clears it, so an old error would otherwise
            // reject a good number.
            errno = 0;
            const long v = std::strtol(argv[++i], &end, 10);
            if (!*argv[i] || *end || errno || v < low || v > high)
                return false;
            *out = v;
            return true;
        };
        long v = 0;
        bool ok = true;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--view") {
            ok = number(0, 24, &v);
            o.view = (int)v;
        } else if (a == "--steps") {
            ok = number(1, 1000000, &o.steps);
        } else if (a == "--every") {
            ok = number(1, 1000000, &o.every);
        } else if (a == "--seed") {
            ok = number(0, 0x7FFFFFFF, &v);
            o.seed = (uint32_t)v;
        } else if (a == "--match") {
            o.match = true;
        } else if (a == "--rain") {
            // A --path or --game without a value matches no branch and ends in the last else as a
            // bad argument.
            o.rain = true;
        } else if (a == "--path" && more) {
            const std::string p = argv[++i];
            const size_t colon = p.find(':');
            ok = colon != std::string::npos && parsePoint(p.substr(0, colon), o.from) &&
                 parsePoint(p.substr(colon + 1), o.to);
        } else if (a == "--game" && more) {
            o.game = argv[++i];
        } else if (a.size() > 1 && a[0] == '-' && a[1] != '-' && a.find('=') != std::string::npos) {
            // Keeps the pointer from argv, which lasts for the whole program; the string a is gone
            // after this pass of the loop.
            o.keys.push_back(argv[i]);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "camprobe: bad argument %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    std::error_code ec;
    std::filesystem::current_path(o.game, ec);
    // "data" is a relative path, so this test only means the game's folder once the working folder
    // has changed.
    if (ec || !std::filesystem::is_directory("data", ec)) {
        std::fprintf(stderr, "camprobe: no game data in %s (run the build, or give --game)\n", o.game.c_str());
        return 1;
    }
    // Made absolute before the start-up moves the working folder; a relative --game would
    // otherwise point elsewhere when runPath builds the flight file's path.
    o.game = std::filesystem::current_path(ec).string();
    if (!GAME_startSimulation()) {
        std::fprintf(stderr, "camprobe: the game's data\\cmn\\ini.big cannot be read in %s\n", o.game.c_str());
        return 1;
    }
    if (!o.keys.empty())
        CONFIG_parseargs((int)o.keys.size(), o.keys.data(), nullptr);
    return o.match ? runMatch() : runPath();
}
