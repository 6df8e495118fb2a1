// The text-entry record and the edit box.
#include "frontend/widgets/feedit.h"

#include <cstring>
#include <string>
#include <strings.h>

#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/layman.h"
#include "frontend/framework/texmgr.h"
#include "shell/options.h"

namespace {

constexpr int SOUND_MOVE = 4, SOUND_TOGGLE = 2, SOUND_REFUSE = 6, PRIORITY = 2;
// Indexed by the FEEDIT_ states: normal 0, focused and editing 1, disabled 4. FEOBJ_edit copies
// these first and then lets the layout record replace them.
constexpr uint8_t DEFAULT_COLOURS[FEEDIT_STATES] = {0, 1, 1, 4};
constexpr float DEFAULT_WIDTH = 128.0f, DEFAULT_LINE_HEIGHT = 16.0f;
// 255, which leaves one cell of the buffer for the end mark: the last key taken finds n at 254,
// writes cell 254 and puts the mark in cell 255.
constexpr int DEFAULT_MAX = FEEDIT_BUFFER - 1;

// A null text counts as empty, so this can be asked before editInit has allocated the buffer.
int length(const char16_t *s)
{
    int n = 0;
    while (s && s[n])
        n++;
    return n;
}

// Hebrew reverses the editing rules: a typed character goes in at the cursor and the cursor stays,
// so index 0 is where typing continues.
bool hebrew() { return FETEXT_language() == FETEXT_LANGUAGE_HEBREW; }

// The advance of a text in the current font: its width followed by "N"
// less the width of "N" alone, so that blanks count; 0 for no text.
float advanceOf(const char16_t *text, int n)
{
    if (!text || n <= 0)
        return 0.0f;
    std::u16string s(text, (size_t)n);
    s += u'N';
    float with = 0, alone = 0;
    FER_measureText(s.c_str(), nullptr, nullptr, &with, nullptr);
    FER_measureText(u"N", nullptr, nullptr, &alone, nullptr);
    return with - alone;
}

float widthOf(const char16_t *text)
{
    float w = 0;
    FER_measureText(text, nullptr, nullptr, &w, nullptr);
    return w;
}

// The stepping sequence is increasing: space, digits, capitals, small
// letters, then the accented Latin letters (or, for a Japanese start, the
// katakana), so a step is the next member above (or below) a character.
struct Range {
    // Both ends are inclusive; a single character is a range with first equal to last.
    uint32_t first, last;
};

// Fills at most six ranges, the size of the array in neighbour, and they must stay in rising order
// because neighbour scans them that way. The katakana depend on the startup language, while the
// accented letters depend on the current one and are left out for languages 9 to 12.
int sequenceOf(Range *out)
{
    int n = 0;
    out[n++] = {' ', ' '};
    out[n++] = {'0', '9'};
    out[n++] = {'A', 'Z'};
    out[n++] = {'a', 'z'};
    const int language = FETEXT_language();
    if (OPTIONS_getStartupLanguage() == FETEXT_LANGUAGE_JAPANESE) {
        out[n++] = {0x30A1, 0x30F4};
        out[n++] = {0x30FC, 0x30FC};
    } else if (language < 9 || language > 12) {
        out[n++] = {192, 246}; // never the division sign (247)
        out[n++] = {248, 255};
    }
    return n;
}

// Only the sign of step counts: above 0 moves one member up, anything else one down. c need not be
// in the sequence itself.
uint32_t neighbour(uint32_t c, int step)
{
    Range seq[6];
    const int n = sequenceOf(seq);
    if (step > 0) {
        // The first range that starts above c or still has room above c decides. For '9' the
        // digits have no room left and the capitals start higher, so the result is 'A'; past the
        // last range it wraps to the space.
        for (int i = 0; i < n; i++) {
            if (c < seq[i].first)
                return seq[i].first;
            if (c < seq[i].last)
                return c + 1;
        }
        return seq[0].first;
    }
    // The same scan from the top: 'A' is the first of its range, so the digits below give '9'. The
    // space has nothing below it and wraps to the end of the last range.
    for (int i = n - 1; i >= 0; i--) {
        if (c > seq[i].last)
            return seq[i].last;
        if (c > seq[i].first)
            return c - 1;
    }
    return seq[n - 1].last;
}

// Normally the cursor lands on the end mark, ready to append. A text longer than the limit puts it
// on the last permitted character: 12 characters with a limit of 10 give 9.
void setCursorAtEnd(FETextEntry *e)
{
    const int n = length(e->text);
    if (hebrew())
        e->cursor = 0;
    else if (n > e->maxLength && e->maxLength > 0)
        e->cursor = (uint16_t)(e->maxLength - 1);
    else
        e->cursor = (uint16_t)n;
}

void trimTrailingSpaces(char16_t *text)
{
    int n = length(text);
    while (n > 0 && text[n - 1] == u' ')
        text[--n] = 0;
}

// The font must be set first, because FETEXT_stepChar measures glyphs in the current font to skip
// those without width. The step changes cursorChar alone; the text changes here only if the fit
// drops characters.
void stepChar(FEObject *owner, FETextEntry *e, int step)
{
    FER_setFont(e->font);
    e->cursorChar = FETEXT_stepChar(e->cursorChar, step);
    FEOBJ_soundPlay(owner, SOUND_MOVE, PRIORITY);
    FETEXT_fit(e);
}

// ------------------------------------------------------------------ edit box

FEEditObject *asEdit(FEObject *o) { return reinterpret_cast<FEEditObject *>(o); }

// A name that begins with NULL in any letter case stands for no name, as does a null or empty one.
bool usableString(const char *s) { return s && s[0] && strncasecmp(s, "NULL", 4) != 0; }

// The result is emptied first, so an unusable name leaves an empty string, which editInit takes as
// no file.
void copyFile(char *out, const char *name)
{
    out[0] = 0;
    if (usableString(name))
        FEUTIL_copyName(out, name, FEEDIT_FILE_NAME - 1);
}

// Runs on leaving and on destruction. With the pointers cleared, a later draw finds no shape to
// use, and the next editInit looks them up again.
void editForget(FEEditObject *b)
{
    b->entry.text = static_cast<char16_t *>(FERES_free(b->entry.text));
    for (FEShapeEntry *&s : b->shapes)
        s = nullptr;
    b->entry.cursorShape = nullptr;
}

void editInit(FEEditObject *b)
{
    // A state without an id, or a box without a file, gets no shape; editDraw then draws the text
    // alone.
    for (int i = 0; i < FEEDIT_STATES; i++)
        b->shapes[i] = b->file[0] && b->ids[i] ? TEXMGR_find(b->file, b->ids[i]) : nullptr;
    b->entry.cursorShape = nullptr;
    if (b->cursorFile[0] && b->cursorId) {
        char part[FEEDIT_FILE_NAME];
        // The lookup uses the name that FEUTIL_stripPath writes into part, while the state shapes
        // are looked up by the stored name as it is.
        FEUTIL_stripPath(b->cursorFile, part);
        b->entry.cursorShape = TEXMGR_find(part, b->cursorId);
    }
    // An existing buffer is kept together with its text and cursor; only a new one is cleared and
    // starts at cursor 0.
    if (!b->entry.text) {
        b->entry.text = static_cast<char16_t *>(FERES_alloc(FEEDIT_BUFFER * (int)sizeof(char16_t), "feoedit"));
        if (b->entry.text)
            std::memset(b->entry.text, 0, FEEDIT_BUFFER * sizeof(char16_t));
        b->entry.cursor = 0;
    }
    b->common.value = 0;
    b->common.fade = 1.0f;
}

// The default procedure decides whether the value changes. Comparing before and after keeps the
// focus lock, the cursor placement and the sound tied to a real change, so a toggle without effect
// does nothing more.
void editToggle(FEEditObject *b, intptr_t p1, intptr_t p2)
{
    FEObject *o = &b->common;
    const uint8_t before = o->value;
    FEOBJ_defaultProc(o, FEMSG_TOGGLE, p1, p2);
    if (o->value == before)
        return;
    if (o->value == 1) {
        FE_lockFocus();
        setCursorAtEnd(&b->entry);
    } else {
        FE_unlockFocus();
        trimTrailingSpaces(b->entry.text);
        const int n = length(b->entry.text);
        // Trimming can leave the cursor beyond the end: "ab" with two blanks and the cursor at 4
        // becomes length 2, so the cursor goes to 2.
        if (b->entry.cursor > n)
            b->entry.cursor = (uint16_t)n;
    }
    FEOBJ_soundPlay(o, SOUND_TOGGLE, PRIORITY);
}

void editDraw(FEEditObject *b)
{
    FEObject *o = &b->common;
    if (o->flags & (FEOBJ_HIDDEN | FEOBJ_MARKED))
        return;
    FER_setClipRect(o->clipX, o->clipY, o->clipX + o->clipW, o->clipY + o->clipH);
    // The order of the tests is the priority: editing wins over disabled, and disabled over
    // pressed or focused.
    int state = FEEDIT_NORMAL;
    if (o->value == 1)
        state = FEEDIT_EDITING;
    else if (o->flags & FEOBJ_DISABLED)
        state = FEEDIT_DISABLED;
    else if (o->flags & (FEOBJ_PRESSED | FEOBJ_FOCUSED))
        state = FEEDIT_FOCUSED;
    FER_setFade(o->fade);
    if (FEShapeEntry *shape = b->shapes[state]) {
        FER_setDepthMode(o->drawMode);
        FER_drawShape(shape, o->x, o->y, (float)shape->width, (float)shape->height);
    }
    // FETEXT_draw takes its colour from the entry, so the colour of the state has to be stored
    // there before the call.
    b->entry.colour = (int8_t)b->colours[state];
    // This places the entry's width within the object; FETEXT_draw then aligns the text within the
    // entry. An object 200 wide with an entry of 128 gives 36 when centred and 72 when
    // right-aligned.
    float along = 0;
    if (b->entry.align == 1)
        along = (o->width - b->entry.width) * 0.5f;
    else if (b->entry.align == 2)
        along = o->width - b->entry.width;
    FETEXT_draw(o->x + b->offsetX + along, o->y + b->offsetY, &b->entry, o->value == 1);
}

// A key goes into the text only while the box is being edited. The release is dispatched
// afterwards with the same key, whether or not FETEXT_key used it. A disabled or hidden box
// returns before its pressed flag is touched.
void editRelease(FEEditObject *b, intptr_t p1, intptr_t p2)
{
    FEObject *o = &b->common;
    if (o->flags & (FEOBJ_DISABLED | FEOBJ_HIDDEN))
        return;
    o->flags &= ~FEOBJ_PRESSED;
    const uint32_t key = (uint32_t)p2;
    if (o->value == 1 && (key & 0xFFFF))
        FETEXT_key(o, &b->entry, (int)(key & 0xFFFF), b->filter);
    FEOBJ_dispatch(o, FEMSG_RELEASE, p1, key);
}

// The text must not point into the box's own buffer, which is cleared before the copy. The
// clearing also supplies the end mark, since at most 255 characters follow. Neither maxLength nor
// the width is applied here.
void editSetText(FEEditObject *b, const char16_t *text)
{
    FETextEntry &e = b->entry;
    if (!e.text)
        return;
    std::memset(e.text, 0, FEEDIT_BUFFER * sizeof(char16_t));
    int n = 0;
    while (text && text[n] && n < FEEDIT_BUFFER - 1) {
        e.text[n] = text[n];
        n++;
    }
    // The cursor rests on the last character rather than after it: "abc" gives cursor 2 and
    // cursorChar 'c'. Starting to edit moves it on through setCursorAtEnd.
    e.cursor = hebrew() ? 0 : (uint16_t)(n > 0 ? n - 1 : 0);
    e.cursorChar = n > 0 ? e.text[e.cursor] : u' ';
}

// The blanks are trimmed from the copy, so reading the text during editing does not disturb it.
// Without a buffer in the box the result is an empty string; a null out returns 0.
intptr_t editGetText(FEEditObject *b, char16_t *out)
{
    if (!out)
        return 0;
    int n = 0;
    const char16_t *t = b->entry.text;
    while (t && t[n] && n < FEEDIT_BUFFER - 1) {
        out[n] = t[n];
        n++;
    }
    out[n] = 0;
    trimTrailingSpaces(out);
    return (intptr_t)out;
}

void editLeft(FEEditObject *b)
{
    FETextEntry &e = b->entry;
    if (e.cursor > 0)
        e.cursor--;
    else
        FETEXT_refuse(&b->common);
    FETEXT_fit(&e);
}

// The limit is tested before the move, so the step that reaches maxLength is silent and the next
// one is refused. At the end mark of a shorter text the cursor simply stays, without a sound
// unless the fit drops something.
void editRight(FEEditObject *b)
{
    FETextEntry &e = b->entry;
    const bool atMax = e.cursor >= e.maxLength;
    if (!atMax && e.text && e.text[e.cursor])
        e.cursor++;
    if (FETEXT_fit(&e) || atMax)
        FETEXT_refuse(&b->common);
}

} // namespace

