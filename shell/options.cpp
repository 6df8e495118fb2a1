// The match settings record: its two copies, defaults, copying, the derived
// values and the one-field accessors.
#include "shell/options.h"

#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "match/rng.h"
#include "shell/display.h"
#include "shell/pads.h"

#include <cctype>
#include <cstring>

namespace {

// The settings live in two fixed-size byte records. OPTIONS_commitToMatch copies the front-end
// record whole over the in-game one and derives again there, and selector decides which of the two
// OPTIONS_getCurrent hands out. Each record holds the stored choices and, in separate bytes, the
// values derived from them, so writing a choice has to be followed by the derivation that belongs
// to it.
GameOptions inGameCopy;
GameOptions frontEndCopy;
uint8_t selector;          // 1: the in-game copy is current
uint8_t languageDefault;   // language put into new records
// OPTIONS_init does not touch this, so a language set before it stays in force. It is read each
// time a default is looked up; records already filled do not change with it.
int32_t startupLanguage;   // 3, 4 and 11 change audio and display defaults
int32_t frontEndStarted;

// Indexed by OPT_HALF_LENGTH; the default choice 1 gives 4 minutes. OPTIONS_setHalfMinutes
// searches it backwards, from minutes to index.
const int8_t halfMinutesTable[7] = {2, 4, 6, 8, 10, 20, 45};
// Indexed by OPT_SUBSTITUTIONS. OPTIONS_validate accepts exactly these three values as a derived
// maximum, so a changed entry has to be changed there too.
const int8_t maxSubstitutionsTable[3] = {3, 5, 99};
// Function values of the ten stored key pairs when their key is 0: stored
// pair i is the controls service's key pair i (buttons 0..7 and 9; button 8,
// the start button, has no key); the tenth has no counterpart and no
// function.
const int32_t defaultKeyValues[OPTIONS_KEY_PAIRS] = {1, 2, 4, 8, 16, 32, 64, 128, 512, 0};
// Stored in this byte order at the head of a record and again in its copy. OPTIONS_getMagic reads
// little-endian, so it returns 0x4B41564F for it.
const char magic[4] = {'O', 'V', 'A', 'K'};

// Game mode → {mode class, sub-class}.
const int8_t modeClassTable[37][2] = {
    {7, 4}, {2, 4}, {0, 4}, {6, 4}, {1, 4}, {7, 4}, {7, 4}, {5, 1}, {5, 0}, {5, 3},   // 0..9
    {5, 2}, {5, 2}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {3, 4}, {7, 4}, {5, 3},   // 10..19
    {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3},   // 20..29
    {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 0}, {5, 1},                           // 30..36
};

// Sign-extends the byte: a stored 0xFF reads as -1, which the range checks see as below zero.
inline int getS8(const GameOptions *r, int offset) { return (int8_t)r->bytes[offset]; }
// For bytes that run over 0..255, such as the language and the state bytes.
inline int getU8(const GameOptions *r, int offset) { return r->bytes[offset]; }
// Keeps the low byte only: 300 is stored as 44, and 200 comes back from getS8 as -56. A field read
// as signed therefore has to stay within -128..127.
inline void put8(GameOptions *r, int offset, int value) { r->bytes[offset] = (uint8_t)value; }

// The default of a defaulted field; some follow the start-up language.
int fieldDefault(int offset)
{
    const bool lang11 = startupLanguage == 11;
    // Also the fallback for a stored value out of range, in choiceOf and OPTIONS_validate.
    // defaultRange asks for every offset of a range, so a byte without a case here is set to 0.
    switch (offset) {
    case OPT_LANGUAGE: return languageDefault;
    case OPT_HALF_LENGTH: return 1;
    // Choice 2 is the random one, as it is for the time of day; stadium choice 5 is random too. A
    // record with the defaults therefore draws all three.
    case OPT_WEATHER: return 2;
    case OPT_SUBSTITUTIONS: return 0;
    case OPT_STOP_CLOCK: return 0;
    case OPT_FATIGUE: return 1;
    case OPT_TIME_OF_DAY: return 2;
    case OPT_KIT_CHOICE: return 1;
    case OPT_STADIUM: return 5;
    case OPT_DIFFICULTY: return 0;
    case OPT_GAME_SPEED: return 1;
    case OPT_RANDOM_STRICTNESS: return 0;
    // A step of ten percent each: 5 becomes 50 in resolveStrictness.
    case OPT_REFEREE_STRICTNESS: return 5;
    case OPT_BOOKINGS:
    case OPT_OFFSIDES:
    case OPT_INJURIES:
    case OPT_DEVICE_OPTION:
    case OPT_COACH_ADVICE: return 1;
    case OPT_CAMERA: return 0;
    case OPT_AUTO_REPLAY:
    case OPT_CUT_SCENES:
    case OPT_TIME_DISPLAY:
    case OPT_SCORE_DISPLAY:
    case OPT_SCENE_WORD: return 1;
    case OPT_FIXED_CLOCK: return lang11 ? 1 : 0;
    case OPT_INDICATORS: return 1;
    case OPT_PLAYER_LABELS: return lang11 ? 1 : 0;
    case OPT_MUSIC_VOLUME:
    case OPT_CATEGORY7_VOLUME: return 7;
    case OPT_SFX_MIX: return lang11 ? 2 : 0;
    case OPT_COMMENTARY_VOLUME:
        // Languages 3 and 11 start at 9, language 4 at 7, the others at 8.
        if (startupLanguage == 3 || lang11)
            return 9;
        return startupLanguage == 4 ? 7 : 8;
    case OPT_CROWD_VOLUME: return 8;
    case OPT_EFFECTS_VOLUME: return 5;
    case OPT_MATCH_MUSIC_VOLUME: return 0;
    case OPT_GAME_MODE: return 0;
    case OPT_GOLDEN_GOALS: return 0;
    case OPT_RESERVED1: return 1;
    case OPT_RESERVED2: return 0;
    case OPT_TIE_BREAK: return 1;
    case OPT_RESERVED4: return 0;
    case OPT_RESERVED3: return 1;
    case OPT_COMPETITION_CODE: return 21;
    case OPT_COMPETITION_TIER: return 5;
    case OPT_ROUND_KIND: return 8;
    case OPT_LEG: return 3;
    case OPT_FIXTURE_POSITION: return 3;
    case OPT_PREV_ROUND_KIND: return 8;
    case OPT_CONTEXT_NUMBER: return 0;
    case OPT_CONTEXT_KIND: return 3;
    case OPT_CONTEXT_MARK: return 3;
    case OPT_KICK_ASSIST: return 2;
    case OPT_LOB_ASSIST: return 1;
    case OPT_POWER_BAR_SPEED: return 5;
    case OPT_PASS_INDICATOR: return 2;
    case OPT_CROSS_RUNS:
    case OPT_POWER_BAR:
    case OPT_HUD: return 1;
    // In OPTIONS_setDefaults the render quality's 50 is replaced at once by GAME_setRenderQuality.
    // It stands when OPTIONS_validate resets a quality outside 0..100.
    case OPT_RENDER_QUALITY:
    case OPT_BRIGHTNESS: return 50;
    default: return 0;
    }
}

// Choices with a closed range: what the menus offer and what the tables
// they index hold. A value outside reads as the field's default.
struct ChoiceRange {
    int offset;
    int low;
    int high;
};
// OPTIONS_validate walks this table. The calls of choiceOf repeat the same limits for the fields
// they read, so a range has to change in both places, along with any table the choice indexes. A
// field not listed here is not checked by that walk.
const ChoiceRange choiceRanges[] = {
    {OPT_LANGUAGE, 0, 13},
    {OPT_HALF_LENGTH, 0, 6},
    {OPT_WEATHER, 0, 2},
    {OPT_SUBSTITUTIONS, 0, 2},
    {OPT_TIME_OF_DAY, 0, 2},
    {OPT_STADIUM, 0, 127},          // above 5 stands for stadium 0
    {OPT_DIFFICULTY, 0, 2},
    {OPT_GAME_SPEED, 0, 3},
    {OPT_REFEREE_STRICTNESS, 0, 10},
    {OPT_CAMERA, 0, 7},
    {OPT_AUTO_REPLAY, 0, 2},
    {OPT_MUSIC_VOLUME, 0, 10},
    {OPT_CATEGORY7_VOLUME, 0, 10},
    {OPT_SFX_MIX, 0, 3},
    {OPT_COMMENTARY_VOLUME, 0, 10},
    {OPT_CROWD_VOLUME, 0, 10},
    {OPT_EFFECTS_VOLUME, 0, 10},
    {OPT_MATCH_MUSIC_VOLUME, 0, 10},
    {OPT_GAME_MODE, 0, 36},
    {OPT_LEG, 0, 3},
    {OPT_FIXTURE_POSITION, 0, 3},
    {OPT_KICK_ASSIST, 0, 2},
    {OPT_LOB_ASSIST, 0, 1},
    {OPT_POWER_BAR_SPEED, 0, 10},
    {OPT_PASS_INDICATOR, 0, 3},
    {OPT_RENDER_QUALITY, 0, 100},
    {OPT_BRIGHTNESS, 0, 100},
};

// A choice as the derived values use it: the stored value when it lies in
// its range, else the field's default.
int choiceOf(const GameOptions *r, int offset, int low, int high)
{
    int v = offset == OPT_LANGUAGE ? getU8(r, offset) : getS8(r, offset);
    // The stored byte stays as it is; only the value used is replaced. Writing the default back is
    // left to OPTIONS_validate.
    return v >= low && v <= high ? v : fieldDefault(offset);
}

// The range check keeps the index inside the seven entries: a stored 9 reads as the default 1,
// which gives 4 minutes.
int halfMinutesOf(const GameOptions *r) { return halfMinutesTable[choiceOf(r, OPT_HALF_LENGTH, 0, 6)]; }
int maxSubstitutionsOf(const GameOptions *r) { return maxSubstitutionsTable[choiceOf(r, OPT_SUBSTITUTIONS, 0, 2)]; }

// A game mode outside 0..36 leaves the class and sub-class bytes as they were. Mode 17, for
// example, gives class 3 and sub-class 4.
void applyModeClass(GameOptions *r)
{
    int modeClass, subClass;
    if (OPTIONS_modeClassOf(getS8(r, OPT_GAME_MODE), &modeClass, &subClass)) {
        put8(r, OPT_MODE_CLASS, modeClass);
        put8(r, OPT_MODE_SUBCLASS, subClass);
    }
}

// Random weather: r mod 9 is rain for 7 and 8.
void resolveWeather(GameOptions *r)
{
    // The choice byte keeps its 2 and the result goes to a byte of its own, so the setting still
    // reads as random afterwards. A random number is used up only when the choice is 2, and every
    // further call with 2 draws again.
    int choice = choiceOf(r, OPT_WEATHER, 0, 2);
    if (choice == 2)
        choice = RNG_next() % 9 >= 7 ? 1 : 0;
    put8(r, OPT_MATCH_WEATHER, choice);
}

// Random time of day: r mod 9 is night for 6, 7 and 8.
void resolveTimeOfDay(GameOptions *r)
{
    // Works like resolveWeather, but with three chances in nine for night instead of two for rain.
    int choice = choiceOf(r, OPT_TIME_OF_DAY, 0, 2);
    if (choice == 2)
        choice = RNG_next() % 9 >= 6 ? 1 : 0;
    put8(r, OPT_MATCH_TIME_OF_DAY, choice);
}

void resolveStrictness(GameOptions *r)
{
    int percent;
    // A set random flag wins over the stored strictness and draws 50, 60, 70, 80 or 90 percent.
    // Without it a stored 7 gives 70.
    if (getS8(r, OPT_RANDOM_STRICTNESS) != 0)
        percent = (int)(RNG_next() % 5 + 5) * 10;
    else
        percent = choiceOf(r, OPT_REFEREE_STRICTNESS, 0, 10) * 10;
    put8(r, OPT_STRICTNESS_PERCENT, percent);
}

// Stadium choice 5 is random over 0..4; above 5 is stadium 0.
void resolveStadium(GameOptions *r)
{
    // The upper limit is the largest signed byte, so only negative values fall back to the
    // default, which is 5 and therefore random. A stored 7 passes the check and becomes stadium 0.
    int choice = choiceOf(r, OPT_STADIUM, 0, 127);
    int stadium = choice == 5 ? (int)(RNG_next() % 5) : choice > 5 ? 0 : choice;
    put8(r, OPT_MATCH_STADIUM, stadium);
}

void resolveEffectiveMix(GameOptions *r)
{
    // In game mode 4 the mix is 1 whatever the player chose; the choice itself stays stored.
    int mix = getS8(r, OPT_GAME_MODE) == 4 ? 1 : choiceOf(r, OPT_SFX_MIX, 0, 3);
    put8(r, OPT_EFFECTIVE_SFX_MIX, mix);
}

// A pair takes eight bytes, the key in the first four and its function in the last four, so pair 3
// starts 24 bytes into the block. The index is not checked here; callers must keep it below
// OPTIONS_KEY_PAIRS.
void putKeyPair(GameOptions *r, int i, int32_t key, int32_t value)
{
    bytes::putLE32(r->bytes + OPT_KEY_PAIRS + 8 * i, (uint32_t)key);
    bytes::putLE32(r->bytes + OPT_KEY_PAIRS + 8 * i + 4, (uint32_t)value);
}

// The key assignments are rebuilt from the current copy (whatever record is
// being defaulted), written back, and handed to the controls service.
void rebuildKeyAssignments(GameOptions *record)
{
    GameOptions *current = OPTIONS_getCurrent();
    // The pairs are settled in local arrays first. The service writes into the current copy while
    // it takes them, and must not change those still to be handed over.
    int32_t keys[OPTIONS_KEY_PAIRS], values[OPTIONS_KEY_PAIRS];
    for (int i = 0; i < OPTIONS_KEY_PAIRS; i++) {
        const uint8_t *p = current->bytes + OPT_KEY_PAIRS + 8 * i;
        int32_t key = (int32_t)bytes::getLE32(p);
        int32_t value = (int32_t)bytes::getLE32(p + 4);
        // Key 0 means the built-in key, and its function follows from the position: pair 4 always
        // gets 16. A key of -1 passes through with whatever function it has.
        if (key == 0) {
            value = defaultKeyValues[i];
        } else if (key != -1 && value <= 0) {
            // A key without a usable function: the pair goes back to its
            // built-in key rather than stealing a key for nothing.
            key = 0;
            value = defaultKeyValues[i];
        }
        keys[i] = key;
        values[i] = value;
    }
    // Both records get the settled pairs before the service is called, so the block is already
    // complete and marked as set when the service starts to store into the current copy.
    for (int i = 0; i < OPTIONS_KEY_PAIRS; i++) {
        putKeyPair(current, i, keys[i], values[i]);
        if (record != current)
            putKeyPair(record, i, keys[i], values[i]);
    }
    put8(current, OPT_KEY_BLOCK_SET, 1);
    if (record != current)
        put8(record, OPT_KEY_BLOCK_SET, 1);
    // The service stores its pairs back into the current copy as it takes
    // each one; the record being defaulted gets the same outcome.
    for (int i = 0; i < OPTIONS_KEY_PAIRS; i++)
        PADS_setKey(keys[i], values[i]);
    if (record != current)
        std::memcpy(record->bytes + OPT_KEY_PAIRS, current->bytes + OPT_KEY_PAIRS, 8 * OPTIONS_KEY_PAIRS);
}

// Both ends are included. The walk goes byte by byte over neighbouring offsets, so moving a field
// in the record layout changes which group resets it.
void defaultRange(GameOptions *r, int first, int last)
{
    for (int offset = first; offset <= last; offset++)
        put8(r, offset, fieldDefault(offset));
}

void defaultGroup(GameOptions *r, int group)
{
    // Takes a single group, not a mask: two groups combined match no case and nothing is reset.
    switch (group) {
    case OPTIONS_GROUP_MATCH: defaultRange(r, OPT_LANGUAGE, OPT_STADIUM); break;
    case OPTIONS_GROUP_RULES: defaultRange(r, OPT_DIFFICULTY, OPT_COACH_ADVICE); break;
    case OPTIONS_GROUP_PRESENTATION: defaultRange(r, OPT_CAMERA, OPT_CAMERA + 9); break;
    case OPTIONS_GROUP_AUDIO: defaultRange(r, OPT_MUSIC_VOLUME, OPT_MATCH_MUSIC_VOLUME); break;
    // The same 18 bytes in length as the range 86..103 that OPTIONS_copy moves for this group.
    case OPTIONS_GROUP_SPARE: std::memset(r->bytes + OPT_SPARE_BLOCK, 0, 18); break;
    case OPTIONS_GROUP_CONTEXT:
        // The game mode and the speech kind are not defaulted.
        defaultRange(r, OPT_GOLDEN_GOALS, OPT_CONTEXT_NUMBER);
        defaultRange(r, OPT_CONTEXT_KIND, OPT_CONTEXT_MARK);
        // Clears bits 3 to 7, which are context bits 3 and 4 and special flags 0 to 2: 0xFF
        // becomes 0x07.
        r->bytes[OPT_CONTEXT_FLAGS] &= 0x07;   // keeps second leg, leg flag, needs winner
        // Clears bits 0 to 4, special flags 3 to 7, and keeps the top three bits.
        r->bytes[OPT_SPECIAL_FLAGS] &= 0xE0;
        break;
    // Unlike the other groups this reaches beyond the record passed in: it also rewrites the
    // current copy and sets the keys of the controls service.
    case OPTIONS_GROUP_KEYS: rebuildKeyAssignments(r); break;
    case OPTIONS_GROUP_DISPLAY: defaultRange(r, OPT_RENDER_QUALITY, OPT_BRIGHTNESS); break;
    case OPTIONS_GROUP_ASSIST: defaultRange(r, OPT_KICK_ASSIST, OPT_HUD); break;
    }
}

// The device blocks lie one after another. The device number is not checked here, so callers test
// it with validDevice or loop below OPTIONS_MAP_DEVICES.
uint8_t *mapBlock(GameOptions *r, int device) { return r->bytes + OPT_DEVICE_MAPS + OPTIONS_MAP_BLOCK_SIZE * device; }
const uint8_t *mapBlock(const GameOptions *r, int device)
{
    return r->bytes + OPT_DEVICE_MAPS + OPTIONS_MAP_BLOCK_SIZE * device;
}

// In any other state the button cells and the custom-map flag can be neither read nor written
// through their accessors. The device names do not depend on it.
bool mapsInUse(const GameOptions *r)
{
    int state = getU8(r, OPT_BUTTON_MAP_STATE);
    return state == 0 || state == 1;
}

bool validDevice(int device) { return device >= 0 && device < OPTIONS_MAP_DEVICES; }

// Only the lowest bit of the value counts: 1 and -1 set the flag, 0 and 2 clear it. The other bits
// of the byte are kept, so setting bit 1 of 0x05 gives 0x07.
void setFlagBit(GameOptions *r, int offset, int bit, int value)
{
    r->bytes[offset] = (uint8_t)((r->bytes[offset] & ~(1u << bit)) | ((unsigned)(value & 1) << bit));
}

// A set flag reads as -1, not 1, so callers should test it against zero. Passing the -1 back to
// setFlagBit sets the flag again.
int getFlagBit(const GameOptions *r, int offset, int bit) { return (r->bytes[offset] >> bit) & 1 ? -1 : 0; }

} // namespace

