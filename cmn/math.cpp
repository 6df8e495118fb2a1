// Integer mathematics: fixed point, integer square roots, table-driven
// trigonometry, the 64-bit kit and the keyed-pair sort.
#include "cmn/math.h"

#include <climits>

namespace {

// The tables are constant data produced once from their rules with a
// 60-digit evaluation; test_cmn rebuilds every entry from the same rules
// and checks it against these.
//   sqrtbytes   [0] = 0 (T[-1]), then T[i] = min(255, floor(16 sqrt(i + 1)))
//   atanbytes   A[i] = nearest(atan(i / 256) * 1024 / 2pi), A[256] = 128
//   quartersine S[i] = floor(65536 sin(i pi / 512)), S[256] = 65536
//   fineatan    F[i] = nearest(atan(i / 256) * 65536 / 2pi), F[257] = 8192
//   asinbytes   AS[i] = nearest(asin(i / 512) * 1024 / 2pi)
//   sqrtslope   P[i] = nearest((sqrt 2 - 1) * 2^(24 - i / 2))
static const uint8_t sqrtbytes[257] = {
    0, 16, 22, 27, 32, 35, 39, 42, 45, 48, 50, 53, 55, 57, 59, 61,
    64, 65, 67, 69, 71, 73, 75, 76, 78, 80, 81, 83, 84, 86, 87, 89,
    90, 91, 93, 94, 96, 97, 98, 99, 101, 102, 103, 104, 106, 107, 108, 109,
    110, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126,
    128, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142,
    143, 144, 144, 145, 146, 147, 148, 149, 150, 150, 151, 152, 153, 154, 155, 155,
    156, 157, 158, 159, 160, 160, 161, 162, 163, 163, 164, 165, 166, 167, 167, 168,
    169, 170, 170, 171, 172, 173, 173, 174, 175, 176, 176, 177, 178, 178, 179, 180,
    181, 181, 182, 183, 183, 184, 185, 185, 186, 187, 187, 188, 189, 189, 190, 191,
    192, 192, 193, 193, 194, 195, 195, 196, 197, 197, 198, 199, 199, 200, 201, 201,
    202, 203, 203, 204, 204, 205, 206, 206, 207, 208, 208, 209, 209, 210, 211, 211,
    212, 212, 213, 214, 214, 215, 215, 216, 217, 217, 218, 218, 219, 219, 220, 221,
    221, 222, 222, 223, 224, 224, 225, 225, 226, 226, 227, 227, 228, 229, 229, 230,
    230, 231, 231, 232, 232, 233, 234, 234, 235, 235, 236, 236, 237, 237, 238, 238,
    239, 240, 240, 241, 241, 242, 242, 243, 243, 244, 244, 245, 245, 246, 246, 247,
    247, 248, 248, 249, 249, 250, 250, 251, 251, 252, 252, 253, 253, 254, 254, 255,
    255,
};
// Entry 256 is needed because a ratio just below 1 can round up to index 256.
static const uint8_t atanbytes[257] = {
    0, 1, 1, 2, 3, 3, 4, 4, 5, 6, 6, 7, 8, 8, 9, 10,
    10, 11, 11, 12, 13, 13, 14, 15, 15, 16, 16, 17, 18, 18, 19, 20,
    20, 21, 22, 22, 23, 23, 24, 25, 25, 26, 27, 27, 28, 28, 29, 30,
    30, 31, 31, 32, 33, 33, 34, 34, 35, 36, 36, 37, 38, 38, 39, 39,
    40, 41, 41, 42, 42, 43, 44, 44, 45, 45, 46, 46, 47, 48, 48, 49,
    49, 50, 51, 51, 52, 52, 53, 53, 54, 55, 55, 56, 56, 57, 57, 58,
    58, 59, 60, 60, 61, 61, 62, 62, 63, 63, 64, 65, 65, 66, 66, 67,
    67, 68, 68, 69, 69, 70, 70, 71, 71, 72, 72, 73, 74, 74, 75, 75,
    76, 76, 77, 77, 78, 78, 79, 79, 80, 80, 81, 81, 82, 82, 83, 83,
    84, 84, 84, 85, 85, 86, 86, 87, 87, 88, 88, 89, 89, 90, 90, 91,
    91, 91, 92, 92, 93, 93, 94, 94, 95, 95, 96, 96, 96, 97, 97, 98,
    98, 99, 99, 99, 100, 100, 101, 101, 102, 102, 102, 103, 103, 104, 104, 104,
    105, 105, 106, 106, 106, 107, 107, 108, 108, 108, 109, 109, 110, 110, 110, 111,
    111, 112, 112, 112, 113, 113, 113, 114, 114, 115, 115, 115, 116, 116, 116, 117,
    117, 118, 118, 118, 119, 119, 119, 120, 120, 120, 121, 121, 121, 122, 122, 122,
    123, 123, 123, 124, 124, 124, 125, 125, 125, 126, 126, 126, 127, 127, 127, 128,
    128,
};
// The extra entry at 256 lets the mirrored index 256 - i reach the exact peak of 65536 when i is
// 0.
static const int32_t quartersine[257] = {
    0, 402, 804, 1206, 1608, 2010, 2412, 2814, 3215, 3617, 4018, 4420,
    4821, 5222, 5622, 6023, 6423, 6823, 7223, 7623, 8022, 8421, 8819, 9218,
    9616, 10013, 10410, 10807, 11204, 11600, 11995, 12390, 12785, 13179, 13573, 13966,
    14359, 14751, 15142, 15533, 15923, 16313, 16702, 17091, 17479, 17866, 18253, 18638,
    19024, 19408, 19792, 20175, 20557, 20938, 21319, 21699, 22078, 22456, 22833, 23210,
    23586, 23960, 24334, 24707, 25079, 25450, 25820, 26189, 26557, 26925, 27291, 27656,
    28020, 28383, 28745, 29105, 29465, 29824, 30181, 30538, 30893, 31247, 31600, 31952,
    32302, 32651, 32999, 33346, 33692, 34036, 34379, 34721, 35061, 35400, 35738, 36074,
    36409, 36743, 37075, 37406, 37736, 38064, 38390, 38716, 39039, 39362, 39682, 40002,
    40319, 40636, 40950, 41263, 41575, 41885, 42194, 42501, 42806, 43110, 43412, 43712,
    44011, 44308, 44603, 44897, 45189, 45480, 45768, 46055, 46340, 46624, 46906, 47186,
    47464, 47740, 48015, 48288, 48558, 48828, 49095, 49360, 49624, 49886, 50146, 50403,
    50660, 50914, 51166, 51416, 51665, 51911, 52155, 52398, 52639, 52877, 53114, 53348,
    53581, 53811, 54040, 54266, 54491, 54713, 54933, 55152, 55368, 55582, 55794, 56004,
    56212, 56417, 56621, 56822, 57022, 57219, 57414, 57606, 57797, 57986, 58172, 58356,
    58538, 58718, 58895, 59070, 59243, 59414, 59583, 59749, 59913, 60075, 60235, 60392,
    60547, 60700, 60850, 60998, 61144, 61288, 61429, 61568, 61705, 61839, 61971, 62100,
    62228, 62353, 62475, 62596, 62714, 62829, 62942, 63053, 63162, 63268, 63371, 63473,
    63571, 63668, 63762, 63854, 63943, 64030, 64115, 64197, 64276, 64353, 64428, 64501,
    64571, 64638, 64703, 64766, 64826, 64884, 64939, 64992, 65043, 65091, 65136, 65179,
    65220, 65258, 65294, 65327, 65358, 65386, 65412, 65436, 65457, 65475, 65491, 65505,
    65516, 65524, 65531, 65534, 65536,
};
// MATH_atan2fine reads two neighbours, k and k + 1, and interpolates between them.
static const int32_t fineatan[258] = {
    0, 41, 81, 122, 163, 204, 244, 285, 326, 367, 407, 448,
    489, 529, 570, 610, 651, 692, 732, 773, 813, 854, 894, 935,
    975, 1015, 1056, 1096, 1136, 1177, 1217, 1257, 1297, 1337, 1377, 1417,
    1457, 1497, 1537, 1577, 1617, 1656, 1696, 1736, 1775, 1815, 1854, 1894,
    1933, 1973, 2012, 2051, 2090, 2129, 2168, 2207, 2246, 2285, 2324, 2363,
    2401, 2440, 2478, 2517, 2555, 2594, 2632, 2670, 2708, 2746, 2784, 2822,
    2860, 2897, 2935, 2973, 3010, 3047, 3085, 3122, 3159, 3196, 3233, 3270,
    3307, 3344, 3380, 3417, 3453, 3490, 3526, 3562, 3599, 3635, 3670, 3706,
    3742, 3778, 3813, 3849, 3884, 3920, 3955, 3990, 4025, 4060, 4095, 4129,
    4164, 4199, 4233, 4267, 4302, 4336, 4370, 4404, 4438, 4471, 4505, 4539,
    4572, 4605, 4639, 4672, 4705, 4738, 4771, 4803, 4836, 4869, 4901, 4933,
    4966, 4998, 5030, 5062, 5094, 5125, 5157, 5188, 5220, 5251, 5282, 5313,
    5344, 5375, 5406, 5437, 5467, 5498, 5528, 5559, 5589, 5619, 5649, 5679,
    5708, 5738, 5768, 5797, 5826, 5856, 5885, 5914, 5943, 5972, 6000, 6029,
    6058, 6086, 6114, 6142, 6171, 6199, 6227, 6254, 6282, 6310, 6337, 6365,
    6392, 6419, 6446, 6473, 6500, 6527, 6554, 6580, 6607, 6633, 6660, 6686,
    6712, 6738, 6764, 6790, 6815, 6841, 6867, 6892, 6917, 6943, 6968, 6993,
    7018, 7043, 7068, 7092, 7117, 7141, 7166, 7190, 7214, 7238, 7262, 7286,
    7310, 7334, 7358, 7381, 7405, 7428, 7451, 7475, 7498, 7521, 7544, 7566,
    7589, 7612, 7635, 7657, 7679, 7702, 7724, 7746, 7768, 7790, 7812, 7834,
    7856, 7877, 7899, 7920, 7942, 7963, 7984, 8005, 8026, 8047, 8068, 8089,
    8110, 8131, 8151, 8172, 8192, 8192,
};
// An index step is 128 in 16.16 fixed point. The value for 1.0 would be 256, too large for a byte,
// so MATH_fixasin supplies it.
static const uint8_t asinbytes[512] = {
    0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4, 5,
    5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10,
    10, 11, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15,
    15, 16, 16, 16, 17, 17, 17, 18, 18, 18, 19, 19, 19, 19, 20, 20,
    20, 21, 21, 21, 22, 22, 22, 23, 23, 23, 24, 24, 24, 25, 25, 25,
    26, 26, 26, 27, 27, 27, 28, 28, 28, 28, 29, 29, 29, 30, 30, 30,
    31, 31, 31, 32, 32, 32, 33, 33, 33, 34, 34, 34, 35, 35, 35, 36,
    36, 36, 37, 37, 37, 38, 38, 38, 39, 39, 39, 40, 40, 40, 41, 41,
    41, 42, 42, 42, 42, 43, 43, 43, 44, 44, 44, 45, 45, 45, 46, 46,
    46, 47, 47, 47, 48, 48, 48, 49, 49, 49, 50, 50, 50, 51, 51, 51,
    52, 52, 52, 53, 53, 53, 54, 54, 54, 55, 55, 55, 56, 56, 57, 57,
    57, 58, 58, 58, 59, 59, 59, 60, 60, 60, 61, 61, 61, 62, 62, 62,
    63, 63, 63, 64, 64, 64, 65, 65, 65, 66, 66, 66, 67, 67, 67, 68,
    68, 69, 69, 69, 70, 70, 70, 71, 71, 71, 72, 72, 72, 73, 73, 73,
    74, 74, 75, 75, 75, 76, 76, 76, 77, 77, 77, 78, 78, 78, 79, 79,
    80, 80, 80, 81, 81, 81, 82, 82, 82, 83, 83, 84, 84, 84, 85, 85,
    85, 86, 86, 86, 87, 87, 88, 88, 88, 89, 89, 89, 90, 90, 91, 91,
    91, 92, 92, 92, 93, 93, 94, 94, 94, 95, 95, 95, 96, 96, 97, 97,
    97, 98, 98, 99, 99, 99, 100, 100, 100, 101, 101, 102, 102, 102, 103, 103,
    104, 104, 104, 105, 105, 106, 106, 106, 107, 107, 108, 108, 108, 109, 109, 110,
    110, 110, 111, 111, 112, 112, 112, 113, 113, 114, 114, 115, 115, 115, 116, 116,
    117, 117, 118, 118, 118, 119, 119, 120, 120, 120, 121, 121, 122, 122, 123, 123,
    124, 124, 124, 125, 125, 126, 126, 127, 127, 128, 128, 128, 129, 129, 130, 130,
    131, 131, 132, 132, 133, 133, 133, 134, 134, 135, 135, 136, 136, 137, 137, 138,
    138, 139, 139, 140, 140, 141, 141, 142, 142, 143, 143, 144, 144, 145, 145, 146,
    146, 147, 147, 148, 148, 149, 149, 150, 150, 151, 151, 152, 152, 153, 153, 154,
    155, 155, 156, 156, 157, 157, 158, 158, 159, 160, 160, 161, 161, 162, 162, 163,
    164, 164, 165, 165, 166, 167, 167, 168, 169, 169, 170, 170, 171, 172, 172, 173,
    174, 174, 175, 176, 176, 177, 178, 178, 179, 180, 180, 181, 182, 183, 183, 184,
    185, 186, 186, 187, 188, 189, 190, 190, 191, 192, 193, 194, 195, 195, 196, 197,
    198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 213, 214,
    215, 216, 218, 219, 221, 222, 224, 225, 227, 229, 231, 233, 236, 238, 242, 246,
};
// Indexed by the position of the argument's highest set bit, giving one straight line for each
// power-of-two range.
static const int32_t sqrtslope[32] = {
    6949350, 4913933, 3474675, 2456966, 1737338, 1228483, 868669, 614242,
    434334, 307121, 217167, 153560, 108584, 76780, 54292, 38390,
    27146, 19195, 13573, 9598, 6786, 4799, 3393, 2399,
    1697, 1200, 848, 600, 424, 300, 212, 150,
};
// The constant term of each line, paired with the slope at the same index; the two tables must
// change together.
static const int32_t sqrtoffset[32] = {
    152, 215, 304, 430, 608, 860, 1217, 1721,
    2433, 3441, 4867, 6883, 9734, 13765, 19467, 27531,
    38934, 55061, 77868, 110122, 155736, 220244, 311472, 440488,
    622945, 880977, 1245890, 1761954, 2491779, 3523908, 4983558, 7047816,
};

// T[i] for i = -1..255.
inline int32_t T(int i) { return sqrtbytes[i + 1]; }

// Negating in unsigned arithmetic makes INT32_MIN come out as 2147483648 instead of overflowing.
inline uint32_t magnitude(int32_t v) { return v < 0 ? 0u - (uint32_t)v : (uint32_t)v; }

// Keeps the low 32 bits, where saturate32 limits the value to the 32-bit range.
inline int32_t wrap32(int64_t v) { return (int32_t)(uint32_t)(uint64_t)v; }

inline int32_t saturate32(int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return (int32_t)v;
}

// The answer for a zero divisor: the largest value of the dividend's sign.
inline int32_t divzero(int64_t dividend) { return dividend < 0 ? INT32_MIN : INT32_MAX; }

// Gap sequence of the pair sort, ending with a sentinel.
const int32_t sortgaps[] = {1, 4, 13, 40, 121, 364, 1093, 3280, 9841, 29524, 88573, 265720, 797161, 2147483647};

} // namespace

