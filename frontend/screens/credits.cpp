// The credits screen: the blocks of "credits.txt" page by page, the title
// fading in FAD1 and the lines in FAD2; any key (or IC02) goes back to the
// extras screen, and so does the end of the run.
#include "frontend/screens/credits.h"

#include "cmn/mem.h"
#include "data/text.h"
#include "frontend/feres.h"
#include "frontend/fer.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fesimple.h"
#include "pc/sys.h"

#include <cstring>

namespace {

constexpr const char *CREDITS_FILE = "credits.txt";
constexpr int LINE_CHARS = FESCR_CREDITS_FIELD + 1; // a line block: 1400 bytes
constexpr int START_TICKS = 10;
constexpr int CHANGE_TICKS = 60;
constexpr int SPLIT_LINES = 32;
constexpr uint32_t KEYUP_WORD = 0x40000000u;
enum { MSG_SKIPPED_A = 25, MSG_SKIPPED_B = 26 };
enum { STATE_START, STATE_SHOWING, STATE_CHANGING };

// The state of the run. ENTER resets it, tick and showNext advance it, and list and blocks change
// together in FESCR_credits_read and FESCR_credits_free.
struct Credits {
    CreditBlock **list; // FESCR_CREDITS_BLOCKS pointers ("credit_list")
    int blocks;
    int index;      // the block shown (-1 before the first)
    int linesLeft;  // of the block, not yet shown
    int hold;       // ticks the page stays
    int counter;
    int state;
    int titleChanged;
    int toggle;
    int done;
    int endTime;    // FE_getTicks at which the run goes back
    // Set by whichever asks first for the extras screen, a key or the end of the run, so that the
    // change is requested once.
    int leaving;
};
Credits c;

bool is(const FEObject *o, const char *id) { return o && o->id == FEUTIL_strToId(id); }

FEObject *find(FEScreen *s, const char *id) { return s ? FEOBJ_find(s, FEUTIL_strToId(id)) : nullptr; }

void send(FEScreen *s, const char *id, int message, intptr_t p1 = 0)
{
    if (FEObject *o = find(s, id))
        FEOBJ_send(o, message, p1, 0);
}

CreditBlock *newBlock(int title)
{
    auto *b = static_cast<CreditBlock *>(MEM_alloc("credit_block", (int)sizeof(CreditBlock), 0));
    if (!b)
        return nullptr;
    // Zeroing gives a block with no lines, which addLine then fills through count.
    std::memset(b, 0, sizeof *b);
    b->title = title;
    return b;
}

void addLine(CreditBlock *b, const char16_t *text, int length)
{
    // A null block means no title has been read yet; such lines are dropped, as are those past the
    // block's limit.
    if (!b || b->count >= FESCR_CREDITS_LINES)
        return;
    auto *line = static_cast<char16_t *>(MEM_alloc("credit_text", LINE_CHARS * (int)sizeof(char16_t), 0));
    if (!line)
        return;
    // length must not exceed 699, or the closing zero would fall outside the allocation. The
    // reader's field limit ensures that.
    std::memcpy(line, text, (size_t)length * sizeof(char16_t));
    line[length] = 0;
    b->lines[b->count++] = line;
}

// The text of a panel's lines for its width in its font.
void fillPanel(FEScreen *s, const char *id, const char16_t *text)
{
    FEObject *o = find(s, id);
    if (!o || !text)
        return;
    // Just a fading text object carries a font; another type is measured with font 0.
    const int font = o->type == FEOBJ_TYPE_FADETEXT ? reinterpret_cast<FEFadeTextObject *>(o)->font : 0;
    // The font is shared state of the text module. It is switched so that the split measures with
    // the panel's own font, then put back.
    const int was = FER_getFont();
    FER_setFont(font);
    char16_t *lines[SPLIT_LINES];
    int count = 0;
    FEUTIL_splitText(text, o->width, &count, lines, 0, SPLIT_LINES);
    FER_setFont(was);
    for (int i = 0; i < count; i++)
        FEOBJ_send(o, FEFADE_MSG_ADD, (intptr_t)lines[i], 0);
    // The split pieces belong to this function and are released once they have been sent.
    FEUTIL_freeLines(count, lines);
}

// Fills the panels with the next page. A block of 23 lines takes three calls showing 10, 10 and 3
// lines, with linesLeft going 23, 13, 3, 0; the call after that opens the next block. Past the
// last block it marks the run as done.
void showNext(FEScreen *s)
{
    c.titleChanged = 0;
    if (c.linesLeft <= 0) {
        c.index++;
        if (c.index >= c.blocks) {
            c.done = 1;
            c.endTime = FE_getTicks() + FESCR_CREDITS_END_UNITS;
            return;
        }
        const CreditBlock *b = c.list[c.index];
        c.linesLeft = b->count;
        // The time depends on the lines of the whole block, not of the page, so each page of a
        // block stays equally long.
        c.hold = FESCR_credits_holdTime(b->count);
        send(s, "FAD1", FEFADE_MSG_CLEAR);
        fillPanel(s, "FAD1", TEXT_get(b->title));
        // The last block shows no title.
        if (c.index == c.blocks - 1)
            send(s, "FAD1", FEFADE_MSG_CLEAR);
        c.titleChanged = 1;
    }
    const CreditBlock *b = c.list[c.index];
    send(s, "FAD2", FEFADE_MSG_CLEAR);
    int shown = 0;
    for (int i = b->count - c.linesLeft; i < b->count && shown < FESCR_CREDITS_PAGE_LINES; i++, shown++)
        fillPanel(s, "FAD2", b->lines[i]);
    c.linesLeft -= shown;
}

// The page cycle: wait, fill and fade in, hold, fade out, wait again. Once done is set, the cycle
// stops and just the final delay is watched.
void tick(FEScreen *s)
{
    if (c.done) {
        if (!c.leaving && FE_getTicks() > c.endTime) {
            c.leaving = 1;
            FE_gotoScreen(SCR_INSIDEOV, 0);
        }
        return;
    }
    c.counter++;
    switch (c.state) {
    case STATE_START:
        if (c.counter == START_TICKS) {
            // The start wait jumps to the end of a change. The counter is 10 on the tenth tick and
            // set to 60, so the eleventh makes it 61 and shows the first page.
            c.counter = CHANGE_TICKS;
            c.state = STATE_CHANGING;
        }
        break;
    case STATE_SHOWING:
        // For a block of 3 lines the hold is 250, so the fade out begins on tick 251 of the page.
        if (c.counter > c.hold) {
            c.toggle ^= 1;
            send(s, "FAD2", FEFADE_MSG_OUT);
            c.counter = 0;
            c.state = STATE_CHANGING;
            // The title leaves with the last page of its block and stays in place between the
            // earlier ones.
            if (c.linesLeft <= 0)
                send(s, "FAD1", FEFADE_MSG_OUT);
        }
        break;
    default:
        // The panels are refilled 61 ticks after the fade out began.
        if (c.counter > CHANGE_TICKS) {
            showNext(s);
            // At the end of the run there is no page to fade in, and the done branch above takes
            // over from the next tick.
            if (!c.done) {
                send(s, "FAD2", FEFADE_MSG_IN);
                c.toggle ^= 1;
                c.counter = 0;
                c.state = STATE_SHOWING;
                if (c.titleChanged)
                    send(s, "FAD1", FEFADE_MSG_IN);
            }
        }
        break;
    }
}

void back()
{
    if (!c.leaving) {
        c.leaving = 1;
        FE_gotoScreen(SCR_INSIDEOV, 0);
    }
}

void showCursor(int message)
{
    if (FEObject *cursor = FE_getCursorObject())
        FEOBJ_send(cursor, message, 0, 0);
}

intptr_t FESCR_credits_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        c.done = 0;
        c.endTime = 0;
        c.linesLeft = 0;
        c.leaving = 0;
        // Reads the blocks anew on each entry; LEAVE frees them.
        FESCR_credits_load(s);
        c.toggle = 0;
        c.counter = 0;
        c.state = STATE_START;
        // With linesLeft at 0 this makes the first showNext step to block 0. If nothing was
        // loaded, the same step ends the run.
        c.index = -1;
        showCursor(FEMSG_HIDE);
        break;
    case FEMSG_TICK:
        tick(s);
        break;
    case FEMSG_KEYUP:
        back();
        return 1;
    case FEMSG_COMMAND:
        if (is(reinterpret_cast<FEObject *>(p1), "IC02")) {
            back();
            return 1;
        }
        break;
    // Key codes are swallowed here; it is the key's release, FEMSG_KEYUP, that leaves the screen.
    case FEMSG_KEYCODE:
    case MSG_SKIPPED_A:
    case MSG_SKIPPED_B:
        return 1;
    case FEMSG_ANSWER:
        if ((int)p2 == 1)
            SYS_exit(0);
        return 1;
    case FEMSG_LEAVE:
        showCursor(FEMSG_SHOW);
        FESCR_credits_free();
        FE_handleKeyUp(s, KEYUP_WORD);
        break;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

} // namespace

