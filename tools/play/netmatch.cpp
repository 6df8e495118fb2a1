// netmatch: one match played in step by two to eight processes over the
// network session, with no window and no sound. One process hosts, the
// others join; the host sends the match's start block; then every process
// plays the match through the game's own frame loop on a real timer, its
// controllers driven by scripts, and they compare their state hashes as
// they go.
#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/net.h"
#include "cmn/wstr.h"
#include "data/text.h"
#include "frontend/fenet.h"
#include "frontend/hilite.h"
#include "match/aimatch.h"
#include "render/ber.h"
#include "match/records.h"
#include "match/statehash.h"
#include "netplay/lobby.h"
#include "netplay/netplay.h"
#include "pc/serial.h"
#include "pc/socket.h"
#include "pc/tcp.h"
#include "pc/tcpip.h"
#include "pc/thread.h"
#include "pc/udp.h"
#include "pc/timer.h"
#include "shell/matchrun.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/session.h"
#include "shell/stepclock.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The process's exit statuses. During and after the match they go through fail(), which keeps the
// first one set, while form() answers EXIT_NO_SESSION directly.
enum { EXIT_OK = 0, EXIT_USAGE = 1, EXIT_NO_SESSION = 2, EXIT_DESYNC = 3, EXIT_LOST = 4, EXIT_HIGHLIGHT = 5 };

// How the machines reach each other.
enum { LINK_UDP, LINK_TCP, LINK_SERIAL, LINK_MODEM };

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: netmatch --host [--type lan|internet] [--machines N] [--port P] [options]\n"
                 "       netmatch --join ADDR[:PORT] [--type lan|internet] [--port Q] [options]\n"
                 "       netmatch --find [--port Q] [options]\n"
                 "       netmatch --host|--join --link tcp [HOST:]PORT [options]\n"
                 "       netmatch --host|--join --link serial DEV [options]\n"
                 "       netmatch --host|--join --link modem DEV [--dial NUMBER] [options]\n"
                 "\n"
                 "Plays one match in step with other netmatch processes over the network session,\n"
                 "headless: the host hosts a game and brings in joining machines until N machines\n"
                 "are there; a joiner finds the game at the host's address (or, with --find, by\n"
                 "the local network's broadcast search) and joins it. The host sends the match's\n"
                 "seed, teams, half length, every machine's controllers, the settings record and\n"
                 "its build; then every machine plays the match through the game's own frame loop\n"
                 "on a real timer, its controllers driven by scripted pads, and prints the hash\n"
                 "reports of all machines as they agree, the result and the final state hash.\n"
                 "\n"
                 "Options:\n"
                 "  --host             host the game\n"
                 "  --join ADDR[:PORT] join the game hosted at that address (default port: the\n"
                 "                     host's, NET_PORT)\n"
                 "  --find             join the first local-network game the search finds\n"
                 "  --link udp         the network session over UDP datagrams (the default)\n"
                 "  --link tcp [HOST:]PORT  two machines over one TCP stream: the host listens\n"
                 "                     on PORT (every interface), the joiner connects to\n"
                 "                     HOST:PORT (--join takes no address then)\n"
                 "  --link serial DEV  two machines over a serial cable on the terminal device\n"
                 "                     DEV (a null-modem cable, 115200 bits a second, 8N1);\n"
                 "                     --host makes this machine machine 0 of the two\n"
                 "  --link modem DEV   two machines over a telephone call between two AT modems,\n"
                 "                     this one on the serial device DEV: the host dials, the\n"
                 "                     joiner answers\n"
                 "  --dial NUMBER      the number the host dials (default 1)\n"
                 "  --type lan|internet  the connection type (default internet; --find: lan);\n"
                 "                     an Internet game has two machines\n"
                 "  --machines N       machines in the game, the host's included (2..8, default 2)\n"
                 "  --port P           this machine's UDP port (default NET_PORT, 2048)\n"
                 "  --seed N           the match's seed (host; default 1)\n"
                 "  --home ID, --away ID  the teams' database ids (host; default 11 and 1)\n"
                 "  --half MINUTES     length of a half (host; default the quick match's)\n"
                 "  --controllers L    this machine's controllers as SIDE_SELECT letters: h for\n"
                 "                     the home side, a for the away side, at most 4 (default none)\n"
                 "  --hash-every K     every K ticks the machines compare state hashes (host;\n"
                 "                     default 600)\n"
                 "  --ticks N          stop the match after N ticks (host; default: play it to\n"
                 "                     the end)\n"
                 "  --rate HZ          the timer's rate, which every network interval follows\n"
                 "                     (default 100, at most 1000)\n"
                 "  --speed F          the game's step and input rates times F (1..20, default 1)\n"
                 "  --faults SPEC      datagram faults in percent, as drop=5,dup=2,reorder=2,\n"
                 "                     delay=3,truncate=1 (and delayms=N)\n"
                 "  --stall-at T --stall-ticks N  after tick T the main loop pauses N timer\n"
                 "                     ticks while the network threads go on\n"
                 "  --timeout S        seconds the session may take to form (default 60)\n"
                 "  --loopback         a loopback address (127.0.0.1) counts as a network address,\n"
                 "                     for machines on one computer without another interface\n"
                 "  --game DIR         the game's folder, which holds data/ (default: the build\n"
                 "                     this tool belongs to)\n"
                 "  --frontend         the machines meet as the game's front end does: the\n"
                 "                     front end's multiplayer services answer the session's\n"
                 "                     events, the lobby's name exchange brings the machines in\n"
                 "                     (a joiner waits for a list of --machines names), and the\n"
                 "                     start-of-match exchange shares the seed, the players, the\n"
                 "                     versions (\"vers<N>.dat\" in the user directory) and the\n"
                 "                     settings; prints \"names: ...\", \"shared seed S\" and every\n"
                 "                     network message before the match and as the match takes\n"
                 "                     it (\"message M at tick T: TEXT\"); after the match, how often\n"
                 "                     this machine sent each message (\"announced M N times\")\n"
                 "                     and \"messages left: N\", those neither sent round nor taken\n"
                 "  --name NAME        this machine's player name (default \"Machine\" and the port)\n"
                 "  --highlight SLOT   after the match the host saves its replay as the highlight\n"
                 "                     file of SLOT (1..98) in its user folder, and every machine\n"
                 "                     loads that highlight as a network game does: the host\n"
                 "                     sends the file, the others receive it; each prints\n"
                 "                     \"highlight: N bytes, checksum C (file's F), loaded (R)\"\n"
                 "                     (R 1: checked and made the next replay)\n"
                 "\n"
                 "Output: \"tick T hash H n/n agree\" whenever the hashes of tick T are in from\n"
                 "every machine still in the game, a line for each machine that leaves, the\n"
                 "result and \"final hash H n/n agree\".\n"
                 "Exit status: 0 played; 1 bad arguments or game data; 2 the session did not\n"
                 "form (a refused join prints \"refused (-3)\"); 3 the machines lost step (\"desync at tick T\"); 4 the last other machine\n"
                 "was lost; 5 the highlight (--highlight) did not load.\n");
}

// The command line's choices with their defaults. main() fills them before anything is started. On
// a joiner form() later replaces hashEvery and ticks with the host's values, so code that runs
// during the match may read them here on either side.
struct Options {
    bool host = false, join = false, find = false;
    int link = LINK_UDP;
    std::string linkTarget;
    std::string dial = "1";
    std::string address;
    // 0 means no port was given; main() then takes NET_PORT from the configuration, which can be
    // read after MATCHRUN_start.
    int joinPort = 0;
    int type = NETPLAY_INTERNET;
    bool typeGiven = false;
    int machines = 2;
    int port = 0;
    uint32_t seed = 1;
    // A half of 0 means no length was given. The length that goes to the other machines is read
    // from the current settings in form(), not from here.
    int home = 11, away = 1, half = 0;
    std::string controllers;
    int hashEvery = 600;
    // 0 means no limit; onStep tests for it before it compares.
    long ticks = 0;
    int rate = 100;
    int speed = 1;
    std::string faults;
    long stallAt = 0;
    long stallTicks = 0;
    int timeout = 60;
    bool loopback = false;
    std::string game;
    bool frontend = false;
    std::string name;
    int highlight = 0;
};

Options opt;

// Takes the whole text or nothing: "12" passes, while "12x" and the empty text fail. errno is
// cleared first because strtol reports a value too large for a long through it alone. On failure
// *out keeps its old value.
bool parseInt(const char *text, long low, long high, long *out)
{
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || errno || v < low || v > high)
        return false;
    *out = v;
    return true;
}

int op(int n, void *buffer = nullptr, int argument = 0)
{
    return NETPLAY_service(n, buffer, argument);
}

