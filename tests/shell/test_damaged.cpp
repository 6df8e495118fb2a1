// Damaged data: every archive reader refuses a damaged archive before it
// reads anything of it, and the game run on an install with one damaged
// file stops with the install message and a failure status instead of
// playing on or stopping later for another reason.
#include "cmn/big.h"
#include "cmn/bytes.h"
#include "cmn/config.h"
#include "match/actor.h"
#include "match/motion.h"
#include "shell/session.h"

#include "tests/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <csignal>
#include <fstream>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A "BIGF" archive of the given members.
std::vector<uint8_t> archive(const std::vector<std::pair<std::string, std::string>> &members)
{
    size_t dir = 16;
    for (const auto &m : members)
        dir += 8 + m.first.size() + 1;
    std::vector<uint8_t> image(dir);
    std::memcpy(image.data(), "BIGF", 4);
    bytes::putBE32(&image[8], (uint32_t)members.size());
    bytes::putBE32(&image[12], (uint32_t)dir);
    size_t at = 16;
    for (const auto &m : members) {
        bytes::putBE32(&image[at], (uint32_t)image.size());
        bytes::putBE32(&image[at + 4], (uint32_t)m.second.size());
        std::memcpy(&image[at + 8], m.first.c_str(), m.first.size() + 1);
        at += 8 + m.first.size() + 1;
        image.insert(image.end(), m.second.begin(), m.second.end());
    }
    bytes::putBE32(&image[4], (uint32_t)image.size());
    return image;
}

// The ways a hostile tester damaged archives.
struct Damage {
    const char *what;
    std::vector<uint8_t> (*make)(const std::vector<uint8_t> &good);
};
const Damage kDamage[] = {
    {"zero-length", [](const std::vector<uint8_t> &) { return std::vector<uint8_t>(); }},
    {"4 bytes", [](const std::vector<uint8_t> &g) { return std::vector<uint8_t>(g.begin(), g.begin() + 4); }},
    {"cut in the directory", [](const std::vector<uint8_t> &g) { return std::vector<uint8_t>(g.begin(), g.begin() + 30); }},
    {"cut in the members", [](const std::vector<uint8_t> &g) { return std::vector<uint8_t>(g.begin(), g.end() - 2); }},
    {"count with a high bit flipped", [](const std::vector<uint8_t> &g) {
         std::vector<uint8_t> v = g;
         v[8] ^= 0x40;
         return v;
     }},
    {"count one short", [](const std::vector<uint8_t> &g) {
         std::vector<uint8_t> v = g;
         bytes::putBE32(&v[8], bytes::getBE32(&v[8]) - 1);
         return v;
     }},
};

// The bytes in a heap block of exactly their size, so that the sanitizer
// sees any read past them.
struct Exact {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size;
    explicit Exact(const std::vector<uint8_t> &v) : bytes(new uint8_t[v.size() ? v.size() : 1]), size(v.size())
    {
        if (size)
            std::memcpy(bytes.get(), v.data(), size);
    }
};

int g_offered = 0;
int countOffer(int, const void *, int)
{
    g_offered++;
    return 2;
}
int forget(int, const void *) { return 1; }

