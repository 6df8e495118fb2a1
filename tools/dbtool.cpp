// dbtool: looks into the football database the way the game loads it.
//
//   dbtool [--data DIR] [--lang CODE] teams
//   dbtool [--data DIR] [--lang CODE] groups
//   dbtool [--data DIR] [--lang CODE] players --team ID
//   dbtool [--data DIR] [--lang CODE] sheet --team ID
//   dbtool [--data DIR] [--lang CODE] text ID...
//   dbtool [--data DIR] check
#include "tools/tooldata.h"
#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbdemo.h"
#include "data/dbimage.h"
#include "data/dbplayer.h"
#include "data/dbpool.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/teamsheet.h"
#include "data/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {


void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: dbtool [--data DIR] [--lang CODE] COMMAND\n"
                 "\n"
                 "Commands:\n"
                 "  teams              every group with its teams, then teams in no group\n"
                 "  groups             every group with its flag and children\n"
                 "  players --team ID  the squad of a team: shirt numbers, names, positions\n"
                 "  sheet --team ID    the team sheet: the eleven of the first tactic set with\n"
                 "                     places and shirt numbers, the bench, the kickers, the captain\n"
                 "  text ID...         texts of the language by id\n"
                 "  check              loads and checks every database and language file\n"
                 "\n"
                 "Options:\n"
                 "  --data DIR   the game's data folder (default: the data folder of the build)\n"
                 "  --lang CODE  language code such as eng or ger (default eng)\n"
                 "  --no-demo    leave out the demo state (the stored team sheets and the players'\n"
                 "               injuries and suspensions of cmn/fe/demo.dbs)\n");
}



// Pads a UTF-8 text to a width in characters.
std::string pad(const std::string &s, size_t width)
{
    // Counts the bytes that do not continue a UTF-8 character (10xxxxxx). "Müller" has 7 bytes but
    // 6 characters, so a width of 26 adds 20 spaces; printf's own width would count bytes and
    // shift the column.
    size_t chars = 0;
    for (unsigned char c : s)
        chars += (c & 0xC0) != 0x80;
    // A longer text is returned whole, not cut, and pushes the rest of its line to the right.
    return chars >= width ? s : s + std::string(width - chars, ' ');
}

// The code must match exactly, including case, and the first match wins. Returns -1 for an unknown
// code, which main refuses.
int languageIndex(const std::string &code)
{
    for (int i = 0; i < TEXT_LANGUAGES; i++)
        if (code == TEXT_getLanguageCode(i))
            return i;
    return -1;
}

// Position texts by position code (codes 36 and above read as 0).
int positionTextId(int code)
{
    // The index is the position code, so the order must stay. Some codes share a text: 30 and 32
    // both give 6054, while 29 and 33 to 35 give 7614.
    static const int ids[36] = {5845, 5548, 6047, 5855, 5856, 5864, 5847, 5846, 6048, 7602, 7603, 7604,
                                7605, 7606, 7607, 5863, 5858, 5869, 5849, 5854, 7608, 7609, 7610, 7611,
                                7612, 7613, 5859, 5868, 5853, 7614, 6054, 7615, 6054, 7614, 7614, 7614};
    return ids[code >= 0 && code < 36 ? code : 0];
}

// 0 is GK, 1 to 8 DF, 9 to 25 MF and the rest FW. A negative code would come out as DF; cmdSheet
// skips negative slots before it asks.
const char *positionGroup(int code) { return code == 0 ? "GK" : code <= 8 ? "DF" : code <= 25 ? "MF" : "FW"; }

// A position of -1 means that the team was not found. rec is then null, so callers test position
// first.
struct TeamView {
    int position = -1;
    const uint8_t *rec = nullptr;
    int squad = 0;
};