// ---------------------------------------------------------------------------
// The module.

void OPTIONS_init()
{
    frontEndStarted = 0;
    languageDefault = 0;
    // The front-end copy becomes the current one.
    selector = 0;
    // The mode is cleared here because OPTIONS_setDefaults leaves it alone; otherwise a second
    // start would keep the last mode. The rest of the record is not filled until the defaults are
    // set.
    put8(&frontEndCopy, OPT_GAME_MODE, 0);
}

// Anything other than 1 selects the front-end copy.
void OPTIONS_setCurrent(int n) { selector = n == 1; }
// The pointer belongs to whichever copy is current at the call. One kept across OPTIONS_setCurrent
// still points at the earlier copy.
GameOptions *OPTIONS_getCurrent() { return selector == 1 ? &inGameCopy : &frontEndCopy; }
GameOptions *OPTIONS_getFrontEndCopy() { return &frontEndCopy; }
GameOptions *OPTIONS_getInGameCopy() { return &inGameCopy; }

void OPTIONS_setLanguageDefault(int language) { languageDefault = (uint8_t)language; }
int OPTIONS_getLanguageDefault() { return languageDefault; }
void OPTIONS_setStartupLanguage(int language) { startupLanguage = language; }
int OPTIONS_getStartupLanguage() { return startupLanguage; }
void OPTIONS_setFrontEndStarted(int started) { frontEndStarted = started; }
int OPTIONS_getFrontEndStarted() { return frontEndStarted; }

