// The cursor, picture, player host, rectangle, text and title widgets.
#include "frontend/widgets/fewidgets.h"

#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <strings.h>

#include "cmn/clip.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/shape.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/layman.h"
#include "frontend/framework/texmgr.h"
#include "shell/options.h"

namespace {

// Builds simple screen objects from layout records and runs them by message. Registration ties a
// type number to a procedure and, except for the cursor, to a constructor; the cursor is made by
// its own procedure on FEMSG_CREATE. Constructors only record names, ids and flags. For pictures,
// titles and text, FEMSG_INIT then looks up the shapes or copies the string, draw messages set the
// renderer's state and draw, and a leave drops what init bound so that a later init can bind it
// again. The player draws nothing itself but calls the hooks installed in it.
constexpr uint32_t ID_TITL = 0x5449544C; // "TITL"
constexpr int LANGUAGE_WIDE_LINES = 11;  // its wrapped lines stand 2.0 further apart
constexpr int WRAP_LINES = 128;
constexpr uint32_t DRAW_CURSOR = 137, DRAW_CURSOR_PAUSE = 9;
constexpr uint32_t DRAW_PICTURE = 0x81, DRAW_TITLE = 0x89;
// The picture row a language shows (flag 0x08), languages 0-7.
constexpr int16_t languageRows[8] = {6, 0, 1, 2, 3, 7, 4, 5};

void *allocObject(const char *tag, int size, int type, FEScreen *screen)
{
    FEObject *o = FEOBJ_alloc(tag, size, type, screen);
    if (!o)
        PRINT_print(PRINT_ALERT, "Not enough memory\n");
    return o;
}

// A layout string worth copying: present and not "NULL" (any case).
bool usableString(const char *s) { return s && s[0] && strncasecmp(s, "NULL", 4) != 0; }

// Cursor, picture and title skip drawing on either flag; text, rectangle and player test only
// FEOBJ_HIDDEN.
bool hiddenOrMarked(const FEObject *o) { return o->flags & (FEOBJ_HIDDEN | FEOBJ_MARKED); }

// The object keeps its clip as origin and size, while the renderer is given two opposite corners:
// clipX 20 with clipW 100 ends at 120.
void setObjectClip(const FEObject *o) { FER_setClipRect(o->clipX, o->clipY, o->clipX + o->clipW, o->clipY + o->clipH); }

// Gives language 0 when there are no current options, so callers need no null test of their own.
int currentLanguage()
{
    const GameOptions *options = OPTIONS_getCurrent();
    return options ? OPTIONS_getLanguage(options) : 0;
}

float shapeWidth(const FEShapeEntry *s) { return s ? (float)s->width : 0.0f; }
float shapeHeight(const FEShapeEntry *s) { return s ? (float)s->height : 0.0f; }

// The caller owns the copy and frees it with FERES_free. Null gives null, while an empty string
// gives a block holding just the end mark. A failed allocation also returns null.
char16_t *copyWide(const char16_t *text)
{
    if (!text)
        return nullptr;
    int n = 0;
    while (text[n])
        n++;
    auto *copy = static_cast<char16_t *>(FERES_alloc((n + 1) * (int)sizeof(char16_t), "otext"));
    if (copy)
        std::memcpy(copy, text, (size_t)(n + 1) * sizeof(char16_t));
    return copy;
}

// ------------------------------------------------------------------ rows

void shapeNameId(const FERESFILE *file, int index, uint32_t *id)
{
    // Four characters and the end mark.
    char name[5];
    FERES_shapeName(file, index, name);
    *id = FEUTIL_strToId(name);
}

// Completes rows in order: an id gives the index, an index gives the id;
// a row with neither stays empty. Every completed row binds its shape.
void completeRows(const char *fileName, const FERESFILE *file, FEPictureRow *rows, int count)
{
    for (int i = 0; i < count; i++) {
        FEPictureRow &r = rows[i];
        // An id is used only while the index is negative, so a row with both has its id replaced
        // by the name found at its index. In the first case a failed lookup leaves the id in
        // place, and the texture search below still runs with it.
        if (r.index < 0 && r.id)
            r.index = FERES_shapeIndex(file, r.id);
        else if (r.index >= 0)
            shapeNameId(file, r.index, &r.id);
        else
            continue;
        r.shape = r.id ? TEXMGR_find(fileName, r.id) : nullptr;
        r.aux = nullptr;
    }
}

// Shape entries are only let go here, not freed; the aux blocks belong to the rows and are freed.
// Clearing both pointers makes a second run harmless, which matters because an object may get a
// leave and then a destroy.
void forgetRows(FEPictureRow *rows, int count, bool keepAux)
{
    for (int i = 0; i < count; i++) {
        rows[i].shape = nullptr;
        if (!keepAux)
            FERES_free(rows[i].aux);
        rows[i].aux = nullptr;
    }
}

// ------------------------------------------------------------------ cursor

FECursorObject *asCursor(FEObject *o) { return reinterpret_cast<FECursorObject *>(o); }

// Takes the object out of its screen's doubly linked list. The list head moves only when the
// object has no predecessor and really is the first, and the links are cleared last because both
// neighbours are patched through them.
void unlink(FEObject *o)
{
    FEScreen *s = o->screen;
    if (o->prev)
        o->prev->next = o->next;
    else if (s && s->first == o)
        s->first = o->next;
    if (o->next)
        o->next->prev = o->prev;
    if (s && s->count > 0)
        s->count--;
    o->next = o->prev = nullptr;
}

// ------------------------------------------------------------------ picture

FEPictureObject *asPicture(FEObject *o) { return reinterpret_cast<FEPictureObject *>(o); }

// Compares the rows' shape index in the file, not their place in the array, and takes the first
// match. With no match current stays -1 and the picture draws nothing.
void selectByIndex(FEPictureObject *p, int index)
{
    p->current = -1;
    for (int i = 0; i < p->rowCount && i < FEPIC_ROWS; i++)
        if (p->rows[i].index == index) {
            p->current = (int16_t)i;
            return;
        }
}

// Frees the entry made by FEOBJ_pictureSetShape but not the shape header it points to, which that
// method did not allocate. Clearing the flag marks row 0 as no longer owned, so a second call does
// nothing.
void freeLocalRow(FEPictureObject *p)
{
    if (!(p->picFlags & FEPIC_LOCALTEX))
        return;
    FERES_free(p->rows[0].shape);
    p->rows[0].shape = nullptr;
    p->picFlags &= ~FEPIC_LOCALTEX;
}

void pictureInit(FEPictureObject *p)
{
    FEObject *o = &p->common;
    if (const FERESFILE *file = FERES_findShapeFile(p->file)) {
        // A picture with this id always takes its rows from the whole file, whatever rows the
        // layout named.
        if (o->id == ID_TITL)
            p->picFlags |= FEPIC_ALLSHAPES;
        if (p->picFlags & FEPIC_ALLSHAPES) {
            int count = FERES_shapeCount(file);
            // The row array is fixed, so shapes past FEPIC_ROWS are left out.
            if (count > FEPIC_ROWS)
                count = FEPIC_ROWS;
            p->rowCount = (int16_t)count;
            for (int i = 0; i < count; i++) {
                shapeNameId(file, i, &p->rows[i].id);
                p->rows[i].index = i;
            }
        }
        // A local texture sits in row 0 and is in no shape file; completing the rows would replace
        // its pointer with the result of a file lookup.
        if (!(p->picFlags & FEPIC_LOCALTEX))
            completeRows(p->file, file, p->rows, p->rowCount);
    }
    // Only a picture with nothing selected gets row 0, so a row chosen before init is kept.
    if (p->current < 0 && p->rowCount > 0)
        p->current = 0;
    o->fade = 1.0f;
    FEOBJ_dispatch(o, FEMSG_INIT, 0, 0);
}

// With flag 0x80 the palette of the first row's shape is copied into the
// row's block, which the picture owns (made, or grown, to fit).
void refreshPalette(FEPictureObject *p)
{
    FEPictureRow &row = p->rows[0];
    // Stops when there is no row, no bound shape with data, or a type for which SHAPE_typebits
    // gives 0. The mask drops the top bit of the type before the test.
    if (p->rowCount < 1 || !row.shape || !row.shape->shape || !SHAPE_typebits(row.shape->shape->type & 0x7F))
        return;
    const ShapePalette *palette = SHAPE_clut(row.shape->shape);
    if (!palette)
        return;
    // Header plus entries, with the count held in the low 12 bits. A 256-entry palette of 4-byte
    // entries needs the header and 1024 bytes.
    const int bytes = (int)sizeof(ShapePalette) + (palette->count & 0xFFF) * SHAPE_clutentrybytes(palette->type);
    // A block that is too small is freed and the pointer takes FERES_free's result, which must be
    // null for the allocation below to run. A block large enough is used again, so most draws
    // allocate nothing.
    if (row.aux && MEM_size(row.aux) < bytes)
        row.aux = FERES_free(row.aux);
    if (!row.aux)
        row.aux = FERES_alloc(bytes, "palette");
    if (row.aux)
        FER_copyPaletteAttachment(palette, row.aux, MEM_size(row.aux));
}

void pictureDraw(FEPictureObject *p)
{
    FEObject *o = &p->common;
    if (hiddenOrMarked(o))
        return;
    if (p->picFlags & FEPIC_BYLANGUAGE) {
        const int language = currentLanguage();
        // Languages 8 and above keep the row they have.
        if (language >= 0 && language < 8)
            p->current = languageRows[language];
    }
    // A position sent by FEMSG_SETPOS takes effect here rather than on arrival. A hidden or marked
    // picture has already returned above, so its pending position waits until it is drawn again.
    if (p->picFlags & FEPIC_PENDINGPOS) {
        o->x = p->pendingX;
        o->y = p->pendingY;
        o->depth = p->pendingDepth;
        p->picFlags &= ~FEPIC_PENDINGPOS;
    }
    if (p->picFlags & FEPIC_PALETTE)
        refreshPalette(p);
    // The selected row can lie outside the rows in use, since the language table goes up to row 7
    // and FEPIC_MSG_ROWCOUNT can lower the count without touching current. Such a picture is
    // skipped.
    if (p->current < 0 || p->current >= p->rowCount || p->current >= FEPIC_ROWS)
        return;
    FEShapeEntry *shape = p->rows[p->current].shape;
    if (!shape)
        return;
    FER_setFade(o->fade);
    FER_setDepthMode(o->drawMode);
    setObjectClip(o);
    // The renderer's draw mode outlives this object, so it is read here and put back after the
    // shape is drawn.
    const int before = FER_getDrawMode();
    if (o->depth > 0)
        FER_setDrawMode(1);
    // With bit 0x40 the shape is stretched to the object's size. Otherwise it keeps its own size
    // and only bits 0x300 of the mode are passed on: 0x181 becomes 0x100, and the plain picture
    // mode 0x81 becomes 0.
    if (o->drawMode & 0x40) {
        FER_drawShape(shape, o->x, o->y, o->width, o->height);
    } else {
        FER_setDepthMode(o->drawMode & 0x300);
        FER_drawShape(shape, o->x, o->y, shapeWidth(shape), shapeHeight(shape));
    }
    FER_setDrawMode(before);
    p->picFlags &= ~FEPIC_ONEDRAW;
}

// Runs on both leave and destroy. Row 0's local entry is owned and must be freed, while entries
// found through the texture manager are only let go by forgetRows.
void pictureLeave(FEPictureObject *p)
{
    if (p->picFlags & FEPIC_LOCALTEX)
        freeLocalRow(p);
    else
        forgetRows(p->rows, p->rowCount < (int)FEPIC_ROWS ? p->rowCount : (int)FEPIC_ROWS, false);
    p->extra = FERES_free(p->extra);
}

// ------------------------------------------------------------------ text

FETextObject *asText(FEObject *o) { return reinterpret_cast<FETextObject *>(o); }

// Passing null clears the text, because copyWide returns null for it. The old copy is freed first,
// so the new text must not point into it.
void textReplace(FETextObject *t, const char16_t *text)
{
    FERES_free(t->text);
    t->text = copyWide(text);
}

void textLine(const FETextObject *t, const char16_t *line, float y)
{
    const FEObject *o = &t->common;
    float x = o->x;
    const int align = t->textFlags & FETEXT_ALIGN;
    // Alignment 1 centres and 2 sets the line to the right; other values start at x. The measured
    // width is padded by 6: in an object 100 wide, a line measuring 44 counts as 50 and starts 25
    // in when centred or 50 in when right-aligned.
    if (align == 1 || align == 2) {
        float w = 0;
        FER_measureText(line, nullptr, nullptr, &w, nullptr);
        w += 6.0f;
        x += align == 1 ? (o->width - w) * 0.5f : o->width - w;
    }
    FER_drawText(line, x, y);
}

void textDraw(FETextObject *t)
{
    FEObject *o = &t->common;
    if ((o->flags & FEOBJ_HIDDEN) || !t->text)
        return;
    FER_setFont(t->font);
    FER_setColour(t->colour);
    FER_setFade(o->fade);
    setObjectClip(o);
    // Unwrapped text is drawn as a single line at the object's top, however wide it is.
    if (!(t->textFlags & FETEXT_WRAP)) {
        textLine(t, t->text, o->y);
        return;
    }
    char16_t *lines[WRAP_LINES];
    int count = 0;
    FEUTIL_splitText(t->text, o->width, &count, lines, 0, WRAP_LINES);
    // The tallest line sets the step for the whole block, so lines stay evenly spaced even when
    // their characters differ in height.
    float tallest = 0;
    for (int i = 0; i < count; i++) {
        float h = 0;
        FER_measureText(lines[i], nullptr, nullptr, nullptr, &h);
        if (h > tallest)
            tallest = h;
    }
    const float gap = currentLanguage() == LANGUAGE_WIDE_LINES ? 2.0f : 0.0f;
    float y = o->y;
    for (int i = 0; i < count; i++) {
        // An empty line draws nothing but still moves y down, which keeps blank lines in the text.
        // With a tallest line of 20 the step is 20, or 22 in the language with wider lines.
        if (lines[i][0])
            textLine(t, lines[i], y);
        y += tallest + gap;
    }
    // The lines were allocated by the split and must be released after the last one is drawn.
    FEUTIL_freeLines(count, lines);
}

// ------------------------------------------------------------------ title

FETitleObject *asTitle(FEObject *o) { return reinterpret_cast<FETitleObject *>(o); }

// Shapes named "LLnn" (two digits of language, two of piece) form the
// sequence of language LL, in file order.
void titleSequences(FETitleObject *t, const FERESFILE *file)
{
    // Old sequences are cleared first, as a repeated init would otherwise append the same rows
    // again.
    std::memset(t->sequences, 0, sizeof t->sequences);
    for (int i = 0; i < t->rowCount; i++) {
        char name[5];
        FERES_shapeName(file, t->rows[i].index, name);
        bool digits = true;
        for (int k = 0; k < 4; k++)
            digits = digits && name[k] >= '0' && name[k] <= '9';
        if (!digits)
            continue;
        // "0302" gives language 3. The last two characters must be digits too, but their value is
        // not used for sorting. Languages from FETITLE_LANGUAGES up are skipped, and so are pieces
        // beyond FETITLE_SEQUENCE.
        const int language = (name[0] - '0') * 10 + (name[1] - '0');
        if (language >= FETITLE_LANGUAGES)
            continue;
        FETitleSequence &s = t->sequences[language];
        if (s.count < FETITLE_SEQUENCE)
            s.rows[s.count++] = (int16_t)i;
    }
}

// A language with no pieces of its own falls back to the sequence of language 0, which may itself
// be empty; the title then draws nothing.
const FETitleSequence &titleSequence(const FETitleObject *t)
{
    const int l = t->current >= 0 && t->current < FETITLE_LANGUAGES ? t->current : 0;
    return t->sequences[l].count ? t->sequences[l] : t->sequences[0];
}

const FEShapeEntry *titleRowShape(const FETitleObject *t, int row)
{
    return row >= 0 && row < t->rowCount && row < FEPIC_ROWS ? t->rows[row].shape : nullptr;
}

// Only mode 0 follows its pieces. In mode 1 the width must stay as it was set, because titleDraw
// takes its right edge from it.
void titleWidth(FETitleObject *t)
{
    if (t->mode != 0)
        return;
    const FETitleSequence &s = titleSequence(t);
    float w = 0;
    for (int i = 0; i < s.count; i++)
        w += shapeWidth(titleRowShape(t, s.rows[i]));
    t->common.width = w;
}

// The height grows to the tallest shape of the file, and the width follows
// the sequence. Run again at every draw: a screen's shapes get their sizes
// when its art is bound, after its objects are initialised.
void titleMeasure(FETitleObject *t)
{
    const int count = t->rowCount < FEPIC_ROWS ? t->rowCount : FEPIC_ROWS;
    // The height only grows, so a layout height larger than the shapes is kept, and unbound shapes
    // count as 0.
    for (int i = 0; i < count; i++)
        if (shapeHeight(t->rows[i].shape) > t->common.height)
            t->common.height = shapeHeight(t->rows[i].shape);
    titleWidth(t);
}

void titleInit(FETitleObject *t)
{
    FEObject *o = &t->common;
    int language = currentLanguage();
    // Languages outside 0 to 13 use the title of language 0. FETITLE_MSG_LANGUAGE applies the same
    // limit, so the two must be changed together.
    t->current = (int16_t)(language > 13 || language < 0 ? 0 : language);
    if (const FERESFILE *file = FERES_findShapeFile(t->file)) {
        int count = FERES_shapeCount(file);
        if (count > FEPIC_ROWS)
            count = FEPIC_ROWS;
        t->rowCount = count;
        for (int i = 0; i < count; i++) {
            // Clearing the id and giving the index makes completeRows take the id from the file,
            // so rows follow file order. titleSequences depends on that order and must run
            // afterwards.
            t->rows[i].id = 0;
            t->rows[i].index = i;
        }
        completeRows(t->file, file, t->rows, count);
        titleSequences(t, file);
    }
    o->fade = 1.0f;
    FEOBJ_dispatch(o, FEMSG_INIT, 0, 0);
    titleMeasure(t);
}

void titleDraw(FETitleObject *t)
{
    FEObject *o = &t->common;
    if (hiddenOrMarked(o))
        return;
    titleMeasure(t);
    const FETitleSequence &s = titleSequence(t);
    // Mode 1 lays the pieces leftwards from the right edge and mode 0 rightwards from x. With x
    // 100, width 300 and pieces 50 and 30 wide, mode 1 draws at 350 and 320, mode 0 at 100 and
    // 150. The step therefore comes before the draw in mode 1 and after it in mode 0.
    float pen = t->mode == 1 ? o->x + o->width : o->x;
    for (int i = 0; i < s.count; i++) {
        FEShapeEntry *shape = const_cast<FEShapeEntry *>(titleRowShape(t, s.rows[i]));
        setObjectClip(o);
        if (t->mode == 1)
            pen -= shapeWidth(shape);
        if (shape) {
            FER_setFade(o->fade);
            FER_setDepthMode(o->drawMode);
            FER_drawShape(shape, pen, o->y, shapeWidth(shape), shapeHeight(shape));
        }
        if (t->mode == 0)
            pen += shapeWidth(shape);
    }
}

// ------------------------------------------------------------------ player host

FEPlayerObject *asPlayer(FEObject *o) { return reinterpret_cast<FEPlayerObject *>(o); }

// An empty slot counts as a hook that returned 0. Each hook gets the object's own setup block, so
// what it writes there is seen by later calls.
intptr_t callPlayerHook(FEPlayerObject *p, int slot, intptr_t argument)
{
    return p->hooks[slot] ? p->hooks[slot](p->setup, argument) : 0;
}

// Copies the bits rather than converting the value, since the setup block holds floats in integer
// words: 1.0f becomes 0x3F800000.
uint32_t floatWord(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

} // namespace

// ---------------------------------------------------------------------------
// Registrars and constructors.

void FEOBJ_cursorRegister() { FEOBJ_registerType(FEOBJ_TYPE_CURSOR, FEOBJ_cursorProc); }

void FEOBJ_pictureRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_PICTURE, FEOBJ_pictureProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_PICTURE, FEOBJ_picture);
}

