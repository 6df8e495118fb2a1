// The competition script interpreter.
#include "tournament/tminterp.h"

#include "cmn/print.h"
#include "tournament/tm.h"
#include "tournament/tmscript.h"

#include <cstring>

namespace {

// The run in progress: the words and where the end word lies.
struct Run {
    // The cursor, the current group and the last opcode live in this record rather than in Run, so
    // they outlast the run and the next stage can go on from them.
    ZDTM_COMP *comp;
    const uint32_t *words;
    int32_t last; // index of the last word (the end word of a sound script)
    bool failed;
};

// The next argument. An argument at or past the last word would take the end
// word (or read past the script): the run fails instead.
uint32_t arg(Run &r)
{
    // When a handler asks for an argument the cursor already stands past the opcode. In a script
    // of 10 words, last is 9, and an argument at index 9 is refused.
    ZDTM_COMP *c = r.comp;
    if (c->scriptCursor < 0 || c->scriptCursor >= r.last) {
        // Just the first failure writes the message. An opcode with two arguments asks again after
        // the first has failed, and that second request must not replace the text.
        if (!r.failed)
            TM_setScriptError("script: opcode %u at word %d has no argument before the end", c->scriptWord,
                              (int)c->scriptCursor - 1);
        r.failed = true;
        return 0;
    }
    return r.words[c->scriptCursor++];
}

// The group chosen by the latest CREATE of a group; the modulo keeps the index inside the array
// whatever the record holds.
ZDTM_GROUP &group(Run &r) { return r.comp->stage.groups[r.comp->scriptGroup % TM_GROUPS]; }
ZDTM_RULES &rules(Run &r) { return group(r).rules; }

// Counts the rule opcodes met, not the highest slot written, and stops at the room available.
// Giving the same rule twice therefore counts two.
void countUp(uint8_t &count, int room)
{
    if (count < room)
        count++;
}

// A single code picks both the kind and the number by its range: 69 is stage 0, and 92 is group 2
// because groups start at 90. A code outside the ranges, or the 0 of a failed argument, changes
// nothing.
void opCreate(Run &r, uint32_t)
{
    const uint32_t code = arg(r);
    ZDTM_COMP *c = r.comp;
    if (code >= TMARG_STAGE0 && code < TMARG_STAGE0 + TM_STAGES) {
        c->createKind = 0;
        c->scriptStage = (uint16_t)(code - TMARG_STAGE0);
    } else if (code >= TMARG_GROUP0 && code < TMARG_GROUP0 + TM_GROUPS) {
        c->createKind = 1;
        c->scriptGroup = (uint16_t)(code - TMARG_GROUP0);
    } else if (code == TMARG_KIND2) {
        c->createKind = 2;
    } else if (code == TMARG_KIND3) {
        c->createKind = 3;
    }
}

// Like most handlers here this keeps just the low byte of the argument, so 256 would be stored as
// 0.
void opStageType(Run &r, uint32_t) { r.comp->stage.stageType = (uint8_t)arg(r); }
void opStageAmnt(Run &r, uint32_t) { r.comp->stageCount = (uint8_t)arg(r); }
void opTreeSize(Run &r, uint32_t) { r.comp->stage.treeSize = (uint8_t)arg(r); }
void opGroupAmnt(Run &r, uint32_t) { r.comp->stage.groupCount = (uint8_t)arg(r); }
// The count is stored unchecked; TM_checkStage is what compares it with the room, so it has to run
// before the teams are relied on.
void opGroupTeamAmnt(Run &r, uint32_t) { group(r).teamCount = (uint8_t)arg(r); }
void opSchedule(Run &r, uint32_t) { group(r).schedule = arg(r); }
void opScheduleType(Run &r, uint32_t) { r.comp->stage.scheduleType = (uint16_t)(arg(r) & 0xFF); }
void opMatchPlayType(Run &r, uint32_t) { r.comp->stage.matchPlayType = (uint8_t)arg(r); }
// The argument goes through an unsigned byte into a signed one, which lets a script give negative
// points: 255 is stored as -1.
void opPointsWin(Run &r, uint32_t) { group(r).pointsWin = (int8_t)(uint8_t)arg(r); }
void opPointsLose(Run &r, uint32_t) { group(r).pointsLose = (int8_t)(uint8_t)arg(r); }
void opPointsDraw(Run &r, uint32_t) { group(r).pointsDraw = (int8_t)(uint8_t)arg(r); }

// The opcode itself selects the slot: opcode 14 writes slot 2. The place comes first in the script
// and the destination second.
void opAdvanceRule(Run &r, uint32_t op)
{
    const uint32_t pos = arg(r);
    const uint32_t dest = arg(r);
    ZDTM_RULES &ru = rules(r);
    const int k = (int)op - TMOP_ADVANCE_RULE1;
    ru.advancePos[k] = (uint8_t)pos;
    ru.advanceDest[k] = (uint8_t)dest; // 49, the pool, is kept as it stands
    countUp(ru.advanceCount, TM_ADVANCE_RULES);
}

void opTieBreaker(Run &r, uint32_t op)
{
    ZDTM_RULES &ru = rules(r);
    ru.tieBreakers[op - TMOP_TIEBREAKER_RULE1] = (uint8_t)arg(r);
    countUp(ru.tieBreakerCount, TM_TIEBREAKERS);
}

// There is one field for this rule, so a later opcode replaces an earlier one, although the count
// still rises up to its limit.
void opInGameTieBreaker(Run &r, uint32_t)
{
    ZDTM_RULES &ru = rules(r);
    ru.inGameTieBreaker = (uint8_t)arg(r);
    countUp(ru.inGameCount, TM_INGAME_TIEBREAKERS);
}

void opQualifyRule(Run &r, uint32_t op)
{
    ZDTM_RULES &ru = rules(r);
    ru.qualifyRules[op - TMOP_QUALIFY_RULE1] = (uint8_t)arg(r);
    countUp(ru.qualifyCount, TM_QUALIFY_RULES);
}

void opAdvanceInto(Run &r, uint32_t) { group(r).advanceInto = (uint8_t)arg(r); }
void opTeamSource(Run &r, uint32_t) { r.comp->teamSource = (uint8_t)arg(r); }
void opDbRequest(Run &r, uint32_t) { group(r).dbRequest = (uint16_t)arg(r); }
void opMatchNum(Run &r, uint32_t) { group(r).matchNum = (uint8_t)arg(r); }
// The argument is read and dropped. Without the read the run would take it for the next opcode.
void opElimRequest(Run &r, uint32_t) { arg(r); }

// Here the target comes before the place, the reverse of the advance rules. Target 140 is
// competition 1, as 139 stands for competition 0.
void opSetStorage(Run &r, uint32_t)
{
    const uint32_t target = arg(r);
    const uint32_t pos = arg(r);
    ZDTM_RULES &ru = rules(r);
    ru.storePosition = (uint8_t)pos;
    ru.storeComp = (uint8_t)(target - TMARG_COMP0);
}

void opGetStorage(Run &r, uint32_t) { group(r).fromStorage = 1; }
void opSeedQualifier(Run &r, uint32_t) { group(r).seedQualifier = (uint16_t)arg(r); }
// TMSL_END reaches this and the run goes on behind it. STAGE_END has a row too, but TM_runScript
// returns on that word before it looks in the table.
void opNothing(Run &, uint32_t) {}

// While the cup is restoring, the opcode is passed over and the return flag keeps its value.
void opReturnFrontEnd(Run &r, uint32_t)
{
    if (!TM_compCup(r.comp)->restoring)
        r.comp->returnToFrontEnd = 1;
}

void opReturnNoUsers(Run &r, uint32_t) { r.comp->returnNoUsers = 1; }
void opReturnUsersEliminated(Run &r, uint32_t) { r.comp->returnUsersEliminated = 1; }
void opNameStage(Run &r, uint32_t) { r.comp->stage.stageName = (uint16_t)arg(r); }
void opNameGroup(Run &r, uint32_t) { group(r).groupName = (uint16_t)arg(r); }
void opPlayoffRound(Run &r, uint32_t) { group(r).playoffRound = (uint8_t)arg(r); }
void opBestRunner(Run &r, uint32_t) { r.comp->advanceBestRunner = 1; }
void opInitRound1(Run &r, uint32_t) { r.comp->roundStartMode = 1; }
void opInitRound2(Run &r, uint32_t) { r.comp->roundStartMode = 2; }
// Written to the cup, not to the competition, so the cup's competitions share one value.
void opQualifyRound1(Run &r, uint32_t) { TM_compCup(r.comp)->qualifyingRoundMode = 1; }
void opQualifyRound2(Run &r, uint32_t) { TM_compCup(r.comp)->qualifyingRoundMode = 2; }
void opCarryStats(Run &r, uint32_t) { r.comp->carryForwardStats = 1; }
void opUseGroupPlayType(Run &r, uint32_t) { group(r).useGroupPlayType = 1; }
void opCopyTransferred(Run &r, uint32_t) { r.comp->copyTransferredTeam = 1; }

struct Opcode {
    const char *name;
    // The run does not consult this number: each handler fetches its own arguments. It serves
    // TM_opcodeArgs and has to agree with what the handler reads.
    int args;
    void (*handler)(Run &, uint32_t);
};

// The opcode word is the index, so the rows must stay in the order of the TMOP constants. Note
// that the two round-one openers, 49 and 50, come before the two for round two, 51 and 52.
const Opcode kOpcodes[TMOP_COUNT] = {
    {"CREATE", 1, opCreate},
    {"STAGE_TYPE", 1, opStageType},
    {"STAGE_AMNT", 1, opStageAmnt},
    {"PLAYOFF_TREE_SIZE", 1, opTreeSize},
    {"GROUP_AMNT", 1, opGroupAmnt},
    {"GROUP_TEAM_AMNT", 1, opGroupTeamAmnt},
    {"SCHEDULE", 1, opSchedule},
    {"SCHEDULE_TYPE", 1, opScheduleType},
    {"MATCH_PLAY_TYPE", 1, opMatchPlayType},
    {"POINTS_WIN", 1, opPointsWin},
    {"POINTS_LOSE", 1, opPointsLose},
    {"POINTS_DRAW", 1, opPointsDraw},
    {"ADVANCE_RULE1", 2, opAdvanceRule},
    {"ADVANCE_RULE2", 2, opAdvanceRule},
    {"ADVANCE_RULE3", 2, opAdvanceRule},
    {"ADVANCE_RULE4", 2, opAdvanceRule},
    {"ADVANCE_RULE5", 2, opAdvanceRule},
    {"ADVANCE_RULE6", 2, opAdvanceRule},
    {"ADVANCE_RULE7", 2, opAdvanceRule},
    {"ADVANCE_RULE8", 2, opAdvanceRule},
    {"TIEBREAKER_RULE1", 1, opTieBreaker},
    {"TIEBREAKER_RULE2", 1, opTieBreaker},
    {"TIEBREAKER_RULE3", 1, opTieBreaker},
    {"TIEBREAKER_RULE4", 1, opTieBreaker},
    {"TIEBREAKER_RULE5", 1, opTieBreaker},
    {"TIEBREAKER_RULE6", 1, opTieBreaker},
    {"INGAME_TIEBREAKER_RULE1", 1, opInGameTieBreaker},
    {"QUALIFY_RULE1", 1, opQualifyRule},
    {"QUALIFY_RULE2", 1, opQualifyRule},
    {"QUALIFY_RULE3", 1, opQualifyRule},
    {"QUALIFY_RULE4", 1, opQualifyRule},
    {"QUALIFY_RULE5", 1, opQualifyRule},
    {"ADVANCE_TEAMS_INTO", 1, opAdvanceInto},
    {"TEAMID_SOURCE", 1, opTeamSource},
    {"TEAMID_DB_REQUEST", 1, opDbRequest},
    {"TEAM_MATCHNUM", 1, opMatchNum},
    {"TEAMID_DB_ELIM_REQUEST", 1, opElimRequest},
    {"TEAM_SET_STORAGE", 2, opSetStorage},
    {"TEAM_GET_STORAGE", 0, opGetStorage},
    {"SEED QUALIFIER", 1, opSeedQualifier},
    {"STAGE_END", 0, opNothing},
    {"TMSL_END", 0, opNothing},
    {"RETURN_FRONTEND", 0, opReturnFrontEnd},
    {"RETURN_FRONTEND_NO_USERS", 0, opReturnNoUsers},
    {"RETURN_FRONTEND_USERS_ELIMINATED", 0, opReturnUsersEliminated},
    {"NAME_STAGE", 1, opNameStage},
    {"NAME_GROUP", 1, opNameGroup},
    {"PLAYOFF_ROUND", 1, opPlayoffRound},
    {"ADVANCE_BEST_RUNNER", 0, opBestRunner},
    {"INIT_ROUND1", 0, opInitRound1},
    {"ZUMB_START_ROUND1", 0, opQualifyRound1},
    {"INIT_ROUND2", 0, opInitRound2},
    {"ZUMB_START_ROUND2", 0, opQualifyRound2},
    {"CARRY_FORWARD_STATS", 0, opCarryStats},
    {"USE GROUP PLAYTYPE", 0, opUseGroupPlayType},
    {"COPY OF INTER-ZONE TEAM THAT HAS TRANSFERRED", 0, opCopyTransferred},
};

} // namespace

