// The front end's multiplayer services: one service routine with numbered
// operations between the screens and the network play session. It keeps
// the player entries of the machines, runs the start-of-match exchange
// (shared seed, entries, versions, settings, the match selection), carries
// the network messages that tell every machine that a machine left, that
// step was lost or that a version differs, answers the session's events,
// keeps the user's match settings across a network game, and opens the web
// links named by data files.
//
// Threads: the operations run on the game thread. The session calls
// FENET_onNetEvent on its network threads (under its lock): the event
// handler only reads screen flags and queues messages; what it asks of the
// controls service is done on the game thread by the next operation 12 or 13.
#pragma once

#include <cstdint>

struct GameOptions;

enum {
    FENET_OP_INIT = 0,           // the message lists; installs FENET_onNetEvent
    FENET_OP_PURGE = 1,
    FENET_OP_CLEAR_MESSAGES = 2, // every message node back to the free list
    FENET_OP_GET_LOCAL = 3,      // record: the local entry (70 bytes) out
    FENET_OP_SET_LOCAL = 4,      // record: the local entry in
    FENET_OP_SET_ENTRY = 5,      // record, machine 0..7
    FENET_OP_GET_ENTRY = 6,      // record, machine 0..7
    FENET_OP_EXCHANGE = 7,       // the start-of-match exchange
    FENET_OP_IS_LOCAL = 8,       // the controls' local machine is this machine
    FENET_OP_IS_HOST_OR_LOCAL = 9,
    FENET_OP_RANDOM = 10,        // the next random number, 0 while busy
    FENET_OP_SET_CHECK = 11,     // argument: the frame stamp's check value
    FENET_OP_ANNOUNCE = 12,      // per controls tick: announce a pending message
    FENET_OP_TICK = 13,          // per front-end input tick
    FENET_OP_PEEK_MESSAGE = 14,
    FENET_OP_MESSAGE_COUNT = 15,
    FENET_OP_TAKE_MESSAGE = 16,
    FENET_OP_SHOW_MESSAGE = 17,  // argument: the message
    FENET_OP_SHARE = 18,         // record, argument = length: the host's block to all
    FENET_OP_VERSIONS_MATCH = 20,
    FENET_OP_BACKUP = 21,
    FENET_OP_RESTORE = 22,       // 1 when the settings were restored
    FENET_OP_WEB_LINK = 23,      // record = file name, argument = box id
};

// Network messages: 0x80000000 | kind << 16 | machine.
enum {
    FENET_MSG_LEFT = 4,      // machine m left
    FENET_MSG_SYNC_LOST = 5, // the machines lost step
    FENET_MSG_VERSION = 6,   // machine m plays another version (or sent settings out of range)
};
constexpr uint32_t FENET_MESSAGE = 0x80000000u;
constexpr uint32_t FENET_message(int kind, int machine)
{
    return FENET_MESSAGE | (uint32_t)(kind & 0x7FFF) << 16 | (uint32_t)(machine & 0xFFFF);
}
enum { FENET_NODES = 16, FENET_ENTRY_BYTES = 70, FENET_MACHINES = 8 };

// Texts.
enum {
    FENET_TEXT_LEFT = 1139,     // "%s has left the game."
    FENET_TEXT_PROBLEM = 1045,
    FENET_TEXT_VERSION = 1046,
    FENET_TEXT_LINK_OPENED = 7723,
    FENET_TEXT_LINK_SWITCH = 7724,
    FENET_TEXT_LINK_FAILED = 6691,
};

int FENET_service(int op, void *buffer, int argument);
// The session's event handler (operation 45 of the session).
int FENET_onNetEvent(int event, int zero, int value);
// The host's settings to every machine; each keeps its 13 local settings.
void FENET_syncSettings();
// The random seed the last start-of-match exchange shared.
uint32_t FENET_sharedSeed();

// The session the services talk to: its service routine, and the length and
// sender of the block its last take copied. Null: the game's session.
struct FenetNet {
    int (*service)(int op, void *buffer, int argument);
    int (*taken)(int *source);
};
void FENET_setNet(const FenetNet *net);

// ---- wire records ----

// VersionRecord: tag, sender (u32), text length n (u32), then n bytes.
constexpr uint32_t FENET_VERSION_TAG = 0x56455253;
enum { FENET_VERSION_HEADER = 12, FENET_VERSION_TEXT = 1023 };
struct FenetVersion {
    uint32_t sender;
    int32_t length;
    char text[FENET_VERSION_TEXT + 1];
};
// The own record: the file's text (at most 1023 bytes), then the build
// text, cut to 1023 bytes.
void FENET_buildVersion(FenetVersion *out, int sender, const char *fileText, int fileLength, const char *build);
// Writes the record; the bytes written (12 + n).
int FENET_packVersion(const FenetVersion *record, uint8_t *out, int capacity);
// Reads a peer's record: 1, or 0 for anything but a version record. The
// length is at most 1023 and at most what arrived after the header.
int FENET_parseVersion(const void *data, int length, FenetVersion *out);
// Two texts agree when either is empty or both are the same bytes.
int FENET_versionsAgree(const FenetVersion *a, const FenetVersion *b);
// The build text this program puts after the file's.
const char *FENET_buildText();

// A settings record from the host into the current record: 1 applied (the
// 13 local settings kept), 0 ignored (too short, or not "OVAK"), -1 refused
// (a field out of its range: the current record is kept).
int FENET_applyHostSettings(GameOptions *current, const void *record, int length);

// The web address of a link file's text for a language: its first word, or
// the word at the language's position when the file has one. 1, or 0 when
// the text holds no word.
int FENET_linkAddress(const char *text, int length, int language, char *out, int capacity);
