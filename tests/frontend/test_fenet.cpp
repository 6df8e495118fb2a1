// The front end's multiplayer services against a scripted session: the
// message nodes and their announcement, the per-tick step, the session's
// events while a local-network host gathers, the start-of-match exchange
// with hostile version records, the settings from the host, and the wire
// records' readers.
#include "frontend/fenet.h"

#include "cmn/bytes.h"
#include "data/matchsetup.h"
#include "match/rng.h"
#include "netplay/netplay.h"
#include "pc/timer.h"
#include "pc/userdir.h"
#include "shell/options.h"
#include "shell/stepclock.h"
#include "tests/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// ---- the scripted session ----

struct Incoming {
    Bytes block;
    // The connection the block came in on. It is kept apart from any sender named inside the
    // block, so a test can make the two disagree.
    int source;
};

// The whole state of the scripted session. A test sets the fields before an operation and reads
// back what was sent or counted. As it starts, it is an open, running local-network session seen
// from its host, machine 0, with an active count of 0.
struct Fake {
    int type = NETPLAY_LAN;
    int running = 1, open = 1, host = 1, machine = 0, active = 0;
    std::deque<uint32_t> tokens;  // arrived sync tokens, oldest first
    std::vector<uint32_t> sent;   // tokens sent
    std::vector<int> stamps;
    std::deque<Incoming> incoming; // blocks to be taken, in order
    std::vector<Bytes> broadcasts; // blocks sent
    int closes = 0, barriers = 0;
    // Describes the last block handed out; fakeTaken() reports it, so it must be read before the
    // next take.
    int takenLength = 0, takenSource = -1;
    uint8_t table[NETPLAY_NAMES_TABLE_BYTES] = {};
};
// Global because the session is reached through plain function pointers, which carry no context.
// SetUp() puts it back to its defaults for each test.
Fake fake;

// Hands out the next scripted block, or 0 when there is none. A block larger than the buffer is
// used up and answered with 0 as well, leaving the buffer and the last length and source as they
// were.
int take(void *buffer, int capacity)
{
    if (fake.incoming.empty())
        return 0;
    // Copied out first, since pop_front() destroys the element.
    Incoming in = fake.incoming.front();
    fake.incoming.pop_front();
    if ((int)in.block.size() > capacity)
        return 0;
    std::memcpy(buffer, in.block.data(), in.block.size());
    fake.takenLength = (int)in.block.size();
    fake.takenSource = in.source;
    return 1;
}

// Stands in for the session's service call: questions are answered from the fake's fields, and
// actions are recorded there. An operation not listed succeeds with 1.
int fakeService(int op, void *buffer, int argument)
{
    switch (op) {
    case NETPLAY_OP_TYPE: return fake.type;
    case NETPLAY_OP_IS_OPEN: return fake.open;
    // A closed session neither runs nor is open, so later questions see the end of it.
    case NETPLAY_OP_CLOSE: fake.closes++; fake.running = fake.open = 0; return 1;
    case NETPLAY_OP_REFERENCE_MACHINE: return 0;
    case NETPLAY_OP_MACHINE: return fake.machine;
    case NETPLAY_OP_IS_HOST: return fake.host;
    case NETPLAY_OP_IS_RUNNING: return fake.running;
    case NETPLAY_OP_ACTIVE_COUNT: return fake.active;
    case NETPLAY_OP_BARRIER: fake.barriers++; return 1;
    case NETPLAY_OP_STAMP: fake.stamps.push_back(argument); return 1;
    case NETPLAY_OP_SEND_TOKEN: fake.sent.push_back((uint32_t)argument); return 1;
    // 0 means that no token waits. The casts keep all 32 bits, so a token with bit 31 set comes
    // back as a negative number and still counts as one.
    case NETPLAY_OP_PEEK_TOKEN: return fake.tokens.empty() ? 0 : (int)fake.tokens.front();
    case NETPLAY_OP_TAKE_TOKEN:
        // A token is taken only by naming it, and only from the front; any other call leaves the
        // queue untouched.
        if (fake.tokens.empty() || fake.tokens.front() != (uint32_t)argument)
            return 0;
        fake.tokens.pop_front();
        return argument;
    case NETPLAY_OP_BROADCAST: {
        const auto *p = static_cast<const uint8_t *>(buffer);
        fake.broadcasts.emplace_back(p, p + argument);
        return 1;
    }
    case NETPLAY_OP_TAKE_BROADCAST:
    // The waiting form does not wait here: with nothing scripted it answers 0 at once, so a caller
    // that loops on it has to end by its own time limit.
    case NETPLAY_OP_WAIT_BROADCAST: return take(buffer, argument);
    case NETPLAY_OP_PLAYER_TABLE: std::memcpy(buffer, fake.table, sizeof fake.table); return 1;
    default: return 1;
    }
}

