// The simple widgets driven through their procedures: buttons, animated
// buttons and pictures, bars, toggles, fading texts, groups and the type
// registry's order; built from a fixture layout on the null driver.
#include "frontend/fer.h"
#include "frontend/feres.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/layman.h"
#include "frontend/framework/texmgr.h"
#include "frontend/prim.h"
#include "frontend/render/femovie.h"
#include "frontend/widgets/fesimple.h"

#include "../nulldriver.h"
#include "../tempdir.h"
#include "cmn/asyncfile.h"
#include "cmn/config.h"
#include "cmn/filesys.h"
#include "harness.h"
#include "pc/file.h"
#include "widgetfixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace {

// The tests drive widgets by sending them messages, then compare their fields, the screen messages
// their action rows send, or the quads left on the null driver's record. Simple brings up the
// front end itself for one layout: types and screen resources come first, then the objects, their
// index, the INIT messages and the textures, and TearDown takes it all down again. Tests find
// objects by their text id and may write flags or sizes straight into them. Groups starts whole
// screens through the shared harness instead, because a group outlives the screens that hold its
// members.
const std::string fixtures = std::string(KAVO_BUILD_DIR) + "/fixtures/frontend/";

// The wid2 layout built as a screen is: objects made, indexed, initialised
// and their art bound.
class Simple : public ::testing::Test {
protected:
    // Handed to CONFIG_init as its memory, 65536 bytes. It is a member so that it lives until the
    // CONFIG_shutdown in TearDown.
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 16);
    // The working directory on entry, put back by TearDown so that one test's file system set-up
    // does not move the next test.
    char cwd[FILE_DIRECTORYSIZE];
    FEScreen screen{};
    std::vector<std::string> calls; // screen messages from action rows

    // screenProc is a plain function pointer without a fixture argument, so it reaches the running
    // test through this. SetUp sets it before any object can send a message.
    static Simple *current;
    // Messages 300 to 309 are written down as "message:object id:p2", such as "300:BUT1:7", and go
    // no further. p1 is taken as the sending object, and a null one is written with id 0. The
    // other messages keep their default handling.
    static intptr_t screenProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
    {
        if (message >= 300 && message < 310) {
            const auto *o = reinterpret_cast<const FEObject *>(p1);
            current->calls.push_back(std::to_string(message) + ":" + harness::idText(o ? o->id : 0) + ":" +
                                     std::to_string(p2));
            return 0;
        }
        return FE_defaultScreenProc(s, message, p1, p2);
    }

    void SetUp() override
    {
        current = this;
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(200, configBlock.data(), (int)configBlock.size()), 1);
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        KARVEN_setscreensize(640, 480, 32);
        CLIP_setviewport(0, 0, 640, 480, 1.0f, 1.0f / 65535);
        TEXPAGE_init(16, 64); // the screen's art pages, which the shapes draw from
        PRIM_init();
        // Read before FILESYS_init, so it holds the directory the test was started in whatever the
        // file system does later.
        FILESYS_getdirectory(cwd);
        ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
        ASYNCFILE_init(8, 0);
        FER_init();
        FERES_init(0, "", ("!" + fixtures + "feart\\").c_str(), "");
        FERES_initTemp(2 << 20);
        TEXMGR_init(700);
        FEMOVIE_init();
        FEOBJ_initTypes(FEOBJ_TYPE_ROWS);
        // With no table given, the widget types are still registered, as the registry test below
        // checks. Groups passes a table of its own here.
        FEOBJ_setRegistrars(nullptr, 0);
        FEOBJ_registerTypes();
        FE_registerScreen("wid2", nullptr, 19);
        FERES_pushScreen("wid2");
        FERES_loadScreen("wid2");
        std::strcpy(screen.name, "wid2");
        // Set before the objects are built, so that whatever their action rows send is caught from
        // the start.
        screen.proc = screenProc;
        FEOBJ_buildScreenObjects("wid2", &screen);
        // The index covers the objects just built, so it comes after them and before INIT; the
        // tests then look objects up by id.
        FEOBJ_buildIndex(&screen);
        for (FEObject *o = screen.first; o; o = o->next)
            FEOBJ_send(o, FEMSG_INIT, 0, 0);
        // Comes after the INIT messages because the widgets bind their art there, and before any
        // test draws.
        TEXMGR_loadAll();
        // The result is dropped on purpose: taking the record empties it, so set-up leaves no
        // draws behind.
        nullRecord();
    }
    void TearDown() override
    {
        for (FEObject *o = screen.first; o;) {
            // Read before the release, after which o must not be touched.
            FEObject *next = o->next;
            // DESTROY goes first, while the object still exists, so that the widget can let go of
            // what it holds.
            FEOBJ_send(o, FEMSG_DESTROY, 0, 0);
            FEOBJ_release(o);
            o = next;
        }
        FEOBJ_freeIndex(&screen);
        FERES_popScreen();
        FE_unregisterLastScreen();
        FEOBJ_purgeTypes();
        FEMOVIE_purge();
        LAYMAN_free();
        TEXMGR_purge();
        FERES_setLoadHook(1, nullptr); // the next FERES_init puts the default back
        FERES_purge();
        FER_purge();
        ASYNCFILE_shutdown();
        FILESYS_shutdown();
        FILESYS_setdirectory(cwd);
        TEXPAGE_purge();
        KARVEN_setdriver(nullptr);
        CONFIG_shutdown();
    }
    FEObject *find(const char *id) { return FEOBJ_find(&screen, FEUTIL_strToId(id)); }
    // The cast works because a widget's struct begins with its common FEObject. Nothing checks the
    // type, so the caller must name the struct that fits the id. A missing object comes back null,
    // which is why tests assert on the pointer first.
    template <typename T> T *as(const char *id) { return reinterpret_cast<T *>(find(id)); }
    static uint32_t id(const char *text) { return FEUTIL_strToId(text); }
    // What an object draws, on the null driver's record.
    std::vector<NullDraw> draw(const char *id)
    {
        // Empties the record, so that what is returned comes from this one message alone.
        nullRecord();
        FEOBJ_send(find(id), FEMSG_OBJDRAW, 0, 0);
        return nullDraws(nullRecord());
    }
    // Left edges and widths of drawn quads.
    static std::vector<std::pair<float, float>> quads(const std::vector<NullDraw> &draws)
    {
        // Draws without exactly four vertices are left out. The width is vertex 2's x less vertex
        // 0's, so the two must be opposite corners, with vertex 2 on the right: x of 100 and 104
        // gives {100, 4}.
        std::vector<std::pair<float, float>> out;
        for (const NullDraw &d : draws)
            if (d.vertices.size() == 4)
                out.emplace_back(d.vertices[0].x, d.vertices[2].x - d.vertices[0].x);
        return out;
    }
};
Simple *Simple::current;

