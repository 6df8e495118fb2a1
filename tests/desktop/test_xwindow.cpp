// The window on a real X display: an Xvfb server of the test's own, the
// window opened the way the display code opens it (and by the game itself),
// and a screenshot of it taken with the X tools (xwd), whose size must be
// the window's; the GL driver's flip read back from the X server's window;
// the front end's gallery on the window, ended by the desktop's close.
#include "pc/graph.h"
#include "pc/sys.h"
#include "tools/common/pngfile.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

bool onpath(const char *program)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        std::string file = dirs.substr(start, end - start) + "/" + program;
        if (access(file.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs a program with its output thrown away; its exit code, -1 when it
// did not exit.
int run(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An X server on a display number that it chooses itself (-displayfd).
struct Xserver {
    pid_t pid = -1;
    int display = -1;

    bool start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   (char *)nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        display = std::atoi(number.c_str());
        return true;
    }
    ~Xserver()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

uint32_t be32(const unsigned char *p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Width and height of a window dump; 0, 0 when the file is no dump.
std::pair<uint32_t, uint32_t> dumpsize(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    unsigned char header[100];
    in.read(reinterpret_cast<char *>(header), sizeof header);
    if (in.gcount() != (std::streamsize)sizeof header || be32(&header[4]) != 7) // the format's version
        return {0, 0};
    return {be32(&header[16]), be32(&header[20])};
}

// Tries a screenshot of the window with that title until the server has
// mapped it (a bounded number of tries). 0 when taken.
int screenshot(const std::string &display, const std::string &title, const std::string &file, pid_t alive)
{
    int taken = -1;
    for (int tries = 0; taken != 0 && tries < 1500; tries++) {
        if (alive > 0 && waitpid(alive, nullptr, WNOHANG) != 0)
            break;
        taken = run({"xwd", "-display", display, "-name", title, "-silent", "-out", file});
        if (taken != 0)
            usleep(20000);
    }
    return taken;
}

// The colour of pixel (x, y) of a window dump as 0xRRGGBB (from the dump's
// colour masks); -1 when the file is no dump of true colour or the pixel is
// outside it.
long dumppixel(const std::string &file, uint32_t x, uint32_t y)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 100 || be32(&data[4]) != 7)
        return -1;
    uint32_t headerSize = be32(&data[0]), width = be32(&data[16]), height = be32(&data[20]);
    uint32_t byteOrder = be32(&data[28]), bitsPerPixel = be32(&data[44]), bytesPerLine = be32(&data[48]);
    uint32_t masks[3] = {be32(&data[56]), be32(&data[60]), be32(&data[64])};
    uint32_t colours = be32(&data[76]);
    if (x >= width || y >= height || bitsPerPixel != 32 || headerSize < 100)
        return -1;
    uint64_t at = (uint64_t)headerSize + (uint64_t)colours * 12 + (uint64_t)y * bytesPerLine + x * 4;
    if (at + 4 > data.size())
        return -1;
    const unsigned char *p = &data[at];
    uint32_t pixel = byteOrder == 0 ? (uint32_t)p[3] << 24 | p[2] << 16 | p[1] << 8 | p[0] : be32(p);
    long rgb = 0;
    for (uint32_t mask : masks) {
        if (!mask)
            return -1;
        int shift = __builtin_ctz(mask);
        rgb = rgb << 8 | (((pixel & mask) >> shift) & 0xFF);
    }
    return rgb;
}

const char *missingtools()
{
    if (!onpath("Xvfb"))
        return "Xvfb is not installed (Debian package xvfb): no X display to open a window on";
    if (!onpath("xwd"))
        return "xwd is not installed (Debian package x11-apps): no screenshot tool";
    return nullptr;
}

} // namespace

TEST(XWindow, OpensARealWindowOfTheAskedSize)
{
    if (const char *why = missingtools())
        GTEST_SKIP() << why;
    Xserver x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    std::string display = ":" + std::to_string(x.display);

    // The window program: opens the window as the display code does (a
    // window, not full screen), says so, and pumps its events until told to
    // end.
    int ready[2], quit[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(quit), 0);
    std::fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        close(quit[1]);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        if (!GRAPH_init(400, 300, 0))
            _exit(2);
        for (int i = 0; i < 10; i++)
            GRAPH_pump();
        if (write(ready[1], "1", 1) != 1)
            _exit(3);
        for (;;) {
            pollfd p = {quit[0], POLLIN, 0};
            if (poll(&p, 1, 10) != 0)
                break;
            GRAPH_pump();
        }
        GRAPH_close();
        _exit(0);
    }
    close(ready[1]);
    close(quit[0]);
    char c = 0;
    bool opened = read(ready[0], &c, 1) == 1;
    close(ready[0]);

    std::string shot = testing::TempDir() + "window-" + std::to_string(getpid()) + ".xwd";
    int taken = opened ? screenshot(display, SYS_programname(), shot, -1) : -1;
    close(quit[1]);
    int status = 0;
    waitpid(child, &status, 0);

    ASSERT_TRUE(opened) << "the window program could not open its window";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(taken, 0) << "xwd found no window named " << SYS_programname();
    EXPECT_EQ(dumpsize(shot), (std::pair<uint32_t, uint32_t>{400, 300}));
    std::remove(shot.c_str());
}

