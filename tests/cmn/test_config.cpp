// Configuration store: value texts, ini text, command line, limits.
#include "cmn/config.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The block start-up hands over: 400 entries in 73,728 bytes.
alignas(8) unsigned char g_block[0x12000];

// Hooks get only a name and a value and no context pointer, so what they saw has to be collected
// in a global. It is emptied before each fixture test.
std::vector<std::pair<std::string, std::string>> g_calls;

// Only notes the call. Since it stores nothing, a variable handled by it does not come into being.
int recordHook(const char *name, const char *value)
{
    g_calls.emplace_back(name, value);
    return 0;
}

// A hook that stores its value before reacting to it.
int storeHook(const char *name, const char *value)
{
    // The name arrives without its hook suffix, so storing under it from inside the hook does not
    // call the hook again.
    g_calls.emplace_back(name, value);
    return CONFIG_settext(name, value);
}

// Gives each test a new store in the same block. The shutdown is essential: an init while a store
// is alive keeps the old one, and variables would leak from test to test.
class Config : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        ASSERT_EQ(CONFIG_init(400, g_block, sizeof g_block), 1);
    }
    void TearDown() override { CONFIG_shutdown(); }

    static int parse(const std::string &text, const char *prefix = nullptr)
    {
        return CONFIG_parsebuffer(text.data(), (int)text.size(), prefix);
    }
    static std::string str(const char *name)
    {
        // A missing or non-string variable yields a null pointer, which std::string must not be
        // built from. The substitute text makes the comparison fail readably instead.
        const char *s = CONFIG_getstring(name);
        return s ? s : "<none>";
    }
};

uint32_t bitsOf(float f)
{
    // The bits are copied, because reading a float through an integer pointer breaks the
    // language's aliasing rules.
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

} // namespace

