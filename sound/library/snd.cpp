// The sound library frame.
#include "sound/library/snd.h"

#include "cmn/rand.h"
#include "pc/graph.h"
#include "pc/lock.h"
#include "pc/timer.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndheap.h"
#include "sound/library/sndmix.h"
#include "sound/library/sndout.h"
#include "sound/library/sndvoice.h"

#include <cstddef>
#include <cstring>

// Holds the library's options record and state, and brings the library up and down around them.
// SND_getoptions probes the device once and fills in defaults; SND_setoptions copies a caller's
// settings over them, cuts them back to what the device allows and saves the result. SND_init then
// lays the voice and bank tables in the caller's block, creates the lock and opens the output, and
// SND_shutdown takes these down again. Hooks, the lock and the random generator serve the other
// modules between those two calls.
SndLibrary SND_lib;
SndOptions SND_options;

namespace {

bool probed = false;
bool voicesSet = false;
bool pollAdded = false;
LOCK_object *lock = nullptr;
// Fixed starting words, so the draws repeat from one run to the next until SND_randomseed replaces
// them.
RandState randomState = {{0x1D872B41u, 0x5A3E9F07u, 0x0C4E6A93u, 0x7B1D55E2u, 0x33C8F1A6u, 0x64E2B70Du}};

// The saved settings: from the bank slots up to and including the azimuth rows.
const size_t settingsFrom = offsetof(SndOptions, bankSlots);
// Stops short of the two function pointers, so restore() leaves a suspend hook set by
// SND_hookplatform in place.
const size_t settingsTo = offsetof(SndOptions, suspend);
uint8_t saved[settingsTo - settingsFrom];

uint8_t hardwareRoute = 0, staticHardware = 0, streamedHardware = 0;

// The row index is the channel count minus one; columns past that count stay zero.
const int16_t speakerRows[4][4] = {
    {0, 0, 0, 0}, {16384, -16384, 0, 0}, {10922, -32768, -10923, 0}, {8192, 24576, -24576, -8192}};
const int16_t bufferRows[4][4] = {
    {0, 0, 0, 0}, {8192, -8192, 0, 0}, {10922, -32768, -10923, 0}, {5461, 27306, -27307, -5462}};

void save() { std::memcpy(saved, reinterpret_cast<const uint8_t *>(&SND_options) + settingsFrom, sizeof saved); }

void restore() { std::memcpy(reinterpret_cast<uint8_t *>(&SND_options) + settingsFrom, saved, sizeof saved); }

void copySettings(SndOptions &to, const SndOptions &from)
{
    // Everything from the bank slots on; the capabilities stay the device's.
    size_t at = offsetof(SndOptions, bankSlots);
    // Runs to the end of the record, so unlike save() and restore() it also takes over the suspend
    // and spare hooks.
    std::memcpy(reinterpret_cast<uint8_t *>(&to) + at, reinterpret_cast<const uint8_t *>(&from) + at,
                sizeof(SndOptions) - at);
}

template <typename T> T clampv(T v, T lo, T hi) { return v < lo ? lo : v > hi ? hi : v; }

void validate()
{
    SndOptions &o = SND_options;
    hardwareRoute = staticHardware = streamedHardware = 0;
    // Without per-channel 3D buffers the output is held to two channels: a request for 4 becomes 2
    // even when maxChannels is 4. The upper bound is raised to minChannels if it falls below, so
    // the clamp never gets an inverted range.
    uint8_t most = o.perChannel3d ? o.maxChannels : (o.maxChannels < 2 ? o.maxChannels : 2);
    o.channels = clampv<uint8_t>(o.channels, o.minChannels, most < o.minChannels ? o.minChannels : most);
    o.rate = clampv<uint16_t>(o.rate, o.minRate, o.maxRate);
    if (o.softwareVoices > o.maxVoices)
        o.softwareVoices = o.maxVoices;
    if (o.hardwareVoices > o.hw3dBuffers)
        o.hardwareVoices = o.hw3dBuffers;
    if (o.streamSlots > 32)
        o.streamSlots = 32;
    if (!o.eaxAvailable)
        o.useEax = 0;
    if (o.hw3dBuffers <= 4)
        o.perChannel3d = 0;
    // Software voices have first claim on the 256 slots: 24 software and 250 hardware voices leave
    // 232 hardware. With 256 or more software voices the hardware share drops to 0 before the
    // software count itself is cut.
    if (o.softwareVoices + o.hardwareVoices > 256)
        o.hardwareVoices = (uint16_t)(o.softwareVoices >= 256 ? 0 : 256 - o.softwareVoices);
    if (o.softwareVoices > 256)
        o.softwareVoices = 256;
    if (o.routeCount > 12)
        o.routeCount = 12;
    for (int i = 0; i < o.routeCount; i++) {
        // A zeroed word ends the list below, so routes after it go too: 0x24, 0x91 without
        // hardware voices becomes a list of one.
        if (o.hardwareVoices == 0 && (o.routes[i] & SND_ROUTE_HARDWARE))
            o.routes[i] = 0;
        uint16_t b = o.routes[i];
        if (b == 0) {
            o.routeCount = (uint8_t)i;
            break;
        }
        if (b & SND_ROUTE_HARDWARE) {
            hardwareRoute = 1;
            if (b & SND_ROUTE_STATIC)
                staticHardware = 1;
            if (b & SND_ROUTE_STREAMED)
                streamedHardware = 1;
        }
    }
    // Voice slots are allocated for both kinds together, so hardware voices that no route can
    // reach would only take up heap.
    if (!hardwareRoute)
        o.hardwareVoices = 0;
    o.sleepMs = clampv<uint8_t>(o.sleepMs, 1, 200);
    if (o.cpuRoutines && !(SND_probecpu() & 6))
        o.cpuRoutines = 0;
}

void emptyHook() {}

int pollServices(int argument, int) { return SND_runservices(argument); }

int addHook(SND_hookfunction *list, uint8_t *count, SND_hookfunction f)
{
    if (*count >= SND_MAXHOOKS)
        return SND_ERR_NOSLOT;
    SND_lock();
    list[(*count)++] = f;
    SND_unlock();
    return 0;
}

// Removes the first match and closes the gap, so the remaining hooks keep their order. A hook that
// was added twice stays registered once.
int removeHook(SND_hookfunction *list, uint8_t *count, SND_hookfunction f)
{
    SND_lock();
    for (int i = 0; i < *count; i++) {
        if (list[i] == f) {
            for (int k = i; k + 1 < *count; k++)
                list[k] = list[k + 1];
            (*count)--;
            SND_unlock();
            return 0;
        }
    }
    SND_unlock();
    return SND_ERR_BAD;
}

// The null pointers matter after the memory is gone: SND_slotsound tests the bank table before it
// looks up a slot.
void freeTables()
{
    SNDHEAP_free(SND_lib.voices);
    SNDHEAP_free(SND_lib.banks);
    SND_lib.voices = nullptr;
    SND_lib.banks = nullptr;
    SND_lib.voiceSlots = 0;
}

} // namespace

