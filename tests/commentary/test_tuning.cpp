// The match-audio tuning block: defaults, sound-mix adjustments, loading
// and the audsfx tool.
#include "harness.h"

#include "cmn/bytes.h"
#include "../tempdir.h"

#include <cstdio>

using namespace harness;

namespace {

// Checks the tuning block first in memory and then through the command-line tool. Two tests fill a
// local buffer with the defaults and adjust it in place, while a third loads images into the block
// that the audio module itself holds, so it resets that block before and after. The tool test
// starts shell commands through run() and searches the text they print. Expect gives an offset, a
// width in bytes and the value that at() should read there.
struct Expect {
    int offset, width;
    uint32_t value;
};

uint32_t at(const uint8_t *b, const Expect &e)
{
    // A width other than 1 or 2 reads four bytes, low byte first.
    return e.width == 1 ? b[e.offset] : e.width == 2 ? bytes::getLE16(b + e.offset) : bytes::getLE32(b + e.offset);
}

TEST(Tuning, DefaultsAdjustedForEachMix)
{
    uint8_t b[AIAUD_TUNING_BYTES];
    AIAUD_defaultTuning(b);
    // The entry at 0x13C reads two 16-bit values at once: 25 at 0x13C in the low half and 100 at
    // 0x13E in the high half.
    const Expect raw[] = {{0x00, 4, 480}, {0x48, 4, 85}, {0x9C, 2, 70}, {0x9E, 1, 25}, {0xA1, 1, 80},
                          {0xB6, 2, 85},  {0xC4, 2, 100}, {0x13C, 4, (100u << 16) | 25}, {0x146, 2, 70},
                          {0x1B0, 2, 50}, {0x1B4, 4, 90}, {0x1B8, 4, 70}, {0x128, 4, 96}};
    for (const Expect &e : raw)
        EXPECT_EQ(at(b, e), e.value) << std::hex << e.offset;

    AIAUD_adjustTuning(b, 0);
    const Expect normal[] = {{0x1B4, 4, 95}, {0x48, 4, 100}, {0x94, 2, 100}, {0xC4, 2, 100}, {0xB6, 2, 75},
                             {0xBE, 2, 100}, {0xC0, 2, 75},  {0xC2, 2, 100}, {0x1B8, 4, 70}, {0x9C, 2, 100},
                             {0x9E, 1, 10},  {0x9F, 1, 100}, {0xA0, 1, 10},  {0xA1, 1, 80}};
    for (const Expect &e : normal)
        EXPECT_EQ(at(b, e), e.value) << std::hex << e.offset;

    // The adjustment changes the buffer in place, so the defaults are written again; otherwise mix
    // 1 would start from the values of mix 0.
    AIAUD_defaultTuning(b);
    AIAUD_adjustTuning(b, 1);
    const Expect quiet[] = {{0x9C, 2, 25}, {0x1B4, 4, 95}, {0x94, 2, 80}, {0x48, 4, 20}, {0xC4, 2, 50},
                            {0x1B8, 4, 50}, {0xBE, 2, 80}, {0xC0, 2, 50}, {0xB6, 2, 85}, {0x9E, 1, 25}};
    for (const Expect &e : quiet)
        EXPECT_EQ(at(b, e), e.value) << std::hex << e.offset;
}

TEST(Tuning, ReactionNineNeverWraps)
{
    // Mix 0 takes 10 off the value at 0xB6, and a result outside 0..100 becomes 0: 5 - 10 would
    // wrap to 65531 and 115 - 10 is 105, so both give 0, while 110 gives exactly 100.
    struct Case {
        uint16_t in, out;
    } cases[] = {{5, 0}, {115, 0}, {10, 0}, {9, 0}, {50, 40}, {110, 100}};
    for (const Case &c : cases) {
        uint8_t b[AIAUD_TUNING_BYTES];
        AIAUD_defaultTuning(b);
        bytes::putLE16(b + 0xB6, c.in);
        AIAUD_adjustTuning(b, 0);
        EXPECT_EQ(bytes::getLE16(b + 0xB6), c.out) << c.in;
    }
}

TEST(Tuning, ImagesOfTheWrongSize)
{
    AIAUD_resetTuning();
    std::vector<uint8_t> file(AIAUD_TUNING_BYTES - 1, 7);
    EXPECT_EQ(AIAUD_loadTuningImage(file.data(), file.size(), "audsfx.w"), 0);
    EXPECT_EQ(AIAUD_tuning32(0), 480u);
    // An image longer than the block is accepted and its first bytes fill the block to the end;
    // one that is a single byte short is refused and leaves the defaults.
    file.assign(AIAUD_TUNING_BYTES + 56, 9);
    EXPECT_EQ(AIAUD_loadTuningImage(file.data(), file.size(), "audsfx.w"), 1);
    EXPECT_EQ(AIAUD_tuning8(AIAUD_TUNING_BYTES - 1), 9);
    EXPECT_EQ(AIAUD_tuning8(AIAUD_TUNING_BYTES), 0); // outside the block
    // Four bytes from here would reach two bytes past the end, so the whole read gives 0 and not a
    // partial 0x0909.
    EXPECT_EQ(AIAUD_tuning32(AIAUD_TUNING_BYTES - 2), 0u);
    AIAUD_resetTuning();
    EXPECT_STREQ(AIAUD_tuningName(1), "audsfx2.w");
    EXPECT_STREQ(AIAUD_tuningName(0), "audsfx.w");
}

// Returns what the command prints on standard output, or an empty string if it can't be started.
// The exit status from pclose is dropped, so callers that need it add "echo rc=$?", and "2>&1" to
// see error text.
std::string run(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p))
        out += buf;
    pclose(p);
    return out;
}

