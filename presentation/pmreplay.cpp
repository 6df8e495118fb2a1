// The pause pages that work on the presentation itself: the replay page
// (the replay buffer played with recorder buttons, a position bar, a camera
// choice and a mouse-steered free camera), the camera page (the eight user
// cameras' height and zoom) and the save page (the replay kept as a
// highlight in one of 99 slots).
#include "presentation/pmenu.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "cmn/bytes.h"
#include "cmn/wstr.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/hilite.h"
#include "frontend/msgbox.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fesimple.h"
#include "match/posecap.h"
#include "match/rules/practice.h"
#include "netplay/netplay.h"
#include "pc/mouse.h"
#include "presentation/camera.h"
#include "presentation/pmenupriv.h"
#include "render/ber.h"
#include "shell/display.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/session.h"
#include "tournament/tm.h"

using namespace pmenu;

namespace {

// The width the pages are laid out for. It also stands in for an unknown screen width, and wider
// screens centre the page by half the difference: 1024 gives (1024 - 640) / 2 = 192.
constexpr int PAGE_WIDTH = 640;
constexpr int GAME_MODE_HIGHLIGHT = 5;
constexpr int MODE_CLASS_PRACTICE = 1;
constexpr int PAGE_REPLAY = 12;
constexpr int PAGE_SAVE = 15;
constexpr int MSG_VALUE = 18;
constexpr int FREE_VIEW = 23;
// Replay speeds are signed fixed-point numbers with 16 fraction bits, so 0x4000 is a quarter of
// this speed and 0x40000 four times it; a negative value runs backwards.
constexpr int32_t SPEED_ONE = 0x10000;

// Camera names: the eight user cameras, then the free camera.
constexpr int cameraNames[PM_CAMERAS + 1] = {5762, 5765, 5906, 7623, 7639, 5744, 7638, 7637, 5455};

int screenWidth() { return DISPLAY_screenWidth() > 0 ? DISPLAY_screenWidth() : PAGE_WIDTH; }
int screenHeight() { return DISPLAY_screenHeight() > 0 ? DISPLAY_screenHeight() : 480; }

// Row numbers double as camera numbers, so rows go in by index. The count may be at most
// PM_CAMERAS + 1; the camera page passes PM_CAMERAS, which drops the free camera because its name
// stands last.
void fillCameraList(FEScreen *s, const char *id, int count, int chosen)
{
    FEObject *list = find(s, id);
    if (!list)
        return;
    FEOBJ_send(list, FELIST_MSG_EMPTY, 0, 0);
    for (int i = 0; i < count; i++) {
        const char16_t *name = TEXT_get(cameraNames[i]);
        // A name with no text still adds an empty row; skipping it would shift all later rows off
        // their camera numbers.
        FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)(name ? name : u""), 0);
    }
    FEOBJ_send(list, FELIST_MSG_SHOW, 0, chosen);
}

// The row chosen and scrolled into the list's view.
void selectListRow(FEScreen *s, const char *id, int row)
{
    if (FEObject *list = find(s, id))
        FEOBJ_send(list, FELIST_MSG_SHOW, 0, row);
}

// An absent slider reads as 0, which callers can't tell from a slider at its low end.
int sliderValue(FEScreen *s, const char *id)
{
    FEObject *o = find(s, id);
    return o ? (int)FEOBJ_send(o, FESLIDER_MSG_GET, 0, 0) : 0;
}

void setSlider(FEScreen *s, const char *id, int value)
{
    if (FEObject *o = find(s, id))
        FEOBJ_send(o, FESLIDER_MSG_SET, 0, value);
}

// ---------------------------------------------------------------------------
// Replay page.

struct ReplayPage {
    int camera = 0;        // 0..8, 8 the free camera
    // Kept exactly as the camera module gave it, since stopReplay hands it back; only the copy
    // into camera is range-checked.
    int restore = 0;       // the user's camera when the page opened
    int shown = -1;        // the bar position shown, percent (-1 none)
    // Running totals of the steering steps since the page opened, kept so that the free view can
    // be set up again after another camera was shown.
    int sums[3] = {};      // the free camera's heading, elevation, field of view
} rp;

// The free camera is number 8 here but view 23 to the camera module, so it can't be selected by
// its own number. The steering so far is then applied as one adjustment.
void selectChosenCamera()
{
    if (rp.camera == PM_FREE_CAMERA) {
        CAMERA_selectView(FREE_VIEW, 0);
        CAMERA_adjustFreeView(rp.sums[0], 0, rp.sums[1], rp.sums[2]);
    } else {
        CAMERA_selectView(rp.camera, 0);
    }
}

