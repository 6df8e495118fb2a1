// userfile: writes, shows and loads the user's settings file and saved games
// the way the game does, on the built data of a game folder.
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/db.h"
#include "data/dbstats.h"
#include "data/dbdelta.h"
#include "data/dbplayer.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "pc/userdir.h"
#include "shell/options.h"
#include "tools/common/tooldata.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmscript.h"
#include "tournament/tmstate.h"
#include "tools/common/toolfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The stream is a parameter because main prints this on stdout when help was asked for, with exit
// status 0, and on stderr for bad arguments, with exit status 2.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: userfile save DIR        start the game's data in DIR, make a team, edit a player,\n"
                 "                                choose teams and save the settings file DIR/user/KAVO02\n"
                 "       userfile show FILE       list the regions of a settings file: offset, size, ok, blank\n"
                 "                                or damaged and why; the team choice, language, half length,\n"
                 "                                fatigue, each database section (its created players and\n"
                 "                                transfers) and the 20 saved-game slots\n"
                 "       userfile load DIR        load DIR/user/KAVO02 as the game does at start-up and say\n"
                 "                                what was applied\n"
                 "       userfile save-game DIR N save the current state as saved game N (0-19); a game\n"
                 "                                whose competition could not be loaded back (none\n"
                 "                                running, say) is refused and nothing is written\n"
                 "       userfile load-game DIR N load saved game N; with a competition, the user's team's\n"
                 "                                row of its table\n"
                 "       userfile games DIR       list the saved-game slots\n"
                 "       userfile save-season DIR GROUP TEAM N\n"
                 "                                start the season of league GROUP with TEAM as the user's\n"
                 "                                team and save it as saved game N (0-19)\n"
                 "       userfile spoil-slot DIR N change a letter of slot N's team name in the settings\n"
                 "                                file, leaving its checksum: the slot reads as damaged\n"
                 "DIR is a game folder: its data in DIR/data, the user's files in DIR/user.\n"
                 "Exit status: 0 done, 1 the operation failed, 2 bad arguments.\n");
}

// The game folder. main sets it from the second argument before it runs a command other than show,
// which takes a file instead; startUp, cmdGames and cmdSpoilSlot build their paths and messages
// from it.
std::string g_dir;

// The game's start-up of the user-file layer on DIR's data.
bool startUp()
{
    PRINT_setchannel(PRINT_ALERT, 1);
    // Both roots are set before the layers below are initialised: the built data lies under
    // DIR/data, the user's files under DIR/user.
    TOOL_dataDir() = g_dir + "/data";
    USERDIR_set((g_dir + "/user").c_str());
    OPTIONS_init();
    OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
    FEIO_init();
    DB_createHeap();
    TM_initHeap();
    // A database that does not open ends the start-up here, before the record teams are built. The
    // commands then return 1 without a message of their own.
    if (!TOOL_openDatabase("userfile", 0, false))
        return false;
    TM_buildRecordTeams();
    return true;
}

// Puts a status of the FEIO calls into words. The exit status does not depend on this text: each
// command tests for 1 itself, and a value outside the list prints as "?".
const char *statusText(int status)
{
    switch (status) {
    case 1:
        return "ok";
    case -1:
        return "refused (network game)";
    case -2:
        return "bad data (checksum of a saved game, snapshot, a competition that cannot be loaded back, memory)";
    case -6:
        return "cannot write";
    case -7:
        return "cannot read, or never written";
    case -11:
        return "damaged (checksum)";
    default:
        return "?";
    }
}

// Reads a fixed-width name field of little-endian 16-bit units. It stops at the first zero unit or
// after chars units, so a field filled to its last unit needs no terminator. With chars 23 it
// looks at no more than 46 bytes.
std::string wide(const uint8_t *field, int chars)
{
    std::u16string s;
    for (int i = 0; i < chars; i++) {
        const char16_t c = (char16_t)bytes::getLE16(field + 2 * i);
        if (!c)
            break;
        s += c;
    }
    return TOOL_utf8(s.c_str());
}

