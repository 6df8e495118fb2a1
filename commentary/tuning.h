// The match-audio tuning block: 444 bytes, little-endian, no header, that
// steer the crowd and effect behaviour of the commentary director (chant
// timings, shout volumes, crowd levels by ball position, reaction and
// effect volumes, distance attenuation, kick-sound thresholds, master
// percentages). A built-in copy holds the defaults; at the match's audio
// start the file "audsfx.w" (or "audsfx2.w" in sound mix 1) replaces it,
// and a few fields are then adjusted for the sound mix.
#pragma once

#include <cstddef>
#include <cstdint>

enum { AIAUD_TUNING_BYTES = 444 };

// Offsets of the fields the program reads by name.
enum {
    TUNING_CHANT_VOLUME = 0x48,
    TUNING_SHOUT_PERCENT = 0x94,
    TUNING_CROWD_MODEL_LEVEL = 0x9C,
    TUNING_CROWD_LEVELS = 0x9E, // four bytes: middle halfway, middle goal line, touchline halfway, goal line
    TUNING_REACTION_VOLUME = 0xA4, // 16 x 16-bit
    TUNING_REACTION_MASTER = 0xC4,
    TUNING_BALL_HEIGHT = 0x128, // 3 x 32-bit
    TUNING_DISTANCE_VOLUME = 0x13C,
    TUNING_EFFECT_VOLUME = 0x146, // 55 x 16-bit
    TUNING_EFFECTS_MASTER = 0x1B4,
    TUNING_CUE_VOLUME = 0x1B8,
};

// One named field of the block: count values of width bytes from offset.
struct AiaudTuningField {
    const char *name;
    uint16_t offset;
    uint8_t width; // 1, 2 or 4
    uint8_t count;
    bool read;     // false: carried in the file, ignored by the program
    const char *meaning;
};
// The fields in offset order, covering the block without a gap; the count.
const AiaudTuningField *AIAUD_tuningFields(int *count);
// The field of a name, null when none.
const AiaudTuningField *AIAUD_findTuningField(const char *name);
// Value i of a field in a block, and its store.
uint32_t AIAUD_fieldValue(const uint8_t *block, const AiaudTuningField *field, int i);
void AIAUD_setFieldValue(uint8_t *block, const AiaudTuningField *field, int i, uint32_t value);

// The built-in defaults.
void AIAUD_defaultTuning(uint8_t block[AIAUD_TUNING_BYTES]);
// The sound-mix adjustments applied to a block (no crowd-loop call).
void AIAUD_adjustTuning(uint8_t block[AIAUD_TUNING_BYTES], int soundMix);

// The director's block.
uint8_t *AIAUD_tuning();
uint8_t AIAUD_tuning8(int offset);
uint16_t AIAUD_tuning16(int offset);
uint32_t AIAUD_tuning32(int offset);
// Back to the built-in defaults (before any load).
void AIAUD_resetTuning();
// The tuning file's name for a sound mix: "audsfx2.w" for mix 1, else
// "audsfx.w".
const char *AIAUD_tuningName(int soundMix);
// Loads the block from an archive image's entry (none: from the file in
// data\audio) and applies the sound-mix adjustments. At most 444 bytes are
// taken; a missing or short entry or file leaves the block as it was,
// with a message on the sound channel.
void AIAUD_loadTuning(void *archive);
// The same from a memory image of the file (tests and tools); 1 when it
// replaced the block.
int AIAUD_loadTuningImage(const uint8_t *data, size_t size, const char *name);