TEST_F(Simple, RegistryRowsFollowTheRegistrarsOrder)
{
    // The registrars of the widgets not built yet register nothing; the rows
    // that are there keep the registry's order.
    const int order[] = {2, 15, 4, 12, 13, 28, 1, 23, 20, 0, 5, 8, 7, 9, 6, 19, 17, 18, 22, 10, 14, 29, 24, 25, 27, 26, 3, 21};
    // Below any valid row, so that row 0 passes as the first one found. Types without a row leave
    // it alone, and the strict comparison also catches two types sharing a row.
    int last = -1;
    for (int type : order) {
        const int row = FEOBJ_findTypeRow(type);
        if (row < 0)
            continue;
        EXPECT_GT(row, last) << "type " << type;
        last = row;
    }
    // The loop above skips missing types and would pass on an empty registry, so these types are
    // required by name.
    for (int type : {2, 20, 5, 8, 7, 22, 10, 24, 25, 27, 26})
        EXPECT_GE(FEOBJ_findTypeRow(type), 0) << "type " << type;
    EXPECT_EQ(FEOBJ_findType(FEOBJ_TYPE_ARC2), FEOBJ_arcProc);
}

TEST_F(Simple, ButtonTakesOneStateRowPerLayoutString)
{
    auto *b = as<FEButtonObject>("BUT1");
    ASSERT_NE(b, nullptr);
    // Masked with the two bits, so other flags on the button do not matter.
    EXPECT_EQ(b->common.flags & (FEOBJ_SELECTABLE | FEOBJ_SELECTSOUND), FEOBJ_SELECTABLE | FEOBJ_SELECTSOUND);
    // Fatal, since the checks below index rows up to 2.
    ASSERT_EQ(b->stateCount, 3);
    EXPECT_EQ(b->states[0].ids[FESTATE_NORMAL], id("BN0N"));
    EXPECT_EQ(b->states[0].ids[FESTATE_FOCUSED], id("BN0F"));
    EXPECT_EQ(b->states[0].ids[FESTATE_PRESSED], id("BN0P"));
    EXPECT_EQ(b->states[0].ids[FESTATE_DISABLED], id("BN0D"));
    EXPECT_EQ(b->states[2].ids[FESTATE_NORMAL], id("BN2N"));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(b->states[i].flags, 1u) << "a row with a file may be shown";
    ASSERT_NE(b->states[0].shapes[FESTATE_PRESSED], nullptr);
    EXPECT_EQ(b->states[0].shapes[FESTATE_PRESSED]->width, 44);
    // A row need not have art for all its states: row 1 has no focused shape, and its slot stays
    // null.
    EXPECT_EQ(b->states[1].shapes[FESTATE_FOCUSED], nullptr);
    // Label colours: the defaults, the focused one from the layout.
    EXPECT_EQ(b->colours[0], 0);
    EXPECT_EQ(b->colours[1], 5);
    EXPECT_EQ(b->colours[2], 1);
    EXPECT_EQ(b->colours[3], 4);
}

