// The controller select of every game mode and of the pause menus: four
// rows, one per controller of this machine, each in the home column, the
// away column or the middle; the controls service keeps the assignments
// (its side-select mode moves them) and the screen shows and animates them.
#include "frontend/screens/contr.h"

#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/texmgr.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/teamsel.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/fewidgets.h"
#include "netplay/mmlaunch.h"
#include "netplay/netplay.h"
#include "presentation/pmenu.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/session.h"
#include "shell/sysdevice.h"
#include "tournament/fetm.h"
#include "tournament/tmstate.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <strings.h>

namespace {

// BOX_QUIT and BOX_RETURN are the tags given to the two confirm boxes; they come back as p1 of
// FEMSG_ANSWER, which is how the answer finds its question.
enum { BOX_QUIT = 0, BOX_RETURN = 1, BOXES = 5, TEXT_PLAYER = 6084, TEXT_CONTROLLERS = 7046 };

// What one controller row shows. readAssignments fills column and device, layout compares column
// with shown, and ENTER resets the three fields.
struct Row {
    // One of the FESCR_CTRL_ columns. Home and away are 0 and 1, the same numbers as the sides, so
    // readAssignments can store a side here directly.
    int column;
    int device; // known-device number, 0 none
    int shown;  // the column the row was last laid out in, -1 never
};
Row rows[FESCR_CTRL_ROWS];
// Set for the layout made during ENTER and cleared after it. It makes layout place each row and
// makes placeRow hide the box at once instead of after a fade.
int firstLayout;
// Asks the next tick for one more layout. Rows whose column has not changed are not placed again
// by it, so it renews the icons and counts without restarting an animation.
int refresh;

// The order must match objects[] in placeRow, which indexes these by the same i.
const float homeX[3] = {166, 178, 119}; // box, icon, label
const float awayX[3] = {395, 441, 544};

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
bool is(const FEObject *o, const char *text) { return o && o->id == id(text); }

// Rows count from 0 but the object names count from 1: row 0 with "BBL%d" looks up "BBL1". The
// result may be null, since a screen need not have each object, and callers test for it.
FEObject *rowObject(FEScreen *s, const char *format, int row)
{
    char name[8];
    std::snprintf(name, sizeof name, format, row + 1);
    return FEOBJ_find(s, id(name));
}

// The modes whose two teams come from the tournament's current fixture instead of the match setup;
// FESCR_contr_getTeam depends on it. Modes 10 and 16 to 18 are left out.
bool isCompetitionMode(int mode)
{
    return mode == 7 || mode == 8 || mode == 9 || (mode >= 11 && mode <= 15) || (mode >= 19 && mode <= 36);
}

int gameMode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }

// The local controllers: this machine's devices other than the mouse, at
// most four.
int controllerCount()
{
    int n = 0;
    for (int d = 0; d < PADS_getDeviceCount(); d++)
        if (PADS_getDeviceKind(d) != PADS_KIND_MOUSE)
            n++;
    // Capped to the size of rows[], so a fifth device gets no row.
    return n < FESCR_CTRL_ROWS ? n : FESCR_CTRL_ROWS;
}

// The device of row r in the middle: the r-th device that is not the mouse.
int rowDevice(int r)
{
    // n++ is reached just for devices that are not the mouse, so n counts those alone. With
    // keyboard, mouse, pad and r = 1, the keyboard raises n to 1, the mouse is passed over and the
    // pad matches, giving 2. Too few devices give -1.
    for (int d = 0, n = 0; d < PADS_getDeviceCount(); d++)
        if (PADS_getDeviceKind(d) != PADS_KIND_MOUSE && n++ == r)
            return d;
    return -1;
}

// Turns a device kind into the id of one of the pictures that bindIcons loads. A kind that no test
// catches ends at "SIDE".
const char *kindIcon(int kind)
{
    if (kind == PADS_KIND_KEYBOARD || kind == PADS_KIND_MOUSE)
        return "KEYB";
    if (kind == 3)
        return "GENE";
    // Kinds 4 to 24 are used directly as known-device numbers, so their picture comes from the
    // device table.
    if (kind > 3 && kind < 25)
        return FESCR_contr_deviceIcon(kind);
    if (kind == 25)
        return "GENE";
    if (kind == 26 || kind == 27)
        return "CPAD";
    return "SIDE";
}

