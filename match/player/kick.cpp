// Kick state and kick execution: preparing a kick (vector, launcher and the
// animation that fits the kick and the player's situation), starting it, and
// launching the ball at the animation's contact frame.
#include "match/player/kick.h"

#include <cstdlib>
#include <cstring>

#include "match/actor.h"
#include "match/ball.h"
#include "match/ballkick.h"
#include "match/contact.h"
#include "match/player/cpupass.h"
#include "match/player/kickdisp.h"
#include "match/player/kickreq.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/rng.h"
#include "match/stats.h"
#include "shell/event.h"

namespace {

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }

// ---- default hooks ----

void defPost(int id, const void *payload, int bytes) { EVENT_post(id, payload, bytes); }
int defFacing(int player) { return ACTOR_getFacing(AI_players[player].actor); }
Fixed defSpeed(int player) { return ACTOR_getSpeed(AI_players[player].actor); }
void defPosition(int player, WorldPos *out)
{
    // A player whose actor gives no position is placed at the origin, so the kick code gets usable
    // coordinates instead of following a null pointer.
    const WorldPos *p = ACTOR_getPosition(AI_players[player].actor);
    *out = p ? *p : WorldPos{0, 0, 0};
}
void defAnimRoot(int player, WorldPos *out) { ACTOR_getAnimRoot(AI_players[player].actor, out); }
int defMeasureAnim(int anim, KickAnimInfo *out)
{
    int first = ACTOR_getAnimEventStart(anim);
    out->contactFrame = -1;
    out->travel = 0;
    out->travelHeading = 0;
    out->lastEvent = ACTOR_getAnimEventEnd(anim);
    out->startHeading = ACTOR_getAnimHeading(anim, 0);
    // An animation without an event has no contact: contactFrame stays -1 and travel 0. lastEvent
    // and startHeading are already filled by then, because KICK_prepare uses startHeading for the
    // contact heading even when this returns 0.
    if (first < 0)
        return 0;
    int d = 0, h = 0;
    out->contactFrame = ACTOR_getAnimTravel(anim, 0, ACTOR_AT_FIRST_EVENT, 0, 1, &d, &h);
    out->travel = d;
    out->travelHeading = h;
    return 1;
}
void defPlayAnim(int player, int anim, int facing)
{
    ACTOR_playAnim(AI_players[player].actor, anim, facing, nullptr, 0, 1);
}
void defStartNextAtZero(int) {}
int defButton(int, int) { return 0; }
// Until the team's control transfer exists: the controller moves with the
// pass to the receiver.
void defMoveHumanControl(int from, int to)
{
    // Both players must be valid before anything changes. Otherwise the controller number could be
    // cleared from one player without arriving at the other.
    if (!validPlayer(from) || !validPlayer(to))
        return;
    AI_players[to].controller = AI_players[from].controller;
    AI_players[from].controller = -1;
}
void defStealHumanControl(int to, int from, int) { defMoveHumanControl(from, to); }
void defReaimAtReceiver(int player) { CPUAI_kickToReceiver(player); }
int defWallPlayer() { return AI_NONE; }
int defOneTwoRunner() { return AI_NONE; }
void defBlockBallTouches(int, int frames) { CONTACT_blockBallTouches(frames); }
int defKeeperDeepInArea(int player)
{
    WorldPos p;
    defPosition(player, &p);
    int side = AI_teams[AI_players[player].team & 1].side & 1;
    const PitchGeometry &g = PITCH_geometry;
    if (!PITCH_inTeamPenaltyArea(side, &p))
        return 0;
    // The depth is the smaller of his distance from the area's side edge and from its front line,
    // and it must exceed 160. For example, 300 from the side but 150 from the front line gives
    // 150, so he is not deep.
    int inX = g.boxHalfWidth - std::abs(p.x);
    int inZ = std::abs(p.z - g.boxLineZ * (side ? 1 : -1));
    if (side ? p.z < g.boxLineZ : p.z > -g.boxLineZ)
        inZ = 0;
    int inside = inX < inZ ? inX : inZ;
    return inside > 160;
}
int defKeeperPressed(int) { return 0; }
int defHeadingToBall(int player) { return PLAYER_headingToBall(player); }
void defStartKickAction(int player) { PLAYER_setAction(player, ACTION_KICK, 0, 0, 0, 0); }

// The entries are matched to the fields of KickHooks by position alone, so their order must follow
// the struct's. Two hooks of the same signature swapped here would still compile and quietly call
// each other's code.
const KickHooks defaults = {
    defPost,           defFacing,          defSpeed,          defPosition,         defAnimRoot,
    defMeasureAnim,    defPlayAnim,        defStartNextAtZero, defButton,          defMoveHumanControl,
    defStealHumanControl, defReaimAtReceiver, KICK_probeDispatchHook, defWallPlayer,     defOneTwoRunner,
    defBlockBallTouches, defKeeperDeepInArea, defKeeperPressed, defStartKickAction, defHeadingToBall,
};
KickHooks hooks = defaults;

// ---- chooser tables: 20 {row, alternative} pairs ----

struct Pair {
    int16_t row, alt;
};
constexpr int NONE = KICK_NO_ANIM;
// Indexed by table, then by ten for the fast half plus angle class times two plus side. Angle
// classes run 0 to 3, so entries 8, 9, 18 and 19 are padding that tableRow does not reach with
// them.
const Pair tables[3][20] = {
    {{151, NONE}, {152, NONE}, {166, 403}, {167, 402}, {168, 401}, {169, 400}, {135, 165}, {136, 164}, {0, NONE},
     {0, NONE}, {407, 153}, {406, 154}, {137, 411}, {138, 410}, {140, 409}, {139, 408}, {135, 165}, {136, 164},
     {0, NONE}, {0, NONE}},
    {{405, 149}, {404, 150}, {422, 161}, {421, 160}, {132, 163}, {131, 162}, {135, 165}, {136, 164}, {0, NONE},
     {0, NONE}, {419, 133}, {420, 134}, {133, 451}, {134, 452}, {418, 132}, {417, 131}, {165, 135}, {164, 136},
     {0, NONE}, {0, NONE}},
    {{423, 155}, {424, 156}, {176, 427}, {175, 428}, {433, 178}, {434, 177}, {135, 165}, {136, 164}, {0, NONE},
     {0, NONE}, {431, 145}, {432, 146}, {453, 142}, {454, 141}, {425, 144}, {426, 143}, {135, 165}, {136, 164},
     {0, NONE}, {0, NONE}},
};
enum { TABLE_GROUND, TABLE_LOFTED, TABLE_SHOT };

constexpr Fixed FAST_SPEED = 4 * 65536;

