// mktrm: compiles a competition script source into a script file (.trm), and
// prints a script file back as source.
//
//   mktrm SOURCE [-D NAME=VALUE]... -o FILE
//   mktrm --dump FILE
//
// A source holds a statement a line ('#' starts a comment):
//   NAME "text"             the name in the file's header (at most 22 characters)
//   VERSION a b c d         the header's four version bytes (default 1 1 0 0)
//   CUSTOM n                the header's custom word (default 0)
//   OPCODE args...          a script opcode by its name ("SEED QUALIFIER" is
//                           written SEED_QUALIFIER and so on), its arguments as
//                           numbers or in symbolic forms:
//                             stage N, group N (CREATE), place N (1 first),
//                             to group N, to pool (advance destinations),
//                             store in competition N (TEAM_SET_STORAGE),
//                             tie tree4 tree8 tree16 tree32 (tree sizes),
//                             round32 round16 quarter semi final (rounds),
//                             blocks roundrobin (schedule types), play (42)
//   WORD n                  a bare script word
//   SCHEDULE [number n]     a schedule block of the current group, record by
//     match H A Y-MM-DD slot K [weekday W]
//   end
//   SCHEDULE [number n] roundrobin N legs L from Y-MM-DD gaps G,.. slots K,..
//   SCHEDULE [number n] tie legs L from Y-MM-DD gap G slot K
//   BLOCK ... end           a block no marker takes (after the script)
//   END                     the end of the script
// Dates are a year index (0 or 1), a month 1-12 and a day; the weekday comes
// from the competition calendar. Y-MM-DD@W is the first day from DD on that
// is weekday W (in that month). A kick-off slot k is 10:00 + 15 minutes k.
//
// One source serves several scripts through parameters and repeats, expanded
// before the statements are read:
//   ${NAME}                 the value of -D NAME=VALUE or of a repeat's counter
//   $[EXPR]                 an integer expression of numbers, names, + - * / %
//                           and parentheses
//   REPEAT NAME FROM TO     the lines up to the matching END_REPEAT, once for
//   END_REPEAT              each value FROM..TO of NAME (repeats nest)
//   SET NAME = EXPR         gives NAME a value for the lines after it
#include "tools/common/toolfile.h"
#include "tools/common/trmprint.h"
#include "tournament/tmcalendar.h"
#include "tournament/tminterp.h"
#include "tournament/tmscript.h"

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Help asked for goes to stdout with exit code 0. A wrong command line sends the same text to
// stderr with exit code 2.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mktrm SOURCE [-D NAME=VALUE]... -o FILE\n"
                 "                               compile a competition script source\n"
                 "       mktrm --dump FILE       print a script file as source\n"
                 "\n"
                 "A source has a statement a line: NAME, VERSION, CUSTOM, the script's\n"
                 "opcodes with their arguments (numbers or symbolic forms such as stage 0,\n"
                 "group 3, place 1 to pool, store in competition 1 place 2, final, tree8),\n"
                 "SCHEDULE blocks (record by record, or a generated round robin or tie)\n"
                 "and END; ${NAME} takes a -D parameter, $[EXPR] computes, REPEAT NAME A B ..\n"
                 "END_REPEAT repeats lines. The head of tools/mktrm.cpp describes the language.\n");
}

using Symbol = TRMSymbol;
// argument() searches these three in this order, so a word found in two tables would take its
// value from the earlier one.
const Symbol *const kTrees = TRM_TREES;
const Symbol *const kRounds = TRM_ROUNDS;
const Symbol *const kPlain = TRM_PLAIN;

// One schedule block as it goes into the file: records of TMSCRIPT_RECORD bytes each, then
// TMSCRIPT_BLOCK_END, which compile() appends once the records are complete.
struct Block {
    std::vector<uint8_t> bytes; // records and the end byte
};

// The state of one compilation, passed by reference through the parsing functions. SCHEDULE adds
// to script and blocks together, so the markers in the script and the blocks stay in the same
// order.
struct Compiler {
    std::string file;
    int line = 0;
    std::string error;
    // Taken from Expander::outLines, one entry per expanded line. compile() and recordLines() read
    // the same stream, so each must advance rawLine once per line read, or later errors name the
    // wrong source line.
    std::vector<int> lineMap; // source line of each expanded line
    int rawLine = 0;
    std::string name;
    uint8_t version[4] = {1, 1, 0, 0};
    int custom = 0;
    std::vector<uint8_t> script;
    std::vector<Block> blocks;
    // Set by END. From then on compile() accepts only BLOCK, and record() stops checking places
    // against groupTeams.
    bool ended = false;
    // The group being described, for the checks of places.
    int groupTeams = 0;
    // First arguments of the advance rules, kept as script bytes 14-45 (place + 13). They wait for
    // checkAdvancePlaces() because a group's team count may be given after its rules.
    std::vector<int> advancePlaces;

    // Returns false so that a caller can fail and return in one statement. Only the first message
    // is kept: a precise "out of range" from takeNumber() survives the general "expected ..." its
    // caller adds.
    bool fail(const std::string &why)
    {
        if (error.empty())
            error = file + ":" + std::to_string(line) + ": " + why;
        return false;
    }
};

