// The chat box on the front-end core with the 8-pixel font: typing and
// sending through a loopback network (what is sent comes back from the
// service like every machine's packets), the shared document of 100 lines,
// scrolling back, sleeping on F10, the typing gate, the set-up keys and
// hostile packets.
#include "textfixture.h"

#include "cmn/wstr.h"
#include "frontend/framework/fenav.h"
#include "frontend/widgets/fechat.h"

#include <deque>

using namespace textfix;

namespace {

std::string narrow(const char16_t *s)
{
    std::string out;
    while (s && *s)
        out += *s < 128 ? (char)*s : '?', s++;
    return out;
}

// The loopback: operation 31 queues what it is given, 32 hands the oldest
// packet over when it fits the capacity (and drops it when not), 10 says
// machine 2; the multiplayer service names machines 0 and 2 and confirms
// the local machine while `confirmed`; the controls service gives `key`
// once.
struct Loopback {
    std::deque<std::vector<uint8_t>> queued;
    std::vector<std::vector<uint8_t>> sent;
    bool running = true;
    bool confirmed = true;
    int key = 0;
    int longName = 0; // machine 3's name fills the whole entry without an end
} g_net;

int netplay(int op, void *buffer, int argument)
{
    switch (op) {
    case 10:
        return 2;
    case 13:
        return g_net.running;
    case 31: {
        if (!g_net.running)
            return 0;
        std::vector<uint8_t> packet((const uint8_t *)buffer, (const uint8_t *)buffer + argument);
        g_net.sent.push_back(packet);
        g_net.queued.push_back(packet);
        return 1;
    }
    case 32: {
        if (g_net.queued.empty())
            return 0;
        std::vector<uint8_t> packet = std::move(g_net.queued.front());
        g_net.queued.pop_front();
        if ((int)packet.size() > argument)
            return 0;
        std::memcpy(buffer, packet.data(), packet.size());
        return 1;
    }
    default:
        return 0;
    }
}

int fenet(int op, void *buffer, int argument)
{
    if (op == 8)
        return g_net.confirmed;
    if (op == 6) {
        auto *entry = (uint8_t *)buffer;
        const char *name = argument == 2 ? "Ann" : argument == 0 ? "Bob" : "";
        if (argument == 3) {
            for (int i = 0; i < FECHAT_NAME_BYTES; i += 2)
                bytes::putLE16(entry + i, 'Z');
            return 1;
        }
        for (int i = 0; name[i]; i++)
            bytes::putLE16(entry + 2 * i, (uint16_t)name[i]);
        return 1;
    }
    return 0;
}

int pads(int op, void *, int)
{
    if (op != PADS_OP_OWN_CHAR)
        return 0;
    const int k = g_net.key;
    g_net.key = 0;
    return k;
}

const FEChatServices loopback = {netplay, fenet, pads};

std::vector<uint8_t> packetOf(int machine, const std::u16string &text, bool terminated = true)
{
    std::vector<uint8_t> p(2 + 2 * text.size() + (terminated ? 2 : 0), 0);
    bytes::putLE16(p.data(), (uint16_t)machine);
    for (size_t i = 0; i < text.size(); i++)
        bytes::putLE16(&p[2 + 2 * i], text[i]);
    return p;
}

class Chat : public Fixture {
protected:
    void SetUp() override
    {
        g_net = Loopback{};
        FECHAT_setServices(&loopback);
        registrars.push_back(FEOBJ_chatRegister);
        Fixture::SetUp();
        ASSERT_NE(box(), nullptr) << "the screen manager's global box";
        // The fixture's font is font 0.
        FEOBJ_send(global(), FEMSG_SETUP, (intptr_t) "FONTID", (intptr_t) "0");
        FEOBJ_send(global(), FEMSG_INIT, 0, 0);
        FE_update();
        ASSERT_FALSE(FEOBJ_isDisabled(global())) << "a network game runs";
    }
    void TearDown() override
    {
        Fixture::TearDown();
        FECHAT_setServices(nullptr);
    }
    static FEObject *global() { return FE_getChatBox(); }
    static FEChatObject *box() { return reinterpret_cast<FEChatObject *>(FE_getChatBox()); }
    static FEChatObject *chat(FEObject *o) { return reinterpret_cast<FEChatObject *>(o); }
    static void press(int key)
    {
        g_net.key = key;
        FE_update();
    }
    static void type(const std::string &s)
    {
        for (char c : s)
            press((unsigned char)c);
    }
    static std::string input() { return narrow(box()->entry.text); }
    static std::string line(int i) { return narrow(FECHAT_documentLine(i)); }
    // Ticks until the loopback is empty.
    static void deliver()
    {
        for (int i = 0; i < 40 && !g_net.queued.empty(); i++)
            FE_update();
        ASSERT_TRUE(g_net.queued.empty());
    }
    static void receive(int n, int from = 0)
    {
        for (int i = 0; i < n; i++) {
            const std::string text = "line " + std::to_string(i);
            g_net.queued.push_back(packetOf(from, std::u16string(text.begin(), text.end())));
        }
        deliver();
    }
};

TEST_F(Chat, TypedAndEnteredComesBackAsTheSendersLine)
{
    type("Hello");
    EXPECT_EQ(input(), "Hello");
    press(13);
    ASSERT_EQ(g_net.sent.size(), 1u);
    EXPECT_EQ(g_net.sent[0], packetOf(2, u"Hello")) << "machine, text, end: 14 bytes";
    EXPECT_EQ(input(), "") << "the input is emptied";
    deliver();
    ASSERT_EQ(FECHAT_documentLines(), 1) << "the line comes back once, from the service";
    EXPECT_EQ(line(0), "Ann: Hello");

    // Enter on an empty input sends the empty text.
    press(13);
    ASSERT_EQ(g_net.sent.size(), 2u);
    EXPECT_EQ(g_net.sent[1].size(), 4u);
    deliver();
    EXPECT_EQ(line(1), "Ann: ");

    // Without a network game the global box is disabled and takes nothing.
    g_net.running = false;
    FE_update();
    EXPECT_TRUE(FEOBJ_isDisabled(global()));
    type("x");
    EXPECT_EQ(input(), "");
}

// The document keeps 100 lines: the oldest gives way. At the bottom the view
// follows new lines; scrolled back it stays on what it shows, moving up a
// line for every line dropped, never above the top.
TEST_F(Chat, TheHundredAndFirstLineEvictsTheOldest)
{
    receive(100);
    EXPECT_EQ(FECHAT_documentLines(), 100);
    EXPECT_EQ(line(0), "Bob: line 0");
    EXPECT_EQ(box()->docLines, 100);
    EXPECT_FLOAT_EQ(box()->scroll, 100 * 17 - 68) << "the view follows the bottom";
    receive(1);
    EXPECT_EQ(FECHAT_documentLines(), 100);
    EXPECT_EQ(line(0), "Bob: line 1");
    EXPECT_EQ(line(99), "Bob: line 0");

    press(0x4800); // up
    EXPECT_TRUE(box()->chatFlags & FECHAT_SCROLLEDBACK);
    const float back = box()->scroll;
    EXPECT_FLOAT_EQ(back, 100 * 17 - 68 - 17);
    receive(2);
    EXPECT_FLOAT_EQ(box()->scroll, back - 2 * 17) << "up one line for each line dropped";
    EXPECT_TRUE(box()->chatFlags & FECHAT_SCROLLEDBACK);

    press(0x4700); // home
    EXPECT_FLOAT_EQ(box()->scroll, 0);
    receive(3);
    EXPECT_FLOAT_EQ(box()->scroll, 0) << "never above the top";

    press(0x4F00); // end
    EXPECT_FALSE(box()->chatFlags & FECHAT_SCROLLEDBACK);
    EXPECT_FLOAT_EQ(box()->scroll, 100 * 17 - 68);
    press(0x4900); // page up
    EXPECT_FLOAT_EQ(box()->scroll, 100 * 17 - 68 - 68);
    press(0x5100); // page down
    press(0x5000); // down at the bottom
    EXPECT_FLOAT_EQ(box()->scroll, 96 * 17);
    EXPECT_FALSE(box()->chatFlags & FECHAT_SCROLLEDBACK);
}

// F10 puts the global box to sleep; the next key wakes it; a sleeping box
// stays asleep across a screen change until a key. With sleeping disabled
// it never hides.
TEST_F(Chat, FTenHidesTheGlobalBoxUntilTheNextKey)
{
    auto asleep = [] { return (box()->chatFlags & FECHAT_ASLEEP) != 0; };
    auto drawn = [] {
        nullRecord();
        FEOBJ_send(global(), FEMSG_OBJDRAW, 0, 0);
        return !nullDraws(nullRecord()).empty();
    };
    receive(1);
    EXPECT_TRUE(drawn());
    press(0x4400);
    EXPECT_TRUE(asleep());
    EXPECT_FALSE(drawn());
    EXPECT_EQ(input(), "");
    press('a');
    EXPECT_FALSE(asleep());
    EXPECT_EQ(input(), "a") << "the waking key is typed too";

    press(0x4400);
    ASSERT_TRUE(asleep());
    FE_gotoScreen("other", 0);
    FE_update();
    FE_update();
    EXPECT_TRUE(asleep()) << "still asleep on the next screen";
    press(0x8700);
    EXPECT_TRUE(asleep()) << "0x8700 is no key";
    press(0x4400);
    EXPECT_FALSE(asleep()) << "F10 on a sleeping box wakes it";
    FE_gotoScreen("menu", 0);
    FE_update();
    EXPECT_FALSE(asleep());

    EXPECT_EQ(FEOBJ_send(global(), FEMSG_SETUP, (intptr_t) "DISABLESLEEP", 0), 1);
    press(0x4400);
    EXPECT_FALSE(asleep());
    FE_gotoScreen("other", 0);
    FE_update();
    FE_update();
    EXPECT_FALSE(asleep());
    EXPECT_TRUE(drawn());
}

// A focused edit box keeps the keys of the local machine; so does a list
// being edited. Without the local-machine confirmation the chat box types.
TEST_F(Chat, AFocusedEditBoxKeepsTheTyping)
{
    LayoutObject r{};
    r.width = 200;
    r.height = 20;
    FEObject *edit = build(FEOBJ_edit, r, "EDIT");
    ASSERT_NE(edit, nullptr);
    FE_storeFocus(edit);
    type("ab");
    EXPECT_EQ(input(), "");
    g_net.confirmed = false;
    type("c");
    EXPECT_EQ(input(), "c");
    g_net.confirmed = true;
    FE_storeFocus(nullptr);
    type("d");
    EXPECT_EQ(input(), "cd");
}

// The input holds 224 characters whatever the columns ask for; the longest
// packet is 452 bytes.
TEST_F(Chat, TheTwoHundredAndTwentyFifthCharacterIsRefused)
{
    EXPECT_EQ(FEOBJ_send(global(), FEMSG_SETUP, (intptr_t) "NUMCOLUMNS", (intptr_t) "1023"), 1);
    EXPECT_EQ(FEOBJ_send(global(), FEMSG_SETUP, (intptr_t) "EDITBOXWIDTH", (intptr_t) "4000"), 1);
    FEOBJ_send(global(), FEMSG_INIT, 0, 0);
    EXPECT_EQ(box()->entry.maxLength, 224);
    type(std::string(224, 'w'));
    EXPECT_EQ(input().size(), 224u);
    type("x");
    EXPECT_EQ(input(), std::string(224, 'w'));
    press(13);
    ASSERT_EQ(g_net.sent.size(), 1u);
    EXPECT_EQ(g_net.sent[0].size(), 452u);
    deliver();
    EXPECT_GE(FECHAT_documentLines(), 2) << "split for the display width";
    for (int i = 0; i < FECHAT_documentLines(); i++)
        EXPECT_LE(WSTR_strlen(FECHAT_documentLine(i)), FECHAT_LINE_CHARS);
}

// Packets are peer input: too short, from no machine or too long they are
// dropped; an unterminated text ends with the packet; a name that fills its
// whole entry is cut.
TEST_F(Chat, HostilePacketsAreDroppedOrCut)
{
    std::vector<uint8_t> twoBytes = {2, 0};
    std::vector<uint8_t> oneByte = {2};
    std::vector<uint8_t> huge = packetOf(2, std::u16string(449, u'q'));
    ASSERT_EQ(huge.size(), 902u);
    struct Case {
        const char *what;
        std::vector<uint8_t> packet;
        std::string shown; // the new lines joined ("" none)
    };
    const Case cases[] = {
        {"two bytes", twoBytes, ""},
        {"one byte", oneByte, ""},
        {"machine 200", packetOf(200, u"Hi"), ""},
        {"machine 8", packetOf(8, u"Hi"), ""},
        {"900 bytes", huge, ""},
        {"no end", packetOf(2, u"Hi", false), "Ann: Hi"},
        {"225 units without an end", packetOf(0, std::u16string(225, u'k'), false), "Bob:" + std::string(225, 'k')},
        {"a name without an end", packetOf(3, u"Hi"), "ZZZZZZZZZZZZZZZZZZZZZZZZZ: Hi"},
        {"an unknown machine's empty name", packetOf(5, u"Hi"), ": Hi"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int before = FECHAT_documentLines();
        g_net.queued.push_back(c.packet);
        deliver();
        if (c.shown.empty()) {
            EXPECT_EQ(FECHAT_documentLines(), before);
        } else {
            std::string joined;
            for (int i = before; i < FECHAT_documentLines(); i++)
                joined += line(i);
            EXPECT_EQ(joined, c.shown);
        }
        for (int i = 0; i < FECHAT_documentLines(); i++)
            EXPECT_LE(WSTR_strlen(FECHAT_documentLine(i)), FECHAT_LINE_CHARS);
    }
}

// The set-up keys answer 1 when known; a layout box takes its counts,
// widths, columns and sleeping switch from the record.
TEST_F(Chat, SetUpKeysAndTheLayoutBox)
{
    struct Key {
        const char *key, *value;
    };
    const Key known[] = {{"FNAME", "a.fsh"},         {"NSHAPEID", "BACK"},      {"SNAME", "BAK2"},
                         {"CURFNAME", "c.fsh"},      {"CURSHAPEID", "CUR1"},   {"FONTID", "0"},
                         {"NTEXTCOLOURID", "3"},     {"NUMDISPBOXLINES", "5"}, {"NUMEDITBOXLINES", "2"},
                         {"DISPBOXWIDTH", "300.5"},  {"EDITBOXWIDTH", "250"}, {"MAXDOCLINES", "50"},
                         {"NUMDOCLINES", "7"},       {"NUMCOLUMNS", "60"},     {"DISABLESLEEP", nullptr}};
    for (const Key &k : known)
        EXPECT_EQ(FEOBJ_send(global(), FEMSG_SETUP, (intptr_t)k.key, (intptr_t)k.value), 1) << k.key;
    EXPECT_EQ(FEOBJ_send(global(), FEMSG_SETUP, (intptr_t) "WIDTH", (intptr_t) "5"), 0);
    EXPECT_EQ(FEOBJ_send(global(), FEMSG_SETUP, 0, 0), 0);
    FEChatObject *g = box();
    EXPECT_STREQ(g->file, "a.fsh");
    EXPECT_EQ(g->shapeId, FEUTIL_strToId("BAK2"));
    EXPECT_EQ(g->colour, 3);
    EXPECT_FLOAT_EQ(g->displayWidth, 300.5f);
    EXPECT_FLOAT_EQ(g->inputWidth, 250.0f);
    EXPECT_TRUE(g->chatFlags & FECHAT_NOSLEEP);
    FEOBJ_send(global(), FEMSG_INIT, 0, 0);
    EXPECT_FLOAT_EQ(g->lineHeight, 17);
    EXPECT_FLOAT_EQ(g->displayHeight, 5 * 17);
    EXPECT_FLOAT_EQ(g->inputY, 5 * 17);
    EXPECT_FLOAT_EQ(g->inputHeight, 2 * 17);
    EXPECT_EQ(g->entry.maxLength, 60);
    EXPECT_EQ(g->entry.lines, 2);
    EXPECT_EQ(g->common.drawMode, 137u);

    LayoutObject r{};
    r.x = 10;
    r.y = 20;
    r.width = 300;
    r.height = 100;
    r.packedD = 6 | (1023u << 9);
    r.packedA = 2u << 28;
    r.packedC = 400;
    r.packedE = 350;
    r.flags = 0x200;
    FEObject *o = build(FEOBJ_chat, r, "CHAT");
    ASSERT_NE(o, nullptr);
    FEChatObject *c = chat(o);
    EXPECT_FLOAT_EQ(o->x, 10);
    EXPECT_FLOAT_EQ(o->width, 300) << "the layout's size";
    EXPECT_STREQ(c->cursorFile, "CHAT.FSH");
    EXPECT_EQ(c->cursorId, FEUTIL_strToId("CRSR"));
    EXPECT_EQ(c->displayLines, 6);
    EXPECT_EQ(c->inputLines, 2);
    EXPECT_FLOAT_EQ(c->displayWidth, 400);
    EXPECT_FLOAT_EQ(c->inputWidth, 350);
    EXPECT_EQ(c->columns, 1023);
    EXPECT_EQ(c->entry.maxLength, 224) << "columns beyond the input are capped";
    EXPECT_TRUE(c->chatFlags & FECHAT_NOSLEEP);
    EXPECT_EQ(c->common.flags & (FEOBJ_SELECTABLE | FEOBJ_SELECTSOUND), FEOBJ_SELECTABLE | FEOBJ_SELECTSOUND);
}

// Another box's initialisation empties the shared input at the next one.
TEST_F(Chat, ALayoutBoxSharesTheInputAndResetsIt)
{
    type("hi");
    LayoutObject r{};
    FEObject *o = build(FEOBJ_chat, r, "CHT2");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(narrow(chat(o)->entry.text), "hi") << "one input for every box";
    EXPECT_EQ(chat(o)->entry.cursor, 2) << "typing goes on at the end";
    FEOBJ_send(global(), FEMSG_INIT, 0, 0);
    EXPECT_EQ(input(), "") << "emptied after another box was set up";
    type("yo");
    FEOBJ_send(global(), FEMSG_INIT, 0, 0);
    EXPECT_EQ(input(), "yo") << "the global box alone keeps it";
}

// The scroll messages act only while the local machine is confirmed, and
// then tell the screen (message 22).
TEST_F(Chat, ScrollMessagesNeedTheLocalMachine)
{
    LayoutObject r{};
    r.width = 300;
    r.height = 100;
    FEObject *o = build(FEOBJ_chat, r, "CHT3");
    ASSERT_NE(o, nullptr);
    receive(10);
    FEOBJ_send(o, FEMSG_INIT, 0, 0); // counts the document: 10 lines, 3 shown
    FEChatObject *c = chat(o);
    EXPECT_FLOAT_EQ(c->scroll, 7 * 17);
    EXPECT_EQ(FEOBJ_send(o, FECHAT_MSG_CONTENTHEIGHT, 0, 0), 170);
    EXPECT_EQ(FEOBJ_send(o, FECHAT_MSG_WINDOWHEIGHT, 0, 0), 51);
    harness::log.clear();

    g_net.confirmed = false;
    FEOBJ_send(o, FECHAT_MSG_SETSCROLL, 0, 20);
    FEOBJ_send(o, FECHAT_MSG_LINEUP, 0, 0);
    EXPECT_FLOAT_EQ(c->scroll, 7 * 17);
    EXPECT_TRUE(logOf("menu:22").empty());

    g_net.confirmed = true;
    FEOBJ_send(o, FECHAT_MSG_SETSCROLL, 0, 20);
    EXPECT_EQ(FEOBJ_send(o, FECHAT_MSG_GETSCROLL, 0, 0), 20);
    EXPECT_TRUE(c->chatFlags & FECHAT_SCROLLEDBACK);
    FEOBJ_send(o, FECHAT_MSG_SNAP, 0, 0);
    EXPECT_FLOAT_EQ(c->scroll, 17);
    FEOBJ_send(o, FECHAT_MSG_PAGEUP, 0, 0);
    EXPECT_FLOAT_EQ(c->scroll, 0);
    FEOBJ_send(o, FECHAT_MSG_PAGEDOWN, 0, 0);
    FEOBJ_send(o, FECHAT_MSG_PAGEDOWN, 0, 0);
    FEOBJ_send(o, FECHAT_MSG_PAGEDOWN, 0, 0);
    EXPECT_FLOAT_EQ(c->scroll, 7 * 17) << "down stops at the last lines";
    EXPECT_FALSE(c->chatFlags & FECHAT_SCROLLEDBACK);
    FEOBJ_send(o, FECHAT_MSG_SETOFFSET, 0, 12);
    EXPECT_EQ(FEOBJ_send(o, FECHAT_MSG_GETOFFSET, 0, 0), 12);
    EXPECT_EQ(logOf("menu:22").size(), 7u);
    FEOBJ_send(o, FECHAT_MSG_FORGETLINES, 0, 0);
    EXPECT_EQ(FEOBJ_send(o, FECHAT_MSG_CONTENTHEIGHT, 0, 0), 0);
    EXPECT_EQ(FECHAT_documentLines(), 10) << "the shared lines stay";
}

// The lines shown start at the scroll position's line, shifted up by its
// remainder.
TEST_F(Chat, DrawStartsAtTheScrolledLine)
{
    receive(6);
    auto tops = [] {
        nullRecord();
        FEOBJ_send(global(), FEMSG_OBJDRAW, 0, 0);
        std::vector<float> out;
        for (const NullDraw &d : nullDraws(nullRecord())) {
            float y = 1e9f;
            for (const ClipVertex &v : d.vertices)
                y = std::min(y, v.y);
            if (out.empty() || y > out.back() + 1.0f)
                out.push_back(y);
        }
        return out;
    };
    // 6 lines, 4 shown: the view shows lines 2 to 5.
    EXPECT_FLOAT_EQ(box()->scroll, 34);
    const std::vector<float> bottom = tops();
    ASSERT_EQ(bottom.size(), 4u);
    FEOBJ_send(global(), FECHAT_MSG_SETSCROLL, 0, 25);
    const std::vector<float> shifted = tops();
    ASSERT_EQ(shifted.size(), 5u) << "display lines + 1 from line 1";
    EXPECT_FLOAT_EQ(shifted[0] - bottom[0], -8.0f) << "25 is line 1 less 8 pixels";
}

} // namespace

namespace {

// A release reaches the actions with its typed key cleared; a key the entry
// refuses runs the actions for that key.
TEST_F(Chat, ReleasesAndRefusedKeysRunTheActions)
{
    LayoutObject r{};
    r.width = 300;
    r.height = 100;
    FEObject *o = build(FEOBJ_chat, r, "CHT4");
    ASSERT_NE(o, nullptr);
    FEOBJ_send(o, FEMSG_SETUP, (intptr_t) "NUMCOLUMNS", (intptr_t) "2");
    FEOBJ_send(o, FEMSG_INIT, 0, 0);
    o->actions = static_cast<FEAction *>(FERES_alloc((int)sizeof(FEAction) * 2, "MESSAGES"));
    ASSERT_NE(o->actions, nullptr);
    o->actions[0] = FEAction{-1, -1, FEMSG_RELEASE, 0x40000, 0, 600, 0, 0};
    o->actions[1] = FEAction{-1, -1, FEMSG_RELEASE, 'z', 0, 601, 0, 0};
    o->actionCount = o->actionCount2 = 2;
    harness::log.clear();
    FEOBJ_send(o, FEMSG_RELEASE, 0, 0x40000 | 'q');
    EXPECT_EQ(logOf("menu:600").size(), 1u) << "the select key without its character";
    EXPECT_EQ(narrow(chat(o)->entry.text), "") << "a release types nothing";
    for (int k : {'x', 'y', 'z'}) {
        g_net.key = k;
        FEOBJ_send(o, FEMSG_OBJTICK, 0, 1);
    }
    EXPECT_EQ(narrow(chat(o)->entry.text), "xy");
    EXPECT_EQ(logOf("menu:601").size(), 1u) << "the refused key";
}

} // namespace
