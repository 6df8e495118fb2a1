// The screen helpers: tweens and timers (and their end with a freed
// screen), ids, the scrolling panel, box rows, text measuring and the
// sort; the titles, the ticker and the competition texts' formats. On the
// null driver with an 8-pixel font.
#include "textfixture.h"

#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fewidgets.h"

#include <algorithm>
#include <cstring>
#include <random>

using namespace textfix;

namespace {

// Keeps the low byte of each UTF-16 unit, so the text is exact for ASCII only. The length is right
// for any text, one char per unit, and the ticker tests use it as a count. Null gives an empty
// string.
std::string narrow(const char16_t *s)
{
    std::string out;
    while (s && *s)
        out += (char)*s++;
    return out;
}

class Helpers : public Fixture {
protected:
    // Set in the constructor, which runs before any SetUp, so the list is complete when the base
    // reads it.
    Helpers() { registrars = {FEOBJ_sliderRegister, FEOBJ_textRegister, FEOBJ_soundRegister}; }
    void SetUp() override
    {
        Fixture::SetUp();
        // The tween and timer tables outlive a test. Emptying them here lets the tests expect
        // slots to be handed out from 0.
        FEHELP_resetAnimations();
        FEHELP_stopTicker();
    }
    void TearDown() override
    {
        // The title text and the game mode are also kept outside the fixture; the title test ends
        // in mode 28. Both are put back before the base is torn down.
        FEHELP_freeTitleText();
        OPTIONS_setGameMode(OPTIONS_getCurrent(), 0);
        Fixture::TearDown();
    }
    static FEScreen *screen() { return FE_getCurrentScreen(); }
    static uint32_t id(const char *t) { return FEUTIL_strToId(t); }
    // Plain objects on the current screen, in order, that log their messages.
    static FEObject *add(const harness::ObjectSpec &spec)
    {
        FEObject *o = harness::addObject(screen(), spec);
        o->proc = o->baseProc = harness::objectProc;
        FEOBJ_buildIndex(screen());
        return o;
    }
    // An object made by a constructor, on the current screen.
    static FEObject *place(FEOBJ_Constructor make, LayoutObject &r, const char *name)
    {
        r.id = id(name);
        FEObject *o = make(screen(), &r);
        FEOBJ_setCommon(o, &r);
        FE_callScreenProc(screen(), FEMSG_ADDOBJECT, (intptr_t)o, 0);
        FEOBJ_buildIndex(screen());
        FEOBJ_send(o, FEMSG_INIT, 0, 0);
        return o;
    }
    static FESliderObject *slider(const char *name)
    {
        LayoutObject r{};
        r.clipW = 640;
        r.clipH = 480;
        r.flags = 0x80;
        r.pair1688[0] = 10;
        r.pair1688[1] = 200;
        r.pair1696[0] = 10;
        r.pair1696[1] = 20;
        r.packedD = 200;
        LAYMAN_setPresence(r.presence, 81);
        // The cast relies on the common part standing first in FESliderObject, so that both
        // pointers have the same address.
        return reinterpret_cast<FESliderObject *>(place(FEOBJ_slide, r, name));
    }
    // Position and width are cut to 16-bit integers, so callers should pass whole numbers.
    static FETextObject *text(const char *name, float x, float width)
    {
        LayoutObject r{};
        r.x = (int16_t)x;
        r.y = 400;
        r.width = (uint16_t)width;
        r.height = 12;
        r.clipW = 640;
        r.clipH = 480;
        return reinterpret_cast<FETextObject *>(place(FEOBJ_text, r, name));
    }
};

// ---------------------------------------------------------------- tweens

TEST_F(Helpers, LinearTweenWritesEveryStepThenFreesItsSlot)
{
    // Starts at a value outside the tween's range, so that the first write of 0 can be told from
    // no write.
    float v = -1.0f;
    const int slot = FEHELP_startTween(-1, FEHELP_TWEEN_LINEAR, 0.0f, 30.0f, 3, &v, 0, nullptr);
    ASSERT_EQ(slot, 0);
    std::vector<float> seen;
    // A tween of three ticks writes four times, at 0/3, 1/3, 2/3 and 3/3, and the last write also
    // frees the slot.
    for (int i = 0; i < 4; i++) {
        FEHELP_updateTweens();
        seen.push_back(v);
    }
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 10.0f, 20.0f, 30.0f}));
    EXPECT_EQ(FEHELP_getTween(slot)->kind, FEHELP_TWEEN_FREE);
    v = 5.0f;
    FEHELP_updateTweens();
    EXPECT_EQ(v, 5.0f) << "a freed slot writes nothing";

    // A tween of no ticks writes its end at once; a silent one writes nothing.
    FEHELP_startTween(-1, FEHELP_TWEEN_LINEAR, 0.0f, 7.0f, 0, &v, 0, nullptr);
    float quiet = 1.0f;
    // The freed slot 0 went to the tween above, so this one gets slot 1, which is looked up below.
    FEHELP_startTween(-1, FEHELP_TWEEN_EASEIN, 0.0f, 9.0f, 2, &quiet, 1, nullptr);
    FEHELP_updateTweens();
    EXPECT_EQ(v, 7.0f);
    // With the update above this makes four, one more than the three a tween of two ticks takes.
    for (int i = 0; i < 3; i++)
        FEHELP_updateTweens();
    EXPECT_EQ(quiet, 1.0f);
    EXPECT_EQ(FEHELP_getTween(1)->kind, FEHELP_TWEEN_FREE);
}