// ---------------------------------------------------------------------------
// The text entry.

int FETEXT_language()
{
    const GameOptions *options = OPTIONS_getCurrent();
    return options ? OPTIONS_getLanguage(options) : 0;
}

void FETEXT_refuse(FEObject *owner)
{
    // Clearing the latch below means that further refusals stay silent until it is set again.
    if (!FE_isKeyLatchSet())
        return;
    FE_clearKeyLatch();
    FEOBJ_soundPlay(owner, SOUND_REFUSE, PRIORITY);
}

// An entry that already has text is left alone. Font, width, lines and limit are not set here and
// remain for the owner to fill in, as FEOBJ_edit does.
void FETEXT_init(FETextEntry *e, int mode)
{
    if (!e || e->text)
        return;
    e->mode = (uint8_t)mode;
    e->cursor = 0;
    e->blinkCount = 0;
    e->blinkState = 0;
    e->cursorChar = u' ';
    e->blinkPeriod = FETEXT_BLINK_PERIOD;
}

void FETEXT_blink(FETextEntry *e, int ticks)
{
    if (!e || ticks <= 0)
        return;
    int count = e->blinkCount + ticks;
    // A period of 0 or less would keep the loop below from ending, so the default replaces it.
    const int period = e->blinkPeriod > 0 ? (int)e->blinkPeriod : (int)FETEXT_BLINK_PERIOD;
    // Ticks left over carry into the next call. With period 30, count 25 and 70 ticks, 95 is
    // reduced three times, flipping the state each time, and leaves 5.
    while (count >= period) {
        count -= period;
        e->blinkState ^= 1;
    }
    e->blinkCount = (uint16_t)count;
}