void FEOBJ_playerRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_PLAYER, FEOBJ_playerProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_PLAYER, FEOBJ_player);
}

void FEOBJ_rectRegister()
{
    // Three types share one procedure, which picks the drawing by type: the first is filled, the
    // second framed, and the third draws nothing.
    for (int type : {FEOBJ_TYPE_RECT, FEOBJ_TYPE_RECT2, FEOBJ_TYPE_RECT3}) {
        FEOBJ_registerType(type, FEOBJ_rectProc);
        FEOBJ_registerConstructor(type, FEOBJ_rect);
    }
}

void FEOBJ_textRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_TEXT, FEOBJ_textProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_TEXT, FEOBJ_text);
}

void FEOBJ_titleRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_TITLE, FEOBJ_titleProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_TITLE, FEOBJ_title);
}

FEObject *FEOBJ_picture(FEScreen *screen, const LayoutObject *r)
{
    auto *p = static_cast<FEPictureObject *>(
        allocObject("FEOBJ_picture", (int)sizeof(FEPictureObject), FEOBJ_TYPE_PICTURE, screen));
    if (!p)
        return nullptr;
    p->common.drawMode = DRAW_PICTURE;
    p->current = -1;
    if (usableString(r->rowText[0]))
        FEUTIL_copyName(p->file, r->rowText[0], FEPIC_FILE_NAME - 1);
    p->rowCount = 1;
    // Row 0 is known by id only; its index of -1 makes completeRows look it up at init. An image
    // id of 0 leaves the row empty.
    p->rows[0] = {r->imageId, -1, nullptr, nullptr};
    if (LAYMAN_has(r, 113)) {
        // The optional second row is known by index instead, taken from bit 6 of the flags: 0x40
        // set picks shape 1 of the file, clear picks shape 0.
        p->rows[1] = {0, (int32_t)((r->flags >> 6) & 1), nullptr, nullptr};
        p->rowCount = 2;
    }
    if (r->flags & 0x8)
        p->common.drawMode |= 0x100;
    if (r->flags & 0x10)
        p->common.drawMode |= 0x200;
    if (r->packedE & 0x80000000u)
        p->picFlags |= FEPIC_PALETTE;
    if (LAYMAN_has(r, 50))
        p->linkId = r->value392;
    return &p->common;
}

