// Damaged motion banks: registration must refuse what it cannot play, and
// whatever it registers must play, sample and pack without a fault.
#include "cmn/bytes.h"
#include "match/motion.h"
#include "match/pose.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A sound clip: 3 keys, key 0 whole and two packed keys, a pelvis
// position and the rotations of bones 0 and 5.
std::vector<uint8_t> baseClip()
{
    // 20 values: nine leading ones, three for the position and four for each of two rotations.
    // Only the last 11 have a channel byte and appear in the packed keys.
    const int values = 9 + 3 + 8, channels = values - 9;
    std::vector<uint8_t> c(46 + channels + 1, 0);
    // Rounded down to an even size: 57 becomes 56, which the channel bytes at 45 to 55 fill
    // exactly.
    size_t head = (45 + channels + 1) & ~(size_t)1;
    c.resize(head);
    bytes::putLE16(&c[2], (uint16_t)head);
    bytes::putLE16(&c[6], 3);
    bytes::putLE16(&c[8], 2);
    bytes::putLE16(&c[10], 4);
    bytes::putLE16(&c[12], (uint16_t)-1);
    c[15] = 0;
    bytes::putLE16(&c[16], values);
    bytes::putLE32(&c[28], 1);
    // One bit per bone, so bones 0 and 5 give 0x21; the value count above must agree with it.
    bytes::putLE32(&c[32], 1 | (1 << 5));
    for (int i = 0; i < channels; i++)
        c[45 + i] = 4;
    std::vector<uint8_t> key0(2 + 2 * values, 0);
    bytes::putLE16(&key0[0], (uint16_t)key0.size());
    // Sets the fourth component of each rotation, values 15 and 19; the other three stay zero.
    bytes::putLE16(&key0[2 + 2 * (9 + 6)], 16384);
    bytes::putLE16(&key0[2 + 2 * (9 + 10)], 16384);
    c.insert(c.end(), key0.begin(), key0.end());
    for (int k = 0; k < 2; k++) {
        // Four bits for each of 11 channels round up to three 16-bit words, so a key is 20 + 6 =
        // 26 bytes. The whole clip is 56 + 42 + 52 = 150 bytes.
        std::vector<uint8_t> key(20 + 2 * ((channels * 4 + 15) / 16), 0x11);
        bytes::putLE16(&key[0], (uint16_t)key.size());
        c.insert(c.end(), key.begin(), key.end());
    }
    return c;
}

// Wraps the clip as the only member of an archive. Its numbers are big-endian, unlike those of the
// clip. The directory ends at 16 + 8 + 5 = 29, where the clip starts.
std::vector<uint8_t> archive(const std::vector<uint8_t> &clip)
{
    const char name[] = "CLIP";
    size_t dir = 16 + 8 + sizeof name;
    std::vector<uint8_t> a(dir + clip.size(), 0);
    std::memcpy(a.data(), "BIGF", 4);
    bytes::putBE32(&a[4], (uint32_t)(dir + clip.size()));
    bytes::putBE32(&a[8], 1);
    bytes::putBE32(&a[12], (uint32_t)dir);
    bytes::putBE32(&a[16], (uint32_t)dir);
    bytes::putBE32(&a[20], (uint32_t)clip.size());
    std::memcpy(&a[24], name, sizeof name);
    if (!clip.empty())
        std::memcpy(&a[dir], clip.data(), clip.size());
    return a;
}

// The caller keeps bank alive and in place for the whole call, since registration and removal are
// given the same address.
void exercise(std::vector<uint8_t> &bank)
{
    static bool ready = MOTION_init(6, 0);
    if (!ready)
        return;
    MOTION_resetStates();
    MOTION_registerBank(bank.data(), bank.size());
    for (int slot = 0; slot < 4; slot++) {
        MotionAnim *anim = MOTION_getAnimBySlot(slot);
        // A slot without an animation, as when registration took nothing, is skipped.
        if (!anim)
            continue;
        MotionDecoder d{};
        d.slot = -1;
        MOTION_bindDecoder(&d, anim);
        // Goes forward, then to key 5, past the three keys of the base clip, then back to 1.
        for (int k : {0, 1, 2, 5, 1})
            MOTION_decodeKey(&d, k);
        MotionState *chain = nullptr;
        MotionPlayRequest r{};
        r.anim = anim;
        // Odd slots play mirrored and looping, even ones plain, so a bank with several clips
        // covers both.
        r.flags = (slot & 1) ? MSTATE_MIRRORED | MSTATE_LOOPS : 0;
        r.heading = 300;
        MOTION_play(&chain, &r, 0);
        // The second play meets a chain that already holds the first.
        MOTION_play(&chain, &r, 1024);
        MotionPose pose;
        MOTION_identityPose(&pose);
        for (int step = 0; step < 12 && chain; step++) {
            MOTION_advanceClock(200);
            MOTION_update(&chain);
            MOTION_samplePose(chain, &pose);
            Fixed p[3];
            MOTION_getBallPoint(chain, p, FIXED_ONE);
            MOTION_getHeading(chain);
            MotionCompactPose rec;
            MOTION_makeCompactPose(&rec, chain);
            MOTION_applyCompactPose(&rec, &pose, step);
        }
        MotionBoneMatrix m[MOTION_BONES];
        MOTION_getBoneMatrices(chain, m, &pose);
        MOTION_adjustPose(&pose, &pose);
    }
    // States go before the bank, because they were started on its animations.
    MOTION_resetStates();
    MOTION_unregisterBank(bank.data(), bank.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    if (data[0] & 1) {
        // the input as a whole bank
        std::vector<uint8_t> bank(data + 1, data + size);
        exercise(bank);
        return 0;
    }
    // patches (offset, byte) on a sound clip
    std::vector<uint8_t> clip = baseClip();
    // Overwrites bytes before the archive is built, so its directory stays well-formed. The bytes
    // 0x98, 0x00, 0xFF mean offset 152 % 150 = 2, the low byte of the header size.
    for (size_t i = 1; i + 2 < size; i += 3) {
        size_t at = (size_t)(data[i] | data[i + 1] << 8) % clip.size();
        clip[at] = data[i + 2];
    }
    std::vector<uint8_t> bank = archive(clip);
    exercise(bank);
    return 0;
}