TEST_F(Helpers, EaseOutPassesHalfWayInItsFirstHalfAndEaseInDoesNot)
{
    float out = 0.0f, in = 0.0f;
    FEHELP_startTween(-1, FEHELP_TWEEN_EASEOUT, 0.0f, 100.0f, 10, &out, 0, nullptr);
    FEHELP_startTween(-1, FEHELP_TWEEN_EASEIN, 0.0f, 100.0f, 10, &in, 0, nullptr);
    // The first update writes t = 0, so five of them reach 4/10. A linear tween would stand at 40
    // there, which is why 50 separates the two curves.
    for (int i = 0; i < 5; i++)
        FEHELP_updateTweens(); // the fifth writes t = 0.4
    EXPECT_GT(out, 50.0f);
    EXPECT_LT(in, 50.0f);
    // Eleven updates in all, one more than the length, and both curves must land on the end value
    // exactly.
    for (int i = 0; i < 6; i++)
        FEHELP_updateTweens();
    EXPECT_EQ(out, 100.0f);
    EXPECT_EQ(in, 100.0f);
}

TEST_F(Helpers, FullTablesRefuseWithoutOverwriting)
{
    // One value more than there are slots, so the refused tween has a target of its own and the
    // last slot's target would show an overwrite.
    float values[FEHELP_TWEENS + 1] = {};
    for (int i = 0; i < FEHELP_TWEENS; i++)
        ASSERT_EQ(FEHELP_startTween(-1, FEHELP_TWEEN_LINEAR, 0.0f, 1.0f, 5, &values[i], 0, nullptr), i);
    EXPECT_EQ(FEHELP_startTween(-1, FEHELP_TWEEN_LINEAR, 0.0f, 1.0f, 5, &values[FEHELP_TWEENS], 0, nullptr), -1);
    EXPECT_EQ(FEHELP_getTween(FEHELP_TWEENS - 1)->target, &values[FEHELP_TWEENS - 1]);
    // Static because the callback is passed as a plain function pointer, which a lambda with
    // captures cannot become. It has to be cleared, as it would keep its count if the test ran
    // again.
    static int fired;
    fired = 0;
    auto count = [](void *, int) { fired++; };
    for (int i = 0; i < FEHELP_TIMERS; i++)
        ASSERT_EQ(FEHELP_addTimer(0, nullptr, count, i), i);
    EXPECT_EQ(FEHELP_addTimer(0, nullptr, count, 99), -1);
    // All timers were set for tick 0 and are due at once. The total shows that the refused one
    // neither ran nor pushed out another.
    FEHELP_updateTimers();
    EXPECT_EQ(fired, FEHELP_TIMERS);
}

// ---------------------------------------------------------------- timers

