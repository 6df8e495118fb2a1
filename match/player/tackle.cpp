// Tackles: the decision to tackle, the kind of tackle and the contact tests.
#include "match/player/tackle.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/fouls.h"
#include "shell/event.h"

// Working copy of KINDS, all zero until TACKLE_initAnimIds fills it. TACKLE_chooseKind reads
// columns 0-1, 2-3 and 4-5 as animation pairs (normal, under 32 units apart, against a skill move)
// and columns 8-10 as the class it posts for the same three cases. It picks rows 0-3 for standing
// tackles and 4-8 for slides.
int32_t TACKLE_kinds[TACKLE_KINDS][TACKLE_KIND_WORDS];

namespace {

// The table as the game ships it.
constexpr int32_t KINDS[TACKLE_KINDS][TACKLE_KIND_WORDS] = {
    {208, 209, 208, 209, 256, 257, 0, 0, 4, 4, 4, 0},
    {206, 207, 206, 207, 213, 214, 256, 0, 4, 4, 4, 0},
    {208, 209, 208, 209, 213, 214, 512, 0, 4, 4, 4, 0},
    {208, 209, 208, 209, 213, 214, 768, 0, 4, 4, 4, 0},
    {210, 210, 210, 210, 210, 210, 1, 1, 0, 0, 0, 1},
    {211, 212, 211, 212, 258, 259, 257, 1, 0, 0, 2, 1},
    {215, 216, 215, 216, 258, 259, 513, 1, 0, 0, 2, 1},
    {217, 218, 217, 218, 258, 259, 769, 1, 0, 0, 2, 1},
    {219, 220, 205, 205, 258, 259, 769, 1, 0, 1, 2, 1},
};

constexpr int32_t STANDING_MAX_BALL = 192;
// Used twice: TACKLE_start takes it as the distance a standing tackle must beat when no slide is
// possible, and TACKLE_chooseKind falls back to kind 0 or 8 beyond it.
constexpr int32_t CHOICE_REACH = 288;
constexpr int32_t SLIDE_MIN_BALL = 48;
constexpr int32_t GOAL_SIDE = 64;
constexpr int32_t BOX_HALF_WIDTH = 1056, BOX_DEPTH = 864, POST_X = 201;
// Angles run 0..1023 for a full circle, so 85 is about 30 degrees.
constexpr int IN_LINE = 85;
// Serves as a distance in TACKLE_isNear and as an angle (45 degrees) in TACKLE_relativeFacing, so
// changing it moves both.
constexpr int32_t NEAR = 128;
constexpr Fixed ONE = 1 << 16;
// Re-tackle delays of teams without humans, by AI level: standing, sliding.
constexpr int32_t RETACKLE[3][2] = {{180, 240}, {150, 180}, {120, 135}};

// Guards each index taken from a holder, target or slot, which may be AI_NONE. The helpers below
// index AI_players unchecked and rely on it.
bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
const WorldPos &posOf(int p) { return *ACTOR_getPosition(AI_players[p].actor); }
int headingFrom(const WorldPos &a, const WorldPos &b) { return MATH_atan2(b.x - a.x, b.z - a.z); }
int32_t approx(const WorldPos &a, const WorldPos &b) { return GEOM_approxLength(b.x - a.x, b.z - a.z); }
int32_t exact(const WorldPos &a, const WorldPos &b) { return MATH_fixlength(b.x - a.x, b.z - a.z); }
const WorldPos &ballPos() { return BALL_state.pos; }

// The defensive third of a side: beyond the third line at its own goal.
bool inDefensiveThird(int side, int32_t z)
{
    // Side 0 defends the low z end. A point exactly on a third line belongs to the middle third.
    return side == 0 ? z < PITCH_geometry.thirdLineZ[0] : z > PITCH_geometry.thirdLineZ[1];
}
bool inAttackingThird(int side, int32_t z) { return inDefensiveThird(side ^ 1, z); }

// A velocity component pushed 1.0 further from 0, times the frames.
int32_t lead(Fixed v, int frames)
{
    // The push makes the prediction run ahead of a moving player, while a still one stays put: 2.0
    // over 10 frames gives 30 units, not 20. The product is 64-bit so that it can't overflow, and
    // 0x8000 rounds it.
    if (v > 0)
        v += ONE;
    else if (v < 0)
        v -= ONE;
    return (int32_t)(((int64_t)v * frames + 0x8000) >> 16);
}

const AIDifficulty *rowOf(int player) { return AI_getDifficultyRow(AI_teams[teamOf(player)].aiLevel); }

// Feet and the root of the pose.
enum { BONE_ROOT = 0, BONE_FOOT_A = 17, BONE_FOOT_B = 21 };

} // namespace