// Starts the game on the display with its output in log and its user
// folders in runtime, and the given settings.
static pid_t startGame(const std::string &display, const std::string &runtime, const std::string &log,
                       std::vector<std::string> settings)
{
    std::fflush(nullptr);
    pid_t game = fork();
    if (game == 0) {
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(out, 2);
        setenv("LSAN_OPTIONS", "suppressions=" KAVO_SOURCE_DIR "/tests/pc/lsan-desktop.supp:print_suppressions=0", 1);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("XDG_DATA_HOME", runtime.c_str(), 1);
        if (chdir(testing::TempDir().c_str()) != 0)
            _exit(126);
        std::vector<char *> argv = {const_cast<char *>("kavo2002")};
        for (std::string &a : settings)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(KAVO_BUILD_DIR "/kavo2002", argv.data());
        _exit(127);
    }
    return game;
}

// Asks the game to end (SIGTERM, as the desktop does) and waits up to 30 s
// before killing it. Returns whether it ended when asked.
// Asks the game to end as a desktop's session end does (SIGTERM): it leaves
// what it was doing in order and exits with 128 + the signal's number.
static bool endGame(pid_t game, int *status)
{
    kill(game, SIGTERM);
    bool ended = false;
    for (int tries = 0; !ended && tries < 1500; tries++) {
        ended = waitpid(game, status, WNOHANG) == game;
        if (!ended)
            usleep(20000);
    }
    if (!ended) {
        kill(game, SIGKILL);
        waitpid(game, status, 0);
    }
    return ended;
}

// The game opens its window on the display; asked to end (as the desktop
// asks when the session ends), it closes through the window's exit path and
// ends with status 0.
TEST(XWindow, TheGameOpensItsWindowAndEndsWhenAsked)
{
    if (const char *why = missingtools())
        GTEST_SKIP() << why;
    Xserver x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    std::string display = ":" + std::to_string(x.display);
    std::string runtime = testing::TempDir() + "xwindow-rt-" + std::to_string(getpid());
    mkdir(runtime.c_str(), 0700);

    std::string log = testing::TempDir() + "game-" + std::to_string(getpid()) + ".log";
    pid_t game = startGame(display, runtime, log, {"-SKIP_FE=1", "-EXIT_AFTER_MATCHES=1000", "-WINDOWED=1"});
    ASSERT_GT(game, 0);
    std::string shot = testing::TempDir() + "game-" + std::to_string(getpid()) + ".xwd";
    int taken = screenshot(display, "KAVO 2002", shot, game);

    int status = 0;
    const bool ended = endGame(game, &status);
    std::ifstream in(log);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(taken, 0) << "xwd found no window named KAVO 2002; the game said:\n" << said;
    EXPECT_EQ(dumpsize(shot), (std::pair<uint32_t, uint32_t>{640, 480}));
    EXPECT_TRUE(ended) << "the game did not end when asked";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "ended in order by its signal\n" << said;
    std::remove(shot.c_str());
    std::remove(log.c_str());
    rmdir(runtime.c_str());
}