// The value kept in Row::device. Keyboard and mouse give 0, which sends showIcon to the device's
// kind instead; another device is looked up by its product name.
int deviceNumberOf(int devicePosition)
{
    const int kind = PADS_getDeviceKind(devicePosition);
    if (kind == PADS_KIND_KEYBOARD || kind == PADS_KIND_MOUSE)
        return 0;
    // Zeroed first, so if no name is written the lookup sees an empty string and answers 3.
    char name[260] = {};
    SYSDEVICE_getDeviceName(PADS_getInputIndex(devicePosition), name);
    return FESCR_contr_deviceNumber(name);
}

// Picks the icon in order of preference: the keyboard for row 0 in the middle, then the stored
// known device, then the kind of the r-th device that is not the mouse. bindIcons must have run,
// because the picture is chosen by id among the shapes bound there.
void showIcon(FEScreen *s, int r)
{
    FEObject *icon = rowObject(s, "CT0%d", r);
    if (!icon)
        return;
    const char *code = nullptr;
    if (r == 0 && rows[r].column == FESCR_CTRL_MIDDLE)
        code = "KEYB";
    else if (rows[r].device)
        code = FESCR_contr_deviceIcon(rows[r].device);
    else {
        const int d = rowDevice(r);
        code = kindIcon(d >= 0 ? PADS_getDeviceKind(d) : 0);
    }
    FEOBJ_send(icon, FEPIC_MSG_BYID, 0, (intptr_t)FEUTIL_strToId(code));
}

// Every device icon becomes a row of each row's icon picture, so that the
// icon is chosen by its id.
void bindIcons(FEScreen *s)
{
    static const char *const icons[] = {"KEYB", "GENE", "GPRO", "WING", "SIDE", "CPAD"};
    for (int r = 0; r < FESCR_CTRL_ROWS; r++) {
        FEObject *icon = rowObject(s, "CT0%d", r);
        if (!icon)
            continue;
        // Rises just when a shape is found, so the picture rows stay without gaps. If the third
        // shape is missing, the fourth takes row 2 and the row count sent below is 5.
        int n = 0;
        for (const char *code : icons)
            if (FEShapeEntry *shape = TEXMGR_find("ctrlicon.fsh", id(code)))
                FEOBJ_send(icon, FEPIC_MSG_SETROW, (intptr_t)shape, n++);
        FEOBJ_send(icon, FEPIC_MSG_ROWCOUNT, 0, n);
    }
}

// Writes the number of controllers on each side into TM01 and TM02 while a network game runs, and
// hides both otherwise. It runs on each tick as well as in layout, so the numbers follow changes
// that move no local row.
void networkCounts(FEScreen *s)
{
    const bool net = NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0) != 0;
    for (int side = 0; side < 2; side++) {
        FEObject *o = FEOBJ_find(s, id(side == 0 ? "TM01" : "TM02"));
        if (!o)
            continue;
        if (!net) {
            FEOBJ_hide(o);
            continue;
        }
        char16_t text[64];
        const char16_t *label = TEXT_get(TEXT_CONTROLLERS);
        int n = 0;
        // The label stops at 50 characters so that the blank, the number and the closing zero
        // still fit in the 64.
        for (const char16_t *p = label; p && *p && n < 50; p++)
            text[n++] = *p;
        char digits[16];
        std::snprintf(digits, sizeof digits, " %d", PADS_getSideCount(side));
        for (const char *p = digits; *p && n < 63; p++)
            text[n++] = (char16_t)*p;
        text[n] = 0;
        FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)text, 0);
        FEOBJ_show(o);
    }
}

// "Player %d" with the row's number.
void playerText(FEObject *o, int r)
{
    if (!o)
        return;
    char16_t text[48] = {};
    const char16_t *format = TEXT_get(TEXT_PLAYER);
    int n = 0;
    for (const char16_t *p = format; p && *p && n < 40; p++) {
        if (p[0] == '%' && p[1] == 'd') {
            // One character is enough because r is 0 to 3: row 2 writes '3'. The extra step of p
            // then passes over the 'd'.
            text[n++] = (char16_t)('1' + r);
            p++;
        } else {
            text[n++] = *p;
        }
    }
    FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)text, 0);
}

void fade(FEScreen *, FEObject *box, float from, float to, int kind)
{
    if (!box)
        return;
    // Set before the tween starts, so the box is not drawn with its old fade until the first
    // update. The tween then writes to this field through the pointer, so the box has to outlive
    // it.
    box->fade = from;
    FEHELP_startTween(-1, kind, from, to, FESCR_CTRL_FADE_UNITS, &box->fade, 0, box);
}

