// The spine of the program: the order in which every service starts, the
// top-level loop that alternates the front end and the match, the enter and
// leave sequences of both halves, and the orderly exit. Later services rely
// on earlier ones, so the order here is exact.
#include "shell/game.h"

#include "cmn/asyncfile.h"
#include "cmn/big.h"
#include "cmn/blit.h"
#include "cmn/config.h"
#include "cmn/filesys.h"
#include "cmn/fm.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/shape.h"
#include "cmn/texpage.h"
#include "cmn/window.h"
#include "data/db.h"
#include "data/feio.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/fescr.h"
#include "frontend/render/fevid.h"
#include "frontend/flag.h"
#include "frontend/prim.h"
#include "match/actor.h"
#include "match/pitch.h"
#include "match/posecap.h"
#include "match/rules/formation.h"
#include "frontend/fenet.h"
#include "netplay/mmlaunch.h"
#include "netplay/netplay.h"
#include "pc/cpu.h"
#include "pc/karven.h"
#include "pc/lowtimer.h"
#include "pc/sys.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "presentation/camera.h"
#include "presentation/chore.h"
#include "presentation/popup.h"
#include "render/ber.h"
#include "shell/befile.h"
#include "shell/datapath.h"
#include "shell/display.h"
#include "shell/event.h"
#include "shell/frameloop.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/session.h"
#include "shell/stepclock.h"
#include "sound/audloop.h"
#include "sound/audmus.h"
#include "sound/audspc.h"
#include "sound/audsys.h"
#include "sound/srm.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Pool sizes; the compiled-in values are always overwritten by the start-up.
int feTempPoolBytes = 2560000;
int matchTempPoolBytes = 460800;
constexpr int FE_TEMP_POOL_BYTES = 6291456;
constexpr int MATCH_TEMP_POOL_BYTES = 1024000;
constexpr int FE_PERM_POOL_BYTES = 174080;
constexpr int SOUND_HEAP_BYTES = 262144;
constexpr int REPLAY_BUFFER_BYTES = 389120;

const char *const FE_PATH_LAYOUTS = "data\\cmn\\fe\\";
const char *const FE_PATH_ART = "data\\feart\\";
const char *const FE_PATH_USER = "user\\";
const char *const MATCH_PATH_ART = "data\\beart\\";

// The configuration store lives in one static block for the whole run.
constexpr int CONFIG_ENTRIES = 400;
constexpr int CONFIG_BYTES = 0x12000;
alignas(16) uint8_t configBlock[CONFIG_BYTES];

int argCount;
char **argValues;

bool firstFrontEndEntry = true;
bool firstMatchEntry = true; // the demo splash pictures show once
bool imeDetached = false;
int matchDisplayEntries = 0;
int matchesPlayed = 0;
int threadsAtExit = 0;
void *matchData[5];
constexpr int MATCHDATA_MOTION = 0; // the match data-file table's motion bank row
constexpr int MATCHDATA_FORMATION_ROW = 4; // and its formation data's

void (*traceHook)(const char *call);

// Reports a call into another module to the start-up trace, then makes it.
#define T(fn, ...) (traceHook ? traceHook(#fn "(" #__VA_ARGS__ ")") : (void)0, fn(__VA_ARGS__))

int configFlag(const char *name)
{
    return CONFIG_getint(name);
}

void installFileHooks()
{
    T(FERES_setLoadHook, 0, DATAPATH_hookLoad);
    T(FERES_setLoadHook, 1, DATAPATH_hookLoadUnpack);
    T(FERES_setLoadIntoHook, 0, DATAPATH_hookLoadInto);
    T(FERES_setLoadIntoHook, 1, DATAPATH_hookLoadUnpackInto);
    T(FERES_setSizeHook, DATAPATH_hookSize);
    T(FERES_setExistsHook, DATAPATH_hookExists);
    T(DATAPATH_asyncReset);
    T(FERES_setAsyncHooks, DATAPATH_asyncLoad, DATAPATH_asyncCancel);
}

} // namespace

int GAME_loadIniArchive()
{
    int size = 0;
    void *archive = T(DATAPATH_loadFileSize, "data\\cmn\\ini.big", 0, &size);
    if (!archive)
        return GAME_INI_MISSING;
    // One check of the whole archive before any member is read; a refused
    // archive gives nothing to the store.
    const int read = size > 0 ? CONFIG_parsearchive(archive, (size_t)size, nullptr) : -1;
    T(DATAPATH_freeFile, archive);
    return read < 0 ? GAME_INI_DAMAGED : GAME_INI_LOADED;
}

