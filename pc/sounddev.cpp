// The sound output device on SDL audio, and the clocked device.
#include "pc/sounddev.h"

#include <SDL.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

int kind = SOUNDDEV_SYSTEM;
bool absent = false;

std::mutex ringLock;
std::vector<int16_t> ring; // guarded by ringLock
int ringFrames = 0, ringChannels = 0, ringRate = 0;
int cursor = 0;            // guarded by ringLock
bool playing = false;      // guarded by ringLock
bool open = false;
int restores = 0;
SDL_AudioDeviceID device = 0;
uint64_t delivered = 0; // frames handed to the device since it opened (guarded by ringLock)

// SDL's disk driver writes what the device plays into a file that every
// open truncates: its device is opened once and kept to the end of the
// process (a probe, a restore or a new open in the same format use it
// again), so the file holds all the process played.
SDL_AudioDeviceID kept = 0;
int keptRate = 0, keptChannels = 0;

// Emulated hardware buffers (guarded by ringLock).
struct HwBuffer {
    // Shared between a buffer and its duplicates, so the samples live until the last of them is
    // released.
    std::shared_ptr<std::vector<int16_t>> data;
    int rate = 22050, frequency = 22050, volume = 0;
    float position[3] = {0, 0, 0};
    int playing = 0, flags = 0, defer = 0, has3d = 0;
    // The bits above the low 16 index the current sample; the low 16 are the fraction reached when
    // the frequency differs from the ring's rate.
    uint64_t pos = 0; // 16.16 samples
};
std::map<int, HwBuffer> hwBuffers;
int hwVoices = 0, hwNextId = 1, hwFailMask = 0;
const int HW_MINFREQ = 100, HW_MAXFREQ = 100000;

// Each requested failure happens once: its bit is cleared when it is reported. The callers test it
// first, so it is used up even if the call would have failed anyway.
bool hwFail(int what)
{
    bool f = (hwFailMask & what) != 0;
    hwFailMask &= ~what;
    return f;
}

// A buffer takes a voice by existing, whether it plays or not; deferred ones take none.
int hwVoicesInUse()
{
    int n = 0;
    for (auto &[id, b] : hwBuffers)
        n += b.defer ? 0 : 1;
    return n;
}

// The pointer holds only under ringLock and until the buffer is erased.
HwBuffer *hwFind(int id)
{
    auto it = hwBuffers.find(id);
    return it == hwBuffers.end() ? nullptr : &it->second;
}

// Adds the playing buffers into frames of the ring's format and moves their
// cursors; out may be null (the cursors still move).
void hwMix(int16_t *out, int frames)
{
    if (hwBuffers.empty() || ringRate <= 0)
        return;
    for (auto &[id, b] : hwBuffers) {
        if (!b.playing || b.defer || !b.data || b.data->empty())
            continue;
        const std::vector<int16_t> &d = *b.data;
        uint64_t length = (uint64_t)d.size() << 16;
        // Source samples per output frame in 16.16: a 44100 buffer on a 22050 ring steps by 2.0,
        // an 11025 one by 0.5, which plays each sample twice. Nothing is interpolated.
        uint64_t step = ((uint64_t)b.frequency << 16) / (uint64_t)ringRate;
        // Hundredths of a decibel to a factor: -2000 gives 0.1, 0 gives 1, and -10000 is plain
        // silence.
        float gain = b.volume <= -10000 ? 0.0f : (float)std::pow(10.0, b.volume / 2000.0);
        float x = b.position[0];
        x = x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x;
        // Constant-power panning: x 0 gives about 0.707 of the gain on each side, x 1 gives all of
        // it on the right. y and z play no part.
        float right = gain * std::sqrt((1.0f + x) / 2.0f), left = gain * std::sqrt((1.0f - x) / 2.0f);
        for (int f = 0; f < frames && b.playing; f++) {
            float v = (float)d[(size_t)(b.pos >> 16)];
            if (out) {
                int16_t *o = out + (size_t)f * ringChannels;
                auto add = [](int16_t *at, float s) {
                    // Clamps the sum, since several loud buffers together would otherwise wrap
                    // around in 16 bits.
                    float t = (float)*at + s;
                    *at = (int16_t)(t > 32767.0f ? 32767 : t < -32768.0f ? -32768 : std::lrint(t));
                };
                if (ringChannels == 2) {
                    add(o, v * left);
                    add(o + 1, v * right);
                } else {
                    add(o, v * gain);
                }
            }
            b.pos += step;
            if (b.pos >= length) {
                if (b.flags & SOUNDDEV_HW_LOOP) {
                    // Keeps the overshoot, so a loop stays in step: with 4 samples, position 4.5
                    // becomes 0.5.
                    b.pos %= length;
                } else {
                    // Rests on the last sample, so that pos remains a valid index.
                    b.pos = length - 1;
                    b.playing = 0;
                }
            }
        }
    }
}

