// Player records: packing, clamps, storing, names and creation.
#include "dbfixture.h"
#include "data/dbteam.h"

#include <cstring>

using dbtest::DbFixture;

namespace {

std::u16string full(const PlayerInfo &p) { return std::u16string(p.fullName); }

// Writes the name the way DB_getPlayer composes it: "Zed" and "Ash" become "Zed Ash" with a
// first-name length of 3. The buffer is cleared first because the copy leaves out the terminator,
// so the joined name must be shorter than the buffer.
void setFullName(PlayerInfo &p, const std::u16string &first, const std::u16string &second)
{
    // Without a first name there is no leading blank, and the length 0 says that the whole text is
    // the second name.
    std::u16string f = first.empty() ? second : first + u" " + second;
    std::memset(p.fullName, 0, sizeof p.fullName);
    std::memcpy(p.fullName, f.c_str(), 2 * f.size());
    p.firstNameLength = (uint16_t)first.size();
}

// Takes a position in the link table, not a player id. The flags are the link's first 16 bits.
int linkFlags(int position) { return bytes::getLE16(DB_nameLinkAt(position)); }

} // namespace

TEST(DbPlayerRecord, PackAndUnpackEveryField)
{
    // The scalar fields set here are all non-zero, while the record and the result start zeroed,
    // so a field lost in either direction reads back as 0.
    PlayerInfo in = {};
    in.id = 1234;
    in.value = 4321;
    in.nationality = 200;
    in.editState = 2;
    in.imageFlag = 1;
    in.heightCm = 201;
    in.weightKg = 99;
    in.skinTone = 3;
    in.attrA = 2;
    in.attrB = 29;
    in.hairColour = 5;
    in.attrC = 7;
    in.attrD = 31;
    in.attrE = 511;
    in.attrF = 27;
    in.attrG = 1;
    in.age = 47;
    // The skills run 0 to 6 and then 0 to 4; 6 is the highest value that storing a player keeps.
    for (int k = 0; k < 12; k++)
        in.skills[k] = (uint8_t)(k % 7);
    in.attrH = 40;
    in.attrI = 63;
    in.attrJ = 99;
    uint8_t rec[20] = {};
    DB_packPlayerRecord(rec, &in);
    PlayerInfo out = {};
    DB_unpackPlayerRecord(rec, &out);
    EXPECT_EQ(out.id, 1234);
    // The record holds the id once, and unpacking fills both members from it.
    EXPECT_EQ(out.idCopy, 1234);
    EXPECT_EQ(out.value, 4321u);
    EXPECT_EQ(out.nationality, 200);
    EXPECT_EQ(out.editState, 2);
    EXPECT_EQ(out.imageFlag, 1);
    EXPECT_EQ(out.heightCm, 201);
    EXPECT_EQ(out.weightKg, 99);
    EXPECT_EQ(out.skinTone, 3);
    EXPECT_EQ(out.attrA, 2);
    EXPECT_EQ(out.attrB, 29);
    EXPECT_EQ(out.hairColour, 5);
    EXPECT_EQ(out.attrC, 7);
    EXPECT_EQ(out.attrD, 31);
    EXPECT_EQ(out.attrE, 511);
    EXPECT_EQ(out.attrF, 27);
    EXPECT_EQ(out.attrG, 1);
    EXPECT_EQ(out.age, 47);
    EXPECT_EQ(std::memcmp(out.skills, in.skills, 12), 0);
    // The input leaves skillSum at 0, so this total comes from unpacking: 21 + 10 = 31.
    EXPECT_EQ(out.skillSum, 0 + 1 + 2 + 3 + 4 + 5 + 6 + 0 + 1 + 2 + 3 + 4);
    EXPECT_EQ(out.attrH, 40);
    EXPECT_EQ(out.attrI, 63);
    EXPECT_EQ(out.attrJ, 99);
    // The skill bit order of the third word: s1 in bits 2-4, s0 in bits 5-7.
    PlayerInfo one = {};
    one.skills[0] = 5;
    one.skills[1] = 3;
    uint8_t r2[20] = {};
    DB_packPlayerRecord(r2, &one);
    // The expected word is 12 + 160 = 172. Comparing all of it also shows that the zeroed fields
    // put no bits of their own here.
    EXPECT_EQ(bytes::getLE32(r2 + 12), (3u << 2) | (5u << 5));
    // An image player (state 0) has no shirt number of his own.
    in.editState = 0;
    DB_packPlayerRecord(rec, &in);
    DB_unpackPlayerRecord(rec, &out);
    EXPECT_EQ(out.attrJ, 0);
}

