// tmsim: runs the tournament manager's competition scripts the way the game
// does, and prints what they describe.
//
//   tmsim --dump-script FILE          a script file, loaded by the game's loader
//   tmsim --dump-script TYPE          a competition type: its table row and its
//                                     loaded parts, its built-in script, or the
//                                     script generated from --teams --format
//                                     --groups --qualifiers --legs
//   tmsim --type T --user ID --seeds a,b,c,d,e,f [--from-group G] [--fixtures]
//                                     creates a competition and prints its groups,
//                                     tables and (with --fixtures) its fixtures
//   tmsim --prefab GROUP --user ID    starts the competition of a team choice: a
//                                     league's first season, or a tournament
//   tmsim ... --run [--steps N]       plays the competition through with
//                                     simulated results, printing every match
//                                     day, table, tie and stage end
//   tmsim --prefab GROUP ... --seasons N
//                                     plays up to N national seasons as the
//                                     season mode does, printing each season's
//                                     end and what it hands the next
//   tmsim ... --save-at N FILE        writes the save block at the N-th user fixture
//   tmsim --restore FILE              rebuilds the competition from a save block as
//                                     a saved game and plays on
//   tmsim --show-save FILE            prints a save block
//   tmsim ... --play [--abandon K]    plays the user's fixtures through the match
//                                     runner, each set up as the game sets it up
//                                     and the competition taken back after it
//   tmsim ... --setup-match           prints each user match's settings and the
//                                     two sides' competition words
//   tmsim --custom SLOT.txt [--dump] [--run]
//                                     compiles a custom cup's settings (a slot
//                                     written as text) into its script file and
//                                     prints it as source, or plays it
//   tmsim --check-data                checks the database and the scripts of every
//                                     competition type the game offers
//   tmsim --offered                   lists the competition types the database
//                                     lets the menus start, with what offers each
#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "data/matchsetup.h"
#include "match/stats.h"
#include "shell/frameloop.h"
#include "shell/matchrun.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tmmatch.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "tournament/tmadvance.h"
#include "tournament/tmcheck.h"
#include "tournament/tmquery.h"
#include "tournament/tmrank.h"
#include "tournament/tmresult.h"
#include "tournament/tmcreate.h"
#include "tournament/tmcustom.h"
#include "tournament/tmrandom.h"
#include "tools/common/tooldata.h"
#include "tournament/tm.h"
#include "tournament/tminterp.h"
#include "tournament/tmscript.h"
#include "tournament/tmseason.h"
#include "tournament/tmseasonend.h"
#include "tournament/tmstate.h"
#include "data/dbstats.h"
#include "tools/common/toolfile.h"
#include "tools/common/trmprint.h"
#include "tournament/tmstats.h"
#include "tournament/tmtables.h"
#include "tournament/tmtable.h"
#include "tournament/tmtree.h"
#include "tournament/tmplace.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Printed to stdout for --help and to stderr, with exit status 2, for arguments main cannot use.
// The options are parsed in main by hand, so this text and that chain have to be changed together.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: tmsim [options] --dump-script FILE|TYPE\n"
                 "       tmsim --type T [--user ID] [--seeds a,b,c,d,e,f] [options]\n"
                 "       tmsim --prefab GROUP [--user ID] [--seeds a,b,c,d,e,f] [options]\n"
                 "       tmsim --custom SLOT.txt [--dump] [--run] [--user ID] [--seeds ..]\n"
                 "       tmsim --check-data\n"
                 "       tmsim --offered\n"
                 "\n"
                 "Loads a competition script through the game's loader, runs the interpreter\n"
                 "stage by stage and prints each stage (type, groups, tree code, schedule\n"
                 "type) and each group (teams, legs, points, rules, database request and the\n"
                 "records of its schedule block).\n"
                 "\n"
                 "  FILE     a script file (.trm)\n"
                 "  TYPE     a competition type: its row of the script table and the parts\n"
                 "           it loads from the data folder; the built-in scripts of types\n"
                 "           1-4 and 34; the generated script of types 32 and 33\n"
                 "\n"
                 "Options:\n"
                 "  --data DIR        the game's data folder (default: the build's data)\n"
                 "  --format F        generated types: 0 league, 1 groups then knock-out,\n"
                 "                    2 knock-out (default 0)\n"
                 "  --teams N         generated types: teams (default 8)\n"
                 "  --groups G        generated types: groups (default 2)\n"
                 "  --qualifiers Q    generated types: qualifiers per group (default 2)\n"
                 "  --legs L          generated types: legs of a league or group, and of the\n"
                 "                    knock-out ties and final (default 1)\n"
                 "  --continental S   national seasons: the continental status 0, 1 or 2\n"
                 "\n"
                 "Creating a competition (--type T):\n"
                 "  --user ID         the user's team (the first of the generated team list;\n"
                 "                    default: the first team the type's menu offers)\n"
                 "  --seeds a,..,f    the six seeds of the tournament manager's generator\n"
                 "  --from-group G    generated types: the other teams from database group G\n"
                 "  --prefab GROUP    the competition a team choice of the database group starts:\n"
                 "                    a league's first season (its cup and continental cup with\n"
                 "                    it), or the tournament of the group\n"
                 "  --redraw          draws the groups of the first stage once more\n"
                 "  --fixtures        every fixture in date order: date, weekday, kick-off, group\n"
                 "  --trace-draws     every draw of the generator with its number and caller\n"
                 "  --run             plays the competition through: the steps run as the game\n"
                 "                    runs them, the user's fixtures are simulated, stage ends\n"
                 "                    are passed as the front end passes them; prints the results\n"
                 "                    of each match day, the tables and ties at each stage end,\n"
                 "                    who went through, the winners and finished=1\n"
                 "  --steps N         runs at most N steps (default: to the end)\n"
                 "  --user-win-rate R the user teams win R+1 of 16 simulated matches (0-15),\n"
                 "                    as the tournament debugger sets it\n"
                 "  --save-at N FILE  writes the save block (as a saved game writes it) when\n"
                 "                    the N-th user fixture is reached, and plays on\n"
                 "  --restore FILE    rebuilds the competition from a save block in this fresh\n"
                 "                    process, as a saved game is loaded, and plays on from the\n"
                 "                    fixture it was saved at (with --seasons N for a league)\n"
                 "  --show-save FILE  prints a save block: type, user teams, seeds, steps done,\n"
                 "                    step codes and stored results, seen teams, the redraw\n"
                 "  --play            plays each user fixture through the match runner: set up\n"
                 "                    as the game sets it up (the settings and both sides'\n"
                 "                    competition words), played computer against computer,\n"
                 "                    the competition rebuilt from the state kept before the\n"
                 "                    match with the match's score, the players' statistics\n"
                 "                    recorded; prints the runner's and the stored score\n"
                 "  --abandon K       with --play: the K-th match offered is left unfinished\n"
                 "                    (it is offered again)\n"
                 "  --half N          with --play: minutes of a half (default 2)\n"
                 "  --game DIR        with --play: the game's folder (default: the build's)\n"
                 "  --setup-match     prints each user match's set-up: the settings the\n"
                 "                    tournament manager writes and both sides' words\n"
                 "  --seasons N       a league's prefab season: plays up to N seasons as the\n"
                 "                    season mode does (the user's fixtures simulated, stage\n"
                 "                    ends passed, the cup winners marked after every step)\n"
                 "                    and prints each season's end: the final table, promotion\n"
                 "                    and relegation, the cups, the continental cup's last\n"
                 "                    stage, the user's place, next status and entry, next\n"
                 "                    season's three fields, honours, the leading scorer, the\n"
                 "                    season-mode state and the new seeds; stops early when\n"
                 "                    the season mode ends\n"
                 "\n"
                 "Custom cups (--custom SLOT.txt): a custom cup's settings, one field a line\n"
                 "('#' starts a comment): format 0|1|2 (groups then knock-out, knock-out,\n"
                 "league), teams N, league-teams N (default: teams), meetings N (of the league\n"
                 "or of the groups), groups N, through N (teams through a group), legs N\n"
                 "(knock-out ties), final-legs N, start-month 0-11, key GROUP, draw 0|1 (the\n"
                 "groups' places into the knock-out: 1, the default, crossed as a cup started\n"
                 "now; 0 as cups started before, two places of a group a tie). The settings\n"
                 "are compiled with the seeds as the game compiles them; --dump prints the\n"
                 "file as mktrm --dump does, with the header's table of block lengths;\n"
                 "--run creates the competition from it (the key's database group gives the\n"
                 "teams) and plays it through. Settings the custom cup screen could not\n"
                 "have written are compiled for --dump, and refused for --run.\n"
                 "\n"
                 "Checking the data (--check-data): the database groups and teams the tables of\n"
                 "the competition types name, and the shapes, dates and heap use of their\n"
                 "scripts; one line per type; the exit status is 1 when anything is wrong.\n"
                 "\n"
                 "Offered competitions (--offered): every competition type the database lets\n"
                 "the menus start (a team choice starts the type its group maps to, the\n"
                 "qualifier series start from their host nations), one line each with the\n"
                 "first group or host that offers it and whether the game can create it; the\n"
                 "exit status is 1 when one cannot be created.\n");
}

// Fits TOOL_loadHook, which takes an extra middle argument, to the two-argument form
// TM_setScriptFileHooks wants.
void *loadFromData(const char *name, int *size) { return TOOL_loadHook(name, 0, size); }

// The competition types the database offers, one a line.
int listOffered()
{
    // Room for 64 offers, and the same number is passed as the limit, so further types would not
    // be listed.
    TMOffer offers[64];
    const int n = TM_offeredTypes(offers, 64);
    int missing = 0;
    for (int i = 0; i < n; i++) {
        const TMOffer &o = offers[i];
        char from[96];
        // A group number of 0 or more names the database group that offers the type; a negative
        // one means a host nation offers it, and then team holds the host.
        if (o.group >= 0) {
            GroupInfo g;
            DB_getGroup(&g, (uint32_t)o.group);
            std::snprintf(from, sizeof from, "group %d (%s)", o.group, TOOL_utf8(g.name, 32).c_str());
        } else {
            std::snprintf(from, sizeof from, "host %d", o.team);
        }
        // A type without a row in the script table has nothing to create a competition from. Each
        // such type is counted, and one is enough for exit status 1.
        const bool made = TM_scriptRow(o.type) != nullptr;
        missing += made ? 0 : 1;
        std::printf("type %d: %s%s\n", o.type, from, made ? "" : ": cannot be created (no competition script)");
    }
    std::printf("custom screens: types 32 33 47\n");
    return missing ? 1 : 0;
}

// Codes other than 0 to 4 are all shown as single matches.
const char *stageTypeName(int t)
{
    switch (t) {
    case 1: return "groups";
    case 2: return "knock-out tree";
    case 3: return "scripted groups";
    case 4: return "league";
    case 0: return "none";
    default: return "single matches";
    }
}

void printList(const char *label, const uint8_t *v, int n)
{
    std::printf(" %s", label);
    for (int i = 0; i < n; i++)
        std::printf("%s%d", i ? "," : " ", v[i]);
}

