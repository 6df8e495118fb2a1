// The user-file layer on the built data: the settings file written, shown
// whole and loaded back, damaged regions named and not applied, sections,
// saved games written safely, the replay list and the link file.
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "data/db.h"
#include "data/dbplayer.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/fescr.h"
#include "pc/userdir.h"
#include "shell/options.h"
#include "tournament/tm.h"
#include "tournament/tmsave.h"

#include "builtdata.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeAll(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), (std::streamsize)bytes.size());
}

class UserFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = testing::TempDir() + "feio-" + std::to_string(getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
        std::system(("rm -rf '" + dir + "'").c_str());
        mkdir(dir.c_str(), 0700);
        USERDIR_set(dir.c_str());
        TEXT_setFileHooks(builtFile, std::free);
        DB_destroyHeap();
        DB_createHeap();
        OPTIONS_init();
        OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
        FEIO_init();
        TM_initHeap();
        TEXT_init(0);
        ASSERT_GT(DB_table(DBT_TEAM)->count, 0) << "the built database";
        TM_buildRecordTeams();
        keepFriendly();
    }
    void TearDown() override
    {
        FEIO_purge();
        TEXT_purge();
        TM_purgeHeap();
        DB_destroyHeap();
        TEXT_setFileHooks(nullptr, nullptr);
        USERDIR_set(nullptr);
        std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string profile() const { return dir + "/KAVO02"; }

    // The user's edits: a created team, an older first player, a team choice.
    void edit()
    {
        TeamInfo t;
        ASSERT_EQ(DB_createTeam(&t, 0), 1);
        made = t.id;
        DB_copyName(t.name, u"Harbour Town", 22);
        ASSERT_EQ(DB_setTeam(&t, made), 1);
        PlayerInfo p;
        ASSERT_EQ(DB_getPlayer(&p, 1101), 1);
        p.age = 38;
        ASSERT_EQ(DB_setPlayer(&p, 1101), 1);
        MATCHSETUP_setTeam(0, 11);
        MATCHSETUP_setTeam(1, made);
        OPTIONS_setHalfLength(OPTIONS_getCurrent(), 3);
    }
    // Everything the user changed undone in memory.
    void forget()
    {
        ASSERT_EQ(TEXT_reloadDatabase(), 1);
        MATCHSETUP_setTeam(0, 1);
        MATCHSETUP_setTeam(1, 1);
        OPTIONS_setHalfLength(OPTIONS_getCurrent(), 0);
    }
    int load(int mask = FEIO_LOAD_ALL)
    {
        TEXT_bindResetImages();
        const int r = FEIO_loadSettings(nullptr, mask);
        TEXT_unbindResetImages();
        return r;
    }
    int age1101()
    {
        PlayerInfo p;
        return DB_getPlayer(&p, 1101) == 1 ? p.age : -1;
    }
    std::u16string teamName(uint32_t id)
    {
        TeamInfo t;
        return DB_getTeam(&t, id, 0) == 1 ? std::u16string(t.name) : u"<none>";
    }

    // A block the load can create its competition from (a friendly; no
    // context runs, so the block waits in the persistent area).
    static void keepFriendly()
    {
        uint8_t *save = TM_getSaveBlock();
        std::memset(save, 0, TMSAVE_BYTES);
        TMRequest r{};
        r.compType = 1;
        TM_packRequest(&r, save + TMSAVE_REQUEST);
        save[TMSAVE_TYPE] = 1;
    }

    std::string dir;
    uint32_t made = 0;
};

} // namespace

