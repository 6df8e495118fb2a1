/*
 * Turns the playing clips of a motion chain into a 26-bone pose and packs or unpacks the same
 * thing as a 28-byte record. A key pair is interpolated by channels(), which either overwrites the
 * pose or blends into it. The first layer overwrites, older layers blend over it, and the
 * rotations are then brought back to unit length, because blending shortens them. Head yaw and
 * pitch are weighted across the layers and turned in as a separate step. Bones that a clip does
 * not carry keep what the pose held before, so callers start from a filled pose.
 */
#include "match/pose.h"

#include "cmn/bytes.h"

#include <cstring>

namespace {

// Interpolates two raw key values and brings them to 16.16. Scale 2048 makes 32 raw units 1.0 and
// scale 4 makes 16384 raw units 1.0. For a 10, b 20, fraction 0x8000 and scale 2048 the ends are
// 20480 and 40960, and the result is 30720.
Fixed lerpScaled(int a, int b, int32_t fraction, int scale)
{
    int64_t fa = (int64_t)a * scale, fb = (int64_t)b * scale;
    return (Fixed)(fa + (((fb - fa) * fraction) >> 16));
}

Fixed blendValue(Fixed p, Fixed sample, Fixed weight)
{
    return (Fixed)(p + (((int64_t)(sample - p) * weight) >> 16));
}

// Writes (blend = false) or blends the interpolated channels of a key pair.
void channels(MotionPose *pose, const MotionAnim *clip, const MotionKey *A, const MotionKey *B, int mirrored,
              int32_t heading, int32_t fraction, bool blend, Fixed weight)
{
    MotionClipInfo ci;
    MOTION_clipInfo(clip, &ci);
    // Key values lie packed: three for each bone in posMask, then four for each bone in rotMask,
    // both in bone order. The limit stops reading at the shorter of the clip's value count and the
    // key array, and bones past it stay as they were.
    int limit = ci.values < MOTION_KEY_VALUES ? ci.values : MOTION_KEY_VALUES;
    Fixed ch = MATH_cos(heading), sh = MATH_sin(heading);
    // A quaternion takes half the turn, so the root's rotation uses heading / 2 while its position
    // above uses the whole heading.
    Fixed c = MATH_cos((-heading) / 2), s = MATH_sin((-heading) / 2);
    int v = MKEY_CHANNELS;
    for (int b = 0; b < MOTION_BONES; b++) {
        if (!((ci.posMask >> b) & 1))
            continue;
        if (v + 3 > limit)
            return;
        Fixed p[3];
        for (int i = 0; i < 3; i++)
            p[i] = lerpScaled(A->v[v + i], B->v[v + i], fraction, 2048);
        v += 3;
        Fixed out[3];
        if (b == 0) {
            if (mirrored)
                p[0] = -p[0];
            out[0] = MATH_fixmul(p[0], ch) + MATH_fixmul(p[2], sh);
            out[1] = p[1];
            out[2] = MATH_fixmul(p[2], ch) - MATH_fixmul(p[0], sh);
        } else {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = mirrored ? -p[2] : p[2];
        }
        // A mirrored clip writes to the bone's opposite number, while the masks and v still follow
        // the clip's own bone order.
        MotionBone &bone = pose->bones[mirrored ? MOTION_mirrorBone[b] : b];
        for (int i = 0; i < 3; i++)
            bone.pos[i] = blend ? blendValue(bone.pos[i], out[i], weight) : out[i];
    }
    for (int b = 0; b < MOTION_BONES; b++) {
        if (!((ci.rotMask >> b) & 1))
            continue;
        if (v + 4 > limit)
            return;
        Fixed q[4];
        for (int i = 0; i < 4; i++)
            q[i] = lerpScaled(A->v[v + i], B->v[v + i], fraction, 4);
        v += 4;
        Fixed x = q[0], y = q[1], z = q[2], w = q[3];
        Fixed out[4];
        if (b == 0) {
            // The root is multiplied by a turn about y, (0, s, 0, c). The mirrored case first
            // changes (x, y, z, w) to (-z, w, -x, y) and then applies the same turn; with heading
            // 0, s is 0 and c is 1, which leaves just that swap.
            if (!mirrored) {
                out[0] = MATH_fixmul(x, c) - MATH_fixmul(z, s);
                out[1] = MATH_fixmul(y, c) + MATH_fixmul(w, s);
                out[2] = MATH_fixmul(x, s) + MATH_fixmul(z, c);
                out[3] = MATH_fixmul(w, c) - MATH_fixmul(y, s);
            } else {
                out[0] = MATH_fixmul(x, s) - MATH_fixmul(z, c);
                out[1] = MATH_fixmul(w, c) + MATH_fixmul(y, s);
                out[2] = -MATH_fixmul(x, c) - MATH_fixmul(z, s);
                out[3] = MATH_fixmul(y, c) - MATH_fixmul(w, s);
            }
        } else if (mirrored) {
            // Reflecting z reverses turns about x and y but not about z, which matches the negated
            // z of the mirrored positions above.
            out[0] = -x;
            out[1] = -y;
            out[2] = z;
            out[3] = w;
        } else {
            out[0] = x;
            out[1] = y;
            out[2] = z;
            out[3] = w;
        }
        MotionBone &bone = pose->bones[mirrored ? MOTION_mirrorBone[b] : b];
        if (blend) {
            // Aligning comes first, since q and -q are one rotation and a straight blend between
            // opposite signs would pass near zero. The blended result is no longer unit length and
            // needs MOTION_normalizePose afterwards.
            MOTION_alignQuat(bone.rot, out);
            for (int i = 0; i < 4; i++)
                bone.rot[i] = blendValue(bone.rot[i], out[i], weight);
        } else {
            std::memcpy(bone.rot, out, sizeof out);
        }
    }
}

// Pre-multiplies a bone's rotation by a turn about the x axis (axis 0) or
// the z axis (axis 2) with the given half-angle, in 8-bit precision.
void turnBone(MotionBone &bone, int32_t half, int axis)
{
    // Dropping 8 bits from each factor leaves 8 fraction bits, so a product has 16 again and fits
    // 32 bits: 1.0 times 1.0 is 256 * 256 = 65536.
    int32_t s = MATH_sin(half) >> 8, c = MATH_cos(half) >> 8;
    int32_t x = bone.rot[0] >> 8, y = bone.rot[1] >> 8, z = bone.rot[2] >> 8, w = bone.rot[3] >> 8;
    if (axis == 0) {
        bone.rot[0] = c * x + s * w;
        bone.rot[1] = c * y - s * z;
        bone.rot[2] = s * y + c * z;
        bone.rot[3] = c * w - s * x;
    } else {
        bone.rot[0] = c * x - s * y;
        bone.rot[1] = s * x + c * y;
        bone.rot[2] = c * z + s * w;
        bone.rot[3] = c * w - s * z;
    }
}

// Expects a unit quaternion; another length would scale and skew the matrix. (0, 0, 0, FIXED_ONE)
// gives the identity.
void quatToFixMat(const Fixed q[4], FixMat3 *m)
{
    Fixed x = q[0], y = q[1], z = q[2], w = q[3];
    Fixed xx = MATH_fixmul(x, x), yy = MATH_fixmul(y, y), zz = MATH_fixmul(z, z);
    Fixed xy = MATH_fixmul(x, y), xz = MATH_fixmul(x, z), yz = MATH_fixmul(y, z);
    Fixed wx = MATH_fixmul(w, x), wy = MATH_fixmul(w, y), wz = MATH_fixmul(w, z);
    m->m[0] = FIXED_ONE - 2 * (yy + zz);
    m->m[1] = 2 * (xy - wz);
    m->m[2] = 2 * (xz + wy);
    m->m[3] = 2 * (xy + wz);
    m->m[4] = FIXED_ONE - 2 * (xx + zz);
    m->m[5] = 2 * (yz - wx);
    m->m[6] = 2 * (xz - wy);
    m->m[7] = 2 * (yz + wx);
    m->m[8] = FIXED_ONE - 2 * (xx + yy);
}

void quatToMat(const Fixed q[4], Mat3 *m)
{
    float x = q[0] / 65536.0f, y = q[1] / 65536.0f, z = q[2] / 65536.0f, w = q[3] / 65536.0f;
    m->m[0] = 1 - 2 * (y * y + z * z);
    m->m[1] = 2 * (x * y - w * z);
    m->m[2] = 2 * (x * z + w * y);
    m->m[3] = 2 * (x * y + w * z);
    m->m[4] = 1 - 2 * (x * x + z * z);
    m->m[5] = 2 * (y * z - w * x);
    m->m[6] = 2 * (x * z - w * y);
    m->m[7] = 2 * (y * z + w * x);
    m->m[8] = 1 - 2 * (x * x + y * y);
}

Fixed toFixed(float f) { return (Fixed)(f * 65536.0f); }

// Reads the low 14 bits as a signed number. The left shift drops everything above them, so packed
// words can be passed without masking: 0x3FFF gives -1 and 0x2000 gives -8192.
int32_t signExtend14(uint32_t v) { return (int32_t)(v << 18) >> 18; }

// Used by MOTION_getScratchDecoder, one per layer, when the state pool has no state to lend.
MotionDecoder g_spareDecoders[MOTION_COMPACT_LAYERS];

} // namespace

