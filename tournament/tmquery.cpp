// Commands and queries of the running competition.
#include "tournament/tmquery.h"

#include "tournament/tm.h"
#include "tournament/tmadvance.h"
#include "tournament/tmresult.h"
#include "tournament/tmtable.h"
#include "tournament/tmtree.h"

namespace {

uint16_t finalPlace(ZDTM_CUP *cup, int n, int place)
{
    const int g = TM_finalGroup(cup, n);
    if (g < 0)
        return 0;
    ZDTM_COMP *comp = TM_getComp(cup, n);
    TM_sortGroup(comp, &comp->stage.groups[g]);
    return TM_teamAtPosition(&comp->stage.groups[g], 14 + place);
}

} // namespace

void TM_advance(ZDTM_CUP *cup)
{
    if (TM_runsBySteps(cup->compType))
        TM_advanceStep(cup);
}

void TM_runExtraSteps(ZDTM_CUP *cup)
{
    if (cup->compType != 43)
        return;
    const int n = cup->comps[0].extraSteps;
    for (int k = 0; k < n; k++) {
        TM_advanceStep(cup);
        if (cup->stageStop) {
            cup->stageStop = 0;
            TM_advanceStep(cup);
        }
    }
}

void TM_clearStageStop(ZDTM_CUP *cup) { cup->stageStop = 0; }
int TM_stageStopped(const ZDTM_CUP *cup) { return cup->stageStop; }
int TM_isFinished(const ZDTM_CUP *cup) { return cup->finished; }

ZDTM_SCHEDULE *TM_getCurrentFixture(ZDTM_CUP *cup)
{
    if (cup->curFixtureComp < 0 || cup->curFixtureIndex < 0)
        return nullptr;
    ZDTM_COMP *comp = TM_getComp(cup, cup->curComp);
    return comp ? &comp->fixtures[comp->curFixture] : nullptr;
}

int TM_getPlayoffRound(ZDTM_CUP *cup)
{
    const ZDTM_COMP &comp = cup->comps[cup->curComp < TM_COMPS ? cup->curComp : 0];
    switch (comp.stage.groups[comp.fixtureGroup % TM_GROUPS].playoffRound) {
    case '6': return 1;
    case '7': return 2;
    case '8': return 3;
    case '9': return 4;
    case ';': return 5;
    default: return 0;
    }
}

void TM_finishUserFixture(ZDTM_CUP *cup)
{
    if (cup->stageStop)
        return;
    const int round = TM_getPlayoffRound(cup);
    const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup);
    if ((!f || !TM_fixtureIsUser(f) || TM_fixturePlayed(f)) && TM_runsBySteps(cup->compType))
        TM_advanceStep(cup);
    if (cup->stageStop || cup->finished)
        return;
    f = TM_getCurrentFixture(cup);
    if (!f || !TM_fixtureIsUser(f) || TM_fixturePlayed(f))
        return;
    if (cup->comps[0].stage.stageType == TM_STAGE_TREE && TM_getPlayoffRound(cup) != round)
        return;
    TM_applyUserResult(cup);
}

int TM_finalGroup(ZDTM_CUP *cup, int n)
{
    if (n < 0 || n >= TM_COMPS)
        return -1;
    const ZDTM_STAGE &s = cup->comps[n].stage;
    if (s.stageType != TM_STAGE_TREE)
        return 0;
    return TM_treeFinalTie(s.treeSize);
}

uint16_t TM_getWinner(ZDTM_CUP *cup, int n) { return finalPlace(cup, n, 0); }
uint16_t TM_getRunnerUp(ZDTM_CUP *cup, int n) { return finalPlace(cup, n, 1); }