// Reads the constant table, so its animation ids haven't been through ACTOR_checkAnim as columns
// 0-1 of TACKLE_kinds have.
const int32_t *TACKLE_kindRow(int kind) { return kind >= 0 && kind < TACKLE_KINDS ? KINDS[kind] : nullptr; }

void TACKLE_initAnimIds()
{
    // Copying first makes a repeated call start again from the constants. Only the first pair of
    // each row is then checked; the other columns stay as copied.
    std::memcpy(TACKLE_kinds, KINDS, sizeof TACKLE_kinds);
    for (auto &row : TACKLE_kinds)
        for (int c = 0; c < 2; c++)
            row[c] = ACTOR_checkAnim(row[c]);
}

int TACKLE_angleDiff(int a, int b)
{
    // The mask wraps negative differences, and the fold gives the shorter way round, 0..512: 10
    // and 1000 differ by 34 in either order.
    const int d = (a - b) & 1023;
    return d > 512 ? 1024 - d : d;
}

int TACKLE_getOpposingHolder(int player)
{
    const int h = BALL_state.holder;
    // A loose ball, or one held by a team-mate, gives AI_NONE, which callers treat as a tackle
    // without a target.
    if (!validPlayer(player) || !validPlayer(h) || teamOf(h) == teamOf(player))
        return AI_NONE;
    return h;
}

int TACKLE_isNear(int player, const WorldPos *point)
{
    return validPlayer(player) && point && approx(posOf(player), *point) < NEAR;
}

int TACKLE_holderJustReceived(int player)
{
    // A player who wins back a ball he was himself the last to hold doesn't count as having just
    // received it.
    if (!validPlayer(player) || BALL_state.holder != player || BALL_state.prevHolder == player)
        return 0;
    const int side = AI_teams[teamOf(player)].side & 1;
    const int32_t z = posOf(player).z;
    // The grace period is longest near his own goal: 30 ticks there, 20 in midfield and 15 in the
    // attacking third.
    const uint32_t limit = inDefensiveThird(side, z) ? 30 : inAttackingThird(side, z) ? 15 : 20;
    return AI_state.possessionTicks < limit;
}

int TACKLE_relativeFacing(int tackler, int target)
{
    if (!validPlayer(target) || !validPlayer(tackler))
        return 1;
    const WorldPos &t = posOf(tackler), &o = posOf(target);
    // Measured at the target: 0 means the tackler stands straight in front of him, 512 straight
    // behind. Up to 128 gives 1, above 356 (about 125 degrees) gives 2. From the side the result
    // is 3 if the tackler faces him within 45 degrees, else 0.
    const int off = TACKLE_angleDiff(headingFrom(o, t), ACTOR_getFacing(AI_players[target].actor));
    if (off <= NEAR)
        return 1;
    if (off > 356)
        return 2;
    if (TACKLE_angleDiff(ACTOR_getFacing(AI_players[tackler].actor), headingFrom(t, o)) <= NEAR)
        return 3;
    return 0;
}

