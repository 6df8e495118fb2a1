// The light table: the two scene lights' colours and directions for day
// and night, in play and in cut-scenes (configuration keys
// "LIGHT<light><time><G|S>_..."), the detail words that the render quality
// sets, the shadow colours and the flare screen size.
#include "cmn/config.h"
#include "pc/karven.h"
#include "render/ber.h"
#include "shell/display.h"

#include <cstdio>
#include <cstring>

namespace {

// One static instance holds the whole state of the light table. BER_initLightTable clears and
// fills it, after which BER_readLightKeys rewrites only the lights, BER_setDetailLevel only the
// quality and detail words, and BER_resetFlareScreen only the flare fields, so each can be called
// again alone.
struct LightTable {
    int quality;
    int detail[BER_DETAIL_WORDS];
    int flareWidth, flareHeight, flareOffsetX, flareOffsetY;
    uint32_t playerShadow[4];
    uint32_t ballShadow[4];
    // First index is the light, second is 2 * time + (1 for the S keys, 0 for the G keys).
    LightVariant lights[2][4];
};

LightTable lt;

// The detail table: from each threshold on, words first..last take value.
// Entries apply in order, later ones overriding.
struct DetailEntry {
    // The word range is inclusive at both ends, and value must fit a signed byte.
    uint8_t threshold, first, last;
    int8_t value;
};
// Rows must stay sorted by threshold, because the reader stops at the first one above the level.
// Word 2 at level 50 is set to 30, 40, 45, 60 and finally 70. A later row may also lower a value:
// word 3 goes from 60 at 40 to 55 at 50. The 255 row ends the table.
const DetailEntry detailTable[] = {
    {0, 1, 1, 3},      {0, 0, 0, 0},      {0, 2, 2, 30},     {0, 3, 3, 25},     {0, 4, 4, 25},
    {0, 5, 5, 0},      {0, 6, 6, 0},      {0, 50, 50, 0},    {0, 7, 7, 1},      {0, 8, 8, 0},
    {0, 9, 9, 0},      {0, 10, 10, 1},    {0, 11, 29, 0},    {0, 30, 30, 1},    {0, 31, 31, 1},
    {0, 32, 47, 0},    {0, 48, 48, 10},   {0, 49, 49, 0},
    {10, 28, 28, 1},   {10, 2, 2, 40},    {10, 3, 3, 45},    {10, 4, 4, 40},
    {20, 13, 13, 1},   {20, 17, 17, 1},   {20, 1, 1, 2},     {20, 2, 2, 45},    {20, 3, 3, 55},
    {20, 4, 4, 50},    {20, 46, 46, 1},   {20, 48, 48, 30},  {20, 12, 12, 1},
    {30, 5, 5, 1},     {30, 10, 10, 0},   {30, 30, 30, 0},   {30, 31, 31, 0},
    {40, 33, 33, 40},  {40, 34, 34, 40},  {40, 47, 47, 1},   {40, 2, 2, 60},    {40, 3, 3, 60},
    {40, 4, 4, 55},    {40, 43, 43, 30},  {40, 44, 44, 1},
    {50, 2, 2, 70},    {50, 3, 3, 55},    {50, 4, 4, 55},    {50, 1, 1, 1},     {50, 7, 7, 0},
    {50, 8, 8, 1},     {50, 0, 0, 1},     {50, 19, 19, 1},   {50, 6, 6, 1},     {50, 21, 21, 1},
    {50, 35, 35, 50},  {50, 42, 42, 100},
    {60, 43, 43, 50},  {60, 5, 5, 1},     {60, 20, 20, 1},   {60, 22, 22, 1},   {60, 23, 23, 1},
    {60, 48, 48, 70},  {60, 49, 49, 1},   {60, 14, 14, 1},
    {70, 29, 29, 1},   {70, 2, 2, 75},    {70, 3, 3, 80},    {70, 4, 4, 85},    {70, 35, 35, 100},
    {80, 43, 43, 100}, {80, 5, 5, 2},     {80, 33, 33, 80},  {80, 34, 34, 80},  {80, 38, 38, 100},
    {90, 37, 37, 100}, {90, 36, 36, 100}, {90, 32, 32, 50},  {90, 15, 15, 1},   {90, 9, 9, 1},
    {90, 47, 47, 2},
    {100, 1, 1, 1},    {100, 0, 0, 1},    {100, 2, 2, 100},  {100, 3, 3, 100},  {100, 4, 4, 100},
    {100, 5, 5, 2},    {100, 6, 6, 1},    {100, 50, 50, 1},  {100, 7, 7, 0},    {100, 8, 8, 1},
    {100, 9, 9, 1},    {100, 10, 10, 0},  {100, 11, 11, 0},  {100, 12, 12, 1},  {100, 13, 13, 1},
    {100, 15, 15, 1},  {100, 16, 16, 1},  {100, 17, 17, 2},  {100, 18, 29, 1},  {100, 30, 30, 0},
    {100, 31, 31, 0},  {100, 32, 43, 100}, {100, 44, 44, 1}, {100, 45, 45, 1},  {100, 46, 46, 1},
    {100, 47, 47, 2},  {100, 48, 48, 100},
    {255, 0, 0, 0},
};

float readFloat(const char *prefix, const char *suffix)
{
    char key[64];
    std::snprintf(key, sizeof key, "%s%s", prefix, suffix);
    return CONFIG_getfloat(key);
}

int readInt(const char *prefix, const char *suffix)
{
    char key[64];
    std::snprintf(key, sizeof key, "%s%s", prefix, suffix);
    return CONFIG_getint(key);
}

void readTriple(const char *prefix, const char *const names[3], float out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = readFloat(prefix, names[i]);
}

void readTriple(const char *prefix, const char *const names[3], int32_t out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = readInt(prefix, names[i]);
}

} // namespace

