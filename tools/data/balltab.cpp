// balltab: builds the ball tables with the game's own builder and writes
// them as the game's balltab.bin, or shows what a table file holds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cmn/big.h"
#include "cmn/config.h"
#include "match/ball.h"
#include "match/balltab.h"
#include "match/pitch.h"
#include "match/records.h"
#include "shell/options.h"
#include "tools/common/toolfile.h"
#include "tools/common/toolargs.h"

namespace {

void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: balltab --build PATH [--ini DIR | --data DIR] [--set KEY=VALUE]...\n"
                 "       balltab --show PATH [--table N]\n"
                 "\n"
                 "--build flies the ball with the game's integrator and the ball keys, and\n"
                 "writes the tables (61,280 bytes, the game's data/cmn/be/balltab.bin).\n"
                 "The same keys always give the same bytes.\n"
                 "--show prints a summary of a table file: the flight-time and curl tables\n"
                 "every 20 ticks and, with --table N (0 roll, 1..4 first to fourth bounce),\n"
                 "every filled entry of that launch table.\n"
                 "\n"
                 "  --ini DIR        reads every *.ini of DIR in name order (the text sources)\n"
                 "  --data DIR       reads DIR/cmn/ini.big (default: ../data beside this tool)\n"
                 "  --set KEY=VALUE  overrides a configuration key (repeatable)\n"
                 "\n"
                 "example: balltab --build balltab.bin --ini datasrc/ini\n"
                 "         balltab --show balltab.bin --table 1\n");
}

// The configuration's storage, 1 << 18 = 262,144 bytes, aligned to eight. It is static, so it
// lives as long as the program, and build() hands it to CONFIG_init before a key is parsed.
alignas(8) unsigned char configBlock[1 << 18];

// An empty file counts as parsed and never reaches the parser. For other text a negative result
// from the parser means failure.
bool parseText(const std::vector<uint8_t> &text)
{
    return text.empty() || CONFIG_parsebuffer(reinterpret_cast<const char *>(text.data()), (int)text.size(),
                                              nullptr) >= 0;
}

// Returns false when the directory cannot be listed, when it holds no .ini file, or at the first
// file that cannot be read or parsed. Files parsed before that one stay in the configuration, so
// the caller has to give up on false.
bool loadIniDir(const std::string &dir)
{
    std::error_code ec;
    std::vector<std::string> names;
    // With an error code given, a directory that cannot be opened yields an empty range and sets
    // ec instead of throwing; the test after the loop picks that up.
    for (const auto &entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string ext = entry.path().extension().string();
        // The suffix is compared in lower case, so BALL.INI is taken as well as ball.ini.
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (entry.is_regular_file() && ext == ".ini")
            names.push_back(entry.path().string());
    }
    if (ec || names.empty())
        return false;
    // A directory iterator promises no order. Sorting the paths fixes the order of parsing, so the
    // same sources give the same configuration on each machine.
    std::sort(names.begin(), names.end());
    for (const std::string &n : names) {
        std::vector<uint8_t> text;
        if (!TOOL_readFile(n, text) || !parseText(text)) {
            std::fprintf(stderr, "balltab: cannot read %s: %s\n", n.c_str(), TOOL_readError().c_str());
            return false;
        }
    }
    return true;
}

// Reads the whole archive into memory and parses its members from there. A missing file, an empty
// one and a parser error all give the same false.
bool loadIniBig(const std::string &path)
{
    std::vector<uint8_t> image;
    if (!TOOL_readFile(path, image) || image.empty())
        return false;
    return CONFIG_parsearchive(image.data(), image.size(), nullptr) >= 0;
}

