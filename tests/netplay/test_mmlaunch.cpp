// The match-up launcher link: the channel in shared memory (its exclusive
// creation and the take-over of one a dead game left), the poll's command
// answers, the client's heartbeat, the settings text and what the launched
// match is set up with.
#include <gtest/gtest.h>

#include "cmn/config.h"
#include "match/stats.h"
#include "netplay/mmlaunch.h"
#include "netplay/netplay.h"
#include "tests/netplay/lobbyops.h"
#include "pc/shmchan.h"
#include "shell/options.h"
#include "tournament/tmsave.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The launcher's time in milliseconds while a test runs. It moves only when a test assigns it, so
// the heartbeat limit can be checked to the millisecond without waiting.
uint64_t fakeNow;
uint64_t fakeClock() { return fakeNow; }

// Plays both sides of the link in one process: the launcher owns the channel and `client` is a
// second view of the same shared memory. Each test gets its own runtime directory and channel
// name, so nothing from an earlier test is found again.
class MmLaunch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Static, so the storage handed to CONFIG_init is still there when the test body reads
        // settings after SetUp has returned.
        static char block[8192];
        CONFIG_init(64, block, sizeof block);
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to the literal.
        char dir[] = "/tmp/kavo-mmlaunch-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        runtime = dir;
        setenv("XDG_RUNTIME_DIR", dir, 1);
        // The process number keeps test programs running at the same time apart, and the serial
        // keeps the tests of one program apart. The single leading slash is required: the names
        // without it, or with a second one, are refused further down.
        name = "/kavo-test-" + std::to_string(getpid()) + "-" + std::to_string(++serial);
        // The channel name and the clock go in before MMLAUNCH_init, which creates the channel
        // under that name. The client can open it only afterwards.
        CONFIG_settext("MATCHUP_CHANNEL", name.c_str());
        fakeNow = 1000;
        MMLAUNCH_setClock(fakeClock);
        MMLAUNCH_init();
        ASSERT_TRUE(MMLAUNCH_isChannelOpen());
        ASSERT_EQ(SHMCHAN_open(&client, name.c_str(), MMLAUNCH_CHANNEL_BYTES), 1);
    }
    void TearDown() override
    {
        SHMCHAN_close(&client);
        MMLAUNCH_shutdown();
        // The clock is set for the whole process, so it is taken out again; otherwise later tests
        // would run on the time that stands still here.
        MMLAUNCH_setClock(nullptr);
        // Clears the name away if the shutdown did not. The result is not looked at, because the
        // name is normally gone by now.
        shm_unlink(name.c_str());
        (void)std::system(("rm -rf " + runtime).c_str());
    }
    // Reads through the client's own mapping, so a check on it shows that the value really reached
    // the shared memory.
    uint32_t word(int at) { return SHMCHAN_load(&client, at); }
    // What the client does: the command, then the state.
    void post(int command, int waiting = 0)
    {
        // The state is stored last because POSTED is what tells the game to look. Were it stored
        // first, a poll in between could take up the command word of the time before.
        SHMCHAN_store(&client, MMLAUNCH_CH_WAITING, (uint32_t)waiting);
        SHMCHAN_store(&client, MMLAUNCH_CH_COMMAND, (uint32_t)command);
        SHMCHAN_store(&client, MMLAUNCH_CH_STATE, MMLAUNCH_CH_POSTED);
    }
    std::string runtime, name;
    ShmChannel client{};
    static inline int serial;
};

