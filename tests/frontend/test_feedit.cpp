// Typing: the text entry's keys, fit, stepping and draw, and the edit box
// built from a layout record, on the null driver with an 8-pixel font.
#include "textfixture.h"

#include "frontend/framework/fenav.h"
#include "frontend/widgets/feedit.h"

#include <algorithm>

using namespace textfix;

namespace {

// The cast keeps just the low byte of each unit, so the result is only good for comparing ASCII
// text: 0x30A1 would come out as 0xA1. A null pointer gives an empty string.
std::string narrow(const char16_t *s)
{
    std::string out;
    while (s && *s)
        out += (char)*s++;
    return out;
}

// Each test starts with a fresh box at (100, 50), 200 by 20. The helpers reach it by two routes:
// `set` and `toggle` send messages to the object, while `key` and `type` call the text entry
// directly, so they type even when the box is not in its editing state.
class Edit : public Fixture {
protected:
    FEEditObject *box = nullptr;
    void SetUp() override
    {
        Fixture::SetUp();
        LayoutObject r{};
        r.x = 100;
        r.y = 50;
        r.width = 200;
        r.height = 20;
        r.clipW = 640;
        r.clipH = 480;
        // The cast relies on the common object standing at the start of FEEditObject; `o()` goes
        // the other way through `common`.
        box = reinterpret_cast<FEEditObject *>(build(FEOBJ_edit, r, "EDIT"));
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->entry.text, nullptr);
    }
    FEObject *o() { return &box->common; }
    FETextEntry &e() { return box->entry; }
    std::string text() { return narrow(e().text); }
    void set(const char16_t *t) { FEOBJ_send(o(), FEEDIT_MSG_SETTEXT, (intptr_t)t, 0); }
    // Gives 0 for a key that was taken and the key itself for one that was refused. The filter is
    // read on every call, so a test can swap it between two keys.
    int key(int k) { return FETEXT_key(o(), &e(), k, box->filter); }
    void type(const char *s)
    {
        for (; *s; s++)
            key((unsigned char)*s);
    }
    void toggle() { FEOBJ_send(o(), FEMSG_TOGGLE, 0, 0); }
};

TEST_F(Edit, DefaultsOfTheBox)
{
    EXPECT_EQ(e().maxLength, 255);
    EXPECT_FLOAT_EQ(e().width, 128.0f);
    EXPECT_EQ(e().lines, 1);
    EXPECT_EQ(e().blinkPeriod, 30);
    EXPECT_EQ(e().cursorChar, (uint32_t)' ');
    EXPECT_EQ(o()->value, 0);
    EXPECT_EQ(o()->flags & (FEOBJ_SELECTABLE | FEOBJ_SELECTSOUND), FEOBJ_SELECTABLE | FEOBJ_SELECTSOUND);

    // The maximum length is packed from bit 8 of `packedB` and the alignment from bit 29 of
    // `packedE`; the width and the font have fields of their own.
    LayoutObject r{};
    r.value1668 = 64;
    r.packedB = 10 << 8;
    r.font = 2;
    r.packedE = 2u << 29;
    auto *b = reinterpret_cast<FEEditObject *>(build(FEOBJ_edit, r, "ED2 "));
    EXPECT_EQ(b->entry.maxLength, 10);
    EXPECT_FLOAT_EQ(b->entry.width, 64.0f);
    EXPECT_EQ(b->entry.font, 2);
    EXPECT_EQ(b->entry.align, 2);
}

