// Prints digests of a fixed run through the maths: table lookups, fixed-point
// products and divisions, integer angles, the random generator, the float
// kit and the vector pipeline. Builds of the same sources with different
// optimisation levels or compilers must print the same lines.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cmn/math.h"
#include "cmn/pipeline.h"
#include "cmn/rand.h"
#include "cmn/vec.h"
#include "pc/karven.h"

// The clipper draws through the driver binding; the digest binds no driver
// and draws nothing, so the binding stays empty.
KarvenBinding KARVEN_binding;

namespace {

// Running FNV-1a hash over the results of one section. Each byte is XORed in before the multiply,
// so both the values and the order they are added in shape the result: adding, removing or
// swapping a call changes that section's line.
struct Digest {
    uint64_t h = 0xcbf29ce484222325ull; // FNV-1a
    // Counts calls to bytes(), not bytes: one i32 adds 1, and so does a whole array of 512
    // vectors.
    uint64_t items = 0;
    // Hashes the value as it lies in memory, so 0.0f and -0.0f differ, and the host's byte order
    // enters the digest.
    void bytes(const void *p, size_t n)
    {
        const unsigned char *b = (const unsigned char *)p;
        for (size_t i = 0; i < n; i++) {
            h ^= b[i];
            h *= 0x100000001b3ull;
        }
        items++;
    }
    void i32(int32_t v) { bytes(&v, sizeof v); }
    void f32(float v) { bytes(&v, sizeof v); }
    void print(const char *name) const
    {
        std::printf("%-9s %016llx %llu\n", name, (unsigned long long)h, (unsigned long long)items);
    }
};

// A fixed stream of test inputs, independent of the generators under test.
struct Stream {
    // Must not start at zero: the shifts and XORs of next() would then return zero for good.
    uint32_t s = 0x9E3779B9u;
    uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // The shift of 0 to 30 mixes full-width values with tiny ones; at 30 only -2 to 1 remain.
    // C++17 evaluates the left operand of a shift first, so the value is drawn before its shift
    // count.
    int32_t any() { return (int32_t)next() >> (next() % 31); }
    // Gives [-1, 1) without rounding: 24 bits fit a float exactly, and 0x800000 becomes 0.5, then
    // 0.
    float unit() { return (float)(next() >> 8) / 16777216.0f * 2.0f - 1.0f; }
};

void integers()
{
    Digest d;
    Stream in;
    // Goes one index past each end of the table, so the answers to -1 and to the size itself are
    // digested too.
    for (int t = 0; t < MATH_TAB_COUNT; t++)
        for (int i = -1; i <= MATH_tablesize(t); i++)
            d.i32(MATH_tableentry(t, i));
    for (int n = 0; n < 20000; n++) {
        int32_t a = in.any(), b = in.any(), c = in.any();
        d.i32(MATH_fixmul(a, b));
        // b can be zero here, since any() may shift every set bit out.
        d.i32(MATH_fixdiv(a, b));
        d.i32(MATH_fixdiv64(a, b));
        d.i32(MATH_muldiv(a, b, c));
        d.i32(MATH_fixrecip(c));
        d.i32(MATH_fixlerp(a, b, c & 0xFFFF));
        d.i32(MATH_fixsqrt(a));
        d.i32((int32_t)MATH_isqrt((uint32_t)b));
        d.i32(MATH_sin(a));
        d.i32(MATH_cos(b));
        d.i32(MATH_sinfine(a));
        d.i32(MATH_cosfine(b));
        Fixed s, co;
        MATH_sincosfine(c, &s, &co);
        d.i32(s);
        d.i32(co);
        d.i32(MATH_atan2(a, b));
        d.i32(MATH_atan2fine(b, c));
        d.i32(MATH_fixlength(a % 65536, b % 65536));
        d.i32(MATH_asin(a % 100000, b));
        d.i32(MATH_fixasin(c % 70000));
        d.i32(MATH_acos(a % 70000));
        // A product of 0 to 127 gives 0 without dividing, as 10 * 12 = 120 does. Otherwise c | 1
        // keeps the divisor odd and so never zero.
        d.i32(MATH_value64(MATH_mul64(a, b)) >> 7 == 0 ? 0 : (int32_t)MATH_div64(MATH_mul64(a, b >> 16), c | 1));
    }
    int32_t keys[300], values[300];
    for (int i = 0; i < 300; i++) {
        // Keys lie in -49 to 49, so 300 of them must repeat. The values hold the starting
        // positions, which puts the order the sort leaves equal keys in into the digest.
        keys[i] = in.any() % 50;
        values[i] = i;
    }
    MATH_sortpairs(300, keys, values);
    for (int i = 0; i < 300; i++) {
        d.i32(keys[i]);
        d.i32(values[i]);
    }
    RAND_seed(12345);
    for (int i = 0; i < 5000; i++)
        d.i32((int32_t)RAND_get());
    d.print("integers");
}

void floats()
{
    Digest d;
    Stream in;
    for (int n = 0; n < 3000; n++) {
        float t = in.unit();
        d.f32(MATH_sinf(t));
        d.f32(MATH_cosf(t));
        d.f32(MATH_tanf(t * 0.2f));
        // (Inputs are drawn one per statement: the order in which a call's
        // arguments are evaluated differs between compilers.)
        float ay = in.unit();
        float ax = in.unit();
        d.f32(MATH_atan2f(ay, ax));
        d.f32(MATH_sqrtf(t * t));
        // Braces evaluate their initialisers left to right, unlike a call's arguments, so several
        // draws in one statement are fine here.
        Vec3 a{in.unit(), in.unit(), in.unit()}, b{in.unit(), in.unit(), in.unit()}, r;
        MATH_vecnormal(&a, &b, &r);
        d.bytes(&r, sizeof r);
        d.f32(MATH_vecangle(&a, &b));
        d.f32(MATH_vecdistance(&a, &b));
        Mat3 m;
        float e1 = in.unit();
        float e2 = in.unit();
        float e3 = in.unit();
        // The matrix built here feeds the angles, quaternion and packed code below, so a
        // difference in it spreads to their results.
        MATH_anglestomat3(e1, e2, e3, &m);
        d.bytes(&m, sizeof m);
        float x, y, z;
        MATH_mat3toangles(&m, &x, &y, &z);
        d.f32(x);
        d.f32(y);
        d.f32(z);
        Quat q;
        MATH_mat3toquat(&m, &q);
        d.bytes(&q, sizeof q);
        uint32_t code;
        MATH_mat3topacked(&m, &code);
        d.i32((int32_t)code);
        Mat4 m4, r4;
        MATH_axisrotation(&a, t, &m4);
        float turn = in.unit();
        MATH_matroty4(&m4, turn, &r4);
        // r4 is operand and result at once, so the product must come out right in place; the same
        // goes for fa and fv below.
        MATH_matmul(&m4, &r4, &r4);
        d.bytes(&r4, sizeof r4);
        HVec h;
        MATH_transformpoint4(&b, &r4, &h);
        d.bytes(&h, sizeof h);
        FixMat3 fa, fb;
        for (int i = 0; i < 9; i++) {
            fa.m[i] = in.any() >> 8;
            fb.m[i] = in.any() >> 8;
        }
        MATH_fixmat3mul(&fa, &fb, &fa);
        d.bytes(&fa, sizeof fa);
        FixVec3 fv{in.any(), in.any(), in.any()};
        MATH_fixmat3vec(&fv, &fb, &fv);
        d.bytes(&fv, sizeof fv);
    }
    d.print("floats");
}

void pipeline()
{
    Digest d;
    Stream in;
    enum { N = 512 };
    // Static storage starts zeroed, so elements that no mode writes still hash the same on every
    // run.
    static Vec3 src[N], view[N];
    static float out[N * 8], rep[N * 3 * 8];
    static uint8_t codes[N], repcodes[N * 3];
    static int32_t idx[N], counts[N];
    for (int i = 0; i < N; i++) {
        src[i] = Vec3{in.unit() * 100, in.unit() * 100, in.unit() * 100 + 50};
        idx[i] = (int32_t)(in.next() % N);
        counts[i] = (int32_t)(in.next() % 3);
    }
    Mat3 m;
    MATH_anglestomat3(0.1f, 0.2f, 0.3f, &m);
    Vec3 t{1.5f, -2.25f, 30.0f};
    // These settings stay in force for every MATH_pipeline call below. view, codes and rep are not
    // passed to it; they are handed over only here, and must be set before the first run.
    MATH_setmatrix(&m);
    MATH_settranslation(&t);
    MATH_setviewstore(view);
    MATH_setclipcodes(codes);
    MATH_setrepcounts(counts);
    MATH_setrepdest(rep);
    MATH_setrepclipcodes(repcodes);
    MATH_setprojection(0, 0, 640, 480, 1.0f, 5000.0f, 0.125f, 0.1f);
    // Bit 0 is clear in all of these; the odd modes wait until the index list is set.
    const int modes[] = {0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x0E, 0x18, 0x1A, 0x1C, 0x1E, 0x1000E, 0x3000E, 0x2001E};
    for (int mode : modes) {
        // Clears what the previous mode left in out. view and codes are not cleared, so their
        // digests depend on the order of the modes.
        std::memset(out, 0, sizeof out);
        d.i32(MATH_pipeline(mode, N, src, out));
        d.bytes(out, sizeof out);
        d.bytes(view, sizeof view);
        d.bytes(codes, sizeof codes);
    }
    // Hashed once after the loop, so only what the modes left there together counts.
    d.bytes(rep, sizeof rep);
    d.bytes(repcodes, sizeof repcodes);
    MATH_setindexlist(idx);
    // out is not cleared between these modes: whatever one does not overwrite carries over from
    // the mode before.
    for (int mode : {0x03, 0x07, 0x0F, 0x1F, 0x1000F}) {
        d.i32(MATH_pipeline(mode, N, src, out));
        d.bytes(out, sizeof out);
    }
    // Has no initial value, unlike the static arrays, so the rotation must fill all N entries
    // before they are hashed.
    Vec3 rot[N];
    Mat3 ry;
    MATH_roty(&ry, 0.25f);
    MATH_vecrotaten(N, src, &ry, rot);
    d.bytes(rot, sizeof rot);
    d.print("pipeline");
}

} // namespace

// Nothing is compared here and the exit code is always 0; a difference shows only when the printed
// lines of two builds are compared.
int main()
{
    integers();
    floats();
    pipeline();
    return 0;
}