void TACKLE_predictTarget(int target, int tackler, int frames, WorldPos *out)
{
    if (!out)
        return;
    const BallState &b = BALL_state;
    // With no target the loose ball itself is projected, without the extra push that lead() gives
    // a player's velocity.
    if (!validPlayer(target)) {
        *out = WorldPos{b.pos.x + (int32_t)(((int64_t)b.velocity.x * frames + 0x8000) >> 16), 0,
                        b.pos.z + (int32_t)(((int64_t)b.velocity.z * frames + 0x8000) >> 16)};
        return;
    }
    const AIPlayer &o = AI_players[target];
    // The result depends on the tackler's current tackle.type, so a caller comparing both types
    // must set that field before each prediction.
    const bool slides = validPlayer(tackler) && AI_players[tackler].tackle.type == TACKLE_SLIDING;
    const bool skill = o.action == ACTION_SKILL_MOVE;
    const Fixed vx = ACTOR_getVelocityX(o.actor), vz = ACTOR_getVelocityZ(o.actor);
    // Players follow no precomputed run path here: the prediction goes by
    // the velocity.
    const WorldPos &from = (skill && o.tackle.beatenCount == 0) || slides ? posOf(target) : b.pos;
    *out = WorldPos{from.x + lead(vx, frames), 0, from.z + lead(vz, frames)};
}

// Measures how far the tackler is from the spot where he would have to stand for this animation to
// meet the target's predicted place at its key frame. A smaller result means a better fit.
int32_t TACKLE_reachDistance(int tackler, int target, int anim)
{
    if (!validPlayer(tackler))
        return 0x7FFFFFFF;
    const int key = ACTOR_getAnimKeyFrame(anim);
    WorldPos P, stand;
    TACKLE_predictTarget(target, tackler, key > 0 ? key : 0, &P);
    const WorldPos &t = posOf(tackler);
    PLAYER_animReachPoint(tackler, anim, &P, t.x - P.x, t.z - P.z, nullptr, &stand);
    return approx(t, stand);
}

// A random number is drawn only for a booked player. With a setting of 30, rolls 30..99 hold him
// back, so he slides about 30 times in 100.
int TACKLE_bookedHoldsBack(int player)
{
    // A second yellow card sends him off.
    return RULES_isBooked(player) && RNG_range(0, 99) >= CONFIG_getint("BOOKED_SLIDE_PERCENT") ? 1 : 0;
}

// Decides by fixed rules first and by chance last, so two calls in the same situation can differ
// and each may use up random numbers.
int TACKLE_maySlide(int tackler, int target)
{
    if (!validPlayer(tackler) || PLAYER_distanceToBall(tackler) < SLIDE_MIN_BALL)
        return 0;
    if (!validPlayer(target))
        return 1;
    if (validPlayer(AI_teams[teamOf(target)].slots[ROLE_BREAKAWAY]))
        return 1;
    const int team = teamOf(tackler), side = AI_teams[team].side & 1;
    const WorldPos &t = posOf(tackler), &ball = ballPos();
    // True when the tackler is at least 64 units nearer his own goal than the ball: for side 0,
    // tackler z 100 and ball z 164 just qualifies.
    const bool goalSide = side == 0 ? ball.z - t.z >= GOAL_SIDE : t.z - ball.z >= GOAL_SIDE;
    const bool ownThird = inDefensiveThird(side, ball.z);
    if (std::abs(ball.x) < BOX_HALF_WIDTH && std::abs(ball.z) > PITCH_geometry.halfLength - BOX_DEPTH) {
        // The holder and the ball lie in nearly the same direction from the tackler, so a slide at
        // the ball would go through the man.
        const bool inLine = TACKLE_angleDiff(headingFrom(t, posOf(target)), headingFrom(t, ball)) <= IN_LINE;
        const bool central = std::abs(ball.x) < POST_X;
        if (!ownThird)
            return !inLine && central && goalSide;
        // In his own box a slide needs a goal-side tackler with a clear line to the ball. The one
        // exception, below, is a ball wide of the posts with a clear line: there he may also slide
        // if he is nearer the middle of the pitch than the ball.
        if (inLine || goalSide || central)
            return goalSide && !inLine;
        return std::abs(t.x) < std::abs(ball.x);
    }
    if (ownThird && std::abs(ball.z) > PITCH_geometry.halfWidth)
        return 1;
    // The last defender slides without a roll, even when booked, once the ball has got past him
    // and is moving away.
    if (AI_teams[team].slots[ROLE_LAST_DEFENDER] == tackler && !goalSide && PLAYER_ballMovingAway(tackler))
        return 1;
    if (TACKLE_bookedHoldsBack(tackler))
        return 0;
    // Gives 15 chances in 32 in the defensive third and 10 in 32 elsewhere.
    const int r = RNG_range(0, 31);
    return ownThird ? r < 15 : r < 10;
}

