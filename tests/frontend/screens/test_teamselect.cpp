// The team selects' pickers in the game's own front end: default teams by
// language, the friendly leagues, rating bars, the attract pair and the
// one-off competition's request.
#include "game.h"

#include "data/db.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "frontend/screens/teampick.h"
#include "frontend/screens/teamsel.h"
#include "data/dbplayer.h"
#include "data/teamsheet.h"
#include "frontend/widgets/ltplist.h"
#include "match/rng.h"
#include "shell/options.h"
#include "tournament/tmsave.h"
#include "cmn/bytes.h"
#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/msgbox.h"
#include "frontend/screens/cccreat.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/msseason.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmstate.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

class fescr_teamselect : public game::Fixture {
protected:
    static std::u16string groupName(uint32_t id)
    {
        GroupInfo g{};
        DB_getGroup(&g, id);
        return std::u16string(g.name);
    }
    static void language(int l) { OPTIONS_setLanguage(OPTIONS_getCurrent(), l); }
};

TEST_F(fescr_teamselect, DefaultTeamsFollowTheLanguage)
{
    struct Row {
        int language;
        uint32_t groups[2], teams[2], campaign[2], other, m19, m20, m14, m15;
    } rows[] = {
        {0, {13, 13}, {11, 1}, {13, 11}, 1318, 1318, 1411, 9, 8},
        {3, {19, 19}, {21, 34}, {19, 21}, 1337, 1337, 1411, 21, 166},
        {13, {13, 13}, {11, 1}, {13, 11}, 1318, 1318, 1411, 9, 8},
        {12, {83, 83}, {983, 1476}, {83, 982}, 974, 1335, 974, 47, 77},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.language);
        language(r.language);
        MATCHSETUP_setTeam(0, 0); // none chosen yet
        FESCR_setFriendlyDefaults();
        for (int s = 0; s < 2; s++) {
            EXPECT_EQ(MATCHSETUP_getGroup(s), r.groups[s]);
            EXPECT_EQ(MATCHSETUP_getTeam(s), r.teams[s]);
        }
        EXPECT_EQ(MATCHSETUP_getDefaultHomeGroup(), r.campaign[0]);
        EXPECT_EQ(MATCHSETUP_getDefaultHomeTeam(), r.campaign[1]);
        EXPECT_EQ(MATCHSETUP_getDefaultTeam(FESCR_defaultSlot(21)), r.other);
        EXPECT_EQ(MATCHSETUP_getDefaultTeam(FESCR_defaultSlot(19)), r.m19);
        EXPECT_EQ(MATCHSETUP_getDefaultTeam(FESCR_defaultSlot(20)), r.m20);
        EXPECT_EQ(MATCHSETUP_getDefaultTeam(FESCR_defaultSlot(14)), r.m14);
        EXPECT_EQ(MATCHSETUP_getDefaultTeam(FESCR_defaultSlot(15)), r.m15);
        // Modes 23 and 24 whatever the language.
        EXPECT_EQ(MATCHSETUP_getDefaultTeam(FESCR_defaultSlot(23)), 1370u);
        EXPECT_EQ(MATCHSETUP_getDefaultTeam(FESCR_defaultSlot(24)), 1387u);
    }
    // A pair already chosen stays (the language no longer matters); -1 (a
    // language change) is none.
    language(3);
    MATCHSETUP_setTeam(0, 243);
    FESCR_setFriendlyDefaults();
    EXPECT_EQ(MATCHSETUP_getTeam(0), 243u);
    MATCHSETUP_setTeam(0, (uint32_t)-1);
    FESCR_setFriendlyDefaults();
    EXPECT_EQ(MATCHSETUP_getTeam(0), 21u);
    // Every slot of the shared "other" family.
    for (int mode : {21, 22, 28, 29, 30, 31, 32, 33, 34})
        EXPECT_EQ(FESCR_defaultSlot(mode), FESCR_DEFAULT_OTHER);
    EXPECT_EQ(FESCR_defaultSlot(2), -1);
}