// Makes one change of several kinds (a created team, an edited player, the choice of teams) and
// then saves through the game's own profile writer. That gives show and load something to report
// in the team section, the player section and the header.
int cmdSave()
{
    if (!startUp())
        return 1;
    TeamInfo team;
    // Creation fills in the structure, including the id that the rest of this function uses for
    // the new team. Only a result of 1 counts as success.
    if (DB_createTeam(&team, 0) != 1) {
        std::fprintf(stderr, "userfile: cannot create a team\n");
        return 1;
    }
    // The name is changed in the local copy only; DB_setTeam then stores the copy under the id
    // that creation gave.
    DB_copyName(team.name, u"Harbour Town", 22);
    DB_setTeam(&team, team.id);
    PlayerInfo player;
    DbTable *players = DB_table(DBT_PLAYER);
    // A record begins with its 16-bit id. An empty table gives 0, which stands for no player and
    // skips the edit below.
    const uint32_t edited = players->count > 0 ? bytes::getLE16(DB_recordAt(players, 0)) : 0;
    if (edited && DB_getPlayer(&player, edited) == 1) {
        // The whole player was read first, so storing him again changes the age and keeps the
        // other fields as they were.
        player.age = 33;
        DB_setPlayer(&player, edited);
    }
    DbTable *teams = DB_table(DBT_TEAM);
    const uint32_t first = teams->count > 0 ? bytes::getLE16(DB_recordAt(teams, 0)) : 0;
    // Side 0 gets the first team of the database and side 1 the created one, so the saved choice
    // refers to a team that exists only through the saved edits.
    MATCHSETUP_setTeam(0, first);
    MATCHSETUP_setTeam(1, team.id);
    FEIO_saveProfile(nullptr, 0);
    // The outcome of the save is read here, since the call above is used without a result.
    const int status = FEIO_getStatus();
    std::printf("created team %u \"Harbour Town\"; player %u aged 33; teams %u v %u\n", team.id, edited, first,
                team.id);
    std::printf("saved %s: %s\n", FEIO_resolve(FEIO_getProfileFileName()) + 1, statusText(status));
    return status == 1 ? 0 : 1;
}

