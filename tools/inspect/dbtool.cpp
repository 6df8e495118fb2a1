// dbtool: looks into the football database the way the game loads it.
//
//   dbtool [--data DIR] [--lang CODE] teams
//   dbtool [--data DIR] [--lang CODE] groups
//   dbtool [--data DIR] [--lang CODE] players --team ID
//   dbtool [--data DIR] [--lang CODE] player ID [--set KEY=VALUE]... [--reset]
//   dbtool [--data DIR] [--lang CODE] sheet --team ID
//   dbtool [--data DIR] [--lang CODE] text ID...
//   dbtool [--data DIR] check
//
// The user's changes (stored team sheets, created and changed teams and
// players) come from the user's settings file as the game applies them at
// start-up, unless --no-user.
#include "tools/common/tooldata.h"
#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbdemo.h"
#include "data/dbimage.h"
#include "data/dbplayer.h"
#include "data/dbpool.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "pc/userdir.h"
#include "shell/options.h"
#include "tournament/tm.h"
#include "tools/common/toolfile.h"

#include <algorithm>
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
                 "  players --team ID  the squad of a team: shirt numbers, names, positions, and\n"
                 "                     whether the team sheet lists the player (\"sheet\")\n"
                 "  player ID [--set KEY=VALUE]... [--reset]\n"
                 "                     one player's record; --set changes it in memory (keys: first,\n"
                 "                     second, age, value, height, weight, nationality, skills), and\n"
                 "                     --reset then gives him his record and names from the image\n"
                 "                     back (nothing is written: the user's changes live in the\n"
                 "                     user file)\n"
                 "  sheet --team ID    the team sheet: the eleven of the first tactic set with\n"
                 "                     places and shirt numbers, the bench, the kickers, the captain\n"
                 "  text ID...         texts of the language by id\n"
                 "  check              loads and checks every database and language file\n"
                 "\n"
                 "Options:\n"
                 "  --data DIR   the game's data folder (default: the data folder of the build)\n"
                 "  --lang CODE  language code such as eng or ger (default eng)\n"
                 "  --no-demo    leave out the demo state (the stored team sheets and the players'\n"
                 "               injuries and suspensions of cmn/fe/demo.dbs)\n"
                 "  --user DIR   the user's directory, whose settings file KAVO02 holds the user's changes\n"
                 "               (default: as the game's tools find it, a user folder beside the tool or\n"
                 "               $XDG_DATA_HOME/kavo2002/user); applied as the game does at start-up, over\n"
                 "               the demo state\n"
                 "  --no-user    leave the user's settings file out\n");
}



// Pads a UTF-8 text to a width in characters.
std::string pad(const std::string &s, size_t width)
{
    size_t chars = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so an accented letter
    // of two bytes counts as one character. "Zoé" is 4 bytes but 3 characters, and a width of 5
    // adds two spaces. A text already at or over the width comes back whole, so it is never cut
    // and can push later columns to the right.
    for (unsigned char c : s)
        chars += (c & 0xC0) != 0x80;
    return chars >= width ? s : s + std::string(width - chars, ' ');
}

// Scans upward from 0, so when several indexes share a code the lowest one wins. The -1 for an
// unknown code is what main turns into exit code 2.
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
    static const int ids[36] = {5845, 5548, 6047, 5855, 5856, 5864, 5847, 5846, 6048, 7602, 7603, 7604,
                                7605, 7606, 7607, 5863, 5858, 5869, 5849, 5854, 7608, 7609, 7610, 7611,
                                7612, 7613, 5859, 5868, 5853, 7614, 6054, 7615, 6054, 7614, 7614, 7614};
    return ids[code >= 0 && code < 36 ? code : 0];
}

// Code 0 is GK, 1 to 8 DF, 9 to 25 MF, and 26 upwards FW. The team sheet also passes lineup slots
// through it, so slots and natural positions must go on using the same numbering.
const char *positionGroup(int code) { return code == 0 ? "GK" : code <= 8 ? "DF" : code <= 25 ? "MF" : "FW"; }

