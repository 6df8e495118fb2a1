#include "pc/tapipkt.h"

#include <atomic>

namespace {

std::atomic<uint32_t> callResult{0};

int deviceService(ConnRec *record) { return record->device.serial.connected; }
int deviceCount(ConnRec *) { return 0; }
int deviceRead(ConnRec *, void *, int) { return 0; }
int deviceWrite(ConnRec *, const void *, int) { return 0; }

} // namespace

const ConnDeviceOps TAPIDEV_ops = {
    TAPIDEV_open, TAPIDEV_close, deviceService, deviceCount, deviceCount, deviceRead, deviceWrite, {0, 0, 0}};

uint32_t TAPI_call(const char *) { return TAPI_OPERATIONUNAVAIL; }

int TAPI_enumerate() { return 0; }

const TapiModem *TAPI_modem(int) { return nullptr; }

// Without a line service there is never a modem to select. An index past
// the list is refused here rather than ending the program.
int TapiSelectModem(int i) { return i >= 0 && i < TAPI_enumerate() ? 1 : 0; }

uint32_t TAPI_callresult() { return callResult.load(); }

int TAPIDEV_open(ConnRec *record, ConnReceiveHook)
{
    if (!record)
        return 0;
    record->device.serial.connected = 0;
    record->device.serial.port = -1;
    // The call's thread would select the record's modem first: with none,
    // the open ends there.
    callResult = TapiSelectModem(record->device.serial.tapiline) ? 0u : TAPI_NOMODEM;
    return 0;
}

int TAPIDEV_close(ConnRec *record)
{
    if (record)
        record->device.serial.connected = 0;
    return 1;
}