int SND_getoptions(SndOptions *out)
{
    if (!probed) {
        SndDeviceCaps caps;
        int r = SND_probedevice(&caps);
        // The probed flag is still false here, so the next call tries the device again.
        if (r < 0)
            return r;
        SndOptions &o = SND_options;
        std::memset(&o, 0, sizeof o);
        o.minRate = 11025;
        o.maxRate = 48000;
        o.minChannels = 1;
        o.maxChannels = caps.hw3dBuffers >= 5 ? 4 : 2;
        o.maxVoices = caps.maxVoices;
        o.hw3dBuffers = caps.hw3dBuffers;
        o.eaxAvailable = caps.eax;
        // The hardware routes are only offered, static (0x91) and streamed (0x92); the active list
        // starts with the plain software route 0x24 alone.
        o.routesOffered = caps.hw3dBuffers ? 3 : 1;
        o.offeredRoutes[0] = 0x24;
        if (caps.hw3dBuffers) {
            o.offeredRoutes[1] = 0x91;
            o.offeredRoutes[2] = 0x92;
        }
        o.bankSlots = 16;
        o.rate = 22050;
        o.softwareVoices = 24;
        o.hardwareVoices = 0;
        o.sleepMs = 10;
        o.cpuRoutines = 1;
        o.useEax = caps.eax;
        o.perChannel3d = 0;
        o.quality = 25;
        o.streamSlots = 16;
        o.channels = 2;
        o.routeCount = 1;
        o.routes[0] = 0x24;
        std::memcpy(o.speakerAzimuth, speakerRows, sizeof speakerRows);
        std::memcpy(o.bufferAzimuth, bufferRows, sizeof bufferRows);
        o.spare = emptyHook;
        save();
        probed = true;
    }
    if (out)
        *out = SND_options;
    return 0;
}