// ---------------------------------------------------------------- fixed point

Fixed MATH_fixdiv(int32_t a, int32_t b)
{
    if (b == 0)
        return divzero(a);
    // a·65536 / b in 64 bits (INT32_MIN / -1 included), kept to 32 bits: the
    // whole part and the fraction truncate toward zero alike, so this is
    // (a / b) << 16 plus ((a mod b) · 65536) / b, in one division
    return (Fixed)(uint32_t)(uint64_t)(((int64_t)a * 65536) / b);
}

// Differs from MATH_fixdiv when the quotient does not fit: 65536 divided by 1 is 2^32, which
// becomes INT32_MAX here and wraps to 0 there.
Fixed MATH_fixdiv64(int32_t a, int32_t b)
{
    if (b == 0)
        return divzero(a);
    return saturate32(((int64_t)a * 65536) / b);
}

int32_t MATH_muldiv(int32_t a, int32_t b, int32_t c)
{
    int64_t p = (int64_t)a * b;
    // The sign comes from the product, so two negative factors give INT32_MAX, and so does a
    // product of zero.
    if (c == 0)
        return divzero(p);
    return saturate32(p / c);
}

Fixed MATH_fixrecip(Fixed a)
{
    // 2^32 / a is the reciprocal in 16.16: for 2.0 (131072) it gives 32768, or 0.5. Zero gives
    // INT32_MAX, and so does 1, whose quotient saturates.
    return MATH_div64(MATH_int64shl(1, 32), a);
}

