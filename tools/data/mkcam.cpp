// mkcam: writes the camera definitions ("default.cam"), the kick-off
// flights ("camkick.dat") and the replay scripts and camera tracks
// ("camrep.dat") from their text sources, and shows what such a file holds,
// loaded as the game loads it.
//
//   mkcam build SOURCE_DIR OUT_DIR
//   mkcam --show FILE
#include "tools/common/toolfile.h"

#include "cmn/bytes.h"
#include "presentation/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Takes the stream as a parameter because main sends the text to stdout when help is asked for and
// to stderr when the arguments are wrong.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkcam build SOURCE_DIR OUT_DIR\n"
                 "       mkcam --show FILE\n"
                 "\n"
                 "build reads SOURCE_DIR/default.txt (the camera definitions),\n"
                 "SOURCE_DIR/camkick.txt (the kick-off flights) and SOURCE_DIR/camrep.txt (the\n"
                 "replay scripts and tracks) and writes OUT_DIR/default.cam, OUT_DIR/camkick.dat\n"
                 "and OUT_DIR/camrep.dat.\n"
                 "--show loads a .cam or a flight file as the game does and prints what it holds:\n"
                 "each definition's grid with its cells, or each flight move.\n"
                 "\n"
                 "Definition source, one definition at a time:\n"
                 "  definition NAME\n"
                 "  rows X...            breakpoints of the mirrored focus x (world units, ascending)\n"
                 "  columns Z...         breakpoints of the focus z\n"
                 "  side X HEIGHT DZ FOV LAG     every cell: the eye at world x = X, at HEIGHT,\n"
                 "                               DZ along the pitch from the focus\n"
                 "  follow DX HEIGHT DZ FOV LAG  every cell: the eye at the focus + (DX, HEIGHT, DZ)\n"
                 "  cell R C DX HEIGHT DZ FOV LAG  one cell, as follow\n"
                 "  end\n"
                 "Heading and pitch of every cell look from the eye at the focus.\n"
                 "Flight source: 'move', then 'position SX SY SZ EX EY EZ DURATION DELAY FLAGS',\n"
                 "'target' the same, 'fov START END DURATION DELAY FLAGS', 'length N', 'roll N'\n"
                 "(durations and delays in simulation ticks).\n"
                 "Replay source: 'script general' or 'script second' (replays without a kick\n"
                 "since the restart; the last one is the penalty script), then its steps up to\n"
                 "'end': camera | seek MARK OFFSET | seekend OFFSET | forward N | back N |\n"
                 "speed normal | speed A B | playto MARK OFFSET | playtoend OFFSET | play N |\n"
                 "stop (MARK: hold, aim or goal; offsets in frames, seek offsets in threes).\n"
                 "'track ZONE...' starts a camera track shown for replays in those pitch zones\n"
                 "(0..8, across x 3 + along); its 'key FRAMES X Y Z' lines follow.\n");
}

// Dividing an angle in radians by this gives a fraction of a full turn, which makeCell then scales
// to a 16-bit angle.
constexpr double TWO_PI = 6.283185307179586;

// One grid point of a definition, kept as the raw words that go into the file. makeCell fills
// words 0 to 9: row and column breakpoints in 0 and 2, the eye offset in 3 to 5, then heading,
// pitch, fov and lag.
struct Cell {
    int32_t w[CAMCELL_WORDS];
};

// One camera definition as it is read from the source. The cells lie row by row, so cell (r, c)
// sits at r * columns.size() + c: with 5 columns, row 2 column 3 is cell 13.
struct Def {
    std::string name;
    std::vector<int32_t> rows, columns;
    std::vector<Cell> cells;
    // Parallel to cells. It tells a cell given by the source from one that merely holds its zero
    // default, so that "end" can refuse a grid with gaps.
    std::vector<bool> set;
};