// The replay stops and the user's camera comes back (a penalty practice
// keeps its own camera).
void stopReplay()
{
    SESSION_stopPauseReplay();
    if (!(modeClass() == MODE_CLASS_PRACTICE && PRACTICE_state.type == PRACTICE_PENALTIES))
        CAMERA_selectView(rp.restore, 0);
}

// Swaps the two buttons that share the play/pause role. Focus moves to the one just shown before
// the other is hidden, so it is not left on a hidden button.
void showPlay(FEScreen *s, bool play)
{
    FEObject *on = find(s, play ? "PLAY" : "PAUS");
    show(s, play ? "PLAY" : "PAUS", true);
    if (on)
        FE_setFocus(s, on);
    show(s, play ? "PAUS" : "PLAY", false);
}

void replayEnter(FEScreen *s)
{
    PM_setupPage(s);
    // Read before a network game forces view 0 below; read later, it could record the forced view
    // and stopReplay would bring that one back.
    rp.restore = CAMERA_getUserView();
    if (networkGame())
        CAMERA_selectView(0, 0);
    // A free camera chosen on an earlier visit is kept, for instance after a trip to the save
    // page. Otherwise the page starts on the user's camera, or on 0 if that lies outside the
    // eight.
    if (rp.camera != PM_FREE_CAMERA)
        rp.camera = networkGame() ? 0 : (rp.restore >= 0 && rp.restore < PM_CAMERAS ? rp.restore : 0);
    fillCameraList(s, "CAMS", PM_CAMERAS + 1, rp.camera);
    FEHELP_setScrollRange(s, FEUTIL_strToId("BAR1"), 100);
    setSlider(s, "BAR1", 0);
    show(s, "PAUS", false);
    // In a network game saving is left to one machine: the service's focus value has to match the
    // reference machine's number, or SAVE is both disabled and hidden.
    const bool host = PADS_service(PADS_OP_GET_FOCUS, nullptr, 0) ==
                      PM_netService(NETPLAY_OP_REFERENCE_MACHINE, nullptr, 0);
    if (gameMode() == GAME_MODE_HIGHLIGHT || !host) {
        enable(s, "SAVE", false);
        show(s, "SAVE", false);
    }
    const int W = screenWidth(), H = screenHeight();
    // The page is centred across the screen and moved up 20 lines on a 400-line display.
    // FEMSG_LEAVE sets a different origin, so this one holds only while the page is open.
    FER_setOrigin((float)(W - PAGE_WIDTH) / 2.0f, (float)(FER_getYOffset() - (H == 400 ? 20 : 0)));
    // Cleared before the camera is selected, so a kept free camera starts with no steering
    // applied.
    rp.sums[0] = rp.sums[1] = rp.sums[2] = 0;
    selectChosenCamera();
}

// The camera mode after a key: the user cameras and the free view.
void followCameraMode(FEScreen *s)
{
    // The camera is read back from the camera module, not worked out from the key. A mode that is
    // neither a user camera nor the free view leaves the choice as it was, and the list is set to
    // match either way.
    const int mode = CAMERA_getMode();
    if (mode >= 0 && mode < PM_CAMERAS)
        rp.camera = mode;
    else if (mode == FREE_VIEW)
        rp.camera = PM_FREE_CAMERA;
    selectListRow(s, "CAMS", rp.camera);
}

// True means the button was dealt with; on false the page procedure passes the message on to the
// default handling.
bool replayButton(FEScreen *s, FEObject *o)
{
    if (is(o, "IBAC")) {
        // When a highlight is being played, going back ends the session through the exit code
        // instead of returning to an earlier page, so the user's camera is not restored here.
        if (gameMode() == GAME_MODE_HIGHLIGHT) {
            setExitCode(SESSION_EXIT_PLAYED);
        } else {
            stopReplay();
            PM_goBack();
        }
        return true;
    }
    if (is(o, "SAVE")) {
        // The replay ends before the page changes, and the pause value travels with the request
        // just as PM_leaveSavePage sends it on the way back.
        stopReplay();
        requestPage(PAGE_SAVE, SESSION_getPauseValue());
        return true;
    }
    (void)s;
    return false;
}

