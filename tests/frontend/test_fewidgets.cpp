// The render preference files, the random seed and the audio levels, word
// wrap, and the plain widgets (picture, title, text, rectangle, cursor and
// player host) built from a fixture layout on the null driver with a font
// whose every glyph is 8 pixels wide.
#include "frontend/fer.h"
#include "frontend/framework/feglue.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/layman.h"
#include "frontend/framework/texmgr.h"
#include "frontend/prim.h"
#include "frontend/feres.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/fewidgets.h"

#include "../nulldriver.h"
#include "../tempdir.h"
#include "cmn/asyncfile.h"
#include "cmn/config.h"
#include "cmn/filesys.h"
#include "cmn/fm.h"
#include "cmn/font.h"
#include "cmn/rand.h"
#include "cmn/shape.h"
#include "match/rng.h"
#include "pc/file.h"
#include "shell/datapath.h"
#include "shell/options.h"
#include "tools/common/fontsrc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The layouts and art are read from the build directory, so they have to be built before these
// tests run.
const std::string fixtures = std::string(KAVO_BUILD_DIR) + "/fixtures/frontend/";
// The expected widths below are worked out from this: a text of n characters measures n * 8,
// before any margin a widget adds.
constexpr int GLYPH = 8;

// Printable ASCII, every glyph GLYPH wide with GLYPH of advance.
std::string monoFont()
{
    // Codes 32 to 126 are included, so test texts that are measured or drawn must keep to them.
    // Each glyph is filled solid, 8 * 10 texels of value 15. FONTSRC_place has to run before the
    // font is written out.
    FontSource s;
    s.codes = 16;
    s.ascent = 10;
    for (int code = 32; code < 127; code++) {
        FontSourceGlyph g;
        g.code = code;
        g.width = GLYPH;
        g.height = 10;
        g.advance = GLYPH;
        g.texels.assign(GLYPH * 10, 15);
        s.glyphs.push_back(g);
    }
    std::string error;
    FONTSRC_place(s, error);
    std::vector<uint8_t> bytes = FONTSRC_write(s);
    return std::string(bytes.begin(), bytes.end());
}

// Building a std::string from a null pointer is undefined, so a missing text becomes a visible
// "(null)" that simply fails the comparison.
std::string wide(const char16_t *s) { return s ? FEUTIL_wideToStr(s) : "(null)"; }

// Brings up the settings, null driver, file system, fonts, resources and object types for each
// test, and takes them down again. These are global to the process, so whatever a test changes
// beyond what TearDown resets it must put back itself.
class FrontEnd : public ::testing::Test {
protected:
    // The 65536 bytes that CONFIG_init is given to work in. As a member the block lives until
    // after TearDown has called CONFIG_shutdown, and it must not be resized in between.
    std::vector<uint8_t> configBlock = std::vector<uint8_t>(1 << 16);
    TempDir install;
    // The working directory from before FILESYS_init, put back once the file system is shut down.
    char cwd[FILE_DIRECTORYSIZE];
    // How many screens the test has registered. Raise it after each FE_registerScreen, since
    // TearDown unregisters exactly that many, last one first.
    int registered = 0;

    void SetUp() override
    {
        // Closes any settings still open, so that CONFIG_init starts afresh whatever ran before.
        CONFIG_shutdown();
        ASSERT_EQ(CONFIG_init(200, configBlock.data(), (int)configBlock.size()), 1);
        ASSERT_EQ(KARVEN_setdriver(("!" + nullDriverPath()).c_str()), 1);
        KARVEN_setscreensize(640, 480, 32);
        CLIP_setviewport(0, 0, 640, 480, 1.0f, 1.0f / 65535);
        TEXPAGE_init(16, 64); // the screens' art pages, which the shapes draw from
        PRIM_init();
        FILESYS_getdirectory(cwd);
        ASSERT_EQ(FILESYS_init(0, 0, 0), 1);
        ASYNCFILE_init(8, 0);
        // The font has to be on disk before FER_loadFonts further down; it lies in the temporary
        // install directory that the settings below name.
        install.write("data/feart/engfont0.ffn", monoFont());
        CONFIG_settext("LANGUAGE", "English");
        CONFIG_settext("CD DRIVE", (install.path + "/").c_str());
        CONFIG_settext("INSTALL DIR", install.path.c_str());
        DATAPATH_init();
        FM_forgetOffsets();
        FM_init(5, 25, FM_TARGET_DRIVER);
        FER_setBEMode(0);
        FER_defaultFontTable();
        FER_init();
        FER_loadFonts(0);
        setLanguage(0);
        OPTIONS_setLanguageDefault(0);
        FERES_init(0, "", ("!" + fixtures + "feart\\").c_str(), "");
        FERES_initTemp(2 << 20);
        TEXMGR_init(700);
        FEOBJ_initTypes(FEOBJ_TYPE_ROWS);
        FEOBJ_setRegistrars(nullptr, 0);
        FEOBJ_registerTypes();
        // Each call hands over what the driver has recorded since the last one. Dropping the
        // result here keeps the set-up's own calls out of a test's draws.
        nullRecord();
    }
    void TearDown() override
    {
        // Both language settings go back to 0, because tests change either one and the next test
        // expects English.
        setLanguage(0);
        OPTIONS_setLanguageDefault(0);
        FEOBJ_purgeTypes();
        LAYMAN_free();
        TEXMGR_purge();
        FERES_purge();
        // The count is compared before it is lowered: with 1 registered the loop runs once, with 0
        // not at all.
        while (registered-- > 0)
            FE_unregisterLastScreen();
        FER_purge();
        FER_setOrigin(0, 0);
        FER_setDrawMode(0);
        FONT_setdriver(nullptr);
        FM_forgetOffsets();
        // Loading preferences replaces the font names, so the built-in table is put back for later
        // tests.
        FER_defaultFontTable();
        ASYNCFILE_shutdown();
        FILESYS_shutdown();
        FILESYS_setdirectory(cwd);
        TEXPAGE_purge();
        KARVEN_setdriver(nullptr);
        CONFIG_shutdown();
    }
    // Changes the language in the current options only. OPTIONS_setLanguageDefault is a separate
    // setting, and the word wrap tests use one or the other.
    static void setLanguage(int l) { OPTIONS_setLanguage(OPTIONS_getCurrent(), l); }
};

