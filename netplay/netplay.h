// The network play session: up to eight machines run one match in
// lock-step. What travels between them is each machine's controller record
// per input tick, control messages, sync tokens and bulk blocks. One service
// routine with numbered operations is the whole interface.
//
// Connection types: 1 serial cable, 2 modem (two machines, peer mode),
// 3 local network (up to eight, host mode: clients talk to the host only and
// the host merges every machine's record into one tick packet for all),
// 4 Internet (two machines, peer mode: each sends its records to the other
// and merges its own ticks).
//
// The game uses one default session (NETPLAY_service). NETPLAY_serviceOn
// runs the same operations on a session of its own, so that a test can play
// several machines in one process; every session has its own lock, pools
// and machines, and one pump on the secondary timer serves them all.
//
// Offline (not connected) this machine is machine 0 and the host: a record
// queued with operation 26 comes back from operation 27 as a tick packet
// once the pump has run twice.
//
// Threads: operations run on the calling ("main") thread; the pump runs on
// the secondary timer; the receive and disconnect callbacks run inside the
// comm library's service; operation 18 runs on the step clock's timer
// thread. The session lock guards them all; it is never held while a
// connection is closed (the comm library calls our callbacks under its own
// list lock).
#pragma once

#include <cstdint>

#include "cmn/conn.h"
#include "cmn/list.h"
#include "cmn/net.h"

struct InfoBlock;
struct NetplaySession;

enum {
    NETPLAY_OP_START = 0,
    NETPLAY_OP_STOP = 1,
    NETPLAY_OP_HANDSHAKE = 2,
    NETPLAY_OP_SET_TYPE = 3,
    NETPLAY_OP_TYPE = 4,
    NETPLAY_OP_IS_OPEN = 6,
    NETPLAY_OP_CONNECT = 7,
    NETPLAY_OP_CLOSE = 8,
    NETPLAY_OP_REFERENCE_MACHINE = 9,
    NETPLAY_OP_MACHINE = 10,
    NETPLAY_OP_IS_HOST = 11,
    NETPLAY_OP_ERRORS = 12,
    NETPLAY_OP_IS_RUNNING = 13,
    NETPLAY_OP_IN_GAME = 14,
    NETPLAY_OP_ACTIVE_COUNT = 15,
    NETPLAY_OP_JOINING_COUNT = 16,
    NETPLAY_OP_MACHINE_COUNT = 17,
    NETPLAY_OP_HOLD_CLOCK = 18,
    NETPLAY_OP_BUSY = 19,
    NETPLAY_OP_DISPLAY_SUSPENDED = 20,
    NETPLAY_OP_REMOTE_PAUSE = 21,
    NETPLAY_OP_RESET_BARRIER = 22,
    NETPLAY_OP_BARRIER = 23,
    NETPLAY_OP_SET_INPUT = 24,
    NETPLAY_OP_STAMP = 25,
    NETPLAY_OP_SEND_INPUT = 26,
    NETPLAY_OP_READ_TICK = 27,
    NETPLAY_OP_SEND_TOKEN = 28,
    NETPLAY_OP_TAKE_TOKEN = 29,
    NETPLAY_OP_PEEK_TOKEN = 30,
    NETPLAY_OP_SHARE = 31,
    NETPLAY_OP_TAKE_SHARED = 32,
    NETPLAY_OP_BROADCAST = 33,
    NETPLAY_OP_TAKE_BROADCAST = 34,
    NETPLAY_OP_WAIT_BROADCAST = 35,
    NETPLAY_OP_MODEM_LINE = 36,
    NETPLAY_OP_MODEM = 37,
    NETPLAY_OP_SERIAL_PORT = 38,
    NETPLAY_OP_SET_NAME = 39,
    NETPLAY_OP_OWN_ENTRY = 40,
    NETPLAY_OP_GAME_LIST = 41,
    NETPLAY_OP_LOCAL_ADDRESS = 42,
    NETPLAY_OP_SERVERS = 43,
    NETPLAY_OP_PLAYER_TABLE = 44,
    NETPLAY_OP_SET_HANDLER = 45,
    NETPLAY_OP_PING = 46,
    NETPLAY_OP_THROUGHPUT = 47,
};

// Connection types.
// The longest telephone number a modem session dials.
enum { NETPLAY_NUMBER_CHARS = 60 };

enum { NETPLAY_SERIAL = 1, NETPLAY_MODEM = 2, NETPLAY_LAN = 3, NETPLAY_INTERNET = 4 };

