// Voices, groups, fades, envelopes, LFOs, effect routes and the library tick.
#include "sound/library/sndvoice.h"

#include "cmn/bytes.h"
#include "sound/library/sndhw.h"
#include "sound/library/sndmix.h"

#include <cmath>
#include <cstring>

// Turns sounds into playing voices and keeps them moving until they end. Starting a sound picks
// the regions that match key and velocity, claims slots, computes rate, volume and sends from the
// voice's fields, and hands them to the output of the same slot number through its hooks. SND_tick
// then steps LFOs, fades and envelopes and pushes what changed. Calls that take a handle go
// through forGroup, which holds the lock, while the slot-level functions and the tick take no lock
// themselves. SND_buildvoicetables has to run first, because the pitch and pan lookups read zeros
// until then.
uint8_t SND_pitchtable[256];
int16_t SND_pantable[128];

namespace {

const int32_t HOLD = 0x7FFFFFFF;

// Grows by 256 per allocation so that the low byte stays free for the slot: serial 0x300 on slot 5
// makes handle 0x305.
int32_t voiceSerial = 0;
uint8_t groupCounter = 0;

int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

SndVoice &voice(int slot) { return SND_lib.voices[slot]; }

SndOutChannel &output(int slot) { return SND_lib.outputs[slot]; }

// The voice of a slot in use, or null.
SndVoice *liveVoice(int slot)
{
    if (slot < 0 || slot >= SND_lib.voiceSlots || SND_lib.voices[slot].state == 0)
        return nullptr;
    return &SND_lib.voices[slot];
}

// Marks a slot free and stamps it with the current tick, by which SND_allocvoices finds the slot
// that has been free longest. The old handle and masterSlot stay in place, so state has to be
// checked before either is believed.
void resetSlot(int slot)
{
    SndVoice &v = voice(slot);
    v.state = 0;
    v.group = 0;
    v.leader = 0;
    v.fading = 0;
    v.age = SND_lib.ticks;
}

// The slot of a valid handle, or -8.
int slotOf(int handle)
{
    if (handle < 0)
        return SND_ERR_BAD;
    int slot = handle & 255;
    if (slot >= SND_lib.voiceSlots)
        return SND_ERR_BAD;
    const SndVoice &v = voice(slot);
    // A handle outlives its voice: once the slot is freed its state is 0, and once it is reused
    // its serial differs, so both tests are needed to refuse a stale handle.
    if (v.state == 0 || v.handle != handle)
        return SND_ERR_BAD;
    return slot;
}

// Runs f on every voice the handle acts on: its own voice outside a group,
// else every active voice of its group. f returns 0 to go on, or a result
// that ends the call. Returns the handle's slot, or what f ended with.
template <typename F> int forGroup(int handle, F f)
{
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    SND_lock();
    int slot = slotOf(handle);
    if (slot < 0) {
        SND_unlock();
        return slot;
    }
    // The group is copied before f runs, because f may stop the voice and resetSlot would clear
    // the field in the middle of the walk.
    int group = voice(slot).group;
    int result = slot;
    if (group == 0) {
        int r = f(slot);
        // A result of 1 means there was nothing to change and becomes 0 for the caller; other
        // non-zero results are returned as they are.
        if (r)
            result = r == 1 ? 0 : r;
    } else {
        for (int s = 0; s < SND_lib.voiceSlots; s++) {
            SndVoice &v = voice(s);
            // Only master slots carry a handle of 0 or more, so a voice of several channels is
            // visited once.
            if (v.state != 0 && v.handle >= 0 && v.group == group) {
                int r = f(s);
                if (r) {
                    result = r == 1 ? 0 : r;
                    break;
                }
            }
        }
    }
    SND_unlock();
    return result;
}

// Envelope point i: ticks and level.
void envelopePoint(const SndVoice &v, int i, int32_t *ticks, int32_t *level)
{
    // A point takes 8 bytes: the ticks in the first four, the level in the next four.
    const uint8_t *p = v.envelope + 8 * i;
    *ticks = (int32_t)bytes::getLE32(p);
    *level = clampi((int32_t)bytes::getLE32(p + 4), 0, 127);
}

// Enters envelope point i: the segment's ticks and the step toward its level.
void enterPoint(SndVoice &v, int i)
{
    int32_t ticks, level;
    envelopePoint(v, i, &ticks, &level);
    v.currentPoint = (int8_t)i;
    // A held segment stays at its level, since SND_tick leaves voices with HOLD ticks alone; only
    // entering another point, as SND_releasevoice does, moves it on.
    if (ticks < 0 || ticks == HOLD) {
        v.segmentTicks = HOLD;
        v.envStep = 0;
        return;
    }
    // A point of 0 ticks is reached at the next tick.
    if (ticks == 0)
        ticks = 1;
    v.segmentTicks = ticks;
    // Levels are 16.16 fixed point. Going from 0 to 127 in 10 ticks steps 8323072 / 10 = 832307 a
    // tick and ends 2 units short; the next segment starts from the level really reached, so the
    // remainders do not add up.
    v.envStep = (int32_t)((((int64_t)level << 16) - v.envLevel) / ticks);
}

// The ratio sent to the output, where 4096 is unchanged speed. Streamed outputs are held to 8192,
// twice the speed, while the voice keeps its uncapped outputRatio.
int capRatio(const SndVoice &v, int slot)
{
    int r = v.outputRatio;
    if ((output(slot).route & SND_ROUTE_STREAMED) && r > 8192)
        r = 8192;
    return r;
}

// An output may leave hooks unset, so each push function tests the table and the entry before
// calling.
void pushRate(int slot)
{
    SndOutChannel &o = output(slot);
    if (o.hooks && o.hooks->rate)
        o.hooks->rate(&o, capRatio(voice(slot), slot));
}

void pushVolume(int slot)
{
    SndOutChannel &o = output(slot);
    if (o.hooks && o.hooks->volume)
        o.hooks->volume(&o, voice(slot).finalVolume);
}

// Hardware outputs get the send computed from the route's levelB, the others the one from levelA.
void pushSend(int slot)
{
    SndOutChannel &o = output(slot);
    const SndVoice &v = voice(slot);
    if (o.hooks && o.hooks->send)
        o.hooks->send(&o, (o.route & SND_ROUTE_HARDWARE) ? v.sendB : v.sendA);
}

void pushPan(int slot)
{
    SndOutChannel &o = output(slot);
    const SndVoice &v = voice(slot);
    if (o.hooks && o.hooks->pan)
        o.hooks->pan(&o, v.azimuth, v.spread);
}

// The next group id: 1..255, skipping ids an active voice holds.
int newGroup()
{
    // 256 tries cover the 255 usable ids plus the wrap through 0, which means "no group". The id
    // is not reserved here: it counts as used only once a voice carries it.
    for (int tries = 0; tries < 256; tries++) {
        groupCounter++;
        if (groupCounter == 0)
            continue;
        bool used = false;
        for (int s = 0; s < SND_lib.voiceSlots && !used; s++)
            used = voice(s).state != 0 && voice(s).group == groupCounter;
        if (!used)
            return groupCounter;
    }
    return 0;
}

// Pushes a set-up voice's state to its output and starts it: 0, or
// negative after freeing the voice when the output could not start it.
int startChannel(int slot)
{
    // The state goes out before the start hook, so that the channel's first samples already have
    // the right rate, pan, volume and sends.
    SND_pushvoice(slot);
    SndOutChannel &o = output(slot);
    if (o.hooks && o.hooks->start && o.hooks->start(&o) < 0) {
        SND_freevoice(slot);
        return SND_ERR_FAIL;
    }
    return 0;
}

// Starts one region on the first route that gives it voices and an output.
int startRegion(int bank, int sound, const SndRegion &r, const SndParams &p, int soundPitch, const uint8_t *image)
{
    int cursor = 0;
    int route;
    while ((route = SND_nextroute(&cursor, r.route, r.channels)) != 0) {
        // Software voices own the slots below softwareVoices and hardware voices the rest, so the
        // route decides which range is searched.
        int first = 0, last = SND_options.softwareVoices;
        if (route & SND_ROUTE_HARDWARE) {
            first = SND_options.softwareVoices;
            last = SND_lib.voiceSlots;
        }
        int handle = SND_allocvoices(r.channels, r.priority, first, last);
        if (handle < 0)
            continue;
        int slot = handle & 255;
        SndVoice &v = voice(slot);
        // The region's pan becomes an angle, with 64 as the centre (0). It is kept apart from the
        // caller's azimuth so that SND_setvoicepan can add it again later.
        v.azimuthOffset = SND_pantable[clampi(r.pan + SND_randomspread(r.randomPan), 0, 127)];
        // Pitch is in cents, 100 a key: key 72 on root key 60 with a fine tune of 5 gives 1205.
        int pitch = (p.key - r.rootKey) * 100 + r.fineTune;
        if (soundPitch)
            pitch += soundPitch;
        if (r.randomPitch)
            pitch += SND_randomspread(r.randomPitch);
        v.basePitch = (int16_t)clampi(pitch, -32768, 32767);
        v.volumeCurve = r.volumeCurve;
        v.bendCurve = r.bendCurve;
        // An LFO of length 0 must become null: SND_tick and the compute functions test only the
        // pointer, and the tick divides by the length.
        v.volumeLfo = r.volumeLfoLength ? r.volumeLfo : nullptr;
        v.pitchLfo = r.pitchLfoLength ? r.pitchLfo : nullptr;
        v.volumeLfoLength = r.volumeLfoLength;
        v.pitchLfoLength = r.pitchLfoLength;
        v.pitchLfoDepth = r.pitchLfoDepth;
        v.volume = p.volume << 16;
        v.fading = 0;
        // Velocity scales the region's level: level 100 at velocity 64 gives 6400 / 127 = 50.
        v.gain = (uint8_t)(clampi(r.level + SND_randomspread(r.randomLevel), 0, 127) * p.velocity / 127);
        v.bendRange = (int16_t)(r.bendRange * 100);
        v.bend = p.bend;
        v.envelope = r.envelope;
        v.envelopePoints = r.envelopePoints;
        // A release point outside the envelope is stored as -1, which makes SND_releasevoice stop
        // the voice at once.
        v.releasePoint = r.releasePoint < r.envelopePoints ? r.releasePoint : -1;
        // The level has to be set before enterPoint, which works out its first step from it.
        v.envLevel = r.envelopeLevel << 16;
        enterPoint(v, 0);
        // A random start phase stays inside its table.
        v.volumeLfoPhase = 0;
        if (r.volumeLfoRandom && v.volumeLfoLength)
            v.volumeLfoPhase = (uint8_t)(SND_random() % r.volumeLfoRandom % v.volumeLfoLength);
        v.pitchLfoPhase = 0;
        if (r.pitchLfoRandom && v.pitchLfoLength)
            v.pitchLfoPhase = (uint8_t)(SND_random() % v.pitchLfoLength);
        v.filterMul = p.filterMul;
        v.pitchMul = (int16_t)p.pitchMul;
        v.cachedRatio = 0;
        v.regionSend = r.send;
        for (int i = 0; i < SND_EFFECTROUTES; i++)
            v.sendLevels[i] = p.send;
        v.sound = (int16_t)sound;
        v.bank = (int16_t)bank;
        v.spread = (int16_t)clampi(p.spread, -16384, 16383);
        // The sum is cut to 16 bits so that angles wrap round: 30000 + 10000 becomes -25536.
        v.azimuth = (int16_t)(uint16_t)(p.azimuth + v.azimuthOffset);
        v.sampleCount = r.sampleCount;
        v.loopEnd = r.loopEnd;
        v.dataRate = r.rate;
        v.channels = r.channels;
        v.backend[0] = p.backend[0];
        v.backend[1] = p.backend[1];
        // These need the fields above in place and must come before startChannel, which pushes
        // their results.
        SND_computepitch(&v);
        SND_computesends(&v);
        SND_computevolume(&v);

        SndChannelSetup setup;
        // Clearing the setup leaves feed null here, as this voice reads its data from the bank's
        // image.
        std::memset(&setup, 0, sizeof setup);
        setup.codec = r.codec;
        setup.channels = r.channels;
        setup.sampleCount = r.sampleCount;
        setup.loopStart = r.loopStart;
        setup.loopEnd = r.loopEnd;
        setup.dataRate = r.rate;
        setup.key = r.start;
        setup.dataEnd = image + SND_lib.banks[bank].size;
        for (int ch = 0; ch < r.channels; ch++) {
            setup.data[ch] = image + r.dataOffset[ch];
            setup.codecTable[ch] = r.codecTable[ch];
            setup.codecTableLength[ch] = r.codecTableLength[ch];
            setup.channelValue[ch] = r.channelValue[ch];
        }
        // A route that cannot open gives its slots back before the next route is tried; otherwise
        // they would stay claimed with nothing playing.
        if (SND_openchannel(slot, route, &setup) < 0) {
            SND_freevoice(slot);
            continue;
        }
        // startChannel has already freed the voice when it fails, so there is nothing to give back
        // here.
        if (startChannel(slot) < 0)
            continue;
        return handle;
    }
    return SND_ERR_NOSLOT;
}

} // namespace

