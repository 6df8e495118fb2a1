// Highlight files: saved replays "%shilite%02.2d.sav" in the user's folder,
// 99 slots. Only the machine that holds the files (the host of a network
// game) reads and writes them; in a network game a loaded highlight travels
// to the other machines.
//
// A file is 397,645 bytes:
//   0       116  the replay list's header (magic 0x4B41564F little-endian at +112)
//   116     4    MEM_crc16 of bytes 120 to the end, as a little-endian u32
//   120     0x5F000  the replay buffer's highlight copy (REPLAY_copyForHighlight)
//   389,240 8,372    the match scene record (BER_saveSceneRecord)
//   397,612 33   zeros
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    HILITE_HEADER_BYTES = 116,
    HILITE_SLOTS = 99,
    HILITE_MAGIC_AT = 112,
    HILITE_CHECK_AT = 116,
    HILITE_REPLAY_AT = 120,
    HILITE_REPLAY_BYTES = 0x5F000,
    HILITE_SCENE_AT = 389240,
    HILITE_SCENE_BYTES = 8372,
    HILITE_BODY_BYTES = 397525, // everything the checksum covers, from byte 120
    HILITE_FILE_BYTES = 397645,
};
constexpr uint32_t HILITE_MAGIC = 0x4B41564F;

// The file name of a slot ("user\hiliteNN.sav") into buffer.
void HILITE_fileName(char *buffer, size_t size, int slot);
// Loads a highlight and makes it the replay source of the next match: 1,
// -1 missing, unreadable, of another size or another magic, -2 bad
// checksum, no memory or a match scene that does not load. In a network
// game every machine calls it for the same slot: the holder sends the file
// and the others receive it, and all of them meet at the barrier twice.
int HILITE_load(int slot);
// Writes the current replay with the 116-byte header to the user file name
// (through a temporary file, so a failed write keeps the old highlight): 1
// written, -1 not written, -2 no memory or nothing recorded (nothing
// written).
int HILITE_save(const uint8_t *header, const char *name);
// Deletes the slot's file on the machine that holds the files (1 or -2);
// elsewhere 1.
int HILITE_delete(int slot);

// The checksum word of a file image of HILITE_FILE_BYTES.
uint32_t HILITE_checksum(const uint8_t *image);

// Test seam: the network play service the highlight files use (null: the
// game's own).
typedef int (*HILITE_NetService)(int op, void *buffer, int argument);
void HILITE_setNetService(HILITE_NetService service);