void MOTION_readCompactPose(const uint8_t *bytes, MotionCompactPose *out)
{
    for (int i = 0; i < 7; i++)
        out->w[i] = bytes::getLE32(bytes + 4 * i);
}

void MOTION_writeCompactPose(const MotionCompactPose *record, uint8_t *bytes)
{
    for (int i = 0; i < 7; i++)
        bytes::putLE32(bytes + 4 * i, record->w[i]);
}

void MOTION_sampleKeys(MotionPose *pose, const MotionAnim *clip, const MotionKey *keyA, const MotionKey *keyB,
                       int mirrored, int32_t heading, int32_t fraction)
{
    channels(pose, clip, keyA, keyB, mirrored, heading, fraction, false, 0);
}

void MOTION_sampleKey(MotionPose *pose, const MotionAnim *clip, const MotionKey *key, int mirrored,
                      int32_t heading)
{
    channels(pose, clip, key, key, mirrored, heading, 0, false, 0);
}

void MOTION_blendKeys(MotionPose *pose, const MotionAnim *clip, const MotionKey *keyA, const MotionKey *keyB,
                      int mirrored, int32_t heading, int32_t fraction, Fixed weight)
{
    channels(pose, clip, keyA, keyB, mirrored, heading, fraction, true, weight);
}

