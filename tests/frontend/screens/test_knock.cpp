// The group tables, the group overviews and the knockout trees in the game's
// own front end: the table view's list descriptor, its columns, boxes and
// scroll range; the redraw locked after the first match; a tie's legs read
// into the bracket's halves; the trees by size code, byes and the champion.
// Competitions are made in memory.
#include "game.h"

#include "data/dbteam.h"
#include "data/text.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/group.h"
#include "frontend/screens/knock.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fetree.h"
#include "frontend/widgets/ltplist.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"

#include <string>
#include <vector>

namespace {

class Cup : public game::Fixture {
protected:
    void TearDown() override
    {
        if (MSGBOX_isOpen())
            MSGBOX_close();
        game::Fixture::TearDown();
    }
    // A fresh context of one competition: groups of the given sizes, teams
    // from the database's first club ids, the user's team `user` of them.
    ZDTM_CUP *made(int mode, int type, std::vector<int> sizes, int user = 0, int stageType = TM_STAGE_GROUPS)
    {
        FETM_init();
        ZDTM_CUP *c = FETM_getContext();
        c->compType = (uint8_t)type;
        c->compCount = 1;
        ZDTM_COMP &comp = c->comps[0];
        comp.stage.stageType = (uint8_t)stageType;
        comp.stage.groupCount = (uint8_t)sizes.size();
        int k = 0;
        for (size_t g = 0; g < sizes.size(); g++) {
            ZDTM_GROUP &grp = comp.stage.groups[g];
            grp.teamCount = (uint8_t)sizes[g];
            grp.fixtureBase = -1;
            for (int i = 0; i < sizes[g]; i++, k++) {
                grp.teams[i] = team(k);
                grp.table[i].team = team(k);
            }
        }
        c->request.userTeams[0] = team(user);
        c->request.userTeamCount = 1;
        comp.userTeams[0] = team(user);
        comp.userTeamCount = 1;
        OPTIONS_setGameMode(OPTIONS_getCurrent(), mode);
        FETM_setSelectedComp(0);
        FETM_resetAnnouncements();
        return c;
    }
    // Distinct team ids: the demo database's clubs 1-18 (with names), then
    // ids without a record.
    static uint16_t team(int k) { return (uint16_t)(k < 18 ? 1 + k : 5001 + k); }
    void open(const char *name)
    {
        FE_gotoScreen(name, 0);
        ticks(3);
    }
    static bool hidden(const char *id)
    {
        const FEObject *o = object(id);
        return !o || (o->flags & FEOBJ_HIDDEN);
    }
};

// ---------------------------------------------------------------- groups

class fescr_groups : public Cup {};

struct Shape {
    std::vector<int> counts;
    int bytes;
    int breaks;  // page breaks (code 47)
    int fillers; // filler rows (45 then 44, outside a break)
};

TEST(fescr_groups_descriptor, SizesBreaksAndFillers)
{
    const Shape cases[] = {
        {{4, 4, 4, 4, 4, 4, 4, 4}, 1580, 0, 32},
        {{12}, 452, 1, 4},
        {{8, 8}, 2 * 32 + 2 * 128 + 16 * 8 + 44, 0, 0},
        {{10, 9, 9}, 3 * 32 + (1 * 152 + 128) * 3 + 28 * 8 + 44, 3, 6 + 7 + 7},
        {{16}, 32 + (1 * 152 + 128) + 16 * 8 + 44, 1, 0},
        {{3}, 32 + 128 + 3 * 8 + 44, 0, 5},
    };
    for (const Shape &c : cases) {
        const int count = (int)c.counts.size();
        int m = 0, t = 0;
        for (int n : c.counts)
            m = std::max(m, n), t += n;
        const int bytes = FESCR_group_descriptorBytes(count, m, t);
        EXPECT_EQ(bytes, c.bytes) << count << " groups of up to " << m;
        std::vector<int32_t> w((size_t)bytes / 4, 0x7F7F7F7F);
        const int n = FESCR_group_buildDescriptor(w.data(), bytes / 4, count, c.counts.data(), 0x31545354);
        ASSERT_LE(n, bytes / 4);
        // Header and end.
        EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 9),
                  (std::vector<int32_t>{0, 2, 0, 19, 1, 18, 1, 17, 0x31545354}));
        EXPECT_EQ(w[(size_t)n - 2], 21);
        EXPECT_EQ(w[(size_t)n - 1], 0);
        EXPECT_EQ(w[(size_t)n - 3], 48);
        int breaks = 0, fillers = 0, captions = 0, teams = 0, groupEnds = 0;
        for (int i = 9; i + 1 < n - 2; i += 2) {
            ASSERT_EQ(w[(size_t)i], 15) << i;
            const int code = w[(size_t)i + 1];
            breaks += code == 47;
            captions += code == 28;
            teams += code == 5;
            groupEnds += code == 49;
            if (code == 45 && w[(size_t)i - 1] != 47)
                fillers++;
        }
        EXPECT_EQ(breaks, c.breaks) << count;
        EXPECT_EQ(fillers, c.fillers) << count;
        EXPECT_EQ(captions, count > 1 ? count : 0);
        EXPECT_EQ(teams, t);
        EXPECT_EQ(groupEnds, count - 1);
    }
}

