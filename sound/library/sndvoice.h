// Voices, groups, fades, envelopes, LFOs, effect routes and the library tick.
//
// A voice is one playing instance of a bank region (or of a stream): a slot
// of the voice table with its control state, and an output channel record
// below it through whose hooks the voice reaches the mixer. A voice of
// several channels holds one slot per channel: the lowest is its master,
// the others are secondary channels that only the master drives.
//
// Voice handles: the slot in bits 0-7, a serial in steps of 256 above.
#pragma once

#include "sound/library/snd.h"
#include "sound/library/sndbank.h"

#include <cstdint>

struct SndVoice {
    int32_t handle;          // serial | slot; -1 on a secondary channel
    int16_t channelSlots[4]; // on a master: its own slot, then its other channels ascending
    int16_t sound, bank;     // bank -1 for streams
    int32_t sampleCount;
    int32_t loopEnd;
    int16_t azimuth;
    int16_t spread;
    int32_t dataRate;
    uint8_t priority;        // 0..100 may be stolen; 101 and above never
    uint8_t leader;          // holds its group's handle
    int16_t masterSlot;      // -1 on a master
    uint8_t group;           // 1..255, 0 = none
    uint8_t bend;            // 0..127, 64 = none
    uint32_t age;            // library tick of the last allocation or release
    int32_t fadeStep, fadeTarget, volume;      // 16.16
    int32_t envStep, envLevel, segmentTicks;   // 16.16; segment ticks 0x7FFFFFFF = hold
    uint8_t gain;            // region level x velocity / 127
    int8_t finalVolume;      // handed to the output
    int16_t azimuthOffset;
    uint8_t envelopePoints;
    int8_t currentPoint, releasePoint;
    uint8_t regionSend;
    uint8_t sendLevels[SND_EFFECTROUTES];
    uint8_t sendA, sendB;
    uint8_t volumeLfoLength, pitchLfoLength, volumeLfoPhase, pitchLfoPhase;
    uint8_t state;           // 0 free, 1 active, 2 leader kept for its group
    uint8_t fading;
    uint16_t filterMul;
    const uint8_t *envelope;
    const uint8_t *volumeCurve, *bendCurve;
    const int8_t *volumeLfo, *pitchLfo;
    int16_t pitchLfoDepth, bendRange;
    int16_t basePitch;       // cents from the data's own rate
    uint16_t cachedRatio;    // 0 = recompute
    int16_t pitchMul;        // 4096 = 1.0
    uint16_t outputRatio;    // 4096 = the data's own rate
    uint8_t channels;
    int16_t backend[2];      // the play parameters' back-end values (filter cutoffs)
};

struct SndNode;
// A node's process function: (node, count, work, destination, parameter)
// -> samples produced into destination, 0 when it has nothing yet, negative
// at the end of the sound. A node asks its next node for input first; it
// may use work as scratch (or as its input buffer).
typedef int (*SND_processfunction)(SndNode *node, int count, float *work, float *dst, int param);

// A processing node of a channel's chain (the mixer's and the hardware
// streaming voices'): chains are kept in ascending order and pulled from
// their head.
struct SndNode {
    SndNode *next;
    SND_processfunction process;
    void (*release)(SndNode *); // or null; runs when the channel stops
    int16_t order;
    int16_t param;              // the channel index within its voice
};

// The hooks through which the voice layer drives an output channel.
struct SndOutHooks {
    void (*stop)(SndOutChannel *);
    // Levels jump to their targets and the channel plays: 0, or negative
    // when the output could not start it (its resources are released).
    int (*start)(SndOutChannel *);
    void (*rate)(SndOutChannel *, int ratio);
    void (*filter)(SndOutChannel *, int value);
    void (*volume)(SndOutChannel *, int volume);
    void (*send)(SndOutChannel *, int level);
    void (*pan)(SndOutChannel *, int azimuth, int spread);
    void (*backend1)(SndOutChannel *, int value);
    void (*backend2)(SndOutChannel *, int value);
    void (*hundred)(SndOutChannel *, int value);
    int (*position)(SndOutChannel *);
    int (*status)(SndOutChannel *);
    int (*poll)(SndOutChannel *);
};

// The software mixer's part of an output channel.
struct SndMixVoice {
    int channels;
    int16_t slots[4];         // mixer slot of each channel
    int16_t azimuthOffset[4]; // per-channel azimuth offsets
    int16_t gains[4][4];      // speaker gains of each channel (16-bit levels)
    int volume;               // last volume pushed (0..127)
    float rateFactor;         // 16 x data rate / output rate
};