FEObject *FEOBJ_rect(FEScreen *screen, const LayoutObject *r)
{
    auto *rect =
        static_cast<FERectObject *>(allocObject("FEOBJ_rect", (int)sizeof(FERectObject), r->type, screen));
    if (!rect)
        return nullptr;
    // Opaque white on all corners unless the record carries colours.
    for (uint32_t &c : rect->colours)
        c = 0xFFFFFFFFu;
    if (LAYMAN_has(r, 111)) {
        for (uint32_t &c : rect->colours)
            c = r->colour1;
        rect->common.drawMode |= 0x2;
    }
    // Fields 137 to 139 override corners 1 to 3 one by one, so they must be read after field 111,
    // which sets all four. Corner 0 can be set only through 111.
    const uint32_t corners[3] = {r->colour2, r->colour3, r->colour4};
    for (int i = 0; i < 3; i++)
        if (LAYMAN_has(r, 137 + i)) {
            rect->colours[i + 1] = corners[i];
            rect->common.drawMode |= 0x2;
        }
    return &rect->common;
}

FEObject *FEOBJ_text(FEScreen *screen, const LayoutObject *r)
{
    auto *t = static_cast<FETextObject *>(allocObject("FEOBJ_text", (int)sizeof(FETextObject), FEOBJ_TYPE_TEXT, screen));
    if (!t)
        return nullptr;
    t->textId = r->textId;
    t->font = r->font;
    // Bits 29 and 30 give the alignment and bit 27 the wrapping. 0x28000000 has bits 29 and 27
    // set, which gives alignment 1 with wrapping.
    t->textFlags = (uint8_t)(((r->packedE >> 29) & 3) | ((r->packedE & (1u << 27)) ? FETEXT_WRAP : 0));
    if (LAYMAN_has(r, 28))
        t->colour = (uint8_t)(r->value708 & 0xFF);
    return &t->common;
}

