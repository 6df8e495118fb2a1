// The loading pages of every game mode: a tip or the first controller's
// controls, for at least 35 FE-tick units; then the match of the current
// competition is set up and the front end leaves to play it.
#include "frontend/screens/loading.h"

#include "cmn/mem.h"
#include "cmn/rand.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/feres.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/texmgr.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fewidgets.h"
#include "netplay/lobby.h"
#include "netplay/mmlaunch.h"
#include "netplay/netplay.h"
#include "pc/key.h"
#include "cmn/shape.h"
#include "cmn/texpage.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/stepclock.h"
#include "tournament/fetm.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// One screen procedure serves the loading screens registered at the end and keeps its state in
// file-level variables, which FEMSG_ENTER sets up afresh. Entering picks a page kind, fills the
// screen's objects and notes the tick; later ticks compare against it and call startMatch once.
// When the launcher state is 3 at entry, time no longer starts the match: a message box is opened
// with hostWait or clientWait as its poll, and FEMSG_ANSWER takes its result to launchAnswer,
// which leads through a confirming box to startMatch or closes the session. FEMSG_LEAVE gives back
// the picture that loadPicture took.
const int tips[FESCR_LOAD_TIPS] = {7447, 7467, 7468, 7699, 7700, 7701, 7702, 7703, 7704, 7705};

// The text id is the label used when no key character can be shown; the object is the screen
// element made visible when a callout names this control.
struct Control {
    int text;
    const char *object;
};
// Controls 1..8 of the diagrams (0: none).
const Control controls[9] = {{0, nullptr},       {2165, "BTNX"}, {2166, "BTNC"}, {2167, "BTNB"}, {2169, "BTNA"},
                             {2168, "BTNY"},     {2177, "BTNL"}, {2170, "BTNZ"}, {2179, "BTNR"}};

// One controls page, indexed by the page kind. The three callout arrays run in parallel: entry i
// fills objects TX, STX and PR numbered i + 1. A 0 in control or action leaves that text empty, a
// 0 in second means no second line, and a 0 in title[1] means a title of one part.
struct Diagram {
    int title[2];
    int columns[3];
    int control[FESCR_LOAD_CALLOUTS];
    int action[FESCR_LOAD_CALLOUTS];
    int second[FESCR_LOAD_CALLOUTS];
    // For example 0x23 has bits 0, 1 and 5 set, so the markers PR01, PR02 and PR06 are shown.
    int markers; // bit n: callout n + 1
};
const Diagram diagrams[4] = {
    {{7268, 7269}, {3156, 3157, 3158}, {0, 0, 3, 2, 1, 4}, {0, 0, 3152, 3153, 3154, 3155}, {0, 0, 3159, 3160, 3161, 0}, 0},
    {{6357, 0}, {7267, 3157, 3158}, {2, 1, 3, 2, 1, 3}, {3167, 3168, 7451, 3164, 3165, 7453}, {0, 0, 7452, 0, 0, 7454},
     0x23},
    {{7455, 7269}, {3156, 3157, 3158}, {0, 0, 5, 7, 6, 8}, {0, 0, 7590, 7656, 3177, 3178}, {0, 0, 3187, 0, 0, 0}, 0},
    {{7456, 7269}, {3173, 3157, 3158}, {6, 8, 2, 1, 3, 4}, {3177, 3178, 3175, 3176, 3176, 3176}, {0, 0, 3160, 0, 0, 0},
     0},
};

const char *const pictureObjects[] = {"CNTR", "BTN1", "BTN2", "BTN3", "BTN4", "BTN5", "BTN6", "KEYB",
                                      "BT07", "BT08", "BT09", "BT10", "BT11", "BT12"};
constexpr const char *PICTURE_PATH_FORMAT = "%s%s%s";
constexpr int PICTURE_ROWS = 32;

// What loadPicture holds until releasePicture: the file block, the shape rows bound from it and
// the name of its texture page set. All zero means nothing is held.
struct Picture {
    void *block;
    FEShapeEntry *rows[PICTURE_ROWS];
    int count;
    char page[16];
};

int active;
int started;
int startTick;
// Set once at entry and kept even if the launch fails later, so the tick never starts a match on
// its own for a network launch.
int launch;
int pollCount;
int kind = -1;
Picture picture;

