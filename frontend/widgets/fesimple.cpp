// Buttons, animated buttons and pictures, bars, arcs, toggles, fading
// texts, object groups and clip regions.
#include "frontend/widgets/fesimple.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/shape.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/texmgr.h"
#include "frontend/render/femovie.h"

// Implements a set of front end widgets, each driven by messages sent to one procedure per type. A
// registrar ties a type number to its procedure and, for types built from layout records, to a
// constructor that copies the record's values into a new object. FEMSG_INIT then looks up the
// shapes by file name and id, ticks advance the animations and fades, draw messages paint from the
// object's current flags and values, and FEMSG_OBJLEAVE drops what INIT bound so that a later INIT
// can bind it again. Shape pointers are borrowed and merely cleared, while label and line texts
// are copies the object owns and must free.
const char *const FEOBJ_flagSheets[FEFLAG_SHEETS] = {
    "flagwcup.ssh", "flaginte.ssh", "flagecc.ssh",  "flagrow.ssh",  "flagefa.ssh",  "flagmls.ssh",
    "flagclas.ssh", "flagturk.ssh", "flagswed.ssh", "flagspai.ssh", "flagscot.ssh", "flagport.ssh",
    "flagnorw.ssh", "flagneth.ssh", "flagital.ssh", "flagisra.ssh", "flaggree.ssh", "flaggerm.ssh",
    "flagfran.ssh", "flagbraz.ssh", "flagengl.ssh", "flagbelg.ssh", "flagdenm.ssh"};

