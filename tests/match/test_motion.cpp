// The motion system on a tiny bank written by mkmotion: clip formats and
// checks, key decoding, playback with crossfades, events and root motion,
// pose sampling and compact pose records.
#include <gtest/gtest.h>

#include "cmn/bytes.h"
#include "match/motion.h"
#include "match/pose.h"
#include "tests/match/banks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Plays clips through the motion system and compares times, weights, root positions and bone
// values with numbers worked out by hand, and runs the built command-line tools to check their
// exit codes and output. The tiny bank is written by a tool on first use and kept in g_tiny; the
// Motion fixture copies it, so a test may alter its own bytes. Both fixtures purge, init and
// register a bank, in that order, before anything is played, because the system's state is shared
// by the whole process. DemoBank does the same with the full bank and checks its clips against
// their text description.
int runTool(const std::string &cmd, std::string *out = nullptr)
{
    // Error output joins the same pipe, so a test can search for a message without knowing which
    // stream the tool wrote it to.
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[512];
    // The pipe is drained even when the caller wants no output, since a tool with much to say
    // could otherwise block or fail on the write. Text is appended, so a caller that reuses a
    // string clears it first.
    while (fgets(buf, sizeof buf, p))
        if (out)
            *out += buf;
    int st = pclose(p);
    // A command that did not exit normally gives -1, as does a failed popen, so neither can pass
    // for the exit codes 0 and 1 the tests expect.
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Member offset and size of a BIGF bank entry by name.
bool member(const std::vector<uint8_t> &bank, const char *name, size_t *offset, size_t *size)
{
    // The big-endian word at byte 12 gives the end of the directory, whose entries start at byte
    // 16. An entry is offset, size and a terminated name, so the bound asks for at least 4 + 4 + 1
    // bytes.
    size_t end = bytes::getBE32(bank.data() + 12), pos = 16;
    while (pos + 9 <= end) {
        const char *n = reinterpret_cast<const char *>(bank.data() + pos + 8);
        if (!std::strcmp(n, name)) {
            *offset = bytes::getBE32(bank.data() + pos);
            *size = bytes::getBE32(bank.data() + pos + 4);
            return true;
        }
        // The entry for "WALK" takes 9 + 4 = 13 bytes; the next one follows without padding.
        pos += 9 + std::strlen(n);
    }
    // The outputs are left unset here, so callers must assert on the result before using them.
    return false;
}

// Stays empty until tinyBank() has succeeded. Tests patch copies of it, which keeps one test's
// damage out of the next.
std::vector<uint8_t> g_tiny;

// The tiny bank, written by mkmotion once per test process.
std::string tinyBank()
{
    // Remains empty when the tool fails, so callers can assert on it and a later call tries again.
    // The process id in the name keeps test processes running side by side off each other's file.
    static std::string path;
    if (path.empty()) {
        std::string out = std::string(KAVO_BUILD_DIR) + "/tests-tinybank-" + std::to_string(getpid()) + ".viv";
        std::string cmd = std::string(KAVO_BUILD_DIR) + "/tools/mkmotion " + out + " " + KAVO_SOURCE_DIR +
                          "/tests/match/data/tinybank.txt";
        if (runTool(cmd) == 0) {
            g_tiny = testbanks::readFile(out);
            path = out;
            // Registered after path was constructed, so the handler runs before the string is
            // destroyed.
            std::atexit([] { std::remove(path.c_str()); });
        }
    }
    return path;
}

// Gives each test its own copy of the tiny bank and a newly started motion system with a pool of
// eight states. One frame is 256 time units throughout.
class Motion : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        ASSERT_FALSE(tinyBank().empty());
        ASSERT_GT(g_tiny.size(), 16u);
    }

    // Registered clips are read in place from these bytes: a patch here changes a clip at once,
    // and the buffer must outlive the registration.
    std::vector<uint8_t> bank;
    // Head of the list of playing states, the newest first and the one it fades from at next.
    // Calls take its address because they may replace the head or set it to null.
    MotionState *chain = nullptr;
    std::vector<int32_t> seen; // times the callback saw

    void SetUp() override
    {
        bank = g_tiny;
        MOTION_purge();
        ASSERT_TRUE(MOTION_init(8, 0));
        // The three clips are WALK, KICK and SIDE; the face set in the bank is not counted.
        ASSERT_EQ(MOTION_registerBank(bank.data(), bank.size()), 3);
    }
    // Runs before the bank member is destroyed, so no registered clip is left pointing at freed
    // bytes.
    void TearDown() override { MOTION_purge(); }

    // Zeroes the fields it does not set, so position, heading and callback start empty. The start
    // is in 1/256 frame: 7 * 256 + 128 is frame 7.5.
    MotionPlayRequest request(const char *clip, uint32_t flags = 0, int32_t start = 0)
    {
        MotionPlayRequest r{};
        r.anim = MOTION_findAnim(clip);
        r.flags = flags;
        r.start = start;
        return r;
    }
    // The update takes no time step of its own, so the clock has to move first. Afterwards chain
    // may be null, if the last state ended.
    void advance(int32_t dt)
    {
        MOTION_advanceClock(dt);
        MOTION_update(&chain);
    }
};

