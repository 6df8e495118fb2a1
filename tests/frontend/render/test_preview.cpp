// The player preview on the null driver with the game's own data: its
// start and stop, the frame's scene-library calls, the kit reload of a
// shirt number, the easing view, the idles' return to the rest, missing
// files, and a match's motion system after it.
#include "../../nulldriver.h"
#include "../../tempdir.h"
#include "cmn/asyncfile.h"
#include "cmn/config.h"
#include "cmn/filesys.h"
#include "cmn/mem.h"
#include "frontend/render/fe3d.h"
#include "frontend/render/mofe.h"
#include "match/motion.h"
#include "pc/file.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"
#include "shell/datapath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;
void record(const char *call) { calls.push_back(call); }

PreviewDesc teamDesc()
{
    PreviewDesc d;
    std::memset(&d, 0, sizeof d);
    d.team = 0;
    d.shirtStyle = 6;
    d.shirtColours[0] = 1;
    d.shirtColours[1] = 19;
    d.shirtColours[2] = 19;
    d.shortsColours[0] = 19;
    d.socksColours[0] = 1;
    d.shirtNumber = 2;
    d.height = 178;
    d.weight = 76;
    d.appearanceC = 1;
    d.appearanceD = 1;
    return d;
}

class Preview : public ::testing::Test {
protected:
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 16);
    char cwd[FILE_DIRECTORYSIZE];

    void SetUp() override
    {
        setenv("KARVEN_NULL_MODES", "640x480x32", 1);
        MEM_init(64 << 20);
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(200, configBlock.data(), (int)configBlock.size()), 1);
        FILESYS_getdirectory(cwd);
        ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
        ASYNCFILE_init(8, 0);
        useGame(KAVO_BUILD_DIR);
        ASSERT_EQ(KARVEN_setdriver(nullDriverPath().insert(0, "!").c_str()), 1);
        ASSERT_EQ(KARVEN_openmode(640, 480, 32, 2, 1), 1);
        TEXPAGE_init(100, 1500);
        calls.clear();
        FE3D_setTrace(record);
    }
    void TearDown() override
    {
        MOFE_purge();
        FE3D_setTrace(nullptr);
        closeTestDriver();
        ASYNCFILE_shutdown();
        FILESYS_shutdown();
        FILESYS_setdirectory(cwd);
        CONFIG_shutdown();
        unsetenv("KARVEN_NULL_MODES");
    }
    static void useGame(const std::string &dir)
    {
        CONFIG_settext("LANGUAGE", "English");
        CONFIG_settext("CD DRIVE", (dir + "/").c_str());
        CONFIG_settext("INSTALL DIR", dir.c_str());
        DATAPATH_init();
    }
    static std::vector<std::string> frameCalls()
    {
        calls.clear();
        MOFE_render();
        return calls;
    }
    static MOFE_Status status()
    {
        MOFE_Status s;
        MOFE_getStatus(&s);
        return s;
    }
};