// Declared apart from its body to carry the format attribute, which lets the compiler check the
// arguments against the format text.
void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void say(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    // Flushed at each call, so a program reading the output through a pipe sees a line when it
    // happens and not when the buffer fills.
    std::fflush(stdout);
}

// ---- the session's events (on the network threads, under the session lock) ----

std::atomic<uint32_t> leftMask{0};
// These flags and leftMask are atomic because the network threads set them in onEvent while the
// main loop reads them in checkEvents. They are not cleared again: once set, they hold for the
// rest of the run.
std::atomic<int> desynced{0};
std::atomic<int> allLost{0};

// Does no more than set a flag or a bit and answer, since it runs under the session's lock.
// Printing and ending the match are left to checkEvents on the main loop. The meaning of value
// depends on the event; for a machine that left it is the machine's number, so machine 3 sets bit
// 8 in leftMask.
int onEvent(int event, int, int value)
{
    switch (event) {
    case NETPLAY_EVENT_LEFT:
        // The range test keeps the shift within the mask's 32 bits.
        if (value >= 0 && value < NETPLAY_MACHINES)
            leftMask.fetch_or(1u << value);
        return 0;
    case NETPLAY_EVENT_STAY:
        allLost = 1;
        return 0;
    case NETPLAY_EVENT_DESYNC:
        desynced = 1;
        return 0;
    // Answering 1 lets the asking machine in; the other events are answered with 0.
    case NETPLAY_EVENT_ACCEPT:
        return 1;
    default:
        return 0; // frame phase 0
    }
}

// ---- the start block ----

constexpr int LETTERS = 8;
constexpr int BUILD_ID = 32;
constexpr uint32_t START_MAGIC = 0x5453'4D4E; // "NMST"

// What the host decides for all machines. It travels in the byte layout of writeStart and not as
// this struct's memory, so padding between the fields has no effect on what is sent.
struct StartBlock {
    uint32_t seed;
    int home, away, half, machines;
    uint32_t hashEvery, ticks;
    char letters[NETPLAY_MACHINES][LETTERS];
    GameOptions options;
    char build[BUILD_ID];
};
// The magic and seven words make 4 + 28 = 32 bytes, which is why the letters start at offset 32 in
// writeStart and readStart. A new field has to be added in all three places.
constexpr int START_BYTES = 4 + 7 * 4 + NETPLAY_MACHINES * LETTERS + OPTIONS_RECORD_SIZE + BUILD_ID;

// Numbers go out byte by byte in little-endian order, whatever the machine's own order is. The
// settings record is copied as it lies in memory, for OPTIONS_RECORD_SIZE bytes. The caller's
// buffer must hold START_BYTES.
void writeStart(const StartBlock &b, uint8_t *out)
{
    bytes::putLE32(out, START_MAGIC);
    bytes::putLE32(out + 4, b.seed);
    bytes::putLE32(out + 8, (uint32_t)b.home);
    bytes::putLE32(out + 12, (uint32_t)b.away);
    bytes::putLE32(out + 16, (uint32_t)b.half);
    bytes::putLE32(out + 20, (uint32_t)b.machines);
    bytes::putLE32(out + 24, b.hashEvery);
    bytes::putLE32(out + 28, b.ticks);
    std::memcpy(out + 32, b.letters, sizeof b.letters);
    std::memcpy(out + 32 + sizeof b.letters, &b.options, OPTIONS_RECORD_SIZE);
    std::memcpy(out + 32 + sizeof b.letters + OPTIONS_RECORD_SIZE, b.build, BUILD_ID);
}

// The reverse of writeStart. A wrong magic leaves *b untouched; a wrong machine count is noticed
// after the fields are filled, so the caller must not use *b when the answer is false.
bool readStart(const uint8_t *in, StartBlock *b)
{
    if (bytes::getLE32(in) != START_MAGIC)
        return false;
    b->seed = bytes::getLE32(in + 4);
    b->home = (int)bytes::getLE32(in + 8);
    b->away = (int)bytes::getLE32(in + 12);
    b->half = (int)bytes::getLE32(in + 16);
    b->machines = (int)bytes::getLE32(in + 20);
    b->hashEvery = bytes::getLE32(in + 24);
    b->ticks = bytes::getLE32(in + 28);
    std::memcpy(b->letters, in + 32, sizeof b->letters);
    std::memcpy(&b->options, in + 32 + sizeof b->letters, OPTIONS_RECORD_SIZE);
    std::memcpy(b->build, in + 32 + sizeof b->letters + OPTIONS_RECORD_SIZE, BUILD_ID);
    // The texts come from another machine and are later read as C strings, so their last byte is
    // made zero here whatever was sent.
    b->build[BUILD_ID - 1] = 0;
    for (auto &l : b->letters)
        l[LETTERS - 1] = 0;
    // The count is used as a loop bound over b.letters and for the bits of presentMask, so it must
    // lie within the arrays.
    return b->machines >= 2 && b->machines <= NETPLAY_MACHINES;
}

// The build: a hash of this program's own image, so that only processes of
// one build play together.
std::string buildId()
{
    std::ifstream in("/proc/self/exe", std::ios::binary);
    uint64_t h = 0xcbf29ce484222325ull;
    char chunk[65536];
    while (in) {
        in.read(chunk, sizeof chunk);
        // The last read usually comes up short and puts the stream into its failed state, but
        // gcount still tells how many bytes arrived. Hashing by gcount takes in that tail, and the
        // outer loop ends afterwards.
        for (std::streamsize i = 0; i < in.gcount(); i++)
            h = (h ^ (uint8_t)chunk[i]) * 0x100000001b3ull;
    }
    char text[BUILD_ID];
    // "netmatch-" and 16 hexadecimal digits make 25 characters, which fit the 32 bytes of BUILD_ID
    // with the closing zero.
    std::snprintf(text, sizeof text, "netmatch-%016llx", (unsigned long long)h);
    return text;
}

// ---- shared reports ----

// A shared block: a tag, the machine, then the tag's fields.
constexpr uint8_t TAG_LETTERS = 'L';
constexpr uint8_t TAG_HASH = 'H';
constexpr uint8_t TAG_FINAL = 'F';
// The layout: tag at 0, machine at 1, a 64-bit value at 4, a second one at 12, and from 20 on
// either a text or a 32-bit word. The text has 12 bytes with its zero, enough for the controller
// letters.
constexpr int SHARED_BYTES = 32;

int ownMachine = 0;
int machineCount = 2;
// Bit m stands for machine m. form() sets one bit for each machine of the match, and noteLeaving
// clears bits; a machine that has left does not come back.
uint32_t presentMask = 0;    // machines still in the game as this machine knows it
uint32_t reportedLeft = 0;   // machines whose leaving was printed

// What is known of one tick. Reports can arrive in any order, so a joiner's hash may be in before
// the host's report says which machines to wait for; until then expected stays 0 and settle()
// holds the tick back.
struct TickReports {
    std::map<int, uint64_t> hashes; // machine → hash
    uint32_t expected = 0;          // the host's present mask at that tick (0: not yet known)
};
// Ordered by tick, so begin() is the oldest tick that is still open. settle() relies on this to
// print the ticks in order.
std::map<uint64_t, TickReports> pending;
uint64_t lastTick = 0;
int exitCode = EXIT_OK;
std::string failure;
std::map<int, std::string> lettersOf;  // machine → controller letters (the host collects them)
// Filled from TAG_FINAL blocks in takeShared and read in finish(). Both the number of steps and
// the hash are kept, since two machines agree only when both are equal.
std::map<int, std::pair<uint64_t, uint64_t>> finals; // machine → steps, hash

// Answers 0 while no match is current, so callers need no test of their own.
uint64_t currentTick()
{
    const MatchRunFigures *m = MATCHRUN_current();
    return m ? m->steps : 0;
}

// Packs one report and offers it to the session. It is recorded nowhere locally: pending and
// finals are filled solely by takeShared. The two 64-bit values are split into low and high words,
// low first. With a text the last field carries the text and word is ignored.
void share(uint8_t tag, uint64_t a, uint64_t b, const char *text = nullptr, uint32_t word = 0)
{
    uint8_t block[SHARED_BYTES] = {};
    block[0] = tag;
    block[1] = (uint8_t)ownMachine;
    bytes::putLE32(block + 4, (uint32_t)a);
    bytes::putLE32(block + 8, (uint32_t)(a >> 32));
    bytes::putLE32(block + 12, (uint32_t)b);
    bytes::putLE32(block + 16, (uint32_t)(b >> 32));
    // The text is cut to 11 characters and a zero. The block was cleared at its declaration, so
    // bytes not written here go out as zero.
    if (text)
        std::snprintf(reinterpret_cast<char *>(block + 20), SHARED_BYTES - 20, "%s", text);
    else
        bytes::putLE32(block + 20, word);
    // A block is refused while the session is busy (a handshake): it is
    // offered again until it goes.
    for (int i = 0; i < 2000 && !op(NETPLAY_OP_SHARE, block, (int)sizeof block); i++) {
        // A session that has stopped will not take the block, so waiting is given up at once.
        // Otherwise there are up to 2000 tries with a millisecond's sleep after each, about two
        // seconds; after that the block is dropped without a message.
        if (!op(NETPLAY_OP_IS_RUNNING))
            return;
        THREAD_sleep(1);
    }
}

