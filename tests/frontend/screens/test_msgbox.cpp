// Message boxes on the game's own box layouts: the kinds' buttons, labels,
// focus and sounds, the answer rules, the line layout and the screen chosen.
#include "game.h"

#include "frontend/msgbox.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/fewidgets.h"
#include "pc/key.h"
#include "shell/pads.h"
#include "tests/pc/fakepads.h"

#include <algorithm>
#include <string>

namespace {

struct Answer {
    int id, code;
};
std::vector<Answer> answers;
std::vector<int> calls;
std::string screenInCallback;

intptr_t ownerProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    if ((message & 0xFFFF) == FEMSG_ANSWER)
        answers.push_back({(int)p1, (int)p2});
    return FE_defaultScreenProc(s, message, p1, p2);
}

void callback(int code)
{
    calls.push_back(code);
    FEScreen *s = FE_getCurrentScreen();
    screenInCallback = s ? s->name : "";
}

int pollAnswer;
int poll() { return pollAnswer; }

std::vector<int> typedKeys; // what the key-read hook gives, in order
int readKey()
{
    if (typedKeys.empty())
        return 0;
    const int k = typedKeys.front();
    typedKeys.erase(typedKeys.begin());
    return k;
}

class fescr_msgbox : public game::Fixture {
protected:
    void SetUp() override
    {
        game::Fixture::SetUp();
        answers.clear();
        calls.clear();
        screenInCallback.clear();
        MSGBOX_register();
        // The owner: the hub's page with a procedure that notes answers.
        FE_registerScreen("matchsel", ownerProc, 12);
        FE_gotoScreen("matchsel", 0);
        ticks(2);
        ASSERT_EQ(current(), "matchsel");
        owner = FE_getCurrentScreen();
    }
    void TearDown() override
    {
        MSGBOX_setCallback(nullptr);
        MSGBOX_setPoll(nullptr);
        game::Fixture::TearDown();
    }
    std::string shown()
    {
        std::string out;
        for (int b = 1; b <= 7; b++) {
            const std::string id = "BTN" + std::to_string(b);
            FEObject *o = object(id.c_str());
            if (o && !(o->flags & FEOBJ_HIDDEN))
                out += (out.empty() ? "" : " ") + id;
        }
        return out;
    }
    static int label(const char *id)
    {
        FEObject *o = object(id);
        return o ? reinterpret_cast<FEButtonObject *>(o)->textId : -2;
    }
    static std::string text(const char *id)
    {
        FEObject *o = object(id);
        const char16_t *t = o ? reinterpret_cast<FETextObject *>(o)->text : nullptr;
        std::string out;
        for (; t && *t; t++)
            out += (char)*t;
        return out;
    }
    FEScreen *owner = nullptr;
};

struct KindRow {
    int kind;
    const char *buttons;
    std::vector<std::pair<const char *, int>> labels;
    const char *focus;
    int a, b, c; // sounds; -1: not checked
};

