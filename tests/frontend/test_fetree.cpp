// Tournament tree: brackets, end boxes, scores, colour prefixes, scroll
// limits and the eased scroll that ends after 20 timer ticks.
#include "textfixture.h"

#include "frontend/framework/fescreen.h"
#include "frontend/widgets/fetree.h"
#include "pc/timer.h"

#include <string>
#include <vector>

using textfix::Fixture;

namespace {

// Keeps the low byte of each character, enough for the plain ASCII names used here. A null pointer
// gives an empty string, so an op without text can be compared too.
std::string narrow(const char16_t *s)
{
    std::string out;
    while (s && *s)
        out += (char)*s++;
    return out;
}

class Tree : public Fixture {
protected:
    FEObject *tree = nullptr;
    void SetUp() override
    {
        // Switched on before the fixture builds anything and off again only after its teardown, so
        // the objects never see the real timer.
        TIMER_testMode(1);
        registrars.push_back(FEOBJ_treeRegister);
        Fixture::SetUp();
        LayoutObject r{};
        r.x = 20;
        r.y = 40;
        r.width = 400;
        r.height = 200;
        r.clipW = 640;
        r.clipH = 480;
        tree = build(FEOBJ_tree, r, "TREE");
        ASSERT_TRUE(tree);
        quiet();
    }
    void TearDown() override
    {
        Fixture::TearDown();
        TIMER_testMode(0);
    }
    FETreeObject *t() { return reinterpret_cast<FETreeObject *>(tree); }
    // A group of n brackets named after their group and row.
    FETreeGroup *group(int n, char tag)
    {
        FETreeGroup *g = FEOBJ_treeAddGroup(tree);
        for (int i = 0; i < n; i++) {
            FETreeBracket *b = FEOBJ_treeAddBracket(g);
            const char16_t a[] = {(char16_t)tag, (char16_t)('0' + i), u'a', 0};
            const char16_t h[] = {(char16_t)tag, (char16_t)('0' + i), u'b', 0};
            FEOBJ_treeSetTeamA(b, a, nullptr, 0, i);
            FEOBJ_treeSetTeamB(b, h, nullptr, 0, i);
        }
        return g;
    }
    std::vector<FETreeOp> ops()
    {
        std::vector<FETreeOp> out(FETREE_MAX_OPS);
        // The buffer is made as large as a draw list can get and then cut to the number of ops
        // returned, so the tests never read unused entries.
        out.resize((size_t)FEOBJ_treeDrawOps(tree, out.data(), (int)out.size()));
        return out;
    }
    // Advances the timer by n and then sends a single object tick. A scroll must therefore work
    // from elapsed time; counting the messages would make tick(10) move it one step.
    void tick(int n)
    {
        TIMER_testAdvance(n);
        FEOBJ_send(tree, FEMSG_OBJTICK, 0, 0);
    }
};

TEST_F(Tree, DefaultsAndAccessors)
{
    EXPECT_EQ(t()->cellW, 128.0f);
    EXPECT_EQ(t()->cellH, 24.0f) << "an unset width gives 128 x 24";
    EXPECT_EQ(FEOBJ_treeColumnWidth(tree), 192.0f);
    EXPECT_EQ(FEOBJ_treeRowHeight(tree), 40.0f);
    EXPECT_EQ(t()->teamColour, 3);
    EXPECT_EQ(t()->viewW, 640.0f);

    FETreeGroup *g = FEOBJ_treeAddGroup(tree);
    FETreeBracket *b = FEOBJ_treeAddBracket(g);
    ASSERT_TRUE(b);
    std::u16string longName(80, u'x');
    const int32_t scores[3] = {1, 2, 3};
    FEOBJ_treeSetTeamA(b, longName.c_str(), scores, 0x2, 7);
    // A name holds 63 characters, so the rest of the 80 is cut.
    EXPECT_EQ(narrow(b->slots[0].name).size(), 63u);
    EXPECT_EQ(b->slots[0].flags, 2u);
    EXPECT_EQ(b->slots[0].value, 7);
    // 0x8 lacks bit 1, and the slot ends up with 3 while the 0x8 itself is not stored. The 0x2
    // given to team A has the bit and is stored as it is.
    FEOBJ_treeSetTeamB(b, u"B", nullptr, 0x8, 0);
    EXPECT_EQ(b->slots[1].flags, 3u) << "flags without bit 1 OR 3";
    EXPECT_EQ(b->slots[1].scores[0], 0) << "no scores given: kept";
    FEOBJ_treeSetScoreCount(&b->slots[0], 9);
    // A slot has three scores, so a count of 9 is limited to 3 and later reads stay inside the
    // array.
    EXPECT_EQ(b->slots[0].scoreCount, 3);
    EXPECT_EQ(t()->groupCount, 1);
    EXPECT_EQ(g->count, 1);
    // Null arguments do nothing.
    EXPECT_EQ(FEOBJ_treeAddBracket(nullptr), nullptr);
    EXPECT_EQ(FEOBJ_treeAddGroup(nullptr), nullptr);
    FEOBJ_treeSetTeamA(nullptr, u"x", scores, 1, 1);
    FEOBJ_treeSetScoreCount(nullptr, 1);

    FEOBJ_treeSetFlag(tree, 1);
    FEOBJ_treeSetExtent(tree, 3, 2);
    // Three columns plus one at a pitch of 192 give 768.
    EXPECT_EQ(t()->viewW, 4 * 192.0f) << "one column more with the flag";
    // Two rows need only 2 * 40 = 80, so the minimum of 152 for the end boxes applies.
    EXPECT_EQ(t()->viewH, 24 + 64 + 64.0f) << "at least the end boxes' height";
}

TEST_F(Tree, EndBracketScoresAndColourPrefix)
{
    FETreeGroup *g = FEOBJ_treeAddGroup(tree);
    FETreeBracket *end = FEOBJ_treeAddBracket(g);
    FEOBJ_treeSetTeamA(end, u"{c5xWinners", nullptr, 0, 0);
    // Written after the setter, which sets the slot's flags itself and could change this one.
    end->slots[0].flags = FETREE_FLAG_END;
    FETreeBracket *b = FEOBJ_treeAddBracket(g);
    // A score of -1 is drawn as a dash and a hidden one not at all, so A shows "-" and "4". B's
    // count of 2 leaves out its third score, and with the second hidden only "2" remains.
    const int32_t a[3] = {-1, 4, FETREE_SCORE_HIDDEN}, h[3] = {2, FETREE_SCORE_HIDDEN, 1};
    FEOBJ_treeSetTeamA(b, u"{c5xRavens", a, 0, 0);
    FEOBJ_treeSetTeamB(b, u"Kestrels", h, 1, 0);
    FEOBJ_treeSetScoreCount(&b->slots[0], 3);
    FEOBJ_treeSetScoreCount(&b->slots[1], 2);

    const std::vector<FETreeOp> d = ops();
    std::vector<uint32_t> rects;
    std::vector<std::string> texts;
    std::vector<uint32_t> colours;
    int frames = 0, fill = -1, kestrels = -1;
    for (const FETreeOp &op : d) {
        if (op.kind == FETREE_OP_RECT) {
            rects.push_back(op.colour);
            // The op's index comes from its address, so the loop has to take references into d.
            // Later rectangles overwrite fill, which leaves the highlight's, the last of the
            // three.
            fill = (int)(&op - d.data());
        }
        if (op.kind == FETREE_OP_TEXT && narrow(op.text) == "Kestrels")
            kestrels = (int)(&op - d.data());
        if (op.kind == FETREE_OP_FRAME)
            frames++;
        if (op.kind == FETREE_OP_TEXT) {
            texts.push_back(narrow(op.text));
            colours.push_back(op.colour);
        }
    }
    // The end bracket: two end boxes and the first slot's name in colour 0;
    // the other: an outlined box for A; the highlighted B filled in gold
    // under its outline, before its name and scores, which stay readable on
    // it (a black fill hid the black scores).
    EXPECT_EQ(rects, (std::vector<uint32_t>{0xFFC0C000u, 0xFF0000C0u, 0xFFFAB700u}));
    EXPECT_EQ(frames, 2);
    EXPECT_LT(fill, kestrels);
    EXPECT_EQ(texts, (std::vector<std::string>{"Winners", "Ravens", "-", "4", "Kestrels", "2"}));
    // The prefix {c5x is removed from the text and sets colour 5 for Ravens, while the end box
    // draws Winners in 0 despite the same prefix. Kestrels has no prefix and gets the default team
    // colour 3.
    EXPECT_EQ(colours, (std::vector<uint32_t>{0, 5, 0, 0, 3, 0}));

    // Score columns at q/4, then q/2 apart, each text centred on its column.
    std::vector<float> centres;
    // Both texts belong to A, whose scores share one row. Their centres are compared because the
    // left edges depend on each text's width.
    for (const FETreeOp &op : d)
        if (op.kind == FETREE_OP_TEXT && (narrow(op.text) == "-" || narrow(op.text) == "4"))
            centres.push_back(op.x + op.w / 2);
    ASSERT_EQ(centres.size(), 2u);
    EXPECT_FLOAT_EQ(centres[1] - centres[0], t()->scoreWidth / 2);
    FEOBJ_send(tree, FEMSG_OBJDRAW, 0, 0);
}

// The extent allows two columns, so it is the missing brackets in the second group that stop the
// scroll to the right. Both refusals give sound 6 and start no animation.
TEST_F(Tree, RightIsRefusedWhileTheSecondGroupIsEmpty)
{
    group(4, 'A');
    FEOBJ_treeAddGroup(tree);
    FEOBJ_treeSetFlag(tree, 1);
    FEOBJ_treeSetExtent(tree, 2, 4);
    FEOBJ_send(tree, FETREE_MSG_SCROLL, 0, 0x10000000);
    EXPECT_EQ(takeSound(), 6);
    EXPECT_FALSE(FEOBJ_treeAnimating(0));
    EXPECT_EQ(t()->scrollX, 0.0f);
    FEOBJ_send(tree, FETREE_MSG_SCROLL, 0, 0x20000000);
    EXPECT_EQ(takeSound(), 6) << "left at 0";
}

TEST_F(Tree, EasedScrollEndsAtTick20WhateverTheDistance)
{
    group(4, 'A');
    group(2, 'B');
    group(1, 'C');
    FEOBJ_treeSetFlag(tree, 1);
    FEOBJ_treeSetExtent(tree, 3, 4);
    // Settles y within its limits first, so that a change seen later could only come from the
    // horizontal scroll.
    FEOBJ_send(tree, FETREE_MSG_SETY, 0, 0);
    const float y0 = t()->scrollY;
    FEOBJ_send(tree, FETREE_MSG_SCROLL, 0, 0x10000000);
    EXPECT_EQ(takeSound(), 4);
    EXPECT_TRUE(FEOBJ_treeAnimating(0));
    FEOBJ_send(tree, FETREE_MSG_SCROLL, 0, 0x10000000);
    // The -1 also shows that takeSound uses a sound up: the 4 read before is not returned again.
    EXPECT_EQ(takeSound(), -1) << "a running axis ignores requests";
    tick(10);
    EXPECT_GT(t()->scrollX, 0.0f);
    EXPECT_LT(t()->scrollX, 192.0f);
    tick(10);
    EXPECT_EQ(t()->scrollX, 192.0f);
    // The position is exact at tick 20, and the axis is checked for being idle after one tick
    // more.
    tick(1);
    EXPECT_FALSE(FEOBJ_treeAnimating(0));
    EXPECT_EQ(t()->scrollX, 192.0f);
    EXPECT_EQ(t()->scrollY, y0) << "both columns fit the object: y stays centred";
    EXPECT_FALSE(FEOBJ_treeAnimating(1));

    // Two columns back at once: the same 20 ticks.
    FEOBJ_send(tree, FETREE_MSG_MOVEX, 0, -384);
    tick(19);
    EXPECT_GT(t()->scrollX, 0.0f);
    tick(1);
    EXPECT_EQ(t()->scrollX, 0.0f) << "clamped to 0 and reached at tick 20";
}

TEST_F(Tree, ShortColumnIsCentredAndDoesNotScroll)
{
    group(2, 'A');
    FEOBJ_treeSetExtent(tree, 1, 2);
    // Two rows take 80 of the object's 200, so there is nothing to scroll. Far too large values in
    // both directions must give the same centred y.
    FEOBJ_send(tree, FETREE_MSG_SETY, 0, 500);
    const float y = t()->scrollY;
    FEOBJ_send(tree, FETREE_MSG_SETY, 0, -500);
    EXPECT_EQ(t()->scrollY, y);
    FEOBJ_send(tree, FETREE_MSG_MOVEY, 0, 40);
    EXPECT_EQ(takeSound(), 6);
    EXPECT_EQ(t()->scrollY, y);
    // The two brackets sit in the middle of the object, one row pitch apart.
    std::vector<float> ys;
    for (const FETreeOp &op : ops())
        if (op.kind == FETREE_OP_FRAME)
            ys.push_back(op.y);
    // Each bracket has one frame for each team, so ys[0] and ys[2] are the upper boxes of
    // neighbouring brackets.
    ASSERT_EQ(ys.size(), 4u);
    // The space below is measured from the lower edge of the last box, cellH / 2 - 2 = 10 under
    // its y. The two gaps may differ by up to one row pitch.
    const float top = ys[0] - tree->y, bottom = tree->y + tree->height - (ys[3] + t()->cellH / 2 - 2);
    EXPECT_NEAR(top, bottom, 40.0f);
    EXPECT_EQ(ys[2] - ys[0], 40.0f);

    // A tall column scrolls within its content.
    FEOBJ_send(tree, FEMSG_INIT, 0, 0);
    group(12, 'B');
    FEOBJ_treeSetExtent(tree, 1, 12);
    FEOBJ_send(tree, FETREE_MSG_SETY, 0, -1000);
    const float top2 = t()->scrollY;
    FEOBJ_send(tree, FETREE_MSG_SETY, 0, 1000);
    // Both requests go past the limits and are cut, so their difference is the whole scroll range:
    // 480 of content less 200 visible, 280.
    EXPECT_EQ(t()->scrollY - top2, 12 * 40.0f - 200.0f);
}

} // namespace
