// mkcam: writes the camera definitions ("default.cam") and the kick-off
// flights ("camkick.dat") from their text sources, and shows what such a
// file holds, loaded as the game loads it.
//
//   mkcam build SOURCE_DIR OUT_DIR
//   mkcam --show FILE
#include "tools/toolfile.h"

#include "cmn/bytes.h"
#include "presentation/camera.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkcam build SOURCE_DIR OUT_DIR\n"
                 "       mkcam --show FILE\n"
                 "\n"
                 "build reads SOURCE_DIR/default.txt (the camera definitions) and\n"
                 "SOURCE_DIR/camkick.txt (the kick-off flights) and writes OUT_DIR/default.cam\n"
                 "and OUT_DIR/camkick.dat.\n"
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
                 "(durations and delays in simulation ticks).\n");
}

// The radians of a full turn. makeCell divides by it to get angles as fractions of a turn, which
// it then scales to 16 bits.
constexpr double TWO_PI = 6.283185307179586;

// One grid cell in the word order of the file: the row breakpoint, a zero, the column breakpoint,
// the eye's offset in x, y and z, heading, pitch, field of view and lag. encodeDefinitions writes
// the words unchanged, and show reads them by the same indices.
struct Cell {
    int32_t w[CAMCELL_WORDS];
};

// One definition while it is being read. The cells are stored row by row, so cell (r, c) is at r *
// columns + c. The set flags run parallel to them and record which cells the source has given.
struct Def {
    std::string name;
    std::vector<int32_t> rows, columns;
    std::vector<Cell> cells;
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
    // The direction of the eye as seen from the focus, measured from the z axis, in turns from
    // -0.5 to 0.5.
    const double yaw = std::atan2(dx, dz) / TWO_PI;
    const double elevation = std::atan2(height, std::sqrt(dx * dx + dz * dz)) / TWO_PI;
    // The half turn of 32768 makes the camera look back from the eye to the focus. An eye straight
    // along +z has yaw 0 and heading 32768; one straight along +x has yaw 0.25 and gets 16384.
    c.w[6] = (int32_t)std::lround(32768.0 - yaw * 65535.0) & 0xFFFF;
    // Looking down counts backwards from a full turn. An eye level with the focus gives 65536,
    // which the mask wraps to 0; one as high as it is far away has an elevation of 0.125 and gets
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
        // Blank and comment lines are counted too, so the numbers in error messages match the
        // source file.
        number++;
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        // Reading the previous line to its end leaves the stream in a failed state, which setting
        // a new string does not reset. Without the clear, every later read would fail.
        s.clear();
        s.str(line);
        if (s >> word)
            return true;
    }
    return false;
}

// Reads the source in one pass. d points to the open definition and is null between definitions;
// every word except "definition" needs one open. The first error is reported and ends the reading.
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
            // The pointer is taken afresh for each definition, because growing the vector may move
            // its elements.
            d = &defs.back();
            // The name has to be shorter than its field in the file, which leaves room for at
            // least one zero byte after it.
            if (!(s >> d->name) || d->name.size() >= CAMDEF_NAME_BYTES)
                return fail(path, number, "a definition needs a name of at most 63 characters");
            continue;
        }
        if (!d)
            return fail(path, number, "'" + word + "' outside a definition");
        // Appends numbers up to the first text that is not one. The list must not be empty and
        // must rise strictly, so "0 100 100" is refused.
        auto readList = [&](std::vector<int32_t> &v) {
            long x;
            while (s >> x)
                v.push_back((int32_t)x);
            for (size_t i = 1; i < v.size(); i++)
                if (v[i] <= v[i - 1])
                    return false;
            return !v.empty();
        };
        // The cells are allocated by the first line that needs them, with the size the lists have
        // at that moment. Rows and columns therefore have to come before the first side, follow or
        // cell line. Later calls keep the cells already filled.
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
                    // For "side" the number is the eye's world x, so the offset depends on the
                    // row. At breakpoint 300 the focus is at x -300, and a side of -2000 gives
                    // -1700; makeCell stores it mirrored as 1700. For "follow" the number is
                    // already the offset.
                    const double dx = word == "side" ? a - focusX : a;
                    // A later line overwrites what an earlier one set, so one side or follow line
                    // can fill the grid before cell lines replace single cells.
                    d->cells[r * d->columns.size() + c] = makeCell(d->rows[r], d->columns[c], dx, h, dz, fov, lag);
                    d->set[r * d->columns.size() + c] = true;
                }
        } else if (word == "cell") {
            size_t r, c;
            double dx, h, dz;
            int fov, lag;
            // The indices count from 0. The grid test stands before the range test, and the cell
            // below is addressed only when both have passed.
            if (!(s >> r >> c >> dx >> h >> dz >> fov >> lag) || !gridReady() || r >= d->rows.size() ||
                c >= d->columns.size())
                return fail(path, number, "cell needs a row and column of the grid and five numbers");
            d->cells[r * d->columns.size() + c] = makeCell(d->rows[r], d->columns[c], dx, h, dz, fov, lag);
            d->set[r * d->columns.size() + c] = true;
        } else if (word == "end") {
            if (!gridReady())
                return fail(path, number, "definition " + d->name + " has no grid");
            // Each cell must have been set by some line; otherwise a cell of zeros would go into
            // the file unnoticed.
            for (bool b : d->set)
                if (!b)
                    return fail(path, number, "definition " + d->name + " leaves cells unset");
            d = nullptr;
        } else {
            return fail(path, number, "unknown word '" + word + "'");
        }
    }
    // The file ended while a definition was still open, so it never passed the checks made at
    // "end".
    if (d)
        return fail(path, number, "definition " + d->name + " has no end");
    return true;
}