int fakeTaken(int *source)
{
    if (source)
        *source = fake.takenSource;
    return fake.takenLength;
}

const FenetNet fakeNet = {fakeService, fakeTaken};

uint32_t msg(int kind, int machine) { return FENET_message(kind, machine); }

Bytes word(uint32_t v)
{
    Bytes b(4);
    bytes::putLE32(b.data(), v);
    return b;
}

// Builds the wire form by hand: tag at 0, sender at 4, length at 8, text from 12. The length n is
// independent of the text, so that a record can claim more or less than it carries.
Bytes versionRecord(uint32_t sender, uint32_t n, const std::string &text)
{
    Bytes b(12 + text.size());
    bytes::putLE32(b.data(), FENET_VERSION_TAG);
    bytes::putLE32(b.data() + 4, sender);
    bytes::putLE32(b.data() + 8, n);
    std::memcpy(b.data() + 12, text.data(), text.size());
    return b;
}

// The name goes in as 16-bit units, at most 24 of them, so bytes 48 and 49 stay zero and end it.
// The id starts at byte 50 and takes at most 19 bytes, which leaves byte 69 as its end.
Bytes entry(const char *name, const char *id)
{
    Bytes e(FENET_ENTRY_BYTES, 0);
    for (int i = 0; name[i] && i < 24; i++)
        e[2 * (size_t)i] = (uint8_t)name[i];
    std::memcpy(e.data() + 50, id, std::min<size_t>(std::strlen(id), 19));
    return e;
}

// A file that does not exist reads as an empty string too, so the tests ask access() when a file
// must be absent.
std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test runs in its own directory, with the timer in test mode, default options and the fake
// session. The working directory, the timer mode and the session functions belong to the whole
// process, so TearDown() puts them back.
class Fenet : public ::testing::Test {
protected:
    TempDir temp;
    std::string dir;
    char oldDir[512] = {};
    void SetUp() override
    {
        fake = Fake{};
        TIMER_testMode(1);
        dir = temp.path;
        ASSERT_NE(getcwd(oldDir, sizeof oldDir), nullptr);
        // No data here: no "version.txt" and no link files.
        ASSERT_EQ(chdir(dir.c_str()), 0);
        USERDIR_set(dir.c_str());
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        // The fake has to be in place before INIT, and TearDown() keeps it until PURGE is done, so
        // both run against it.
        FENET_setNet(&fakeNet);
        FENET_service(FENET_OP_INIT, nullptr, 0);
    }
    void TearDown() override
    {
        FENET_service(FENET_OP_PURGE, nullptr, 0);
        FENET_setNet(nullptr);
        USERDIR_set(nullptr);
        // The temp member is destroyed after TearDown(), so the process leaves its directory
        // before that.
        ASSERT_EQ(chdir(oldDir), 0);
        TIMER_testMode(0);
    }
    static int op(int n, void *buffer = nullptr, int argument = 0) { return FENET_service(n, buffer, argument); }
    // Takes messages until the answer is 0, which means that none is left to show. Messages still
    // waiting for their own token are not handed out and stay in the count.
    static std::vector<uint32_t> takeAll()
    {
        std::vector<uint32_t> out;
        while (uint32_t m = (uint32_t)op(FENET_OP_TAKE_MESSAGE))
            out.push_back(m);
        return out;
    }
    // A token arrives and the front end's tick takes it.
    static void arrive(uint32_t token)
    {
        // The token must be queued before the tick, which looks for one and turns it into a
        // received message.
        fake.tokens.push_back(token);
        op(FENET_OP_TICK);
    }
};

// ---- message nodes ----