// Copies frames from the ring at the cursor (a negative count: -bytes);
// silence while stopped.
void copyOut(uint8_t *out, int frames)
{
    std::lock_guard<std::mutex> g(ringLock);
    // The byte count is converted here because ringChannels must be read under the lock. In
    // stereo, -1024 means 1024 bytes, or 256 frames.
    if (frames < 0)
        frames = ringChannels ? -frames / (ringChannels * 2) : 0;
    // Silence counts as well: this tells how much the device took, not how much of the ring was
    // heard.
    delivered += (uint64_t)frames;
    if (!playing || ring.empty()) {
        if (out)
            std::memset(out, 0, (size_t)frames * ringChannels * 2);
        return;
    }
    while (frames > 0) {
        // Copies in runs up to the ring's end. With 1000 frames, the cursor at 900 and 256 wanted,
        // it takes 100, then 156 from the start. Played frames are not cleared, so the ring
        // repeats until it is rewritten.
        int n = ringFrames - cursor;
        if (n > frames)
            n = frames;
        if (out) {
            std::memcpy(out, ring.data() + (size_t)cursor * ringChannels, (size_t)n * ringChannels * 2);
            out += (size_t)n * ringChannels * 2;
        }
        cursor = (cursor + n) % ringFrames;
        frames -= n;
    }
}

// Runs on SDL's audio thread and takes ringLock in copyOut. Closing a device waits for this
// thread, so it must not be done with ringLock held.
void SDLCALL callback(void *, Uint8 *stream, int len)
{
    if (len > 0)
        copyOut(stream, -len);
}

// Runs when a different format is asked for, and at process exit.
void closeKept()
{
    if (kept) {
        SDL_CloseAudioDevice(kept);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        kept = 0;
    }
}

bool diskDriver()
{
    const char *name = SDL_GetCurrentAudioDriver();
    return name && std::strcmp(name, "disk") == 0;
}

// Each successful SDL_InitSubSystem is matched by one SDL_QuitSubSystem: here on failure,
// otherwise in closeSystem or closeKept. The new device starts paused, except with the disk
// driver.
SDL_AudioDeviceID openSystem(int rate, int channels)
{
    if (kept && keptRate == rate && keptChannels == channels)
        return kept;
    closeKept();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = (Uint8)channels;
    want.samples = 256;
    want.callback = callback;
    // The last 0 allows no format changes: SDL converts if it must, and the callback gets exactly
    // the rate, channels and sample type asked for.
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    {
        std::lock_guard<std::mutex> g(ringLock);
        delivered = 0;
    }
    if (id == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    } else if (diskDriver()) {
        static bool registered = false;
        if (!registered)
            std::atexit(closeKept);
        registered = true;
        kept = id;
        keptRate = rate;
        keptChannels = channels;
        SDL_PauseAudioDevice(id, 0); // a paused device would write silence the count misses
    }
    return id;
}