// A saved profile is 109,516 bytes in the user's directory; a load brings
// back the team choice, the options and the user's edits, and writes nothing.
TEST_F(UserFiles, TheProfileIsSavedWholeAndLoadedBack)
{
    edit();
    ASSERT_EQ(FEIO_saveProfile(nullptr, 0), FEIO_OK);
    EXPECT_EQ(FEIO_getStatus(), FEIO_OK);
    const std::vector<uint8_t> saved = readAll(profile());
    ASSERT_EQ(saved.size(), (size_t)FEIO_FILE_BYTES);
    EXPECT_EQ(bytes::getLE32(saved.data() + FEIO_AT_OPTIONS + 4), (uint32_t)FEIO_MAGIC);
    EXPECT_EQ(bytes::getLE16(saved.data() + FEIO_AT_STAMP), u'1') << "the date text starts 12/31/99";

    forget();
    ASSERT_NE(age1101(), 38);
    EXPECT_EQ(load(), FEIO_OK);
    EXPECT_EQ(MATCHSETUP_getTeam(0), 11u);
    EXPECT_EQ(MATCHSETUP_getTeam(1), made);
    EXPECT_EQ(OPTIONS_getHalfLength(OPTIONS_getCurrent()), 3);
    EXPECT_EQ(teamName(made), u"Harbour Town");
    EXPECT_EQ(age1101(), 38);
    EXPECT_EQ(FEIO_getProfileExists(), 1);
    EXPECT_EQ(readAll(profile()), saved) << "a load writes nothing";
}

// One byte in the zero tail of the player section: the section is damaged
// (-11), named and not applied; every other region is; the file stays as it
// was.
TEST_F(UserFiles, ADamagedSectionIsNamedAndTheOthersApply)
{
    edit();
    FEIO_saveProfile(nullptr, 0);
    std::vector<uint8_t> bytes = readAll(profile());
    const int end = FEIO_AT_DB_EDITS + FEIO_sectionOffset(0x008) + FEIO_sectionSize(0x008);
    bytes[end - 1] ^= 0x40;
    writeAll(profile(), bytes);

    forget();
    EXPECT_EQ(load(), FEIO_BAD_CHECKSUM);
    EXPECT_NE(age1101(), 38) << "the player section is not applied";
    EXPECT_EQ(teamName(made), u"Harbour Town") << "the team section is";
    EXPECT_EQ(MATCHSETUP_getTeam(1), made);
    EXPECT_EQ(readAll(profile()), bytes);
    EXPECT_EQ(FEIO_readDbSection(nullptr, 0x008), nullptr);
    EXPECT_EQ(FEIO_getStatus(), FEIO_BAD_CHECKSUM);
    uint8_t *team = FEIO_readDbSection(nullptr, 0x004);
    EXPECT_NE(team, nullptr);
    MEM_free(team);
}

// The header and options regions: never written (magic) leaves the result
// alone with status -7; a wrong checksum is not applied and gives -11.
TEST_F(UserFiles, HeaderAndOptionsChecks)
{
    edit();
    FEIO_saveProfile(nullptr, 0);
    const std::vector<uint8_t> good = readAll(profile());
    struct Case {
        const char *what;
        int mask;
        int at;       // byte changed
        int zeroFrom; // or a region zeroed (with zeroBytes)
        int zeroBytes;
        int result;
        int status;
    };
    const Case cases[] = {
        {"blank header", FEIO_LOAD_TEAMS, -1, FEIO_AT_HEADER, FEIO_HEADER_BYTES, FEIO_OK, FEIO_CANNOT_READ},
        {"header checksum", FEIO_LOAD_TEAMS, FEIO_AT_HEADER + 10, 0, 0, FEIO_BAD_CHECKSUM, FEIO_BAD_CHECKSUM},
        {"blank options", FEIO_LOAD_OPTIONS, -1, FEIO_AT_OPTIONS, FEIO_OPTIONS_BYTES, FEIO_OK, FEIO_CANNOT_READ},
        {"options checksum", FEIO_LOAD_OPTIONS, FEIO_AT_OPTIONS + 30, 0, 0, FEIO_BAD_CHECKSUM, FEIO_BAD_CHECKSUM},
        {"stamp checksum", FEIO_LOAD_OPTIONS, FEIO_AT_STAMP + 2, 0, 0, FEIO_BAD_CHECKSUM, FEIO_OK},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.at >= 0)
            bytes[c.at] ^= 1;
        else
            std::memset(bytes.data() + c.zeroFrom, 0, (size_t)c.zeroBytes);
        writeAll(profile(), bytes);
        MATCHSETUP_setTeam(0, 1);
        OPTIONS_setHalfLength(OPTIONS_getCurrent(), 0);
        EXPECT_EQ(load(c.mask), c.result) << c.what;
        EXPECT_EQ(FEIO_getStatus(), c.status) << c.what;
        if (c.mask == FEIO_LOAD_TEAMS)
            EXPECT_EQ(MATCHSETUP_getTeam(0), 1u) << c.what << ": not applied";
        else if (c.at != FEIO_AT_STAMP + 2)
            EXPECT_EQ(OPTIONS_getHalfLength(OPTIONS_getCurrent()), 0) << c.what << ": not applied";
        else
            EXPECT_EQ(OPTIONS_getHalfLength(OPTIONS_getCurrent()), 3) << "the options still apply";
    }
    std::remove(profile().c_str());
    EXPECT_EQ(load(), FEIO_CANNOT_READ) << "no file";
    EXPECT_EQ(FEIO_getProfileExists(), 0);
}

