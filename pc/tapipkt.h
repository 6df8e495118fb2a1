// The telephony line modem as a connection device (byte stream).
#pragma once

#include "cmn/conn.h"

// The device operations; parameter word 0 (a byte stream).
extern const ConnDeviceOps TAPIDEV_ops;

int TAPIDEV_open(ConnRec *record, ConnReceiveHook hook);
int TAPIDEV_close(ConnRec *record);