TEST_F(Config, ValueTextsAreClassified)
{
    struct Case {
        const char *text;
        int type;
        int i;          // integer value
        float f;        // float value
        const char *s;  // string value
    };
    // Texts without digits to convert ("", "-", "0x") act as a switch and store 1. Decimals out of
    // range stop at the int limits, while 0xffffffff is taken as a bit pattern and reads as -1. A
    // plus sign, an exponent, a second point or trailing letters turn the whole text into a
    // string.
    const Case cases[] = {
        {"12", CONFIG_TYPE_INT, 12, 0, nullptr},
        {"-7", CONFIG_TYPE_INT, -7, 0, nullptr},
        {"0x1f", CONFIG_TYPE_INT, 31, 0, nullptr},
        {"0x1F", CONFIG_TYPE_STRING, 0, 0, "0x1F"}, // upper-case digits are not hexadecimal
        {"1.5", CONFIG_TYPE_FLOAT, 0, 1.5f, nullptr},
        {".5", CONFIG_TYPE_FLOAT, 0, 0.5f, nullptr},
        {"-0.25", CONFIG_TYPE_FLOAT, 0, -0.25f, nullptr},
        {"1.2.3", CONFIG_TYPE_STRING, 0, 0, "1.2.3"},
        {"12abc", CONFIG_TYPE_STRING, 0, 0, "12abc"},
        {"+5", CONFIG_TYPE_STRING, 0, 0, "+5"},
        {"1e5", CONFIG_TYPE_STRING, 0, 0, "1e5"},
        {"", CONFIG_TYPE_INT, 1, 0, nullptr},
        {"-", CONFIG_TYPE_INT, 1, 0, nullptr},
        {"0x", CONFIG_TYPE_INT, 1, 0, nullptr},
        {" \t42 \t", CONFIG_TYPE_INT, 42, 0, nullptr},
        {"  two words \t ", CONFIG_TYPE_STRING, 0, 0, "  two words"}, // leading blanks kept
        {"0xffffffff", CONFIG_TYPE_INT, -1, 0, nullptr},
        {"99999999999", CONFIG_TYPE_INT, 2147483647, 0, nullptr},
        {"-99999999999", CONFIG_TYPE_INT, (int)0x80000000u, 0, nullptr},
        {"FOLLOW(3)", CONFIG_TYPE_STRING, 0, 0, "FOLLOW(3)"}, // call text without such a hook
        {"a)b", CONFIG_TYPE_STRING, 0, 0, "a)b"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets a name of its own, so a type or text room left by an earlier case cannot
        // influence it.
        std::string name = "CASE" + std::to_string(n++);
        ASSERT_EQ(CONFIG_settext(name.c_str(), c.text), 1) << c.text;
        EXPECT_EQ(CONFIG_gettype(name.c_str()), c.type) << '"' << c.text << '"';
        // Only the column that belongs to the expected type is compared; the others are fillers.
        if (c.type == CONFIG_TYPE_INT) {
            EXPECT_EQ(CONFIG_getint(name.c_str()), c.i) << c.text;
        } else if (c.type == CONFIG_TYPE_FLOAT) {
            EXPECT_EQ(CONFIG_getfloat(name.c_str()), c.f) << c.text;
        } else {
            EXPECT_EQ(str(name.c_str()), c.s) << c.text;
        }
    }
}

TEST_F(Config, SetTextLeavesTheCallersTextAlone)
{
    std::string text = "word   ";
    // The trailing blanks are cut from the store's copy, not in the caller's buffer. That is also
    // what makes literals acceptable below, since those must not be written to.
    ASSERT_EQ(CONFIG_settext("T", text.c_str()), 1);
    EXPECT_EQ(text, "word   ");
    EXPECT_EQ(str("T"), "word");
    // A literal is fine too.
    EXPECT_EQ(CONFIG_settext("L", "7 "), 1);
    EXPECT_EQ(CONFIG_getint("L"), 7);
}

TEST_F(Config, LowerCaseNamesMissAndThenReplace)
{
    ASSERT_TRUE(CONFIG_setint("AUDIO", 1));
    EXPECT_EQ(CONFIG_getint("audio"), 0);
    EXPECT_EQ(CONFIG_exists("audio"), 0);
    EXPECT_EQ(CONFIG_exists("AUDIO"), 1);
    // Setting through text upper-cases the name, whereas the readers look it up exactly as given.
    // So this replaces AUDIO's value instead of creating a second variable, and "audio" still
    // finds nothing.
    ASSERT_EQ(CONFIG_settext("audio", "0"), 1);
    EXPECT_EQ(CONFIG_gettype("AUDIO"), CONFIG_TYPE_INT);
    EXPECT_EQ(CONFIG_getint("AUDIO"), 0);
    EXPECT_EQ(CONFIG_exists("audio"), 0);
}

TEST_F(Config, StringsReuseTheirTextWhenTheNewOneFits)
{
    ASSERT_EQ(CONFIG_settext("NAME", "longer text"), 1);
    const char *first = CONFIG_getstring("NAME");
    ASSERT_NE(first, nullptr);
    // "short" with its NUL needs 6 bytes and the old text has 12, so it is written over the old
    // one at the same address. The next text needs 24 bytes and has to move to new room.
    ASSERT_EQ(CONFIG_settext("NAME", "short"), 1);
    EXPECT_EQ(CONFIG_getstring("NAME"), first);
    EXPECT_STREQ(first, "short"); // a reader holding the pointer sees the new text
    ASSERT_EQ(CONFIG_settext("NAME", "a text longer than both"), 1);
    EXPECT_NE(CONFIG_getstring("NAME"), first);
    EXPECT_EQ(str("NAME"), "a text longer than both");
    // A string becomes a number and back.
    ASSERT_EQ(CONFIG_settext("NAME", "5"), 1);
    EXPECT_EQ(CONFIG_getstring("NAME"), nullptr);
    EXPECT_EQ(CONFIG_getint("NAME"), 5);
}

TEST_F(Config, FloatsAndIntegersReadAcross)
{
    ASSERT_EQ(CONFIG_settext("F", "1.5"), 1);
    ASSERT_TRUE(CONFIG_setint("I", -3));
    // The two directions differ: getint on a float hands back its raw bits, 0x3FC00000 for 1.5,
    // while getfloat on an integer converts -3 to -3.0.
    EXPECT_EQ((uint32_t)CONFIG_getint("F"), bitsOf(1.5f));
    EXPECT_EQ(CONFIG_getfloat("I"), -3.0f);
    EXPECT_EQ(CONFIG_getfloat("NONE"), 0.0f);

    int i = 99;
    float f = 9.5f;
    CONFIG_readint("NONE", &i);
    CONFIG_readfloat("NONE", &f);
    EXPECT_EQ(i, 99); // the caller's defaults survive
    EXPECT_EQ(f, 9.5f);
    CONFIG_readint("I", &i);
    CONFIG_readfloat("F", &f);
    EXPECT_EQ(i, -3);
    EXPECT_EQ(f, 1.5f);
}

TEST_F(Config, HookKeysAndCallTexts)
{
    ASSERT_TRUE(CONFIG_setfunction("FATFUNC", recordHook));
    ASSERT_TRUE(CONFIG_setfunction("STOREFUNC", storeHook));
    EXPECT_EQ(CONFIG_gettype("FATFUNC"), CONFIG_TYPE_FUNCTION);

    // A hook is reached in two ways: by a suffix on the key, or by a value written as a call.
    // Lines with an unknown hook fall back to plain storing, X as the integer 1 and OTHER as the
    // unchanged text. The count of 5 includes lines that a hook consumed.
    EXPECT_EQ(parse("STAMINA_DROP:FATFUNC = 2.5\n"
                    "X:NOSUCH = 1\n"
                    "SPEED = FATFUNC(fast, 2)\n"
                    "OTHER = NOPE(fast)\n"
                    "KEPT:STOREFUNC = 7\n"),
              5);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[0], std::make_pair(std::string("STAMINA_DROP"), std::string("2.5")));
    // The text between the parentheses reaches the hook as one value, comma and blank included.
    EXPECT_EQ(g_calls[1], std::make_pair(std::string("SPEED"), std::string("fast, 2")));
    EXPECT_EQ(g_calls[2], std::make_pair(std::string("KEPT"), std::string("7")));
    EXPECT_EQ(CONFIG_exists("STAMINA_DROP"), 0); // the hook stores nothing itself
    EXPECT_EQ(CONFIG_exists("SPEED"), 0);
    EXPECT_EQ(CONFIG_getint("X"), 1);
    EXPECT_EQ(CONFIG_exists("X:NOSUCH"), 0);
    EXPECT_EQ(str("OTHER"), "NOPE(fast)");
    EXPECT_EQ(CONFIG_getint("KEPT"), 7);
}