namespace {

constexpr uint32_t DRAW_BUTTON = 0x89, DRAW_ANIMP = 9;
// Indexed by state in the order normal, focused, pressed, disabled, the same order as the
// animation sequences. takeLabel starts from these and overwrites just the entries the layout
// record supplies.
constexpr int16_t DEFAULT_COLOURS[4] = {0, 1, 1, 4};
constexpr int FEBUTTON_FIT_CHARS = 128; // a label cut to its button ("...")

// ------------------------------------------------------------------ common

template <typename T> T *allocObject(const char *tag, int type, FEScreen *screen)
{
    // The size passed is that of the whole widget, and the cast back works because each widget
    // struct begins with its FEObject. No C++ constructor of T runs here, so these structs have to
    // stay plain data.
    FEObject *o = FEOBJ_alloc(tag, (int)sizeof(T), type, screen);
    if (!o)
        PRINT_print(PRINT_ALERT, "Not enough memory\n");
    return reinterpret_cast<T *>(o);
}

// A layout string worth copying: present and not "NULL" (any case).
bool usableString(const char *s) { return s && s[0] && strncasecmp(s, "NULL", 4) != 0; }

// Leaves an empty string when the name is absent or unusable, and the INIT code tests for that
// first character before it looks up any file. The "NULL" test compares four characters, so a
// longer name that begins with them is dropped too.
void copyFile(char *out, const char *name)
{
    out[0] = 0;
    if (usableString(name))
        FEUTIL_copyName(out, name, FEWIDGET_FILE_NAME - 1);
}

bool hiddenOrMarked(const FEObject *o) { return o->flags & (FEOBJ_HIDDEN | FEOBJ_MARKED); }

// The renderer takes two corners, not a corner and a size: clipX 10 with clipW 50 gives a right
// edge of 60. Apart from the button, the draw routines here leave this clip in force when they
// return.
void setObjectClip(const FEObject *o) { FER_setClipRect(o->clipX, o->clipY, o->clipX + o->clipW, o->clipY + o->clipH); }

// A bound shape at (x, y) with its own size, at the object's depth mode.
void drawOwnSize(const FEObject *o, FEShapeEntry *shape, float x, float y)
{
    if (!shape)
        return;
    FER_setDepthMode(o->drawMode);
    FER_drawShape(shape, x, y, (float)shape->width, (float)shape->height);
}

// Returns a copy the caller owns and must give to FERES_free, or null when the text is null or
// memory runs out. The end mark is counted in: a text of 2 characters takes 3 units, 6 bytes.
char16_t *copyWide(const char16_t *text, const char *tag)
{
    if (!text)
        return nullptr;
    int n = 0;
    while (text[n])
        n++;
    auto *copy = static_cast<char16_t *>(FERES_alloc((n + 1) * (int)sizeof(char16_t), tag));
    if (copy)
        std::memcpy(copy, text, (size_t)(n + 1) * sizeof(char16_t));
    return copy;
}

// Which of the four states the flags show: disabled, pressed, focused,
// normal, in that order.
int stateOf(const FEObject *o)
{
    if (o->flags & FEOBJ_DISABLED)
        return FESTATE_DISABLED;
    if (o->flags & FEOBJ_PRESSED)
        return FESTATE_PRESSED;
    if (o->flags & FEOBJ_FOCUSED)
        return FESTATE_FOCUSED;
    return FESTATE_NORMAL;
}

// Every shape of the screen's shape file of that name, in file order, into
// at most max slots (a name that is no id leaves its slot empty); the count
// bound, 0 when the file is not found.
int bindInFileOrder(const char *fileName, FEShapeEntry **slots, int max)
{
    // The slots are cleared before anything can fail, so a missing file leaves no pointers from an
    // earlier binding.
    for (int i = 0; i < max; i++)
        slots[i] = nullptr;
    if (!fileName[0])
        return 0;
    const FERESFILE *file = FERES_findShapeFile(fileName);
    if (!file)
        return 0;
    int n = FERES_shapeCount(file);
    if (n > max)
        n = max;
    // A shape that can't be bound still uses up its index, which keeps frame numbers equal to file
    // positions. With three shapes of which the second has no id, the slots become shape, null,
    // shape and the result is 3, so frame 2 is still the third shape.
    for (int i = 0; i < n; i++) {
        char name[5];
        FERES_shapeName(file, i, name);
        const uint32_t id = FEUTIL_strToId(name);
        slots[i] = id ? TEXMGR_find(fileName, id) : nullptr;
    }
    return n;
}

FEShapeEntry *bindId(const char *fileName, uint32_t id) { return id ? TEXMGR_find(fileName, id) : nullptr; }

// Clears the pointers without releasing the shapes, which were found through TEXMGR_find and are
// not owned by the object. Afterwards a draw finds null and paints nothing, instead of using a
// stale entry.
void forget(FEShapeEntry **slots, int n)
{
    for (int i = 0; i < n; i++)
        slots[i] = nullptr;
}

// The label fields the button and the animated button share: text id, font,
// alignment, the offsets and the four colours (the text colour is the
// normal one; the focused, pressed and disabled ones each when given).
template <typename T> void takeLabel(T *b, const LayoutObject *r)
{
    b->textId = r->textId;
    b->font = r->font;
    // The alignment is a two-bit field at bits 29 and 30. A packedE of 0x40000000 shifted down by
    // 29 is 2, which the draw code treats as right aligned; 1 is centred and other values start at
    // the left.
    b->align = (uint8_t)((r->packedE >> 29) & 3);
    b->offsetX = r->textOffsetX;
    b->offsetY = r->textOffsetY;
    for (int i = 0; i < 4; i++)
        b->colours[i] = DEFAULT_COLOURS[i];
    // The normal colour is a four-bit field, so zero can't be told from "not given" by value
    // alone. The layout flag decides whether it replaces the default, as LAYMAN_has does for the
    // other three colours.
    if (r->layoutFlags & 0x80)
        b->colours[FESTATE_NORMAL] = (int16_t)((r->packedD >> 19) & 15);
    if (LAYMAN_has(r, 62))
        b->colours[FESTATE_FOCUSED] = (int16_t)r->value1020;
    if (LAYMAN_has(r, 84))
        b->colours[FESTATE_PRESSED] = (int16_t)r->value1664;
    if (LAYMAN_has(r, 56))
        b->colours[FESTATE_DISABLED] = (int16_t)r->value704;
    b->common.navFlags = r->navFlags;
}

// A text of the object's own wins over its text id, and null means there is no label. The two
// setters below therefore each clear the other source, or the older label could go on showing.
template <typename T> const char16_t *labelOf(const T *b)
{
    if (b->text)
        return b->text;
    return b->textId ? TEXT_get(b->textId) : nullptr;
}

template <typename T> void setLabelId(T *b, intptr_t id)
{
    b->textId = (int16_t)id;
    b->text = static_cast<char16_t *>(FERES_free(b->text));
}

// Clearing the id first means that a null text, or a copy that fails for lack of memory, leaves
// the widget with no label and not with the one its old id named.
template <typename T> void setLabelText(T *b, intptr_t text)
{
    b->textId = 0;
    FERES_free(b->text);
    b->text = copyWide(reinterpret_cast<const char16_t *>(text), "otext");
}

// Assigns the flags outright, replacing whatever they held, so it has to run before anything else
// sets a flag. The sound value 255 is stored in a signed byte and reads back as -1.
void interactive(FEObject *o)
{
    o->flags = FEOBJ_SELECTABLE | FEOBJ_SELECTSOUND;
    o->drawMode = DRAW_BUTTON;
    o->selectSound = (int8_t)255;
}

// ------------------------------------------------------------------ button

FEButtonObject *asButton(FEObject *o) { return reinterpret_cast<FEButtonObject *>(o); }

// Runs both on leaving the screen and on destruction. The owned text goes too, so a label given as
// text must be sent again after a leave, while one given as a text id survives because the id is
// kept.
void buttonForget(FEButtonObject *b)
{
    b->text = static_cast<char16_t *>(FERES_free(b->text));
    for (FEButtonState &s : b->states)
        forget(s.shapes, 4);
}

void buttonInit(FEButtonObject *b)
{
    // Only states with a file become showable; the others keep their flags and buttonStep passes
    // over them if bit 0 is clear. The flag is assigned, so a new INIT also allows again a state
    // with a file that had been disallowed.
    for (int i = 0; i < b->stateCount && i < FEBUTTON_STATES; i++) {
        FEButtonState &s = b->states[i];
        if (!s.file[0])
            continue;
        s.flags = 1;
        for (int k = 0; k < 4; k++)
            s.shapes[k] = bindId(s.file, s.ids[k]);
    }
    b->common.fade = 1.0f;
}

// The next state (step 1 or -1) that may be shown, wrapping; unchanged
// when none may.
void buttonStep(FEButtonObject *b, int step)
{
    const int n = b->stateCount < (int)FEBUTTON_STATES ? (int)b->stateCount : (int)FEBUTTON_STATES;
    if (b->lock & 1 || n <= 0)
        return;
    int s = b->state;
    for (int tries = 0; tries < n; tries++) {
        // The remainder of a negative number is negative in C++, hence the second addition and
        // remainder. With 3 states, state 0 and step -1, the parts go -1, 2, 2, so it wraps to the
        // last state. After n tries the search has come back to the starting state, which ends it
        // when nothing else is allowed.
        s = ((s + step) % n + n) % n;
        if (b->states[s].flags & 1) {
            b->state = (int8_t)s;
            return;
        }
    }
}

void buttonDraw(FEButtonObject *b)
{
    FEObject *o = &b->common;
    if (o->flags & FEOBJ_HIDDEN)
        return;
    setObjectClip(o);
    // A value of 1 forces the pressed look ahead of the flags, even on a disabled button. The same
    // index picks both the art and the label colour, so the two can't disagree.
    const int which = o->value == 1 ? FESTATE_PRESSED : stateOf(o);
    FEShapeEntry *shape = nullptr;
    // The state can be set to any number by FEBUTTON_MSG_SETSTATE, so it is checked here before it
    // is used as an index. Out of range there is no art, but the label is still drawn.
    if (b->state >= 0 && b->state < b->stateCount && b->state < FEBUTTON_STATES)
        shape = b->states[b->state].shapes[which];
    FER_setFade(o->fade);
    // The art takes the button's size (its own when the button has none),
    // so a narrow button is not drawn over its neighbours.
    if (shape && o->width > 0 && o->height > 0) {
        FER_setDepthMode(o->drawMode);
        FER_drawShape(shape, o->x, o->y, o->width, o->height);
    } else {
        drawOwnSize(o, shape, o->x, o->y);
    }
    const char16_t *label = labelOf(b);
    if (label) {
        FER_setFont(b->font);
        FER_setColour(b->colours[which]);
        // A label wider than the button ends in "..." inside it.
        char16_t fitted[FEBUTTON_FIT_CHARS];
        float w = 0;
        // The room left for the text is the width less 8 and less the offset in either direction:
        // a button 100 wide with offset -10 leaves 82. A button with no width has nothing to fit
        // to, so its label is measured as it is.
        if (o->width > 0)
            label = FEUTIL_fitWidth(label, o->width - 8.0f - (float)std::abs(b->offsetX), fitted,
                                    FEBUTTON_FIT_CHARS, &w);
        else
            FER_measureText(label, nullptr, nullptr, &w, nullptr);
        float x = o->x + b->offsetX;
        // The added 6 acts as a margin when aligning. For a width of 100 and a text of 40, w
        // becomes 46: centring moves x by 27 and right alignment by 54, so the right-aligned text
        // ends 6 short of the edge before the offset is added.
        if (b->align == 1 || b->align == 2) {
            w += 6.0f;
            x += b->align == 1 ? (o->width - w) * 0.5f : o->width - w;
        }
        FER_drawText(label, x, o->y + b->offsetY);
    }
    // Undoes the clip set at the top, so what is drawn next is not cut to this button. The early
    // return for a hidden button comes before the clip is set, so it needs no reset.
    FER_resetClipRect();
}

// ------------------------------------------------------------------ animated button and picture

FEAnimButtonObject *asAnimButton(FEObject *o) { return reinterpret_cast<FEAnimButtonObject *>(o); }
FEAnimPictureObject *asAnimPicture(FEObject *o) { return reinterpret_cast<FEAnimPictureObject *>(o); }

// Picks the sequence by the flags as they are at the moment of the call. Just that one is ticked,
// held or released; the sequences of the other states stand still.
FEAnim *chosenAnim(FEAnimButtonObject *b) { return &b->anims[stateOf(&b->common)]; }

// One tick of a sequence: its end runs the object's 2102 actions once.
void tickAnim(FEObject *o, FEAnim *a, bool held, int elapsed)
{
    if (held || a->done)
        return;
    FEANIM_advance(a, elapsed);
    if (FEANIM_changed(a))
        return;
    // The sequence was not done on entry, so finding it done here means this very advance ended
    // it. On later ticks the test at the top returns at once, which is what limits the actions to
    // one run until done is cleared again.
    if (a->done)
        FEOBJ_dispatch(o, FEANIMW_EVENT_END, (intptr_t)FE_getCurrentScreen(), 0);
}

// A negative frame stops the sequence where it stands; zero or more also moves it to that frame.
void hold(uint8_t *flags, FEAnim *a, intptr_t frame)
{
    *flags |= 1;
    if (frame >= 0)
        a->frame = (int16_t)frame;
}

// Clearing done matters as much as clearing the hold bit, because tickAnim ignores a finished
// sequence. The frame is taken as given, without the test for negative values that hold makes.
void release(uint8_t *flags, FEAnim *a, intptr_t frame)
{
    *flags &= (uint8_t)~1;
    a->done = 0;
    a->frame = (int16_t)frame;
}

// With the count at 0 a draw that comes after this finds every frame out of range and paints no
// art. The label text is not touched, so unlike the plain button this one keeps it when it leaves
// the screen, and DESTROY has to free it separately.
void animButtonFree(FEAnimButtonObject *b)
{
    for (FEAnim &a : b->anims)
        FEANIM_free(&a);
    forget(b->shapes, FEANIMW_SHAPES);
    b->shapeCount = 0;
}

void animButtonDraw(FEAnimButtonObject *b)
{
    FEObject *o = &b->common;
    if (hiddenOrMarked(o))
        return;
    setObjectClip(o);
    FER_setFade(o->fade);
    const int state = stateOf(o);
    const int frame = FEANIM_getFrame(&b->anims[state]);
    // A sequence can name a frame beyond what the file supplied; such a frame is skipped and the
    // label is still drawn over the empty place.
    if (frame >= 0 && frame < b->shapeCount && frame < FEANIMW_SHAPES)
        drawOwnSize(o, b->shapes[frame], o->x, o->y);
    const char16_t *label = labelOf(b);
    if (!label)
        return;
    FER_setFont(b->font);
    FER_setColour(b->colours[state]);
    float w = 0;
    FER_measureText(label, nullptr, nullptr, &w, nullptr);
    float x = o->x + b->offsetX;
    // Alignment uses the measured width with no margin and the label is not shortened to the
    // button. A width of 100 and a text of 40 move x by 30 when centred and by 60 at the right.
    if (b->align == 1)
        x += (o->width - w) * 0.5f;
    else if (b->align == 2)
        x += o->width - w;
    FER_drawText(label, x, o->y + b->offsetY);
}

// The comparison is exact and depends on case. A name that differs from the list in a single
// capital letter counts as no flag sheet and is looked for under "anims".
bool isFlagSheet(const char *name)
{
    for (const char *sheet : FEOBJ_flagSheets)
        if (std::strcmp(sheet, name) == 0)
            return true;
    return false;
}

// Slot 0 is a valid slot, so -1 stands for none. Resetting it makes a second call harmless, as
// happens when DESTROY follows OBJLEAVE.
void animPictureRelease(FEAnimPictureObject *p)
{
    if (p->movieSlot >= 0)
        FEMOVIE_remove(p->movieSlot);
    p->movieSlot = -1;
}

void animPictureInit(FEAnimPictureObject *p)
{
    // The old slot number is overwritten without being removed, so OBJLEAVE must have released any
    // movie before INIT comes round again.
    p->movieSlot = -1;
    if (!p->file[0])
        return;
    if (p->picFlags & FEANIMP_FLAGSHEET) {
        // The spare 8 characters hold the directory: "flags" or "anims" with its separator takes
        // 6, and the name with its end mark fits in FEWIDGET_FILE_NAME because copyFile limits it.
        char path[FEWIDGET_FILE_NAME + 8];
        std::snprintf(path, sizeof path, "%s\\%s", isFlagSheet(p->file) ? "flags" : "anims", p->file);
        void *file = FERES_loadFile(0, path, 0, 0, 1);
        // A sheet that is no sound shape file is refused like a missing one.
        if (file && (MEM_size(file) <= 0 || !SHAPE_check(file, (size_t)MEM_size(file)))) {
            PRINT_print(PRINT_GENERAL, "FEOBJ_animp: %s is no shape file\n", path);
            file = FERES_free(file);
        }
        if (file) {
            p->shapeCount = (int16_t)SHAPE_count(file);
            p->movieSlot = (int16_t)FEMOVIE_add(file, p->shapeCount);
            // Once a slot is granted the file is left to the movie code and must not be freed
            // here; FEMOVIE_remove is what ends its use. If no slot is granted nobody else holds
            // the file, so it is freed at once, and the draw code skips the picture because the
            // slot is negative.
            if (p->movieSlot < 0)
                FERES_free(file);
            // Leaving the screen puts the picture on hold, so a sheet that is loaded again has to
            // be let go and rewound before it can run.
            p->picFlags &= (uint8_t)~FEANIMP_HELD;
            p->anim.done = 0;
            p->anim.frame = 0;
        }
    } else {
        p->shapeCount = (int16_t)bindInFileOrder(p->file, p->shapes, FEANIMW_SHAPES);
    }
    p->common.fade = 1.0f;
    FEANIM_start(&p->anim);
}

void animPictureDraw(FEAnimPictureObject *p)
{
    FEObject *o = &p->common;
    if (hiddenOrMarked(o))
        return;
    setObjectClip(o);
    const int frame = FEANIM_getFrame(&p->anim);
    // For a sheet played through the movie code the count may be larger than the shape array,
    // since its frames are not kept in the slots. That is why the array limit is tested
    // separately, in the branch that reads a slot.
    if (frame < 0 || frame >= p->shapeCount)
        return;
    FER_setFade(o->fade);
    FER_setDepthMode(o->drawMode);
    if (!(p->picFlags & FEANIMP_FLAGSHEET)) {
        if (frame < FEANIMW_SHAPES)
            drawOwnSize(o, p->shapes[frame], o->x, o->y);
    } else if (p->movieSlot >= 0) {
        FEMOVIE_setFrame(p->movieSlot, frame);
        FEMOVIE_draw(p->movieSlot, o->x, o->y);
    }
}

// ------------------------------------------------------------------ bar

FEBarObject *asBar(FEObject *o) { return reinterpret_cast<FEBarObject *>(o); }

// DRAW_BUTTON, the mode a bar is constructed with, is 0x89 and doesn't contain 0x40. A bar is thus
// made of pieces until its draw mode gains that bit.
bool stretched(const FEObject *o) { return o->drawMode & 0x40; }

void barInit(FEBarObject *b)
{
    if (FERES_findShapeFile(b->file)) {
        // A stretched bar needs one shape, named by its id. A bar made of pieces depends on the
        // order in the file: barDraw takes slot 0 as the middle piece, slot 1 as the first and
        // slot 2 as the last, so reordering the file changes which piece goes where.
        if (stretched(&b->common)) {
            forget(b->shapes, FEBAR_SHAPES);
            b->shapes[0] = bindId(b->file, b->shapeId);
            b->shapeCount = 1;
        } else {
            b->shapeCount = (uint8_t)bindInFileOrder(b->file, b->shapes, FEBAR_SHAPES);
        }
    }
    b->maximum = 100;
    b->common.fade = 1.0f;
}

void barDraw(FEBarObject *b)
{
    FEObject *o = &b->common;
    if (hiddenOrMarked(o))
        return;
    setObjectClip(o);
    FER_setFade(o->fade);
    FEShapeEntry *middle = b->shapes[0];
    // Both values are needed further down: the middle shape gives the piece length and the maximum
    // is a divisor.
    if (!middle || b->maximum == 0)
        return;
    int n = 1;
    if (b->value != 0) {
        // Turns the value into 1 to 4 steps, multiplying in 64 bits so that a large value can't
        // overflow. With a maximum of 100, a value of 50 gives 2 and 100 gives 4, while 10 gives 0
        // and is raised to 1. A value of 0 skips the division and also counts as 1.
        n = (int)((int64_t)b->value * 4 / b->maximum);
        n = n < 1 ? 1 : n > 4 ? 4 : n;
    }
    const float length = stretched(o) ? o->width * (float)b->value / (float)b->maximum : (float)middle->width;
    const float start = b->direction == 1 ? o->x + 6.0f * length : o->x;
    FER_setDepthMode(o->drawMode);
    if (stretched(o)) {
        FER_drawShape(middle, start, o->y, length, o->height);
        return;
    }
    const float step = b->direction == 1 ? -length : length;
    // Draws n + 1 pieces, because both ends are included: n = 1 is just the first and last, n = 2
    // adds one middle. In direction 1 the pieces run leftwards; with a middle width of 10 and n =
    // 2 they stand at x + 60, x + 50 and x + 40.
    for (int k = 0; k <= n; k++) {
        FEShapeEntry *piece = k == 0 ? b->shapes[1] : k == n ? b->shapes[2] : middle;
        drawOwnSize(o, piece, start + (float)k * step, o->y);
    }
}

// ------------------------------------------------------------------ toggle

FEToggleObject *asToggle(FEObject *o) { return reinterpret_cast<FEToggleObject *>(o); }

void toggleDraw(FEToggleObject *t)
{
    FEObject *o = &t->common;
    if (hiddenOrMarked(o))
        return;
    setObjectClip(o);
    // Each later test overrides the earlier one, so disabled beats pressed and pressed beats
    // focused. If the winning state has no shape the normal one is used, not the next best: a
    // focused and pressed toggle without a pressed shape shows the normal art.
    FEShapeEntry *base = nullptr;
    if (o->flags & FEOBJ_FOCUSED)
        base = t->shapes[FESTATE_FOCUSED];
    if (o->flags & FEOBJ_PRESSED)
        base = t->shapes[FESTATE_PRESSED];
    if (o->flags & FEOBJ_DISABLED)
        base = t->shapes[FESTATE_DISABLED];
    if (!base)
        base = t->shapes[FESTATE_NORMAL];
    drawOwnSize(o, base, o->x, o->y);
    // The mark for on or off is drawn second so that it lies over the base. Slot 4 is for a toggle
    // of exactly 1 and slot 5 for any other value.
    drawOwnSize(o, t->shapes[t->toggle == 1 ? 4 : 5], o->x, o->y);
}

// ------------------------------------------------------------------ fading text

FEFadeTextObject *asFadeText(FEObject *o) { return reinterpret_cast<FEFadeTextObject *>(o); }

void fadeFreeLines(FEFadeTextObject *f)
{
    for (char16_t *&line : f->lines)
        line = static_cast<char16_t *>(FERES_free(line));
    f->lineCount = 0;
}

// The step moves once per tick and comes to rest by itself. With a count of 8, fading in starts at
// 0 and after 8 ticks rests at 7, the highest step; fading out starts at 8 and after 8 ticks rests
// at 0.
void fadeTick(FEFadeTextObject *f)
{
    if (f->state == FEFADE_IN) {
        f->step++;
        if (f->step >= f->stepCount) {
            f->step = (uint8_t)(f->stepCount - 1);
            f->state = FEFADE_IDLE;
        }
    } else if (f->state == FEFADE_OUT) {
        f->step--;
        if (f->step == 0)
            f->state = FEFADE_IDLE;
    }
}

void fadeDraw(FEFadeTextObject *f)
{
    FEObject *o = &f->common;
    if (o->flags & FEOBJ_HIDDEN)
        return;
    setObjectClip(o);
    for (int i = 0; i < f->lineCount && i < FEFADE_LINES; i++) {
        FER_setFont(f->font);
        FER_setColour(f->colours[i]);
        const char16_t *line = f->lines[i];
        if (!line)
            continue;
        float x = o->x;
        if (f->align == 1 || f->align == 2) {
            float w = 0;
            FER_measureText(line, nullptr, nullptr, &w, nullptr);
            x += f->align == 1 ? (o->width - w) * 0.5f : o->width - w;
        }
        FER_drawText(line, x, o->y + (float)(i * f->spacing));
    }
}

// ------------------------------------------------------------------ group

FEGroupObject *asGroup(FEObject *o) { return reinterpret_cast<FEGroupObject *>(o); }

// Compares addresses and never reads through o, so it can be asked about an object that may
// already have been destroyed.
bool onScreen(const FEScreen *s, const FEObject *o)
{
    for (const FEObject *x = s->first; x; x = x->next)
        if (x == o)
            return true;
    return false;
}

bool qualifies(const FEObject *o) { return !(o->flags & (FEOBJ_HIDDEN | FEOBJ_DISABLED)); }

// Passes a selection sent to the group on to one of its members. The remembered member comes
// first, then the first selectable object on the screen with the group's id that is neither hidden
// nor disabled. If none is found the remembered member is kept, so it is preferred again once it
// is usable.
void groupSelect(FEGroupObject *g, intptr_t p1, intptr_t p2)
{
    if (FE_isFocusLocked())
        return;
    FE_resetNavTab();
    FEScreen *current = FE_getCurrentScreen();
    if (!current)
        return;
    // The member is remembered across screens: it counts only while it is
    // still an object of the current screen.
    if (g->member && !onScreen(current, g->member))
        g->member = nullptr;
    if (g->member && qualifies(g->member)) {
        FEOBJ_send(g->member, FEMSG_SELECT, p1, p2);
        return;
    }
    for (FEObject *o = current->first; o; o = o->next) {
        if (!(o->flags & FEOBJ_SELECTABLE) || o->groupId != g->common.id || o == g->member || !qualifies(o))
            continue;
        // Stored before the message is sent, so the group already remembers this member while the
        // member's own selection actions run.
        g->member = o;
        FEOBJ_send(o, FEMSG_SELECT, p1, p2);
        return;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Registrars.

void FEOBJ_buttonRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_BUTTON, FEOBJ_buttonProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_BUTTON, FEOBJ_button);
}

// No constructor is registered: a group is made by sending FEMSG_CREATE to its procedure, not from
// a layout record.
void FEOBJ_groupRegister() { FEOBJ_registerType(FEOBJ_TYPE_GROUP, FEOBJ_groupProc); }

void FEOBJ_barRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_BAR, FEOBJ_barProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_BAR, FEOBJ_bar);
}

