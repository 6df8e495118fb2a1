// The player and team editors in the game's own front end: the new player
// and team they make, the skills page following the position, the real
// face kept for an original player only, kits stored as the database keeps
// them, the original design, and a full table told instead of edited.
#include "game.h"

#include <cstring>
#include <string>

#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "frontend/msgbox.h"
#include "frontend/render/mofe.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/editply.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/feedit.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fewidgets.h"

namespace {

class EditorFixture : public game::Fixture {
protected:
    void TearDown() override
    {
        CUSTEDIT_setPreviewFaceQuery(nullptr);
        CUSTEDIT_resetSelection();
        game::Fixture::TearDown();
    }
    // Chooses row n of a list as its arrows do, and tells the screen.
    static void choose(const char *list, int row, const char *arrow = nullptr)
    {
        FEObject *l = object(list);
        ASSERT_NE(l, nullptr) << list;
        FEOBJ_send(l, FELIST_MSG_SHOW, 0, row);
        FEObject *by = arrow ? object(arrow) : l;
        ASSERT_NE(by, nullptr) << arrow;
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)by, 0);
    }
    static int selection(const char *list)
    {
        FEObject *l = object(list);
        return l ? (int)FEOBJ_send(l, FELIST_MSG_GETSEL, 0, 0) : -1;
    }
    static std::u16string text(const char *id)
    {
        FEObject *o = object(id);
        if (!o)
            return u"(missing)";
        if (o->type == FEOBJ_TYPE_EDIT) {
            char16_t buffer[FEEDIT_BUFFER] = {};
            FEOBJ_send(o, FEEDIT_MSG_GETTEXT, (intptr_t)buffer, 0);
            return buffer;
        }
        const FETextObject *t = reinterpret_cast<const FETextObject *>(o);
        return t->text ? std::u16string(t->text) : std::u16string();
    }
    static void go(const char *screen)
    {
        FE_gotoScreen(screen, 0);
        ticks(3);
        ASSERT_EQ(current(), screen);
    }
};

class PlayerEditor : public EditorFixture {
protected:
    std::vector<std::string> settings() override { return {"FE_SCREEN=editply1"}; }
};

int yesFace(FEScreen *, int) { return 1; }

TEST_F(PlayerEditor, MakesTheRunsNewPlayerOnceAsAGoalkeeper)
{
    ticks(3);
    ASSERT_EQ(current(), "editply1");
    const int id = CUSTEDIT_state()->playerId;
    EXPECT_EQ(id, DB_PLAYER_ID_BASE);
    EXPECT_EQ(CUSTEDIT_selection()->newPlayer, 1);
    PlayerInfo p;
    ASSERT_TRUE(DB_getPlayer(&p, (uint32_t)id));
    EXPECT_EQ(p.editState, 2);
    EXPECT_EQ(p.attrF, 0);
    EXPECT_EQ(p.age, 18);
    EXPECT_EQ(p.heightCm, 178);
    EXPECT_EQ(p.weightKg, 76);
    EXPECT_EQ(p.value * 1000, (uint32_t)CUSTEDIT_storedValue(&p));
    EXPECT_EQ(text("NAM4"), std::u16string(TEXT_get(CUST_TEXT_FIRST_NAME)));
    EXPECT_EQ(text("NAM3"), std::u16string(TEXT_get(CUST_TEXT_LAST_NAME)));
    // Back on the page: the same player, no second one.
    go(SCR_EDITPLY2);
    go(SCR_EDITPLY1);
    EXPECT_EQ(CUSTEDIT_state()->playerId, id);
    EXPECT_FALSE(DB_getPlayer(&p, (uint32_t)id + 1));
    // A name typed without a first name is stored with a lead blank and
    // shown without it.
    FEOBJ_send(object("NAM4"), FEEDIT_MSG_SETTEXT, (intptr_t)u"", 0);
    FEOBJ_send(object("NAM3"), FEEDIT_MSG_SETTEXT, (intptr_t)u"Example", 0);
    ticks(2);
    ASSERT_TRUE(DB_getPlayer(&p, (uint32_t)id));
    EXPECT_EQ(std::u16string(p.fullName), u" Example");
    go(SCR_EDITPLY2);
    go(SCR_EDITPLY1);
    EXPECT_EQ(text("NAM3"), u"Example");
    EXPECT_EQ(text("NAM4"), u"");
}

