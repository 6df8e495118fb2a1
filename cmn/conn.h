// The connection core of the comm library: one connection between two
// machines, bound at open time to a protocol (how packets are framed,
// numbered and repeated) and, below it, a device (how bytes or datagrams
// move).
//
// A connection is a caller-owned, zero-initialised ConnRec. CONN_open binds
// it to a protocol table and a device table and runs the protocol's open,
// which blocks until the peer is heard (or the record's abort test gives
// up). While open, the record sits on the open list; the service tick
// (CONN_service, on the secondary timer, registered once for all polled
// connections) drives every polled protocol. A connection that drops (the
// peer said goodbye, silence, the device was lost) moves to the closed
// list, its disconnect callback runs once, and the caller still calls
// CONN_close to free it.
//
// Operations return 1 (or a count) for success and 0 when a packet cannot
// be taken now or on failure; a refused packet is offered again later.
// Wire formats are big-endian, written through cmn/bytes.h.
#pragma once

#include <cstdint>

struct ConnRec;
struct ConnDeviceOps;
struct NetSession;

// The length word of a send: payload length in the low 24 bits, flags in
// the top 8; bit 31 sends the packet once, outside the reliable sequence.
enum : uint32_t {
    CONN_LENGTHMASK = 0x00FFFFFFu,
    CONN_FLAGMASK = 0xFF000000u,
    CONN_UNSEQUENCED = 0x80000000u,
};

// Device types.
enum {
    CONN_DEVICE_DATAGRAM = 0,
    CONN_DEVICE_TCP = 1,
    CONN_DEVICE_SERIAL = 3,
    CONN_DEVICE_MODEM = 4,
    CONN_DEVICE_TAPI = 6,
};

// Kind words of the protocols.
enum {
    CONN_KIND_PACKET = 0, // the packet layer and the link layer
    CONN_KIND_TCP = 1,
    CONN_KIND_UNRELIABLE = 5,
};

// A device's receive hook: called when bytes or datagrams are waiting.
typedef void (*ConnReceiveHook)(ConnRec *record);

struct ConnProtocolOps {
    int32_t kind;
    // With a null record: the size of the protocol state for these
    // arguments. Otherwise opens the record and returns 1 or 0.
    int (*open)(ConnRec *record, const ConnDeviceOps *device, int maxpayload, int flags);
    int (*send)(ConnRec *record, const void *data, uint32_t lengthword);
    int (*cansend)(ConnRec *record);
    int (*service)(ConnRec *record); // null: the protocol needs no polling
    int (*close)(ConnRec *record);
};

// The parameter word of a device, as four bytes.
struct ConnDeviceParams {
    uint16_t largestdatagram; // datagram devices 258, others 0
    uint8_t smallestpayload;  // datagram devices 173, others 0
    uint8_t framing;          // 1: one read returns one frame; 0: byte stream
};
static_assert(sizeof(ConnDeviceParams) == 4);

struct ConnDeviceOps {
    int (*open)(ConnRec *record, ConnReceiveHook hook);
    int (*close)(ConnRec *record);
    // Calls the hook when bytes are waiting; non-zero while connected.
    int (*service)(ConnRec *record);
    int (*writeroom)(ConnRec *record);
    int (*readcount)(ConnRec *record);
    int (*read)(ConnRec *record, void *buffer, int maximum);
    // All or nothing: the bytes taken.
    int (*write)(ConnRec *record, const void *data, int length);
    ConnDeviceParams params;
};

// Device part of the serial cable, the AT modem and the TAPI modem.
struct ConnSerialPart {
    int32_t connected;
    int32_t port;     // 0..15; TAPI: the driver port of the opened modem
    int32_t tapiline; // TAPI modem line index
    int32_t baud;     // 0..15 picks from the rate table, larger is the rate
    int32_t parity;   // 1 odd, 3 even, else none
    int32_t stopbits; // 1: two stop bits, else one
    int32_t databits; // data bits minus 5
    int32_t speakeroff;
    int32_t tone;
    const char *init1; // AT initialisation commands (the first defaults to "AT")
    const char *init2;
    const char *init3;
    const char *dialprefix; // empty or none: "ATD"
    const char *number;     // empty or none: answer incoming calls
};

// Device part of TCP and datagram connections.
struct ConnNetPart {
    uint8_t peer[20]; // the provider's address form
    int32_t state;    // TCP: the socket; datagram: 0 closed, -1 waiting, 1 confirmed
    NetSession *session;
};