TEST_F(Fenet, SixteenNodesThenTheOldestReceivedIsReused)
{
    struct Case {
        const char *what;
        int pending;  // machines that left, announced here
        int received; // tokens that arrived
        int extra;    // more tokens
    };
    // In the second case 8 + 8 + 2 = 18 messages meet 16 nodes: the two oldest received ones are
    // lost, the first left ends in 2, and the eight pending ones stay.
    const Case cases[] = {
        {"all received", 0, 16, 1},
        {"pending and received", 8, 8, 2},
        {"room left", 4, 4, 3},
    };
    for (const Case &c : cases) {
        op(FENET_OP_CLEAR_MESSAGES);
        fake.running = 0; // the events do not clear the controls' focus while running
        // Each machine gives a different message; the same one told again would not take a second
        // node.
        for (int m = 0; m < c.pending; m++)
            FENET_onNetEvent(NETPLAY_EVENT_LEFT, 0, m);
        for (int i = 0; i < c.received + c.extra; i++)
            arrive(0x80090000u + (uint32_t)i);
        const int used = c.pending + c.received + c.extra;
        EXPECT_EQ(op(FENET_OP_MESSAGE_COUNT), used > 16 ? 16 : used) << c.what;
        std::vector<uint32_t> got = takeAll();
        const int lost = used > 16 ? used - 16 : 0;
        ASSERT_EQ((int)got.size(), c.received + c.extra - lost) << c.what;
        EXPECT_EQ(got.front(), 0x80090000u + (uint32_t)lost) << c.what << ": the oldest went first";
        EXPECT_EQ(got.back(), 0x80090000u + (uint32_t)(c.received + c.extra - 1)) << c.what;
        EXPECT_EQ(op(FENET_OP_MESSAGE_COUNT), c.pending) << c.what << ": the pending stay";
    }
}

TEST_F(Fenet, AMessageIsAnnouncedUntilItsOwnTokenComesBackAndShownOnce)
{
    FENET_onNetEvent(NETPLAY_EVENT_LEFT, 0, 3);
    FENET_onNetEvent(NETPLAY_EVENT_LEFT, 0, 3); // told twice: queued once
    EXPECT_EQ(op(FENET_OP_MESSAGE_COUNT), 1);
    op(FENET_OP_ANNOUNCE);
    ASSERT_EQ(fake.sent, std::vector<uint32_t>{msg(4, 3)});
    // One tick short of the interval, so this call sends nothing and the next one, a tick later,
    // does.
    TIMER_testAdvance(99);
    op(FENET_OP_ANNOUNCE);
    EXPECT_EQ(fake.sent.size(), 1u) << "at most every 100 ticks";
    TIMER_testAdvance(1);
    op(FENET_OP_ANNOUNCE);
    EXPECT_EQ(fake.sent.size(), 2u) << "not back yet: sent again";
    // Its token comes back (twice, as both went round): shown once, and no
    // longer announced.
    arrive(msg(4, 3));
    arrive(msg(4, 3));
    EXPECT_EQ(op(FENET_OP_PEEK_MESSAGE), (int)msg(4, 3));
    EXPECT_EQ(op(FENET_OP_MESSAGE_COUNT), 1);
    // Well past the interval, so the silence that follows comes from the returned token and not
    // from the limit.
    TIMER_testAdvance(200);
    op(FENET_OP_ANNOUNCE);
    EXPECT_EQ(fake.sent.size(), 2u);
    EXPECT_EQ(takeAll(), std::vector<uint32_t>{msg(4, 3)});
    // Tokens without bit 31 are the session's own business.
    fake.tokens.push_back(0x1234);
    op(FENET_OP_TICK);
    // The token is still in the queue: the tick looked at it and left it there.
    EXPECT_EQ(fake.tokens.size(), 1u);
    EXPECT_EQ(op(FENET_OP_MESSAGE_COUNT), 0);
}

TEST_F(Fenet, AnnouncingThatAMachineLeftClosesASessionThatNoLongerRuns)
{
    fake.running = 0;
    FENET_onNetEvent(NETPLAY_EVENT_LEFT, 0, 1);
    op(FENET_OP_ANNOUNCE);
    EXPECT_EQ(fake.closes, 1);
    // Not for a session that runs, nor for other kinds.
    fake = Fake{};
    // The message from the first half is still pending and has to go, or the same event would not
    // queue a new one.
    op(FENET_OP_CLEAR_MESSAGES);
    FENET_onNetEvent(NETPLAY_EVENT_LEFT, 0, 1);
    // The last announcement was made just now. Without this step the interval would hold the next
    // one back, and a count of 0 would prove nothing.
    TIMER_testAdvance(100);
    op(FENET_OP_ANNOUNCE);
    EXPECT_EQ(fake.closes, 0);
}

