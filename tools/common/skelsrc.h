// The rest skeleton of a footballer, as the motion and player tools make
// it: the 26 bones' joints and frames facing +z (world units, +x his left),
// with the row-vector 3 x 3 matrices the game uses (v' = v M).
#pragma once

#include <cmath>

namespace skel {

// Builds the rest pose from a short table and hands out one shared copy of it. The small vector
// and matrix helpers serve that build: a table row gives a bone's joint and two directions,
// frameOf turns the directions into a world frame, the left limbs are mirrored to the right, and a
// last pass derives parent-relative rotations and offsets. The rotation builders and toQuat use
// the same row-vector layout, so their results combine with these frames through mul.
constexpr int BONES = 26;
constexpr float PI = 3.14159265358979f;

struct V3 {
    float x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline V3 flat(V3 a) { return {a.x, 0, a.z}; }
// A zero vector comes back unchanged rather than being divided by zero.
inline V3 unit(V3 a)
{
    float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? a * (1.0f / l) : a;
}

// Row-vector 3×3 matrices (v' = v · M), as the game uses them.
struct M3 {
    float m[9];
};
// With row vectors the left factor acts first: v · mul(a, b) equals (v · a) · b.
inline M3 mul(const M3 &a, const M3 &b)
{
    M3 r;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            r.m[i * 3 + j] = a.m[i * 3] * b.m[j] + a.m[i * 3 + 1] * b.m[3 + j] + a.m[i * 3 + 2] * b.m[6 + j];
    return r;
}
// Stands in for the inverse below, which holds only while the matrix is a pure rotation.
inline M3 transpose(const M3 &a)
{
    M3 r;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            r.m[i * 3 + j] = a.m[j * 3 + i];
    return r;
}
inline V3 mulv(V3 v, const M3 &m)
{
    return {v.x * m.m[0] + v.y * m.m[3] + v.z * m.m[6], v.x * m.m[1] + v.y * m.m[4] + v.z * m.m[7],
            v.x * m.m[2] + v.y * m.m[5] + v.z * m.m[8]};
}
// The rows are d, l × d and l, so d and l must be perpendicular for a true rotation. With d up and
// l along +x, the middle row comes out as +z.
inline M3 frameOf(V3 d, V3 l)
{
    d = unit(d);
    l = unit(l);
    V3 y = cross(l, d);
    return {{d.x, d.y, d.z, y.x, y.y, y.z, l.x, l.y, l.z}};
}
// Positive angles turn +x towards +y; roty turns +z towards +x, and rotx +y towards +z.
inline M3 rotz(float deg)
{
    float c = std::cos(deg * PI / 180), s = std::sin(deg * PI / 180);
    return {{c, s, 0, -s, c, 0, 0, 0, 1}};
}
inline M3 roty(float deg)
{
    float c = std::cos(deg * PI / 180), s = std::sin(deg * PI / 180);
    return {{c, 0, -s, 0, 1, 0, s, 0, c}};
}
inline M3 rotx(float deg)
{
    float c = std::cos(deg * PI / 180), s = std::sin(deg * PI / 180);
    return {{1, 0, 0, 0, c, s, 0, -s, c}};
}
// The quaternion whose matrix (rows as the game builds them) is m.
inline void toQuat(const M3 &a, float q[4])
{
    const float *m = a.m;
    float tr = m[0] + m[4] + m[8];
    // Each branch divides by a term that stays well above zero. A half turn has trace -1, where
    // this first form would divide by zero, so the largest diagonal entry picks the form instead.
    if (tr > 0) {
        float s = std::sqrt(tr + 1) * 2;
        q[3] = 0.25f * s;
        q[0] = (m[7] - m[5]) / s;
        q[1] = (m[2] - m[6]) / s;
        q[2] = (m[3] - m[1]) / s;
    } else if (m[0] > m[4] && m[0] > m[8]) {
        float s = std::sqrt(1 + m[0] - m[4] - m[8]) * 2;
        q[3] = (m[7] - m[5]) / s;
        q[0] = 0.25f * s;
        q[1] = (m[1] + m[3]) / s;
        q[2] = (m[2] + m[6]) / s;
    } else if (m[4] > m[8]) {
        float s = std::sqrt(1 + m[4] - m[0] - m[8]) * 2;
        q[3] = (m[2] - m[6]) / s;
        q[0] = (m[1] + m[3]) / s;
        q[1] = 0.25f * s;
        q[2] = (m[5] + m[7]) / s;
    } else {
        float s = std::sqrt(1 + m[8] - m[0] - m[4]) * 2;
        q[3] = (m[3] - m[1]) / s;
        q[0] = (m[2] + m[6]) / s;
        q[1] = (m[5] + m[7]) / s;
        q[2] = 0.25f * s;
    }
    // q and -q are the same rotation; this settles on the one with a non-negative scalar part,
    // q[3].
    if (q[3] < 0)
        for (int i = 0; i < 4; i++)
            q[i] = -q[i];
}

// Every parent has a lower index than its child, and -1 marks the root.
inline const int PARENT[BONES] = {-1, 0, 1, 2, 3, 2, 5, 6, 7, 2, 9, 10, 11, 0, 13, 14, 15, 16, 13, 18, 19, 20, 5, 9, 7, 11};

// The rest skeleton of a footballer facing +z (world units; +x is his left).
struct Skeleton {
    V3 joint[BONES];
    M3 world[BONES];
    M3 restLocal[BONES];
    V3 localPos[BONES];
};

inline Skeleton makeSkeleton()
{
    Skeleton s{};
    const V3 up{0, 1, 0}, down{0, -1, 0}, side{1, 0, 0};
    struct Def {
        int bone;
        V3 j, d, l;
    };
    const V3 footDir = unit(V3{0, -0.55f, 0.83f});
    const Def defs[] = {
        {0, {0, 50, 0}, up, side},       {1, {0, 55, 0}, up, side},        {2, {0, 65, 0}, up, side},
        {3, {0, 80, 0}, up, side},       {4, {0, 84, 0}, up, side},        {5, {1.5f, 77, 0}, side, {0, 0, 1}},
        {6, {9, 77, 0}, down, side},     {7, {9, 62, 0}, down, side},      {8, {9, 49.5f, 0}, down, side},
        {13, {0, 50, 0}, down, side},    {14, {5, 48, 0}, down, side},     {15, {5, 26.5f, 0}, down, side},
        {16, {5, 5, 0}, footDir, side},  {17, {5, 1.5f, 7.5f}, {0, 0, 1}, side},
    };
    for (const Def &d : defs) {
        s.joint[d.bone] = d.j;
        s.world[d.bone] = frameOf(d.d, d.l);
    }
    // The right side mirrors the left: x negated in the world, z in the bone.
    const int pairs[][2] = {{5, 9}, {6, 10}, {7, 11}, {8, 12}, {14, 18}, {15, 19}, {16, 20}, {17, 21}};
    for (const auto &p : pairs) {
        V3 j = s.joint[p[0]];
        s.joint[p[1]] = {-j.x, j.y, j.z};
        // Negating one column and one row are two reflections, which cancel and leave a proper
        // rotation. Bone 5's identity frame becomes rows (-1,0,0), (0,1,0), (0,0,-1) for bone 9.
        M3 w = s.world[p[0]];
        for (int r = 0; r < 3; r++)
            w.m[r * 3] = -w.m[r * 3];
        for (int c = 0; c < 3; c++)
            w.m[6 + c] = -w.m[6 + c];
        s.world[p[1]] = w;
    }
    for (int b = 0; b < BONES; b++) {
        int p = PARENT[b];
        if (b >= 22) {
            // drawing helpers on the shoulders and forearms: aligned with
            // their parent
            s.world[b] = s.world[p];
            // The opposite z signs offset the mirrored z axis of bone 9, so bones 22 and 23 land
            // at (4.8, 77.1, -0.1) and (-4.8, 77.1, -0.1).
            s.localPos[b] = b < 24 ? V3{3.3f, 0.1f, b == 22 ? -0.1f : 0.1f} : V3{5.7f, 0, 0};
            s.restLocal[b] = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
            s.joint[b] = s.joint[p] + mulv(s.localPos[b], s.world[p]);
            continue;
        }
        if (p < 0) {
            s.restLocal[b] = s.world[b];
            s.localPos[b] = s.joint[b];
        } else {
            // Chosen so that restLocal · parent world gives back the bone's world frame.
            s.restLocal[b] = mul(s.world[b], transpose(s.world[p]));
            // The offset is expressed in the parent's axes: bone 1 sits 5 above bone 0, whose
            // first row points up, giving (5, 0, 0).
            s.localPos[b] = mulv(s.joint[b] - s.joint[p], transpose(s.world[p]));
        }
    }
    return s;
}

inline const Skeleton &skeleton()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static Skeleton s = makeSkeleton();
    return s;
}

} // namespace skel