TEST_F(Edit, KeysTypeOverwriteAndAreRefused)
{
    EXPECT_EQ(key(';'), 0);
    EXPECT_EQ(text(), ":") << "a semicolon would split a list item";
    type("abc");
    EXPECT_EQ(text(), ":abc");
    EXPECT_EQ(e().cursor, 4);
    // Two steps left take the cursor from 4 to 2, onto the 'b'. 'X' replaces it and moves on to 3;
    // backspace then removes the character before the cursor, the 'X', and ends at 2.
    FEOBJ_send(o(), FEEDIT_MSG_LEFT, 0, 0);
    FEOBJ_send(o(), FEEDIT_MSG_LEFT, 0, 0);
    key('X');
    EXPECT_EQ(text(), ":aXc") << "the character at the cursor is replaced";
    EXPECT_EQ(e().cursor, 3);
    key(8);
    EXPECT_EQ(text(), ":ac");
    EXPECT_EQ(e().cursor, 2);

    // Keys that are no characters come back untaken.
    for (int k : {0x4800, 0x5000, 0x4900, 0x5100, 0x4700, 0x4F00, 0x3B00, 13, 27, 1})
        EXPECT_EQ(key(k), k) << std::hex << k;
    // Key 0 answers 0 just as a taken key does, so only the unchanged text shows that nothing was
    // typed.
    EXPECT_EQ(key(0), 0);
    EXPECT_EQ(text(), ":ac");

    // A filter decides every key but backspace and Enter, silently.
    box->filter = [](int c) { return c >= '0' && c <= '9' ? 1 : 0; };
    EXPECT_EQ(key('x'), 'x');
    // The cursor still stands at 2, on the 'c', so the digit replaces it and the length stays 3.
    EXPECT_EQ(key('7'), 0);
    EXPECT_EQ(key(13), 13);
    EXPECT_EQ(text(), ":a7");
    EXPECT_EQ(key(8), 0);
    EXPECT_EQ(text(), ":a");
    // Without the filter, the refusal of 'z' below can only come from the maximum.
    box->filter = nullptr;

    // At the maximum the key comes back.
    FEOBJ_send(o(), FEEDIT_MSG_MAXLENGTH, 0, 2);
    EXPECT_EQ(key('z'), 'z');
    FEOBJ_send(o(), FEEDIT_MSG_MAXLENGTH, 0, 256);
    EXPECT_EQ(e().maxLength, 2) << "maxima stay below 256";
    EXPECT_EQ(FEOBJ_send(o(), FEEDIT_MSG_LENGTH, 0, 0), 2);
}

TEST_F(Edit, HebrewInsertsAndDeletesAtTheCursor)
{
    setLanguage(FETEXT_LANGUAGE_HEBREW);
    set(u"abc");
    EXPECT_EQ(e().cursor, 0);
    e().cursor = 1;
    key('X');
    EXPECT_EQ(text(), "aXbc");
    EXPECT_EQ(e().cursor, 1) << "the cursor stays";
    key(8);
    EXPECT_EQ(text(), "abc") << "backspace takes the character at the cursor";
    // Position 3 is past the last character, so backspace finds nothing to take and is refused.
    e().cursor = 3;
    latch(o());
    quiet();
    key(8);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(takeSound(), 6);
}

TEST_F(Edit, FitDropsEndCharacters)
{
    // 128 units hold fifteen 8-unit glyphs and not sixteen.
    type("abcdefghijklmnopqrs");
    EXPECT_EQ(text(), "abcdefghijklmno");
    EXPECT_EQ(e().cursor, 15);
    // Five glyphs would be exactly 40 units, and a text as wide as the entry does not fit: four
    // remain, 32 units. The fit answers 1 when it dropped something and 0 when the text fitted
    // already.
    e().width = 40;
    EXPECT_EQ(FETEXT_fit(&e()), 1);
    EXPECT_EQ(text(), "abcd");
    EXPECT_EQ(e().cursor, 4);
    EXPECT_EQ(FETEXT_fit(&e()), 0);

    // Two lines of 48: a key that needs a third steps the cursor back, so
    // that the next one replaces the last.
    e().lines = 2;
    e().width = 48;
    FETEXT_reset(&e());
    type("abc def");
    EXPECT_EQ(e().cursor, 7);
    type(" ghi");
    const std::string two = text();
    EXPECT_NE(two, "abc def ghi");
    EXPECT_LT(e().cursor, (int)two.size()) << two;
}

