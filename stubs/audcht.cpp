// Placeholder: crowd chants. Not built yet; does nothing.
#include "sound/audcht.h"

void AUDCHT_stop(int) {}