namespace {

void checkDesktopDepth()
{
    int depth = T(DISPLAY_checkDesktopDepth, 8);
    if (depth > 0 && depth < 8) {
        GAME_messageBox(nullptr, GAME_startupMessage(2, -1), GAME_BOX_OK, GAME_BOX_KIND_FATAL);
        SYS_exit(GAME_EXIT_FAILURE);
    }
}

void checkMemory()
{
    while (!T(GAME_checkMemory, 100)) {
        char text[1024];
        const int numbers[2] = {2001, 100};
        GAME_formatNumbers(text, sizeof text, GAME_startupMessage(3, -1), numbers, 2);
        int answer = GAME_messageBox(nullptr, text, GAME_BOX_ABORTRETRYIGNORE, GAME_BOX_KIND_ABORTENDS);
        if (answer == GAME_ANSWER_ABORT)
            SYS_exit(GAME_EXIT_FAILURE);
        if (answer != GAME_ANSWER_RETRY)
            break;
    }
}

} // namespace

void GAME_setTrace(void (*trace)(const char *call))
{
    traceHook = trace;
}

void *GAME_matchData(int entry)
{
    return entry >= 0 && entry < 5 ? matchData[entry] : nullptr;
}

size_t GAME_matchDataSize(int entry)
{
    const BEFILE_entry *e = entry >= 0 && entry < 5 && matchData[entry] ? BEFILE_getEntry(entry) : nullptr;
    if (!e || !e->image || e->imageSize <= 0)
        return 0;
    const size_t skip = (size_t)(static_cast<const uint8_t *>(matchData[entry]) - e->image);
    return skip < (size_t)e->imageSize ? (size_t)e->imageSize - skip : 0;
}

int GAME_matchesPlayed()
{
    return matchesPlayed;
}

void GAME_setArguments(int argc, char **argv)
{
    // The program's own name is not a setting.
    argCount = argc > 0 ? argc - 1 : 0;
    argValues = argc > 0 ? argv + 1 : argv;
}

namespace {

void usage(FILE *out)
{
    std::fputs("usage: kavo2002 [-KEY=value | -KEY] ...\n"
               "Plays the game. Any setting is given as -KEY=value (-KEY for 1); the command line wins\n"
               "over soccer.ini beside the executable, which wins over the game's own ini files.\n"
               "Useful keys:\n"
               "  -SKIP_FE=1               no menus: a quick match between HOME_TEAM and AWAY_TEAM\n"
               "  -HOME_TEAM=n -AWAY_TEAM=n the quick match's teams (default 11 and 1)\n"
               "  -EXIT_AFTER_MATCHES=n    end after n matches played to their end\n"
               "  -SIDE_SELECT=hha         with SKIP_FE: a local controller per letter (h home, a away)\n"
               "  -OPTIONS/HALF_MINUTES=n  and the other OPTIONS/... keys: quick-match settings\n"
               "  -DEMO_MODE=1             attract mode: quick matches in a loop\n"
               "  -WINDOWED=1              in a window instead of full screen\n"
               "  -RESOLUTION=WxHxB        the match's screen mode\n"
               "  -3D=name                 the 3D driver: gl, soft or null\n"
               "  -SUPER_SOAK_QUICK_GAME=1 both halves last 10 clock seconds\n"
               "The environment's PRINT_CHANNEL (e.g. all,-memory) chooses the messages shown.\n"
               "Exit status: 0 played or quit, 1 broken install or a match that could not start\n"
               "without the menus, 70 a fault of the program, 75 another copy is running,\n"
               "128+N ended by signal N (INT, TERM).\n",
               out);
}

} // namespace

int GAME_main(int argc, char **argv)
{
    for (int i = 1; i < argc; i++)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "-?")) {
            usage(stdout);
            return 0;
        }
    GAME_setArguments(argc, argv);
    GAME_run();
}

void GAME_run()
{
    GAME_initSystem();
    FE_startup();
    GAME_loadAdboards();
    int quit = 0;
    int status = 0;
    while (!quit && !SYS_signalled()) {
        FE_enter();
        quit = FE_run();
        FE_leave();
        if (quit)
            break;
        BE_enter();
        quit = BE_run();
        BE_leave();
        if (SESSION_startFailed() && CONFIG_getint("SKIP_FE") == 1) {
            // Without the menus there is nothing to go back to: the
            // program ends and says why (the refused file was named).
            PRINT_print(PRINT_ALERT, "GAME_run - the match could not start and there is no front end; ending\n");
            status = GAME_EXIT_FAILURE;
            break;
        }
        if (SESSION_matchCompleted() && !SYS_signalled())
            matchesPlayed++;
        int stopAfter = CONFIG_getint("EXIT_AFTER_MATCHES");
        if (stopAfter > 0 && matchesPlayed >= stopAfter)
            quit = 1;
    }
    GAME_purgeAdboards();
    FE_purge();
    if (SYS_signalled()) {
        PRINT_print(PRINT_ALERT, "GAME_run - ended by signal %d\n", SYS_signalled());
        status = 128 + SYS_signalled();
    }
    std::printf("kavo2002: %d match%s played\n", matchesPlayed, matchesPlayed == 1 ? "" : "es");
    std::fflush(stdout);
    GAME_exit(status);
}