// Starts a voice fed by a stream, trying routes in the same way as startRegion but with no region
// behind it: no LFOs, curves or random spreads. The params pointer must not be null, and the
// started flag and the lock are left to the caller.
int SND_startstreamvoice(const SndStreamVoiceSetup *ss)
{
    const SndParams &p = *ss->params;
    int cursor = 0;
    int route;
    while ((route = SND_nextroute(&cursor, ss->routeFlags, ss->channels)) != 0) {
        int first = 0, last = SND_options.softwareVoices;
        if (route & SND_ROUTE_HARDWARE) {
            first = SND_options.softwareVoices;
            last = SND_lib.voiceSlots;
        }
        // Priority 101 keeps a stream from being displaced, since SND_allocvoices passes over busy
        // voices of 101 and above.
        int handle = SND_allocvoices(ss->channels, 101, first, last);
        if (handle < 0)
            continue;
        int slot = handle & 255;
        SndVoice &v = voice(slot);
        v.azimuthOffset = 0;
        v.basePitch = (int16_t)clampi(ss->pitch, -32768, 32767);
        v.volumeCurve = v.bendCurve = nullptr;
        v.volumeLfo = v.pitchLfo = nullptr;
        v.volumeLfoLength = v.pitchLfoLength = 0;
        v.pitchLfoDepth = 0;
        v.volume = p.volume << 16;
        v.fading = 0;
        v.gain = (uint8_t)clampi(ss->level, 0, 127);
        v.bendRange = (int16_t)(ss->bendRange * 100);
        v.bend = p.bend;
        // A single envelope point entered at full level. With no release point, SND_releasevoice
        // stops a stream voice directly.
        v.envelope = SND_defaultenvelope;
        v.envelopePoints = 1;
        v.releasePoint = -1;
        v.envLevel = 127 << 16;
        enterPoint(v, 0);
        v.volumeLfoPhase = v.pitchLfoPhase = 0;
        v.filterMul = p.filterMul;
        v.pitchMul = (int16_t)p.pitchMul;
        v.cachedRatio = 0;
        v.regionSend = (uint8_t)clampi(ss->send, 0, 127);
        for (int i = 0; i < SND_EFFECTROUTES; i++)
            v.sendLevels[i] = p.send;
        v.sound = -1;
        // With bank -1 the voice matches no real bank number, so SND_stopbankvoices leaves it
        // alone.
        v.bank = -1;
        v.spread = (int16_t)clampi(p.spread, -16384, 16383);
        v.azimuth = p.azimuth;
        v.sampleCount = 0;
        v.loopEnd = -1;
        v.dataRate = ss->rate;
        v.channels = (uint8_t)ss->channels;
        v.backend[0] = p.backend[0];
        v.backend[1] = p.backend[1];
        SND_computepitch(&v);
        SND_computesends(&v);
        SND_computevolume(&v);

        SndChannelSetup setup;
        std::memset(&setup, 0, sizeof setup);
        setup.codec = ss->codec;
        setup.channels = ss->channels;
        setup.sampleCount = 0;
        // There is no fixed length, loop or data pointer: the samples arrive through the feed set
        // below.
        setup.loopStart = setup.loopEnd = -1;
        setup.dataRate = ss->rate;
        for (int ch = 0; ch < ss->channels; ch++) {
            setup.codecTable[ch] = ss->codecTable[ch];
            setup.codecTableLength[ch] = ss->codecTableLength[ch];
            // Each channel has its own angle offset here, which is why the voice's azimuthOffset
            // stays 0.
            setup.azimuthOffset[ch] = ss->azimuthOffset[ch];
        }
        setup.feed = ss->feed;
        if (SND_openchannel(slot, route, &setup) < 0) {
            SND_freevoice(slot);
            continue;
        }
        if (startChannel(slot) < 0)
            continue;
        return handle;
    }
    return SND_ERR_NOSLOT;
}