FEObject *FEOBJ_player(FEScreen *screen, const LayoutObject *)
{
    auto *p = static_cast<FEPlayerObject *>(
        allocObject("FEOBJ_player", (int)sizeof(FEPlayerObject), FEOBJ_TYPE_PLAYER, screen));
    if (!p)
        return nullptr;
    // Default words 10 to 18 of the setup block, stored as float bits: word 12 is 1000 and words
    // 16 to 18 are 1. A later FEPLAYER_MSG_SETUP replaces the whole block.
    const float words[9] = {0.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 9; i++)
        p->setup[10 + i] = floatWord(words[i]);
    return &p->common;
}

FEObject *FEOBJ_title(FEScreen *screen, const LayoutObject *r)
{
    auto *t =
        static_cast<FETitleObject *>(allocObject("FEOBJ_title", (int)sizeof(FETitleObject), FEOBJ_TYPE_TITLE, screen));
    if (!t)
        return nullptr;
    t->common.drawMode = DRAW_TITLE;
    t->mode = 1;
    // Mode 0 needs the font field to be present and 0; a record without it keeps mode 1, drawn
    // from the right edge.
    if (LAYMAN_has(r, 4) && r->font == 0)
        t->mode = 0;
    if (usableString(r->rowText[0]))
        FEUTIL_copyName(t->file, r->rowText[0], FEPIC_FILE_NAME - 1);
    return &t->common;
}