void GAME_initSystem()
{
    // Every way out stops the worker threads before anything is freed; an
    // interrupt or terminate signal ends the game through the same exit.
    SYS_setstop(GAME_stopThreads);
    SYS_catchsignals();
    // The processor clock takes a second to measure: it is measured on a
    // thread of its own from here, while the start-up goes on, and taken
    // when first read (the hardware record).
    CPU_detectinbackground();
    // Step 1: a second copy hands over to the running one and ends (with
    // SYS_EXIT_RUNNING).
    T(SYS_singleinstance, GAME_WINDOW_TITLE);
    feTempPoolBytes = FE_TEMP_POOL_BYTES;
    matchTempPoolBytes = MATCH_TEMP_POOL_BYTES;
    T(CONFIG_init, CONFIG_ENTRIES, configBlock, CONFIG_BYTES);
    CONFIG_setint("AUDIO", 1);
    CONFIG_setint("VIDEO", 1);
    // The command line first, so that its switches act on the checks below.
    T(CONFIG_parseargs, argCount, argValues, nullptr);
    checkDesktopDepth();
    checkMemory();
    GAME_startPlatform();
    T(DATAPATH_init);
    T(GAME_readHardwareInfo);
    // The tuning has no defaults in the code: without a sound ini archive
    // the install is broken, and start-up stops here rather than at the
    // first tuning value the match misses.
    const int iniArchive = GAME_loadIniArchive();
    if (iniArchive != GAME_INI_LOADED)
        GAME_installFailure("data\\cmn\\ini.big", iniArchive == GAME_INI_MISSING ? "is missing" : "is damaged");
    CONFIG_setoutside(1);
    T(CONFIG_parsefile, "soccer.ini", nullptr);
    CONFIG_setoutside(0);
    // The command line again, so that it wins over every file.
    T(CONFIG_parseargs, argCount, argValues, nullptr);
    if (iniArchive == GAME_INI_LOADED)
        T(CONFIG_skipinifiles, 1);
    // Report pitch sizes the match could not use (it falls back to the
    // standard pitch for them).
    PITCH_checkConfig();
    T(SYS_atexit, GAME_atExit);
}

void GAME_startPlatform()
{
    T(DISPLAY_chooseDriver);
    T(DISPLAY_initModes);
    T(PRINT_init);
    T(THREAD_init, 0);
    // The heap grows with the match display mode.
    int width = 640, height = 480, bits = 16;
    DISPLAY_getMode(1, &width, &height, &bits);
    T(MEM_init, width * height * bits * 2 / 8 + 21577216);
    T(TIMER_init, 0);
    T(FILESYS_init, 0, 0, 0);
    T(ASYNCFILE_init, 8, 0);
}

void GAME_stopPlatform()
{
    T(DISPLAY_setInactive);
    T(ASYNCFILE_shutdown);
    for (int heap = 1; heap < 16; heap++)
        MEM_killheap(heap);
}

int GAME_threadsAtExit()
{
    return threadsAtExit;
}

void GAME_stopThreads()
{
    // The sound system's mixer and streams, the tick and pacer threads of
    // the timer, the secondary timer, the asynchronous requests and the
    // file devices' threads: every one stopped and joined.
    T(AUDSYS_shutdown);
    T(TIMER_shutdown);
    T(LOWTIMER_shutdown);
    T(ASYNCFILE_shutdown);
    T(FILESYS_shutdown);
}

void GAME_atExit()
{
    // No other thread may run once the handlers start to free the store and
    // the heaps: the worker threads stop first.
    GAME_stopThreads();
    threadsAtExit = THREAD_running();
    if (threadsAtExit)
        PRINT_print(PRINT_ALERT, "GAME_atExit - %d threads still running at exit\n", threadsAtExit);
    T(MMLAUNCH_shutdown);
    T(CONFIG_shutdown);
    T(AUDSYS_shutdown);
    T(DATAPATH_disable);
    GAME_stopPlatform();
    // The input method needs no giving back on this platform: text input is
    // the window layer's, and it ends with the window.
    imeDetached = false;
}

void GAME_exit(int status)
{
    SYS_exit(status);
}

void FE_startup()
{
    // The first entry after start-up plays the opening video (or the screen
    // asked for by name); later entries come back from a match.
    firstFrontEndEntry = true;
    MATCHSETUP_init(); // the selection starts empty, as in a fresh process
    int language = CONFIG_getint("LANGUAGE_ID");
    if (language < 0 || language >= DATAPATH_LANGUAGES) {
        PRINT_print(PRINT_ALERT, "LANGUAGE_ID = %d names no language; English is used\n", language);
        language = 0;
    }
    if (CONFIG_getint("DEMO_MODE"))
        CONFIG_setint("SKIP_FE", 1);
    T(FE_setSpecialLegal, CONFIG_getint("SPECIAL_LEGAL_SCREEN"));
    T(SRM_init);
    if (CONFIG_getint("AUDIO")) {
        T(AUDSYS_initOptions);
        T(AUDSYS_init, SOUND_HEAP_BYTES);
    }
    T(OPTIONS_init);
    T(OPTIONS_setLanguageDefault, language);
    T(OPTIONS_setStartupLanguage, language);
    T(OPTIONS_setDefaults, OPTIONS_getCurrent(), 0);
    T(FEIO_init);
    T(NETPLAY_service, NETPLAY_OP_START, nullptr, 0);
    T(DB_initHeap);
    T(TM_initHeap);
    T(FEIO_importLink);
    T(FERES_init, FE_PERM_POOL_BYTES, FE_PATH_LAYOUTS, FE_PATH_ART, FE_PATH_USER);
    installFileHooks();
    if (CONFIG_getint("VIDEO"))
        T(FLAG_setHooks);
    T(TEXT_init, language);
    T(PADS_service, 0, nullptr, 0);
    T(FE_seedRandom);
    T(FE_setFirstRun);
    T(TEXT_loadStartupData);
}