void replayValue(FEScreen *s, FEObject *o)
{
    PM_netService(NETPLAY_OP_BARRIER, nullptr, 0);
    if (!o)
        return;
    // The same message arrives for press and release. On release the winding and frame buttons
    // stop, while normal play carries on.
    if (!FEOBJ_isPressed(o)) {
        SESSION_setReplaySpeed(PM_releasedSpeed(SESSION_getReplaySpeed()));
        return;
    }
    // Ids are four characters long, plus the terminator.
    char id[5];
    FEUTIL_idToStr(o->id, id);
    int32_t speed = 0;
    if (PM_buttonSpeed(id, &speed)) {
        SESSION_setReplaySpeed(speed);
        // Pressing one button of the pair offers the other: after PAUS the page shows PLAY, and
        // the reverse.
        if (is(o, "PAUS"))
            showPlay(s, true);
        else if (is(o, "PLAY"))
            showPlay(s, false);
        return;
    }
    if (is(o, "LAR0") || is(o, "RAR0")) {
        // Steps through nine cameras with wrap-around, so right from the free camera (8) leads to
        // 0 and left from 0 leads to 8.
        rp.camera = PM_stepCamera(rp.camera, is(o, "RAR0") ? 1 : -1, PM_CAMERAS + 1);
        selectChosenCamera();
        selectListRow(s, "CAMS", rp.camera);
    }
}

// ---------------------------------------------------------------------------
// Camera page.

struct CameraPage {
    // Used as an index into pairs without a further check, so whoever sets it must keep it within
    // 0..7; cameraEnter clamps it and PM_stepCamera wraps it.
    int camera = 0, previous = 0;
    int pairs[PM_CAMERAS][2] = {}; // zoom, height (0, 0: not taken yet)
} cp;

// The fields run opposite to the pair: NO01 shows height, which is stored second, and NO02 shows
// zoom, stored first.
void refreshFields(FEScreen *s)
{
    setSlider(s, "NO01", cp.pairs[cp.camera][1]);
    setSlider(s, "NO02", cp.pairs[cp.camera][0]);
}

void arrowLook(FEScreen *s, const char *id, bool atBound)
{
    if (FEObject *o = find(s, id))
        FEOBJ_send(o, FEBUTTON_MSG_SETSTATE, 0, atBound ? PM_LOOK_BOUND : PM_LOOK_NORMAL);
}

// Each arrow looks spent once its field is at the bound it steps toward.
void checkBounds(FEScreen *s)
{
    // The values come from the sliders, not the pairs, so refreshFields has to run first whenever
    // the camera or its pair has changed.
    const int height = sliderValue(s, "NO01"), zoom = sliderValue(s, "NO02");
    arrowLook(s, "LAR1", height < 1);
    arrowLook(s, "RAR1", height > 99);
    arrowLook(s, "LAR2", zoom < 1);
    arrowLook(s, "RAR2", zoom > 99);
}

// View and controller move together, because the later zoom and height calls name no camera and
// act on whichever controller is current.
void selectCamera(int camera)
{
    CAMERA_selectView(camera, 0);
    CAMERA_selectController(camera);
}

void cameraEnter(FEScreen *s)
{
    const int user = CAMERA_getUserView();
    cp.camera = cp.previous = user >= 0 && user < PM_CAMERAS ? user : 0;
    selectCamera(cp.camera);
    refreshFields(s);
    PM_setupPage(s);
    fillCameraList(s, "TELE", PM_CAMERAS, cp.camera);
    checkBounds(s);
    // A machine without the focus may look but not change: arrows and fields stay visible though
    // disabled, while the two action buttons disappear.
    if (networkGame() &&
        PADS_service(PADS_OP_GET_FOCUS, nullptr, 0) != PM_netService(NETPLAY_OP_MACHINE, nullptr, 0)) {
        for (const char *id : {"RAR0", "LAR0", "RAR1", "LAR1", "RAR2", "LAR2", "NO01", "NO02"})
            enable(s, id, false);
        for (const char *id : {"RSET", "SAVE"}) {
            enable(s, id, false);
            show(s, id, false);
        }
    }
}

// Carries slider changes into the chosen camera's pair and then into its controller. It runs on
// every tick of the page, so it must cost little when nothing moved.
void cameraTick(FEScreen *s)
{
    const int height = sliderValue(s, "NO01"), zoom = sliderValue(s, "NO02");
    int *pair = cp.pairs[cp.camera];
    if (pair[0] == zoom && pair[1] == height)
        return;
    pair[0] = zoom;
    pair[1] = height;
    // The setters below act on the current controller, so another camera would be altered if this
    // one weren't made current first.
    if (CAMERA_getCurrentController() != cp.camera)
        CAMERA_selectController(cp.camera);
    CAMERA_setControllerZoom((unsigned)zoom);
    CAMERA_setControllerHeight((unsigned)height);
    CAMERA_updateController();
}

