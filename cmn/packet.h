// The packet layer: the reliable protocol of the comm library over byte
// streams (serial cable, modems) and datagram connections. It frames
// packets with a sync byte, a length and a CRC, numbers them with a 7-bit
// sequence, acknowledges, asks for missing packets and retransmits.
#pragma once

#include "cmn/conn.h"

// Kind 0, PACKET_open, PACKET_send, PACKET_cansend, PACKET_service,
// PACKET_close.
extern const ConnProtocolOps PACKET_ops;

// With a null record: the state size, 176 + (2w + 1) * f + the receive area
// (256 bytes for packet-preserving devices, 512 for byte streams), where
// m = the largest of maxpayload, 6 and the device's smallest payload,
// w = 2^n / 2 - 1 for n the low byte of the flags, f = (m + 23) & ~3.
int PACKET_open(ConnRec *record, const ConnDeviceOps *device, int maxpayload, int flags);
int PACKET_send(ConnRec *record, const void *data, uint32_t lengthword);
int PACKET_cansend(ConnRec *record);
int PACKET_service(ConnRec *record);
int PACKET_close(ConnRec *record);
// The device's receive hook.
void PACKET_receive(ConnRec *record);

// A 7-bit sequence number s received relative to the 32-bit counter: the
// smallest number not below the counter whose low 7 bits are s.
uint32_t PACKET_extend(uint32_t s, uint32_t counter);

// A connection's state, for tests and tools.
struct PACKET_stats {
    int32_t maxpayload;
    int32_t freesend;   // free send buffers
    int32_t sent;       // sent and not yet acknowledged
    int32_t freeslots;  // receive slots awaiting a frame
    int32_t ready;      // received frames not yet passed up
    uint32_t nextsend;
    uint32_t lastacked;
    uint32_t nextexpected;
    uint32_t skippedreads;
    int32_t inactivity;
};
int PACKET_getstats(ConnRec *record, PACKET_stats *out);
// Tests: moves an idle connection's counters to `first` (the next send and
// the next expected sequence), to run across the 7-bit wrap at once.
int PACKET_testsequence(ConnRec *record, uint32_t first);
