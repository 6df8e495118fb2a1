// Change deltas: the records of a table that differ from the image, written
// as one block (header word, stamp, entries, padding) and applied again once
// the image is bound. The user file and saved games carry them; a language
// change carries the custom names across through them.
//
// Layout (little-endian, at a 4-byte aligned offset): header word (bits
// 24-29 the table index, bits 0-23 the entry count n, bit 30 the bit-plane
// form), the stamp of "group", then the entries: whole records in edit state
// 1 or 2 for "group", "team" and "player"; position and link for "player
// name link"; one pool delta block for a name pool; every record for
// "transfer" and "team manage". A delta occupies ((8 + payload) & ~3) + 4
// bytes, so 4 padding bytes even when 8 + payload is aligned.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
    DB_DELTA_HEADER_BYTES = 8,
    DB_DELTA_BITPLANE = 1u << 30,
    DB_DELTA_POSITIONS = 20000, // positions the change bitmap holds
};

// Marks in bitmap (bit i of byte i / 8; may be null) the positions of the
// records that belong in the table's delta; returns their number and stores
// their byte size (byteCount may be null). Lists, undo twins, statistics
// and read-only tables give 0.
int DB_markChanged(int table, uint8_t *bitmap, int *byteCount);
// The bytes the table's delta takes, padding included; 0 for a read-only
// table.
int DB_deltaSize(int table);
// Commits the table and writes its delta at out, which has room for room
// bytes (at least DB_deltaSize). Returns the padded size (8 for a delta
// without entries, whose 4 padding bytes are written as zeros too); 0 for a
// read-only table or too little room.
int DB_writeDelta(int table, uint8_t *out, int room);
// Checks a delta of at most size bytes against the table as it stands
// (its table index, entry count against the table's capacity and custom
// capacity, entries inside the block, link positions, pool strings, created
// records in id order behind the table's last id). 1 when it may be applied.
// why (may be null) gets the reason of a refusal.
int DB_checkDelta(int table, const uint8_t *delta, size_t size, const char **why);
// Applies a delta that DB_checkDelta accepts, then commits the table; 0,
// with nothing applied, for a read-only table or a refused delta. An entry
// in state 1 whose id the table lacks is passed over.
int DB_applyDelta(int table, const uint8_t *delta, size_t size);
// Commits the table and returns a new block tagged "temp db" holding its
// delta (its size in *size); null when memory is short.
uint8_t *DB_saveTableDelta(int table, int *size);
// Commits the table and applies the delta.
int DB_restoreTableDelta(int table, const uint8_t *delta, size_t size);
// Empties "transfer" and "team manage", drops the user's groups, teams and
// players and binds the two images again. 1 when both bound.
int DB_reload(const uint8_t *mainImage, size_t mainSize, const uint8_t *nameFile, size_t nameSize);