TEST_F(DbFixture, GetPlayerComposesTheName)
{
    bindPlayers({{10, u"Ann", u"Ash", DBLINK_KNOWN_BY_FIRST}, {20, u"", u"Solo"}});
    PlayerInfo p;
    ASSERT_EQ(DB_getPlayer(&p, 10), 1);
    EXPECT_EQ(full(p), u"Ann Ash");
    EXPECT_EQ(p.firstNameLength, 3);
    // The flag reads as 2 when set, so code must test for non-zero and not compare with 1.
    EXPECT_EQ(p.knownByFirstName, 2);
    EXPECT_EQ(p.nameTag, 1) << "the lead word of an image first name";
    ASSERT_EQ(DB_getPlayer(&p, 20), 1);
    EXPECT_EQ(full(p), u"Solo");
    EXPECT_EQ(p.firstNameLength, 0);
    EXPECT_EQ(DB_getPlayer(&p, 30), 0);
    // A null result pointer turns the call into an existence test; the reset test below uses it
    // that way.
    EXPECT_EQ(DB_getPlayer(nullptr, 20), 1);
    // The raw form always joins the names with a blank, so an empty first name leaves the blank in
    // front.
    ASSERT_EQ(DB_getPlayerRaw(&p, 20), 1);
    EXPECT_EQ(full(p), u" Solo") << "the editor's name keeps the blank";
    EXPECT_EQ(std::u16string(DB_playerSecondNameAt(0)), u"Ash");
}

TEST_F(DbFixture, StoringClampsTheFields)
{
    bindPlayers({{10, u"Ann", u"Ash"}});
    PlayerInfo p;
    ASSERT_EQ(DB_getPlayer(&p, 10), 1);
    // The loop variable is a reference, so this overwrites the player's skills with one more than
    // the highest value kept.
    for (uint8_t &s : p.skills)
        s = 7;
    // 255 is the top of the height field: its stored offset is 127 above the base of 128 and still
    // fits in seven bits.
    p.heightCm = 255;
    // The weight is not clamped but masked. With a base of 32 the offset is 160 - 32 = 128, whose
    // lower seven bits are 0, so 32 comes back.
    p.weightKg = 160;
    p.skinTone = 9;
    p.hairColour = 9;
    p.attrB = 40;
    p.attrC = 15;
    p.attrD = 200;
    p.age = 12;
    p.attrJ = 14;
    ASSERT_EQ(DB_setPlayer(&p, 10), 1);
    PlayerInfo back;
    ASSERT_EQ(DB_getPlayer(&back, 10), 1);
    for (int k = 0; k < 12; k++)
        EXPECT_EQ(back.skills[k], 6) << "skill " << k;
    EXPECT_EQ(back.heightCm, 255);
    EXPECT_EQ(back.weightKg, 32) << "160 kg keeps the lower 7 bits of its offset";
    EXPECT_EQ(back.skinTone, 3);
    EXPECT_EQ(back.hairColour, 5);
    EXPECT_EQ(back.attrB, 30);
    EXPECT_EQ(back.attrC, 8);
    // Here both happen: 200 is first limited to 147, and the five-bit field then keeps 147 - 128 =
    // 19.
    EXPECT_EQ(back.attrD, 147 & 31);
    EXPECT_EQ(back.age, 16);
    // Storing an image player moves him from state 0 to state 1 and clears his image flag. In that
    // state attrJ survives, unlike in state 0.
    EXPECT_EQ(back.editState, 1);
    EXPECT_EQ(back.imageFlag, 0);
    EXPECT_EQ(back.attrJ, 14);
    EXPECT_EQ(DB_setPlayer(&p, 99), 0);
}

