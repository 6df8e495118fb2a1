// Closing down the ball holder and marking an opponent.
#include "match/player/press.h"

#include <cstdlib>

#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/ai.h"
#include "match/aimap.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/kick.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/player/stamina.h"
#include "match/player/tackle.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/mark.h"

namespace {

// Scores tackle chances and runs two per-frame handlers, one closing down the ball holder and one
// following a marked opponent. The press handler first sends human-controlled players after the
// stick, then deals with a loose ball, and against a holder tries a tackle before choosing where
// to stand. That position rests on the keep-off distance, which shrinks from the reference stored
// in goalDistAtGain when the press starts. The first-approach flag, kept in actionScratch, blocks
// tackling until the presser has been outside the inner ring, so subStep 0 must run before the
// closing step.
constexpr Fixed ONE = 1 << 16;
constexpr int32_t NEAR_GOAL_SIDE = 192, RING = 48, KEEP_OFF_MIN = 144, LOW_BALL = 48;
constexpr int32_t CLOSE_TO_POINT = 32, PAST_POINT = 8, MARK_FAR = 80, RING_STEP = 16;
constexpr int TACKLE_SCORE = 150, LONG_IN_ACTION = 120, SKILL_LONG = 120;
// Weights of the closing score by angle class (16.16).
constexpr Fixed WEIGHTS[9] = {0, 6554, 13107, 39322, 58982, 65536, 65536, 52429, 45875};

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
const WorldPos &posOf(int p) { return *ACTOR_getPosition(AI_players[p].actor); }
int32_t approx(const WorldPos &a, const WorldPos &b) { return GEOM_approxLength(b.x - a.x, b.z - a.z); }
// Turns a heading difference into an unsigned angle from 0 to 512, half a turn, whichever way
// round it was taken: -100 masks to 924 and folds to 100.
int fold(int h)
{
    const int d = h & 1023;
    return d > 512 ? 1024 - d : d;
}
int headingFrom(const WorldPos &a, const WorldPos &b) { return MATH_atan2(b.x - a.x, b.z - a.z); }

WorldPos ownGoal(int player)
{
    return WorldPos{0, 0, PITCH_geometry.goalLineZ[AI_teams[teamOf(player)].side & 1]};
}

bool kickStarted(int player) { return (AI_players[player].kickState.flags & KICKFLAG_STARTED) != 0; }

// A computer presser's eagerness to tackle, his difficulty row's tackling
// aggression: when he may tackle, the share of the time he goes in; else he
// holds back for a moment (the re-tackle delay) and closes on before he
// chooses again.
constexpr int32_t HOLD_BACK_FRAMES = 30;

bool goesIn(int player)
{
    AIPlayer &p = AI_players[player];
    const uint32_t now = AI_getFrameCount();
    if (p.tackle.retackleFrame != 0 && now < (uint32_t)p.tackle.retackleFrame)
        return false;
    const float aggr = AI_getDifficultyRow(AI_teams[teamOf(player)].aiLevel)->cpuTacklingAggr;
    if (RNG_range(0, 99) < (int32_t)(aggr * 100.0f + 0.5f))
        return true;
    // A refusal blocks further draws for 30 frames. Drawing afresh on each frame would let even a
    // timid presser through almost at once.
    p.tackle.retackleFrame = (int32_t)(now + HOLD_BACK_FRAMES);
    return false;
}

// The first-approach flag of a presser: his action's own word.
int32_t &firstApproach(int player) { return AI_players[player].actionScratch; }

} // namespace