void fail(int code, const std::string &why)
{
    // The first failure is kept, because later ones tend to follow from it: after a desync the
    // other machines leave, and their loss must not turn exit status 3 into 4.
    if (exitCode == EXIT_OK) {
        exitCode = code;
        failure = why;
    }
}

// Prints every tick whose reports are complete, in order; a tick whose
// reports differ is a desync.
void settle()
{
    while (!pending.empty()) {
        auto it = pending.begin();
        TickReports &r = it->second;
        // The host's report for this tick is not in yet. Later ticks wait behind it even when they
        // are complete, which keeps the printed ticks in order.
        if (!r.expected)
            return;
        // Machines that left after the host's report are taken out of the wait. With expected
        // 0b111 and presentMask 0b011, reports from machines 0 and 1 settle the tick as 2/2.
        const uint32_t expected = r.expected & presentMask;
        uint32_t have = 0;
        for (auto &[m, h] : r.hashes)
            have |= 1u << m;
        if ((have & expected) != expected)
            return;
        uint64_t first = 0;
        bool differ = false, any = false;
        for (auto &[m, h] : r.hashes) {
            // A report from a machine that is no longer expected is not compared, so a machine
            // that dropped out cannot cause a desync here. The lines printed on a desync do list
            // its hash.
            if (!(expected & (1u << m)))
                continue;
            if (any && h != first)
                differ = true;
            first = any ? first : h;
            any = true;
        }
        const int n = __builtin_popcount(expected);
        if (differ) {
            for (auto &[m, h] : r.hashes)
                say("tick %llu machine %d hash %016llx\n", (unsigned long long)it->first, m, (unsigned long long)h);
            say("desync at tick %llu\n", (unsigned long long)it->first);
            fail(EXIT_DESYNC, "desync");
        } else {
            say("tick %llu hash %016llx %d/%d agree\n", (unsigned long long)it->first, (unsigned long long)first, n,
                n);
        }
        // Erased after a desync as well, so one bad tick is reported once and the following ticks
        // are still examined.
        pending.erase(it);
    }
}

// Machines that left: printed once each; from then on no tick waits for them.
void noteLeaving(uint32_t gone)
{
    // This machine is masked out, so it cannot be recorded as having left, and so are machines
    // already gone. Repeated calls with the same mask, as checkEvents makes them, therefore return
    // at the next line.
    gone &= presentMask & ~(1u << ownMachine);
    if (!gone)
        return;
    for (int m = 0; m < NETPLAY_MACHINES; m++)
        if (gone & (1u << m) && !(reportedLeft & (1u << m))) {
            say("machine %d left at tick %llu\n", m, (unsigned long long)lastTick);
            reportedLeft |= 1u << m;
        }
    // Cleared after the loop. No tick is settled here; one that waited for the lost machine is
    // printed at the next takeShared, which calls settle().
    presentMask &= ~gone;
}

// Takes every shared block that has arrived.
void takeShared()
{
    uint8_t block[SHARED_BYTES];
    // Bounded, so a steady flow of incoming blocks cannot hold the main loop here. What is left
    // over is taken on the next call.
    for (int i = 0; i < 256; i++) {
        std::memset(block, 0, sizeof block);
        if (!op(NETPLAY_OP_TAKE_SHARED, block, (int)sizeof block))
            break;
        // The machine number comes off the network and is used as a shift count and a map key, so
        // a block with a number out of range is skipped.
        const int m = block[1];
        if (m >= NETPLAY_MACHINES)
            continue;
        const uint64_t a = bytes::getLE32(block + 4) | (uint64_t)bytes::getLE32(block + 8) << 32;
        const uint64_t b = bytes::getLE32(block + 12) | (uint64_t)bytes::getLE32(block + 16) << 32;
        // Closes the text before it is read as a C string. The numeric fields end at byte 23 and
        // are not touched by this.
        block[SHARED_BYTES - 1] = 0;
        switch (block[0]) {
        case TAG_LETTERS:
            lettersOf[m] = reinterpret_cast<const char *>(block + 20);
            break;
        case TAG_HASH: {
            // The first report of a tick, from whichever machine, creates its entry.
            TickReports &r = pending[a];
            r.hashes[m] = b;
            // The host's report carries the machines it still has: one it
            // no longer has has left.
            if (m == 0) {
                // The host's own bit is set in any case, so a mask that arrived is never 0, the
                // value that means the host's report is still missing. A mask of 0b101 on a joiner
                // that knew 0b111 makes machine 1 count as left.
                r.expected = (uint32_t)bytes::getLE32(block + 20) | 1u;
                noteLeaving(presentMask & ~r.expected);
            }
            break;
        }
        case TAG_FINAL:
            finals[m] = {a, b};
            break;
        default:
            break;
        }
    }
    // Called even when no block came, because a machine leaving can be enough to complete a
    // waiting tick.
    settle();
}

// The machines this machine still has a connection to, itself included.
uint32_t connectedMask()
{
    uint32_t mask = 1u << ownMachine;
    for (int m = 0; m < NETPLAY_MACHINES; m++)
        if (m != ownMachine && NETPLAY_connection(NETPLAY_default(), m))
            mask |= 1u << m;
    return mask;
}

// ---- the match ----

uint32_t scriptClock()
{
    // Handed to the match run as the clock for its scripted pads. It follows the input count and
    // not real time, so the scripts keep pace when --speed raises the input rate.
    return STEPCLOCK_getInputCount() * 2;
}

void onBegin()
{
    // A highlight keeps the match's scene as the game sets it up for the
    // display (kits, players, stadium), which the headless match does not.
    if (opt.highlight)
        BER_setupMatchObjects();
    // The present rates are multiplied, so this must run once per match. At --speed 4 both the
    // step rate and the input rate become four times what the game set.
    if (opt.speed > 1) {
        STEPCLOCK_setStepRate(STEPCLOCK_getStepRate() * opt.speed);
        STEPCLOCK_setInputRate(STEPCLOCK_getInputRate() * opt.speed);
    }
}

// What ends the match early: a desync, or no other machine left.
void checkEvents()
{
    // The flags from the network threads are turned into main-loop state here. Leaving machines
    // come first, because the test for the last other machine below reads presentMask.
    noteLeaving(leftMask.load());
    if (exitCode == EXIT_OK && desynced.load()) {
        say("desync at tick %llu: the session's sync check failed\n", (unsigned long long)lastTick);
        fail(EXIT_DESYNC, "desync");
    }
    // Two ways to be alone: the session said so, or no bit except this machine's is left in
    // presentMask. A desync noted just above keeps its code, since this is skipped once exitCode
    // is set.
    if (exitCode == EXIT_OK && (allLost.load() || (presentMask & ~(1u << ownMachine)) == 0)) {
        say("the last other machine was lost at tick %llu\n", (unsigned long long)lastTick);
        fail(EXIT_LOST, "lost");
    }
    // A session that is already leaving keeps the exit code it has, so a match that ended by
    // itself is not marked as abandoned by an event that arrives late.
    if (exitCode != EXIT_OK && !SESSION_isLeaving())
        SESSION_setExitCode(SESSION_EXIT_ABANDON);
}

// The hook for a finished step. lastTick is set first because messages printed from other places
// name it. The hash is computed at each step for the session's stamp, and its low byte is what the
// stamp carries; the full 64 bits go out at the reporting interval.
void onStep()
{
    const uint64_t tick = currentTick();
    lastTick = tick;
    const uint64_t hash = AI_stateHash();
    op(NETPLAY_OP_STAMP, nullptr, (int)(hash & 0xFF));
    // All machines use the host's interval, so they report the same ticks: with 600 these are 600,
    // 1200, 1800 and so on. A machine with another interval would leave ticks waiting in pending.
    if (opt.hashEvery > 0 && tick % (uint64_t)opt.hashEvery == 0) {
        // The host's report carries the machines it still has.
        const uint32_t mask = ownMachine == 0 ? connectedMask() & presentMask : 0;
        share(TAG_HASH, tick, hash, nullptr, mask);
        takeShared();
    }
    if (opt.stallAt > 0 && tick == (uint64_t)opt.stallAt) {
        say("stalling %ld timer ticks at tick %llu\n", opt.stallTicks, (unsigned long long)tick);
        // Timer ticks become milliseconds: 50 ticks at 100 a second are 500 ms. Sleeping on this
        // thread stops the match's steps but not the network threads, which is the situation the
        // option is there to produce.
        THREAD_sleep((int)(opt.stallTicks * 1000 / TIMER_rate()));
    }
    if (opt.ticks > 0 && tick >= (uint64_t)opt.ticks && !SESSION_isLeaving())
        SESSION_setExitCode(SESSION_EXIT_ABANDON);
    // The match ends at the step it is over on every machine.
    if ((AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER) && !SESSION_isLeaving())
        SESSION_setExitCode(SESSION_EXIT_PLAYED);
    checkEvents();
}