void SND_buildvoicetables()
{
    // Entry i holds the part above 256 of 256 x 2^((i + 1) / 256); entry 127 is 362 - 256 = 106.
    // The last entry would come out as 256, too big for a byte, so it is set to 255 separately.
    for (int i = 0; i < 255; i++)
        SND_pitchtable[i] = (uint8_t)((int)std::floor(256.0 * std::pow(2.0, (i + 1) / 256.0)) - 256);
    SND_pitchtable[255] = 255;
    const double quarter = 1.5707963267948966;
    for (int p = 0; p < 128; p++) {
        // The halves use different divisors so that both ends are exact in 16 bits: 0 gives
        // -16384, 64 gives 0 and 127 gives 16383.
        double a = p < 64 ? 16384.0 * std::sin(quarter * (p - 64) / 64.0) : 16383.0 * std::sin(quarter * (p - 64) / 63.0);
        SND_pantable[p] = (int16_t)std::lround(a);
    }
}

// Converts cents to a ratio where 4096 is 1.0. Whole octaves are doubled or halved first, leaving
// -1199..1199 for the table. The work is in 64 bits because a pitch of 32767 cents is 27 octaves
// up, far past an int before the final limit.
int SND_ratio(int cents)
{
    int64_t r = 4096;
    while (cents >= 1200) {
        r *= 2;
        cents -= 1200;
    }
    while (cents < -1199) {
        r /= 2;
        cents += 1200;
    }
    // 13981 / 65536 is about 256 / 1200, turning cents into 1/256 octaves. 700 cents gives index
    // 149, whose entry is 128, so the result is 4096 x 384 / 256 = 6144, or 1.5.
    int index = (int)(((int64_t)cents * 13981) >> 16);
    // The shift rounds down, so -1199 cents gives -256 and has to be brought back to -255.
    index = clampi(index, -255, 255);
    if (index >= 0)
        r = r * (256 + SND_pitchtable[index]) / 256;
    else
        r = r * (256 + SND_pitchtable[256 + index]) / 512;
    return r > 0x7FFFFFFF ? 0x7FFFFFFF : (int)r;
}