TEST_F(Helpers, TimersFireWhenDueAndCancelByData)
{
    static std::vector<int> fired;
    fired.clear();
    auto note = [](void *, int value) { fired.push_back(value); };
    int a = 0, b = 0;
    const int now = FE_getTicks();
    // Both the due time and the data pointer vary: values 1 and 2 belong to a, values 3 and 4 to
    // b, and value 4 is due before 3 although it is added later.
    FEHELP_addTimer(now - 30, &a, note, 1); // already past
    FEHELP_addTimer(now + 6, &a, note, 2);
    FEHELP_addTimer(now + 6, &b, note, 3);
    FEHELP_addTimer(now + 3, &b, note, 4);
    FEHELP_updateTimers();
    EXPECT_EQ(fired, (std::vector<int>{1}));
    // Value 1 has already fired, so this takes away value 2 alone. Value 3 is due at the same tick
    // and must survive, because its data is b.
    FEHELP_cancelTimers(&a);
    FE_update();
    FE_update();
    EXPECT_EQ(fired, (std::vector<int>{1, 4, 3})) << "the other data's timers run, in slot order";
}

TEST_F(Helpers, HideAndShowCallbacksAfterADelay)
{
    FEObject *o = add({"LATE", 10, 10, 10, 10});
    FEHELP_addTimer(FE_getTicks() + 3, o, FEHELP_hideCallback, 0);
    FE_update();
    EXPECT_TRUE(o->flags & FEOBJ_HIDDEN);
    FEHELP_addTimer(FE_getTicks(), o, FEHELP_showCallback, 0);
    FE_update();
    EXPECT_FALSE(o->flags & FEOBJ_HIDDEN);
}

TEST_F(Helpers, APoppedOverlayLeavesNoTweenOrTimerBehind)
{
    harness::screens.push_back({"over", {{"OVR1", 10, 10, 50, 20}, {"OVR2", 10, 40, 50, 20}}});
    FE_registerScreen("over", harness::screenProc, 15);
    // The change of screen takes effect in the update that follows, so the objects can be looked
    // up only after it.
    FE_gotoScreen("over", 1);
    FE_update();
    FEObject *o1 = object("OVR1");
    FEObject *o2 = object("OVR2");
    ASSERT_NE(o1, nullptr);
    ASSERT_NE(o2, nullptr);
    float kept = 0.0f;
    // Three ties to tell apart: this tween names o1 as its object and has no target, the next
    // names no object but writes into o2, and the third touches neither. When the overlay is
    // freed, the first two must end, one found by its object and the other by its target address.
    const int onObject = FEHELP_startTween(-1, FEHELP_TWEEN_LINEAR, 0.0f, 50.0f, 20, nullptr, 1, o1);
    const int intoObject = FEHELP_startTween(-1, FEHELP_TWEEN_LINEAR, 0.0f, 50.0f, 20, &o2->y, 0, nullptr);
    const int elsewhere = FEHELP_startTween(-1, FEHELP_TWEEN_LINEAR, 0.0f, 50.0f, 20, &kept, 0, nullptr);
    const int timer = FEHELP_addTimer(FE_getTicks() + 30, o2, FEHELP_hideCallback, 0);
    // Its data lies outside the overlay, so it must stay active. Slots are handed out in order,
    // which makes it timer + 1.
    FEHELP_addTimer(FE_getTicks() + 30, &kept, [](void *, int) {}, 0);
    FE_update();
    FE_gotoScreen(nullptr, 0);
    FE_update();
    ASSERT_EQ(object("OVR1"), nullptr) << "the overlay is gone";
    EXPECT_EQ(FEHELP_getTween(onObject)->kind, FEHELP_TWEEN_FREE);
    EXPECT_EQ(FEHELP_getTween(intoObject)->kind, FEHELP_TWEEN_FREE);
    EXPECT_NE(FEHELP_getTween(elsewhere)->kind, FEHELP_TWEEN_FREE);
    EXPECT_FALSE(FEHELP_getTimer(timer)->active);
    EXPECT_TRUE(FEHELP_getTimer(timer + 1)->active);
    // Forty updates run past both the 20 ticks of the tweens and the 30 of the timers, so anything
    // left behind would act within the loop, and the surviving tween reaches its end.
    for (int i = 0; i < 40; i++)
        FE_update(); // under the sanitizers: nothing writes into the freed objects
    EXPECT_EQ(kept, 50.0f);
}

// ---------------------------------------------------------------- ids

TEST_F(Helpers, NumberedIds)
{
    // An id has four characters. A prefix of two letters gets two digits, padded with a zero; one
    // of three gets a single digit and loses its last letter from 10 on, so "SUA" and 12 give
    // "SU12". Numbers above 99 are held at 99.
    struct Case {
        const char *prefix;
        int n;
        const char *id;
    } cases[] = {{"TK", 12, "TK12"}, {"SUA", 12, "SU12"}, {"SUA", 3, "SUA3"}, {"TK", 1, "TK01"},
                 {"SBB", 0, "SBB0"}, {"TK", 99, "TK99"}, {"TK", 140, "TK99"}};
    for (const Case &c : cases)
        EXPECT_EQ(FEHELP_makeNumberedId(c.prefix, c.n), id(c.id)) << c.prefix << " " << c.n;
    EXPECT_EQ(FEHELP_makeId('H', 'B', '0', '4'), id("HB04"));
}

