// Placeholder: network providers and sessions. Not built yet: no connection opens.
#include "cmn/net.h"

int NET_openconn(ConnRec *, int, int, NetSession *) { return 0; }
