// The image files: binding, their checks, and the demo database the build makes.
#include "dbfixture.h"

#include "data/text.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

using dbtest::DbFixture;

// Positions are zero-based and follow the image order, so position 1 is the second team and
// position 2 the third. The checks read back through the position accessors what binding put into
// the tables.
TEST_F(DbFixture, BindingCopiesTheSectionsAndNames)
{
    bindPlayers({{100, u"Ann", u"Ash", DBLINK_KNOWN_BY_FIRST}, {200, u"", u"Solo"}});
    EXPECT_EQ(DB_table(DBT_PLAYER)->count, 2);
    EXPECT_EQ(DB_table(DBT_PLAYER)->imageCount, 2);
    EXPECT_EQ(DB_table(DBT_TEAM)->count, 3);
    EXPECT_EQ(DB_table(DBT_GROUP)->stamp[0], 0x11111111u);
    EXPECT_EQ(DB_table(DBT_SORT_TEAM)->sourceTable, DB_table(DBT_TEAM));
    EXPECT_EQ(std::u16string(DB_groupNameAt(0)), u"League");
    EXPECT_EQ(std::u16string(DB_teamFullNameAt(1)), u"Beta City");
    char16_t buf[DB_TEAM_NAME_BUFFER];
    // The buffer packs three names behind a length: buf[0] counts the full name's characters (5 +
    // 1 + 6 = 12 for "Gamma Rovers"), then the names start at fixed units 1, 7 and 22, whatever
    // their lengths.
    ASSERT_EQ(DB_unpackTeamName(2, buf), 1);
    EXPECT_EQ(buf[0], 12);
    EXPECT_EQ(std::u16string(buf + 1), u"CCC");
    EXPECT_EQ(std::u16string(buf + 7), u"Gamma");
    EXPECT_EQ(std::u16string(buf + 22), u"Gamma Rovers");

    DbTable *links = DB_table(DBT_PLAYER_NAME_LINK);
    EXPECT_EQ(links->count, 2);
    // Tables that can grow get 664 spare slots on top of what the image holds, here 2 + 664 = 666.
    EXPECT_EQ(links->capacity, 2 + 664);
    // The spare slots must be marked empty. A step of 97 samples seven of them, from 2 to 584,
    // instead of testing all 664.
    for (int i = 2; i < links->capacity; i += 97)
        EXPECT_EQ(bytes::getLE16(DB_nameLinkAt(i)), DBLINK_EMPTY) << "slot " << i;
    EXPECT_EQ(DB_table(DBT_PLAYER_FIRST_NAME)->capacity, 2 + 664);
}

TEST_F(DbFixture, DamagedImagesAreRefusedWithoutChangingTheTables)
{
    bindPlayers({{100, u"Ann", u"Ash"}});
    std::vector<uint8_t> good = dbtest::mainImage({1, 2}, {5}, {7, 8});
    const char *why = nullptr;
    ASSERT_EQ(DB_validateImage(good.data(), good.size(), &why), 1);

    // One missing byte is enough for a refusal.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    EXPECT_EQ(DB_bindImage(truncated.data(), truncated.size()), 0);
    EXPECT_EQ(DB_validateImage(good.data(), 20, &why), 0);
    EXPECT_EQ(DB_table(DBT_PLAYER)->count, 1) << "the bound database is untouched";

    // Each call damages a fresh copy of the good image, so every case has exactly one wrong 32-bit
    // field.
    auto withField = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> d = good;
        bytes::putLE32(d.data() + at, v);
        return d;
    };
    // The header field holds the offset of the player section, whose first word is the record
    // count. The image has two players, so a count of 3 is already one too many.
    const uint32_t players = bytes::getLE32(good.data() + DBIMAGE_PLAYERS);
    for (auto bad : {withField(DBIMAGE_TEAMS, 0xFFFFFFF0), withField(players, 3), withField(players, 0xFFFFFFFF)}) {
        EXPECT_EQ(DB_bindImage(bad.data(), bad.size()), 0);
    }
    // More records than the table's built-in capacity.
    std::vector<uint16_t> many(DB_MAX_GROUPS + 1);
    // The ids rise from 1, which keeps the order check satisfied and leaves the count as the only
    // reason to refuse. Dropping one record afterwards lands exactly on the capacity, which is
    // accepted.
    for (size_t i = 0; i < many.size(); i++)
        many[i] = (uint16_t)(i + 1);
    std::vector<uint8_t> tooMany = dbtest::mainImage(many, {}, {});
    EXPECT_EQ(DB_validateImage(tooMany.data(), tooMany.size(), &why), 0);
    many.pop_back();
    std::vector<uint8_t> full = dbtest::mainImage(many, {}, {});
    EXPECT_EQ(DB_validateImage(full.data(), full.size(), &why), 1);
    // Ids out of order, or at the created-id bases.
    std::vector<uint8_t> unordered = dbtest::mainImage({2, 1}, {}, {});
    EXPECT_EQ(DB_validateImage(unordered.data(), unordered.size(), &why), 0);
    // The second list holds team ids. A lone 5000 is in order, so only its value can cause the
    // refusal.
    std::vector<uint8_t> created = dbtest::mainImage({}, {5000}, {});
    EXPECT_EQ(DB_validateImage(created.data(), created.size(), &why), 0);
}