void FETEXT_reset(FETextEntry *e)
{
    if (!e)
        return;
    e->cursor = 0;
    e->cursorChar = u' ';
    if (e->text)
        e->text[0] = 0;
}

int FETEXT_fit(FETextEntry *e)
{
    if (!e || !e->text)
        return 0;
    FER_setFont(e->font);
    int n = length(e->text);
    int dropped = 0;
    // The whole text is measured again after each drop. The test on n ends the loop with an empty
    // text even if the entry has no width.
    while (n > 0 && widthOf(e->text) >= e->width) {
        e->text[--n] = 0;
        dropped = 1;
        // A cursor on or beyond the dropped character goes back one, so it cannot stay behind the
        // new end mark: with "abcd" and cursor 4, the first drop gives 3.
        if (e->cursor >= n && e->cursor > 0)
            e->cursor--;
    }
    return dropped;
}

int FETEXT_key(FEObject *owner, FETextEntry *e, int key, FETEXT_Filter filter)
{
    int k = key & 0xFFFF;
    if (k == 0)
        return 0;
    // A key of the controls service (arrows, page keys, home, end, the
    // function keys) is a scan code in the high byte: no character.
    if ((k & 0xFF) == 0)
        return k;
    if (k == ';')
        k = ':'; // semicolons separate the fields of list items
    if (!e || !e->text)
        return k;
    int n = length(e->text);
    // The text can have become shorter since the last key, and the moves below compute their sizes
    // from n minus the cursor, which must not be negative.
    if (e->cursor > n)
        e->cursor = (uint16_t)n;
    const bool inHebrew = hebrew();
    if (k == 8) {
        if (!inHebrew && e->cursor > 0) {
            // The extra cell carries the end mark along. For "abcd" with cursor 2, three cells
            // move down, giving "acd" and cursor 1.
            std::memmove(&e->text[e->cursor - 1], &e->text[e->cursor], (size_t)(n - e->cursor + 1) * sizeof(char16_t));
            e->cursor--;
        } else if (inHebrew && e->cursor < n) {
            // Hebrew removes the character at the cursor, the one typed last, and the cursor keeps
            // its place.
            std::memmove(&e->text[e->cursor], &e->text[e->cursor + 1], (size_t)(n - e->cursor) * sizeof(char16_t));
        } else {
            FETEXT_refuse(owner);
        }
        return 0;
    }
    if (k == 13)
        return k;
    // Without a filter control codes go back to the caller; with one, the filter alone decides,
    // even for codes below 32.
    if (!filter) {
        if (k < 32)
            return k;
    } else if (!filter(k)) {
        return k;
    }
    // This comes before the overwrite too, so a full text refuses a key even when the cursor
    // stands inside it.
    if (n >= e->maxLength) {
        FETEXT_refuse(owner);
        return k;
    }
    if (!inHebrew) {
        // Typing replaces the character at the cursor instead of inserting: 'x' at cursor 1 of
        // "abc" gives "axc". At the end it appends, and the old end mark is overwritten, so a new
        // one is needed.
        e->text[e->cursor] = (char16_t)k;
        if (e->cursor == n)
            e->text[n + 1] = 0;
        e->cursor++;
    } else {
        // Hebrew inserts: the tail and its end mark move up one cell and the cursor stays. Typing
        // 1 and then 2 at cursor 0 stores "21".
        std::memmove(&e->text[e->cursor + 1], &e->text[e->cursor], (size_t)(n - e->cursor + 1) * sizeof(char16_t));
        e->text[e->cursor] = (char16_t)k;
    }
    if (e->lines <= 1) {
        FETEXT_fit(e);
        return 0;
    }
    FER_setFont(e->font);
    char16_t *lines[FETEXT_MAX_LINES] = {};
    int count = 0;
    // The split serves only to count the lines, so the pieces are freed at once.
    FEUTIL_splitText(e->text, e->width, &count, lines, 0, FETEXT_MAX_LINES);
    FEUTIL_freeLines(count, lines);
    if (count > e->lines && e->cursor > 0)
        e->cursor--;
    return 0;
}