// Each command's answer: the launcher state, the channel state and result.
TEST_F(MmLaunch, CommandAnswers)
{
    EXPECT_EQ(word(MMLAUNCH_CH_OPEN), 1u);
    // A result of -1 means that no result word is checked: a launch is only taken here and its
    // result comes later. Command 7 is not a known one; it is answered at once with result 1 and
    // leaves the launcher at NONE.
    const struct {
        int command, launcher, channel, result;
    } cases[] = {
        {MMLAUNCH_CMD_LAUNCH, MMLAUNCH_REQUESTED, MMLAUNCH_CH_TAKEN, -1},
        {MMLAUNCH_CMD_STOP, MMLAUNCH_STOPPING, MMLAUNCH_CH_RESULT, MMLAUNCH_RESULT_STOPPED},
        {7, MMLAUNCH_NONE, MMLAUNCH_CH_RESULT, 1},
    };
    // The counter runs on through all three cases at two polls each, so it ends at 6. It counts
    // polls, whether or not a command was there.
    uint32_t polls = 0;
    for (const auto &c : cases) {
        // Takes away the state the case before left. Without it the unknown command would find
        // STOPPING from the stop and could not show NONE.
        MMLAUNCH_setState(MMLAUNCH_NONE);
        post(c.command);
        MMLAUNCH_poll();
        EXPECT_EQ(word(MMLAUNCH_CH_COUNTER), ++polls);
        EXPECT_EQ(MMLAUNCH_getState(), c.launcher) << c.command;
        EXPECT_EQ(word(MMLAUNCH_CH_STATE), (uint32_t)c.channel) << c.command;
        if (c.result >= 0) {
            EXPECT_EQ(word(MMLAUNCH_CH_RESULT_WORD), (uint32_t)c.result) << c.command;
        }
        // Taken once: a further poll changes nothing but the counter.
        MMLAUNCH_poll();
        EXPECT_EQ(word(MMLAUNCH_CH_STATE), (uint32_t)c.channel) << c.command;
        EXPECT_EQ(word(MMLAUNCH_CH_COUNTER), ++polls);
    }
    // The launch's result follows when it ends (result 19), only once.
    MMLAUNCH_setState(MMLAUNCH_NONE);
    post(MMLAUNCH_CMD_LAUNCH);
    MMLAUNCH_poll();
    // A result is posted only while the channel says TAKEN. This call writes 19 and moves the
    // channel to RESULT, so the next call with 1 finds nothing taken and 19 stays.
    MMLAUNCH_postResult(MMLAUNCH_RESULT_FINISHED);
    EXPECT_EQ(word(MMLAUNCH_CH_STATE), (uint32_t)MMLAUNCH_CH_RESULT);
    EXPECT_EQ(word(MMLAUNCH_CH_RESULT_WORD), 19u);
    MMLAUNCH_postResult(1);
    EXPECT_EQ(word(MMLAUNCH_CH_RESULT_WORD), 19u) << "no command taken: nothing posted";
}

// A command posted while a result waits replaces it once taken.
TEST_F(MmLaunch, ANewCommandReplacesAWaitingResult)
{
    post(MMLAUNCH_CMD_STOP);
    MMLAUNCH_poll();
    // The number itself is checked as well as its constant, since the client on the other side of
    // the memory sees only the number.
    ASSERT_EQ(word(MMLAUNCH_CH_RESULT_WORD), 35u);
    // Posting overwrites the command and state words but not the result word, so the old 35 can
    // still be read until the poll answers command 9 with 1.
    post(9);
    EXPECT_EQ(word(MMLAUNCH_CH_RESULT_WORD), 35u);
    MMLAUNCH_poll();
    EXPECT_EQ(word(MMLAUNCH_CH_STATE), (uint32_t)MMLAUNCH_CH_RESULT);
    EXPECT_EQ(word(MMLAUNCH_CH_RESULT_WORD), 1u);
}

// A waiting client whose heartbeat stands still for 5,000 ms loses its
// result; one whose heartbeat moves keeps it.
TEST_F(MmLaunch, HeartbeatLoss)
{
    // The limit is inclusive: a heartbeat that has stood still for exactly 5,000 ms keeps the
    // result and one more millisecond loses it. The last case runs far past the limit but beats on
    // the way.
    const struct {
        bool beats;
        uint64_t after;
        uint32_t state;
    } cases[] = {
        {false, 5000, MMLAUNCH_CH_RESULT},
        {false, 5001, MMLAUNCH_CH_IDLE},
        {true, 9000, MMLAUNCH_CH_RESULT},
    };
    for (const auto &c : cases) {
        fakeNow = 1000;
        post(MMLAUNCH_CMD_STOP, 1);
        MMLAUNCH_poll();
        ASSERT_EQ(word(MMLAUNCH_CH_STATE), (uint32_t)MMLAUNCH_CH_RESULT);
        // Polls once a second up to, but not including, the end time. For 5000 that is 1000 to
        // 5000, and the poll after the loop comes at 6000, which is 5,000 ms after the first. For
        // 5001 the loop also reaches 6000 and the last poll comes at 6001.
        for (uint64_t t = 1000; t < 1000 + c.after; t += 1000) {
            fakeNow = t;
            if (c.beats)
                SHMCHAN_store(&client, MMLAUNCH_CH_HEARTBEAT, word(MMLAUNCH_CH_HEARTBEAT) + 1);
            MMLAUNCH_poll();
        }
        fakeNow = 1000 + c.after;
        MMLAUNCH_poll();
        EXPECT_EQ(word(MMLAUNCH_CH_STATE), c.state) << c.after << (c.beats ? " beating" : "");
        // The game clears the waiting word itself when it gives the client up, so a client that
        // has gone does not look as if it still waits.
        EXPECT_EQ(word(MMLAUNCH_CH_WAITING), c.state == MMLAUNCH_CH_IDLE ? 0u : 1u);
    }
}

