// Data paths: directories and their fallback, loads with and without
// unpacking, the locale and language rules, checkpoints, message boxes,
// start-up messages, asynchronous loads; the match data-file table.
#include "shell/datapath.h"

#include "cmn/asyncfile.h"
#include "cmn/config.h"
#include "cmn/filesys.h"
#include "cmn/mem.h"
#include "cmn/pack.h"
#include "data/text.h"
#include "pc/file.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "shell/befile.h"
#include "tests/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string g_boxTitle, g_boxText;
int g_boxStyle = -1, g_boxAnswer = 0;
int g_exits = 0;
int g_exitStatus = -1;
int fakeBox(const char *title, const char *text, int style, int)
{
    g_boxTitle = title;
    g_boxText = text;
    g_boxStyle = style;
    return g_boxAnswer;
}
void fakeExit(int status)
{
    g_exits++;
    g_exitStatus = status;
}

void writeBytes(const std::string &path, const std::vector<uint8_t> &b)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

class DataPath : public ::testing::Test {
protected:
    TempDir install, disc;
    char cwd[FILE_DIRECTORYSIZE];
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 20);
    void SetUp() override
    {
        FILESYS_getdirectory(cwd);
        ASSERT_EQ(CONFIG_init(2000, configBlock.data(), (int)configBlock.size()), 1);
        ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "C", 1);
        DATAPATH_setBoxFunctions(fakeBox, fakeExit);
        g_exits = 0;
    }
    void TearDown() override
    {
        DATAPATH_setBoxFunctions(nullptr, nullptr);
        FILESYS_setdirectory(cwd);
        FILESYS_shutdown();
        CONFIG_shutdown();
    }
    // Install directory named by the configuration; the disc is the current
    // directory.
    void init()
    {
        FILESYS_setdirectory(disc.path.c_str());
        CONFIG_settext("LANGUAGE", "French");
        CONFIG_settext("CD DRIVE", (disc.path + "/").c_str());
        CONFIG_settext("INSTALL DIR", install.path.c_str());
        DATAPATH_init();
    }
};

} // namespace

TEST_F(DataPath, InstallThenDiscAndFullPaths)
{
    install.write("data/both.txt", "install");
    disc.write("data/both.txt", "disc");
    disc.write("data/disc.txt", "only on disc");
    init();
    EXPECT_EQ(CONFIG_getint("LANGUAGE_ID"), 2);
    EXPECT_EQ(std::string(DATAPATH_installDir()), install.path + "\\");
    int size = 0;
    void *p = DATAPATH_loadFileSize("data\\both.txt", 0, &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(static_cast<char *>(p), (size_t)size), "install");
    DATAPATH_freeFile(p);
    p = DATAPATH_loadFileSize("DATA\\Disc.txt", 0, &size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(static_cast<char *>(p), (size_t)size), "only on disc");
    DATAPATH_freeFile(p);
    EXPECT_EQ(DATAPATH_fileExists("data\\none.txt"), 0);
    EXPECT_EQ(DATAPATH_loadFile("data\\none.txt", 0), nullptr);
    EXPECT_EQ(DATAPATH_size("data\\disc.txt"), 12);
    // "!" and a full path: exactly that file.
    std::string full = "!" + disc.path + "/data/both.txt";
    EXPECT_EQ(DATAPATH_size(full.c_str()), 4);
    // Saving writes into the install directory.
    EXPECT_EQ(DATAPATH_save("user.dat", "abc", 3), 1);
    EXPECT_EQ(install.read("user.dat"), "abc");
    // Too long: refused, not cut.
    std::string longName(300, 'a');
    char out[DATAPATH_SIZE];
    EXPECT_EQ(DATAPATH_build(out, longName.c_str()), 0);
    EXPECT_EQ(DATAPATH_loadFile(longName.c_str(), 0), nullptr);
    EXPECT_EQ(DATAPATH_save(longName.c_str(), "x", 1), 0);
    // Disabled at exit: loads give NULL.
    DATAPATH_disable();
    EXPECT_EQ(DATAPATH_loadFile("data\\both.txt", 0), nullptr);
}

