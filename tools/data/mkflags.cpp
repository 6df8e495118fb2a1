// mkflags: writes the flag sheets the team pickers show. For every league of
// the game's league table that the database holds, the sheet
// data/feart/flags/<sheet>.fsh holds an invented 32 x 24 flag for each of
// its teams in the team's home kit colours, named by the team id's four
// digits; leagues.fsh holds a 32 x 32 badge for each league, named by the
// league id's four digits. The database is read as the game reads it.
#include "tools/common/shapesrc.h"
#include "tools/common/tooldata.h"

#include "data/db.h"
#include "data/dbteam.h"
#include "data/kit.h"
#include "frontend/flag.h"
#include "render/ber.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int FLAG_W = 32, FLAG_H = 24, BADGE_W = 32, BADGE_H = 32, PAGE = 256;

void usage(FILE *out)
{
    std::fprintf(out,
                 "usage: mkflags [--data DIR] OUTDIR\n"
                 "  Writes OUTDIR/<sheet>.fsh (a flag per team, named by its four-digit id) for every\n"
                 "  league of the game's league table that the database holds, and OUTDIR/leagues.fsh\n"
                 "  (a badge per league id).\n"
                 "  --data DIR   the data folder holding the database (default: the build's data)\n"
                 "  --help       this text\n");
}

std::string fourDigits(int v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04d", v % 10000);
    return text;
}

uint32_t kitColour(int index) { return BER_getKitColour(index) | 0xFF000000u; }

uint32_t mix(uint32_t v)
{
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    v ^= v >> 16;
    return v;
}

// One of six patterns, by the team id, in the home kit's three colours.
std::vector<uint32_t> flagPixels(const TeamInfo &t)
{
    const uint8_t *kit = t.attr + KIT_HOME_ATTR;
    uint32_t c[3] = {kitColour(kit[1]), kitColour(kit[2]), kitColour(kit[3])};
    if (c[1] == c[0])
        c[1] = c[0] == 0xFFFFFFFFu ? 0xFF202020u : 0xFFF0F0F0u;
    if (c[2] == c[0] || c[2] == c[1])
        c[2] = c[0] == 0xFF101010u ? 0xFFE0C020u : 0xFF101010u;
    const int pattern = (int)(mix(t.id) % 6);
    std::vector<uint32_t> px((size_t)FLAG_W * FLAG_H);
    for (int y = 0; y < FLAG_H; y++)
        for (int x = 0; x < FLAG_W; x++) {
            int k = 0;
            switch (pattern) {
            case 0: k = x * 3 / FLAG_W; break;                              // vertical bands
            case 1: k = y * 3 / FLAG_H; break;                              // horizontal bands
            case 2: k = (x < 12) ? 2 : (y < FLAG_H / 2 ? 0 : 1); break;     // hoist and two bands
            case 3: k = std::abs(x - y * FLAG_W / FLAG_H) < 4 ? 1 : 0; break; // diagonal
            case 4: k = (std::abs(x - 16) < 3 || std::abs(y - 12) < 3) ? 1 : 0; break; // cross
            default: {
                const int dx = x - 16, dy = y - 12;
                k = dx * dx + dy * dy < 36 ? 1 : (y < 3 || y >= FLAG_H - 3) ? 2 : 0; // disc and edges
            }
            }
            px[(size_t)y * FLAG_W + x] = c[k];
        }
    // A dark border keeps light flags apart from the page.
    for (int x = 0; x < FLAG_W; x++)
        px[(size_t)x] = px[(size_t)(FLAG_H - 1) * FLAG_W + x] = 0xFF303030u;
    for (int y = 0; y < FLAG_H; y++)
        px[(size_t)y * FLAG_W] = px[(size_t)y * FLAG_W + FLAG_W - 1] = 0xFF303030u;
    return px;
}

