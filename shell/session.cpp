// The in-match flow: the request queue and the in-game state, the pause
// screens on the front end's screen manager, the controllers' menu codes,
// the network session's messages, the pause-page replay and the hooks the
// match enter, start and leave call. The frame loop (shell/frameloop.cpp)
// owns the step itself and the exit code.
#include "shell/session.h"
#include "match/player/control.h"
#include "shell/sysdevice.h"

#include "cmn/big.h"
#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "frontend/framework/fe.h"
#include "frontend/fer.h"
#include "match/ai.h"
#include "match/aicmd.h"
#include "match/aimatch.h"
#include "match/rules/cutscene.h"
#include "match/posecap.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/spacectl.h"
#include "match/rules/tactics.h"
#include "frontend/fenet.h"
#include "netplay/mmlaunch.h"
#include "netplay/netplay.h"
#include "presentation/camera.h"
#include "presentation/chore.h"
#include "presentation/pmenu.h"
#include "presentation/popup.h"
#include "presentation/replay.h"
#include "render/ber.h"
#include "shell/datapath.h"
#include "shell/display.h"
#include "shell/event.h"
#include "shell/game.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/stepclock.h"
#include "sound/audcht.h"
#include "sound/audmus.h"
#include "sound/audspc.h"
#include "sound/audsys.h"
#include "sound/srm.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Mode classes and game modes the flow tells apart.
constexpr int MODE_CLASS_NO_CUTSCENES = 1;
constexpr int MODE_CLASS_ATTRACT = 2;
constexpr int GAME_MODE_PRACTICE = 4;
constexpr int GAME_MODE_HIGHLIGHT = 5;
// Play states read here that the match records do not name.
constexpr int PLAYSTATE_PERIOD_OVER = 14; // another period follows
constexpr int PLAYSTATE_MATCH_ENDED = 15;
constexpr int PLAYSTATE_DEMO_A = 16;
constexpr int PLAYSTATE_DEMO_B = 17;
// Match-up launcher state while its match runs.
constexpr int MMLAUNCH_MATCH_RUNNING = 4;
// Front-end network service operations.
enum {
    FENET_OP_MESSAGE_RECORD = 6,
    FENET_OP_MATCH_WORD = 11,
    FENET_OP_STEP = 13,
    FENET_OP_MESSAGE_WAITING = 14,
};
// Network message kinds.
constexpr int NETMSG_MACHINE_LEFT = 4;
constexpr int NETMSG_SESSION_CLOSED = 5;
// The start code of a controller block, and the two network-play chat codes.
constexpr int CODE_START = 1;
constexpr int CODE_CHAT = 11;
constexpr int CODE_CHAT_CONFIRM = 12;
// Camera view of the pause-page replay.
constexpr int CAMERA_VIEW_REPLAY = 23;
// Match data-file entries.
constexpr int MATCHDATA_MOTION = 0;
constexpr int MATCHDATA_CUTSCENES = 1;
constexpr int MATCHDATA_FORMATION = 4;
// The pause pages are 640 pixels wide, centred on the screen.
constexpr int PAGE_WIDTH = 640;

struct SessionRequest {
    int32_t kind, screen, value;
};

int sessionState;
SessionRequest requests[SESSION_MAX_REQUESTS];
int requestCount;
int pauseScreen, pauseValue, pauseClosing, pauseSnapshot;
uint8_t firstCode[3];
int skipEnabled;
int sideSelectPending;
uint8_t netMessage[SESSION_NET_MESSAGE_BYTES];
int simulationHeld;
bool startFailed; // the last match start was refused
const void *cutScenes[SESSION_MAX_CUTSCENES];
int cutSceneCount;

// Pause-page replay.
int replayPlaying;
int32_t replayLength;    // frames
int32_t replayPosition;  // 16.16 frames
int32_t replayReference; // 16.16 frames
int32_t replaySpeed;     // 16.16 frames a tick
void *replaySource;

const SessionReplayOps bufferOps = {REPLAY_start, REPLAY_stop, REPLAY_stepForward, REPLAY_stepBackward};
SessionReplayOps replayOps = bufferOps;

const SessionNetOps serviceNetOps = {NETPLAY_service, FENET_service};
SessionNetOps netOps = serviceNetOps;
const SessionCutSceneOps playerCutSceneOps = {CUTSCENE_register, CUTSCENE_unregister};
SessionCutSceneOps cutSceneOps = playerCutSceneOps;