// A second game on the same name has no channel; the name of a game that
// died (no one holds its lock) is taken over.
TEST_F(MmLaunch, ChannelExistsOrIsReclaimed)
{
    // The answers of SHMCHAN_create differ on purpose: 1 for a channel made, 0 for a name another
    // owner holds, -1 for a name that cannot be used. The lock counts even against a second
    // attempt from the same process.
    ShmChannel second{};
    EXPECT_EQ(SHMCHAN_create(&second, name.c_str(), MMLAUNCH_CHANNEL_BYTES), 0);
    EXPECT_TRUE(SHMCHAN_isowned(name.c_str()));

    // Stands in for what a dead game leaves: shared memory outlives its descriptor until it is
    // unlinked, and here nobody locks it. At 16 bytes it is also too small, so the take-over may
    // not simply reuse it.
    const std::string left = name + "-left";
    const int fd = shm_open(left.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 16), 0);
    close(fd);
    EXPECT_FALSE(SHMCHAN_isowned(left.c_str()));
    ASSERT_EQ(SHMCHAN_create(&second, left.c_str(), MMLAUNCH_CHANNEL_BYTES), 1);
    // The index is a byte offset, so this is the last 32-bit word of a channel of full size.
    EXPECT_EQ(SHMCHAN_load(&second, MMLAUNCH_CHANNEL_BYTES - 4), 0u) << "the whole size, fresh";
    SHMCHAN_close(&second);
    ShmChannel gone{};
    EXPECT_EQ(SHMCHAN_open(&gone, left.c_str(), MMLAUNCH_CHANNEL_BYTES), 0) << "closed by its owner: no name";

    // One name without the leading slash, one with nothing after it and one with a second slash
    // inside.
    for (const char *bad : {"kavo", "/", "/a/b"})
        EXPECT_EQ(SHMCHAN_create(&second, bad, 16), -1) << bad;
}

// The front end is entered again after every match: the launcher is set up
// only once, so the launched match keeps its state and the client its
// channel (its counter and a command taken go on).
TEST_F(MmLaunch, SetUpOnceThroughTheMatches)
{
    post(MMLAUNCH_CMD_LAUNCH, 1);
    MMLAUNCH_poll();
    MMLAUNCH_setState(MMLAUNCH_RUNNING);
    // This second set-up comes in the middle of a launched match. Starting afresh would put the
    // state back, drop the taken command, and let the counter begin again at 1 instead of reaching
    // 2.
    MMLAUNCH_init();
    EXPECT_EQ(MMLAUNCH_getState(), MMLAUNCH_RUNNING);
    EXPECT_EQ(word(MMLAUNCH_CH_STATE), (uint32_t)MMLAUNCH_CH_TAKEN);
    MMLAUNCH_poll();
    EXPECT_EQ(word(MMLAUNCH_CH_COUNTER), 2u);
    // The result can be posted only because TAKEN outlived the second set-up.
    MMLAUNCH_postResult(MMLAUNCH_RESULT_FINISHED);
    EXPECT_EQ(word(MMLAUNCH_CH_RESULT_WORD), 19u);
}

// Shut down: the open word cleared, then the name gone.
TEST_F(MmLaunch, ShutdownClearsTheOpenWord)
{
    // The client's mapping stays valid after the name is gone, which is how a running client can
    // still read the cleared open word. TearDown shuts down once more, so a second call has to do
    // no harm.
    MMLAUNCH_shutdown();
    EXPECT_FALSE(MMLAUNCH_isChannelOpen());
    EXPECT_EQ(word(MMLAUNCH_CH_OPEN), 0u);
    ShmChannel again{};
    EXPECT_EQ(SHMCHAN_open(&again, name.c_str(), MMLAUNCH_CHANNEL_BYTES), 0);
}