void OPTIONS_setDefaults(GameOptions *record, int keepMask)
{
    // Both marks are written whatever the mask says.
    std::memcpy(record->bytes + OPT_MAGIC, magic, 4);
    std::memcpy(record->bytes + OPT_MAGIC_COPY, magic, 4);
    static const int order[] = {
        OPTIONS_GROUP_RULES, OPTIONS_GROUP_PRESENTATION, OPTIONS_GROUP_AUDIO, OPTIONS_GROUP_MATCH,
        OPTIONS_GROUP_SPARE, OPTIONS_GROUP_CONTEXT, OPTIONS_GROUP_KEYS, OPTIONS_GROUP_DISPLAY,
        OPTIONS_GROUP_ASSIST,
    };
    // A bit set in keepMask protects that group from being reset; a mask of 0 resets them all.
    for (int group : order)
        if (!(keepMask & group))
            defaultGroup(record, group);
    // Has to follow the display group, whose fixed 50 would otherwise win. It runs even when the
    // mask keeps that group.
    GAME_setRenderQuality(record);
    // Comes last because it reads the choices just written. Random choices in a kept group are
    // drawn again as well.
    OPTIONS_derive(record);
}

void OPTIONS_derive(GameOptions *record)
{
    // The steps share one random sequence and take up to four numbers from it, in the order
    // weather, strictness, time of day, stadium. With the same seed and settings the results
    // repeat; changing the order would give different matches.
    applyModeClass(record);
    resolveWeather(record);
    put8(record, OPT_RESERVED4_SET, getS8(record, OPT_RESERVED4) != 0);
    resolveStrictness(record);
    resolveTimeOfDay(record);
    // Takes the minutes from the table again, so a length set through OPTIONS_setHalfMinutes that
    // is not in the table is lost here: 3 minutes beside choice 1 become 4.
    put8(record, OPT_HALF_MINUTES, halfMinutesOf(record));
    put8(record, OPT_MAX_SUBSTITUTIONS, maxSubstitutionsOf(record));
    resolveStadium(record);
    resolveEffectiveMix(record);
}

