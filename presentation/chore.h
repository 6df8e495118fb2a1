// The presentation director.
#pragma once

void CHORE_init(const void *data, int flags);
void CHORE_purge();