TEST_F(Fenet, InputTickRateAndStamp)
{
    struct Case {
        int type, running, rate, after;
    };
    // Only an Internet session that runs keeps the rate of 15. The others are raised to 30, and a
    // rate already above that stays as it is.
    const Case cases[] = {
        {NETPLAY_LAN, 1, 15, 30},      {NETPLAY_INTERNET, 0, 15, 30}, {NETPLAY_INTERNET, 1, 15, 15},
        {NETPLAY_LAN, 1, 60, 60},      {NETPLAY_SERIAL, 0, 15, 30},
    };
    for (const Case &c : cases) {
        fake.type = c.type;
        fake.running = c.running;
        STEPCLOCK_setInputRate(c.rate);
        op(FENET_OP_SET_CHECK, nullptr, 77);
        op(FENET_OP_TICK);
        EXPECT_EQ(STEPCLOCK_getInputRate(), c.after) << c.type << " " << c.running << " " << c.rate;
        // The check value set before the tick is what the tick passes on as its stamp.
        EXPECT_EQ(fake.stamps.back(), 77);
    }
    // The rate outlives the test, so it is set back for those that run after it.
    STEPCLOCK_setInputRate(30);
}

// ---- events ----

TEST_F(Fenet, EventsWhileALocalNetworkHostGathers)
{
    struct Case {
        const char *what;
        int type, open, host;
        bool matchStarted;
        int stay, accept;
    };
    const Case cases[] = {
        {"gathering", NETPLAY_LAN, 1, 1, false, 1, 1},
        {"after the match started", NETPLAY_LAN, 1, 1, true, 1, 0},
        {"a client", NETPLAY_LAN, 1, 0, false, 1, 0},
        {"an Internet host", NETPLAY_INTERNET, 1, 1, false, 1, 0},
        {"no session", NETPLAY_LAN, 0, 1, false, 1, 0},
    };
    for (const Case &c : cases) {
        fake = Fake{};
        fake.type = c.type;
        fake.open = c.open;
        fake.host = c.host;
        // Lets the front end see this case's session. For the closed one it also ends the match
        // that an earlier case started.
        op(FENET_OP_TICK); // a tick with the session as it is
        if (c.matchStarted) {
            // With no active machine the host waits for no version records, so the exchange
            // returns at once and leaves the match marked as started.
            fake.active = 0;
            fake.incoming.clear();
            op(FENET_OP_EXCHANGE);
        }
        EXPECT_EQ(FENET_onNetEvent(NETPLAY_EVENT_ACCEPT, 0, 0), c.accept) << c.what;
        EXPECT_EQ(FENET_onNetEvent(NETPLAY_EVENT_STAY, 0, 0), c.stay) << c.what;
    }
    // Closing the session ends the match: the next session gathers again.
    fake.open = 0;
    // The tick in between is what notices the closing. If the session were closed and opened
    // without one, the old match would still count as started.
    op(FENET_OP_TICK);
    fake.open = 1;
    EXPECT_EQ(FENET_onNetEvent(NETPLAY_EVENT_ACCEPT, 0, 0), 1);
    EXPECT_EQ(FENET_onNetEvent(NETPLAY_EVENT_PHASE, 0, 0), 0);
    // An event number that is not handled is answered with 0, like the phase event before it.
    EXPECT_EQ(FENET_onNetEvent(17, 0, 0), 0);
}

TEST_F(Fenet, LeftAndSyncLostEventsQueueTheirMessages)
{
    EXPECT_EQ(FENET_onNetEvent(NETPLAY_EVENT_LEFT, 0, 2), 1);
    EXPECT_EQ(FENET_onNetEvent(NETPLAY_EVENT_LEFT, 0, 8), 1) << "no such machine: nothing queued";
    EXPECT_EQ(FENET_onNetEvent(NETPLAY_EVENT_LEFT, 0, -1), 1);
    EXPECT_EQ(FENET_onNetEvent(NETPLAY_EVENT_DESYNC, 0, 0), 1);
    op(FENET_OP_ANNOUNCE);
    TIMER_testAdvance(100);
    // One message is announced at a time. Its returned token makes way for the next, which is why
    // the second announcement sends the lost sync and not machine 2 again.
    arrive(msg(4, 2));
    op(FENET_OP_ANNOUNCE);
    EXPECT_EQ(fake.sent, (std::vector<uint32_t>{msg(4, 2), msg(5, 0)}));
}

