// The start-up spine calls every module in one exact order: later services
// rely on earlier ones. These tests hold the order of system start-up,
// front-end start-up and the match enter and leave sequences.
#include "shell/game.h"

#include "cmn/config.h"

#include <gtest/gtest.h>

#include "tests/gamestop.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;

void record(const char *call)
{
    calls.push_back(call);
}

// Only the calls of one kind: the ini archive's member parsing and its
// optional steps depend on whether the data is present.
std::vector<std::string> without(const std::vector<std::string> &all, const std::vector<std::string> &optional)
{
    std::vector<std::string> out;
    for (const auto &c : all) {
        bool skip = false;
        for (const auto &o : optional)
            skip = skip || c.rfind(o, 0) == 0;
        if (!skip)
            out.push_back(c);
    }
    return out;
}

class Spine : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A runtime directory of our own, so the single-instance guard never
        // sees another test process.
        char dir[] = "/tmp/kavo-spine-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        setenv("XDG_RUNTIME_DIR", dir, 1);
        // The driver modules and the game's data (the match start needs its
        // tuning) lie in the build tree, not beside the tests. The data paths
        // take an install directory only together with a language and a disc.
        static char arg0[] = "kavo2002", arg1[] = "-SKIP_FE=1", arg2[] = "-HOME_TEAM=7",
                    arg3[] = "-INSTALL DIR=" KAVO_BUILD_DIR, arg4[] = "-LANGUAGE=english",
                    arg5[] = "-CD DRIVE=" KAVO_BUILD_DIR "/";
        static char *argv[] = {arg0, arg1, arg2, arg3, arg4, arg5, nullptr};
        GAME_setArguments(6, argv);
        GAME_setTrace(record);
        calls.clear();
        GAME_initSystem();
        initCalls = calls;
        calls.clear();
        FE_startup();
        startupCalls = calls;
        calls.clear();
        BE_enter();
        enterCalls = calls;
        calls.clear();
        BE_leave();
        leaveCalls = calls;
        GAME_setTrace(nullptr);
    }
    // Give back what the start-up took, so that the suites after this one
    // find the controls service and the platform as a fresh process would.
    static void TearDownTestSuite()
    {
        FE_purge();
        GAME_testStop();
    }
    static std::vector<std::string> initCalls, startupCalls, enterCalls, leaveCalls;
};

std::vector<std::string> Spine::initCalls, Spine::startupCalls, Spine::enterCalls, Spine::leaveCalls;

TEST_F(Spine, SystemStartupOrder)
{
    const std::vector<std::string> expected = {
        R"(SYS_singleinstance(GAME_WINDOW_TITLE))",
        R"(CONFIG_init(CONFIG_ENTRIES, configBlock, CONFIG_BYTES))",
        R"(CONFIG_parseargs(argCount, argValues, nullptr))",
        R"(DISPLAY_checkDesktopDepth(8))",
        R"(GAME_checkMemory(100))",
        R"(DISPLAY_chooseDriver())",
        R"(DISPLAY_initModes())",
        R"(PRINT_init())",
        R"(THREAD_init(0))",
        R"(MEM_init(width * height * bits * 2 / 8 + 21577216))",
        R"(TIMER_init(0))",
        R"(FILESYS_init(0, 0, 0))",
        R"(ASYNCFILE_init(8, 0))",
        R"(DATAPATH_init())",
        R"(GAME_readHardwareInfo())",
        R"(DATAPATH_loadFileSize("data\\cmn\\ini.big", 0, &size))",
        R"(CONFIG_parsefile("soccer.ini", nullptr))",
        R"(CONFIG_parseargs(argCount, argValues, nullptr))",
        R"(SYS_atexit(GAME_atExit))",
    };
    // The archive's free and the switch to skip single ini files follow the
    // archive load only when the archive is there.
    EXPECT_EQ(without(initCalls, {"DATAPATH_freeFile", "CONFIG_skipinifiles"}), expected);
    bool archive = false;
    for (const auto &c : initCalls)
        archive = archive || c.rfind("DATAPATH_freeFile", 0) == 0;
    bool skip = false;
    for (const auto &c : initCalls)
        skip = skip || c == "CONFIG_skipinifiles(1)";
    EXPECT_EQ(archive, skip);
}

TEST_F(Spine, FrontEndStartupOrder)
{
    const std::vector<std::string> expected = {
        R"(FE_setSpecialLegal(CONFIG_getint("SPECIAL_LEGAL_SCREEN")))",
        R"(SRM_init())",
        R"(AUDSYS_initOptions())",
        R"(AUDSYS_init(SOUND_HEAP_BYTES))",
        R"(OPTIONS_init())",
        R"(OPTIONS_setLanguageDefault(language))",
        R"(OPTIONS_setStartupLanguage(language))",
        R"(OPTIONS_setDefaults(OPTIONS_getCurrent(), 0))",
        R"(FEIO_init())",
        R"(NETPLAY_service(NETPLAY_OP_START, nullptr, 0))",
        R"(DB_initHeap())",
        R"(TM_initHeap())",
        R"(FEIO_importLink())",
        R"(FERES_init(FE_PERM_POOL_BYTES, FE_PATH_LAYOUTS, FE_PATH_ART, FE_PATH_USER))",
        R"(FERES_setLoadHook(0, DATAPATH_hookLoad))",
        R"(FERES_setLoadHook(1, DATAPATH_hookLoadUnpack))",
        R"(FERES_setLoadIntoHook(0, DATAPATH_hookLoadInto))",
        R"(FERES_setLoadIntoHook(1, DATAPATH_hookLoadUnpackInto))",
        R"(FERES_setSizeHook(DATAPATH_hookSize))",
        R"(FERES_setExistsHook(DATAPATH_hookExists))",
        R"(DATAPATH_asyncReset())",
        R"(FERES_setAsyncHooks(DATAPATH_asyncLoad, DATAPATH_asyncCancel))",
        R"(FLAG_setHooks())",
        R"(TEXT_init(language))",
        R"(PADS_service(0, nullptr, 0))",
        R"(FE_seedRandom())",
        R"(FE_setFirstRun())",
        R"(TEXT_loadStartupData())",
    };
    EXPECT_EQ(startupCalls, expected);
}

