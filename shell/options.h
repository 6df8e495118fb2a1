// The match settings record and its accessors.
//
// Every choice that shapes a match lives in one flat 2160-byte record,
// GameOptions. Its bytes are a file and wire format (user settings file,
// saved games, network peers): little-endian, read and written field by
// field at fixed offsets. Two copies exist: the front-end copy, edited by the
// menus, and the in-game copy, which the match reads. Random choices
// (weather, time of day, stadium, a random referee) are resolved into
// derived fields, so the match always sees concrete values.
//
// Accessors take the record first. A setter stores its value's low byte; a
// getter returns the byte sign-extended (unsigned bytes zero-extended). Flag
// getters return 0 or -1.
#pragma once

#include <cstdint>

constexpr int OPTIONS_RECORD_SIZE = 2160;

struct GameOptions {
    uint8_t bytes[OPTIONS_RECORD_SIZE];
};
static_assert(sizeof(GameOptions) == OPTIONS_RECORD_SIZE, "the settings record is 2160 bytes");

// Keep-mask bits: a set bit protects its group from OPTIONS_setDefaults and
// leaves it out of OPTIONS_copy.
enum {
    OPTIONS_GROUP_MATCH = 1,         // bytes 12..20
    OPTIONS_GROUP_RULES = 2,         // bytes 21..29
    OPTIONS_GROUP_PRESENTATION = 4,  // bytes 30..39
    OPTIONS_GROUP_AUDIO = 8,         // bytes 40..46
    OPTIONS_GROUP_CONTEXT = 16,      // bytes 47..65
    OPTIONS_GROUP_DISPLAY = 64,      // bytes 84..85
    OPTIONS_GROUP_SPARE = 128,       // bytes 86..103
    OPTIONS_GROUP_KEYS = 256,        // bytes 104..184
    OPTIONS_GROUP_ASSIST = 512,      // bytes 77..83
    OPTIONS_GROUP_ALL = 0x3FF,
};

