// Scroll bar (type 6) and slider (type 9).
#pragma once

void FEOBJ_sliderRegister();
void FEOBJ_sbarRegister();
