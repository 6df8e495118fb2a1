// mkmotion: writes a motion bank (a BIG archive of motion clips and face
// sets) from text descriptions.
//
// A description holds clips written out key by key, clips made from the
// procedural templates below, and face sets:
//
//   clip NAME                      a clip given key by key
//     spacing 2|4                  frames between keys (default 2)
//     store whole|delta            keys stored whole, or key 0 whole and
//                                  the rest delta-packed (default whole)
//     first-event F                first ball-contact frame (default none)
//     last-event F                 last ball-contact frame (default none)
//     key-frame F                  key frame (default none)
//     positions B B ...|all|none   bones with a position channel
//     rotations B B ...|all|none   bones with a rotation channel
//     key FLAGS HEADING PHASE RX RY RZ BX BY BZ V...   one key: the channel
//                                  values follow the head (positions in
//                                  1/32 unit, quaternions 16384 = 1.0)
//   end
//
//   template NAME KIND [name=value ...]   a clip from a template (--help)
//
//   faceset !NAME [protected]
//     faceclip ID DURATION         a face clip; DURATION in units of 2 frames
//       frame V1 ... V51           one frame of 51 values (1/1024 unit)
//   end
//
// Lines starting with "#" are comments. Members are written in the order
// they appear.
#include "cmn/bytes.h"
#include "cmn/vec.h"
#include "tools/common/skelsrc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace skel;


// An encoded entry of the bank. readDescription appends these across all the input files, and
// writeBank copies them out in the same order, so a place in the vector is a place in the archive.
struct Member {
    std::string name;
    std::vector<uint8_t> bytes;
};

// The order inside v is shared by frameToKey and encodeClip: flags, heading, phase, trajectory x y
// z, ball x y z, then three values per bone in posMask and four per bone in rotMask. The key
// itself does not know the masks, so its length has to be checked against them later.
struct Key {
    std::vector<int> v; // 9 head values, then the channels
};

// Everything encodeClip needs, whether the clip came from key lines or from a template. Bit b of a
// mask stands for bone b. The event and key-frame fields count frames, not keys, and -1 means
// there is none.
struct ClipDesc {
    std::string name;
    int spacing = 2;
    bool delta = false;
    int firstEvent = -1;
    int lastEvent = -1;
    int keyFrame = -1;
    uint32_t posMask = 0;
    uint32_t rotMask = 0;
    std::vector<Key> keys;
};

