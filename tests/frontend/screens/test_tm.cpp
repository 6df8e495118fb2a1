// Team management in the game's own front end: the hub filling the
// family's context and buffer, the set-piece taker slots, the change check,
// the leave-and-commit step (straight to the hub, the full-table box, the
// pause menus) and the buffer kept across the family's own screen changes.
#include "game.h"

#include <cstring>
#include <string>

#include "data/db.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/tm.h"
#include "frontend/storage.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fewidgets.h"

namespace {

constexpr int TEAM = 11;

class TeamManagement : public game::Fixture {
protected:
    std::vector<std::string> settings() override { return {"FE_SCREEN=matchsel"}; }
    void SetUp() override
    {
        game::Fixture::SetUp();
        STORAGE_reset();
        ticks(3);
        MATCHSETUP_setTeam(0, TEAM);
    }
    void TearDown() override
    {
        FESCR_tm_setPause(0);
        FESCR_tm_context()->ownExit = 0;
        FESCR_tm_purge(nullptr);
        emptyManageTable();
        if (MSGBOX_isOpen())
            MSGBOX_close();
        game::Fixture::TearDown();
    }
    static void go(const char *screen)
    {
        FE_gotoScreen(screen, 0);
        ticks(3);
        ASSERT_EQ(current(), screen);
    }
    // The last queued screen change, "" when none.
    static std::string queued()
    {
        const FEScreenChange *q = nullptr;
        const int n = FE_getQueue(&q);
        return n > 0 ? q[n - 1].name : "";
    }
    static std::u16string text(const char *id)
    {
        FEObject *o = object(id);
        if (!o)
            return u"(missing)";
        const FETextObject *t = reinterpret_cast<const FETextObject *>(o);
        return t->text ? std::u16string(t->text) : std::u16string();
    }
    // Fills the "team manage" table with records of made-up keys (taken
    // out again after the test: the database outlives the front end).
    static void fillManageTable()
    {
        DbTable *t = DB_table(DBT_TEAM_MANAGE);
        for (uint32_t key = FILLER; DB_getFreeCount(t) > 0; key++)
            ASSERT_GE(DB_findOrInsert(t, key, 0), 0);
    }
    static void emptyManageTable()
    {
        DbTable *t = DB_table(DBT_TEAM_MANAGE);
        for (uint32_t key = FILLER; DB_findRecord(t, key, nullptr) >= 0; key++)
            DB_removeRecord(t, key);
        DB_removeRecord(t, TEAM);
        DB_commitTable(t);
    }
    static constexpr uint32_t FILLER = 60000;
};

TEST_F(TeamManagement, HubLoadsTheTeamAndKeepsTheBufferForItsPages)
{
    go(SCR_TMMAIN);
    TmEditBuffer *b = FESCR_tm_buffer();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(FESCR_tm_context()->teamId, TEAM);
    EXPECT_EQ(b->teamId, TEAM);
    EXPECT_EQ(b->activeSet, 0);
    EXPECT_EQ(std::memcmp(&b->saved, &b->working, sizeof b->saved), 0);
    // The summaries: the line sizes of each set, then 3; the player count
    // of the last set.
    for (int k = 0; k < SHEET_SETS; k++) {
        const TacticSet &s = b->working.sets[k];
        EXPECT_EQ(b->summaries[k].words[0], s.goalkeepers);
        EXPECT_EQ(b->summaries[k].words[1], s.lines[0]);
        EXPECT_EQ(b->summaries[k].words[3], s.lines[2]);
        EXPECT_EQ(b->summaries[k].words[4], 3);
        EXPECT_EQ(std::memcmp(&FESCR_tm_context()->summaries[k], &b->summaries[k], 32), 0);
    }
    const TacticSet &last = b->working.sets[2];
    EXPECT_EQ(b->playerCount, last.goalkeepers + last.lines[0] + last.lines[1] + last.lines[2]);
    TeamInfo info;
    ASSERT_TRUE(DB_getTeam(&info, TEAM, 0));
    EXPECT_EQ(text("TMNM"), std::u16string(info.name));

    // A page of the family entered by the hub's own goto keeps the buffer.
    command("BTN1");
    EXPECT_EQ(queued(), SCR_TMFORM);
    ticks(3);
    EXPECT_EQ(FESCR_tm_buffer(), b);
}

TEST_F(TeamManagement, HubGoesBackWhereItCameFromAndFreesTheBuffer)
{
    go(SCR_TMMAIN);
    ASSERT_NE(FESCR_tm_buffer(), nullptr);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
    EXPECT_EQ(FESCR_tm_buffer(), nullptr);
    ticks(3);
    EXPECT_EQ(current(), SCR_MATCHSEL);
}

TEST_F(TeamManagement, PenaltySlotsSwapKickSlotsAreWrittenDirectly)
{
    go(SCR_TMMAIN);
    uint16_t *k = FESCR_tm_buffer()->working.kickers;
    const uint16_t start[TM_TAKERS] = {101, 102, 103, 104, 201, 202, 203, 204, 205};
    struct Case {
        int slot;
        uint32_t player;
        uint16_t want[TM_TAKERS];
    } cases[] = {
        // Slot 5 takes slot 7's player: slot 5's old player goes to 7.
        {5, 204, {101, 102, 103, 104, 201, 204, 203, 202, 205}},
        // A kick slot leaves the penalty slots alone, even for one of them.
        {1, 204, {101, 204, 103, 104, 201, 202, 203, 204, 205}},
        // A new penalty taker swaps with no one.
        {8, 999, {101, 102, 103, 104, 201, 202, 203, 204, 999}},
        // A slot outside the nine is ignored.
        {9, 1, {101, 102, 103, 104, 201, 202, 203, 204, 205}},
    };
    for (const Case &c : cases) {
        std::memcpy(k, start, sizeof start);
        FESCR_tm_setTaker(c.slot, c.player);
        for (int i = 0; i < TM_TAKERS; i++)
            EXPECT_EQ(k[i], c.want[i]) << "slot " << c.slot << " entry " << i;
    }
    int32_t out[TM_TAKERS];
    FESCR_tm_getTakers(out);
    EXPECT_EQ(out[8], 205);
    FESCR_tm_getTakers(nullptr);
}

TEST_F(TeamManagement, ChangeCheckCountsTheRoomTheTeamNeeds)
{
    go(SCR_TMMAIN);
    TmEditBuffer *b = FESCR_tm_buffer();
    DbTable *t = DB_table(DBT_TEAM_MANAGE);
    ASSERT_LT(DB_findRecord(t, TEAM, nullptr), 0);
    const int free = DB_getFreeCount(t);
    int after = 99, record = 99;

    // Only the active set differs: no change.
    b->working.activeSet = 2;
    EXPECT_EQ(FESCR_tm_checkChanges(&after, &record), 0);
    EXPECT_EQ(after, free);
    EXPECT_EQ(record, 0);

    // A change without a record needs one.
    b->working.kickers[0] ^= 1;
    EXPECT_EQ(FESCR_tm_checkChanges(&after, &record), 1);
    EXPECT_EQ(after, free - 1);

    // With a record the free count stands.
    TeamSheet sheet = b->saved;
    ASSERT_TRUE(TEAMSHEET_store(&sheet, TEAM, 2));
    EXPECT_EQ(FESCR_tm_checkChanges(&after, &record), 1);
    EXPECT_EQ(record, 1);
    EXPECT_EQ(after, free - 1); // the record took one

    // The skip flag: no room check at all.
    b->skipRoomCheck = 1;
    EXPECT_EQ(FESCR_tm_checkChanges(&after, &record), 1);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(record, 0);
    EXPECT_EQ(FESCR_tm_checkChanges(nullptr, nullptr), 1);
}

TEST_F(TeamManagement, LeavingWithoutAChangeGoesStraightToTheHub)
{
    go(SCR_TMMAIN);
    command("BTN3");
    ticks(3);
    FESCR_tm_leave(FE_getCurrentScreen(), 0);
    EXPECT_FALSE(MSGBOX_isOpen());
    EXPECT_EQ(queued(), SCR_TMMAIN);
    EXPECT_EQ(FESCR_tm_isCommitted(), 0);
    EXPECT_EQ(FESCR_tm_context()->ownExit, 1);
}

TEST_F(TeamManagement, AFullTableWithoutARecordIsToldOnLeaving)
{
    go(SCR_TMMAIN);
    fillManageTable();
    FESCR_tm_buffer()->working.kickers[4] ^= 1;
    FESCR_tm_setChanged(1);
    FESCR_tm_leave(FE_getCurrentScreen(), 0);
    ticks(2);
    ASSERT_TRUE(MSGBOX_isOpen());
    ASSERT_GE(MSGBOX_getLineCount(), 1);
    const std::u16string first = MSGBOX_getLine(0), full = TEXT_get(TM_TEXT_FULL);
    EXPECT_EQ(full.compare(0, first.size(), first), 0) << std::string(first.begin(), first.end());
    EXPECT_EQ(FESCR_tm_isCommitted(), 1);
}

TEST_F(TeamManagement, AChangeIsKeptAndCommitted)
{
    go(SCR_TMMAIN);
    DbTable *twin = DB_table(DBT_TEAM_MANAGE_UNDO);
    twin->count = 1; // an uncommitted change stands in the undo twin
    FESCR_tm_setChanged(1);
    FESCR_tm_leave(FE_getCurrentScreen(), 0);
    EXPECT_FALSE(MSGBOX_isOpen());
    EXPECT_EQ(FESCR_tm_isKept(), 1);
    EXPECT_EQ(twin->count, 0);
    EXPECT_EQ(queued(), SCR_TMMAIN);
    // The kept table goes to the user file behind the page.
    EXPECT_EQ(STORAGE_getJobCount(), 2);
    FESCR_clearTeamChanges();
    EXPECT_EQ(FESCR_tm_isKept(), 0);
}

TEST_F(TeamManagement, ThePauseMenusGoToTheirHubAndCommitNothing)
{
    go(SCR_TMMAIN);
    // The pause menus' hub stands in for itself here.
    FE_registerScreen("pmmain", FESCR_placeholderProc, 0);
    FESCR_tm_setPause(1);
    DbTable *twin = DB_table(DBT_TEAM_MANAGE_UNDO);
    twin->count = 1;
    FESCR_tm_setChanged(1);
    fillManageTable(); // no room matters here: the pause menus keep anyway
    FESCR_tm_leave(FE_getCurrentScreen(), 1);
    EXPECT_FALSE(MSGBOX_isOpen());
    EXPECT_EQ(twin->count, 1);
    EXPECT_EQ(queued(), "pmmain");
    EXPECT_EQ(STORAGE_getJobCount(), 0);
    EXPECT_STREQ(FESCR_tm_returnTarget(TM_RETURN_FORMATION), "pmform");
    FESCR_tm_setHelpName(3);
    EXPECT_STREQ(FESCR_tm_getHelpName(), "pmstrmes");
    FESCR_tm_setHelpName(6);
    EXPECT_EQ(FESCR_tm_getHelpName(), nullptr);
    FESCR_tm_setPause(0);
    FESCR_tm_setHelpName(3);
    EXPECT_EQ(FESCR_tm_getHelpName(), nullptr);
}

TEST_F(TeamManagement, PurgeKeepsEverythingWhileTheOwnExitFlagIsSet)
{
    go(SCR_TMMAIN);
    TmEditBuffer *b = FESCR_tm_buffer();
    FESCR_tm_setChanged(1);
    FESCR_tm_setOwnExit();
    FESCR_tm_purge(FE_getCurrentScreen());
    EXPECT_EQ(FESCR_tm_buffer(), b);
    EXPECT_EQ(FESCR_tm_isChanged(), 1);
    FESCR_tm_context()->ownExit = 0;
    FESCR_tm_purge(FE_getCurrentScreen());
    EXPECT_EQ(FESCR_tm_buffer(), nullptr);
    EXPECT_EQ(FESCR_tm_isChanged(), 0);
}

} // namespace

