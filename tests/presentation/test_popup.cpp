// In-game popups: the layout reader, the show and hide machine, placement,
// the texts of the data tags, the line-up diagram and the built archive.
#include "presentation/popup.h"

#include "cmn/big.h"
#include "cmn/wstr.h"
#include "data/text.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "pc/karven.h"
#include "presentation/chore.h"
#include "shell/event.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A file that is missing or can't be opened gives a failed stream, whose iterators are at the end
// at once, so the result is an empty vector rather than an error.
std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Game data files by name, from the build's data folder.
void *buildHook(const char *name, int, int *size)
{
    // Names may come with backslashes as separators; they are turned into slashes on a copy,
    // because the name itself is const.
    std::string rel = name;
    for (char &c : rel)
        if (c == '\\')
            c = '/';
    const std::vector<uint8_t> bytes = readFile(std::string(KAVO_BUILD_DIR) + "/" + rel);
    // A missing file and an empty one look the same here. Both give null, and *size is then left
    // as the caller had it.
    if (bytes.empty())
        return nullptr;
    // The buffer must come from malloc, since the tests register this hook together with std::free
    // as its release function.
    void *p = std::malloc(bytes.size());
    std::memcpy(p, bytes.data(), bytes.size());
    *size = (int)bytes.size();
    return p;
}

// A null text becomes a string of its own, so a comparison can expect "no text" and a failure
// doesn't dereference null.
std::u16string str(const char16_t *s) { return s ? std::u16string(s) : u"<null>"; }

// The request is one shared block owned by the chore code. Tests write into it directly before a
// show, because the show event itself carries only a number of frames.
PopupRequest &request() { return *(PopupRequest *)CHORE_getPopupRequest(); }

// Base fixture. Each test starts and ends with no layouts loaded and no file hooks, so nothing
// cached under a slot number passes from one test to the next.
class Popup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The expected placements in the tests are worked out for this size; a test that needs
        // another one sets it itself.
        KARVEN_setscreensize(640, 480, 16);
        POPUP_purge();
        POPUP_setFileHooks(nullptr, nullptr);
        std::memset(&request(), 0, sizeof(PopupRequest));
        // These come after the memset, which would otherwise turn them into 0. With -1 neither
        // side names a team or player.
        request().side[0].team = request().side[1].team = -1;
        request().side[0].player = request().side[1].player = -1;
    }
    void TearDown() override
    {
        POPUP_purge();
        POPUP_setFileHooks(nullptr, nullptr);
        KARVEN_setscreensize(0, 0, 0);
    }
    // An empty companion text is passed as a null pointer with size 0, which is how a layout
    // without one is read. The check is an EXPECT because gtest's ASSERT macros can't be used in a
    // function that returns a value.
    const PopupLayout *parse(int slot, const std::string &lay, const std::string &vis="")
    {
        EXPECT_EQ(POPUP_parseLayoutText(slot, lay.data(), (int)lay.size(), vis.empty() ? nullptr : vis.data(),
                                        (int)vis.size()),
                  1);
        return POPUP_getLayout(slot);
    }
    // Gives null for a null layout as well as for an unknown name. If two objects share a name,
    // the first in the sorted order wins.
    static const PopupObject *find(const PopupLayout *l, const char *name)
    {
        for (int i = 0; l && i < l->count; i++)
            if (std::strcmp(l->objects[i]->name, name) == 0)
                return l->objects[i];
        return nullptr;
    }
    // The two arguments travel by different roads: the slot goes through the shared request, which
    // must be set before the event, and the length goes as the event's data, a pointer to a local
    // that is valid only during the call.
    void show(int slot, int frames)
    {
        request().slot = slot;
        const int32_t n = frames;
        POPUP_onEvent(EVENT_POPUP_SHOW, &n);
    }
    void hide(int frames)
    {
        const int32_t n = frames;
        POPUP_onEvent(EVENT_POPUP_HIDE, &n);
    }
};

