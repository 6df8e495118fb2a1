// Front-end objects: records, action rows, type registry, id index and the
// common message handler.
#include "frontend/framework/feobj.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cmn/abort.h"
#include "cmn/print.h"
#include "frontend/feres.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/layman.h"
#include "frontend/widgets/fechat.h"
#include "frontend/widgets/feedit.h"
#include "frontend/widgets/fefield.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fesound.h"
#include "frontend/widgets/fetree.h"
#include "frontend/widgets/fevideo.h"
#include "frontend/widgets/fewidgets.h"

namespace {

// One row per widget type. FEOBJ_initTypes sets the capacity, and rows are filled in order of
// registration, which FEOBJ_findTypeRow exposes as a number.
struct TypeRow {
    uint8_t type;
    FEOBJ_Proc proc;
};

TypeRow *types;
int typeRows;
int typeCount;
// Indexed directly by the type byte. FEOBJ_initTypes clears it, so constructors have to be
// registered after that call.
FEOBJ_Constructor constructors[256];

// The widget registrars, in the order of the rows of the type registry.
const FEOBJ_Registrar widgetRegistrars[] = {
    FEOBJ_buttonRegister,   FEOBJ_fieldRegister,  FEOBJ_listRegister,       FEOBJ_rectRegister,
    FEOBJ_textRegister,     FEOBJ_soundRegister,  FEOBJ_groupRegister,      FEOBJ_pictureRegister,
    FEOBJ_barRegister,      FEOBJ_animbuttonRegister, FEOBJ_animpRegister,  FEOBJ_sliderRegister,
    FEOBJ_sbarRegister,     FEOBJ_playerRegister, FEOBJ_treeRegister,       FEOBJ_videoRegister,
    FEOBJ_fadetextRegister, FEOBJ_toggleRegister, FEOBJ_editRegister,       FEOBJ_titleRegister,
    FEOBJ_arcRegister,      FEOBJ_clipRegister,   FEOBJ_cursorRegister,     FEOBJ_chatRegister};
// Points at the built-in list or at one given to FEOBJ_setRegistrars. The list is not copied and
// has to stay valid until FEOBJ_registerTypes has run.
const FEOBJ_Registrar *registrars = widgetRegistrars;
int registrarCount = (int)(sizeof widgetRegistrars / sizeof widgetRegistrars[0]);

constexpr uint32_t ID_NULL = 0x4E554C4C; // "NULL"
constexpr uint32_t ID_HELP = 0x48454C50; // "HELP"
constexpr uint32_t ID_NAVICON = 0x49435348; // "ICSH"
constexpr uint32_t ID_NAVLABEL = 0x49434C42; // "ICLB"
constexpr int NAVBAR_FIRST_X = 556;
constexpr int NAVBAR_STEP = 50;
constexpr int NAVBAR_MAX = 24;

// Compares the whole word: a select bit combined with any other key bit is not a select.
bool isSelectKey(uint32_t key) { return key == 0x40000u || key == 0x40000000u; }

bool usable(const FEObject *o)
{
    return !(o->flags & (FEOBJ_DISABLED | FEOBJ_HIDDEN)) && (o->flags & FEOBJ_SELECTABLE);
}

// Runs the event's rows for the key's upper half, then its lower half; true
// when a row took the object's screen away (the object is gone).
bool dispatchHalves(FEObject *o, int event, intptr_t p1, uint32_t key)
{
    // Rows match a key exactly, so the halves are tried apart: 0x00040001 runs the rows for
    // 0x00040000 and then those for 0x1. An empty half runs nothing. When the first half reports
    // the object gone, the second must not touch it.
    if ((key & 0xFFFF0000u) && FEOBJ_dispatch(o, event, p1, key & 0xFFFF0000u))
        return true;
    return (key & 0xFFFFu) && FEOBJ_dispatch(o, event, p1, key & 0xFFFFu);
}

void playSelectSound(FEObject *o, uint32_t key)
{
    if ((o->flags & FEOBJ_SELECTSOUND) && isSelectKey(key) && o->selectSound >= 0)
        FEOBJ_soundPlay(o, o->selectSound, 0);
}

void sendHelp(FEObject *o, int textId)
{
    // The help object is looked up on the object's own screen, and never sends to itself when it
    // is the one selected.
    FEObject *help = o->screen ? FEOBJ_find(o->screen, ID_HELP) : nullptr;
    if (help && help != o)
        FEOBJ_send(help, FEMSG_SETHELPTEXT, 0, textId);
}

void toggle(FEObject *o)
{
    if (o->flags & (FEOBJ_HIDDEN | FEOBJ_DISABLED | FEOBJ_VALUELOCK))
        return;
    // Both 0 and 255 count as off and become 1; any other value becomes 0.
    o->value = (o->value == 0 || o->value == 255) ? 1 : 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Type registry.

void FEOBJ_initTypes(int rows)
{
    // Frees the previous table, so the registry can be set up again with another size.
    FEOBJ_purgeTypes();
    types = static_cast<TypeRow *>(FERES_alloc((int)sizeof(TypeRow) * rows, "FEOBJ"));
    if (!types) {
        PRINT_print(PRINT_ALERT, "Not enough memory\n");
        return;
    }
    std::memset(types, 0, sizeof(TypeRow) * (size_t)rows);
    typeRows = rows;
    typeCount = 0;
    std::memset(constructors, 0, sizeof constructors);
}

void FEOBJ_setRegistrars(const FEOBJ_Registrar *list, int count)
{
    if (list) {
        registrars = list;
        registrarCount = count;
    } else {
        // A null list brings the built-in widgets back.
        registrars = widgetRegistrars;
        registrarCount = (int)(sizeof widgetRegistrars / sizeof widgetRegistrars[0]);
    }
}

void FEOBJ_registerTypes()
{
    for (int i = 0; i < registrarCount; i++)
        registrars[i]();
}

void FEOBJ_registerType(int type, FEOBJ_Proc proc)
{
    // Without a table, registrations are dropped silently; FEOBJ_initTypes has already reported
    // the shortage.
    if (!types)
        return;
    if (typeCount >= typeRows) {
        ABORT_callback("FEOBJ_registerType - TYPE TABLE FULL (TYPE %d)\n", type);
        return;
    }
    types[typeCount].type = (uint8_t)type;
    types[typeCount].proc = proc;
    typeCount++;
}

void FEOBJ_registerConstructor(int type, FEOBJ_Constructor constructor)
{
    constructors[type & 0xFF] = constructor;
}

// The first row wins when a type is registered twice. Null for an unknown type is acceptable,
// because FEOBJ_send then uses the default handler.
FEOBJ_Proc FEOBJ_findType(int type)
{
    for (int i = 0; i < typeCount; i++)
        if (types[i].type == type)
            return types[i].proc;
    return nullptr;
}

int FEOBJ_findTypeRow(int type)
{
    for (int i = 0; i < typeCount; i++)
        if (types[i].type == type)
            return i;
    return -1;
}

void FEOBJ_purgeTypes()
{
    FERES_free(types);
    types = nullptr;
    typeRows = typeCount = 0;
}

// ---------------------------------------------------------------------------
// Building.

FEObject *FEOBJ_alloc(const char *tag, int size, int type, FEScreen *screen)
{
    // Widgets ask for their own larger record that begins with an FEObject; a smaller size is
    // raised so that the common fields always fit.
    if (size < (int)sizeof(FEObject))
        size = (int)sizeof(FEObject);
    auto *o = static_cast<FEObject *>(FERES_alloc(size, tag));
    if (!o)
        return nullptr;
    std::memset(static_cast<void *>(o), 0, (size_t)size);
    o->size = (uint16_t)size;
    o->type = (uint8_t)type;
    o->screen = screen;
    // The handler is looked up once, at creation, so types have to be registered before objects
    // are built. baseProc keeps it for FEMSG_RESETPROC.
    o->proc = o->baseProc = FEOBJ_findType(type);
    // Sound 0 is a valid sound, so "none" has to be negative.
    o->selectSound = -1;
    return o;
}

// Runs after the type's constructor, so the position, size, id and sound set here replace what the
// constructor stored, while flags are mostly added to its own.
void FEOBJ_setCommon(FEObject *o, const LayoutObject *r)
{
    const int rows = LAYMAN_actionCount(r);
    if (rows > 0) {
        o->actions = static_cast<FEAction *>(FERES_alloc((int)sizeof(FEAction) * rows, "MESSAGES"));
        // If the rows cannot be allocated the counts stay 0, and the object works without actions.
        if (o->actions) {
            o->actionCount = o->actionCount2 = (uint8_t)rows;
            for (int i = 0; i < rows; i++) {
                const LayoutAction &a = r->actions[i];
                FEAction &row = o->actions[i];
                row.event = (uint16_t)a.event;
                row.key = a.key;
                row.targetId = a.targetId;
                row.message = (uint16_t)a.message;
                row.argA = a.argA;
                row.argB = a.argB;
                row.valueCond = (int8_t)a.valueCond;
                row.sound = (int8_t)a.sound;
            }
        }
    }
    // Appends after any help ids the constructor has stored, and leaves the id out when the array
    // is full.
    if (LAYMAN_has(r, LAYMAN_ATTR_HELP) && o->helpCount >= 0 && o->helpCount < FEOBJ_HELP_IDS)
        o->helpIds[o->helpCount++] = r->helpId;
    o->clipX = r->clipX;
    o->clipY = r->clipY;
    o->clipW = r->clipW;
    o->clipH = r->clipH;
    o->flags |= FEOBJ_COMMON | FEOBJ_CLIPSET;
    // The home values keep the layout's position, while x, y and depth may be moved later by
    // FEMSG_SETPOS.
    o->x = o->homeX = r->x;
    o->y = o->homeY = r->y;
    o->depth = o->homeDepth = (float)r->depth;
    o->width = r->width;
    o->height = r->height;
    o->id = r->id;
    // An object is hidden only when the layout states the attribute and its bit is clear; a layout
    // that says nothing leaves it shown.
    if (LAYMAN_has(r, LAYMAN_ATTR_VISIBLE) && !(r->flags & 1))
        o->flags |= FEOBJ_HIDDEN;
    if (LAYMAN_has(r, LAYMAN_ATTR_AUTOREPEAT) && (r->flags & 0x20))
        o->flags |= FEOBJ_AUTOREPEAT;
    // Bit 21 of the layout flags becomes bit 0x40 of the draw mode: flags of 0x200000 set it.
    // Without the attribute the constructor's choice stands.
    if (LAYMAN_has(r, LAYMAN_ATTR_DRAWMODE))
        o->drawMode = (o->drawMode & ~0x40u) | ((r->flags >> 21) & 1 ? 0x40u : 0u);
    o->drawMode &= ~(0x8u | 0x80u | 0x800u);
    // Only the low byte is kept, as a signed value: 0xFF becomes -1, no sound.
    o->selectSound = (int8_t)(r->sound & 0xFF);
    o->groupId = r->groupId;
    o->muteMask = (LAYMAN_has(r, LAYMAN_ATTR_SOUNDMUTE) && r->soundMute == 7) ? 255 : 0;
    if (r->packedE & (1u << 28))
        o->flags &= ~FEOBJ_SELECTABLE;
    // These two bits are the ones FEMSG_SETFLIPX and FEMSG_SETFLIPY change later.
    if (r->flags & 0x8)
        o->drawMode |= 0x100;
    if (r->flags & 0x10)
        o->drawMode |= 0x200;
}

// Loads the named layout, makes one object per record through the type's constructor, adds the
// common fields and appends it to the screen. The layout's records are released at the end.
// FEOBJ_find sees the new objects only once the screen's index has been built.
void FEOBJ_buildScreenObjects(const char *layoutName, FEScreen *screen)
{
    const int records = LAYMAN_count(layoutName);
    LAYMAN_alloc(records, 1);
    LayoutObject *record = records > 0 ? LAYMAN_load(layoutName, nullptr) : nullptr;

    // Turns FEOBJ_free into a no-op for these objects; they go through FEOBJ_release instead.
    screen->ownsObjects = 1;
    screen->words[0] = screen->words[1] = screen->words[2] = 0;
    int32_t value = 0;
    screen->attrCount = LAYMAN_getScreenAttribute(85, &value) ? value : 12;
    // The layout holds thousandths: 225 becomes 0.225, the same as the default.
    screen->attrTimes[0] = LAYMAN_getScreenAttribute(90, &value) ? (float)value / 1000.0f : 0.225f;
    screen->attrTimes[1] = LAYMAN_getScreenAttribute(91, &value) ? (float)value / 1000.0f : 0.2f;

    // Buttons are noted as they are met, and icons and labels take them in the same order through
    // counters of their own. Past 24 buttons a button is still built and placed, but no icon or
    // label can name it.
    uint32_t navbar[NAVBAR_MAX];
    int16_t navbarText[NAVBAR_MAX];
    int navbarCount = 0, navbarUsed = 0, navbarPlaced = 0, navbarNamed = 0;
    LayoutObject *copy = nullptr;
    for (; record; record = record->next) {
        if (record->id == ID_NULL)
            continue;
        const LayoutObject *source = record;
        bool navButton = false;
        if (record->type == FEOBJ_TYPE_ANIMBUTTON) {
            int isNav = 0;
            // A dropped button is not noted, so the icons and labels that follow move up to the
            // buttons that remain.
            if (LAYMAN_dropNavButton(record, &isNav))
                continue;
            if (isNav) {
                navButton = true;
                if (navbarCount < NAVBAR_MAX) {
                    navbarText[navbarCount] = (int16_t)record->word108;
                    navbar[navbarCount++] = record->id;
                }
            }
        } else if ((record->type == FEOBJ_TYPE_PICTURE && record->groupId == ID_NAVICON) ||
                   (record->type == FEOBJ_TYPE_TEXT && record->groupId == ID_NAVLABEL)) {
            // A navbar icon shows the id of the next navbar button kept; a
            // navbar label names the next one kept, by the text id its
            // layout gives the button in word 108 (which no button draws).
            const bool icon = record->type == FEOBJ_TYPE_PICTURE;
            int &next = icon ? navbarUsed : navbarNamed;
            // No noted button is left for this icon or label, so it is not built. An icon
            // therefore has to come after its button in the layout.
            if (next >= navbarCount)
                continue;
            // One copy is allocated on first need and reused, so the layout's own record is never
            // altered.
            if (!copy)
                copy = static_cast<LayoutObject *>(FERES_alloc((int)sizeof(LayoutObject), "navicon"));
            if (!copy)
                continue;
            *copy = *record;
            if (icon)
                copy->imageId = navbar[next++];
            else
                copy->textId = navbarText[next++];
            source = copy;
        }
        const FEOBJ_Constructor make = constructors[record->type];
        // A type without a constructor, or a constructor that fails, skips the record and the rest
        // of the screen is still built.
        FEObject *o = make ? make(screen, source) : nullptr;
        if (!o)
            continue;
        FEOBJ_setCommon(o, source);
        if (navButton) {
            // Overrides the layout's x that FEOBJ_setCommon has just stored. Buttons run leftwards
            // without gaps: 556, 506, 456. Only buttons really made take a place.
            o->x = o->homeX = (float)(NAVBAR_FIRST_X - NAVBAR_STEP * navbarPlaced);
            navbarPlaced++;
        }
        FE_appendObject(screen, o);
    }
    FERES_free(copy);
    // Sent before LAYMAN_free, while the layout that names the default focus is still loaded.
    if (screen->proc)
        screen->proc(screen, FEMSG_SETDEFAULTFOCUS, 0, (intptr_t)LAYMAN_getDefaultFocus());
    LAYMAN_free();
}

// ---------------------------------------------------------------------------
// Action rows.

int FEOBJ_dispatch(FEObject *o, int event, intptr_t p1, uint32_t key)
{
    (void)p1;
    if (!o)
        return 0;
    // The return value is 1 when a screen was destroyed during the scan and 0 otherwise, even if
    // no row matched. After a 1 the caller must not touch the object.
    const uint16_t ev = (uint16_t)event;
    // A row may pop the object's own screen at once (a message box that
    // answers a callback): its objects are then freed, and the scan stops.
    const unsigned destroyed = FE_getDestroyCount();
    // The scan position lives in the object. If a row makes the same object dispatch again, that
    // inner scan runs to the end of the rows, and the outer one then finds nothing more to do.
    o->scanPos = 0;
    for (;;) {
        // Tested before the object is read again. The counter covers every screen, so the loss of
        // another screen stops the scan too.
        if (FE_getDestroyCount() != destroyed)
            return 1;
        const FEAction *row = nullptr;
        while (o->scanPos < o->actionCount) {
            const FEAction &a = o->actions[o->scanPos++];
            // A valueCond of -1 matches any value; otherwise it has to equal the object's value at
            // this moment, so a change made by an earlier row decides whether later ones run.
            if (a.event == ev && a.key == key && (a.valueCond == -1 || (uint8_t)a.valueCond == o->value)) {
                row = &a;
                break;
            }
        }
        if (!row)
            return 0;
        if (row->targetId) {
            // The object's own screen is searched first, so an id found there hides the same id on
            // the global screen.
            FEObject *target = o->screen ? FEOBJ_find(o->screen, row->targetId) : nullptr;
            if (!target)
                target = FEOBJ_find(FE_getGlobalScreen(), row->targetId);
            // Played before the message goes out, since the message may free the object. It sounds
            // even when the target is not found.
            if (row->sound >= 0)
                FEOBJ_soundPlay(o, row->sound, 1);
            // A release row that selects is a focus move. It carries the key in place of the row's
            // arguments, so that a hidden or disabled target can pass the focus on in the same
            // direction, and it does nothing while the focus is locked.
            if (ev == FEMSG_RELEASE && row->message == FEMSG_SELECT) {
                if (!FE_isFocusLocked() && target)
                    FEOBJ_send(target, FEMSG_SELECT, 0, (intptr_t)key);
            } else if (target) {
                FEOBJ_send(target, row->message, (intptr_t)row->argA, (intptr_t)row->argB);
            }
        } else {
            if (row->sound >= 0)
                FEOBJ_soundPlay(o, row->sound, 1);
            // Rows without a target speak to the screen itself: the sender takes the place of
            // argA, and only argB is passed.
            FE_callScreenProc(o->screen, row->message, (intptr_t)o, (intptr_t)row->argB);
        }
    }
}

// ---------------------------------------------------------------------------
// Id index.

void FEOBJ_freeIndex(FEScreen *screen)
{
    if (!screen)
        return;
    FERES_free(screen->index);
    screen->index = nullptr;
    screen->indexCount = 0;
}

// Has to run again after objects are added or removed; lookups use the index alone and never walk
// the list.
void FEOBJ_buildIndex(FEScreen *screen)
{
    if (!screen)
        return;
    FEOBJ_freeIndex(screen);
    int n = 0;
    for (FEObject *o = screen->first; o; o = o->next)
        n++;
    if (n == 0)
        return;
    screen->index = static_cast<FEIndexRow *>(FERES_alloc((int)sizeof(FEIndexRow) * n, "inif"));
    // With no index the count stays 0, and FEOBJ_find answers null for every id.
    if (!screen->index)
        return;
    int i = 0;
    for (FEObject *o = screen->first; o && i < n; o = o->next, i++)
        screen->index[i] = {o->id, o};
    // A stable sort keeps objects with equal ids in list order, so that FEOBJ_find returns the
    // first of them.
    std::stable_sort(screen->index, screen->index + n,
                     [](const FEIndexRow &a, const FEIndexRow &b) { return a.id < b.id; });
    screen->indexCount = n;
}

FEObject *FEOBJ_find(const FEScreen *screen, uint32_t id)
{
    if (!screen || !screen->index || screen->indexCount <= 0)
        return nullptr;
    int lo = 0, hi = screen->indexCount - 1;
    // Narrows to the first row whose id is not below the one sought. With ids 10, 20, 20, 30 and
    // 20 sought, hi drops to 1, lo rises to 1, and the first 20 is found. An id above them all
    // ends on the last row, which the final comparison rejects.
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (screen->index[mid].id < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return screen->index[lo].id == id ? screen->index[lo].object : nullptr;
}

uint32_t FEOBJ_idFromNumber(int n)
{
    char text[16];
    // Pads to at least four digits: 7 is looked up as "0007".
    std::snprintf(text, sizeof text, "%04d", n);
    return FEUTIL_strToId(text);
}

// Goes by the object's flag and not by FE_getFocus, so it can be asked about a screen that does
// not hold the current focus.
FEObject *FEOBJ_findFocused(const FEScreen *screen)
{
    for (FEObject *o = screen ? screen->first : nullptr; o; o = o->next)
        if (o->flags & FEOBJ_FOCUSED)
            return o;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Flags and small operations.

int FEOBJ_isSelectable(const FEObject *o) { return o && (o->flags & FEOBJ_SELECTABLE) ? 1 : 0; }
int FEOBJ_isFocused(const FEObject *o) { return o && (o->flags & FEOBJ_FOCUSED) ? 1 : 0; }
int FEOBJ_isHidden(const FEObject *o) { return o && (o->flags & FEOBJ_HIDDEN) ? 1 : 0; }
int FEOBJ_isDisabled(const FEObject *o) { return o && (o->flags & FEOBJ_DISABLED) ? 1 : 0; }
int FEOBJ_isPressed(const FEObject *o) { return o && (o->flags & FEOBJ_PRESSED) ? 1 : 0; }
int FEOBJ_isAutoRepeat(const FEObject *o) { return o && (o->flags & FEOBJ_AUTOREPEAT) ? 1 : 0; }

// Changes the value without running the toggle rows; FEMSG_TOGGLE does both.
void FEOBJ_toggleValue(FEObject *o)
{
    if (o)
        toggle(o);
}

void FEOBJ_show(FEObject *o)
{
    if (!o)
        return;
    o->flags &= ~FEOBJ_HIDDEN;
    // The rows run even if the object was already shown.
    FEOBJ_dispatch(o, FEMSG_SHOW, 0, 0);
}

void FEOBJ_hide(FEObject *o)
{
    if (!o)
        return;
    // The value is reset only on the change from shown to hidden, while the hide rows run on each
    // call.
    if (!(o->flags & FEOBJ_HIDDEN)) {
        o->value = 0;
        o->flags |= FEOBJ_HIDDEN;
    }
    FEOBJ_dispatch(o, FEMSG_HIDE, 0, 0);
}

// Does what the default handler does for a release, but without going through the object's own
// handler, so a widget's special treatment of FEMSG_RELEASE is bypassed.
void FEOBJ_activate(FEObject *o, uint32_t key)
{
    if (!o || !usable(o))
        return;
    o->flags &= ~FEOBJ_PRESSED;
    if (!dispatchHalves(o, FEMSG_RELEASE, 0, key))
        playSelectSound(o, key);
}

intptr_t FEOBJ_send(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    // Objects whose type has no registered handler still answer the common messages.
    FEOBJ_Proc proc = o->proc ? o->proc : FEOBJ_defaultProc;
    return proc(o, message & 0xFFFF, p1, p2);
}

void FEOBJ_release(FEObject *o)
{
    if (!o)
        return;
    FERES_free(o->actions);
    o->actions = nullptr;
    if (o->attached) {
        // The second word of the attached block says whether it goes with the object: with 0x1000
        // set the block is only detached.
        const auto *words = static_cast<const uint32_t *>(o->attached);
        if (!(words[1] & 0x1000))
            FERES_free(o->attached);
        o->attached = nullptr;
    }
    FERES_free(o);
}

void FEOBJ_free(FEObject *o)
{
    // For objects outside a screen that owns its list; calling it on an owned object does nothing.
    if (!o || (o->screen && o->screen->ownsObjects))
        return;
    FEOBJ_release(o);
}

// ---------------------------------------------------------------------------
// The common handler.

intptr_t FEOBJ_defaultProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    // Key messages carry the key in the second parameter; for other messages this value means
    // nothing.
    const uint32_t key = (uint32_t)p2;
    switch (message & 0xFFFF) {
    case FEMSG_PRESS:
        if (!usable(o))
            return 0;
        // The pressed bit is set before the rows run, because a row may free the object.
        if (isSelectKey(key))
            o->flags |= FEOBJ_PRESSED;
        dispatchHalves(o, FEMSG_PRESS, p1, key);
        return 0;
    case FEMSG_RELEASE:
        if (!usable(o))
            return 0;
        o->flags &= ~FEOBJ_PRESSED;
        // The object is gone in this case, so even its select sound must not be read.
        if (dispatchHalves(o, FEMSG_RELEASE, p1, key))
            return 0;
        playSelectSound(o, key);
        return 0;
    case FEMSG_SELECT: {
        // Comes ahead of the checks below, so the id is recorded even when the focus lock or a
        // disabled object turns the select away.
        FE_rememberFocus(o);
        if (FE_isFocusLocked())
            return 0;
        if (o->flags & (FEOBJ_DISABLED | FEOBJ_HIDDEN)) {
            // Focus passes on in the key's direction through the release rows.
            o->value = 0;
            // Only the direction bits are passed on. A matching release row sends the next object
            // a select with the same key, so a run of disabled objects is stepped over one by one.
            FEOBJ_dispatch(o, FEMSG_RELEASE, p1, key & 0x3C000000u);
            return 0;
        }
        o->flags |= FEOBJ_FOCUSED;
        // A group on the global screen with this group id keeps the member selected last. The type
        // is checked before the cast, as another kind of object could carry the same id.
        if (o->groupId) {
            FEObject *group = FEOBJ_find(FE_getGlobalScreen(), o->groupId);
            if (group && group->type == FEOBJ_TYPE_GROUP)
                reinterpret_cast<FEGroupObject *>(group)->member = o;
        }
        // This is how the focus reaches the screen; the object itself only sets its flag.
        FE_callScreenProc(o->screen, FEMSG_FOCUS, (intptr_t)o, 0);
        const int help = (o->helpCount > 0 && o->helpIndex >= 0 && o->helpIndex < o->helpCount)
                             ? o->helpIds[o->helpIndex]
                             : 0;
        sendHelp(o, help);
        FEOBJ_dispatch(o, FEMSG_SELECT, p1, 0);
        return 0;
    }
    case FEMSG_DESELECT:
        if (FE_isFocusLocked())
            return 0;
        o->flags &= ~(FEOBJ_FOCUSED | FEOBJ_PRESSED);
        sendHelp(o, 0);
        // Clears the focus only if this object still holds it; a late deselect must not wipe out a
        // focus that has already moved on.
        if (FE_getFocus() == o)
            FE_clearFocus();
        FEOBJ_dispatch(o, FEMSG_DESELECT, p1, 0);
        return 0;
    case FEMSG_DISABLE:
        o->flags |= FEOBJ_DISABLED;
        // A disabled object also loses its value, and enabling it does not bring the value back.
        o->value = 0;
        FEOBJ_dispatch(o, FEMSG_DISABLE, p1, 0);
        return 0;
    case FEMSG_ENABLE:
        o->flags &= ~FEOBJ_DISABLED;
        FEOBJ_dispatch(o, FEMSG_ENABLE, p1, 0);
        return 0;
    case FEMSG_SHOW:
        FEOBJ_show(o);
        return 0;
    case FEMSG_HIDE:
        FEOBJ_hide(o);
        return 0;
    case FEMSG_MARK:
        if (p2)
            o->flags |= FEOBJ_MARKED;
        else
            o->flags &= ~FEOBJ_MARKED;
        return 0;
    case FEMSG_SETPOS:
        if (p1) {
            // p1 points at three floats: x, y and depth. The home position is not changed.
            const auto *v = reinterpret_cast<const float *>(p1);
            o->x = v[0];
            o->y = v[1];
            o->depth = v[2];
        }
        return 0;
    case FEMSG_GETPOS:
        if (p1) {
            auto *v = reinterpret_cast<float *>(p1);
            v[0] = o->x;
            v[1] = o->y;
            v[2] = o->depth;
        }
        return 0;
    case FEMSG_TOGGLE:
        toggle(o);
        FEOBJ_dispatch(o, FEMSG_TOGGLE, p1, key);
        return 0;
    case FEMSG_SETVALUE:
        o->value = (uint8_t)p2;
        return 0;
    case FEMSG_GETVALUE:
        return o->value;
    case FEMSG_SETCLIP:
        // The position and size pairs are separate, and a null pointer leaves its pair as it was.
        if (p1) {
            const auto *v = reinterpret_cast<const float *>(p1);
            o->clipX = v[0];
            o->clipY = v[1];
        }
        if (p2) {
            const auto *v = reinterpret_cast<const float *>(p2);
            o->clipW = v[0];
            o->clipH = v[1];
        }
        o->flags |= FEOBJ_CLIPSET;
        return 0;
    case FEMSG_HITTEST:
        // The caller has already matched the rectangle, so by default the whole of it counts as
        // hit.
        return 1;
    case FEMSG_SETFLIPX:
        o->drawMode = p2 ? (o->drawMode | 0x100u) : (o->drawMode & ~0x100u);
        return 0;
    case FEMSG_SETFLIPY:
        o->drawMode = p2 ? (o->drawMode | 0x200u) : (o->drawMode & ~0x200u);
        return 0;
    case FEMSG_SETSOUND:
        o->selectSound = (int8_t)p2;
        return 0;
    case FEMSG_SOUNDON:
        o->flags |= FEOBJ_SELECTSOUND;
        return 0;
    case FEMSG_SOUNDOFF:
        o->flags &= ~FEOBJ_SELECTSOUND;
        return 0;
    case FEMSG_PREVHELP:
    case FEMSG_NEXTHELP: {
        FEObject *help = o->screen ? FEOBJ_find(o->screen, ID_HELP) : nullptr;
        if (!help)
            return 0;
        if (o->helpCount > 0) {
            const int step = (message & 0xFFFF) == FEMSG_NEXTHELP ? 1 : -1;
            // Adding the count keeps the remainder from going negative: with 3 ids, back from 0
            // gives 2, and forward from 2 gives 0.
            o->helpIndex = (int8_t)((o->helpIndex + step + o->helpCount) % o->helpCount);
        }
        const int index = o->helpIndex >= 0 && o->helpIndex < FEOBJ_HELP_IDS ? o->helpIndex : 0;
        FEOBJ_send(help, FEMSG_SETHELPTEXT, 0, (uint16_t)o->helpIds[index]);
        return 0;
    }
    case FEMSG_UNLOCK:
        o->flags &= ~FEOBJ_VALUELOCK;
        return 0;
    case FEMSG_LOCK:
        o->flags |= FEOBJ_VALUELOCK;
        // Locking drops the value to 0 and blocks toggling, but FEMSG_SETVALUE still writes.
        o->value = 0;
        return 0;
    case FEMSG_SETPROC:
        // Only the current handler is replaced; baseProc stays, so FEMSG_RESETPROC can undo it.
        o->proc = reinterpret_cast<FEOBJ_Proc>(p1);
        return 0;
    case FEMSG_RESETPROC:
        o->proc = o->baseProc;
        return 0;
    case FEMSG_NOP:
        return 0;
    case FEMSG_DISPATCH:
        FEOBJ_dispatch(o, FEMSG_DISPATCH, p1, key);
        return 0;
    case FEMSG_SETFOCUSBIT:
        o->flags = p2 ? (o->flags | FEOBJ_FOCUSED) : (o->flags & ~FEOBJ_FOCUSED);
        return 0;
    case FEMSG_SETPRESSBIT:
        o->flags = p2 ? (o->flags | FEOBJ_PRESSED) : (o->flags & ~FEOBJ_PRESSED);
        return 0;
    case FEOBJ_SOUND_PLAY:
    case FEOBJ_SOUND_NOP:
    case FEOBJ_SOUND_VOLUME:
    case FEOBJ_SOUND_HOOK: {
        FEObject *sound = FEOBJ_soundFind();
        // Any object can be sent a sound message and it is handed to the sound object. If that
        // object itself lets one fall through to here, the test stops it from sending to itself
        // forever.
        if (sound && sound != o)
            return FEOBJ_send(sound, message, p1, p2);
        return 0;
    }
    default:
        return 0;
    }
}

FEObject *FEOBJ_findNamed(const FEScreen *screen, const char *name)
{
    return screen && name ? FEOBJ_find(screen, FEUTIL_strToId(name)) : nullptr;
}

intptr_t FEOBJ_sendNamed(const FEScreen *screen, const char *name, int message, intptr_t p1, intptr_t p2)
{
    FEObject *o = FEOBJ_findNamed(screen, name);
    // A missing object answers 0, which a caller cannot tell from a handler that returned 0.
    return o ? FEOBJ_send(o, message, p1, p2) : 0;
}