// ---------------------------------------------------------------- panel

class Panel : public Helpers {
protected:
    FESliderObject *bar = nullptr;
    // The objects that are hidden and shown together with the slider. They share its final digit:
    // SBR1 goes with SUA1, SDA1 and SBB1.
    FEObject *companions[3] = {};
    FEObject *focus = nullptr;
    void SetUp() override
    {
        Helpers::SetUp();
        bar = slider("SBR1");
        companions[0] = add({"SUA1", 0, 0, 8, 8});
        companions[1] = add({"SDA1", 0, 0, 8, 8});
        companions[2] = add({"SBB1", 0, 0, 8, 8});
        focus = add({"DFLT", 0, 0, 8, 8});
        harness::log.clear();
    }
    // n items of height 20 with a gap of 4, all focusable but the label L1.
    void fill(int n, float height)
    {
        // The panel stands at (50, 100) and is 300 wide. Each entry takes 4 + 20 = 24 units, so
        // with the label n items need (n + 1) * 24.
        FEHELP_panelBegin(screen(), 50, 100, 300, height, id("SBR1"), id("DFLT"));
        add({"L1", 0, 0, 300, 20});
        ASSERT_NE(FEHELP_panelAdd(screen(), id("L1"), 0, 4, 20, 100), nullptr);
        for (int i = 0; i < n; i++) {
            const std::string name = "IT" + std::to_string(i);
            // The object is put on the screen first, because panelAdd finds it by its id. The flag
            // 0x1 makes it focusable; the label is added without it.
            add({name.c_str(), 0, 0, 300, 20, 0x1});
            ASSERT_NE(FEHELP_panelAdd(screen(), id(name.c_str()), 10, 4, 20, i), nullptr);
        }
        FEHELP_panelEnd(screen());
    }
};

TEST_F(Panel, ContentThatFitsHidesTheSliderAndFocusesTheDefault)
{
    fill(2, 200); // 3 x 24 fits in 200
    EXPECT_EQ(FEHELP_panelRange(), 0);
    EXPECT_TRUE(bar->common.flags & FEOBJ_HIDDEN);
    for (FEObject *c : companions)
        EXPECT_TRUE(c->flags & FEOBJ_HIDDEN);
    EXPECT_TRUE(focus->flags & FEOBJ_FOCUSED);
    // The items stack from the panel's top, each clipped to the panel.
    FEObject *it1 = object("IT1");
    EXPECT_FLOAT_EQ(it1->x, 60.0f);
    // L1 and IT0 take 24 each, and the gap lies above an item, so IT1 adds its own 4: y = 152.
    EXPECT_FLOAT_EQ(it1->y, 100.0f + 24 + 24 + 4);
    EXPECT_EQ(it1->flags & 0x880u, 0x880u);
    EXPECT_FLOAT_EQ(it1->clipH, 200.0f);
    EXPECT_EQ(it1->navFlags & 0x0C000000u, 0x0C000000u);
    EXPECT_EQ(object("L1")->navFlags, 0u) << "a label is no stop";
    // The index is the number handed to panelAdd, not the position in the panel, where the label
    // comes first. An object outside the panel gives 0xFFFF.
    EXPECT_EQ(FEHELP_panelItemIndex(it1), 1);
    EXPECT_EQ(FEHELP_panelItemIndex(focus), 0xFFFF);
}

