// The highlights screen: its rows from the highlight files' headers, the
// placeholder row, the scroll bar from seven rows, deleting a slot, and a
// highlight whose header reads but whose file does not load.
#include "game.h"

#include "cmn/bytes.h"
#include "cmn/wstr.h"
#include "data/text.h"
#include "frontend/msgbox.h"
#include "frontend/screens/highlite.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "pc/userdir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t MAGIC = 0x4B41564F;

std::u16string text(int id)
{
    const char16_t *t = TEXT_get(id);
    return t ? t : u"";
}

// A text into its field (the rest of the field zero).
void put(uint8_t *h, int at, int units, const std::u16string &t)
{
    for (size_t i = 0; i < t.size() && (int)i < units; i++)
        bytes::putLE16(h + at + 2 * i, t[i]);
}

std::vector<uint8_t> header(const std::u16string &name, const std::u16string &date, int kind, int home, int away)
{
    std::vector<uint8_t> h(116, 0);
    put(h.data(), FESCR_HILITE_NAME_AT, FESCR_HILITE_NAME_UNITS, name);
    put(h.data(), FESCR_HILITE_DATE_AT, FESCR_HILITE_DATE_UNITS, date);
    bytes::putLE32(h.data() + FESCR_HILITE_KIND_AT, (uint32_t)kind);
    bytes::putLE16(h.data() + FESCR_HILITE_TEAM_AT, (uint16_t)home);
    bytes::putLE16(h.data() + FESCR_HILITE_TEAM_AT + 2, (uint16_t)away);
    bytes::putLE32(h.data() + 112, MAGIC);
    return h;
}

std::u16string teams(int home, int away)
{
    std::u16string h = FEHELP_teamName(home);
    std::u16string a = FEHELP_teamName(away);
    char16_t out[96];
    const WSTR_Arg args[2] = {WSTR_txt(h.c_str()), WSTR_txt(a.c_str())};
    WSTR_format(out, 96, TEXT_get(FESCR_HILITE_TEXT_TEAMS), args, 2);
    return out;
}

class fescr_highlite : public game::Fixture {
protected:
    void SetUp() override
    {
        game::Fixture::SetUp();
        USERDIR_set((runtime + "/user").c_str());
    }
    void TearDown() override
    {
        USERDIR_set(nullptr);
        game::Fixture::TearDown();
    }
    std::string user() const { return runtime + "/user/"; }
    // A highlight file of the slot that holds only a header: the list reads
    // it, playing it back fails.
    void writeSlot(int slot, const std::u16string &name)
    {
        std::filesystem::create_directories(user());
        char file[32];
        std::snprintf(file, sizeof file, "hilite%02d.sav", slot);
        const std::vector<uint8_t> h = header(name, u"Round 1", 0, 11, 21);
        std::ofstream(user() + file, std::ios::binary).write((const char *)h.data(), (std::streamsize)h.size());
    }
    bool slotFile(int slot) const
    {
        char file[32];
        std::snprintf(file, sizeof file, "hilite%02d.sav", slot);
        return std::filesystem::exists(user() + file);
    }
    void enter()
    {
        ticks(2);
        FE_gotoScreen(SCR_HIGHLITE, 0);
        ticks(4);
        ASSERT_EQ(current(), "highlite");
    }
    static bool shown(const char *id)
    {
        const FEObject *o = object(id);
        return o && !(o->flags & FEOBJ_HIDDEN);
    }
    static int rows() { return (int)FEOBJ_send(object("TXT1"), FELIST_MSG_COUNT, 0, 0); }
    // The row activated as the list's action row reports it.
    static void activate(int row)
    {
        FEObject *list = object("TXT1");
        FEOBJ_send(list, FELIST_MSG_SELECT, 0, row);
        FE_callScreenProc(FE_getCurrentScreen(), 18, (intptr_t)list, 0);
        ticks(4);
    }
    static void press(const char *button)
    {
        ASSERT_TRUE(MSGBOX_isOpen());
        command(button);
        ticks(6);
    }
};