// ---------------------------------------------------------------- preferences

class Prefs : public FrontEnd {
protected:
    // Also points resource path 0 at the directory, so a test need only write its files and call
    // FER_loadPrefs.
    void write(const char *name, const std::string &text)
    {
        install.write(std::string("prefs/") + name, text);
        FERES_setPath(0, ("!" + install.path + "/prefs/").c_str());
    }
};

TEST_F(Prefs, ColoursAndFontsOfBothEnds)
{
    // Covers the odd forms the reader must take: a keyword inside a comment, entries with and
    // without blanks, a fraction, a negative zero, a carriage return before the line feed, and a
    // name that is too long.
    write("ferpref.txt", "; front end [font]\n"
                         "[colour]\n255, 128, 0, 64\n"
                         "[colour]\n 12.9, -0, 7 ,1\n"
                         "[font]\n-1, 0, engfont0.ffn\n"
                         "[font]\n4, 2, averyveryverylongname.ffn\r\n"
                         "; [colour]\n");
    // The first entry is for slot 0 and is passed over. The second is for slot 1, yet it is read
    // back below as slot 0 of the in-match table, and slot 1 there stays null.
    write("ferprfBE.txt", "[font]\n-1, 0, ignored.ffn\n[font]\n-1, 1, match.ffn\n");
    FER_loadPrefs();
    EXPECT_EQ(FER_isBEMode(), 0);
    ASSERT_EQ(FER_getPrefColourCount(0), 2) << "a comment holding a keyword adds nothing";
    // The first number becomes the top byte: 255, 128, 0, 64 pack to FF 80 00 40. In the next
    // entry 12.9 is cut to 12, giving 0C 00 07 01.
    EXPECT_EQ(FER_getPrefColour(0, 0), 0xFF800040u);
    EXPECT_EQ(FER_getPrefColour(0, 1), 0x0C000701u) << "numbers are cut toward zero";
    EXPECT_EQ(FER_getPrefFontCount(0), 2);
    EXPECT_STREQ(FER_getFontName(0, 0, 0), "engfont0.ffn");
    EXPECT_STREQ(FER_getFontName(0, 7, 0), "engfont0.ffn") << "a negative language is a group";
    EXPECT_STREQ(FER_getFontName(0, 4, 2), "averyveryverylo") << "cut at 15 characters";
    EXPECT_EQ(FER_getFontName(0, 0, 2), nullptr) << "the table was cleared first";
    EXPECT_EQ(FER_getPrefFontCount(1), 1) << "in the match only slot 1 counts";
    EXPECT_STREQ(FER_getFontName(1, 0, 0), "match.ffn");
    EXPECT_EQ(FER_getFontName(1, 0, 1), nullptr);

    // Loading only stores the colours with the preferences; this call copies them into the colour
    // table that drawing reads, entry for entry.
    FER_applyColourPrefs();
    EXPECT_EQ(*FER_getColourEntry(0), 0xFF800040u);
    EXPECT_EQ(*FER_getColourEntry(1), 0x0C000701u);
}

TEST_F(Prefs, OddFiles)
{
    // Eighteen entries are more than the table holds. The red value is the entry's number, so
    // finding 15 in entry 15 shows that the first ones are kept and the surplus is dropped.
    std::string many;
    for (int i = 0; i < 18; i++)
        many += "[colour]\n" + std::to_string(i) + ",0,0,0\n";
    // The font entry comes after the surplus colours and must still be read. The last colour stops
    // after two of its four numbers, so the reader meets the end of the text in the middle of an
    // entry.
    write("ferpref.txt", many + "[font]\n-1, 0, last.ffn\r\n[colour]\n1,2"); // ends inside an entry
    FER_loadPrefs();
    EXPECT_EQ(FER_getPrefColourCount(0), FER_PREF_ENTRIES);
    EXPECT_EQ(FER_getPrefColour(0, 15), 0x0F000000u);
    EXPECT_STREQ(FER_getFontName(0, 0, 0), "last.ffn") << "the carriage return is not part of the name";
    EXPECT_EQ(FER_getPrefColourCount(1), 0) << "no in-match file";

    write("ferpref.txt", "");
    // With the file gone, the second load must leave no colours or fonts from the first, so a load
    // clears the tables even when it finds nothing to read.
    std::remove((install.path + "/prefs/ferpref.txt").c_str());
    FER_loadPrefs();
    EXPECT_EQ(FER_getPrefColourCount(0), 0);
    EXPECT_EQ(FER_getFontName(0, 0, 0), nullptr);
}

TEST_F(FrontEnd, RandomSeedFromTheSetting)
{
    CONFIG_setint("RANDOM_SEED", 1234);
    // The first number after seed 5 is noted and the generator is seeded with 5 again. If
    // FE_seedRandom drew from this generator or reseeded it, the number drawn afterwards would
    // differ.
    RNG_seed(5);
    const uint32_t simulation = RNG_next();
    RNG_seed(5);
    FE_seedRandom();
    const uint32_t a = RAND_get();
    EXPECT_EQ(RNG_next(), simulation) << "the match's generator is left to the match";
    // Moves the front end's generator elsewhere, so getting the same number again proves that
    // FE_seedRandom really seeds it. Seeding with 1234 by hand then shows that the setting is used
    // unchanged.
    RAND_seed(99);
    FE_seedRandom();
    EXPECT_EQ(RAND_get(), a);
    RAND_seed(1234);
    EXPECT_EQ(RAND_get(), a);
}

