// laymake: compiles a screen layout from its text source (datasrc/feart/**
// /*.bly.txt, datasrc/beart/pause/*.lbp.txt) into the layout file the front
// end loads, prints a layout file back in the source form, and shows the
// records the game's own loader makes of one.
#include "cmn/bytes.h"
#include "cmn/fileops.h"
#include "cmn/filesys.h"
#include "cmn/mem.h"
#include "cmn/unpack.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/layman.h"
#include "tools/common/toolfile.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// ------------------------------------------------------------------ the table

// Operand kinds: i a number, d a four-character id, c a colour, s a string,
// t an object type, a an animation, x the command that opcode 6 applies. A
// "?" makes the rest optional, a "*" repeats the kind before it.
struct Opcode {
    // Written to the command stream as a single byte, so it has to stay within 0..255.
    int number;
    std::string name; // empty: written by number only
    std::string kinds;
};

// Filled once at the start of main() and not changed after that. byNumber and byName hand out
// pointers into it, which would dangle if it grew later.
std::vector<Opcode> table;

// A null name is kept as an empty one, which byName passes over; such a command can be written
// only by its number.
void add(int number, const char *name, const char *kinds) { table.push_back({number, name ? name : "", kinds}); }

// Fills the table from three groups: the commands with a name of their own, those whose name is
// made from the number, and those known by number alone. The parser, the dump and --list all work
// from this table, so a change here alters what they accept and print together.
void buildTable()
{
    static const struct {
        int number;
        const char *name, *kinds;
    } named[] = {
        {4, "font", "i"},          {5, "layer", "i"},         {6, "apply", "x"},          {7, "clip", "iiii"},
        {9, "text", "s"},          {11, "word108", "i"},      {15, "height", "i"},        {16, "help", "i"},
        {17, "focus", "d"},        {18, "id", "d"},           {19, "object", "t"},        {23, "image", "d"},
        {27, "textid", "ii*"},     {28, "style3", "i"},       {30, "textoffset", "ii?i"}, {32, "extrafile", "s"},
        {33, "width", "i"},        {34, "x", "i"},            {35, "y", "i"},             {47, "chatflag", "i"},
        {48, "anim1", "a"},         {49, "wrap", "i"},         {50, "value392", "i"},      {51, "shapefile", "s"},
        {52, "noselect", "i"},     {53, "anim2", "a"},        {54, "valuea", "i"},        {55, "rowvaluea", "i"},
        {56, "value704", "i"},     {57, "align", "i"},        {58, "listformat", "s"},    {59, "anim3", "a"},
        {60, "valueb", "i"},       {61, "rowvalueb", "i"},    {62, "value1020", "i"},     {63, "wordc", "i"},
        {64, "word1024", "i"},     {65, "listflags", "i"},    {66, "picoption", "i"},     {67, "bytea", "i"},
        {68, "byteb", "i"},        {69, "anim4", "a"},        {70, "valuec", "i"},        {71, "rowtextid", "i"},
        {72, "textcolour", "i"},   {73, "packedd9", "i"},     {74, "listsize1", "i"},     {75, "listsize2", "i"},
        {76, "value1336", "i"},    {77, "anim5", "a"},        {78, "value1612", "i"},     {79, "pair1616", "ii"},
        {80, "packedc16", "i"},    {81, "packedd0", "i"},     {82, "pair1624", "ii"},     {83, "rowvalued", "i"},
        {84, "value1664", "i"},    {85, "screencount", "i"},  {86, "visible", "i"},       {87, "flag1", "i"},
        {88, "value1668", "i"},    {89, "value1672", "i"},    {90, "screentime1", "i"},   {91, "screentime2", "i"},
        {93, "depth", "i"},        {94, "flag2", "i"},        {109, "flipx", "i"},        {110, "flipy", "i"},
        {111, "colour", "c"},      {112, "autorepeat", "i"},  {113, "flag6", "i"},        {114, "byted", "i"},
        {115, "nav", "i"},         {130, "pair1688", "ii"},   {131, "pair1696", "ii"},    {132, "flag7", "i"},
        {133, "bytee", "i"},       {134, "flag8", "i"},       {135, "packedc10", "i"},    {136, "word1704", "i"},
        {137, "colour2", "c"},     {138, "colour3", "c"},     {139, "colour4", "c"},      {140, "bytef", "i"},
        {141, "fade", "i"},        {142, "pair1720", "ii"},   {143, "text2", "s"},        {144, "value1728", "i"},
        {145, "pair1732", "ii"},   {150, "chatwidth", "i"},   {151, "packede0", "i"},     {152, "chatrows1", "i"},
        {153, "chatrows2", "i"},   {154, "chatflag2", "i"},   {195, "word1740", "i"},     {199, "flag20", "i"},
        {200, "group", "d"},       {201, "soundmute", "i"},   {202, "listvalue", "i"},    {203, "editvalue", "i"},
        {204, "sound", "i"},       {205, "packedb15", "i"},   {207, "packede10", "i"},    {208, "action", "iiidiii?ii"},
        {209, "flags10", "i"},     {210, "transition", "iiiiiiii"}, {211, "drawmode40", "i"}, {217, "navbar", "d*"},
        {218, "slider1", "i"},     {219, "slider2", "i"},
    };
    for (const auto &n : named)
        add(n.number, n.name, n.kinds);
    char name[16];
    // These take two numbers and are named after their opcode, as tree116; the next loop does the
    // same for those that take one.
    for (int op : {116, 117, 118, 119, 120, 122, 123, 124, 125, 128, 129, 196, 197}) {
        std::snprintf(name, sizeof name, "tree%d", op);
        add(op, name, "ii");
    }
    for (int op : {121, 126, 127}) {
        std::snprintf(name, sizeof name, "tree%d", op);
        add(op, name, "i");
    }
    for (int op = 155; op <= 194; op++) {
        // Chooses between two operands and one. The odd numbers from 167 to 181 take two, as do
        // 184, 185, 187 and 189 to 194: so 169 takes two and 168 one, 190 takes two and 188 one.
        const bool two = (op >= 167 && op <= 181 && op % 2 == 1) || op == 184 || op == 185 || op == 187 || op >= 189;
        std::snprintf(name, sizeof name, "pitch%d", op);
        add(op, name, two ? "ii" : "i");
    }
    // Commands the loader takes without effect: numbers only, any numbers.
    for (int op : {8, 10, 12, 13, 14, 20, 21, 22, 24, 25, 26, 29, 31, 92, 198, 206, 212, 213, 214, 215, 216})
        add(op, nullptr, "i*");
    for (int op = 36; op <= 46; op++)
        add(op, nullptr, "i*");
    for (int op = 95; op <= 108; op++)
        add(op, nullptr, "i*");
    for (int op = 146; op <= 149; op++)
        add(op, nullptr, "i*");
}

// Returns null for a number that is not in the table. The parser reports that as an error, while
// the dump falls back to plain numbers.
const Opcode *byNumber(int n)
{
    for (const Opcode &o : table)
        if (o.number == n)
            return &o;
    return nullptr;
}

// Ignores letter case. Empty names are skipped, so that an empty word does not match the first
// command that has only a number.
const Opcode *byName(const std::string &s)
{
    for (const Opcode &o : table)
        if (!o.name.empty() && !strcasecmp(o.name.c_str(), s.c_str()))
            return &o;
    return nullptr;
}

// The commands that set something for the whole screen; checkCommand accepts them only before the
// first object.
bool isScreenLevel(int op) { return op == 17 || op == 85 || op == 90 || op == 91 || op == 217; }
// Commands without a name have no place they must stand in, so checkCommand lets them through
// before and after the first object.
bool isAnywhere(const Opcode &o) { return o.name.empty(); }

// The position is the type number stored in the file, so entries must not be moved. An empty
// entry, as at 11 and 16, is a number without a name: it is printed as digits and cannot be
// matched by a word.
const char *const typeNames[] = {"picture", "text",   "button", "cursor", "list",     "bar",   "sbar",  "animpicture",
                                 "animbutton", "slider", "toggle", "",       "rect",     "rect2", "edit",  "field",
                                 "",        "tree",   "video",  "player", "group",    "chat",  "fadetext", "sound",
                                 "arc",     "arc2",   "clip",   "arc3",   "rect3",    "title"};
constexpr int TYPE_NAMES = (int)(sizeof typeNames / sizeof typeNames[0]);

// Gives text that typeValue turns back into the same number: a name where there is one, and
// otherwise the digits. The include type is tested by itself, since its name is not in the list.
std::string typeName(int t)
{
    if (t == LAYMAN_TYPE_INCLUDE)
        return "include";
    if (t >= 0 && t < TYPE_NAMES && typeNames[t][0])
        return typeNames[t];
    return std::to_string(t);
}

// ------------------------------------------------------------------ limits

constexpr int MAX_OPERANDS = 127;
// The longest single text, and also the most that the texts of a screen may take together, where
// parse counts a zero byte for each.
constexpr int MAX_STRING = 4095;
// An animation has four fixed words; what remains of its room is shared by the frame list and the
// delay list.
constexpr int ANIM_LIST = LAYMAN_ANIM_WORDS - 4;

// ------------------------------------------------------------------ source parsing

struct Operand {
    // Not used when string is set: build() then writes the text's offset in the file in place of
    // this number.
    int32_t value = 0;
    int string = -1; // index into the string list, or -1
};

