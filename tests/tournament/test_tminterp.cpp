// The script interpreter: stage by stage runs, the opcodes' fields and the
// traps of their encodings, and runs that meet words they cannot take.
#include "tmtest.h"

using tmtest::TmFixture;

namespace {

// Adds no members of its own: the tests take loadWords(), comp() and cup() from TmFixture and
// differ only in the script bytes they load.
class Interp : public TmFixture {};

} // namespace

// The first run halts at STAGE_END and leaves its place in scriptCursor; handing that cursor to
// the next run is what carries the script from one stage to the next.
TEST_F(Interp, ARunStopsAtTheStageEndAndTheNextRunDescribesTheNextStage)
{
    // An opcode with one argument takes two bytes and STAGE_END takes one. Six pairs fill offsets
    // 0 to 11 and the stage end sits at 12, so the cursor is left at 13.
    loadWords({TMOP_STAGE_AMNT, 2,
               TMOP_CREATE, 69, TMOP_STAGE_TYPE, 1, TMOP_GROUP_AMNT, 2,
               TMOP_CREATE, 91, TMOP_GROUP_TEAM_AMNT, 4,
               TMOP_STAGE_END,
               TMOP_CREATE, 70, TMOP_STAGE_TYPE, 2, TMOP_GROUP_AMNT, 1, TMOP_PLAYOFF_TREE_SIZE, 60,
               TMOP_CREATE, 90, TMOP_GROUP_TEAM_AMNT, 2, TMOP_PLAYOFF_ROUND, 59});
    ZDTM_COMP *c = comp();
    EXPECT_EQ(TM_runScript(c, 0), TMOP_STAGE_END);
    EXPECT_EQ(c->scriptCursor, 13) << "after the stage end, on the second CREATE";
    EXPECT_EQ(c->stageCount, 2);
    EXPECT_EQ(c->stage.stageType, 1);
    EXPECT_EQ(c->stage.groupCount, 2);
    // CREATE 91 selects group 1, since group codes count up from 90 for group 0.
    EXPECT_EQ(c->stage.groups[1].teamCount, 4);
    EXPECT_EQ(c->scriptStage, 0);

    EXPECT_EQ(TM_runStageScript(c, c->scriptCursor), TMOP_END);
    // The stage number comes from CREATE 70, one above the 69 that selected stage 0.
    EXPECT_EQ(c->scriptStage, 1);
    EXPECT_EQ(c->stage.stageType, 2);
    EXPECT_EQ(c->stage.treeSize, 60);
    EXPECT_EQ(c->stage.groups[0].teamCount, 2);
    EXPECT_EQ(c->stage.groups[0].playoffRound, 59);
    EXPECT_EQ(c->stage.groups[1].teamCount, 0) << "the stage was cleared, the groups with it";
    // The check reads what the run has just written to the stage, so it has to come after the run.
    EXPECT_EQ(TM_checkStage(c), 1);
}

TEST_F(Interp, CreateCodesSelectStagesGroupsAndKinds)
{
    // 138 is the last group; 139 is no code; 13 and 11 only set the kind.
    loadWords({TMOP_CREATE, 138, TMOP_GROUP_TEAM_AMNT, 3,
               TMOP_CREATE, 139, TMOP_GROUP_TEAM_AMNT, 5,
               TMOP_CREATE, 13, TMOP_POINTS_WIN, 2,
               TMOP_STAGE_END,
               TMOP_CREATE, 11});
    ZDTM_COMP *c = comp();
    ASSERT_EQ(TM_runScript(c, 0), TMOP_STAGE_END);
    EXPECT_EQ(c->scriptGroup, 48);
    // The unknown code still uses up its argument and the run goes on, so the 5 that follows
    // overwrites the 3 written under CREATE 138.
    EXPECT_EQ(c->stage.groups[48].teamCount, 5) << "CREATE 139 selected nothing";
    EXPECT_EQ(c->stage.groups[48].pointsWin, 2) << "CREATE 13 left group 48 current";
    EXPECT_EQ(c->createKind, 2);
    ASSERT_EQ(TM_runScript(c, c->scriptCursor), TMOP_END);
    EXPECT_EQ(c->createKind, 3);
    EXPECT_EQ(c->scriptGroup, 48);
    // Passing a stage end does not move the stage number by itself: this script has no CREATE that
    // selects a stage, so the number is still 0 in the second run.
    EXPECT_EQ(c->scriptStage, 0);
}

