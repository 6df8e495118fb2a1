/*
 * Fixed-point mathematics for a ball that rolls or flies under drag and gravity.
 * BALL_initFlightMath must run first: it turns the drag k, the gravity g and the rolling factor r
 * into scaled constants that the other motion functions share and only read. Those functions use
 * closed forms instead of stepping tick by tick, with powers and logarithms built from digit
 * tables and inverse flight times from tabulated Lambert W branches. Tick counts are 16.16 too, so
 * fractions of a tick are valid. Several functions report a case without a solution through a
 * special return value, which callers have to test.
 */
#include "match/ballmath.h"

#include <cmath>
#include <cstdlib>

#include "cmn/abort.h"
#include "cmn/math.h"

namespace {

constexpr Fixed ONE = FIXED_ONE;

// e^(i x 32^L / 65536) x 65536, floored: one 5-bit digit of a 16.16
// exponent per level (level 3 steps by 0.5, 2 by 1/64, 1 by 1/2048, 0 by
// 1/65536). Entry 0 is 1.0. Level 3 stops at 20: e^10.5 no longer fits.
const int32_t expLevel0[32] = {
    65536, 65537, 65538, 65539, 65540, 65541, 65542, 65543,
    65544, 65545, 65546, 65547, 65548, 65549, 65550, 65551,
    65552, 65553, 65554, 65555, 65556, 65557, 65558, 65559,
    65560, 65561, 65562, 65563, 65564, 65565, 65566, 65567,
};

const int32_t expLevel1[32] = {
    65536, 65568, 65600, 65632, 65664, 65696, 65728, 65760,
    65792, 65824, 65856, 65888, 65921, 65953, 65985, 66017,
    66050, 66082, 66114, 66146, 66179, 66211, 66243, 66276,
    66308, 66340, 66373, 66405, 66438, 66470, 66503, 66535,
};

const int32_t expLevel2[32] = {
    65536, 66568, 67616, 68681, 69762, 70861, 71977, 73110,
    74262, 75431, 76619, 77825, 79051, 80296, 81560, 82845,
    84149, 85475, 86821, 88188, 89577, 90987, 92420, 93875,
    95354, 96855, 98381, 99930, 101504, 103102, 104726, 106375,
};

const int32_t expLevel3[21] = {
    65536, 108050, 178145, 293711, 484249, 798391, 1316325, 2170254,
    3578144, 5899362, 9726404, 16036130, 26439109, 43590722, 71868950, 118491867,
    195360062, 322094290, 531043708, 875543057, 1443526462,
};

// Falls to 0 at the last entry, which upperW turns into -1.0; entry 0 gives 50296 - 65536 =
// -15240, about -0.233.
const uint16_t lambertUpper[512] = {
    50296, 50257, 50218, 50180, 50141, 50102, 50063, 50024, 49985, 49945, 49906, 49867,
    49828, 49788, 49749, 49709, 49670, 49630, 49591, 49551, 49511, 49471, 49431, 49391,
    49351, 49311, 49271, 49231, 49191, 49151, 49110, 49070, 49029, 48989, 48948, 48908,
    48867, 48826, 48785, 48745, 48704, 48663, 48622, 48580, 48539, 48498, 48457, 48415,
    48374, 48333, 48291, 48249, 48208, 48166, 48124, 48082, 48040, 47998, 47956, 47914,
    47872, 47830, 47788, 47745, 47703, 47660, 47618, 47575, 47532, 47490, 47447, 47404,
    47361, 47318, 47275, 47232, 47188, 47145, 47102, 47058, 47015, 46971, 46928, 46884,
    46840, 46796, 46752, 46708, 46664, 46620, 46576, 46532, 46487, 46443, 46398, 46354,
    46309, 46264, 46220, 46175, 46130, 46085, 46040, 45995, 45949, 45904, 45859, 45813,
    45768, 45722, 45676, 45631, 45585, 45539, 45493, 45447, 45400, 45354, 45308, 45261,
    45215, 45168, 45122, 45075, 45028, 44981, 44934, 44887, 44840, 44793, 44746, 44698,
    44651, 44603, 44555, 44508, 44460, 44412, 44364, 44316, 44268, 44219, 44171, 44123,
    44074, 44025, 43977, 43928, 43879, 43830, 43781, 43732, 43683, 43633, 43584, 43534,
    43485, 43435, 43385, 43335, 43285, 43235, 43185, 43135, 43084, 43034, 42983, 42932,
    42882, 42831, 42780, 42729, 42677, 42626, 42575, 42523, 42472, 42420, 42368, 42316,
    42264, 42212, 42160, 42107, 42055, 42002, 41950, 41897, 41844, 41791, 41738, 41685,
    41632, 41578, 41525, 41471, 41417, 41363, 41309, 41255, 41201, 41147, 41092, 41037,
    40983, 40928, 40873, 40818, 40763, 40707, 40652, 40596, 40541, 40485, 40429, 40373,
    40317, 40261, 40204, 40148, 40091, 40034, 39977, 39920, 39863, 39806, 39748, 39690,
    39633, 39575, 39517, 39459, 39400, 39342, 39283, 39225, 39166, 39107, 39048, 38988,
    38929, 38870, 38810, 38750, 38690, 38630, 38570, 38509, 38448, 38388, 38327, 38266,
    38205, 38143, 38082, 38020, 37958, 37896, 37834, 37772, 37709, 37647, 37584, 37521,
    37458, 37394, 37331, 37267, 37203, 37139, 37075, 37011, 36946, 36882, 36817, 36752,
    36686, 36621, 36555, 36490, 36424, 36358, 36291, 36225, 36158, 36091, 36024, 35957,
    35889, 35822, 35754, 35686, 35617, 35549, 35480, 35411, 35342, 35273, 35203, 35134,
    35064, 34993, 34923, 34852, 34782, 34711, 34639, 34568, 34496, 34424, 34352, 34280,
    34207, 34134, 34061, 33988, 33914, 33840, 33766, 33692, 33617, 33542, 33467, 33392,
    33316, 33240, 33164, 33088, 33011, 32934, 32857, 32780, 32702, 32624, 32546, 32467,
    32388, 32309, 32230, 32150, 32070, 31990, 31909, 31828, 31747, 31665, 31583, 31501,
    31419, 31336, 31253, 31169, 31086, 31001, 30917, 30832, 30747, 30661, 30576, 30489,
    30403, 30316, 30229, 30141, 30053, 29964, 29876, 29786, 29697, 29607, 29516, 29426,
    29335, 29243, 29151, 29058, 28966, 28872, 28779, 28684, 28590, 28495, 28399, 28303,
    28207, 28110, 28012, 27915, 27816, 27717, 27618, 27518, 27418, 27317, 27215, 27113,
    27011, 26907, 26804, 26700, 26595, 26489, 26383, 26277, 26169, 26062, 25953, 25844,
    25734, 25624, 25513, 25401, 25289, 25176, 25062, 24947, 24832, 24716, 24599, 24482,
    24363, 24244, 24124, 24004, 23882, 23760, 23636, 23512, 23387, 23261, 23134, 23006,
    22878, 22748, 22617, 22485, 22352, 22218, 22083, 21947, 21810, 21671, 21532, 21391,
    21249, 21105, 20961, 20815, 20667, 20518, 20368, 20217, 20063, 19909, 19752, 19595,
    19435, 19274, 19111, 18946, 18779, 18610, 18440, 18267, 18092, 17915, 17736, 17554,
    17370, 17184, 16995, 16803, 16608, 16411, 16210, 16007, 15800, 15589, 15375, 15158,
    14936, 14710, 14480, 14246, 14007, 13762, 13512, 13257, 12995, 12727, 12452, 12170,
    11880, 11581, 11272, 10954, 10624, 10282, 9926, 9555, 9166, 8758, 8327, 7870,
    7380, 6851, 6273, 5629, 4893, 4014, 2855, 0,
};

// The stored values jump from 48413 at index 255 to 1401 at 256, yet W itself runs on smoothly:
// 48413 - 176947 = -128534 and 1401 - 129761 = -128360. The last entry gives 64225 - 129761 =
// -65536, so both branches meet at -1.0.
const uint16_t lambertLower[512] = {
    1623, 1827, 2031, 2234, 2437, 2640, 2843, 3045, 3247, 3449, 3651, 3852,
    4054, 4254, 4455, 4656, 4856, 5056, 5255, 5455, 5654, 5853, 6052, 6251,
    6449, 6647, 6845, 7043, 7240, 7437, 7634, 7831, 8028, 8224, 8420, 8616,
    8812, 9008, 9203, 9398, 9593, 9788, 9982, 10176, 10370, 10564, 10758, 10951,
    11145, 11338, 11531, 11723, 11916, 12108, 12300, 12492, 12684, 12875, 13067, 13258,
    13449, 13640, 13830, 14021, 14211, 14401, 14591, 14781, 14970, 15160, 15349, 15538,
    15727, 15915, 16104, 16292, 16480, 16668, 16856, 17044, 17231, 17419, 17606, 17793,
    17980, 18166, 18353, 18539, 18725, 18912, 19097, 19283, 19469, 19654, 19840, 20025,
    20210, 20395, 20579, 20764, 20948, 21133, 21317, 21501, 21685, 21868, 22052, 22235,
    22419, 22602, 22785, 22968, 23151, 23333, 23516, 23698, 23881, 24063, 24245, 24427,
    24608, 24790, 24971, 25153, 25334, 25515, 25696, 25877, 26058, 26239, 26419, 26600,
    26780, 26960, 27140, 27320, 27500, 27680, 27860, 28039, 28219, 28398, 28578, 28757,
    28936, 29115, 29294, 29472, 29651, 29830, 30008, 30186, 30365, 30543, 30721, 30899,
    31077, 31255, 31433, 31610, 31788, 31965, 32143, 32320, 32497, 32674, 32851, 33028,
    33205, 33382, 33559, 33736, 33912, 34089, 34265, 34442, 34618, 34794, 34970, 35147,
    35323, 35499, 35675, 35850, 36026, 36202, 36378, 36553, 36729, 36904, 37080, 37255,
    37430, 37606, 37781, 37956, 38131, 38306, 38481, 38656, 38831, 39006, 39181, 39356,
    39531, 39705, 39880, 40055, 40229, 40404, 40578, 40753, 40927, 41102, 41276, 41450,
    41625, 41799, 41973, 42148, 42322, 42496, 42670, 42844, 43019, 43193, 43367, 43541,
    43715, 43889, 44063, 44237, 44411, 44585, 44759, 44933, 45107, 45281, 45455, 45629,
    45803, 45977, 46151, 46325, 46499, 46673, 46847, 47021, 47195, 47369, 47543, 47717,
    47891, 48065, 48239, 48413, 1401, 1575, 1750, 1924, 2098, 2272, 2446, 2621,
    2795, 2969, 3144, 3318, 3493, 3667, 3842, 4016, 4191, 4365, 4540, 4715,
    4890, 5064, 5239, 5414, 5589, 5764, 5939, 6114, 6290, 6465, 6640, 6816,
    6991, 7167, 7342, 7518, 7694, 7870, 8045, 8221, 8398, 8574, 8750, 8926,
    9103, 9279, 9456, 9632, 9809, 9986, 10163, 10340, 10517, 10695, 10872, 11049,
    11227, 11405, 11583, 11761, 11939, 12117, 12295, 12474, 12652, 12831, 13010, 13189,
    13368, 13547, 13727, 13906, 14086, 14266, 14446, 14626, 14806, 14987, 15167, 15348,
    15529, 15710, 15892, 16073, 16255, 16437, 16619, 16801, 16984, 17166, 17349, 17532,
    17715, 17899, 18083, 18266, 18451, 18635, 18819, 19004, 19189, 19375, 19560, 19746,
    19932, 20118, 20305, 20491, 20679, 20866, 21053, 21241, 21429, 21618, 21807, 21996,
    22185, 22375, 22565, 22755, 22946, 23136, 23328, 23519, 23711, 23903, 24096, 24289,
    24482, 24676, 24870, 25065, 25260, 25455, 25651, 25847, 26043, 26240, 26437, 26635,
    26833, 27032, 27231, 27431, 27631, 27832, 28033, 28234, 28436, 28639, 28842, 29046,
    29250, 29455, 29660, 29866, 30072, 30280, 30487, 30696, 30905, 31114, 31324, 31535,
    31747, 31959, 32172, 32386, 32601, 32816, 33032, 33249, 33466, 33685, 33904, 34124,
    34345, 34567, 34790, 35014, 35238, 35464, 35691, 35919, 36147, 36377, 36608, 36840,
    37073, 37308, 37543, 37780, 38018, 38257, 38498, 38740, 38984, 39229, 39475, 39723,
    39973, 40224, 40477, 40732, 40988, 41246, 41506, 41768, 42033, 42299, 42567, 42838,
    43111, 43386, 43664, 43945, 44228, 44514, 44803, 45095, 45390, 45688, 45990, 46296,
    46605, 46919, 47237, 47559, 47886, 48218, 48555, 48898, 49247, 49602, 49964, 50333,
    50710, 51096, 51491, 51897, 52313, 52742, 53184, 53641, 54116, 54610, 55127, 55671,
    56247, 56862, 57526, 58255, 59076, 60042, 61286, 64225,
};

const int32_t *const expLevels[4] = {expLevel0, expLevel1, expLevel2, expLevel3};
// Last valid index of each level, the upper bound of the search in BALL_fixLog. It must follow the
// table sizes, or the search reads past level 3.
const int expDigits[4] = {31, 31, 31, 20};

// Lambert W on the grid x_i = -(513 + i) / (1024 e): the principal branch
// stored as 65536 + 65536 W0, the lower branch as 65536 W-1 plus an offset
// (2.7 below index 256, 1.98 from there on) so that both fit 16 bits.
constexpr int W_POINTS = 512;
constexpr int32_t W_SCALE = 182420805; // 1024 e in 16.16
// Multiplying -x by W_SCALE gives 513 + i, so this is subtracted to get the table index. The grid
// covers x from about -0.184 to -1/e.
constexpr int32_t W_GRID_START = 513;
constexpr int32_t W_LOWER_OFFSET_NEAR = 176947;
constexpr int32_t W_LOWER_OFFSET_FAR = 129761;

// Also keeps the level 3 digit within its table: 681391 >> 15 is 20, the last entry.
constexpr Fixed EXP_LIMIT = 681391; // ln 32767.99

// All zero until BALL_initFlightMath succeeds.
BallFlightConstants constants = {};
double kDrag = 0.0; // k and L kept for BALL_airTicks
double lnQ = 0.0;

Fixed roundFixed(double v)
{
    double f = v * 65536.0 + 0.5;
    // Only a NaN differs from itself; it becomes 0. The two range tests below must come before the
    // cast, which is undefined for a value that does not fit.
    if (!(f == f))
        return 0;
    if (f >= 2147483647.0)
        return INT32_MAX;
    if (f <= -2147483648.0)
        return INT32_MIN;
    return (Fixed)f; // truncated toward zero
}

// a times a constant scaled by 2^shift, the scale shifted out again: the
// rounded 16.16 product without losing the high bits on the way.
Fixed mulScaled(Fixed a, Fixed c, int shift)
{
    // The 64-bit product cannot overflow, but the final cast does not saturate, so the true result
    // has to fit 16.16. The shift must match the factor built into c.
    int64_t p = (int64_t)a * (int64_t)c;
    int s = 16 + shift;
    return (Fixed)((p + ((int64_t)1 << (s - 1))) >> s);
}

// a / b in 16.16 with a 64-bit dividend, saturated.
Fixed divide(Fixed a, Fixed b)
{
    return MATH_fixdiv64(a, b);
}

Fixed upperW(int i)
{
    return (Fixed)lambertUpper[i] - ONE;
}

Fixed lowerW(int i)
{
    return (Fixed)lambertLower[i] - (i < 256 ? W_LOWER_OFFSET_NEAR : W_LOWER_OFFSET_FAR);
}

// The grid index and weight of x; false when x is outside the grid.
bool gridPoint(Fixed x, int *index, Fixed *weight)
{
    // For x = -0.25 the product is about 695.88, giving index 695 - 513 = 182 and a weight of
    // about 0.88 toward entry 183.
    Fixed c = MATH_fixmul(W_SCALE, -x);
    *index = (c >> 16) - W_GRID_START;
    *weight = c & 0xFFFF;
    // The last index is refused as well, because blending needs a following entry.
    return *index >= 0 && *index < W_POINTS - 1;
}

// Blends decoded W values and not raw table entries, since the lower table's offset changes
// between indices 255 and 256. With no fraction, or at the last index, entry i is returned alone
// so that i + 1 is never read past the end.
Fixed interpolate(Fixed (*entry)(int), int i, Fixed f)
{
    if (f == 0 || i >= W_POINTS - 1)
        return entry(i);
    return MATH_fixmul(ONE - f, entry(i)) + MATH_fixmul(f, entry(i + 1));
}

// q^n and r^n.
Fixed powQ(Fixed n)
{
    // A negative n is allowed and gives a value above 1, as the apex functions need.
    return BALL_fixExp(mulScaled(n, constants.lnQ1024, 10));
}

Fixed powR(Fixed n)
{
    return BALL_fixExp(mulScaled(n, constants.lnR512, 9));
}

} // namespace