// A caption: a box sliding from below, a title fading in, a picture that
// never moves (no "putrans").
const char *const kLay="; a test layout\r\n"
                         "numobjects=3\r\n"
                         "[object 0]\r\n"
                         "objecttype=24\r\n"
                         "objectname=BACK\r\n"
                         "xposition=80\r\n"
                         "yposition=320\r\n"
                         "width=480\r\n"
                         "height=70\r\n"
                         "zposition=0\r\n"
                         "[object 1]\r\n"
                         "objecttype=1\r\n"
                         "objectname=PLYR\r\n"
                         "xposition=100\r\n"
                         "yposition=330\r\n"
                         "width=200\r\n"
                         "height=20\r\n"
                         "zposition=2\r\n"
                         "[object 2]\r\n"
                         "objecttype=0\r\n"
                         "objectname=STIL\r\n"
                         "xposition=10\r\n"
                         "yposition=12\r\n"
                         "width=16\r\n"
                         "height=16\r\n"
                         "zposition=1\r\n";
// Sections are matched to layout objects by objectname, and putrans is an index into the layout's
// transitions. BACK takes number 2 and PLYR number 3, so their motions have different time
// windows. STIL has no section and keeps a null transition.
const char *const kVis="[BACK]\r\nputrans=2\r\n[PLYR]\r\nputrans=3\r\n";

} // namespace

TEST_F(Popup, ReadsKeysByTableOrderAndType)
{
    // "[object " before "[", "colour2" before "colour", "textcolourid"
    // before "textid", the angle mask, "starttopleft" both ways, vertices,
    // leading blanks kept and trailing ones dropped, "{PSX}" and ";" lines
    // passed over.
    const std::string lay="numobjects=6\n"
                            "[object 0]\n"
                            "objecttype=24\n"
                            "objectname=RND1\n"
                            "colour=0x11223344  \t\n"
                            "colour2=0xAABBCCDD\n"
                            "angle=90-360\n"
                            "[object 1]\n"
                            "objecttype=26\n"
                            "xposition=10\n"
                            "yposition=20\n"
                            "width=5\n"
                            "height=7\n"
                            "starttopleft=1\n"
                            "[object 2]\n"
                            "objecttype=26\n"
                            "xposition=10\n"
                            "yposition=20\n"
                            "width=5\n"
                            "height=7\n"
                            "starttopleft=0\n"
                            "[object 3]\n"
                            "objecttype=28\n"
                            "vertex1=1,2\n"
                            "vertex2=-3,4\n"
                            "vertex3=5,-6\n"
                            "colour=0x1\n"
                            "colour3=0x3\n"
                            "[object 4]\n"
                            "objecttype=1\n"
                            "objectname=HSCR\n"
                            "textcolourid=3\n"
                            "textid=44\n"
                            "fontid=2\n"
                            "; textid=99\n"
                            "textid=98 {PSX}\n"
                            "[object 5]\n"
                            "objecttype=13\n"
                            "colour=0x5\n"
                            "colour4=0x9\n"
                            "angle=0-360\n";
    // Slot 3 is one of those with motions, but no companion text is given, so no object is tied to
    // a transition and the positions read below stay as the file has them.
    const PopupLayout *l = parse(3, lay);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 6);
    const PopupObject *rnd = find(l, "RND1");
    ASSERT_NE(rnd, nullptr);
    EXPECT_EQ(rnd->colour[0], 0x11223344u);
    EXPECT_EQ(rnd->colour[1], 0xAABBCCDDu) << "colour2 changes only the second colour";
    // Bit n stands for the step at n x 90 degrees. The range 90-360 sets bits 1, 2 and 3 and
    // leaves bit 0 clear: binary 1110, or 0xE.
    EXPECT_EQ(rnd->quadrants, 0xEu) << "steps 90, 180 and 270 of 0..359";
    const PopupObject *bars[2] = {nullptr, nullptr};
    const PopupObject *tri = nullptr, *text = nullptr, *rect = nullptr;
    for (int i = 0; i < l->count; i++) {
        const PopupObject *o = l->objects[i];
        // The first bar found goes to bars[0] and the next to bars[1], so the checks below rely on
        // the sort leaving equal depths in file order.
        if (o->type == POPOBJ_BAR)
            bars[bars[0] ? 1 : 0] = o;
        if (o->type == POPOBJ_TRIANGLE)
            tri = o;
        if (o->type == POPOBJ_TEXT)
            text = o;
        if (o->type == POPOBJ_RECT)
            rect = o;
    }
    // Stops the test here if a type was not found, before the pointers are used.
    ASSERT_TRUE(bars[0] && bars[1] && tri && text && rect);
    // Depth 0 for all: the sort keeps the first of the smallest depth first,
    // so the bars stay in file order.
    EXPECT_EQ(bars[0]->endX, 15);
    // The bar runs from its start to its end corner: 20 + 7 = 27 when it starts at the top left.
    // With starttopleft=0 the two y values change places, 27 to 20, while x still runs from 10 to
    // 15.
    EXPECT_EQ(bars[0]->endY, 27);
    EXPECT_EQ(bars[0]->y, 20);
    EXPECT_EQ(bars[1]->endX, 15);
    EXPECT_EQ(bars[1]->endY, 20);
    EXPECT_EQ(bars[1]->y, 27) << "starttopleft 0 starts the bar at the bottom-left";
    // Vertices are numbered from 1 in the file and from 0 in the arrays, so vertex2=-3,4 lands in
    // vx[1]. Signs must survive the reading.
    EXPECT_EQ(tri->vx[1], -3);
    EXPECT_EQ(tri->vy[2], -6);
    EXPECT_EQ(tri->colour[0], 1u);
    // The file never names colour2 for the triangle. The value 1 comes from the plain "colour"
    // key, which fills all the corners, and colour3 then replaces only the third.
    EXPECT_EQ(tri->colour[1], 1u);
    EXPECT_EQ(tri->colour[2], 3u);
    // The tag and textId both come from textid=44. Had the line behind ";" or the one marked
    // "{PSX}" been read, they would be 99 or 98.
    EXPECT_EQ(text->tag, 44);
    EXPECT_EQ(text->colourId, 3);
    EXPECT_EQ(text->textId, 44);
    EXPECT_EQ(text->fontId, 2);
    EXPECT_EQ(rect->colour[0], 5u);
    // Again the plain colour goes to every corner first, 5 here, and colour4 then changes the last
    // one to 9.
    EXPECT_EQ(rect->colour[3], 9u);
    EXPECT_EQ(rect->quadrants, 0u) << "a rectangle takes no angle";
    EXPECT_EQ(rect->style & 1, 0u);
}