TEST_F(Simple, ButtonPressAndReleaseRunOnlyTheKeysHighHalf)
{
    FEObject *b = find("BUT1");
    // The key 0x40041 has 4 in its high half and 0x41 in its low half. Press and release both
    // carry it, and the calls are compared only after both, so the test does not settle which of
    // the two runs the row.
    FEOBJ_send(b, FEMSG_PRESS, 0, 0x40041);
    EXPECT_TRUE(b->flags & FEOBJ_PRESSED);
    FEOBJ_send(b, FEMSG_RELEASE, 0, 0x40041);
    EXPECT_FALSE(b->flags & FEOBJ_PRESSED);
    EXPECT_EQ(calls, (std::vector<std::string>{"300:BUT1:7"})) << "the 0x41 row never fires";
}

TEST_F(Simple, ButtonStatesStepOverUnavailableOnesAndWrap)
{
    FEObject *o = find("BUT1");
    auto state = [&] { return (int)FEOBJ_send(o, FEBUTTON_MSG_GETSTATE, 0, 0); };
    // With state 1 out, the steps run between 0 and 2: NEXT goes 0 to 2 and then wraps to 0, PREV
    // wraps back to 2 and then passes over 1 to 0.
    FEOBJ_send(o, FEBUTTON_MSG_DISALLOW, 0, 1);
    FEOBJ_send(o, FEBUTTON_MSG_NEXT, 0, 0);
    EXPECT_EQ(state(), 2);
    FEOBJ_send(o, FEBUTTON_MSG_NEXT, 0, 0);
    EXPECT_EQ(state(), 0) << "wraps after the last";
    FEOBJ_send(o, FEBUTTON_MSG_PREV, 0, 0);
    EXPECT_EQ(state(), 2) << "wraps before the first";
    FEOBJ_send(o, FEBUTTON_MSG_PREV, 0, 0);
    EXPECT_EQ(state(), 0);

    // The value is raised first, so that the clearing done by the lock can be seen.
    FEOBJ_send(o, FEMSG_SETVALUE, 0, 1);
    FEOBJ_send(o, FEBUTTON_MSG_LOCK, 0, 0);
    EXPECT_EQ(o->value, 0) << "locking clears the value";
    // While locked, neither stepping nor toggling has an effect; after the unlock the same toggle
    // raises the value to 1.
    FEOBJ_send(o, FEBUTTON_MSG_NEXT, 0, 0);
    FEOBJ_send(o, FEMSG_TOGGLE, 0, 0);
    EXPECT_EQ(state(), 0);
    EXPECT_EQ(o->value, 0);
    FEOBJ_send(o, FEBUTTON_MSG_UNLOCK, 0, 0);
    FEOBJ_send(o, FEMSG_TOGGLE, 0, 0);
    EXPECT_EQ(o->value, 1);

    // No state may be shown: nothing changes (and nothing loops).
    for (int i = 0; i < 3; i++)
        FEOBJ_send(o, FEBUTTON_MSG_DISALLOW, 0, i);
    // Setting a state does not ask whether it is allowed: state 1 is taken although it has just
    // been disallowed. The two steps after it find nowhere to go and leave it at 1.
    FEOBJ_send(o, FEBUTTON_MSG_SETSTATE, 0, 1);
    FEOBJ_send(o, FEBUTTON_MSG_NEXT, 0, 0);
    FEOBJ_send(o, FEBUTTON_MSG_PREV, 0, 0);
    EXPECT_EQ(state(), 1);
    FEOBJ_send(o, FEBUTTON_MSG_ALLOW, 0, 99); // no such row: ignored
}

TEST_F(Simple, ButtonLabelTextAndId)
{
    auto *b = as<FEButtonObject>("BUT1");
    // Text and id replace each other: setting the text zeroes textId, and setting an id drops the
    // text.
    FEOBJ_send(&b->common, FEBUTTON_MSG_SETTEXT, (intptr_t)u"Play", 0);
    ASSERT_NE(b->text, nullptr);
    EXPECT_EQ(std::u16string(b->text), u"Play");
    EXPECT_EQ(b->textId, 0);
    FEOBJ_send(&b->common, FEBUTTON_MSG_SETID2, 0, 42);
    EXPECT_EQ(b->text, nullptr);
    EXPECT_EQ(b->textId, 42);
    // A null text is accepted and simply leaves the button without one.
    FEOBJ_send(&b->common, FEBUTTON_MSG_SETTEXT2, 0, 0);
    EXPECT_EQ(b->text, nullptr);
}

