// Hardware voices: a voice on a route with bit 0x10 plays in a buffer of
// the output device instead of the software mixer; the device does its
// mixing, frequency, volume and 3D position. Two kinds:
// - static (route bit 0x01): at bank load every one-channel region the
//   route may play is decoded once to 16-bit mono into an uploaded buffer
//   keyed by the region's start (the whole sample, or only its loop when it
//   has a loop end); playing duplicates that buffer;
// - streaming (route bit 0x02): a looping buffer of 16384 samples at
//   22050 Hz that the output pass keeps a tenth of a second ahead of the
//   device's cursor, at most 256 samples per refill step, from a chain of
//   the mixer's nodes: source (order 5), time-stretch (4, when the data
//   has a table), high-pass (3), low-pass (2), the converter to 16 bits (1)
//   and the head (0) that writes into the buffer. A source that ends makes
//   the buffer play out one more tenth of a second before the voice ends.
// The rate hook sets the frequency (ratio x data rate / 4096, within the
// device's range), the volume hook the attenuation table's level, the
// position hook the direction of the azimuth. The devices of this system
// carry no hardware reverb, so the send hook has nothing to set.
#pragma once

#include "sound/library/sndbank.h"
#include "sound/library/sndvoice.h"

#include <cstdint>

enum { SND_HW_RING = 16384, SND_HW_STEP = 256, SND_HW_RATE = 22050, SND_HW_LATENCY = SND_HW_RATE / 10 };
enum { SND_HW_RECORDS = 255, SND_HW_KEYS = 256 };
enum { SND_HWORDER_HEAD = 0, SND_HWORDER_CONVERTER = 1, SND_HWORDER_LOWPASS = 2, SND_HWORDER_HIGHPASS = 3,
       SND_HWORDER_STRETCH = 4, SND_HWORDER_SOURCE = 5 };

// The sine of a 10-bit angle in units of 65536, from a 257-entry quarter
// table T[i] = floor(65536 sin(pi i / 512)) capped at 65535.
int SND_sine10(int angle);
// The direction of a 16-bit azimuth (0 ahead, 16384 right) and elevation:
// with A = azimuth / 64 and E = elevation / 64 as 10-bit angles,
// x = sin A cos E, y = sin E, z = cos A cos E, each times 65536.
void SND_anglevector(int azimuth, int elevation, float out[3]);

// The output's tables for the active hardware routes (the uploaded-sample
// records and their keys with a static route, the refill scratch with a
// streaming one); at output open and close.
int SND_hwinit();
void SND_hwfree();

// Uploads a one-channel region's sample for the static routes: 1 uploaded,
// 0 already there or no static route, negative when it cannot be (a codec
// without a decoder, no record left, the device refused): the region then
// plays in software only.
int SND_hwupload(const SndRegion *region, const uint8_t *image, const uint8_t *imageEnd);
// Frees the uploaded sample of a region start.
void SND_hwunload(const uint8_t *key);
// Uploaded samples held.
int SND_hwsamples();

// The buffer of a voice: 1, or 0 after releasing what was obtained.
int SND_hwbufferopen(SndOutChannel *out, const SndChannelSetup *setup);
// Starts it (a streaming buffer after its first fill): 0, or -1 after
// releasing the buffer when the device refuses to play it.
int SND_hwbufferstart(SndOutChannel *out);
void SND_hwbufferclose(SndOutChannel *out);
// The streaming chain: 1, or 0 when the heap cannot hold it.
int SND_hwchainopen(SndOutChannel *out, const SndChannelSetup *setup);
// Frees every node of the chain but the two kept in the record.
void SND_hwchainfree(SndOutChannel *out);
// Sets up the output channel of a voice slot on a hardware route: 1, -7
// for more than one channel, -1 when no buffer could be had.
int SND_hwopen(SndOutChannel *out, int slot, const SndChannelSetup *setup);

// The output pass's work: refills the streaming buffers (and ends the
// voices whose end has played out); every fourth call stops the static
// voices whose buffers have finished.
void SND_hwrefill();
void SND_hwpoll();