TEST_F(Config, IniSectionsKeysAndValues)
{
    // Only the five settings count, not the comment or the section lines. Names are built as
    // SECTION/KEY in upper case, with blanks inside the key removed.
    EXPECT_EQ(parse("// cameras\r\n"
                    "[cameras]\r\n"
                    "startcontroller = follow\r\n"
                    "[AI/DIFF]\n"
                    "  MY KEY = 3\n"
                    "EMPTY =\n"
                    "BRACKETS = [a]=b/c\n"
                    "[]\n"
                    "TOP = 1\n"),
              5);
    EXPECT_EQ(str("CAMERAS/STARTCONTROLLER"), "follow");
    EXPECT_EQ(CONFIG_getint("AI/DIFF/MYKEY"), 3);
    EXPECT_EQ(CONFIG_gettype("AI/DIFF/EMPTY"), CONFIG_TYPE_INT);
    EXPECT_EQ(CONFIG_getint("AI/DIFF/EMPTY"), 1);
    // The key ends at the first equals sign. After it, brackets, slashes and further equals signs
    // are plain text.
    EXPECT_EQ(str("AI/DIFF/BRACKETS"), "[a]=b/c");
    // The empty brackets closed the AI/DIFF section, so TOP has no section in its name.
    EXPECT_EQ(CONFIG_getint("TOP"), 1);

    // The prefix goes in front of the section and is upper-cased like the rest: GAME, then OPTS,
    // then HALF.
    EXPECT_EQ(parse("[opts]\nhalf = 5\n", "game"), 1);
    EXPECT_EQ(CONFIG_getint("GAME/OPTS/HALF"), 5);
}

TEST_F(Config, QuotesKeepLeadingBlanks)
{
    // An opening quote protects the blanks after it and needs no partner: Q ends at the line end,
    // R at its closing quote. Trailing blanks are cut even inside quotes, and without a quote the
    // leading ones go too.
    EXPECT_EQ(parse("Q = \"  word\nR = \"  word  \"  \nS =   plain\n"), 3);
    EXPECT_EQ(str("Q"), "  word");
    EXPECT_EQ(str("R"), "  word");
    EXPECT_EQ(str("S"), "plain");
}