// A cell whose eye lies at world offset (dx, height, dz) from the focus.
Cell makeCell(double rowX, double colZ, double dx, double height, double dz, int fov, int lag)
{
    Cell c{};
    c.w[0] = (int32_t)rowX;
    c.w[1] = 0;
    c.w[2] = (int32_t)colZ;
    c.w[3] = (int32_t)std::lround(-dx); // the camera's x is mirrored
    c.w[4] = (int32_t)std::lround(height);
    c.w[5] = (int32_t)std::lround(dz);
    // The yaw is that of the eye seen from the focus, in turns between -0.5 and 0.5. atan2 keeps
    // the quadrant and accepts dz = 0, which a plain division would not.
    const double yaw = std::atan2(dx, dz) / TWO_PI;
    const double elevation = std::atan2(height, std::sqrt(dx * dx + dz * dz)) / TWO_PI;
    // A full turn spans 16 bits. An eye at dx 0, dz 1000 has yaw 0 and gets heading 32768; one at
    // dx 1000, dz 0 has yaw 0.25 and gets 32768 - 16383.75, rounded to 16384.
    c.w[6] = (int32_t)std::lround(32768.0 - yaw * 65535.0) & 0xFFFF;
    // The mask matters for an eye level with the focus: elevation 0 gives 65536, which must wrap
    // to 0. An eye 1000 up and 1000 away has elevation 0.125 and gets 65536 - 8191.875, rounded to
    // 57344.
    c.w[7] = (int32_t)std::lround(65536.0 - elevation * 65535.0) & 0xFFFF;
    c.w[8] = fov;
    c.w[9] = lag;
    return c;
}

bool fail(const std::string &file, int line, const std::string &what)
{
    std::fprintf(stderr, "mkcam: %s:%d: %s\n", file.c_str(), line, what.c_str());
    return false;
}

// The next line that holds a word, without its comment: s reads the rest
// of it. False at the end of the file.
bool nextLine(std::ifstream &in, int &number, std::istringstream &s, std::string &word)
{
    std::string line;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so that the number in an error message matches
        // the line in the source file.
        number++;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        // The last read usually left the end or fail flag set, and str() does not reset those
        // flags. Without clear() the first word of the new line could not be read.
        s.clear();
        s.str(line);
        if (s >> word)
            return true;
    }
    return false;
}