// Every call of the hook in order, so the test checks the sequence of channels as well as the
// levels.
std::vector<std::pair<int, int>> levels;
void levelHook(int channel, int level) { levels.push_back({channel, level}); }

TEST_F(FrontEnd, AudioLevelsInChannelOrder)
{
    // The volumes are all different, so a level sent to the wrong channel is noticed. Defaults are
    // filled in first, because the category 7 volume is not set here.
    GameOptions *o = OPTIONS_getCurrent();
    OPTIONS_setDefaults(o, 0);
    OPTIONS_setEffectsVolume(o, 7);
    OPTIONS_setMusicVolume(o, 6);
    OPTIONS_setCommentaryVolume(o, 5);
    OPTIONS_setCrowdVolume(o, 4);
    OPTIONS_setMatchMusicVolume(o, 3);
    OPTIONS_setSfxMix(o, 2);
    levels.clear();
    FE_setAudioHook(levelHook);
    FE_applyAudioLevels(o);
    // The hook is global and would go on recording in later tests.
    FE_setAudioHook(nullptr);
    // Channel 5 comes first, then 0 to 4, then 6. Volumes are sent times ten, so effects at 7
    // arrive as 70, while the effects mix goes out without that factor.
    const std::vector<std::pair<int, int>> want = {{5, OPTIONS_getCategory7Volume(o) * 10},
                                                   {0, 70},
                                                   {1, 60},
                                                   {2, 50},
                                                   {3, 40},
                                                   {4, OPTIONS_getEffectiveSfxMix(o)},
                                                   {6, 30}};
    EXPECT_EQ(levels, want);
}

// ---------------------------------------------------------------- word wrap

std::vector<std::string> split(const char16_t *text, float width, int mode = 0, int maximum = 16)
{
    // Sixteen pointers, matching the default maximum; a caller must not pass a larger one. Count
    // starts at -1, so if it is never set the result is empty.
    char16_t *lines[16] = {};
    int count = -1;
    FEUTIL_splitText(text, width, &count, lines, mode, maximum);
    std::vector<std::string> out;
    for (int i = 0; i < count; i++)
        out.push_back(wide(lines[i]));
    // The lines are released through the splitter's own function, after their text has been copied
    // to the result.
    FEUTIL_freeLines(count, lines);
    return out;
}

