// Placeholder: the match narrative tracker. Not built yet; does nothing.
#include "match/narr.h"

void NARR_frame() {}