// The network launch: the wait box's text (6601 while waiting, else 0), its
// dots and when they last moved, the client wait's calls, the settings.
int waitText;
int dots;
int dotTick;
int joined;
MatchupBlock launchSettings;

uint32_t id(const char *text) { return FEUTIL_strToId(text); }

FEObject *find(FEScreen *s, const char *text) { return FEOBJ_find(s, id(text)); }

void setText(FEScreen *s, const char *object, const char16_t *text)
{
    if (FEObject *o = find(s, object))
        FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)text, 0);
}

void showObject(FEScreen *s, const char *object, bool show)
{
    if (FEObject *o = find(s, object)) {
        if (show)
            FEOBJ_show(o);
        else
            FEOBJ_hide(o);
    }
}

// Appends a text to a buffer.
int append(char16_t *out, int at, int room, const char16_t *text)
{
    // Stops at room - 1 so the terminator fits: a room of 160 takes at most 159 characters and the
    // rest is cut. A null text adds nothing. The returned position is where the next append
    // continues, so calls can be chained on one buffer; at must be below room.
    for (; text && *text && at < room - 1; text++)
        out[at++] = *text;
    out[at] = 0;
    return at;
}

// Gives back only what is held, then zeroes the record, so a second call does nothing. Both
// entering and leaving call it. The block goes last, after the rows and pages made from it are
// released.
void releasePicture()
{
    for (int i = 0; i < picture.count; i++)
        TEXMGR_release(picture.rows[i]);
    if (picture.page[0])
        TEXPAGE_releaseSet(picture.page);
    if (picture.block)
        FERES_free(picture.block);
    std::memset(&picture, 0, sizeof picture);
}

// Loads controls\cntrkeyb.fsh and hands its shapes to the picture objects. If the file is missing
// or fails the shape check, nothing is kept and those objects stay hidden as buildDiagram left
// them. The caller must have released the previous picture, since the record is overwritten here.
void loadPicture(FEScreen *s)
{
    char path[64];
    std::snprintf(path, sizeof path, PICTURE_PATH_FORMAT, "controls\\", "cntrkeyb", ".fsh");
    void *block = FERES_loadFile(0, path, 0, 0, 0);
    if (!block)
        return;
    const int size = MEM_size(block);
    if (!SHAPE_check(block, (size_t)size)) {
        FERES_free(block);
        return;
    }
    picture.block = block;
    picture.count = TEXMGR_bindFile(path, block, picture.rows, PICTURE_ROWS);
    // The rows array holds 32 entries, so a larger returned count is cut down before the loops
    // here and in releasePicture index the array with it.
    if (picture.count > PICTURE_ROWS)
        picture.count = PICTURE_ROWS;
    std::snprintf(picture.page, sizeof picture.page, "cntrkeyb.fsh");
    TEXPAGE_loadPack(picture.page, block, (size_t)size, 7, 256, 256, 0);
    for (const char *name : pictureObjects) {
        FEObject *o = find(s, name);
        if (!o)
            continue;
        // The object gets its row count and every row before it is told to pick a shape by id; the
        // id is made from the object's own name.
        FEOBJ_send(o, FEPIC_MSG_ROWCOUNT, 0, picture.count);
        for (int k = 0; k < picture.count; k++)
            FEOBJ_send(o, FEPIC_MSG_SETROW, (intptr_t)picture.rows[k], k);
        FEOBJ_send(o, FEPIC_MSG_BYID, 0, (intptr_t)id(name));
        FEOBJ_show(o);
    }
    TEXMGR_loadAll();
}