// The result is signed and may be negative, so three-way picks cast it to unsigned before taking
// the remainder. A mask such as & 1 or & 3 works on either sign.
int draw() { return (int)RNG_next(); }
bool odd(int v) { return (v & 1) != 0; }

// Row from a table; alternative when alt is asked and there is one.
int tableRow(int table, bool fast, int angleClass, int side, bool useAlt)
{
    // A fast player with angle class 2 and side 1 gives 10 + 4 + 1 = 15, which in the ground table
    // is the pair {139, 408}. An alternative of NONE falls back to the main row, so asking for one
    // is harmless.
    int e = (fast ? 10 : 0) + angleClass * 2 + side;
    const Pair &p = tables[table][e];
    return useAlt && p.alt != NONE ? p.alt : p.row;
}

int teamOf(int player) { return AI_players[player].team & 1; }
int sideOf(int player) { return AI_teams[teamOf(player)].side & 1; }

bool inOwnHalf(int player, const WorldPos &p) { return sideOf(player) == 0 ? p.z < 0 : p.z > 0; }

bool inAttackingThird(int player, const WorldPos &p)
{
    const PitchGeometry &g = PITCH_geometry;
    return sideOf(player) == 0 ? p.z > g.thirdLineZ[1] : p.z < g.thirdLineZ[0];
}

int headingFrom(const WorldPos &a, const WorldPos &b) { return MATH_atan2(b.x - a.x, b.z - a.z); }

// The kick vector the launchers take: exact from the ball to the target when
// it is a point, else the stored vector.
void launchVector(const KickState *ks, GeomVector *v)
{
    // A point target is measured from the ball at the moment of launch, not from where it lay when
    // the kick was prepared, so a ball that has rolled meanwhile is still sent to the same point.
    if (ks->targetIsPoint == 1) {
        WorldPos t{ks->target[0], ks->target[1], ks->target[2]};
        GEOM_vectorExact(&BALL_state.pos, &t, v);
        v->heading = MATH_atan2(v->dx, v->dz);
    } else {
        v->dist = ks->distance;
        v->dx = ks->dx;
        v->dz = ks->dz;
        v->heading = ks->heading;
    }
}

void clearLinkIf(int player)
{
    if (BALL_state.carrier == player && validPlayer(player))
        BALL_state.carrier = AI_NONE;
}

// Gives up a kick without launching it. It clears the same things as KICK_resetState but returns
// 0, so KICK_execute can hand the failure straight on; KICKFLAG_DONE stays unset, which tells an
// abandoned kick from a made one.
int abandon(KickState *ks)
{
    clearLinkIf(ks->player);
    ks->timerA = 0;
    ks->timerB = 0;
    ks->flags &= ~(KICKFLAG_STARTED | KICKFLAG_PREPARED);
    return 0;
}

// The team's expected receiver.
int32_t &expectedReceiver(int team) { return AI_teams[team & 1].slots[ROLE_PASS_RECEIVER]; }
int32_t &firstTimePlayer(int team) { return AI_teams[team & 1].slots[ROLE_ONE_TOUCH_KICKER]; }

} // namespace

void KICK_setHooks(const KickHooks *h)
{
    hooks = defaults;
    if (!h)
        return;
    // Both structs are walked as plain arrays of pointers, so every member of KickHooks must
    // remain a function pointer; a field of another kind would break the copy. Null entries keep
    // the default set above, and a null argument restores all the defaults.
    const void *const *src = reinterpret_cast<const void *const *>(h);
    void **dst = reinterpret_cast<void **>(&hooks);
    for (size_t i = 0; i < sizeof(KickHooks) / sizeof(void *); i++)
        if (src[i])
            dst[i] = const_cast<void *>(src[i]);
}

const KickHooks *KICK_getHooks() { return &hooks; }

// A full turn is 1024 units. The result lies in -511 to 512, so 700 becomes -324, and a half turn
// comes out as +512 whether it was given as 512 or -512. Code that compares sizes or signs of
// angles relies on this range.
int KICK_foldHeading(int h)
{
    h &= 1023;
    return h > 512 ? h - 1024 : h;
}

void KICK_tableEntry(int table, int entry, int *row, int *alt)
{
    if (table < 0 || table > 2 || entry < 0 || entry >= 20) {
        *row = 0;
        *alt = NONE;
        return;
    }
    *row = tables[table][entry].row;
    *alt = tables[table][entry].alt;
}

void KICK_initState(KickState *ks, int player)
{
    std::memset(ks, 0, sizeof *ks);
    ks->player = player;
}

void KICK_resetState(KickState *ks)
{
    clearLinkIf(ks->player);
    ks->timerA = 0;
    ks->timerB = 0;
    ks->flags &= ~(KICKFLAG_STARTED | KICKFLAG_PREPARED);
}

// Opposed means more than 384 units apart, which is 135 degrees. The difference is folded first,
// so headings of 500 and -500 count as 24 apart, not 1000.
int KICK_headingsOpposed(int a, int b) { return std::abs(KICK_foldHeading(a - b)) > 384; }