TEST_F(Interp, GroupOpcodesBeforeAGroupCreateWriteGroupZero)
{
    // TEAM_GET_STORAGE and USE_GROUP_PLAYTYPE take no argument. Each sets its flag to 1 and the
    // next byte is read as an opcode; if either took a byte, the words after it would be read out
    // of step.
    loadWords({TMOP_POINTS_WIN, 3, TMOP_POINTS_DRAW, 1, TMOP_POINTS_LOSE, 255, TMOP_TEAM_MATCHNUM, 2,
               TMOP_TEAMID_DB_REQUEST, 189, TMOP_SEED_QUALIFIER, 7, TMOP_NAME_GROUP, 200, TMOP_TEAM_GET_STORAGE,
               TMOP_USE_GROUP_PLAYTYPE, TMOP_ADVANCE_TEAMS_INTO, 4});
    ZDTM_COMP *c = comp();
    ASSERT_EQ(TM_runScript(c, 0), TMOP_END);
    const ZDTM_GROUP &g = c->stage.groups[0];
    EXPECT_EQ(g.pointsWin, 3);
    EXPECT_EQ(g.pointsDraw, 1);
    EXPECT_EQ(g.pointsLose, -1) << "the points are signed bytes";
    EXPECT_EQ(g.matchNum, 2);
    EXPECT_EQ(g.dbRequest, 189);
    EXPECT_EQ(g.seedQualifier, 7);
    EXPECT_EQ(g.groupName, 200);
    EXPECT_EQ(g.fromStorage, 1);
    EXPECT_EQ(g.useGroupPlayType, 1);
    EXPECT_EQ(g.advanceInto, 4);
}

// The slot is part of the opcode: the first opcode of a family plus n writes slot n. The counters
// go by words read instead, so slot and count can differ.
TEST_F(Interp, RuleOpcodesWriteTheirOwnSlotAndCountUpWithinTheirRoom)
{
    std::vector<uint8_t> s = {TMOP_ADVANCE_RULE1 + 2, 15, 49, // slot 2, destination 49 kept
                              TMOP_ADVANCE_RULE1, 14, 92,
                              TMOP_TIEBREAKER_RULE1 + 5, 32,
                              TMOP_INGAME_TIEBREAKER_RULE1, 36, TMOP_INGAME_TIEBREAKER_RULE1, 35,
                              TMOP_QUALIFY_RULE1 + 4, 9,
                              TMOP_TEAM_SET_STORAGE, 140, 15};
    // Nine tie-breakers into six slots: the count stays at six.
    for (int i = 0; i < 9; i++)
        s.insert(s.end(), {(uint8_t)(TMOP_TIEBREAKER_RULE1 + i % 6), (uint8_t)(22 + i)});
    loadWords(s);
    ZDTM_COMP *c = comp();
    ASSERT_EQ(TM_runScript(c, 0), TMOP_END);
    const ZDTM_RULES &r = c->stage.groups[0].rules;
    // Two advance rules were read, for slots 2 and 0, so the count is 2 although the highest slot
    // written is 2 and slot 1 is empty.
    EXPECT_EQ(r.advanceCount, 2);
    EXPECT_EQ(r.advancePos[2], 15);
    EXPECT_EQ(r.advanceDest[2], 49);
    EXPECT_EQ(r.advancePos[0], 14);
    EXPECT_EQ(r.advanceDest[0], 92);
    EXPECT_EQ(r.advancePos[1], 0) << "slot 1 never written";
    // With the earlier word for slot 5 the script holds ten tie-breakers, so the count meets its
    // limit before the loop's words run out.
    EXPECT_EQ(r.tieBreakerCount, 6);
    EXPECT_EQ(r.tieBreakers[5], 27) << "the last write to slot 5 (22 + 5)";
    // Slot 0 is written at i = 0 with 22 and again at i = 6 with 28; the later write wins.
    EXPECT_EQ(r.tieBreakers[0], 28);
    // Both in-game words write the same single field, so the second value, 35, replaces 36 and the
    // count stays at 1.
    EXPECT_EQ(r.inGameCount, 1);
    EXPECT_EQ(r.inGameTieBreaker, 35);
    EXPECT_EQ(r.qualifyCount, 1);
    EXPECT_EQ(r.qualifyRules[4], 9);
    EXPECT_EQ(r.storeComp, 1);
    EXPECT_EQ(r.storePosition, 15);
}