// Runs in a fixed order: the key sources, then the --set overrides, then the match state, then the
// ball, whose tables are written out last. The result is the exit status, 0 or 1. A given iniDir
// wins, and dataDir is then not looked at.
int build(const std::string &out, const std::string &iniDir, std::string dataDir,
          const std::vector<std::string> &sets)
{
    CONFIG_init(2000, configBlock, sizeof configBlock);
    if (!iniDir.empty()) {
        if (!loadIniDir(iniDir)) {
            std::fprintf(stderr, "balltab: no ini files could be read from %s\n", iniDir.c_str());
            return 1;
        }
    } else {
        if (dataDir.empty()) {
            std::error_code ec;
            // Without --data the folder is found from the program's own path: /game/bin/balltab
            // gives /game/data. If the link cannot be resolved, "data" under the current directory
            // is used.
            std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", ec);
            dataDir = ec ? std::string("data") : (self.parent_path().parent_path() / "data").string();
        }
        std::string ini = dataDir + "/cmn/ini.big";
        if (!loadIniBig(ini)) {
            std::fprintf(stderr, "balltab: cannot read the ball keys from %s (use --ini or --data)\n",
                         ini.c_str());
            return 1;
        }
    }
    // Applied after the files, so that a value from the command line replaces the one that was
    // loaded.
    for (const std::string &s : sets) {
        // main() lets through only settings with a '=' after at least one character, so eq is
        // valid here. Just the first '=' splits: "A=B=C" sets A to "B=C", and "A=" sets an empty
        // text.
        size_t eq = s.find('=');
        std::string key = s.substr(0, eq);
        CONFIG_upper(key.data());
        CONFIG_settext(key.c_str(), s.c_str() + eq + 1);
    }
    // Only a warning: the build goes on and still writes a file of the full size.
    if (!CONFIG_exists("PRETTY_LOB_MAX_Y_VELOCITY"))
        std::fprintf(stderr, "balltab: warning: PRETTY_LOB_MAX_Y_VELOCITY is not set; the bounce tables stay empty\n");
    // Build, do not load or save: the tool writes the file itself.
    CONFIG_setint("REBUILD_BALL_TABLES", 1);

    // The match as the set-up leaves it: the pitch, clear weather, no walls.
    OPTIONS_init();
    PITCH_clear();
    PITCH_initFromConfig();
    std::memset(&AI_state, 0, sizeof AI_state);
    std::memset(&AI_clock, 0, sizeof AI_clock);
    // Each team's opponent is the other index: 0 ^ 1 = 1 and 1 ^ 1 = 0.
    for (int t = 0; t < 2; t++) {
        AI_teams[t].index = t;
        AI_teams[t].side = t;
        AI_teams[t].opponent = t ^ 1;
    }
    // The constants come from the configuration, so this has to follow the overrides, and it has
    // to come before BALL_init, which works with them.
    BALL_loadConstants();
    BALL_init();

    static uint8_t image[BALLTAB_FILE_BYTES];
    BALL_writeTableImage(&BALL_tables, image);
    if (!TOOL_writeFile(out, image, sizeof image)) {
        std::fprintf(stderr, "balltab: cannot write %s\n", out.c_str());
        return 1;
    }
    // Counts for the closing message. An entry with a negative tick is an empty one; the
    // comparison adds 1 for each of the others.
    int filled[BALLTAB_LAUNCH_TABLES] = {};
    for (int k = 0; k < BALLTAB_LAUNCH_TABLES; k++)
        for (const BallTableEntry &e : BALL_tables.launch[k])
            filled[k] += e.tick >= 0;
    std::printf("wrote %s: %d bytes; filled entries: roll %d, bounces %d %d %d %d\n", out.c_str(),
                BALLTAB_FILE_BYTES, filled[0], filled[1], filled[2], filled[3], filled[4]);
    return 0;
}

