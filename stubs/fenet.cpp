// Placeholder: the front end's multiplayer service. Not built yet; does nothing.
#include "netplay/fenet.h"

int FENET_service(int, void *, int) { return 0; }