// Field offsets.
enum {
    OPT_CHECKSUM = 0,
    OPT_MAGIC = 4,
    OPT_MAGIC_COPY = 8,
    OPT_LANGUAGE = 12,
    OPT_HALF_LENGTH = 13,
    OPT_WEATHER = 14,
    OPT_SUBSTITUTIONS = 15,
    OPT_STOP_CLOCK = 16,
    OPT_FATIGUE = 17,
    OPT_TIME_OF_DAY = 18,
    OPT_KIT_CHOICE = 19,
    OPT_STADIUM = 20,
    OPT_DIFFICULTY = 21,
    OPT_GAME_SPEED = 22,
    OPT_RANDOM_STRICTNESS = 23,
    OPT_REFEREE_STRICTNESS = 24,
    OPT_BOOKINGS = 25,
    OPT_OFFSIDES = 26,
    OPT_INJURIES = 27,
    OPT_DEVICE_OPTION = 28,
    OPT_COACH_ADVICE = 29,
    OPT_CAMERA = 30,
    OPT_AUTO_REPLAY = 31,
    OPT_CUT_SCENES = 32,
    OPT_TIME_DISPLAY = 33,
    OPT_SCORE_DISPLAY = 34,
    OPT_SCENE_WORD = 35,
    OPT_FIXED_CLOCK = 36,
    OPT_INDICATORS = 37,
    OPT_PLAYER_LABELS = 38,
    OPT_MUSIC_VOLUME = 40,
    OPT_CATEGORY7_VOLUME = 41,
    OPT_SFX_MIX = 42,
    OPT_COMMENTARY_VOLUME = 43,
    OPT_CROWD_VOLUME = 44,
    OPT_EFFECTS_VOLUME = 45,
    OPT_MATCH_MUSIC_VOLUME = 46,
    OPT_GAME_MODE = 47,
    OPT_GOLDEN_GOALS = 48,
    OPT_RESERVED1 = 49,
    OPT_RESERVED2 = 50,
    OPT_TIE_BREAK = 51,
    OPT_RESERVED4 = 52,
    OPT_RESERVED3 = 53,
    OPT_COMPETITION_CODE = 54,
    OPT_COMPETITION_TIER = 55,
    OPT_ROUND_KIND = 56,
    OPT_LEG = 57,
    OPT_FIXTURE_POSITION = 58,
    OPT_PREV_ROUND_KIND = 59,
    OPT_CONTEXT_NUMBER = 60,
    OPT_SPEECH_KIND = 61,
    OPT_CONTEXT_KIND = 62,
    OPT_CONTEXT_MARK = 63,
    OPT_CONTEXT_FLAGS = 64,
    OPT_SPECIAL_FLAGS = 65,
    OPT_MODE_CLASS = 66,
    OPT_MODE_SUBCLASS = 67,
    OPT_RESERVED4_SET = 68,
    OPT_STRICTNESS_PERCENT = 69,
    OPT_MATCH_WEATHER = 70,
    OPT_MATCH_TIME_OF_DAY = 71,
    OPT_HALF_MINUTES = 72,
    OPT_MAX_SUBSTITUTIONS = 73,
    OPT_MATCH_STADIUM = 74,
    OPT_EFFECTIVE_SFX_MIX = 75,
    OPT_DECISION_FLAG = 76,
    OPT_KICK_ASSIST = 77,
    OPT_LOB_ASSIST = 78,
    OPT_POWER_BAR_SPEED = 79,
    OPT_PASS_INDICATOR = 80,
    OPT_CROSS_RUNS = 81,
    OPT_POWER_BAR = 82,
    OPT_HUD = 83,
    OPT_RENDER_QUALITY = 84,
    OPT_BRIGHTNESS = 85,
    OPT_SPARE_BLOCK = 86,       // 18 bytes
    OPT_KEY_BLOCK_SET = 104,
    OPT_KEY_PAIRS = 105,        // 10 pairs {s32 key, s32 value}, not aligned
    OPT_BUTTON_MAP_STATE = 195,
    OPT_DEVICE_MAPS = 240,      // 27 blocks of 70 bytes
    OPT_LOADED_FLAG = 2156,
};

constexpr int OPTIONS_KEY_PAIRS = 10;
constexpr int OPTIONS_MAP_DEVICES = 27;
constexpr int OPTIONS_MAP_BLOCK_SIZE = 70;
constexpr int OPTIONS_MAP_CELLS = 12;
// Within a device block: the custom-map flag, the cells, the device name.
constexpr int OPTIONS_MAP_FLAG = 0;
constexpr int OPTIONS_MAP_CELL0 = 1;     // cell i is the s16 at 1 + 2i
constexpr int OPTIONS_MAP_NAME = 25;
constexpr int OPTIONS_MAP_NAME_SIZE = 44;

// ---------------------------------------------------------------------------
// The module: two copies, the selector and three module words.

// Front-end-started word 0, language default 0, the front-end copy selected,
// its game mode 0.
void OPTIONS_init();
// Selects the in-game copy for n == 1, the front-end copy otherwise.
void OPTIONS_setCurrent(int n);
GameOptions *OPTIONS_getCurrent();
// The two copies themselves, whichever is selected.
GameOptions *OPTIONS_getFrontEndCopy();
GameOptions *OPTIONS_getInGameCopy();

void OPTIONS_setLanguageDefault(int language);
int OPTIONS_getLanguageDefault();
// The language at start-up; 3, 4 and 11 change audio and display defaults.
void OPTIONS_setStartupLanguage(int language);
int OPTIONS_getStartupLanguage();
void OPTIONS_setFrontEndStarted(int started);
int OPTIONS_getFrontEndStarted();