// Fills the player's kick state in full but moves nothing: KICK_startAnimation then plays the
// chosen row and KICK_execute launches at contact. Family decides the animation row, while
// launchMethod separately decides how the ball will fly. An invalid player or null vector returns
// 0 with the old state untouched.
int KICK_prepare(int player, const KickVector *vector, int launchMethod, int targetIsPoint, const WorldPos *target,
                 int32_t launchA, int32_t launchB, int32_t spin, int kickClass, int family)
{
    if (!validPlayer(player) || !vector)
        return 0;
    AIPlayer &pl = AI_players[player];
    KickState *ks = &pl.kickState;
    const int team = teamOf(player);
    const int playState = AI_state.playState;
    const bool inPlay = playState == PLAYSTATE_IN_PLAY;

    // 1-2. The vector, target and launch.
    ks->dx = vector->dx;
    ks->dz = vector->dz;
    // Distance and heading are worked out again from dx and dz, so callers need only those two to
    // be right in the vector they pass.
    ks->distance = MATH_fixlength(ks->dx, ks->dz);
    ks->heading = MATH_atan2(ks->dx, ks->dz);
    // Both first-time fields are reset on each preparation, so a caller that wants them must set
    // them afterwards, as KICK_perform does with firstTime.
    ks->firstTimeKind = -1;
    ks->firstTime = 0;
    ks->flags |= KICKFLAG_PREPARED;
    if (target) {
        ks->target[0] = target->x;
        ks->target[1] = target->y;
        ks->target[2] = target->z;
    } else {
        ks->target[0] = ks->dx;
        ks->target[1] = 0;
        ks->target[2] = ks->dz;
    }
    ks->launchMethod = launchMethod;
    ks->targetIsPoint = targetIsPoint;
    ks->launchA = launchA;
    ks->launchB = launchB;
    ks->spin = spin;
    ks->player = player;
    // The receiver is remembered with the kick, because the team's slot can change before contact.
    // KICK_execute writes this remembered one back into the slot.
    ks->receiver = expectedReceiver(team);

    WorldPos pos;
    hooks.position(player, &pos);

    // 3. A shot from the own half is a lofted kick, penalties apart.
    if (kickClass == KICK_CLASS_SHOT && family == KICK_FAMILY_SHOT && inOwnHalf(player, pos) &&
        playState != PLAYSTATE_PENALTY_KICK && playState != PLAYSTATE_SHOOTOUT_KICK)
        family = KICK_FAMILY_LOFTED;

    // The row starts as the one already stored. The family without an animation measures that
    // earlier row for its contact heading before storing KICK_NO_ANIM.
    int row = ks->anim;
    int Y = ks->heading;
    int angleClass = 0;

    // With no animation to wait for, STARTED is set here, so KICK_execute accepts the kick at once
    // and KICK_startAnimation refuses it. The contact frame of -1 marks that there is no contact
    // event.
    if (family == KICK_FAMILY_NONE) {
        // 4. Nothing to play: counts as started at once.
        ks->contactFrame = -1;
        ks->flags &= ~KICKFLAG_EARLY_CONTACT;
        ks->flags |= KICKFLAG_STARTED;
        ks->travel = 0;
        KickAnimInfo info{};
        hooks.measureAnim(row, &info);
        ks->facing = (int16_t)Y;
        ks->contactHeading = (int16_t)KICK_foldHeading(info.startHeading + Y);
        ks->kickClass = (uint8_t)kickClass;
        ks->angleClass = (uint8_t)angleClass;
        ks->anim = KICK_NO_ANIM;
        if (targetIsPoint == 0) {
            ks->target[0] = ks->dx;
            ks->target[2] = ks->dz;
        }
        return 1;
    }

    // 5. Side and angle class.
    const int facing = hooks.facing(player);
    int f = facing;
    if (family == KICK_FAMILY_DROP_VOLLEY)
        f = hooks.headingToBall(player);
    // The side comes from the sign of the turn between facing and kick: positive gives side 0,
    // while zero or negative gives side 1. Families that judge the turn against the ball's path
    // replace this side later.
    int d = KICK_foldHeading(ks->heading - f);
    int side = d > 0 ? 0 : 1;
    if (playState == PLAYSTATE_FREE_KICK && pl.dbId == 250)
        side = 0;
    int a = std::abs(d);
    // The limits 100, 179 and 313 are about 35, 63 and 110 degrees. With heading 300 and facing 50
    // the turn is 250, giving side 0 and angle class 2; a kick almost straight back gives class 3.
    angleClass = a < 100 ? 0 : a < 179 ? 1 : a < 313 ? 2 : 3;
    const Fixed speed = hooks.speed(player);
    const bool fast = speed >= FAST_SPEED;
    // Side 1 defends the half with z above 0, so its set kicks are turned by half a circle to face
    // up the pitch; side 0 already does so with heading 0.
    const int faceOtherState = sideOf(player) == 1 ? 512 : 0;

    // 6. The family's rules.
    switch (family) {
    case KICK_FAMILY_GROUND_PASS:
        if (playState == PLAYSTATE_KICK_OFF) {
            row = side ? 461 : 462;
            Y = ks->heading;
        } else if (playState == PLAYSTATE_CORNER_KICK) {
            row = 406;
            Y = facing;
        } else if (inPlay) {
            Y = facing;
            if (fast && angleClass == 2 && ks->distance < 432) {
                bool o = odd(draw());
                row = side == 0 ? (o ? 409 : 415) : (o ? 408 : 416);
            } else if (angleClass == 3 && ks->distance < 432) {
                // Class 3 starts at 313, so turns of 342 to 426 take the sided rows, while those
                // nearer the edge of class 2 or nearly straight back draw between 121 and 414.
                // Both ways replace the caller's kick class with the backheel class.
                if (a > 341 && a < 427)
                    row = side ? 128 : 127;
                else
                    row = odd(draw()) ? 121 : 414;
                kickClass = KICK_CLASS_BACKHEEL;
            } else {
                // The number is drawn before the distance is tested, so one is used up even for a
                // long pass. tableRow is then told "fast" whatever his speed: class 0 on side 1
                // gives row 406, or 154 when a short pass draws the alternative.
                bool alt = odd(draw()) && ks->distance < 384;
                row = tableRow(TABLE_GROUND, true, angleClass, side, alt);
            }
        } else {
            row = 154;
            Y = faceOtherState;
        }
        break;
    case KICK_FAMILY_LOFTED:
        if (inPlay) {
            bool alt = odd(draw()) && ks->distance < 768;
            row = tableRow(TABLE_LOFTED, fast, angleClass, side, alt);
            Y = facing;
        } else {
            if (playState == PLAYSTATE_GOAL_KICK && !pl.isOutfield) {
                row = ks->distance <= 960 ? 154 : 146;
                Y = faceOtherState;
            } else if (playState == PLAYSTATE_CORNER_KICK) {
                const WorldPos &b = BALL_state.pos;
                // The corner is told by whether x and z have the same sign, which pairs diagonally
                // opposite corners: (+,+) and (-,-) take 419, the other two take 420.
                bool same = (b.x > 0 && b.z > 0) || (b.x < 0 && b.z < 0);
                row = same ? 419 : 420;
                Y = facing;
            } else {
                bool mid = angleClass == 1 || angleClass == 2;
                if (ks->distance >= 960)
                    row = mid ? (side ? 150 : 149) : (side ? 432 : 431);
                else
                    row = mid ? (side ? 138 : 137) : (side ? 154 : 153);
                Y = facing;
            }
            hooks.startNextAtZero(player);
        }
        break;
    case KICK_FAMILY_SHOT: {
        int32_t prev = BALL_state.lastKicker;
        hooks.post(EVENT_KICK_AIM, &prev, 4);
        Y = facing;
        if (playState == PLAYSTATE_PENALTY_KICK || playState == PLAYSTATE_SHOOTOUT_KICK) {
            // The cast keeps the remainder in 0 to 2. With a signed value, a negative draw would
            // give -1 or -2 and fall into the default case too often.
            switch ((unsigned)draw() % 3) {
            case 0: row = side ? 442 : 441; break;
            case 1: row = side ? 440 : 439; break;
            default: row = side ? 437 : 438; break;
            }
            break;
        }
        bool firstTime = firstTimePlayer(team) == player && angleClass <= 2;
        // The one-touch shot row needs more than the team's slot. The landing point must be in the
        // area he attacks and more than 128 from him, and the opposing ball winner must be less
        // than 160 farther from it than he is. At 300 for him, an opponent at 450 qualifies and
        // one at 460 does not.
        if (firstTime) {
            WorldPos dest = BALL_state.landingPoint;
            int attacked = sideOf(player) ^ 1;
            int mine = GEOM_approxLength(dest.x - pos.x, dest.z - pos.z);
            int opp = AI_teams[team ^ 1].slots[ROLE_BALL_WINNER];
            // Stands in when the other team has no ball winner. It is so large that the comparison
            // below fails at ordinary distances, so an unopposed player takes the normal shot row.
            int oppDist = 16000;
            if (validPlayer(opp)) {
                WorldPos op;
                hooks.position(opp, &op);
                oppDist = GEOM_approxLength(dest.x - op.x, dest.z - op.z);
            }
            firstTime = PITCH_inTeamPenaltyArea(attacked, &dest) && mine > 128 && oppDist < mine + 160;
        }
        if (firstTime) {
            row = odd(draw()) ? (side ? 159 : 158) : (side ? 430 : 429);
        } else {
            if (inPlay && angleClass == 3 && ks->distance < 480)
                kickClass = KICK_CLASS_BACKHEEL;
            // Dead-ball shots use the fast half of the table, since the kicker's own speed says
            // nothing about his run-up there.
            row = tableRow(TABLE_SHOT, inPlay ? fast : true, angleClass, side, odd(draw()));
        }
        break;
    }
    case KICK_FAMILY_FIXED_A:
        row = 157;
        angleClass = 4;
        Y = ks->heading;
        break;
    case KICK_FAMILY_FIXED_B:
        row = 170;
        angleClass = 0;
        Y = ks->heading;
        break;
    case KICK_FAMILY_FIXED_C:
        row = 95;
        angleClass = 4;
        Y = ks->heading;
        break;
    case KICK_FAMILY_VOLLEY: {
        // This must run after the vector is stored, as it reads ks->dx and ks->dz. It answers
        // through KICKFLAG_SIDE, which is copied into side so that the row choices below and the
        // final flag write agree.
        KICK_setFootSide(player, ks, KICK_CLASS_REAIM);
        side = (ks->flags & KICKFLAG_SIDE) ? 1 : 0;
        // Heading from the low point to where the ball is now, so e is how far the kick turns from
        // that line: near 0 it goes back towards the ball's present place, near 512 directly away
        // from it.
        int incoming = headingFrom(BALL_state.lowPoint, BALL_state.pos);
        int e = std::abs(KICK_foldHeading(incoming - ks->heading));
        bool attackThird = inAttackingThird(player, pos);
        // Lets a held button override the drawn row, so it is called after the draws and the shift
        // of Y. Button 12 wins over 13 and keeps the shifted Y, while 13 sets Y afresh to half a
        // turn from the kick.
        auto buttons = [&]() {
            if (hooks.button(player, 12)) {
                row = 505;
            } else if (hooks.button(player, 13)) {
                row = 506;
                Y = ks->heading - 512;
            }
        };
        if (ks->distance <= 720) {
            row = side ? 129 : 130;
            Y = ks->heading;
        } else if (angleClass == 0) {
            Y = ks->heading;
            if (hooks.button(player, 12)) {
                row = 505;
            } else if (hooks.button(player, 13)) {
                row = 506;
                Y = ks->heading - 512;
            } else if (ks->distance > 912 && (unsigned)draw() % 3 == 1) {
                row = side ? 455 : 456;
            } else if (odd(draw())) {
                row = attackThird ? (side ? 455 : 456) : (side ? 171 : 172);
            } else {
                row = side ? 171 : 172;
            }
        } else {
            bool outsideAreas = !PITCH_inPenaltyArea(&pos);
            // From 399, about 140 degrees, the kick carries on away from the ball's present side,
            // so he faces the incoming ball and plays it overhead. The changed class also keeps
            // KICK_execute from re-aiming it at the receiver. In the opponents' half this is
            // allowed only outside the penalty areas.
            if (e >= 399 && (inOwnHalf(player, pos) || outsideAreas)) {
                Y = incoming;
                row = side ? 477 : 476;
                angleClass = 2;
                kickClass = KICK_CLASS_OVERHEAD;
            } else {
                Y = ks->heading;
                row = odd(draw()) ? (side ? 436 : 435) : (side ? 173 : 174);
                if (attackThird) {
                    bool towardGoal = sideOf(player) == 0 ? ks->dz > 0 : ks->dz < 0;
                    // Requires the part of the kick along the pitch to exceed half its length,
                    // which keeps it within about 60 degrees of straight up the pitch. A
                    // cross-field volley keeps the row drawn above.
                    if (towardGoal && std::abs(ks->dz) > ks->distance / 2) {
                        bool o = odd(draw());
                        row = side == 0 ? (o ? 449 : 447) : (o ? 450 : 448);
                    }
                    Y += side ? 128 : -127;
                }
                buttons();
                angleClass = 2;
            }
        }
        break;
    }
    case KICK_FAMILY_OVERHEAD: {
        // About one time in four a second draw picks between rows 65 and 446; otherwise it is 444.
        // He faces half a turn away from the target because the ball goes back over him.
        int r = draw();
        row = (r & 3) == 0 ? (odd(draw()) ? 65 : 446) : 444;
        angleClass = 0;
        kickClass = KICK_CLASS_OVERHEAD;
        Y = ks->heading - 512;
        break;
    }
    case KICK_FAMILY_DROP_VOLLEY: {
        int P = headingFrom(BALL_state.descentPoint, BALL_state.pos);
        // The side and angle class from step 5 are replaced here, measured against the line from
        // the descent point to the ball rather than his facing. A turn of 200 lies between 114 and
        // 370, so it posts EVENT_KICK_KIND_C and takes class 2.
        int dd = KICK_foldHeading(ks->heading - P);
        side = dd > 0 ? 0 : 1;
        int ad = std::abs(dd);
        Y = P;
        if (ad < 114) {
            hooks.post(EVENT_KICK_KIND_B, nullptr, 0);
            row = side ? 76 : 77;
            angleClass = 0;
        } else if (ad < 370) {
            hooks.post(EVENT_KICK_KIND_C, nullptr, 0);
            row = side ? 147 : 148;
            angleClass = 2;
        } else {
            hooks.post(EVENT_KICK_KIND_A, nullptr, 0);
            row = side ? 75 : 74;
            angleClass = 3;
            Y = P + (side ? -227 : 228);
        }
        break;
    }
    case KICK_FAMILY_LOFTED_FIRST_TIME: {
        Y = facing;
        bool firstTimeRow = false;
        // The number is drawn only if the first two tests pass, so other players go on to the
        // table rows without using one. The flag remembers this choice, because the running
        // variant after the chain must not overwrite it.
        if (firstTimePlayer(team) == player && angleClass <= 2 && (draw() & 3) == 0) {
            row = side ? 159 : 158;
            firstTimeRow = true;
        } else if (angleClass == 0 || angleClass == 3 || (angleClass == 2 && (draw() & 4) == 0)) {
            bool alt = !odd(draw()) && ks->distance < 576;
            row = tableRow(TABLE_LOFTED, fast, angleClass, side, alt);
        } else if (angleClass == 1) {
            row = side ? 428 : 427;
        } else {
            switch ((unsigned)draw() % 3) {
            case 0: row = side ? 458 : 457; break;
            case 1: row = side ? 460 : 459; break;
            default: row = side ? 412 : 413; break;
            }
        }
        // A last override for a sideways kick at more than 6 units a tick, about one time in
        // eight. It comes after the chain so it can replace either a table row or one of the three
        // drawn rows.
        if (angleClass == 2 && !firstTimeRow && speed > 6 * 65536 && (draw() & 7) == 0)
            row = side ? 124 : 123;
        break;
    }
    case KICK_FAMILY_KEEPER_KICK:
    case KICK_FAMILY_KEEPER_THROW:
    case KICK_FAMILY_KEEPER_ROLL: {
        bool deep = hooks.keeperDeepInArea(player) != 0;
        // Pressure matters only to the kick: unpressed it is row 243 wherever he stands. A throw
        // and a roll differ only when he is deep in his area; nearer the edge both use row 115.
        if (family == KICK_FAMILY_KEEPER_KICK)
            row = hooks.keeperPressed(player) ? (deep ? 113 : 111) : 243;
        else
            row = deep ? (family == KICK_FAMILY_KEEPER_THROW ? 112 : 114) : 115;
        angleClass = 0;
        Y = ks->heading;
        break;
    }
    default:
        // An unknown family keeps the player's facing and the table's row.
        row = tableRow(TABLE_GROUND, true, angleClass < 4 ? angleClass : 0, side, false);
        Y = facing;
        break;
    }

    // The flag is written after the switch because the volley and drop-volley families may have
    // replaced side on the way.
    if (side)
        ks->flags |= KICKFLAG_SIDE;
    else
        ks->flags &= ~KICKFLAG_SIDE;

    // 7. Measure the row.
    KickAnimInfo info{};
    hooks.measureAnim(row, &info);
    ks->contactFrame = (int16_t)info.contactFrame;
    ks->travel = info.travel;
    // The animation's travel heading is relative to its own facing, so turning it by Y gives the
    // heading on the pitch. Y may still be outside the folded range here, which is why the sum is
    // folded.
    ks->travelHeading = KICK_foldHeading(info.travelHeading + Y);
    // Early contact means the first event comes before the last one. When there is a single event
    // at the contact frame, or none at all, the flag is cleared.
    if (info.contactFrame >= 0 && info.contactFrame < info.lastEvent)
        ks->flags |= KICKFLAG_EARLY_CONTACT;
    else
        ks->flags &= ~KICKFLAG_EARLY_CONTACT;
    if (info.contactFrame < 0) {
        ks->travel = 0;
        ks->travelHeading = 0;
    }

    // 8. Store.
    Y = KICK_foldHeading(Y);
    ks->facing = (int16_t)Y;
    // The animation's starting body heading is added to the facing: a start of 512 with a facing
    // of 100 sums to 612 and folds to -412.
    ks->contactHeading = (int16_t)KICK_foldHeading(info.startHeading + Y);
    ks->kickClass = (uint8_t)kickClass;
    ks->angleClass = (uint8_t)angleClass;
    ks->anim = (uint16_t)row;
    if (targetIsPoint == 0) {
        ks->target[0] = ks->dx;
        ks->target[2] = ks->dz;
    }
    return 1;
}

