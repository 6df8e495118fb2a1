// matchshot: plays a match as the game does with its front end skipped
// (the same start-up, data and -KEY=value settings, the match enter, every
// simulation step and the renderer's frame path) with a hand-driven timer,
// draws a frame after every step, and writes chosen frames as PNG pictures.
#include "match/records.h"
#include "match/stats.h"
#include "pc/karven.h"
#include "pc/sys.h"
#include "pc/timer.h"
#include "presentation/camera.h"
#include "presentation/chore.h"
#include "presentation/popup.h"
#include "presentation/replay.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "shell/event.h"
#include "shell/frameloop.h"
#include "shell/game.h"
#include "shell/matchrun.h"
#include "shell/options.h"
#include "shell/session.h"
#include "shell/stepclock.h"
#include "tools/common/pngfile.h"
#include "tools/common/toolfile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: matchshot [--driver soft|gl|null] [--size WxH] [--ticks T1,T2,...] [--out DIR]\n"
                 "                 [--view V | --eye X,Y,Z --at X,Y,Z] [--replay N] [--bench N] [--finish-stages]\n"
                 "                 [--records] [--raw] [--trace] [--night] [--rain] [--cutscenes] [--score H-A]\n"
                 "                 [--popup SLOT] [--transition K] [--goal] [--game DIR] [-KEY=value ...]\n"
                 "\n"
                 "Plays a match the way the game does when its front end is skipped (-SKIP_FE=1):\n"
                 "the same start-up, data and settings, the match enter, every simulation step and\n"
                 "the renderer's frame path, with a hand-driven timer instead of the clock. A frame is\n"
                 "drawn after every step; the frames of the ticks asked for are written to\n"
                 "OUT/tick-NNNNN.png (a tick is one simulation step). The run ends after the last.\n"
                 "\n"
                 "Options:\n"
                 "  --driver NAME   3D driver: soft (default), gl (under SDL's offscreen video driver)\n"
                 "                  or null (draws nothing; for --trace)\n"
                 "  --size WxH      the match display's size (default 640x480), 32 bits a pixel\n"
                 "  --ticks LIST    the ticks to write, comma-separated (default 60)\n"
                 "  --out DIR       where the pictures go (default: shots)\n"
                 "  --view V        the camera view 0..24 from the first tick on\n"
                 "  --eye X,Y,Z     with --at: view 24 (never moved by the camera) standing at the eye\n"
                 "  --at X,Y,Z      and looking at this point (world units, 48 to the yard, each\n"
                 "                  coordinate within 30000)\n"
                 "  --replay N      after the last tick, plays the replay ring back N steps and\n"
                 "                  writes that frame to OUT/replay-NNNNN.png (NNNNN the last tick)\n"
                 "  --bench N       after the last tick, draws its frame N times more (1..100000) and\n"
                 "                  prints frames a second, milliseconds a frame and each stage's share\n"
                 "                  of the frame (the renderer's steps, its scenes by what they\n"
                 "                  hold: sky, pitch, stadium, players; the driver's finish last)\n"
                 "  --finish-stages with --bench: the driver finishes its drawing at the end of every\n"
                 "                  stage, so that a driver that queues its drawing (gl) shows it\n"
                 "                  in the stage that sent it (the waits make the frame slower)\n"
                 "  --records       beside each picture, the frame's scene record (.rec, 8372 bytes)\n"
                 "  --raw           beside each picture, its pixels as RGB rows (.rgb) for scripts\n"
                 "  --trace         print the renderer's build, free and frame steps as they run\n"
                 "  --night         a match at night (default: by day)\n"
                 "  --rain          a match in the rain (default: clear weather)\n"
                 "  --cutscenes     play the in-game cut-scenes as the game does (the kick-off scene\n"
                 "                  opens the match); by default they are off, so the first ticks\n"
                 "                  already show the teams lined up for the kick-off\n"
                 "  --score H-A     the match score shown from the first tick on (0..999 each)\n"
                 "  --popup SLOT    shows in-game popup SLOT (0..34) from 40 ticks before the last\n"
                 "                  tick on, filled as the director fills that caption (teams, score,\n"
                 "                  minute) and shown as its EVENT_POPUP_SHOW does\n"
                 "  --transition K  starts screen transition K (1 open, 2 swoop, 3 spin, 4 shatter,\n"
                 "                  5 slide) of 30 ticks at the first tick asked for, as the\n"
                 "                  director's EVENT_TRANSITION does\n"
                 "  --goal          at the first tick asked for, the stadium hears a goal of the home\n"
                 "                  side as the director's EVENT_GOAL_CELEBRATION and EVENT_CROWD_REACTION\n"
                 "                  (level 0) give it: the benches and the crowd react\n"
                 "  --game DIR      the game's folder, which holds data/ (default: this build's)\n"
                 "  -KEY=value      a setting, as on the game's command line\n");
}

