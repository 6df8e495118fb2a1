// mmclient: the match-up client's side of the launcher channel, from the
// command line. Posts a launch or a stop to a running game, or shows the
// channel; with --wait it keeps its heartbeat moving until the game posts
// the result, and prints it.
#include "netplay/mmlaunch.h"
#include "pc/shmchan.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mmclient [--channel NAME] launch|stop|status [--wait] [--no-heartbeat] [--timeout S]\n"
                 "\n"
                 "The match-up client's side of a running game's launcher channel (shared memory of\n"
                 "1,056 bytes named NAME, default /kavo2002: the game's setting MATCHUP_CHANNEL).\n"
                 "  launch   asks the game for a launch (command 1): it opens its loading page and\n"
                 "           connects the players of the match-up settings; the result (19) comes\n"
                 "           when the launched match is over\n"
                 "  stop     asks the game to stop the launched match (command 2; result 35)\n"
                 "  status   prints the channel's words\n"
                 "Options:\n"
                 "  --wait          after posting, wait for the result and print \"result N\"; the\n"
                 "                  heartbeat moves every 500 ms meanwhile\n"
                 "  --no-heartbeat  keep the heartbeat still while waiting (the game drops a result\n"
                 "                  whose client's heartbeat stood still for 5 seconds)\n"
                 "  --timeout S     wait at most S seconds (default 600)\n"
                 "Exit status: 0 done, 1 no result in time, or the game closed the channel or ended\n"
                 "(its process gone) before its result, 2 no game has the channel or bad arguments.\n");
}

uint32_t get(const ShmChannel &c, int at) { return SHMCHAN_load(&c, at); }

void status(const ShmChannel &c)
{
    std::printf("channel %s: open %u, state %u, heartbeat %u, waiting %u, polls %u, command %u, result %u, "
                "argument %u\n",
                c.name, get(c, MMLAUNCH_CH_OPEN), get(c, MMLAUNCH_CH_STATE), get(c, MMLAUNCH_CH_HEARTBEAT),
                get(c, MMLAUNCH_CH_WAITING), get(c, MMLAUNCH_CH_COUNTER), get(c, MMLAUNCH_CH_COMMAND),
                get(c, MMLAUNCH_CH_RESULT_WORD), get(c, MMLAUNCH_CH_ARGUMENT));
}

} // namespace

// Runs in a fixed order: the arguments are parsed, the channel is opened, the command is posted,
// and with --wait the channel is polled until something ends the wait. The early returns after the
// open close the channel first.
int main(int argc, char **argv)
{
    std::string name = "/kavo2002", command;
    bool wait = false, heartbeat = true;
    int timeout = 600;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--channel" && i + 1 < argc) {
            name = argv[++i];
        } else if (a == "--wait") {
            wait = true;
        } else if (a == "--no-heartbeat") {
            heartbeat = false;
        } else if (a == "--timeout" && i + 1 < argc) {
            timeout = std::atoi(argv[++i]);
            // atoi answers 0 for text that holds no number, so "--timeout abc" is refused here
            // together with zero and negative values.
            if (timeout <= 0) {
                usage(stderr);
                return 2;
            }
        } else if ((a == "launch" || a == "stop" || a == "status") && command.empty()) {
            command = a;
        } else {
            usage(stderr);
            return 2;
        }
    }
    if (command.empty()) {
        usage(stderr);
        return 2;
    }
    ShmChannel c;
    if (!SHMCHAN_open(&c, name.c_str(), MMLAUNCH_CHANNEL_BYTES)) {
        std::fprintf(stderr, "mmclient: no game has the channel %s\n", name.c_str());
        return 2;
    }
    // Handled before the open word is tested, so status also shows a channel that has been closed,
    // as "open 0".
    if (command == "status") {
        status(c);
        SHMCHAN_close(&c);
        return 0;
    }
    if (!get(c, MMLAUNCH_CH_OPEN)) {
        std::fprintf(stderr, "mmclient: the channel %s is closed\n", name.c_str());
        SHMCHAN_close(&c);
        return 2;
    }
    // The command and its argument first, the state last: the game sees
    // the state only with them.
    SHMCHAN_store(&c, MMLAUNCH_CH_WAITING, wait ? 1 : 0);
    SHMCHAN_store(&c, MMLAUNCH_CH_COMMAND, command == "launch" ? MMLAUNCH_CMD_LAUNCH : MMLAUNCH_CMD_STOP);
    SHMCHAN_store(&c, MMLAUNCH_CH_ARGUMENT, 0);
    SHMCHAN_store(&c, MMLAUNCH_CH_STATE, MMLAUNCH_CH_POSTED);
    std::printf("mmclient: %s posted on %s\n", command.c_str(), name.c_str());
    std::fflush(stdout);
    if (!wait) {
        SHMCHAN_close(&c);
        return 0;
    }
    // The steady clock keeps the limit correct when the system's time is changed during the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
    // Counting goes on from the word's present value, so the first store already changes it: a
    // heartbeat of 7 becomes 8, then 9. Starting from a fixed number could store the value that is
    // there already, which looks like a heartbeat standing still.
    uint32_t beat = get(c, MMLAUNCH_CH_HEARTBEAT);
    // Stays 1 on each way out of the loop except a result that was read.
    int code = 1;
    while (std::chrono::steady_clock::now() < end) {
        const uint32_t state = get(c, MMLAUNCH_CH_STATE);
        // Tested before the open word and the owner, so a result already posted when this pass
        // reads the state is still printed if the game has closed the channel or ended since. The
        // result word is read before the state goes back to idle, which gives the channel up for
        // the next post.
        if (state == MMLAUNCH_CH_RESULT) {
            std::printf("result %u\n", get(c, MMLAUNCH_CH_RESULT_WORD));
            SHMCHAN_store(&c, MMLAUNCH_CH_WAITING, 0);
            SHMCHAN_store(&c, MMLAUNCH_CH_STATE, MMLAUNCH_CH_IDLE);
            code = 0;
            break;
        }
        if (!get(c, MMLAUNCH_CH_OPEN)) {
            std::printf("mmclient: the game closed the channel before its result\n");
            break;
        }
        // A game that died (killed, or stopped on a fault) leaves the
        // channel open behind it, but its lock goes with its process.
        if (!SHMCHAN_isowned(name.c_str())) {
            std::printf("mmclient: the game has ended without a result\n");
            break;
        }
        // Idle without a result seen here means the post was withdrawn. With --no-heartbeat that
        // is no reason to leave: the loop goes on until the time is up, the channel closes or the
        // game ends.
        if (state == MMLAUNCH_CH_IDLE && heartbeat) {
            std::printf("mmclient: the game dropped the result\n");
            break;
        }
        if (heartbeat)
            SHMCHAN_store(&c, MMLAUNCH_CH_HEARTBEAT, ++beat);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    // A break with time left has printed its own reason, so this line is for a wait that ran to
    // its end.
    if (code && std::chrono::steady_clock::now() >= end)
        std::printf("mmclient: no result within %d seconds\n", timeout);
    std::fflush(stdout);
    SHMCHAN_close(&c);
    return code;
}