// Prints what the script set for one group. Fields that are zero count as "not set" and are left
// out, so a short line means a plain group. The schedule block is looked up in comp->scriptSource,
// which runStages must have set beforehand.
void printGroup(const ZDTM_COMP *comp, int g)
{
    const ZDTM_GROUP &grp = comp->stage.groups[g];
    const ZDTM_RULES &r = grp.rules;
    std::printf("    group %d: %d teams, %d legs, points %d/%d/%d", g, grp.teamCount, grp.matchNum, grp.pointsWin,
                grp.pointsDraw, grp.pointsLose);
    if (grp.playoffRound)
        std::printf(", round %d", grp.playoffRound);
    if (grp.dbRequest)
        std::printf(", database group %d", grp.dbRequest);
    if (grp.seedQualifier)
        std::printf(", seed qualifier %d", grp.seedQualifier);
    if (grp.fromStorage)
        std::printf(", from storage");
    if (grp.advanceInto)
        std::printf(", advance into %d", grp.advanceInto);
    if (grp.groupName)
        std::printf(", name %d", grp.groupName);
    std::printf("\n     ");
    if (r.tieBreakerCount)
        printList("tie-breakers", r.tieBreakers, r.tieBreakerCount);
    if (r.inGameCount)
        std::printf(" in-game %d", r.inGameTieBreaker);
    if (r.qualifyCount)
        printList("qualify", r.qualifyRules, r.qualifyCount);
    if (r.advanceCount) {
        std::printf(" advance");
        for (int k = 0; k < r.advanceCount; k++) {
            const int dest = r.advanceDest[k];
            // Places are stored with 13 added: 14 is the first place, 15 the second. printTie asks
            // for the winner of a tie with the same 14.
            std::printf("%s place %d to ", k ? "," : "", r.advancePos[k] - 13);
            // In the script's rules 49 is the pool, and 90 to 138 are the groups 0 to 48, so 93
            // prints as "group 3". The advance list read by printStageEnd is coded differently
            // (125 for the pool, plain group numbers), so the two must not be mixed.
            if (dest == 49)
                std::printf("pool");
            else if (dest >= 90 && dest <= 138)
                std::printf("group %d", dest - 90);
            else
                std::printf("%d", dest);
        }
    }
    if (r.storeComp || r.storePosition)
        std::printf(" store place %d in competition %d", r.storePosition - 13, r.storeComp);
    std::printf("\n");
    // Schedule number 0 means the group has no block of its own.
    if (!grp.schedule)
        return;
    int length = 0;
    const uint8_t *b = TM_scheduleBlock(comp->scriptSource, grp.schedule, &length);
    if (!b) {
        std::printf("      schedule block %u: not loaded\n", grp.schedule);
        return;
    }
    // A block is a run of records plus one closing byte, hence the length less one. With records
    // of R bytes and three of them the length is 3R + 1.
    std::printf("      schedule block %u: %d records\n", grp.schedule, (length - 1) / TMSCRIPT_RECORD);
    // The strict comparison keeps the closing byte from being read as a record: at i = 3R in a
    // block of 3R + 1 bytes the test 4R < 3R + 1 fails.
    for (int i = 0; i + TMSCRIPT_RECORD < length; i += TMSCRIPT_RECORD) {
        const uint8_t *rec = b + i;
        // The slot code becomes minutes after midnight: 1185 prints as 19:45. Months are stored
        // from 0, so one is added for printing.
        const int minutes = TM_kickOffMinutes(rec[TMREC_SLOT]);
        std::printf("      %2d v %-2d  year %d %02d-%02d  weekday %d  %02d:%02d\n", rec[TMREC_HOME], rec[TMREC_AWAY],
                    rec[TMREC_YEAR], rec[TMREC_MONTH] + 1, rec[TMREC_DAY], rec[TMREC_WEEKDAY], minutes / 60,
                    minutes % 60);
    }
}

void printStage(const ZDTM_COMP *comp, int n)
{
    const ZDTM_STAGE &s = comp->stage;
    std::printf("  stage %d of %d: type %d (%s), %d groups, tree code %d, schedule type %d, match play %d", n,
                comp->stageCount, s.stageType, stageTypeName(s.stageType), s.groupCount, s.treeSize, s.scheduleType,
                s.matchPlayType);
    if (s.stageName)
        std::printf(", name %d", s.stageName);
    std::printf("\n");
    // All the group places are walked, not just the first groupCount, because a script can fill
    // groups beyond that count; those are printed when they hold teams or a schedule.
    for (int g = 0; g < TM_GROUPS; g++) {
        const ZDTM_GROUP &grp = s.groups[g];
        if (g < s.groupCount || grp.teamCount || grp.schedule)
            printGroup(comp, g);
    }
}

// Runs one competition's script stage by stage from its first word.
bool runStages(ZDTM_COMP *comp, int source, const char *label)
{
    std::printf("%s\n", label);
    // Tells the interpreter which buffer or part to read. It must be set before the first
    // TM_runStageScript, and printGroup finds the schedule blocks through it.
    comp->scriptSource = (uint8_t)source;
    int32_t at = 0;
    for (int n = 0;; n++) {
        const int r = TM_runStageScript(comp, at);
        // A script can be refused while running or afterwards by the check of the stage it
        // described; both leave their reason in TM_scriptError.
        if (r == TM_SCRIPT_ERROR || !TM_checkStage(comp)) {
            std::printf("  refused: %s\n", TM_scriptError());
            return false;
        }
        // The end word right after a stage end describes no stage.
        if (r == TMOP_END && n > 0 && comp->scriptCursor == at + 1)
            return true;
        // Printed before the end test, because the last stage may be closed by the end word itself
        // and still has to be shown.
        printStage(comp, n);
        if (r == TMOP_END)
            return true;
        // The next stage starts at the word where this one stopped.
        at = comp->scriptCursor;
    }
}

// The settings from the command line. For type and winRate, -1 means "not given", since 0 is a
// real value there; for user, prefab, fromGroup, seasons, saveAt and abandon, 0 means it. Most
// numbers are later cast to a byte, which is why intArg limits them to 255 by default.
struct Options {
    int format = 0, teams = 8, groups = 2, qualifiers = 2, legs = 1, continental = 0;
    int type = -1, user = 0, fromGroup = 0;
    uint32_t seeds[6] = {1, 2, 3, 4, 5, 6};
    int prefab = 0;
    bool fixtures = false, trace = false, checkData = false, offered = false, redraw = false, run = false;
    int steps = 100000;
    int winRate = -1;
    int seasons = 0;
    int saveAt = 0;
    std::string saveFile, restoreFile, showFile;
    bool play = false, setupMatch = false;
    int abandon = 0, half = 2;
    std::string game;
    std::string customFile;
    bool dump = false;
};

// Handed to TM_checkWorld, which calls it with one line of its findings at a time; a non-zero
// problem marks the line.
void printCheck(int problem, const char *text) { std::printf("%s%s\n", problem ? "PROBLEM: " : "", text); }

// The bye is tested first because it is a marker and not a database team. Id 0 and teams the
// database does not know come out as "team N", so the result can be printed in every case.
std::string teamName(uint16_t id)
{
    if (id == TM_BYE)
        return "(bye)";
    TeamInfo info;
    if (id && DB_getTeam(&info, id, 0))
        return TOOL_utf8(info.name, 22);
    return "team " + std::to_string(id);
}

// The player ids on a team's sheet; a team that is not in the database gives an empty list, so
// clubStats then sums to zeros.
std::vector<uint16_t> tmSheetPlayers(uint16_t team)
{
    TeamInfo info;
    std::vector<uint16_t> out;
    if (!DB_getTeam(&info, team, 0))
        return out;
    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(&info.sheet, listed, 0);
    for (int i = 0; i < n; i++)
        out.push_back(listed[i].player);
    return out;
}

// Called by the tournament manager's generator for each draw while TM_setRandomTrace has it set,
// which is during creation only.
void traceDraw(uint32_t number, uint16_t value, const char *tag)
{
    std::printf("  draw %u: %u %s\n", number, value, tag);
}

const char *const kWeekdays[7] = {"day0", "day1", "day2", "day3", "day4", "day5", "day6"};

void printTeams(const char *label, const uint16_t *teams, int n)
{
    std::printf("  %s:", label);
    for (int i = 0; i < n; i++)
        std::printf("%s %u %s", i ? "," : "", teams[i], teamName(teams[i]).c_str());
    std::printf("\n");
}

// Shows a competition as it stands after creation: the groups with their teams, a short table and,
// when asked for, the fixtures. It changes nothing in the cup.
void printCompetition(ZDTM_CUP *cup, int c, bool fixtures)
{
    static const char *const kSeasonComps[TM_COMPS] = {"the league", "the domestic cup", "the continental cup"};
    ZDTM_COMP *comp = &cup->comps[c];
    const ZDTM_STAGE &s = comp->stage;
    std::printf("competition %d%s%s: stage %d of %d, type %d (%s), %d groups, %d fixtures\n", c,
                cup->compCount > 1 ? ", " : "", cup->compCount > 1 ? kSeasonComps[c] : "", comp->stageIndex + 1,
                comp->stageCount, s.stageType, stageTypeName(s.stageType), s.groupCount, comp->fixtureTotal);
    for (int g = 0; g < TM_GROUPS; g++) {
        const ZDTM_GROUP &grp = s.groups[g];
        // Groups without teams are skipped. Groups past the stage's count are skipped too, unless
        // their teams were listed outright.
        if (!grp.teamCount || (g >= s.groupCount && !grp.teamsListed))
            continue;
        std::printf("  group %d: %d teams, %d fixtures\n", g, grp.teamCount, grp.fixtureCount);
        for (int i = 0; i < grp.teamCount && i < TM_GROUP_TEAMS; i++)
            std::printf("    %2d. %5u %s\n", i + 1, grp.teams[i], teamName(grp.teams[i]).c_str());
        std::printf("    table:");
        for (int i = 0; i < grp.teamCount && i < TM_GROUP_TEAMS; i++) {
            const ZDTM_TEAMSTAT &row = grp.table[i];
            std::printf(" %u %d/%d", row.team, row.played, row.points);
        }
        std::printf("\n");
    }
    if (!fixtures)
        return;
    std::printf("  fixtures in date order:\n");
    // fixtureOrder holds indexes into fixtures sorted by date; the fixtures themselves stay where
    // they are, and other code refers to them by that index.
    for (int k = 0; k < comp->fixtureOrderCount; k++) {
        const ZDTM_SCHEDULE &f = comp->fixtures[comp->fixtureOrder[k]];
        std::printf("    year %d %02d-%02d %s %02d:%02d %s  group %2d  %-22s v %s\n", TM_fixtureYear(&f),
                    TM_fixtureMonth(&f) + 1, TM_fixtureDay(&f), kWeekdays[TM_fixtureWeekday(&f) % 7],
                    TM_fixtureHour(&f), TM_fixtureMinute(&f), TM_fixtureTimeCode(&f) == 2 ? "night" : "day  ",
                    TM_fixtureGroup(&f), teamName(f.home).c_str(), teamName(f.away).c_str());
    }
}

const char *const kCompNames[TM_COMPS] = {"competition 0", "competition 1", "competition 2"};