// A team as found in the database. rec points into the database's own record and is null when
// position is -1, so callers test position before they read rec. position is the index in the team
// table, not the team's id.
struct TeamView {
    int position = -1;
    const uint8_t *rec = nullptr;
    int squad = 0;
};

TeamView findTeam(int id)
{
    TeamView v;
    DbTable *teams = DB_table(DBT_TEAM);
    v.position = DB_findRecord(teams, (uint32_t)id, nullptr);
    if (v.position < 0)
        return v;
    v.rec = DB_teamAt(v.position);
    // The squad size sits in bits 8 to 13 of the word at byte 12: 0x1900 gives 25. Six bits can
    // hold up to 63, so the clamp to 32 bounds every loop over the squad entries, which start at
    // byte 52 and take 4 bytes each.
    v.squad = (int)((bytes::getLE32(v.rec + 12) >> 8) & 63);
    if (v.squad > 32)
        v.squad = 32;
    return v;
}

// part picks one of three names held in one unpacked buffer and must be 0, 1 or 2, as it indexes
// the offset table unchecked. A name that cannot be unpacked becomes "?", so the listings still
// print their line.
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
        // Byte 3 of a squad entry is the lineup slot, and values below 32 mean the player starts.
        // Starters whose record is not found are left out of both the sum and the count, so they
        // do not pull the mean down.
        if (t.rec[52 + 4 * i + 3] < 32 && DB_getPlayer(&p, bytes::getLE16(t.rec + 52 + 4 * i))) {
            sum += p.skillSum;
            n++;
        }
    }
    // The cast comes before the division to keep the fraction, and a team without any starter
    // found gives 0.0 instead of dividing by zero.
    return n ? (double)sum / n : 0.0;
}

// A group record in unpacked form. ofGroups decides what the child ids in rec mean: ids of other
// groups when set, ids of teams when not. rec points into the database's record.
struct GroupView {
    uint32_t id;
    bool ofGroups;
    bool flag;
    int children;
    const uint8_t *rec;
    int position;
};

GroupView groupAt(int i)
{
    const uint8_t *r = DB_groupAt(i);
    const uint32_t packed = bytes::getLE32(r + 4);
    // The packed word holds ofGroups in bit 0, the flag in bit 1 and the child count in bits 4 to
    // 11. For example 0x141 is a group of groups, flag clear, with 0x14 = 20 children. The count
    // is capped at 64 on return, which bounds the callers' reads of the 16-bit ids from byte 8 on.
    int children = (int)((packed >> 4) & 0xFF);
    return {bytes::getLE16(r), (packed & 1) != 0, (packed & 2) != 0, children > 64 ? 64 : children, r, i};
}

// An id without a team record still gets a line, so a group that names a missing team shows up in
// the listing.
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

