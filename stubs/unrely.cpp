// Placeholder: the unreliable layer. Not built yet: it answers the size of
// its state, and an open with a record fails.
#include "cmn/unrely.h"

const ConnProtocolOps UNRELY_ops = {CONN_KIND_UNRELIABLE, UNRELY_open, UNRELY_send, UNRELY_cansend, UNRELY_service,
                                    UNRELY_close};

int UNRELY_open(ConnRec *record, const ConnDeviceOps *device, int, int)
{
    if (record || !device)
        return 0;
    return 36 + (device->params.framing ? 254 : 508);
}

int UNRELY_send(ConnRec *, const void *, uint32_t) { return 0; }
int UNRELY_cansend(ConnRec *) { return 0; }
int UNRELY_service(ConnRec *) { return 1; }
int UNRELY_close(ConnRec *) { return 0; }
void UNRELY_receive(ConnRec *) {}
