// The movie player on fixture movies made by the game's encoder and played
// from memory in the timer's test mode (no sound device): its clock, what it
// refuses to start, when it skips, how it ends or starts again, and the
// tiles it draws on the null and the software drivers.
#include "frontend/framework/fescreen.h"
#include "frontend/render/fevid.h"
#include "frontend/widgets/fevideo.h"

#include "../nulldriver.h"
#include "cmn/bytes.h"
#include "cmn/clip.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "pc/timer.h"
#include "render/mad.h"
#include "shell/display.h"
#include "tools/common/madenc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Painter = std::function<uint32_t(int frame, int x, int y)>;

// A movie of frames at fps with a key frame every keyEvery, "MADe" last.
std::vector<uint8_t> movie(int width, int height, int frames, int fps, int keyEvery, const Painter &paint)
{
    MadEncoder enc(width, height, 2, (uint32_t)((1000ull << 16) / (unsigned)fps));
    std::vector<uint8_t> out;
    for (int i = 0; i < frames; i++) {
        MadRgbFrame f;
        f.width = width;
        f.height = height;
        f.rgb.resize((size_t)width * height * 3);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                const uint32_t c = paint(i, x, y);
                uint8_t *p = &f.rgb[((size_t)y * width + x) * 3];
                p[0] = (uint8_t)(c >> 16), p[1] = (uint8_t)(c >> 8), p[2] = (uint8_t)c;
            }
        std::vector<uint8_t> chunk = enc.frame(f, i % keyEvery == 0);
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
    std::vector<uint8_t> end = enc.end();
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

uint32_t grey(int, int, int) { return 0x808080; }

// A lone picture chunk header of the given tag and size (no coded data).
std::vector<uint8_t> bareChunk(const char *tag, int width, int height)
{
    std::vector<uint8_t> c(MAD_HEADERBYTES + 16, 0);
    std::memcpy(c.data(), tag, 4);
    bytes::putLE32(&c[4], (uint32_t)c.size());
    bytes::putLE32(&c[12], 66u << 16);
    bytes::putLE16(&c[16], (uint16_t)width);
    bytes::putLE16(&c[18], (uint16_t)height);
    c[21] = 2;
    return c;
}

class Player : public ::testing::Test {
protected:
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 16);
    std::vector<uint8_t> image;
    FEVideoRecord record{};

    void SetUp() override
    {
        TIMER_testMode(1);
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(200, configBlock.data(), (int)configBlock.size()), 1);
        unsetenv("KARVEN_DRIVERNAME");
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        KARVEN_setscreensize(640, 480, 32);
        GAME_getHardwareInfo()->cpuMHz = 500;
        record = FEVideoRecord{10, 20, 320, 240, 1, 0, 1};
    }
    void TearDown() override
    {
        FEVID_stop();
        FEVID_setmemory(nullptr, 0);
        FEVID_setlayout(-1);
        FEVID_setframehook(nullptr);
        closeTestDriver();
        CONFIG_shutdown();
        TIMER_testMode(0);
    }
    void start(std::vector<uint8_t> movieImage, int row)
    {
        image = std::move(movieImage);
        FEVID_setmemory(image.data(), (int)image.size());
        record.video = row;
        FEVID_start(&record);
    }
    static FEVID_status status()
    {
        FEVID_status s;
        FEVID_getstatus(&s);
        return s;
    }
    // Updates every tick until the phase is reached (or the player stops).
    bool runTo(int phase, int limit = 2000)
    {
        for (int i = 0; i < limit; i++) {
            if (status().phase == phase)
                return true;
            if (!status().playing)
                return false;
            FEVID_update(&record);
            TIMER_testAdvance(1);
        }
        return false;
    }
};