// ---- set-up ----

const char *BALL_badFlightKey(float k, float g, float r)
{
    // The tests are written as negated conditions so that a NaN fails them too. The ranges keep
    // both logarithms finite and negative and every divisor in the set-up nonzero.
    if (!(k > 0.0f && k < 1.0f))
        return "BALL_AIR_RESISTANCE_Y";
    if (!(g < 0.0f))
        return "BALL_GRAVITY";
    if (!(r > 0.0f && r < 1.0f))
        return "BALL_ROLLING_COEFF";
    return nullptr;
}

void BALL_initFlightMath(float kf, float gf, float rf)
{
    if (const char *key = BALL_badFlightKey(kf, gf, rf)) {
        // The character after "BALL_" tells the three keys apart: G, A or R. A new or renamed key
        // has to keep this distinct.
        const char *rule = key[5] == 'G' ? "BE BELOW 0" : "LIE BETWEEN 0 AND 1";
        double value = key[5] == 'G' ? gf : key[5] == 'A' ? kf : rf;
        ABORT_callback("BALL_initFlightMath - %s MUST %s (IS %g).\n", key, rule, value);
        return;
    }
    const double k = kf, g = gf, r = rf;
    const double q = 1.0 - k;
    const double L = std::log(q);
    // E is q^(1/k), the constant factor left over when the height equation is brought into the
    // form w e^w = z.
    const double E = std::exp(L / k);
    const double lnR = std::log(r);
    BallFlightConstants &c = constants;
    c.one = ONE;
    // Each power of two here is paired with the shift its users pass to mulScaled: 1024 with 10,
    // 512 with 9, 4096 with 12, 16384 with 14. Change both together, or results are off by that
    // factor.
    c.lnQ1024 = roundFixed(1024.0 * L);
    c.gOverK = roundFixed(g / k);
    c.invK = roundFixed(1.0 / k);
    c.gOverK2 = roundFixed(g / (k * k));
    c.kOverG32768 = roundFixed(32768.0 * k / g);
    c.kOverG64 = roundFixed(64.0 * k / g);
    c.kOverG = roundFixed(k / g);
    c.invLnQ = roundFixed(1.0 / L);
    c.k4096 = roundFixed(4096.0 * k);
    c.k256 = roundFixed(256.0 * k);
    c.g256 = roundFixed(256.0 * g);
    c.wScaleK = roundFixed(16384.0 * E * L / k);
    c.wScaleG = roundFixed(-16384.0 * E * L / g);
    c.invG = roundFixed(1.0 / g);
    c.invG64 = roundFixed(64.0 / g);
    c.kLnQOverG = roundFixed(-32768.0 * k * L / g);
    c.lnR512 = roundFixed(512.0 * lnR);
    c.invOneMinusR = roundFixed(1.0 / (1.0 - r));
    c.oneMinusR4 = roundFixed(4.0 * (1.0 - r));
    c.invLnR = roundFixed(1.0 / lnR);
    // Kept in double because BALL_airTicks works in floating point; a zero lnQ there marks that
    // set-up has not run.
    kDrag = k;
    lnQ = L;
}

