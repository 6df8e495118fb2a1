// The front end's effects bank ("data\audio\sndmisc\fesfx.bnk"): loaded when
// the front end starts, its effects played by the front end's sound object.
#pragma once

void AUDFE_load();
void AUDFE_free();
// Effect n (sound n + 80 of the bank) at the effects volume, unless it
// repeats the last one within 10 ticks. The voice, or -1.
int AUDFE_play(int n);