void cameraValue(FEScreen *s, FEObject *o)
{
    if (is(o, "LAR0") || is(o, "RAR0")) {
        cp.previous = cp.camera;
        cp.camera = PM_stepCamera(cp.camera, is(o, "RAR0") ? 1 : -1, PM_CAMERAS);
        selectCamera(cp.camera);
        OPTIONS_setCamera(OPTIONS_getCurrent(), cp.camera);
        selectListRow(s, "TELE", cp.camera);
    } else {
        // A field's arrow has just stepped it: the pair takes the new value
        // before the fields are refreshed from the pairs, which would
        // otherwise undo the step.
        cameraTick(s);
    }
    // After a camera change the sliders still show the old camera's values. They must be loaded
    // from the new pair before the next tick, or cameraTick would store the old values under the
    // new camera.
    refreshFields(s);
    checkBounds(s);
}

// There is nothing to commit or undo on the way out, since each change reached the controller as
// it was made.
void cameraBack()
{
    PM_goBack();
    BER_requestSnapshot();
}

// ---------------------------------------------------------------------------
// Save page.

enum {
    // The number given to MSGBOX_open comes back as p1 of FEMSG_ANSWER, which is how the save page
    // knows which question was answered.
    BOX_OVERWRITE = 0, // yes saves
    BOX_LEAVE = 1,     // yes leaves the page
    BOX_SAVED = 2,
    BOX_NOT_SAVED = 3,
};
constexpr int TEXT_EMPTY_SLOT = 8850; // the choice box has 5013
constexpr int TEXT_OVERWRITE = 1020;
constexpr int TEXT_SAVED = 1196;
constexpr int TEXT_NOT_SAVED = 1077;
// Where the header keeps its texts: the match (34 units from byte 0) and
// the slot's name (16 units from byte 68).
constexpr int HEADER_MATCH_AT = 0;
constexpr int HEADER_MATCH_UNITS = 34;
// The match text's 34 two-byte units fill bytes 0 to 67, so the name starts right behind them;
// changing one length moves the other.
constexpr int HEADER_NAME_AT = 68;
// The competition's name in the tournament's save block.
constexpr int SAVE_BLOCK_MATCH_TEXT = 1608;

struct SavePage {
    // -1 while no slot has been taken up. The back key relies on this to choose between cancelling
    // and leaving.
    int slot = -1;
    char16_t name[PM_HIGHLIGHT_NAME + 1] = {};
    int saved = 0;
} sp;

const char16_t *emptySlotText()
{
    const char16_t *t = TEXT_get(TEXT_EMPTY_SLOT);
    return t ? t : u"";
}

// Slots count from 0 but are shown from 1, so slot 11 named GOAL becomes "12.;GOAL". rowName
// depends on the semicolon to find the name again.
void slotRow(char16_t *out, size_t capacity, int slot, const char16_t *name)
{
    const WSTR_Arg args[2] = {WSTR_num(slot + 1), WSTR_txt(name)};
    WSTR_format(out, capacity, u"%d.;%s", args, 2);
}

// The slot's name from its header: 16 units, ended inside them.
void headerName(const uint8_t *header, char16_t out[PM_HIGHLIGHT_NAME + 1])
{
    int i = 0;
    for (; i < PM_HIGHLIGHT_NAME; i++) {
        const char16_t c = bytes::getLE16(header + HEADER_NAME_AT + 2 * i);
        if (!c)
            break;
        out[i] = c;
    }
    // A name that fills all its units has no terminator in the header; the loop limit ends it, and
    // this writes the zero into the extra unit of out.
    out[i] = 0;
}

void fillSlots(FEScreen *s)
{
    FEObject *list = find(s, "SLOT");
    if (!list)
        return;
    // Taken before the list is emptied so that the same row can be selected again after a refill.
    const int selection = (int)FEOBJ_send(list, FELIST_MSG_GETSEL, 0, 0);
    FEOBJ_send(list, FELIST_MSG_EMPTY, 0, 0);
    for (int n = 0; n < FEIO_REPLAYS; n++) {
        uint8_t header[FEIO_REPLAY_HEADER_BYTES];
        char16_t name[PM_HIGHLIGHT_NAME + 1];
        // Any result other than FEIO_OK is shown as an empty slot, so every slot keeps its row.
        if (FEIO_getReplayInfo(n, header) == FEIO_OK)
            headerName(header, name);
        else
            WSTR_sprintf(name, PM_HIGHLIGHT_NAME + 1, u"%s", emptySlotText());
        char16_t row[48];
        slotRow(row, 48, n, name);
        FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)row, 0);
    }
    FEOBJ_send(list, FELIST_MSG_SELECT, 0, selection > 0 ? selection : 0);
}

// The type is checked before the cast, as only a list object has the edit state that endEdit
// reads.
FEListObject *slotList(FEScreen *s)
{
    FEObject *o = find(s, "SLOT");
    return o && o->type == FEOBJ_TYPE_LIST ? reinterpret_cast<FEListObject *>(o) : nullptr;
}