// The reports through the test plugin, in a session that runs (this machine
// alone, the host): each after its predecessor, and a failed record stops
// the ones after it.
class MmReports : public MmLaunch {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the log path is built from its runtime directory.
        MmLaunch::SetUp();
        log = runtime + "/reports.log";
        setenv("MMREPORT_FAKE_LOG", log.c_str(), 1);
        CONFIG_settext("MATCHUP_REPORTER", KAVO_BUILD_DIR "/tests/mmreport_fake.so");
        // As datasrc/ini/net.ini sets them.
        CONFIG_settext("MATCHUP_GAME_ID", "MATCH_KAVOSOCCER2K2");
        CONFIG_settext("MATCHUP_PRODUCT_ID", "7C41E9D2B05A86F3D1C7209B4E6A5F18");
        // Static, so that its address stays good after SetUp returns. No opening function is
        // given, since this session never connects to another machine.
        static const NetplayLobbyOps ops = testlobby::with(nullptr);
        NETPLAY_setLobbyOps(NETPLAY_default(), &ops);
        NETPLAY_service(NETPLAY_OP_START, nullptr, 0);
        // State 3 is the running one, as the next check confirms. It is set by hand because no
        // other machine is there to join.
        NETPLAY_setState(NETPLAY_default(), 3);
        ASSERT_EQ(NETPLAY_service(NETPLAY_OP_IS_RUNNING, nullptr, 0), 1);
        // The client's name has two blanks inside, to show that its key becomes "boek" and not "bo
        // ek".
        const std::string ini = "LocalName = Ann Lee\nHostName = Ann Lee\nClientName = Bo  Ek\nLadder = 2\n"
                                "XRIstr = xri-1\nRVNAddress = 127.0.0.1:9\n";
        MatchupBlock b{};
        MMLAUNCH_parseSettings(&b, ini.data(), (int)ini.size());
        MMLAUNCH_setSettings(&b);
        MMLAUNCH_setState(MMLAUNCH_RUNNING);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process: a failure left set here would make the
        // reports of the next test fail too.
        unsetenv("MMREPORT_FAKE_FAIL");
        unsetenv("MMREPORT_FAKE_LOG");
        NETPLAY_setState(NETPLAY_default(), 0);
        NETPLAY_service(NETPLAY_OP_STOP, nullptr, 0);
        NETPLAY_setLobbyOps(NETPLAY_default(), nullptr);
        // The base goes last, since it removes the directory that holds the log.
        MmLaunch::TearDown();
    }
    // Takes the lines that begin with the prefix, not those that merely contain it. A log that
    // does not exist gives an empty list, so "nothing was sent" can be checked the same way.
    std::vector<std::string> lines(const char *prefix) const
    {
        std::vector<std::string> out;
        std::ifstream in(log);
        for (std::string l; std::getline(in, l);)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }
    // Plays one match as the reports see it. The figures are chosen so that the derived ones can
    // be told apart: 5 shots on target and 3 off make 8 in total, and 10, 20 and 30 ticks in the
    // thirds make a possession of 60.
    void match()
    {
        STATS_match = MatchStats{};
        STATS_match.score[0] = 2;
        STATS_match.teams[0].shotsOnTarget = 5;
        STATS_match.teams[0].shotsOffTarget = 3;
        STATS_match.teams[1].saves = 4;
        STATS_match.teams[1].attackThirdTicks = 10;
        STATS_match.teams[1].middleThirdTicks = 20;
        STATS_match.teams[1].defenceThirdTicks = 30;
        MMLAUNCH_reportStart();
        MMLAUNCH_reportProgress();
        MMLAUNCH_reportProgress();
        MMLAUNCH_reportEnd(STATS_getTeamStats());
    }
    std::string log;
};