namespace {

class FormationPage : public TeamManagement {
protected:
    void SetUp() override
    {
        TeamManagement::SetUp();
        go(SCR_TMMAIN);
        command("BTN1");
        ticks(3);
        ASSERT_EQ(current(), SCR_TMFORM);
    }
    static void press(const char *id)
    {
        FEObject *o = object(id);
        ASSERT_NE(o, nullptr) << id;
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)o, 0);
    }
    static TacticSet stored()
    {
        TeamSheet sheet;
        TEAMSHEET_get(&sheet, TEAM, 2);
        return sheet.sets[0];
    }
};

TEST_F(FormationPage, ArrowsWalkTheFormationsAndResetTheShapes)
{
    EXPECT_EQ(FESCR_tmform_formationIndex(), 3); // 4-4-2
    for (int i = 0; i < 3; i++)
        press("ARR7");
    EXPECT_EQ(FESCR_tmform_formationIndex(), 6); // 5-4-1
    const TacticSet s = stored();
    EXPECT_EQ(s.lines[0], 5);
    EXPECT_EQ(s.lines[1], 4);
    EXPECT_EQ(s.lines[2], 1);
    // Four to five defenders: every line's first shape.
    EXPECT_EQ(s.rows[0], 5);
    EXPECT_EQ(s.rows[1], 5);
    EXPECT_EQ(s.rows[2], 0);
    EXPECT_EQ(FESCR_tm_isChanged(), 1);
    press("ARR7");
    EXPECT_EQ(FESCR_tmform_formationIndex(), 0); // wraps to 3-4-3
    const TacticSet w = stored();
    EXPECT_EQ(w.lines[0], 3);
    EXPECT_EQ(w.lines[1], 4);
    EXPECT_EQ(w.lines[2], 3);
    EXPECT_EQ(w.rows[0], 0);
    EXPECT_EQ(w.rows[1], 5);
    EXPECT_EQ(w.rows[2], 3);
}