// The callback receives nothing but the state, so this is its way to the running test. It must be
// set before a play that uses recordTime, as that play already calls back.
Motion *g_current = nullptr;
// Notes the state's time and clears the four flags that report events and wraps. MSTATE_FIRSTLATCH
// is not among them and survives, which the event test relies on.
MotionState *recordTime(MotionState *head)
{
    g_current->seen.push_back(head->time);
    head->flags &= ~(MSTATE_FIRSTEVENT | MSTATE_LASTEVENT | MSTATE_WRAPPED | MSTATE_PERIODIC);
    return head;
}

TEST(MotionFormat, DeltaStreamAndMirroredFlags)
{
    const uint8_t widths[2] = {3, 5};
    uint8_t packed[4];
    // 0xA000 begins with the bits 101 00000, and fields are taken from the top bit down. The first
    // three bits, read as signed, are -3, so 100 becomes 97; the next five are 0 and leave 7
    // alone.
    bytes::putLE16(packed, 0xA000);
    bytes::putLE16(packed + 2, 0);
    const int16_t previous[2] = {100, 7};
    int16_t out[2];
    MOTION_unpackDeltas(out, previous, packed, sizeof packed, widths, 2);
    EXPECT_EQ(out[0], 100 - 3); // bits 101
    EXPECT_EQ(out[1], 7);       // bits 00000

    // Bits 1 and 2 change places, bits 3 to 5 trade with bits 6 to 8, and bits 0, 9 and 10 stay.
    // Mirroring twice must give back the start; 0x5AB fills the two sides unequally, so a swap
    // that worked one way only would show.
    EXPECT_EQ(MOTION_mirrorKeyFlags(0x002), 0x004u);
    EXPECT_EQ(MOTION_mirrorKeyFlags(0x038), 0x1C0u);
    EXPECT_EQ(MOTION_mirrorKeyFlags(0x601), 0x601u);
    EXPECT_EQ(MOTION_mirrorKeyFlags(MOTION_mirrorKeyFlags(0x5AB)), 0x5ABu);
}

TEST_F(Motion, ClipLengthsAndKeyTimes)
{
    MotionAnim *walk = MOTION_findAnim("WALK");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(MOTION_findAnim("walk"), nullptr); // names are case-sensitive
    // Five keys have four gaps: 4 * 2 * 256 = 2048.
    EXPECT_EQ(MOTION_getClipLength(walk), 2048); // 5 keys, 2 frames apart
    // the same clip with a key every 4 frames
    size_t off, size;
    ASSERT_TRUE(member(bank, "WALK", &off, &size));
    // The low bit of this byte doubles the key spacing, giving 4 * 4 * 256 = 4096. No new
    // registration is needed, as the length is worked out from the bank's bytes.
    bank[off + 14] |= 1;
    EXPECT_EQ(MOTION_getClipLength(walk), 4096);
    // Put back, because the root checks below count on keys 512 apart.
    bank[off + 14] &= ~1;

    Fixed p[3];
    MOTION_getRootAt(walk, -1, 0, p);
    EXPECT_EQ(p[2], 0); // before the start: key 0
    // Time 768 lies midway between key 1 at 512 and key 2 at 1024. WALK moves one unit in z per
    // key, so the result is 1.5.
    MOTION_getRootAt(walk, 3 * 256, 0, p);
    EXPECT_EQ(p[2], 3 * FIXED_ONE / 2); // half-way between keys 1 and 2
    MOTION_getRootAt(walk, 5000, 1, p);
    EXPECT_EQ(p[2], 4 * FIXED_ONE); // past the end: the last key
    MOTION_getBallAtKey(walk, 0, 0, p);
    EXPECT_EQ(p[1], 8 * FIXED_ONE);
    EXPECT_EQ(p[2], 16 * FIXED_ONE);
}

TEST_F(Motion, PackedKeysDecodeToTheirValuesInAnyOrder)
{
    MotionAnim *kick = MOTION_findAnim("KICK");
    ASSERT_NE(kick, nullptr);
    MotionClipInfo ci;
    MOTION_clipInfo(kick, &ci);
    // The keys must be stored as deltas, or the checks below would not exercise the delta decoder.
    EXPECT_FALSE(ci.whole);
    // Compares a decoded key with the formulas its values follow. Key 4, for example, has heading
    // 12 and channels 1584, 7, 400 and -200. An index above 10 is held to the last key.
    auto check = [&](MotionDecoder &d, int i) {
        const MotionKey *k = MOTION_decodeKey(&d, i);
        int n = i > 10 ? 10 : i;
        EXPECT_EQ(k->v[MKEY_HEADING], n * 3) << i;
        // The square makes each step different (-1, -3, -5 and so on), so a delta skipped or
        // applied twice would show.
        EXPECT_EQ(k->v[MKEY_CHANNELS + 1], 1600 - n * n) << i;
        EXPECT_EQ(k->v[MKEY_CHANNELS + 2], n * 3 - 5) << i;
        EXPECT_EQ(k->v[MKEY_CHANNELS + 7], 100 * n) << i;
        EXPECT_EQ(k->v[MKEY_CHANNELS + 8], -50 * n) << i;
    };
    MotionDecoder d{};
    // Slots count from 0, so a zeroed decoder would seem to be bound to slot 0 already.
    d.slot = -1;
    MOTION_bindDecoder(&d, kick);
    for (int i = 0; i <= 5; i++)
        check(d, i);
    EXPECT_EQ(d.end, 6); // each key decoded once, the last with its successor
    check(d, 1);         // behind the ring: starts again from key 0
    EXPECT_EQ(d.oldest, 0);
    // Mixes jumps forward, steps back and an index past the end; 12 must give key 10's values.
    for (int i : {9, 3, 12, 0, 10, 7})
        check(d, i);
}