int TACKLE_start(int player, int mode)
{
    if (!validPlayer(player) || (mode != TACKLE_STANDING && mode != TACKLE_SLIDING && mode != TACKLE_CHOOSE))
        return 0;
    AIPlayer &p = AI_players[player];
    const uint32_t now = AI_getFrameCount();
    // A retackleFrame of 0 means no delay is running.
    if (p.tackle.retackleFrame != 0 && now < (uint32_t)p.tackle.retackleFrame)
        return 0;
    if (BALL_state.holder == player || AI_state.playState != PLAYSTATE_IN_PLAY || RULES_isBooking())
        return 0;
    if (p.action == ACTION_TACKLE || p.action == ACTION_SLIDE_TACKLE || p.action == ACTION_TACKLE_CONTACT)
        return 0;
    if (p.controller < 0 && PLAYER_distanceToBall(player) > TACKLE_CPU_REACH)
        return 0;
    const int target = TACKLE_getOpposingHolder(player);
    int type = mode;
    if (mode == TACKLE_CHOOSE) {
        const AITeam &team = AI_teams[teamOf(player)];
        // Against a holder approached from behind, a standing tackle is ruled out while more than
        // two team-mates are counted goal side and either his line is 1 or possession is at most
        // 120 ticks old. Without an opposing holder TACKLE_relativeFacing gives 1, so this stays
        // false.
        const bool waryFromBehind = TACKLE_relativeFacing(player, target) == 2 &&
                                    (p.line == 1 || AI_state.possessionTicks <= 120) && team.countGoalSide > 2;
        const bool standing = PLAYER_distanceToBall(player) <= STANDING_MAX_BALL && !waryFromBehind;
        const bool sliding = TACKLE_maySlide(player, target) != 0;
        if (!standing && !sliding)
            return 0;
        // Whichever animation gets him nearer the holder's predicted place.
        const int keep = p.tackle.type;
        int32_t d = CHOICE_REACH;
        type = -1;
        if (sliding) {
            // Set only for the measurement, because TACKLE_predictTarget reads it; the old value
            // goes back before the choice is used. The slide's distance replaces the 288 limit
            // even when larger, so standing must be strictly nearer to win and a tie goes to the
            // slide.
            p.tackle.type = TACKLE_SLIDING;
            d = TACKLE_reachDistance(player, target, TACKLE_kinds[4][0]);
            type = TACKLE_SLIDING;
        }
        p.tackle.type = TACKLE_STANDING;
        if (standing && TACKLE_reachDistance(player, target, TACKLE_kinds[0][0]) < d)
            type = TACKLE_STANDING;
        p.tackle.type = keep;
        if (type < 0)
            return 0;
    }
    // Type and target are written before the action is requested and put back if it is refused, so
    // a failed attempt leaves the tackle state as it was.
    const int32_t keepType = p.tackle.type, keepTarget = p.tackle.target;
    p.tackle.type = type;
    p.tackle.target = target;
    if (!PLAYER_setAction(player, ACTION_TACKLE, 0, 0, 0, 0)) {
        p.tackle.type = keepType;
        p.tackle.target = keepTarget;
        return 0;
    }
    const AITeam &team = AI_teams[teamOf(player)];
    if (team.humanControllers == 0) {
        const int level = team.aiLevel < 0 ? 0 : team.aiLevel > 2 ? 2 : team.aiLevel;
        // The type picks the column, so the order standing, sliding in RETACKLE must match the
        // constants. At level 2 a slide blocks the next tackle for 135 frames.
        p.tackle.retackleFrame = (int32_t)now + RETACKLE[level][type];
    }
    return 1;
}

