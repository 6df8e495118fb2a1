// mkscene: compiles the text cut-scenes of datasrc/scenes into the match's
// scene archive, prints a scene back as text, and plays a scene in a quick
// match as the presentation director would.
#include "cmn/big.h"
#include "cmn/bytes.h"
#include "match/ai.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/cutscene.h"
#include "presentation/camera.h"
#include "shell/event.h"
#include "shell/matchrun.h"
#include "shell/session.h"
#include "tools/common/toolfile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The stream is chosen by the caller: main sends the text to stdout when help was asked for and to
// stderr when the command line was wrong, so redirected output is not mixed with an error.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkscene build DIR OUT [--bank BANK]\n"
                 "       mkscene show ARCHIVE [MEMBER]\n"
                 "       mkscene play ARCHIVE --kind K [--seed N] [--game DIR]\n"
                 "\n"
                 "build  compiles every DIR/*.txt into a scene member NAME.scn of the archive\n"
                 "       OUT (the match's \"aiscript.viv\"); with --bank, every motion name of a\n"
                 "       scene's anim list must be a clip of that motion bank\n"
                 "show   prints the scenes of an archive (or one member) back as text, in the\n"
                 "       form build reads\n"
                 "play   sets up a quick match from the game's database, files the archive's\n"
                 "       scenes and plays one scene of request kind K (a play state such as 12\n"
                 "       a period start, 13 a goal, 10 a booking, 14 a period end, or -6, -7,\n"
                 "       -8) as the director does: request, update until it is set up, start it,\n"
                 "       advance one tick a step until it stops, update; prints the type,\n"
                 "       variant, side A and cast, every event in key order with the camera's\n"
                 "       command and mode bits after each camera event, and the ticks of the\n"
                 "       first key, the ending and the end\n"
                 "\n"
                 "Scene text (one item a line, # starts a comment):\n"
                 "  type T | variant V | mask M | version N | last-key K | side-rule R | music NAME\n"
                 "  anim MOTION [mirror]           the anim list, numbered from 0\n"
                 "  option stadium S C [STADIUM..] option star INDEX... | option scale V\n"
                 "  figures                        the figure stream follows\n"
                 "  camera                         a camera stream follows (one or more)\n"
                 "  key N                          a key block; its events follow, one a line\n"
                 "  EVENT OPERAND...               an event by name (figure events start with\n"
                 "                                 side and slot; side -1 the referee)\n"
                 "  path DURATION                  a camera path; its points follow:\n"
                 "  point X0..X3 Y0..Y3 Z0..Z3 START LENGTH   cubic coefficients a b c d\n");
}

