// Customising in the game's own front end: the room checks before anything
// is made, the hub's resets and deletions (refused while still in use,
// unless deleted anyway), the custom cup block and its damaged slots, and
// the new cup's set-up screen.
#include "game.h"

#include <cstring>
#include <string>
#include <vector>

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/msgbox.h"
#include "frontend/screens/cccreat.h"
#include "frontend/screens/ccteam.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/custmain.h"
#include "frontend/screens/custsqud.h"
#include "frontend/storage.h"
#include "cmn/wstr.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/feedit.h"
#include "frontend/widgets/felist.h"
#include "tournament/fetm.h"

namespace {

// Helpers shared by the screen tests below. The selection and the cup slots are state outside the
// screens, so TearDown clears both before the base fixture closes down; otherwise one test's
// choices could reach the next.
class CustomFixture : public game::Fixture {
protected:
    void TearDown() override
    {
        CUSTEDIT_resetSelection();
        FESCR_cccreat_clearAll();
        game::Fixture::TearDown();
    }
    // An ASSERT in a helper ends only the helper, not the test that called it, so a failed jump is
    // recorded while the caller runs on. The four ticks let the change of screen take effect
    // before the name is checked.
    static void go(const char *screen)
    {
        FE_gotoScreen(screen, 0);
        ticks(4);
        ASSERT_EQ(current(), screen);
    }
    // An answer as a box of the screen below the box gives it.
    static void answer(int box, int code)
    {
        // With a box open the current screen is the box itself ("message"), so the answer has to
        // go to the screen beneath it. The loop does not stop at the first match: if several of
        // these screens are stacked, the one latest in the list receives the answer. With no box
        // open the current screen takes it directly.
        FEScreen *s = FE_getCurrentScreen();
        if (MSGBOX_isOpen())
            for (const char *name : {SCR_CUSTMAIN, SCR_CUSTEHUB, SCR_CCCREAT, SCR_CCTEAM, SCR_CUSTSQUD})
                if (FEScreen *below = FE_findStackedScreen(name))
                    s = below;
        FE_callScreenProc(s, FEMSG_ANSWER, box, code);
        ticks(4);
    }
    // A button of the open box pressed.
    static void press(const char *button)
    {
        // Unlike answer(), this goes through the box's own button, so the closing of the box and
        // the call of the screen below are tested too.
        ASSERT_TRUE(MSGBOX_isOpen());
        command(button);
        ticks(6);
    }
    static int rows(const char *list)
    {
        // -1 marks a list that is not there, which keeps it apart from a list with no rows.
        FEObject *l = object(list);
        return l ? (int)FEOBJ_send(l, FELIST_MSG_COUNT, 0, 0) : -1;
    }
    static int selection(const char *list)
    {
        FEObject *l = object(list);
        return l ? (int)FEOBJ_send(l, FELIST_MSG_GETSEL, 0, 0) : -1;
    }
    static bool enabled(const char *id)
    {
        // An object that does not exist counts as not enabled, just like one with the disabled
        // flag.
        FEObject *o = object(id);
        return o && !(o->flags & FEOBJ_DISABLED);
    }
    static uint32_t newPlayer()
    {
        // The zeroed record matters: attrF 0 makes the player a goalkeeper, which the squad tests
        // rely on. The database writes the new id back into the record. EXPECT is used because
        // ASSERT cannot stand in a function that returns a value.
        PlayerInfo p;
        std::memset(&p, 0, sizeof p);
        EXPECT_TRUE(DB_createPlayer(&p, 0));
        return p.id;
    }
    static uint32_t newTeam()
    {
        TeamInfo t;
        std::memset(&t, 0, sizeof t);
        EXPECT_TRUE(DB_createTeam(&t, 0));
        return t.id;
    }
    static uint32_t newGroup()
    {
        GroupInfo g;
        std::memset(&g, 0, sizeof g);
        EXPECT_TRUE(DB_createGroup(&g, 0));
        return g.id;
    }
    // Passing no record asks only whether the id is known.
    static bool playerExists(uint32_t id) { return DB_getPlayer(nullptr, id) != 0; }
    static bool teamExists(uint32_t id)
    {
        TeamInfo t;
        return DB_getTeam(&t, id, 0) != 0;
    }
    // A slot of the block used by a cup of that group, as a new cup is set up.
    static void useSlot(int i, int key)
    {
        // Clearing the slot leaves format 0, the group format. 32 teams in 8 groups makes four to
        // a group with two going through, a sound cup. The key is the cup's group id cut to 16
        // bits, and it is what find and release search for.
        uint8_t *slot = FESCR_cccreat_slot(i);
        std::memset(slot, 0, CUP_SLOT_BYTES);
        bytes::putLE32(slot + CUP_B_TEAMS, 32);
        bytes::putLE16(slot + CUP_GROUPS, 8);
        bytes::putLE16(slot + CUP_QUALIFIERS, 2);
        bytes::putLE16(slot + CUP_KEY, (uint16_t)key);
    }
};

// ---------------------------------------------------------------- room

class CustomRoom : public CustomFixture {
protected:
    std::vector<std::string> settings() override { return {"FE_SCREEN=custmain"}; }
};

// Room is the table's custom capacity less its changed count, and it must be larger than the
// reserve, not equal to it: 65 players left give room and 64 do not, 3 teams do and 2 do not. Cups
// have no reserve in the group table, so one free group is enough, but they also need a free slot.
TEST_F(CustomRoom, HoldsBackSixtyFourPlayersTwoTeamsAndNeedsAGroupAndASlotForACup)
{
    ticks(3);
    struct Case {
        int kind, table, left;
        bool room;
    };
    const Case cases[] = {
        {CUST_KIND_PLAYERS, DBT_PLAYER, 65, true}, {CUST_KIND_PLAYERS, DBT_PLAYER, 64, false},
        {CUST_KIND_PLAYERS, DBT_PLAYER, 10, false}, {CUST_KIND_TEAMS, DBT_TEAM, 3, true},
        {CUST_KIND_TEAMS, DBT_TEAM, 2, false},      {CUST_KIND_TEAMS, DBT_TEAM, 0, false},
        {CUST_KIND_CUPS, DBT_GROUP, 1, true},       {CUST_KIND_CUPS, DBT_GROUP, 0, false},
    };
    for (const Case &c : cases) {
        DbTable *t = DB_table(c.table);
        // The count belongs to the live table, so it is put back after each case. For 65 left, the
        // changed count becomes the capacity minus 65.
        const int saved = t->changedCount;
        t->changedCount = t->customCapacity - c.left;
        EXPECT_EQ(FESCR_custmain_hasRoom(c.kind), c.room ? 1 : 0) << c.kind << " with " << c.left << " left";
        t->changedCount = saved;
    }
    // Ten used slots: no room for a cup, though the group table has some.
    for (int i = 0; i < CUP_SLOTS; i++)
        useSlot(i, 3100 + i);
    // The groups 3100 to 3109 fill the block. Releasing 3104 empties slot 4, and that one slot is
    // enough to give room again.
    EXPECT_EQ(FESCR_custmain_hasRoom(CUST_KIND_CUPS), 0);
    FESCR_cccreat_release(3104);
    EXPECT_EQ(FESCR_custmain_hasRoom(CUST_KIND_CUPS), 1);
}

TEST_F(CustomRoom, NoRoomIsToldThenTheHubOpensInThatKind)
{
    ticks(3);
    ASSERT_EQ(current(), "custmain");
    DbTable *t = DB_table(DBT_TEAM);
    // Exactly the reserve is left, which already counts as no room.
    t->changedCount = t->customCapacity - CUST_TEAM_RESERVE;
    // Teams, create new: refused with 7416.
    answer(CUST_KIND_TEAMS, 7);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(std::u16string(MSGBOX_getLine(0)).substr(0, 8), std::u16string(TEXT_get(7416)).substr(0, 8));
    // The refused kind is kept in the selection, and that is how the box's button can open the hub
    // on teams rather than on another kind.
    EXPECT_EQ(CUSTEDIT_selection()->failedRoom, CUST_KIND_TEAMS);
    command("BTN3");
    ticks(6);
    EXPECT_EQ(current(), "custehub");
    EXPECT_EQ(CUSTEDIT_selection()->hubKind, CUST_KIND_TEAMS);
    EXPECT_EQ(CUSTEDIT_selection()->hubMode, 1);
}

TEST_F(CustomRoom, TheCupsSecondChoiceIsOfferedOnlyWithUserGroups)
{
    ticks(3);
    command("BTN3");
    ticks(4);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_TRUE(object("BTN5")->flags & FEOBJ_HIDDEN);
    EXPECT_EQ(CUSTEDIT_selection()->secondChoice, 0);
    // The box is closed and opened again because the second button is shown or hidden as the box
    // opens; the group made in between has to be there by then.
    MSGBOX_close();
    ticks(4);
    newGroup();
    command("BTN3");
    ticks(4);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_FALSE(object("BTN5")->flags & FEOBJ_HIDDEN);
    EXPECT_EQ(CUSTEDIT_selection()->secondChoice, 1);
}

// ---------------------------------------------------------------- the hub

class CustomHub : public CustomFixture {
protected:
    std::vector<std::string> settings() override { return {"FE_SCREEN=custmain"}; }
    void SetUp() override
    {
        // The base set-up comes first, as the records below need the database and the front end
        // running.
        CustomFixture::SetUp();
        ticks(3);
        // A free player, a player in the squad of a created team that is
        // in a created group, and a second created team in no group.
        freePlayer = newPlayer();
        squadPlayer = newPlayer();
        groupedTeam = newTeam();
        freeTeam = newTeam();
        group = newGroup();
        // These two links are what makes the player and the team count as in use. The free player
        // and the free team get none, so a deletion can be seen to touch only what it should.
        ASSERT_TRUE(DB_addToSquad(groupedTeam, squadPlayer));
        ASSERT_TRUE(DB_addTeamToGroup(group, groupedTeam));
    }
    void openHub(int kind)
    {
        // Kind and mode are set before the jump so that the hub finds them when it opens. Mode 1
        // is the same value the menu leaves after a refusal for want of room.
        CustomSelection &sel = *CUSTEDIT_selection();
        sel.hubKind = kind;
        sel.hubMode = 1;
        go(SCR_CUSTEHUB);
    }
    uint32_t freePlayer = 0, squadPlayer = 0, groupedTeam = 0, freeTeam = 0, group = 0;
};

// Each case asks for the same deletion twice: the first refusal is answered with No and must leave
// the records alone, the second with delete anyway and must remove them. Code 7 acts on the chosen
// record and code 8 on all created ones, so the rows with code 8 choose nothing.
TEST_F(CustomHub, DeletingWhatIsInUseIsRefusedUnlessDeletedAnyway)
{
    struct Case {
        const char *what;
        int kind;
        bool chooseSquadPlayer, chooseGroupedTeam;
        int box, code;
        int refusal; // the text of the refusal
    };
    // The player rows must stay ahead of the team rows. A team row ends with a new grouped team
    // that has no squad, so a player row after it would find no player in a squad and get no
    // refusal.
    const Case cases[] = {
        {"player in a squad", CUST_KIND_PLAYERS, true, false, CUSTEHUB_BOX_DELETE_PLAYER, 7,
         CUSTEHUB_TEXT_PLAYER_IN_SQUAD},
        {"all players, one in a squad", CUST_KIND_PLAYERS, false, false, CUSTEHUB_BOX_DELETE_PLAYER, 8,
         CUSTEHUB_TEXT_PLAYERS_IN_SQUADS},
        {"team in a group", CUST_KIND_TEAMS, false, true, CUSTEHUB_BOX_DELETE_TEAM, 7, CUSTEHUB_TEXT_TEAM_IN_GROUP},
        {"all teams, one in a group", CUST_KIND_TEAMS, false, false, CUSTEHUB_BOX_DELETE_TEAM, 8,
         CUSTEHUB_TEXT_TEAMS_IN_GROUPS},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        openHub(c.kind);
        CustomSelection &sel = *CUSTEDIT_selection();
        if (c.chooseSquadPlayer)
            sel.playerId = (int32_t)squadPlayer;
        if (c.chooseGroupedTeam)
            sel.teamId = (int32_t)groupedTeam;
        answer(c.box, c.code);
        ASSERT_TRUE(MSGBOX_isOpen());
        EXPECT_EQ(std::u16string(MSGBOX_getLine(0)).substr(0, 10), std::u16string(TEXT_get(c.refusal)).substr(0, 10));
        // No (BTN2): nothing is deleted.
        press("BTN2");
        EXPECT_FALSE(MSGBOX_isOpen());
        EXPECT_TRUE(playerExists(squadPlayer));
        EXPECT_TRUE(teamExists(groupedTeam));
        // The choice is set again so that the second request does not depend on what the first one
        // left in the selection.
        if (c.chooseSquadPlayer)
            sel.playerId = (int32_t)squadPlayer;
        if (c.chooseGroupedTeam)
            sel.teamId = (int32_t)groupedTeam;
        answer(c.box, c.code);
        ASSERT_TRUE(MSGBOX_isOpen());
        // The box is a screen of its own on top of the hub; the name changes back to the hub once
        // the button has closed it.
        EXPECT_EQ(current(), "message");
        // Delete anyway (BTN1).
        press("BTN1");
        EXPECT_EQ(current(), "custehub");
        if (c.kind == CUST_KIND_PLAYERS) {
            EXPECT_FALSE(playerExists(squadPlayer));
            // Deleting one player (7) must spare the free one, while deleting all (8) takes him
            // too.
            EXPECT_EQ(playerExists(freePlayer), c.code == 7);
            // The next case needs one player in a squad and one free again, so whatever was
            // deleted is replaced and a survivor is kept.
            freePlayer = playerExists(freePlayer) ? freePlayer : newPlayer();
            squadPlayer = newPlayer();
            ASSERT_TRUE(DB_addToSquad(groupedTeam, squadPlayer));
        } else {
            EXPECT_FALSE(teamExists(groupedTeam));
            EXPECT_EQ(teamExists(freeTeam), c.code == 7);
            freeTeam = teamExists(freeTeam) ? freeTeam : newTeam();
            groupedTeam = newTeam();
            ASSERT_TRUE(DB_addTeamToGroup(group, groupedTeam));
        }
    }
}

TEST_F(CustomHub, DeletesWhatIsFreeAtOnceAndResetsModifiedRecords)
{
    openHub(CUST_KIND_PLAYERS);
    CustomSelection &sel = *CUSTEDIT_selection();
    // 106/7 on a free player: gone without a question.
    sel.playerId = (int32_t)freePlayer;
    answer(CUSTEHUB_BOX_DELETE_PLAYER, 7);
    EXPECT_FALSE(MSGBOX_isOpen());
    EXPECT_FALSE(playerExists(freePlayer));
    EXPECT_TRUE(playerExists(squadPlayer));
    // 107/7 on a team in no group.
    openHub(CUST_KIND_TEAMS);
    sel.teamId = (int32_t)freeTeam;
    answer(CUSTEHUB_BOX_DELETE_TEAM, 7);
    EXPECT_FALSE(MSGBOX_isOpen());
    EXPECT_FALSE(teamExists(freeTeam));
    EXPECT_TRUE(teamExists(groupedTeam));
    // 101 and 102: an original player and team modified, then reset (7
    // the chosen one, 8 every modified one).
    PlayerInfo p;
    ASSERT_TRUE(DB_listTeamPlayers(11) > 0);
    // DB_listTeamPlayers leaves its result in the shared sort table, so the id is taken out of the
    // first entry at once, before another listing can replace it.
    const uint32_t original = DB_keyPlayerId(DB_listAt(DB_table(DBT_SORT_PLAYER), 0));
    for (int code : {7, 8}) {
        ASSERT_TRUE(DB_getPlayer(&p, original));
        const int age = p.age;
        // The new age must differ from the stored one for the write to be a real change: 30
        // becomes 31, and any other age becomes 30.
        p.age = (uint8_t)(age == 30 ? 31 : 30);
        ASSERT_TRUE(DB_setPlayer(&p, original));
        ASSERT_TRUE(DB_getPlayer(&p, original));
        ASSERT_EQ(p.editState, 1);
        openHub(CUST_KIND_PLAYERS);
        sel.playerId = (int32_t)original;
        answer(CUSTEHUB_BOX_RESET_PLAYER, code);
        // The local record is a copy, so it is read again to see what the reset did. Both the edit
        // state and the old age must be back, which also gives the second pass an unmodified
        // player to start from.
        ASSERT_TRUE(DB_getPlayer(&p, original));
        EXPECT_EQ(p.editState, 0) << code;
        EXPECT_EQ(p.age, age) << code;
    }
    TeamInfo t;
    for (int code : {7, 8}) {
        ASSERT_TRUE(DB_getTeam(&t, 11, 0));
        // Flipping the lowest bit changes the byte whatever it holds: 4 becomes 5 and 5 becomes 4.
        t.attr[0] ^= 1;
        ASSERT_TRUE(DB_setTeam(&t, 11));
        ASSERT_TRUE(DB_getTeam(&t, 11, 0));
        ASSERT_EQ(t.editState, 1);
        openHub(CUST_KIND_TEAMS);
        sel.teamId = 11;
        answer(CUSTEHUB_BOX_RESET_TEAM, code);
        ASSERT_TRUE(DB_getTeam(&t, 11, 0));
        EXPECT_EQ(t.editState, 0) << code;
    }
}

TEST_F(CustomHub, DeletingACupFreesItsSlotAndDeletingAllFreesEverySlot)
{
    // Slots 3 and 5 are used rather than the first two, so the test also shows that deleting one
    // cup does not move the other: the second is still found in slot 5.
    useSlot(3, (int)group);
    const uint32_t second = newGroup();
    useSlot(5, (int)second);
    openHub(CUST_KIND_CUPS);
    // Both cups are listed, each by its group.
    EXPECT_EQ(rows("LEAG"), 2);
    CustomSelection &sel = *CUSTEDIT_selection();
    sel.groupId = (int32_t)group;
    answer(CUSTEHUB_BOX_DELETE_CUP, 7);
    EXPECT_EQ(FESCR_cccreat_find((int)group), -1);
    EXPECT_FALSE(DB_getGroup(nullptr, group));
    EXPECT_EQ(FESCR_cccreat_find((int)second), 5);
    answer(CUSTEHUB_BOX_DELETE_CUP, 8);
    EXPECT_EQ(FESCR_cccreat_findFree(), 0);
    EXPECT_EQ(DB_listUserGroups(), 0);
    // Nothing left: the list shows one empty row and its button is off.
    EXPECT_EQ(rows("LEAG"), 1);
    // 0xFFFF in the selection means that no cup is chosen.
    EXPECT_EQ(sel.groupId, 0xFFFF);
    EXPECT_FALSE(enabled("BTN1"));
}

TEST_F(CustomHub, ReturningFromAnEditorRestoresTheRows)
{
    openHub(CUST_KIND_PLAYERS);
    // The all-groups row lists the free players; pick the second group.
    ASSERT_GT(rows("LEAG"), 2);
    // SHOW only moves the list to a row; the screen takes notice when it is told of an arrow. The
    // lists are worked from left to right because the choice in one decides the rows of the next.
    // Row numbers start at 0, so row 2 needs more than two rows.
    FEOBJ_send(object("LEAG"), FELIST_MSG_SHOW, 0, 2);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object("ARR1"), 0);
    ASSERT_GT(rows("TEAM"), 1);
    FEOBJ_send(object("TEAM"), FELIST_MSG_SHOW, 0, 1);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object("ARR2"), 0);
    ASSERT_GT(rows("PLYR"), 3);
    FEOBJ_send(object("PLYR"), FELIST_MSG_SHOW, 0, 3);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object("ARR3"), 0);
    const int player = CUSTEDIT_selection()->playerId;
    command("BTN2");
    ticks(4);
    ASSERT_EQ(current(), "editply2");
    EXPECT_EQ(CUSTEDIT_state()->playerId, player);
    // The jump uses go() and not openHub(), so nothing in the selection is written in between. The
    // rows 2, 1 and 3 all differ, so a row restored to the wrong list would show.
    go(SCR_CUSTEHUB);
    EXPECT_EQ(selection("LEAG"), 2);
    EXPECT_EQ(selection("TEAM"), 1);
    EXPECT_EQ(selection("PLYR"), 3);
    EXPECT_EQ(CUSTEDIT_selection()->playerId, player);
}