int32_t MATH_fixlerp(int32_t a, int32_t b, Fixed t)
{
    // The difference is taken in unsigned arithmetic, so ends that lie very far apart wrap instead
    // of overflowing. Example: 100 to 200 at t = 32768 gives 150.
    int32_t d = (int32_t)((uint32_t)b - (uint32_t)a);
    return (int32_t)((uint32_t)a + (uint32_t)MATH_fixmul(d, t));
}

Fixed MATH_fixsqrt(Fixed a)
{
    // Also keeps zero away from __builtin_clz, whose result is undefined for it.
    if (a <= 0)
        return 0;
    int i = 31 - __builtin_clz((uint32_t)a);
    // One line per power of two approximates the root to within about 1%. For 1.0, i is 16 and the
    // sum is 27146 + 38934 = 66080, slightly high; for 1.5 it is 79653 against a true 80265.
    return MATH_fixmul(a, sqrtslope[i]) + sqrtoffset[i];
}

uint64_t MATH_isqrt64(uint64_t v)
{
    // Finds the root one binary digit at a time, with bit running down the powers of four. The
    // result is rounded down: 10 takes bit 4 (remainder 6, r = 4), then bit 1 (remainder 1, r =
    // 3).
    uint64_t r = 0, bit = (uint64_t)1 << 62;
    // Starts at the largest power of four not above v. For v = 0 bit itself reaches 0, so the main
    // loop is skipped and the result is 0.
    while (bit > v)
        bit >>= 2;
    while (bit) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return r;
}

