// Placeholder: the one-two plan. Not built yet: nobody plans one-twos; the
// plan only holds what its setters write.
#include "match/player/wallpass.h"

#include "match/pitch.h"
#include "match/records.h"

namespace {

struct Plan {
    int wallPlayer = AI_NONE;
    int runner = AI_NONE;
    int planWord = 0;
    int stage = 0;
    int lofted = 0;
};
Plan plan;
int returnX = 0, returnZ = 0; // kept over a reset
WorldPos fixedPoint{0, 0, 0};  // kept over a reset

} // namespace

void WALLPASS_reset() { plan = Plan{}; }
int WALLPASS_getWallPlayer() { return plan.wallPlayer; }
void WALLPASS_setWallPlayer(int player) { plan.wallPlayer = player; }
int WALLPASS_getRunner() { return plan.runner; }
void WALLPASS_setRunner(int player) { plan.runner = player; }
int WALLPASS_getPlanWord() { return plan.planWord; }
void WALLPASS_setPlanWord(int word) { plan.planWord = word; }
int WALLPASS_getStage() { return plan.stage; }
void WALLPASS_setStage(int stage) { plan.stage = stage; }
int WALLPASS_getReturnX() { return returnX; }
int WALLPASS_getReturnZ() { return returnZ; }
void WALLPASS_setReturnX(int x) { returnX = x; }
void WALLPASS_setReturnZ(int z) { returnZ = z; }
int WALLPASS_getLofted() { return plan.lofted; }
void WALLPASS_setLofted(int lofted) { plan.lofted = lofted; }
void WALLPASS_fixReturnPoint()
{
    fixedPoint = WorldPos{returnX, 0, returnZ};
    PITCH_clampToField(&fixedPoint);
}
const WorldPos *WALLPASS_getPoint() { return &fixedPoint; }