uint32_t FETEXT_stepChar(uint32_t c, int step)
{
    const uint32_t first = neighbour(c, step);
    uint32_t next = first;
    // The walk ends when it returns to its first candidate. The longest sequence has 148 members,
    // well within the limit, and if no glyph has a width the plain neighbour is returned.
    for (int tries = 0; tries < 512; tries++) {
        const char16_t one[2] = {(char16_t)next, 0};
        if (advanceOf(one, 1) > 0)
            return next;
        next = neighbour(next, step);
        if (next == first)
            break;
    }
    return first;
}

void FETEXT_prevChar(FEObject *owner, FETextEntry *e)
{
    if (e)
        stepChar(owner, e, -1);
}

void FETEXT_nextChar(FEObject *owner, FETextEntry *e)
{
    if (e)
        stepChar(owner, e, 1);
}

void FETEXT_draw(float x, float y, const FETextEntry *e, int showCursor)
{
    if (!e || !e->text)
        return;
    FER_setFont(e->font);
    FER_setColour(e->colour);
    char16_t *split[FETEXT_MAX_LINES] = {};
    int count = 1;
    const bool wraps = e->lines > 1;
    if (wraps)
        FEUTIL_splitText(e->text, e->width, &count, split, 0, FETEXT_MAX_LINES);
    for (int i = 0; i < count; i++) {
        const char16_t *line = wraps ? split[i] : e->text;
        if (!line)
            continue;
        // The advance counts trailing blanks, so the cursor shape moves on when a space is typed.
        const float w = advanceOf(line, length(line));
        float offset = 0;
        if (e->align == 1)
            offset = (e->width - w) * 0.5f;
        else if (e->align == 2)
            offset = e->width - w;
        const float lineY = y + e->lineHeight * (float)i;
        FER_drawText(line, x + offset, lineY);
        // The shape is drawn at the end of the last line, or at its left edge in Hebrew, in the
        // lit half of the blink; the cursor index plays no part in its position.
        if (i == count - 1 && showCursor && e->blinkState == 1 && e->cursorShape) {
            const float cx = hebrew() ? x + offset : x + offset + w;
            FER_drawShape(e->cursorShape, cx, lineY - 2.0f, (float)e->cursorShape->width,
                          (float)e->cursorShape->height);
        }
    }
    if (wraps)
        FEUTIL_freeLines(count, split);
}