void FE_purge()
{
    T(PADS_service, 1, nullptr, 0);
    T(TEXT_shutdown);
    T(FERES_purge);
    if (FETM_getContext())
        T(FETM_purgeCup);
    T(TM_purgeHeap);
    T(DB_purgeHeap);
    T(NETPLAY_service, NETPLAY_OP_STOP, nullptr, 0);
    T(FEIO_purge);
    T(AUDSYS_shutdown);
    T(SRM_shutdown);
}

void GAME_loadAdboards()
{
    T(AUDLOOP_init);
    T(CONFIG_parsefile, "data\\cmn\\be\\adboard.ini", nullptr);
}

void GAME_purgeAdboards()
{
    T(AUDLOOP_purge);
}

void FE_enter()
{
    T(FERES_setPath, 0, FE_PATH_ART);
    GAME_enterFrontEndDisplay();
    T(AUDLOOP_load);
    GameOptions *current = OPTIONS_getCurrent();
    if (configFlag("SKIP_FE")) {
        T(OPTIONS_setDefaults, current, 0);
        T(FE_installAudioHooks);
        T(FE_applyAudioLevels, current);
        T(FER_loadPrefs);
        return;
    }
    T(OPTIONS_setCurrent, 0);
    current = OPTIONS_getCurrent();
    T(FER_setBEMode, 0);
    T(FER_init);
    T(FER_loadPrefs);
    T(TEXT_refreshFonts);
    T(TEXT_loadDatabaseImages);
    T(FERES_initTemp, feTempPoolBytes);
    T(FE_initCore, 0);
    T(FE_registerScreens);
    if (OPTIONS_getGameMode(current) == 1)
        T(FESCR_restorePair);
    T(FE_installAudioHooks);
    T(FE_applyAudioLevels, current);
    T(PADS_service, 6, nullptr, 0);
    if (!configFlag("SKIP_FE"))
        T(FETM_init);
    if (firstFrontEndEntry) {
        firstFrontEndEntry = false;
        if (MMLAUNCH_getState() == 2) {
            MMLAUNCH_setState(3);
            T(FE_gotoScreen, "fload", 0);
        } else {
            T(FESCR_fevideo_start, 0);
        }
        if (CONFIG_exists("FE_SCREEN")) {
            const char *screen = CONFIG_getstring("FE_SCREEN");
            if (screen) {
                T(FE_gotoScreen, screen, 0);
                // A screen asked for by name is something to show even
                // where no screens are registered.
                T(FE_setExitCode, 0);
            }
        }
        (void)CONFIG_getint("SKIP_FEDEBUGGER"); // read, and has no effect
    } else if (!configFlag("SKIP_FE")) {
        T(FETM_resume, SESSION_matchCompleted());
    }
    T(STEPCLOCK_start);
    if (FENET_service(22, nullptr, 0))
        T(FE_gotoScreen, "matchsel", 0);
    T(GAME_applyOptions, current);
}

int FE_runFrame()
{
    GAME_pollLauncher();
    POLL_run(0);
    SRM_update();
    POLL_run(0);
    AUDMUS_update();
    STEPCLOCK_sample();
    int ticks = 0;
    while (ticks < 5 && PADS_service(3, nullptr, 0)) {
        FE_update();
        POLL_run(0);
        ticks++;
        if (FE_getExitCode() != 0)
            break;
    }
    if (ticks > 0) {
        DISPLAY_checkFocus();
        if (!DISPLAY_isInactive()) {
            bool video = FE_isAttractVideoPlaying() != 0;
            if (!video)
                FER_beginFrame();
            // The screens draw in order, back to front: whatever depth state
            // the display set-up left, a later draw covers an earlier one.
            KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 0);
            FE_draw(0);
            POLL_run(0);
            if (!video)
                FER_endFrame();
        }
    }
    return ticks;
}

int FE_run()
{
    if (CONFIG_getint("SKIP_FE") == 1)
        return 0;
    T(NETPLAY_service, NETPLAY_OP_BARRIER, nullptr, 0);
    while (FE_getExitCode() == 0 && !SYS_signalled())
        FE_runFrame();
    return FE_getExitCode() == 1 || SYS_signalled() ? 1 : 0;
}