TEST_F(Simple, BarValues)
{
    auto *b = as<FEBarObject>("BARR");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->maximum, 100);
    EXPECT_EQ(b->value, 100);
    EXPECT_EQ(b->shapeCount, 3);
    EXPECT_EQ(b->shapes[1]->width, 4) << "slot 1 the first piece";
    FEObject *o = &b->common;
    FEOBJ_send(o, FEBAR_MSG_SETVALUE, 0, 140);
    EXPECT_EQ(b->value, 100) << "lowered to the maximum";
    FEOBJ_send(o, FEBAR_MSG_SETVALUE, 0, -5);
    EXPECT_EQ(b->value, -5) << "a negative value stays";
    // Adding is limited at both ends, unlike setting, which limits only the top. 20 - 30 would be
    // -10 and becomes 0; 0 + 75 + 75 would be 150 and becomes 100.
    FEOBJ_send(o, FEBAR_MSG_SETVALUE, 0, 20);
    FEOBJ_send(o, FEBAR_MSG_ADDVALUE, 0, -30);
    EXPECT_EQ(b->value, 0);
    FEOBJ_send(o, FEBAR_MSG_ADDVALUE, 0, 75);
    FEOBJ_send(o, FEBAR_MSG_ADDVALUE, 0, 75);
    EXPECT_EQ(b->value, 100);

    auto *t = as<FEBarObject>("BART");
    EXPECT_EQ(t->shapeCount, 1) << "the stretched form binds its one shape";
    ASSERT_NE(t->shapes[0], nullptr);
    EXPECT_EQ(t->shapes[0]->width, 10);
    EXPECT_EQ(as<FEBarObject>("BARL")->direction, 1);
}

TEST_F(Simple, BarsDrawTheirPieces)
{
    // The first piece (4 wide), middle pieces (10), the last (6), each at
    // the next middle piece's step; a value of v draws v x 4 / 100 pieces
    // (1 to 4) and the two ends.
    FEObject *o = find("BARR");
    // The division drops its remainder, so the count changes at the quarters: 49 x 4 / 100 is 1
    // and gives 2 quads, 50 gives 2 and so 3 quads, 100 gives 4 and so 5. A share of 0 or less is
    // raised to 1, hence 2 quads for 0 and -5; 140 is lowered to 100 when it is set.
    const struct {
        int value, pieces;
    } values[] = {{0, 2}, {30, 2}, {49, 2}, {50, 3}, {74, 3}, {75, 4}, {99, 4}, {100, 5}, {140, 5}, {-5, 2}};
    for (const auto &v : values) {
        FEOBJ_send(o, FEBAR_MSG_SETVALUE, 0, v.value);
        const auto q = quads(draw("BARR"));
        ASSERT_EQ((int)q.size(), v.pieces) << "value " << v.value;
        for (int k = 0; k < v.pieces; k++) {
            // The step is 10 even after the 4-wide first piece. At value 50 the quads start at
            // 100, 110 and 120, with widths 4, 10 and 6.
            EXPECT_FLOAT_EQ(q[k].first, 100.0f + 10.0f * (float)k) << v.value << " piece " << k;
            EXPECT_FLOAT_EQ(q[k].second, k == 0 ? 4.0f : k == v.pieces - 1 ? 6.0f : 10.0f) << v.value << " piece " << k;
        }
    }

    // Direction 1 starts six middle pieces on and steps left.
    FEOBJ_send(find("BARL"), FEBAR_MSG_SETVALUE, 0, 50);
    const auto left = quads(draw("BARL"));
    ASSERT_EQ(left.size(), 3u);
    EXPECT_FLOAT_EQ(left[0].first, 160);
    EXPECT_FLOAT_EQ(left[1].first, 150);
    EXPECT_FLOAT_EQ(left[2].first, 140);

    // The stretched form: one shape as long as the value's share.
    FEOBJ_send(find("BART"), FEBAR_MSG_SETVALUE, 0, 30);
    const auto stretched = quads(draw("BART"));
    ASSERT_EQ(stretched.size(), 1u);
    EXPECT_FLOAT_EQ(stretched[0].first, 100);
    EXPECT_FLOAT_EQ(stretched[0].second, 60);

    // The bar last drew two pieces at value -5, so the empty record comes from hiding and not from
    // the value.
    FEOBJ_send(o, FEMSG_HIDE, 0, 0);
    EXPECT_TRUE(draw("BARR").empty());
}

