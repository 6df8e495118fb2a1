// The match-audio tuning block.
#include "commentary/tuning.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "commentary/aiaud.h"
#include "sound/audcrd.h"
#include "sound/audsys.h"

#include <cstring>

using namespace bytes;

namespace {

// Keeps the match-audio settings in one little-endian byte block that this table describes by
// offset, width and count. The defaults are written through the table, a loaded file replaces the
// block whole, and the sound mix then changes selected values in place. Readers go through
// ensureBlock, so they get defaults if nothing was loaded. Loading has to come before adjusting,
// because the copy overwrites every byte.
constexpr AiaudTuningField fields[] = {
    {"chantFirstWait", 0x00, 4, 2, true, "first chant wait before play, min and max ticks"},
    {"chantAfterWait", 0x08, 4, 2, true, "wait after a chant, min and max ticks"},
    {"chantDuration", 0x10, 4, 2, true, "chant duration, min and max"},
    {"chantLengthOpenPlay", 0x18, 4, 2, true, "chant length in open play, min and max"},
    {"chantParameter", 0x20, 4, 2, true, "chant third parameter, min and max"},
    {"chantAfterGoalWait", 0x28, 4, 2, true, "wait for the after-goal chant, min and max"},
    {"chantFinalWait", 0x30, 4, 2, true, "wait for the final chant, min and max"},
    {"chantLengthBeforePlay", 0x38, 4, 2, true, "chant length before play, min and max"},
    {"chantLengthFinal", 0x40, 4, 2, true, "chant length after the final decision, min and max"},
    {"chantVolume", 0x48, 4, 1, true, "chant volume (low 16 bits)"},
    {"shoutInterval", 0x4C, 4, 2, true, "shout interval, min and max ticks"},
    {"unused54", 0x54, 4, 14, false, "not read"},
    {"shoutVolumeHalfway", 0x8C, 2, 2, true, "shout volume bounds with the ball on the halfway line"},
    {"shoutVolumeGoalLine", 0x90, 2, 2, true, "shout volume bounds with the ball on a goal line"},
    {"shoutPercent", 0x94, 2, 1, true, "shout volume percent"},
    {"unused96", 0x96, 2, 1, false, "not read"},
    {"shoutPan", 0x98, 4, 1, true, "shout pan range (low 16 bits, signed)"},
    {"crowdModelLevel", 0x9C, 2, 1, true, "crowd-model level"},
    {"crowdLevelMiddle", 0x9E, 1, 2, true, "crowd level at the halfway and goal lines, middle; the duck's bounds"},
    {"crowdLevelTouchline", 0xA0, 1, 2, true, "crowd level at the halfway and goal lines, touchline"},
    {"unusedA2", 0xA2, 2, 1, false, "not read"},
    {"reactionVolume", 0xA4, 2, 16, true, "volume of crowd reaction 0..15"},
    {"reactionMaster", 0xC4, 2, 1, true, "crowd reaction master percent"},
    {"unusedC6", 0xC6, 1, 74, false, "not read"},
    {"kickShort", 0x110, 4, 3, true, "kick-distance thresholds, short kicks and kick kind 2"},
    {"kickLong", 0x11C, 4, 3, true, "kick-distance thresholds, long kicks"},
    {"ballHeight", 0x128, 4, 3, true, "ball-height references of effect sounds 0, 1, 2"},
    {"ballHeightB", 0x134, 4, 2, true, "ball-height references of effect sounds 17, 18"},
    {"distanceVolume", 0x13C, 2, 2, true, "volume far (2496 units and beyond), then near (distance 0)"},
    {"unused140", 0x140, 2, 3, false, "not read"},
    {"effectVolume", 0x146, 2, 55, true, "volume of effect sound and crowd event 0..54"},
    {"effectsMaster", 0x1B4, 4, 1, true, "effects master percent (low 16 bits)"},
    {"cueVolume", 0x1B8, 4, 1, true, "music cue volume (low 16 bits)"},
};

// The defaults, field by field in the order above.
const uint32_t defaults[] = {
    480, 1200, 600, 1500, 240, 420, 480, 900, 540, 840, 240, 480, 120, 300, 540, 900, 1080, 1500, // chants
    85,                                                                                           // chantVolume
    60, 240,                                                                                      // shoutInterval
    60, 300, 60, 300, 180, 360, 180, 360, 120, 480, 120, 480, 180, 480,                           // unused54
    30, 60, 60, 100, 70, 10, 75, 70,                                                              // shouts, model
    25, 100, 40, 80, 0,                                                                           // crowd levels
    70, 70, 80, 80, 70, 90, 90, 70, 100, 85, 80, 80, 85, 100, 100, 80,                            // reactions
    100,                                                                                          // reactionMaster
    // unusedC6: 74 bytes, the last nine 0
    16, 16, 16, 16, 16, 16, 0, 0, 3, 3, 3, 6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 6, 3, 3,
    3, 6, 6, 3, 3, 3, 3, 3, 3, 0, 0, 6, 3, 6, 6, 6, 6, 3, 6, 3, 6, 1, 1, 1, 1, 1, 1, 1, 3, 3, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0,
    720, 480, 0, 1680, 960, 0, 96, 48, 0, 32, 0, // kicks, ball heights
    25, 100,                                     // distanceVolume: far, near
    90, 69, 80,                                  // unused140
    70, 70, 82, 90, 84, 73, 76, 90, 90, 43, 43, 43, 43, 43, 43, 43, 43, 100, 100, 78, 84, 72, 80, 75, 90, 75, 90,
    90, 80, 80, 80, 80, 80, 65, 85, 85, 70, 70, 70, 70, 70, 70, 90, 65, 75, 90, 80, 80, 80, 80, 80, 80, 80, 50, 50,
    90, 70, // effectsMaster, cueVolume
};

constexpr int fieldCount = (int)(sizeof fields / sizeof fields[0]);

// Counts single values, not fields: a min and max pair adds 2.
constexpr int valueCount()
{
    int n = 0;
    for (const AiaudTuningField &f : fields)
        n += f.count;
    return n;
}
// AIAUD_defaultTuning walks defaults with one running index and no bounds test. This check stops a
// changed count from shifting later values or reading past the array.
static_assert(valueCount() == (int)(sizeof defaults / sizeof defaults[0]), "a default for every value");

// Each field must start where the one before it ended: chantVolume at 0x48 takes 4 bytes, so
// shoutInterval starts at 0x4C. The last field ends at 0x1BC, which makes the block 444 bytes.
// Fields must stay in offset order, and unread gaps need an entry too.
constexpr bool fieldsCoverBlock()
{
    int at = 0;
    for (const AiaudTuningField &f : fields) {
        if (f.offset != at)
            return false;
        at += f.width * f.count;
    }
    return at == AIAUD_TUNING_BYTES;
}
static_assert(fieldsCoverBlock(), "the fields cover the block without a gap");

uint8_t block[AIAUD_TUNING_BYTES];
// Becomes true once the block has contents. From then on ensureBlock leaves it alone, so loaded or
// edited values are not replaced by defaults.
bool blockSet = false;

void ensureBlock()
{
    if (!blockSet) {
        AIAUD_defaultTuning(block);
        blockSet = true;
    }
}

// A 16-bit field raised by add and held at 100.
void raise16(uint8_t *b, int offset, int add)
{
    // The sum is cut to 16 bits before the limit is applied: 70 + 30 gives 100 and 90 + 30 is held
    // at 100. On a 4-byte field this changes the low half and leaves the high half as it was.
    uint16_t v = (uint16_t)(getLE16(b + offset) + add);
    putLE16(b + offset, v > 100 ? 100 : v);
}

} // namespace