TEST_F(FormationPage, ThreeMidfieldersNeverTakeShapeThree)
{
    press("ARL7"); // 4-3-3
    ASSERT_EQ(stored().lines[1], 3);
    for (int i = 0; i < 4; i++) {
        press("ARR4");
        EXPECT_NE(stored().rows[1], 3);
    }
}

TEST_F(FormationPage, AFormationChangedAndChangedBackKeepsTheEntryEleven)
{
    const TeamSheet entry = FESCR_tm_context()->snapshot;
    // A shape changed and changed back: the automatic line-up chose anew
    // each time, the formation is as it was.
    press("ARR5");
    press("ARL5");
    // ... and the formation itself (which starts every line on its first
    // shape: the defence's second one, as on entry, is chosen again).
    press("ARR7");
    press("ARL7");
    press("ARR5");
    ASSERT_EQ(std::memcmp(stored().rows, entry.sets[0].rows, sizeof entry.sets[0].rows), 0);
    FESCR_tm_leave(FE_getCurrentScreen(), 0);
    for (int mode : {2, 0}) {
        TeamSheet now;
        TEAMSHEET_get(&now, TEAM, mode);
        for (int i = 0; i < SHEET_ELEVEN; i++)
            EXPECT_EQ(now.sets[0].eleven[i].player, entry.sets[0].eleven[i].player) << "mode " << mode << " place " << i;
    }
    EXPECT_EQ(FESCR_tm_isCommitted(), 1);
    EXPECT_EQ(queued(), SCR_TMMAIN);
}