TEST_F(fescr_groups, EightGroupsOfFourInTwoColumns)
{
    made(15, 35, std::vector<int>(8, 4), 4 * 5 + 2); // the user in group 5 (F)
    open(SCR_TOUGROUP);
    ASSERT_EQ(current(), "tougroup");
    int bytes = 0, words = 0;
    const int32_t *w = FESCR_group_getDescriptor(&bytes, &words);
    ASSERT_TRUE(w);
    EXPECT_EQ(bytes, 1580);
    // Group A: its caption, its first team, three more, four fillers, the end.
    const std::vector<int32_t> groupA = {15, 28, 15, 36, 15, 44, 15, 5,  15, 44, 15, 46, 15, 5,  15, 44,
                                         15, 46, 15, 5,  15, 44, 15, 46, 15, 5,  15, 44, 15, 45, 15, 44,
                                         15, 45, 15, 44, 15, 45, 15, 44, 15, 45, 15, 44, 15, 49};
    EXPECT_EQ(std::vector<int32_t>(w + 9, w + 9 + groupA.size()), groupA);
    EXPECT_EQ(FESCR_group_getColumns(), 2);
    EXPECT_EQ(FESCR_group_getScrollRange(), 3);

    // One row a group: its name, then its teams.
    auto *list = reinterpret_cast<FEListObject *>(object("LST1"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->count, 8);
    EXPECT_EQ(list->across, 2);
    EXPECT_EQ(list->cellH, 18 * 4 + 28);
    const std::u16string row0 = list->items, row5 = list->items + 5 * list->itemLength;
    EXPECT_EQ(row5.rfind(TEXT_get(5293), 0), 0u);
    EXPECT_EQ(row0.rfind(TEXT_get(5273), 0), 0u);
    TeamInfo second{};
    ASSERT_TRUE(DB_getTeam(&second, team(1), 0));
    // The second team's cell: its name, shortened to fit when too wide.
    const std::u16string cell = list->items + list->cells[2].offset;
    EXPECT_TRUE(cell == second.name || cell == second.shortName || cell == second.abbreviation)
        << std::string(cell.begin(), cell.end());
    for (const char *b : {"BOX1", "BOX2", "BOX3", "BOX4"})
        EXPECT_FALSE(hidden(b)) << b;
    // Focused on the user's group: two rows of boxes down.
    EXPECT_EQ(FEOBJ_send(object("SBR1"), FESLIDER_MSG_GET, 0, 0), 2);
    EXPECT_TRUE(object("IBAC")->flags & FEOBJ_DISABLED);
}

TEST_F(fescr_groups, OneGroupOfTwelveIsOneColumnWithABreak)
{
    made(15, 35, {12});
    open(SCR_TOUGROUP);
    int bytes = 0, words = 0;
    const int32_t *w = FESCR_group_getDescriptor(&bytes, &words);
    ASSERT_TRUE(w);
    EXPECT_EQ(bytes, 452);
    EXPECT_EQ(FESCR_group_getColumns(), 1);
    // No caption; the break after the eighth team, four fillers after the twelfth.
    std::vector<int> codes;
    for (int i = 9; i + 1 < words - 2; i += 2)
        codes.push_back(w[i + 1]);
    std::vector<int> want = {5, 44};
    for (int i = 1; i < 12; i++) {
        if (i == 8)
            want.insert(want.end(), {47, 45, 44});
        want.insert(want.end(), {46, 5, 44});
    }
    for (int i = 0; i < 4; i++)
        want.insert(want.end(), {45, 44});
    want.push_back(48);
    EXPECT_EQ(codes, want);
    auto *list = reinterpret_cast<FEListObject *>(object("LST1"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count, 2); // the page break sends the first eight
    EXPECT_EQ(list->across, 1);
    EXPECT_EQ(list->cellH, 18 * 12 + 28); // 172 only with two groups or more
    EXPECT_FALSE(hidden("BOX1"));
    for (const char *b : {"BOX2", "BOX3", "BOX4"})
        EXPECT_TRUE(hidden(b)) << b;
}

TEST_F(fescr_groups, TheOverviewShowsABoxAGroup)
{
    made(15, 35, {4, 4, 4});
    FE_gotoScreen(SCR_TOUBRACK, 0);
    ticks(1);
    open(SCR_TOUBRACK);
    EXPECT_EQ(FESCR_group_getView(), 1);
    for (const char *b : {"BOX1", "BOX2", "BOX3"})
        EXPECT_FALSE(hidden(b)) << b;
    for (const char *b : {"BOX4", "BOX5", "BOX6", "BOX7", "BOX8", "BOX9", "BOXA"})
        EXPECT_TRUE(hidden(b)) << b;
    // Two teams a row; the list and the boxes moved down by 115 - 23 x 2.
    auto *list = reinterpret_cast<FEListObject *>(object("LST1"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count, 6);
    EXPECT_FLOAT_EQ(list->common.y, 100 + 69);
    EXPECT_FLOAT_EQ(object("BOX1")->y, 98 + 69);
    EXPECT_EQ(FESCR_group_getScrollRange(), 3 / 1 / 2 - 5);
    EXPECT_TRUE(hidden("SBR1"));
}

TEST_F(fescr_groups, TheRedrawIsLockedOnceAMatchIsPlayed)
{
    ZDTM_CUP *c = made(15, 35, std::vector<int>(4, 4));
    ZDTM_COMP &comp = c->comps[0];
    comp.fixtureTotal = 1;
    comp.fixtures[0].home = team(0);
    comp.fixtures[0].away = team(1);
    open(SCR_TOUGROUP);
    EXPECT_FALSE(object("BCMN")->flags & FEOBJ_DISABLED);
    EXPECT_TRUE(object("IBAC")->flags & FEOBJ_DISABLED);

    comp.fixtures[0].flags |= 2; // played
    FE_gotoScreen(SCR_TOUBRACK, 0);
    ticks(3);
    open(SCR_TOUGROUP);
    EXPECT_TRUE(object("BCMN")->flags & FEOBJ_DISABLED);
    const std::vector<uint16_t> before(comp.stage.groups[0].teams, comp.stage.groups[0].teams + 4);
    command("BCMN");
    EXPECT_EQ(std::vector<uint16_t>(comp.stage.groups[0].teams, comp.stage.groups[0].teams + 4), before);

    // Back asks first; yes goes to the match select.
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
    ASSERT_TRUE(MSGBOX_isOpen());
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ANSWER, GROUP_BOX_QUIT, 1);
    ticks(3);
    EXPECT_EQ(current(), "matchsel");
}

// With the back button disabled, the match select button is the way back:
// it asks first, No stays and Yes goes to the match select, in both views.
TEST_F(fescr_groups, TheMatchSelectButtonAsksFirst)
{
    for (const char *screen : {SCR_TOUGROUP, SCR_TOUBRACK}) {
        SCOPED_TRACE(screen);
        made(15, 35, {4, 4, 4});
        open(screen);
        ASSERT_EQ(current(), screen);
        command("QUIT");
        ticks(2);
        ASSERT_TRUE(MSGBOX_isOpen());
        command("BTN2");
        ticks(3);
        EXPECT_EQ(current(), screen);
        command("QUIT");
        ticks(2);
        ASSERT_TRUE(MSGBOX_isOpen());
        command("BTN1");
        ticks(3);
        EXPECT_EQ(current(), "matchsel");
        EXPECT_EQ(FE_getExitCode(), 0);
    }
}

// ---------------------------------------------------------------- knockout

// A cup's group stage says so on the ticker (the knock-out size byte names
// a round not yet under way); its knock-out stage keeps its own sentence.
TEST_F(fescr_groups, TheTickerOfAGroupStageOrALeagueSaysWhichIsUnderWay)
{
    auto sentence = [](int id) {
        char16_t titles[3][FETM_TITLE_CHARS], out[256];
        FETM_getTitles(titles[0], titles[1], titles[2], 0);
        FEHELP_formatSentence(out, 256, TEXT_get(id), titles[0], nullptr);
        return std::u16string(out);
    };
    // A league (one group of six) says its league phase is under way, not
    // a knock-out round.
    const struct {
        int mode, type, stageType;
        std::vector<int> groups;
        int text;
    } cases[] = {{35, 47, TM_STAGE_GROUPS, {4, 4, 4, 4}, 7226},
                 {7, 33, TM_STAGE_GROUPS, {4, 4, 4, 4}, 7226},
                 {35, 47, TM_STAGE_TREE, {4, 4, 4, 4}, 7063},
                 {35, 47, TM_STAGE_GROUPS, {6}, 7238},
                 {8, 33, TM_STAGE_GROUPS, {6}, 7238}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.groups.size()));
        ZDTM_CUP *cup = made(c.mode, c.type, c.groups, 0, c.stageType);
        cup->request.generated[TMGEN_GROUPS] = 4;
        const char16_t *line = FEHELP_competitionStatusText();
        ASSERT_TRUE(line);
        EXPECT_EQ(std::u16string(line), sentence(c.text));
    }
}