TEST_F(MmReports, OrderAndStatistics)
{
    match();
    const std::vector<std::string> sent = lines("send ");
    EXPECT_EQ(sent, (std::vector<std::string>{"send start status 0", "send progress status 0",
                                              "send progress status 0", "send end status 0"}));
    const std::vector<std::string> token = lines("token ");
    ASSERT_EQ(token.size(), 1u);
    // Six characters for the word "token " and 29 for the token itself.
    EXPECT_EQ(token[0].size(), 6u + 29u);
    EXPECT_EQ(MMLAUNCH_getToken(), token[0].substr(6));
    const std::vector<std::string> init = lines("init ");
    ASSERT_EQ(init.size(), 1u);
    // The log gives the length of the product id, 32 characters, and not its text.
    EXPECT_NE(init[0].find("one=1 game=MATCH_KAVOSOCCER2K2 product=32 "), std::string::npos) << init[0];
    EXPECT_NE(init[0].find(" key=annlee"), std::string::npos) << init[0];
    EXPECT_EQ(lines("text start IsRated=true").size(), 1u);
    EXPECT_EQ(lines("text start IsLadder=true").size(), 1u);
    EXPECT_EQ(lines("text end XRI=xri-1").size(), 1u);
    const std::vector<std::string> stats = lines("stat ");
    const char *names[13] = {"Score",    "TotalShots",        "ShotsOnTarget",      "CornersWon",      "Bookings",
                             "Fouls",    "Offsides",          "DefensePossession",  "MidfieldPossession",
                             "AttackPossession", "Possession", "ShotsOffTarget",    "Saves"};
    ASSERT_EQ(stats.size(), 26u);
    for (int i = 0; i < 26; i++)
        EXPECT_EQ(stats[(size_t)i].substr(0, stats[(size_t)i].rfind(' ')),
                  std::string("stat ") + (i < 13 ? "annlee " : "boek ") + names[i % 13]);
    EXPECT_EQ(stats[0], "stat annlee Score 2");
    EXPECT_EQ(stats[1], "stat annlee TotalShots 8");
    EXPECT_EQ(stats[23], "stat boek Possession 60");
    EXPECT_EQ(stats[25], "stat boek Saves 4");
    EXPECT_EQ(lines("release").size(), 1u);
}

TEST_F(MmReports, AFailureStopsTheRest)
{
    // Each case names the report that fails. It still appears in the log, with status 1, and
    // nothing follows it: with "progress" the second progress report and the end are not sent.
    const struct {
        const char *fail;
        std::vector<std::string> sent;
    } cases[] = {
        {"start", {"send start status 1"}},
        {"progress", {"send start status 0", "send progress status 1"}},
        {"end", {"send start status 0", "send progress status 0", "send progress status 0", "send end status 1"}},
    };
    for (const auto &c : cases) {
        // Each case counts its lines from an empty log; lines of the case before would be counted
        // again.
        std::remove(log.c_str());
        setenv("MMREPORT_FAKE_FAIL", c.fail, 1);
        match();
        EXPECT_EQ(lines("send "), c.sent) << c.fail;
    }
}

