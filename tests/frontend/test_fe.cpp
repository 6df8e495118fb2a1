// The front-end core and screen manager on fixture screens: the change
// queue, the screen stack, focus after a pop, drawing order and input.
#include "harness.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "cmn/abort.h"
#include "frontend/prim.h"

using namespace harness;

namespace {

const ObjectSpec button1{"BTN1", 100, 100, 80, 20};
const ObjectSpec button2{"BTN2", 100, 200, 80, 20};

std::vector<ScreenSpec> menus()
{
    return {
        {"menu", {button1, button2}},
        {"other", {{"OTH1", 300, 100, 80, 20}}},
        {"over1", {{"OVA1", 300, 300, 80, 20}}},
        {"over2", {{"OVB1", 400, 300, 80, 20}}},
        {"LegalScr", {}},
        {"FEVIDEO", {}},
        {"averyveryverylongscreenname", {}},
    };
}

int pendingEffect()
{
    auto *s = reinterpret_cast<FESoundObject *>(FEOBJ_soundFind());
    return s ? s->pending : -99;
}

using Core = Fixture;

TEST_F(Core, GotoThenPopTrace)
{
    start(0, menus());
    log.clear();
    FE_gotoScreen("over1", 1);
    EXPECT_EQ(FE_isScreenChangePending(), 1);
    EXPECT_TRUE(logOf("over1:").empty()); // applied on the next tick only
    FE_update();
    FE_update();
    EXPECT_EQ(logOf("over1:"),
              (std::vector<std::string>{"over1:41", "over1:28", "over1:2", "over1:9", "over1:9"}));
    log.clear();
    FE_gotoScreen(nullptr, 0);
    EXPECT_EQ(FE_getStackedScreen(2)->busy & FE_SCREEN_LEAVING, FE_SCREEN_LEAVING);
    FE_update();
    const std::vector<std::string> expected{"over1:4", "OVA1:260", "over1:1", "OVA1:257", "over1:42"};
    std::vector<std::string> got;
    for (const std::string &line : log)
        if (line.rfind("over1:", 0) == 0 || line.rfind("OVA1:", 0) == 0)
            got.push_back(line);
    got.erase(std::remove(got.begin(), got.end(), "OVA1:269"), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(FE_getScreenDepth(), 2);
    EXPECT_STREQ(FE_getCurrentScreen()->name, "menu");
}

TEST_F(Core, StartFillsTheRoundBoxesCircleTable)
{
    // Before any match (each test runs in a process of its own), the front
    // end's start gives its arcs their curve.
    start(0, menus());
    PrimPoint points[2 * PRIM_FAN_POINTS];
    int starts[2], counts[2];
    ASSERT_EQ(PRIM_roundBoxFans(15, 10, 400, 40, 30, points, starts, counts), 2);
    int offAxis = 0;
    for (int i = 0; i < counts[0] + counts[1]; i++)
        offAxis += points[i].x != 30 && points[i].y != 415;
    EXPECT_GT(offAxis, 8);
}

TEST_F(Core, QueuedGotosAndNames)
{
    start(0, menus());
    FE_gotoScreen("other", 0);
    FE_gotoScreen("menu", 0);
    FE_update();
    EXPECT_STREQ(FE_getScreenName(), "menu");
    char previous[32];
    FE_getPrevScreenName(previous);
    EXPECT_STREQ(previous, "other");
    EXPECT_EQ(FE_getScreenDepth(), 2); // backgnd and menu

    FE_gotoScreen("other", 2);
    FE_update();
    FE_getPrevScreenName(previous);
    EXPECT_STREQ(previous, "matchsel");

    FE_clearPrevScreen();
    FE_gotoPrevScreen();
    FE_gotoScreen("", 0);
    EXPECT_EQ(FE_isScreenChangePending(), 0);

    // Names are cut to the entry's 16 characters and terminated.
    FE_gotoScreen("averyveryverylongscreenname", 1);
    const FEScreenChange *queue = nullptr;
    ASSERT_EQ(FE_getQueue(&queue), 1);
    EXPECT_STREQ(queue[0].name, "averyveryverylon");

    // A name nobody registered is refused: the screen stays.
    FE_update();
    FE_gotoScreen("nosuch", 0);
    EXPECT_EQ(FE_getQueue(&queue), 0);
    FE_update();
    EXPECT_STREQ(FE_getScreenName(), "other");
}

TEST_F(Core, TransitionSounds)
{
    start(0, menus());
    const struct {
        const char *name;
        int how;
        int mask;
        int effect;
    } cases[] = {
        {"other", 0, 3, 3},    {"LegalScr", 0, 3, -1}, {"FEVIDEO", 1, 3, -1}, {"other", 0, 1, -1},
        {"other", 0, 0, -1},   {"over1", 1, 1, 3},     {"other", 2, 0, 3},    {"", 0, 3, -1},
    };
    for (const auto &c : cases) {
        FEOBJ_soundClear();
        FE_setTransitionSounds(c.mask);
        FE_gotoScreen(c.name, c.how);
        EXPECT_EQ(pendingEffect(), c.effect) << c.name << " how " << c.how << " mask " << c.mask;
    }
    FEOBJ_soundClear();
    FE_gotoScreen(nullptr, 0);
    EXPECT_EQ(pendingEffect(), -1);
    FE_update();
    EXPECT_EQ(FE_getTransitionSounds(), 3); // an applied goto resets the mask
}

TEST_F(Core, GotoLeavesTheBackground)
{
    start(0, menus());
    FE_gotoScreen("over1", 1);
    FE_update();
    FE_gotoScreen("over2", 1);
    FE_update();
    ASSERT_EQ(FE_getScreenDepth(), 4);
    EXPECT_EQ(FE_hasOverlay(), 1);
    EXPECT_STREQ(FE_findTopScreen()->name, "menu");
    FE_gotoScreen("other", 0);
    FE_update();
    ASSERT_EQ(FE_getScreenDepth(), 2);
    EXPECT_STREQ(FE_getStackedScreen(0)->name, "backgnd");
    EXPECT_STREQ(FE_getStackedScreen(1)->name, "other");
    EXPECT_EQ(FE_hasOverlay(), 0);
    EXPECT_NE(FE_findStackedScreen("OTHER"), nullptr);
}

TEST_F(Core, PauseModeGotoPopsEverything)
{
    start(1, menus());
    FE_gotoScreen("over1", 1);
    FE_update();
    FE_gotoScreen("other", 0);
    FE_update();
    ASSERT_EQ(FE_getScreenDepth(), 1);
    EXPECT_STREQ(FE_getStackedScreen(0)->name, "other");
    EXPECT_EQ(FE_getChatBox(), nullptr);
    // Screens without objects are popped by a goto too.
    for (int i = 0; i < FE_STACK_DEPTH + 2; i++) {
        FE_gotoScreen("LegalScr", 0);
        FE_update();
    }
    EXPECT_EQ(FE_getScreenDepth(), 1);
    EXPECT_EQ(FE_getCurrentScreen(), nullptr);
}

TEST_F(Core, FocusReturnsAfterAPop)
{
    for (bool disabled : {false, true}) {
        start(0, menus());
        FEScreen *menu = FE_getCurrentScreen();
        menu->defaultFocusId = FEUTIL_strToId("BTN1");
        FEOBJ_send(object("BTN2"), FEMSG_SELECT, (intptr_t)menu, 0);
        EXPECT_EQ(menu->lastFocusId, FEUTIL_strToId("BTN2"));
        FE_gotoScreen("over1", 1);
        FE_update();
        if (disabled)
            FEOBJ_send(FEOBJ_find(menu, FEUTIL_strToId("BTN2")), FEMSG_DISABLE, 0, 0);
        log.clear();
        FE_gotoScreen(nullptr, 0);
        FE_update();
        const std::vector<std::string> selects = logOf(disabled ? "BTN1:268" : "BTN2:268");
        EXPECT_EQ(selects.size(), 1u) << disabled;
        EXPECT_TRUE(logOf(disabled ? "BTN2:268" : "BTN1:268").empty()) << disabled;
        FE_purgeCore();
    }
}

// A page entered with the pointer over nothing keeps the focus it gave, or
// takes its layout's first one, so that keys and pads have somewhere to
// move from; an object under the pointer wins as ever.
TEST_F(Core, EnteringOverNothingKeepsAFocus)
{
    start(0, menus());
    FEScreen *menu = FE_getCurrentScreen();
    menu->defaultFocusId = FEUTIL_strToId("BTN1");
    const struct {
        const char *focused; // before, "" for none
        int x, y;
        bool disableFirst;
        const char *after;
    } cases[] = {
        {"", -1000, -1000, false, "BTN1"},     // nothing: the layout's first
        {"BTN2", -1000, -1000, false, "BTN2"}, // the screen's own choice stays
        {"BTN1", 120, 205, false, "BTN2"},     // the pointer's object wins
        {"", -1000, -1000, true, "BTN2"},      // a disabled first is passed over: the last focus stays
    };
    for (const auto &c : cases) {
        FE_setPointer(-1000, -1000);
        FE_focusDefault(menu);
        FEOBJ_send(object("BTN1"), c.disableFirst ? FEMSG_DISABLE : FEMSG_ENABLE, 0, 0);
        if (*c.focused)
            FEOBJ_send(object(c.focused), FEMSG_SELECT, (intptr_t)menu, 0);
        FE_setPointer(c.x, c.y);
        FEOBJ_soundClear();
        FE_focusDefaultOrFirst(menu);
        EXPECT_EQ(focusId(), c.after) << c.focused << " at " << c.x << "," << c.y;
        if (!*c.focused && !c.disableFirst) {
            EXPECT_EQ(pendingEffect(), -1) << "taken quietly";
        }
    }
}

TEST_F(Core, DrawOrderWithAnOverlay)
{
    start(0, menus());
    FE_gotoScreen("over1", 1);
    FE_update();
    log.clear();
    FE_draw(0);
    std::vector<std::string> draws;
    for (const std::string &line : log)
        if (line.find(":draw") != std::string::npos)
            draws.push_back(line);
    EXPECT_EQ(draws, (std::vector<std::string>{"BTN1:draw0", "BTN2:draw0", "OVA1:draw2", "GRP1:draw0", "GRP2:draw0",
                                                "GRP3:draw0", "GRP4:draw0"}));
}

std::vector<std::string> aborts;

void recordAbort(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    aborts.push_back(text);
}

TEST_F(Core, FullTablesTakeTheAbortPath)
{
    start(0, menus());
    const ABORT_function saved = ABORT_callback;
    ABORT_callback = recordAbort;
    aborts.clear();
    for (int i = 0; i <= FE_QUEUE_ENTRIES; i++)
        FE_gotoScreen("over1", 1);
    EXPECT_EQ(FE_getQueue(nullptr), FE_QUEUE_ENTRIES);
    FE_update(); // three overlays fit above backgnd and menu
    EXPECT_EQ(FE_getScreenDepth(), FE_STACK_DEPTH);
    for (int i = FE_getScreenCount(); i <= FE_SCREEN_ROWS; i++)
        FE_registerScreen("extra", nullptr, 0);
    ABORT_callback = saved;
    ASSERT_GE(aborts.size(), 3u);
    EXPECT_EQ(aborts.front(), "FE_gotoScreen - SCREEN QUEUE FULL (over1)\n");
    EXPECT_EQ(aborts[1], "FE_loadScreen - SCREEN STACK FULL (over1)\n");
    EXPECT_EQ(aborts.back(), "FE_registerScreen - SCREEN TABLE FULL (extra)\n");
}

TEST_F(Core, RegisteredTwiceUsesTheLaterRow)
{
    start(0, menus());
    FE_registerScreen("menu", nullptr, 4);
    EXPECT_STREQ(FE_getScreenDir("menu"), "wc");
    EXPECT_STREQ(FE_getScreenDir("backgnd"), "common");
    EXPECT_EQ(FE_getScreenDir("MENU"), nullptr);
    FE_gotoScreen("menu", 0);
    FE_update();
    EXPECT_EQ(FE_getCurrentScreen(), nullptr); // default behaviour: no objects added
    EXPECT_EQ(FE_getScreenDepth(), 2);
}

// Ticks with the first button held on an auto-repeating object: the tick
// (relative to the first press) of every key-down and key-up.
std::vector<std::string> holdButton(int ticks)
{
    std::vector<std::string> events;
    feed({.x = 110, .y = 110, .buttons = 1});
    int first = -1;
    for (int i = 0; i < ticks; i++) {
        log.clear();
        FE_update();
        for (const std::string &line : log) {
            if (line != "menu:13" && line != "menu:14")
                continue;
            if (first < 0)
                first = FE_getTicks();
            events.push_back((line == "menu:13" ? "D" : "U") + std::to_string(FE_getTicks() - first));
        }
    }
    return events;
}

TEST_F(Core, AutoRepeatTiming)
{
    const ObjectSpec repeating{"REP1", 100, 100, 50, 50, 0, FEOBJ_SELECTABLE | FEOBJ_AUTOREPEAT};
    for (int mode : {0, 1}) {
        feed({});
        start(mode, {{"menu", {repeating}}});
        feed({.x = 110, .y = 110});
        FE_update();
        ASSERT_EQ(focusId(), "REP1");
        const std::vector<std::string> expected =
            mode == 0 ? std::vector<std::string>{"D0", "U18", "D45", "U48", "D57", "U60"}
                      : std::vector<std::string>{"D0", "U18", "D45", "U48", "D66", "U69"};
        std::vector<std::string> events = holdButton(24);
        events.resize(std::min<size_t>(events.size(), 6));
        EXPECT_EQ(events, expected) << "mode " << mode;
        EXPECT_EQ(FE_isKeyLatchSet(), 1);
        FE_purgeCore();
    }
}

TEST_F(Core, PlainButtonPressAndRelease)
{
    start(0, {{"menu", {button1}}});
    feed({.x = 110, .y = 110});
    FE_update();
    ASSERT_EQ(focusId(), "BTN1");
    log.clear();
    feed({.x = 110, .y = 110, .buttons = 1});
    FE_update();
    FE_update();
    feed({.x = 110, .y = 110});
    FE_update();
    EXPECT_EQ(logOf("menu:1"), (std::vector<std::string>{"menu:13", "menu:14"}));
    EXPECT_EQ(logOf("BTN1:26"), (std::vector<std::string>{"BTN1:264", "BTN1:265"}));
}

TEST_F(Core, KeyCodeSuppressesOtherInput)
{
    start(0, menus());
    log.clear();
    feed({.code = 12, .x = 5, .y = 5, .key = FE_KEY_SELECT});
    FE_update();
    EXPECT_EQ(logOf("menu:1"), (std::vector<std::string>{"menu:17"}));
    EXPECT_EQ(FE_getPointerInput(), 0);
}

TEST_F(Core, PressesWhileAPageChangesReachTheNextPage)
{
    start(0, menus());
    // The way back pressed as a page comes is that page's (it has no back
    // button: it hears the code).
    FE_gotoScreen("other", 0);
    log.clear();
    feed({.code = PADS_CODE_BACK});
    FE_update();
    EXPECT_EQ(logOf("other:17"), (std::vector<std::string>{"other:17"}));
    // Pressed while the page in front is leaving: kept, then heard by the
    // page in front once it is free, in their order; a key held on is heard
    // once, as held.
    FEScreen *s = FE_getCurrentScreen();
    s->busy |= FE_SCREEN_LEAVING;
    log.clear();
    for (const Input &in : {Input{.code = PADS_CODE_BACK}, Input{.key = 'K'}, Input{}, Input{.key = 'v'}}) {
        feed(in);
        FE_update();
    }
    EXPECT_TRUE(logOf("other:1").empty());
    s->busy &= ~FE_SCREEN_LEAVING;
    for (uint32_t key : {0u, 0u, 0u, uint32_t('v'), 0u}) {
        feed({.key = key});
        FE_update();
    }
    EXPECT_EQ(logOf("other:1"), (std::vector<std::string>{"other:17", "other:13", "other:14", "other:13", "other:14"}));
}

TEST_F(Core, TypedKeysPressAndRelease)
{
    start(0, menus());
    log.clear();
    for (uint32_t key : {uint32_t('K'), 0u, uint32_t('a'), 0u, uint32_t('a'), 0u}) {
        feed({.key = key});
        FE_update();
    }
    EXPECT_EQ(logOf("menu:1").size(), 6u); // three presses, three releases
    // A held key stays one press until the key field clears.
    log.clear();
    feed({.key = 'v'});
    FE_update();
    feed({.key = 'o'});
    FE_update();
    EXPECT_EQ(logOf("menu:1"), (std::vector<std::string>{"menu:13"}));
}

TEST_F(Core, NoPressKeysSetKeyDownOnly)
{
    start(0, menus());
    FEScreen *menu = FE_getCurrentScreen();
    FEOBJ_send(object("BTN1"), FEMSG_SELECT, (intptr_t)menu, 0);
    log.clear();
    FE_defaultScreenProc(menu, FEMSG_KEYDOWN, 0, 0x1000000 | FE_KEY_DOWN);
    EXPECT_EQ(FE_isKeyDown(), 1);
    EXPECT_TRUE(logOf("BTN1:264").empty());
    FE_defaultScreenProc(menu, FEMSG_KEYDOWN, 0, FE_KEY_SELECT);
    EXPECT_EQ(logOf("BTN1:264").size(), 1u);
    EXPECT_EQ(FE_getPressedObject(), object("BTN1"));
}

TEST_F(Core, LeavingScreenTicksThroughTheDefault)
{
    start(0, menus());
    log.clear();
    feed({.code = CODE_GOTO_OTHER});
    FE_update(); // the screen asks for a goto while handling the code
    EXPECT_EQ(logOf("menu:"), (std::vector<std::string>{"menu:17"}));
    EXPECT_STREQ(FE_getCurrentScreen()->name, "menu");
    feed({});
    FE_update();
    EXPECT_STREQ(FE_getCurrentScreen()->name, "other");
}

} // namespace
