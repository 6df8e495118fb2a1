// Language text, keyboard maps, money and the 16-bit string helpers.
#include "data/text.h"

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbteam.h"

#include "builtdata.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A text file with the given strings; with ids, a remap table names them.
std::vector<uint8_t> locFile(const std::vector<std::u16string> &strings, const std::vector<uint16_t> &ids = {})
{
    // Builds a 24-byte header, the string section S and, if ids are given, a remap table. For "a"
    // and "bc", S starts at 24 and the texts at 48, behind a 16-byte section header and two 4-byte
    // offsets; the offsets are 24 and 28, and the remap table starts at 58.
    std::vector<uint8_t> out(24, 0);
    bytes::putLE16(out.data() + 14, 1);  // one header word before S
    bytes::putLE32(out.data() + 20, 24); // S
    const size_t s = out.size();
    out.resize(s + 16 + 4 * strings.size());
    bytes::putLE32(out.data() + s + 12, (uint32_t)strings.size());
    for (size_t i = 0; i < strings.size(); i++) {
        // String offsets count from S, not from the start of the file. The offset is taken from
        // the current size, so it has to be written before the characters are appended.
        bytes::putLE32(out.data() + s + 16 + 4 * i, (uint32_t)(out.size() - s));
        for (char16_t c : strings[i]) {
            out.push_back((uint8_t)c);
            out.push_back((uint8_t)(c >> 8));
        }
        out.push_back(0);
        out.push_back(0);
    }
    // Without ids the table offset in the header stays zero and a text id is the string's index.
    // With ids, each 4-byte entry pairs an id with an index, so the ids {100, 7000} lead to
    // strings 0 and 1.
    if (!ids.empty()) {
        const size_t r = out.size();
        bytes::putLE32(out.data() + 4, (uint32_t)r);
        bytes::putLE32(out.data() + 8, 1);
        out.resize(r + 16 + 4 * ids.size());
        bytes::putLE32(out.data() + r + 8, (uint32_t)ids.size());
        for (size_t i = 0; i < ids.size(); i++) {
            bytes::putLE16(out.data() + r + 16 + 4 * i, ids[i]);
            bytes::putLE16(out.data() + r + 18 + 4 * i, (uint16_t)i);
        }
    }
    return out;
}

std::vector<uint8_t> utf16(const std::u16string &s)
{
    std::vector<uint8_t> out;
    for (char16_t c : s) {
        out.push_back((uint8_t)c);
        out.push_back((uint8_t)(c >> 8));
    }
    return out;
}

// Files served to the text module by name.
std::map<std::string, std::vector<uint8_t>> g_files;

// Hands out a malloc copy, which fits std::free as the matching release hook and leaves `g_files`
// untouched whatever the text module does with the buffer. An unknown name gives null and leaves
// `size` unset.
void *load(const char *name, int, int *size)
{
    auto it = g_files.find(name);
    if (it == g_files.end())
        return nullptr;
    // The extra byte keeps the request above zero for an empty file, for which malloc might
    // otherwise return null and look like a missing file.
    void *p = std::malloc(it->second.size() + 1);
    std::memcpy(p, it->second.data(), it->second.size());
    *size = (int)it->second.size();
    return p;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_files.clear();
        TEXT_setFileHooks(load, std::free);
        TEXT_unloadLanguage();
    }
    void TearDown() override
    {
        // The language is unloaded while std::free is still installed, because its buffer came
        // from `load`.
        TEXT_unloadLanguage();
        TEXT_setFileHooks(nullptr, nullptr);
    }
};

// Turns a null pointer into a readable text, so a failed lookup fails the comparison instead of
// crashing in the string constructor.
std::u16string str(const char16_t *s) { return s ? std::u16string(s) : u"<null>"; }

} // namespace