uint32_t MATH_isqrt(uint32_t x)
{
    // The table holds 16 times the root rounded down, so dropping four bits gives the whole root:
    // for 10, T(9) = 50 and the result is 3. For 0 it reads T(-1), which is 0.
    if (x < 256)
        return (uint32_t)(T((int)x - 1) >> 4);
    if (x < 65536) {
        int k, shift;
        // Each branch scales x by a power of four so that k falls in 64 to 255, where the table is
        // most precise; shift then undoes half as many bits on the root.
        if (x >= 0x4000) {
            k = (int)(x >> 8);
            shift = 0;
        } else if (x >= 0x1000) {
            k = (int)(x >> 6);
            shift = 1;
        } else if (x >= 0x400) {
            k = (int)(x >> 4);
            shift = 2;
        } else {
            k = (int)(x >> 2);
            shift = 3;
        }
        uint32_t high = (uint32_t)(T(k) >> shift);
        uint32_t low = (uint32_t)(T(k - 1) >> shift);
        if (high > low) {
            // High is at most one above low here, so r equals high, and the square decides between
            // them. For 20000, k = 78 gives 142 and 141; 142 * 142 = 20164 is too large, so the
            // answer is 141.
            uint32_t r = (high + low + 1) >> 1;
            if (r * r <= x)
                return r;
        }
        return low;
    }
    int j, shift;
    if (x < (1u << 24)) {
        j = (int)(x >> 16);
        shift = 4;
    } else {
        j = (int)(x >> 24);
        shift = 8;
    }
    // The table brackets the root: low squared is at most x, and high squared is above it. The
    // halving below keeps both true until the two are neighbours.
    uint32_t low = (uint32_t)T(j - 1) << shift;
    uint32_t high = (uint32_t)(T(j) + 1) << shift;
    while (high - low > 1) {
        uint32_t mid = (low + high) >> 1;
        // mid stays below high, which is at most 65536, so the square fits in 32 unsigned bits.
        if (x < mid * mid)
            high = mid;
        else
            low = mid;
    }
    return low;
}