TEST(DamagedArchives, EveryReaderRefusesThemWhole)
{
    const std::vector<uint8_t> good = archive({{"one.ini", "A = 1\n"}, {"two.ini", "B = 2\n"}, {"three", "3333"}});
    ASSERT_TRUE(BIG_validate(good.data(), good.size()));
    alignas(8) static uint8_t configBlock[1 << 16];
    ASSERT_EQ(CONFIG_init(400, configBlock, sizeof configBlock), 1);
    ASSERT_EQ(MOTION_init(4, 0), 1);
    SessionCutSceneOps ops = {countOffer, forget};
    SESSION_setCutSceneOps(&ops);
    for (const Damage &d : kDamage) {
        SCOPED_TRACE(d.what);
        Exact img(d.make(good));
        void *p = img.bytes.get();
        EXPECT_FALSE(BIG_validate(p, img.size));
        BIG_walk walk;
        BIG_member m;
        EXPECT_FALSE(BIG_walkbegin(&walk, p, img.size));
        EXPECT_FALSE(BIG_walknext(&walk, &m)); // a refused walk yields nothing
        EXPECT_EQ(BIG_entrybyindexsized(p, img.size, 0), nullptr);
        EXPECT_EQ(BIG_entrybynamesized(p, img.size, "one.ini"), nullptr);
        EXPECT_EQ(CONFIG_parsearchive(p, img.size, nullptr), -1);
        EXPECT_FALSE(CONFIG_exists("A"));
        EXPECT_EQ(MOTION_registerBank(p, img.size), 0);
        char reason[128] = "";
        EXPECT_EQ(ACTOR_checkBank(p, img.size, reason, sizeof reason), 0);
        EXPECT_STREQ(reason, "is not a whole archive (empty, cut or damaged)");
        g_offered = 0;
        SESSION_registerCutSceneArchive(p, img.size);
        EXPECT_EQ(g_offered, 0);
        SESSION_unregisterCutScenes();
    }
    // The archive is read whole, in one walk.
    Exact img(good);
    EXPECT_EQ(CONFIG_parsearchive(img.bytes.get(), img.size, nullptr), 3); // "3333" reads as a key
    EXPECT_EQ(CONFIG_getint("B"), 2);
    g_offered = 0;
    SESSION_registerCutSceneArchive(img.bytes.get(), img.size);
    EXPECT_EQ(g_offered, 3);
    SESSION_unregisterCutScenes();
    MOTION_purge();
    CONFIG_shutdown();
}

struct Outcome {
    int status = -1; // -1: did not exit normally
    std::string out;
};

Outcome run(const std::string &cmd)
{
    Outcome r;
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), (int)buf.size(), p))
        r.out += buf.data();
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// An install of the built game's data in which one file is replaced (or,
// with no bytes given, left out); everything else links to the build.
struct Install {
    TempDir root;
    void mirror(const fs::path &from, const fs::path &to, const fs::path &changed, const std::string *bytes)
    {
        fs::create_directories(to);
        for (const auto &entry : fs::directory_iterator(from)) {
            const fs::path name = entry.path().filename();
            const fs::path rel = entry.path().lexically_relative(fs::path(KAVO_BUILD_DIR));
            const std::string c = changed.string(), r = rel.string();
            if (c == r) {
                if (bytes)
                    std::ofstream(to / name, std::ios::binary) << *bytes;
            } else if (c.rfind(r + "/", 0) == 0) {
                mirror(entry.path(), to / name, changed, bytes);
            } else {
                fs::create_symlink(entry.path(), to / name);
            }
        }
    }
    // changed: a path under the build tree's data, as "data/cmn/ini.big".
    // Without drivers the install has no 3D driver modules beside it.
    Install(const std::string &changed, const std::string *bytes, bool drivers = true)
    {
        mirror(fs::path(KAVO_BUILD_DIR) / "data", fs::path(root.path) / "data", changed, bytes);
        if (drivers)
            fs::create_symlink(fs::path(KAVO_BUILD_DIR) / "karven", fs::path(root.path) / "karven");
        fs::create_directories(root / "runtime");
        fs::create_directories(root / "home");
    }
    // Runs the game on this install as a player would, headless, with the
    // sanitizers (in the sanitizer build) stopping at the first report.
    Outcome game(const std::string &args, const std::string &env = "") const { return run(command(args, env)); }
    // The shell command that runs the game (the game replaces the shell, so
    // that a signal sent to the child reaches the game itself).
    std::string command(const std::string &args, const std::string &env = "") const
    {
        return "cd '" + root.path + "' && exec env XDG_RUNTIME_DIR='" + (root / "runtime") +
               "' XDG_DATA_HOME='" + (root / "home") +
               "' SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
               "ASAN_OPTIONS=\"$ASAN_OPTIONS:halt_on_error=1\" "
               "UBSAN_OPTIONS=\"$UBSAN_OPTIONS:halt_on_error=1:print_stacktrace=1\" " +
               env + " '" KAVO_BUILD_DIR "/kavo2002' -SKIP_FE=1 -EXIT_AFTER_MATCHES=1 "
               "-SUPER_SOAK_QUICK_GAME=1 -OPTIONS/TIE_BREAK=0 -LANGUAGE=english '-CD DRIVE=" +
               root.path + "/' '-INSTALL DIR=" + root.path + "' " + args;
    }
};