// The new shape depends on both the slot and the object's name. Slot 9 reads the same texts as a
// control and keeps the file's shapes.
TEST_F(Popup, RedCardSlotRenamesItsPictures)
{
    const std::string lay="numobjects=3\n[object 0]\nobjecttype=0\nobjectname=CRDB\nsname=CRDY\n"
                            "[object 1]\nobjecttype=0\nobjectname=CRDW\nsname=CRDZ\n"
                            "[object 2]\nobjecttype=0\nobjectname=ARRW\nsname=ARRI\n";
    const std::string vis="[CRDB]\nsname=OTHR\n";
    for (int slot : {9, 10}) {
        const PopupLayout *l = parse(slot, lay, vis);
        ASSERT_NE(l, nullptr);
        // In slot 9 the companion's OTHR replaces the layout's CRDY. In slot 10 REDB wins over
        // both, so a companion text can't undo the red card picture.
        EXPECT_STREQ(find(l, "CRDB")->shape, slot == 10 ? "REDB" : "OTHR");
        EXPECT_STREQ(find(l, "CRDW")->shape, slot == 10 ? "REDC" : "CRDZ");
        // ARRW is not one of the renamed pictures, so its shape is the same in both slots.
        EXPECT_STREQ(find(l, "ARRW")->shape, "ARRI");
    }
}

