// The sound output device on SDL audio, and the clocked device.
#include "pc/sounddev.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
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

// Copies frames from the ring at the cursor (a negative count: -bytes);
// silence while stopped.
void copyOut(uint8_t *out, int frames)
{
    std::lock_guard<std::mutex> g(ringLock);
    if (frames < 0)
        frames = ringChannels ? -frames / (ringChannels * 2) : 0;
    if (!playing || ring.empty()) {
        if (out)
            std::memset(out, 0, (size_t)frames * ringChannels * 2);
        return;
    }
    while (frames > 0) {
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

void SDLCALL callback(void *, Uint8 *stream, int len)
{
    if (len > 0)
        copyOut(stream, -len);
}

SDL_AudioDeviceID openSystem(int rate, int channels)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return 0;
    SDL_AudioSpec want, have;
    SDL_zero(want);
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = (Uint8)channels;
    want.samples = 256;
    want.callback = callback;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return id;
}

void closeSystem()
{
    if (device) {
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        device = 0;
    }
}

} // namespace

void SOUNDDEV_select(int k) { kind = k == SOUNDDEV_CLOCKED ? SOUNDDEV_CLOCKED : SOUNDDEV_SYSTEM; }
int SOUNDDEV_selected() { return kind; }
void SOUNDDEV_setabsent(int a) { absent = a != 0; }

int SOUNDDEV_probe(SOUNDDEV_caps *caps)
{
    std::memset(caps, 0, sizeof *caps);
    if (kind == SOUNDDEV_CLOCKED)
        return absent ? -10 : 0;
    if (open)
        return 0;
    SDL_AudioDeviceID id = openSystem(22050, 2);
    if (id == 0)
        return -10;
    SDL_CloseAudioDevice(id);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return 0;
}

int SOUNDDEV_open(int rate, int channels, int frames)
{
    if (open)
        SOUNDDEV_close();
    if (channels < 1 || channels > 2 || frames < 16 || rate <= 0)
        return -1;
    if (kind == SOUNDDEV_CLOCKED && absent)
        return -10;
    {
        std::lock_guard<std::mutex> g(ringLock);
        ring.assign((size_t)frames * channels, 0);
        ringFrames = frames;
        ringChannels = channels;
        ringRate = rate;
        cursor = 0;
        playing = false;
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
    closeSystem();
    std::lock_guard<std::mutex> g(ringLock);
    std::vector<int16_t>().swap(ring);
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

void SOUNDDEV_play()
{
    std::lock_guard<std::mutex> g(ringLock);
    playing = true;
}

void SOUNDDEV_restore()
{
    restores++;
    if (kind == SOUNDDEV_SYSTEM && open) {
        closeSystem();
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

int16_t *SOUNDDEV_lock()
{
    ringLock.lock();
    return ring.empty() ? nullptr : ring.data();
}

void SOUNDDEV_unlock() { ringLock.unlock(); }

void SOUNDDEV_playframes(int frames, int16_t *out)
{
    if (kind == SOUNDDEV_CLOCKED && open && frames > 0)
        copyOut(reinterpret_cast<uint8_t *>(out), frames);
}

int SOUNDDEV_restores() { return restores; }