// Reads the source line by line, with d pointing at the definition now open and null between "end"
// and the next "definition". Stops at the first error, which is reported with its line; defs may
// then hold a partly read definition and must not be used.
bool readDefinitions(const std::string &path, std::vector<Def> &defs)
{
    std::ifstream in(path);
    if (!in)
        return fail(path, 0, "cannot be read");
    int number = 0;
    Def *d = nullptr;
    std::istringstream s;
    std::string word;
    while (nextLine(in, number, s, word)) {
        if (word == "definition") {
            defs.emplace_back();
            // Adding to defs may move its elements, so the pointer is taken afresh after each
            // addition.
            d = &defs.back();
            // The name must be shorter than the field in the file, since encodeDefinitions copies
            // it without a further check and needs at least one zero byte after it.
            if (!(s >> d->name) || d->name.size() >= CAMDEF_NAME_BYTES)
                return fail(path, number, "a definition needs a name of at most 63 characters");
            continue;
        }
        if (!d)
            return fail(path, number, "'" + word + "' outside a definition");
        // Appends the numbers to the list, so a second line of the same kind continues the first,
        // and then checks the whole list. Equal neighbours are refused as well as falling ones,
        // and so is an empty list.
        auto readList = [&](std::vector<int32_t> &v) {
            long x;
            while (s >> x)
                v.push_back((int32_t)x);
            for (size_t i = 1; i < v.size(); i++)
                if (v[i] <= v[i - 1])
                    return false;
            return !v.empty();
        };
        // Allocates the grid on first use, from the rows and columns read so far, so both lists
        // must be complete before the first side, follow or cell line. Later calls leave the cells
        // alone, which lets a "cell" line override one cell after "side" or "follow" has filled
        // them all.
        auto gridReady = [&]() {
            if (d->rows.empty() || d->columns.empty())
                return false;
            if (d->cells.empty()) {
                d->cells.assign(d->rows.size() * d->columns.size(), Cell{});
                d->set.assign(d->cells.size(), false);
            }
            return true;
        };
        if (word == "rows") {
            if (!readList(d->rows))
                return fail(path, number, "rows need ascending numbers");
        } else if (word == "columns") {
            if (!readList(d->columns))
                return fail(path, number, "columns need ascending numbers");
        } else if (word == "side" || word == "follow") {
            double a, h, dz;
            int fov, lag;
            if (!(s >> a >> h >> dz >> fov >> lag) || !gridReady())
                return fail(path, number, word + " needs rows, columns and five numbers");
            for (size_t r = 0; r < d->rows.size(); r++)
                for (size_t c = 0; c < d->columns.size(); c++) {
                    // The world focus x is the mirrored breakpoint negated.
                    const double focusX = -d->rows[r];
                    // For "side" the eye stays at one world x while the focus moves, so the offset
                    // differs from row to row. With side x 3000 and breakpoint 1000 the focus is
                    // at -1000 and dx is 4000, which makeCell stores as -4000.
                    const double dx = word == "side" ? a - focusX : a;
                    d->cells[r * d->columns.size() + c] = makeCell(d->rows[r], d->columns[c], dx, h, dz, fov, lag);
                    d->set[r * d->columns.size() + c] = true;
                }
        } else if (word == "cell") {
            size_t r, c;
            double dx, h, dz;
            int fov, lag;
            // Row and column count from 0 and are checked separately, because a column that is too
            // large could still give an index inside the grid, but in another row.
            if (!(s >> r >> c >> dx >> h >> dz >> fov >> lag) || !gridReady() || r >= d->rows.size() ||
                c >= d->columns.size())
                return fail(path, number, "cell needs a row and column of the grid and five numbers");
            d->cells[r * d->columns.size() + c] = makeCell(d->rows[r], d->columns[c], dx, h, dz, fov, lag);
            d->set[r * d->columns.size() + c] = true;
        } else if (word == "end") {
            if (!gridReady())
                return fail(path, number, "definition " + d->name + " has no grid");
            // If no line has filled the grid, gridReady has just created it with every flag false,
            // so that case ends here too.
            for (bool b : d->set)
                if (!b)
                    return fail(path, number, "definition " + d->name + " leaves cells unset");
            d = nullptr;
        } else {
            return fail(path, number, "unknown word '" + word + "'");
        }
    }
    // A pointer still set at the end of the file means that the last definition was never closed.
    if (d)
        return fail(path, number, "definition " + d->name + " has no end");
    return true;
}

// Appends one word in little-endian order. The cast keeps the bit pattern of negative values, so
// show gets them back by casting to int32_t.
void put32(std::vector<uint8_t> &out, int32_t v)
{
    uint8_t b[4];
    bytes::putLE32(b, (uint32_t)v);
    out.insert(out.end(), b, b + 4);
}

// Lays out the version, the number of definitions and then each definition: name, viewpoint count,
// row count and rows, column count and columns, and the cells row by row. Nothing is checked here;
// the definitions must have passed readDefinitions.
std::vector<uint8_t> encodeDefinitions(const std::vector<Def> &defs)
{
    std::vector<uint8_t> out;
    put32(out, CAMFILE_VERSION);
    put32(out, (int32_t)defs.size());
    for (const Def &d : defs) {
        // The zero fill pads a short name and supplies its terminator.
        uint8_t name[CAMDEF_NAME_BYTES] = {};
        std::memcpy(name, d.name.data(), d.name.size());
        out.insert(out.end(), name, name + CAMDEF_NAME_BYTES);
        put32(out, 0); // no viewpoints
        put32(out, (int32_t)d.rows.size());
        for (int32_t v : d.rows)
            put32(out, v);
        put32(out, (int32_t)d.columns.size());
        for (int32_t v : d.columns)
            put32(out, v);
        for (const Cell &c : d.cells)
            for (int32_t w : c.w)
                put32(out, w);
    }
    return out;
}

