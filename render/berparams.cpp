// Render parameters (rparms.txt: colours, fog and light words per weather
// and time of day), the presentation's colour grade and the scene-light
// handles.
#include "render/ber.h"
#include "shell/befile.h"

#include <cstring>
#include <strings.h>

namespace {

// Holds a block of words for each weather and time, filled from text, and copies the selected one
// into current, which BER_getRenderParams hands out. BER_loadRenderParams parses first and selects
// afterwards; a later change to the table reaches current only through another select. The grade
// is separate state, set from the scene's category or directly, and BER_gradeColour applies it by
// way of hue, saturation and value. The light slots just keep pointers for other code.
uint32_t table[BER_WEATHERS][BER_TIMES][BER_PARAM_WORDS];
uint32_t current[BER_PARAM_WORDS];
int grade;
RenderLight *lights[5];

const char *const weatherNames[BER_WEATHERS] = {"clear", "hot", "rain", "snow"};
const char *const timeNames[BER_TIMES] = {"day", "dusk", "night"};

// The key table in its stored order; each names its word.
struct Key {
    const char *object, *key;
    int word;
};
// The word field decides the place in a block, not the row: "argbmiddle" stands before
// "argbbottom" but is word 62 against 60. Every row has to be filled, since findKey passes the
// names to strcasecmp, which can't take null.
const Key keys[BER_PARAM_WORDS] = {
    {"player", "ambclothes", 0},     {"player", "ambskin", 1},         {"player", "ambshoes", 2},
    {"player", "difclothes", 3},     {"player", "difskin", 4},         {"player", "difshoes", 5},
    {"player", "fog:mode", 6},       {"player", "fog:density", 7},     {"player", "fog:argb", 8},
    {"player", "argbshadow", 9},     {"player", "argbshadowfade", 10}, {"ball", "ambient:min", 11},
    {"ball", "ambient:max", 12},     {"ball", "ambient:argbmin", 13},  {"ball", "ambient:argbmax", 14},
    {"ball", "fog:mode", 15},        {"ball", "fog:density", 16},      {"ball", "fog:argb", 17},
    {"ball", "argbshadow", 18},      {"pitch", "hsv:hueRot", 19},      {"pitch", "hsv:satGamma", 20},
    {"pitch", "hsv:satMin", 21},     {"pitch", "hsv:satMax", 22},      {"pitch", "hsv:valGamma", 23},
    {"pitch", "hsv:valMin", 24},     {"pitch", "hsv:valMax", 25},      {"pitch", "fog:mode", 26},
    {"pitch", "fog:density", 27},    {"pitch", "fog:argb", 28},        {"pitch", "nlinesargb", 29},
    {"pitch", "flinesargb", 30},     {"stadium", "hsv:hueRot", 31},    {"stadium", "hsv:satGamma", 32},
    {"stadium", "hsv:satMin", 33},   {"stadium", "hsv:satMax", 34},    {"stadium", "hsv:valGamma", 35},
    {"stadium", "hsv:valMin", 36},   {"stadium", "hsv:valMax", 37},    {"stadium", "fog:mode", 38},
    {"stadium", "fog:density", 39},  {"stadium", "fog:argb", 40},      {"stadium", "argblights", 41},
    {"net", "ambient:min", 42},      {"net", "ambient:max", 43},       {"net", "ambient:argbmin", 44},
    {"net", "ambient:argbmax", 45},  {"net", "fog:mode", 46},          {"net", "fog:density", 47},
    {"net", "fog:argb", 48},         {"net", "argb", 49},              {"net", "argbshadow", 50},
    {"flag", "ambient:min", 51},     {"flag", "ambient:max", 52},      {"flag", "ambient:argbmin", 53},
    {"flag", "ambient:argbmax", 54}, {"flag", "fog:mode", 55},         {"flag", "fog:density", 56},
    {"flag", "fog:argb", 57},        {"flag", "argbshadow", 58},       {"sky", "argbtop", 59},
    {"sky", "argbmiddle", 62},       {"sky", "argbbottom", 60},        {"sky", "argbground", 61},
    {"sky", "middleposition", 63},
};

// The position found is used directly as a table index, so the order of the names must agree with
// the weather and time numbers used elsewhere.
int findName(const char *const *names, int count, const char *token)
{
    for (int i = 0; i < count; i++)
        if (strcasecmp(names[i], token) == 0)
            return i;
    return -1;
}

int findKey(const char *object, const char *key)
{
    for (const Key &k : keys)
        if (strcasecmp(k.object, object) == 0 && strcasecmp(k.key, key) == 0)
            return k.word;
    return -1;
}

// Unsigned hexadecimal, an optional 0x, up to the first non-digit; beyond
// 32 bits 0xFFFFFFFF.
uint32_t parseHex(const char *s)
{
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
        s += 2;
    // 64 bits leave room for one digit too many: v is at most 0xFFFFFFFF before the
    // multiplication, so the overflow is seen before anything is lost. Text without a leading
    // digit gives 0.
    uint64_t v = 0;
    for (; *s; s++) {
        int d;
        if (*s >= '0' && *s <= '9')
            d = *s - '0';
        else if (*s >= 'a' && *s <= 'f')
            d = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F')
            d = *s - 'A' + 10;
        else
            break;
        v = v * 16 + (uint64_t)d;
        if (v > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    return (uint32_t)v;
}

bool isSeparator(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

} // namespace

void BER_clearRenderParams()
{
    std::memset(table, 0, sizeof table);
    std::memset(current, 0, sizeof current);
}

// Reads groups of five tokens: weather, time, object, key and value. "rain night ball fog:argb
// 80FF" sets table[2][2][17] to 0x80FF. Groups are counted by tokens and not by lines, so one
// token too few shifts all that follow. Unknown names drop the group, a repeated key overwrites,
// and an unfinished group at the end is ignored.
void BER_parseRenderParams(const char *text, size_t size)
{
    enum { FIELDS = 5, TOKEN = 64 };
    char tokens[FIELDS][TOKEN];
    int have = 0;
    size_t i = 0;
    while (i < size) {
        while (i < size && (isSeparator(text[i]) || text[i] == 0))
            i++;
        if (i >= size)
            break;
        size_t start = i;
        while (i < size && !isSeparator(text[i]) && text[i] != 0)
            i++;
        // Cuts a token to 63 characters to leave room for the closing zero.
        size_t n = i - start < TOKEN - 1 ? i - start : TOKEN - 1;
        std::memcpy(tokens[have], text + start, n);
        tokens[have][n] = 0;
        if (++have < FIELDS)
            continue;
        have = 0;
        int w = findName(weatherNames, BER_WEATHERS, tokens[0]);
        int t = findName(timeNames, BER_TIMES, tokens[1]);
        int k = findKey(tokens[2], tokens[3]);
        if (w >= 0 && t >= 0 && k >= 0)
            table[w][t][k] = parseHex(tokens[4]);
    }
}

// Numbers out of range clear the current block, so the words of an earlier selection don't stay in
// force.
void BER_selectRenderParams(int weather, int time)
{
    if (weather < 0 || weather >= BER_WEATHERS || time < 0 || time >= BER_TIMES) {
        std::memset(current, 0, sizeof current);
        return;
    }
    std::memcpy(current, table[weather][time], sizeof current);
}

void BER_loadRenderParams()
{
    const BEFILE_entry *e = BEFILE_getEntry(95);
    if (e && e->image && e->imageSize > 0)
        BER_parseRenderParams(reinterpret_cast<const char *>(e->image), (size_t)e->imageSize);
    // timeOfDay only tells day from night here, while the table has dusk at index 1, hence the
    // step from 1 to 2. The selection runs even without a file and then copies whatever the table
    // holds.
    BER_selectRenderParams(BER_scene.weather, BER_scene.timeOfDay ? 2 : 0);
}

// The address stays the same across selections while the words behind it change.
const uint32_t *BER_getRenderParams()
{
    return current;
}

// Points into the table itself, not at the selected copy, and gives null outside its range.
const uint32_t *BER_getRenderParamBlock(int weather, int time)
{
    if (weather < 0 || weather >= BER_WEATHERS || time < 0 || time >= BER_TIMES)
        return nullptr;
    return table[weather][time];
}

// Categories 2 and 3 give grade 2, 4 and 5 give grade 1, and all others switch grading off with 0.
void BER_setGrade()
{
    int c = BER_scene.category;
    BER_setGradeValue(c == 2 || c == 3 ? 2 : c == 4 || c == 5 ? 1 : 0);
}

void BER_setGradeValue(int value)
{
    grade = value;
}

int BER_getGrade()
{
    return grade;
}

// All three results run from 0 to 255, with the hue's thirds at 0, 85 and 170. For 200, 100, 50
// the spread is 150, so s = 255 * 150 / 200 = 191, h = 50 * 255 / 900 = 14 and v = 200.
void BER_rgbToHsv(int r, int g, int b, int *h, int *s, int *v)
{
    int mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
    int mn = r < g ? (r < b ? r : b) : (g < b ? g : b);
    *v = mx;
    int d = mx - mn;
    // Greys leave here because they have no hue, and the divisions below would be by zero; black,
    // with mx at 0, is caught as well.
    if (d == 0) {
        *h = 0;
        *s = 0;
        return;
    }
    *s = 255 * d / mx;
    int hue;
    // This goes below zero when blue exceeds green: 200, 50, 100 gives -14, which the wrap at the
    // end turns into 242.
    if (r == mx)
        hue = (g - b) * 255 / (6 * d);
    else if (g == mx)
        hue = (b - r) * 255 / (6 * d) + 85;
    else
        hue = (r - g) * 255 / (6 * d) + 170;
    *h = ((hue % 256) + 256) % 256;
}

void BER_hsvToRgb(int h, int s, int v, int *r, int *g, int *b)
{
    if (s == 0) {
        *r = *g = *b = v;
        return;
    }
    // Six times the hue holds the sector in the bits above the low eight and the position within
    // it in those eight. Hue 14 gives 84, sector 0 and f = 84; with s = 191 and v = 200 that leads
    // back to 200, 100, 50.
    int k = 6 * h;
    int sector = k >> 8;
    int f = k & 255;
    int p = ((255 - s) * v) >> 8;
    int q = ((255 - ((f * s) >> 8)) * v) >> 8;
    int t = ((255 - (((255 - f) * s) >> 8)) * v) >> 8;
    switch (sector) {
    case 0: *r = v, *g = t, *b = p; break;
    case 1: *r = q, *g = v, *b = p; break;
    case 2: *r = p, *g = v, *b = t; break;
    case 3: *r = p, *g = q, *b = v; break;
    case 4: *r = t, *g = p, *b = v; break;
    case 5: *r = v, *g = p, *b = q; break;
    // A hue up to 255 reaches sector 5 at most (1530 >> 8), so this is for hues out of range.
    default: *r = *g = *b = v; break;
    }
}

// Keeps the alpha byte and grades the rest. Colours below 256, with alpha, red and green all zero,
// pass through unchanged.
uint32_t BER_gradeColour(uint32_t c)
{
    if (grade == 0 || c < 256)
        return c;
    int h, s, v;
    BER_rgbToHsv((c >> 16) & 255, (c >> 8) & 255, c & 255, &h, &s, &v);
    // Grade 1 forces one hue and mutes the colour; other grades keep the hue and mute it more.
    // From s = 191 and v = 200, grade 1 makes 110 and 190, grade 2 makes 57 and 195.
    if (grade == 1) {
        s = (int)(s * 0.58);
        v = v - 10 < 0 ? 0 : v - 10;
        h = 22;
    } else {
        s = (int)(s * 0.3);
        v = v - 5 < 0 ? 0 : v - 5;
    }
    int r, g, b;
    BER_hsvToRgb(h, s, v, &r, &g, &b);
    return (c & 0xFF000000u) | (uint32_t)(r & 255) << 16 | (uint32_t)(g & 255) << 8 | (uint32_t)(b & 255);
}

// Without a grade the values aren't rounded to bytes at all. Otherwise they should lie within 0 to
// 1, since only the low byte of each is kept. The full alpha put in keeps dark blues from taking
// the below-256 shortcut.
void BER_gradeColourF(float r, float g, float b, float *outR, float *outG, float *outB)
{
    if (grade == 0) {
        *outR = r, *outG = g, *outB = b;
        return;
    }
    auto byte = [](float f) { return (uint32_t)(int)(f * 255.0f) & 255; };
    uint32_t c = BER_gradeColour(0xFF000000u | byte(r) << 16 | byte(g) << 8 | byte(b));
    *outR = (float)((c >> 16) & 255) * (1.0f / 255.0f);
    *outG = (float)((c >> 8) & 255) * (1.0f / 255.0f);
    *outB = (float)(c & 255) * (1.0f / 255.0f);
}

// Forgets the handles without releasing the lights, which stay with whoever made them.
void BER_clearLights()
{
    for (auto &l : lights)
        l = nullptr;
}

// A slot outside 0 to 4 is ignored, and BER_getLight answers null for it.
void BER_setLight(RenderLight *handle, int slot)
{
    if (slot >= 0 && slot < 5)
        lights[slot] = handle;
}

RenderLight *BER_getLight(int slot)
{
    return slot >= 0 && slot < 5 ? lights[slot] : nullptr;
}