TEST_F(Preview, StartsDrawsTheFigureAndStops)
{
    const PreviewDesc d = teamDesc();
    ASSERT_EQ(MOFE_init(&d), 1);
    FE3D_Status fs;
    FE3D_getStatus(&fs);
    EXPECT_EQ(fs.started, 1);
    EXPECT_EQ(fs.headsLoaded, 1);
    EXPECT_EQ(BER_getAnimSlotCount(), 2);
    ASSERT_NE(BER_getPlayerModel(0), nullptr);
    EXPECT_EQ(status().currentIdle, MOFE_REST_IDLE);
    // The rest idle loops; the view is preset 0's, its angles in the
    // record's order.
    EXPECT_TRUE(MOTION_findAnim("QSEDIZ")->flags & MSTATE_LOOPS);
    EXPECT_FLOAT_EQ(BER_scene.camera[2], 365.0f);
    EXPECT_FLOAT_EQ(BER_scene.cameraAngles[0], -3.07f);
    EXPECT_FLOAT_EQ(BER_scene.cameraAngles[1], 0.02f);
    // The projection over the whole screen at 4/3: square pixels.
    const RlibProjection *p = RLIB_projection();
    EXPECT_FLOAT_EQ(p->viewW, 640.0f);
    EXPECT_FLOAT_EQ(p->ratio, 1.0f);
    float aspect;
    std::memcpy(&aspect, &FE3D_ASPECT_WORD, 4);
    EXPECT_NEAR(p->cotY / p->cotX, aspect, 1e-5);

    // A frame: push, lights, one draw per enabled scene, pop; the figure
    // shows from the first frame on.
    const std::vector<std::string> expected = {"RLIB_pushattribs", "RLIB_transformlights", "RLIB_drawscene 0",
                                               "RLIB_popattribs"};
    for (int frame = 0; frame < 2; frame++) {
        nullRecord();
        MOFE_update();
        std::vector<std::string> got = frameCalls();
        if (!got.empty() && got[0] == "RLIB_resetstate")
            got.erase(got.begin());
        EXPECT_EQ(got, expected) << frame;
        EXPECT_GT(nullDraws(nullRecord()).size(), 10u) << frame;
    }
    FE3D_getStatus(&fs);
    EXPECT_EQ(fs.frames, 2);

    // Heads: 1 only for a loaded "hhead%03d.rav".
    EXPECT_EQ(MOFE_loadHead(1), 1);
    EXPECT_EQ(MOFE_loadHead(999), 0);
    EXPECT_EQ(MOFE_loadHead(-1), 0);

    MOFE_purge();
    FE3D_getStatus(&fs);
    EXPECT_EQ(fs.started, 0);
    EXPECT_EQ(fs.headsLoaded, 0);
    EXPECT_EQ(BEFILE_getEntry(0), nullptr); // the whole table unloaded
    EXPECT_EQ(MOFE_loadHead(1), 0);
    EXPECT_EQ(frameCalls(), std::vector<std::string>{});
    MOFE_purge(); // twice is safe
}

TEST_F(Preview, ShirtNumberReloadsTheKitAndKeepsTheCamera)
{
    PreviewDesc d = teamDesc();
    ASSERT_EQ(MOFE_init(&d), 1);
    MOFE_update();
    MOFE_render();
    FE3D_Status before;
    FE3D_getStatus(&before);
    const MOFE_Status was = status();
    float camera[7];
    std::memcpy(camera, &BER_scene.camera, sizeof camera);

    d.shirtNumber = 23;
    MOFE_setup(&d, 0);
    EXPECT_EQ(FE3D_getChanges(), FE3D_CHANGE_KIT);
    EXPECT_EQ(BER_scene.objects[0].shirtNumber, 23);
    const std::vector<std::string> got = frameCalls();
    const std::vector<std::string> reload = {"models unloaded", "models loaded", "figure built"};
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 3), reload);
    FE3D_Status after;
    FE3D_getStatus(&after);
    EXPECT_EQ(after.modelLoads, before.modelLoads + 1);
    EXPECT_EQ(after.kitLoads, before.kitLoads + 1);
    EXPECT_EQ(FE3D_getChanges(), 0);
    ASSERT_NE(BER_getPlayerModel(0), nullptr);
    MOFE_update();
    EXPECT_EQ(std::memcmp(camera, &BER_scene.camera, sizeof camera), 0);
    EXPECT_EQ(std::memcmp(was.target, status().target, sizeof was.target), 0);
    EXPECT_EQ(status().targetIdle, was.targetIdle);

    // A face brings the close look (idle and view 3) and a head change.
    d.face = 7;
    MOFE_setup(&d, 0);
    EXPECT_EQ(FE3D_getChanges() & FE3D_CHANGE_HEAD, FE3D_CHANGE_HEAD);
    EXPECT_EQ(status().targetIdle, 3);
}