// List A's leagues by name, then list B's by name; the user teams' group
// only when asked for; no league the database lacks.
TEST_F(fescr_teamselect, LeagueArrayIsTwoListsEachSortedByName)
{
    uint32_t a[FESCR_LEAGUES];
    const int n = FESCR_buildLeagueArray(a, 0);
    ASSERT_GT(n, 4);
    EXPECT_EQ(a[n], 0u);
    const std::vector<uint32_t> listB = {84, 86, 90, 200};
    int firstB = n;
    for (int i = 0; i < n; i++) {
        GroupInfo g{};
        EXPECT_TRUE(DB_getGroup(&g, a[i])) << a[i];
        EXPECT_NE(a[i], (uint32_t)FESCR_USER_GROUP);
        const bool inB = std::find(listB.begin(), listB.end(), a[i]) != listB.end();
        if (inB && firstB == n)
            firstB = i;
        if (i > firstB) {
            EXPECT_TRUE(inB) << "list B's groups come after all of list A's";
        }
        if (i > 0 && (i != firstB)) {
            EXPECT_LE(groupName(a[i - 1]), groupName(a[i])) << i;
        }
    }
    EXPECT_LT(firstB, n); // the zones the database holds
    // All of list A but the user teams' group, and list B: the demo world
    // holds every one.
    EXPECT_EQ(n, 18 + 4);
    EXPECT_NE(std::find(a, a + n, 13u), a + n);
    // With the user teams' group asked for, it comes among list A by name.
    uint32_t b[FESCR_LEAGUES];
    EXPECT_EQ(FESCR_buildLeagueArray(b, 1), n + 1);
    EXPECT_NE(std::find(b, b + n + 1, (uint32_t)FESCR_USER_GROUP), b + n + 1);
}

TEST_F(fescr_teamselect, RatingBarsShowFirstFifthSecondAndTheMeanOfThirdAndFourth)
{
    for (int team : {11, 1, 1411}) {
        int r[5];
        ASSERT_EQ(MATCHSETUP_getTeamRatings((uint32_t)team, &r[0], &r[1], &r[2], &r[3], &r[4]), 1);
        int v[4];
        FESCR_ratingBarValues(team, v);
        EXPECT_EQ(v[0], r[0]);
        EXPECT_EQ(v[1], r[4]);
        EXPECT_EQ(v[2], r[1]);
        EXPECT_EQ(v[3], (r[2] + r[3]) / 2);
    }
}

TEST_F(fescr_teamselect, AttractPairDrawsTwoDifferentCandidatesFromTheGenerator)
{
    const int candidates[5] = {11, 243, 21, 45, 73};
    for (uint32_t seed = 1; seed <= 40; seed++) {
        RNG_seed(seed);
        // The draws the pick makes, replayed.
        const uint32_t a = RNG_next();
        uint32_t b = RNG_next();
        while (b % 5 == a % 5)
            b = RNG_next();
        MATCHSETUP_setTeam(0, 688);
        MATCHSETUP_setTeam(1, 11);
        RNG_seed(seed);
        FESCR_pickAttractPair();
        EXPECT_EQ(MATCHSETUP_getTeam(0), (uint32_t)candidates[a % 5]);
        EXPECT_EQ(MATCHSETUP_getTeam(1), (uint32_t)candidates[b % 5]);
        EXPECT_NE(MATCHSETUP_getTeam(0), MATCHSETUP_getTeam(1));
        EXPECT_EQ(MATCHSETUP_getAltTeam(0), MATCHSETUP_getTeam(0));
        FESCR_restorePair();
        EXPECT_EQ(MATCHSETUP_getTeam(0), 688u);
        EXPECT_EQ(MATCHSETUP_getTeam(1), 11u);
    }
}

TEST_F(fescr_teamselect, OneOffRequestByGameMode)
{
    MATCHSETUP_setTeam(0, 11);
    MATCHSETUP_setTeam(1, 1);
    MATCHSETUP_setAltTeam(0, 243);
    MATCHSETUP_setAltTeam(1, 21);
    struct Row {
        int mode, type, count;
        uint16_t teams[2];
    } rows[] = {{1, 34, 2, {243, 21}}, {2, 1, 2, {11, 1}}, {3, 4, 2, {11, 1}}, {4, 3, 1, {243, 0}}, {5, 1, 2, {243, 21}}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        RNG_seed(7);
        std::vector<uint32_t> seeds;
        for (int i = 0; i < 6; i++)
            seeds.push_back(RNG_next());
        RNG_seed(7);
        TMRequest q;
        std::memset(&q, 0xAB, sizeof q);
        ASSERT_EQ(FESCR_buildOneOffRequest(r.mode, &q), 1);
        uint8_t bytes[2480];
        TM_packRequest(&q, bytes);
        EXPECT_EQ(bytes[0], 0);       // keep state: a fresh competition
        EXPECT_EQ(q.compType, r.type);
        EXPECT_EQ(q.userTeamCount, r.count);
        EXPECT_EQ(q.userTeams[0], r.teams[0]);
        EXPECT_EQ(q.userTeams[1], r.teams[1]);
        for (int i = 0; i < 6; i++)
            EXPECT_EQ(q.seeds[i], seeds[i]);
        EXPECT_EQ(q.userTeams[2], 0);
        EXPECT_EQ(q.name[0], 0);
    }
    TMRequest q;
    EXPECT_EQ(FESCR_buildOneOffRequest(11, &q), 0);
    EXPECT_EQ(FESCR_buildOneOffRequest(0, &q), 0);
}