// Main fills this once from the command line, and the hooks read it while the match runs. A value
// of -1 in view, popup and score, or 0 in replay, bench and transition, means that the option was
// not given.
struct Options {
    std::string driver = "soft";
    int width = 640, height = 480;
    // Keeps the ticks as typed. Main puts 60 in when the list is empty and copies the numbers to
    // wanted, which sorts them and drops repeats.
    std::vector<int> ticks;
    std::string out = "shots";
    int view = -1;
    // Both have to be set or neither, which main checks after the loop so that the two options may
    // come in either order.
    bool eyeSet = false, atSet = false;
    double eye[3] = {}, at[3] = {};
    int replay = 0;
    int bench = 0;
    bool finishStages = false;
    bool records = false;
    bool raw = false;
    bool trace = false;
    bool night = false, rain = false, cutscenes = false;
    int score[2] = {-1, -1};
    int popup = -1;
    int transition = 0;
    bool goal = false;
    std::string game;
    std::vector<std::string> settings;
};

Options opt;
// Sorted, so its first element is the earliest tick asked for, the one at which --transition and
// --goal act. Main makes sure that it is not empty before the match starts.
std::set<int> wanted;
int lastTick;
// Counts simulation steps and grows only in onStep. It is raised before anything else there, so
// the first step is tick 1.
uint64_t steps;
// Once set it stays set. It ends the run at the next drawn pass and makes the exit code 1.
bool failed;

// Three world coordinates, each within 30000 units of the centre spot.
bool parseTriple(const char *text, double out[3])
{
    if (std::sscanf(text, "%lf,%lf,%lf", &out[0], &out[1], &out[2]) != 3)
        return false;
    // The test is written as a negated range so that a NaN, for which both comparisons are false,
    // is refused as well.
    for (int i = 0; i < 3; i++)
        if (!(out[i] >= -30000.0 && out[i] <= 30000.0))
            return false;
    return true;
}

// An empty item between commas is refused, but one final comma is accepted because getline gives
// no item after it: "60," yields 60, and "60,,70" fails.
bool parseTicks(const char *text, std::vector<int> &out)
{
    std::stringstream s(text);
    std::string item;
    while (std::getline(s, item, ',')) {
        char *end = nullptr;
        // strtol reports a number out of range through errno and does not clear it on success, so
        // an older error has to be removed before the call.
        errno = 0;
        long v = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end || errno || v < 1 || v > 10000000)
            return false;
        out.push_back((int)v);
    }
    return !out.empty();
}

