// The hardware reverb settings: the game's environment numbers mapped to
// the device's reverb presets, and the attenuation table that turns
// volumes 0..127 into device volumes in hundredths of a decibel. The
// output devices of this system have no hardware reverb, so SND_seteax
// only remembers its values and answers -1; the software reverb of the
// mixer (sound/library/sndfilter.h) plays instead.
#pragma once

#include <cstdint>

// What one SND_seteax call asks of a reverb device.
struct SndEaxSettings {
    int preset;      // device preset number
    float volume;    // 0 = reverb off, 1 = the preset's own level
    int hasDecay;    // parameter 1 given (not -1)
    float decay;     // seconds: parameter 1 x 25 / 4194304
    int hasDamping;  // parameter 2 given (not -1)
    float damping;   // parameter 2 / 16777216
};

// 128 volumes in hundredths of a decibel (0 -> -10000, 127 -> 0).
extern const int16_t SND_attenuation[128];

// The preset of an environment number (0 and 1: reverb off on preset 1).
int SND_eaxpreset(int environment);
void SND_eaxmap(int environment, int param1, int param2, SndEaxSettings *out);
// Remembers the settings; -1 while the device has no reverb.
int SND_seteax(int environment, int param1, int param2);
// The values last given to SND_seteax.
void SND_lasteax(int *environment, int *param1, int *param2);
