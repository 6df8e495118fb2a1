// The fixture advance and result processing.
#include "tournament/tmadvance.h"

#include "cmn/print.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "tournament/tm.h"
#include "tournament/tmcreate.h"
#include "tournament/tmfixture.h"
#include "tournament/tminterp.h"
#include "tournament/tmrank.h"
#include "tournament/tmrandom.h"
#include "tournament/tmresult.h"
#include "tournament/tmsave.h"
#include "tournament/tmscript.h"
#include "tournament/tmseason.h"
#include "tournament/tmstage.h"
#include "tournament/tmtable.h"
#include "tournament/tmtree.h"

#include <algorithm>

namespace {

// February has 28 days and every year counts as 365, so day numbers ignore leap years.
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// For these types a step tests every competition in use for an ended stage; for the others only
// the competition of the current fixture.
bool markedSeasonType(int t) { return (t >= 5 && t <= 20) || t == 25; }

// The groups a stage's fixtures can be in: a tree's every tie.
int stageGroups(const ZDTM_STAGE &s)
{
    // The larger count is taken for a tree so that no tie is left out of the search or the
    // stage-end test. The cap keeps the index inside the groups array.
    const int n = s.stageType == TM_STAGE_TREE ? std::max(s.treeGroups, s.groupCount) : s.groupCount;
    return std::min(n, TM_GROUPS);
}

// The cap keeps loops inside the three records whatever compCount holds.
int comps(const ZDTM_CUP *cup) { return std::min<int>(cup->compCount, TM_COMPS); }

bool hasPlaceholderTeam(const ZDTM_SCHEDULE *f) { return f->home == TM_BYE || f->away == TM_BYE; }

// The walk of both fixture searches: every unfinished competition in index
// order, every group with fixtures left; each group offers its fixtures from
// the played count on (the step: only the next one, whatever its flags).
int pickFixture(ZDTM_CUP *cup, bool userOnly)
{
    // The start value is the largest key, so any fixture with a smaller key replaces it.
    uint32_t best = 0xFFFFFFFFu;
    int found = 0;
    for (int c = 0; c < comps(cup); c++) {
        ZDTM_COMP *comp = TM_getComp(cup, c);
        if (comp->finished)
            continue;
        ZDTM_STAGE &s = comp->stage;
        for (int g = 0; g < stageGroups(s); g++) {
            ZDTM_GROUP &grp = s.groups[g];
            if (grp.fixturesPlayed >= grp.fixtureCount)
                continue;
            // With 3 of 10 fixtures played, a step looks at offset 3 alone, while a user search
            // looks at offsets 3 to 9.
            const int last = userOnly ? grp.fixtureCount : grp.fixturesPlayed + 1;
            for (int k = grp.fixturesPlayed; k < last; k++) {
                const int index = grp.firstFixture + k;
                if (index >= TM_FIXTURES)
                    break;
                // The cursor moves for each fixture looked at, so it does not show which one was
                // chosen.
                grp.cursor = (uint16_t)k;
                const ZDTM_SCHEDULE *f = &comp->fixtures[index];
                if (userOnly && !TM_fixtureIsUser(f))
                    continue;
                const uint32_t key = TM_fixtureDateKey(f);
                // Only a strictly smaller key wins, so on equal keys the lower competition stays,
                // then the lower group, then the earlier fixture.
                if (key >= best)
                    continue;
                best = key;
                found = 1;
                // The choice is written to the context as it improves. When nothing is found the
                // earlier choice stays, and TM_advanceStep relies on that to have a current
                // competition after a failed pick.
                cup->curComp = (uint16_t)c;
                comp->fixtureGroup = (uint16_t)g;
                comp->curFixture = (uint16_t)index;
                cup->curFixtureComp = (int16_t)c;
                cup->curFixtureIndex = (int16_t)index;
            }
        }
    }
    return found;
}

// The restore ends when the fixtures reached meet the count stored.
void restoreEndTest(ZDTM_CUP *cup)
{
    if (cup->restoring && cup->fixturesReached >= TM_saveGet16(TM_getSaveBlock(), TMSAVE_FIXTURES_REACHED))
        cup->restoring = 0;
}

// The first test comes before the result so that, on the fixture that meets the stored count,
// restoring is already 0 while TM_applyResult runs.
void applyAndTest(ZDTM_CUP *cup, ZDTM_COMP *comp)
{
    restoreEndTest(cup);
    TM_applyResult(comp);
    restoreEndTest(cup);
}

// A user fixture while a restore replays the steps: its step code decides.
void replayUserFixture(ZDTM_CUP *cup, ZDTM_COMP *comp, ZDTM_SCHEDULE *f)
{
    uint8_t *save = TM_getSaveBlock();
    comp->userMatchPending = 1;
    // A code other than the two below consumes nothing: the fixture stays unplayed and pending,
    // and the step hands it to the front end.
    const int code = TM_getStepCode(save, cup->stepCursor);
    if (code == TM_STEP_SIMULATED) {
        cup->stepCursor++;
        comp->userMatches++;
        TM_simulateFixture(cup, f);
        applyAndTest(cup, comp);
    } else if (code == TM_STEP_STORED) {
        cup->stepCursor++;
        comp->userMatches++;
        // Each result is two bytes, home then away: result 3 sits at offsets 6 and 7 of the list.
        // The cursor moves even past the end of the list, where the fixture keeps the goals it
        // already holds.
        const int at = cup->resultCursor++;
        if (at < TMSAVE_RESULTS) {
            f->homeGoals = save[TMSAVE_RESULT_LIST + 2 * at];
            f->awayGoals = save[TMSAVE_RESULT_LIST + 2 * at + 1];
        }
        restoreEndTest(cup);
        TM_applyResult(comp);
        // The ranking counts the match only after its goals are in the fixture and the result is
        // applied.
        if (cup->compType >= 44 && cup->compType <= 46) {
            TM_rankMatch(comp, f);
            TM_rankOtherMatches(comp, f);
        }
        restoreEndTest(cup);
    }
}

// The end of one competition's stage (its mark). Answers true when the step
// returns here.
bool stageEnd(ZDTM_CUP *cup, ZDTM_COMP *comp, bool otherMarks)
{
    const int type = cup->compType;
    TM_applyAdvanceRules(cup, comp);
    TM_runStageEndHook(cup, comp);
    TM_applyStorageRules(cup, comp);
    // The shuffle must come before the seeding, since shuffling afterwards would undo the seeded
    // order.
    if (type == 32) {
        TM_shuffleAdvanceList(comp);
        TM_seedAdvanceList(comp);
    }
    comp->stageIndex++;
    if (type == 32)
        TM_nextRoundDate(cup);
    // This call also marks a competition finished when its stage index has reached its stage
    // count. Answering false lets the caller go on to its own end-of-context test.
    if (TM_allCompsFinished(cup))
        return false;
    if (cup->finished)
        return false;
    if (TM_everyCompFinished(cup)) {
        cup->finished = 1;
        return false;
    }
    if (comp->roundStartMode == 2 && TM_allUserTeamsOut(cup)) {
        cup->finished = 1;
        comp->returnUsersEliminated = 0;
    }
    comp->returnToFrontEnd = 0;
    // The number is stored plus one because 0 means no stage is pending: competition 0 is stored
    // as 1, and TM_advanceStep takes the one off again.
    if (comp->stageIndex < comp->stageCount)
        cup->pendingRoundComp = (uint16_t)(comp->index + 1);
    else
        comp->finished = 1;
    // With no user team going through, a single competition ends here even if it has stages left;
    // with several, the others may still be running.
    if (!TM_userTeamAdvancing(comp)) {
        if (cup->compCount == 1)
            comp->finished = 1;
        if (TM_everyCompFinished(cup))
            cup->finished = 1;
    }
    // In live play this blocks TM_advanceStep until the flag is cleared. A restore skips it so the
    // replay can run on through stage ends.
    if (!cup->restoring)
        cup->stageStop = 1;
    // The step goes on while other ended stages wait for the same treatment.
    return !otherMarks;
}

} // namespace