// Brings each rotation back to unit length without a square root. The work is done with 14
// fraction bits, so 16384 is 1.0, and an all-zero rotation stays zero.
void MOTION_normalizePose(MotionPose *pose)
{
    for (auto &bone : pose->bones) {
        int64_t q[4];
        for (int i = 0; i < 4; i++)
            q[i] = bone.rot[i] >> 2;
        for (int pass = 0; pass < 4; pass++) {
            int64_t e = (q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]) >> 14;
            // the series only converges near unit length; a wild value from
            // damaged data is kept in range instead of overflowing
            if (e > (1 << 20))
                e = 1 << 20;
            // Three series terms for 1 / sqrt(e) around e = 1: 3/8 e² - 5/4 e + 15/8. At e = 16384
            // this is 6144 - 20480 + 30720 = 16384, a factor of exactly 1. From length 0.5 the
            // first pass reaches about 0.79 and the second about 0.98, hence several passes.
            int64_t f = ((e * e * 6144) >> 28) - ((e * 20480) >> 14) + 30720;
            for (int i = 0; i < 4; i++) {
                q[i] = (q[i] * f) >> 14;
                if (q[i] > (1 << 29))
                    q[i] = 1 << 29;
                if (q[i] < -(1 << 29))
                    q[i] = -(1 << 29);
            }
        }
        for (int i = 0; i < 4; i++)
            bone.rot[i] = (Fixed)(q[i] * 4);
    }
}

// turnBone takes half-angles, so a quarter of the yaw turns bone 2 by half of it, and half of the
// yaw turns bone 4 by all of it.
void MOTION_applyHeadYaw(MotionPose *pose, int32_t yaw)
{
    turnBone(pose->bones[2], (-yaw) >> 2, 0);
    turnBone(pose->bones[4], (-yaw) >> 1, 0);
}

// Both bones get a quarter as half-angle, so each turns by half the pitch.
void MOTION_applyHeadPitch(MotionPose *pose, int32_t pitch)
{
    turnBone(pose->bones[2], (-pitch) >> 2, 2);
    turnBone(pose->bones[4], (-pitch) >> 2, 2);
}