void OPTIONS_copy(const GameOptions *source, GameOptions *destination, int keepMask)
{
    // Only a mask of 0 takes the whole record, key pairs and device maps included. With any other
    // mask just the ranges below are copied.
    if (keepMask == 0) {
        // memmove allows the source and the destination to be the same record.
        std::memmove(destination->bytes, source->bytes, OPTIONS_RECORD_SIZE);
        return;
    }
    // The last offset is included, hence the + 1: 12..20 is nine bytes.
    auto copyRange = [&](int first, int last) {
        std::memmove(destination->bytes + first, source->bytes + first, last - first + 1);
    };
    copyRange(OPT_CHECKSUM, OPT_MAGIC_COPY + 3);
    copyRange(OPT_LOADED_FLAG, OPT_LOADED_FLAG + 3);
    // These are plain offsets that must follow the record layout by hand. No range belongs to the
    // key group, so a partial copy does not move it on request, and bytes outside the listed
    // ranges and the header keep the destination's values.
    static const struct {
        int group, first, last;
    } groups[] = {
        {OPTIONS_GROUP_MATCH, 12, 20},   {OPTIONS_GROUP_RULES, 21, 29},  {OPTIONS_GROUP_PRESENTATION, 30, 39},
        {OPTIONS_GROUP_AUDIO, 40, 46},   {OPTIONS_GROUP_CONTEXT, 47, 65}, {OPTIONS_GROUP_DISPLAY, 84, 85},
        {OPTIONS_GROUP_ASSIST, 77, 83},  {OPTIONS_GROUP_SPARE, 86, 103},
    };
    for (const auto &g : groups)
        if (!(keepMask & g.group))
            copyRange(g.first, g.last);
}

void OPTIONS_commitToMatch()
{
    // The derivation runs on the in-game copy only, so random choices are drawn afresh for the
    // match and may differ from what the front-end copy shows. The selector does not change;
    // OPTIONS_setCurrent(1) is a separate step.
    OPTIONS_copy(&frontEndCopy, &inGameCopy, 0);
    OPTIONS_derive(&inGameCopy);
}