TEST_F(Simple, ButtonShowsTheShapeOfItsState)
{
    // State 0's shapes are 40 (normal), 42 (focused), 44 (pressed) and 46
    // (disabled) wide; a button without a size draws them so.
    FEObject *o = find("BUT1");
    // Kept for the last check of this test; a width of 0 makes the button draw each shape at its
    // own size, so the width tells which shape was picked.
    const float laidOut = o->width;
    o->width = 0;
    // The rows fix the precedence: value 1 shows the pressed shape even when disabled, then
    // disabled wins over pressed, and pressed over focused.
    const struct {
        uint32_t flags;
        uint8_t value;
        float width;
    } cases[] = {
        {0, 0, 40},
        {FEOBJ_FOCUSED, 0, 42},
        {FEOBJ_FOCUSED | FEOBJ_PRESSED, 0, 44},
        {FEOBJ_DISABLED | FEOBJ_FOCUSED | FEOBJ_PRESSED, 0, 46},
        {0, 1, 44}, // value 1: pressed, focused or not
        {FEOBJ_DISABLED, 1, 44},
        {FEOBJ_MARKED, 0, 40}, // a marked button still draws
    };
    // Only these bits are cleared between cases, so one case does not leak into the next and the
    // button's other flags stay as the layout made them.
    const uint32_t states = FEOBJ_FOCUSED | FEOBJ_PRESSED | FEOBJ_DISABLED | FEOBJ_MARKED;
    for (const auto &c : cases) {
        o->flags = (o->flags & ~states) | c.flags;
        o->value = c.value;
        const auto q = quads(draw("BUT1"));
        ASSERT_EQ(q.size(), 1u) << std::hex << c.flags << " value " << (int)c.value;
        EXPECT_FLOAT_EQ(q[0].first, 100);
        EXPECT_FLOAT_EQ(q[0].second, c.width) << std::hex << c.flags << " value " << (int)c.value;
    }
    // Back to no state flags and value 0, so that after the change of state the normal shape is
    // the one drawn.
    o->flags &= ~states;
    o->value = 0;
    FEOBJ_send(o, FEBUTTON_MSG_SETSTATE, 0, 2);
    const auto q = quads(draw("BUT1"));
    ASSERT_EQ(q.size(), 1u);
    EXPECT_FLOAT_EQ(q[0].second, 52) << "state 2's normal shape";
    // With its laid-out size the art takes the button's width, whatever
    // the state's shape is.
    o->width = laidOut;
    const auto sized = quads(draw("BUT1"));
    ASSERT_EQ(sized.size(), 1u);
    EXPECT_FLOAT_EQ(sized[0].second, laidOut) << "state 2's normal shape at the button's width";
}

TEST_F(Simple, ArcIsAFilledEllipse)
{
    // Mask 15 in a 40 x 30 box at (10, 400): fans from the centre whose
    // outer points lie on the ellipse of radii 20 and 15.
    const std::vector<NullDraw> draws = draw("ARC1");
    ASSERT_FALSE(draws.empty());
    // The limits start inside out, so the first rim point sets all four.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    int offAxis = 0;
    for (const NullDraw &d : draws)
        for (const ClipVertex &v : d.vertices) {
            EXPECT_EQ(v.colour, 0xFF00FF00u);
            // Scaled so that the ellipse becomes a unit circle about the box's centre, (10 + 40 /
            // 2, 400 + 30 / 2) = (30, 415).
            const float dx = (v.x - 30.0f) / 20.0f, dy = (v.y - 415.0f) / 15.0f;
            if (dx == 0 && dy == 0)
                continue; // the hub
            // The tolerance is on the squared radius, so points may lie between about 0.89 and
            // 1.10 of the true one.
            EXPECT_NEAR(dx * dx + dy * dy, 1.0f, 0.2f) << v.x << "," << v.y;
            left = std::min(left, v.x);
            right = std::max(right, v.x);
            top = std::min(top, v.y);
            bottom = std::max(bottom, v.y);
            // Counts the points well away from both axes. A diamond with only the four axis points
            // would pass the radius and edge checks but leave this at 0. A point shared by several
            // draws counts once for each.
            offAxis += std::fabs(dx) > 0.3f && std::fabs(dy) > 0.3f;
        }
    EXPECT_NEAR(left, 10, 1);
    EXPECT_NEAR(right, 50, 1);
    EXPECT_NEAR(top, 400, 1);
    EXPECT_NEAR(bottom, 430, 1);
    EXPECT_GT(offAxis, 8) << "round, not a diamond or a point";
}

TEST_F(Simple, ToggleActsOnlyOnTheSelectKeys)
{
    // The layout is not used here: the test makes the toggle itself, with the full size of its
    // struct, and so sends DESTROY and releases it at the end.
    FEObject *o = FEOBJ_alloc("test", (int)sizeof(FEToggleObject), FEOBJ_TYPE_TOGGLE, &screen);
    ASSERT_EQ(o->proc, FEOBJ_toggleProc);
    o->flags = FEOBJ_SELECTABLE | FEOBJ_PRESSED;
    auto value = [&] { return FEOBJ_send(o, FETOGGLE_MSG_GET, 0, 0); };
    // A low half of 1 is enough to be refused, and a refused key leaves the pressed flag standing
    // too. The keys 0x40000 and 0x40000000 are accepted.
    FEOBJ_send(o, FEMSG_RELEASE, 0, 0x40001);
    EXPECT_EQ(value(), 0);
    EXPECT_TRUE(o->flags & FEOBJ_PRESSED);
    FEOBJ_send(o, FEMSG_RELEASE, 0, 0x40000);
    EXPECT_EQ(value(), 1);
    EXPECT_FALSE(o->flags & FEOBJ_PRESSED);
    // The release before has cleared the pressed flag, so this shows that a toggle flips without
    // it.
    FEOBJ_send(o, FEMSG_RELEASE, 0, 0x40000000);
    EXPECT_EQ(value(), 0);
    // Disabling stops the keys only; a SET message still changes the value.
    o->flags |= FEOBJ_DISABLED;
    FEOBJ_send(o, FEMSG_RELEASE, 0, 0x40000);
    EXPECT_EQ(value(), 0);
    FEOBJ_send(o, FETOGGLE_MSG_SET, 0, 1);
    EXPECT_EQ(value(), 1);
    FEOBJ_send(o, FEMSG_DESTROY, 0, 0);
    FEOBJ_release(o);
}

