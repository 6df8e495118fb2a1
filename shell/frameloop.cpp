// The match frame loop: BE_run runs the periods of a match, BE_runFrames one
// period's frame loop, SESSION_step one simulation step in the in-game state
// the match is in. The exit code lives here: everything that ends a period
// or the match sets it.
#include "shell/frameloop.h"

#include "cmn/config.h"
#include "cmn/print.h"
#include "commentary/aiaud.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "match/ai.h"
#include "match/aicmd.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "match/spacectl.h"
#include "match/stats.h"
#include "match/statehash.h"
#include "match/rules/shootout.h"
#include "match/rules/cutscene.h"
#include "match/posecap.h"
#include "netplay/mmlaunch.h"
#include "netplay/netplay.h"
#include "pc/karven.h"
#include "pc/thread.h"
#include "pc/sys.h"
#include "pc/timer.h"
#include "presentation/camera.h"
#include "presentation/chore.h"
#include "presentation/pmenu.h"
#include "presentation/popup.h"
#include "presentation/replay.h"
#include "render/ber.h"
#include "shell/display.h"
#include "shell/pads.h"
#include "shell/session.h"
#include "shell/stepclock.h"
#include "sound/audmus.h"
#include "sound/audsys.h"
#include "sound/srm.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

namespace {

// The 3D driver's brightness state (a float).
// A frame-loop pass runs due steps until this many ticks have run.
constexpr int PASS_TICKS = 10;
// Launcher states that end the frame loop at once.
constexpr int MMLAUNCH_LAUNCH_REQUESTED = 2;
constexpr int MMLAUNCH_STOP_REQUESTED = 5;
// The attract match's mode class.
constexpr int MODE_CLASS_ATTRACT = 2;

int exitCode;

// A network match: every 1,000 simulation steps (the match clock's frame
// count, which every machine of the match shares) the machine prints the
// low half of its state hash, so that the players' logs can be compared.
// "NET_HASH_STEPS" sets another interval (down to every step) to find the
// first step at which two machines part.
constexpr uint32_t NET_HASH_STEPS = 1000;
uint32_t netHashSteps = NET_HASH_STEPS;
uint32_t netLastFrame;

bool networkMatch() { return NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0) != 0; }

void netStep()
{
    const uint32_t frame = (uint32_t)AI_clock.frameCount;
    if (frame / netHashSteps != netLastFrame / netHashSteps && networkMatch()) {
        uint64_t marks[STATEHASH_MARKS] = {};
        AI_stateHash(marks);
        PRINT_print(PRINT_CONNECTION, "NET: step %u hash %08x\n", (unsigned)frame,
                    (unsigned)(uint32_t)marks[STATEHASH_SIMULATION_MARK]);
        // With another interval asked for, the hash after each part of the
        // state too: the first that differs names what parted.
        if (netHashSteps != NET_HASH_STEPS) {
            char text[STATEHASH_MARKS * 9 + 1] = "";
            for (int i = 0; i < STATEHASH_MARKS; i++)
                std::snprintf(text + i * 9, 10, " %08x", (unsigned)(uint32_t)marks[i]);
            PRINT_print(PRINT_CONNECTION, "NET: step %u parts%s\n", (unsigned)frame, text);
        }
    }
    netLastFrame = frame;
}

int modeClass()
{
    return OPTIONS_getModeClass(OPTIONS_getCurrent());
}

bool matchOver()
{
    return (AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER) != 0;
}

} // namespace

int SESSION_leaveCode()
{
    return matchOver() ? SESSION_EXIT_PLAYED : SESSION_EXIT_ABANDON;
}

void SESSION_setExitCode(int code)
{
    exitCode = code;
}

int SESSION_getExitCode()
{
    return exitCode;
}

int SESSION_isLeaving()
{
    return exitCode != 0;
}

int SESSION_matchCompleted()
{
    return exitCode != SESSION_EXIT_ABANDON;
}

void GAME_applyOptions(GameOptions *options)
{
    if (!options)
        return;
    int b = (int8_t)OPTIONS_getBrightness(options);
    float brightness = b == 50 ? 1.0f : b < 50 ? 0.25f + 0.015f * b : 1.0f + 0.02f * (b - 50);
    KARVEN_setstatef(KARVEN_STATE_BRIGHTNESS, brightness);
    BER_setDetailLevel(OPTIONS_getRenderQuality(options));
    if (!FE_isPauseMode())
        return;
    int ticks = NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0) ? 2 : BER_getTicksPerStep();
    STEPCLOCK_setTicksPerStep(ticks);
    ticks = STEPCLOCK_getTicksPerStep();
    static const int speedRates[4] = {45, 50, 55, 60};
    int speed = OPTIONS_getGameSpeed(options);
    int rate = speed >= 0 && speed <= 3 ? speedRates[speed] : 50;
    int stepRate = rate / ticks;
    STEPCLOCK_setStepRate(stepRate);
    if (STEPCLOCK_getInputRate() > stepRate)
        STEPCLOCK_setInputRate(stepRate);
}