// The key or button that presses a control on the first controller.
void calloutLabel(char16_t *out, int room, int control)
{
    // Control 0 marks an unused callout. Checking the range first also keeps the shift and the
    // controls index below within bounds.
    if (control <= 0 || control > 8) {
        out[0] = 0;
        return;
    }
    // Controls count from 1 but button bits from 0: control 3 becomes PADS_BUTTON0 shifted left by
    // 2, and button index 2 in the pad lookup below.
    const int function = PADS_BUTTON0 << (control - 1);
    const int kindOfFirst = PADS_getPositionKind(0);
    // A first position without a local device is labelled from the keyboard bindings too, so the
    // page still has labels with no pad present.
    if (kindOfFirst == PADS_KIND_KEYBOARD || PADS_getLocalDevice(0) < 0) {
        const int key = PADS_getKey(function);
        FESCR_load_keyLabel(out, room, key, key != 0, controls[control].text);
        return;
    }
    const int cell = OPTIONS_getButtonCell(OPTIONS_getCurrent(), kindOfFirst, control - 1);
    // Scan code 0 makes FESCR_load_keyLabel use the control's name; a negative cell means no
    // button is assigned and gives the unset text.
    FESCR_load_keyLabel(out, room, 0, cell >= 0, controls[control].text);
}

// Switches every object of both layouts on or off first, because the screen may still show another
// kind, then fills in the chosen one. Kind 0 ends after the tip; other kinds load the picture and
// write title, columns and callouts.
void buildDiagram(FEScreen *s)
{
    const int difficulty = OPTIONS_getDifficulty(OPTIONS_getCurrent());
    kind = FESCR_load_kindFor(difficulty, RAND_get());
    const bool tip = kind == 0;
    for (const char *o : {"TTIP", "ETIP", "LIN1", "LIN2", "LIN3", "LIN4", "DIAG"})
        showObject(s, o, tip);
    for (const char *o : {"TYPE", "DTX1", "DTX2", "DTX3", "CNTR"})
        showObject(s, o, !tip);
    // Hidden for both layouts, CNTR included although the loop above may just have shown it.
    // loadPicture shows them again once they have rows to draw.
    for (const char *o : pictureObjects)
        showObject(s, o, false);
    for (int i = 1; i <= FESCR_LOAD_CALLOUTS; i++) {
        char name[8];
        for (const char *f : {"TX%02d", "STX%d", "PR%02d"}) {
            std::snprintf(name, sizeof name, f, i);
            showObject(s, name, !tip);
        }
    }
    if (tip) {
        if (FEObject *o = find(s, "TTIP"))
            FEOBJ_send(o, FETEXT_MSG_SETID, 0, FESCR_LOAD_TEXT_TIP);
        if (FEObject *o = find(s, "ETIP"))
            FEOBJ_send(o, FETEXT_MSG_SETID, 0, FESCR_load_tipText(RAND_get()));
        return;
    }
    const Diagram &d = diagrams[kind];
    loadPicture(s);
    const bool hebrew = OPTIONS_getLanguage(OPTIONS_getCurrent()) == 10;
    char16_t text[160];
    int n = append(text, 0, 160, TEXT_get(d.title[0]));
    if (d.title[1]) {
        n = append(text, n, 160, u"/");
        n = append(text, n, 160, TEXT_get(d.title[1]));
    }
    setText(s, "TYPE", text);
    for (int c = 0; c < 3; c++) {
        char name[8];
        std::snprintf(name, sizeof name, "DTX%d", c + 1);
        if (FEObject *o = find(s, name))
            FEOBJ_send(o, FETEXT_MSG_SETID, 0, d.columns[c]);
    }
    for (int i = 0; i < FESCR_LOAD_CALLOUTS; i++) {
        char label[8], action[8], marker[8];
        std::snprintf(label, sizeof label, "TX%02d", i + 1);
        std::snprintf(action, sizeof action, "STX%d", i + 1);
        std::snprintf(marker, sizeof marker, "PR%02d", i + 1);
        calloutLabel(text, 160, d.control[i]);
        setText(s, label, text);
        // An empty text is still sent when there is no action, which replaces whatever the object
        // held before.
        n = append(text, 0, 160, d.action[i] ? TEXT_get(d.action[i]) : u"");
        if (d.second[i]) {
            // In language 10 the line break comes before the slash, otherwise after it.
            n = append(text, n, 160, hebrew ? u"\n/" : u"/\n");
            n = append(text, n, 160, TEXT_get(d.second[i]));
        }
        setText(s, action, text);
        // The loop near the top showed every marker; this leaves only those whose bit is set.
        showObject(s, marker, (d.markers >> i) & 1);
        if (d.control[i] > 0)
            showObject(s, controls[d.control[i]].object, true);
    }
}

