// The saved-game screen in the game's own front end, on a user directory of
// the test's own: a season started through the season select and the team
// select saved, listed, marked for autosave, loaded back into its hub and
// deleted; a damaged slot; a full directory; a box that keeps the screen;
// the row format of the languages; the hubs' autosave when the save fails.
#include "game.h"

#include "cmn/bytes.h"
#include "data/feio.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/msgbox.h"
#include "frontend/screens/load.h"
#include "frontend/screens/teamsel.h"
#include "frontend/widgets/felist.h"
#include "pc/timer.h"
#include "pc/userdir.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tmstate.h"

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

std::u16string text(int id)
{
    const char16_t *t = TEXT_get(id);
    return t ? t : u"";
}

class fescr_loadscreen : public game::Fixture {
protected:
    void SetUp() override
    {
        game::Fixture::SetUp();
        ticks(2);
    }
    // A season of league 13 with team 11, as the season select and the team
    // select start it: the hub is up.
    void startSeason()
    {
        FE_setGameMode(11);
        MATCHSETUP_setDefaultHome(13, 11);
        FE_gotoScreen("cmpteam", 0);
        ticks(3);
        ASSERT_EQ(current(), "cmpteam");
        FESCR_cmpteam_start(FE_getCurrentScreen());
        ticks(3);
        ASSERT_TRUE(hub()) << asked();
        ASSERT_TRUE(FEIO_isCompetitionActive());
    }
    // The screen last asked for (a hub without its layout yet shows none).
    static std::string asked() { return FE_getScreenName(); }
    static bool hub() { return asked() == "cmpstand" || asked() == "cmpknock"; }
    // The screen in a mode, its list read.
    void open(int mode)
    {
        FESCR_load_setMode(mode);
        FE_gotoScreen("load", 0);
        settle();
        ASSERT_NE(FE_findStackedScreen("load"), nullptr) << current();
    }
    // Ticks (the platform timer moving with them) until the screen is idle
    // or waits for a box's answer.
    void settle(int n = 300)
    {
        for (int i = 0; i < n; i++) {
            TIMER_testAdvance(4);
            ticks(1);
            const int st = FESCR_load_getState();
            if (MSGBOX_isOpen() || st == 18 || st == 0 || st == -1)
                break;
        }
        ticks(2); // a box's screen is up
    }
    // Row n of the list as its cells hold it, joined by ";" again.
    static std::u16string row(int n)
    {
        FEScreen *s = FE_findStackedScreen("load");
        FEObject *o = s ? FEOBJ_find(s, FEUTIL_strToId("TXT1")) : nullptr;
        if (!o || o->type != FEOBJ_TYPE_LIST || n < 0 || n >= reinterpret_cast<FEListObject *>(o)->count)
            return u"";
        const auto *l = reinterpret_cast<FEListObject *>(o);
        const char16_t *item = l->items + n * l->itemLength;
        std::u16string out;
        for (int c = 0; c < l->columnCount; c++)
            out += (c ? u";" : u"") + std::u16string(item + l->cells[n * FELIST_COLUMNS + c].offset);
        return out;
    }
    static std::u16string boxText()
    {
        std::u16string out;
        for (int i = 0; i < MSGBOX_getLineCount(); i++)
            out += (out.empty() ? u"" : u" ") + std::u16string(MSGBOX_getLine(i));
        return out;
    }
    // Presses a button of the open box, then lets the screen run on.
    void press(const char *button)
    {
        ASSERT_TRUE(MSGBOX_isOpen()) << button;
        command(button);
        ticks(2);
        settle();
    }
    // Row n of the list chosen (the list's activation), or a marker.
    void choose(int n)
    {
        FEScreen *s = FE_findStackedScreen("load");
        FEObject *l = FEOBJ_find(s, FEUTIL_strToId("TXT1"));
        FEOBJ_send(l, FELIST_MSG_SELECT, 0, n);
        FE_callScreenProc(s, 18, (intptr_t)l, 0);
        settle();
    }
    std::string gameFile(int slot)
    {
        char name[32];
        std::snprintf(name, sizeof name, "/game%04d.01", slot);
        return std::string(USERDIR_get()) + name;
    }
    static bool exists(const std::string &path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0;
    }
    static std::u16string currentRow(int status)
    {
        uint8_t info[FEIO_SLOT_INFO_BYTES] = {};
        FEIO_fillCurrentInfo(info);
        char16_t out[200];
        return FESCR_load_gameRow(out, 200, info, 0, status);
    }
};

