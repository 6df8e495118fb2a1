// The hardware reverb settings and the attenuation table.
#include "sound/library/sndeax.h"

#include "sound/library/snd.h"

namespace {

// Translates an environment number and two optional parameters into the settings a reverb device
// would take, and separately remembers the last request made. SND_eaxmap fills a SndEaxSettings
// record, taking its preset from SND_eaxpreset, which tries fixed ranges first, then the table,
// then a default. SND_seteax does not go through that mapping: it stores the three raw values
// below under the library lock and reports failure, and SND_lasteax hands them back unchanged.
int lastEnvironment = 0, lastParam1 = -1, lastParam2 = -1;

struct PresetOf {
    int environment, preset;
};
const PresetOf presets[] = {{2, 1},   {3, 11},  {5, 4},   {10, 2},  {13, 19}, {15, 15}, {17, 17},
                            {20, 16}, {23, 20}, {25, 12}, {27, 14}, {30, 0},  {32, 5},  {33, 3},
                            {34, 18}, {35, 21}, {36, 8},  {37, 13}, {38, 6},  {40, 7},  {50, 9},
                            {55, 10}, {60, 22}, {70, 24}, {73, 23}, {76, 25}};

} // namespace

// Close to 2000 x log10(v / 127), through the device's own points.
const int16_t SND_attenuation[128] = {
    -10000, -4200, -3700, -3253, -3000, -2810, -2651, -2517, -2353, -2299, -2208, -2125,
    -2049, -1980, -1915, -1855, -1790, -1747, -1697, -1650, -1606, -1563, -1523, -1484,
    -1447, -1412, -1378, -1345, -1313, -1283, -1253, -1225, -1202, -1171, -1145, -1119,
    -1095, -1071, -1048, -1025, -1003, -982, -961, -941, -921, -901, -882, -863,
    -845, -827, -810, -792, -776, -759, -743, -727, -711, -696, -681, -666,
    -651, -637, -623, -609, -601, -582, -569, -555, -543, -530, -517, -505,
    -493, -481, -469, -457, -446, -435, -423, -412, -401, -391, -380, -369,
    -359, -349, -339, -329, -319, -309, -299, -290, -280, -271, -261, -252,
    -246, -234, -225, -216, -208, -199, -190, -182, -174, -165, -157, -149,
    -141, -133, -125, -117, -109, -101, -94, -86, -79, -71, -64, -57,
    -49, -42, -35, -28, -21, -14, -7, 0,};

int SND_eaxpreset(int environment)
{
    if (environment == 0 || environment == 1)
        return 1;
    // The table holds no number from this range; all 21 of them share one preset.
    if (environment >= 100 && environment <= 120)
        return 10;
    for (const PresetOf &p : presets)
        if (p.environment == environment)
            return p.preset;
    // A number found nowhere, such as 4 or 99, is not an error and gets preset 9.
    return 9;
}

void SND_eaxmap(int environment, int param1, int param2, SndEaxSettings *out)
{
    out->preset = SND_eaxpreset(environment);
    out->volume = environment == 0 || environment == 1 ? 0.0f : 1.0f;
    // Only -1 counts as not given, so a parameter of 0 is passed on as a real setting of 0.0.
    out->hasDecay = param1 != -1;
    // The product is formed in double because param1 x 25 would overflow an int above 85899345. A
    // parameter of 4194304 gives 25 seconds.
    out->decay = out->hasDecay ? (float)((double)param1 * 25 / 4194304) : 0.0f;
    out->hasDamping = param2 != -1;
    out->damping = out->hasDamping ? (float)((double)param2 / 16777216) : 0.0f;
}

int SND_seteax(int environment, int param1, int param2)
{
    SND_lock();
    lastEnvironment = environment;
    lastParam1 = param1;
    lastParam2 = param2;
    SND_unlock();
    // No output device of this system carries a hardware reverb.
    return SND_ERR_FAIL;
}

void SND_lasteax(int *environment, int *param1, int *param2)
{
    *environment = lastEnvironment;
    *param1 = lastParam1;
    *param2 = lastParam2;
}
