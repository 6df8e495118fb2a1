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
