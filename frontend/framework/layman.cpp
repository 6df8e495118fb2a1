// Layout loader: walks a screen's layout command stream into the pool of
// layout records, following nested layouts.
//
// Layouts come from data files: before a layout is walked for effect it is
// checked whole (every command's operands inside the image, no negative
// count, the stream ended, every string operand inside the image and ended
// before its end). A layout that fails is refused and adds nothing.
#include "frontend/framework/layman.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "cmn/bytes.h"
#include "cmn/print.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fescreen.h"

namespace {

// Turns binary layout images into a linked list of records. LAYMAN_count walks a layout and its
// includes to learn how many records they need, LAYMAN_alloc makes one block for that many records
// and their strings, and LAYMAN_load walks again and fills it. Both passes copy and check each
// image first, then handle its commands through the same walker, and they share the include chain
// that stops loops and deep nesting. Commands before the first record set state of the screen
// itself, which the query functions read afterwards. Records and their strings last until
// LAYMAN_free or the next LAYMAN_alloc.
struct Image {
    const uint8_t *data;
    int size;
};

// Limits met once per pool: each is logged the first time only.
enum { LIMIT_ROWS, LIMIT_ACTIONS, LIMIT_TRANSITIONS, LIMIT_NAVBAR, LIMIT_ANIM, LIMIT_STRINGS, LIMIT_POOL, LIMITS };
// Indexed by the LIMIT_ values, so both must keep the same order. The numbers are part of the
// texts and have to follow any change of the array sizes.
const char *const limitNames[LIMITS] = {"text rows past 8",     "action rows past 16",   "transition rows past 2",
                                        "navbar ids past 24",   "animation words past 64", "string area full",
                                        "records past the pool"};

// One allocation holds the records and, behind them, the string area; strings points into it and
// is never freed by itself.
LayoutObject *pool;
int poolSize, poolUsed;
char *strings;
// The next free byte of the string area. It only moves forward until the pool is freed.
int stringCursor;
// One list for the outer layout and its includes, in load order. The records lie in pool; the list
// only links them.
LayoutObject *head, *tail;
// Set by LAYMAN_alloc. While it is 0, focus commands are ignored and the default focus of an
// earlier load stays.
int collecting;
uint32_t defaultFocus;
uint32_t navbar[LAYMAN_NAVBAR];
int navbarCount;
uint8_t screenPresence[LAYMAN_PRESENCE_BYTES];
int32_t screenAttr[3];
// Tells an attribute given as 0 from one that was never given.
int screenAttrSet[3];
bool limitLogged[LIMITS];
// The tree and pitch-field settings outlive the pool.
int32_t settings[256][2];

// The names of the layouts being loaded, outermost first.
char chain[LAYMAN_INCLUDE_DEPTH + 1][8];
// How many names of chain are in use. Counting and loading both push a name before their work and
// take it off after it.
int chainDepth;

// Ids of the navigation buttons. LAYMAN_dropNavButton treats only records with one of these ids as
// such.
const uint32_t navbarIds[20] = {
    0x46525744, 0x49424143, 0x45584954, 0x4C4F4144, 0x53415645, 0x4F50544E, 0x544D414E,
    0x43414D50, 0x46495854, 0x50524546, 0x52534554, 0x52414C4C, 0x4C534554, 0x5452414E,
    0x43555354, 0x4D554C54, 0x48494C54, 0x4D4F5649, 0x484F5453, 0x44454C54,
}; // FRWD IBAC EXIT LOAD SAVE OPTN TMAN CAMP FIXT PREF RSET RALL LSET TRAN CUST MULT HILT MOVI HOTS DELT

void limit(int which)
{
    if (limitLogged[which])
        return;
    limitLogged[which] = true;
    PRINT_print(PRINT_GENERAL, "LAYMAN - %s ignored\n", limitNames[which]);
}

// These opcodes have a text offset as their first operand. The list must match the cases of decode
// that store a text, since the check before loading looks only at these.
bool isStringOpcode(int op) { return op == 9 || op == 32 || op == 51 || op == 58 || op == 143; }
// These two ranges decide both what decode puts into settings and what LAYMAN_getSetting gives
// out.
bool isTreeOpcode(int op) { return (op >= 116 && op <= 129) || op == 196 || op == 197; }
bool isPitchOpcode(int op) { return op >= 155 && op <= 194; }

// Operands are 32-bit little-endian words. One past the count reads as 0, so decode may ask for
// operands a command does not carry.
int32_t word(const uint8_t *operands, int count, int i) { return i < count ? (int32_t)bytes::getLE32(operands + 4 * i) : 0; }

// A string operand's text: inside the image and ended before its end.
const char *stringAt(const Image &img, uint32_t offset)
{
    // The offset counts from the start of the image. A negative operand turns into a huge unsigned
    // value and fails here too.
    if (offset >= (uint32_t)img.size)
        return nullptr;
    const void *end = std::memchr(img.data + offset, 0, (size_t)img.size - offset);
    return end ? reinterpret_cast<const char *>(img.data + offset) : nullptr;
}

// The string operands of a command (and of the command opcode 6 carries).
bool stringsSound(const Image &img, int op, int count, const uint8_t *operands, int depth)
{
    if (isStringOpcode(op) && count >= 1)
        return stringAt(img, (uint32_t)word(operands, count, 0)) != nullptr;
    // The operands are a record id, an opcode and then that opcode's own operands, hence count - 2
    // and 8 bytes on. The depth bound is the same as in decode, so both look equally far into
    // nested commands.
    if (op == LAYMAN_OP_APPLY && count >= 2 && depth < 64) {
        const uint32_t inner = (uint32_t)word(operands, count, 1);
        // An inner opcode above 255 passes, because decode does not carry it out.
        return inner > 255 || stringsSound(img, (int)inner, count - 2, operands + 8, depth + 1);
    }
    return true;
}

// Walks the command stream: fn(opcode, count, operands) for every command
// with a count byte. False when the stream is damaged (then fn may have
// seen a part of it).
template <typename Fn> bool walk(const Image &img, Fn fn)
{
    if (!img.data || img.size < LAYMAN_HEADER)
        return false;
    // The image has two streams: opcodes and count bytes from the end of the header on, and the
    // operand words from this offset on. p walks the first and at the second.
    const uint32_t dataStart = bytes::getLE32(img.data + 8);
    if (dataStart > (uint32_t)img.size)
        return false;
    // 64 bits wide, so that adding the operand size below cannot overflow.
    int64_t at = dataStart;
    int p = LAYMAN_HEADER;
    for (;;) {
        if (p >= img.size)
            return false;
        const int op = img.data[p++];
        if (op == LAYMAN_OP_END)
            return true;
        if (op == LAYMAN_OP_RAW) {
            // A raw stretch has no count and uses no operands; it is skipped up to and including
            // its end mark. Without an end mark the stream is damaged.
            const void *close = std::memchr(img.data + p, LAYMAN_OP_RAWEND, (size_t)(img.size - p));
            if (!close)
                return false;
            p = (int)(static_cast<const uint8_t *>(close) - img.data) + 1;
            continue;
        }
        // An end mark met outside a raw stretch is passed over, without a count byte.
        if (op == LAYMAN_OP_RAWEND)
            continue;
        if (p >= img.size)
            return false;
        // The count is a signed byte, so 128 and above come out negative and mark the stream as
        // damaged.
        const int count = (int8_t)img.data[p++];
        // The operands may end exactly at the end of the image: with at = 100 and three operands,
        // a size of 112 is accepted and 111 is not.
        if (count < 0 || at + 4 * (int64_t)count > img.size)
            return false;
        if (!fn(op, count, img.data + at))
            return false;
        at += 4 * count;
    }
}

// Runs the whole stream without changing anything, so a layout damaged near its end is refused
// before its first record is made.
bool check(const Image &img)
{
    return walk(img, [&](int op, int count, const uint8_t *operands) {
        return stringsSound(img, op, count, operands, 0);
    });
}

// A copy of the layout of a name, found in the current screen's resources
// (an include may change the screen's art, in which the layout may lie);
// release it with drop().
Image find(const char *name)
{
    char file[40];
    std::snprintf(file, sizeof file, "%s.BLY", name);
    int size = 0;
    const void *data = FERES_findScreenFile(file, &size);
    if (!data || size <= 0)
        return Image{nullptr, 0};
    auto *copy = static_cast<uint8_t *>(FERES_alloc(size, "LAYMANfile"));
    if (!copy)
        return Image{nullptr, 0};
    std::memcpy(copy, data, (size_t)size);
    return Image{copy, size};
}

// The cast only undoes the const of Image; the memory is the copy allocated by find.
void drop(const Image &img) { FERES_free(const_cast<uint8_t *>(img.data)); }

// The name of a nested layout: the id's characters, first from the most
// significant byte, trailing blanks cut; only letters, digits and "_".
bool includeName(uint32_t id, char out[5])
{
    // 0x41422020 gives "AB". Only blanks at the end are cut, so a blank between letters makes the
    // name invalid, as does an id of 0.
    int n = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        out[n++] = (char)((id >> shift) & 0xFF);
    out[n] = 0;
    while (n > 0 && out[n - 1] == ' ')
        out[--n] = 0;
    if (n == 0)
        return false;
    // The name becomes part of a file name, so dots and path separators must not get into it.
    for (int i = 0; i < n; i++)
        if (!std::isalnum((unsigned char)out[i]) && out[i] != '_')
            return false;
    return true;
}

bool mayInclude(const char *name)
{
    // chain has room for the outermost layout and LAYMAN_INCLUDE_DEPTH includes below it.
    if (chainDepth > LAYMAN_INCLUDE_DEPTH) {
        PRINT_print(PRINT_GENERAL, "LAYMAN - \"%s\" nested deeper than %d layouts: not included\n", name,
                    LAYMAN_INCLUDE_DEPTH);
        return false;
    }
    // Only layouts still being loaded are compared, regardless of case. The same layout may
    // therefore be included twice side by side, but not inside itself.
    for (int i = 0; i < chainDepth; i++)
        if (!strcasecmp(chain[i], name)) {
            PRINT_print(PRINT_GENERAL, "LAYMAN - \"%s\" includes itself: not included\n", name);
            return false;
        }
    return true;
}

// Runs fn with a nested layout's resources pushed and loaded: registered as
// a screen of the common directory, so that its file is common\NAME.bly.
template <typename Fn> void withNested(const char *name, Fn fn)
{
    // The name must be registered before its resources are pushed and loaded. fn has to leave the
    // screen table as it found it, because the call after it removes whichever row is last; nested
    // uses of this function do so.
    FE_registerScreen(name, nullptr, 19);
    FERES_pushScreen(name);
    FERES_loadScreen(name);
    fn();
    FE_unregisterLastScreen();
    FERES_popScreen();
}

bool pushChain(const char *name)
{
    // The caller lowers chainDepth again, but only when this returned true.
    if (chainDepth > LAYMAN_INCLUDE_DEPTH)
        return false;
    // A name is cut to 7 characters here. Names from includes have at most 4, so the cut affects
    // no comparison with them.
    std::snprintf(chain[chainDepth], sizeof chain[0], "%s", name);
    chainDepth++;
    return true;
}

// Returns the layout's own records plus those of its includes: 3 records, one of which includes a
// layout of 5, make 8. A layout that is absent or damaged counts 0, matching the load, which adds
// nothing for it.
int countLayout(const char *name)
{
    const Image img = find(name);
    if (!img.data) {
        PRINT_print(PRINT_GENERAL, "LAYMAN - no layout for screen \"%s\"\n", name);
        return 0;
    }
    if (!check(img)) {
        PRINT_print(PRINT_ALERT, "LAYMAN - the layout %s.BLY of screen \"%s\" is damaged: refused, the screen "
                    "does not open\n", name, name);
        drop(img);
        return 0;
    }
    // own leaves out the included records, because the header's number covers this layout alone.
    // type is -1 until the first record starts.
    int n = 0, own = 0, type = -1;
    walk(img, [&](int op, int count, const uint8_t *operands) {
        if (op == LAYMAN_OP_NEW) {
            n++;
            own++;
            type = word(operands, count, 0) & 0xFF;
        } else if (op == LAYMAN_OP_ID && type == LAYMAN_TYPE_INCLUDE && count >= 1) {
            // There are no records yet in this pass, so the include is followed as soon as its id
            // is read.
            char nested[5];
            if (includeName((uint32_t)word(operands, count, 0), nested) && mayInclude(nested)) {
                withNested(nested, [&] { n += LAYMAN_countNested(nested); });
            }
        }
        return true;
    });
    const int header = (int16_t)bytes::getLE16(img.data + 4);
    // A wrong number in the header is only logged; the counted records are what is returned.
    if (header != own)
        PRINT_print(PRINT_GENERAL, "LAYMAN - layout of \"%s\" says %d records and holds %d\n", name, header, own);
    drop(img);
    return n;
}

// Replaces one bit field and keeps the others. With value 3, shift 15 and 6 bits, bits 15 to 20
// are cleared and 0x18000 is put in; a value too wide for the field loses its upper bits.
void setBits(uint32_t &field, int32_t v, int shift, int bits)
{
    // A field of 32 bits gets its mask directly, since shifting by the full width is undefined.
    const uint32_t mask = (bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1)) << shift;
    field = (field & ~mask) | (((uint32_t)v << shift) & mask);
}
void setBits16(uint16_t &field, int32_t v, int shift, int bits)
{
    // A 16-bit field cannot be passed to setBits by reference, so it goes through a 32-bit copy.
    uint32_t f = field;
    setBits(f, v, shift, bits);
    field = (uint16_t)f;
}