const char *TM_opcodeName(uint32_t op) { return op < TMOP_COUNT ? kOpcodes[op].name : nullptr; }
int TM_opcodeArgs(uint32_t op) { return op < TMOP_COUNT ? kOpcodes[op].args : -1; }

// Start is stored as the cursor at once. To describe the next stage, a caller passes the cursor
// that the previous run left behind.
int TM_runScript(ZDTM_COMP *comp, int32_t start)
{
    int count = 0;
    const uint32_t *words = TM_scriptWords(comp->scriptSource, &count);
    comp->scriptCursor = start;
    if (!words || count <= 0) {
        TM_setScriptError("script: competition %d has no script", comp->index);
        return TM_SCRIPT_ERROR;
    }
    Run r{comp, words, count - 1, false};
    for (;;) {
        // Catches both a bad start and a script that runs out without an end word.
        if (comp->scriptCursor < 0 || comp->scriptCursor >= count) {
            TM_setScriptError("script: the run passed the end of the script at word %d", (int)comp->scriptCursor);
            return TM_SCRIPT_ERROR;
        }
        const uint32_t word = words[comp->scriptCursor++];
        comp->scriptWord = word;
        // Has to come before the range check, since the end word 254 lies above the opcodes and
        // would be refused there. The cursor has already moved past the word.
        if (word == TMOP_END || word == TMOP_STAGE_END)
            return (int)word;
        if (word >= TMOP_COUNT) {
            TM_setScriptError("script: word %u at %d is no opcode", word, (int)comp->scriptCursor - 1);
            return TM_SCRIPT_ERROR;
        }
        kOpcodes[word].handler(r, word);
        // A failed argument can just be noted by arg, so the handler has finished and stored a 0
        // by the time the run stops here.
        if (r.failed)
            return TM_SCRIPT_ERROR;
    }
}

