// The crowd-model player.
#include "sound/library/crd.h"

#include "cmn/bytes.h"
#include "sound/library/snd.h"
#include "sound/library/sndvoice.h"

#include <climits>
#include <cstring>

namespace {

// Plays a crowd as layered voices whose volume and bend follow one wandering level. CRD_load
// checks an image, copies its numbers and registers the tick; CRD_start opens the voices and
// enters the start state; from then on each tick moves the level, blends it with the outside
// control and sends the layers' curve values to the voices. The player's state is 0 unloaded, 1
// loaded and 2 playing, and calls made in the wrong state return an error. Changes are made under
// the sound lock because the mixer runs the tick.
struct Model {
    int startState, weightPercent;
    int lowBase, lowSpread, highBase, highSpread;
    // Durations in ticks, while the bases and spreads above are levels 0..511.
    int32_t fallBase, fallSpread, riseBase, riseSpread;
    int8_t layers[CRD_LAYERS];
    struct State {
        bool defined;
        int oneShot;
        int rise, cap;
        // riseStep is a 16.16 level change per tick; fallTime is scaled to ticks in walkStep.
        int32_t riseStep, fallTime;
    } states[CRD_STATES];
    // Both curve sets point into the loaded image, which must therefore stay in memory until
    // CRD_unload. They are indexed by the position 0..511 and are null for an unused layer.
    const int8_t *volume[CRD_LAYERS];
    const int8_t *bend[CRD_LAYERS];
};

Model model;
CrdPlayer player = {0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {}, 0, {}, {}};

int clampi(int64_t v, int64_t lo, int64_t hi) { return (int)(v < lo ? lo : v > hi ? hi : v); }

// The spread comes from the file, so it is bounded before it reaches the generator.
int rnd(int spread) { return SND_randomspread(clampi(spread, 0, 65536)); }
int drawLevel(int base, int spread) { return clampi((int64_t)base + rnd(spread), 0, 511); }
// Never below 1, because walkStep divides by it.
int32_t drawTime(int32_t base, int32_t spread) { return clampi((int64_t)base + rnd(spread), 1, 0x7FFFFFFF); }

// Has no size checks of its own: CRD_resolve must have accepted the image first.
void parse(const uint8_t *p)
{
    model.startState = (int8_t)p[6];
    model.weightPercent = clampi((int8_t)p[7], 0, 100);
    model.lowBase = (int16_t)bytes::getLE16(p + 8);
    model.lowSpread = (int16_t)bytes::getLE16(p + 10);
    model.fallBase = (int32_t)bytes::getLE32(p + 12);
    model.fallSpread = (int32_t)bytes::getLE32(p + 16);
    model.highBase = (int16_t)bytes::getLE16(p + 20);
    model.highSpread = (int16_t)bytes::getLE16(p + 22);
    model.riseBase = (int32_t)bytes::getLE32(p + 24);
    model.riseSpread = (int32_t)bytes::getLE32(p + 28);
    for (int i = 0; i < CRD_LAYERS; i++)
        model.layers[i] = (int8_t)p[32 + i];
    for (int s = 0; s < CRD_STATES; s++) {
        const uint8_t *r = p + 40 + 16 * s;
        Model::State &st = model.states[s];
        st.defined = r[0] != 0;
        st.oneShot = (int8_t)r[1];
        st.rise = (int16_t)bytes::getLE16(r + 4);
        st.cap = (int16_t)bytes::getLE16(r + 6);
        st.riseStep = (int32_t)bytes::getLE32(r + 8);
        st.fallTime = (int32_t)bytes::getLE32(r + 12);
    }
}

// Moves the 16.16 level one tick. Phase 0 climbs to the target CRD_setState gave, phase 1 falls
// from there at the state's own pace, and then phases 2 and 3 alternate between random highs and
// lows until the next state. Each phase ends by landing exactly on its target and drawing the
// next.
void walkStep()
{
    CrdPlayer &p = player;
    switch (p.phase) {
    case 0:
        p.walk = clampi((int64_t)p.walk + p.step, INT32_MIN, INT32_MAX);
        if (p.walk < p.target)
            return;
        {
            p.walk = p.target;
            int32_t low = drawLevel(model.lowBase, model.lowSpread) << 16;
            // A fallTime of 131072 gives 131072 * 33 >> 16 = 66 ticks; falling from 300 to 102
            // then takes 3 levels a tick.
            int64_t fall = (int64_t)model.states[p.crowdState].fallTime * 33 >> 16;
            int32_t n = fall < 1 ? 1 : fall > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)fall;
            // The step is at least 1 so that the fall ends. A low that is not below the level
            // gives step 0, and the next tick lands on it at once.
            p.step = low < p.walk ? (int32_t)((p.walk - low) / n > 1 ? (p.walk - low) / n : 1) : 0;
            p.target = low;
            p.phase = 1;
        }
        return;
    case 1:
    case 3:
        p.walk = clampi((int64_t)p.walk - p.step, INT32_MIN, INT32_MAX);
        if (p.walk > p.target)
            return;
        {
            p.walk = p.target;
            p.target = drawLevel(model.highBase, model.highSpread) << 16;
            // Climbing from 100 to 200 in a drawn time of 50 ticks gives a step of 2 << 16, two
            // levels a tick.
            p.step = (p.target - p.walk) / drawTime(model.riseBase, model.riseSpread);
            p.phase = 2;
        }
        return;
    default:
        p.walk = clampi((int64_t)p.walk + p.step, INT32_MIN, INT32_MAX);
        if (p.walk < p.target)
            return;
        {
            p.walk = p.target;
            p.target = drawLevel(model.lowBase, model.lowSpread) << 16;
            p.step = (p.walk - p.target) / drawTime(model.fallBase, model.fallSpread);
            p.phase = 3;
        }
        return;
    }
}