TEST_F(Motion, DamagedClipsAreNotRegistered)
{
    size_t off, size;
    ASSERT_TRUE(member(bank, "KICK", &off, &size));
    // One patch to the KICK clip: at counts bytes from the clip's start, and value is written as a
    // little-endian 16-bit word, except for the delta width, which is a single byte.
    struct Damage {
        const char *what;
        size_t at;
        uint16_t value;
    } cases[] = {
        {"no keys", 6, 0},
        {"key 0 outside the clip", 2, 0xFFF0},
        {"values against the masks", 16, 21},
        {"delta width above 16", 45, 17},
        {"key of size 0", 0, 0}, // filled in below: key 0's size word
    };
    // The word at byte 2 of the clip is the offset of key 0, and a key starts with its size.
    // Writing 0 there gives a key of no length.
    cases[4].at = bytes::getLE16(&bank[off + 2]);
    for (const Damage &c : cases) {
        std::vector<uint8_t> copy = g_tiny;
        // A 16-bit write at this offset would also change the byte after the width.
        if (c.at == 45)
            copy[off + c.at] = (uint8_t)c.value;
        else
            bytes::putLE16(&copy[off + c.at], c.value);
        // Without this the KICK that SetUp registered would still be found.
        MOTION_purge();
        ASSERT_TRUE(MOTION_init(8, 0));
        // One damaged clip does not cost the others: WALK and SIDE still register, hence 2.
        EXPECT_EQ(MOTION_registerBank(copy.data(), copy.size()), 2) << c.what;
        EXPECT_EQ(MOTION_findAnim("KICK"), nullptr) << c.what;
        EXPECT_NE(MOTION_findAnim("WALK"), nullptr) << c.what;
        // Done while copy is still alive, since WALK and SIDE are read from it.
        MOTION_purge();
    }
    // a directory entry that points past the end of the bank: the archive
    // is damaged, and none of its clips is registered
    std::vector<uint8_t> copy = g_tiny;
    // The first directory entry starts at byte 16 with its offset, so its size is the big-endian
    // word at byte 20.
    bytes::putBE32(&copy[16 + 4], 0x7FFFFFFF);
    ASSERT_TRUE(MOTION_init(8, 0));
    EXPECT_EQ(MOTION_registerBank(copy.data(), copy.size()), 0);
    EXPECT_EQ(MOTION_findAnim("WALK"), nullptr);
    EXPECT_EQ(MOTION_findAnim("KICK"), nullptr);
    // a bank cut short is refused before its directory is read
    EXPECT_EQ(MOTION_registerBank(copy.data(), 20), 0);
}

TEST_F(Motion, FaceSetsTakeNoClipSlotAndBanksUnregister)
{
    int used = 0;
    for (int i = 0; i < MOTION_ANIM_CAPACITY; i++)
        used += MOTION_getAnimBySlot(i) != nullptr;
    EXPECT_EQ(used, 3);
    EXPECT_EQ(MOTION_findAnim("!FACES"), nullptr);
    MotionAnim *walk = MOTION_findAnim("WALK");
    MotionPlayRequest r = request("WALK");
    // Leaves a state playing WALK, so that the bank is unregistered with one of its clips in use;
    // removedInUse counts that one clip.
    MOTION_play(&chain, &r, 0);
    MOTION_unregisterBank(bank.data(), bank.size());
    EXPECT_EQ(MOTION_findAnim("WALK"), nullptr);
    // The handle was taken before the bank went, and asking about it must still be allowed.
    EXPECT_FALSE(MOTION_isAnimLoaded(walk));
    EXPECT_EQ(MOTION_system.removedInUse, 1);

    // a second bank with the same names takes them over; unregistering it
    // frees every slot it used
    std::vector<uint8_t> other = g_tiny;
    ASSERT_EQ(MOTION_registerBank(bank.data(), bank.size()), 3);
    ASSERT_EQ(MOTION_registerBank(other.data(), other.size()), 3);
    EXPECT_EQ(MOTION_findAnim("WALK")->data, MOTION_lockClip(MOTION_findAnim("WALK")));
    EXPECT_GE(MOTION_findAnim("WALK")->data, other.data());
    MOTION_unregisterBank(other.data(), other.size());
    // Taking a name over is final: the first bank is still registered here, but its WALK does not
    // come back when the second bank goes.
    EXPECT_EQ(MOTION_findAnim("WALK"), nullptr);
    MOTION_unregisterBank(bank.data(), bank.size());
    for (int i = 0; i < MOTION_ANIM_CAPACITY; i++)
        EXPECT_EQ(MOTION_getAnimBySlot(i), nullptr) << i;
}