// Copies the text because the image is released after loading. Null means a bad offset, no pool or
// a full string area; the records then simply have no text.
const char *storeString(const Image &img, uint32_t offset)
{
    const char *text = stringAt(img, offset);
    if (!text || !strings)
        return nullptr;
    const int length = (int)std::strlen(text);
    // The last byte of the area is never used, so it keeps the zero that LAYMAN_alloc put there.
    if (stringCursor + length + 1 > LAYMAN_STRING_AREA - 1) {
        limit(LIMIT_STRINGS);
        return nullptr;
    }
    char *out = strings + stringCursor;
    std::memcpy(out, text, (size_t)length + 1);
    stringCursor += length + 1;
    return out;
}

void decodeAnim(LayoutAnim &anim, int count, const uint8_t *operands)
{
    // A later animation command of the same kind replaces the earlier one completely.
    std::memset(&anim, 0, sizeof anim);
    const int32_t first = word(operands, count, 0);
    const int32_t frames = word(operands, count, 1);
    const int32_t delay = word(operands, count, 2);
    anim.words[0] = first;
    anim.words[1] = frames;
    // Hundredths of a second from thousandths; a negative delay -m x 1000
    // announces m per-frame delays after the frames.
    anim.words[2] = delay >= 0 ? delay / 10 : delay / 1000;
    anim.words[3] = word(operands, count, 3);
    // Counts the words that follow the four fixed ones. Frames of -3 announce three listed frames,
    // and a delay of -3000 adds three delays, so six words go to words[4] to words[9]. A delay of
    // 250 becomes 25 and adds none.
    int listed = 0;
    // The 64-bit comparison comes first, so the most negative value is capped at 1000 and never
    // negated as an int.
    if (frames < 0)
        listed += -(int64_t)frames > 1000 ? 1000 : -frames;
    if (anim.words[2] < 0)
        listed += -anim.words[2];
    const int room = LAYMAN_ANIM_WORDS - 4;
    int take = listed;
    if (take > room) {
        limit(LIMIT_ANIM);
        take = room;
    }
    for (int i = 0; i < take; i++)
        anim.words[4 + i] = word(operands, count, 4 + i);
}