// Errors end the program with status 1 on the spot, so callers carry on after a check without
// handling a failure. Since the bank is written after all the reading is done, a failed
// description leaves an existing output file as it was.
[[noreturn]] void fail(const std::string &where, const std::string &what)
{
    std::fprintf(stderr, "mkmotion: %s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

// Counts bits below BONES and ignores higher ones, which matches the loops in frameToKey that emit
// values for those same bones.
int popcount(uint32_t m)
{
    int n = 0;
    for (int b = 0; b < BONES; b++)
        n += (m >> b) & 1;
    return n;
}

// Saturates instead of wrapping, so a value just out of range stays at the nearest end: 40000
// becomes 32767, not a negative number.
int16_t clamp16(long v)
{
    if (v > 32767)
        return 32767;
    if (v < -32768)
        return -32768;
    return (int16_t)v;
}

// Finds the smallest two's complement width that holds v, sign bit included. 5 needs 4 bits (-8 to
// 7), -4 needs 3 (-4 to 3) and -1 needs 1. Zero gives width 0, which the packers take as a channel
// that is left out of the bit stream.
int signedWidth(int v)
{
    if (v == 0)
        return 0;
    int w = 1;
    while (v < -(1 << (w - 1)) || v > (1 << (w - 1)) - 1)
        w++;
    return w;
}

// Encodes one clip in the bank's clip format.
std::vector<uint8_t> encodeClip(const ClipDesc &c, const std::string &where)
{
    // With the usual template masks, one position and 22 rotations, this gives 9 + 3 + 88 = 100
    // values, of which 91 are channels. The nine head values are kept out of the width table
    // because they are never delta-packed.
    int values = 9 + 3 * popcount(c.posMask) + 4 * popcount(c.rotMask);
    int channels = values - 9;
    if (c.keys.empty())
        fail(where, "clip " + c.name + " has no keys");
    if (c.keys.size() > 65535)
        fail(where, "clip " + c.name + " has too many keys");
    // The masks may come after the key lines in a description, so the length of a key can be
    // judged only here, when the clip is complete. The loops below index v up to values - 1 and
    // rely on this check.
    for (const Key &k : c.keys)
        if ((int)k.v.size() != values)
            fail(where, "clip " + c.name + ": a key has " + std::to_string(k.v.size()) + " values, the masks ask for " +
                            std::to_string(values));
    // One width serves a channel through the whole clip, so it is the largest that any pair of
    // neighbouring keys asks for. The table stays all zero for a clip stored whole, and a channel
    // that never changes costs no bits in a delta clip.
    std::vector<uint8_t> widths(channels, 0);
    if (c.delta) {
        for (size_t k = 1; k < c.keys.size(); k++)
            for (int i = 0; i < channels; i++) {
                int d = c.keys[k].v[9 + i] - c.keys[k - 1].v[9 + i];
                int w = signedWidth(d);
                // A delta is limited to 16 bits even though two 16-bit values can lie further
                // apart: going from -32768 to 32767 would need 17 bits and is refused.
                if (w > 16)
                    fail(where, "clip " + c.name + ": delta too large to pack");
                if (w > widths[i])
                    widths[i] = (uint8_t)w;
            }
    }
    // The header is 45 fixed bytes plus one width byte per channel, rounded up to an even size so
    // that the 16-bit records start on an even offset. 91 channels give 136 as it stands; 4
    // channels give 49, rounded to 50.
    size_t headerSize = 45 + channels;
    headerSize = (headerSize + 1) & ~(size_t)1;
    std::vector<uint8_t> out(headerSize, 0);
    uint8_t *h = out.data();
    // The header size is stored so that the first record can be found without counting channels.
    // Header bytes not set below keep the zero they got when the vector was made.
    bytes::putLE16(h + 2, (uint16_t)headerSize);
    bytes::putLE16(h + 6, (uint16_t)c.keys.size());
    bytes::putLE16(h + 8, (uint16_t)(int16_t)c.firstEvent);
    // The last event is stored two higher than described, and 0 stands for none, while the first
    // event and the key frame store -1 for none. A last event of 16 is written as 18.
    bytes::putLE16(h + 10, (uint16_t)(int16_t)(c.lastEvent >= 0 ? c.lastEvent + 2 : 0));
    bytes::putLE16(h + 12, (uint16_t)(int16_t)c.keyFrame);
    h[14] = c.spacing == 4 ? 1 : 0;
    // The high bit marks whole keys; a delta clip leaves the byte at zero.
    h[15] = c.delta ? 0 : 0x80;
    bytes::putLE16(h + 16, (uint16_t)values);
    bytes::putLE32(h + 28, c.posMask);
    bytes::putLE32(h + 32, c.rotMask);
    for (int i = 0; i < channels; i++)
        h[45 + i] = widths[i];
    for (size_t k = 0; k < c.keys.size(); k++) {
        const Key &key = c.keys[k];
        // The first 20 bytes are alike in both storage modes: a 16-bit record size, filled in
        // last, and the nine head values. Flags, trajectory and ball point can therefore be read
        // from a key without unpacking the ones before it.
        std::vector<uint8_t> rec(20);
        for (int i = 0; i < 9; i++)
            bytes::putLE16(rec.data() + 2 + 2 * i, (uint16_t)clamp16(key.v[i]));
        // Key 0 is stored whole even in a delta clip, since the later records hold differences
        // that need a starting point.
        if (!c.delta || k == 0) {
            rec.resize(2 + 2 * values);
            for (int i = 9; i < values; i++)
                bytes::putLE16(rec.data() + 2 + 2 * i, (uint16_t)clamp16(key.v[i]));
        } else {
            // Deltas are laid end to end, highest bit first, in channel order. With widths 4 and
            // 3, the deltas 5 and -4 give 0101 and 100; padded to a word that is 0101100000000000,
            // or 0x5800, stored as the bytes 00 58.
            std::vector<int> bits;
            for (int i = 0; i < channels; i++) {
                int w = widths[i];
                // A zero-width channel has the same value in all keys, so nothing is written for
                // it; the width table in the header says so.
                if (!w)
                    continue;
                int d = key.v[9 + i] - c.keys[k - 1].v[9 + i];
                for (int b = w - 1; b >= 0; b--)
                    bits.push_back((d >> b) & 1);
            }
            // Padding closes the last word. It belongs to this record alone, so the next key
            // starts on a fresh word and records can be stepped over by their size.
            while (bits.size() % 16)
                bits.push_back(0);
            for (size_t w = 0; w < bits.size() / 16; w++) {
                uint16_t word = 0;
                for (int b = 0; b < 16; b++)
                    word = (uint16_t)((word << 1) | bits[w * 16 + b]);
                rec.push_back(0);
                rec.push_back(0);
                bytes::putLE16(rec.data() + rec.size() - 2, word);
            }
        }
        if (rec.size() > 65535)
            fail(where, "key too large");
        // The size counts its own two bytes, so adding it to the start of a record gives the start
        // of the next. A whole key of 100 values takes 202 bytes.
        bytes::putLE16(rec.data(), (uint16_t)rec.size());
        out.insert(out.end(), rec.begin(), rec.end());
    }
    return out;
}

// ---- skeleton and templates ----


// One frame of a template: joint angles (degrees: flex about the bone's
// side axis, abduction, twist), the pelvis offset, facing, trajectory,
// ball point and key data.
struct Frame {
    // Indexed by bone, then flex, abduction and twist. All zeros leave a bone at its rest
    // rotation, which is how the ref template gets the reference pose without setting an angle.
    float ang[BONES][3] = {};
    V3 pelvis{0, 50, 0};
    float facing = 0;     // degrees
    V3 traj{0, 0, 0};     // ground trajectory
    V3 ball{0, 8, 16};    // ball point relative to the trajectory
    // Tells frameToKey how to read ball: false means an offset that still needs the trajectory
    // added, true means a point already measured from the clip's origin. ballAt sets both fields
    // together.
    bool ballAbsolute = false;
    int flags = 0;
    int phase = 0;
};

// Sets a limb bone; left side as given, the right side with abduction and
// twist turned to mean the same outward motion.
void limb(Frame &f, int leftBone, bool right, float flex, float abdOut, float twist = 0)
{
    // Left bones 5 to 8 map to 9 to 12, 14 to 17 map to 18 to 21, 22 to 23 and 24 to 25. Centre
    // bones and bones already on the right map to themselves.
    static const int toRight[BONES] = {0, 1, 2, 3, 4, 9, 10, 11, 12, 9, 10, 11, 12, 13, 18, 19, 20, 21, 18, 19, 20, 21, 23, 23, 25, 25};
    int b = right ? toRight[leftBone] : leftBone;
    // All three angles are overwritten, so a later call for the same bone replaces the earlier one
    // instead of adding to it. With flex 3 and abduction 8, bone 6 gets 3 and -8 on the left while
    // bone 10 gets 3 and 8 on the right.
    f.ang[b][0] = flex;
    f.ang[b][1] = right ? abdOut : -abdOut;
    f.ang[b][2] = right ? -twist : twist;
}

// The joint angles are applied on top of the skeleton's rest rotation, in the order flex,
// abduction, twist. Facing is multiplied in last and at the root alone, so it turns the whole body
// and reaches the other bones through their parents.
M3 localMatrix(const Frame &f, int b)
{
    const Skeleton &s = skeleton();
    M3 a = mul(mul(rotz(f.ang[b][0]), roty(f.ang[b][1])), rotx(f.ang[b][2]));
    M3 m = mul(a, s.restLocal[b]);
    if (b == 0)
        m = mul(m, roty(f.facing));
    return m;
}

// World joint positions of a frame (relative to the trajectory point).
void forward(const Frame &f, V3 out[BONES])
{
    // One pass is enough only because a parent has a lower number than its children: world[p] and
    // out[p] must be filled before bone b reads them. Moving the pelvis shifts all joints by the
    // same amount, which settled depends on.
    const Skeleton &s = skeleton();
    M3 world[BONES];
    for (int b = 0; b < BONES; b++) {
        M3 local = localMatrix(f, b);
        int p = PARENT[b];
        if (p < 0) {
            world[b] = local;
            out[b] = f.pelvis;
        } else {
            world[b] = mul(local, world[p]);
            out[b] = out[p] + mulv(s.localPos[b], world[p]);
        }
    }
}

// Declared early because tipOf measures on the settled frame, while the definition follows further
// down.
Frame settled(const Frame &f);

V3 tipOf(const Frame &given, int bone, float length)
{
    // frameToKey settles a frame before writing it, so the tip must be measured on the settled
    // frame too. Without this a ball placed at a hand or foot would be off by the height the
    // pelvis gets raised.
    Frame f = settled(given);
    const Skeleton &s = skeleton();
    V3 pos[BONES];
    forward(f, pos);
    M3 world[BONES];
    for (int b = 0; b <= bone; b++) {
        M3 local = localMatrix(f, b);
        world[b] = PARENT[b] < 0 ? local : mul(local, world[PARENT[b]]);
    }
    (void)s;
    // The point lies length units along the bone's own x axis and is relative to the trajectory.
    // Callers add flat(traj) when the template moves the root and want the result for ballAt.
    return pos[bone] + mulv(V3{length, 0, 0}, world[bone]);
}

// The frame with the pelvis raised so that no foot is below the ground.
Frame settled(const Frame &f)
{
    V3 pos[BONES];
    forward(f, pos);
    M3 world[BONES];
    for (int b = 0; b < BONES; b++) {
        M3 local = localMatrix(f, b);
        world[b] = PARENT[b] < 0 ? local : mul(local, world[PARENT[b]]);
    }
    // The lowest of four points decides: 3 units below the ankles (bones 16 and 20) and 4 units
    // out along the toe bones (17 and 21). The start value is just larger than any real height.
    float low = 1e9f;
    for (int b : {16, 20})
        low = std::min(low, pos[b].y - 3.0f); // the heel below the ankle
    for (int b : {17, 21})
        low = std::min(low, (pos[b] + mulv(V3{4, 0, 0}, world[b])).y);
    Frame out = f;
    // The pelvis is raised but never lowered, so jumps stay in the air. If the lowest point is at
    // -2.5 the pelvis goes up by 2.5 and that point ends on the ground; a frame that has already
    // been settled is left practically unchanged.
    if (low < 0)
        out.pelvis.y -= low;
    return out;
}

Key frameToKey(const Frame &given, uint32_t posMask, uint32_t rotMask)
{
    // Settling happens here, on the way out, so templates can set a pelvis height by eye and let
    // the feet decide the final value.
    Frame f = settled(given);
    const Skeleton &s = skeleton();
    Key k;
    auto q32 = [](float v) { return (int)std::lround(v * 32); };
    // A full turn is 1024 steps. The mask folds any angle into 0 to 1023 and the next step moves
    // the upper half below zero, giving -511 to 512. -90 degrees becomes -256, then 768, then -256
    // again; 180 and -180 both end as 512.
    int heading = (int)std::lround(f.facing * 1024 / 360) & 1023;
    if (heading > 512)
        heading -= 1024;
    V3 ball = f.ballAbsolute ? f.ball : flat(f.traj) + f.ball;
    k.v = {f.flags, heading, f.phase, q32(f.traj.x), q32(f.traj.y), q32(f.traj.z), q32(ball.x), q32(ball.y),
           q32(ball.z)};
    for (int b = 0; b < BONES; b++)
        if ((posMask >> b) & 1) {
            // Only the root's position changes from frame to frame. Other bones write their fixed
            // offset from the skeleton, so in a delta clip their position channels have width
            // zero.
            V3 p = b == 0 ? f.pelvis : s.localPos[b];
            k.v.push_back(q32(p.x));
            k.v.push_back(q32(p.y));
            k.v.push_back(q32(p.z));
        }
    for (int b = 0; b < BONES; b++)
        if ((rotMask >> b) & 1) {
            // The quaternion comes from the local matrix, rest rotation included, so a reader
            // needs no rest pose to use it. For the root it also carries the facing, which the
            // head stores as the heading as well.
            float q[4];
            toQuat(localMatrix(f, b), q);
            for (int i = 0; i < 4; i++)
                k.v.push_back((int)std::lround(q[i] * 16384));
        }
    return k;
}

// ---- the templates ----

struct Params {
    // Values stay as text until a template asks for them, because the same map serves numbers and
    // words. The default is given at the place of use, so one name can have different defaults in
    // different templates.
    std::map<std::string, std::string> kv;
    float num(const char *k, float d) const
    {
        auto it = kv.find(k);
        return it == kv.end() ? d : std::strtof(it->second.c_str(), nullptr);
    }
    std::string str(const char *k, const char *d) const
    {
        auto it = kv.find(k);
        return it == kv.end() ? d : it->second;
    }
};

// Eases from 0 to 1 with zero slope at both ends: 0.25 gives about 0.156 and 0.5 gives 0.5. The
// clamping matters as much as the curve, as templates pass times before the start or past the end
// of a phase and count on a flat 0 or 1 there.
float smooth(float t)
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    return t * t * (3 - 2 * t);
}
// 0 → 1 → 0 over [a, c] peaking at b.
float bump(float t, float a, float b, float c)
{
    // The ends count as outside, so a pose built from a bump is exactly at rest at a and c. With a
    // = 0.1, b = 0.45, c = 0.85, the result is 0.5 at both 0.275 and 0.65, since the two sides may
    // differ in length.
    if (t <= a || t >= c)
        return 0;
    return t < b ? smooth((t - a) / (b - a)) : 1 - smooth((t - b) / (c - b));
}
// t is not clamped here; callers that must stay between a and b pass a value that has been through
// smooth or a min.
float lerp(float a, float b, float t) { return a + (b - a) * t; }

// A relaxed standing pose.
void standPose(Frame &f, float breathe)
{
    // Sets the pelvis, the flags and the listed angles and leaves the rest of the frame alone.
    // Templates call it first and then overwrite parts of it; calling it afterwards would undo
    // their limbs.
    f.pelvis = {0, 49.5f, 0};
    f.ang[1][0] = 2 + breathe;
    f.ang[2][0] = 1 + breathe;
    f.ang[4][0] = -2;
    for (int side = 0; side < 2; side++) {
        bool r = side == 1;
        limb(f, 6, r, 3, 8);
        limb(f, 7, r, -12, 0);
        limb(f, 14, r, -4, 3);
        limb(f, 15, r, 8, 0);
        limb(f, 16, r, -4, 0);
    }
    f.flags = 0x6; // both feet planted
}

// Goalkeeper's ready crouch.
void crouchPose(Frame &f, float breathe)
{
    // Starts from the standing pose to inherit its planted-feet flags and the angle of bone 1,
    // then replaces the pelvis height and the limb angles.
    standPose(f, breathe);
    f.pelvis = {0, 42, 0};
    f.ang[0][0] = 18;
    f.ang[2][0] = 10 + breathe;
    f.ang[4][0] = -20;
    for (int side = 0; side < 2; side++) {
        bool r = side == 1;
        limb(f, 6, r, -35, 25);
        limb(f, 7, r, -50, 0);
        limb(f, 14, r, -40, 10);
        limb(f, 15, r, 55, 0);
        limb(f, 16, r, -15, 0);
    }
}

// The stride of a locomotion cycle at phase p (turns) and effort k (0..1).
void stridePose(Frame &f, float p, float k, bool backward)
{
    // The pose depends on p through sines and cosines of whole turns, so p = 0 and p = 1 give the
    // same pose and a clip covering one turn loops.
    float a = 2 * PI * p;
    // Effort scales the ranges: from k = 0 to k = 1 the thigh swing grows from 18 to 50 degrees,
    // the extra knee bend from 20 to 100, the arm swing from 12 to 50 and the elbow from 15 to 90.
    float swing = 18 + 32 * k, knee = 20 + 80 * k, arm = 12 + 38 * k, elbow = 15 + 75 * k;
    float dir = backward ? -1.0f : 1.0f;
    // The cosine runs at twice the stride rate, so the body rises and falls once per step, not
    // once per pair of steps. More effort lowers the mean height and widens the bob.
    f.pelvis = {0, 49.5f - 1.5f - 3 * k + (0.6f + 1.8f * k) * std::cos(2 * a), 0};
    f.ang[0][0] = (2 + 12 * k) * dir;
    f.ang[0][2] = 4 * std::sin(a);
    f.ang[1][0] = (2 + 6 * k) * dir;
    f.ang[2][2] = -(3 + 6 * k) * std::sin(a);
    f.ang[4][0] = -(2 + 10 * k) * dir;
    for (int side = 0; side < 2; side++) {
        bool r = side == 1;
        // The right side runs half a turn behind the left, so the legs alternate. The cosine
        // splits the cycle: above zero the leg swings forward with the knee bent, below zero it
        // carries the weight.
        float s = std::sin(a + (r ? PI : 0)), c = std::cos(a + (r ? PI : 0));
        float thigh = -swing * s * dir, shin = 8 + knee * (c > 0 ? c : 0) * (backward ? 0.6f : 1.0f);
        limb(f, 14, r, thigh, 3);
        limb(f, 15, r, shin, 0);
        // a planted foot lies flat; a swinging one points its toe a little
        float plant = c < 0 ? (-c * 2 > 1 ? 1 : -c * 2) : 0;
        // Minus the sum of thigh and shin cancels the leg's own tilt, which keeps the sole level.
        // plant reaches 1 once the cosine is at or below -0.5 and fades in before that, so the
        // foot does not snap flat.
        limb(f, 16, r, -(thigh + shin) * plant + 8 * s * (1 - plant), 0);
        limb(f, 6, r, arm * s * dir, 10);
        limb(f, 7, r, -elbow, 0);
    }
    // The threshold grows with effort. At k = 0 one foot or the other is down nearly all the time;
    // at k = 1 neither flag is set while the cosine lies between -0.35 and 0.35, which gives a run
    // its moments off the ground.
    float cl = std::cos(a);
    f.flags = 0;
    if (-cl > 0.35f * k)
        f.flags |= 0x2; // left foot planted
    if (cl > 0.35f * k)
        f.flags |= 0x4;
    // The phase value runs from -1000 to 1000 with the same sine as the legs, so it is 0 at the
    // start and the middle of a cycle and peaks a quarter of the way in.
    f.phase = (int)std::lround(1000 * std::sin(a));
}

void sidePose(Frame &f, float p, float k)
{
    // As in stridePose, one turn of p closes the loop. A leg opens outward only while its own sine
    // is positive, so the legs take turns, and the flag set below names the foot that is not
    // opening.
    float a = 2 * PI * p;
    standPose(f, 0);
    f.pelvis.y = 48 + 1.0f * std::cos(2 * a);
    float open = 10 + 12 * k;
    for (int side = 0; side < 2; side++) {
        bool r = side == 1;
        float s = std::sin(a + (r ? PI : 0));
        limb(f, 14, r, -10, 4 + open * (s > 0 ? s : 0));
        limb(f, 15, r, 20 + 10 * (s > 0 ? s : 0), 0);
        limb(f, 6, r, -10, 18 + 6 * s);
        limb(f, 7, r, -50, 0);
    }
    f.ang[0][0] = 10;
    f.flags = std::sin(a) > 0 ? 0x4 : 0x2;
    f.phase = (int)std::lround(1000 * std::sin(a));
}

// The raw result of a template, with a frame for every time step. Sampling down to the key spacing
// comes later, so the event fields are plain indexes into frames.
struct Built {
    std::vector<Frame> frames; // one per frame 0..length
    int firstEvent = -1, lastEvent = -1, keyFrame = -1;
};

// Frames in one full stride, fewer at higher speed: 2 units per frame gives 28, 4 gives 24 and 7
// gives 22. The stop and drop templates divide by it too, so their steps keep the cadence of a
// forward cycle at that speed.
int cycleFrames(float speed)
{
    if (speed <= 1.5f)
        return 36;
    if (speed <= 3.5f)
        return 28;
    if (speed <= 6.0f)
        return 24;
    return 22;
}

// Ball point: held at a world point (relative to the clip's origin).
void ballAt(Frame &f, V3 p)
{
    // Overrides whatever offset the frame held. The point has to include the root's travel
    // already, since frameToKey will not add the trajectory again.
    f.ball = p;
    f.ballAbsolute = true;
}

Built buildTemplate(const std::string &kind, const Params &pa, const std::string &where)
{
    // Most kinds work in two passes: pose all frames, then place the ball. The second needs the
    // finished pose at the contact frame, because tipOf reads hands, feet or head from it.
    // Contact, release, reach and key frames index the frame list directly, so they must lie
    // within 0 to the clip length.
    Built b;
    // A clip of length n has n + 1 frames, both ends included, and all start from a default Frame.
    // That is why the loops below run while t <= len.
    auto make = [&](int length) { b.frames.assign(length + 1, Frame{}); };
    if (kind == "ref") {
        make(2);
        for (auto &f : b.frames)
            f.flags = 0x6;
    } else if (kind == "stand" || kind == "crouch") {
        int len = (int)pa.num("frames", 40);
        make(len);
        for (int t = 0; t <= len; t++) {
            // The sine is zero at both ends of the clip, so the last frame matches the first and
            // the idle loops without a jump.
            float br = 1.2f * std::sin(2 * PI * t / len);
            if (kind == "stand")
                standPose(b.frames[t], br);
            else
                crouchPose(b.frames[t], br);
            b.frames[t].ang[2][2] = 3 * std::sin(2 * PI * t / len);
        }
    } else if (kind == "idle") {
        // The front-end viewer's idles: a rest that loops, and one-shot
        // moves that start and end in the standing pose.
        const std::string move = pa.str("move", "rest");
        // The move is checked before building, since the chain further down has no final branch
        // and would leave an unknown move as a plain standing clip.
        if (move != "rest" && move != "shift" && move != "stretch" && move != "look" && move != "bounce" &&
            move != "swing")
            fail(where, "unknown idle move '" + move + "'");
        int len = (int)pa.num("frames", move == "rest" ? 60 : 160);
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            const float u = (float)t / len;
            // Whole numbers of breaths, one for rest and three in the longer moves, bring the
            // breathing back to zero at the end. This lets a one-shot move join the standing pose.
            standPose(f, 1.2f * std::sin(2 * PI * u * (move == "rest" ? 1 : 3)));
            f.ang[2][2] = 3 * std::sin(2 * PI * u);
            if (move == "shift") {
                // Weight onto the right leg and back, the left knee giving.
                const float w = bump(u, 0.1f, 0.45f, 0.85f);
                // The limb values below are standPose's own numbers plus a part scaled by w, so at
                // w = 0 they equal the standing pose and the move starts and ends without a step.
                // Changing the standing angles means changing them here as well.
                f.pelvis.x = -3.5f * w;
                f.ang[0][2] = 5 * w;
                f.ang[2][2] -= 4 * w;
                limb(f, 14, false, -4 - 10 * w, 3);
                limb(f, 15, false, 8 + 22 * w, 0);
                limb(f, 16, false, -4 + 8 * w, 0);
                f.flags = w > 0.5f ? 0x4 : 0x6;
            } else if (move == "stretch") {
                // Both arms up over the head, leaning back, then down.
                const float a = bump(u, 0.1f, 0.45f, 0.85f);
                f.ang[2][0] = 1 - 9 * a;
                f.ang[4][0] = -2 - 12 * a;
                for (int side = 0; side < 2; side++) {
                    limb(f, 6, side == 1, 3 - 165 * a, 8 + 12 * a);
                    limb(f, 7, side == 1, -12 + 8 * a, 0);
                }
            } else if (move == "look") {
                // A look round to the left, then to the right.
                const float turn = 40 * (bump(u, 0.08f, 0.3f, 0.5f) - bump(u, 0.5f, 0.72f, 0.92f));
                f.ang[4][2] = turn * 0.6f;
                f.ang[3][2] = turn * 0.4f;
                f.ang[2][2] += turn * 0.15f;
            } else if (move == "bounce") {
                // Up on the toes, six small bounces.
                const float env = smooth(u / 0.15f) * smooth((1 - u) / 0.15f);
                const float k = env * std::fabs(std::sin(2 * PI * u * 6));
                f.pelvis.y += 2.5f * k;
                for (int side = 0; side < 2; side++) {
                    limb(f, 15, side == 1, 8 + 10 * (env - k), 0);
                    limb(f, 16, side == 1, -4 + 22 * k, 0);
                    limb(f, 6, side == 1, -10 * env, 12);
                    limb(f, 7, side == 1, -40 * env, 0);
                }
                f.flags = k > 0.5f ? 0 : 0x6;
            } else if (move == "swing") {
                // Arms swung loosely across the body, twice.
                const float env = bump(u, 0.05f, 0.5f, 0.95f);
                // The sine swings from side to side twice while the envelope lets it grow and die
                // away. The opposite signs below send one arm forward as the other goes back.
                const float s = std::sin(2 * PI * u * 2) * env;
                f.ang[2][2] += 12 * s;
                for (int side = 0; side < 2; side++) {
                    limb(f, 6, side == 1, 3 + 35 * s * (side ? 1 : -1), 8 + 10 * env);
                    limb(f, 7, side == 1, -12 - 25 * env, 0);
                }
            }
        }
    } else if (kind == "cycle") {
        float v = pa.num("speed", 2);
        std::string dir = pa.str("dir", "forward");
        // Backward and sideways cycles pick their length as if 1.3 times faster, which gives
        // shorter, quicker steps. At speed 3 the forward cycle has 28 frames, while 3.9 selects 24
        // for the other two.
        int len = cycleFrames(dir == "forward" ? v : v * 1.3f);
        len = (int)pa.num("frames", (float)len);
        make(len);
        // Effort reaches its limit at 8 units per frame; above that the root still moves faster
        // but the pose does not get any wilder.
        float k = v / 8 > 1 ? 1 : v / 8;
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            float p = (float)t / len;
            // The root moves evenly, with no easing, so the speed is the same at both ends of the
            // loop. The ball is left relative here and travels with the root.
            float d = v * t;
            if (dir == "side") {
                sidePose(f, p, k);
                f.traj = {d, 0, 0};
            } else {
                stridePose(f, p, k, dir == "back");
                f.traj = {0, 0, dir == "back" ? -d : d};
            }
            f.ball = {0, 8, 10 + 4 * k};
        }
    } else if (kind == "turn") {
        float angle = pa.num("angle", 90);
        int len = (int)pa.num("frames", 16);
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            float u = (float)t / len;
            standPose(f, 0);
            // Facing eases from 0 to the full angle while the two steps take turns: a positive
            // angle moves the left leg first, a negative one the right. Where the steps overlap,
            // the flags follow the first, and the planted foot is the one not stepping.
            f.facing = angle * smooth(u);
            float step = bump(u, 0.1f, 0.35f, 0.6f), step2 = bump(u, 0.4f, 0.65f, 0.9f);
            limb(f, 14, angle < 0, -25 * step, 8);
            limb(f, 15, angle < 0, 8 + 40 * step, 0);
            limb(f, 14, angle >= 0, -25 * step2, 8);
            limb(f, 15, angle >= 0, 8 + 40 * step2, 0);
            f.flags = step > 0.2f ? (angle < 0 ? 0x2 : 0x4) : step2 > 0.2f ? (angle < 0 ? 0x4 : 0x2) : 0x6;
        }
    } else if (kind == "dribbleturn") {
        // A turn with the ball at the foot: the body swings round through
        // angle= degrees while the root steps off along the new direction,
        // the foot meets the ball at the contact frame and it rolls on ahead.
        // The root travels only along the final heading, so the clip plays
        // with that heading on the one asked for and starts facing the old.
        float angle = pa.num("angle", 165);
        int len = (int)pa.num("frames", 18);
        int contact = (int)pa.num("contact", 6);
        float v = pa.num("speed", 3), push = pa.num("push", 5);
        make(len);
        // Turns a heading and a distance into a ground offset: 0 degrees points along +z and 90
        // degrees along +x, the same sense as facing as used in this template.
        auto along = [](float degrees, float r) {
            float a = degrees * PI / 180;
            return V3{r * std::sin(a), 0, r * std::cos(a)};
        };
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            float u = (float)t / len;
            standPose(f, 0);
            // The factor 1.5 finishes the body's turn two thirds of the way through, while the
            // root goes on along the new heading. With the defaults, the contact at frame 6 of 18
            // falls at half the turn, 82.5 of 165 degrees.
            f.facing = angle * smooth(std::min(1.0f, u * 1.5f));
            float step = bump(u, 0.05f, 0.3f, 0.55f), step2 = bump(u, 0.4f, 0.65f, 0.9f);
            limb(f, 14, angle < 0, -30 * step, 8);
            limb(f, 15, angle < 0, 8 + 45 * step, 0);
            limb(f, 14, angle >= 0, -30 * step2, 8);
            limb(f, 15, angle >= 0, 8 + 45 * step2, 0);
            // Multiplying the steady travel by smooth(u) makes the root start from rest, and it
            // reaches the full distance of speed times length at the last frame.
            f.traj = along(angle, v * t * smooth(u));
            f.flags = step > 0.2f ? (angle < 0 ? 0x2 : 0x4) : step2 > 0.2f ? (angle < 0 ? 0x4 : 0x2) : 0x6;
        }
        const Frame &c = b.frames[contact];
        // The ball is met 14 units ahead of the body as it faces at the contact, not along the
        // final heading. After that it rolls along the final heading: with push = 5 it is 15 units
        // further on three frames later.
        V3 touch = flat(c.traj) + along(c.facing, 14);
        touch.y = 8;
        for (int t = 0; t <= len; t++)
            ballAt(b.frames[t], t <= contact ? touch : touch + along(angle, push * (t - contact)));
        b.firstEvent = contact;
        b.lastEvent = contact + 2;
    } else if (kind == "stop") {
        float v = pa.num("speed", 4);
        int len = (int)pa.num("frames", 20);
        make(len);
        float z = 0;
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            float u = (float)t / len;
            // Effort and the step size of z fade separately from the pose blend, so the legs calm
            // down while the root slows. The running pose keeps the forward cycle's cadence for
            // the starting speed.
            float k = v / 8 * (1 - smooth(u));
            Frame run, stand;
            stridePose(run, (float)t / cycleFrames(v), k, false);
            standPose(stand, 0);
            // The blend is complete at about 77% of the clip, so the last part is a pure standing
            // pose. Running flags and standing flags cannot be mixed, so they switch over once the
            // blend passes 0.8.
            float w = smooth(u * 1.3f);
            for (int bn = 0; bn < BONES; bn++)
                for (int i = 0; i < 3; i++)
                    f.ang[bn][i] = lerp(run.ang[bn][i], stand.ang[bn][i], w);
            // This must come after the blend loop, which assigns the same angle and would wipe the
            // lean out.
            f.ang[0][0] -= 10 * bump(u, 0.2f, 0.5f, 0.9f); // lean back to brake
            f.pelvis = {0, lerp(run.pelvis.y, stand.pelvis.y, w), 0};
            // z is stored before it is advanced, so frame 0 stays at the origin. The step falls to
            // zero at about 83% of the clip and the root then stands still.
            f.traj = {0, 0, z};
            z += v * (1 - smooth(u * 1.2f));
            f.flags = w > 0.8f ? 0x6 : run.flags;
            f.phase = run.phase;
        }
    } else if (kind == "kick" || kind == "touch") {
        bool kick = kind == "kick";
        int len = (int)pa.num("frames", kick ? 30 : 20);
        int contact = (int)pa.num("contact", kick ? 14 : 8);
        float v = pa.num("speed", 0);
        float power = pa.num("power", 1);
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            // Time is measured in units of the contact frame, so u = 1 is the contact whatever the
            // clip's length, and the bumps below may run on to 2.
            float u = (float)t / contact;
            standPose(f, 0);
            float thigh, knee;
            if (kick) {
                // back-swing, strike, follow-through, recovery
                if (t <= contact - 4) {
                    // The three phases share their end values, so the leg moves without a jump: 35
                    // * power and 95 at contact - 4, then -70 * power and 5 at contact + 6. By
                    // default they cover frames 0 to 10, 10 to 20 and 20 to 30. The first phase
                    // divides by contact - 4, so the contact has to come later than frame 4.
                    float s = smooth((float)t / (contact - 4));
                    thigh = lerp(-4, 35 * power, s);
                    knee = lerp(8, 95, s);
                } else if (t <= contact + 6) {
                    float s = smooth((float)(t - (contact - 4)) / 10);
                    thigh = lerp(35 * power, -70 * power, s);
                    knee = lerp(95, 5, smooth(s * 1.6f));
                } else {
                    float s = smooth((float)(t - contact - 6) / (len - contact - 6));
                    thigh = lerp(-70 * power, -4, s);
                    knee = lerp(5, 8, s);
                }
                limb(f, 6, false, -20, 45 * bump(u, 0.3f, 1.0f, 2.0f) + 8);
                limb(f, 6, true, 25 * bump(u, 0.3f, 1.0f, 2.0f), 35);
                f.ang[2][0] = -8 * bump(u, 0.6f, 1.1f, 2.0f);
                f.ang[2][2] = 15 * bump(u, 0.3f, 0.8f, 1.5f);
                f.ang[0][0] = -6 * bump(u, 0.6f, 1.2f, 2.0f);
            } else {
                float s = bump(u, 0.0f, 1.0f, 2.0f);
                thigh = -4 - 35 * s;
                knee = 8 + 45 * s;
                limb(f, 6, false, -10, 20 * s + 8);
                limb(f, 6, true, -10, 20 * s + 8);
                f.ang[2][0] = 8 * s;
            }
            limb(f, 14, true, thigh, 4);
            limb(f, 15, true, knee, 0);
            limb(f, 16, true, kick ? 25 : 0, 0);
            limb(f, 15, false, 20, 0);
            f.pelvis.y -= 2;
            f.traj = {0, 0, v * t};
            // The flags name just the left foot from five frames before the contact to three after
            // it, as the right leg is the one swinging. For a kick at frame 14 that is frames 9 to
            // 17.
            f.flags = t > contact - 6 && t < contact + 4 ? 0x2 : 0x6;
        }
        // the ball waits where the foot meets it, then leaves or stays; a kick
        // pushes it along the ground through the contact window (the launch at
        // the window's close gives it any lift, so a ground pass stays rolling)
        // height= meets the ball higher up: on the thigh or the chest.
        Frame &c = b.frames[contact];
        V3 foot = tipOf(c, 17, 3) + flat(c.traj);
        foot.y = kick ? 8 : pa.num("height", 8);
        // roll=: how far a touch lets the ball run on a frame past the contact
        const float roll = pa.num("roll", 1.5f);
        // All ball positions are offsets from the contact point, so the path meets it at the
        // contact frame. With a touch at frame 8, the ball comes in from 48 units ahead and 16 up
        // on frame 0; with the default roll it is 6 units on at frame 12.
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            if (kick)
                ballAt(f, t <= contact ? foot : foot + V3{0, 0, 12.0f * (t - contact)});
            else if (t <= contact)
                ballAt(f, foot + V3{0, 2.0f * (contact - t), 6.0f * (contact - t)});
            else
                ballAt(f, foot + V3{0, 0, roll * (t - contact)});
        }
        b.firstEvent = contact;
        b.lastEvent = contact + 2;
        // key=1: the contact is also the key frame (a run-up measured to it)
        if (pa.num("key", 0) > 0)
            b.keyFrame = contact;
    } else if (kind == "header") {
        int len = (int)pa.num("frames", 28), contact = (int)pa.num("contact", 12);
        float jump = pa.num("jump", 14);
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            float u = (float)t / len;
            standPose(f, 0);
            // The flight is timed by the contact, so the top of the jump coincides with meeting
            // the ball. For a contact at 12 the feet leave after frame 3 and are back before frame
            // 23, while the crouches are placed by the whole clip's length.
            float air = bump((float)t / contact, 0.25f, 1.0f, 1.9f);
            float crouch = bump(u, 0.0f, 0.2f, 0.4f) + bump(u, 0.7f, 0.85f, 1.0f);
            // The jump height goes into the pelvis, which raises the pose, and also into the
            // trajectory. As the pelvis carries it, tipOf below returns the head at its raised
            // height.
            f.pelvis.y = 49.5f - 8 * crouch + jump * air;
            f.traj.y = jump * air;
            for (int side = 0; side < 2; side++) {
                bool r = side == 1;
                limb(f, 14, r, -30 * crouch - 10 * air, 5);
                limb(f, 15, r, 60 * crouch + 30 * air, 0);
                limb(f, 6, r, -60 * air - 20, 35 * air + 8);
                limb(f, 7, r, -40, 0);
            }
            // Before the contact the head draws back, up to 15 degrees; from the contact on it
            // snaps forward. The forward bump starts two frames early, so it is already half up,
            // 12.5 degrees, at the contact and peaks at 25 two frames later.
            float nod = (float)t < contact ? -15 * air : 25 * bump((float)t, contact - 2, contact + 2, contact + 8);
            f.ang[2][0] = nod * 0.6f;
            f.ang[4][0] = nod;
            f.flags = air > 0.1f ? 0 : 0x6;
        }
        V3 head = tipOf(b.frames[contact], 4, 10) + flat(b.frames[contact].traj) + V3{0, 0, 3};
        for (int t = 0; t <= len; t++)
            ballAt(b.frames[t], t <= contact ? head + V3{0, 1.0f * (contact - t), 8.0f * (contact - t)}
                                             : head + V3{0, -0.5f * (t - contact), 10.0f * (t - contact)});
        b.firstEvent = contact;
        b.lastEvent = contact + 1;
    } else if (kind == "throw") {
        int len = (int)pa.num("frames", 36), release = (int)pa.num("release", 20);
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            standPose(f, 0);
            // Three overlapping phases: the wind-up ends at release - 6, the fling runs from there
            // to release + 2, and the recovery takes the rest. With the defaults these are frames
            // 0 to 14, 14 to 22 and 22 to 36.
            float wind = smooth((float)t / (release - 6));
            float fling = smooth((float)(t - (release - 6)) / 8);
            float rec = smooth((float)(t - release - 2) / (len - release - 2));
            for (int side = 0; side < 2; side++) {
                bool r = side == 1;
                // The blends are nested in time order, so each phase starts from where the last
                // one ended. At the default release the wind-up is complete and the fling is about
                // 0.84, which puts the arm near -114 degrees on its way from -190 to -100.
                float arm = lerp(lerp(0, -190, wind), -100, fling);
                arm = lerp(arm, -10, rec);
                limb(f, 6, r, arm, 12);
                limb(f, 7, r, lerp(-20, -100, wind * (1 - fling)) * (1 - rec) - 12 * rec, 0);
            }
            f.ang[1][0] = lerp(-12 * wind, 15, fling) * (1 - rec);
            f.ang[2][0] = lerp(-10 * wind, 15, fling) * (1 - rec);
            limb(f, 14, false, -25 * wind * (1 - rec), 3);
            limb(f, 15, false, 30 * wind * (1 - rec), 0);
        }
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            // Up to the release the ball follows the hands of the current frame; afterwards the
            // hand position is frozen at the release frame, so the flight does not follow the arms
            // as they drop.
            int at = t < release ? t : release;
            V3 l = tipOf(b.frames[at], 8, 5), r = tipOf(b.frames[at], 12, 5);
            V3 mid = (l + r) * 0.5f;
            ballAt(f, t <= release ? mid : mid + V3{0, 1.0f * (t - release), 10.0f * (t - release)});
        }
        b.firstEvent = release;
        b.lastEvent = release + 1;
    } else if (kind == "stumble" || kind == "fall" || kind == "tackle") {
        // standing counts for a tackle alone. The parameter is ignored for the other two kinds,
        // and it changes the default length and speed as well as the pose.
        const bool standing = kind == "tackle" && pa.num("standing", 0) > 0;
        int len = (int)pa.num("frames", kind == "stumble" ? 24 : standing ? 30 : 40);
        float v = pa.num("speed", kind == "stumble" ? 2.5f : standing ? 2.0f : 3.5f);
        make(len);
        float z = 0;
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            float u = (float)t / len;
            standPose(f, 0);
            if (kind == "stumble") {
                float lurch = bump(u, 0.0f, 0.35f, 1.0f);
                // stridePose replaces the limbs, pelvis and flags set by standPose. The arms, lean
                // and flags that follow are written on top of it, so the order matters.
                stridePose(f, u * 1.5f, 0.4f, false);
                f.ang[0][0] = 25 * lurch;
                f.ang[1][0] = 15 * lurch;
                for (int side = 0; side < 2; side++) {
                    limb(f, 6, side == 1, -60 * lurch, 30 * lurch + 8);
                    limb(f, 7, side == 1, -20, 0);
                }
                f.pelvis.y -= 6 * lurch;
                // off balance, both hands open
                f.flags = (lurch > 0.3f ? 0x1 : 0) | (2 << 3) | (2 << 6) | (f.flags & 0x6);
                z += v * (1 - 0.5f * u);
            } else if (kind == "fall") {
                // The body is flat at 55% of the clip and the root stops sliding at 60%, so the
                // rest of the clip lies still on the ground.
                float down = smooth(u / 0.55f);
                f.ang[0][0] = 85 * down;
                f.pelvis.y = lerp(49.5f, 9, down);
                for (int side = 0; side < 2; side++) {
                    bool r = side == 1;
                    limb(f, 6, r, lerp(0, -150, down), 20);
                    limb(f, 7, r, -30 * down, 0);
                    limb(f, 14, r, lerp(-10, 5, down), 6);
                    limb(f, 15, r, 30 * bump(u, 0, 0.3f, 0.7f) + 10, 0);
                }
                f.ang[4][0] = -35 * down;
                // falling: off balance; on the ground: bit 9; hands braced
                f.flags = (down > 0.1f ? 0x1 : 0) | (down > 0.95f ? 0x200 : 0) | (3 << 3) | (3 << 6);
                z += v * (1 - smooth(u / 0.6f));
            } else if (standing) { // standing tackle: a block, the right foot lifted and put down on the ball
                float lunge = bump(u, 0.0f, 0.35f, 0.8f);
                // held up until just before the contact, then stamped down
                float lift = u < 0.28f ? smooth(u / 0.15f) : 1 - smooth((u - 0.28f) / 0.07f);
                f.ang[0][0] = 12 * lunge;
                f.pelvis.y = 49.5f - 7 * lunge;
                limb(f, 14, true, -25 * lunge - 65 * lift, 6);
                limb(f, 15, true, 5 * lunge + 90 * lift, 0);
                limb(f, 14, false, 15 * lunge, 4);
                limb(f, 15, false, 45 * lunge, 0);
                limb(f, 6, false, -25 * lunge, 25 * lunge + 8);
                limb(f, 6, true, 20 * lunge, 30 * lunge + 8);
                f.flags = lunge > 0.5f ? 0x2 : 0x6;
                z += v * (1 - smooth(u / 0.5f));
            } else { // sliding tackle
                // A product of a rise and a fall gives a flat top: the player goes down over the
                // first 30%, stays down until 75% and is up again at the end.
                float slide = smooth(u / 0.3f) * (1 - smooth((u - 0.75f) / 0.25f));
                f.ang[0][0] = -45 * slide;
                f.pelvis.y = lerp(49.5f, 10, slide);
                limb(f, 14, true, -45 * slide, 5); // with the body leant back: along the ground
                limb(f, 15, true, 5, 0);
                limb(f, 14, false, -40 * slide, 15);
                limb(f, 15, false, 100 * slide, 0);
                limb(f, 6, false, 30 * slide, 40 * slide + 8);
                limb(f, 6, true, 20 * slide, 30 * slide + 8);
                f.flags = slide > 0.5f ? 0x201 : 0x6;
                z += v * (1 - smooth(u / 0.8f));
            }
            f.traj = {0, 0, z};
        }
        if (kind == "tackle") {
            // The leading (right) foot meets the ball at the contact frame,
            // which is also the key frame the tackler is placed by.
            int contact = (int)pa.num("contact", standing ? len * 0.35f : len / 3);
            V3 foot = tipOf(b.frames[contact], 21, 3) + flat(b.frames[contact].traj);
            for (int t = 0; t <= len; t++)
                ballAt(b.frames[t], t <= contact ? foot : foot + V3{0, 0, 6.0f * (t - contact)});
            b.firstEvent = contact;
            b.lastEvent = contact + (standing ? 3 : 6);
            b.keyFrame = contact;
        }
    } else if (kind == "deke") {
        int len = (int)pa.num("frames", 30), key = (int)pa.num("key", 12);
        float v = pa.num("speed", 2.5f);
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            float u = (float)t / len;
            stridePose(f, (float)t / 24, v / 8, false);
            // The feint is over exactly when the cut begins, at the key frame, so the two never
            // fight over the root's sideways motion. The feint leans to +x and the cut goes to -x.
            float feint = bump((float)t, 0, key * 0.7f, (float)key), cut = smooth((float)(t - key) / (len - key));
            f.ang[0][2] = 14 * feint - 10 * cut;
            f.ang[2][2] = -12 * feint;
            f.traj = {6 * feint - 24 * cut, 0, v * t};
            f.facing = -25 * bump(u, key / (float)len, 0.7f, 1.0f);
            f.ball = {0, 8, 12};
        }
        // the ball moves with the feet; at the key frame the right foot
        // takes it across
        V3 touch = tipOf(b.frames[key], 21, 4) + flat(b.frames[key].traj);
        touch.y = 8;
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            V3 ahead = flat(f.traj) + V3{0, 8, 14};
            // Over the last six frames before the key the ball is drawn from its place ahead of
            // the player to the foot, arriving at the key frame. With key = 12 it is halfway at
            // frame 9.
            if (t <= key)
                ballAt(f, t < key - 6 ? ahead : ahead + (touch - ahead) * smooth((float)(t - key + 6) / 6));
            else
                ballAt(f, touch + V3{-3.0f * (t - key), 0, v * 1.1f * (t - key)});
        }
        b.keyFrame = key;
        b.firstEvent = key;
        b.lastEvent = key + 2;
    } else if (kind == "feint") {
        // A side-step with the ball: the body sways one way up to the key
        // frame, where the foot takes the ball across; past it the root
        // steps aside (step= units, to -x), keeping the ball at the feet to
        // the last event.
        int len = (int)pa.num("frames", 32), key = (int)pa.num("key", 12);
        float step = pa.num("step", 40);
        // The step ends four frames before the clip does, leaving a short stand at the end. This
        // is also the last event, so the ball stays in play through the whole side-step.
        const int settle = len - 4;
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            standPose(f, 0);
            float sway = bump((float)t, 0, key * 0.6f, (float)key + 2);
            // The step aside begins at the key frame and is complete at settle. With the defaults,
            // frame 20 lies halfway, so the root is 20 units to -x and 3 forward.
            float cut = smooth((float)(t - key) / (settle - key));
            float lift = bump((float)t, key - 4.0f, (float)key, key + 4.0f);
            float stride = bump((float)t, (float)key, key + (settle - key) * 0.5f, (float)settle);
            f.ang[0][2] = 12 * sway - 10 * stride;
            f.ang[2][2] = -10 * sway + 6 * stride;
            limb(f, 14, true, -20 * lift, 6 + 10 * lift);
            limb(f, 15, true, 8 + 30 * lift, 0);
            limb(f, 14, false, -25 * stride, 6 + 14 * stride);
            limb(f, 15, false, 8 + 35 * stride, 0);
            f.traj = {8 * sway - step * cut, 0, 6 * cut};
            f.flags = lift > 0.2f ? 0x2 : stride > 0.2f ? 0x4 : 0x6;
        }
        // the ball waits in front of him, is taken across at the key frame
        // and stays at his feet as he steps
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            // Before the key the ball waits at a fixed spot in front of frame 0, though the root
            // sways. From the key on it is tied to the moving root, and an extra 10 units to -x
            // are blended in over four frames.
            V3 front = flat(f.traj) + V3{0, 8, 14};
            if (t < key)
                ballAt(f, flat(b.frames[0].traj) + V3{0, 8, 14});
            else
                ballAt(f, front + V3{-10 * smooth((float)(t - key) / 4), 0, 0});
        }
        b.keyFrame = key;
        b.firstEvent = key;
        b.lastEvent = settle;
    } else if (kind == "dive") {
        int len = (int)pa.num("frames", 40), reach = (int)pa.num("reach", 14);
        float dist = pa.num("distance", 70), height = pa.num("height", 18);
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            float u = (float)t / len;
            crouchPose(f, 0);
            // The fall to the side is complete at 60% of the clip, the same moment the hop ends,
            // so the keeper lands as he reaches the full stretch.
            float go = smooth(u / 0.6f);
            float air = bump(u, 0.1f, 0.35f, 0.6f);
            f.traj = {dist * go, height * air, 0};
            f.pelvis = {0, lerp(42, 10, go) + height * air, 0};
            f.ang[0][0] = 0;
            f.ang[0][1] = -82 * go; // roll onto the side, head first
            f.ang[2][0] = 0;
            f.ang[4][0] = 0;
            for (int side = 0; side < 2; side++) {
                bool r = side == 1;
                // The limb blends start from crouchPose's own angles, so the arms and legs leave
                // the crouch without a jump. A change to the crouch has to be repeated in these
                // numbers.
                limb(f, 6, r, lerp(-35, -170, go), lerp(25, 5, go));
                limb(f, 7, r, lerp(-50, -10, go), 0);
                limb(f, 14, r, lerp(-40, -10, go), 10);
                limb(f, 15, r, lerp(55, 25, go), 0);
            }
            // The flags change through the dive: the feet are released while airborne, bit 9 comes
            // on when the fall is nearly complete, and both hand fields hold 1 throughout.
            f.flags = (air > 0.05f ? 0 : 0x6) | (go > 0.95f ? 0x200 : 0) | (1 << 3) | (1 << 6);
        }
        V3 l = tipOf(b.frames[reach], 8, 5), r = tipOf(b.frames[reach], 12, 5);
        V3 hands = (l + r) * 0.5f + flat(b.frames[reach].traj);
        // parry=: a dive that only gets a hand to the ball pushes it on
        // round the post, that many degrees back from straight out to the
        // side and a little upward, in place of following the hands down
        const float parry = pa.num("parry", -1);
        const float back = parry * PI / 180;
        const V3 push{8 * std::cos(back), 2, -8 * std::sin(back)};
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            if (t <= reach) {
                ballAt(f, hands + V3{0, 0, 10.0f * (reach - t)});
            } else if (parry >= 0) {
                ballAt(f, hands + push * (float)(t - reach));
            } else {
                // The hands are measured anew on each frame after the reach, so the held ball goes
                // down with the keeper.
                V3 l2 = tipOf(f, 8, 5), r2 = tipOf(f, 12, 5);
                ballAt(f, (l2 + r2) * 0.5f + flat(f.traj));
            }
        }
        b.firstEvent = reach;
        b.lastEvent = reach + 4;
    } else if (kind == "catch") {
        // reach= wins over grab= when both are given, because the inner lookup only supplies the
        // default of the outer one.
        int len = (int)pa.num("frames", 30), grab = (int)pa.num("reach", pa.num("grab", 10));
        // height: a jump that lifts the hands this much at the grab.
        float lift = pa.num("height", 0);
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            crouchPose(f, 0);
            // The jump peaks at the grab and is added to both trajectory and pelvis, so the hands
            // rise by the same amount and the ball point below, taken from them, rises too.
            float up = lift * bump((float)t, grab - 8.0f, (float)grab, grab + 10.0f);
            f.traj.y += up;
            f.pelvis.y += up;
            float reach = bump((float)t, 0, (float)grab, grab + 8.0f);
            // The hug grows over the eight frames after the grab, holds until grab + 12 and opens
            // again by the end. With the defaults that is 10 to 18, held to 22, gone at 30.
            float hug = smooth((float)(t - grab) / 8) * (1 - smooth((float)(t - grab - 12) / (len - grab - 12)));
            for (int side = 0; side < 2; side++) {
                bool r = side == 1;
                limb(f, 6, r, -35 - 45 * reach + 20 * hug, 20 - 10 * hug);
                limb(f, 7, r, -50 + 20 * reach - 60 * hug, 0);
            }
            f.ang[2][0] = 10 + 15 * hug;
            f.flags = 0x6 | (reach > 0.5f ? (4 << 3) | (4 << 6) : 0);
        }
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            // Before the grab the hands of the grab frame serve as the target, so the ball flies
            // at a fixed point while the arms are still moving. From then on it follows the hands.
            // The root has no ground motion in this kind, so no trajectory is added.
            int at = t < grab ? grab : t;
            V3 l = tipOf(b.frames[at], 8, 5), r = tipOf(b.frames[at], 12, 5);
            V3 hands = (l + r) * 0.5f + V3{0, 0, 3};
            ballAt(f, t < grab ? hands + V3{0, 0.5f * (grab - t), 9.0f * (grab - t)} : hands);
        }
        b.firstEvent = grab;
        b.lastEvent = grab + 2;
    } else if (kind == "pickup") {
        // a goalkeeper stooping to gather the ball at his feet: the hands
        // meet it on the ground at the grab frame and bring it up to the chest
        int len = (int)pa.num("frames", 30), grab = (int)pa.num("reach", pa.num("grab", 8));
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            standPose(f, 0);
            // The stoop is deepest at the grab frame and takes 14 frames to undo, so the hands are
            // at their lowest when they meet the ball.
            float down = bump((float)t, 0, (float)grab, grab + 14.0f);
            f.pelvis.y -= 18 * down;
            f.ang[0][0] = 2 + 65 * down;
            f.ang[2][0] = 1 + 20 * down;
            for (int side = 0; side < 2; side++) {
                bool r = side == 1;
                limb(f, 6, r, -10 - 60 * down, 12);
                limb(f, 7, r, -12 - 30 * down, 0);
                limb(f, 14, r, -4 - 50 * down, 6);
                limb(f, 15, r, 8 + 80 * down, 0);
            }
        }
        // the ball lies on the ground under his hands as they reach it
        const V3 reached = (tipOf(b.frames[grab], 8, 5) + tipOf(b.frames[grab], 12, 5)) * 0.5f;
        // Only x and z come from the hands; the height is fixed so that the ball lies at the same
        // level whatever the pose makes of the arms.
        const V3 ground{reached.x, 7, reached.z};
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            V3 l = tipOf(f, 8, 5), r = tipOf(f, 12, 5);
            // The target is taken from the current hands, so it rises as the keeper straightens.
            // The ball leaves the ground point at the grab, is halfway to the moving target after
            // four frames and stays with it from the eighth.
            V3 chest = (l + r) * 0.5f + V3{0, 0, 4};
            ballAt(f, t <= grab ? ground : ground + (chest - ground) * smooth((float)(t - grab) / 8));
        }
        b.keyFrame = grab;
        b.firstEvent = grab;
        b.lastEvent = grab + 2;
    } else if (kind == "drop") {
        // a goalkeeper letting the ball fall from his hands to his feet,
        // standing or walking on (speed=): the ball leaves the hands at the
        // release frame and lies at his feet when the window ends
        int len = (int)pa.num("frames", 24), release = (int)pa.num("release", 6), fall = 6;
        float v = pa.num("speed", 0);
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            if (v > 0)
                stridePose(f, (float)t / cycleFrames(v), v / 8, false);
            else
                standPose(f, 0);
            // held is 1 up to the release and falls to 0 over the next four frames. The arms hang
            // at -5 and -12 by then, and they replace the swinging arms that stridePose gives a
            // walking keeper.
            float held = 1 - smooth((float)(t - release) / 4);
            for (int side = 0; side < 2; side++) {
                bool r = side == 1;
                limb(f, 6, r, -50 * held - 5, 14);
                limb(f, 7, r, -70 * held - 12, 0);
            }
            f.traj = {0, 0, v * t};
        }
        V3 hands = (tipOf(b.frames[release], 8, 5) + tipOf(b.frames[release], 12, 5)) * 0.5f;
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            // The hand position comes from the release frame for all frames and moves along with
            // the root, so the ball travels smoothly with a walking keeper.
            V3 at = hands + flat(f.traj);
            if (t > release) {
                float u = std::min(1.0f, (float)(t - release) / fall);
                V3 feet = flat(f.traj) + V3{0, 7, 16};
                // Height falls with the square of time, like a real drop, while x and z close
                // evenly on the feet. Three frames after the release it has come down a quarter of
                // the way, and at six it is at the feet, where it then stays.
                at = V3{lerp(at.x, feet.x, u), lerp(hands.y, 7, u * u), lerp(at.z, feet.z, u)};
            }
            ballAt(f, at);
        }
        b.firstEvent = release;
        b.lastEvent = release + fall;
    } else if (kind == "hold") {
        // standing with the ball held in both hands above the head (a
        // throw-in stance); the key frame is where the arms are fully up
        int len = (int)pa.num("frames", 24), key = (int)pa.num("key", 8);
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            standPose(f, 0.8f * std::sin(2 * PI * t / len));
            // The arms begin already half raised, at -120 degrees, and are fully up at the key
            // frame. The min holds them there for the rest of the clip.
            float up = smooth(std::min(1.0f, (float)t / key));
            for (int side = 0; side < 2; side++) {
                bool r = side == 1;
                limb(f, 6, r, lerp(-120, -175, up), 12);
                limb(f, 7, r, lerp(-70, -40, up), 0);
            }
            f.ang[4][0] = -8 * up;
        }
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            V3 l = tipOf(f, 8, 5), r = tipOf(f, 12, 5);
            ballAt(f, (l + r) * 0.5f);
        }
        // This kind sets no contact events, just the key frame, because the ball never leaves the
        // hands.
        b.keyFrame = key;
    } else if (kind == "wall") {
        // a wall member: hands crossed low in front; jump= hops at mid-clip,
        // sway= shifts his weight from side to side (degrees)
        int len = (int)pa.num("frames", 30);
        float jump = pa.num("jump", 0), sway = pa.num("sway", 0);
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            float u = (float)t / len;
            standPose(f, 0.6f * std::sin(2 * PI * u));
            for (int side = 0; side < 2; side++) {
                bool r = side == 1;
                limb(f, 6, r, -25, -14);
                limb(f, 7, r, -75, 0);
            }
            f.facing = sway * std::sin(2 * PI * u);
            // Without a jump the standing height and planted flags stay as they are. The hop peaks
            // at mid-clip, with a crouch before and after it, and goes into both pelvis and
            // trajectory as in the header.
            if (jump > 0) {
                float air = bump(u, 0.25f, 0.5f, 0.75f);
                float crouch = bump(u, 0.0f, 0.2f, 0.3f) + bump(u, 0.7f, 0.8f, 1.0f);
                f.pelvis.y = 49.5f - 6 * crouch + jump * air;
                f.traj.y = jump * air;
                f.flags = air > 0.1f ? 0 : 0x6;
            }
        }
    } else if (kind == "gesture") {
        int len = (int)pa.num("frames", 40);
        make(len);
        for (int t = 0; t <= len; t++) {
            Frame &f = b.frames[t];
            float u = (float)t / len;
            standPose(f, 0);
            // Arms, head and rise are all bumps that are zero at both ends, so the clip starts and
            // finishes with the body at standing height. No ball is placed, so it keeps the
            // default offset of a Frame.
            float up = bump(u, 0.05f, 0.45f, 0.95f);
            for (int side = 0; side < 2; side++) {
                bool r = side == 1;
                limb(f, 6, r, -150 * up, 25 * up + 8);
                limb(f, 7, r, -30 * up - 10, 0);
            }
            f.ang[4][0] = -20 * up;
            f.pelvis.y += 6 * bump(u, 0.3f, 0.45f, 0.6f);
        }
    } else {
        fail(where, "unknown template kind '" + kind + "'");
    }
    return b;
}

