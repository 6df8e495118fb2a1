// Placeholder: the two linesmen. Not built yet; does nothing.
#include "match/linesman.h"

void LINESMAN_frame() {}