TEST_F(Motion, PlayCrossfadesAndWeights)
{
    MotionPlayRequest walk = request("WALK", MSTATE_LOOPS), kick = request("KICK");
    ASSERT_NE(MOTION_play(&chain, &walk, 0), nullptr);
    // A crossfade has to last more than one frame; here the kick simply replaces the walk and the
    // chain keeps one state.
    MOTION_play(&chain, &kick, 256); // one frame: no crossfade
    EXPECT_EQ(chain->next, nullptr);
    EXPECT_EQ(chain->anim, kick.anim);
    MOTION_play(&chain, &walk, 512); // two frames
    ASSERT_NE(chain->next, nullptr);
    // The rate is weight per frame, so a fade over two frames gains one half each frame.
    EXPECT_EQ(chain->fadeRate, FIXED_ONE / 2);
    EXPECT_TRUE(chain->flags & MSTATE_FADEIN);
    EXPECT_TRUE(chain->next->flags & MSTATE_OLDER);
    advance(128); // half a frame at 0.5 a frame
    EXPECT_EQ(chain->weight, FIXED_ONE / 4);
    Fixed w[4];
    // Weights come newest first and add up to one: the new walk has 1/4, the kick the remaining
    // 3/4.
    ASSERT_EQ(MOTION_getWeights(chain, w, 4), 2);
    EXPECT_EQ(w[0], FIXED_ONE / 4);
    EXPECT_EQ(w[1], 3 * FIXED_ONE / 4);

    MotionCompactPose rec;
    MOTION_makeCompactPose(&rec, chain);
    // The low four bits of word 6 count the layers. The top byte of a layer's first word is its
    // weight in 64ths, so 1/4 is 16 and 3/4 is 48.
    EXPECT_EQ(rec.w[6] & 0xF, 2u);
    EXPECT_EQ(rec.w[0] >> 24, 16u);
    EXPECT_EQ(rec.w[2] >> 24, 48u);

    // a play during the crossfade drops the lighter state and starts at its weight
    MotionPlayRequest side = request("WALK", MSTATE_LOOPS);
    // At this point the walk weighs 1/4 and the kick 3/4. The kick therefore stays as the older
    // state and the new play takes over the 1/4, so the picture does not jump and the sum stays
    // one.
    MOTION_play(&chain, &side, 1024);
    ASSERT_NE(chain->next, nullptr);
    EXPECT_EQ(chain->next->next, nullptr);
    EXPECT_EQ(chain->next->anim, kick.anim);
    EXPECT_EQ(chain->weight, FIXED_ONE / 4);

    // Eight frames, more than the four-frame fade needs. The one state left then has full weight,
    // 64 in the compact record.
    advance(2048); // the fade completes and the older state goes
    EXPECT_EQ(chain->next, nullptr);
    EXPECT_EQ(chain->weight, FIXED_ONE);
    MOTION_makeCompactPose(&rec, chain);
    EXPECT_EQ(rec.w[6] & 0xF, 1u);
    EXPECT_EQ(rec.w[0] >> 24, 64u);
}

TEST_F(Motion, CrossfadeIsCutToTheTimeLeft)
{
    MotionPlayRequest kick = request("KICK", 0, 15 * 256), walk = request("WALK", MSTATE_LOOPS);
    MOTION_play(&chain, &kick, 0);
    // KICK is 20 frames long and starts at frame 15. The twelve frames asked for are cut to five,
    // so the old clip does not run out in the middle of the fade.
    MOTION_play(&chain, &walk, 12 * 256); // 5 frames before the end
    EXPECT_EQ(chain->fadeRate, FIXED_ONE / 5);
    MotionPlayRequest late = request("KICK", 0, 19 * 256 + 128);
    MotionState *other = nullptr;
    MOTION_play(&other, &late, 0);
    // At frame 19.5 what is left is shorter than one frame, so the play switches outright.
    MOTION_play(&other, &walk, 12 * 256); // half a frame left: no crossfade
    EXPECT_EQ(other->next, nullptr);
}

TEST_F(Motion, EventsAreSeenAtTheirFrame)
{
    g_current = this;
    MotionPlayRequest kick = request("KICK", 0, 9 * 256 + 128);
    kick.callback = recordTime;
    MOTION_play(&chain, &kick, 0);
    ASSERT_EQ(seen.size(), 1u); // the play calls back once
    // One step of 1.5 frames is split at the event on frame 10: the callback sees exactly 10.0,
    // not the end of the step, and the rest of the step then runs on to 11.0.
    advance(384);               // 9.5 → 11.0
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], 10 * 256);
    EXPECT_EQ(chain->time, 11 * 256);
    // The callback cleared MSTATE_FIRSTEVENT, but the latch still tells that the first event has
    // passed.
    EXPECT_TRUE(chain->flags & MSTATE_FIRSTLATCH);
    advance(3 * 256); // the last event at 14
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[2], 14 * 256);
    EXPECT_EQ(chain->time, 14 * 256);
    // From frame 14, six frames reach the end at 20 and the extra 10 units pass it. The clip does
    // not loop, so its state is released and the chain becomes null.
    advance(6 * 256 + 10); // past the end: ended and released
    EXPECT_EQ(chain, nullptr);
}