// Error flags (operation 12).
enum : uint32_t {
    NETPLAY_ERR_ABORTED = 1,  // time-out, abort key, dropped attempt, duplicate machine index
    NETPLAY_ERR_DESYNC = 2,   // the machines' simulations diverged
    NETPLAY_ERR_LOST = 8,     // the last remote machine was lost
    NETPLAY_ERR_NOELEMENT = 16,
};

// Events of the event handler (operation 45): handler(event, 0, value).
enum {
    NETPLAY_EVENT_PHASE = 0,  // answer the current frame phase 0..3
    NETPLAY_EVENT_STAY = 1,   // the last remote machine left: non-zero keeps the session up
    NETPLAY_EVENT_LEFT = 2,   // machine `value` left
    NETPLAY_EVENT_DESYNC = 3, // the sync check failed
    NETPLAY_EVENT_ACCEPT = 4, // may a connecting machine join? non-zero accepts
};
typedef int (*NETPLAY_handler)(int event, int zero, int value);

// The game packet: header byte (bits 0-2 sender, 3-5 kind, 6-7 phase),
// frame stamp (u16, little-endian), data length, the sender's state byte,
// then at most 245 data bytes. Only 5 + m bytes travel, m the data length
// without its trailing zero bytes (at least 1).
constexpr int NETPLAY_TICK_BYTES = 250;
constexpr int NETPLAY_TICK_HEADER = 5;
constexpr int NETPLAY_DATA_BYTES = 245;
constexpr int NETPLAY_RECORD_BYTES = 30;
constexpr int NETPLAY_MACHINES = 8;
constexpr int NETPLAY_ELEMENTS = 1536;
constexpr int NETPLAY_ENTRY_BYTES = 70; // name (25 UTF-16 characters), id text (20 bytes)

enum {
    NETPLAY_KIND_NONE = 0,
    NETPLAY_KIND_INPUT = 1,
    NETPLAY_KIND_TOKEN = 3,
    NETPLAY_KIND_TICK = 4,
    NETPLAY_KIND_CONTROL = 5,
    NETPLAY_KIND_SHARED = 6,
    NETPLAY_KIND_BROADCAST = 7,
};

// Control codes (kind 5): data byte 0 the code, bytes 1-4 the value (u32).
enum {
    NETPLAY_CTRL_INDEX = 1,
    NETPLAY_CTRL_READY = 2,
    NETPLAY_CTRL_BARRIER = 3,
    NETPLAY_CTRL_HANDSHAKE = 4,
    NETPLAY_CTRL_PING = 5,
    NETPLAY_CTRL_PONG = 6,
    NETPLAY_CTRL_PAUSE = 7,
};

// A packet element: one game packet on exactly one packet list.
struct PacketElem {
    PacketElem *link;
    uint8_t payload[NETPLAY_TICK_BYTES];
    uint8_t sendlength; // trimmed data length, computed before sending
    uint8_t pending;    // machines that have yet to receive it
};

// One of the eight machines of a session.
struct NetMachine {
    NetMachine *link; // on whichever machine list holds it
    ConnRec conn;
    int32_t index;   // 0..7
    int32_t ready;   // its ready message arrived (reset handshake)
    int32_t barrier; // 1..31 as last reported, 0 before its first barrier
    NetPlayerInfo player;                // as the lobby reported it
    uint8_t entry[NETPLAY_ENTRY_BYTES];  // self only: name and id text
    LIST_header queue;                   // input records waiting to be merged
    InfoBlock *block;                    // bulk block being put together
    NetplaySession *session;
};

// The lobby and connection calls a session makes: the lobby module and the
// network sessions by default; a test puts in-process links in their place.
struct NetplayLobbyOps {
    int (*init)(NetplaySession *session);
    void (*purge)(NetplaySession *session);
    int (*open)(NetplaySession *session);
    void (*close)(NetplaySession *session);
    int (*gamelist)(NetplaySession *session, void *buffer);
    void (*localaddress)(NetplaySession *session, void *buffer);
    void (*setservers)(NetplaySession *session, const void *primary, int secondary);
    int (*openconn)(ConnRec *record, int maxpayload, int flags, NetSession *session);
};

int NETPLAY_service(int op, void *buffer, int argument);
int NETPLAY_serviceOn(NetplaySession *session, int op, void *buffer, int argument);

// The game's session.
NetplaySession *NETPLAY_default();
// A further session (not started; operation 0 starts it). At most 8 exist
// besides the default one; NULL beyond.
NetplaySession *NETPLAY_createSession();
// Shuts the session down (operation 1) and frees it.
void NETPLAY_destroySession(NetplaySession *session);
// Replaces the lobby and connection calls (NULL: the defaults).
void NETPLAY_setLobbyOps(NetplaySession *session, const NetplayLobbyOps *ops);