// In types 12 and 20 the top bit of the home goals marks a shoot-out score. A home byte of 0x85
// with 4 away goals prints as "5-4 (shoot-out)". In other types the byte is printed as it is.
std::string score(const ZDTM_SCHEDULE &f, int type)
{
    if (TM_isCancelledFixture(&f))
        return "not needed";
    const bool shootOut = (type == 12 || type == 20) && (f.homeGoals & 0x80);
    return std::to_string(shootOut ? f.homeGoals & 0x7F : f.homeGoals) + "-" + std::to_string(f.awayGoals) +
           (shootOut ? " (shoot-out)" : "");
}

// Besides being printed, the text is compared by printNewResults to see whether a new match day
// has begun.
std::string dateOf(const ZDTM_SCHEDULE &f)
{
    char text[32];
    std::snprintf(text, sizeof text, "year %d %02d-%02d", TM_fixtureYear(&f), TM_fixtureMonth(&f) + 1,
                  TM_fixtureDay(&f));
    return text;
}

// The results of the fixtures played since the last call, by match day.
struct Printed {
    // One flag per fixture index and competition: already printed, or played before printing
    // began. reset must run before the first printNewResults, because it also gives the vector its
    // size. It is needed again when a stage starts, as the new fixtures use the same indexes.
    std::vector<bool> done[TM_COMPS];
    std::string day;
    void reset(int c) { done[c].assign(TM_FIXTURES, false); }
};

void printNewResults(ZDTM_CUP *cup, Printed &p)
{
    struct Line {
        uint32_t key;
        int comp, index;
    };
    // The results are collected over all competitions first, so that a league and its cups come
    // out in one common order of dates.
    std::vector<Line> lines;
    for (int c = 0; c < cup->compCount; c++) {
        const ZDTM_COMP &comp = cup->comps[c];
        for (int k = 0; k < comp.fixtureOrderCount; k++) {
            const int i = comp.fixtureOrder[k];
            const ZDTM_SCHEDULE &f = comp.fixtures[i];
            if (!TM_fixturePlayed(&f) || p.done[c][i])
                continue;
            // Marked at once, so a second call without new results prints nothing.
            p.done[c][i] = true;
            lines.push_back({TM_fixtureDateKey(&f), c, i});
        }
    }
    // Only the date key is compared. The sort is stable, so results with equal keys keep the order
    // of collection: by competition, then by its fixture order.
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.key < b.key; });
    for (const Line &l : lines) {
        const ZDTM_SCHEDULE &f = cup->comps[l.comp].fixtures[l.index];
        if (dateOf(f) != p.day) {
            p.day = dateOf(f);
            std::printf("match day %s\n", p.day.c_str());
        }
        std::printf("  %s%sgroup %2d  %-22s %-14s %s\n", cup->compCount > 1 ? kCompNames[l.comp] : "",
                    cup->compCount > 1 ? " " : "", TM_fixtureGroup(&f), teamName(f.home).c_str(),
                    score(f, cup->compType).c_str(), teamName(f.away).c_str());
    }
}

// Prints the rows in the order they stand in; a caller that needs the final order sorts the group
// first, as runSeasons does.
void printTable(ZDTM_COMP *comp, int g)
{
    ZDTM_GROUP *grp = &comp->stage.groups[g];
    std::printf("  group %d table:\n", g);
    for (int i = 0; i < grp->teamCount && i < TM_GROUP_TEAMS; i++) {
        const ZDTM_TEAMSTAT &r = grp->table[i];
        std::printf("    %2d. %-22s P%2d W%2d D%2d L%2d  %3d-%-3d %3d pts\n", i + 1, teamName(r.team).c_str(), r.played,
                    r.won, r.drawn, r.lost, r.goalsFor, r.goalsAgainst, r.points);
    }
}

// One line for a pairing: the goals of both teams summed over the legs played and, once all are
// played, who went through.
void printTie(ZDTM_COMP *comp, int g)
{
    ZDTM_GROUP *grp = &comp->stage.groups[g];
    // A place of the tree that is not in use and has no fixtures prints nothing.
    if (!grp->active && !grp->fixtureCount)
        return;
    const uint16_t a = grp->teams[0], b = grp->teams[1];
    // A team may have no row, for example in a tie still to be filled; its goals are then shown as
    // 0. The rows are used for the line below before TM_sortGroup runs.
    const ZDTM_TEAMSTAT *ra = TM_findTeamStat(comp, grp, a), *rb = TM_findTeamStat(comp, grp, b);
    std::printf("  tie %2d: %-22s %d-%d  %-22s", g, teamName(a).c_str(), ra ? ra->goalsFor : 0, rb ? rb->goalsFor : 0,
                teamName(b).c_str());
    // A tie is decided only when it has fixtures and all of them are played. The group is sorted
    // first, because the winner is read from the top place, code 14 (13 plus the place).
    if (grp->fixturesPlayed >= grp->fixtureCount && grp->fixtureCount) {
        TM_sortGroup(comp, grp);
        const uint16_t through = TM_teamAtPosition(grp, 14);
        std::printf("  through: %s", teamName(through).c_str());
        // The loser is the team that is not through; it is named only when two real teams met, not
        // for a bye or an empty place.
        if (a && b && a != TM_BYE && b != TM_BYE)
            std::printf(", out: %s", teamName(through == a ? b : a).c_str());
    }
    std::printf("\n");
}

void printStageEnd(ZDTM_CUP *cup, int c)
{
    ZDTM_COMP *comp = &cup->comps[c];
    const ZDTM_STAGE &s = comp->stage;
    // Here the stage index is printed without adding one, unlike at a stage's start: by the time a
    // stage has ended it has already moved on, so it equals the number of the stage just finished.
    std::printf("%s%sstage %d of %d ended\n", cup->compCount > 1 ? kCompNames[c] : "", cup->compCount > 1 ? ": " : "",
                comp->stageIndex, comp->stageCount);
    // A knock-out tree keeps its number of ties in treeGroups; the other stage types use
    // groupCount.
    const int groups = s.stageType == TM_STAGE_TREE ? s.treeGroups : s.groupCount;
    for (int g = 0; g < groups && g < TM_GROUPS; g++) {
        // A group of two teams in any stage is shown as a tie instead of a two-row table.
        if (s.stageType == TM_STAGE_TREE || s.groups[g].teamCount == 2)
            printTie(comp, g);
        else
            printTable(comp, g);
    }
    // The list mixes teams going to named groups with teams for the pool, code 125. The first loop
    // prints the named ones and counts the rest. The heading comes when i equals pool, which is
    // true for the first named team alone: with the codes 125, 3, 125, 4 it is printed at i = 1
    // (pool 1) and not at i = 3 (pool 2).
    if (comp->advanceCount && s.stageType != TM_STAGE_TREE) {
        int pool = 0;
        for (int i = 0; i < comp->advanceCount && i < TM_ADVANCE; i++) {
            const TMAdvanceEntry &e = comp->advanceList[i];
            if (e.dest == 125)
                pool++;
            else
                std::printf("%s %s (group %d)", i == pool ? "  going on:" : "", teamName(e.team).c_str(), e.dest);
        }
        if (pool < comp->advanceCount)
            std::printf("\n");
        if (pool) {
            std::printf("  into the pool (%d):", pool);
            for (int i = 0; i < comp->advanceCount && i < TM_ADVANCE; i++)
                if (comp->advanceList[i].dest == 125)
                    std::printf(" %s", teamName(comp->advanceList[i].team).c_str());
            std::printf("\n");
        }
    }
    if (comp->qualifiedCount) {
        std::printf("  qualified:");
        for (int i = 0; i < comp->qualifiedCount && i < TM_QUALIFIED; i++)
            std::printf(" %s (kind %d)", teamName(comp->qualified[i]).c_str(), comp->qualifiedKind[i]);
        std::printf("\n");
    }
    // Skipped after the last stage, where runCompetition prints the winner and the runner-up
    // instead.
    for (int u = 0; u < comp->userTeamCount && u < TM_USER_STATUS && comp->stageIndex < comp->stageCount; u++)
        std::printf("  user team %s: %s\n", teamName(comp->userTeams[u]).c_str(),
                    comp->userTeamStatus[u] ? "out" : "still in");
}

// Points at main's options for the functions deep in the play loops. settleUserFixture uses it
// without a test, so main sets it before any competition runs.
const Options *g_options = nullptr;

// True when the competition stands at a user's fixture that is not played yet. The play loops then
// skip the advance; this matters most after --restore, where the first fixture is already waiting.
bool pendingUserFixture(ZDTM_CUP *cup)
{
    const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup);
    return !cup->finished && !cup->stageStop && f && TM_fixtureIsUser(f) && !TM_fixturePlayed(f);
}

// A user fixture about to be played: its number (the user fixtures settled
// before it, plus one); the save block is written when it is the one asked for.
int userFixtureReached(ZDTM_CUP *cup)
{
    // stepCursor counts the user fixtures settled so far, so the first one gets number 1.
    const int n = cup->stepCursor + 1;
    if (g_options && g_options->saveAt == n && !g_options->saveFile.empty()) {
        // Written before the fixture is settled, so a restored competition stands right in front
        // of it. The messages go to stderr, and the printed run is the same with and without
        // --save-at.
        std::vector<uint8_t> block(TMSAVE_BYTES);
        TM_saveState(cup, block.data(), nullptr, 0, TMSAVE_BYTES);
        if (!TOOL_writeFile(g_options->saveFile, block))
            std::fprintf(stderr, "tmsim: cannot write %s\n", g_options->saveFile.c_str());
        else
            std::fprintf(stderr, "tmsim: save block of user fixture %d written to %s\n", n, g_options->saveFile.c_str());
    }
    return n;
}

// The user club's players' statistics: goals, yellow and red cards,
// suspended, injured.
std::string clubStats(uint16_t club)
{
    // Sums over the players now on the club's sheet. Goals and cards are totals, while suspended
    // and injured count players, whatever the length of the ban or injury.
    int goals = 0, yellow = 0, red = 0, suspended = 0, injured = 0;
    for (uint16_t p : tmSheetPlayers(club)) {
        PlayerStatsInfo st;
        DB_getPlayerStats(&st, club, p);
        goals += st.goals;
        yellow += st.yellowCards;
        red += st.redCards;
        suspended += st.suspension ? 1 : 0;
        injured += STATS_injuryDays(st.condition) ? 1 : 0;
    }
    char text[96];
    std::snprintf(text, sizeof text, "goals %d, cards %d/%d, suspended %d, injured %d", goals, yellow, red, suspended,
                  injured);
    return text;
}