// Frees lines, blocks and list in that order, since each is reached through the next. Clearing
// list and blocks makes a second call do nothing.
void FESCR_credits_free()
{
    if (c.list) {
        for (int i = 0; i < c.blocks; i++) {
            CreditBlock *b = c.list[i];
            for (int k = 0; k < b->count; k++)
                MEM_free(b->lines[k]);
            MEM_free(b);
        }
        MEM_free(c.list);
    }
    c.list = nullptr;
    c.blocks = 0;
}

int FESCR_credits_read(const uint8_t *bytes, int size)
{
    FESCR_credits_free();
    c.list = static_cast<CreditBlock **>(
        MEM_alloc("credit_list", FESCR_CREDITS_BLOCKS * (int)sizeof(CreditBlock *), 0));
    if (!c.list)
        return 0;
    // A missing buffer counts as an empty text, and the halving drops an odd last byte.
    const int chars = bytes && size > 0 ? size / 2 : 0;
    char16_t field[LINE_CHARS];
    // kind is the field's place in its group of three: 0 the number, 1 the skipped field, 2 the
    // line.
    int length = 0, kind = 0;
    CreditBlock *current = nullptr; // none before the first numbered block
    bool full = false;
    // Every field ends at a TAB or at the end of the text, and is taken once.
    for (int i = 0; i <= chars && !full; i++) {
        // The low byte comes first, so 0x41 0x00 reads as 'A'. One step past the end a TAB is
        // supplied, which closes a last field that has none.
        const char16_t ch = i < chars ? (char16_t)(bytes[2 * i] | bytes[2 * i + 1] << 8) : u'\t';
        if (ch != u'\t') {
            if (length < FESCR_CREDITS_FIELD)
                field[length++] = ch == u'\r' ? u' ' : ch;
            continue;
        }
        if (i == chars && length == 0 && kind == 0)
            break; // the text ended with its last field
        field[length] = 0;
        if (kind == 0) {
            // A zero number keeps the current block open. The fields 500, x, A, 0, x, B make one
            // block titled 500 with the lines A and B.
            const int title = FEUTIL_parseInt(field);
            if (title != 0) {
                if (c.blocks >= FESCR_CREDITS_BLOCKS) {
                    full = true;
                    break;
                }
                current = newBlock(title);
                if (!current) {
                    // Without memory for a block the reading stops, and the blocks read so far are
                    // kept.
                    full = true;
                    break;
                }
                c.list[c.blocks++] = current;
            }
        } else if (kind == 2) {
            addLine(current, field, length);
        }
        kind = (kind + 1) % 3;
        length = 0;
    }
    return c.blocks;
}

int FESCR_credits_blockCount() { return c.blocks; }

const CreditBlock *FESCR_credits_block(int index)
{
    return c.list && index >= 0 && index < c.blocks ? c.list[index] : nullptr;
}

// How long a page stays: 0 or 1 lines give 100, 2 give 200, 7 give 450, and 8 or more a flat 400.
int FESCR_credits_holdTime(int lines)
{
    if (lines > 7)
        return 400;
    if (lines > 1)
        return 50 * lines + 100;
    return 100;
}

int FESCR_credits_state() { return c.state; }
int FESCR_credits_done() { return c.done; }

void FESCR_credits_load(FEScreen *)
{
    void *file = FERES_loadFile(0, CREDITS_FILE, 0, 0, 0);
    // A file that could not be loaded is read as empty, which still clears the old blocks. The
    // lines are copies, so the file can be released right after.
    FESCR_credits_read(static_cast<const uint8_t *>(file), file ? MEM_size(file) : 0);
    FERES_free(file);
}

void FESCR_credits_register() { FE_registerScreen(SCR_CREDITS, FESCR_credits_proc, 19); }