TEST_F(Interp, FlagsStageFieldsAndPassOverWords)
{
    loadWords({TMOP_TMSL_END, TMOP_TEAMID_DB_ELIM_REQUEST, 40, TMOP_SCHEDULE_TYPE, 51, TMOP_MATCH_PLAY_TYPE, 42,
               TMOP_NAME_STAGE, 77, TMOP_TEAMID_SOURCE, 3, TMOP_RETURN_FRONTEND, TMOP_RETURN_FRONTEND_NO_USERS,
               TMOP_RETURN_FRONTEND_USERS_ELIMINATED, TMOP_ADVANCE_BEST_RUNNER, TMOP_INIT_ROUND2,
               TMOP_ZUMB_START_ROUND2, TMOP_CARRY_FORWARD_STATS, TMOP_COPY_TRANSFERRED_TEAM});
    ZDTM_COMP *c = comp();
    // The 40 after TEAMID_DB_ELIM_REQUEST is its argument, not a stage end.
    ASSERT_EQ(TM_runScript(c, 0), TMOP_END);
    EXPECT_EQ(c->stage.scheduleType, 51);
    EXPECT_EQ(c->stage.matchPlayType, 42);
    EXPECT_EQ(c->stage.stageName, 77);
    EXPECT_EQ(c->teamSource, 3);
    EXPECT_EQ(c->returnToFrontEnd, 1);
    EXPECT_EQ(c->returnNoUsers, 1);
    EXPECT_EQ(c->returnUsersEliminated, 1);
    EXPECT_EQ(c->advanceBestRunner, 1);
    EXPECT_EQ(c->roundStartMode, 2);
    // This mode is kept on the cup, while the round start mode above belongs to the competition.
    EXPECT_EQ(cup()->qualifyingRoundMode, 2);
    EXPECT_EQ(c->carryForwardStats, 1);
    EXPECT_EQ(c->copyTransferredTeam, 1);
}

TEST_F(Interp, ReturnToTheFrontEndIsIgnoredWhileASavedGameIsReplayed)
{
    loadWords({TMOP_RETURN_FRONTEND, TMOP_INIT_ROUND1, TMOP_ZUMB_START_ROUND1});
    cup()->restoring = 1;
    ASSERT_EQ(TM_runScript(comp(), 0), TMOP_END);
    EXPECT_EQ(comp()->returnToFrontEnd, 0);
    // Only the return flag is held back by restoring; the run carries on and the two round words
    // after it still take effect.
    EXPECT_EQ(comp()->roundStartMode, 1);
    EXPECT_EQ(cup()->qualifyingRoundMode, 1);
}

