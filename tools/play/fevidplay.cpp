// fevidplay: plays a front-end movie through a video object on a screen of
// its own, in real time and with its sound, as the front end does; prints
// what the player does and writes chosen frames as pictures.
#include "cmn/asyncfile.h"
#include "cmn/config.h"
#include "cmn/filesys.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/render/fevid.h"
#include "frontend/widgets/fevideo.h"
#include "pc/graph.h"
#include "pc/karven.h"
#include "pc/thread.h"
#include "pc/tickcount.h"
#include "pc/timer.h"
#include "render/drvscene.h"
#include "shell/display.h"
#include "shell/matchrun.h"
#include "sound/audsys.h"
#include "sound/library/snd.h"
#include "sound/library/sndout.h"
#include "tools/common/pngfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: fevidplay ROW [--layout L] [--driver null|soft|gl] [--trace] [--shots N,... --out DIR]\n"
                 "                 [--seconds S] [--game DIR]\n"
                 "Plays movie ROW (0 ovlogo, 1 intro, 2 xsell, 3 credits, 4 xsell or xsell_na, 5-9 xsell)\n"
                 "from data/video/ through a video object at (160, 120, 320 x 240) on a 640 x 480 screen,\n"
                 "in real time with its sound, until it ends (a movie that starts again ends the run).\n"
                 "With no sound device, SDL's disk audio driver takes the sound (SDL_DISKAUDIOFILE).\n"
                 "  --layout L     0 the object's box, 1 the screen, 2 the band y 40..440, 3 centred\n"
                 "                 (default: the movie table's)\n"
                 "  --driver D     the 3D driver (default soft; gl draws under SDL's offscreen driver)\n"
                 "  --trace        a line per update: phase, frames decoded, shown, dropped, skipped,\n"
                 "                 now, lead and drift (ms), the sound item's state and position (ms)\n"
                 "  --shots LIST   write movie frames N,... as DIR/frameN.png when they are shown;\n"
                 "                 a frame dropped instead is named\n"
                 "  --out DIR      the folder for --shots (made when missing)\n"
                 "  --seconds S    stop after S seconds at the most (default 60)\n"
                 "  --game DIR     the build or install directory with data/ (default: this tool's build)\n");
}

// Main fills this from --shots before the movie starts, and the frame hook looks frame numbers up
// in it. An empty set makes the hook return at once for whatever frame it is given. A number
// listed twice counts once.
std::set<int> wanted;
// Main turns this into an absolute path before it changes the working directory, so onFrame can
// join file names to it later in the run.
std::string outDir;
// Both counters feed the exit code. A picture that could not be read or written raises failures,
// and a run that was asked for pictures but leaves written at 0 also ends with 1.
int written = 0, failures = 0;

// The player calls this through FEVID_setframehook with the number of a movie frame and whether it
// was dropped. It reads the picture the driver holds at that moment, so the work has to be done
// inside the call and cannot be put off to the main loop.
void onFrame(int frame, int dropped)
{
    if (!wanted.count(frame))
        return;
    // A drop is reported but is not counted as a failure, since real-time playback may skip a late
    // frame. If all the wanted frames are dropped, written stays 0 and main still returns 1.
    if (dropped) {
        std::printf("frame %d dropped (a later frame was due)\n", frame);
        return;
    }
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (!DRVSCENE_read(false, pixels, w, h)) {
        std::fprintf(stderr, "fevidplay: the driver gave no picture of frame %d\n", frame);
        failures++;
        return;
    }
    // The cast comes first so that the whole product is worked out in size_t and not in int.
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    // Pixels come as 32-bit words with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7,
    // and the top byte is ignored. 0x00FF8040 becomes the bytes FF 80 40.
    for (size_t i = 0; i < pixels.size(); i++) {
        rgb[3 * i] = (uint8_t)(pixels[i] >> 16);
        rgb[3 * i + 1] = (uint8_t)(pixels[i] >> 8);
        rgb[3 * i + 2] = (uint8_t)pixels[i];
    }
    const std::string path = outDir + "/frame" + std::to_string(frame) + ".png";
    if (!TOOL_writePng(path.c_str(), w, h, rgb.data())) {
        std::fprintf(stderr, "fevidplay: cannot write %s\n", path.c_str());
        failures++;
        return;
    }
    std::printf("frame %d shown: %s\n", frame, path.c_str());
    written++;
}