std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> asBytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

const char kInstallMessage[] = "KAVO 2002 is not installed correctly. Please reinstall.";

TEST(DamagedInstall, RefusedIniArchiveStopsTheStart)
{
    const std::vector<uint8_t> good = asBytes(fileBytes(KAVO_BUILD_DIR "/data/cmn/ini.big"));
    ASSERT_TRUE(BIG_validate(good.data(), good.size()));
    for (const Damage &d : kDamage) {
        SCOPED_TRACE(d.what);
        const std::vector<uint8_t> v = d.make(good);
        const std::string bytes(v.begin(), v.end());
        Install install("data/cmn/ini.big", &bytes);
        const Outcome r = install.game("");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("data\\cmn\\ini.big is damaged"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(kInstallMessage), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("played"), std::string::npos) << r.out;
    }
    Install missing("data/cmn/ini.big", nullptr);
    const Outcome r = missing.game("");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("data\\cmn\\ini.big is missing"), std::string::npos) << r.out;
}

TEST(DamagedInstall, RefusedMotionBankStopsTheMatchStart)
{
    const std::string good = fileBytes(KAVO_BUILD_DIR "/data/cmn/be/moai.viv");
    const std::vector<uint8_t> bank = asBytes(good);
    ASSERT_EQ(ACTOR_checkBank(const_cast<uint8_t *>(bank.data()), bank.size(), nullptr, 0), 1);
    // The reference pose renamed: a whole archive that lacks a clip.
    std::string renamed = good;
    const size_t at = renamed.find(std::string("AAAAAA") + '\0');
    ASSERT_NE(at, std::string::npos);
    renamed[at + 5] = 'Z';
    struct Case {
        const char *what;
        std::string bytes;
        const char *reason;
    } cases[] = {
        {"truncated", good.substr(0, good.size() / 2), "is damaged (not a whole archive)"},
        {"count damaged", [&] { std::string s = good; s[8] ^= 0x01; return s; }(), "is damaged (not a whole archive)"},
        {"a clip missing", renamed, "has no usable reference pose \"AAAAAA\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Install install("data/cmn/be/moai.viv", &c.bytes);
        const Outcome r = install.game("-TOUCH_MOTION=1");
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(std::string("data\\cmn\\be\\moai.viv ") + c.reason), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(kInstallMessage), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("played"), std::string::npos) << r.out;
    }
}

// Every box that ends the program ends it with a failure status; a played
// match ends with success.
TEST(DamagedInstall, FatalBoxesEndWithAFailureStatus)
{
    Install noDrivers("data/none", nullptr, false);
    const Outcome r = noDrivers.game("");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("found no usable 3D driver"), std::string::npos) << r.out;
    // A driver named that does not exist stops through the abort path,
    // with its own failure status.
    Install install("data/none", nullptr);
    const Outcome named = install.game("", "KARVEN_DRIVERNAME=no-such-driver");
    EXPECT_EQ(named.status, 70) << named.out;
    const Outcome played = install.game("");
    EXPECT_EQ(played.status, 0) << played.out;
    EXPECT_NE(played.out.find("1 match played"), std::string::npos) << played.out;
    EXPECT_EQ(played.out.find("threads still running"), std::string::npos) << played.out;
}