// Reports and events are also handled here, apart from the steps, so a machine whose steps are
// held up still notices that the others have gone and can end the match.
void onPass(int, int)
{
    takeShared();
    checkEvents();
}

// ---- forming the session ----

using Clock = std::chrono::steady_clock;

bool before(Clock::time_point deadline)
{
    return Clock::now() < deadline;
}

// ---- the front end's services ----

std::string narrow(const char16_t *t, int max)
{
    std::string out;
    // Stops at a zero or after max units, whichever comes first. Units below 32 or from 128 up
    // become a question mark, which keeps control characters from a remote name out of the output.
    for (int i = 0; i < max && t[i]; i++)
        out += t[i] < 128 && t[i] >= 32 ? (char)t[i] : '?';
    return out;
}

std::string entryName(const uint8_t *entry)
{
    // 26 units with 25 filled, so the last stays zero even when the name uses the whole field. The
    // entry holds each unit as two bytes, low byte first.
    char16_t name[26] = {};
    for (int i = 0; i < 25; i++)
        name[i] = (char16_t)bytes::getLE16(entry + 2 * i);
    return narrow(name, 25);
}

void printNames(const uint8_t *list, int count)
{
    std::string line;
    for (int i = 0; i < count && i < NETPLAY_MACHINES; i++)
        line += (i ? ", " : "") + entryName(list + i * NETPLAY_ENTRY_BYTES);
    say("names: %s\n", line.c_str());
}

// The own name into the session and the front end's local entry.
void setName()
{
    // The default name contains the port, so openSession stores --port in the configuration before
    // it calls this. With port 2049 the name is "Machine 2049".
    std::string name = opt.name.empty() ? "Machine " + std::to_string((int)CONFIG_getint("NET_PORT")) : opt.name;
    char16_t wide[26] = {};
    for (size_t i = 0; i < name.size() && i < 25; i++)
        wide[i] = (char16_t)(uint8_t)name[i];
    // The name is set first and the own entry read back afterwards, because that entry is what the
    // front end receives as its local player.
    op(NETPLAY_OP_SET_NAME, wide);
    uint8_t entry[NETPLAY_ENTRY_BYTES];
    op(NETPLAY_OP_OWN_ENTRY, entry);
    FENET_service(FENET_OP_SET_LOCAL, entry, 0);
}

// The host brings the machines in with the name exchange until a list of
// all of them has gone out; a joiner takes the lists until one names all.
bool exchangeNames(Clock::time_point deadline)
{
    uint8_t list[NETPLAY_NAMES_TABLE_BYTES];
    for (;;) {
        int count = 0;
        // A list that names fewer machines than --machines does not count and the exchange goes
        // on. A joiner compares with its own option, so it needs the same number as the host to
        // wait for the full list.
        if (NETPLAY_exchangeNames(list, &count) && count >= opt.machines) {
            printNames(list, count);
            return true;
        }
        // A joiner also gives up when the session stops, since no further list can come then. The
        // host is held by the deadline alone.
        if (!before(deadline) || (!opt.host && !op(NETPLAY_OP_IS_RUNNING))) {
            say("netmatch: the names of %d machines did not come in time\n", opt.machines);
            return false;
        }
        THREAD_sleep(2);
    }
}

std::string messageText(uint32_t message)
{
    // The low 16 bits are the machine and the 15 bits above them the kind; the top bit is masked
    // off. A value of 0x80020003 splits into kind 2 and machine 3.
    const int kind = (int)(message >> 16 & 0x7FFF), machine = (int)(message & 0xFFFF);
    uint8_t entry[NETPLAY_ENTRY_BYTES] = {};
    // A number out of range skips the lookup. The entry then stays zero and the name comes out
    // empty.
    if (machine < NETPLAY_MACHINES)
        FENET_service(FENET_OP_GET_ENTRY, entry, machine);
    const std::string name = entryName(entry);
    switch (kind) {
    case FENET_MSG_LEFT: {
        char16_t wideName[26] = {}, text[256];
        // The narrowed name is widened again because the game's text formatter takes 16-bit text.
        // The array was cleared and 25 units at most are written, so it stays terminated.
        for (size_t i = 0; i < name.size() && i < 25; i++)
            wideName[i] = (char16_t)(uint8_t)name[i];
        const WSTR_Arg args[] = {WSTR_txt(wideName)};
        WSTR_format(text, 256, TEXT_get(FENET_TEXT_LEFT), args, 1);
        return narrow(text, 256);
    }
    case FENET_MSG_VERSION: return name + " " + narrow(TEXT_get(FENET_TEXT_VERSION), 200);
    default: return narrow(TEXT_get(FENET_TEXT_PROBLEM), 200);
    }
}

// During the match the session takes the front end's network messages (a
// machine that left, step lost): each is printed as it is taken, and a
// machine that left is one no tick waits for any more.
std::map<uint32_t, int> announced; // message → sync tokens this machine sent with it
std::map<uint32_t, int> taken;     // message → times the session took it

// Stands between the front end and the session: it counts the tokens that carry a message and
// passes the call on unchanged.
int watchedNet(int n, void *buffer, int argument)
{
    if (n == NETPLAY_OP_SEND_TOKEN && ((uint32_t)argument & FENET_MESSAGE))
        announced[(uint32_t)argument]++;
    return NETPLAY_service(n, buffer, argument);
}

int watchedTaken(int *source) { return NETPLAY_takenBlock(NETPLAY_default(), source); }

// Stands between the running match and the front end. The real service is asked first, since its
// answer is the message taken; other services pass straight through.
int watchedFenet(int n, void *buffer, int argument)
{
    const int answer = FENET_service(n, buffer, argument);
    if (n == FENET_OP_TAKE_MESSAGE && answer) {
        const uint32_t m = (uint32_t)answer;
        taken[m]++;
        say("message %08x at tick %llu: %s\n", (unsigned)m, (unsigned long long)lastTick, messageText(m).c_str());
        const int machine = (int)(m & 0xFFFF);
        // With --frontend the session's events go to FENET_onNetEvent and not to onEvent, so this
        // is where leftMask learns of a machine that left. checkEvents then treats it like one
        // reported by an event.
        if ((m >> 16 & 0x7FFF) == FENET_MSG_LEFT && machine < NETPLAY_MACHINES)
            leftMask.fetch_or(1u << machine);
    }
    return answer;
}

// Two tables for two callers: openSession gives this one to the front end, and main() gives the
// next one to the game's session before the match. Both are constants with static lifetime, so
// pointers to them stay valid for the whole run.
const FenetNet watchedFenetNet = {watchedNet, watchedTaken};
const SessionNetOps watchedSessionNet = {NETPLAY_service, watchedFenet};

// After the match: how often each message went out from here, and what is
// left unsent or untaken.
void reportMessages()
{
    for (auto &[m, n] : announced)
        say("announced %08x %d time%s\n", (unsigned)m, n, n == 1 ? "" : "s");
    say("messages left: %d\n", FENET_service(FENET_OP_MESSAGE_COUNT, nullptr, 0));
}

// Before the match: the messages of the exchange go round, as they do in
// the front end's ticks; when the versions differ every machine waits
// (bounded) for that message.
void pumpMessages()
{
    // When the versions agree there is no message to wait for, and the function returns without
    // running a front-end tick.
    const bool expectVersion = !FENET_service(FENET_OP_VERSIONS_MATCH, nullptr, 0);
    say("versions %s\n", expectVersion ? "differ" : "agree");
    if (!expectVersion)
        return;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    bool seen = false;
    // Runs the receive step and the front end's tick by hand, as no game loop is running yet. It
    // ends when the version message was seen, after 20 seconds, or when the session stops.
    while (!seen && before(deadline) && op(NETPLAY_OP_IS_RUNNING)) {
        PADS_service(PADS_OP_RECEIVE, nullptr, 0);
        FENET_service(FENET_OP_TICK, nullptr, 0);
        // Takes messages until the service answers 0. Those of other kinds are printed too, and
        // the queue is emptied even after the version message was found.
        while (const uint32_t m = (uint32_t)FENET_service(FENET_OP_TAKE_MESSAGE, nullptr, 0)) {
            say("message %08x: %s\n", (unsigned)m, messageText(m).c_str());
            seen = seen || (m >> 16 & 0x7FFF) == FENET_MSG_VERSION;
        }
        THREAD_sleep(2);
    }
    if (!seen)
        say("netmatch: the version message did not come\n");
}