TEST(AudsfxTool, ShowsTheBuiltFileAdjusted)
{
    const std::string tool = std::string(KAVO_BUILD_DIR) + "/tools/audsfx";
    const std::string file = std::string(KAVO_BUILD_DIR) + "/data/audio/audsfx.w";
    const std::string out = run(tool + " show " + file + " --mix 0");
    // The newline and the tab pin the whole field: without the tab, "0x48 = 100" would also match
    // a value of 1000.
    for (const char *line : {"\n0x1B4 = 95\t", "\n0x48 = 100\t", "\n0x94 = 100\t", "\n0xC4 = 100\t", "\n0xB6 = 75\t"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // The file holds the defaults as they are.
    const std::string plain = run(tool + " show " + file);
    EXPECT_NE(plain.find("\n0x1B4 = 90\t"), std::string::npos);
    EXPECT_NE(plain.find("\n0x13C = 25\tdistanceVolume[0]"), std::string::npos);
    // A source names fields; a wrong count or an unknown name is refused.
    TempDir dir;
    // The 55 values of effectVolume run over indented lines. The last one is expected at 0x1B2,
    // which is 0x146 + 2 * 54.
    dir.write("good.txt", "chantVolume 60\neffectVolume 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n"
                          "  21 22 23 24 25 26 27 28 29 30 31 32 33 34 35 36 37 38 39 40 41 42 43 44 45 46\n"
                          "  47 48 49 50 51 52 53 54 55  # carried on\n");
    dir.write("count.txt", "chantVolume 1 2\n");
    dir.write("name.txt", "chantVolum 1\n");
    // Comparing the whole output also requires that a successful write prints nothing.
    EXPECT_EQ(run(tool + " write " + dir.path + "/good.w " + dir.path + "/good.txt 2>&1; echo rc=$?"), "rc=0\n");
    const std::string good = run(tool + " show " + dir.path + "/good.w");
    EXPECT_NE(good.find("\n0x48 = 60\t"), std::string::npos);
    EXPECT_NE(good.find("\n0x1B2 = 55\t"), std::string::npos);
    EXPECT_NE(good.find("\n0x1B4 = 90\t"), std::string::npos); // left out: the default
    for (const char *bad : {"count", "name"})
        EXPECT_NE(run(tool + " write " + dir.path + "/bad.w " + dir.path + "/" + bad + ".txt 2>&1; echo rc=$?")
                      .find("rc=1"),
                  std::string::npos)
            << bad;
    // A short file is refused.
    dir.write("short.w", std::string(100, '\0'));
    EXPECT_NE(run(tool + " show " + dir.path + "/short.w 2>&1; echo rc=$?").find("not 444"), std::string::npos);
}

} // namespace
