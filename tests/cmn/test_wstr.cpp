// 16-bit strings and their formatted print.
#include "cmn/wstr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Also checks on every call that the returned count equals the length up to the terminator.
// Expected texts must fit in 255 units.
template <class... A> std::u16string F(const char16_t *format, A... args)
{
    char16_t buf[256];
    int n = WSTR_sprintf(buf, 256, format, args...);
    EXPECT_EQ(n, WSTR_strlen(buf));
    return buf;
}

} // namespace

TEST(WstrPrint, Integers)
{
    EXPECT_EQ(F(u"%d", -7), u"-7");
    EXPECT_EQ(F(u"%5d", -7), u"   -7");
    EXPECT_EQ(F(u"%-5d|", -7), u"-7   |");
    // A zero under '+' gets a space, not the plus sign that C's printf would give.
    EXPECT_EQ(F(u"%+d %+d %+d", 0, 3, -3), u" 0 +3 -3");
    EXPECT_EQ(F(u"% d % d", 4, -4), u" 4 -4");
    // Zero padding counts digits without the sign, so −42 takes six units; with space padding the
    // sign is part of the width.
    EXPECT_EQ(F(u"%05d", -42), u"-00042");
    EXPECT_EQ(F(u"%05d", 42), u"00042");
    EXPECT_EQ(F(u"%i %u", -2147483647 - 1, -1), u"-2147483648 4294967295");
    EXPECT_EQ(F(u"%#x %#X %#o %x %o", 255, 255, 8, 0, 8), u"0xff 0xFF 010 0 10");
    EXPECT_EQ(F(u"%p %P", 0x12AB, 0xBEEF), u"000012ab 0000BEEF");
    // A negative width passed through '*' means left-justified: −3 pads "2" to "2  ".
    EXPECT_EQ(F(u"%*d|%-*d|%*d", 4, 1, 3, 2, -3, 3), u"   1|2  |3  ");
    EXPECT_EQ(F(u"%lld %zu %lx", -5000000000LL, (size_t)7, 0x123456789AL), u"-5000000000 7 123456789a");
}

TEST(WstrPrint, Doubles)
{
    EXPECT_EQ(F(u"%.2f", 3.14159), u"3.14");
    EXPECT_EQ(F(u"%f", 0.5), u"0.500000");
    EXPECT_EQ(F(u"%f", -2.25), u"-2.250000");
    EXPECT_EQ(F(u"%8.3f|%-8.1f|%08.2f", 1.5, 2.25, -3.5), u"   1.500|2.2     |-00003.50");
    // 9.96 rounds up to 10.0, while the exact tie 2.5 goes to the even digit, 2. '#' keeps the
    // point when no decimals follow.
    EXPECT_EQ(F(u"%.*f %.0f %#.0f", 1, 9.96, 2.5, 7.0), u"10.0 2 7.");
    // The e and g forms print just the whole part, cut toward zero, without an exponent.
    EXPECT_EQ(F(u"%e %E %g %G", 2.9, -2.9, 1e3, 0.4), u"2 -2 1000 0");
}

TEST(WstrPrint, TextAndOthers)
{
    const char16_t *absent = nullptr;
    const char *absent8 = nullptr;
    EXPECT_EQ(F(u"[%s][%s][%S][%S]", u"Lena", absent, "Kiel", absent8), u"[Lena][(null)][Kiel][(null)]");
    // %c takes the full 16-bit unit, while %C keeps the low byte: 0x141 becomes 0x41, 'A'.
    EXPECT_EQ(F(u"%c%C%c", 0x263A, 0x141, 'z'), u"\u263A" u"Az");
    // An unknown conversion prints its letter and drops the percent sign.
    EXPECT_EQ(F(u"100%% %q"), u"100% q");
    EXPECT_EQ(F(u"%5s|%-3c|", u"ab", 'x'), u"ab|x|"); // width is for numbers only
    int count = -1;
    EXPECT_EQ(F(u"abc%nde", &count), u"abcde");
    EXPECT_EQ(count, 3);
    // Format text is never read as the argument: a '%' in a %s string stays.
    EXPECT_EQ(F(u"<%s>", u"50%s %d"), u"<50%s %d>");
    EXPECT_EQ(F(u"end%"), u"end");
}