// New kit colours on the same files change the figure in place: the kit
// palettes and the kit slots are filled again, nothing is reloaded. A head
// change puts the named head model on the figure; an unknown one leaves it.
TEST_F(Preview, KitColoursAndHeadsChangeTheFigureInPlace)
{
    PreviewDesc d = teamDesc();
    ASSERT_EQ(MOFE_init(&d), 1);
    MOFE_update();
    MOFE_render();
    FE3D_Status before;
    FE3D_getStatus(&before);
    std::vector<uint8_t> shirt(BER_getKitPalette(0, 0), BER_getKitPalette(0, 0) + 16 + 4 * 256);

    d.shirtColours[0] = 6;
    MOFE_setup(&d, 0);
    EXPECT_EQ(FE3D_getChanges() & FE3D_CHANGE_COLOURS, FE3D_CHANGE_COLOURS);
    EXPECT_EQ(FE3D_getChanges() & FE3D_CHANGE_KIT, 0);
    const std::vector<std::string> got = frameCalls();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], "kit changed");
    FE3D_Status after;
    FE3D_getStatus(&after);
    EXPECT_EQ(after.kitChanges, before.kitChanges + 1);
    EXPECT_EQ(after.modelLoads, before.modelLoads) << "nothing reloaded";
    EXPECT_NE(std::memcmp(shirt.data(), BER_getKitPalette(0, 0), shirt.size()), 0) << "the shirt's colours changed";
    EXPECT_EQ(BER_scene.objects[0].rebuildFlags, 0) << "the figure was rebuilt at the draw";

    // Outside a kit kind, or with no such kind, nothing is put.
    EXPECT_EQ(BER_setKitSlot(13, &BER_scene.kits[0], 0), 0);
    EXPECT_EQ(BER_setKitSlot(0, nullptr, 0), 0);
    EXPECT_EQ(BER_setKitSlot(0, &BER_scene.kits[0], 5), 0);

    EXPECT_EQ(BER_loadHeadModel("hhead999.rav"), 0);
    EXPECT_EQ(BER_scene.objects[0].rebuildFlags, 0) << "an unknown head leaves the figure";
    EXPECT_EQ(BER_loadHeadModel("hhead001.rav"), 1);
    EXPECT_EQ(BER_scene.objects[0].rebuildFlags & 4, 4) << "the parts are rebuilt";
    MOFE_render();
    EXPECT_EQ(BER_scene.objects[0].rebuildFlags, 0);
    EXPECT_EQ(BER_loadHeadModel(nullptr), 1) << "back to the figure's own";
}

TEST_F(Preview, ViewEasesFivePercentAFrame)
{
    const PreviewDesc d = teamDesc();
    ASSERT_EQ(MOFE_init(&d), 1);
    // Indices outside the table leave the idle and the view.
    for (int bad : {-1, 7, 100}) {
        MOFE_chooseIdle(bad);
        EXPECT_EQ(status().targetIdle, MOFE_REST_IDLE) << bad;
    }
    MOFE_chooseIdle(3);
    const float from = MOFE_viewPreset(0)[2], to = MOFE_viewPreset(3)[2];
    auto way = [&] { return (from - BER_scene.camera[2]) / (from - to); };
    for (int i = 0; i < 58; i++)
        MOFE_update();
    EXPECT_GT(way(), 0.9485f);
    EXPECT_LT(way(), 0.9495f);
    MOFE_update();
    EXPECT_GT(way(), 0.9505f);
    EXPECT_LT(way(), 0.9520f);
    // The chosen idle started with the idle blend.
    EXPECT_EQ(status().currentIdle, 3);
    EXPECT_EQ(status().lastBlend, MOFE_IDLE_BLEND);
}