TEST_F(Motion, LoopWrapRebasesTheRoot)
{
    g_current = this;
    // WALK is eight frames long, so starting at 7.5 puts the wrap inside the first step.
    MotionPlayRequest walk = request("WALK", MSTATE_LOOPS, 7 * 256 + 128);
    walk.callback = recordTime;
    MOTION_play(&chain, &walk, 0);
    // Drops the call made by the play itself, so only the wrap is counted.
    seen.clear();
    advance(256); // 7.5 → 8.0, callback, continue at 0.5
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], 8 * 256);
    EXPECT_EQ(chain->time, 128);
    Fixed p[3];
    MOTION_getPosition(chain, p);
    // WALK covers half a unit a frame, so the half frame from 7.5 to 8.0 is a quarter unit.
    EXPECT_EQ(p[2], FIXED_ONE / 4); // the motion up to frame 8, not back to the start
    advance(256);
    MOTION_getPosition(chain, p);
    // The next whole frame adds its half unit to the position kept across the wrap.
    EXPECT_EQ(p[2], FIXED_ONE / 4 + FIXED_ONE / 2);
}

TEST_F(Motion, HeadingTurnsRootMotionAndSamples)
{
    MotionPlayRequest walk = request("WALK", MSTATE_LOOPS);
    // A full turn is 1024. Four frames at half a unit each make 2 units, which now lie on x
    // instead of z; the small tolerance allows for fixed-point sine and cosine.
    walk.heading = 256; // a quarter turn: travel toward +x
    MOTION_play(&chain, &walk, 0);
    advance(4 * 256);
    Fixed p[3];
    MOTION_getPosition(chain, p);
    EXPECT_NEAR(p[0], 2 * FIXED_ONE, 2);
    EXPECT_NEAR(p[2], 0, 2);

    MotionAnim *side = MOTION_findAnim("SIDE");
    MotionDecoder d{};
    d.slot = -1;
    MOTION_bindDecoder(&d, side);
    MotionPose pose;
    MOTION_identityPose(&pose);
    MOTION_sampleKey(&pose, side, MOTION_decodeKey(&d, 0), 0, 0);
    EXPECT_EQ(pose.bones[0].pos[0], 0);
    EXPECT_EQ(pose.bones[0].pos[2], FIXED_ONE); // 32 in 1/32 unit
    // The same key sampled with a quarter turn: the unit on z moves to x, while the height, 40/32
    // or 1.25 units, is not affected by heading.
    MOTION_sampleKey(&pose, side, MOTION_decodeKey(&d, 0), 0, 256);
    EXPECT_EQ(pose.bones[0].pos[0], FIXED_ONE);
    EXPECT_EQ(pose.bones[0].pos[1], 40 * 2048);
    EXPECT_EQ(pose.bones[0].pos[2], 0);
}

TEST_F(Motion, MirroredPlaySwapsSidesAndFlags)
{
    MotionPlayRequest side = request("SIDE", MSTATE_MIRRORED);
    MOTION_play(&chain, &side, 0);
    EXPECT_EQ(chain->endTime, 512); // rounded up from a 2-frame clip's length
    // 0x03A holds bit 1 and bits 3 to 5, so the mirrored flags are 0x1C4.
    EXPECT_EQ(MOTION_getKeyFlags(chain), MOTION_mirrorKeyFlags(0x03A));
    EXPECT_EQ(MOTION_getHeading(chain), -10);
    MotionPose pose;
    MOTION_identityPose(&pose);
    MOTION_samplePose(chain, &pose);
    // Mirroring moves the rotation to the bone on the other side and negates its first two
    // components. The factor 4 brings the stored values to 16.16, where one is 65536.
    EXPECT_EQ(pose.bones[9].rot[0], -1000 * 4);
    EXPECT_EQ(pose.bones[9].rot[1], -2000 * 4);
    EXPECT_EQ(pose.bones[9].rot[2], 3000 * 4);
    EXPECT_EQ(pose.bones[9].rot[3], 15000 * 4);
    // Bone 5 keeps the identity set beforehand, so sampling must write just the bones the clip
    // drives.
    EXPECT_EQ(pose.bones[5].rot[3], FIXED_ONE); // the other side untouched
}

TEST_F(Motion, PhaseMatchedStartsAndBallPoint)
{
    MotionAnim *walk = MOTION_findAnim("WALK");
    // phases of WALK: -1000, 0, 1000, 0, -1000
    EXPECT_EQ(MOTION_findPhaseKey(walk, 0, 1, 0, 1000, 6), 512);
    // With the second argument set, the phases act as if negated: 1000, 0, -1000, 0, 1000. A 0
    // followed by 1000 is then first met at key 3.
    EXPECT_EQ(MOTION_findPhaseKey(walk, 1, 1, 0, 1000, 6), 3 * 512);
    // The step from 1000 to 0 starts at key 2, outside the two keys allowed, so the search finds
    // nothing and gives 0.
    EXPECT_EQ(MOTION_findPhaseKey(walk, 0, 0, 1000, 0, 2), 0); // only keys 0 and 1 may start it
    MotionPlayRequest r = request("WALK", MSTATE_LOOPS, 2 * 256 + 128); // key 1, a quarter in
    MOTION_play(&chain, &r, 0);
    MotionPlayRequest next = request("WALK", MSTATE_LOOPS);
    MOTION_matchPhase(&next, chain);
    // The playing phase is found again at key 1, time 512, and the 128 units already played past
    // that key are carried over. With nothing playing the start is 0.
    EXPECT_EQ(next.start, 512 + 128);
    MOTION_matchPhase(&next, nullptr);
    EXPECT_EQ(next.start, 0);

    MotionState *other = nullptr;
    MotionPlayRequest still = request("WALK");
    still.pos[0] = 10 * FIXED_ONE;
    MOTION_play(&other, &still, 0);
    Fixed b[3];
    // The clip's ball point (0, 8, 16) is moved by the state's position, which puts x at 10. The
    // last argument scales the distance along the ground but not the height: at one half, z drops
    // to 8 and y stays 8.
    MOTION_getBallPoint(other, b, FIXED_ONE);
    EXPECT_EQ(b[0], 10 * FIXED_ONE);
    EXPECT_EQ(b[1], 8 * FIXED_ONE);
    EXPECT_EQ(b[2], 16 * FIXED_ONE);
    MOTION_getBallPoint(other, b, FIXED_ONE / 2); // a smaller figure
    EXPECT_EQ(b[1], 8 * FIXED_ONE);
    EXPECT_EQ(b[2], 8 * FIXED_ONE);
}

