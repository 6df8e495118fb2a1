// ptyrelay: a null-modem cable between two processes, made of two
// pseudo-terminals whose masters this program joins, for the serial-cable
// tests of netmatch. It writes the two terminals' paths to a file (one a
// line, the file renamed into place when both are there), copies the bytes
// between them, damaging or losing bytes on request from a seeded
// generator, and ends on SIGTERM or SIGINT or after a time limit, saying how
// many bytes it damaged and lost.
#include "tests/pc/pty.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <termios.h>

namespace {

volatile std::sig_atomic_t stopNow = 0;

void onSignal(int) { stopNow = 1; }

void usage(FILE *to)
{
    std::fprintf(to, "usage: ptyrelay [--damage PPM] [--drop PPM] [--seed N] [--seconds S] PATHFILE\n"
                     "\n"
                     "Makes two pseudo-terminals joined like a null-modem cable, writes their paths\n"
                     "to PATHFILE (one a line) and relays the bytes between them until SIGTERM or\n"
                     "SIGINT, or for at most S seconds (default 300). --damage and --drop spoil or\n"
                     "lose that many bytes in a million (a seeded choice, --seed, default 1). On the\n"
                     "way out prints \"damaged N dropped M\".\n");
}

bool number(const char *text, long low, long high, long *out)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high)
        return false;
    *out = v;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    long damage = 0, drop = 0, seed = 1, seconds = 300;
    std::string pathFile;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        long *target = a == "--damage" ? &damage : a == "--drop" ? &drop : a == "--seed" ? &seed
                     : a == "--seconds"                                             ? &seconds
                                                                                    : nullptr;
        if (a == "--help") {
            usage(stdout);
            return 0;
        }
        if (target) {
            if (!more || !number(argv[++i], 0, a == "--seed" ? 0xFFFFFFFFL : 1000000, target)) {
                std::fprintf(stderr, "ptyrelay: %s needs a number\n", a.c_str());
                return 1;
            }
        } else if (pathFile.empty() && a[0] != '-') {
            pathFile = a;
        } else {
            usage(stderr);
            return 1;
        }
    }
    if (pathFile.empty()) {
        usage(stderr);
        return 1;
    }
    ptytest::Pty end[2];
    for (ptytest::Pty &p : end) {
        if (!p.open()) {
            std::perror("ptyrelay: openpty");
            return 1;
        }
        // Raw from the start: a terminal not yet opened by its program
        // must not echo what the other end sends back down the cable.
        termios t{};
        if (tcgetattr(p.slave, &t) == 0) {
            cfmakeraw(&t);
            tcsetattr(p.slave, TCSANOW, &t);
        }
    }
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    const std::string partial = pathFile + ".part";
    FILE *f = std::fopen(partial.c_str(), "w");
    if (!f || std::fprintf(f, "%s\n%s\n", end[0].path.c_str(), end[1].path.c_str()) < 0 || std::fclose(f) != 0 ||
        std::rename(partial.c_str(), pathFile.c_str()) != 0) {
        std::perror("ptyrelay: the path file");
        return 1;
    }
    uint64_t damaged = 0, dropped = 0;
    {
        ptytest::Relay relay(end[0].master, end[1].master, (int)damage, (int)drop, (uint32_t)seed);
        const time_t until = std::time(nullptr) + seconds;
        while (!stopNow && std::time(nullptr) < until)
            usleep(20000);
        damaged = relay.damaged();
        dropped = relay.dropped();
    }
    std::printf("damaged %llu dropped %llu\n", (unsigned long long)damaged, (unsigned long long)dropped);
    return 0;
}