// Gives the device back (a kept device stays open and plays silence).
void closeSystem(SDL_AudioDeviceID id)
{
    if (id && id != kept) {
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

} // namespace

void SOUNDDEV_select(int k) { kind = k == SOUNDDEV_CLOCKED ? SOUNDDEV_CLOCKED : SOUNDDEV_SYSTEM; }
int SOUNDDEV_selected() { return kind; }
void SOUNDDEV_setabsent(int a) { absent = a != 0; }

int SOUNDDEV_probe(SOUNDDEV_caps *caps)
{
    std::memset(caps, 0, sizeof *caps);
    caps->minFrequency = HW_MINFREQ;
    caps->maxFrequency = HW_MAXFREQ;
    if (kind == SOUNDDEV_CLOCKED) {
        // The field is one byte, so 300 voices are reported as 255.
        caps->hw3d = (uint8_t)(hwVoices > 255 ? 255 : hwVoices);
        return absent ? -10 : 0;
    }
    if (open)
        return 0;
    // Opens a device only to learn whether one can be had, then gives it back; a kept one is proof
    // enough.
    SDL_AudioDeviceID id = kept ? kept : openSystem(22050, 2);
    if (id == 0)
        return -10;
    closeSystem(id);
    return 0;
}

int SOUNDDEV_open(int rate, int channels, int frames)
{
    // Comes before the arguments are checked, so a refused call also leaves the device closed.
    if (open)
        SOUNDDEV_close();
    if (channels < 1 || channels > 2 || frames < 16 || rate <= 0)
        return -1;
    if (kind == SOUNDDEV_CLOCKED && absent)
        return -10;
    {
        // The ring is set up before the device starts, because the callback may ask for frames as
        // soon as it is unpaused.
        std::lock_guard<std::mutex> g(ringLock);
        ring.assign((size_t)frames * channels, 0);
        ringFrames = frames;
        ringChannels = channels;
        ringRate = rate;
        cursor = 0;
        playing = false;
        // The same test openSystem uses to reuse the kept device: its output goes on, so the count
        // must go on too.
        if (!(kind == SOUNDDEV_SYSTEM && kept && keptRate == rate && keptChannels == channels))
            delivered = 0;
    }
    restores = 0;
    if (kind == SOUNDDEV_SYSTEM) {
        device = openSystem(rate, channels);
        if (device == 0) {
            std::lock_guard<std::mutex> g(ringLock);
            std::vector<int16_t>().swap(ring);
            return -10;
        }
        SDL_PauseAudioDevice(device, 0);
    }
    open = true;
    return 0;
}

void SOUNDDEV_close()
{
    if (!open)
        return;
    // The device goes first, without ringLock, so that its callback can finish. A kept device's
    // callback then finds the ring empty and plays silence.
    closeSystem(device);
    device = 0;
    std::lock_guard<std::mutex> g(ringLock);
    std::vector<int16_t>().swap(ring);
    hwBuffers.clear();
    playing = false;
    open = false;
}

int SOUNDDEV_isopen() { return open; }

int SOUNDDEV_status()
{
    int s = 0;
    {
        std::lock_guard<std::mutex> g(ringLock);
        s = playing ? SOUNDDEV_PLAYING : 0;
    }
    if (kind == SOUNDDEV_SYSTEM && (!device || SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED))
        s |= SOUNDDEV_LOST;
    return s;
}

// Starts from wherever the cursor is; only opening or closing the device clears the flag again.
void SOUNDDEV_play()
{
    std::lock_guard<std::mutex> g(ringLock);
    playing = true;
}

// Only the device is replaced: ring, cursor and playing stay, so sound goes on where it was. If no
// device can be had, SOUNDDEV_status keeps reporting it lost.
void SOUNDDEV_restore()
{
    restores++;
    if (kind == SOUNDDEV_SYSTEM && open) {
        closeSystem(device);
        device = openSystem(ringRate, ringChannels);
        if (device)
            SDL_PauseAudioDevice(device, 0);
    }
}

int SOUNDDEV_cursor()
{
    std::lock_guard<std::mutex> g(ringLock);
    return cursor;
}

// Returns with ringLock held, even when the result is null, so each call needs its
// SOUNDDEV_unlock. The mutex is not recursive: calling another function here that takes it would
// deadlock, and the audio callback waits meanwhile.
int16_t *SOUNDDEV_lock()
{
    ringLock.lock();
    return ring.empty() ? nullptr : ring.data();
}

void SOUNDDEV_unlock() { ringLock.unlock(); }

// The clocked device's time moves only through this call. copyOut writes the ring's frames and
// releases the lock, then hwMix adds the buffers on top. With out null just the cursors move.
void SOUNDDEV_playframes(int frames, int16_t *out)
{
    if (kind == SOUNDDEV_CLOCKED && open && frames > 0) {
        copyOut(reinterpret_cast<uint8_t *>(out), frames);
        std::lock_guard<std::mutex> g(ringLock);
        hwMix(out, frames);
    }
}

int SOUNDDEV_restores() { return restores; }

uint64_t SOUNDDEV_delivered()
{
    std::lock_guard<std::mutex> g(ringLock);
    return delivered;
}

// Frees what SDL keeps for the calling thread, which it cannot do by itself for threads it did not
// create.
void SOUNDDEV_threadend() { SDL_TLSCleanup(); }

// ---- emulated hardware buffers -------------------------------------------------

void SOUNDDEV_sethw(int voices) { hwVoices = voices < 0 ? 0 : voices; }

void SOUNDDEV_hwfail(int mask) { hwFailMask = mask; }

void SOUNDDEV_hwrange(int *lo, int *hi)
{
    *lo = HW_MINFREQ;
    *hi = HW_MAXFREQ;
}

int SOUNDDEV_hwcreate(int rate, int samples, int flags)
{
    std::lock_guard<std::mutex> g(ringLock);
    if (hwFail(SOUNDDEV_HWFAIL_CREATE) || kind != SOUNDDEV_CLOCKED || hwVoices <= 0 || samples <= 0 ||
        rate <= 0)
        return -1;
    // A deferred buffer escapes the voice limit, but SOUNDDEV_hwplay refuses it.
    bool defer = (flags & SOUNDDEV_HW_DEFER) != 0;
    if (!defer && hwVoicesInUse() >= hwVoices)
        return -1;
    HwBuffer b;
    b.data = std::make_shared<std::vector<int16_t>>((size_t)samples, (int16_t)0);
    b.rate = b.frequency = rate;
    b.defer = defer ? 1 : 0;
    // Ids start at 1 and are not reused, even after a close, so an old id does not find a newer
    // buffer.
    int id = hwNextId++;
    hwBuffers[id] = b;
    return id;
}

int SOUNDDEV_hwduplicate(int id)
{
    std::lock_guard<std::mutex> g(ringLock);
    HwBuffer *from = hwFind(id);
    if (hwFail(SOUNDDEV_HWFAIL_DUPLICATE) || !from || hwVoicesInUse() >= hwVoices)
        return -1;
    // Shares the samples, so writing through one is heard in both, but starts afresh otherwise:
    // position 0, full volume and the source's creation rate rather than its current frequency. It
    // takes a voice even if the source was deferred.
    HwBuffer b;
    b.data = from->data;
    b.rate = b.frequency = from->rate;
    int dup = hwNextId++;
    hwBuffers[dup] = b;
    return dup;
}

int SOUNDDEV_hw3d(int id)
{
    std::lock_guard<std::mutex> g(ringLock);
    HwBuffer *b = hwFind(id);
    if (hwFail(SOUNDDEV_HWFAIL_3D) || !b)
        return -1;
    // Only recorded for SOUNDDEV_hwquery; hwMix does not look at it.
    b->has3d = 1;
    return 0;
}

void SOUNDDEV_hwrelease(int id)
{
    std::lock_guard<std::mutex> g(ringLock);
    hwBuffers.erase(id);
}

// Like SOUNDDEV_lock, this leaves ringLock held even for an unknown id, so SOUNDDEV_hwunlock must
// follow either way.
int16_t *SOUNDDEV_hwlock(int id, int *samples)
{
    ringLock.lock();
    HwBuffer *b = hwFind(id);
    if (!b || !b->data) {
        *samples = 0;
        return nullptr;
    }
    *samples = (int)b->data->size();
    return b->data->data();
}

void SOUNDDEV_hwunlock() { ringLock.unlock(); }

int SOUNDDEV_hwplay(int id, int flags)
{
    std::lock_guard<std::mutex> g(ringLock);
    HwBuffer *b = hwFind(id);
    if (hwFail(SOUNDDEV_HWFAIL_PLAY) || !b || b->defer)
        return -1;
    // pos is left alone, so a stopped buffer goes on from where it was.
    b->flags = flags;
    b->playing = 1;
    return 0;
}

void SOUNDDEV_hwstop(int id)
{
    std::lock_guard<std::mutex> g(ringLock);
    if (HwBuffer *b = hwFind(id))
        b->playing = 0;
}

// Out-of-range values are clamped rather than refused: 50 becomes 100. An unknown id is ignored.
void SOUNDDEV_hwsetfrequency(int id, int hz)
{
    std::lock_guard<std::mutex> g(ringLock);
    if (HwBuffer *b = hwFind(id))
        b->frequency = hz < HW_MINFREQ ? HW_MINFREQ : hz > HW_MAXFREQ ? HW_MAXFREQ : hz;
}

// Attenuation only: anything above 0 becomes 0, and -10000 is the floor that hwMix treats as
// silence.
void SOUNDDEV_hwsetvolume(int id, int hundredthsDb)
{
    std::lock_guard<std::mutex> g(ringLock);
    if (HwBuffer *b = hwFind(id))
        b->volume = hundredthsDb < -10000 ? -10000 : hundredthsDb > 0 ? 0 : hundredthsDb;
}

void SOUNDDEV_hwsetposition(int id, float x, float y, float z)
{
    std::lock_guard<std::mutex> g(ringLock);
    if (HwBuffer *b = hwFind(id)) {
        b->position[0] = x;
        b->position[1] = y;
        b->position[2] = z;
    }
}

// An unknown id returns -1 and leaves info untouched.
int SOUNDDEV_hwquery(int id, SOUNDDEV_hwinfo *info)
{
    std::lock_guard<std::mutex> g(ringLock);
    HwBuffer *b = hwFind(id);
    if (!b)
        return -1;
    info->samples = b->data ? (int)b->data->size() : 0;
    info->rate = b->rate;
    info->frequency = b->frequency;
    info->volume = b->volume;
    std::memcpy(info->position, b->position, sizeof info->position);
    info->playing = b->playing;
    info->flags = b->flags;
    // The whole sample index, with the fraction dropped.
    info->cursor = (int)(b->pos >> 16);
    info->defer = b->defer;
    info->has3d = b->has3d;
    return 0;
}

int SOUNDDEV_hwcount()
{
    std::lock_guard<std::mutex> g(ringLock);
    return (int)hwBuffers.size();
}