namespace {
// A period of extra time was started in this match.
bool extraTimePlayed = false;
bool halfTimeAsked; // the half-time page was asked for at this period's end
} // namespace

int BE_run()
{
    int code = 0;
    do {
        NETPLAY_service(NETPLAY_OP_BARRIER, nullptr, 0);
        MMLAUNCH_reportStart();
        if (code == SESSION_EXIT_RESTART)
            SESSION_start(1);
        if (SESSION_startFailed()) {
            // Nothing can play: leave at once rather than step a match
            // that never began.
            SESSION_setExitCode(SESSION_EXIT_ABANDON);
            code = SESSION_EXIT_ABANDON;
            break;
        }
        netLastFrame = (uint32_t)AI_clock.frameCount;
        const int every = networkMatch() ? CONFIG_getint("NET_HASH_STEPS") : 0;
        netHashSteps = every > 0 ? (uint32_t)every : NET_HASH_STEPS;
        do {
            SESSION_resetState();
            SESSION_setExitCode(SESSION_EXIT_NONE);
            SESSION_beginRun();
            halfTimeAsked = false;
            if (AI_clock.periodIndex == 0)
                extraTimePlayed = false;
            if (AI_clock.periodKind == PERIOD_EXTRA_TIME)
                extraTimePlayed = true;
            code = BE_runFrames();
            MMLAUNCH_reportProgress();
        } while (code == SESSION_EXIT_NEXT_PERIOD);
        if (matchOver()) {
            MMLAUNCH_reportEnd(STATS_getTeamStats());
            BE_printResult();
        }
    } while (code == SESSION_EXIT_RESTART);
    if (networkMatch())
        PRINT_print(PRINT_CONNECTION, "NET: end at step %u hash %08x, %s %d - %d\n", (unsigned)AI_clock.frameCount,
                    (unsigned)(uint32_t)AI_simulationHash(), matchOver() ? "result" : "stopped at", STATS_match.score[0],
                    STATS_match.score[1]);
    MMLAUNCH_finish();
    return code == SESSION_EXIT_QUIT ? 1 : 0;
}

void BE_printResult()
{
    // One narrow buffer at a time: the two names are copied in turn.
    char home[64], away[64];
    std::snprintf(home, sizeof home, "%s", TEXT_narrow(MATCHSETUP_sides[0].team.name));
    std::snprintf(away, sizeof away, "%s", TEXT_narrow(MATCHSETUP_sides[1].team.name));
    const char *names[2] = {home, away};
    std::string tail;
    char part[160];
    if (extraTimePlayed)
        tail += " after extra time";
    if (AI_clock.periodKind == PERIOD_SHOOTOUT) {
        const int32_t *kicks = SHOOTOUT_state.goals;
        const int w = kicks[0] >= kicks[1] ? 0 : 1;
        if (kicks[0] != kicks[1])
            std::snprintf(part, sizeof part, ", %s win %d - %d on penalties", names[w], kicks[w], kicks[w ^ 1]);
        else
            std::snprintf(part, sizeof part, ", %d - %d on penalties", kicks[0], kicks[1]);
        tail += part;
    }
    for (int t = 0; t < 2; t++)
        if (STATS_match.teams[t].teamFlags & TEAMSTATFLAG_FORFEIT) {
            std::snprintf(part, sizeof part, ", %s forfeits the match", names[t]);
            tail += part;
        }
    PRINT_print(PRINT_ALERT, "Result: %s %d - %d %s%s\n", home, STATS_match.score[0], STATS_match.score[1], away,
                tail.c_str());
}

void SESSION_beginRun()
{
    SESSION_clearSkipEnabled();
    AI_startPeriod();
    if (AI_clock.periodIndex == 0)
        AIAUD_startPeriodAmbience();
    AI_setBreakawayRate(AI_getTickRate() * 65536);
}