// ---------------------------------------------------------------- the block

TEST(CustomCupBlock, FreesDamagedSlotsAndKeepsSoundOnes)
{
    // This test has no fixture to clean up after it, so it clears the block itself both here and
    // at the end.
    FESCR_cccreat_clearAll();
    // A sound cup to damage: format 0, 16 teams in 4 groups of four, two through, and a one-letter
    // name that ends because the rest of the slot is zero.
    auto sound = [](uint8_t *slot, int key) {
        std::memset(slot, 0, CUP_SLOT_BYTES);
        bytes::putLE32(slot + CUP_B_TEAMS, 16);
        bytes::putLE16(slot + CUP_GROUPS, 4);
        bytes::putLE16(slot + CUP_QUALIFIERS, 2);
        bytes::putLE16(slot + CUP_B_NAME, 'C');
        bytes::putLE16(slot + CUP_KEY, (uint16_t)key);
    };
    struct Case {
        const char *what;
        void (*damage)(uint8_t *);
    };
    // Each entry breaks one rule of an otherwise sound slot. Formats run from 0 to 2, 20 is not an
    // offered team count, 16 teams do not go into 3 groups, and 16 groups would hold one team
    // each. The league also gets its own format and single group, so that only the 25th team is
    // wrong. The last entry fills the whole name and leaves no terminator.
    const Case cases[] = {
        {"format 3", [](uint8_t *s) { bytes::putLE16(s + CUP_FORMAT, 3); }},
        {"20 teams in groups", [](uint8_t *s) { bytes::putLE32(s + CUP_B_TEAMS, 20); }},
        {"3 groups", [](uint8_t *s) { bytes::putLE16(s + CUP_GROUPS, 3); }},
        {"16 groups of one", [](uint8_t *s) { bytes::putLE16(s + CUP_GROUPS, 16); }},
        {"3 through", [](uint8_t *s) { bytes::putLE16(s + CUP_QUALIFIERS, 3); }},
        {"a league of 25", [](uint8_t *s) {
             bytes::putLE16(s + CUP_FORMAT, 2);
             bytes::putLE32(s + CUP_B_TEAMS, 25);
             bytes::putLE16(s + CUP_GROUPS, 1);
         }},
        {"a name without its end", [](uint8_t *s) {
             for (int i = 0; i < CUP_NAME_CHARS; i++)
                 bytes::putLE16(s + CUP_A_NAME + 2 * i, 'x');
         }},
    };
    // The seven damaged cups go into slots 0 to 6. Slots 8 and 9 are kept for the sound ones, so
    // there is space for one more case before the two would collide. Slot 7 stays empty and must
    // not be counted as damaged.
    for (size_t i = 0; i < std::size(cases); i++) {
        uint8_t *slot = FESCR_cccreat_slot((int)i);
        sound(slot, 3000 + (int)i);
        cases[i].damage(slot);
    }
    sound(FESCR_cccreat_slot(8), 3008);
    // A knockout of 32 (16 groups of two) and a league of 24 are sound.
    sound(FESCR_cccreat_slot(9), 3009);
    // 16 groups are damage in a cup of 16 teams but right here, as 32 teams in 16 groups leaves
    // two to a group.
    bytes::putLE16(FESCR_cccreat_slot(9) + CUP_FORMAT, 1);
    bytes::putLE32(FESCR_cccreat_slot(9) + CUP_B_TEAMS, 32);
    bytes::putLE16(FESCR_cccreat_slot(9) + CUP_GROUPS, 16);
    EXPECT_EQ(FESCR_cccreat_checkSlots(), (int)std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(FESCR_cccreat_find(3000 + (int)i), -1) << cases[i].what;
    EXPECT_EQ(FESCR_cccreat_find(3008), 8);
    EXPECT_EQ(FESCR_cccreat_find(3009), 9);
    EXPECT_EQ(FESCR_cccreat_findFree(), 0);
    FESCR_cccreat_release(3008);
    FESCR_cccreat_release(4444); // no such cup: nothing changes
    EXPECT_EQ(FESCR_cccreat_find(3009), 9);
    FESCR_cccreat_clearAll();
    EXPECT_EQ(FESCR_cccreat_find(3009), -1);
}

TEST(CustomCupBlock, TheListsOfferTheirRows)
{
    using V = std::vector<int>;
    EXPECT_EQ(FESCR_cccreat_teamRows(CUP_FORMAT_GROUPS), (V{4, 8, 16, 24, 32}));
    EXPECT_EQ(FESCR_cccreat_teamRows(CUP_FORMAT_KNOCKOUT), (V{4, 8, 16, 32}));
    const V league = FESCR_cccreat_teamRows(CUP_FORMAT_LEAGUE);
    // A league may have any number from 2 to 24 teams, which is 24 - 2 + 1 = 23 rows.
    ASSERT_EQ(league.size(), 23u);
    EXPECT_EQ(league.front(), 2);
    EXPECT_EQ(league.back(), 24);
    struct Case {
        int format, teams;
        V groups;
    };
    // In the group format the offered counts leave between 2 and 16 teams in a group. 24 teams in
    // one group would be 24, so 1 is missing there, and 4 teams in 4 groups would be one each, so
    // 4 is missing. A knockout has a single row, half the teams, and a league the single row 1.
    const Case groups[] = {
        {CUP_FORMAT_GROUPS, 24, {2, 4, 8}}, {CUP_FORMAT_GROUPS, 32, {2, 4, 8}}, {CUP_FORMAT_GROUPS, 16, {1, 2, 4, 8}},
        {CUP_FORMAT_GROUPS, 4, {1, 2}},     {CUP_FORMAT_KNOCKOUT, 16, {8}},     {CUP_FORMAT_LEAGUE, 20, {1}},
    };
    for (const Case &c : groups)
        EXPECT_EQ(FESCR_cccreat_groupRows(c.format, c.teams), c.groups) << c.format << "/" << c.teams;
    struct Through {
        int groups, teams;
        V rows;
    };
    // In these rows the number going through is a power of two, smaller than the group, and leaves
    // at least two teams in all. 16 teams in 2 groups makes eight to a group, so 1, 2 or 4. With
    // one group of four, 1 would leave no opponent and 4 would put nobody out, so only 2 remains.
    const Through through[] = {{1, 8, {2, 4}}, {8, 32, {1, 2}}, {2, 16, {1, 2, 4}}, {1, 4, {2}}, {2, 4, {1}}};
    for (const Through &t : through)
        EXPECT_EQ(FESCR_cccreat_qualifierRows(t.groups, t.teams), t.rows) << t.groups << " of " << t.teams;
}

// ---------------------------------------------------------------- cccreat

class CupCreate : public CustomFixture {
protected:
    std::vector<std::string> settings() override { return {"FE_SCREEN=custmain"}; }
    void SetUp() override
    {
        CustomFixture::SetUp();
        ticks(3);
        // Custom cups, create new.
        answer(CUST_KIND_CUPS, 7);
        ASSERT_EQ(current(), "cccreat");
    }
    static void choose(const char *list, int row, const char *arrow)
    {
        // The row is a position in the list, not the value it shows. Moving the list does not
        // change the cup; the message naming the arrow makes the screen read the new row.
        FEOBJ_send(object(list), FELIST_MSG_SHOW, 0, row);
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object(arrow), 0);
    }
    // These read the cup being set up, which is held apart from the ten stored slots until it is
    // saved. Most fields are 16 bits wide, but the team count takes 32.
    static int word(int at) { return bytes::getLE16(FETM_getCustomCupSlot() + at); }
    static int teams() { return (int)bytes::getLE32(FETM_getCustomCupSlot() + CUP_B_TEAMS); }
};