TEST_F(Popup, RefusesWhatHasNowhereToGo)
{
    // Keys before the first object, objects beyond the count, a second
    // count, an over-long line, over-long names and a companion section
    // that matches nothing.
    std::string longLine="xposition=7" + std::string(300, '0') + "\nwidth=99\n";
    // The order matters. The first two lines come before the count is known and are dropped, and
    // the first numobjects fixes the count at 2. That makes "[object 2]" one too many, while
    // objects 0 and 1 are still accepted.
    const std::string lay="xposition=55\n"
                            "[object 9]\n"
                            "numobjects=2\n"
                            "numobjects=5\n"
                            "[object 0]\n"
                            "objecttype=0\n"
                            "objectname=ABCDEFGHIJ\n"
                            "sname=SHAPE-NAME-THAT-IS-LONG\n"
                            "zposition=4\n" +
                            longLine +
                            "[object 1]\n"
                            "objecttype=13\n"
                            "objectname=BOX\n"
                            "xposition=3\n"
                            "zposition=1\n"
                            "[object 2]\n"
                            "objecttype=13\n"
                            "xposition=1000\n"
                            "objectname=LOST\n";
    // Traced in order: xposition=77 has no section, width=5 follows an unknown name with no object
    // chosen yet, and both are dropped. BOX then takes width=33. The second unknown name doesn't
    // clear the choice, so height=8 goes to BOX too.
    const std::string vis="xposition=77\n[NONE]\nwidth=5\n[BOX]\nwidth=33\nputrans=9\n[NONE]\nheight=8\n";
    const PopupLayout *l = parse(2, lay, vis);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 2);
    EXPECT_EQ(find(l, "LOST"), nullptr);
    // The indices are turned round against the file: BOX has zposition 1 and sorts before the
    // picture with 4.
    const PopupObject *pic = l->objects[1];
    const PopupObject *box = l->objects[0];
    EXPECT_STREQ(box->name, "BOX") << "sorted by depth";
    // Ten letters are cut to seven. The shape below is cut in the same way, to one less than
    // POPUP_SHAPE, which leaves room for the terminator.
    EXPECT_STREQ(pic->name, "ABCDEFG");
    EXPECT_EQ(std::strlen(pic->shape), (size_t)POPUP_SHAPE - 1);
    EXPECT_EQ(pic->width, 99) << "the rest of a cut line is passed over, the next line read";
    // Still 3: the keys under the refused "[object 2]" are not credited to object 1, which would
    // have made this 1000.
    EXPECT_EQ(box->x, 3);
    EXPECT_EQ(box->width, 33);
    EXPECT_EQ(box->height, 8) << "an unmatched section leaves the previous object current";
    EXPECT_EQ(box->transition, nullptr) << "putrans beyond the transitions is ignored";
    EXPECT_EQ(l->cornerX, 3);
}

// An object with a transition is stored relative to that transition's corner, so moving the corner
// moves the object. One without a transition keeps its position from the file.
TEST_F(Popup, ObjectsBecomeRelativeToTheirTransition)
{
    const PopupLayout *l = parse(3, kLay, kVis);
    ASSERT_NE(l, nullptr);
    const PopupObject *back = find(l, "BACK"), *plyr = find(l, "PLYR"), *still = find(l, "STIL");
    ASSERT_TRUE(back && plyr && still);
    // The file order is BACK, PLYR, STIL; the depths 0, 2 and 1 put STIL in the middle.
    EXPECT_EQ(l->objects[0], back);
    EXPECT_EQ(l->objects[1], still);
    EXPECT_EQ(l->transitionCount, POPUP_TRANSITIONS);
    // The object points into the layout's own array instead of holding a copy, so a change to the
    // transition is seen by each object tied to it.
    ASSERT_EQ(back->transition, &l->transitions[2]);
    EXPECT_EQ(back->transition->cornerX, 80);
    EXPECT_EQ(back->transition->cornerY, 320);
    EXPECT_EQ(back->transition->extentX, 480);
    EXPECT_EQ(back->x, 0);
    // PLYR lies at 100, 330 in the file. It is the only object of transition 3, so that corner is
    // its own position and the remainder is 0, 0.
    EXPECT_EQ(plyr->x, 0);
    EXPECT_EQ(plyr->y, 0);
    EXPECT_EQ(still->x, 10);
    // 10, 12 is STIL's place, the smallest x and y in the file.
    EXPECT_EQ(l->cornerX, 10);
    EXPECT_EQ(l->cornerY, 12);
    // Panels without motions have no transitions.
    EXPECT_EQ(parse(30, kLay, kVis)->transitionCount, 0);
}

