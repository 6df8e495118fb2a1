// Chat box (type 21): the chat of a network game. Every chat box shows one
// shared document of at most 100 received lines and edits one shared input
// line. Enter sends the input to every machine through the network play
// service; what every machine sent, this one's included, comes back from
// the service and is added to the document as "name: text". The screen
// manager keeps one global chat box ("SCHT") on every screen while a
// network game runs; F10 puts it to sleep (out of sight) until the next key.
#pragma once

#include <cstdint>

#include "frontend/framework/feobj.h"
#include "frontend/widgets/feedit.h"

struct FEShapeEntry;
struct FEScreen;
struct LayoutObject;

enum {
    FECHAT_LINES = 100,      // lines of the shared document
    FECHAT_LINE_CHARS = 150, // characters of a document line (a terminator follows)
    FECHAT_INPUT_CHARS = 225, // units of the shared input, terminator included
    FECHAT_MAX_TYPED = FECHAT_INPUT_CHARS - 1,
    FECHAT_NAME_CHARS = 25,   // of a machine's player name
    FECHAT_NAME_BYTES = 70,   // the player-name entry the multiplayer service copies
    FECHAT_SPLIT_LINES = 8,   // display lines of one message at most
    // A packet: the sender's machine (u16), the text and its terminator,
    // little-endian; length x 2 + 4 bytes.
    FECHAT_PACKET_MAX = 2 + FECHAT_INPUT_CHARS * 2,
    FECHAT_FILE_NAME = 64,
};

// Chat flags.
enum : uint8_t {
    FECHAT_SCROLLEDBACK = 0x02, // the view does not follow new lines
    FECHAT_ASLEEP = 0x04,       // not drawn
    FECHAT_NOSLEEP = 0x08,      // sleeping disabled
};

// Messages (p1, p2); the scroll messages 1206-1216 act only while the
// multiplayer service confirms the local machine, and then tell the owning
// screen with screen message 22.
enum {
    FECHAT_MSG_CONTENTWIDTH = 1200,
    FECHAT_MSG_CONTENTHEIGHT = 1201,
    FECHAT_MSG_WINDOWWIDTH = 1202,
    FECHAT_MSG_WINDOWHEIGHT = 1203,
    FECHAT_MSG_GETOFFSET = 1204,
    FECHAT_MSG_GETSCROLL = 1205,
    FECHAT_MSG_SETOFFSET = 1206, // p2 the horizontal offset
    FECHAT_MSG_SETSCROLL = 1207, // p2 the scroll position
    FECHAT_MSG_LINEUP = 1208,
    FECHAT_MSG_LINEDOWN = 1209,
    FECHAT_MSG_PAGEUP = 1212,
    FECHAT_MSG_PAGEDOWN = 1213,
    FECHAT_MSG_SNAP = 1216, // the scroll position to a whole line
    FECHAT_MSG_FORGETLINES = 2200,
    FECHAT_SCREEN_SCROLLED = 22,
};

// A line of the shared document (on the free or the document list).
struct FEChatLine {
    FEChatLine *link;
    char16_t text[FECHAT_LINE_CHARS + 1];
};

struct FEChatObject {
    FEObject common;
    uint8_t chatFlags;
    char file[FECHAT_FILE_NAME + 1];
    uint32_t shapeId;
    FEShapeEntry *left, *right; // the background (shapeId) and its right half ("CHA2")
    char cursorFile[FECHAT_FILE_NAME + 1];
    uint32_t cursorId;
    uint8_t font;
    uint8_t colour;
    FETextEntry entry; // mode 1, its text the shared input
    FEShapeEntry *cursor;
    float lineHeight;
    int16_t displayLines, inputLines, maxDocLines, docLines, columns;
    float textX, textY, displayWidth, displayHeight;
    float inputX, inputY, inputWidth, inputHeight;
    float offsetX, scroll;
};

// The registrar also prepares the shared document (every line free) and
// empties the shared input.
void FEOBJ_chatRegister();
FEObject *FEOBJ_chat(FEScreen *screen, const LayoutObject *record);
intptr_t FEOBJ_chatProc(FEObject *object, int message, intptr_t p1, intptr_t p2);
// The screen manager's set-up of its global box: font 1, four display
// lines of 17, the geometry of the 473 x 90 panel.
void FECHAT_setupGlobal(FEObject *box);

// Reading the shared document (tests, the debugger): its line count and
// line i (0 the oldest), null past the end.
int FECHAT_documentLines();
const char16_t *FECHAT_documentLine(int i);

// Test seam: the services the chat box calls (null members: the game's own
// network play service, front-end multiplayer service and controls service).
struct FEChatServices {
    int (*netplay)(int op, void *buffer, int argument);
    int (*fenet)(int op, void *buffer, int argument);
    int (*pads)(int op, void *buffer, int argument);
};
void FECHAT_setServices(const FEChatServices *services);
