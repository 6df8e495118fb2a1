// The sequence player: plays note sequences (a compact event list of note
// ons and offs, controllers, program changes and pitch bends) on the sounds
// of a bank, each note a sound of the bank started with SND_playsound. It
// runs as a tick hook of the library, on the mixer thread, at the library's
// 100 ticks per second of output.
//
// Sequence data: an optional header ("MD" and 6 more bytes, or "MIDx"),
// then events of a delay byte (steps to the next event), a status byte
// (kind in the high nibble, channel in the low one) and a data byte; note
// off (0x80), note on (0x90), controllers (0xB0) and pitch bend (0xE0)
// carry a fourth byte. 0xFn with data 0x2F ends the sequence; so does the
// end of the data. Controllers: 7 channel volume, 10 pan, 20 loop start,
// 30 loop end (its value: how many more times the passage plays).
//
// Handles: slot (0..15) OR a serial in steps of 32; a handle is valid when
// not negative, bit 4 clear and equal to its slot's stored handle.
#pragma once

#include <cstddef>
#include <cstdint>

struct SndParams;

enum { SND_SEQUENCES = 16, SND_SEQNOTES = 24, SND_SEQCHANNELS = 16 };
enum { SND_SEQ_UNUSED = 0, SND_SEQ_STOPPED = 2, SND_SEQ_PLAYING = 3, SND_SEQ_PAUSED = 5, SND_SEQ_FADING = 6 };

struct SndSequence {
    uint32_t ticks;          // library ticks since the start
    uint32_t steps;          // event steps run
    const uint8_t *data;     // the caller's data and its end
    const uint8_t *end;
    uint32_t position;       // next byte of the event data (offset into data)
    uint32_t loopPoint;      // after the last loop-start controller
    int32_t handle;          // -1: slot free
    int32_t volume, fadeStep, fadeTarget; // 16.16, volume 0..127
    int16_t azimuth;
    int16_t pitchMul;
    uint16_t tempo;          // percent
    uint8_t loopCount;       // 255: not yet set
    uint8_t delay;           // steps until the next event
    uint8_t state;
    bool fading;
    int16_t programBank;
    int16_t drumBank;        // bank of channel 9; negative: none
    uint32_t channels[SND_SEQCHANNELS]; // pan angle >> 6 (bits 0-9), volume (10-16), bend (17-23), program (24-31)
};

struct SndSeqNote {
    int32_t voice;   // -1: free
    uint8_t slot;    // 255: none
    uint8_t channel;
    uint8_t key;
    int8_t held;     // the note-on velocity while held, -1 after the note-off
};

// -10 when the library is not started; else 0 (tick hook and shutdown set).
int SND_initsequencer();
void SND_closesequencer();
// Plays size bytes of sequence data (the caller keeps them until the
// sequence stops) with the programs of programBank and the drums of
// drumBank (negative: none): the handle, -9 when all 16 play, -8 for no
// data.
int SND_playsequence(const SndParams *params, const void *data, size_t size, int programBank, int drumBank);
int SND_stopsequence(int handle);
int SND_pausesequence(int handle);
int SND_resumesequence(int handle);
// Fades the volume to target (0..127; below 0 stops it) over ticks.
int SND_fadesequence(int handle, int ticks, int target);
// The state (6 while playing with a fade running), or -8.
int SND_sequencestatus(int handle);
int SND_sequencevolume(int handle);
// The records (tests and tools read them; only under SND_lock).
const SndSequence *SND_sequencerecord(int handle);
const SndSeqNote *SND_sequencenotes();