void printSetup(ZDTM_CUP *cup)
{
    // Reads the shared option block, the match context and the two sides, so FETM_setupMatch must
    // have filled them for this fixture first.
    const GameOptions *o = OPTIONS_getCurrent();
    std::printf("    settings: mode %d, tie-break %d, code %d, tier %d, round kind %d (before %d), leg %d, "
                "position %d, context %d/%d/%d, flags second-leg %d leg %d winner %d, stadium %d, time %d/%d\n",
                OPTIONS_getGameMode(o), OPTIONS_getTieBreak(o), OPTIONS_getCompetitionCode(o),
                OPTIONS_getCompetitionTier(o), OPTIONS_getRoundKind(o), OPTIONS_getPrevRoundKind(o), OPTIONS_getLeg(o),
                OPTIONS_getFixturePosition(o), OPTIONS_getContextNumber(o), OPTIONS_getContextKind(o),
                o->bytes[OPT_CONTEXT_MARK], OPTIONS_getSecondLeg(o) & 1, OPTIONS_getLegFlag(o) & 1,
                OPTIONS_getNeedsWinner(o) & 1, OPTIONS_getMatchStadium(o), OPTIONS_getTimeOfDay(o),
                OPTIONS_getMatchTimeOfDay(o));
    const TMMatchContext *c = TM_matchContext();
    std::printf("    context: kick-off code %d, %d/%d, rival mark %d, matches of competition %d\n", c->kickoff, c->day,
                c->month, c->rivalryMark, FETM_getMatchComp());
    // Side 0 is the home team and side 1 the away team.
    for (int s = 0; s < 2; s++) {
        const MatchTeam &m = MATCHSETUP_sides[s];
        std::printf("    %s %s: place %d, played %d (%d-%d-%d), goals %d:%d, points %d, season %d of %d teams, "
                    "form %d %d %d %d %d, predicted %d %d %d / %d %d %d, tie goals %d, first leg %d, flags %#x, "
                    "class %d, league %d, series %d/%d, squad %d (top scorer %d with %d, injured %d)\n",
                    s ? "away" : "home", teamName((uint16_t)m.teamId).c_str(), m.tablePosition, m.gamesPlayed, m.won,
                    m.drawn, m.lost, m.goalsFor, m.goalsAgainst, m.points, m.gamesInSeason, m.teamsInTable,
                    m.formPoints[0], m.formPoints[1], m.formPoints[2], m.formPoints[3], m.formPoints[4], m.posIfWinA,
                    m.posIfLossA, m.posIfDrawA, m.posIfWinB, m.posIfLossB, m.posIfDrawB, m.carriedGoals,
                    m.firstLegGoals, m.flags, m.teamClass, m.teamGroup, m.tieFlagLevel, m.tieFlagDecides,
                    m.squadCount, m.topScorer, m.topScorerTally, m.squadInjured);
    }
    (void)cup;
}

// Counts the matches offered with --play since the program started, over all seasons. It is
// compared with --abandon and also gives each match its number and seed.
int g_offered = 0;

// The user's fixture settled: simulated, or set up and played through the
// match runner and the competition taken back as after a match. Answers
// what happened, for the fixture's line.
std::string settleUserFixture(ZDTM_CUP *cup)
{
    const Options &o = *g_options;
    // Without --play and --setup-match nothing is set up: the tournament manager simulates the
    // result and settles the fixture by itself.
    if (!o.play && !o.setupMatch) {
        TM_finishUserFixture(cup);
        return "simulated";
    }
    // The place of the fixture is kept as a competition number and an index, because handing over
    // the match rebuilds the competition and may move on the current one. The stored result is
    // looked up with them afterwards.
    ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup);
    const uint16_t home = f->home, away = f->away;
    const int index = (int)(f - cup->comps[cup->curComp].fixtures);
    const int compIndex = cup->curComp;
    // Returns with the fixture still unplayed when a team cannot be set up.
    if (o.play && !MATCHRUN_setupMatch(home, away, o.half, nullptr))
        return "not played: a team is missing";
    // The table positions before the match are kept first; then the settings and both sides' words
    // are written, which printSetup shows.
    FETM_keepMatchPositions();
    FETM_setupMatch();
    if (o.setupMatch)
        printSetup(cup);
    // With --setup-match alone the match is prepared and printed but not played; the player
    // statistics are brought up to date and the result is simulated.
    if (!o.play) {
        TM_updatePlayerStatsAfterMatch(cup);
        TM_finishUserFixture(cup);
        return "simulated";
    }
    // A length of 0 leaves the half as the set-up has it.
    if (o.half > 0)
        OPTIONS_setHalfMinutes(OPTIONS_getCurrent(), o.half);
    // The set-up is kept once all settings are final, the length of the half included.
    MATCHRUN_keepSetup();
    g_offered++;
    // Counted from 1. The abandoned fixture stays unplayed, so the caller's loop meets it again;
    // by then the counter has moved past K and the match is played.
    if (g_offered == o.abandon) {
        if (FETM_finishMatch(1, 0, 0) < 0)
            return "abandoned; the kept state was refused";
        return "abandoned, interruptedMatch=" + std::to_string(cup->interruptedMatch);
    }
    MatchRunFigures m{};
    m.number = g_offered;
    // The match seed follows from the offer number and the first competition seed, so a run
    // repeated with the same seeds gets the same match seeds. With a first seed of 1, offer 1
    // gives 0x9E3779BA and offer 2 gives 0x3C6EF373, the product having wrapped at 32 bits. A
    // match offered again gets another seed.
    m.seed = 0x9E3779B9u * (uint32_t)g_offered + cup->seeds[0];
    MATCHRUN_play(m, MatchRunHooks{});
    char text[160];
    std::snprintf(text, sizeof text, "played %d:%d%s", m.team[0].goals, m.team[1].goals,
                  m.finished ? "" : " (unfinished)");
    std::string line = text;
    if (m.shootout) {
        std::snprintf(text, sizeof text, ", shoot-out %d:%d", m.shootoutGoals[0], m.shootoutGoals[1]);
        line += text;
    }
    // Handed over as the game hands a match over; the score it keeps is the
    // one the fixture must hold afterwards.
    int hg = 0, ag = 0;
    // The expected score must be taken before FETM_handOverMatch, while the match statistics and
    // the competition are still those of this match.
    TM_keptMatchScore(&STATS_match, cup->compType, &hg, &ag);
    if (FETM_handOverMatch(0, nullptr) < 0)
        return line + "; the kept state was refused";
    // Read afresh from the rebuilt competition. The comparison takes the teams, the raw goal bytes
    // and the played mark; the 0x80 bit is stripped just for printing.
    const ZDTM_SCHEDULE &stored = cup->comps[compIndex].fixtures[index];
    const bool same = stored.home == home && stored.away == away && stored.homeGoals == hg && stored.awayGoals == ag &&
                      TM_fixturePlayed(&stored);
    std::snprintf(text, sizeof text, "; stored %d:%d%s", stored.homeGoals & 0x7F, stored.awayGoals & 0x7F,
                  same ? "" : " DIFFERS FROM THE MATCH");
    return line + text;
}

// Plays the competition as the front end does: steps until the stage stops or
// the user's fixture, the user's fixture simulated, stage ends shown and
// cleared, until the end.
void runCompetition(ZDTM_CUP *cup, int maxSteps)
{
    // Fixtures that are played already, as in a restored competition, start out marked as printed.
    Printed printed;
    for (int c = 0; c < TM_COMPS; c++) {
        printed.reset(c);
        // A restored competition prints from where it was saved.
        for (int i = 0; i < TM_FIXTURES; i++)
            printed.done[c][(size_t)i] = TM_fixturePlayed(&cup->comps[c].fixtures[i]) != 0;
    }
    // Remembers for each competition that its stage end was printed, since stageComplete can stay
    // set over several steps. It is cleared when the next stage starts.
    uint8_t stageDone[TM_COMPS] = {};
    int steps = 0, idle = 0;
    // Each round makes at most one advance and settles at most one user fixture. steps counts the
    // rounds against --steps, also those where nothing advanced because a user fixture was
    // waiting.
    while (!TM_isFinished(cup) && steps < maxSteps) {
        const int pending = cup->pendingRoundComp;
        const uint16_t playedBefore = cup->matchesPlayed;
        if (!pendingUserFixture(cup))
            TM_advance(cup);
        steps++;
        // pendingRoundComp is the competition number plus one, or 0 when no new stage is waiting.
        // If it was 2 before the step and is 0 after it, competition 1 has just set up its next
        // stage, so its flags are cleared and the stage is announced.
        if (pending && !cup->pendingRoundComp) {
            printed.reset(pending - 1);
            stageDone[pending - 1] = 0;
            const ZDTM_COMP &comp = cup->comps[pending - 1];
            std::printf("%s%sstage %d of %d: %d groups, %d fixtures\n", cup->compCount > 1 ? kCompNames[pending - 1] : "",
                        cup->compCount > 1 ? ": " : "", comp.stageIndex + 1, comp.stageCount, comp.stage.groupCount,
                        comp.fixtureTotal);
        }
        printNewResults(cup, printed);
        const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup);
        // The fixture is looked up again, because the advance above may have moved to another one
        // or stopped at a stage end.
        if (!cup->stageStop && !cup->finished && f && TM_fixtureIsUser(f) && !TM_fixturePlayed(f)) {
            userFixtureReached(cup);
            const bool matches = g_options && (g_options->play || g_options->setupMatch);
            std::printf("user fixture %s: %s v %s (ratings %d, %d)%s\n", dateOf(*f).c_str(),
                        teamName(f->home).c_str(), teamName(f->away).c_str(), TM_teamRating(f->home),
                        TM_teamRating(f->away), matches ? "" : ", simulated");
            const std::string how = settleUserFixture(cup);
            if (matches)
                std::printf("  %s\n", how.c_str());
            // Called a second time so that the user's own result is printed before any stage end
            // it brings about.
            printNewResults(cup, printed);
        }
        // One result can complete stages in several competitions, so all are looked at. Clearing
        // the day makes the next result print its date heading again.
        for (int c = 0; c < cup->compCount; c++)
            if (cup->comps[c].stage.stageComplete && !stageDone[c]) {
                stageDone[c] = 1;
                printStageEnd(cup, c);
                printed.day.clear();
            }
        // Takes the place of the front end's stage-end screen: the stop must be cleared, or the
        // user fixture test above would stay false.
        if (cup->stageStop)
            TM_clearStageStop(cup);
        // Counts rounds in a row in which no match was played and no new stage is waiting. A few
        // such rounds are normal; the fourth ends the loop, so a competition that cannot go on
        // does not use up all the steps.
        idle = cup->matchesPlayed == playedBefore && !cup->pendingRoundComp ? idle + 1 : 0;
        if (idle > 3) {
            std::printf("no fixture is left to play\n");
            break;
        }
    }
    // The figures come from the cup, so after a restore they include what was played before the
    // save, unlike the local steps.
    std::printf("%d steps, %u fixtures played, %u goals\n", (int)cup->stepsDone, cup->matchesPlayed, cup->totalGoals);
    for (int c = 0; c < cup->compCount; c++) {
        const ZDTM_COMP &comp = cup->comps[c];
        // A competition counts as complete when it is marked finished and its stage index has
        // passed the last stage; any other was cut short, for example by --steps.
        if (!comp.finished || comp.stageIndex < comp.stageCount) {
            std::printf("%s: stopped in stage %d of %d\n", kCompNames[c], comp.stageIndex + 1, comp.stageCount);
            continue;
        }
        std::printf("%s: winner %s, runner-up %s\n", kCompNames[c], teamName(TM_getWinner(cup, c)).c_str(),
                    teamName(TM_getRunnerUp(cup, c)).c_str());
    }
    if (TM_getRankingCount(cup)) {
        std::printf("ranking:\n");
        for (int r = 0; r < TM_getRankingCount(cup); r++) {
            // An entry is eight bytes with the low byte first: the team, the points and the
            // month's points take two each, then the best place counted from 0 and the signed
            // change of place. The points bytes 0x2C 0x01 are 300.
            uint8_t e[8];
            if (!TM_getRankingEntry(cup, e, r))
                break;
            std::printf("  %2d. %-22s %4u points, %3u this month, best %2d, moved %+d\n", r + 1,
                        teamName((uint16_t)(e[0] | e[1] << 8)).c_str(), (unsigned)(e[2] | e[3] << 8),
                        (unsigned)(e[4] | e[5] << 8), e[6] + 1, (int8_t)e[7]);
        }
    }
    std::printf("finished=%d\n", TM_isFinished(cup));
}