TEST_F(DbFixture, DamagedNameFilesAreRefused)
{
    std::vector<uint8_t> good = dbtest::nameFile({u"G"}, {u"T"}, {{1, u"A", u"B"}, {2, u"C", u"D"}});
    const char *why = nullptr;
    ASSERT_EQ(DB_validateLangImage(good.data(), good.size(), &why), 1);
    std::vector<uint8_t> truncated(good.begin(), good.begin() + (long)good.size() / 2);
    EXPECT_EQ(DB_bindLangImage(truncated.data(), truncated.size()), 0);
    const uint32_t links = bytes::getLE32(good.data() + DBLANG_LINKS);
    std::vector<uint8_t> badIndex = good;
    // The sum skips the 4-byte count, the first 6-byte link, and the second link's flags and
    // first-name index. Index 9 lies beyond the names of two players.
    bytes::putLE16(badIndex.data() + links + 4 + 6 + 4, 9); // second link's second name
    EXPECT_EQ(DB_validateLangImage(badIndex.data(), badIndex.size(), &why), 0);
    std::vector<uint8_t> badCount = good;
    bytes::putLE32(badCount.data() + links, 9000);
    EXPECT_EQ(DB_validateLangImage(badCount.data(), badCount.size(), &why), 0);
    std::vector<uint8_t> oddPool = good;
    // Names are made of two-byte characters, so a pool at an odd offset has to be refused.
    bytes::putLE32(oddPool.data() + DBLANG_TEAM_NAMES, bytes::getLE32(good.data() + DBLANG_TEAM_NAMES) + 1);
    EXPECT_EQ(DB_validateLangImage(oddPool.data(), oddPool.size(), &why), 0);
    // The size reported for a pool is its own limit field. A file that fails its checks gives 0
    // instead.
    EXPECT_EQ(DB_poolImageSize(good.data(), good.size(), "team name"),
              DB_poolField(good.data() + bytes::getLE32(good.data() + DBLANG_TEAM_NAMES), DBPOOL_LIMIT));
    EXPECT_EQ(DB_poolImageSize(truncated.data(), truncated.size(), "team name"), 0u);
}

TEST(DbImage, FuzzedImagesNeverReadOutOfBounds)
{
    std::vector<uint8_t> main = dbtest::mainImage({1, 2}, {3, 4}, {5, 6, 7});
    std::vector<uint8_t> names = dbtest::nameFile({u"a", u"b"}, {u"c", u"d"}, {{5, u"e", u"f"}, {6, u"g", u"h"}, {7, u"i", u"j"}});
    // A fixed seed makes every run try the same damage, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition.
    uint32_t seed = 12345;
    auto next = [&]() { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 3000; round++) {
        // Both images start undamaged in each round and get at most four changed bytes, so many
        // rounds pass the first checks and reach the deeper ones.
        std::vector<uint8_t> m = main, n = names;
        for (int k = 0; k < 4; k++) {
            m[next() % m.size()] = (uint8_t)next();
            n[next() % n.size()] = (uint8_t)next();
        }
        // The main image is cut to any length from 0 to its full size; the + 1 makes the full size
        // possible. The name file loses 0 to 7 bytes, so its damage stays near the end.
        m.resize(next() % (m.size() + 1));
        n.resize(n.size() - next() % 8);
        // The sanitizer build turns any stray read into a failure.
        DB_validateImage(m.data(), m.size(), nullptr);
        // The verdict is ignored, since damaged bytes may still form a valid file. The null
        // argument also exercises a caller who doesn't want the reason.
        DB_validateLangImage(n.data(), n.size(), nullptr);
    }
}