// A line's words; a quoted text stays one word (without its quotes).
std::vector<std::string> split(const std::string &s)
{
    // A comma becomes a word of its own, so "gaps 7,14" gives gaps, 7, a comma and 14, and
    // numberList() can look for the comma.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '#')
            break;
        if (isspace((unsigned char)s[i]) || s[i] == ',') {
            if (s[i] == ',')
                out.push_back(",");
            i++;
            continue;
        }
        if (s[i] == '"') {
            size_t e = s.find('"', i + 1);
            // Without a closing quote the text runs to the end of the line.
            if (e == std::string::npos)
                e = s.size();
            // The opening quote stays on the word as a mark: "Cup" is stored as a quote followed
            // by Cup. That is how NAME tells a quoted text from a bare word, and why it drops the
            // first character.
            out.push_back("\"" + s.substr(i + 1, e - i - 1));
            i = e + 1;
            continue;
        }
        size_t e = i;
        // A '#' ends a word even without a space before it. Inside a quoted text it is an ordinary
        // character, as the branch above jumps to the closing quote.
        while (e < s.size() && !isspace((unsigned char)s[e]) && s[e] != ',' && s[e] != '#')
            e++;
        out.push_back(s.substr(i, e - i));
        i = e;
    }
    return out;
}

// The whole word must be a decimal number: "12" passes, "12x" and an empty word fail. v may be
// changed even on failure.
bool number(const std::string &s, long &v)
{
    if (s.empty())
        return false;
    char *end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return end && *end == 0;
}

// A line's words with a reading position. take() moves on only when the word matches, so
// alternatives can be tried one after another.
struct Tokens {
    std::vector<std::string> w;
    size_t i = 0;
    bool more() const { return i < w.size(); }
    const std::string &peek() const
    {
        // Past the end an empty word is returned, so callers may compare without asking more()
        // first.
        static const std::string none;
        return i < w.size() ? w[i] : none;
    }
    bool take(const char *word)
    {
        if (peek() == word) {
            i++;
            return true;
        }
        return false;
    }
};

// Reads a number within lo..hi, both included. The text in what has to fit both messages: after
// "expected" and before "out of range".
bool takeNumber(Compiler &c, Tokens &t, long lo, long hi, long &v, const char *what)
{
    if (!t.more() || !number(t.peek(), v))
        return c.fail(std::string("expected ") + what);
    t.i++;
    if (v < lo || v > hi)
        return c.fail(std::string(what) + " out of range " + std::to_string(lo) + "-" + std::to_string(hi));
    return true;
}

// One argument word in any of its forms.
bool argument(Compiler &c, Tokens &t, long &v)
{
    // Each symbolic form is an offset into its own range of byte values: place 14-45, stage 69-89,
    // group 90-138, store 139-141. So "stage 2" is 71 and "place 1" is 14. "to group 3" gives the
    // same byte as "group 3", which is 93.
    long n = 0;
    if (t.take("stage")) {
        if (!takeNumber(c, t, 0, 20, n, "a stage number"))
            return false;
        v = 69 + n;
    } else if (t.take("group")) {
        if (!takeNumber(c, t, 0, 48, n, "a group number"))
            return false;
        v = 90 + n;
    } else if (t.take("place")) {
        if (!takeNumber(c, t, 1, 32, n, "a place"))
            return false;
        v = 13 + n;
    } else if (t.take("to")) {
        if (t.take("pool"))
            v = 49;
        else if (t.take("group")) {
            if (!takeNumber(c, t, 0, 48, n, "a group number"))
                return false;
            v = 90 + n;
        } else
            return c.fail("expected 'to pool' or 'to group N'");
    } else if (t.take("store")) {
        if (!t.take("in") || !t.take("competition") || !takeNumber(c, t, 0, 2, n, "a competition number"))
            return c.fail("expected 'store in competition N'");
        v = 139 + n;
    } else {
        for (const auto *table : {kTrees, kRounds, kPlain}) {
            // The tables carry no length, so their sizes stand here: 3 entries in kPlain, 5 in
            // each of the others. A table that changes size needs this line changed too.
            const int size = table == kPlain ? 3 : 5;
            for (int k = 0; k < size; k++) {
                if (t.take(table[k].name)) {
                    v = table[k].value;
                    return true;
                }
            }
        }
        if (!takeNumber(c, t, 0, 255, v, "an argument"))
            return false;
    }
    if (v == TMSCRIPT_WORD_END || v == TMSCRIPT_WORD_MARKER)
        return c.fail("the argument " + std::to_string(v) + " would be read as the end or a schedule marker");
    return true;
}

int opcodeOf(const std::string &word)
{
    // Compares with the opcode names after turning their spaces into underscores, since a space
    // would split the statement into two words. Case matters, and -1 means no opcode has that
    // name.
    for (uint32_t op = 0; op < TMOP_COUNT; op++) {
        std::string name = TM_opcodeName(op);
        for (char &ch : name)
            if (ch == ' ')
                ch = '_';
        if (name == word)
            return (int)op;
    }
    return -1;
}