// In a network game the other machine's records are taken only for the
// agreed team and the players its sheet lists; names end within their
// fields; another language keeps the local names.
TEST_F(fescr_teamselect, HostilePeerRecordsAreRefused)
{
    TeamInfo local{};
    ASSERT_TRUE(DB_getTeam(&local, 11, 0));
    TeamInfo peer = local;
    EXPECT_EQ(FESCR_acceptPeerTeam(&peer, &local, 11, 1), 1);
    peer = local;
    peer.id = 12; // another team than the one agreed
    EXPECT_EQ(FESCR_acceptPeerTeam(&peer, &local, 11, 1), 0);
    peer = local;
    EXPECT_EQ(FESCR_acceptPeerTeam(&peer, &local, 1, 1), 0) << "not the side's agreed team";
    // Unterminated names are cut within their fields.
    peer = local;
    for (char16_t &c : peer.name)
        c = u'X';
    for (char16_t &c : peer.shortName)
        c = u'Y';
    ASSERT_EQ(FESCR_acceptPeerTeam(&peer, &local, 11, 1), 1);
    EXPECT_EQ(peer.name[21], 0);
    EXPECT_EQ(peer.shortName[14], 0);
    // Another language: the local names stay.
    peer = local;
    peer.name[0] = u'Q';
    ASSERT_EQ(FESCR_acceptPeerTeam(&peer, &local, 11, 0), 1);
    EXPECT_EQ(std::u16string(peer.name), std::u16string(local.name));
    // A sheet naming a player the team does not have.
    peer = local;
    peer.sheet.own[3].player = 54999;
    EXPECT_EQ(FESCR_acceptPeerTeam(&peer, &local, 11, 1), 0);
    peer = local;
    peer.sheet.captain = 54999;
    EXPECT_EQ(FESCR_acceptPeerSheet(&peer.sheet, &local.sheet, 11), 0);
    EXPECT_EQ(FESCR_acceptPeerSheet(&local.sheet, &local.sheet, 12), local.sheet.teamId ? 0 : 1);

    // Players: only the same player, keeping the local names.
    const uint32_t id = local.sheet.own[0].player;
    ASSERT_NE(id, 0u);
    PlayerInfo mine{};
    ASSERT_TRUE(DB_getPlayer(&mine, id));
    PlayerInfo theirs = mine;
    theirs.fullName[0] = u'Z';
    EXPECT_EQ(FESCR_acceptPeerPlayer(&theirs, &mine), 1);
    EXPECT_EQ(theirs.fullName[0], mine.fullName[0]);
    theirs = mine;
    theirs.id = (uint16_t)(id + 1);
    EXPECT_EQ(FESCR_acceptPeerPlayer(&theirs, &mine), 0);
}

// The single-team selects, entered as the match selects enter them.
class fescr_teamselect_screens : public fescr_teamselect {
protected:
    static int mode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
    void open(const char *screen, int gameMode)
    {
        OPTIONS_setGameMode(OPTIONS_getCurrent(), gameMode);
        FE_gotoScreen(screen, 0);
        ticks(2);
        ASSERT_EQ(current(), screen);
    }
    static void pick(int list, uint32_t team)
    {
        LTPLIST_select(list, (intptr_t)team);
        ASSERT_EQ((uint32_t)LTPLIST_getSelection(list), team);
    }
    // The screen the last queued change asks for ("" for none).
    static std::string queued()
    {
        const FEScreenChange *q = nullptr;
        const int n = FE_getQueue(&q);
        return n > 0 ? q[n - 1].name : "";
    }
    // Forward, and the screen it asks for.
    static std::string forward()
    {
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_FORWARD, 0, 0);
        const std::string next = queued();
        ticks(4);
        return next;
    }
    static std::string answer(int box, int code)
    {
        MSGBOX_close();
        ticks(2);
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ANSWER, box, code);
        const std::string next = queued();
        ticks(4);
        return next;
    }
    static std::u16string boxText()
    {
        std::u16string text;
        for (int i = 0; i < MSGBOX_getLineCount(); i++)
            text += std::u16string(MSGBOX_getLine(i)) + u" ";
        return text;
    }
    static bool contains(const std::u16string &text, const char16_t *part)
    {
        return text.find(part) != std::u16string::npos;
    }
};