// Either a command, with op and words, or a raw block, with only bytes. A raw block has no operand
// words, so it takes no room in the data area.
struct Item {
    bool raw = false;
    int op = 0;
    std::vector<Operand> words;
    std::vector<uint8_t> bytes; // raw block contents
};

// What parse produces and build turns into bytes. The items keep the order of the source. pack is
// merely carried along: build does not read it, and the dump prints it back.
struct Layout {
    std::string art = "COMMON";
    bool pack = false;
    std::vector<Item> items;
    // Each different text once; operands refer to it by its index, so entries must not be moved or
    // removed.
    std::vector<std::string> strings;
};

// WORD, STRING and ID carry their contents in text, without the quotes; LIST and ANIM carry theirs
// in parts, which may hold lists again.
struct Token {
    enum Kind { WORD, STRING, ID, LIST, ANIM } kind = WORD;
    std::string text;
    std::vector<Token> parts; // list items, or the four anim fields
};

// Thrown for an error in a source or a layout file, and caught in main(). The code that knows the
// line adds the place and sets located, so that outer levels do not add theirs as well.
struct SourceError {
    std::string message;
    bool located = false; // the message starts with where it happened
};

// Formats the message and throws it without a place, which the caller that knows the line adds.
// The text is cut at 511 characters. It is copied into the exception, as the buffer ends with this
// function.
[[noreturn]] void fail(const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    throw SourceError{text};
}

// Splits one source line into tokens. Commas count as blanks, so "1, 2" and "1 2" read the same.
// It keeps a reference to the line, which has to outlive it.
class Lexer {
  public:
    explicit Lexer(const std::string &line) : s(line) {}

    // Returns false at the end of the line or at a comment, and throws on text that cannot be
    // read. It calls itself for the parts of a list or an animation, so these may be nested.
    bool next(Token &t)
    {
        skip();
        if (at >= s.size())
            return false;
        // Callers pass the same token again and again; without the reset the parts of an earlier
        // list would stay in it.
        t = Token{};
        const char c = s[at];
        if (c == '"') {
            t.kind = Token::STRING;
            t.text = quoted('"');
        } else if (c == '\'') {
            t.kind = Token::ID;
            t.text = quoted('\'');
        } else if (c == '[') {
            at++;
            t.kind = Token::LIST;
            for (;;) {
                // A '#' inside a list sends skip to the end of the line, so an unfinished list
                // ends in the error below and not in an endless loop.
                skip();
                if (at >= s.size())
                    fail("a list without its \"]\"");
                if (s[at] == ']') {
                    at++;
                    break;
                }
                Token part;
                // The result can be ignored: skip has just stopped at a character that is neither
                // the end nor the bracket, so there is a token or an exception.
                next(part);
                t.parts.push_back(part);
            }
        } else if (c == ']' || c == ')' || c == '(') {
            fail("unexpected \"%c\"", c);
        } else {
            // A word runs up to a blank, a comma, a bracket of either sort or a '#'. Whether it is
            // a number or a name is left to whoever reads the token.
            size_t start = at;
            while (at < s.size() && !std::isspace((unsigned char)s[at]) && s[at] != ',' && s[at] != '(' &&
                   s[at] != ')' && s[at] != '[' && s[at] != ']' && s[at] != '#')
                at++;
            t.text = s.substr(start, at - start);
            if (at < s.size() && s[at] == '(') {
                // The bracket must follow "anim" directly. With a blank between them "anim"
                // becomes a plain word, and the '(' then fails as unexpected.
                if (t.text != "anim")
                    fail("unknown form \"%s(\"", t.text.c_str());
                at++;
                t.kind = Token::ANIM;
                for (;;) {
                    skip();
                    if (at >= s.size())
                        fail("anim( without its \")\"");
                    if (s[at] == ')') {
                        at++;
                        break;
                    }
                    Token part;
                    next(part);
                    t.parts.push_back(part);
                }
            }
        }
        return true;
    }

  private:
    // Passes blanks and commas, and treats a '#' as the end of the line. It is not called while a
    // quoted text is read, so a '#' in quotes stays part of the text.
    void skip()
    {
        while (at < s.size() && (std::isspace((unsigned char)s[at]) || s[at] == ','))
            at++;
        if (at < s.size() && s[at] == '#')
            at = s.size();
    }

    // Starts on the opening quote and ends just behind the closing one. A backslash before a
    // character that forms no escape is kept: \q gives both characters, and so does an \x without
    // two hex digits after it.
    std::string quoted(char q)
    {
        std::string out;
        at++;
        for (;;) {
            if (at >= s.size())
                fail("a text without its closing %c", q);
            char c = s[at++];
            if (c == q)
                return out;
            if (c == '\\' && at < s.size()) {
                const char e = s[at];
                if (e == '\\' || e == '"' || e == '\'') {
                    out += e;
                    at++;
                    continue;
                }
                if (e == 'n' || e == 't') {
                    out += e == 'n' ? '\n' : '\t';
                    at++;
                    continue;
                }
                // Here at stands on the 'x', and at + 2 is the second digit, which must still be
                // in the line. \x41 gives 'A', and the step of three passes the 'x' and both
                // digits.
                if (e == 'x' && at + 2 < s.size() + 0 && std::isxdigit((unsigned char)s[at + 1]) &&
                    std::isxdigit((unsigned char)s[at + 2])) {
                    out += (char)std::strtol(s.substr(at + 1, 2).c_str(), nullptr, 16);
                    at += 3;
                    continue;
                }
            }
            out += c;
        }
    }

    const std::string &s;
    size_t at = 0;
};

// The first character goes into the highest byte, and short ids are filled up with blanks: 'AB'
// gives 0x41422020. showId takes the blanks off again.
uint32_t idWord(const std::string &text)
{
    if (text.empty() || text.size() > 4)
        fail("an id has one to four characters: '%s'", text.c_str());
    uint32_t id = 0;
    for (int i = 0; i < 4; i++)
        id = id << 8 | (uint8_t)(i < (int)text.size() ? text[i] : ' ');
    return id;
}

// Accepts an id as well, since ids are stored as 32-bit words. Numbers may run from -0x80000000 to
// 0xFFFFFFFF, so a word can be written signed or unsigned: -1 and 0xFFFFFFFF give the same bits.
int32_t number(const Token &t)
{
    if (t.kind == Token::ID)
        return (int32_t)idWord(t.text);
    if (t.kind != Token::WORD)
        fail("a number is expected here");
    const std::string &s = t.text;
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    int base = 10;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Catches a lone sign and a "0x" without digits, which would otherwise pass as 0.
    if (i >= s.size())
        fail("\"%s\" is not a number", s.c_str());
    // Sums up in 64 bits and tests after each digit. The value before a step is at most
    // 0xFFFFFFFF, so the next step cannot overflow however long the text is.
    int64_t v = 0;
    for (; i < s.size(); i++) {
        const char c = (char)std::tolower((unsigned char)s[i]);
        int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            fail("\"%s\" is not a number", s.c_str());
        v = v * base + d;
        if (v > 0xFFFFFFFFll)
            fail("\"%s\" does not fit in 32 bits", s.c_str());
    }
    if (negative) {
        if (v > 0x80000000ll)
            fail("\"%s\" does not fit in 32 bits", s.c_str());
        v = -v;
    }
    return (int32_t)(uint32_t)(v & 0xFFFFFFFF);
}

// Returns the index of an equal text if there is one, so a repeated text is stored once. A zero
// byte is refused because texts end with one in the file, and the rest behind it would be lost.
int stringIndex(Layout &layout, const std::string &text)
{
    if ((int)text.size() > MAX_STRING)
        fail("a text of %zu bytes is longer than %d", text.size(), MAX_STRING);
    if (text.find('\0') != std::string::npos)
        fail("a text holds a zero byte");
    for (size_t i = 0; i < layout.strings.size(); i++)
        if (layout.strings[i] == text)
            return (int)i;
    layout.strings.push_back(text);
    return (int)layout.strings.size() - 1;
}

// Names are matched exactly, letter case included, unlike the names of commands. Anything else has
// to be a number, which also covers types without a name.
int typeValue(const Token &t)
{
    if (t.kind == Token::WORD) {
        if (t.text == "include")
            return LAYMAN_TYPE_INCLUDE;
        for (int i = 0; i < TYPE_NAMES; i++)
            if (typeNames[i][0] && t.text == typeNames[i])
                return i;
    }
    return number(t);
}