TEST_F(Config, LastLinesAndCounts)
{
    EXPECT_EQ(parse("A=1\nFLAG"), 2); // no '=' and no line feed
    EXPECT_EQ(CONFIG_gettype("FLAG"), CONFIG_TYPE_INT);
    EXPECT_EQ(CONFIG_getint("FLAG"), 1);

    // Comments, blank lines and section headings are not counted, so only B and C are.
    EXPECT_EQ(parse("B=2\nC=3\n// done\n\n   // really done\n[LATER]\n"), 2);
    EXPECT_EQ(parse("V = tail"), 1); // ends inside a value
    EXPECT_EQ(str("V"), "tail");
    EXPECT_EQ(parse(""), 0);
    EXPECT_EQ(parse("// only a comment"), 0);

    // The text need not end with NUL: only the given length is read.
    const char bytes[] = {'N', '=', '7', '8'};
    // A length of 3 covers "N=7", so the 8 that follows in memory must not turn the value into 78.
    EXPECT_EQ(CONFIG_parsebuffer(bytes, 3, nullptr), 1);
    EXPECT_EQ(CONFIG_getint("N"), 7);
}

// A "//" or a line end always ends the text it interrupts.
TEST_F(Config, CommentsAndLineEndsNeverJoinLines)
{
    // Eight settings are counted. If a comment or a bare key swallowed its line end, the next key
    // would be lost and both the count and the values of B, C, D or E would be wrong.
    EXPECT_EQ(parse("A = 1 // one\n"
                    "B = 2\n"
                    "FLAG // a switch\n"
                    "C = 3\n"
                    "BARE\n"
                    "D = 4\n"
                    "URL = \"a//b\"\n"
                    "E = 5\n"),
              8);
    EXPECT_EQ(CONFIG_getint("A"), 1);
    EXPECT_EQ(CONFIG_getint("B"), 2);
    EXPECT_EQ(CONFIG_getint("FLAG"), 1);
    EXPECT_EQ(CONFIG_getint("C"), 3);
    EXPECT_EQ(CONFIG_getint("BARE"), 1);
    EXPECT_EQ(CONFIG_getint("D"), 4);
    // Quotes do not protect a double slash, so a value with an address in it is cut at that point.
    EXPECT_EQ(str("URL"), "a");
    EXPECT_EQ(CONFIG_getint("E"), 5);

    // A section heading without its closing bracket ends at the comment or at the line end, and
    // the blank before the comment is not part of its name.
    EXPECT_EQ(parse("[sect // note\nK = 1\n[open\nL = 2\n"), 2);
    EXPECT_EQ(CONFIG_getint("SECT/K"), 1);
    EXPECT_EQ(CONFIG_getint("OPEN/L"), 2);
}

TEST_F(Config, CommandLine)
{
    // The leading dash is optional. An argument without a value, or with nothing after the equals
    // sign, becomes the integer 1. An unknown hook suffix is dropped, so "-x:y=1" sets X.
    const char *args[] = {"-RENDER_EVERY_AI_FRAME", "-language_id=3", "-x:y=1", "plain=some text", "-w="};
    EXPECT_EQ(CONFIG_parseargs(5, args, nullptr), 5);
    EXPECT_EQ(CONFIG_gettype("RENDER_EVERY_AI_FRAME"), CONFIG_TYPE_INT);
    EXPECT_EQ(CONFIG_getint("RENDER_EVERY_AI_FRAME"), 1);
    EXPECT_EQ(CONFIG_getint("LANGUAGE_ID"), 3);
    EXPECT_EQ(CONFIG_getint("X"), 1);
    EXPECT_EQ(str("PLAIN"), "some text");
    EXPECT_EQ(CONFIG_getint("W"), 1);

    const char *net[] = {"-port=2"};
    EXPECT_EQ(CONFIG_parseargs(1, net, "net"), 1);
    EXPECT_EQ(CONFIG_getint("NET/PORT"), 2);
    EXPECT_EQ(CONFIG_parseargs(0, net, nullptr), 0);
    // Zero and negative counts return 0 without reading the array.
    EXPECT_EQ(CONFIG_parseargs(-1, net, nullptr), 0);
}