// Looks the id up in the team table and reads the squad size from the record. An unknown id
// returns the defaults of TeamView.
TeamView findTeam(int id)
{
    TeamView v;
    DbTable *teams = DB_table(DBT_TEAM);
    v.position = DB_findRecord(teams, (uint32_t)id, nullptr);
    if (v.position < 0)
        return v;
    v.rec = DB_teamAt(v.position);
    // The squad size is in bits 8 to 13 of the word at offset 12: 0x1900 gives 25. Six bits can
    // hold up to 63, hence the limit below.
    v.squad = (int)((bytes::getLE32(v.rec + 12) >> 8) & 63);
    // The squad entries start at offset 52 and take 4 bytes each. With at most 32 of them, the
    // loops over the squad stay below offset 180 of the record.
    if (v.squad > 32)
        v.squad = 32;
    return v;
}

// The unpacked buffer holds three texts at fixed places, and part picks one of them, so it must be
// 0, 1 or 2. Returns "?" if the name cannot be unpacked.
std::string teamName(int position, int part)
{
    char16_t buf[DB_TEAM_NAME_BUFFER];
    if (!DB_unpackTeamName(position, buf))
        return "?";
    static const int at[3] = {1, 7, 22};
    return TOOL_utf8(buf + at[part]);
}

// Mean skill total of a team's starting eleven.
double teamStrength(const TeamView &t)
{
    int n = 0, sum = 0;
    for (int i = 0; i < t.squad; i++) {
        PlayerInfo p;
        // Byte 3 of a squad entry is the slot, and slots below 32 belong to starters. A starter
        // whose player record is missing counts neither in the sum nor in the number.
        if (t.rec[52 + 4 * i + 3] < 32 && DB_getPlayer(&p, bytes::getLE16(t.rec + 52 + 4 * i))) {
            sum += p.skillSum;
            n++;
        }
    }
    // The cast comes before the division to keep the fraction: 805 over 11 players prints as 73.2.
    // A team without starters gives 0.
    return n ? (double)sum / n : 0.0;
}

// ofGroups decides how the child ids in rec are read: as group ids when set, otherwise as team
// ids.
struct GroupView {
    uint32_t id;
    bool ofGroups;
    bool flag;
    int children;
    const uint8_t *rec;
    int position;
};

// Unpacks the word at offset 4: bit 0 is ofGroups, bit 1 is flag, and the eight bits from bit 4
// are the number of children. 0x192 gives a group of teams with the flag set and 25 children.
GroupView groupAt(int i)
{
    const uint8_t *r = DB_groupAt(i);
    const uint32_t packed = bytes::getLE32(r + 4);
    int children = (int)((packed >> 4) & 0xFF);
    // The values follow the order of GroupView's fields, so a change there must be made here too.
    // With at most 64 children, the id reads at 8 + 2 * c stay below offset 136.
    return {bytes::getLE16(r), (packed & 1) != 0, (packed & 2) != 0, children > 64 ? 64 : children, r, i};
}

// An id without a record still gets a line, so a wrong child of a group shows up in the list.
void printTeamLine(int id)
{
    TeamView t = findTeam(id);
    if (t.position < 0) {
        std::printf("  %5d  (missing team)\n", id);
        return;
    }
    std::printf("  %5d  %s %s %2d players  strength %.1f\n", id, pad(teamName(t.position, 0), 5).c_str(),
                pad(teamName(t.position, 2), 22).c_str(), t.squad, teamStrength(t));
}

// The first pass prints the groups and marks their teams, the second prints the teams left
// unmarked. A team in several groups is printed under each of them.
int cmdTeams()
{
    DbTable *groups = DB_table(DBT_GROUP);
    DbTable *teams = DB_table(DBT_TEAM);
    // Indexed by position in the team table, not by team id.
    std::vector<bool> grouped(teams->count, false);
    for (int i = 0; i < groups->count; i++) {
        GroupView g = groupAt(i);
        // The children here are group ids, which must not be looked up as teams. Groups that hold
        // teams get their own turn in this loop.
        if (g.ofGroups)
            continue;
        std::printf("Group %u: %s (%d teams)\n", g.id, TOOL_utf8(DB_groupNameAt(i)).c_str(), g.children);
        for (int c = 0; c < g.children; c++) {
            int id = bytes::getLE16(g.rec + 8 + 2 * c);
            int at = DB_findRecord(teams, (uint32_t)id, nullptr);
            // A missing team has position -1 and must not be used as an index.
            if (at >= 0)
                grouped[at] = true;
            printTeamLine(id);
        }
        std::printf("\n");
    }
    bool header = false;
    for (int i = 0; i < teams->count; i++) {
        if (grouped[i])
            continue;
        if (!header)
            std::printf("Teams in no group:\n");
        header = true;
        printTeamLine(bytes::getLE16(DB_teamAt(i)));
    }
    return 0;
}

