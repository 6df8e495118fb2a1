// The pause pages: the page registry, the common set-up, going back, the
// main pause pages and their confirmations, the message and network pages,
// the pages that forward to the front end's options, controller and team
// screens, leaving a network match, and the page hotkeys.
#include "presentation/pmenu.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cmn/config.h"
#include "cmn/window.h"
#include "cmn/wstr.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/contr.h"
#include "frontend/screens/options.h"
#include "frontend/screens/tm.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/fewidgets.h"
#include "match/posecap.h"
#include "match/records.h"
#include "match/rules/cutscene.h"
#include "match/stats.h"
#include "netplay/netplay.h"
#include "presentation/camera.h"
#include "presentation/pmenupriv.h"
#include "presentation/replay.h"
#include "render/ber.h"
#include "shell/display.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/session.h"


namespace pmenu {

// A null screen gives null, so the helpers below do nothing for a missing screen or a missing
// object.
FEObject *find(FEScreen *screen, const char *id) { return screen ? FEOBJ_find(screen, FEUTIL_strToId(id)) : nullptr; }

// Accepts null, so a page procedure can pass the object pointer of a command message straight in
// without checking it.
bool is(const FEObject *object, const char *id) { return object && object->id == FEUTIL_strToId(id); }

void setText(FEScreen *screen, const char *id, const char16_t *text)
{
    // The text travels as a pointer in the first message parameter. Callers pass local buffers,
    // and PM_setupPage uses one buffer again for the second score, so nothing may depend on that
    // pointer after the send.
    if (FEObject *o = find(screen, id))
        FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)text, 0);
}

void show(FEScreen *screen, const char *id, bool shown)
{
    // An object the layout lacks is skipped. This lets one set-up serve layouts with different
    // contents.
    FEObject *o = find(screen, id);
    if (o && shown)
        FEOBJ_show(o);
    else if (o)
        FEOBJ_hide(o);
}

void enable(FEScreen *screen, const char *id, bool enabled)
{
    if (FEObject *o = find(screen, id))
        FEOBJ_send(o, enabled ? FEMSG_ENABLE : FEMSG_DISABLE, 0, 0);
}

// Compares the whole name, so "pmcomm1" does not match a longer name that begins with it. A null
// screen matches nothing.
bool named(const FEScreen *screen, const char *name) { return screen && std::strcmp(screen->name, name) == 0; }

int gameMode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
int modeClass() { return OPTIONS_getModeClass(OPTIONS_getCurrent()); }
// Asks through PM_netService, so a service installed with PM_setNetService also decides whether
// this counts as a network game.
bool networkGame() { return PM_netService(NETPLAY_OP_IS_RUNNING, nullptr, 0) != 0; }

// True for state 12 and for 14 to 18. State 13 lies between them but is not included.
bool breakState(int playState) { return playState == 12 || (playState >= 14 && playState <= 18); }
bool matchOver() { return (AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER) != 0; }

void requestPage(int page, int value) { SESSION_requestPauseScreen(page, value); }
void setExitCode(int code) { SESSION_setExitCode(code); }

} // namespace pmenu

using namespace pmenu;

