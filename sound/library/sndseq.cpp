// The sequence player: note sequences on the sounds of a bank.
#include "sound/library/sndseq.h"

#include "sound/library/snd.h"
#include "sound/library/sndvoice.h"

#include <cstring>

namespace {

// Steps up to 16 event lists through time and turns their notes into library voices. Once
// SND_initsequencer has hooked tick() into the library, each tick moves a running fade on and
// calls step() as often as the tempo asks; step() runs events through runEvent() until one carries
// a delay. Channel settings sit packed in the sequence, while one note table shared by all
// sequences ties a voice to its slot, channel and key, so that later events can reach it. The
// public calls that change this state do so under SND_lock.
SndSequence sequences[SND_SEQUENCES];
SndSeqNote notes[SND_SEQNOTES];
// Entry taken last; the search for a free one starts just behind it.
int noteCursor = 0;
// Steps of 32 leave the low five bits to the slot and the clear bit 4: the first two sequences get
// 32 | 0 = 32 and, while that one plays, 64 | 1 = 65. clearAll() does not reset it, so handles
// from before a new init do not match.
int32_t serial = 0;
bool installed = false;

constexpr uint32_t VOLUME_SHIFT = 10, BEND_SHIFT = 17, PROGRAM_SHIFT = 24;

int channelPan(uint32_t w) { return (int)(w & 0x3FF); }
int channelVolume(uint32_t w) { return (int)((w >> VOLUME_SHIFT) & 0x7F); }
int channelBend(uint32_t w) { return (int)((w >> BEND_SHIFT) & 0x7F); }
int channelProgram(uint32_t w) { return (int)(w >> PROGRAM_SHIFT); }

// The masks keep an oversized value from spilling into the neighbouring field. A change to one
// field rebuilds the word from the other three.
uint32_t channelWord(int pan, int volume, int bend, int program)
{
    return ((uint32_t)pan & 0x3FF) | ((uint32_t)volume & 0x7F) << VOLUME_SHIFT | ((uint32_t)bend & 0x7F) << BEND_SHIFT |
           ((uint32_t)program & 0xFF) << PROGRAM_SHIFT;
}

int slotOf(int handle)
{
    if (handle < 0 || (handle & 16))
        return -1;
    int s = handle & 15;
    // A stopped slot stores -1 and a reused one a newer serial, so an old handle fails this
    // comparison instead of reaching its successor.
    return sequences[s].handle == handle ? s : -1;
}

// An entry keeps its voice number after the sound has ended; the voice itself has to be asked.
bool sounding(const SndSeqNote &n) { return n.voice >= 0 && SND_voicegone(n.voice) == 0; }

void freeNote(SndSeqNote &n)
{
    n.voice = -1;
    // No slot has the number 255, so the loops over a sequence's notes pass this entry by.
    n.slot = 255;
    n.held = -1;
}

// Stops the voices of a sequence's notes and frees their entries.
void stopNotes(int slot)
{
    for (SndSeqNote &n : notes)
        if (n.slot == slot) {
            if (n.voice >= 0)
                SND_stopvoice(n.voice);
            freeNote(n);
        }
}

bool anySounding(int slot)
{
    for (const SndSeqNote &n : notes)
        if (n.slot == slot && sounding(n))
            return true;
    return false;
}

void stopSlot(int slot)
{
    stopNotes(slot);
    // Frees the slot for SND_playsequence and makes the caller's handle invalid in one go.
    sequences[slot].handle = -1;
    sequences[slot].state = SND_SEQ_STOPPED;
}

template <typename F> void forChannelNotes(int slot, int channel, F f)
{
    for (SndSeqNote &n : notes)
        if (n.slot == slot && n.channel == channel && n.voice >= 0)
            f(n);
}

int noteVolume(const SndSequence &q, int channel)
{
    // The sequence volume is 16.16, so only its whole part counts: 64 with channel volume 100
    // gives 6400 >> 7 = 50, and 127 with 127 gives 126.
    return (q.volume >> 16) * channelVolume(q.channels[channel]) >> 7;
}

// The number of bytes of the event at the position (0 when it runs past the end).
int eventSize(const SndSequence &q, uint32_t at)
{
    size_t left = (size_t)(q.end - q.data) - at;
    // The unsigned difference above wraps when the position lies past the end, so the test on left
    // alone would not do.
    if (at >= (size_t)(q.end - q.data) || left < 3)
        return 0;
    int kind = q.data[at + 1] & 0xF0;
    int n = kind == 0x80 || kind == 0x90 || kind == 0xB0 || kind == 0xE0 ? 4 : 3;
    return left >= (size_t)n ? n : 0;
}

// An event cut off by the end of the data counts as the end too, which keeps runEvent() from
// reading past q.end.
bool atEnd(const SndSequence &q, uint32_t at)
{
    int n = eventSize(q, at);
    return n == 0 || (q.data[at + 1] >= 0xF0 && q.data[at + 2] == 0x2F);
}

void noteOn(int slot, int channel, int key, int velocity)
{
    SndSequence &q = sequences[slot];
    int found = -1;
    for (int i = 1; i <= SND_SEQNOTES; i++) {
        int e = (noteCursor + i) % SND_SEQNOTES;
        if (!sounding(notes[e])) {
            found = e;
            break;
        }
    }
    if (found < 0)
        return; // a full table drops the note
    noteCursor = found;
    SndSeqNote &n = notes[found];
    uint32_t w = q.channels[channel];
    SndParams p;
    SND_initparams(&p);
    p.volume = (uint8_t)noteVolume(q, channel);
    p.velocity = (uint8_t)(velocity & 0x7F);
    // The channel word holds the angle without its low six bits; the shift restores its scale
    // before the sequence's own azimuth is added.
    p.azimuth = (int16_t)((channelPan(w) << 6) + q.azimuth);
    p.bend = (uint8_t)channelBend(w);
    p.pitchMul = (uint16_t)q.pitchMul;
    int voice;
    // On the drum channel the key picks the sound, which then plays at the fixed key 60; elsewhere
    // the channel's program picks the sound and the key its pitch.
    if (channel == 9 && q.drumBank >= 0) {
        p.key = 60;
        voice = SND_playsound(q.drumBank, key, &p);
    } else {
        p.key = (uint8_t)key;
        voice = SND_playsound(q.programBank, channelProgram(w), &p);
    }
    // The entry may still describe a finished note. If the new sound did not start, it stays
    // without a slot and counts as free.
    freeNote(n);
    n.voice = voice < 0 ? -1 : voice;
    n.held = (int8_t)(velocity & 0x7F);
    if (voice >= 0) {
        n.slot = (uint8_t)slot;
        n.channel = (uint8_t)channel;
        n.key = (uint8_t)key;
    }
}

void noteOff(int slot, int channel, int key)
{
    for (SndSeqNote &n : notes)
        if (n.slot == slot && n.channel == channel && n.key == key && n.held >= 0) {
            if (n.voice >= 0)
                SND_releasevoice(n.voice);
            // Only the first held match is released, so a key struck twice needs two note-offs.
            // Voice and slot stay, because the dying note still follows volume, bend and pan and
            // still delays the end of the sequence.
            n.held = -1;
            return;
        }
}

// Runs the event at the position; false when it is the end of the sequence.
bool runEvent(int slot)
{
    SndSequence &q = sequences[slot];
    uint32_t at = q.position;
    if (atEnd(q, at))
        return false;
    int size = eventSize(q, at);
    const uint8_t *e = q.data + at;
    // Moved on before the event runs: loop start stores the position behind itself, and loop end
    // overwrites it.
    q.position = at + (uint32_t)size;
    int status = e[1], channel = status & 15, a = e[2], b = size > 3 ? e[3] : 0;
    if (!(status & 0x80))
        return true;
    uint32_t &w = q.channels[channel];
    switch (status & 0xF0) {
    case 0x80: noteOff(slot, channel, a); break;
    case 0x90: noteOn(slot, channel, a, b); break;
    case 0xC0: w = channelWord(channelPan(w), channelVolume(w), channelBend(w), a); break;
    case 0xE0: {
        // Only the upper byte matters while the lower one is below 128: 0 and 64 give 64, the
        // value channels start with, and so do 127 and 64. Bytes above 127 run into the clamp.
        int bend = (a + b * 128) / 128;
        bend = bend > 127 ? 127 : bend;
        w = channelWord(channelPan(w), channelVolume(w), bend, channelProgram(w));
        forChannelNotes(slot, channel, [&](SndSeqNote &n) { SND_setvoicebend(n.voice, bend); });
        break;
    }
    case 0xB0:
        if (a == 7) {
            w = channelWord(channelPan(w), b, channelBend(w), channelProgram(w));
            int v = (q.volume >> 16) * (b & 0x7F) >> 7;
            forChannelNotes(slot, channel, [&](SndSeqNote &n) { SND_setvoicevolume(n.voice, v); });
        } else if (a == 10) {
            // Sounding notes get the angle without its low six bits, the same value that noteOn()
            // rebuilds from the channel word: 0x1234 is stored as 72, and 72 << 6 is 0x1200.
            int angle = (uint16_t)SND_pantable[b & 0x7F];
            w = channelWord(angle >> 6, channelVolume(w), channelBend(w), channelProgram(w));
            forChannelNotes(slot, channel,
                            [&](SndSeqNote &n) { SND_setvoicepan(n.voice, q.azimuth + (angle & ~63), 0); });
        } else if (a == 20) {
            q.loopPoint = q.position;
        } else if (a == 30) {
            // 255 marks a count not yet set, so a value of 255 is taken as 254. With value 2 the
            // count runs 2, 1, 0 and the passage is heard three times in all.
            if (q.loopCount == 255)
                q.loopCount = (uint8_t)(b == 255 ? 254 : b);
            if (q.loopCount) {
                q.position = q.loopPoint;
                q.loopCount--;
            }
        }
        break;
    default: break;
    }
    return true;
}

void step(int slot)
{
    SndSequence &q = sequences[slot];
    if (q.delay)
        q.delay--;
    // Tested before the delay is looked at, so a sequence whose last notes have died does not sit
    // out a delay left before its end.
    if (atEnd(q, q.position) && !anySounding(slot)) {
        stopSlot(slot);
        return;
    }
    if (q.delay)
        return;
    int guard = 0;
    for (;;) {
        // Kept because a loop end moves q.position, while the delay to wait is that of the event
        // just run.
        uint32_t at = q.position;
        if (!runEvent(slot)) {
            if (anySounding(slot))
                q.delay = 1; // wait on the end for the last notes
            else
                stopSlot(slot);
            return;
        }
        uint8_t delay = q.data[at];
        q.delay = delay;
        // A loop of events without delay would never end: it waits a step.
        if (delay || q.state != SND_SEQ_PLAYING || ++guard >= 4096) {
            if (!q.delay)
                q.delay = 1;
            return;
        }
    }
}

void tick()
{
    for (int s = 0; s < SND_SEQUENCES; s++) {
        SndSequence &q = sequences[s];
        if (q.state != SND_SEQ_PLAYING)
            continue;
        if (q.fading) {
            q.volume += q.fadeStep;
            // The test depends on the direction, and a step may overshoot, so the volume is set to
            // the exact target.
            if ((q.fadeStep >= 0 && q.volume >= q.fadeTarget) || (q.fadeStep < 0 && q.volume <= q.fadeTarget)) {
                q.volume = q.fadeTarget;
                q.fading = false;
            }
            // Only a fade to -1 gets below zero, which is how a fade ends the sequence.
            if (q.volume < 0) {
                stopSlot(s);
                continue;
            }
            for (SndSeqNote &n : notes)
                if (n.slot == s && n.voice >= 0)
                    SND_setvoicevolume(n.voice, noteVolume(q, n.channel));
        }
        // Steps due are worked out from the total ticks, so rounding does not build up: at tempo
        // 150 ticks 0 to 3 run 1, 1, 2 and 1 steps. 64 bits keep the product from overflowing.
        uint64_t t = q.ticks++;
        while (t * q.tempo / 100 >= q.steps && q.state == SND_SEQ_PLAYING) {
            step(s);
            q.steps++;
        }
    }
}

void clearAll()
{
    std::memset(sequences, 0, sizeof sequences);
    // Zeroed memory would leave handle 0, which marks a slot as taken.
    for (SndSequence &q : sequences)
        q.handle = -1;
    for (SndSeqNote &n : notes)
        freeNote(n);
    noteCursor = 0;
}

} // namespace