TEST_F(FormationPage, AFullTableKeepsThePageAndTellsIt)
{
    fillManageTable();
    press("ARR7"); // the store finds no room
    FESCR_tm_leave(FE_getCurrentScreen(), 0);
    ticks(2);
    EXPECT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(FESCR_tm_context()->ownExit, 0);
}

TEST_F(FormationPage, DiscardPutsTheEntryFormationBack)
{
    const TacticSet entry = FESCR_tm_context()->snapshot.sets[0];
    press("ARR7");
    ASSERT_NE(std::memcmp(stored().lines, entry.lines, sizeof entry.lines), 0);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ANSWER, TM_BOX_DISCARD, MSGBOX_YES);
    const TacticSet now = stored();
    EXPECT_EQ(std::memcmp(now.lines, entry.lines, sizeof now.lines), 0);
    EXPECT_EQ(std::memcmp(now.eleven, entry.eleven, sizeof now.eleven), 0);
    EXPECT_EQ(queued(), SCR_TMMAIN);
    EXPECT_EQ(STORAGE_getJobCount(), 0); // nothing kept, nothing saved
}

TEST_F(TeamManagement, TheSliderShowsFourMinusTheValue)
{
    for (int value : {0, 4, 1}) {
        TeamSheet sheet;
        ASSERT_TRUE(TEAMSHEET_get(&sheet, TEAM, 2));
        sheet.sets[0].value0 = (uint8_t)value;
        ASSERT_TRUE(TEAMSHEET_store(&sheet, TEAM, 2));
        go(SCR_TMMAIN);
        command("BTN1");
        ticks(3);
        ASSERT_EQ(current(), SCR_TMFORM);
        EXPECT_EQ(FESCR_tmform_slider(), value);
        EXPECT_EQ(FEOBJ_send(object("THUM"), FESLIDER_MSG_GET, 0, 0), 4 - value) << value;
    }
}