// The month counts from 0 as the calendar functions and the records want it, while the source
// writes 1-12. The day counts from 1.
struct Date {
    int year, month, day; // month 0-11
};

bool date(Compiler &c, Tokens &t, Date &d)
{
    if (!t.more())
        return c.fail("expected a date Y-MM-DD");
    int y, m, day, weekday = -1;
    char extra;
    // The last %c is there to catch text after the weekday. "0-08-15" converts 3 fields and
    // "0-08-15@6" converts 5; "0-08-15x" gives 4 and "0-08-15@6x" gives 6, and both are refused.
    const int n = std::sscanf(t.peek().c_str(), "%d-%d-%d%c%d%c", &y, &m, &day, &extra, &weekday, &extra);
    if (n != 3 && !(n == 5 && extra == '@'))
        return c.fail("expected a date Y-MM-DD or Y-MM-DD@W, not '" + t.peek() + "'");
    t.i++;
    if (y < 0 || y > 1)
        return c.fail("a year index is 0 or 1");
    if (m < 1 || m > 12)
        return c.fail("a month is 1-12");
    if (day < 1 || day > TM_monthLength(m - 1))
        return c.fail("no such day in that month");
    if (n == 5) {
        if (weekday < 0 || weekday > 6)
            return c.fail("a weekday is 0-6");
        // Walks forward from the given day, which may itself match. From day 29 of a 31-day month
        // only 29, 30 and 31 are tried, then the date is refused rather than moved into the next
        // month.
        while (TM_weekdayOf(y, m - 1, day) != weekday)
            if (++day > TM_monthLength(m - 1))
                return c.fail("no such weekday left in that month");
    }
    d = {y, m - 1, day};
    return true;
}

bool advance(Compiler &c, Date &d, int gap)
{
    // Adds the gap, then takes off whole months: day 25 of a 31-day month plus 14 is 39, so day 8
    // of the next. It has to be a loop, as a gap of up to 60 days can cross two month ends.
    d.day += gap;
    while (d.day > TM_monthLength(d.month)) {
        d.day -= TM_monthLength(d.month);
        if (++d.month == 12) {
            d.month = 0;
            d.year++;
        }
    }
    // Tested after the move, so on failure d already holds the date that is out of range.
    if (d.year > 1)
        return c.fail("the schedule runs past year index 1");
    return true;
}

bool numberList(Compiler &c, Tokens &t, long lo, long hi, std::vector<int> &out, const char *what)
{
    long v = 0;
    // At least one number is required and a trailing comma is an error. roundRobin() relies on a
    // list that is never empty when it takes an index modulo the list's size.
    do {
        if (!takeNumber(c, t, lo, hi, v, what))
            return false;
        out.push_back((int)v);
    } while (t.take(","));
    return true;
}

bool record(Compiler &c, Block &b, int home, int away, const Date &d, int slot, int weekday = -1)
{
    // Blocks after the script belong to no group: their places are not checked.
    if (!c.ended) {
        // Zero means no team count has been given since the group's CREATE, so there is nothing to
        // check places against.
        if (c.groupTeams <= 0)
            return c.fail("a schedule needs the group's GROUP_TEAM_AMNT first");
        // With bit 0x20 set, the away byte names a team of another group and its place is in the
        // low five bits only. The group bits above must be masked off before comparing.
        const int awaySlot = (away & 0x20) ? (away & 0x1F) : away;
        // Places count from 0 here, so a group of 4 teams takes 0-3.
        if (home >= c.groupTeams || awaySlot >= c.groupTeams)
            return c.fail("a place past the group's " + std::to_string(c.groupTeams) + " teams");
    }
    // Slot 55 is 10:00 plus 825 minutes, 23:45, the last quarter hour of the day. The parsers let
    // up to 255 through, so this is the check that holds for listed and generated matches alike.
    if (slot > 55)
        return c.fail("a kick-off slot above 55");
    // Byte order: home, away, weekday, month from 0, day, slot, year index. A weekday of -1 means
    // none was given and the calendar supplies it.
    const uint8_t rec[TMSCRIPT_RECORD] = {(uint8_t)home,    (uint8_t)away, (uint8_t)(weekday >= 0 ? weekday : TM_weekdayOf(d.year, d.month, d.day)),
                                          (uint8_t)d.month, (uint8_t)d.day, (uint8_t)slot, (uint8_t)d.year};
    b.bytes.insert(b.bytes.end(), rec, rec + TMSCRIPT_RECORD);
    return true;
}