const AiaudTuningField *AIAUD_tuningFields(int *count)
{
    // A null count is allowed for callers that want just the table.
    if (count)
        *count = fieldCount;
    return fields;
}

const AiaudTuningField *AIAUD_findTuningField(const char *name)
{
    // The match is exact, including case. A null name matches nothing and gives nullptr, as an
    // unknown name does.
    for (const AiaudTuningField &f : fields)
        if (name && std::strcmp(f.name, name) == 0)
            return &f;
    return nullptr;
}

uint32_t AIAUD_fieldValue(const uint8_t *b, const AiaudTuningField *f, int i)
{
    // The index i is not checked here, so callers keep it below f->count; a larger one would land
    // in the next field.
    const uint8_t *p = b + f->offset + f->width * i;
    // Narrow values come back zero-extended. A signed field such as shoutPan has to be cast by its
    // reader.
    return f->width == 1 ? *p : f->width == 2 ? getLE16(p) : getLE32(p);
}

void AIAUD_setFieldValue(uint8_t *b, const AiaudTuningField *f, int i, uint32_t value)
{
    // Values too large for the width lose their high bits: 300 written to a 1-byte field is stored
    // as 44.
    uint8_t *p = b + f->offset + f->width * i;
    if (f->width == 1)
        *p = (uint8_t)value;
    else if (f->width == 2)
        putLE16(p, (uint16_t)value);
    else
        putLE32(p, value);
}