void put32(std::vector<uint8_t> &out, int32_t v)
{
    uint8_t b[4];
    bytes::putLE32(b, (uint32_t)v);
    out.insert(out.end(), b, b + 4);
}

// Writes the version and the number of definitions. For each one follow a fixed-size name, a
// viewpoint count of 0, the rows and the columns, each with its count in front, and the cells row
// by row.
std::vector<uint8_t> encodeDefinitions(const std::vector<Def> &defs)
{
    std::vector<uint8_t> out;
    put32(out, CAMFILE_VERSION);
    put32(out, (int32_t)defs.size());
    for (const Def &d : defs) {
        uint8_t name[CAMDEF_NAME_BYTES] = {};
        // The copy fits because readDefinitions refused longer names. The rest of the field stays
        // zero.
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

// Each move is 25 words: the eye's flight at 0, the target's at 9, the field of view at 18, the
// length at 23 and the roll at 24. What the source leaves out stays zero.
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
        // Takes a channel's values followed by duration, delay and flags, and demands the exact
        // count: 9 numbers for a position or target and 5 for the field of view.
        auto channel = [&](int first, size_t points) {
            if (v.size() != points + 3)
                return false;
            for (size_t i = 0; i < points; i++)
                m[first + i] = (int32_t)v[i];
            // Durations and delays are kept with 16 fraction bits: 30 ticks are stored as 1966080.
            // show shifts them back. The whole part reaches at most 32767.
            m[first + points] = (int32_t)(v[points] << 16);         // duration
            m[first + points + 1] = (int32_t)(v[points + 1] << 16); // delay
            m[first + points + 2] = (int32_t)v[points + 2];         // flags
            return true;
        };
        bool ok;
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

// Both sources are read and checked before anything is written, so an error in either one leaves
// the existing output files alone.
int build(const std::string &src, const std::string &out)
{
    std::vector<Def> defs;
    std::vector<std::vector<int32_t>> moves;
    if (!readDefinitions(src + "/default.txt", defs) || !readFlights(src + "/camkick.txt", moves))
        return 1;
    std::vector<uint8_t> cam = encodeDefinitions(defs);
    std::vector<uint8_t> kick;
    // The moves begin at byte 8, after their count and one zero word; show reads them from the
    // same place.
    put32(kick, (int32_t)moves.size());
    put32(kick, 0); // the loader's word for the moves
    for (const auto &m : moves)
        for (int32_t w : m)
            put32(kick, w);
    if (!TOOL_writeFile(out + "/default.cam", cam) || !TOOL_writeFile(out + "/camkick.dat", kick)) {
        std::fprintf(stderr, "mkcam: cannot write into %s\n", out.c_str());
        return 1;
    }
    std::printf("mkcam: %zu definitions, %zu flight moves\n", defs.size(), moves.size());
    return 0;
}

// Decides what the file is from its contents, not from its name: first as camera definitions, then
// as flights. A file that neither check accepts is refused with status 1.
int show(const std::string &path)
{
    std::vector<uint8_t> data;
    if (!TOOL_readFile(path, data)) {
        std::fprintf(stderr, "mkcam: %s cannot be read\n", path.c_str());
        return 1;
    }
    const int size = (int)data.size();
    // The first call has no room for results and only returns the number of definitions, or a
    // negative value when the data is refused. The second call fills a vector of that size.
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
                    // Offsets count from the start of the file, and cells lie row by row. With 5
                    // columns, row 2 and column 3 is cell 13.
                    const uint8_t *p = data.data() + d.gridOffset + ((size_t)r * d.columns + c) * CAMCELL_BYTES;
                    int32_t w[CAMCELL_WORDS];
                    for (int k = 0; k < CAMCELL_WORDS; k++)
                        w[k] = (int32_t)bytes::getLE32(p + 4 * k);
                    // The breakpoints are printed from the definition's row and column lists, not
                    // from the copies in words 0 and 2 of the cell.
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
            // The 8 skips the count and the word after it. The words are then printed by the
            // positions readFlights gave them.
            for (int k = 0; k < 25; k++)
                w[k] = (int32_t)bytes::getLE32(data.data() + 8 + m * CAMFLIGHT_MOVE_BYTES + 4 * k);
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

// A command counts only with its exact number of arguments; anything else prints the usage on
// stderr and returns 2. A run that fails while working returns 1.
int main(int argc, char **argv)
{
    const std::string a = argc > 1 ? argv[1] : "";
    if (a == "--help" || a == "-h") {
        usage(stdout);
        return 0;
    }
    if (a == "build" && argc == 4)
        return build(argv[2], argv[3]);
    if (a == "--show" && argc == 3)
        return show(argv[2]);
    usage(stderr);
    return 2;
}
