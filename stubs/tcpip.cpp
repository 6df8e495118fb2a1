// Placeholder: the TCP/IP provider. Not built yet: it never registers.
#include "cmn/net.h"

const uint8_t *NET_registertcp(const char *) { return nullptr; }