// The records of a block, up to its "end" line.
bool recordLines(Compiler &c, std::istream &in, Block &b)
{
    std::string text;
    while (std::getline(in, text)) {
        // The same step as in compile(), on the same counter, because these lines come out of the
        // same stream.
        c.line = c.lineMap.empty() ? c.line + 1 : c.lineMap[(size_t)c.rawLine++ % c.lineMap.size()];
        Tokens t{split(text)};
        if (!t.more())
            continue;
        // An "end" alone on its line finishes the block with success. The end byte is left to the
        // caller.
        if (t.take("end"))
            return !t.more() || c.fail("unexpected words after end");
        if (!t.take("match"))
            return c.fail("expected 'match H A Y-MM-DD slot K' or 'end'");
        long home, away = 0, slot, weekday = -1;
        Date d;
        if (!takeNumber(c, t, 0, 31, home, "a home place"))
            return false;
        if (t.take("from")) {
            // An away team of another group: slot, then its group (0-3).
            long g;
            if (!takeNumber(c, t, 0, 31, away, "an away place") || !t.take("group") ||
                !takeNumber(c, t, 0, 3, g, "a group 0-3"))
                return c.fail("expected 'from P group G'");
            // Packs place and group into one byte: place in bits 0-4, the mark 0x20, group in bits
            // 6-7. Place 3 of group 2 is 0x20 + 0x03 + 0x80 = 0xA3.
            away = 0x20 | (away & 0x1F) | (g << 6);
        } else if (!takeNumber(c, t, 0, 31, away, "an away place"))
            return false;
        if (!date(c, t, d) || !t.take("slot") || !takeNumber(c, t, 0, 255, slot, "a kick-off slot"))
            return c.fail("expected 'match H A Y-MM-DD slot K'");
        // A weekday written out goes into the record as it stands, in place of the one the
        // calendar gives for the date.
        if (t.take("weekday") && !takeNumber(c, t, 0, 7, weekday, "a weekday"))
            return false;
        if (t.more())
            return c.fail("unexpected '" + t.peek() + "'");
        if (!record(c, b, (int)home, (int)away, d, (int)slot, (int)weekday))
            return false;
    }
    return c.fail("a block without its 'end'");
}

// A round robin by the circle method: places N (a bye when N is odd), L
// legs, the later legs with home and away swapped; a gap from the pattern
// between rounds, the round's kick-off slots in turn.
bool roundRobin(Compiler &c, Tokens &t, Block &b)
{
    long places, legs;
    Date d;
    std::vector<int> gaps, slots;
    if (!takeNumber(c, t, 2, 32, places, "a number of places") || !t.take("legs") ||
        !takeNumber(c, t, 1, 4, legs, "legs 1-4") || !t.take("from") || !date(c, t, d) || !t.take("gaps") ||
        !numberList(c, t, 1, 60, gaps, "a gap") || !t.take("slots") || !numberList(c, t, 0, 255, slots, "a slot"))
        return c.fail("expected 'roundrobin N legs L from Y-MM-DD gaps G,.. slots K,..'");
    // Refuses the whole schedule before a record is made. When no team count is known yet the test
    // is skipped, and record() then fails with the message for that case.
    if (places > c.groupTeams && c.groupTeams > 0)
        return c.fail("a place past the group's " + std::to_string(c.groupTeams) + " teams");
    // The circle needs an even number of slots: 5 places give n = 6, and slot 5 is the bye.
    const int n = (int)(places + (places & 1));
    int gapAt = 0;
    bool first = true;
    for (int leg = 0; leg < legs; leg++) {
        for (int r = 0; r < n - 1; r++) {
            // The first round is played on the start date itself. gapAt runs on across the legs:
            // gaps 7,14 put the rounds 0, 7, 21 and 28 days after the start, whichever leg they
            // fall in.
            if (!first && !advance(c, d, gaps[gapAt++ % gaps.size()]))
                return false;
            first = false;
            // Slot n-1 stays; the others turn round it.
            std::vector<int> ring(n);
            // Slot i then meets slot n-1-i. With n = 4 the pairs are 3-2 and 0-1 in round 0, 3-0
            // and 1-2 in round 1, 3-1 and 2-0 in round 2, before home and away are settled: each
            // pair once.
            ring[0] = n - 1;
            for (int i = 1; i < n; i++)
                ring[i] = (r + i - 1) % (n - 1);
            int k = 0;
            for (int i = 0; i < n / 2; i++) {
                int home = ring[i], away = ring[n - 1 - i];
                // The fixed slot n-1 always stands first in its pair, so without a swap in odd
                // rounds it would be at home throughout a leg. The other pairs swap by their
                // position in the ring.
                if ((i == 0 && (r & 1)) || (i > 0 && (i & 1)))
                    std::swap(home, away);
                // Legs count from 0, so the second and fourth are mirrored and the third repeats
                // the first.
                if (leg & 1)
                    std::swap(home, away);
                // A match against the bye is dropped before k is advanced, so it uses up no
                // kick-off slot.
                if (home >= places || away >= places)
                    continue;
                // k starts again at 0 in every round, so each round begins with the first slot of
                // the list and reuses the list when it has more matches than slots.
                if (!record(c, b, home, away, d, slots[k++ % slots.size()]))
                    return false;
            }
        }
    }
    return true;
}