// The season mode's advance: the stage stops are passed while the season
// runs, then the cups just won are marked.
void seasonAdvance(ZDTM_CUP *)
{
    // Set before each advance, since setting up a match also writes to the current options.
    // FETM_advance takes no cup and works on the front end's own context, which is the cup main
    // passes around.
    OPTIONS_setGameMode(OPTIONS_getCurrent(), 11);
    FETM_advance();
}

// One season played as the front end plays it in the season mode: advance,
// the user's fixture simulated, until the season is over. Answers the user
// fixtures met.
int playSeason(ZDTM_CUP *cup, int maxSteps)
{
    // Works like runCompetition but goes through the front end's season advance, and it prints the
    // user's fixtures without the other results.
    int steps = 0, idle = 0, userFixtures = 0;
    while (!cup->finished && steps < maxSteps) {
        const uint16_t before = cup->matchesPlayed;
        // A restored competition stands at its user fixture already.
        if (!pendingUserFixture(cup))
            seasonAdvance(cup);
        steps++;
        // In types 12 and 20 the stop is cleared here, or the fixture test below would not be met;
        // in the other types seasonAdvance has passed it.
        if (cup->stageStop && (cup->compType == 12 || cup->compType == 20))
            TM_clearStageStop(cup);
        ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup);
        if (!cup->finished && !cup->stageStop && f && TM_fixtureIsUser(f) && !TM_fixturePlayed(f)) {
            // The number is taken, and the save block written if asked for, before the fixture is
            // settled.
            const int n = userFixtureReached(cup);
            std::printf("user fixture %d: %s competition %d  %s v %s", n, dateOf(*f).c_str(), cup->curComp,
                        teamName(f->home).c_str(), teamName(f->away).c_str());
            const std::string how = settleUserFixture(cup);
            // Prints the counters and the six words of the generator after each fixture, so two
            // runs can be compared and the first fixture where they part can be found. A plain
            // simulated result is not named as such.
            std::printf("  %s%s; steps %u, draws %u, generator %u %u %u %u %u %u\n    %s: %s\n",
                        how == "simulated" ? "" : (how + "; ").c_str(),
                        TM_fixturePlayed(f) ? score(*f, cup->compType).c_str() : "not played",
                        cup->stepsDone, cup->randomDraws, cup->rng[0], cup->rng[1],
                        cup->rng[2], cup->rng[3], cup->rng[4], cup->rng[5], teamName(TM_season()->userClub).c_str(),
                        clubStats(TM_season()->userClub).c_str());
            // An abandoned match is counted again when it is offered again.
            userFixtures++;
        }
        // As in runCompetition, the fourth round in a row without a match or a waiting stage ends
        // the season.
        idle = cup->matchesPlayed == before && !cup->pendingRoundComp ? idle + 1 : 0;
        if (idle > 3) {
            std::printf("no fixture is left to play\n");
            break;
        }
    }
    return userFixtures;
}

// Names only, where printTeams gives the ids as well. n must not go beyond the array, so callers
// pass a fixed size or cap the count.
void printField(const char *label, const uint16_t *teams, int n)
{
    std::printf("  %s:", label);
    for (int i = 0; i < n; i++)
        std::printf("%s%s", i ? ", " : " ", teamName(teams[i]).c_str());
    std::printf("\n");
}

const char *seasonModeName(int mode)
{
    switch (mode) {
    case TM_SEASON_RELEGATED: return "0 (over: the club was relegated)";
    case TM_SEASON_GOES_ON: return "1 (goes on)";
    default: return "2 (over: the last season was played)";
    }
}

// Indexed by the season record's continental status; callers cap it at 2 so that a larger value
// stays inside the table.
const char *const kStatusNames[3] = {"none", "the second cup", "the champions' cup"};

// Each club's honours are a set of bits. The raw number is printed next to the names, so bits
// missing from the table still show. Clubs with none are left out, and "none" appears when no club
// has any.
void printHonours(const TMSeason &s)
{
    static const struct {
        int bit;
        const char *name;
    } kBits[] = {{TM_HONOUR_TREBLE, "treble"},           {TM_HONOUR_DOUBLE, "double"},
                 {TM_HONOUR_CUPS, "both cups"},          {TM_HONOUR_CONTINENTAL, "continental cup"},
                 {TM_HONOUR_CHAMPION, "champion"},       {TM_HONOUR_RUNNER_UP, "runner-up"},
                 {TM_HONOUR_CUP, "domestic cup"},        {TM_WON_DOMESTIC_CUP, "domestic cup this season"},
                 {TM_WON_CONTINENTAL_CUP, "continental cup this season"}};
    std::printf("  honours:");
    bool any = false;
    for (int i = 0; i < s.participantCount && i < TMSEASON_LIST; i++) {
        const int w = s.participantStatus[i];
        if (!w)
            continue;
        std::printf("%s%s (%d:", any ? ";" : "", teamName(s.participants[i]).c_str(), w);
        for (const auto &b : kBits)
            if (w & b.bit)
                std::printf(" %s", b.name);
        std::printf(")");
        any = true;
    }
    std::printf("%s\n", any ? "" : " none");
}

int runSeasons(ZDTM_CUP *cup, const Options &o)
{
    // The clubs of the trophy record are gathered once, before the first season, and the record is
    // carried through all of them.
    TM_buildRecordTeams();
    for (int n = 0; n < o.seasons; n++) {
        // A reference to the one season record, not a copy: after TM_nextSeason the same fields
        // hold the outcome and next season's entries, which the prints further down rely on.
        const TMSeason &s = *TM_season();
        std::printf("\n=== season %d: seeds", s.seasonNumber + 1);
        for (uint32_t seed : cup->seeds)
            std::printf(" %u", seed);
        std::printf(", continental %s%s ===\n", kStatusNames[std::min<int>(s.continentalStatus, 2)],
                    s.continentalStatus == 2 ? (s.directEntry ? " (direct entry)" : " (first stage)") : "");
        const int userFixtures = playSeason(cup, o.steps);
        // When user fixtures were met the cup's own cursor is printed, so a restored season also
        // counts those settled before the save.
        std::printf("%u fixtures played, %u goals, %d user fixtures, %u steps\n", cup->matchesPlayed, cup->totalGoals,
                    userFixtures ? (int)cup->stepCursor : 0, cup->stepsDone);
        ZDTM_COMP *league = TM_getComp(cup, 0);
        std::printf("final table:\n");
        // The table is put in its final order first, since printTable shows the rows as they
        // stand.
        TM_sortGroup(league, &league->stage.groups[0]);
        printTable(league, 0);
        // Competition 2 exists only when the club plays a continental cup. Its last stage is read
        // as knock-out ties.
        if (cup->compCount > 2) {
            std::printf("continental cup, last stage:\n");
            ZDTM_COMP *cont = TM_getComp(cup, 2);
            const ZDTM_STAGE &st = cont->stage;
            for (int g = 0; g < st.treeGroups && g < TM_GROUPS; g++)
                printTie(cont, g);
            std::printf("  user club: %s\n", TM_userTeamStatus(cont, s.userClub) ? "out" : "to the end");
        }
        // Finding the scorer comes before the block is read: the name, team and goals below are
        // taken from the statistics block, not from the returned value.
        const uint32_t scorer = TM_findLeadingScorer(cup);
        const uint8_t *block = TM_statsBlock();
        if (scorer) {
            char16_t name[TMSTATS_NAME_CHARS];
            // The name is stored as 16-bit units with the low byte first, so the bytes 0x41 0x00
            // are "A". The team and the goals below are put together the same way.
            for (int i = 0; i < TMSTATS_NAME_CHARS; i++)
                name[i] = (char16_t)(block[TMSTATS_NAME + 2 * i] | block[TMSTATS_NAME + 2 * i + 1] << 8);
            std::printf("leading scorer: %s (%s), %d goals\n", TOOL_utf8(name, TMSTATS_NAME_CHARS).c_str(),
                        teamName((uint16_t)(block[TMSTATS_TEAM] | block[TMSTATS_TEAM + 1] << 8)).c_str(),
                        (int)(block[TMSTATS_GOALS] | block[TMSTATS_GOALS + 1] << 8));
        } else {
            std::printf("leading scorer: none\n");
        }
        // The order matters: the trophy is recorded from the season just played, then
        // TM_nextSeason turns the cup into the next one. The table, the ties and the scorer had to
        // be printed before this.
        const int trophy = TM_recordTrophy(cup);
        const int created = TM_nextSeason(cup);
        std::printf("season end:\n");
        std::printf("  user club %s: place %d, trophy %s\n", teamName(s.userClub).c_str(), s.userPlace + 1,
                    trophy ? "recorded" : "none");
        // The counts are capped so that the print stays within the lists of the season record.
        printField("promoted", s.promoted, std::min<int>(s.promotionCount, 5));
        printField("relegated", s.relegated, std::min<int>(s.relegationCount, 4));
        printField("lower division next season", s.lower, std::min<int>(s.lowerCount, TMSEASON_LOWER));
        std::printf("  domestic cup: winner %s, runner-up %s\n", teamName(s.cupWinner).c_str(),
                    teamName(s.cupRunnerUp).c_str());
        std::printf("  continental cup winner: %s\n", s.continentalWinner ? teamName(s.continentalWinner).c_str() : "-");
        std::printf("  next season: %s%s, %d clubs sent with it\n",
                    kStatusNames[std::min<int>(s.continentalStatus, 2)],
                    s.continentalStatus == 2 ? (s.directEntry ? " (direct entry)" : " (first stage)") : "",
                    s.sentCount);
        for (int i = 0; i < s.sentCount && i < 6; i++)
            std::printf("    sent: %s%s\n", teamName(s.sent[i]).c_str(), s.sentDirect[i] ? " (direct entry)" : "");
        // The field printed depends on next season's status: 2 goes with the champions' cup and
        // its direct entrants, 1 with the second cup; for 0 there is nothing to list.
        if (s.continentalStatus == 2) {
            printField("champions' cup first stage", s.champsFirst, 32);
            printField("champions' cup direct entrants", s.champsDirect, TMSEASON_DIRECT);
        } else if (s.continentalStatus == 1) {
            printField("second cup", s.secondField, 32);
        }
        printField("league order", s.nextOrder, league->stage.groups[0].teamCount);
        printHonours(s);
        const TMRecord *rec = TM_getRecord();
        // The record may be absent, which the loop condition covers. The club can be anywhere in
        // the list, so the whole list is searched.
        for (int i = 0; rec && i < rec->count && i < TM_RECORD_ENTRIES; i++)
            if (rec->entries[i].team == s.userClub)
                std::printf("  trophy record of %s: %u\n", teamName(s.userClub).c_str(), rec->entries[i].trophies);
        std::printf("  season mode: %s\n", seasonModeName(s.seasonMode));
        // TM_nextSeason answers 0 when the season mode is over; the loop then stops before
        // --seasons is used up.
        if (!created) {
            std::printf("no next season\n");
            break;
        }
        std::printf("  new seeds:");
        for (uint32_t seed : cup->seeds)
            std::printf(" %u", seed);
        std::printf("\n");
    }
    return 0;
}