// The name shown in a row (the text after its number).
void rowName(FEScreen *s, int row, char16_t out[PM_HIGHLIGHT_NAME + 1])
{
    // Set first so that an absent list or row still leaves a valid, empty name.
    out[0] = 0;
    FEObject *list = find(s, "SLOT");
    const auto *text = list ? reinterpret_cast<const char16_t *>(FEOBJ_send(list, FELIST_MSG_ITEMTEXT, 0, row))
                            : nullptr;
    if (!text)
        return;
    const char16_t *p = text;
    while (*p && *p != u';')
        p++;
    if (*p)
        p++;
    int i = 0;
    // A second semicolon ends the name as well, so a name containing one comes back cut short.
    for (; i < PM_HIGHLIGHT_NAME && p[i] && p[i] != u';'; i++)
        out[i] = p[i];
    out[i] = 0;
}

bool editing(FEScreen *s)
{
    FEObject *list = find(s, "SLOT");
    return list && FEOBJ_send(list, FELIST_MSG_EDITING, 0, 0) == 1;
}

// The edit ends; what was typed becomes the name.
void endEdit(FEScreen *s)
{
    FEListObject *l = slotList(s);
    if (!l || !(l->listFlags & FELIST_EDITING))
        return;
    // The typed text is copied out before the list is told to end the edit. Without an entry text,
    // the name beginEdit took from the row stands.
    if (l->entry.text) {
        int i = 0;
        for (; i < PM_HIGHLIGHT_NAME && l->entry.text[i]; i++)
            sp.name[i] = l->entry.text[i];
        sp.name[i] = 0;
    }
    FEOBJ_send(&l->common, FELIST_MSG_ENDEDIT, 0, 0);
}

// Fixes the slot and its present name at the start; the save then uses this slot, even if the
// list's selection moves meanwhile.
void beginEdit(FEScreen *s)
{
    FEObject *list = find(s, "SLOT");
    if (!list)
        return;
    sp.slot = (int)FEOBJ_send(list, FELIST_MSG_GETSEL, 0, 0);
    rowName(s, sp.slot, sp.name);
    FEOBJ_send(list, FELIST_MSG_EDIT, sp.slot, 1);
}

// The typed text is not collected here, so the row is rebuilt from the name held in sp. Clearing
// the slot lets the next back key leave the page.
void cancelEdit(FEScreen *s)
{
    if (FEObject *list = find(s, "SLOT")) {
        FEOBJ_send(list, FELIST_MSG_ENDEDIT, 0, 0);
        char16_t row[48];
        slotRow(row, 48, sp.slot, sp.name);
        FEOBJ_send(list, FELIST_MSG_SET, (intptr_t)row, sp.slot);
    }
    sp.slot = -1;
}

void startSave(FEScreen *s)
{
    if (editing(s))
        endEdit(s);
    // Reached when saving was asked for without editing a row first: the selected row and the name
    // it shows are used.
    if (sp.slot < 0) {
        FEObject *list = find(s, "SLOT");
        sp.slot = list ? (int)FEOBJ_send(list, FELIST_MSG_GETSEL, 0, 0) : 0;
        rowName(s, sp.slot, sp.name);
    }
    uint8_t header[FEIO_REPLAY_HEADER_BYTES];
    // A slot whose header can be read is in use and needs a yes first. Slot and name wait in sp
    // until the answer arrives, and an empty slot is saved at once.
    if (FEIO_getReplayInfo(sp.slot, header) == FEIO_OK)
        MSGBOX_open(s, TEXT_OVERWRITE, 1, 0, BOX_OVERWRITE, "pmover2");
    else
        PM_saveHighlight(s);
}

} // namespace

// ---------------------------------------------------------------------------
// Rules the pages follow.

int PM_buttonSpeed(const char *id, int32_t *speed)
{
    // An id that is null or not in the table returns 0 and leaves *speed untouched, which lets
    // replayValue go on to test the camera arrows.
    static const struct {
        const char *id;
        int32_t speed;
    } table[] = {
        {"PLAY", SPEED_ONE}, {"PAUS", 0},        {"FRFO", 0x4000},
        {"FRRE", -0x4000},   {"FSFO", 0x40000},  {"REWD", -0x40000},
    };
    for (const auto &row : table)
        if (id && std::strcmp(id, row.id) == 0) {
            *speed = row.speed;
            return 1;
        }
    return 0;
}

// Only normal play survives the release of a button: 0x10000 stays, while 0x40000 from FSFO
// becomes 0.
int32_t PM_releasedSpeed(int32_t speed) { return speed == SPEED_ONE ? SPEED_ONE : 0; }