// The vertical offset depends on the slot. The table holds samples of the three values at this
// screen size: 16, 0 and 56.
TEST_F(Popup, AnchoringBySlotAt640By480)
{
    const struct {
        int slot, dy;
    } cases[] = {{0, 16}, {25, 16}, {27, 16}, {28, 16}, {34, 0}, {1, 56}, {18, 56}, {33, 56}};
    for (const auto &c : cases) {
        const PopupLayout *l = parse(c.slot, kLay, kVis);
        int x = -1, y = -1;
        float fade = 0;
        POPUP_getPlacement(l, find(l, "STIL"), &x, &y, &fade);
        // The placement is the origin that an object's own coordinates are relative to, not its
        // final place. STIL has x = 10 in the file and still gets 0 here.
        EXPECT_EQ(x, 0) << c.slot;
        EXPECT_EQ(y, c.dy) << c.slot;
        EXPECT_EQ(fade, 1.0f);
    }
    KARVEN_setscreensize(800, 600, 16);
    int x, y;
    float fade;
    // A null object asks for the popup's own origin. The layout of slot 1 is still there from the
    // loop above.
    POPUP_getPlacement(POPUP_getLayout(1), nullptr, &x, &y, &fade);
    // Horizontally the popup is centred: (800 - 640) / 2 = 80.
    EXPECT_EQ(x, 80);
    // Vertically it keeps its distance from the bottom edge: the 56 it has at 480 lines plus all
    // of the extra 600 - 480 = 120.
    EXPECT_EQ(y, 176);
}

TEST_F(Popup, SlidesInRestsAndGoesOut)
{
    const PopupLayout *l = parse(18, kLay, kVis);
    const PopupObject *back = find(l, "BACK"), *plyr = find(l, "PLYR"), *still = find(l, "STIL");
    show(18, 60);
    EXPECT_EQ(POPUP_getState(), POPSTATE_COMING_IN);
    EXPECT_EQ(POPUP_getCurrent(), l);
    EXPECT_EQ(POPUP_getSerial(), 1);
    PopupMotionInfo m{};
    ASSERT_EQ(POPUP_getMotion(2, &m), 1);
    EXPECT_EQ(m.first, 60);
    // 60 x 0.333 = 19.98 and 60 - 19.98 = 40.02, which gives 40. Truncating the product first
    // would give 60 - 19 = 41. The windows are in countdown values, so they run from high to low.
    EXPECT_EQ(m.last, 40) << "60 - 60 x 0.333 truncated after the subtraction";
    ASSERT_EQ(POPUP_getMotion(3, &m), 1);
    EXPECT_EQ(m.first, 40);
    EXPECT_EQ(m.last, 19);
    int x, y, lastY = 1000;
    float fade;
    // Each update lowers the countdown by one, so at a given step it is 60 - step. BACK's window
    // ends at step 20, and its y may not grow again in the remaining steps.
    for (int step = 0; step < 60; step++) {
        POPUP_getPlacement(l, back, &x, &y, &fade);
        EXPECT_GE(fade, 0.0f);
        EXPECT_LE(fade, 2.0f);
        EXPECT_LE(y, lastY) << "it rises from below, step " << step;
        lastY = y;
        POPUP_getPlacement(l, plyr, &x, &y, &fade);
        EXPECT_GE(fade, 0.0f);
        EXPECT_LE(fade, 1.0f);
        // PLYR's window opens at countdown 40, that is at step 60 - 40 = 20. Until then its fade
        // must be exactly 0, or the title would show before the box has arrived.
        if (step < 20) {
            EXPECT_EQ(fade, 0.0f) << "the fade waits for its window, step " << step;
        }
        POPUP_getPlacement(l, still, &x, &y, &fade);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 56);
        EXPECT_EQ(fade, 1.0f);
        POPUP_update();
    }
    POPUP_getPlacement(l, back, &x, &y, &fade);
    // 320 is the transition's corner from the file and 56 the vertical offset of slot 18.
    EXPECT_EQ(y, 320 + 56) << "the slide ends on its corner";
    EXPECT_NEAR(fade, 1.0f, 1e-5);
    // The loop's 60 updates bring the countdown to 0; it takes one more to change the state.
    POPUP_update();
    EXPECT_EQ(POPUP_getState(), POPSTATE_SHOWN);

    hide(30);
    EXPECT_EQ(POPUP_getState(), POPSTATE_GOING_OUT);
    ASSERT_EQ(POPUP_getMotion(2, &m), 1);
    // On the way out the box has the last window instead of the first: 30 x 0.333 = 9.99 truncates
    // to 9, and it ends at 0.
    EXPECT_EQ(m.first, 9);
    EXPECT_EQ(m.last, 0);
    for (int step = 0; step < 30; step++) {
        POPUP_getPlacement(l, back, &x, &y, &fade);
        EXPECT_GE(fade, 0.0f);
        EXPECT_LE(fade, 2.0f);
        POPUP_update();
    }
    POPUP_getPlacement(l, back, &x, &y, &fade);
    // 639 is the last x column's limit in neither direction but the amount of downward travel
    // checked here, so with the slot's 56 the top of the box must reach at least 695.
    EXPECT_GE(y, 639 + 56) << "gone below the screen";
    EXPECT_EQ(fade, 0.0f);
    POPUP_update();
    EXPECT_EQ(POPUP_getState(), POPSTATE_HIDDEN);
    // The popup stays current through the whole way out and is dropped only with this last update.
    EXPECT_EQ(POPUP_getCurrent(), nullptr);
}

