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

// The capabilities the manual output reports (128 voices, no hardware
// buffers, no reverb). Tests set others before the first SND_getoptions.
void SND_setmanualcaps(const SndDeviceCaps *caps);
// Probes the device: 0 and the capabilities, or a negative code.
int SND_probedevice(SndDeviceCaps *caps);

// Opens the output at SND_init (the mixer, the output-channel table, the
// schedule); closes it at shutdown.
int SND_openoutput();
void SND_closeoutput();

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
// Frames rendered since the output opened.
uint64_t SND_renderedframes();
// The schedule: ticks in the current run of 30000 and the frames to the next.
void SND_schedule(uint32_t *tick, int *framesToNext);