void MOTION_blendState(MotionState *state, MotionPose *pose, int32_t headValues[2], Fixed weight)
{
    if (!state || !state->anim)
        return;
    // Must come before the keys and keyFraction are read, as it brings them up to the state's
    // time.
    MOTION_refreshKeys(state);
    MOTION_blendKeys(pose, state->anim, &state->keyA, &state->keyB, (state->flags & MSTATE_MIRRORED) != 0,
                     state->heading, state->keyFraction, weight);
    headValues[0] += MATH_fixmul(state->headYaw - headValues[0], weight);
    headValues[1] += MATH_fixmul(state->headPitch - headValues[1], weight);
}

uint32_t MOTION_samplePose(MotionState *head, MotionPose *pose)
{
    if (!head || !head->anim)
        return 0;
    MOTION_refreshKeys(head);
    MOTION_sampleKeys(pose, head->anim, &head->keyA, &head->keyB, (head->flags & MSTATE_MIRRORED) != 0,
                      head->heading, head->keyFraction);
    uint32_t flags = MOTION_getKeyFlags(head);
    int32_t values[2] = {head->headYaw, head->headPitch};
    if (MOTION_system.layerBlend && (head->flags & MSTATE_HASOLDER) && head->next) {
        // What the head does not claim goes to the older states, each blended with this same
        // weight. With a head weight of 0.75, w is 0.25, and the next state moves the pose a
        // quarter of the way toward itself.
        Fixed w = FIXED_ONE - head->weight;
        for (MotionState *s = head->next; s; s = s->next)
            MOTION_blendState(s, pose, values, w);
        MOTION_normalizePose(pose);
    }
    // The head is turned after the blend, with the blended yaw and pitch, so that no layer's clip
    // can overwrite the turn.
    if (values[0])
        MOTION_applyHeadYaw(pose, values[0]);
    if (values[1])
        MOTION_applyHeadPitch(pose, values[1]);
    return flags;
}

uint32_t MOTION_refreshPoseKeys(MotionState *head)
{
    if (!head || !head->anim)
        return 0;
    MOTION_refreshKeys(head);
    uint32_t flags = MOTION_getKeyFlags(head);
    // Keep this condition the same as in MOTION_samplePose, or the chain would end up in a
    // different state depending on whether the figure is drawn.
    if (MOTION_system.layerBlend && (head->flags & MSTATE_HASOLDER) && head->next)
        for (MotionState *s = head->next; s; s = s->next)
            if (s->anim)
                MOTION_refreshKeys(s);
    return flags;
}

uint32_t MOTION_sampleCompact(MotionState *head, MotionPose *pose)
{
    if (!head || !head->anim)
        return 0;
    MotionState *s = head;
    // Takes one layer instead of blending: the next state once the head's weight is below one
    // half, if that state has a clip. The returned key flags then belong to the chosen state, and
    // no head turn is applied.
    if (head->weight < FIXED_ONE / 2 && head->next && head->next->anim)
        s = head->next;
    MOTION_refreshKeys(s);
    MOTION_sampleKeys(pose, s->anim, &s->keyA, &s->keyB, (s->flags & MSTATE_MIRRORED) != 0, s->heading,
                      s->keyFraction);
    return MOTION_getKeyFlags(s);
}

// Starts from the reference pose, so a chain without a clip still yields complete matrices. The
// root takes x and z from the chain's position and keeps y at 0; height comes from the pose's own
// root bone.
void MOTION_getBoneMatrices(MotionState *head, MotionBoneMatrix matrices[MOTION_BONES], MotionPose *pose)
{
    *pose = MOTION_system.referencePose;
    MOTION_samplePose(head, pose);
    Fixed root[3] = {0, 0, 0};
    if (head) {
        Fixed p[3];
        MOTION_getPosition(head, p);
        root[0] = p[0];
        root[2] = p[2];
    }
    MOTION_poseToMatrices(matrices, pose, root);
}