TEST_F(Preview, AnIdleNearItsEndBlendsBackToTheRest)
{
    const PreviewDesc d = teamDesc();
    ASSERT_EQ(MOFE_init(&d), 1);
    const int32_t length = MOTION_getClipLength(MOTION_findAnim("TRIDLZ4"));
    ASSERT_GT(length, 2 * MOFE_RETURN_BEFORE);
    // One frame (256) before 4,865 remain: after the frame nothing starts.
    ASSERT_EQ(MOFE_playIdle(3, length - MOFE_RETURN_BEFORE - 256, 0), 1);
    MOFE_update();
    EXPECT_EQ(status().remaining, MOFE_RETURN_BEFORE);
    EXPECT_EQ(status().currentIdle, 3);
    // 4,864 remaining: "QSEDIZ" starts with that as its blend.
    ASSERT_EQ(MOFE_playIdle(3, length - (MOFE_RETURN_BEFORE - 1) - 256, 0), 1);
    MOFE_update();
    EXPECT_EQ(status().currentIdle, MOFE_REST_IDLE);
    EXPECT_EQ(status().lastBlend, MOFE_RETURN_BEFORE - 1);
    // The rest itself never hands back.
    for (int i = 0; i < 200; i++)
        MOFE_update();
    EXPECT_EQ(status().currentIdle, MOFE_REST_IDLE);
    EXPECT_EQ(status().lastBlend, MOFE_RETURN_BEFORE - 1);
}

// Without the motion bank, or with the bank but no player files, the
// preview stays not started and does nothing.
TEST_F(Preview, MissingFilesLeaveItNotStarted)
{
    TempDir games[2];
    for (bool withBank : {false, true}) {
        const TempDir &game = games[withBank ? 1 : 0];
        if (withBank) {
            std::ifstream in(std::string(KAVO_BUILD_DIR) + "/data/cmn/be/mofe.viv", std::ios::binary);
            game.write("data/cmn/be/mofe.viv", std::string(std::istreambuf_iterator<char>(in), {}));
        }
        useGame(game.path);
        const PreviewDesc d = teamDesc();
        EXPECT_EQ(MOFE_init(&d), 0) << withBank;
        EXPECT_EQ(status().started, 0);
        MOFE_update();
        EXPECT_EQ(frameCalls(), std::vector<std::string>{});
        EXPECT_EQ(MOFE_loadHead(1), 0);
        EXPECT_EQ(MOTION_system.pool, nullptr) << withBank; // the motion system went with it
        MOFE_purge();
        MOFE_purge();
    }
    // The directories go before the test's own.
    FILESYS_setdirectory(cwd);
    useGame(KAVO_BUILD_DIR);
}

// Enter, 300 frames and leave, three times, then a second enter before a
// leave; a match afterwards starts its own motion system on its own bank.
TEST_F(Preview, RepeatedVisitsThenAMatchsMotionSystem)
{
    const PreviewDesc d = teamDesc();
    for (int visit = 0; visit < 3; visit++) {
        ASSERT_EQ(MOFE_init(&d), 1) << visit;
        for (int f = 0; f < 300; f++) {
            MOFE_update();
            MOFE_render();
        }
        EXPECT_NE(status().currentIdle, -1);
        MOFE_purge();
        EXPECT_EQ(MOTION_system.pool, nullptr);
    }
    ASSERT_EQ(MOFE_init(&d), 1);
    ASSERT_EQ(MOFE_init(&d), 1); // purges the first
    EXPECT_EQ(MOTION_system.stateCount, MOFE_MOTION_STATES);
    EXPECT_NE(MOTION_findAnim("QSEDIZ"), nullptr);
    MOFE_purge();

    std::ifstream in(std::string(KAVO_BUILD_DIR) + "/data/cmn/be/moai.viv", std::ios::binary);
    std::vector<uint8_t> bank(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(bank.empty());
    ASSERT_EQ(MOTION_init(120, 0), 1);
    EXPECT_EQ(MOTION_system.stateCount, 120);
    ASSERT_GT(MOTION_registerBank(bank.data(), bank.size()), 0);
    MotionPlayRequest req{};
    req.anim = MOTION_findAnim("FLRUNA1");
    MotionState *chain = nullptr;
    ASSERT_NE(MOTION_play(&chain, &req, 0), nullptr);
    MOTION_advanceClock(256);
    EXPECT_EQ(MOTION_update(&chain), 1);
    MOTION_unregisterBank(bank.data(), bank.size());
    MOTION_purge();
}

} // namespace
