// Placeholder: the goalkeeper. Not built yet: no keeper action does
// anything (a human's direct control of him is only recorded); his frame
// runs the pieces of the outfield frame so that he moves, faces, tires and
// shows his indicators like everybody else.
#include "match/player/keeper.h"

#include "match/player/playeract.h"
#include "match/player/playerframe.h"
#include "match/player/playermove.h"
#include "match/records.h"

namespace {
int keeperController[2] = {-1, -1};
} // namespace

int TEAM_getKeeperController(int keeper)
{
    return keeper >= 0 && keeper < AI_PLAYERS ? keeperController[AI_players[keeper].team & 1] : -1;
}

void TEAM_setKeeperController(int keeper, int slot)
{
    if (keeper >= 0 && keeper < AI_PLAYERS)
        keeperController[AI_players[keeper].team & 1] = slot >= 0 && slot < 20 ? slot : -1;
}

int TEAM_isKeeperPickUpBarred(int) { return 0; }

void KEEPER_onRelease(int) {}
void KEEPER_init() {}
void KEEPER_initAnimDefaults() {}

int KEEPER_mayHandleAt(int, const WorldPos *) { return 0; }
void KEEPER_setHolding(int, int) {}

int KEEPER_mayAct(int keeper)
{
    if (keeper < 0 || keeper >= AI_PLAYERS)
        return 0;
    return AI_teams[AI_players[keeper].team & 1].controlledPossession == 0 ? 1 : 0;
}

void KEEPER_frame(int keeper)
{
    if (keeper < 0 || keeper >= AI_PLAYERS || AI_players[keeper].dbId == 0)
        return;
    AIPlayer &p = AI_players[keeper];
    PLAYER_beginFrame(keeper);
    PLAYER_traceFrame(keeper, FRAMESTAGE_BEGIN);
    // No steering round players in a shoot-out or on the first frame of an
    // action (a dive or a rush goes straight).
    int avoid = PLAYER_avoidsThisFrame(keeper) && AI_clock.periodKind != 3 &&
                !(p.flags & PLAYERFLAG_ACTION_STARTED);
    PLAYER_syncAnimation(keeper, p.actor, avoid);
    PLAYER_traceFrame(keeper, FRAMESTAGE_MOVE);
    PLAYER_faceStep(keeper);
    PLAYER_traceFrame(keeper, FRAMESTAGE_FACE);
    PLAYER_handlerStep(keeper);
    PLAYER_endFrame(keeper);
    // Team flag bit 0: the keeper is rushing out.
    AITeam &t = AI_teams[p.team & 1];
    if (p.action == ACTION_KEEPER_RUSH)
        t.flags |= 1u;
    else
        t.flags &= ~1u;
    PLAYER_traceFrame(keeper, FRAMESTAGE_END);
}