TEST_F(Fenet, MachineIndexesOutsideTheEightAreRefused)
{
    Bytes in = entry("Somebody", "42");
    for (int m : {-1, 8, 1000}) {
        op(FENET_OP_SET_ENTRY, in.data(), m);
        // The fill shows that nothing was written: a refused read leaves the caller's buffer as it
        // was.
        Bytes out(FENET_ENTRY_BYTES, 0xAA);
        op(FENET_OP_GET_ENTRY, out.data(), m);
        EXPECT_EQ(out, Bytes(FENET_ENTRY_BYTES, 0xAA)) << m;
    }
    // The last valid index, to show that the limit lies between 7 and 8.
    op(FENET_OP_SET_ENTRY, in.data(), 7);
    Bytes out(FENET_ENTRY_BYTES);
    op(FENET_OP_GET_ENTRY, out.data(), 7);
    EXPECT_EQ(out, in);
}

TEST_F(Fenet, ShareFromTheHost)
{
    uint8_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    fake.running = 0;
    EXPECT_EQ(op(FENET_OP_SHARE, record, 8), 0) << "offline";
    EXPECT_TRUE(fake.broadcasts.empty());
    fake.running = 1;
    EXPECT_EQ(op(FENET_OP_SHARE, record, 8), 1);
    ASSERT_EQ(fake.broadcasts.size(), 1u);
    EXPECT_EQ(fake.broadcasts[0], Bytes(record, record + 8));
    fake.host = 0;
    // In round brackets this is eight bytes of value 9, the block that replaces the client's
    // record.
    fake.incoming.push_back({Bytes(8, 9), 0});
    EXPECT_EQ(op(FENET_OP_SHARE, record, 8), 1);
    EXPECT_EQ(Bytes(record, record + 8), Bytes(8, 9));
}

// ---- the start-of-match exchange ----