// ---- the TCP stream and the serial cable ----

// Over TCP the session's lobby is a listener of the TCP/IP provider: it
// hosts and finds no games; the host's connection takes the first stream
// the listener accepts and the joiner's connects to the host's address.
NetSession tcpNet;
// Set by parseTcpTarget while the arguments are checked, before the lobby is opened. tcpPeer stays
// zero on the host.
int tcpPort = 0;
uint8_t tcpPeer[NET_ADDRESS];

// Answers 1 for whatever stream the provider reports, without looking at its address.
int tcpAcceptStream(NetSession *, const uint8_t *) { return 1; }
int tcpLobbyInit(NetplaySession *) { return 1; }
void tcpLobbyPurge(NetplaySession *) {}
int tcpLobbyOpen(NetplaySession *)
{
    // Opening twice is harmless: a session that has a handle is kept, not reset, so its listener
    // is not lost.
    if (tcpNet.handle)
        return 1;
    tcpNet = NetSession{};
    tcpNet.ops = &TCPIP_sessionops;
    tcpNet.provider = &TCPIP_provider;
    tcpNet.eventcallback = tcpAcceptStream;
    // The host passes its port and the joiner 0. Answers above 0 count as success.
    return TCPIP_sessionopen(&tcpNet, nullptr, TCPIP_provider.guid, opt.host ? tcpPort : 0, nullptr, nullptr) > 0;
}
void tcpLobbyClose(NetplaySession *) { TCPIP_sessionclose(&tcpNet); }
// A TCP link has no game search, so the list stays empty. linkTcp makes the connection itself,
// without host() and join().
int tcpLobbyGames(NetplaySession *, void *) { return 0; }
void tcpLobbyAddress(NetplaySession *, void *) {}
void tcpLobbyServers(NetplaySession *, const void *, int) {}
int tcpLobbyConnection(ConnRec *record, int maxpayload, int flags, NetSession *session)
{
    return CONN_opentcp(session, record, maxpayload, flags);
}
const NetplayLobbyOps tcpLobby = {tcpLobbyInit,    tcpLobbyPurge,   tcpLobbyOpen,    tcpLobbyClose,
                                  tcpLobbyGames,   tcpLobbyAddress, tcpLobbyServers, tcpLobbyConnection};

// [HOST:]PORT into the listening port and the peer's address (the joiner
// needs the host).
bool parseTcpTarget(const std::string &text)
{
    // The last colon separates the port. "gamehost:2048" gives the port 2048 and the host
    // "gamehost"; with "2048" alone the whole text is read as the port.
    const size_t colon = text.rfind(':');
    long port = 0;
    if (!parseInt(text.c_str() + (colon == std::string::npos ? 0 : colon + 1), 1, 65535, &port))
        return false;
    tcpPort = (int)port;
    std::memset(tcpPeer, 0, sizeof tcpPeer);
    // No host name was given. That is enough for the host, which listens, and an error for the
    // joiner, which has nothing to connect to.
    if (colon == std::string::npos || colon == 0)
        return opt.host;
    const std::string hostText = text.substr(0, colon);
    if (hostText.size() >= NET_ADDRESSTEXT)
        return false;
    // The host's answer is true before the name is looked at, so tcpPeer remains all zero there
    // even when HOST was written. The joiner's text must parse into an address.
    return opt.host || UDP_parseaddress(nullptr, hostText.c_str(), tcpPort, tcpPeer) != 0;
}

// A terminal without modem-control lines (a pseudo-terminal) cannot show a
// carrier: while its port is open the carrier counts as present.
int presentCarrier(int, int) { return 1; }
void noDtr(int, int, int) {}
const SerialLineOps linesOfNone = {presentCarrier, noDtr};

bool hasModemLines(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int bits = 0;
    // TIOCMGET reads the modem-control lines and fails on a terminal that has none. The device is
    // opened without blocking, so the test does not wait for a carrier, and with O_NOCTTY so that
    // it does not become this process's controlling terminal.
    const bool lines = fd >= 0 && ioctl(fd, TIOCMGET, &bits) == 0;
    if (fd >= 0)
        ::close(fd);
    return lines;
}

// The cable's device: a terminal that opens for reading and writing.
bool isTerminal(const std::string &path)
{
    if (path.empty() || path.size() >= 200)
        return false;
    // Opened for both directions, so a device this user may only read is refused with the
    // arguments instead of later, when the session opens it. The descriptor is closed again; the
    // session opens the port itself.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool terminal = isatty(fd) != 0;
    ::close(fd);
    return terminal;
}

// The host waits for the joiner's stream, the joiner connects and takes its
// machine index from the host.
bool linkTcp(Clock::time_point deadline)
{
    NetplaySession *s = NETPLAY_default();
    // Tells the session which end it is before a machine record is added. The joiner gets its own
    // index from the host later, and form() reads it once the link stands.
    NETPLAY_setOriginator(s, opt.host ? 1 : 0);
    NETPLAY_setState(s, 3);
    if (opt.host)
        say("netmatch: waiting for the other machine on TCP port %d\n", tcpPort);
    // One other machine is enough, as a TCP link joins two. Each pass adds a record, tries the
    // pending connection and looks at the count again, with the deadline tested first.
    while (op(NETPLAY_OP_ACTIVE_COUNT) < 1) {
        if (!before(deadline)) {
            say("netmatch: no TCP connection was made in time\n");
            return false;
        }
        NetPlayerInfo peer{};
        std::memcpy(peer.address, tcpPeer, NET_ADDRESS); // the host's is zero: listen
        if (!NETPLAY_addMachine(s, &tcpNet, opt.host ? nullptr : &peer)) {
            say("netmatch: no machine record is free\n");
            return false;
        }
        NETPLAY_connectPending(s);
        // The try did not lead to a connection, so the joiner puts the session back into the state
        // set above before it tries again. This lets a joiner be started before its host.
        if (!opt.host && op(NETPLAY_OP_ACTIVE_COUNT) < 1)
            NETPLAY_setState(s, 3);
    }
    say("netmatch: connected over TCP\n");
    return true;
}

// The serial cable or the modem: the session opens the port (and the modem
// calls) and waits for the other end; the handshake then settles which
// machine is 0 (on a cable the larger value sent hosts, here the --host
// machine's; on a modem the caller).
bool linkSerial(Clock::time_point deadline)
{
    NetplaySession *s = NETPLAY_default();
    // The handshake on a cable compares these values: the --host machine sends 2 and the other 1,
    // so the --host machine becomes machine 0. Both ends must not be started with the same role.
    if (opt.link == LINK_SERIAL)
        NETPLAY_setHandshakeValue(s, 1, opt.host ? 2 : 1);
    // Polls the session's state: 2 ends the wait and goes on to the handshake, 0 gives up at once,
    // and other states are waited out until the deadline.
    for (;;) {
        NetplayStats st{};
        NETPLAY_stats(s, &st);
        if (st.state == 2)
            break;
        if (st.state == 0 || !before(deadline)) {
            say("netmatch: the other end of the cable was not heard\n");
            return false;
        }
        THREAD_sleep(10);
    }
    if (op(NETPLAY_OP_HANDSHAKE) != 1) {
        say("netmatch: the handshake over the cable failed\n");
        return false;
    }
    say("netmatch: connected over the %s %s\n", opt.link == LINK_SERIAL ? "serial cable" : "modem on",
        opt.linkTarget.c_str());
    return true;
}

