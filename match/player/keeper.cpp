// The goalkeeper's tables, state, step and questions (see keeper.h).
#include "match/player/keeper.h"
#include "match/player/keeperpriv.h"

#include <algorithm>
#include <cstring>

#include "match/actor.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/keeperhold.h"
#include "match/player/playeract.h"
#include "match/player/playerframe.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/player/switch.h"
#include "match/records.h"
#include "match/rules/team.h"

// Holds the goalkeeper's animation tables and the two keeper state records, runs his per-frame
// step and answers small questions about him. KEEPER_init resets both states, then copies the
// constant source rows into the working tables, passing each animation through ACTOR_checkAnim and
// measuring it up to its key frame. A key frame count of -1 marks a row as unplayable, and the
// tables also hold that value before the first start-up. The control and question functions share
// the state through stateOf and read the global ball and AI records, so they check the player
// number before indexing with it.
int32_t KEEPER_rushContact;

using namespace keeperpriv;

namespace {

// The rows as built; the working tables take their animations through the
// bank's check at every start-up, so a start-up before the bank exists
// never spoils them.
struct CatchSource {
    int32_t anim;
    int16_t minDepth, maxDepth;
    uint8_t detail;
    uint32_t flags;
};
// The row position is the catch kind that goes with ACTION_KEEPER_CATCH: 0 plain, 1 contested, 2
// deflected. Reordering the rows would change what each kind means to the guard.
constexpr CatchSource CATCH_SOURCE[KEEPER_CATCH_ROWS] = {
    {110, 16, 1600, 1, 0},
    {109, 16, 1600, 0, KEEPER_CATCH_CONTESTED},
    {254, 16, 1600, 1, KEEPER_CATCH_NOT_HELD | KEEPER_CATCH_ALONG_LINE},
};

// One byte carries four yes/no columns, which KEEPER_init unpacks into separate fields. For
// example EXACT | EARLY is 2 + 8 = 10 and sets exact and earlyRecovery.
enum : uint8_t { OUTSIDE = 1, EXACT = 2, NO_STAMP = 4, EARLY = 8 };
struct DiveSource {
    int16_t a, b;
    uint8_t flags;
    uint8_t result, style, detail;
};
// The letters keep these names throughout the file unless something hides them: the parameter P of
// KEEPER_handsStartPoint is a point, not this result.
constexpr uint8_t P = KEEPER_RESULT_PARRY, C = KEEPER_RESULT_CATCH, S = KEEPER_RESULT_SMOTHER;
// A row's index identifies the dive: the guard sends it as the action's kind, and useCount is kept
// per index. Which animation is A follows the column and not the number, as in the row 357, 356.
// Where both columns are equal, as in 372, both sides play the same animation. A row left out
// would be filled with zeros without an error from the compiler.
constexpr DiveSource DIVE_SOURCE[KEEPER_DIVE_ROWS] = {
    {373, 374, 0, P, 0, 1},        {375, 376, 0, P, 3, 2},
    {377, 378, 0, P, 0, 1},        {379, 380, 0, P, 0, 2},
    {334, 335, 0, P, 0, 2},        {336, 337, 0, P, 5, 2},
    {338, 339, 0, P, 0, 1},        {340, 341, NO_STAMP, P, 5, 1},
    {342, 343, 0, P, 3, 2},        {344, 345, 0, P, 1, 2},
    {346, 347, 0, P, 5, 2},        {348, 349, 0, P, 1, 1},
    {350, 351, NO_STAMP, P, 5, 1}, {352, 353, 0, P, 5, 1},
    {354, 355, 0, P, 5, 0},        {357, 356, 0, P, 5, 1},
    {358, 359, 0, P, 3, 2},        {360, 361, 0, P, 5, 1},
    {362, 363, 0, P, 5, 0},        {366, 367, 0, P, 1, 1},
    {368, 369, 0, P, 6, 1},        {370, 371, 0, P, 6, 0},
    {372, 372, 0, P, 5, 0},        {327, 327, EXACT, C, 2, 1},
    {332, 333, EXACT, C, 2, 0},    {290, 291, EXACT | EARLY, C, 7, 1},
    {296, 297, 0, C, 2, 1},        {298, 299, EXACT | EARLY, C, 7, 1},
    {300, 300, EXACT | NO_STAMP | EARLY, C, 7, 0},
    {301, 302, 0, C, 4, 2},        {307, 308, 0, C, 2, 1},
    {309, 310, 0, C, 2, 1},        {311, 312, 0, C, 2, 1},
    {313, 313, EXACT, C, 2, 0},    {314, 315, 0, C, 4, 2},
    {316, 317, 0, C, 2, 2},        {318, 319, EXACT, C, 2, 0},
    {320, 321, EXACT, C, 2, 1},    {322, 323, 0, C, 2, 1},
    {324, 325, EXACT, C, 2, 1},    {326, 326, EXACT, C, 2, 0},
    {234, 234, OUTSIDE, C, 9, 1},  {239, 240, OUTSIDE, S, 9, 1},
    {235, 236, OUTSIDE, S, 9, 1},  {77, 77, OUTSIDE, P, 9, 2},
};

// animation, near margin, far margin, max height, height check, velocity
// aligned, on pitch, in box only, out of box only.
const PlayerReachRecord SAVE_ROWS[KEEPER_SAVE_ROWS] = {
    {116, 160, 16000, 16, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
    {463, 32, 480, 32, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
    {234, 160, 16000, 1600, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
    {239, 160, 16000, 1600, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
    {235, 160, 16000, 32, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, {0, 0, 0}},
};

// This is also the animation of the third catch row, so changing one of them makes the parry and
// the deflected catch differ.
constexpr int32_t PARRY_ANIM = 254;
// KEEPER_init reads this by position: the block to sides A and B, then what follows with the ball
// for A and B, then what follows without it for A and B.
constexpr int32_t RUSH_SOURCE[6] = {107, 108, 104, 105, 102, 103};

// Null until a tool sets it, which is why KEEPER_trace tests it before each call.
KeeperTracer g_tracer;

// The first is a distance along his facing; the second is an absolute height, not an offset from
// his position.
constexpr int32_t HANDS_AHEAD = 12, HANDS_HEIGHT = 40;


// Frames to the key frame, reach and its heading, contact height.
struct Measure {
    int frames, reach, heading, height;
};
// Measures from the root at frame 0 to the ball point at the key frame, so the reach is how far
// the hands get from where he started. A negative frame count means the animation cannot be used;
// the other values are then overwritten so that no stray reading enters a table.
Measure measure(int anim)
{
    Measure m{};
    m.frames = ACTOR_getAnimTravel(anim, 0, ACTOR_AT_KEY_FRAME, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &m.reach,
                                   &m.heading);
    m.height = ACTOR_getAnimBallHeight(anim, ACTOR_AT_KEY_FRAME, 1);
    if (m.frames < 0) {
        m.reach = m.heading = 0;
        m.height = -1;
    }
    return m;
}

} // namespace

KeeperCatchRow KEEPER_catchRows[KEEPER_CATCH_ROWS];
KeeperDiveRow KEEPER_diveRows[KEEPER_DIVE_ROWS];
KeeperParryAnim KEEPER_parryAnim;
KeeperRushPair KEEPER_rushPair;
int32_t KEEPER_penaltyAnims[KEEPER_PENALTY_ANIMS];

const PlayerReachRecord *KEEPER_getSaveRows() { return SAVE_ROWS; }

namespace {

// A state as every start-up leaves it: no charge, every cache invalid.
KeeperState freshState()
{
    // Every byte is cleared before the fields are set because the state hash reads the record as
    // raw bytes, and two fresh states must hash alike.
    KeeperState k;
    std::memset(&k, 0, sizeof k);
    k.keeperCharge = AI_NONE;
    // These have to be raised after the clearing, since a zero here would present an empty cache
    // as a valid answer.
    k.saveInvalid = k.shotLineInvalid = k.parryInvalid = 1;
    // Zero would be a penalty direction, so open play needs its own value.
    k.penaltyWord = -1;
    // A cache that never matched a flight: the first search always runs.
    for (KeeperCatchCache &c : k.catches) {
        c.serial = ~0u;
        c.opponent = AI_NONE;
    }
    k.saveSerial = k.reactionSerial = k.shotSerial = k.parrySerial = ~0u;
    k.saveOpponent = k.saveOwn = AI_NONE;
    k.saveRow = -1;
    k.receiver = AI_NONE;
    // Far in the past, but halved to leave room for subtraction: a tick of 1073741823 minus this
    // value is 2147483647, which still fits in 32 bits. With INT32_MIN itself even 0 minus the
    // value would overflow.
    k.saveLastSearch = INT32_MIN / 2;
    return k;
}

// Before the first start-up no row is playable.
bool unmeasured()
{
    for (KeeperCatchRow &r : KEEPER_catchRows)
        r.keyFrames = -1;
    for (KeeperDiveRow &r : KEEPER_diveRows)
        r.keyFrames = -1;
    KEEPER_parryAnim.keyFrames = -1;
    KEEPER_rushPair.keyFramesA = -1;
    return true;
}
// Its initialiser exists for its side effect. The tables start as zeros, and a zero frame count
// would not read as unplayable, so the -1 values are written during static initialisation, before
// KEEPER_init can run.
const bool g_unmeasured = unmeasured();

} // namespace

// Built through freshState so that a reader before KEEPER_init meets invalid caches and no charge
// instead of plain zeros.
KeeperState KEEPER_states[2] = {freshState(), freshState()};

void KEEPER_init()
{
    (void)g_unmeasured;
    // The whole record is replaced, so the charge, the holding and released flags and all cached
    // searches are lost at each call.
    for (KeeperState &k : KEEPER_states)
        k = freshState();
    KEEPER_clearDistribution();
    KEEPER_rushContact = 0;

    for (int i = 0; i < KEEPER_CATCH_ROWS; i++) {
        KeeperCatchRow &r = KEEPER_catchRows[i];
        const CatchSource &s = CATCH_SOURCE[i];
        // The checked number is stored and then measured, so the timings belong to the animation
        // in the table even where the check returns something other than the source number.
        r.anim = ACTOR_checkAnim(s.anim);
        Measure m = measure(r.anim);
        r.keyFrames = (int16_t)m.frames;
        r.reach = (int16_t)m.reach;
        r.reachHeading = (int16_t)m.heading;
        r.contactHeight = (int16_t)m.height;
        r.minDepth = s.minDepth;
        r.maxDepth = s.maxDepth;
        r.detail = s.detail;
        r.flags = s.flags;
    }
    for (int i = 0; i < KEEPER_DIVE_ROWS; i++) {
        KeeperDiveRow &r = KEEPER_diveRows[i];
        const DiveSource &s = DIVE_SOURCE[i];
        // The use count is saved across the wipe, because this function also runs at period starts
        // and the counts must last the whole match.
        int32_t uses = r.useCount;
        r = KeeperDiveRow{};
        r.useCount = uses;
        r.animA = ACTOR_checkAnim(s.a);
        r.animB = ACTOR_checkAnim(s.b);
        r.outside = (s.flags & OUTSIDE) != 0;
        r.exact = (s.flags & EXACT) != 0;
        r.noStamp = (s.flags & NO_STAMP) != 0;
        r.earlyRecovery = (s.flags & EARLY) != 0;
        r.result = s.result;
        r.style = s.style;
        r.detail = s.detail;
        Measure a = measure(r.animA), b = measure(r.animB);
        // The row is playable only if both sides are. With 18 frames for A and 20 for B it stores
        // 18; with B missing it stores -1, whatever A measured. Frames and contact height come
        // from A, and only the heading is kept for each side.
        r.keyFrames = (int16_t)(b.frames < 0 ? -1 : a.frames);
        r.headingA = (int16_t)a.heading;
        r.headingB = (int16_t)b.heading;
        r.contactHeight = (int16_t)a.height;
    }
    KEEPER_parryAnim.anim = ACTOR_checkAnim(PARRY_ANIM);
    Measure m = measure(KEEPER_parryAnim.anim);
    KEEPER_parryAnim.keyFrames = (int16_t)m.frames;
    KEEPER_parryAnim.reach = (int16_t)m.reach;
    KEEPER_parryAnim.reachHeading = (int16_t)m.heading;
    KEEPER_parryAnim.contactHeight = (int16_t)m.height;

    KeeperRushPair &r = KEEPER_rushPair;
    r.animA = ACTOR_checkAnim(RUSH_SOURCE[0]);
    r.animB = ACTOR_checkAnim(RUSH_SOURCE[1]);
    r.afterABall = ACTOR_checkAnim(RUSH_SOURCE[2]);
    r.afterBBall = ACTOR_checkAnim(RUSH_SOURCE[3]);
    r.afterA = ACTOR_checkAnim(RUSH_SOURCE[4]);
    r.afterB = ACTOR_checkAnim(RUSH_SOURCE[5]);
    // B contributes its heading alone; the frame count and reach of A stand for both sides.
    Measure ra = measure(r.animA), rb = measure(r.animB);
    r.keyFramesA = (int16_t)ra.frames;
    r.reachA = (int16_t)ra.reach;
    r.headingA = (int16_t)ra.heading;
    r.headingB = (int16_t)rb.heading;
}

void KEEPER_startMatch()
{
    // KEEPER_init deliberately carries these counts over, so a new match has to clear them here.
    for (KeeperDiveRow &r : KEEPER_diveRows)
        r.useCount = 0;
}

void KEEPER_initPenaltyAnims()
{
    // By taker direction: the keeper going the same way saves with his
    // height class's animation.
    static const int32_t same[3][5] = {
        {311, 357, 357, 357, 357},
        {305, 334, 375, 375, 375},
        {306, 335, 376, 376, 376},
    };
    // Any other way: the animation of the side he went to.
    static const int32_t other[3][3] = {{0, 550, 549}, {550, 0, 549}, {549, 550, 0}};
    for (int taker = 0; taker < 3; taker++)
        for (int dir = 0; dir < 3; dir++)
            for (int c = 0; c < 5; c++) {
                // Equal directions pick by height class, any other pair uses one animation for all
                // five classes, so the zero diagonal of the second table is never read. Taker 1,
                // keeper 1, class 2 writes 375 to entry (3 + 1) * 5 + 2 = 22; taker 0, keeper 2
                // writes 549 to entries 10 to 14.
                int32_t anim = taker == dir ? same[taker][c] : other[taker][dir];
                KEEPER_penaltyAnims[(3 * taker + dir) * 5 + c] = anim;
            }
}

// The steps run in a fixed order: movement, then facing, then the handler that decides the action,
// with a trace after the stages. A player number without a database id is skipped entirely, which
// leaves the team's rush flag as it was.
void KEEPER_frame(int keeper)
{
    if (!validPlayer(keeper) || AI_players[keeper].dbId == 0)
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
    AITeam &t = AI_teams[teamOf(keeper)];
    // Read after the handler step, so the flag reflects the action he leaves the frame with. Both
    // branches write it, so it cannot outlast the rush.
    if (p.action == ACTION_KEEPER_RUSH)
        t.flags |= 1u;
    else
        t.flags &= ~1u;
    PLAYER_traceFrame(keeper, FRAMESTAGE_END);
}

// ---- control ----

void KEEPER_onRelease(int keeper)
{
    if (!validPlayer(keeper))
        return;
    AIPlayer &p = AI_players[keeper];
    AITeam &t = AI_teams[teamOf(keeper)];
    if (p.controller >= 0 && t.slots[ROLE_PASS_RECEIVER] != keeper)
        PLAYER_autoSwitchControl(keeper, 1);
    // Restores the role that KEEPER_ballToFeet clears.
    t.slots[ROLE_KEEPER] = keeper;
    int holder = BALL_getHolder();
    // A loose ball does not clear the flag. Having dropped the ball, he may not handle it again
    // until a different player has held it.
    if (holder >= 0 && holder != keeper)
        stateOf(keeper).keeperFlags &= ~KEEPERFLAG_RELEASED;
}

void KEEPER_passControlToCursorMate(int player)
{
    if (!validPlayer(player) || AI_players[player].controller < 0)
        return;
    WorldPos cursor{AI_state.restartCursor[0], AI_state.restartCursor[1], AI_state.restartCursor[2]};
    // The search may find nobody or the player himself; control then stays where it is.
    int mate = TEAM_findNearestToPoint(&cursor, teamOf(player), 0, nullptr);
    if (mate >= 0 && mate != player)
        TEAM_moveHumanControl(player, mate);
}

void KEEPER_ballToFeet(int keeper)
{
    if (!validPlayer(keeper))
        return;
    AITeam &t = AI_teams[teamOf(keeper)];
    if (t.humanControllers > 0)
        TEAM_stealHumanControl(keeper, 0, 0);
    // With the role empty, KEEPER_holdsBallSafe answers 0 for him until KEEPER_onRelease puts him
    // back.
    t.slots[ROLE_KEEPER] = AI_NONE;
    BALL_givePossession(keeper, 0);
}

void KEEPER_keepBallInHands(int keeper)
{
    // Applies only while he is the holder and the ball is attached but not carried by an
    // animation; moving it during a carry would work against that animation.
    if (!validPlayer(keeper) || BALL_getHolder() != keeper || !(BALL_state.flags & BALLFLAG_AT_FEET) ||
        (BALL_state.flags & BALLFLAG_CARRIED))
        return;
    const int actor = AI_players[keeper].actor;
    const WorldPos &at = *ACTOR_getPosition(actor);
    GeomVector ahead{};
    GEOM_makePolar(HANDS_AHEAD, ACTOR_getFacing(actor), &ahead);
    const WorldPos hands{at.x + ahead.dx, HANDS_HEIGHT, at.z + ahead.dz};
    // The ball is placed only when its position or velocity differs. If he stands at x 100, z 200
    // and his facing gives an offset of 0, 12, a motionless ball at 100, 40, 212 is left alone.
    if (BALL_state.pos.x != hands.x || BALL_state.pos.y != hands.y || BALL_state.pos.z != hands.z ||
        BALL_state.velocity.x != 0 || BALL_state.velocity.y != 0 || BALL_state.velocity.z != 0)
        BALL_place(&hands, 1);
}

// ---- questions ----

int KEEPER_isCharged(int keeper)
{
    if (!validPlayer(keeper) || stateOf(keeper).keeperCharge < 0 || AI_state.playState != PLAYSTATE_IN_PLAY)
        return 0;
    int holder = BALL_getHolder();
    // Only a team-mate with the ball cancels the charge; a loose ball, an opponent's ball or the
    // keeper's own ball leaves it standing.
    return holder >= 0 && holder != keeper && teamOf(holder) == teamOf(keeper) ? 0 : 1;
}

int KEEPER_holdsBallSafe(int player)
{
    if (!validPlayer(player) || AI_players[player].isOutfield)
        return 0;
    const KeeperState &k = stateOf(player);
    if (AI_teams[teamOf(player)].slots[ROLE_KEEPER] != player || (k.keeperFlags & KEEPERFLAG_RELEASED))
        return 0;
    bool held = BALL_getHolder() == player && (BALL_state.flags & BALLFLAG_AT_FEET);
    // Either sign of holding is enough here, but the released flag tested above overrules both.
    return held || (k.keeperFlags & KEEPERFLAG_HOLDING) ? 1 : 0;
}

int KEEPER_getCharge(int keeper) { return validPlayer(keeper) ? stateOf(keeper).keeperCharge : AI_NONE; }

void KEEPER_setCharge(int keeper, int slot)
{
    // Slots outside 0 to 19 are stored as none, so 20 and -5 both clear the charge and readers
    // need only test the sign.
    if (validPlayer(keeper))
        stateOf(keeper).keeperCharge = slot >= 0 && slot < 20 ? slot : AI_NONE;
}

int KEEPER_isHolding(int keeper)
{
    return validPlayer(keeper) && (stateOf(keeper).keeperFlags & KEEPERFLAG_HOLDING) ? 1 : 0;
}

void KEEPER_setHolding(int keeper, int on)
{
    if (!validPlayer(keeper))
        return;
    uint32_t &f = stateOf(keeper).keeperFlags;
    f = on ? f | KEEPERFLAG_HOLDING : f & ~KEEPERFLAG_HOLDING;
}

int KEEPER_isReleased(int keeper)
{
    return validPlayer(keeper) && (stateOf(keeper).keeperFlags & KEEPERFLAG_RELEASED) ? 1 : 0;
}

// Independent of the holding flag: setting one leaves the other unchanged, so a caller that moves
// the ball from hands to feet has to update both.
void KEEPER_setReleased(int keeper, int on)
{
    if (!validPlayer(keeper))
        return;
    uint32_t &f = stateOf(keeper).keeperFlags;
    f = on ? f | KEEPERFLAG_RELEASED : f & ~KEEPERFLAG_RELEASED;
}

void KEEPER_startHold(int keeper)
{
    if (validPlayer(keeper))
        AI_players[keeper].holdStart = (int32_t)AI_getFrameCount();
}

void KEEPER_endHold(int keeper)
{
    if (validPlayer(keeper))
        AI_players[keeper].holdStart = 0;
}

int KEEPER_mayAct(int keeper)
{
    if (!validPlayer(keeper))
        return 0;
    return AI_teams[teamOf(keeper)].controlledPossession == 0 &&
                   !(stateOf(keeper).keeperFlags & KEEPERFLAG_RELEASED)
               ? 1
               : 0;
}

int KEEPER_mayHandleAt(int player, const WorldPos *point)
{
    if (!validPlayer(player) || !point || !KEEPER_mayAct(player))
        return 0;
    return PITCH_inTeamPenaltyArea(AI_teams[teamOf(player)].side, point);
}

int KEEPER_isCarrying(int keeper) { return validPlayer(keeper) && stateOf(keeper).carrying ? 1 : 0; }

int KEEPER_isDeepInArea(int player)
{
    if (!validPlayer(player))
        return 0;
    const WorldPos *at = ACTOR_getPosition(AI_players[player].actor);
    if (!at)
        return 0;
    const PitchGeometry &g = PITCH_geometry;
    // Absolute values let one test serve both ends and both sides. With a half length of 5000, a
    // box depth of 1600 and a box half width of 1900, z must exceed 3560 and x must stay below
    // 1740.
    int32_t z = at->z < 0 ? -at->z : at->z, x = at->x < 0 ? -at->x : at->x;
    return z > g.halfLength - g.boxDepth + 160 && x < g.boxHalfWidth - 160 ? 1 : 0;
}

void KEEPER_handsStartPoint(int keeper, int anim, int fromFrame, const WorldPos *P, int32_t dx, int32_t dz,
                            WorldPos *out)
{
    // On a null argument nothing is written, so the caller's point keeps its earlier content.
    if (!P || !out)
        return;
    int travel = 0, heading = 0;
    // Only the travel still to come counts, so a save joined partway starts nearer the ball. A
    // negative start frame is taken as 0.
    ACTOR_getAnimTravel(anim, std::max(fromFrame, 0), ACTOR_AT_KEY_FRAME, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &travel, &heading);
    PLAYER_animStandPoint(keeper, travel, heading, ACTOR_getAnimHeading(anim, 0), P, dx, dz, nullptr, out);
}

// ---- for tools ----

void KEEPER_setTracer(KeeperTracer tracer) { g_tracer = tracer; }

void KEEPER_trace(int keeper, char kind, int index, int result, int cached, const WorldPos *point, int ticks)
{
    if (g_tracer)
        g_tracer(keeper, kind, index, result, cached, point, ticks);
}