namespace {

// The width the layouts are centred on, and the fallback when the display reports no width.
constexpr int PAGE_WIDTH = 640;
constexpr int GAME_MODE_PRACTICE = 4;
constexpr int PRACTICE_TEAM_MATCH = 2;
constexpr int LOGO_GROUP = 13;
constexpr int DRAW_MODE_BACKDROP = 4;
// The clock flags a main page's resume reads.
constexpr uint32_t FLAG_PERIOD_OVER = CLOCKFLAG_PERIOD_OVER;
constexpr uint32_t FLAG_MATCH_OVER = CLOCKFLAG_MATCH_OVER;
// The shortest replay a main page offers.
constexpr int REPLAY_MIN_STATES = 4;

// Page numbers.
enum {
    PAGE_PAUSE = 1,
    PAGE_FACTS = 7,
    PAGE_SCORES = 8,
    PAGE_BOOKINGS = 9,
    PAGE_CHAT = 10,
    PAGE_REPLAY = 12,
    PAGE_CONTROLLERS = 16,
    PAGE_TEAM = 17,
    PAGE_OPTIONS = 18,
    PAGE_CAMERAS = 20,
    PAGE_CONFIRM_QUIT = 22,
    PAGE_DISCONNECT = 23,
    PAGE_CONFIRM_EXIT = 24,
    // This number and the next also serve as message box ids in PM_confirmPageProc. They must stay
    // distinct from the PM_CONFIRM_ kinds, because an answer carrying one of those makes
    // PM_confirmed act.
    PAGE_PROBLEM = 25,
    PAGE_LEFT = 26,
};

// Never null: PM_setNetService puts the real service back when it is given null, so calls through
// it need no check.
PM_NetService netService = NETPLAY_service;

// A display without a positive size counts as 640 by 480, which keeps the placement arithmetic
// below meaningful.
int screenWidth() { return DISPLAY_screenWidth() > 0 ? DISPLAY_screenWidth() : PAGE_WIDTH; }
int screenHeight() { return DISPLAY_screenHeight() > 0 ? DISPLAY_screenHeight() : 480; }

// An object placed over the whole screen from its top-left corner.
void placeOverScreen(FEObject *o, float w, float h)
{
    const int W = screenWidth(), H = screenHeight();
    // Layout coordinates start at the left of a centred 640-wide area, so the screen's left edge
    // is negative on a wider screen. At 1024 wide, x is -(1024 - 640) / 2 = -192. The home
    // position is set along with the current one.
    o->x = o->homeX = -(float)(W - PAGE_WIDTH) / 2.0f;
    o->y = o->homeY = -(float)FER_getYOffset() / 2.0f;
    o->width = w;
    o->height = h;
    o->clipX = o->x;
    o->clipY = o->y;
    // The clip covers the screen plus one unit each way, independent of w and h, which are the
    // object's own size and may differ from the screen's.
    o->clipW = (float)(W + 1);
    o->clipH = (float)(H + 1);
    o->flags |= FEOBJ_CLIPSET;
    o->drawMode = DRAW_MODE_BACKDROP;
}

// The backdrop is drawn first, whatever the layout's order (the forwarded
// pages add it after the front-end layout they reuse).
void toBack(FEScreen *s, FEObject *o)
{
    // An object that is already first must be left alone: relinking it would set its next pointer
    // to itself and the list would never end.
    if (!s || s->first == o)
        return;
    // The object has to belong to this screen's list. Its neighbours are joined to each other
    // before its own links are overwritten.
    if (o->prev)
        o->prev->next = o->next;
    if (o->next)
        o->next->prev = o->prev;
    o->prev = nullptr;
    o->next = s->first;
    if (s->first)
        s->first->prev = o;
    s->first = o;
}

void formatNumber(char16_t *out, size_t n, int value) { WSTR_sprintf(out, n, u"%d", value); }

// The peer's name from the network message: 16-bit units, ended inside
// its 25 characters whatever the record holds.
void netName(char16_t out[PM_NET_NAME + 1])
{
    // Without a message the loop does not run and the name comes out empty.
    const uint8_t *m = SESSION_getNetMessage();
    int i = 0;
    // The second byte of a unit must also lie inside the record, hence the test on 2 * i + 1.
    for (; m && i < PM_NET_NAME && 2 * i + 1 < SESSION_NET_MESSAGE_BYTES; i++) {
        // The low byte comes first: bytes 0x41, 0x00 give 0x0041, the letter A. A zero unit ends
        // the name early.
        const char16_t c = (char16_t)(m[2 * i] | m[2 * i + 1] << 8);
        if (!c)
            break;
        out[i] = c;
    }
    // i is at most PM_NET_NAME here, the last element of the array, so the terminator fits even
    // after a full-length name.
    out[i] = 0;
}

// A language text with the peer's name as its one argument.
void formatWithName(char16_t *out, size_t capacity, int textId)
{
    char16_t name[PM_NET_NAME + 1];
    netName(name);
    const WSTR_Arg arg = WSTR_txt(name);
    // If the language has no such text, the bare name is shown instead.
    const char16_t *tmpl = TEXT_get(textId);
    WSTR_format(out, capacity, tmpl ? tmpl : u"%s", &arg, 1);
}

// The main pages' resume: the period's end runs the frame loop again.
void resumeMain()
{
    // The resume is only posted, so the clock flags can still be read and an exit code set
    // afterwards. With the period over and the match not over, the next-period code goes out too;
    // with both flags set, play is merely asked to resume.
    PM_resume();
    const uint32_t flags = AI_clock.clockFlags;
    if ((flags & FLAG_PERIOD_OVER) && !(flags & FLAG_MATCH_OVER))
        setExitCode(SESSION_EXIT_NEXT_PERIOD);
}

// Returns true when the button was handled here, and the page procedure then skips the default
// screen procedure. Anything else is left to that default.
bool mainButton(FEScreen *s, FEObject *o)
{
    struct Row {
        const char *id;
        int page;  // 0: none
        int kind;  // confirmation kind, -1 none
    };
    // Each row has either a page or a confirmation kind. Page 0 marks a confirmation row; kind 0
    // is a real kind (PM_CONFIRM_EXIT), which is why "none" is -1 there.
    static const Row rows[] = {
        {"TEAM", PAGE_TEAM, -1},     {"OPTN", PAGE_OPTIONS, -1}, {"CONS", PAGE_CONTROLLERS, -1},
        {"CAMS", PAGE_CAMERAS, -1},  {"RPLY", PAGE_REPLAY, -1},  {"FACT", PAGE_FACTS, -1},
        {"EXIT", 0, PM_CONFIRM_EXIT}, {"QUIT", 0, PM_CONFIRM_QUIT}, {"RSTM", 0, PM_CONFIRM_RESTART_MATCH},
        {"RSTT", 0, PM_CONFIRM_RESTART_TEAMS}, {"RSTS", 0, PM_CONFIRM_RESTART_SCENE},
    };
    if (is(o, "RESM")) {
        resumeMain();
        return true;
    }
    if (is(o, "CONT")) {
        setExitCode(SESSION_EXIT_ABANDON);
        return true;
    }
    if (is(o, "SCOR") || is(o, "BOOK")) {
        // The current pause value is passed on rather than 0, so a score page opened from a page
        // that came straight from play still counts as opened from play.
        requestPage(is(o, "SCOR") ? PAGE_SCORES : PAGE_BOOKINGS, SESSION_getPauseValue());
        return true;
    }
    for (const Row &r : rows)
        if (is(o, r.id)) {
            // Pages from the table are opened with value 0, which makes PM_goBack return to the
            // pause page instead of resuming play.
            if (r.page)
                requestPage(r.page, 0);
            else
                PM_confirm(s, r.kind);
            return true;
        }
    return false;
}

void mainEnter(FEScreen *s)
{
    PM_setupPage(s);
    const bool practice = gameMode() == GAME_MODE_PRACTICE;
    // In practice the camera page is offered only for the team match kind. In any mode it is off
    // while the play state is 0.
    enable(s, "CAMS", !(practice && PM_getPracticeKind() != PRACTICE_TEAM_MATCH) && AI_state.playState != 0);
    // No replay in period kind 3, when the period is flagged over with its clock at 0 seconds, or
    // when fewer than REPLAY_MIN_STATES states are recorded: 3 disables the button, 4 leaves it
    // on.
    const bool noReplay = AI_clock.periodKind == 3 ||
                          (AI_clock.periodSeconds == 0 && (AI_clock.clockFlags & FLAG_PERIOD_OVER)) ||
                          REPLAY_getLength() < REPLAY_MIN_STATES;
    enable(s, "RPLY", !noReplay);
}

// The team this machine's controllers play for (the home side when none)
// and whether they may change it.
void managedSide(int *side, int *locked)
{
    // The focus machine's side decides. Side 0 or 1 gives that side, unlocked; any other value
    // gives side 0 with locked set to 1.
    const int machine = PADS_service(PADS_OP_GET_FOCUS, nullptr, 0);
    const int own = PADS_getMachineSide(machine);
    *side = own == 1 ? 1 : 0;
    *locked = own == 0 || own == 1 ? 0 : 1;
}

intptr_t forward(FE_ScreenProc proc, FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // The message code is in the low 16 bits. On entry the common set-up runs before the front-end
    // procedure; other messages pass straight through.
    if ((message & 0xFFFF) == FEMSG_ENTER)
        PM_setupPage(s);
    return proc(s, message, p1, p2);
}

} // namespace