// A cachedRatio of 0 means out of date. Whoever changes the bend or the LFO phase must zero it
// first, or the old pitch is kept; a change of pitchMul alone needs only the multiplication at the
// end.
void SND_computepitch(SndVoice *v)
{
    if (v->cachedRatio == 0) {
        int cents = v->basePitch;
        int b = v->bendCurve ? v->bendCurve[v->bend & 127] : v->bend;
        // Bend 64 is the centre. With a range of 200 cents, bend 0 gives -200 and bend 127 gives
        // 200 x 63 / 64 = 196.
        cents += v->bendRange * (b - 64) / 64;
        if (v->pitchLfo)
            cents += v->pitchLfoDepth * (v->pitchLfo[v->pitchLfoPhase] - 64) / 64;
        int r = SND_ratio(cents);
        // The lower limit of 1 keeps a very low pitch from looking like an out-of-date cache.
        v->cachedRatio = (uint16_t)clampi(r, 1, 65535);
    }
    // pitchMul is also in 1/4096 units: a ratio of 8192 with a pitchMul of 2048 gives 4096.
    int64_t out = ((int64_t)v->pitchMul * v->cachedRatio) >> 12;
    v->outputRatio = (uint16_t)(out < 0 ? 0 : out > 65535 ? 65535 : out);
}