TEST_F(DataPath, UnpackWithAndWithoutDestination)
{
    std::string plain(5000, 0);
    for (size_t i = 0; i < plain.size(); i++)
        plain[i] = (char)(i % 13 + 'a');
    std::vector<uint8_t> packed(PACK_bound(plain.size()));
    packed.resize(PACK_compress(plain.data(), plain.size(), packed.data(), packed.size()));
    writeBytes(install / "p.pak", packed);
    install.write("plain.txt", "not packed");
    init();
    void *p = DATAPATH_load("p.pak", nullptr, 0, 0, 1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(static_cast<char *>(p), plain.size()), plain);
    DATAPATH_freeFile(p);
    std::vector<char> dst(plain.size());
    EXPECT_EQ(DATAPATH_hookLoadUnpackInto("p.pak", dst.data()), 1);
    EXPECT_EQ(std::string(dst.data(), dst.size()), plain);
    // Not packed: as loaded without a destination, a failure with one.
    p = DATAPATH_hookLoadUnpack("plain.txt", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::string(static_cast<char *>(p), 10), "not packed");
    DATAPATH_freeFile(p);
    EXPECT_EQ(DATAPATH_hookLoadUnpackInto("plain.txt", dst.data()), 0);
    EXPECT_EQ(DATAPATH_hookLoadInto("plain.txt", dst.data()), 1);
    EXPECT_EQ(std::string(dst.data(), 10), "not packed");
    // Fatal: the box with the missing-file text, then the end.
    EXPECT_EQ(DATAPATH_load("missing", nullptr, 0, 1, 0), nullptr);
    EXPECT_EQ(g_exits, 1);
}

TEST_F(DataPath, LocaleAndLanguageRules)
{
    struct Case {
        const char *lang;
        const char *locale;
        int xsell, legal;
    } cases[] = {
        {"en_US.UTF-8", "00000409", 1, 0}, {"fr_CA", "00000c0c", 1, 0}, {"fr_FR.UTF-8", "0000040c", 0, 1},
        {"es_MX", "0000080a", 1, 0},       {"en_GB", "00000809", 0, 0}, {"C", nullptr, 0, 0},
    };
    for (const Case &c : cases) {
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(2000, configBlock.data(), (int)configBlock.size()), 1);
        setenv("LANG", c.lang, 1);
        const char *locale = DATAPATH_readLocale();
        EXPECT_EQ(locale ? std::string(locale) : "", c.locale ? c.locale : "") << c.lang;
        DATAPATH_init();
        EXPECT_EQ(CONFIG_getint("SPECIAL_XSELL_VIDEO"), c.xsell) << c.lang;
        EXPECT_EQ(CONFIG_getint("SPECIAL_LEGAL_SCREEN"), c.legal) << c.lang;
        FILESYS_setdirectory(cwd);
    }
    // "INSTALL DIR" and "CD DRIVE" without "LANGUAGE" change nothing.
    CONFIG_settext("INSTALL DIR", install.path.c_str());
    CONFIG_settext("CD DRIVE", disc.path.c_str());
    FILESYS_setdirectory(disc.path.c_str());
    DATAPATH_init();
    EXPECT_NE(std::string(DATAPATH_installDir()), install.path + "\\");
    EXPECT_EQ(std::string(DATAPATH_discDir()).rfind(disc.path, 0), 0u);
    EXPECT_EQ(CONFIG_getint("LANGUAGE_ID"), 0);
}

TEST_F(DataPath, CheckpointsAndFormatting)
{
    TIMER_testMode(1);
    CONFIG_setint("CD_TIMING_ON", 1);
    testing::internal::CaptureStdout();
    TIMING_checkpoint("Audio - oop.inf ");
    TIMING_checkpoint("Should be 0"); // same tick: nothing
    TIMER_testAdvance(150);
    TIMING_checkpoint("Should be 0");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "TIME {  0} (0.00)[0.00] (Audio - oop.inf )\nTIME {150} (1.50)[1.50] (Should be 0)\n");
    TIMER_testMode(0);

    char text[32];
    const int numbers[2] = {2002, 60};
    GAME_formatNumbers(text, sizeof text, "A %d %s %n %x %d %d%%", numbers, 2);
    EXPECT_STREQ(text, "A 2002 %s %n %x 60 0%");
    GAME_formatNumbers(text, 8, "%d%d%d", numbers, 2);
    EXPECT_STREQ(text, "2002600");
}