// Turns each move into 25 words: position in 0 to 8, target in 9 to 17, fov in 18 to 22, length in
// 23 and roll in 24. Words whose line is left out stay 0, and a repeated line replaces the earlier
// one.
bool readFlights(const std::string &path, std::vector<std::vector<int32_t>> &moves)
{
    std::ifstream in(path);
    if (!in)
        return fail(path, 0, "cannot be read");
    int number = 0;
    std::istringstream s;
    std::string word;
    while (nextLine(in, number, s, word)) {
        if (word == "move") {
            moves.emplace_back(25, 0);
            continue;
        }
        if (moves.empty())
            return fail(path, number, "'" + word + "' before a move");
        std::vector<int32_t> &m = moves.back();
        std::vector<long> v;
        long x;
        while (s >> x)
            v.push_back(x);
        // Stores one animated value: its start and end numbers, then duration, delay and flags.
        // The count must match exactly, so position and target take 9 numbers and fov takes 5.
        auto channel = [&](int first, size_t points) {
            if (v.size() != points + 3)
                return false;
            for (size_t i = 0; i < points; i++)
                m[first + i] = (int32_t)v[i];
            // Times are stored as 16.16 fixed point, so 50 ticks become 3276800. The upper half
            // holds whole ticks from -32768 to 32767.
            m[first + points] = (int32_t)(v[points] << 16);         // duration
            m[first + points + 1] = (int32_t)(v[points + 1] << 16); // delay
            m[first + points + 2] = (int32_t)v[points + 2];         // flags
            return true;
        };
        bool ok;
        // In the length and roll branches the comma operator makes the result true whatever was
        // assigned. Without it, "length 0" would count as a bad line.
        if (word == "position")
            ok = channel(0, 6);
        else if (word == "target")
            ok = channel(9, 6);
        else if (word == "fov")
            ok = channel(18, 2);
        else if (word == "length" && v.size() == 1)
            ok = (m[23] = (int32_t)v[0], true);
        else if (word == "roll" && v.size() == 1)
            ok = (m[24] = (int32_t)v[0], true);
        else
            ok = false;
        if (!ok)
            return fail(path, number, "bad line '" + word + "'");
    }
    if (moves.empty())
        return fail(path, number, "no moves");
    return true;
}

// One replay script, compiled to bytes: an opcode followed by its operands, one byte each. The
// flag puts it in the second group instead of the general one.
struct ReplayScript {
    bool second;
    std::vector<uint8_t> code;
};

// One camera track. Bit n of zones stands for pitch zone n, and keys holds four numbers per key in
// a row: frames, x, y, z.
struct ReplayTrack {
    uint32_t zones;
    std::vector<int16_t> keys;
};