SESSION_commandFunction commandFunction;
void (*traceHook)(const char *call);

// Reports a call into another module to the trace, then makes it.
#define T(fn, ...) (traceHook ? traceHook(#fn "(" #__VA_ARGS__ ")") : (void)0, fn(__VA_ARGS__))

void traceText(const char *format, ...) __attribute__((format(printf, 1, 2)));
void traceText(const char *format, ...)
{
    if (!traceHook)
        return;
    char text[96];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    traceHook(text);
}

void postCommand(int type, const void *payload, int length)
{
    if (commandFunction)
        commandFunction(type, payload, length);
    else
        AICMD_addCommand(type, payload, length);
}

int modeClass()
{
    return OPTIONS_getModeClass(OPTIONS_getCurrent());
}

int gameMode()
{
    return OPTIONS_getGameMode(OPTIONS_getCurrent());
}

bool networkPlay()
{
    return netOps.netplay(NETPLAY_OP_IS_RUNNING, nullptr, 0) != 0;
}

void queue(int kind, int screen, int value)
{
    // A fifth request in one step is dropped.
    if (requestCount >= SESSION_MAX_REQUESTS)
        return;
    requests[requestCount++] = {kind, screen, value};
}

void setRenderMode(int mode)
{
    traceText("BER_setRenderMode(%d)", mode);
    BER_setRenderMode(mode);
}

void gotoPage(const char *page)
{
    traceText("FE_gotoScreen(%s)", page);
    FE_gotoScreen(page, 0);
}

// 16.16 frames of a whole number of frames, kept inside the position word.
int32_t framesToFixed(int64_t frames)
{
    int64_t v = frames * 65536;
    return v > INT32_MAX ? INT32_MAX : v < 0 ? 0 : (int32_t)v;
}

// Moves the playback by d (16.16 frames) from replayPosition; the end and the
// start stop the replay there.
void moveReplay(int32_t d)
{
    replayPosition += d;
    if (d > 0) {
        if (replayOps.stepForward(d) > 0) {
            replayPosition = framesToFixed(replayLength);
            replaySpeed = 0;
        }
    } else if (d < 0) {
        if (replayOps.stepBackward(-d) != 0) {
            replayPosition = 0;
            replaySpeed = 0;
        }
    }
}

void onSkipEnabled(int, const void *)
{
    skipEnabled = 1;
}

// The side test of the skip decision.
int sideDecision(const SessionInputFacts &f)
{
    if (f.side == 0 || f.side == 1)
        return f.celebrationSkip ? SESSION_INPUT_SKIP : SESSION_INPUT_FORWARD;
    return SESSION_INPUT_SKIP;
}

} // namespace

// ---------------------------------------------------------------------------
// Requests and state.

void SESSION_postRequest(int kind)
{
    queue(kind, 0, 0);
}

void SESSION_requestPauseScreen(int screen, int value)
{
    queue(SESSION_REQUEST_PAUSE_SCREEN, screen, value);
}

int SESSION_pendingRequests()
{
    return requestCount;
}

int SESSION_getRequest(int i, int *kind, int *screen, int *value)
{
    if (i < 0 || i >= requestCount)
        return 0;
    if (kind)
        *kind = requests[i].kind;
    if (screen)
        *screen = requests[i].screen;
    if (value)
        *value = requests[i].value;
    return 1;
}

void SESSION_clearRequests()
{
    requestCount = 0;
}