ClipDesc clipFromTemplate(const std::string &name, const std::string &kind, const Params &pa,
                          const std::string &where)
{
    Built b = buildTemplate(kind, pa, where);
    ClipDesc c;
    c.name = name;
    // Slow poses get by with a key every 4 frames, the others have one every 2. The parameter
    // overrides either default, and the check also covers a value given in the description.
    c.spacing = (int)pa.num("spacing", kind == "stand" || kind == "crouch" || kind == "idle" ? 4 : 2);
    if (c.spacing != 2 && c.spacing != 4)
        fail(where, "spacing must be 2 or 4");
    c.delta = pa.str("store", "whole") == "delta";
    c.firstEvent = b.firstEvent;
    c.lastEvent = b.lastEvent;
    c.keyFrame = b.keyFrame;
    if (kind == "ref") {
        c.posMask = (1u << BONES) - 1;
        c.rotMask = (1u << BONES) - 1;
    } else {
        c.posMask = 1; // the pelvis; other bones keep the reference pose
        // Rotations are written for bones 0 to 21 and no more, so angles set on higher bones would
        // not reach the bank. Together with the pelvis position this makes 91 channels per key.
        c.rotMask = (1u << 22) - 1;
    }
    int length = (int)b.frames.size() - 1;
    // The length is cut down to a whole number of key steps, which also keeps the loop inside the
    // frame list. 30 frames at spacing 4 become 28 and give 8 keys, at 0, 4 and so on to 28;
    // frames 29 and 30 are dropped.
    length -= length % c.spacing;
    for (int t = 0; t <= length; t += c.spacing)
        c.keys.push_back(frameToKey(b.frames[t], c.posMask, c.rotMask));
    return c;
}