// In the road tournaments a team that may start in the qualifiers is asked
// where to start: kind 17 on "message2" naming the team and group 75; only
// the answers 7 (qualifiers) and 8 (finals) start.
TEST_F(fescr_teamselect_screens, StartQuestionAndItsAnswers)
{
    open(SCR_TOUTEAM, 20);
    pick(0, 1411);
    EXPECT_EQ(forward(), "message2");
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_STREQ(MSGBOX_getScreenName(), "message2");
    const std::u16string text = boxText();
    EXPECT_TRUE(contains(text, FEHELP_teamName(1411)));
    EXPECT_TRUE(contains(text, FEHELP_groupName(75)));
    EXPECT_LT(text.find(FEHELP_teamName(1411)), text.find(FEHELP_groupName(75)));
    // Another answer leaves the screen as it is.
    EXPECT_EQ(answer(3, 9), "");
    EXPECT_EQ(current(), "touteam");
    EXPECT_FALSE(MSGBOX_isOpen());
    EXPECT_EQ(FESCR_cupteam_variant(), 0);
    // The finals: the road's own tournament.
    const std::string finals = answer(3, 8);
    EXPECT_EQ(FESCR_cupteam_variant(), 2);
    ASSERT_NE(FETM_getContext(), nullptr);
    EXPECT_EQ(TM_getCupType(FETM_getContext()), FETM_mapGroupToCupType(86));
    EXPECT_TRUE(finals == "toubrack" || finals == "tougroup") << finals;
    // The qualifiers: the series the team stands for, its ranking first.
    open(SCR_TOUTEAM, 20);
    pick(0, 1411);
    EXPECT_EQ(forward(), "message2");
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(answer(3, 7), "tourank");
    EXPECT_EQ(FESCR_cupteam_variant(), 1);
    EXPECT_EQ(mode(), 26);
    // The ranking hub announces the series it starts.
    ASSERT_TRUE(MSGBOX_isOpen());
    MSGBOX_close();
    ticks(2);
    // Other teams, and the other tournaments, start at once.
    auto firstOther = [](uint32_t group) {
        const int n = DB_listGroupTeams(group);
        for (int i = 0; i < n; i++) {
            const uint32_t t = DB_listAt(DB_table(DBT_SORT_TEAM), i);
            if (t != 974 && t != 1335 && t != 1411)
                return t;
        }
        return 0u;
    };
    for (auto [m, group] : {std::pair{20, 86u}, std::pair{15, 69u}}) {
        SCOPED_TRACE(m);
        const uint32_t team = firstOther(group);
        ASSERT_NE(team, 0u);
        open(SCR_TOUTEAM, m);
        pick(0, team);
        const std::string next = forward();
        EXPECT_FALSE(MSGBOX_isOpen());
        EXPECT_TRUE(next == "toubrack" || next == "tougroup") << next;
    }
}

// A competition that cannot be created says so and the team select stays:
// a custom tournament whose saved cup is bad, and a custom league.
TEST_F(fescr_teamselect_screens, CompetitionThatCannotBeCreatedKeepsTheScreen)
{
    GroupInfo g{};
    ASSERT_EQ(DB_createGroup(&g, 0), 1);
    ASSERT_EQ(DB_addTeamToGroup(g.id, 11), 1);
    uint8_t *cup = FESCR_cccreat_getData();
    std::memset(cup, 0, 1060);
    bytes::putLE16(cup + 1058, g.id); // no teams, no name: a slot no cup is built from
    for (const char *screen : {SCR_TOUTEAM, SCR_CMPTEAM}) {
        SCOPED_TRACE(screen);
        ASSERT_EQ(FESCR_takeCustomCup(g.id), 35);
        open(screen, 35);
        EXPECT_EQ(forward(), "message");
        ASSERT_TRUE(MSGBOX_isOpen());
        EXPECT_TRUE(contains(boxText(), TEXT_get(FESCR_TEXT_NOT_CREATED)));
        EXPECT_EQ(answer(FESCR_BOX_NOT_CREATED, 1), "");
        EXPECT_EQ(current(), screen);
    }
    std::memset(cup, 0, 1060);
}