int SESSION_processRequests(int32_t stepLength)
{
    // Every request is judged by the state on entry; the state after the
    // step is the one the last request set. Requests posted while the queue
    // is applied (by listeners of the events posted here) wait for the next
    // step.
    SessionRequest batch[SESSION_MAX_REQUESTS];
    const int count = requestCount;
    std::memcpy(batch, requests, sizeof batch);
    requestCount = 0;
    const int e = sessionState;
    int n = e;
    for (int i = 0; i < count; i++) {
        const SessionRequest &r = batch[i];
        switch (r.kind) {
        case SESSION_REQUEST_INSTANT_REPLAY:
            SESSION_holdSimulation();
            n = SESSION_STATE_INSTANT_REPLAY;
            break;
        case SESSION_REQUEST_PAUSE_SCREEN:
            if (CONFIG_getint("DISABLE_PAUSE_MENU")) {
                EVENT_post(EVENT_PAUSE_ENDED);
                n = SESSION_STATE_PLAYING;
                break;
            }
            n = SESSION_STATE_PAUSE_MENU;
            if (r.screen != SESSION_SCREEN_HALF_TIME)
                SESSION_holdSimulation();
            if (r.screen == SESSION_SCREEN_REPLAY) {
                SESSION_startPauseReplay();
                n = SESSION_STATE_PAUSE_REPLAY;
            }
            if (e != SESSION_STATE_PAUSE_MENU && e != SESSION_STATE_PAUSE_REPLAY) {
                // Play is being left.
                T(AUDMUS_stopCue);
                T(AUDSYS_pause);
                pauseSnapshot = 1;
                PADS_service(PADS_OP_SET_FOCUS, nullptr, firstCode[0]);
            }
            SESSION_openPauseScreen(r.screen, r.value);
            break;
        case SESSION_REQUEST_RESUME:
            n = SESSION_STATE_PLAYING;
            switch (e) {
            case SESSION_STATE_INSTANT_REPLAY:
                SESSION_releaseSimulation();
                break;
            case SESSION_STATE_PAUSE_MENU:
                if (pauseScreen == SESSION_SCREEN_REPLAY) {
                    SESSION_stopPauseReplay();
                    SESSION_releaseSimulation();
                }
                if (FE_isScreenChangePending())
                    SESSION_updatePauseMenu(stepLength);
                T(AUDSYS_resume);
                EVENT_post(EVENT_PAUSE_ENDED);
                SESSION_openPauseScreen(SESSION_SCREEN_CLOSE, 0);
                T(POSECAP_requestDouble, 0, nullptr);
                T(AI_resetSquadRecords, 0);
                SESSION_releaseSimulation();
                break;
            case SESSION_STATE_PAUSE_REPLAY:
                // The pause-page replay lives only while its page shows.
                SESSION_stopPauseReplay();
                T(AUDSYS_resume);
                SESSION_openPauseScreen(SESSION_SCREEN_CLOSE, 0);
                SESSION_releaseSimulation();
                break;
            default:
                break;
            }
            break;
        default:
            break;
        }
    }
    sessionState = n;
    return n != e;
}

int SESSION_getState()
{
    return sessionState;
}

int SESSION_isPlaying()
{
    return sessionState == SESSION_STATE_PLAYING;
}

int SESSION_isPauseMenuOpen()
{
    return sessionState == SESSION_STATE_PAUSE_MENU || sessionState == SESSION_STATE_PAUSE_REPLAY;
}

int SESSION_isReplayShowing()
{
    return sessionState == SESSION_STATE_PAUSE_REPLAY || sessionState == SESSION_STATE_INSTANT_REPLAY;
}

int SESSION_isInstantReplay()
{
    return sessionState == SESSION_STATE_INSTANT_REPLAY;
}

int SESSION_isBallInPlay()
{
    return AI_state.playState == PLAYSTATE_IN_PLAY;
}

void SESSION_resetState()
{
    sessionState = SESSION_STATE_PLAYING;
}

int SESSION_getPauseScreen()
{
    return pauseScreen;
}

int SESSION_getPauseValue()
{
    return pauseValue;
}

const uint8_t *SESSION_getNetMessage()
{
    return netMessage;
}

void SESSION_clearNetMessage()
{
    std::memset(netMessage, 0, sizeof netMessage);
}

void SESSION_holdSimulation()
{
    simulationHeld = 1;
}

void SESSION_releaseSimulation()
{
    simulationHeld = 0;
    AI_setBreakawayRate(AI_getTickRate() * 65536);
}

int SESSION_isSimulationHeld()
{
    return simulationHeld;
}

void SESSION_clearSkipEnabled()
{
    skipEnabled = 0;
}

int SESSION_isSkipEnabled()
{
    return skipEnabled;
}

void SESSION_checkSideSelect()
{
    if (sideSelectPending && AI_state.playState == PLAYSTATE_KICK_OFF) {
        SESSION_requestPauseScreen(SESSION_SCREEN_CONTROLLERS, 1);
        sideSelectPending = 0;
    }
}