const BallFlightConstants *BALL_getFlightConstants()
{
    return &constants;
}

// ---- table functions ----

Fixed BALL_fixLog(Fixed a)
{
    // Zero is also the result for 1.0, so a caller cannot tell bad input from ln 1.
    if (a <= 0)
        return 0;
    bool below = a < ONE;
    // The tables only hold values from 1.0 up, so a fraction is inverted here and the sign of the
    // result flipped at the end.
    if (below)
        a = MATH_fixrecip(a);
    int32_t result = 0;
    // Peels off the largest factor per level and divides it out, coarsest first. For 2.0 the first
    // digits are 1, 12 and 11, that is 0.5 + 12/64 + 11/2048, about 0.693.
    for (int level = 3; level >= 0; level--) {
        const int32_t *entry = expLevels[level];
        // The largest digit whose entry a reaches (entry 0 is 1.0).
        int lo = 0, hi = expDigits[level];
        while (lo < hi) {
            int mid = (lo + hi + 1) / 2;
            if (a >= entry[mid])
                lo = mid;
            else
                hi = mid - 1;
        }
        // Level 3 ends up in bits 15 and above and level 0 in the lowest five, the same layout
        // BALL_fixExp takes apart.
        result = (result << 5) | lo;
        if (lo > 0)
            a = MATH_fixdiv(a, entry[lo]);
    }
    return below ? -result : result;
}