TEST(WstrPrint, NeverPassesTheCapacity)
{
    char16_t buf[8];
    for (char16_t &c : buf)
        c = u'#';
    // The capacity includes the terminator, so 5 leaves room for 4 units. The result is what was
    // written, not the length the full text would have had, as snprintf returns.
    EXPECT_EQ(WSTR_sprintf(buf, 5, u"%s and %d", u"Pieter", 12345), 4);
    EXPECT_EQ(std::u16string(buf), u"Piet");
    EXPECT_EQ(buf[5], u'#');
    EXPECT_EQ(WSTR_sprintf(buf, 5, u"%*d", 1000000, 1), 4);
    EXPECT_EQ(std::u16string(buf), u"    ");
    EXPECT_EQ(WSTR_sprintf(buf, 5, u"%.*f", 1000, 1e300), 4);
    EXPECT_EQ(std::u16string(buf), u"1000");
    EXPECT_EQ(WSTR_sprintf(buf, 1, u"abc"), 0);
    EXPECT_EQ(buf[0], 0);
    buf[0] = u'#';
    // With capacity 0 not even a terminator may be written.
    EXPECT_EQ(WSTR_sprintf(buf, 0, u"abc"), 0);
    EXPECT_EQ(buf[0], u'#');
    EXPECT_EQ(buf[5], u'#');

    std::u16string wide(300, u'w');
    char16_t big[1000];
    // 300 units of text plus 400 of padded number: neither part may be cut by a smaller internal
    // buffer.
    EXPECT_EQ(WSTR_sprintf(big, 1000, u"%s%0400d", wide.c_str(), 7), 700);
    EXPECT_EQ(big[699], u'7');
}

TEST(WstrStrings, CopyCompareSearch)
{
    char16_t buf[16];
    for (char16_t &c : buf)
        c = u'#';
    // The count excludes the terminator, which lands in buf[3]. WSTR_strcpy differs: its capacity
    // includes the terminator, so 5 gives four units.
    EXPECT_EQ(WSTR_strncpy(buf, u"0123456789", 3), 3);
    EXPECT_EQ(std::u16string(buf), u"012");
    EXPECT_EQ(buf[4], u'#');
    EXPECT_EQ(WSTR_strncpy(buf, u"ab", 5), 2);
    EXPECT_EQ(std::u16string(buf), u"ab");
    EXPECT_EQ(WSTR_strncpy(buf, u"ab", 0), 0);
    EXPECT_EQ(buf[0], 0);

    EXPECT_EQ(WSTR_strcpy(buf, 16, u"Ajax Kapellen"), 13);
    EXPECT_EQ(std::u16string(buf), u"Ajax Kapellen");
    EXPECT_EQ(WSTR_strcpy(buf, 5, u"Ajax Kapellen"), 4);
    EXPECT_EQ(std::u16string(buf), u"Ajax");
    // Each byte becomes the unit of the same value; sign extension would turn 0xE9 into 0xFFE9.
    EXPECT_EQ(WSTR_fromascii(buf, 16, "caf\xe9"), 4);
    EXPECT_EQ(std::u16string(buf), u"caf\u00e9");
    EXPECT_EQ(WSTR_fromascii(buf, 3, "abcdef"), 2);
    EXPECT_EQ(std::u16string(buf), u"ab");

    EXPECT_EQ(WSTR_strlen(u"abc"), 3);
    EXPECT_EQ(WSTR_strlen(u""), 0);
    // The result is the difference of the first unequal units: the terminator 0 minus 'c', 99.
    EXPECT_EQ(WSTR_strncmp(u"ab", u"abc", 3), -99);
    EXPECT_EQ(WSTR_strncmp(u"abX", u"abY", 2), 0);
    EXPECT_EQ(WSTR_strcmp(u"abc", u"abc"), 0);
    EXPECT_EQ(WSTR_strcmp(u"b", u"a"), 1);
    EXPECT_EQ(WSTR_strcmp(u"\uFFFF", u"a"), 0xFFFF - 'a'); // units compare unsigned

    EXPECT_EQ(WSTR_strchr(u"hello", u'l'), 2);
    EXPECT_EQ(WSTR_strchr(u"hello", u'z'), -1);
    EXPECT_EQ(WSTR_strstr(u"hello", u"llo"), 2);
    EXPECT_EQ(WSTR_strstr(u"hello", u"lol"), -1);
    EXPECT_EQ(WSTR_strstr(u"hello", u""), 0);
}

TEST(WstrStrings, Substitution)
{
    char16_t buf[64];
    // A percent sign not followed by a placeholder digit is copied as it stands.
    EXPECT_EQ(WSTR_subst(buf, 64, u"%2 beat %1 (100%)", u"Rovers", u"United"), 25);
    EXPECT_EQ(std::u16string(buf), u"United beat Rovers (100%)");
    // %2 has no argument here and vanishes, while the final percent sign stays.
    WSTR_subst1(buf, 64, u"%1 v %2%", u"Rovers");
    EXPECT_EQ(std::u16string(buf), u"Rovers v %");
    // The cut falls inside the inserted name, after 7 units.
    WSTR_subst(buf, 8, u"%1!", u"Rovers United", nullptr);
    EXPECT_EQ(std::u16string(buf), u"Rovers ");
}