int SND_initsequencer()
{
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    SND_lock();
    clearAll();
    // A repeated init resets the state but must not hook tick() in twice.
    if (!installed) {
        int r = SND_addtick(tick);
        if (r < 0) {
            SND_unlock();
            return r;
        }
    }
    installed = true;
    SND_lib.sequencerShutdown = SND_closesequencer;
    SND_unlock();
    return 0;
}

void SND_closesequencer()
{
    SND_lock();
    for (int s = 0; s < SND_SEQUENCES; s++)
        if (sequences[s].handle >= 0)
            stopSlot(s);
    if (installed)
        SND_removetick(tick);
    installed = false;
    SND_lib.sequencerShutdown = nullptr;
    SND_unlock();
}

int SND_playsequence(const SndParams *params, const void *data, size_t size, int programBank, int drumBank)
{
    if (!installed)
        return SND_ERR_NOTSTARTED;
    if (!data || !size)
        return SND_ERR_BAD;
    SndParams defaults;
    if (!params) {
        SND_initparams(&defaults);
        params = &defaults;
    }
    SND_lock();
    int s = 0;
    // The handle decides, not the state, so a paused sequence keeps its slot.
    while (s < SND_SEQUENCES && sequences[s].handle >= 0)
        s++;
    if (s == SND_SEQUENCES) {
        SND_unlock();
        return SND_ERR_NOSLOT;
    }
    serial += 32;
    if (serial < 0)
        serial = 0;
    SndSequence &q = sequences[s];
    std::memset(&q, 0, sizeof q);
    q.data = static_cast<const uint8_t *>(data);
    q.end = q.data + size;
    uint32_t start = 0;
    if (size >= 4 && !std::memcmp(q.data, "MIDx", 4))
        start = 4;
    else if (size >= 2 && q.data[0] == 'M' && q.data[1] == 'D')
        start = size >= 8 ? 8 : (uint32_t)size;
    // Without a loop-start controller, a loop end goes back to the first event behind the header.
    q.position = q.loopPoint = start;
    q.handle = serial | s;
    q.volume = (int32_t)(int8_t)params->volume << 16;
    q.azimuth = params->azimuth;
    q.pitchMul = (int16_t)params->pitchMul;
    // A multiplier of 4096 is normal speed: 4096 * 100 >> 12 = 100, and 6144 gives 150.
    q.tempo = (uint16_t)((uint32_t)params->tempoMul * 100 >> 12);
    q.programBank = (int16_t)programBank;
    q.drumBank = (int16_t)(drumBank < 0 ? -1 : drumBank);
    q.loopCount = 255;
    // The first step counts this down to 0 and so runs the first event on the very first tick.
    q.delay = 1;
    q.state = SND_SEQ_PLAYING;
    for (uint32_t &w : q.channels)
        w = channelWord(0, 127, 64, 255);
    int handle = q.handle;
    SND_unlock();
    return handle;
}