int32_t MATH_clamp(int32_t v, int32_t low, int32_t high)
{
    if (v < low)
        v = low;
    // Tested last, so if low is above high the result is high.
    if (v > high)
        v = high;
    return v;
}

int32_t MATH_cross2d(const IPoint *p, const IPoint *o, const IPoint *q)
{
    // Unsigned arithmetic makes large coordinates wrap instead of overflowing, so the sign can be
    // relied on just while the true product fits in 32 bits. With o at the origin, p = (1, 0) and
    // q = (0, 1) give 1; swapping p and q gives -1.
    uint32_t ax = (uint32_t)p->x - (uint32_t)o->x, ay = (uint32_t)p->y - (uint32_t)o->y;
    uint32_t bx = (uint32_t)q->x - (uint32_t)o->x, by = (uint32_t)q->y - (uint32_t)o->y;
    return (int32_t)(ax * by - ay * bx);
}

// ---------------------------------------------------------------- angles

Fixed MATH_sin(Heading h)
{
    // A turn is 1024 steps: bits 8 and 9 choose the quadrant, the low eight bits the place in it,
    // and higher bits drop out. So 300 is quadrant 1 with i = 44 and reads entry 212, and -1 gives
    // -402.
    int i = h & 255;
    switch ((h >> 8) & 3) {
    case 0: return quartersine[i];
    case 1: return quartersine[256 - i];
    case 2: return -quartersine[i];
    default: return -quartersine[256 - i];
    }
}

Fixed MATH_cos(Heading h)
{
    // The cosine is the sine a quarter turn, 256 steps, further on.
    return MATH_sin((Heading)((uint32_t)h + 256));
}

void MATH_sincos(Heading h, Fixed *sine, Fixed *cosine)
{
    // Reads both quarter-table values once and lets the quadrant swap and sign them, giving the
    // same results as MATH_sin and MATH_cos.
    int i = h & 255;
    Fixed a = quartersine[i], b = quartersine[256 - i];
    switch ((h >> 8) & 3) {
    case 0: *sine = a; *cosine = b; break;
    case 1: *sine = b; *cosine = -a; break;
    case 2: *sine = -a; *cosine = -b; break;
    default: *sine = -b; *cosine = a; break;
    }
}