TEST(PlayerClock, DriftMovesTheStartOnlyPastItsLimit)
{
    FEVID_clock c;
    FEVID_clockstart(&c, 1000);
    // The sound runs 100 ms ahead at every look.
    std::vector<int32_t> drifts;
    int64_t now = 0;
    for (int i = 1; i <= 4; i++) {
        const int64_t ms = 1000 + 100 * i;
        const int64_t elapsed = ms - c.start;
        now = FEVID_clocknow(&c, ms, (int32_t)(elapsed + 100));
        drifts.push_back(c.drift);
        if (i < 3) {
            EXPECT_EQ(now, elapsed);
        }
    }
    EXPECT_EQ(drifts[0], 100);
    EXPECT_EQ(drifts[1], 188);
    // The third look passes 264: the start moves 33 ms back, the drift is
    // cleared and now is 33 ms ahead of the old elapsed time.
    EXPECT_EQ(drifts[2], 0);
    EXPECT_EQ(c.start, 1000 - 33);
    EXPECT_EQ(drifts[3], 100);
    EXPECT_EQ(now, 400 + 33);

    // A position that has not advanced changes nothing.
    FEVID_clock same = c;
    EXPECT_EQ(FEVID_clocknow(&same, 1500, same.lastPosition), 1500 - c.start);
    EXPECT_EQ(same.drift, c.drift);

    // The sound started again 5 s behind: the movie's time is put on it.
    FEVID_clock r;
    FEVID_clockstart(&r, 0);
    EXPECT_EQ(FEVID_clocknow(&r, 6000, 1000), 1000);
    EXPECT_EQ(r.start, 5000);
    EXPECT_EQ(r.drift, 0);
}

TEST_F(Player, TableAndTheCrossSellSwitch)
{
    EXPECT_STREQ(FEVID_name(1), "intro");
    EXPECT_EQ(FEVID_layout(1), FEVID_LAYOUT_BAND);
    EXPECT_STREQ(FEVID_name(3), "credits");
    EXPECT_EQ(FEVID_name(10), nullptr);
    // Rows outside the table do not start.
    start(movie(32, 32, 2, 15, 15, grey), 10);
    EXPECT_EQ(record.status, 1);
    EXPECT_FALSE(status().playing);
    start(movie(32, 32, 2, 15, 15, grey), -1);
    EXPECT_EQ(record.status, 1);

    CONFIG_setint("SPECIAL_XSELL_VIDEO", 1);
    start(movie(32, 32, 2, 15, 15, grey), 4);
    EXPECT_EQ(record.status, 0);
    EXPECT_STREQ(FEVID_name(4), "xsell_na");
}

TEST_F(Player, MoviesThatDoNotStart)
{
    std::vector<uint8_t> predictedFirst = movie(32, 32, 3, 15, 15, grey);
    std::memcpy(predictedFirst.data(), "MADm", 4);
    std::vector<uint8_t> notMad = bareChunk("XXXX", 32, 32); // released unread; then nothing
    const struct {
        const char *what;
        std::vector<uint8_t> image;
    } cases[] = {
        {"a predicted frame first", predictedFirst},
        {"1024 x 608 (too large for a buffer)", bareChunk("MADk", 1024, 608)},
        {"0 x 480", bareChunk("MADk", 0, 480)},
        {"100 x 64 (not a multiple of 16)", bareChunk("MADk", 100, 64)},
        {"no picture at all", notMad},
    };
    for (const auto &c : cases) {
        record.status = 0;
        start(c.image, 1);
        EXPECT_EQ(record.status, 1) << c.what;
        EXPECT_FALSE(status().playing) << c.what;
        FEVID_stop();
    }
    // The largest frame the buffers take does start.
    start(bareChunk("MADk", 1024, 592), 1);
    EXPECT_EQ(record.status, 0);
    EXPECT_EQ(status().columns, 4);
    EXPECT_EQ(status().rows, 3);
}