TEST_F(DataPath, MessageBoxSets)
{
    struct Case {
        int set, kind, answer, code, exits, style;
    } cases[] = {
        {1, 0, 1 /*OK*/, 3, 0, 0},       {0, 0, 4 /*retry*/, 1, 0, 2},   {0, 3, 3 /*abort*/, 0, 1, 2},
        {4, 4, 7 /*no*/, 6, 1, 4},       {4, 4, 6 /*yes*/, 5, 0, 4},     {2, 2, 2 /*cancel*/, 4, 1, 1},
        {3, 0, 9 /*other*/, 4, 0, 5},    {5, 0, 6, 5, 0, 3},             {9, 0, 5 /*ignore*/, 2, 1, 2},
        {1, 1, 1, 3, 1, 0},
    };
    for (const Case &c : cases) {
        g_exits = 0;
        g_boxAnswer = c.answer;
        EXPECT_EQ(GAME_messageBox(nullptr, "text", c.set, c.kind), c.code) << c.set;
        EXPECT_EQ(g_exits, c.exits) << c.set;
        // A box that ends the program ends it as a failure.
        if (c.exits) {
            EXPECT_EQ(g_exitStatus, GAME_EXIT_FAILURE) << c.set;
        }
        EXPECT_EQ(g_boxStyle & 0xF, c.style) << c.set;
        EXPECT_EQ(g_boxTitle, "KAVO 2002");
    }
}

TEST_F(DataPath, StartupMessagesFallBackToBuiltInTexts)
{
    init(); // no text files in the install directory
    EXPECT_STREQ(GAME_startupMessage(3, 0), "KAVO 2002 is not installed correctly. Please reinstall.");
    EXPECT_STREQ(GAME_startupMessage(7, 3), "KAVO 2002 ist nicht korrekt installiert. Bitte neu installieren.");
    EXPECT_STREQ(GAME_startupMessage(0, 11), "KAVO 2002 is not installed correctly. Please reinstall.");
    // -1: the chosen language (French here).
    EXPECT_EQ(std::string(GAME_startupMessage(0, -1)).rfind("KAVO 2002 est mal install", 0), 0u);
}

TEST_F(DataPath, StartupMessagesFromTheLanguageFile)
{
    // The built data: the texts come from the language file, with "%d" as
    // the only thing filled in.
    FILESYS_setdirectory(disc.path.c_str());
    CONFIG_settext("LANGUAGE", "german");
    CONFIG_settext("CD DRIVE", disc.path.c_str());
    CONFIG_settext("INSTALL DIR", KAVO_BUILD_DIR);
    DATAPATH_init();
    EXPECT_EQ(CONFIG_getint("LANGUAGE_ID"), 3);
    std::string text = GAME_startupMessage(2, -1);
    EXPECT_EQ(text.rfind("KAVO 2002 l\xc3\xa4uft nicht", 0), 0u) << text;
    text = GAME_startupMessage(3, 0);
    EXPECT_EQ(text.rfind("KAVO 2002 could not load", 0), 0u) << text;
    // The missing-file box shows text 1064 of the loaded language.
    TEXT_setLanguage(0);
    EXPECT_EQ(DATAPATH_load("no-such-file", nullptr, 0, 1, 0), nullptr);
    EXPECT_EQ(g_boxText, "A file the game needs cannot be read. Please reinstall the game.");
    TEXT_unloadLanguage();
}

namespace {
std::atomic<int> g_asyncCalls{0};
std::atomic<int> g_asyncBytes{0};
void asyncDone(void *buffer, int)
{
    g_asyncBytes = buffer ? MEM_size(buffer) : 0;
    if (buffer)
        MEM_free(buffer);
    g_asyncCalls++;
}
} // namespace