class fescr_knock : public Cup {
protected:
    // A knockout stage of tree code `code`: every tie in use, tie g of two
    // teams with `legs` fixtures (none played).
    ZDTM_CUP *tree(int mode, int type, char code, int ties, int legs, int user)
    {
        ZDTM_CUP *c = made(mode, type, std::vector<int>((size_t)ties, 2), user, TM_STAGE_TREE);
        ZDTM_COMP &comp = c->comps[0];
        comp.stage.treeSize = (uint8_t)code;
        int f = 0;
        for (int g = 0; g < ties; g++) {
            ZDTM_GROUP &grp = comp.stage.groups[g];
            grp.active = 1;
            grp.fixtureCount = (uint16_t)legs;
            grp.fixtureBase = f;
            for (int k = 0; k < legs; k++, f++) {
                const bool swap = legs == 2 && k == 0;
                comp.fixtures[f].home = swap ? grp.teams[1] : grp.teams[0];
                comp.fixtures[f].away = swap ? grp.teams[0] : grp.teams[1];
            }
        }
        comp.fixtureTotal = f;
        return c;
    }
    static FETreeObject *treeObject() { return reinterpret_cast<FETreeObject *>(object("PLOF")); }
    static std::vector<int> columnCounts()
    {
        std::vector<int> out;
        for (const FETreeGroup *g = treeObject()->first; g; g = g->next)
            out.push_back(g->count);
        return out;
    }
};