TEST_F(Popup, ShowWhileShownTakesTheHalves)
{
    parse(18, kLay, kVis);
    parse(19, kLay, kVis);
    show(18, 0);
    EXPECT_EQ(POPUP_getState(), POPSTATE_SHOWN) << "0 frames shows at once";
    show(19, 40);
    EXPECT_EQ(POPUP_getState(), POPSTATE_GOING_OUT_QUEUED);
    // The 40 frames are shared: 20 for the old popup to go out and 20 for the new one to come in.
    // Until the first half is over the old layout stays current.
    EXPECT_EQ(POPUP_getCountdown(), 20);
    EXPECT_EQ(POPUP_getCurrent(), POPUP_getLayout(18));
    // 20 updates bring the countdown to 0 and the 21st swaps the popups and starts the second
    // half.
    for (int i = 0; i < 21; i++)
        POPUP_update();
    EXPECT_EQ(POPUP_getState(), POPSTATE_COMING_IN_QUEUED);
    EXPECT_EQ(POPUP_getCurrent(), POPUP_getLayout(19));
    EXPECT_EQ(POPUP_getCountdown(), 20);
    EXPECT_EQ(POPUP_getSerial(), 2);
    // While it comes in, a new request replaces it at once.
    show(18, 10);
    // The popup that was still coming in gets no way out, so the new one has the plain state and
    // not the queued one.
    EXPECT_EQ(POPUP_getState(), POPSTATE_COMING_IN);
    EXPECT_EQ(POPUP_getCurrent(), POPUP_getLayout(18));
    hide(0);
    EXPECT_EQ(POPUP_getState(), POPSTATE_HIDDEN) << "0 frames hides at once";
    // A show while shown with nothing to go out over takes the new one at once.
    show(18, 0);
    // Half of 1 frame is 0 in whole numbers, so there is no way out to wait for and no way in to
    // run.
    show(19, 1);
    EXPECT_EQ(POPUP_getState(), POPSTATE_SHOWN);
    EXPECT_EQ(POPUP_getCurrent(), POPUP_getLayout(19));
}

