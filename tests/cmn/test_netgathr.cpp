// The network gather over UDP sessions on 127.0.0.1: joining (maximum,
// passwords, repeats), silence, closed games, the search, the player list,
// and membership that only the joined game can end.
#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/net.h"
#include "cmn/netgathr.h"
#include "pc/socket.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "tests/netlocal.h"
#include "pc/udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using netlocal::eventually;
using netlocal::freePort;
using netlocal::LOCALHOST;

const uint8_t kGuid[16] = {0xC0, 0x1B, 0x64, 0xE3, 0x9A, 0xF7, 0xD4, 0x11,
                           0x89, 0xC5, 0x00, 0xB0, 0xD0, 0x20, 0xDC, 0xB9};

std::atomic<int> acceptAnswer{1};
int accept(NetSession *, const NetPlayerInfo *, int, int) { return acceptAnswer.load(); }

class Gather : public ::testing::Test {
protected:
    NetSession host{}, p1{}, p2{}, p3{};
    int hostPort = 0;
    uint8_t hostAddress[NET_ADDRESS]{};

    void SetUp() override
    {
        netlocal::start();
        ASSERT_NE(NET_registerudp(nullptr), nullptr);
        acceptAnswer = 1;
        hostPort = freePort();
        ASSERT_EQ(open(&host, hostPort, u"host"), NET_PAYLOAD);
        SOCKET_makeaddress(hostAddress, LOCALHOST, hostPort);
        for (NetSession *p : {&p1, &p2, &p3})
            ASSERT_EQ(open(p, freePort(), u"player"), NET_PAYLOAD);
    }
    void TearDown() override
    {
        netlocal::stop();
    }
    int open(NetSession *s, int port, const char16_t *name)
    {
        return NET_opensession(s, nullptr, kGuid, UDP_provider.guid, port, name, "id");
    }
    void hostGame(int maximum, const char *password = nullptr)
    {
        NetGameInfo info{};
        std::memcpy(info.name, "G\0a\0m\0e\0", 8);
        info.value16[0] = 4;
        info.value16[1] = 250;
        info.maxplayers = maximum;
        ASSERT_EQ(NET_hostgame(&host, &info, password, accept), 1);
    }
    uint32_t hostMask() { return NETGATHER_hostmask(&host); }
    DgramSocket *socketOf(NetSession *s) { return static_cast<DgramSocket *>(s->handle); }
};

TEST_F(Gather, JoinAnswers)
{
    hostGame(2);
    EXPECT_EQ(host.server->info.maxplayers, 2);
    EXPECT_EQ(NET_joingame(&p1, hostAddress, nullptr), 1);
    EXPECT_EQ(hostMask(), 1u);
    EXPECT_GT(NETGATHER_liveness(&p1), 0); // counting down from NETGATHER_LIVENESS while no connection is open
    EXPECT_LE(NETGATHER_liveness(&p1), NETGATHER_LIVENESS);
    EXPECT_EQ(NET_joingame(&p2, hostAddress, nullptr), -2); // full: the host and one player
    EXPECT_EQ(NETGATHER_liveness(&p2), 0);
    // A repeated join from a member keeps his slot: p1 is made to believe
    // himself out of the game by a bye from the host's address, while the
    // host still holds his slot.
    uint8_t toP1[NET_ADDRESS];
    SOCKET_makeaddress(toP1, LOCALHOST, NET_localport(&p1));
    uint8_t bye[24] = {};
    ASSERT_EQ(SOCKET_send(socketOf(&host), toP1, NET_KIND_BYE, bye, sizeof bye), (int)sizeof bye);
    ASSERT_TRUE(eventually([&] { return NETGATHER_liveness(&p1) == 0; }));
    EXPECT_EQ(NET_joingame(&p1, hostAddress, nullptr), 1);
    EXPECT_EQ(hostMask(), 1u);
    // Joined to this server already: 1 at once.
    EXPECT_EQ(NET_joingame(&p1, hostAddress, nullptr), 1);
    NET_leavegame(&host);

    struct Case {
        const char *hostPassword;
        const char *given;
        int accepted;
        int answer;
    } cases[] = {
        {"secret", nullptr, 1, -1},  {"secret", "wrong", 1, -1}, {"secret", "secret", 1, 1},
        {nullptr, nullptr, 1, 1},    {nullptr, "any", 1, 1},     {nullptr, nullptr, 0, -3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.hostPassword ? c.hostPassword : "-") + "/" + (c.given ? c.given : "-"));
        hostGame(0, c.hostPassword);
        EXPECT_EQ(host.server->info.maxplayers, 32);
        acceptAnswer = c.accepted;
        EXPECT_EQ(NET_joingame(&p2, hostAddress, c.given), c.answer);
        EXPECT_EQ(hostMask(), c.answer == 1 ? 1u : 0u);
        NET_leavegame(&p2);
        NET_leavegame(&host);
        ASSERT_TRUE(eventually([&] { return NETGATHER_liveness(&p2) == 0; }));
    }
}