namespace {

void (*passHook)(int ticksRun, int drawn);
void (*stepHook)();
bool unpaced;
bool fullTimeShown; // the full-time page was asked for in this match
bool pagesRead;     // someone reads the pause pages (set every step)
// Between periods, when someone reads the pages and the break shows the
// half-time page, the next period waits for the break: the half-time page
// is asked for, it closes onto the pause page, and that page's resume
// starts the next period. Pages closed without it start it too.
bool awaitHalfTimeBreak()
{
    // A recorded match played back (a highlight) has no breaks.
    if (!pagesRead || SESSION_breakPage() != SESSION_SCREEN_HALF_TIME || SESSION_isLeaving() ||
        AICMD_getMode() == CMD_MODE_PLAYBACK)
        return false;
    if (halfTimeAsked)
        return SESSION_pendingRequests() > 0;
    halfTimeAsked = true;
    SESSION_requestPauseScreen(SESSION_SCREEN_HALF_TIME, 0);
    return true;
}

// Unpaced: once a pass has run out of due steps, the hand-driven timer
// moves on by the ticks in which one pass's worth of steps falls due.
void moveTimer(int ticksRun)
{
    if (ticksRun >= PASS_TICKS)
        return;
    const int stepRate = STEPCLOCK_getStepRate() > 0 ? STEPCLOCK_getStepRate() : 1;
    const int steps = (PASS_TICKS + STEPCLOCK_getTicksPerStep() - 1) / STEPCLOCK_getTicksPerStep();
    TIMER_testAdvance((steps * TIMER_rate() + stepRate - 1) / stepRate);
}

// One pass of the frame loop: the due steps, at most PASS_TICKS ticks of
// them, then one frame when a step ran. Returns false when the match-up
// launcher asks to leave at once.
bool runPass(uint32_t &pending, int &inputPhase, int &ticksRun, bool &drawn)
{
    ticksRun = 0;
    drawn = false;
    POLL_run(0);
    DISPLAY_checkFocus();
    int launcher = MMLAUNCH_getState();
    if (launcher == MMLAUNCH_LAUNCH_REQUESTED || launcher == MMLAUNCH_STOP_REQUESTED) {
        // The match was stopped from outside: left before its end, not
        // played (a match already over stays played).
        if (exitCode == 0)
            SESSION_setExitCode(SESSION_leaveCode());
        return false;
    }
    if (DISPLAY_isInactive())
        return true;
    STEPCLOCK_sample();
    pending += STEPCLOCK_getSampledSteps();
    while (pending != 0 && ticksRun < PASS_TICKS && exitCode == 0) {
        int r = STEPCLOCK_getStepRate();
        // Input is polled at the input rate, and before every step while a
        // pause menu is open; no input, no step.
        if (SESSION_isPauseMenuOpen() || inputPhase >= r) {
            if (!SESSION_pollInput())
                break;
            inputPhase -= r;
        }
        POLL_run(0);
        if (SESSION_step()) {
            netStep();
            if (stepHook)
                stepHook();
            pending--;
            ticksRun += STEPCLOCK_getTicksPerStep();
            inputPhase += STEPCLOCK_getInputRate();
        } else {
            // The in-game state changed: the steps due so far are dropped.
            pending = 0;
            inputPhase = r;
            STEPCLOCK_reset();
        }
        if (CONFIG_getint("RENDER_EVERY_AI_FRAME"))
            break;
    }
    if (DISPLAY_isInactive())
        return true;
    // No frame without progress: a machine faster than the step rate does
    // not draw the same picture twice.
    if (ticksRun == 0 && (SESSION_isPauseMenuOpen() || !CONFIG_getint("RENDER_FREEWHEEL")))
        return true;
    STEPCLOCK_tick();
    SESSION_audioFrame();
    BER_updateSceneObjects();
    BER_renderFrame();
    GAME_soakCheck();
    drawn = true;
    if (CONFIG_getint("SUPER_SOAK_SKIP_PAUSE") && matchOver())
        SESSION_setExitCode(SESSION_EXIT_RESTART);
    return true;
}

} // namespace

void BE_setPassHook(void (*hook)(int ticksRun, int drawn))
{
    passHook = hook;
}

void BE_setStepHook(void (*hook)())
{
    stepHook = hook;
}

void BE_setUnpaced(int on)
{
    unpaced = on != 0;
}

int BE_runFrames()
{
    BER_applyPendingModels();
    NETPLAY_service(NETPLAY_OP_BARRIER, nullptr, 0);
    STEPCLOCK_reset();
    uint32_t pending = 0;
    int inputPhase = STEPCLOCK_getStepRate();
    do {
        int ticksRun;
        bool drawn;
        if (SYS_signalled() && exitCode == 0) {
            SESSION_setExitCode(SESSION_EXIT_QUIT); // interrupted: the match is left in order
            break;
        }
        if (!runPass(pending, inputPhase, ticksRun, drawn))
            break;
        if (passHook)
            passHook(ticksRun, drawn);
        if (unpaced) {
            // Nobody reads the end page: the match is left as played.
            if (matchOver() && exitCode == 0)
                SESSION_setExitCode(SESSION_EXIT_PLAYED);
            moveTimer(ticksRun);
        }
        // Nothing was due: give the processor back until the next tick can
        // have come.
        if (ticksRun == 0 && !drawn && exitCode == 0 && !TIMER_testing())
            THREAD_sleep(1);
    } while (exitCode == 0);
    SESSION_processRequests(0);
    while (FE_isScreenChangePending())
        FE_update();
    if (CONFIG_getint("DEMO_MODE") && exitCode != SESSION_EXIT_QUIT)
        exitCode = SESSION_EXIT_PLAYED;
    return exitCode;
}

