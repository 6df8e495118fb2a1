// matchsetup: builds the two sides of a match from the football database the
// way the game does before kick-off, and shows them with the five kits.
//
//   matchsetup [--data DIR] [--lang CODE] [--no-demo] [--seed N] --home ID --away ID
#include "tools/common/tooldata.h"
#include "cmn/rand.h"
#include "data/db.h"
#include "data/dbdemo.h"
#include "data/kit.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "shell/options.h"
#include "tools/common/toolfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {


void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: matchsetup [--data DIR] [--lang CODE] [--no-demo] [--seed N] --home ID --away ID\n"
                 "\n"
                 "Builds both sides of a match between two teams of the database as the game does\n"
                 "before kick-off, and prints each side (squad size, players on the pitch, score\n"
                 "targets, the squad in line-up order) and the kits of the home team, the away team,\n"
                 "both goalkeepers and the referee.\n"
                 "\n"
                 "Options:\n"
                 "  --home ID    database id of the home team\n"
                 "  --away ID    database id of the away team\n"
                 "  --data DIR   the game's data folder (default: the data folder of the build)\n"
                 "  --lang CODE  language code such as eng or ger (default eng)\n"
                 "  --no-demo    leave out the demo state (stored team sheets, injuries, suspensions)\n"
                 "  --seed N     seed of the random choices (goalkeeper pair, referee kit; default 0)\n");
}




// Compares the whole code with case, so "ENG" does not match "eng". Returns -1 when no language
// has the code, which main reports as an error.
int languageIndex(const std::string &code)
{
    for (int i = 0; i < TEXT_LANGUAGES; i++)
        if (code == TEXT_getLanguageCode(i))
            return i;
    return -1;
}

// Takes ids from 1 to 65535 and leaves *out alone on failure. Refusing 0 matters to main, which
// uses 0 for a team that was not given.
bool parseId(const char *s, int *out)
{
    char *end = nullptr;
    const long v = std::strtol(s, &end, 10);
    // An empty text needs its own test, because strtol then stops on the closing zero and *end
    // looks fine. Numbers too large for long are clamped and fail the 0xFFFF limit.
    if (!*s || *end || v <= 0 || v > 0xFFFF)
        return false;
    *out = (int)v;
    return true;
}

const char *slotName(int slot)
{
    // The bench is tested before the number ranges so that its value cannot be taken for a place
    // on the pitch.
    if (slot == SLOT_BENCH)
        return "bench";
    if (slot == 0)
        return "GK";
    // The tests run upwards, so each range starts where the one before it ended. Slot 12 is past 8
    // but within 25 and gives MF, while 26 to 31 give FW.
    return slot <= 8 ? "DF" : slot <= 25 ? "MF" : slot <= 31 ? "FW" : "?";
}

// Reads the shared MATCHSETUP_sides, so main has to build the side and set its team before the
// call.
void printSide(int side)
{
    const MatchTeam &m = MATCHSETUP_sides[side];
    int ratings[5];
    MATCHSETUP_getTeamRatings((uint32_t)m.teamId, &ratings[0], &ratings[1], &ratings[2], &ratings[3], &ratings[4]);
    std::printf("Side %d: %s (team %d, %s, %s)\n", side, TOOL_utf8(m.team.name, 64).c_str(), (int)m.teamId,
                TOOL_utf8(m.team.shortName, 64).c_str(), TOOL_utf8(m.team.abbreviation, 64).c_str());
    std::printf("  squad size %d, on the pitch %d, targets trail %d level %d lead %d\n", (int)m.squadCount,
                (int)m.onPitch, (int)m.trailTarget, (int)m.levelTarget, (int)m.leadTarget);
    std::printf("  ratings: overall %d, %d %d %d %d\n", ratings[0], ratings[1], ratings[2], ratings[3], ratings[4]);
    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(&m.sheet, listed, 0);
    // Names and order come from the squad, slots and shirts from the team sheet, and the two are
    // joined by player id. A player the sheet does not list keeps shirt 0.
    for (int i = 0; i < m.squadCount; i++) {
        const PlayerInfo &p = m.squad[i];
        int slot = -1, shirt = 0;
        for (int k = 0; k < n; k++)
            if (listed[k].player == p.id) {
                slot = listed[k].slot;
                shirt = listed[k].shirt;
            }
        std::printf("  %2d  #%-2d %-5s %5d  %s\n", i + 1, shirt, slotName(slot), p.id, TOOL_utf8(p.fullName, 40).c_str());
    }
}