TEST_F(Simple, FadingTextLinesAndSteps)
{
    auto *f = as<FEFadeTextObject>("FADE");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stepCount, 3);
    EXPECT_EQ(f->spacing, 12);
    EXPECT_EQ(f->state, FEFADE_IDLE);
    FEObject *o = &f->common;
    for (int i = 0; i < 40; i++)
        FEOBJ_send(o, FEFADE_MSG_ADD, (intptr_t)u"line", 0);
    EXPECT_EQ(f->lineCount, FEFADE_LINES) << "lines past 32 are ignored";
    // Clearing nulls the line pointers as well as the count, so no old text is left to be drawn.
    FEOBJ_send(o, FEFADE_MSG_CLEAR, 0, 0);
    EXPECT_EQ(f->lineCount, 0);
    EXPECT_EQ(f->lines[0], nullptr);

    // Packs step and state into one number per tick, step x 10 + state: 21 is step 2 in state 1,
    // and 24 is step 2 in state 4, which is idle.
    auto steps = [&](int ticks) {
        std::vector<int> out;
        for (int i = 0; i < ticks; i++) {
            FEOBJ_send(o, FEMSG_OBJTICK, 0, 3);
            out.push_back(f->step * 10 + f->state);
        }
        return out;
    };
    FEOBJ_send(o, FEFADE_MSG_IN, 0, 0);
    EXPECT_EQ(steps(3), (std::vector<int>{11, 21, 24})) << "in: up to the count, then count - 1 and idle";
    FEOBJ_send(o, FEFADE_MSG_OUT, 0, 0);
    // Fading out passes steps 2 and 1 in state 2, then reaches step 0 and turns idle, read as 4.
    // The fourth tick shows that an idle text no longer moves.
    EXPECT_EQ(steps(4), (std::vector<int>{22, 12, 4, 4}));
    // A step count of 0: fading out wraps the 8-bit step from 0 to 255.
    f->stepCount = 0;
    FEOBJ_send(o, FEFADE_MSG_OUT, 0, 0);
    FEOBJ_send(o, FEMSG_OBJTICK, 0, 3);
    // The end is looked for at step 0, which the wrap has jumped past, so the text is still fading
    // out after this tick.
    EXPECT_EQ(f->step, 255);
    EXPECT_EQ(f->state, FEFADE_OUT);
}

TEST_F(Simple, AnimatedButtonSequencesByState)
{
    auto *b = as<FEAnimButtonObject>("ANB1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->shapeCount, 5) << "every shape of the file, in file order";
    EXPECT_EQ(b->shapes[4]->width, 24);
    // A frameCount of 2 covers three frames, 0 to 2: it is the distance to the last frame. At 3
    // ticks each the sequence ends on the ninth tick, which is why eight ticks send nothing below.
    EXPECT_EQ(b->anims[FESTATE_NORMAL].frameCount, 2);
    EXPECT_EQ(b->anims[FESTATE_NORMAL].delay, 3);
    // Frames are numbered through the whole file, so the focused sequence begins at 3, after the
    // normal one's 0 to 2.
    EXPECT_EQ(b->anims[FESTATE_FOCUSED].firstFrame, 3);
    EXPECT_EQ(b->anims[FESTATE_FOCUSED].loop, 1);
    EXPECT_EQ(b->colours[3], 4);

    FEObject *o = &b->common;
    auto tick = [&] { FEOBJ_send(o, FEMSG_OBJTICK, 0, 1); };
    // The normal sequence 0, 1, 2 with a 3-tick delay: 2102 fires once, on
    // the tick on which it ends.
    for (int i = 0; i < 8; i++)
        tick();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(FEANIM_getFrame(&b->anims[FESTATE_NORMAL]), 2);
    tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"302:ANB1:9"}));
    // An ended sequence stays ended: further ticks do not send the message again.
    for (int i = 0; i < 10; i++)
        tick();
    EXPECT_EQ(calls.size(), 1u);

    // Deselect restarts the normal sequence; held, it never ends.
    FEOBJ_send(o, FEMSG_DESELECT, 0, 0);
    EXPECT_EQ(FEANIM_getFrame(&b->anims[FESTATE_NORMAL]), 0);
    // The hold also moves the sequence, here to frame 1. The twenty ticks that follow are more
    // than twice its nine-tick length, and still nothing is sent.
    FEOBJ_send(o, FEANIMW_MSG_HOLD, 0, 1);
    EXPECT_EQ(FEANIM_getFrame(&b->anims[FESTATE_NORMAL]), 1);
    for (int i = 0; i < 20; i++)
        tick();
    EXPECT_EQ(calls.size(), 1u);
    FEOBJ_send(o, FEANIMW_MSG_RELEASE, 0, 2);
    for (int i = 0; i < 2; i++)
        tick();
    EXPECT_EQ(calls.size(), 2u) << "released at the last frame, it ends at once";

    // The focused sequence is the one that runs while focused.
    o->flags |= FEOBJ_FOCUSED;
    FEANIM_start(&b->anims[FESTATE_FOCUSED]);
    tick();
    EXPECT_EQ(FEANIM_getFrame(&b->anims[FESTATE_FOCUSED]), 4);
}