// ---- face sets ----

struct FaceClip {
    // The id is stored as given and is not checked for repeats within a set.
    int id = 0;
    int duration = 1;
    std::vector<std::vector<int>> frames;
};

struct FaceSet {
    std::string name;
    bool protect = false;
    std::vector<FaceClip> clips;
};

constexpr int FACE_CHANNELS = 51;

// Packs a face clip in a scheme close to encodeClip's, with one width per channel and deltas from
// the frame before, but a record has no head values and the first frame is always whole.
std::vector<uint8_t> encodeFaceClip(const FaceClip &fc, const std::string &where)
{
    if (fc.frames.empty())
        fail(where, "face clip " + std::to_string(fc.id) + " has no frames");
    std::vector<uint8_t> widths(FACE_CHANNELS, 0);
    for (size_t f = 1; f < fc.frames.size(); f++)
        for (int i = 0; i < FACE_CHANNELS; i++) {
            int w = signedWidth(fc.frames[f][i] - fc.frames[f - 1][i]);
            if (w > 16)
                fail(where, "face delta too large");
            if (w > widths[i])
                widths[i] = (uint8_t)w;
        }
    // 12 fixed bytes and 51 widths make 63, rounded up to 64 so that the records begin on an even
    // offset.
    size_t head = (12 + FACE_CHANNELS + 1) & ~(size_t)1;
    std::vector<uint8_t> out(head, 0);
    bytes::putLE16(out.data() + 2, (uint16_t)head);
    bytes::putLE16(out.data() + 4, (uint16_t)fc.frames.size());
    bytes::putLE16(out.data() + 8, FACE_CHANNELS);
    bytes::putLE16(out.data() + 10, (uint16_t)fc.duration);
    for (int i = 0; i < FACE_CHANNELS; i++)
        out[12 + i] = widths[i];
    // Room for the first frame: a 16-bit word that stays zero, then the 51 values. Later records
    // carry their size in that word.
    out.resize(out.size() + 2 + 2 * FACE_CHANNELS, 0);
    for (int i = 0; i < FACE_CHANNELS; i++)
        bytes::putLE16(out.data() + head + 2 + 2 * i, (uint16_t)clamp16(fc.frames[0][i]));
    for (size_t f = 1; f < fc.frames.size(); f++) {
        std::vector<int> bits;
        for (int i = 0; i < FACE_CHANNELS; i++)
            for (int b = widths[i] - 1; b >= 0; b--)
                bits.push_back(((fc.frames[f][i] - fc.frames[f - 1][i]) >> b) & 1);
        while (bits.size() % 16)
            bits.push_back(0);
        // The size word comes first and counts itself, so a frame in a clip where nothing changes
        // is a record of just two bytes holding 2.
        std::vector<uint8_t> rec(2);
        for (size_t w = 0; w < bits.size() / 16; w++) {
            uint16_t word = 0;
            for (int b = 0; b < 16; b++)
                word = (uint16_t)((word << 1) | bits[w * 16 + b]);
            rec.push_back(0);
            rec.push_back(0);
            bytes::putLE16(rec.data() + rec.size() - 2, word);
        }
        bytes::putLE16(rec.data(), (uint16_t)rec.size());
        out.insert(out.end(), rec.begin(), rec.end());
    }
    // Clips are padded to four bytes because the set's directory stores their offsets divided by
    // four.
    while (out.size() % 4)
        out.push_back(0);
    return out;
}