void AIAUD_defaultTuning(uint8_t b[AIAUD_TUNING_BYTES])
{
    std::memset(b, 0, AIAUD_TUNING_BYTES);
    // k runs on across fields and is not reset: 480 and 1200 fill chantFirstWait at 0x00 and 0x04,
    // then 600 opens chantAfterWait at 0x08.
    int k = 0;
    for (const AiaudTuningField &f : fields)
        for (int i = 0; i < f.count; i++)
            AIAUD_setFieldValue(b, &f, i, defaults[k++]);
}

void AIAUD_adjustTuning(uint8_t b[AIAUD_TUNING_BYTES], int soundMix)
{
    // Mix 1 stores fixed values, so the result for these settings does not depend on what the
    // block held, and repeating it changes nothing.
    if (soundMix == 1) {
        putLE16(b + TUNING_CROWD_MODEL_LEVEL, 25);
        putLE32(b + TUNING_EFFECTS_MASTER, 95);
        putLE16(b + TUNING_SHOUT_PERCENT, 80);
        putLE32(b + TUNING_CHANT_VOLUME, 20);
        putLE16(b + TUNING_REACTION_MASTER, 50);
        putLE32(b + TUNING_CUE_VOLUME, 50);
        // Reaction volumes are 2 bytes each, so reaction 13 lies 26 bytes into the list.
        putLE16(b + TUNING_REACTION_VOLUME + 2 * 13, 80);
        putLE16(b + TUNING_REACTION_VOLUME + 2 * 14, 50);
        return;
    }
    // These steps are relative to the current contents, so they belong on a block that has not
    // been adjusted yet: a default effects master of 90 becomes 95, and a second pass would make
    // it 100.
    raise16(b, TUNING_EFFECTS_MASTER, 5);
    raise16(b, TUNING_SHOUT_PERCENT, 30);
    raise16(b, TUNING_CHANT_VOLUME, 15);
    putLE32(b + TUNING_CUE_VOLUME, 70);
    raise16(b, TUNING_REACTION_MASTER, 12);
    raise16(b, TUNING_REACTION_VOLUME + 2 * 13, 25);
    putLE16(b + TUNING_REACTION_VOLUME + 2 * 14, 75);
    raise16(b, TUNING_REACTION_VOLUME + 2 * 15, 25);
    // Reaction 9 less 10; a 16-bit result above 100 (a small value gone
    // below 0 too) becomes 0.
    const uint16_t r9 = (uint16_t)(getLE16(b + TUNING_REACTION_VOLUME + 2 * 9) - 10);
    // The default 85 becomes 75. A stored 5 wraps to 65531 and ends as 0, and so does 120, since
    // 110 is still above 100.
    putLE16(b + TUNING_REACTION_VOLUME + 2 * 9, r9 > 100 ? 0 : r9);
    // Single bytes: the halfway and goal-line levels for the middle, then the same two for the
    // touchline. A 16-bit write would spill into the neighbouring level.
    b[TUNING_CROWD_LEVELS + 0] = 10;
    b[TUNING_CROWD_LEVELS + 1] = 100;
    b[TUNING_CROWD_LEVELS + 2] = 10;
    b[TUNING_CROWD_LEVELS + 3] = 80;
    putLE16(b + TUNING_CROWD_MODEL_LEVEL, 100);
}