uint32_t *rowSlot(LayoutObject *r, uint32_t *rows)
{
    // Row values belong to the latest text row: after two texts the slot is rows[1]. A value ahead
    // of any text opens row 0, and the next text then goes to row 1.
    if (r->rowCount == 0)
        r->rowCount = 1;
    if (r->rowCount > LAYMAN_ROWS) {
        limit(LIMIT_ROWS);
        return nullptr;
    }
    return &rows[r->rowCount - 1];
}

// The list spans all loaded layouts, so an included record can be found too. With duplicate ids
// the first one loaded wins.
LayoutObject *findRecord(uint32_t id)
{
    for (LayoutObject *r = head; r; r = r->next)
        if (r->id == id)
            return r;
    return nullptr;
}

// Carries out one command on record r. A null r means that no record has started, and then only
// the screen-level commands and the shared settings have an effect.
void decode(LayoutObject *r, int op, int count, const uint8_t *operands, const Image &img, int depth)
{
    // Marked before the opcode is judged, so a command that does nothing else can still be asked
    // for later.
    if (op < LAYMAN_PRESENCE_BYTES * 8)
        LAYMAN_setPresence(r ? r->presence : screenPresence, op);
    if (op < 4 || op > 219)
        return;
    auto w = [&](int i) { return word(operands, count, i); };

    // Screen-level commands and the shared settings.
    switch (op) {
    case LAYMAN_OP_FOCUS:
        // The first focus id that is not 0 wins; later ones, also from includes, are ignored.
        if (collecting && !defaultFocus && count >= 1)
            defaultFocus = (uint32_t)w(0);
        return;
    case 85:
    case 90:
    case 91:
        // Taken only while the list is empty. An included layout cannot change them, since its
        // include record is already in the list.
        if (!head && count >= 1) {
            const int i = op == 85 ? 0 : op == 90 ? 1 : 2;
            screenAttr[i] = w(0);
            screenAttrSet[i] = 1;
        }
        return;
    case LAYMAN_OP_NAVBAR:
        for (int i = 0; i < count; i++) {
            if (navbarCount >= LAYMAN_NAVBAR) {
                limit(LIMIT_NAVBAR);
                break;
            }
            navbar[navbarCount++] = (uint32_t)w(i);
        }
        return;
    case LAYMAN_OP_APPLY:
        if (count >= 2 && depth < 64) {
            const uint32_t inner = (uint32_t)w(1);
            // Only records already loaded can be found, so the command must come after the record
            // it changes; for an unknown id nothing happens.
            LayoutObject *target = findRecord((uint32_t)w(0));
            if (target && inner <= 255)
                decode(target, (int)inner, count - 2, operands + 8, img, depth + 1);
        }
        return;
    default:
        break;
    }
    // Handled before the test of r, because these settings belong to no record. The last command
    // for an opcode wins.
    if (isTreeOpcode(op) || isPitchOpcode(op)) {
        settings[op][0] = w(0);
        settings[op][1] = w(1);
        return;
    }
    if (!r)
        return;

    switch (op) {
    case 4: r->font = (uint8_t)w(0); break;
    case 5: r->layer = (int16_t)w(0); break;
    case 7:
        r->clipX = (uint16_t)w(0);
        r->clipY = (uint16_t)w(1);
        r->clipW = (uint16_t)w(2);
        r->clipH = (uint16_t)w(3);
        break;
    case LAYMAN_OP_TEXT:
        if (count < 1)
            break;
        // Once the rows are full, further texts are dropped and the earlier ones stay.
        if (r->rowCount >= LAYMAN_ROWS) {
            limit(LIMIT_ROWS);
            break;
        }
        // The row counts even when its text could not be stored, so later row values still go to
        // the right row.
        r->rowText[r->rowCount++] = storeString(img, (uint32_t)w(0));
        break;
    case 11: r->word108 = (uint32_t)w(0); break;
    case 15: r->height = (uint16_t)w(0); break;
    case 16: r->helpId = (int16_t)w(0); break;
    case LAYMAN_OP_ID: r->id = (uint32_t)w(0); break;
    case 23: r->imageId = (uint32_t)w(0); break;
    case 27: r->textId = (int16_t)w(0); break;
    case 28: r->value708 = (uint32_t)w(0); break;
    case 30:
        r->textOffsetX = (int16_t)w(0);
        r->textOffsetY = (int16_t)w(1);
        // The font operand is optional; without it the font set earlier stays.
        if (count >= 3)
            r->font = (uint8_t)w(2);
        break;
    case 32:
        if (count >= 1) {
            const char *text = stringAt(img, (uint32_t)w(0));
            // This one text is a placeholder that leaves extraFile unset.
            if (text && std::strcmp(text, "..\\DUM\\") != 0)
                r->extraFile = storeString(img, (uint32_t)w(0));
        }
        break;
    case 33: r->width = (uint16_t)w(0); break;
    case 34: r->x = (int16_t)w(0); break;
    case LAYMAN_OP_Y: r->y = (int16_t)w(0); break;
    case 47: setBits(r->packedC, w(0), 15, 1); break;
    case 48: decodeAnim(r->anim1, count, operands); break;
    case 49: setBits(r->packedE, w(0), 27, 1); break;
    case 50: r->value392 = (uint32_t)w(0); break;
    case 51:
        if (count >= 1)
            r->shapeFile = storeString(img, (uint32_t)w(0));
        break;
    case 52: setBits(r->packedE, w(0), 28, 1); break;
    case 53: decodeAnim(r->anim2, count, operands); break;
    case 54: r->valueA = (uint32_t)w(0); break;
    case 55:
        if (uint32_t *slot = rowSlot(r, r->rowValueA))
            *slot = (uint32_t)w(0);
        break;
    case 56: r->value704 = (uint32_t)w(0); break;
    case 57: setBits(r->packedE, w(0), 29, 2); break;
    case 58:
        if (count >= 1)
            r->listFormat = storeString(img, (uint32_t)w(0));
        break;
    case 59: decodeAnim(r->anim3, count, operands); break;
    case 60: r->valueB = (uint32_t)w(0); break;
    case 61:
        if (uint32_t *slot = rowSlot(r, r->rowValueB))
            *slot = (uint32_t)w(0);
        break;
    case 62: r->value1020 = (uint32_t)w(0); break;
    case 63: r->wordC = (int16_t)w(0); break;
    case 64: r->word1024 = (int16_t)w(0); break;
    case 65: setBits(r->flags, w(0), 22, 10); break;
    case 66: setBits(r->packedE, w(0), 31, 1); break;
    case 67: r->byteA = (uint8_t)w(0); break;
    case 68: r->byteB = (uint8_t)w(0); break;
    case 69: decodeAnim(r->anim4, count, operands); break;
    case 70: r->valueC = (uint32_t)w(0); break;
    case 71:
        if (uint32_t *slot = rowSlot(r, r->rowTextId))
            *slot = (uint32_t)w(0);
        break;
    case 72:
        setBits(r->packedD, w(0), 19, 4);
        // The flag records that the field was given, so a given 0 differs from none. The colour
        // commands below set a flag of their own for the same purpose.
        r->layoutFlags |= 0x80;
        break;
    case 73: setBits(r->packedD, w(0), 9, 10); break;
    case 74: setBits(r->packedA, w(0), 0, 12); break;
    case 75: setBits(r->packedA, w(0), 12, 12); break;
    case 76: r->value1336 = (uint32_t)w(0); break;
    case 77: decodeAnim(r->anim5, count, operands); break;
    case 78: r->value1612 = (uint32_t)w(0); break;
    case 79: r->pair1616[0] = (uint32_t)w(0), r->pair1616[1] = (uint32_t)w(1); break;
    case 80: setBits(r->packedC, w(0), 16, 9); break;
    case 81: setBits(r->packedD, w(0), 0, 9); break;
    case 82: r->pair1624[0] = (uint32_t)w(0), r->pair1624[1] = (uint32_t)w(1); break;
    case 83:
        if (uint32_t *slot = rowSlot(r, r->rowValueD))
            *slot = (uint32_t)w(0);
        break;
    case 84: r->value1664 = (uint32_t)w(0); break;
    case 86: setBits(r->flags, w(0), 0, 1); break;
    case 87: setBits(r->flags, w(0), 1, 1); break;
    case 88: r->value1668 = (uint32_t)w(0); break;
    case 89: r->value1672 = (uint32_t)w(0); break;
    case 93: r->depth = (uint32_t)w(0); break;
    case 94: setBits(r->flags, w(0), 2, 1); break;
    case 109: setBits(r->flags, w(0), 3, 1); break;
    case 110: setBits(r->flags, w(0), 4, 1); break;
    case 111:
        r->colour1 = (uint32_t)w(0);
        r->layoutFlags |= 0x08;
        break;
    case 112: setBits(r->flags, w(0), 5, 1); break;
    case 113: setBits(r->flags, w(0), 6, 1); break;
    case 114: r->byteD = (uint8_t)w(0); break;
    case 115: r->navFlags = (uint32_t)w(0); break;
    case 130: r->pair1688[0] = (uint32_t)w(0), r->pair1688[1] = (uint32_t)w(1); break;
    case 131: r->pair1696[0] = (uint32_t)w(0), r->pair1696[1] = (uint32_t)w(1); break;
    case 132: setBits(r->flags, w(0), 7, 1); break;
    case 133: r->byteE = (uint8_t)w(0); break;
    case 134: setBits(r->flags, w(0), 8, 1); break;
    case 135: setBits(r->packedC, w(0), 10, 5); break;
    case 136: r->word1704 = (uint32_t)w(0); break;
    case 137:
        r->colour2 = (uint32_t)w(0);
        r->layoutFlags |= 0x10;
        break;
    case 138:
        r->colour3 = (uint32_t)w(0);
        r->layoutFlags |= 0x20;
        break;
    case 139:
        r->colour4 = (uint32_t)w(0);
        r->layoutFlags |= 0x40;
        break;
    case 140: r->byteF = (uint8_t)w(0); break;
    case 141: setBits16(r->packedB, w(0), 0, 8); break;
    case 142: r->pair1720[0] = (uint32_t)w(0), r->pair1720[1] = (uint32_t)w(1); break;
    case 143:
        if (count >= 1)
            r->text2 = storeString(img, (uint32_t)w(0));
        break;
    case 144: r->value1728 = (uint32_t)w(0); break;
    case 145: r->pair1732[0] = (uint32_t)w(0), r->pair1732[1] = (uint32_t)w(1); break;
    case 150: setBits(r->packedC, w(0), 0, 10); break;
    case 151: setBits(r->packedE, w(0), 0, 10); break;
    case 152: setBits(r->packedA, w(0), 24, 4); break;
    case 153: setBits(r->packedA, w(0), 28, 4); break;
    case 154: setBits(r->flags, w(0), 9, 1); break;
    case 195: r->word1740 = (uint32_t)w(0); break;
    case 199: setBits(r->flags, w(0), 20, 1); break;
    case 200: r->groupId = (uint32_t)w(0); break;
    case 201: r->soundMute = (uint32_t)w(0); break;
    case 202: setBits(r->flags, w(0), 14, 6); break;
    case 203: setBits16(r->packedB, w(0), 8, 7); break;
    case 204: r->sound = (uint32_t)w(0); break;
    case 205: setBits16(r->packedB, w(0), 15, 1); break;
    case 207: setBits(r->packedE, w(0), 10, 5); break;
    case 208: {
        // The number of actions is kept in bits 15 to 20 of packedE, beside other fields, and is
        // raised only once the action is filled in.
        const int n = (int)((r->packedE >> 15) & 63);
        if (n >= LAYMAN_ACTIONS) {
            limit(LIMIT_ACTIONS);
            break;
        }
        LayoutAction &a = r->actions[n];
        a.event = (uint32_t)w(0);
        a.reserved = (uint32_t)w(1);
        a.key = (uint32_t)w(2);
        a.targetId = (uint32_t)w(3);
        a.message = (uint32_t)w(4);
        a.argA = (uint32_t)w(5);
        a.argB = (uint32_t)w(6);
        // A missing value condition or sound becomes -1, not the 0 that an absent operand would
        // otherwise read as.
        a.valueCond = count > 7 ? w(7) : -1;
        a.sound = count > 8 ? w(8) : -1;
        setBits(r->packedE, n + 1, 15, 6);
        break;
    }
    case 209: setBits(r->flags, w(0), 10, 4); break;
    case 210: {
        // The number of transitions has bits 21 to 26 of packedE, directly above the number of
        // actions.
        const int n = (int)((r->packedE >> 21) & 63);
        if (n >= LAYMAN_TRANSITIONS) {
            limit(LIMIT_TRANSITIONS);
            break;
        }
        for (int i = 0; i < 8; i++)
            r->transitions[n][i] = (uint32_t)w(i);
        setBits(r->packedE, n + 1, 21, 6);
        break;
    }
    case 211: setBits(r->flags, w(0), 21, 1); break;
    case 218: r->sliderValue1 = (uint32_t)w(0); break;
    case 219: r->sliderValue2 = (uint32_t)w(0); break;
    default: break; // a command with no effect beyond its presence bit
    }
}