TEST_F(CupCreate, ANewCupOpensAsGroupsOfThirtyTwoInEightGroupsTwoThrough)
{
    // The selections are positions in the lists tested above: row 4 of 4, 8, 16, 24, 32 is 32
    // teams, row 2 of 2, 4, 8 is 8 groups, and 32 / 8 = 4 teams to a group offers 1 or 2 through,
    // with row 1 being 2.
    EXPECT_EQ(selection("SEL1"), 0);
    EXPECT_EQ(rows("SEL3"), 5);
    EXPECT_EQ(selection("SEL3"), 4); // 32
    EXPECT_EQ(rows("SEL5"), 3);      // 2, 4, 8
    EXPECT_EQ(selection("SEL5"), 2); // 8
    EXPECT_EQ(rows("SEL7"), 2);      // 1, 2 of four teams
    EXPECT_EQ(selection("SEL7"), 1); // 2
    EXPECT_FALSE(enabled("SEL6"));
    EXPECT_TRUE(enabled("SEL5"));
    EXPECT_TRUE(enabled("SEL7"));
    EXPECT_EQ(word(CUP_FORMAT), 0);
    EXPECT_EQ(teams(), 32);
    EXPECT_EQ(word(CUP_GROUPS), 8);
    EXPECT_EQ(word(CUP_QUALIFIERS), 2);
}