// The OpenGL driver on a shown window: the scene of the known clear colour
// is flipped onto the desktop's window, and the X server holds that colour
// in the window after the flip.
TEST(XWindow, TheGlDriverFlipsTheClearColourOntoTheWindow)
{
    if (const char *why = missingtools())
        GTEST_SKIP() << why;
    Xserver x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    std::string display = ":" + std::to_string(x.display);
    std::string picture = testing::TempDir() + "glclear-" + std::to_string(getpid()) + ".png";
    std::string log = testing::TempDir() + "glclear-" + std::to_string(getpid()) + ".log";

    int said[2];
    ASSERT_EQ(pipe(said), 0);
    std::fflush(nullptr);
    pid_t shot = fork();
    if (shot == 0) {
        close(said[0]);
        dup2(said[1], 1);
        int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, 2);
        setenv("LSAN_OPTIONS", "suppressions=" KAVO_SOURCE_DIR "/tests/pc/lsan-desktop.supp:print_suppressions=0", 1);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        execl(KAVO_BUILD_DIR "/tools/rendershot", "rendershot", "--driver", "gl", "--window", "--scene", "clear",
              picture.c_str(), (char *)nullptr);
        _exit(127);
    }
    ASSERT_GT(shot, 0);
    close(said[1]);
    // "shown" once the picture has been flipped onto the window.
    std::string out;
    char c;
    while (out.find("shown") == std::string::npos && read(said[0], &c, 1) == 1)
        out += c;
    bool shown = out.find("shown") != std::string::npos;

    std::string dump = testing::TempDir() + "glclear-" + std::to_string(getpid()) + ".xwd";
    int taken = shown ? screenshot(display, "rendershot", dump, shot) : -1;
    kill(shot, SIGTERM);
    int status = 0;
    waitpid(shot, &status, 0);
    close(said[0]);
    std::ifstream in(log);
    std::string errors((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    if (!shown && errors.find("cannot draw") != std::string::npos && !std::getenv("CI"))
        GTEST_SKIP() << "no OpenGL on this X server: " << errors;
    ASSERT_TRUE(shown) << "rendershot said:\n" << out << errors;
    ASSERT_EQ(taken, 0) << "xwd found no window named rendershot";
    EXPECT_EQ(dumpsize(dump), (std::pair<uint32_t, uint32_t>{320, 240}));
    for (auto [px, py] : {std::pair<uint32_t, uint32_t>{0, 0}, {160, 120}, {319, 239}})
        EXPECT_EQ(dumppixel(dump, px, py), 0x336699) << "at " << px << "," << py;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << errors;
    std::remove(dump.c_str());
    std::remove(picture.c_str());
    std::remove(log.c_str());
}

// The front end on a shown window through the OpenGL driver: the gallery
// (a screen known only by its layout file) over the background screen,
// whose backdrop colour the X server holds in the window's top rows (the
// front end's 16-bit mode rounds and dithers it); asked to end (SIGTERM, as
// the desktop's close does: the window's exit path), the game ends with
// status 0.
TEST(XWindow, TheFrontEndDrawsItsBackdropOnTheWindow)
{
    if (const char *why = missingtools())
        GTEST_SKIP() << why;
    Xserver x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    std::string display = ":" + std::to_string(x.display);
    std::string runtime = testing::TempDir() + "gallery-rt-" + std::to_string(getpid());
    mkdir(runtime.c_str(), 0700);
    std::string log = testing::TempDir() + "gallery-" + std::to_string(getpid()) + ".log";
    pid_t game = startGame(display, runtime, log, {"-WINDOWED=1", "-FE_SCREEN=gallery", "-3D=gl"});
    ASSERT_GT(game, 0);
    // Screenshots until the backdrop is up (the first frames may still be
    // the cleared window).
    std::string shot = testing::TempDir() + "gallery-" + std::to_string(getpid()) + ".xwd";
    auto isBackdrop = [](long rgb) {
        if (rgb < 0)
            return false;
        for (int shift : {0, 8, 16})
            if (std::abs((int)(rgb >> shift & 0xFF) - (int)(0x182A46 >> shift & 0xFF)) > 12)
                return false;
        return true;
    };
    long backdrop = -1;
    for (int tries = 0; tries < 300 && !isBackdrop(backdrop); tries++) {
        if (waitpid(game, nullptr, WNOHANG) != 0)
            break;
        if (screenshot(display, "KAVO 2002", shot, game) == 0)
            backdrop = dumppixel(shot, 4, 2);
        if (!isBackdrop(backdrop))
            usleep(50000);
    }
    int status = 0;
    const bool ended = endGame(game, &status);
    std::ifstream in(log);
    std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!isBackdrop(backdrop) && said.find("cannot") != std::string::npos && !std::getenv("CI") &&
        said.find("GL") != std::string::npos)
        GTEST_SKIP() << "no OpenGL on this X server:\n" << said;
    EXPECT_TRUE(isBackdrop(backdrop)) << std::hex << backdrop << " read; the game said:\n" << said;
    EXPECT_TRUE(ended) << "the game did not end when asked";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << "ended in order by its signal\n" << said;
    std::remove(shot.c_str());
    std::remove(log.c_str());
    rmdir(runtime.c_str());
}