struct ConnRec {
    ConnRec *link; // while on one of the connection lists
    const ConnProtocolOps *protocol;
    ConnReceiveHook devicehook; // devices that keep it per record
    void *state;                // the protocol's working block ("PKTBUF"), or the caller's
    int (*aborttest)(ConnRec *record);
    void (*disconnect)(ConnRec *record);
    int (*timeout)(ConnRec *record);
    int (*receive)(ConnRec *record, const void *data, int length);
    int32_t open; // read and written through CONN_isopen / CONN_setopen across threads
    int16_t devicetype;
    uint16_t keepalive;  // ticks
    uint16_t resendrequest;
    uint16_t retransmit;
    void *layers; // the layer list (cmn/layer.h), or none
    union {
        ConnSerialPart serial;
        ConnNetPart net;
    } device;
};

// The inactivity time-out in service ticks shared by the packet, unreliable
// and link layers (default 400).
extern int32_t CONNpackettimeout;

void CONN_init();
void CONN_shutdown();
void CONN_closeall();
// With a null record: the protocol's state size for these arguments.
int CONN_open(ConnRec *record, const ConnProtocolOps *protocol, const ConnDeviceOps *device, int maxpayload,
              int flags);
int CONN_sendpacket(ConnRec *record, const void *data, uint32_t lengthword);
// 0 for a null or closed record, the protocol's answer, -1 when it has none.
int CONN_cansend(ConnRec *record);
int CONN_close(ConnRec *record);

// Device openers: fill the intervals that are 0 from the timer rate, write
// the device type, choose the protocol by the low byte of the flags (non-zero:
// the packet layer, 0: the unreliable layer) and open. With a null record:
// the state size.
int CONN_openserial(ConnRec *record, int maxpayload, int flags);
int CONN_openmodem(ConnRec *record, int maxpayload, int flags);
int CONN_opentapi(ConnRec *record, int maxpayload, int flags);

// The service tick: every open record whose protocol is polled, once.
void CONN_service();

// ---- for the protocols ----

// The open flag, read and written safely from any thread.
int CONN_isopen(const ConnRec *record);
void CONN_setopen(ConnRec *record, int value);
// Puts a record whose open succeeded on the open list.
void CONN_addopen(ConnRec *record);
// Takes the record off the open list; 1 when it was there.
int CONN_removeopen(ConnRec *record);
// The record was on the open list.
int CONN_onopenlist(ConnRec *record);
void CONN_addclosed(ConnRec *record);
// Takes the record off the closed list; 1 when it was there.
int CONN_removeclosed(ConnRec *record);
// The drop routine: under the open list's lock, when the record is still on
// it, take it off, clear its open flag, close the device, call the
// disconnect callback (once) and move the record to the closed list.
void CONN_drop(ConnRec *record, const ConnDeviceOps *device);
// The protocols' wait in their open, with the device open and the record's
// open flag set: the record goes on the open list (so that the service tick
// calls out to the peer), then each tick heard(record) is asked, the record's
// abort test and the polled services may give up, and rearm(record) keeps
// the protocol's inactivity count from running out while it waits. Returns
// 1 when the peer was heard; otherwise the open flag is cleared, the device
// closed, and 0.
int CONN_waitpeer(ConnRec *record, const ConnDeviceOps *device, int (*heard)(ConnRec *), void (*rearm)(ConnRec *));
// The protocols' close: a record still on the open list leaves it, up to 4
// goodbyes (goodbye(record) answering whether it was written) are tried a
// tick apart while the device reports a connection, 3 ticks pass, the device
// closes and the record goes to the closed list. Returns 1 when the record
// was then taken off the closed list (the caller frees its state), 0 when it
// was on neither list.
int CONN_closeprotocol(ConnRec *record, const ConnDeviceOps *device, int (*goodbye)(ConnRec *));
// The open list held (1) or let go (0) while a provider's thread walks it
// from CONN_firstopen along the records' links; the lock is recursive, and
// a record dropped meanwhile leaves the list only when it is let go.
void CONN_lockopen(int enter);
ConnRec *CONN_firstopen();
// Waits ticks timer ticks: on the game thread running the polled services,
// elsewhere sleeping. Returns a negative polled-service result (an abort
// request) when one came, else 0.
int CONN_waitticks(int ticks);
// Polled connections counted now, and whether the service tick is
// registered (for tests).
int CONN_polledcount();
int CONN_openlistcount();
int CONN_closedlistcount();