void SND_computevolume(SndVoice *v)
{
    int64_t vol = clampi(v->volume >> 16, 0, 127);
    int64_t env = clampi(v->envLevel >> 16, 0, 127);
    // 2048383 is 127 cubed, so four factors of 127 give 127 again, and a volume of 64 with the
    // others at 127 gives 64.
    int final = (int)(vol * env * v->gain * SND_lib.master / 2048383);
    // The LFO scales the product: a table value of 64 turns 100 into 50. The curve comes last and
    // so sees the volume with the LFO in it.
    if (v->volumeLfo)
        final = clampi(v->volumeLfo[v->volumeLfoPhase], 0, 127) * final / 127;
    if (v->volumeCurve)
        final = v->volumeCurve[clampi(final, 0, 127)];
    v->finalVolume = (int8_t)clampi(final, 0, 127);
}

void SND_computesends(SndVoice *v)
{
    const SndEffectRoute &r = SND_lib.routes[0];
    // The shift stands in for a division by 127 squared, so three full levels of 127 give 125
    // rather than 127.
    v->sendA = (uint8_t)clampi((v->sendLevels[0] * v->regionSend * r.levelA) >> 14, 0, 127);
    v->sendB = (uint8_t)clampi((v->sendLevels[0] * v->regionSend * r.levelB) >> 14, 0, 127);
}

void SND_pushvoice(int slot)
{
    pushRate(slot);
    SndOutChannel &o = output(slot);
    if (o.hooks && o.hooks->filter)
        o.hooks->filter(&o, voice(slot).filterMul);
    pushPan(slot);
    pushVolume(slot);
    pushSend(slot);
    if (o.hooks && o.hooks->backend1)
        o.hooks->backend1(&o, voice(slot).backend[0]);
    if (o.hooks && o.hooks->backend2)
        o.hooks->backend2(&o, voice(slot).backend[1]);
}

// Claims n slots in first..last - 1 and returns the handle of their master, or an error. Free
// slots are taken first, the longest free before the others; then busy ones, lowest priority first
// and oldest among equals.
int SND_allocvoices(int n, int priority, int first, int last)
{
    voiceSerial += 256;
    if (voiceSerial < 0)
        voiceSerial = 0;
    // Both chosen and a voice's channelSlots have room for four.
    if (n < 1 || n > 4)
        return SND_ERR_NOSLOT;
    int chosen[4];
    int count = 0;
    // Chosen slots keep their old state until the end, so without this test the same slot would be
    // picked again.
    auto taken = [&](int s) {
        for (int i = 0; i < count; i++)
            if (chosen[i] == s)
                return true;
        return false;
    };
    while (count < n) {
        int best = -1;
        for (int s = first; s < last; s++) {
            if (voice(s).state != 0 || taken(s))
                continue;
            if (best < 0 || voice(s).age < voice(best).age)
                best = s;
        }
        if (best < 0)
            break;
        chosen[count++] = best;
    }
    while (count < n) {
        int best = -1;
        for (int s = first; s < last; s++) {
            const SndVoice &v = voice(s);
            if (taken(s) || v.priority >= 101)
                continue;
            if (best < 0 || v.priority < voice(best).priority ||
                (v.priority == voice(best).priority && v.age < voice(best).age))
                best = s;
        }
        if (best < 0)
            return SND_ERR_NOSLOT;
        chosen[count++] = best;
    }
    // Sorting makes the lowest slot the master and keeps channels in slot order: 7 and 3 become 3
    // and 7, with 3 as master.
    for (int i = 1; i < count; i++)
        for (int j = i; j > 0 && chosen[j] < chosen[j - 1]; j--) {
            int t = chosen[j];
            chosen[j] = chosen[j - 1];
            chosen[j - 1] = t;
        }
    for (int i = 0; i < count; i++)
        if (voice(chosen[i]).state != 0)
            SND_stopone(chosen[i]);
    int master = chosen[0];
    for (int i = 0; i < count; i++) {
        SndVoice &v = voice(chosen[i]);
        v.state = 1;
        v.age = SND_lib.ticks;
        v.priority = (uint8_t)priority;
        v.group = 0;
        v.leader = 0;
        v.fading = 0;
        v.channels = (uint8_t)count;
        if (i == 0) {
            v.handle = voiceSerial | master;
            v.masterSlot = -1;
            for (int k = 0; k < 4; k++)
                v.channelSlots[k] = (int16_t)(k < count ? chosen[k] : -1);
        } else {
            // Other channels have no handle of their own; -1 hides them from walks over voices,
            // and masterSlot leads back to the voice.
            v.handle = -1;
            v.masterSlot = (int16_t)master;
            for (int k = 0; k < 4; k++)
                v.channelSlots[k] = -1;
        }
    }
    return voiceSerial | master;
}