TEST_F(DbFixture, StoringCountsFirstChangesOnceAndWithinTheCustomCapacity)
{
    std::vector<dbtest::TinyPlayer> players;
    // The 670 players leave some untouched after 664 changes, so the limit can be reached without
    // creating anyone.
    for (int i = 0; i < 670; i++)
        players.push_back({(uint16_t)(i + 1), u"F", u"S"});
    bindPlayers(players);
    DbTable *t = DB_table(DBT_PLAYER);
    PlayerInfo p;
    ASSERT_EQ(DB_getPlayer(&p, 1), 1);
    ASSERT_EQ(DB_setPlayer(&p, 1), 1);
    // The second store finds the player already marked as changed and must not count him again.
    ASSERT_EQ(DB_setPlayer(&p, 1), 1);
    EXPECT_EQ(t->changedCount, 1);
    EXPECT_EQ(linkFlags(0), 0) << "an unchanged full name leaves the link alone";
    // Player 1 is already counted, so ids 2 to 664 add 663 and bring the count to exactly 664.
    for (int id = 2; id <= 664; id++) {
        ASSERT_EQ(DB_getPlayer(&p, (uint32_t)id), 1);
        ASSERT_EQ(DB_setPlayer(&p, (uint32_t)id), 1) << id;
    }
    EXPECT_EQ(t->changedCount, 664);
    ASSERT_EQ(DB_getPlayer(&p, 665), 1);
    EXPECT_EQ(DB_setPlayer(&p, 665), 0) << "the 665th first change";
    ASSERT_EQ(DB_getPlayer(&p, 664), 1);
    EXPECT_EQ(DB_setPlayer(&p, 664), 1) << "a player already changed may change again";
}

TEST_F(DbFixture, RenamedPlayersShareCustomStrings)
{
    bindPlayers({{10, u"Ann", u"Ash"}, {20, u"Bo", u"Birch"}, {30, u"Cy", u"Cole"}});
    DbTable *first = DB_table(DBT_PLAYER_FIRST_NAME);
    // Custom names are added behind the image names, so this count is also the index of the first
    // custom string.
    const int imageFirst = first->count;
    PlayerInfo p;
    for (uint32_t id : {10u, 20u}) {
        ASSERT_EQ(DB_getPlayer(&p, id), 1);
        // Each player keeps his own second name, so only the first names need a custom string.
        setFullName(p, u"Zed", id == 10 ? u"Ash" : u"Birch");
        ASSERT_EQ(DB_setPlayer(&p, id), 1);
    }
    EXPECT_EQ(first->count, imageFirst + 1) << "one shared string";
    EXPECT_EQ(first->changedCount, 1);
    // The two bytes after the flags hold the first-name index. Equal indexes mean that both links
    // point to one string.
    EXPECT_EQ(bytes::getLE16(DB_nameLinkAt(0) + 2), bytes::getLE16(DB_nameLinkAt(1) + 2));
    // The mask compares bits 4 to 11 as a whole, so any further flag set in that range fails the
    // test.
    EXPECT_EQ(linkFlags(0) & 0x0FF0, DBLINK_USER | DBLINK_WRITTEN | DBLINK_OWNS_FIRST);
    EXPECT_EQ(linkFlags(1) & DBLINK_OWNS_FIRST, DBLINK_OWNS_FIRST);
    EXPECT_EQ(linkFlags(0) & DBLINK_OWNS_SECOND, 0) << "the image second name is borrowed, not owned";
    ASSERT_EQ(DB_getPlayer(&p, 20), 1);
    EXPECT_EQ(full(p), u"Zed Birch");
    EXPECT_EQ(p.nameTag, u'Z') << "a name this program wrote has no lead word";

    // Renaming one keeps the shared string for the other.
    ASSERT_EQ(DB_setPlayerName(10, u"Yan", u"Ash"), 1);
    ASSERT_EQ(DB_getPlayer(&p, 20), 1);
    EXPECT_EQ(full(p), u"Zed Birch");
    EXPECT_EQ(first->count, imageFirst + 2);
    // Renaming the other too releases "Zed"; "Yan" moves down into its index
    // and the new "Bo" is a custom string (image first names carry a lead word).
    ASSERT_EQ(DB_setPlayerName(20, u"Bo", u"Birch"), 1);
    // One string leaves and one arrives, so the count is unchanged: "Zed" out, "Bo" in.
    EXPECT_EQ(first->count, imageFirst + 2);
    EXPECT_EQ(std::u16string(DB_poolGet(first->records, imageFirst)), u"Yan");
    ASSERT_EQ(DB_getPlayer(&p, 20), 1);
    EXPECT_EQ(full(p), u"Bo Birch");
    // "Yan" moved from index imageFirst + 1 to imageFirst, so this name is right only if player
    // 10's link was renumbered with it.
    ASSERT_EQ(DB_getPlayer(&p, 10), 1);
    EXPECT_EQ(full(p), u"Yan Ash");
    ASSERT_EQ(DB_getPlayer(&p, 30), 1);
    EXPECT_EQ(full(p), u"Cy Cole");
    // The count is of links, not of renames: players 10 and 20 were renamed twice each and count
    // once each.
    EXPECT_EQ(DB_table(DBT_PLAYER_NAME_LINK)->changedCount, 2);
}