const char *soundState(int status)
{
    switch (status) {
    case 0: return "waiting";
    case 1: return "next";
    case 2: return "playing";
    case 3: return "ended";
    default: return "none";
    }
}

// Takes a strict list of numbers from 0 to 1000000. "3,10" inserts 3, moves at to 2, inserts 10
// and stops because no comma follows. After a false return, out may already hold the numbers
// before the bad one, so the caller gives up and does not use it.
bool parseList(const char *text, std::set<int> &out)
{
    std::string s = text;
    size_t at = 0;
    // The test lets at equal the length, so the empty item after a final comma is still looked at.
    // "3," therefore fails, and so does an empty text.
    while (at <= s.size()) {
        size_t comma = s.find(',', at);
        std::string item = s.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char *end = nullptr;
        long n = std::strtol(item.c_str(), &end, 10);
        // A character left over at end refuses items such as "12x". A number too large for long is
        // clamped by strtol to the largest long, which the upper limit then refuses.
        if (item.empty() || *end || n < 0 || n > 1000000)
            return false;
        out.insert((int)n);
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return !out.empty();
}

// The sound library on the device; SDL's disk driver when there is none.
bool startSound(std::vector<uint8_t> &heap)
{
    // The first attempt uses the driver SDL picks, and the second comes only after the disk driver
    // was put in SDL_AUDIODRIVER. If the user had set that variable already, the first failure is
    // final and the user's choice is left as it was.
    for (int attempt = 0; attempt < 2; attempt++) {
        SND_setoutput(SND_OUTPUT_DEVICE);
        SndOptions o;
        // The current options are read first so that just the rate and the channel count change
        // and the other fields keep their values.
        if (SND_getoptions(&o) >= 0) {
            o.rate = 22050;
            o.channels = 2;
            SND_setoptions(&o);
            // The library gets 204800 zeroed bytes to work in. The vector belongs to main, so the
            // block stays in place until SND_shutdown has run. A second attempt clears it again.
            heap.assign(204800, 0);
            if (SND_init(heap.data(), (int)heap.size(), 0) >= 0)
                return true;
        }
        if (attempt == 0 && !std::getenv("SDL_AUDIODRIVER")) {
            std::fprintf(stderr, "fevidplay: no sound device; SDL's disk driver takes the sound\n");
            setenv("SDL_AUDIODRIVER", "disk", 1);
            continue;
        }
        break;
    }
    std::fprintf(stderr, "fevidplay: the sound library did not start; the movie plays silently\n");
    return false;
}

} // namespace