TEST_F(Motion, RateFloorAndEmptyPool)
{
    MotionPlayRequest walk = request("WALK");
    MOTION_play(&chain, &walk, 0);
    // 1311 / 65536 is 0.02, below the lowest rate accepted, so the rate is raised to 3276, about
    // 0.05.
    MOTION_setRate(chain, 1311); // 0.02
    EXPECT_EQ(chain->rate, 3276);

    MOTION_purge();
    // A pool of one state, so the second play finds none free. The chain from the old pool is not
    // used after this.
    ASSERT_TRUE(MOTION_init(1, 0));
    ASSERT_EQ(MOTION_registerBank(bank.data(), bank.size()), 3);
    // Looked up again, because the earlier clip handle dates from before the purge.
    walk = request("WALK");
    MotionState *a = nullptr, *b = nullptr;
    EXPECT_NE(MOTION_play(&a, &walk, 0), nullptr);
    EXPECT_EQ(MOTION_play(&b, &walk, 0), nullptr); // no free state
    EXPECT_EQ(b, nullptr);
    MOTION_play(&a, &walk, 1024); // no free state for a crossfade: restarts
    EXPECT_EQ(a->next, nullptr);
}

TEST(MotionPose, NormalizeBySeries)
{
    MotionPose pose;
    MOTION_identityPose(&pose);
    pose.bones[3].rot[0] = (Fixed)(0.9 * 65536);
    // Clears the identity's 1.0, leaving a rotation of length 0.9 that has to be stretched to one.
    // Bone 4 with 0.6 and 0.8 already has length one and must stay as it is.
    pose.bones[3].rot[3] = 0;
    pose.bones[4].rot[0] = (Fixed)(0.6 * 65536);
    pose.bones[4].rot[3] = (Fixed)(0.8 * 65536);
    MOTION_normalizePose(&pose);
    EXPECT_NEAR(pose.bones[3].rot[0], FIXED_ONE, 8);
    EXPECT_NEAR(pose.bones[4].rot[0], (Fixed)(0.6 * 65536), 8);
    EXPECT_NEAR(pose.bones[4].rot[3], (Fixed)(0.8 * 65536), 8);
    EXPECT_NEAR(pose.bones[0].rot[3], FIXED_ONE, 8);
}

TEST(MotionPose, HeadYawTurnsNeckAndHead)
{
    MotionPose pose;
    MOTION_identityPose(&pose);
    MOTION_applyHeadYaw(&pose, 100);
    // about the x axis: half-angle -25 on bone 2, -50 on bone 4
    EXPECT_EQ(pose.bones[2].rot[0], (MATH_sin(-25) >> 8) * 256);
    EXPECT_EQ(pose.bones[2].rot[3], (MATH_cos(-25) >> 8) * 256);
    EXPECT_EQ(pose.bones[4].rot[0], (MATH_sin(-50) >> 8) * 256);
    EXPECT_EQ(pose.bones[3].rot[3], FIXED_ONE);
}

TEST_F(Motion, CompactRecordsFromFilesAreBounded)
{
    MotionPlayRequest kick = request("KICK", 0, 4 * 256);
    // A negative heading checks that the sign survives packing into the record.
    kick.heading = -100;
    MOTION_play(&chain, &kick, 0);
    MOTION_setHeadYaw(chain, 40);
    MotionCompactPose rec;
    MOTION_makeCompactPose(&rec, chain);
    uint8_t bytesOut[MOTION_COMPACT_BYTES];
    MOTION_writeCompactPose(&rec, bytesOut);
    MotionCompactPose back;
    MOTION_readCompactPose(bytesOut, &back);
    // Compares whole records, so a field lost on the way to bytes and back would show.
    EXPECT_EQ(std::memcmp(&rec, &back, sizeof rec), 0);

    MotionPose live, rebuilt;
    MOTION_identityPose(&live);
    MOTION_identityPose(&rebuilt);
    MOTION_samplePose(chain, &live);
    MOTION_normalizePose(&live); // the rebuilt pose comes renormalised
    MOTION_applyCompactPose(&back, &rebuilt, 3);
    // The tolerance of 64 in 65536, about 0.001, leaves room for the rounding in the record.
    for (int b = 0; b < MOTION_BONES; b++)
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(rebuilt.bones[b].rot[i], live.bones[b].rot[i], 64) << b << " " << i;

    // a record naming more layers than it holds, and clips that are not there
    MotionCompactPose bad{};
    bad.w[6] = 15;
    // The low bits name a clip, 700 here and 0xFFF in the next layer, and the top byte 64 is full
    // weight. The pose must still end with unit rotations.
    bad.w[0] = 700 | (64u << 24);
    bad.w[2] = 0xFFF;
    MotionPose p;
    MOTION_identityPose(&p);
    MOTION_applyCompactPose(&bad, &p, 99);
    EXPECT_NEAR(p.bones[5].rot[3], FIXED_ONE, 2);
    // no layers: only renormalised
    MotionCompactPose none{};
    MOTION_identityPose(&p);
    p.bones[1].rot[3] = (Fixed)(0.9 * 65536);
    MOTION_applyCompactPose(&none, &p, 0);
    EXPECT_NEAR(p.bones[1].rot[3], FIXED_ONE, 8);
}

