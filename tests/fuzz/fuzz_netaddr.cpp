// Address texts through the UDP provider's parser and back through its
// formatter, with name look-ups answered here (no name service is asked).
#include "cmn/net.h"
#include "pc/socket.h"
#include "pc/udp.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

int lookup(const char *name, uint32_t *ip)
{
    size_t n = std::strlen(name);
    if (n == 0 || (name[0] & 1))
        return 0;
    *ip = (uint32_t)n * 2654435761u;
    return 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool ready = [] {
        UDP_setlookup(lookup);
        return true;
    }();
    (void)ready;
    if (size < 2)
        return 0;
    int port = data[0] << 8 | data[1];
    // The text in a block of its exact size, terminated.
    std::unique_ptr<char[]> text(new char[size - 1]);
    std::memcpy(text.get(), data + 2, size - 2);
    text[size - 2] = 0;
    uint8_t address[NET_ADDRESS];
    if (UDP_parseaddress(nullptr, text.get(), port, address)) {
        char back[NET_ADDRESSTEXT];
        int p = -1;
        if (!UDP_formataddress(nullptr, address, back, &p) || p < 0 || p > 65535)
            __builtin_trap();
        uint8_t again[NET_ADDRESS];
        if (!UDP_parseaddress(nullptr, back, p, again) || !SOCKET_sameaddress(address, again))
            __builtin_trap();
    }
    return 0;
}