// Reads a save block and insists on its exact size, so the callers can use the fixed offsets of
// the block without further length checks.
bool readBlock(const std::string &path, std::vector<uint8_t> &block)
{
    if (!TOOL_readFile(path, block)) {
        std::fprintf(stderr, "tmsim: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return false;
    }
    if (block.size() != (size_t)TMSAVE_BYTES) {
        std::fprintf(stderr, "tmsim: %s holds %zu bytes; a save block has %d\n", path.c_str(), block.size(),
                     TMSAVE_BYTES);
        return false;
    }
    return true;
}

// Prints a save block from its bytes alone. main calls it before the database is opened, which is
// why teams are shown as ids and not as names.
int showSave(const std::string &path)
{
    std::vector<uint8_t> b;
    if (!readBlock(path, b))
        return 1;
    const uint8_t *s = b.data();
    TMRequest r;
    // An answer of 0 means the list of user teams was cut to the room there is, and the heading
    // says so. A block the checks refuse is still printed, with a note.
    const int whole = TM_unpackRequest(s + TMSAVE_REQUEST, &r);
    std::printf("%s: type %d (request type %d)%s\n", path.c_str(), s[TMSAVE_TYPE], r.compType,
                TM_checkSaveBlock(s) < 0 ? ", refused by the checks" : "");
    std::printf("user teams (%d%s):", r.userTeamCount, whole ? "" : ", cut to the room");
    for (int i = 0; i < r.userTeamCount && i < TMREQUEST_USER_TEAMS; i++)
        std::printf(" %u", r.userTeams[i]);
    std::printf("\nseeds:");
    for (uint32_t seed : r.seeds)
        std::printf(" %u", seed);
    // 98 is a byte offset within the request; taking off the start of the season fields and
    // halving turns it into an index of the 16-bit array.
    std::printf("\nseason number %u, continental status %u\n", r.season[0], r.season[(98 - TMREQ_SEASON) / 2]);
    // Both counts come from the file, so they are capped to the size of their lists before they
    // are used as loop limits.
    const int cursor = std::min<int>(TM_saveGet16(s, TMSAVE_STEP_CURSOR), TMSAVE_STEP_CODES);
    const int results = std::min<int>(TM_saveGet16(s, TMSAVE_RESULT_COUNT), TMSAVE_RESULTS);
    std::printf("steps done %u, fixtures reached %u, stages done %u, round code %u, statistics offset %u\n",
                TM_saveGet16(s, TMSAVE_STEPS), TM_saveGet16(s, TMSAVE_FIXTURES_REACHED),
                TM_saveGet16(s, TMSAVE_STAGES_DONE), TM_saveGet16(s, TMSAVE_ROUND_CODE),
                TM_saveGet32(s, TMSAVE_STATS_OFFSET));
    std::printf("step codes (%d and the one at the cursor):", cursor);
    // The code at the cursor is printed too, hence the <=, and the second test holds when the
    // cursor is at the end of the list. A new line starts after every 40 codes.
    for (int i = 0; i <= cursor && i < TMSAVE_STEP_CODES; i++)
        std::printf("%s%d", i % 40 ? "" : "\n  ", TM_getStepCode(s, i));
    std::printf("\nstored results (%d):", results);
    for (int i = 0; i < results; i++) {
        // The top bit of the home goals is a mark and not part of the score: 0x83 with 1 prints as
        // "3-1*".
        const int home = s[TMSAVE_RESULT_LIST + 2 * i];
        std::printf("%s%d-%d%s", i % 12 ? " " : "\n  ", home & 0x7F, s[TMSAVE_RESULT_LIST + 2 * i + 1],
                    home & 0x80 ? "*" : "");
    }
    int seen = 0;
    // One bit per team of the index, the lowest bit first: team 10 is bit 2 of byte 1.
    for (int i = 0; i < TMSAVE_SEEN_BYTES * 8; i++)
        seen += (s[TMSAVE_SEEN + i / 8] >> (i % 8)) & 1;
    std::printf("\nseen teams: %d of the team index\n", seen);
    std::printf("player statistics: %u team sections\n", s[TMSAVE_STATS] | s[TMSAVE_STATS + 1] << 8);
    std::printf("redraws %u (second value %u)", TM_saveGet16(s, TMSAVE_REDRAWS), TM_saveGet16(s, TMSAVE_REDRAW_SECOND));
    // The generator words and the team list belong to a redraw and are shown only when there was
    // one. The list ends at the first 0 or at its full length.
    if (TM_saveGet16(s, TMSAVE_REDRAWS)) {
        std::printf(", generator");
        for (int w = 0; w < 6; w++)
            std::printf(" %u", TM_saveGet32(s, TMSAVE_REDRAW_RNG + 4 * w));
        std::printf(", teams");
        for (int i = 0; i < TMSAVE_INDEX_TEAMS && TM_saveGet16(s, TMSAVE_TEAM_INDEX + 2 * i); i++)
            std::printf(" %u", TM_saveGet16(s, TMSAVE_TEAM_INDEX + 2 * i));
    }
    std::printf("\n");
    return 0;
}

int runSeasons(ZDTM_CUP *cup, const Options &o);

// Rebuilds the cup from a save block and plays on. The database must be open already.
int restoreCompetition(ZDTM_CUP *cup, const Options &o)
{
    std::vector<uint8_t> b;
    if (!readBlock(o.restoreFile, b))
        return 1;
    if (TM_restoreState(cup, b.data(), nullptr, 0) < 0) {
        std::printf("%s: refused\n", o.restoreFile.c_str());
        return 1;
    }
    std::printf("restored type %d: %u steps, %d user fixtures settled\n", cup->compType, cup->stepsDone,
                (int)cup->stepCursor);
    // Set for every competition once the cup has been rebuilt; -1 is passed on when
    // --user-win-rate was not given.
    for (int c = 0; c < TM_COMPS; c++)
        TM_setUserWinRate(c, o.winRate);
    // Leagues go on in the season mode, with at least one season so that the saved one is finished
    // even without --seasons. The options are copied because the caller's are const.
    if (TM_leagueInfo(cup->compType)) {
        Options more = o;
        more.seasons = std::max(1, o.seasons);
        return runSeasons(cup, more);
    }
    runCompetition(cup, o.steps);
    return 0;
}

// Turns the options into a request, creates the competition and prints it; --seasons or --run then
// play it. Answers 1 when it cannot be created.
int createCompetition(ZDTM_CUP *cup, const Options &o)
{
    TMRequest r{};
    int type = o.type;
    if (o.prefab) {
        // Looks the group up in the table from groups to competition types; -1 is the answer for a
        // group that starts none. The type found replaces --type.
        type = TM_tableLookup(TM_GROUP_TYPES, TM_GROUP_TYPE_COUNT, o.prefab, -1);
        if (type < 0) {
            std::printf("group %d: no competition starts from it\n", o.prefab);
            return 1;
        }
        std::printf("group %d: competition type %d\n", o.prefab, type);
    }
    // A type whose competition has no script cannot be created: say so
    // rather than run a competition of nothing.
    const bool ownScript = (type >= 1 && type <= 4) || type == 34 || type == 32 || type == 33 || type == 47;
    // Types 1 to 4 and 34 have built-in scripts, 32 and 33 generated ones and 47 the custom cup's,
    // so these need no row in the script table.
    if (!ownScript && !TM_scriptRow(type)) {
        std::printf("type %d: cannot be created: the game has no competition script for it\n", type);
        return 1;
    }
    // Without --user the first team the type's menu offers is taken. If that is 0 as well, the
    // competition is created with no user team.
    const int user = o.user ? o.user : TM_offeredTeam(type);
    if (!o.user && user)
        std::printf("type %d: for team %d, the first its menu offers\n", type, user);
    r.compType = (uint8_t)type;
    r.loadScripts = 1;
    r.userTeamCount = user ? 1 : 0;
    r.userTeams[0] = (uint16_t)user;
    for (int i = 0; i < 6; i++)
        r.seeds[i] = o.seeds[i];
    uint8_t *gen = r.generated;
    // Filled in for every type; they describe the script the generated types are built from.
    gen[TMGEN_FORMAT] = (uint8_t)o.format;
    gen[TMGEN_TEAMS] = (uint8_t)o.teams;
    gen[TMGEN_GROUPS] = (uint8_t)o.groups;
    gen[TMGEN_QUALIFIERS] = (uint8_t)o.qualifiers;
    gen[TMGEN_KNOCKOUT_LEGS] = (uint8_t)o.legs;
    gen[TMGEN_FINAL_LEGS] = 1;
    gen[TMGEN_START_MONTH] = 7;
    gen[TMGEN_LEAGUE_LEGS] = (uint8_t)o.legs;
    // The generated team list: the user's team, then the database group's.
    int n = 0;
    if (user)
        r.generatedTeams[n++] = (uint16_t)user;
    if (o.fromGroup) {
        // The call fills the shared sort table with the group's teams, and the loop reads them
        // from there, so no other listing may come in between. The list stops at its own size or
        // at --teams. The user is not entered twice: user 5 with --teams 4 and a group of 3, 5, 9,
        // 11 gives 5, 3, 9, 11.
        const int listed = DB_listGroupTeams((uint32_t)o.fromGroup);
        DbTable *list = DB_table(DBT_SORT_TEAM);
        for (int i = 0; i < listed && n < TMREQUEST_GENERATED_TEAMS && n < o.teams; i++) {
            const uint16_t t = (uint16_t)DB_listAt(list, i);
            if (t != user)
                r.generatedTeams[n++] = t;
        }
    }
    r.customGroup = (uint16_t)o.fromGroup;
    // The trace covers the creation and a redraw; it is taken off again below, so draws made while
    // playing are not printed.
    if (o.trace)
        TM_setRandomTrace(traceDraw);
    // A league's season starts from its season record; other competitions
    // are created from the request alone.
    const bool season = o.prefab && type >= 5 && type <= 25 && TM_leagueInfo(type);
    // Both ways answer the number of teams, or a negative number on failure. The season record is
    // used only for a league started through --prefab.
    const int teams = season ? TM_startPrefabSeason(cup, &r) : TM_create(cup, &r);
    // Type 36 started through --prefab is redrawn even without --redraw. The draw counter is taken
    // before, so that the redraw's own draws can be printed.
    if (teams >= 0 && (o.redraw || (o.prefab && type == 36))) {
        const uint32_t before = cup->randomDraws;
        TM_redrawGroups(cup);
        std::printf("redrawn: %u draws\n", cup->randomDraws - before);
    }
    TM_setRandomTrace(nullptr);
    if (teams < 0) {
        std::printf("type %d: not created: %s\n", type, TM_scriptError());
        return 1;
    }
    std::printf("type %d: %d competition%s, %d teams, %u draws\n", type, cup->compCount,
                cup->compCount == 1 ? "" : "s", teams, cup->randomDraws);
    if (season) {
        const TMSeason *sr = TM_season();
        // League types start at 5, so league index 0 is type 5.
        std::printf("season %d of league %d: user club %u, continental status %d%s, relegated %d, lower division",
                    sr->seasonNumber + 1, sr->leagueIndex + 5, sr->userClub, sr->continentalStatus,
                    sr->directEntry ? " (direct entry)" : "", sr->relegationCount);
        for (int i = 0; i < sr->lowerCount; i++)
            std::printf(" %u", sr->lower[i]);
        std::printf("\n");
        if (sr->continentalStatus == 2)
            printTeams("champions' cup direct entrants", sr->champsDirect, TMSEASON_DIRECT);
    }
    for (int c = 0; c < cup->compCount; c++)
        printCompetition(cup, c, o.fixtures);
    if (o.run || o.seasons) {
        for (int c = 0; c < TM_COMPS; c++)
            TM_setUserWinRate(c, o.winRate);
    }
    // --seasons counts only for a season started through --prefab, and it goes before --run when
    // both are given.
    if (season && o.seasons)
        return runSeasons(cup, o);
    if (o.run)
        runCompetition(cup, o.steps);
    return 0;
}

// Reads numbers separated by commas into the seeds. Fewer than six, an empty place as in "1,,3" or
// another character between them is refused. The defaults may be partly overwritten by then, but
// main ends in that case.
bool seedsArg(const char *text, uint32_t *seeds)
{
    int n = 0;
    const char *p = text;
    while (n < 6) {
        char *end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 10);
        if (end == p)
            return false;
        seeds[n++] = (uint32_t)v;
        if (*end == 0)
            break;
        if (*end != ',')
            return false;
        p = end + 1;
    }
    return n == 6;
}