// Adds the records of one layout to the end of the shared list, each with the given parent, and
// follows includes on the way.
void loadLayout(const char *name, LayoutObject *parent)
{
    const Image img = find(name);
    if (!img.data) {
        PRINT_print(PRINT_GENERAL, "LAYMAN - no layout for screen \"%s\"\n", name);
        return;
    }
    if (!check(img)) {
        PRINT_print(PRINT_ALERT, "LAYMAN - the layout %s.BLY of screen \"%s\" is damaged: refused, the screen "
                    "does not open\n", name, name);
        drop(img);
        return;
    }
    LayoutObject *current = nullptr;
    // Set while the latest record did not fit. Its commands must be skipped, because with current
    // null decode would take them for commands of the screen.
    bool full = false;
    walk(img, [&](int op, int count, const uint8_t *operands) {
        if (op == LAYMAN_OP_NEW) {
            current = LAYMAN_newObject();
            full = !current;
            if (!current) {
                limit(LIMIT_POOL);
                return true;
            }
            // The tail is shared with nested loads, so included records come right after their
            // include record and before the rest of this layout.
            if (tail)
                tail->next = current;
            else
                head = current;
            tail = current;
            current->parent = parent;
            current->type = (uint8_t)(word(operands, count, 0) & 0xFF);
            return true;
        }
        // These two opcodes are passed over in the stream, without even a presence mark.
        // LAYMAN_decodeAttribute still carries them out.
        if (op == 199 || op == 205 || full)
            return true;
        decode(current, op, count, operands, img, 0);
        // The include is followed at its y command, so its id has to stand before that in the
        // stream. current is local, which lets the commands after the include go on to the include
        // record.
        if (op == LAYMAN_OP_Y && current && current->type == LAYMAN_TYPE_INCLUDE) {
            char nested[5];
            if (!includeName(current->id, nested))
                PRINT_print(PRINT_GENERAL, "LAYMAN - include of \"%s\" names no layout\n", name);
            else if (mayInclude(nested)) {
                LayoutObject *include = current;
                withNested(nested, [&] { LAYMAN_load(nested, include); });
            }
        }
        return true;
    });
    drop(img);
}

} // namespace

