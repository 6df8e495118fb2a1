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
#include "frontend/screens/custedit.h"
#include "frontend/screens/custmain.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/feedit.h"
#include "frontend/widgets/felist.h"
#include "tournament/fetm.h"

namespace {

class CustomFixture : public game::Fixture {
protected:
    void TearDown() override
    {
        CUSTEDIT_resetSelection();
        FESCR_cccreat_clearAll();
        game::Fixture::TearDown();
    }
    static void go(const char *screen)
    {
        FE_gotoScreen(screen, 0);
        ticks(4);
        ASSERT_EQ(current(), screen);
    }
    // An answer as a box of the screen below the box gives it.
    static void answer(int box, int code)
    {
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
        ASSERT_TRUE(MSGBOX_isOpen());
        command(button);
        ticks(6);
    }
    static int rows(const char *list)
    {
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
        FEObject *o = object(id);
        return o && !(o->flags & FEOBJ_DISABLED);
    }
    static uint32_t newPlayer()
    {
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
    static bool playerExists(uint32_t id) { return DB_getPlayer(nullptr, id) != 0; }
    static bool teamExists(uint32_t id)
    {
        TeamInfo t;
        return DB_getTeam(&t, id, 0) != 0;
    }
    // A slot of the block used by a cup of that group, as a new cup is set up.
    static void useSlot(int i, int key)
    {
        FETM_resetCustomCupSetup();
        uint8_t *slot = FESCR_cccreat_slot(i);
        std::memcpy(slot, FETM_getCustomCupSlot(), CUP_SLOT_BYTES);
        bytes::putLE16(slot + CUP_KEY, (uint16_t)key);
    }
};

// ---------------------------------------------------------------- room

class CustomRoom : public CustomFixture {
protected:
    std::vector<std::string> settings() override { return {"FE_SCREEN=custmain"}; }
};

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
        const int saved = t->changedCount;
        t->changedCount = t->customCapacity - c.left;
        EXPECT_EQ(FESCR_custmain_hasRoom(c.kind), c.room ? 1 : 0) << c.kind << " with " << c.left << " left";
        t->changedCount = saved;
    }
    // Ten used slots: no room for a cup, though the group table has some.
    for (int i = 0; i < CUP_SLOTS; i++)
        useSlot(i, 3100 + i);
    EXPECT_EQ(FESCR_custmain_hasRoom(CUST_KIND_CUPS), 0);
    FESCR_cccreat_release(3104);
    EXPECT_EQ(FESCR_custmain_hasRoom(CUST_KIND_CUPS), 1);
}

TEST_F(CustomRoom, NoRoomIsToldThenTheHubOpensInThatKind)
{
    ticks(3);
    ASSERT_EQ(current(), "custmain");
    DbTable *t = DB_table(DBT_TEAM);
    t->changedCount = t->customCapacity - CUST_TEAM_RESERVE;
    // Teams, create new: refused with 7416.
    answer(CUST_KIND_TEAMS, 7);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(std::u16string(MSGBOX_getLine(0)).substr(0, 8), std::u16string(TEXT_get(7416)).substr(0, 8));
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
        CustomFixture::SetUp();
        ticks(3);
        // A free player, a player in the squad of a created team that is
        // in a created group, and a second created team in no group.
        freePlayer = newPlayer();
        squadPlayer = newPlayer();
        groupedTeam = newTeam();
        freeTeam = newTeam();
        group = newGroup();
        ASSERT_TRUE(DB_addToSquad(groupedTeam, squadPlayer));
        ASSERT_TRUE(DB_addTeamToGroup(group, groupedTeam));
    }
    void openHub(int kind)
    {
        CustomSelection &sel = *CUSTEDIT_selection();
        sel.hubKind = kind;
        sel.hubMode = 1;
        go(SCR_CUSTEHUB);
    }
    uint32_t freePlayer = 0, squadPlayer = 0, groupedTeam = 0, freeTeam = 0, group = 0;
};