int KICK_perform(int player, const KickVector *aim, int kickCode, int targetIsPoint, const WorldPos *target,
                 int32_t flight, int32_t word, int32_t spin, int kickClass, int family, int firstTime)
{
    if (!KICK_prepare(player, aim, kickCode, targetIsPoint, target, flight, word, spin, kickClass, family))
        return 0;
    // Set after KICK_prepare, which resets firstTime to 0; the other order would lose the caller's
    // value.
    AI_players[player].kickState.firstTime = firstTime ? 1 : 0;
    return 1;
}

// Prepares a shot whose height travels in the target's y, where the shot launcher later reads it
// as target[1]. Without a target position the vector itself becomes a relative target, so vector
// is read here and must not be null, and targetY then counts from the ball's height at launch.
int KICK_requestTo(KickState *ks, const KickVector *vector, const WorldPos *targetPosition, int32_t launchA,
                   int32_t targetY, int32_t spin, int kickClass, int family)
{
    WorldPos t;
    int isPoint;
    if (targetPosition) {
        t = {targetPosition->x, targetY, targetPosition->z};
        isPoint = 1;
    } else {
        t = {vector->dx, targetY, vector->dz};
        isPoint = 0;
    }
    return KICK_prepare(ks->player, vector, KICK_LAUNCH_SHOT, isPoint, &t, launchA, 0, spin, kickClass, family);
}

