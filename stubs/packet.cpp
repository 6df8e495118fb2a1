// Placeholder: the packet layer. Not built yet: it answers the size of its
// state, and an open with a record fails.
#include "cmn/packet.h"

const ConnProtocolOps PACKET_ops = {CONN_KIND_PACKET, PACKET_open, PACKET_send, PACKET_cansend, PACKET_service,
                                    PACKET_close};

int PACKET_open(ConnRec *record, const ConnDeviceOps *device, int maxpayload, int flags)
{
    if (record || !device)
        return 0;
    int n = flags & 0xFF;
    if (n < 1 || n > 9)
        return 0;
    int m = maxpayload;
    if (m < 6)
        m = 6;
    if (m < device->params.smallestpayload)
        m = device->params.smallestpayload;
    int w = (1 << n) / 2 - 1;
    int f = (m + 23) & ~3;
    return 176 + (2 * w + 1) * f + (device->params.framing ? 256 : 512);
}

int PACKET_send(ConnRec *, const void *, uint32_t) { return 0; }
int PACKET_cansend(ConnRec *) { return 0; }
int PACKET_service(ConnRec *) { return 1; }
int PACKET_close(ConnRec *) { return 0; }
void PACKET_receive(ConnRec *) {}