TEST_F(Config, CommandLineWinsOverFiles)
{
    const char *args[] = {"-OPTIONS/HALF_MINUTES=3", "-SKIP_FE"};
    CONFIG_parseargs(2, args, nullptr);
    EXPECT_EQ(CONFIG_getint("OPTIONS/HALF_MINUTES"), 3);
    // The store has no ranking of sources: the latest setting wins, so the file replaces 3 with
    // 10. The command line prevails only because it is applied once more after the files, and
    // OTHER survives as no argument names it.
    parse("[OPTIONS]\nHALF_MINUTES = 10\nOTHER = 4\n[]\nSKIP_FE = 0\n");
    EXPECT_EQ(CONFIG_getint("OPTIONS/HALF_MINUTES"), 10);
    EXPECT_EQ(CONFIG_getint("SKIP_FE"), 0);
    CONFIG_parseargs(2, args, nullptr);
    EXPECT_EQ(CONFIG_getint("OPTIONS/HALF_MINUTES"), 3);
    EXPECT_EQ(CONFIG_getint("SKIP_FE"), 1);
    EXPECT_EQ(CONFIG_getint("OPTIONS/OTHER"), 4);
}

TEST_F(Config, LongTextsAreCut)
{
    std::string key(300, 'K');
    std::string value(2000, 'v');
    // The count is 3 because texts that are too long are cut, not rejected.
    EXPECT_EQ(parse(key + " = 1\nLONG = " + value + "\n[" + std::string(300, 'S') + "]\nk = 2\n", "pre"), 3);
    EXPECT_EQ(CONFIG_getint(("PRE/" + key.substr(0, 251)).c_str()), 1); // full name: 255 characters
    EXPECT_EQ(str("PRE/LONG"), value.substr(0, 1023));
    // The cut section already fills the name: 4 characters of "PRE/" plus 251 make 255. No room is
    // left for "/K", so the value lands under the section's name alone.
    EXPECT_EQ(CONFIG_getint(("PRE/" + std::string(251, 'S')).c_str()), 2);

    EXPECT_EQ(CONFIG_settext("LONGER", value.c_str()), 1);
    EXPECT_EQ(str("LONGER"), value.substr(0, 1023));
    // The part before the colon is cut to 255 characters by itself, and the overlong suffix does
    // not hinder the setting.
    EXPECT_EQ(CONFIG_settext((key + ":" + key).c_str(), "4"), 1);
    EXPECT_EQ(CONFIG_getint(key.substr(0, 255).c_str()), 4);

    std::string arg = "-" + key + "=5";
    const char *args[] = {arg.c_str()};
    // The dash is removed before the name is measured, so 255 characters of the key itself are
    // kept.
    CONFIG_parseargs(1, args, nullptr);
    EXPECT_EQ(CONFIG_getint(key.substr(0, 255).c_str()), 5);

    // Hook arguments: at most 255 characters reach the hook.
    ASSERT_TRUE(CONFIG_setfunction("FATFUNC", recordHook));
    EXPECT_EQ(CONFIG_settext("H", ("FATFUNC(" + std::string(400, 'a') + ")").c_str()), 1);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].second, std::string(255, 'a'));
}

TEST_F(Config, BlobsReuseTheirRoom)
{
    const unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(CONFIG_setblob("CURVE", eight, 8), 1);
    void *first = CONFIG_getblob("CURVE");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CONFIG_getbloblength("CURVE"), 8);
    EXPECT_EQ(std::memcmp(first, eight, 8), 0);
    EXPECT_EQ(CONFIG_gettype("CURVE"), CONFIG_TYPE_BLOB);

    // Four bytes fit into the room for eight, so the address stays the same. The room is then
    // remembered as four bytes, which is why the next eight must go elsewhere.
    ASSERT_EQ(CONFIG_setblob("CURVE", eight + 4, 4), 1);
    EXPECT_EQ(CONFIG_getblob("CURVE"), first);
    EXPECT_EQ(CONFIG_getbloblength("CURVE"), 4);
    EXPECT_EQ(std::memcmp(first, eight + 4, 4), 0);

    ASSERT_EQ(CONFIG_setblob("CURVE", eight, 8), 1); // the larger room is forgotten
    EXPECT_NE(CONFIG_getblob("CURVE"), first);
    EXPECT_EQ(std::memcmp(CONFIG_getblob("CURVE"), eight, 8), 0);

    EXPECT_EQ(CONFIG_getstring("CURVE"), nullptr);
    CONFIG_setint("I", 1);
    EXPECT_EQ(CONFIG_getblob("I"), nullptr);
    EXPECT_EQ(CONFIG_getblob("NONE"), nullptr);
    // A length without data is refused.
    EXPECT_EQ(CONFIG_setblob("BAD", nullptr, 4), 0);
}