// Runs a shell command and keeps what it prints; once a line holds the
// marker the command is sent an interrupt (SIGTERM unless another signal is
// given), as a person stopping a match would. The command's status, -1 when
// it did not exit normally.
Outcome runInterrupting(const std::string &cmd, const std::string &marker, int signal = SIGTERM)
{
    Outcome r;
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    bool sent = false;
    char buf[4096];
    for (ssize_t got; (got = read(fds[0], buf, sizeof buf)) != 0;) {
        if (got < 0)
            continue;
        r.out.append(buf, (size_t)got);
        if (!sent && r.out.find(marker) != std::string::npos) {
            kill(pid, signal);
            sent = true;
        }
    }
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// Every way out of a running match ends in order, with the sound device,
// the mixer and the timers stopped before anything is freed: an abort
// (a tuning value the ball's flight cannot use) with its status 70, an
// interrupt from the keyboard or a terminate with 128 + the signal. None
// leaves a sanitizer report (a buffer freed under the mixer, a leak).
TEST(DamagedInstall, EveryWayOutOfAMatchEndsInOrder)
{
    Install install("data/none", nullptr);
    const Outcome aborted = install.game("-BALL_ROLLING_COEFF=5", "PRINT_CHANNEL=all,-memory");
    EXPECT_EQ(aborted.status, 70) << aborted.out;
    EXPECT_NE(aborted.out.find("BALL_ROLLING_COEFF MUST LIE BETWEEN 0 AND 1"), std::string::npos) << aborted.out;
    EXPECT_EQ(aborted.out.find("Sanitizer"), std::string::npos) << aborted.out;
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        std::string cmd = install.command("", "PRINT_CHANNEL=all,-memory");
        cmd.replace(cmd.find("exec env"), 8, "exec timeout --foreground -k 10 120 env");
        const Outcome r = runInterrupting(cmd, "period 0 starts", signal);
        EXPECT_EQ(r.status, 128 + signal) << r.out;
        EXPECT_NE(r.out.find("ended by signal " + std::to_string(signal)), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
    }
}

// One damaged install played: the file under the build tree replaced by
// bytes (or left out), the game run until its match starts and then
// interrupted. What it must name when it stops or goes on.
struct DamagedRun {
    std::string file;
    std::string what;
    std::string bytes;
    bool missing;
    std::string stopNames; // what the install message's run names
    std::string named;     // what every run names (empty: nothing)
    Outcome r;
};

// A few runs at a time (each is a whole game); then every run must have
// ended one defined way: the install message and status 1 naming the file,
// or the match went on (its own fallback) and the interrupt ended it in
// order with 128 + SIGTERM. No run crashes, reports a sanitizer fault or
// hangs (a run is stopped after two minutes and fails).
void playDamaged(std::vector<DamagedRun> &runs)
{
    const size_t lanes = std::max(2u, std::min(4u, std::thread::hardware_concurrency() / 2));
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (size_t l = 0; l < lanes; l++)
        threads.emplace_back([&] {
            for (size_t i; (i = next.fetch_add(1)) < runs.size();) {
                DamagedRun &j = runs[i];
                Install install(j.file, j.missing ? nullptr : &j.bytes);
                std::string cmd = install.command("", "PRINT_CHANNEL=all,-memory");
                // In the foreground: the interrupt is passed to the game
                // once, not to it and again to its process group.
                cmd.replace(cmd.find("exec env"), 8, "exec timeout --foreground -k 10 120 env");
                j.r = runInterrupting(cmd, "period 0 starts");
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (const DamagedRun &j : runs) {
        SCOPED_TRACE(j.file + ", " + j.what);
        const std::string &out = j.r.out;
        const std::string tail = out.size() > 3000 ? out.substr(out.size() - 3000) : out;
        EXPECT_TRUE(j.r.status == 1 || j.r.status == 128 + SIGTERM) << "status " << j.r.status << "\n" << tail;
        EXPECT_EQ(out.find("Sanitizer"), std::string::npos) << tail;
        EXPECT_EQ(out.find("runtime error"), std::string::npos) << tail;
        if (j.r.status == 1) {
            EXPECT_NE(out.find(kInstallMessage), std::string::npos) << tail;
            EXPECT_NE(out.find(j.stopNames), std::string::npos) << tail;
        }
        if (!j.named.empty()) {
            EXPECT_NE(out.find(j.named), std::string::npos) << tail;
        }
        if (j.r.status == 128 + SIGTERM) {
            EXPECT_NE(out.find("ended by signal 15"), std::string::npos) << tail;
        }
    }
}

// The ways a hostile tester damaged the match's files: missing, empty, cut
// and with bits flipped in the head. With named, a file missing, empty or
// cut to 7 bytes must be named whatever the outcome.
void addFileDamage(std::vector<DamagedRun> &runs, const std::string &file, bool named)
{
    struct Kind {
        const char *what;
        bool named; // the file must be named
        std::string (*make)(const std::string &good);
    };
    static const Kind kinds[] = {
        {"missing", true, nullptr},
        {"zero-length", true, [](const std::string &) { return std::string(); }},
        {"7 bytes", true, [](const std::string &g) { return g.substr(0, 7); }},
        {"cut in half", false, [](const std::string &g) { return g.substr(0, g.size() / 2); }},
        {"bits flipped in the head", false,
         [](const std::string &g) {
             std::string v = g;
             for (size_t at = 3; at < v.size() && at < 64; at += 7)
                 v[at] = (char)(v[at] ^ 0x24);
             return v;
         }},
    };
    ASSERT_TRUE(fs::exists(fs::path(KAVO_BUILD_DIR) / file)) << file;
    const std::string good = fileBytes(std::string(KAVO_BUILD_DIR) + "/" + file);
    const std::string leaf = fs::path(file).filename().string();
    for (const Kind &k : kinds)
        runs.push_back({file, k.what, k.make ? k.make(good) : std::string(), !k.make, leaf,
                        named && k.named ? leaf : std::string(), {}});
}

// Every file a match reads, damaged every way, ends one defined way. A file
// cut or missing is named either way.
TEST(DamagedInstall, EveryFileOfTheMatchFailsOneDefinedWay)
{
    const char *const files[] = {
        "data/cmn/be/moai.viv",     "data/cmn/be/aiscript.viv", "data/cmn/be/camkick.dat",
        "data/cmn/be/camrep.dat",   "data/cmn/be/formdata.kpr", "data/enviro/static.big",
        "data/enviro/purge.big",    "data/enviro/04cn_s.big",   "data/enviro/04cn_p.big",
        "data/enviro/u22.rav",      "data/enviro/u22.fsh",      "data/enviro/adbord02.fsh",
        "data/player/head.big",     "data/player/player.big",   "data/player/texture.big",
        "data/player/pkshared.fsh", "data/player/face.big",     "data/player/hair.big",
        "data/player/jnum.big",     "data/player/kits.big",     "data/player/flags.big",
        "data/popups/popups.big",   "data/beart/pause.big",
    };
    std::vector<DamagedRun> runs;
    for (const char *f : files)
        addFileDamage(runs, f, true);
    playDamaged(runs);
}

// The other files a match reads (its cameras' definitions, the computer
// players' regions, the pause and pop-up layouts, the sound and speech and
// the font) and the database read at the start, damaged
// the same ways: none crashes or hangs, and one that stops the start names
// the file.
TEST(DamagedInstall, EveryOtherFileAMatchReadsFailsOneDefinedWay)
{
    const char *const files[] = {
        "data/cmn/be/default.cam",         "data/cmn/be/default.run",
        "data/cmn/be/scenario.bin",        "data/beart/pause.abg",
        "data/popups/popups.abg",          "data/audio/audsfx.w",
        "data/audio/sndmisc/audres.big",   "data/audio/sndmisc/audsfx00.big",
        "data/audio/sndmisc/audtmp.big",   "data/audio/sndmisc/chant.cat",
        "data/audio/sndmisc/strloop/strcrd01.str", "data/audio/spc/eng/audspc.big",
        "data/audio/spc/eng/speech.inf",   "data/audio/spc/eng/speech.str",
        "data/audio/spc/eng/players.str",  "data/audio/spc/eng/teams.str",
        "data/feart/engfont0.ffn",         "data/cmn/fe/zddb.dbi",
        "data/cmn/fe/zddb_eng.dbi",        "data/cmn/fe/english.loc",
    };
    std::vector<DamagedRun> runs;
    for (const char *f : files)
        addFileDamage(runs, f, false);
    playDamaged(runs);
}

// A copy of a "BIGF" archive image with one member damaged inside it, the
// directory still whole: the member's size cut to 7 bytes, or bits flipped
// in its first 64 bytes. Empty when the archive has no such member.
std::string withDamagedMember(const std::string &image, const std::string &member, bool cut)
{
    std::string v = image;
    if (v.size() < 16 || v.compare(0, 4, "BIGF") != 0)
        return {};
    auto be32 = [&](size_t at) { return bytes::getBE32(reinterpret_cast<const uint8_t *>(v.data() + at)); };
    const uint32_t count = be32(8);
    size_t at = 16;
    for (uint32_t i = 0; i < count && at + 8 < v.size(); i++) {
        const uint32_t offset = be32(at), size = be32(at + 4);
        const std::string name(v.c_str() + at + 8);
        if (name == member && offset <= v.size() && size <= v.size() - offset) {
            if (cut)
                bytes::putBE32(reinterpret_cast<uint8_t *>(&v[at + 4]), std::min<uint32_t>(size, 7));
            else
                for (size_t k = 3; k < size && k < 64; k += 7)
                    v[offset + k] = (char)(v[offset + k] ^ 0x24);
            return v;
        }
        at += 8 + name.size() + 1;
    }
    return {};
}

// The files inside the match's archives (the data-file table's members and
// the players' parts), each damaged in a whole archive, end one defined way
// too: the archive's check cannot see them, so each member's own reader
// must.
TEST(DamagedInstall, EveryMemberTheMatchReadsFailsOneDefinedWay)
{
    const struct {
        const char *archive;
        std::vector<const char *> members;
    } archives[] = {
        {"data/enviro/static.big",
         {"rparms.txt", "net.rav", "netp.rav", "ball.rav", "crnrflag.rav", "lineflag.rav", "crnrflag.txb",
          "kickarrw.rav", "arrwshdw.rav", "crowd.txb", "secu.rav", "came.rav", "foto.rav", "gcan.rav", "hcch.rav",
          "hpla.rav", "botl.rav", "cshd.rav", "fllh.rav"}},
        {"data/enviro/purge.big",
         {"rparms.txt", "pitln01.fsh", "pitln01.tpl", "u22.tpl", "net.fsh", "net.tpl", "detail.fsh", "detail.tpl",
          "ball.fsh", "ball.tpl", "misc16.fsh", "misc16.tpl", "adbord.tpl", "indic16.fsh", "indic16.tpl", "crowd.fsh",
          "crowd.tpl", "sideline.fsh", "sideline.tpl", "flare.fsh", "flare.tpl", "flare.txt", "fllight.txt",
          "flsm.txt"}},
        {"data/enviro/04cn_s.big",
         {"pits04cd.rav", "cov04cd.fsh", "pit04cn.rav", "sky04cn.rav", "adbd04cn.rav", "stad04cn.rav", "crwd04cn.rav"}},
        {"data/enviro/04cn_p.big", {"pit04cn.fsh", "pit04cn.tpl", "stad04cn.fsh", "stad04cn.tpl", "slp04cn.slk"}},
        {"data/player/texture.big",
         {"layhi.tpl", "laymed.tpl", "laylow.tpl", "layalpha.tpl", "skin001.fsh", "skin002.fsh"}},
        {"data/player/player.big", {"hbody.rav", "harms.rav", "hhands.rav", "refcards.rav"}},
        {"data/player/head.big", {"hhead000.rav"}},
        {"data/player/jnum.big", {"lonum15.fsh", "hinum15.fsh"}},
    };
    std::vector<DamagedRun> runs;
    for (const auto &a : archives) {
        const std::string good = fileBytes(std::string(KAVO_BUILD_DIR) + "/" + a.archive);
        const std::string leaf = fs::path(a.archive).filename().string();
        for (const char *m : a.members)
            for (bool cut : {true, false}) {
                std::string bytes = withDamagedMember(good, m, cut);
                ASSERT_FALSE(bytes.empty()) << a.archive << " holds no " << m;
                runs.push_back({a.archive, std::string(m) + (cut ? " cut to 7 bytes" : " with bits flipped"),
                                std::move(bytes), false, leaf, "", {}});
            }
    }
    playDamaged(runs);
}

// Hostile settings: each run plays its match to the end whatever the
// command line says, and says what it did with the settings it could not
// use.
size_t count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST(HostileSettings, HalfLengthsOutsideTheirRangeAreClamped)
{
    Install install("data/none", nullptr);
    struct Case {
        const char *value;
        const char *message;
    } cases[] = {
        {"0", "OPTIONS/HALF_MINUTES = 0 is outside 1..127; 1 is used"},
        {"-5", "OPTIONS/HALF_MINUTES = -5 is outside 1..127; 1 is used"},
        {"256", "OPTIONS/HALF_MINUTES = 256 is outside 1..127; 127 is used"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const Outcome r = install.game(std::string("-OPTIONS/HALF_MINUTES=") + c.value +
                                       " -OPTIONS/GAME_SPEED=100000 -OPTIONS/CAMERA=x");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("OPTIONS/GAME_SPEED = 100000 is outside 0..3; 3 is used"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("OPTIONS/CAMERA is not a whole number; it is ignored"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("1 match played"), std::string::npos) << r.out;
    }
}

TEST(HostileSettings, TeamsThatDoNotExistGiveTheDefaultTeams)
{
    Install install("data/none", nullptr);
    struct Case {
        const char *home, *away, *homeMessage, *awayMessage;
    } cases[] = {
        {"-1", "0", "HOME_TEAM = -1 names no team; team 11 plays", "AWAY_TEAM = 0 names no team; team 1 plays"},
        {"99999999", "text", "HOME_TEAM = 99999999 names no team; team 11 plays",
         "AWAY_TEAM is not a team number; team 1 plays"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.home);
        const Outcome r = install.game(std::string("-HOME_TEAM=") + c.home + " -AWAY_TEAM=" + c.away);
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find(c.homeMessage), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.awayMessage), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Quick match: Union Alcarra (11, "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(" v Ravenmoor Athletic (1, "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("1 match played"), std::string::npos) << r.out;
    }
}

// Thousands of keys from outside cannot push out the game's own: the match
// is played with the game's tuning, and the refusal is said once.
TEST(HostileSettings, AFloodOfKeysKeepsTheGamesTuning)
{
    Install install("data/none", nullptr);
    std::string args;
    for (int i = 0; i < 2000; i++)
        args += " -FLOOD_KEY_" + std::to_string(i) + "=" + std::to_string(i);
    const Outcome r = install.game(args);
    EXPECT_EQ(r.status, 0) << r.out.substr(0, 4000);
    EXPECT_EQ(count(r.out, "too many settings from the command line"), 1u) << r.out.substr(0, 4000);
    EXPECT_NE(r.out.find("1 match played"), std::string::npos) << r.out.substr(0, 4000);
}

// A user ini file that is not a file (a FIFO nobody writes to, a directory)
// is passed over, and start-up goes on; so does a language id off the
// table, which reads English names rather than none.
TEST(HostileSettings, WhatIsNotAFileAndLanguagesOffTheTable)
{
    Install install("data/none", nullptr);
    ASSERT_EQ(mkfifo((install.root / "soccer.ini").c_str(), 0600), 0);
    const Outcome fifo = install.game("-LANGUAGE_ID=-1");
    EXPECT_EQ(fifo.status, 0) << fifo.out;
    EXPECT_NE(fifo.out.find("LANGUAGE_ID = -1 names no language; English is used"), std::string::npos) << fifo.out;
    EXPECT_NE(fifo.out.find("Quick match: Union Alcarra (11, "), std::string::npos) << fifo.out;
    EXPECT_NE(fifo.out.find("1 match played"), std::string::npos) << fifo.out;
    fs::remove(install.root / "soccer.ini");
    fs::create_directories(install.root / "soccer.ini");
    const Outcome folder = install.game("-LANGUAGE_ID=99");
    EXPECT_EQ(folder.status, 0) << folder.out;
    EXPECT_NE(folder.out.find("Quick match: Union Alcarra (11, "), std::string::npos) << folder.out;
    EXPECT_NE(folder.out.find("1 match played"), std::string::npos) << folder.out;
}

} // namespace
