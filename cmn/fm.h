// The font cache.
#pragma once

void FM_init(int a, int b, int c);
void FM_purge();