TEST(TeamStatus, SeriousIsAnInjuryOfAKindAbove28)
{
    struct Case {
        int kind, days, yellow, red;
        TmStatus want;
    } cases[] = {
        {29, 3, 0, 0, {0, 0, 1, 1}}, {28, 3, 0, 0, {0, 0, 1, 0}}, {29, 0, 0, 0, {0, 0, 0, 0}},
        {3, 2, 3, 0, {1, 0, 1, 0}},  {0, 0, 2, 1, {0, 1, 0, 0}},
    };
    for (const Case &c : cases) {
        PlayerStatsInfo info{};
        info.condition = (uint32_t)c.kind | (uint32_t)c.days << 5;
        info.yellowCards = (uint8_t)c.yellow;
        info.redCards = (uint8_t)c.red;
        const TmStatus st = FESCR_tm_statusOf(&info);
        EXPECT_EQ(st.yellow, c.want.yellow) << c.kind << " " << c.days;
        EXPECT_EQ(st.red, c.want.red);
        EXPECT_EQ(st.injured, c.want.injured);
        EXPECT_EQ(st.serious, c.want.serious) << c.kind;
    }
}

} // namespace

namespace {

constexpr intptr_t KEY_PICK = 0x40000, KEY_BUTTON = 0x40000000, KEY_MOVE = 0x100;

class KickPage : public TeamManagement {
protected:
    void SetUp() override
    {
        TeamManagement::SetUp();
        go(SCR_TMMAIN);
        command("BTN2");
        ticks(3);
        ASSERT_EQ(current(), SCR_TMKICK);
        count = TEAMSHEET_listPlayers(&FESCR_tm_buffer()->working, rows, 0);
        ASSERT_GE(count, 11);
    }
    static void activate(const char *id, intptr_t key)
    {
        FEObject *o = object(id);
        ASSERT_NE(o, nullptr) << id;
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)o, key);
    }
    static void select(const char *id, int row) { FEOBJ_send(object(id), FELIST_MSG_SELECT, 0, row); }
    int rowOf(uint32_t player) const
    {
        for (int i = 0; i < count; i++)
            if (rows[i].player == player)
                return i;
        return -1;
    }
    // The shape a status marker shows, "" when hidden.
    static std::string marker(const char *id)
    {
        FEObject *o = object(id);
        if (!o || FEOBJ_isHidden(o))
            return "";
        const FEPictureObject *p = reinterpret_cast<const FEPictureObject *>(o);
        if (p->current < 0)
            return "?";
        static const char *const shapes[4] = {"TMSI", "TMNI", "TMRC", "TMYC"};
        return p->current < 4 ? shapes[p->current] : "?";
    }
    LineupEntry rows[SHEET_MAX_CANDIDATES] = {};
    int count = 0;
};

