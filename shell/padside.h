// Controllers across machines: the glue between the side assignment (the
// PADS_ operations on PadNode, declared in shell/pads.h) and the rest of the
// controls service.
#pragma once

#include <cstdint>

// Grows with every change of any controller's side or link; a reader that
// kept the last value knows whether anything changed since.
uint32_t PADSIDE_generation();
// Posts an AI command where the controls service posts its commands.
void PADSIDE_post(int type, const void *payload, int length);