// Frees a voice and its other channels, with care for groups: the leader's slot is kept while
// other members play, because its handle is the one SND_playsound returned for the group.
void SND_freevoice(int slot)
{
    SndVoice *live = liveVoice(slot);
    if (!live)
        return;
    SndVoice &v = *live;
    if (v.masterSlot >= 0) {
        resetSlot(slot);
        return;
    }
    for (int k = 1; k < 4; k++) {
        int s = v.channelSlots[k];
        // The masterSlot test makes sure the slot still belongs to this voice before it is
        // cleared.
        if (s >= 0 && s < SND_lib.voiceSlots && voice(s).masterSlot == slot && voice(s).state != 0)
            resetSlot(s);
    }
    if (v.group == 0) {
        resetSlot(slot);
        return;
    }
    int g = v.group, count = 0, leader = -1;
    for (int s = 0; s < SND_lib.voiceSlots; s++) {
        const SndVoice &o = voice(s);
        // The count includes the voice being freed, so 1 means it is the last of its group.
        if (o.state != 0 && o.handle >= 0 && o.group == g) {
            count++;
            if (o.leader)
                leader = s;
        }
    }
    if (count <= 1) {
        resetSlot(slot);
        return;
    }
    if (v.leader) {
        // State 2 is a leader whose sound is over but whose handle still reaches the group. A
        // second call on it clears the slot.
        if (v.state == 1)
            v.state = 2;
        else
            resetSlot(slot);
        return;
    }
    // A count of 2 here is this voice and the kept leader; with no member left to reach, the
    // leader goes too.
    if (leader >= 0 && voice(leader).state == 2 && count == 2)
        resetSlot(leader);
    resetSlot(slot);
}

// Ends a voice from its master slot, first stopping the other channels in the mixer while the
// voice still owns their slots. Calls for a slot that is not a master do nothing.
void SND_endvoice(int slot)
{
    SndVoice *live = liveVoice(slot);
    if (!live || live->masterSlot >= 0)
        return;
    SndVoice &v = *live;
    for (int k = 1; k < 4; k++)
        if (v.channelSlots[k] >= 0)
            SND_mixstopchannel(v.channelSlots[k]);
    SND_freevoice(slot);
}

// Stops the whole voice a slot belongs to; a secondary channel passes the call to its master. A
// kept leader in state 2 has no sound to fade, so it is freed directly.
void SND_stopone(int slot)
{
    SndVoice *live = liveVoice(slot);
    if (!live)
        return;
    SndVoice &v = *live;
    if (v.masterSlot >= 0) {
        SND_stopone(v.masterSlot);
        return;
    }
    SndOutChannel &o = output(slot);
    if (v.state == 1 && o.hooks && o.hooks->stop)
        o.hooks->stop(&o); // fades the channels out and frees the slot
    else
        SND_freevoice(slot);
}

void SND_stopbankvoices(int bank)
{
    for (int s = 0; s < SND_lib.voiceSlots; s++) {
        const SndVoice &v = voice(s);
        if (v.state != 0 && v.handle >= 0 && v.bank == bank)
            SND_stopone(s);
    }
}