// Prints one database section. The flag is a single bit that selects the section's offset, size
// and table. FEIO_checkDbSection decides first: -2 is blank, 1 is ok and anything else is damaged
// with a reason. Only an ok section has its entries listed, and only for transfers, teams and
// players stored as whole records; with DB_DELTA_BITPLANE set just the summary line appears.
void showSection(const uint8_t *area, int flag)
{
    const char *why = "";
    const int check = FEIO_checkDbSection(area, flag, &why);
    const int offset = FEIO_sectionOffset(flag);
    const uint8_t *section = area + offset;
    std::printf("  section 0x%03x %-20s at %6d, %5d bytes: ", flag, DB_table(FEIO_sectionTable(flag))->name,
                FEIO_AT_DB_EDITS + offset, FEIO_sectionSize(flag));
    if (check == -2) {
        std::printf("blank (never written)\n");
        return;
    }
    if (check != 1) {
        std::printf("damaged: %s\n", why);
        return;
    }
    // The bit's index finds the section's length word in the header. Flag 8 gives index 3, so its
    // length is read at byte 20 + 4 * 3 = 32.
    const int i = __builtin_ctz((unsigned)flag);
    const uint32_t size = bytes::getLE32(section + 20 + 4 * i);
    // A delta shorter than 8 bytes is too short for its header, so the word is taken as 0 and the
    // section counts as having no entries. Otherwise the low 24 bits are the number of entries,
    // and the bit-plane flag is tested apart from them.
    const uint32_t word = size >= 8 ? bytes::getLE32(section + FEIO_SNAPSHOT_HEADER) : 0;
    std::printf("ok, delta %u bytes, %u entries\n", size, word & 0xFFFFFF);
    // The transfer section's entries are whole records: the player, and the
    // places in the team table of the club he leaves and joins.
    if (flag == 1 && !(word & DB_DELTA_BITPLANE)) {
        const uint32_t n = word & 0xFFFFFF;
        for (uint32_t e = 0; e < n; e++) {
            // Entry e follows the snapshot header and the delta header, 8 bytes for each entry
            // before it.
            const uint32_t at = (uint32_t)FEIO_SNAPSHOT_HEADER + (uint32_t)DB_DELTA_HEADER_BYTES + e * 8u;
            // The count comes from the file, so each entry must end inside both the section and
            // the stated delta length. A count that is too large ends the list early instead of
            // reading past the data.
            if (at + 8u > (uint32_t)FEIO_sectionSize(flag) || at + 8u > (uint32_t)FEIO_SNAPSHOT_HEADER + size)
                break;
            // A transfer names clubs by their place in the team table, not by team id, and
            // TRANSFER_NONE stands for no club. The places are printed as they are; cmdLoad, which
            // has the database open, turns them into ids.
            auto place = [](uint16_t v) { return v == TRANSFER_NONE ? std::string("the free agents") : "team place " + std::to_string(v); };
            // An entry is four 16-bit words: the player at 0, the flags at 2, the place he leaves
            // at 4 and the place he joins at 6.
            std::printf("    transfer: player %u, from %s to %s%s\n", bytes::getLE16(section + at),
                        place(bytes::getLE16(section + at + 4)).c_str(), place(bytes::getLE16(section + at + 6)).c_str(),
                        bytes::getLE16(section + at + 2) & TRANSFER_NO_FEE ? ", free" : "");
        }
        return;
    }
    // The team section's entries are whole records: the created teams and
    // their squads.
    if (FEIO_sectionTable(flag) == DBT_TEAM && !(word & DB_DELTA_BITPLANE)) {
        const uint32_t n = word & 0xFFFFFF;
        for (uint32_t e = 0; e < n; e++) {
            const uint32_t at = (uint32_t)FEIO_SNAPSHOT_HEADER + (uint32_t)DB_DELTA_HEADER_BYTES + e * (uint32_t)DB_TEAM_REC_SIZE;
            // The same two limits as for transfers, here for a whole team record: it must end
            // inside the section and inside the delta.
            if (at + (uint32_t)DB_TEAM_REC_SIZE > (uint32_t)FEIO_sectionSize(flag) ||
                at + (uint32_t)DB_TEAM_REC_SIZE > (uint32_t)FEIO_SNAPSHOT_HEADER + size)
                break;
            const uint8_t *rec = section + at;
            const int players = DB_teamSquadCount(rec);
            std::string squad;
            // Squad entries lie 4 bytes apart, and the player's id is the first 16-bit word of
            // each. The third player's id is therefore at TEAMREC_SQUAD + 8.
            for (int k = 0; k < players; k++)
                squad += " " + std::to_string(bytes::getLE16(rec + TEAMREC_SQUAD + 4 * k));
            std::printf("    team %u (%s): squad of %d:%s\n", bytes::getLE16(rec),
                        DB_editState(DBT_TEAM, rec) == 2 ? "created" : "changed", players, squad.c_str());
        }
        return;
    }
    // The player section's entries are whole records: say who they are.
    if (flag != 8 || (word & DB_DELTA_BITPLANE))
        return;
    const uint32_t n = word & 0xFFFFFF;
    const uint32_t room = (uint32_t)FEIO_sectionSize(flag);
    for (uint32_t e = 0; e < n; e++) {
        const uint32_t at = (uint32_t)FEIO_SNAPSHOT_HEADER + (uint32_t)DB_DELTA_HEADER_BYTES + e * (uint32_t)DB_PLAYER_REC_SIZE;
        // A record that would run past the section or past the delta ends the list, whatever the
        // count says.
        if (at + (uint32_t)DB_PLAYER_REC_SIZE > room || at + (uint32_t)DB_PLAYER_REC_SIZE > (uint32_t)FEIO_SNAPSHOT_HEADER + size)
            break;
        PlayerInfo p;
        // Cleared first, so that a field the unpacking does not fill prints as zero and not as
        // stack contents.
        std::memset(&p, 0, sizeof p);
        DB_unpackPlayerRecord(section + at, &p);
        std::printf("    player %u (%s): age %d, %d cm, position %d\n", p.id, p.editState == 2 ? "created" : "changed",
                    p.age, p.heightCm, p.attrF);
    }
}