bool tie(Compiler &c, Tokens &t, Block &b)
{
    long legs, gap, slot;
    Date d;
    if (!t.take("legs") || !takeNumber(c, t, 1, 3, legs, "legs 1-3") || !t.take("from") || !date(c, t, d) ||
        !t.take("gap") || !takeNumber(c, t, 1, 60, gap, "a gap") || !t.take("slot") ||
        !takeNumber(c, t, 0, 255, slot, "a kick-off slot"))
        return c.fail("expected 'tie legs L from Y-MM-DD gap G slot K'");
    for (int leg = 0; leg < legs; leg++) {
        // The gap comes before every leg but the first: two legs from day 10 with gap 7 fall on
        // days 10 and 17.
        if (leg > 0 && !advance(c, d, (int)gap))
            return false;
        // Places 0 and 1 of the group meet, 0 at home in the first and third legs and 1 in the
        // second.
        if (!record(c, b, leg & 1, (leg & 1) ^ 1, d, (int)slot))
            return false;
    }
    return true;
}

bool checkAdvancePlaces(Compiler &c)
{
    // Taking off 13 turns the byte back into a place: 17 is place 4, which a group of 3 teams does
    // not have. Without a known team count nothing is refused.
    for (int p : c.advancePlaces)
        if (c.groupTeams > 0 && p - 13 > c.groupTeams)
            return c.fail("an advance rule names place " + std::to_string(p - 13) + " of a group of " +
                          std::to_string(c.groupTeams));
    // Cleared so that the rules of one group are not measured against the next group's size.
    c.advancePlaces.clear();
    return true;
}

// ---------------------------------------------------------------------------
// Parameters and repeats

struct Expander {
    // Parameters, SET names and repeat counters share this one map, so a SET may replace a -D
    // value for the lines after it.
    std::map<std::string, long> values;
    std::string file;
    std::string error;
    std::vector<std::string> out;
    // Grows together with out: entry k is the source line that expanded line k came from. Lines
    // from a repeat carry the same number in every pass.
    std::vector<int> outLines;

    bool fail(int line, const std::string &why)
    {
        if (error.empty())
            error = file + ":" + std::to_string(line) + ": " + why;
        return false;
    }

    // expr := term (('+'|'-') term)*; term := factor (('*'|'/'|'%') factor)*;
    // factor := number | name | '(' expr ')' | '-' factor
    bool factor(const std::string &e, size_t &i, long &v, int line)
    {
        // Only spaces are skipped between the parts of an expression.
        while (i < e.size() && e[i] == ' ')
            i++;
        if (i < e.size() && e[i] == '(') {
            i++;
            if (!expr(e, i, v, line))
                return false;
            while (i < e.size() && e[i] == ' ')
                i++;
            if (i >= e.size() || e[i] != ')')
                return fail(line, "a ')' is missing in $[" + e + "]");
            i++;
            return true;
        }
        if (i < e.size() && e[i] == '-') {
            i++;
            // The minus applies to the next factor alone, so -2*3 is (-2)*3 and 2*-3 is accepted
            // as well.
            if (!factor(e, i, v, line))
                return false;
            v = -v;
            return true;
        }
        size_t j = i;
        while (j < e.size() && (std::isalnum((unsigned char)e[j]) || e[j] == '_'))
            j++;
        if (j == i)
            return fail(line, "expected a number or a name in $[" + e + "]");
        const std::string w = e.substr(i, j - i);
        i = j;
        // A word that starts with a digit must be a number to its end, so "2nd" is an error and
        // never looked up as a name.
        if (std::isdigit((unsigned char)w[0])) {
            char *end = nullptr;
            v = std::strtol(w.c_str(), &end, 10);
            return *end ? fail(line, "'" + w + "' is not a number") : true;
        }
        auto it = values.find(w);
        if (it == values.end())
            return fail(line, "no parameter " + w);
        v = it->second;
        return true;
    }

    bool term(const std::string &e, size_t &i, long &v, int line)
    {
        // Works from left to right on whole numbers: 7*3/2 is 10 but 7/2*3 is 9. Division cuts
        // towards zero, so -7/2 is -3 and -7%2 is -1.
        if (!factor(e, i, v, line))
            return false;
        for (;;) {
            while (i < e.size() && e[i] == ' ')
                i++;
            if (i >= e.size() || (e[i] != '*' && e[i] != '/' && e[i] != '%'))
                return true;
            const char op = e[i++];
            long r;
            if (!factor(e, i, r, line))
                return false;
            if (op != '*' && r == 0)
                return fail(line, "a division by zero in $[" + e + "]");
            v = op == '*' ? v * r : op == '/' ? v / r : v % r;
        }
    }

    bool expr(const std::string &e, size_t &i, long &v, int line)
    {
        // Returns true at the first character it cannot use and leaves i there. Whoever calls it
        // must check what is left: factor() looks for ')', substitute() and SET for the end of the
        // text.
        if (!term(e, i, v, line))
            return false;
        for (;;) {
            while (i < e.size() && e[i] == ' ')
                i++;
            if (i >= e.size() || (e[i] != '+' && e[i] != '-'))
                return true;
            const char op = e[i++];
            long r;
            if (!term(e, i, r, line))
                return false;
            v = op == '+' ? v + r : v - r;
        }
    }