TEST_F(Panel, ScrollsWithItsSliderAndStepsBetweenStops)
{
    fill(10, 100); // 11 x 24 = 264 from y 100: range 264 - 100 = 164
    EXPECT_EQ(FEHELP_panelRange(), 164);
    EXPECT_FALSE(bar->common.flags & FEOBJ_HIDDEN);
    EXPECT_EQ(bar->maximum, 164);
    for (FEObject *c : companions)
        EXPECT_FALSE(c->flags & FEOBJ_HIDDEN);
    EXPECT_FALSE(focus->flags & FEOBJ_FOCUSED);
    // Stops: L1 0, IT0 24, IT1 48, ... IT9 240: at its stop an item stands
    // where the first one does.
    EXPECT_EQ(FEHELP_panelStepDown(), 24);
    FEOBJ_send(&bar->common, FESLIDER_MSG_SET, 0, 48);
    FEHELP_panelOnScroll(screen(), &bar->common);
    // Unscrolled, IT1 stands at 152 and L1 at 104, so an offset of 48 puts IT1 on the label's old
    // place.
    EXPECT_FLOAT_EQ(object("IT1")->y, object("L1")->homeY);
    FEOBJ_send(&bar->common, FESLIDER_MSG_SET, 0, 30);
    FEHELP_panelOnScroll(screen(), &bar->common);
    EXPECT_FLOAT_EQ(object("IT0")->y, 128.0f - 30.0f);
    // From 30, between the stops at 24 and 48, a step down is 18 and a step up 6: the steps return
    // distances and leave the slider where it is.
    EXPECT_EQ(FEHELP_panelStepDown(), 48 - 30);
    EXPECT_EQ(FEHELP_panelStepUp(), 30 - 24);
    quiet();
    FEOBJ_send(&bar->common, FESLIDER_MSG_SET, 0, 5);
    EXPECT_EQ(FEHELP_panelStepUp(), 5) << "no stop above: back to the start";
    EXPECT_EQ(takeSound(), 6);
    // At the last stop: a bump, and the way to the end.
    bar->maximum = 1000;
    FEOBJ_send(&bar->common, FESLIDER_MSG_SET, 0, 240);
    quiet();
    // The content is 264 high, so 24 are left below the stop at 240.
    EXPECT_EQ(FEHELP_panelStepDown(), 24);
    EXPECT_EQ(takeSound(), 6);
}

TEST_F(Panel, AFullPanelRefusesMoreItems)
{
    FEHELP_panelBegin(screen(), 0, 0, 100, 100, 0, 0);
    add({"ITEM", 0, 0, 10, 10});
    // The same object may be added repeatedly, so one is enough to fill the table.
    for (int i = 0; i < FEHELP_PANEL_ITEMS; i++)
        ASSERT_NE(FEHELP_panelAdd(screen(), id("ITEM"), 0, 0, 1, i), nullptr);
    EXPECT_EQ(FEHELP_panelAdd(screen(), id("ITEM"), 0, 0, 1, 500), nullptr);
    EXPECT_EQ(FEHELP_panelAdd(screen(), id("NONE"), 0, 0, 1, 0), nullptr);
}

// ---------------------------------------------------------------- boxes

TEST_F(Helpers, BoxesAppearOneAfterAnother)
{
    // Side 0 in order, side 1 reversed and leftwards; a fourth box is beyond
    // the count.
    std::vector<FEObject *> sides[2];
    for (const char *name : {"BX10", "BXa1", "BXa2", "BXa3"})
        sides[0].push_back(add({name, 20, 50, 16, 16}));
    for (const char *name : {"BX20", "BXb1", "BXb2", "BXb3"})
        sides[1].push_back(add({name, 20, 90, 16, 16}));
    // The count is set before the boxes are shown. It covers three of the four on each side, so
    // the last ones must stay where they are.
    FEHELP_setBoxCount(screen(), 3, 0);
    FEHELP_showBoxes(screen(), 0, 0, 0, 100.0f, 0);
    FEHELP_showBoxes(screen(), 1, 0, 1, 300.0f, 1);
    std::vector<int> arrived[2] = {std::vector<int>(4, 0), std::vector<int>(4, 0)};
    for (int tick = 1; tick <= 10; tick++)
        for (int side = 0; side < 2; side++) {
            FEHELP_updateBoxes(screen(), side);
            // All boxes begin at x = 20, which is none of their targets, so the first tick with
            // another x is the tick of arrival; 0 means the box never moved.
            for (int i = 0; i < 4; i++)
                if (!arrived[side][i] && sides[side][i]->x != 20.0f)
                    arrived[side][i] = tick;
        }
    // The first box arrives on the third tick and the others two ticks apart. On side 1 the order
    // of arrival is turned round.
    EXPECT_EQ(arrived[0], (std::vector<int>{3, 5, 7, 0}));
    EXPECT_EQ(arrived[1], (std::vector<int>{7, 5, 3, 0}));
    // A box takes its width of 16 and a gap of 2, so the third stands 2 * 18 = 36 from the first,
    // to the right on side 0 and to the left on side 1.
    EXPECT_FLOAT_EQ(sides[0][2]->x, 100.0f + 36.0f);
    EXPECT_FLOAT_EQ(sides[1][2]->x, 300.0f - 36.0f);
    FEHELP_resetBoxes(screen(), 0);
    EXPECT_TRUE(sides[0][0]->flags & FEOBJ_HIDDEN);

    // No boxes: nothing moves.
    FEObject *lone = add({"BX30", 20, 150, 16, 16});
    FEHELP_setBoxCount(screen(), 0, 0);
    FEHELP_showBoxes(screen(), 2, 0, 0, 100.0f, 0);
    for (int tick = 0; tick < 10; tick++)
        FEHELP_updateBoxes(screen(), 2);
    EXPECT_FLOAT_EQ(lone->x, 20.0f);
}