int SND_setoptions(const SndOptions *in)
{
    if (!probed) {
        int r = SND_getoptions(nullptr);
        if (r < 0)
            return r;
    }
    if (SND_lib.started) {
        // Only the resampling quality takes effect while running.
        uint8_t q = in->quality;
        SND_lock();
        // Drops direct edits made to the record since the last save. The quality was read
        // beforehand because the argument may be SND_options itself, which this overwrites.
        restore();
        SND_options.quality = q;
        SND_setquality(q);
        save();
        SND_unlock();
        return 0;
    }
    // SND_init passes the record itself, and memcpy must not be given overlapping ranges.
    if (in != &SND_options)
        copySettings(SND_options, *in);
    validate();
    save();
    // Tells SND_init that the settings are already checked, so it takes them as they are.
    voicesSet = true;
    return 0;
}

void SND_resetoptions()
{
    probed = false;
    voicesSet = false;
}

int SND_init(void *block, int size, int)
{
    if (SND_lib.started)
        return 0;
    if (!block || size < 1024)
        return SND_ERR_NOSLOT;
    std::memset(block, 0, (size_t)size);
    SNDHEAP_init(block, (uint32_t)size);
    if (!voicesSet) {
        int r = SND_getoptions(nullptr);
        if (r < 0) {
            SNDHEAP_purge();
            return r;
        }
        SND_setoptions(&SND_options);
    }
    // A tick set before start-up has to survive the clearing below, which also empties the hook
    // lists and the shutdown pointers. Tick and service hooks must therefore be added after
    // SND_init.
    void (*tick)() = SND_lib.tick;
    std::memset(&SND_lib, 0, sizeof SND_lib);
    SND_lib.tick = tick ? tick : SND_tick;
    SND_lib.voiceSlots = (uint16_t)(SND_options.softwareVoices + SND_options.hardwareVoices);
    SND_lib.voices = static_cast<SndVoice *>(SNDHEAP_alloc((int)sizeof(SndVoice) * SND_lib.voiceSlots));
    SND_lib.banks = static_cast<SndBankSlot *>(SNDHEAP_alloc((int)sizeof(SndBankSlot) * SND_options.bankSlots));
    // A null table counts as a failure only when its slot count is not zero.
    if ((SND_lib.voiceSlots && !SND_lib.voices) || (SND_options.bankSlots && !SND_lib.banks)) {
        freeTables();
        SNDHEAP_purge();
        return SND_ERR_NOSLOT;
    }
    std::memset(SND_lib.voices, 0, sizeof(SndVoice) * SND_lib.voiceSlots);
    // Cleared memory would read as slot 0 and handle 0, so both fields are set to -1.
    for (int i = 0; i < SND_lib.voiceSlots; i++) {
        SND_lib.voices[i].masterSlot = -1;
        SND_lib.voices[i].handle = -1;
    }
    std::memset(SND_lib.banks, 0, sizeof(SndBankSlot) * SND_options.bankSlots);
    lock = LOCK_create();
    if (!lock) {
        freeTables();
        SNDHEAP_purge();
        return SND_ERR_NOSLOT;
    }
    SND_lib.master = 127;
    for (int r = 0; r < SND_EFFECTROUTES; r++) {
        SND_lib.routes[r].param1 = -1;
        SND_lib.routes[r].param2 = -1;
    }
    int r = SND_openoutput();
    if (r < 0) {
        SND_closeoutput();
        LOCK_destroy(lock);
        lock = nullptr;
        freeTables();
        SNDHEAP_purge();
        return r;
    }
    SND_lib.started = 1;
    int16_t(*az)[4] = SND_lib.channelAzimuth;
    az[0][0] = 0;
    // A two-channel sound is spread twice as wide on two-channel output, 16384 to each side
    // instead of 8192.
    if (SND_options.channels == 2) {
        az[1][0] = -16384;
        az[1][1] = 16384;
    } else {
        az[1][0] = -8192;
        az[1][1] = 8192;
    }
    az[2][0] = -10923;
    az[2][1] = 10922;
    az[2][2] = -32768;
    az[3][0] = -8192;
    az[3][1] = 8192;
    az[3][2] = -24576;
    az[3][3] = 24576;
    SND_buildpantable();
    SND_buildvoicetables();
    r = SND_startoutput();
    // Teardown happens under the lock, which is destroyed only after it has been released.
    if (r < 0) {
        SND_lock();
        SND_closeoutput();
        freeTables();
        SND_lib.started = 0;
        SND_unlock();
        LOCK_destroy(lock);
        lock = nullptr;
        SNDHEAP_purge();
        return r;
    }
    return 0;
}