// The part of an output channel that drives a hardware voice buffer of the
// output device (sound/library/sndhw.h).
struct SndHwVoice {
    int buffer;               // the device's buffer, 0 none
    uint8_t streaming, looping;
    int slot;
    float factor;             // data rate / 4096: the frequency of a ratio
    int dataRate;
    // The streaming chain: source 5, time-stretch 4, high-pass 3, low-pass
    // 2, then the two nodes kept here: the converter to 16 bits (1) and the
    // head (0) that writes into the buffer.
    SndNode head, converter;
    SndNode *chain;
    SndNode *source, *stretch, *highpass, *lowpass;
    int (*position)(SndNode *source);
    int writePos;             // next sample of the buffer's ring to write
    int64_t written, played;  // samples written; cursor advance seen
    int lastCursor;
    int64_t endAt;            // written total at which the end has played out; -1 none
    int finished;
};

struct SndOutChannel {
    uint16_t route;           // route flags of the route chosen
    uint8_t channels;
    const SndOutHooks *hooks;
    SndMixVoice mix;          // the back-end area of a software route
    SndHwVoice hw;            // the back-end area of a hardware route
    void *stream;             // stream source of a streamed voice
};

// What the output channel set-up receives for one voice.
struct SndChannelSetup {
    int codec;
    int channels;
    int32_t sampleCount;      // 0 = streamed
    int32_t loopStart, loopEnd;
    int32_t dataRate;
    const uint8_t *data[4];
    const uint8_t *dataEnd;   // end of the image the data lie in
    const uint8_t *codecTable[4];
    uint16_t codecTableLength[4];
    int32_t channelValue[4];
    int16_t azimuthOffset[4];
    const void *feed;         // block feed of a streamed voice (sound/library/sndsrc.h)
    const uint8_t *key;       // the region's start: the key of its uploaded hardware sample
};

// The pitch table T (256 bytes) and the pan table (128 azimuths).
extern uint8_t SND_pitchtable[256];
extern int16_t SND_pantable[128];
void SND_buildvoicetables();

int SND_playsound(int bank, int sound, const SndParams *params);
int SND_stopvoice(int handle);
int SND_setvoicevolume(int handle, int volume);
int SND_fadevoice(int handle, int ticks, int target);
int SND_setvoicebend(int handle, int bend);
int SND_setvoicepan(int handle, int azimuth, int spread);
int SND_releasevoice(int handle);
int SND_setvoicesend(int handle, int route, int level);
int SND_setroute(int routeAndFlags, int level, int environment, int param1, int param2);
int SND_stopallvoices();
// 1 when the handle no longer names a voice, 0 when it does.
int SND_voicegone(int handle);

int SND_masterslot(int slot);
int SND_channelindex(int slot);
int SND_leadchannel(const int16_t *slots, int n);

// Allocation of n slots at a priority from [first, last): the handle, or -9.
int SND_allocvoices(int n, int priority, int first, int last);
// Frees a voice slot (and its secondary channels) by the group rules.
void SND_freevoice(int slot);
// The mixer's end function: a master whose data ended frees its voice by
// the group rules; a secondary channel waits for its master.
void SND_endvoice(int slot);
// Stops one voice: its output channel fades out and its slot is freed.
void SND_stopone(int slot);
// Stops every voice playing from a bank slot.
void SND_stopbankvoices(int bank);

// The pitch ratio of a number of cents, 4096 = 1.0.
int SND_ratio(int cents);
void SND_computepitch(SndVoice *v);
void SND_computevolume(SndVoice *v);
void SND_computesends(SndVoice *v);
// Pushes a voice's current state to its output (rate, position, volume, sends).
void SND_pushvoice(int slot);

// The library tick (100 per second of mixed output).
void SND_tick();

// The mixer effect of effect routes (the reverb): called with the
// environment (0 removes it) and the two parameters; null while none exists.
extern void (*SND_effecthook)(int environment, int param1, int param2);

// What a stream's voice starts with: no envelope (level 127, held), no
// LFOs or curves, no bank.
struct SndStreamVoiceSetup {
    uint16_t routeFlags;      // the stream's route flags (matched as a region's)
    int channels;
    int codec;
    int rate;                 // the data's own rate
    const SndParams *params;  // azimuth, pitch multiplier, volume, bend
    int level;                // gain 0..127
    int pitch;                // base pitch in cents
    int send;                 // region send
    int bendRange;            // semitones
    const uint8_t *codecTable[4];
    uint16_t codecTableLength[4];
    int16_t azimuthOffset[4];
    const void *feed;         // the stream player's block feed
};
// Starts a stream's voice at priority 101 on the first route that gives
// it voices and an output: its handle, or -9.
int SND_startstreamvoice(const SndStreamVoiceSetup *setup);

// Sets up the output channel of a voice on a route: the software hooks of
// the mixer; 1 on success, a negative code when the route has no output.
int SND_openchannel(int slot, int route, const SndChannelSetup *setup);