// Table pair and the fraction below one table step, as radians × 2^23.
static void finebase(int32_t a, Fixed *s, Fixed *c, int32_t *d)
{
    // Here a turn is 65536 units: the upper bits are a table heading, and the low six bits are the
    // remainder that becomes d. A remainder of 32 gives d = 25735.
    MATH_sincos(a >> 6, s, c);
    *d = ((a & 63) * 411774) >> 9;
}

void MATH_sincosfine(int32_t a, Fixed *sine, Fixed *cosine)
{
    Fixed s, c;
    int32_t d;
    // The results add a first-order correction: sine plus d times cosine, cosine minus d times
    // sine. The table value is cut by two bits before multiplying because d can reach about 50667,
    // and its product with 65536 would not fit in 32 bits.
    finebase(a, &s, &c, &d);
    *sine = s + ((d * (c >> 2)) >> 21);
    *cosine = c - ((d * (s >> 2)) >> 21);
}

Fixed MATH_sinfine(int32_t a)
{
    Fixed s, c;
    int32_t d;
    finebase(a, &s, &c, &d);
    return s + ((d * (c >> 2)) >> 21);
}

Fixed MATH_cosfine(int32_t a)
{
    Fixed s, c;
    int32_t d;
    finebase(a, &s, &c, &d);
    // The sine is negated before the shift, so the rounding differs from MATH_sincosfine and the
    // last digit may too: a = 96 gives 65532 here and 65533 there.
    return c + ((d * ((-s) >> 2)) >> 21);
}

Heading MATH_atan2(int32_t x, int32_t z)
{
    // Heading 0 lies along positive z and 256 along positive x. The signs and a swap fold the
    // vector into one eighth of a turn; base and subtract record how to unfold the table angle.
    // Example: x = 100, z = -100 gives base 512 with subtract, so 512 - 128 = 384.
    int32_t base = 0;
    bool subtract = false;
    uint32_t mx = (uint32_t)x, mz = (uint32_t)z;
    if (z < 0) {
        mz = 0u - mz;
        base = 512;
        subtract = true;
    }
    if (x < 0) {
        mx = 0u - mx;
        base = -base;
        subtract = !subtract;
    }
    if (mx > mz) {
        uint32_t t = mx;
        mx = mz;
        mz = t;
        base += subtract ? -256 : 256;
        subtract = !subtract;
    }
    uint32_t small = mx, large = mz;
    int32_t value;
    // Also covers a zero vector, which gives 128 before a division by zero can occur.
    if (small == large) {
        value = 128;
    } else {
        uint32_t index;
        // Below 2^23, small * 256 plus half of large still fits in 32 unsigned bits; adding that
        // half rounds the index to the nearest entry.
        if (small < (1u << 23)) {
            index = ((large >> 1) + small * 256) / large;
        } else {
            uint32_t q = MATH_udiv64(Int64Pair{0, small}, large);
            // q is the ratio as a 32-bit fraction: the top eight bits are the index, and the bit
            // after them rounds it.
            index = (q >> 24) + ((q >> 23) & 1);
        }
        value = atanbytes[index];
    }
    return subtract ? base - value : base + value;
}

int32_t MATH_atan2fine(int32_t x, int32_t z)
{
    // Collects the octant in three bits: 4 for negative x, 2 for negative z, 1 when x is the
    // larger in magnitude. A turn is 65536 units.
    int code = 0;
    if (z < 0)
        code += 2;
    if (x < 0)
        code += 4;
    uint32_t mx = magnitude(x), mz = magnitude(z);
    int32_t r;
    // Equal magnitudes are an eighth of a turn, and this also keeps a zero vector away from the
    // division.
    if (mx == mz) {
        r = 8192;
    } else {
        uint32_t mn = mx < mz ? mx : mz, mxm = mx < mz ? mz : mx;
        uint32_t q = MATH_udiv64(Int64Pair{0, mn}, mxm);
        // The ratio is below 1, so k is at most 255 and k + 1 stays inside the table. The next 16
        // bits of q place the angle between the two entries.
        uint32_t k = q >> 24;
        uint32_t step = (uint32_t)(fineatan[k + 1] - fineatan[k]);
        r = fineatan[k] + (int32_t)((step * ((q >> 8) & 0xFFFF)) >> 16);
        if (mz < mx)
            code += 1;
    }
    // Unfolds the octant angle r by reflection. With x = 100 and z = -100, code is 2 and r is
    // 8192, giving 24576, three eighths of a turn.
    switch (code) {
    case 0: return r;
    case 1: return 16384 - r;
    case 2: return 32768 - r;
    case 3: return r + 16384;
    case 4: return -r;
    case 5: return r - 16384;
    case 6: return r - 32768;
    default: return -r - 16384;
    }
}