TEST_F(Fenet, ClientExchangeInPeerModeWithoutAVersionFile)
{
    fake.type = NETPLAY_INTERNET;
    fake.host = 0;
    fake.machine = 1;
    Bytes own = entry("Joiner", "555");
    op(FENET_OP_SET_LOCAL, own.data());
    Bytes hostEntry(FENET_ENTRY_BYTES);
    // A name and an id with no terminator: stored as they came, reading either would run on past
    // its field.
    std::fill(hostEntry.begin(), hostEntry.end(), 'x'); // nothing ends inside its field
    GameOptions hostOptions = *OPTIONS_getCurrent();
    // Made different from the client's own value, so that the check after the exchange can tell
    // whose settings are in force.
    OPTIONS_setHalfLength(&hostOptions, 3);
    MatchSelection sel{};
    sel.team[0] = 21;
    sel.team[1] = 7;
    uint8_t packed[MATCHSELECTION_SIZE];
    MATCHSETUP_packSelection(&sel, packed);
    const Bytes hostVersion = versionRecord(0, 9, "host text");
    // The blocks stand in the order in which a client takes them: seed, host's entry, host's
    // version record, the flag whether versions match, settings, selection. The fake hands them
    // out by position alone, so a changed order would give a step the wrong block.
    fake.incoming = {
        {word(0xC0FFEE), 0},
        {hostEntry, 0},
        {hostVersion, 0},
        {word(1), 0},
        {Bytes(hostOptions.bytes, hostOptions.bytes + OPTIONS_RECORD_SIZE), 0},
        {Bytes(packed, packed + MATCHSELECTION_SIZE), 0},
    };
    op(FENET_OP_EXCHANGE);
    EXPECT_TRUE(fake.incoming.empty());
    EXPECT_EQ(fake.barriers, 3);
    // The host's seed: a second exchange from another state of the
    // generator ends in the same state.
    RNG_state after = RNG_getState();
    // The entries: own in slot 1, the host's in slot 0, ended in its fields.
    Bytes slot(FENET_ENTRY_BYTES);
    op(FENET_OP_GET_ENTRY, slot.data(), 1);
    EXPECT_EQ(slot, own);
    op(FENET_OP_GET_ENTRY, slot.data(), 0);
    EXPECT_EQ(slot[0], 'x');
    // The last unit of the name and the last byte of the id are forced to zero; the OR is 0 only
    // if all three bytes are.
    EXPECT_EQ(slot[48] | slot[49] | slot[69], 0);
    // Sent: the own entry, then the version record of the build text alone.
    ASSERT_EQ(fake.broadcasts.size(), 2u);
    EXPECT_EQ(fake.broadcasts[0], own);
    const std::string build = FENET_buildText();
    EXPECT_EQ(fake.broadcasts[1], versionRecord(1, (uint32_t)build.size(), build));
    EXPECT_EQ(slurp(dir + "/vers1.dat"), build);
    EXPECT_EQ(slurp(dir + "/vers0.dat"), "host text") << "the host's record, named after its connection";
    // The two texts differ, yet the answer is 1: a client goes by the flag word the host sent.
    EXPECT_EQ(op(FENET_OP_VERSIONS_MATCH), 1);
    EXPECT_EQ(OPTIONS_getHalfLength(OPTIONS_getCurrent()), 3) << "the host's settings";
    EXPECT_EQ(MATCHSETUP_getSelection()->team[0], 21);
    EXPECT_EQ(MATCHSETUP_getSelection()->team[1], 7);

    // Puts the generator in another state, so that an equal result can only come from the seed in
    // the blocks.
    RNG_seed(99);
    // The first exchange used the blocks up, so the same script is loaded again.
    fake.incoming = {
        {word(0xC0FFEE), 0},
        {hostEntry, 0},
        {hostVersion, 0},
        {word(1), 0},
        {Bytes(hostOptions.bytes, hostOptions.bytes + OPTIONS_RECORD_SIZE), 0},
        {Bytes(packed, packed + MATCHSELECTION_SIZE), 0},
    };
    op(FENET_OP_EXCHANGE);
    RNG_state again = RNG_getState();
    EXPECT_EQ(0, std::memcmp(&after, &again, sizeof after));
}

TEST_F(Fenet, HostTakesOneVersionRecordPerMachineNamedAfterItsConnection)
{
    fake.active = 3;
    const std::string build = FENET_buildText();
    fake.incoming = {
        // The sender field lies and the length runs past the record: the
        // text is what arrived, and the file is named after the connection.
        {versionRecord(5, 0xFFFFFFFF, build), 1},
        {versionRecord(1, 4, "else"), 1},            // a second record from machine 1: not counted
        {versionRecord(2, (uint32_t)build.size(), build), 9}, // no such connection
        {Bytes{1, 2, 3}, 2},                         // no record
        {versionRecord(2, 0, ""), 2},                // empty: agrees with anything
        {versionRecord(3, 7, "v0.9 xx"), 3},         // differs: the first mismatch
        {versionRecord(4, (uint32_t)build.size(), build), 4},
    };
    op(FENET_OP_EXCHANGE);
    EXPECT_EQ(slurp(dir + "/vers1.dat"), build);
    // The record claimed sender 5 but came from connection 1; the claim must not choose a file
    // name.
    EXPECT_EQ(access((dir + "/vers5.dat").c_str(), F_OK), -1);
    EXPECT_EQ(access((dir + "/vers2.dat").c_str(), F_OK), -1) << "an empty text is not written";
    EXPECT_EQ(slurp(dir + "/vers3.dat"), "v0.9 xx");
    EXPECT_EQ(slurp(dir + "/vers0.dat"), build);
    EXPECT_EQ(fake.incoming.size(), 1u) << "the wait stops at the first mismatch";
    EXPECT_EQ(op(FENET_OP_VERSIONS_MATCH), 0);
    op(FENET_OP_ANNOUNCE);
    // Kind 6 reports the mismatch and names the machine whose text differed.
    EXPECT_EQ(fake.sent, std::vector<uint32_t>{msg(6, 3)});
    // Broadcast: the seed, the player table, the own version record, the
    // flag (0), the settings and the selection.
    ASSERT_EQ(fake.broadcasts.size(), 6u);
    EXPECT_EQ(fake.broadcasts[1].size(), (size_t)NETPLAY_NAMES_TABLE_BYTES);
    EXPECT_EQ(fake.broadcasts[2], versionRecord(0, (uint32_t)build.size(), build));
    // The flag 0 tells the clients about the mismatch. The host still sends the two blocks after
    // it, so a client that takes them in turn is not left waiting.
    EXPECT_EQ(fake.broadcasts[3], word(0));
    EXPECT_EQ(fake.broadcasts[4].size(), (size_t)OPTIONS_RECORD_SIZE);
    EXPECT_EQ(fake.broadcasts[5].size(), (size_t)MATCHSELECTION_SIZE);
}

