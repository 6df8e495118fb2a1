// Placeholder: the loading-screen music loop. Not built yet; does nothing.
#include "sound/audloop.h"

void AUDLOOP_init() {}
void AUDLOOP_load() {}
void AUDLOOP_start() {}
void AUDLOOP_stop() {}
void AUDLOOP_purge() {}
