// Process services: exit handlers, the single-instance guard, environment,
// pages, physical memory and the debugger output.
#include "pc/sys.h"

#include "cmn/print.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Guards g_handlers. It is not recursive, so SYS_runatexit lets go of it before calling a handler,
// which may then add or remove handlers itself.
std::mutex g_exitMutex;
void (*g_handlers[SYS_EXITHANDLERS])() = {};

std::atomic<void (*)()> g_stop{nullptr};
// True while the stop function runs, so that a nested SYS_stop returns instead of entering it
// again.
std::atomic<bool> g_stopping{false};

// Guards g_name, g_lockfd and g_raisefd.
std::mutex g_instanceMutex;
std::string g_name;
// The flock lasts as long as this descriptor stays open, so closing it would give up the guard.
int g_lockfd = -1;
int g_raisefd = -1;

// Abstract socket address on which the running copy hears raise requests;
// named after the lock file so that separate runtime directories stay apart.
socklen_t raiseaddress(const std::string &lockpath, sockaddr_un *addr)
{
    // Hashing gives a name of fixed length, so a lock path too long for sun_path still gets an
    // address.
    uint64_t h = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : lockpath)
        h = (h ^ c) * 1099511628211ull;
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    int n = std::snprintf(addr->sun_path + 1, sizeof addr->sun_path - 1, "kavo-raise-%016llx", (unsigned long long)h);
    // An abstract name is made of exactly the bytes counted here, after the leading zero left by
    // memset. Both copies must pass the same length: 11 characters of prefix and 16 hex digits
    // make n = 27.
    return (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + n);
}

std::string lockpath(const std::string &name)
{
    // Slashes and control characters become '_', so "a/b" gives "a_b" and the name cannot point
    // into another directory.
    std::string file;
    for (char c : name)
        file += (c == '/' || (unsigned char)c < 32) ? '_' : c;
    if (file.empty())
        file = "program";
    const char *dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir && *dir)
        return std::string(dir) + "/" + file + ".lock";
    // /tmp is shared between users, so the user id keeps their locks apart: "demo" for user 1000
    // gives /tmp/demo-1000.lock.
    return "/tmp/" + file + "-" + std::to_string((unsigned long)getuid()) + ".lock";
}

} // namespace

void SYS_atexit(void (*function)())
{
    if (!function)
        return;
    std::lock_guard<std::mutex> guard(g_exitMutex);
    for (auto *h : g_handlers)
        if (h == function)
            return;
    for (auto &h : g_handlers)
        if (!h) {
            h = function;
            return;
        }
}

void SYS_removeatexit(void (*function)())
{
    std::lock_guard<std::mutex> guard(g_exitMutex);
    for (auto &h : g_handlers)
        if (h == function)
            h = nullptr;
}

void SYS_runatexit()
{
    for (int i = SYS_EXITHANDLERS - 1; i >= 0; i--) {
        void (*h)();
        {
            std::lock_guard<std::mutex> guard(g_exitMutex);
            h = g_handlers[i];
            g_handlers[i] = nullptr;
        }
        if (h)
            h();
    }
}

void SYS_setstop(void (*stop)()) { g_stop.store(stop); }

void SYS_stop()
{
    void (*stop)() = g_stop.load();
    // The null test comes first: with no stop set, g_stopping must not be left true, or a stop set
    // later would never run.
    if (!stop || g_stopping.exchange(true))
        return;
    stop();
    g_stopping.store(false);
}

namespace {

volatile sig_atomic_t g_signal = 0;
volatile sig_atomic_t g_waiting = 0;

void onSignal(int sig)
{
    // _exit may be called from a signal handler, unlike exit, and skips exit handlers and stdio
    // flushing. SIGINT (2) gives status 130.
    if (g_signal || g_waiting)
        _exit(128 + sig);
    g_signal = sig;
}

} // namespace

void SYS_catchsignals()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

int SYS_signalled() { return g_signal; }

void SYS_setwaiting(int waiting) { g_waiting = waiting ? 1 : 0; }

void SYS_exit(int status)
{
    // Workers are stopped first because the exit handlers may free what those threads still use.
    SYS_stop();
    SYS_runatexit();
    std::fflush(nullptr);
    std::exit(status);
}

const char *SYS_programname()
{
    // Asking for the name does not fix it: a later SYS_singleinstance still
    // names the program.
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    // The pointer outlives the lock: g_name is set only while empty, so its text does not change
    // afterwards.
    return g_name.empty() ? program_invocation_short_name : g_name.c_str();
}

const char *SYS_programdir()
{
    static std::once_flag once;
    static std::string dir;
    std::call_once(once, [] {
        char path[4096];
        // readlink adds no terminator, hence the byte held back for it.
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n > 0) {
            path[n] = '\0';
            if (char *slash = std::strrchr(path, '/')) {
                *slash = '\0';
                // "/opt/demo/run" gives "/opt/demo". For "/run" the cut leaves an empty string, so
                // the root is named explicitly.
                dir = slash == path ? "/" : path;
            }
        }
        if (dir.empty())
            dir = ".";
    });
    return dir.c_str();
}

