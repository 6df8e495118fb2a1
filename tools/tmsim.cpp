// tmsim: runs the tournament manager's competition scripts the way the game
// does, and prints what they describe.
//
//   tmsim --dump-script FILE          a script file, loaded by the game's loader
//   tmsim --dump-script TYPE          a competition type: its table row and its
//                                     loaded parts, its built-in script, or the
//                                     script generated from --teams --format
//                                     --groups --qualifiers --legs
#include "cmn/mem.h"
#include "tools/tooldata.h"
#include "tournament/tm.h"
#include "tournament/tminterp.h"
#include "tournament/tmscript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Loads a tournament script and prints it by running the game's own interpreter one stage at a
// time. main reads the options, installs the file hooks and the heap, clears one ZDTM_CUP and
// passes it to dumpType for a numeric argument or to dumpFile for other text. Both end in
// runStages, which restarts the interpreter at the cursor the last stage left and gives each
// filled stage to printStage and printGroup. The hooks and the heap come before loading. The exit
// code is 1 for a script that is refused or cannot be loaded and 2 for bad arguments.
void usage(FILE *to)
{
    std::fprintf(to,
                 "usage: tmsim [options] --dump-script FILE|TYPE\n"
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
                 "  --continental S   national seasons: the continental status 0, 1 or 2\n");
}

// Fits TOOL_loadHook to the two-argument form TM_setScriptFileHooks takes, with 0 for the middle
// argument. main registers it together with TOOL_freeHook, so the two must stay a matching pair.
void *loadFromData(const char *name, int *size) { return TOOL_loadHook(name, 0, size); }

const char *stageTypeName(int t)
{
    // Only 0 to 4 have names of their own; a value such as 5 falls to the default and prints as
    // single matches.
    switch (t) {
    case 1: return "groups";
    case 2: return "knock-out tree";
    case 3: return "scripted groups";
    case 4: return "league";
    case 0: return "none";
    default: return "single matches";
    }
}

// Puts a space before the label and commas between the values, so several lists can share one
// line: 3, 1 and 4 print as 3,1,4 after the label.
void printList(const char *label, const uint8_t *v, int n)
{
    std::printf(" %s", label);
    for (int i = 0; i < n; i++)
        std::printf("%s%d", i ? "," : " ", v[i]);
}

void printGroup(const ZDTM_COMP *comp, int g)
{
    const ZDTM_GROUP &grp = comp->stage.groups[g];
    const ZDTM_RULES &r = grp.rules;
    std::printf("    group %d: %d teams, %d legs, points %d/%d/%d", g, grp.teamCount, grp.matchNum, grp.pointsWin,
                grp.pointsDraw, grp.pointsLose);
    // From here to the name, a field prints only when it is not zero, so a short line means the
    // script left the rest at zero.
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
            // Places are stored 13 higher than they are printed, so a stored 14 is place 1.
            // Destination 49 is the pool, 90 to 138 are groups 0 to 48, and other numbers print as
            // they are.
            std::printf("%s place %d to ", k ? "," : "", r.advancePos[k] - 13);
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
    if (!grp.schedule)
        return;
    int length = 0;
    // scriptSource, set by runStages, tells the lookup which script's blocks to search, so the
    // number alone does not identify a block.
    const uint8_t *b = TM_scheduleBlock(comp->scriptSource, grp.schedule, &length);
    if (!b) {
        std::printf("      schedule block %u: not loaded\n", grp.schedule);
        return;
    }
    std::printf("      schedule block %u: %d records\n", grp.schedule, (length - 1) / TMSCRIPT_RECORD);
    // The length counts one byte more than the records. With records of R bytes, three of them
    // make 3R + 1, and the strict comparison admits offsets 0, R and 2R but not the odd byte at
    // the end.
    for (int i = 0; i + TMSCRIPT_RECORD < length; i += TMSCRIPT_RECORD) {
        const uint8_t *rec = b + i;
        // Slots count quarter hours from 10:00: slot 20 gives 600 + 300 = 900 minutes, printed as
        // 15:00. Months are stored from zero, hence the 1 added below, while days print as stored.
        const int minutes = 600 + 15 * rec[TMREC_SLOT];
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
    for (int g = 0; g < TM_GROUPS; g++) {
        const ZDTM_GROUP &grp = s.groups[g];
        // Looks at all TM_GROUPS slots, not just the first groupCount, so a group the script
        // filled beyond its declared count still shows up.
        if (g < s.groupCount || grp.teamCount || grp.schedule)
            printGroup(comp, g);
    }
}

// Runs one competition's script stage by stage from its first word.
bool runStages(ZDTM_COMP *comp, int source, const char *label)
{
    std::printf("%s\n", label);
    // Must be set before the first stage runs, because printGroup finds the schedule blocks
    // through it.
    comp->scriptSource = (uint8_t)source;
    int32_t at = 0;
    for (int n = 0;; n++) {
        const int r = TM_runStageScript(comp, at);
        // TM_checkStage is reached only when the interpreter did not fail; the reason for either
        // refusal is then read from TM_scriptError.
        if (r == TM_SCRIPT_ERROR || !TM_checkStage(comp)) {
            std::printf("  refused: %s\n", TM_scriptError());
            return false;
        }
        // The end word right after a stage end describes no stage.
        if (r == TMOP_END && n > 0 && comp->scriptCursor == at + 1)
            return true;
        // A stage that runs straight into the end word is printed before the loop stops, so the
        // last stage is not lost.
        printStage(comp, n);
        if (r == TMOP_END)
            return true;
        // The next stage begins where this one stopped. If the cursor is 40 and the next run
        // returns the end word with the cursor at 41, nothing lay between, and the test above ends
        // the dump without printing an empty stage.
        at = comp->scriptCursor;
    }
}

// intArg holds each value to 0 to 255, so the casts to bytes in dumpType lose nothing. The usage
// text repeats these defaults and has to change with them.
struct Options {
    int format = 0, teams = 8, groups = 2, qualifiers = 2, legs = 1, continental = 0;
};

// Sorts the type into one of three routes: built-in scripts, generated scripts, then rows of the
// script table. The answer is the program's exit code, 0 only when each stage that was run was
// accepted.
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
        // Starts again at word 0 of the script buffer, so the dump covers the script from its
        // first stage wherever the call above left the cursor.
        return runStages(comp0, TM_SOURCE_BUFFER, "competition 0") ? 0 : 1;
    }
    if (type == 32 || type == 33) {
        uint8_t *gen = cup->request.generated;
        gen[TMGEN_FORMAT] = (uint8_t)o.format;
        gen[TMGEN_TEAMS] = (uint8_t)o.teams;
        gen[TMGEN_GROUPS] = (uint8_t)o.groups;
        gen[TMGEN_QUALIFIERS] = (uint8_t)o.qualifiers;
        // One --legs value fills three entries, for the ties, the final and the league, so a
        // mixture of leg counts cannot be asked for here.
        gen[TMGEN_KNOCKOUT_LEGS] = (uint8_t)o.legs;
        gen[TMGEN_FINAL_LEGS] = (uint8_t)o.legs;
        gen[TMGEN_LEAGUE_LEGS] = (uint8_t)o.legs;
        std::printf("type %d: generated script: format %d, %d teams, %d groups, %d qualifiers a group, %d legs\n", type,
                    o.format, o.teams, o.groups, o.qualifiers, o.legs);
        // The builder is given only the cup, so the request bytes above have to be filled first.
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
    // A two-part row is dumped as all TMSCRIPT_PARTS parts, since the two continental files join
    // its own two as parts 2 and 3. Other rows have part 0 alone.
    const int parts = row->parts == 2 ? TMSCRIPT_PARTS : 1;
    for (int p = 0; p < parts; p++) {
        // Parts beyond the last competition slot share that slot. This works because each part is
        // run and printed completely before the next one overwrites it.
        ZDTM_COMP *comp = TM_getComp(cup, p < TM_COMPS ? p : TM_COMPS - 1);
        // The call stands to the left of ok, so a refused part does not keep the later parts from
        // being printed, yet the result stays false.
        ok = runStages(comp, TM_SOURCE_PART0 + p, kLabels[p]) && ok;
    }
    return ok ? 0 : 1;
}