TEST_F(DbFixture, CreatingPlayersTakesTheNextFreeId)
{
    bindPlayers({{10, u"Ann", u"Ash"}});
    PlayerInfo p;
    // An id of 0 asks for the next free one, and the first created player gets 55000.
    ASSERT_EQ(DB_createPlayer(&p, 0), 1);
    EXPECT_EQ(p.id, 55000);
    EXPECT_EQ(p.editState, 2);
    // Explicit ids may arrive out of order. Once 55000 to 55002 are taken, the next automatic id
    // is 55003.
    ASSERT_EQ(DB_createPlayer(&p, 55002), 1);
    ASSERT_EQ(DB_createPlayer(&p, 55001), 1);
    EXPECT_EQ(DB_createPlayer(&p, 55001), 0) << "a taken id";
    ASSERT_EQ(DB_createPlayer(&p, 0), 1);
    EXPECT_EQ(p.id, 55003);
    ASSERT_EQ(DB_getPlayer(&p, 55003), 1);
    EXPECT_EQ(full(p), u"none none");
    // These are the lowest values the fields can express: the stored offsets are 0, so only the
    // bases 128, 32 and 16 remain.
    EXPECT_EQ(p.heightCm, 128);
    EXPECT_EQ(p.weightKg, 32);
    EXPECT_EQ(p.age, 16);
    EXPECT_EQ(DB_table(DBT_PLAYER)->changedCount, 4);
    // Links are matched to players by position, so each created player needs a link inserted at
    // the same place.
    EXPECT_EQ(DB_table(DBT_PLAYER_NAME_LINK)->count, DB_table(DBT_PLAYER)->count);
    EXPECT_EQ(DB_table(DBT_PLAYER_FIRST_NAME)->changedCount, 1) << "\"none\" is shared";
    // The image player keeps his names after the links moved.
    ASSERT_EQ(DB_getPlayer(&p, 10), 1);
    EXPECT_EQ(full(p), u"Ann Ash");
    EXPECT_EQ(DB_listUserPlayers(), 4);
}

