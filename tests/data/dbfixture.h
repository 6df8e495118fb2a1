// Small database images made in memory, and a fixture with sized tables.
#pragma once

#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbimage.h"
#include "data/dbplayer.h"
#include "data/dbpool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dbtest {

// Builds database images byte by byte and binds them for the tests. mainImage and nameFile reserve
// a zeroed header, append each section on a 4-byte boundary and write the section's offset back
// into the header; poolImage makes the string pools that nameFile embeds. A player and his names
// are joined by position alone, so both images must list the players in the same order. DbFixture
// prepares the heap and the tables before a test, and bindPlayers then binds the main image
// followed by the name file.
inline void put32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back((uint8_t)(v >> (8 * i)));
}

inline void align4(std::vector<uint8_t> &out)
{
    // A size of 21 gets three zero bytes and becomes 24; a multiple of 4 stays as it is.
    while (out.size() & 3)
        out.push_back(0);
}

// A pool image holding the strings in order.
inline std::vector<uint8_t> poolImage(const std::vector<std::u16string> &strings, int unit = 40)
{
    // An upper estimate that leaves room for the pool's own bookkeeping per string; the unused
    // tail is cut off below.
    size_t bytes = DBPOOL_HEADER_SIZE + 16;
    for (const auto &s : strings)
        bytes += (size_t)unit + 4 + 2 * (s.size() + 1);
    std::vector<uint8_t> block(bytes, 0);
    DB_poolInit(block.data(), unit, (int)bytes);
    DB_poolReserve(block.data(), (int)strings.size());
    // Lengths are in bytes and include the terminator, so a three-letter string counts 8.
    for (const auto &s : strings)
        DB_poolAdd(block.data(), s.c_str(), (int)(2 * (s.size() + 1)));
    const uint32_t total = DB_poolField(block.data(), DBPOOL_DATA_END);
    // The limit is lowered to the used size before the block is cut, so that the pool never claims
    // more bytes than the image holds.
    DB_poolSetField(block.data(), DBPOOL_LIMIT, total);
    block.resize(total);
    return block;
}

// nameFile doesn't read the id: entry i names the player record at position i.
struct TinyPlayer {
    uint16_t id;
    std::u16string first;  // without the lead word
    std::u16string second;
    uint16_t linkFlags = 0;
};

inline std::vector<uint8_t> playerRecord(uint16_t id)
{
    std::vector<uint8_t> r(DB_PLAYER_REC_SIZE, 0);
    bytes::putLE16(r.data(), id);
    bytes::putLE32(r.data() + 16, 1); // image flag
    return r;
}

// Main image with groups, teams and players of the given ids (in that order).
inline std::vector<uint8_t> mainImage(const std::vector<uint16_t> &groups, const std::vector<uint16_t> &teams,
                                      const std::vector<uint16_t> &players)
{
    std::vector<uint8_t> out(DBIMAGE_HEADER_SIZE, 0);
    bytes::putLE32(out.data() + DBIMAGE_STAMP1, 0x11111111);
    bytes::putLE32(out.data() + DBIMAGE_STAMP2, 0x22222222);
    auto section = [&](int field, const std::vector<uint16_t> &ids, int size) {
        // Padding has to come before the offset is taken, or the header would point at the padding
        // and not at the count.
        align4(out);
        bytes::putLE32(out.data() + field, (uint32_t)out.size());
        put32(out, (uint32_t)ids.size());
        put32(out, 0);
        for (uint16_t id : ids) {
            std::vector<uint8_t> r(size, 0);
            bytes::putLE16(r.data(), id);
            // The record size tells the player section from the others; its records need more than
            // the id.
            if (size == DB_PLAYER_REC_SIZE)
                r = playerRecord(id);
            out.insert(out.end(), r.begin(), r.end());
        }
    };
    section(DBIMAGE_GROUPS, groups, DB_GROUP_REC_SIZE);
    section(DBIMAGE_TEAMS, teams, DB_TEAM_REC_SIZE);
    section(DBIMAGE_PLAYERS, players, DB_PLAYER_REC_SIZE);
    return out;
}