TEST_F(KickPage, ThePenaltyListTakesOverOnlyOnTheSecondPressAtTheLastKickRow)
{
    FE_setFocus(FE_getCurrentScreen(), object("KIKR"));
    struct Step {
        const char *list;
        int row;
        int state;
        const char *focus;
    } steps[] = {
        {"KIKR", 3, 3, "KIKR"}, // the first press at the end row is noted
        {"KIKR", 3, 0, "PNNM"}, // the second hands over
        {"PNNM", 0, 3, "KIKR"}, // back from the first penalty row
        {"KIKR", 1, 1, "KIKR"}, // another row: noted only
        {"KIKR", 3, 3, "KIKR"}, // the end row again starts anew
        {"KIKR", 3, 0, "PNNM"},
        {"PNNM", 2, 0, "PNNM"}, // inside the penalty list nothing moves
    };
    for (const Step &st : steps) {
        select(st.list, st.row);
        activate(st.list, KEY_MOVE);
        EXPECT_EQ(FESCR_tmkick_switchState(), st.state) << st.list << " row " << st.row;
        EXPECT_EQ(focusId(), st.focus) << st.list << " row " << st.row;
    }
}

TEST_F(KickPage, TheFourthPenaltyTakerOnTheSecondRowSwapsAndIsKeptOnLeaving)
{
    TmEditBuffer *b = FESCR_tm_buffer();
    const uint16_t fourth = b->working.kickers[7], second = b->working.kickers[5];
    ASSERT_NE(fourth, 0);
    ASSERT_NE(fourth, second);
    const int row = rowOf(fourth);
    ASSERT_GE(row, 0);
    select("PLYR", row);
    activate("PLYR", KEY_PICK);
    EXPECT_EQ(FESCR_tmkick_selectedPlayer(), fourth);
    select("PNNM", 1);
    activate("PNNM", KEY_BUTTON);
    EXPECT_EQ(b->working.kickers[5], fourth);
    EXPECT_EQ(b->working.kickers[7], second);
    EXPECT_EQ(FESCR_tmkick_selectedPlayer(), -1);
    EXPECT_EQ(FESCR_tm_isChanged(), 1);
    // Nothing reaches the database before leaving; leaving keeps it.
    TeamSheet sheet;
    ASSERT_TRUE(TEAMSHEET_get(&sheet, TEAM, 2));
    EXPECT_EQ(sheet.kickers[5], second);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
    ASSERT_TRUE(TEAMSHEET_get(&sheet, TEAM, 2));
    EXPECT_EQ(sheet.kickers[5], fourth);
    EXPECT_EQ(sheet.kickers[7], second);
    EXPECT_EQ(FESCR_tm_isKept(), 1);
    EXPECT_EQ(queued(), SCR_TMMAIN);
    // Its own goto: the buffer stays for the hub.
    ticks(3);
    EXPECT_EQ(current(), SCR_TMMAIN);
    EXPECT_NE(FESCR_tm_buffer(), nullptr);
}

TEST_F(KickPage, AFullTableIsToldAndItsAnswerDiscards)
{
    fillManageTable();
    TmEditBuffer *b = FESCR_tm_buffer();
    const uint16_t first = b->working.kickers[0];
    const int row = first == rows[1].player ? 2 : 1;
    select("PLYR", row);
    activate("PLYR", KEY_PICK);
    select("KIKR", 0);
    activate("KIKR", KEY_PICK);
    ASSERT_EQ(b->working.kickers[0], rows[row].player);
    FEScreen *page = FE_getCurrentScreen();
    FE_callScreenProc(page, FEMSG_BACK, 0, 0);
    ticks(2);
    EXPECT_TRUE(MSGBOX_isOpen());
    FE_callScreenProc(page, FEMSG_ANSWER, TM_BOX_FULL, MSGBOX_YES);
    EXPECT_EQ(b->working.kickers[0], first);
    EXPECT_EQ(std::memcmp(&b->working, &b->saved, sizeof b->saved), 0);
    EXPECT_LT(DB_findRecord(DB_table(DBT_TEAM_MANAGE), TEAM, nullptr), 0);
    EXPECT_EQ(queued(), SCR_TMMAIN);
}