int PM_stepCamera(int camera, int step, int count)
{
    // C++ remainders take the sign of the dividend, so count is added before a second remainder:
    // from 0 back one of 8 gives -1, then 7. The count must be positive.
    return ((camera + step) % count + count) % count;
}

void PM_freeCameraSteps(int x, int y, int left, int right, int width, int height, int steps[3])
{
    steps[0] = steps[1] = steps[2] = 0;
    const int band = PM_freeCameraBand(height);
    if (y > band)
        return;
    // Twice the pointer's distance from the band's middle. At 640 by 480 the band is 365 and its
    // middle 182, so a pointer at (420, 282) gives e = 200: the left button yields heading -100
    // and elevation -400, the right one a field-of-view step of 25.
    const int e = (y - band / 2) * 2;
    if (left) {
        steps[0] = -(x - width / 2);
        steps[1] = -2 * e;
    }
    // The shift rounds down, so e = -2 still gives a step of -1 while e = 2 gives none.
    if (right && e != 0)
        steps[2] = e >> 3;
}

// The height of the upper part of the screen where the mouse steers: 305 lines of 400, 365 of 480.
// Below it PM_freeCameraSteps returns zeros.
int PM_freeCameraBand(int height) { return height == 400 ? height - 95 : height - 115; }

void PM_steerFreeCamera()
{
    const auto *m = reinterpret_cast<const MOUSE_state *>(MOUSE_getstate(6));
    if (!m)
        return;
    int steps[3];
    PM_freeCameraSteps(m->x, m->y, m->buttons[0], m->buttons[1], screenWidth(), screenHeight(), steps);
    // The step depends on the pointer's distance from the centre, not on its movement, so holding
    // a button still keeps the view turning on every tick.
    CAMERA_adjustFreeView(steps[0], 0, steps[1], steps[2]);
    for (int i = 0; i < 3; i++)
        rp.sums[i] += steps[i];
}

void PM_cameraPair(int camera, int *zoom, int *height)
{
    // An out-of-range camera reads as camera 0, whereas PM_setCameraPair ignores it.
    const int c = camera >= 0 && camera < PM_CAMERAS ? camera : 0;
    *zoom = cp.pairs[c][0];
    *height = cp.pairs[c][1];
}

void PM_setCameraPair(int camera, int zoom, int height)
{
    if (camera >= 0 && camera < PM_CAMERAS) {
        // Only the table changes here; the controller gets the values when PMENU_registerCustom
        // next runs. A pair set to 0, 0 counts as not taken and is filled from the controller
        // instead.
        cp.pairs[camera][0] = zoom;
        cp.pairs[camera][1] = height;
    }
}

void PM_resetCameraAdjust()
{
    cp.pairs[cp.camera][0] = cp.pairs[cp.camera][1] = PM_CAMERA_NEUTRAL;
    if (CAMERA_getCurrentController() != cp.camera)
        CAMERA_selectController(cp.camera);
    CAMERA_setControllerZoom(PM_CAMERA_NEUTRAL);
    CAMERA_setControllerHeight(PM_CAMERA_NEUTRAL);
}

void PM_highlightName(char16_t out[PM_HIGHLIGHT_NAME + 1], const char16_t *typed, int slot)
{
    char16_t name[64];
    // A row left unedited hands over the empty-slot text as its name, so that text is treated like
    // no name at all.
    if (!typed || std::u16string_view(typed) == std::u16string_view(emptySlotText())) {
        // "KAVO" and the slot number in three digits.
        const int n = (slot + 1) % 1000;
        // Slot 6 becomes KAVO007. The digits are split by hand to keep the leading zeros, and the
        // remainder by 1000 keeps them to three.
        WSTR_sprintf(name, 64, u"KAVO%d%d%d", n / 100, n / 10 % 10, n % 10);
    } else {
        WSTR_sprintf(name, 64, u"%s", typed);
    }
    int i = 0;
    for (; i < PM_HIGHLIGHT_NAME && name[i]; i++)
        out[i] = name[i];
    out[i] = 0;
}