// A season: the campaign team is kept, the competition created and its
// first stage's screen opened.
TEST_F(fescr_teamselect_screens, SeasonStartsFromTheCampaignSelect)
{
    MATCHSETUP_setDefaultHome(13, 11);
    open(SCR_CMPTEAM, 11);
    EXPECT_EQ((uint32_t)LTPLIST_getSelection(0), 13u);
    EXPECT_EQ((uint32_t)LTPLIST_getSelection(1), 11u);
    pick(1, 1);
    EXPECT_EQ(forward(), "cmpstand");
    EXPECT_EQ(MATCHSETUP_getDefaultHomeTeam(), 1u);
    ASSERT_NE(FETM_getContext(), nullptr);
    EXPECT_TRUE(TM_compHasTeam(FETM_getContext(), FETM_getCurrentComp(), 1));
    // Back from the select goes to the season list.
    open(SCR_CMPTEAM, 11);
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
    ticks(4);
    EXPECT_EQ(current(), "msseason");
}

// Training: the chosen team for both sides, on to its controllers; its one-
// off competition starts when the select is left.
TEST_F(fescr_teamselect_screens, TrainingTakesOneTeamForBothSides)
{
    open(SCR_TTEAM, 0);
    EXPECT_EQ(mode(), 4);
    pick(1, 1);
    const uint32_t league = (uint32_t)LTPLIST_getSelection(0);
    EXPECT_EQ(forward(), "tcontr");
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(MATCHSETUP_getAltTeam(side), 1u);
        EXPECT_EQ(MATCHSETUP_getAltGroup(side), league);
    }
    ASSERT_NE(FETM_getContext(), nullptr);
    EXPECT_EQ(TM_getCupType(FETM_getContext()), 3);
}

} // namespace

// Custom competitions start from their selects: a cup of sixteen in four
// groups from the tournament select opens its groups; a league of six
// meeting four times from the campaign select opens its standings with its
// sixty fixtures.
TEST_F(fescr_teamselect_screens, CustomCupsStartFromTheirSelects)
{
    auto cupOf = [](int slot, int teams) {
        GroupInfo g{};
        EXPECT_EQ(DB_createGroup(&g, 0), 1);
        int added = 0;
        for (uint32_t league : {13u, 16u, 19u})
            for (int i = 0, n = DB_listGroupTeams(league); i < n && added < teams; i++) {
                const uint32_t t = DB_listAt(DB_table(DBT_SORT_TEAM), i);
                added += DB_addTeamToGroup(g.id, t);
                n = DB_listGroupTeams(league);
            }
        EXPECT_EQ(DB_listGroupTeams(g.id), teams);
        uint8_t *cup = FESCR_cccreat_getData() + 1060 * slot;
        std::memset(cup, 0, 1060);
        bytes::putLE32(cup + 4, (uint32_t)teams);
        bytes::putLE32(cup + 528, (uint32_t)teams);
        bytes::putLE16(cup + 8, 4);
        bytes::putLE16(cup + 532, 1);
        bytes::putLE16(cup + 534, 7);
        bytes::putLE16(cup + 1050, 4);
        bytes::putLE16(cup + 1052, 2);
        bytes::putLE16(cup + 1054, 2);
        bytes::putLE16(cup + 1056, 1);
        bytes::putLE16(cup + 1058, (uint16_t)g.id);
        return g.id;
    };
    const uint32_t cup = cupOf(0, 16);
    ASSERT_EQ(FESCR_takeCustomCup(cup), 35);
    open(SCR_TOUTEAM, 35);
    const uint32_t team = DB_listGroupTeams(cup) ? DB_listAt(DB_table(DBT_SORT_TEAM), 0) : 0;
    pick(0, team);
    EXPECT_EQ(forward(), "tougroup");
    EXPECT_FALSE(MSGBOX_isOpen());
    ZDTM_CUP *c = FETM_getContext();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->compType, 47);
    EXPECT_EQ(mode(), 35);
    EXPECT_EQ(c->comps[0].stage.groupCount, 4);
    EXPECT_EQ(c->comps[0].fixtureTotal, 4 * 6);

    const uint32_t league = cupOf(1, 6);
    bytes::putLE16(FESCR_cccreat_getData() + 1060 + 1048, 2);
    ASSERT_EQ(FESCR_takeCustomCup(league), 35);
    open(SCR_CMPTEAM, 35);
    const uint32_t club = DB_listGroupTeams(league) ? DB_listAt(DB_table(DBT_SORT_TEAM), 2) : 0;
    pick(1, club);
    EXPECT_EQ(forward(), "cmpstand");
    EXPECT_FALSE(MSGBOX_isOpen());
    c = FETM_getContext();
    EXPECT_EQ(c->compType, 47);
    EXPECT_EQ(c->comps[0].stage.stageType, 4) << "a league";
    EXPECT_EQ(c->comps[0].fixtureTotal, 60);
    EXPECT_EQ(c->request.userTeams[0], club);
    std::memset(FESCR_cccreat_getData(), 0, 2 * 1060);
}