TEST_F(Gather, SilentPlayersLoseTheirSlotsAndKeepAlivesHoldTheOthers)
{
    hostGame(8);
    ASSERT_EQ(NET_joingame(&p1, hostAddress, nullptr), 1);
    ASSERT_EQ(NET_joingame(&p2, hostAddress, nullptr), 1);
    EXPECT_EQ(hostMask(), 3u);
    SOCKET_stall(socketOf(&p2), 1); // p2 no longer answers
    ASSERT_TRUE(eventually([&] { return hostMask() == 1u; }, 20000));
    // p1 answered every keep-alive and is still a member, and so is he in his own eyes.
    EXPECT_EQ(hostMask(), 1u);
    EXPECT_GT(NETGATHER_liveness(&p1), 0);
}

TEST_F(Gather, ClosedGameAnswersDescriptionRequestsButNotSearches)
{
    hostGame(8);
    NetGameInfo info{};
    ASSERT_EQ(NET_getgameinfo(&p1, hostAddress, &info), 1);
    EXPECT_EQ(info.value16[1], 250);
    EXPECT_EQ(info.maxplayers, 8);
    EXPECT_EQ(std::memcmp(info.name, "G\0a\0m\0e\0", 8), 0);
    // A search sent straight to the host: answered while open, not once closed.
    char idtext[NETGATHER_IDTEXT];
    NETGATHER_idtext(kGuid, idtext);
    EXPECT_STREQ(idtext, "OVGAME:e3641bc0.f79a11d4.89c500b0.d020dcb9");
    // From a bare socket, so that no session consumes the answer.
    int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)hostPort);
    to.sin_addr.s_addr = htonl(LOCALHOST);
    // Waits for the host's answer a bounded while: long where one must come
    // (its thread may be slow to run on a loaded machine), short where none
    // may.
    auto searchAnswered = [&](int tries) {
        std::string search = std::string(1, (char)NET_KIND_SEARCH) + idtext;
        sendto(raw, search.c_str(), search.size() + 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
        for (int i = 0; i < tries; i++) {
            uint8_t d[300];
            ssize_t n = recv(raw, d, sizeof d, MSG_DONTWAIT);
            if (n == 173 && d[0] == NET_KIND_INFO && bytes::getBE32(d + 1) == 0)
                return true;
            THREAD_sleep(2);
        }
        return false;
    };
    const int answers = 2500, none = 100;
    EXPECT_TRUE(searchAnswered(answers));
    ASSERT_EQ(NET_endhost(&host, 0), 1);
    EXPECT_FALSE(searchAnswered(none));
    ASSERT_EQ(NET_getgameinfo(&p2, hostAddress, &info), 1);
    EXPECT_EQ(NET_joingame(&p2, hostAddress, nullptr), 0); // a closed game takes no one
    ASSERT_EQ(NET_reopengame(&host), 1);
    EXPECT_TRUE(searchAnswered(answers));
    EXPECT_EQ(NET_endhost(&host, 1), 1);
    EXPECT_EQ(host.server, nullptr);
    EXPECT_EQ(NET_endhost(&host, 1), 0);
    close(raw);
}