// Each case is a text, a width, a mode and a maximum of lines, with the lines expected.
TEST_F(FrontEnd, WordWrap)
{
    using V = std::vector<std::string>;
    // Widths follow from 8 a glyph. "Hello, world" is 96, over 84, so it breaks at the blank,
    // which is dropped. "Yes" takes 24 of 25, and the full stop would make 32 but stays. Mode 1
    // breaks after "?" and keeps the blank on the next line. A backslash followed by n counts as a
    // line break, and an underscore is shown as a blank. Lines past the maximum are dropped. An
    // empty text gives one empty line, but a break at the very end adds none.
    const struct {
        const char16_t *text;
        float width;
        int mode, maximum;
        V lines;
    } cases[] = {
        {u"Hello, world", 84, 0, 16, {"Hello,", "world"}}, // "world" does not fit after the blank
        {u"Hello,world", 60, 0, 16, {"Hello,", "world"}},  // the comma stays on its line
        {u"a\n\nb", 200, 0, 16, {"a", "", "b"}},
        {u"ab\r\ncd\ref", 200, 0, 16, {"ab", "cd", "ef"}}, // a lone carriage return eats nothing
        {u"ab\\ncd", 200, 0, 16, {"ab", "cd"}},
        {u"Quit? Yes", 200, 1, 16, {"Quit?", " Yes"}},
        {u"Quit? Yes", 200, 0, 16, {"Quit? Yes"}},
        {u"Yes.", 25, 0, 16, {"Yes."}},         // the full stop hangs over the edge
        {u"ab", 1, 0, 16, {"ab"}},              // two characters are never split
        {u"abc", 4, 0, 16, {"a", "b", "c"}},    // wider than the width: one a line
        {u"a_b c", 200, 0, 16, {"a b c"}},
        {u"a\nb\nc\nd", 200, 0, 2, {"a", "b"}},
        {u"", 100, 0, 16, {""}},
        {u"one\n", 200, 0, 16, {"one"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(split(c.text, c.width, c.mode, c.maximum), c.lines) << wide(c.text);
}

// A text cut to a width (glyphs 8 wide): whole when it fits, else its
// longest beginning with "..." that fits, blanks before the dots dropped.
TEST_F(FrontEnd, FitWidthEndsInDots)
{
    // At 64 there is room for eight glyphs; the dots take three, which leaves "Hello". At 100
    // there is room for twelve, so nine letters remain: "Tri-Natio".
    const struct {
        const char16_t *text;
        float width;
        const char *shown;
    } cases[] = {
        {u"Hello", 40, "Hello"},
        {u"Hello world", 64, "Hello..."},
        {u"Tri-Nation Premier League", 100, "Tri-Natio..."},
        {u"Wide", 10, "..."}, // not even the dots fit: they are all that is left
    };
    for (const auto &c : cases) {
        char16_t out[64];
        // A width that is never written stays -1 and fails the check below.
        float fitted = -1;
        const char16_t *shown = FEUTIL_fitWidth(c.text, c.width, out, 64, &fitted);
        EXPECT_EQ(wide(shown), c.shown) << wide(c.text);
        // The reported width is that of the text shown, dots included. In the last case it is 24,
        // more than the 10 asked for.
        EXPECT_FLOAT_EQ(fitted, (float)(GLYPH * std::string(c.shown).size())) << wide(c.text);
    }
}

TEST_F(FrontEnd, WordWrapInHebrewAndKorean)
{
    // In this language the lines come back in reverse order, the last line of the text first.
    OPTIONS_setLanguageDefault(10);
    EXPECT_EQ(split(u"one\ntwo\nthree", 200), (std::vector<std::string>{"three", "two", "one"}));
    EXPECT_EQ(split(u"Quit? Yes", 200, 1), (std::vector<std::string>{"Quit? Yes"})) << "no break after ? in Hebrew";
    // Back to 0 before the options' language is changed, so that the Korean rule is tested alone.
    OPTIONS_setLanguageDefault(0);
    setLanguage(12);
    // 90 of the width leaves room for ten glyphs, not eleven.
    EXPECT_EQ(split(u"abcdefghijk", 90), (std::vector<std::string>{"abcdefghij", "k"}));
    setLanguage(0);
    // The eleven glyphs measure 88, which fits in 90. The earlier break after ten therefore comes
    // from the language and not from the width.
    EXPECT_EQ(split(u"abcdefghijk", 90), (std::vector<std::string>{"abcdefghijk"}));
}

// The command bar's labels name the buttons the page keeps, in their
// places; a label with no button left is not built.
TEST_F(FrontEnd, BarLabelsNameTheButtonsKept)
{
    // The screen is registered, pushed and loaded before its objects are built, and the index is
    // built last because FEOBJ_find is used on the finished screen.
    FE_registerScreen("navlab", nullptr, 19);
    registered++;
    FERES_pushScreen("navlab");
    FERES_loadScreen("navlab");
    FEScreen screen{};
    std::strcpy(screen.name, "navlab");
    screen.proc = FE_defaultScreenProc;
    FEOBJ_buildScreenObjects("navlab", &screen);
    FEOBJ_buildIndex(&screen);
    auto find = [&](const char *id) { return FEOBJ_find(&screen, FEUTIL_strToId(id)); };
    // This button is not kept, so only two labels are built: LB0 and LB1 exist and LB2 does not.
    EXPECT_FALSE(find("FRWD"));
    ASSERT_TRUE(find("IBAC") && find("EXIT"));
    EXPECT_EQ(find("IBAC")->x, 556.0f);
    EXPECT_EQ(find("EXIT")->x, 506.0f);
    ASSERT_TRUE(find("LB0") && find("LB1"));
    EXPECT_EQ(reinterpret_cast<FETextObject *>(find("LB0"))->textId, 102);
    EXPECT_EQ(reinterpret_cast<FETextObject *>(find("LB1"))->textId, 103);
    EXPECT_FALSE(find("LB2"));
    // The screen is a local variable, so its index is freed here, before the test returns.
    FEOBJ_freeIndex(&screen);
    FERES_popScreen();
}

// ---------------------------------------------------------------- widgets

class Widgets : public FrontEnd {
protected:
    // The page "wid1" with its objects in a linked list from screen.first; find and as look them
    // up by their four-letter ids.
    FEScreen screen{};

    void SetUp() override
    {
        FrontEnd::SetUp();
        FE_registerScreen("wid1", nullptr, 19);
        registered++;
        FERES_pushScreen("wid1");
        FERES_loadScreen("wid1");
        std::strcpy(screen.name, "wid1");
        // Set before the objects are built, because an object can join the screen by a message to
        // this procedure, as the cursor does when it is created.
        screen.proc = FE_defaultScreenProc;
        FEOBJ_buildScreenObjects("wid1", &screen);
        FEOBJ_buildIndex(&screen);
        // As a screen is loaded: its objects are initialised, then its art
        // is bound.
        for (FEObject *o = screen.first; o; o = o->next)
            FEOBJ_send(o, FEMSG_INIT, 0, 0);
        // Must come after the INIT messages: the shapes the tests look at are bound here.
        TEXMGR_loadAll();
        // Drops whatever the driver recorded while the page was built.
        nullRecord();
    }
    // The page goes first, while the resources it came from are still open; the base class then
    // closes those.
    void TearDown() override
    {
        FEOBJ_freeIndex(&screen);
        FERES_popScreen();
        FrontEnd::TearDown();
    }
    FEObject *find(const char *id) { return FEOBJ_find(&screen, FEUTIL_strToId(id)); }
    // The cast is unchecked: T must be the type the layout gives this id, with its FEObject first.
    // An unknown id stays null, which is why the tests assert the pointer before using it.
    template <typename T> T *as(const char *id) { return reinterpret_cast<T *>(find(id)); }
    // The first nullRecord throws away earlier calls, so the result holds only what this one
    // object drew.
    std::vector<NullDraw> draw(const char *id)
    {
        nullRecord();
        FEOBJ_send(find(id), FEMSG_OBJDRAW, 0, 0);
        return nullDraws(nullRecord());
    }
    // With nothing drawn the answer stays 1e9, so a missing text fails a position check instead of
    // passing by chance.
    static float minX(const std::vector<NullDraw> &draws)
    {
        float x = 1e9f;
        for (const NullDraw &d : draws)
            for (const ClipVertex &v : d.vertices)
                x = std::min(x, v.x);
        return x;
    }
};

TEST_F(Widgets, TitlPictureHoldsEveryShapeInFileOrder)
{
    auto *p = as<FEPictureObject>("TITL");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->rowCount, 6);
    const char *ids[] = {"PIC1", "PIC2", "PIC3", "0001", "0002", "0301"};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(p->rows[i].id, FEUTIL_strToId(ids[i])) << i;
        // Here a row's index equals its place because the picture takes in the whole file; PICA
        // below shows the two can differ.
        EXPECT_EQ(p->rows[i].index, i);
        ASSERT_NE(p->rows[i].shape, nullptr) << i;
    }
    EXPECT_EQ(p->rows[4].shape->width, 30);

    FEObject *o = &p->common;
    // Six rows: from index 5 the next one is 0, and the one before 0 is 5.
    FEOBJ_send(o, FEPIC_MSG_BYINDEX, 0, 5);
    FEOBJ_send(o, FEPIC_MSG_NEXT, 0, 0);
    EXPECT_EQ(p->current, 0) << "702 wraps past the last row";
    FEOBJ_send(o, FEPIC_MSG_PREV, 0, 0);
    EXPECT_EQ(p->current, 5) << "703 wraps before the first";
    FEOBJ_send(o, FEPIC_MSG_BYID, 0, FEUTIL_strToId("PIC3"));
    EXPECT_EQ(p->current, 2);
    FEOBJ_send(o, FEPIC_MSG_BYID, 0, FEUTIL_strToId("NONE"));
    EXPECT_EQ(p->current, -1) << "an unknown id shows no row";
    // FEPIC_ROWS is the first row number past the end, and a row count of FEPIC_ROWS + 1 is one
    // too many. Both messages must change nothing.
    FEOBJ_send(o, FEPIC_MSG_SETROW, (intptr_t)p->rows[0].shape, FEPIC_ROWS);
    FEOBJ_send(o, FEPIC_MSG_ROWCOUNT, 0, FEPIC_ROWS + 1);
    EXPECT_EQ(p->rowCount, 6) << "rows past the array are refused";

    // By language: 3 shows row 2; 9 keeps what it shows.
    p->picFlags |= FEPIC_BYLANGUAGE;
    // The new language takes effect at the next draw, so each check follows a draw.
    setLanguage(3);
    draw("TITL");
    EXPECT_EQ(p->current, 2);
    // Row 4 is chosen first, so that keeping it under language 9 can be told from falling back to
    // row 2 or 0.
    FEOBJ_send(o, FEPIC_MSG_BYINDEX, 0, 4);
    setLanguage(9);
    draw("TITL");
    EXPECT_EQ(p->current, 4);
}

TEST_F(Widgets, PictureRowFromItsIdAndAPendingPosition)
{
    auto *p = as<FEPictureObject>("PICA");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->rows[0].index, 1) << "the index comes from the file";
    ASSERT_NE(p->rows[0].shape, nullptr);
    EXPECT_EQ(p->rows[0].shape->width, 16);
    EXPECT_EQ(p->current, 0);
    // Passed by address as three floats; x and y are the ones checked after the draw.
    const float at[3] = {5, 6, 0};
    FEOBJ_send(&p->common, FEMSG_SETPOS, (intptr_t)at, 0);
    EXPECT_EQ(p->common.x, 40) << "the position waits for the next draw";
    draw("PICA");
    EXPECT_EQ(p->common.x, 5);
    EXPECT_EQ(p->common.y, 6);
    // The flag is cleared once the position has been taken over, so later draws do not apply it
    // again.
    EXPECT_FALSE(p->picFlags & FEPIC_PENDINGPOS);
}