TEST_F(CupCreate, TheFormatSetsTheRowsAndWhichListsTakePart)
{
    // League: 2-24 teams with 16 chosen; only "SEL6" of the round lists.
    choose("SEL1", 2, "AR02");
    EXPECT_EQ(rows("SEL3"), 23);
    // The league's rows start at 2 teams, so row 14 stands for 2 + 14 = 16.
    EXPECT_EQ(selection("SEL3"), 14);
    EXPECT_EQ(teams(), 16);
    EXPECT_TRUE(enabled("SEL6"));
    for (const char *id : {"SEL5", "SEL2", "SEL7", "SEL8", "SEL9"})
        EXPECT_FALSE(enabled(id)) << id;
    EXPECT_EQ(word(CUP_FORMAT), 2);
    EXPECT_EQ(word(CUP_GROUPS), 1);
    // Knockout of 16: eight groups of two, in a list that is off.
    choose("SEL1", 1, "AR01");
    EXPECT_EQ(teams(), 16);
    EXPECT_EQ(word(CUP_GROUPS), 8);
    EXPECT_EQ(rows("SEL5"), 1);
    EXPECT_FALSE(enabled("SEL5"));
    EXPECT_FALSE(enabled("SEL6"));
    EXPECT_TRUE(enabled("SEL9"));
    // Back to groups: 24 teams offer 2, 4, 8 groups; 16 teams 1, 2, 4, 8;
    // one group of eight sends 2 or 4 through.
    choose("SEL1", 0, "AR01");
    // Row 3 is 24 teams, and the steps below go down to 16 (row 2) and 8 (row 1). The group list
    // is rebuilt after each change, so the same row can mean another number: row 0 was 2 groups
    // for 24 teams but is 1 group for eight.
    choose("SEL3", 3, "AR06");
    EXPECT_EQ(teams(), 24);
    EXPECT_EQ(rows("SEL5"), 3);
    choose("SEL3", 2, "AR05");
    EXPECT_EQ(rows("SEL5"), 4);
    choose("SEL3", 1, "AR05");
    choose("SEL5", 0, "AR09");
    EXPECT_EQ(word(CUP_GROUPS), 1);
    EXPECT_EQ(rows("SEL7"), 2);
    choose("SEL7", 0, "AR13");
    EXPECT_EQ(word(CUP_QUALIFIERS), 2);
    // One group sending two through goes straight to a final: "SEL8" off.
    EXPECT_FALSE(enabled("SEL8"));
    // With four through there is a round to play before the final, so the list comes back on.
    choose("SEL7", 1, "AR14");
    EXPECT_EQ(word(CUP_QUALIFIERS), 4);
    EXPECT_TRUE(enabled("SEL8"));
}