// Name file: group names, team-name entries and players' names, one link
// per player pointing at its own strings.
inline std::vector<uint8_t> nameFile(const std::vector<std::u16string> &groups,
                                     const std::vector<std::u16string> &teams, const std::vector<TinyPlayer> &players)
{
    std::vector<uint8_t> out(DBLANG_HEADER_SIZE, 0);
    bytes::putLE32(out.data() + DBLANG_STAMP1, 0x11111111);
    bytes::putLE32(out.data() + DBLANG_STAMP2, 0x22222222);
    std::vector<std::u16string> first, second;
    for (const auto &p : players) {
        // The lead word goes in front of each first name here, so tests give plain names.
        first.push_back(u"\x01" + p.first);
        second.push_back(p.second);
    }
    auto pool = [&](int field, const std::vector<std::u16string> &s) {
        align4(out);
        bytes::putLE32(out.data() + field, (uint32_t)out.size());
        std::vector<uint8_t> img = poolImage(s);
        out.insert(out.end(), img.begin(), img.end());
    };
    pool(DBLANG_GROUP_NAMES, groups);
    pool(DBLANG_TEAM_NAMES, teams);
    align4(out);
    bytes::putLE32(out.data() + DBLANG_LINKS, (uint32_t)out.size());
    put32(out, (uint32_t)players.size());
    for (size_t i = 0; i < players.size(); i++) {
        uint8_t link[6];
        bytes::putLE16(link, players[i].linkFlags);
        // Both pools are filled in player order, so link i holds the flags, then i for the first
        // name and i for the second.
        bytes::putLE16(link + 2, (uint16_t)i);
        bytes::putLE16(link + 4, (uint16_t)i);
        out.insert(out.end(), link, link + 6);
    }
    pool(DBLANG_FIRST_NAMES, first);
    pool(DBLANG_SECOND_NAMES, second);
    return out;
}

// Every test starts with a new heap and freshly sized tables.
class DbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The heap is global and may be left over from an earlier test. The pool sizes must be set
        // before DB_sizeTables, which allocates by them.
        DB_destroyHeap();
        DB_createHeap();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // a heap.
        ASSERT_TRUE(DB_heapReady());
        for (const char *pool : {"group name", "team name", "player first name", "player second name"})
            DB_setPoolBytes(pool, 8192);
        ASSERT_GT(DB_sizeTables(), 0);
    }
    void TearDown() override { DB_destroyHeap(); }

    // Binds a small database: players with the given names, teams 1..3 and group 1.
    void bindPlayers(const std::vector<TinyPlayer> &players)
    {
        // The ids keep the order of the list, which should ascend because the tables are searched
        // by ordered id.
        std::vector<uint16_t> ids;
        for (const auto &p : players)
            ids.push_back(p.id);
        main_ = mainImage({1}, {1, 2, 3}, ids);
        // 0xFFFF separates the short, normal and full name within one entry. The literals are
        // split after it because a hex escape takes in all hex digits that follow, and the A of
        // "Alpha" is one.
        names_ = nameFile({u"League"}, {u"AAA\xFFFF" u"Alpha\xFFFF" u"Alpha Town", u"BBB\xFFFF" u"Beta\xFFFF" u"Beta City",
                                        u"CCC\xFFFF" u"Gamma\xFFFF" u"Gamma Rovers"},
                          players);
        ASSERT_EQ(DB_bindImage(main_.data(), main_.size()), 1);
        ASSERT_EQ(DB_bindLangImage(names_.data(), names_.size()), 1);
    }

    // The images are members so that they live as long as the test and can be bound or reloaded
    // again.
    std::vector<uint8_t> main_, names_;
};

} // namespace dbtest