TEST_F(Simple, AnimatedPictureBindsTheScreensFileAndLeavesHeldAtZero)
{
    auto *p = as<FEAnimPictureObject>("ANP1");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->shapeCount, 5);
    // The shapes come from the screen's own file here, so no movie slot is taken; -1 stands for
    // none.
    EXPECT_EQ(p->movieSlot, -1);
    EXPECT_EQ(FEANIM_getFrame(&p->anim), 1);
    // Leaving holds the sequence, puts it at frame 0 and drops the shapes, so the picture needs
    // another INIT before it has art again.
    FEOBJ_send(&p->common, FEMSG_OBJLEAVE, 0, 0);
    EXPECT_EQ(p->picFlags & FEANIMP_HELD, FEANIMP_HELD);
    EXPECT_EQ(FEANIM_getFrame(&p->anim), 0);
    EXPECT_EQ(p->shapes[0], nullptr);
}

// The load hooks are plain functions, so the names they are asked for are collected here. The test
// must empty it before it starts.
std::vector<std::string> loaded;
// Answers any name with a valid file of two small shapes, so the test depends only on the name
// asked for and not on files on disk.
void *recordLoad(const char *name, int)
{
    loaded.push_back(name);
    return widgetfix::poolCopy(widgetfix::shapeFile({{"F000", 4, 4, 0xFFFFFFFF}, {"F001", 4, 4, 0xFFFFFFFF}}));
}
// Returns a block that is there but holds only 0xEE bytes, so the picture has to turn it down by
// its contents and not by a null pointer.
void *refuseLoad(const char *name, int)
{
    loaded.push_back(name);
    void *block = FERES_alloc(64, "bad sheet");
    std::memset(block, 0xEE, 64);
    return block;
}

TEST_F(Simple, FlagSheetsComeFromFlagsAndOtherNamesFromAnims)
{
    loaded.clear();
    // SetUp has already sent INIT once, so the hook goes in first and INIT is sent again to make
    // both pictures load through it.
    FERES_setLoadHook(1, recordLoad);
    auto *flag = as<FEAnimPictureObject>("FLG1");
    auto *spin = as<FEAnimPictureObject>("FLG2");
    FEOBJ_send(&flag->common, FEMSG_INIT, 0, 0);
    FEOBJ_send(&spin->common, FEMSG_INIT, 0, 0);
    ASSERT_EQ(loaded.size(), 2u);
    // Only the end of the path is compared, as its start depends on the build directory. The
    // length is tested first because size() - 18 is unsigned and would wrap on a shorter name.
    EXPECT_TRUE(loaded[0].size() >= 18 && loaded[0].compare(loaded[0].size() - 18, 18, "flags\\flagengl.ssh") == 0)
        << loaded[0];
    EXPECT_TRUE(loaded[1].size() >= 14 && loaded[1].compare(loaded[1].size() - 14, 14, "anims\\spin.ssh") == 0)
        << loaded[1];
    ASSERT_GE(flag->movieSlot, 0);
    ASSERT_GE(spin->movieSlot, 0);
    EXPECT_NE(flag->movieSlot, spin->movieSlot);
    EXPECT_EQ(flag->shapeCount, 2);
    EXPECT_EQ(flag->picFlags & FEANIMP_HELD, 0);

    // Leaving gives the slot back.
    const int slot = flag->movieSlot;
    FEOBJ_send(&flag->common, FEMSG_OBJLEAVE, 0, 0);
    EXPECT_EQ(flag->movieSlot, -1);
    EXPECT_EQ(FEMOVIE_getFile(slot), nullptr);

    // A sheet that is no shape file takes no slot.
    FERES_setLoadHook(1, refuseLoad);
    FEOBJ_send(&flag->common, FEMSG_INIT, 0, 0);
    EXPECT_EQ(flag->movieSlot, -1);
}