// Replaces how the ball will be launched and keeps the chosen animation. The stored dx, dz and
// distance also stay, so a relative kick still follows the prepared vector. A null target leaves
// the old one in place, and the receiver is read again from the team's slot.
void KICK_setLaunch(int player, int launchMethod, int targetIsPoint, const WorldPos *target, int32_t launchA,
                    int32_t launchB, int32_t spin)
{
    if (!validPlayer(player))
        return;
    KickState *ks = &AI_players[player].kickState;
    ks->launchMethod = launchMethod;
    ks->targetIsPoint = targetIsPoint;
    if (target) {
        ks->target[0] = target->x;
        ks->target[1] = target->y;
        ks->target[2] = target->z;
    }
    ks->launchA = launchA;
    ks->launchB = launchB;
    ks->spin = spin;
    ks->receiver = expectedReceiver(teamOf(player));
}

// Swaps the animation of a prepared kick. Once the kick has started it returns 0 and changes
// nothing, since the player is already moving in the old row. The travel heading is left to the
// caller, as KICK_planAnimKick shows.
int KICK_setAnimation(KickState *ks, int anim, int contactFrame, int travel, int facing, int contactHeading)
{
    if (ks->flags & KICKFLAG_STARTED)
        return 0;
    ks->anim = (uint16_t)anim;
    ks->contactFrame = (int16_t)contactFrame;
    ks->travel = travel;
    ks->facing = (int16_t)facing;
    ks->contactHeading = (int16_t)contactHeading;
    return 1;
}

