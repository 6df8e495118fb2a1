// Placeholder: stamina and fatigue. Not built yet; does nothing.
#include "match/stamina.h"

void STAMINA_countDown(int) {}