void TACKLE_chooseApproach(int tackler, int target, const WorldPos *point, int type)
{
    if (!validPlayer(tackler))
        return;
    AIPlayer &t = AI_players[tackler];
    if (!validPlayer(target) || !point) {
        t.tackle.approach = 1;
        return;
    }
    const AIPlayer &o = AI_players[target];
    const WorldPos &at = posOf(tackler), &ot = posOf(target);
    const int h = TACKLE_angleDiff(ACTOR_getHeading(o.actor), headingFrom(ot, ballPos()));
    // The ball lies ahead of the holder's run and he is at least as near the meeting point as the
    // tackler.
    const bool runsAway = h <= IN_LINE && approx(at, *point) >= approx(ot, *point);
    const bool skill = o.action == ACTION_SKILL_MOVE;
    const Fixed speed = ACTOR_getSpeed(o.actor);
    const int32_t apart = approx(at, ot);
    int mode = 1;
    if (TACKLE_holderJustReceived(target) && o.isOutfield) {
        mode = 1;
    } else if (type == TACKLE_SLIDING || !runsAway || speed < ONE * 8 / 5) {
        // The first matching case wins, and a human's slide from 176 units or more that matches
        // none keeps approach 1. The last case compares attributes: 40 against 70 gives 80 >= 70,
        // so approach 0.
        if (skill)
            mode = 0;
        else if (type == TACKLE_SLIDING && h <= IN_LINE && apart < 176)
            mode = 2;
        else if (type == TACKLE_STANDING || apart < 176 || t.controller < 0)
            mode = 2 * t.attribs[8] >= o.attribs[1] ? 0 : 1;
    } else {
        mode = skill ? 0 : 1;
    }
    t.tackle.approach = mode;
}

int TACKLE_footSide(int tackler, const WorldPos *point)
{
    if (!validPlayer(tackler) || !point)
        return 1;
    const AIPlayer &t = AI_players[tackler];
    const WorldPos &at = posOf(tackler);
    if (point->x == at.x && point->z == at.z)
        return 1;
    const int facing = ACTOR_getFacing(t.actor);
    // Up to 512 the point lies on one side of his facing, above it on the other. The answer flips
    // when tackler and target face opposite ways: at 100 it is 1 with like facings and 0 with
    // opposed ones. 1 selects the first animation of a pair.
    const int w = (headingFrom(at, *point) - facing) & 1023;
    const int other = validPlayer(t.tackle.target) ? ACTOR_getFacing(AI_players[t.tackle.target].actor) : facing;
    const bool alike = TACKLE_angleDiff(facing, other) <= 256;
    return w <= 512 ? alike : !alike;
}