// Writes the magic words, the defaults of every group whose bit is clear in
// keepMask, the render quality, then the derived fields.
void OPTIONS_setDefaults(GameOptions *record, int keepMask);
// The derived fields only; random choices draw from the game generator.
void OPTIONS_derive(GameOptions *record);
// Mask 0 copies all 2160 bytes. Otherwise the header, the loaded flag and
// every group whose bit is clear; never the derived fields, the decision
// flag or anything from byte 104 on.
void OPTIONS_copy(const GameOptions *source, GameOptions *destination, int keepMask);
// The front-end copy becomes the in-game copy, with the derived fields drawn anew.
void OPTIONS_commitToMatch();

// Render quality from the processor clock of the hardware record, or from
// the configuration key "RENDER_QUALITY" when it exists.
void GAME_setRenderQuality(GameOptions *record);

// Records from outside (the settings file, a saved game, a peer) are checked
// before use: every choice outside its range takes its default, and so does
// every derived value outside its range. Returns the number of fields reset.
int OPTIONS_validate(GameOptions *record);
// Loads a record image of at least 2160 bytes into record, validates it and
// derives it afresh. Returns 1, or 0 (record untouched) for a short image.
int OPTIONS_load(GameOptions *record, const void *data, int length);
// The checksum of the record: the 16-bit CRC of its bytes taken with the
// checksum word as 0.
uint32_t OPTIONS_computeChecksum(const GameOptions *record);

// Mode class and sub-class of a game mode: 1 and both filled for modes
// 0..36, 0 (outputs untouched) for any other mode.
int OPTIONS_modeClassOf(int gameMode, int *modeClass, int *modeSubClass);

// ---------------------------------------------------------------------------
// Header and bookkeeping.
void OPTIONS_setChecksum(GameOptions *record, uint32_t value);
uint32_t OPTIONS_getChecksum(const GameOptions *record);
void OPTIONS_setMagic(GameOptions *record, uint32_t value);
uint32_t OPTIONS_getMagic(const GameOptions *record);
void OPTIONS_setLoadedFlag(GameOptions *record, uint32_t value);

// Match settings.
void OPTIONS_setLanguage(GameOptions *record, int value);
int OPTIONS_getLanguage(const GameOptions *record);
// Also sets the half minutes from the choice (2, 4, 6, 8, 10, 20, 45).
void OPTIONS_setHalfLength(GameOptions *record, int value);
int OPTIONS_getHalfLength(const GameOptions *record);
// Also resolves the match weather (2: random, rain 2 times in 9).
void OPTIONS_setWeather(GameOptions *record, int value);
int OPTIONS_getWeather(const GameOptions *record);
// Also sets the maximum substitutions from the choice (3, 5, 99).
void OPTIONS_setSubstitutions(GameOptions *record, int value);
int OPTIONS_getSubstitutions(const GameOptions *record);
void OPTIONS_setStopClock(GameOptions *record, int value);
int OPTIONS_getStopClock(const GameOptions *record);
void OPTIONS_setFatigue(GameOptions *record, int value);
int OPTIONS_getFatigue(const GameOptions *record);
// Also resolves the match time of day (2: random, night 3 times in 9).
void OPTIONS_setTimeOfDay(GameOptions *record, int value);
int OPTIONS_getTimeOfDay(const GameOptions *record);
int OPTIONS_getKitChoiceFlag(const GameOptions *record);
// Also resolves the match stadium (5: random 0..4; above 5: stadium 0).
void OPTIONS_setStadium(GameOptions *record, int value);
int OPTIONS_getStadium(const GameOptions *record);