// Prints the two tick tables, then a summary line for each launch table, then the entries of one
// table if asked. A table of -1 means none; main() has checked the upper bound.
int show(const std::string &path, int table)
{
    std::vector<uint8_t> bytes;
    if (!TOOL_readFile(path, bytes)) {
        std::fprintf(stderr, "balltab: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return 1;
    }
    static BallTables t;
    // Nothing is printed from t unless the image was accepted; the message gives both sizes so
    // that a wrong file is easy to tell.
    if (!BALL_readTableImage(bytes.data(), (int)bytes.size(), &t)) {
        std::fprintf(stderr, "balltab: %s is %zu bytes, not a table file of %d bytes\n", path.c_str(),
                     bytes.size(), BALLTAB_FILE_BYTES);
        return 1;
    }
    std::printf("%s: %d bytes\n", path.c_str(), BALLTAB_FILE_BYTES);
    std::printf("%6s %16s %16s\n", "ticks", "speed/distance", "curl/spin");
    // Steps 1, 20, 40, 60 and so on: the first step is 19 and the later ones 20. The values are
    // 16.16 fixed point, so a stored 98304 prints as 1.5.
    for (int n = 1; n < BALLTAB_TICKS; n += (n == 1 ? 19 : 20))
        std::printf("%6d %16.6f %16.6f\n", n, t.flightTime[n] / 65536.0, t.curl[n] / 65536.0);
    static const char *names[BALLTAB_LAUNCH_TABLES] = {"roll", "bounce 1", "bounce 2", "bounce 3", "bounce 4"};
    for (int k = 0; k < BALLTAB_LAUNCH_TABLES; k++) {
        // first and last are positions in the table, not the stored ticks. A table without filled
        // entries prints 0 and -1..-1.
        int filled = 0, first = -1, last = -1;
        for (int i = 0; i < BALLTAB_ENTRIES; i++)
            if (t.launch[k][i].tick >= 0) {
                filled++;
                last = i;
                if (first < 0)
                    first = i;
            }
        std::printf("table %d (%s): %d entries filled, ticks %d..%d\n", k, names[k], filled, first, last);
    }
    if (table >= 0) {
        std::printf("%6s %10s %8s %10s %8s\n", "tick", "launch vy", "x", "spun dist", "heading");
        for (const BallTableEntry &e : t.launch[table])
            if (e.tick >= 0)
                std::printf("%6d %10.4f %8d %10d %8d\n", e.tick, e.launchVy / 65536.0, e.plainX, e.spunDistance,
                            e.spunHeading);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::string buildPath, showPath, iniDir, dataDir;
    std::vector<std::string> sets;
    int table = -1;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Captures i by reference, so that fetching a value can move the loop past it; the loop
        // itself takes no extra step for options with a value.
        auto value = [&]() -> const char * { return TOOL_optionValue(argc, argv, i, "balltab", usage); };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--build") {
            buildPath = value();
        } else if (a == "--show") {
            showPath = value();
        } else if (a == "--ini") {
            iniDir = value();
        } else if (a == "--data") {
            dataDir = value();
        } else if (a == "--table") {
            const char *v = value();
            char *end = nullptr;
            long n = std::strtol(v, &end, 10);
            // end == v catches text without digits, *end catches a tail as in "3x", and the range
            // keeps the number usable as an index in show().
            if (end == v || *end || n < 0 || n >= BALLTAB_LAUNCH_TABLES) {
                std::fprintf(stderr, "balltab: bad value for --table: \"%s\" (0..4)\n", v);
                return 2;
            }
            table = (int)n;
        } else if (a == "--set") {
            const char *v = value();
            // Requires a '=' with a key before it, which build() relies on when it splits the
            // text. An empty value is allowed.
            if (!std::strchr(v, '=') || v[0] == '=') {
                std::fprintf(stderr, "balltab: bad value for --set: \"%s\"\n", v);
                return 2;
            }
            sets.push_back(v);
        } else {
            std::fprintf(stderr, "balltab: unknown argument \"%s\"\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    // The two are equal when both paths are missing or both are given, so one test refuses both
    // cases.
    if (buildPath.empty() == showPath.empty()) {
        std::fprintf(stderr, "balltab: give one of --build PATH and --show PATH\n");
        usage(stderr);
        return 2;
    }
    if (!buildPath.empty())
        return build(buildPath, iniDir, dataDir, sets);
    return show(showPath, table);
}