// Compiles scripts and collects tracks in one pass. While a script is open its step lines are
// accepted and "script", "track" and "key" are refused; outside a script it is the other way
// round. The counts that encodeReplays relies on are checked at the end.
bool readReplays(const std::string &path, std::vector<ReplayScript> &scripts, std::vector<ReplayTrack> &tracks)
{
    std::ifstream in(path);
    if (!in)
        return fail(path, 0, "cannot be read");
    int number = 0;
    std::istringstream s;
    std::string word;
    ReplayScript *open = nullptr;
    // An unknown mark gives -1, which the seek and playto branches test for before they emit
    // anything.
    auto mark = [](const std::string &m) { return m == "hold" ? 0 : m == "aim" ? 1 : m == "goal" ? 2 : -1; };
    // Accepts the signed and the unsigned range of a byte, since both fit the one byte an operand
    // gets. Thus -10 and 246 produce the same code.
    auto byte = [](long v) { return v >= -128 && v <= 255; };
    while (nextLine(in, number, s, word)) {
        std::vector<std::string> args;
        std::string a;
        while (s >> a)
            args.push_back(a);
        auto num = [&](size_t i, long &v) {
            if (i >= args.size())
                return false;
            char *end = nullptr;
            v = std::strtol(args[i].c_str(), &end, 10);
            // The whole word must be a number: strtol stops at the first character it cannot use,
            // so "12x" leaves end short of the terminator and is refused.
            return *end == 0 && byte(v);
        };
        long x = 0, y = 0;
        bool ok = true;
        if (word == "script") {
            if (open || args.size() != 1 || (args[0] != "general" && args[0] != "second"))
                ok = false;
            else {
                scripts.push_back(ReplayScript{args[0] == "second", {}});
                // This pointer into scripts stays valid because nothing is added to the vector
                // until "end" has set it back to null.
                open = &scripts.back();
            }
        } else if (word == "track") {
            if (open || args.empty())
                ok = false;
            tracks.push_back(ReplayTrack{0, {}});
            // Each zone sets one bit, so zones 0, 4 and 8 give 1 + 16 + 256 = 273, and naming a
            // zone twice changes nothing. A "track" line needs at least one zone.
            for (size_t i = 0; ok && i < args.size(); i++)
                ok = num(i, x) && x >= 0 && x < 9 && (tracks.back().zones |= 1u << x, true);
        } else if (word == "key") {
            long v[4];
            ok = !open && !tracks.empty() && args.size() == 4;
            for (int i = 0; ok && i < 4; i++) {
                char *end = nullptr;
                v[i] = std::strtol(args[(size_t)i].c_str(), &end, 10);
                ok = *end == 0 && v[i] >= -32768 && v[i] <= 32767;
            }
            // Stored only once all four numbers have passed, so a track never holds part of a key.
            // The key goes to the latest track, even if a whole script stands between them.
            for (int i = 0; ok && i < 4; i++)
                tracks.back().keys.push_back((int16_t)v[i]);
        } else if (!open) {
            ok = false;
        } else {
            std::vector<uint8_t> &c = open->code;
            auto put = [&](std::initializer_list<long> b) {
                for (long v : b)
                    c.push_back((uint8_t)v);
            };
            // Each branch checks the argument count and ranges before it emits the opcode and
            // operands, so a bad line adds no bytes. For example "seek aim -10" becomes 1, 1, 246,
            // and "speed normal" gives the same bytes as "speed 15 15".
            if (word == "camera" && args.empty())
                put({0});
            else if (word == "seek" && args.size() == 2 && mark(args[0]) >= 0 && num(1, x))
                put({1, mark(args[0]), x});
            else if (word == "seekend" && num(0, x) && args.size() == 1)
                put({2, x});
            else if (word == "forward" && num(0, x) && args.size() == 1)
                put({3, x});
            else if (word == "back" && num(0, x) && args.size() == 1)
                put({6, x});
            else if (word == "speed" && args.size() == 1 && args[0] == "normal")
                put({7, 15, 15});
            else if (word == "speed" && args.size() == 2 && num(0, x) && num(1, y))
                put({7, x, y});
            else if (word == "playto" && args.size() == 2 && mark(args[0]) >= 0 && num(1, x))
                put({8, mark(args[0]), x});
            else if (word == "playtoend" && num(0, x) && args.size() == 1)
                put({9, x});
            else if (word == "play" && num(0, x) && args.size() == 1)
                put({10, x});
            else if (word == "stop" && args.empty())
                put({11});
            else if (word == "end" && args.empty()) {
                if (c.empty() || c.back() != 11)
                    put({11});
                open = nullptr;
            } else
                ok = false;
        }
        if (!ok)
            return fail(path, number, "bad line '" + word + "'");
    }
    if (open)
        return fail(path, number, "a script without its end");
    int general = 0, second = 0;
    for (const ReplayScript &r : scripts)
        (r.second ? second : general)++;
    // The last script of the second group is the penalty script, so two are needed to leave one
    // for the other replays of that group.
    if (general < 1 || second < 2)
        return fail(path, number, "at least one general and two second-group scripts are needed");
    // The camera block written by encodeReplays has exactly 20 mask and item places, so a further
    // track would get no zones.
    if (tracks.size() > 20)
        return fail(path, number, "more than 20 tracks");
    return true;
}