// Moves a row's objects to a column and starts the animation for it. Each call restarts the fades
// and delays, so layout calls it just when the column changed or on the first layout.
void placeRow(FEScreen *s, int r, int column)
{
    FEObject *box = rowObject(s, "BBL%d", r), *icon = rowObject(s, "CT0%d", r), *label = rowObject(s, "CP%dL", r);
    FEObject *left = rowObject(s, "DIL%d", r), *right = rowObject(s, "DIR%d", r);
    // Rows 0 and 1 have two captions each, shown while the row stands in the middle; the other
    // rows have none, so both pointers are null for them.
    FEObject *captions[2] = {r == 0 ? FEOBJ_find(s, id("CHS5")) : r == 1 ? FEOBJ_find(s, id("CHS3")) : nullptr,
                             r == 0 ? FEOBJ_find(s, id("CHS2")) : r == 1 ? FEOBJ_find(s, id("CHS4")) : nullptr};
    // Delayed shows and hides from the previous move must go first. Without this, a row sent to
    // the middle and back to a side within 8 ticks would have its icon hidden by the old timer.
    FEHELP_cancelTimers(box);
    FEHELP_cancelTimers(icon);
    FEHELP_cancelTimers(label);
    FEHELP_cancelTimers(left);
    FEHELP_cancelTimers(right);
    const int now = FE_getTicks();
    // No controller: the row vanishes without animation. PLY is not reached on this path; layout
    // hides it.
    if (column == FESCR_CTRL_NONE) {
        for (FEObject *o : {box, icon, label, left, right})
            if (o)
                FEOBJ_hide(o);
        for (FEObject *c : captions)
            if (c)
                FEOBJ_hide(c);
        return;
    }
    if (column == FESCR_CTRL_HOME || column == FESCR_CTRL_AWAY) {
        // The sliding boxes are set up in ENTER just outside the pause menus, so the same test
        // guards their use here.
        if (!FE_isPauseMode())
            FEHELP_showBoxes(s, r, 0, 0, 0.0f, 0);
        const float *x = column == FESCR_CTRL_HOME ? homeX : awayX;
        FEObject *objects[3] = {box, icon, label};
        for (int i = 0; i < 3; i++)
            if (objects[i])
                objects[i]->x = x[i];
        if (box)
            FEOBJ_show(box);
        // The box comes first and its contents follow. From tick 1000 the fade ends at 1016, the
        // icon appears at 1020 and the label at 1028.
        fade(s, box, 0.0f, 1.0f, FEHELP_TWEEN_EASEIN);
        for (FEObject *o : {left, right})
            if (o)
                FEOBJ_hide(o);
        if (icon)
            FEHELP_addTimer(now + FESCR_CTRL_ICON_DELAY, icon, FEHELP_showCallback, 0);
        if (label)
            FEHELP_addTimer(now + FESCR_CTRL_LABEL_DELAY, label, FEHELP_showCallback, 0);
        for (FEObject *c : captions)
            if (c)
                FEOBJ_hide(c);
    } else {
        // A rectangle draws whatever its fade: the box goes once faded out
        // (at once on the first layout, where it stood nowhere), so no
        // empty box waits for a choice.
        fade(s, box, 1.0f, 0.0f, FEHELP_TWEEN_EASEOUT);
        if (box && firstLayout)
            FEOBJ_hide(box);
        else if (box)
            FEHELP_addTimer(now + FESCR_CTRL_FADE_UNITS, box, FEHELP_hideCallback, 0);
        if (label)
            FEOBJ_hide(label);
        // The icon leaves halfway through the box's fade of 16, and the arrows come after it has
        // ended: from tick 1000, icon off at 1008, box off at 1016, arrows on at 1022.
        if (icon)
            FEHELP_addTimer(now + 8, icon, FEHELP_hideCallback, 0);
        if (left)
            FEHELP_addTimer(now + FESCR_CTRL_ARROW_DELAY, left, FEHELP_showCallback, 0);
        if (right)
            FEHELP_addTimer(now + FESCR_CTRL_ARROW_DELAY, right, FEHELP_showCallback, 0);
        for (FEObject *c : captions)
            if (c)
                FEOBJ_show(c);
    }
    // Rows 1 and 2 say who they are in their captions while in the middle.
    if (FEObject *player = rowObject(s, "PLY%d", r)) {
        if (column == FESCR_CTRL_MIDDLE && captions[0])
            FEOBJ_hide(player);
        else
            FEOBJ_show(player);
    }
}

