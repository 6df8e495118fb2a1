// Front-end utilities: ids, number parsing, rectangles and paths.
#include <gtest/gtest.h>

#include <cstring>

#include "frontend/framework/feobj.h"
#include "frontend/framework/feutil.h"

// The first character goes into the highest byte, short texts are filled with spaces (0x20) and
// long ones cut after four characters. "0" is special and gives 0, the same as an empty text.
TEST(FeUtil, FourCharacterIds)
{
    EXPECT_EQ(FEUTIL_strToId("A"), 0x41202020u);
    EXPECT_EQ(FEUTIL_strToId("0"), 0u);
    EXPECT_EQ(FEUTIL_strToId(""), 0u);
    EXPECT_EQ(FEUTIL_strToId("HELPME"), 0x48454C50u);
    EXPECT_EQ(FEUTIL_wideToId(u"SOND"), 0x534F4E44u);
    char text[5];
    FEUTIL_idToStr(0x48454C50, text);
    EXPECT_STREQ(text, "HELP");
    EXPECT_EQ(FEOBJ_idFromNumber(7), FEUTIL_strToId("0007"));
}

// Each character keeps its place value even when it is no digit of the base, and then counts as 0:
// "12x4" is 4 + 0 * 10 + 2 * 100 + 1 * 1000 = 1204, and "0b102" is 4. A leading zero alone does
// not mean octal.
TEST(FeUtil, ParseIntReadsBackwards)
{
    const struct {
        const char *text;
        int value;
    } cases[] = {
        {"-0x1F", -31}, {"0b101", 5}, {"010", 10}, {"12x4", 1204}, {"", 0},
        {"0o17", 15},   {"0XfF", 255}, {"-7", -7},  {"0", 0},       {"0b102", 4},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FEUTIL_parseIntA(c.text), c.value) << c.text;
        EXPECT_EQ(FEUTIL_parseInt(FEUTIL_tempWide(c.text)), c.value) << c.text;
    }
}

TEST(FeUtil, ParseDecimal)
{
    EXPECT_FLOAT_EQ(FEUTIL_parseDecimal("12.50"), 12.5f);
    EXPECT_FLOAT_EQ(FEUTIL_parseDecimal("-0.5"), -0.5f);
    EXPECT_FLOAT_EQ(FEUTIL_parseDecimal("0.05"), 0.05f);
    EXPECT_FLOAT_EQ(FEUTIL_parseDecimal("300"), 300.0f);
}

TEST(FeUtil, ConversionsAreCut)
{
    char longText[600];
    std::memset(longText, 'x', sizeof longText - 1);
    longText[sizeof longText - 1] = 0;
    const char16_t *wide = FEUTIL_tempWide(longText);
    int n = 0;
    while (wide[n])
        n++;
    EXPECT_EQ(n, 255);
    // Only the low byte survives, so U+0141 becomes 0x41.
    EXPECT_STREQ(FEUTIL_wideToStr(u"Kavo\u0141"), "Kavo\x41");
    char16_t buffer[4];
    // The limit of 3 leaves out the terminator, so the buffer needs one element more.
    FEUTIL_strToWide("abcdef", buffer, 3);
    EXPECT_EQ(buffer[2], u'c');
    EXPECT_EQ(buffer[3], 0);
}

TEST(FeUtil, RectanglesAndCurve)
{
    FERect a{0, 0, 10, 10}, b{5, 5, 20, 20}, far{30, 30, 40, 40}, out{};
    EXPECT_EQ(FEUTIL_intersectRect(&a, &b, &out), 1);
    EXPECT_EQ(out.x1, 5);
    EXPECT_EQ(out.x2, 10);
    EXPECT_EQ(FEUTIL_intersectRect(&a, &far, &out), 0);
    EXPECT_EQ(out.x2, 10); // a itself
    // The edges belong to the rectangle: x 10 is inside, 10.5 is not.
    FEPoint c1{0, 0}, c2{10, 10}, in{10, 0}, outside{10.5f, 0};
    EXPECT_EQ(FEUTIL_pointInRect(&c1, &c2, &in), 1);
    EXPECT_EQ(FEUTIL_pointInRect(&c1, &c2, &outside), 0);
    // Evenly spaced control points make the curve a straight line, so the middle is (0 + 3 + 6 +
    // 3) / 8 = 1.5.
    const float p[4] = {0, 1, 2, 3};
    EXPECT_FLOAT_EQ(FEUTIL_bezier(0, p), 0);
    EXPECT_FLOAT_EQ(FEUTIL_bezier(1, p), 3);
    EXPECT_FLOAT_EQ(FEUTIL_bezier(0.5f, p), 1.5f);
}

TEST(FeUtil, Paths)
{
    char dir[64], file[64];
    // Splitting looks for the last forward slash only and keeps it in the directory; stripPath
    // below cuts at backslashes.
    FEUTIL_splitPath("data\\feart/global.big", dir, file);
    EXPECT_STREQ(dir, "data\\feart/");
    EXPECT_STREQ(file, "global.big");
    FEUTIL_splitPath("\\root", dir, file);
    EXPECT_STREQ(dir, "");
    EXPECT_STREQ(file, "\\root");
    FEUTIL_stripPath("a\\b\\c.fsh", file);
    EXPECT_STREQ(file, "c.fsh");
    FEUTIL_stripPath("plain", file);
    EXPECT_STREQ(file, "plain");
    char upper[16];
    FEUTIL_strUpper(upper, "tou-Cmp1");
    EXPECT_STREQ(upper, "TOU-CMP1");
}