// Used for every level of a count. It leaves the chain alone except for its own name, whereas
// LAYMAN_count starts the chain afresh.
int LAYMAN_countNested(const char *name)
{
    if (!name || !*name || !pushChain(name))
        return 0;
    const int n = countLayout(name);
    chainDepth--;
    return n;
}

int LAYMAN_count(const char *name)
{
    chainDepth = 0;
    return LAYMAN_countNested(name);
}

void LAYMAN_alloc(int n, int collect)
{
    // The old pool goes first, so every record pointer and text from it ends here.
    LAYMAN_free();
    if (n < 0)
        n = 0;
    const size_t bytes = sizeof(LayoutObject) * (size_t)n + LAYMAN_STRING_AREA;
    pool = static_cast<LayoutObject *>(FERES_alloc((int)bytes, "LAYMANobjs"));
    // poolSize is still 0 from LAYMAN_free, so a load after this failure adds no records.
    if (!pool) {
        PRINT_print(PRINT_ALERT, "LAYMAN - no memory for %d layout records\n", n);
        return;
    }
    poolSize = n;
    poolUsed = 0;
    // The texts start right behind the last record; as characters they need no alignment.
    strings = reinterpret_cast<char *>(pool + n);
    std::memset(strings, 0, LAYMAN_STRING_AREA);
    stringCursor = 0;
    head = tail = nullptr;
    collecting = collect;
    // Without collect, the focus and navbar ids gathered for an earlier pool stay in force.
    if (collect) {
        defaultFocus = 0;
        navbarCount = 0;
    }
    std::memset(screenPresence, 0, sizeof screenPresence);
    std::memset(screenAttr, 0, sizeof screenAttr);
    std::memset(screenAttrSet, 0, sizeof screenAttrSet);
    std::memset(limitLogged, 0, sizeof limitLogged);
    chainDepth = 0;
}

