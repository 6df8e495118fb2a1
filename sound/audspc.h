// Speech.
#pragma once

void AUDSPC_load(int flags);
void AUDSPC_stop();
void AUDSPC_resume();
