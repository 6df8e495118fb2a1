// Placeholder: rain. Not built yet; does nothing.
#include "sound/audrain.h"

void AUDRAIN_setLevel(int) {}
void AUDRAIN_setLevelNow(int) {}
void AUDRAIN_setIntensity(int, int) {}