TEST_F(Widgets, TitleSequencesByLanguage)
{
    auto *right = as<FETitleObject>("TTL1");
    auto *left = as<FETitleObject>("TTL0");
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(right->mode, 1);
    EXPECT_EQ(left->mode, 0) << "font 0 in the layout";
    // Both titles are drawn before their sizes are read.
    draw("TTL1");
    draw("TTL0");
    EXPECT_EQ(right->common.width, 100) << "mode 1 keeps its laid-out width";
    EXPECT_EQ(left->common.width, 50) << "mode 0 is as wide as the English pieces";
    EXPECT_EQ(left->common.height, 16) << "as tall as the tallest shape";
    // Two English pieces, 20 and 30 wide, make the 50 above; the single German piece is 25.
    EXPECT_EQ(left->sequences[0].count, 2);
    EXPECT_EQ(left->sequences[3].count, 1);
    // The message alone brings the width up to date; no draw is needed in between.
    FEOBJ_send(&left->common, FETITLE_MSG_LANGUAGE, 0, 3);
    EXPECT_EQ(left->common.width, 25) << "the German piece";
    FEOBJ_send(&left->common, FETITLE_MSG_LANGUAGE, 0, 5);
    EXPECT_EQ(left->common.width, 50) << "a language without pieces shows English";
}