TEST_F(CupCreate, AnArgumentOnTheFormatListIsIgnored)
{
    FEOBJ_send(object("SEL1"), FELIST_MSG_SHOW, 0, 2);
    // The message names the list itself and carries 1 as its argument, where choose() names an
    // arrow and passes 0. Although the list already stands on row 2, the cup must keep format 0
    // and its five team rows.
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object("SEL1"), 1);
    EXPECT_EQ(word(CUP_FORMAT), 0);
    EXPECT_EQ(rows("SEL3"), 5);
}

TEST_F(CupCreate, ForwardMakesTheCupsGroupNamedAfterTheCup)
{
    FEOBJ_send(object("EDIT"), FEEDIT_MSG_SETTEXT, (intptr_t)u"Test Cup", 0);
    // A new cup starts with 32 teams, but changing to the knockout selects 16. That is why 16
    // teams and 8 pairs are expected in the slot below.
    choose("SEL1", 1, "AR02");
    const int groups = DB_listUserGroups();
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_FORWARD, 0, 0);
    ticks(4);
    EXPECT_EQ(DB_listUserGroups(), groups + 1);
    // The working slot now holds the id of the group just made, which ties the cup to its teams in
    // the database.
    const int key = word(CUP_KEY);
    GroupInfo g;
    ASSERT_TRUE(DB_getGroup(&g, (uint32_t)key));
    EXPECT_EQ(std::u16string(g.name), u"Test Cup");
    // The slot as the screen stored it.
    const uint8_t *w = FETM_getCustomCupSlot();
    EXPECT_EQ(bytes::getLE16(w + CUP_FORMAT), 1);
    EXPECT_EQ(bytes::getLE32(w + CUP_B_TEAMS), 16u);
    // The team count is stored twice in the slot, and both copies must agree.
    EXPECT_EQ(bytes::getLE32(w + CUP_A_TEAMS), 16u);
    EXPECT_EQ(bytes::getLE16(w + CUP_GROUPS), 8);
    EXPECT_EQ(bytes::getLE16(w + CUP_B_NAME), 'T');
    // Nobody touched the month list, so this is its default: row 5 counted from 0, which is June.
    EXPECT_EQ(bytes::getLE16(w + CUP_B_SE10), 5);
}