void apply()
{
    CrdPlayer &p = player;
    int walk = clampi(p.walk >> 16, 0, 511);
    // The weight is the control's share out of 512. With weight 256, control 400 and walk 200 the
    // position is (256 * 400 + 256 * 200) >> 9 = 300.
    p.position = clampi(((int64_t)p.weight * p.control + (int64_t)(512 - p.weight) * walk) >> 9, 0, 511);
    for (int i = 0; i < p.updated; i++) {
        if (p.voices[i] < 0 || !model.volume[i])
            continue;
        int bend = clampi(model.bend[i][p.position], 0, 127);
        // The shift removes the 16 fraction bits and divides by 128, so a full curve value of 127
        // at full volume gives 126.
        int volume = clampi((int64_t)clampi(model.volume[i][p.position], 0, 127) * p.volume >> 23, 0, 127);
        // Only changed values are sent to the library.
        if (bend != p.sentBend[i]) {
            SND_setvoicebend(p.voices[i], bend);
            p.sentBend[i] = bend;
        }
        if (volume != p.sentVolume[i]) {
            SND_setvoicevolume(p.voices[i], volume);
            p.sentVolume[i] = volume;
        }
    }
}

void tick()
{
    CrdPlayer &p = player;
    if (p.state != 2)
        return;
    // The control glides by at most 4 a tick and never passes its target: from 0 to 10 it goes 4,
    // 8, 10.
    if (p.control < p.controlTarget)
        p.control = p.control + 4 < p.controlTarget ? p.control + 4 : p.controlTarget;
    else if (p.control > p.controlTarget)
        p.control = p.control - 4 > p.controlTarget ? p.control - 4 : p.controlTarget;
    walkStep();
    apply();
}

// The caller holds the sound lock. The slots are set to -1 so that a stopped voice is not
// addressed again.
void stopVoices()
{
    for (int &v : player.voices) {
        if (v >= 0)
            SND_stopvoice(v);
        v = -1;
    }
}

} // namespace

int CRD_resolve(const void *image, size_t size, const int8_t *volume[CRD_LAYERS], const int8_t *bend[CRD_LAYERS])
{
    const uint8_t *p = static_cast<const uint8_t *>(image);
    if (!p || size < CRD_HEADER)
        return CRD_ERR_BAD;
    if (std::memcmp(p, "CRDl", 4))
        return CRD_ERR_MAGIC;
    if (p[4] != 2)
        return CRD_ERR_VERSION;
    for (int i = 0; i < CRD_LAYERS; i++) {
        volume[i] = bend[i] = nullptr;
        if ((int8_t)p[32 + i] < 0)
            continue;
        for (int k = 0; k < 2; k++) {
            size_t field = (size_t)(296 + 32 * k + 4 * i);
            // Each offset counts from its own field, not from the start of the image. The bend
            // field of layer 2 lies at 296 + 32 + 8 = 336, so a value of 100 there means byte 436.
            // The sum is 64-bit and the whole curve must lie between the header and the image's
            // end.
            int64_t at = (int64_t)field + (int32_t)bytes::getLE32(p + field);
            if (at < CRD_HEADER || at + CRD_CURVE > (int64_t)size)
                return CRD_ERR_BAD;
            (k ? bend : volume)[i] = reinterpret_cast<const int8_t *>(p + at);
        }
    }
    return 0;
}

