// Placeholder: Scroll bar (type 6) and slider (type 9). Not built yet; registers nothing.
#include "frontend/widgets/feslider.h"

void FEOBJ_sliderRegister() {}
void FEOBJ_sbarRegister() {}
