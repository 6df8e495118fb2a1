// Speech.
#pragma once

void AUDSPC_load(int flags);