TEST_F(Widgets, TitlesDrawTheirPiecesFromTheirEdge)
{
    // English pieces 20 and 30 wide, the German one 25. Mode 1 ends at the
    // right edge of its 100 units (x 300) and goes leftwards.
    const struct {
        // TTL1 ends at 300 + 100 = 400, so its first piece covers 380 to 400 and its second 350 to
        // 380. TTL0 starts at 300 and runs to the right: 300 to 320, then 320 to 350.
        const char *id;
        int language;
        std::vector<std::pair<float, float>> pieces; // left, right of each draw
    } cases[] = {
        {"TTL1", 0, {{380, 400}, {350, 380}}},
        {"TTL1", 3, {{375, 400}}},
        {"TTL0", 0, {{300, 320}, {320, 350}}},
        {"TTL0", 3, {{300, 325}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " language " << c.language);
        FEOBJ_send(find(c.id), FETITLE_MSG_LANGUAGE, 0, c.language);
        const std::vector<NullDraw> draws = draw(c.id);
        ASSERT_EQ(draws.size(), c.pieces.size());
        for (size_t i = 0; i < draws.size(); i++) {
            ASSERT_EQ(draws[i].vertices.size(), 4u);
            // Vertex 0 is the top left corner and vertex 2 the bottom right, so their x values are
            // the piece's two edges.
            EXPECT_FLOAT_EQ(draws[i].vertices[0].x, c.pieces[i].first) << i;
            EXPECT_FLOAT_EQ(draws[i].vertices[2].x, c.pieces[i].second) << i;
            // The last character of the id tells the titles apart: TTL1 lies at y 50, TTL0 at y
            // 100.
            EXPECT_FLOAT_EQ(draws[i].vertices[0].y, 50 * (c.id[3] == '1' ? 1 : 2)) << i;
        }
    }
}

// A linked object's record of what it was told.
std::vector<std::pair<int, intptr_t>> linkedCalls;
// Stands in for the text object's own procedure and notes the message and its first parameter.
intptr_t linkedProc(FEObject *, int message, intptr_t p1, intptr_t)
{
    linkedCalls.emplace_back(message, p1);
    return 0;
}

TEST_F(Widgets, PictureTellsItsLinkedObjectAtEveryTick)
{
    auto *p = as<FEPictureObject>("PICA");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->linkId, FEUTIL_strToId("TXTL")) << "the link comes from the layout";
    // From here every message to TXTL goes to the recorder, until its own procedure is put back at
    // the end of the test.
    find("TXTL")->proc = linkedProc;
    linkedCalls.clear();
    FEOBJ_send(&p->common, FEMSG_OBJTICK, 0, 1);
    FEOBJ_send(&p->common, FEMSG_OBJTICK, 0, 1);
    // Two equal entries, one for each tick; the parameter is the picture itself, so the linked
    // object can tell who is calling.
    const std::vector<std::pair<int, intptr_t>> want(2, {FEOBJ_MSG_LINKED, (intptr_t)p});
    EXPECT_EQ(linkedCalls, want);
    // A link to no object of the screen, or none, tells nobody.
    linkedCalls.clear();
    p->linkId = FEUTIL_strToId("GONE");
    FEOBJ_send(&p->common, FEMSG_OBJTICK, 0, 1);
    p->linkId = 0;
    FEOBJ_send(&p->common, FEMSG_OBJTICK, 0, 1);
    EXPECT_TRUE(linkedCalls.empty());
    find("TXTL")->proc = FEOBJ_textProc;
}

TEST_F(Widgets, PicturePaletteIsCopiedBeforeEveryDraw)
{
    auto *p = as<FEPictureObject>("PICA");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->picFlags & FEPIC_PALETTE) << "the layout's picture option";
    EXPECT_EQ(p->rows[0].aux, nullptr) << "a shape without a palette copies nothing";
    draw("PICA");
    EXPECT_EQ(p->rows[0].aux, nullptr);

    // An 8-bit shape of 4 x 2 whose chain holds a name, then a palette of
    // three 32-bit entries.
    std::vector<uint8_t> image(16 + 8 + 16 + 16 + 12, 0);
    image[0] = 0x7B;
    image[1] = 24; // to the name
    image[4] = 4;
    image[6] = 2;
    uint8_t *name = &image[24];
    name[0] = SHAPE_ATTACH_NAME;
    name[1] = 16; // to the palette
    std::memcpy(name + 4, "PALS", 5);
    uint8_t *palette = &image[40];
    palette[0] = 0x2A;
    palette[4] = 3;
    palette[6] = 1;
    for (int i = 0; i < 12; i++)
        palette[16 + i] = (uint8_t)(i + 1);
    // A row filled in by hand, in use and with its shape already there, so that no file has to be
    // loaded for it.
    FEShapeEntry row{};
    std::strcpy(row.name, "pals.fsh");
    row.id = FEUTIL_strToId("PALS");
    row.shape = reinterpret_cast<ShapeHeader *>(image.data());
    row.width = 4;
    row.height = 2;
    row.flags = TEXMGR_INUSE;
    FEOBJ_send(&p->common, FEPIC_MSG_SETROW, (intptr_t)&row, 0);
    // Row 0 is the one the draws below must show, whatever the picture showed before.
    p->current = 0;

    draw("PICA");
    ASSERT_NE(p->rows[0].aux, nullptr);
    // 28 bytes are compared, the palette's 16-byte header and its 12 bytes of entries. The copy is
    // separate memory, which lets the changes below tell it from the source.
    EXPECT_EQ(std::memcmp(p->rows[0].aux, palette, 28), 0);
    palette[16] = 0xEE; // the palette changes between draws
    draw("PICA");
    EXPECT_EQ(static_cast<uint8_t *>(p->rows[0].aux)[16], 0xEE);
    // Without the option the new value 0x11 is not copied, and the 0xEE from the draw before is
    // still there.
    p->picFlags &= ~FEPIC_PALETTE;
    palette[16] = 0x11;
    draw("PICA");
    EXPECT_EQ(static_cast<uint8_t *>(p->rows[0].aux)[16], 0xEE) << "without the flag the copy stays";

    // Leaving the screen drops the copy and clears the pointer.
    FEOBJ_send(&p->common, FEMSG_OBJLEAVE, 0, 0);
    EXPECT_EQ(p->rows[0].aux, nullptr) << "the picture's copy goes with it";
}