// Shows the script of a type without creating a competition, so the type, the count and the
// generated settings are written into the cup by hand. The three branches are the built-in
// scripts, the generated ones and those loaded from files.
int dumpType(ZDTM_CUP *cup, int type, const Options &o)
{
    ZDTM_COMP *comp0 = TM_getComp(cup, 0);
    cup->compType = (uint8_t)type;
    cup->compCount = 1;
    if ((type >= 1 && type <= 4) || type == 34) {
        std::printf("type %d: built-in script\n", type);
        if (TM_runCompScripts(comp0, type) == TM_SCRIPT_ERROR) {
            std::printf("  refused: %s\n", TM_scriptError());
            return 1;
        }
        return runStages(comp0, TM_SOURCE_BUFFER, "competition 0") ? 0 : 1;
    }
    if (type == 32 || type == 33) {
        // TM_buildGeneratedScript takes its settings from the request inside the cup, so they must
        // be written before it is called.
        uint8_t *gen = cup->request.generated;
        gen[TMGEN_FORMAT] = (uint8_t)o.format;
        gen[TMGEN_TEAMS] = (uint8_t)o.teams;
        gen[TMGEN_GROUPS] = (uint8_t)o.groups;
        gen[TMGEN_QUALIFIERS] = (uint8_t)o.qualifiers;
        gen[TMGEN_KNOCKOUT_LEGS] = (uint8_t)o.legs;
        gen[TMGEN_FINAL_LEGS] = (uint8_t)o.legs;
        gen[TMGEN_LEAGUE_LEGS] = (uint8_t)o.legs;
        std::printf("type %d: generated script: format %d, %d teams, %d groups, %d qualifiers a group, %d legs\n", type,
                    o.format, o.teams, o.groups, o.qualifiers, o.legs);
        if (TM_buildGeneratedScript(cup) == TM_SCRIPT_ERROR) {
            std::printf("  refused: %s\n", TM_scriptError());
            return 1;
        }
        return runStages(comp0, TM_SOURCE_BUFFER, "competition 0") ? 0 : 1;
    }
    const TMScriptFile *row = TM_scriptRow(type);
    if (!row) {
        std::printf("type %d: no script\n", type);
        return 1;
    }
    std::printf("type %d: %d part%s, source %d", type, row->parts, row->parts == 2 ? "s" : "", row->source);
    if (row->first)
        std::printf(", %s", row->first);
    if (row->second)
        std::printf(", %s; parts 2 and 3: %s, %s", row->second, TM_CONTINENTAL_FILES[0], TM_CONTINENTAL_FILES[1]);
    std::printf("\n");
    if (!TM_loadScripts(cup, type)) {
        std::printf("  not available: %s\n", TM_scriptError());
        return 1;
    }
    static const char *const kLabels[TMSCRIPT_PARTS] = {"part 0: the competition", "part 1: the domestic cup",
                                                        "part 2: the champions' cup", "part 3: the second cup"};
    bool ok = true;
    // A row with two parts stands for a league season: besides its own two files the two
    // continental scripts are loaded, which makes all the parts.
    const int parts = row->parts == 2 ? TMSCRIPT_PARTS : 1;
    for (int p = 0; p < parts; p++) {
        // There are more parts than competitions, so the part number is capped at the last
        // competition; with three of them, part 3 runs in the same one as part 2.
        ZDTM_COMP *comp = TM_getComp(cup, p < TM_COMPS ? p : TM_COMPS - 1);
        // runStages stands on the left of the && so that it runs for each part, even after an
        // earlier one was refused.
        ok = runStages(comp, TM_SOURCE_PART0 + p, kLabels[p]) && ok;
    }
    return ok ? 0 : 1;
}

int dumpFile(ZDTM_CUP *cup, const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (!TOOL_readFile(path, bytes)) {
        std::fprintf(stderr, "tmsim: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return 1;
    }
    // The custom script slot loads a file held in memory, through the
    // game's loader and its checks.
    TM_setCustomScript(bytes.data(), (int)bytes.size());
    TM_getComp(cup, 0);
    // 47 is the type whose script comes from the custom slot, so any file can be loaded this way.
    // The slot is emptied on both ways out below, because the bytes it was given end with this
    // function.
    if (!TM_loadScripts(cup, 47)) {
        std::printf("%s: not available: %s\n", path.c_str(), TM_scriptError());
        TM_setCustomScript(nullptr, 0);
        return 1;
    }
    std::printf("%s: %d schedule blocks\n", path.c_str(), TM_partBlockCount(0));
    const bool ok = runStages(TM_getComp(cup, 0), TM_SOURCE_PART0, "competition 0");
    TM_freeScripts();
    TM_setCustomScript(nullptr, 0);
    return ok ? 0 : 1;
}

// A custom cup's settings from text: "field value" lines.
bool readCustomSlot(const std::string &path, uint8_t *slot)
{
    std::vector<uint8_t> text;
    if (!TOOL_readFile(path, text)) {
        std::fprintf(stderr, "tmsim: cannot read %s: %s\n", path.c_str(), TOOL_readError().c_str());
        return false;
    }
    // Fields missing from the file stay 0, apart from the defaults written below and the team
    // counts worked out at the end.
    std::memset(slot, 0, TMCUSTOM_SETTINGS_BYTES);
    // These two do not go straight into the slot: the default of the league's teams is the number
    // of teams, which may come on a later line, and the meetings are stored in two places.
    long leagueTeams = -1, meetings = 1;
    struct Field {
        const char *name;
        int offset;
        int width;
    };
    // Maps each word of the text to its place in the settings and its width in bytes: 4 is written
    // as 32 bits, anything else as 16.
    static const Field kFields[] = {{"format", TMCUSTOM_FORMAT, 2},      {"teams", TMCUSTOM_TEAMS, 4},
                                    {"groups", TMCUSTOM_GROUPS, 2},      {"through", TMCUSTOM_THROUGH, 2},
                                    {"legs", TMCUSTOM_TIE_LEGS, 2},      {"final-legs", TMCUSTOM_FINAL_LEGS, 2},
                                    {"start-month", TMCUSTOM_START_MONTH, 2}, {"key", TMCUSTOM_KEY, 2},
                                    {"draw", TMCUSTOM_DRAW, 2}};
    // Written before the text is read, so that a line of the file replaces them.
    bytes::putLE16(slot + TMCUSTOM_DRAW, TMCUSTOM_DRAW_CROSSED);
    bytes::putLE16(slot + TMCUSTOM_TIE_LEGS, 1);
    bytes::putLE16(slot + TMCUSTOM_FINAL_LEGS, 1);
    std::string all(text.begin(), text.end());
    size_t at = 0;
    int line = 0;
    while (at < all.size()) {
        // A last line without a newline ends at the end of the text; at then goes past it and the
        // loop stops.
        size_t end = all.find('\n', at);
        if (end == std::string::npos)
            end = all.size();
        std::string l = all.substr(at, end - at);
        at = end + 1;
        line++;
        // Everything from the '#' on is cut off, so a line that is all comment becomes blank and
        // is skipped.
        if (const size_t hash = l.find('#'); hash != std::string::npos)
            l.resize(hash);
        char name[32];
        long value = 0;
        char extra = 0;
        // The third conversion is there to catch leftovers: "teams 16" gives 2 and is used, "teams
        // 16 x" gives 3 and "teams" gives 1, which are refused. A blank line gives a value below 1
        // and is skipped. The width 31 leaves room for the terminating zero in name.
        const int got = std::sscanf(l.c_str(), " %31s %ld %c", name, &value, &extra);
        if (got <= 0)
            continue;
        bool known = got == 2;
        if (known && !std::strcmp(name, "league-teams"))
            leagueTeams = value;
        else if (known && !std::strcmp(name, "meetings"))
            meetings = value;
        else if (known) {
            known = false;
            for (const Field &f : kFields)
                if (!std::strcmp(name, f.name)) {
                    known = true;
                    if (f.width == 4)
                        bytes::putLE32(slot + f.offset, (uint32_t)value);
                    else
                        bytes::putLE16(slot + f.offset, (uint16_t)value);
                }
        }
        // Tested after the value was written; that does no harm, since the caller drops the slot
        // when the answer is false. Values over 65535 are refused even for the 32-bit fields.
        if (!known || value < 0 || value > 65535) {
            std::fprintf(stderr, "tmsim: %s:%d: not a field and its value: %s\n", path.c_str(), line, l.c_str());
            return false;
        }
    }
    // Worked out after all the lines, so the order of the fields in the file does not matter.
    const uint32_t teams = bytes::getLE32(slot + TMCUSTOM_TEAMS);
    bytes::putLE32(slot + TMCUSTOM_LEAGUE_TEAMS, leagueTeams < 0 ? teams : (uint32_t)leagueTeams);
    bytes::putLE16(slot + TMCUSTOM_LEAGUE_MEETINGS, (uint16_t)meetings);
    bytes::putLE16(slot + TMCUSTOM_GROUP_MEETINGS, (uint16_t)meetings);
    return true;
}

// Compiles the settings into a script, then prints it, plays it, or both. Settings the checks
// refuse are still compiled, so that --dump can show the result; --run is stricter.
int customCup(ZDTM_CUP *cup, const Options &o)
{
    uint8_t slot[TMCUSTOM_SETTINGS_BYTES];
    if (!readCustomSlot(o.customFile, slot))
        return 1;
    const char *field = "";
    const bool sound = TM_checkCustomSettings(slot, &field);
    if (!sound)
        std::printf("%s: refused by the custom cup's checks: %s\n", o.customFile.c_str(), field);
    // Must come before the build, which draws from the generator; the same seeds and settings then
    // give the same script.
    TM_seedRandom(cup, o.seeds);
    const int size = TM_buildCustomScript(slot, cup);
    if (!size) {
        std::printf("%s: not compiled: %s\n", o.customFile.c_str(), TM_scriptError());
        TM_freeCustomScript();
        return 1;
    }
    std::printf("%s: %d bytes, %u draws\n", o.customFile.c_str(), size, cup->randomDraws);
    int rc = 0;
    // Without --run the script is printed even when --dump was not given.
    if (o.dump || !o.run) {
        int length = 0;
        const uint8_t *image = TM_customImage(&length);
        std::string out;
        const char *why = "";
        if (!TRM_print(image, length, o.customFile, out, &why)) {
            std::printf("refused by the loader's checks: %s\n", why);
            rc = 1;
        } else {
            std::fputs(out.c_str(), stdout);
            // The lengths stand as 16-bit values with the high byte first, two bytes a block, so
            // block 3 has its length 6 bytes after the start of the table.
            std::printf("# header: %d blocks (byte 32)", image[TMSCRIPT_OFF_BLOCK_COUNT]);
            for (int n = 0; n < image[TMSCRIPT_OFF_BLOCK_COUNT]; n++)
                std::printf("%s block %d: %d bytes at %d", n ? "," : ":", n,
                            bytes::getBE16(image + TMSCRIPT_OFF_LENGTHS + 2 * n), TMSCRIPT_OFF_LENGTHS + 2 * n);
            std::printf("\n");
        }
    }
    if (o.run && rc == 0) {
        // The key must hold the teams; any database group will do here.
        const uint16_t key = bytes::getLE16(slot + TMCUSTOM_KEY);
        const int listed = DB_listGroupTeams(key);
        const uint32_t teams = bytes::getLE32(slot + TMCUSTOM_TEAMS);
        // Settings the checks refused are not played, except when the complaint is about the key:
        // the test of the team count below takes its place.
        if (!sound && std::strcmp(field, "key") != 0) {
            rc = 1;
        } else if (listed < (int)teams) {
            std::printf("group %u holds %d teams, not %u: not played\n", key, listed, teams);
            rc = 1;
        } else {
            TMRequest r{};
            r.compType = 47;
            r.loadScripts = 1;
            r.customGroup = key;
            // The table still holds the listing of the key's group made above, so without --user
            // its first team becomes the user's.
            const int user = o.user ? o.user : (int)DB_listAt(DB_table(DBT_SORT_TEAM), 0);
            r.userTeamCount = 1;
            r.userTeams[0] = (uint16_t)user;
            for (int i = 0; i < 6; i++)
                r.seeds[i] = o.seeds[i];
            // Completes the request from the custom cup before it is created. The compiled script
            // is kept until the end of the function, after the competition has been played.
            TM_fillCustomRequest(&r);
            if (o.trace)
                TM_setRandomTrace(traceDraw);
            const int created = TM_create(cup, &r);
            TM_setRandomTrace(nullptr);
            if (created < 0) {
                std::printf("custom cup: not created: %s\n", TM_scriptError());
                rc = 1;
            } else {
                std::printf("custom cup: %d teams, for team %d\n", created, user);
                for (int c = 0; c < cup->compCount; c++)
                    printCompetition(cup, c, o.fixtures);
                for (int c = 0; c < TM_COMPS; c++)
                    TM_setUserWinRate(c, o.winRate);
                runCompetition(cup, o.steps);
            }
        }
    }
    TM_freeCustomScript();
    return rc;
}

// Reads the number after an option and moves i onto it, so main's loop goes on behind the value. A
// missing value, a sign below zero, trailing characters as in "12x" and numbers above most are
// refused, and out then keeps its default. The default limit suits the settings stored in a byte.
bool intArg(int argc, char **argv, int &i, int &out, long most = 255)
{
    if (i + 1 >= argc)
        return false;
    char *end = nullptr;
    const long v = std::strtol(argv[++i], &end, 10);
    if (!end || *end || v < 0 || v > most)
        return false;
    out = (int)v;
    return true;
}

} // namespace