// The first month's row is the month the builder starts the cup in (0 is
// January): each row names its own month.
TEST_F(CupCreate, EachFirstMonthRowNamesTheMonthTheCupStartsIn)
{
    auto *l = reinterpret_cast<FEListObject *>(object("SE10"));
    ASSERT_EQ(rows("SE10"), 12);
    EXPECT_EQ(selection("SE10"), 5);
    // Both ends of the list and two neighbours in the middle, enough to show a shift by one month.
    for (int row : {0, 5, 6, 11}) {
        SCOPED_TRACE(row);
        choose("SE10", row, "AR20");
        EXPECT_EQ(word(CUP_B_SE10), row);
        // The message gives the start of the row's text, and the cell's offset leads to the string
        // inside it. Cells are stored row after row, FELIST_COLUMNS to a row, so row *
        // FELIST_COLUMNS is the first column of that row.
        const char16_t *slot = (const char16_t *)FEOBJ_send(&l->common, FELIST_MSG_ITEMTEXT, 0, row);
        ASSERT_TRUE(slot);
        // The month texts lie two ids apart: row 0 is 5700, row 5 is 5710 and row 11 is 5722.
        EXPECT_EQ(std::u16string(slot + l->cells[(size_t)row * FELIST_COLUMNS].offset),
                  std::u16string(TEXT_get(5700 + 2 * row)));
    }
}

// ---------------------------------------------------------------- custsqud

class Squad : public CustomFixture {
protected:
    std::vector<std::string> settings() override { return {"FE_SCREEN=custmain"}; }
    void SetUp() override
    {
        CustomFixture::SetUp();
        ticks(3);
        team = newTeam();
        // A free goalkeeper and sixteen free outfield players.
        keeper = newPlayer();
        for (int i = 0; i < 16; i++) {
            const uint32_t id = newPlayer();
            PlayerInfo p;
            EXPECT_TRUE(DB_getPlayer(&p, id));
            // A new player is a goalkeeper by his zeroed attrF, so the others get 5, a defender's
            // position.
            p.attrF = 5;
            EXPECT_TRUE(DB_setPlayer(&p, id));
            outfield.push_back(id);
        }
    }
    void open(int hub)
    {
        // The argument tells the screen where it was opened from: 1 for the hub, to which it then
        // returns, and 0 for the making of a new team, which ends in the customise menu.
        CustomSelection &sel = *CUSTEDIT_selection();
        sel.teamId = (int32_t)team;
        sel.hubMode = hub;
        sel.hubKind = CUST_KIND_TEAMS;
        go(SCR_CUSTSQUD);
    }
    static void pick(uint32_t id)
    {
        // A player's place in the pool changes with the sorting and with every pick, so he is
        // looked up by id each time. The function returns straight after the pick because the pool
        // it was walking has changed.
        for (int i = 0; i < FESCR_custsqud_poolCount(); i++)
            if (FESCR_custsqud_pool()[i] == id) {
                FESCR_custsqud_pickPool(FE_getCurrentScreen(), i);
                return;
            }
        ADD_FAILURE() << "player " << id << " is not in the pool";
    }
    static void dropAll()
    {
        // Dropping member 0 moves the rest up, so the same index is used until the squad is empty.
        while (FESCR_custsqud_squadCount() > 0)
            FESCR_custsqud_dropSquad(FE_getCurrentScreen(), 0);
    }
    static std::u16string formatted(int text, int n)
    {
        char16_t out[256];
        const WSTR_Arg arg = WSTR_num(n);
        WSTR_format(out, 256, TEXT_get(text), &arg, 1);
        return out;
    }
    static std::u16string boxText()
    {
        // The box breaks its text into lines; joining them with single blanks gives a string that
        // can be compared with the whole text.
        std::u16string t;
        for (int i = 0; i < MSGBOX_getLineCount(); i++)
            t += (i ? u" " : u"") + std::u16string(MSGBOX_getLine(i));
        return t;
    }
    uint32_t team = 0, keeper = 0;
    std::vector<uint32_t> outfield;
};

TEST_F(Squad, ForwardAsksToSaveOnlySixteenWithAGoalkeeperAndOtherwiseSaysWhy)
{
    open(0);
    struct Case {
        int players;
        bool keeper;
        std::u16string says; // empty: the save question
    };
    // The number of players is judged before the goalkeeper: one outfield player alone gets the
    // text about the single player, not the one about the missing goalkeeper. A single player has
    // a text of his own, while 15 goes into the general text as a number.
    const Case cases[] = {
        {16, true, u""},
        {16, false, TEXT_get(CUSTSQUD_TEXT_NO_KEEPER)},
        {15, true, formatted(CUSTSQUD_TEXT_TOO_FEW, 15)},
        {1, false, TEXT_get(CUSTSQUD_TEXT_ONE_PLAYER)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.players);
        // The screen stays open between the cases, so the squad of the last one has to be emptied
        // first.
        dropAll();
        if (c.keeper)
            pick(keeper);
        // The squad's size ends the loop, not the index: with the goalkeeper already in, a squad
        // of 16 takes 15 outfield players.
        for (int i = 0; FESCR_custsqud_squadCount() < c.players; i++)
            pick(outfield[(size_t)i]);
        ASSERT_EQ(FESCR_custsqud_squadCount(), c.players);
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_FORWARD, 0, 0);
        ticks(4);
        ASSERT_TRUE(MSGBOX_isOpen());
        if (c.says.empty())
            EXPECT_EQ(boxText(), std::u16string(TEXT_get(5628)));
        else
            EXPECT_EQ(boxText(), c.says);
        MSGBOX_close();
        ticks(4);
    }
}

TEST_F(Squad, ThePoolNeverHoldsASquadMemberInAnyOrder)
{
    open(0);
    pick(keeper);
    pick(outfield[3]);
    pick(outfield[7]);
    for (int round = 0; round < 3; round++) {
        const int criterion = FESCR_custsqud_sortCriterion();
        // Seventeen free players were made and three are in the squad, which leaves 14 whichever
        // way the pool is sorted.
        EXPECT_EQ(FESCR_custsqud_poolCount(), 14) << criterion;
        for (int i = 0; i < FESCR_custsqud_poolCount(); i++)
            for (int k = 0; k < FESCR_custsqud_squadCount(); k++)
                EXPECT_NE(FESCR_custsqud_pool()[i], FESCR_custsqud_squad()[k]) << criterion;
        // Each press sorts the pool by the next criterion. Since building it anew could bring
        // squad members back, all three orders are checked.
        command("NMCB");
    }
    // 1 -> 0 -> rating -> 1.
    EXPECT_EQ(FESCR_custsqud_sortCriterion(), 1);
    // Back from the squad: the player returns to the pool.
    FESCR_custsqud_dropSquad(FE_getCurrentScreen(), 0);
    EXPECT_EQ(FESCR_custsqud_poolCount(), 15);
    EXPECT_EQ(FESCR_custsqud_squadCount(), 2);
}