// Child ids are printed as stored, without looking them up, so this also shows ids that have no
// record.
int cmdGroups()
{
    DbTable *groups = DB_table(DBT_GROUP);
    std::printf("%5s  %-4s  %-32s  %s\n", "id", "flag", "name", "children");
    for (int i = 0; i < groups->count; i++) {
        GroupView g = groupAt(i);
        std::string children = g.ofGroups ? "groups:" : "teams:";
        for (int c = 0; c < g.children; c++)
            children += " " + std::to_string(bytes::getLE16(g.rec + 8 + 2 * c));
        std::printf("%5u  %-4d  %s  %s\n", g.id, g.flag ? 1 : 0, pad(TOOL_utf8(DB_groupNameAt(i)), 32).c_str(),
                    children.c_str());
    }
    return 0;
}

int cmdPlayers(int id)
{
    TeamView t = findTeam(id);
    if (t.position < 0) {
        std::fprintf(stderr, "dbtool: there is no team %d\n", id);
        return 1;
    }
    // The money is the low 24 bits of the word at offset 8; the mask drops the top byte.
    std::printf("%s (team %d, %s, \"%s\"), %d players, money %u thousand\n\n", teamName(t.position, 2).c_str(), id,
                teamName(t.position, 0).c_str(), teamName(t.position, 1).c_str(), t.squad,
                bytes::getLE32(t.rec + 8) & 0xFFFFFF);
    std::printf("%3s  %-26s %-2s %-28s %3s %3s %4s %3s %6s  %-12s  %s\n", "No", "Name", "", "Position", "Age", "cm",
                "Foot", "Nat", "Value", "Skills", "Place");
    for (int i = 0; i < t.squad; i++) {
        // A squad entry is a 16-bit player id, then one byte for the shirt number and one for the
        // slot.
        const uint8_t *e = t.rec + 52 + 4 * i;
        const int pid = bytes::getLE16(e);
        const int number = e[2], slot = e[3];
        PlayerInfo p;
        // A player without a record keeps a line with number and id. The rest is skipped because p
        // holds nothing usable.
        if (!DB_getPlayer(&p, (uint32_t)pid)) {
            std::printf("%3d  (missing player %d)\n", number, pid);
            continue;
        }
        std::string skills;
        // Packs the twelve skills into one character each, so values 0 to 9 appear as their digit
        // and the column is always 12 wide.
        for (int k = 0; k < 12; k++)
            skills += (char)('0' + p.skills[k]);
        // Slots 0 to 31 are places in the team, 32 is the bench and anything higher a reserve:
        // slot 5 prints "starts, 5".
        std::string place = slot < 32 ? "starts, " + std::to_string(slot) : slot == 32 ? "bench" : "reserve";
        std::string position = std::to_string(p.attrF) + " " + TOOL_utf8(TEXT_get(positionTextId(p.attrF)));
        std::printf("%3d  %s %s %s %3d %3d %4s %3d %6u  %s  %s\n", number, pad(TOOL_utf8(p.fullName, 40), 26).c_str(),
                    positionGroup(p.attrF), pad(position, 28).c_str(), p.age, p.heightCm, p.attrG ? "L" : "R",
                    p.nationality, p.value, pad(skills, 12).c_str(), place.c_str());
    }
    return 0;
}

// Id 0 stands for an empty place and gives "-". Any other id without a record is named in the
// text, so the sheet can still be printed.
std::string playerLabel(uint32_t id)
{
    PlayerInfo p;
    if (!id)
        return "-";
    if (!DB_getPlayer(&p, id))
        return "(missing player " + std::to_string(id) + ")";
    return TOOL_utf8(p.fullName, 40);
}