// A round shield with a band, in two colours drawn from the league id.
std::vector<uint32_t> badgePixels(int league)
{
    const uint32_t h = mix((uint32_t)league * 2654435761u);
    const uint32_t a = kitColour((int)(h % 19)), b = kitColour((int)((h >> 8) % 19));
    const uint32_t second = a == b ? 0xFFF0F0F0u : b;
    std::vector<uint32_t> px((size_t)BADGE_W * BADGE_H, 0u);
    for (int y = 0; y < BADGE_H; y++)
        for (int x = 0; x < BADGE_W; x++) {
            const double dx = x - 15.5, dy = y - 15.5, r = std::sqrt(dx * dx + dy * dy);
            if (r > 15.5)
                continue;
            uint32_t c = r > 13.5 ? 0xFFE8C040u : (std::abs(y - 16) < 4 ? second : a);
            if ((h >> 16) & 1 && r <= 13.5 && std::abs(x - 16) < 3)
                c = second;
            px[(size_t)y * BADGE_W + x] = c;
        }
    return px;
}

ShapeSource shapeOf(const std::string &name, int w, int h, std::vector<uint32_t> px, int index)
{
    ShapeSource s;
    s.name = name;
    s.type = 0x7D; // 8888
    s.width = w;
    s.height = h;
    s.pixels = "raw";
    s.raw = std::move(px);
    // Laid out page by page on the sheet the texture pages are cut from.
    const int across = PAGE / w, down = PAGE / h, perPage = across * down;
    s.posX = (index / perPage) * PAGE + (index % across) * w;
    s.posY = (index % perPage) / across * h;
    return s;
}

bool write(const std::string &path, const ShapeSourceFile &file)
{
    std::vector<uint8_t> image;
    std::string err;
    if (!SHAPESRC_build(file, ".", image, err)) {
        std::fprintf(stderr, "mkflags: %s: %s\n", path.c_str(), err.c_str());
        return false;
    }
    if (!TOOL_writeFile(path, image)) {
        std::fprintf(stderr, "mkflags: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    TOOL_dataDir() = TOOL_defaultDataDir(argv[0]);
    std::string out;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--data" && i + 1 < argc) {
            TOOL_dataDir() = argv[++i];
        } else if (!a.empty() && a[0] != '-' && out.empty()) {
            out = a;
        } else {
            std::fprintf(stderr, "mkflags: unknown argument %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (out.empty()) {
        usage(stderr);
        return 2;
    }
    if (!TOOL_openDatabase("mkflags", 0, false))
        return 1;

    // The sheets, each with the leagues the table gives it (first match).
    std::map<std::string, std::vector<int>> sheets;
    std::vector<int> leagues;
    std::set<int> seen;
    for (int i = 0; i < FLAG_LEAGUES; i++) {
        const int league = FLAG_tableLeague(i);
        GroupInfo g;
        if (!seen.insert(league).second || !DB_getGroup(&g, (uint32_t)league))
            continue;
        leagues.push_back(league);
        sheets[FLAG_sheetName(league)].push_back(league);
    }
    int written = 0;
    for (const auto &[sheet, ids] : sheets) {
        std::vector<uint32_t> teams;
        std::set<uint32_t> have;
        for (int league : ids) {
            const int n = DB_listGroupTeams((uint32_t)league);
            std::vector<uint32_t> listed;
            for (int k = 0; k < n; k++)
                listed.push_back(DB_listAt(DB_table(DBT_SORT_TEAM), k));
            for (uint32_t t : listed)
                if (have.insert(t).second)
                    teams.push_back(t);
        }
        if (teams.empty())
            continue;
        ShapeSourceFile file;
        for (uint32_t id : teams) {
            TeamInfo t;
            if (!DB_getTeam(&t, id, 0))
                continue;
            file.shapes.push_back(shapeOf(fourDigits((int)id), FLAG_W, FLAG_H, flagPixels(t), (int)file.shapes.size()));
        }
        if (!write(out + "/" + sheet + ".fsh", file))
            return 1;
        std::printf("mkflags: %s.fsh: %zu flags\n", sheet.c_str(), file.shapes.size());
        written++;
    }
    ShapeSourceFile badges;
    for (int league : leagues)
        badges.shapes.push_back(shapeOf(fourDigits(league), BADGE_W, BADGE_H, badgePixels(league), (int)badges.shapes.size()));
    if (!write(out + "/leagues.fsh", badges))
        return 1;
    std::printf("mkflags: leagues.fsh: %zu badges; %d flag sheets\n", badges.shapes.size(), written);
    return 0;
}