int cmdTeams()
{
    DbTable *groups = DB_table(DBT_GROUP);
    DbTable *teams = DB_table(DBT_TEAM);
    // Marked by position in the team table, not by team id, because the second pass walks the
    // table by position.
    std::vector<bool> grouped(teams->count, false);
    for (int i = 0; i < groups->count; i++) {
        GroupView g = groupAt(i);
        // The children of such a group are group ids and must not be looked up as teams. Their
        // teams are printed under the groups that list them directly.
        if (g.ofGroups)
            continue;
        std::printf("Group %u: %s (%d teams)\n", g.id, TOOL_utf8(DB_groupNameAt(i)).c_str(), g.children);
        for (int c = 0; c < g.children; c++) {
            int id = bytes::getLE16(g.rec + 8 + 2 * c);
            int at = DB_findRecord(teams, (uint32_t)id, nullptr);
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
        // The heading waits for the first ungrouped team, so nothing is printed when every team
        // belongs to a group.
        if (!header)
            std::printf("Teams in no group:\n");
        header = true;
        printTeamLine(bytes::getLE16(DB_teamAt(i)));
    }
    return 0;
}

// Child ids are printed as stored, without a lookup, so ids that lead nowhere appear too. The
// "groups:" or "teams:" prefix says which table they belong to.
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

// Prints the squad in the order of the team record, then compares the team sheet's player list
// with that squad to find those listed but not yet in it. An unknown team gives exit code 1.
int cmdPlayers(int id)
{
    TeamView t = findTeam(id);
    if (t.position < 0) {
        std::fprintf(stderr, "dbtool: there is no team %d\n", id);
        return 1;
    }
    // The money is the low 24 bits of the word at byte 8; the mask drops the top byte, which is
    // not part of the amount.
    std::printf("%s (team %d, %s, \"%s\"), %d players, money %u thousand\n\n", teamName(t.position, 2).c_str(), id,
                teamName(t.position, 0).c_str(), teamName(t.position, 1).c_str(), t.squad,
                bytes::getLE32(t.rec + 8) & 0xFFFFFF);
    std::printf("%3s  %-26s %-2s %-28s %3s %3s %4s %3s %6s  %-12s  %-5s  %s\n", "No", "Name", "", "Position", "Age",
                "cm", "Foot", "Nat", "Value", "Skills", "Sheet", "Place");
    for (int i = 0; i < t.squad; i++) {
        const uint8_t *e = t.rec + 52 + 4 * i;
        const int pid = bytes::getLE16(e);
        // A squad entry is a 16-bit player id, then the shirt number in byte 2 and the lineup slot
        // in byte 3.
        const int number = e[2], slot = e[3];
        PlayerInfo p;
        if (!DB_getPlayer(&p, (uint32_t)pid)) {
            std::printf("%3d  (missing player %d)\n", number, pid);
            continue;
        }
        std::string skills;
        // Twelve skills become one digit each, the same form that --set skills= accepts.
        for (int k = 0; k < 12; k++)
            skills += (char)('0' + p.skills[k]);
        // Slots 0 to 31 are places in the starting eleven, 32 is the bench and anything above is a
        // reserve.
        std::string place = slot < 32 ? "starts, " + std::to_string(slot) : slot == 32 ? "bench" : "reserve";
        std::string position = std::to_string(p.attrF) + " " + TOOL_utf8(TEXT_get(positionTextId(p.attrF)));
        // Only whether an entry exists matters here, so no output record is passed.
        const char *sheet = DB_getPlayerInTeam(nullptr, (uint32_t)pid, (uint32_t)id) ? "sheet" : "-";
        std::printf("%3d  %s %s %s %3d %3d %4s %3d %6u  %s  %-5s  %s\n", number,
                    pad(TOOL_utf8(p.fullName, 40), 26).c_str(), positionGroup(p.attrF), pad(position, 28).c_str(), p.age,
                    p.heightCm, p.attrG ? "L" : "R", p.nationality, p.value, pad(skills, 12).c_str(), sheet,
                    place.c_str());
    }
    // The team sheet may list players the squad does not hold yet (players
    // transferring in).
    std::vector<uint32_t> arriving;
    const DbTable *list = DB_table(DBT_SORT_PLAYER);
    // DB_listTeamPlayers runs once, in the loop's initialiser, before any entry is read, and its
    // result bounds the reads from the list table.
    for (int i = 0, n = DB_listTeamPlayers((uint32_t)id); i < n; i++) {
        const uint32_t pid = DB_keyPlayerId(DB_listAt(list, i));
        bool inSquad = false;
        // The search ends at the first match; an id that gets through the whole squad unmatched is
        // kept as arriving.
        for (int k = 0; k < t.squad && !inSquad; k++)
            inSquad = bytes::getLE16(t.rec + 52 + 4 * k) == pid;
        if (!inSquad)
            arriving.push_back(pid);
    }
    if (!arriving.empty()) {
        std::printf("\nOn the team sheet, not in the squad yet:\n");
        for (uint32_t pid : arriving) {
            PlayerInfo p;
            if (DB_getPlayer(&p, pid))
                std::printf("     %s (player %u)\n", TOOL_utf8(p.fullName, 40).c_str(), pid);
        }
    }
    return 0;
}

// Reads the player from the database again by id instead of taking the caller's copy. After a
// change or a reset it therefore shows what the database now holds, not what was asked for.
void printPlayer(const char *title, uint32_t id)
{
    PlayerInfo p;
    if (!DB_getPlayer(&p, id)) {
        std::printf("%s: player %u is not in the database\n", title, id);
        return;
    }
    static const char *const states[3] = {"as in the image", "changed", "made by the user"};
    PlayerName name;
    const int position = DB_findRecord(DB_table(DBT_PLAYER), id, nullptr);
    DB_unpackPlayerName(position, &name);
    std::string skills;
    for (int k = 0; k < 12; k++)
        skills += (char)('0' + p.skills[k]);
    // The state is checked against the three labels before it indexes them; a higher value prints
    // "?".
    std::printf("%s: player %u, %s (%s)\n", title, id, TOOL_utf8(p.fullName, 40).c_str(),
                p.editState < 3 ? states[p.editState] : "?");
    std::printf("  first name \"%s\", second name \"%s\", name link flags 0x%04X\n", TOOL_utf8(name.first, 40).c_str(),
                TOOL_utf8(name.second, 40).c_str(), name.flags);
    std::printf("  age %d, %d cm, %d kg, nationality %d, value %u, position %d %s\n", p.age, p.heightCm, p.weightKg,
                p.nationality, p.value, p.attrF, TOOL_utf8(TEXT_get(positionTextId(p.attrF))).c_str());
    std::printf("  skills %s (sum %d)\n", skills.c_str(), p.skillSum);
}

// Changes one field of a work record; false for an unknown key or a bad value.
bool setField(PlayerInfo &p, const std::string &key, const std::string &value)
{
    // Accepts the value only if all of it is a decimal number within lo and hi: "18x" fails
    // because parsing stops at the x, and an empty value fails too. *out is written only on
    // success.
    auto number = [&](long lo, long hi, long *out) {
        char *end = nullptr;
        const long v = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end || v < lo || v > hi)
            return false;
        *out = v;
        return true;
    };
    long v = 0;
    if (key == "first" || key == "second") {
        std::u16string first, second;
        const std::u16string full(p.fullName);
        first = full.substr(0, std::min<size_t>(p.firstNameLength, full.size()));
        // The full name is split by the stored length of the first name. "AB CDE" with length 2
        // gives "AB" and, skipping the space, "CDE" from index 3. With length 0 there is no space
        // to skip and everything is the second name. The min keeps the start within the string,
        // since substr throws beyond its end.
        second = full.substr(std::min(full.size(), (size_t)p.firstNameLength + (p.firstNameLength ? 1 : 0)));
        (key == "first" ? first : second) = TOOL_utf16(value);
        const std::u16string joined = first.empty() ? second : first + u" " + second;
        // The limit counts UTF-16 units and leaves one of the 40 that are read elsewhere for the
        // terminating zero, which the memset provides.
        if (joined.size() > 39)
            return false;
        std::memset(p.fullName, 0, sizeof p.fullName);
        std::memcpy(p.fullName, joined.c_str(), 2 * joined.size());
        // The length must follow the new text, because the next change of a name on the same
        // record splits by it.
        p.firstNameLength = (uint16_t)first.size();
        return true;
    }
    if (key == "skills") {
        if (value.size() != 12)
            return false;
        // A bad digit can leave the earlier skills already changed in p. The caller drops the
        // whole record on failure, so nothing half-set reaches the database.
        for (int k = 0; k < 12; k++) {
            if (value[k] < '0' || value[k] > '6')
                return false;
            p.skills[k] = (uint8_t)(value[k] - '0');
        }
        return true;
    }
    // A known key with a bad number fails its own condition, matches none of the later keys and
    // ends in the final else, so bad numbers and unknown keys are refused in the same way. The
    // upper bounds also keep each value within the type it is cast to.
    if (key == "age" && number(16, 47, &v))
        p.age = (uint8_t)v;
    else if (key == "value" && number(0, 65535, &v))
        p.value = (uint32_t)v;
    else if (key == "height" && number(128, 255, &v))
        p.heightCm = (uint8_t)v;
    else if (key == "weight" && number(32, 159, &v))
        p.weightKg = (uint16_t)v;
    else if (key == "nationality" && number(0, 255, &v))
        p.nationality = (int16_t)v;
    else
        return false;
    return true;
}