// Starts every region that matches key and velocity and joins the voices into a group. If one
// region cannot start, those already started are stopped and its error is returned. The result is
// the handle of the last voice started.
int SND_playsound(int bank, int sound, const SndParams *params)
{
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    SndParams defaults;
    if (!params) {
        SND_initparams(&defaults);
        params = &defaults;
    }
    SND_lock();
    SndCursor c;
    if (SND_checkbank(bank) != 0 || !SND_slotsound(bank, sound, &c)) {
        SND_unlock();
        return SND_ERR_BAD;
    }
    const uint8_t *image = SND_lib.banks[bank].image;
    int group = newGroup();
    int started[64];
    int count = 0;
    int soundPitch = 0;
    bool first = true, matched = false;
    SndRegion r;
    for (;;) {
        // A negative result ends the list without a region; 0 means this region is valid but is
        // the last, so it is still played before the loop ends.
        int more = SND_parseregion(&c, &r);
        if (more < 0)
            break;
        if (first) {
            // Drawn once, from the first region, so that all layers of the sound are detuned by
            // the same amount.
            if (r.soundRandomPitch)
                soundPitch = SND_randomspread(r.soundRandomPitch);
            first = false;
        }
        if (params->key >= r.lowKey && params->key <= r.highKey && params->velocity >= r.lowVelocity &&
            params->velocity <= r.highVelocity) {
            matched = true;
            int h = startRegion(bank, sound, r, *params, soundPitch, image);
            if (h < 0) {
                for (int i = 0; i < count; i++)
                    if (slotOf(started[i]) >= 0)
                        SND_stopone(started[i] & 255);
                SND_unlock();
                return h;
            }
            if (count < 64)
                started[count++] = h;
        }
        if (more == 0)
            break;
    }
    if (!matched || count == 0) {
        SND_unlock();
        return SND_ERR_NOSLOT;
    }
    int last = started[count - 1];
    int alive[64];
    int n = 0;
    for (int i = 0; i < count; i++)
        if (slotOf(started[i]) >= 0)
            alive[n++] = started[i] & 255;
    // A lone voice needs no group, and forGroup then acts on it directly.
    if (n == 1) {
        voice(alive[0]).group = 0;
        voice(alive[0]).leader = 0;
    } else {
        for (int i = 0; i < n; i++) {
            voice(alive[i]).group = (uint8_t)group;
            voice(alive[i]).leader = i == n - 1;
        }
    }
    SND_unlock();
    return last;
}

int SND_stopvoice(int handle)
{
    return forGroup(handle, [](int s) {
        SND_stopone(s);
        return 0;
    });
}

int SND_setvoicevolume(int handle, int volume)
{
    volume = clampi(volume, 0, 127);
    return forGroup(handle, [volume](int s) {
        SndVoice &v = voice(s);
        // Setting a volume cancels a running fade, even when the volume is already the one asked
        // for.
        v.fading = 0;
        if (v.volume == volume << 16)
            return 1;
        v.volume = volume << 16;
        SND_computevolume(&v);
        pushVolume(s);
        return 0;
    });
}

// Fades to a target in -127..127 over the given ticks, at least 1. A negative target fades out and
// ends the voice, because SND_tick stops it once its volume falls below 0; a target of 0 leaves it
// running silently.
int SND_fadevoice(int handle, int ticks, int target)
{
    if (ticks <= 0)
        ticks = 1;
    return forGroup(handle, [ticks, target](int s) {
        SndVoice &v = voice(s);
        int64_t t = (int64_t)clampi(target, -127, 127) << 16;
        v.fadeTarget = (int32_t)t;
        // In 16.16: from 100 to 0 in 50 ticks is -131072, or -2 a tick. Division drops the
        // remainder, and SND_tick settles on the exact target.
        v.fadeStep = (int32_t)((t - v.volume) / ticks);
        v.fading = 1;
        return 0;
    });
}

int SND_setvoicebend(int handle, int bend)
{
    bend = clampi(bend, 0, 127);
    return forGroup(handle, [bend](int s) {
        SndVoice &v = voice(s);
        if (v.bend == bend || v.bendRange == 0)
            return 1;
        v.bend = (uint8_t)bend;
        v.cachedRatio = 0;
        SND_computepitch(&v);
        pushRate(s);
        return 0;
    });
}

int SND_setvoicepan(int handle, int azimuth, int spread)
{
    spread = clampi(spread, -16384, 16383);
    return forGroup(handle, [azimuth, spread](int s) {
        SndVoice &v = voice(s);
        v.spread = (int16_t)spread;
        v.azimuth = (int16_t)(uint16_t)(azimuth + v.azimuthOffset);
        pushPan(s);
        return 0;
    });
}

int SND_releasevoice(int handle)
{
    return forGroup(handle, [](int s) {
        SndVoice &v = voice(s);
        if (v.releasePoint < 0)
            SND_stopone(s);
        else if (v.state == 1 && v.currentPoint < v.releasePoint)
            enterPoint(v, v.releasePoint);
        return 0;
    });
}

int SND_setvoicesend(int handle, int route, int level)
{
    if (route < 0 || route >= SND_EFFECTROUTES)
        return SND_ERR_BAD;
    level = clampi(level, 0, 127);
    return forGroup(handle, [route, level](int s) {
        SndVoice &v = voice(s);
        v.sendLevels[route] = (uint8_t)level;
        SND_computesends(&v);
        pushSend(s);
        return 0;
    });
}

void (*SND_effecthook)(int environment, int param1, int param2) = nullptr;

