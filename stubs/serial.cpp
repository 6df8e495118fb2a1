// Placeholder: the direct serial cable. Not built yet: the device never opens.
#include "pc/serial.h"

namespace {
int deviceService(ConnRec *) { return 0; }
int deviceCount(ConnRec *) { return 0; }
int deviceRead(ConnRec *, void *, int) { return 0; }
int deviceWrite(ConnRec *, const void *, int) { return 0; }
} // namespace

const ConnDeviceOps SERIALDEV_ops = {
    SERIALDEV_open, SERIALDEV_close, deviceService, deviceCount, deviceCount, deviceRead, deviceWrite, {0, 0, 0}};

int SERIALDEV_open(ConnRec *, ConnReceiveHook) { return 0; }
int SERIALDEV_close(ConnRec *) { return 1; }
