// The direct serial cable as a connection device (byte stream).
#pragma once

#include "cmn/conn.h"

// The device operations; parameter word 0 (a byte stream).
extern const ConnDeviceOps SERIALDEV_ops;

int SERIALDEV_open(ConnRec *record, ConnReceiveHook hook);
int SERIALDEV_close(ConnRec *record);