// ---------------------------------------------------------------------------
// The network service seam.

void PM_setNetService(PM_NetService service) { netService = service ? service : NETPLAY_service; }
int PM_netService(int op, void *buffer, int argument) { return netService(op, buffer, argument); }

// ---------------------------------------------------------------------------
// Common steps.

int PM_isLocalKey()
{
    // Compares the machine that sent the first key code with the machine holding the focus.
    return PADS_service(PADS_OP_FIRST_MACHINE, nullptr, 0) == PADS_service(PADS_OP_GET_FOCUS, nullptr, 0);
}

// Posts a request and returns, so code after the call still runs. Several callers set an exit code
// or send the controllers after it.
void PM_resume() { SESSION_postRequest(SESSION_REQUEST_RESUME); }

void PM_setupPage(FEScreen *s)
{
    if (FEObject *back = find(s, "BACK")) {
        // Done before the visibility is decided, so the backdrop is behind the other objects
        // whether it is shown now or later.
        toBack(s, back);
        if (BER_scene.renderMode == 2) {
            FEOBJ_hide(back);
        } else if (WindowRec *w = BER_getSnapshotWindow()) {
            // The picture comes from the snapshot window and takes that window's size, not the
            // screen's. Without a snapshot the object keeps its present picture and visibility.
            FEOBJ_pictureSetShape(back, static_cast<ShapeHeader *>(w->shape));
            FEOBJ_show(back);
            placeOverScreen(back, (float)w->width, (float)w->height);
        }
    }
    // Room for any 32-bit number: the longest, -2147483648, takes 11 characters and the end.
    char16_t text[24];
    static const char *const scores[2] = {"HSCR", "ASCR"};
    static const char *const names[2] = {"TMHM", "TMAW"};
    bool logo = false;
    for (int t = 0; t < 2; t++) {
        formatNumber(text, 24, STATS_match.score[t]);
        setText(s, scores[t], text);
        setText(s, names[t], MATCHSETUP_sides[t].team.name);
        // One side from LOGO_GROUP is enough. Exactly one of the two logos is then asked to show,
        // "LOGS" if such a side was found and "LOGR" otherwise.
        logo = logo || MATCHSETUP_sides[t].teamGroup == LOGO_GROUP;
    }
    show(s, "LOGS", logo);
    show(s, "LOGR", !logo);
}