ZDTM_SCHEDULE leg(int home, int away, int hg = -1, int ag = -1)
{
    ZDTM_SCHEDULE f{};
    f.home = (uint16_t)home;
    f.away = (uint16_t)away;
    if (hg >= 0) {
        f.homeGoals = (uint8_t)hg;
        f.awayGoals = (uint8_t)ag;
        f.flags = 2;
    }
    return f;
}

TEST(fescr_knock_legs, EachLegReadForItsHalf)
{
    struct Case {
        const char *what;
        std::vector<ZDTM_SCHEDULE> legs;
        int type;
        int a, b;
        std::vector<int32_t> sa, sb;
    };
    const Case cases[] = {
        {"one leg played", {leg(10, 20, 2, 1)}, 35, 10, 20, {2, -1, -1}, {1, -1, -1}},
        {"one leg to play", {leg(10, 20)}, 35, 10, 20, {-1, -1, -1}, {-1, -1, -1}},
        // Two legs: the first leg's home team (20) in the first half.
        {"two legs, the first played", {leg(20, 10, 3, 0), leg(10, 20)}, 35, 20, 10, {3, -1, -1}, {0, -1, -1}},
        {"two legs played", {leg(20, 10, 3, 0), leg(10, 20, 1, 1)}, 35, 20, 10, {3, 1, -1}, {0, 1, -1}},
        {"three legs", {leg(10, 20, 1, 0), leg(20, 10, 2, 2), leg(10, 20, 0, 4)}, 35, 10, 20, {1, 2, 0}, {0, 2, 4}},
        {"a bye at home", {leg(1998, 20)}, 35, 20, 1998, {-1, -1, -1}, {-1, -1, -1}},
        {"a bye away", {leg(10, 1998)}, 35, 10, 1998, {-1, -1, -1}, {-1, -1, -1}},
        {"type 20 shoot-out bit", {leg(10, 20, 0x85, 5)}, 20, 10, 20, {5, -1, -1}, {5, -1, -1}},
        {"type 12 keeps 255", {leg(10, 20, 255, 0x81)}, 12, 10, 20, {255, -1, -1}, {1, -1, -1}},
        {"other types keep the bit", {leg(10, 20, 0x85, 5)}, 35, 10, 20, {0x85, -1, -1}, {5, -1, -1}},
    };
    for (const Case &c : cases) {
        std::vector<const ZDTM_SCHEDULE *> p;
        for (const ZDTM_SCHEDULE &f : c.legs)
            p.push_back(&f);
        const KnockTie t = FESCR_knock_readTie(p.data(), (int)p.size(), c.type);
        EXPECT_EQ(t.teamA, c.a) << c.what;
        EXPECT_EQ(t.teamB, c.b) << c.what;
        EXPECT_EQ(std::vector<int32_t>(t.scoresA, t.scoresA + 3), c.sa) << c.what;
        EXPECT_EQ(std::vector<int32_t>(t.scoresB, t.scoresB + 3), c.sb) << c.what;
        EXPECT_EQ(t.legs, (int)p.size()) << c.what;
    }
    const KnockTie none = FESCR_knock_readTie(nullptr, 0, 35);
    EXPECT_EQ(none.teamA, 1998);
}

