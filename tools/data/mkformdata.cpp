// mkformdata: writes the formation data (data/cmn/be/formdata.kpr) from its
// text source, shows what a formation data file holds, and works out a
// database team's formation targets for a ball position as the match does.
//
//   mkformdata build SOURCE OUT
//   mkformdata show FILE [--block N]
//   mkformdata targets --team ID --ball X,Z [--side S] [--file FILE] [--data DIR]
#include "tools/common/tooldata.h"

#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/rules/tactics.h"
#include "match/rules/team.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The pitch the source's places are given for.
constexpr int HALF_WIDTH = PITCH_STANDARD_WIDTH / 2;
constexpr int HALF_LENGTH = PITCH_STANDARD_LENGTH / 2;
// Nobody stands nearer the lines than this.
constexpr int MARGIN = 48;
// The keeper keeps within this depth of his goal line.
constexpr int KEEPER_DEPTH = 1000;
// This radius serves twice: gridPlace keeps the keeper's x within it on either side, and
// parseSource demands that the spot for the opponents' kick-off lies beyond it.
constexpr int CENTRE_CIRCLE = 480;

// The values index kLineNames and the follow tables of Source, so the names must stay in this
// order. LINES is the count and has to remain last.
enum Line { KEEPER, DEFENCE, MIDFIELD, ATTACK, LINES };
const char *const kLineNames[LINES] = {"keeper", "defence", "midfield", "attack"};

// World units with the origin at the centre of the pitch: x runs across it, z along it. In the
// source the team defends the negative end, so its own half has z of 0 or less.
struct Place {
    int x, z;
};

// The members stand in the order of the eight numbers on a record line (WX WZ NX NZ KX KZ OX OZ).
// parseSource fills the struct by position, so reordering them would silently swap places.
struct SourceRecord {
    Place with, without, kickOff, theirKickOff;
    int sourceLine;
};

// The parsed text. Follow factors belong to a line of the team and places to a block; blockLine
// joins the two, so that gridPlace can look up the factors for a record of any block.
struct Source {
    double follow[LINES][4] = {}; // x, z with the ball; x, z without
    bool hasFollow[LINES] = {};
    // Holds a Line value, or -1 for a block the source has not named. It has no initialiser, so
    // parseSource fills it before reading the first line.
    int blockLine[FORMATION_BLOCKS];
    std::vector<SourceRecord> blocks[FORMATION_BLOCKS];
    bool seen[FORMATION_BLOCKS] = {};
};

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: mkformdata build SOURCE OUT\n"
                 "       mkformdata show FILE [--block N]\n"
                 "       mkformdata targets --team ID --ball X,Z [--side S] [--file FILE] [--data DIR]\n"
                 "\n"
                 "The formation data holds 131 formation slot records of 104 bytes in 48 blocks:\n"
                 "each record's kick-off spots and two 5x5 grids of places (with and without the\n"
                 "ball) for reference points spread over the pitch.\n"
                 "\n"
                 "  build    reads the text source (places per block, see datasrc/formations),\n"
                 "           derives the grids by following the reference point with each line's\n"
                 "           factors, checks the kick-off spots and writes the data file\n"
                 "  show     prints a data file's records as places for a team defending the\n"
                 "           negative end, all of them or one block's\n"
                 "  targets  builds a team's side from the database (data/cmn/fe), resolves its\n"
                 "           tactics, assigns and loads its formation slots, turns them to side\n"
                 "           S (0 defends negative z, 1 positive z; default 0) and prints each\n"
                 "           player's formation slot and target with and without the ball at X,Z\n"
                 "\n"
                 "Options:\n"
                 "  --block N    only block N (show)\n"
                 "  --file FILE  the formation data to use (default: the build's data/cmn/be/formdata.kpr)\n"
                 "  --data DIR   the game's data folder (default: the data folder of the build)\n");
}

// Gives the Line value for an exact, lower-case name, or -1. Callers must test for -1 before using
// the result as an index.
int lineByName(const std::string &name)
{
    for (int l = 0; l < LINES; l++)
        if (name == kLineNames[l])
            return l;
    return -1;
}

// Returns false in every case, so that a parser step can report its fault and give up in one
// return statement.
bool fail(const std::string &file, int line, const std::string &what)
{
    std::fprintf(stderr, "mkformdata: %s:%d: %s\n", file.c_str(), line, what.c_str());
    return false;
}