int SESSION_getNetMatchWord(int)
{
    return AI_state.networkWord;
}

// ---------------------------------------------------------------------------
// Controller input and the network session.

int SESSION_decideInput(const SessionInputFacts &f, int *clearSkip)
{
    if (clearSkip)
        *clearSkip = 0;
    if (f.popupShowing && !f.own)
        return SESSION_INPUT_FORWARD;
    if (f.replayPlaying)
        return f.celebrating ? sideDecision(f) : SESSION_INPUT_SKIP;
    if (f.code != CODE_START && !f.cutscenePlaying && !f.skipEnabled)
        return SESSION_INPUT_FORWARD;
    if (f.celebrating) {
        if (clearSkip)
            *clearSkip = 1;
        return sideDecision(f);
    }
    if (!f.playEnded)
        return SESSION_INPUT_SKIP;
    if (!f.own)
        return SESSION_INPUT_FORWARD;
    if (!f.network)
        return SESSION_INPUT_SKIP;
    if (f.code == CODE_CHAT || f.code == CODE_CHAT_CONFIRM)
        return SESSION_INPUT_FORWARD;
    return SESSION_INPUT_SKIP;
}

int SESSION_pollInput()
{
    if (!PADS_service(PADS_OP_RECEIVE, nullptr, 0))
        return 0;
    const bool attract = modeClass() == MODE_CLASS_ATTRACT;
    // In the attract match any key or click of the focus machine ends it.
    if (attract && PADS_readTypedKey()) {
        SESSION_setExitCode(SESSION_EXIT_PLAYED);
        return 0;
    }
    const int own = PADS_service(PADS_OP_OWN_CODE, nullptr, 0);
    if (own) {
        if (attract) {
            SESSION_setExitCode(SESSION_EXIT_PLAYED);
            return 1;
        }
        if (!pauseScreen)
            T(PMENU_cameraHotkey, own);
    }
    const int m = PADS_service(PADS_OP_FIRST_CODE, firstCode, 0);
    if (!m)
        return 1;
    if (attract) {
        SESSION_setExitCode(SESSION_EXIT_PLAYED);
        return 1;
    }
    if (SESSION_isPauseMenuOpen())
        return 1;
    if (pauseScreen) {
        T(PMENU_menuHotkey, m);
        return 1;
    }
    SessionInputFacts f{};
    f.code = m;
    f.own = firstCode[0] == netOps.netplay(NETPLAY_OP_REFERENCE_MACHINE, nullptr, 0);
    f.popupShowing = POPUP_getState() != 0;
    f.replayPlaying = REPLAY_isPlaying() != 0;
    f.celebrating = AI_state.playState == PLAYSTATE_CELEBRATION;
    f.cutscenePlaying = CUTSCENE_getState() == CUTSCENE_STATE_PLAYING;
    f.skipEnabled = skipEnabled;
    f.playEnded = (AI_clock.clockFlags & CLOCKFLAG_PLAY_ENDED) != 0;
    f.network = networkPlay();
    f.side = PADS_getMachineSide(firstCode[0]);
    if (f.side == 0 || f.side == 1)
        f.celebrationSkip = AI_state.celebrationSkip[f.side];
    int clearSkip;
    if (SESSION_decideInput(f, &clearSkip) == SESSION_INPUT_FORWARD) {
        T(PMENU_menuHotkey, m);
    } else {
        EVENT_post(EVENT_SKIP);
    }
    if (clearSkip)
        skipEnabled = 0;
    return 1;
}

