// The match settings record and its accessors.
#include <gtest/gtest.h>

#include "cmn/mem.h"
#include "match/rng.h"
#include "shell/display.h"
#include "shell/options.h"
#include "shell/pads.h"

#include <cstring>
#include <vector>

// The tests below use literal byte offsets such as 105, 185 and 240, so the record has to keep
// this exact size and layout.
static_assert(sizeof(GameOptions) == 2160);
// The tests below address the blocks as 240 + 70 * device, for devices 0 to 26. The 27 blocks
// therefore end at 240 + 27 * 70 = 2130, and the loaded flag may not start before that.
static_assert(OPT_DEVICE_MAPS + OPTIONS_MAP_DEVICES * OPTIONS_MAP_BLOCK_SIZE <= OPT_LOADED_FLAG,
              "the device maps end before the loaded flag");
// Cells take two bytes each: twelve of them from byte 1 of a block end at 1 + 24 = 25, where the
// name starts. The strict comparison for the name leaves at least one byte of the block after it.
static_assert(OPTIONS_MAP_CELL0 + 2 * OPTIONS_MAP_CELLS <= OPTIONS_MAP_NAME &&
              OPTIONS_MAP_NAME + OPTIONS_MAP_NAME_SIZE < OPTIONS_MAP_BLOCK_SIZE);

namespace {

// Gives each test the same start: a freshly initialised service, language 0, a processor clock of
// 0 and a fixed random seed. The record copies, the languages and the clock belong to the program
// and not to the fixture, so a value set in one test would otherwise reach the next.
class Options : public ::testing::Test {
protected:
    // Both languages and the clock are set back by hand because tests change them.
    // RenderQualityFollowsTheProcessorClock ends at 3000 MHz, which would give quality 100 where
    // other tests expect the default 20. The seed makes the random stadium, strictness, weather
    // and time of day repeatable.
    void SetUp() override
    {
        OPTIONS_init();
        OPTIONS_setLanguageDefault(0);
        OPTIONS_setStartupLanguage(0);
        GAME_getHardwareInfo()->cpuMHz = 0;
        RNG_seed(1);
    }