    bool substitute(const std::string &in, std::string &outText, int line)
    {
        outText.clear();
        for (size_t i = 0; i < in.size(); i++) {
            // A '$' without '{' or '[' after it is ordinary text and is copied.
            if (in[i] != '$' || i + 1 >= in.size() || (in[i + 1] != '{' && in[i + 1] != '[')) {
                outText += in[i];
                continue;
            }
            const char close = in[i + 1] == '{' ? '}' : ']';
            // The first closing character ends the form, so forms do not nest. Inside $[ ] a
            // parameter is written by its bare name, as in $[N+1].
            const size_t end = in.find(close, i + 2);
            if (end == std::string::npos)
                return fail(line, std::string("an unclosed $") + in[i + 1]);
            const std::string inner = in.substr(i + 2, end - i - 2);
            long v = 0;
            size_t at = 0;
            if (close == '}') {
                auto it = values.find(inner);
                if (it == values.end())
                    return fail(line, "no parameter " + inner);
                v = it->second;
            } else if (!expr(inner, at, v, line)) {
                return false;
            } else if (at != inner.size()) {
                return fail(line, "unexpected '" + inner.substr(at) + "' in $[" + inner + "]");
            }
            outText += std::to_string(v);
            // The loop's own step then passes the closing character. The inserted value is not
            // scanned again.
            i = end;
        }
        return true;
    }

    // Expands lines [from, to) of the source.
    bool expand(const std::vector<std::string> &lines, size_t from, size_t to)
    {
        for (size_t i = from; i < to; i++) {
            std::string text;
            // Substitution comes before the line is looked at, so the bounds of a REPEAT may be
            // written as ${N} or $[N-1].
            if (!substitute(lines[i], text, (int)i + 1))
                return false;
            std::vector<std::string> w = split(text);
            if (!w.empty() && w[0] == "REPEAT") {
                int depth = 1;
                size_t end = i + 1;
                for (; end < to && depth > 0; end++) {
                    // The lines are split without substitution here, because the counter they may
                    // use has no value yet. Nested repeats raise depth, so the loop stops one past
                    // the END_REPEAT that belongs to this REPEAT.
                    std::vector<std::string> x = split(lines[end]);
                    if (!x.empty() && x[0] == "REPEAT")
                        depth++;
                    if (!x.empty() && x[0] == "END_REPEAT")
                        depth--;
                }
                if (depth > 0)
                    return fail((int)i + 1, "REPEAT without END_REPEAT");
                char *e1 = nullptr, *e2 = nullptr;
                const long a = w.size() == 4 ? std::strtol(w[2].c_str(), &e1, 10) : 0;
                const long b = w.size() == 4 ? std::strtol(w[3].c_str(), &e2, 10) : 0;
                // The size test comes first, as e1 and e2 are still null when the line does not
                // have four words. The span limit keeps a mistyped bound from producing a huge
                // output.
                if (w.size() != 4 || *e1 || *e2 || b - a > 1000)
                    return fail((int)i + 1, "expected REPEAT NAME FROM TO");
                // An outer value of the same name is put back after the loop, and a counter that
                // had none is removed, so it is unknown outside its repeat.
                const bool had = values.count(w[1]) != 0;
                const long old = had ? values[w[1]] : 0;
                // With TO below FROM the body is left out altogether. Other names set in the body
                // keep their values into the next pass and beyond.
                for (long v = a; v <= b; v++) {
                    values[w[1]] = v;
                    if (!expand(lines, i + 1, end - 1))
                        return false;
                }
                if (had)
                    values[w[1]] = old;
                else
                    values.erase(w[1]);
                // end - 1 is the END_REPEAT line, and the loop's step moves past it. Otherwise it
                // would be reported as one without a REPEAT.
                i = end - 1;
                continue;
            }
            if (!w.empty() && w[0] == "END_REPEAT")
                return fail((int)i + 1, "END_REPEAT without REPEAT");
            if (!w.empty() && w[0] == "SET") {
                const size_t eq = text.find('=');
                long v = 0;
                size_t at = 0;
                const std::string e = eq == std::string::npos ? "" : text.substr(eq + 1);
                // The name, the '=' and the expression must be separate words: "SET N = 2" is
                // accepted, "SET N=2" is not.
                if (w.size() < 4 || w[2] != "=")
                    return fail((int)i + 1, "expected SET NAME = EXPR");
                if (!expr(e, at, v, (int)i + 1))
                    return false;
                if (e.find_first_not_of(' ', at) != std::string::npos)
                    return fail((int)i + 1, "unexpected '" + e.substr(at) + "'");
                values[w[1]] = v;
                continue;
            }
            // Blank lines and comments are passed on as well; compile() drops them when it splits
            // the line.
            out.push_back(text);
            outLines.push_back((int)i + 1);
        }
        return true;
    }
};