TEST_F(Edit, ToggleLocksFocusAndTrims)
{
    set(u"ab  ");
    toggle();
    EXPECT_EQ(o()->value, 1);
    EXPECT_EQ(FE_isFocusLocked(), 1);
    EXPECT_EQ(e().cursor, 4) << "at the end";
    EXPECT_EQ(takeSound(), 2);
    toggle();
    EXPECT_EQ(o()->value, 0);
    EXPECT_EQ(FE_isFocusLocked(), 0);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(takeSound(), 2);

    set(u"   ");
    toggle();
    toggle();
    EXPECT_EQ(text(), "");

    // A text longer than the maximum puts the cursor on its last place.
    set(u"abcdef");
    // With six characters and a maximum of 4, the cursor goes to 3 rather than to the end at 6.
    FEOBJ_send(o(), FEEDIT_MSG_MAXLENGTH, 0, 4);
    toggle();
    EXPECT_EQ(e().cursor, 3);
    toggle();
    setLanguage(FETEXT_LANGUAGE_HEBREW);
    toggle();
    EXPECT_EQ(e().cursor, 0);
    toggle();
}

TEST_F(Edit, ReleaseTypesOnlyWhileEditing)
{
    set(u"");
    FEOBJ_send(o(), FEMSG_RELEASE, 0, 'a');
    EXPECT_EQ(text(), "") << "idle";
    toggle();
    FEOBJ_send(o(), FEMSG_RELEASE, 0, 'a');
    FEOBJ_send(o(), FEMSG_RELEASE, 0, 0x4800); // an arrow
    FEOBJ_send(o(), FEMSG_RELEASE, 0, 0x40000000u);
    EXPECT_EQ(text(), "a");
    // GETTEXT is given no size, so the buffer has the full FEEDIT_BUFFER length. The copy comes
    // without its trailing spaces.
    char16_t out[FEEDIT_BUFFER];
    FEOBJ_send(o(), FEEDIT_MSG_BACKSPACE, 0, 0);
    type("x y  ");
    EXPECT_EQ(FEOBJ_send(o(), FEEDIT_MSG_GETTEXT, (intptr_t)out, 0), (intptr_t)out);
    EXPECT_EQ(narrow(out), "x y");
    FEOBJ_send(o(), FEEDIT_MSG_CLEAR, 0, 0);
    EXPECT_EQ(text(), "");
}

TEST_F(Edit, SetTextTakesAtMost255)
{
    std::u16string longText(400, u'q');
    longText[3] = u'Z';
    set(longText.c_str());
    EXPECT_EQ(FEOBJ_send(o(), FEEDIT_MSG_LENGTH, 0, 0), 255);
    // Setting a text leaves the cursor on its last character, not after it as entering the editing
    // state does, and loads that character as the one to step from.
    EXPECT_EQ(e().cursor, 254);
    set(u"abZ");
    EXPECT_EQ(e().cursor, 2);
    EXPECT_EQ(e().cursorChar, (uint32_t)'Z');
}

TEST_F(Edit, OneRefusalPerLatchedPress)
{
    set(u"");
    // At 0 in an empty text, left, right and backspace all have nowhere to go.
    e().cursor = 0;
    FEOBJ_send(o(), FEEDIT_MSG_LEFT, 0, 0);
    EXPECT_EQ(takeSound(), -1) << "silent while the latch is clear";
    latch(o());
    EXPECT_EQ(FE_isKeyLatchSet(), 1);
    quiet();
    FEOBJ_send(o(), FEEDIT_MSG_LEFT, 0, 0);
    EXPECT_EQ(takeSound(), 6);
    EXPECT_EQ(FE_isKeyLatchSet(), 0);
    // The repeats of the same press are refused in silence.
    FEOBJ_send(o(), FEEDIT_MSG_LEFT, 0, 0);
    key(8);
    FEOBJ_send(o(), FEEDIT_MSG_RIGHT, 0, 0);
    EXPECT_EQ(takeSound(), -1);

    // Right at the maximum is refused too.
    FEOBJ_send(o(), FEEDIT_MSG_MAXLENGTH, 0, 2);
    set(u"ab");
    // The first refusal used up the latch, so it has to be set again before this one can sound.
    e().cursor = 2;
    latch(o());
    quiet();
    FEOBJ_send(o(), FEEDIT_MSG_RIGHT, 0, 0);
    EXPECT_EQ(takeSound(), 6);
}

