// BIG archives: lookups by name and index in both directory forms, and the
// checks that keep a damaged archive from being read outside its bytes.
#include "cmn/big.h"

#include "cmn/bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds small archives with the archive tool, reads them back into memory and runs the lookups on
// those bytes. pack() writes the members to files, calls the tool and returns the image through
// readFile(), and text() turns a lookup's result into a string for comparison. The later tests
// overwrite directory fields in such an image to see where the walk stops and which images are
// refused.
std::vector<uint8_t> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Packs members with the project's own archive writer.
std::vector<uint8_t> pack(const std::string &form, const std::vector<std::pair<std::string, std::string>> &members)
{
    // Test processes run side by side: every archive gets names of its own.
    static int serial = 0;
    std::string dir = ::testing::TempDir() + "big" + std::to_string(getpid()) + "_" + std::to_string(serial++) + "_";
    std::string cmd = std::string(KAVO_BUILD_DIR) + "/tools/bigpack --form " + form + " " + dir + "t.big";
    for (size_t i = 0; i < members.size(); i++) {
        std::string path = dir + "m" + std::to_string(i);
        // The temporary stream closes at the end of the statement, so the data is written out
        // before the tool runs.
        std::ofstream(path, std::ios::binary) << members[i].second;
        cmd += " " + members[i].first + "=" + path;
    }
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return readFile(dir + "t.big");
}

std::string text(void *p)
{
    // BIG_lastsize holds the size from the latest lookup, so p must come straight from one.
    return p ? std::string(static_cast<char *>(p), BIG_lastsize) : "<none>";
}

// The parameter is the form name handed to the archive tool; the lookup test runs once for either
// form.
class BigForms : public ::testing::TestWithParam<const char *> {};