// ---------------------------------------------------------------- text and sort

TEST_F(Helpers, MeasuredTextWrapsAndSpacesLinesInJapanese)
{
    // Starts at -1, so that the zeros for the empty text must really have been written.
    float w = -1, h = -1;
    FEHELP_measureText(u"", 0, 0x80, 100, &w, &h);
    EXPECT_EQ(w, 0.0f);
    EXPECT_EQ(h, 0.0f);
    FEHELP_measureText(u"abcd", 0, 0, 100, &w, &h);
    EXPECT_EQ(w, 32.0f);
    const float line = h;
    // Eleven characters of 8 units make 88, too wide for 60, so the text breaks at the blank into
    // 32 and 48 units.
    FEHELP_measureText(u"abcd efghij", 0, 0x80, 60, &w, &h);
    EXPECT_EQ(w, 48.0f) << "the widest line";
    EXPECT_EQ(h, 2 * line);
    setLanguage(11);
    FEHELP_measureText(u"abcd efghij", 0, 0x80, 60, &w, &h);
    // Language 11 adds 2 units between lines, once for two lines.
    EXPECT_EQ(h, 2 * line + 2.0f);
    setLanguage(0);
    // Each percent sign counts, including both of the pair at the end: 1 + 1 + 2 = 4.
    EXPECT_EQ(FEHELP_countFormatArgs(u"%s and %d %%"), 4);
}

// The short form lies 50 characters after the long one; a name without
// one (a group's) keeps its long form for the object to cut.
TEST_F(Helpers, FitTextTakesTheShortFormOnlyWhereThereIsOne)
{
    // Zeroed as a whole, so position 50 holds a terminator and the name has no short form until
    // one is copied there.
    char16_t names[100] = {};
    std::memcpy(names, u"abcdefghij", sizeof(u"abcdefghij"));
    // The long form is 10 * 8 = 80 units wide: too much for 40, well within 200. The short form
    // takes 24 and fits both.
    FETextObject *narrow = text("NARR", 0, 40), *wide = text("WIDE", 0, 200);
    EXPECT_EQ(FEHELP_fitText(&wide->common, names), names);
    EXPECT_EQ(FEHELP_fitText(&narrow->common, names), names) << "no short form: the long one";
    std::memcpy(names + 50, u"abc", sizeof(u"abc"));
    EXPECT_EQ(FEHELP_fitText(&narrow->common, names), names + 50);
    EXPECT_EQ(FEHELP_fitText(&wide->common, names), names);
}

TEST_F(Helpers, SortOrdersRecordsOfAnyWidth)
{
    struct Record {
        int key;
        char tag[8];
    };
    // Compares instead of subtracting, since a difference of two ints can overflow.
    auto byKey = [](const void *a, const void *b) {
        const int x = static_cast<const Record *>(a)->key, y = static_cast<const Record *>(b)->key;
        return x < y ? -1 : x > y ? 1 : 0;
    };
    // A fixed seed gives the same records on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int count : {0, 1, 2, 8, 9, 40, 500}) {
        std::vector<Record> r((size_t)count);
        // Twenty possible keys mean many duplicates in the longer runs. The check looks at the
        // order of the keys alone and asks nothing about the order of equal records.
        for (int i = 0; i < count; i++)
            r[(size_t)i] = Record{(int)(rng() % 20), {}};
        FEHELP_sort(r.data(), count, (int)sizeof(Record), byKey);
        EXPECT_TRUE(std::is_sorted(r.begin(), r.end(), [](const Record &a, const Record &b) { return a.key < b.key; }))
            << count;
    }
    std::vector<Record> sortedAlready(100);
    // The keys run from 100 down to 1, so the sort has to reverse the whole array.
    for (int i = 0; i < 100; i++)
        sortedAlready[(size_t)i].key = 100 - i;
    FEHELP_sort(sortedAlready.data(), 100, (int)sizeof(Record), byKey);
    EXPECT_EQ(sortedAlready.front().key, 1);
    EXPECT_EQ(sortedAlready.back().key, 100);
}