TEST_F(Edit, SteppingOrderAtItsEnds)
{
    // Each row gives the language, the start-up language, the character stepped from, the
    // direction and the character expected. Languages 9 and 12 go round without the accented
    // letters; start-up language 11 has katakana in their place.
    const struct {
        int language, startup;
        uint32_t from;
        int step;
        uint32_t to;
    } cases[] = {
        {0, 0, ' ', 1, '0'},   {0, 0, '9', 1, 'A'},  {0, 0, 'Z', 1, 'a'},      {0, 0, 'z', 1, 192},
        {0, 0, 246, 1, 248},   {0, 0, 255, 1, ' '},  {0, 0, ' ', -1, 255},     {0, 0, 248, -1, 246},
        {0, 0, ':', 1, 'A'},   {9, 0, 'z', 1, ' '},  {12, 0, ' ', -1, 'z'},    {0, 11, 'z', 1, 0x30A1},
        {0, 11, 0x30A1, 1, 0x30A3}, // no glyph for U+30A2
        {0, 11, 0x30F4, 1, 0x30FC}, {0, 11, 0x30FC, 1, ' '}, {0, 11, 0x30A3, -1, 0x30A1},
    };
    for (const auto &c : cases) {
        setLanguage(c.language);
        OPTIONS_setStartupLanguage(c.startup);
        e().cursorChar = c.from;
        FEOBJ_send(o(), c.step > 0 ? FEEDIT_MSG_NEXTCHAR : FEEDIT_MSG_PREVCHAR, 0, 0);
        EXPECT_EQ(e().cursorChar, c.to) << c.language << "/" << c.startup << " from " << c.from;
        EXPECT_EQ(takeSound(), 4);
    }
    // ';' and the division sign never come up.
    setLanguage(0);
    // The last row left start-up language 11 set, under which the accented range around 247 would
    // not come up at all.
    OPTIONS_setStartupLanguage(0);
    e().cursorChar = ' ';
    // One round is at most 126 steps: the space, 10 digits, 52 letters and 63 codes from 192 to
    // 255 without 247. So 200 steps pass every character at least once.
    for (int i = 0; i < 200; i++) {
        FEOBJ_send(o(), FEEDIT_MSG_NEXTCHAR, 0, 0);
        EXPECT_NE(e().cursorChar, (uint32_t)';');
        EXPECT_NE(e().cursorChar, 247u);
    }
}

TEST_F(Edit, DrawCountsTrailingSpacesAndAligns)
{
    auto xs = [&]() {
        // The first call discards what was recorded earlier, so the second returns this draw
        // alone. Each draw is then reduced to its leftmost x.
        nullRecord();
        FEOBJ_send(o(), FEMSG_OBJDRAW, 0, 0);
        std::vector<float> out;
        for (const NullDraw &d : nullDraws(nullRecord())) {
            float x = 1e9f;
            for (const ClipVertex &v : d.vertices)
                x = std::min(x, v.x);
            out.push_back(x);
        }
        return out;
    };
    set(u"ab");
    std::vector<float> left = xs();
    ASSERT_FALSE(left.empty());
    EXPECT_FLOAT_EQ(left[0], 100);
    // Right alignment puts the first glyph at 268; if the two trailing spaces were not counted it
    // would be at 284.
    e().align = 2;
    set(u"ab  ");
    std::vector<float> right = xs();
    ASSERT_FALSE(right.empty());
    // The entry (128) sits at the right of the box (200); the text and its
    // two spaces (32) end at the entry's right edge.
    EXPECT_FLOAT_EQ(right[0], 100 + (200 - 128) + 128 - 32);
    o()->flags |= FEOBJ_HIDDEN;
    EXPECT_TRUE(xs().empty());
}

} // namespace