// The abort key: scan code 5 down in the keyboard state.
bool abortKey()
{
    if (auto *keys = reinterpret_cast<const KEY_polled *>(KEY_getstate(6)))
        return (keys->keys[5] & 0x80) != 0;
    return false;
}

// Both waits ask this first, so a reported session error or the abort key ends them with 0 before
// any other work.
bool sessionFailed() { return NETPLAY_service(NETPLAY_OP_ERRORS, nullptr, 0) != 0 || abortKey(); }

int exchangeNames()
{
    // The table is only a buffer for the call; the waits need just the count, and 2 means both
    // players are known.
    uint8_t names[NETPLAY_NAMES_TABLE_BYTES];
    int count = 0;
    NETPLAY_exchangeNames(names, &count);
    return count;
}

// The host's wait, every tick: the other player's name in the list ends it.
int hostWait()
{
    if (sessionFailed())
        return 0;
    if (exchangeNames() < 2)
        return MSGBOX_WAIT;
    // The poll is removed before reporting success, so the wait is not run again behind the next
    // box.
    MSGBOX_setPoll(nullptr);
    return 1;
}

// The client's wait: the host's game found, joined, then both names known.
int clientWait()
{
    if (sessionFailed())
        return 0;
    // With a limit of 2, calls 1 and 2 only wait and the third is the first to look for a game.
    // The count is reset on entering the screen.
    if (++pollCount <= FESCR_LOAD_CLIENT_IDLE_CALLS)
        return MSGBOX_WAIT;
    // Joining takes several calls: an empty game list or a failed join is simply tried again on
    // the next call. Once it succeeds, joined keeps later calls from joining again while they wait
    // for the second name.
    if (!joined) {
        static uint8_t list[FESCR_LOAD_GAME_LIST_BYTES];
        if (NETPLAY_service(NETPLAY_OP_GAME_LIST, list, 0) < 1)
            return MSGBOX_WAIT;
        if (NETPLAY_joinSession(NETPLAY_default(), 0) != 1)
            return MSGBOX_WAIT;
        joined = 1;
    }
    if (exchangeNames() < 2)
        return MSGBOX_WAIT;
    MSGBOX_setPoll(nullptr);
    return 1;
}

void waitBoxText(char16_t *out, int room)
{
    int n = append(out, 0, room, TEXT_get(FESCR_LOAD_TEXT_WAIT));
    n = append(out, n, room, u"\n");
    for (int i = 0; i < dots; i++)
        n = append(out, n, room, u".");
}

// Launcher state 3 at entry: the match-up settings say whether this machine
// hosts the Internet game or joins it; a box waits for the other player.
void startLaunch(FEScreen *s)
{
    // The settings are read before the state is tested, because a refusal shows as a state other
    // than MMLAUNCH_CONNECTING.
    MMLAUNCH_readSettings();
    MMLAUNCH_getSettings(&launchSettings);
    joined = 0;
    if (MMLAUNCH_getState() != MMLAUNCH_CONNECTING) {
        // The settings were refused: no connection is tried.
        waitText = 0;
        MSGBOX_open(s, FESCR_LOAD_TEXT_NO_CONNECTION, 0, 0, FESCR_LOAD_BOX_FAILED);
        return;
    }
    if (launchSettings.isLocalServer) {
        MSGBOX_setPoll(hostWait);
        NETPLAY_service(NETPLAY_OP_SET_TYPE, nullptr, NETPLAY_INTERNET);
        NETPLAY_service(NETPLAY_OP_CONNECT, nullptr, 0);
        NETPLAY_hostSession(NETPLAY_default());
    } else {
        MSGBOX_setPoll(clientWait);
        NETPLAY_service(NETPLAY_OP_SET_TYPE, nullptr, NETPLAY_INTERNET);
        // Zero-filled at twice the address size with at most MMLAUNCH_ADDRESS - 1 bytes copied in,
        // so the address is always terminated and followed by more zeros. It is passed on before
        // the connect call.
        char servers[2 * MMLAUNCH_ADDRESS] = {};
        std::memcpy(servers, launchSettings.serverAddress, MMLAUNCH_ADDRESS - 1);
        NETPLAY_service(NETPLAY_OP_SERVERS, servers, 0);
        NETPLAY_service(NETPLAY_OP_CONNECT, nullptr, 0);
    }
    waitText = FESCR_LOAD_TEXT_WAIT;
    dots = 1;
    dotTick = FE_getTicks();
    char16_t text[160];
    waitBoxText(text, 160);
    MSGBOX_openText(s, text, 2, 0, FESCR_LOAD_BOX_WAIT, nullptr, 0);
}

