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
// The clocked device can also emulate hardware voice buffers (for tests):
// mono 16-bit buffers that the device itself plays at their own frequency,
// volume and 3D position and adds to the frames it plays from the ring.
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
    int minFrequency, maxFrequency; // the range of a hardware buffer's frequency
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

// A thread that called the device (the mixer thread) ends: SDL's
// per-thread storage of it is given back.
void SOUNDDEV_threadend();

// The clocked device: plays frames (copied to out when it is not null, one
// frame = channels samples) and moves its cursor; a stopped ring plays
// silence and keeps its cursor.
void SOUNDDEV_playframes(int frames, int16_t *out);
// Restores asked of the device since it opened.
int SOUNDDEV_restores();
// Frames the device has taken from the ring since it opened, silence
// included: the device's output time (with SDL's disk driver, the frames
// in its file).
uint64_t SOUNDDEV_delivered();
// Makes the clocked device refuse to open (as a machine without sound).
void SOUNDDEV_setabsent(int absent);

// ---- emulated hardware voice buffers (the clocked device) --------------------
//
// A buffer is a mono 16-bit sample array with a play cursor. Buffers made
// with SOUNDDEV_HW_DEFER hold uploaded samples and take no hardware voice;
// every other buffer (and every duplicate) takes one of the voices the
// device was given, and creation fails when none is left. A duplicate
// shares its original's samples. A playing buffer moves its cursor by its
// frequency against the ring's rate while the clocked device plays frames;
// a buffer that does not loop stops at its end.

enum { SOUNDDEV_HW_DEFER = 1 };      // creation flag
enum { SOUNDDEV_HW_LOOP = 1, SOUNDDEV_HW_LOCATE = 2 }; // play flags
// Calls the failure switch can make fail once.
enum { SOUNDDEV_HWFAIL_CREATE = 1, SOUNDDEV_HWFAIL_DUPLICATE = 2, SOUNDDEV_HWFAIL_3D = 4,
       SOUNDDEV_HWFAIL_PLAY = 8 };

// Hardware voices of the clocked device from the next probe on (0: none).
void SOUNDDEV_sethw(int voices);
// The range of a hardware buffer's frequency, Hz.
void SOUNDDEV_hwrange(int *lo, int *hi);
// Makes the next call of each kind named in the mask fail.
void SOUNDDEV_hwfail(int mask);
// A buffer of samples at rate: its id (> 0), or -1.
int SOUNDDEV_hwcreate(int rate, int samples, int flags);
// A buffer that plays the same samples: its id, or -1.
int SOUNDDEV_hwduplicate(int id);
// The buffer's 3D interface: 0, or -1 when the device refuses it.
int SOUNDDEV_hw3d(int id);
void SOUNDDEV_hwrelease(int id);
// The buffer's samples (locked against the device) and their count; every
// SOUNDDEV_hwlock is paired with SOUNDDEV_hwunlock.
int16_t *SOUNDDEV_hwlock(int id, int *samples);
void SOUNDDEV_hwunlock();
// Starts the buffer at its cursor: 0, or -1.
int SOUNDDEV_hwplay(int id, int flags);
void SOUNDDEV_hwstop(int id);
void SOUNDDEV_hwsetfrequency(int id, int hz);
void SOUNDDEV_hwsetvolume(int id, int hundredthsDb);
void SOUNDDEV_hwsetposition(int id, float x, float y, float z);

struct SOUNDDEV_hwinfo {
    int samples, rate, frequency, volume;
    float position[3];
    int playing, flags, cursor, defer, has3d;
};
// The buffer's state; -1 for an unknown id.
int SOUNDDEV_hwquery(int id, SOUNDDEV_hwinfo *info);
// Buffers alive (all kinds).
int SOUNDDEV_hwcount();