void GAME_setRenderQuality(GameOptions *record)
{
    int mhz = GAME_getHardwareInfo()->cpuMHz;
    // Each limit belongs to the lower step: 433 MHz gives 60, 434 gives 70, and anything above 700
    // gives 100.
    int quality = mhz <= 233 ? 20
                : mhz <= 300 ? 30
                : mhz <= 333 ? 40
                : mhz <= 433 ? 60
                : mhz <= 500 ? 70
                : mhz <= 600 ? 80
                : mhz <= 700 ? 90
                : 100;
    // A configured quality replaces the one found from the processor speed altogether.
    if (CONFIG_exists("RENDER_QUALITY")) {
        // A configured value outside 0..100 is brought into it rather than
        // cut to its low byte.
        quality = CONFIG_getint("RENDER_QUALITY");
        quality = quality < 0 ? 0 : quality > 100 ? 100 : quality;
    }
    put8(record, OPT_RENDER_QUALITY, quality);
}

int OPTIONS_validate(GameOptions *record)
{
    // Counts the fields and button cells put back; a result of 0 means the record was accepted
    // unchanged.
    int reset = 0;
    for (const ChoiceRange &c : choiceRanges) {
        int v = c.offset == OPT_LANGUAGE ? getU8(record, c.offset) : getS8(record, c.offset);
        if (v < c.low || v > c.high) {
            put8(record, c.offset, fieldDefault(c.offset));
            reset++;
        }
    }
    // Derived values of a record that is used as it came (a peer's).
    auto fix = [&](int offset, bool valid, int value) {
        if (!valid) {
            put8(record, offset, value);
            reset++;
        }
    };
    // The starting values would hold only for a mode outside the table, and the loop above has
    // already brought the mode into 0..36.
    int modeClass = 7, subClass = 4;
    OPTIONS_modeClassOf(getS8(record, OPT_GAME_MODE), &modeClass, &subClass);
    int v = getS8(record, OPT_MODE_CLASS);
    // A class inside the range is accepted even when it is not the one the game mode would give.
    // The checks that follow work the same way: they replace impossible values and do not derive
    // possible ones again.
    fix(OPT_MODE_CLASS, v >= 0 && v <= 7, modeClass);
    v = getS8(record, OPT_MODE_SUBCLASS);
    fix(OPT_MODE_SUBCLASS, v >= 0 && v <= 4, subClass);
    v = getS8(record, OPT_STRICTNESS_PERCENT);
    // The referee strictness was brought into 0..10 by the loop above, so the product stays within
    // 0..100.
    fix(OPT_STRICTNESS_PERCENT, v >= 0 && v <= 100, getS8(record, OPT_REFEREE_STRICTNESS) * 10);
    int weather = getS8(record, OPT_WEATHER), time = getS8(record, OPT_TIME_OF_DAY);
    v = getS8(record, OPT_MATCH_WEATHER);
    // A random choice falls back to 0 here instead of being drawn. Validation takes no random
    // numbers and so does not shift the sequence.
    fix(OPT_MATCH_WEATHER, v == 0 || v == 1, weather == 1 ? 1 : 0);
    v = getS8(record, OPT_MATCH_TIME_OF_DAY);
    fix(OPT_MATCH_TIME_OF_DAY, v == 0 || v == 1, time == 1 ? 1 : 0);
    v = getS8(record, OPT_HALF_MINUTES);
    fix(OPT_HALF_MINUTES, v > 0, halfMinutesOf(record));
    v = getS8(record, OPT_MAX_SUBSTITUTIONS);
    fix(OPT_MAX_SUBSTITUTIONS, v == 3 || v == 5 || v == 99, maxSubstitutionsOf(record));
    int stadium = getS8(record, OPT_STADIUM);
    v = getS8(record, OPT_MATCH_STADIUM);
    // A fixed choice 0..4 is used as it is; the random choice 5 and anything above it give stadium
    // 0.
    fix(OPT_MATCH_STADIUM, v >= 0, stadium >= 0 && stadium < 5 ? stadium : 0);
    v = getS8(record, OPT_EFFECTIVE_SFX_MIX);
    fix(OPT_EFFECTIVE_SFX_MIX, v >= 0 && v <= 3, getS8(record, OPT_GAME_MODE) == 4 ? 1 : getS8(record, OPT_SFX_MIX));
    // Button cells: 0 keeps the raw button, -1 disables it, v takes raw
    // button v - 1 of the 16 the maps know.
    for (int device = 0; device < OPTIONS_MAP_DEVICES; device++) {
        uint8_t *block = mapBlock(record, device);
        for (int i = 0; i < OPTIONS_MAP_CELLS; i++) {
            int16_t cell = (int16_t)bytes::getLE16(block + OPTIONS_MAP_CELL0 + 2 * i);
            // A cell of 17, for example, goes back to 0, so the raw button applies again. The
            // cells are checked in every map state.
            if (cell < -1 || cell > 16) {
                bytes::putLE16(block + OPTIONS_MAP_CELL0 + 2 * i, 0);
                reset++;
            }
        }
    }
    return reset;
}

int OPTIONS_load(GameOptions *record, const void *data, int length)
{
    // Data that is too short is refused before anything is written, so the record keeps its old
    // contents. Bytes beyond the record size are ignored.
    if (!record || !data || length < OPTIONS_RECORD_SIZE)
        return 0;
    std::memmove(record->bytes, data, OPTIONS_RECORD_SIZE);
    OPTIONS_validate(record);
    // Replaces the resolved values that came with the data and draws the random ones again. A
    // record that must keep the values it carries goes through OPTIONS_validate alone.
    OPTIONS_derive(record);
    return 1;
}

uint32_t OPTIONS_computeChecksum(const GameOptions *record)
{
    // Works on a copy so that the caller's record stays untouched. The result is only returned;
    // storing it is up to OPTIONS_setChecksum.
    GameOptions copy = *record;
    // The field must not count towards its own sum, or storing the checksum would change the next
    // one computed.
    bytes::putLE32(copy.bytes + OPT_CHECKSUM, 0);
    return MEM_crc16(copy.bytes, OPTIONS_RECORD_SIZE);
}

int OPTIONS_modeClassOf(int gameMode, int *modeClass, int *modeSubClass)
{
    // On a mode outside the table the outputs are left as they were, so callers can preset a
    // fallback. Either pointer may be null when that value is not wanted.
    if (gameMode < 0 || gameMode > 36)
        return 0;
    if (modeClass)
        *modeClass = modeClassTable[gameMode][0];
    if (modeSubClass)
        *modeSubClass = modeClassTable[gameMode][1];
    return 1;
}