void FEOBJ_animbuttonRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_ANIMBUTTON, FEOBJ_animbuttonProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_ANIMBUTTON, FEOBJ_animbutton);
}

void FEOBJ_animpRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_ANIMPICTURE, FEOBJ_animpProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_ANIMPICTURE, FEOBJ_animp);
}

void FEOBJ_fadetextRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_FADETEXT, FEOBJ_fadetextProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_FADETEXT, FEOBJ_fadetext);
}

void FEOBJ_toggleRegister() { FEOBJ_registerType(FEOBJ_TYPE_TOGGLE, FEOBJ_toggleProc); }

void FEOBJ_arcRegister()
{
    // The three types share one constructor and one procedure. The constructor takes the type from
    // the record, and the draw code tells them apart by the type stored in the object.
    for (int type : {FEOBJ_TYPE_ARC, FEOBJ_TYPE_ARC2, FEOBJ_TYPE_ARC3}) {
        FEOBJ_registerType(type, FEOBJ_arcProc);
        FEOBJ_registerConstructor(type, FEOBJ_ARC);
    }
}

void FEOBJ_clipRegister() { FEOBJ_registerType(FEOBJ_TYPE_CLIP, FEOBJ_clipProc); }

// ---------------------------------------------------------------------------
// Constructors.