int PRESS_closeScore(int presser, int holder, int32_t distance)
{
    if (!validPlayer(presser) || !validPlayer(holder))
        return 0;
    const AIPlayer &o = AI_players[holder];
    if (TACKLE_isSlideStartOutsideContact(holder) || TACKLE_isStandingTackle(holder))
        return 0;
    if (AI_state.possessionTicks < 60 && !kickStarted(holder))
        return 0;
    if (o.action == ACTION_SKILL_MOVE && o.frames > 0 && !kickStarted(holder)) {
        // Besides scoring, this clears the presser's first-approach flag, so a skill move by the
        // holder lifts that bar to a later tackle.
        firstApproach(presser) = 0;
        return 200;
    }
    const int32_t dP = PLAYER_distanceToBall(presser);
    if (dP < 32)
        return 200;
    const int32_t dO = PLAYER_distanceToBall(holder);
    // With the presser at least as near the ball, the lead decides: 40 against 60 gives (20 - 7) *
    // 8 + 100 = 204. A lead under 7 makes the first term negative.
    if (dP <= dO)
        return (dO - dP - 7) * 8 + (dP < 48 ? 100 : 0);
    const WorldPos &ball = BALL_state.pos;
    // The angle at which the two players' lines to the ball differ. Under 64, about 22 degrees,
    // they come from the same side and the score is a flat 50.
    const int f = fold(headingFrom(posOf(presser), ball) - headingFrom(posOf(holder), ball));
    if (f < 64)
        return 50;
    const AIPlayer &p = AI_players[presser];
    int32_t c;
    if (ACTOR_getSpeed(p.actor) <= ONE * 3 / 2 || ACTOR_getSpeed(o.actor) <= ONE * 7 / 2) {
        // When either man is slow, matching velocities score best: each whole unit of speed
        // difference costs 4 of the 50 points.
        const int32_t r = GEOM_approxLength(ACTOR_getVelocityX(p.actor) - ACTOR_getVelocityX(o.actor),
                                            ACTOR_getVelocityZ(p.actor) - ACTOR_getVelocityZ(o.actor));
        c = 50 - (r >> 14);
    } else {
        // At speed, meeting the holder head-on gives m = 0 and the full 50. From 400 upward
        // nothing is left.
        const int m = fold(headingFrom(posOf(presser), ball) - (ACTOR_getHeading(o.actor) + 512));
        c = 50 - m / 8;
    }
    if (c < 0)
        c = 0;
    int32_t a = distance - 160;
    a = a < 0 ? 0 : a > 288 ? 288 : a;
    const int32_t total = (dO >> 1) + c + 100 - (a >> 2);
    // The fold ends at 512, so the class index reaches 8, the last weight. A total of 170 in class
    // 6 stays 170, while class 2 cuts it to 34. Adding 0x8000 rounds the 16.16 product.
    return (int)(((int64_t)total * WEIGHTS[f / 64] + 0x8000) >> 16);
}

int32_t PRESS_keepOffDistance(int32_t cover, int32_t holderToGoal, int32_t reference)
{
    // With cover 240 and reference 1000, a holder 960 from goal is kept at 200. At 900 the sum is
    // 140 and the floor of 144 applies.
    const int32_t d = cover + holderToGoal - reference;
    if (d < KEEP_OFF_MIN)
        return KEEP_OFF_MIN;
    return d > cover ? cover : d;
}

int PRESS_firstApproach(int presser) { return validPlayer(presser) && firstApproach(presser) ? 1 : 0; }

int32_t PRESS_currentKeepOff(int presser)
{
    const int holder = BALL_state.holder;
    if (!validPlayer(presser) || !validPlayer(holder))
        return 0;
    const AIPlayer &p = AI_players[presser], &o = AI_players[holder];
    const int32_t C = AI_getDifficultyRow(AI_teams[teamOf(presser)].aiLevel)->coverDist * 48;
    const int32_t h = approx(posOf(holder), ownGoal(presser));
    // The larger stored distance is the reference, so progress is measured from the deeper of the
    // two starting points.
    const int32_t reference = p.goalDistAtGain > o.goalDistAtGain ? p.goalDistAtGain : o.goalDistAtGain;
    if (o.action == ACTION_SKILL_MOVE && o.frames > SKILL_LONG && !kickStarted(holder))
        return KEEP_OFF_MIN;
    return PRESS_keepOffDistance(C, h, reference);
}