// TM_advanceStep does nothing for a type outside these ranges.
int TM_runsBySteps(int t)
{
    return (t >= 5 && t <= 20) || (t >= 25 && t <= 26) || (t >= 28 && t <= 33) || (t >= 35 && t <= 47) ||
           (t >= 49 && t <= 58);
}

int TM_findNextFixture(ZDTM_CUP *cup) { return pickFixture(cup, true); }

int TM_pickStepFixture(ZDTM_CUP *cup) { return pickFixture(cup, false); }

// Brings the condition of a team's listed players up to the fixture's date. With 3 days passed, an
// injury of 5 days drops to 2 and a fitness of 60 rises to 90. A repeated call for the same date
// finds 0 days passed, so a waiting fixture can be picked again without extra recovery.
void TM_passDays(uint16_t team, const ZDTM_SCHEDULE *fixture)
{
    TeamInfo info;
    if (team == TM_BYE || !DB_getTeam(&info, team, 0))
        return;
    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(&info.sheet, listed, 0);
    // Months count from 0 and the packed field can hold up to 15, so the cap protects the table.
    // Month 2, day 10 gives 31 + 28 + 10 = 69.
    const int month = std::min(TM_fixtureMonth(fixture), 11);
    int dayOfYear = TM_fixtureDay(fixture);
    for (int m = 0; m < month; m++)
        dayOfYear += kMonthDays[m];
    const int year = TM_fixtureYear(fixture);
    for (int i = 0; i < n; i++) {
        PlayerStatsInfo st;
        const int index = DB_getPlayerStats(&st, team, listed[i].player);
        const uint32_t c = st.condition;
        int elapsed = 0;
        // An update day of 0 counts as no earlier date: no days pass and the record is only
        // stamped. From day 360 of one year to day 5 of the next is 365 + 5 - 360 = 10 days.
        if (STATS_updateDay(c) != 0)
            elapsed = (year - STATS_updateYear(c)) * 365 + dayOfYear - STATS_updateDay(c);
        // A date before the last update (the year index wrapped, or a step
        // replayed over records already brought up to date) changes nothing.
        if (elapsed < 0)
            continue;
        const int injury = std::max(0, STATS_injuryDays(c) - elapsed);
        const int condition = std::min(100, STATS_fitness(c) + 10 * std::min(elapsed, 100));
        st.condition = STATS_condition(STATS_injuryKind(c), injury, year, dayOfYear, condition);
        DB_setPlayerStats(&st, team, listed[i].player, index);
    }
}