int TACKLE_chooseKind(int tackler, int target, const WorldPos *point)
{
    if (!validPlayer(tackler) || !point)
        return ANIM_INVALID;
    AIPlayer &t = AI_players[tackler];
    const bool sliding = t.tackle.type == TACKLE_SLIDING;
    // Without a target a fixed animation is returned; tackle.kind and fromBehind keep their old
    // values and no event is posted.
    if (!validPlayer(target))
        return sliding ? TACKLE_kinds[8][1] : TACKLE_kinds[1][2];
    const AIPlayer &o = AI_players[target];
    const WorldPos &at = posOf(tackler), &ot = posOf(target);
    const int32_t d = exact(at, ot);
    // Compares the two men's directions to the point: 0 when they come at it the same way, 512
    // when they meet head on.
    const int a = TACKLE_angleDiff(headingFrom(at, *point), headingFrom(ot, *point));
    t.tackle.fromBehind = TACKLE_angleDiff(ACTOR_getFacing(o.actor), headingFrom(at, ot)) <= IN_LINE;
    const Fixed limit = ONE * 3 / 2;
    // The skill-move animations apply only while the holder is almost still, below 1.5 on both
    // axes.
    const bool skill = o.action == ACTION_SKILL_MOVE && std::abs(ACTOR_getVelocityX(o.actor)) < limit &&
                       std::abs(ACTOR_getVelocityZ(o.actor)) < limit;
    int kind;
    // Distance is tested before angle. At 100 units with an angle of 200, a slide becomes kind 5
    // and a standing tackle kind 1.
    if (d > CHOICE_REACH)
        kind = sliding ? 8 : 0;
    else if (a > 384)
        kind = sliding ? 4 : 0;
    else if (a > IN_LINE)
        kind = sliding ? 5 : 1;
    else if (sliding)
        kind = t.tackle.fromBehind ? 8 : 6;
    else
        kind = t.tackle.fromBehind ? 2 : 3;
    t.tackle.kind = kind;
    const int base = skill ? 4 : d < 32 ? 2 : 0;
    const int classColumn = skill ? 10 : d < 32 ? 9 : 8;
    // A slide from beyond 288 units takes the second animation of its pair whatever the foot side.
    const bool first = TACKLE_footSide(tackler, point) && !(sliding && d > CHOICE_REACH);
    int32_t words[17] = {};
    words[8] = TACKLE_kinds[kind][classColumn];
    EVENT_post(EVENT_TACKLE_KIND, words, (int)sizeof words);
    return TACKLE_kinds[kind][base + (first ? 0 : 1)];
}

// ---- contact tests ----

void TACKLE_getBonePos(int player, int bone, WorldPos *out)
{
    if (!out)
        return;
    *out = WorldPos{};
    if (!validPlayer(player) || bone < 0 || bone >= MOTION_BONES)
        return;
    MotionBoneMatrix m[MOTION_BONES];
    // Fetches the whole pose for one bone, so each call costs a full set of matrices. The 16.16
    // positions are cut to whole units; a bad player or bone leaves the point at zero.
    ACTOR_getBoneMatrices(AI_players[player].actor, m);
    *out = WorldPos{m[bone].pos.x >> 16, m[bone].pos.y >> 16, m[bone].pos.z >> 16};
}

namespace {

bool footNearBall(int player, int32_t across)
{
    const WorldPos &ball = ballPos();
    for (int bone : {BONE_FOOT_A, BONE_FOOT_B}) {
        WorldPos f;
        TACKLE_getBonePos(player, bone, &f);
        // Height and ground distance are tested apart: the foot must be within 16 units of the
        // ball's height and within the given reach across.
        if (std::abs(f.y - ball.y) <= 16 && approx(f, ball) <= across)
            return true;
    }
    return false;
}

// The victim of the player's tackle: his target, else the ball holder.
int victimOf(int player)
{
    const int t = AI_players[player].tackle.target;
    return validPlayer(t) ? t : TACKLE_getOpposingHolder(player);
}

} // namespace

int TACKLE_footAtBall(int player)
{
    if (!validPlayer(player))
        return 0;
    if (footNearBall(player, 28))
        return 1;
    // Even with no foot close enough, a ball lower than 32 units and within 28 of his position
    // counts.
    return ballPos().y < 32 && approx(posOf(player), ballPos()) <= 28;
}

int TACKLE_slideFootAtBall(int player)
{
    if (!validPlayer(player))
        return 0;
    const int victim = victimOf(player);
    // The reach comes from the difficulty row of the victim's team, or from the tackler's own when
    // there is no victim.
    const AIDifficulty *row = rowOf(validPlayer(victim) ? victim : player);
    if (footNearBall(player, row->aggressiveTackleBallSize))
        return 1;
    WorldPos root;
    TACKLE_getBonePos(player, BONE_ROOT, &root);
    return ballPos().y < root.y && approx(posOf(player), ballPos()) <= 32;
}