int32_t PLAYER_actPress(int player)
{
    AIPlayer &p = AI_players[player];
    if (AI_state.playState != PLAYSTATE_IN_PLAY)
        return PLAYER_endAction(player);
    const int team = teamOf(player);
    const AITeam &T = AI_teams[team];
    const int holder = BALL_state.holder;
    const bool held = validPlayer(holder);
    const WorldPos G = ownGoal(player);
    const WorldPos &at = posOf(player);
    const Fixed runSpeed = ACTOR_getRunSpeed(p.actor);
    const int32_t toBall = PLAYER_distanceToBall(player);
    const int32_t h = held ? approx(posOf(holder), G) : 0;
    const int32_t g = approx(at, G);
    if (MARK_getFreeEngager() != player && T.slots[ROLE_LAST_DEFENDER] != player)
        return PLAYER_endAction(player);
    PLAYER_faceBall(player);
    if (PLAYER_isFacingBall(player))
        ACTOR_setFlags(p.actor, 16);
    if (p.controller >= 0) {
        ACTOR_setFlags(p.actor, 16);
        p.flags |= 1u << 17;
        WorldPos aim;
        PLAYER_stickAimPoint(player, &aim);
        PLAYER_runTo(player, &aim);
        return 0;
    }
    if (!held) {
        if (T.slots[ROLE_BALL_PLAYER] != player)
            return 0;
        WorldPos cut;
        // The intercept is worked out one speed unit below his run speed, which leaves him some
        // margin. A negative result means no meeting point, and he heads for the ball itself.
        const int t = PLAYER_interceptPoint(&at, runSpeed - ONE, &BALL_state.pos, BALL_state.velocity.x,
                                            BALL_state.velocity.z, PITCH_geometry.halfWidth,
                                            PITCH_geometry.halfLength, &cut);
        if (t < 0) {
            const WorldPos ball{BALL_state.pos.x, 0, BALL_state.pos.z};
            PLAYER_setRunTarget(player, &ball);
        } else {
            PITCH_clampToField(&cut);
            PLAYER_setRunTarget(player, &cut);
        }
        return 0;
    }
    // Set-up falls through into the closing step in the same frame, because the keep-off distance
    // below reads goalDistAtGain.
    if (p.subStep == 0) {
        p.goalDistAtGain = h;
        firstApproach(player) = 1;
        p.frames = 0;
        p.subStep = 1;
    }
    // The closing step, from the frame the press starts.
    if (p.subStep != 1)
        return 0;
    const AIPlayer &o = AI_players[holder];
    // The tackle.
    if (T.humanControllers == 0 && BALL_state.pos.y < LOW_BALL && toBall < 144 && !firstApproach(player)) {
        const int s = p.frames > 0 ? PRESS_closeScore(player, holder, toBall) : -1;
        const WorldPos &ball = BALL_state.pos;
        // goesIn stands last because it draws a random number and may start the hold-back. It must
        // run only once the chance itself is good.
        if ((s >= TACKLE_SCORE || approx(at, ball) < approx(posOf(holder), ball) + 16) && goesIn(player)) {
            const int mode = o.frames <= LONG_IN_ACTION ? TACKLE_CHOOSE : TACKLE_STANDING;
            if (TACKLE_start(player, mode)) {
                ACTOR_faceTowards(o.actor, &at);
                if (o.controller >= 0 && T.aiLevel == 2)
                    CONTROL_setHeldAim(o.controller, ACTOR_getDesiredHeading(o.actor), 12);
                return 0;
            }
        }
    }
    const int32_t D = PRESS_currentKeepOff(player);
    const int32_t H = approx(at, posOf(holder));
    WorldPos target;
    AIMAP_getNearestCellVertex(&target, holder, &G);
    const int32_t t = approx(target, G);
    if (H > D - RING)
        firstApproach(player) = 0;
    const WorldPos &op = posOf(holder);
    // He is goal side and too close, so he drops back along the line from holder to goal. The h >
    // 0 test protects the division below.
    if (h > g && (H < D || H < NEAR_GOAL_SIDE) && h > 0) {
        // On his first approach he drops back a step beyond the ring's edge:
        // a point on the edge itself is never outside it (the ring is left
        // only when he is farther than D - 48), and a holder carrying at him
        // keeps that point where it is, so he would wait on it for ever.
        const int32_t back = firstApproach(player) ? D - RING + RING_STEP : D - RING;
        // For D = 240 the point lies 192 from the holder, or 208 on the first approach.
        const float k = (float)back / (float)h;
        target = WorldPos{op.x + (int32_t)((float)(G.x - op.x) * k), 0, op.z + (int32_t)((float)(G.z - op.z) * k)};
    }
    bool sprint = T.aiLevel != 0 || (g > t && T.humanControllers == 0);
    if (h > g && ACTOR_getSpeed(o.actor) < runSpeed)
        sprint = false;
    if (sprint)
        PLAYER_sprintPress(player);
    else
        ACTOR_setDesiredSpeed(p.actor, runSpeed, 0);
    PITCH_clampToField(&target);
    if (!sprint) {
        PLAYER_runTo(player, &target);
        return 0;
    }
    // Close to the target, the aim moves 8 units beyond it along his path so that he keeps running
    // through the point.
    if (approx(at, target) <= CLOSE_TO_POINT) {
        WorldPos past;
        GEOM_pointAt(&target, PAST_POINT, headingFrom(at, target), &past);
        target = WorldPos{past.x, 0, past.z};
    }
    PLAYER_setRunTarget(player, &target);
    return 0;
}

int32_t PLAYER_actMark(int player)
{
    AIPlayer &p = AI_players[player];
    if (p.controller >= 0)
        return PLAYER_setAction(player, ACTION_FORMATION, 1, 0, 0, 0);
    if (!validPlayer(p.markTarget))
        return 0;
    const TeamSheet &sheet = AI_teams[teamOf(player)].sheet;
    const int set = sheet.activeSet < SHEET_SETS ? sheet.activeSet : 0;
    const int style = AI_state.playState == PLAYSTATE_IN_PLAY ? sheet.sets[set].value2 : 3;
    WorldPos point;
    MARK_point(p.markTarget, style, &point);
    point.y = 0;
    PLAYER_runTo(player, &point);
    const WorldPos G = ownGoal(player);
    // He sprints only while more than 80 from his point with the opponent nearer the goal he
    // defends.
    if (ACTOR_getTargetDistance(p.actor) > MARK_FAR && approx(posOf(p.markTarget), G) < approx(posOf(player), G))
        PLAYER_sprintPress(player);
    return 0;
}