int SND_shutdown()
{
    if (!SND_lib.started)
        return SND_ERR_NOTSTARTED;
    // The order matters: output stops first, then streams, sequencer and voices, and banks last
    // because voices read their images in place. The started flag stays set until the hooks have
    // run, since SND_unloadbank refuses to work without it.
    SND_stopoutput();
    SND_setroute(0xF8, 0, 0, -1, -1);
    if (SND_lib.streamShutdown)
        SND_lib.streamShutdown();
    if (SND_lib.sequencerShutdown)
        SND_lib.sequencerShutdown();
    SND_stopallvoices();
    if (SND_lib.bankShutdown)
        SND_lib.bankShutdown(-1);
    SND_lock();
    SND_closeoutput();
    freeTables();
    SND_lib.started = 0;
    SND_unlock();
    LOCK_destroy(lock);
    lock = nullptr;
    // The peak has to be read before the purge. The tick is cleared afterwards, so a custom one
    // must be set again before the next start.
    int percent = SNDHEAP_peakpercent();
    SNDHEAP_purge();
    SND_lib.tick = nullptr;
    return percent;
}

int SND_isstarted() { return SND_lib.started; }

void SND_hookplatform()
{
    // Must come first: the first probe clears the whole record and would wipe the hooks set below.
    SND_getoptions(nullptr);
    SND_options.suspend = GRAPH_cursorvisible;
    SND_options.spare = emptyHook;
    if (!pollAdded) {
        POLL_add(pollServices, 0, 1);
        pollAdded = true;
    }
}

int SND_runservices(int)
{
    if (!SND_lib.started)
        return 0;
    if (SND_options.suspend && SND_options.suspend())
        return 0;
    for (int i = 0; i < SND_lib.serviceHookCount; i++)
        SND_lib.serviceHooks[i]();
    return 0;
}

// Does nothing before SND_init creates the lock and after SND_shutdown destroys it. The depth
// changes only while the lock is held, so the lock guards the counter too.
void SND_lock()
{
    if (lock) {
        LOCK_enter(lock);
        SND_lib.lockDepth++;
    }
}

void SND_unlock()
{
    if (lock) {
        SND_lib.lockDepth--;
        LOCK_leave(lock);
    }
}

int SND_initparams(SndParams *p)
{
    p->volume = 127;
    p->bend = 64;
    p->send = 127;
    p->key = 60;
    p->velocity = 127;
    p->azimuth = 0;
    p->spread = 0;
    p->pitchMul = 4096;
    p->filterMul = 4096;
    p->tempoMul = 4096;
    p->backend[0] = 0;
    p->backend[1] = -1;
    p->backend[2] = 0;
    return 0;
}

int SND_addtick(SND_hookfunction f) { return addHook(SND_lib.tickHooks, &SND_lib.tickHookCount, f); }
int SND_removetick(SND_hookfunction f) { return removeHook(SND_lib.tickHooks, &SND_lib.tickHookCount, f); }
int SND_addservice(SND_hookfunction f) { return addHook(SND_lib.serviceHooks, &SND_lib.serviceHookCount, f); }
int SND_removeservice(SND_hookfunction f) { return removeHook(SND_lib.serviceHooks, &SND_lib.serviceHookCount, f); }

void SND_zero(void *p, int n)
{
    if (p && n > 0)
        std::memset(p, 0, (size_t)n);
}

uint64_t SND_mul64(uint32_t a, uint32_t b) { return (uint64_t)a * b; }

// Only the low 32 bits of the quotient are returned: high 1, low 0, d 2 gives 0x80000000, while d
// 1 gives 0. The remainder stays below d, so doubling it fits in 64 bits.
uint32_t SND_div64(uint32_t low, uint32_t high, uint32_t d)
{
    if (d == 0)
        return 0;
    uint64_t n = ((uint64_t)high << 32) | low;
    uint64_t rem = 0, q = 0;
    for (int i = 63; i >= 0; i--) {
        rem = (rem << 1) | ((n >> i) & 1);
        if (rem >= d) {
            rem -= d;
            q |= 1ull << i;
        }
    }
    return (uint32_t)q;
}

uint32_t SND_random() { return RAND_next(&randomState); }

// A 15-bit draw shifted to -16384..16383 is scaled by the spread: for 100, a draw of 0 gives -100
// and 32767 gives 99. A negative spread counts as 0 but still uses up a draw, which keeps the
// sequence in step.
int SND_randomspread(int spread)
{
    int64_t s = spread < 0 ? 0 : spread > 65536 ? 65536 : spread;
    return (int)((s * ((int64_t)(SND_random() & 0x7FFF) - 0x4000)) >> 14);
}

void SND_randomseed(uint32_t seed)
{
    RandState s;
    // The added multiple differs for each word, so a seed of 0 still yields six different non-zero
    // words.
    for (int i = 0; i < 6; i++)
        s.s[i] = seed * 0x9E3779B9u + 0x6A09E667u * (uint32_t)(i + 1);
    randomState = s;
}