void TM_updateTeamStats(ZDTM_COMP *comp, int group, int fixture)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    ZDTM_GROUP *grp = &comp->stage.groups[group];
    const ZDTM_SCHEDULE *f = &comp->fixtures[fixture];
    ZDTM_TEAMSTAT *home = TM_findTeamStat(comp, grp, f->home);
    ZDTM_TEAMSTAT *away = TM_findTeamStat(comp, grp, f->away);
    int win = grp->pointsWin;
    const int draw = grp->pointsDraw, loss = grp->pointsLose;
    uint8_t hg = f->homeGoals;
    const uint8_t ag = f->awayGoals;
    // For these two types bit 7 of the home goals is a flag, so 0x83 means 3 goals; left in, it
    // would count as 131. The flag also replaces the group's points for a win.
    if ((cup->compType == 20 || cup->compType == 12) && (hg & 0x80)) {
        hg &= 0x7F;
        win = cup->compType == 20 ? 1 : 4;
    }
    // A team without a row of this group gets nothing.
    if (!home || !away) {
        PRINT_print(PRINT_ALERT, "TM: a result of team %u v %u has no table row\n", f->home, f->away);
        return;
    }
    // A draw leaves both runs alone, so win, draw, win gives a winning run of 2.
    if (hg == ag) {
        home->drawn++;
        away->drawn++;
        home->points = (int16_t)(home->points + draw);
        away->points = (int16_t)(away->points + draw);
    } else if (hg > ag) {
        home->won++;
        away->lost++;
        home->winRun++;
        home->loseRun = 0;
        away->loseRun++;
        away->winRun = 0;
        home->points = (int16_t)(home->points + win);
        away->points = (int16_t)(away->points + loss);
    } else {
        away->won++;
        away->awayWins++;
        home->lost++;
        away->winRun++;
        away->loseRun = 0;
        home->loseRun++;
        home->winRun = 0;
        away->points = (int16_t)(away->points + win);
        home->points = (int16_t)(home->points + loss);
    }
    home->played++;
    away->played++;
    home->goalsFor = (int16_t)(home->goalsFor + hg);
    away->goalsFor = (int16_t)(away->goalsFor + ag);
    home->goalsAgainst = (int16_t)(home->goalsAgainst + ag);
    away->goalsAgainst = (int16_t)(away->goalsAgainst + hg);
    home->goalsHome = (int16_t)(home->goalsHome + hg);
    away->goalsAway = (int16_t)(away->goalsAway + ag);
}