TEST_F(DbFixture, PlayerListsSortByNameAndValue)
{
    // The names separate alphabetical order from character-code order. By code the ids would come
    // out as 1, 4, 5, 2, 3; the expected order ignores case, puts É with E, and Ø after Z.
    bindPlayers({{1, u"A", u"Ebert"}, {2, u"B", u"\u00C9mile"}, {3, u"C", u"\u00D8ster"}, {4, u"D", u"Zed"},
                 {5, u"E", u"adams"}});
    const uint16_t values[] = {50, 10, 40, 30, 20};
    // The value is the 16-bit field at offset 2. Ids run from 1 to 5, so position i holds player i
    // + 1.
    for (int i = 0; i < 5; i++)
        bytes::putLE16(DB_playerAt(i) + 2, values[i]);
    DbTable *list = DB_table(DBT_SORT_PLAYER);
    list->count = 0;
    // The list is filled by hand in a mixed order, so a sort that did nothing would fail. Its
    // entries are keys that combine 7 with the player id, and the id has to be taken out again
    // before comparing.
    for (uint32_t id : {4u, 3u, 2u, 1u, 5u})
        DB_listAppend(list, DB_makeStatsKey(7, id));
    DB_sortPlayerList(0);
    std::vector<uint32_t> order;
    for (int i = 0; i < list->count; i++)
        order.push_back(DB_keyPlayerId(DB_listAt(list, i)));
    EXPECT_EQ(order, (std::vector<uint32_t>{5, 1, 2, 4, 3}));
    DB_sortPlayerList(4);
    EXPECT_EQ(DB_keyPlayerId(DB_listAt(list, 0)), 1u) << "most valuable first";
    EXPECT_EQ(DB_keyPlayerId(DB_listAt(list, 4)), 2u);
    // This criterion also switches the list's source table to the statistics. None are bound, so a
    // missing record must sort as 0 and not fail.
    DB_sortPlayerList(3);
    EXPECT_EQ(list->sourceTable, DB_table(DBT_PLAYER_STATS));
    EXPECT_EQ(DB_sortKey(list->sourceTable, DB_listAt(list, 0), 3), 0) << "no statistics: key 0";
}

TEST_F(DbFixture, FreePlayersAndThePlayerTeams)
{
    bindPlayers({{10, u"Ann", u"Ash"}});
    PlayerInfo p;
    uint32_t ids[3];
    for (uint32_t &id : ids) {
        ASSERT_EQ(DB_createPlayer(&p, 0), 1);
        id = p.id;
    }
    // Team 2 (position 1) has players 10 and ids[0] in its squad.
    uint8_t *team = DB_teamAt(1);
    // Squad entries are four bytes apart from offset 52, and the size sits in bits 8 to 13 of the
    // word at offset 12, hence 2 << 8. Only entries within that size count as squad members.
    bytes::putLE16(team + 52, 10);
    bytes::putLE16(team + 56, (uint16_t)ids[0]);
    bytes::putLE32(team + 12, 2u << 8);
    // ids[1] transfers from nowhere into team 3 (position 2).
    DbTable *transfers = DB_table(DBT_TRANSFER);
    int at = DB_insertRecord(transfers, ids[1]);
    ASSERT_GE(at, 0);
    uint8_t *r = DB_recordAt(transfers, at);
    bytes::putLE16(r, (uint16_t)ids[1]);
    // Teams are named in a transfer by position, not by id, with 0x7FFF for none. The target 2
    // therefore means team 3.
    bytes::putLE16(r + 4, 0x7FFF);
    bytes::putLE16(r + 6, 2);

    ASSERT_EQ(DB_listFreePlayers(), 1) << "a squad player and a transfer target are not free";
    EXPECT_EQ(DB_listAt(DB_table(DBT_SORT_PLAYER), 0), ids[2]);

    DbTable *teams = DB_table(DBT_SORT_TEAM);
    ASSERT_EQ(DB_listPlayerTeams(10), 1);
    EXPECT_EQ(DB_listAt(teams, 0), 2u);
    ASSERT_EQ(DB_listPlayerTeams(ids[1]), 1);
    EXPECT_EQ(DB_listAt(teams, 0), 3u);
    // The pointer into the transfer table is still good because no record was inserted or deleted
    // since it was taken.
    bytes::putLE16(r + 6, 0x7FFF);
    ASSERT_EQ(DB_listPlayerTeams(ids[1]), 1);
    EXPECT_EQ(DB_listAt(teams, 0), 0u) << "a transfer to nowhere lists 0";
    EXPECT_EQ(DB_listPlayerTeams(ids[2]), 0);
}

