// The link layer: the reliable protocol for datagram connections over a
// network session. It relies on the device to keep packet boundaries (the
// datagram service checks the bytes), numbers packets with 16-bit
// sequences, advertises a receive window, measures the round-trip time to
// set its retransmission time-out, and repeats the two most recent
// unacknowledged packets inside each new one, so that a single lost
// datagram rarely needs a retransmission.
//
// The datagram, fields big-endian:
//   0-1  acknowledgement: the sender's last sequence received in order
//   2-3  sequence 0..0xFFFB, or 0xFFFE unsequenced data, 0xFFFD
//        acknowledgement only, 0xFFFF disconnect
//   4    window: the sender's free receive slots
//   5    L, the payload length
//   6..  payload
//   then up to two redundant copies: length, back distance (this sequence
//        minus the copy's, modulo 256), the copy's payload.
// Sequences run 0..0xFFFB and wrap to 0 (65,532 values).
//
// The state block (the record's, or "PKTBUF") keeps its size on every
// machine, because callers place it in fixed buffers: a 244-byte header,
// 2d - 1 buffers of f bytes (d - 1 send buffers, d - 1 receive slots, the
// frame-building buffer) and the receive area, with d = 2^(flags & 31) / 2,
// f = (m + 23) & ~3 and m the largest of the requested payload, 6 and the
// device's smallest payload (at most 250, so that a frame fits the 256-byte
// receive area). Links inside the block are offsets.
#pragma once

#include <cstdint>

#include "cmn/conn.h"

// Kind 0, LLPACKET_open, LLPACKET_send, LLPACKET_cansend,
// LLPACKET_service, LLPACKET_close.
extern const ConnProtocolOps LLPACKET_ops;

enum : uint32_t {
    LLPACKET_SEQUENCES = 65532,  // sequence values 0..0xFFFB
    LLPACKET_LASTSEQ = 0xFFFB,
    LLPACKET_ACKONLY = 0xFFFD,
    LLPACKET_UNSEQUENCED = 0xFFFE,
    LLPACKET_DISCONNECT = 0xFFFF,
};
enum {
    LLPACKET_HEADER = 244,       // the state's fixed part
    LLPACKET_BUFHEADER = 14,     // a buffer's bytes before its frame
    LLPACKET_MAXPAYLOAD = 250,
};

// With a null record: the state size (0 for flags or a device it cannot
// serve). Otherwise opens, waiting until the peer is heard; 1 or 0.
int LLPACKET_open(ConnRec *record, const ConnDeviceOps *device, int maxpayload, int flags);
int LLPACKET_send(ConnRec *record, const void *data, uint32_t lengthword);
// Free send buffers.
int LLPACKET_cansend(ConnRec *record);
int LLPACKET_service(ConnRec *record);
int LLPACKET_close(ConnRec *record);
// The device's receive hook.
void LLPACKET_receive(ConnRec *record);

// The figures of an open link.
struct LLPACKET_stats {
    uint32_t bytesreceived;   // datagrams counted with 28 bytes of overhead each
    uint32_t fromcopies;      // packets filled from redundant copies
    uint32_t outsidewindow;   // packets no receive slot awaited
    uint32_t retransmissions;
    uint32_t delivered;       // packets put in order
    uint32_t opentime;        // tick count when the open succeeded
    int32_t timeout;          // retransmission time-out, ticks
    int32_t smoothed;         // smoothed round-trip time times 8
    int32_t variation;
    int32_t timer;            // retransmit timer (-1 none, -2 resend unwritten)
    int32_t ackcountdown;
    int32_t inactivity;
    uint32_t peerwindow;
    uint32_t nextsend;
    uint32_t lastacked;
    uint32_t lastinorder;
    int32_t freesend;         // free send buffers
    int32_t freeslots;        // free receive slots
    int32_t maxpayload;
};
// 0 when the record has no link-layer state.
int LLPACKET_getstats(ConnRec *record, LLPACKET_stats *stats);

// ---- the arithmetic, for tests ----

// The sequence after s.
uint32_t LLPACKET_nextseq(uint32_t s);
// The sequence of a copy back packets before seq.
uint32_t LLPACKET_copyseq(uint32_t seq, uint32_t back);
// Packets sent and not acknowledged.
uint32_t LLPACKET_outstanding(uint32_t next, uint32_t lastacked);
// A round-trip sample: updates the smoothed time (times 8; 0 before the
// first sample) and the variation, returns the new time-out in ticks.
int LLPACKET_rttsample(int32_t *smoothed, int32_t *variation, int sample, int rate);
// The time-out after a retransmission: doubled, at most 60 * rate.
int LLPACKET_backoff(int timeout, int rate);

// Test seam: moves both sequence counters of an open link with nothing
// outstanding, so that the next packet sent is seq and the next expected
// is seq. Call it on both ends.
int LLPACKET_testsequence(ConnRec *record, uint32_t seq);