// Expects the goals in the current fixture, with fixtureGroup and curFixture naming it. It must
// run once per fixture: fixturesPlayed is also the offset of the group's next fixture, so a second
// call would skip one.
void TM_applyResult(ZDTM_COMP *comp)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    const int type = cup->compType;
    const int g = comp->fixtureGroup;
    ZDTM_SCHEDULE *f = &comp->fixtures[comp->curFixture];
    ZDTM_GROUP *grp = &comp->stage.groups[g];
    TM_setFixturePlayed(f, 1);
    grp->fixturesPlayed++;
    cup->matchesPlayed++;
    comp->fixturesPlayed++;
    TM_updateTeamStats(comp, g, comp->curFixture);
    const int bit7 = (type == 12 || type == 20) ? 0x7F : 0xFF;
    cup->totalGoals = (uint16_t)(cup->totalGoals + (f->homeGoals & bit7) + f->awayGoals);
    // These checks run after the table has the result and before the groups are sorted.
    if ((type == 20 && g == 6) || type == 12)
        TM_checkBestOfThree(comp);
    else if (type == 20 && g == 4)
        TM_checkReplay(comp);
    if (type == 12) {
        for (int k = 0; k < 3; k++)
            TM_sortGroup(comp, &comp->stage.groups[k]);
    } else {
        TM_sortGroup(comp, grp);
    }
    TM_updateAllUserTeamStatus(cup);
    if (comp->stage.stageType == TM_STAGE_TREE)
        TM_advanceTree(comp);
}

// This is more than a query, since it sets finished on competitions that have run out of stages.
// The season types need both or all three done; with a single competition they get 0 here, and
// stageEnd then depends on TM_everyCompFinished.
int TM_allCompsFinished(ZDTM_CUP *cup)
{
    const int type = cup->compType;
    if ((type >= 5 && type <= 20) || type == 25 || type == 26) {
        int done = 0;
        for (int c = 0; c < comps(cup); c++) {
            ZDTM_COMP &comp = cup->comps[c];
            if (comp.stageIndex == comp.stageCount)
                comp.finished = 1;
            done += comp.finished ? 1 : 0;
        }
        return (cup->compCount == 3 && done == 3) || (cup->compCount == 2 && done == 2) ? 1 : 0;
    }
    ZDTM_COMP &comp = cup->comps[0];
    if (comp.stageIndex == comp.stageCount)
        comp.finished = 1;
    return comp.finished;
}

// Runs the competition's script for its next stage, checks the stage and builds its fixtures. A
// refused stage finishes this competition, and the context too once none is left running.
void TM_setupNextStage(ZDTM_COMP *comp)
{
    ZDTM_CUP *cup = TM_compCup(comp);
    cup->roundFixturesReached = 0;
    if (comp->returnNoUsers && TM_countUserTeamsLeft(cup) == 0) {
        cup->finished = 1;
        comp->returnNoUsers = 0;
        return;
    }
    if (comp->returnUsersEliminated && TM_allUserTeamsOut(cup)) {
        cup->finished = 1;
        comp->returnUsersEliminated = 0;
        return;
    }
    int r = TM_runStageScript(comp, comp->scriptCursor);
    // For this type a set flag makes the script run on from where the stage script left the
    // cursor.
    if (r != TM_SCRIPT_ERROR && cup->compType == 20 && comp->lastStageFlag)
        r = TM_runScript(comp, comp->scriptCursor);
    if (r == TM_SCRIPT_ERROR || !TM_checkStage(comp)) {
        // A script that cannot describe the stage ends the competition.
        PRINT_print(PRINT_ALERT, "TM: the next stage is refused: %s\n", TM_scriptError());
        comp->finished = 1;
        if (TM_everyCompFinished(cup))
            cup->finished = 1;
        return;
    }
    // Type 32 is left out because stageEnd has already shuffled and seeded its list.
    if (cup->compType != 32 && cup->compType != 20 && TM_season()->seasonNumber == 0)
        TM_shuffleAdvanceList(comp);
    if (!TM_buildStageFixtures(comp)) {
        PRINT_print(PRINT_ALERT, "TM: the next stage's fixtures are refused: %s\n", TM_scriptError());
        comp->finished = 1;
        if (TM_everyCompFinished(cup))
            cup->finished = 1;
        return;
    }
    // New fixtures need their user flags before the next pick, or the step would simulate a user's
    // match.
    TM_markUserFixturesOf(cup, comp);
}