TEST_F(Config, SetValueTakesOnlyWordsTheStoreHandedOut)
{
    // The value is passed as a raw 32-bit word, so a float goes in as its bit pattern and is not
    // converted.
    EXPECT_EQ(CONFIG_setvalue("V", CONFIG_TYPE_FLOAT, bitsOf(2.0f)), 1);
    EXPECT_EQ(CONFIG_getfloat("V"), 2.0f);
    // For strings and blobs the word is an offset from the start of the block. This one lies far
    // beyond the 73,728 bytes, offset 0 is the table, and the blob's offset was never handed out.
    // A refused call leaves the 2.0 in place.
    EXPECT_EQ(CONFIG_setvalue("V", CONFIG_TYPE_STRING, 0x7FFFFFF0u), 0);
    EXPECT_EQ(CONFIG_setvalue("V", CONFIG_TYPE_STRING, 0), 0); // the table, not a text
    EXPECT_EQ(CONFIG_setvalue("V", CONFIG_TYPE_BLOB, 0x10000u), 0);
    EXPECT_EQ(CONFIG_setvalue("V", CONFIG_TYPE_FUNCTION, 3), 0);
    EXPECT_EQ(CONFIG_getfloat("V"), 2.0f);

    // A word copied from an existing string variable is accepted.
    CONFIG_settext("S", "text");
    char *text = const_cast<char *>(CONFIG_getstring("S"));
    uint32_t word = (uint32_t)(reinterpret_cast<unsigned char *>(text) - g_block);
    EXPECT_EQ(CONFIG_setvalue("T", CONFIG_TYPE_STRING, word), 1);
    // T refers to the same text as S; no copy is made.
    EXPECT_EQ(CONFIG_getstring("T"), text);
}

TEST_F(Config, TheStartUpBlockHoldsItsVariables)
{
    // 57,320 bytes of arena behind a 1024-bucket table.
    for (int i = 0; i < 400; i++)
        ASSERT_EQ(CONFIG_setint(("OPTIONS/VARIABLE_" + std::to_string(i)).c_str(), i), 1) << i;
    for (int i = 0; i < 400; i++)
        ASSERT_EQ(CONFIG_getint(("OPTIONS/VARIABLE_" + std::to_string(i)).c_str()), i);
    CONFIG_shutdown();

    // A new store is needed for the measurement, since the 400 variables have already used part of
    // the arena. The table takes 24 + 1024 x 16 = 16,408 bytes, and 73,728 - 16,408 = 57,320
    // remain.
    ASSERT_EQ(CONFIG_init(400, g_block, sizeof g_block), 1);
    int taken = 0;
    while (CONFIG_alloc(4))
        taken += 4;
    EXPECT_EQ(taken, 57320 - 4); // the top stays strictly below the end
    // A request for 0 bytes moves nothing and still succeeds. One byte is refused, because the
    // last 4 bytes can never be given out.
    EXPECT_NE(CONFIG_alloc(0), nullptr);
    EXPECT_EQ(CONFIG_alloc(1), nullptr);
}

