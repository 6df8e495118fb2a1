// ptyrelay: a null-modem cable between two processes, made of two
// pseudo-terminals whose masters this program joins, for the serial-cable
// tests of netmatch. It writes the two terminals' paths to a file (one a
// line, the file renamed into place when both are there), copies the bytes
// between them, damaging or losing bytes on request from a seeded
// generator, and ends on SIGTERM or SIGINT or after a time limit, saying how
// many bytes it damaged and lost. With --modems each terminal has a Hayes
// modem on its far side instead of the cable, and the two modems call each
// other over a telephone line of their own.
#include "tests/pc/pty.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <termios.h>

namespace {

volatile std::sig_atomic_t stopNow = 0;

using Clock = std::chrono::steady_clock;

// Two Hayes modems on the masters, joined by a line. In command mode a modem
// echoes (until "ATE0"), answers every command line with OK, and keeps
// "ATS0=1" (answer) and "ATD..." (dial) in mind: once one dials while the
// other answers, the answerer says RING and both say CONNECT 115200 and go
// to data mode, where what one is sent the other receives. "+++" followed
// by a second of silence takes a modem back to command mode (OK) and the
// other says NO CARRIER.
class ModemPair {
public:
    ModemPair(int a, int b, int damagePerMillion, int dropPerMillion, uint32_t seed)
        : noise_(damagePerMillion, dropPerMillion, seed)
    {
        side_[0].fd = a;
        side_[1].fd = b;
        thread_ = std::thread([this] { run(); });
    }
    ~ModemPair()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    uint64_t damaged() const { return noise_.damaged(); }
    uint64_t dropped() const { return noise_.dropped(); }
    // Every command line each modem was given, after the thread stopped.
    void printLines()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        for (int i = 0; i < 2; i++)
            for (const std::string &l : side_[i].lines)
                std::printf("modem %d: %s\n", i, l.c_str());
    }

private:
    struct Side {
        std::vector<std::string> lines;
        int fd = -1;
        bool echo = true, answering = false, dialling = false, data = false;
        std::string line, out, tail;
        Clock::time_point plusAt{};
    };
    void connect()
    {
        Side &dialler = side_[0].dialling ? side_[0] : side_[1];
        Side &answerer = side_[0].dialling ? side_[1] : side_[0];
        answerer.out += "\r\nRING\r\n\r\nCONNECT 115200\r\n";
        dialler.out += "\r\nCONNECT 115200\r\n";
        for (Side &s : side_) {
            s.data = true;
            s.dialling = s.answering = false;
            s.tail.clear();
        }
    }
    void command(int i)
    {
        Side &s = side_[i];
        std::string l = s.line;
        s.line.clear();
        while (l.rfind("+++", 0) == 0)
            l.erase(0, 3);
        if (l.empty())
            return;
        if (s.lines.size() < 100)
            s.lines.push_back(l);
        if (l.rfind("ATD", 0) == 0) {
            s.dialling = true;
            if (side_[1 - i].answering)
                connect();
            return;
        }
        if (l == "ATE0")
            s.echo = false;
        if (l == "ATE1")
            s.echo = true;
        if (l.rfind("ATH", 0) == 0 || l.rfind("ATZ", 0) == 0)
            s.answering = s.dialling = false;
        s.out += "\r\nOK\r\n";
        if (l == "ATS0=1") {
            s.answering = true;
            if (side_[1 - i].dialling)
                connect();
        }
    }
    void run()
    {
        while (!stop_) {
            pollfd f[2];
            for (int i = 0; i < 2; i++)
                f[i] = {side_[i].fd, (short)(POLLIN | (side_[i].out.empty() ? 0 : POLLOUT)), 0};
            poll(f, 2, 5);
            for (int i = 0; i < 2; i++) {
                Side &s = side_[i];
                uint8_t buffer[4096];
                const ssize_t n = ::read(s.fd, buffer, sizeof buffer);
                for (ssize_t k = 0; k < n; k++) {
                    const char c = (char)buffer[k];
                    if (s.data) {
                        s.tail = (s.tail + c).substr(s.tail.size() >= 2 ? s.tail.size() - 2 : 0);
                        uint8_t b = buffer[k];
                        if (noise_.pass(b))
                            side_[1 - i].out.push_back((char)b);
                        continue;
                    }
                    if (s.echo)
                        s.out.push_back(c);
                    if (c == '\r')
                        command(i);
                    else if (c != '\n' && s.line.size() < 80)
                        s.line.push_back(c);
                }
                if (n > 0 && s.data)
                    s.plusAt = s.tail == "+++" ? Clock::now() : Clock::time_point{};
                if (s.data && s.plusAt != Clock::time_point{} && Clock::now() - s.plusAt > std::chrono::seconds(1)) {
                    for (Side &both : side_) {
                        both.data = false;
                        both.line.clear();
                        both.plusAt = {};
                    }
                    s.out += "\r\nOK\r\n";
                    side_[1 - i].out += "\r\nNO CARRIER\r\n";
                }
            }
            for (Side &s : side_) {
                if (s.out.empty())
                    continue;
                const ssize_t w = ::write(s.fd, s.out.data(), s.out.size());
                if (w > 0)
                    s.out.erase(0, (size_t)w);
            }
        }
    }
    Side side_[2];
    ptytest::LineNoise noise_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void onSignal(int) { stopNow = 1; }

void usage(FILE *to)
{
    std::fprintf(to, "usage: ptyrelay [--modems] [--damage PPM] [--drop PPM] [--seed N] [--seconds S] PATHFILE\n"
                     "\n"
                     "Makes two pseudo-terminals joined like a null-modem cable, writes their paths\n"
                     "to PATHFILE (one a line) and relays the bytes between them until SIGTERM or\n"
                     "SIGINT, or for at most S seconds (default 300). --damage and --drop spoil or\n"
                     "lose that many bytes in a million (a seeded choice, --seed, default 1). On the\n"
                     "way out prints \"damaged N dropped M\". --modems: each terminal talks to a\n"
                     "Hayes modem, and a dial on one reaches the other when it answers calls.\n");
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
    bool modems = false;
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
        if (a == "--modems") {
            modems = true;
            continue;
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
    const time_t until = std::time(nullptr) + seconds;
    auto serve = [&](auto &line) {
        while (!stopNow && std::time(nullptr) < until)
            usleep(20000);
        damaged = line.damaged();
        dropped = line.dropped();
    };
    if (modems) {
        ModemPair pair(end[0].master, end[1].master, (int)damage, (int)drop, (uint32_t)seed);
        serve(pair);
        pair.printLines();
    } else {
        ptytest::Relay relay(end[0].master, end[1].master, (int)damage, (int)drop, (uint32_t)seed);
        serve(relay);
    }
    std::printf("damaged %llu dropped %llu\n", (unsigned long long)damaged, (unsigned long long)dropped);
    return 0;
}