TEST_F(Squad, SavingReportsTheTeamChangesLeft)
{
    struct Case {
        int left;
        int shows; // 0: straight to the customise menu
    };
    // Two teams are held back, so 12 left are reported as 12 - 2 = 10. With 13 left it would be
    // 11, which is still too many to be worth a report.
    for (const Case c : {Case{12, 10}, Case{13, 0}}) {
        SCOPED_TRACE(c.left);
        // The first pass saves these players into the team, and the pool offers only free ones, so
        // they are released before the screen opens again. On the first pass there is nothing to
        // remove.
        for (uint32_t id : outfield)
            DB_removeFromSquad(team, id);
        DB_removeFromSquad(team, keeper);
        open(0);
        dropAll();
        pick(keeper);
        for (int i = 0; i < 15; i++)
            pick(outfield[(size_t)i]);
        DbTable *t = DB_table(DBT_TEAM);
        // The count is set only now, just before the save that reads it, so that nothing done
        // while picking can shift it.
        t->changedCount = t->customCapacity - c.left;
        // Saved later (780/8): the squad is the team's, then the report.
        answer(CUSTSQUD_BOX_SAVE, 8);
        EXPECT_EQ(DB_listTeamPlayers(team), 16);
        if (c.shows) {
            ASSERT_TRUE(MSGBOX_isOpen());
            EXPECT_EQ(boxText(), formatted(CUSTSQUD_TEXT_CHANGES_LEFT, c.shows));
            press("BTN3");
        }
        EXPECT_EQ(current(), "custmain");
    }
}

TEST_F(Squad, FromTheHubTheSquadIsKeptUnlessChangedIntoAnotherSquad)
{
    ASSERT_TRUE(DB_addToSquad(team, keeper));
    for (int i = 0; i < 15; i++)
        ASSERT_TRUE(DB_addToSquad(team, outfield[(size_t)i]));
    // In and out: the squad is still the team's.
    open(1);
    EXPECT_EQ(FESCR_custsqud_squadCount(), 16);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
    ticks(4);
    EXPECT_EQ(current(), "custehub");
    EXPECT_EQ(DB_listTeamPlayers(team), 16);
    // Fifteen left: told why, and the second button keeps the old squad.
    open(1);
    // One player fewer makes 15, which may not be written back. The team in the database must
    // still list its 16 after the box is answered.
    FESCR_custsqud_dropSquad(FE_getCurrentScreen(), 3);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
    ticks(4);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(boxText(), formatted(CUSTSQUD_TEXT_TOO_FEW, 15));
    press("BTN5");
    EXPECT_EQ(current(), "custehub");
    EXPECT_EQ(DB_listTeamPlayers(team), 16);
    // A player swapped: written back.
    open(1);
    // Member 3 has to be an outfield player here. If the goalkeeper were dropped, the swap would
    // give sixteen without one, and a box would open instead of the hub.
    FESCR_custsqud_dropSquad(FE_getCurrentScreen(), 3);
    pick(outfield[15]);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
    ticks(4);
    EXPECT_EQ(current(), "custehub");
    ASSERT_EQ(DB_listTeamPlayers(team), 16);
    bool found = false;
    // The listing two lines up filled the sort table, and its count of 16 was asserted, so these
    // 16 entries are the team's present squad.
    for (int i = 0; i < 16; i++)
        found = found || DB_keyPlayerId(DB_listAt(DB_table(DBT_SORT_PLAYER), i)) == outfield[15];
    EXPECT_TRUE(found);
}

TEST_F(Squad, TheListNameTakesTheInitialByLanguageAndTheNameFlag)
{
    const uint32_t id = outfield[0];
    ASSERT_TRUE(DB_setPlayerName(id, u"Anna", u"Beispiel"));
    char16_t out[64];
    struct Case {
        int language;
        const char16_t *shown;
    };
    // Languages 0 and 3 show the initial as a capital, Hebrew in lower case, and Japanese leaves
    // it out and shows the last name alone.
    for (const Case &c : {Case{0, u"A Beispiel"}, Case{3, u"A Beispiel"}, Case{FETEXT_LANGUAGE_HEBREW, u"a Beispiel"},
                          Case{FETEXT_LANGUAGE_JAPANESE, u"Beispiel"}}) {
        CUSTEDIT_formatPlayerName(id, c.language, out, 64);
        EXPECT_EQ(std::u16string(out), c.shown) << c.language;
    }
    // A player known by his first name: the parts change places; no first
    // name: no initial.
    CUSTEDIT_listName(u"Anna Beispiel", 4, 1, 0, out, 64);
    EXPECT_EQ(std::u16string(out), u"B Anna");
    CUSTEDIT_listName(u" Solo", 0, 0, 0, out, 64);
    EXPECT_EQ(std::u16string(out), u"Solo");
}

// ---------------------------------------------------------------- ccteam

class CupTeams : public CupCreate {
protected:
    void SetUp() override
    {
        // The tests here continue from a real new cup: the base set-up opens the cup screen, and
        // going forward makes the cup's group and opens the team screen. A key of 0 would mean
        // that no group was made.
        CupCreate::SetUp();
        // A knockout of 16 teams.
        choose("SEL1", 1, "AR02");
        ASSERT_EQ(teams(), 16);
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_FORWARD, 0, 0);
        ticks(4);
        ASSERT_EQ(current(), "ccteam");
        key = word(CUP_KEY);
        ASSERT_NE(key, 0);
        // The first built-in league.
        FEOBJ_send(object("LEAG"), FELIST_MSG_SHOW, 0, 1);
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object("ARR1"), 0);
        // Five is the most that a test below adds by hand from this league.
        ASSERT_GE(FESCR_ccteam_availableCount(), 5);
    }
    static void add(int n)
    {
        // A team that is added leaves the available list, so repeating the same button takes a
        // different team each time without moving the selection.
        for (int i = 0; i < n; i++)
            FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object("BBR7"), 0);
    }
    static bool available(int32_t team)
    {
        for (int i = 0; i < FESCR_ccteam_availableCount(); i++)
            if (FESCR_ccteam_available()[i] == team)
                return true;
        return false;
    }
    int key = 0;
};

