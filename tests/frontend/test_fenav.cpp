// Navigation table moves and focus.
#include "harness.h"

#include "frontend/feres.h"

using namespace harness;

namespace {

constexpr uint32_t UD = FE_KEY_UP | FE_KEY_DOWN;
constexpr uint32_t ALL = FE_KEY_DIRECTIONS;

using Nav = Fixture;

void focusOn(const char *id)
{
    FEScreen *s = FE_getCurrentScreen();
    FEOBJ_send(FEOBJ_find(s, FEUTIL_strToId(id)), FEMSG_SELECT, (intptr_t)s, 0);
}

std::string move(uint32_t key)
{
    FE_navigate(FE_getCurrentScreen(), key);
    FEObject *f = FE_getFocus();
    return f ? idText(f->id) : "none";
}

TEST_F(Nav, ColumnWrapsVertically)
{
    // Centres at y = 100, 200, 300.
    start(0, {{"menu", {{"TOP1", 50, 90, 100, 20, UD}, {"MID1", 50, 190, 100, 20, UD}, {"BOT1", 50, 290, 100, 20, UD}}}});
    focusOn("MID1");
    EXPECT_EQ(move(FE_KEY_DOWN), "BOT1");
    EXPECT_EQ(move(FE_KEY_DOWN), "TOP1");
    EXPECT_EQ(move(FE_KEY_UP), "BOT1");
    EXPECT_EQ(move(FE_KEY_UP), "MID1");
    EXPECT_EQ(FE_getNavTab()->count, 3);
    EXPECT_EQ(object("TOP1")->navFlags & 0x40000, 0x40000u);
    EXPECT_EQ(FE_getNavTab()->lastIndex, 1);
}

TEST_F(Nav, NoWrapWithoutBothDirections)
{
    start(0, {{"menu", {{"TOP1", 50, 90, 100, 20, UD}, {"BOT1", 50, 290, 100, 20, FE_KEY_DOWN}}}});
    focusOn("BOT1");
    EXPECT_EQ(FE_navigate(FE_getCurrentScreen(), FE_KEY_DOWN), 0);
    EXPECT_EQ(focusId(), "BOT1");
}

TEST_F(Nav, OnlyAllowedDirectionsMove)
{
    start(0, {{"menu", {{"LEFT", 50, 100, 100, 20, FE_KEY_RIGHT}, {"RGHT", 300, 100, 100, 20, ALL},
                        {"BELO", 50, 300, 100, 20, ALL}}}});
    focusOn("LEFT");
    EXPECT_EQ(FE_navigate(FE_getCurrentScreen(), FE_KEY_DOWN), 0);
    EXPECT_EQ(FE_navigate(FE_getCurrentScreen(), FE_KEY_UP), 0);
    EXPECT_EQ(FE_navigate(FE_getCurrentScreen(), 0x40000), 0);
    EXPECT_EQ(move(FE_KEY_RIGHT | FE_KEY_DOWN), "RGHT"); // right is tried first
}

TEST_F(Nav, EqualDistanceGoesToTheFirstListed)
{
    // Both beside FROM, at the same distance along the move.
    start(0, {{"menu", {{"FROM", 50, 200, 100, 20, ALL}, {"FARA", 300, 195, 100, 20, ALL},
                        {"NEAR", 300, 205, 100, 20, ALL}}}});
    focusOn("FROM");
    EXPECT_EQ(move(FE_KEY_RIGHT), "FARA"); // the distance across plays no part
}

TEST_F(Nav, TheOwnRowOrColumnComesFirst)
{
    // A bar at the foot (BAR1, BAR2) under a column (COL1) beside a wide row
    // (WIDE) that stands nearer along either move.
    start(0, {{"menu", {{"WIDE", 40, 300, 300, 20, ALL}, {"COL1", 420, 100, 100, 20, ALL},
                        {"BAR1", 360, 420, 40, 40, ALL}, {"BAR2", 460, 420, 40, 40, ALL}}}});
    focusOn("BAR2");
    EXPECT_EQ(move(FE_KEY_LEFT), "BAR1"); // not WIDE, nearer sideways
    focusOn("BAR2");
    EXPECT_EQ(move(FE_KEY_UP), "COL1"); // not WIDE, nearer upwards
    // Nothing in its own row: the nearest along the move, whatever its row.
    EXPECT_EQ(move(FE_KEY_LEFT), "BAR1");
}

TEST_F(Nav, GroupsHiddenAndDisabledEntries)
{
    const uint32_t groupA = FEUTIL_strToId("GRP1"), groupB = FEUTIL_strToId("GRP2");
    start(0, {{"menu",
               {{"FROM", 50, 100, 100, 20, ALL, FEOBJ_SELECTABLE, groupA},
                {"OTHR", 200, 100, 100, 20, ALL, FEOBJ_SELECTABLE, groupB},
                {"HIDN", 300, 100, 100, 20, ALL, FEOBJ_SELECTABLE | FEOBJ_HIDDEN, groupA},
                {"DISA", 400, 100, 100, 20, ALL, FEOBJ_SELECTABLE | FEOBJ_DISABLED, groupA},
                {"OFFT", 500, 100, 100, 20, ALL, FEOBJ_SELECTABLE, groupA},
                {"LAST", 600, 100, 100, 20, ALL, FEOBJ_SELECTABLE, groupA},
                {"PICT", 150, 100, 10, 20, ALL, FEOBJ_SELECTABLE, groupA, FEOBJ_TYPE_PICTURE}}}});
    EXPECT_EQ(FE_getNavTab()->count, 6); // the picture is not listed
    EXPECT_EQ(FE_setNavEnable(FEUTIL_strToId("OFFT"), 0), 4);
    EXPECT_EQ(FE_setNavEnable(FEUTIL_strToId("NONE"), 0), 6);
    focusOn("FROM");
    EXPECT_EQ(move(FE_KEY_RIGHT), "LAST");
    // The global group object records its current member.
    auto *group = reinterpret_cast<FEGroupObject *>(FEOBJ_find(FE_getGlobalScreen(), groupA));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->member, object("LAST"));
}