// Writes the four fixed words first, then the frames, then the delays. anim(0, [3 5], [10 20 30],
// 1) becomes 0, -2, -3000, 1, 3, 5, 10, 20, 30.
void animWords(const Token &t, std::vector<Operand> &out)
{
    if (t.kind != Token::ANIM)
        fail("an animation is written anim(first, count | [frames], delay | [delays], loop)");
    if (t.parts.size() != 4)
        fail("anim() takes four fields: first, count | [frames], delay | [delays], loop");
    std::vector<int32_t> frames, delays;
    int32_t count, delay;
    const Token &c = t.parts[1], &d = t.parts[2];
    if (c.kind == Token::LIST) {
        for (const Token &p : c.parts)
            frames.push_back(number(p));
        if (frames.empty())
            fail("an empty frame list");
        // A count below 0 means that a list of that many frames follows, which is why a plain
        // negative number is refused in the other branch.
        count = -(int32_t)frames.size();
    } else {
        count = number(c);
        if (count < 0)
            fail("a frame count below 0; give the frames as a [list]");
    }
    if (d.kind == Token::LIST) {
        for (const Token &p : d.parts)
            delays.push_back(number(p));
        if (delays.empty())
            fail("an empty delay list");
        // A delay list is marked by -1000 times its length, so three delays give -3000.
        // showOperands divides by 1000 to get the length back.
        delay = -1000 * (int32_t)delays.size();
    } else {
        delay = number(d);
        if (delay < 0)
            fail("a delay below 0; give the delays as a [list]");
    }
    if ((int)(frames.size() + delays.size()) > ANIM_LIST)
        fail("an animation lists %zu frames and delays; the limit is %d", frames.size() + delays.size(), ANIM_LIST);
    for (int32_t v : {number(t.parts[0]), count, delay, number(t.parts[3])})
        out.push_back(Operand{v, -1});
    for (int32_t v : frames)
        out.push_back(Operand{v, -1});
    for (int32_t v : delays)
        out.push_back(Operand{v, -1});
}

// Operands by the kinds of an opcode, from tokens[from].
void operands(Layout &layout, const Opcode &o, const std::vector<Token> &tokens, size_t from,
              std::vector<Operand> &out, int depth = 0)
{
    const std::string &k = o.kinds;
    // apply stores the id, then the number of the command to apply, then that command's own
    // operands, read by a second call that starts two tokens further on. The depth keeps an apply
    // from holding another one.
    if (k == "x") {
        if (depth > 0)
            fail("apply cannot apply another apply");
        if (tokens.size() < from + 2)
            fail("apply takes an id and a command");
        out.push_back(Operand{(int32_t)number(tokens[from]), -1});
        const Token &inner = tokens[from + 1];
        const Opcode *io = nullptr;
        // The inner command may be given by number or by name, as at the start of a line. A token
        // of another kind leaves io null and ends in the error below.
        if (inner.kind == Token::WORD && !inner.text.empty() && std::isdigit((unsigned char)inner.text[0]))
            io = byNumber(number(inner));
        else if (inner.kind == Token::WORD)
            io = byName(inner.text);
        if (!io)
            fail("apply: unknown command \"%s\"", inner.text.c_str());
        out.push_back(Operand{io->number, -1});
        operands(layout, *io, tokens, from + 2, out, depth + 1);
        return;
    }
    // t is the next token to use, while i walks the kinds. For "ii?i" two numbers are required and
    // the third may be missing; for "ii*" one is required and any number may follow it.
    size_t t = from;
    bool optional = false;
    for (size_t i = 0; i < k.size(); i++) {
        const char kind = k[i];
        if (kind == '?') {
            optional = true;
            continue;
        }
        if (kind == '*')
            continue;
        // The star stands behind the kind it repeats, so the code looks one character ahead. A
        // repeated kind takes the tokens up to the end of the line, and may find none.
        const bool repeat = i + 1 < k.size() && k[i + 1] == '*';
        for (;;) {
            if (t >= tokens.size()) {
                if (optional || repeat)
                    break;
                fail("%s takes more operands", o.name.empty() ? std::to_string(o.number).c_str() : o.name.c_str());
            }
            const Token &tok = tokens[t++];
            switch (kind) {
            case 's':
                if (tok.kind != Token::STRING)
                    fail("a \"text\" is expected");
                // Only the index is kept for now: where the text will lie in the file is not known
                // until build has the size of all that precedes it.
                out.push_back(Operand{0, stringIndex(layout, tok.text)});
                break;
            case 'a': animWords(tok, out); break;
            case 't': out.push_back(Operand{typeValue(tok), -1}); break;
            default: out.push_back(Operand{number(tok), -1}); break;
            }
            if (!repeat)
                break;
        }
        // Once the optional part has begun, running out of tokens ends the command; before it, the
        // next kind would report what is missing.
        if (optional && t >= tokens.size())
            break;
    }
    if (t < tokens.size())
        fail("%s takes fewer operands", o.name.empty() ? std::to_string(o.number).c_str() : o.name.c_str());
    // The kinds alone would let eight through, since either of the last two may be left out. They
    // are given together or not at all.
    if (o.number == 208 && out.size() != 7 && out.size() != 9)
        fail("action takes 7 or 9 operands");
}

// Per-record checks of the limits and of the order of commands.
struct RecordState {
    // False until the first object; it tells the commands of the screen from those of an object.
    bool any = false;
    int type = -1;
    // Set by the id command and cleared by the next object; the y of an include depends on it.
    bool hasId = false;
    // How many of each the current object has so far, counted against the loader's limits.
    int texts = 0, actions = 0, transitions = 0;
};

// Called for each command in source order, as r carries what came before within the object.
// navbarIds belongs to the whole screen and is not reset by a new object.
void checkCommand(const Opcode &o, const std::vector<Operand> &words, RecordState &r, int &navbarIds)
{
    const int op = o.number;
    if (words.size() > MAX_OPERANDS)
        fail("%zu operands; a command takes at most %d", words.size(), MAX_OPERANDS);
    if (op == LAYMAN_OP_NEW) {
        // A new object starts with fresh counts; without this the rows and actions of the object
        // before would count against it.
        r = RecordState{};
        r.any = true;
        r.type = words.empty() ? 0 : words[0].value & 0xFF;
        return;
    }
    // The screen's commands are refused after an object has begun, and the other named commands
    // are refused before one has.
    if (isScreenLevel(op)) {
        if (r.any)
            fail("%s belongs before the first object", o.name.c_str());
    } else if (!isAnywhere(o) && !r.any) {
        fail("%s before the first object", o.name.c_str());
    }
    int inner = op;
    if (op == LAYMAN_OP_APPLY && words.size() >= 2)
        inner = words[1].value;
    if (op == LAYMAN_OP_ID)
        r.hasId = true;
    if (op == LAYMAN_OP_Y && r.type == LAYMAN_TYPE_INCLUDE && !r.hasId)
        fail("y of an include before its id: the layout it names is loaded at y");
    // Counting and testing happen together: exactly LAYMAN_ROWS rows pass, and the next one fails.
    // The actions and transitions below work the same way.
    if (op == LAYMAN_OP_TEXT && ++r.texts > LAYMAN_ROWS)
        fail("more than %d text rows", LAYMAN_ROWS);
    if (inner == 208 && op == 208 && ++r.actions > LAYMAN_ACTIONS)
        fail("more than %d actions", LAYMAN_ACTIONS);
    if (inner == 210 && op == 210 && ++r.transitions > LAYMAN_TRANSITIONS)
        fail("more than %d transitions", LAYMAN_TRANSITIONS);
    // Adds the ids of this command to those of earlier navbar commands, so splitting a long list
    // over several lines does not get round the limit.
    if (op == LAYMAN_OP_NAVBAR && (navbarIds += (int)words.size()) > LAYMAN_NAVBAR)
        fail("more than %d navbar ids", LAYMAN_NAVBAR);
}

// ------------------------------------------------------------------ macros

// The macro layer runs before the commands are read: it turns a source with
// templates, uses, for-loops and includes into plain command lines, each
// keeping where it came from for the messages.
//   template NAME(a, b=default) ... end    a block of lines with {a}, {b}
//   use NAME(x, y)                          the block with its parameters bound
//   for i in A..B ... end                   the block once per i from A to B
//   include "FILE"                          the lines of FILE (once a file)
// Inside a template or a loop, {EXPR} or {EXPR:0N} is replaced by the value
// of EXPR: integers, names bound by the template or the loops, + - * / %
// and brackets (a lone name stands for its text, whatever it is); {{ is "{".

struct SrcLine {
    std::string text;
    std::string where;
};

// params and defaults run in parallel. A default of "\x01" means that there is none, which keeps
// it apart from an empty default written as "b=".
struct Template {
    std::vector<std::string> params, defaults;
    std::vector<SrcLine> body;
};

using Env = std::map<std::string, std::string>;

// The state shared by the whole expansion: the templates seen so far, the files already taken in,
// and the finished lines in order. depth counts open includes and template uses together; loops do
// not add to it.
struct Macros {
    std::map<std::string, Template> templates;
    std::vector<std::string> included;
    std::vector<SrcLine> out;
    int depth = 0;
    int64_t work = 0; // lines expanded and loop turns taken, over the whole source
};

constexpr int MACRO_DEPTH = 32;
constexpr int64_t LOOP_LIMIT = 4096;
// Each loop is bounded, and so is the source as a whole: loops inside loops,
// templates and includes multiply, and the product is what is bounded.
constexpr int64_t WORK_LIMIT = 1 << 20;

// Called for each line and also for each loop turn, so that nested loops with empty bodies use up
// the allowance too.
void countWork(Macros &m)
{
    if (++m.work > WORK_LIMIT)
        fail("the source expands to more than %lld lines and loop turns (loops inside loops?)",
             (long long)WORK_LIMIT);
}

// Gives the word a macro keyword is looked for in. It is empty when the word runs straight into
// something other than a blank, a '(' or a '#', so "for:" is not taken for a loop, while "end#"
// still closes one.
std::string firstWord(const std::string &line)
{
    size_t a = 0;
    while (a < line.size() && std::isspace((unsigned char)line[a]))
        a++;
    size_t b = a;
    while (b < line.size() && (std::isalnum((unsigned char)line[b]) || line[b] == '_'))
        b++;
    if (b < line.size() && !std::isspace((unsigned char)line[b]) && line[b] != '(' && line[b] != '#')
        return "";
    return line.substr(a, b - a);
}