TEST_F(Config, FullTableRefusesNewVariables)
{
    // The limit is the 1024 buckets of the table, not the 400 entries asked for at init.
    for (int i = 0; i < 1024; i++)
        ASSERT_EQ(CONFIG_setint(("V" + std::to_string(i)).c_str(), i), 1) << i;
    EXPECT_EQ(CONFIG_setint("ONE_MORE", 1), 0);
    EXPECT_EQ(CONFIG_settext("ONE_MORE", "text"), 0);
    // The parser counts the setting it has read, even though the full store refused it. The count
    // therefore does not prove that a value was stored.
    EXPECT_EQ(parse("ONE_MORE = 2\n"), 1);
    EXPECT_EQ(CONFIG_exists("ONE_MORE"), 0);
    // Existing variables still change, also through a lower-case name.
    EXPECT_EQ(CONFIG_setint("V5", 50), 1);
    EXPECT_EQ(CONFIG_settext("v6", "a string"), 1);
    EXPECT_EQ(CONFIG_getint("V5"), 50);
    EXPECT_EQ(str("V6"), "a string");
    EXPECT_EQ(CONFIG_getint("V1023"), 1023);
}

// Settings from outside (the command line, the user's ini file) take at
// most a share of the store: a flood of them leaves room for the game's own
// keys, and changing a key that exists is always allowed.
TEST_F(Config, OutsideSettingsKeepToTheirShare)
{
    ASSERT_EQ(CONFIG_setint("GAME/TUNING", 7), 1);
    std::vector<std::string> args;
    for (int i = 0; i < 2000; i++)
        args.push_back("-USER_KEY_" + std::to_string(i) + "=" + std::to_string(i));
    args.push_back("-GAME/TUNING=8");
    std::vector<const char *> argv;
    for (const auto &a : args)
        argv.push_back(a.c_str());
    // The return value counts the arguments handled, including the many refused once the share was
    // used up. The last one still takes effect, because GAME/TUNING already exists.
    EXPECT_EQ(CONFIG_parseargs((int)argv.size(), argv.data(), nullptr), 2001);
    EXPECT_EQ(CONFIG_getint("USER_KEY_0"), 0);
    EXPECT_EQ(CONFIG_exists("USER_KEY_1999"), 0);
    EXPECT_EQ(CONFIG_getint("GAME/TUNING"), 8);
    // The user's ini file counts against the same share.
    CONFIG_setoutside(1);
    EXPECT_EQ(parse("[more]\nkey = 1\n"), 1);
    // The flag must be cleared again, or the game's own keys that follow would be held to the
    // outside share too.
    CONFIG_setoutside(0);
    EXPECT_EQ(CONFIG_exists("MORE/KEY"), 0);
    // The game's own keys still find room: as many as the rest of the store.
    for (int i = 0; i < 700; i++)
        ASSERT_EQ(CONFIG_setint(("GAME/KEY_" + std::to_string(i)).c_str(), i), 1) << i;
    // A flood of long values is held to the arena's share the same way.
    CONFIG_shutdown();
    // The store starts afresh so that the arena, not the number of variables, is what runs short:
    // 200 values of 1000 bytes are far more than its 57,320.
    ASSERT_EQ(CONFIG_init(400, g_block, sizeof g_block), 1);
    const std::string value(1000, 'v');
    for (int i = 0; i < 200; i++) {
        const std::string arg = "-LONG_" + std::to_string(i) + "=" + value;
        const char *one = arg.c_str();
        CONFIG_parseargs(1, &one, nullptr);
    }
    EXPECT_NE(CONFIG_getstring("LONG_0"), nullptr);
    EXPECT_EQ(CONFIG_getstring("LONG_199"), nullptr);
    // What is left is measured by taking it in pieces of 4 bytes. At least three quarters must
    // remain, 42,990 bytes less the 4 at the end that cannot be given out.
    int taken = 0;
    while (CONFIG_alloc(4))
        taken += 4;
    EXPECT_GE(taken, 57320 * 3 / 4 - 4);
}

