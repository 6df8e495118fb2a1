// In-memory links: a pair of connection devices joined back to back inside
// the process, for the comm library's tests and tools. What one end writes
// the other end reads; nothing leaves the process.
//
// A pair is a byte stream (like a serial cable: reads return whatever bytes
// are there) or packet-preserving (like a datagram connection: one read
// returns one datagram). Each direction can be made to fail on purpose,
// from a seeded generator, so that a run repeats exactly:
// - drop: a write is lost;
// - duplicate: it arrives twice;
// - reorder: it overtakes the write before it;
// - delay: it arrives only after the reader's device service has run a
//   number of times (a delayed datagram lets later ones pass; a delayed
//   stream chunk holds the bytes behind it);
// - truncate: it loses its tail;
// - corrupt: one of its bytes changes (byte streams only, whose protocols
//   carry their own checksum; datagram services check theirs below us);
// - stall: nothing written in that direction is delivered, yet both ends
//   still report a connection;
// - the pulled cable: neither end's service reports a connection any more,
//   and writes are lost.
// Faults are given in thousandths of the writes.
//
// A record is bound to one end with MEMLINK_attach before it is opened with
// the pair's device operations (MEMLINK_ops). The reader learns of waiting
// data in its device service, which calls the receive hook; nothing is
// delivered on the writer's thread.
#pragma once

#include <cstdint>

#include "cmn/conn.h"

struct MEMLINK_pair;

enum {
    MEMLINK_STREAM = 0,  // byte stream
    MEMLINK_PACKETS = 1, // packet-preserving
};

struct MEMLINK_faults {
    int drop;       // thousandths of the writes
    int duplicate;
    int reorder;
    int delay;
    int delayticks; // service calls a delayed write waits (at least 1)
    int truncate;
    int corrupt;    // byte streams only
};

struct MEMLINK_counts {
    uint32_t writes;
    uint32_t bytes;
    uint32_t dropped;
    uint32_t duplicated;
    uint32_t reordered;
    uint32_t delayed;
    uint32_t truncated;
    uint32_t corrupted;
    uint32_t stalled; // writes lost to a stall
    uint32_t reads;
};

// A new pair. Packet-preserving pairs report a largest datagram of 258
// bytes and no smallest payload; byte streams report parameter word 0.
// seed picks the fault sequence. NULL when memory runs out.
MEMLINK_pair *MEMLINK_create(int kind, uint32_t seed);
// Detaches every record and frees the pair (records must be closed first).
void MEMLINK_destroy(MEMLINK_pair *pair);
// The pair's device operations (the same functions for every pair; the
// parameter word is the pair's).
const ConnDeviceOps *MEMLINK_ops(MEMLINK_pair *pair);
// Changes the parameter word (for instance a datagram device's smallest
// payload); before the records open.
void MEMLINK_setparams(MEMLINK_pair *pair, ConnDeviceParams params);
// Binds a record to end 0 or 1; a record bound elsewhere moves.
int MEMLINK_attach(MEMLINK_pair *pair, int end, ConnRec *record);
void MEMLINK_detach(ConnRec *record);

// Faults on what end `from` writes (NULL: none).
void MEMLINK_setfaults(MEMLINK_pair *pair, int from, const MEMLINK_faults *faults);
// 1: what end `from` writes is no longer delivered; 0: it is again.
void MEMLINK_stall(MEMLINK_pair *pair, int from, int on);
// Pulls (1) or plugs back (0) the cable.
void MEMLINK_pullcable(MEMLINK_pair *pair, int pulled);
// What happened to the writes of end `from`.
MEMLINK_counts MEMLINK_counters(MEMLINK_pair *pair, int from);
// Bytes or datagrams waiting for end `to`, delivered or not yet due.
int MEMLINK_pending(MEMLINK_pair *pair, int to);
// Puts bytes into end `to`'s queue as if the other end had written them,
// past every fault (for tests and fuzzing: hostile peers).
void MEMLINK_inject(MEMLINK_pair *pair, int to, const void *data, int length);

// Binds a to end 0 and b to end 1 and opens both with the protocol, each
// open waiting for the other: in the timer's test mode on the calling (game)
// thread, a's open opening b from its abort test; with a running timer, a
// opens on a thread of its own while b opens here. A record's own abort test
// is kept; without one, an open gives up after 10 seconds of ticks. Returns
// 1 when both are open; otherwise neither is.
int MEMLINK_openboth(MEMLINK_pair *pair, ConnRec *a, ConnRec *b, const ConnProtocolOps *protocol, int maxpayload,
                     int flags);