// Rules.
void OPTIONS_setDifficulty(GameOptions *record, int value);
int OPTIONS_getDifficulty(const GameOptions *record);
void OPTIONS_setGameSpeed(GameOptions *record, int value);
int OPTIONS_getGameSpeed(const GameOptions *record);
// Also recomputes the strictness percent (random: 50..90).
void OPTIONS_setRandomStrictness(GameOptions *record, int value);
int OPTIONS_getRandomStrictness(const GameOptions *record);
// Also recomputes the strictness percent from the stored random flag.
void OPTIONS_setRefereeStrictness(GameOptions *record, int value);
int OPTIONS_getRefereeStrictness(const GameOptions *record);
void OPTIONS_setBookings(GameOptions *record, int value);
int OPTIONS_getBookings(const GameOptions *record);
void OPTIONS_setOffsides(GameOptions *record, int value);
int OPTIONS_getOffsides(const GameOptions *record);
void OPTIONS_setInjuries(GameOptions *record, int value);
int OPTIONS_getInjuries(const GameOptions *record);
void OPTIONS_setDeviceOption(GameOptions *record, int value);
int OPTIONS_getDeviceOption(const GameOptions *record);
void OPTIONS_setCoachAdvice(GameOptions *record, int value);
int OPTIONS_getCoachAdvice(const GameOptions *record);

// Presentation.
void OPTIONS_setCamera(GameOptions *record, int value);
int OPTIONS_getCamera(const GameOptions *record);
void OPTIONS_setAutoReplay(GameOptions *record, int value);
int OPTIONS_getAutoReplay(const GameOptions *record);
void OPTIONS_setCutScenes(GameOptions *record, int value);
int OPTIONS_getCutScenes(const GameOptions *record);
void OPTIONS_setTimeDisplay(GameOptions *record, int value);
int OPTIONS_getTimeDisplay(const GameOptions *record);
void OPTIONS_setScoreDisplay(GameOptions *record, int value);
int OPTIONS_getScoreDisplay(const GameOptions *record);
void OPTIONS_setSceneWord(GameOptions *record, int value);
void OPTIONS_setFixedClock(GameOptions *record, int value);
int OPTIONS_getFixedClock(const GameOptions *record);
void OPTIONS_setIndicators(GameOptions *record, int value);
int OPTIONS_getIndicators(const GameOptions *record);
void OPTIONS_setPlayerLabels(GameOptions *record, int value);
int OPTIONS_getPlayerLabels(const GameOptions *record);

// Audio.
void OPTIONS_setMusicVolume(GameOptions *record, int value);
int OPTIONS_getMusicVolume(const GameOptions *record);
int OPTIONS_getCategory7Volume(const GameOptions *record);
// Also sets the effective mix (1 in game mode 4, else the mix).
void OPTIONS_setSfxMix(GameOptions *record, int value);
int OPTIONS_getSfxMix(const GameOptions *record);
void OPTIONS_setCommentaryVolume(GameOptions *record, int value);
int OPTIONS_getCommentaryVolume(const GameOptions *record);
void OPTIONS_setCrowdVolume(GameOptions *record, int value);
int OPTIONS_getCrowdVolume(const GameOptions *record);
void OPTIONS_setEffectsVolume(GameOptions *record, int value);
int OPTIONS_getEffectsVolume(const GameOptions *record);
void OPTIONS_setMatchMusicVolume(GameOptions *record, int value);
int OPTIONS_getMatchMusicVolume(const GameOptions *record);