// The clearing must come first, since it wipes everything the later calls fill in. Level 100 is
// the starting level and applies every row before the end mark.
void BER_initLightTable()
{
    std::memset(&lt, 0, sizeof lt);
    static const uint32_t player[4] = {0x40000000u, 0x15000000u, 0x34002832u, 0x32002832u};
    static const uint32_t ball[4] = {0x90FFFFFFu, 0x35FFFFFFu, 0x33FFFFFFu, 0x32FFFFFFu};
    std::memcpy(lt.playerShadow, player, sizeof player);
    std::memcpy(lt.ballShadow, ball, sizeof ball);
    BER_readLightKeys();
    BER_setDetailLevel(100);
    BER_resetFlareScreen();
}

void BER_readLightKeys()
{
    static const char *const colour[3] = {"RED", "GREEN", "BLUE"};
    static const char *const ambient[3] = {"AMBIENT_RED", "AMBIENT_GREEN", "AMBIENT_BLUE"};
    static const char *const rot[3] = {"ROT_X", "ROT_Y", "ROT_Z"};
    static const char *const covColour[3] = {"COV_RED", "COV_GREEN", "COV_BLUE"};
    static const char *const covAmbient[3] = {"COV_AMBIENT_RED", "COV_AMBIENT_GREEN", "COV_AMBIENT_BLUE"};
    for (int l = 0; l < 2; l++)
        for (int t = 0; t < 2; t++)
            for (int s = 0; s < 2; s++) {
                char prefix[16];
                // Light 1, time 0, S gives "LIGHT10S_" and variant index 1. With single digits the
                // prefix is nine characters, well inside the buffer.
                std::snprintf(prefix, sizeof prefix, "LIGHT%i%i%s_", l, t, s ? "S" : "G");
                LightVariant &v = lt.lights[l][2 * t + s];
                // The element type of each field picks the float or the integer overload, and so
                // the way the key is read.
                readTriple(prefix, colour, v.colour);
                readTriple(prefix, ambient, v.ambient);
                readTriple(prefix, rot, v.rotation);
                readTriple(prefix, covColour, v.coveredColour);
                readTriple(prefix, covAmbient, v.coveredAmbient);
            }
}

// Rebuilds all words from zero, so nothing of the former level remains. The table is applied first
// and the hardware corrections after it, so that they have the last word.
void BER_setDetailLevel(int q)
{
    lt.quality = q;
    std::memset(lt.detail, 0, sizeof lt.detail);
    for (const DetailEntry &e : detailTable) {
        if (e.threshold == 255 || e.threshold > q)
            break;
        for (int w = e.first; w <= e.last; w++)
            lt.detail[w] = e.value;
    }
    const HardwareInfo *hw = GAME_getHardwareInfo();
    // A reference, so the clamping below changes word 1 in place; BER_getTicksPerStep returns the
    // result.
    int &ticks = lt.detail[1];
    // A processor whose clock could not be measured (0) counts as one of
    // 300 MHz.
    const int mhz = hw->cpuMHz > 0 ? hw->cpuMHz : 300;
    // At level 0 the table gives 3: a 350 MHz processor lowers it to 2, a 450 MHz one to 1, and a
    // 200 MHz one keeps 3. At level 100 the table gives 1, which a 200 MHz processor raises to 2.
    if (mhz >= 300) {
        if (ticks > 2)
            ticks = 2;
        if (mhz >= 400 && q == 0)
            ticks = 1;
    } else if (ticks < 2) {
        ticks = 2;
    }
    // These three words are fixed whatever the level, overriding the table.
    lt.detail[7] = 0;
    lt.detail[28] = 1;
    lt.detail[29] = 1;
    // Little texture memory brings back the value 1 that the rows from threshold 30 on set to 0.
    if (hw->textureKB < 4096)
        lt.detail[10] = lt.detail[30] = lt.detail[31] = 1;
    if (hw->driverKind != 1)
        lt.detail[15] = lt.detail[9] = 0;
    const int id = hw->driverDevice;
    // The table gives this word only 0 or 1, so -1 is a third state, and one that still counts as
    // nonzero.
    if (!(hw->driverWordB & 0x400) || id == 1 || id == 13 || id == 14 || id == 20)
        lt.detail[18] = -1;
}

// An index out of range reads as 0, which a caller cannot tell from a word that is 0.
int BER_getDetail(int word)
{
    return word >= 0 && word < BER_DETAIL_WORDS ? lt.detail[word] : 0;
}

// For levels from 0 up the value lies between 1 and 3.
int BER_getTicksPerStep()
{
    return lt.detail[1];
}

// The pointer leads into the table itself, so a later BER_readLightKeys changes what the caller
// sees. An index out of range gives null.
const LightVariant *BER_getLightVariant(int light, int variant)
{
    if (light < 0 || light > 1 || variant < 0 || variant > 3)
        return nullptr;
    return &lt.lights[light][variant];
}

uint32_t BER_getPlayerShadowColour(int index)
{
    return index >= 0 && index < 4 ? lt.playerShadow[index] : 0;
}

uint32_t BER_getBallShadowColour(int index)
{
    return index >= 0 && index < 4 ? lt.ballShadow[index] : 0;
}

// Copies the screen size as it is now; a later change of size shows only after another call.
void BER_resetFlareScreen()
{
    lt.flareWidth = KARVEN_screenwidth();
    lt.flareHeight = KARVEN_screenheight();
    lt.flareOffsetX = lt.flareOffsetY = 0;
}

void BER_getFlareScreen(int *width, int *height)
{
    *width = lt.flareWidth;
    *height = lt.flareHeight;
}
