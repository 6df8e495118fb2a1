// The telephony line modem as a connection device (byte stream).
//
// Calls are placed and answered through a telephony line service, which
// then hands the call's line to the serial driver. This system has no such
// service: every line call answers TAPI_OPERATIONUNAVAIL, no modem is ever
// listed, and an open fails cleanly with TAPI_NOMODEM as its call result.
#pragma once

#include <cstdint>

#include "cmn/conn.h"

enum : uint32_t {
    TAPI_OPERATIONUNAVAIL = 0x80000049u, // the line service is absent
    TAPI_NOMODEM = 0x80000002u,          // the call result when no modem could be selected
};

// A listed modem.
struct TapiModem {
    int32_t line;
    int32_t flags; // bit 0: usable (no call active when listed)
    const char *name;
};

// The device operations; parameter word 0 (a byte stream).
extern const ConnDeviceOps TAPIDEV_ops;

int TAPIDEV_open(ConnRec *record, ConnReceiveHook hook);
int TAPIDEV_close(ConnRec *record);

// Any line function by name: here always TAPI_OPERATIONUNAVAIL.
uint32_t TAPI_call(const char *function);
// Lists the data modems (at most 20): none here.
int TAPI_enumerate();
// Entry i of the list, or NULL.
const TapiModem *TAPI_modem(int i);
// 1 when entry i exists and became the line to use.
int TapiSelectModem(int i);
// The result of the last open's call (0 none yet).
uint32_t TAPI_callresult();
