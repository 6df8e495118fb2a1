// Object action rows, the id index, the common handler and the sound
// requests.
#include "harness.h"

#include "frontend/feres.h"
#include "frontend/framework/layman.h"

using namespace harness;

namespace {

using Objects = Fixture;

// The sound object found by FEOBJ_soundFind, cast so that the tests can read its pending and
// priority fields directly.
FESoundObject *sound() { return reinterpret_cast<FESoundObject *>(FEOBJ_soundFind()); }

// Replaces the object's whole action table. The old block goes back through FERES_free and the new
// one comes from FERES_alloc, so the object goes on owning a block of the same allocator. An
// object without rows may be passed too, as FERES_free takes null.
void setRows(FEObject *o, std::initializer_list<FEAction> rows)
{
    FERES_free(o->actions);
    o->actions = static_cast<FEAction *>(FERES_alloc((int)(sizeof(FEAction) * rows.size()), "MESSAGES"));
    int i = 0;
    for (const FEAction &row : rows)
        o->actions[i++] = row;
    // Both counts must agree with the new table. They are bytes, so 255 rows is the limit: 256
    // would be stored as 0.
    o->actionCount = o->actionCount2 = (uint8_t)rows.size();
}

// Builds one row from arguments put in order of use, not in the order of FEAction's fields. A
// valueCond of -1 matches whatever the object's value is, and a null target is stored as id 0; the
// tests then see the message arrive at the menu screen.
FEAction row(int8_t valueCond, uint32_t key, const char *target, uint16_t message, uint32_t argB = 0,
             int8_t sound = -1, uint16_t event = FEMSG_RELEASE)
{
    return FEAction{valueCond, sound, event, key, target ? FEUTIL_strToId(target) : 0u, message, 0, argB};
}

// Picks the "menu:<number>" lines out of the harness log, in order. The lower limit keeps other,
// lower numbered messages to the screen out of the comparison.
std::vector<std::string> screenMessages(int from)
{
    std::vector<std::string> out;
    // Searching backwards from position 0 can match only at the start of the line. This check must
    // come first, as std::stoi throws on text without a number.
    for (const std::string &line : log)
        if (line.rfind("menu:", 0) == 0 && std::stoi(line.substr(5)) >= from)
            out.push_back(line);
    return out;
}

TEST_F(Objects, RowsMatchValueKeyAndOrder)
{
    start(0, {{"menu", {{"BTN1", 100, 100, 80, 20}}}});
    FEObject *b = object("BTN1");
    // Row 2 wants value 1 and is passed over, as the value is not yet 1 when it is tested. Row 3
    // then sets it, so row 4, with the same condition, sends 502.
    setRows(b, {row(-1, FE_KEY_SELECT, nullptr, 500), row(1, FE_KEY_SELECT, nullptr, 501),
                row(-1, FE_KEY_SELECT, "BTN1", FEMSG_SETVALUE, 1), row(1, FE_KEY_SELECT, nullptr, 502),
                row(-1, 'x', nullptr, 503), row(-1, FE_KEY_SELECT, "GRP2", FEMSG_SETVALUE, 7)});
    log.clear();
    FEOBJ_send(b, FEMSG_RELEASE, 0, FE_KEY_SELECT | 'x');
    // The value set by the third row makes the fourth match; the key's upper
    // half runs before its lower half.
    EXPECT_EQ(screenMessages(500), (std::vector<std::string>{"menu:500", "menu:502", "menu:503"}));
    // GRP2 is looked up on the global screen, so a row's target need not be on the screen of the
    // object that was pressed.
    EXPECT_EQ(FEOBJ_find(FE_getGlobalScreen(), FEUTIL_strToId("GRP2"))->value, 7);

    // Disabled, hidden or not selectable objects ignore presses.
    log.clear();
    b->flags |= FEOBJ_DISABLED;
    FEOBJ_send(b, FEMSG_RELEASE, 0, FE_KEY_SELECT);
    // The value is still 1, so without the flag this press would send 500, 501 and 502.
    EXPECT_TRUE(screenMessages(500).empty());
}

TEST_F(Objects, ReleaseRowSelectsOnlyWhenUnlocked)
{
    start(0, {{"menu", {{"BTN1", 100, 100, 80, 20}, {"BTN2", 100, 200, 80, 20}}}});
    FEObject *b = object("BTN1");
    setRows(b, {row(-1, FE_KEY_DOWN, "BTN2", FEMSG_SELECT), row(-1, FE_KEY_UP, "NONE", FEMSG_SELECT)});
    // While the focus is locked the matching row must leave it alone.
    FE_lockFocus();
    FEOBJ_send(b, FEMSG_RELEASE, 0, FE_KEY_DOWN);
    EXPECT_EQ(focusId(), "none");
    FE_unlockFocus();
    FEOBJ_send(b, FEMSG_RELEASE, 0, FE_KEY_UP); // target absent: nothing
    // Still none after unlocking, so the refused FE_KEY_DOWN was not kept for later either.
    EXPECT_EQ(focusId(), "none");
    log.clear();
    FEOBJ_send(b, FEMSG_RELEASE, 0, FE_KEY_DOWN);
    EXPECT_EQ(focusId(), "BTN2");
    EXPECT_EQ(FE_getCurrentScreen()->lastFocusId, FEUTIL_strToId("BTN2"));
}

TEST_F(Objects, SelectSoundNeedsTheFlag)
{
    start(0, {{"menu", {{"BTN1", 100, 100, 80, 20}}}});
    FEObject *b = object("BTN1");
    // The object's own sound needs three things, tested one at a time: the flag, a select key and
    // an effect other than -1.
    b->selectSound = 5;
    FEOBJ_send(b, FEMSG_RELEASE, 0, FE_KEY_SELECT);
    EXPECT_EQ(sound()->pending, -1);
    b->flags |= FEOBJ_SELECTSOUND;
    FEOBJ_send(b, FEMSG_RELEASE, 0, 'a');
    EXPECT_EQ(sound()->pending, -1); // not a select key
    FEOBJ_send(b, FEMSG_RELEASE, 0, FE_KEY_BUTTON1);
    EXPECT_EQ(sound()->pending, 5);
    // Drops the 5 left pending, so that the -1 below can only mean that no new request was made.
    FEOBJ_soundClear();
    b->selectSound = -1;
    FEOBJ_send(b, FEMSG_RELEASE, 0, FE_KEY_SELECT);
    EXPECT_EQ(sound()->pending, -1);
    // A row's own sound plays first, at priority 1.
    setRows(b, {row(-1, FE_KEY_SELECT, nullptr, 500, 0, 4)});
    // selectSound is still -1 here, so the pending 4 can come only from the row.
    FEOBJ_send(b, FEMSG_RELEASE, 0, FE_KEY_SELECT);
    EXPECT_EQ(sound()->pending, 4);
    EXPECT_EQ(sound()->priority, 1);
}

TEST_F(Objects, SoundArbitration)
{
    start(0, {{"menu", {{"BTN1", 100, 100, 80, 20}}}});
    FEObject *b = object("BTN1");
    const struct {
        // Effect 4 has to win each time: first with the higher priority against a later request,
        // then as the later request with the higher priority, and last as the later of two equals.
        // One update plays just the winner.
        int effect, priority;
    } firstThenSecond[][2] = {{{4, 2}, {3, 0}}, {{3, 0}, {4, 2}}, {{3, 1}, {4, 1}}};
    for (const auto &pair : firstThenSecond) {
        played.clear();
        FEOBJ_soundPlay(nullptr, pair[0].effect, pair[0].priority);
        FEOBJ_soundPlay(nullptr, pair[1].effect, pair[1].priority);
        FE_update();
        EXPECT_EQ(played, std::vector<int>{4});
    }
    // Muted or disabled requesters and effects out of range leave the
    // pending request alone; 7 is taken but never played.
    FEOBJ_soundPlay(nullptr, 2, 0);
    // Each bit of the mask mutes the effect of that number, so 1u << 5 mutes effect 5. The refused
    // requests below have priority 2, above the pending 0, and would replace effect 2 if they were
    // let through.
    b->muteMask = 1u << 5;
    FEOBJ_soundPlay(b, 5, 2);
    b->muteMask = 0;
    b->flags |= FEOBJ_DISABLED;
    FEOBJ_soundPlay(b, 5, 2);
    FEOBJ_soundPlay(nullptr, 8, 2);
    FEOBJ_soundPlay(nullptr, -1, 2);
    EXPECT_EQ(sound()->pending, 2);
    played.clear();
    // Equal in priority to the pending effect 2, so as the later request it takes its place.
    FEOBJ_soundPlay(nullptr, 7, 0);
    FE_update();
    EXPECT_TRUE(played.empty());
    EXPECT_EQ(sound()->pending, 7);
    // Reset: off until enabled.
    FEOBJ_soundReset(nullptr);
    // The -1 below shows two things: the reset dropped the pending 7, and this request was not
    // taken.
    FEOBJ_soundPlay(nullptr, 1, 0);
    EXPECT_EQ(sound()->pending, -1);
    FEOBJ_soundEnable(nullptr);
    // The button is still disabled from above, but the message is passed on all the same.
    FEOBJ_send(b, FEOBJ_SOUND_PLAY, 6, 0); // forwarded to the sound object
    FE_update();
    EXPECT_EQ(played, std::vector<int>{6});
}

TEST_F(Objects, IndexLookups)
{
    FEScreen screen{};
    EXPECT_EQ(FEOBJ_find(&screen, 1), nullptr);
    FEOBJ_initTypes(FEOBJ_TYPE_ROWS);
    // Out of order, and one with the top bit set, so lookups must work whatever the order of
    // appending and the sign of the id.
    const uint32_t ids[] = {0x80000001u, 7, 0x41424344u, 3};
    for (uint32_t id : ids) {
        FEObject *o = FEOBJ_alloc("test", (int)sizeof(FEObject), FEOBJ_TYPE_BUTTON, &screen);
        o->id = id;
        FE_appendObject(&screen, o);
        // The index is built again after each append, before the new object is looked up.
        FEOBJ_buildIndex(&screen);
        EXPECT_EQ(FEOBJ_find(&screen, id), o);
    }
    // Once more with all four in place, to show that later builds lost none of the earlier ids.
    for (uint32_t id : ids)
        EXPECT_EQ(FEOBJ_find(&screen, id)->id, id);
    // One absent id lies between 3 and 7, the other above every id in the list.
    EXPECT_EQ(FEOBJ_find(&screen, 5), nullptr);
    EXPECT_EQ(FEOBJ_find(&screen, 0xFFFFFFFFu), nullptr);
    screen.ownsObjects = 1;
    // The index goes before the objects it leads to, and the types go last, when no object is
    // left.
    FEOBJ_freeIndex(&screen);
    FE_defaultScreenProc(&screen, FEMSG_FREE, 0, 0);
    EXPECT_EQ(screen.first, nullptr);
    FEOBJ_purgeTypes();
}

TEST_F(Objects, CommonHandler)
{
    start(0, {{"menu", {{"BTN1", 100, 100, 80, 20}, {"HELP", 0, 0, 1, 1, 0, 0}}}});
    FEObject *b = object("BTN1");
    b->helpCount = 3;
    b->helpIds[0] = 10;
    b->helpIds[1] = 11;
    b->helpIds[2] = 12;
    // The index starts at 0 and wraps at helpCount: with three entries, 2 is followed by 0.
    for (int expected : {1, 2, 0, 1}) {
        FEOBJ_send(b, FEMSG_NEXTHELP, 0, 0);
        EXPECT_EQ(b->helpIndex, expected);
    }
    FEOBJ_send(b, FEMSG_PREVHELP, 0, 0);
    EXPECT_EQ(b->helpIndex, 0);
    // Toggling: 0 and 255 become 1, anything else 0; locked values stay.
    const struct {
        uint8_t before, after;
        uint32_t flags;
    } toggles[] = {{0, 1, 0}, {255, 1, 0}, {1, 0, 0}, {7, 0, 0}, {0, 0, FEOBJ_VALUELOCK}, {0, 0, FEOBJ_HIDDEN}};
    for (const auto &t : toggles) {
        b->value = t.before;
        // Assigned whole, so that no lock or hidden flag is carried over from the case before.
        b->flags = FEOBJ_SELECTABLE | t.flags;
        FEOBJ_send(b, FEMSG_TOGGLE, 0, 0);
        EXPECT_EQ(b->value, t.after) << int(t.before) << " " << t.flags;
    }
    b->flags = FEOBJ_SELECTABLE;
    // The new value travels in the last argument; the result is 0, not the value.
    EXPECT_EQ(FEOBJ_send(b, FEMSG_SETVALUE, 0, 9), 0);
    EXPECT_EQ(FEOBJ_send(b, FEMSG_GETVALUE, 0, 0), 9);
    // Locking also sets the value back, here from 9 to 0.
    FEOBJ_send(b, FEMSG_LOCK, 0, 0);
    EXPECT_EQ(b->value, 0);
    EXPECT_EQ(FEOBJ_isHidden(nullptr), 0);
    EXPECT_EQ(FEOBJ_send(nullptr, FEMSG_GETVALUE, 0, 0), 0);
    FEOBJ_hide(b);
    EXPECT_EQ(FEOBJ_isHidden(b), 1);
    FEOBJ_show(b);
    EXPECT_EQ(FEOBJ_isHidden(b), 0);
}

TEST_F(Objects, CommonSetUpFromALayoutRecord)
{
    start(0, {{"menu", {{"BTN1", 100, 100, 80, 20}}}});
    auto *record = new LayoutObject{};
    record->x = -20;
    record->y = 30;
    record->width = 50;
    record->height = 12;
    record->depth = 4;
    record->id = FEUTIL_strToId("OBJ1");
    record->clipW = 640;
    record->clipH = 480;
    // Only the low byte is kept: 0xFFFFFF03 gives selectSound 3.
    record->sound = 0xFFFFFF03;
    // The mask expected below has bits 0 to 7 set: 255, or (1 << 8) - 1.
    record->soundMute = 7;
    record->flags = 0x20 | 0x8;
    record->packedE = (2u << 15) | (1u << 28);
    // Slot 0 stays zeroed but still counts, so the object gets two rows and this one keeps its
    // index 1.
    record->actions[1] = {FEMSG_RELEASE, 0, 0x40000, 0, 500, 1, 2, -1, 4};
    // Position, depth, id and sound are not marked here, and still reach the object.
    for (int opcode : {LAYMAN_ATTR_VISIBLE, LAYMAN_ATTR_AUTOREPEAT, LAYMAN_ATTR_SOUNDMUTE})
        LAYMAN_setPresence(record->presence, opcode);
    FEObject *o = FEOBJ_alloc("test", (int)sizeof(FEObject), FEOBJ_TYPE_BUTTON, FE_getCurrentScreen());
    // FEOBJ_SELECTABLE is missing from the flags expected below, so the set-up does more than add
    // to what was there. The draw mode likewise loses bits 0x88.
    o->flags = FEOBJ_SELECTABLE;
    o->drawMode = 0x89;
    FEOBJ_setCommon(o, record);
    EXPECT_EQ(o->x, -20);
    EXPECT_EQ(o->homeY, 30);
    EXPECT_EQ(o->depth, 4);
    EXPECT_EQ(o->id, FEUTIL_strToId("OBJ1"));
    EXPECT_EQ(o->flags, FEOBJ_HIDDEN | FEOBJ_AUTOREPEAT | FEOBJ_COMMON | FEOBJ_CLIPSET);
    EXPECT_EQ(o->drawMode, 0x101u);
    EXPECT_EQ(o->selectSound, 3);
    EXPECT_EQ(o->muteMask, 255);
    ASSERT_EQ(o->actionCount, 2);
    EXPECT_EQ(o->actions[1].message, 500);
    EXPECT_EQ(o->actions[1].argB, 2u);
    EXPECT_EQ(o->actions[1].sound, 4);
    // The object was never appended to the screen, so the test has to release it itself.
    FEOBJ_release(o);
    delete record;
}

} // namespace