// Rebuilds the columns from the controls service. Nothing is drawn here; a layout call has to
// follow.
void readAssignments()
{
    const int count = controllerCount();
    for (int r = 0; r < FESCR_CTRL_ROWS; r++) {
        if (r >= count) {
            rows[r].column = FESCR_CTRL_NONE;
            continue;
        }
        // The middle is the default and stands unless an entry is found on a side. Both sides are
        // looked at, so with entries on both the away side wins.
        rows[r].column = FESCR_CTRL_MIDDLE;
        for (int side = 0; side < 2; side++)
            if (const PadNode *node = PADS_findLocalEntry(r, side)) {
                rows[r].column = side;
                // Kind 1 clears the known device and kind 2 leaves it as it was. A row that
                // returns to the middle also keeps its last device, which showIcon goes on using
                // for rows other than 0.
                if (node->kind == 1)
                    rows[r].device = 0;
                else if (node->kind != 2 && node->devicePosition >= 0)
                    rows[r].device = deviceNumberOf(node->devicePosition);
            }
    }
}

void layout(FEScreen *s)
{
    for (int r = 0; r < FESCR_CTRL_ROWS; r++) {
        // shown is what keeps animations from restarting: a row whose column is unchanged is not
        // placed again.
        if (rows[r].column != rows[r].shown || firstLayout) {
            placeRow(s, r, rows[r].column);
            rows[r].shown = rows[r].column;
        }
        // Done even when the row did not move, because the device behind a row can change while
        // its column stays the same.
        if (rows[r].column != FESCR_CTRL_NONE)
            showIcon(s, r);
        if (rows[r].column == FESCR_CTRL_NONE) {
            for (const char *f : {"DIL%d", "DIR%d", "PLY%d"})
                if (FEObject *o = rowObject(s, f, r))
                    FEOBJ_hide(o);
        }
    }
    networkCounts(s);
}

void showTeamName(FEScreen *s, int side)
{
    FEObject *o = FEOBJ_find(s, id(side == 0 ? "HOME" : "VIST"));
    if (!o)
        return;
    // Mode 4 has no home and away team to name, so fixed text ids stand there.
    if (gameMode() == 4) {
        FEOBJ_send(o, FETEXT_MSG_SETID, 0, side == 0 ? 5890 : 5577);
        return;
    }
    const int team = FESCR_contr_getTeam(side);
    // Without a team, or when the database has no record of it, the text already in the object
    // stays.
    if (team < 1)
        return;
    TeamInfo info;
    if (!DB_getTeam(&info, (uint32_t)team, 0))
        return;
    FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)FEHELP_fitText(o, info.name), 0);
}

// Way out backwards. The pause page closes through the pause menu and then passes on the
// controllers; elsewhere it is the previous screen, except in mode 11, which returns to the
// standings or the knockout tree by the kind of the current stage.
void back(FEScreen *s)
{
    if (FE_isPauseMode()) {
        PMENU_goBack();
        SESSION_sendControllers();
        return;
    }
    if (gameMode() != 11) {
        FE_gotoPrevScreen();
        return;
    }
    const int kind = FETM_getCurrentStageKind();
    if (kind == 0)
        FE_gotoScreen(SCR_CMPSTAND, 0);
    else if (kind == 1 || kind == 2)
        FE_gotoScreen(SCR_CMPKNOCK, 0);
    (void)s;
}

// Way out forwards: closes the pause page, or opens the loading screen of the mode. Mode 7, for
// example, leads to SCR_CCLOAD.
void forward()
{
    if (FE_isPauseMode()) {
        PMENU_goBack();
        return;
    }
    FE_gotoScreen(FESCR_contr_loadScreen(gameMode()), 0);
}

