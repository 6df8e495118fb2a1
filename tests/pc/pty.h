// Pseudo-terminals for the serial tests: a terminal whose other side the
// test holds (the master), a relay thread that joins two masters like a
// null-modem cable (optionally damaging and losing bytes), a scripted
// Hayes modem answering on a master, and a hold on the timer while the line
// to that modem is busy.
#pragma once

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "pc/serial.h"
#include "pc/timer.h"

namespace ptytest {

struct Pty {
    int master = -1;
    int slave = -1;
    std::string path;

    bool open()
    {
        char name[128];
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return false;
        path = name;
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        // The driver opens the slave by its path; the test's descriptor
        // only keeps the terminal alive until then.
        return true;
    }
    void closeSlave()
    {
        if (slave >= 0)
            ::close(slave);
        slave = -1;
    }
    ~Pty()
    {
        closeSlave();
        if (master >= 0)
            ::close(master);
    }
    // Writes all of data to the master (what the port will receive).
    void put(const void *data, size_t n)
    {
        auto *p = static_cast<const uint8_t *>(data);
        while (n > 0) {
            ssize_t w = ::write(master, p, n);
            if (w > 0) {
                p += w;
                n -= (size_t)w;
            } else {
                pollfd f{master, POLLOUT, 0};
                poll(&f, 1, 10);
            }
        }
    }
    void put(const std::string &s) { put(s.data(), s.size()); }
    // What the port sent, up to n bytes, waiting up to ms for the first.
    std::vector<uint8_t> take(size_t n, int ms)
    {
        std::vector<uint8_t> out;
        pollfd f{master, POLLIN, 0};
        if (poll(&f, 1, ms) <= 0)
            return out;
        out.resize(n);
        ssize_t r = ::read(master, out.data(), n);
        out.resize(r > 0 ? (size_t)r : 0);
        return out;
    }
};

// Noise on a line: damage and loss per byte, in millionths, from a seeded
// generator.
class LineNoise {
public:
    LineNoise(int damagePerMillion, int dropPerMillion, uint32_t seed)
        : damage_(damagePerMillion), drop_(dropPerMillion), random_(seed)
    {
    }
    // False when the byte is lost; else it may come out damaged.
    bool pass(uint8_t &c)
    {
        if (next() < (uint32_t)drop_) {
            dropped_++;
            return false;
        }
        if (next() < (uint32_t)damage_) {
            c ^= (uint8_t)(1 + next() % 255);
            damaged_++;
        }
        return true;
    }
    uint64_t damaged() const { return damaged_; }
    uint64_t dropped() const { return dropped_; }

private:
    uint32_t next()
    {
        random_ = random_ * 1103515245u + 12345u;
        return (random_ >> 8) % 1000000u;
    }
    int damage_, drop_;
    uint32_t random_;
    std::atomic<uint64_t> damaged_{0}, dropped_{0};
};

// Joins two masters: what one port sends the other receives, through the
// noise.
class Relay {
public:
    Relay(int a, int b, int damagePerMillion, int dropPerMillion, uint32_t seed)
        : fd_{a, b}, noise_(damagePerMillion, dropPerMillion, seed)
    {
        thread_ = std::thread([this] { run(); });
    }
    ~Relay()
    {
        stop_ = true;
        thread_.join();
    }
    uint64_t damaged() const { return noise_.damaged(); }
    uint64_t dropped() const { return noise_.dropped(); }

private:
    void run()
    {
        std::vector<uint8_t> pending[2];
        while (!stop_) {
            pollfd f[2] = {{fd_[0], POLLIN, 0}, {fd_[1], POLLIN, 0}};
            for (int i = 0; i < 2; i++)
                if (!pending[1 - i].empty())
                    f[i].events |= POLLOUT;
            poll(f, 2, 5);
            for (int i = 0; i < 2; i++) {
                uint8_t buffer[4096];
                ssize_t n = ::read(fd_[i], buffer, sizeof buffer);
                for (ssize_t k = 0; k < n; k++) {
                    uint8_t c = buffer[k];
                    if (noise_.pass(c))
                        pending[i].push_back(c);
                }
            }
            for (int i = 0; i < 2; i++) {
                std::vector<uint8_t> &p = pending[i];
                if (p.empty())
                    continue;
                ssize_t w = ::write(fd_[1 - i], p.data(), p.size());
                if (w > 0)
                    p.erase(p.begin(), p.begin() + w);
            }
        }
    }
    int fd_[2];
    LineNoise noise_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A Hayes modem on a master: echoes what it is sent, answers every command
// line with OK (verbose, or numeric once told "ATV0"), and follows a dial
// ("ATD...") or auto-answer ("ATS0=1") with a script of results. It keeps
// the command lines it saw.
class Modem {
public:
    explicit Modem(int master) : fd_(master) { thread_ = std::thread([this] { run(); }); }
    ~Modem()
    {
        stop_ = true;
        thread_.join();
    }
    // Sent after a dial or auto-answer, each after a short pause.
    void script(std::vector<std::string> results)
    {
        std::lock_guard<std::mutex> l(lock_);
        script_ = std::move(results);
    }
    std::vector<std::string> lines()
    {
        std::lock_guard<std::mutex> l(lock_);
        return lines_;
    }
    bool saw(const std::string &line)
    {
        for (const std::string &l : lines())
            if (l == line)
                return true;
        return false;
    }
    // True from the moment it has something to read until it has answered
    // it (the script's pauses included).
    bool busy() const { return busy_; }

private:
    void say(const std::string &s)
    {
        size_t at = 0;
        while (at < s.size() && !stop_) {
            ssize_t w = ::write(fd_, s.data() + at, s.size() - at);
            if (w > 0)
                at += (size_t)w;
            else
                usleep(1000);
        }
    }
    void run()
    {
        std::string line;
        while (!stop_) {
            busy_ = false;
            pollfd f{fd_, POLLIN, 0};
            if (poll(&f, 1, 5) <= 0)
                continue;
            busy_ = true; // before the read: the bytes show as unread until then
            char buffer[256];
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            for (ssize_t k = 0; k < n; k++) {
                char c = buffer[k];
                say(std::string(1, c)); // echo
                if (c != '\r') {
                    line.push_back(c);
                    continue;
                }
                // "+++" before a command line is the escape.
                while (line.rfind("+++", 0) == 0)
                    line.erase(0, 3);
                std::vector<std::string> after;
                {
                    std::lock_guard<std::mutex> l(lock_);
                    lines_.push_back(line);
                    if (line.rfind("ATD", 0) == 0 || line == "ATS0=1")
                        after = script_;
                }
                say("\r\nOK\r\n");
                for (const std::string &r : after) {
                    usleep(20000);
                    say("\r\n" + r + "\r\n");
                }
                line.clear();
            }
        }
    }
    int fd_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> busy_{false};
    std::mutex lock_;
    std::vector<std::string> lines_;
    std::vector<std::string> script_;
    std::thread thread_;
};

// Holds the timer's ticks while the line between a serial port and a
// scripted modem has work in it (TIMER_testHold): they go by uncounted while
// the port has bytes queued or the modem has not read them, while the modem
// answers, and while what it said is not yet taken in by the open port. The
// modem layer's waits (an echo within a fifth of a second, a result within
// two) then time only the silence of the line, never the modem's thread
// waiting for a processor on a loaded machine. One at a time; made after the
// modem, so that it ends first.
class LineHold {
public:
    LineHold(const Modem &modem, const Pty &pty, int port)
    {
        modem_ = &modem;
        master_ = pty.master;
        port_ = port;
        // The port's side of the terminal, only to count what waits for it.
        probe_ = ::open(pty.path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        TIMER_testHold(held);
    }
    ~LineHold()
    {
        TIMER_testHold(nullptr);
        if (probe_ >= 0)
            ::close(probe_);
        probe_ = -1;
    }
    LineHold(const LineHold &) = delete;
    LineHold &operator=(const LineHold &) = delete;

private:
    static int waiting(int fd)
    {
        int n = 0;
        return fd >= 0 && ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
    }
    static int held()
    {
        if (SERIAL_txqueued(port_) > 0 || waiting(master_) > 0 || modem_->busy())
            return 1;
        return SERIAL_valid(port_) && waiting(probe_) > 0;
    }
    static inline const Modem *modem_ = nullptr;
    static inline int master_ = -1, probe_ = -1, port_ = 0;
};

} // namespace ptytest