// ---------------------------------------------------------------------------
// Plain one-field accessors.

#define OPTIONS_SETTER(Name, offset) \
    void OPTIONS_set##Name(GameOptions *record, int value) { put8(record, offset, value); }
// Reads the byte as signed, so a value above 127 given to the matching setter comes back negative.
#define OPTIONS_GETTER(Name, offset) \
    int OPTIONS_get##Name(const GameOptions *record) { return getS8(record, offset); }
#define OPTIONS_FIELD(Name, offset) OPTIONS_SETTER(Name, offset) OPTIONS_GETTER(Name, offset)
#define OPTIONS_FLAG_SETTER(Name, offset, bit) \
    void OPTIONS_set##Name(GameOptions *record, int value) { setFlagBit(record, offset, bit, value); }
#define OPTIONS_FLAG_GETTER(Name, offset, bit) \
    int OPTIONS_get##Name(const GameOptions *record) { return getFlagBit(record, offset, bit); }
#define OPTIONS_FLAG(Name, offset, bit) OPTIONS_FLAG_SETTER(Name, offset, bit) OPTIONS_FLAG_GETTER(Name, offset, bit)

// The 32-bit fields are stored little-endian whatever the machine, which keeps saved records and
// their checksums the same everywhere.
void OPTIONS_setChecksum(GameOptions *record, uint32_t value) { bytes::putLE32(record->bytes + OPT_CHECKSUM, value); }
uint32_t OPTIONS_getChecksum(const GameOptions *record) { return bytes::getLE32(record->bytes + OPT_CHECKSUM); }
void OPTIONS_setMagic(GameOptions *record, uint32_t value) { bytes::putLE32(record->bytes + OPT_MAGIC, value); }
uint32_t OPTIONS_getMagic(const GameOptions *record) { return bytes::getLE32(record->bytes + OPT_MAGIC); }
void OPTIONS_setLoadedFlag(GameOptions *record, uint32_t value) { bytes::putLE32(record->bytes + OPT_LOADED_FLAG, value); }

// The language has its own getter because the macro's would read the byte as signed: 0xFF gives
// 255 here, not -1.
OPTIONS_SETTER(Language, OPT_LANGUAGE)
int OPTIONS_getLanguage(const GameOptions *record) { return getU8(record, OPT_LANGUAGE); }
// The half length and other choices with a derived byte get only a getter in this list. Their
// setters follow further down, since a plain byte write would leave the derived value behind.
OPTIONS_GETTER(HalfLength, OPT_HALF_LENGTH)
OPTIONS_GETTER(Weather, OPT_WEATHER)
OPTIONS_GETTER(Substitutions, OPT_SUBSTITUTIONS)
OPTIONS_FIELD(StopClock, OPT_STOP_CLOCK)
OPTIONS_FIELD(Fatigue, OPT_FATIGUE)
OPTIONS_GETTER(TimeOfDay, OPT_TIME_OF_DAY)
OPTIONS_GETTER(KitChoiceFlag, OPT_KIT_CHOICE)
OPTIONS_GETTER(Stadium, OPT_STADIUM)

OPTIONS_FIELD(Difficulty, OPT_DIFFICULTY)
OPTIONS_FIELD(GameSpeed, OPT_GAME_SPEED)
OPTIONS_GETTER(RandomStrictness, OPT_RANDOM_STRICTNESS)
OPTIONS_GETTER(RefereeStrictness, OPT_REFEREE_STRICTNESS)
OPTIONS_FIELD(Bookings, OPT_BOOKINGS)
OPTIONS_FIELD(Offsides, OPT_OFFSIDES)
OPTIONS_FIELD(Injuries, OPT_INJURIES)
OPTIONS_FIELD(DeviceOption, OPT_DEVICE_OPTION)
OPTIONS_FIELD(CoachAdvice, OPT_COACH_ADVICE)

OPTIONS_FIELD(Camera, OPT_CAMERA)
OPTIONS_FIELD(AutoReplay, OPT_AUTO_REPLAY)
OPTIONS_FIELD(CutScenes, OPT_CUT_SCENES)
OPTIONS_FIELD(TimeDisplay, OPT_TIME_DISPLAY)
OPTIONS_FIELD(ScoreDisplay, OPT_SCORE_DISPLAY)
OPTIONS_SETTER(SceneWord, OPT_SCENE_WORD)
OPTIONS_FIELD(FixedClock, OPT_FIXED_CLOCK)
OPTIONS_FIELD(Indicators, OPT_INDICATORS)
OPTIONS_FIELD(PlayerLabels, OPT_PLAYER_LABELS)

OPTIONS_FIELD(MusicVolume, OPT_MUSIC_VOLUME)
OPTIONS_GETTER(Category7Volume, OPT_CATEGORY7_VOLUME)
OPTIONS_GETTER(SfxMix, OPT_SFX_MIX)
OPTIONS_FIELD(CommentaryVolume, OPT_COMMENTARY_VOLUME)
OPTIONS_FIELD(CrowdVolume, OPT_CROWD_VOLUME)
OPTIONS_FIELD(EffectsVolume, OPT_EFFECTS_VOLUME)
OPTIONS_FIELD(MatchMusicVolume, OPT_MATCH_MUSIC_VOLUME)

OPTIONS_GETTER(GameMode, OPT_GAME_MODE)
OPTIONS_FIELD(GoldenGoals, OPT_GOLDEN_GOALS)
OPTIONS_SETTER(Reserved1, OPT_RESERVED1)
OPTIONS_SETTER(Reserved2, OPT_RESERVED2)
OPTIONS_SETTER(Reserved3, OPT_RESERVED3)
OPTIONS_SETTER(Reserved4Flag, OPT_RESERVED4_SET)
OPTIONS_FIELD(TieBreak, OPT_TIE_BREAK)
OPTIONS_FIELD(CompetitionCode, OPT_COMPETITION_CODE)
OPTIONS_FIELD(CompetitionTier, OPT_COMPETITION_TIER)
OPTIONS_FIELD(RoundKind, OPT_ROUND_KIND)
OPTIONS_FIELD(Leg, OPT_LEG)
OPTIONS_FIELD(FixturePosition, OPT_FIXTURE_POSITION)
OPTIONS_FIELD(PrevRoundKind, OPT_PREV_ROUND_KIND)
OPTIONS_FIELD(ContextNumber, OPT_CONTEXT_NUMBER)
OPTIONS_FIELD(SpeechKind, OPT_SPEECH_KIND)
OPTIONS_FIELD(ContextKind, OPT_CONTEXT_KIND)
OPTIONS_SETTER(ContextMark, OPT_CONTEXT_MARK)