// A section never written resets its table: transfers empty, the teams as
// in the files; the names are kept. An unchanged table takes 12 bytes.
TEST_F(UserFiles, SectionsSnapshotsAndResets)
{
    int size = 0;
    uint8_t *snapshot = FEIO_serialiseDb(&size, 0x001);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(size, FEIO_SNAPSHOT_HEADER + 12);
    uint32_t sum = FEIO_SNAPSHOT_HEADER;
    for (int i = 0; i < FEIO_DB_SECTIONS; i++)
        sum += bytes::getLE32(snapshot + 20 + 4 * i);
    EXPECT_EQ(sum, bytes::getLE32(snapshot + 12));
    EXPECT_EQ(FEIO_applyDbSnapshot(snapshot, (size_t)size, 0), FEIO_OK) << "flags 0 change nothing";
    MEM_free(snapshot);

    edit();
    DbTable *tr = DB_table(DBT_TRANSFER);
    std::memset(DB_recordAt(tr, 0), 0, (size_t)tr->recordSize);
    bytes::putLE16(DB_recordAt(tr, 0), 1102);
    tr->count = 1;
    const int teamsBefore = DB_table(DBT_TEAM)->count;
    std::vector<uint8_t> area(FEIO_EDIT_AREA_BYTES, 0);
    TEXT_bindResetImages();
    EXPECT_EQ(FEIO_applyDbSections(0x080, area.data()), FEIO_BAD_DATA);
    EXPECT_EQ(teamName(made), u"Harbour Town") << "a name section never written keeps the names";
    EXPECT_EQ(FEIO_applyDbSections(0x001 | 0x004 | 0x008, area.data()), FEIO_BAD_DATA);
    TEXT_unbindResetImages();
    EXPECT_EQ(DB_table(DBT_TRANSFER)->count, 0);
    EXPECT_EQ(DB_getTeam(nullptr, made, 0), 0) << "the teams as in the files";
    EXPECT_EQ(DB_table(DBT_TEAM)->count, teamsBefore - 1);
    EXPECT_NE(age1101(), 38) << "the players as in the files";
}

// 300 pending transfers fit the transfer section; a 301st is refused; a
// table too large for its section is not written and keeps the old one.
TEST_F(UserFiles, TransfersFitTheirSection)
{
    DbTable *tr = DB_table(DBT_TRANSFER);
    ASSERT_GE(tr->capacity, 301);
    std::vector<uint8_t> area(FEIO_EDIT_AREA_BYTES, 0);
    auto fill = [&](int n) {
        DB_clearTable(tr);
        for (int i = 0; i < n; i++) {
            uint8_t *r = DB_recordAt(tr, i);
            std::memset(r, 0, (size_t)tr->recordSize);
            bytes::putLE16(r, (uint16_t)(1000 + i));
        }
        tr->count = n;
    };
    fill(300);
    EXPECT_GE(FEIO_snapshotDbSectionInto(area.data(), 0x001), 0);
    EXPECT_NE(DB_checkTransfer(1101, 11, 12, TRANSFER_NO_FEE), TRANSFER_OK) << "the 301st is refused";
    const std::vector<uint8_t> kept = area;
    fill(301);
    EXPECT_EQ(FEIO_snapshotDbSectionInto(area.data(), 0x001), FEIO_CANNOT_WRITE);
    EXPECT_EQ(area, kept) << "the old section stays";
    tr->count = 0;
}