// Works on the bytes of the file alone: it does not call startUp and needs no game folder. Damaged
// regions are reported in the listing but do not change the exit status; only a file that cannot
// be read gives 1.
int cmdShow(const std::string &file)
{
    std::vector<uint8_t> f;
    if (!TOOL_readFile(file, f)) {
        std::fprintf(stderr, "userfile: cannot read %s: %s\n", file.c_str(), TOOL_readError().c_str());
        return 1;
    }
    std::printf("%s: %zu bytes%s\n", file.c_str(), f.size(),
                f.size() == FEIO_FILE_BYTES ? "" : " (not a settings file's 109516: the game makes it anew)");
    // A short file is padded with zeros so that the fixed offsets below stay inside the buffer.
    // Regions that lie wholly beyond its end then read as blank.
    if (f.size() < FEIO_FILE_BYTES)
        f.resize(FEIO_FILE_BYTES, 0);
    const uint8_t *h = f.data() + FEIO_AT_HEADER;
    // The first test that applies names the result. Blank has to come before the magic, because a
    // region of zeros would otherwise be reported as having the wrong magic.
    auto verdict = [](bool blank, bool magic, bool crc) {
        return blank ? "blank" : !magic ? "damaged: wrong magic" : !crc ? "damaged: checksum" : "ok";
    };
    // True when the n bytes from offset at are all zero, which is how a region that was never
    // written is recognised.
    auto zero = [&](int at, int n) {
        for (int i = 0; i < n; i++)
            if (f[at + i])
                return false;
        return true;
    };
    // The header's first word is the checksum of the 12 bytes after it: the magic at 4, then the
    // group and team of each side as 16-bit words at 8, 10, 12 and 14.
    std::printf("  header   at %6d, %5d bytes: %s", FEIO_AT_HEADER, FEIO_HEADER_BYTES,
                verdict(zero(FEIO_AT_HEADER, 16), bytes::getLE32(h + 4) == FEIO_MAGIC,
                        bytes::getLE32(h) == MEM_crc16(h + 4, 12)));
    std::printf("; teams: group %u team %u v group %u team %u\n", bytes::getLE16(h + 8), bytes::getLE16(h + 10),
                bytes::getLE16(h + 12), bytes::getLE16(h + 14));
    GameOptions o;
    // Copied into a GameOptions so that the game's own accessors read the fields and compute the
    // checksum.
    std::memcpy(o.bytes, f.data() + FEIO_AT_OPTIONS, sizeof o.bytes);
    const uint32_t stored = OPTIONS_getChecksum(&o);
    std::printf("  options  at %6d, %5d bytes: %s; language %d, half length %d, fatigue %s\n", FEIO_AT_OPTIONS,
                FEIO_OPTIONS_BYTES,
                verdict(zero(FEIO_AT_OPTIONS, FEIO_OPTIONS_BYTES), OPTIONS_getMagic(&o) == FEIO_MAGIC,
                        stored == OPTIONS_computeChecksum(&o)),
                OPTIONS_getLanguage(&o), OPTIONS_getHalfLength(&o), OPTIONS_getFatigue(&o) ? "on" : "off");
    // This region is tested for neither magic nor checksum, so one byte other than zero is enough
    // to make it "ok". The cups and trophies below are judged in the same way.
    std::printf("  rewards  at %6d, %5d bytes: %s\n", FEIO_AT_REWARDS, FEIO_REWARD_BYTES,
                zero(FEIO_AT_REWARDS, FEIO_REWARD_BYTES) ? "blank" : "ok (no check)");
    std::printf("  cups     at %6d, %5d bytes: %s\n", FEIO_AT_CUSTOM_CUPS, FEIO_CUSTOM_CUP_BYTES,
                zero(FEIO_AT_CUSTOM_CUPS, FEIO_CUSTOM_CUP_BYTES) ? "blank" : "ok (no check)");
    // The used custom cup slots (1060 bytes each, the group id at 1058).
    for (int i = 0; i < 10; i++) {
        const uint8_t *slot = f.data() + FEIO_AT_CUSTOM_CUPS + 1060 * i;
        // A group id of 0 marks an unused slot, which is passed over. Slot 2, for example, starts
        // 2120 bytes into the region and has its id at 3178.
        if (const uint16_t key = bytes::getLE16(slot + 1058))
            std::printf("    cup slot %d: group %u at 1058, format %u, %u teams, %u groups, %u through\n", i, key,
                        bytes::getLE16(slot + 1048), bytes::getLE32(slot + 528), bytes::getLE16(slot + 1050),
                        bytes::getLE16(slot + 1052));
    }
    // Each section is named by one bit, so the loop visits flags 1, 2, 4 and so on in the order of
    // their bits.
    for (int i = 0; i < FEIO_DB_SECTIONS; i++)
        showSection(f.data() + FEIO_AT_DB_EDITS, 1 << i);
    uint8_t stamp[FEIO_STAMP_BYTES];
    // The stamp's checksum lies inside the bytes it covers. It is taken out of a copy, its place
    // is set to zero and the sum is made over the whole copy; the file buffer stays unchanged for
    // the blank test.
    std::memcpy(stamp, f.data() + FEIO_AT_STAMP, sizeof stamp);
    const uint32_t stampStored = bytes::getLE32(stamp + 40);
    bytes::putLE32(stamp + 40, 0);
    std::printf("  stamp    at %6d, %5d bytes: %s \"%s\"\n", FEIO_AT_STAMP, FEIO_STAMP_BYTES,
                zero(FEIO_AT_STAMP, FEIO_STAMP_BYTES) ? "blank"
                : stampStored == MEM_crc16(stamp, sizeof stamp) ? "ok"
                                                                : "damaged: checksum",
                wide(stamp, 16).c_str());
    std::printf("  trophies at %6d, %5d bytes: %s, %u teams\n", FEIO_AT_TM_RECORD, FEIO_TM_RECORD_BYTES,
                zero(FEIO_AT_TM_RECORD, FEIO_TM_RECORD_BYTES) ? "blank" : "ok (no check)",
                bytes::getLE16(f.data() + FEIO_AT_TM_RECORD));
    for (int n = 0; n < FEIO_SLOTS; n++) {
        // The saved-game slots are counted from the start of the file, so slot 0 begins at byte 0.
        // cmdSpoilSlot relies on the same layout.
        const uint8_t *s = f.data() + n * FEIO_SLOT_BYTES;
        const bool magic = bytes::getLE32(s + FEIO_SLOT_MAGIC) == FEIO_MAGIC;
        // Covers only the slot's info block, which starts at byte 16. The snapshot's own checksum
        // is not looked at here, so "present" says nothing about the snapshot.
        const bool crc = bytes::getLE32(s + FEIO_SLOT_INFO_CRC) == MEM_crc16(s + 16, FEIO_SLOT_INFO_BYTES);
        // Without the magic a slot is empty whatever else it holds. With the magic but a wrong
        // checksum the names are still printed, marked as damaged.
        if (!magic) {
            std::printf("  slot %2d: empty\n", n);
            continue;
        }
        std::printf("  slot %2d: %s, %s v %s, \"%s\", type %u, snapshot %u bytes\n", n,
                    crc ? "present" : "damaged: info checksum", wide(s + FEIO_SLOT_HOME, 23).c_str(),
                    wide(s + FEIO_SLOT_AWAY, 23).c_str(), wide(s + FEIO_SLOT_LABEL, 33).c_str(),
                    bytes::getLE32(s + FEIO_SLOT_TYPE), bytes::getLE32(s + FEIO_SLOT_SNAPSHOT_LENGTH));
    }
    return 0;
}

