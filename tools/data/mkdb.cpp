// mkdb: builds the football database and the language files from the text
// sources in datasrc/db and datasrc/text, and generates squads.
//
//   mkdb db SRCDIR OUTDIR LANG...      zddb.dbi, one zddb_LANG.dbi per language and
//                                      the demo state demo.dbs
//   mkdb loc SOURCE.txt OUT.loc        a language text file
//   mkdb keymap SOURCE.txt OUT.txt     a keyboard character map
//   mkdb squad [options]               prints a generated squad in the players.txt form
//
// Every source is UTF-8 text; '#' starts a comment line; fields are
// separated by '|'. See the header comments of the files in datasrc/db.
#include "tools/common/toolfile.h"
#include "cmn/bytes.h"
#include "data/db.h"
#include "data/dbimage.h"
#include "data/dbplayer.h"
#include "data/dbdemo.h"
#include "data/dbpool.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/teamsheet.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Turns text sources into data files, or prints a generated squad, as the first argument tells
// main. The db command keeps a fixed order: load the sources into a Database, let buildWorld add
// to it, sort and check it, choose the squads, then write the main image, one name image per
// language and the demo state. The other commands share its line reader, number parser and UTF-8
// decoder, and squad shares the generator with buildWorld. Bad input ends the process through fail
// with status 1, so the helpers need no error returns, and files written before that stay on disk.
[[noreturn]] void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The noreturn mark on the declaration lets widen leave cp and extra unset in the branch that
// fails, and the format attribute has the compiler check the arguments against the format string.
void fail(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    std::fprintf(stderr, "mkdb: ");
    std::vfprintf(stderr, format, ap);
    std::fprintf(stderr, "\n");
    va_end(ap);
    std::exit(1);
}

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkdb db SRCDIR OUTDIR LANG...\n"
                 "       mkdb loc SOURCE.txt OUT.loc\n"
                 "       mkdb keymap SOURCE.txt OUT.txt\n"
                 "       mkdb squad --team ID --first-id N --nation C [--level 1-5] [--formation F]\n"
                 "                  [--size 18-22] [--seed S] [--foreign C,C...] --parts FILE\n"
                 "\n"
                 "db      reads groups.txt, teams.txt, players.txt and names_LANG.txt from SRCDIR and\n"
                 "        writes OUTDIR/zddb.dbi and OUTDIR/zddb_LANG.dbi for each language code\n"
                 "        (the first language's names are those of groups.txt and teams.txt);\n"
                 "        with world.txt, tmids.txt and nameparts.txt the competitions' world: the groups\n"
                 "        and teams the tournament manager's tables name, with generated squads;\n"
                 "        with manage.txt and status.txt also OUTDIR/demo.dbs, the demo state: stored\n"
                 "        team sheets and the players' injuries and suspensions\n"
                 "loc     turns 'id | text' lines into a language text file\n"
                 "keymap  turns 'code character' lines into a keyboard character map\n"
                 "squad   prints an invented squad for players.txt, made from the name parts\n"
                 "        of FILE for the nation; the same seed gives the same squad\n");
}

// ---------------------------------------------------------------------------
// Text helpers