TEST_F(TextTest, LookupBeforeAndAfterLoading)
{
    EXPECT_EQ(str(TEXT_get(5)), u"no data");
    EXPECT_EQ(TEXT_getLanguage(), -1);

    g_files["data\\cmn\\fe\\english.loc"] = locFile({u"zero", u"one", u"two"});
    TEXT_setLanguage(0);
    EXPECT_EQ(TEXT_getLanguage(), 0);
    EXPECT_EQ(str(TEXT_get(1)), u"one");
    EXPECT_EQ(str(TEXT_get(3)), u"id 3: NO TEXT") << "the id equal to the string count";
    EXPECT_EQ(str(TEXT_get(-1)), u"id -1: NO TEXT");

    // Language 1 shares the file name but is another language.
    g_files["data\\cmn\\fe\\english.loc"] = locFile({u"a", u"b"}, {100, 7000});
    // The same file name now serves other contents, so finding "b" under 7000 proves that the
    // language change loads the file again. Id 1 has no text although string 1 exists: with a
    // remap table, indices are no longer ids.
    TEXT_setLanguage(1);
    EXPECT_EQ(str(TEXT_get(7000)), u"b");
    EXPECT_EQ(str(TEXT_get(100)), u"a");
    EXPECT_EQ(str(TEXT_get(1)), u"id 1: NO TEXT") << "absent from the remap table";

    TEXT_setLanguage(2); // no french.loc
    // The language number changes even when its file is missing, and the texts of the previous
    // language are dropped rather than kept in use.
    EXPECT_EQ(TEXT_getLanguage(), 2);
    EXPECT_EQ(str(TEXT_get(100)), u"no data");
    EXPECT_EQ(std::string(TEXT_getLanguageCode(2)), "fre");
    EXPECT_EQ(std::string(TEXT_getLanguageCode(13)), "eng");
    EXPECT_EQ(std::string(TEXT_getLanguageCode(99)), "eng");
}

TEST_F(TextTest, DamagedTextFilesAreRefused)
{
    const std::vector<uint8_t> good = locFile({u"a", u"bc"}, {5, 9});
    const char *why = nullptr;
    ASSERT_EQ(TEXT_validateLoc(good.data(), good.size(), &why), 1);
    // Each call damages a fresh copy of the good file, so exactly one 32-bit field is wrong at a
    // time.
    auto with32 = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> d = good;
        bytes::putLE32(d.data() + at, v);
        return TEXT_validateLoc(d.data(), d.size(), &why);
    };
    EXPECT_EQ(with32(20, 0xFFFFFF00), 0) << "string section outside";
    EXPECT_EQ(with32(24 + 12, 1000), 0) << "string count";
    EXPECT_EQ(with32(24 + 16, 0x7FFFFFFF), 0) << "bad string offset";
    EXPECT_EQ(with32(24 + 16, 3), 0) << "offset into the header";
    EXPECT_EQ(with32(4, (uint32_t)good.size()), 0) << "remap table outside";
    // Forty bytes reach just to the end of the section header at 24 + 16, so the two string
    // offsets it announces are cut off.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 40);
    EXPECT_EQ(TEXT_validateLoc(cut.data(), cut.size(), &why), 0);
    std::vector<uint8_t> header(good.begin(), good.begin() + 10);
    EXPECT_EQ(TEXT_validateLoc(header.data(), header.size(), &why), 0);
    // A damaged file is not used: the texts answer "no data".
    std::vector<uint8_t> bad = good;
    bytes::putLE32(bad.data() + 24 + 16, 0x7FFFFFFF);
    g_files["data\\cmn\\fe\\english.loc"] = bad;
    TEXT_setLanguage(0);
    EXPECT_EQ(str(TEXT_get(5)), u"no data");
    // Random damage never reads outside the file (the sanitizer build checks).
    uint32_t seed = 99;
    // The generator starts from a fixed seed, so a failing round can be repeated. Each round
    // overwrites three bytes and cuts up to five from the end. A file that still passes
    // TEXT_validateLoc must be readable by TEXT_findString for ids 0 to 11, which include the two
    // mapped ones and ids that are absent.
    for (int round = 0; round < 3000; round++) {
        std::vector<uint8_t> d = good;
        for (int k = 0; k < 3; k++) {
            seed = seed * 1103515245u + 12345u;
            d[seed % d.size()] = (uint8_t)(seed >> 16);
        }
        d.resize(d.size() - (seed >> 8) % 6);
        if (TEXT_validateLoc(d.data(), d.size(), nullptr))
            TEXT_findString(d.data(), d.size(), (int)(seed % 12));
    }
}

TEST_F(TextTest, KeyboardMap)
{
    // A map line is a code, two tabs and a character. The input has a repeated code, a code above
    // 255, a line with a single tab and a line behind END, and the lines after the odd ones show
    // that parsing goes on until END.
    g_files["data\\feart\\engkdb.txt"] = utf16(u"65\t\tA\r\n66\t\tb\r\n65\t\tQ\r\n300\t\tX\r\n67\tC\r\nEND\r\n68\t\tD\r\n");
    TEXT_loadKeyMap(0);
    EXPECT_EQ(TEXT_mapKey(65), u'Q') << "a code listed twice keeps the later character";
    EXPECT_EQ(TEXT_mapKey(66), u'b');
    EXPECT_EQ(TEXT_mapKey(67), u'?') << "one tab is not a map line";
    EXPECT_EQ(TEXT_mapKey(68), u'?') << "nothing after END";
    EXPECT_EQ(TEXT_mapKey(13), 0);
    EXPECT_EQ(TEXT_mapKey(256), 0);
    // A map that ends in the middle of a line.
    const std::vector<uint8_t> cut = utf16(u"70\t\t");
    // The data has no terminator and stops where the character should be, so the parser must keep
    // to the given size. Code 70 stays unmapped.
    TEXT_parseKeyMap(cut.data(), cut.size());
    EXPECT_EQ(TEXT_mapKey(70), u'?');
}