TEST_F(CustomHub, DeletingWhatIsInUseIsRefusedUnlessDeletedAnyway)
{
    struct Case {
        const char *what;
        int kind;
        bool chooseSquadPlayer, chooseGroupedTeam;
        int box, code;
        int refusal; // the text of the refusal
    };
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
        if (c.chooseSquadPlayer)
            sel.playerId = (int32_t)squadPlayer;
        if (c.chooseGroupedTeam)
            sel.teamId = (int32_t)groupedTeam;
        answer(c.box, c.code);
        ASSERT_TRUE(MSGBOX_isOpen());
        EXPECT_EQ(current(), "message");
        // Delete anyway (BTN1).
        press("BTN1");
        EXPECT_EQ(current(), "custehub");
        if (c.kind == CUST_KIND_PLAYERS) {
            EXPECT_FALSE(playerExists(squadPlayer));
            EXPECT_EQ(playerExists(freePlayer), c.code == 7);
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
    const uint32_t original = DB_keyPlayerId(DB_listAt(DB_table(DBT_SORT_PLAYER), 0));
    for (int code : {7, 8}) {
        ASSERT_TRUE(DB_getPlayer(&p, original));
        const int age = p.age;
        p.age = (uint8_t)(age == 30 ? 31 : 30);
        ASSERT_TRUE(DB_setPlayer(&p, original));
        ASSERT_TRUE(DB_getPlayer(&p, original));
        ASSERT_EQ(p.editState, 1);
        openHub(CUST_KIND_PLAYERS);
        sel.playerId = (int32_t)original;
        answer(CUSTEHUB_BOX_RESET_PLAYER, code);
        ASSERT_TRUE(DB_getPlayer(&p, original));
        EXPECT_EQ(p.editState, 0) << code;
        EXPECT_EQ(p.age, age) << code;
    }
    TeamInfo t;
    for (int code : {7, 8}) {
        ASSERT_TRUE(DB_getTeam(&t, 11, 0));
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
    EXPECT_EQ(sel.groupId, 0xFFFF);
    EXPECT_FALSE(enabled("BTN1"));
}

TEST_F(CustomHub, ReturningFromAnEditorRestoresTheRows)
{
    openHub(CUST_KIND_PLAYERS);
    // The all-groups row lists the free players; pick the second group.
    ASSERT_GT(rows("LEAG"), 2);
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
    go(SCR_CUSTEHUB);
    EXPECT_EQ(selection("LEAG"), 2);
    EXPECT_EQ(selection("TEAM"), 1);
    EXPECT_EQ(selection("PLYR"), 3);
    EXPECT_EQ(CUSTEDIT_selection()->playerId, player);
}

// ---------------------------------------------------------------- the block

TEST(CustomCupBlock, FreesDamagedSlotsAndKeepsSoundOnes)
{
    FESCR_cccreat_clearAll();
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
    for (size_t i = 0; i < std::size(cases); i++) {
        uint8_t *slot = FESCR_cccreat_slot((int)i);
        sound(slot, 3000 + (int)i);
        cases[i].damage(slot);
    }
    sound(FESCR_cccreat_slot(8), 3008);
    // A knockout of 32 (16 groups of two) and a league of 24 are sound.
    sound(FESCR_cccreat_slot(9), 3009);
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
    ASSERT_EQ(league.size(), 23u);
    EXPECT_EQ(league.front(), 2);
    EXPECT_EQ(league.back(), 24);
    struct Case {
        int format, teams;
        V groups;
    };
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
        FEOBJ_send(object(list), FELIST_MSG_SHOW, 0, row);
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object(arrow), 0);
    }
    static int word(int at) { return bytes::getLE16(FETM_getCustomCupSlot() + at); }
    static int teams() { return (int)bytes::getLE32(FETM_getCustomCupSlot() + CUP_B_TEAMS); }
};

TEST_F(CupCreate, ANewCupOpensAsGroupsOfThirtyTwoInEightGroupsTwoThrough)
{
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
    choose("SEL7", 1, "AR14");
    EXPECT_EQ(word(CUP_QUALIFIERS), 4);
    EXPECT_TRUE(enabled("SEL8"));
}

TEST_F(CupCreate, AnArgumentOnTheFormatListIsIgnored)
{
    FEOBJ_send(object("SEL1"), FELIST_MSG_SHOW, 0, 2);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object("SEL1"), 1);
    EXPECT_EQ(word(CUP_FORMAT), 0);
    EXPECT_EQ(rows("SEL3"), 5);
}

TEST_F(CupCreate, ForwardMakesTheCupsGroupNamedAfterTheCup)
{
    FEOBJ_send(object("EDIT"), FEEDIT_MSG_SETTEXT, (intptr_t)u"Test Cup", 0);
    choose("SEL1", 1, "AR02");
    const int groups = DB_listUserGroups();
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_FORWARD, 0, 0);
    ticks(4);
    EXPECT_EQ(DB_listUserGroups(), groups + 1);
    const int key = word(CUP_KEY);
    GroupInfo g;
    ASSERT_TRUE(DB_getGroup(&g, (uint32_t)key));
    EXPECT_EQ(std::u16string(g.name), u"Test Cup");
    // The slot as the screen stored it.
    const uint8_t *w = FETM_getCustomCupSlot();
    EXPECT_EQ(bytes::getLE16(w + CUP_FORMAT), 1);
    EXPECT_EQ(bytes::getLE32(w + CUP_B_TEAMS), 16u);
    EXPECT_EQ(bytes::getLE32(w + CUP_A_TEAMS), 16u);
    EXPECT_EQ(bytes::getLE16(w + CUP_GROUPS), 8);
    EXPECT_EQ(bytes::getLE16(w + CUP_B_NAME), 'T');
    EXPECT_EQ(bytes::getLE16(w + CUP_B_SE10), 5);
}

} // namespace