TEST_F(DataPath, AsynchronousLoadsAndBusySlots)
{
    install.write("a.bin", std::string(20000, 'a'));
    init();
    ASYNCFILE_init(16, 0);
    DATAPATH_asyncReset();
    g_asyncCalls = 0;
    int handle = 0;
    ASSERT_GT(DATAPATH_asyncLoad("a.bin", 0, asyncDone, &handle), 0);
    for (int i = 0; i < 20000 && g_asyncCalls == 0; i++)
        THREAD_sleep(1);
    EXPECT_EQ(g_asyncCalls, 1);
    EXPECT_GE(g_asyncBytes, 20000);
    EXPECT_EQ(DATAPATH_asyncCancel(handle), -1); // its slot is free again
    // Eight loads held by an atomic section fill the slots; a ninth starts
    // nothing.
    // Full paths: nothing is looked up while the section holds the disk.
    struct Args {
        int handles[9];
        int ninth;
        int freeBlocks;
        std::string name;
    } args{};
    args.name = "!" + install / "a.bin";
    auto fill = [](int, void *a) {
        auto *x = static_cast<Args *>(a);
        for (int i = 0; i < 8; i++)
            DATAPATH_asyncLoad(x->name.c_str(), 0, asyncDone, &x->handles[i]);
        x->freeBlocks = ASYNCFILE_freeblocks();
        x->ninth = DATAPATH_asyncLoad(x->name.c_str(), 0, asyncDone, &x->handles[8]);
        for (int i = 0; i < 8; i++)
            DATAPATH_asyncCancel(x->handles[i]);
        return 1;
    };
    FILESYS_atomic(fill, FILESYS_pathdevice(DATAPATH_installDir()), 50, &args);
    EXPECT_EQ(args.ninth, -1);
    EXPECT_EQ(args.handles[8], -1);
    EXPECT_EQ(args.freeBlocks, 8);
    for (int i = 0; i < 20000 && ASYNCFILE_freeblocks() < 16; i++)
        THREAD_sleep(1);
    EXPECT_EQ(ASYNCFILE_freeblocks(), 16);
    ASYNCFILE_shutdown();
}

// ------------------------------------------------------------- the table

namespace {

std::string bigpack() { return std::string(KAVO_BUILD_DIR) + "/tools/bigpack"; }

// An image with offsets: word 0 the list's offset, then data words.
std::vector<uint8_t> imageWithOffsets(uint32_t listAt, std::vector<uint32_t> list, std::vector<uint32_t> words)
{
    std::vector<uint8_t> img(64, 0);
    for (size_t i = 0; i < words.size(); i++)
        std::memcpy(&img[8 + 4 * i], &words[i], 4);
    std::memcpy(&img[0], &listAt, 4);
    list.push_back(0);
    for (size_t i = 0; i < list.size() && listAt + 4 * i + 4 <= img.size(); i++)
        std::memcpy(&img[listAt + 4 * i], &list[i], 4);
    return img;
}

} // namespace