void PM_setupBackdrop(FEScreen *s)
{
    // Must come first: it moves "BACK" to the head of the drawing order, so "RECT" lies over it,
    // and it gives "BACK" the size that is used again below.
    PM_setupPage(s);
    if (FEObject *rect = find(s, "RECT")) {
        FEOBJ_show(rect);
        placeOverScreen(rect, (float)screenWidth(), (float)screenHeight());
    }
    if (FEObject *back = find(s, "BACK"); back && !FEOBJ_isHidden(back))
        placeOverScreen(back, back->width, back->height);
}

void PM_goBack()
{
    // Value 0 means another page opened this one. The camera is not touched on this path;
    // PM_optionsPageProc brings it into line when its page is left.
    if (SESSION_getPauseValue() == 0) {
        requestPage(PAGE_PAUSE, 0);
        return;
    }
    // The view is put back before play is asked to resume.
    if (SESSION_getPauseScreen() == PAGE_OPTIONS)
        CAMERA_selectView(OPTIONS_getCamera(OPTIONS_getCurrent()), 0);
    PM_resume();
}

void PMENU_goBack() { PM_goBack(); }
// The pages show only where their layouts are: the match's front end opens
// the pause archive (a simulation without a display does not).
int PMENU_hasPages() { return FE_isScreenRegistered("pmpausg") && FERES_getPauseArchive() != nullptr; }

void PM_confirm(FEScreen *s, int kind)
{
    int text;
    switch (kind) {
    case PM_CONFIRM_EXIT: text = PM_TEXT_EXIT; break;
    case PM_CONFIRM_QUIT: text = gameMode() == GAME_MODE_PRACTICE ? PM_TEXT_QUIT_PRACTICE : PM_TEXT_QUIT; break;
    case PM_CONFIRM_RESTART_MATCH: text = PM_TEXT_RESTART_MATCH; break;
    case PM_CONFIRM_RESTART_TEAMS: text = PM_TEXT_RESTART_TEAMS; break;
    case PM_CONFIRM_RESTART_SCENE: text = PM_TEXT_RESTART_SCENE; break;
    default: return;
    }
    // The kind doubles as the box id. It comes back as the first parameter of the answer message,
    // and PM_mainPageProc hands it to PM_confirmed on yes. An unknown kind has already returned,
    // so no box opens for it.
    MSGBOX_open(s, text, 1, 0, kind, "pmover2");
}

