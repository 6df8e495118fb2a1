// Sound banks and the tagged parameter format.
//
// A bank is an image in the caller's memory holding numbered sounds; each
// sound is a list of regions in the tagged parameter format. The library
// reads a registered image in place and never copies it. An image is
// registered only after a check of every offset, length and table in it
// against its size, so that playing it never reads outside it.
//
// Image (little-endian): +0 u32 non-zero; +6 u16 sound count N; +20 N u32
// sound offsets, each counted from its own offset word (0 = no sound). A
// sound: 4 bytes not read, then its regions.
//
// Tagged format: 252 filler; 253 marker; 254 end of region (another
// follows); 255 end of sound; any other byte is a tag, then a length byte
// (255: a 4-byte big-endian length follows), then the payload. Payloads of
// 1..4 bytes are also read as a big-endian integer, 1..3 bytes sign-extended.
#pragma once

#include <cstddef>
#include <cstdint>

// Tags of a region.
enum {
    SND_TAG_LOWKEY = 1, SND_TAG_HIGHKEY = 2, SND_TAG_LOWVEL = 3, SND_TAG_HIGHVEL = 4,
    SND_TAG_PRIORITY = 6, SND_TAG_ROOTKEY = 7, SND_TAG_RELEASE = 8, SND_TAG_ENVPOINTS = 9,
    SND_TAG_BENDRANGE = 10, SND_TAG_PAN = 12, SND_TAG_RANDPAN = 13, SND_TAG_LEVEL = 14,
    SND_TAG_RANDLEVEL = 15, SND_TAG_FINETUNE = 16, SND_TAG_RANDPITCH = 17, SND_TAG_VOLCURVE = 18,
    SND_TAG_SEND = 19, SND_TAG_EXTRA = 20, SND_TAG_BENDCURVE = 23, SND_TAG_ENVELOPE = 25,
    SND_TAG_ENVLEVEL = 28, SND_TAG_VOLLFO = 29, SND_TAG_VOLLFOLEN = 30, SND_TAG_VOLLFORAND = 31,
    SND_TAG_PITCHLFO = 32, SND_TAG_PITCHLFOLEN = 33, SND_TAG_PITCHLFODEPTH = 34,
    SND_TAG_PITCHLFORAND = 35, SND_TAG_SOUNDRANDPITCH = 36, SND_TAG_SPARE37 = 37,
    SND_TAG_SPARE128 = 128, SND_TAG_CHANNELS = 130, SND_TAG_RATE = 132, SND_TAG_COUNT = 133,
    SND_TAG_LOOPSTART = 134, SND_TAG_LOOPEND = 135, SND_TAG_DATA0 = 136, SND_TAG_DATA1 = 137,
    SND_TAG_DATAADDR = 138, SND_TAG_ROUTE = 140, SND_TAG_DATA2 = 148, SND_TAG_DATA3 = 149,
    SND_TAG_CODECTABLE0 = 152, SND_TAG_CHANVALUE0 = 156, SND_TAG_CODEC = 160, SND_TAG_OLDROUTE = 161,
};

// The byte values that are not tags.
enum { SND_ITEM_FILLER = 252, SND_ITEM_MARKER = 253, SND_ITEM_NEXTREGION = 254, SND_ITEM_END = 255 };

// A cursor over a tag stream; end bounds every read.
struct SndCursor {
    const uint8_t *p;
    const uint8_t *end;
};

// One item read by SND_readtag.
struct SndTag {
    int tag;              // tag number, or SND_ITEM_NEXTREGION for a region end
    int64_t value;        // payloads of 1..4 bytes: the big-endian value
    const uint8_t *payload;
    uint32_t length;
};