// All --set changes collect in one copy that is stored once, so one bad argument leaves the
// database untouched. The reset comes after the change, and with both options the output shows the
// player before, changed and restored. Exit code 2 means a bad argument, 1 a refusal or failure of
// the database.
int cmdPlayer(uint32_t id, const std::vector<std::string> &sets, bool reset)
{
    PlayerInfo p;
    if (!DB_getPlayer(&p, id)) {
        std::fprintf(stderr, "dbtool: there is no player %u\n", id);
        return 1;
    }
    printPlayer("In the database", id);
    if (!sets.empty()) {
        for (const std::string &kv : sets) {
            const size_t eq = kv.find('=');
            // Splits at the first '=', so the value itself may contain more of them.
            if (eq == std::string::npos || !setField(p, kv.substr(0, eq), kv.substr(eq + 1))) {
                std::fprintf(stderr, "dbtool: cannot set '%s'\n", kv.c_str());
                return 2;
            }
        }
        if (!DB_setPlayer(&p, id)) {
            std::fprintf(stderr, "dbtool: the database refuses the change (too many changed players)\n");
            return 1;
        }
        printPlayer("Changed", id);
    }
    if (reset) {
        // The image's records, as the game binds them while the user's
        // changes are edited.
        if (!TEXT_bindResetImages()) {
            std::fprintf(stderr, "dbtool: the database image cannot be read again for the reset\n");
            return 1;
        }
        const int done = DB_resetPlayer(id);
        printPlayer(done ? "Reset" : "Reset (nothing to reset)", id);
    }
    return 0;
}