// Erasing: with no saved game the file goes; with one it stays 109,516
// bytes, the directory kept and every other byte zero.
TEST_F(UserFiles, ErasingTheProfile)
{
    edit();
    FEIO_saveProfile(nullptr, 0);
    EXPECT_EQ(FEIO_saveProfile(nullptr, 1), FEIO_OK);
    EXPECT_EQ(access(profile().c_str(), F_OK), -1);
    EXPECT_EQ(FEIO_getProfileExists(), 0);

    FEIO_saveProfile(nullptr, 0);
    ASSERT_EQ(FEIO_saveGame(nullptr, 2, 0), FEIO_OK);
    EXPECT_EQ(FEIO_loadProfile(nullptr, 1), FEIO_OK);
    const std::vector<uint8_t> bytes = readAll(profile());
    ASSERT_EQ(bytes.size(), (size_t)FEIO_FILE_BYTES);
    EXPECT_EQ(bytes::getLE32(bytes.data() + 2 * FEIO_SLOT_BYTES + FEIO_SLOT_MAGIC), (uint32_t)FEIO_MAGIC);
    bool zero = true;
    for (size_t i = FEIO_SETTINGS_OFFSET; i < bytes.size(); i++)
        zero = zero && bytes[i] == 0;
    EXPECT_TRUE(zero);
    EXPECT_EQ(FEIO_getProfileExists(), 1);
    // The saved-game screen keeps the present slot's information part.
    const uint8_t *slot = FEIO_getSlot(2);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(std::memcmp(FESCR_load_getSlotInfoArea() + 2 * FEIO_SLOT_INFO_BYTES, slot + FEIO_SLOT_HOME,
                          FEIO_SLOT_INFO_BYTES),
              0);
}

// A saved game: 149,036 bytes, its slot present; a damaged game is refused
// with the user's database untouched; a save that fails leaves the first
// game loadable; a slot whose names change without their checksum is
// damaged at the next refresh.
TEST_F(UserFiles, SavedGamesAreWrittenSafely)
{
    edit();
    FEIO_saveProfile(nullptr, 0);
    ASSERT_EQ(FEIO_saveGame(nullptr, 3, 0), FEIO_OK);
    const std::string game = dir + "/game0003.01";
    std::vector<uint8_t> first = readAll(game);
    ASSERT_EQ(first.size(), (size_t)FEIO_GAME_BYTES);
    EXPECT_EQ(access((game + ".new").c_str(), F_OK), -1) << "no temporary file is left";
    FEIO_updateGameInfo(nullptr);
    EXPECT_EQ(FEIO_getGameInfo(3, nullptr), FEIO_OK);
    EXPECT_EQ(FEIO_getGameInfo(4, nullptr), FEIO_CANNOT_READ);

    // A damaged game: -2, and the database keeps the user's edits.
    std::vector<uint8_t> damaged = first;
    damaged[100] ^= 1;
    writeAll(game, damaged);
    EXPECT_EQ(FEIO_loadGame(nullptr, 3, 0), FEIO_BAD_DATA);
    EXPECT_EQ(teamName(made), u"Harbour Town");
    EXPECT_EQ(age1101(), 38);
    writeAll(game, first);

    // A second save that cannot be written: the first game still loads.
    PlayerInfo p;
    ASSERT_EQ(DB_getPlayer(&p, 1101), 1);
    p.age = 20;
    DB_setPlayer(&p, 1101);
    mkdir((game + ".new").c_str(), 0700);
    const int flags[3] = {FEIO_getProfileExists(), FEIO_getProfileSaved(), FEIO_getOptionsSaved()};
    EXPECT_EQ(FEIO_saveGame(nullptr, 3, 0), FEIO_CANNOT_WRITE);
    rmdir((game + ".new").c_str());
    EXPECT_EQ(FEIO_getProfileExists(), flags[0]) << "a failed save reports no success";
    EXPECT_EQ(FEIO_getProfileSaved(), flags[1]);
    EXPECT_EQ(FEIO_getOptionsSaved(), flags[2]);
    EXPECT_EQ(FEIO_getGameInfo(3, nullptr), FEIO_OK) << "the slot keeps the first game";
    EXPECT_EQ(readAll(game), first);
    EXPECT_EQ(FEIO_loadGame(nullptr, 3, 0), FEIO_OK);
    EXPECT_EQ(age1101(), 38) << "the first game's database";
    EXPECT_EQ(teamName(made), u"Harbour Town");

    // A save stopped before its rename is completed by the next load.
    ASSERT_EQ(FEIO_saveGame(nullptr, 3, 0), FEIO_OK);
    const std::vector<uint8_t> second = readAll(game);
    std::rename(game.c_str(), (game + ".new").c_str());
    writeAll(game, first);
    EXPECT_EQ(FEIO_loadGame(nullptr, 3, 0), FEIO_OK);
    EXPECT_EQ(readAll(game), second);

    // Names changed without the info checksum: damaged at the refresh.
    std::vector<uint8_t> bytes = readAll(profile());
    bytes[3 * FEIO_SLOT_BYTES + FEIO_SLOT_HOME] ^= 1;
    writeAll(profile(), bytes);
    FEIO_updateGameInfo(nullptr);
    EXPECT_EQ(FEIO_getGameInfo(3, nullptr), FEIO_BAD_CHECKSUM);
    EXPECT_EQ(FEIO_loadGame(nullptr, 3, 0), FEIO_CANNOT_READ);

    // Erasing a slot deletes its file and empties it in the file too.
    EXPECT_EQ(FEIO_saveGame(nullptr, 3, 1), FEIO_OK);
    EXPECT_EQ(access(game.c_str(), F_OK), -1);
    FEIO_updateGameInfo(nullptr);
    EXPECT_EQ(FEIO_getGameInfo(3, nullptr), FEIO_CANNOT_READ);
}