TEST_F(Player, SixFramesBeforeTheClockThenEveryFrameShown)
{
    start(movie(32, 32, 12, 20, 4, [](int f, int, int) { return (uint32_t)(f * 20) << 8; }), 1);
    ASSERT_EQ(record.status, 0);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(status().phase, FEVID_PHASE_FILL);
        FEVID_update(&record);
        EXPECT_EQ(status().decoded, i + 1);
        EXPECT_EQ(status().shown, 0);
    }
    EXPECT_EQ(status().phase, FEVID_PHASE_START);
    ASSERT_TRUE(runTo(FEVID_PHASE_FINISHED));
    // 12 frames and the end frame, one a tick of 10 ms at 50 ms a frame.
    EXPECT_EQ(status().decoded, 13);
    EXPECT_EQ(status().shown, 13);
    EXPECT_EQ(status().dropped + status().skipped, 0);
    EXPECT_EQ(status().lastShown, 12);
}

TEST_F(Player, DecodingBehindSkipsToTheNextKeyFrame)
{
    // 20 frames a second (50 ms), a key frame every 10.
    for (int lead : {60, 70}) {
        start(movie(64, 64, 20, 20, 10, grey), 1);
        for (int i = 0; i < 7; i++)
            FEVID_update(&record); // six to fill, then the clock starts and frame 6 is decoded
        ASSERT_EQ(status().phase, FEVID_PHASE_PLAY);
        ASSERT_EQ(status().lead, 350);
        TIMER_testAdvance((350 - lead) / 10);
        FEVID_update(&record);
        if (lead < FEVID_KEYSKIPMS)
            EXPECT_EQ(status().skipped, 3) << "frames 7, 8 and 9 before the key frame 10";
        else
            EXPECT_EQ(status().skipped, 0) << lead;
        EXPECT_EQ(status().lastShown, 5);
        EXPECT_EQ(status().dropped, 4);
        FEVID_stop();
    }
}

TEST_F(Player, CreditsAndRepeatingObjectsStartAgainOthersFinish)
{
    const std::vector<uint8_t> clip = movie(32, 32, 3, 20, 15, grey);
    start(clip, 1);
    ASSERT_TRUE(runTo(FEVID_PHASE_FINISHED));
    FEVID_update(&record);
    EXPECT_EQ(record.status, 1);
    EXPECT_FALSE(status().playing);
    EXPECT_FALSE(status().open);

    for (int repeat : {0, 1}) {
        start(clip, repeat ? 1 : 3);
        record.repeat = repeat;
        ASSERT_EQ(record.status, 0);
        ASSERT_TRUE(runTo(FEVID_PHASE_FINISHED));
        FEVID_update(&record);
        EXPECT_EQ(record.status, 0);
        EXPECT_TRUE(status().playing);
        EXPECT_EQ(status().phase, FEVID_PHASE_FILL);
        EXPECT_EQ(status().decoded, 0);
        ASSERT_TRUE(runTo(FEVID_PHASE_FINISHED)) << "plays through once more";
        FEVID_stop();
        record.repeat = 0;
    }
}