int32_t MATH_fixlength(int32_t a, int32_t b)
{
    // Divides the larger component by the cosine or sine of the vector's angle instead of taking a
    // root. The result is approximate: 3.0 and 4.0 give c = 151 and 327872, against an exact
    // 327680.
    int32_t c = MATH_atan2(b, a);
    if (c < 0)
        c = -c;
    // Together with the sign change above, this folds the angle into 0 to 256, so the sine and
    // cosine used below are positive.
    if (c > 256)
        c = 512 - c;
    // A 64-bit dividend, so that magnitudes of 65536 and more still give
    // their length instead of a wrapped value.
    if (c <= 128)
        return wrap32(((int64_t)magnitude(a) << 15) / (MATH_cos(c) >> 1));
    // Past 128 the second component is the larger one. Dividing by the larger of sine and cosine
    // keeps the divisor well away from zero.
    return wrap32(((int64_t)magnitude(b) << 15) / (MATH_sin(c) >> 1));
}

Heading MATH_fixasin(Fixed r)
{
    uint32_t m = magnitude(r);
    int32_t v;
    // Up to 64000 the curve is gentle enough for the nearest entry: 32768 reads entry 256 and
    // gives 85, a twelfth of a turn.
    if (m <= 64000) {
        v = asinbytes[(m >> 7) + ((m >> 6) & 1)];
    } else if (m >= 65536) {
        // Magnitudes of 1.0 and above are taken as a quarter turn.
        v = 256;
    } else {
        uint32_t k = m >> 7;
        int32_t next = k == 511 ? 256 : asinbytes[k + 1];
        // Near 1.0 the table's steps grow, so neighbours are interpolated: 65000 has k = 507 and
        // remainder 104, giving 233 + (3 * 104 >> 7) = 235.
        v = asinbytes[k] + (((next - asinbytes[k]) * (int32_t)(m & 127)) >> 7);
    }
    return r < 0 ? -v : v;
}

Heading MATH_asin(int32_t a, int32_t b)
{
    // Ratios of -1 or less end here, as do a negative b with a not above its magnitude and the
    // pair 0, 0. The comparison is in 64 bits because INT32_MIN cannot be negated in 32.
    if ((int64_t)a <= -(int64_t)b)
        return -256;
    if (a >= b)
        return 256;
    // Here b > |a| ≥ 0; the 64-bit dividend keeps large a exact.
    int64_t q = ((int64_t)a * 16384) / b;
    // q holds the ratio with 14 fraction bits, and times 4 brings it to 16.16. Example: 1 and 2
    // give 8192, then 32768, and so 85.
    return MATH_fixasin((Fixed)(q * 4));
}

Heading MATH_acos(Fixed r)
{
    // Runs from 0 at 1.0 through 256 at 0 to 512 at -1.0, and inputs beyond that range stay at the
    // ends.
    return 256 - MATH_fixasin(r);
}

// ---------------------------------------------------------------- 64-bit kit

Int64Pair MATH_int64shl(int32_t v, int n)
{
    return MATH_shl64(MATH_pair64(v), n);
}

Int64Pair MATH_add64(Int64Pair a, Int64Pair b)
{
    // Added as unsigned values, so an overflow wraps modulo 2^64 instead of being undefined.
    return MATH_pair64((int64_t)((uint64_t)MATH_value64(a) + (uint64_t)MATH_value64(b)));
}

Int64Pair MATH_neg64(Int64Pair a)
{
    // The most negative value has no positive counterpart and comes back unchanged.
    return MATH_pair64((int64_t)(0 - (uint64_t)MATH_value64(a)));
}

Int64Pair MATH_shl64(Int64Pair a, int n)
{
    if (n <= 0)
        return a;
    // Shifting a 64-bit value by 64 or more is undefined in C++, so the result of having shifted
    // everything out is returned directly.
    if (n >= 64)
        return Int64Pair{0, 0};
    return MATH_pair64((int64_t)((uint64_t)MATH_value64(a) << n));
}

Int64Pair MATH_shr64(Int64Pair a, int n)
{
    if (n <= 0)
        return a;
    if (n >= 64)
        return Int64Pair{0, 0};
    // The unsigned shift brings in zeros at the top; MATH_sar64 keeps the sign.
    return MATH_pair64((int64_t)((uint64_t)MATH_value64(a) >> n));
}

