// The extras screen, the credits (their reader, their pages and their run
// back to the extras) and the credits file the build writes.
#include "game.h"

#include "frontend/fescr.h"
#include "frontend/screens/credits.h"
#include "frontend/screens/entry.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fesimple.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A credits file's bytes: UTF-16LE of the text.
std::vector<uint8_t> utf16(const std::u16string &text)
{
    std::vector<uint8_t> out;
    for (char16_t c : text) {
        out.push_back((uint8_t)(c & 0xFF));
        out.push_back((uint8_t)(c >> 8));
    }
    return out;
}

int readText(const std::u16string &text)
{
    const std::vector<uint8_t> b = utf16(text);
    return FESCR_credits_read(b.data(), (int)b.size());
}

std::u16string lineOf(int block, int line)
{
    const CreditBlock *b = FESCR_credits_block(block);
    return b && line < b->count ? std::u16string(b->lines[line]) : u"<none>";
}

TEST(fescr_credits, HoldTimes)
{
    const struct {
        int lines, hold;
    } cases[] = {{0, 100}, {1, 100}, {2, 200}, {5, 350}, {7, 450}, {8, 400}, {10, 400}, {200, 400}};
    for (const auto &c : cases)
        EXPECT_EQ(FESCR_credits_holdTime(c.lines), c.hold) << c.lines << " lines";
}

// The reader stays inside its limits whatever the file holds.
TEST(fescr_credits, ReaderLimits)
{
    // Lines before the first numbered block have no block; a carriage
    // return is a blank; the last field, with no TAB after it, counts once.
    EXPECT_EQ(readText(u"0\t\tlost\t12\t\tfirst\r\t0\t\tsecond"), 1);
    EXPECT_EQ(FESCR_credits_block(0)->title, 12);
    EXPECT_EQ(FESCR_credits_block(0)->count, 2);
    EXPECT_EQ(lineOf(0, 0), u"first ");
    EXPECT_EQ(lineOf(0, 1), u"second");

    // At most 230 blocks, 200 lines a block, 699 characters a field.
    std::u16string many;
    for (int i = 0; i < 240; i++)
        many += u"7\t\tline\t";
    EXPECT_EQ(readText(many), FESCR_CREDITS_BLOCKS);
    std::u16string longBlock = u"9\t\tfirst\t";
    for (int i = 0; i < 250; i++)
        longBlock += u"0\t\tmore\t";
    longBlock += u"10\t\tnext block\t";
    EXPECT_EQ(readText(longBlock), 2);
    EXPECT_EQ(FESCR_credits_block(0)->count, FESCR_CREDITS_LINES);
    EXPECT_EQ(lineOf(1, 0), u"next block");
    const std::u16string wide(1000, u'w');
    EXPECT_EQ(readText(u"3\t\t" + wide + u"\t0\t\tafter\t"), 1);
    EXPECT_EQ(lineOf(0, 0), std::u16string(FESCR_CREDITS_FIELD, u'w'));
    EXPECT_EQ(lineOf(0, 1), u"after");

    // An odd last byte is no character; an empty file has no block.
    std::vector<uint8_t> odd = utf16(u"5\t\tab");
    odd.push_back('c');
    EXPECT_EQ(FESCR_credits_read(odd.data(), (int)odd.size()), 1);
    EXPECT_EQ(lineOf(0, 0), u"ab");
    EXPECT_EQ(FESCR_credits_read(nullptr, 0), 0);
    FESCR_credits_free();
}

// The file the build writes from the credits source reads back whole.
TEST(fescr_credits, TheBuiltFile)
{
    std::ifstream in(KAVO_BUILD_DIR "/data/feart/credits.txt", std::ios::binary);
    ASSERT_TRUE(in) << "data/feart/credits.txt";
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(FESCR_credits_read(bytes.data(), (int)bytes.size()), 8);
    for (int b = 0; b < 8; b++) {
        EXPECT_EQ(FESCR_credits_block(b)->title, 8460 + b);
        EXPECT_GT(FESCR_credits_block(b)->count, 0);
    }
    EXPECT_EQ(lineOf(0, 0), u"Lead Designer");
    FESCR_credits_free();
}

class fescr_extras : public game::Fixture {
protected:
    static int fadeLines(const char *id)
    {
        FEObject *o = object(id);
        return o ? reinterpret_cast<FEFadeTextObject *>(o)->lineCount : -1;
    }
    void enterCredits()
    {
        ticks(2);
        FE_gotoScreen(SCR_INSIDEOV, 0);
        ticks(2);
        ASSERT_EQ(current(), "insideov");
        command("BTN4");
        ticks(2);
        ASSERT_EQ(current(), "credits");
    }
};

TEST_F(fescr_extras, TheExtrasCommands)
{
    ticks(2);
    FE_gotoScreen(SCR_INSIDEOV, 0);
    ticks(2);
    ASSERT_EQ(current(), "insideov");
    EXPECT_EQ(FE_callScreenProc(FE_getCurrentScreen(), FEMSG_FORWARD, 0, 0), 1);
    ticks(2);
    EXPECT_EQ(current(), "insideov") << "forward is swallowed";
    // BTN1 plays the video of reason 4 (here it has no frames and ends at
    // once), which comes back.
    command("BTN1");
    ticks(3);
    EXPECT_EQ(FESCR_fevideo_reason(), 4);
    EXPECT_EQ(current(), "insideov") << "the video comes back";
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
    ticks(2);
    EXPECT_EQ(current(), "topmenu");
}

// Two blocks: the first page shows the first block's title and line; the
// last block's title is never shown; the run goes back by itself.
TEST_F(fescr_extras, CreditPagesAndTheLastTitle)
{
    enterCredits();
    readText(u"8460\t\tone\t8461\t\ttwo\t0\t\tthree\t");
    // State 0 for 10 ticks, then the change: the first page.
    ticks(11);
    ASSERT_EQ(FESCR_credits_state(), 1);
    EXPECT_GT(fadeLines("FAD1"), 0);
    EXPECT_EQ(fadeLines("FAD2"), 1);
    // A page of one line stays 100 ticks, the change takes 60 more.
    ticks(100 + 1 + 60);
    ASSERT_EQ(FESCR_credits_state(), 1);
    EXPECT_EQ(fadeLines("FAD1"), 0) << "the last block shows no title";
    EXPECT_EQ(fadeLines("FAD2"), 2);
    int n = 0;
    while (current() == "credits" && n < 1000) {
        ticks(1);
        n++;
    }
    EXPECT_EQ(current(), "insideov");
}

// An empty file: the credits end at the first page change and go back 100
// units (34 ticks) later. A key goes back at once.
TEST_F(fescr_extras, AnEmptyFileAndAKey)
{
    enterCredits();
    FESCR_credits_read(nullptr, 0);
    ticks(11);
    ASSERT_EQ(FESCR_credits_done(), 1);
    int n = 0;
    while (current() == "credits" && n < 100) {
        ticks(1);
        n++;
    }
    EXPECT_EQ(current(), "insideov");
    EXPECT_GE(n, FESCR_CREDITS_END_UNITS / 3);
    EXPECT_LE(n, FESCR_CREDITS_END_UNITS / 3 + 3);

    command("BTN4");
    ticks(2);
    ASSERT_EQ(current(), "credits");
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_KEYUP, 0, FE_KEY_SELECT);
    ticks(2);
    EXPECT_EQ(current(), "insideov");
}

} // namespace