TEST_F(DbFixture, ResettingAPlayerBringsBackTheImageOrDeletesTheCreated)
{
    bindPlayers({{10, u"Ann", u"Ash", DBLINK_KNOWN_BY_FIRST}, {20, u"Bo", u"Birch"}});
    // The reset tables give access to the image's own records and names, which the working tables
    // lose once a player is stored.
    ASSERT_EQ(DB_bindResetTables(main_.data(), main_.size(), names_.data(), names_.size()), 1);
    DbTable *players = DB_table(DBT_PLAYER), *links = DB_table(DBT_PLAYER_NAME_LINK);
    DbTable *first = DB_table(DBT_PLAYER_FIRST_NAME);
    const int imageFirst = first->count;
    PlayerInfo image, p;
    // Keeps the untouched player, so that the reset can be compared field by field with what the
    // image gave.
    ASSERT_EQ(DB_getPlayer(&image, 10), 1);

    // Unchanged and absent players: nothing to reset.
    EXPECT_EQ(DB_resetPlayer(10), 0);
    EXPECT_EQ(DB_resetPlayer(99), 0);

    // A modified player gets his record, his image names (the first name
    // with its lead word) and his image link flags back.
    p = image;
    p.age = 33;
    p.skills[3] = 1;
    // Changing both names makes the reset restore and release a first and a second name.
    setFullName(p, u"Zed", u"Quill");
    ASSERT_EQ(DB_setPlayer(&p, 10), 1);
    ASSERT_EQ(DB_getPlayer(&p, 10), 1);
    ASSERT_EQ(full(p), u"Zed Quill");
    ASSERT_EQ(p.editState, 1);
    ASSERT_EQ(links->changedCount, 1);
    EXPECT_EQ(DB_resetPlayer(10), 1);
    ASSERT_EQ(DB_getPlayer(&p, 10), 1);
    EXPECT_EQ(p.editState, 0);
    EXPECT_EQ(p.imageFlag, 1);
    EXPECT_EQ(p.age, image.age);
    EXPECT_EQ(p.skills[3], image.skills[3]);
    EXPECT_EQ(full(p), u"Ann Ash");
    EXPECT_EQ(p.nameTag, 1) << "the lead word is back";
    EXPECT_EQ(p.knownByFirstName, 2);
    EXPECT_EQ(linkFlags(0), DBLINK_KNOWN_BY_FIRST) << "the image link's flags";
    // The reset also takes the player out of the change counts, which frees his place under the
    // limit of 664.
    EXPECT_EQ(players->changedCount, 0);
    EXPECT_EQ(links->changedCount, 0);
    EXPECT_EQ(first->count, imageFirst) << "the custom names are released";
    EXPECT_EQ(DB_resetPlayer(10), 0) << "nothing left to reset";

    // A created player is deleted with his link, and leaves the squads.
    ASSERT_EQ(DB_createPlayer(&p, 0), 1);
    const uint32_t made = p.id;
    uint8_t *team = DB_teamAt(1);
    bytes::putLE16(team + 52, (uint16_t)made);
    bytes::putLE32(team + 12, 1u << 8);
    // The squad was written straight into the record, so the team has to be marked as edited by
    // hand as well.
    DB_setEditState(DBT_TEAM, team, 2);
    ASSERT_EQ(DB_listPlayerTeams(made), 1);
    EXPECT_EQ(DB_resetPlayer(made), 1);
    // Unlike an image player, a created one has nothing to go back to, so a successful reset means
    // that his id is gone.
    EXPECT_EQ(DB_getPlayer(nullptr, made), 0);
    EXPECT_EQ(links->count, players->count);
    EXPECT_EQ(players->changedCount, 0);
    EXPECT_EQ(DB_listPlayerTeams(made), 0) << "he left the squad";
    ASSERT_EQ(DB_getPlayer(&p, 20), 1);
    EXPECT_EQ(full(p), u"Bo Birch") << "the links of the others did not move";
    DB_unbindResetTables();
}