void GAME_claimSides()
{
    if (!CONFIG_exists("SIDE_SELECT"))
        return;
    const char *sides = CONFIG_getstring("SIDE_SELECT");
    if (!sides)
        return;
    int used = 0;
    for (const char *p = sides; *p; p++) {
        int side = *p == 'h' ? 0 : *p == 'a' ? 1 : -1;
        if (side < 0)
            continue;
        if (traceHook) {
            char call[64];
            std::snprintf(call, sizeof call, "PADS_claimLocal(%d, %d)", side, used);
            traceHook(call);
        }
        PADS_claimLocal(side, used++);
    }
}

void FE_leave()
{
    if (configFlag("SKIP_FE")) {
        GAME_setupQuickMatch();
        GAME_claimSides();
        GAME_leaveFrontEndDisplay();
        return;
    }
    T(TEXT_freeDatabaseImages);
    T(STEPCLOCK_stop);
    T(FEVID_close);
    T(FE_purgeCore);
    T(FER_purge);
    T(FERES_purgeTemp);
    T(OPTIONS_commitToMatch);
    T(OPTIONS_setCurrent, 1);
    if (CONFIG_getint("SKIP_FE") == 1) {
        GAME_setupQuickMatch();
        GAME_claimSides();
    }
    GAME_leaveFrontEndDisplay();
}

namespace {

// A whole-number setting of the quick match, read for use: absent leaves
// *out as it is; a value that is not a whole number is refused, and one
// outside low..high is clamped, each with a message naming the key.
bool readSetting(const char *key, int low, int high, int *out)
{
    if (!CONFIG_exists(key))
        return false;
    if (CONFIG_gettype(key) != CONFIG_TYPE_INT) {
        PRINT_print(PRINT_ALERT, "%s is not a whole number; it is ignored\n", key);
        return false;
    }
    const int value = CONFIG_getint(key);
    if (value < low || value > high) {
        const int used = value < low ? low : high;
        PRINT_print(PRINT_ALERT, "%s = %d is outside %d..%d; %d is used\n", key, value, low, high, used);
        *out = used;
        return true;
    }
    *out = value;
    return true;
}

// A side of the quick match from the team a key names, or from the default
// team when the key names no team of the database.
int buildQuickSide(int side, const char *key, int fallback)
{
    int team = fallback;
    if (CONFIG_exists(key)) {
        if (CONFIG_gettype(key) != CONFIG_TYPE_INT)
            PRINT_print(PRINT_ALERT, "%s is not a team number; team %d plays\n", key, fallback);
        else
            team = CONFIG_getint(key);
    }
    if (traceHook) {
        char call[64];
        std::snprintf(call, sizeof call, "MATCHSETUP_buildSide(%d, %s)", side, side ? "away" : "home");
        traceHook(call);
    }
    if (MATCHSETUP_buildSide(side, team) == 1)
        return team;
    if (team == fallback)
        return 0;
    PRINT_print(PRINT_ALERT, "%s = %d names no team; team %d plays\n", key, team, fallback);
    return MATCHSETUP_buildSide(side, fallback) == 1 ? fallback : 0;
}

} // namespace

void GAME_setupQuickMatch()
{
    GameOptions *current = OPTIONS_getCurrent();
    T(MATCHSETUP_setDefaultOptions);
    const int home = buildQuickSide(0, "HOME_TEAM", 11);
    const int away = buildQuickSide(1, "AWAY_TEAM", 1);
    if (home && away) {
        // One narrow buffer at a time: the two names are printed in turn.
        std::printf("Quick match: %s (%d, %d players)", TEXT_narrow(MATCHSETUP_sides[0].team.name), home,
                    (int)MATCHSETUP_sides[0].squadCount);
        std::printf(" v %s (%d, %d players)\n", TEXT_narrow(MATCHSETUP_sides[1].team.name), away,
                    (int)MATCHSETUP_sides[1].squadCount);
        std::fflush(stdout);
    }
    // Each key with the range its setting can take: the half length sizes
    // the periods, the others pick table rows.
    static const struct {
        const char *key;
        void (*set)(GameOptions *, int);
        int low, high;
    } keys[] = {
        {"OPTIONS/HALF_MINUTES", OPTIONS_setHalfMinutes, 1, OPTIONS_MAX_HALF_MINUTES},
        {"OPTIONS/DIFFICULTY", OPTIONS_setDifficulty, 0, 2},
        {"OPTIONS/GAME_SPEED", OPTIONS_setGameSpeed, 0, 3},
        {"OPTIONS/BOOKINGS", OPTIONS_setBookings, 0, 1},
        {"OPTIONS/INJURIES", OPTIONS_setInjuries, 0, 1},
        {"OPTIONS/OFFSIDES", OPTIONS_setOffsides, 0, 1},
        {"OPTIONS/STADIUM", OPTIONS_setStadium, 0, 5},
        {"OPTIONS/TIME", OPTIONS_setTimeOfDay, 0, 2},
        {"OPTIONS/WEATHER", OPTIONS_setWeather, 0, 2},
        {"OPTIONS/CAMERA", OPTIONS_setCamera, 0, 7},
        {"OPTIONS/TIME_DISPLAY", OPTIONS_setTimeDisplay, 0, 1},
        {"OPTIONS/SCORE_DISPLAY", OPTIONS_setScoreDisplay, 0, 1},
        {"OPTIONS/INDICATORS", OPTIONS_setIndicators, 0, 1},
        {"OPTIONS/SFXMIX", OPTIONS_setSfxMix, 0, 3},
        // The match's rules: a level match goes on to extra time and
        // penalties with any tie-break but 0 (the quick match has 3); the
        // winner flag shortens the extra time; the stop-clock stands the
        // clock still at every dead ball.
        {"OPTIONS/TIE_BREAK", OPTIONS_setTieBreak, 0, 5},
        {"OPTIONS/NEEDS_WINNER", OPTIONS_setNeedsWinner, 0, 1},
        {"OPTIONS/STOP_CLOCK", OPTIONS_setStopClock, 0, 1},
        {"OPTIONS/STRICTNESS", OPTIONS_setRefereeStrictness, 0, 10},
    };
    for (const auto &k : keys) {
        int value = 0;
        if (readSetting(k.key, k.low, k.high, &value)) {
            if (traceHook)
                traceHook(k.key);
            k.set(current, value);
        }
    }
    T(FE_applyAudioLevels, current);
    T(GAME_applyOptions, current);
}