int PM_saveHighlight(FEScreen *s)
{
    if (editing(s))
        endEdit(s);
    // Zeroed so that texts shorter than their fields end by themselves.
    uint8_t header[FEIO_REPLAY_HEADER_BYTES] = {};
    char16_t name[PM_HIGHLIGHT_NAME + 1];
    PM_highlightName(name, sp.name, sp.slot);
    for (int i = 0; i < PM_HIGHLIGHT_NAME && name[i]; i++)
        bytes::putLE16(header + HEADER_NAME_AT + 2 * i, name[i]);
    // The match text: the competition's name the tournament keeps.
    if (const uint8_t *block = TM_getSaveBlock())
        for (int i = 0; i < HEADER_MATCH_UNITS - 1 && SAVE_BLOCK_MATCH_TEXT + 2 * i + 1 < TMSAVE_BYTES; i++) {
            // At most 33 of the 34 units are copied, so the match text keeps a terminating zero
            // before the name begins. The loop also stops at the end of the tournament's block.
            const uint16_t c = bytes::getLE16(block + SAVE_BLOCK_MATCH_TEXT + 2 * i);
            if (!c)
                break;
            bytes::putLE16(header + HEADER_MATCH_AT + 2 * i, c);
        }
    // Without a slot nothing is written and -1 stands as the result.
    const int result = sp.slot >= 0 ? FEIO_saveReplay(sp.slot, header) : -1;
    const bool ok = name[0] && result == FEIO_OK;
    if (ok) {
        sp.saved = 1;
        MSGBOX_open(s, TEXT_SAVED, 0, 0, BOX_SAVED, "pmover1");
    } else {
        MSGBOX_open(s, TEXT_NOT_SAVED, 0, 0, BOX_NOT_SAVED, "pmover1");
    }
    // Refilled whatever the outcome, so the rows show what the slots hold rather than what was
    // typed.
    fillSlots(s);
    return ok ? 1 : 0;
}

void PM_leaveSavePage() { requestPage(PAGE_REPLAY, SESSION_getPauseValue()); }

// ---------------------------------------------------------------------------
// Page procedures.

intptr_t PM_replayPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // The message number sits in the low 16 bits; the default handling still receives the whole
    // value.
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        replayEnter(s);
        break;
    case FEMSG_LEAVE: {
        // No real position is -1, so the first drag after the page is reopened always counts as a
        // move.
        rp.shown = -1;
        FER_setOrigin((float)(screenWidth() - PAGE_WIDTH) / 2.0f, (float)FER_getYOffset() / 2.0f);
        break;
    }
    case FEMSG_TICK: {
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        // The bar follows the replay only while it runs. At speed 0 it is left alone, so the user
        // can place it.
        if (SESSION_getReplaySpeed() != 0) {
            rp.shown = (int)SESSION_getReplayPosition();
            setSlider(s, "BAR1", rp.shown);
        }
        if (rp.camera == PM_FREE_CAMERA) {
            PM_steerFreeCamera();
            CAMERA_update(0);
        }
        return r;
    }
    case FEMSG_KEYCODE: {
        // Keys that are not this machine's are swallowed without effect.
        if (!PM_isLocalKey())
            return 1;
        const int code = (int)p2;
        if (code == 1)
        {
            replayButton(s, find(s, "IBAC"));
            return 1;
        }
        if (code >= 14 && code <= 21)
            PMENU_cameraHotkey(code);
        followCameraMode(s);
        return 1;
    }
    case MSG_VALUE:
        replayValue(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case MSG_SLIDER: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (!is(o, "BAR1"))
            return 1;
        // Moving the bar halts the replay and offers PLAY, so it resumes from the chosen place on
        // request.
        SESSION_setReplaySpeed(0);
        show(s, "PAUS", false);
        show(s, "PLAY", true);
        const int at = (int)FEOBJ_send(o, FESLIDER_MSG_GET, 0, 0);
        // The replay is repositioned only if the bar differs from the last position shown.
        if (at != rp.shown) {
            rp.shown = at;
            SESSION_setReplayPosition((float)at);
        }
        return 1;
    }
    case MSG_COMMAND:
        if (replayButton(s, reinterpret_cast<FEObject *>(p1)))
            return 1;
        break;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

intptr_t PM_cameraPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        cameraEnter(s);
        break;
    case FEMSG_LEAVE: {
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        POSECAP_update();
        return r;
    }
    case FEMSG_TICK: {
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        cameraTick(s);
        return r;
    }
    case FEMSG_KEYCODE:
        if ((int)p2 == 1 && PM_isLocalKey())
            cameraBack();
        return 1;
    case FEMSG_FORWARD:
        cameraBack();
        return 1;
    case MSG_VALUE:
        cameraValue(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case MSG_LIST_QUERY_A:
    case MSG_LIST_QUERY_B:
        // The answer goes back through p1: this page replies 1, the save page 10.
        if (p1)
            *reinterpret_cast<int32_t *>(p1) = 1;
        return 1;
    case MSG_COMMAND: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "FORW") || is(o, "IBAC")) {
            cameraBack();
            return 1;
        }
        if (is(o, "RSET")) {
            PM_resetCameraAdjust();
            selectCamera(cp.camera);
            // The reset changed the pair but not the sliders; unless they are reloaded now, the
            // next tick would write their old values back over it.
            refreshFields(s);
            checkBounds(s);
            return 1;
        }
        if (is(o, "SAVE"))
            return 1;
        break;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