std::string readText(const std::string &path)
{
    // Binary mode keeps the bytes as they are on any platform; a carriage return at a line's end
    // is taken off later by trim.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail("cannot read %s", path.c_str());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::vector<uint8_t> &data)
{
    if (!TOOL_writeFile(path, data))
        fail("cannot write %s", path.c_str());
}

// Strips blanks, tabs and carriage returns at both ends and leaves inner ones alone; text made of
// nothing else comes back empty. With the carriage return in the set, sources with CR LF line ends
// read the same as those with LF.
std::string trim(const std::string &s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos)
        return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// A line with n bars gives n + 1 trimmed fields, empty ones included, so callers can test for an
// exact count: "7 | | x" gives "7", "" and "x". A bar cannot be escaped here; cmdLoc, whose texts
// may hold bars, cuts its lines itself.
std::vector<std::string> splitFields(const std::string &line)
{
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == '|') {
            out.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(trim(cur));
    return out;
}

// Runs of whitespace count as one separator and no empty word comes out, so an empty field gives
// an empty list.
std::vector<std::string> splitWords(const std::string &s)
{
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Decodes UTF-8 to 16-bit text (characters of the basic plane only).
std::u16string widen(const std::string &s, const std::string &where)
{
    // The result holds one 16-bit unit per character, which is why callers measure name lengths on
    // it and not on the UTF-8 bytes. The where text serves the messages alone.
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = (unsigned char)s[i];
        uint32_t cp;
        int extra;
        if (c < 0x80) {
            cp = c;
            extra = 0;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else {
            fail("%s: a character outside the basic plane or bad UTF-8", where.c_str());
        }
        // For a multi-byte sequence this comes down to i + extra >= s.size(): the last
        // continuation byte must exist before the loop below reads it.
        if (i + extra >= s.size() + (extra ? 0 : 1) && extra)
            fail("%s: truncated UTF-8", where.c_str());
        for (int k = 1; k <= extra; k++) {
            unsigned char d = (unsigned char)s[i + k];
            if ((d & 0xC0) != 0x80)
                fail("%s: bad UTF-8", where.c_str());
            cp = (cp << 6) | (d & 0x3F);
        }
        // Zero ends the stored strings, FFFF hex separates the three names of a team entry in
        // nameImage, and D800 to DFFF are halves of surrogate pairs. A character with one of these
        // values would break the stored text, so it is refused here for all callers.
        if (cp == 0 || cp == 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            fail("%s: character U+%04X cannot be stored", where.c_str(), cp);
        out.push_back((char16_t)cp);
        i += 1 + extra;
    }
    return out;
}

// The number counts from 1 over all lines of the file, skipped ones too, so a message points at
// the line an editor shows.
struct Line {
    int number;
    std::string text;
};

// The meaningful lines of a source: no comments, no blank lines.
std::vector<Line> sourceLines(const std::string &path)
{
    std::vector<Line> out;
    std::istringstream in(readText(path));
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        n++;
        // The test runs on the trimmed text, so an indented '#' starts a comment as well, while a
        // '#' further along the line is kept as text.
        std::string t = trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        out.push_back({n, t});
    }
    return out;
}

// Accepts decimal text that is a number up to its last character, with both bounds inclusive:
// "12x" and "" are refused. A number too large for long comes back from strtol as the largest long
// and then fails the range test.
long toInt(const std::string &s, const std::string &where, long lo, long hi)
{
    char *end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end)
        fail("%s: '%s' is not a number", where.c_str(), s.c_str());
    if (v < lo || v > hi)
        fail("%s: %ld is outside %ld..%ld", where.c_str(), v, lo, hi);
    return v;
}

// Gives "path:line", the prefix of messages about one source line.
std::string at(const std::string &path, int line)
{
    return path + ":" + std::to_string(line);
}

// Appends the low 16 bits, low byte first, whatever the machine's byte order. Higher bits are
// dropped without notice, so the caller must have checked the range.
void put16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

void put32(std::vector<uint8_t> &out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Pads with zero bytes to a multiple of four: 22 bytes become 24, and 24 stay 24. The count is
// that of the whole vector, so out must hold the file from its first byte for the offsets to be
// aligned.
void align4(std::vector<uint8_t> &out)
{
    while (out.size() & 3)
        out.push_back(0);
}

// ---------------------------------------------------------------------------
// Formations: rows of the defence, midfield and attack lines and the
// position codes they give.

struct Formation {
    const char *name;
    // Rows as the team sheet counts them: teamRecord stores them in 4, 5 and 5 bits, and
    // loadManage builds the slots of a stored sheet from them.
    int defenceRow, midfieldRow, attackRow;
    std::vector<int> places; // goalkeeper first
};

const std::vector<Formation> &formations()
{
    // The places ascend from goalkeeper 0 through the lines that positionGroup tells apart: 4-4-2
    // has 1 3 5 7 in defence, 15 16 18 19 in midfield and 26 28 in attack. generateSquad draws
    // from each of the three lines, so a new entry needs at least one place in each. TeamSrc and
    // SquadSpec keep pointers into this list, so it must stay unchanged while the program runs.
    static const std::vector<Formation> f = {
        {"4-4-2", 3, 5, 1, {0, 1, 3, 5, 7, 15, 16, 18, 19, 26, 28}},
        {"4-3-3", 3, 1, 3, {0, 1, 3, 5, 7, 15, 17, 19, 26, 27, 28}},
        {"3-5-2", 0, 12, 1, {0, 3, 5, 7, 9, 13, 17, 22, 24, 26, 28}},
        {"5-3-2", 5, 1, 1, {0, 3, 4, 5, 6, 7, 15, 17, 19, 26, 28}},
        {"4-5-1", 3, 12, 0, {0, 1, 3, 5, 7, 9, 13, 17, 22, 24, 27}},
    };
    return f;
}

// The name must match exactly; null means unknown, and the callers turn that into an error.
const Formation *findFormation(const std::string &name)
{
    for (const Formation &f : formations())
        if (name == f.name)
            return &f;
    return nullptr;
}

// Position group of a position code: 0 goalkeeper, 1 defence, 2 midfield, 3 attack.
int positionGroup(int code) { return code == 0 ? 0 : code <= 8 ? 1 : code <= 25 ? 2 : 3; }

// A player's rating for his position group (skills counted as value + 1).
double rating(const int s[12], int group)
{
    // The weights add up to 12 in each of the four groups, so skills of 0..6 give ratings from 25
    // to 97, and twelve skills of 3 give 12 * 4 + 13 = 61 for any group. The captain's choice
    // compares ratings across groups, so a change to one weight needs a balancing change in the
    // same line.
    auto v = [&](int k) { return s[k] + 1.0; };
    switch (group) {
    case 0: return 0.25 * v(8) + 2.5 * v(5) + 3.5 * v(9) + 3 * v(10) + 2 * v(11) + 0.25 * (v(0) + v(2) + v(1)) + 13;
    case 1: return 0.5 * v(0) + 3 * v(4) + 2.5 * v(3) + 2 * v(1) + v(8) + v(2) + v(5) + v(7) + 13;
    case 2: return 0.5 * v(0) + 3 * v(2) + 2 * v(5) + 2 * v(7) + 2 * v(1) + v(4) + v(8) + 0.5 * v(3) + 13;
    default: return 0.5 * v(2) + 3 * v(0) + 3 * v(1) + 1.5 * v(7) + 1.5 * v(3) + v(5) + v(8) + 0.5 * v(4) + 13;
    }
}

// ---------------------------------------------------------------------------
// Sources

struct GroupSrc {
    int id = 0;
    int flag = 0;
    // When set, the children are ids of groups; otherwise they are ids of teams. checkDatabase
    // looks them up accordingly.
    bool ofGroups = false;
    std::vector<int> children;
    std::string name;
    int line = 0;
};

struct TeamSrc {
    int id = 0;
    int nation = 0;
    int money = 0;
    const Formation *formation = nullptr;
    int autoNation = -1; // squad picked from the players of this nation
    // Set by worldTeam for a national team and left false by loadTeams. teamRecord clears the club
    // bit when this is set or when autoNation names a nation.
    bool national = false;
    // Index 0 is the home kit and 1 the away kit, each with its eleven numbers in the order
    // parseKit reads them.
    int kit[2][11] = {};
    std::string abbr, shortName, fullName;
    int line = 0;
};

struct PlayerSrc {
    int id = 0;
    std::string first, second;
    // Given in the source by a '*' before the first name and written to the player's link as
    // DBLINK_KNOWN_BY_FIRST.
    bool known = false;
    // A slot below 32 is a starter's place on the field, 32 is the bench and 33 a reserve.
    // buildSquads counts the starters by this.
    int pos = 0, number = 0, slot = 33, age = 16, height = 128, weight = 32, nat = 0, value = 0, foot = 0;
    int skills[12] = {};
    int looks[8] = {};
    int team = 0;
    int line = 0;
};

// One squad member as teamRecord stores him: two bytes of id, one of shirt number and one of slot.
struct SquadEntry {
    int player;
    int number;
    int slot;
};

// The names of one language by group or team id, a team's three being abbreviation, short name and
// full name. An id absent here keeps its name from the database sources, as nameImage falls back
// to it.
struct Names {
    std::map<int, std::string> groups;
    std::map<int, std::array<std::string, 3>> teams;
};

// The three lists fill in source order and checkDatabase sorts them by id; the three maps are
// keyed by team id and filled by buildSquads after that. A team without players has no entry in
// the maps.
struct Database {
    std::vector<GroupSrc> groups;
    std::vector<TeamSrc> teams;
    std::vector<PlayerSrc> players;
    std::map<int, std::vector<SquadEntry>> squads;
    std::map<int, int> captain;
    std::map<int, std::array<int, 9>> kickers;
};

// Kit: design c1 c2 c3 trim c4 c5 c6 style c7 c8.
void parseKit(const std::string &s, int out[11], const std::string &where)
{
    std::vector<std::string> w = splitWords(s);
    if (w.size() != 11)
        fail("%s: a kit has 11 numbers (design, 3 colours, trim, 3 colours, style, 2 colours)", where.c_str());
    // Design, trim and style have bounds of their own and the eight colours share 22. They fit the
    // bit widths in teamRecord: 42 needs 6 bits, 22 needs 5, 11 needs 4 and 4 needs 3. A bound
    // raised past its width would lose its high bits there.
    static const int hi[11] = {42, 22, 22, 22, 11, 22, 22, 22, 4, 22, 22};
    for (int k = 0; k < 11; k++)
        out[k] = (int)toInt(w[k], where, 0, hi[k]);
}

void loadGroups(const std::string &path, Database &db)
{
    for (const Line &l : sourceLines(path)) {
        std::string where = at(path, l.number);
        std::vector<std::string> f = splitFields(l.text);
        if (f.size() != 5)
            fail("%s: expected id | flag | teams or groups | children | name", where.c_str());
        GroupSrc g;
        g.id = (int)toInt(f[0], where, 1, DB_GROUP_ID_BASE - 1);
        g.flag = (int)toInt(f[1], where, 0, 1);
        if (f[2] != "teams" && f[2] != "groups")
            fail("%s: the kind is 'teams' or 'groups'", where.c_str());
        g.ofGroups = f[2] == "groups";
        // The ids are checked for range alone at this point. Whether they exist is settled in
        // checkDatabase, after buildWorld has added its teams and groups, so a group may list a
        // team that the world makes.
        for (const std::string &w : splitWords(f[3]))
            g.children.push_back((int)toInt(w, where, 1, 0xFFFF));
        if (g.children.size() > 64)
            fail("%s: a group holds at most 64 children", where.c_str());
        g.name = f[4];
        // The length is measured on the decoded text, so an accented letter counts once though it
        // takes two bytes in the source.
        if (widen(g.name, where).size() > 31)
            fail("%s: a group name has at most 31 characters", where.c_str());
        g.line = l.number;
        db.groups.push_back(g);
    }
}

// Fails unless all three names are present and within their limits, counted in decoded characters.
// loadWorld passes a country's one name as both short and full name, so that name is held to the
// 14 characters of a short one.
void checkTeamName(const std::array<std::string, 3> &n, const std::string &where)
{
    static const size_t limit[3] = {5, 14, 21};
    static const char *what[3] = {"abbreviation", "short name", "full name"};
    for (int k = 0; k < 3; k++) {
        size_t len = widen(n[k], where).size();
        if (len == 0 || len > limit[k])
            fail("%s: the %s has 1 to %zu characters", where.c_str(), what[k], limit[k]);
    }
}

void loadTeams(const std::string &path, Database &db)
{
    for (const Line &l : sourceLines(path)) {
        std::string where = at(path, l.number);
        std::vector<std::string> f = splitFields(l.text);
        if (f.size() != 10)
            fail("%s: expected id | nation | money | formation | squad | home kit | away kit | "
                 "abbreviation | short name | full name",
                 where.c_str());
        TeamSrc t;
        t.id = (int)toInt(f[0], where, 1, DB_TEAM_ID_BASE - 1);
        t.nation = (int)toInt(f[1], where, 0, 255);
        t.money = (int)toInt(f[2], where, 0, 131000);
        t.formation = findFormation(f[3]);
        if (!t.formation)
            fail("%s: unknown formation '%s'", where.c_str(), f[3].c_str());
        std::vector<std::string> sq = splitWords(f[4]);
        // With "players" the squad is gathered from the sections of players.txt. With "nation 5"
        // nationalSquad picks from the players of nationality 5, whatever their clubs; code 0 is
        // valid, which is why -1 stands for no nation.
        if (sq.size() == 1 && sq[0] == "players")
            t.autoNation = -1;
        else if (sq.size() == 2 && sq[0] == "nation")
            t.autoNation = (int)toInt(sq[1], where, 0, 255);
        else
            fail("%s: the squad is 'players' or 'nation CODE'", where.c_str());
        parseKit(f[5], t.kit[0], where);
        parseKit(f[6], t.kit[1], where);
        t.abbr = f[7];
        t.shortName = f[8];
        t.fullName = f[9];
        checkTeamName({t.abbr, t.shortName, t.fullName}, where);
        t.line = l.number;
        db.teams.push_back(t);
    }
}

void loadPlayers(const std::string &path, Database &db)
{
    // The team that the following lines belong to, or -1 before the first section. Sections may
    // come in any order, and a second one for the same team adds to the same squad, because
    // buildSquads looks at the team id of the player.
    int team = -1;
    for (const Line &l : sourceLines(path)) {
        std::string where = at(path, l.number);
        if (l.text[0] == '[') {
            // Takes the words between the brackets: "[team 12]" gives "team" and "12". Without a
            // ']' the rest of the line is taken, and the test of the last character below refuses
            // it.
            std::vector<std::string> w = splitWords(l.text.substr(1, l.text.find(']') - 1));
            if (w.size() != 2 || w[0] != "team" || l.text.back() != ']')
                fail("%s: a section is [team ID]", where.c_str());
            team = (int)toInt(w[1], where, 1, DB_TEAM_ID_BASE - 1);
            continue;
        }
        if (team < 0)
            fail("%s: a player line before the first [team ID]", where.c_str());
        std::vector<std::string> f = splitFields(l.text);
        if (f.size() != 14)
            fail("%s: expected id | first | second | pos | no | slot | age | cm | kg | nat | value | foot | "
                 "12 skills | 8 looks",
                 where.c_str());
        PlayerSrc p;
        p.id = (int)toInt(f[0], where, 1, DB_PLAYER_ID_BASE - 1);
        p.first = f[1];
        // "*Ana" sets the flag and stores "Ana"; blanks after the star are dropped too.
        if (!p.first.empty() && p.first[0] == '*') {
            p.known = true;
            p.first = trim(p.first.substr(1));
        }
        p.second = f[2];
        if (p.second.empty())
            fail("%s: every player has a second name", where.c_str());
        if (widen(p.first, where).size() > 15 || widen(p.second, where).size() > 20 ||
            widen(p.first, where).size() + widen(p.second, where).size() + 1 > 39)
            fail("%s: name too long (first 15, second 20 characters)", where.c_str());
        p.pos = (int)toInt(f[3], where, 0, 31);
        p.number = (int)toInt(f[4], where, 1, 99);
        p.slot = (int)toInt(f[5], where, 0, 33);
        p.age = (int)toInt(f[6], where, 16, 47);
        p.height = (int)toInt(f[7], where, 128, 255);
        p.weight = (int)toInt(f[8], where, 32, 159);
        p.nat = (int)toInt(f[9], where, 0, 255);
        p.value = (int)toInt(f[10], where, 0, 65535);
        p.foot = (int)toInt(f[11], where, 0, 1);
        std::vector<std::string> s = splitWords(f[12]);
        if (s.size() != 12)
            fail("%s: twelve skills s0..s11", where.c_str());
        for (int k = 0; k < 12; k++)
            p.skills[k] = (int)toInt(s[k], where, 0, 6);
        std::vector<std::string> lk = splitWords(f[13]);
        if (lk.size() != 8)
            fail("%s: eight looks: skin hair A B C D H I", where.c_str());
        static const int lookMax[8] = {3, 5, 3, 30, 8, 18, 40, 1};
        for (int k = 0; k < 8; k++)
            p.looks[k] = (int)toInt(lk[k], where, 0, lookMax[k]);
        p.team = team;
        p.line = l.number;
        db.players.push_back(p);
    }
}

void loadNames(const std::string &path, Names &names)
{
    for (const Line &l : sourceLines(path)) {
        std::string where = at(path, l.number);
        std::vector<std::string> f = splitFields(l.text);
        std::vector<std::string> key = splitWords(f[0]);
        // The field count is part of each test, so a group line with an extra bar falls through to
        // the error. A repeated id replaces the earlier name. Whether the id exists is checked
        // later in nameImage.
        if (key.size() == 2 && key[0] == "group" && f.size() == 2) {
            if (widen(f[1], where).size() > 31 || f[1].empty())
                fail("%s: a group name has 1 to 31 characters", where.c_str());
            names.groups[(int)toInt(key[1], where, 1, 0xFFFF)] = f[1];
        } else if (key.size() == 2 && key[0] == "team" && f.size() == 4) {
            std::array<std::string, 3> n = {f[1], f[2], f[3]};
            checkTeamName(n, where);
            names.teams[(int)toInt(key[1], where, 1, 0xFFFF)] = n;
        } else {
            fail("%s: expected 'group ID | name' or 'team ID | abbreviation | short | full'", where.c_str());
        }
    }
}

// Picks a national squad from the players of a nation: the best for each
// place of the formation, then a bench and reserves.
std::vector<SquadEntry> nationalSquad(const Database &db, const TeamSrc &t)
{
    // Pointers into db.players, valid because the database is const here and does not change while
    // they are in use.
    std::vector<const PlayerSrc *> pool;
    for (const PlayerSrc &p : db.players)
        if (p.nat == t.autoNation)
            pool.push_back(&p);
    // Equal ratings fall back to the lower id, which gives every pair of players a definite order,
    // so the squad comes out the same on each run whatever std::sort does with ties.
    auto better = [](const PlayerSrc *a, const PlayerSrc *b) {
        double ra = rating(a->skills, positionGroup(a->pos)), rb = rating(b->skills, positionGroup(b->pos));
        return ra != rb ? ra > rb : a->id < b->id;
    };
    std::sort(pool.begin(), pool.end(), better);
    std::set<int> taken;
    std::vector<SquadEntry> squad;
    int number = 1;
    for (int place : t.formation->places) {
        const PlayerSrc *pick = nullptr;
        // The first pass wants the exact position code and the second takes anyone of the same
        // line: with nobody free for place 16 it goes to the best free midfielder. The pool is
        // sorted, so the first hit is the best one.
        for (int exact = 1; exact >= 0 && !pick; exact--)
            for (const PlayerSrc *p : pool)
                if (!taken.count(p->id) && (exact ? p->pos == place : positionGroup(p->pos) == positionGroup(place))) {
                    pick = p;
                    break;
                }
        if (!pick)
            fail("team %d: nation %d has no player for position %d", t.id, t.autoNation, place);
        taken.insert(pick->id);
        squad.push_back({pick->id, number++, place});
    }
    // Bench: a goalkeeper, a defender, two midfielders and a forward.
    const int benchGroups[5] = {0, 1, 2, 2, 3};
    // A group with nobody left leaves its bench place out without an error, unlike the eleven
    // above, and its shirt number goes to the next player picked.
    for (int g : benchGroups) {
        for (const PlayerSrc *p : pool)
            if (!taken.count(p->id) && positionGroup(p->pos) == g) {
                taken.insert(p->id);
                squad.push_back({p->id, number++, 32});
                break;
            }
    }
    // Reserves: first whatever keeps every outfield line three deep, then the
    // best of the rest.
    for (int g = 1; g <= 3; g++) {
        // Counts everyone already in the squad for this line, starters and bench included. After a
        // full bench a 4-5-1 has one forward on the field and one behind him, so one more is
        // taken, while a 4-4-2 already has its three.
        auto inGroup = [&] {
            int n = 0;
            for (const SquadEntry &e : squad)
                for (const PlayerSrc *p : pool)
                    n += p->id == e.player && positionGroup(p->pos) == g;
            return n;
        };
        // The count is taken again for each candidate because the squad grows inside this loop;
        // counted once before it, all free players of the line would be added.
        for (const PlayerSrc *p : pool)
            if (inGroup() < 3 && !taken.count(p->id) && positionGroup(p->pos) == g) {
                taken.insert(p->id);
                squad.push_back({p->id, number++, 33});
            }
    }
    // Fills up to 20 in order of rating, whatever the position. A small pool ends the loop earlier
    // and the squad stays shorter.
    for (const PlayerSrc *p : pool) {
        if (squad.size() >= 20)
            break;
        if (!taken.count(p->id)) {
            taken.insert(p->id);
            squad.push_back({p->id, number++, 33});
        }
    }
    return squad;
}

void buildSquads(Database &db)
{
    // The map points into db.players, so that list must not grow or be sorted while this function
    // runs. checkDatabase goes first: it sorts the list and makes sure that an id stands for one
    // player.
    std::map<int, const PlayerSrc *> byId;
    for (const PlayerSrc &p : db.players)
        byId[p.id] = &p;
    for (const TeamSrc &t : db.teams) {
        std::vector<SquadEntry> squad;
        if (t.autoNation >= 0) {
            squad = nationalSquad(db, t);
        } else {
            for (const PlayerSrc &p : db.players)
                if (p.team == t.id)
                    squad.push_back({p.id, p.number, p.slot});
        }
        if (squad.size() > 32)
            fail("team %d: more than 32 players", t.id);
        // A team without any player is accepted and gets no entry in the maps; teamRecord then
        // writes squad size 0, captain 0 and nine zero kickers.
        if (squad.empty())
            continue;
        std::set<int> numbers;
        int starters = 0, keepers = 0;
        for (const SquadEntry &e : squad) {
            if (!numbers.insert(e.number).second)
                fail("team %d: shirt number %d is given twice", t.id, e.number);
            // Starters are counted by slot but goalkeepers by position, so a goalkeeper on the
            // bench is enough for the second count.
            starters += e.slot < 32;
            keepers += byId[e.player]->pos == 0;
        }
        if (starters != 11 || keepers == 0)
            fail("team %d: a squad needs eleven starters and a goalkeeper", t.id);
        db.squads[t.id] = squad;

        // Kickers: the outfield starters by their kicking skills; captain:
        // the most experienced good starter.
        std::vector<const PlayerSrc *> outfield;
        // Slot 0 is the goalkeeper's place and is left out of the kickers.
        for (const SquadEntry &e : squad)
            if (e.slot < 32 && e.slot != 0)
                outfield.push_back(byId[e.player]);
        // The sort is stable, so players with equal sums of s0 and s7 keep their squad order and
        // the result does not vary between runs.
        std::stable_sort(outfield.begin(), outfield.end(), [](const PlayerSrc *a, const PlayerSrc *b) {
            return a->skills[0] + a->skills[7] > b->skills[0] + b->skills[7];
        });
        std::array<int, 9> k = {};
        for (size_t i = 0; i < 9 && i < outfield.size(); i++)
            k[i] = outfield[i]->id;
        db.kickers[t.id] = k;
        const PlayerSrc *cap = nullptr;
        double best = -1;
        for (const SquadEntry &e : squad) {
            const PlayerSrc *p = byId[e.player];
            // Age weighs two points a year against the rating: a rating of 61 at 30 gives 121 and
            // beats 70 at 24, which gives 118. On a tie the player earlier in the squad stays
            // captain.
            double score = rating(p->skills, positionGroup(p->pos)) + 2.0 * p->age;
            if (e.slot < 32 && score > best) {
                best = score;
                cap = p;
            }
        }
        db.captain[t.id] = cap ? cap->id : 0;
    }
}

void checkDatabase(Database &db)
{
    // Sorting puts equal ids side by side, so the duplicate checks need to compare neighbours
    // alone. The sorted order is also the record order of the images: groupRecord stores its
    // position, and nameImage writes the names in the same order, so nothing may reorder the lists
    // after this.
    auto byId = [](auto &v) { std::sort(v.begin(), v.end(), [](auto &a, auto &b) { return a.id < b.id; }); };
    byId(db.groups);
    byId(db.teams);
    byId(db.players);
    for (size_t i = 1; i < db.groups.size(); i++)
        if (db.groups[i].id == db.groups[i - 1].id)
            fail("group %d is defined twice", db.groups[i].id);
    for (size_t i = 1; i < db.teams.size(); i++)
        if (db.teams[i].id == db.teams[i - 1].id)
            fail("team %d is defined twice", db.teams[i].id);
    for (size_t i = 1; i < db.players.size(); i++)
        if (db.players[i].id == db.players[i - 1].id)
            fail("player %d is defined twice", db.players[i].id);
    if (db.groups.size() > DB_MAX_GROUPS || db.teams.size() > DB_MAX_TEAMS || db.players.size() > DB_MAX_PLAYERS)
        fail("more records than the tables hold (%d groups, %d teams, %d players)", DB_MAX_GROUPS, DB_MAX_TEAMS,
             DB_MAX_PLAYERS);
    std::set<int> groups, teams;
    for (auto &g : db.groups)
        groups.insert(g.id);
    for (auto &t : db.teams)
        teams.insert(t.id);
    for (auto &g : db.groups)
        for (int c : g.children)
            if (!(g.ofGroups ? groups : teams).count(c))
                fail("group %d lists %s %d, which does not exist", g.id, g.ofGroups ? "group" : "team", c);
    for (auto &p : db.players)
        if (!teams.count(p.team))
            fail("player %d is in the section of team %d, which does not exist", p.id, p.team);
}

// ---------------------------------------------------------------------------
// Squad generator

struct Rng {
    // State of a SplitMix64 generator: it advances by a fixed odd step, and next mixes a copy of
    // it into the output. The sequence depends on the seed alone, on any machine, which the
    // distributions of the standard library do not promise.
    uint64_t s;
    uint32_t next()
    {
        s += 0x9E3779B97F4A7C15ull;
        uint64_t z = s;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return (uint32_t)((z ^ (z >> 31)) >> 32);
    }
    // Both ends are inclusive, so range(-1, 1) has three outcomes. hi must not be below lo: one
    // less would make the divisor zero.
    int range(int lo, int hi) { return lo + (int)(next() % (uint32_t)(hi - lo + 1)); }
    // The list must not be empty, or the remainder would divide by zero; the result is a reference
    // into the list and lives as long as it does.
    template <class T> const T &pick(const std::vector<T> &v) { return v[next() % v.size()]; }
};

// first holds whole first names, while a second name is joined from one start and one end: 10
// starts and 12 ends give up to 120 different names.
struct NameParts {
    std::vector<std::string> first, start, end;
};

std::map<int, NameParts> loadNameParts(const std::string &path)
{
    std::map<int, NameParts> parts;
    int nation = -1;
    for (const Line &l : sourceLines(path)) {
        std::string where = at(path, l.number);
        if (l.text[0] == '[') {
            std::vector<std::string> w = splitWords(l.text.substr(1, l.text.find(']') - 1));
            if (w.size() != 2 || w[0] != "nation")
                fail("%s: a section is [nation CODE]", where.c_str());
            nation = (int)toInt(w[1], where, 0, 255);
            continue;
        }
        size_t colon = l.text.find(':');
        if (nation < 0 || colon == std::string::npos)
            fail("%s: expected first:, last-start: or last-end: inside a [nation CODE]", where.c_str());
        std::string key = trim(l.text.substr(0, colon));
        std::vector<std::string> words = splitWords(l.text.substr(colon + 1));
        // Words are appended, so a key or a whole section may be repeated and its lists grow. A
        // key missing from a section leaves an empty list, which generateSquad refuses when it
        // needs that nation.
        NameParts &p = parts[nation];
        if (key == "first")
            p.first.insert(p.first.end(), words.begin(), words.end());
        else if (key == "last-start")
            p.start.insert(p.start.end(), words.begin(), words.end());
        else if (key == "last-end")
            p.end.insert(p.end.end(), words.begin(), words.end());
        else
            fail("%s: unknown key '%s'", where.c_str(), key.c_str());
    }
    return parts;
}

struct SquadSpec {
    int team = 0, firstId = 0, nation = 0, level = 3, size = 20;
    int partsNation = -1; // the name parts of this section (the nation's own when -1)
    uint64_t seed = 1;
    const Formation *formation = nullptr;
    std::vector<int> foreign;
};

// An invented squad: the eleven places of the formation, a bench of five and
// reserves, players of the nation (a fifth of them foreign when foreign
// nations are given); the same spec gives the same squad.
std::vector<PlayerSrc> generateSquad(const SquadSpec &spec, const std::map<int, NameParts> &parts)
{
    const Formation *formation = spec.formation;
    // The team id is mixed in, so the clubs of buildWorld, which all use seed 7, still get
    // different squads.
    Rng rng{spec.seed * 0x100000001B3ull + (uint64_t)spec.team};
    std::vector<std::pair<int, int>> roles; // position, slot
    // A starter's slot is his position code itself, so both members of the pair are the place.
    for (int place : formation->places)
        roles.push_back({place, place});
    std::vector<int> defence, midfield, attack;
    for (int place : formation->places) {
        const int g = positionGroup(place);
        if (g != 0)
            (g == 1 ? defence : g == 2 ? midfield : attack).push_back(place);
    }
    // The elements of a braced list are evaluated from left to right, so these draws have a fixed
    // order. All draws of the function come from one sequence: adding, dropping or moving one
    // changes the players that follow for every seed.
    std::vector<int> rest = {0, rng.pick(defence), rng.pick(midfield), rng.pick(midfield), rng.pick(attack)};
    for (int p : rest)
        roles.push_back({p, 32});
    const std::vector<int> reserveOrder = {rng.pick(attack), rng.pick(defence), rng.pick(midfield), 0,
                                           rng.pick(defence), rng.pick(midfield)};
    // Eleven places and five on the bench make 16, so a size of 20 adds the first four of the
    // reserve order: an attacker, a defender, a midfielder and a goalkeeper. A size below 16 would
    // not shorten the squad.
    for (int i = 0; (int)roles.size() < spec.size; i++)
        roles.push_back({reserveOrder[(size_t)i % reserveOrder.size()], 33});

    // Rows follow positionGroup and columns the skills. The -3 in the last three columns keeps
    // outfield players low in the keeping skills: a level 3 starter ends there between 0 and 2.
    static const int primary[4][12] = {
        // s0..s11: +1 for the skills of the position group, -1 for the weak ones
        {-2, -1, -1, -1, -1, 0, -2, -2, -1, 1, 1, 1},
        {-1, 1, 0, 1, 1, 0, -1, 0, 0, -3, -3, -3},
        {0, 1, 1, 0, 0, 1, 0, 1, 0, -3, -3, -3},
        {1, 1, 0, 0, -1, 0, 0, 1, 0, -3, -3, -3},
    };
    std::set<std::string> usedNames;
    std::vector<PlayerSrc> out;
    for (size_t i = 0; i < roles.size(); i++) {
        const auto [pos, slot] = roles[i];
        const int group = positionGroup(pos);
        int nat = spec.nation;
        // A number is drawn here only when foreign nations are given; 0..19 out of 0..99 makes one
        // player in five foreign on average.
        if (!spec.foreign.empty() && rng.range(0, 99) < 20)
            nat = rng.pick(spec.foreign);
        // buildWorld passes the country's style as partsNation, so countries of one style share a
        // section of name parts. A foreign player takes the section of his own nation code.
        const int partsKey = nat == spec.nation && spec.partsNation >= 0 ? spec.partsNation : nat;
        auto it = parts.find(partsKey);
        if (it == parts.end() || it->second.first.empty() || it->second.start.empty() || it->second.end.empty())
            fail("no name parts for nation %d", partsKey);
        PlayerSrc p;
        // A full name is not repeated within the squad as long as a new one turns up; after more
        // than 50 retries a repeat is accepted, so a short name list cannot keep the loop running.
        for (int tries = 0;; tries++) {
            p.first = rng.pick(it->second.first);
            // Two draws in a fixed order: the operands of + may be evaluated either way round.
            const std::string &start = rng.pick(it->second.start);
            p.second = start + rng.pick(it->second.end);
            if (usedNames.insert(p.first + " " + p.second).second || tries > 50)
                break;
        }
        // Starters are a little better than the bench, the bench than the reserves.
        const int quality = spec.level + (slot < 32 ? rng.range(0, 1) : slot == 32 ? rng.range(-1, 0) : -1);
        // A club's level shows most in the grades the team's overall rating
        // leaves out: heading (s3, who wins the ball in the air) and a
        // keeper's three keeping skills (s9..s11) step two a level where the
        // rest step one, so a top club's keeper and aerial game stand well
        // above a lower division's while the rating still reads the rest.
        const int steep = spec.level - 3;
        for (int k = 0; k < 12; k++) {
            // The extra comes on top of the level already in quality: 2 at level 5, nothing at
            // level 3, -2 at level 1. A starting keeper of level 5 gets at least 5 + 1 - 1 + 2 = 7
            // in s9, which the clamp brings to 6.
            const int extra = k == 3 || (group == 0 && k >= 9) ? steep : 0;
            p.skills[k] = std::clamp(quality + primary[group][k] + rng.range(-1, 1) + extra, 0, 6);
        }
        p.age = rng.range(18, 34);
        p.height = group == 0 ? rng.range(183, 197) : group == 1 ? rng.range(176, 193)
                 : group == 2 ? rng.range(167, 186) : rng.range(170, 191);
        // A height of 190 gives 85, moved by up to 6 either way; the clamp keeps the result inside
        // the 32..159 that loadPlayers accepts.
        p.weight = std::clamp(p.height - 105 + rng.range(-6, 6), 55, 110);
        const double r = rating(p.skills, group);
        // The value grows with the square of the rating: 61 gives 3348. At 31 years two thirds of
        // it remain, 2232, and at 21 it rises by a quarter to 4185; ages 22 to 30 keep it.
        int value = (int)(r * r * 0.9);
        if (p.age > 30)
            value = value * 2 / 3;
        else if (p.age < 22)
            value = value * 5 / 4;
        // Integer division cuts the value to tens, 4185 to 4180, before the bounds apply. The
        // upper bound stays below the 65535 that loadPlayers takes.
        p.value = std::clamp(value / 10 * 10, 20, 65000);
        p.foot = rng.range(0, 3) == 0 ? 1 : 0;
        p.number = (int)i + 1;
        p.id = spec.firstId + (int)i;
        p.pos = pos;
        p.slot = slot;
        p.nat = nat;
        p.team = spec.team;
        // The third look stays 0 and the seventh runs from 1 to 40, since one is added to it
        // below. All eight lie within the ranges of loadPlayers, so a printed squad can be read
        // back.
        static const int lookMax[8] = {3, 5, 0, 30, 8, 18, 39, 1};
        for (int k = 0; k < 8; k++)
            p.looks[k] = rng.range(0, lookMax[k]) + (k == 6 ? 1 : 0);
        out.push_back(p);
    }
    return out;
}

// ---------------------------------------------------------------------------
// The competitions' world: world.txt and tmids.txt make the groups and the
// teams that teams.txt does not define.

struct TownStyle {
    // A town is one start joined to one end, and a pattern holds "{}" at the spot where worldTeam
    // puts the town.
    std::vector<std::string> starts, ends, patterns;
};

struct CountrySrc {
    int code = 0;
    std::string name, abbr;
    // Chooses two things: the towns section that names the country's clubs, and the section of
    // name parts for its players.
    int style = 0;
};

struct LeagueSrc {
    int type = 0, country = 0, lowerSize = 0;
    std::string league, lower, cup;
    std::vector<int> lowerClubs;
    // The "path:line" of the source, kept because several errors of a league show up in
    // buildWorld, long after the line was read.
    std::string where;
};

struct NamedGroup {
    int id = 0, flag = 0;
    std::string name;
};

struct WorldSrc {
    std::map<int, TownStyle> towns;
    std::map<int, CountrySrc> countries;
    std::vector<LeagueSrc> leagues;
    std::vector<std::pair<int, int>> nations; // team, country
    std::vector<NamedGroup> groups;
    std::vector<int> others;
    int newClubs = 0, playerBase = 0;
    struct Clubs {
        int group, country, count;
        std::string name, where;
    };
    std::vector<Clubs> clubs; // leagues of new clubs only, for the friendlies
    struct Fixed {
        int type, group, country;
        std::string name, where;
    };
    std::vector<Fixed> fixed; // the special leagues of the fixed groups
    struct Zone {
        int type, group, flag;
        std::string name;
        std::vector<int> extra;
        std::string where;
    };
    std::vector<Zone> zones; // a qualifying zone's teams as a group
    int newCountries = 0;    // the first code of the countries made for the tables' nations
    std::vector<std::string> nationStarts, nationEnds;
};

struct TmIdsSrc {
    struct League {
        int type, league, lower, cup, relegated;
    };
    std::vector<League> leagues;
    std::map<int, std::vector<int>> orders;
    std::map<int, std::vector<std::pair<int, int>>> champions; // type: team, direct flag
    std::map<int, std::vector<int>> second;
    std::map<std::string, std::vector<int>> lists; // list-a, list-b, filler-direct, filler-first
    int directGroup = 0;
    int potDefault = 5;
    std::vector<std::pair<int, int>> pots; // team, strength
    std::map<int, std::vector<int>> series; // type: the opponents of a qualifier series
    std::vector<int> ranking;               // the nations of the qualifier ranking
    std::map<int, std::vector<std::vector<int>>> zones; // type: a qualifying zone's fixed groups
    std::map<int, std::vector<std::vector<int>>> fixed; // type: a special league's fixed groups
    std::vector<int> playoff;                           // the play-off opponents and fixed teams
    std::map<int, std::vector<int>> seriesGroups;       // type: a second series' database groups
    int zoneGroup = 0;                                  // the African zone's play-off team's group
};

// "a b | c d | e": lists of ids split at the bars.
std::vector<std::vector<int>> idLists(const std::string &s, const std::string &where);

// Zero is accepted and an empty text gives an empty list, so callers that need at least one id
// must test for it themselves.
std::vector<int> intWords(const std::string &s, const std::string &where)
{
    std::vector<int> out;
    for (const std::string &w : splitWords(s))
        out.push_back((int)toInt(w, where, 0, 0xFFFF));
    return out;
}

std::vector<std::vector<int>> idLists(const std::string &s, const std::string &where)
{
    // One list for each bar and one more are made first and then filled in turn: "1 2 | 3" gives
    // {1, 2} and {3}. An empty text still makes one list, which then fails as empty.
    std::vector<std::vector<int>> out(1);
    for (char c : s)
        if (c == '|')
            out.emplace_back();
    size_t from = 0;
    for (std::vector<int> &list : out) {
        // On the last list bar is npos, so the rest of the text is taken; from then wraps to 0,
        // which does no harm because the loop is over.
        const size_t bar = s.find('|', from);
        list = intWords(s.substr(from, bar == std::string::npos ? std::string::npos : bar - from), where);
        if (list.empty())
            fail("%s: an empty list between bars", where.c_str());
        from = bar + 1;
    }
    return out;
}

TmIdsSrc loadTmIds(const std::string &path)
{
    TmIdsSrc ids;
    for (const Line &l : sourceLines(path)) {
        const std::string where = at(path, l.number);
        // Without a colon the cut at npos leaves the whole line as words and rest empty, which is
        // the form of lines such as "league" and "pot".
        const size_t colon = l.text.find(':');
        const std::vector<std::string> w = splitWords(l.text.substr(0, colon));
        const std::string rest = colon == std::string::npos ? "" : l.text.substr(colon + 1);
        if (w.empty())
            fail("%s: an empty key", where.c_str());
        // Six words mean five numbers after "league", so v[0] to v[4] exist. They go in as type,
        // league, lower, cup and relegated.
        if (w[0] == "league" && w.size() == 6) {
            std::vector<int> v = intWords(l.text.substr(6), where);
            ids.leagues.push_back({v[0], v[1], v[2], v[3], v[4]});
        } else if (w[0] == "order" && w.size() == 2) {
            ids.orders[(int)toInt(w[1], where, 1, 0xFFFF)] = intWords(rest, where);
        } else if (w[0] == "start" && w.size() == 2) {
            const int type = (int)toInt(w[1], where, 5, 20);
            const size_t bar = rest.find('|');
            if (bar == std::string::npos)
                fail("%s: expected 'start TYPE: team/flag... | teams'", where.c_str());
            for (const std::string &e : splitWords(rest.substr(0, bar))) {
                const size_t slash = e.find('/');
                if (slash == std::string::npos)
                    fail("%s: expected team/flag", where.c_str());
                // "12/1" stores team 12 with flag 1. buildWorld takes the teams with flag 1 first
                // when it gathers the seeds.
                ids.champions[type].push_back({(int)toInt(e.substr(0, slash), where, 1, 0xFFFF),
                                               (int)toInt(e.substr(slash + 1), where, 0, 1)});
            }
            ids.second[type] = intWords(rest.substr(bar + 1), where);
        } else if (w.size() == 1 && (w[0] == "list-a" || w[0] == "list-b" || w[0] == "filler-direct" ||
                                     w[0] == "filler-first")) {
            ids.lists[w[0]] = intWords(rest, where);
        } else if (w[0] == "direct-group" && w.size() == 2) {
            ids.directGroup = (int)toInt(w[1], where, 1, 0xFFFF);
        } else if (w[0] == "pot-default" && w.size() == 2) {
            ids.potDefault = (int)toInt(w[1], where, 1, 9);
        } else if (w[0] == "pot" && w.size() == 3) {
            ids.pots.push_back({(int)toInt(w[1], where, 1, 0xFFFF), (int)toInt(w[2], where, 1, 9)});
        } else if (w[0] == "series" && w.size() == 2) {
            ids.series[(int)toInt(w[1], where, 44, 46)] = intWords(rest, where);
        } else if (w[0] == "ranking" && w.size() == 1) {
            ids.ranking = intWords(rest, where);
        } else if (w[0] == "zone" && w.size() == 2) {
            ids.zones[(int)toInt(w[1], where, 38, 43)] = idLists(rest, where);
        } else if (w[0] == "fixed" && w.size() == 2) {
            ids.fixed[(int)toInt(w[1], where, 1, 58)] = idLists(rest, where);
        } else if (w[0] == "playoff" && w.size() == 1) {
            ids.playoff = intWords(rest, where);
        } else if (w[0] == "series-groups" && w.size() == 2) {
            ids.seriesGroups[(int)toInt(w[1], where, 49, 55)] = intWords(rest, where);
        } else if (w[0] == "zone-group" && w.size() == 2) {
            ids.zoneGroup = (int)toInt(w[1], where, 1, 0xFFFF);
        } else {
            fail("%s: unknown line", where.c_str());
        }
    }
    return ids;
}

// The database group of the qualifier ranking's nations.
constexpr int kRankingGroup = 195;

WorldSrc loadWorld(const std::string &path)
{
    WorldSrc w;
    for (const Line &l : sourceLines(path)) {
        const std::string where = at(path, l.number);
        std::vector<std::string> f = splitFields(l.text);
        std::vector<std::string> key = splitWords(f[0]);
        if (key.size() == 2 && key[0] == "towns" && f.size() == 4) {
            TownStyle &t = w.towns[(int)toInt(key[1], where, 0, 255)];
            t.starts = splitWords(f[1]);
            t.ends = splitWords(f[2]);
            std::string p;
            // The added slash closes the last pattern as well, so no push is needed after the
            // loop; blank pieces between slashes are dropped.
            for (char c : f[3] + "/") {
                if (c == '/') {
                    if (!trim(p).empty())
                        t.patterns.push_back(trim(p));
                    p.clear();
                } else {
                    p += c;
                }
            }
            for (const std::string &pat : t.patterns)
                if (pat.find("{}") == std::string::npos)
                    fail("%s: a club name pattern holds '{}'", where.c_str());
            if (t.starts.empty() || t.ends.empty() || t.patterns.empty())
                fail("%s: towns need starts, ends and patterns", where.c_str());
        } else if (key.size() == 2 && key[0] == "country" && f.size() == 4) {
            CountrySrc c;
            c.code = (int)toInt(key[1], where, 1, 255);
            c.name = f[1];
            c.abbr = f[2];
            c.style = (int)toInt(f[3], where, 0, 255);
            checkTeamName({c.abbr, c.name, c.name}, where);
            if (w.countries.count(c.code))
                fail("%s: country %d is defined twice", where.c_str(), c.code);
            w.countries[c.code] = c;
        } else if (key.size() == 2 && key[0] == "league" && f.size() == 7) {
            LeagueSrc lg;
            lg.type = (int)toInt(key[1], where, 5, 20);
            lg.country = (int)toInt(f[1], where, 1, 255);
            lg.league = f[2];
            lg.lower = f[3];
            lg.cup = f[4];
            lg.lowerSize = (int)toInt(f[5], where, 0, 8);
            lg.lowerClubs = intWords(f[6], where);
            lg.where = where;
            for (const std::string *n : {&lg.league, &lg.lower, &lg.cup})
                if (n->empty() || widen(*n, where).size() > 31)
                    fail("%s: a group name has 1 to 31 characters", where.c_str());
            w.leagues.push_back(lg);
        } else if (key.size() == 2 && key[0] == "nation" && f.size() == 2) {
            w.nations.push_back({(int)toInt(key[1], where, 1, DB_TEAM_ID_BASE - 1), (int)toInt(f[1], where, 1, 255)});
        } else if (key.size() == 2 && key[0] == "group" && f.size() == 3) {
            NamedGroup g{(int)toInt(key[1], where, 1, DB_GROUP_ID_BASE - 1), (int)toInt(f[1], where, 0, 1), f[2]};
            if (g.name.empty() || widen(g.name, where).size() > 31)
                fail("%s: a group name has 1 to 31 characters", where.c_str());
            w.groups.push_back(g);
        } else if (key.size() == 2 && key[0] == "clubs" && f.size() == 4) {
            WorldSrc::Clubs c{(int)toInt(key[1], where, 1, DB_GROUP_ID_BASE - 1), (int)toInt(f[1], where, 1, 255),
                              (int)toInt(f[2], where, 1, 64), f[3], where};
            if (c.name.empty() || widen(c.name, where).size() > 31)
                fail("%s: a group name has 1 to 31 characters", where.c_str());
            w.clubs.push_back(c);
        } else if (key.size() == 2 && key[0] == "fixed" && f.size() == 4) {
            WorldSrc::Fixed x{(int)toInt(key[1], where, 1, 58), (int)toInt(f[1], where, 1, DB_GROUP_ID_BASE - 1),
                              (int)toInt(f[2], where, 1, 255), f[3], where};
            if (x.name.empty() || widen(x.name, where).size() > 31)
                fail("%s: a group name has 1 to 31 characters", where.c_str());
            w.fixed.push_back(x);
        } else if (key.size() == 2 && key[0] == "zone" && f.size() == 5) {
            WorldSrc::Zone z{(int)toInt(key[1], where, 38, 43), (int)toInt(f[1], where, 1, DB_GROUP_ID_BASE - 1),
                             (int)toInt(f[2], where, 0, 1), f[3], intWords(f[4], where), where};
            if (z.name.empty() || widen(z.name, where).size() > 31)
                fail("%s: a group name has 1 to 31 characters", where.c_str());
            w.zones.push_back(z);
        } else if (key.size() == 2 && key[0] == "new-nations" && f.size() == 3) {
            w.newCountries = (int)toInt(key[1], where, 1, 255);
            w.nationStarts = splitWords(f[1]);
            w.nationEnds = splitWords(f[2]);
            if (w.nationStarts.empty() || w.nationEnds.empty())
                fail("%s: new-nations need name starts and ends", where.c_str());
        } else if (f.size() == 1 && l.text.rfind("others:", 0) == 0) {
            w.others = intWords(l.text.substr(7), where);
        } else if (f.size() == 1 && l.text.rfind("new-clubs:", 0) == 0) {
            w.newClubs = (int)toInt(trim(l.text.substr(10)), where, 1, DB_TEAM_ID_BASE - 1);
        } else if (f.size() == 1 && l.text.rfind("player-ids:", 0) == 0) {
            w.playerBase = (int)toInt(trim(l.text.substr(11)), where, 1, DB_PLAYER_ID_BASE - 1);
        } else {
            fail("%s: unknown line", where.c_str());
        }
    }
    // Both start at 0 and their lines take values from 1 up, so 0 means that the line did not
    // occur.
    if (!w.newClubs || !w.playerBase)
        fail("%s: new-clubs and player-ids are required", path.c_str());
    return w;
}

// What buildWorld notes about a team before making it: the level of 1..5 feeds the money and the
// generated skills, and nation makes worldTeam use the country's name in place of a town.
struct ClubSpec {
    int country = 0;
    int level = 3;
    bool nation = false;
};

// A team of the world: names from its country's towns (or the country's own
// name for a national team), kits, a formation and money from its id.
TeamSrc worldTeam(int id, const ClubSpec &spec, const WorldSrc &w, std::set<std::string> &usedNames)
{
    const CountrySrc &c = w.countries.at(spec.country);
    // Seeded from the id alone, so a team's kits and formation do not depend on which other teams
    // are made. Its name can, because a name found in usedNames is drawn again.
    Rng rng{0xC0FFEEull * 0x100000001B3ull + (uint64_t)id};
    TeamSrc t;
    t.id = id;
    t.nation = c.code;
    t.formation = &formations()[rng.next() % formations().size()];
    // A club of level 5 gets 60000 to 69000. The cap is the highest amount that loadTeams accepts
    // from a source.
    t.money = spec.nation ? 0 : std::min(131000, spec.level * 12000 + rng.range(0, 9000));
    t.autoNation = -1;
    for (int k = 0; k < 2; k++) {
        int *kit = t.kit[k];
        // The ranges of the eleven numbers are those of parseKit, which fit the bit fields of
        // teamRecord.
        kit[0] = rng.range(0, 42);
        kit[1] = rng.range(0, 22);
        // In about half of the kits the second colour repeats the first.
        kit[2] = rng.range(0, 1) ? kit[1] : rng.range(0, 22);
        kit[3] = rng.range(0, 22);
        kit[4] = rng.range(0, 11);
        for (int i = 5; i < 8; i++)
            kit[i] = rng.range(0, 22);
        kit[8] = rng.range(0, 4);
        kit[9] = kit[1];
        kit[10] = rng.range(0, 22);
    }
    // An away kit with the home kit's first colour is moved 11 steps round the 23 colours: 15
    // becomes 26 % 23 = 3. The step is no multiple of 23, so the two differ afterwards.
    if (t.kit[1][1] == t.kit[0][1])
        t.kit[1][1] = (t.kit[0][1] + 11) % 23;
    if (spec.nation) {
        t.national = true;
        t.abbr = c.abbr;
        t.shortName = c.name;
        t.fullName = c.name;
        usedNames.insert(t.fullName);
        return t;
    }
    auto styleIt = w.towns.find(c.style);
    if (styleIt == w.towns.end())
        fail("world: no towns for style %d (country %d)", c.style, c.code);
    const TownStyle &style = styleIt->second;
    for (int tries = 0;; tries++) {
        const std::string &townStart = rng.pick(style.starts);
        std::string town = townStart + rng.pick(style.ends);
        std::string pattern = rng.pick(style.patterns);
        // The town takes the place of "{}": "{} Town" and "Norby" give "Norby Town". If that
        // passes the 21 characters of a full name, the bare town is used below.
        std::string full = pattern.substr(0, pattern.find("{}")) + town + pattern.substr(pattern.find("{}") + 2);
        if (widen(full, "world").size() > 21)
            full = town;
        // The town is also the short name and so must fit 14 characters. Too long or already used
        // names are drawn again; once more than 200 tries have failed the run ends, as an endless
        // loop would follow from exhausted lists.
        if (widen(town, "world").size() > 14 || usedNames.count(full)) {
            if (tries > 200)
                fail("world: no free name for team %d", id);
            continue;
        }
        usedNames.insert(full);
        t.fullName = full;
        t.shortName = town;
        std::string abbr = town.substr(0, 3);
        for (char &ch : abbr)
            ch = (char)std::toupper((unsigned char)ch);
        t.abbr = abbr;
        return t;
    }
}

// Makes the world's groups and teams. Existing teams keep what teams.txt and
// players.txt give them.
void buildWorld(const std::string &src, Database &db)
{
    const std::string worldPath = src + "/world.txt";
    WorldSrc w = loadWorld(worldPath);
    const TmIdsSrc ids = loadTmIds(src + "/tmids.txt");
    const std::map<int, NameParts> parts = loadNameParts(src + "/nameparts.txt");
    // existing holds the teams of teams.txt, which are not made again. taken starts from them and
    // gathers the ids given to other teams, so that the search for a new club's id can step over
    // them.
    std::set<int> existing;
    std::set<std::string> usedNames;
    for (const TeamSrc &t : db.teams) {
        existing.insert(t.id);
        usedNames.insert(t.fullName);
    }
    std::map<int, ClubSpec> specs; // the teams to make
    std::set<int> taken = existing;
    // Notes a club to be made unless teams.txt or an earlier call already has it, so the first
    // call decides its country and level. The id counts as taken in either case.
    auto wantClub = [&](int id, int country, int level) {
        if (id == 1998)
            fail("world: team 1998 is the bye");
        if (!existing.count(id) && !specs.count(id))
            specs[id] = {country, level, false};
        taken.insert(id);
    };
    // The limit of 64 children is that of loadGroups; the groups made here do not pass through it,
    // so it is tested again.
    auto addGroup = [&](int id, int flag, const std::string &name, const std::vector<int> &teams) {
        if (teams.size() > 64)
            fail("world: group %d would hold %zu teams", id, teams.size());
        GroupSrc g;
        g.id = id;
        g.flag = flag;
        g.children = teams;
        g.name = name;
        db.groups.push_back(g);
    };
    // Reserves the clubs of all league orders before the first new id is handed out. Otherwise a
    // new club of an early league could get the id of a club that a later league names.
    for (const auto &l : ids.leagues)
        for (int t : ids.orders.count(l.league) ? ids.orders.at(l.league) : std::vector<int>())
            taken.insert(t);

    // The national seasons: league, lower division, cup.
    int nextNew = w.newClubs;
    std::set<int> leagueCountries;
    for (const LeagueSrc &lg : w.leagues) {
        const TmIdsSrc::League *info = nullptr;
        for (const auto &l : ids.leagues)
            if (l.type == lg.type)
                info = &l;
        if (!info || !ids.orders.count(info->league))
            fail("%s: type %d has no league with an order in tmids.txt", lg.where.c_str(), lg.type);
        if (!w.countries.count(lg.country))
            fail("%s: no country %d", lg.where.c_str(), lg.country);
        leagueCountries.insert(lg.country);
        const std::vector<int> &order = ids.orders.at(info->league);
        const int n = (int)order.size();
        // The level falls from 5 for the first of the order to 2 for the last in rounded steps.
        // With 16 clubs, places 0 to 2 get 5, since (3 * 2 + 7) / 15 is 0, place 3 gets 4 and
        // place 15 gets 5 - 52 / 15 = 2. A single club gets 4, which avoids dividing by zero.
        for (int i = 0; i < n; i++)
            wantClub(order[i], lg.country, n > 1 ? 5 - (3 * i + (n - 1) / 2) / (n - 1) : 4);
        std::vector<int> lower = lg.lowerClubs;
        for (int t : lower)
            if (!existing.count(t))
                fail("%s: lower division club %d is not in teams.txt", lg.where.c_str(), t);
        // New clubs of level 2 fill the division up to its size. nextNew moves forward alone, past
        // taken ids and the bye, so the leagues handled later carry on where this one stopped.
        while ((int)lower.size() < lg.lowerSize) {
            while (taken.count(nextNew) || nextNew == 1998)
                nextNew++;
            wantClub(nextNew, lg.country, 2);
            lower.push_back(nextNew);
        }
        // The 16 counts both divisions together, the clubs of the cup group below: a league of 12
        // needs at least 4 lower clubs.
        if (lower.size() > 8 || (int)lower.size() < info->relegated || n + (int)lower.size() < 16)
            fail("%s: the lower division holds %zu clubs: at most 8, at least %d (relegated) and 16 with the league",
                 lg.where.c_str(), lower.size(), info->relegated);
        // The three group ids come from tmids.txt and the names from world.txt. The league keeps
        // the order of its list, and the cup lists the league's clubs before those of the lower
        // division.
        addGroup(info->league, 1, lg.league, order);
        addGroup(info->lower, 1, lg.lower, lower);
        std::vector<int> cup = order;
        cup.insert(cup.end(), lower.begin(), lower.end());
        addGroup(info->cup, 0, lg.cup, cup);
    }

    // Leagues of new clubs only (the friendlies offer them).
    for (const WorldSrc::Clubs &c : w.clubs) {
        if (!w.countries.count(c.country))
            fail("%s: no country %d", c.where.c_str(), c.country);
        std::vector<int> teams;
        while ((int)teams.size() < c.count) {
            while (taken.count(nextNew) || nextNew == 1998)
                nextNew++;
            wantClub(nextNew, c.country, 3);
            teams.push_back(nextNew);
        }
        addGroup(c.group, 1, c.name, teams);
    }

    // The special leagues: their fixed groups' clubs in one group, in order.
    for (const WorldSrc::Fixed &x : w.fixed) {
        if (!w.countries.count(x.country))
            fail("%s: no country %d", x.where.c_str(), x.country);
        if (!ids.fixed.count(x.type))
            fail("%s: tmids.txt has no fixed groups of type %d", x.where.c_str(), x.type);
        std::vector<int> teams;
        for (const std::vector<int> &g : ids.fixed.at(x.type))
            for (int t : g) {
                // The level cycles through 4, 3 and 2 in the order the clubs are named, so it has
                // to be set before the sort below changes that order.
                wantClub(t, x.country, 4 - (int)teams.size() % 3);
                teams.push_back(t);
            }
        std::sort(teams.begin(), teams.end());
        addGroup(x.group, 1, x.name, teams);
    }

    // Clubs the continental tables name that no league holds.
    std::vector<int> unleagued;
    // Keeps a club once, however many of the tables name it, and passes over those that teams.txt
    // or a league already has.
    auto note = [&](int t) {
        if (!taken.count(t) && std::find(unleagued.begin(), unleagued.end(), t) == unleagued.end())
            unleagued.push_back(t);
    };
    for (const auto &[name, list] : ids.lists)
        for (int t : list)
            note(t);
    for (const auto &[type, list] : ids.champions)
        for (const auto &e : list)
            note(e.first);
    for (const auto &[type, list] : ids.second)
        for (int t : list)
            note(t);
    std::sort(unleagued.begin(), unleagued.end());
    if (w.others.empty() && !unleagued.empty())
        fail("%s: clubs outside the leagues need 'others:' countries", worldPath.c_str());
    // The countries of "others" are dealt in turn over the sorted ids: with 3 and 8 the first club
    // goes to 3, the second to 8 and the third to 3 again.
    for (size_t i = 0; i < unleagued.size(); i++)
        wantClub(unleagued[i], w.others[i % w.others.size()], 4);

    // Nations.
    std::map<int, int> pot(ids.pots.begin(), ids.pots.end());
    std::vector<int> nations;
    for (const auto &[team, country] : w.nations) {
        if (!w.countries.count(country))
            fail("%s: nation %d of no country %d", worldPath.c_str(), team, country);
        nations.push_back(team);
        if (existing.count(team))
            continue;
        // The strength of 1..9 becomes a level: 8 and 9 give 5, 6 and 7 give 4, 4 and 5 give 3, 2
        // and 3 give 2, and 1 gives 1. The preset default of 5 therefore makes a level 3 team.
        const int s = pot.count(team) ? pot[team] : ids.potDefault;
        specs[team] = {country, s >= 8 ? 5 : s >= 6 ? 4 : s >= 4 ? 3 : s >= 2 ? 2 : 1, true};
    }
    for (const auto &[team, s] : ids.pots)
        if (std::find(nations.begin(), nations.end(), team) == nations.end())
            fail("%s: pot team %d is no nation", worldPath.c_str(), team);
    // The nations only the qualifying zones and the play-offs name, each of a
    // country of its own with an invented name; the world draw leaves them out.
    std::vector<int> tableNations;
    for (const auto &[type, groups] : ids.zones)
        for (const std::vector<int> &g : groups)
            tableNations.insert(tableNations.end(), g.begin(), g.end());
    tableNations.insert(tableNations.end(), ids.playoff.begin(), ids.playoff.end());
    int nextCountry = w.newCountries;
    // A team named by several zones is made once, because its first turn puts it in specs and
    // later turns skip it.
    for (int team : tableNations) {
        if (existing.count(team) || specs.count(team) ||
            std::find(nations.begin(), nations.end(), team) != nations.end())
            continue;
        if (!nextCountry)
            fail("%s: nation %d needs a country: a 'new-nations' line", worldPath.c_str(), team);
        // nextCountry still holds the code used last, which is now in w.countries, so this loop
        // also does the stepping from one new country to the next. Codes end at 255, the largest
        // that the one nation byte of a team record holds.
        while (w.countries.count(nextCountry))
            nextCountry++;
        if (nextCountry > 255)
            fail("%s: no country code left for nation %d", worldPath.c_str(), team);
        CountrySrc c;
        c.code = nextCountry;
        // Gives styles 1 to 8, so code 200 gets 1 and 201 gets 2. The squads of these teams take
        // their name parts from the section with that number, which nameparts.txt must then have.
        c.style = 1 + nextCountry % 8;
        Rng rng{0xBADC0DEull * 0x100000001B3ull + (uint64_t)team};
        for (int tries = 0;; tries++) {
            // "Bel" and "ora" give the name "Belora" and the abbreviation "BEO", two letters of
            // the start and one of the end.
            const std::string &start = rng.pick(w.nationStarts), &end = rng.pick(w.nationEnds);
            c.name = start + end;
            c.abbr = start.substr(0, 2) + end.substr(0, 1);
            for (char &ch : c.abbr)
                ch = (char)std::toupper((unsigned char)ch);
            // Name and abbreviation must both be new among all countries, including those made in
            // earlier turns. The name serves as the team's short name too, hence the 14
            // characters.
            bool used = false;
            for (const auto &[code, other] : w.countries)
                used = used || other.name == c.name || other.abbr == c.abbr;
            if (!used && widen(c.name, worldPath).size() <= 14)
                break;
            if (tries > 400)
                fail("world: no free name for nation %d", team);
        }
        w.countries[c.code] = c;
        const int s = pot.count(team) ? pot[team] : ids.potDefault;
        specs[team] = {c.code, s >= 8 ? 5 : s >= 6 ? 4 : s >= 4 ? 3 : s >= 2 ? 2 : 1, true};
        taken.insert(team);
    }
    // A zone's teams (and the teams the zone places of its own) as a group.
    for (const WorldSrc::Zone &z : w.zones) {
        if (!ids.zones.count(z.type))
            fail("%s: tmids.txt has no zone of type %d", z.where.c_str(), z.type);
        std::vector<int> teams;
        for (const std::vector<int> &g : ids.zones.at(z.type))
            teams.insert(teams.end(), g.begin(), g.end());
        // An extra team that the fixed groups already hold is not added twice; the others follow
        // behind them.
        for (int t : z.extra)
            if (std::find(teams.begin(), teams.end(), t) == teams.end())
                teams.push_back(t);
        addGroup(z.group, z.flag, z.name, teams);
    }
    // The ranking keeps its order at the front, and nations that only a qualifier series names are
    // added behind it, each once.
    std::vector<int> rankedNations = ids.ranking;
    for (const auto &[type, list] : ids.series)
        for (int team : list)
            if (std::find(rankedNations.begin(), rankedNations.end(), team) == rankedNations.end())
                rankedNations.push_back(team);
    for (int team : rankedNations)
        if (std::find(nations.begin(), nations.end(), team) == nations.end())
            fail("%s: ranked nation %d is no nation", worldPath.c_str(), team);

    // The continental and other groups.
    auto named = [&](int id) -> const NamedGroup & {
        for (const NamedGroup &g : w.groups)
            if (g.id == id)
                return g;
        fail("%s: no name for group %d", worldPath.c_str(), id);
    };
    std::vector<int> seeds;
    // Takes the first 16 distinct teams and ignores the rest, so the order of the loops below sets
    // the priority: champions with the direct flag, then filler-direct, then list-a.
    auto seed = [&](int t) {
        if (seeds.size() < 16 && std::find(seeds.begin(), seeds.end(), t) == seeds.end())
            seeds.push_back(t);
    };
    for (const auto &[type, list] : ids.champions)
        for (const auto &e : list)
            if (e.second)
                seed(e.first);
    for (const char *k : {"filler-direct", "list-a"})
        for (int t : ids.lists.count(k) ? ids.lists.at(k) : std::vector<int>())
            seed(t);
    // The pot nations stand first, in the order of their lines in tmids.txt.
    std::vector<int> nationOrder;
    for (const auto &[team, s] : ids.pots)
        nationOrder.push_back(team);
    // The nations of the world draw: the pot nations and every other nation
    // but those only the qualifier ranking names.
    for (int t : nations)
        if (std::find(nationOrder.begin(), nationOrder.end(), t) == nationOrder.end() &&
            std::find(rankedNations.begin(), rankedNations.end(), t) == rankedNations.end())
            nationOrder.push_back(t);
    const std::vector<int> listA = ids.lists.count("list-a") ? ids.lists.at("list-a") : std::vector<int>();
    const std::vector<int> listB = ids.lists.count("list-b") ? ids.lists.at("list-b") : std::vector<int>();
    for (const NamedGroup &g : w.groups) {
        const int id = g.id;
        // The group's id decides what it holds; an id without a case of its own gets the clubs
        // outside the leagues. The ids 64 and 65 share one list, as do 69 and 70.
        const std::vector<int> teams = id == 65 || id == 64 ? listA : id == 69 || id == 70 ? listB
                                     : id == ids.directGroup ? seeds : id == 75 ? nationOrder
                                     : id == kRankingGroup ? rankedNations : unleagued;
        addGroup(id, named(id).flag, named(id).name, teams);
    }

    // The teams and their squads.
    for (const auto &[id, spec] : specs) {
        // specs is a map, so teams are made in ascending id order. That fixes which of two teams
        // keeps a name when both draw the same one.
        TeamSrc t = worldTeam(id, spec, w, usedNames);
        // A national team whose country has a league gets no players of its own: nationalSquad
        // picks them later from all players of that country. Other national teams get a generated
        // squad like a club.
        if (spec.nation && leagueCountries.count(spec.country)) {
            t.autoNation = spec.country;
            db.teams.push_back(t);
            continue;
        }
        SquadSpec sq;
        sq.team = id;
        // A team owns the 20 ids from playerBase + 20 * id on, and the sizes of 18 to 20 set below
        // fit into them: team 101 gets 18 + 101 % 3 = 20. A larger size would run into the ids of
        // the next team.
        sq.firstId = w.playerBase + 20 * id;
        sq.nation = spec.country;
        sq.partsNation = w.countries.at(spec.country).style;
        sq.level = spec.level;
        sq.size = 18 + id % 3;
        sq.seed = 7;
        sq.formation = t.formation;
        // The last id used is firstId + size - 1, so a sum equal to the base is still allowed.
        if (sq.firstId + sq.size > DB_PLAYER_ID_BASE)
            fail("world: the players of team %d would pass id %d", id, DB_PLAYER_ID_BASE);
        for (PlayerSrc &p : generateSquad(sq, parts))
            db.players.push_back(p);
        db.teams.push_back(t);
    }
}

// ---------------------------------------------------------------------------
// Writing the images

uint32_t fnv1a(const std::vector<uint8_t> &data, uint32_t h = 2166136261u)
{
    // The 32-bit FNV-1a hash; the default start is its standard offset basis, and passing an
    // earlier result continues over further data.
    for (uint8_t b : data)
        h = (h ^ b) * 16777619u;
    return h;
}

std::vector<uint8_t> groupRecord(const GroupSrc &g, int position)
{
    std::vector<uint8_t> r(DB_GROUP_REC_SIZE, 0);
    bytes::putLE16(&r[0], (uint16_t)g.id);
    // Bit 0 is the kind, bit 1 the flag, bits 4 to 11 the number of children and the bits from 12
    // the position. Three teams with flag 1 at position 2 give 2 + 48 + 8192 = 8242.
    uint32_t packed = (g.ofGroups ? 1u : 0u) | ((uint32_t)g.flag << 1) | ((uint32_t)g.children.size() << 4) |
                      ((uint32_t)position << 12);
    bytes::putLE32(&r[4], packed);
    for (size_t i = 0; i < g.children.size(); i++)
        bytes::putLE16(&r[8 + 2 * i], (uint16_t)g.children[i]);
    return r;
}

// Adds the low width bits of v at bit lo: field(0, 14, 6, 42) gives 42 << 14 = 688128. It can only
// set bits, so the target bits must be clear beforehand, and a value too large for the width loses
// its upper bits silently.
uint32_t field(uint32_t w, int lo, int width, int v) { return w | (((uint32_t)v & ((1u << width) - 1)) << lo); }

std::vector<uint8_t> teamRecord(const Database &db, const TeamSrc &t)
{
    std::vector<uint8_t> r(DB_TEAM_REC_SIZE, 0);
    const int *home = t.kit[0], *away = t.kit[1];
    auto squadIt = db.squads.find(t.id);
    // Stands in for a team without a squad. It has to be a named object because the reference
    // below may bind to it for the rest of the function.
    const std::vector<SquadEntry> empty;
    const std::vector<SquadEntry> &squad = squadIt != db.squads.end() ? squadIt->second : empty;
    bytes::putLE16(&r[0], (uint16_t)t.id);
    // The money fills bytes 8 to 10 and the nation then takes byte 11, the top byte of the same
    // word. The other way round, the write of the word would clear the nation.
    bytes::putLE32(&r[8], (uint32_t)t.money & 0xFFFFFF);
    r[11] = (uint8_t)t.nation;
    // The words are built up from zero and stored together at bytes 12 to 31 further down; bits
    // that no call names stay zero.
    uint32_t w3 = 0;
    w3 = field(w3, 0, 6, t.id % 5); // the home stadium
    // The club byte: set for a club, clear for a national team (which takes
    // part in no transfer).
    w3 = field(w3, 6, 1, t.national || t.autoNation >= 0 ? 0 : 1);
    w3 = field(w3, 8, 6, (int)squad.size());
    w3 = field(w3, 14, 6, home[0]);
    w3 = field(w3, 20, 5, home[1]);
    w3 = field(w3, 25, 5, home[2]);
    uint32_t w4 = 0;
    w4 = field(w4, 0, 5, home[3]);
    w4 = field(w4, 5, 4, home[4]);
    w4 = field(w4, 9, 5, home[5]);
    w4 = field(w4, 14, 5, home[6]);
    w4 = field(w4, 19, 5, home[7]);
    w4 = field(w4, 24, 3, home[8]);
    w4 = field(w4, 27, 5, home[9]);
    uint32_t w5 = 0;
    w5 = field(w5, 2, 5, home[10]);
    w5 = field(w5, 7, 6, away[0]);
    w5 = field(w5, 13, 5, away[1]);
    w5 = field(w5, 18, 5, away[2]);
    w5 = field(w5, 23, 5, away[3]);
    w5 = field(w5, 28, 4, away[4]);
    uint32_t w6 = 0;
    w6 = field(w6, 1, 5, away[5]);
    w6 = field(w6, 6, 5, away[6]);
    w6 = field(w6, 11, 5, away[7]);
    w6 = field(w6, 16, 3, away[8]);
    w6 = field(w6, 19, 5, away[9]);
    w6 = field(w6, 24, 5, away[10]);
    w6 = field(w6, 29, 3, 2); // tactic set 0, value 0
    // Team-sheet defaults: the created-team values with this team's rows.
    uint32_t w7 = 0x508A740Au & ~((0xFu << 13) | (0x1Fu << 17) | (0x1Fu << 22));
    // The mask above has cleared the bits of the three rows, which field depends on; the other
    // bits keep their preset values.
    w7 = field(w7, 13, 4, t.formation->defenceRow);
    w7 = field(w7, 17, 5, t.formation->midfieldRow);
    w7 = field(w7, 22, 5, t.formation->attackRow);
    bytes::putLE32(&r[12], w3);
    bytes::putLE32(&r[16], w4);
    bytes::putLE32(&r[20], w5);
    bytes::putLE32(&r[24], w6);
    bytes::putLE32(&r[28], w7);
    auto cap = db.captain.find(t.id);
    bytes::putLE16(&r[32], (uint16_t)(cap != db.captain.end() ? cap->second : 0));
    auto k = db.kickers.find(t.id);
    // The nine kickers fill bytes 34 to 51, and the squad follows from byte 52 with four bytes a
    // player.
    for (int i = 0; i < 9; i++)
        bytes::putLE16(&r[34 + 2 * i], (uint16_t)(k != db.kickers.end() ? k->second[i] : 0));
    for (size_t i = 0; i < squad.size(); i++) {
        bytes::putLE16(&r[52 + 4 * i], (uint16_t)squad[i].player);
        r[52 + 4 * i + 2] = (uint8_t)squad[i].number;
        r[52 + 4 * i + 3] = (uint8_t)squad[i].slot;
    }
    return r;
}

std::vector<uint8_t> playerRecord(const PlayerSrc &p)
{
    std::vector<uint8_t> r(DB_PLAYER_REC_SIZE, 0);
    // Fields not set below stay zero because the structure starts zeroed.
    PlayerInfo info = {};
    info.id = (uint16_t)p.id;
    info.value = (uint32_t)p.value;
    info.nationality = (int16_t)p.nat;
    info.editState = 0;
    info.imageFlag = 1;
    info.heightCm = (uint8_t)p.height;
    info.weightKg = (uint16_t)p.weight;
    info.age = (uint8_t)p.age;
    info.attrF = (uint8_t)p.pos;
    info.attrG = (uint8_t)p.foot;
    for (int k = 0; k < 12; k++)
        info.skills[k] = (uint8_t)p.skills[k];
    info.skinTone = (uint8_t)p.looks[0];
    info.hairColour = (uint8_t)p.looks[1];
    info.attrA = (uint8_t)p.looks[2];
    info.attrB = (uint8_t)p.looks[3];
    info.attrC = (uint8_t)p.looks[4];
    info.attrD = (uint8_t)p.looks[5];
    info.attrH = (uint8_t)p.looks[6];
    info.attrI = (uint8_t)p.looks[7];
    DB_packPlayerRecord(r.data(), &info);
    return r;
}

// Appends one table: padding, the record count, a zero word and the records. The header gets the
// offset taken after the padding, so it points at the count; out must already hold the header and
// start at the file's first byte.
void putSection(std::vector<uint8_t> &out, int headerField, const std::vector<std::vector<uint8_t>> &records)
{
    align4(out);
    bytes::putLE32(&out[headerField], (uint32_t)out.size());
    put32(out, (uint32_t)records.size());
    put32(out, 0);
    for (const auto &r : records)
        out.insert(out.end(), r.begin(), r.end());
}

// A pool image of the given strings (equal strings are stored once when
// share is set; the index of each input string is returned in *index).
std::vector<uint8_t> poolImage(const std::vector<std::u16string> &strings, bool share, std::vector<int> *index)
{
    std::vector<std::u16string> unique;
    std::map<std::u16string, int> seen;
    // With share set, the strings A, B, A give a pool of A and B and the index 0, 1, 0. Without it
    // entry i is string i, which the group and team names rely on because no index is stored for
    // them.
    for (const std::u16string &s : strings) {
        auto it = share ? seen.find(s) : seen.end();
        if (it != seen.end()) {
            if (index)
                index->push_back(it->second);
            continue;
        }
        if (index)
            index->push_back((int)unique.size());
        seen[s] = (int)unique.size();
        unique.push_back(s);
    }
    size_t unit = 2, data = 0;
    // unit becomes the size in bytes of the longest string with its terminator, 64 for one of 31
    // characters, and data the sum over all strings.
    for (const std::u16string &s : unique) {
        unit = std::max(unit, 2 * (s.size() + 1));
        data += 2 * (s.size() + 1);
    }
    const size_t n = unique.size();
    // A generous size: besides the data each string is allowed the largest unit and four bytes.
    // What is left over is cut off once the pool is filled.
    const size_t bytesNeeded = DBPOOL_HEADER_SIZE + n * (unit + 4) + data + 16;
    std::vector<uint8_t> block(bytesNeeded, 0);
    DB_poolInit(block.data(), (int)unit, (int)bytesNeeded);
    if (!DB_poolReserve(block.data(), (int)n))
        fail("internal: a pool cannot reserve its index");
    for (const std::u16string &s : unique)
        if (!DB_poolAdd(block.data(), s.c_str(), (int)(2 * (s.size() + 1))))
            fail("internal: a pool string does not fit");
    const uint32_t total = DB_poolField(block.data(), DBPOOL_DATA_END);
    // The limit moves to the end of the used data before the block is cut to the same length, so
    // the header and the block agree when DB_poolValidate looks at them.
    DB_poolSetField(block.data(), DBPOOL_LIMIT, total);
    block.resize(total);
    if (!DB_poolValidate(block.data(), block.size()))
        fail("internal: a pool image does not pass its own check");
    return block;
}

std::vector<uint8_t> mainImage(const Database &db, uint32_t stamp[2])
{
    // The header starts zeroed, and each putSection call fills in the offset of its table.
    std::vector<uint8_t> out(DBIMAGE_HEADER_SIZE, 0);
    std::memcpy(&out[0], "KDB1", 4);
    std::vector<std::vector<uint8_t>> groups, teams, players;
    for (size_t i = 0; i < db.groups.size(); i++)
        groups.push_back(groupRecord(db.groups[i], (int)i));
    for (const TeamSrc &t : db.teams)
        teams.push_back(teamRecord(db, t));
    for (const PlayerSrc &p : db.players)
        players.push_back(playerRecord(p));
    putSection(out, DBIMAGE_GROUPS, groups);
    putSection(out, DBIMAGE_TEAMS, teams);
    putSection(out, DBIMAGE_PLAYERS, players);
    stamp[0] = 0x20020001u;
    // The hash covers the image with both stamp fields still zero, so it must be taken before they
    // are written. nameImage repeats both stamps in each language's file, which ties those files
    // to this image.
    stamp[1] = fnv1a(out);
    bytes::putLE32(&out[DBIMAGE_STAMP1], stamp[0]);
    bytes::putLE32(&out[DBIMAGE_STAMP2], stamp[1]);
    return out;
}

std::vector<uint8_t> nameImage(const Database &db, const Names &names, const uint32_t stamp[2],
                               const std::string &lang)
{
    std::vector<uint8_t> out(DBLANG_HEADER_SIZE, 0);
    std::memcpy(&out[0], "KDBN", 4);
    bytes::putLE32(&out[DBLANG_STAMP1], stamp[0]);
    bytes::putLE32(&out[DBLANG_STAMP2], stamp[1]);

    // Each list follows the order of its database list, so entry i belongs to record i. Reordering
    // one of them would attach names to the wrong records.
    std::vector<std::u16string> groupNames, teamNames, first, second;
    for (const GroupSrc &g : db.groups) {
        auto it = names.groups.find(g.id);
        groupNames.push_back(widen(it != names.groups.end() ? it->second : g.name, "group name"));
    }
    for (const TeamSrc &t : db.teams) {
        auto it = names.teams.find(t.id);
        std::array<std::string, 3> n = it != names.teams.end() ? it->second
                                                               : std::array<std::string, 3>{t.abbr, t.shortName, t.fullName};
        std::u16string entry = widen(n[0], "team name");
        // The three names share one pool string with FFFF hex between them. widen refuses that
        // value inside a name, so the parts can be told apart again.
        entry.push_back(0xFFFF);
        entry += widen(n[1], "team name");
        entry.push_back(0xFFFF);
        entry += widen(n[2], "team name");
        teamNames.push_back(entry);
    }
    for (const PlayerSrc &p : db.players) {
        // An image first name begins with its lead word.
        first.push_back(std::u16string(1, u'\x01') + widen(p.first, "first name"));
        second.push_back(widen(p.second, "second name"));
    }
    // The loops above look names up by database id and so pass over an entry whose id does not
    // exist; these two checks report it.
    for (const auto &entry : names.groups) {
        const int id = entry.first;
        if (std::none_of(db.groups.begin(), db.groups.end(), [id](const GroupSrc &g) { return g.id == id; }))
            fail("names_%s.txt names group %d, which does not exist", lang.c_str(), id);
    }
    for (const auto &entry : names.teams) {
        const int id = entry.first;
        if (std::none_of(db.teams.begin(), db.teams.end(), [id](const TeamSrc &t) { return t.id == id; }))
            fail("names_%s.txt names team %d, which does not exist", lang.c_str(), id);
    }

    std::vector<int> firstIndex, secondIndex;
    std::vector<uint8_t> pools[4] = {poolImage(groupNames, false, nullptr), poolImage(teamNames, false, nullptr),
                                     poolImage(first, true, &firstIndex), poolImage(second, true, &secondIndex)};
    const int poolFields[4] = {DBLANG_GROUP_NAMES, DBLANG_TEAM_NAMES, DBLANG_FIRST_NAMES, DBLANG_SECOND_NAMES};
    // The file holds the group and team names, then the player links, then the first and second
    // names. Padding goes in before each part and its offset into the header after that.
    for (int p = 0; p < 2; p++) {
        align4(out);
        bytes::putLE32(&out[poolFields[p]], (uint32_t)out.size());
        out.insert(out.end(), pools[p].begin(), pools[p].end());
    }
    align4(out);
    bytes::putLE32(&out[DBLANG_LINKS], (uint32_t)out.size());
    put32(out, (uint32_t)db.players.size());
    // Six bytes per player: the flag and the indexes of his two names. Equal names share a pool
    // entry, so two players with the same second name store the same index.
    for (size_t i = 0; i < db.players.size(); i++) {
        put16(out, db.players[i].known ? DBLINK_KNOWN_BY_FIRST : 0);
        put16(out, (uint32_t)firstIndex[i]);
        put16(out, (uint32_t)secondIndex[i]);
    }
    for (int p = 2; p < 4; p++) {
        align4(out);
        bytes::putLE32(&out[poolFields[p]], (uint32_t)out.size());
        out.insert(out.end(), pools[p].begin(), pools[p].end());
    }
    return out;
}

// ---------------------------------------------------------------------------
// The demo state: the database is bound as the game binds it, the players'
// statistics are entered and the managers' team sheets stored through the
// team-sheet code (which checks them with the automatic line-up), and both
// tables are written out.

void loadStatus(const std::string &path)
{
    // The file is optional; without it no statistics are entered.
    if (!std::ifstream(path))
        return;
    for (const Line &l : sourceLines(path)) {
        std::string where = at(path, l.number);
        std::vector<std::string> f = splitFields(l.text);
        if (f.size() != 7)
            fail("%s: expected team | player | injury days | suspension | yellow | red | goals", where.c_str());
        const uint32_t team = (uint32_t)toInt(f[0], where, 1, DB_TEAM_ID_BASE - 1);
        const uint32_t player = (uint32_t)toInt(f[1], where, 1, DB_PLAYER_ID_BASE - 1);
        // These calls read the database that writeDemoState has bound, so this function cannot run
        // before it. The team's sheet is searched to make sure the player belongs to the team.
        TeamInfo info;
        if (!DB_getTeam(&info, team, 0) || !TEAMSHEET_findPlayer(&info.sheet, player, nullptr))
            fail("%s: player %u is not in the squad of team %u", where.c_str(), player, team);
        PlayerStatsInfo s;
        const int index = DB_getPlayerStats(&s, team, player);
        const int days = (int)toInt(f[2], where, 0, 100);
        s.condition = STATS_condition(days ? 1 : 0, days, 0, 0, 100);
        const int suspension = (int)toInt(f[3], where, 0, 7);
        // The value 7 sets the ban flag as well as being stored as the suspension itself; lower
        // values leave the flag off.
        s.banned = suspension == 7;
        s.suspension = (uint8_t)suspension;
        s.yellowCards = (uint8_t)toInt(f[4], where, 0, 15);
        s.redCards = (uint8_t)toInt(f[5], where, 0, 15);
        s.goals = (uint16_t)toInt(f[6], where, 0, 2047);
        if (!DB_setPlayerStats(&s, team, player, index))
            fail("%s: nothing to record for player %u", where.c_str(), player);
    }
}

void loadManage(const std::string &path)
{
    if (!std::ifstream(path))
        return;
    for (const Line &l : sourceLines(path)) {
        std::string where = at(path, l.number);
        std::vector<std::string> f = splitFields(l.text);
        if (f.size() != 5)
            fail("%s: expected team | formation | captain | eleven | bench", where.c_str());
        const uint32_t team = (uint32_t)toInt(f[0], where, 1, DB_TEAM_ID_BASE - 1);
        const Formation *formation = findFormation(f[1]);
        if (!formation)
            fail("%s: unknown formation '%s'", where.c_str(), f[1].c_str());
        TeamSheet sheet;
        if (!TEAMSHEET_get(&sheet, team, 0))
            fail("%s: there is no team %u", where.c_str(), team);
        // Lookups use this untouched copy because sheet is rewritten step by step below. Once the
        // eleven has been overwritten, a former starter who moves to the bench could not be found
        // in it any more.
        const TeamSheet before = sheet;
        auto entryOf = [&](const std::string &w) {
            const uint32_t id = (uint32_t)toInt(w, where, 1, DB_PLAYER_ID_BASE - 1);
            // The entry found lies inside this local copy, so the lambda returns it by value; a
            // pointer would not outlive the call.
            TeamSheet copy = before;
            const LineupEntry *e = TEAMSHEET_findPlayer(&copy, id, nullptr);
            if (!e)
                fail("%s: player %u is not in the squad of team %u", where.c_str(), id, team);
            return *e;
        };
        TacticSet &s0 = sheet.sets[0];
        s0.rows[0] = (uint8_t)formation->defenceRow;
        s0.rows[1] = (uint8_t)formation->midfieldRow;
        s0.rows[2] = (uint8_t)formation->attackRow;
        // The number of players in each line follows from its row and is kept in step with the
        // rows set above.
        for (int line = 0; line < 3; line++)
            s0.lines[line] = (uint8_t)TEAMSHEET_lineCount(line, s0.rows[line]);
        // The slots are built from the rows before any name goes in.
        TEAMSHEET_buildSlots(s0.eleven, s0.rows[0], s0.rows[1], s0.rows[2]);
        const std::vector<std::string> eleven = splitWords(f[3]), bench = splitWords(f[4]);
        if (eleven.size() != 11 || bench.size() > SHEET_MAX_BENCH)
            fail("%s: a sheet names eleven starters and at most five on the bench", where.c_str());
        std::set<uint32_t> named;
        // The i-th name of the source takes the i-th slot: player and shirt are replaced and the
        // slot itself stays as built, so the source must list the eleven in slot order.
        for (size_t i = 0; i < eleven.size(); i++) {
            LineupEntry e = entryOf(eleven[i]);
            s0.eleven[i].player = e.player;
            s0.eleven[i].shirt = e.shirt;
            named.insert(e.player);
        }
        // Empties the whole list first, so no entry of the old bench or reserves remains behind
        // the new ones.
        for (LineupEntry &e : sheet.rest)
            e = {0, -1, 0};
        int rest = 0;
        for (const std::string &w : bench) {
            LineupEntry e = entryOf(w);
            sheet.rest[rest++] = {e.shirt, SLOT_BENCH, e.player};
            named.insert(e.player);
        }
        sheet.benchSize = (uint8_t)rest;
        LineupEntry all[SHEET_MAX_CANDIDATES];
        const int n = TEAMSHEET_listPlayers(&before, all, 0);
        // Squad members that the line does not name become reserves behind the bench, in the order
        // of the old sheet, as far as the list has room.
        for (int i = 0; i < n && rest < SHEET_REST; i++)
            if (!named.count(all[i].player))
                sheet.rest[rest++] = {all[i].shirt, SLOT_RESERVE, all[i].player};
        // A set keeps a repeated id once: eleven starters and five on the bench must give 16 ids,
        // and 15 mean that a player was named twice.
        if (named.size() != eleven.size() + bench.size())
            fail("%s: a player is named twice", where.c_str());
        const LineupEntry captain = entryOf(f[2]);
        sheet.captain = captain.player;
        // Copied after the names have gone in, so both lists hold the same eleven.
        std::memcpy(sheet.own, s0.eleven, sizeof sheet.own);
        if (!TEAMSHEET_store(&sheet, team, 0))
            fail("%s: the team sheet of team %u cannot be stored", where.c_str(), team);
    }
}

void writeDemoState(const std::string &src, const std::string &outDir, const std::vector<uint8_t> &image,
                    const std::vector<uint8_t> &names)
{
    DB_createHeap();
    // Each pool gets the size of its image in the first language's file and 4096 bytes more. The
    // sizes are set before the tables are sized and the images bound below.
    for (const char *pool : {"group name", "team name", "player first name", "player second name"})
        DB_setPoolBytes(pool, (int)DB_poolImageSize(names.data(), names.size(), pool) + 4096);
    if (!DB_heapReady() || !DB_sizeTables() || !DB_bindImage(image.data(), image.size()) ||
        !DB_bindLangImage(names.data(), names.size()))
        fail("internal: the database cannot be bound for the demo state");
    loadStatus(src + "/status.txt");
    loadManage(src + "/manage.txt");
    std::vector<uint8_t> out((size_t)DB_demoStateSize());
    if (!DB_writeDemoState(out.data(), (int)out.size()))
        fail("internal: the demo state cannot be written");
    // The finished state is loaded back before it is written, so one that does not load ends the
    // run and leaves the file untouched.
    const char *why = "";
    if (!DB_loadDemoState(out.data(), out.size(), &why))
        fail("internal: the demo state does not pass its own check: %s", why);
    DB_destroyHeap();
    writeFile(outDir + "/demo.dbs", out);
}

int cmdDb(int argc, char **argv)
{
    if (argc < 5) {
        usage(stderr);
        return 2;
    }
    const std::string src = argv[2], outDir = argv[3];
    Database db;
    loadGroups(src + "/groups.txt", db);
    loadTeams(src + "/teams.txt", db);
    loadPlayers(src + "/players.txt", db);
    // Optional, and placed between loading and checking: buildWorld has to know the teams of
    // teams.txt to leave them alone, and what it adds must pass the same checks.
    if (std::ifstream(src + "/world.txt"))
        buildWorld(src, db);
    // Sorts the lists and refuses duplicate ids. buildSquads and both image writers depend on
    // that, so it comes before them.
    checkDatabase(db);
    buildSquads(db);
    uint32_t stamp[2];
    std::vector<uint8_t> image = mainImage(db, stamp);
    // The image is checked as the reader of the database would check it before it goes to disk;
    // the name files below get the same treatment.
    const char *why = "";
    if (!DB_validateImage(image.data(), image.size(), &why))
        fail("internal: the image does not pass its own check: %s", why);
    writeFile(outDir + "/zddb.dbi", image);
    std::vector<uint8_t> firstNames;
    for (int i = 4; i < argc; i++) {
        const std::string lang = argv[i];
        Names names;
        const std::string namesPath = src + "/names_" + lang + ".txt";
        // The first language may go without a names file, since its names stand in the sources.
        // Each later one needs its file, and loadNames ends the run if it cannot be read.
        if (i > 4)
            loadNames(namesPath, names);
        else if (std::ifstream(namesPath))
            loadNames(namesPath, names);
        std::vector<uint8_t> file = nameImage(db, names, stamp, lang);
        if (!DB_validateLangImage(file.data(), file.size(), &why))
            fail("internal: the name file does not pass its own check: %s", why);
        writeFile(outDir + "/zddb_" + lang + ".dbi", file);
        // The demo state is built with the first language's names.
        if (i == 4)
            firstNames = file;
    }
    writeDemoState(src, outDir, image, firstNames);
    return 0;
}

// ---------------------------------------------------------------------------
// Language text files

std::string unescape(const std::string &s, const std::string &where)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size())
            fail("%s: a lone backslash at the end", where.c_str());
        switch (s[i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '|': out += '|'; break;
        default: fail("%s: unknown escape \\%c", where.c_str(), s[i]);
        }
    }
    return out;
}

