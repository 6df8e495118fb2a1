// The sound library frame: the options record, start-up and shutdown, the
// library lock, handles and error codes, the play-parameter block, the tick
// and service hook lists and the library state that the other modules of
// the library (banks, voices, mixer, sources, filters, output) keep their
// tables in.
//
// Every operation returns a signed 32-bit value: 0 or a positive handle on
// success, one of the negative codes below on failure. The library never
// frees what its caller owns: bank images and the heap block stay the
// caller's. Its own tables live in the caller's block under the private
// allocator of sound/library/sndheap.h.
#pragma once

#include <cstddef>
#include <cstdint>

enum {
    SND_ERR_FAIL = -1,      // general failure
    SND_ERR_ROUTE = -7,     // needs a software voice, or a hardware route got several channels
    SND_ERR_BAD = -8,       // bad handle, index, slot or image
    SND_ERR_NOSLOT = -9,    // no free slot (voice, bank, stream, hook, memory)
    SND_ERR_NOTSTARTED = -10, // library not started; no output device
    SND_ERR_FULL = -13,     // a stream's queue or a player's ring is full
    SND_ERR_UNSUPPORTED = -15,
    SND_ERR_BUSY = -18,     // bank being registered; device held by another program
};

// Route flags (one 16-bit word per route).
enum : uint16_t {
    SND_ROUTE_STATIC = 0x01,   // with 0x10: whole samples in static hardware buffers
    SND_ROUTE_STREAMED = 0x02, // with 0x10: hardware buffers fed as streams
    SND_ROUTE_SOFTWARE = 0x04,
    SND_ROUTE_HARDWARE = 0x10,
    SND_ROUTE_PLAIN = 0x20,    // plain output
    SND_ROUTE_POS40 = 0x40,    // positional outputs, one-channel regions only
    SND_ROUTE_POS80 = 0x80,    // positional output carrying the hardware reverb send
    SND_ROUTE_KINDS = 0x31C,
    SND_ROUTE_OUTPUTS = 0xE0,
};

// The options record. The capabilities come first (filled by the first
// probe of the output device), then the settings. Voice counts are 16-bit
// so that a caller may ask for more than the device gives and be cut back.
struct SndOptions {
    // device capabilities
    uint16_t minRate;
    uint16_t maxRate;
    uint8_t minChannels;
    uint8_t maxChannels;
    uint16_t maxVoices;       // most software voices
    uint8_t hw3dBuffers;      // hardware 3D buffers of the device
    uint8_t eaxAvailable;
    uint8_t routesOffered;    // valid words of offeredRoutes
    uint16_t offeredRoutes[8];
    // settings
    uint16_t bankSlots;
    uint16_t rate;            // output sample rate, Hz
    uint16_t softwareVoices;
    uint16_t hardwareVoices;
    uint8_t sleepMs;          // mixer thread sleep
    uint8_t cpuRoutines;      // allow processor-specific mixing routines
    uint8_t useEax;
    uint8_t perChannel3d;     // one mono 3D buffer per output channel
    uint8_t quality;          // resampling quality: 50 or more selects cubic interpolation
    uint8_t streamSlots;
    uint8_t channels;         // output channels
    uint8_t routeCount;       // active routes
    uint16_t routes[12];      // active route flags, a zero word ends the list
    int16_t speakerAzimuth[4][4]; // one row per output channel count 1..4
    int16_t bufferAzimuth[4][4];  // azimuths of the per-channel 3D buffers
    int (*suspend)();         // while non-zero the stream service does nothing
    void (*spare)();
};

// The play-parameter block (SND_initparams fills the defaults).
struct SndParams {
    uint8_t volume;      // 0..127, 127
    uint8_t bend;        // pitch-bend position, 64 = none
    uint8_t send;        // effect send level, 127
    uint8_t key;         // note number, 60
    uint8_t velocity;    // 0..127, 127
    int16_t azimuth;     // pan angle, 0
    int16_t spread;      // second position value, 0
    uint16_t pitchMul;   // 4096 = 1.0
    uint16_t filterMul;  // 4096 = 1.0
    uint16_t tempoMul;   // 4096 = 1.0
    int16_t backend[3];  // handed to the output channel: 0, -1, 0
};

// An effect route: only route 0 is used by the game.
struct SndEffectRoute {
    int32_t environment;
    uint8_t levelA;      // the mixer's effect send
    uint8_t levelB;      // the hardware reverb send
    int32_t param1;      // -1 = preset
    int32_t param2;
};

typedef void (*SND_hookfunction)();

struct SndVoice;
struct SndOutChannel;
struct SndBankSlot;

enum { SND_MAXHOOKS = 6, SND_EFFECTROUTES = 8 };

// The library state (one instance).
struct SndLibrary {
    uint8_t started;
    uint8_t master;          // master volume, 127 after start-up
    uint8_t lockDepth;
    uint8_t tickDepth;
    uint32_t ticks;          // mixing ticks counted by the tick
    void (*tick)();          // the library tick unless one was set before start-up
    SND_hookfunction tickHooks[SND_MAXHOOKS];
    uint8_t tickHookCount;
    SND_hookfunction serviceHooks[SND_MAXHOOKS];
    uint8_t serviceHookCount;
    uint16_t voiceSlots;
    SndVoice *voices;
    SndOutChannel *outputs;
    SndBankSlot *banks;
    SndEffectRoute routes[SND_EFFECTROUTES];
    int16_t channelAzimuth[4][4]; // default azimuths of a sound's channels, by its channel count
    // shutdown hooks, set by the module that needs them when first used
    void (*bankShutdown)(int);
    void (*sequencerShutdown)();
    void (*streamShutdown)();
};

extern SndLibrary SND_lib;
// The options the library runs with.
extern SndOptions SND_options;

int SND_getoptions(SndOptions *out);
int SND_setoptions(const SndOptions *in);
// Starts the library in the caller's block; the third argument is not read.
int SND_init(void *block, int size, int unused);
// Stops the library; returns the heap's peak use in percent.
int SND_shutdown();
int SND_isstarted();
// The suspend predicate and the polled service runner, registered once.
void SND_hookplatform();
void SND_lock();
void SND_unlock();
int SND_initparams(SndParams *params);

int SND_addtick(SND_hookfunction f);
int SND_removetick(SND_hookfunction f);
int SND_addservice(SND_hookfunction f);
int SND_removeservice(SND_hookfunction f);
// Runs the service hooks while the library is started and not suspended
// (the polled service; tools call it too).
int SND_runservices(int argument);

void SND_zero(void *p, int n);
uint64_t SND_mul64(uint32_t a, uint32_t b);
// The 32-bit quotient of (high:low) / d by long division; 0 for d = 0.
uint32_t SND_div64(uint32_t low, uint32_t high, uint32_t d);

// The library's own random numbers and the spread draw in [-spread, spread).
uint32_t SND_random();
int SND_randomspread(int spread);
// Seeds the library's generator (tools and tests that need repeatable draws).
void SND_randomseed(uint32_t seed);

// Forgets the options record so that the next SND_getoptions probes again
// (tests that change the device capabilities).
void SND_resetoptions();