TEST_F(Popup, FadesStayInRangeForEveryKind)
{
    // Each default transition kind and a flash, in and out over odd lengths.
    for (int kind : {POPTRANS_FROM_BELOW, POPTRANS_FROM_ABOVE, POPTRANS_FROM_LEFT, POPTRANS_FROM_RIGHT, POPTRANS_FADE,
                     POPTRANS_FLASH}) {
        POPUP_purge();
        // The layout is handed out as const; the cast lets the test put one kind on all of its
        // transitions while their time windows stay as they are.
        PopupLayout *l = const_cast<PopupLayout *>(parse(20, kLay, kVis));
        for (int t = 0; t < l->transitionCount; t++)
            l->transitions[t].kind = kind;
        for (int frames : {7, 31, 60}) {
            show(20, frames);
            // frames + 1 updates end the way in, so the last pass samples the placement at rest.
            // The hide below needs the popup to be fully shown.
            for (int step = 0; step <= frames + 1; step++) {
                for (int i = 0; i < l->count; i++) {
                    int x, y;
                    float fade;
                    POPUP_getPlacement(l, l->objects[i], &x, &y, &fade);
                    ASSERT_GE(fade, 0.0f) << kind << " " << frames << " " << step;
                    ASSERT_LE(fade, 2.0f) << kind << " " << frames << " " << step;
                }
                POPUP_update();
            }
            hide(frames);
            // The last pass here asks for placements when the popup is already hidden; the fade
            // must stay in range then too.
            for (int step = 0; step <= frames + 1; step++) {
                for (int i = 0; i < l->count; i++) {
                    int x, y;
                    float fade;
                    POPUP_getPlacement(l, l->objects[i], &x, &y, &fade);
                    ASSERT_GE(fade, 0.0f);
                    ASSERT_LE(fade, 2.0f);
                }
                POPUP_update();
            }
            EXPECT_EQ(POPUP_getState(), POPSTATE_HIDDEN);
        }
    }
}

namespace {

// Adds the language texts to the popup fixture, for tests that compare finished strings.
class PopupText : public Popup {
protected:
    void SetUp() override
    {
        Popup::SetUp();
        // The hooks go in before the language is chosen, so the files read for it come from the
        // build's data folder.
        TEXT_setFileHooks(buildHook, std::free);
        TEXT_setLanguage(0);
    }
    void TearDown() override
    {
        // Unloading comes first, while std::free, the partner of the hook's malloc, is still
        // registered. The base teardown runs last, in the reverse order of the setup.
        TEXT_unloadLanguage();
        TEXT_setFileHooks(nullptr, nullptr);
        Popup::TearDown();
    }
};

} // namespace

TEST_F(PopupText, TagsAndTheirTexts)
{
    // 0 means "no tag", so an unknown name needs no separate error value.
    EXPECT_EQ(POPUP_tagId("XYZY"), 0);
    EXPECT_EQ(POPUP_tagId("TMHM"), 19);
    EXPECT_EQ(POPUP_tagId("STAW"), 22);
    EXPECT_EQ(POPUP_tagId("ST14"), 71);
    EXPECT_EQ(POPUP_tagId("SHTH"), 72);
    EXPECT_EQ(POPUP_tagId("PL12"), 167);
    EXPECT_EQ(POPUP_tagId("PA11"), 153);
    EXPECT_EQ(POPUP_tagId("LOGS"), 155);
    EXPECT_EQ(POPUP_tagId("hscr"), 0) << "tags are case-sensitive";
    EXPECT_STREQ(POPUP_tagName(177), "PL22");

    parse(3, kLay, kVis);
    // 61 x 60 + 59 = 3719, one short of the next minute. A text that rounded up would say 62.
    request().time = 61 * 60 + 59;
    // The stored 104 must appear as 4, so the text is not simply the raw number.
    request().side[0].stat[POPSTAT_SCORE] = 104;
    request().side[0].goalNumber = 2;
    show(3, 0);
    EXPECT_EQ(str(POPUP_text(nullptr, POPUP_tagId("TIM3"))), u"61'") << "the minute is the time / 60";
    EXPECT_EQ(str(POPUP_text(nullptr, POPUP_tagId("HSCR"))), u"4");
    EXPECT_EQ(str(POPUP_text(nullptr, POPUP_tagId("GOAL"))), u"2nd goal");
    EXPECT_EQ(str(POPUP_text(nullptr, POPUP_tagId("MTCH"))), u"Friendly") << "a quick match";
    EXPECT_EQ(str(POPUP_text(nullptr, POPUP_tagId("LOGR"))), u"<null>");
    // 11, 12 and 13 take "th" although they end in 1, 2 and 3, while 21 and 22 follow the last
    // digit. 113 shows that the exception goes by the last two digits and not by the whole number.
    const struct {
        int n;
        const char16_t *text;
    } ordinals[] = {{1, u"1st"}, {2, u"2nd"}, {3, u"3rd"}, {4, u"4th"}, {11, u"11th"},
                    {12, u"12th"}, {13, u"13th"}, {21, u"21st"}, {22, u"22nd"}, {113, u"113th"}};
    for (const auto &o : ordinals)
        EXPECT_EQ(str(POPUP_ordinalText(o.n)), o.text) << o.n;
}