TEST_F(Fenet, HostWaitsAtMostAMinuteForVersions)
{
    // One machine is expected and no record of it is scripted, so only the time limit can end the
    // wait.
    fake.active = 1;
    const uint32_t start = TIMER_ticks();
    op(FENET_OP_EXCHANGE);
    // The difference of unsigned ticks stays right even if the counter wraps in between.
    EXPECT_GE(TIMER_ticks() - start, (uint32_t)(60 * TIMER_rate()));
    // A machine that sent nothing does not count as a mismatch.
    EXPECT_EQ(op(FENET_OP_VERSIONS_MATCH), 1);
}

// ---- settings from the host ----

TEST_F(Fenet, HostSettingsKeepTheLocalOnesAndAreChecked)
{
    // Points into the live options, not at a copy, so the same pointer also shows what the
    // exchange at the end does to them.
    GameOptions *mine = OPTIONS_getCurrent();
    OPTIONS_setLanguage(mine, 3);
    OPTIONS_setCamera(mine, 2);
    OPTIONS_setMusicVolume(mine, 9);
    OPTIONS_setEffectsVolume(mine, 1);
    OPTIONS_setHalfLength(mine, 1);
    // A copy of the starting state. Each case is applied to it afresh, so one case cannot hide the
    // failure of the next.
    const GameOptions before = *mine;

    GameOptions host = before;
    OPTIONS_setLanguage(&host, 0);
    OPTIONS_setCamera(&host, 0);
    OPTIONS_setMusicVolume(&host, 2);
    OPTIONS_setEffectsVolume(&host, 5);
    OPTIONS_setHalfLength(&host, 4);
    GameOptions wrongMagic = host;
    std::memcpy(wrongMagic.bytes + OPT_MAGIC, "KAVO", 4);
    GameOptions outOfRange = host;
    // Game speed is one of the settings taken from the host, so a bad value there refuses the
    // whole record with -1.
    outOfRange.bytes[OPT_GAME_SPEED] = 9;
    GameOptions localOutOfRange = host; // the client keeps its own in its place
    // The music volume is a local setting: the client's 9 goes in before the values count, so the
    // 99 does no harm and the record is taken.
    localOutOfRange.bytes[OPT_MUSIC_VOLUME] = 99;

    struct Case {
        const char *what;
        const GameOptions *record;
        // The result is 0 for something that is no settings record, -1 for a record with a bad
        // value and 1 for one applied. The half length shows which happened: 1 is the client's own
        // and 4 the host's.
        int length, result, half;
    };
    const Case cases[] = {
        {"short", &host, OPTIONS_RECORD_SIZE - 1, 0, 1},
        {"wrong magic", &wrongMagic, OPTIONS_RECORD_SIZE, 0, 1},
        {"out of range", &outOfRange, OPTIONS_RECORD_SIZE, -1, 1},
        {"the host's", &host, OPTIONS_RECORD_SIZE, 1, 4},
        {"the host's, a local setting out of range", &localOutOfRange, OPTIONS_RECORD_SIZE, 1, 4},
    };
    for (const Case &c : cases) {
        *mine = before;
        EXPECT_EQ(FENET_applyHostSettings(mine, c.record->bytes, c.length), c.result) << c.what;
        EXPECT_EQ(OPTIONS_getHalfLength(mine), c.half) << c.what;
        EXPECT_EQ(OPTIONS_getLanguage(mine), 3) << c.what;
        EXPECT_EQ(OPTIONS_getCamera(mine), 2) << c.what;
        EXPECT_EQ(OPTIONS_getMusicVolume(mine), 9) << c.what;
        EXPECT_EQ(OPTIONS_getEffectsVolume(mine), 1) << c.what;
    }

    // Through the exchange: refused settings queue the kind-6 message.
    *mine = before;
    fake.host = 0;
    fake.machine = 1;
    // The settings step is called by itself here, so its one block is the whole script.
    fake.incoming = {{Bytes(outOfRange.bytes, outOfRange.bytes + OPTIONS_RECORD_SIZE), 0}};
    FENET_syncSettings();
    EXPECT_EQ(OPTIONS_getHalfLength(mine), 1);
    op(FENET_OP_ANNOUNCE);
    EXPECT_EQ(fake.sent, std::vector<uint32_t>{msg(6, 0)});
}