TEST_F(DataPath, MatchDataTable)
{
    // Row 0: a parent archive (group 1); row 1: a member with offsets;
    // row 2: a member with bad offsets; row 3: an empty row; row 4: a kit
    // archive mounted in group 2; row 5: a member found through it.
    writeBytes(install / "good.rav", imageWithOffsets(40, {8, 12}, {20, 24}));
    writeBytes(install / "bad.rav", imageWithOffsets(40, {8}, {5000}));
    // A shape file with no shapes: rows of shape files are checked.
    install.write("kit.fsh", std::string("SHPI\x10\0\0\0\0\0\0\0GIMX", 16));
    std::string cmd = bigpack() + " " + install / "data/enviro/parent.big" + " " + install / "good.rav" + " " +
                      install / "bad.rav" + " >/dev/null";
    std::filesystem::create_directories(install / "data/enviro");
    std::filesystem::create_directories(install / "data/player");
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    cmd = bigpack() + " " + install / "data/player/kits.big" + " " + install / "kit.fsh" + " >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    init();

    BEFILE_entry rows[6] = {};
    std::strcpy(rows[0].name, "parent.big");
    rows[0].group = 1;
    rows[0].dirOrParent = 0;
    std::strcpy(rows[1].name, "good.rav");
    rows[1] = {"good.rav", 1, 0, 0, BEFILE_MEMBER, BEFILE_FIXUP, nullptr, nullptr, 0, 0, nullptr, 0};
    rows[2] = {"bad.rav", 1, 0, 0, BEFILE_MEMBER, BEFILE_FIXUP, nullptr, nullptr, 0, 0, nullptr, 0};
    rows[3] = {"", 1, 0, 0, BEFILE_FILE, 0, nullptr, nullptr, 0, 0, nullptr, 0};
    rows[4] = {"kits.big", 2, 0, 1, BEFILE_ARCHIVE, 0, nullptr, nullptr, 0, 0, nullptr, 0};
    rows[5] = {"kit.fsh", 1, 0, 4, BEFILE_MOUNTED, 0, nullptr, nullptr, 0, 0, nullptr, 0};
    BEFILE_table table = {6, rows, 2, {"data\\enviro", "data\\player"}};
    BEFILE_setTable(&table);

    // Group 2 first: the kit archive is mounted before group 1's kit row.
    EXPECT_EQ(BEFILE_loadGroup(2), 0);
    EXPECT_NE(rows[4].fileHandle, 0);
    EXPECT_EQ(BEFILE_loadGroup(1), 3);
    ASSERT_NE(BEFILE_getData(0), nullptr);
    ASSERT_NE(BEFILE_getData(1), nullptr);
    EXPECT_EQ(static_cast<const uint8_t *>(BEFILE_getData(1)), rows[1].image + 4);
    EXPECT_EQ(BEFILE_resolve(1, 8), rows[1].image + 20);
    EXPECT_EQ(BEFILE_resolve(1, 12), rows[1].image + 24);
    EXPECT_EQ(BEFILE_resolve(1, 62), nullptr);
    EXPECT_EQ(BEFILE_getData(2), nullptr); // its offset names a word outside it
    EXPECT_EQ(BEFILE_getData(3), nullptr);
    EXPECT_EQ(BEFILE_load(3, 0), nullptr);
    ASSERT_NE(BEFILE_getData(5), nullptr);
    EXPECT_EQ(std::memcmp(BEFILE_getData(5), "SHPI", 4), 0);
    // Loading the member again leaves it as it was.
    EXPECT_EQ(BEFILE_load(1, 0), rows[1].image + 4);

    EXPECT_EQ(BEFILE_setName(3, "a-name-that-is-far-too-long-for-a-row"), 0);
    EXPECT_EQ(rows[3].name[0], 0);

    BEFILE_unloadGroup(2);
    EXPECT_EQ(rows[4].fileHandle, 0);
    BEFILE_unloadAll();
    EXPECT_EQ(rows[0].fileData, nullptr);
    EXPECT_EQ(rows[5].fileData, nullptr);
    EXPECT_EQ(BEFILE_getData(0), nullptr); // no table is current

    // The offset checks.
    std::vector<uint8_t> img = imageWithOffsets(40, {8}, {20});
    EXPECT_EQ(BEFILE_checkOffsets(img.data(), img.size()), 1);
    EXPECT_EQ(BEFILE_relocate(img.data(), img.size()), img.data() + 4);
    EXPECT_EQ(BEFILE_checkOffsets(img.data(), 44), 0);           // the list runs past the end
    img = imageWithOffsets(40, {62}, {});
    EXPECT_EQ(BEFILE_checkOffsets(img.data(), img.size()), 0);   // a listed offset outside
    img = imageWithOffsets(4000, {}, {});
    EXPECT_EQ(BEFILE_relocate(img.data(), img.size()), nullptr); // the list outside

    // The built-in table: 96 rows, missing files leave rows empty.
    BEFILE_useDefaultTable();
    EXPECT_STREQ(BEFILE_getEntry(0)->name, "moai.viv");
    EXPECT_EQ(BEFILE_getEntry(78)->type, BEFILE_ARCHIVE);
    EXPECT_EQ(BEFILE_getEntry(95)->dirOrParent, 7);
    EXPECT_EQ(BEFILE_getEntry(96), nullptr);
    EXPECT_EQ(BEFILE_loadGroup(0), 0);
    BEFILE_unloadAll();
}