// The frame just drawn, read from the driver's windows (the shown one after
// the flip), as RGB rows.
bool saveRecord(const std::string &name)
{
    // Returns true when no records were asked for, so saveFrame can pass the result on without
    // testing the option itself.
    if (!opt.records)
        return true;
    // The renderer gives the size, which keeps the buffer in step with what BER_writeSceneRecord
    // puts into it.
    std::vector<uint8_t> rec((size_t)BER_getSceneRecordSize());
    BER_writeSceneRecord(&BER_scene, rec.data());
    const std::string path = opt.out + "/" + name + ".rec";
    if (!TOOL_writeFile(path, rec.data(), rec.size())) {
        std::fprintf(stderr, "matchshot: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The name comes without an ending, so that the picture, the raw pixels and the record of one
// frame share it. With the null driver there are no pixels, and just the record may be written.
bool saveFrame(const std::string &name)
{
    const int w = KARVEN_screenwidth(), h = KARVEN_screenheight();
    if (opt.driver == "null") {
        std::printf("matchshot: %s (null driver: no picture)\n", name.c_str());
        return saveRecord(name);
    }
    std::vector<uint32_t> pixels((size_t)w * h);
    KARVEN_flushwindow();
    // Window 1 is chosen for the read and window 2 put back straight after it. The result is
    // tested only after that, so a failed read does not leave the wrong window selected for later
    // drawing.
    KARVEN_window(1);
    // The last argument is the length of a row in bytes, four for each 32-bit pixel.
    const int ok = KARVEN_readrect(0, 0, w, h, pixels.data(), w * 4);
    KARVEN_window(2);
    if (!ok) {
        std::fprintf(stderr, "matchshot: the driver gave no pixels for %s\n", name.c_str());
        return false;
    }
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    // Red sits in bits 16 to 23 of the word, green in 8 to 15 and blue in 0 to 7. The raw file
    // gets these same bytes, three to a pixel, with no header.
    for (size_t i = 0; i < pixels.size(); i++) {
        rgb[3 * i] = (uint8_t)(pixels[i] >> 16);
        rgb[3 * i + 1] = (uint8_t)(pixels[i] >> 8);
        rgb[3 * i + 2] = (uint8_t)pixels[i];
    }
    const std::string path = opt.out + "/" + name + ".png";
    if (!TOOL_writePng(path.c_str(), w, h, rgb.data())) {
        std::fprintf(stderr, "matchshot: cannot write %s\n", path.c_str());
        return false;
    }
    if (opt.raw && !TOOL_writeFile(opt.out + "/" + name + ".rgb", rgb.data(), rgb.size())) {
        std::fprintf(stderr, "matchshot: cannot write %s.rgb\n", name.c_str());
        return false;
    }
    std::printf("matchshot: %s\n", path.c_str());
    return saveRecord(name);
}

// --eye and --at take precedence over --view. With none of them given, the camera is left to the
// match.
void placeCamera()
{
    if (opt.eyeSet) {
        Fixed eye[3], at[3];
        for (int i = 0; i < 3; i++) {
            // World units become fixed point with 16 bits of fraction: 48.5 turns into 3178496.
            // The limit of 30000 set by parseTriple gives 1966080000 at the most, which a signed
            // 32-bit number can hold.
            eye[i] = (Fixed)(opt.eye[i] * 65536.0);
            at[i] = (Fixed)(opt.at[i] * 65536.0);
        }
        // The view is chosen before the position is written, so that the eye goes into the camera
        // state of the external view and not into that of the view before it.
        CAMERA_selectView(CAMVIEW_EXTERNAL, 1);
        if (CameraState *s = CAMERA_getState())
            for (int i = 0; i < 3; i++)
                CAMERA_position(s)[i] = eye[i];
        CAMERA_aim(eye, at, 0);
    } else if (opt.view >= 0) {
        CAMERA_selectView(opt.view, 1);
    }
}

// Runs from onPass after the last tick. It needs more than one stored state, since with a single
// one there is nothing to step back to.
void replayFrame()
{
    const int states = REPLAY_start(nullptr, -1);
    if (states <= 1) {
        std::fprintf(stderr, "matchshot: the replay ring holds nothing to play\n");
        failed = true;
        return;
    }
    // The distance has 16 bits of fraction, so 5 steps are passed as 327680.
    REPLAY_stepBackward(opt.replay << 16);
    // The scene objects have to take over the state the replay stepped to. Without this the frame
    // would show the positions of the last tick again.
    BER_updateSceneObjects();
    BER_renderFrame();
    char name[32];
    std::snprintf(name, sizeof name, "replay-%05d", lastTick);
    failed |= !saveFrame(name);
    // The replay is stopped even when the picture could not be saved, so the match is left in its
    // normal state before the run ends.
    REPLAY_stop(-1);
}

// The game loop calls this through the step hook, ahead of the pass that draws the step. Changes
// made here therefore show in that tick's picture.
void onStep()
{
    steps++;
    // Written again at each step, so a goal scored in the match cannot change the score that was
    // asked for.
    if (opt.score[0] >= 0) {
        STATS_match.score[0] = opt.score[0];
        STATS_match.score[1] = opt.score[1];
    }
    // With a last tick of 60 the popup is posted at step 20, and with 40 or less at step 1. The
    // test is for equality, so it is posted once.
    if (opt.popup >= 0 && (int)steps == (lastTick > 40 ? lastTick - 40 : 1)) {
        // Filled as the director fills a caption of that kind: the teams,
        // their figures (the score of --score among them) and the minute.
        CHORE_buildCaption(opt.popup, -1);
        // The slot goes into the request after the caption is built and before the event is
        // posted, so the request is complete when the popup is told to show.
        static_cast<PopupRequest *>(CHORE_getPopupRequest())->slot = opt.popup;
        EVENT_post(EVENT_POPUP_SHOW, (int32_t)10);
    }
    if (opt.transition && (int)steps == *wanted.begin()) {
        // The event carries two words, the kind and the length of 30 ticks. The size is given in
        // bytes, which makes 8.
        const int32_t words[2] = {opt.transition, 30};
        EVENT_post(EVENT_TRANSITION, words, (int)sizeof words);
    }
    if (opt.goal && (int)steps == *wanted.begin()) {
        EVENT_post(EVENT_GOAL_CELEBRATION);
        // With the cast the 0 is a plain integer value and not a literal that could also stand for
        // a null pointer.
        EVENT_post(EVENT_CROWD_REACTION, (int32_t)0);
    }
    // The fixed eye is put back after each step, in case the match moved the camera. A view from
    // --view is set just once, before the run.
    if (opt.eyeSet)
        placeCamera();
}

// The frame's stages timed: the time from one renderer step to the next
// goes to the first.
using Clock = std::chrono::steady_clock;
// Sums the time of a stage over all the frames of the bench, since a stage comes round again in
// each frame under the same name.
std::map<std::string, double> stageSeconds;
// Holds each stage name once, in the order of first appearance, which a map sorted by name would
// lose.
std::vector<std::string> stageOrder;
std::string stage;
Clock::time_point stageStart;

// Closes the stage that is open and opens the named one. A null name only closes, which is how
// benchFrames ends the last stage.
void startStage(const char *name)
{
    // The wait comes before the clock is read, so the time the driver needs is charged to the
    // stage that sent the drawing and not to the next one.
    if (opt.finishStages && !stage.empty())
        KARVEN_sync(0);
    // One reading serves as the end of the old stage and the start of the new, so no time falls
    // between them.
    const Clock::time_point now = Clock::now();
    if (!stage.empty())
        stageSeconds[stage] += std::chrono::duration<double>(now - stageStart).count();
    stage = name ? name : "";
    // The name is added on its first use only. Otherwise a later frame would set the sum back to 0
    // and list the stage twice.
    if (!stage.empty() && !stageSeconds.count(stage)) {
        stageSeconds[stage] = 0;
        stageOrder.push_back(stage);
    }
    stageStart = now;
}

// The renderer's scenes by what the match puts in them, so that the stage
// table reads as sky, pitch, stadium, players and the HUD's steps.
void startScene(int scene)
{
    static const char *const names[] = {
        "scene 0: sky",          "scene 1: pitch",        "scene 2: grass detail",
        "scene 3: ball shadow",  "scene 4: pitch lines",  "scene 5",
        "scene 6: stripes",      "scene 7: stadium",      "scene 8",
        "scene 9: shadows",       "scene 10",
        "scene 11: players, ball, boards, flags, nets and stadium objects"};
    // A negative number names no scene. The time that follows is counted for the rest of
    // RLIB_drawframe.
    if (scene < 0) {
        startStage("RLIB_drawframe");
        return;
    }
    char other[32];
    std::snprintf(other, sizeof other, "scene %d", scene);
    // Numbers past the table get a plain label, so scene 12 is listed as "scene 12". The label may
    // sit in a local buffer because startStage copies it into a string.
    startStage(scene < (int)(sizeof names / sizeof *names) ? names[scene] : other);
}

// The processor time of the whole process (every thread: a driver's own
// drawing threads count too).
double processorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// Draws the current frame again and again without a simulation step, so the runs of the loop have
// the same scene to draw. The totals are cleared first.
void benchFrames()
{
    stageSeconds.clear();
    stageOrder.clear();
    stage.clear();
    // The hooks are in place just for the loop and are taken out before the figures are printed,
    // so a later replay frame is not timed.
    BER_setStepHook(startStage);
    RLIB_setdrawhook(startScene);
    const Clock::time_point start = Clock::now();
    const double cpuStart = processorSeconds();
    for (int i = 0; i < opt.bench; i++) {
        BER_updateSceneObjects();
        BER_renderFrame();
        // The frame counts as done when the driver has finished it. Without this wait a driver
        // that queues its work would look faster than it is.
        startStage("driver: finish");
        KARVEN_sync(0);
    }
    // Closes the last wait, whose time would otherwise be missing from the table.
    startStage(nullptr);
    BER_setStepHook(nullptr);
    RLIB_setdrawhook(nullptr);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processorSeconds() - cpuStart;
    // 200 frames in 4 seconds print as 50.0 frames a second and 20.00 ms a frame. The processor
    // time can be higher than that when several threads draw at once.
    std::printf("matchshot: bench %d frames at %dx%d on %s: %.1f frames a second, %.2f ms a frame"
                " (%.2f ms of processor time, all threads)\n",
                opt.bench, opt.width, opt.height, opt.driver.c_str(), opt.bench / seconds, 1000.0 * seconds / opt.bench,
                1000.0 * cpu / opt.bench);
    std::vector<std::string> order = stageOrder;
    // Largest share first. Stages with equal times keep the order in which they first appeared.
    std::stable_sort(order.begin(), order.end(),
                     [](const std::string &a, const std::string &b) { return stageSeconds[a] > stageSeconds[b]; });
    // Leaves out stages below 0.05 percent of the whole time, which would print as 0.0%. For a run
    // of 4 seconds that is less than 2 ms in all frames together.
    for (const std::string &name : order)
        if (stageSeconds[name] * 1000.0 >= 0.5 * seconds)
            std::printf("  %5.1f%%  %7.3f ms  %s\n", 100.0 * stageSeconds[name] / seconds,
                        1000.0 * stageSeconds[name] / opt.bench, name.c_str());
}

// The pass hook of the game loop. A pass that drew nothing is skipped, since the driver would
// still hold an older frame. The tick number comes from steps, which onStep has already raised.
void onPass(int, int drawn)
{
    if (!drawn)
        return;
    const int tick = (int)steps;
    if (wanted.count(tick)) {
        char name[32];
        std::snprintf(name, sizeof name, "tick-%05d", tick);
        failed |= !saveFrame(name);
    }
    // Also ends the run early after a failure. The bench goes before the replay because it has to
    // repeat the frame of the last tick, and the replay moves the scene away from it.
    if (tick >= lastTick || failed) {
        if (opt.bench > 0 && !failed)
            benchFrames();
        if (opt.replay > 0 && !failed)
            replayFrame();
        // Asks the match to end and does not leave at once, so BE_run returns and main can take
        // the match down in order.
        SESSION_setExitCode(SESSION_EXIT_QUIT);
    }
}

} // namespace

// Arguments are checked first, then paths and the environment are set, and the game starts after
// that. Bad arguments return 2, and a missing folder or failed run gives 1.
int main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // Moves i onto the value so that the loop does not read it as an option, and ends the
        // program with code 2 when there is none.
        auto next = [&]() -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "matchshot: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--driver") {
            opt.driver = next();
            if (opt.driver != "soft" && opt.driver != "gl" && opt.driver != "null") {
                std::fprintf(stderr, "matchshot: unknown driver %s (soft, gl or null)\n", opt.driver.c_str());
                return 2;
            }
        } else if (a == "--size") {
            if (std::sscanf(next(), "%dx%d", &opt.width, &opt.height) != 2 || opt.width < 64 || opt.height < 48 ||
                opt.width > 4096 || opt.height > 4096) {
                std::fprintf(stderr, "matchshot: --size wants WxH, 64x48 to 4096x4096\n");
                return 2;
            }
        } else if (a == "--ticks") {
            if (!parseTicks(next(), opt.ticks)) {
                std::fprintf(stderr, "matchshot: --ticks wants positive numbers separated by commas\n");
                return 2;
            }
        } else if (a == "--out") {
            opt.out = next();
        } else if (a == "--view") {
            char *end = nullptr;
            const char *v = next();
            opt.view = (int)std::strtol(v, &end, 10);
            if (!*v || *end || opt.view < 0 || opt.view > 24) {
                std::fprintf(stderr, "matchshot: --view wants 0..24\n");
                return 2;
            }
        } else if (a == "--eye") {
            opt.eyeSet = parseTriple(next(), opt.eye);
            if (!opt.eyeSet) {
                std::fprintf(stderr, "matchshot: --eye wants X,Y,Z\n");
                return 2;
            }
        } else if (a == "--at") {
            opt.atSet = parseTriple(next(), opt.at);
            if (!opt.atSet) {
                std::fprintf(stderr, "matchshot: --at wants X,Y,Z\n");
                return 2;
            }
        } else if (a == "--finish-stages") {
            opt.finishStages = true;
        } else if (a == "--bench") {
            char *end = nullptr;
            const char *v = next();
            opt.bench = (int)std::strtol(v, &end, 10);
            if (!*v || *end || opt.bench < 1 || opt.bench > 100000) {
                std::fprintf(stderr, "matchshot: --bench wants a number of frames\n");
                return 2;
            }
        } else if (a == "--replay") {
            char *end = nullptr;
            const char *v = next();
            opt.replay = (int)std::strtol(v, &end, 10);
            if (!*v || *end || opt.replay < 1 || opt.replay > 100000) {
                std::fprintf(stderr, "matchshot: --replay wants a number of steps\n");
                return 2;
            }
        } else if (a == "--records") {
            opt.records = true;
        } else if (a == "--raw") {
            opt.raw = true;
        } else if (a == "--trace") {
            opt.trace = true;
        } else if (a == "--night") {
            opt.night = true;
        } else if (a == "--score") {
            if (std::sscanf(next(), "%d-%d", &opt.score[0], &opt.score[1]) != 2 || opt.score[0] < 0 ||
                opt.score[1] < 0 || opt.score[0] > 999 || opt.score[1] > 999) {
                std::fprintf(stderr, "matchshot: --score wants H-A, each 0..999\n");
                return 2;
            }
        } else if (a == "--popup") {
            char *end = nullptr;
            const char *v = next();
            const long n = std::strtol(v, &end, 10);
            if (!*v || *end || n < 0 || n >= POPUP_SLOTS) {
                std::fprintf(stderr, "matchshot: --popup wants a slot 0..%d\n", POPUP_SLOTS - 1);
                return 2;
            }
            opt.popup = (int)n;
        } else if (a == "--goal") {
            opt.goal = true;
        } else if (a == "--transition") {
            char *end = nullptr;
            const char *v = next();
            const long n = std::strtol(v, &end, 10);
            if (!*v || *end || n < 1 || n > 5) {
                std::fprintf(stderr, "matchshot: --transition wants a kind 1..5\n");
                return 2;
            }
            opt.transition = (int)n;
        } else if (a == "--rain") {
            opt.rain = true;
        } else if (a == "--cutscenes") {
            opt.cutscenes = true;
        } else if (a == "--game") {
            opt.game = next();
        } else if (a.size() > 1 && a[0] == '-' && a[1] != '-' && a.find('=') != std::string::npos) {
            // One dash and an equals sign mark a setting for the game, which is passed on unread.
            // An argument with two dashes does not qualify, so a mistyped option is reported.
            opt.settings.push_back(a);
        } else {
            std::fprintf(stderr, "matchshot: unknown argument %s (see --help)\n", a.c_str());
            return 2;
        }
    }
    if (opt.eyeSet != opt.atSet) {
        std::fprintf(stderr, "matchshot: --eye and --at go together\n");
        return 2;
    }
    if (opt.ticks.empty())
        opt.ticks.push_back(60);
    // The last tick is the largest number, whatever the order typed: "120,60" runs to 120 and
    // writes both.
    for (int t : opt.ticks) {
        wanted.insert(t);
        lastTick = t > lastTick ? t : lastTick;
    }
    // There are no more steps to go back than the match will have made by the last tick.
    if (opt.replay > lastTick) {
        std::fprintf(stderr, "matchshot: --replay %d reaches before the first tick\n", opt.replay);
        return 2;
    }
    if (opt.game.empty())
        opt.game = MATCHRUN_defaultGame(argv[0]);
    std::error_code ec;
    // Made absolute before the working directory changes, so the pictures land where the user
    // asked and not inside the game's folder.
    const std::filesystem::path out = std::filesystem::absolute(opt.out, ec);
    opt.out = out.string();
    // The null driver without --records writes no files, so no folder is made for it.
    if (opt.driver != "null" || opt.records) {
        std::filesystem::create_directories(out, ec);
        if (ec) {
            std::fprintf(stderr, "matchshot: cannot make %s\n", opt.out.c_str());
            return 1;
        }
    }
    std::filesystem::current_path(opt.game, ec);
    if (ec || !std::filesystem::is_directory("data", ec)) {
        std::fprintf(stderr, "matchshot: no game data in %s (run the build, or give --game)\n", opt.game.c_str());
        return 1;
    }
    // The driver module by path, its mode list, and a video driver without
    // a desktop.
    const std::string module = std::filesystem::absolute("karven/" + opt.driver + ".so").string();
    setenv("KARVEN_DRIVERNAME", module.c_str(), 1);
    char modes[64];
    // Lists the size asked for at 32 bits and 640x480 at 16. For 800x600 the text is
    // "800x600x32,640x480x16".
    std::snprintf(modes, sizeof modes, "%dx%dx32,640x480x16", opt.width, opt.height);
    setenv(opt.driver == "soft" ? "KARVEN_SOFT_MODES" : opt.driver == "gl" ? "KARVEN_GL_MODES" : "KARVEN_NULL_MODES",
           modes, 1);
    if (opt.driver == "gl")
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    else
        setenv("SDL_VIDEODRIVER", "dummy", 0);

    // Static, so that the strings outlast main's own frame: the game is given pointers into them.
    static std::vector<std::string> args;
    args.push_back(argv[0]);
    args.push_back("-SKIP_FE=1");
    args.push_back("-INSTALL DIR=" + std::filesystem::current_path(ec).string());
    args.push_back("-AUDIO=0");
    args.push_back("-VIDEO=0");
    args.push_back("-RENDER_EVERY_AI_FRAME=1");
    args.push_back("-WINDOWED=1");
    char resolution[64];
    std::snprintf(resolution, sizeof resolution, "-RESOLUTION=%dx%dx32", opt.width, opt.height);
    args.push_back(resolution);
    for (const std::string &s : opt.settings)
        args.push_back(s);
    static std::vector<char *> argp;
    // The pointers are taken after the last string was added. Growing the vector later could move
    // the strings and leave the pointers dangling.
    for (std::string &s : args)
        argp.push_back(s.data());
    // Closes the list with a null as a real argv does. The count passed to the game comes from
    // args and leaves it out.
    argp.push_back(nullptr);

    // A guard of its own: the game's single-instance guard would hand this
    // run over to a game (or another matchshot) already running.
    const std::string guard = "matchshot-" + std::to_string((long)getpid());
    SYS_singleinstance(guard.c_str());
    // Switched on ahead of the start-up, so the build steps made there are printed as well.
    BER_setTrace(opt.trace ? 1 : 0);
    // The arguments have to be known before the system starts, since the settings among them apply
    // to the start-up too.
    GAME_setArguments((int)args.size(), argp.data());
    GAME_initSystem();
    TIMER_testMode(1);
    FE_startup();
    GAME_loadAdboards();
    FE_enter();
    FE_leave();
    // These options are set after the front end has been left and before BE_enter, so that the
    // match is entered with them and nothing in between replaces them.
    OPTIONS_setMatchTimeOfDay(OPTIONS_getCurrent(), opt.night ? 1 : 0);
    OPTIONS_setMatchWeather(OPTIONS_getCurrent(), opt.rain ? 1 : 0);
    OPTIONS_setCutScenes(OPTIONS_getCurrent(), opt.cutscenes ? 1 : 0);
    BE_enter();
    // With --eye the first step places the camera, and each later step does so again. Other views
    // are chosen here, once.
    if (!opt.eyeSet)
        placeCamera();
    BE_setUnpaced(1);
    // The hooks go in after BE_enter, so steps starts from 0 when the match loop begins.
    BE_setStepHook(onStep);
    BE_setPassHook(onPass);
    // Returns when onPass has asked for the exit, or earlier if the match ends by itself.
    BE_run();
    // The hooks are removed before the match is taken down, so that no picture is written from a
    // scene that is being freed.
    BE_setPassHook(nullptr);
    BE_setStepHook(nullptr);
    BE_leave();
    GAME_purgeAdboards();
    FE_purge();
    // Writes out what is still buffered before the error line below and before SYS_exit, so no
    // message depends on how the process ends.
    std::fflush(stdout);
    // A match that stops before the last tick has left pictures unwritten, so the run counts as
    // failed even if no single step reported an error.
    if (steps < (uint64_t)lastTick) {
        std::fprintf(stderr, "matchshot: the match ended after %llu ticks\n", (unsigned long long)steps);
        failed = true;
    }
    SYS_exit(failed ? 1 : 0);
}