TEST_F(PopupText, LanguageTextsAreNeverFormats)
{
    // A player's name with format specifiers goes in as an argument; the
    // substitution text takes its numbers and names in order.
    parse(12, kLay, kVis);
    request().side[0].number = 7;
    request().side[1].number = 14;
    WSTR_strcpy(request().side[0].name, POPUP_NAME_CHARS, u"Ra %s%n%d");
    WSTR_strcpy(request().side[1].name, POPUP_NAME_CHARS, u"Bo");
    show(12, 0);
    // Side 0 is the player coming on and side 1 the one going off. If the finished text were read
    // as a format once more, the specifiers in the name would swallow the arguments meant for the
    // second player.
    EXPECT_EQ(str(POPUP_text(nullptr, POPUP_tagId("PLYR"))), u"On: 7 Ra %s%n%d   Off: 14 Bo");

    char16_t out[64];
    const WSTR_Arg args[2] = {WSTR_num(5), WSTR_txt(u"x")};
    // The two arguments are used up by the first %d and %s. The later ones are copied as written,
    // and %% becomes a single sign.
    WSTR_format(out, 64, u"%d %s %d %q %% %s", args, 2);
    EXPECT_EQ(str(out), u"5 x %d %q % %s") << "surplus and unknown specifiers stay as they are";
    WSTR_format(out, 64, u"%s %d", args, 2);
    EXPECT_EQ(str(out), u"%s 5") << "an argument of the other kind is left for the next specifier";
    // "5%d" is three characters and the terminator is the fourth, so the result fills the buffer
    // exactly.
    WSTR_format(out, 4, u"%d%d", args, 1);
    EXPECT_EQ(str(out), u"5%d");
}

TEST_F(Popup, LineupDiagramGoalkeeper)
{
    POPUP_computeLineup(180, 250);
    int x = 0, y = 0;
    EXPECT_EQ(POPUP_getLineupPoint(0, &x, &y), 1);
    // Point 0 is the goalkeeper, in the middle of the width: 180 / 2 = 90.
    EXPECT_EQ(x, 90);
    EXPECT_EQ(y, 242);
    // Shapes 0 (three at the back), read from the last point: the first
    // defender stands at (61 + 10)% of 180.
    POPUP_getLineupPoint(1, &x, &y);
    // Whole-number division truncates: 12780 / 100 gives 127, and the y below is 18250 / 100 =
    // 182.
    EXPECT_EQ(x, 180 * 71 / 100);
    EXPECT_EQ(y, 250 * 73 / 100);
}

TEST_F(Popup, EverySlotOfTheBuiltArchiveLoads)
{
    // The hooks must be in place before the load, which reads the real built files through them.
    POPUP_setFileHooks(buildHook, std::free);
    POPUP_load();
    for (int slot = 0; slot < POPUP_SLOTS; slot++) {
        const PopupLayout *l = POPUP_getLayout(slot);
        ASSERT_NE(l, nullptr) << slot;
        EXPECT_GT(l->count, 0) << slot;
        // Slots from 29 on are panels without motions; the others have the full set of
        // transitions.
        EXPECT_EQ(l->transitionCount, slot >= 29 ? 0 : POPUP_TRANSITIONS) << slot;
        int tags = 0;
        for (int i = 0; i < l->count; i++) {
            tags += l->objects[i]->tag != 0;
            if (i > 0) {
                EXPECT_LE(l->objects[i - 1]->depth, l->objects[i]->depth);
            }
            if (slot < 29) {
                // In the built files each object of a moving slot must have its putrans. One
                // without it would stand still while the rest of its popup slides or fades.
                EXPECT_NE(l->objects[i]->transition, nullptr) << slot << " " << l->objects[i]->name;
            }
        }
        EXPECT_GT(tags, 0) << slot;
    }
    // The slot 10 renaming is checked on the real data as well, with slot 9 as the unchanged case.
    EXPECT_STREQ(find(POPUP_getLayout(10), "CRDB")->shape, "REDB");
    EXPECT_STREQ(find(POPUP_getLayout(9), "CRDB")->shape, "CRDY");
}