Fixed BALL_fixLength2(Fixed a, Fixed b)
{
    // The root of a sum of squared raw values is already in 16.16, so no shift is needed. The sum
    // is unsigned because two extreme squares reach 2^63, and the root can then exceed a Fixed,
    // hence the cap.
    uint64_t r = MATH_isqrt64((uint64_t)((int64_t)a * a) + (uint64_t)((int64_t)b * b));
    return r > 0x7FFFFFFF ? 0x7FFFFFFF : (Fixed)r;
}

Fixed BALL_fixExp(Fixed x)
{
    if (x == 0)
        return ONE;
    if (x < 0) {
        // Tested before negating, so that even INT32_MIN never reaches -x.
        if (x < -EXP_LIMIT)
            return 0;
        return MATH_fixrecip(BALL_fixExp(-x));
    }
    if (x > EXP_LIMIT)
        return INT32_MAX;
    Fixed product = 0;
    bool first = true;
    for (int level = 0; level < 4; level++) {
        // Exponents add, so the factors of the digits multiply: 1.0 is 65536, whose only nonzero
        // digit is 2 at level 3, giving 178145, about 2.71828.
        int digit = (x >> (5 * level)) & 31;
        if (digit == 0)
            continue;
        Fixed factor = expLevels[level][digit];
        // x is nonzero here, so at least one digit sets the product and the initial 0 is never
        // returned.
        product = first ? factor : MATH_fixmul(product, factor);
        first = false;
    }
    return product;
}

