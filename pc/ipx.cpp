// The IPX provider. This system has no IPX stack, so the provider never
// registers and is never offered.
#include "cmn/net.h"

const uint8_t *NET_registeripx(const char *) { return nullptr; }