int SND_stopsequence(int handle)
{
    SND_lock();
    int s = slotOf(handle);
    if (s >= 0)
        stopSlot(s);
    SND_unlock();
    return s < 0 ? SND_ERR_BAD : 0;
}

int SND_pausesequence(int handle)
{
    SND_lock();
    int s = slotOf(handle);
    if (s >= 0 && sequences[s].state == SND_SEQ_PLAYING) {
        // The notes are cut for good; resuming goes on with the next event and does not restart
        // them.
        stopNotes(s);
        sequences[s].state = SND_SEQ_PAUSED;
    }
    SND_unlock();
    return s < 0 ? SND_ERR_BAD : 0;
}

int SND_resumesequence(int handle)
{
    SND_lock();
    int s = slotOf(handle);
    // tick() skips paused sequences, so their tick count stood still and there are no missed steps
    // to catch up.
    if (s >= 0 && sequences[s].state == SND_SEQ_PAUSED)
        sequences[s].state = SND_SEQ_PLAYING;
    SND_unlock();
    return s < 0 ? SND_ERR_BAD : 0;
}

int SND_fadesequence(int handle, int ticks, int target)
{
    SND_lock();
    int s = slotOf(handle);
    if (s >= 0 && sequences[s].state == SND_SEQ_PLAYING) {
        SndSequence &q = sequences[s];
        target = target > 127 ? 127 : target < -1 ? -1 : target;
        q.fadeTarget = target * 65536;
        // From 127 to -1 over 64 ticks the step is -128 * 65536 / 64 = -131072, two volume units a
        // tick. A tick count below 1 becomes 1, which jumps to the target at the next tick.
        q.fadeStep = (int32_t)(((int64_t)q.fadeTarget - q.volume) / (ticks < 1 ? 1 : ticks));
        q.fading = true;
    }
    SND_unlock();
    return s < 0 ? SND_ERR_BAD : 0;
}

int SND_sequencestatus(int handle)
{
    SND_lock();
    int s = slotOf(handle), r = SND_ERR_BAD;
    // A stopped sequence has lost its handle, so it yields SND_ERR_BAD here, not the stopped
    // state.
    if (s >= 0) {
        const SndSequence &q = sequences[s];
        r = q.state == SND_SEQ_PLAYING && q.fading ? (int)SND_SEQ_FADING : (int)q.state;
    }
    SND_unlock();
    return r;
}

int SND_sequencevolume(int handle)
{
    SND_lock();
    int s = slotOf(handle);
    int r = s >= 0 ? sequences[s].volume >> 16 : SND_ERR_BAD;
    SND_unlock();
    return r;
}

const SndSequence *SND_sequencerecord(int handle)
{
    // Takes no lock itself, and the pointer leads to the live slot, which may later hold another
    // sequence.
    int s = slotOf(handle);
    return s >= 0 ? &sequences[s] : nullptr;
}

const SndSeqNote *SND_sequencenotes() { return notes; }