int cmdLoc(int argc, char **argv)
{
    if (argc != 4) {
        usage(stderr);
        return 2;
    }
    const std::string path = argv[2];
    std::map<int, std::u16string> texts;
    for (const Line &l : sourceLines(path)) {
        std::string where = at(path, l.number);
        // Cuts at the first bar alone, so the text itself may hold further bars, with or without a
        // backslash.
        size_t bar = l.text.find('|');
        if (bar == std::string::npos)
            fail("%s: expected id | text", where.c_str());
        int id = (int)toInt(trim(l.text.substr(0, bar)), where, 0, 0xFFFF);
        if (texts.count(id))
            fail("%s: text %d is defined twice", where.c_str(), id);
        // Trimming comes before unescaping, so a \n or \t written at either end of the text
        // survives while plain blanks there are lost.
        texts[id] = widen(unescape(trim(l.text.substr(bar + 1)), where), where);
    }
    const uint32_t count = (uint32_t)texts.size();
    // Dense means that the ids are exactly 0, 1, 2 and so on, so a text's id is also its index.
    // The map hands them out in ascending order: for 0, 1, 3 the third meets an expected 2, and a
    // remap table is needed.
    bool dense = true;
    {
        int expect = 0;
        for (const auto &[id, t] : texts)
            dense = dense && id == expect++;
    }
    // The header takes 4 + 4 + 4 + 2 + 2 + 4 = 20 bytes, which is the section offset written as
    // its last word. A word added here would have to change that number.
    std::vector<uint8_t> out;
    out.insert(out.end(), {'K', 'L', 'O', 'C'});
    put32(out, 0);                 // remap table offset, set below
    put32(out, dense ? 0 : 1);     // flags
    put16(out, 0);
    put16(out, 0);                 // no further header words
    put32(out, 20);                // string section
    // String section: 12 bytes, the count, the offsets from its start.
    const size_t s = out.size();
    out.insert(out.end(), {'S', 'T', 'R', 'S'});
    put32(out, 0);
    put32(out, 0);
    put32(out, count);
    // The table is reserved now and filled as the strings are appended. Offsets count from the
    // section's start, so with two texts the first string lies at 16 + 8 = 24.
    const size_t table = out.size();
    out.resize(out.size() + 4 * (size_t)count);
    uint32_t index = 0;
    for (const auto &[id, t] : texts) {
        bytes::putLE32(&out[table + 4 * index], (uint32_t)(out.size() - s));
        for (char16_t c : t)
            put16(out, c);
        put16(out, 0);
        index++;
    }
    // The remap table lists id and index pairs in ascending id order: ids 0, 1 and 3 give (0, 0),
    // (1, 1) and (3, 2). Strings take an even number of bytes but not always a multiple of four,
    // so padding comes first, and the offset goes into the header word left at zero above.
    if (!dense) {
        align4(out);
        bytes::putLE32(&out[4], (uint32_t)out.size());
        out.insert(out.end(), {'R', 'M', 'A', 'P'});
        put32(out, 0);
        put32(out, count);
        put32(out, 0);
        index = 0;
        for (const auto &[id, t] : texts) {
            put16(out, (uint32_t)id);
            put16(out, index++);
        }
    }
    writeFile(argv[3], out);
    return 0;
}