// Gives both branches of W for x up to 0, and returns 0 with the outputs untouched for a positive
// x. Off the grid it still returns 1: nearer zero than -0.184 the values stay at entry 0, and
// beyond -1/e both become -1.0. Either output may be null.
int BALL_lambertW(Fixed x, Fixed *w0, Fixed *w1)
{
    if (x > 0)
        return 0;
    int i;
    Fixed f;
    if (!gridPoint(x, &i, &f)) {
        // Held to the nearer end of the grid.
        f = 0;
        i = i < 0 ? 0 : W_POINTS - 1;
    }
    if (w0)
        *w0 = interpolate(upperW, i, f);
    if (w1)
        *w1 = interpolate(lowerW, i, f);
    return 1;
}

// Unlike BALL_lambertW, refuses x outside the grid instead of holding it to the end. The 0 it
// returns then is unambiguous, as the lower branch is never above -1.
Fixed BALL_lambertWLower(Fixed x)
{
    if (x > 0)
        return 0;
    int i;
    Fixed f;
    if (!gridPoint(x, &i, &f))
        return 0;
    return interpolate(lowerW, i, f);
}

// ---- rolling ----

Fixed BALL_rollDistance(Fixed u0, Fixed n)
{
    Fixed rn = powR(n);
    return MATH_fixmul(MATH_fixmul(u0, ONE - rn), constants.invOneMinusR);
}