// Puts a shape that comes from no file into row 0, wrapped in an entry the picture owns. The
// header is kept by pointer, so it must outlive its use here. A null shape gives an entry of size
// 0, and objects of other types are ignored.
void FEOBJ_pictureSetShape(FEObject *o, ShapeHeader *shape)
{
    if (!o || o->type != FEOBJ_TYPE_PICTURE)
        return;
    FEPictureObject *p = asPicture(o);
    freeLocalRow(p);
    auto *row = static_cast<FEShapeEntry *>(FERES_alloc((int)sizeof(FEShapeEntry), "localtex"));
    if (!row)
        return;
    std::memset(row, 0, sizeof *row);
    if (shape) {
        row->width = shape->width;
        row->height = shape->height;
    }
    row->shape = shape;
    row->refs = 1;
    row->flags = TEXMGR_INUSE;
    p->rows[0] = {0, -1, row, nullptr};
    if (p->rowCount < 1)
        p->rowCount = 1;
    // Tells init not to look row 0 up in a file, and tells leave to free the entry.
    p->picFlags |= FEPIC_LOCALTEX;
}

// ---------------------------------------------------------------------------
// Procedures.

intptr_t FEOBJ_cursorProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    // Handled before the null test because no object exists yet; p1 is the screen that will own
    // the cursor, and the new object is the return value.
    if ((message & 0xFFFF) == FEMSG_CREATE) {
        auto *screen = reinterpret_cast<FEScreen *>(p1);
        auto *c = static_cast<FECursorObject *>(
            allocObject("mouse", (int)sizeof(FECursorObject), FEOBJ_TYPE_CURSOR, screen));
        if (!c)
            return 0;
        c->shapeIndex = -1;
        c->lastX = -32.0f;
        FE_callScreenProc(screen, FEMSG_ADDCURSOR, (intptr_t)c, 0);
        return (intptr_t)&c->common;
    }
    if (!o)
        return 0;
    FECursorObject *c = asCursor(o);
    switch (message & 0xFFFF) {
    case FEMSG_DESTROY:
        unlink(o);
        FEOBJ_free(o);
        return 0;
    case FEMSG_INIT:
        if (c->file[0]) {
            const FERESFILE *file = FERES_findShapeFile(c->file);
            // An index, when given, wins over an id: it overwrites shapeId with the name found at
            // that place in the file.
            if (file && c->shapeIndex >= 0)
                shapeNameId(file, c->shapeIndex, &c->shapeId);
            c->shape = c->shapeId ? TEXMGR_find(c->file, c->shapeId) : nullptr;
        }
        o->width = o->height = 32.0f;
        o->drawMode = FE_isPauseMode() ? DRAW_CURSOR_PAUSE : DRAW_CURSOR;
        c->lastX = -32.0f;
        c->lastY = 0.0f;
        return 0;
    // Takes one key and value pair as strings and returns 1 when the key is known, else 0. The
    // values are only stored here; the shape is looked up at init, so these must arrive before it.
    case FEMSG_SETUP: {
        const char *key = reinterpret_cast<const char *>(p1);
        const char *value = reinterpret_cast<const char *>(p2);
        if (!key)
            return 0;
        if (!std::strcmp(key, "FNAME")) {
            FEUTIL_copyName(c->file, value, FECURSOR_FILE_NAME - 1);
            return 1;
        }
        if (!std::strcmp(key, "SHAPEID")) {
            c->shapeId = value ? FEUTIL_strToId(value) : 0;
            return 1;
        }
        if (!std::strcmp(key, "SHAPEINDEX")) {
            c->shapeIndex = (int16_t)(value ? std::atoi(value) : -1);
            return 1;
        }
        if (!std::strcmp(key, "FLIPXY")) {
            c->flip = value ? (uint32_t)std::atoi(value) : 0;
            return 1;
        }
        return 0;
    }
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        if (hiddenOrMarked(o))
            return 0;
        // The cursor must not be cut by the clip that the object drawn before it left behind.
        FER_resetClipRect();
        if (c->shape) {
            o->width = (float)c->shape->width;
            o->height = (float)c->shape->height;
        }
        FER_setDepthMode(o->drawMode);
        if (c->shape)
            FER_drawShape(c->shape, o->x, o->y, o->width, o->height);
        c->lastX = o->x;
        c->lastY = o->y;
        return 0;
    case FEMSG_SETPOS:
        if (p1) {
            // One word holds both coordinates, x in the low 11 bits and y in the next 11, both
            // signed. For x 100 and y 50 the word is 50 * 2048 + 100 = 102500.
            const uint32_t word = *reinterpret_cast<const uint32_t *>(p1);
            o->x = (float)FEUTIL_signed11(word);
            o->y = (float)FEUTIL_signed11(word >> 11);
        }
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_pictureProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FEPictureObject *p = asPicture(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        pictureInit(p);
        return 0;
    case FEMSG_OBJLEAVE:
        pictureLeave(p);
        return 0;
    case FEMSG_DESTROY:
        pictureLeave(p);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        pictureDraw(p);
        return 0;
    case FEMSG_OBJTICK:
        // The linked object is looked up by id at each tick instead of being kept as a pointer, so
        // it may appear or go away at any time.
        if (p->linkId)
            if (FEObject *linked = o->screen ? FEOBJ_find(o->screen, p->linkId) : nullptr)
                FEOBJ_send(linked, FEOBJ_MSG_LINKED, (intptr_t)o, 0);
        return FEOBJ_defaultProc(o, message, p1, p2);
    case FEMSG_SETPOS:
        if (p1) {
            // p1 points to three floats: x, y and depth. They are held back until the next draw,
            // and a second message before then replaces the first.
            const auto *v = reinterpret_cast<const float *>(p1);
            p->pendingX = v[0];
            p->pendingY = v[1];
            p->pendingDepth = v[2];
            p->picFlags |= FEPIC_PENDINGPOS;
        }
        return 0;
    case FEPIC_MSG_FLAG2:
        p->picFlags |= FEPIC_FLAG2;
        return 0;
    case FEPIC_MSG_FREEAUX:
        if (p->current >= 0 && p->current < FEPIC_ROWS)
            p->rows[p->current].aux = FERES_free(p->rows[p->current].aux);
        return 0;
    case FEPIC_MSG_FREEEXTRA:
        p->extra = FERES_free(p->extra);
        return 0;
    // These messages are swallowed so that the default procedure does not act on them.
    case 513:
    case 515:
    case 516:
    case 519:
    case 704:
        return 0;
    case FEPIC_MSG_BYID: {
        // No row of that id: none is shown.
        p->current = -1;
        for (int i = 0; i < p->rowCount && i < FEPIC_ROWS; i++)
            if (p->rows[i].id == (uint32_t)p2) {
                p->current = (int16_t)i;
                break;
            }
        return 0;
    }
    case FEPIC_MSG_BYINDEX:
        selectByIndex(p, (int)p2);
        return 0;
    case FEPIC_MSG_NEXT:
    case FEPIC_MSG_PREV: {
        if (p->rowCount <= 0)
            return 0;
        const int index = p->current >= 0 && p->current < FEPIC_ROWS ? p->rows[p->current].index : -1;
        const int step = (message & 0xFFFF) == FEPIC_MSG_NEXT ? 1 : -1;
        // Steps through shape indices and wraps both ways. With 3 rows, the step back from 0 gives
        // ((-1 % 3) + 3) % 3 = 2; the added count is needed because C++ keeps the sign in a
        // remainder. With nothing selected, index is -1 and the next step gives 0. It relies on
        // the indices running from 0 to rowCount - 1; a missing one selects nothing.
        selectByIndex(p, ((index + step) % p->rowCount + p->rowCount) % p->rowCount);
        return 0;
    }
    case FEPIC_MSG_SETROW: {
        const int n = (int)p2;
        if (n < 0 || n >= FEPIC_ROWS)
            return 0;
        auto *shape = reinterpret_cast<FEShapeEntry *>(p1);
        FERES_free(p->rows[n].aux);
        // The row's index becomes its own place, which is what the next and previous steps search
        // for. The row count is not raised, so a row beyond it stays undrawn until
        // FEPIC_MSG_ROWCOUNT takes it in.
        p->rows[n] = {shape ? shape->id : 0, n, shape, nullptr};
        return 0;
    }
    case FEPIC_MSG_ROWCOUNT:
        if (p2 >= 0 && p2 <= FEPIC_ROWS)
            p->rowCount = (int16_t)p2;
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_playerProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FEPlayerObject *p = asPlayer(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        callPlayerHook(p, FEPLAYER_INIT, p1);
        return 0;
    case FEMSG_OBJLEAVE:
        callPlayerHook(p, FEPLAYER_LEAVE, 0);
        return 0;
    case FEMSG_OBJTICK:
        callPlayerHook(p, FEPLAYER_TICK, p2);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT: {
        if (o->flags & FEOBJ_HIDDEN)
            return 0;
        setObjectClip(o);
        const int before = FER_getDrawMode();
        // The hook draws inside the object's clip and in draw mode 2; the old mode and the full
        // clip are restored afterwards so that later objects are not affected.
        FER_setDrawMode(2);
        callPlayerHook(p, FEPLAYER_DRAW, 0);
        FER_setDrawMode(before);
        FER_resetClipRect();
        return 0;
    }
    case FEPLAYER_MSG_SETUP:
        if (p1) {
            // The block is copied before the hook runs, so the hook sees the new values in its
            // first argument and the sender's pointer in its second. p1 must point to at least the
            // size of setup.
            std::memcpy(p->setup, reinterpret_cast<const void *>(p1), sizeof p->setup);
            callPlayerHook(p, FEPLAYER_SETUPHOOK, p1);
        }
        return 0;
    case FEPLAYER_MSG_HOOK:
        // p2 is the slot and p1 the function, where null removes it. Slots out of range and
        // FEPLAYER_UNUSED are ignored.
        if (p2 >= 0 && p2 < FEPLAYER_HOOKS && p2 != FEPLAYER_UNUSED)
            p->hooks[p2] = reinterpret_cast<FEOBJ_PlayerHook>(p1);
        return 0;
    case FEPLAYER_MSG_QUERYA:
        return callPlayerHook(p, FEPLAYER_QUERYA, p2);
    case FEPLAYER_MSG_QUERYB:
        return callPlayerHook(p, FEPLAYER_QUERYB, p2);
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_rectProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    auto *r = reinterpret_cast<FERectObject *>(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        o->fade = 1.0f;
        return 0;
    case FEMSG_SHOW:
        o->flags &= ~FEOBJ_HIDDEN;
        FEOBJ_dispatch(o, FEMSG_SHOW, 0, 0);
        return 0;
    case FEMSG_HIDE:
        o->flags |= FEOBJ_HIDDEN;
        FEOBJ_dispatch(o, FEMSG_HIDE, 0, 0);
        return 0;
    case FERECT_MSG_SETCOLOUR:
        for (uint32_t &c : r->colours)
            c = (uint32_t)p2;
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        if (o->flags & FEOBJ_HIDDEN)
            return 0;
        FER_setFade(o->fade);
        FER_setDepthMode(o->drawMode);
        setObjectClip(o);
        {
            // Corners cut off by the clip keep the gradient.
            const int format = CLIP_vertexformat();
            // The vertex format is global to the clipper, so the old one is put back once the
            // shape is drawn.
            CLIP_setvertexformat(CLIP_FORMAT_ARGB);
            if (o->type == FEOBJ_TYPE_RECT)
                FER_fillRect(o->x, o->y, o->width, o->height, r->colours[0], r->colours[1], r->colours[2],
                             r->colours[3]);
            else if (o->type == FEOBJ_TYPE_RECT2)
                FER_drawFrame(o->x, o->y, o->x + o->width - 1, o->y + o->height - 1, r->colours[0]);
            CLIP_setvertexformat(format);
        }
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_textProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FETextObject *t = asText(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        // Text set before init is kept; only an object without text loads the string of its id.
        // After a leave has freed the copy, this also brings an id's text back.
        if (!t->text && t->textId > 0)
            t->text = copyWide(TEXT_get(t->textId));
        o->fade = 1.0f;
        return 0;
    case FEMSG_OBJLEAVE:
        t->text = static_cast<char16_t *>(FERES_free(t->text));
        return 0;
    case FEMSG_DESTROY:
        t->text = static_cast<char16_t *>(FERES_free(t->text));
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        textDraw(t);
        return 0;
    case FETEXT_MSG_SETID:
        t->textId = (int16_t)p2;
        if (t->textId > 0)
            textReplace(t, TEXT_get(t->textId));
        else
            t->text = static_cast<char16_t *>(FERES_free(t->text));
        return 0;
    case FETEXT_MSG_SETTEXT:
        // Direct text clears the id, or the next FETEXT_MSG_RELOAD would replace it with the
        // table's string.
        t->textId = 0;
        textReplace(t, reinterpret_cast<const char16_t *>(p1));
        return 0;
    case FETEXT_MSG_RELOAD:
        // Fetches the string of the same id again, for when the text table has changed. Text set
        // directly has id 0 and is left alone.
        if (t->textId > 0)
            textReplace(t, TEXT_get(t->textId));
        return 0;
    case FETEXT_MSG_SETCOLOUR:
        t->colour = (uint8_t)p2;
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

intptr_t FEOBJ_titleProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    if (!o)
        return 0;
    FETitleObject *t = asTitle(o);
    switch (message & 0xFFFF) {
    case FEMSG_INIT:
        titleInit(t);
        return 0;
    case FEMSG_OBJLEAVE:
        forgetRows(t->rows, t->rowCount < FEPIC_ROWS ? t->rowCount : FEPIC_ROWS, false);
        return 0;
    case FEMSG_DESTROY:
        forgetRows(t->rows, t->rowCount < FEPIC_ROWS ? t->rowCount : FEPIC_ROWS, false);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        titleDraw(t);
        return 0;
    case FETITLE_MSG_LANGUAGE:
        t->current = (int16_t)(p2 > 13 || p2 < 0 ? 0 : p2);
        // The new sequence may be wider or narrower, so the width is updated at once instead of
        // waiting for the next draw.
        titleWidth(t);
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}