TEST_F(Spine, MatchEnterOrder)
{
    const std::vector<std::string> expected = {
        R"(DISPLAY_applyModeSize(1))",
        R"(FER_initDRAMWindow())",
        R"(BEFILE_useDefaultTable())",
        R"(BEFILE_loadGroup(0))",
        R"(FM_init(5, 25, 1))",
        R"(TEXPAGE_init(100 + snapshotPages, 1500))",
        R"(AUDLOOP_start())",
        R"(PRIM_init())",
        R"(FER_setBEMode(1))",
        R"(FERES_initTemp(matchTempPoolBytes))",
        R"(FERES_setPath(0, MATCH_PATH_ART))",
        R"(FER_init())",
        R"(FE_initCore(1))",
        R"(GAME_applyOptions(OPTIONS_getCurrent()))",
        R"(FE_installMatchSoundHook())",
        R"(TEXT_refreshFonts())",
        R"(EVENT_subscribeMatch())",
        R"(SESSION_clearNetMessage())",
        R"(SESSION_initAI())",
        R"(SESSION_initReplay(REPLAY_BUFFER_BYTES))",
        R"(POSECAP_init())",
        R"(CAMERA_init(matchData[2]))",
        R"(CHORE_init(matchData[3], 1))",
        R"(SESSION_registerCutScenes())",
        R"(SESSION_registerPauseScreens())",
        R"(POPUP_load())",
        R"(BER_initGoalNets(1.0f))",
        R"(SESSION_start(0))",
        R"(SESSION_initControllers())",
        R"(AUDSPC_load(0))",
        R"(BER_setupMatchObjects())",
        R"(BER_nameSceneFiles())",
        R"(BEFILE_loadGroup(2))",
        R"(BEFILE_loadGroup(1))",
        R"(BER_buildScene())",
        R"(BER_finishScene())",
        R"(BEFILE_unloadGroup(2))",
        R"(NETPLAY_service(NETPLAY_OP_BARRIER, nullptr, 0))",
        R"(DISPLAY_setMode(1))",
        R"(BER_initRenderState())",
        R"(STEPCLOCK_start())",
        R"(FERES_openPauseArchive())",
        R"(AUDLOOP_stop())",
    };
    EXPECT_EQ(enterCalls, expected);
}

TEST_F(Spine, MatchLeaveOrder)
{
    const std::vector<std::string> expected = {
        R"(STEPCLOCK_stop())",
        R"(SESSION_purgeAI())",
        R"(SESSION_purgeReplay())",
        R"(CAMERA_purge())",
        R"(SESSION_unregisterCutScenes())",
        R"(SESSION_purgePopups())",
        R"(CHORE_purge())",
        R"(BER_freeScene())",
        R"(FERES_closePauseArchive())",
        R"(FE_purgeCore())",
        R"(FER_purge())",
        R"(FERES_purgeTemp())",
        R"(FER_purgeDRAMWindow())",
        R"(TEXPAGE_purge())",
        R"(BEFILE_unloadAll())",
    };
    EXPECT_EQ(leaveCalls, expected);
}

} // namespace

namespace {

std::vector<std::string> quickMatchCalls(const char *sideSelect)
{
    CONFIG_settext("SIDE_SELECT", sideSelect);
    CONFIG_setint("OPTIONS/WEATHER", 2);
    CONFIG_setint("OPTIONS/HALF_MINUTES", 5);
    CONFIG_setint("OPTIONS/SFXMIX", 1);
    calls.clear();
    GAME_setTrace(record);
    FE_leave();
    GAME_setTrace(nullptr);
    std::vector<std::string> picked;
    for (const auto &c : calls)
        if (c.rfind("PADS_claimLocal", 0) == 0 || c.rfind("OPTIONS/", 0) == 0 || c.rfind("MATCHSETUP_", 0) == 0)
            picked.push_back(c);
    return picked;
}

} // namespace

// Without the front end, leaving it builds the quick match: both sides, the
// option keys that exist in their fixed order, then one local controller per
// letter of "SIDE_SELECT" ('h' home, 'a' away, anything else skipped).
TEST_F(Spine, QuickMatchAndSideSelect)
{
    ASSERT_EQ(CONFIG_getint("SKIP_FE"), 1);
    EXPECT_EQ(quickMatchCalls("hha"), (std::vector<std::string>{
                                          "MATCHSETUP_setDefaultOptions()",
                                          "MATCHSETUP_buildSide(0, home)",
                                          "MATCHSETUP_buildSide(1, away)",
                                          "OPTIONS/HALF_MINUTES",
                                          "OPTIONS/WEATHER",
                                          "OPTIONS/SFXMIX",
                                          "PADS_claimLocal(0, 0)",
                                          "PADS_claimLocal(0, 1)",
                                          "PADS_claimLocal(1, 2)",
                                      }));
    std::vector<std::string> sides;
    for (const auto &c : quickMatchCalls("hxa"))
        if (c.rfind("PADS_", 0) == 0)
            sides.push_back(c);
    EXPECT_EQ(sides, (std::vector<std::string>{"PADS_claimLocal(0, 0)", "PADS_claimLocal(1, 1)"}));
}