TEST_F(Widgets, TextAlignmentAndLineGap)
{
    // "Hi" measures 16, and the text object adds 6. Left aligned it starts at x 100; right aligned
    // it starts at 100 + 200 - 22 = 278.
    FEOBJ_send(find("TXTL"), FETEXT_MSG_SETTEXT, (intptr_t)u"Hi", 0);
    FEOBJ_send(find("TXTR"), FETEXT_MSG_SETTEXT, (intptr_t)u"Hi", 0);
    EXPECT_FLOAT_EQ(minX(draw("TXTL")), 100);
    EXPECT_FLOAT_EQ(minX(draw("TXTR")), 100 + 200 - (2 * GLYPH + 6.0f)) << "width + 6 ends at the right edge";

    FEOBJ_send(find("TXTW"), FETEXT_MSG_SETTEXT, (intptr_t)u"Hello, world", 0);
    // Gives the top of each line once. Glyphs of a line share the same top and follow one another,
    // so comparing with the last value is enough to skip repeats.
    auto tops = [&] {
        std::vector<float> ys;
        for (const NullDraw &d : draw("TXTW")) {
            float y = 1e9f;
            for (const ClipVertex &v : d.vertices)
                y = std::min(y, v.y);
            if (ys.empty() || ys.back() != y)
                ys.push_back(y);
        }
        return ys;
    };
    const std::vector<float> plain = tops();
    ASSERT_EQ(plain.size(), 2u);
    // This language puts 2 more units between lines; the first line stays where it was.
    setLanguage(11);
    const std::vector<float> spaced = tops();
    ASSERT_EQ(spaced.size(), 2u);
    EXPECT_FLOAT_EQ(spaced[0], plain[0]);
    EXPECT_FLOAT_EQ(spaced[1] - plain[1], 2.0f);

    // Text id 0 clears the text, and an object without text draws nothing.
    FEOBJ_send(find("TXTL"), FETEXT_MSG_SETID, 0, 0);
    EXPECT_EQ(as<FETextObject>("TXTL")->text, nullptr);
    EXPECT_TRUE(draw("TXTL").empty());
}

TEST_F(Widgets, ButtonLabelCentredInItsStateColour)
{
    // The colour table is shared, so the four entries changed here are kept and put back at the
    // end.
    uint32_t kept[4];
    for (int i = 5; i <= 8; i++) {
        kept[i - 5] = *FER_getColourEntry(i);
        // The red value is the entry's number times 16, so 5 to 8 give 80, 96, 112 and 128, and a
        // vertex colour shows which entry was used.
        FER_setColourEntry(i, 255, i * 16, 0, 0);
    }
    FEObject *o = find("BTNL");
    ASSERT_NE(o, nullptr);
    FEOBJ_send(o, FEBUTTON_MSG_SETTEXT, (intptr_t)u"Hi", 0);
    // The flags and value of each state with the entry expected. Pressed wins over focused, and
    // disabled wins over focused.
    const struct {
        uint32_t flags;
        uint8_t value;
        int colour;
    } cases[] = {
        {0, 0, 5},
        {FEOBJ_FOCUSED, 0, 6},
        {FEOBJ_FOCUSED | FEOBJ_PRESSED, 0, 7},
        {FEOBJ_DISABLED | FEOBJ_FOCUSED, 0, 8},
        {0, 1, 7}, // value 1: the pressed colour, focused or not
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.flags << " value " << (int)c.value);
        // The three state flags are cleared first, so no case inherits them from the one before;
        // the object's other flags are kept.
        o->flags = (o->flags & ~(FEOBJ_FOCUSED | FEOBJ_PRESSED | FEOBJ_DISABLED)) | c.flags;
        o->value = c.value;
        const std::vector<NullDraw> draws = draw("BTNL");
        ASSERT_FALSE(draws.empty());
        // "Hi" is 16 wide; measured + 6.0 centred in 200 from x 100.
        EXPECT_FLOAT_EQ(minX(draws), 100 + (200 - 22) / 2.0f);
        // Alpha is masked off and only the colour compared: entry 5 must give 0x500000.
        for (const NullDraw &d : draws)
            for (const ClipVertex &v : d.vertices)
                EXPECT_EQ(v.colour & 0xFFFFFF, (uint32_t)c.colour * 16 << 16);
    }
    // Each kept value is taken apart again into alpha, red, green and blue, from the top byte
    // down.
    for (int i = 5; i <= 8; i++)
        FER_setColourEntry(i, kept[i - 5] >> 24, kept[i - 5] >> 16 & 0xFF, kept[i - 5] >> 8 & 0xFF, kept[i - 5] & 0xFF);
}

TEST_F(Widgets, Rectangles)
{
    // A filled rectangle is a single quad. Only its bottom right corner has a different colour, so
    // the check also fixes the order of the corners.
    auto fill = draw("FILL");
    ASSERT_EQ(fill.size(), 1u);
    ASSERT_EQ(fill[0].vertices.size(), 4u);
    // Quad corners run top-left, bottom-left, bottom-right, top-right.
    const uint32_t want[4] = {0xFF102030u, 0xFF102030u, 0xFF405060u, 0xFF102030u};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(fill[0].vertices[i].colour, want[i]) << i;
    EXPECT_FLOAT_EQ(fill[0].vertices[2].x, 55);
    EXPECT_FLOAT_EQ(fill[0].vertices[2].y, 46);

    // An outline takes four draws, one for each side. The largest x and y over all of them are its
    // far edges.
    auto edge = draw("EDGE");
    ASSERT_EQ(edge.size(), 4u);
    float right = 0, bottom = 0;
    for (const NullDraw &d : edge)
        for (const ClipVertex &v : d.vertices) {
            right = std::max(right, v.x);
            bottom = std::max(bottom, v.y);
            EXPECT_EQ(v.colour, 0xFFFFFF00u);
        }
    EXPECT_FLOAT_EQ(right, 70) << "the outline's last column is x + w - 1";
    EXPECT_FLOAT_EQ(bottom, 78);

    auto white = draw("WHIT");
    ASSERT_EQ(white.size(), 1u);
    for (const ClipVertex &v : white[0].vertices)
        EXPECT_EQ(v.colour, 0xFFFFFFFFu);
    EXPECT_TRUE(draw("NONE").empty());
    // Hiding stops the drawing of an object that was drawn a moment ago.
    FEOBJ_send(find("FILL"), FEMSG_HIDE, 0, 0);
    EXPECT_TRUE(draw("FILL").empty());
}