// Loads the whole settings file into the running state and then prints from the live tables and
// options, not from the file. What appears is thus what the load really applied.
int cmdLoad()
{
    if (!startUp())
        return 1;
    // The binding is held only around the load and is undone before the tables are read for
    // printing.
    TEXT_bindResetImages();
    const int result = FEIO_loadSettings(nullptr, FEIO_LOAD_ALL);
    TEXT_unbindResetImages();
    std::printf("load: result %d (%s), status %d\n", result, statusText(result), FEIO_getStatus());
    // With nothing read there is nothing to report. Other failures go on to print the state they
    // left, and the last line still returns 1 for them.
    if (result == -7)
        return 1;
    std::printf("teams: %u v %u\n", MATCHSETUP_getTeam(0), MATCHSETUP_getTeam(1));
    std::printf("options: language %d, half length %d\n", OPTIONS_getLanguage(OPTIONS_getCurrent()),
                OPTIONS_getHalfLength(OPTIONS_getCurrent()));
    // Edits to teams and players are counted by changedCount. The transfer table is counted by its
    // full length, since each of its records is a transfer.
    std::printf("created teams %d, changed players %d, transfers %d\n", DB_table(DBT_TEAM)->changedCount,
                DB_table(DBT_PLAYER)->changedCount, DB_table(DBT_TRANSFER)->count);
    // The transfers, by team id (0: the free agents).
    DbTable *tr = DB_table(DBT_TRANSFER);
    for (int i = 0; i < tr->count; i++) {
        const uint8_t *r = DB_recordAt(tr, i);
        // Turns a place in the team table into a team id. TRANSFER_NONE and a place at or beyond
        // the table's count both give 0, so the record is not read for them.
        auto team = [](uint16_t place) -> unsigned {
            const uint8_t *t = place == TRANSFER_NONE ? nullptr : DB_teamAt(place);
            return t && place < DB_table(DBT_TEAM)->count ? bytes::getLE16(t) : 0u;
        };
        std::printf("transfer: player %u from team %u to team %u\n", bytes::getLE16(r), team(bytes::getLE16(r + 4)),
                    team(bytes::getLE16(r + 6)));
    }
    // Fills the sort table with the user's players and returns how many there are. The low 16 bits
    // of an entry are the player's id.
    const int created = DB_listUserPlayers();
    std::vector<uint32_t> ids;
    for (int i = 0; i < created; i++)
        ids.push_back(DB_listAt(DB_table(DBT_SORT_PLAYER), i) & 0xFFFF);
    // The ids were copied out first, so fetching the players does not depend on the sort table
    // keeping its contents.
    for (uint32_t id : ids) {
        PlayerInfo p;
        if (DB_getPlayer(&p, id))
            std::printf("created player %u \"%s\": age %d, %d cm, position %d\n", id, TOOL_utf8(p.fullName).c_str(),
                        p.age, p.heightCm, p.attrF);
    }
    for (uint32_t side = 0; side < 2; side++) {
        TeamInfo t;
        if (DB_getTeam(&t, MATCHSETUP_getTeam((int)side), 0))
            std::printf("side %u: %s\n", side, TOOL_utf8(t.name).c_str());
    }
    return result == 1 ? 0 : 1;
}