// ---- bringing machines in (the lobby) ----

// 1: this machine hosts the game or dialled; 0: it joined.
void NETPLAY_setOriginator(NetplaySession *session, int originator);
int NETPLAY_isOriginator(NetplaySession *session);
// Sets the state (0 idle .. 3 running).
void NETPLAY_setState(NetplaySession *session, int state);
// Makes the host's name exchange due `ticks` from now.
void NETPLAY_namesDueIn(NetplaySession *session, int ticks);
// Puts a machine met through the lobby session on the joining list (a
// non-originator first becomes machine 1). The record, or NULL when none is free.
NetMachine *NETPLAY_addMachine(NetplaySession *session, NetSession *lobby, const NetPlayerInfo *player);
// The provider's accept callback: asks event 4 (not for Internet games),
// then adds the machine. 1 when it was taken.
int NETPLAY_acceptMachine(NetplaySession *session, NetSession *lobby, const NetPlayerInfo *player);
// Asks the event handler (operation 45); 0 without one.
int NETPLAY_askEvent(NetplaySession *session, int event, int value);
// Opens the connection of every joining machine (below); a machine that
// opened becomes active and the session runs.
void NETPLAY_connectPending(NetplaySession *session);
// Closes the connections of the released machines and frees their records.
void NETPLAY_releaseMachines(NetplaySession *session);

// The bytes of the block that the session's last take (operations 32, 34
// and 35) copied into the caller's buffer, 0 when it copied none; *source
// (when given) the machine whose connection brought it (-1: none).
int NETPLAY_takenBlock(NetplaySession *session, int *source);

// ---- the name exchange ----

// The name block: tag, count (u32, little-endian), then the entries of the
// machines in index order (70 bytes each: 25 UTF-16 characters, then an id
// text of at most 19 characters and its zero). 2 entries in peer mode, 8 on
// a local network.
constexpr uint32_t NETPLAY_NAMES_TAG = 0x6E616D65; // "name"
enum {
    NETPLAY_NAMES_HEADER = 8,
    NETPLAY_NAMES_PEER_BYTES = NETPLAY_NAMES_HEADER + 2 * NETPLAY_ENTRY_BYTES, // 148
    NETPLAY_NAMES_LAN_BYTES = NETPLAY_NAMES_HEADER + 8 * NETPLAY_ENTRY_BYTES,  // 568
    NETPLAY_NAMES_TABLE_BYTES = NETPLAY_MACHINES * NETPLAY_ENTRY_BYTES,        // 560
};
// One step of the name exchange (the loading screens call it again and
// again): releases the machines that left and connects the joining ones;
// then the host, when its list is due, broadcasts it, and a client takes the
// host's list when it has arrived. 1 with the entries in buffer (560 bytes,
// zero past the count) and the count in *count; else 0.
int NETPLAY_exchangeNames(void *buffer, int *count);
int NETPLAY_exchangeNamesOn(NetplaySession *session, void *buffer, int *count);
// Reads a name block from a peer into 8 entries (560 bytes): the count,
// at most 8 and at most what the block holds, every name and id text ended
// inside its field; -1 (entries untouched) for anything but a name block.
int NETPLAY_parseNames(const void *block, int length, uint8_t *entries);

// The comm library's callbacks, installed in every machine's connection.
int NETPLAY_receive(ConnRec *record, const void *data, int length);
void NETPLAY_onDisconnect(ConnRec *record);

// One run of the pump for every session, as the secondary timer makes on
// each tick (for tests that hold time still).
void NETPLAY_pump();

// ---- figures for tests ----
struct NetplayStats {
    int32_t state;
    int32_t busy;
    int32_t hold;
    int32_t lead;
    int32_t spread;
    int32_t freeElements;
    int32_t incoming;
    int32_t outgoing;
    uint32_t received; // kind-1 packets received
    uint32_t held;     // held clock ticks
    uint32_t rtt;      // last round-trip time
    int32_t ownBarrier;
    int32_t indexes[NETPLAY_MACHINES]; // self first, then the free records in list order
    int32_t freeCount;
};
void NETPLAY_stats(NetplaySession *session, NetplayStats *out);
// Sets the hold counter (for the pacing's arithmetic).
void NETPLAY_setHold(NetplaySession *session, int hold);
// Tests: the value a serial handshake sends in place of the tick count
// (set 0: the tick count again).
void NETPLAY_setHandshakeValue(NetplaySession *session, int set, uint32_t value);
// The connection of the machine with this index, or NULL.
ConnRec *NETPLAY_connection(NetplaySession *session, int index);
