// Placeholder: the telephony line modem. Not built yet: the device never opens.
#include "pc/tapipkt.h"

namespace {
int deviceService(ConnRec *) { return 0; }
int deviceCount(ConnRec *) { return 0; }
int deviceRead(ConnRec *, void *, int) { return 0; }
int deviceWrite(ConnRec *, const void *, int) { return 0; }
} // namespace

const ConnDeviceOps TAPIDEV_ops = {
    TAPIDEV_open, TAPIDEV_close, deviceService, deviceCount, deviceCount, deviceRead, deviceWrite, {0, 0, 0}};

int TAPIDEV_open(ConnRec *, ConnReceiveHook) { return 0; }
int TAPIDEV_close(ConnRec *) { return 1; }