// A letter or an underscore first, then letters, digits and underscores. This matches the words
// that Expr reads, so that each parameter or loop variable can be used in an expression.
bool isName(const std::string &s)
{
    if (s.empty() || !(std::isalpha((unsigned char)s[0]) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!std::isalnum((unsigned char)c) && c != '_')
            return false;
    return true;
}

std::string trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a]))
        a++;
    while (b > a && std::isspace((unsigned char)s[b - 1]))
        b--;
    return s.substr(a, b - a);
}

// Like number(), but reports failure by its result, so that callers can word their own message.
// After false, v may hold part of a value and must not be used.
bool integerText(const std::string &s, int64_t &v)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    int base = 10;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size())
        return false;
    v = 0;
    for (; i < s.size(); i++) {
        const char c = (char)std::tolower((unsigned char)s[i]);
        const int d = c >= '0' && c <= '9' ? c - '0' : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0)
            return false;
        v = v * base + d;
        if (v > 0xFFFFFFFFll)
            return false;
    }
    if (negative)
        v = -v;
    return true;
}

// Integer expressions over the bound names.
class Expr {
  public:
    // Keeps references to both arguments, so an Expr must not outlive them. The callers build it
    // and take its value in one expression, which keeps even a temporary text alive long enough.
    Expr(const std::string &text, const Env &env) : s(text), env(env) {}

    // The whole text has to be used up: "2 3" stops after the 2 and is an error, rather than
    // giving 2. The levels call each other as sum, product and unary, which is what ranks the
    // operators.
    int64_t value()
    {
        const int64_t v = sum();
        skip();
        if (at != s.size())
            fail("\"%s\": unexpected \"%s\"", s.c_str(), s.substr(at).c_str());
        return v;
    }

  private:
    void skip()
    {
        while (at < s.size() && std::isspace((unsigned char)s[at]))
            at++;
    }

    // Allows the signed and the unsigned 32-bit range alike, as number() does, so 0xFFFFFFFF and
    // -1 are both valid values.
    static int64_t checked(int64_t v)
    {
        if (v < -0x80000000ll || v > 0xFFFFFFFFll)
            fail("a value out of 32 bits");
        return v;
    }

    // Works from left to right: 10 - 4 - 3 is 6 and then 3. Each side is a complete product, so
    // 130 + 2*19 gives 168.
    int64_t sum()
    {
        int64_t v = product();
        for (;;) {
            skip();
            if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
                const char op = s[at++];
                const int64_t r = product();
                v = checked(op == '+' ? v + r : v - r);
            } else
                return v;
        }
    }

    // Division cuts towards zero and the remainder takes the sign of the left side: -7 / 2 is -3
    // and -7 % 2 is -1. A zero divisor is refused first, for % as well as for /.
    int64_t product()
    {
        int64_t v = unary();
        for (;;) {
            skip();
            if (at < s.size() && (s[at] == '*' || s[at] == '/' || s[at] == '%')) {
                const char op = s[at++];
                const int64_t r = unary();
                if (op != '*' && r == 0)
                    fail("\"%s\": a division by zero", s.c_str());
                v = checked(op == '*' ? v * r : op == '/' ? v / r : v % r);
            } else
                return v;
        }
    }

    // Reads one value: a minus before another value, a sum in brackets, a number or a bound name.
    // A minus binds tighter than the operators around it, so 2 * -3 works without brackets.
    int64_t unary()
    {
        skip();
        if (at < s.size() && s[at] == '-') {
            at++;
            return checked(-unary());
        }
        if (at < s.size() && s[at] == '(') {
            at++;
            const int64_t v = sum();
            skip();
            if (at >= s.size() || s[at] != ')')
                fail("\"%s\": a \"(\" without its \")\"", s.c_str());
            at++;
            return v;
        }
        const size_t start = at;
        while (at < s.size() && (std::isalnum((unsigned char)s[at]) || s[at] == '_'))
            at++;
        const std::string word = s.substr(start, at - start);
        if (word.empty())
            fail("\"%s\": a number or a name is expected", s.c_str());
        int64_t v = 0;
        // A word that starts with a digit is a number, hexadecimal included, since the scan above
        // also takes the letters of 0x1F.
        if (std::isdigit((unsigned char)word[0])) {
            if (!integerText(word, v))
                fail("\"%s\" is not a number", word.c_str());
            return v;
        }
        const auto found = env.find(word);
        if (found == env.end())
            fail("\"%s\" is not bound here", word.c_str());
        // Within an expression a name has to stand for a plain integer. If a was passed as "130 +
        // 2*19", {a} alone gives 168, but {a + 1} ends here with an error.
        if (!integerText(trim(found->second), v))
            fail("%s is \"%s\", not a number", word.c_str(), found->second.c_str());
        return v;
    }

    const std::string &s;
    const Env &env;
    size_t at = 0;
};

// Goes through the line once from left to right, and what is put in is not looked at again, so a
// brace in an argument stays as it is. A '}' without an opening brace is copied.
std::string substitute(const std::string &line, const Env &env)
{
    std::string out;
    for (size_t i = 0; i < line.size(); i++) {
        const char c = line[i];
        if (c != '{') {
            out += c;
            continue;
        }
        if (i + 1 < line.size() && line[i + 1] == '{') {
            out += '{';
            i++;
            continue;
        }
        const size_t close = line.find('}', i);
        if (close == std::string::npos)
            fail("a \"{\" without its \"}\"");
        std::string inner = line.substr(i + 1, close - i - 1), format;
        const size_t colon = inner.find(':');
        if (colon != std::string::npos) {
            format = trim(inner.substr(colon + 1));
            inner = inner.substr(0, colon);
        }
        inner = trim(inner);
        i = close;
        // A name on its own is looked up before any arithmetic, so it can stand for a quoted text
        // or a word. With a format it has to be a number and takes the way below.
        const auto found = env.find(inner);
        if (found != env.end() && format.empty()) {
            // An argument that is a sum (as "130 + 2*19") gives its value.
            const std::string &text = found->second;
            std::string value = text;
            // Only texts with an operator and no quotes are tried as a sum. If that fails, as for
            // a word like foo-bar, the text goes in unchanged. The empty Env fits because an
            // argument's own names were replaced where it was passed.
            if (text.find_first_of("+-*/%") != std::string::npos && text.find_first_of("\"'") == std::string::npos) {
                try {
                    value = std::to_string(Expr(text, Env{}).value());
                } catch (const SourceError &) {
                }
            }
            out += value;
            continue;
        }
        const int64_t v = Expr(inner, env).value();
        if (format.empty()) {
            out += std::to_string(v);
            continue;
        }
        // The digits give the least width, and a leading zero asks for zeros in place of blanks: 7
        // becomes "07" with :02 and " 7" with :2. A longer number is not cut.
        const bool zeros = format[0] == '0';
        int64_t width = 0;
        if (!integerText(format, width) || width < 1 || width > 16)
            fail("\"%s\": a format is a width, as :2 or :02", format.c_str());
        char text[40];
        std::snprintf(text, sizeof text, zeros ? "%0*lld" : "%*lld", (int)width, (long long)v);
        out += text;
    }
    return out;
}