int KICK_isMovingBallKick(const KickState *ks)
{
    if (!ks)
        return 0;
    const int c = ks->kickClass;
    return c == KICK_CLASS_REAIM || c == KICK_CLASS_OVERHEAD || c == KICK_CLASS_DROP_VOLLEY || c == KICK_CLASS_HEADER;
}

// Turns the player so that the animation's own travel direction points along heading: with heading
// 100 and offset 30 he faces 70, and 70 + 30 gives back 100. Travel and frames are taken as the
// caller measured them; the measurement here serves only for the start heading.
int KICK_planAnimKick(KickState *ks, int anim, int travel, int frames, int offset, int heading)
{
    if (!ks)
        return 0;
    const int facing = KICK_foldHeading(heading - offset);
    KickAnimInfo info{};
    hooks.measureAnim(anim, &info);
    if (!KICK_setAnimation(ks, anim, frames, travel, facing, KICK_foldHeading(info.startHeading + facing)))
        return 0;
    ks->travelHeading = KICK_foldHeading(heading);
    return 1;
}

// Measures the way from the animation's root to its ball point at the first event and passes it to
// KICK_planAnimKick. An animation without such an event cannot meet the ball, so it returns 0 and
// the state stays as it was.
int KICK_planAnim(KickState *ks, int anim, int heading)
{
    if (!ks)
        return 0;
    int travel = 0, offset = 0;
    const int frames = ACTOR_getAnimTravel(anim, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &travel,
                                           &offset);
    if (frames < 0)
        return 0;
    return KICK_planAnimKick(ks, anim, travel, frames, offset, heading);
}

// Starts a prepared kick once: a second call finds STARTED set and returns 0, so the animation is
// not restarted. DONE is cleared here so that a flag left by the previous kick is not taken for
// this one.
int KICK_startAnimation(KickState *ks)
{
    if ((ks->flags & KICKFLAG_STARTED) || !(ks->flags & KICKFLAG_PREPARED) || !validPlayer(ks->player))
        return 0;
    ks->flags &= ~KICKFLAG_DONE;
    ks->flags |= KICKFLAG_STARTED;
    hooks.playAnim(ks->player, ks->anim, ks->facing);
    return 1;
}

void KICK_setFootSide(int player, KickState *ks, int kickClass)
{
    WorldPos pos;
    hooks.position(player, &pos);
    WorldPos R = kickClass == KICK_CLASS_REAIM          ? BALL_state.lowPoint
                 : kickClass == KICK_CLASS_DROP_VOLLEY ? BALL_state.descentPoint
                                                       : pos;
    int c = MATH_atan2(ks->dx - R.x, ks->dz - R.z);
    int g = headingFrom(R, BALL_state.pos);
    int o = KICK_foldHeading(g - c);
    int facing = hooks.facing(player);
    // When both the kick heading and the reference point lie a quarter turn or more from his
    // facing, left and right are reversed from where he stands, so the sign is flipped.
    if (std::abs(KICK_foldHeading(c - facing)) > 256 && std::abs(KICK_foldHeading(headingFrom(pos, R) - facing)) >= 256)
        o = -o;
    // The side rule is mirrored in the attacking third. An angle of exactly 0 therefore gives side
    // 1 there and side 0 elsewhere.
    bool side1 = inAttackingThird(player, pos) ? o <= 0 : o > 0;
    if (side1)
        ks->flags |= KICKFLAG_SIDE;
    else
        ks->flags &= ~KICKFLAG_SIDE;
}

