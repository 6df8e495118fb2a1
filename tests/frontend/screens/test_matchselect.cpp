// The season and tournament selects in the game's own front end: which
// entries they list, in what order, what is locked, and where a choice
// leads.
#include "game.h"

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/framework/fenav.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/msseason.h"
#include "frontend/screens/mstourn.h"
#include "frontend/screens/rewards.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/fesimple.h"
#include "shell/options.h"
#include "tournament/fetm.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class fescr_matchselect : public game::Fixture {
protected:
    std::vector<std::string> settings() override { return {"FE_SCREEN=matchsel"}; }
    void SetUp() override
    {
        game::Fixture::SetUp();
        ticks(2);
        ASSERT_EQ(current(), "matchsel");
        std::memset(FESCR_cccreat_getData(), 0, 10600);
    }
    void TearDown() override
    {
        std::memset(FESCR_cccreat_getData(), 0, 10600);
        *FESCR_rewards_getTable() = RewardTable{};
        game::Fixture::TearDown();
    }
    static std::u16string name(uint32_t group)
    {
        GroupInfo g{};
        DB_getGroup(&g, group);
        return g.name;
    }
    // A user group named `label` with a saved custom cup of the format.
    static uint32_t customCup(const char16_t *label, int format, int slot)
    {
        GroupInfo g{};
        EXPECT_EQ(DB_createGroup(&g, 0), 1);
        DB_copyName(g.name, label, 32);
        EXPECT_EQ(DB_setGroup(&g, g.id), 1);
        uint8_t *cup = FESCR_cccreat_getData() + 1060 * slot;
        bytes::putLE16(cup + 1048, (uint16_t)format);
        bytes::putLE16(cup + 1058, g.id);
        for (int i = 0; label[i]; i++)
            bytes::putLE16(cup + 536 + 2 * i, label[i]);
        return g.id;
    }
    void open(const char *screen)
    {
        FE_gotoScreen(screen, 0);
        ticks(2);
        ASSERT_EQ(current(), screen);
    }
    // The labels of the visible entries BN00.., in order, with their values.
    static std::vector<std::pair<std::u16string, int>> entries(int count)
    {
        std::vector<std::pair<std::u16string, int>> out;
        for (int i = 0; i < count; i++) {
            FEObject *o = object(("BN" + std::string(i < 10 ? "0" : "") + std::to_string(i)).c_str());
            if (!o || (o->flags & FEOBJ_HIDDEN))
                continue;
            const char16_t *label = reinterpret_cast<FEButtonObject *>(o)->text;
            out.push_back({label ? label : u"", FEHELP_panelItemIndex(o)});
        }
        return out;
    }
    static bool navEnabled(const char *id)
    {
        const NavTab *t = FE_getNavTab();
        for (int i = 0; i < t->count; i++)
            if (t->entries[i].id == FEUTIL_strToId(id))
                return t->entries[i].enabled != 0;
        return false;
    }
    static void activate(const char *id)
    {
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object(id), 0);
        ticks(1);
    }
    static int mode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
};

// The built-in leagues and a custom league, sorted by name; the custom
// tournament stays out; the leftover entries are hidden and out of reach.
TEST_F(fescr_matchselect, SeasonListSortsLeaguesByNameAndHidesTheRest)
{
    customCup(u"Aardvark League", 2, 0);
    customCup(u"Zebra Cup", 1, 1);
    uint32_t places[FESCR_SEASON_PLACES];
    const int n = FESCR_msseason_buildLeagues(places);
    ASSERT_GT(n, 2);
    open(SCR_MSSEASON);
    const auto shown = entries(25);
    ASSERT_EQ((int)shown.size(), n);
    EXPECT_EQ(shown[0].first, u"Aardvark League");
    for (int i = 1; i < n; i++) {
        EXPECT_LE(shown[i - 1].first, shown[i].first) << i;
        EXPECT_NE(shown[i].first, u"Zebra Cup");
        EXPECT_EQ(shown[i].second, 100 + i);
        EXPECT_EQ(shown[i].first, name(places[i]));
    }
    const std::string last = "BN" + std::to_string(n);
    EXPECT_TRUE(object(last.c_str())->flags & FEOBJ_HIDDEN);
    EXPECT_FALSE(navEnabled(last.c_str()));
    EXPECT_TRUE(navEnabled("BN00"));
}

