// The AT modem on a serial port as a connection device (byte stream).
#pragma once

#include "cmn/conn.h"

// The device operations; parameter word 0 (a byte stream).
extern const ConnDeviceOps MODEMDEV_ops;

int MODEMDEV_open(ConnRec *record, ConnReceiveHook hook);
int MODEMDEV_close(ConnRec *record);