// Releases records and texts. The default focus, the navbar ids, the screen attributes and the
// settings remain readable.
void LAYMAN_free()
{
    for (LayoutObject *r = head; r;) {
        // Read before the record is cleared, as clearing wipes the link too.
        LayoutObject *next = r->next;
        std::memset(static_cast<void *>(r), 0, sizeof *r);
        r = next;
    }
    head = tail = nullptr;
    FERES_free(pool);
    pool = nullptr;
    strings = nullptr;
    poolSize = poolUsed = 0;
    stringCursor = 0;
}

// Gives out the next record without linking it; loadLayout puts it into the list. Null when the
// pool is used up or there is none.
LayoutObject *LAYMAN_newObject()
{
    if (!pool || poolUsed >= poolSize)
        return nullptr;
    LayoutObject *r = &pool[poolUsed++];
    // LAYMAN_alloc does not clear the records, so it is done here, before the defaults that are
    // not 0: layer 255, a clip area of the whole screen and a sound with all bits set.
    std::memset(static_cast<void *>(r), 0, sizeof *r);
    r->layer = 255;
    r->clipW = FE_SCREEN_WIDTH;
    r->clipH = FE_SCREEN_HEIGHT;
    r->sound = 0xFFFFFFFFu;
    return r;
}

// Returns the first record of the whole list, not of this layout, and does so even when nothing
// was added.
LayoutObject *LAYMAN_load(const char *name, LayoutObject *parent)
{
    if (!name || !*name || !pushChain(name))
        return head;
    loadLayout(name, parent);
    chainDepth--;
    return head;
}