std::vector<uint8_t> encodeFaceSet(const FaceSet &s, const std::string &where)
{
    // The directory has a 12-byte head and four bytes per clip, so the first clip is aligned from
    // the start and the padding in encodeFaceClip keeps the later ones aligned.
    std::vector<uint8_t> out(12 + 4 * s.clips.size(), 0);
    bytes::putLE16(out.data() + 2, s.protect ? 1 : 0);
    bytes::putLE16(out.data() + 4, (uint16_t)s.clips.size());
    for (size_t i = 0; i < s.clips.size(); i++) {
        std::vector<uint8_t> clip = encodeFaceClip(s.clips[i], where);
        size_t at = out.size();
        // An offset is kept in 16 bits as a count of four-byte units, so a clip may start no later
        // than byte 262140. In a set of two one-frame clips the first starts at byte 20, stored as
        // 5, and the second at 188, stored as 47.
        if (at / 4 > 0xFFFF)
            fail(where, "face set too large");
        bytes::putLE16(out.data() + 12 + 4 * i, (uint16_t)(int16_t)s.clips[i].id);
        bytes::putLE16(out.data() + 14 + 4 * i, (uint16_t)(at / 4));
        out.insert(out.end(), clip.begin(), clip.end());
    }
    return out;
}

// ---- the description reader ----