// The start-up with the user's settings loaded and the directory read.
bool startWithProfile()
{
    if (!startUp())
        return false;
    // No result of these two calls is looked at, so only startUp can make this function fail.
    TEXT_loadProfileDb();
    FEIO_updateGameInfo(nullptr);
    return true;
}

// Saves the state that startWithProfile left. It begins no competition itself; cmdSaveSeason is
// the command that does so before saving.
int cmdSaveGame(int n)
{
    if (!startWithProfile())
        return 1;
    const int status = FEIO_saveGame(nullptr, n, 0);
    std::printf("save game %d: %s\n", n, statusText(status));
    return status == 1 ? 0 : 1;
}

// Gives the tools' loader the two-argument form that the script hooks take. TOOL_freeHook is
// always registered beside it, so that what one loads the other releases.
void *loadFromData(const char *name, int *size) { return TOOL_loadHook(name, 0, size); }

// Starts a season as the user's and saves it. The order matters: the settings come first, then the
// script hooks, then the season itself, and only then the save; the competition is purged after
// its details have been printed.
int cmdSaveSeason(int group, int team, int n)
{
    if (!startWithProfile())
        return 1;
    // The hooks have to be in place before the season is started, because a competition is built
    // from its script files.
    TM_setScriptFileHooks(loadFromData, TOOL_freeHook);
    FETM_init();
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 11);
    const int answer = FETM_initPreFabSeason(group, team);
    // Only a negative answer is a failure; 0 and above go on. Nothing has been saved at this
    // point.
    if (answer < 0) {
        std::fprintf(stderr, "userfile: the season of group %d with team %d cannot be started (%d)\n", group, team,
                     answer);
        return 1;
    }
    FEIO_setCompetitionActive();
    // The hub shows the user's next fixture: its teams name the save.
    TM_getNextFixture(FETM_getContext());
    const int status = FEIO_saveGame(nullptr, n, 0);
    // The type and the stage kind are read from the running competition, so this has to come
    // before the purge.
    std::printf("season of group %d, team %d (type %d, stage kind %d): save game %d: %s\n", group, team,
                TM_getCupType(FETM_getContext()), TM_getStageKind(FETM_getContext(), 0), n, statusText(status));
    // The purge runs whether or not the save succeeded; the exit status follows the save alone.
    FETM_purgeCup();
    return status == 1 ? 0 : 1;
}