FEObject *FEOBJ_button(FEScreen *screen, const LayoutObject *r)
{
    auto *b = allocObject<FEButtonObject>("FEOBJ_button", FEOBJ_TYPE_BUTTON, screen);
    if (!b)
        return nullptr;
    interactive(&b->common);
    takeLabel(b, r);
    // The array has a fixed number of states, so extra rows in the record are ignored.
    const int rows = r->rowCount < (int)FEBUTTON_STATES ? (int)r->rowCount : (int)FEBUTTON_STATES;
    b->stateCount = (uint8_t)rows;
    for (int i = 0; i < rows; i++) {
        FEButtonState &s = b->states[i];
        copyFile(s.file, r->rowText[i]);
        // The first row may leave its id out and fall back on the record's image id. In the other
        // rows a missing id stays 0, which bindId turns into a null shape. The shapes themselves
        // are not looked up until FEMSG_INIT.
        s.ids[FESTATE_NORMAL] = r->rowTextId[i] ? r->rowTextId[i] : i == 0 ? r->imageId : 0;
        s.ids[FESTATE_FOCUSED] = r->rowValueB[i];
        s.ids[FESTATE_PRESSED] = r->rowValueD[i];
        s.ids[FESTATE_DISABLED] = r->rowValueA[i];
    }
    return &b->common;
}