// Returning 1 ends a message here, while a break hands it on to the default procedure. ENTER
// switches the controls service to side select and LEAVE switches it back, so the two must stay
// paired.
intptr_t FESCR_contr_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // The low 16 bits select the case; the whole message is passed on to the default procedure.
    switch (message & 0xFFFF) {
    case FEMSG_ENTER: {
        firstLayout = 1;
        // In the pause menus the assignments of the running match are kept, so the page opens with
        // the controllers where they stand.
        if (!FE_isPauseMode())
            PADS_resetAll();
        PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_SIDE_SELECT);
        // A shown of -1 equals no column, so each row counts as moved.
        for (Row &r : rows)
            r = {FESCR_CTRL_MIDDLE, 0, -1};
        FEHELP_resetAnimations();
        if (!FE_isPauseMode()) {
            FEHELP_setBoxCount(s, FESCR_boxRowLength(s, BOXES, FESCR_CTRL_ROWS), 0);
            for (int b = 0; b < FESCR_CTRL_ROWS; b++)
                FEHELP_resetBoxes(s, b);
        }
        if (gameMode() == 4)
            if (FEObject *o = FEOBJ_find(s, id("TMNM")))
                if (const char16_t *name = FEHELP_teamName((int)MATCHSETUP_getAltTeam(0)))
                    FEOBJ_send(o, FETEXT_MSG_SETTEXT, (intptr_t)name, 0);
        for (int r = 0; r < FESCR_CTRL_ROWS; r++)
            playerText(rowObject(s, "PLY%d", r), r);
        playerText(FEOBJ_find(s, id("CHS5")), 0);
        playerText(FEOBJ_find(s, id("CHS3")), 1);
        // Has to come before layout, whose showIcon chooses among the shapes bound here.
        bindIcons(s);
        readAssignments();
        layout(s);
        showTeamName(s, 0);
        showTeamName(s, 1);
        // Cleared after the layout, so that later moves to the middle fade the box out instead of
        // dropping it.
        firstLayout = 0;
        refresh = 1;
        break;
    }
    case FEMSG_LEAVE:
        PADS_service(PADS_OP_SET_MODE, nullptr, PADS_MODE_FRONT_END);
        break;
    case FEMSG_TICK: {
        // A negative result is taken as the sign that an assignment moved; the rows are then read
        // again before the layout.
        const int changed = PADS_pollSelectChange() < 0;
        if (changed)
            readAssignments();
        if (refresh || changed || firstLayout) {
            layout(s);
            refresh = 0;
        }
        networkCounts(s);
        if (!FE_isPauseMode())
            for (int b = 0; b < FESCR_CTRL_ROWS; b++)
                FEHELP_updateBoxes(s, b);
        // Drives the fades and delays that placeRow started, in the pause menus too.
        FEHELP_updateTweens();
        FEHELP_updateTimers();
        // In this launch state the host loses the DIR arrows and the other machine the DIL arrows.
        // It stands after the timers and runs each tick, because a timer may just have shown such
        // an arrow.
        if (NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0) && MMLAUNCH_getState() == 4) {
            const bool host = NETPLAY_service(NETPLAY_OP_IS_HOST, nullptr, 0) != 0;
            for (int r = 0; r < FESCR_CTRL_ROWS; r++)
                if (FEObject *o = rowObject(s, host ? "DIR%d" : "DIL%d", r))
                    FEOBJ_hide(o);
        }
        break;
    }
    case FEMSG_ANSWER:
        // Just the answer 1 acts; another answer leaves the screen as it is.
        if ((int)p2 == 1) {
            if ((int)p1 == BOX_QUIT)
                FE_setExitCode(1);
            else if ((int)p1 == BOX_RETURN)
                FE_gotoScreen(SCR_MATCHSEL, 0);
        }
        return 1;
    case FEMSG_BACK:
        FE_defaultScreenProc(s, message, p1, p2);
        back(s);
        return 1;
    case FEMSG_KEYUP:
        // The pause page's back key.
        if (FE_isPauseMode() && (uint32_t)p2 == FE_KEY_SELECT) {
            back(s);
            return 1;
        }
        break;
    case FEMSG_KEYCODE:
        if (FE_isPauseMode()) {
            // In the pause menus this key closes the page just when the first machine is the one
            // with the focus. Otherwise the key goes on to the default procedure.
            if ((int)p2 == 1 && PADS_service(PADS_OP_FIRST_MACHINE, nullptr, 0) ==
                                    PADS_service(PADS_OP_GET_FOCUS, nullptr, 0)) {
                back(s);
                return 1;
            }
            break;
        }
        // While the controls service moves controllers, the select keys
        // are not read: start (a pad's start button, the keyboard's Esc)
        // leads on.
        if ((int)p2 == 1) {
            forward();
            return 1;
        }
        FE_handleNetKey(s, (int)p2);
        return 1;
    case FEMSG_FORWARD:
        FE_defaultScreenProc(s, message, p1, p2);
        forward();
        return 1;
    case FEMSG_COMMAND: {
        // p1 is the object that sent the command. Objects not named below are ignored, and the
        // message still counts as handled.
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "FRWD"))
            forward();
        else if (is(o, "IBAC"))
            back(s);
        else if (is(o, "EXIT"))
            MSGBOX_openQuitConfirm(s, BOX_QUIT, nullptr);
        else if (is(o, "QUIT"))
            MSGBOX_openReturnConfirm(s, BOX_RETURN, nullptr);
        return 1;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

} // namespace

