// The kick dispatcher: a kick named by its type (0..26) becomes a complete
// kick. For its type the dispatcher chooses the aim (a spot in the goal
// mouth, a team-mate and the lead in front of him, a clearance, a point at
// a distance), clamps the distance, derives the flight time, picks the
// kick class and animation family, sets the team's pass receiver and hands
// the kick to the kick module (KICK_perform).
//
// Penalties aim at one of nine points in the goal mouth: a human by his
// stick (or the aim of his penalty power press), the computer by a model.
#pragma once

#include <cstdint>

#include "match/geom.h"
#include "match/player/kick.h"

// Kick types (the dispatcher's vocabulary). Values above 26 act as 25.
enum {
    KICKTYPE_NONE = 0,
    KICKTYPE_GOAL_LOB = 1,
    KICKTYPE_SHOT_LOW = 2,      // a shot along the ground; a redirected pass
    KICKTYPE_KNOCK_ON = 3,      // 48 ahead, to himself
    KICKTYPE_LOB = 4,
    KICKTYPE_PASS = 5,
    KICKTYPE_SHOT = 6,
    KICKTYPE_LOFTED_PASS = 7,
    KICKTYPE_THROUGH_BALL = 8,
    KICKTYPE_DRIVEN_PASS = 9,
    KICKTYPE_VOLLEY_PASS = 10,
    KICKTYPE_VOLLEY_CROSS = 11,
    KICKTYPE_VOLLEY_SHOT = 12,
    KICKTYPE_FIRST_TIME_PASS = 13,
    KICKTYPE_FIRST_TIME_FLICK = 14,
    KICKTYPE_FIRST_TIME_SHOT = 15,
    KICKTYPE_OVERHEAD_PASS = 16,
    KICKTYPE_OVERHEAD_FLICK = 17,
    KICKTYPE_OVERHEAD_SHOT = 18,
    KICKTYPE_CLEARANCE = 19,
    KICKTYPE_CROSS = 20,
    KICKTYPE_CROSS_FAR = 21,
    KICKTYPE_SHOT_OR_CLEAR = 22,
    KICKTYPE_GOAL_PASS = 23,
    KICKTYPE_GOAL_CHIP = 24,
    KICKTYPE_HOOF = 25,
    KICKTYPE_PLANNED_RESTART = 26,
    KICKTYPE_COUNT = 27,
};

constexpr int KICK_AIM_POINTS = 9;
// The shot-redirect word: a pass the receiver choice turned into a shot.
constexpr int KICK_REDIRECT_SHOT = 2;

// The nine goal-mouth points {x, y, 0} from the pitch's goal (pitch set-up).
void KICK_initAimPoints();
const WorldPos *KICK_getAimPoint(int index);
// Aim point index by stick octant 0..8: the penalty tables by the taker's
// z sign (raw octant), the shot tables by the team's side (octant relative
// to the view). -1 for an octant outside 0..8.
int KICK_penaltyPointIndex(int takerZ, int octant);
int KICK_shotPointIndex(int side, int octant);

// Dispatches a kick of type t with contact height a (the ball's height or
// 76): the kick module's result (0 when the kick could not be prepared).
// Under the probe flag the kick is stored, not prepared.
int KICK_dispatch(int player, int type, int32_t a);
// The re-aim of a first-time kick at contact: the dispatch under the probe
// flag, then the kept aim forgotten (-99999). The kick module's hook.
int KICK_probeDispatch(int player, int type, int32_t a);
void KICK_probeDispatchHook(int player, int type, int height);
// The shot-redirect word of the last dispatch: -1, 0 or 2.
int KICK_getRedirectWord();

// The aim choices. aim: {distance, dx, dz, heading}; time in ticks (-1 a
// shot); height the target's height.
void KICK_choosePenaltyTarget(int player, KickVector *aim, int32_t *time, int32_t *height);
void KICK_chooseGoalTarget(int player, KickVector *aim, int32_t *time, int32_t *height, int mode, Fixed spread);
void KICK_chooseClearance(int player, KickVector *aim, int32_t *time, int32_t *height);
// The receiver (-1 none) and the aim at his lead point or into space.
int KICK_choosePassTarget(int player, KickVector *aim, int g, int mode, int given);
// The team-mate in the kicker's aim direction; the heading in *heading.
int KICK_findAimTarget(int player, int g, int *heading, const KickVector *aim);
// How far a kick into space goes along the heading.
int32_t KICK_freeBallDistance(int player, int heading, int g);
// The lead in front of the receiver: distance and heading.
void KICK_receiverLead(int player, int receiver, int mode, int g, int32_t *distance, int *heading);

// A human penalty taker's aim across the goal {x, y} (the penalty power
// press writes it); forgotten at the next dispatch of his penalty.
void KICK_setHumanPenaltyAim(int player, int32_t x, int32_t y);
// Forgets the dispatcher's state (match start).
void KICK_resetDispatcher();

// What the dispatcher did, for tools that trace it (null: nothing): the
// type played (after a redirect), the receiver (-1 none), the aim, the
// flight word (peak, speed or -1) and the kick module's result.
typedef void (*KickDispatchTracer)(int player, int type, int receiver, const KickVector *aim, int32_t flight,
                                   int result);
void KICK_setDispatchTracer(KickDispatchTracer tracer);

// The names the team play and the other behaviour modules use.
inline int KICK_performKind(int player, int type, int32_t a) { return KICK_dispatch(player, type, a); }
inline int KICK_reaimFirstTime(int player, int type, int32_t a) { return KICK_probeDispatch(player, type, a); }
inline void KICK_chooseShotTarget(int player, KickVector *aim, int32_t *time, int32_t *height, int mode,
                                  Fixed spread)
{
    KICK_chooseGoalTarget(player, aim, time, height, mode, spread);
}
