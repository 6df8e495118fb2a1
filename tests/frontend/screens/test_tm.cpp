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
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fewidgets.h"

namespace {

constexpr int TEAM = 11;

class TeamManagement : public game::Fixture {
protected:
    std::vector<std::string> settings() override { return {"FE_SCREEN=matchsel"}; }
    void SetUp() override
    {
        game::Fixture::SetUp();
        ticks(3);
        MATCHSETUP_setTeam(0, TEAM);
    }
    void TearDown() override
    {
        FESCR_tm_setPause(0);
        FESCR_tm_context()->ownExit = 0;
        FESCR_tm_purge(nullptr);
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
    // Fills the "team manage" table with records of made-up keys.
    static void fillManageTable()
    {
        DbTable *t = DB_table(DBT_TEAM_MANAGE);
        for (uint32_t key = 60000; DB_getFreeCount(t) > 0; key++)
            ASSERT_GE(DB_findOrInsert(t, key, 0), 0);
    }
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
    FESCR_tm_leave(FE_getCurrentScreen(), 0);
    TeamSheet now;
    TEAMSHEET_get(&now, TEAM, 2);
    EXPECT_EQ(std::memcmp(now.sets[0].eleven, entry.sets[0].eleven, sizeof now.sets[0].eleven), 0);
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