// ---------------------------------------------------------------- titles

TEST_F(Helpers, ModeTablesAndTitles)
{
    EXPECT_EQ(FEHELP_modeRewardIndex(21), -1);
    EXPECT_EQ(FEHELP_modeRewardIndex(14), 0);
    EXPECT_EQ(FEHELP_modeRewardIndex(34), 10);
    EXPECT_EQ(FEHELP_modeGroupId(14), 65) << "the group of the competition";
    EXPECT_EQ(FEHELP_modeGroupId(26), 86);
    EXPECT_EQ(FEHELP_modeGroupId(2), 0);
    // Mode 0 gives a title of five blanks, not an empty text.
    FEHELP_setModeTitle(0);
    EXPECT_EQ(narrow(FEHELP_getTitleText()), "     ");
    FEHELP_setTitleText(u"Northern Cup");
    EXPECT_EQ(narrow(FEHELP_getTitleText()), "Northern Cup");
}

TEST_F(Helpers, ScreenTitleSkipsTheNamedScreens)
{
    add({"TITL", 0, 0, 100, 20});
    add({"TERR", 0, 30, 100, 20});
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 21);
    FEHELP_setTitleText(u"Cup");
    // Clears the log before each call and returns a copy, so each comparison sees the messages of
    // one call alone.
    auto messages = [] {
        harness::log.clear();
        FEHELP_showScreenTitle(screen());
        return harness::log;
    };
    EXPECT_EQ(messages(), (std::vector<std::string>{"TITL:600", "TERR:601"}));
    // The name belongs to the live screen and is overwritten below. It is put back before the mode
    // changes, so that in the last check the mode is what keeps TITL from its message.
    char name[sizeof screen()->name];
    std::memcpy(name, screen()->name, sizeof name);
    std::strcpy(screen()->name, "TMMAIN");
    EXPECT_EQ(messages(), (std::vector<std::string>{"TERR:601"})) << "tmmain keeps its TITL";
    std::memcpy(screen()->name, name, sizeof name);
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 28);
    EXPECT_EQ(messages(), (std::vector<std::string>{"TERR:601"}));
}

// ---------------------------------------------------------------- ticker

TEST_F(Helpers, TickerScrollsTwoUnitsATickAndWrapsByItsPeriod)
{
    FETextObject *t = text("NOTE", 40, 200);
    FEHELP_startTicker(screen(), id("NOTE"), u"NEWS");
    // 28 blanks and the four letters, 8 units each.
    EXPECT_FLOAT_EQ(FEHELP_tickerPeriod(), 256.0f);
    const std::string shown = narrow(t->text);
    EXPECT_EQ(shown.substr(0, 32), std::string(28, ' ') + "NEWS");
    // The object is 200 wide and the line moves by up to a period of 256, so at least 456 units,
    // or 57 characters, are needed to leave no hole.
    EXPECT_GE((int)shown.size() * 8, 200 + 256) << "long enough to fill the object through a wrap";
    EXPECT_EQ(shown.substr(32, 10), std::string(10, ' ')) << "the text repeats from its start";
    for (int i = 0; i < 50; i++)
        FEHELP_updateTicker();
    EXPECT_FLOAT_EQ(t->common.x, 40.0f - 100.0f);
    for (int i = 0; i < 79; i++)
        FEHELP_updateTicker();
    EXPECT_FLOAT_EQ(t->common.x, 40.0f - 258.0f + 256.0f) << "below the wrap it jumps a period";

    // Hebrew: rightwards from one period to the left.
    setLanguage(10);
    FEHELP_startTicker(screen(), id("NOTE"), u"NEWS");
    EXPECT_FLOAT_EQ(t->common.x, 40.0f - 256.0f);
    // From 40 - 256 = -216 the line moves right by 258 to 42, past its home at 40, and goes back
    // one period to -214.
    for (int i = 0; i < 129; i++)
        FEHELP_updateTicker();
    EXPECT_FLOAT_EQ(t->common.x, 40.0f + 2.0f - 256.0f);
    setLanguage(0);
}