OPTIONS_FLAG(SecondLeg, OPT_CONTEXT_FLAGS, 0)
OPTIONS_FLAG(LegFlag, OPT_CONTEXT_FLAGS, 1)
OPTIONS_FLAG(NeedsWinner, OPT_CONTEXT_FLAGS, 2)
OPTIONS_FLAG(ContextBit3, OPT_CONTEXT_FLAGS, 3)
OPTIONS_FLAG(ContextBit4, OPT_CONTEXT_FLAGS, 4)
OPTIONS_FLAG(SpecialFlag0, OPT_CONTEXT_FLAGS, 5)
OPTIONS_FLAG_SETTER(SpecialFlag1, OPT_CONTEXT_FLAGS, 6)
OPTIONS_FLAG_SETTER(SpecialFlag2, OPT_CONTEXT_FLAGS, 7)
OPTIONS_FLAG_SETTER(SpecialFlag3, OPT_SPECIAL_FLAGS, 0)
OPTIONS_FLAG(SpecialFlag4, OPT_SPECIAL_FLAGS, 1)
OPTIONS_FLAG_SETTER(SpecialFlag5, OPT_SPECIAL_FLAGS, 2)
OPTIONS_FLAG_SETTER(SpecialFlag6, OPT_SPECIAL_FLAGS, 3)
OPTIONS_FLAG(SpecialFlag7, OPT_SPECIAL_FLAGS, 4)

OPTIONS_GETTER(ModeClass, OPT_MODE_CLASS)
OPTIONS_GETTER(ModeSubClass, OPT_MODE_SUBCLASS)
OPTIONS_GETTER(StrictnessPercent, OPT_STRICTNESS_PERCENT)
OPTIONS_FIELD(MatchWeather, OPT_MATCH_WEATHER)
OPTIONS_FIELD(MatchTimeOfDay, OPT_MATCH_TIME_OF_DAY)
OPTIONS_GETTER(HalfMinutes, OPT_HALF_MINUTES)
OPTIONS_GETTER(MaxSubstitutions, OPT_MAX_SUBSTITUTIONS)
OPTIONS_FIELD(MatchStadium, OPT_MATCH_STADIUM)
OPTIONS_GETTER(EffectiveSfxMix, OPT_EFFECTIVE_SFX_MIX)
OPTIONS_FIELD(DecisionFlag, OPT_DECISION_FLAG)

OPTIONS_FIELD(KickAssist, OPT_KICK_ASSIST)
OPTIONS_FIELD(LobAssist, OPT_LOB_ASSIST)
OPTIONS_FIELD(PowerBarSpeed, OPT_POWER_BAR_SPEED)
OPTIONS_FIELD(PassIndicator, OPT_PASS_INDICATOR)
OPTIONS_FIELD(CrossRuns, OPT_CROSS_RUNS)
OPTIONS_GETTER(PowerBar, OPT_POWER_BAR)
OPTIONS_FIELD(Hud, OPT_HUD)
OPTIONS_FIELD(RenderQuality, OPT_RENDER_QUALITY)
OPTIONS_FIELD(Brightness, OPT_BRIGHTNESS)

// ---------------------------------------------------------------------------
// Accessors that keep a derived value in step.

void OPTIONS_setHalfLength(GameOptions *record, int value)
{
    put8(record, OPT_HALF_LENGTH, value);
    // An index outside 0..6 is stored as given, but the minutes then come from the default choice.
    put8(record, OPT_HALF_MINUTES, halfMinutesOf(record));
}

void OPTIONS_setHalfMinutes(GameOptions *record, int value)
{
    value = value < 1 ? 1 : value > OPTIONS_MAX_HALF_MINUTES ? OPTIONS_MAX_HALF_MINUTES : value;
    put8(record, OPT_HALF_MINUTES, value);
    // 10 minutes also sets choice 4. A length that is not in the table leaves the choice as it
    // was, and the two then disagree until one of them is set again.
    for (int i = 0; i < 7; i++)
        if (halfMinutesTable[i] == value)
            put8(record, OPT_HALF_LENGTH, i);
}

void OPTIONS_setSubstitutions(GameOptions *record, int value)
{
    put8(record, OPT_SUBSTITUTIONS, value);
    // Choice 1 gives a maximum of 5.
    put8(record, OPT_MAX_SUBSTITUTIONS, maxSubstitutionsOf(record));
}

void OPTIONS_setWeather(GameOptions *record, int value)
{
    put8(record, OPT_WEATHER, value);
    // Choosing random weather settles it at once; setting 2 again draws again.
    resolveWeather(record);
}

void OPTIONS_setTimeOfDay(GameOptions *record, int value)
{
    put8(record, OPT_TIME_OF_DAY, value);
    resolveTimeOfDay(record);
}

void OPTIONS_setStadium(GameOptions *record, int value)
{
    put8(record, OPT_STADIUM, value);
    // Choice 5 draws one of the stadiums 0..4 straight away.
    resolveStadium(record);
}

void OPTIONS_setRandomStrictness(GameOptions *record, int value)
{
    put8(record, OPT_RANDOM_STRICTNESS, value);
    resolveStrictness(record);
}

void OPTIONS_setRefereeStrictness(GameOptions *record, int value)
{
    put8(record, OPT_REFEREE_STRICTNESS, value);
    // While the random flag is set, the new strictness is stored but does not count, and the call
    // draws another random percentage.
    resolveStrictness(record);
}

void OPTIONS_setSfxMix(GameOptions *record, int value)
{
    put8(record, OPT_SFX_MIX, value);
    // In game mode 4 the effective mix stays 1 and the new choice is only remembered.
    resolveEffectiveMix(record);
}

void OPTIONS_setReserved4(GameOptions *record, int value)
{
    put8(record, OPT_RESERVED4, value);
    // The cast tests the value as it is stored: 256 is stored as 0 and so leaves the flag at 0.
    put8(record, OPT_RESERVED4_SET, (int8_t)value != 0);
}

