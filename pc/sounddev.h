// The sound output device: one looping buffer (a ring of 16-bit frames,
// interleaved when stereo) that plays on and on. The sound library writes
// ahead of the play cursor while it holds the ring's lock; the device only
// copies frames out of the ring at the play cursor and advances it, it
// never mixes. The write cursor is the play cursor.
//
// Two devices:
// - the system's: SDL audio, opened in the ring's exact format (no format
//   changes allowed) with a 256-frame device buffer; its callback copies;
// - a clocked device without sound, whose play cursor moves only when the
//   caller plays frames through it (tests, tools).
//
// Threads: the system device's callback runs on SDL's audio thread; every
// other call comes from the library (under its own lock). The ring lock
// orders the two.
#pragma once

#include <cstdint>

enum { SOUNDDEV_SYSTEM = 0, SOUNDDEV_CLOCKED = 1 };

// Status bits.
enum { SOUNDDEV_PLAYING = 1, SOUNDDEV_LOST = 2 };

struct SOUNDDEV_caps {
    uint8_t emulated; // the driver is emulated (the library then keeps its write-ahead)
    uint8_t hw3d;     // hardware 3D buffers
    uint8_t eax;      // hardware reverb
};

// Chooses the device for the next probe and open.
void SOUNDDEV_select(int kind);
int SOUNDDEV_selected();

// Opens and closes the device once: 0 and its capabilities, or -10 when
// there is no device.
int SOUNDDEV_probe(SOUNDDEV_caps *caps);
// Opens the device for a ring of frames at rate with 1 or 2 channels; the
// ring starts silent and stopped. 0, -10 when there is no device, -1 for a
// format the device refuses.
int SOUNDDEV_open(int rate, int channels, int frames);
void SOUNDDEV_close();
int SOUNDDEV_isopen();

int SOUNDDEV_status();
// Starts the ring playing (looping).
void SOUNDDEV_play();
// Restores a lost or stuck device: reopens it with the same ring.
void SOUNDDEV_restore();
// The play cursor in frames.
int SOUNDDEV_cursor();
// The ring (frames x channels samples), locked against the device; every
// SOUNDDEV_lock is paired with SOUNDDEV_unlock.
int16_t *SOUNDDEV_lock();
void SOUNDDEV_unlock();

// The clocked device: plays frames (copied to out when it is not null, one
// frame = channels samples) and moves its cursor; a stopped ring plays
// silence and keeps its cursor.
void SOUNDDEV_playframes(int frames, int16_t *out);
// Restores asked of the device since it opened.
int SOUNDDEV_restores();
// Makes the clocked device refuse to open (as a machine without sound).
void SOUNDDEV_setabsent(int absent);