// Writes UTF-16LE text with one line per key: "65 a" becomes 65, two TABs, a and CR LF. A closing
// line with END follows, also when the source has no keys.
int cmdKeymap(int argc, char **argv)
{
    if (argc != 4) {
        usage(stderr);
        return 2;
    }
    const std::string path = argv[2];
    std::vector<uint8_t> out;
    auto text = [&](const std::u16string &s) {
        for (char16_t c : s)
            put16(out, c);
    };
    for (const Line &l : sourceLines(path)) {
        std::string where = at(path, l.number);
        std::vector<std::string> w = splitWords(l.text);
        if (w.size() != 2)
            fail("%s: expected 'code character' (the character may be written U+XXXX)", where.c_str());
        int code = (int)toInt(w[0], where, 0, 255);
        std::u16string ch;
        // A space has to be written U+0020, because splitWords would swallow it. A '#' can stand
        // as it is, since the code comes first on the line.
        if (w[1].size() > 2 && w[1][0] == 'U' && w[1][1] == '+') {
            long cp = std::strtol(w[1].c_str() + 2, nullptr, 16);
            // "U+" without a hex digit behind it parses as 0 and is refused here too.
            if (cp <= 0 || cp >= 0xFFFF)
                fail("%s: bad character %s", where.c_str(), w[1].c_str());
            ch = std::u16string(1, (char16_t)cp);
        } else {
            ch = widen(w[1], where);
            if (ch.size() != 1)
                fail("%s: one character per key", where.c_str());
        }
        text(widen(std::to_string(code), where));
        text(u"\t\t");
        text(ch);
        text(u"\r\n");
    }
    text(u"END\r\n");
    writeFile(argv[3], out);
    return 0;
}