// Reads the expanded statements in order and fills the Compiler. Limits on the whole script are
// tested after the last line, so those errors name the last line read.
bool compile(Compiler &c, std::istream &in)
{
    std::string text;
    while (std::getline(in, text)) {
        c.line = c.lineMap.empty() ? c.line + 1 : c.lineMap[(size_t)c.rawLine++ % c.lineMap.size()];
        Tokens t{split(text)};
        if (!t.more())
            continue;
        const std::string head = t.w[t.i++];
        if (head == "BLOCK") {
            if (!c.ended)
                return c.fail("BLOCK comes after END");
            Block b;
            if (!recordLines(c, in, b))
                return false;
            b.bytes.push_back(TMSCRIPT_BLOCK_END);
            c.blocks.push_back(b);
            continue;
        }
        if (c.ended)
            return c.fail("only BLOCK may follow END");
        if (head == "NAME") {
            if (!t.more() || t.peek()[0] != '"')
                return c.fail("expected NAME \"text\"");
            // Drops the quote mark that split() left in front of the text.
            c.name = t.peek().substr(1);
            if (c.name.size() > TMSCRIPT_NAME_BYTES)
                return c.fail("a name of more than 22 characters");
            continue;
        }
        if (head == "VERSION") {
            for (int k = 0; k < 4; k++) {
                long v;
                if (!takeNumber(c, t, 0, 255, v, "a version byte"))
                    return false;
                c.version[k] = (uint8_t)v;
            }
            continue;
        }
        if (head == "CUSTOM") {
            long v;
            if (!takeNumber(c, t, 0, 0xFFFF, v, "a custom word"))
                return false;
            c.custom = (int)v;
            continue;
        }
        if (head == "END") {
            // The last group has no CREATE or STAGE_END after it that must come, so its advance
            // places are checked here.
            if (!checkAdvancePlaces(c))
                return false;
            c.script.push_back(TMSCRIPT_WORD_END);
            c.ended = true;
            continue;
        }
        if (head == "WORD") {
            long v;
            if (!takeNumber(c, t, 0, 255, v, "a word"))
                return false;
            // Written bare, either word would leave the script's structure out of step: END must
            // also set ended, and a marker needs its block and number.
            if (v == TMSCRIPT_WORD_END || v == TMSCRIPT_WORD_MARKER)
                return c.fail("the end word is written END, a schedule marker SCHEDULE");
            c.script.push_back((uint8_t)v);
            continue;
        }
        if (head == "SCHEDULE") {
            // By default blocks are numbered from 1 in the order they appear, so the third
            // SCHEDULE gets 3.
            long number = (long)c.blocks.size() + 1;
            if (t.take("number") && !takeNumber(c, t, 0, 255, number, "a block number"))
                return false;
            if (number == TMSCRIPT_WORD_END)
                return c.fail("a block number of 254 would end the script");
            Block b;
            if (t.take("roundrobin")) {
                if (!roundRobin(c, t, b))
                    return false;
            } else if (t.take("tie")) {
                if (!tie(c, t, b))
                    return false;
            } else if (!t.more()) {
                if (!recordLines(c, in, b))
                    return false;
            } else
                return c.fail("expected SCHEDULE, SCHEDULE roundrobin ... or SCHEDULE tie ...");
            // The generators stop after their last argument, so anything still on the line is
            // refused here.
            if (t.more())
                return c.fail("unexpected '" + t.peek() + "'");
            b.bytes.push_back(TMSCRIPT_BLOCK_END);
            c.blocks.push_back(b);
            // The marker and number are written only once the block is complete, so each marker
            // has its block in the list. Blocks from BLOCK come after END and so follow all of
            // these.
            c.script.push_back(TMSCRIPT_WORD_MARKER);
            c.script.push_back((uint8_t)number);
            continue;
        }
        const int op = opcodeOf(head);
        // The schedule opcode is refused here because only the SCHEDULE branch above writes it
        // together with a block.
        if (op < 0 || op == TMOP_SCHEDULE)
            return c.fail("unknown statement '" + head + "'");
        // These opcodes close the rules gathered so far. The check must come before groupTeams is
        // reset below, or it would have no team count to use.
        if (op == TMOP_CREATE || op == TMOP_STAGE_END) {
            if (!checkAdvancePlaces(c))
                return false;
        }
        c.script.push_back((uint8_t)op);
        std::vector<long> args;
        // TM_opcodeArgs() fixes how many arguments are read, and each becomes one script byte
        // after the opcode.
        for (int k = 0; k < TM_opcodeArgs((uint32_t)op); k++) {
            long v;
            if (!argument(c, t, v))
                return false;
            args.push_back(v);
            c.script.push_back((uint8_t)v);
        }
        if (t.more())
            return c.fail("unexpected '" + t.peek() + "' after " + head);
        // 90-138 is the range of "group N", so only creating a group forgets the team count;
        // creating a stage leaves it.
        if (op == TMOP_CREATE && args[0] >= 90 && args[0] <= 138)
            c.groupTeams = 0;
        if (op == TMOP_GROUP_TEAM_AMNT)
            c.groupTeams = (int)args[0];
        // Covers eight opcodes in a row from TMOP_ADVANCE_RULE1. 14-45 are the bytes of places
        // 1-32; other first arguments are not places and are not checked.
        if (op >= TMOP_ADVANCE_RULE1 && op < TMOP_ADVANCE_RULE1 + 8 && args[0] >= 14 && args[0] <= 45)
            c.advancePlaces.push_back((int)args[0]);
    }
    if (!c.ended)
        return c.fail("the script has no END");
    // Counts the blocks of SCHEDULE and BLOCK together.
    if (c.blocks.size() > TMSCRIPT_BLOCKS)
        return c.fail("more than 48 schedule blocks");
    if (c.script.size() > TMSCRIPT_MAX_WORDS)
        return c.fail("the script is longer than 4096 bytes");
    return true;
}