void printKit(const char *who, const MatchKit &k)
{
    std::printf("  %-13s owner %d design %2d/%2d trim %d style %d pattern %d  colours", who, (int)k.owner,
                (int)k.design, (int)k.designCopy, (int)k.trim, (int)k.style, (int)k.pattern);
    for (int32_t c : k.colours)
        std::printf(" %d", (int)c);
    // Entries 2 and 3 of the colours just printed are shown again here under the names primary and
    // secondary.
    std::printf("  (primary %d, secondary %d)\n", (int)k.colours[2], (int)k.colours[3]);
}

} // namespace

int main(int argc, char **argv)
{
    // TOOL_dataDir gives a reference that can be assigned to. The default goes in first so that
    // --data can replace it in the loop below.
    TOOL_dataDir() = TOOL_defaultDataDir(argv[0]);
    std::string lang = "eng";
    bool demo = true;
    int home = 0, away = 0;
    uint32_t seed = 0;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // An option that needs a value but stands last fails its own test and ends up in the
        // unknown argument branch, so argv is not read past its end.
        const bool more = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--data" && more) {
            TOOL_dataDir() = argv[++i];
        } else if (a == "--lang" && more) {
            lang = argv[++i];
        } else if (a == "--no-demo") {
            demo = false;
        } else if (a == "--seed" && more) {
            seed = (uint32_t)std::strtoul(argv[++i], nullptr, 10);
        } else if ((a == "--home" || a == "--away") && more) {
            if (!parseId(argv[++i], a == "--home" ? &home : &away)) {
                std::fprintf(stderr, "matchsetup: %s needs a team id 1..65535, not '%s'\n", a.c_str(), argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "matchsetup: unknown argument %s\n", a.c_str());
            usage(stderr);
            return 2;
        }
    }
    if (!home || !away) {
        std::fprintf(stderr, "matchsetup: give both --home ID and --away ID\n");
        usage(stderr);
        return 2;
    }
    const int language = languageIndex(lang);
    if (language < 0) {
        std::fprintf(stderr, "matchsetup: unknown language '%s'\n", lang.c_str());
        return 2;
    }

    if (!TOOL_openDatabase("matchsetup", language, demo))
        return 1;

    MATCHSETUP_init();
    MATCHSETUP_setDefaultOptions();
    // Side 0 is the home team and side 1 the away team. The kit selection below relies on the same
    // order.
    const int ids[2] = {home, away};
    for (int side = 0; side < 2; side++) {
        // Both sides are built before either is printed, so an unknown away team ends the run
        // without half a result on the output.
        if (MATCHSETUP_buildSide(side, ids[side]) != 1) {
            std::fprintf(stderr, "matchsetup: team %d is not in the database\n", ids[side]);
            return 1;
        }
        MATCHSETUP_setTeam(side, (uint32_t)ids[side]);
    }
    for (int side = 0; side < 2; side++)
        printSide(side);

    // Seeded after the sides are built and just before the kits are chosen, so the number of
    // random draws made while building cannot shift the kit choices. The same teams and seed then
    // give the same kits.
    RAND_seed(seed);
    TEAMSHEET_setMatchTeams((uint32_t)home, (uint32_t)away);
    MatchKit kits[5];
    // The five results are filled in the order of the who table below: home, away, home keeper,
    // away keeper, referee. Changing one order without the other would put wrong labels on the
    // kits.
    KIT_selectMatchKits(OPTIONS_getKitChoiceFlag(OPTIONS_getCurrent()), &MATCHSETUP_sides[0].team,
                        &MATCHSETUP_sides[1].team, &kits[0], &kits[1], &kits[2], &kits[3], &kits[4]);
    std::printf("Kits:\n");
    static const char *const who[5] = {"home", "away", "home keeper", "away keeper", "referee"};
    for (int k = 0; k < 5; k++)
        printKit(who[k], kits[k]);
    return 0;
}