// The order matters. The lobby is set while the session is stopped, the handler before events can
// come, and the device, type, port and name before the connect that uses them.
bool openSession()
{
    if (opt.link == LINK_TCP) {
        // The lobby is taken at the session's start: it starts again.
        op(NETPLAY_OP_STOP);
        NETPLAY_setLobbyOps(NETPLAY_default(), &tcpLobby);
        op(NETPLAY_OP_START);
    }
    if (opt.frontend) {
        FENET_setNet(&watchedFenetNet);
        // One handler is in force. With --frontend the front end receives the events and this
        // program learns of them through messages; otherwise onEvent takes them.
        op(NETPLAY_OP_SET_HANDLER, reinterpret_cast<void *>(FENET_onNetEvent));
    } else
        op(NETPLAY_OP_SET_HANDLER, reinterpret_cast<void *>(onEvent));
    if (opt.link == LINK_SERIAL || opt.link == LINK_MODEM) {
        // Port 1 is the cable's or the modem's device.
        if (!CONFIG_settext("SERIAL_DEVICE_1", opt.linkTarget.c_str())) {
            say("netmatch: the serial device could not be set\n");
            return false;
        }
        op(NETPLAY_OP_SERIAL_PORT, nullptr, 1);
    }
    if (opt.link == LINK_MODEM) {
        CONFIG_setint("NET_MODEM_AT", 1);
        if (!hasModemLines(opt.linkTarget)) {
            say("netmatch: %s has no modem-control lines: its carrier counts as present\n", opt.linkTarget.c_str());
            // Put in place before the connect opens the port. Without it the missing carrier of a
            // pseudo-terminal would look like a call that was not made.
            SERIAL_setlineops(&linesOfNone);
        }
        // The host hands over the number to dial. The joiner hands over null and answers the call.
        op(NETPLAY_OP_MODEM, opt.host ? const_cast<char *>(opt.dial.c_str()) : nullptr, 0);
    }
    op(NETPLAY_OP_SET_TYPE, nullptr,
       opt.link == LINK_SERIAL ? NETPLAY_SERIAL : opt.link == LINK_MODEM ? NETPLAY_MODEM : opt.type);
    if (opt.port)
        CONFIG_setint("NET_PORT", opt.port);
    // The lobby tells the others the name it opens with.
    if (opt.frontend)
        setName();
    // A modem's connect answers 0 while its call goes on.
    if (!op(NETPLAY_OP_CONNECT) && opt.link != LINK_MODEM) {
        if (opt.link == LINK_UDP)
            say("netmatch: the network session could not be opened (port %d)\n", (int)CONFIG_getint("NET_PORT"));
        else
            say("netmatch: the link could not be opened (%s)\n", opt.linkTarget.c_str());
        return false;
    }
    return true;
}

bool host(Clock::time_point deadline)
{
    if (NETPLAY_hostSession(NETPLAY_default()) != 1) {
        say("netmatch: the game could not be hosted\n");
        return false;
    }
    say("netmatch: hosting %s game on port %d for %d machines\n",
        opt.type == NETPLAY_LAN ? "a local-network" : "an Internet", (int)CONFIG_getint("NET_PORT"), opt.machines);
    if (opt.frontend)
        return exchangeNames(deadline);
    // Joining machines are brought in as the loading screens do.
    while (op(NETPLAY_OP_ACTIVE_COUNT) < opt.machines - 1) {
        if (!before(deadline)) {
            say("netmatch: %d of %d machines joined in time\n", op(NETPLAY_OP_ACTIVE_COUNT) + 1, opt.machines);
            return false;
        }
        NETPLAY_releaseMachines(NETPLAY_default());
        NETPLAY_connectPending(NETPLAY_default());
        THREAD_sleep(2);
    }
    return true;
}

bool join(Clock::time_point deadline)
{
    if (!opt.find) {
        // Room for two address texts, of which the first is written; the second stays an empty
        // text because the buffer is cleared. main() limits the address to leave room for a colon,
        // five digits of port and the closing zero.
        char servers[2 * NET_ADDRESSTEXT] = {};
        std::string text = opt.address + ":" + std::to_string(opt.joinPort);
        std::snprintf(servers, NET_ADDRESSTEXT, "%s", text.c_str());
        op(NETPLAY_OP_SERVERS, servers, 0);
    }
    uint8_t list[3460];
    int games = 0;
    // Asks again every 10 ms until at least one game is listed. The join below then takes index 0,
    // the first in the list.
    while ((games = op(NETPLAY_OP_GAME_LIST, list)) < 1) {
        if (!before(deadline)) {
            say("netmatch: no game was found\n");
            return false;
        }
        THREAD_sleep(10);
    }
    if (NETPLAY_joinSession(NETPLAY_default(), 0) != 1) {
        const int answer = NETPLAY_joinResult(NETPLAY_default());
        if (answer == -3)
            say("netmatch: the host refused the join: refused (-3)\n");
        else
            say("netmatch: the game could not be joined (%d)\n", answer);
        return false;
    }
    return opt.frontend ? exchangeNames(deadline) : true;
}

// Waits (bounded) until the host has every other machine's letters.
bool collectLetters(Clock::time_point deadline)
{
    // lettersOf is keyed by machine, so letters that arrive twice from one machine count once.
    // With three machines the loop needs two entries, as the host's own letters come from its
    // options.
    while ((int)lettersOf.size() < machineCount - 1) {
        if (!before(deadline) || !op(NETPLAY_OP_IS_RUNNING)) {
            say("netmatch: the controllers of %d machines did not arrive\n", machineCount - 1 - (int)lettersOf.size());
            return false;
        }
        uint8_t block[SHARED_BYTES] = {};
        if (op(NETPLAY_OP_TAKE_SHARED, block, (int)sizeof block)) {
            block[SHARED_BYTES - 1] = 0;
            // Machine 0 is the host itself and is not accepted as a sender here. Blocks with
            // another tag are taken out of the queue and dropped.
            if (block[0] == TAG_LETTERS && block[1] > 0 && block[1] < NETPLAY_MACHINES)
                lettersOf[block[1]] = reinterpret_cast<const char *>(block + 20);
        } else {
            THREAD_sleep(1);
        }
    }
    return true;
}

bool validLetters(const std::string &l)
{
    // No letters at all is valid and means a machine without controllers, one that merely takes
    // part in the match.
    if (l.size() > PADS_LOCAL_POSITIONS)
        return false;
    for (char c : l)
        if (c != 'h' && c != 'a')
            return false;
    return true;
}

// Every machine's controllers in machine order, the same on every machine.
void claimControllers(const StartBlock &b)
{
    // The order of the claims is part of what must be equal on all machines, so it follows the
    // start block and not the order of arrival. Letters "ha" of machine 1 claim position 0 for
    // side 0 and position 1 for side 1.
    for (int m = 0; m < b.machines; m++) {
        const std::string letters = b.letters[m];
        for (size_t c = 0; c < letters.size(); c++)
            PADS_claimMachine(m, letters[c] == 'h' ? 0 : 1, (int)c);
    }
}

// Brings the machines from separate processes to the same starting point: link, machine number,
// barrier, then the letters to the host and the start block back. One deadline covers linking and
// the collection of letters. Whatever fails is answered with EXIT_NO_SESSION, the reason usually
// printed where it was found.
int form(StartBlock *start)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(opt.timeout);
    if (!openSession())
        return EXIT_NO_SESSION;
    const bool linked = opt.link == LINK_TCP                               ? linkTcp(deadline)
                        : opt.link == LINK_SERIAL || opt.link == LINK_MODEM ? linkSerial(deadline)
                        : opt.host                ? host(deadline)
                                                  : join(deadline);
    if (!linked)
        return EXIT_NO_SESSION;
    // Known once the link stands and needed from here on: share() writes it into each block and
    // the masks leave it out.
    ownMachine = op(NETPLAY_OP_MACHINE);
    op(NETPLAY_OP_BARRIER);
    const std::string build = buildId();
    uint8_t raw[START_BYTES] = {};
    if (opt.host) {
        machineCount = opt.machines;
        // The letters must be in before the start block is built, since the block carries
        // everybody's.
        if (!collectLetters(deadline))
            return EXIT_NO_SESSION;
        StartBlock &b = *start;
        // Cleared, so a machine without letters has an empty text and no leftover bytes are sent.
        b = StartBlock{};
        b.seed = opt.seed;
        b.home = opt.home;
        b.away = opt.away;
        // Taken from the current settings, so the joiners get an actual length even when --half
        // was not given and opt.half is 0.
        b.half = OPTIONS_getHalfMinutes(OPTIONS_getCurrent());
        b.machines = opt.machines;
        b.hashEvery = (uint32_t)opt.hashEvery;
        b.ticks = (uint32_t)opt.ticks;
        std::snprintf(b.letters[0], LETTERS, "%s", opt.controllers.c_str());
        for (auto &[m, l] : lettersOf)
            if (m < opt.machines)
                std::snprintf(b.letters[m], LETTERS, "%s", l.c_str());
        b.options = *OPTIONS_getCurrent();
        std::snprintf(b.build, BUILD_ID, "%s", build.c_str());
        writeStart(b, raw);
        if (!op(NETPLAY_OP_BROADCAST, raw, START_BYTES)) {
            say("netmatch: the start block could not be sent\n");
            return EXIT_NO_SESSION;
        }
    } else {
        // Sent before waiting for the start block. The host broadcasts nothing until it has these
        // letters, so in the other order both sides would wait for each other.
        share(TAG_LETTERS, 0, 0, opt.controllers.c_str());
        if (!op(NETPLAY_OP_WAIT_BROADCAST, raw, START_BYTES) || !readStart(raw, start)) {
            say("netmatch: no start block came from the host\n");
            return EXIT_NO_SESSION;
        }
        machineCount = start->machines;
        // The host's bounds hold for every machine.
        opt.hashEvery = (int)std::min<uint32_t>(start->hashEvery, 1000000000u);
        opt.ticks = (long)std::min<uint32_t>(start->ticks, 1000000000u);
        // Machines that compute different results cannot stay in step, so a different program
        // image is refused before anything is set up from the block.
        if (build != start->build) {
            say("netmatch: the host runs another build (%s, this is %s)\n", start->build, build.c_str());
            return EXIT_NO_SESSION;
        }
        // Checked on a copy, so start->options keeps what the host sent even if the check adjusts
        // the record it is given.
        GameOptions check = start->options;
        if (OPTIONS_validate(&check) != 0) {
            say("netmatch: the host's settings are not valid here\n");
            return EXIT_NO_SESSION;
        }
        // The host's letters pass the same test as this machine's own options, because
        // claimControllers turns their number and values into pad positions and sides.
        for (auto &l : start->letters)
            if (!validLetters(l)) {
                say("netmatch: the host's controller letters are not valid\n");
                return EXIT_NO_SESSION;
            }
        // The joiner was started with its own teams and settings, which are replaced here by the
        // host's. The host needs no such call: the block was made from its own options.
        if (!MATCHRUN_setupMatch(start->home, start->away, start->half, &start->options))
            return EXIT_NO_SESSION;
    }
    // Three machines give 0b111. This comes before the match, as checkEvents reads a mask without
    // other machines as the loss of them all.
    for (int m = 0; m < machineCount; m++)
        presentMask |= 1u << m;
    if (opt.frontend) {
        FENET_service(FENET_OP_EXCHANGE, nullptr, 0);
        say("shared seed %u\n", FENET_sharedSeed());
        pumpMessages();
    }
    claimControllers(*start);
    say("netmatch: machine %d of %d, seed %u, controllers \"%s\"\n", ownMachine, machineCount, start->seed,
        start->letters[ownMachine]);
    // The second barrier: nobody goes on to the match until all have set it up and claimed the
    // controllers.
    op(NETPLAY_OP_BARRIER);
    return EXIT_OK;
}