// Exit codes are 0 for a good run, 1 when the set-up, the movie or a picture fails, and 2 for
// arguments that make no sense. All arguments are checked before any library is started, so those
// early returns have nothing to shut down.
int main(int argc, char **argv)
{
    int row = -1, layout = -1;
    std::string driver = "soft", game;
    bool trace = false;
    double seconds = 60;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Steps i onto the value, so the loop does not take it for an option on its next turn.
        // With no argument left it ends the program with code 2.
        auto value = [&]() -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "fevidplay: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--layout") {
            layout = std::atoi(value());
            if (layout < 0 || layout > 3) {
                std::fprintf(stderr, "fevidplay: layouts are 0..3\n");
                return 2;
            }
        } else if (a == "--driver") {
            driver = value();
        } else if (a == "--trace") {
            trace = true;
        } else if (a == "--shots") {
            if (!parseList(value(), wanted)) {
                std::fprintf(stderr, "fevidplay: --shots takes frame numbers N,N,...\n");
                return 2;
            }
        } else if (a == "--out") {
            outDir = value();
        } else if (a == "--seconds") {
            seconds = std::atof(value());
        } else if (a == "--game") {
            game = value();
        } else if (!a.empty() && a[0] != '-' && row < 0) {
            char *end = nullptr;
            long n = std::strtol(a.c_str(), &end, 10);
            if (*end || n < 0 || n >= FEVID_ROWS) {
                std::fprintf(stderr, "fevidplay: rows are 0..%d\n", FEVID_ROWS - 1);
                return 2;
            }
            // Once row is set, the branch's row < 0 test sends a second bare argument to the
            // unknown argument case.
            row = (int)n;
        } else {
            std::fprintf(stderr, "fevidplay: unknown argument %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (row < 0 || (driver != "null" && driver != "soft" && driver != "gl") || (!wanted.empty() && outDir.empty())) {
        usage(stderr);
        return 2;
    }
    // Refused before anything is opened, because the frame hook would have no picture to read.
    if (!wanted.empty() && driver == "null") {
        std::fprintf(stderr, "fevidplay: the null driver draws no pictures; --shots needs soft or gl\n");
        return 2;
    }
    if (game.empty())
        game = MATCHRUN_defaultGame(argv[0]);
    std::error_code ec;
    // The folder asked for is taken where it was asked for, before the run
    // moves into the game's folder.
    if (!outDir.empty())
        outDir = std::filesystem::absolute(outDir, ec).string();
    // From here on, relative paths such as data/video and karven/ are looked up in the game's
    // folder.
    std::filesystem::current_path(game, ec);
    if (ec || !std::filesystem::exists("data/video")) {
        std::fprintf(stderr, "fevidplay: no data/video in %s (run the build, or give --game)\n", game.c_str());
        return 1;
    }
    if (!outDir.empty())
        std::filesystem::create_directories(outDir, ec);
    // The gl driver needs a GL context: the offscreen video driver, even where
    // the dummy one was chosen.
    if (driver == "gl")
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    else
        setenv("SDL_VIDEODRIVER", "dummy", 0);

    // The block of 65536 bytes is handed to the configuration code and lives until main returns,
    // which covers all the calls below.
    std::vector<uint8_t> configBlock(1 << 16);
    CONFIG_init(200, configBlock.data(), (int)configBlock.size());
    FILESYS_init(0, 0, 0);
    ASYNCFILE_init(8, 0);
    TIMER_init(0);
    GAME_getHardwareInfo()->cpuMHz = 1000;
    const std::string module = std::filesystem::absolute("karven/" + driver + ".so").string();
    // The mode is opened only when the driver module was accepted, because the second call is
    // skipped if the first one fails. The module goes in by absolute path behind a "!".
    if (!KARVEN_setdriver(("!" + module).c_str()) || !KARVEN_openmode(640, 480, 32, 2, 1)) {
        std::fprintf(stderr, "fevidplay: cannot open 640x480x32 through the %s driver\n", driver.c_str());
        return 1;
    }
    std::vector<uint8_t> soundHeap;
    // Stays false when the library did not start. The later SND calls depend on it, and the movie
    // then plays without sound.
    const bool sound = startSound(soundHeap);
    AUDSYS_setCategoryVolume(FEVID_SOUNDCATEGORY, 100);

    // The screen: one video object, its hooks as the front end installs them.
    FEOBJ_initTypes(FEOBJ_TYPE_ROWS);
    // The type table has to exist before the video type goes into it, and the type has to be
    // registered before an object of it is made.
    FEOBJ_videoRegister();
    FEScreen screen{};
    FEObject *object = FEOBJ_video(&screen, nullptr);
    object->x = 160, object->y = 120, object->width = 320, object->height = 240;
    FEOBJ_send(object, FEMSG_INIT, 0, 0);
    FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_START, FEVID_start);
    FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_STOP, FEVID_stop);
    FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_DRAW, FEVID_update);
    FEVID_setlayout(layout);
    FEVID_setframehook(onFrame);

    // The hooks, the layout and the frame hook are in place before this message, so they already
    // apply when the movie starts.
    FEOBJ_send(object, FEOBJ_VIDEO_PLAY, 0, row);
    int result = 0;
    // A status of 0 means the movie is running. The same test shows a failed start here and the
    // end of the movie inside the loop.
    if (FEOBJ_send(object, FEOBJ_VIDEO_STATUS, 0, 0) != 0) {
        std::fprintf(stderr, "fevidplay: movie %d (%s) does not start\n", row, FEVID_name(row));
        result = 1;
    } else {
        FEVID_status st;
        FEVID_getstatus(&st);
        std::printf("movie %d: %s, %dx%d in %d x %d tiles, layout %d at (%g, %g) %g x %g, %s\n", row, FEVID_name(row),
                    st.width, st.height, st.columns, st.rows, st.layout, st.targetX, st.targetY, st.targetW,
                    st.targetH, sound && st.sound >= 0 ? "with sound" : "silent");
        const int64_t start = GetTickCount();
        int updates = 0, lastPhase = st.phase;
        // A pass runs the polled services, the sound and the window messages before it sends the
        // draw message, which goes through the draw hook to FEVID_update. The status is read after
        // that, so it describes the update just made.
        for (;;) {
            POLL_run(0);
            if (sound)
                SND_runservices(0); // the audio manager's polled service in the game
            GRAPH_pump();
            FEOBJ_send(object, FEMSG_OBJDRAW, 0, 0);
            updates++;
            if (FEOBJ_send(object, FEOBJ_VIDEO_STATUS, 0, 0) != 0) {
                std::printf("update %d: finished\n", updates);
                break;
            }
            FEVID_getstatus(&st);
            if (trace)
                std::printf("update %d: phase %d decoded %d shown %d dropped %d skipped %d now %lld lead %lld "
                            "drift %d sound %s %d\n",
                            updates, st.phase, st.decoded, st.shown, st.dropped, st.skipped, (long long)st.now,
                            (long long)st.lead, st.drift, soundState(st.itemStatus), st.itemMs);
            // A looping movie does not report an end through its status. The step from the
            // finished phase back to the fill phase gives it away, which is why lastPhase has to
            // hold the phase of the pass before.
            if (lastPhase == FEVID_PHASE_FINISHED && st.phase == FEVID_PHASE_FILL) {
                std::printf("update %d: the movie starts again; the run ends\n", updates);
                break;
            }
            lastPhase = st.phase;
            // Tick counts are milliseconds, so the default of 60 seconds stops the run once more
            // than 60000 have passed.
            if ((double)(GetTickCount() - start) > seconds * 1000) {
                std::printf("update %d: %g seconds passed\n", updates, seconds);
                break;
            }
            // The pause keeps the loop near 100 passes a second at the most, so that it does not
            // take a whole processor while it waits for the next frame.
            THREAD_sleep(10);
        }
        FEVID_getstatus(&st);
        std::printf("movie %d: %d decoded, %d shown, %d dropped, %d skipped\n", row, st.decoded, st.shown, st.dropped,
                    st.skipped);
        if (!wanted.empty() && written == 0)
            result = 1;
    }
    // The shutdown also runs for a movie that did not start. The object is stopped and destroyed
    // while its type, the player and the driver are still there, and those are closed after it.
    FEOBJ_send(object, FEOBJ_VIDEO_STOP, 0, 0);
    FEOBJ_send(object, FEMSG_DESTROY, 0, 0);
    FEVID_close();
    if (sound)
        SND_shutdown();
    FEOBJ_purgeTypes();
    KARVEN_shutdown();
    KARVEN_closewindow(1);
    KARVEN_setdriver(nullptr);
    if (GRAPH_gethwnd())
        GRAPH_close();
    TIMER_shutdown();
    return result || failures ? 1 : 0;
}
