// Navigation table moves and focus.
#include "harness.h"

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
    start(0, {{"menu", {{"FROM", 50, 200, 100, 20, ALL}, {"FARA", 300, 0, 100, 20, ALL},
                        {"NEAR", 300, 200, 100, 20, ALL}}}});
    focusOn("FROM");
    EXPECT_EQ(move(FE_KEY_RIGHT), "FARA"); // the distance across plays no part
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
    EXPECT_EQ(focusId(), "none");
    EXPECT_EQ(FE_getPointerInput(), 1);
}

// The pointer leaves every object (no focus); the next key is not lost: it
// acts on the object last focused, or, when that one is disabled, on the
// screen's first focus. A click on nothing leaves the focus as it is.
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
        {"Down from the first focus", true, FE_KEY_DOWN, "BTN1"}, // BTN3, wrapping
        {"a pointer button on nothing", false, FE_KEY_BUTTONS & 0x40000000u, "none"},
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
        ASSERT_EQ(focusId(), "none") << c.what;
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
    focusOn("BTN1"); // the first focus after a push is not recorded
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
