// Helpers of the network tests, which talk only to 127.0.0.1: a free UDP
// port, and a bounded wait for something another thread does.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "cmn/config.h"
#include "cmn/net.h"
#include "pc/thread.h"
#include "pc/timer.h"

namespace netlocal {

constexpr uint32_t LOCALHOST = 0x7F000001;

// A UDP port on 127.0.0.1 that the system has just handed out.
inline int freePort()
{
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(LOCALHOST);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    close(fd);
    return ntohs(a.sin_port);
}

// Sleeps a millisecond at a time, at most tries times, until done() holds.
template <class F> bool eventually(F done, int tries = 4000)
{
    for (int i = 0; i < tries; i++) {
        if (done())
            return true;
        THREAD_sleep(1);
    }
    return done();
}

// A running timer of 1000 ticks a second, a settings store, and a loopback
// address that counts as a network address; and their end.
inline void start()
{
    TIMER_init(1000);
    static char configBlock[16384];
    CONFIG_init(128, configBlock, sizeof configBlock);
    CONFIG_setint("NET_LOOPBACK_ADDRESS", 1);
}

inline void stop()
{
    NET_unregisterall();
    CONFIG_setint("NET_LOOPBACK_ADDRESS", 0);
    TIMER_shutdown();
}

} // namespace netlocal