void SESSION_pollNetwork()
{
    if (!networkPlay())
        return;
    netOps.fenet(FENET_OP_STEP, nullptr, 0);
    if (netOps.fenet(FENET_OP_MESSAGE_WAITING, nullptr, 0)) {
        const uint32_t word = (uint32_t)netOps.fenet(FENET_OP_TAKE_MESSAGE, nullptr, 0);
        const int kind = (int)((word >> 16) & 0x7FFF);
        const int machine = (int)(word & 0xFFFF);
        if (kind == NETMSG_MACHINE_LEFT) {
            // The machine number comes from the network: only the eight
            // machines of a session have records.
            if (machine < NETPLAY_MACHINES) {
                netOps.fenet(FENET_OP_MESSAGE_RECORD, netMessage, machine);
                SESSION_requestPauseScreen(SESSION_SCREEN_DROP_CONFIRM, 0);
                PADS_service(PADS_OP_SET_FOCUS, nullptr, netOps.netplay(NETPLAY_OP_REFERENCE_MACHINE, nullptr, 0));
                T(PMENU_dropMachine, machine);
            } else {
                PRINT_print(PRINT_CONNECTION, "[SESSION] - message for machine %d ignored\n", machine);
            }
        } else if (kind == NETMSG_SESSION_CLOSED) {
            if (netOps.netplay(NETPLAY_OP_IS_OPEN, nullptr, 0))
                netOps.netplay(NETPLAY_OP_CLOSE, nullptr, 0);
            SESSION_requestPauseScreen(SESSION_SCREEN_QUIT_CONFIRM, 0);
            PADS_service(PADS_OP_CLEAR_FOCUS, nullptr, 0);
            PADS_resetAll();
        }
    }
    netOps.fenet(FENET_OP_MATCH_WORD, nullptr, SESSION_getNetMatchWord(0));
}

// ---------------------------------------------------------------------------
// Pause screens.

const char *SESSION_pauseScreenPage(int id)
{
    switch (id) {
    case 1:
        if (AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER)
            return "pmpostg";
        return gameMode() == GAME_MODE_PRACTICE ? "pmpaust" : "pmpausg";
    case 2: return "pmscene";
    case 3: return "pmobject";
    case 4: return "pmspsel";
    case 5: return "pmnumber";
    case 7: return "pmmatch";
    case 8: return "pmscore";
    case 9: return "pmboksum";
    case 10: return "pmchat";
    case 11: return "pmendg";
    case 12: return "pmreplay";
    case 13: return "pmhalfst";
    case 14: return "pmfullst";
    case 15: return "pmsave";
    case 16: return "pmcontr";
    case 17: return "pmmain";
    case 18: return "pmoption";
    case 19:
    case 20: return "pmcustom";
    case 21: return PMENU_getCoachFlag() ? "pmcoachf" : "pmcoachi";
    case 22:
    case 23:
    case 24:
    case 25:
    case 26: return "pmconfirm";
    default: return nullptr;
    }
}

void SESSION_openPauseScreen(int id, int value)
{
    pauseScreen = id;
    pauseValue = value;
    if (pauseSnapshot) {
        // Play was left: the scene picture freezes behind the pages, and the
        // controllers feed the front end.
        setRenderMode(1);
        PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_FRONT_END);
        T(FER_setOrigin, (DISPLAY_screenWidth() - PAGE_WIDTH) * 0.5f, FER_getYOffset() * 0.5f);
        T(BER_requestSnapshot);
        pauseSnapshot = 0;
    }
    if (id == SESSION_SCREEN_CLOSE) {
        T(FER_setOrigin, 0.0f, 0.0f);
        PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_MATCH);
        PADS_service(PADS_OP_CLEAR_FOCUS, nullptr, 0);
        T(FE_clearPrevScreen);
        setRenderMode(0);
        pauseClosing = 1;
        return;
    }
    // A page opens: whatever was closing is over (the resume that closed the
    // last menu leaves the flag set, and the new page is not on the screen
    // stack until the front end's next update).
    pauseClosing = 0;
    switch (id) {
    case 1:
    case 15:
    case 19: setRenderMode(1); break;
    case 12:
    case 18:
    case 20: setRenderMode(2); break;
    default: break;
    }
    const char *page = SESSION_pauseScreenPage(id);
    if (!page)
        return;
    if (id == SESSION_SCREEN_END || std::strcmp(page, "pmpostg") == 0)
        PADS_service(PADS_OP_CLEAR_FOCUS, nullptr, 0);
    gotoPage(page);
}

void SESSION_updatePauseMenu(int32_t)
{
    if (!pauseScreen && !pauseClosing)
        return;
    if (!pauseClosing || FE_getCurrentScreen()) {
        FE_update();
        netOps.fenet(FENET_OP_STEP, nullptr, 0);
    }
    if (pauseClosing && !FE_getCurrentScreen()) {
        // The closing page has left the screen stack.
        pauseClosing = 0;
        SESSION_sendControllers();
        SESSION_postRequest(SESSION_REQUEST_RESUME);
    }
}