int CRD_load(int bank, const void *image, size_t size)
{
    if (!SND_isstarted())
        return CRD_ERR_NOTSTARTED;
    if (player.state != 0)
        return CRD_ERR_LOADED;
    const int8_t *volume[CRD_LAYERS], *bend[CRD_LAYERS];
    // Resolved into local arrays first, so a bad image leaves the model untouched.
    int r = CRD_resolve(image, size, volume, bend);
    if (r < 0)
        return r;
    SND_lock();
    parse(static_cast<const uint8_t *>(image));
    std::memcpy(model.volume, volume, sizeof volume);
    std::memcpy(model.bend, bend, sizeof bend);
    player = CrdPlayer{};
    player.bank = bank;
    // Percent to a share of 512: 50 becomes 256.
    player.weight = model.weightPercent * 512 / 100;
    for (int i = 0; i < CRD_LAYERS; i++)
        player.voices[i] = -1;
    player.volume = 127 << 16;
    r = SND_addtick(tick);
    // Only a registered tick makes the player count as loaded.
    if (r >= 0)
        player.state = 1;
    SND_unlock();
    return r < 0 ? r : 0;
}

int CRD_start(int volume)
{
    if (player.state != 1)
        return CRD_ERR_LOADED;
    SND_lock();
    CrdPlayer &p = player;
    p.phase = 1;
    p.walk = p.target = p.step = 0;
    p.control = 0;
    if (volume >= 0 && volume <= 127)
        p.volume = volume << 16;
    p.updated = 0;
    for (int i = 0; i < CRD_LAYERS; i++) {
        p.voices[i] = -1;
        // 255 lies outside 0..127, so the first tick sends both values whatever they are.
        p.sentVolume[i] = p.sentBend[i] = 255;
        if (model.layers[i] < 0)
            continue;
        SndParams params;
        SND_initparams(&params);
        // Voices start silent; the first tick gives them their real volume.
        params.volume = 0;
        int v = SND_playsound(p.bank, model.layers[i], &params);
        if (v >= 0) {
            p.voices[i] = v;
            p.updated = i + 1;
        }
    }
    p.state = 2;
    SND_unlock();
    // Called after state 2 is set, which CRD_setState requires, and outside the lock, which it
    // takes itself. If the start state is undefined, the level simply begins wandering from 0.
    CRD_setState(model.startState);
    return 0;
}

int CRD_setState(int index)
{
    if (player.state != 2)
        return CRD_ERR_LOADED;
    if (index < 0 || index >= CRD_STATES || !model.states[index].defined)
        return CRD_ERR_BAD;
    SND_lock();
    const Model::State &st = model.states[index];
    CrdPlayer &p = player;
    int cap = clampi(st.cap, 0, 511);
    // A level already at the cap or above keeps its course, though the one-shot below still plays.
    // Otherwise, at level 100 with rise 150 and cap 200, the target is 200.
    if ((p.walk >> 16) < cap) {
        p.target = clampi((int64_t)(p.walk >> 16) + st.rise, 0, cap) << 16;
        // At least 1, or the climb would never reach its target.
        p.step = st.riseStep > 0 ? st.riseStep : 1;
        p.phase = 0;
        p.crowdState = index;
    }
    if (st.oneShot >= 0) {
        SndParams params;
        SND_initparams(&params);
        params.volume = (uint8_t)clampi(p.volume >> 16, 0, 127);
        SND_playsound(p.bank, st.oneShot, &params);
    }
    SND_unlock();
    return 0;
}

int CRD_setControl(int level)
{
    if (level < 0 || level > 511)
        return CRD_ERR_BAD;
    // The mixer's tick reads both under the sound lock.
    SND_lock();
    // Sets only the target; the tick glides towards it.
    player.controlTarget = level;
    SND_unlock();
    return 0;
}

int CRD_setVolume(int volume)
{
    if (volume < 0 || volume > 127)
        return CRD_ERR_BAD;
    SND_lock();
    player.volume = volume << 16;
    SND_unlock();
    return 0;
}

int CRD_stop()
{
    if (player.state != 2)
        return CRD_ERR_LOADED;
    SND_lock();
    stopVoices();
    // The model and the tick stay in place, so CRD_start can follow without another load.
    player.state = 1;
    SND_unlock();
    return 0;
}

int CRD_unload()
{
    if (player.state == 0)
        return CRD_ERR_LOADED;
    if (player.state == 2)
        CRD_stop();
    SND_lock();
    SND_removetick(tick);
    player.state = 0;
    SND_unlock();
    return 0;
}

// This is the live player, which the mixer's tick keeps changing, so related fields read without
// the sound lock may not belong to the same tick.
const CrdPlayer *CRD_player() { return &player; }
