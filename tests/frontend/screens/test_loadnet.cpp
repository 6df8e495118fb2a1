// The loading page's network launch (launcher state 3 at entry), with the
// session's lobby replaced by one that finds no games: the wait box and its
// dots, the waits of host and client, and the answers that end the wait.
#include "game.h"

#include "cmn/config.h"
#include "data/text.h"
#include "frontend/msgbox.h"
#include "frontend/screens/loading.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/teampick.h"
#include "netplay/mmlaunch.h"
#include "netplay/netplay.h"
#include "shell/options.h"
#include "tests/netplay/lobbyops.h"

#include <fstream>
#include <string>

namespace {

int gameLists;
int countedList(NetplaySession *, void *) { return gameLists++, 0; }
int noConnection(ConnRec *, int, int, NetSession *) { return 0; }

std::u16string text(int id)
{
    const char16_t *t = TEXT_get(id);
    return t ? t : u"";
}

class fescr_loadnet : public game::Fixture {
protected:
    void TearDown() override
    {
        NETPLAY_setLobbyOps(NETPLAY_default(), nullptr);
        MMLAUNCH_setState(MMLAUNCH_NONE);
        game::Fixture::TearDown();
    }
    // The loading page in launcher state 3 with these settings.
    void launch(const std::string &ini)
    {
        const std::string file = runtime + "/matchup.ini";
        std::ofstream(file) << ini << "HomeTeam = 11\nAwayTeam = 1\n";
        CONFIG_settext("MATCHUP_SETTINGS", file.c_str());
        static NetplayLobbyOps ops = testlobby::with(noConnection);
        ops.gamelist = countedList;
        NETPLAY_setLobbyOps(NETPLAY_default(), &ops);
        gameLists = 0;
        ticks(2);
        // The competition the confirmed match is set up from.
        OPTIONS_setGameMode(OPTIONS_getCurrent(), 2);
        FESCR_startOneOffMatch(0);
        MMLAUNCH_setState(MMLAUNCH_CONNECTING);
        FE_gotoScreen(SCR_FLOAD, 0);
        ticks(1);
        ASSERT_EQ(current(), "fload");
        loading = FE_getCurrentScreen();
    }
    static std::u16string dots(int n) { return std::u16string((size_t)n, u'.'); }
    void answer(int box, int code)
    {
        FE_callScreenProc(loading, FEMSG_ANSWER, box, code);
        ticks(2);
    }
    FEScreen *loading = nullptr;
};

// The host with one player keeps waiting; the dots move every 100 units,
// 1..10 and round again; the page starts no match of its own meanwhile.
TEST_F(fescr_loadnet, HostWaitsWithOnePlayer)
{
    launch("isLocalServer = 1\nLocalName = Ann\n");
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(std::u16string(MSGBOX_getLine(0)), text(FESCR_LOAD_TEXT_WAIT));
    EXPECT_EQ(std::u16string(MSGBOX_getLine(1)), u".");
    EXPECT_EQ(FESCR_load_waitText(), FESCR_LOAD_TEXT_WAIT);
    const int perDot = FESCR_LOAD_DOT_UNITS / 3 + 1;
    ticks(perDot);
    EXPECT_EQ(FESCR_load_dots(), 2);
    EXPECT_EQ(std::u16string(MSGBOX_getLine(1)), dots(2));
    ticks(perDot * 9);
    EXPECT_EQ(FESCR_load_dots(), 1);
    EXPECT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(FESCR_load_started(), 0);
    EXPECT_EQ(FE_getExitCode(), 0);
    EXPECT_EQ(gameLists, 0) << "a host looks for no games";
}

// The client's first two calls only wait; then it looks for the host's
// game on every call, and without one keeps waiting.
TEST_F(fescr_loadnet, ClientWaitsTwoCallsThenLooks)
{
    launch("isLocalServer = 0\nServerAddress = 127.0.0.1:1\n");
    ASSERT_TRUE(MSGBOX_isOpen());
    // The box polled once in the tick that opened it, at most.
    const int before = gameLists;
    ticks(1);
    ticks(1);
    EXPECT_LE(gameLists - before, 1);
    ticks(5);
    EXPECT_GE(gameLists, 4);
    EXPECT_EQ(FESCR_load_joined(), 0);
    EXPECT_TRUE(MSGBOX_isOpen());
}

// Connected (box 0, yes): the input rate and text 1140; confirmed (box 2):
// the match starts (the launch ends outside a running session).
TEST_F(fescr_loadnet, ConnectedThenConfirmed)
{
    launch("isLocalServer = 1\n");
    MSGBOX_close();
    ticks(2);
    answer(FESCR_LOAD_BOX_WAIT, 1);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(std::u16string(MSGBOX_getLine(0)).substr(0, 6), text(FESCR_LOAD_TEXT_CONNECTED).substr(0, 6));
    EXPECT_EQ(FESCR_load_waitText(), 0);
    MSGBOX_close();
    ticks(2);
    answer(FESCR_LOAD_BOX_CONFIRM, 1);
    EXPECT_EQ(FESCR_load_started(), 1);
    EXPECT_EQ(FE_getExitCode(), 2);
    EXPECT_EQ(MMLAUNCH_getState(), MMLAUNCH_NONE);
}

// A failed wait: launcher state 0, text 1044; its OK goes to "matchsel".
// A failure of any later box goes there at once.
TEST_F(fescr_loadnet, FailureShowsNoConnection)
{
    launch("isLocalServer = 0\nServerAddress = 127.0.0.1:1\n");
    MSGBOX_close();
    ticks(2);
    answer(FESCR_LOAD_BOX_WAIT, 0);
    EXPECT_EQ(MMLAUNCH_getState(), MMLAUNCH_NONE);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(std::u16string(MSGBOX_getLine(0)).substr(0, 6), text(FESCR_LOAD_TEXT_NO_CONNECTION).substr(0, 6));
    ticks(60);
    EXPECT_EQ(FE_getExitCode(), 0) << "no match of the page's own";
    MSGBOX_close();
    ticks(2);
    answer(FESCR_LOAD_BOX_FAILED, 1);
    ticks(2);
    EXPECT_EQ(current(), "matchsel");
}

} // namespace