uint32_t parseMask(std::istringstream &in, const std::string &where)
{
    // Words are taken from left to right to the end of the line. Numbers add a bone, while all and
    // none set the whole mask and discard what came before: "none 0 3" gives 9, the bits of bones
    // 0 and 3.
    uint32_t m = 0;
    std::string w;
    while (in >> w) {
        if (w == "all")
            m = (1u << BONES) - 1;
        else if (w == "none")
            m = 0;
        else {
            char *end = nullptr;
            long b = std::strtol(w.c_str(), &end, 10);
            if (*end || b < 0 || b >= BONES)
                fail(where, "bad bone number '" + w + "'");
            m |= 1u << b;
        }
    }
    return m;
}

long parseInt(const std::string &w, const std::string &where)
{
    char *end = nullptr;
    // Base 0 lets flags be written in hexadecimal, such as 0x6, but it also reads a leading zero
    // as octal, so 010 is 8. A missing word arrives here as an empty string and is refused like a
    // malformed one.
    long v = std::strtol(w.c_str(), &end, 0);
    if (w.empty() || *end)
        fail(where, "bad number '" + w + "'");
    return v;
}

void readDescription(const std::string &path, std::vector<Member> &members)
{
    std::ifstream in(path);
    if (!in)
        fail(path, "cannot read");
    std::string line;
    int lineNo = 0;
    // Non-null exactly while a clip block is open. It points at current, which is reset for each
    // new clip, so no settings carry over from one clip to the next.
    ClipDesc *clip = nullptr;
    ClipDesc current;
    FaceSet face;
    bool inFace = false;
    auto where = [&]() { return path + ":" + std::to_string(lineNo); };
    auto addMember = [&](const std::string &name, std::vector<uint8_t> data) {
        // members holds the entries of the files read earlier as well, so a name must be unique
        // over the whole bank and not just within its own description.
        for (const Member &m : members)
            if (m.name == name)
                fail(where(), "member '" + name + "' given twice");
        members.push_back({name, std::move(data)});
    };
    while (std::getline(in, line)) {
        lineNo++;
        // A hash cuts the line wherever it stands, so comments may follow values, and names cannot
        // contain one. Lines left empty by this are skipped but still counted.
        size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::istringstream ls(line);
        std::string word;
        if (!(ls >> word))
            continue;
        // Inside a block the line belongs to that block, so this test and the next come before the
        // top-level words. A new clip or template line before "end" is therefore reported as
        // unknown.
        if (clip) {
            if (word == "end") {
                // Encoding waits for "end" because masks, storage mode and keys may come in any
                // order. Errors about the keys are thus reported with the line number of the
                // "end".
                addMember(clip->name, encodeClip(*clip, where()));
                clip = nullptr;
            } else if (word == "spacing") {
                std::string v;
                ls >> v;
                clip->spacing = (int)parseInt(v, where());
                if (clip->spacing != 2 && clip->spacing != 4)
                    fail(where(), "spacing must be 2 or 4");
            } else if (word == "store") {
                std::string v;
                ls >> v;
                if (v != "whole" && v != "delta")
                    fail(where(), "store is whole or delta");
                clip->delta = v == "delta";
            } else if (word == "first-event" || word == "last-event" || word == "key-frame") {
                std::string v;
                ls >> v;
                int n = (int)parseInt(v, where());
                (word == "first-event" ? clip->firstEvent : word == "last-event" ? clip->lastEvent : clip->keyFrame) = n;
            } else if (word == "positions") {
                clip->posMask = parseMask(ls, where());
            } else if (word == "rotations") {
                clip->rotMask = parseMask(ls, where());
            } else if (word == "key") {
                Key k;
                std::string v;
                // All values to the end of the line are taken without counting them; encodeClip
                // compares the count with the masks.
                while (ls >> v)
                    k.v.push_back((int)parseInt(v, where()));
                clip->keys.push_back(k);
            } else {
                fail(where(), "unknown clip line '" + word + "'");
            }
            continue;
        }
        if (inFace) {
            if (word == "end") {
                addMember(face.name, encodeFaceSet(face, where()));
                inFace = false;
            } else if (word == "faceclip") {
                std::string id, dur;
                ls >> id >> dur;
                FaceClip fc;
                fc.id = (int)parseInt(id, where());
                fc.duration = dur.empty() ? 1 : (int)parseInt(dur, where());
                face.clips.push_back(fc);
            } else if (word == "frame") {
                if (face.clips.empty())
                    fail(where(), "frame outside a faceclip");
                std::vector<int> vals;
                std::string v;
                while (ls >> v)
                    vals.push_back((int)parseInt(v, where()));
                if ((int)vals.size() != FACE_CHANNELS)
                    fail(where(), "a face frame has 51 values");
                // Frames go to the face clip named last, which is why one must have been opened.
                face.clips.back().frames.push_back(vals);
            } else {
                fail(where(), "unknown face set line '" + word + "'");
            }
            continue;
        }
        if (word == "clip") {
            current = ClipDesc{};
            if (!(ls >> current.name))
                fail(where(), "clip without a name");
            clip = &current;
        } else if (word == "template") {
            std::string name, kind;
            if (!(ls >> name >> kind))
                fail(where(), "template NAME KIND [name=value ...]");
            Params pa;
            std::string kv;
            while (ls >> kv) {
                // The split is at the first equals sign, so a value may contain more of them. If a
                // name is repeated, the last value wins.
                size_t eq = kv.find('=');
                if (eq == std::string::npos)
                    fail(where(), "expected name=value, got '" + kv + "'");
                pa.kv[kv.substr(0, eq)] = kv.substr(eq + 1);
            }
            addMember(name, encodeClip(clipFromTemplate(name, kind, pa, where()), where()));
        } else if (word == "faceset") {
            face = FaceSet{};
            if (!(ls >> face.name) || face.name[0] != '!')
                fail(where(), "a face set's name begins with '!'");
            std::string opt;
            while (ls >> opt)
                face.protect = face.protect || opt == "protected";
            inFace = true;
        } else {
            fail(where(), "unknown line '" + word + "'");
        }
    }
    // Without this check a block left open at the end of a file would be dropped silently, as
    // members are added only at "end".
    if (clip || inFace)
        fail(path, "missing 'end' at the end of the file");
}