// The demo bank as the build wrote it, played through the motion system.
class DemoBank : public ::testing::Test {
public:
    // Held by the fixture for the same reason as in Motion: registered clips are read from it.
    std::vector<uint8_t> bank;
    void SetUp() override
    {
        bank = testbanks::gameBank();
        ASSERT_GT(bank.size(), 16u);
        MOTION_purge();
        ASSERT_TRUE(MOTION_init(4, 0));
        ASSERT_GT(MOTION_registerBank(bank.data(), bank.size()), 300);
        ASSERT_TRUE(MOTION_setReferencePose(nullptr));
    }
    void TearDown() override { MOTION_purge(); }

    // (clip name, template kind, parameter text) of the bank's description
    std::vector<std::vector<std::string>> templates()
    {
        std::vector<std::vector<std::string>> out;
        FILE *f = std::fopen((std::string(KAVO_SOURCE_DIR) + "/datasrc/motion/moai.txt").c_str(), "r");
        // A missing file gives an empty list. The counts checked after the loops then fail, so the
        // tests cannot pass without having looked at a clip.
        if (!f)
            return out;
        char line[512];
        while (std::fgets(line, sizeof line, f)) {
            char name[64], kind[64];
            int used = 0;
            // %n is not counted in the result, so 2 means that both words were read, and used
            // marks where the parameters begin. The width 63 leaves room for the terminator.
            if (std::sscanf(line, "template %63s %63s %n", name, kind, &used) >= 2)
                out.push_back({name, kind, line + used});
        }
        std::fclose(f);
        return out;
    }
    void matrices(const char *clip, int32_t time, MotionBoneMatrix m[MOTION_BONES])
    {
        MotionState *chain = nullptr;
        MotionPlayRequest r{};
        r.anim = MOTION_findAnim(clip);
        r.start = time;
        // The chain below is a local that is not released, so its state is taken back here.
        // Otherwise the pool of four would run out after a few calls.
        MOTION_resetStates();
        MOTION_play(&chain, &r, 0);
        ASSERT_NE(chain, nullptr) << clip;
        MotionPose pose;
        MOTION_getBoneMatrices(chain, m, &pose);
    }
};

// Height of the point len along the bone from its joint, turned from 16.16 into plain units.
float tipY(const MotionBoneMatrix &m, float len) { return (m.pos.y + m.rot.m[1] * len) / 65536.0f; }

TEST_F(DemoBank, CyclesTravelAtTheirSpeedAndStandOnTheGround)
{
    int cycles = 0;
    for (const auto &t : templates()) {
        if (t[1] != "cycle")
            continue;
        cycles++;
        MotionAnim *a = MOTION_findAnim(t[0].c_str());
        ASSERT_NE(a, nullptr) << t[0];
        // The 6 skips the text "speed=", and strtof stops at the first character that is not part
        // of the number.
        float speed = std::strtof(t[2].c_str() + t[2].find("speed=") + 6, nullptr);
        int32_t len = MOTION_getClipLength(a);
        Fixed p0[3], p1[3];
        MOTION_getRootAt(a, 0, 0, p0);
        MOTION_getRootAt(a, len, 0, p1);
        float dist = std::hypot((p1[0] - p0[0]) / 65536.0f, (p1[2] - p0[2]) / 65536.0f);
        // The length divided by 256 is in frames, so speed is distance per frame. The distance is
        // taken over x and z together, whichever way the cycle travels.
        EXPECT_NEAR(dist / (len / 256.0f), speed, 0.05f) << t[0];
        for (int32_t time = 0; time < len; time += 512) {
            MotionBoneMatrix m[MOTION_BONES];
            matrices(t[0].c_str(), time, m);
            // One foot may be in the air, so only the lower of the two tips has to be near the
            // ground. Bone 4 above 70 shows that the figure stands upright.
            float low = std::min(tipY(m[17], 4), tipY(m[21], 4));
            EXPECT_GT(low, -3.0f) << t[0] << " at " << time / 256;
            EXPECT_LT(low, 14.0f) << t[0] << " at " << time / 256;
            EXPECT_GT(m[4].pos.y / 65536.0f, 70.0f) << t[0];
        }
    }
    // Guards against a loop that skipped its checks.
    EXPECT_GT(cycles, 40);
}