Fixed BALL_rollSpeed(Fixed d, Fixed n)
{
    // Near n = 0 the divisor 1 - r^n vanishes, so short times get a fixed speed of 15.0.
    if (n < ONE / 2)
        return 15 * ONE;
    Fixed rn = powR(n);
    // d (1 - r) / (1 - r^n), with the 4 (1 - r) constant shifted back.
    return divide(MATH_fixmul(d, constants.oneMinusR4), ONE - rn) >> 2;
}

// Ticks to cover d when the speed left at the end is u1. Since u1 = u0 r^n, the distance gives
// r^-n = 1 + d (1 - r) / u1. With r = 0.5, d = 14 and u1 = 1 that is 8, so n = 3. A u1 of zero or
// less gives -1.0.
Fixed BALL_rollTicks(Fixed d, Fixed u1)
{
    if (u1 <= 0)
        return -ONE;
    Fixed t = ONE + (divide(MATH_fixmul(d, constants.oneMinusR4), u1) >> 2);
    return -MATH_fixmul(BALL_fixLog(t), constants.invLnR);
}

// ---- flight ----

Fixed BALL_airTicks(Fixed d, Fixed u0)
{
    if (u0 <= 0 || lnQ == 0.0)
        return d <= 0 ? 0 : BALL_TICKS_UNREACHABLE;
    // The share of u0 left after distance d, which equals q^n. Drag limits the whole path to u0 /
    // k, so at or beyond that distance the share is not positive and no time exists.
    double share = 1.0 - kDrag * ((double)d / 65536.0) / ((double)u0 / 65536.0);
    if (share <= 0.0)
        return BALL_TICKS_UNREACHABLE;
    double ticks = std::log(share) / lnQ;
    if (ticks * 65536.0 >= 2147483647.0)
        return BALL_TICKS_UNREACHABLE;
    return (Fixed)(ticks * 65536.0);
}