TEST(TextMoney, ConvertsWithTheLanguageFactor)
{
    EXPECT_EQ(TEXT_convertMoney(1000, 2), 10172);
    EXPECT_EQ(TEXT_convertMoney(1000, 0), 1000);
    EXPECT_EQ(TEXT_convertMoney(1000, 13), 1000);
    EXPECT_EQ(TEXT_convertMoney(1000, -1), 1000);
    // Factors have 16 fractional bits. 3 × 0x19999 is 314571, or 4 × 65536 with 52427 left over;
    // that is at least 32768, so the result is 5.
    EXPECT_EQ(TEXT_convertMoney(3, 1), 5) << "3 × 0x19999 rounds up by bit 15";
    EXPECT_EQ(TEXT_convertMoney(-1000, 2), -10172);
}

TEST(TextStrings, RingWidenNarrowAndFixedCopies)
{
    char16_t *first = TEXT_widen("x");
    // Eight buffers are used in turn, so a widened text lasts for seven further calls. Code that
    // needs it longer has to copy it.
    for (int i = 0; i < 7; i++)
        EXPECT_NE(TEXT_widen("y"), first);
    EXPECT_EQ(TEXT_widen("z"), first) << "the ninth widen reuses the first buffer";

    std::string longText(1000, 'a');
    char16_t *w = TEXT_widen(longText.c_str());
    EXPECT_EQ(std::u16string(w).size(), 255u) << "bounded by the buffer";
    // Narrowing keeps the low byte of each character: 0x0169 becomes 0x69, which is "i".
    EXPECT_EQ(std::string(TEXT_narrow(u"h\u0169!")), "hi!");

    char16_t dst[8] = {u'a', 0};
    // The size 8 covers the whole destination with the terminator: one character is there already,
    // six are added and the last place holds the zero.
    TEXT_wcat(dst, u"bcdefghijk", 8);
    EXPECT_EQ(std::u16string(dst), u"abcdefg");

    char16_t field[4];
    // A null result says that the source ended within the field, and the rest is filled with
    // zeros. A longer source fills all four places without a terminator and returns the point
    // where copying stopped, so such a field must not be read as an ordinary string.
    EXPECT_EQ(TEXT_copyFixed(field, u"ab", 4), nullptr);
    EXPECT_EQ(field[1], u'b');
    EXPECT_EQ(field[2], 0);
    EXPECT_EQ(field[3], 0);
    const char16_t *src = u"abcdef";
    EXPECT_EQ(TEXT_copyFixed(field, src, 4), src + 4);
    EXPECT_EQ(field[3], u'd');
}

TEST(TextStrings, NetStringCoding)
{
    char16_t field[4] = {0x0041, 0x0042, 0, 0};
    // Characters with a zero high byte get 0x0F there, so 0x0041 travels as 0x0F41 and decoding
    // takes it away again. The terminator stays zero and ends the work.
    TEXT_encodeNetString(field, 4);
    EXPECT_EQ(field[0], 0x0F41);
    EXPECT_EQ(field[1], 0x0F42);
    EXPECT_EQ(field[2], 0);
    TEXT_decodeNetString(field, 4);
    EXPECT_EQ(field[0], 0x0041);
    EXPECT_EQ(field[1], 0x0042);

    char16_t wide[3] = {0x0141, 0x0043, 0};
    TEXT_encodeNetString(wide, 3);
    EXPECT_EQ(wide[0], 0x0141) << "a character with a high byte stays";
    EXPECT_EQ(wide[1], 0x0F43);
    // A full field without a terminator is bounded by n.
    char16_t full[2] = {u'a', u'b'};
    TEXT_encodeNetString(full, 2);
    EXPECT_EQ(full[1], 0x0F62);
}

TEST_F(TextTest, StartUpLoadsTheDatabaseFiles)
{
    // Without any file the start-up leaves empty tables and says why.
    DB_destroyHeap();
    DB_createHeap();
    TEXT_init(0);
    EXPECT_EQ(DB_table(DBT_TEAM)->count, 0);
    EXPECT_EQ(str(TEXT_get(1)), u"no data");
    EXPECT_EQ(TEXT_bindResetImages(), 0);
    TEXT_purge();
    DB_destroyHeap();
}