Int64Pair MATH_sar64(Int64Pair a, int n)
{
    if (n <= 0)
        return a;
    // A shift of 63 already leaves nothing but the sign, so larger counts give the same 0 or -1.
    if (n > 63)
        n = 63;
    return MATH_pair64(MATH_value64(a) >> n);
}

Int64Pair MATH_umul64(uint32_t a, uint32_t b)
{
    return MATH_pair64((int64_t)((uint64_t)a * b));
}

Int64Pair MATH_mul64(int32_t a, int32_t b)
{
    return MATH_pair64((int64_t)a * b);
}

uint32_t MATH_udiv64(Int64Pair a, uint32_t d)
{
    uint64_t n = ((uint64_t)a.hi << 32) | a.lo;
    // Division by zero gives the largest value, the same as a quotient too large for 32 bits.
    if (d == 0)
        return UINT32_MAX;
    uint64_t q = n / d;
    return q > UINT32_MAX ? UINT32_MAX : (uint32_t)q;
}

int32_t MATH_div64(Int64Pair a, int32_t d)
{
    int64_t n = MATH_value64(a);
    if (d == 0)
        return divzero(n);
    if (n == INT64_MIN) // the only dividend whose quotient by -1 overflows 64 bits
        return d < 0 ? INT32_MAX : saturate32(n / d);
    // Truncates toward zero and limits the quotient to 32 bits, so a large dividend with a small
    // divisor gives an end value instead of its low bits.
    return saturate32(n / d);
}

Int64Pair MATH_urem64(Int64Pair a, uint32_t d)
{
    uint64_t n = ((uint64_t)a.hi << 32) | a.lo;
    // Uses the limited quotient of MATH_udiv64. For d = 0 the product is 0 and the dividend comes
    // back whole.
    uint64_t q = MATH_udiv64(a, d);
    return MATH_pair64((int64_t)(n - q * d));
}

Int64Pair MATH_rem64(Int64Pair a, int32_t d)
{
    int64_t q = MATH_div64(a, d);
    // The quotient truncates toward zero, so the remainder takes the dividend's sign: -7 by 3 has
    // quotient -2 and remainder -1.
    return MATH_pair64((int64_t)((uint64_t)MATH_value64(a) - (uint64_t)(q * d)));
}

// ---------------------------------------------------------------- sorting

void MATH_sortpairs(int n, int32_t *keys, int32_t *values)
{
    if (n <= 1)
        return;
    int g = 0;
    // Picks the largest gap below n: 40 for n = 50. The last entry is the largest int, so the test
    // fails there and g stays inside the array.
    while (sortgaps[g + 1] < n)
        g++;
    for (; g >= 0; g--) {
        int gap = sortgaps[g];
        for (int i = gap; i < n; i++) {
            int32_t k = keys[i], v = values[i];
            int j = i;
            // Smaller keys move toward the end, so the order is descending. Values move with their
            // keys, but pairs with equal keys may change order during the wide-gap passes.
            while (j >= gap && keys[j - gap] < k) {
                keys[j] = keys[j - gap];
                values[j] = values[j - gap];
                j -= gap;
            }
            keys[j] = k;
            values[j] = v;
        }
    }
}

// ---------------------------------------------------------------- tables

int MATH_tablesize(int table)
{
    switch (table) {
    case MATH_TAB_SQRT: return 257;
    case MATH_TAB_ATAN: return 257;
    case MATH_TAB_SINE: return 257;
    case MATH_TAB_FINEATAN: return 258;
    case MATH_TAB_ASIN: return 512;
    case MATH_TAB_SQRTSLOPE: return 32;
    case MATH_TAB_SQRTOFFSET: return 32;
    default: return 0;
    }
}

int32_t MATH_tableentry(int table, int i)
{
    // The square-root table is numbered from -1, so its valid indices are -1 to 255. An unknown
    // table has size 0 and so fails the range test for every index.
    int first = table == MATH_TAB_SQRT ? -1 : 0;
    if (i < first || i >= first + MATH_tablesize(table))
        return 0;
    switch (table) {
    case MATH_TAB_SQRT: return T(i);
    case MATH_TAB_ATAN: return atanbytes[i];
    case MATH_TAB_SINE: return quartersine[i];
    case MATH_TAB_FINEATAN: return fineatan[i];
    case MATH_TAB_ASIN: return asinbytes[i];
    case MATH_TAB_SQRTSLOPE: return sqrtslope[i];
    case MATH_TAB_SQRTOFFSET: return sqrtoffset[i];
    default: return 0;
    }
}