TEST_F(PlayerEditor, EveryPageStartsThePreviewInItsPlayerHost)
{
    ticks(3);
    for (const char *page : {SCR_EDITPLY1, SCR_EDITPLY2, SCR_EDITPLY3}) {
        go(page);
        auto *host = reinterpret_cast<FEPlayerObject *>(object("PLY1"));
        ASSERT_NE(host, nullptr) << page;
        EXPECT_EQ(host->hooks[FEPLAYER_INIT], MOFE_enter) << page;
        EXPECT_EQ(host->hooks[FEPLAYER_LEAVE], MOFE_leave) << page;
        EXPECT_EQ(host->hooks[FEPLAYER_TICK], MOFE_tick) << page;
        EXPECT_EQ(host->hooks[FEPLAYER_DRAW], MOFE_draw) << page;
        EXPECT_EQ(host->hooks[FEPLAYER_SETUPHOOK], MOFE_setup) << page;
        EXPECT_EQ(host->hooks[FEPLAYER_QUERYA], MOFE_headQuery) << page;
        // The host holds the page's description: the edited player's height.
        uint32_t words[CUST_PREVIEW_WORDS];
        CUSTEDIT_previewWords(&CUSTEDIT_state()->preview, words);
        EXPECT_EQ(std::memcmp(host->setup, words, sizeof words), 0) << page;
        EXPECT_EQ(CUSTEDIT_state()->preview.height, 178) << page;
    }
    // The preview runs while a page is up and stops when the editor is left.
    MOFE_Status status;
    MOFE_getStatus(&status);
    EXPECT_EQ(status.started, 1);
    go(SCR_MATCHSEL);
    MOFE_getStatus(&status);
    EXPECT_EQ(status.started, 0);
}

TEST_F(PlayerEditor, ThePositionChoosesTheSkillSetLabelsAndRating)
{
    ticks(3);
    const int id = CUSTEDIT_state()->playerId;
    go(SCR_EDITPLY3);
    EXPECT_EQ(text("TSE6"), std::u16string(TEXT_get(7421)));
    choose("SEL6", 6, "AR12"); // the goalkeeper's skill 9
    PlayerInfo p;
    ASSERT_TRUE(DB_getPlayer(&p, (uint32_t)id));
    EXPECT_EQ(p.skills[9], 6);
    EXPECT_EQ(p.skills[3], 0);
    EXPECT_EQ(text("OVER"), u"46");
    EXPECT_EQ(p.value * 1000, (uint32_t)CUSTEDIT_valueFromRating(46, 0));

    go(SCR_EDITPLY2);
    go(SCR_EDITPLY1);
    choose("SEL3", 5, "AR06"); // a defender
    go(SCR_EDITPLY2);
    go(SCR_EDITPLY3);
    EXPECT_EQ(text("TSE6"), std::u16string(TEXT_get(5510)));
    EXPECT_EQ(selection("SEL6"), 0); // now skill 3
    EXPECT_EQ(text("OVER"), u"25");
    choose("SEL6", 1, "AR12");
    ASSERT_TRUE(DB_getPlayer(&p, (uint32_t)id));
    EXPECT_EQ(p.skills[3], 1);
    EXPECT_EQ(p.skills[9], 6);

    go(SCR_EDITPLY2);
    go(SCR_EDITPLY1);
    choose("SEL3", 0, "AR05");
    go(SCR_EDITPLY2);
    go(SCR_EDITPLY3);
    EXPECT_EQ(text("TSE6"), std::u16string(TEXT_get(7421)));
    EXPECT_EQ(selection("SEL6"), 6);
}

