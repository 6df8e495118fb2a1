// The multiplayer entry: its settings file, the name kept or given back,
// the ways of connecting and their way back.
#include "game.h"

#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/multmain.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/feedit.h"

#include <string>
#include <vector>

namespace {

std::u16string text(int id)
{
    const char16_t *t = TEXT_get(id);
    return t ? t : u"";
}

// A settings file: choice, names at 2 and 72, the word at 104.
std::vector<uint8_t> settingsFile(int size, int choice, const std::u16string &name, const std::u16string &second)
{
    std::vector<uint8_t> b((size_t)size, 0);
    if (size > 0)
        b[0] = (uint8_t)choice;
    for (size_t i = 0; i < name.size() && 2 + 2 * i + 1 < (size_t)size; i++) {
        b[2 + 2 * i] = (uint8_t)name[i];
        b[3 + 2 * i] = (uint8_t)(name[i] >> 8);
    }
    for (size_t i = 0; i < second.size() && 72 + 2 * i + 1 < (size_t)size; i++) {
        b[72 + 2 * i] = (uint8_t)second[i];
        b[73 + 2 * i] = (uint8_t)(second[i] >> 8);
    }
    if (size >= 106) {
        b[104] = 0x34;
        b[105] = 0x12;
    }
    return b;
}

TEST(fescr_multmain_names, RefusedCharactersOnly)
{
    const struct {
        const char16_t *name;
        int kept;
    } cases[] = {
        {u"", 0},     {u"|;\"~#/\\.,%_", 0}, {u"..", 0}, {u"Ann", 1}, {u"_x_", 1}, {u"%5", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FESCR_multmain_nameUsable(c.name), c.kept) << std::string(c.name, c.name + 1);
    EXPECT_EQ(FESCR_multmain_nameUsable(nullptr), 0);
}

class fescr_multmain : public game::Fixture {
protected:
    void enter()
    {
        ticks(2);
        FE_gotoScreen(SCR_MULTMAIN, 0);
        ticks(2);
        ASSERT_EQ(current(), "multmain");
    }
    static std::u16string field()
    {
        char16_t t[FEEDIT_BUFFER] = {};
        FEOBJ_send(object("MNAM"), FEEDIT_MSG_GETTEXT, (intptr_t)t, 0);
        return t;
    }
    static void type(const std::u16string &t) { FEOBJ_send(object("MNAM"), FEEDIT_MSG_SETTEXT, (intptr_t)t.c_str(), 0); }
    static void nameEvent(intptr_t code)
    {
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_ACTIVATE, (intptr_t)object("MNAM"), code);
    }
};

// Without the file (and with one a byte short): the defaults. A whole file:
// its fields, the names terminated inside their buffers.
TEST_F(fescr_multmain, SettingsFile)
{
    MultSettings s;
    for (int size : {0, 105}) {
        const std::vector<uint8_t> b = settingsFile(size, 1, u"Zed", u"Other");
        EXPECT_EQ(FESCR_multmain_readSettings(size ? b.data() : nullptr, size, &s), 0) << size;
        EXPECT_EQ(s.choice, 2);
        EXPECT_EQ(std::u16string(s.name), text(FESCR_MULT_TEXT_NAME));
        EXPECT_EQ(std::u16string(s.second), text(FESCR_MULT_TEXT_SECOND));
    }
    const std::vector<uint8_t> full = settingsFile(106, 3, std::u16string(30, u'n'), std::u16string(20, u's'));
    EXPECT_EQ(FESCR_multmain_readSettings(full.data(), 106, &s), 1);
    EXPECT_EQ(s.choice, 3);
    EXPECT_EQ(std::u16string(s.name), std::u16string(FESCR_MULT_NAME, u'n'));
    EXPECT_EQ(std::u16string(s.second), std::u16string(FESCR_MULT_SECOND, u's'));
    EXPECT_EQ(s.word, 0x1234);
}

// The typed name is kept on confirm when usable; else, and on Escape, the
// stored one comes back.
TEST_F(fescr_multmain, TheNameField)
{
    enter();
    EXPECT_EQ(field(), text(FESCR_MULT_TEXT_NAME));
    const struct {
        std::u16string typed;
        intptr_t code;
        std::u16string stored, shown;
    } cases[] = {
        {u"Ann", 13, u"Ann", u"Ann"},
        {u"..,,__", 13, u"Ann", u"Ann"},
        {u"Bob", 27, u"Ann", u"Ann"},
        {u"Cy", 0x40000000, u"Cy", u"Cy"},
        {u"Dee", 5, u"Cy", u"Dee"}, // not a confirm code: nothing happens
    };
    for (const auto &c : cases) {
        type(c.typed);
        nameEvent(c.code);
        EXPECT_EQ(std::u16string(FESCR_multmain_settings()->name), c.stored) << (int)c.code;
        EXPECT_EQ(field(), c.shown) << (int)c.code;
    }
}

// Each way of connecting has its screen; back and IBAC return to the entry,
// forward goes to the way of the settings (without the file: the modem),
// back from the entry to "matchsel".
TEST_F(fescr_multmain, TheWaysGoBack)
{
    enter();
    const struct {
        const char *button, *screen;
    } ways[] = {{"MODM", "multmodm"}, {"SERL", "multserl"}, {"NETW", "multntwk"}, {"DTIP", "multdtip"}};
    for (const auto &w : ways) {
        if (FEOBJ_isDisabled(object(w.button)))
            continue; // no usable network provider here
        command(w.button);
        ticks(2);
        EXPECT_EQ(current(), w.screen);
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
        ticks(2);
        EXPECT_EQ(current(), "multmain") << w.screen;
        FE_callScreenProc(FE_getCurrentScreen(), FEMSG_FORWARD, 0, 0);
        ticks(2);
        EXPECT_EQ(current(), "multmodm");
        command("IBAC");
        ticks(2);
        EXPECT_EQ(current(), "multmain") << w.screen;
    }
    FE_callScreenProc(FE_getCurrentScreen(), FEMSG_BACK, 0, 0);
    ticks(2);
    EXPECT_EQ(current(), "matchsel");
    EXPECT_EQ(FESCR_multmain_isBusy(), 0);
}

} // namespace