TEST_P(BigForms, LookupsByNameAndIndex)
{
    auto img = pack(GetParam(), {{"ai.ini", "alpha"}, {"Cameras.INI", "bravo!"}, {"empty", ""}});
    ASSERT_TRUE(BIG_validate(img.data(), img.size()));
    EXPECT_EQ(BIG_identify(img.data()), std::string(GetParam()) == "bigf" ? BIG_FORM_BIGF : BIG_FORM_C0FB);
    EXPECT_EQ(BIG_count(img.data()), 3);
    // Names compare without regard to case.
    EXPECT_EQ(text(BIG_entrybyname(img.data(), "AI.INI")), "alpha");
    EXPECT_EQ(text(BIG_entrybyname(img.data(), "cameras.ini")), "bravo!");
    EXPECT_EQ(text(BIG_entrybyindex(img.data(), 0)), "alpha");
    EXPECT_EQ(text(BIG_entrybyindex(img.data(), 1)), "bravo!");
    EXPECT_EQ(BIG_entrybyindex(img.data(), 3), nullptr);
    EXPECT_EQ(BIG_lastsize, 0);
    EXPECT_EQ(BIG_entrybyname(img.data(), "missing"), nullptr);
    EXPECT_EQ(BIG_findbyname(img.data(), nullptr), nullptr);
    uint32_t off = 1, size = 1;
    // Without a name the index picks the entry. With one, as below, a valid index 0 doesn't help a
    // name that isn't there.
    EXPECT_STREQ(BIG_findentry(img.data(), nullptr, 1, &off, &size), "Cameras.INI");
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(BIG_findentry(img.data(), "nope", 0, &off, &size), nullptr);
    EXPECT_EQ(off, 0u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(BIG_entryoffset(img.data(), "ai.ini"), (uint32_t)BIG_headersize(img.data()));
    char name[16];
    EXPECT_STREQ(BIG_entryname(img.data(), 2, name, sizeof name), "empty");
    // The name takes 11 characters and its end, 12 bytes in all. 5 are too few, and the old text
    // in the buffer is cleared.
    EXPECT_EQ(BIG_entryname(img.data(), 1, name, 5), nullptr); // no room for the name
    EXPECT_STREQ(name, "");
    EXPECT_EQ(text(BIG_entrybynamesized(img.data(), img.size(), "Cameras.ini")), "bravo!");
}

INSTANTIATE_TEST_SUITE_P(Both, BigForms, ::testing::Values("bigf", "c0fb"));

TEST(Big, LocateManyRestoresTheList)
{
    auto img = pack("bigf", {{"a", "1"}, {"c", "33"}});
    // A writable array, not a literal: the call may change the text while it works, as long as it
    // puts it back.
    char list[] = "a,b,c";
    void *out[3] = {};
    void *last = BIG_locatemany(img.data(), list, out);
    EXPECT_STREQ(list, "a,b,c");
    ASSERT_NE(out[0], nullptr);
    EXPECT_EQ(*static_cast<char *>(out[0]), '1');
    // A missing name leaves a null in its own slot, so c stays in slot 2.
    EXPECT_EQ(out[1], nullptr);
    ASSERT_NE(out[2], nullptr);
    EXPECT_EQ(BIG_lastsize, 2);
    EXPECT_EQ(std::string(static_cast<char *>(out[2]), 2), "33");
    EXPECT_EQ(last, out[2]);
}

// A directory whose header size ends after two entries: lookups see two,
// the count field still says three.
TEST(Big, HeaderSizeBoundsTheWalk)
{
    auto img = pack("bigf", {{"one", "1"}, {"two", "2"}, {"three", "3"}});
    // 16 header bytes, then for each entry 8 bytes of offset and size plus a name of 3 letters and
    // its zero: 16 + 12 + 12 = 40.
    size_t afterTwo = 16 + (8 + 4) + (8 + 4);
    bytes::putBE32(&img[12], (uint32_t)afterTwo);
    EXPECT_EQ(BIG_count(img.data()), 3);
    EXPECT_NE(BIG_entrybyindex(img.data(), 1), nullptr);
    EXPECT_EQ(BIG_entrybyindex(img.data(), 2), nullptr);
    EXPECT_EQ(BIG_entrybyname(img.data(), "three"), nullptr);
}

TEST(Big, NotAnArchive)
{
    // The array is zero-filled to 32 bytes, so the calls without a size have a full 16-byte header
    // to read.
    uint8_t junk[32] = "not an archive at all";
    EXPECT_EQ(BIG_identify(junk), 0);
    EXPECT_EQ(BIG_count(junk), 0);
    EXPECT_EQ(BIG_headersize(junk), 0);
    EXPECT_EQ(BIG_entrybyindex(junk, 0), nullptr);
    EXPECT_FALSE(BIG_validate(junk, sizeof junk));
}

// Damaged archives are refused before anything is read outside them.
TEST(Big, DamagedArchivesAreRefused)
{
    auto good = pack("bigf", {{"member", "0123456789"}});
    ASSERT_TRUE(BIG_validate(good.data(), good.size()));
    struct Case {
        const char *what;
        // The directory size is at 12. The one entry has its offset at 16, its size at 20 and its
        // name at 24, so the zero after the 6 letters is at 30.
        void (*damage)(std::vector<uint8_t> &);
    } cases[] = {
        {"directory larger than the file", [](std::vector<uint8_t> &v) { bytes::putBE32(&v[12], 100000); }},
        {"directory smaller than its header", [](std::vector<uint8_t> &v) { bytes::putBE32(&v[12], 8); }},
        {"member beyond the end", [](std::vector<uint8_t> &v) { bytes::putBE32(&v[20], 1000); }},
        {"offset wraps around", [](std::vector<uint8_t> &v) { bytes::putBE32(&v[16], 0xFFFFFFF0u); }},
        {"name without its end", [](std::vector<uint8_t> &v) { v[16 + 8 + 6] = 'x'; }},
        {"file cut short", [](std::vector<uint8_t> &v) { v.resize(v.size() - 3); }},
        {"file shorter than a header", [](std::vector<uint8_t> &v) { v.resize(10); }},
    };
    for (const auto &c : cases) {
        // A fresh copy, so damage from one case doesn't carry over into the next.
        auto img = good;
        c.damage(img);
        EXPECT_FALSE(BIG_validate(img.data(), img.size())) << c.what;
        EXPECT_EQ(BIG_entrybynamesized(img.data(), img.size(), "member"), nullptr) << c.what;
        EXPECT_EQ(BIG_entrybyindexsized(img.data(), img.size(), 0), nullptr) << c.what;
    }
}

} // namespace