void PM_confirmed(int kind)
{
    switch (kind) {
    case PM_CONFIRM_EXIT:
        // In a network game the other machines have to be told, so leaving goes through
        // PM_leaveNetworkMatch, which sets the exit code itself.
        if (networkGame())
            PM_leaveNetworkMatch(1);
        else
            setExitCode(SESSION_EXIT_QUIT);
        break;
    case PM_CONFIRM_QUIT:
        // Left before its end the match is not played: a competition offers
        // it again rather than keep the score of the moment as its result.
        if (networkGame())
            PM_leaveNetworkMatch(0);
        else
            setExitCode(SESSION_leaveCode());
        break;
    case PM_CONFIRM_RESTART_MATCH:
    case PM_CONFIRM_RESTART_TEAMS:
        // These two kinds post a resume along with the restart code; restarting a scene sets the
        // code alone.
        PM_resume();
        setExitCode(SESSION_EXIT_RESTART);
        break;
    case PM_CONFIRM_RESTART_SCENE:
        setExitCode(SESSION_EXIT_RESTART);
        break;
    // Box ids that are not confirmation kinds, such as PAGE_PROBLEM and PAGE_LEFT, end here with
    // no effect.
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Network.

// A network match left before its end is not played: the competition
// offers it again and it is not counted.
void PM_leaveNetworkMatch(int kind)
{
    // Read before anything else, since the focus is cleared below and the rest of the function
    // depends on which machine it was.
    const int local = PADS_service(PADS_OP_GET_FOCUS, nullptr, 0);
    PADS_releaseMachine(local);
    // Sent after the release, so that what goes out already reflects it.
    SESSION_sendControllers();
    PADS_service(PADS_OP_CLEAR_FOCUS, nullptr, 0);
    // The barrier comes before the questions about machine numbers and before a possible close.
    netService(NETPLAY_OP_BARRIER, nullptr, 0);
    const bool host = local == netService(NETPLAY_OP_REFERENCE_MACHINE, nullptr, 0);
    // The machine that held the focus is this one, so it is this machine that leaves.
    if (local == netService(NETPLAY_OP_MACHINE, nullptr, 0)) {
        switch (kind) {
        case 0:
            setExitCode(SESSION_leaveCode());
            // On quit the reference machine only sets its exit code and returns, with its
            // controllers not reset and the service not closed. Any other machine goes on to do
            // both below.
            if (host)
                return;
            break;
        case 1: setExitCode(SESSION_EXIT_QUIT); break;
        case 2: setExitCode(SESSION_leaveCode()); break;
        default: return;
        }
        PADS_resetAll();
        netService(NETPLAY_OP_CLOSE, nullptr, 0);
        return;
    }
    // The leaver is another machine, and the reference one. On kind 0 the service stays open; on 1
    // or 2 it is closed before the exit code is set.
    if (host) {
        if (kind == 0) {
            setExitCode(SESSION_leaveCode());
        } else if (kind == 1 || kind == 2) {
            PADS_resetAll();
            netService(NETPLAY_OP_CLOSE, nullptr, 0);
            setExitCode(SESSION_leaveCode());
        }
    }
    // With two machines or fewer the match ends here as well. With three or more, and a leaver
    // that is not the reference machine, no exit code is set and the match can go on.
    if (netService(NETPLAY_OP_MACHINE_COUNT, nullptr, 0) <= 2) {
        PADS_resetAll();
        setExitCode(SESSION_leaveCode());
    }
}

void PM_releaseLocalControllers(int machine)
{
    PADS_releaseMachine(machine);
    SESSION_sendControllers();
    PADS_service(PADS_OP_CLEAR_FOCUS, nullptr, 0);
}

void PMENU_dropMachine(int machine) { PM_releaseLocalControllers(machine); }

// ---------------------------------------------------------------------------
// Hotkeys.

void PM_pageHotkey(int code)
{
    // In demo mode the page hotkeys do nothing, the exit question included.
    if (CONFIG_getint("DEMO_MODE"))
        return;
    if (code >= 2 && code <= 6) {
        // Indexed by code - 2: code 4 takes entry 2, the match facts.
        static const int pages[5] = {PAGE_TEAM, PAGE_REPLAY, PAGE_FACTS, PAGE_OPTIONS, PAGE_CONTROLLERS};
        // Blocks codes 2 to 6 once play has ended. Codes 11 to 13 are tested in the branches below
        // and are not affected.
        if (AI_clock.clockFlags & CLOCKFLAG_PLAY_ENDED)
            return;
        // Team management and match facts are not available in practice.
        if ((code == 2 || code == 4) && gameMode() == GAME_MODE_PRACTICE)
            return;
        if (code == 3 && (SESSION_isReplayShowing() || CUTSCENE_getState() == CUTSCENE_STATE_PLAYING))
            return;
        // Value 1 marks a page opened from play, so PM_goBack resumes instead of showing the pause
        // page.
        requestPage(pages[code - 2], 1);
    } else if (code == 11 && networkGame()) {
        requestPage(PAGE_CHAT, 1);
    } else if (code == 12 && networkGame()) {
        requestPage(PAGE_DISCONNECT, 1);
    } else if (code == 13) {
        requestPage(PAGE_CONFIRM_EXIT, 1);
    }
}

void PMENU_menuHotkey(int code) { PM_pageHotkey(code); }

int PM_menuKeyPressed()
{
    // A buffer for the call only; the answer depends on the returned code, not on these bytes.
    uint8_t first[3] = {};
    return PADS_service(PADS_OP_FIRST_CODE, first, 0) == 1 && PM_isLocalKey() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Main pages.

intptr_t PM_mainPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        mainEnter(s);
        break;
    case FEMSG_LEAVE:
        // Skipped while the session is being left.
        if (!SESSION_isLeaving())
            POSECAP_update();
        break;
    case FEMSG_ANSWER:
        // Any other answer is consumed without effect, and the page stays as it is.
        if ((int)p2 == MSGBOX_YES)
            PM_confirmed((int)p1);
        return 1;
    case FEMSG_FORWARD:
        if (PM_isLocalKey())
            resumeMain();
        return 1;
    case FEMSG_KEYCODE:
        // A key code from another machine is consumed, so it neither acts here nor reaches the
        // default procedure.
        if (!PM_isLocalKey())
            return 1;
        // Code 1 is the start key. Codes 12 and 13 open the same pages as the hotkeys, but with
        // value 0, because they come from a page and not from play.
        if ((int)p2 == 1)
            resumeMain();
        else if ((int)p2 == 12 && networkGame())
            requestPage(PAGE_DISCONNECT, 0);
        else if ((int)p2 == 13)
            requestPage(PAGE_CONFIRM_EXIT, 0);
        return 1;
    case MSG_COMMAND:
        if (mainButton(s, reinterpret_cast<FEObject *>(p1)))
            return 1;
        break;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

intptr_t PM_chatPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        PM_setupPage(s);
        return 1;
    case FEMSG_KEYCODE:
        if ((int)p2 == 1)
            PM_resume();
        return 1;
    case MSG_COMMAND:
        if (is(reinterpret_cast<FEObject *>(p1), "IBAC")) {
            PM_resume();
            return 1;
        }
        break;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

intptr_t PM_confirmPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // One procedure serves several page numbers, so the open page's number selects the question or
    // notice.
    const int page = SESSION_getPauseScreen();
    switch (message & 0xFFFF) {
    case FEMSG_ENTER: {
        // The main page's entry runs first, so the box opens over a page that is already set up.
        // Its result is returned at the end.
        const intptr_t r = PM_mainPageProc(s, message, p1, p2);
        char16_t text[128];
        switch (page) {
        case PAGE_CONFIRM_QUIT: PM_confirm(s, PM_CONFIRM_QUIT); break;
        case PAGE_CONFIRM_EXIT: PM_confirm(s, PM_CONFIRM_EXIT); break;
        case PAGE_DISCONNECT: MSGBOX_open(s, PM_TEXT_DISCONNECT, 1, 0, PM_BOX_DISCONNECT, "pmover2"); break;
        // A notice the player can close: a box without a button would hold
        // the match for good.
        case PAGE_PROBLEM: MSGBOX_open(s, PM_TEXT_NETWORK_PROBLEM, 0, 0, PAGE_PROBLEM, "pmover1"); break;
        case PAGE_LEFT:
            formatWithName(text, 128, PM_TEXT_LEFT_GAME);
            MSGBOX_openText(s, text, 0, 0, PAGE_LEFT, "pmover1", 0);
            break;
        default: break;
        }
        return r;
    }
    case FEMSG_ANSWER:
        // Yes to the disconnect question leaves the match; any other answer on these pages asks
        // play to resume.
        if (page == PAGE_DISCONNECT && (int)p2 == MSGBOX_YES)
            PM_leaveNetworkMatch(2);
        else
            PM_resume();
        // The disconnect answer is finished here. Other answers continue to PM_mainPageProc: yes
        // on the quit page, for example, first posts the resume and then reaches PM_confirmed with
        // PM_CONFIRM_QUIT.
        if ((int)p1 == PM_BOX_DISCONNECT)
            return 1;
        break;
    default:
        break;
    }
    return PM_mainPageProc(s, message, p1, p2);
}

// ---------------------------------------------------------------------------
// Message pages: the message box's screens of the pause menus.

intptr_t PM_noticePageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    if ((message & 0xFFFF) == FEMSG_ENTER) {
        PM_setupBackdrop(s);
        if (FEObject *b = find(s, "BTN3"))
            FEOBJ_send(b, FEBUTTON_MSG_SETID, 0, PM_TEXT_CONTINUE);
    }
    return MSGBOX_proc(s, message, p1, p2);
}

intptr_t PM_questionPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        PM_setupBackdrop(s);
        if (FEObject *b = find(s, "BTN1"))
            FEOBJ_send(b, FEBUTTON_MSG_SETID, 0, PM_TEXT_YES);
        if (FEObject *b = find(s, "BTN2"))
            FEOBJ_send(b, FEBUTTON_MSG_SETID, 0, PM_TEXT_NO);
        break;
    case FEMSG_KEYCODE:
        if ((int)p2 == 1 && PM_isLocalKey()) {
            // The start key is turned into a press of "BTN2", the No button, so the box closes by
            // its usual path and reports its answer. Without that button the key is consumed.
            if (FEObject *b = find(s, "BTN2"))
                return MSGBOX_proc(s, MSG_COMMAND, (intptr_t)b, 0);
            return 1;
        }
        break;
    default:
        break;
    }
    return MSGBOX_proc(s, message, p1, p2);
}