// Ends the process with exit code 1, so callers carry on without testing for an error. Nothing has
// to be undone, because build writes its output file only after every scene has passed.
[[noreturn]] void fail(const std::string &where, const std::string &what)
{
    std::fprintf(stderr, "mkscene: %s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

// ---- compiling ----

struct Block {
    // The first frame or time value of the block; parseScene makes it rise strictly from one block
    // to the next.
    int key = 0;
    int count = 0;
    // The events already encoded, padding included. The padding depends on where the block sits in
    // its stream, so these bytes may not be moved to another position or have earlier blocks grow
    // in front of them.
    std::vector<uint8_t> bytes;
};
struct Stream {
    std::vector<Block> blocks;
};
struct PathPoint {
    // Four cubic coefficients for X, then four for Y, then four for Z, in the order the point line
    // gives them and compile writes them.
    float coef[12];
    float start, length;
};
struct Path {
    float duration;
    std::vector<PathPoint> points;
};
// The parsed form of one text file, filled by parseScene and turned into bytes by compile. The
// value -1 in type, mask and lastKey means the text has not given it: a missing type or last-key
// is refused, while a missing mask is derived from the variant.
struct Scene {
    int type = -1, variant = 0, version = CUTSCENE_MIN_VERSION, sideRule = 0;
    long mask = -1;
    int lastKey = -1;
    std::string music;
    // The motion name with its flag word, which is 0x8000 for a mirrored motion and 0 otherwise.
    // The position in the list is the number of the anim, so the order of the text must be kept.
    std::vector<std::pair<std::string, uint32_t>> anims;
    // The option records one after another, each a kind byte and its values. The block header and
    // the end option are added by compile.
    std::vector<uint8_t> options;
    int optionCount = 0;
    Stream figures;
    std::vector<Stream> cameras;
    std::vector<Path> paths;
};

// Low byte first, and bits above the sixteenth are dropped, so negative values come out in two's
// complement: -2 becomes FE FF.
void put16(std::vector<uint8_t> &v, uint32_t x)
{
    v.push_back((uint8_t)x);
    v.push_back((uint8_t)(x >> 8));
}
// The low half goes first, which makes the whole value little-endian: 0x12345678 becomes 78 56 34
// 12.
void put32(std::vector<uint8_t> &v, uint32_t x)
{
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}
// Copies the bit pattern of the float instead of converting its value, so 1.0 becomes 00 00 80 3F.
// The memcpy avoids reading a float through an integer pointer, which the language does not allow.
void putFloat(std::vector<uint8_t> &v, float f)
{
    uint32_t x;
    std::memcpy(&x, &f, 4);
    put32(v, x);
}

// Reads a whole word as an integer from low to high, both included, and fails on anything else.
long number(const std::string &where, const std::string &t, long low, long high)
{
    char *end = nullptr;
    errno = 0;
    // Base 0 lets the text use hexadecimal, which showScene relies on for the mask. It also makes
    // a leading zero octal, so 010 reads as 8.
    const long v = std::strtol(t.c_str(), &end, 0);
    // The test on the end pointer refuses trailing letters such as 12x, and errno catches values
    // too large for a long, which strtol would otherwise clamp silently.
    if (t.empty() || *end || errno || v < low || v > high)
        fail(where, "'" + t + "' is not a number from " + std::to_string(low) + " to " + std::to_string(high));
    return v;
}

double decimal(const std::string &where, const std::string &t)
{
    char *end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // strtod also accepts words such as inf and nan and returns infinity on overflow; the isfinite
    // test keeps all of these out of the scene.
    if (t.empty() || *end || !std::isfinite(v))
        fail(where, "'" + t + "' is not a number");
    return v;
}

// Converts a decimal to 16.16 fixed point, rounded to the nearest 1/65536. 1.5 gives 0x00018000
// and -0.5 gives 0xFFFF8000; the range check keeps the whole part within a signed 16-bit value.
uint32_t fixedOf(const std::string &where, const std::string &t)
{
    const double v = decimal(where, t);
    if (v < -32768.0 || v >= 32768.0)
        fail(where, "'" + t + "' is out of range");
    return (uint32_t)(int32_t)std::llround(v * 65536.0);
}

// The two halves are in the opposite order to put32. For 1.5, that is 0x00018000, the bytes are 01
// 00 00 80, where put32 would give 00 80 01 00. The reader in eventText expects this order.
void putFixed(std::vector<uint8_t> &v, uint32_t x)
{
    put16(v, x >> 16); // whole part first
    put16(v, x & 0xFFFF);
}

// One event: the code and its operands from the words of a line, at
// position pos of its stream (for the aligning).
void encodeEvent(const CutSceneEventFormat &f, int code, const std::vector<std::string> &w, size_t pos,
                 std::vector<uint8_t> &out, const std::string &where)
{
    // Word 0 is the event's name, so operands start at 1. The index moves only through next and
    // the loop of operand e, and the final comparison with the word count finds leftovers.
    size_t k = 1;
    auto next = [&]() -> const std::string & {
        if (k >= w.size())
            fail(where, std::string(f.name) + ": too few operands");
        return w[k++];
    };
    // The caller passes the block's own byte vector, which may already hold events, so the size of
    // this event is measured from here.
    const size_t start = out.size();
    // The code comes from the caller and not from the format, because one format entry can serve a
    // code other than its own.
    put16(out, (uint32_t)code);
    for (const char *c = f.operands; *c; c++) {
        // Position of the next byte in the stream, not in the block or the output vector.
        // Alignment is counted from the start of the stream, and eventText does the same when it
        // reads.
        const size_t here = pos + (out.size() - start);
        switch (*c) {
        case 'c':
            out.push_back((uint8_t)number(where, next(), -128, 127));
            break;
        case 'C':
            out.push_back((uint8_t)number(where, next(), 0, 255));
            break;
        // A padding byte takes no word from the line, and eventText skips it without printing it,
        // so it does not show up in the text form.
        case 'p':
            out.push_back(0);
            break;
        case 'h':
            put16(out, (uint32_t)number(where, next(), -32768, 32767));
            break;
        case 'H':
            put16(out, (uint32_t)number(where, next(), 0, 65535));
            break;
        case 'i':
            put32(out, (uint32_t)number(where, next(), INT32_MIN, INT32_MAX));
            break;
        case 'I':
            put32(out, (uint32_t)number(where, next(), 0, UINT32_MAX));
            break;
        case 'x':
            putFixed(out, fixedOf(where, next()));
            break;
        // Two zero bytes bring a position that leaves 2 when divided by 4 up to the next multiple
        // of 4. Position 6 gets them and becomes 8; position 8 gets none.
        case 'a':
            if (here & 3)
                put16(out, 0);
            break;
        case 'r':
            for (int i = 0; i < 5; i++) {
                const std::string &t = next();
                // The word current stands for the value 0x80000000. It is accepted in each of the
                // five places, while eventText prints it only in the first and writes -2147483648
                // elsewhere, which encodes to the same bytes.
                put32(out, t == "current" ? 0x8000000u : (uint32_t)number(where, t, INT32_MIN, INT32_MAX));
            }
            break;
        case 'e': {
            const std::string &name = next();
            // The name field is 16 bytes, so a limit of 15 leaves at least one zero at the end.
            if (name.size() > 15)
                fail(where, "an effect name has at most 15 letters");
            for (size_t i = 0; i < 16; i++)
                out.push_back(i < name.size() ? (uint8_t)name[i] : 0);
            std::vector<uint32_t> values;
            // Takes every word left on the line, so this operand has to be the last one in a
            // format. The number of values goes in front of them: two values make 16 bytes of
            // name, 8 of count and zero word, and 8 of values, 32 in all.
            while (k < w.size())
                values.push_back((uint32_t)number(where, w[k++], INT32_MIN, INT32_MAX));
            put32(out, (uint32_t)values.size());
            put32(out, 0);
            for (uint32_t v : values)
                put32(out, v);
            break;
        }
        case 't': {
            const uint32_t flags = (uint32_t)number(where, next(), 0, 65535);
            put16(out, flags);
            // Flags of 0, or with bit 0x400 set, stand alone in 2 bytes. Otherwise a 16-bit value
            // and three fixed-point numbers follow, 16 bytes together with the flags. eventText
            // applies the same test, and the two must stay alike or every later event is misread.
            if (flags != 0 && !(flags & 0x400)) {
                put16(out, (uint32_t)number(where, next(), 0, 65535));
                for (int i = 0; i < 3; i++)
                    putFixed(out, fixedOf(where, next()));
            }
            break;
        }
        }
    }
    // Surplus words are an error and not ignored, so a mistyped line cannot quietly lose an
    // operand.
    if (k != w.size())
        fail(where, std::string(f.name) + ": too many operands");
}

// Bytes of a stream: its key blocks, positions counted from `origin`.
std::vector<uint8_t> streamBytes(const Stream &s, size_t origin)
{
    std::vector<uint8_t> out;
    // Each block becomes a 4-byte header, key and event count, followed by its events. parseScene
    // counts the same 4 bytes when it works out positions, so a change of the header size must be
    // made in both places.
    for (const Block &b : s.blocks) {
        put16(out, (uint32_t)b.key);
        put16(out, (uint32_t)b.count);
        out.insert(out.end(), b.bytes.begin(), b.bytes.end());
    }
    (void)origin;
    return out;
}

// Reads the text line by line and keeps the open stream, block and path as its state; a line
// belongs to whichever of them was opened last. The first error ends the program with the file and
// line number.
Scene parseScene(const std::string &path, const std::string &text)
{
    Scene sc;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    // These pointers refer to elements inside vectors of the scene, and adding an element can move
    // the others. Each branch that adds a stream, block or path therefore sets the matching
    // pointer again and clears those that no longer apply.
    Stream *stream = nullptr;
    bool camera = false;
    Block *block = nullptr;
    size_t blockStart = 0; // the stream position of the block's first event
    Path *pathNow = nullptr;
    std::set<std::string> seen;
    while (std::getline(in, line)) {
        n++;
        const std::string where = path + ":" + std::to_string(n);
        // The comment is cut off before the line is split, so a # also ends a line in the middle
        // of a word, and no name can contain one.
        const size_t hash = line.find('#');
        if (hash != std::string::npos)
            line.resize(hash);
        std::istringstream ls(line);
        std::vector<std::string> w;
        for (std::string t; ls >> t;)
            w.push_back(t);
        if (w.empty())
            continue;
        const std::string &word = w[0];
        auto one = [&](long low, long high) {
            if (w.size() != 2)
                fail(where, word + " takes one value");
            return number(where, w[1], low, high);
        };
        // The words of the format are tested before event names, so an event with the same name as
        // one of them could not be reached. Scene values may stand anywhere in the text; if one is
        // repeated, the last wins.
        if (word == "type") {
            sc.type = (int)one(0, CUTSCENE_TYPES - 1);
        } else if (word == "variant") {
            sc.variant = (int)one(0, CUTSCENE_VARIANTS - 1);
        } else if (word == "mask") {
            sc.mask = one(0, UINT32_MAX);
        } else if (word == "version") {
            sc.version = (int)one(0, 255);
        } else if (word == "last-key") {
            sc.lastKey = (int)one(1, 65535);
        } else if (word == "side-rule") {
            sc.sideRule = (int)one(0, 255);
        } else if (word == "music") {
            if (w.size() != 2 || w[1].size() > 8)
                fail(where, "music NAME (at most 8 letters)");
            sc.music = w[1];
        } else if (word == "anim") {
            // A name of 12 letters fills its field in the anim record with no closing zero, and
            // showScene reads it with that limit.
            if (w.size() < 2 || w.size() > 3 || w[1].size() > 12 || (w.size() == 3 && w[2] != "mirror"))
                fail(where, "anim MOTION [mirror] (a name of at most 12 letters)");
            if ((int)sc.anims.size() >= CUTSCENE_MAX_ANIMS)
                fail(where, "too many anims");
            sc.anims.emplace_back(w[1], w.size() == 3 ? 0x8000u : 0u);
        } else if (word == "option") {
            if (w.size() < 2)
                fail(where, "option stadium|star|scale ...");
            if (w[1] == "stadium") {
                if (w.size() < 4)
                    fail(where, "option stadium STREAM CONDITION [STADIUM...]");
                sc.options.push_back(1);
                sc.options.push_back((uint8_t)number(where, w[2], 0, 127));
                const long c = number(where, w[3], -128, 127);
                sc.options.push_back((uint8_t)c);
                // The condition decides how many stadium numbers follow: one for -3, as many as
                // its value from 1 up, none for the rest. The line option stadium 0 2 5 9 has
                // condition 2 and two stadiums, and gives the bytes 1 0 2 5 9.
                const size_t extra = c == -3 ? 1 : c >= 1 ? (size_t)c : 0;
                if (w.size() != 4 + extra)
                    fail(where, "option stadium: the condition needs " + std::to_string(extra) + " stadiums");
                for (size_t i = 4; i < w.size(); i++)
                    sc.options.push_back((uint8_t)number(where, w[i], 0, 255));
            } else if (w[1] == "star") {
                sc.options.push_back(2);
                // The number of indexes is stored in front of them, so a reader knows where the
                // next option begins.
                sc.options.push_back((uint8_t)(w.size() - 2));
                for (size_t i = 2; i < w.size(); i++)
                    sc.options.push_back((uint8_t)number(where, w[i], 0, CUTSCENE_FIGURE_BYTES - 1));
            } else if (w[1] == "scale") {
                if (w.size() != 3)
                    fail(where, "option scale VALUE");
                sc.options.push_back(3);
                sc.options.push_back((uint8_t)number(where, w[2], -128, 127));
            } else {
                fail(where, "unknown option '" + w[1] + "'");
            }
            // Counted here because the records differ in length and the block header needs their
            // number.
            sc.optionCount++;
        } else if (word == "figures" || word == "camera") {
            if (word == "figures") {
                if (seen.count("figures"))
                    fail(where, "one figure stream a scene");
                // The text may open any number of camera streams, but the figure stream just once,
                // since a scene has a single place for it. The set remembers that the word has
                // been used even when no key followed.
                seen.insert("figures");
                stream = &sc.figures;
            } else {
                sc.cameras.emplace_back();
                stream = &sc.cameras.back();
            }
            camera = word == "camera";
            // Closing the block makes an event line before the first key of the new stream an
            // error, instead of adding it to the last block of the stream before.
            block = nullptr;
            pathNow = nullptr;
        } else if (word == "key") {
            if (!stream)
                fail(where, "a key outside a stream");
            const int key = (int)one(0, 65535);
            // Strictly rising, so two blocks with the same key are refused as well; events of one
            // key must share one block.
            if (!stream->blocks.empty() && key <= stream->blocks.back().key)
                fail(where, "keys must rise through a stream");
            // A camera stream begins with its own 16-bit length, written by compile, so its first
            // block starts at 2 and a figure stream's at 0. With the 4-byte header, the first
            // event stands at 6 in a camera stream and at 4 in a figure stream.
            size_t pos = camera ? 2 : 0;
            for (const Block &b : stream->blocks)
                pos += 4 + b.bytes.size();
            Block fresh;
            fresh.key = key;
            stream->blocks.push_back(fresh);
            block = &stream->blocks.back();
            blockStart = pos + 4;
        } else if (word == "path") {
            if (w.size() != 2)
                fail(where, "path DURATION");
            sc.paths.push_back(Path{(float)decimal(where, w[1]), {}});
            pathNow = &sc.paths.back();
            // A path ends the open stream, so a key after it needs a new camera or figures line
            // first.
            stream = nullptr;
            block = nullptr;
        } else if (word == "point") {
            // Fifteen words: the word point, twelve coefficients, the start and the length.
            if (!pathNow || w.size() != 15)
                fail(where, "point takes twelve coefficients, a start and a length, inside a path");
            PathPoint p{};
            for (int i = 0; i < 12; i++)
                p.coef[i] = (float)decimal(where, w[1 + i]);
            p.start = (float)decimal(where, w[13]);
            p.length = (float)decimal(where, w[14]);
            pathNow->points.push_back(p);
        } else {
            // Any other word is taken as an event of the open block. Without an open block it
            // cannot be one, hence the different message.
            if (!block)
                fail(where, "unknown line '" + word + "'");
            const CutSceneEventFormat *f = CUTSCENE_findEventByName(word.c_str(), camera ? 1 : 0);
            int code = f ? f->code : -1;
            if (!f && word.rfind("code-", 0) == 0) {
                // A raw code: figure codes 0..99 do nothing, as does any camera
                // code without an entry.
                code = (int)number(where, word.substr(5), 0, 65535);
                f = CUTSCENE_findEvent(code, camera ? 1 : 0);
                // An empty operand list makes encodeEvent write the 2-byte code alone and refuse
                // any further words. The 0 in this entry is never written, since the code is
                // passed separately.
                static const CutSceneEventFormat bare{0, "code", ""};
                if (!f && camera)
                    f = &bare;
            }
            if (!f)
                fail(where, "unknown " + std::string(camera ? "camera" : "figure") + " event '" + word + "'");
            if (camera && block->count >= 255)
                fail(where, "a camera key block holds at most 255 events");
            // Earlier blocks give blockStart and earlier events of this block give the size, which
            // together make the stream position that alignment needs.
            encodeEvent(*f, code, w, blockStart + block->bytes.size(), block->bytes, where);
            block->count++;
        }
    }
    // Checked at the end because these values may come on any line. A scene without figures is
    // accepted; a camera stream is required.
    if (sc.type < 0)
        fail(path, "no type");
    if (sc.lastKey < 0)
        fail(path, "no last-key");
    if (sc.cameras.empty())
        fail(path, "no camera stream");
    return sc;
}

// Lays the scene out in the order header, anim list, one word per camera stream, figure stream,
// options, camera streams, path headers, path data. Sizes that are known only once a part is built
// are written back into the header or block start.
std::vector<uint8_t> compile(const Scene &sc)
{
    std::vector<uint8_t> out(CUTSCENE_HEADER_BYTES, 0);
    bytes::putLE16(&out[CSH_TYPE], (uint16_t)sc.type);
    bytes::putLE16(&out[CSH_VARIANT], (uint16_t)sc.variant);
    // Without a mask line, the scene covers just its own variant: variant 3 gives 0x8.
    bytes::putLE32(&out[CSH_MASK], sc.mask >= 0 ? (uint32_t)sc.mask : 1u << sc.variant);
    out[CSH_VERSION] = (uint8_t)sc.version;
    bytes::putLE32(&out[CSH_PATHS], (uint32_t)sc.paths.size());
    bytes::putLE32(&out[CSH_LAST_KEY], (uint32_t)sc.lastKey);
    bytes::putLE16(&out[CSH_ANIMS], (uint16_t)sc.anims.size());
    bytes::putLE16(&out[CSH_STREAMS], (uint16_t)sc.cameras.size());
    out[CSH_SIDE_RULE] = (uint8_t)sc.sideRule;
    // The parser limits the name to 8 letters, which is what keeps this copy inside its field. The
    // header was filled with zeros, so a shorter name ends in zeros.
    std::memcpy(&out[CSH_MUSIC], sc.music.data(), sc.music.size());
    // Each record has 20 bytes: a zero word, the flag word and 12 bytes of name. showScene reads
    // the flags at 4 and the name at 8.
    for (const auto &a : sc.anims) {
        put32(out, 0);
        put32(out, a.second);
        for (size_t i = 0; i < 12; i++)
            out.push_back(i < a.first.size() ? (uint8_t)a.first[i] : 0);
    }
    for (size_t i = 0; i < sc.cameras.size(); i++)
        put32(out, 0);
    const size_t dataStart = out.size();
    std::vector<uint8_t> fig = streamBytes(sc.figures, 0);
    out.insert(out.end(), fig.begin(), fig.end());
    if (fig.size() > 65535)
        fail("scene", "the figure stream is too long");
    // The options follow the figure stream directly, so its length is also their offset from its
    // start. The field has 16 bits, which is the reason for the limit above.
    bytes::putLE16(&out[CSH_OPTIONS], (uint16_t)fig.size());
    std::vector<uint8_t> opt;
    // The size is not known yet, so its place is held by a zero and filled in once the block is
    // complete.
    put16(opt, 0);
    // One more than the options of the text, for the end option that is added below.
    put16(opt, (uint32_t)(sc.optionCount + 1));
    opt.insert(opt.end(), sc.options.begin(), sc.options.end());
    opt.push_back(4);
    // Keeps the block at an even length, and the padding counts in its size. A scene without
    // options gives 06 00 01 00 04 00: size 6, one option, the end option and the padding byte.
    if (opt.size() & 1)
        opt.push_back(0);
    bytes::putLE16(opt.data(), (uint16_t)opt.size());
    out.insert(out.end(), opt.begin(), opt.end());
    for (const Stream &s : sc.cameras) {
        std::vector<uint8_t> body = streamBytes(s, 2);
        if (body.size() + 2 > 65535)
            fail("scene", "a camera stream is too long");
        // The stored length includes its own two bytes. showScene passes it on as the end position
        // of a stream that it starts reading at 2.
        put16(out, (uint32_t)(body.size() + 2));
        out.insert(out.end(), body.begin(), body.end());
    }
    (void)dataStart;
    // The headers of all paths come first and their data afterwards, so the two loops must go
    // through the paths in the same order. A header holds the number of points and the duration as
    // a float; the rest stays zero.
    for (const Path &p : sc.paths) {
        std::vector<uint8_t> h(CUTSCENE_PATH_BYTES, 0);
        bytes::putLE32(&h[0], (uint32_t)p.points.size());
        float d = p.duration;
        uint32_t x;
        std::memcpy(&x, &d, 4);
        bytes::putLE32(&h[4], x);
        out.insert(out.end(), h.begin(), h.end());
    }
    for (const Path &p : sc.paths) {
        // A table of start times in 16.16 fixed point, closed by the duration, so a path of n
        // points has n + 1 entries. Starts 0 and 30 with duration 50 give 0, 0x1E0000 and
        // 0x320000.
        for (const PathPoint &pt : p.points)
            put32(out, (uint32_t)std::lround(pt.start * 65536.0f));
        put32(out, (uint32_t)std::lround(p.duration * 65536.0f));
        for (const PathPoint &pt : p.points) {
            std::vector<uint8_t> rec;
            for (float c : pt.coef)
                putFloat(rec, c);
            putFloat(rec, pt.start);
            putFloat(rec, pt.length);
            // The fourteen floats take 56 bytes and zeros fill the record up to its fixed size, by
            // which showScene steps from point to point.
            rec.resize(CUTSCENE_POINT_BYTES, 0);
            out.insert(out.end(), rec.begin(), rec.end());
        }
    }
    return out;
}

// Builds the whole archive in memory: a 16-byte header, the directory, then the members' data
// without gaps, in the order given. The numbers are big-endian, unlike those inside a scene.
std::vector<uint8_t> writeArchive(const std::vector<std::pair<std::string, std::vector<uint8_t>>> &members)
{
    size_t dir = 16;
    // A directory entry is a 4-byte offset, a 4-byte size and the name with its closing zero, 9
    // bytes plus the letters. A single member goal.scn takes 17 bytes, so its data starts at 33.
    for (const auto &m : members)
        dir += 9 + m.first.size();
    size_t total = dir;
    for (const auto &m : members)
        total += m.second.size();
    std::vector<uint8_t> img(total);
    std::memcpy(img.data(), "BIGF", 4);
    bytes::putBE32(img.data() + 4, (uint32_t)total);
    bytes::putBE32(img.data() + 8, (uint32_t)members.size());
    bytes::putBE32(img.data() + 12, (uint32_t)dir);
    uint8_t *p = img.data() + 16;
    size_t offset = dir;
    for (const auto &m : members) {
        bytes::putBE32(p, (uint32_t)offset);
        bytes::putBE32(p + 4, (uint32_t)m.second.size());
        // The extra byte copies the closing zero, which is the only thing that separates a name
        // from the next entry.
        std::memcpy(p + 8, m.first.c_str(), m.first.size() + 1);
        p += 9 + m.first.size();
        std::memcpy(img.data() + offset, m.second.data(), m.second.size());
        offset += m.second.size();
    }
    return img;
}

std::string lower(std::string s)
{
    // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
    // char can hold for letters outside ASCII.
    for (char &c : s)
        c = (char)std::tolower((unsigned char)c);
    return s;
}

// Compiles each text file, checks it and collects the result, then writes the archive in one go.
// Any failure ends the program before the write, so an existing archive is left as it was.
int build(int argc, char **argv)
{
    if (argc < 4)
        fail("build", "DIR and OUT are needed");
    const std::string dir = argv[2], out = argv[3];
    std::set<std::string> clips;
    bool checkClips = false;
    for (int i = 4; i < argc; i++) {
        if (std::strcmp(argv[i], "--bank") == 0 && i + 1 < argc) {
            std::vector<uint8_t> bank;
            if (!TOOL_readFile(argv[++i], bank))
                fail(argv[i], "cannot read the motion bank");
            BIG_walk walk;
            BIG_member m;
            if (!BIG_walkbegin(&walk, bank.data(), bank.size()))
                fail(argv[i], "not a motion bank");
            // Clip names are stored in lower case and looked up in lower case, so the spelling in
            // a scene need not match that of the bank.
            while (BIG_walknext(&walk, &m))
                clips.insert(lower(m.name));
            checkClips = true;
        } else {
            fail("build", std::string("unknown option ") + argv[i]);
        }
    }
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            const std::string n = e->d_name;
            // The length test leaves out a file called just .txt, which would give a member
            // without a name.
            if (n.size() > 4 && n.substr(n.size() - 4) == ".txt")
                names.push_back(n);
        }
        closedir(d);
    } else {
        fail(dir, "cannot read the folder");
    }
    // readdir returns names in no fixed order. Sorting makes the same sources give the same
    // archive on every machine.
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::string, std::vector<uint8_t>>> members;
    for (const std::string &n : names) {
        const std::string path = dir + "/" + n;
        std::vector<uint8_t> text;
        if (!TOOL_readFile(path, text))
            fail(path, "cannot read");
        const Scene sc = parseScene(path, std::string(text.begin(), text.end()));
        if (checkClips)
            for (const auto &a : sc.anims)
                if (!clips.count(lower(a.first)))
                    fail(path, "motion '" + a.first + "' is not in the match's motion bank");
        std::vector<uint8_t> bytes = compile(sc);
        // The match's own parser reads the finished bytes, so a scene it refuses is reported here
        // and not when the match loads it. No result structure is needed for that.
        const int r = CUTSCENE_parse(-1, bytes.data(), (uint32_t)bytes.size(), nullptr);
        if (r != CUTSCENE_FILED)
            fail(path, "the game would refuse the scene (" + std::to_string(r) + ")");
        // The ending .txt is replaced and the name put in lower case: Goal.txt becomes goal.scn.
        members.emplace_back(lower(n.substr(0, n.size() - 4)) + ".scn", std::move(bytes));
    }
    if (members.empty())
        fail(dir, "no scenes");
    if (!TOOL_writeFile(out, writeArchive(members)))
        fail(out, "cannot write");
    std::printf("mkscene: %zu scenes written to %s\n", members.size(), out.c_str());
    return 0;
}