// Changes the settings file directly, without starting the game. The slot keeps its magic and its
// stored checksum, so afterwards it reads as damaged and not as empty.
int cmdSpoilSlot(int n)
{
    const std::string file = g_dir + "/user/KAVO02";
    // Opening for both reading and writing neither creates nor truncates the file, so a missing
    // file is an error and the other bytes are kept.
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    if (!io) {
        std::fprintf(stderr, "userfile: cannot open %s\n", file.c_str());
        return 1;
    }
    const long at = (long)n * FEIO_SLOT_BYTES + FEIO_SLOT_HOME;
    char c = 0;
    io.seekg(at);
    io.read(&c, 1);
    // Flipping the lowest bit changes the byte whatever it was: an 'H' (0x48) becomes an 'I'
    // (0x49). A second run turns it back.
    c ^= 1;
    // The read moved the position on by one byte. The seek returns to the same letter, and a file
    // stream also needs it between a read and a write.
    io.seekp(at);
    io.write(&c, 1);
    std::printf("slot %d: a letter of its home team changed\n", n);
    return io ? 0 : 1;
}

// The user's team in the first competition of the restored game: its table
// row (played, won, drawn, lost, points), when it has one.
void printUserRow()
{
    ZDTM_CUP *cup = FETM_getContext();
    // A context whose type is 0 counts as no competition, so nothing is printed for a saved game
    // without one.
    if (!cup || TM_getCupType(cup) == 0)
        return;
    const uint16_t user = cup->request.userTeams[0];
    // Only stage 0 is searched, group by group, and the first row with the user's team ends the
    // search. If no row matches, nothing is printed.
    for (int g = 0; g < TM_getGroupCount(cup, 0); g++)
        for (int i = 0; i < TM_getGroupTeamCount(cup, 0, g); i++) {
            const ZDTM_TEAMSTAT *row = TM_getTeamStat(cup, 0, g, i);
            if (row && row->team == user) {
                std::printf("competition type %d, team %u: played %d, won %d, drawn %d, lost %d, points %d\n",
                            TM_getCupType(cup), user, row->played, row->won, row->drawn, row->lost, row->points);
                return;
            }
        }
}