TEST_F(PlayerEditor, TheRealFaceLocksOnlyAnOriginalPlayer)
{
    ticks(3);
    CUSTEDIT_setPreviewFaceQuery(yesFace);
    // The created player with a face id: never locked.
    const int created = CUSTEDIT_state()->playerId;
    PlayerInfo p;
    ASSERT_TRUE(DB_getPlayer(&p, (uint32_t)created));
    p.attrE = 77;
    ASSERT_TRUE(DB_setPlayer(&p, (uint32_t)created));
    go(SCR_EDITPLY2);
    EXPECT_EQ(CUSTEDIT_state()->faceLock, 0);
    EXPECT_FALSE(FEOBJ_isDisabled(object("SEL3")));
    EXPECT_EQ((int)FEOBJ_send(object("SEL3"), FELIST_MSG_COUNT, 0, 0), CUST_FACE_ROWS);

    // A player of the image with a real face, chosen in the hub.
    DB_listTeamPlayers(1);
    const uint32_t original = DB_listAt(DB_table(DBT_SORT_PLAYER), 0) & 0xFFFF;
    ASSERT_TRUE(DB_getPlayer(&p, original));
    ASSERT_EQ(p.editState, 0);
    p.attrE = 300;
    ASSERT_TRUE(DB_setPlayer(&p, original));
    CUSTEDIT_selection()->hubMode = 1;
    CUSTEDIT_state()->playerId = (int32_t)original;
    go(SCR_EDITPLY1);
    go(SCR_EDITPLY2);
    EXPECT_EQ(CUSTEDIT_state()->faceLock, 1);
    EXPECT_EQ(selection("SEL3"), CUST_FACE_ROWS); // the real face's row
    for (const char *id : {"SEL3", "SEL5", "SEL8", "AR05", "AR16"})
        EXPECT_TRUE(FEOBJ_isDisabled(object(id))) << id;
    // A look chosen keeps the real face in the face-id field.
    choose("SEL4", 3, "AR08");
    ASSERT_TRUE(DB_getPlayer(&p, original));
    EXPECT_EQ(p.attrE, 300);
    EXPECT_EQ(p.attrB, 3);
    // Hub mode: no way forward.
    EXPECT_TRUE(FEOBJ_isDisabled(object("FRWD")));
}

TEST_F(PlayerEditor, ShirtNumbersSkipTakenNumbersTheWayTheArrowPoints)
{
    ticks(3);
    CustomEditState &st = *CUSTEDIT_state();
    // A squad of three: the edited player first, team-mates on 5 and 6.
    st.squadCount = 3;
    st.squadIndex = 0;
    st.numbers[1] = 5;
    st.numbers[2] = 6;
    choose("SEL4", 5, "AR07");
    EXPECT_EQ(selection("SEL4"), 7);
    choose("SEL4", 6, "AR08");
    EXPECT_EQ(selection("SEL4"), 4);
    choose("SEL4", 0, "AR08");
    EXPECT_EQ(selection("SEL4"), 99);
    PlayerInfo p;
    ASSERT_TRUE(DB_getPlayer(&p, (uint32_t)st.playerId));
    EXPECT_EQ(p.attrJ, 99);
}

class FullPlayerTable : public EditorFixture {
protected:
    std::vector<std::string> settings() override { return {"FE_SCREEN=fteam"}; }
};

TEST_F(FullPlayerTable, IsToldAndLeadsBackToTheCustomiseMenu)
{
    ticks(3);
    DbTable *t = DB_table(DBT_PLAYER);
    const int count = t->count;
    t->changedCount = t->customCapacity;
    FE_gotoScreen(SCR_EDITPLY1, 0);
    ticks(4);
    EXPECT_EQ(t->count, count);
    EXPECT_EQ(CUSTEDIT_selection()->newPlayer, 0);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(current(), "message");
    command("BTN3");
    ticks(6);
    // Gone to the customise menu (no layout of its own yet).
    EXPECT_FALSE(MSGBOX_isOpen());
    EXPECT_FALSE(FE_findStackedScreen(SCR_EDITPLY1));
    EXPECT_EQ(t->count, count);
}

class TeamEditor : public EditorFixture {
protected:
    std::vector<std::string> settings() override { return {"FE_SCREEN=editteam"}; }
    static TeamInfo team(uint32_t id)
    {
        TeamInfo t;
        std::memset(&t, 0, sizeof t);
        EXPECT_TRUE(DB_getTeam(&t, id, 0));
        return t;
    }
};