// The season saved into the first free slot after its question, listed
// with its autosave status, the marker storing the slot's flag, then loaded
// back from load mode into the hub of its stage.
TEST_F(fescr_loadscreen, SavesASeasonMarksItAndLoadsItBack)
{
    startSeason();
    open(FESCR_LOAD_SAVE);
    ASSERT_EQ(FESCR_load_rowCount(), 1) << "no settings row while a competition runs";
    EXPECT_EQ(FESCR_load_rowKind(0), FESCR_LOAD_ROW_NEW);
    EXPECT_EQ(FESCR_load_rowSlot(0), 0);
    EXPECT_EQ(row(0), currentRow(FESCR_LOAD_TEXT_AUTO_OFF));
    EXPECT_NE(row(0).find(u" v "), std::u16string::npos) << "the teams through text 2009";

    choose(0);
    EXPECT_EQ(boxText(), text(7259));
    EXPECT_FALSE(exists(gameFile(0))) << "nothing before the answer";
    press("BTN1");
    EXPECT_EQ(boxText(), text(FESCR_LOAD_TEXT_SAVE_DONE));
    EXPECT_TRUE(exists(gameFile(0)));
    EXPECT_EQ(FEIO_getCurrentGameSlot(), 0);
    EXPECT_EQ(FEIO_getGameSaved(), 1);
    press("BTN3");
    ASSERT_EQ(FESCR_load_rowCount(), 1);
    EXPECT_EQ(FESCR_load_rowKind(0), FESCR_LOAD_ROW_GAME);
    const std::u16string saved = row(0);
    EXPECT_EQ(saved.substr(saved.rfind(u';') + 1), text(FESCR_LOAD_TEXT_AUTO_OFF));

    // The marker beside the row: the slot's flag on, in the user's file.
    command("TIK1");
    settle();
    EXPECT_EQ(row(0).substr(row(0).rfind(u';') + 1), text(FESCR_LOAD_TEXT_AUTO_ON));
    FEIO_setSlotAutosave(0, 0);
    FEIO_updateGameInfo(nullptr);
    EXPECT_EQ(FEIO_getSlotAutosave(0), 1) << "stored in the directory";
    EXPECT_EQ(FEIO_getGameAutosave(), 1) << "the current game follows";

    // Load mode: the game that is loaded, chosen and loaded.
    command("BTNL");
    settle();
    EXPECT_EQ(FESCR_load_getMode(), FESCR_LOAD_LOAD);
    ASSERT_EQ(FESCR_load_rowKind(0), FESCR_LOAD_ROW_GAME);
    EXPECT_EQ(row(0).substr(row(0).rfind(u';') + 1), text(FESCR_LOAD_TEXT_LOADED));
    choose(0);
    EXPECT_EQ(boxText(), text(FESCR_LOAD_TEXT_CHOICE));
    press("BTN4");
    ticks(2);
    const int kind = TM_getStageKind(FETM_getContext(), FETM_getCurrentComp());
    EXPECT_EQ(asked(), kind ? "cmpknock" : "cmpstand");
    EXPECT_EQ(OPTIONS_getGameMode(OPTIONS_getCurrent()), 11);
    EXPECT_EQ(FEIO_getCurrentGameSlot(), 0);
}