// ---------------------------------------------------------------------------
// Network message pages.

intptr_t PM_commPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    const bool third = named(s, "pmcomm3");
    // Both buttons end here. On "pmcomm3" closing the page also leaves the match, so the exit code
    // is set before the resume is posted.
    auto leave = [third]() {
        if (third)
            setExitCode(SESSION_leaveCode());
        PM_resume();
    };
    switch (message & 0xFFFF) {
    case FEMSG_ENTER: {
        // No set-up: the page shows its message and nothing else.
        char16_t text[128] = {};
        // Only the first page's text takes the peer's name; the other two are copied as they are,
        // or left empty if the language lacks them.
        if (named(s, "pmcomm1")) {
            formatWithName(text, 128, PM_TEXT_COMM1);
        } else {
            const char16_t *t = TEXT_get(named(s, "pmcomm2") ? PM_TEXT_COMM2 : PM_TEXT_COMM3);
            WSTR_sprintf(text, 128, u"%s", t ? t : u"");
        }
        setText(s, "MESG", text);
        return 1;
    }
    case FEMSG_FORWARD:
    case FEMSG_BACK:
        PM_resume();
        return 1;
    case FEMSG_KEYCODE:
        if ((int)p2 == 1 && PM_isLocalKey())
            PM_resume();
        return 1;
    case MSG_COMMAND: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "BUT1")) {
            leave();
            return 1;
        }
        if (is(o, "BUT2")) {
            // The network match is left first, which may already set an exit code; the page is
            // closed afterwards.
            PM_leaveNetworkMatch(2);
            leave();
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

intptr_t PM_dummyPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // The page closes itself as soon as it is entered.
    if ((message & 0xFFFF) == FEMSG_ENTER)
        PM_resume();
    return FE_defaultScreenProc(s, message, p1, p2);
}