// ---- wire records and link files ----

TEST(FenetRecords, VersionRecordsFromAPeer)
{
    struct Case {
        const char *what;
        Bytes wire;
        // The expected length is the smallest of three numbers: the length claimed, the text bytes
        // that arrived and the limit of 1023. A claim of 900 with 3 bytes gives 3.
        int ok, length;
    };
    Bytes big = versionRecord(0, 2000, std::string(2000, 'v'));
    Bytes wrongTag = versionRecord(0, 3, "abc");
    // One changed bit in the tag is enough to make it another kind of record.
    wrongTag[0] ^= 1;
    const Case cases[] = {
        {"plain", versionRecord(1, 3, "abc"), 1, 3},
        {"a length past the text", versionRecord(1, 900, "abc"), 1, 3},
        {"a length past 1023", big, 1, 1023},
        {"header only", versionRecord(1, 5, ""), 1, 0},
        {"short header", Bytes(11, 0), 0, 0},
        {"another tag", wrongTag, 0, 0},
    };
    for (const Case &c : cases) {
        FenetVersion v;
        ASSERT_EQ(FENET_parseVersion(c.wire.data(), (int)c.wire.size(), &v), c.ok) << c.what;
        // The output is looked at only for an accepted record; a refused one promises nothing
        // about it.
        if (c.ok) {
            EXPECT_EQ(v.length, c.length) << c.what;
        }
    }
    // The own record: the file's text cut to 1023, then the build text.
    FenetVersion own;
    std::string file(1020, 'f');
    FENET_buildVersion(&own, 2, file.data(), (int)file.size(), "build");
    // 1020 letters from the file leave room for 3 more, so "build" is cut to "bui".
    EXPECT_EQ(std::string(own.text, (size_t)own.length), file + "bui");
    uint8_t wire[FENET_VERSION_HEADER + FENET_VERSION_TEXT];
    // The header's 12 bytes and the full text, 1035 in all, fill the buffer to its last byte.
    ASSERT_EQ(FENET_packVersion(&own, wire, (int)sizeof wire), 12 + 1023);
    FenetVersion back;
    ASSERT_EQ(FENET_parseVersion(wire, 12 + 1023, &back), 1);
    EXPECT_EQ(back.sender, 2u);
    EXPECT_EQ(FENET_versionsAgree(&own, &back), 1);
    // A single changed letter inside the text is enough for the two to disagree.
    back.text[5] ^= 1;
    EXPECT_EQ(FENET_versionsAgree(&own, &back), 0);
}

TEST(FenetRecords, LinkFileWordsByLanguage)
{
    struct Case {
        const char *text;
        int language;
        const char *address;
    };
    // The language number counts words from 0, with any run of white space as one separator:
    // language 2 takes the third word. With two words and language 5 the first is used.
    const Case cases[] = {
        {"http://a/ http://b/ http://c/", 0, "http://a/"},
        {"http://a/\nhttp://b/\r\nhttp://c/", 2, "http://c/"},
        {"  http://a/   http://b/ ", 5, "http://a/"}, // shorter than the language number
        {"http://a/", 3, "http://a/"},
        {" \n\t", 0, ""},
    };
    for (const Case &c : cases) {
        // The starting text shows that the buffer is written even when no address is found: it
        // then becomes an empty string and the result is 0.
        char out[64] = "unchanged";
        const int ok = FENET_linkAddress(c.text, (int)std::strlen(c.text), c.language, out, sizeof out);
        EXPECT_EQ(ok, *c.address ? 1 : 0) << c.text;
        EXPECT_STREQ(out, c.address) << c.text;
    }
}

} // namespace