// ---------------------------------------------------------------- groups

const FEOBJ_Registrar groupRegistrars[] = {
    [] { FEOBJ_registerType(FEOBJ_TYPE_BUTTON, harness::objectProc); }, FEOBJ_groupRegister, FEOBJ_soundRegister};

// The button type is served by the harness's own procedure, so the members are plain test objects
// while the group and sound types are the real ones.
class Groups : public harness::Fixture {
protected:
    void SetUp() override
    {
        harness::Fixture::SetUp();
        // The count must match the table above. It is set before a test calls start, so that the
        // screens come up with these types.
        FEOBJ_setRegistrars(groupRegistrars, 3);
    }
    // Groups live on the global screen, not on the one under test, so they are looked up there
    // while their members come from object().
    static FEObject *group(const char *id) { return FEOBJ_find(FE_getGlobalScreen(), FEUTIL_strToId(id)); }
};

TEST_F(Groups, SelectGoesToTheMemberOrTheNextQualifyingObject)
{
    const uint32_t grp1 = FEUTIL_strToId("GRP1");
    // OUT1 is neither selectable nor in the group, yet it comes first, so picking G1A shows that
    // the group passes over outsiders.
    start(0, {{"main",
               {{"OUT1", 0, 0, 10, 10},
                {"G1A", 0, 20, 10, 10, 0, FEOBJ_SELECTABLE, grp1},
                {"G1B", 0, 40, 10, 10, 0, FEOBJ_SELECTABLE, grp1},
                {"G1C", 0, 60, 10, 10, 0, FEOBJ_SELECTABLE, grp1}}}});
    FEObject *g = group("GRP1");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->type, FEOBJ_TYPE_GROUP);
    EXPECT_EQ(FEOBJ_send(g, FEMSG_SETUP, 0, 0), 1);

    FEOBJ_send(g, FEMSG_SELECT, 0, 0);
    EXPECT_EQ(reinterpret_cast<FEGroupObject *>(g)->member, object("G1A")) << "the first qualifying member";
    EXPECT_TRUE(FEOBJ_isFocused(object("G1A")));

    FEOBJ_send(object("G1A"), FEMSG_DESELECT, 0, 0);
    // Nothing is sent to the group here: the member's own focus is enough for the group to
    // remember it.
    FEOBJ_send(object("G1B"), FEMSG_SELECT, 0, 0);
    EXPECT_EQ(reinterpret_cast<FEGroupObject *>(g)->member, object("G1B")) << "a focused member is remembered";
    FEOBJ_send(object("G1B"), FEMSG_DESELECT, 0, 0);
    FEOBJ_send(g, FEMSG_SELECT, 0, 0);
    EXPECT_TRUE(FEOBJ_isFocused(object("G1B")));

    // A hidden member: the selection goes on to the next qualifying one.
    FEOBJ_send(object("G1B"), FEMSG_DESELECT, 0, 0);
    // G1B is still the remembered member but no longer qualifies. The pick expected is G1A,
    // although G1C is the one that follows G1B in the layout.
    FEOBJ_hide(object("G1B"));
    FEOBJ_send(g, FEMSG_SELECT, 0, 0);
    EXPECT_EQ(reinterpret_cast<FEGroupObject *>(g)->member, object("G1A"));
    EXPECT_TRUE(FEOBJ_isFocused(object("G1A")));
    EXPECT_FALSE(FEOBJ_isFocused(object("G1B")));
}

TEST_F(Groups, AMemberOfAGoneScreenIsForgotten)
{
    const uint32_t grp2 = FEUTIL_strToId("GRP2");
    start(0, {{"main", {{"M1", 0, 0, 10, 10, 0, FEOBJ_SELECTABLE, grp2}}},
              {"other", {{"O1", 0, 0, 10, 10, 0, FEOBJ_SELECTABLE, grp2}}}});
    auto *g = reinterpret_cast<FEGroupObject *>(group("GRP2"));
    // An overlay's member, remembered when the overlay goes (the groups are
    // initialised again only by a screen that is no overlay).
    FE_gotoScreen("other", 1);
    FE_update();
    FEOBJ_send(&g->common, FEMSG_SELECT, 0, 0);
    ASSERT_EQ(g->member, object("O1"));
    FE_gotoScreen(nullptr, 0);
    FE_update();
    ASSERT_STREQ(FE_getCurrentScreen()->name, "main");
    // O1 went with its screen, so the group cannot go by the member it remembered and has to
    // search the current screen again, where M1 is the only one.
    FEOBJ_send(&g->common, FEMSG_SELECT, 0, 0);
    EXPECT_EQ(g->member, object("M1"));
    EXPECT_TRUE(FEOBJ_isFocused(object("M1")));
}

} // namespace