TEST_F(Nav, PointerFocusAndLock)
{
    start(0, {{"menu", {{"BTN1", 100, 100, 80, 20}, {"BTN2", 100, 200, 80, 20}}}});
    feed({.x = 180, .y = 120}); // inclusive bounds
    FE_update();
    EXPECT_EQ(focusId(), "BTN1");
    FE_lockFocus();
    feed({.x = 110, .y = 210});
    FE_update();
    EXPECT_EQ(focusId(), "BTN1");
    FE_unlockFocus();
    feed({.x = 111, .y = 210});
    FE_update();
    EXPECT_EQ(focusId(), "BTN2");
    feed({.x = 5, .y = 5});
    FE_update();
    EXPECT_EQ(focusId(), "BTN2"); // the pointer over nothing leaves the focus as it was
    EXPECT_EQ(FE_getPointerInput(), 1);
}

// The pointer leaves every object: the focus stays where it was, so the next
// key acts on it, and moves on from its place even when it has been
// disabled since. A click on nothing leaves the focus as it is.
TEST_F(Nav, AKeyAfterThePointerLeftActsOnTheLastFocus)
{
    struct Case {
        const char *what;
        bool disableLast;
        uint32_t key;
        const char *want;
    };
    const Case cases[] = {
        {"Down from the last focused", false, FE_KEY_DOWN, "BTN3"},
        {"Down from a focus disabled since", true, FE_KEY_DOWN, "BTN3"},
        {"a pointer button on nothing", false, FE_KEY_BUTTONS & 0x40000000u, "BTN2"},
    };
    for (const Case &c : cases) {
        start(0, {{"menu", {{"BTN1", 100, 100, 80, 20, UD}, {"BTN2", 100, 200, 80, 20, UD},
                            {"BTN3", 100, 300, 80, 20, UD}}}});
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_SETDEFAULTFOCUS, 0, (intptr_t)FEUTIL_strToId("BTN3"));
        feed({.x = 120, .y = 210});
        FE_update();
        ASSERT_EQ(focusId(), "BTN2") << c.what;
        feed({.x = 5, .y = 5});
        FE_update();
        ASSERT_EQ(focusId(), "BTN2") << c.what; // the focus stays where it was
        if (c.disableLast)
            object("BTN2")->flags |= FEOBJ_DISABLED;
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_KEYDOWN, 0, (intptr_t)c.key);
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_KEYUP, 0, (intptr_t)c.key);
        EXPECT_EQ(focusId(), c.want) << c.what;
        FE_purgeCore();
    }
}