namespace {

// A friendly walked into from the menus in a window on the X server, drawn by
// the given driver (the OpenGL one through a real GLX context); the match's
// picture, empty when the walk failed.
std::vector<uint8_t> friendlyInAWindow(const std::string &display, const char *driver, std::string &said)
{
    const std::string dir = testing::TempDir() + "friendly-" + driver + "-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    const std::string log = dir + "/log";
    // Under the address sanitizer the X and GL libraries' own leaks are
    // suppressed as for the game's window tests. A match walked into on the
    // X display also leaves blocks of libraries that are unloaded by the
    // exit, whose stacks no suppression can name: these runs are not checked
    // for leaks (the tools' and the game's other runs are).
    const std::string leaks = ":detect_leaks=0";
    const std::string cmd = "env LSAN_OPTIONS=suppressions=" KAVO_SOURCE_DIR
                            "/tests/pc/lsan-desktop.supp:print_suppressions=0" + leaks + " DISPLAY=" + display +
                            " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=" +
                            dir + " XDG_DATA_HOME=" + dir + " " KAVO_BUILD_DIR "/tools/fescript " KAVO_SOURCE_DIR
                            "/tests/fixtures/frontend/friendly-window.fes --driver " + driver + " --shots " + dir +
                            " FE_SCREEN=fteam SUPER_SOAK_QUICK_GAME=1 > " + log + " 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream in(log);
    said.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    if (status != 0 || !TOOL_readPng((dir + "/match.png").c_str(), w, h, rgb) || w != 640 || h != 480)
        rgb.clear();
    return rgb;
}

// The share of pixels of rows [y0, y1) that pass the test.
template <typename Test> double share(const std::vector<uint8_t> &rgb, int y0, int y1, Test test)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = 0; x < 640; x++) {
            const uint8_t *c = &rgb[(y * 640 + x) * 3];
            n += test(c[0], c[1], c[2], x, y) ? 1 : 0;
        }
    return (double)n / ((y1 - y0) * 640.0);
}

} // namespace