TEST_F(CupTeams, FiveChosenTheRestDrawnThenSavedIntoTheFirstFreeSlot)
{
    add(5);
    EXPECT_EQ(FESCR_ccteam_chosenCount(), 5);
    command("FRWD");
    ticks(4);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(std::u16string(MSGBOX_getLine(0)).substr(0, 10), std::u16string(TEXT_get(1191)).substr(0, 10));
    press("BTN1");
    // Eleven more, all different, then the save question.
    EXPECT_EQ(FESCR_ccteam_chosenCount(), 16);
    // Each pair is compared once, since the draw must not pick a team that was chosen by hand or
    // drawn before.
    for (int i = 0; i < 16; i++)
        for (int k = i + 1; k < 16; k++)
            EXPECT_NE(FESCR_ccteam_chosen()[i], FESCR_ccteam_chosen()[k]);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(std::u16string(MSGBOX_getLine(0)).substr(0, 10), std::u16string(TEXT_get(5628)).substr(0, 10));
    // Save now: the cup is in slot 0 when the block is captured, and the
    // six pairs of jobs are queued once each.
    useSlot(1, 3999);
    answer(CCTEAM_BOX_SAVE, 7);
    EXPECT_EQ(FESCR_cccreat_find(key), 0);
    const uint8_t *slot = FESCR_cccreat_slot(0);
    EXPECT_EQ(bytes::getLE16(slot + CUP_FORMAT), 1);
    EXPECT_EQ(bytes::getLE32(slot + CUP_B_TEAMS), 16u);
    EXPECT_EQ(bytes::getLE16(slot + CUP_KEY), key);
    GroupInfo g;
    ASSERT_TRUE(DB_getGroup(&g, (uint32_t)key));
    EXPECT_EQ(g.childCount, 16);
    // Six pairs make 12 jobs at most; a pair queued twice would go over that.
    EXPECT_LE(STORAGE_getJobCount(), 12);
}

TEST_F(CupTeams, AChosenTeamLeavesTheListAndComesBack)
{
    const int32_t first = FESCR_ccteam_available()[0];
    add(1);
    EXPECT_EQ(FESCR_ccteam_chosen()[0], first);
    // -1 marks the places of the chosen list that are not filled.
    EXPECT_EQ(FESCR_ccteam_chosen()[1], -1);
    EXPECT_FALSE(available(first));
    FEOBJ_send(object("STEM"), FELIST_MSG_SHOW, 0, 0);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object("STEM"), 0);
    EXPECT_EQ(FESCR_ccteam_chosenCount(), 0);
    EXPECT_TRUE(available(first));
}

TEST_F(CupTeams, BackFromANewCupDeletesItsGroup)
{
    add(3);
    command("IBAC");
    ticks(4);
    EXPECT_EQ(current(), "cccreat");
    // A new cup that is left by going back must not leave its group behind. The fixture still
    // holds the key, so the group can be asked for by its old id.
    EXPECT_FALSE(DB_getGroup(nullptr, (uint32_t)key));
    // The team count chosen before is kept.
    EXPECT_EQ(rows("SEL3"), 4);
    EXPECT_EQ(selection("SEL3"), 2);
}

TEST_F(CupTeams, ARandomFillOverTooFewTeamsEndsAndSaysSo)
{
    // Two leagues of four created teams, one team in both.
    uint16_t leagues[2];
    std::vector<uint32_t> made;
    for (int l = 0; l < 2; l++) {
        leagues[l] = (uint16_t)newGroup();
        for (int i = 0; i < 4; i++) {
            made.push_back(newTeam());
            ASSERT_TRUE(DB_addTeamToGroup(leagues[l], made.back()));
        }
    }
    // The second league now lists five teams, but one is already in the first, so the two leagues
    // hold eight different teams and not nine.
    ASSERT_TRUE(DB_addTeamToGroup(leagues[1], made[0]));
    add(2);
    // Two teams were added by hand and the leagues can give eight more, so the draw stops at 10 of
    // 16 and returns 0. It has to notice that no new team is left, or it would go on drawing for
    // ever.
    EXPECT_EQ(FESCR_ccteam_fillRandomFrom(leagues, 2), 0);
    EXPECT_EQ(FESCR_ccteam_chosenCount(), 10);
    for (uint32_t t : made) {
        bool in = false;
        for (int i = 0; i < FESCR_ccteam_chosenCount(); i++)
            in = in || FESCR_ccteam_chosen()[i] == (int32_t)t;
        EXPECT_TRUE(in) << t;
    }
    // No league at all: nothing drawn, no fault.
    EXPECT_EQ(FESCR_ccteam_fillRandomFrom(leagues, 0), 0);
    EXPECT_EQ(FESCR_ccteam_chosenCount(), 10);
}

TEST_F(CupTeams, WithTenSlotsUsedTheCupIsNotStoredButItsGroupIsKept)
{
    for (int i = 0; i < CUP_SLOTS; i++)
        useSlot(i, 3900 + i);
    // Nothing was chosen by hand, so all sixteen teams are drawn. The answer is given directly,
    // without the question being opened first.
    answer(CCTEAM_BOX_CONFIRM_FILL, MSGBOX_YES);
    ASSERT_EQ(FESCR_ccteam_chosenCount(), 16);
    answer(CCTEAM_BOX_SAVE, 8);
    // Storing the cup fails for want of a slot, but its group with the sixteen teams is already in
    // the database and stays there, and the box that says the cup was made is still shown.
    EXPECT_EQ(FESCR_cccreat_find(key), -1);
    GroupInfo g;
    ASSERT_TRUE(DB_getGroup(&g, (uint32_t)key));
    EXPECT_EQ(g.childCount, 16);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(std::u16string(MSGBOX_getLine(0)), std::u16string(TEXT_get(CCTEAM_TEXT_CUP_MADE)));
}

// The cup's save ends: the success box only when it was written; a full
// disk or a folder that cannot be written gives the failure box, and the
// screens go on from either as after the success box.
TEST_F(CupTeams, AFailedSaveShowsTheFailureBoxNeverTheSuccessBox)
{
    answer(CCTEAM_BOX_CONFIRM_FILL, MSGBOX_YES);
    ASSERT_EQ(FESCR_ccteam_chosenCount(), 16);
    const struct {
        int result;
        int text;
    } cases[] = {{STORAGE_DONE_NO_ROOM, CCTEAM_TEXT_NOT_SAVED},
                 {STORAGE_DONE_GIVEN_UP, CCTEAM_TEXT_NOT_SAVED},
                 {STORAGE_DONE_SAVED, CCTEAM_TEXT_CUP_MADE}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.result);
        // The fill has left the save question open on top, so the screen is looked up in the stack
        // instead of taken as the current one.
        FEScreen *s = FE_findStackedScreen(SCR_CCTEAM);
        ASSERT_TRUE(s);
        // The result of the save is handed over by hand, so the outcomes of a full disk and a
        // given-up save can be tested without a real storage failure.
        FE_callScreenProc(s, FEMSG_STORAGEDONE, 0, c.result);
        ASSERT_TRUE(MSGBOX_isOpen());
        EXPECT_EQ(std::u16string(MSGBOX_getLine(0)), std::u16string(TEXT_get(c.text)));
        // Closed so that the next result has to open a box of its own.
        MSGBOX_close();
    }
}

} // namespace