// A game whose competition could not be loaded back is never written; a
// game file whose competition is refused (its checksums right) loads as a
// failure and changes nothing: not the database, not the competition kept.
TEST_F(UserFiles, AGameThatCannotBeRestoredWholeIsNeitherWrittenNorLoaded)
{
    edit();
    FEIO_saveProfile(nullptr, 0);
    std::memset(TM_getSaveBlock(), 0, TMSAVE_BYTES); // no competition
    EXPECT_EQ(FEIO_saveGame(nullptr, 4, 0), FEIO_BAD_DATA);
    EXPECT_EQ(access((dir + "/game0004.01").c_str(), F_OK), -1) << "nothing written";
    FEIO_updateGameInfo(nullptr);
    EXPECT_EQ(FEIO_getGameInfo(4, nullptr), FEIO_CANNOT_READ);

    keepFriendly();
    ASSERT_EQ(FEIO_saveGame(nullptr, 3, 0), FEIO_OK);
    const std::string game = dir + "/game0003.01";
    std::vector<uint8_t> image = readAll(game);
    // Its type byte changed to one no competition has, both checksums right.
    image[TMSAVE_TYPE] = 59;
    writeAll(game, image);
    std::vector<uint8_t> slots = readAll(profile());
    uint8_t *slot = slots.data() + 3 * FEIO_SLOT_BYTES;
    const uint32_t length = bytes::getLE32(slot + FEIO_SLOT_TM_LENGTH) + bytes::getLE32(slot + FEIO_SLOT_SNAPSHOT_LENGTH);
    bytes::putLE32(slot + FEIO_SLOT_DATA_CRC, MEM_crc16(image.data(), (int)length));
    writeAll(profile(), slots);
    FEIO_updateGameInfo(nullptr);
    ASSERT_EQ(FEIO_getGameInfo(3, nullptr), FEIO_OK);

    PlayerInfo p;
    ASSERT_EQ(DB_getPlayer(&p, 1101), 1);
    p.age = 21;
    DB_setPlayer(&p, 1101);
    const std::vector<uint8_t> kept(TM_getSaveBlock(), TM_getSaveBlock() + TMSAVE_BYTES);
    EXPECT_EQ(FEIO_loadGame(nullptr, 3, 0), FEIO_BAD_DATA);
    EXPECT_EQ(age1101(), 21) << "the database as it was";
    EXPECT_EQ(teamName(made), u"Harbour Town");
    EXPECT_EQ(std::vector<uint8_t>(TM_getSaveBlock(), TM_getSaveBlock() + TMSAVE_BYTES), kept)
        << "the competition as it was";
}

