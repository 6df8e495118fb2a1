// Texture pages and slots.
#pragma once

void TEXPAGE_init(int pages, int slots);
void TEXPAGE_purge();