// ---------------------------------------------------------------------------
// The edit box.

void FEOBJ_editRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_EDIT, FEOBJ_editProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_EDIT, FEOBJ_edit);
}

// Only names, ids and settings are taken from the record here. The shapes and the text buffer wait
// for FEMSG_INIT, so the entry has its limits before it has any text.
FEObject *FEOBJ_edit(FEScreen *screen, const LayoutObject *r)
{
    FEObject *o = FEOBJ_alloc("FEOBJ_edit", (int)sizeof(FEEditObject), FEOBJ_TYPE_EDIT, screen);
    if (!o)
        return nullptr;
    FEEditObject *b = asEdit(o);
    o->flags = FEOBJ_SELECTABLE | FEOBJ_SELECTSOUND;
    o->selectSound = (int8_t)255;
    copyFile(b->file, r->rowText[0]);
    copyFile(b->cursorFile, r->shapeFile);
    b->ids[FEEDIT_NORMAL] = r->rowTextId[0] ? r->rowTextId[0] : r->imageId;
    b->ids[FEEDIT_FOCUSED] = r->rowValueB[0];
    b->ids[FEEDIT_EDITING] = r->rowValueD[0];
    b->ids[FEEDIT_DISABLED] = r->rowValueA[0];
    b->cursorId = r->value392;
    for (int i = 0; i < FEEDIT_STATES; i++)
        b->colours[i] = DEFAULT_COLOURS[i];
    if (r->layoutFlags & 0x80)
        b->colours[FEEDIT_NORMAL] = (uint8_t)((r->packedD >> 19) & 15);
    if (LAYMAN_has(r, 84))
        b->colours[FEEDIT_FOCUSED] = b->colours[FEEDIT_EDITING] = (uint8_t)r->value1664;
    if (LAYMAN_has(r, 56))
        b->colours[FEEDIT_DISABLED] = (uint8_t)r->value704;
    b->offsetX = r->textOffsetX;
    b->offsetY = r->textOffsetY;
    o->navFlags = r->navFlags;

    FETextEntry &e = b->entry;
    FETEXT_init(&e, 0);
    e.font = (int8_t)r->font;
    // Two bits, so 0 to 3; the drawing tests for 1 and 2 alone, and 3 comes out left-aligned like
    // 0.
    e.align = (uint8_t)((r->packedE >> 29) & 3);
    e.width = r->value1668 > 0 && r->value1668 < 0x10000 ? (float)r->value1668 : DEFAULT_WIDTH;
    e.lineHeight = DEFAULT_LINE_HEIGHT;
    e.lines = 1;
    // Seven bits give at most 127, and 0 selects the default of 255. Other limits above 127 need
    // FEEDIT_MSG_MAXLENGTH.
    const int max = (int)((r->packedB >> 8) & 0x7F);
    e.maxLength = (uint16_t)(max > 0 && max < DEFAULT_MAX ? max : DEFAULT_MAX);
    return o;
}