std::vector<std::string> reported;
int reportGame(NetSession *, const NetGameInfo *info, int players, const uint8_t *address)
{
    reported.push_back(std::string(reinterpret_cast<const char *>(info->name)) + "/" + std::to_string(players) +
                       "/" + std::to_string(SOCKET_addressport(address)));
    return reported.size() < 2;
}

TEST_F(Gather, SearchReportsDescriptionsOfIdZeroUntilTheCallbackStops)
{
    // Three forged answers from other machines while p1 searches: id 0
    // descriptions are reported until the callback asks to stop.
    int raw = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons((uint16_t)NET_localport(&p1));
    to.sin_addr.s_addr = htonl(LOCALHOST);
    // The answers come again and again until the search is over, so that
    // however late this thread starts them some come while it runs; the
    // search's own limit is far off, and the callback's stop ends it.
    std::atomic<bool> searched{false};
    std::thread answers([&] {
        while (!searched) {
            for (uint32_t id : {7u, 0u, 0u, 0u}) {
                uint8_t d[173] = {NET_KIND_INFO};
                bytes::putBE32(d + 1, id);
                d[1 + 40] = (uint8_t)('A' + id);
                bytes::putBE32(d + 1 + 108, 0x5); // two players beside the host
                sendto(raw, d, sizeof d, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
                sendto(raw, d, 100, 0, reinterpret_cast<sockaddr *>(&to), sizeof to); // short: ignored
                THREAD_sleep(20);
            }
        }
    });
    reported.clear();
    EXPECT_EQ(NET_findgames(&p1, reportGame, 60000, 1234), 1);
    searched = true;
    answers.join();
    close(raw);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].substr(0, 4), "A/3/");
}

std::vector<std::pair<int, int>> players;
int reportPlayer(NetSession *, const NetPlayerInfo *p, int index, int hostFlag)
{
    players.push_back({index, hostFlag});
    EXPECT_EQ(p->name[25], 0);
    return 1;
}

TEST_F(Gather, PlayerListsAndTheEndOfMembership)
{
    hostGame(8);
    ASSERT_EQ(NET_joingame(&p1, hostAddress, nullptr), 1);
    ASSERT_EQ(NET_joingame(&p2, hostAddress, nullptr), 1);
    players.clear();
    EXPECT_EQ(NET_enumplayers(&host, nullptr, reportPlayer), 3);
    EXPECT_EQ(players, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {2, 0}}));
    players.clear();
    EXPECT_EQ(NET_enumplayers(&p3, hostAddress, reportPlayer), 1);
    EXPECT_EQ(players, (std::vector<std::pair<int, int>>{{0, 1}, {1, 0}, {2, 0}}));
    EXPECT_EQ(NET_enumplayers(&p1, hostAddress, reportPlayer), 0); // joined elsewhere than asked: refused
    // A bye from a stranger does not end p1's membership; one from the host does.
    uint8_t toP1[NET_ADDRESS];
    SOCKET_makeaddress(toP1, LOCALHOST, NET_localport(&p1));
    uint8_t bye[24] = {};
    SOCKET_send(socketOf(&p3), toP1, NET_KIND_BYE, bye, sizeof bye);
    SOCKET_send(socketOf(&p3), toP1, NET_KIND_KICKED, nullptr, 0);
    THREAD_sleep(60);
    EXPECT_GT(NETGATHER_liveness(&p1), 0);
    NET_killplayer(&host, toP1);
    EXPECT_TRUE(eventually([&] { return NETGATHER_liveness(&p1) == 0; }));
    EXPECT_EQ(hostMask(), 2u);
    // Leaving: the host frees p2's slot.
    NET_leavegame(&p2);
    EXPECT_TRUE(eventually([&] { return hostMask() == 0u; }));
    EXPECT_EQ(NET_closesession(&host), 1);
}

TEST_F(Gather, OnlyTheHostMayKill)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            NET_killplayer(&p1, hostAddress);
            std::exit(0);
        },
        ::testing::ExitedWithCode(70), "ONLY THE GAME SERVER MAY CALL killnetplayer");
}

} // namespace