// After the match: every machine's final report, waited for (bounded).
void finish(const MatchRunFigures &m)
{
    share(TAG_FINAL, m.steps, m.hash);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(15);
    for (;;) {
        takeShared();
        noteLeaving(leftMask.load());
        uint32_t have = 0;
        for (auto &[machine, f] : finals)
            have |= 1u << machine;
        // Ends when each machine still present has sent its final report and no tick is left open,
        // or when time or the session runs out. The mask is read anew on each pass, so a machine
        // that leaves now shortens the wait.
        if (((have & presentMask) == presentMask && pending.empty()) || !before(deadline) ||
            !op(NETPLAY_OP_IS_RUNNING))
            break;
        THREAD_sleep(2);
    }
    std::string result = MATCHRUN_teamName(0) + " " + std::to_string(m.team[0].goals) + " - " +
                         std::to_string(m.team[1].goals) + " " + MATCHRUN_teamName(1);
    if (m.shootout)
        result += " (" + std::to_string(m.shootoutGoals[0]) + " - " + std::to_string(m.shootoutGoals[1]) +
                  " on penalties)";
    if (!m.finished)
        result += " (stopped at tick " + std::to_string(m.steps) + ")";
    say("result: %s\n", result.c_str());
    int agree = 0;
    uint32_t missing = presentMask;
    for (auto &[machine, f] : finals) {
        if (!(presentMask & (1u << machine)))
            continue;
        missing &= ~(1u << machine);
        // Equal hashes are not enough; the step counts must match too, so a machine that stopped a
        // step earlier is counted as disagreeing.
        agree += f.first == m.steps && f.second == m.hash;
    }
    const int present = __builtin_popcount(presentMask);
    say("final hash %016llx %d/%d agree\n", (unsigned long long)m.hash, agree, present);
    // A machine that is present but sent nothing also lowers the count, so silence ends as a
    // desync. The lines below tell the two cases apart: those in finals show their values, those
    // left in missing are named.
    if (agree != present) {
        for (auto &[machine, f] : finals)
            say("machine %d: %llu ticks, final hash %016llx\n", machine, (unsigned long long)f.first,
                (unsigned long long)f.second);
        for (int machine = 0; machine < NETPLAY_MACHINES; machine++)
            if (missing & (1u << machine))
                say("machine %d sent no final hash\n", machine);
        say("desync at the end of the match\n");
        fail(EXIT_DESYNC, "desync");
    }
}

// ---- a highlight file between the machines ----

// What the highlight load sent or received whole: its size and checksums.
int highlightBytes = 0;
uint32_t highlightSum = 0, highlightStored = 0;

void noteHighlight(const void *buffer, int length)
{
    // The length picks the highlight file out of the other blocks that pass through the same
    // service. If several match, the last one is kept.
    if (!buffer || length != HILITE_FILE_BYTES)
        return;
    const auto *image = static_cast<const uint8_t *>(buffer);
    highlightBytes = length;
    highlightSum = HILITE_checksum(image);
    // The sum stored in the file, beside the one computed from its bytes a line earlier. Printing
    // both shows whether the file arrived as it was written.
    highlightStored = bytes::getLE32(image + HILITE_CHECK_AT);
}

int watchedHighlightNet(int n, void *buffer, int argument)
{
    const int answer = NETPLAY_service(n, buffer, argument);
    // On the sending side the buffer is full whatever the answer is. On the receiving side it
    // holds the file only after the wait succeeded.
    if ((n == NETPLAY_OP_BROADCAST || (n == NETPLAY_OP_WAIT_BROADCAST && answer)))
        noteHighlight(buffer, argument);
    return answer;
}

// At the end of the match, while its replay is still there, the host keeps
// it as a highlight file.
void saveHighlight()
{
    // One machine writes the file and the others receive it in exchangeHighlight. After a failure
    // nothing is saved, and main() skips the exchange as well.
    if (!opt.highlight || ownMachine != 0 || exitCode != EXIT_OK)
        return;
    uint8_t header[HILITE_HEADER_BYTES] = {};
    bytes::putLE16(header + 108, (uint16_t)opt.home);
    bytes::putLE16(header + 110, (uint16_t)opt.away);
    bytes::putLE32(header + HILITE_MAGIC_AT, HILITE_MAGIC);
    char name[64];
    HILITE_fileName(name, sizeof name, opt.highlight);
    say("highlight: saved in slot %d (%d)\n", opt.highlight, HILITE_save(header, name));
}

// Every machine loads the highlight, the file travelling from the host to
// the others.
void exchangeHighlight()
{
    // The watching service is in place for this one load and is taken out again straight after it,
    // so later calls do not pass through it.
    HILITE_setNetService(watchedHighlightNet);
    const int loaded = HILITE_load(opt.highlight);
    HILITE_setNetService(nullptr);
    say("highlight: %d bytes, checksum %08x (file's %08x), loaded (%d)\n", highlightBytes, (unsigned)highlightSum,
        (unsigned)highlightStored, loaded);
    // Just 1 counts as loaded; other answers end the program with status 5, unless an earlier
    // failure is recorded already.
    if (loaded != 1)
        fail(EXIT_HIGHLIGHT, "highlight");
}

} // namespace