// Walks the bones once in index order, reading matrices[parent] as already finished, so a parent
// must have a lower index than its children. Each offset is turned by the parent's rotation and
// added to the parent's position.
void MOTION_poseToMatrices(MotionBoneMatrix matrices[MOTION_BONES], const MotionPose *pose, const Fixed root[3])
{
    const FixMat3 identity = {{FIXED_ONE, 0, 0, 0, FIXED_ONE, 0, 0, 0, FIXED_ONE}};
    for (int b = 0; b < MOTION_BONES; b++) {
        int parent = MOTION_boneParent[b];
        const FixMat3 &prot = parent < 0 ? identity : matrices[parent].rot;
        FixVec3 ppos = parent < 0 ? FixVec3{root[0], root[1], root[2]} : matrices[parent].pos;
        FixMat3 local;
        quatToFixMat(pose->bones[b].rot, &local);
        MATH_fixmat3mul(&local, &prot, &matrices[b].rot);
        FixVec3 p = {pose->bones[b].pos[0], pose->bones[b].pos[1], pose->bones[b].pos[2]}, out;
        MATH_fixmat3vec(&p, &prot, &out);
        matrices[b].pos = {out.x + ppos.x, out.y + ppos.y, out.z + ppos.z};
    }
}

void MOTION_alignQuat(const Fixed a[4], Fixed b[4])
{
    int64_t near = 0, far = 0;
    for (int i = 0; i < 4; i++) {
        // The shift by 4 keeps sums and differences inside 32 bits. For a w of 65536 and b w of
        // -65536, with the rest 0, near is 8192² and far is 0, so b is negated.
        int64_t d = (a[i] >> 4) - (b[i] >> 4), e = (a[i] >> 4) + (b[i] >> 4);
        near += d * d;
        far += e * e;
    }
    if (!(near < far))
        for (int i = 0; i < 4; i++)
            b[i] = -b[i];
}

// t = 0 gives a and FIXED_ONE gives b. The result is built in a local pose, so out may be the same
// object as a or b, and b's rotation is copied because aligning may negate it.
void MOTION_blendPoses(MotionPose *out, const MotionPose *a, const MotionPose *b, Fixed t)
{
    MotionPose r;
    for (int n = 0; n < MOTION_BONES; n++) {
        const MotionBone &ba = a->bones[n];
        MotionBone bb = b->bones[n];
        for (int i = 0; i < 3; i++)
            r.bones[n].pos[i] = blendValue(ba.pos[i], bb.pos[i], t);
        MOTION_alignQuat(ba.rot, bb.rot);
        for (int i = 0; i < 4; i++)
            r.bones[n].rot[i] = blendValue(ba.rot[i], bb.rot[i], t);
    }
    MOTION_normalizePose(&r);
    *out = r;
}