// Returns 1 only when the ball has been launched. A kick not started or without a valid player
// returns 0 with its state kept; later failures go through abandon and clear it. Checks come
// first, then the re-aims, then the launch vector, so the ball leaves on the last decision made.
int KICK_execute(KickState *ks)
{
    // 1.
    if (!(ks->flags & KICKFLAG_STARTED))
        return 0;
    const int player = ks->player;
    if (!validPlayer(player))
        return 0;
    const int team = teamOf(player);
    AIPlayer &pl = AI_players[player];

    // 2.
    int holder = BALL_state.holder;
    if (AI_state.playState == PLAYSTATE_OFFSIDE || (validPlayer(holder) && holder != player))
        return abandon(ks);

    // 3. The computer re-aims a class-4 kick at its receiver.
    if (ks->kickClass == KICK_CLASS_REAIM && AI_teams[team].humanControllers == 0) {
        // STARTED is dropped while the re-aim runs because KICK_setAnimation refuses to alter a
        // started kick. Both flags are put back whatever the hook did, so the steps below go on
        // with the kick.
        ks->flags &= ~(KICKFLAG_STARTED | KICKFLAG_PREPARED);
        hooks.reaimAtReceiver(player);
        ks->flags |= KICKFLAG_STARTED | KICKFLAG_PREPARED;
    }

    // 4. Reach test (a throw leaves from the hands that carried the ball).
    if (!(ks->anim == 13 && ks->contactFrame < 0) && ks->kickClass != KICK_CLASS_THROW) {
        WorldPos root;
        hooks.animRoot(player, &root);
        // A kick of a moving ball meets it where the animation's ball point
        // is (a header at the head).
        if (KICK_isMovingBallKick(ks))
            ACTOR_getAnimBallPoint(AI_players[player].actor, &root);
        const WorldPos &b = BALL_state.pos;
        // The ball may be up to 48 away on the ground and 24 in height. A re-aimed kick whose ball
        // will be farther from him after one more tick of its velocity gets only 32, so a
        // departing ball 40 away is missed where an approaching one is still hit.
        int reach = 48;
        if (ks->kickClass == KICK_CLASS_REAIM) {
            WorldPos pos;
            hooks.position(player, &pos);
            int now = GEOM_approxLength(b.x - pos.x, b.z - pos.z);
            int32_t nx = b.x + (BALL_state.velocity.x >> 16), nz = b.z + (BALL_state.velocity.z >> 16);
            if (GEOM_approxLength(nx - pos.x, nz - pos.z) > now)
                reach = 32;
        }
        if (std::abs(b.y - root.y) > 24 || GEOM_approxLength(b.x - root.x, b.z - root.z) > reach)
            return abandon(ks);
    }

    // 5. A first-time kick is judged again at the moment of contact.
    if (ks->firstTimeKind >= 0 && ks->kickClass != 4 && ks->kickClass != 5 && ks->kickClass != 6) {
        // KICK_prepare stores -1 in firstTimeKind, so this runs only for kicks that were given a
        // kind afterwards. The ball's height at this moment is passed, since the earlier judgement
        // used a predicted one.
        hooks.reaimFirstTime(player, ks->firstTimeKind, BALL_state.pos.y);
        ks->kindValue = KICK_KIND_REEVALUATED;
    }

    // 6. The team's parked request.
    KICK_runDeferredRequest(player);

    // 7. Launch vector; a relative target becomes absolute.
    GeomVector v;
    // Taken after the re-aims and the parked request so that it uses any vector they have stored,
    // and before the launch changes the ball's position.
    launchVector(ks, &v);
    if (ks->targetIsPoint == 0) {
        ks->target[0] += BALL_state.pos.x;
        ks->target[1] += BALL_state.pos.y;
        ks->target[2] += BALL_state.pos.z;
    }

    // 8. Spin.
    int32_t spin = ks->spin;
    // Only a bent kick or a shot with no spin of its own gets a drawn one; a caller's nonzero spin
    // is kept as it is.
    if (spin == 0 && (ks->kickClass == KICK_CLASS_BENT || ks->kickClass == KICK_CLASS_SHOT)) {
        bool straight = false;
        if (ks->kickClass == KICK_CLASS_SHOT) {
            const WorldPos &goal = PITCH_geometry.goalCentre[sideOf(player) ^ 1];
            int h = KICK_foldHeading(headingFrom(BALL_state.pos, goal));
            // Headings of 256 and -256 run straight across the pitch. A shot whose line to the
            // goal centre is within 57 units, about 20 degrees, of that gets no drawn spin: with h
            // at 240 the difference is 16, so it stays straight.
            straight = std::abs(256 - std::abs(h)) < 57;
        }
        if (!straight) {
            // Gives 1500 to 9000 in steps of 500. The cap below is 25 per unit of distance to the
            // nearest boundary, so a ball 100 from the touchline gets at most 2500, and one on or
            // over a line gets none.
            spin = 500 * (3 + (draw() & 15));
            const PitchGeometry &g = PITCH_geometry;
            int32_t toLine = g.halfLength - std::abs(BALL_state.pos.z);
            int32_t toTouch = g.halfWidth - std::abs(BALL_state.pos.x);
            int32_t nearest = toLine < toTouch ? toLine : toTouch;
            if (nearest < 0)
                nearest = 0;
            if (spin > 25 * nearest)
                spin = 25 * nearest;
        }
    }

    // 9. Launch. The ball leaves the foot: whatever his animation did with it
    // this frame, the new flight is the kick's.
    BALL_state.flags &= ~BALLFLAG_CARRIED;
    WorldPos t{ks->target[0], ks->target[1], ks->target[2]};
    const int cls = ks->kickClass;
    switch (ks->launchMethod) {
    case KICK_LAUNCH_LOFTED: BALL_kickLofted(player, &v, spin); break;
    case KICK_LAUNCH_VELOCITY: {
        // For this launcher the target fields hold a velocity, not a place. It must be prepared
        // with targetIsPoint nonzero, because step 7 adds the ball's position to a relative
        // target.
        FixVec3 vel{ks->target[0], ks->target[1], ks->target[2]};
        BALL_kickVelocity(player, &vel, spin, 0, cls);
        break;
    }
    case KICK_LAUNCH_GROUND: BALL_kickGround(player, &t, ks->launchA, cls); break;
    case KICK_LAUNCH_LOB: BALL_kickLob(player, &t, ks->launchA, spin, cls); break;
    case KICK_LAUNCH_TO_HEIGHT: BALL_kickToHeight(player, &t, spin, ks->launchB, ks->launchA, cls); break;
    case KICK_LAUNCH_AT_SPEED: BALL_kickAtSpeed(player, &t, ks->launchA, spin, cls); break;
    case KICK_LAUNCH_SHOT: BALL_kickShot(player, &v, ks->launchA, ks->target[1], spin, cls); break;
    case KICK_LAUNCH_BOUNCE_LOB: BALL_kickBounceLob(player, &t, ks->launchA, 12 * 65536, spin, cls); break;
    case KICK_LAUNCH_FROM_TABLE: BALL_kickFromTable(player, &t, ks->launchA, spin, cls); break;
    default: return abandon(ks); // no such launcher: nothing is kicked
    }

    // 10. Recorded as the last player on the ball. A goalkeeper does not
    // handle the ball he has just kicked.
    if (BALL_state.holder != player) {
        BALL_givePossession(player, 0);
        BALL_losePossession(player);
    }
    if (!pl.isOutfield)
        pl.keeperKickStamp = (int32_t)BALL_getKickCount();

    // 11. The receiver. A kick to a team-mate other than a shot is a pass.
    if (validPlayer(ks->receiver)) {
        // The receiver stored with the kick takes over the slot again, even if the slot changed
        // during the animation. A pass is counted only if he is another player of the same team
        // and the kick is not a shot.
        expectedReceiver(team) = ks->receiver;
        AI_state.passReceiver = ks->receiver;
        if (cls != KICK_CLASS_SHOT && ks->receiver != player && teamOf(ks->receiver) == team)
            STATS_addPass(team);
    }

    // 12. The last kicker's controller; a human passer hands control on.
    AI_state.kickerSlot = pl.controller;
    int rec = expectedReceiver(team);
    // Control moves only to a receiver without a controller, which also rules out the kicker
    // himself as receiver. The kicker's number is saved in kickerSlot first, because the default
    // move sets his controller to -1.
    if (pl.controller >= 0 && player != hooks.oneTwoRunner() && validPlayer(rec) &&
        AI_players[rec].controller < 0) {
        if (AI_teams[team].humanControllers < 2)
            hooks.moveHumanControl(player, rec);
        else
            hooks.stealHumanControl(rec, player, 0);
    }

    // 13.
    int32_t words[7] = {player, 0, cls, 0, 0, 0, 0};
    hooks.post(EVENT_KICK_MADE, words, sizeof words);

    // 14.
    clearLinkIf(player);
    ks->timerA = 0;
    ks->timerB = 0;
    ks->flags &= ~(KICKFLAG_STARTED | KICKFLAG_PREPARED);
    // DONE is set here alone, after a real launch. Clearing STARTED also keeps a second contact
    // event from launching again, which would add the ball's position to a relative target twice.
    ks->flags |= KICKFLAG_DONE;
    return 1;
}