int TACKLE_footHitsVictim(int tackler, int victim, WorldPos *point)
{
    if (!validPlayer(tackler) || !validPlayer(victim))
        return 0;
    const int32_t s = rowOf(victim)->aggressiveTackleeFootSize;
    const int32_t H = CONFIG_getint("AGGRESSIVE_TACKLE_FOOT_HEIGHT");
    WorldPos t17, t21, v17, v21;
    TACKLE_getBonePos(tackler, BONE_FOOT_A, &t17);
    TACKLE_getBonePos(tackler, BONE_FOOT_B, &t21);
    TACKLE_getBonePos(victim, BONE_FOOT_A, &v17);
    TACKLE_getBonePos(victim, BONE_FOOT_B, &v21);
    WorldPos at = posOf(tackler);
    // His ground position stands in as a further contact point, tested last and with twice the
    // foot size.
    at.y = 0;
    struct Pair {
        const WorldPos *t, *v, *contact;
        int32_t size;
    };
    const Pair pairs[] = {{&t17, &v17, &t17, s}, {&t17, &v21, &v21, s},     {&t21, &v21, &v21, s},
                          {&t21, &v17, &v17, s}, {&at, &v17, &v17, 2 * s}, {&at, &v21, &v21, 2 * s}};
    // The first pair that touches decides the contact point. A pair is dropped for height only
    // when the victim's foot is H or more above the tackler's point.
    for (const Pair &p : pairs)
        if (approx(*p.t, *p.v) < p.size && p.v->y - p.t->y < H) {
            if (point)
                *point = *p.contact;
            return 1;
        }
    return 0;
}

// ---- queries ----

int TACKLE_isStandingTackle(int player)
{
    return validPlayer(player) && AI_players[player].action == ACTION_TACKLE &&
           TACKLE_kindType(AI_players[player].tackle.kind) == TACKLE_STANDING;
}

int TACKLE_isBehindSlide(int player)
{
    // Kind 8 is also chosen for any slide from beyond 288 units, so this can be true without an
    // approach from behind.
    return validPlayer(player) && AI_players[player].action == ACTION_TACKLE && AI_players[player].tackle.kind == 8;
}

int TACKLE_isSlideInContact(int player)
{
    if (!validPlayer(player) || AI_players[player].action != ACTION_TACKLE)
        return 0;
    const AIPlayer &p = AI_players[player];
    const int kind = p.tackle.kind;
    if (TACKLE_kindType(kind) != TACKLE_SLIDING)
        return 0;
    const int anim = ACTOR_getAnim(p.actor);
    const int32_t *row = TACKLE_kinds[kind];
    const int direction = TACKLE_kindDirection(kind);
    // These tests come before the close-range pair because in KINDS most rows repeat the same ids
    // in columns 0-1 and 2-3; such an animation counts as not in contact.
    if (anim == row[4] || anim == row[5] || direction == 1 || direction == 2 || anim == row[0] || anim == row[1])
        return 0;
    if (anim == row[2] || anim == row[3])
        return 1;
    // For any other animation, nearness to the opposing holder decides; with no such holder there
    // is no contact.
    const int holder = TACKLE_getOpposingHolder(player);
    return validPlayer(holder) && approx(posOf(player), posOf(holder)) < NEAR;
}

int TACKLE_isSlideStartOutsideContact(int player)
{
    // Splits running slides in two with TACKLE_isSlideInContact: for a slide exactly one of them
    // is true, for anything else neither.
    return validPlayer(player) && AI_players[player].action == ACTION_TACKLE &&
           TACKLE_kindType(AI_players[player].tackle.kind) == TACKLE_SLIDING && !TACKLE_isSlideInContact(player);
}