FEObject *FEOBJ_animbutton(FEScreen *screen, const LayoutObject *r)
{
    auto *b = allocObject<FEAnimButtonObject>("FEOBJ_animbutton", FEOBJ_TYPE_ANIMBUTTON, screen);
    if (!b)
        return nullptr;
    interactive(&b->common);
    takeLabel(b, r);
    copyFile(b->file, r->rowText[0]);
    // Normal, focused, pressed and disabled from the blocks 69, 59, 77, 53.
    const struct {
        int opcode;
        const LayoutAnim *block;
    } blocks[4] = {{69, &r->anim4}, {59, &r->anim3}, {77, &r->anim5}, {53, &r->anim2}};
    // The position in the table is the state index, so the order of the blocks has to match what
    // stateOf returns. The opcode tells whether the record really carries that block.
    for (int i = 0; i < 4; i++)
        if (LAYMAN_has(r, blocks[i].opcode))
            FEOBJ_loadAnim(&b->anims[i], blocks[i].block);
    return &b->common;
}

FEObject *FEOBJ_animp(FEScreen *screen, const LayoutObject *r)
{
    auto *p = allocObject<FEAnimPictureObject>("FEOBJ_animp", FEOBJ_TYPE_ANIMPICTURE, screen);
    if (!p)
        return nullptr;
    p->common.drawMode = DRAW_ANIMP;
    // Set here as well as in INIT, so that an object destroyed before it was ever initialised
    // doesn't remove slot 0, which could belong to another picture.
    p->movieSlot = -1;
    copyFile(p->file, r->rowText[0]);
    if (LAYMAN_has(r, 48))
        FEOBJ_loadAnim(&p->anim, &r->anim1);
    if (r->flags & 0x4)
        p->picFlags |= FEANIMP_FLAGSHEET;
    return &p->common;
}

