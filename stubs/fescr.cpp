// Placeholder: front-end screens called by the shell. Not built yet; does nothing.
#include "frontend/fescr.h"

namespace {
uint8_t g_slotInfo[20 * 276];
} // namespace

uint8_t *FESCR_load_getSlotInfoArea() { return g_slotInfo; }
int FESCR_load_isDirectMatch() { return 0; }
