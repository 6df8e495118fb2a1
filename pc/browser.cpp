/*
 * Validates an address, picks an opener program and starts it as a child process, with a detached
 * thread waiting for it to end. A result of 1 means only that the child was started. Its exit
 * status is collected but not examined, so an opener that fails later goes unreported.
 */
#include "pc/browser.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "cmn/config.h"
#include "cmn/print.h"

extern char **environ;

namespace {

bool hasDisplay()
{
    const char *x = std::getenv("DISPLAY");
    const char *w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

} // namespace

int BROWSER_isOpenable(const char *address)
{
    if (!address)
        return 0;
    const size_t n = std::strlen(address);
    if (n > BROWSER_ADDRESS_MAX)
        return 0;
    const size_t scheme = std::strncmp(address, "http://", 7) == 0    ? 7
                          : std::strncmp(address, "https://", 8) == 0 ? 8
                                                                      : 0;
    if (!scheme || n == scheme)
        return 0;
    for (size_t i = 0; i < n; i++) {
        const unsigned char c = (unsigned char)address[i];
        // Refuses space, control bytes, DEL and everything above it, so non-ASCII characters must
        // arrive percent-encoded.
        if (c <= 0x20 || c >= 0x7F)
            return 0;
    }
    return 1;
}

int BROWSER_open(const char *address)
{
    if (!BROWSER_isOpenable(address)) {
        PRINT_print(PRINT_GENERAL, "BROWSER - not a web address; nothing opened\n");
        return 0;
    }
    const char *configured = CONFIG_exists("BROWSER_OPENER") ? CONFIG_getstring("BROWSER_OPENER") : nullptr;
    if (configured && !*configured)
        configured = nullptr;
    // A configured opener is tried even without a display; an empty setting counts as none.
    if (!configured && !hasDisplay())
        return 0;
    const char *opener = configured ? configured : "xdg-open";
    char *argv[] = {const_cast<char *>(opener), const_cast<char *>(address), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
        PRINT_print(PRINT_GENERAL, "BROWSER - %s cannot be started\n", opener);
        return 0;
    }
    // The opener hands the page to the browser and ends; it is reaped
    // without holding up the game.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait before the child ends, so only EINTR repeats it.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 1;
}