// Parses the options, brings up the tournament heap and the front end's competition context, and
// runs one job. Exit status 2 stands for bad arguments, 1 for a job that failed or found problems.
int main(int argc, char **argv)
{
    Options o;
    std::string script;
    TOOL_dataDir() = TOOL_defaultDataDir(argv[0]);
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        bool ok = true;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a == "--dump-script" && i + 1 < argc)
            script = argv[++i];
        else if (a == "--data" && i + 1 < argc)
            TOOL_dataDir() = argv[++i];
        else if (a == "--format")
            ok = intArg(argc, argv, i, o.format);
        else if (a == "--teams")
            ok = intArg(argc, argv, i, o.teams);
        else if (a == "--groups")
            ok = intArg(argc, argv, i, o.groups);
        else if (a == "--qualifiers")
            ok = intArg(argc, argv, i, o.qualifiers);
        else if (a == "--legs")
            ok = intArg(argc, argv, i, o.legs);
        else if (a == "--continental")
            ok = intArg(argc, argv, i, o.continental);
        else if (a == "--type")
            ok = intArg(argc, argv, i, o.type);
        else if (a == "--user")
            ok = intArg(argc, argv, i, o.user, 65535);
        else if (a == "--from-group")
            ok = intArg(argc, argv, i, o.fromGroup, 65535);
        else if (a == "--seeds")
            ok = i + 1 < argc && seedsArg(argv[++i], o.seeds);
        else if (a == "--fixtures")
            o.fixtures = true;
        else if (a == "--trace-draws")
            o.trace = true;
        else if (a == "--check-data")
            o.checkData = true;
        else if (a == "--offered")
            o.offered = true;
        else if (a == "--custom" && i + 1 < argc)
            o.customFile = argv[++i];
        else if (a == "--dump")
            o.dump = true;
        else if (a == "--redraw")
            o.redraw = true;
        else if (a == "--run")
            o.run = true;
        else if (a == "--user-win-rate")
            ok = intArg(argc, argv, i, o.winRate, 15);
        else if (a == "--steps")
            ok = intArg(argc, argv, i, o.steps, 1000000);
        else if (a == "--save-at" && i + 2 < argc) {
            // Takes two values, the number and the file, and the condition above makes sure both
            // are there. User fixtures are numbered from 1, so 0 is refused.
            ok = intArg(argc, argv, i, o.saveAt, 1985) && o.saveAt > 0;
            o.saveFile = argv[++i];
        } else if (a == "--restore" && i + 1 < argc)
            o.restoreFile = argv[++i];
        else if (a == "--show-save" && i + 1 < argc)
            o.showFile = argv[++i];
        else if (a == "--seasons")
            ok = intArg(argc, argv, i, o.seasons, 99);
        else if (a == "--play")
            o.play = true;
        else if (a == "--setup-match")
            o.setupMatch = true;
        else if (a == "--abandon")
            ok = intArg(argc, argv, i, o.abandon, 100000);
        else if (a == "--half")
            ok = intArg(argc, argv, i, o.half, 45);
        else if (a == "--game" && i + 1 < argc)
            o.game = argv[++i];
        else if (a == "--prefab")
            ok = intArg(argc, argv, i, o.prefab, 65535);
        else
            ok = false;
        // Also reached by an option whose value is missing at the end of the line, since it
        // matches no branch above.
        if (!ok) {
            usage(stderr);
            return 2;
        }
    }
    // Set before anything is played, as the play functions read the options through it.
    g_options = &o;
    // Needs neither the data folder nor the heap, so it is done before they are set up.
    if (!o.showFile.empty())
        return showSave(o.showFile);
    if (script.empty() && o.type < 0 && !o.checkData && !o.offered && !o.prefab && o.restoreFile.empty() && o.customFile.empty()) {
        usage(stderr);
        return 2;
    }
    if (o.play) {
        // The game's start-up (in its folder) opens the database the
        // competition and the matches share.
        std::error_code ec;
        // The path is made absolute first, because a relative one would no longer fit once the
        // start-up works in the game's folder.
        TOOL_dataDir() = std::filesystem::absolute(TOOL_dataDir(), ec).string();
        MatchRunSetup run;
        run.game = o.game.empty() ? MATCHRUN_defaultGame(argv[0]) : o.game;
        run.tool = "tmsim";
        if (!MATCHRUN_start(run))
            return 1;
        // Game time is taken at once: matches run as fast as they can.
        BE_setUnpaced(1);
    }
    // The hooks must be in place before any script is loaded; they let the tournament code read
    // through the tool's data folder.
    TM_setScriptFileHooks(loadFromData, TOOL_freeHook);
    TM_initHeap();
    if (TM_getHeap() < 0) {
        std::fprintf(stderr, "tmsim: the tournament heap cannot be made\n");
        return 1;
    }
    // The season record is emptied before the continental status from the command line goes into
    // it; the other way round the status would be lost.
    TM_clearSeasonRecord();
    TM_setContinentalStatus(o.continental);
    // The front end's competition context.
    FETM_init();
    ZDTM_CUP *context = FETM_getContext();
    if (!context) {
        std::fprintf(stderr, "tmsim: the competition context cannot be made\n");
        return 1;
    }
    // Wraps the pointer without owning it: the cup belongs to the front end's context and is
    // released by FETM_purgeCup below.
    struct {
        ZDTM_CUP *get() const { return p; }
        ZDTM_CUP *p;
    } cup{context};
    int rc;
    // When several jobs are given, the first of this chain wins: the data check, the offers, a
    // custom cup, a competition to create or restore, and last the script dump.
    if (o.checkData) {
        // The order is the same in every branch that needs the database: first the hooks that read
        // the files, then the database heap, then the texts.
        TEXT_setFileHooks(TOOL_loadHook, TOOL_freeHook);
        DB_createHeap();
        TEXT_init(0);
        const int problems = TM_checkWorld(cup.get(), printCheck);
        std::printf("%d problem%s\n", problems, problems == 1 ? "" : "s");
        rc = problems ? 1 : 0;
    } else if (o.offered) {
        TEXT_setFileHooks(TOOL_loadHook, TOOL_freeHook);
        DB_createHeap();
        TEXT_init(0);
        rc = listOffered();
    } else if (!o.customFile.empty()) {
        TEXT_setFileHooks(TOOL_loadHook, TOOL_freeHook);
        DB_createHeap();
        TEXT_init(0);
        rc = customCup(cup.get(), o);
    } else if (o.type >= 0 || o.prefab || !o.restoreFile.empty()) {
        // With --play the game's start-up has opened the database already, and it must not be set
        // up a second time.
        if (!o.play) {
            TEXT_setFileHooks(TOOL_loadHook, TOOL_freeHook);
            DB_createHeap();
            TEXT_init(0);
        }
        rc = o.restoreFile.empty() ? createCompetition(cup.get(), o) : restoreCompetition(cup.get(), o);
    } else {
        char *end = nullptr;
        // An argument that is a number to its last character is a competition type; anything else
        // is a file name. "34" is a type, while in "34.trm" the number stops at the dot and the
        // file is read.
        const long type = std::strtol(script.c_str(), &end, 10);
        rc = (end && *end == 0 && !script.empty()) ? dumpType(cup.get(), (int)type, o) : dumpFile(cup.get(), script);
    }
    // Taken down in this order: the context's cup, the loaded scripts, and last the tournament
    // heap.
    FETM_purgeCup();
    TM_freeScripts();
    TM_purgeHeap();
    return rc;
}