TEST_F(Interp, ScheduleWordsTakeTheFilesBlocksInMarkerOrder)
{
    // A record is seven bytes: home, away, weekday, month, day, slot and year. Only home and day
    // vary here, so a block can be recognised by its day.
    const auto rec = [](uint8_t home, uint8_t day) { return std::vector<uint8_t>{home, 1, 0, 8, day, 12, 0}; };
    loadWords({TMOP_CREATE, 90, TMSCRIPT_WORD_MARKER, 7, TMOP_CREATE, 91, TMSCRIPT_WORD_MARKER, 2, TMOP_CREATE, 92,
               TMSCRIPT_WORD_MARKER, 9},
              {tmtest::block({rec(0, 1)}), tmtest::block({rec(0, 2), rec(1, 3)}), tmtest::block({})});
    ZDTM_COMP *c = comp();
    ASSERT_EQ(TM_runScript(c, 0), TMOP_END);
    // The arguments 7, 2 and 9 play no part: the first marker gets block 1, the second block 2 and
    // the third block 3.
    for (int g = 0; g < 3; g++)
        EXPECT_EQ(c->stage.groups[g].schedule, (uint32_t)(g + 1)) << "group " << g;
    int length = 0;
    const uint8_t *b = TM_scheduleBlock(c->scriptSource, c->stage.groups[1].schedule, &length);
    ASSERT_NE(b, nullptr);
    // Two records of seven bytes and the end byte: 2 * 7 + 1 = 15.
    EXPECT_EQ(length, 15);
    EXPECT_EQ(b[TMREC_DAY], 2);
    EXPECT_NE(TM_scheduleBlock(c->scriptSource, 3, &length), nullptr);
    EXPECT_EQ(length, 1) << "an empty block is its end byte";
    // Blocks are numbered from 1, so with three loaded both 4 and 0 name no block and give a null
    // pointer.
    EXPECT_EQ(TM_scheduleBlock(c->scriptSource, 4, &length), nullptr);
    EXPECT_EQ(TM_scheduleBlock(c->scriptSource, 0, &length), nullptr);
}

TEST_F(Interp, WordsItCannotTakeStopTheRunWithAnError)
{
    // The last two scripts end inside an opcode that takes two arguments, so having the first one
    // is not enough.
    struct Case {
        std::vector<uint8_t> script;
        const char *why;
    } cases[] = {
        {{TMOP_STAGE_AMNT, 1, 56}, "no opcode"},
        {{TMOP_STAGE_AMNT, 1, 253}, "no opcode"},
        {{TMOP_STAGE_AMNT}, "no argument before the end"},
        {{TMOP_ADVANCE_RULE1, 14}, "no argument before the end"},
        {{TMOP_TEAM_SET_STORAGE, 139}, "no argument before the end"},
    };
    for (const Case &k : cases) {
        TM_freeScripts();
        loadWords(k.script);
        EXPECT_EQ(TM_runScript(comp(), 0), TM_SCRIPT_ERROR) << k.why;
        EXPECT_NE(std::string(TM_scriptError()).find(k.why), std::string::npos) << TM_scriptError();
    }
    // A cursor outside the script.
    EXPECT_EQ(TM_runScript(comp(), 1000), TM_SCRIPT_ERROR);
    EXPECT_EQ(TM_runScript(comp(), -1), TM_SCRIPT_ERROR);
    comp()->scriptSource = TM_SOURCE_NONE;
    EXPECT_EQ(TM_runScript(comp(), 0), TM_SCRIPT_ERROR);
}

TEST_F(Interp, StagesPastTheRecordsRoomAreRefused)
{
    // The first case sits exactly on the limits of 21 stages, 49 groups and 32 teams, with CREATE
    // 138 choosing the last group, 48. Each other case goes one past a single limit, so a refusal
    // can be traced to it.
    struct Case {
        std::vector<uint8_t> script;
        int fits;
    } cases[] = {
        {{TMOP_STAGE_AMNT, 21, TMOP_GROUP_AMNT, 49, TMOP_CREATE, 138, TMOP_GROUP_TEAM_AMNT, 32}, 1},
        {{TMOP_STAGE_AMNT, 22}, 0},
        {{TMOP_GROUP_AMNT, 50}, 0},
        {{TMOP_CREATE, 100, TMOP_GROUP_TEAM_AMNT, 33}, 0},
    };
    for (const Case &k : cases) {
        TM_freeScripts();
        loadWords(k.script);
        // The run takes oversized counts without complaint and reaches the end; refusing them is
        // left to TM_checkStage, which must therefore be called before the counts are relied on.
        ASSERT_EQ(TM_runStageScript(comp(), 0), TMOP_END);
        EXPECT_EQ(TM_checkStage(comp()), k.fits) << TM_scriptError();
    }
}