TEST_F(Widgets, CursorComesByCreateAndTakesThePointerWord)
{
    // Creation is sent to the procedure with no object yet and the screen as first parameter; the
    // new object comes back as the result.
    auto *made = reinterpret_cast<FEObject *>(FEOBJ_cursorProc(nullptr, FEMSG_CREATE, (intptr_t)&screen, 0));
    ASSERT_NE(made, nullptr);
    // The page already has objects, so the list is not empty and the walk can start at its first
    // one.
    FEObject *last = screen.first;
    while (last->next)
        last = last->next;
    EXPECT_EQ(last, made) << "the screen's message 6 appends it";
    auto *c = reinterpret_cast<FECursorObject *>(made);
    EXPECT_STREQ(c->file, "fecursor.fsh");
    EXPECT_EQ(c->shapeId, FEUTIL_strToId("CRSR"));
    FEOBJ_send(made, FEMSG_INIT, 0, 0);
    EXPECT_EQ(made->drawMode, 137u);
    // One word holds both coordinates: x in the low 11 bits, y in the next 11, each signed. So
    // 0x400 is -1024 and 0x7FF is -1, and the range is -1024 to 1023.
    const struct {
        uint32_t word;
        float x, y;
    } words[] = {{200u | (150u << 11), 200, 150}, {0x400u | (5u << 11), -1024, 5}, {0x7FFu | (0x7FFu << 11), -1, -1}};
    for (const auto &w : words) {
        // The cursor gets the address of a packed word, where the picture gets the address of
        // three floats for the same message.
        FEOBJ_send(made, FEMSG_SETPOS, (intptr_t)&w.word, 0);
        EXPECT_EQ(made->x, w.x);
        EXPECT_EQ(made->y, w.y);
    }
    FEOBJ_send(made, FEMSG_DESTROY, 0, 0);
    // Only addresses are compared, since the cursor must not be read after it has been destroyed.
    for (FEObject *o = screen.first; o; o = o->next)
        EXPECT_NE(o, made);
}

// Calls counted by hook slot; the test sets them to zero first, because globals keep their values
// between tests.
int hookCalls[8];
// Starts at -1 so that a draw hook that never ran cannot pass for one that saw mode 2.
int drawModeInHook = -1;
intptr_t hostHook0(void *, intptr_t) { return ++hookCalls[0]; }
intptr_t hostHook3(void *, intptr_t)
{
    drawModeInHook = FER_getDrawMode();
    return ++hookCalls[3];
}
intptr_t hostHook4(void *, intptr_t) { return ++hookCalls[4]; }
// Multiplying by 3 shows that the value reaches the hook and that the hook's result comes back: 7
// gives 21.
intptr_t hostQuery(void *, intptr_t v) { return v * 3; }

TEST_F(Widgets, PlayerHostHooks)
{
    auto *p = as<FEPlayerObject>("HOST");
    ASSERT_NE(p, nullptr);
    float f;
    // The setup words are plain 32-bit values; copying the bytes reads word 12 as a float without
    // breaking the aliasing rules.
    std::memcpy(&f, &p->setup[12], 4);
    EXPECT_EQ(f, 1000.0f);
    FEObject *o = &p->common;
    std::memset(hookCalls, 0, sizeof hookCalls);
    FEOBJ_send(o, FEPLAYER_MSG_HOOK, (intptr_t)hostHook0, FEPLAYER_INIT);
    FEOBJ_send(o, FEPLAYER_MSG_HOOK, (intptr_t)hostHook3, FEPLAYER_DRAW);
    FEOBJ_send(o, FEPLAYER_MSG_HOOK, (intptr_t)hostHook4, FEPLAYER_UNUSED);
    FEOBJ_send(o, FEPLAYER_MSG_HOOK, (intptr_t)hostQuery, FEPLAYER_QUERYB);
    EXPECT_EQ(p->hooks[FEPLAYER_UNUSED], nullptr) << "slot 4 is never filled";
    FEOBJ_send(o, FEMSG_INIT, 0, 0);
    EXPECT_EQ(hookCalls[0], 1);
    // Starts from mode 0, so the checks show that the host switches to mode 2 for the hook and
    // puts the old mode back afterwards.
    FER_setDrawMode(0);
    draw("HOST");
    EXPECT_EQ(drawModeInHook, 2);
    EXPECT_EQ(FER_getDrawMode(), 0);
    EXPECT_EQ(FEOBJ_send(o, FEPLAYER_MSG_QUERYB, 0, 7), 21);
    // No hook was set for this query, so the answer is 0.
    EXPECT_EQ(FEOBJ_send(o, FEPLAYER_MSG_QUERYA, 0, 7), 0);
    uint32_t words[FEPLAYER_SETUP_WORDS];
    // Multiples of 5 differ from word to word, so a word left out or moved is caught by the
    // comparison.
    for (int i = 0; i < FEPLAYER_SETUP_WORDS; i++)
        words[i] = (uint32_t)i * 5;
    FEOBJ_send(o, FEPLAYER_MSG_SETUP, (intptr_t)words, 0);
    EXPECT_EQ(std::memcmp(words, p->setup, sizeof words), 0);
}

} // namespace