// Called for the player whose animation has the ball. It returns 1 when a kick was due, even if
// KICK_execute then abandoned it, and 0 when there was no started kick or it was a feint. A caller
// therefore cannot take 1 as proof that the ball was played.
int KICK_onContactFrame()
{
    const int player = AI_state.animBallPlayer;
    if (!validPlayer(player))
        return 0;
    clearLinkIf(player);
    AIPlayer &pl = AI_players[player];
    KickState *ks = &pl.kickState;
    if (!(ks->flags & KICKFLAG_STARTED))
        return 0;
    if (ks->kickClass >= KICK_CLASS_FEINT) {
        KICK_resetState(ks);
        return 0;
    }
    const int team = teamOf(player);
    // An abandoned kick leaves nobody waiting for a pass: the team's expected receiver is cleared,
    // and the match-wide one too if it was the kicker himself.
    if (!KICK_execute(ks)) {
        if (AI_state.passReceiver == player)
            AI_state.passReceiver = AI_NONE;
        expectedReceiver(team) = AI_NONE;
        return 1;
    }
    // The one-touch role is used up only by a kick that was launched; after an abandoned kick the
    // function has already returned and the slot stays.
    if (firstTimePlayer(team) == player)
        firstTimePlayer(team) = AI_NONE;
    // Kicker in word 0; word 6 names whose kick vector it was (an index).
    int32_t words[7] = {player, 0, 0, 0, 0, 0, player};
    hooks.post(EVENT_BALL_PLAYED, words, sizeof words);
    if (pl.prevAction == ACTION_THROWIN_TAKER || pl.prevAction == ACTION_KEEPER_HOLD)
        hooks.blockBallTouches(player, 30);
    // Copied last, so the match-wide receiver matches whatever slot value the launch and the event
    // posts have left.
    AI_state.passReceiver = expectedReceiver(team);
    return 1;
}

// Packs the kick class into the low byte and the family into the next: class 4 with family 6 gives
// 4 + 1536 = 1540. An airborne player is judged first and by ball direction alone, then the
// goalkeeper regardless of height, and only then the height bands of the others.
int KICK_chooseFirstTimeKick(int facing, int airborne, int height, int keeper, uint32_t situation, int32_t vx,
                             int32_t vz)
{
    auto pack = [](int cls, int fam) { return cls | fam << 8; };
    bool behind = (vx != 0 || vz != 0) && std::abs(KICK_foldHeading(MATH_atan2(vx, vz) - facing)) > 384;
    // Bit 6 is tested before bit 4, so it wins when both are set; with neither the result is 1.
    // The value picks the row of the low-ball table and the goalkeeper's choice. The next line
    // splits height at 48 and 96, so 60 falls in the middle band and gives class 6 with family 4.
    int e = (situation & (1u << 6)) ? 2 : (situation & (1u << 4)) ? 0 : 1;
    int hc = height <= 47 ? 0 : height < 96 ? 1 : 2;
    if (airborne)
        return behind ? pack(5, 5) : pack(4, 6);
    if (keeper) {
        if (e == 0)
            return pack(1, 1);
        if (e == 1)
            return pack(2, 0);
        return behind ? pack(2, 0) : pack(3, 1);
    }
    if (hc == 1)
        return pack(6, 4);
    if (hc == 2)
        return behind ? pack(5, 5) : pack(4, 6);
    static const int low[3][2] = {{1, 1}, {2, 0}, {3, 2}};
    return pack(low[e][0], low[e][1]);
}

// Pushes the ball to a ground point 320 ahead of the way he faces and starts the kick action at
// once. The point is measured from the player, but the launch later aims at it from wherever the
// ball is.
void KICK_knockOn(int player)
{
    if (!validPlayer(player))
        return;
    WorldPos pos;
    hooks.position(player, &pos);
    GeomVector v;
    GEOM_makePolar(320, hooks.facing(player), &v);
    WorldPos target{pos.x + v.dx, 0, pos.z + v.dz};
    KICK_prepare(player, &v, KICK_LAUNCH_TO_HEIGHT, 1, &target, 88, 0, 0, 12, KICK_FAMILY_FIXED_C);
    hooks.startKickAction(player);
}

int KICK_prepareDribble(int player, int32_t distance, int heading, WorldPos *target)
{
    if (!validPlayer(player))
        return 0;
    distance = MATH_clamp(distance, 192, 1920);
    WorldPos pos;
    hooks.position(player, &pos);
    GeomVector v;
    GEOM_makePolar(distance, heading, &v);
    WorldPos t{pos.x + v.dx, 0, pos.z + v.dz};
    if (target)
        *target = t;
    // The launch speed grows with the clamped distance, in 16.16 fixed point: 192 gives 1.5 + 15 =
    // 16.5 and 1920 gives 15 + 15 = 30. The caller's target receives the clamped point, which can
    // differ from the distance asked for.
    return KICK_prepare(player, &v, KICK_LAUNCH_AT_SPEED, 1, &t, distance * 512 + 15 * 65536, 0, 1, 9,
                        KICK_FAMILY_FIXED_B);
}

int KICK_isAnimBallActor(int actor)
{
    int p = BALL_state.carrier;
    return validPlayer(p) && AI_players[p].actor == actor;
}

// Builds a set of bits: one base of 256, 512 or 1024 from the situation, 1 added for a goalkeeper,
// and at most one of 64 and 32 by chance. Without a valid ball player it returns plain 256 and
// draws no number.
int PLAYER_idleStyle()
{
    const int player = AI_state.animBallPlayer;
    if (!validPlayer(player))
        return 256;
    const int team = teamOf(player);
    const int ps = AI_state.playState;
    int style;
    if ((AI_teams[team].flags & (1u << 6)) || ps == 8) {
        style = 1024;
    } else if (ps == 1 || ps == 5 || ps == 9) {
        style = 256;
    } else {
        WorldPos pos;
        hooks.position(player, &pos);
        const WorldPos &b = BALL_state.pos;
        // Starts far above any pitch distance, so if all opposing slots are skipped for a dbId of
        // 0, the test below treats the player as unmarked.
        int nearestOpp = 1 << 30;
        for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
            int o = (team ^ 1) * AI_TEAM_PLAYERS + i;
            if (AI_players[o].dbId == 0)
                continue;
            WorldPos op;
            hooks.position(o, &op);
            int d = GEOM_approxLength(op.x - pos.x, op.z - pos.z);
            if (d < nearestOpp)
                nearestOpp = d;
        }
        style = GEOM_approxLength(b.x - pos.x, b.z - pos.z) > 960 && nearestOpp > 192 ? 512 : 256;
    }
    if (!AI_players[player].isOutfield)
        style |= 1;
    // The second number is drawn only when the first is odd, so 64 comes up about half the time,
    // 32 about one time in eight, and neither in the rest.
    if (!odd(draw()))
        style |= 64;
    else if ((draw() & 3) == 3)
        style |= 32;
    return style;
}
