// What the sound library's tests share: a library started on the manual
// output with chosen capabilities and settings, and banks written in the
// tests themselves.
#pragma once

#include "cmn/bytes.h"
#include "sound/library/snd.h"
#include "sound/library/sndfilter.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndmix.h"
#include "sound/library/sndout.h"
#include "sound/library/sndvoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

// One region: integer tags, data tables (tag, bytes) placed after the sound
// with self-relative offsets, and one sample block per channel.
struct TestRegion {
    std::vector<std::pair<int, int64_t>> tags;
    std::vector<std::pair<int, std::vector<uint8_t>>> tables;
    std::vector<std::vector<uint8_t>> data;
    // Tags whose payload is the bytes themselves (up to 254 of them).
    std::vector<std::pair<int, std::vector<uint8_t>>> payloads;
};

inline void putTag(std::vector<uint8_t> &img, int tag, int64_t v, int len = 4)
{
    img.push_back((uint8_t)tag);
    img.push_back((uint8_t)len);
    for (int i = len - 1; i >= 0; i--)
        img.push_back((uint8_t)((uint64_t)v >> (8 * i)));
}

// A bank image; sounds given as null (an offset of 0) are absent.
inline std::vector<uint8_t> makeBank(const std::vector<std::vector<TestRegion>> &sounds)
{
    std::vector<uint8_t> img(20 + 4 * sounds.size(), 0);
    bytes::putLE32(img.data(), 1);
    bytes::putLE16(img.data() + 6, (uint16_t)sounds.size());
    std::vector<std::pair<size_t, const std::vector<uint8_t> *>> data;
    for (size_t s = 0; s < sounds.size(); s++) {
        if (sounds[s].empty())
            continue;
        bytes::putLE32(img.data() + 20 + 4 * s, (uint32_t)(img.size() - (20 + 4 * s)));
        img.insert(img.end(), 4, 0);
        std::vector<std::pair<size_t, const std::vector<uint8_t> *>> tables;
        for (size_t r = 0; r < sounds[s].size(); r++) {
            const TestRegion &g = sounds[s][r];
            for (auto &[t, v] : g.tags)
                putTag(img, t, v);
            for (auto &[t, bytes] : g.payloads) {
                img.push_back((uint8_t)t);
                img.push_back((uint8_t)bytes.size());
                img.insert(img.end(), bytes.begin(), bytes.end());
            }
            for (auto &[t, bytes] : g.tables) {
                putTag(img, t, 0);
                tables.push_back({img.size() - 4, &bytes});
            }
            static const int dataTags[4] = {136, 137, 148, 149};
            for (size_t c = 0; c < g.data.size(); c++) {
                putTag(img, dataTags[c], 0);
                data.push_back({img.size() - 4, &g.data[c]});
            }
            img.push_back(r + 1 < sounds[s].size() ? 254 : 255);
        }
        for (auto &[at, t] : tables) {
            bytes::putBE32(img.data() + at, (uint32_t)(img.size() - at));
            img.insert(img.end(), t->begin(), t->end());
        }
    }
    for (auto &[at, d] : data) {
        while (img.size() % 4)
            img.push_back(0);
        bytes::putBE32(img.data() + at, (uint32_t)img.size());
        img.insert(img.end(), d->begin(), d->end());
    }
    return img;
}

// 16-bit PCM bytes of the given samples.
inline std::vector<uint8_t> pcm16(const std::vector<int16_t> &s)
{
    std::vector<uint8_t> out(2 * s.size());
    for (size_t i = 0; i < s.size(); i++)
        bytes::putLE16(out.data() + 2 * i, (uint16_t)s[i]);
    return out;
}

// A one-channel 16-bit region of n samples of one value.
inline TestRegion dcRegion(int n, int16_t value, int priority = 50)
{
    TestRegion r;
    r.tags = {{160, 0}, {133, n}, {6, priority}};
    r.data.push_back(pcm16(std::vector<int16_t>((size_t)n, value)));
    return r;
}

// An envelope table of {ticks, level} points.
inline std::vector<uint8_t> envelope(const std::vector<std::pair<int32_t, int32_t>> &points)
{
    std::vector<uint8_t> out(8 * points.size());
    for (size_t i = 0; i < points.size(); i++) {
        bytes::putLE32(out.data() + 8 * i, (uint32_t)points[i].first);
        bytes::putLE32(out.data() + 8 * i + 4, (uint32_t)points[i].second);
    }
    return out;
}

// Mixes n frames straight through the mixer (no tick in between).
inline std::vector<int16_t> mix(int n)
{
    std::vector<int16_t> out(2 * (size_t)n);
    int16_t *ptr[4] = {out.data(), nullptr, nullptr, nullptr};
    SND_lock();
    SND_mix(ptr, n);
    SND_unlock();
    return out;
}

class SndTest : public ::testing::Test {
protected:
    std::vector<uint8_t> heap = std::vector<uint8_t>(204800);
    std::vector<uint8_t> image;
    int bank = -1;

    // Starts the library with the given software voices on a device of
    // caps; more settings through the adjust function.
    void SetUp() override { SND_setoutput(SND_OUTPUT_MANUAL); }
    template <typename F> void startWith(F adjust, SndDeviceCaps caps = {128, 0, 0, 0})
    {
        SND_resetoptions();
        SND_setmanualcaps(&caps);
        SndOptions o;
        ASSERT_EQ(SND_getoptions(&o), 0);
        adjust(o);
        ASSERT_EQ(SND_setoptions(&o), 0);
        SND_randomseed(1);
        ASSERT_EQ(SND_init(heap.data(), (int)heap.size(), 0), 0);
    }
    void start(int voices = 24, int quality = 25)
    {
        startWith([&](SndOptions &o) {
            o.softwareVoices = (uint16_t)voices;
            o.quality = (uint8_t)quality;
        });
    }
    void load(const std::vector<std::vector<TestRegion>> &sounds)
    {
        image = makeBank(sounds);
        ASSERT_EQ(SND_loadbank(&bank, image.data(), image.size()), 8);
    }
    int play(int sound, int key = 60, int volume = 127)
    {
        SndParams p;
        SND_initparams(&p);
        p.key = (uint8_t)key;
        p.volume = (uint8_t)volume;
        return SND_playsound(bank, sound, &p);
    }
    std::vector<int16_t> render(int frames)
    {
        std::vector<int16_t> out(2 * (size_t)frames);
        SND_render(out.data(), frames);
        return out;
    }
    void TearDown() override
    {
        if (SND_isstarted())
            SND_shutdown();
        SndDeviceCaps caps = {128, 0, 0, 0};
        SND_setmanualcaps(&caps);
        SND_setoutput(SND_OUTPUT_MANUAL);
        SND_resetoptions();
    }
};