// While the box waits: this machine's barrier sequence stays 1, and the
// dots move.
void launchTick()
{
    NETPLAY_service(NETPLAY_OP_RESET_BARRIER, nullptr, 1);
    if (FE_getTicks() - dotTick < FESCR_LOAD_DOT_UNITS)
        return;
    dotTick = FE_getTicks();
    // Runs 1 to 10 and round again: 9 gives 10, and 10 gives 1.
    dots = dots % 10 + 1;
    char16_t text[160];
    waitBoxText(text, 160);
    MSGBOX_setText(text);
}

void startMatch();

// Code 1 moves on to the next box or the match, code 0 gives up, and other codes are ignored. A
// successful wait goes from the wait box to the confirming box, and only that one starts the
// match.
void launchAnswer(FEScreen *s, int box, int code)
{
    if (code == 1) {
        MSGBOX_setPoll(nullptr);
        switch (box) {
        case FESCR_LOAD_BOX_WAIT:
            STEPCLOCK_setInputRate(15);
            MSGBOX_open(s, FESCR_LOAD_TEXT_CONNECTED, 0, 0, FESCR_LOAD_BOX_CONFIRM);
            // With waitText at 0 the tick stops calling launchTick, which would otherwise write
            // the waiting text over the new box.
            waitText = 0;
            break;
        case FESCR_LOAD_BOX_JOINED:
            MSGBOX_open(s, FESCR_LOAD_TEXT_JOINED, 0, 0, FESCR_LOAD_BOX_CONFIRM);
            waitText = 0;
            break;
        case FESCR_LOAD_BOX_CONFIRM:
            MMLAUNCH_startMatch();
            if (!started)
                startMatch();
            active = 0;
            break;
        case FESCR_LOAD_BOX_FAILED:
            FE_gotoScreen(SCR_MATCHSEL, 0);
            break;
        default:
            break;
        }
        return;
    }
    if (code != 0)
        return;
    MSGBOX_setPoll(nullptr);
    waitText = 0;
    // The launch stays pending: this page starts no match of its own.
    MMLAUNCH_setState(MMLAUNCH_NONE);
    NETPLAY_service(NETPLAY_OP_CLOSE, nullptr, 0);
    // A failed wait first explains itself in a box, whose answer leads to match select; for the
    // other boxes the screen changes at once.
    if (box == FESCR_LOAD_BOX_WAIT)
        MSGBOX_open(s, FESCR_LOAD_TEXT_NO_CONNECTION, 0, 0, FESCR_LOAD_BOX_FAILED);
    else
        FE_gotoScreen(SCR_MATCHSEL, 0);
}

// Prepares the match and sets the exit code. Setting started keeps the tick, which goes on running
// until the front end leaves, from doing this a second time.
void startMatch()
{
    FETM_keepMatchPositions();
    FETM_setupMatch();
    FETM_purgeCup();
    FE_setExitCode(2);
    started = 1;
}

intptr_t FESCR_fload_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        if (NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0))
            TEXT_reloadDatabase();
        if (FEIO_getGameAutosave())
            FEIO_setAutosavePending(1);
        active = 1;
        pollCount = 0;
        // Taken before startLaunch, which may find the settings refused and the state changed; the
        // page must still count as a network launch then.
        launch = MMLAUNCH_getState() == 3;
        started = 0;
        FERES_callHook(1);
        // Must come before buildDiagram, which may load a new picture into the same record.
        releasePicture();
        buildDiagram(s);
        // Read after the page is built, so the time spent loading the picture does not count
        // towards the 35 units.
        startTick = FE_getTicks();
        waitText = 0;
        if (launch)
            startLaunch(s);
        break;
    case FEMSG_LEAVE:
        releasePicture();
        active = 0;
        break;
    case FEMSG_TICK: {
        // The default handling runs first and its result is returned even when this tick starts
        // the match.
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        if (MMLAUNCH_getState() == MMLAUNCH_CONNECTING && waitText)
            launchTick();
        if (FE_getTicks() - startTick >= FESCR_LOAD_MIN_UNITS && !launch && !started)
            startMatch();
        return r;
    }
    case FEMSG_ANSWER:
        launchAnswer(s, (int)p1, (int)p2);
        return 0;
    case FEMSG_KEYUP:
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

} // namespace