uint8_t *AIAUD_tuning()
{
    ensureBlock();
    // This is the live block, not a copy, so a write through the pointer shows in the next read by
    // the functions below.
    return block;
}

uint8_t AIAUD_tuning8(int offset)
{
    ensureBlock();
    // An offset outside the block reads as 0, which a caller cannot tell from a stored 0.
    return offset >= 0 && offset < AIAUD_TUNING_BYTES ? block[offset] : 0;
}

uint16_t AIAUD_tuning16(int offset)
{
    ensureBlock();
    // Both bytes have to fit, so the last valid offset is 442; for the 32-bit read below it is
    // 440.
    return offset >= 0 && offset + 2 <= AIAUD_TUNING_BYTES ? getLE16(block + offset) : 0;
}

uint32_t AIAUD_tuning32(int offset)
{
    ensureBlock();
    return offset >= 0 && offset + 4 <= AIAUD_TUNING_BYTES ? getLE32(block + offset) : 0;
}

void AIAUD_resetTuning()
{
    AIAUD_defaultTuning(block);
    // Marks the block as filled so that the next reader does not write the defaults again. No mix
    // adjustment is applied here.
    blockSet = true;
}

const char *AIAUD_tuningName(int soundMix)
{
    return soundMix == 1 ? "audsfx2.w" : "audsfx.w";
}

int AIAUD_loadTuningImage(const uint8_t *data, size_t size, const char *name)
{
    // Done before any early return, so a refused image still leaves usable values. It also sets
    // blockSet, without which the next reader would put the defaults over the copied image.
    ensureBlock();
    if (!data)
        return 0;
    // A short image is refused whole rather than copied in part. A longer one is accepted and its
    // first 444 bytes are used.
    if (size < AIAUD_TUNING_BYTES) {
        PRINT_print(PRINT_SOUND, "%s holds %u bytes, not %d: the tuning stays\n", name ? name : "",
                    (unsigned)size, (int)AIAUD_TUNING_BYTES);
        return 0;
    }
    std::memcpy(block, data, AIAUD_TUNING_BYTES);
    return 1;
}

void AIAUD_loadTuning(void *archive)
{
    ensureBlock();
    const int mix = AIAUD_getSoundMix();
    const char *name = AIAUD_tuningName(mix);
    if (archive) {
        uint32_t size = 0;
        const void *entry = AUDSYS_findInBig(archive, name, &size);
        // An entry missing from the archive passes without a message, and the block keeps its
        // earlier values.
        if (entry)
            AIAUD_loadTuningImage(static_cast<const uint8_t *>(entry), size, name);
    } else {
        int size = 0;
        void *file = AUDSYS_loadFile(name, &size);
        if (file) {
            // A negative size becomes 0 and is refused as too short; cast directly to size_t it
            // would look huge and pass the test.
            AIAUD_loadTuningImage(static_cast<const uint8_t *>(file), size > 0 ? (size_t)size : 0, name);
            // The image has been copied into the block by now, so the file's memory can go whether
            // or not it was accepted.
            MEM_free(file);
        } else {
            PRINT_print(PRINT_SOUND, "Cannot load %s\n", name);
        }
    }
    // Runs even when no image was taken, so the values already in the block are adjusted to the
    // mix as well. It must follow the load, which would otherwise wipe the changes.
    AIAUD_adjustTuning(block, mix);
    AUDCRD_setLoopVolume(mix == 1 ? 25 : 40);
}