// ---------------------------------------------------------------------------
// Pages that forward to the front end's screens.

intptr_t PM_optionsPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // The start key leaves the page as its back button does (the options
    // screen itself takes only the front end's back key).
    if ((message & 0xFFFF) == FEMSG_KEYCODE && (int)p2 == 1 && PM_isLocalKey())
        return forward(FESCR_options_proc, s, FEMSG_BACK, 0, 0);
    // The front-end screen handles the message first, so on leaving, the camera option read below
    // is the one it ends up with.
    const intptr_t r = forward(FESCR_options_proc, s, message, p1, p2);
    if ((message & 0xFFFF) == FEMSG_LEAVE) {
        const int camera = OPTIONS_getCamera(OPTIONS_getCurrent());
        // Only a changed camera needs work. The new snapshot is needed because the frozen backdrop
        // still shows the old view.
        if (camera != CAMERA_getUserView()) {
            CAMERA_selectView(camera, 0);
            BER_requestSnapshot();
        }
    }
    return r;
}

intptr_t PM_controllersPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_LEAVE: {
        // The selection screen finishes leaving before the selects are sent to the others, and
        // nothing is sent when the session itself is ending.
        const intptr_t r = FESCR_ctrlsel_proc(s, message, p1, p2);
        if (!SESSION_isLeaving())
            SESSION_sendControllers();
        return r;
    }
    case FEMSG_KEYCODE:
        if ((int)p2 == 1 && PM_isLocalKey()) {
            PM_goBack();
            SESSION_sendControllers();
            return 1;
        }
        break;
    default:
        break;
    }
    return forward(FESCR_ctrlsel_proc, s, message, p1, p2);
}

intptr_t PM_formationPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    return forward(FESCR_tmform_proc, s, message, p1, p2);
}