TEST(fescr_knock_legs, RoundsBySizeCode)
{
    const std::vector<std::vector<int>> want = {{1},          {2, 1},          {4, 2, 1},   {8, 4, 2, 1},
                                                {16, 8, 4, 2, 1}, {32, 16, 8, 4, 2, 1}, {12, 6, 3}};
    for (int code = 0; code <= 6; code++) {
        int ties[7] = {};
        const int n = FESCR_knock_treeRounds(code, ties);
        EXPECT_EQ(std::vector<int>(ties, ties + n), want[(size_t)code]) << code;
    }
}

TEST_F(fescr_knock, ATreeOfThirtyTwoWithTheUsersBracketInView)
{
    // 31 ties ('@', numbered round by round), the user in tie 9: the first
    // round's tenth bracket.
    tree(15, 35, '@', 31, 1, 2 * 9);
    open(SCR_TOUKNOCK);
    ASSERT_EQ(current(), "touknock");
    ASSERT_TRUE(treeObject());
    EXPECT_EQ(columnCounts(), (std::vector<int>{16, 8, 4, 2, 1}));
    int col = -1, row = -1, cols = 0, rows = 0;
    FESCR_knock_getFirst(&col, &row);
    FESCR_knock_getExtent(&cols, &rows);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(cols, 5);
    EXPECT_EQ(rows, 16);
    // The user's bracket: coloured 3, filled, in view.
    const FETreeBracket *b = treeObject()->first->first;
    for (int r = 0; r < row; r++)
        b = b->next;
    ASSERT_TRUE(b);
    EXPECT_EQ(row, 9);
    EXPECT_EQ(b->slots[0].value, team(18));
    EXPECT_EQ(std::u16string(b->slots[0].name).rfind(u"{c3}", 0), 0u);
    EXPECT_EQ(std::u16string(b->slots[1].name).rfind(u"{c0}", 0), 0u);
    EXPECT_EQ(b->slots[0].scoreCount, 1);
    const float pitch = FEOBJ_treeRowHeight(object("PLOF"));
    const float y = (float)row * pitch - treeObject()->scrollY;
    EXPECT_GE(y, 0);
    EXPECT_LT(y, object("PLOF")->height);
    EXPECT_EQ(FEOBJ_treeGetFlag(object("PLOF")), 0);
    EXPECT_EQ(FESCR_knock_getQualifierColumn(), -1);
    EXPECT_TRUE(hidden("QUA1"));

    // The arrows pan the tree.
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object("AR04"), 0);
    EXPECT_TRUE(FEOBJ_treeAnimating(0));
}