// Derives the auxiliary bones 22 to 25 from the shoulder, upper and hand rotations and copies the
// rest unchanged. It works on a copy, so source and out may be the same.
void MOTION_adjustPose(const MotionPose *source, MotionPose *out)
{
    MotionPose p = *source;
    struct Shoulder {
        int aux, shoulder, upper;
        Vec3 offset;
    };
    const Shoulder shoulders[2] = {{22, 5, 6, {3.313443f, 0.114457f, -0.106323004f}},
                                   {23, 9, 10, {3.35818f, 0.105742f, 0.078435004f}}};
    const Vec3 elbow = {12.869731f, 0.0f, 0.0f};
    for (const Shoulder &sh : shoulders) {
        Mat3 r5, r6;
        quatToMat(p.bones[sh.shoulder].rot, &r5);
        quatToMat(p.bones[sh.upper].rot, &r6);
        Vec3 h, e, e6;
        MATH_mat3transform(&sh.offset, &r5, &h);
        MATH_mat3transform(&elbow, &r6, &e6);
        Vec3 upperPos = {p.bones[sh.upper].pos[0] / 65536.0f, p.bones[sh.upper].pos[1] / 65536.0f,
                         p.bones[sh.upper].pos[2] / 65536.0f};
        MATH_vecadd(&e6, &upperPos, &e6);
        // Carries the point 12.87 along the upper bone's x axis through both rotations, which puts
        // e in the same frame as h. P then points from the offset to it and Q along the offset;
        // the auxiliary bone gets the turn between the two.
        MATH_mat3transform(&e6, &r5, &e);
        Vec3 P, Q, n;
        MATH_vecsub(&e, &h, &P);
        MATH_vecnormalize(&P, &P);
        MATH_vecnormalize(&h, &Q);
        float dot = MATH_dot3(&P, &Q);
        // Rounding can push the dot product just past 1, which would put a negative number under
        // the square root.
        if (dot > 1.0f)
            dot = 1.0f;
        if (dot < -1.0f)
            dot = -1.0f;
        // angle in turns from the arc cosine
        float theta = MATH_atan2f(MATH_sqrtf(1.0f - dot * dot), dot);
        MATH_veccross(&P, &Q, &n);
        float len = MATH_veclength(&n);
        MotionBone &aux = p.bones[sh.aux];
        aux.pos[0] = toFixed(sh.offset.x);
        aux.pos[1] = toFixed(sh.offset.y);
        aux.pos[2] = toFixed(sh.offset.z);
        float sn = MATH_sinf(theta / 2), cs = MATH_cosf(theta / 2);
        // The cross product's length is the sine of the angle, so dividing by it gives a unit
        // axis. For parallel directions it vanishes and no axis can be formed; with equal
        // directions theta is 0 and the result is the identity.
        if (len > 1e-6f) {
            aux.rot[0] = toFixed(n.x / len * sn);
            aux.rot[1] = toFixed(n.y / len * sn);
            aux.rot[2] = toFixed(n.z / len * sn);
        } else {
            aux.rot[0] = aux.rot[1] = aux.rot[2] = 0;
        }
        aux.rot[3] = toFixed(cs);
    }
    const int forearm[2][2] = {{24, 8}, {25, 12}};
    for (const auto &fa : forearm) {
        const MotionBone &hand = p.bones[fa[1]];
        Quat q = {hand.rot[0] / 65536.0f, hand.rot[1] / 65536.0f, hand.rot[2] / 65536.0f, hand.rot[3] / 65536.0f};
        float a, b, c;
        MATH_quattoangles(&q, &a, &b, &c);
        MotionBone &aux = p.bones[fa[0]];
        aux.pos[0] = toFixed(5.6938f);
        aux.pos[1] = 0;
        aux.pos[2] = 0;
        // Keeps just the first of the hand's three angles, as a turn about x. Negating both sine
        // and cosine still describes the same rotation.
        aux.rot[0] = -toFixed(MATH_sinf(a / 2));
        aux.rot[1] = 0;
        aux.rot[2] = 0;
        aux.rot[3] = -toFixed(MATH_cosf(a / 2));
    }
    *out = p;
}

// ---- compact pose records ----

void MOTION_makeCompactPose(MotionCompactPose *record, MotionState *head)
{
    // A chain without a clip leaves the record all zero, which reads back as zero layers.
    std::memset(record, 0, sizeof *record);
    if (!head || !head->anim)
        return;
    Fixed W[MOTION_COMPACT_LAYERS];
    int n = MOTION_getWeights(head, W, MOTION_COMPACT_LAYERS);
    if (n > MOTION_COMPACT_LAYERS)
        n = MOTION_COMPACT_LAYERS;
    int64_t yaw = 0, pitch = 0;
    MotionState *s = head;
    for (int i = 0; i < n && s; i++, s = s->next) {
        // Word A holds the slot in bits 0 to 11, time / 64 in bits 12 to 23 and the weight in
        // 64ths from bit 24. Precision is lost: time 100 is stored as 1 and reads back as 64,
        // while weight 32768 is stored as 32 and returns exactly.
        uint32_t a = ((uint32_t)(s->anim ? s->anim->slot : 0) & 0xFFF) |
                     (((uint32_t)(s->time >> 6) & 0xFFF) << 12) | (((uint32_t)W[i] >> 10) << 24);
        uint32_t b = ((s->flags & MSTATE_MIRRORED) ? 1u : 0u) | (((uint32_t)s->heading & 0x3FFF) << 1);
        record->w[2 * i] = a;
        record->w[2 * i + 1] = b;
        yaw += MATH_fixmul(s->headYaw, W[i]);
        pitch += MATH_fixmul(s->headPitch, W[i]);
    }
    // Word B of layer 0 has bits 15 to 30 free for the head's key flags. This has to follow the
    // loop, which assigns the word.
    record->w[1] |= (MOTION_getKeyFlags(head) & 0xFFFF) << 15;
    // The tail packs the layer count in bits 0 to 3, yaw in 4 to 17 and pitch in 18 to 31.
    record->w[6] = ((uint32_t)pitch << 18) | ((uint32_t)n & 0xF) | (((uint32_t)yaw & 0x3FFF) << 4);
}