int SESSION_step()
{
    int32_t length = STEPCLOCK_getTicksPerStep() * 65536;
    if (CUTSCENE_getState() == CUTSCENE_STATE_PLAYING) {
        // Cut-scene time runs at 60 ticks a second whatever the game speed.
        int rate = STEPCLOCK_getStepRate();
        length = rate > 0 ? (60 << 16) / rate : 0;
    }
    // A run that nobody watches (a simulation without the pages' display,
    // the tools' unpaced matches, "EXIT_AFTER_MATCHES" automation) leaves the
    // break and end pages the director asks for as soon as they open, and
    // the match goes on. So is the page that tells of a machine that left
    // the network game: the others play on (held there, every machine would
    // wait for ever).
    const int page = SESSION_getPauseScreen();
    const bool unread = !PMENU_hasPages() || unpaced || CONFIG_getint("EXIT_AFTER_MATCHES") > 0;
    pagesRead = !unread;
    if (SESSION_getState() == SESSION_STATE_PAUSE_MENU && unread &&
        (page == SESSION_SCREEN_PAUSE || page == SESSION_SCREEN_END || page == SESSION_SCREEN_DROP_CONFIRM ||
         page == SESSION_SCREEN_HALF_TIME || page == SESSION_SCREEN_FULL_TIME) &&
        SESSION_pendingRequests() == 0)
        SESSION_postRequest(SESSION_REQUEST_RESUME);
    if (SESSION_processRequests(length)) {
        NETPLAY_service(NETPLAY_OP_BARRIER, nullptr, 0);
        return 0;
    }
    SESSION_pollNetwork();
    CHORE_update();
    // A match that has reached its end with its result stored shows the
    // full-time page first when someone reads the pages (it closes onto the
    // page after the match, whose buttons leave); once the pages are closed
    // again, or when nobody reads them, the match is left as played.
    const uint32_t over = CLOCKFLAG_PERIOD_OVER | CLOCKFLAG_MATCH_OVER;
    if ((AI_clock.clockFlags & over) == over && !SESSION_isLeaving()) {
        const bool showPage = !unread && SESSION_breakPage() == SESSION_SCREEN_FULL_TIME;
        if (!showPage || (fullTimeShown && !SESSION_isPauseMenuOpen() && SESSION_pendingRequests() == 0)) {
            SESSION_setExitCode(SESSION_EXIT_PLAYED);
        } else if (!fullTimeShown) {
            fullTimeShown = true;
            SESSION_requestPauseScreen(SESSION_SCREEN_FULL_TIME, 0);
        }
    } else if (!(AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER)) {
        fullTimeShown = false;
    }
    if (SESSION_isInstantReplay()) {
        CAMERA_update(length / 60);
        BER_updateGoalNets();
    } else if (SESSION_isReplayShowing()) {
        SESSION_updatePauseMenu(length);
        SESSION_advanceReplay(length);
        CAMERA_update(length / 60);
        BER_updateGoalNets();
    } else if (SESSION_isPauseMenuOpen()) {
        SESSION_updatePauseMenu(length);
    } else {
        SESSION_checkSideSelect();
        SESSION_runSimulation(length);
        CAMERA_update(length / 60);
        BER_updateGoalNets();
        POPUP_update();
    }
    return 1;
}

void SESSION_runSimulation(int32_t stepLength)
{
    if (SESSION_isSimulationHeld())
        return;
    PADS_sendPadStates();
    AI_tick(stepLength, stepLength);
    REPLAY_record();
    POSECAP_update();
    uint32_t flags = AI_clock.clockFlags;
    if ((flags & CLOCKFLAG_PERIOD_OVER) && !(flags & CLOCKFLAG_MATCH_OVER)) {
        if (modeClass() == MODE_CLASS_ATTRACT)
            SESSION_setExitCode(SESSION_EXIT_ABANDON);
        else if (!awaitHalfTimeBreak())
            SESSION_setExitCode(SESSION_EXIT_NEXT_PERIOD);
    }
}

void SESSION_audioFrame()
{
    SRM_update();
    AUDSYS_update();
    AUDMUS_updateCues();
}

int GAME_soakCheck()
{
    if (modeClass() == MODE_CLASS_ATTRACT && AI_clock.periodSeconds > 20 && CONFIG_getint("SUPER_SOAK"))
        SESSION_setExitCode(SESSION_EXIT_ABANDON);
    return 0;
}