void OPTIONS_setGameMode(GameOptions *record, int value)
{
    put8(record, OPT_GAME_MODE, value);
    // A mode outside 0..36 is stored, while the class bytes keep those of the previous mode.
    applyModeClass(record);
}

// ---------------------------------------------------------------------------
// Controls.

void OPTIONS_setKeyPair(GameOptions *record, int i, int key, int value)
{
    if (i < 0 || i >= OPTIONS_KEY_PAIRS)
        return;
    // Changes the record only. The controls service gets the pairs when rebuildKeyAssignments next
    // runs.
    putKeyPair(record, i, key, value);
}

void OPTIONS_setActionChar(GameOptions *record, int action, int c)
{
    // There are nine action bytes; any other action is dropped without a sign.
    if (action >= 0 && action < 9)
        record->bytes[OPT_ACTION_CHARS + action] = (uint8_t)c;
}

int OPTIONS_getActionChar(const GameOptions *record, int action)
{
    return action >= 0 && action < 9 ? record->bytes[OPT_ACTION_CHARS + action] : 0;
}

int OPTIONS_getKeyPair(const GameOptions *record, int i, int *key, int *value)
{
    // On a bad index the outputs are not touched. Either pointer may be null.
    if (i < 0 || i >= OPTIONS_KEY_PAIRS)
        return 0;
    const uint8_t *p = record->bytes + OPT_KEY_PAIRS + 8 * i;
    if (key)
        *key = (int32_t)bytes::getLE32(p);
    if (value)
        *value = (int32_t)bytes::getLE32(p + 4);
    return 1;
}

void OPTIONS_setKeyBlockSet(GameOptions *record, int value) { put8(record, OPT_KEY_BLOCK_SET, value); }
int OPTIONS_getKeyBlockSet(const GameOptions *record) { return getU8(record, OPT_KEY_BLOCK_SET); }

void OPTIONS_setButtonMapState(GameOptions *record, int value)
{
    // The key pairs are settled from the current copy and handed to the controls service before
    // the state changes, so this setter also affects the current copy when given another record.
    rebuildKeyAssignments(record);
    put8(record, OPT_BUTTON_MAP_STATE, value);
}

int OPTIONS_getButtonMapState(const GameOptions *record) { return getU8(record, OPT_BUTTON_MAP_STATE); }

void OPTIONS_setButtonCell(GameOptions *record, int device, const void *, int index, int value)
{
    // A request that does not fit is ignored without a sign.
    if (!mapsInUse(record) || !validDevice(device) || index < 0 || index >= OPTIONS_MAP_CELLS)
        return;
    // -1 is stored as 0xFFFF, and the getter's signed cast turns it back into -1.
    bytes::putLE16(mapBlock(record, device) + OPTIONS_MAP_CELL0 + 2 * index, (uint16_t)value);
}

int OPTIONS_getButtonCell(const GameOptions *record, int device, int index)
{
    // The 0 returned for a refused request looks the same as a cell that keeps its raw button.
    if (!mapsInUse(record) || !validDevice(device) || index < 0 || index >= OPTIONS_MAP_CELLS)
        return 0;
    return (int16_t)bytes::getLE16(mapBlock(record, device) + OPTIONS_MAP_CELL0 + 2 * index);
}

void OPTIONS_setCustomMapFlag(GameOptions *record, int device, int flag)
{
    if (!mapsInUse(record) || !validDevice(device))
        return;
    mapBlock(record, device)[OPTIONS_MAP_FLAG] = (uint8_t)flag;
}

int OPTIONS_getCustomMapFlag(const GameOptions *record, int device)
{
    // -1 reports a refused request; the flag byte is read as signed, so a stored 0xFF gives the
    // same answer.
    if (!mapsInUse(record) || !validDevice(device))
        return -1;
    return (int8_t)mapBlock(record, device)[OPTIONS_MAP_FLAG];
}

void OPTIONS_setDeviceName(GameOptions *record, int device, const char *name)
{
    if (!validDevice(device))
        return;
    uint8_t *block = mapBlock(record, device) + OPTIONS_MAP_NAME;
    // Clearing the whole field first removes the rest of a longer old name and leaves a terminator
    // behind the new one, which is cut to one byte less than the field. A null name leaves it
    // empty.
    std::memset(block, 0, OPTIONS_MAP_NAME_SIZE);
    if (name)
        std::memcpy(block, name, strnlen(name, OPTIONS_MAP_NAME_SIZE - 1));
}

int OPTIONS_getDeviceName(const GameOptions *record, int device, char *out, int size)
{
    if (!out || size <= 0)
        return 0;
    // Emptied before the device is checked, so a refused request still leaves a valid empty
    // string.
    out[0] = 0;
    if (!validDevice(device))
        return 0;
    const char *name = (const char *)mapBlock(record, device) + OPTIONS_MAP_NAME;
    // The length is bounded because a loaded record may hold a name that fills its field without a
    // terminator.
    int n = (int)strnlen(name, OPTIONS_MAP_NAME_SIZE);
    // Leaves room for the terminator: a buffer of 8 takes at most 7 characters.
    if (n > size - 1)
        n = size - 1;
    std::memcpy(out, name, n);
    out[n] = 0;
    return 1;
}

int OPTIONS_matchDeviceName(const char *a, const char *b)
{
    // A null first name sorts before everything, whatever the second one is.
    if (!a)
        return -1;
    if (!b)
        return 1;
    auto skippable = [](char c) {
        // The character tests need an unsigned value; a negative char would be undefined there.
        unsigned char u = (unsigned char)c;
        return c != 0 && (std::isspace(u) || std::ispunct(u) || c == '(' || c == ')');
    };
    // Compares the names without regard to case, spaces or punctuation: "Pad (USB) 2" and
    // "padusb2" give 0.
    for (;;) {
        while (skippable(*a))
            a++;
        while (skippable(*b))
            b++;
        // As signed values, bytes above 127 sort before the plain letters and digits.
        signed char ca = (signed char)std::tolower((unsigned char)*a);
        signed char cb = (signed char)std::tolower((unsigned char)*b);
        if (ca != cb)
            return ca > cb ? 1 : -1;
        // Both names ended together. If only one had ended, its 0 would already have differed in
        // the test above.
        if (ca == 0)
            return 0;
        a++;
        b++;
    }
}