TEST_F(Player, ThroughTheVideoObjectMessages)
{
    // The hooks as the front end installs them.
    FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_START, FEVID_start);
    FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_STOP, FEVID_stop);
    FEOBJ_setVideoHook(FEOBJ_VIDEO_HOOK_DRAW, FEVID_update);
    image = movie(32, 32, 3, 20, 15, grey);
    FEVID_setmemory(image.data(), (int)image.size());
    FEOBJ_initTypes(FEOBJ_TYPE_ROWS);
    FEOBJ_registerType(FEOBJ_TYPE_VIDEO, FEOBJ_videoProc);
    FEScreen screen{};
    FEObject *o = FEOBJ_video(&screen, nullptr);
    ASSERT_NE(o, nullptr);
    FEOBJ_send(o, FEMSG_INIT, 0, 0);
    FEOBJ_send(o, FEOBJ_VIDEO_PLAY, 0, 0);
    EXPECT_EQ(FEOBJ_send(o, FEOBJ_VIDEO_STATUS, 0, 0), 0);
    EXPECT_TRUE(status().playing);
    for (int i = 0; i < 200 && FEOBJ_send(o, FEOBJ_VIDEO_STATUS, 0, 0) == 0; i++) {
        FEOBJ_send(o, FEMSG_OBJDRAW, 0, 0);
        TIMER_testAdvance(1);
    }
    EXPECT_EQ(FEOBJ_send(o, FEOBJ_VIDEO_STATUS, 0, 0), 1);
    EXPECT_FALSE(status().open);
    // Disabling a playing object stops its movie.
    FEOBJ_send(o, FEOBJ_VIDEO_PLAY, 0, 0);
    EXPECT_TRUE(status().playing);
    FEOBJ_send(o, FEMSG_DISABLE, 0, 0);
    EXPECT_FALSE(status().playing);
    FEOBJ_send(o, FEMSG_DESTROY, 0, 0);
    for (int slot = 0; slot < FEOBJ_VIDEO_HOOKS; slot++)
        FEOBJ_setVideoHook(slot, nullptr);
    FEOBJ_purgeTypes();
}

// The fixture frame for the tiles: grey, the last 16 columns and rows red.
uint32_t edged(int, int x, int y) { return x >= 624 || y >= 464 ? 0xE02020 : 0x406080; }

std::vector<std::vector<float>> quads(const std::string &record)
{
    std::vector<std::vector<float>> out;
    std::istringstream lines(record);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("drawquad()", 0) != 0)
            continue;
        std::vector<float> q;
        size_t at = 0;
        while ((at = line.find(" V ", at)) != std::string::npos) {
            at += 3;
            float v[8];
            unsigned colour, specular;
            if (std::sscanf(line.c_str() + at, "%g,%g,%g,%g,%X,%X,%g,%g", &v[0], &v[1], &v[2], &v[3], &colour,
                            &specular, &v[6], &v[7]) == 8)
                for (int i : {0, 1, 6, 7})
                    q.push_back(v[i]);
        }
        out.push_back(q);
    }
    return out;
}

TEST_F(Player, TilesOfA640By480Movie)
{
    const std::vector<uint8_t> clip = movie(640, 480, 1, 15, 15, edged);
    FEVID_setlayout(FEVID_LAYOUT_SCREEN);
    start(clip, 1);
    ASSERT_EQ(record.status, 0);
    nullRecord(true);
    ASSERT_TRUE(runTo(FEVID_PHASE_ENDED));
    const std::vector<std::vector<float>> q = quads(nullRecord(true));
    ASSERT_GE(q.size(), 6u);
    // Six quads a frame, row by row: x, y, u, v of TL, TR, BR, BL.
    for (int t = 0; t < 6; t++) {
        ASSERT_EQ(q[t].size(), 16u);
        const int c = t % 3, r = t / 3;
        const std::vector<float> &v = q[t];
        EXPECT_FLOAT_EQ(v[0], 256.0f * c);
        EXPECT_FLOAT_EQ(v[1], 256.0f * r);
        EXPECT_FLOAT_EQ(v[8], c == 2 ? 640.0f : 256.0f * (c + 1)) << "ends at the movie's edge";
        EXPECT_FLOAT_EQ(v[9], r == 1 ? 480.0f : 256.0f);
        EXPECT_FLOAT_EQ(v[10], c == 2 ? 127.0f / 256 : 1.0f);
        EXPECT_FLOAT_EQ(v[11], r == 1 ? 223.0f / 256 : 1.0f);
    }
}