// Splits "a, "x, y", b" at its top-level commas.
std::vector<std::string> splitArgs(const std::string &s)
{
    // Quotes and escapes are copied as they are, for the lexer to read later. Commas inside quotes
    // or brackets do not split, so an anim(...) passes as one argument.
    std::vector<std::string> args;
    std::string cur;
    int nest = 0;
    char quote = 0;
    for (size_t i = 0; i < s.size(); i++) {
        const char c = s[i];
        // Inside quotes only the same quote ends the text. The character after a backslash is
        // copied at once, so that an escaped quote does not end it early.
        if (quote) {
            cur += c;
            if (c == '\\' && i + 1 < s.size())
                cur += s[++i];
            else if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '(' || c == '[')
            nest++;
        else if (c == ')' || c == ']')
            nest--;
        else if (c == ',' && nest == 0) {
            args.push_back(trim(cur));
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (quote)
        fail("a text without its closing %c", quote);
    // Blank text gives no arguments at all, but once there was a comma the last piece counts even
    // when empty: "a," gives two arguments, the second one empty.
    if (!trim(cur).empty() || !args.empty())
        args.push_back(trim(cur));
    return args;
}

// "NAME(args)" after a keyword: the name and the text between the brackets.
void callForm(const std::string &rest, const char *what, std::string &name, std::string &inside)
{
    // Takes the first '(' and the last ')', so that arguments may hold brackets of their own, as
    // in use NAME(anim(0, 4, 50, 1)).
    const size_t open = rest.find('(');
    const size_t close = rest.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        fail("%s is written %s NAME(...)", what, what);
    name = trim(rest.substr(0, open));
    inside = rest.substr(open + 1, close - open - 1);
    std::string after = trim(rest.substr(close + 1));
    if (!after.empty() && after[0] != '#')
        fail("%s: \"%s\" after the \")\"", what, after.c_str());
    if (!isName(name))
        fail("%s: \"%s\" is not a name", what, name.c_str());
}

// The rest of a line after its first word, without a trailing comment.
std::string afterWord(const std::string &line, const std::string &word)
{
    const size_t at = line.find(word);
    return trim(line.substr(at + word.size()));
}

// Keeps the slash, so that a file name can be put right behind it. A path without one gives an
// empty text, and the name is then looked up from the current directory.
std::string directoryOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Declared ahead because includeFile, useTemplate and loop call it and it calls them. An empty
// file says that the lines belong to a template or a loop, which turns substitution on and
// definitions and includes off.
void expandLines(Macros &m, const std::vector<SrcLine> &lines, const Env &env, const std::string &file);

// The lines of a block from lines[i] (its header) to its "end"; i is left
// on the "end".
std::vector<SrcLine> blockBody(const std::vector<SrcLine> &lines, size_t &i)
{
    // Inner blocks are counted and copied whole, with their "end", since they are matched again
    // when the body is expanded. Only the outermost "end" is left out.
    std::vector<SrcLine> body;
    int nest = 1;
    // Saved before i moves on, so that a block without its end is reported at its header and not
    // at the last line of the file.
    const std::string where = lines[i].where;
    for (i++; i < lines.size(); i++) {
        const std::string w = firstWord(lines[i].text);
        if (w == "template" || w == "for")
            nest++;
        else if (w == "end" && --nest == 0)
            return body;
        body.push_back(lines[i]);
    }
    throw SourceError{where + ": a block without its \"end\"", true};
}

// Lines are counted from 1. The carriage return of a Windows line end is dropped. A newline at the
// very end gives one more empty line, which parse passes over.
std::vector<SrcLine> splitLines(const std::string &source, const std::string &prefix)
{
    std::vector<SrcLine> lines;
    size_t pos = 0;
    int lineNo = 0;
    while (pos <= source.size()) {
        size_t end = source.find('\n', pos);
        if (end == std::string::npos)
            end = source.size();
        std::string line = source.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pos = end + 1;
        lines.push_back({line, prefix + "line " + std::to_string(++lineNo)});
    }
    return lines;
}

// A relative name is looked up beside the file that includes it, not from the current directory.
// The lines are expanded in place, so the templates they define are known to the lines after the
// include.
void includeFile(Macros &m, const std::string &from, const std::string &operand)
{
    if (operand.size() < 2 || operand.front() != '"' || operand.back() != '"')
        fail("include takes a \"file\"");
    const std::string name = operand.substr(1, operand.size() - 2);
    const std::string path = name.starts_with("/") ? name : directoryOf(from) + name;
    std::vector<uint8_t> text;
    if (!TOOL_readFile(path, text))
        fail("cannot read the include \"%s\": %s", name.c_str(), TOOL_readError().c_str());
    char real[4096];
    // The resolved path is the key, so that a file reached by two spellings or through a link
    // counts as one. If it cannot be resolved, the path as built is used.
    const std::string key = realpath(path.c_str(), real) ? real : path;
    for (const std::string &done : m.included)
        if (done == key)
            return;
    // Noted before the lines are expanded: a file that includes itself, directly or through
    // another, then finds itself here and is passed over.
    m.included.push_back(key);
    if (++m.depth > MACRO_DEPTH)
        fail("includes nested deeper than %d", MACRO_DEPTH);
    // The lines carry the file's name in their origin. An empty Env is passed, and path becomes
    // the base for includes inside this file.
    expandLines(m, splitLines(std::string(text.begin(), text.end()), name + " "), Env{}, path);
    m.depth--;
}

// Stores the body as written; its braces are replaced at each use. A template has to be defined
// before the line that uses it, as the expansion goes through the source once.
void defineTemplate(Macros &m, const std::string &header, std::vector<SrcLine> body)
{
    std::string name, inside;
    callForm(afterWord(header, "template"), "template", name, inside);
    if (m.templates.count(name))
        fail("the template %s is defined twice", name.c_str());
    Template t;
    for (const std::string &p : splitArgs(inside)) {
        const size_t eq = p.find('=');
        const std::string pname = trim(p.substr(0, eq));
        if (!isName(pname))
            fail("template %s: \"%s\" is not a parameter name", name.c_str(), pname.c_str());
        for (const std::string &q : t.params)
            if (q == pname)
                fail("template %s: the parameter %s is named twice", name.c_str(), pname.c_str());
        // Arguments are matched by position, so a parameter that needs a value cannot stand behind
        // one that may be left out. Testing the one before is enough, as the rule held up to
        // there.
        if (eq == std::string::npos && !t.defaults.empty() && t.defaults.back() != "\x01")
            fail("template %s: %s, without a default, follows one with a default", name.c_str(), pname.c_str());
        t.params.push_back(pname);
        t.defaults.push_back(eq == std::string::npos ? "\x01" : trim(p.substr(eq + 1)));
    }
    t.body = std::move(body);
    m.templates[name] = std::move(t);
}

// Binds the arguments by position, fills the rest from the defaults and expands the body into the
// output.
void useTemplate(Macros &m, const std::string &line, const std::string &where)
{
    std::string name, inside;
    callForm(afterWord(line, "use"), "use", name, inside);
    const auto found = m.templates.find(name);
    if (found == m.templates.end())
        fail("no template %s (define it or include its file first)", name.c_str());
    const Template &t = found->second;
    const std::vector<std::string> args = splitArgs(inside);
    if (args.size() > t.params.size())
        fail("%s takes at most %zu arguments, not %zu", name.c_str(), t.params.size(), args.size());
    // Starts empty, so a body sees only its own parameters and not the loop variables around the
    // use. Those can be passed as arguments, because the line with the use was substituted first.
    Env env;
    for (size_t i = 0; i < t.params.size(); i++) {
        if (i < args.size())
            env[t.params[i]] = args[i];
        else if (t.defaults[i] != "\x01")
            env[t.params[i]] = t.defaults[i];
        else
            fail("%s: no value for %s", name.c_str(), t.params[i].c_str());
    }
    // Tested before the body is expanded, which is what stops a template that uses itself.
    if (++m.depth > MACRO_DEPTH)
        fail("templates used %d deep: one uses itself?", MACRO_DEPTH);
    // A copy, because the place of this use is added to each line; the stored template has to stay
    // clean for the next use.
    std::vector<SrcLine> body = t.body;
    for (SrcLine &l : body)
        l.where += ", in " + name + " used at " + where;
    expandLines(m, body, env, "");
    m.depth--;
}

void loop(Macros &m, const std::string &header, const std::vector<SrcLine> &body, const Env &env)
{
    // for NAME in A..B
    const std::string rest = afterWord(header, "for");
    const size_t in = rest.find(" in ");
    const size_t dots = rest.find("..");
    if (in == std::string::npos || dots == std::string::npos || dots < in)
        fail("a loop is written for NAME in A..B");
    const std::string var = trim(rest.substr(0, in));
    if (!isName(var))
        fail("for: \"%s\" is not a name", var.c_str());
    // The text between " in " and "..": for "i in 0..3" in is 1 and dots is 6, so one character is
    // taken from position 5, the 0. Both ends may be expressions over the names bound outside.
    const int64_t a = Expr(trim(rest.substr(in + 4, dots - in - 4)), env).value();
    std::string upper = rest.substr(dots + 2);
    const size_t hash = upper.find('#');
    if (hash != std::string::npos)
        upper = upper.substr(0, hash);
    const int64_t b = Expr(trim(upper), env).value();
    // Both ends belong to the loop, so 0..4095 is 4096 turns and just passes. An upper end below
    // the lower one is no error and gives no turns.
    if (b - a >= LOOP_LIMIT)
        fail("a loop of %lld turns; the limit is %lld", (long long)(b - a + 1), (long long)LOOP_LIMIT);
    for (int64_t i = a; i <= b; i++) {
        countWork(m);
        // A fresh copy for each turn: the loop variable hides an outer name that is the same, and
        // the outer value is back once the loop is over.
        Env inner = env;
        inner[var] = std::to_string(i);
        expandLines(m, body, inner, "");
    }
}

// Handles one line after another: macro keywords are carried out, and other lines go to m.out. The
// block forms move i to their "end", and the loop's own step then passes it.
void expandLines(Macros &m, const std::vector<SrcLine> &lines, const Env &env, const std::string &file)
{
    const bool bound = file.empty(); // inside a template or a loop
    for (size_t i = 0; i < lines.size(); i++) {
        const SrcLine &l = lines[i];
        try {
            countWork(m);
            const std::string word = firstWord(l.text);
            if (word == "template") {
                if (bound)
                    fail("a template is defined at the top of a file");
                const std::string header = l.text;
                std::vector<SrcLine> body = blockBody(lines, i);
                defineTemplate(m, header, std::move(body));
                continue;
            }
            if (word == "for") {
                // Only the header is filled in here. The body stays as written, because its lines
                // can use the loop variable, which has no value yet.
                const std::string header = bound ? substitute(l.text, env) : l.text;
                const std::vector<SrcLine> body = blockBody(lines, i);
                loop(m, header, body, env);
                continue;
            }
            if (word == "end")
                fail("an \"end\" without its block");
            // At the top level of a file braces mean nothing and pass through unchanged.
            const std::string text = bound ? substitute(l.text, env) : l.text;
            if (word == "use") {
                useTemplate(m, text, l.where);
                continue;
            }
            if (word == "include") {
                if (file.empty())
                    fail("include belongs at the top of a file");
                std::string operand = afterWord(text, "include");
                // A comment behind the closing quote is cut off, since includeFile expects the
                // text to end with that quote.
                const size_t close = operand.find('"', 1);
                if (close != std::string::npos && trim(operand.substr(close + 1)).starts_with("#"))
                    operand = operand.substr(0, close + 1);
                includeFile(m, file, operand);
                continue;
            }
            m.out.push_back({text, l.where});
        } catch (const SourceError &e) {
            // An error from deeper down already names its line; adding this one too would put two
            // places in front of the message.
            if (e.located)
                throw;
            throw SourceError{l.where + ": " + e.message, true};
        }
    }
}

// Enters the source itself as included, so that an include that leads back to it does nothing.
std::vector<SrcLine> expandSource(const std::string &source, const std::string &path)
{
    Macros m;
    char real[4096];
    if (!path.empty() && realpath(path.c_str(), real))
        m.included.push_back(real);
    // Without a path "./" is passed, because an empty name would mark the lines as the inside of a
    // template or loop.
    expandLines(m, splitLines(source, ""), Env{}, path.empty() ? std::string("./") : path);
    return m.out;
}

// Reads the expanded lines: art, pack and raw are handled here, and the rest goes through the
// table, operands and checkCommand. record and navbarIds live across the lines, as the limits
// concern objects and the screen and not single lines.
Layout parse(const std::vector<SrcLine> &lines)
{
    Layout layout;
    RecordState record;
    int navbarIds = 0;
    bool artSeen = false;
    for (const SrcLine &src : lines) {
        const std::string &line = src.text;
        try {
            Lexer lex(line);
            std::vector<Token> tokens;
            Token t;
            while (lex.next(t))
                tokens.push_back(t);
            if (tokens.empty())
                continue;
            // Empty when the line starts with a quoted text or a list, which then ends as an
            // unknown command.
            const std::string head = tokens[0].kind == Token::WORD ? tokens[0].text : "";
            if (head == "art") {
                if (artSeen)
                    fail("art is given twice");
                // The name goes into 16 bytes of the header, so 15 characters leave room for the
                // zero byte behind it.
                if (tokens.size() != 2 || tokens[1].kind != Token::WORD || tokens[1].text.size() > 15)
                    fail("art takes one directory name of at most 15 characters");
                layout.art = tokens[1].text;
                artSeen = true;
                continue;
            }
            if (head == "pack") {
                if (tokens.size() != 1)
                    fail("pack takes nothing");
                layout.pack = true;
                continue;
            }
            if (head == "raw") {
                Item item;
                item.raw = true;
                for (size_t i = 1; i < tokens.size(); i++) {
                    const int32_t v = number(tokens[i]);
                    // 253 marks the end of a raw block in the stream, so a reader would take it
                    // for the end and read the rest as commands.
                    if (v < 0 || v > 255 || v == LAYMAN_OP_RAWEND)
                        fail("a raw byte is 0-255 and not 253");
                    item.bytes.push_back((uint8_t)v);
                }
                layout.items.push_back(item);
                continue;
            }
            const Opcode *o = nullptr;
            if (tokens[0].kind == Token::WORD && !head.empty() && std::isdigit((unsigned char)head[0])) {
                const int32_t n = number(tokens[0]);
                o = byNumber(n);
                if (!o)
                    fail("unknown opcode %d", n);
            } else {
                o = byName(head);
                if (!o)
                    fail("unknown command \"%s\"", head.c_str());
            }
            Item item;
            item.op = o->number;
            operands(layout, *o, tokens, 1, item.words);
            checkCommand(*o, item.words, record, navbarIds);
            layout.items.push_back(item);
        } catch (const SourceError &e) {
            throw SourceError{src.where + ": " + e.message, true};
        }
    }
    // The loader copies every string operand into a 4096-byte area.
    size_t uses = 0;
    // Counted for each use and not for each different text: two objects with the same text "OK"
    // take 2 * 3 = 6 bytes here, although the file stores it once.
    for (const Item &item : layout.items)
        for (const Operand &w : item.words)
            if (w.string >= 0)
                uses += layout.strings[w.string].size() + 1;
    if (uses > MAX_STRING)
        throw SourceError{"the texts take " + std::to_string(uses) + " bytes of the screen's " +
                          std::to_string(MAX_STRING)};
    return layout;
}

// Lays the file out as header, command stream, operand words and texts. Commands and operands are
// kept apart: the stream holds only opcodes and counts, and the words follow in the same order, so
// a reader finds them by adding up the counts.
std::vector<uint8_t> build(const Layout &layout)
{
    std::vector<uint8_t> stream;
    size_t words = 0;
    int records = 0;
    for (const Item &item : layout.items) {
        if (item.raw) {
            // A raw block has no count; its end is found by the mark alone.
            stream.push_back(LAYMAN_OP_RAW);
            stream.insert(stream.end(), item.bytes.begin(), item.bytes.end());
            stream.push_back(LAYMAN_OP_RAWEND);
            continue;
        }
        stream.push_back((uint8_t)item.op);
        // checkCommand has limited this to 127, the most that readLayout accepts, as it reads the
        // byte as signed.
        stream.push_back((uint8_t)item.words.size());
        words += item.words.size();
        records += item.op == LAYMAN_OP_NEW;
    }
    stream.push_back(LAYMAN_OP_END);
    // Zeros after the end command bring the stream to a multiple of four: 10 bytes grow to 12.
    // Readers stop at the end command and do not see them.
    while (stream.size() % 4)
        stream.push_back(0);
    const size_t dataStart = LAYMAN_HEADER + stream.size();
    const size_t stringStart = dataStart + 4 * words;
    // Counted from the start of the file, in the order of layout.strings, so that an operand's
    // index finds its text's offset. They are worked out before the buffer exists, since its size
    // follows from them.
    std::vector<uint32_t> offsets;
    size_t at = stringStart;
    for (const std::string &s : layout.strings) {
        offsets.push_back((uint32_t)at);
        at += s.size() + 1;
    }
    // The zeros are needed: the texts are copied without their zero byte, and the art name and the
    // unused header bytes rely on them as well.
    std::vector<uint8_t> out(at, 0);
    std::memcpy(out.data(), "BLYF", 4);
    bytes::putLE16(&out[4], (uint16_t)records);
    bytes::putLE32(&out[8], (uint32_t)dataStart);
    std::memcpy(&out[16], layout.art.c_str(), layout.art.size());
    std::memcpy(&out[LAYMAN_HEADER], stream.data(), stream.size());
    // Runs through the items as the first loop did. Raw items have no words, so the order matches
    // the counts in the stream.
    size_t w = dataStart;
    for (const Item &item : layout.items)
        for (const Operand &op : item.words) {
            bytes::putLE32(&out[w], op.string >= 0 ? offsets[op.string] : (uint32_t)op.value);
            w += 4;
        }
    for (size_t i = 0; i < layout.strings.size(); i++)
        std::memcpy(&out[offsets[i]], layout.strings[i].data(), layout.strings[i].size());
    return out;
}

// ------------------------------------------------------------------ dump

std::string quote(const std::string &s, char q)
{
    // The counterpart of Lexer::quoted: what it writes is read back as the same bytes. Only the
    // quote in use is escaped, so the other kind stays plain.
    std::string out(1, q);
    // Taken as unsigned, so that bytes from 128 up go out unchanged and are not mistaken for
    // control characters.
    for (unsigned char c : s) {
        if (c == '\\' || c == (unsigned char)q)
            out += '\\', out += (char)c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 32 || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += (char)c;
    }
    return out + q;
}

// Prints an id so that number() gives the same word again: 0x41422020 becomes 'AB'. Ids that
// cannot be shown plainly are printed whole as a hexadecimal number.
std::string showId(uint32_t id)
{
    if (id == 0)
        return "0";
    // Trailing blanks are the padding the compiler adds back.
    char c4[4];
    for (int i = 0; i < 4; i++)
        c4[i] = (char)(id >> (24 - 8 * i));
    int n = 4;
    // Stops at one character, so an id made only of blanks is not emptied; the loop below then
    // prints it as a number.
    while (n > 1 && c4[n - 1] == ' ')
        n--;
    std::string s;
    for (int i = 0; i < n; i++) {
        const char c = c4[i];
        if (c < 33 || c > 126 || c == '\'' || c == '\\') {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", id);
            return hex;
        }
        s += c;
    }
    return "'" + s + "'";
}

// A view of bytes owned by the caller, who has to keep them while it is in use.
struct Image {
    const uint8_t *data;
    size_t size;
};

// The offset counts from the file's start. The zero byte is looked for within the file before the
// text is copied, as the copy would otherwise run on past the end. A negative operand arrives as a
// huge offset and fails the first test.
std::string stringOperand(const Image &img, uint32_t offset)
{
    if (offset >= img.size)
        throw SourceError{"a string operand outside the file"};
    const void *end = std::memchr(img.data + offset, 0, img.size - offset);
    if (!end)
        throw SourceError{"a string operand without its end"};
    return std::string(reinterpret_cast<const char *>(img.data + offset));
}

// The operands of a command in the source form; false when they do not fit
// the opcode's kinds.
bool showOperands(const Image &img, const Opcode &o, const int32_t *w, int count, std::string &out, int depth = 0)
{
    const std::string &k = o.kinds;
    // The counterpart of the same case in operands: the id, the inner command's number, then its
    // operands. An unknown inner command or a second apply gives false, and the caller prints
    // plain numbers.
    if (k == "x") {
        if (count < 2 || depth > 0)
            return false;
        const Opcode *inner = byNumber(w[1]);
        if (!inner || inner->kinds == "x")
            return false;
        std::string rest;
        if (!showOperands(img, *inner, w + 2, count - 2, rest, depth + 1))
            return false;
        out += " " + showId((uint32_t)w[0]) + " " + (inner->name.empty() ? std::to_string(inner->number) : inner->name) + rest;
        return true;
    }
    // i counts the words used, j the kinds. On false, out may hold the first part of the operands;
    // dump drops that text.
    int i = 0;
    bool optional = false;
    for (size_t j = 0; j < k.size(); j++) {
        const char kind = k[j];
        if (kind == '?') {
            optional = true;
            continue;
        }
        if (kind == '*')
            continue;
        const bool repeat = j + 1 < k.size() && k[j + 1] == '*';
        for (;;) {
            if (i >= count) {
                if (optional || repeat)
                    break;
                return false;
            }
            switch (kind) {
            case 's': out += " " + quote(stringOperand(img, (uint32_t)w[i++]), '"'); break;
            case 'd': out += " " + showId((uint32_t)w[i++]); break;
            case 'c': {
                char hex[16];
                std::snprintf(hex, sizeof hex, " 0x%08X", (uint32_t)w[i++]);
                out += hex;
                break;
            }
            case 't': out += " " + typeName(w[i++]); break;
            case 'a': {
                if (count - i < 4)
                    return false;
                const int32_t first = w[i], n = w[i + 1], delay = w[i + 2], loop = w[i + 3];
                const int frames = n < 0 ? -n : 0;
                const int delays = delay < 0 ? -delay / 1000 : 0;
                // Accepts only what animWords could have written: a delay below 0 must be a
                // multiple of 1000, and both lists must lie within the command's words. So -2 and
                // -3000 need 4 + 2 + 3 = 9 words.
                if (n < -ANIM_LIST || (delay < 0 && delay % 1000) || delays > ANIM_LIST ||
                    i + 4 + frames + delays > count || (n < 0 && frames == 0))
                    return false;
                std::string s = " anim(" + std::to_string(first) + ", ";
                if (n < 0) {
                    s += "[";
                    for (int f = 0; f < frames; f++)
                        s += (f ? " " : "") + std::to_string(w[i + 4 + f]);
                    s += "]";
                } else
                    s += std::to_string(n);
                s += ", ";
                if (delay < 0) {
                    s += "[";
                    for (int f = 0; f < delays; f++)
                        s += (f ? " " : "") + std::to_string(w[i + 4 + frames + f]);
                    s += "]";
                } else
                    s += std::to_string(delay);
                s += ", " + std::to_string(loop) + ")";
                out += s;
                i += 4 + frames + delays;
                break;
            }
            default: out += " " + std::to_string(w[i++]); break;
            }
            if (!repeat)
                break;
        }
        if (optional && i >= count)
            break;
    }
    // Words left over mean that the command does not have the expected form; printing only some of
    // them would lose the rest.
    return i == count;
}

// Checks the header and stream and calls fn per item; throws on damage.
template <typename Fn> void readLayout(const Image &img, Fn fn)
{
    if (img.size < LAYMAN_HEADER)
        throw SourceError{"shorter than a layout header"};
    const uint32_t dataStart = bytes::getLE32(img.data + 8);
    if (dataStart > img.size)
        throw SourceError{"the data area starts past the end"};
    // at walks the operand words and p the command stream. They stay in step only because each
    // command moves at on by four bytes per operand, so no command may be passed over without
    // that.
    size_t at = dataStart;
    size_t p = LAYMAN_HEADER;
    for (;;) {
        if (p >= img.size)
            throw SourceError{"the command stream has no end"};
        const int op = img.data[p++];
        if (op == LAYMAN_OP_END)
            return;
        // The contents go to fn as they are, without operands, and the data area does not move.
        // The next command starts right behind the end mark.
        if (op == LAYMAN_OP_RAW) {
            const void *close = std::memchr(img.data + p, LAYMAN_OP_RAWEND, img.size - p);
            if (!close)
                throw SourceError{"a raw block without its end"};
            const size_t e = (size_t)(static_cast<const uint8_t *>(close) - img.data);
            fn(op, 0, nullptr, img.data + p, e - p);
            p = e + 1;
            continue;
        }
        // An end mark outside a raw block has no count byte, so just this one byte is passed over.
        if (op == LAYMAN_OP_RAWEND)
            continue;
        if (p >= img.size)
            throw SourceError{"the command stream has no end"};
        // Read as a signed byte, so a stored 128 or more is negative and refused.
        const int count = (int8_t)img.data[p++];
        if (count < 0)
            throw SourceError{"a negative operand count"};
        if (at + 4 * (size_t)count > img.size)
            throw SourceError{"operands past the end of the file"};
        std::vector<int32_t> w(count);
        for (int i = 0; i < count; i++)
            w[i] = (int32_t)bytes::getLE32(img.data + at + 4 * i);
        at += 4 * (size_t)count;
        fn(op, count, w.data(), nullptr, 0);
    }
}

// Prints a layout as source that parse accepts again, one command a line. packed comes from the
// caller, since the unpacked image does not show how it was stored.
std::string dump(const Image &img, bool packed)
{
    std::string out;
    char art[17] = {};
    std::memcpy(art, img.data + 16, 16);
    out += std::string("art ") + (art[0] ? art : "COMMON") + "\n";
    if (packed)
        out += "pack\n";
    readLayout(img, [&](int op, int count, const int32_t *w, const uint8_t *raw, size_t rawSize) {
        if (op == LAYMAN_OP_RAW) {
            out += "raw";
            for (size_t i = 0; i < rawSize; i++)
                out += " " + std::to_string(raw[i]);
            out += "\n";
            return;
        }
        const Opcode *o = byNumber(op);
        std::string line;
        // An opcode missing from the table takes the same way out as one whose operands do not
        // fit. line is only used after success, as it may be half filled otherwise.
        if (o && showOperands(img, *o, w, count, line)) {
            if (op == LAYMAN_OP_NEW)
                out += "\n";
            out += (o->name.empty() ? std::to_string(op) : o->name) + line + "\n";
            return;
        }
        // Not expressible by the table: the opcode and its words as numbers.
        out += "# (operands do not fit the command)\n" + std::to_string(op);
        // All words as signed decimals. Without matching kinds it cannot be told which are texts,
        // so those appear as offsets.
        for (int i = 0; i < count; i++)
            out += " " + std::to_string(w[i]);
        out += "\n";
    });
    return out;
}

// Gives the plain bytes and tells whether the file was packed. A size of 0 from UNPACK_size means
// that it is not packed and is taken as it is. An unpacking that yields another size than
// announced is a failure.
bool loadImage(const std::string &path, std::vector<uint8_t> &out, bool &packed)
{
    std::vector<uint8_t> file;
    if (!TOOL_readFile(path, file))
        return false;
    packed = false;
    const size_t n = UNPACK_size(file.data(), file.size());
    if (n) {
        std::vector<uint8_t> plain(n);
        if (UNPACK_unpack(file.data(), file.size(), plain.data(), n) != n)
            return false;
        out.swap(plain);
        packed = true;
    } else {
        out.swap(file);
    }
    return true;
}

// ------------------------------------------------------------------ records

std::string recordsBase;  // the art folder (Windows form) the layouts are found in
std::string recordsFile;  // the layout named on the command line
std::string recordsTried; // its name in the loader's form

// Stands in for the loader's file access. It works from the globals above, because its parameters
// offer only a name and flags.
void *recordsLoad(const char *name, int flags)
{
    // The top layout is the file given, whatever its suffix; nested layouts
    // are found under the art folder.
    std::vector<uint8_t> image;
    bool packed = false;
    std::string path;
    if (strcasecmp(name, recordsTried.c_str()) != 0)
        return FILE_loadpackdata(name, flags);
    path = recordsFile;
    if (!loadImage(path, image, packed) || image.empty())
        return nullptr;
    // The contents are copied into a block from the game's own allocator, since image is gone when
    // this returns. The block is handed to the loader.
    void *block = MEM_alloc(name, (int)image.size(), flags);
    if (block)
        std::memcpy(block, image.data(), image.size());
    return block;
}

// Runs the game's own loading steps for one screen and prints the list of records they yield.
// Unlike --dump it shows what the loader made of the commands.
int printRecords(const std::string &path)
{
    FILESYS_init(0, 0, 0);
    std::string dir = ".", file = path;
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) {
        dir = path.substr(0, slash);
        file = path.substr(slash + 1);
    }
    // The name ends at the first dot, so "menu.bly.txt" and "menu.bly" both give the screen
    // "menu".
    std::string screen = file.substr(0, file.find('.'));
    if (screen.empty() || screen.size() > FERES_SCREEN_NAME) {
        std::fprintf(stderr, "laymake: %s: a screen name of 1-%d characters is needed\n", path.c_str(),
                     FERES_SCREEN_NAME);
        return 1;
    }
    // A layout in a resource directory is loaded as a screen of it, so that
    // its includes are found in common\ beside it.
    const size_t up = dir.rfind('/');
    const std::string folder = up == std::string::npos ? dir : dir.substr(up + 1);
    const std::string parent = up == std::string::npos ? "." : dir.substr(0, up);
    int dirIndex = -1;
    for (int i = 0; i < FE_SCREEN_DIRS; i++) {
        FE_registerScreen("laymake?", nullptr, i);
        const char *name = FE_getScreenDir("laymake?");
        FE_unregisterLastScreen();
        if (name && *name && !strcasecmp(name, folder.c_str())) {
            dirIndex = i;
            break;
        }
    }
    // For art/menu/x.bly with "menu" a known directory, the base is made from "art" and the folder
    // goes into the screen's full name below. recordsLoad compares with that full name to know the
    // file from the command line.
    recordsBase = "!" + (dirIndex >= 0 ? parent : dir) + "\\";
    recordsFile = path;
    recordsTried = recordsBase + (dirIndex >= 0 ? folder + "\\" : std::string()) + screen + ".bly";
    FERES_init(0, "", recordsBase.c_str(), "");
    // Set before the screen is loaded, as the load is what asks for the file through it.
    FERES_setLoadHook(1, recordsLoad);
    FERES_initTemp(4 << 20);
    FE_registerScreen(screen.c_str(), nullptr, dirIndex);
    FERES_pushScreen(screen.c_str());
    FERES_loadScreen(screen.c_str());
    int size = 0;
    char name[32];
    std::snprintf(name, sizeof name, "%s.bly", screen.c_str());
    if (!FERES_findScreenFile(name, &size)) {
        std::fprintf(stderr, "laymake: cannot read %s\n", path.c_str());
        return 1;
    }
    // The records are counted first, because the room for them is set up from that count before
    // they are loaded.
    const int count = LAYMAN_count(screen.c_str());
    LAYMAN_alloc(count, 1);
    LayoutObject *first = count > 0 ? LAYMAN_load(screen.c_str(), nullptr) : nullptr;
    std::printf("layout %s: %d records (art %s)\n", screen.c_str(), count, FERES_getArtDirectory()[0] ? FERES_getArtDirectory() : "COMMON");
    if (count == 0 && !first)
        std::printf("  (none: the loader refused or found no records)\n");
    int32_t value = 0;
    for (int op : {85, 90, 91})
        if (LAYMAN_getScreenAttribute(op, &value))
            std::printf("screen attribute %d: %d\n", op, value);
    if (uint32_t focus = LAYMAN_getDefaultFocus())
        std::printf("default focus %s\n", showId(focus).c_str());
    const uint32_t *navbar = nullptr;
    const int navbarCount = LAYMAN_getNavbar(&navbar);
    if (navbarCount) {
        std::printf("navbar");
        for (int i = 0; i < navbarCount; i++)
            std::printf(" %s", showId(navbar[i]).c_str());
        std::printf("\n");
    }
    int n = 0;
    // Numbers the records in list order, so that a parent can be printed by number. A parent not
    // reached yet has none and shows as -1.
    std::map<const LayoutObject *, int> numbers;
    for (LayoutObject *r = first; r; r = r->next) {
        numbers[r] = n;
        std::printf("%3d %-11s id %-8s at (%d, %d) size %dx%d rows %d actions %d", n, typeName(r->type).c_str(),
                    showId(r->id).c_str(), r->x, r->y, r->width, r->height, r->rowCount, LAYMAN_actionCount(r));
        if (r->parent)
            std::printf(" parent %d (%s)", numbers.count(r->parent) ? numbers[r->parent] : -1,
                        showId(r->parent->id).c_str());
        int kept = 0;
        if (r->type == 8 && LAYMAN_dropNavButton(r, &kept))
            std::printf(" (navbar: dropped)");
        std::printf("\n");
        // The second bound keeps the index within the rows a record can hold, whatever its count
        // says. Rows without a text are left out.
        for (int i = 0; i < r->rowCount && i < LAYMAN_ROWS; i++)
            if (r->rowText[i])
                std::printf("      row %d %s\n", i, quote(r->rowText[i], '"').c_str());
        for (int i = 0; i < LAYMAN_actionCount(r); i++) {
            const LayoutAction &a = r->actions[i];
            std::printf("      action event %u key 0x%X target %s message %u args %u %u when %d sound %d\n", a.event,
                        a.key, showId(a.targetId).c_str(), a.message, a.argA, a.argB, a.valueCond, a.sound);
        }
        n++;
    }
    // Called after the last use of the records, as the loop above still reads them.
    LAYMAN_free();
    FERES_popScreen();
    FERES_purge();
    return 0;
}

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: laymake SOURCE.bly.txt -o OUT      (OUT: .bly, or .lbp for the pause archive)\n"
                 "       laymake --dump FILE                print a layout file (or a source, its macros\n"
                 "                                          expanded) as plain commands\n"
                 "       laymake --records FILE             load it with the game's loader, print its records\n"
                 "       laymake --list                     print the table of commands\n"
                 "\n"
                 "A source holds one command a line: a command name or opcode number, then its\n"
                 "operands; '#' starts a comment. Literals: 12, -3, 0x1F, 'ABCD' (a four-character\n"
                 "id), \"text\" (escapes \\\\ \\\" \\n \\t \\xHH), and\n"
                 "  anim(first, count | [frames], delay_ms | [delays], loop)\n"
                 "Lines of their own:\n"
                 "  art NAME     the art directory the layout needs (default COMMON: none)\n"
                 "  pack         the build packs the compiled file\n"
                 "  raw B B ...  a block of raw bytes the loader skips (no 253)\n"
                 "'object TYPE' starts an object (TYPE a number or picture, text, button, list, ...,\n"
                 "include); the commands after it set its attributes. focus, screencount,\n"
                 "screentime1, screentime2 and navbar belong before the first object.\n"
                 "\n"
                 "Macros, expanded before the commands are read:\n"
                 "  template NAME(a, b=default) ... end   lines with {a} and {b} in them\n"
                 "  use NAME(x, y)                         those lines, a = x and b = y\n"
                 "  for i in A..B ... end                  the lines once for each i from A to B\n"
                 "  include \"FILE\"                         the lines of FILE (beside this source; once)\n"
                 "In a template or a loop {EXPR} is the value of EXPR (numbers, bound names,\n"
                 "+ - * / %% and brackets; a lone name gives its text as it was passed, or the value\n"
                 "of the sum it was passed), {EXPR:02} pads it with zeros to two digits, and {{\n"
                 "is a plain \"{\".\n");
}

} // namespace