TEST(ConfigStore, FullArenaRefusesAndKeepsWhatItHas)
{
    alignas(8) static unsigned char small[256]; // table 24 + 16 * 8, arena 104
    ASSERT_EQ(CONFIG_init(4, small, sizeof small), 1);
    std::string eighty(80, 'x');
    ASSERT_EQ(CONFIG_settext("S", eighty.c_str()), 1); // 8 + 4 + 84 = 96 bytes
    // Of the 104 bytes 96 are used. The top must stay below the end, so one piece of 4 is the most
    // that still fits, too little for a new variable even when its value is an integer.
    EXPECT_EQ(CONFIG_settext("T", "y"), 0);
    EXPECT_EQ(CONFIG_setint("T", 1), 0);
    EXPECT_EQ(CONFIG_exists("T"), 0);
    // The new text needs 91 bytes with its NUL and S has room for 84, so it would have to move.
    // When that fails the old text stays whole.
    EXPECT_EQ(CONFIG_settext("S", std::string(90, 'z').c_str()), 0); // no room to grow
    EXPECT_STREQ(CONFIG_getstring("S"), eighty.c_str());
    EXPECT_EQ(CONFIG_settext("S", "short"), 1); // fits in place
    EXPECT_STREQ(CONFIG_getstring("S"), "short");
    EXPECT_EQ(CONFIG_setint("S", 3), 1);
    EXPECT_EQ(CONFIG_alloc(8), nullptr);  // 96 + 8 would reach the end
    EXPECT_NE(CONFIG_alloc(4), nullptr);
    // The previous call raised the top to 100. One more byte is rounded up to 4 and would reach
    // 104, the end.
    EXPECT_EQ(CONFIG_alloc(1), nullptr);
    CONFIG_shutdown();

    // A block too small for its table is refused.
    EXPECT_EQ(CONFIG_init(400, small, sizeof small), 0);
    EXPECT_EQ(CONFIG_setint("A", 1), 0);
}

TEST(ConfigStore, NothingHappensBeforeInit)
{
    // Shutting down without a store is allowed, and it makes sure that none is left when the
    // checks begin.
    CONFIG_shutdown();
    EXPECT_EQ(CONFIG_setint("A", 1), 0);
    EXPECT_EQ(CONFIG_setfunction("F", recordHook), 0);
    EXPECT_EQ(CONFIG_setvalue("A", CONFIG_TYPE_INT, 1), 0);
    EXPECT_EQ(CONFIG_settext("A", "1"), 0);
    EXPECT_EQ(CONFIG_setblob("A", "ab", 2), 0);
    EXPECT_EQ(CONFIG_getint("A"), 0);
    EXPECT_EQ(CONFIG_getfloat("A"), 0.0f);
    EXPECT_EQ(CONFIG_getstring("A"), nullptr);
    EXPECT_EQ(CONFIG_exists("A"), 0);
    EXPECT_EQ(CONFIG_alloc(4), nullptr);
    const char *args[] = {"-A", "-B=2"};
    // Without a store the arguments are still counted, while the text parser returns 0 at once.
    EXPECT_EQ(CONFIG_parseargs(2, args, nullptr), 2);
    EXPECT_EQ(CONFIG_parsebuffer("A=1\n", 4, nullptr), 0);
    CONFIG_upper(nullptr);

    // A second init keeps the first store.
    ASSERT_EQ(CONFIG_init(400, g_block, sizeof g_block), 1);
    CONFIG_setint("KEEP", 1);
    alignas(8) static unsigned char other[4096];
    // The result is 1 although the new block is not taken into use, so success here means that a
    // store exists, not that it is this one. A single shutdown ends it despite the two inits.
    EXPECT_EQ(CONFIG_init(10, other, sizeof other), 1);
    EXPECT_EQ(CONFIG_getint("KEEP"), 1);
    CONFIG_shutdown();
    EXPECT_EQ(CONFIG_getint("KEEP"), 0);
}

TEST_F(Config, UnloadableOrSkippedFilesReadNothing)
{
    EXPECT_EQ(CONFIG_parsefile("no such file.ini", nullptr), 0);
    // With skipping on, the file is not read and the result is 0. The switch is put back so that
    // later file reads are not skipped.
    CONFIG_skipinifiles(1);
    EXPECT_EQ(CONFIG_parsefile("ai.ini", nullptr), 0);
    CONFIG_skipinifiles(0);
}

TEST(ConfigStore, UpperChangesOnlyLatinLowerCase)
{
    // An array is used because the text is changed in place. Byte 0xE9 lies above the ASCII
    // letters and must come through unchanged, while the x after it is still raised.
    char text[] = "abz/AZ_09:\xe9x";
    CONFIG_upper(text);
    EXPECT_STREQ(text, "ABZ/AZ_09:\xe9X");
}