// Deleting: a game after its question (7664, the row and the file gone),
// a damaged slot listed with 1269 and deleted the same way.
TEST_F(fescr_loadscreen, DeletesAGameAndADamagedSlot)
{
    startSeason();
    ASSERT_EQ(FEIO_saveGame(nullptr, 2, 0), FEIO_OK);
    ASSERT_EQ(FEIO_saveGame(nullptr, 4, 0), FEIO_OK);
    {
        // Slot 4's names changed behind its checksum.
        std::fstream f(std::string(USERDIR_get()) + "/KAVO02", std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(4 * FEIO_SLOT_BYTES + FEIO_SLOT_HOME);
        f.put('#');
    }
    open(FESCR_LOAD_LOAD);
    ASSERT_EQ(FESCR_load_rowCount(), 2);
    EXPECT_EQ(FESCR_load_rowKind(0), FESCR_LOAD_ROW_GAME);
    EXPECT_EQ(FESCR_load_rowKind(1), FESCR_LOAD_ROW_DAMAGED);
    EXPECT_EQ(FESCR_load_rowSlot(1), 4);
    EXPECT_EQ(row(1), text(FESCR_LOAD_TEXT_DAMAGED) + u"; ; ");

    struct Case {
        int row, slot, question;
    };
    for (const Case c : {Case{0, 2, FESCR_LOAD_TEXT_DELETE_QUESTION}, Case{0, 4, FESCR_LOAD_TEXT_DAMAGED}}) {
        SCOPED_TRACE(c.slot);
        ASSERT_EQ(FESCR_load_rowSlot(c.row), c.slot);
        choose(c.row);
        press("BTN5");
        EXPECT_EQ(boxText(), text(c.question));
        EXPECT_TRUE(exists(gameFile(c.slot)));
        press("BTN1");
        EXPECT_EQ(boxText(), text(FESCR_LOAD_TEXT_DELETED));
        press("BTN3");
        EXPECT_FALSE(exists(gameFile(c.slot)));
        for (int r = 0; r < FESCR_load_rowCount(); r++)
            EXPECT_NE(FESCR_load_rowSlot(r), c.slot);
    }
    EXPECT_EQ(FESCR_load_rowKind(0), FESCR_LOAD_ROW_EMPTY);
    EXPECT_EQ(row(0), text(FESCR_LOAD_TEXT_NOTHING) + u"; ; ");
}

// Twenty used slots: save mode says so (7571) and offers no new save; its
// answer turns the screen to load mode.
TEST_F(fescr_loadscreen, AFullDirectoryOffersNoNewSave)
{
    startSeason();
    for (int slot = 0; slot < FEIO_SLOTS; slot++)
        ASSERT_EQ(FEIO_saveGame(nullptr, slot, 0), FEIO_OK) << slot;
    FEIO_setCurrentGame(0, -1, nullptr);
    open(FESCR_LOAD_SAVE);
    EXPECT_EQ(boxText(), text(FESCR_LOAD_TEXT_SLOTS_FULL));
    EXPECT_EQ(FESCR_load_rowCount(), FEIO_SLOTS);
    for (int r = 0; r < FESCR_load_rowCount(); r++)
        EXPECT_EQ(FESCR_load_rowKind(r), FESCR_LOAD_ROW_GAME);
    press("BTN3");
    EXPECT_EQ(FESCR_load_getMode(), FESCR_LOAD_LOAD);
}

// The back key while a box of the screen is open changes nothing; once the
// box is answered it leaves.
TEST_F(fescr_loadscreen, LeavingWaitsForTheOpenBox)
{
    startSeason();
    ASSERT_EQ(FEIO_saveGame(nullptr, 1, 0), FEIO_OK);
    open(FESCR_LOAD_LOAD);
    choose(0);
    ASSERT_TRUE(MSGBOX_isOpen());
    FE_callScreenProc(FE_findStackedScreen("load"), FEMSG_BACK, 0, 0);
    ticks(3);
    EXPECT_TRUE(MSGBOX_isOpen());
    EXPECT_NE(FE_findStackedScreen("load"), nullptr);
    press("BTN6"); // cancel: the list is read again
    FE_callScreenProc(FE_findStackedScreen("load"), FEMSG_BACK, 0, 0);
    ticks(3);
    EXPECT_TRUE(hub()) << asked();
}

// The row of a slot: name; teams through 2009, the second team first in
// language 10; status. Fields are read within their room and a ";" in a
// name cannot make a column.
TEST_F(fescr_loadscreen, RowsOfTheLanguages)
{
    uint8_t info[FEIO_SLOT_INFO_BYTES] = {};
    auto put = [&](int at, const std::u16string &s, int room) {
        for (int i = 0; i < room; i++)
            bytes::putLE16(info + at + 2 * i, i < (int)s.size() ? s[i] : 0);
    };
    put(0, u"Home", 23);
    put(FEIO_SLOT_AWAY - FEIO_SLOT_HOME, u"Away;Town", 23);
    put(FEIO_SLOT_LABEL - FEIO_SLOT_HOME, u"Label", 33);
    put(FEIO_SLOT_NAME - FEIO_SLOT_HOME, u"League", 34);
    const std::u16string saved = text(FESCR_LOAD_TEXT_SAVED);
    struct Case {
        int language;
        std::u16string teams;
    } cases[] = {{0, u"Home v Away,Town"}, {3, u"Home v Away,Town"}, {10, u"Away,Town v Home"}};
    char16_t out[200];
    for (const Case &c : cases)
        EXPECT_EQ(std::u16string(FESCR_load_gameRow(out, 200, info, c.language, FESCR_LOAD_TEXT_SAVED)),
                  u"League;" + c.teams + u";" + saved)
            << c.language;
    // No name: the label. A name filling its field without an end.
    put(FEIO_SLOT_NAME - FEIO_SLOT_HOME, u"", 34);
    EXPECT_EQ(std::u16string(FESCR_load_gameRow(out, 200, info, 0, FESCR_LOAD_TEXT_SAVED)),
              u"Label;Home v Away,Town;" + saved);
    put(FEIO_SLOT_NAME - FEIO_SLOT_HOME, std::u16string(34, u'N'), 34);
    EXPECT_EQ(std::u16string(FESCR_load_gameRow(out, 200, info, 0, FESCR_LOAD_TEXT_SAVED)),
              std::u16string(33, u'N') + u";Home v Away,Town;" + saved);
    // A row longer than its room is cut, never overrun.
    out[20] = u'!';
    FESCR_load_gameRow(out, 20, info, 0, FESCR_LOAD_TEXT_SAVED);
    EXPECT_EQ(out[20], u'!');
    EXPECT_EQ(std::u16string(out).size(), 19u);
}

// The hubs' autosave: the save into the remembered slot clears the pending
// word; a save that fails (its temporary file cannot be made) still clears
// it, shows 7593 once and forgets the game.
TEST_F(fescr_loadscreen, TheAutosaveClearsItsPendingWordEitherWay)
{
    startSeason();
    ASSERT_EQ(FEIO_saveGame(nullptr, 1, 0), FEIO_OK);
    FEIO_setAutosave(1);
    FEIO_setAutosavePending(1);
    FEIO_setGameSaved(0);
    FESCR_load_markAutosave();
    EXPECT_EQ(FEIO_getSlotAutosave(1), 1);
    FESCR_load_saveCurrent();
    EXPECT_EQ(FEIO_getAutosavePending(), 0);
    EXPECT_EQ(FEIO_getGameSaved(), 1);
    EXPECT_FALSE(MSGBOX_isOpen());

    ASSERT_EQ(mkdir((gameFile(1) + ".new").c_str(), 0700), 0);
    FEIO_setAutosavePending(1);
    FESCR_load_saveCurrent();
    ticks(2);
    EXPECT_EQ(FEIO_getAutosavePending(), 0);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(boxText(), text(FESCR_LOAD_TEXT_AUTOSAVE_FAILED));
    EXPECT_EQ(FEIO_getCurrentGameSlot(), -1);
    rmdir((gameFile(1) + ".new").c_str());
}

} // namespace