// Before the first round is over only its ties are in use: the later
// rounds' columns are there but empty, so the tree is as wide as its five
// rounds and Right bumps; once the second round's ties are drawn Right pans
// to it and Left back.
TEST_F(fescr_knock, LaterRoundsPanInOnceTheirTiesAreDrawn)
{
    ZDTM_CUP *c = tree(15, 35, '@', 31, 2, 0);
    ZDTM_COMP &comp = c->comps[0];
    for (int g = 16; g < 31; g++)
        comp.stage.groups[g].active = 0;
    open(SCR_TOUKNOCK);
    EXPECT_EQ(columnCounts(), (std::vector<int>{16, 0, 0, 0, 0}));
    int cols = 0, rows = 0;
    FESCR_knock_getExtent(&cols, &rows);
    EXPECT_EQ(cols, 5);
    const float pitch = FEOBJ_treeColumnWidth(object("PLOF"));
    EXPECT_GT(cols * pitch, (float)object("PLOF")->width) << "wider than the view";
    const float x0 = treeObject()->scrollX;
    auto arrow = [&](const char *id) {
        game::played.clear();
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object(id), 0);
        globalTick();
        const bool moved = FEOBJ_treeAnimating(0);
        TIMER_testAdvance(21);
        ticks(2);
        return moved;
    };
    EXPECT_FALSE(arrow("AR04"));
    EXPECT_EQ(game::played, (std::vector<int>{6}));
    EXPECT_EQ(treeObject()->scrollX, x0);

    for (int g = 16; g < 24; g++)
        comp.stage.groups[g].active = 1;
    open(SCR_TOUFKNOC);
    EXPECT_EQ(columnCounts(), (std::vector<int>{16, 8, 0, 0, 0}));
    const float x1 = treeObject()->scrollX;
    EXPECT_TRUE(arrow("AR04"));
    EXPECT_EQ(game::played, (std::vector<int>{4}));
    EXPECT_EQ(treeObject()->scrollX, x1 + pitch);
    EXPECT_TRUE(arrow("AR03"));
    EXPECT_EQ(treeObject()->scrollX, x1);
}

TEST_F(fescr_knock, TwelveSixThreeAByeAndTheChampion)
{
    ZDTM_CUP *c = tree(15, 35, 'D', 21, 2, 0);
    // Tie 0 (slot 0) a bye: its legs against the placeholder.
    ZDTM_COMP &comp = c->comps[0];
    comp.fixtures[0].home = 1998;
    comp.fixtures[1].away = 1998;
    comp.finished = 1;
    open(SCR_TOUFKNOC);
    EXPECT_EQ(columnCounts(), (std::vector<int>{12, 6, 3, 1}));
    const FETreeBracket *bye = treeObject()->first->first;
    EXPECT_EQ(bye->slots[0].scoreCount, 0);
    EXPECT_EQ(bye->slots[1].scoreCount, 0);
    // Two legs: the placeholder, home in the first leg, in the first half.
    EXPECT_EQ(std::u16string(bye->slots[0].name), u" ");
    EXPECT_EQ(std::u16string(bye->slots[1].name).rfind(u"{c3}", 0), 0u);
    const FETreeBracket *two = bye->next;
    EXPECT_EQ(two->slots[0].scoreCount, 2);
    // The champion's bracket and the tree's flag.
    const FETreeGroup *last = treeObject()->first;
    while (last->next)
        last = last->next;
    ASSERT_EQ(last->count, 1);
    EXPECT_EQ(last->first->slots[0].flags, (uint32_t)FETREE_FLAG_END);
    EXPECT_EQ(FEOBJ_treeGetFlag(object("PLOF")), 1);
}

// The champion's emblem by competition: a custom cup (47) shows the cup's,
// not the under-22s'.
TEST_F(fescr_knock, TheChampionsEmblemFollowsTheCompetition)
{
    const struct {
        int type;
        const char *shape;
    } cases[] = {{47, "COPP"}, {33, "COPP"}, {35, "WCUP"}, {36, "EURO"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        tree(35, c.type, '=', 3, 1, 0)->comps[0].finished = 1;
        open(SCR_TOUFKNOC);
        EXPECT_EQ(treeObject()->endId2, FEUTIL_strToId(c.shape));
        EXPECT_TRUE(treeObject()->end2) << "the tree's shape file holds it";
    }
}

} // namespace
