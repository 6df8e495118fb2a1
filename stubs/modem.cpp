// Placeholder: the AT modem on a serial port. Not built yet: the device never opens.
#include "cmn/modem.h"

namespace {
int deviceService(ConnRec *) { return 0; }
int deviceCount(ConnRec *) { return 0; }
int deviceRead(ConnRec *, void *, int) { return 0; }
int deviceWrite(ConnRec *, const void *, int) { return 0; }
} // namespace

const ConnDeviceOps MODEMDEV_ops = {
    MODEMDEV_open, MODEMDEV_close, deviceService, deviceCount, deviceCount, deviceRead, deviceWrite, {0, 0, 0}};

int MODEMDEV_open(ConnRec *, ConnReceiveHook) { return 0; }
int MODEMDEV_close(ConnRec *) { return 1; }
