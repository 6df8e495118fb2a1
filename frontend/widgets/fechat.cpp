// The chat box: the shared document and input, the keys, the packets to
// and from the network play service, and the draw.
#include "frontend/widgets/fechat.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "cmn/bytes.h"
#include "cmn/list.h"
#include "cmn/wstr.h"
#include "frontend/fer.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/layman.h"
#include "frontend/framework/texmgr.h"
#include "frontend/widgets/felist.h"
#include "frontend/fenet.h"
#include "netplay/netplay.h"
#include "shell/pads.h"

namespace {

// Operations of the services.
enum {
    // The NET_ numbers go to the network play service through netplay(), the FENET_ numbers to the
    // multiplayer service through fenet().
    NET_MACHINE = 10,
    NET_IS_RUNNING = 13,
    NET_SEND_CHAT = 31,
    NET_TAKE_CHAT = 32,
    FENET_NAME = 6,
    FENET_LOCAL_MACHINE = 8,
};

// Keys (scan code in the high byte, character in the low byte).
enum {
    KEY_NONE = 0,
    KEY_IGNORED = 0x8700,
    KEY_UP = 0x4800,
    KEY_DOWN = 0x5000,
    KEY_PAGEUP = 0x4900,
    KEY_PAGEDOWN = 0x5100,
    KEY_HOME = 0x4700,
    KEY_END = 0x4F00,
    KEY_ENTER = 13,
    KEY_F10 = 0x4400,
};

constexpr uint32_t ID_RIGHT = 0x43484132; // "CHA2"
constexpr uint32_t ID_CURSOR = 0x43525352; // "CRSR"
constexpr float LINE_HEIGHT = 17.0f;
// init() picks one of the two by pause mode, and draw() hands it to the renderer as the depth
// mode.
constexpr uint8_t DRAWMODE_PAUSE = 9, DRAWMODE_FE = 137;
// Packets received per tick at most.
constexpr int TAKEN_PER_TICK = 8;

// State common to all chat boxes. A box keeps only its own view of it: its scroll position and its
// count of document lines.
struct Shared {
    FEChatLine lines[FECHAT_LINES];
    LIST_header freeLines;
    LIST_header document;
    char16_t input[FECHAT_INPUT_CHARS];
    // False until prepareShared() has run; the lists must not be touched before that.
    bool ready;
    // Set by the INIT of a box other than the global one, so that the next box to be initialised
    // starts with an empty input line.
    bool resetInput;
    // The global box's sleep, kept outside the object so that it outlasts the box's next INIT.
    bool rememberedSleep;
};
Shared shared;

FEChatServices services;

// The three wrappers choose for each member separately, so a test can replace one service and
// leave the others to the game.
int netplay(int op, void *buffer, int argument)
{
    return services.netplay ? services.netplay(op, buffer, argument) : NETPLAY_service(op, buffer, argument);
}
int fenet(int op, void *buffer, int argument)
{
    return services.fenet ? services.fenet(op, buffer, argument) : FENET_service(op, buffer, argument);
}
int pads(int op, void *buffer, int argument)
{
    return services.pads ? services.pads(op, buffer, argument) : PADS_service(op, buffer, argument);
}

// The cast holds only while common stays the first member of FEChatObject.
FEChatObject *asChat(FEObject *o) { return reinterpret_cast<FEChatObject *>(o); }

bool isGlobal(const FEChatObject *c) { return &c->common == FE_getChatBox(); }
bool inPause() { return FE_isPauseMode() != 0; }
bool usable(const FEObject *o) { return !(o->flags & (FEOBJ_HIDDEN | FEOBJ_DISABLED)); }
bool localMachineConfirmed() { return fenet(FENET_LOCAL_MACHINE, nullptr, 0) != 0; }

// Whole numbers of the box's floats; values beyond any screen are held at
// a bound so that no conversion overflows.
int whole(float v)
{
    // Only a NaN differs from itself; it becomes 0 because rounding it to an integer has no
    // defined result.
    if (!(v == v))
        return 0;
    if (v > 1.0e9f)
        return 1000000000;
    if (v < -1.0e9f)
        return -1000000000;
    return (int)std::lround(v);
}

// Counts units up to the terminator but never beyond the given limit, so a completely filled
// buffer is not overrun.
int length(const char16_t *s, int most)
{
    int n = 0;
    while (n < most && s[n])
        n++;
    return n;
}

void copyFile(char *out, const char *name)
{
    out[0] = 0;
    // A name starting with NULL in any letter case counts as no file and leaves the buffer empty.
    if (name && name[0] && strncasecmp(name, "NULL", 4) != 0)
        FEUTIL_copyName(out, name, FECHAT_FILE_NAME);
}

// ---------------------------------------------------------------- document

void prepareShared()
{
    // The lists are released while their headers are still intact, because the memset below wipes
    // them. On the first call there is nothing initialised to release.
    if (shared.ready) {
        LIST_free(&shared.freeLines);
        LIST_free(&shared.document);
    }
    std::memset(static_cast<void *>(&shared), 0, sizeof shared);
    LIST_init(&shared.freeLines, nullptr, 0);
    LIST_init(&shared.document, nullptr, 0);
    for (FEChatLine &line : shared.lines)
        LIST_append(&shared.freeLines, &line);
    shared.ready = true;
}

// The scroll position that puts the document's end at the lower edge of the display: 10 lines of
// 17 in a height of 68 give 170 - 68 = 102. A document that fits gives 0.
float bottom(const FEChatObject *c)
{
    const float to = (float)c->docLines * c->lineHeight - c->displayHeight;
    return to > 0 ? to : 0.0f;
}

// The lowest scroll position: the last lines shown.
float lowest(const FEChatObject *c)
{
    const float to = (float)(c->docLines - c->displayLines) * c->lineHeight;
    return to > 0 ? to : 0.0f;
}

// Moves the view to the newest lines unless the user has scrolled back. A document that fits the
// display, or a hidden or disabled box, is left as it is.
void followBottom(FEChatObject *c)
{
    if (!(c->chatFlags & FECHAT_SCROLLEDBACK) && c->docLines > c->displayLines && usable(&c->common))
        c->scroll = bottom(c);
}

void scrollUp(FEChatObject *c, float by)
{
    c->scroll -= by;
    if (c->scroll < 0)
        c->scroll = 0;
    // Set even when the view was already at the top, so new lines are not followed until the user
    // returns to the end.
    c->chatFlags |= FECHAT_SCROLLEDBACK;
}

void scrollDown(FEChatObject *c, float by)
{
    const float limit = lowest(c);
    c->scroll += by;
    // Reaching the last lines ends the scrolled-back state, and from then on the view follows new
    // lines again.
    if (c->scroll >= limit) {
        c->scroll = limit;
        c->chatFlags &= (uint8_t)~FECHAT_SCROLLEDBACK;
    }
}

// Appends one display line to the shared document. When no free line is left, the oldest document
// line is recycled, so the document never outgrows its fixed array. Only the calling box's count
// is adjusted here; other boxes take theirs from the list at their next INIT.
void addLine(FEChatObject *c, const char16_t *piece)
{
    if (!shared.ready)
        return;
    if (LIST_count(&shared.freeLines) == 0) {
        auto *oldest = static_cast<FEChatLine *>(LIST_pop(&shared.document));
        if (!oldest)
            return;
        std::memset(oldest->text, 0, sizeof oldest->text);
        LIST_append(&shared.freeLines, oldest);
        if (c->docLines > 0)
            c->docLines--;
        // Dropping the oldest line moves every remaining line up by one, so a scrolled-back view
        // moves along to keep the same text in sight: 170 becomes 153 with lines of 17.
        if (c->chatFlags & FECHAT_SCROLLEDBACK) {
            c->scroll -= c->lineHeight;
            if (c->scroll < 0)
                c->scroll = 0;
        }
    }
    auto *line = static_cast<FEChatLine *>(LIST_pop(&shared.freeLines));
    if (!line)
        return;
    // The array is one unit longer than the copy limit and is zeroed first, so text cut at the
    // limit still ends in a terminator.
    std::memset(line->text, 0, sizeof line->text);
    WSTR_strncpy(line->text, piece, FECHAT_LINE_CHARS);
    LIST_append(&shared.document, line);
    c->docLines++;
}

// ---------------------------------------------------------------- packets

void sendInput()
{
    const int n = length(shared.input, FECHAT_MAX_TYPED);
    uint8_t packet[FECHAT_PACKET_MAX];
    bytes::putLE16(packet, (uint16_t)netplay(NET_MACHINE, nullptr, 0));
    for (int i = 0; i < n; i++)
        bytes::putLE16(packet + 2 + 2 * i, shared.input[i]);
    bytes::putLE16(packet + 2 + 2 * n, 0);
    netplay(NET_SEND_CHAT, packet, n * 2 + 4);
}

// One received packet into the document. The buffer is filled with 0xFF
// before the service copies the packet in, so the first unit 0xFFFF (never
// a character) marks the packet's end: a packet without a terminator ends
// there, and one without room for a terminator is no chat packet.
bool receiveOne(FEChatObject *c)
{
    uint8_t packet[FECHAT_PACKET_MAX + 2];
    std::memset(packet, 0xFF, sizeof packet);
    if (!netplay(NET_TAKE_CHAT, packet, FECHAT_PACKET_MAX))
        return false;
    const int machine = bytes::getLE16(packet);
    // A packet with an unknown machine number or no text is dropped, yet the answer is true, so
    // that tick() goes on to the next packet. False means only that there was nothing to take.
    if (machine >= NETPLAY_MACHINES || bytes::getLE16(packet + 2) == 0xFFFF)
        return true;
    char16_t text[FECHAT_INPUT_CHARS + 1];
    int n = 0;
    for (; n < FECHAT_INPUT_CHARS; n++) {
        const uint16_t unit = bytes::getLE16(packet + 2 + 2 * n);
        if (unit == 0 || unit == 0xFFFF)
            break;
        text[n] = (char16_t)unit;
    }
    text[n] = 0;

    // Zeroed beforehand, so the name is empty if the service fills nothing in.
    uint8_t entry[FECHAT_NAME_BYTES] = {};
    fenet(FENET_NAME, entry, machine);
    char16_t name[FECHAT_NAME_CHARS + 1];
    int k = 0;
    for (; k < FECHAT_NAME_CHARS; k++) {
        const uint16_t unit = bytes::getLE16(entry + 2 * k);
        if (!unit)
            break;
        name[k] = (char16_t)unit;
    }
    name[k] = 0;

    // Room for the longest case: 25 name units, 2 for the separator, 225 of text and the
    // terminator, 253 in all.
    char16_t line[FECHAT_NAME_CHARS + 2 + FECHAT_INPUT_CHARS + 1];
    WSTR_sprintf(line, sizeof line / sizeof line[0], u"%s: %s", name, text);
    // The split is given a width but no font, so the box's font has to be set before it.
    FER_setFont(c->font);
    char16_t *pieces[FECHAT_SPLIT_LINES] = {};
    int count = 0;
    FEUTIL_splitText(line, c->displayWidth, &count, pieces, 0, FECHAT_SPLIT_LINES);
    for (int i = 0; i < count && i < FECHAT_SPLIT_LINES; i++)
        if (pieces[i])
            addLine(c, pieces[i]);
    // The pieces can be released here because addLine() has copied their text.
    FEUTIL_freeLines(count, pieces);
    return true;
}

// ---------------------------------------------------------------- keys

void wake(FEChatObject *c)
{
    if (isGlobal(c) && !inPause())
        shared.rememberedSleep = false;
    if (!(c->chatFlags & FECHAT_NOSLEEP))
        c->chatFlags &= (uint8_t)~FECHAT_ASLEEP;
}

// Carries out one key: scrolling, sending, sleeping or typing. Every path that reaches the end
// wakes the box; the ignored key and the F10 that starts a sleep return early for that reason.
void handleKey(FEChatObject *c, int code, uint32_t keyWord)
{
    FEObject *o = &c->common;
    if (!usable(o))
        return;
    o->flags &= ~FEOBJ_PRESSED;
    const float page = (float)c->displayLines * c->lineHeight;
    switch (code) {
    case KEY_NONE:
        FEOBJ_dispatch(o, FEMSG_RELEASE, 0, keyWord);
        break;
    case KEY_IGNORED:
        return;
    case KEY_UP:
        scrollUp(c, c->lineHeight);
        break;
    case KEY_DOWN:
        scrollDown(c, c->lineHeight);
        break;
    case KEY_PAGEUP:
        scrollUp(c, page);
        break;
    case KEY_PAGEDOWN:
        scrollDown(c, page);
        break;
    case KEY_HOME:
        c->scroll = 0;
        // From here on the view stays at the oldest lines while new ones arrive.
        c->chatFlags |= FECHAT_SCROLLEDBACK;
        break;
    case KEY_END:
        c->chatFlags &= (uint8_t)~FECHAT_SCROLLEDBACK;
        c->scroll = bottom(c);
        break;
    case KEY_ENTER:
        // The input must be sent before it is cleared below, since sendInput() reads the shared
        // buffer directly.
        sendInput();
        followBottom(c);
        FETEXT_reset(&c->entry);
        std::memset(shared.input, 0, sizeof shared.input);
        break;
    case KEY_F10:
        // Only an awake global box outside pause mode goes to sleep. If it already sleeps, F10
        // acts like other keys and wakes it. With sleeping disabled the wish is remembered but the
        // box stays visible.
        if (isGlobal(c) && !inPause() && ((c->chatFlags & FECHAT_NOSLEEP) || !(c->chatFlags & FECHAT_ASLEEP))) {
            shared.rememberedSleep = true;
            if (!(c->chatFlags & FECHAT_NOSLEEP))
                c->chatFlags |= FECHAT_ASLEEP;
            return;
        }
        break;
    default:
        // The text pointer is null before INIT and after the box has been left, and keys are not
        // typed then.
        if (c->entry.text) {
            if (const int refused = FETEXT_key(o, &c->entry, code, nullptr))
                FEOBJ_dispatch(o, FEMSG_RELEASE, 0, (uint32_t)refused);
        }
        break;
    }
    wake(c);
}

// A focused edit box, or a list being edited, keeps the typing.
bool typingElsewhere(const FEChatObject *c)
{
    FEObject *f = FE_getFocus();
    // Focus on this chat box itself does not count as typing elsewhere.
    if (!f || f == &c->common)
        return false;
    if (f->type == FEOBJ_TYPE_EDIT)
        return true;
    return f->type == FEOBJ_TYPE_LIST && FEOBJ_send(f, FELIST_MSG_EDITING, 0, 0) == 1;
}

// Matches the global box to the network game: enabled while the service reports one running,
// disabled otherwise.
void enableGlobal()
{
    if (FEObject *box = FE_getChatBox())
        FEOBJ_send(box, netplay(NET_IS_RUNNING, nullptr, 0) ? FEMSG_ENABLE : FEMSG_DISABLE, 0, 0);
}

// One tick of a box: global enabling, cursor blink, at most one key, then received packets and the
// follow-up scroll. A sleeping box still does all this, which is how it goes on collecting
// messages and notices the key that wakes it.
void tick(FEChatObject *c, int elapsed)
{
    // Comes before the usable test, because a disabled global box would otherwise return there and
    // never enable itself again.
    if (!FESCR_multmain_isBusy() && !FESCR_fload_isActive() && !inPause())
        enableGlobal();
    if (!usable(&c->common))
        return;
    FETEXT_blink(&c->entry, elapsed);
    // The keys are left alone only when both hold: the local machine is confirmed and another
    // widget is taking text.
    if (!(localMachineConfirmed() && typingElsewhere(c)))
        if (const int code = pads(PADS_OP_OWN_CHAR, nullptr, 0) & 0xFFFF)
            handleKey(c, code, (uint32_t)code);
    // The work is done in the condition: the loop stops at the first empty answer or after 8
    // packets, which bounds the time spent in one tick.
    for (int i = 0; i < TAKEN_PER_TICK && receiveOne(c); i++) {
    }
    // After the packets, so that lines added in this tick are already in view.
    followBottom(c);
}

// ---------------------------------------------------------------- life

void setDefaults(FEChatObject *c)
{
    FEObject *o = &c->common;
    o->flags = FEOBJ_SELECTABLE | FEOBJ_SELECTSOUND;
    o->selectSound = (int8_t)255;
    o->drawMode = 9;
    o->x = o->homeX = 0;
    o->y = o->homeY = 416;
    o->depth = o->homeDepth = 86;
    o->width = FE_SCREEN_WIDTH / 2;
    o->height = 128;
    c->font = 0;
    c->colour = 0;
    c->lineHeight = 16;
    c->displayLines = 3;
    c->inputLines = 1;
    c->maxDocLines = FECHAT_LINES;
    c->columns = 80;
    c->displayWidth = 320;
    c->displayHeight = 48;
    c->inputX = 0;
    c->inputY = 48;
    c->inputWidth = 320;
    c->inputHeight = 16;
    FETEXT_init(&c->entry, 1);
}

// Drops the pointers without freeing anything: the text is the shared input, which outlives the
// box. INIT looks the shapes up again and reconnects the text.
void forget(FEChatObject *c)
{
    c->left = c->right = c->cursor = nullptr;
    c->entry.cursorShape = nullptr;
    c->entry.text = nullptr;
}

// Makes a configured box ready for use. It must run after the constructor or SETUP keys, since it
// reads their file names, line counts and widths, and before typing or drawing, since it supplies
// the text pointer and shapes.
void init(FEChatObject *c)
{
    FEObject *o = &c->common;
    FETextEntry &e = c->entry;
    c->lineHeight = LINE_HEIGHT;
    e.font = (int8_t)c->font;
    const int most = FECHAT_MAX_TYPED;
    // Held within 0 to 224, whatever the layout asks for, so typing cannot run past the shared
    // input and its terminator.
    e.maxLength = (uint16_t)(c->columns < 0 ? 0 : c->columns > most ? most : c->columns);
    e.width = c->inputWidth;
    e.lineHeight = LINE_HEIGHT;
    e.lines = (uint16_t)(c->inputLines > 0 ? c->inputLines : 1);
    e.align = 0;
    e.text = shared.input;
    c->inputHeight = (float)c->inputLines * LINE_HEIGHT;
    // Replaces earlier values of both fields, so the input line sits directly below the display: 4
    // lines of 17 put it at 68.
    c->displayHeight = c->inputY = (float)c->displayLines * LINE_HEIGHT;

    // A new box takes over the lines that are already in the document and opens on the last of
    // them.
    c->docLines = (int16_t)(shared.ready ? LIST_count(&shared.document) : 0);
    c->scroll = lowest(c);

    c->left = c->file[0] && c->shapeId ? TEXMGR_find(c->file, c->shapeId) : nullptr;
    c->right = c->file[0] ? TEXMGR_find(c->file, ID_RIGHT) : nullptr;
    c->cursor = nullptr;
    if (c->cursorFile[0] && c->cursorId) {
        char part[FECHAT_FILE_NAME + 1];
        // The cursor file may be given with a directory, as FEMSG_CREATE does; the lookup is made
        // with the stripped name.
        FEUTIL_stripPath(c->cursorFile, part);
        c->cursor = TEXMGR_find(part, c->cursorId);
    }
    e.cursorShape = c->cursor;

    o->drawMode = inPause() ? DRAWMODE_PAUSE : DRAWMODE_FE;

    // The flag tested here was left by the previous INIT, then is set for the next one. Between
    // two INITs of the global box a half-typed line survives; after any other box the input starts
    // empty.
    if (shared.resetInput)
        std::memset(shared.input, 0, sizeof shared.input);
    shared.resetInput = !isGlobal(c);
    // Typing goes on at the end of what is there.
    e.cursor = (uint16_t)length(shared.input, FECHAT_MAX_TYPED);
    e.cursorChar = u' ';

    // Brings the global box back asleep if F10 had put it to sleep before this INIT; every other
    // case starts awake.
    if (isGlobal(c) && !inPause() && shared.rememberedSleep && !(c->chatFlags & FECHAT_NOSLEEP))
        c->chatFlags |= FECHAT_ASLEEP;
    else
        c->chatFlags &= (uint8_t)~FECHAT_ASLEEP;
}

void draw(FEChatObject *c)
{
    FEObject *o = &c->common;
    if (!usable(o) || ((c->chatFlags & FECHAT_ASLEEP) && !(c->chatFlags & FECHAT_NOSLEEP)))
        return;
    FER_setDepthMode(o->drawMode);
    if (c->left)
        FER_drawShape(c->left, o->x, o->y, (float)c->left->width, (float)c->left->height);
    if (c->right)
        FER_drawShape(c->right, o->x + 256.0f, o->y, (float)c->right->width, (float)c->right->height);
    FER_resetClipRect();

    FER_setFont(c->font);
    FER_setColour(c->colour);
    // A line height that rounds to 0 would divide by zero below, so the first line and the
    // remainder are then both 0.
    const int step = whole(c->lineHeight);
    const int first = step > 0 ? whole(c->scroll / c->lineHeight) : 0;
    const int within = step > 0 ? whole(c->scroll) % step : 0;
    // One row more than the display holds, because the remainder shifts the rows upwards. Rows
    // past the document's end come back null and are skipped.
    for (int i = 0; i <= c->displayLines && shared.ready; i++) {
        const auto *line = static_cast<const FEChatLine *>(LIST_item(&shared.document, first + i));
        if (!line || !line->text[0])
            continue;
        FER_drawText(line->text, o->x + c->offsetX + c->textX,
                     o->y + (float)i * c->lineHeight + c->textY - (float)within);
    }

    // Copied at each draw, so a font or colour set after INIT reaches the input line too.
    c->entry.font = (int8_t)c->font;
    c->entry.colour = (int8_t)c->colour;
    FETEXT_draw(o->x + c->inputX, o->y + c->inputY, &c->entry, 1);
    FER_resetClipRect();
}

// Applies one named setting and answers 1, or 0 for an unknown key. A missing value is read as an
// empty string.
intptr_t setup(FEChatObject *c, const char *key, const char *value)
{
    if (!key)
        return 0;
    const char *v = value ? value : "";
    if (!std::strcmp(key, "FNAME")) {
        copyFile(c->file, v);
    } else if (!std::strcmp(key, "NSHAPEID") || !std::strcmp(key, "SNAME")) {
        c->shapeId = FEUTIL_strToId(v);
    } else if (!std::strcmp(key, "CURFNAME")) {
        copyFile(c->cursorFile, v);
    } else if (!std::strcmp(key, "CURSHAPEID")) {
        c->cursorId = FEUTIL_strToId(v);
    } else if (!std::strcmp(key, "FONTID")) {
        c->font = (uint8_t)FEUTIL_atoi(v);
    } else if (!std::strcmp(key, "NTEXTCOLOURID")) {
        c->colour = (uint8_t)FEUTIL_atoi(v);
    } else if (!std::strcmp(key, "NUMDISPBOXLINES")) {
        c->displayLines = (int16_t)FEUTIL_atoi(v);
        // Uses the line height of the moment; INIT works the height out again with its own line
        // height.
        c->displayHeight = (float)c->displayLines * c->lineHeight;
    } else if (!std::strcmp(key, "NUMEDITBOXLINES")) {
        c->inputLines = (int16_t)FEUTIL_atoi(v);
        c->inputHeight = (float)c->inputLines * c->lineHeight;
    } else if (!std::strcmp(key, "DISPBOXWIDTH")) {
        c->displayWidth = FEUTIL_parseDecimal(v);
    } else if (!std::strcmp(key, "EDITBOXWIDTH")) {
        c->inputWidth = FEUTIL_parseDecimal(v);
    } else if (!std::strcmp(key, "MAXDOCLINES")) {
        c->maxDocLines = (int16_t)FEUTIL_atoi(v);
    } else if (!std::strcmp(key, "NUMDOCLINES")) {
        // Holds only until INIT, which counts the shared document instead.
        c->docLines = (int16_t)FEUTIL_atoi(v);
    } else if (!std::strcmp(key, "NUMCOLUMNS")) {
        c->columns = (int16_t)FEUTIL_atoi(v);
    } else if (!std::strcmp(key, "DISABLESLEEP")) {
        // The key alone sets the flag; its value is not read.
        c->chatFlags |= FECHAT_NOSLEEP;
    } else {
        return 0;
    }
    return 1;
}

// Handles the scroll messages for an outside control such as a scroll bar, and reports to the
// owning screen after each one, including the numbers that change nothing. Without a confirmed
// local machine it neither acts nor reports.
intptr_t scrollMessage(FEChatObject *c, int message, intptr_t p2)
{
    FEObject *o = &c->common;
    if (!localMachineConfirmed())
        return 0;
    const float page = (float)c->displayLines * c->lineHeight;
    switch (message) {
    case FECHAT_MSG_SETOFFSET:
        if (usable(o))
            c->offsetX = (float)p2;
        break;
    case FECHAT_MSG_SETSCROLL:
        if (usable(o)) {
            c->scroll = (float)p2;
            // Only the exact end position resumes following: with 10 lines of 17 and 4 shown that
            // is 102, while 101 counts as scrolled back.
            if (c->scroll == (float)(c->docLines - c->displayLines) * c->lineHeight)
                c->chatFlags &= (uint8_t)~FECHAT_SCROLLEDBACK;
            else
                c->chatFlags |= FECHAT_SCROLLEDBACK;
        }
        break;
    case FECHAT_MSG_LINEUP:
        scrollUp(c, c->lineHeight);
        break;
    case FECHAT_MSG_LINEDOWN:
        scrollDown(c, c->lineHeight);
        break;
    case FECHAT_MSG_PAGEUP:
        scrollUp(c, page);
        break;
    case FECHAT_MSG_PAGEDOWN:
        scrollDown(c, page);
        break;
    case FECHAT_MSG_SNAP: {
        const int step = whole(c->lineHeight);
        // Cuts the position down to the start of a line: 40 with lines of 17 loses 6 and becomes
        // 34.
        if (step > 0)
            c->scroll -= (float)(whole(c->scroll) % step);
        break;
    }
    default: // 1210, 1211, 1214, 1215
        break;
    }
    FE_callScreenProc(o->screen, FECHAT_SCREEN_SCROLLED, 0, 0);
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------

void FECHAT_setServices(const FEChatServices *s) { services = s ? *s : FEChatServices{}; }

int FECHAT_documentLines() { return shared.ready ? LIST_count(&shared.document) : 0; }

// The pointer leads into the shared line itself, whose text changes once the line is recycled.
const char16_t *FECHAT_documentLine(int i)
{
    if (!shared.ready || i < 0)
        return nullptr;
    const auto *line = static_cast<const FEChatLine *>(LIST_item(&shared.document, i));
    return line ? line->text : nullptr;
}

void FEOBJ_chatRegister()
{
    FEOBJ_registerType(FEOBJ_TYPE_CHAT, FEOBJ_chatProc);
    FEOBJ_registerConstructor(FEOBJ_TYPE_CHAT, FEOBJ_chat);
    // Registering again empties the document, while existing boxes keep their old line counts
    // until their next INIT or FECHAT_MSG_FORGETLINES.
    prepareShared();
}

// Builds a box from a layout record: defaults first, then each packed field that is not 0. A zero
// field means not given and keeps the default.
FEObject *FEOBJ_chat(FEScreen *screen, const LayoutObject *r)
{
    FEObject *o = FEOBJ_alloc("FEOBJ_CHAT", (int)sizeof(FEChatObject), FEOBJ_TYPE_CHAT, screen);
    if (!o)
        return nullptr;
    FEChatObject *c = asChat(o);
    setDefaults(c);
    o->width = 416;
    o->height = 86;
    o->x = o->homeX = (FE_SCREEN_WIDTH - 416) / 2;
    o->y = o->homeY = (FE_SCREEN_HEIGHT - 86) / 2;
    copyFile(c->file, r->rowText[0]);
    copyFile(c->cursorFile, r->shapeFile);
    if (!c->cursorFile[0])
        copyFile(c->cursorFile, "CHAT.FSH");
    c->cursorId = r->value392 ? r->value392 : ID_CURSOR;
    c->shapeId = r->rowTextId[0] ? r->rowTextId[0] : r->imageId;
    c->entry.align = (uint8_t)((r->packedE >> 29) & 3);
    // The low 4 bits are the display lines, and 10 bits from bit 9 the columns: 0x5004 gives 4
    // lines and 40 columns.
    if (const int lines = (int)(r->packedD & 15))
        c->displayLines = (int16_t)lines;
    if (const int lines = (int)(r->packedA >> 28))
        c->inputLines = (int16_t)lines;
    if (const int width = (int)(r->packedC & 0x3FF))
        c->displayWidth = (float)width;
    if (const int width = (int)(r->packedE & 0x3FF))
        c->inputWidth = (float)width;
    if (const int columns = (int)((r->packedD >> 9) & 0x3FF))
        c->columns = (int16_t)columns;
    if (r->flags & 0x200)
        c->chatFlags |= FECHAT_NOSLEEP;
    return o;
}

void FECHAT_setupGlobal(FEObject *box)
{
    // The type is checked before the cast, since another object would not have the chat fields
    // written below.
    if (!box || box->type != FEOBJ_TYPE_CHAT)
        return;
    FEChatObject *c = asChat(box);
    c->font = 1;
    c->lineHeight = LINE_HEIGHT;
    c->displayLines = 4;
    c->inputLines = 1;
    c->maxDocLines = FECHAT_LINES;
    c->docLines = 0;
    c->columns = 80;
    c->textX = 6.0f;
    c->textY = 4.0f;
    c->displayWidth = 467.0f;
    c->displayHeight = 68.0f;
    c->inputX = 4.0f;
    // The display height of 68 plus the text's top margin of 4.
    c->inputY = 72.0f;
    c->inputWidth = 467.0f;
    c->inputHeight = 17.0f;
}

intptr_t FEOBJ_chatProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    message &= 0xFFFF;
    // Handled before the null test, because creation has no object yet: p1 is the screen, and the
    // new box is the result.
    if (message == FEMSG_CREATE) {
        auto *screen = reinterpret_cast<FEScreen *>(p1);
        FEObject *made = FEOBJ_alloc("OCHAT", (int)sizeof(FEChatObject), FEOBJ_TYPE_CHAT, screen);
        if (!made)
            return 0;
        setDefaults(asChat(made));
        // Sent as ordinary SETUP messages, so the values pass through setup() like those of a
        // layout.
        FEOBJ_send(made, FEMSG_SETUP, (intptr_t) "CURFNAME", (intptr_t) "..\\global\\CHATBOX.FSH");
        FEOBJ_send(made, FEMSG_SETUP, (intptr_t) "CURSHAPEID", (intptr_t) "CRSR");
        FE_callScreenProc(screen, FEMSG_ADDOBJECT, (intptr_t)made, 0);
        return (intptr_t)made;
    }
    if (!o)
        return 0;
    FEChatObject *c = asChat(o);
    switch (message) {
    case FEMSG_INIT:
        init(c);
        return 0;
    case FEMSG_SETUP:
        return setup(c, reinterpret_cast<const char *>(p1), reinterpret_cast<const char *>(p2));
    case FEMSG_OBJLEAVE:
        forget(c);
        return 0;
    case FEMSG_DESTROY:
        // The borrowed pointers are dropped before the object itself is freed.
        forget(c);
        FEOBJ_free(o);
        return 0;
    case FEMSG_OBJTICK:
        tick(c, (int)p2);
        return 0;
    case FEMSG_RELEASE:
        handleKey(c, 0, (uint32_t)p2 & 0xFFFF0000u);
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
        draw(c);
        return 0;
    // These queries answer without a confirmed local machine, unlike the messages that move the
    // view.
    case FECHAT_MSG_CONTENTWIDTH:
        return whole(o->width);
    case FECHAT_MSG_CONTENTHEIGHT:
        return whole((float)c->docLines * c->lineHeight);
    case FECHAT_MSG_WINDOWWIDTH:
        return whole(c->displayWidth);
    case FECHAT_MSG_WINDOWHEIGHT:
        return whole(c->displayHeight);
    case FECHAT_MSG_GETOFFSET:
        return whole(c->offsetX);
    case FECHAT_MSG_GETSCROLL:
        return whole(c->scroll);
    case FECHAT_MSG_FORGETLINES:
        // Resets this box's count alone; the shared lines stay, and the next INIT counts them
        // again.
        c->docLines = 0;
        return 0;
    default:
        // The whole range from 1206 to 1216 goes to the scroll handler, including numbers without
        // an action of their own; what remains goes to the default procedure.
        if (message >= FECHAT_MSG_SETOFFSET && message <= FECHAT_MSG_SNAP)
            return scrollMessage(c, message, p2);
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}