// Writes the script directory, the script bytes and the camera block. Its fixed tables have 20
// places whatever the number of tracks, with zeros in the unused ones, so tracks must hold no more
// than that.
std::vector<uint8_t> encodeReplays(const std::vector<ReplayScript> &scripts, const std::vector<ReplayTrack> &tracks)
{
    std::vector<const ReplayScript *> order;
    // Two passes put the general scripts before the second group while keeping the source order
    // inside each, which keeps the penalty script last. The directory and the script bytes must
    // both follow this order.
    for (int group = 0; group < 2; group++)
        for (const ReplayScript &r : scripts)
            if (r.second == (group == 1))
                order.push_back(&r);
    std::vector<uint8_t> out;
    const int general = (int)std::count_if(scripts.begin(), scripts.end(), [](auto &r) { return !r.second; });
    put32(out, general);
    put32(out, (int32_t)scripts.size() - general);
    put32(out, 0); // the loader's word for the directory
    for (const ReplayScript *r : order) {
        put32(out, (int32_t)r->code.size());
        put32(out, 0);
    }
    for (const ReplayScript *r : order)
        out.insert(out.end(), r->code.begin(), r->code.end());
    // The scripts are byte strings of any length, so the words of the camera block need padding to
    // start on a multiple of 4. Script bytes totalling 29 get 3 zeros.
    while (out.size() % 4)
        out.push_back(0);
    // The camera block: the loader's zone lists and table word, the zone
    // masks, the items, the item words, the count, the track table, tracks.
    out.insert(out.end(), 9 * 16 + 4, 0);
    for (size_t i = 0; i < 20; i++)
        put32(out, i < tracks.size() ? (int32_t)tracks[i].zones : 0);
    for (size_t i = 0; i < 20; i++) {
        put32(out, i < tracks.size() ? (int32_t)i : 0);
        put32(out, 0);
    }
    out.insert(out.end(), 20 * 4, 0);
    put32(out, (int32_t)tracks.size());
    out.insert(out.end(), 4 * tracks.size(), 0);
    for (const ReplayTrack &t : tracks) {
        uint8_t b[2];
        // The length counts its own two bytes, so adding it to the start of a track gives the
        // start of the next. Three keys are 12 numbers, giving 2 + 24 = 26.
        bytes::putLE16(b, (uint16_t)(2 + 2 * t.keys.size()));
        out.insert(out.end(), b, b + 2);
        for (int16_t k : t.keys) {
            bytes::putLE16(b, (uint16_t)k);
            out.insert(out.end(), b, b + 2);
        }
    }
    return out;
}

// Reads all three sources before it writes anything, so an error in any of them leaves the output
// files as they were. The first failure ends the run with exit code 1.
int build(const std::string &src, const std::string &out)
{
    std::vector<Def> defs;
    std::vector<std::vector<int32_t>> moves;
    std::vector<ReplayScript> scripts;
    std::vector<ReplayTrack> tracks;
    if (!readDefinitions(src + "/default.txt", defs) || !readFlights(src + "/camkick.txt", moves) ||
        !readReplays(src + "/camrep.txt", scripts, tracks))
        return 1;
    std::vector<uint8_t> cam = encodeDefinitions(defs);
    std::vector<uint8_t> kick;
    // The kick-off file is an 8-byte header followed by 25 words, or 100 bytes, per move: three
    // moves make 308 bytes. show relies on the same layout.
    put32(kick, (int32_t)moves.size());
    put32(kick, 0); // the loader's word for the moves
    for (const auto &m : moves)
        for (int32_t w : m)
            put32(kick, w);
    // The files are written in turn and the first failure stops the rest, so files written before
    // it stay in place.
    if (!TOOL_writeFile(out + "/default.cam", cam) || !TOOL_writeFile(out + "/camkick.dat", kick) ||
        !TOOL_writeFile(out + "/camrep.dat", encodeReplays(scripts, tracks))) {
        std::fprintf(stderr, "mkcam: cannot write into %s\n", out.c_str());
        return 1;
    }
    std::printf("mkcam: %zu definitions, %zu flight moves, %zu replay scripts, %zu replay tracks\n", defs.size(),
                moves.size(), scripts.size(), tracks.size());
    return 0;
}