intptr_t FESCR_ctrlsel_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    return FESCR_contr_proc(s, message, p1, p2);
}

int FESCR_ctrlsel_getChoice(int row)
{
    return row >= 0 && row < FESCR_CTRL_ROWS ? rows[row].column : FESCR_CTRL_NONE;
}

int FESCR_contr_deviceNumber(const char *name)
{
    char bare[260];
    int n = 0;
    // Blanks are taken out of the pad's name but not out of the table's names, so those must be
    // written without blanks to match.
    for (const char *p = name; p && *p && n < (int)sizeof bare - 1; p++)
        if (*p != ' ')
            bare[n++] = *p;
    bare[n] = 0;
    if (n == 0)
        return 3;
    // The first match in table order wins.
    for (const KnownDevice &k : SYSDEVICE_knownDevices) {
        if (!k.name)
            continue;
        if (strcasecmp(bare, k.name) == 0)
            return k.kind;
        for (const char *suffix : SYSDEVICE_nameSuffixes) {
            // A table name ABC with a suffix XY matches a pad called "abc XY", which has become
            // "abcXY" by now.
            char joined[300];
            std::snprintf(joined, sizeof joined, "%s%s", k.name, suffix);
            if (strcasecmp(bare, joined) == 0)
                return k.kind;
        }
    }
    return 3;
}

// The number indexes the device table, so a device's kind must equal its position there. Numbers
// out of range and devices without a picture give "SIDE".
const char *FESCR_contr_deviceIcon(int number)
{
    // One buffer per device, four characters and the closing zero. The pointer stays valid after
    // the return, and asking for another device does not overwrite it.
    static char text[SYSDEVICE_KNOWN_DEVICES][5];
    if (number < 0 || number >= SYSDEVICE_KNOWN_DEVICES || !SYSDEVICE_knownDevices[number].picture)
        return "SIDE";
    FEUTIL_idToStr(SYSDEVICE_knownDevices[number].picture, text[number]);
    return text[number];
}

const char *FESCR_contr_loadScreen(int mode)
{
    if (mode == 14 || mode == 15 || (mode >= 19 && mode <= 36))
        return SCR_TOULOAD;
    switch (mode) {
    case 3: return SCR_GLOAD;
    case 4: return SCR_TLOAD;
    case 7: return SCR_CCLOAD;
    case 8: return SCR_CLLOAD;
    case 11: return SCR_CMPLOAD;
    case 12: return SCR_U22LOAD;
    default: return SCR_FLOAD;
    }
}

int FESCR_contr_getTeam(int side)
{
    const int mode = gameMode();
    if (isCompetitionMode(mode)) {
        // Both stay 0 when there is no tournament, and 0 is the answer for no team.
        uint16_t home = 0, away = 0;
        if (ZDTM_CUP *cup = FETM_getContext())
            TM_getCurrentFixture(cup, &home, &away);
        return side == 0 ? home : away;
    }
    // Mode 4 has one team, given for both sides.
    if (mode == 4)
        return (int)MATCHSETUP_getAltTeam(0);
    return (int)MATCHSETUP_getTeam(side);
}

// One procedure serves the seven screens. It tells them apart by the game mode and the pause mode,
// not by the screen's name.
void FESCR_contr_register()
{
    FE_registerScreen(SCR_FCONTR, FESCR_contr_proc, 1);
    FE_registerScreen(SCR_CMPCONTR, FESCR_contr_proc, 2);
    FE_registerScreen(SCR_CLCONTR, FESCR_contr_proc, 10);
    FE_registerScreen(SCR_CCCONTR, FESCR_contr_proc, 9);
    FE_registerScreen(SCR_TCONTR, FESCR_contr_proc, 7);
    FE_registerScreen(SCR_U22CONTR, FESCR_contr_proc, 5);
    FE_registerScreen(SCR_TOUCONTR, FESCR_contr_proc, 27);
}
