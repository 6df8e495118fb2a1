// The output: the speaker gain table, the tick schedule that renders the
// mix between library ticks, and the output device. Until a sound device
// is opened the library runs on the manual output, which tools and tests
// drive: SND_render mixes a number of frames into their buffer exactly as
// a device's write pass would, ticks included.
//
// Tick k of a schedule falls at k x rate / 100 frames rounded down to 16
// (at 22050 Hz ticks are 208 or 224 frames apart); the schedule starts
// again after 30000 ticks. Mixing runs in pieces no longer than the frames
// to the next tick.
#pragma once

#include <cstdint>

// What a probe reports of a device.
struct SndDeviceCaps {
    uint16_t maxVoices;   // most software voices
    uint8_t hw3dBuffers;  // hardware 3D buffers
    uint8_t eax;          // reverb available
    uint8_t emulated;     // the driver is emulated (no write-ahead adaptation)
};

// The outputs. The device output (the default) keeps the sound device's
// looping ring filled a short distance ahead of its play cursor from the
// mixer thread. The manual output has no device: the caller renders with
// SND_render. The clocked output runs the device output's write passes on
// the clocked device (pc/sounddev.h) without a thread: the caller moves
// the play cursor and runs the passes (SND_writeoutput).
enum { SND_OUTPUT_MANUAL = 0, SND_OUTPUT_DEVICE = 1, SND_OUTPUT_CLOCKED = 2 };
// Chooses the output before the library starts (and before the first
// probe: SND_resetoptions probes again).
void SND_setoutput(int kind);
int SND_output();

// The capabilities the manual and the clocked outputs report (128 voices,
// no hardware buffers, no reverb, a driver that is not emulated). Tests
// set others before the first SND_getoptions.
void SND_setmanualcaps(const SndDeviceCaps *caps);
// Probes the device: 0 and the capabilities, or a negative code (-10: no
// sound device).
int SND_probedevice(SndDeviceCaps *caps);

// Opens the output at SND_init (the mixer, the output-channel table, the
// schedule); closes it at shutdown.
int SND_openoutput();
void SND_closeoutput();
// Opens the device and starts the mixer thread, once the library is set
// up; stops the thread (without holding the library lock) before shutdown.
int SND_startoutput();
void SND_stopoutput();

// The device output's state, in frames.
struct SndOutputState {
    int ring;           // ring length: (rate / 40) x 16
    int channels;
    int writePos;       // where the next pass writes
    int lastCursor;     // cursor seen by the last pass, multiple of 16
    uint32_t written;   // frames written (both totals lose 0x10000000
    uint32_t cursorTotal; // together once written passes 0x11000000)
    int writeAhead;     // starts at (rate / 800) x 16
    int ceiling;        // 80 % of the ring, multiple of 16
    int lowestLead;
    int passes;         // passes since the last adaptation restart
    int stalls;         // passes without cursor movement
    int emulated;       // no adaptation on an emulated driver
    uint32_t outputPasses;
};
extern SndOutputState SND_outstate;
// One output pass under the library lock (the mixer thread's work): the
// frames written.
int SND_writeoutput();
// Sets the totals (tests of the reduction).
void SND_setoutputtotals(uint32_t written, uint32_t cursorTotal);

// Speaker gains: 256 azimuth steps by 4 output channels, 0..127.
extern uint8_t SND_speakergains[256][4];
void SND_buildpantable();
// The gains of an azimuth's step times 258, one per output channel.
void SND_panlevels(int azimuth, int16_t gains[4]);

// Renders frames into out under the library lock (interleaved for stereo
// output, one channel's samples for mono output); 0, or -10 when the
// library is not started.
int SND_render(int16_t *out, int frames);
// Mixes frames into the output pointers through the tick schedule.
void SND_renderblock(int16_t *out[4], int frames);
// Frames rendered since the output opened (under the library lock).
uint64_t SND_renderedframes();
// The output time in ms: what the device has played since it opened
// (silence included), or without a device what was rendered.
uint32_t SND_outputms();
// The schedule: ticks in the current run of 30000 and the frames to the next.
void SND_schedule(uint32_t *tick, int *framesToNext);