void BE_enter()
{
    GAME_enterMatchDisplay();
    if (CONFIG_getint("DEMO_MODE")) {
        if (firstMatchEntry) {
            GAME_showPicture("ovsp", 180, 0);
            GAME_showPicture("legl", 240, 0);
            GAME_showPicture("leg2", 240, 0);
        }
        GAME_showPicture("titl", -1, 1);
        GAME_showPicture("load", 1, 0);
    }
    firstMatchEntry = false;
    T(AUDLOOP_start);
    T(PRIM_init);
    GAME_drawLoadingBar(0.05f);
    T(FER_setBEMode, 1);
    T(FERES_initTemp, matchTempPoolBytes);
    T(FERES_setPath, 0, MATCH_PATH_ART);
    T(FER_init);
    T(FE_initCore, 1);
    GAME_drawLoadingBar(0.1f);
    T(GAME_applyOptions, OPTIONS_getCurrent());
    T(FE_installMatchSoundHook);
    T(TEXT_refreshFonts);
    GAME_drawLoadingBar(0.15f);
    T(EVENT_subscribeMatch);
    T(SESSION_clearNetMessage);
    T(SESSION_initAI);
    GAME_drawLoadingBar(0.2f);
    T(SESSION_initReplay, REPLAY_BUFFER_BYTES);
    T(POSECAP_init);
    T(CAMERA_init, matchData[2]);
    T(CHORE_init, matchData[3], 1);
    T(SESSION_registerCutScenes);
    T(SESSION_registerPauseScreens);
    GAME_drawLoadingBar(0.3f);
    T(POPUP_load);
    T(BER_initGoalNets, 1.0f);
    GAME_drawLoadingBar(0.35f);
    T(SESSION_start, 0);
    T(SESSION_initControllers);
    GAME_drawLoadingBar(0.43f);
    T(AUDSPC_load, 0);
    GAME_drawLoadingBar(0.5f);
    T(BER_setupMatchObjects);
    GAME_drawLoadingBar(0.75f);
    GAME_drawLoadingBar(0.8f);
    T(BER_nameSceneFiles);
    GAME_drawLoadingBar(0.83f);
    T(BEFILE_loadGroup, 2);
    GAME_drawLoadingBar(0.9f);
    T(BEFILE_loadGroup, 1);
    GAME_drawLoadingBar(0.95f);
    T(BER_buildScene);
    GAME_drawLoadingBar(0.98f);
    T(BER_finishScene);
    T(BEFILE_unloadGroup, 2);
    T(NETPLAY_service, NETPLAY_OP_BARRIER, nullptr, 0);
    GAME_drawLoadingBar(1.0f);
    T(DISPLAY_setMode, 1);
    T(BER_initRenderState);
    T(STEPCLOCK_start);
    T(FERES_openPauseArchive);
    T(AUDLOOP_stop);
}

void BE_leave()
{
    T(STEPCLOCK_stop);
    T(SESSION_purgeAI);
    T(SESSION_purgeReplay);
    T(CAMERA_purge);
    T(SESSION_unregisterCutScenes);
    T(SESSION_purgePopups);
    T(CHORE_purge);
    T(BER_freeScene);
    T(FERES_closePauseArchive);
    T(FE_purgeCore);
    T(FER_purge);
    T(FERES_purgeTemp);
    if (CONFIG_getint("DEMO_MODE"))
        GAME_showPicture("sell", 600, 1);
    GAME_leaveMatchDisplay();
}

void BE_enterSimulation()
{
    GAME_loadMatchData();
    T(FE_initCore, 1);
    T(GAME_applyOptions, OPTIONS_getCurrent());
    T(EVENT_subscribeMatch);
    T(SESSION_clearNetMessage);
    T(SESSION_initAI);
    T(SESSION_initReplay, REPLAY_BUFFER_BYTES);
    T(POSECAP_init);
    T(POSECAP_setPoses, 0); // nothing draws the figures
    T(CHORE_init, matchData[3], 1);
    T(SESSION_registerCutScenes);
    T(SESSION_registerPauseScreens);
    T(POPUP_load);
    T(SESSION_start, 0);
    T(SESSION_initControllers);
    T(NETPLAY_service, NETPLAY_OP_BARRIER, nullptr, 0);
    T(STEPCLOCK_start);
}