// Tries the data as camera definitions first and as a flight set only if that is refused. All
// later reads use counts and offsets from the file without checking them again, so they must stay
// behind these two checks.
int show(const std::string &path)
{
    std::vector<uint8_t> data;
    if (!TOOL_readFile(path, data)) {
        std::fprintf(stderr, "mkcam: %s cannot be read\n", path.c_str());
        return 1;
    }
    const int size = (int)data.size();
    // Called without an output array, this only yields the number of definitions, or a negative
    // value if the data is refused. The second call fills an array of exactly that size.
    const int n = CAMERA_parseDefinitions(data.data(), size, nullptr, 0);
    if (n >= 0) {
        std::vector<CameraDef> defs((size_t)n);
        CAMERA_parseDefinitions(data.data(), size, defs.data(), n);
        std::printf("%s: camera definitions, version %d, %d definitions\n", path.c_str(),
                    (int)bytes::getLE32(data.data()), n);
        for (const CameraDef &d : defs) {
            std::printf("definition %s: %d x %d grid, %d viewpoints\n", d.name, d.rows, d.columns, d.viewpoints);
            for (int r = 0; r < d.rows; r++)
                for (int c = 0; c < d.columns; c++) {
                    // The offsets in CameraDef count bytes from the start of the file, so data
                    // must stay alive and unchanged while they are used.
                    const uint8_t *p = data.data() + d.gridOffset + ((size_t)r * d.columns + c) * CAMCELL_BYTES;
                    int32_t w[CAMCELL_WORDS];
                    for (int k = 0; k < CAMCELL_WORDS; k++)
                        w[k] = (int32_t)bytes::getLE32(p + 4 * k);
                    // Values appear as stored, with x mirrored: a source offset of 4000 is shown
                    // as -4000. Heading and pitch are in 65536ths of a turn.
                    std::printf("  x %6d z %6d: offset %6d %6d %6d heading %5d pitch %5d fov %5d lag %d\n",
                                (int)bytes::getLE32(data.data() + d.rowOffset + 4 * r),
                                (int)bytes::getLE32(data.data() + d.columnOffset + 4 * c), w[3], w[4], w[5], w[6],
                                w[7], w[8], w[9]);
                }
        }
        return 0;
    }
    if (CAMERA_checkFlights(data.data(), size)) {
        const int moves = (int)bytes::getLE32(data.data());
        std::printf("%s: kick-off flights, %d moves\n", path.c_str(), moves);
        for (int m = 0; m < moves; m++) {
            int32_t w[25];
            for (int k = 0; k < 25; k++)
                w[k] = (int32_t)bytes::getLE32(data.data() + 8 + m * CAMFLIGHT_MOVE_BYTES + 4 * k);
            // The shift undoes the fixed-point times written by readFlights, so 3276800 prints as
            // 50 ticks.
            std::printf("move %d: eye (%d %d %d) -> (%d %d %d) over %d ticks after %d, flags %d\n", m, w[0], w[1],
                        w[2], w[3], w[4], w[5], w[6] >> 16, w[7] >> 16, w[8]);
            std::printf("        target (%d %d %d) -> (%d %d %d) over %d ticks after %d, flags %d\n", w[9], w[10],
                        w[11], w[12], w[13], w[14], w[15] >> 16, w[16] >> 16, w[17]);
            std::printf("        fov %d -> %d over %d ticks after %d, flags %d; length %d, roll %d\n", w[18], w[19],
                        w[20] >> 16, w[21] >> 16, w[22], w[23], w[24]);
        }
        return 0;
    }
    std::fprintf(stderr, "mkcam: %s is refused: neither camera definitions (version %d or later, every count "
                         "inside the file) nor a flight set with its moves inside the file\n",
                 path.c_str(), (int)CAMFILE_VERSION);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // With no arguments this is an empty string, which matches no command and so ends in the usage
    // text.
    const std::string a = argc > 1 ? argv[1] : "";
    if (a == "--help" || a == "-h") {
        usage(stdout);
        return 0;
    }
    if (a == "build" && argc == 4)
        return build(argv[2], argv[3]);
    if (a == "--show" && argc == 3)
        return show(argv[2]);
    // Reached for an unknown command or a wrong number of arguments. Exit code 2 sets this apart
    // from the 1 that build and show return when a file fails.
    usage(stderr);
    return 2;
}