TEST_F(TeamEditor, MakesANewTeamAndStoresItsKitsAsTheDatabaseKeepsThem)
{
    ticks(3);
    ASSERT_EQ(current(), "editteam");
    EXPECT_EQ(CUSTEDIT_selection()->teamId, DB_TEAM_ID_BASE);
    TeamInfo t = team(DB_TEAM_ID_BASE);
    EXPECT_EQ(t.editState, 2);
    const uint8_t home[11] = {0, 19, 22, 1, 0, 19, 22, 1, 1, 19, 22};
    const uint8_t away[11] = {0, 1, 22, 19, 0, 1, 22, 19, 1, 1, 22};
    EXPECT_EQ(0, std::memcmp(t.attr + 20, home, 11));
    EXPECT_EQ(0, std::memcmp(t.attr + 32, away, 11));
    EXPECT_EQ(std::u16string(t.name), std::u16string(TEXT_get(CUST_TEXT_NEW_TEAM)));
    EXPECT_TRUE(FEOBJ_isDisabled(object("CUS1"))); // a created team has no original design

    // A name typed; blanks only bring the default back.
    FEOBJ_send(object("EDIT"), FEEDIT_MSG_SETTEXT, (intptr_t)u"Harbour Blues", 0);
    ticks(2);
    EXPECT_EQ(std::u16string(team(DB_TEAM_ID_BASE).name), u"Harbour Blues");
    FEOBJ_send(object("EDIT"), FEEDIT_MSG_SETTEXT, (intptr_t)u"   ", 0);
    ticks(2);
    EXPECT_EQ(text("EDIT"), std::u16string(TEXT_get(CUST_TEXT_NEW_TEAM)));

    // Home shirt: style 5 in 14, 19, 1.
    choose("SEL1", 5, "AR06");
    choose("VIR1", 14, "AR08");
    choose("VIR2", 19, "AR10");
    choose("VIR3", 1, "AR12");
    EXPECT_EQ(text("NCO1"), u"15/23");
    // Shorts: the thirteenth style is kept as 11.
    choose("TYP1", 1, "AR04");
    EXPECT_EQ(text("NSTY"), u"/13");
    choose("SEL1", 12, "AR06");
    // Away socks: style 2, stored one higher; no third colour for socks.
    choose("NAM1", 1, "AR02");
    choose("TYP1", 2, "AR04");
    EXPECT_TRUE(FEOBJ_isDisabled(object("VIR3")));
    EXPECT_EQ(text("NSTY"), u"/4");
    choose("SEL1", 2, "AR06");
    t = team(DB_TEAM_ID_BASE);
    const uint8_t shirt[4] = {5, 14, 19, 1};
    EXPECT_EQ(0, std::memcmp(t.attr + 20, shirt, 4));
    EXPECT_EQ(t.attr[24], 11);
    EXPECT_EQ(t.attr[32 + 8], 3);
    // Back on the shirt the third colour returns.
    choose("TYP1", 0, "AR03");
    EXPECT_FALSE(FEOBJ_isDisabled(object("VIR3")));
}

TEST_F(TeamEditor, AnOriginalTeamsHomeKitOffTheOriginalDesignKeepsItAway)
{
    ticks(3);
    CUSTEDIT_selection()->hubMode = 1;
    CUSTEDIT_selection()->teamId = 1;
    go(SCR_EDITTEAM);
    ASSERT_EQ(team(1).editState, 0);
    EXPECT_EQ(selection("CUS1"), 1);
    EXPECT_TRUE(FEOBJ_isDisabled(object("VIR1")));
    choose("CUS1", 0, "AR13");
    const TeamInfo t = team(1);
    EXPECT_EQ(t.attr[20], 0);
    EXPECT_EQ(t.attr[32], CUST_ORIGINAL_KIT);
    EXPECT_FALSE(FEOBJ_isDisabled(object("VIR1")));
}

TEST(CustEditTeams, AFullShortNameShowsAsLongName)
{
    const struct {
        const char16_t *shortName;
        const char16_t *shown;
    } rows[] = {{u"Ravenmoor", u"Ravenmoor"}, {u"ABCDEFGHIJKLMN", u"ABCDEFGHIJKLMN"}, {u"ABCDEFGHIJKLMNO", u"long name"}};
    for (const auto &r : rows) {
        TeamInfo t;
        std::memset(&t, 0, sizeof t);
        std::memcpy(t.shortName, r.shortName, sizeof(char16_t) * std::char_traits<char16_t>::length(r.shortName));
        char16_t shown[36];
        CUSTEDIT_teamNameShown(&t, shown);
        EXPECT_EQ(std::u16string(shown), std::u16string(r.shown));
    }
}

} // namespace