TEST_F(KickPage, StatusMarkersAndTheCaptain)
{
    TmEditBuffer *b = FESCR_tm_buffer();
    struct Case {
        int kind, days, yellow, red;
        const char *cr, *cd;
    } cases[] = {
        // (The statistics keep four bits of the kind: a serious injury
        // cannot be stored there; SeriousIsAnInjuryOfAKindAbove28 has it.)
        {3, 5, 1, 0, "TMNI", "TMYC"}, // the captain: injured, odd yellow count
        {12, 2, 0, 1, "TMNI", "TMRC"}, // injured and sent off
        {0, 0, 0, 1, "TMRC", ""},      // a card alone
        {0, 0, 3, 0, "TMYC", ""},
        {0, 0, 2, 0, "", ""},          // an even count shows nothing
    };
    const int n = (int)(sizeof cases / sizeof cases[0]);
    for (int i = 0; i < n; i++) {
        PlayerStatsInfo info{};
        info.condition = (uint32_t)cases[i].kind | (uint32_t)cases[i].days << 5;
        info.yellowCards = (uint8_t)cases[i].yellow;
        info.redCards = (uint8_t)cases[i].red;
        DB_setPlayerStats(&info, TEAM, rows[i].player, -1);
    }
    b->working.captain = (uint16_t)rows[0].player;
    FESCR_tmkick_refresh(FE_getCurrentScreen());
    for (int i = 0; i < n; i++) {
        char cr[5], cd[5];
        std::snprintf(cr, sizeof cr, "CR%02d", i + 1);
        std::snprintf(cd, sizeof cd, "CD%02d", i + 1);
        EXPECT_EQ(marker(cr), cases[i].cr) << "row " << i;
        EXPECT_EQ(marker(cd), cases[i].cd) << "row " << i;
    }
    EXPECT_TRUE(FEOBJ_isHidden(object("CAPT"))); // behind the captain's card

    // A captain with nothing to show: the marker beside his row.
    b->working.captain = (uint16_t)rows[4].player;
    FESCR_tmkick_refresh(FE_getCurrentScreen());
    FEObject *capt = object("CAPT");
    EXPECT_FALSE(FEOBJ_isHidden(capt));
    EXPECT_EQ(capt->y, (float)(TM_ROW_TOP + TM_ROW_HEIGHT * 4));
    for (int i = 0; i < n; i++) {
        PlayerStatsInfo none{};
        none.condition = 100u << 24;
        DB_setPlayerStats(&none, TEAM, rows[i].player, -1);
    }
}

TEST_F(TeamManagement, TheLineUpSwapsAStarterWithABenchPlayerAndRefusesTwoOnTheBench)
{
    go(SCR_TMMAIN);
    command("BTN4");
    ticks(3);
    ASSERT_EQ(current(), SCR_TMSTART);
    TeamSheet sheet;
    ASSERT_TRUE(TEAMSHEET_get(&sheet, TEAM, 2));
    ASSERT_GE(sheet.benchSize, 2);
    LineupEntry rows[SHEET_MAX_CANDIDATES];
    ASSERT_GE(TEAMSHEET_listPlayers(&sheet, rows, 0), 13);
    const uint32_t starter = rows[5].player, bench = rows[11].player;
    auto pick = [](int row) {
        FEOBJ_send(object("PLYR"), FELIST_MSG_SELECT, 0, row);
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object("PLYR"), KEY_PICK);
        globalTick();
    };
    pick(5);
    pick(11);
    ASSERT_TRUE(TEAMSHEET_get(&sheet, TEAM, 2));
    bool started = false, benched = false;
    for (const LineupEntry &e : sheet.sets[0].eleven)
        started |= e.player == bench;
    EXPECT_TRUE(started);
    for (int i = 0; i < sheet.benchSize; i++)
        benched |= sheet.rest[i].player == starter;
    EXPECT_TRUE(benched);
    EXPECT_EQ(FESCR_tm_isChanged(), 1);

    // Two bench players: refused, sound 6, nothing stored.
    const TeamSheet before = sheet;
    game::played.clear();
    pick(11);
    pick(12);
    ASSERT_TRUE(TEAMSHEET_get(&sheet, TEAM, 2));
    EXPECT_EQ(std::memcmp(&sheet, &before, sizeof sheet), 0);
    ASSERT_FALSE(game::played.empty());
    EXPECT_EQ(game::played.back(), 6);

    // Leaving keeps the swap and saves it.
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
    EXPECT_EQ(FESCR_tm_isKept(), 1);
    EXPECT_EQ(STORAGE_getJobCount(), 2);
}