// Inverse of BALL_apexSpeed. As g is negative, an upward v makes t greater than 1 and the time
// positive.
Fixed BALL_ticksToApex(Fixed v)
{
    // ln(1 / (1 - v k / g)) / L
    Fixed t = ONE - mulScaled(v, constants.kOverG32768, 15);
    return -MATH_fixmul(BALL_fixLog(t), constants.invLnQ);
}

// Vertical speed follows g/k + (v - g/k) q^n; setting it to zero after n ticks and solving for v
// gives this.
Fixed BALL_apexSpeed(Fixed n)
{
    return MATH_fixmul(constants.gOverK, ONE - powQ(-n));
}

// Height of the apex for a ball at y that reaches it in n ticks. The inner sum is zero at n = 0
// and negative for n > 0, and the negative g/k turns it into a rise.
Fixed BALL_apexHeight(Fixed y, Fixed n)
{
    Fixed inner = n + MATH_fixmul(ONE - powQ(-n), constants.invK);
    return y + MATH_fixmul(constants.gOverK, inner);
}

Fixed BALL_climbSpeed(Fixed y0, Fixed y1, Fixed n)
{
    if (n < ONE / 2)
        return 15 * ONE;
    // From y1 - y0 = n g/k + (v - g/k)(1 - q^n)/k, solved for v. The numerator is k (y1 - y0) - n
    // g.
    Fixed num = mulScaled(y1 - y0, constants.k4096, 12) - mulScaled(n, constants.g256, 8);
    return constants.gOverK + divide(num, ONE - powQ(n));
}

// Times at which a ball launched from y0 at v passes y1, rising and falling. The height equation
// mixes n with q^n, which Lambert W resolves to n = m + 1/k - W(z)/L.
int BALL_heightTicks(Fixed y0, Fixed y1, Fixed v, Fixed *up, Fixed *down)
{
    // m = (k (y1 - y0) - v) / g; z = E L (1/k - v/g) q^m
    Fixed m = mulScaled(mulScaled(y1 - y0, constants.k4096, 12) - v, constants.invG64, 6);
    Fixed scale = constants.wScaleK + MATH_fixmul(v, constants.wScaleG);
    Fixed z = mulScaled(scale, powQ(m), 14);
    Fixed w0, w1;
    // z is positive when the ball already falls faster than its terminal speed g/k. A y1 above the
    // apex is not refused: it puts z beyond -1/e, where both branches are held at -1.0 and up and
    // down come out equal.
    if (!BALL_lambertW(z, &w0, &w1))
        return 0;
    // With L negative the lower branch gives the earlier crossing.
    Fixed base = m + constants.invK;
    if (up)
        *up = base - MATH_fixmul(w1, constants.invLnQ);
    if (down)
        *down = base - MATH_fixmul(w0, constants.invLnQ);
    return 1;
}

// Inverse of BALL_apexHeight: the ticks to rise from y to an apex at peak. The lower branch is the
// right one because W here equals L q^-n / k, which is below -1 for any n from 0 up.
Fixed BALL_riseTicks(Fixed y, Fixed peak)
{
    Fixed dh = peak - y;
    Fixed z = mulScaled(constants.wScaleK, BALL_fixExp(mulScaled(dh, constants.kLnQOverG, 15)), 14);
    Fixed w = BALL_lambertWLower(z);
    // z shrinks toward zero as the rise grows, so too large a rise leaves the grid and yields
    // -1.0, which callers must not take for a time.
    if (w == 0)
        return -ONE;
    return mulScaled(dh, constants.kOverG64, 6) - constants.invK + MATH_fixmul(w, constants.invLnQ);
}
