// The lobby over UDP sessions on 127.0.0.1: one session hosts an Internet
// game, another finds it at its server address, joins it and both run, and
// a block broadcast by the host arrives; the game-list edges.
#include "cmn/config.h"
#include "cmn/net.h"
#include "netplay/lobby.h"
#include "netplay/netplay.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "tests/netlocal.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

namespace {

using netlocal::eventually;
using netlocal::freePort;

int acceptAll(int event, int, int) { return event == NETPLAY_EVENT_ACCEPT ? 1 : 0; }

class Lobby : public ::testing::Test {
protected:
    NetplaySession *host = nullptr, *joiner = nullptr;
    void SetUp() override
    {
        netlocal::start();
        CONFIG_settext("NET_INTERNET_PASSWORD", "kv2net");
        CONFIG_settext("NET_LAN_PASSWORD", "kv2lan");
        host = NETPLAY_createSession();
        joiner = NETPLAY_createSession();
        ASSERT_TRUE(host && joiner);
    }
    void TearDown() override
    {
        NETPLAY_destroySession(joiner);
        NETPLAY_destroySession(host);
        netlocal::stop();
    }
    int op(NetplaySession *s, int n, void *buffer = nullptr, int argument = 0)
    {
        return NETPLAY_serviceOn(s, n, buffer, argument);
    }
    // Starts a session of the type with its lobby on the port.
    int connect(NetplaySession *s, int type, int port)
    {
        op(s, NETPLAY_OP_START);
        op(s, NETPLAY_OP_SET_HANDLER, reinterpret_cast<void *>(acceptAll));
        op(s, NETPLAY_OP_SET_TYPE, nullptr, type);
        CONFIG_setint("NET_PORT", port);
        return op(s, NETPLAY_OP_CONNECT);
    }
};

TEST_F(Lobby, AJoinerFindsTheGameAtItsServerAddressJoinsAndBothRun)
{
    int hostPort = freePort(), joinerPort = freePort();
    ASSERT_TRUE(connect(host, NETPLAY_INTERNET, hostPort));
    EXPECT_TRUE(NETPLAY_isProviderAvailable());
    EXPECT_EQ(NETPLAY_joinSession(host, 0), 0); // no games listed: 0 before any provider call
    ASSERT_EQ(NETPLAY_hostSession(host), 1);
    EXPECT_TRUE(op(host, NETPLAY_OP_IS_HOST));

    ASSERT_TRUE(connect(joiner, NETPLAY_INTERNET, joinerPort));
    std::string server = "127.0.0.1:" + std::to_string(hostPort);
    char servers[2 * NET_ADDRESSTEXT] = {};
    std::memcpy(servers, server.c_str(), server.size());
    op(joiner, NETPLAY_OP_SERVERS, servers, 0);
    // The refresh runs about once a second on the keep-alive thread.
    uint8_t list[3460];
    int games = 0;
    for (int i = 0; i < 1000 && games == 0; i++) {
        games = op(joiner, NETPLAY_OP_GAME_LIST, list);
        THREAD_sleep(10);
    }
    ASSERT_EQ(games, 1);
    char16_t name[16];
    std::memcpy(name, list + 4, sizeof name);
    EXPECT_EQ(std::u16string(name), u"KAVO 2K2 PCCD");
    EXPECT_EQ(NETPLAY_joinSession(joiner, 1), 0); // index equal to the count

    std::atomic<int> joined{-1};
    std::thread joining([&] { joined = NETPLAY_joinSession(joiner, 0); });
    // The host brings the joining machine in, as its loading screens do.
    for (int i = 0; i < 2000 && op(host, NETPLAY_OP_ACTIVE_COUNT) < 1; i++) {
        NETPLAY_releaseMachines(host);
        NETPLAY_connectPending(host);
        THREAD_sleep(2);
    }
    joining.join();
    ASSERT_EQ(joined.load(), 1);
    EXPECT_EQ(op(host, NETPLAY_OP_ACTIVE_COUNT), 1);
    EXPECT_EQ(op(joiner, NETPLAY_OP_ACTIVE_COUNT), 1);
    EXPECT_TRUE(op(host, NETPLAY_OP_IS_RUNNING));
    EXPECT_TRUE(op(joiner, NETPLAY_OP_IS_RUNNING));
    EXPECT_EQ(op(joiner, NETPLAY_OP_MACHINE), 1);

    // A block the host broadcasts reaches the joiner.
    uint8_t block[600];
    for (int i = 0; i < (int)sizeof block; i++)
        block[i] = (uint8_t)(i * 7);
    ASSERT_EQ(op(host, NETPLAY_OP_BROADCAST, block, (int)sizeof block), 1);
    uint8_t got[600] = {};
    EXPECT_EQ(op(joiner, NETPLAY_OP_WAIT_BROADCAST, got, (int)sizeof got), 1);
    EXPECT_EQ(std::memcmp(got, block, sizeof got), 0);

    op(joiner, NETPLAY_OP_CLOSE);
    op(host, NETPLAY_OP_CLOSE);
}

// Waits (bounded) for the joiner's game list to hold n games.
int listOf(NetplaySession *s, int n)
{
    uint8_t list[3460];
    int games = -1;
    for (int i = 0; i < 600 && games != n; i++) {
        games = NETPLAY_serviceOn(s, NETPLAY_OP_GAME_LIST, list, 0);
        THREAD_sleep(10);
    }
    return games;
}

TEST_F(Lobby, LocalGameIsListedFromTheServerAddressWhereBroadcastsDoNotReach)
{
    int hostPort = freePort(), joinerPort = freePort();
    ASSERT_TRUE(connect(host, NETPLAY_LAN, hostPort));
    ASSERT_TRUE(connect(joiner, NETPLAY_LAN, joinerPort));
    std::string server = "127.0.0.1:" + std::to_string(hostPort);
    char servers[2 * NET_ADDRESSTEXT] = {};
    std::memcpy(servers, server.c_str(), server.size());
    op(joiner, NETPLAY_OP_SERVERS, servers, 0);
    EXPECT_EQ(listOf(joiner, 0), 0); // nothing hosted yet
    ASSERT_EQ(NETPLAY_hostSession(host), 1);
    EXPECT_EQ(listOf(joiner, 1), 1); // found at the address where broadcasts do not reach
    // Later refreshes keep the one entry.
    EXPECT_EQ(listOf(joiner, 1), 1);
    op(joiner, NETPLAY_OP_CLOSE);
    op(host, NETPLAY_OP_CLOSE);
}

} // namespace