// Competition labels: a group name and a blank, a text and a blank, a text.
TEST_F(UserFiles, CompetitionLabels)
{
    char16_t field[33] = {};
    FEIO_getCompetitionLabel(44, field);
    EXPECT_EQ(std::u16string(field), std::u16string(TEXT_get(7320)) + u" ");
    std::memset(field, 0, sizeof field);
    FEIO_getCompetitionLabel(21, field);
    EXPECT_EQ(std::u16string(field), std::u16string(TEXT_get(6101)));
    std::memset(field, 0, sizeof field);
    FEIO_getCompetitionLabel(5, field);
    GroupInfo g;
    const std::u16string group = (DB_getGroup(&g, 13) ? std::u16string(g.name) : u"") + u" ";
    EXPECT_EQ(std::u16string(field), group);
}

// The replay list: no highlight files, 99 missing; a file without the magic
// is missing, one with it is listed with its header.
TEST_F(UserFiles, TheReplayList)
{
    FEIO_loadReplayList();
    int missing = 0;
    for (int n = 0; n < FEIO_REPLAYS; n++)
        missing += FEIO_isReplayMissing(n);
    EXPECT_EQ(missing, 99);
    uint8_t header[FEIO_REPLAY_HEADER_BYTES];
    EXPECT_EQ(FEIO_getReplayInfo(5, header), FEIO_CANNOT_READ);

    std::vector<uint8_t> file(400, 0);
    file[0] = 'H';
    writeAll(dir + "/hilite04.sav", file);
    bytes::putLE32(file.data() + 112, FEIO_MAGIC);
    writeAll(dir + "/hilite05.sav", file);
    FEIO_loadReplayList();
    EXPECT_EQ(FEIO_isReplayMissing(4), 1);
    EXPECT_EQ(FEIO_isReplayMissing(5), 0);
    ASSERT_EQ(FEIO_getReplayInfo(5, header), FEIO_OK);
    EXPECT_EQ(header[0], 'H');
    EXPECT_EQ(FEIO_getReplayInfo(200, header), FEIO_CANNOT_READ);

    // Header texts no entry gives (a control character, the list's field
    // separator, half a surrogate pair) in the match text or the name: the
    // file is not listed. A name filling its field needs no zero; what
    // follows a text's zero is not read.
    struct Text {
        int at;
        char16_t c;
        bool listed;
    } texts[] = {{0, u'\n', false}, {68, u';', false}, {68 + 30, 0xD800, false}, {2, u'\x7F', false},
                 {68 + 30, u'\u00E9', true}, {66, u'\x7F', true}};
    for (const Text &t : texts) {
        SCOPED_TRACE(t.at);
        std::vector<uint8_t> h = file;
        for (int i = 0; i < 16; i++)
            bytes::putLE16(h.data() + 68 + 2 * i, u'N');
        bytes::putLE16(h.data() + t.at, t.c);
        writeAll(dir + "/hilite06.sav", h);
        FEIO_loadReplayList();
        EXPECT_EQ(FEIO_isReplayMissing(6), t.listed ? 0 : 1);
        EXPECT_EQ(FEIO_isReplayMissing(5), 0);
    }
    FEIO_purge();
    EXPECT_EQ(FEIO_getReplayInfo(5, header), FEIO_BAD_DATA);
}

// The link file: none leaves the trophy record and says -7; a record of
// 2,050 bytes replaces it; a shorter file is refused.
TEST_F(UserFiles, TheLinkFile)
{
    const TMRecord before = *TM_getRecord();
    FEIO_importLinkFile();
    EXPECT_EQ(FEIO_getStatus(), FEIO_CANNOT_READ);
    EXPECT_EQ(std::memcmp(&before, TM_getRecord(), sizeof before), 0);

    TMRecord rec{};
    rec.count = 2;
    rec.entries[0].team = 11;
    rec.entries[1].team = 12;
    rec.entries[1].trophies = 5;
    std::vector<uint8_t> image(FEIO_TM_RECORD_BYTES, 0);
    TM_packRecord(&rec, image.data());
    writeAll(dir + "/xqlink", std::vector<uint8_t>(image.begin(), image.begin() + 100));
    FEIO_importLinkFile();
    EXPECT_EQ(FEIO_getStatus(), FEIO_CANNOT_READ) << "too short";
    writeAll(dir + "/xqlink", image);
    FEIO_importLinkFile();
    EXPECT_EQ(FEIO_getStatus(), FEIO_OK);
    EXPECT_EQ(TM_getRecord()->count, 2);
    EXPECT_EQ(TM_getRecord()->entries[1].trophies, 5);
}