// Written from the table of kinds; caller flags all on, caller labels 1102
// (BTN1/BTN4), 1107 (BTN2/BTN5), 1108 (BTN6).
const std::vector<KindRow> kindRows = {
    {0, "BTN3", {{"BTN3", 1108}}, "BTN3", 7, 3, 7},
    {1, "BTN1 BTN2", {{"BTN1", 1120}, {"BTN2", 1107}}, "BTN1", 3, 7, 0},
    {2, "BTN3", {{"BTN3", 1102}}, "BTN3", 7, 0, 7},
    {3, "BTN3", {{"BTN3", 1120}}, "BTN3", 7, 3, 7},
    {4, "BTN3", {{"BTN3", 1107}}, "BTN3", 7, 0, 7},
    {5, "BTN1 BTN2", {{"BTN1", 1120}, {"BTN2", 1107}}, "BTN1", 3, 7, 0},
    {7, "BTN1 BTN2", {{"BTN1", 1120}, {"BTN2", 1107}}, "BTN2", 0, 7, 3},
    {8, "BTN1 BTN2", {{"BTN1", 1120}, {"BTN2", 1107}}, "BTN2", 3, 7, 0},
    {9, "", {}, "", -1, -1, -1},
    {10, "BTN1 BTN2", {{"BTN1", 1116}, {"BTN2", 1102}}, "BTN1", 3, 7, 0},
    {12, "BTN4 BTN5 BTN6", {{"BTN4", 7387}, {"BTN5", 7388}, {"BTN6", 3104}}, "BTN6", 3, 3, 0},
    {13, "BTN4 BTN5 BTN6", {{"BTN4", 7410}, {"BTN5", 6078}, {"BTN6", 3104}}, "BTN6", 3, 3, 0},
    {14, "BTN4 BTN5 BTN6", {{"BTN4", 1102}, {"BTN5", 1107}, {"BTN6", 3104}}, "BTN6", 3, 3, 0},
    {15, "BTN3", {{"BTN3", 1102}}, "BTN3", 7, 0, 7},
    {16, "BTN3", {{"BTN3", 1102}}, "BTN3", 7, 0, 7},
    {17, "BTN4 BTN5 BTN6", {{"BTN4", 7199}, {"BTN5", 7200}, {"BTN6", 3104}}, "BTN4", 3, 3, 0},
    {19, "BTN4 BTN5 BTN6 BTN7", {{"BTN4", 7392}, {"BTN5", 7162}, {"BTN7", 7391}, {"BTN6", 3104}}, "BTN6", 3, 3, 0},
    {20, "BTN4 BTN5 BTN6", {{"BTN4", 1102}, {"BTN5", 1107}, {"BTN6", 1108}}, "BTN6", 7, 3, 3},
    {21, "BTN3", {{"BTN3", 1108}}, "BTN3", 7, 3, 7},
    {22, "BTN4 BTN5 BTN6", {{"BTN4", 7240}, {"BTN5", 7248}, {"BTN6", 3104}}, "BTN4", 3, 3, 0},
    {23, "BTN4 BTN5 BTN6", {{"BTN4", 7241}, {"BTN5", 7248}, {"BTN6", 3104}}, "BTN4", 3, 7, 0},
    {25, "BTN1 BTN2", {{"BTN1", 1120}, {"BTN2", 1107}}, "BTN1", 3, 7, 0},
    {26, "BTN1 BTN2 BTN4 BTN5", {{"BTN1", 1102}, {"BTN2", 1107}}, "", 3, 3, 7},
};

// Which sound each button plays: 0 A, 1 B, 2 C.
int soundOf(const std::string &button)
{
    static const std::pair<const char *, int> rows[] = {{"BTN1", 0}, {"BTN2", 2}, {"BTN3", 1}, {"BTN4", 0},
                                                        {"BTN5", 1}, {"BTN6", 2}, {"BTN7", 0}};
    for (auto &r : rows)
        if (button == r.first)
            return r.second;
    return -1;
}

TEST_F(fescr_msgbox, KindsShowTheirButtonsLabelsFocusAndSounds)
{
    for (const KindRow &row : kindRows) {
        SCOPED_TRACE("kind " + std::to_string(row.kind));
        const std::string buttons = row.buttons;
        // Each shown button pressed in a box of its own.
        std::vector<std::string> presses = {""};
        for (size_t at = 0; at < buttons.size(); at += 5)
            presses.push_back(buttons.substr(at, 4));
        for (const std::string &press : presses) {
            MSGBOX_setButtonFlags(0x7F);
            MSGBOX_setLabel(1, 1102), MSGBOX_setLabel(4, 1102);
            MSGBOX_setLabel(2, 1107), MSGBOX_setLabel(5, 1107);
            MSGBOX_setLabel(6, 1108);
            MSGBOX_open(owner, 1014, row.kind, 1000, 5, "message", 0);
            ticks(2);
            ASSERT_EQ(current(), "message");
            EXPECT_EQ(shown(), buttons);
            for (auto &[id, text] : row.labels)
                EXPECT_EQ(label(id), text) << id;
            if (*row.focus) {
                EXPECT_EQ(focusId(), row.focus);
            }
            if (press.empty()) {
                MSGBOX_close();
                ticks(2);
                continue;
            }
            game::played.clear();
            command(press.c_str());
            ticks(2);
            const int which = soundOf(press);
            const int expected = which == 0 ? row.a : which == 1 ? row.b : row.c;
            // Effect 7 is silence.
            if (expected == 7) {
                EXPECT_TRUE(game::played.empty()) << press;
            } else {
                EXPECT_EQ(std::count(game::played.begin(), game::played.end(), expected), 1)
                    << press << " plays " << expected;
            }
            EXPECT_EQ(current(), "matchsel") << press;
        }
    }
}