// ---- showing ----

std::string fixedText(uint32_t v)
{
    char b[32];
    // Six decimals are enough to read the same value back: the rounding error is at most
    // 0.0000005, while half a step of 1/65536 is about 0.0000076.
    std::snprintf(b, sizeof b, "%.6f", (int32_t)v / 65536.0);
    std::string s = b;
    // Zeros are removed only as far as the point, which is always there, so 10.000000 becomes 10
    // and not 1. 1.500000 becomes 1.5.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string floatText(float f)
{
    char b[32];
    // Nine significant digits identify every float, so the path values survive a round trip
    // through text.
    std::snprintf(b, sizeof b, "%.9g", f);
    return b;
}

// One event as text; pos the stream position of its code.
std::string eventText(const uint8_t *origin, uint32_t pos, uint32_t end, int camera, uint32_t *bytesOut)
{
    // This function mirrors encodeEvent operand by operand; a change to the layout of one needs
    // the same change in the other.
    const int code = bytes::getLE16(origin + pos);
    const CutSceneEventFormat *f = CUTSCENE_findEvent(code, camera);
    const int n = CUTSCENE_eventBytes(origin, pos, end, camera);
    *bytesOut = n > 0 ? (uint32_t)n : 0;
    std::string s;
    // An entry can be found for a code other than its own. Printing its name would then make build
    // write the entry's code, so the raw code is printed, followed by the operands of that entry.
    if (!f || (f->code != code))
        s = "code-" + std::to_string(code);
    else
        s = f->name;
    // Without a format or a length no operands can be read. The length has already been passed
    // out, so the caller can still step over an event that has a size but no entry.
    if (!f || n <= 0)
        return s;
    // A position in the stream, past the 2-byte code, so that the alignment test below sees the
    // same value as encodeEvent did.
    uint32_t p = pos + 2;
    auto u16 = [&]() {
        const uint32_t v = bytes::getLE16(origin + p);
        p += 2;
        return v;
    };
    auto u32 = [&]() {
        const uint32_t v = bytes::getLE32(origin + p);
        p += 4;
        return v;
    };
    auto fixed = [&]() {
        // The whole part is read in a statement of its own because the two sides of an | may be
        // evaluated in either order, and both calls move the position.
        const uint32_t whole = u16();
        return (whole << 16) | u16();
    };
    for (const char *c = f->operands; *c; c++) {
        switch (*c) {
        case 'c':
            s += " " + std::to_string((int8_t)origin[p++]);
            break;
        case 'C':
            s += " " + std::to_string(origin[p++]);
            break;
        case 'p':
            p++;
            break;
        case 'h':
            s += " " + std::to_string((int16_t)u16());
            break;
        case 'H':
            s += " " + std::to_string(u16());
            break;
        case 'i':
            s += " " + std::to_string((int32_t)u32());
            break;
        case 'I':
            s += " " + std::to_string(u32());
            break;
        case 'x':
            s += " " + fixedText(fixed());
            break;
        case 'a':
            if (p & 3)
                p += 2;
            break;
        case 'r':
            for (int i = 0; i < 5; i++) {
                const uint32_t v = u32();
                s += i == 0 && v == 0x8000000u ? std::string(" current") : " " + std::to_string((int32_t)v);
            }
            break;
        case 'e': {
            // The search for the closing zero stops at 16 bytes, so a name that fills its field
            // does not run on into the count.
            s += " " + std::string((const char *)origin + p, strnlen((const char *)origin + p, 16));
            p += 16;
            const uint32_t count = u32();
            u32();
            for (uint32_t i = 0; i < count; i++)
                s += " " + std::to_string((int32_t)u32());
            break;
        }
        case 't': {
            const uint32_t flags = u16();
            s += " " + std::to_string(flags);
            if (flags != 0 && !(flags & 0x400)) {
                s += " " + std::to_string(u16());
                for (int i = 0; i < 3; i++)
                    s += " " + fixedText(fixed());
            }
            break;
        }
        }
    }
    return s;
}

void showStream(const uint8_t *origin, uint32_t pos, uint32_t end, int camera, std::string &out)
{
    // Goes on while a full 4-byte block header fits before the end.
    while (pos + 4 <= end) {
        const int key = bytes::getLE16(origin + pos), count = bytes::getLE16(origin + pos + 2);
        out += "key " + std::to_string(key) + "\n";
        pos += 4;
        for (int i = 0; i < count && pos + 2 <= end; i++) {
            uint32_t n = 0;
            out += "  " + eventText(origin, pos, end, camera, &n) + "\n";
            // A length of 0 means the start of the next event is unknown, so the rest of the
            // stream is left out after the event has been named.
            if (n == 0)
                return;
            pos += n;
        }
    }
}

// Writes the lines in the form parseScene reads. The caller must pass a file that CUTSCENE_parse
// has accepted, since the offsets are used as they stand.
std::string showScene(const CutSceneFile &f)
{
    std::string s;
    const uint8_t *p = f.base;
    s += "type " + std::to_string(f.type) + "\n";
    s += "variant " + std::to_string(f.variant) + "\n";
    char mask[16];
    std::snprintf(mask, sizeof mask, "0x%x", f.variantMask);
    s += std::string("mask ") + mask + "\n";
    s += "version " + std::to_string(p[CSH_VERSION]) + "\n";
    s += "last-key " + std::to_string(f.lastKey) + "\n";
    s += "side-rule " + std::to_string(f.sideRule) + "\n";
    if (f.music[0])
        s += std::string("music ") + f.music + "\n";
    for (int i = 0; i < f.animCount; i++) {
        const uint8_t *a = p + f.animList + (size_t)i * CUTSCENE_ANIM_BYTES;
        s += "anim " + std::string((const char *)a + 8, strnlen((const char *)a + 8, 12));
        s += (bytes::getLE32(a + 4) & 0x8000) ? " mirror\n" : "\n";
    }
    // Options, up to the end option.
    const uint8_t *o = p + f.optionBlock;
    const uint32_t osize = bytes::getLE16(o);
    // Skips the size and the count; the loop ends at the end option or at the size and does not
    // need the count.
    uint32_t q = 4;
    while (q < osize) {
        const int kind = (int8_t)o[q++];
        if (kind == 1) {
            const int st = (int8_t)o[q++], c = (int8_t)o[q++];
            s += "option stadium " + std::to_string(st) + " " + std::to_string(c);
            // The same rule for the number of stadiums as in parseScene; the two must agree or the
            // next option is read from the wrong byte.
            const int extra = c == -3 ? 1 : c >= 1 ? c : 0;
            for (int i = 0; i < extra; i++)
                s += " " + std::to_string(o[q++]);
            s += "\n";
        } else if (kind == 2) {
            const int k = (int8_t)o[q++];
            s += "option star";
            for (int i = 0; i < k; i++)
                s += " " + std::to_string(o[q++]);
            s += "\n";
        } else if (kind == 3) {
            s += "option scale " + std::to_string((int8_t)o[q++]) + "\n";
        } else {
            break;
        }
    }
    s += "figures\n";
    // Positions count from the start of the figure stream, and the option block that follows marks
    // its end.
    showStream(p + f.dataStart, 0, f.optionBlock - f.dataStart, 0, s);
    for (int i = 0; i < f.streamCount; i++) {
        uint32_t off = 0, size = 0;
        CUTSCENE_streamAt(&f, i, &off, &size);
        s += "camera\n";
        showStream(p + off, 2, size, 1, s);
    }
    for (uint32_t i = 0; i < f.pathCount; i++) {
        uint32_t h = 0, table = 0, points = 0;
        CUTSCENE_pathAt(&f, (int)i, &h, &table, &points);
        float d;
        uint32_t x = bytes::getLE32(p + h + 4);
        std::memcpy(&d, &x, 4);
        s += "path " + floatText(d) + "\n";
        // The table of start times is not shown: compile rebuilds it from the start in each point
        // and the duration.
        const uint32_t n = bytes::getLE32(p + h);
        for (uint32_t k = 0; k < n; k++) {
            const uint8_t *pt = p + points + (size_t)k * CUTSCENE_POINT_BYTES;
            s += "point";
            // Twelve coefficients, the start and the length lie one after another as floats, in
            // the same order as the words of a point line.
            for (int c = 0; c < 14; c++) {
                float v;
                x = bytes::getLE32(pt + 4 * c);
                std::memcpy(&v, &x, 4);
                s += " " + floatText(v);
            }
            s += "\n";
        }
    }
    return s;
}

bool loadArchive(const char *path, std::vector<uint8_t> &image)
{
    if (!TOOL_readFile(path, image)) {
        std::fprintf(stderr, "mkscene: cannot read %s: %s\n", path, TOOL_readError().c_str());
        return false;
    }
    BIG_walk walk;
    // The walk is begun here only to test that the file is an archive; the callers read the image
    // in their own way.
    if (!BIG_walkbegin(&walk, image.data(), image.size())) {
        std::fprintf(stderr, "mkscene: %s is not an archive\n", path);
        return false;
    }
    return true;
}

int show(int argc, char **argv)
{
    if (argc < 3)
        fail("show", "ARCHIVE is needed");
    std::vector<uint8_t> image;
    if (!loadArchive(argv[2], image))
        return 1;
    BIG_walk walk;
    BIG_member m;
    BIG_walkbegin(&walk, image.data(), image.size());
    int shown = 0, bad = 0;
    while (BIG_walknext(&walk, &m)) {
        // Member names are compared without regard to case, as build writes them in lower case.
        if (argc > 3 && strcasecmp(m.name, argv[3]) != 0)
            continue;
        CutSceneFile f{};
        const int r = CUTSCENE_parse(-1, m.data, m.size, &f);
        // The name is printed as a comment, so the text of a single scene can be given to build
        // unchanged.
        std::printf("# %s\n", m.name);
        if (r != CUTSCENE_FILED) {
            std::printf("# refused (%d)\n", r);
            bad++;
            continue;
        }
        std::printf("%s", showScene(f).c_str());
        shown++;
    }
    if (shown == 0 && bad == 0) {
        std::fprintf(stderr, "mkscene: no such member\n");
        return 1;
    }
    // One refused scene makes the exit code 1 even when others were shown, so a script can notice
    // it.
    return bad ? 1 : 0;
}

// ---- playing ----

struct Play {
    int kind = 13;
    std::vector<uint8_t> archive;
    uint64_t tick = 0;
    bool done = false;
    int result = 0;
} play;

void printBits(int camera)
{
    if (!camera)
        return;
    // Read at the moment of the event, so each camera line is followed by the camera's bits as
    // they stand then.
    const ScriptCamera *c = CAMERA_getCutChannel();
    std::printf("        camera command 0x%06x mode 0x%06x\n", c->request, c->mode);
}

void onEvent(int stream, int key, int code, uint32_t pos)
{
    const CutSceneFile *f = nullptr;
    CutSceneInfo info;
    CUTSCENE_getInfo(&info);
    f = info.scene;
    // The number is the fallback text; it is replaced when the scene and the position of its
    // stream can be found.
    std::string text = "code-" + std::to_string(code);
    if (f) {
        uint32_t n = 0;
        // Stream 0 is the figure stream, and its positions count from the data start. For the
        // others the camera stream in play is looked up, as a scene can have several.
        if (stream == 0) {
            text = eventText(f->base + f->dataStart, pos, f->optionBlock - f->dataStart, 0, &n);
        } else {
            uint32_t off = 0, size = 0;
            if (CUTSCENE_streamAt(f, info.stream, &off, &size))
                text = eventText(f->base + off, pos, size, 1, &n);
        }
    }
    std::printf("  tick %4llu key %3d %-7s %s\n", (unsigned long long)play.tick, key, stream ? "camera" : "figures",
                text.c_str());
    printBits(stream);
}

void onMark(int id, const void *)
{
    // Subscribed for three events only, so whatever is neither the first key nor the ending is the
    // end.
    const char *what = id == EVENT_CUTSCENE_FIRST_KEY ? "first key" : id == EVENT_CUTSCENE_ENDING ? "ending" : "end";
    std::printf("  tick %4llu %s\n", (unsigned long long)play.tick, what);
}

// The match is not needed past the scene: the director did not ask for
// it, and the rest of the match is no part of what play shows.
[[noreturn]] void leave()
{
    // _Exit runs no destructors or exit handlers and need not flush the output buffers, so without
    // these calls printed lines could be lost when the output goes to a file or pipe.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(play.result);
}

// Runs as a hook of the match and never returns: every way through it ends in leave.
void begin()
{
    // Scenes already filed are removed first, so the request can choose only from the archive
    // under test.
    SESSION_unregisterCutScenes();
    SESSION_registerCutSceneArchive(play.archive.data(), play.archive.size());
    std::printf("scenes filed: %d\n", SESSION_getCutSceneCount());
    // The subscriptions come before the request and the start, so no mark of the scene can be
    // missed.
    EVENT_subscribe(EVENT_CUTSCENE_FIRST_KEY, 0, onMark);
    EVENT_subscribe(EVENT_CUTSCENE_ENDING, 0, onMark);
    EVENT_subscribe(EVENT_CUTSCENE_END, 0, onMark);
    const int type = CUTSCENE_request(play.kind, 1, 2);
    if (type < 0) {
        std::printf("kind %d: no scene\n", play.kind);
        CUTSCENE_update();
        play.result = 1;
        leave();
    }
    // Setting up may take several updates. The loop ends when the scene is ready, when the
    // director falls back to idle, or after 300 updates, so a scene that never gets ready cannot
    // hang the tool.
    for (int i = 0; i < 300 && CUTSCENE_getState() != CUTSCENE_STATE_READY && CUTSCENE_getState() != CUTSCENE_STATE_IDLE;
         i++)
        CUTSCENE_update();
    CutSceneInfo info;
    CUTSCENE_getInfo(&info);
    if (CUTSCENE_getState() != CUTSCENE_STATE_READY) {
        std::printf("kind %d: type %d, the scene could not be set up\n", play.kind, type);
        play.result = 1;
        leave();
    }
    std::printf("kind %d: type %d variant %d, side A %d, camera stream %d, keys %d, signs x %d z %d, anchor (%d, %d, "
                "%d)\n",
                play.kind, info.type, info.variant, info.sideA, info.stream, info.lastKey, info.xSign, info.zSign,
                info.anchor[0], info.anchor[1], info.anchor[2]);
    std::printf("cast:");
    // The bar sets the first eleven entries of the cast apart from the rest.
    for (int i = 0; i < CUTSCENE_CAST; i++)
        std::printf("%s%d", i == 11 ? " |" : " ", info.cast[i]);
    std::printf("\n");
    // Set before the state changes to playing, so the events of the very first step are printed
    // too.
    CUTSCENE_setEventHook(onEvent);
    CUTSCENE_setState(CUTSCENE_STATE_PLAYING);
    while (CUTSCENE_getState() == CUTSCENE_STATE_PLAYING && play.tick < 100000) {
        // Counted before the step, so events of the first step are shown at tick 1. The limit of
        // 100000 ends a scene that does not stop by itself.
        play.tick++;
        // 0x10000 is 1.0 in 16.16 fixed point, one whole tick.
        CUTSCENE_advance(0x10000);
        CUTSCENE_stepBall();
    }
    CUTSCENE_update();
    CUTSCENE_setEventHook(nullptr);
    std::printf("state %d after %llu ticks\n", CUTSCENE_getState(), (unsigned long long)play.tick);
    play.done = true;
    leave();
}

int runPlay(int argc, char **argv)
{
    if (argc < 3)
        fail("play", "ARCHIVE is needed");
    MatchRunSetup setup;
    setup.tool = "mkscene";
    // Found from the program's own path; --game replaces it below.
    setup.game = MATCHRUN_defaultGame(argv[0]);
    setup.half = 1;
    uint32_t seed = 1;
    bool kindGiven = false;
    for (int i = 3; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--kind" && i + 1 < argc) {
            play.kind = (int)number("play", argv[++i], -8, 20);
            // Remembered separately because play.kind has a default, so its value cannot tell
            // whether the option was given.
            kindGiven = true;
        } else if (a == "--seed" && i + 1 < argc) {
            seed = (uint32_t)number("play", argv[++i], 0, UINT32_MAX);
        } else if (a == "--game" && i + 1 < argc) {
            setup.game = argv[++i];
        } else {
            fail("play", "unknown option " + a);
        }
    }
    if (!kindGiven)
        fail("play", "--kind K is needed");
    // Loaded before the match is started, so a wrong path is reported without waiting for the
    // game's data.
    if (!loadArchive(argv[2], play.archive))
        return 1;
    if (!MATCHRUN_start(setup))
        return 1;
    MatchRunFigures m{};
    m.number = 1;
    m.seed = seed;
    MATCHRUN_play(m, MatchRunHooks{begin, nullptr, nullptr, nullptr});
    // When begin runs, it ends the process itself. Coming back here therefore means the match
    // ended without playing the scene, and that counts as a failure.
    if (!play.done && play.result == 0)
        play.result = 1;
    return play.result;
}

} // namespace

int main(int argc, char **argv)
{
    // The argument count is tested first, as argv[1] may not be compared when it is missing.
    // Asking for help returns 0; a missing or unknown command returns 2, which sets wrong usage
    // apart from the 1 of a failed run.
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        usage(argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string cmd = argv[1];
    if (cmd == "build")
        return build(argc, argv);
    if (cmd == "show")
        return show(argc, argv);
    if (cmd == "play")
        return runPlay(argc, argv);
    usage(stderr);
    return 2;
}