int cmdSquad(int argc, char **argv)
{
    SquadSpec spec;
    // -1 marks the three required numbers as not given; 0 would not do, because it is a valid
    // nation code.
    spec.team = spec.firstId = spec.nation = -1;
    std::string formationName = "4-4-2", partsPath;
    for (int i = 2; i < argc; i++) {
        std::string a = argv[i];
        // Steps i onto the value, so the loop's own increment then moves to the next option and
        // does not take the value for one.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                fail("%s needs a value", a.c_str());
            return argv[++i];
        };
        if (a == "--team")
            spec.team = (int)toInt(value(), a, 1, DB_TEAM_ID_BASE - 1);
        else if (a == "--first-id")
            spec.firstId = (int)toInt(value(), a, 1, DB_PLAYER_ID_BASE - 40);
        else if (a == "--nation")
            spec.nation = (int)toInt(value(), a, 0, 255);
        else if (a == "--level")
            spec.level = (int)toInt(value(), a, 1, 5);
        else if (a == "--size")
            spec.size = (int)toInt(value(), a, 18, 22);
        else if (a == "--seed")
            spec.seed = (uint64_t)toInt(value(), a, 0, 0x7FFFFFFF);
        else if (a == "--formation")
            formationName = value();
        else if (a == "--parts")
            partsPath = value();
        else if (a == "--foreign") {
            std::string v = value();
            // Commas become blanks so that splitWords can do the cutting: "5,9" gives 5 and 9.
            for (char &c : v)
                if (c == ',')
                    c = ' ';
            for (const std::string &w : splitWords(v))
                spec.foreign.push_back((int)toInt(w, a, 0, 255));
        } else if (a == "--help") {
            usage(stdout);
            return 0;
        } else {
            fail("unknown option %s", a.c_str());
        }
    }
    if (spec.team < 0 || spec.firstId < 0 || spec.nation < 0 || partsPath.empty())
        fail("squad needs --team, --first-id, --nation and --parts");
    spec.formation = findFormation(formationName);
    if (!spec.formation)
        fail("unknown formation '%s'", formationName.c_str());
    const std::vector<PlayerSrc> squad = generateSquad(spec, loadNameParts(partsPath));
    std::printf("[team %d]\n", spec.team);
    // The line starts with '#', so loadPlayers skips it when the output is placed in players.txt.
    std::printf("# generated: mkdb squad --team %d --first-id %d --nation %d --level %d --formation %s --size %d "
                "--seed %llu",
                spec.team, spec.firstId, spec.nation, spec.level, formationName.c_str(), spec.size,
                (unsigned long long)spec.seed);
    if (!spec.foreign.empty()) {
        std::printf(" --foreign ");
        for (size_t i = 0; i < spec.foreign.size(); i++)
            std::printf("%s%d", i ? "," : "", spec.foreign[i]);
    }
    std::printf("\n");
    for (const PlayerSrc &p : squad) {
        // Prints the fourteen fields in the order loadPlayers reads them; the section line printed
        // above gives the team.
        std::printf("%d | %s | %s | %d | %d | %d | %d | %d | %d | %d | %d | %d | ", p.id, p.first.c_str(),
                    p.second.c_str(), p.pos, p.number, p.slot, p.age, p.height, p.weight, p.nat, p.value, p.foot);
        for (int k = 0; k < 12; k++)
            std::printf("%s%d", k ? " " : "", p.skills[k]);
        std::printf(" |");
        for (int k = 0; k < 8; k++)
            std::printf(" %d", p.looks[k]);
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // A call for help prints to stdout and returns 0, while a missing command prints the same text
    // to stderr and returns 2.
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string cmd = argv[1];
    if (cmd == "db")
        return cmdDb(argc, argv);
    if (cmd == "loc")
        return cmdLoc(argc, argv);
    if (cmd == "keymap")
        return cmdKeymap(argc, argv);
    if (cmd == "squad")
        return cmdSquad(argc, argv);
    std::fprintf(stderr, "mkdb: unknown command '%s'\n", cmd.c_str());
    usage(stderr);
    return 2;
}