void SESSION_onBreakMenu(int, const void *)
{
    if (CONFIG_getint("SUPER_SOAK_SKIP_PAUSE")) {
        SESSION_setExitCode(SESSION_EXIT_RESTART);
        return;
    }
    if ((AI_state.playState == PLAYSTATE_DEMO_A || AI_state.playState == PLAYSTATE_DEMO_B) &&
        CONFIG_getint("DEMO_MODE"))
        SESSION_setExitCode(SESSION_EXIT_RESTART);
    SESSION_requestPauseScreen(SESSION_breakPage(), 0);
}

int SESSION_breakPage()
{
    // With "BREAK_STATS_PAGES" the break after the final whistle shows the
    // full-time statistics first, and the break between periods the
    // half-time ones; each closes onto the pause page.
    if (!CONFIG_getint("BREAK_STATS_PAGES") || networkPlay())
        return SESSION_SCREEN_PAUSE;
    if (AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER)
        return SESSION_SCREEN_FULL_TIME;
    if (AI_state.playState == PLAYSTATE_PERIOD_OVER)
        return SESSION_SCREEN_HALF_TIME;
    return SESSION_SCREEN_PAUSE;
}

void SESSION_onEndMenu(int, const void *)
{
    if (CONFIG_getint("SUPER_SOAK_SKIP_PAUSE")) {
        AI_state.playState = PLAYSTATE_MATCH_ENDED;
        AI_clock.clockFlags |= CLOCKFLAG_MATCH_OVER;
        SESSION_postRequest(SESSION_REQUEST_RESUME);
        return;
    }
    SESSION_requestPauseScreen(SESSION_SCREEN_END, 1);
}

void SESSION_registerPauseScreens()
{
    pauseScreen = pauseValue = pauseClosing = 0;
    EVENT_subscribe(EVENT_BREAK_MENU, 0, SESSION_onBreakMenu);
    EVENT_subscribe(EVENT_END_MENU, 0, SESSION_onEndMenu);
    T(PMENU_registerPause);
    T(PMENU_registerMain);
    T(PMENU_registerCustom);
    T(PMENU_registerOverlays);
    T(PMENU_registerReplay);
    T(PMENU_registerMatch);
    T(PMENU_registerScore);
    T(PMENU_registerEnd);
    T(PMENU_registerScene);
    T(PMENU_registerObject);
    T(PMENU_registerSetPiece);
    T(PMENU_registerNumber);
    T(PMENU_registerCoach);
    T(PMENU_registerComm);
    T(PMENU_registerGold);
    T(PMENU_registerSave);
}

// ---------------------------------------------------------------------------
// Pause-page replay.

void SESSION_setReplayOps(const SessionReplayOps *ops)
{
    replayOps = ops ? *ops : bufferOps;
}

void SESSION_initReplay(int bytes)
{
    // A highlight chosen before the match stays selected.
    if (gameMode() != GAME_MODE_HIGHLIGHT) {
        replayPlaying = 0;
        replayLength = replayPosition = replayReference = replaySpeed = 0;
        if (replaySource)
            MEM_free(replaySource);
        replaySource = nullptr;
    }
    T(REPLAY_alloc, bytes, 0);
    EVENT_subscribe(EVENT_AUTO_REPLAY, 0, SESSION_onReplayEvent);
    EVENT_subscribe(EVENT_AUTO_REPLAY_2, 0, SESSION_onReplayEvent);
    EVENT_subscribe(EVENT_AUTO_REPLAY_3, 0, SESSION_onReplayEvent);
    EVENT_subscribe(EVENT_REPLAY_STOP, 0, SESSION_onReplayEvent);
}

void SESSION_purgeReplay()
{
    SESSION_stopPauseReplay();
    T(REPLAY_release);
    if (replaySource)
        MEM_free(replaySource);
    replaySource = nullptr;
}