// Id 0 marks an empty place and gives "-". An id without a record is named by its number, which
// keeps it apart from an empty place.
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
    std::string out;
    // An injury is shown beside a ban or suspension, but a ban hides the suspension count. Each
    // mark starts with a space, so the result can follow a name directly and is empty when there
    // is nothing to tell.
    if (STATS_injuryDays(s.condition))
        out += " injured " + std::to_string(STATS_injuryDays(s.condition)) + " days";
    if (s.banned)
        out += " banned";
    else if (s.suspension)
        out += " suspended " + std::to_string(s.suspension);
    return out;
}

int cmdSheet(int id)
{
    TeamInfo info;
    if (!DB_getTeam(&info, (uint32_t)id, 0)) {
        std::fprintf(stderr, "dbtool: there is no team %d\n", id);
        return 1;
    }
    // Both references point into info, so it has to stay alive for the whole function.
    const TeamSheet &sh = info.sheet;
    const TacticSet &s0 = sh.sets[0];
    std::printf("%s (team %d): team sheet %s\n", TOOL_utf8(info.name).c_str(), id,
                TEAMSHEET_hasManageRecord((uint32_t)id) ? "as the manager stored it" : "from the team's defaults");
    std::printf("Formation %d-%d-%d (rows %d %d %d), %d players, %d can start; ratings %d %d %d %d, overall %d\n\n",
                s0.lines[0], s0.lines[1], s0.lines[2], s0.rows[0], s0.rows[1], s0.rows[2], sh.formationSize,
                sh.starters, info.attr[0], info.attr[1], info.attr[2], info.attr[3], info.attr[4]);
    std::printf("Strategy: attack %d, defence %d, passing %d, marking %d\n\n", s0.value1, s0.value2, s0.flag3,
                s0.value4);
    std::printf("Eleven\n%4s  %3s  %-26s %s\n", "Slot", "No", "Name", "Natural position");
    for (const LineupEntry &e : s0.eleven) {
        // Entries with a negative slot hold no place on the pitch. A place without a player is
        // still printed, as "(empty place)".
        if (e.slot < 0)
            continue;
        PlayerInfo p;
        // The test of e.player comes first, so p is filled and read only for a place that has a
        // player.
        std::string natural = e.player && DB_getPlayer(&p, e.player)
                                  ? std::to_string(p.attrF) + " " + positionGroup(p.attrF)
                                  : "";
        // The group after the slot is where he plays; the natural position at the end is his own.
        // A player put out of position shows two different groups.
        std::printf("%2d %s  %3d  %s %s%s\n", e.slot, positionGroup(e.slot), e.shirt,
                    pad(e.player ? playerLabel(e.player) : "(empty place)", 26).c_str(), natural.c_str(),
                    availability((uint32_t)id, e.player).c_str());
    }
    std::printf("\nBench (%d)\n", sh.benchSize);
    // rest holds the bench first and the reserves after it: with a bench of 7, entries 0 to 6 are
    // the bench and 7 onwards the reserves. The second condition keeps the loop inside the array
    // whatever benchSize says.
    for (int i = 0; i < sh.benchSize && i < SHEET_REST; i++)
        std::printf("      %3d  %s%s\n", sh.rest[i].shirt, playerLabel(sh.rest[i].player).c_str(),
                    availability((uint32_t)id, sh.rest[i].player).c_str());
    bool header = false;
    for (int i = sh.benchSize; i < SHEET_REST; i++) {
        if (!sh.rest[i].player)
            continue;
        if (!header)
            std::printf("\nReserves\n");
        header = true;
        std::printf("      %3d  %s%s\n", sh.rest[i].shirt, playerLabel(sh.rest[i].player).c_str(),
                    availability((uint32_t)id, sh.rest[i].player).c_str());
    }
    // Labels by kicker index. If SHEET_KICKERS grows beyond nine, add labels here, or the new
    // entries are null pointers handed to printf.
    static const char *const roles[SHEET_KICKERS] = {"corners, one side", "corners, other side", "free kicks",
                                                     "penalties", "kicker 5", "kicker 6", "kicker 7", "kicker 8",
                                                     "kicker 9"};
    std::printf("\nKickers\n");
    // Kickers and the captain are stored as player ids, so their shirt numbers have to be looked
    // up on the sheet.
    for (int k = 0; k < SHEET_KICKERS; k++)
        std::printf("  %-20s %3d  %s\n", roles[k], TEAMSHEET_getShirtNumber(&sh, sh.kickers[k]),
                    playerLabel(sh.kickers[k]).c_str());
    std::printf("\nCaptain  %3d  %s\n", TEAMSHEET_getShirtNumber(&sh, sh.captain), playerLabel(sh.captain).c_str());
    return 0;
}