int FESCR_load_kindFor(int difficulty, unsigned draw)
{
    // Difficulty 1 chooses by the draw's parity: a draw of 6 gives kind 1, a draw of 7 gives kind
    // 2. Values other than 0 and 1 give kind 3.
    switch (difficulty) {
    case 0: return 0;
    case 1: return 1 + (int)(draw % 2);
    default: return 3;
    }
}

int FESCR_load_tipText(unsigned draw) { return tips[draw % FESCR_LOAD_TIPS]; }

char16_t *FESCR_load_keyLabel(char16_t *out, int room, int scanCode, int assigned, int controlText)
{
    if (room <= 0)
        return out;
    out[0] = 0;
    // Tested before the scan code, because code 0 arrives both for an unbound key and for an
    // assigned pad button, and only this flag tells them apart.
    if (!assigned) {
        append(out, 0, room, TEXT_get(FESCR_LOAD_TEXT_UNSET));
        return out;
    }
    if (scanCode == 0) {
        append(out, 0, room, TEXT_get(controlText));
        return out;
    }
    // Scan codes of the main keys, set 1.
    static const char rows[][16] = {
        {0x02, '1'}, {0x03, '2'}, {0x04, '3'}, {0x05, '4'}, {0x06, '5'}, {0x07, '6'}, {0x08, '7'},
        {0x09, '8'}, {0x0A, '9'}, {0x0B, '0'}, {0x0C, '-'}, {0x0D, '='}, {0x29, '\''}, {0x27, ';'},
        {0x28, '\''}, {0x33, ','}, {0x34, '.'}, {0x35, '/'}, {0x1A, '['}, {0x1B, ']'}, {0x2B, '\\'},
    };
    // Indexed by scan code minus 0x10, with zeros filling the gaps between the letter rows. Code
    // 0x1E gives index 14, the 'a', shown as 'A'.
    static const char letters[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    char c = 0;
    if (scanCode >= 0x10 && scanCode <= 0x32 && letters[scanCode - 0x10])
        c = (char)(letters[scanCode - 0x10] - 'a' + 'A');
    // These codes lie outside the letters or in their gaps, so no letter found above is replaced.
    for (const auto &r : rows)
        if ((unsigned char)r[0] == (unsigned)scanCode)
            c = r[1];
    if (c == '`' || c == '~')
        c = '\'';
    if (c) {
        out[0] = (char16_t)c;
        if (room > 1)
            out[1] = 0;
        return out;
    }
    // Keys without a character in either table show the control's name instead.
    append(out, 0, room, TEXT_get(controlText));
    return out;
}

int FESCR_load_kind() { return kind; }
int FESCR_load_started() { return started; }
int FESCR_fload_isActive() { return active; }
int FESCR_load_waitText() { return waitText; }
int FESCR_load_dots() { return dots; }
int FESCR_load_joined() { return joined; }

// All eight screens share one procedure and so one set of state variables; entering any of them
// starts that state over.
void FESCR_fload_register()
{
    FE_registerScreen(SCR_FLOAD, FESCR_fload_proc, 1);
    FE_registerScreen(SCR_CMPLOAD, FESCR_fload_proc, 2);
    FE_registerScreen(SCR_CLLOAD, FESCR_fload_proc, 10);
    FE_registerScreen(SCR_CCLOAD, FESCR_fload_proc, 9);
    FE_registerScreen(SCR_TLOAD, FESCR_fload_proc, 7);
    FE_registerScreen(SCR_HLOAD, FESCR_fload_proc, 16);
    FE_registerScreen(SCR_U22LOAD, FESCR_fload_proc, 5);
    FE_registerScreen(SCR_TOULOAD, FESCR_fload_proc, 27);
}