TEST_F(fescr_msgbox, CallerFlagsHideButtons)
{
    MSGBOX_setButtonFlags(0x10); // BTN5 only
    MSGBOX_open(owner, 1014, 19, 0, 1, "message", 0);
    ticks(2);
    EXPECT_EQ(shown(), "BTN5 BTN6");
    MSGBOX_close();
    ticks(2);
    MSGBOX_setButtonFlags(0);
    MSGBOX_open(owner, 1014, 12, 0, 1, "message", 0);
    ticks(2);
    EXPECT_EQ(shown(), "BTN4 BTN6");
}

// A front end purged with a box open and built anew (as the game does
// between the menus and the pause pages) starts with no box: a box still
// counted open made every later screen wait for an answer nobody could give.
TEST_F(fescr_msgbox, AFrontEndBuiltAnewHasNoBoxOpen)
{
    MSGBOX_open(owner, 1014, 7, 0, 42, "message", 0);
    ticks(2);
    ASSERT_TRUE(MSGBOX_isOpen());
    game::Fixture::TearDown();
    game::Fixture::SetUp();
    EXPECT_FALSE(MSGBOX_isOpen());
}

TEST_F(fescr_msgbox, AnswersReachTheOwnerAfterTheBoxHasGone)
{
    struct Case {
        int kind;
        const char *button;
        int code;
    };
    const Case cases[] = {{7, "BTN1", 1}, {7, "BTN2", 0}, {0, "BTN3", 1}, {21, "BTN3", 1}, {3, "BTN3", 0},
                          {2, "BTN3", 0}, {17, "BTN4", 7}, {17, "BTN5", 8}, {17, "BTN6", 9}, {19, "BTN7", 11}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.button);
        answers.clear();
        MSGBOX_setButtonFlags(0x7F);
        MSGBOX_open(owner, 1014, c.kind, 0, 42, "message", 0);
        ticks(2);
        command(c.button);
        // The box is leaving before the owner hears the answer.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].id, 42);
        EXPECT_EQ(answers[0].code, c.code);
        EXPECT_FALSE(MSGBOX_isOpen());
        ticks(1);
        EXPECT_EQ(current(), "matchsel");
    }
}

TEST_F(fescr_msgbox, CallbackAnswersAfterTheScreenQueue)
{
    MSGBOX_setCallback(callback);
    MSGBOX_open(owner, 1014, 17, 0, 3, "message", 0);
    ticks(2);
    command("BTN5");
    ASSERT_EQ(calls, std::vector<int>{8});
    EXPECT_EQ(screenInCallback, "matchsel"); // popped before the call
    EXPECT_TRUE(answers.empty());

    // The fields answer one less to a callback than to the owner.
    FEObject field{};
    field.id = FEUTIL_strToId("CTN2");
    calls.clear();
    MSGBOX_open(owner, 1014, 17, 0, 3, "message", 0);
    ticks(2);
    FE_callScreenProc(FE_getCurrentScreen(), 31, (intptr_t)&field, 0);
    EXPECT_EQ(calls, std::vector<int>{3});
    MSGBOX_setCallback(nullptr);
    field.id = FEUTIL_strToId("CTN3");
    MSGBOX_open(owner, 1014, 17, 0, 3, "message", 0);
    ticks(2);
    FE_callScreenProc(FE_getCurrentScreen(), 31, (intptr_t)&field, 0);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, 5);

    // BTN1's callback waits for the tick after the box closed.
    calls.clear();
    MSGBOX_setCallback(callback);
    MSGBOX_open(owner, 1014, 1, 0, 3, "message", 0);
    ticks(2);
    command("BTN1");
    EXPECT_TRUE(calls.empty());
    ticks(1);
    EXPECT_EQ(calls, std::vector<int>{1});
}

// A callback box answered by its button's own action row: the box's screen
// goes while the row runs, and the scan of the button's rows stops there
// (its rows lived in the popped screen).
TEST_F(fescr_msgbox, ARowThatPopsItsBoxEndsTheButtonsScan)
{
    for (const char *button : {"BTN5", "BTN1"}) {
        SCOPED_TRACE(button);
        calls.clear();
        MSGBOX_setCallback(callback);
        MSGBOX_open(owner, 1014, 17, 0, 3, "message", 0);
        ticks(2);
        FEObject *o = object(button);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(FEOBJ_dispatch(o, FEMSG_RELEASE, 0, 0x40000u), 1);
        EXPECT_EQ(current(), "matchsel");
        ticks(1);
        EXPECT_EQ(calls.size(), 1u);
    }
    MSGBOX_setCallback(nullptr);
    // Answering the owner pops the box later: the scan goes on.
    MSGBOX_open(owner, 1014, 17, 0, 3, "message", 0);
    ticks(2);
    EXPECT_EQ(FEOBJ_dispatch(object("BTN5"), FEMSG_RELEASE, 0, 0x40000u), 0);
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(fescr_msgbox, TimedAndPolledBoxes)
{
    MSGBOX_open(owner, 1014, 6, 0, 9, "message", 0);
    ticks(1); // the box's screen comes, and has its first tick
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, 9);
    EXPECT_EQ(answers[0].code, 2);

    answers.clear();
    pollAnswer = MSGBOX_WAIT;
    MSGBOX_setPoll(poll);
    MSGBOX_open(owner, 1014, 9, 0, 4, "message", 0);
    ticks(50);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(current(), "message");
    pollAnswer = 3;
    ticks(2);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, 3);
    EXPECT_EQ(current(), "matchsel");
}