void BE_leaveSimulation()
{
    T(STEPCLOCK_stop);
    T(SESSION_purgeAI);
    T(SESSION_purgeReplay);
    T(SESSION_unregisterCutScenes);
    T(SESSION_purgePopups);
    T(CHORE_purge);
    T(FE_purgeCore);
    GAME_unloadMatchData();
}

bool GAME_startSimulation(int timerRate)
{
    SYS_setstop(GAME_stopThreads);
    T(CONFIG_init, CONFIG_ENTRIES, configBlock, CONFIG_BYTES);
    T(PRINT_init);
    T(THREAD_init, 0);
    T(MEM_init, 640 * 480 * 16 * 2 / 8 + 21577216);
    // The timer runs by hand (no thread and no clock), or for real.
    if (timerRate > 0)
        T(TIMER_init, timerRate);
    else
        T(TIMER_testMode, 1);
    T(FILESYS_init, 0, 0, 0);
    T(DATAPATH_init);
    if (GAME_loadIniArchive() != GAME_INI_LOADED) {
        PRINT_print(PRINT_ALERT, "data\\cmn\\ini.big is missing or damaged\n");
        return false;
    }
    T(CONFIG_skipinifiles, 1);
    PITCH_checkConfig();
    T(OPTIONS_init);
    T(OPTIONS_setDefaults, OPTIONS_getCurrent(), 0);
    T(NETPLAY_service, NETPLAY_OP_START, nullptr, 0);
    T(DB_initHeap);
    T(TEXT_init, 0);
    T(PADS_service, 0, nullptr, 0);
    // The front end's step-clock rates, which the match starts from.
    T(STEPCLOCK_setTicksPerStep, 2);
    T(STEPCLOCK_setStepRate, 30);
    T(STEPCLOCK_setInputRate, 30);
    return true;
}

int GAME_setupSimulatedMatch(int home, int away)
{
    T(MATCHSETUP_setDefaultOptions);
    if (T(MATCHSETUP_buildSide, 0, home) != 1 || T(MATCHSETUP_buildSide, 1, away) != 1)
        return 0;
    T(GAME_applyOptions, OPTIONS_getCurrent());
    GAME_claimSides();
    return 1;
}

void GAME_enterFrontEndDisplay()
{
    T(DISPLAY_setMode, 0);
    T(FM_init, 5, 25, 1);
    T(TEXPAGE_init, 100, 1500);
    T(FER_initDRAMWindow);
    T(FER_setOrigin, 0.0f, 0.0f);
    T(OPTIONS_setFrontEndStarted, 1);
    T(MMLAUNCH_init);
    // The front end steps at 30 per second, 2 timer ticks a step.
    T(STEPCLOCK_setTicksPerStep, 2);
    T(STEPCLOCK_setStepRate, 30);
    T(STEPCLOCK_setInputRate, 30);
    imeDetached = true;
}

void GAME_leaveFrontEndDisplay()
{
    // The match-up channel is kept through the match: the client's stop
    // must reach it and the outcome goes back when it is over. It is
    // closed at the exit.
    T(TEXPAGE_purge);
    T(FER_purgeDRAMWindow);
    T(FM_purge);
}

void GAME_enterMatchDisplay()
{
    matchDisplayEntries++;
    T(DISPLAY_applyModeSize, 1);
    T(FER_initDRAMWindow);
    GAME_loadMatchData();
    T(FM_init, 5, 25, 1);
    // The pause pages' frozen picture takes a page for every 256 x 256 tile
    // of the screen, on top of the scene's hundred.
    const int snapshotPages = ((KARVEN_screenwidth() + 255) / 256) * ((KARVEN_screenheight() + 255) / 256);
    T(TEXPAGE_init, 100 + snapshotPages, 1500);
}

namespace {

// The motion bank is checked once, before anything plays with it: a bank
// that lacks clips of the animation table, or whose archive is damaged, is
// a broken install.
void checkMotionBank()
{
    char file[BEFILE_DIRSIZE + BEFILE_NAMESIZE + 2];
    BEFILE_rowPath(MATCHDATA_MOTION, file, sizeof file);
    // A bank not loaded was named with what was wrong as the table loaded.
    char reason[128] = "could not be loaded";
    if (matchData[MATCHDATA_MOTION] &&
        ACTOR_checkBank(matchData[MATCHDATA_MOTION], GAME_matchDataSize(MATCHDATA_MOTION), reason, sizeof reason))
        return;
    GAME_installFailure(file, reason);
    // Only where the box functions were replaced does the start go on, and
    // then without the bank.
    matchData[MATCHDATA_MOTION] = nullptr;
}

// No match plays without its formation data: a missing or short file is a
// broken install too.
void checkFormationData()
{
    const size_t bytes = matchData[MATCHDATA_FORMATION_ROW] ? GAME_matchDataSize(MATCHDATA_FORMATION_ROW) : 0;
    if (bytes >= (size_t)FORMATION_DATA_BYTES)
        return;
    char file[BEFILE_DIRSIZE + BEFILE_NAMESIZE + 2];
    BEFILE_rowPath(MATCHDATA_FORMATION_ROW, file, sizeof file);
    char reason[96];
    std::snprintf(reason, sizeof reason, "is missing or short (%zu of %d bytes)", bytes, FORMATION_DATA_BYTES);
    GAME_installFailure(file, reason);
}

} // namespace