// Injury and suspension marks from the player's statistics for the team.
std::string availability(uint32_t team, uint32_t player)
{
    PlayerStatsInfo s;
    DB_getPlayerStats(&s, team, player);
    // Each mark begins with a space so that the result can follow a name directly; it stays empty
    // for a player with nothing to report.
    std::string out;
    if (STATS_injuryDays(s.condition))
        out += " injured " + std::to_string(STATS_injuryDays(s.condition)) + " days";
    // A ban hides the suspension count, but an injury is shown beside either: " injured 12 days
    // suspended 2".
    if (s.banned)
        out += " banned";
    else if (s.suspension)
        out += " suspended " + std::to_string(s.suspension);
    return out;
}

// Prints the sheet that DB_getTeam fills in, not the raw squad entries that cmdPlayers reads. Only
// the first of the tactic sets is shown.
int cmdSheet(int id)
{
    TeamInfo info;
    if (!DB_getTeam(&info, (uint32_t)id, 0)) {
        std::fprintf(stderr, "dbtool: there is no team %d\n", id);
        return 1;
    }
    const TeamSheet &sh = info.sheet;
    const TacticSet &s0 = sh.sets[0];
    std::printf("%s (team %d): team sheet %s\n", TOOL_utf8(info.name).c_str(), id,
                TEAMSHEET_hasManageRecord((uint32_t)id) ? "as the manager stored it" : "from the team's defaults");
    std::printf("Formation %d-%d-%d (rows %d %d %d), %d players, %d can start; ratings %d %d %d %d, overall %d\n\n",
                s0.lines[0], s0.lines[1], s0.lines[2], s0.rows[0], s0.rows[1], s0.rows[2], sh.formationSize,
                sh.starters, info.attr[0], info.attr[1], info.attr[2], info.attr[3], info.attr[4]);
    std::printf("Eleven\n%4s  %3s  %-26s %s\n", "Slot", "No", "Name", "Natural position");
    for (const LineupEntry &e : s0.eleven) {
        // A negative slot marks an entry that is not in use. An entry with a slot but no player is
        // still printed, as an empty place.
        if (e.slot < 0)
            continue;
        PlayerInfo p;
        // p is read only after DB_getPlayer has filled it; the order of the tests ensures that.
        std::string natural = e.player && DB_getPlayer(&p, e.player)
                                  ? std::to_string(p.attrF) + " " + positionGroup(p.attrF)
                                  : "";
        // The first group comes from the slot and the last from the player's own position, so a
        // defender placed in midfield shows MF in front and DF at the end.
        std::printf("%2d %s  %3d  %s %s%s\n", e.slot, positionGroup(e.slot), e.shirt,
                    pad(e.player ? playerLabel(e.player) : "(empty place)", 26).c_str(), natural.c_str(),
                    availability((uint32_t)id, e.player).c_str());
    }
    std::printf("\nBench (%d)\n", sh.benchSize);
    // Bench and reserves share the array rest, with the bench first. The second test keeps a large
    // benchSize from running past its end.
    for (int i = 0; i < sh.benchSize && i < SHEET_REST; i++)
        std::printf("      %3d  %s%s\n", sh.rest[i].shirt, playerLabel(sh.rest[i].player).c_str(),
                    availability((uint32_t)id, sh.rest[i].player).c_str());
    bool header = false;
    // The reserves begin where the bench ends. Empty places are skipped here, while the bench
    // prints them as "-".
    for (int i = sh.benchSize; i < SHEET_REST; i++) {
        if (!sh.rest[i].player)
            continue;
        if (!header)
            std::printf("\nReserves\n");
        header = true;
        std::printf("      %3d  %s%s\n", sh.rest[i].shirt, playerLabel(sh.rest[i].player).c_str(),
                    availability((uint32_t)id, sh.rest[i].player).c_str());
    }
    // Sized by SHEET_KICKERS: if that constant grows, add texts here, or the new entries are null
    // pointers handed to printf.
    static const char *const roles[SHEET_KICKERS] = {"corners, one side", "corners, other side", "free kicks",
                                                     "penalties", "kicker 5", "kicker 6", "kicker 7", "kicker 8",
                                                     "kicker 9"};
    std::printf("\nKickers\n");
    // The kickers are stored as player ids, so the shirt number is looked up in the same sheet.
    for (int k = 0; k < SHEET_KICKERS; k++)
        std::printf("  %-20s %3d  %s\n", roles[k], TEAMSHEET_getShirtNumber(&sh, sh.kickers[k]),
                    playerLabel(sh.kickers[k]).c_str());
    std::printf("\nCaptain  %3d  %s\n", TEAMSHEET_getShirtNumber(&sh, sh.captain), playerLabel(sh.captain).c_str());
    return 0;
}