// A league: season mode, its name as the title, the kept campaign team
// when it plays there, else the league's first team; then the campaign
// team select.
TEST_F(fescr_matchselect, SeasonLeagueSetsTheCampaignAndGoesToTheTeamSelect)
{
    uint32_t places[FESCR_SEASON_PLACES];
    FESCR_msseason_buildLeagues(places);
    const uint32_t league = places[1];
    ASSERT_GT(DB_listGroupTeams(league), 1);
    const uint32_t first = DB_listAt(DB_table(DBT_SORT_TEAM), 0);
    const uint32_t second = DB_listAt(DB_table(DBT_SORT_TEAM), 1);
    for (uint32_t kept : {second, 99999u}) {
        SCOPED_TRACE(kept);
        MATCHSETUP_setDefaultHome(13, kept);
        open(SCR_MSSEASON);
        activate("BN01");
        EXPECT_EQ(current(), "cmpteam");
        EXPECT_EQ(mode(), 11);
        EXPECT_EQ(std::u16string(FEHELP_getTitleText()), name(league));
        EXPECT_EQ(MATCHSETUP_getDefaultHomeGroup(), league);
        EXPECT_EQ(MATCHSETUP_getDefaultHomeTeam(), kept == second ? second : first);
    }
}

TEST_F(fescr_matchselect, TournamentSectionsLockedEntriesAndTheEmptyCustomSection)
{
    // Entry 8 (mode 28) locked, the others open.
    RewardTable *rewards = FESCR_rewards_getTable();
    for (RewardEntry &e : rewards->entries)
        e.state = REWARD_OPEN;
    rewards->entries[FEHELP_modeRewardIndex(28)].state = REWARD_LOCKED;
    open(SCR_MSTOURN);
    auto shown = entries(17);
    ASSERT_EQ(shown.size(), 2u + 1u + 5u);
    EXPECT_EQ(shown[0], std::make_pair(std::u16string(FEHELP_groupName(69)), 1));
    EXPECT_EQ(shown[1], std::make_pair(std::u16string(FEHELP_groupName(64)), 2));
    EXPECT_EQ(shown[2], std::make_pair(std::u16string(u"----"), 0));
    EXPECT_EQ(shown[3], std::make_pair(std::u16string(TEXT_get(7630)), 3));
    EXPECT_EQ(shown[4], std::make_pair(std::u16string(FEHELP_groupName(171)), 4));
    EXPECT_EQ(object("BN07")->height, 34.0f);
    // The empty custom section and the locked tournament do nothing.
    activate("BN02");
    activate("BN03");
    EXPECT_EQ(current(), "mstourn");
    EXPECT_EQ(mode(), 0);
    // Open again, the entry leads on.
    rewards->entries[FEHELP_modeRewardIndex(28)].state = REWARD_OPEN;
    EXPECT_EQ(FESCR_mstourn_isLocked(28), 0);
    open(SCR_MSTOURN);
    activate("BN03");
    EXPECT_EQ(current(), "touteam");
    EXPECT_EQ(mode(), 28);
    // The first section and the quick buttons.
    const std::pair<const char *, int> choices[] = {{"BN00", 15}, {"BN01", 14}};
    for (auto &[entry, m] : choices) {
        open(SCR_MSTOURN);
        activate(entry);
        EXPECT_EQ(current(), "touteam");
        EXPECT_EQ(mode(), m);
    }
    open(SCR_MSTOURN);
    command("BTN3");
    ticks(1);
    EXPECT_EQ(mode(), 15);
    open(SCR_MSTOURN);
    command("BTN4");
    ticks(1);
    EXPECT_EQ(current(), "matchsel");
}

// The user's custom tournaments: their names in the middle section, their
// format giving the mode; the cup is copied into the glue's working slot.
TEST_F(fescr_matchselect, CustomTournamentsAreListedAndTaken)
{
    customCup(u"Knockout Night", 1, 3);
    const uint32_t groups = customCup(u"Groups Day", 0, 5);
    customCup(u"Long League", 2, 6);
    open(SCR_MSTOURN);
    const auto shown = entries(17);
    ASSERT_EQ(shown.size(), 2u + 2u + 5u);
    EXPECT_EQ(shown[2].first, u"Knockout Night");
    EXPECT_EQ(shown[2].second, 8);
    EXPECT_EQ(shown[3].first, u"Groups Day");
    EXPECT_EQ(shown[3].second, 9);
    activate("BN02");
    EXPECT_EQ(current(), "touteam");
    EXPECT_EQ(mode(), 36);
    EXPECT_EQ(FETM_getCupFormat(), 1);
    open(SCR_MSTOURN);
    activate("BN03");
    EXPECT_EQ(mode(), 35);
    EXPECT_EQ(bytes::getLE16(FETM_getCustomCupSlot() + 1058), groups);
    EXPECT_EQ(std::u16string(FEHELP_getTitleText()), u"Groups Day");
}

} // namespace
