// Placeholder: crowd chants. Not built yet; nothing loads and nothing plays.
#include "sound/audcht.h"

int AUDCHT_init() { return 0; }
void AUDCHT_free() {}
void AUDCHT_update() {}
void AUDCHT_stop(int) {}
void AUDCHT_unpause() {}
void AUDCHT_request(int, int, int, int) {}
void AUDCHT_fadeAll(int) {}
void AUDCHT_refade(int) {}