FEObject *FEOBJ_bar(FEScreen *screen, const LayoutObject *r)
{
    auto *b = allocObject<FEBarObject>("FEOBJ_bar", FEOBJ_TYPE_BAR, screen);
    if (!b)
        return nullptr;
    b->common.drawMode = DRAW_BUTTON;
    copyFile(b->file, r->rowText[0]);
    b->shapeId = r->imageId;
    b->maximum = 100;
    b->value = 100;
    b->direction = r->byteA;
    return &b->common;
}

FEObject *FEOBJ_ARC(FEScreen *screen, const LayoutObject *r)
{
    auto *a = allocObject<FEArcObject>("FEOBJ_ARC", r->type, screen);
    if (!a)
        return nullptr;
    a->mask = 15;
    for (uint32_t &c : a->colours)
        c = 0xFFFFFFFFu;
    // The single colour is applied to every corner first and the separate corners after it, so a
    // corner of its own wins. With just opcodes 111 and 138 present, colours[2] is colour3 and the
    // rest are colour1. The draw mode bit is set once any colour is given.
    if (LAYMAN_has(r, 111)) {
        for (uint32_t &c : a->colours)
            c = r->colour1;
        a->common.drawMode |= 0x2;
    }
    const uint32_t corners[3] = {r->colour2, r->colour3, r->colour4};
    for (int i = 0; i < 3; i++)
        if (LAYMAN_has(r, 137 + i)) {
            a->colours[i + 1] = corners[i];
            a->common.drawMode |= 0x2;
        }
    return &a->common;
}

FEObject *FEOBJ_fadetext(FEScreen *screen, const LayoutObject *r)
{
    auto *f = allocObject<FEFadeTextObject>("FEOBJ_fadetext", FEOBJ_TYPE_FADETEXT, screen);
    if (!f)
        return nullptr;
    f->align = (uint8_t)((r->packedE >> 29) & 3);
    f->font = (int8_t)r->font;
    f->stepCount = (uint8_t)(r->packedB & 0xFF);
    f->spacing = r->byteF;
    f->state = FEFADE_IDLE;
    return &f->common;
}