// The low three bits choose the route and the upper five what to set, with none meaning all: 0x11
// sets levelA of route 1 and calls the effect hook. The hook runs with the lock held.
int SND_setroute(int routeAndFlags, int level, int environment, int param1, int param2)
{
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    int r = routeAndFlags & 7;
    int what = routeAndFlags & 0xF8;
    if (what == 0)
        what = 0xF8;
    SND_lock();
    SndEffectRoute &route = SND_lib.routes[r];
    route.environment = environment;
    route.param1 = param1;
    route.param2 = param2;
    if ((what & 0x10) && SND_effecthook)
        SND_effecthook(environment, param1, param2);
    // Environment 0 turns the route off, whatever level is given.
    int l = environment == 0 ? 0 : clampi(level, 0, 127);
    if (what & 0x10)
        route.levelA = (uint8_t)l;
    if (what & 0x80)
        route.levelB = (uint8_t)l;
    // Sends are stored per voice, so playing voices must be recomputed for the new level to be
    // heard.
    for (int s = 0; s < SND_lib.voiceSlots; s++) {
        SndVoice &v = voice(s);
        if (v.state == 1 && v.handle >= 0) {
            SND_computesends(&v);
            pushSend(s);
        }
    }
    SND_unlock();
    return 0;
}

int SND_stopallvoices()
{
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    SND_lock();
    for (int s = 0; s < SND_lib.voiceSlots; s++)
        if (voice(s).state != 0 && voice(s).masterSlot < 0)
            SND_stopone(s);
    // Kept leaders of groups whose voices are gone.
    for (int s = 0; s < SND_lib.voiceSlots; s++)
        if (voice(s).state != 0)
            resetSlot(s);
    SND_unlock();
    return 0;
}

int SND_voicegone(int handle)
{
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    SND_lock();
    // A leader kept in state 2 still counts as present, so the handle of a group is not reported
    // gone while other members play.
    int r = slotOf(handle) < 0 ? 1 : 0;
    SND_unlock();
    return r;
}

int SND_masterslot(int slot)
{
    if (slot < 0 || slot >= SND_lib.voiceSlots)
        return slot;
    int m = voice(slot).masterSlot;
    return m >= 0 ? m : slot;
}

int SND_channelindex(int slot)
{
    int m = SND_masterslot(slot);
    if (m == slot)
        return 0;
    for (int k = 1; k < 4; k++)
        if (voice(m).channelSlots[k] == slot)
            return k;
    return 0;
}

// Returns the index of the highest slot number, not the slot itself: 3, 7, -1, -1 gives 1. Unused
// entries of -1 lose to any real slot.
int SND_leadchannel(const int16_t *slots, int n)
{
    int best = 0;
    for (int i = 1; i < n; i++)
        if (slots[i] > slots[best])
            best = i;
    return best;
}

// Advances the library by one tick. Hooks run before the voices, and volume is computed once per
// voice, after LFO, fade and envelope have all moved.
void SND_tick()
{
    SND_lib.ticks++;
    for (int i = 0; i < SND_lib.tickHookCount; i++)
        SND_lib.tickHooks[i]();
    for (int s = 0; s < SND_lib.voiceSlots; s++) {
        SndVoice &v = voice(s);
        // Skips free slots, kept leaders and secondary channels; a voice is stepped through its
        // master.
        if (v.state != 1 || v.handle < 0)
            continue;
        bool changed = false;
        if (v.pitchLfo) {
            v.pitchLfoPhase = (uint8_t)((v.pitchLfoPhase + 1) % v.pitchLfoLength);
            v.cachedRatio = 0;
            SND_computepitch(&v);
            pushRate(s);
        }
        if (v.volumeLfo) {
            v.volumeLfoPhase = (uint8_t)((v.volumeLfoPhase + 1) % v.volumeLfoLength);
            changed = true;
        }
        if (v.fading) {
            int64_t vol = (int64_t)v.volume + v.fadeStep;
            // The comparison follows the sign of the step, so a fade that would overshoot lands
            // exactly on its target.
            if ((v.fadeStep >= 0 && vol >= v.fadeTarget) || (v.fadeStep < 0 && vol <= v.fadeTarget)) {
                vol = v.fadeTarget;
                v.fading = 0;
            }
            v.volume = (int32_t)vol;
            changed = true;
            if (v.volume < 0) {
                SND_stopone(s);
                // Once stopped, the slot may already be free, so the rest of the step must not
                // touch it.
                continue;
            }
        }
        if (v.segmentTicks != HOLD) {
            v.segmentTicks--;
            v.envLevel += v.envStep;
            changed = true;
            if (v.segmentTicks <= 0) {
                int next = v.currentPoint + 1;
                // Running past the last point ends the voice.
                if (next >= v.envelopePoints) {
                    SND_stopone(s);
                    continue;
                }
                enterPoint(v, next);
            }
        }
        if (changed) {
            SND_computevolume(&v);
            pushVolume(s);
        }
    }
}

int SND_openchannel(int slot, int route, const SndChannelSetup *setup)
{
    SndOutChannel &o = output(slot);
    // Clearing the output drops the hooks of the slot's previous user, which could otherwise be
    // called for the new voice.
    std::memset(&o, 0, sizeof o);
    o.route = (uint16_t)route;
    o.channels = (uint8_t)setup->channels;
    if (route & SND_ROUTE_SOFTWARE)
        return SND_mixopen(&o, slot, setup);
    if (route & SND_ROUTE_HARDWARE)
        return SND_hwopen(&o, slot, setup);
    return SND_ERR_FAIL;
}