// The game's films play however full the game's heap is: the player keeps
// its reader, sound blocks and six frame buffers in a heap of its own,
// which it gives back when it closes. Each film of the game's data (the
// largest are 640 x 480) fills its six buffers and plays.
TEST_F(Player, TheGamesFilmsPlayWithTheGamesHeapFull)
{
    // The game's heap with a megabyte left: less than two frame buffers.
    MEM_free(MEM_alloc("first use", 16, 0));
    struct Filler {
        std::vector<void *> blocks;
        ~Filler()
        {
            for (void *p : blocks)
                MEM_free(p);
        }
    } filler;
    const int left = 1 << 20;
    for (int room = MEM_largestfree(0); room > left + 64; room = MEM_largestfree(0)) {
        void *p = MEM_alloc("filler", room - left, 0);
        if (!p)
            break;
        filler.blocks.push_back(p);
    }
    ASSERT_FALSE(filler.blocks.empty());
    ASSERT_LT(MEM_totalfree(0), 2 * FEVID_BUFFERBYTES);
    const int freeSlot = MEM_freeheapslot();
    for (int row : {0, 1, 3, 4}) {
        SCOPED_TRACE(FEVID_name(row));
        const std::string path = std::string(KAVO_BUILD_DIR) + "/data/video/" + FEVID_name(row) + ".mad";
        FILE *f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr) << path;
        std::vector<uint8_t> film;
        uint8_t buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            film.insert(film.end(), buffer, buffer + n);
        std::fclose(f);
        start(film, row);
        ASSERT_EQ(record.status, 0);
        ASSERT_TRUE(FEVID_fits(status().width, status().height));
        ASSERT_TRUE(runTo(FEVID_PHASE_PLAY));
        EXPECT_GE(status().decoded, FEVID_BUFFERS) << "the six buffers filled";
        for (int i = 0; i < 200 && status().shown < 2; i++) {
            FEVID_update(&record);
            TIMER_testAdvance(1);
        }
        EXPECT_GE(status().shown, 2) << "the film moves on";
        FEVID_stop();
        EXPECT_EQ(MEM_freeheapslot(), freeSlot) << "the player's heap is given back";
    }
}

class PlayerSoft : public Player {
protected:
    void SetUp() override
    {
        setenv("KARVEN_SOFT_MODES", "640x480x32", 1);
        Player::SetUp();
        ASSERT_EQ(KARVEN_setdriver(("!" + std::string(KAVO_BUILD_DIR) + "/karven/soft.so").c_str()), 1);
        ASSERT_EQ(KARVEN_openmode(640, 480, 32, 2, 1), 1);
    }
    void TearDown() override
    {
        Player::TearDown();
        unsetenv("KARVEN_SOFT_MODES");
    }
};

std::vector<uint32_t> shot;
void capture(int, int dropped)
{
    if (dropped)
        return;
    shot.assign(640 * 480, 0);
    KARVEN_flushwindow();
    KARVEN_readrect(0, 0, 640, 480, shot.data(), 640 * 4);
}

TEST_F(PlayerSoft, TheMoviesEdgeStaysAtTheScreensEdge)
{
    shot.clear();
    FEVID_setframehook(capture);
    FEVID_setlayout(FEVID_LAYOUT_SCREEN);
    start(movie(640, 480, 1, 15, 15, edged), 1);
    ASSERT_EQ(record.status, 0);
    ASSERT_TRUE(runTo(FEVID_PHASE_ENDED));
    ASSERT_EQ(shot.size(), 640u * 480u);
    auto near = [&](int x, int y, uint32_t want) {
        const uint32_t got = shot[(size_t)y * 640 + x];
        for (int s : {0, 8, 16}) {
            const int d = (int)((got >> s) & 255) - (int)((want >> s) & 255);
            if (d > 24 || d < -24)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(near(630, 470, 0xE02020));
    EXPECT_TRUE(near(630, 10, 0xE02020));
    EXPECT_TRUE(near(10, 470, 0xE02020));
    EXPECT_FALSE(near(500, 460, 0xE02020));
    EXPECT_TRUE(near(500, 460, 0x406080));
    EXPECT_TRUE(near(300, 300, 0x406080));
}

} // namespace