void SESSION_onReplayEvent(int id, const void *)
{
    switch (id) {
    case EVENT_AUTO_REPLAY:
    case EVENT_AUTO_REPLAY_2:
    case EVENT_AUTO_REPLAY_3:
        SESSION_postRequest(SESSION_REQUEST_INSTANT_REPLAY);
        break;
    case EVENT_REPLAY_STOP:
        if (sessionState == SESSION_STATE_INSTANT_REPLAY) {
            SESSION_postRequest(SESSION_REQUEST_RESUME);
            break;
        }
        // A replay that ended before its request was applied (both in one
        // step) asks for nothing more: applied after the stop, the request
        // would hold the match for ever with no replay left to end it.
        for (int i = requestCount - 1; i >= 0; i--)
            if (requests[i].kind == SESSION_REQUEST_INSTANT_REPLAY) {
                for (int j = i; j + 1 < requestCount; j++)
                    requests[j] = requests[j + 1];
                requestCount--;
                break;
            }
        break;
    default:
        break;
    }
}

void SESSION_startPauseReplay()
{
    if (replayPlaying)
        return;
    int frames = replayOps.start(replaySource, -1);
    replayLength = frames > 0 ? frames : 0;
    // To the first frame.
    replayOps.stepBackward(framesToFixed(replayLength));
    T(CAMERA_setReturnView, CAMERA_getMode());
    T(CAMERA_selectView, CAMERA_VIEW_REPLAY, 1);
    replayReference = replaySpeed = replayPosition = 0;
    replayPlaying = 1;
}

void SESSION_stopPauseReplay()
{
    if (!replayPlaying)
        return;
    replayOps.stop(-1);
    replayPlaying = 0;
}

int SESSION_isPauseReplayPlaying()
{
    return replayPlaying;
}

void SESSION_setReplaySource(void *highlight)
{
    if (replaySource && replaySource != highlight)
        MEM_free(replaySource);
    replaySource = highlight;
}

void SESSION_setReplaySpeed(int32_t speed)
{
    replaySpeed = speed;
}

int32_t SESSION_getReplaySpeed()
{
    if (sessionState == SESSION_STATE_INSTANT_REPLAY)
        return CHORE_getReplaySpeed();
    return replaySpeed;
}

void SESSION_advanceReplay(int32_t stepLength)
{
    if (!replayPlaying || replaySpeed == 0)
        return;
    int ticks = STEPCLOCK_getTicksPerStep();
    if (ticks < 1)
        ticks = 1;
    // Frames a step: the speed (frames a tick) by the step length (ticks),
    // spread over the ticks of a step; at one tick a step the steps come
    // twice as often, so each moves twice as far.
    int64_t d = (int64_t)(replaySpeed >> 8) * (stepLength >> 8) / ticks;
    if (ticks == 1)
        d *= 2;
    if (d > INT32_MAX)
        d = INT32_MAX;
    if (d < -INT32_MAX)
        d = -INT32_MAX;
    replayReference = replayPosition;
    moveReplay((int32_t)d);
}

float SESSION_getReplayPosition()
{
    // An empty buffer has no position to speak of.
    if (replayLength <= 0)
        return 0.0f;
    float p = (float)replayPosition / 65536.0f / (float)replayLength * 100.0f;
    return p < 0.0f ? 0.0f : p > 100.0f ? 100.0f : p;
}

void SESSION_setReplayPosition(float percent)
{
    if (!(percent >= 0.0f))
        percent = 0.0f;
    if (percent > 100.0f)
        percent = 100.0f;
    const int32_t target = (int32_t)((double)percent * 0.01 * replayLength * 65536.0);
    // The playback stands at replayPosition: step from there to the target,
    // so that the position reads back what was asked for.
    moveReplay(target - replayPosition);
    replayReference = target;
}

// ---------------------------------------------------------------------------
// Match start and the back-end hooks.

void SESSION_start(int restart)
{
    SESSION_startMatch(restart);
    if (gameMode() == GAME_MODE_PRACTICE) {
        // The practice scene page opens at once.
        SESSION_requestPauseScreen(SESSION_SCREEN_SCENE, 1);
        T(BER_setSceneSwitch, 1, 0);
    }
    sideSelectPending = CONFIG_getint("START_WITH_SIDE_SELECT") ||
                        (networkPlay() && MMLAUNCH_getState() == MMLAUNCH_MATCH_RUNNING);
}

int SESSION_startFailed()
{
    return startFailed ? 1 : 0;
}