TEST_F(TeamManagement, TheLineUpListScrollsWithItsBarAndTheMarkersFollow)
{
    go(SCR_TMMAIN);
    command("BTN4");
    ticks(3);
    ASSERT_EQ(current(), SCR_TMSTART);
    TeamSheet sheet;
    ASSERT_TRUE(TEAMSHEET_get(&sheet, TEAM, 2));
    LineupEntry rows[SHEET_MAX_CANDIDATES];
    const int count = TEAMSHEET_listPlayers(&sheet, rows, 0);
    ASSERT_GT(count, TM_MARKER_ROWS + 2);
    int captain = -1;
    for (int i = 0; i < count; i++)
        if (rows[i].player == sheet.captain)
            captain = i;
    ASSERT_GE(captain, 2);
    ASSERT_LT(captain, TM_MARKER_ROWS);
    FEObject *list = object("PLYR"), *bar = object("SBR1"), *capt = object("CAPT");
    ASSERT_TRUE(list && bar && capt);
    auto shown = [&] { return (int)FEOBJ_send(list, FELIST_MSG_SCROLLY, 0, 0) / TM_ROW_HEIGHT; };
    auto captainAt = [&](int row) {
        EXPECT_FALSE(FEOBJ_isHidden(capt)) << "row " << row;
        EXPECT_EQ(capt->y, (float)(TM_ROW_TOP + TM_ROW_HEIGHT * row));
    };
    captainAt(captain);
    EXPECT_EQ(FEOBJ_send(bar, FESLIDER_MSG_GET, 0, 0), 0);

    // Down past the eleventh row: the list scrolls, the bar and the
    // captain's marker follow.
    for (int i = 0; i < TM_MARKER_ROWS + 1; i++)
        FEOBJ_send(list, FELIST_MSG_MOVEDOWN, 0, 0);
    ticks(1);
    EXPECT_EQ(FEOBJ_send(list, FELIST_MSG_GETSEL, 0, 0), TM_MARKER_ROWS + 1);
    ASSERT_EQ(shown(), 2);
    EXPECT_EQ(FEOBJ_send(bar, FESLIDER_MSG_GET, 0, 0), 2);
    captainAt(captain - 2);

    // The bar's up arrow: a row back; its end: the last rows, the captain's
    // marker hidden when his row is out of sight.
    FEOBJ_send(bar, FESLIDER_MSG_STEPDOWN, 0, 0);
    EXPECT_EQ(shown(), 1);
    captainAt(captain - 1);
    FEOBJ_send(bar, FESLIDER_MSG_SET, 0, 99);
    FE_callScreenProc(FE_getCurrentScreen(), FESLIDER_SCREEN_CHANGED, (intptr_t)bar, 0);
    EXPECT_EQ(FEOBJ_send(bar, FESLIDER_MSG_GET, 0, 0), count - TM_MARKER_ROWS);
    EXPECT_EQ(shown(), count - TM_MARKER_ROWS);
    if (captain < count - TM_MARKER_ROWS) {
        EXPECT_TRUE(FEOBJ_isHidden(capt));
    }
}

} // namespace
