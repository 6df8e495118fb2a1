// Highlight files: saved replays "%shilite%02.2d.sav" in the user's folder,
// 99 slots. Only the machine that holds the files (the host of a network
// game) reads and writes them.
#pragma once

#include <cstddef>
#include <cstdint>

enum { HILITE_HEADER_BYTES = 116, HILITE_SLOTS = 99 };

// The file name of a slot ("user\hiliteNN.sav") into buffer.
void HILITE_fileName(char *buffer, size_t size, int slot);
// Loads a highlight into the replay buffer: 1, -1 missing or unreadable, -2
// bad checksum, no memory or a match state that does not load.
int HILITE_load(int slot);
// Writes the current replay with the 116-byte header: 1 written, -1 not
// written, -2 no memory or nothing recorded.
int HILITE_save(const uint8_t *header, const char *name);
// Deletes the slot's file on the machine that holds the files (1 or -2);
// elsewhere 1.
int HILITE_delete(int slot);
