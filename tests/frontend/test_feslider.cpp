// The scroll bar and the slider driven through their procedures: the thumb
// and the value, drags with their bump effect, steps, the wheel, and the
// scroll bar's queries and messages to the objects it is linked to.
#include "textfixture.h"

#include "frontend/widgets/feslider.h"
#include <algorithm>

using namespace textfix;

namespace {

// An object a scroll bar follows: it answers the count queries and keeps
// what it is told.
struct Target {
    // Has to stay the first member: targetProc and target() cast between FEObject and Target,
    // which works only while both start at the same address.
    FEObject common;
    int total, visible, position;
};
std::vector<std::string> told;

// The count queries return before the default branch, so they never show up in told; what is
// recorded there is what the bar tells its links.
intptr_t targetProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    auto *t = reinterpret_cast<Target *>(o);
    switch (message) {
    case FESBAR_MSG_TOTALX:
    case FESBAR_MSG_TOTALY:
        return t->total;
    case FESBAR_MSG_VISIBLEX:
    case FESBAR_MSG_VISIBLEY:
        return t->visible;
    case FESBAR_MSG_POSITIONX:
    case FESBAR_MSG_POSITIONY:
        return t->position;
    // Frees the object and returns without the default procedure, because o must not be touched
    // after this.
    case FEMSG_DESTROY:
        FEOBJ_free(o);
        return 0;
    default:
        // Kept as id:message:p2, for example LIST:1207:15, and then still handed to the default
        // procedure.
        if (message >= 1200 && message <= 1216)
            told.push_back(harness::idText(o->id) + ":" + std::to_string(message) + ":" + std::to_string(p2));
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}

// Packs the pointer into one word, x in bits 0 to 10 and y in bits 11 to 21. For (104, 205) that
// is 104 + 205 * 2048 = 419944. The masks stop a negative or large x from spilling into y.
uint32_t pointerWord(int x, int y) { return (uint32_t)(x & 0x7FF) | (uint32_t)(y & 0x7FF) << 11; }

// The defaults give a travel of 100 - 0 - 10 = 90, which the expected thumb positions rest on.
// Designated initialisers must name the fields in this order.
struct SliderShape {
    int minimum = 0, maximum = 100;
    int trackStart = 0, trackEnd = 100;
    int thumb = 10;
    bool vertical = false;
};

class Sliders : public Fixture {
protected:
    Sliders() { registrars = {FEOBJ_sliderRegister, FEOBJ_sbarRegister, FEOBJ_soundRegister}; }
    void SetUp() override
    {
        Fixture::SetUp();
        // told is shared by the whole file, so entries of an earlier test would otherwise be
        // compared in the next one.
        told.clear();
    }

    FESliderObject *slider(const SliderShape &s, const char *id = "SLID")
    {
        LayoutObject r{};
        r.x = 100;
        r.y = 200;
        r.clipW = 640;
        r.clipH = 480;
        r.flags = s.vertical ? 0x80u : 0u;
        // The limits go through single bytes, so a shape can only use 0 to 255; larger limits
        // would wrap here without a message.
        r.byteB = (uint8_t)s.minimum;
        r.byteA = (uint8_t)s.maximum;
        LAYMAN_setPresence(r.presence, 67);
        LAYMAN_setPresence(r.presence, 81);
        // The track's start sits in the upper half of packedC and its end in the lower half of
        // packedD: 20 becomes 0x00140000, while 120 is stored as it is.
        r.packedC = (uint32_t)s.trackStart << 16;
        r.packedD = (uint32_t)s.trackEnd;
        r.pair1688[0] = s.vertical ? 10 : (uint32_t)s.trackEnd;
        r.pair1688[1] = s.vertical ? (uint32_t)s.trackEnd : 10;
        r.pair1696[0] = s.vertical ? 10 : (uint32_t)s.thumb;
        r.pair1696[1] = s.vertical ? (uint32_t)s.thumb : 10;
        return reinterpret_cast<FESliderObject *>(build(FEOBJ_slide, r, id));
    }
    static intptr_t send(void *o, int m, intptr_t p1 = 0, intptr_t p2 = 0)
    {
        return FEOBJ_send(static_cast<FEObject *>(o), m, p1, p2);
    }
    static void tick(void *o, int x, int y, int wheel = 0)
    {
        // Only the low 11 bits of the wheel are kept, as with the coordinates. The array lives on
        // the stack, so the words are valid just for the duration of this send.
        const uint32_t words[2] = {pointerWord(x, y), (uint32_t)(wheel & 0x7FF)};
        send(o, FEMSG_OBJTICK, (intptr_t)words, 3);
    }
    // Counts whole log entries since the log was last emptied, so a test that expects 1 depends on
    // nothing earlier having sent the same message.
    static int screenMessages(int message)
    {
        return (int)std::count(harness::log.begin(), harness::log.end(), "menu:" + std::to_string(message));
    }