int TM_runStageScript(ZDTM_COMP *comp, int32_t start)
{
    // The rule counters go up from whatever they hold, so without this they would continue from
    // the previous stage. The current group number lies outside the stage and survives until the
    // next CREATE.
    std::memset(&comp->stage, 0, sizeof comp->stage);
    return TM_runScript(comp, start);
}

int TM_checkStage(const ZDTM_COMP *comp)
{
    const ZDTM_STAGE &s = comp->stage;
    if (comp->stageCount > TM_STAGES) {
        TM_setScriptError("script: %d stages, at most %d", comp->stageCount, TM_STAGES);
        return 0;
    }
    if (s.groupCount > TM_GROUPS) {
        TM_setScriptError("script: stage %d has %d groups, at most %d", comp->stageIndex, s.groupCount, TM_GROUPS);
        return 0;
    }
    // Looks at all groups, not just the first groupCount, because a script may write a team count
    // into a group beyond that number.
    for (int g = 0; g < TM_GROUPS; g++) {
        if (s.groups[g].teamCount > TM_GROUP_TEAMS) {
            TM_setScriptError("script: stage %d group %d has %d teams, at most %d", comp->stageIndex, g,
                              s.groups[g].teamCount, TM_GROUP_TEAMS);
            return 0;
        }
    }
    return 1;
}