// Returns 0 on success, 1 when the work fails and 2 for wrong arguments. The table is built before
// anything else, since compiling, dumping and listing all look commands up in it.
int main(int argc, char **argv)
{
    buildTable();
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") {
        usage(args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    if (args[0] == "--list" && args.size() == 1) {
        for (const Opcode &o : table)
            std::printf("%3d %-12s %s\n", o.number, o.name.empty() ? "-" : o.name.c_str(), o.kinds.c_str());
        return 0;
    }
    if ((args[0] == "--dump" || args[0] == "--records") && args.size() == 2) {
        if (args[0] == "--records")
            return printRecords(args[1]);
        std::vector<uint8_t> image;
        bool packed = false;
        if (!loadImage(args[1], image, packed)) {
            std::fprintf(stderr, "laymake: cannot read %s\n", args[1].c_str());
            return 1;
        }
        try {
            // A source is compiled first: what prints is what its macros make.
            if (args[1].ends_with(".txt") && (image.size() < 4 || std::memcmp(image.data(), "BLYF", 4) != 0)) {
                // Runs the same steps as a normal build but only in memory. The source's path is
                // passed on so that its includes are found beside it.
                Layout layout = parse(expandSource(std::string(image.begin(), image.end()), args[1]));
                // The source's own pack line decides here, in place of how the text file was
                // stored.
                packed = layout.pack;
                image = build(layout);
            }
            // Written with fputs, because the layout's texts may hold percent signs that printf
            // would take for formats.
            std::fputs(dump(Image{image.data(), image.size()}, packed).c_str(), stdout);
        } catch (const SourceError &e) {
            std::fprintf(stderr, "laymake: %s: %s\n", args[1].c_str(), e.message.c_str());
            return 1;
        }
        return 0;
    }
    if (args.size() != 3 || args[1] != "-o") {
        usage(stderr);
        return 2;
    }
    std::vector<uint8_t> text;
    if (!TOOL_readFile(args[0], text)) {
        std::fprintf(stderr, "laymake: cannot read %s: %s\n", args[0].c_str(), TOOL_readError().c_str());
        return 1;
    }
    std::vector<uint8_t> image;
    // A source error leaves before the output is opened, so an existing file is not replaced by a
    // failed build.
    try {
        Layout layout = parse(expandSource(std::string(text.begin(), text.end()), args[0]));
        image = build(layout);
    } catch (const SourceError &e) {
        std::fprintf(stderr, "laymake: %s: %s\n", args[0].c_str(), e.message.c_str());
        return 1;
    }
    if (!TOOL_writeFile(args[2], image)) {
        std::fprintf(stderr, "laymake: cannot write %s\n", args[2].c_str());
        return 1;
    }
    // The record count is taken from the finished header, so the message shows what a reader of
    // the file will find.
    std::printf("laymake: %s: %d records, %zu bytes\n", args[2].c_str(), (int16_t)bytes::getLE16(&image[4]), image.size());
    return 0;
}