TEST_F(DemoBank, BallPointsMeetTheBodyAtContact)
{
    int actions = 0;
    for (const auto &t : templates()) {
        MotionAnim *a = MOTION_findAnim(t[0].c_str());
        ASSERT_NE(a, nullptr) << t[0];
        MotionClipInfo ci;
        MOTION_clipInfo(a, &ci);
        // A clip without an event has no moment of contact to check.
        if (ci.firstEvent < 0)
            continue;
        actions++;
        int32_t time = ci.firstEvent * 256;
        MotionBoneMatrix m[MOTION_BONES];
        matrices(t[0].c_str(), time, m);
        Fixed ball[3], root[3];
        MOTION_getBallAtKey(a, time, 0, ball);
        MOTION_getRootAt(a, time, 0, root);
        // the ball point is in the clip's space: relative to the root's
        // ground point, like the bones
        float bx = (ball[0] - root[0]) / 65536.0f, by = ball[1] / 65536.0f, bz = (ball[2] - root[2]) / 65536.0f;
        float best = 1e9f;
        // Which part meets the ball differs between actions, so the nearest of these joints
        // counts.
        for (int b : {4, 8, 12, 16, 17, 20, 21}) {
            float dx = m[b].pos.x / 65536.0f - bx, dy = m[b].pos.y / 65536.0f - by, dz = m[b].pos.z / 65536.0f - bz;
            best = std::min(best, std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        EXPECT_LT(best, 16.0f) << t[0] << " (" << t[1] << ") at frame " << ci.firstEvent;
        // The last marker less two has to be a frame from the first event up to the clip's end.
        EXPECT_GE(ci.lastMarker - 2, ci.firstEvent) << t[0];
        EXPECT_LE(ci.lastMarker - 2, MOTION_getClipLength(a) / 256) << t[0];
    }
    EXPECT_GT(actions, 100);
}

TEST(MotionBank, DemoBankHoldsEveryTableClip)
{
    std::string out;
    std::string cmd = std::string(KAVO_BUILD_DIR) + "/tools/motionbank --check " + KAVO_BUILD_DIR +
                      "/data/cmn/be/moai.viv";
    EXPECT_EQ(runTool(cmd, &out), 0) << out;
    EXPECT_NE(out.find("569 rows"), std::string::npos) << out;
    EXPECT_NE(out.find(" 0 missing"), std::string::npos) << out;
    // a bank without most of them says which
    out.clear();
    // No fixture has prepared the tiny bank for this test, so it is written here if no earlier
    // test did so.
    ASSERT_FALSE(tinyBank().empty());
    cmd = std::string(KAVO_BUILD_DIR) + "/tools/motionbank --check " + tinyBank();
    EXPECT_EQ(runTool(cmd, &out), 1);
    EXPECT_NE(out.find("missing: FSTNDA1"), std::string::npos) << out;
}

TEST(MotionBank, WriterRefusesBadDescriptions)
{
    // A bad description and part of the message expected for it. In the first, one positioned bone
    // needs three values besides the nine fixed ones, 12 in all, and the key gives 11.
    struct Case {
        const char *text;
        // In the last case the step from 30000 to -30000 is -60000, which a signed 16-bit delta
        // cannot hold.
        const char *message;
    } cases[] = {
        {"clip A\n positions 0\n key 0 0 0 0 0 0 0 0 0 1 2\nend\n", "a key has 11 values, the masks ask for 12"},
        {"clip A\n positions 0\n spacing 3\nend\n", "spacing must be 2 or 4"},
        {"clip A\n rotations 26\nend\n", "bad bone number"},
        {"clip A\nend\n", "has no keys"},
        {"clip A\n positions 0\n key 0 0 0 0 0 0 0 0 0 1 2 3\n", "missing 'end'"},
        {"template B sprint\n", "unknown template kind"},
        {"faceset FACES\nend\n", "begins with '!'"},
        {"clip A\n store delta\n positions 0\n key 0 0 0 0 0 0 0 0 0 0 0 0\n"
         " key 0 0 0 0 0 0 0 0 0 0 0 30000\n key 0 0 0 0 0 0 0 0 0 0 0 -30000\nend\n",
         "delta too large"},
    };
    std::string dir = std::string(KAVO_BUILD_DIR) + "/tests-mkmotion-" + std::to_string(getpid());
    for (const Case &c : cases) {
        std::string txt = dir + ".txt";
        FILE *f = std::fopen(txt.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        std::fclose(f);
        std::string out;
        EXPECT_EQ(runTool(std::string(KAVO_BUILD_DIR) + "/tools/mkmotion " + dir + ".viv " + txt, &out), 1) << c.text;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(out.find(".txt:"), std::string::npos) << out; // says where
        std::remove(txt.c_str());
    }
    // The cases share one output name, so a single look after the loop covers them.
    EXPECT_EQ(testbanks::readFile(dir + ".viv").size(), 0u); // nothing written
}

TEST(MotionBank, ViewerDrawsAClip)
{
    std::string png = std::string(KAVO_BUILD_DIR) + "/tests-motionview-" + std::to_string(getpid()) + ".png";
    // Removes a leftover image, so the one read below must come from this run.
    std::remove(png.c_str());
    std::string cmd = std::string(KAVO_BUILD_DIR) + "/tools/motionview " + KAVO_BUILD_DIR +
                      "/data/cmn/be/moai.viv FLRUNA1 " + png + " --frames 4";
    ASSERT_EQ(runTool(cmd), 0);
    std::vector<uint8_t> img = testbanks::readFile(png);
    ASSERT_GT(img.size(), 8u);
    EXPECT_EQ(std::memcmp(img.data(), "\x89PNG", 4), 0);
    std::remove(png.c_str());
}

} // namespace