TEST_F(fescr_highlite, RowTexts)
{
    const struct {
        int kind;
        const char16_t *second;
    } cases[] = {{0, u"Round 1"}, {FESCR_HILITE_NAMED, u"Cup tie"}, {46, u"Round 1"}};
    for (const auto &c : cases) {
        const std::vector<uint8_t> h = header(u"Cup tie", u"Round 1", c.kind, 11, 21);
        char16_t row[160];
        FESCR_highlite_formatRow(h.data(), row, 160);
        EXPECT_EQ(std::u16string(row), u"Cup tie;" + std::u16string(c.second) + u": " + teams(11, 21)) << c.kind;
    }
    // Texts that fill their fields end there.
    const std::vector<uint8_t> full = header(std::u16string(40, u'n'), std::u16string(40, u'd'), 0, 11, 21);
    char16_t row[160];
    FESCR_highlite_formatRow(full.data(), row, 160);
    EXPECT_EQ(std::u16string(row), std::u16string(16, u'n') + u";" + std::u16string(34, u'd') + u": " + teams(11, 21));
}

TEST(fescr_highlite_pages, LoadingPageByGameMode)
{
    const struct {
        int mode;
        const char *screen;
    } cases[] = {{5, "fload"}, {7, "ccload"}, {8, "clload"}, {9, "fload"}, {11, "cmpload"},
                 {12, "touload"}, {16, "touload"}, {17, "fload"}, {36, "touload"}};
    for (const auto &c : cases)
        EXPECT_STREQ(FESCR_highlite_loadScreen(c.mode), c.screen) << c.mode;
}

// No highlight: the placeholder row, whose activation opens nothing.
TEST_F(fescr_highlite, EmptyListShowsThePlaceholder)
{
    enter();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(FESCR_highlite_rowCount(), 0);
    EXPECT_FALSE(shown("SBR1"));
    activate(0);
    EXPECT_FALSE(MSGBOX_isOpen());
    EXPECT_EQ(current(), "highlite");
}

// Slots 0, 3 and 7: three rows in slot order; deleting slot 3 asks first,
// then removes its file and its row.
TEST_F(fescr_highlite, RowsAndDelete)
{
    for (int slot : {7, 0, 3})
        writeSlot(slot, u"Slot " + std::u16string(1, (char16_t)('0' + slot)));
    enter();
    ASSERT_EQ(FESCR_highlite_rowCount(), 3);
    EXPECT_EQ(rows(), 3);
    const int slots[3] = {0, 3, 7};
    for (int r = 0; r < 3; r++)
        EXPECT_EQ(FESCR_highlite_slotOfRow(r), slots[r]);
    EXPECT_FALSE(shown("SBR1"));

    activate(1);
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(std::u16string(MSGBOX_getLine(0)), text(FESCR_HILITE_TEXT_CHOICE));
    press("BTN5"); // delete
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(std::u16string(MSGBOX_getLine(0)), text(FESCR_HILITE_TEXT_DELETE));
    EXPECT_TRUE(slotFile(3));
    press("BTN1"); // yes
    EXPECT_FALSE(MSGBOX_isOpen());
    EXPECT_FALSE(slotFile(3));
    EXPECT_TRUE(slotFile(0) && slotFile(7));
    EXPECT_EQ(FESCR_highlite_rowCount(), 2);
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(FESCR_highlite_slotOfRow(1), 7);

    // Cancel keeps everything.
    activate(0);
    press("BTN6");
    EXPECT_TRUE(slotFile(0));
    EXPECT_EQ(FESCR_highlite_rowCount(), 2);
}

// A header that reads but a file that does not load: text 7258, and the
// screen stays.
TEST_F(fescr_highlite, PlayOfABrokenFileFails)
{
    writeSlot(2, u"Broken");
    enter();
    activate(0);
    press("BTN4"); // play
    ASSERT_TRUE(MSGBOX_isOpen());
    EXPECT_EQ(std::u16string(MSGBOX_getLine(0)).substr(0, 10), text(FESCR_HILITE_TEXT_FAILED).substr(0, 10));
    press("BTN3");
    EXPECT_EQ(current(), "highlite");
}

// Seven rows or more bring the scroll bar.
TEST_F(fescr_highlite, ScrollBarFromSevenRows)
{
    for (int slot = 0; slot < 7; slot++)
        writeSlot(slot * 2, u"S");
    enter();
    EXPECT_EQ(rows(), 7);
    EXPECT_TRUE(shown("SBR1"));
}

} // namespace