// first is the argument after the command. Without ids it prints nothing and still returns 0; an
// argument that is not a number is read as id 0.
int cmdText(int argc, char **argv, int first)
{
    for (int i = first; i < argc; i++) {
        int id = std::atoi(argv[i]);
        std::printf("%6d  %s\n", id, TOOL_utf8(TEXT_get(id)).c_str());
    }
    return 0;
}

// ok tells whether the file could be opened, not whether it holds anything: an empty file gives
// true and an empty vector.
std::vector<uint8_t> readAll(const std::string &path, bool *ok)
{
    std::ifstream in(path, std::ios::binary);
    *ok = (bool)in;
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the files directly instead of through the database heap, so it can report on a data folder
// that the other commands could not load. Returns 1 if any report was bad.
int cmdCheck()
{
    int bad = 0;
    auto report = [&](const std::string &name, bool loaded, bool sound, const char *why, const std::string &what) {
        if (!loaded)
            std::printf("%-14s missing\n", name.c_str());
        else if (!sound)
            std::printf("%-14s DAMAGED: %s\n", name.c_str(), why);
        else
            std::printf("%-14s ok  %s\n", name.c_str(), what.c_str());
        // A missing file counts as bad too. Language files that are absent never get here, as the
        // loops below pass over them.
        bad += !(loaded && sound);
    };
    const std::string fe = TOOL_dataDir() + "/cmn/fe/";
    bool ok;
    const char *why = "";
    std::vector<uint8_t> main = readAll(fe + "zddb.dbi", &ok);
    // Validation must come before the counts, which follow offsets taken from the file itself.
    bool sound = ok && DB_validateImage(main.data(), main.size(), &why);
    std::string what;
    if (sound) {
        // Takes two steps: the word at field is an offset, and the word at that offset is the
        // count. If the field holds 0x200, the count is read at 0x200.
        auto count = [&](int field) { return bytes::getLE32(main.data() + bytes::getLE32(main.data() + field)); };
        what = std::to_string(count(DBIMAGE_GROUPS)) + " groups, " + std::to_string(count(DBIMAGE_TEAMS)) +
               " teams, " + std::to_string(count(DBIMAGE_PLAYERS)) + " players";
    }
    report("zddb.dbi", ok, sound, why, what);
    for (int lang = 0; lang < TEXT_LANGUAGES; lang++) {
        // Index 13 is passed over, and so is any later language with the code "eng", whose file
        // would otherwise be checked again.
        if (lang == 13 || (lang > 0 && !std::strcmp(TEXT_getLanguageCode(lang), "eng")))
            continue;
        std::string name = std::string("zddb_") + TEXT_getLanguageCode(lang) + ".dbi";
        std::vector<uint8_t> f = readAll(fe + name, &ok);
        // A language file may be absent without the check failing; only the main database has to
        // exist.
        if (!ok)
            continue;
        sound = DB_validateLangImage(f.data(), f.size(), &why);
        // The link count is read only from an image that passed, because its offset comes from the
        // file.
        report(name, true, sound, why, sound ? std::to_string(bytes::getLE32(f.data() + bytes::getLE32(f.data() + DBLANG_LINKS))) + " name links" : "");
    }
    for (int lang = 0; lang < TEXT_LANGUAGES; lang++) {
        // Languages that use the same text file as language 0 are passed over, so that file is
        // reported once.
        if (lang > 0 && !std::strcmp(TEXT_getLanguageFile(lang), TEXT_getLanguageFile(0)))
            continue;
        std::string name = TEXT_getLanguageFile(lang);
        std::vector<uint8_t> f = readAll(fe + name, &ok);
        if (!ok)
            continue;
        sound = TEXT_validateLoc(f.data(), f.size(), &why);
        report(name, true, sound, why, "");
    }
    return bad ? 1 : 0;
}


} // namespace