// Both drivers draw a menu friendly in a window alike: grass under the play,
// the crowd's stands above it, and both sides' kits on the figures (the
// away side's red and the home side's bright green, not only skin and socks).
TEST(XWindow, AFriendlyFromTheMenusShowsGrassStandsAndBothKits)
{
    if (const char *why = missingtools())
        GTEST_SKIP() << why;
    Xserver x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    const std::string display = ":" + std::to_string(x.display);
    std::vector<uint8_t> shot[2];
    const char *drivers[2] = {"gl", "soft"};
    for (int d = 0; d < 2; d++) {
        std::string said;
        shot[d] = friendlyInAWindow(display, drivers[d], said);
        ASSERT_FALSE(shot[d].empty()) << drivers[d] << ": " << said;
        const std::vector<uint8_t> &p = shot[d];
        const double grass = share(p, 200, 400, [](int r, int g, int b, int, int) { return g > r + 8 && g >= b; });
        // The crowd: neighbouring pixels of different colours, row on row.
        const double crowd = share(p, 20, 100, [&](int r, int g, int b, int x, int y) {
            if (x + 2 >= 640)
                return false;
            const uint8_t *n = &p[(y * 640 + x + 2) * 3];
            return std::abs(r - n[0]) + std::abs(g - n[1]) + std::abs(b - n[2]) > 60;
        });
        const double red = share(p, 150, 480, [](int r, int g, int b, int, int) { return r > g + 50 && r > b + 30; });
        const double green =
            share(p, 150, 480, [](int r, int g, int b, int, int) { return g > r + 50 && g > b + 30 && g > 120; });
        std::printf("%s: grass %.3f crowd %.3f red kit %.5f green kit %.5f\n", drivers[d], grass, crowd, red, green);
        EXPECT_GT(grass, 0.6) << drivers[d];
        EXPECT_GT(crowd, 0.05) << drivers[d];
        EXPECT_GT(red * 330 * 640, 100) << drivers[d];
        EXPECT_GT(green * 330 * 640, 100) << drivers[d];
    }
    // The same frame of the same match: the figures stand alike.
    const double differ = share(shot[0], 150, 480, [&](int r, int g, int b, int x, int y) {
        const uint8_t *s = &shot[1][(y * 640 + x) * 3];
        return std::abs(r - s[0]) > 48 || std::abs(g - s[1]) > 48 || std::abs(b - s[2]) > 48;
    });
    // A figure's shirt and shorts are some 20 pixels: the drivers' few
    // differing edge pixels stay well under the kits of the outfield.
    std::printf("gl and soft differ on %.0f pixels\n", differ * 330 * 640);
    EXPECT_LT(differ * 330 * 640, 150);
}


// The pointer beside the keys in a window on the X server: resting on the
// background it leaves the focus where the keys put it, on an object it
// focuses it, on option rows, a chooser and buttons
// (tests/fixtures/frontend/pointer-window.fes checks the focus at each step).
TEST(XWindow, ThePointerLeavesTheKeysFocusOverTheBackground)
{
    if (const char *why = missingtools())
        GTEST_SKIP() << why;
    Xserver x;
    ASSERT_TRUE(x.start()) << "Xvfb did not start";
    const std::string dir = testing::TempDir() + "pointer-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    const std::string log = dir + "/log";
    const std::string cmd = "env LSAN_OPTIONS=suppressions=" KAVO_SOURCE_DIR
                            "/tests/pc/lsan-desktop.supp:print_suppressions=0:detect_leaks=0 DISPLAY=:" +
                            std::to_string(x.display) + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR=" +
                            dir + " XDG_DATA_HOME=" + dir + " " KAVO_BUILD_DIR "/tools/fescript " KAVO_SOURCE_DIR
                            "/tests/fixtures/frontend/pointer-window.fes --driver soft --shots " + dir +
                            " FE_SCREEN=topmenu > " + log + " 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream in(log);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    std::remove(log.c_str());
    std::remove((dir + "/extras.png").c_str());
    rmdir(dir.c_str());
}