int writeBank(const std::string &out, const std::vector<Member> &members)
{
    // The directory is a 16-byte head plus, for each member, an 8-byte offset and size and the
    // name with its closing zero. Members called "a" and "bc" give 16 + 10 + 11 = 37, so the data
    // begins at byte 37, without padding.
    size_t dirSize = 16;
    for (const Member &m : members)
        dirSize += 9 + m.name.size();
    size_t total = dirSize;
    for (const Member &m : members)
        total += m.bytes.size();
    // Offsets and sizes are 32-bit fields, so the total is checked before anything is allocated or
    // narrowed.
    if (total > 0xFFFFFFFFu) {
        std::fprintf(stderr, "mkmotion: bank larger than 4 GB\n");
        return 1;
    }
    std::vector<uint8_t> img(total);
    std::memcpy(img.data(), "BIGF", 4);
    // Numbers in the archive's directory are big-endian, whereas the clip and face data inside the
    // members are little-endian.
    bytes::putBE32(img.data() + 4, (uint32_t)total);
    bytes::putBE32(img.data() + 8, (uint32_t)members.size());
    bytes::putBE32(img.data() + 12, (uint32_t)dirSize);
    // p walks through the directory while offset walks through the data. Both advance by the
    // amounts used for dirSize and total above, so those sums and this loop must be changed
    // together.
    uint8_t *p = img.data() + 16;
    size_t offset = dirSize;
    for (const Member &m : members) {
        bytes::putBE32(p, (uint32_t)offset);
        bytes::putBE32(p + 4, (uint32_t)m.bytes.size());
        std::memcpy(p + 8, m.name.c_str(), m.name.size() + 1);
        p += 9 + m.name.size();
        std::memcpy(img.data() + offset, m.bytes.data(), m.bytes.size());
        offset += m.bytes.size();
    }
    // The image goes to a temporary name and is renamed at the end, so a write that fails halfway
    // does not damage a bank that is already there.
    std::string tmp = out + ".tmp";
    FILE *f = std::fopen(tmp.c_str(), "wb");
    // The order of the tests matters: nothing is written to a file that did not open, and the
    // result of fclose counts because buffered data may fail to reach the disk only then.
    if (!f || std::fwrite(img.data(), 1, img.size(), f) != img.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "mkmotion: cannot write %s\n", out.c_str());
        return 1;
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "mkmotion: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

void usage(FILE *to)
{
    // The text is passed as the format string, so a percent sign added to it would have to be
    // doubled. The defaults shown are typed out by hand and must follow those in buildTemplate.
    std::fprintf(to,
                 "usage: mkmotion OUT.viv DESCRIPTION.txt...\n"
                 "Writes a motion bank from text descriptions of clips and face sets.\n"
                 "\n"
                 "Template kinds (template NAME KIND [name=value ...]):\n"
                 "  ref                  the reference pose (every bone's position and rotation)\n"
                 "  stand, crouch        idles (frames=40)\n"
                 "  idle                 the front-end viewer's idles: move=rest (a loop, frames=60),\n"
                 "                       shift, stretch, look, bounce or swing (one-shot, frames=160)\n"
                 "  cycle                a walk or run cycle: speed= units per frame, dir=forward|back|side\n"
                 "  turn                 turn on the spot: angle= degrees (frames=16)\n"
                 "  dribbleturn          a turn with the ball at the foot, stepping off along the\n"
                 "                       new heading: angle= degrees (frames=18 contact=6 speed=3\n"
                 "                       push=5)\n"
                 "  stop                 stop from a run: speed= (frames=20)\n"
                 "  kick, touch          kick or first touch: contact= frame, speed=, power=,\n"
                 "                       key=1 makes the contact the key frame; a touch's\n"
                 "                       height= is the ball's height at the contact (8),\n"
                 "                       roll= how far it runs on a frame after it (1.5)\n"
                 "  header               jumping header: contact=, jump=\n"
                 "  throw                two-handed throw: release= frame\n"
                 "  stumble, fall        off balance, falling over (key flags set)\n"
                 "  tackle               sliding tackle, or standing=1 a standing one: contact= frame\n"
                 "                       (also the key frame), the ball at the right foot\n"
                 "  deke                 a feint and cut: key= frame\n"
                 "  dive, catch          goalkeeper dive (reach=, distance=, height=; parry= degrees back\n"
                 "                       from the side the ball goes on after the contact) and catch\n"
                 "                       (reach= or grab=, height=)\n"
                 "  pickup               goalkeeper gathering the ball at his feet: reach= or grab= frame\n"
                 "  drop                 goalkeeper dropping the ball to his feet: release= frame, speed=\n"
                 "  hold                 the ball held above the head: key= frame (frames=24)\n"
                 "  wall                 a wall member's stance: jump= hop height, sway= degrees\n"
                 "  feint                a side-step with the ball: key= frame the foot takes it across, step= units\n"
                 "                       the root steps aside past it (to -x), frames=\n"
                 "  gesture              arms raised\n"
                 "Every template takes spacing=2|4 and store=whole|delta.\n");
}

} // namespace

int main(int argc, char **argv)
{
    // Help that was asked for goes to standard output with status 0; a call with too few arguments
    // gets the same text on standard error with status 2, apart from the 1 used for failed input
    // or output.
    if (argc >= 2 && (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h"))) {
        usage(stdout);
        return 0;
    }
    if (argc < 3) {
        usage(stderr);
        return 2;
    }
    std::vector<Member> members;
    // All descriptions are read and encoded before the output is touched, and their order on the
    // command line sets the order of the members in the bank.
    for (int i = 2; i < argc; i++)
        readDescription(argv[i], members);
    return writeBank(argv[1], members);
}