int cmdText(int argc, char **argv, int first)
{
    for (int i = first; i < argc; i++) {
        // An argument that is not a number reads as 0 and is looked up as text 0.
        int id = std::atoi(argv[i]);
        std::printf("%6d  %s\n", id, TOOL_utf8(TEXT_get(id)).c_str());
    }
    return 0;
}

// Returns the file's bytes and reports through ok, which must not be null, whether the read
// worked. That keeps a missing file apart from an empty one.
std::vector<uint8_t> readAll(const std::string &path, bool *ok)
{
    std::vector<uint8_t> bytes;
    *ok = TOOL_readFile(path, bytes);
    return bytes;
}

// Reads the files directly and runs the validators on them, without loading the database, so it
// also works on data the game could not start with. Each missing or damaged file reported adds to
// bad, and any at all gives exit code 1.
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
        bad += !(loaded && sound);
    };
    const std::string fe = TOOL_dataDir() + "/cmn/fe/";
    bool ok;
    const char *why = "";
    std::vector<uint8_t> main = readAll(fe + "zddb.dbi", &ok);
    // The validator runs only on a file that was read. It sets why for the report when it refuses
    // the image.
    bool sound = ok && DB_validateImage(main.data(), main.size(), &why);
    std::string what;
    if (sound) {
        // The word at field is the offset of a table, and the table's first word is its entry
        // count: an offset of 0x40 means the count is read at byte 0x40. The offsets are followed
        // without a check, so this may run only after the image has passed validation.
        auto count = [&](int field) { return bytes::getLE32(main.data() + bytes::getLE32(main.data() + field)); };
        what = std::to_string(count(DBIMAGE_GROUPS)) + " groups, " + std::to_string(count(DBIMAGE_TEAMS)) +
               " teams, " + std::to_string(count(DBIMAGE_PLAYERS)) + " players";
    }
    report("zddb.dbi", ok, sound, why, what);
    for (int lang = 0; lang < TEXT_LANGUAGES; lang++) {
        // Leaves out index 13, and later indexes that share the code "eng", so that file is not
        // checked twice.
        if (lang == 13 || (lang > 0 && !std::strcmp(TEXT_getLanguageCode(lang), "eng")))
            continue;
        std::string name = std::string("zddb_") + TEXT_getLanguageCode(lang) + ".dbi";
        std::vector<uint8_t> f = readAll(fe + name, &ok);
        // A language file that is absent is passed over and does not count as bad, unlike
        // zddb.dbi, whose absence does.
        if (!ok)
            continue;
        sound = DB_validateLangImage(f.data(), f.size(), &why);
        // The link count follows an offset in the file, so it is read only when the image is
        // sound.
        report(name, true, sound, why, sound ? std::to_string(bytes::getLE32(f.data() + bytes::getLE32(f.data() + DBLANG_LINKS))) + " name links" : "");
    }
    for (int lang = 0; lang < TEXT_LANGUAGES; lang++) {
        // Skips later languages that use the same text file as language 0, which has been checked
        // already.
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


// The user's settings file of the directory: its database sections applied
// as the game applies them at start-up (the stored team sheets, the user's
// teams and players). Nothing when the directory holds no settings file.
void applyUserFile(const std::string &dir)
{
    // The directory has to be set before the settings file is looked up below; an empty one leaves
    // the default in force.
    if (!dir.empty())
        USERDIR_set(dir.c_str());
    OPTIONS_init();
    OPTIONS_setDefaults(OPTIONS_getCurrent(), 0);
    FEIO_init();
    TM_buildRecordTeams();
    if (!FEIO_fileExists(nullptr, FEIO_getProfileFileName()))
        return;
    const char *file = FEIO_resolve(FEIO_getProfileFileName());
    // A resolved path may start with a '!' marker, which is dropped for the message. Without the
    // marker the user's directory is shown instead.
    const std::string shown = file && file[0] == '!' ? file + 1 : USERDIR_get();
    // The reset images are bound just for the load and released again whatever its result, which
    // is kept so that it can be judged afterwards.
    TEXT_bindResetImages();
    const int result = FEIO_loadSettings(nullptr, FEIO_LOAD_DB_EDITS);
    TEXT_unbindResetImages();
    // Only 1 counts as complete. Any other result is reported with its number and the tool carries
    // on with what was applied. The messages go to stderr, so the command's own output stays
    // unmixed.
    if (result == 1)
        std::fprintf(stderr, "dbtool: with the user's changes of %s\n", shown.c_str());
    else
        std::fprintf(stderr, "dbtool: the user's changes of %s are not all applied (%d)\n", shown.c_str(), result);
}

} // namespace