// Reads the source line by line. A "block" line sets the block that the record lines after it go
// to, while "follow" lines may stand anywhere, because the grids are worked out only after the
// whole text is read. The first fault ends the parse with a message, and build then writes
// nothing.
bool parseSource(const std::string &path, Source *src)
{
    std::vector<uint8_t> bytes;
    if (!TOOL_readFile(path, bytes)) {
        std::fprintf(stderr, "mkformdata: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return false;
    }
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string text;
    int number = 0, block = -1;
    for (int b = 0; b < FORMATION_BLOCKS; b++)
        src->blockLine[b] = -1;
    while (std::getline(in, text)) {
        number++;
        // The comment is cut off before the words are split, so a line holding just a comment
        // counts as blank. The line was counted already, which keeps the numbers in messages equal
        // to those of the file.
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.erase(hash);
        std::istringstream words(text);
        std::string first;
        if (!(words >> first))
            continue;
        if (first == "follow") {
            std::string name;
            double f[4];
            if (!(words >> name >> f[0] >> f[1] >> f[2] >> f[3]) || lineByName(name) < 0)
                return fail(path, number, "\"follow\" takes a line (keeper, defence, midfield, attack) and 4 factors");
            for (double v : f)
                if (v < 0 || v > 1)
                    return fail(path, number, "follow factors lie within 0..1");
            // The factors come as x and z with the ball, then x and z without it. A second
            // "follow" line for the same line of the team replaces the first.
            const int l = lineByName(name);
            for (int i = 0; i < 4; i++)
                src->follow[l][i] = f[i];
            src->hasFollow[l] = true;
        } else if (first == "block") {
            std::string name;
            // The tests run from left to right: the number is read and its range checked before
            // block indexes seen and blockLine below.
            if (!(words >> block >> name) || block < 0 || block >= FORMATION_BLOCKS || lineByName(name) < 0)
                return fail(path, number, "\"block\" takes a block number 0..47 and a line");
            if (src->seen[block])
                return fail(path, number, "block " + std::to_string(block) + " is given twice");
            src->seen[block] = true;
            src->blockLine[block] = lineByName(name);
        } else {
            int v[8];
            // The line is read again from its start, because the first number has already been
            // taken out of words as text.
            std::istringstream nums(text);
            for (int &x : v)
                if (!(nums >> x))
                    return fail(path, number, "a record line holds 8 numbers: WX WZ NX NZ KX KZ OX OZ");
            std::string extra;
            // After eight good numbers this read succeeds just when something is left on the line,
            // be it a ninth number or a stray word.
            if (nums >> extra)
                return fail(path, number, "a record line holds 8 numbers only");
            if (block < 0)
                return fail(path, number, "a record before the first \"block\"");
            // Even positions are x values, held to half the width, and odd ones z values, held to
            // half the length. A place exactly on a line is accepted.
            for (int i = 0; i < 8; i++)
                if (std::abs(v[i]) > (i % 2 ? HALF_LENGTH : HALF_WIDTH))
                    return fail(path, number, "a place outside the pitch");
            SourceRecord r{{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}, number};
            // A z of 0, on the halfway line, still counts as the team's own half.
            if (r.kickOff.z > 0 || r.theirKickOff.z > 0)
                return fail(path, number, "a kick-off spot outside the team's own half");
            // Integer division drops the remainder towards zero, so this is the spot pulled in
            // towards the centre to a whole step. toByte rounds to the nearest step instead, which
            // never gives a smaller distance on either axis, its clamping aside. A spot that
            // passes here therefore passes as stored too.
            const int ox = r.theirKickOff.x / FORMATION_UNIT * FORMATION_UNIT;
            const int oz = r.theirKickOff.z / FORMATION_UNIT * FORMATION_UNIT;
            // The distance must exceed the radius by more than one step; a spot exactly on that
            // limit is refused.
            if (std::hypot((double)ox, (double)oz) <= CENTRE_CIRCLE + FORMATION_UNIT)
                return fail(path, number, "the spot when the opponents kick off lies in the centre circle");
            src->blocks[block].push_back(r);
        }
    }
    // These last checks concern the source as a whole, so their messages carry the number of the
    // last line read.
    for (int l = 0; l < LINES; l++)
        if (!src->hasFollow[l])
            return fail(path, number, std::string("no \"follow\" line for the ") + kLineNames[l]);
    // A block the source leaves out has no records and fails here if the game expects some. This
    // also means that a block with records has its line set, since records are taken only after a
    // "block" line.
    for (int b = 0; b < FORMATION_BLOCKS; b++)
        if ((int)src->blocks[b].size() != FORMATION_blockCount[b])
            return fail(path, number,
                        "block " + std::to_string(b) + " has " + std::to_string(src->blocks[b].size()) +
                            " records, the game expects " + std::to_string(FORMATION_blockCount[b]));
    return true;
}

// Turns world units into steps of FORMATION_UNIT, rounding halves away from zero and clamping to
// what a signed byte holds: 2.5 steps become 3, -2.5 become -3, and 200 become 127. Without the
// clamp, a large value would wrap round to the other side of the pitch.
int8_t toByte(double v)
{
    long b = std::lround(v / FORMATION_UNIT);
    return (int8_t)(b < -128 ? -128 : b > 127 ? 127 : b);
}

// The place of a record for the reference point of grid node (row, column),
// for a team defending the negative end.
Place gridPlace(const Source &src, int line, const SourceRecord &r, int grid, int row, int column)
{
    // Five nodes span the pitch from line to line: column 0 lies at -HALF_WIDTH, column 2 at 0 and
    // column 4 at +HALF_WIDTH. Rows run the same way from the team's own goal line to the far one.
    const double refX = -HALF_WIDTH + column * (2.0 * HALF_WIDTH) / 4;
    const double refZ = -HALF_LENGTH + row * (2.0 * HALF_LENGTH) / 4;
    const Place &base = grid == 0 ? r.with : r.without;
    // grid * 2 picks the pair of factors: 0 and 1 with the ball, 2 and 3 without it. With a factor
    // of 0.5, a reference point 1000 units off centre shifts the place by 500 the same way; a
    // factor of 0 leaves the source's place as it is.
    double x = base.x + src.follow[line][grid * 2] * refX;
    double z = base.z + src.follow[line][grid * 2 + 1] * refZ;
    // Followed places can run past the lines, as the base and the shift add up, so they are pulled
    // back to MARGIN inside them.
    const double maxX = HALF_WIDTH - MARGIN, maxZ = HALF_LENGTH - MARGIN;
    x = x < -maxX ? -maxX : x > maxX ? maxX : x;
    z = z < -maxZ ? -maxZ : z > maxZ ? maxZ : z;
    // The keeper's tighter limits come on top of the general ones. His z ends up between 48 and
    // 1000 units in front of his own goal line, the nearer bound coming from the clamp above.
    if (line == KEEPER) {
        x = x < -CENTRE_CIRCLE ? -CENTRE_CIRCLE : x > CENTRE_CIRCLE ? CENTRE_CIRCLE : x;
        z = z > -HALF_LENGTH + KEEPER_DEPTH ? -HALF_LENGTH + KEEPER_DEPTH : z;
    }
    return Place{(int)std::lround(x), (int)std::lround(z)};
}

// The file holds each record turned left-right: cell (l, r) is the place
// for column 4 - r with x negated; the kick-off x values negated.
void encode(const Source &src, int line, const SourceRecord &r, int8_t *out)
{
    // The four kick-off bytes come first. With two grids of 25 cells at two bytes each after them,
    // the record comes to 4 + 2 * 25 * 2 = 104 bytes.
    out[0] = toByte(-r.kickOff.x);
    out[1] = toByte(r.kickOff.z);
    out[2] = toByte(-r.theirKickOff.x);
    out[3] = toByte(r.theirKickOff.z);
    for (int g = 0; g < 2; g++)
        for (int l = 0; l < FORMATION_GRID; l++)
            for (int c = 0; c < FORMATION_GRID; c++) {
                // Column and x have to turn together. Column 0 takes the place worked out for the
                // reference point at +HALF_WIDTH and stores it with x negated; turning just one of
                // the two would move players away from the side the ball is on.
                const Place p = gridPlace(src, line, r, g, l, 4 - c);
                const int o = FORMATION_cellOffset(g, l, c);
                out[o] = toByte(-p.x);
                out[o + 1] = toByte(p.z);
            }
}

// Parses the source, encodes its records in block order and writes the image. The result is the
// exit code of the program: 0, or 1 after a message on stderr.
int build(const std::string &sourcePath, const std::string &outPath)
{
    Source src;
    if (!parseSource(sourcePath, &src))
        return 1;
    std::vector<uint8_t> image(FORMATION_DATA_BYTES, 0);
    int n = 0;
    // Records are packed without gaps, n++ moving on by one record each time. parseSource has
    // matched the size of each block with FORMATION_blockCount, and show relies on that layout
    // when it finds a block through FORMATION_firstRecord.
    for (int b = 0; b < FORMATION_BLOCKS; b++)
        for (const SourceRecord &r : src.blocks[b])
            encode(src, src.blockLine[b], r, reinterpret_cast<int8_t *>(image.data()) + FORMATION_RECORD_BYTES * n++);
    if (n != FORMATION_RECORDS) {
        std::fprintf(stderr, "mkformdata: %d records, the game expects %d\n", n, FORMATION_RECORDS);
        return 1;
    }
    if (!TOOL_writeFile(outPath, image)) {
        std::fprintf(stderr, "mkformdata: cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::printf("mkformdata: %s: %d records, %d bytes\n", outPath.c_str(), n, FORMATION_DATA_BYTES);
    return 0;
}

// Refuses a file shorter than FORMATION_DATA_BYTES, so that callers can index all the records
// without further checks. A longer file is accepted. The contents of image are of use only when
// this returns true.
bool readData(const std::string &path, std::vector<uint8_t> *image)
{
    if (!TOOL_readFile(path, *image)) {
        std::fprintf(stderr, "mkformdata: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return false;
    }
    if (image->size() < (size_t)FORMATION_DATA_BYTES) {
        std::fprintf(stderr, "mkformdata: %s holds %zu bytes, a formation data file %d\n", path.c_str(), image->size(),
                     FORMATION_DATA_BYTES);
        return false;
    }
    return true;
}

// Prints the places as the source gives them, undoing the left-right turn that encode applied, but
// in whole steps of FORMATION_UNIT and after clamping. An onlyBlock below 0 means all blocks.
int show(const std::string &path, int onlyBlock)
{
    std::vector<uint8_t> image;
    if (!readData(path, &image))
        return 1;
    FORMATION_init();
    std::printf("%s: %zu bytes; places for a team defending the negative end (world units)\n", path.c_str(),
                image.size());
    for (int b = 0; b < FORMATION_BLOCKS; b++) {
        if (onlyBlock >= 0 && b != onlyBlock)
            continue;
        std::printf("\nblock %d: %d record%s from record %d\n", b, FORMATION_blockCount[b],
                    FORMATION_blockCount[b] == 1 ? "" : "s", FORMATION_firstRecord(b));
        for (int i = 0; i < FORMATION_blockCount[b]; i++) {
            // A copy of the record is turned, which leaves the image as read. The signed type
            // matters too: places left of or behind the centre are negative bytes.
            int8_t rec[FORMATION_RECORD_BYTES];
            std::memcpy(rec, image.data() + (size_t)(FORMATION_firstRecord(b) + i) * FORMATION_RECORD_BYTES,
                        sizeof rec);
            FORMATION_mirror(rec, 1); // as the loader turns it
            std::printf("  record %d: kick-off (%d, %d), opponents' kick-off (%d, %d)\n", FORMATION_firstRecord(b) + i,
                        rec[0] * FORMATION_UNIT, rec[1] * FORMATION_UNIT, rec[2] * FORMATION_UNIT,
                        rec[3] * FORMATION_UNIT);
            for (int g = 0; g < 2; g++) {
                std::printf("    %s:\n", g == 0 ? "with the ball" : "without the ball");
                // Rows go from the far end down, so that the team's own goal line is at the bottom
                // of the printed grid.
                for (int l = FORMATION_GRID - 1; l >= 0; l--) {
                    // The same reference z as in gridPlace, in whole numbers: l = 0 gives
                    // -HALF_LENGTH, 2 gives 0 and 4 gives +HALF_LENGTH.
                    std::printf("      ref z %6d:", -HALF_LENGTH + l * HALF_LENGTH / 2);
                    for (int c = 0; c < FORMATION_GRID; c++) {
                        const int o = FORMATION_cellOffset(g, l, c);
                        std::printf(" (%5d,%5d)", rec[o] * FORMATION_UNIT, rec[o + 1] * FORMATION_UNIT);
                    }
                    std::printf("\n");
                }
            }
        }
    }
    return 0;
}

// Accepts two decimal numbers joined by a comma with nothing after them, each within 10000 of
// zero. "300,-1200" passes; "300," fails because the second strtol consumes nothing. The results
// are stored only on success, so a refused text leaves x and z alone.
bool parsePoint(const char *s, int *x, int *z)
{
    char *end = nullptr;
    const long a = std::strtol(s, &end, 10);
    if (end == s || *end != ',')
        return false;
    const char *second = end + 1;
    const long b = std::strtol(second, &end, 10);
    if (end == second || *end || std::labs(a) > 10000 || std::labs(b) > 10000)
        return false;
    *x = (int)a;
    *z = (int)b;
    return true;
}

// The tests run upwards through the position codes, each bound being the last code of its group,
// so their order matters. Codes above POS_LAST_MIDFIELD come out as "FW".
const char *codeName(int code)
{
    return code == 0 ? "GK" : code <= POS_LAST_DEFENCE ? "DF" : code <= POS_LAST_MIDFIELD ? "MF" : "FW";
}

// Sets up team 0 in the match's own global state and asks the formation code for its targets, so
// the output follows the rules of the match instead of a second copy of them. The steps build on
// each other: database, side, pitch, formation data, players, tactics, slots. Returns the exit
// code, 1 when the data file, the database or the team cannot be had.
int targets(int teamId, int ballX, int ballZ, int side, const std::string &file)
{
    std::vector<uint8_t> image;
    if (!readData(file, &image))
        return 1;
    if (!TOOL_openDatabase("mkformdata", 0, true))
        return 1;
    MATCHSETUP_init();
    if (!MATCHSETUP_buildSide(0, teamId)) {
        std::fprintf(stderr, "mkformdata: no team %d in the database\n", teamId);
        return 1;
    }
    // The pitch gets the standard size, the one from which HALF_WIDTH and HALF_LENGTH are taken
    // when the data is built.
    PITCH_clear();
    PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
    // image is a local of this function and lives until it returns, so it outlasts the grid
    // look-ups at the end.
    FORMATION_setData(image.data(), image.size());
    FORMATION_init();
    // Team 0 plays the side; the match's team start does the same steps.
    const MatchTeam &m = MATCHSETUP_sides[0];
    AITeam &t = AI_teams[0];
    t.side = side;
    t.playerCount = m.onPitch;
    t.sheet = m.sheet;
    // All places of the team are reset, beyond playerCount too. Each player is cleared first and
    // then numbered, because the clearing would wipe the numbers; the formation slot starts out
    // equal to the index.
    for (int k = 0; k < AI_TEAM_PLAYERS; k++) {
        t.slots[k] = k;
        AI_players[k] = AIPlayer{};
        AI_players[k].index = AI_players[k].formationSlot = k;
    }
    LineupEntry entries[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(&t.sheet, entries, 0);
    int k = 0;
    // k moves on only for entries that are not on the bench, which packs the players on the pitch
    // into 0, 1, 2 and so on. If entry 3 is a bench player, entry 4 becomes player 3.
    for (int e = 0; e < n && k < t.playerCount; e++) {
        if (entries[e].slot >= SLOT_BENCH)
            continue;
        TEAM_setPosition(k, entries[e].slot);
        AI_players[k].dbId = entries[e].player;
        k++;
    }
    // A set number outside the sheet falls back to set 0, since it indexes sets below.
    const int active = t.sheet.activeSet < SHEET_SETS ? t.sheet.activeSet : 0;
    // The loop takes each set by reference, so that the work is done on the team's own sheet,
    // which the heading below reads again. It covers all sets, while slots are assigned and loaded
    // for the active one alone.
    for (TacticSet &set : t.sheet.sets)
        TACTICS_resolveBlocks(&set);
    FORMATION_assignSlots(0, active);
    FORMATION_loadSlots(0, active);
    FORMATION_update();

    const TacticSet &set = t.sheet.sets[active];
    std::printf("team %d, %d on the pitch, tactic set %d: rows %d-%d-%d, blocks", teamId, t.playerCount, active,
                set.rows[0], set.rows[1], set.rows[2]);
    // An entry of 255 stands for no block and is left out; block numbers end at 47.
    for (uint8_t b : set.blocks)
        if (b != 255)
            std::printf(" %d", b);
    std::printf("\nside %d (defends %s z), ball at (%d, %d)\n\n", side, side ? "positive" : "negative", ballX, ballZ);
    std::printf("slot  player  pos  formation slot  with the ball     without the ball\n");
    const WorldPos ball{ballX, 0, ballZ};
    for (int p = 0; p < t.playerCount; p++) {
        // The second argument picks the grid as in the data file: 0 with the ball, 1 without it.
        WorldPos with{}, without{};
        FORMATION_gridPosition(p, 0, &ball, &with);
        FORMATION_gridPosition(p, 1, &ball, &without);
        std::printf("%4d  %6d  %-3s  %14d  (%5d, %5d)    (%5d, %5d)\n", p, AI_players[p].dbId,
                    codeName(AI_players[p].position), AI_players[p].formationSlot, with.x, with.z, without.x,
                    without.z);
    }
    return 0;
}

} // namespace

// Picks the command and checks its arguments. The exit code is 0 for success, 1 when the work
// itself fails and 2 for a wrong command line.
int main(int argc, char **argv)
{
    // Set before the options are read, so that --data can replace it.
    TOOL_dataDir() = TOOL_defaultDataDir(argv[0]);
    if (argc < 2) {
        usage(stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        usage(stdout);
        return 0;
    }
    // build is handled before the option loop: it takes exactly two paths and none of the options
    // below.
    if (command == "build") {
        if (argc != 4) {
            usage(stderr);
            return 2;
        }
        return build(argv[2], argv[3]);
    }
    std::string file, data;
    int block = -1, team = 0, side = 0, ballX = 0, ballZ = 0;
    bool haveBall = false;
    std::vector<std::string> plain;
    for (int i = 2; i < argc; i++) {
        const std::string a = argv[i];
        // An option that needs a value but stands last matches none of its branches and ends up as
        // an unknown argument.
        const bool more = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--block" && more) {
            block = std::atoi(argv[++i]);
            if (block < 0 || block >= FORMATION_BLOCKS) {
                std::fprintf(stderr, "mkformdata: --block takes 0..47\n");
                return 2;
            }
        } else if (a == "--team" && more) {
            team = std::atoi(argv[++i]);
        } else if (a == "--side" && more) {
            side = std::atoi(argv[++i]);
            if (side != 0 && side != 1) {
                std::fprintf(stderr, "mkformdata: --side takes 0 or 1\n");
                return 2;
            }
        } else if (a == "--ball" && more) {
            if (!parsePoint(argv[++i], &ballX, &ballZ)) {
                std::fprintf(stderr, "mkformdata: --ball takes X,Z (world units)\n");
                return 2;
            }
            haveBall = true;
        } else if (a == "--file" && more) {
            file = argv[++i];
        } else if (a == "--data" && more) {
            TOOL_dataDir() = argv[++i];
        } else if (!a.empty() && a[0] != '-') {
            plain.push_back(a);
        } else {
            std::fprintf(stderr, "mkformdata: unknown argument %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (command == "show") {
        if (plain.size() != 1) {
            std::fprintf(stderr, "mkformdata: show takes one file\n");
            return 2;
        }
        return show(plain[0], block);
    }
    if (command == "targets") {
        // A team of 0 covers both a missing --team and a value that is not a number, as atoi gives
        // 0 for that.
        if (team <= 0 || team > 0xFFFF || !haveBall) {
            std::fprintf(stderr, "mkformdata: targets needs --team ID and --ball X,Z\n");
            return 2;
        }
        // The default path is put together after all the options are read, so --data counts
        // wherever it stands on the command line.
        if (file.empty())
            file = TOOL_dataDir() + "/cmn/be/" + FORMATION_FILE;
        return targets(team, ballX, ballZ, side, file);
    }
    std::fprintf(stderr, "mkformdata: unknown command %s\n", command.c_str());
    usage(stderr);
    return 2;
}