namespace {

std::string g_dataDir = std::string(KAVO_BUILD_DIR) + "/data";

// The load hook hands over a malloc block, which is why std::free is installed as its partner. A
// missing file gives null and leaves the size unset.
void *loadFromBuild(const char *name, int, int *size)
{
    std::string rel = name;
    for (char &c : rel)
        if (c == '\\')
            c = '/';
    // g_dataDir already ends in the data directory, so the name's first five characters go:
    // "data/x.bin" becomes "x.bin". A name shorter than five characters would make substr throw.
    rel = rel.substr(5); // "data/"
    std::ifstream in(g_dataDir + "/" + rel, std::ios::binary);
    if (!in)
        return nullptr;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The extra byte keeps the request above zero, because malloc(0) may return null and an empty
    // file would then look like a missing one.
    void *block = std::malloc(bytes.size() + 1);
    std::memcpy(block, bytes.data(), bytes.size());
    *size = (int)bytes.size();
    return block;
}

} // namespace

// The demo database: every team has a full squad with every position
// covered, and the quick match's teams 11 and 1 are there.
TEST(DemoDatabase, EveryTeamHasAFullSquad)
{
    // The hooks must be in place before anything loads. Dropping and recreating the heap then
    // gives the test fresh tables, whatever ran before it.
    TEXT_setFileHooks(loadFromBuild, std::free);
    DB_destroyHeap();
    DB_createHeap();
    TEXT_init(0);
    DbTable *teams = DB_table(DBT_TEAM);
    ASSERT_GE(teams->count, 16);
    EXPECT_GE(DB_findRecord(teams, 11, nullptr), 0);
    EXPECT_GE(DB_findRecord(teams, 1, nullptr), 0);
    EXPECT_EQ(DB_table(DBT_PLAYER_NAME_LINK)->count, DB_table(DBT_PLAYER)->count);
    std::set<int> strengths;
    for (int t = 0; t < teams->count; t++) {
        const uint8_t *rec = DB_teamAt(t);
        const int id = bytes::getLE16(rec);
        // The squad size is the six-bit field in bits 8 to 13 of the word at offset 12.
        const int squad = (int)((bytes::getLE32(rec + 12) >> 8) & 63);
        EXPECT_GE(squad, 18) << "team " << id;
        EXPECT_LE(squad, 22) << "team " << id;
        int groups[4] = {}, starters = 0, sum = 0;
        for (int i = 0; i < squad; i++) {
            PlayerInfo p;
            // Squad entries start at offset 52 and take four bytes each: the player id in the
            // first two, and in the last a value that is below 32 for starters.
            ASSERT_EQ(DB_getPlayer(&p, bytes::getLE16(rec + 52 + 4 * i)), 1) << "team " << id;
            EXPECT_GT(DB_nameLength(p.fullName), 2);
            // attrF sorts players into four groups: 0, then 1 to 8, 9 to 25, and anything above. A
            // value of 8 counts in group 1 and 9 in group 2.
            groups[p.attrF == 0 ? 0 : p.attrF <= 8 ? 1 : p.attrF <= 25 ? 2 : 3]++;
            if (rec[52 + 4 * i + 3] < 32) {
                starters++;
                sum += p.skillSum;
            }
        }
        EXPECT_EQ(starters, 11) << "team " << id;
        // The first group needs two players, the other three need three each.
        for (int g = 0; g < 4; g++)
            EXPECT_GE(groups[g], g == 0 ? 2 : 3) << "team " << id << " position group " << g;
        // The set keeps distinct integer averages, so starter sums of 605 and 606 both count as
        // strength 55.
        strengths.insert(sum / 11);
    }
    EXPECT_GE(strengths.size(), 8u) << "teams differ in strength";
    EXPECT_EQ(std::u16string(TEXT_get(5845)), u"Goalkeeper");
    TEXT_purge();
    DB_destroyHeap();
    TEXT_setFileHooks(nullptr, nullptr);
}