namespace {

// Gives the first index with this code. Several languages can share one, as index 13 also answers
// "eng", so the result is the lowest of them.
int languageOf(const char *code)
{
    for (int i = 0; i < TEXT_LANGUAGES; i++)
        if (!std::strcmp(TEXT_getLanguageCode(i), code))
            return i;
    return -1;
}

} // namespace

// A language change binds the other language's name file; a created team
// keeps its name and a renamed player his, and a reload of the database
// drops the user's records.
TEST_F(TextTest, ALanguageChangeKeepsTheUsersNames)
{
    TEXT_setFileHooks(builtFile, std::free);
    DB_destroyHeap();
    DB_createHeap();
    const int english = languageOf("eng"), german = languageOf("ger");
    ASSERT_GE(english, 0);
    ASSERT_GE(german, 0);
    TEXT_init(english);
    ASSERT_GT(DB_table(DBT_TEAM)->count, 0) << "the built database";
    TeamInfo t;
    ASSERT_EQ(DB_createTeam(&t, 0), 1);
    const uint32_t made = t.id;
    DB_copyName(t.name, u"Harbour Town", 22);
    ASSERT_EQ(DB_setTeam(&t, made), 1);
    PlayerInfo p;
    ASSERT_EQ(DB_getPlayer(&p, 1101), 1);
    // `fullName` holds the first name, one separating character and the second name, so the second
    // name starts at `firstNameLength` + 1. The new first name has three letters, and the length
    // must be set to match or the name would be split in the wrong place.
    const std::u16string second = std::u16string(p.fullName).substr(p.firstNameLength + 1);
    std::u16string renamed = u"Zed " + second;
    // The field is cleared first because the copy below brings no terminator, and a shorter name
    // would leave the end of the old one behind it.
    std::memset(p.fullName, 0, sizeof p.fullName);
    std::memcpy(p.fullName, renamed.c_str(), 2 * renamed.size());
    p.firstNameLength = 3;
    ASSERT_EQ(DB_setPlayer(&p, 1101), 1);

    TEXT_loadDbNames(german);
    EXPECT_EQ(TEXT_getNamesLanguage(), german);
    ASSERT_EQ(DB_getTeam(&t, made, 0), 1);
    EXPECT_EQ(std::u16string(t.name), u"Harbour Town");
    ASSERT_EQ(DB_getPlayer(&p, 1101), 1);
    EXPECT_EQ(std::u16string(p.fullName), renamed);
    EXPECT_EQ(DB_table(DBT_TEAM_NAME)->changedCount, 1);

    // Unlike the change of language, a reload starts again from the files: the created team and
    // the new player name both disappear.
    EXPECT_EQ(TEXT_reloadDatabase(), 1);
    EXPECT_EQ(DB_getTeam(nullptr, made, 0), 0) << "the created team is dropped";
    EXPECT_EQ(DB_table(DBT_TEAM)->changedCount, 0);
    ASSERT_EQ(DB_getPlayer(&p, 1101), 1);
    EXPECT_NE(std::u16string(p.fullName), renamed);
    TEXT_purge();
    DB_destroyHeap();
}

namespace {

TEST_F(TextTest, InfoFieldsAndTheCountField)
{
    std::vector<uint8_t> plain = locFile({u"a", u"bc", u"d"}), mapped = locFile({u"a", u"bc"}, {5, 9});
    // Field 2 is the number of strings and field 3 tells whether there is a remap table. Field 0
    // is the value TEXT_setcount can write. A file too short for its header or a field above 3
    // gives -1.
    EXPECT_EQ(TEXT_getinfo(plain.data(), plain.size(), 2), 3);
    EXPECT_EQ(TEXT_getinfo(plain.data(), plain.size(), 3), 0);
    EXPECT_EQ(TEXT_getinfo(mapped.data(), mapped.size(), 3), 1);
    EXPECT_EQ(TEXT_getinfo(plain.data(), plain.size(), 1), bytes::getLE16(plain.data() + 12));
    TEXT_setcount(plain.data(), plain.size(), 1, 77); // only status 0 writes
    EXPECT_NE(TEXT_getinfo(plain.data(), plain.size(), 0), 77);
    TEXT_setcount(plain.data(), plain.size(), 0, 77);
    EXPECT_EQ(TEXT_getinfo(plain.data(), plain.size(), 0), 77);
    EXPECT_EQ(TEXT_getinfo(plain.data(), 10, 0), -1);
    EXPECT_EQ(TEXT_getinfo(plain.data(), plain.size(), 4), -1);
}

} // namespace