intptr_t PM_takersPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    return forward(FESCR_tmkick_proc, s, message, p1, p2);
}

intptr_t PM_strategyPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    return forward(FESCR_tmstrat_proc, s, message, p1, p2);
}

// The pause menus' team-management hub: the family's context and buffer for
// the side this machine plays, and its three pages.
intptr_t PM_hubPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    static const struct {
        const char *id;
        int column;
    } buttons[] = {{"BTN1", TM_RETURN_FORMATION}, {"BTN2", TM_RETURN_KICKS}, {"BTN3", TM_RETURN_STRATEGY}};
    // Shared by the back message, the start key and the "IBAC" button. The family's data is purged
    // before the page is changed.
    auto back = []() {
        FESCR_tm_context()->ownExit = 0;
        FESCR_tm_purge(nullptr);
        PM_goBack();
    };
    switch (message & 0xFFFF) {
    case FEMSG_ENTER: {
        PM_setupPage(s);
        // Entered again from one of its pages: the buffer is kept.
        if (FESCR_tm_buffer() && FESCR_tm_isPause()) {
            FESCR_tm_context()->ownExit = 0;
            break;
        }
        int side = 0, locked = 0;
        managedSide(&side, &locked);
        const MatchTeam &team = MATCHSETUP_sides[side];
        // The locked flag is passed on, so a machine without a side of its own can be held to
        // viewing the home team.
        const int ok = FESCR_tm_enterFamily(team.teamId, team.teamGroup, 1, locked);
        // If the family could not be entered, the three page buttons are disabled, since there is
        // nothing for them to work on.
        for (const auto &b : buttons)
            enable(s, b.id, ok != 0);
        setText(s, "TMNM", team.team.name);
        break;
    }
    case FEMSG_LEAVE:
        FESCR_tm_purge(s);
        break;
    case FEMSG_BACK:
        back();
        return 1;
    case FEMSG_KEYCODE:
        if ((int)p2 == 1 && PM_isLocalKey())
            back();
        return 1;
    case MSG_COMMAND: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        for (const auto &b : buttons)
            if (is(o, b.id)) {
                // The press is consumed even without a buffer, but a page is opened only when
                // there is one.
                if (FESCR_tm_buffer())
                    FESCR_tm_gotoColumn(b.column);
                return 1;
            }
        if (is(o, "IBAC")) {
            back();
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

intptr_t PM_emptyPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    if ((message & 0xFFFF) == FEMSG_ENTER)
        PM_setupPage(s);
    return FE_defaultScreenProc(s, message, p1, p2);
}

// ---------------------------------------------------------------------------
// Registrars.

void PMENU_registerPause()
{
    // Five layouts share one procedure. Buttons are matched by id, so each layout offers just the
    // choices it contains.
    for (const char *name : {"pmpausg", "pmpostg", "pmpaust", "pmexit", "pmquit"})
        FE_registerScreen(name, PM_mainPageProc, PM_GROUP);
    FE_registerScreen("pmchat", PM_chatPageProc, PM_GROUP);
}

void PMENU_registerMain()
{
    FE_registerScreen("pmcontr", PM_controllersPageProc, PM_GROUP);
    FE_registerScreen("pmoption", PM_optionsPageProc, PM_GROUP);
    FE_registerScreen("pmconfirm", PM_confirmPageProc, PM_GROUP);
    FE_registerScreen("pmdummy", PM_dummyPageProc, PM_GROUP);
    FE_registerScreen("pmmain", PM_hubPageProc, PM_GROUP);
    FE_registerScreen("pmform", PM_formationPageProc, PM_GROUP);
    FE_registerScreen("pmkick", PM_takersPageProc, PM_GROUP);
    // This page has no behaviour of its own beyond the common set-up on entry.
    FE_registerScreen("pmsubs", PM_emptyPageProc, PM_GROUP);
    FE_registerScreen("pmstrat", PM_strategyPageProc, PM_GROUP);
}

void PMENU_registerOverlays()
{
    // These names are the ones MSGBOX_open is given above: "pmover1" for notices and "pmover2" for
    // yes/no questions.
    FE_registerScreen("pmover1", PM_noticePageProc, PM_GROUP);
    FE_registerScreen("pmover2", PM_questionPageProc, PM_GROUP);
}

void PMENU_registerComm()
{
    // The shared procedure tells the three pages apart by screen name, so a renamed page must be
    // changed there too.
    for (const char *name : {"pmcomm1", "pmcomm2", "pmcomm3"})
        FE_registerScreen(name, PM_commPageProc, PM_GROUP);
}
