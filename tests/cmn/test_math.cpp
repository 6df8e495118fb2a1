// Fixed point, integer angles, the 64-bit kit and the pair sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "cmn/math.h"

namespace {

// Checks the integer math routines against results recomputed in floating point or native 64-bit
// arithmetic, and against hand-worked values at the edges. In the fixed-point tests 65536 stands
// for 1.0; a full turn is 1024 units for the coarse angles and 65536 for the fine ones. The table
// tests rebuild entries from formulas using the two helpers at the top. Random sweeps have fixed
// seeds, so a failure repeats, and no test depends on state left by another.
long double pi() { return 3.141592653589793238462643383279502884L; }

// Halves go up, towards positive infinity: 2.5 gives 3 and -2.5 gives -2.
long double nearest(long double v) { return std::floor(v + 0.5L); }

// Every table entry rebuilt from its rule in extended precision.
TEST(MathTables, EveryEntryFollowsItsRule)
{
    // Entry i holds the root of i + 1, so index -1 stands for the root of 0.
    EXPECT_EQ(MATH_tableentry(MATH_TAB_SQRT, -1), 0);
    // The cap matters only at the end: i = 255 gives 16 * 16 = 256, which does not fit a byte and
    // is held at 255.
    for (int i = 0; i < 256; i++)
        EXPECT_EQ(MATH_tableentry(MATH_TAB_SQRT, i),
                  std::min(255L, (long)std::floor(16 * std::sqrt((long double)(i + 1)))))
            << "sqrt byte " << i;
    // Slopes run from 0 to 1 inclusive, hence 257 entries; the last is 45 degrees, or 128 of 1024
    // units.
    for (int i = 0; i <= 256; i++)
        EXPECT_EQ(MATH_tableentry(MATH_TAB_ATAN, i), (long)nearest(std::atan(i / 256.0L) * 1024 / (2 * pi())))
            << "atan byte " << i;
    // One quarter turn in 256 steps. These entries are cut down, not rounded: the sine of 45
    // degrees is 46340.95 and is stored as 46340.
    for (int i = 0; i <= 256; i++)
        EXPECT_EQ(MATH_tableentry(MATH_TAB_SINE, i), (long)std::floor(65536 * std::sin(i * pi() / 512)))
            << "sine " << i;
    for (int i = 0; i <= 256; i++)
        EXPECT_EQ(MATH_tableentry(MATH_TAB_FINEATAN, i), (long)nearest(std::atan(i / 256.0L) * 65536 / (2 * pi())))
            << "fine atan " << i;
    // One entry past 45 degrees repeats the last value, so an interpolation between entries i and
    // i + 1 would have its upper neighbour even at i = 256.
    EXPECT_EQ(MATH_tableentry(MATH_TAB_FINEATAN, 257), 8192);
    // The ratio stops at 511/512, where the angle is only 246, so the quarter turn of 256 is not
    // in this table.
    for (int i = 0; i < 512; i++)
        EXPECT_EQ(MATH_tableentry(MATH_TAB_ASIN, i), (long)nearest(std::asin(i / 512.0L) * 1024 / (2 * pi())))
            << "asin byte " << i;
    // Over a doubling of its argument a square root grows by the factor root 2, which is where
    // root 2 minus 1 comes from. The entries halve every two steps: entry 0 is 6949350, entry 2
    // half of that.
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(MATH_tableentry(MATH_TAB_SQRTSLOPE, i),
                  (long)nearest((std::sqrt(2.0L) - 1) * std::pow(2.0L, 24 - i / 2.0L)))
            << "sqrt slope " << i;
    // Out of range asks give 0, never a read outside a table.
    EXPECT_EQ(MATH_tableentry(MATH_TAB_SINE, 257), 0);
    EXPECT_EQ(MATH_tableentry(MATH_TAB_SQRT, -2), 0);
    // The table number is checked as well as the index.
    EXPECT_EQ(MATH_tableentry(MATH_TAB_COUNT, 0), 0);
}

TEST(MathTables, SpotValues)
{
    EXPECT_EQ(MATH_tableentry(MATH_TAB_SINE, 0), 0);
    EXPECT_EQ(MATH_tableentry(MATH_TAB_SINE, 128), 46340);
    EXPECT_EQ(MATH_tableentry(MATH_TAB_SINE, 256), 65536);
    EXPECT_EQ(MATH_tableentry(MATH_TAB_SQRTSLOPE, 0), 6949350);
    EXPECT_EQ(MATH_tableentry(MATH_TAB_SQRTSLOPE, 16), 27146);
    EXPECT_EQ(MATH_tableentry(MATH_TAB_ATAN, 256), 128);
    EXPECT_EQ(MATH_tableentry(MATH_TAB_FINEATAN, 256), 8192);
    // The rule test above does not rebuild this table; only its first and last entries are pinned,
    // here.
    EXPECT_EQ(MATH_tableentry(MATH_TAB_SQRTOFFSET, 0), 152);
    EXPECT_EQ(MATH_tableentry(MATH_TAB_SQRTOFFSET, 31), 7047816);
}

TEST(MathFixed, RoundedProduct)
{
    // The product gets 32768 added and is then shifted down 16 bits, which rounds towards negative
    // infinity. So -1 * 32769 becomes -1 after the addition and stays -1, while -1 * 32768 becomes
    // 0.
    struct { int32_t a, b, want; } cases[] = {
        {65536, 65536, 65536},
        {3 << 16, -(2 << 16), -(6 << 16)},
        {1, 32768, 1},      // exactly a half rounds up
        {1, 32767, 0},
        {-1, 32768, 0},     // -0.5 rounds up to 0
        {-1, 32769, -1},
        {0x7FFFFFFF, 0x7FFFFFFF, (int32_t)0xFFFF0000u}, // bits 16..47 kept
    };
    for (auto &c : cases)
        EXPECT_EQ(MATH_fixmul(c.a, c.b), c.want) << c.a << " * " << c.b;
}

TEST(MathFixed, Division)
{
    EXPECT_EQ(MATH_fixdiv(-3, 2), -98304);
    EXPECT_EQ(MATH_fixdiv(7, -2), -229376);
    // The exact quotient is 21845.33; both signs are cut towards zero.
    EXPECT_EQ(MATH_fixdiv(1, 3), 21845);
    EXPECT_EQ(MATH_fixdiv(-1, 3), -21845);
    // Agrees with the 64-bit quotient wherever that fits.
    std::mt19937 rng(7);
    for (int n = 0; n < 20000; n++) {
        // Shifting by a random 0 to 30 bits spreads the operands over all magnitudes; unshifted
        // ones would nearly all be huge.
        int32_t a = (int32_t)rng() >> (rng() % 31), b = (int32_t)rng() >> (rng() % 31);
        if (b == 0)
            continue;
        // Multiplied instead of shifted because a may be negative.
        int64_t want = ((int64_t)a * 65536) / b;
        // Outside this range the two functions part ways, one wrapping and the other saturating,
        // as the checks after the loop show.
        if (want >= INT32_MIN && want <= INT32_MAX) {
            ASSERT_EQ(MATH_fixdiv(a, b), want) << a << " / " << b;
            ASSERT_EQ(MATH_fixdiv64(a, b), want) << a << " / " << b;
        }
    }
    // The whole part wraps past 32767, as the 16-bit shift of the quotient does.
    EXPECT_EQ(MATH_fixdiv(40000, 1), (int32_t)(40000u << 16));
    EXPECT_EQ(MATH_fixdiv64(40000, 1), INT32_MAX);
    // The product, 10000000000, needs more than 32 bits, so it must be kept whole until the
    // division.
    EXPECT_EQ(MATH_muldiv(100000, 100000, 7), 1428571428);
    EXPECT_EQ(MATH_muldiv(-7, 3, 2), -10);
    EXPECT_EQ(MATH_fixrecip(2 << 16), 32768);
    EXPECT_EQ(MATH_fixrecip(-(4 << 16)), -16384);
    // The reciprocal is 2^32 / a: 4294967296 / 3 is 1431655765.33, cut down.
    EXPECT_EQ(MATH_fixrecip(3), 1431655765);
    // Nothing traps on a zero divisor or on INT32_MIN / -1.
    EXPECT_EQ(MATH_fixdiv(5, 0), INT32_MAX);
    // With a zero divisor the sign of the dividend picks the limit.
    EXPECT_EQ(MATH_fixdiv(-5, 0), INT32_MIN);
    EXPECT_EQ(MATH_fixdiv64(5, 0), INT32_MAX);
    EXPECT_EQ(MATH_muldiv(5, -1, 0), INT32_MIN);
    EXPECT_EQ(MATH_fixrecip(0), INT32_MAX);
    // 2^32 / 1 does not fit and saturates, giving the same answer as a zero argument.
    EXPECT_EQ(MATH_fixrecip(1), INT32_MAX);
    // The true result is 2^47, whose low 32 bits are all zero; this function wraps where fixdiv64
    // would clamp.
    EXPECT_EQ(MATH_fixdiv(INT32_MIN, -1), 0);
}

TEST(MathFixed, LerpClampCross)
{
    EXPECT_EQ(MATH_fixlerp(100, 200, 32768), 150);
    EXPECT_EQ(MATH_fixlerp(0, 3, 32768), 2); // 1.5 rounds up
    EXPECT_EQ(MATH_fixlerp(-100, 100, 0), -100);
    EXPECT_EQ(MATH_fixlerp(-100, 100, 65536), 100);
    // With the bounds the wrong way round, the upper one wins.
    EXPECT_EQ(MATH_clamp(5, 10, 0), 0);
    EXPECT_EQ(MATH_clamp(5, 0, 10), 5);
    EXPECT_EQ(MATH_clamp(-5, 0, 10), 0);
    EXPECT_EQ(MATH_clamp(50, 0, 10), 10);
    IPoint o{1, 1}, p{3, 1}, q{1, 4};
    // The middle argument is the corner. From o the arms are (2, 0) and (0, 3), so the result is 2
    // * 3 - 0 * 0 = 6; swapping the arms flips the sign.
    EXPECT_EQ(MATH_cross2d(&p, &o, &q), 6);
    EXPECT_EQ(MATH_cross2d(&q, &o, &p), -6);
}

TEST(MathFixed, SquareRootOf64Bits)
{
    EXPECT_EQ(MATH_isqrt64(0), 0u);
    EXPECT_EQ(MATH_isqrt64(3), 1u);
    EXPECT_EQ(MATH_isqrt64(UINT64_MAX), 0xFFFFFFFFu);
    // The roots sit on both sides of 16 bits, at the largest whose square stays below 2^63, and at
    // the 32-bit maximum, where r * r + 2 * r is exactly UINT64_MAX.
    for (uint64_t r : {2ull, 65535ull, 65536ull, 3037000499ull, 0xFFFFFFFFull}) {
        EXPECT_EQ(MATH_isqrt64(r * r), r);
        EXPECT_EQ(MATH_isqrt64(r * r - 1), r - 1);
        EXPECT_EQ(MATH_isqrt64(r * r + 2 * r), r) << "(r+1)^2 - 1 for r = " << r;
    }
}

TEST(MathFixed, SquareRoots)
{
    EXPECT_EQ(MATH_fixsqrt(0), 0);
    // This root is approximate: for 1.0 it gives 66080, about 0.8 percent high. The exact number
    // is pinned, so a more precise method would fail here.
    EXPECT_EQ(MATH_fixsqrt(65536), 66080);
    EXPECT_EQ(MATH_fixsqrt(-5), 0);
    // Grows by half each time, through every magnitude. The counter has 64 bits so that the step
    // past INT32_MAX cannot overflow.
    for (int64_t a = 1; a <= INT32_MAX; a = a * 3 / 2 + 1) {
        // In fixed point the root of a / 65536, scaled back up by 65536, equals the root of a *
        // 65536.
        double want = std::sqrt((double)a * 65536.0);
        EXPECT_NEAR(MATH_fixsqrt((int32_t)a), want, want * 0.01 + 2) << a;
    }

    EXPECT_EQ(MATH_isqrt(0), 0u);
    EXPECT_EQ(MATH_isqrt(0xFFFFFFFFu), 65535u);
    EXPECT_EQ(MATH_isqrt(65535), 255u);
    EXPECT_EQ(MATH_isqrt(65536), 256u);
    // Exact below 2^20, and at every perfect square and its neighbours.
    for (uint32_t x = 0; x < (1u << 20); x++)
        ASSERT_EQ(MATH_isqrt(x), (uint32_t)std::sqrt((double)x)) << x;
    // The 64-bit counter keeps the product from overflowing before it is narrowed; 65535 squared
    // still fits in 32 bits.
    for (uint64_t r = 1; r <= 65535; r++) {
        uint32_t sq = (uint32_t)(r * r);
        ASSERT_EQ(MATH_isqrt(sq), r);
        ASSERT_EQ(MATH_isqrt(sq - 1), r - 1);
        // For r = 65535 the skipped value would be 0xFFFFFFFF, which is already checked above.
        if (r < 65535) {
            ASSERT_EQ(MATH_isqrt(sq + 2 * r), r) << "(r+1)^2 - 1 for r = " << r;
        }
    }
}

TEST(MathAngles, SineAndCosine)
{
    EXPECT_EQ(MATH_sin(0), 0);
    EXPECT_EQ(MATH_sin(256), 65536);
    EXPECT_EQ(MATH_sin(512), 0);
    EXPECT_EQ(MATH_sin(768), -65536);
    EXPECT_EQ(MATH_cos(0), 65536);
    EXPECT_EQ(MATH_cos(512), -65536);
    // Nearly three turns each way, so negative angles and repeated wrapping are covered.
    for (int h = -3000; h < 3000; h++) {
        ASSERT_EQ(MATH_sin(h + 1024), MATH_sin(h)) << h;
        ASSERT_EQ(MATH_cos(h), MATH_sin(h + 256)) << h;
        Fixed s, c;
        MATH_sincos(h, &s, &c);
        ASSERT_EQ(s, MATH_sin(h)) << h;
        ASSERT_EQ(c, MATH_cos(h)) << h;
        // Table entries are cut down by up to almost one unit, so a tolerance of one half would be
        // too tight.
        ASSERT_NEAR(s, 65536 * std::sin(h * M_PI / 512), 1.01) << h;
    }
}

TEST(MathAngles, FineSineAndCosine)
{
    // The range passes a full turn on both sides, and a step of 7 lands at every offset between
    // coarse angles, which are 64 fine units apart.
    for (int32_t a = -70000; a < 70000; a += 7) {
        Fixed s, c;
        MATH_sincosfine(a, &s, &c);
        double rad = a * 2 * M_PI / 65536;
        ASSERT_NEAR(s, 65536 * std::sin(rad), 4) << a;
        ASSERT_NEAR(c, 65536 * std::cos(rad), 4) << a;
        ASSERT_EQ(MATH_sinfine(a), s);
        // The cosine form negates before shifting, so it may differ a little.
        ASSERT_NEAR(MATH_cosfine(a), c, 2) << a;
    }
    Fixed s, c;
    MATH_sincosfine(16384, &s, &c);
    EXPECT_EQ(s, 65536);
    EXPECT_EQ(c, 0);
}

TEST(MathAngles, Arctangent)
{
    // Angles start at the positive z axis and grow towards positive x. A half turn can come out as
    // 512 or -512, following the sign of x, with 0 counting as positive. No direction at all gives
    // 128, and INT32_MIN is included because its absolute value does not fit in 32 bits.
    struct { int32_t x, z, want; } cases[] = {
        {0, 0, 128},     {0, 5, 0},       {5, 0, 256},     {0, -5, 512},   {-5, 0, -256},
        {-1, -1000, -512}, {1, -1000, 512}, {7, 7, 128},   {-7, 7, -128},  {7, -7, 384},
        {-7, -7, -384},
        {INT32_MIN, 0, -256}, {0, INT32_MIN, 512}, {INT32_MIN, INT32_MIN, -384},
    };
    for (auto &c : cases)
        EXPECT_EQ(MATH_atan2(c.x, c.z), c.want) << c.x << ", " << c.z;
    // Close to the true angle everywhere, both the short and the 64-bit path.
    std::mt19937 rng(3);
    for (int n = 0; n < 20000; n++) {
        int32_t x = (int32_t)rng() >> (rng() % 31), z = (int32_t)rng() >> (rng() % 31);
        if (x == 0 && z == 0)
            continue;
        // x comes first, the reverse of plotting y against x, which puts angle zero on the z axis.
        double want = std::atan2((double)x, (double)z) * 512 / M_PI;
        int32_t h = MATH_atan2(x, z);
        // Folds the difference into half a turn either way, so 512 against -512 counts as no
        // error.
        double diff = std::remainder(h - want, 1024.0);
        ASSERT_LE(std::fabs(diff), 1.0) << x << ", " << z;
        ASSERT_GE(h, -512);
        ASSERT_LE(h, 512);
        int32_t f = MATH_atan2fine(x, z);
        // One coarse unit is 64 fine units.
        double fdiff = std::remainder(f - want * 64, 65536.0);
        ASSERT_LE(std::fabs(fdiff), 3.0) << x << ", " << z;
        ASSERT_GE(f, -32768);
        ASSERT_LE(f, 32768);
    }
    EXPECT_EQ(MATH_atan2fine(0, 0), 8192);
    EXPECT_EQ(MATH_atan2fine(0, 5), 0);
    EXPECT_EQ(MATH_atan2fine(5, 0), 16384);
    EXPECT_EQ(MATH_atan2fine(0, -5), 32768);
    EXPECT_EQ(MATH_atan2fine(-5, 0), -16384);
    EXPECT_EQ(MATH_atan2fine(-5, -5), -24576);
}

TEST(MathAngles, LengthAndArcsine)
{
    EXPECT_EQ(MATH_fixlength(0, 0), 0);
    EXPECT_EQ(MATH_fixlength(100, 0), 100);
    EXPECT_EQ(MATH_fixlength(0, -100), 100);
    std::mt19937 rng(5);
    for (int n = 0; n < 20000; n++) {
        // The remainder is 0 to 131070, so each component lies between -65535 and 65535.
        int32_t a = (int32_t)(rng() % 131071) - 65535, b = (int32_t)(rng() % 131071) - 65535;
        double want = std::hypot((double)a, (double)b);
        ASSERT_NEAR(MATH_fixlength(a, b), want, want * 0.004 + 1) << a << ", " << b;
    }
    // Past 65535 the length stays a length.
    EXPECT_NEAR(MATH_fixlength(300000, 400000), 500000, 2000);

    EXPECT_EQ(MATH_fixasin(65536), 256);
    EXPECT_EQ(MATH_fixasin(-65536), -256);
    // Ratios beyond -1.0 are treated as -1.0.
    EXPECT_EQ(MATH_fixasin(INT32_MIN), -256);
    EXPECT_EQ(MATH_fixasin(0), 0);
    EXPECT_EQ(MATH_fixasin(32768), 85); // asin 0.5 = 30 degrees
    EXPECT_EQ(MATH_fixasin(-32768), -85);
    EXPECT_EQ(MATH_asin(5, 0), 256);
    EXPECT_EQ(MATH_asin(-5, 0), -256);
    // A zero numerator over zero falls on the negative side; only a positive one gives 256.
    EXPECT_EQ(MATH_asin(0, 0), -256);
    EXPECT_EQ(MATH_asin(1, 2), 85);
    // These match 256 minus the arcsine: 256 - 0, 256 - 256 and 256 + 256.
    EXPECT_EQ(MATH_acos(0), 256);
    EXPECT_EQ(MATH_acos(65536), 0);
    EXPECT_EQ(MATH_acos(-65536), 512);
    for (int32_t r = -65536; r <= 65536; r += 37) {
        // Nearest entry up to 64000, then straight lines between entries
        // (the last one towards 256 overshoots the steep end of the curve).
        double want = std::asin(r / 65536.0) * 512 / M_PI;
        ASSERT_NEAR(MATH_fixasin(r), want, std::abs(r) <= 64000 ? 1.0 : 3.0) << r;
    }
}

TEST(Math64, KitMatchesNativeArithmetic)
{
    std::mt19937_64 rng(11);
    for (int n = 0; n < 5000; n++) {
        int64_t a = (int64_t)rng(), b = (int64_t)rng();
        int32_t x = (int32_t)rng(), y = (int32_t)rng();
        int s = (int)(rng() % 64);
        // The expected values are computed unsigned, because signed overflow is undefined while
        // both sides are meant to wrap.
        ASSERT_EQ(MATH_value64(MATH_add64(MATH_pair64(a), MATH_pair64(b))), (int64_t)((uint64_t)a + (uint64_t)b));
        ASSERT_EQ(MATH_value64(MATH_neg64(MATH_pair64(a))), (int64_t)(0 - (uint64_t)a));
        ASSERT_EQ(MATH_value64(MATH_shl64(MATH_pair64(a), s)), (int64_t)((uint64_t)a << s));
        ASSERT_EQ(MATH_value64(MATH_shr64(MATH_pair64(a), s)), (int64_t)((uint64_t)a >> s));
        // Differs from the line above for negative values: this shift copies the sign bit in, that
        // one fills with zeros.
        ASSERT_EQ(MATH_value64(MATH_sar64(MATH_pair64(a), s)), a >> s);
        // The 32-bit value is sign-extended before the shift, so a negative x also fills the upper
        // half.
        ASSERT_EQ(MATH_value64(MATH_int64shl(x, s)), (int64_t)((uint64_t)(int64_t)x << s));
        ASSERT_EQ((uint64_t)MATH_value64(MATH_umul64((uint32_t)x, (uint32_t)y)), (uint64_t)(uint32_t)x * (uint32_t)y);
        ASSERT_EQ(MATH_value64(MATH_mul64(x, y)), (int64_t)x * y);
        // Dividends whose quotients fit.
        int64_t dividend = (int64_t)x * (y >> 1);
        // Halving y in the dividend keeps the quotient near x / 2: x = 1000 and y = 10 give 5000 /
        // 10 = 500. A zero y is replaced, since native division by it is undefined.
        int32_t divisor = y == 0 ? 1 : y;
        ASSERT_EQ(MATH_div64(MATH_pair64(dividend), divisor), dividend / divisor);
        ASSERT_EQ(MATH_value64(MATH_rem64(MATH_pair64(dividend), divisor)), dividend % divisor);
        uint64_t ud = (uint64_t)(uint32_t)x * ((uint32_t)y >> 1);
        uint32_t udv = (uint32_t)y == 0 ? 1 : (uint32_t)y;
        ASSERT_EQ(MATH_udiv64(MATH_pair64((int64_t)ud), udv), ud / udv);
        ASSERT_EQ((uint64_t)MATH_value64(MATH_urem64(MATH_pair64((int64_t)ud), udv)), ud % udv);
    }
    // A count of 0 returns the value; 32 moves a whole half.
    Int64Pair v{0x12345678u, 0x9ABCDEF0u};
    EXPECT_EQ(MATH_value64(MATH_shl64(v, 0)), MATH_value64(v));
    Int64Pair h = MATH_int64shl(-3, 32);
    EXPECT_EQ(h.lo, 0u);
    EXPECT_EQ(h.hi, (uint32_t)-3);
    // Quotients that do not fit, and zero divisors, saturate instead of trapping.
    EXPECT_EQ(MATH_udiv64(Int64Pair{0, 5}, 5), UINT32_MAX);
    // The true quotient is 2^63, and the native operator could not even compute it.
    EXPECT_EQ(MATH_div64(MATH_pair64(INT64_MIN), -1), INT32_MAX);
    EXPECT_EQ(MATH_div64(MATH_pair64(-10), 0), INT32_MIN);
    EXPECT_EQ(MATH_udiv64(Int64Pair{1, 0}, 0), UINT32_MAX);
}

TEST(MathSort, PairsGoLargestFirstWithTheirValues)
{
    int32_t k1[] = {1, 3, 2}, v1[] = {10, 30, 20};
    MATH_sortpairs(3, k1, v1);
    EXPECT_EQ(std::vector<int32_t>(k1, k1 + 3), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(std::vector<int32_t>(v1, v1 + 3), (std::vector<int32_t>{30, 20, 10}));

    // Keys compare as signed; read as unsigned, -1 would be the largest and stay in front.
    int32_t k2[] = {-1, 1}, v2[] = {7, 8};
    MATH_sortpairs(2, k2, v2);
    EXPECT_EQ(k2[0], 1);
    EXPECT_EQ(v2[0], 8);

    // The keys are in ascending order, so a call that touched the second pair despite a count of 1
    // or less would swap them.
    int32_t k3[] = {1, 5}, v3[] = {2, 6};
    MATH_sortpairs(1, k3, v3);
    MATH_sortpairs(0, k3, v3);
    MATH_sortpairs(-4, k3, v3);
    EXPECT_EQ(k3[0], 1);
    EXPECT_EQ(k3[1], 5);
    EXPECT_EQ(v3[0], 2);

    // Five pairs sort with the gap 4 first: it swaps the ends, which leaves
    // the equal keys in an order a plain insertion sort would not give.
    int32_t k4[] = {1, 1, 1, 1, 2}, v4[] = {10, 11, 12, 13, 14};
    // The gap 4 pass swaps the first and last pairs, and the gap 1 pass then finds nothing to
    // move. Plain insertion would give the values 14, 10, 11, 12, 13.
    MATH_sortpairs(5, k4, v4);
    EXPECT_EQ(std::vector<int32_t>(k4, k4 + 5), (std::vector<int32_t>{2, 1, 1, 1, 1}));
    EXPECT_EQ(std::vector<int32_t>(v4, v4 + 5), (std::vector<int32_t>{14, 11, 12, 13, 10}));

    // Larger arrays: sorted, and every value still belongs to its key.
    for (int n : {4, 5, 14, 41, 1000, 5000}) {
        std::mt19937 rng(n);
        std::vector<int32_t> keys(n), values(n);
        for (int i = 0; i < n; i++) {
            // Only 200 different remainders, so large arrays hold many equal keys; every third key
            // is also pushed far below zero.
            keys[i] = (int32_t)(rng() % 200) - 100 + (i % 3 ? 0 : INT32_MIN / 2);
            // The value is computed from its key, so the pairing can be checked after sorting
            // without a copy. Equal keys get equal values, so their order among themselves is not
            // tested here.
            values[i] = keys[i] ^ 0x5A5A5A5A;
        }
        MATH_sortpairs(n, keys.data(), values.data());
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(values[i], keys[i] ^ 0x5A5A5A5A) << n;
            if (i) {
                ASSERT_GE(keys[i - 1], keys[i]) << n;
            }
        }
    }
}

} // namespace