// Restores a saved game on top of the user's settings. The counts and the table row are printed
// only after a successful load, while the purge at the end runs in both cases.
int cmdLoadGame(int n)
{
    if (!startWithProfile())
        return 1;
    // The competition is rebuilt from its scripts as the game does.
    TM_setScriptFileHooks(loadFromData, TOOL_freeHook);
    FETM_init();
    const int status = FEIO_loadGame(nullptr, n, 0);
    std::printf("load game %d: %s\n", n, statusText(status));
    if (status == 1) {
        std::printf("created teams %d, changed players %d\n", DB_table(DBT_TEAM)->changedCount,
                    DB_table(DBT_PLAYER)->changedCount);
        printUserRow();
    }
    FETM_purgeCup();
    return status == 1 ? 0 : 1;
}

// Lists the slots through the game's own directory, not from the raw file as show does. It uses
// plain startUp, since the listing does not need the settings applied.
int cmdGames()
{
    if (!startUp())
        return 1;
    // Reads the slot directory that FEIO_getGameInfo answers from below, so it has to come first.
    FEIO_updateGameInfo(nullptr);
    if (FEIO_getStatus() != 1) {
        std::printf("no settings file in %s/user\n", g_dir.c_str());
        return 1;
    }
    for (int n = 0; n < FEIO_SLOTS; n++) {
        uint8_t info[FEIO_SLOT_INFO_BYTES];
        const int status = FEIO_getGameInfo(n, info);
        if (status != 1) {
            // Only -11 is called damaged; every other failure is listed as an empty slot.
            std::printf("slot %2d: %s\n", n, status == -11 ? "damaged" : "empty");
            continue;
        }
        // The text fields lie end to end: two names of 23 units (46 bytes each) at 0 and 46, a
        // label of 33 units at 92 and a last text of 17 units at 158, which is 92 + 66.
        std::printf("slot %2d: %s v %s, \"%s\", %s\n", n, wide(info, 23).c_str(), wide(info + 46, 23).c_str(),
                    wide(info + 92, 33).c_str(), wide(info + 158, 17).c_str());
    }
    return 0;
}

// Accepts a decimal number below FEIO_SLOTS. Anything left after the digits refuses it, so "5"
// gives 5 but "5x" and "20" fail. The result is written only on success.
bool slotArgument(const char *text, int *n)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end || v < 0 || v >= FEIO_SLOTS)
        return false;
    *n = (int)v;
    return true;
}

} // namespace

// Picks the command by its name and its exact number of arguments together, so a known name with
// the wrong count falls through to the usage text and status 2. Otherwise the command's own 0 or 1
// is returned.
int main(int argc, char **argv)
{
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (argc < 3) {
        usage(stderr);
        return 2;
    }
    const std::string cmd = argv[1];
    // Handled before g_dir is set, because here the argument is a file and not a game folder.
    if (cmd == "show" && argc == 3)
        return cmdShow(argv[2]);
    g_dir = argv[2];
    int n = 0;
    if (cmd == "save" && argc == 3)
        return cmdSave();
    if (cmd == "load" && argc == 3)
        return cmdLoad();
    if (cmd == "games" && argc == 3)
        return cmdGames();
    if ((cmd == "save-game" || cmd == "load-game") && argc == 4) {
        if (!slotArgument(argv[3], &n)) {
            std::fprintf(stderr, "userfile: the slot is a number from 0 to 19\n");
            return 2;
        }
        return cmd == "save-game" ? cmdSaveGame(n) : cmdLoadGame(n);
    }
    if (cmd == "spoil-slot" && argc == 4) {
        if (!slotArgument(argv[3], &n)) {
            std::fprintf(stderr, "userfile: the slot is a number from 0 to 19\n");
            return 2;
        }
        return cmdSpoilSlot(n);
    }
    if (cmd == "save-season" && argc == 6) {
        // Text that is not a number converts to 0, so the test for positive values refuses it
        // together with zero and negative numbers.
        const int group = std::atoi(argv[3]), team = std::atoi(argv[4]);
        if (group <= 0 || team <= 0 || !slotArgument(argv[5], &n)) {
            std::fprintf(stderr, "userfile: a league, a team and a slot from 0 to 19\n");
            return 2;
        }
        return cmdSaveSeason(group, team, n);
    }
    usage(stderr);
    return 2;
}