// ---------------------------------------------------------------------------
// Procedures.

intptr_t FEOBJ_buttonProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FEButtonObject *b = asButton(o);
    // Messages are told apart by their low 16 bits, but the default procedure gets the whole word,
    // so anything in the upper half still reaches it.
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        buttonInit(b);
        return 0;
    case FEMSG_DESTROY:
        buttonForget(b);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJLEAVE:
        buttonForget(b);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        buttonDraw(b);
        return 0;
    case FEMSG_PRESS:
    case FEMSG_RELEASE:
        // The default procedure gets just the upper half of the key word: 0x40001 is passed on as
        // 0x40000.
        return FEOBJ_defaultProc(o, message, p1, (intptr_t)((uint32_t)p2 & 0xFFFF0000u));
    case FEMSG_TOGGLE:
        if (b->lock & 1)
            return 0;
        return FEOBJ_defaultProc(o, message, p1, p2);
    case FEMSG_HITTEST:
        return 1;
    case FEBUTTON_MSG_SETID:
    case FEBUTTON_MSG_SETID2:
        setLabelId(b, p2);
        return 0;
    case FEBUTTON_MSG_SETTEXT:
    case FEBUTTON_MSG_SETTEXT2:
        setLabelText(b, p1);
        return 0;
    case FEBUTTON_MSG_NEXT:
        buttonStep(b, 1);
        return 0;
    case FEBUTTON_MSG_PREV:
        buttonStep(b, -1);
        return 0;
    case FEBUTTON_MSG_SETSTATE:
        b->state = (int8_t)p2;
        return 0;
    case FEBUTTON_MSG_GETSTATE:
        return b->state;
    case FEBUTTON_MSG_LOCK:
        // The lock blocks toggling and stepping to the next or previous state, but a state can
        // still be set directly. The value is cleared because a value of 1 would keep the button
        // drawn as pressed while it can't be toggled.
        b->lock |= 1;
        o->value = 0;
        return 0;
    case FEBUTTON_MSG_UNLOCK:
        b->lock &= (uint8_t)~1;
        return 0;
    case FEBUTTON_MSG_ALLOW:
    case FEBUTTON_MSG_DISALLOW:
        // The limit is the size of the array and not the number of states in use, which is enough
        // to keep the write inside it.
        if (p2 >= 0 && p2 < FEBUTTON_STATES) {
            if ((message & 0xFFFF) == FEBUTTON_MSG_ALLOW)
                b->states[p2].flags |= 1;
            else
                b->states[p2].flags &= ~1u;
        }
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_animbuttonProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FEAnimButtonObject *b = asAnimButton(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        b->shapeCount = (int16_t)bindInFileOrder(b->file, b->shapes, FEANIMW_SHAPES);
        for (FEAnim &a : b->anims)
            FEANIM_start(&a);
        o->fade = 1.0f;
        return 0;
    case FEMSG_DESTROY:
        animButtonFree(b);
        b->text = static_cast<char16_t *>(FERES_free(b->text));
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJLEAVE:
        animButtonFree(b);
        return 0;
    case FEMSG_OBJTICK:
        // The pause bit belongs to the button and not to a sequence, so a held button stays held
        // when its state changes, even though the hold message moved the frame of just one
        // sequence.
        tickAnim(o, chosenAnim(b), b->pause & 1, (int)p2);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        animButtonDraw(b);
        return 0;
    case FEMSG_PRESS:
        FEANIM_start(&b->anims[FESTATE_PRESSED]);
        return FEOBJ_defaultProc(o, message, p1, p2);
    case FEMSG_SELECT:
        // With the focus locked the message is dropped whole: the focused sequence doesn't restart
        // and the default procedure never sees the selection. Deselecting makes no such test.
        if (FE_isFocusLocked())
            return 0;
        FEANIM_start(&b->anims[FESTATE_FOCUSED]);
        return FEOBJ_defaultProc(o, message, p1, p2);
    case FEMSG_DESELECT:
        FEANIM_start(&b->anims[FESTATE_NORMAL]);
        return FEOBJ_defaultProc(o, message, p1, p2);
    case FEANIMW_MSG_HOLD:
        hold(&b->pause, chosenAnim(b), p2);
        return 0;
    case FEANIMW_MSG_RELEASE:
        release(&b->pause, chosenAnim(b), p2);
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_animpProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FEAnimPictureObject *p = asAnimPicture(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        animPictureInit(p);
        return 0;
    case FEMSG_DESTROY:
        FEANIM_free(&p->anim);
        animPictureRelease(p);
        forget(p->shapes, FEANIMW_SHAPES);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJLEAVE:
        FEANIM_free(&p->anim);
        animPictureRelease(p);
        // Comes after the movie is removed and leaves the picture stopped at frame 0.
        hold(&p->picFlags, &p->anim, 0);
        forget(p->shapes, FEANIMW_SHAPES);
        p->shapeCount = 0;
        return 0;
    case FEMSG_OBJTICK:
        tickAnim(o, &p->anim, p->picFlags & FEANIMP_HELD, (int)p2);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        animPictureDraw(p);
        return 0;
    case FEANIMW_MSG_HOLD:
        hold(&p->picFlags, &p->anim, p2);
        return 0;
    case FEANIMW_MSG_RELEASE:
        release(&p->picFlags, &p->anim, p2);
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_arcProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    auto *a = reinterpret_cast<FEArcObject *>(o);
    switch (message & 0xFFFF) {
    case FEMSG_DESTROY:
        FEOBJ_free(o);
        return 0;
    case FEMSG_INIT:
    case FEMSG_OBJLEAVE:
    case FEMSG_OBJTICK:
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT: {
        if (hiddenOrMarked(o))
            return 0;
        setObjectClip(o);
        // One bit for each of the four corners; higher bits are cut off before the mask reaches
        // the renderer.
        const int mask = (int)(a->mask & 15);
        // Position and size are rounded separately to whole units, with halves going away from
        // zero: x 10.5 becomes 11 and a width of 20.4 becomes 20.
        const float x = std::round(o->x), y = std::round(o->y), w = std::round(o->width), h = std::round(o->height);
        if (o->type == FEOBJ_TYPE_ARC)
            FER_fillRoundBox(mask, x, y, w, h, a->colours);
        else if (o->type == FEOBJ_TYPE_ARC2)
            FER_roundBoxPointsB(mask, x, y, w, h, a->colours);
        else
            FER_roundBoxPointsA(mask, x, y, w, h, a->colours);
        return 0;
    }
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_barProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FEBarObject *b = asBar(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        barInit(b);
        return 0;
    case FEMSG_DESTROY:
        forget(b->shapes, FEBAR_SHAPES);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJLEAVE:
        forget(b->shapes, FEBAR_SHAPES);
        b->shapeCount = 0;
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        barDraw(b);
        return 0;
    case FEBAR_MSG_SETSHAPE:
        // Just stores the id. The shape changes at the next FEMSG_INIT, and only for a stretched
        // bar, since a bar in pieces doesn't use the id.
        b->shapeId = (uint32_t)p2;
        return 0;
    case FEBAR_MSG_SETVALUE:
        b->value = (int32_t)p2;
        if (b->value > b->maximum)
            b->value = b->maximum;
        return 0;
    case FEBAR_MSG_ADDVALUE: {
        // Added in 64 bits so that a large step can't wrap before the limits are applied. With a
        // maximum of 100, 90 plus 20 ends at 100, and 10 minus 30 ends at 0.
        int64_t v = (int64_t)b->value + (int32_t)p2;
        if (v < 0)
            v = 0;
        if (v > b->maximum)
            v = b->maximum;
        b->value = (int32_t)v;
        return 0;
    }
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_toggleProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FEToggleObject *t = asToggle(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        if (t->file[0])
            for (int i = 0; i < 6; i++)
                t->shapes[i] = bindId(t->file, t->ids[i]);
        return 0;
    case FEMSG_DESTROY:
        forget(t->shapes, 6);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJLEAVE:
        forget(t->shapes, 6);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        toggleDraw(t);
        return 0;
    case FEMSG_RELEASE: {
        const uint32_t key = (uint32_t)p2;
        // Only these two exact key words flip the toggle. Any other release is swallowed here,
        // without going to the default procedure.
        if ((key != 0x40000u && key != 0x40000000u) || (o->flags & (FEOBJ_DISABLED | FEOBJ_HIDDEN)))
            return 0;
        o->flags &= ~FEOBJ_PRESSED;
        // Flipped before the actions are dispatched, so an action that asks for the toggle gets
        // the new value. Anything other than 1 counts as off: a stored 5 flips to 1, and 1 flips
        // to 0.
        t->toggle = t->toggle == 1 ? 0 : 1;
        FEOBJ_dispatch(o, FEMSG_RELEASE, p1, key);
        return 0;
    }
    case FETOGGLE_MSG_SET:
        t->toggle = (int32_t)p2;
        return 0;
    case FETOGGLE_MSG_GET:
        return t->toggle;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_fadetextProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FEFadeTextObject *f = asFadeText(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        fadeFreeLines(f);
        std::memset(f->colours, 0, sizeof f->colours);
        f->state = FEFADE_IDLE;
        return 0;
    case FEMSG_DESTROY:
        fadeFreeLines(f);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJLEAVE:
        fadeFreeLines(f);
        return 0;
    case FEMSG_OBJTICK:
        fadeTick(f);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        fadeDraw(f);
        return 0;
    case FEFADE_MSG_IN:
        f->state = FEFADE_IN;
        f->step = 0;
        return 0;
    case FEFADE_MSG_OUT:
        f->state = FEFADE_OUT;
        f->step = f->stepCount;
        return 0;
    case FEFADE_MSG_CLEAR:
        fadeFreeLines(f);
        return 0;
    case FEFADE_MSG_ADD:
        // When all the lines are taken the new text is dropped without notice. A line counts even
        // if its copy is null, so later lines keep their places.
        if (f->lineCount < FEFADE_LINES) {
            char16_t *&slot = f->lines[f->lineCount];
            FERES_free(slot);
            slot = copyWide(reinterpret_cast<const char16_t *>(p1), "ftext_item");
            f->lineCount++;
        }
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_groupProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    // Handled before the null test because no object exists yet at this point: the screen arrives
    // in p1 and the result is the new group, or 0 when memory runs out. The group has to be added
    // to the screen here, as no layout constructor does it.
    if ((message & 0xFFFF) == FEMSG_CREATE) {
        auto *screen = reinterpret_cast<FEScreen *>(p1);
        auto *g = allocObject<FEGroupObject>("pGROUP", FEOBJ_TYPE_GROUP, screen);
        if (!g)
            return 0;
        g->common.flags = 0;
        FE_callScreenProc(screen, FEMSG_ADDOBJECT, (intptr_t)g, 0);
        return (intptr_t)g;
    }
    if (!o)
        return 0;
    FEGroupObject *g = asGroup(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        g->member = nullptr;
        return 0;
    case FEMSG_SETUP:
        return 1;
    case FEMSG_SELECT:
        groupSelect(g, p1, p2);
        return 0;
    case FEMSG_DESTROY:
        FEOBJ_free(o);
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_clipProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    switch (message & 0xFFFF) {
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        // Drawing a clip region paints nothing; its whole effect is the clip rectangle it leaves
        // set. A hidden one leaves the previous clip in place.
        if (!(o->flags & FEOBJ_HIDDEN))
            setObjectClip(o);
        return 0;
    case FEMSG_DESTROY:
        FEOBJ_free(o);
        return 0;
    case FEMSG_INIT:
    case FEMSG_OBJLEAVE:
    case FEMSG_OBJTICK:
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}