// The low 16 bits of the message select the case. INIT must come before text can be stored, since
// it allocates the buffer; after OBJLEAVE another INIT is needed. Typed keys arrive through
// RELEASE and need editing to be on, whereas the backspace, cursor and character messages act
// without that test.
intptr_t FEOBJ_editProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FEEditObject *b = asEdit(o);
    FETextEntry &e = b->entry;
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        editInit(b);
        return 0;
    case FEMSG_OBJLEAVE:
        editForget(b);
        return 0;
    case FEMSG_DESTROY:
        editForget(b);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJTICK:
        FETEXT_blink(&e, (int)p2);
        return 0;
    case FEMSG_RELEASE:
        editRelease(b, p1, p2);
        return 0;
    case FEMSG_TOGGLE:
        editToggle(b, p1, p2);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        editDraw(b);
        return 0;
    case FEEDIT_MSG_GETTEXT:
        return editGetText(b, reinterpret_cast<char16_t *>(p1));
    case FEEDIT_MSG_SETTEXT:
        editSetText(b, reinterpret_cast<const char16_t *>(p1));
        return 0;
    case FEEDIT_MSG_CLEAR:
        if (o->value == 1)
            FETEXT_reset(&e);
        return 0;
    case FEEDIT_MSG_PREVCHAR:
        FETEXT_prevChar(o, &e);
        return 0;
    case FEEDIT_MSG_NEXTCHAR:
        FETEXT_nextChar(o, &e);
        return 0;
    case FEEDIT_MSG_BACKSPACE:
        FETEXT_key(o, &e, 8, b->filter);
        return 0;
    case FEEDIT_MSG_LEFT:
        editLeft(b);
        return 0;
    case FEEDIT_MSG_RIGHT:
        editRight(b);
        return 0;
    case FEEDIT_MSG_FILTER:
        b->filter = reinterpret_cast<FETEXT_Filter>(p1);
        return 0;
    case FEEDIT_MSG_LENGTH:
        return length(e.text);
    case FEEDIT_MSG_MAXLENGTH:
        // A limit of 0 refuses further characters. Text already longer than a new limit is not cut
        // here.
        if (p2 >= 0 && p2 < FEEDIT_BUFFER)
            e.maxLength = (uint16_t)p2;
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}