// Checks the options, the command and its arguments before any heap is created, so a usage error
// can return 2 with nothing to undo. Then it loads the texts and the database, lays the demo state
// and the user's changes over them, runs one command and tears everything down.
int main(int argc, char **argv)
{
    TOOL_dataDir() = TOOL_defaultDataDir(argv[0]);
    std::string lang = "eng";
    bool demo = true;
    bool user = true;
    std::string userDir;
    int i = 1;
    // Options count only before the command, as the first argument without a leading '-' ends the
    // loop. An option that lacks its value fails the i + 1 test and is reported as unknown.
    for (; i < argc && argv[i][0] == '-'; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--data" && i + 1 < argc) {
            TOOL_dataDir() = argv[++i];
        } else if (a == "--no-demo") {
            demo = false;
        } else if (a == "--no-user") {
            user = false;
        } else if (a == "--user" && i + 1 < argc) {
            userDir = argv[++i];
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
    // Runs before the language test and before any loading, since it reads the files itself.
    if (cmd == "check")
        return cmdCheck();
    const int language = languageIndex(lang);
    if (language < 0) {
        std::fprintf(stderr, "dbtool: unknown language '%s'\n", lang.c_str());
        return 2;
    }
    int team = -1;
    long playerId = 0;
    std::vector<std::string> sets;
    bool reset = false;
    if (cmd == "player") {
        char *end = nullptr;
        if (i + 1 < argc)
            playerId = std::strtol(argv[i + 1], &end, 10);
        // Without an id, end is still null; playerId is then 0, so the first test ends the
        // condition before *end is read. Keep that order. Text after the number, as in "12x", is
        // refused, and 65535 is the highest id a 16-bit squad entry can hold.
        if (playerId <= 0 || playerId > 65535 || *end) {
            std::fprintf(stderr, "dbtool: player needs a player id\n");
            return 2;
        }
        for (int k = i + 2; k < argc; k++) {
            const std::string a = argv[k];
            if (a == "--set" && k + 1 < argc) {
                sets.push_back(argv[++k]);
            } else if (a == "--reset") {
                reset = true;
            } else {
                std::fprintf(stderr, "dbtool: unknown argument %s\n", a.c_str());
                return 2;
            }
        }
    } else if (cmd == "players" || cmd == "sheet") {
        if (i + 2 < argc + 0 && std::string(argv[i + 1]) == "--team")
            team = std::atoi(argv[i + 2]);
        // Covers a missing --team, where team is still -1, and an id that is not a number, which
        // atoi reads as 0.
        if (team <= 0) {
            std::fprintf(stderr, "dbtool: %s needs --team ID\n", cmd.c_str());
            return 2;
        }
    } else if (cmd != "teams" && cmd != "groups" && cmd != "text") {
        std::fprintf(stderr, "dbtool: unknown command '%s'\n", cmd.c_str());
        usage(stderr);
        return 2;
    }

    // The file hooks must be in place before TEXT_init, which loads through them, and the heaps
    // must exist before there is data to put in them.
    TEXT_setFileHooks(TOOL_loadHook, TOOL_freeHook);
    DB_createHeap();
    if (user)
        TM_initHeap();
    TEXT_init(language);
    // An empty team table is taken as the sign that no database was loaded from the data folder.
    if (DB_table(DBT_TEAM)->count == 0) {
        std::fprintf(stderr, "dbtool: no database in %s (run the build, or give --data)\n", TOOL_dataDir().c_str());
        return 1;
    }
    if (demo) {
        bool ok;
        const std::vector<uint8_t> state = readAll(TOOL_dataDir() + "/cmn/fe/demo.dbs", &ok);
        const char *why = "";
        // A missing demo file is passed over silently. One that is refused only gives a message,
        // and the command runs without it.
        if (ok && !DB_loadDemoState(state.data(), state.size(), &why))
            std::fprintf(stderr, "dbtool: the demo state is left out: %s\n", why);
    }
    // Comes after the demo state so that the user's stored sheets and changes win over it.
    if (user)
        applyUserFile(userDir);
    int rc;
    if (cmd == "teams")
        rc = cmdTeams();
    else if (cmd == "groups")
        rc = cmdGroups();
    else if (cmd == "players")
        rc = cmdPlayers(team);
    else if (cmd == "player")
        rc = cmdPlayer((uint32_t)playerId, sets, reset);
    else if (cmd == "sheet")
        rc = cmdSheet(team);
    else
        rc = cmdText(argc, argv, i + 1);
    // Torn down in the reverse order of the set-up: the texts first, then the database heap.
    TEXT_purge();
    DB_destroyHeap();
    return rc;
}