TEST_F(Helpers, NewTickerSendsTheOldOneHomeAndAnEmptyOneStops)
{
    FETextObject *a = text("NOTE", 40, 200);
    FETextObject *b = text("NOT2", 300, 100);
    FEHELP_startTicker(screen(), id("NOTE"), u"one");
    for (int i = 0; i < 5; i++)
        FEHELP_updateTicker();
    FEHELP_startTicker(screen(), id("NOT2"), u"two");
    EXPECT_FLOAT_EQ(a->common.x, 40.0f);
    EXPECT_EQ(FEHELP_tickerObject(), &b->common);
    // A missing object leaves the running ticker, sent home.
    FEHELP_updateTicker();
    FEHELP_startTicker(screen(), id("GONE"), u"three");
    EXPECT_FLOAT_EQ(b->common.x, 300.0f);
    EXPECT_EQ(FEHELP_tickerObject(), &b->common);
    // An empty text stops the ticker: the object is cleared and sent home, and no object is left
    // for later updates to move.
    FEHELP_startTicker(screen(), 0, u"");
    EXPECT_EQ(narrow(b->text), "");
    EXPECT_EQ(FEHELP_tickerObject(), nullptr);
    FEHELP_updateTicker();
    EXPECT_FLOAT_EQ(b->common.x, 300.0f);
}

TEST_F(Helpers, TickerOfAFontWithoutWidthEndsItsLine)
{
    // No glyph of this text has a width: the line stops growing at once
    // instead of running past the buffer.
    FETextObject *t = text("NOTE", 40, 200);
    FEHELP_startTicker(screen(), id("NOTE"), u"\u4E00\u4E01");
    // The size counts units, so it holds even though narrow() cannot show these characters.
    EXPECT_LE(narrow(t->text).size(), (size_t)FEHELP_TICKER_CHARS - 1);
    // More letters than the buffer takes: the line is cut to leave one place for the terminator.
    std::u16string huge(600, u'x');
    FEHELP_startTicker(screen(), id("NOTE"), huge.c_str());
    EXPECT_EQ(narrow(t->text).size(), (size_t)FEHELP_TICKER_CHARS - 1);
}

// ---------------------------------------------------------------- competition texts

TEST_F(Helpers, NextFixtureLinesByLanguage)
{
    struct Case {
        int language;
        const char *line;
    } cases[] = {
        {0, "March 7 '03  -  Ashford v Brayton"},  {2, "7 March 03  -  Ashford v Brayton"},
        {3, "7 March '03  -  Ashford v Brayton"},  {10, "'03 March 7  -  Ashford v Brayton"},
        {11, "'03 3/7   -  Ashford v Brayton"},    {12, "3/7 '03  -  Ashford v Brayton"},
    };
    for (const Case &c : cases) {
        char16_t out[128];
        // The month goes in twice, as a name and as a number from 0, so 2 is printed as 3 by the
        // languages that write it in digits (11 and 12). The year 3 is padded to 03.
        FEHELP_formatFixture(out, 128, c.language, u"March", 2, 7, 3, u"Ashford", u"v", u"Brayton");
        EXPECT_EQ(narrow(out), c.line) << c.language;
    }
}

TEST_F(Helpers, SentencesTakeTheirTextOnlyAsArguments)
{
    char16_t out[128];
    // In the format only %s is a place to fill; %n and %x pass through as plain text. With a
    // single place the second argument may be null.
    FEHELP_formatSentence(out, 128, u"%n%x%s", u"Rovers", nullptr);
    EXPECT_EQ(narrow(out), "%n%xRovers");
    FEHELP_formatSentence(out, 128, u"%s meets %s", u"East", u"West");
    EXPECT_EQ(narrow(out), "East meets West");
    // Language 10 exchanges the two arguments, and does so only when the sentence has a place for
    // both.
    setLanguage(10);
    FEHELP_formatSentence(out, 128, u"%s meets %s", u"East", u"West");
    EXPECT_EQ(narrow(out), "West meets East");
    FEHELP_formatSentence(out, 128, u"%s wins", u"East", u"West");
    EXPECT_EQ(narrow(out), "East wins") << "one place: no exchange";
    setLanguage(0);
}

} // namespace