TEST_F(fescr_msgbox, LinesByTheirCount)
{
    struct Case {
        const char16_t *text;
        const char *screen;
        std::vector<const char *> objects;
    };
    const Case cases[] = {
        {u"one line", "message", {"LIN2"}},
        {u"first\nsecond", "message", {"LIN4", "LIN5"}},
        {u"a1\na2\na3", "message", {"LIN1", "LIN2", "LIN3"}},
        {u"b1\nb2\nb3\nb4", "message2", {"LIN6", "LIN1", "LIN2", "LIN3"}},
        {u"c1\nc2\nc3\nc4\nc5", "message2", {"LIN6", "LIN1", "LIN2", "LIN3", "LIN8"}},
        {u"d1\nd2\nd3\nd4\nd5\nd6", "message2", {"LIN7", "LIN6", "LIN1", "LIN2", "LIN3", "LIN8"}},
        {u"e1\ne2\ne3\ne4\ne5\ne6\ne7\ne8", "message2", {"LIN7", "LIN6", "LIN1", "LIN2", "LIN3", "LIN8"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.screen + std::to_string(c.objects.size()));
        MSGBOX_openText(owner, c.text, 0, 0, 0, "message", 0);
        ticks(2);
        ASSERT_EQ(current(), c.screen);
        ASSERT_EQ(MSGBOX_getLineCount(), (int)c.objects.size());
        // The lines in order, each in its object; the other objects empty.
        std::vector<std::string> lines;
        std::string line;
        for (const char16_t *t = c.text;; t++) {
            if (!*t || *t == u'\n') {
                lines.push_back(line);
                line.clear();
                if (!*t)
                    break;
            } else {
                line += (char)*t;
            }
        }
        for (size_t i = 0; i < c.objects.size(); i++)
            EXPECT_EQ(text(c.objects[i]), lines[i]) << c.objects[i];
        for (const char *id : {"LIN1", "LIN2", "LIN3", "LIN4", "LIN5", "LIN6", "LIN7", "LIN8"})
            if (std::find(c.objects.begin(), c.objects.end(), std::string(id)) == c.objects.end()) {
                EXPECT_EQ(text(id), "") << id;
            }
        MSGBOX_close();
        ticks(2);
    }
    // A long text wraps at the box's width, and keeps its first six lines.
    std::u16string lorem;
    for (int i = 0; i < 200; i++)
        lorem += u"word ";
    MSGBOX_openText(owner, lorem.c_str(), 0, 0, 0, "message", 0);
    ticks(2);
    EXPECT_EQ(MSGBOX_getLineCount(), 6);
    EXPECT_EQ(current(), "message2");
}

// The competition choice of a season: a field for each competition the
// season has, none for a competition it lacks.
TEST_F(fescr_msgbox, TheCompetitionViewShowsAFieldForEachCompetition)
{
    struct Case {
        const char16_t *third;
        bool shown;
    };
    for (const Case &c : {Case{u"", false}, Case{u"Cup Winners", true}}) {
        SCOPED_TRACE(c.shown);
        const char16_t *texts[4] = {u"Choose", u"League", u"Cup", c.third};
        MSGBOX_openView(owner, texts, 7);
        ticks(2);
        ASSERT_EQ(current(), "compete");
        EXPECT_EQ(text("CTN1"), "League");
        EXPECT_EQ(text("CTN2"), "Cup");
        EXPECT_FALSE(object("CTN1")->flags & FEOBJ_HIDDEN);
        EXPECT_FALSE(object("CTN2")->flags & FEOBJ_HIDDEN);
        EXPECT_EQ(!(object("CTN3")->flags & FEOBJ_HIDDEN), c.shown);
        EXPECT_EQ(focusId(), "CTN1");
        MSGBOX_close();
        ticks(2);
    }
}

TEST_F(fescr_msgbox, WithoutAScreenNameTheQuestionFocusesBtn2)
{
    MSGBOX_openQuitConfirm(owner, 0, nullptr);
    ticks(2);
    EXPECT_EQ(current(), "message");
    EXPECT_EQ(shown(), "BTN1 BTN2");
    EXPECT_EQ(focusId(), "BTN2");
    EXPECT_EQ(MSGBOX_getLineCount(), 2);
    EXPECT_EQ(text("LIN4").empty(), false);
    EXPECT_EQ(text("LIN5").empty(), false);
    MSGBOX_close();
    ticks(2);
    // A kind whose BTN2 is hidden keeps its own focus.
    MSGBOX_open(owner, 1014, 4, 0, 0, nullptr, 0);
    ticks(2);
    EXPECT_EQ(focusId(), "BTN3");
}

// The capture boxes on a scripted pad: the pad is found when the game
// starts, as the device layer finds a person's.
class fescr_msgbox_capture : public fescr_msgbox {
protected:
    void SetUp() override
    {
        fakepads::reset();
        fakepads::add("GamePad USB", 8);
        INPUT_setbackend(&fakepads::backend);
        fescr_msgbox::SetUp();
        for (int d = 0; d < PADS_getDeviceCount(); d++)
            if (PADS_getDeviceKind(d) != PADS_KIND_KEYBOARD && PADS_getDeviceKind(d) != PADS_KIND_MOUSE)
                pad = d;
        typedKeys.clear();
    }
    void TearDown() override
    {
        KEY_setstate(10, 0);
        fescr_msgbox::TearDown();
        fakepads::stop();
        fakepads::reset();
    }
    static void hold(int button, bool down) { fakepads::pads[0].state.buttons[button] = down ? 0x80 : 0; }
    int pad = -1;
};

TEST_F(fescr_msgbox_capture, APadButtonPressedWhileTheBoxIsOpenIsItsAnswer)
{
    ASSERT_GE(pad, 0);
    // Button 0 is still held from the press that opened the box: not taken.
    hold(0, true);
    MSGBOX_open(owner, 6464, MSGBOX_CAPTURE_BUTTON, pad, 4, nullptr, 0);
    ticks(5);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(current(), "message");
    hold(0, false);
    ticks(2);
    EXPECT_TRUE(answers.empty());
    // Buttons 5 and 3 go down together: the lowest is taken, as its mask,
    // for the box id, with the capture code (also where the id is a
    // question's 0..2).
    hold(5, true);
    hold(3, true);
    ticks(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, 8);
    EXPECT_EQ(answers[0].code, MSGBOX_KEY);
    EXPECT_FALSE(MSGBOX_isOpen());
    ticks(1);
    EXPECT_EQ(current(), "matchsel");

    // To a callback the button is the code; button 0 counts once it is new.
    hold(3, false);
    hold(5, false);
    MSGBOX_setCallback(callback);
    MSGBOX_open(owner, 6464, MSGBOX_CAPTURE_BUTTON, pad, 4, nullptr, 0);
    ticks(2);
    hold(0, true);
    ticks(1);
    EXPECT_EQ(calls, std::vector<int>{1});
    MSGBOX_setCallback(nullptr);

    // A box on a position with no device waits for its buttons.
    answers.clear();
    MSGBOX_open(owner, 6464, MSGBOX_CAPTURE_BUTTON, PADS_MAX_DEVICES - 1, 4, nullptr, 0);
    ticks(3);
    EXPECT_TRUE(answers.empty());
    command("BTN3"); // cancelled
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, 4);
    EXPECT_EQ(answers[0].code, 0);
}

TEST_F(fescr_msgbox_capture, ATypedKeyWithAScanCodeIsItsAnswer)
{
    KEY_setstate(10, (intptr_t)readKey);
    MSGBOX_open(owner, 7738, MSGBOX_CAPTURE_KEY, 0, 3, nullptr, 0);
    ticks(2);
    EXPECT_TRUE(answers.empty());
    typedKeys = {0x1234, 'q'}; // a value no key types is passed over
    ticks(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].id, 'q');
    EXPECT_EQ(answers[0].code, MSGBOX_KEY);
    EXPECT_FALSE(MSGBOX_isOpen());
}

} // namespace