MotionDecoder *MOTION_getScratchDecoder(int figure, int layer)
{
    if (figure < 0)
        figure = 0;
    if (figure > 22)
        figure = 22;
    if (layer < 0 || layer >= MOTION_COMPACT_LAYERS)
        layer = 0;
    MotionState *s = MOTION_poolState(2 * figure + layer);
    if (!s)
        return &g_spareDecoders[layer];
    // The borrowed decoder will be bound to another clip, so the state's cached key is marked
    // invalid.
    s->cacheFlags = 0;
    s->keyIndex = -1;
    return &s->decoder;
}

namespace {

// The decoder is bound before decoding, and each key is copied out at once, so the second decode
// cannot disturb the first.
void clipPair(MotionAnim *clip, int32_t time, MotionDecoder *decoder, MotionKey *a, MotionKey *b,
              int32_t *fraction)
{
    int index;
    MOTION_keyAt(clip, time, &index, fraction);
    MOTION_bindDecoder(decoder, clip);
    *a = *MOTION_decodeKey(decoder, index);
    *b = *MOTION_decodeKey(decoder, index + 1);
}

} // namespace

void MOTION_sampleClipAt(MotionAnim *clip, int32_t time, int mirrored, int32_t heading, MotionPose *pose,
                         MotionDecoder *decoder)
{
    MotionKey a, b;
    int32_t f;
    clipPair(clip, time, decoder, &a, &b, &f);
    MOTION_sampleKeys(pose, clip, &a, &b, mirrored, heading, f);
}

void MOTION_blendClipAt(MotionAnim *clip, int32_t time, int mirrored, int32_t heading, MotionPose *pose,
                        Fixed weight, MotionDecoder *decoder)
{
    MotionKey a, b;
    int32_t f;
    clipPair(clip, time, decoder, &a, &b, &f);
    MOTION_blendKeys(pose, clip, &a, &b, mirrored, heading, f, weight);
}

uint32_t MOTION_applyCompactPose(const MotionCompactPose *record, MotionPose *pose, int figure)
{
    uint32_t tail = record->w[6];
    int count = (int)(tail & 0xF);
    if (count > MOTION_COMPACT_LAYERS)
        count = MOTION_COMPACT_LAYERS; // records from files: never past the three layers
    for (int i = 0; i < count; i++) {
        uint32_t a = record->w[2 * i], b = record->w[2 * i + 1];
        MotionAnim *clip = MOTION_getAnimBySlot((int)(a & 0xFFF));
        // If layer 0 is skipped here, later layers blend over whatever the caller left in the
        // pose.
        if (!MOTION_isAnimLoaded(clip))
            continue; // a slot with no live clip
        MOTION_lockClip(clip);
        int32_t time = (int32_t)(((a >> 12) & 0xFFF) << 6);
        int32_t heading = signExtend14(b >> 1);
        int mirrored = (int)(b & 1);
        MotionDecoder *d = MOTION_getScratchDecoder(figure, i);
        if (i == 0)
            MOTION_sampleClipAt(clip, time, mirrored, heading, pose, d);
        else
            MOTION_blendClipAt(clip, time, mirrored, heading, pose, (Fixed)((a >> 24) << 10), d);
        MOTION_unlockClip(clip);
    }
    int32_t yaw = signExtend14(tail >> 4), pitch = signExtend14(tail >> 18);
    if (yaw)
        MOTION_applyHeadYaw(pose, yaw);
    if (pitch)
        MOTION_applyHeadPitch(pose, pitch);
    // One pass at the end covers both the layer blends and the rounding of the 8-bit head turns.
    MOTION_normalizePose(pose);
    return (record->w[1] >> 15) & 0xFFFF;
}

uint32_t MOTION_blendCompactPoses(const MotionCompactPose *a, const MotionCompactPose *b, Fixed t,
                                  MotionPose *pose, int figure)
{
    // Both records start from the caller's pose, so bones their clips leave alone agree. They can
    // share the figure's scratch decoders because the first is fully applied before the second
    // begins. The flags returned are b's.
    MotionPose pa = *pose, pb = *pose;
    MOTION_applyCompactPose(a, &pa, figure);
    uint32_t flags = MOTION_applyCompactPose(b, &pb, figure);
    MOTION_blendPoses(pose, &pa, &pb, t);
    return flags;
}