// Plays fixtures in date order until a user match is due, a stage ends or the context finishes.
// The next stage is set up at the start of the following step, not when the old one ends, so the
// caller can act in between.
void TM_advanceStep(ZDTM_CUP *cup)
{
    if (!TM_runsBySteps(cup->compType) || cup->stageStop || cup->finished)
        return;
    if (cup->pendingRoundComp) {
        ZDTM_COMP *next = TM_getComp(cup, cup->pendingRoundComp - 1);
        cup->pendingRoundComp = 0;
        if (next)
            TM_setupNextStage(next);
        if (cup->finished)
            return;
    }
    if (!cup->restoring)
        cup->stepsDone++;
    for (;;) {
        int userFlag = 0;
        const bool picked = TM_pickStepFixture(cup) != 0;
        ZDTM_COMP *comp = TM_getComp(cup, cup->curComp);
        if (picked) {
            ZDTM_SCHEDULE *f = &comp->fixtures[comp->curFixture];
            userFlag = TM_fixtureIsUser(f);
            // Packs competition, stage, group and fixture into one number: competition 1, stage 2,
            // group 3, fixture 40 gives (2307 << 18) + 40. A waiting user fixture is picked again
            // by later steps, and comparing keys counts it only once.
            const uint32_t key =
                ((((uint32_t)cup->curComp * 16 + comp->stageIndex) * 128 + comp->fixtureGroup) << 18) +
                comp->curFixture;
            if (key != cup->lastFixtureKey) {
                cup->fixturesReached++;
                cup->roundFixturesReached++;
                cup->lastFixtureKey = key;
            }
            // A user team drawn against the placeholder has no match to play, so the fixture gets
            // a bye result and the step carries on.
            if (hasPlaceholderTeam(f))
                userFlag = 0;
            TM_passDays(f->home, f);
            TM_passDays(f->away, f);
            if (!userFlag) {
                if (hasPlaceholderTeam(f))
                    TM_setByeResult(cup, f);
                else
                    TM_simulateFixture(cup, f);
                applyAndTest(cup, comp);
            } else if (!cup->restoring) {
                comp->userMatchPending = 1;
                // The step cursor is not moved, so the next code written at it replaces this one.
                TM_putStepCode(TM_getSaveBlock(), cup->stepCursor, TM_STEP_REACHED);
            } else {
                replayUserFixture(cup, comp, f);
            }
        }
        // The stages that ended.
        bool marks[TM_COMPS] = {false, false, false};
        const int type = cup->compType;
        auto complete = [](ZDTM_COMP &c) {
            const ZDTM_STAGE &s = c.stage;
            // A stage already marked is passed over, so its end is handled once.
            if (s.stageComplete)
                return false;
            for (int g = 0; g < stageGroups(s); g++)
                if (s.groups[g].fixturesPlayed < s.groups[g].fixtureCount)
                    return false;
            return true;
        };
        if (markedSeasonType(type)) {
            for (int c = 0; c < comps(cup); c++)
                if (!cup->comps[c].finished && complete(cup->comps[c])) {
                    cup->comps[c].stage.stageComplete = 1;
                    marks[c] = true;
                }
        } else if (complete(*comp) && !comp->finished) {
            comp->stage.stageComplete = 1;
            // Slot 0 stands for the current competition here, whatever its index; the loop below
            // maps it back.
            marks[0] = true;
        }
        bool anyMark = false;
        for (int m = 0; m < TM_COMPS; m++) {
            if (!marks[m])
                continue;
            anyMark = true;
            // Cleared before the others are tested, so that only ended stages still waiting count.
            marks[m] = false;
            ZDTM_COMP *ended = markedSeasonType(type) ? TM_getComp(cup, m) : comp;
            if (!ended->stage.stageComplete)
                continue;
            const bool others = marks[0] || marks[1] || marks[2];
            if (stageEnd(cup, ended, others))
                return;
            // The stage end takes over from a user fixture replayed in this pass, so the loop goes
            // on instead of returning for it.
            userFlag = 0;
        }
        if (TM_everyCompFinished(cup))
            cup->finished = 1;
        ZDTM_COMP *current = TM_getComp(cup, cup->curComp);
        // A user match, the end of the context or a one-time request from the competition hands
        // control back; otherwise the loop takes the next fixture.
        if (userFlag || cup->finished || current->returnToFrontEnd) {
            current->returnToFrontEnd = 0;
            return;
        }
        // Nothing left to take and no stage ended: the step has nothing to do.
        if (!picked && !anyMark) {
            // Without this return the loop would repeat the same empty pass forever.
            PRINT_print(PRINT_ALERT, "TM: no fixture is left and no stage ended\n");
            return;
        }
    }
}