int SYS_singleinstance(const char *name)
{
    std::string path;
    {
        // This scope must end before the code for a second copy below, because SYS_programname
        // takes the same mutex.
        std::lock_guard<std::mutex> guard(g_instanceMutex);
        if (name && *name && g_name.empty())
            g_name = name;
        if (g_name.empty())
            g_name = program_invocation_short_name;
        if (g_lockfd >= 0)
            return 0; // this process holds the guard already
        path = lockpath(g_name);
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Without a usable lock file the program runs on unguarded; only a lock held elsewhere
        // ends it.
        if (fd < 0) {
            PRINT_print(PRINT_ALERT, "SYS_singleinstance: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
            return 0;
        }
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK) {
                PRINT_print(PRINT_ALERT, "SYS_singleinstance: cannot lock %s: %s\n", path.c_str(),
                            std::strerror(errno));
                close(fd);
                return 0;
            }
            close(fd);
            // -1 marks that another copy holds the lock and leads past the block below.
            fd = -1;
            break;
        }
        if (fd >= 0) {
            g_lockfd = fd;
            // Listen for later copies that want this one in front.
            sockaddr_un addr;
            socklen_t len = raiseaddress(path, &addr);
            int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            // A failed bind loses only the raise requests; the lock still guards the instance.
            if (s >= 0 && bind(s, (sockaddr *)&addr, len) != 0) {
                close(s);
                s = -1;
            }
            g_raisefd = s;
            return 0;
        }
    }
    // Another copy runs: ask it to come to the front, then end.
    sockaddr_un addr;
    socklen_t len = raiseaddress(path, &addr);
    int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s >= 0) {
        // The result is ignored: this copy ends whether or not the request arrives.
        sendto(s, "raise", 5, MSG_DONTWAIT | MSG_NOSIGNAL, (sockaddr *)&addr, len);
        close(s);
    }
    PRINT_print(PRINT_ALERT, "%s is already running.\n", SYS_programname());
    SYS_exit(SYS_EXIT_RUNNING);
}

int SYS_raiserequested()
{
    int s;
    {
        std::lock_guard<std::mutex> guard(g_instanceMutex);
        s = g_raisefd;
    }
    if (s < 0)
        return 0;
    char buf[16];
    // Each call takes one datagram off the queue, whatever its content; an empty queue gives 0.
    return recv(s, buf, sizeof buf, MSG_DONTWAIT) >= 0 ? 1 : 0;
}

int SYS_setenv(const char *name, const char *value)
{
    if (!name || !*name || std::strchr(name, '='))
        return -1;
    // A null value sets the variable to an empty string; it does not unset it.
    return setenv(name, value ? value : "", 1) == 0 ? 0 : -1;
}

void SYS_globallock(int enter)
{
    // Made on first use and never destroyed: exit handlers and late threads
    // may still take it while the process ends.
    static std::recursive_mutex *lock = new std::recursive_mutex;
    if (enter)
        lock->lock();
    else
        lock->unlock();
}

// On Linux the first thread's id equals the process id.
int SYS_ismainthread() { return gettid() == getpid(); }

long SYS_threadid() { return (long)gettid(); }

void SYS_debugoutputstderr(const char *text)
{
    size_t n = std::strlen(text);
    // write may take only part of the text, so the rest is sent again; an error other than EINTR
    // drops it.
    while (n > 0) {
        ssize_t w = write(2, text, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        text += w;
        n -= (size_t)w;
    }
}

void (*SYS_debugoutput)(const char *text) = SYS_debugoutputstderr;

size_t SYS_pagesize()
{
    static const size_t page = [] {
        long p = sysconf(_SC_PAGESIZE);
        return p > 0 ? (size_t)p : (size_t)4096;
    }();
    return page;
}

void *SYS_pagealloc(size_t *bytes)
{
    size_t page = SYS_pagesize();
    // With 4096-byte pages, 5000 becomes 8192. Zero stays zero here and is raised to one page
    // next, since mmap refuses an empty length.
    size_t n = (*bytes + page - 1) / page * page;
    if (n == 0)
        n = page;
    void *p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    *bytes = n;
    return p;
}

void SYS_pagefree(void *p, size_t bytes)
{
    if (!p)
        return;
    size_t page = SYS_pagesize();
    // Rounds as SYS_pagealloc does, so the size first asked for (5000) and the one written back
    // (8192) both release the whole mapping.
    munmap(p, (bytes + page - 1) / page * page);
}

uint64_t SYS_physical()
{
    long pages = sysconf(_SC_PHYS_PAGES);
    return pages > 0 ? (uint64_t)pages * SYS_pagesize() : 0;
}

uint64_t SYS_availphysical()
{
    // MemAvailable counts reclaimable caches, which is what "free" means to
    // a program that asks how much it may take.
    if (FILE *f = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        unsigned long long kb = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                found = true;
                break;
            }
        std::fclose(f);
        if (found)
            return (uint64_t)kb * 1024;
    }
    // Reached when meminfo cannot be read or has no MemAvailable line; this count leaves out
    // reclaimable caches, so it can be lower.
    long pages = sysconf(_SC_AVPHYS_PAGES);
    return pages > 0 ? (uint64_t)pages * SYS_pagesize() : 0;
}
