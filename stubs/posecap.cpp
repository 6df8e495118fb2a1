// Placeholder: pose capture between simulation steps. Not built yet; does nothing.
#include "match/posecap.h"

void POSECAP_init() {}
void POSECAP_update() {}
void POSECAP_requestDouble(int, const void *) {}
