// The front end's multiplayer services in the game's own front end: the
// network messages shown in message boxes and where their answers lead,
// the match settings kept across a network game, and the web links.
#include "game.h"

#include "data/matchsetup.h"
#include "frontend/fenet.h"
#include "frontend/msgbox.h"
#include "netplay/netplay.h"
#include "shell/options.h"
#include "tests/tempdir.h"

#include <cstring>
#include <string>
#include <sys/stat.h>

namespace {

// Turns UTF-16 text into bytes that can be compared with plain literals. A unit of 128 or more
// becomes '?', and a null pointer gives an empty string because the loop tests t before reading
// through it.
std::string narrow(const char16_t *t)
{
    std::string out;
    for (; t && *t; t++)
        out += *t < 128 ? (char)*t : '?';
    return out;
}

class fescr_fenet : public game::Fixture {
protected:
    // The base set-up comes first, since the screen calls need a running front end. Starting on
    // "topmenu" gives the tests a known screen to leave or stay on.
    void SetUp() override
    {
        game::Fixture::SetUp();
        MSGBOX_register();
        FE_gotoScreen("topmenu", 0);
        ticks(2);
        ASSERT_EQ(current(), "topmenu");
    }
    void TearDown() override
    {
        // The callback is cleared while the front end is still up, so none set by a test carries
        // over into the next.
        MSGBOX_setCallback(nullptr);
        game::Fixture::TearDown();
    }
    // Joins the box's lines with "|", so one comparison checks both the text and where it breaks:
    // "Rival|is playing" means two lines.
    static std::string lines()
    {
        std::string out;
        for (int i = 0; i < MSGBOX_getLineCount(); i++)
            out += (i ? "|" : "") + narrow(MSGBOX_getLine(i));
        return out;
    }
    // The box's one button pressed: where the front end goes.
    std::string answer()
    {
        // The first ticks let the box come up before the button is pressed, the later ones let the
        // answer change the screen.
        ticks(2);
        command("BTN3");
        ticks(3);
        return current();
    }
};

TEST_F(fescr_fenet, NetworkMessagesShownAndWhereTheirAnswersLead)
{
    uint8_t entry[FENET_ENTRY_BYTES] = {};
    const char *names[] = {"Hostname", "", "Rival"};
    for (int m : {0, 2}) {
        std::memset(entry, 0, sizeof entry);
        // Each character takes two bytes, low byte first. Only the even offsets are written
        // ("Rival" fills 0, 2, 4, 6 and 8), and the cleared buffer supplies the zero high bytes
        // and the terminator.
        for (int i = 0; names[m][i]; i++)
            entry[2 * i] = (uint8_t)names[m][i];
        FENET_service(FENET_OP_SET_ENTRY, entry, m);
    }
    struct Case {
        uint32_t message;
        const char *text;
        const char *after;
    };
    // In these rows a message about machine 0 leads to "matchsel" and one about another machine to
    // "topmenu". Kind 9 shows the same general text as a lost sync.
    const Case cases[] = {
        {FENET_message(FENET_MSG_LEFT, 2), "Rival has left the game.", "topmenu"},
        {FENET_message(FENET_MSG_LEFT, 0), "Hostname has left the game.", "matchsel"},
        {FENET_message(FENET_MSG_VERSION, 2), "Rival|is playing a different version of the game.", "topmenu"},
        {FENET_message(FENET_MSG_SYNC_LOST, 0), "There is a problem with the network game.", "matchsel"},
        {FENET_message(9, 1), "There is a problem with the network game.", "topmenu"},
    };
    for (const Case &c : cases) {
        // A row that ended on "matchsel" would otherwise leave the next one starting there.
        if (current() != "topmenu") {
            FE_gotoScreen("topmenu", 0);
            ticks(3);
        }
        ASSERT_EQ(FENET_service(FENET_OP_SHOW_MESSAGE, nullptr, (int)c.message), 1) << c.text;
        ticks(2);
        EXPECT_EQ(lines(), c.text);
        EXPECT_EQ(answer(), c.after) << c.text;
    }
    // A machine that is none of the eight: nothing shown.
    for (uint32_t bad : {FENET_message(FENET_MSG_LEFT, 8), FENET_message(FENET_MSG_VERSION, 0xFFFF)}) {
        EXPECT_EQ(FENET_service(FENET_OP_SHOW_MESSAGE, nullptr, (int)bad), 0);
        ticks(2);
        EXPECT_FALSE(MSGBOX_isOpen());
    }
}

TEST_F(fescr_fenet, SettingsAreRestoredAfterANetworkGame)
{
    GameOptions *cur = OPTIONS_getCurrent();
    OPTIONS_setHalfLength(cur, 2);
    OPTIONS_setCamera(cur, 3);
    MATCHSETUP_setTeam(0, 11);
    MATCHSETUP_setTeam(1, 1);
    MATCHSETUP_setGroup(1, 4);
    EXPECT_EQ(FENET_service(FENET_OP_RESTORE, nullptr, 0), 0) << "nothing backed up";
    FENET_service(FENET_OP_BACKUP, nullptr, 0);
    // The network game changes them.
    OPTIONS_setHalfLength(cur, 5);
    // Each value set here differs from the backed-up one, so the checks below can pass only if the
    // restore wrote it back.
    OPTIONS_setCamera(cur, 0);
    MATCHSETUP_setTeam(0, 3);
    MATCHSETUP_setTeam(1, 9);
    MATCHSETUP_setGroup(1, 0);
    ASSERT_EQ(FENET_service(FENET_OP_RESTORE, nullptr, 0), 1);
    EXPECT_EQ(OPTIONS_getHalfLength(cur), 2);
    EXPECT_EQ(OPTIONS_getCamera(cur), 3);
    EXPECT_EQ(MATCHSETUP_getTeam(0), 11u);
    EXPECT_EQ(MATCHSETUP_getTeam(1), 1u);
    EXPECT_EQ(MATCHSETUP_getGroup(1), 4u);
    // Half length 5 differs from the saved 2, so a second restore that still wrote would show.
    OPTIONS_setHalfLength(cur, 5);
    EXPECT_EQ(FENET_service(FENET_OP_RESTORE, nullptr, 0), 0) << "restored once";
    EXPECT_EQ(OPTIONS_getHalfLength(cur), 5);
}

class fescr_fenet_link : public fescr_fenet {
protected:
    TempDir dir;
    std::vector<std::string> settings() override
    {
        // The script writes its arguments one per line to a temporary name, then renames it, so
        // opened() can't read a half-written file.
        dir.write("opener", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + dir / "args.tmp" + "'\nmv '" + dir / "args.tmp" +
                                "' '" + dir / "args" + "'\n");
        chmod((dir / "opener").c_str(), 0755);
        return {"BROWSER_OPENER=" + dir / "opener", "WEB_LINK_DEFAULT=ftp://www.example.com/"};
    }
    std::string opened()
    {
        // The opener is a separate process, so its file is polled for, about five seconds at
        // least. Removing it once read keeps one row's address from answering for the next; a
        // timeout gives an empty string.
        for (int i = 0; i < 5000; i++) {
            std::string a = dir.read("args");
            if (!a.empty()) {
                std::remove((dir / "args").c_str());
                return a;
            }
            usleep(1000);
        }
        return "";
    }
};

TEST_F(fescr_fenet_link, WebLinksOpenTheAddressOfTheLanguage)
{
    struct Case {
        const char *file;
        int language;
        const char *address; // "" none opened
    };
    const Case cases[] = {
        {"mmurl.dat", 0, "https://www.example.com/kavo2002/"},
        {"mmurl.dat", 3, "https://www.example.com/kavo2002/de/"},
        {"duzuver.izi", 9, "https://www.example.org/kavo2002/updates/"}, // fewer words than the language
        {"missing.dat", 0, ""},                                          // the built-in address is not a web one
        {"..\\..\\mmurl.dat", 0, ""},
    };
    for (const Case &c : cases) {
        OPTIONS_setLanguage(OPTIONS_getCurrent(), c.language);
        FENET_service(FENET_OP_WEB_LINK, (void *)c.file, 4);
        ticks(2);
        // Rows with no address check only the box text, as opened() would wait out its full time.
        if (*c.address) {
            EXPECT_EQ(opened(), std::string(c.address) + "\n") << c.file;
            EXPECT_EQ(lines(), "The web page is being opened in your browser.|Switch to the browser to see it.");
        } else {
            EXPECT_EQ(lines(), "The web page could not be opened.") << c.file;
        }
        // The box is closed so that the next row reads its own message.
        MSGBOX_close();
        ticks(2);
    }
    OPTIONS_setLanguage(OPTIONS_getCurrent(), 0);
}

} // namespace