    // A target on the current screen, found by the scroll bar through the
    // screen's index.
    Target *target(const char *id, int total, int visible, int position)
    {
        FEScreen *s = FE_getCurrentScreen();
        auto *t = reinterpret_cast<Target *>(FEOBJ_alloc("test", (int)sizeof(Target), FEOBJ_TYPE_LIST, s));
        t->common.id = FEUTIL_strToId(id);
        // Both procedures are replaced, so a message sent through either one ends up in
        // targetProc.
        t->common.proc = t->common.baseProc = targetProc;
        t->total = total;
        t->visible = visible;
        t->position = position;
        FE_callScreenProc(s, FEMSG_ADDOBJECT, (intptr_t)t, 0);
        // The index is rebuilt after the object was added; a lookup by id would otherwise work on
        // an index made without it.
        FEOBJ_buildIndex(s);
        return t;
    }
    // A bar 16 wide and 112 high (or the other way round): the track is 100
    // long from 6; the thumb is 20 along the bar.
    FEScrollBarObject *bar(bool vertical, std::initializer_list<const char *> links = {"LIST"})
    {
        LayoutObject r{};
        r.x = 300;
        r.y = 50;
        r.clipW = 640;
        r.clipH = 480;
        r.flags = vertical ? 0x80u : 0u;
        r.pair1624[0] = vertical ? 16 : 112;
        r.pair1624[1] = vertical ? 112 : 16;
        r.pair1696[0] = vertical ? 16 : 20;
        r.pair1696[1] = vertical ? 20 : 16;
        auto *b = reinterpret_cast<FEScrollBarObject *>(build(FEOBJ_sbar, r, "SBAR"));
        std::vector<uint32_t> ids;
        for (const char *l : links)
            ids.push_back(FEUTIL_strToId(l));
        FEOBJ_sbarSetLinks(&b->common, ids.data(), (int)ids.size());
        return b;
    }
};

// The thumb stands at start + travel * (value - minimum) / (maximum - minimum). With the offset
// track that is 20 + 90 * 100 / 100 = 110, and with a minimum of 50 a value of 75 gives 90 * 25 /
// 50 = 45. An empty range must not divide: the value becomes 0 and the thumb stays at the start.
// With no travel the value is still kept, 60 here, though the thumb cannot move.
TEST_F(Sliders, ThumbFollowsTheValueAndStaysAtTheStartWithoutARange)
{
    struct Case {
        const char *name;
        SliderShape shape;
        int value;
        float thumb;
        int valueAfter;
    } cases[] = {
        {"middle", {}, 50, 45.0f, 50},
        {"clamped high", {}, 140, 90.0f, 100},
        {"clamped low", {}, -5, 0.0f, 0},
        {"offset track", {.trackStart = 20, .trackEnd = 120}, 100, 110.0f, 100},
        {"minimum counts", {.minimum = 50, .maximum = 100}, 75, 45.0f, 75},
        {"min = max = 0", {.minimum = 0, .maximum = 0, .trackStart = 8}, 3, 8.0f, 0},
        {"no travel", {.trackStart = 5, .trackEnd = 15, .thumb = 10}, 60, 5.0f, 60},
        {"vertical", {.vertical = true}, 100, 90.0f, 100},
    };
    for (const Case &c : cases) {
        // A new slider for each case, so no value or thumb position carries over from the one
        // before.
        FESliderObject *s = slider(c.shape);
        ASSERT_NE(s, nullptr);
        send(s, FESLIDER_MSG_SET, 0, c.value);
        EXPECT_EQ(send(s, FESLIDER_MSG_GET), c.valueAfter) << c.name;
        EXPECT_FLOAT_EQ(c.shape.vertical ? s->thumbY : s->thumbX, c.thumb) << c.name;
    }
}

TEST_F(Sliders, NewMaximumBelowTheValueLowersIt)
{
    FESliderObject *s = slider({});
    send(s, FESLIDER_MSG_SET, 0, 80);
    send(s, FESLIDER_MSG_MAXIMUM, 0, 40);
    EXPECT_EQ(send(s, FESLIDER_MSG_GET), 40);
    EXPECT_FLOAT_EQ(s->thumbX, 90.0f) << "the new maximum is the track's end";
    // Minimum and maximum are now both 0, so this also takes the path without a range after the
    // slider has held a real value.
    send(s, FESLIDER_MSG_MAXIMUM, 0, 0);
    EXPECT_EQ(send(s, FESLIDER_MSG_GET), 0);
    EXPECT_FLOAT_EQ(s->thumbX, 0.0f);
}

// The sounds tell the outcomes apart: 4 for a step that fits, 6 for one that is cut at a limit, -1
// for none. From 0 a step of 4 gives 4; a further 20 would give 24 and is cut to 10.
TEST_F(Sliders, StepsBumpAtTheLimitsAndPutTheWheelOnTheValue)
{
    FESliderObject *s = slider({.maximum = 10});
    send(s, FESLIDER_MSG_STEP, 0, 4);
    EXPECT_EQ(s->value, 4);
    EXPECT_EQ(takeSound(), 4);
    EXPECT_FALSE(s->sliderFlags & FESLIDER_ATLIMIT);
    EXPECT_FLOAT_EQ(s->wheelCopy, 4.0f);
    send(s, FESLIDER_MSG_STEP, 0, 20);
    EXPECT_EQ(s->value, 10);
    EXPECT_EQ(takeSound(), 6);
    EXPECT_TRUE(s->sliderFlags & FESLIDER_ATLIMIT);
    // A disabled slider does not move.
    s->common.flags |= FEOBJ_DISABLED;
    // An enabled slider would go to 7 here; the flag has to suppress both the move and its sound.
    send(s, FESLIDER_MSG_STEP, 0, -3);
    EXPECT_EQ(s->value, 10);
    EXPECT_EQ(takeSound(), -1);
}

TEST_F(Sliders, StepOfZeroAsksTheScreen)
{
    FESliderObject *s = slider({});
    // Both are static because the lambda below captures nothing, which is what lets it convert to
    // a plain function pointer. They outlive the test, hence the clear.
    static int answer;
    static std::vector<std::string> asked;
    asked.clear();
    FEScreen *screen = FE_getCurrentScreen();
    FE_ScreenProc old = screen->proc;
    screen->proc = [](FEScreen *sc, int message, intptr_t p1, intptr_t p2) -> intptr_t {
        if (message == FESLIDER_MSG_STEPUP || message == FESLIDER_MSG_STEPDOWN) {
            // For the two step queries p1 points to the 32-bit step to fill in and p2 holds the
            // slider's id; in the change message p1 is the object itself.
            asked.push_back(std::to_string(message) + ":" + harness::idText((uint32_t)p2));
            *reinterpret_cast<int32_t *>(p1) = answer;
            return 0;
        }
        if (message == FESLIDER_SCREEN_CHANGED)
            asked.push_back("22:" + harness::idText(reinterpret_cast<FEObject *>(p1)->id));
        return FE_defaultScreenProc(sc, message, p1, p2);
    };
    send(s, FESLIDER_MSG_SET, 0, 50);
    answer = 0;
    send(s, FESLIDER_MSG_STEPUP, 0, 0);
    EXPECT_EQ(s->value, 50) << "the screen left the step 0";
    // SET ran under the replaced procedure too and left no 22 entry, so neither setting a value
    // directly nor a step of 0 reports a change.
    EXPECT_EQ(asked, (std::vector<std::string>{"1304:SLID"}));
    answer = 7;
    send(s, FESLIDER_MSG_STEPDOWN, 0, 0);
    EXPECT_EQ(s->value, 43);
    send(s, FESLIDER_MSG_STEPUP, 0, 2);
    EXPECT_EQ(s->value, 45) << "a given step is not asked for";
    // Two moves, 50 - 7 = 43 and 43 + 2 = 45, give two change messages, but only the first of them
    // needed a query.
    EXPECT_EQ(asked, (std::vector<std::string>{"1304:SLID", "1305:SLID", "22:SLID", "22:SLID"}));
    // Put back before the fixture tears the screen down. The checks above are all EXPECT, so a
    // failure among them does not skip this line.
    screen->proc = old;
}

TEST_F(Sliders, DragPastTheEndGivesTheMaximumAndBumpsOnce)
{
    FESliderObject *s = slider({.maximum = 20});
    FEObject *o = &s->common;
    o->flags |= FEOBJ_FOCUSED;
    // The wheel word shows what the slider put on the wheel.
    auto drag = [&](int x) { tick(s, x, 205, (int)s->wheelCopy); };
    // Over the thumb (at x 100..109), pressed with the pointer button.
    drag(104);
    // The tick before the press is what notices the pointer over the thumb; without this flag the
    // rest would not be testing a drag.
    ASSERT_TRUE(s->sliderFlags & FESLIDER_OVERTHUMB);
    send(s, FEMSG_PRESS, 0, FE_KEY_BUTTON1);
    ASSERT_TRUE(o->flags & FEOBJ_PRESSED);
    quiet();
    drag(149); // 45 along: half the travel of 90
    // 45 of 90 is half the travel, and half of the range 0 to 20 is 10.
    EXPECT_EQ(s->value, 10);
    EXPECT_EQ(takeSound(), 4);
    EXPECT_EQ(screenMessages(FESLIDER_SCREEN_CHANGED), 1);
    int bumps = 0;
    // The first position would put the thumb at 96, past its last place at 90, and bumps. At the
    // other two it is already at the limit and has to stay silent.
    for (int x : {200, 260, 330}) {
        drag(x);
        bumps += takeSound() == 6;
    }
    EXPECT_EQ(s->value, 20);
    EXPECT_FLOAT_EQ(s->thumbX, 90.0f);
    EXPECT_EQ(bumps, 1) << "the bump plays once at the end";
    // x 300 is still right of the track, which spans 100 to 199. The value can only fall below 20
    // if the drag counts the move back from 330 and not the pointer's place.
    drag(300); // back inside
    EXPECT_EQ(takeSound(), 4);
    EXPECT_FALSE(s->sliderFlags & FESLIDER_ATLIMIT);
    EXPECT_LT(s->value, 20);
}

TEST_F(Sliders, WheelStepsTheValueOnceInStep)
{
    FESliderObject *s = slider({.maximum = 30});
    s->common.flags |= FEOBJ_FOCUSED;
    send(s, FESLIDER_MSG_SET, 0, 5);
    // Cleared by hand so the test begins with wheel and slider out of step, whatever SET left in
    // the flag.
    s->sliderFlags &= (uint16_t)~FESLIDER_WHEELSTEP;
    // Until the wheel shows the value the slider keeps pushing it there.
    tick(s, 150, 205, 2);
    EXPECT_FALSE(s->sliderFlags & FESLIDER_WHEELSTEP);
    EXPECT_EQ(s->value, 5);
    // The wheel now reads 5, the same as the value. That agreement sets the flag without a step,
    // and only later differences count: 8 - 5 moves the value by three.
    tick(s, 150, 205, 5);
    EXPECT_TRUE(s->sliderFlags & FESLIDER_WHEELSTEP);
    EXPECT_EQ(s->value, 5);
    tick(s, 150, 205, 8);
    EXPECT_EQ(s->value, 8) << "three notches";
    EXPECT_EQ(screenMessages(FESLIDER_SCREEN_CHANGED), 1);
    tick(s, 150, 205, 8);
    EXPECT_EQ(s->value, 8) << "a wheel that stays is no step";
    // The wheel differs by -2, but y 300 is outside the slider's rows 200 to 209, so the
    // difference is not applied.
    tick(s, 150, 300, 6);
    EXPECT_EQ(s->value, 8) << "the pointer is off the slider";
}

TEST_F(Sliders, ScrollBarQueriesItsFirstLinkAndPlacesTheThumb)
{
    target("LIST", 40, 10, 15);
    FEScrollBarObject *b = bar(true);
    EXPECT_FLOAT_EQ(b->trackY, 6.0f);
    EXPECT_FLOAT_EQ(b->lengthY, 100.0f);
    tick(b, 0, 0);
    EXPECT_EQ(b->total, 40);
    EXPECT_EQ(b->visible, 10);
    // The range is 40 - 10 = 30, so position 15 is half of the travel of 80 and the thumb lands at
    // 46.
    EXPECT_FLOAT_EQ(b->thumbY, 6.0f + 80.0f * 15 / 30);
    EXPECT_EQ(send(b, FESBAR_MSG_THUMBOFFSET), 46);
    EXPECT_EQ(send(b, FESBAR_MSG_TRAVEL), 80) << "track length less the thumb's height";

    FEOBJ_sbarSetProportional(&b->common, 1);
    tick(b, 0, 0);
    // A proportional thumb takes visible / total of the track: 100 * 10 / 40 = 25, which leaves a
    // travel of 75. Half of that plus 6 is the 43.5 expected next.
    EXPECT_FLOAT_EQ(b->thumbH, 25.0f);
    EXPECT_FLOAT_EQ(b->thumbY, 6.0f + 100.0f * 15 / 40);
    EXPECT_EQ(send(b, FESBAR_MSG_TRAVEL), 75);

    // Totals below the visible count, and none at all, keep the thumb at
    // the track's start.
    for (int total : {4, 0}) {
        Target *t = reinterpret_cast<Target *>(FEOBJ_find(FE_getCurrentScreen(), FEUTIL_strToId("LIST")));
        t->total = total;
        t->visible = total ? 10 : 0;
        // Proportional sizing is on only for the total of 0, where visible / total would divide by
        // zero. The total of 4 tests the plain thumb with a range that would be negative.
        FEOBJ_sbarSetProportional(&b->common, total == 0);
        tick(b, 0, 0);
        EXPECT_FLOAT_EQ(b->thumbY, 6.0f) << total;
        EXPECT_GE(b->total, b->visible);
    }
}

TEST_F(Sliders, EverythingVisibleIgnoresPresses)
{
    target("LIST", 8, 10, 0);
    FEScrollBarObject *b = bar(true);
    // The pointer is over the bar, so the press is ignored because nothing can scroll and not
    // because it missed.
    tick(b, 308, 100);
    EXPECT_EQ(b->total, 10) << "raised to the visible count";
    send(b, FEMSG_PRESS, 0, FE_KEY_BUTTON1);
    EXPECT_FALSE(b->common.flags & FEOBJ_PRESSED);
    send(b, FEMSG_RELEASE, 0, FE_KEY_BUTTON1);
    EXPECT_TRUE(told.empty());
}

// The press picks the area and the release sends its message. For the vertical bar the thumb
// covers 96 to 115 (50 + 46, 20 high); for the horizontal one it covers x 346 to 365, so 310 lies
// before it and 395 after it. LST2 has no counts of its own and is told all the same, since only
// the first link is queried.
TEST_F(Sliders, ReleaseTellsEveryLinkInTheOrderOfTheAreas)
{
    target("LIST", 40, 10, 15);
    target("LST2", 0, 0, 0);
    struct Case {
        bool vertical;
        int x, y;     // the pointer at the press (0: none)
        uint32_t key; // key bits
        int message;
    } cases[] = {
        {true, 308, 58, 0, FESBAR_MSG_BEFOREY},           // track above the thumb (96..115)
        {true, 308, 130, 0, FESBAR_MSG_AFTERY},           // below it
        {true, 308, 100, 0, FESBAR_MSG_THUMB},            // the thumb
        {true, 0, 0, FE_KEY_UP, FESBAR_MSG_FIRSTY},       // keys stand for the arrows
        {true, 0, 0, FE_KEY_DOWN, FESBAR_MSG_SECONDY},
        {true, 308, 58, FE_KEY_UP, FESBAR_MSG_BEFOREY},   // the track comes first
        {false, 0, 0, FE_KEY_LEFT, FESBAR_MSG_FIRSTX},
        {false, 0, 0, FE_KEY_RIGHT, FESBAR_MSG_SECONDX},
        {false, 0, 0, FE_KEY_DOWN, 0},                    // not an arrow of this bar
        {false, 310, 55, 0, FESBAR_MSG_BEFOREX},
        {false, 395, 55, 0, FESBAR_MSG_AFTERX},
    };
    for (const Case &c : cases) {
        FEScrollBarObject *b = bar(c.vertical, {"LIST", "LST2"});
        tick(b, c.x, c.y);
        // Emptied after the tick, so the comparison sees only what press and release send.
        told.clear();
        send(b, FEMSG_PRESS, 0, c.key);
        send(b, FEMSG_RELEASE, 0, c.key);
        std::vector<std::string> want;
        if (c.message)
            want = {"LIST:" + std::to_string(c.message) + ":0", "LST2:" + std::to_string(c.message) + ":0"};
        EXPECT_EQ(told, want) << c.vertical << " " << c.x << "," << c.y << " key " << std::hex << c.key;
        FEOBJ_send(&b->common, FEMSG_DESELECT, 0, 0);
    }
}

TEST_F(Sliders, ThumbDragDrivesEveryLinkAndBumpsOnceAtTheEnd)
{
    target("LIST", 40, 10, 0);
    target("LST2", 0, 0, 0);
    FEScrollBarObject *b = bar(true, {"LIST", "LST2"});
    tick(b, 308, 10 + 50);
    // At position 0 the thumb covers y 56 to 75, so 60 is on it. Pressing any other area would not
    // start a drag.
    ASSERT_EQ(b->hits & FESBAR_HITS, FESBAR_HIT_THUMB);
    send(b, FEMSG_PRESS, 0, FE_KEY_BUTTON1);
    quiet();
    told.clear();
    tick(b, 308, 100); // 40 of the travel of 80
    // 40 of the travel of 80 is half of the range 40 - 10, hence position 15. The thumb is 4
    // pixels under the pointer at the press and keeps that distance.
    EXPECT_EQ(told, (std::vector<std::string>{"LIST:1207:15", "LST2:1207:15"}));
    EXPECT_EQ(takeSound(), 4);
    int bumps = 0;
    for (int y : {160, 200, 260}) {
        tick(b, 308, y);
        bumps += takeSound() == 6;
    }
    EXPECT_EQ(bumps, 1);
    EXPECT_EQ(told.back(), "LST2:1207:30");
    // The thumb's last place is the track's start plus the travel, 6 + 80, matching position 30.
    EXPECT_FLOAT_EQ(b->thumbY, 86.0f);
}

TEST_F(Sliders, LinksBeyondEightAreRefused)
{
    FEScrollBarObject *b = bar(true, {"LIST"});
    uint32_t ids[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Nine links are refused as a whole: the old count and the old first link stay, and no partial
    // list is taken over.
    EXPECT_EQ(FEOBJ_sbarSetLinks(&b->common, ids, 9), 0);
    EXPECT_EQ(b->linkCount, 1);
    EXPECT_EQ(b->links[0], FEUTIL_strToId("LIST"));
    EXPECT_EQ(FEOBJ_sbarSetLinks(&b->common, ids, 8), 1);
    EXPECT_EQ(b->linkCount, 8);
    // Without links the bar neither asks nor tells.
    EXPECT_EQ(FEOBJ_sbarSetLinks(&b->common, nullptr, 0), 1);
    tick(b, 308, 60);
    EXPECT_EQ(b->total, 0);
}

} // namespace