int dumpFile(ZDTM_CUP *cup, const std::string &path)
{
    std::vector<uint8_t> bytes;
    if (!TOOL_readFile(path, bytes)) {
        std::fprintf(stderr, "tmsim: cannot read %s\n", path.c_str());
        return 1;
    }
    // The custom script slot loads a file held in memory, through the
    // game's loader and its checks.
    TM_setCustomScript(bytes.data(), (int)bytes.size());
    TM_getComp(cup, 0);
    // Type 47 is the one that loads from the custom script slot filled above.
    if (!TM_loadScripts(cup, 47)) {
        std::printf("%s: not available: %s\n", path.c_str(), TM_scriptError());
        // The slot is emptied on this path too, before the vector handed to it is destroyed.
        TM_setCustomScript(nullptr, 0);
        return 1;
    }
    std::printf("%s: %d schedule blocks\n", path.c_str(), TM_partBlockCount(0));
    const bool ok = runStages(TM_getComp(cup, 0), TM_SOURCE_PART0, "competition 0");
    // Waits until the stages are printed, because printGroup still looks up schedule blocks in the
    // loaded part.
    TM_freeScripts();
    TM_setCustomScript(nullptr, 0);
    return ok ? 0 : 1;
}

// Reads the word after option i as a whole decimal number from 0 to 255 and moves i onto it, so
// main's loop steps past it. A missing word, trailing letters as in 8x, or 256 gives false and
// leaves out unchanged.
bool intArg(int argc, char **argv, int &i, int &out)
{
    if (i + 1 >= argc)
        return false;
    char *end = nullptr;
    const long v = std::strtol(argv[++i], &end, 10);
    if (!end || *end || v < 0 || v > 255)
        return false;
    out = (int)v;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    std::string script;
    // Set before the options are read, so that --data can replace it.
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
        else
            ok = false;
        // A --dump-script or --data with no word after it matches no branch above and arrives here
        // like an unknown option.
        if (!ok) {
            usage(stderr);
            return 2;
        }
    }
    if (script.empty()) {
        usage(stderr);
        return 2;
    }
    TM_setScriptFileHooks(loadFromData, TOOL_freeHook);
    TM_initHeap();
    if (TM_getHeap() < 0) {
        std::fprintf(stderr, "tmsim: the tournament heap cannot be made\n");
        return 1;
    }
    TM_setContinentalStatus(o.continental);
    auto cup = std::make_unique<ZDTM_CUP>();
    std::memset(cup.get(), 0, sizeof(ZDTM_CUP));
    char *end = nullptr;
    const long type = std::strtol(script.c_str(), &end, 10);
    // The argument is a type only if strtol consumes all of it: 34 is type 34, while 34.trm stops
    // at the dot and is opened as a file. A file whose name is all digits needs a path such as
    // ./34.
    const int rc = (end && *end == 0 && !script.empty()) ? dumpType(cup.get(), (int)type, o) : dumpFile(cup.get(), script);
    // dumpType leaves its loaded scripts in place, so they are freed here, before the heap is
    // purged.
    TM_freeScripts();
    TM_purgeHeap();
    return rc;
}