void GAME_loadMatchData()
{
    T(BEFILE_useDefaultTable);
    T(BEFILE_loadGroup, 0);
    for (int entry = 0; entry < 5; entry++)
        matchData[entry] = BEFILE_getData(entry);
    checkMotionBank();
    checkFormationData();
    if (CONFIG_getint("TOUCH_MOTION") && matchData[MATCHDATA_MOTION]) {
        // Page the whole motion archive in by reading the first word of
        // every member.
        volatile uint32_t sink = 0;
        BIG_walk walk;
        BIG_member member;
        if (BIG_walkbegin(&walk, matchData[MATCHDATA_MOTION], GAME_matchDataSize(MATCHDATA_MOTION)))
            while (BIG_walknext(&walk, &member))
                if (member.data && member.size >= 4) {
                    uint32_t word;
                    std::memcpy(&word, member.data, 4);
                    sink = sink + word;
                }
        (void)sink;
    }
}

void GAME_leaveMatchDisplay()
{
    T(FER_purgeDRAMWindow);
    T(TEXPAGE_purge);
    GAME_unloadMatchData();
}

void GAME_unloadMatchData()
{
    T(BEFILE_unloadAll);
    for (void *&entry : matchData)
        entry = nullptr;
}

int GAME_pollLauncher()
{
    DISPLAY_waitWhileInactive();
    if (!FE_getCurrentScreen())
        return 0;
    int state = MMLAUNCH_getState();
    if (state == 2) {
        MMLAUNCH_setState(3);
        FE_gotoScreen("fload", 0);
    }
    return state;
}

void GAME_showPicture(const char *name, int duration, int keyEnds)
{
    char path[256];
    const char *code = TEXT_getLanguageCode(CONFIG_getint("LANGUAGE_ID"));
    std::snprintf(path, sizeof path, "data\\back\\%s_%s%s", name, code, ".fsh");
    int size = 0;
    void *image = DATAPATH_loadFileSize(path, 0, &size);
    if (!image) {
        std::snprintf(path, sizeof path, "data\\back\\%s%s", name, ".fsh");
        image = DATAPATH_loadFileSize(path, 0, &size);
    }
    if (!image)
        return;
    const ShapeHeader *shape = nullptr;
    if (size > 0 && SHAPE_check(image, (size_t)size) && SHAPE_count(image) == 1)
        shape = SHAPE_get(image, 0);
    if (!shape || shape->width != DISPLAY_screenWidth() || shape->height != DISPLAY_screenHeight()) {
        DATAPATH_freeFile(image);
        return;
    }
    // The picture goes into the back buffer, converted to the display's
    // pixel format when it is in another.
    auto draw = [&]() {
        KARVEN_setstate(KARVEN_STATE_CULL, 1);
        if (WINDOW_hidden()) {
            SHAPE_blitopaque(shape, 0, 0);
            WINDOW_release();
        }
        WINDOW_flip();
        KARVEN_setstate(KARVEN_STATE_CULL, 0);
    };
    draw();
    unsigned endTime = duration < 0 ? 0 : TIMER_ticks() + (unsigned)(duration * TIMER_rate() / 60);
    while (PADS_readTypedKey())
        ;
    for (;;) {
        POLL_run(0);
        if (DISPLAY_isInactive()) {
            while (DISPLAY_isInactive())
                DISPLAY_checkFocus();
            draw();
        }
        if ((keyEnds && PADS_readTypedKey()) || SYS_signalled())
            break;
        if (duration >= 0 && TIMER_ticks() >= endTime)
            break;
        if (duration < 0 && !keyEnds)
            break;
    }
    DATAPATH_freeFile(image);
}

void GAME_drawLoadingBar(float fraction)
{
    if (CONFIG_getint("SKIP_FE") && !CONFIG_getint("DEMO_MODE"))
        return;
    const unsigned white = 0xFFFFFFFF, blue = 0xFF0000AA;
    int w = (int)(fraction * 267);
    PRIM_setClip(28, 434, w + 42, 448);
    PRIM_gradientRect(28, 434, w, 7, white, white, blue, white);
    PRIM_gradientRect(28, 441, w, 7, white, blue, white, white);
    PRIM_gradientRect(28 + w, 434, 14, 7, white, white, white, blue);
    PRIM_gradientRect(28 + w, 441, 14, 7, blue, white, white, white);
}