// Reads the options, then the command, and loads the data only when both are valid. Exit codes: 0
// for success, 1 for missing or bad data, 2 for a wrong command line.
int main(int argc, char **argv)
{
    // Set before the options are read, so that --data can replace it.
    TOOL_dataDir() = TOOL_defaultDataDir(argv[0]);
    std::string lang = "eng";
    bool demo = true;
    int i = 1;
    // Options must stand before the command, as the loop ends at the first argument without a
    // dash. An option that lacks its value ends up as unknown.
    for (; i < argc && argv[i][0] == '-'; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--data" && i + 1 < argc) {
            TOOL_dataDir() = argv[++i];
        } else if (a == "--no-demo") {
            demo = false;
        } else if (a == "--lang" && i + 1 < argc) {
            lang = argv[++i];
        } else {
            std::fprintf(stderr, "dbtool: unknown option %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (i >= argc) {
        usage(stderr);
        return 2;
    }
    const std::string cmd = argv[i];
    // Runs before the language is looked up and anything is loaded, so --lang has no effect on it.
    if (cmd == "check")
        return cmdCheck();
    const int language = languageIndex(lang);
    if (language < 0) {
        std::fprintf(stderr, "dbtool: unknown language '%s'\n", lang.c_str());
        return 2;
    }
    int team = -1;
    if (cmd == "players" || cmd == "sheet") {
        // --team is accepted only right after the command. Without it team stays -1, and text that
        // is not a number gives 0; both are refused below.
        if (i + 2 < argc + 0 && std::string(argv[i + 1]) == "--team")
            team = std::atoi(argv[i + 2]);
        if (team <= 0) {
            std::fprintf(stderr, "dbtool: %s needs --team ID\n", cmd.c_str());
            return 2;
        }
    } else if (cmd != "teams" && cmd != "groups" && cmd != "text") {
        std::fprintf(stderr, "dbtool: unknown command '%s'\n", cmd.c_str());
        usage(stderr);
        return 2;
    }

    // The file hooks are set before TEXT_init, and the heap is made before the first DB_table
    // call. The end of main undoes the two steps in reverse order.
    TEXT_setFileHooks(TOOL_loadHook, TOOL_freeHook);
    DB_createHeap();
    TEXT_init(language);
    // An empty team table is taken as a sign that no database was found.
    if (DB_table(DBT_TEAM)->count == 0) {
        std::fprintf(stderr, "dbtool: no database in %s (run the build, or give --data)\n", TOOL_dataDir().c_str());
        return 1;
    }
    // Has to happen before the command runs, since it changes what the commands read. A missing
    // file is passed over silently, and a refused one only gives a warning.
    if (demo) {
        bool ok;
        const std::vector<uint8_t> state = readAll(TOOL_dataDir() + "/cmn/fe/demo.dbs", &ok);
        const char *why = "";
        if (ok && !DB_loadDemoState(state.data(), state.size(), &why))
            std::fprintf(stderr, "dbtool: the demo state is left out: %s\n", why);
    }
    // The result is kept instead of returned so that the clean-up below runs after each command.
    // The last branch can only be "text", as other names were refused above.
    int rc;
    if (cmd == "teams")
        rc = cmdTeams();
    else if (cmd == "groups")
        rc = cmdGroups();
    else if (cmd == "players")
        rc = cmdPlayers(team);
    else if (cmd == "sheet")
        rc = cmdSheet(team);
    else
        rc = cmdText(argc, argv, i + 1);
    TEXT_purge();
    DB_destroyHeap();
    return rc;
}