int main(int argc, char **argv)
{
    opt.game = MATCHRUN_defaultGame(argv[0]);
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        long v = 0;
        // Takes the option's value and steps over it, so it may be called once per option. A
        // missing or bad value ends the program right here, and callers need no test of the
        // result.
        auto number = [&](long low, long high) {
            if (!more || !parseInt(argv[++i], low, high, &v)) {
                std::fprintf(stderr, "netmatch: %s needs a number %ld..%ld\n", a.c_str(), low, high);
                std::exit(EXIT_USAGE);
            }
            return v;
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--host") {
            opt.host = true;
        } else if (a == "--join" && (!more || argv[i + 1][0] == '-')) {
            opt.join = true; // the address comes with --link
        } else if (a == "--join" && more) {
            opt.join = true;
            std::string text = argv[++i];
            // The last colon starts the port. After the number has been read the text is cut
            // there, so opt.address holds the address alone.
            const size_t colon = text.rfind(':');
            if (colon != std::string::npos) {
                long port = 0;
                if (!parseInt(text.c_str() + colon + 1, 1, 65535, &port)) {
                    std::fprintf(stderr, "netmatch: --join takes ADDR or ADDR:PORT\n");
                    return EXIT_USAGE;
                }
                opt.joinPort = (int)port;
                text.resize(colon);
            }
            if (text.empty() || text.size() >= NET_ADDRESSTEXT - 8) {
                std::fprintf(stderr, "netmatch: --join takes ADDR or ADDR:PORT\n");
                return EXIT_USAGE;
            }
            opt.address = text;
        } else if (a == "--link" && more) {
            const std::string kind = argv[++i];
            // Every kind but udp takes a second value, the port or device, which is why the test
            // below looks one argument further.
            const bool target = kind != "udp";
            if ((kind != "udp" && kind != "tcp" && kind != "serial" && kind != "modem") ||
                (target && i + 1 >= argc)) {
                std::fprintf(stderr, "netmatch: --link takes udp, tcp [HOST:]PORT, serial DEV or modem DEV\n");
                return EXIT_USAGE;
            }
            opt.link = kind == "tcp" ? LINK_TCP : kind == "serial" ? LINK_SERIAL : kind == "modem" ? LINK_MODEM : LINK_UDP;
            if (target)
                opt.linkTarget = argv[++i];
        } else if (a == "--dial" && more) {
            opt.dial = argv[++i];
            if (opt.dial.empty() || opt.dial.size() > 40 || opt.dial.find_first_not_of("0123456789*#,W") != std::string::npos) {
                std::fprintf(stderr, "netmatch: --dial takes a telephone number (digits, * # , W; at most 40)\n");
                return EXIT_USAGE;
            }
        } else if (a == "--find") {
            opt.join = opt.find = true;
        } else if (a == "--type" && more) {
            const std::string t = argv[++i];
            if (t != "lan" && t != "internet") {
                std::fprintf(stderr, "netmatch: --type takes lan or internet\n");
                return EXIT_USAGE;
            }
            opt.type = t == "lan" ? NETPLAY_LAN : NETPLAY_INTERNET;
            opt.typeGiven = true;
        } else if (a == "--machines") {
            opt.machines = (int)number(2, NETPLAY_MACHINES);
        } else if (a == "--port") {
            opt.port = (int)number(1, 65535);
        } else if (a == "--seed") {
            opt.seed = (uint32_t)number(0, 0xFFFFFFFFL);
        } else if (a == "--home") {
            opt.home = (int)number(1, 0xFFFF);
        } else if (a == "--away") {
            opt.away = (int)number(1, 0xFFFF);
        } else if (a == "--half") {
            opt.half = (int)number(1, OPTIONS_MAX_HALF_MINUTES);
        } else if (a == "--controllers" && more) {
            opt.controllers = argv[++i];
            if (!validLetters(opt.controllers)) {
                std::fprintf(stderr, "netmatch: --controllers takes at most 4 of the letters h and a\n");
                return EXIT_USAGE;
            }
        } else if (a == "--hash-every") {
            opt.hashEvery = (int)number(1, 1000000000);
        } else if (a == "--ticks") {
            opt.ticks = number(1, 1000000000);
        } else if (a == "--rate") {
            opt.rate = (int)number(10, 1000);
        } else if (a == "--speed") {
            opt.speed = (int)number(1, 20);
        } else if (a == "--faults" && more) {
            opt.faults = argv[++i];
        } else if (a == "--stall-at") {
            opt.stallAt = number(1, 1000000000);
        } else if (a == "--stall-ticks") {
            opt.stallTicks = number(0, 10000000);
        } else if (a == "--timeout") {
            opt.timeout = (int)number(1, 3600);
        } else if (a == "--loopback") {
            opt.loopback = true;
        } else if (a == "--game" && more) {
            opt.game = argv[++i];
        } else if (a == "--frontend") {
            opt.frontend = true;
        } else if (a == "--highlight") {
            opt.highlight = (int)number(1, HILITE_SLOTS - 1);
        } else if (a == "--name" && more) {
            opt.name = argv[++i];
        } else {
            std::fprintf(stderr, "netmatch: unknown argument %s\n", a.c_str());
            usage(stderr);
            return EXIT_USAGE;
        }
    }
    // Equal means both roles or neither, and both are refused. --find sets join as well, so it
    // counts as a role here.
    if (opt.host == opt.join) {
        std::fprintf(stderr, "netmatch: give --host, or --join ADDR[:PORT], or --find\n");
        return EXIT_USAGE;
    }
    if (opt.link != LINK_UDP) {
        // These options belong to the UDP session and would have no effect on a two-ended link.
        // The machine count is compared with its default, so "--machines 2" passes.
        if (opt.find || !opt.address.empty() || opt.machines != 2 || opt.typeGiven || !opt.faults.empty()) {
            std::fprintf(stderr, "netmatch: a TCP, serial or modem link joins two machines: give --host or --join with\n"
                                 "no address, and no --find, --machines, --type or --faults\n");
            return EXIT_USAGE;
        }
        if (opt.link == LINK_TCP && !parseTcpTarget(opt.linkTarget)) {
            std::fprintf(stderr, "netmatch: --link tcp takes [HOST:]PORT (the joiner: HOST:PORT)\n");
            return EXIT_USAGE;
        }
        if ((opt.link == LINK_SERIAL || opt.link == LINK_MODEM) && !isTerminal(opt.linkTarget)) {
            std::fprintf(stderr, "netmatch: --link: %s is not a terminal device this user can open\n",
                         opt.linkTarget.c_str());
            return EXIT_USAGE;
        }
    } else if (opt.join && !opt.find && opt.address.empty()) {
        std::fprintf(stderr, "netmatch: --join takes ADDR[:PORT]\n");
        return EXIT_USAGE;
    }
    // The search works by broadcast on the local network, so --find changes the default type. A
    // type given on the command line is kept.
    if (opt.find && !opt.typeGiven)
        opt.type = NETPLAY_LAN;
    if (opt.host && opt.type == NETPLAY_INTERNET && opt.machines > 2) {
        std::fprintf(stderr, "netmatch: an Internet game has two machines; use --type lan for more\n");
        return EXIT_USAGE;
    }
    SOCKET_faults faults{};
    if (!opt.faults.empty() && !SOCKET_parsefaults(opt.faults.c_str(), &faults)) {
        std::fprintf(stderr, "netmatch: --faults takes drop=P,dup=P,reorder=P,delay=P,truncate=P,delayms=N\n");
        return EXIT_USAGE;
    }

    MatchRunSetup setup;
    setup.home = opt.home;
    setup.away = opt.away;
    setup.half = opt.half;
    setup.scripted = true;
    setup.scriptedPads = (int)opt.controllers.size();
    setup.scriptClock = scriptClock;
    setup.game = opt.game;
    setup.timerRate = opt.rate;
    setup.tool = "netmatch";
    // Comes before the first use of the configuration and the session below, and after all
    // argument checks, so a typing error is reported without loading the game.
    if (!MATCHRUN_start(setup))
        return EXIT_USAGE;
    // Read before openSession stores --port under the same setting. A joiner with a port of its
    // own thus still looks for the host on the configured port.
    if (!opt.joinPort)
        opt.joinPort = (int)CONFIG_getint("NET_PORT");
    if (opt.loopback) {
        // The providers are asked at the session's start: it starts again.
        CONFIG_setint("NET_LOOPBACK_ADDRESS", 1);
        op(NETPLAY_OP_STOP);
        op(NETPLAY_OP_START);
    }
    if (!opt.faults.empty())
        SOCKET_setdefaultfaults(&faults, opt.seed ^ (uint32_t)opt.port);

    StartBlock start{};
    int code = form(&start);
    if (code == EXIT_OK) {
        // Every machine's scripts play differently.
        MATCHRUN_setScriptSalt(start.seed * 7919u + (uint32_t)ownMachine * 1237u);
        if (opt.frontend)
            SESSION_setNetOps(&watchedSessionNet);
        MatchRunFigures m{};
        m.number = 1;
        m.seed = start.seed;
        // onBegin prepares the match, onStep and onPass do the comparing, and saveHighlight runs
        // while the replay still exists. The call returns when one of the hooks, or the game, has
        // ended the match.
        MATCHRUN_play(m, MatchRunHooks{onBegin, onStep, onPass, saveHighlight});
        // Catches an event that came in after the last hook ran, so a late loss or desync still
        // decides the exit status.
        checkEvents();
        if (exitCode == EXIT_OK)
            finish(m);
        if (exitCode == EXIT_OK)
            op(NETPLAY_OP_BARRIER);
        if (exitCode == EXIT_OK && opt.highlight)
            exchangeHighlight();
        code = exitCode;
        if (opt.frontend)
            reportMessages();
    }
    // Reached when forming failed too, so a half-made session is closed before the program ends.
    op(NETPLAY_OP_CLOSE);
    return code;
}