// Game mode and competition context.
// Modes 0..36 also set the mode class and sub-class; other modes keep them.
void OPTIONS_setGameMode(GameOptions *record, int value);
int OPTIONS_getGameMode(const GameOptions *record);
void OPTIONS_setGoldenGoals(GameOptions *record, int value);
int OPTIONS_getGoldenGoals(const GameOptions *record);
void OPTIONS_setReserved1(GameOptions *record, int value);
void OPTIONS_setReserved2(GameOptions *record, int value);
void OPTIONS_setReserved3(GameOptions *record, int value);
// Also sets the reserved-4-set byte (1 when the value is non-zero).
void OPTIONS_setReserved4(GameOptions *record, int value);
void OPTIONS_setReserved4Flag(GameOptions *record, int value);
void OPTIONS_setTieBreak(GameOptions *record, int value);
int OPTIONS_getTieBreak(const GameOptions *record);
void OPTIONS_setCompetitionCode(GameOptions *record, int value);
int OPTIONS_getCompetitionCode(const GameOptions *record);
void OPTIONS_setCompetitionTier(GameOptions *record, int value);
int OPTIONS_getCompetitionTier(const GameOptions *record);
void OPTIONS_setRoundKind(GameOptions *record, int value);
int OPTIONS_getRoundKind(const GameOptions *record);
void OPTIONS_setLeg(GameOptions *record, int value);
int OPTIONS_getLeg(const GameOptions *record);
void OPTIONS_setFixturePosition(GameOptions *record, int value);
int OPTIONS_getFixturePosition(const GameOptions *record);
void OPTIONS_setPrevRoundKind(GameOptions *record, int value);
int OPTIONS_getPrevRoundKind(const GameOptions *record);
void OPTIONS_setContextNumber(GameOptions *record, int value);
int OPTIONS_getContextNumber(const GameOptions *record);
void OPTIONS_setSpeechKind(GameOptions *record, int value);
int OPTIONS_getSpeechKind(const GameOptions *record);
void OPTIONS_setContextKind(GameOptions *record, int value);
int OPTIONS_getContextKind(const GameOptions *record);
void OPTIONS_setContextMark(GameOptions *record, int value);

// Context flags: a setter stores bit 0 of its value into its bit.
void OPTIONS_setSecondLeg(GameOptions *record, int value);
int OPTIONS_getSecondLeg(const GameOptions *record);
void OPTIONS_setLegFlag(GameOptions *record, int value);
int OPTIONS_getLegFlag(const GameOptions *record);
void OPTIONS_setNeedsWinner(GameOptions *record, int value);
int OPTIONS_getNeedsWinner(const GameOptions *record);
void OPTIONS_setContextBit3(GameOptions *record, int value);
int OPTIONS_getContextBit3(const GameOptions *record);
void OPTIONS_setContextBit4(GameOptions *record, int value);
int OPTIONS_getContextBit4(const GameOptions *record);
void OPTIONS_setSpecialFlag0(GameOptions *record, int value);
int OPTIONS_getSpecialFlag0(const GameOptions *record);
void OPTIONS_setSpecialFlag1(GameOptions *record, int value);
void OPTIONS_setSpecialFlag2(GameOptions *record, int value);
void OPTIONS_setSpecialFlag3(GameOptions *record, int value);
void OPTIONS_setSpecialFlag4(GameOptions *record, int value);
int OPTIONS_getSpecialFlag4(const GameOptions *record);
void OPTIONS_setSpecialFlag5(GameOptions *record, int value);
void OPTIONS_setSpecialFlag6(GameOptions *record, int value);
void OPTIONS_setSpecialFlag7(GameOptions *record, int value);
int OPTIONS_getSpecialFlag7(const GameOptions *record);

// Derived and rules-written fields.
int OPTIONS_getModeClass(const GameOptions *record);
int OPTIONS_getModeSubClass(const GameOptions *record);
int OPTIONS_getStrictnessPercent(const GameOptions *record);
void OPTIONS_setMatchWeather(GameOptions *record, int value);
int OPTIONS_getMatchWeather(const GameOptions *record);
void OPTIONS_setMatchTimeOfDay(GameOptions *record, int value);
int OPTIONS_getMatchTimeOfDay(const GameOptions *record);
// Stores the minutes; for 2, 4, 6, 8, 10, 20 or 45 also the matching
// half-length choice, otherwise the choice stays.
// The longest half the record holds; a half length outside
// 1..OPTIONS_MAX_HALF_MINUTES is clamped into it, so that every period the
// match builds from it has a length.
enum { OPTIONS_MAX_HALF_MINUTES = 127 };
void OPTIONS_setHalfMinutes(GameOptions *record, int value);
int OPTIONS_getHalfMinutes(const GameOptions *record);
int OPTIONS_getMaxSubstitutions(const GameOptions *record);
void OPTIONS_setMatchStadium(GameOptions *record, int value);
int OPTIONS_getMatchStadium(const GameOptions *record);
int OPTIONS_getEffectiveSfxMix(const GameOptions *record);
void OPTIONS_setDecisionFlag(GameOptions *record, int value);
int OPTIONS_getDecisionFlag(const GameOptions *record);