int dump(const std::string &path)
{
    std::vector<uint8_t> file;
    if (!TOOL_readFile(path, file)) {
        std::fprintf(stderr, "mktrm: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return 1;
    }
    // The text is built in full before it is printed, so a file that fails leaves stdout empty.
    std::string out;
    const char *why = nullptr;
    if (!TRM_print(file.data(), (int)file.size(), path, out, &why)) {
        std::fprintf(stderr, "mktrm: %s: %s\n", path.c_str(), why);
        return 1;
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

} // namespace

// Exit codes: 0 for success, 1 when reading, expanding, compiling or writing fails, 2 for a wrong
// command line.
int main(int argc, char **argv)
{
    std::string source, output, dumpFile;
    std::map<std::string, long> defines;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        if (a == "-o" && i + 1 < argc)
            output = argv[++i];
        else if (a == "--dump" && i + 1 < argc)
            dumpFile = argv[++i];
        else if (a == "-D" && i + 1 < argc) {
            const std::string d = argv[++i];
            const size_t eq = d.find('=');
            char *end = nullptr;
            const long v = eq == std::string::npos ? 0 : std::strtol(d.c_str() + eq + 1, &end, 10);
            // eq + 1 == d.size() catches "N=", which strtol would read as 0 without complaint. The
            // tests on eq come first because end is still null when there is no '='.
            if (eq == std::string::npos || eq == 0 || eq + 1 == d.size() || *end) {
                std::fprintf(stderr, "mktrm: -D takes NAME=NUMBER, not '%s'\n", d.c_str());
                return 2;
            }
            defines[d.substr(0, eq)] = v;
        }
        else if (!a.empty() && a[0] != '-' && source.empty())
            source = a;
        else {
            usage(stderr);
            return 2;
        }
    }
    // A dump needs neither source nor output, so it is handled before those are required.
    if (!dumpFile.empty())
        return dump(dumpFile);
    if (source.empty() || output.empty()) {
        usage(stderr);
        return 2;
    }
    std::vector<uint8_t> text;
    if (!TOOL_readFile(source, text)) {
        std::fprintf(stderr, "mktrm: cannot read %s: %s\n", source.c_str(), TOOL_readError().c_str());
        return 1;
    }
    Expander x;
    x.file = source;
    x.values = defines;
    std::vector<std::string> lines;
    {
        std::istringstream raw(std::string(text.begin(), text.end()));
        std::string l;
        while (std::getline(raw, l))
            lines.push_back(l);
    }
    if (!x.expand(lines, 0, lines.size())) {
        std::fprintf(stderr, "mktrm: %s\n", x.error.c_str());
        return 1;
    }
    std::string expanded;
    // One newline per entry keeps the text in step with outLines, which compile() uses to find
    // source line numbers.
    for (const std::string &l : x.out)
        expanded += l + "\n";
    Compiler c;
    c.file = source;
    c.lineMap = x.outLines;
    std::istringstream in(expanded);
    if (!compile(c, in)) {
        std::fprintf(stderr, "mktrm: %s\n", c.error.c_str());
        return 1;
    }
    // These pointers look into c.blocks, so c must stay alive and unchanged until TM_writeImage()
    // has returned.
    std::vector<const uint8_t *> blocks;
    std::vector<int> lengths;
    for (const Block &b : c.blocks) {
        blocks.push_back(b.bytes.data());
        lengths.push_back((int)b.bytes.size());
    }
    std::vector<uint8_t> image(
        (size_t)TM_imageSize((int)c.script.size(), lengths.data(), (int)lengths.size()));
    const char *why = nullptr;
    const int size = TM_writeImage(image.data(), (int)image.size(), c.name.c_str(), c.version, (uint16_t)c.custom,
                                   c.script.data(), (int)c.script.size(), blocks.data(), lengths.data(),
                                   (int)blocks.size(), &why);
    // A size of 0 means the image could not be built, and why holds the reason.
    if (!size) {
        std::fprintf(stderr, "mktrm: %s: %s\n", source.c_str(), why);
        return 1;
    }
    // The output file is touched only here, after every step has succeeded, so a source with
    // errors leaves an earlier output as it was.
    if (!TOOL_writeFile(output, image)) {
        std::fprintf(stderr, "mktrm: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