// The player keys: the display name (at the emitter) and the two sides'
// names (at the statistics), lower-cased with every blank taken out.
TEST_F(MmReports, PlayerKeys)
{
    // The quotes in the settings text keep the blanks around a name, so the key has to drop them
    // itself, tabs included. The 26 letters are cut to 24 before the key is made, which is why it
    // ends at "x". A name of blanks only gives an empty key.
    const struct {
        const char *name, *key;
    } cases[] = {
        {"Ann Lee", "annlee"},
        {"  MIXED\tCase  Name ", "mixedcasename"},
        {"x_1-Y.2", "x_1-y.2"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwx"}, // the name field keeps 24
        {"   ", ""},
    };
    for (const auto &c : cases) {
        std::remove(log.c_str());
        const std::string ini = std::string("LocalName = \"") + c.name + "\"\nHostName = \"" + c.name +
                                "\"\nClientName = Bo\n";
        MatchupBlock b{};
        MMLAUNCH_parseSettings(&b, ini.data(), (int)ini.size());
        MMLAUNCH_setSettings(&b);
        match();
        const std::vector<std::string> init = lines("init ");
        ASSERT_EQ(init.size(), 1u) << c.name;
        EXPECT_EQ(init[0].substr(init[0].rfind(" key=") + 5), c.key) << c.name;
        // With an empty key the line holds two blanks in a row, "stat  Score ", and the prefix
        // built here follows suit.
        EXPECT_EQ(lines((std::string("stat ") + c.key + " Score ").c_str()).size(), 1u) << c.name;
        EXPECT_EQ(lines("stat bo Score ").size(), 1u) << c.name;
    }
}

// Without the plugin (no setting, or a file that is not there): no report,
// and the match goes on.
TEST_F(MmReports, NoPluginNoReports)
{
    for (const char *path : {"", "/nonexistent/mmreport.so"}) {
        // The set-up does its work only once, so the launcher has to be shut down before it can be
        // set up with another reporter setting.
        MMLAUNCH_shutdown();
        if (*path)
            CONFIG_settext("MATCHUP_REPORTER", path);
        else
            CONFIG_settext("MATCHUP_REPORTER", "");
        MMLAUNCH_init();
        MMLAUNCH_setState(MMLAUNCH_RUNNING);
        match();
        // No log file at all, not even an empty one, shows that no plugin ran.
        EXPECT_FALSE(std::ifstream(log).good()) << path;
    }
}

TEST(MmLaunchSettings, TextIntoTheBlock)
{
    MatchupBlock b{};
    b.maxPlayers = 4;
    // Mixes what a settings file may hold: both kinds of line ends, a heading, a key that only
    // begins like a known one, quotes, a hexadecimal number, a number with rubbish in it, a line
    // commented out and a last line without an end.
    const std::string text = "[Matchup Settings]\r\n"
                             "LocalName = " + std::string(30, 'x') + "\r\n"
                             "localname2 = no\n"
                             "ServerAddress = \"127.0.0.1:2048\"\n"
                             "HalfLength = 0x3\n"
                             "HomeTeam = 11\n"
                             "AwayTeam = 2x1\n"
                             "// Weather = 9\n"
                             "XRIstr = " + std::string(100, 'r') + "\n"
                             "isLocalServer=1";
    MMLAUNCH_parseSettings(&b, text.data(), (int)text.size());
    // Thirty characters go in and 24 are kept; the longer text further down is cut from 100 to 63
    // in the same way.
    EXPECT_EQ(std::string(b.localName), std::string(24, 'x'));
    EXPECT_EQ(std::string(b.serverAddress), "127.0.0.1:2048");
    EXPECT_EQ(b.halfLength, 3);
    EXPECT_EQ(b.homeTeam, 11);
    EXPECT_EQ(b.awayTeam, 0) << "not a whole number: left";
    EXPECT_EQ(b.weather, 0);
    EXPECT_EQ(b.maxPlayers, 4) << "a missing key leaves its field";
    EXPECT_EQ(std::string(b.xriStr), std::string(63, 'r'));
    EXPECT_EQ(b.isLocalServer, 1);
}

// The launched match's settings record and its one-match competition.
TEST(MmLaunchSettings, OptionsAndRequest)
{
    MatchupBlock b{};
    b.halfLength = 2;
    b.weather = 1;
    b.bookings = 1;
    b.homeTeam = 11;
    b.awayTeam = 21;
    GameOptions o{};
    OPTIONS_setDefaults(&o, 0);
    // Both are moved off the values expected below, so that 5 and 0 can only come from
    // MMLAUNCH_applySettings.
    OPTIONS_setRefereeStrictness(&o, 1);
    OPTIONS_setRandomStrictness(&o, 1);
    MMLAUNCH_applySettings(&o, &b, MMLAUNCH_KEEP_MASK);
    // Golden goals, tie-break and game mode come out set although the block filled in above gives
    // none of them. The half length, weather and bookings further down are the block's own.
    EXPECT_EQ(OPTIONS_getGoldenGoals(&o), 1);
    EXPECT_EQ(OPTIONS_getTieBreak(&o), 3);
    EXPECT_EQ(OPTIONS_getGameMode(&o), 2);
    EXPECT_EQ(OPTIONS_getRefereeStrictness(&o), 5);
    EXPECT_EQ(OPTIONS_getRandomStrictness(&o), 0);
    EXPECT_EQ(OPTIONS_getHalfLength(&o), 2);
    EXPECT_EQ(OPTIONS_getWeather(&o), 1);
    EXPECT_EQ(OPTIONS_getBookings(&o), 1);

    TMRequest r;
    MMLAUNCH_buildRequest(&r, &b);
    std::vector<uint8_t> packed(2480);
    TM_packRequest(&r, packed.data());
    EXPECT_EQ(packed[0], 0);
    EXPECT_EQ(packed[2], 1);
    EXPECT_EQ(packed[3], 2);
    EXPECT_EQ(r.userTeams[0], 11);
    EXPECT_EQ(r.userTeams[1], 21);
    // The same block goes in a second time, so the six seeds are what must differ; two equal sets
    // could come up only by chance.
    TMRequest again;
    MMLAUNCH_buildRequest(&again, &b);
    EXPECT_NE(std::vector<uint32_t>(r.seeds, r.seeds + 6), std::vector<uint32_t>(again.seeds, again.seeds + 6))
        << "fresh random numbers each time";
}

} // namespace