void SESSION_startMatch(int restart)
{
    if (restart) {
        T(AUDCHT_stop, 0);
        T(AUDSPC_stop);
        T(AUDSPC_resume);
        T(TACTICS_commitTeamChanges);
    }
    const uint32_t seed = RNG_drawSeed();
    RAND_seed(seed);
    // Every machine starts the match from the same settings and seed.
    postCommand(CMD_OPTIONS_ALLOPTIONS, OPTIONS_getCurrent()->bytes, OPTIONS_RECORD_SIZE);
    uint8_t seedBytes[4];
    bytes::putLE32(seedBytes, seed);
    postCommand(CMD_OPTIONS_RANDOMSEED, seedBytes, (int)sizeof seedBytes);
    startFailed = !T(AI_startMatch);
    if (startFailed)
        SESSION_setExitCode(SESSION_EXIT_ABANDON); // the match cannot be played: back to the front end
    if (!restart)
        T(AUDSYS_startMatch);
    TIMING_checkpoint("Should be 0");
    T(AUDMUS_initCues);
    TIMING_checkpoint("Audio - oop.inf ");
    T(AIAUD_startMatch);
}

void SESSION_initControllers()
{
    std::memset(firstCode, 0, sizeof firstCode);
    skipEnabled = 0;
    if (modeClass() != MODE_CLASS_ATTRACT) {
        SESSION_sendControllers();
        PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_MATCH);
    }
    EVENT_subscribe(EVENT_SKIP_ENABLED, 0, onSkipEnabled);
}

void SESSION_sendControllers()
{
    PADS_sendSelects(AI_assignController);
}

void SESSION_initAI()
{
    simulationHeld = 0;
    T(AI_setDefaultCallbacks, nullptr, nullptr);
    T(CONTROL_setRumbleCallback, SYSDEVICE_rumble);
    T(AI_init, GAME_matchData(MATCHDATA_MOTION), GAME_matchData(MATCHDATA_FORMATION), 0,
      GAME_matchDataSize(MATCHDATA_MOTION), GAME_matchDataSize(MATCHDATA_FORMATION));
}

void SESSION_purgeAI()
{
    T(TACTICS_commitTeamChanges);
    T(AI_purge);
    T(SRM_cancelAll);
    T(AUDMUS_freeCues);
    T(AUDSYS_endMatch);
    EVENT_reset();
}

void SESSION_registerCutScenes()
{
    if (modeClass() == MODE_CLASS_NO_CUTSCENES)
        return;
    SESSION_registerCutSceneArchive(GAME_matchData(MATCHDATA_CUTSCENES), GAME_matchDataSize(MATCHDATA_CUTSCENES));
}

void SESSION_registerCutSceneArchive(void *archive, size_t size)
{
    // A damaged archive offers no cut-scenes: the match plays without them.
    BIG_walk walk;
    if (!archive)
        return;
    if (!BIG_walkbegin(&walk, archive, size)) {
        PRINT_print(PRINT_ALERT, "[SESSION] - the cut-scene archive is damaged; no cut-scenes\n");
        return;
    }
    BIG_member m;
    while (BIG_walknext(&walk, &m)) {
        if (strcasecmp(m.name, "sctable.sti") == 0 || !m.data)
            continue;
        if (cutSceneCount >= SESSION_MAX_CUTSCENES) {
            PRINT_print(PRINT_GENERAL, "[SESSION] - cut-scene table full, \"%s\" skipped\n", m.name);
            continue;
        }
        if (cutSceneOps.add(-1, m.data, (int)m.size) == 2)
            cutScenes[cutSceneCount++] = m.data;
    }
}

void SESSION_unregisterCutScenes()
{
    for (int i = 0; i < cutSceneCount; i++)
        cutSceneOps.remove(-1, cutScenes[i]);
    cutSceneCount = 0;
}

int SESSION_getCutSceneCount()
{
    return cutSceneCount;
}

void SESSION_purgePopups()
{
    T(POPUP_purge);
}

// ---------------------------------------------------------------------------
// Test seams.

void SESSION_setCommandFunction(SESSION_commandFunction function)
{
    commandFunction = function;
}

void SESSION_setNetOps(const SessionNetOps *ops)
{
    netOps = ops ? *ops : serviceNetOps;
}

void SESSION_setCutSceneOps(const SessionCutSceneOps *ops)
{
    cutSceneOps = ops ? *ops : playerCutSceneOps;
}

void SESSION_setTrace(void (*trace)(const char *call))
{
    traceHook = trace;
}