// Assistance and display.
void OPTIONS_setKickAssist(GameOptions *record, int value);
int OPTIONS_getKickAssist(const GameOptions *record);
void OPTIONS_setLobAssist(GameOptions *record, int value);
int OPTIONS_getLobAssist(const GameOptions *record);
void OPTIONS_setPowerBarSpeed(GameOptions *record, int value);
int OPTIONS_getPowerBarSpeed(const GameOptions *record);
void OPTIONS_setPassIndicator(GameOptions *record, int value);
int OPTIONS_getPassIndicator(const GameOptions *record);
void OPTIONS_setCrossRuns(GameOptions *record, int value);
int OPTIONS_getCrossRuns(const GameOptions *record);
int OPTIONS_getPowerBar(const GameOptions *record);
void OPTIONS_setHud(GameOptions *record, int value);
int OPTIONS_getHud(const GameOptions *record);
void OPTIONS_setRenderQuality(GameOptions *record, int value);
int OPTIONS_getRenderQuality(const GameOptions *record);
void OPTIONS_setBrightness(GameOptions *record, int value);
int OPTIONS_getBrightness(const GameOptions *record);

// Controls: key pairs, button-map state, per-device button maps.
// Stores pair i (0..9) at 105 + 8i; other indices are refused.
void OPTIONS_setKeyPair(GameOptions *record, int i, int key, int value);
// Reads pair i; returns 0 (outputs untouched) for an index outside 0..9.
int OPTIONS_getKeyPair(const GameOptions *record, int i, int *key, int *value);
// The characters the nine key actions type (bytes 185..193, 0 none); other
// actions are refused (0).
constexpr int OPT_ACTION_CHARS = 185;
void OPTIONS_setActionChar(GameOptions *record, int action, int c);
int OPTIONS_getActionChar(const GameOptions *record, int action);
void OPTIONS_setKeyBlockSet(GameOptions *record, int value);
int OPTIONS_getKeyBlockSet(const GameOptions *record);
// Rebuilds the key assignments from the current copy, hands them to the
// controls service, then stores the state (0 maps cleared, 1 maps from the
// controller files, anything else: maps unused).
void OPTIONS_setButtonMapState(GameOptions *record, int value);
int OPTIONS_getButtonMapState(const GameOptions *record);
// Cells store only while the state is 0 or 1, for a device below 27 and an
// index below 12; the getter reads 0 otherwise.
void OPTIONS_setButtonCell(GameOptions *record, int device, const void *unused, int index, int value);
int OPTIONS_getButtonCell(const GameOptions *record, int device, int index);
// The flag stores only while the state is 0 or 1; the getter reads -1 when
// the state is anything else or the device is not below 27.
void OPTIONS_setCustomMapFlag(GameOptions *record, int device, int flag);
int OPTIONS_getCustomMapFlag(const GameOptions *record, int device);
// The device's name, at most 43 characters kept, always terminated.
void OPTIONS_setDeviceName(GameOptions *record, int device, const char *name);
// Copies the device's name into out (size bytes, terminated); returns 0 and
// writes an empty text for a device not below 27.
int OPTIONS_getDeviceName(const GameOptions *record, int device, char *out, int size);

// Compares two controller names ignoring letter case, white space,
// punctuation and brackets: 0 when they match, else -1 or 1 as a sorts
// before or after b. A null a gives -1, a null b (with a not null) 1.
int OPTIONS_matchDeviceName(const char *a, const char *b);
