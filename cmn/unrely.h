// The unreliable layer: frames and checks packets but neither numbers,
// acknowledges nor retransmits them. Keeps the connection alive and
// notices silence.
#pragma once

#include "cmn/conn.h"

// Kind 5, UNRELY_open, UNRELY_send, UNRELY_cansend, UNRELY_service,
// UNRELY_close.
extern const ConnProtocolOps UNRELY_ops;

// With a null record: the state size, 36 bytes plus the receive area (254
// bytes for packet-preserving devices, 508 for byte streams).
int UNRELY_open(ConnRec *record, const ConnDeviceOps *device, int maxpayload, int flags);
int UNRELY_send(ConnRec *record, const void *data, uint32_t lengthword);
int UNRELY_cansend(ConnRec *record);
int UNRELY_service(ConnRec *record);
int UNRELY_close(ConnRec *record);
void UNRELY_receive(ConnRec *record);