TEST_F(Nav, FocusMemory)
{
    start(0, {{"menu", {{"BTN1", 100, 100, 80, 20, UD}, {"BTN2", 100, 200, 80, 20, UD}}}});
    // A page naming no first focus opens on its first object: the first
    // focus after a push, not recorded.
    EXPECT_EQ(focusId(), "BTN1");
    EXPECT_EQ(FE_getFocusMemory("matchsel"), 0u);
    focusOn("BTN2");
    EXPECT_EQ(FE_getFocusMemory("matchsel"), FEUTIL_strToId("BTN2"));
    move(FE_KEY_UP);
    EXPECT_EQ(FE_getFocusMemory("matchsel"), FEUTIL_strToId("BTN1"));
    FE_clearFocusMemory("MATCHSEL"); // names are compared exactly
    EXPECT_EQ(FE_getFocusMemory("matchsel"), FEUTIL_strToId("BTN1"));
    FE_clearFocusMemory("matchsel");
    EXPECT_EQ(FE_getFocusMemory("matchsel"), 0u);
}

} // namespace

namespace {

// Gives o one action row: the release of key selects the object target.
void link(FEObject *o, uint32_t key, const char *target)
{
    o->actions = static_cast<FEAction *>(FERES_alloc((int)sizeof(FEAction), "MESSAGES"));
    ASSERT_NE(o->actions, nullptr);
    o->actions[0] = FEAction{-1, -1, FEMSG_RELEASE, key, FEUTIL_strToId(target), FEMSG_SELECT, 0, 0};
    o->actionCount = o->actionCount2 = 1;
}

} // namespace

// A key that moved the focus is spent: the object it reached does not hear
// its release too (Up onto a chooser would turn it). A direction the nav
// word leaves out, or one the search finds nothing for, reaches the focused
// object, whose release rows may send the focus on (a navigation link).
TEST_F(Nav, AMoveSpendsTheKeyAndLinksTakeTheDirectionsLeftOut)
{
    constexpr uint32_t DOWN = FE_KEY_DOWN | 0x1000000u; // as the pads report a direction
    start(0, {{"menu", {{"LFT1", 50, 100, 100, 20, UD}, {"LFT2", 50, 200, 100, 20, UD},
                        {"RGT1", 300, 100, 100, 20, FE_KEY_UP}, {"RGT2", 300, 200, 100, 20, UD}}}});
    link(object("LFT2"), DOWN, "RGT1"); // never heard: LFT2's Down is searched
    link(object("RGT1"), DOWN, "RGT2");
    focusOn("LFT1");
    log.clear();
    FE_handleKeyUp(FE_getCurrentScreen(), DOWN);
    EXPECT_EQ(focusId(), "LFT2");
    EXPECT_TRUE(logOf("LFT2:265").empty());
    // By the search, Down from RGT1 would be LFT2 (as near, listed first).
    focusOn("RGT1");
    FE_handleKeyUp(FE_getCurrentScreen(), DOWN);
    EXPECT_EQ(focusId(), "RGT2");
}

// A box pushed over a page navigates among its own objects: the page below
// takes no focus from the keys while the box is up, and has its table back
// when the box goes.
TEST_F(Nav, ABoxKeepsTheFocus)
{
    start(0, {{"page", {{"PAG1", 100, 100, 100, 20, ALL}, {"PAG2", 100, 400, 100, 20, ALL}}},
              {"box", {{"BTN1", 100, 300, 100, 20, ALL}, {"BTN2", 300, 300, 100, 20, ALL}}}});
    focusOn("PAG1");
    FE_gotoScreen("box", 1);
    FE_update();
    ASSERT_STREQ(FE_getCurrentScreen()->name, "box");
    focusOn("BTN2");
    EXPECT_EQ(move(FE_KEY_UP), "BTN2");
    EXPECT_EQ(move(FE_KEY_DOWN), "BTN2");
    EXPECT_EQ(move(FE_KEY_LEFT), "BTN1");
    FE_gotoScreen(nullptr, 1);
    FE_update();
    ASSERT_STREQ(FE_getCurrentScreen()->name, "page");
    focusOn("PAG1");
    EXPECT_EQ(move(FE_KEY_DOWN), "PAG2");
}