    // Writes (i * 7 + salt) modulo 256 to byte i. Neighbouring bytes differ, and two salts that
    // differ modulo 256 give records that differ at every byte, so a byte that was wrongly copied
    // or wrongly kept shows up.
    static void fillPattern(GameOptions *r, int salt)
    {
        for (int i = 0; i < OPTIONS_RECORD_SIZE; i++)
            r->bytes[i] = (uint8_t)(i * 7 + salt);
    }
};

// The defaulted bytes 12..65 and 77..85 of a record made with the start-up
// language 0 (game mode and speech kind are not defaulted, so 0 here).
const uint8_t expectedDefaults12to65[] = {
    0, 1, 2, 0, 0, 1, 2, 1, 5,          // 12..20 match
    0, 1, 0, 5, 1, 1, 1, 1, 1,          // 21..29 rules
    0, 1, 1, 1, 1, 1, 0, 1, 0, 0,       // 30..39 presentation
    7, 7, 0, 8, 8, 5, 0,                // 40..46 audio
    0, 0, 1, 0, 1, 0, 1, 21, 5, 8, 3, 3, 8, 0, 0, 3, 3, 0, 0,   // 47..65 context
};
// Bytes 66 to 75 are missing between the two tables because they hold values derived from the
// choices. The tests read those through their accessors instead.
const uint8_t expectedDefaults77to85[] = {2, 1, 5, 2, 1, 1, 1, 20, 50};

TEST_F(Options, DefaultsFillEveryGroupAndDeriveTheChoices)
{
    GameOptions *r = OPTIONS_getCurrent();
    // Game mode and speech kind are not defaulted and a key of 0 stands for the built-in key, so
    // the expected values hold only for a record that starts as zeros.
    std::memset(r, 0, sizeof *r);
    // The second argument is a mask of the groups to keep, not of those to default: 0 defaults
    // everything, 0x3FF keeps all groups, and OPTIONS_GROUP_ALL without one bit defaults just that
    // group.
    OPTIONS_setDefaults(r, 0);
    EXPECT_EQ(std::memcmp(r->bytes + 4, "OVAKOVAK", 8), 0);
    for (int i = 0; i < (int)sizeof expectedDefaults12to65; i++)
        EXPECT_EQ(r->bytes[12 + i], expectedDefaults12to65[i]) << "byte " << 12 + i;
    for (int i = 0; i < (int)sizeof expectedDefaults77to85; i++)
        EXPECT_EQ(r->bytes[77 + i], expectedDefaults77to85[i]) << "byte " << 77 + i;
    // Derived: mode 0 is class 7/4, half length 1 is 4 minutes, 3 substitutions,
    // strictness 5 is 50 percent.
    EXPECT_EQ(OPTIONS_getModeClass(r), 7);
    EXPECT_EQ(OPTIONS_getModeSubClass(r), 4);
    EXPECT_EQ(OPTIONS_getHalfMinutes(r), 4);
    EXPECT_EQ(OPTIONS_getMaxSubstitutions(r), 3);
    EXPECT_EQ(OPTIONS_getStrictnessPercent(r), 50);
    // Only the range can be checked, since a stadium may be drawn at random from 0 to 4, as choice
    // 5 is in DerivedAccessorsResolveTheirChoices.
    EXPECT_GE(OPTIONS_getMatchStadium(r), 0);
    EXPECT_LE(OPTIONS_getMatchStadium(r), 4);
    EXPECT_EQ(OPTIONS_getKeyBlockSet(r), 1);
    // Key pairs of a cleared record come back as (0, default value of their
    // index): stored pair i is the controls service's pair i (buttons 0..7
    // and 9); the tenth has no function.
    const int defaults[10] = {1, 2, 4, 8, 16, 32, 64, 128, 512, 0};
    for (int i = 0; i < 10; i++) {
        // 99 is neither an expected key nor an expected value, so a getter that leaves its outputs
        // unwritten fails the checks.
        int key = 99, value = 99;
        ASSERT_EQ(OPTIONS_getKeyPair(r, i, &key, &value), 1);
        EXPECT_EQ(key, 0);
        EXPECT_EQ(value, defaults[i]);
    }
}

// Language 11 differs in clock, labels and effects mix, 3 and 4 only in commentary volume, and 5
// gets the same values as 0. The start-up language and the default language are always set to the
// same number, so this test does not show which of them a given default follows.
TEST_F(Options, DefaultsFollowTheStartupLanguage)
{
    struct Case {
        int language, fixedClock, labels, sfxMix, commentary;
    } cases[] = {
        {0, 0, 0, 0, 8}, {3, 0, 0, 0, 9}, {4, 0, 0, 0, 7}, {11, 1, 1, 2, 9}, {5, 0, 0, 0, 8},
    };
    for (const Case &c : cases) {
        OPTIONS_setStartupLanguage(c.language);
        OPTIONS_setLanguageDefault(c.language);
        // A new zeroed record for each language keeps the values of the previous one out. It also
        // leaves the game mode at 0, where the effective effects mix equals the chosen one.
        GameOptions r{};
        OPTIONS_setDefaults(&r, 0);
        EXPECT_EQ(OPTIONS_getLanguage(&r), c.language);
        EXPECT_EQ(OPTIONS_getFixedClock(&r), c.fixedClock) << "language " << c.language;
        EXPECT_EQ(OPTIONS_getPlayerLabels(&r), c.labels) << "language " << c.language;
        EXPECT_EQ(OPTIONS_getSfxMix(&r), c.sfxMix) << "language " << c.language;
        EXPECT_EQ(OPTIONS_getEffectiveSfxMix(&r), c.sfxMix) << "language " << c.language;
        EXPECT_EQ(OPTIONS_getCommentaryVolume(&r), c.commentary) << "language " << c.language;
    }
}

TEST_F(Options, KeepMaskAllChangesOnlyMagicRenderQualityAndDerivedFields)
{
    GameOptions r, before;
    fillPattern(&r, 3);
    // The pattern leaves an arbitrary number in the mode byte. Mode 2 is in the class table and
    // has class 0, so the last check would see 7 if the mode had been defaulted to 0.
    OPTIONS_setGameMode(&r, 2);
    // Taken after the mode is set, so the bytes changed by that setter do not count as changes
    // made by the defaulting.
    before = r;
    OPTIONS_setDefaults(&r, 0x3FF);
    for (int i = 0; i < OPTIONS_RECORD_SIZE; i++) {
        // These bytes are rewritten even when every group is kept: the magic, the render quality,
        // which follows the processor clock, and the derived values. They are allowed to change
        // but not required to.
        bool mayChange = (i >= 4 && i < 12) || i == OPT_RENDER_QUALITY || (i >= 66 && i <= 75);
        if (!mayChange) {
            EXPECT_EQ(r.bytes[i], before.bytes[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(std::memcmp(r.bytes + 4, "OVAKOVAK", 8), 0);
    EXPECT_EQ(OPTIONS_getRenderQuality(&r), 20);
    EXPECT_EQ(OPTIONS_getModeClass(&r), 0);
}

TEST_F(Options, ContextDefaultsKeepModeSpeechKindAndTheLowFlagBits)
{
    GameOptions r;
    fillPattern(&r, 1);
    // With all bits set beforehand, the result shows exactly which ones the defaulting clears:
    // 0xFF becomes 0x07 in the first byte (bits 3 to 7 cleared) and 0xE0 in the second (bits 0 to
    // 4 cleared).
    r.bytes[OPT_CONTEXT_FLAGS] = 0xFF;
    r.bytes[OPT_SPECIAL_FLAGS] = 0xFF;
    OPTIONS_setGameMode(&r, 17);
    OPTIONS_setSpeechKind(&r, 6);
    OPTIONS_setDefaults(&r, OPTIONS_GROUP_ALL & ~OPTIONS_GROUP_CONTEXT);
    EXPECT_EQ(r.bytes[OPT_CONTEXT_FLAGS], 0x07);
    EXPECT_EQ(r.bytes[OPT_SPECIAL_FLAGS], 0xE0);
    EXPECT_EQ(OPTIONS_getGameMode(&r), 17);
    EXPECT_EQ(OPTIONS_getModeClass(&r), 3);
    EXPECT_EQ(OPTIONS_getSpeechKind(&r), 6);
    EXPECT_EQ(OPTIONS_getCompetitionCode(&r), 21);
    EXPECT_EQ(OPTIONS_getLeg(&r), 3);
}

// The pairs are edited in the current copy, but the keys are defaulted in another record. The
// rebuild takes its assignments from the current copy, and the result appears in the current copy,
// in the other record and in the controls service.
TEST_F(Options, KeyAssignmentsAreRebuiltFromTheCurrentCopy)
{
    GameOptions *current = OPTIONS_getCurrent();
    std::memset(current, 0, sizeof *current);
    OPTIONS_setKeyPair(current, 0, 0, 77);    // key 0: the default value of its index
    OPTIONS_setKeyPair(current, 2, -1, 4);    // no key for button 2
    OPTIONS_setKeyPair(current, 3, 30, 8);    // A to button 3: pair 0 loses its built-in A
    OPTIONS_setKeyPair(current, 4, 40, 0);    // a key without a function: back to the default
    OPTIONS_setKeyPair(current, 5, -1, 5);    // a function no key pair has: the service's pair
    OPTIONS_setKeyPair(current, 10, 1, 1);    // beyond the ten pairs: refused
    GameOptions other{};
    OPTIONS_setDefaults(&other, OPTIONS_GROUP_ALL & ~OPTIONS_GROUP_KEYS);
    // Pair 0 ends as (-1, 1) because its built-in key, 30, now belongs to pair 3. Pair 1 was never
    // edited and keeps (0, 2), and the unusable entries of pairs 4 and 5 fall back to (0, 16) and
    // (0, 32).
    const int expected[6][2] = {{-1, 1}, {0, 2}, {-1, 4}, {30, 8}, {0, 16}, {0, 32}};
    for (GameOptions *r : {current, &other}) {
        for (int i = 0; i < 6; i++) {
            int key, value;
            OPTIONS_getKeyPair(r, i, &key, &value);
            EXPECT_EQ(key, expected[i][0]) << "pair " << i;
            EXPECT_EQ(value, expected[i][1]) << "pair " << i;
        }
        EXPECT_EQ(OPTIONS_getKeyBlockSet(r), 1);
    }
    // The controls service holds the same pairs.
    EXPECT_EQ(PADS_getKey(8), 30);
    EXPECT_EQ(PADS_getKey(1), -1);
    EXPECT_EQ(PADS_getKey(2), 0);
    // The pair bytes are little-endian and unaligned at 105 + 8i.
    EXPECT_EQ(current->bytes[105 + 24], 30);
    EXPECT_EQ(current->bytes[105 + 28], 8);
    // Ten pairs of eight bytes from 105 end at 184. Byte 185 is where pair 10 would have started,
    // so a zero here shows that the refused call wrote nothing.
    EXPECT_EQ(current->bytes[185], 0);
    // Defaulting the keys again gives every pair its built-in key.
    OPTIONS_setDefaults(current, OPTIONS_GROUP_ALL & ~OPTIONS_GROUP_KEYS);
    // The rebuild reads the assignments already in the current copy, so key 30 stays on function
    // 8. It goes back to pair 0 only after pairs 0 and 3 are set to key 0 below.
    EXPECT_EQ(PADS_getKey(8), 30);
    OPTIONS_setKeyPair(current, 0, 0, 1);
    OPTIONS_setKeyPair(current, 3, 0, 8);
    OPTIONS_setButtonMapState(current, 1);
    EXPECT_EQ(PADS_getKey(8), 0);
    EXPECT_EQ(PADS_getKey(1), 0);
}

TEST_F(Options, CopyWithContextMaskLeavesModeAndContext)
{
    GameOptions src, dst, before;
    // The salts 11 and 200 make source and destination differ at every byte, so each comparison
    // below can tell where a byte came from.
    fillPattern(&src, 11);
    fillPattern(&dst, 200);
    before = dst;
    OPTIONS_copy(&src, &dst, 0x10);
    for (int i = 0; i < OPTIONS_RECORD_SIZE; i++) {
        // With the context bit set, bytes 47 to 76 keep the destination's values, and so does
        // everything from 104 up to the loaded flag, which includes the key pairs and the device
        // maps. Only a mask of 0 copies the whole record.
        bool fromSource = i <= 46 || (i >= 77 && i <= 103) || i >= OPT_LOADED_FLAG;
        EXPECT_EQ(dst.bytes[i], fromSource ? src.bytes[i] : before.bytes[i]) << "byte " << i;
    }
    OPTIONS_copy(&src, &dst, 0);
    EXPECT_EQ(std::memcmp(&src, &dst, sizeof src), 0);
}

TEST_F(Options, HalfLengthAndHalfMinutesKeepEachOtherInStep)
{
    GameOptions r{};
    const int minutes[7] = {2, 4, 6, 8, 10, 20, 45};
    for (int choice = 0; choice < 7; choice++) {
        OPTIONS_setHalfLength(&r, choice);
        EXPECT_EQ(OPTIONS_getHalfMinutes(&r), minutes[choice]);
    }
    OPTIONS_setHalfLength(&r, 3);
    // 15 is not in the table, so the minutes change while the choice stays 3. Setting 20
    // afterwards finds entry 5 and moves the choice there.
    OPTIONS_setHalfMinutes(&r, 15);
    EXPECT_EQ(OPTIONS_getHalfMinutes(&r), 15);
    EXPECT_EQ(OPTIONS_getHalfLength(&r), 3);
    OPTIONS_setHalfMinutes(&r, 20);
    EXPECT_EQ(OPTIONS_getHalfLength(&r), 5);
    // Minutes outside 1..127 are clamped, never cut to their low byte: no
    // half is 0 minutes long or shorter.
    const struct {
        // 256 has a low byte of 0, and the low byte of 100000 is 0xA0, which is -96 as a signed
        // byte. 127 is the largest value a signed byte holds.
        int set, read;
    } clamped[] = {{0, 1}, {-5, 1}, {256, 127}, {100000, 127}, {127, 127}, {1, 1}};
    for (const auto &c : clamped) {
        OPTIONS_setHalfMinutes(&r, c.set);
        EXPECT_EQ(OPTIONS_getHalfMinutes(&r), c.read) << c.set;
    }
    // A choice outside the table reads as the default choice (4 minutes).
    OPTIONS_setHalfLength(&r, 9);
    EXPECT_EQ(OPTIONS_getHalfMinutes(&r), 4);
    const int subs[3] = {3, 5, 99};
    for (int choice = 0; choice < 3; choice++) {
        OPTIONS_setSubstitutions(&r, choice);
        EXPECT_EQ(OPTIONS_getMaxSubstitutions(&r), subs[choice]);
    }
    OPTIONS_setSubstitutions(&r, -1);
    EXPECT_EQ(OPTIONS_getMaxSubstitutions(&r), 3);
}

TEST_F(Options, GameModeSetsClassFromItsTable)
{
    const int expected[37][2] = {
        {7, 4}, {2, 4}, {0, 4}, {6, 4}, {1, 4}, {7, 4}, {7, 4}, {5, 1}, {5, 0}, {5, 3}, {5, 2}, {5, 2}, {5, 3},
        {5, 3}, {5, 3}, {5, 3}, {5, 3}, {3, 4}, {7, 4}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3},
        {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 3}, {5, 0}, {5, 1},
    };
    GameOptions r{};
    for (int mode = 0; mode <= 36; mode++) {
        OPTIONS_setGameMode(&r, mode);
        EXPECT_EQ(OPTIONS_getModeClass(&r), expected[mode][0]) << "mode " << mode;
        EXPECT_EQ(OPTIONS_getModeSubClass(&r), expected[mode][1]) << "mode " << mode;
    }
    // Mode 40 is beyond the table of 37 modes: the number is stored, but class and subclass stay
    // those of the mode before it. Mode 4 is set first so that (1, 4) can be told from the (5, 1)
    // left by mode 36.
    OPTIONS_setGameMode(&r, 4);
    OPTIONS_setGameMode(&r, 40);
    EXPECT_EQ(OPTIONS_getGameMode(&r), 40);
    EXPECT_EQ(OPTIONS_getModeClass(&r), 1);
    EXPECT_EQ(OPTIONS_getModeSubClass(&r), 4);
}

TEST_F(Options, DerivedAccessorsResolveTheirChoices)
{
    GameOptions r{};
    OPTIONS_setStadium(&r, 7);
    EXPECT_EQ(OPTIONS_getMatchStadium(&r), 0);
    OPTIONS_setStadium(&r, 3);
    EXPECT_EQ(OPTIONS_getMatchStadium(&r), 3);
    bool seen[5] = {};
    // The choice is set again before each read so that every pass can bring a new draw. With even
    // odds, the chance that 200 draws miss one of the five stadiums is far below one in a billion.
    for (int i = 0; i < 200; i++) {
        OPTIONS_setStadium(&r, 5);
        int s = OPTIONS_getMatchStadium(&r);
        ASSERT_GE(s, 0);
        ASSERT_LE(s, 4);
        seen[s] = true;
    }
    for (bool s : seen)
        EXPECT_TRUE(s);

    OPTIONS_setRefereeStrictness(&r, 7);
    EXPECT_EQ(OPTIONS_getStrictnessPercent(&r), 70);
    for (int i = 0; i < 50; i++) {
        OPTIONS_setRandomStrictness(&r, 1);
        int p = OPTIONS_getStrictnessPercent(&r);
        EXPECT_TRUE(p >= 50 && p <= 90 && p % 10 == 0) << p;
    }
    // The random setting does not overwrite the chosen strictness, so switching it off brings back
    // 7 * 10 = 70.
    OPTIONS_setRandomStrictness(&r, 0);
    EXPECT_EQ(OPTIONS_getStrictnessPercent(&r), 70);

    OPTIONS_setGameMode(&r, 0);
    OPTIONS_setSfxMix(&r, 3);
    EXPECT_EQ(OPTIONS_getEffectiveSfxMix(&r), 3);
    OPTIONS_setGameMode(&r, 4);
    // The mix is set again after the mode change. The same choice 3 is effective as 3 in mode 0
    // but as 1 in mode 4.
    OPTIONS_setSfxMix(&r, 3);
    EXPECT_EQ(OPTIONS_getEffectiveSfxMix(&r), 1);

    OPTIONS_setReserved4(&r, 9);
    EXPECT_EQ(r.bytes[OPT_RESERVED4_SET], 1);
    OPTIONS_setReserved4(&r, 0);
    EXPECT_EQ(r.bytes[OPT_RESERVED4_SET], 0);

    OPTIONS_setWeather(&r, 1);
    EXPECT_EQ(OPTIONS_getMatchWeather(&r), 1);
    OPTIONS_setTimeOfDay(&r, 0);
    EXPECT_EQ(OPTIONS_getMatchTimeOfDay(&r), 0);
}

TEST_F(Options, RandomWeatherIsRainAboutTwoTimesInNine)
{
    RNG_seed(20021);
    GameOptions *fe = OPTIONS_getFrontEndCopy();
    OPTIONS_setDefaults(fe, 0);
    int rain = 0, night = 0;
    const int draws = 9000;
    for (int i = 0; i < draws; i++) {
        // Each commit draws weather and time of day anew for the in-game copy, while the front-end
        // copy keeps its random choices. The reads give 0 or 1, so the sums count rain and night.
        OPTIONS_commitToMatch();
        rain += OPTIONS_getMatchWeather(OPTIONS_getInGameCopy());
        night += OPTIONS_getMatchTimeOfDay(OPTIONS_getInGameCopy());
    }
    // Expected 2000 and 3000; a standard deviation is about 40 and 45.
    EXPECT_NEAR(rain, 2000, 200);
    EXPECT_NEAR(night, 3000, 225);
    // A fixed choice never draws.
    OPTIONS_setWeather(fe, 1);
    for (int i = 0; i < 20; i++) {
        OPTIONS_commitToMatch();
        EXPECT_EQ(OPTIONS_getMatchWeather(OPTIONS_getInGameCopy()), 1);
    }
}

TEST_F(Options, CommitCopiesTheFrontEndCopyAndSelectorPicksTheCopy)
{
    GameOptions *fe = OPTIONS_getFrontEndCopy();
    GameOptions *game = OPTIONS_getInGameCopy();
    EXPECT_EQ(OPTIONS_getCurrent(), fe);
    OPTIONS_setDefaults(fe, 0);
    OPTIONS_setCrowdVolume(fe, 3);
    OPTIONS_setGameMode(fe, 9);
    OPTIONS_commitToMatch();
    EXPECT_EQ(OPTIONS_getCrowdVolume(game), 3);
    EXPECT_EQ(OPTIONS_getModeClass(game), 5);
    OPTIONS_setCurrent(1);
    EXPECT_EQ(OPTIONS_getCurrent(), game);
    // Only 1 selects the in-game copy here; 2 falls back to the front-end copy.
    OPTIONS_setCurrent(2);
    EXPECT_EQ(OPTIONS_getCurrent(), fe);
    OPTIONS_setFrontEndStarted(1);
    EXPECT_EQ(OPTIONS_getFrontEndStarted(), 1);
    // Initialising again clears the started flag and the front-end copy, whose game mode goes from
    // 9 back to 0.
    OPTIONS_init();
    EXPECT_EQ(OPTIONS_getFrontEndStarted(), 0);
    EXPECT_EQ(OPTIONS_getLanguageDefault(), 0);
    EXPECT_EQ(OPTIONS_getGameMode(fe), 0);
}

TEST_F(Options, RenderQualityFollowsTheProcessorClock)
{
    // The rows sit on both sides of several steps: 233 and 234, 333 and 334, 700 and 701. A clock
    // of 0 counts as the slowest class.
    const int table[][2] = {{0, 20},   {233, 20}, {234, 30}, {300, 30}, {333, 40}, {334, 60}, {433, 60},
                            {500, 70}, {600, 80}, {650, 90}, {700, 90}, {701, 100}, {3000, 100}};
    GameOptions r{};
    for (const auto &row : table) {
        GAME_getHardwareInfo()->cpuMHz = row[0];
        GAME_setRenderQuality(&r);
        EXPECT_EQ(OPTIONS_getRenderQuality(&r), row[1]) << row[0] << " MHz";
    }
}

TEST_F(Options, ContextFlagsSpreadTheirBit)
{
    GameOptions r{};
    // The byte is written directly to check the getter alone: a set bit reads as -1 and not as 1,
    // so callers should test for nonzero.
    r.bytes[OPT_CONTEXT_FLAGS] = 1;
    EXPECT_EQ(OPTIONS_getSecondLeg(&r), -1);
    EXPECT_EQ(OPTIONS_getLegFlag(&r), 0);
    OPTIONS_setNeedsWinner(&r, 3);     // bit 0 of the value
    OPTIONS_setSpecialFlag2(&r, 1);
    // Bit 0 is still set from before, and the two setters add 0x04 and 0x80 without disturbing it.
    EXPECT_EQ(r.bytes[OPT_CONTEXT_FLAGS], 0x85);
    OPTIONS_setSecondLeg(&r, 2);       // bit 0 clear: the flag goes off
    EXPECT_EQ(r.bytes[OPT_CONTEXT_FLAGS], 0x84);
    OPTIONS_setSpecialFlag7(&r, 1);
    OPTIONS_setSpecialFlag3(&r, 1);
    EXPECT_EQ(r.bytes[OPT_SPECIAL_FLAGS], 0x11);
    EXPECT_EQ(OPTIONS_getSpecialFlag7(&r), -1);
    EXPECT_EQ(OPTIONS_getSpecialFlag4(&r), 0);
    // Getters sign-extend the byte.
    OPTIONS_setCompetitionCode(&r, 200);
    EXPECT_EQ(OPTIONS_getCompetitionCode(&r), -56);
}

TEST_F(Options, ButtonMapsSitInTheirBlocksWhileTheStateAllowsIt)
{
    GameOptions r{};
    OPTIONS_setButtonMapState(&r, 0);
    OPTIONS_setButtonCell(&r, 4, nullptr, 11, -1);
    OPTIONS_setButtonCell(&r, 4, nullptr, 0, 0x1234);
    OPTIONS_setCustomMapFlag(&r, 4, 1);
    OPTIONS_setDeviceName(&r, 4, "Pad (USB)");
    // Block 4 starts at 240 + 280 = 520. Byte 0 is the custom map flag, cell 0 is little-endian in
    // bytes 1 and 2, cell 11 is at 1 + 2 * 11 = 23, and the name follows at 25.
    const uint8_t *block = r.bytes + 240 + 4 * 70;
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], 0x34);
    EXPECT_EQ(block[2], 0x12);
    EXPECT_EQ(block[23], 0xFF);
    EXPECT_EQ(block[24], 0xFF);
    EXPECT_STREQ((const char *)block + 25, "Pad (USB)");
    EXPECT_EQ(OPTIONS_getButtonCell(&r, 4, 11), -1);
    EXPECT_EQ(OPTIONS_getCustomMapFlag(&r, 4), 1);

    // In state 2 the cells read as 0, the flag reads as -1 and writes are dropped, but the block
    // itself is kept. Back in state 1 the old 0x1234 and flag 1 reappear, not the 7 and 0 written
    // in between.
    OPTIONS_setButtonMapState(&r, 2);
    EXPECT_EQ(OPTIONS_getButtonMapState(&r), 2);
    EXPECT_EQ(OPTIONS_getButtonCell(&r, 4, 0), 0);
    EXPECT_EQ(OPTIONS_getCustomMapFlag(&r, 4), -1);
    OPTIONS_setButtonCell(&r, 4, nullptr, 0, 7);
    OPTIONS_setCustomMapFlag(&r, 4, 0);
    OPTIONS_setButtonMapState(&r, 1);
    EXPECT_EQ(OPTIONS_getButtonCell(&r, 4, 0), 0x1234);
    EXPECT_EQ(OPTIONS_getCustomMapFlag(&r, 4), 1);
}

TEST_F(Options, ButtonCellsOutsideTheMapsAreRefused)
{
    GameOptions r{};
    OPTIONS_setButtonMapState(&r, 1);
    GameOptions before = r;
    // Unchecked, these indexes could still land inside the record: cell 12 of device 0 would fall
    // on its name at byte 265, and device 27 just behind the maps at 2131. That is why the whole
    // record is compared afterwards.
    const int bad[][2] = {{27, 0}, {-1, 0}, {0, 12}, {26, -1}, {100, 5}};
    for (const auto &b : bad) {
        OPTIONS_setButtonCell(&r, b[0], nullptr, b[1], 5);
        EXPECT_EQ(OPTIONS_getButtonCell(&r, b[0], b[1]), 0);
    }
    OPTIONS_setCustomMapFlag(&r, 27, 1);
    OPTIONS_setDeviceName(&r, 27, "x");
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
    EXPECT_EQ(OPTIONS_getCustomMapFlag(&r, 27), -1);
    // The last block and the last cell are inside.
    OPTIONS_setButtonCell(&r, 26, nullptr, 11, 3);
    EXPECT_EQ(OPTIONS_getButtonCell(&r, 26, 11), 3);
    // A long name is cut to 43 characters and stays terminated.
    OPTIONS_setDeviceName(&r, 26, "A controller name that runs well past the forty-four bytes");
    char name[64];
    ASSERT_EQ(OPTIONS_getDeviceName(&r, 26, name, sizeof name), 1);
    EXPECT_EQ(std::strlen(name), 43u);
    // Byte 69 is the last of the block and lies behind the 44-byte name at 25 to 68, so an
    // overlong name must not reach it.
    EXPECT_EQ(r.bytes[240 + 26 * 70 + 69], 0);
}

TEST_F(Options, DeviceNamesMatchIgnoringCaseSpacesPunctuationAndBrackets)
{
    // A result of 0 means the names match. A null name sorts before any other, and two null names
    // give -1, so two missing names do not count as a match. Names made up only of ignored
    // characters equal the empty one.
    struct Case {
        const char *a, *b;
        int expected;
    } cases[] = {
        {"Pad (USB)", "pad usb", 0},
        {"Game-Pad  Pro!", "gamepadpro", 0},
        {"  (x)", "X", 0},
        {"", "...", 0},
        {nullptr, "pad", -1},
        {nullptr, nullptr, -1},
        {"pad", nullptr, 1},
        {"abc", "abd", -1},
        {"abd", "ABC", 1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"\xE9", "a", -1},    // bytes compare signed
    };
    for (const Case &c : cases)
        EXPECT_EQ(OPTIONS_matchDeviceName(c.a, c.b), c.expected)
            << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
}

TEST_F(Options, CorruptedRecordLoadsWithDefaultsInTheCorruptedFields)
{
    GameOptions good{};
    OPTIONS_setDefaults(&good, 0);
    // These sound values differ from the defaults, so the checks after loading can tell a repair
    // of single fields from a reset of the whole record.
    OPTIONS_setCrowdVolume(&good, 3);
    OPTIONS_setHalfLength(&good, 5);
    OPTIONS_setButtonMapState(&good, 1);
    OPTIONS_setButtonCell(&good, 2, nullptr, 1, 4);

    GameOptions bad = good;
    struct Corruption {
        int offset, value, expected;
    } corruptions[] = {
        {OPT_SUBSTITUTIONS, 7, 0},        {OPT_WEATHER, -4, 2},        {OPT_TIME_OF_DAY, 3, 2},
        {OPT_DIFFICULTY, 5, 0},           {OPT_GAME_SPEED, 9, 1},      {OPT_REFEREE_STRICTNESS, 40, 5},
        {OPT_CAMERA, 0xFD, 0},            {OPT_MUSIC_VOLUME, 99, 7},   {OPT_SFX_MIX, 4, 0},
        {OPT_GAME_MODE, 77, 0},           {OPT_POWER_BAR_SPEED, 50, 5}, {OPT_PASS_INDICATOR, 9, 2},
        {OPT_KICK_ASSIST, 0x80, 2},       {OPT_LANGUAGE, 200, 0},      {OPT_BRIGHTNESS, 101, 50},
    };
    for (const auto &c : corruptions)
        bad.bytes[c.offset] = (uint8_t)c.value;
    bad.bytes[OPT_MODE_CLASS] = 0x99;           // derived values of a peer's record
    bad.bytes[OPT_MAX_SUBSTITUTIONS] = 42;
    bad.bytes[240 + 2 * 70 + 1 + 2 * 3] = 0x2C; // cell 3 of device 2 = 300
    bad.bytes[240 + 2 * 70 + 1 + 2 * 3 + 1] = 0x01;

    // Validation repairs the record in place, so it works on a copy and leaves the corrupted bytes
    // for the load below.
    GameOptions peer = bad;
    // The result counts the repairs: 15 table entries plus the mode class, the substitution count
    // and the button cell make 18. A second pass returns 0 because a repaired record is already
    // valid.
    EXPECT_EQ(OPTIONS_validate(&peer), (int)(sizeof corruptions / sizeof corruptions[0]) + 3);
    EXPECT_EQ(OPTIONS_getModeClass(&peer), 7);
    EXPECT_EQ(OPTIONS_getMaxSubstitutions(&peer), 3);
    EXPECT_EQ(OPTIONS_validate(&peer), 0);

    GameOptions loaded{};
    ASSERT_EQ(OPTIONS_load(&loaded, bad.bytes, sizeof bad.bytes), 1);
    for (const auto &c : corruptions)
        EXPECT_EQ(loaded.bytes[c.offset], c.expected) << "byte " << c.offset;
    EXPECT_EQ(OPTIONS_getButtonCell(&loaded, 2, 3), 0);
    EXPECT_EQ(OPTIONS_getButtonCell(&loaded, 2, 1), 4);
    // Sound fields stay as they were and the derived values follow them.
    EXPECT_EQ(OPTIONS_getCrowdVolume(&loaded), 3);
    EXPECT_EQ(OPTIONS_getHalfLength(&loaded), 5);
    EXPECT_EQ(OPTIONS_getHalfMinutes(&loaded), 20);
    EXPECT_EQ(OPTIONS_getMaxSubstitutions(&loaded), 3);
    EXPECT_EQ(OPTIONS_getModeClass(&loaded), 7);
    EXPECT_EQ(OPTIONS_getStrictnessPercent(&loaded), 50);
    for (int i = 0; i < OPTIONS_RECORD_SIZE; i++) {
        // The derived bytes and the two bytes of cell 3 of device 2 (387 and 388) are excluded
        // here. Every other uncorrupted byte must come through the load unchanged.
        bool touched = (i >= 66 && i <= 75) || i == 240 + 2 * 70 + 7 || i == 240 + 2 * 70 + 8;
        for (const auto &c : corruptions)
            touched = touched || i == c.offset;
        if (!touched) {
            EXPECT_EQ(loaded.bytes[i], good.bytes[i]) << "byte " << i;
        }
    }

    // A buffer one byte short or a null buffer is refused before anything is written, so the
    // caller's record keeps its contents.
    GameOptions untouched = good;
    EXPECT_EQ(OPTIONS_load(&untouched, bad.bytes, OPTIONS_RECORD_SIZE - 1), 0);
    EXPECT_EQ(OPTIONS_load(&untouched, nullptr, OPTIONS_RECORD_SIZE), 0);
    EXPECT_EQ(std::memcmp(&untouched, &good, sizeof good), 0);
}

TEST_F(Options, ChecksumIsTheCrcWithItsOwnWordAsZero)
{
    // Checks the CRC routine on a known input first, so a fault there is not mistaken for one in
    // the record checksum.
    ASSERT_EQ(MEM_crc16("abc", 3), 0x535A) << "the memory manager's CRC";
    GameOptions r{};
    OPTIONS_setDefaults(&r, 0);
    uint32_t sum = OPTIONS_computeChecksum(&r);
    OPTIONS_setChecksum(&r, sum);
    // Storing the sum changes the record's first bytes, yet the result stays the same because that
    // word counts as zero. The sum can therefore be checked in place without clearing it first.
    EXPECT_EQ(OPTIONS_computeChecksum(&r), sum);
    EXPECT_EQ(r.bytes[0], sum & 0xFF);
    EXPECT_EQ(r.bytes[1], (sum >> 8) & 0xFF);
    OPTIONS_setCrowdVolume(&r, 1);
    EXPECT_NE(OPTIONS_computeChecksum(&r), sum);
}

} // namespace
