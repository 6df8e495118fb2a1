// The system sound device on SDL's disk driver: everything the process
// plays, across a restore, a close, a new probe and a new open, stays in
// the driver's file (every open of that driver truncates the file).
#include "pc/sounddev.h"

#include "pc/thread.h"

#include "../tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Fills the ring with one value, plays it until the device took frames more.
bool playValue(int16_t value, uint64_t frames)
{
    int16_t *ring = SOUNDDEV_lock();
    if (ring)
        for (int i = 0; i < 2205 * 2; i++)
            ring[i] = value;
    SOUNDDEV_unlock();
    if (!ring)
        return false;
    SOUNDDEV_play();
    uint64_t until = SOUNDDEV_delivered() + frames;
    for (int i = 0; i < 20000 && SOUNDDEV_delivered() < until; i++)
        THREAD_sleep(1);
    return SOUNDDEV_delivered() >= until;
}

// The device's life in a game: probe, open, play, a restore, close, then
// again for the next part of the game. Exits 0 when every step worked.
void playTwice()
{
    SOUNDDEV_caps caps;
    SOUNDDEV_select(SOUNDDEV_SYSTEM);
    bool ok = SOUNDDEV_probe(&caps) == 0 && SOUNDDEV_open(22050, 2, 2205) == 0 && playValue(1000, 4410);
    SOUNDDEV_restore();
    ok = ok && playValue(1000, 2205);
    SOUNDDEV_close();
    ok = ok && SOUNDDEV_probe(&caps) == 0 && SOUNDDEV_open(22050, 2, 2205) == 0 && playValue(2000, 4410);
    SOUNDDEV_close();
    std::_Exit(ok ? 0 : 1);
}

TEST(SoundDev, TheDiskDriversFileKeepsAllTheProcessPlayed)
{
    TempDir dir;
    std::string file = dir / "out.raw";
    // The process plays in a child: the device it keeps ends with it.
    EXPECT_EXIT(
        {
            setenv("SDL_AUDIODRIVER", "disk", 1);
            setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
            setenv("SDL_DISKAUDIODELAY", "1", 1);
            playTwice();
        },
        ::testing::ExitedWithCode(0), "");
    std::string raw = dir.read("out.raw");
    ASSERT_GE(raw.size(), (size_t)(4410 * 4));
    // Stereo 16-bit frames: the first part's value comes first, the second's after it.
    size_t first1000 = std::string::npos, first2000 = std::string::npos;
    for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
        int16_t s;
        std::memcpy(&s, raw.data() + i, 2);
        if (s == 1000 && first1000 == std::string::npos)
            first1000 = i;
        if (s == 2000 && first2000 == std::string::npos)
            first2000 = i;
    }
    ASSERT_NE(first1000, std::string::npos) << "the first open's sound is lost";
    ASSERT_NE(first2000, std::string::npos);
    EXPECT_LT(first1000, first2000);
}

} // namespace