LayoutObject *LAYMAN_first() { return head; }

// Carries out a single command from outside a stream. operands must hold count words, and text
// offsets refer to file. A command whose texts fail the check changes nothing.
void LAYMAN_decodeAttribute(LayoutObject *record, int opcode, int count, const uint8_t *operands, const uint8_t *file,
                            int fileSize)
{
    const Image img{file, fileSize};
    if (opcode < 0 || opcode > 255 || count < 0 || !operands ||
        !stringsSound(img, opcode, count, operands, 0))
        return;
    decode(record, opcode, count, operands, img, 0);
}

uint32_t LAYMAN_getDefaultFocus() { return defaultFocus; }

// Gives 1 for a navigation button that the navbar commands did not list, and 0 for listed ones and
// all other records. isNav is filled in either case.
int LAYMAN_dropNavButton(const LayoutObject *record, int *isNav)
{
    bool nav = false;
    for (uint32_t id : navbarIds)
        if (record && record->id == id)
            nav = true;
    if (isNav)
        *isNav = nav ? 1 : 0;
    if (!nav)
        return 0;
    for (int i = 0; i < navbarCount; i++)
        if (navbar[i] == record->id)
            return 0;
    return 1;
}

int LAYMAN_getScreenAttribute(int opcode, int32_t *value)
{
    const int i = opcode == 85 ? 0 : opcode == 90 ? 1 : opcode == 91 ? 2 : -1;
    // For another opcode, or an attribute not given, the result is 0 and value stays untouched.
    if (i < 0 || !screenAttrSet[i])
        return 0;
    if (value)
        *value = screenAttr[i];
    return 1;
}

int LAYMAN_hasScreenCommand(int opcode)
{
    // The bits run from the highest down: opcode 90 is byte 11, mask 0x20.
    return opcode >= 0 && opcode < LAYMAN_PRESENCE_BYTES * 8 && (screenPresence[opcode >> 3] & (0x80 >> (opcode & 7)));
}

const int32_t *LAYMAN_getSetting(int opcode)
{
    // Points at the two operand words, which are 0 until a layout gives them and outlast the pool.
    // Other opcodes give null.
    return isTreeOpcode(opcode) || isPitchOpcode(opcode) ? settings[opcode] : nullptr;
}

int LAYMAN_getNavbar(const uint32_t **ids)
{
    // The caller gets the array itself, not a copy, so its contents change with later loads.
    if (ids)
        *ids = navbar;
    return navbarCount;
}