// A region of a sound, with every field at its default until a tag sets it.
struct SndRegion {
    uint16_t soundRandomPitch; // 36
    uint8_t spare128;
    uint8_t channels;          // 130, 1
    int16_t fineTune;          // 16
    int16_t randomPitch;       // 17
    uint8_t lowKey, highKey;   // 1, 2: 0, 127
    uint8_t lowVelocity, highVelocity; // 3, 4: 0, 127
    uint8_t priority;          // 6
    uint8_t rootKey;           // 7, 60
    int8_t releasePoint;       // 8, -1
    uint8_t envelopePoints;    // 9, 1
    uint8_t bendRange;         // 10, semitones
    uint8_t pan;               // 12, 64
    uint8_t randomPan;         // 13
    uint8_t codec;             // 160, 10
    uint8_t level;             // 14, 127
    uint8_t randomLevel;       // 15
    uint8_t send;              // 19
    uint8_t extraCount;        // tag-20 entries kept (at most 4)
    const uint8_t *extra[4];
    uint32_t extraLength[4];
    uint16_t route;            // 140, or 161 mapped
    uint8_t envelopeLevel;     // 28, 127
    uint8_t volumeLfoLength;   // 30
    uint8_t volumeLfoRandom;   // 31
    uint8_t pitchLfoLength;    // 33
    uint8_t pitchLfoRandom;    // 35
    uint8_t spare37;           // 37, 1
    const uint8_t *volumeCurve;  // 18: 128 bytes
    const uint8_t *bendCurve;    // 23: 128 bytes
    const uint8_t *envelope;     // 25: points of {s32 ticks, s32 level}; the built-in one otherwise
    const int8_t *volumeLfo;     // 29
    const int8_t *pitchLfo;      // 32
    int16_t pitchLfoDepth;     // 34, cents per 64 steps
    uint16_t rate;             // 132, 22050
    int32_t sampleCount;       // 133
    int32_t loopStart;         // 134, -1
    int32_t loopEnd;           // 135, -1
    const uint8_t *dataAddress; // 138
    int32_t dataOffset[4];     // 136, 137, 148, 149: from the image start
    const uint8_t *codecTable[4]; // 152..155
    uint16_t codecTableLength[4];
    int32_t channelValue[4];   // 156..159
    const uint8_t *start;      // where this region starts in the image
    // Which of the tags 140 and 161 were present (for the route mapping).
    uint8_t haveRoute, haveOldRoute;
    uint16_t oldRoute;
};

// The built-in envelope: one point that holds at full level.
extern const uint8_t SND_defaultenvelope[8];

struct SndBankSlot {
    const uint8_t *image;   // null = free
    size_t size;
    uint8_t busy;           // set while SND_loadbank walks the image
};

// Reads one item; 0 at the end of the sound (255), 1 for an item (tag
// SND_ITEM_NEXTREGION for a region end), -1 when the stream runs past its end.
int SND_readtag(SndCursor *cursor, SndTag *tag);
// Parses one region into a region record that starts with every default;
// 1 when another region follows, 0 at the end of the sound, -1 on a
// stream that runs past its end.
int SND_parseregion(SndCursor *cursor, SndRegion *region);
// Defaults of a region record.
void SND_defaultregion(SndRegion *region);

// Registers an image of size bytes in the first free bank slot and writes
// the slot to *handle. -10 not started, -9 no free slot, -8 an image that
// does not hold what it says (not registered). Returns 8.
int SND_loadbank(int *handle, const void *image, size_t size);
// Unloads a bank (-1: every bank): stops its voices, empties the slot.
int SND_unloadbank(int bank);
// Sound i of an image: the start of its data, or null.
const uint8_t *SND_banksound(const void *image, int i);
// The same within a bank slot (null for a bad slot or sound).
const uint8_t *SND_slotsound(int bank, int i, SndCursor *cursor);
int SND_checkbank(int slot);
// Checks an image: 0 when every sound, region, table and sample lies within
// size bytes; -8 otherwise. With why non-null, a short reason is written.
int SND_validatebank(const void *image, size_t size, const char **why);
// Bytes of sample data of count samples of a codec (0 when unknown).
int64_t SND_databytes(int codec, int64_t count);

// Route matching: the next active route from *cursor that a region with
// route flags flags and channels channels may use; 0 when none is left.
int SND_nextroute(int *cursor, int flags, int channels);