intptr_t PM_savePageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        // The list must be loaded before fillSlots asks for each slot's header; FEMSG_LEAVE frees
        // it after the default handling.
        FEIO_loadReplayList();
        sp = SavePage{};
        fillSlots(s);
        FEHELP_setScrollRange(s, FEUTIL_strToId("SBR1"), FEIO_REPLAYS);
        FEHELP_resetScrollPos(s, FEUTIL_strToId("SBR1"));
        PM_setupPage(s);
        break;
    case FEMSG_LEAVE: {
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        FEIO_freeReplayList();
        return r;
    }
    case MSG_VALUE:
        if (is(reinterpret_cast<FEObject *>(p1), "SLOT")) {
            // Activating a row first opens it for typing; activating it again while editing saves
            // it.
            if (editing(s))
                startSave(s);
            else
                beginEdit(s);
        }
        return 1;
    case MSG_SLIDER:
        if (FEObject *bar = reinterpret_cast<FEObject *>(p1))
            FEHELP_syncListToScrollBar(s, bar, FEUTIL_strToId("SLOT"));
        return 1;
    case MSG_LIST_QUERY_A:
    case MSG_LIST_QUERY_B:
        // A page of rows a step.
        if (p1)
            *reinterpret_cast<int32_t *>(p1) = 10;
        return 1;
    case FEMSG_KEYCODE:
        if ((int)p2 != 1 || !PM_isLocalKey())
            return 1;
        // With a slot taken up, the key first gives it up; a second press leaves the page.
        if (sp.slot < 0)
            PM_leaveSavePage();
        else
            cancelEdit(s);
        return 1;
    case FEMSG_ANSWER:
        // Any other answer does nothing, so after a refused overwrite the slot and typed name are
        // still held.
        if ((int)p2 == MSGBOX_YES && (int)p1 == BOX_OVERWRITE)
            PM_saveHighlight(s);
        else if ((int)p2 == MSGBOX_YES && (int)p1 == BOX_LEAVE)
            PM_leaveSavePage();
        return 1;
    case MSG_COMMAND: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "BUT2")) {
            startSave(s);
            return 1;
        }
        if (is(o, "IBAC")) {
            PM_leaveSavePage();
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

// ---------------------------------------------------------------------------
// Registrars.

void PMENU_registerReplay()
{
    // Also drops a free camera kept from earlier visits, so the next opening starts from the
    // user's camera.
    rp = ReplayPage{};
    FE_registerScreen("pmreplay", PM_replayPageProc, PM_GROUP);
}

void PMENU_registerCustom()
{
    // The table lives for the program run: each camera either gives its
    // present adjustments to a pair not taken yet or takes its pair.
    const int before = CAMERA_getCurrentController();
    for (int c = 0; c < PM_CAMERAS; c++) {
        // A camera whose controller can't be selected is passed over and its pair stays as it was.
        if (!CAMERA_selectController(c))
            continue;
        int *pair = cp.pairs[c];
        if (pair[0] == 0 && pair[1] == 0) {
            // Preset so that a value the call doesn't fill in stays neutral. The call takes height
            // first, the pair stores zoom first.
            int height = PM_CAMERA_NEUTRAL, zoom = PM_CAMERA_NEUTRAL;
            CAMERA_getControllerAdjust(&height, &zoom);
            pair[0] = zoom;
            pair[1] = height;
        } else {
            CAMERA_setControllerHeight((unsigned)pair[1]);
            CAMERA_setControllerZoom((unsigned)pair[0]);
        }
    }
    // The loop leaves another controller current, so the earlier one is selected again; a negative
    // number means there was none to return to.
    if (before >= 0)
        CAMERA_selectController(before);
    FE_registerScreen("pmcustom", PM_cameraPageProc, PM_GROUP);
}

void PMENU_registerSave()
{
    sp = SavePage{};
    FE_registerScreen("pmsave", PM_savePageProc, PM_GROUP);
}

// ---------------------------------------------------------------------------
// Camera hotkeys.

void PM_cameraHotkey(int code)
{
    // Codes 14 to 21 map to cameras 0 to 7, so 17 selects camera 3. The choice also goes into the
    // options, as the camera page's arrows do.
    if (code >= 14 && code <= 21) {
        CAMERA_selectView(code - 14, 0);
        OPTIONS_setCamera(OPTIONS_getCurrent(), code - 14);
    } else if (code == 22) {
        GameOptions *o = OPTIONS_getCurrent();
        // Code 22 flips the setting, so pressing it twice restores it.
        OPTIONS_setFixedClock(o, !OPTIONS_getFixedClock(o));
    }
}

void PMENU_cameraHotkey(int code) { PM_cameraHotkey(code); }
