// The LZ packer: writes packed data that UNPACK_data reads back. Type 0x10
// (3-byte unpacked size) below 16 MB, type 0x90 (4-byte size) from 16 MB
// on. Matches are found through hash chains over the last 16,384 bytes.
#pragma once

#include <cstddef>

// The most bytes PACK_compress can write for size bytes of input.
size_t PACK_bound(size_t size);
// Packs size bytes at data into out, which holds capacity bytes. Returns the
// packed size (header included), or 0 when out is too small or the input is
// 4 GB or more. Input of 0 bytes packs to a header of unpacked size 0, which
// the unpackers read as not packed: callers keep an empty file empty.
size_t PACK_compress(const void *data, size_t size, void *out, size_t capacity);
