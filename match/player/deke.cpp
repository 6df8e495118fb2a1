// Deke runs and the deke ball coordinates.
#include "match/player/deke.h"

#include <cstdlib>
#include <cstring>

#include "cmn/mem.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/animtable.h"
#include "match/ball.h"
#include "match/motion.h"
#include "match/pitch.h"
#include "match/player/carrier.h"
#include "match/player/kick.h"
#include "match/player/player.h"
#include "match/player/playeract.h"
#include "match/player/playergeom.h"
#include "match/player/playermove.h"
#include "match/player/stamina.h"
#include "match/records.h"
#include "shell/event.h"

namespace {

// Indexed by kind, then side. The builder walks it flat as i / 2 and i % 2, so record 5 is kind 2,
// side 1, animation 516.
constexpr int16_t KIND_ANIMS[DEKE_KINDS][2] = {{519, 520}, {513, 514}, {515, 516}, {517, 518}, {98, 99}, {96, 97}};
constexpr int32_t LINE_NEAR = 240;
constexpr int32_t START_FAR = 96;
constexpr int MIRRORED = 0x8000;

DekeCoords records[DEKE_ANIMS];
// The single allocation that the records' samples pointers point into, so both are dropped
// together.
int32_t *block; // every record's samples

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int fold(int h) { return ACTOR_normHeading(h); }

// The clip of a row, locked, with its first and last key frames; null when
// the row has none.
MotionAnim *clipOf(int anim, int *mirrored)
{
    // The mirror flag is written only when a loaded clip is found; callers start it at 0.
    AnimDef *row = ACTOR_getAnimDef(anim);
    if (!row || !row->motion || !MOTION_isAnimLoaded(row->motion))
        return nullptr;
    *mirrored = (row->flags & MIRRORED) ? 1 : 0;
    return row->motion;
}

// The number of ball samples a clip yields, 0 when it is unusable. With key frames 10 and 30 it is
// 18, covering frames 10 to 27.
int framesOf(int anim, int *first, int *last)
{
    int mirrored = 0;
    MotionAnim *m = clipOf(anim, &mirrored);
    *first = *last = -1;
    if (!m || !MOTION_lockClip(m))
        return 0;
    MotionClipInfo ci;
    MOTION_clipInfo(m, &ci);
    MOTION_unlockClip(m);
    *first = ci.firstEvent;
    *last = ci.lastMarker;
    if (*first < 0 || *last < 0 || *last - *first - 2 <= 0)
        return 0;
    return *last - *first - 2;
}

} // namespace

int PLAYER_dekeAnim(int kind, int side)
{
    if (kind < 0 || kind >= DEKE_KINDS || side < 0 || side > 1)
        return -1;
    return KIND_ANIMS[kind][side];
}

// Works in two passes: the first counts every clip's frames so that one block can hold them all,
// the second fills it. Each sample is three 4-byte integers, hence total * 12.
void PLAYER_buildDekeBallCoords()
{
    // Frees an earlier table first, so a second build does not leak its block.
    PLAYER_freeDekeBallCoords();
    int counts[DEKE_ANIMS], firsts[DEKE_ANIMS], lasts[DEKE_ANIMS];
    int total = 0;
    for (int i = 0; i < DEKE_ANIMS; i++) {
        counts[i] = framesOf(KIND_ANIMS[i / 2][i % 2], &firsts[i], &lasts[i]);
        total += counts[i];
    }
    if (total > 0)
        block = static_cast<int32_t *>(MEM_alloc("AI:Deke_Ball_Coords", total * 12, 0));
    int32_t *at = block;
    for (int i = 0; i < DEKE_ANIMS; i++) {
        DekeCoords &r = records[i];
        // Written even for a clip without samples, so a lookup by animation still finds a record,
        // with 0 frames and null samples.
        r = DekeCoords{KIND_ANIMS[i / 2][i % 2], nullptr, 0, firsts[i], lasts[i]};
        if (!block || counts[i] == 0)
            continue;
        int mirrored = 0;
        MotionAnim *m = clipOf(r.anim, &mirrored);
        // If the clip cannot be locked now, the record stays empty and the write position does not
        // move.
        if (!m || !MOTION_lockClip(m))
            continue;
        Fixed root0[3];
        MOTION_getRootAt(m, 0, mirrored, root0);
        r.samples = at;
        r.frameCount = counts[i];
        for (int f = 0; f < counts[i]; f++) {
            Fixed ball[3];
            // The key is passed times 256: frame 12 goes in as 3072.
            MOTION_getBallAtKey(m, (firsts[i] + f) << 8, mirrored, ball);
            // The root is subtracted while both values still have their 16 fraction bits; only the
            // difference is cut to whole units.
            for (int k = 0; k < 3; k++)
                *at++ = (ball[k] - root0[k]) >> 16;
        }
        MOTION_unlockClip(m);
    }
}

void PLAYER_freeDekeBallCoords()
{
    if (block)
        MEM_free(block);
    block = nullptr;
    // Leaves every record with animation 0, which the lookup refuses to match, so a freed table
    // finds nothing.
    std::memset(records, 0, sizeof records);
}

const DekeCoords *PLAYER_findDekeCoords(int anim)
{
    for (const DekeCoords &r : records)
        if (r.anim == anim && anim != 0)
            return &r;
    return nullptr;
}

void PLAYER_dekeBallPoint(int player, int frame, WorldPos *out)
{
    if (!validPlayer(player) || !out)
        return;
    const AIPlayer &p = AI_players[player];
    const DekeCoords *r = PLAYER_findDekeCoords(p.dekeAnim);
    if (!r || !r->samples || frame < 0 || frame >= r->frameCount)
        return;
    const int32_t *s = r->samples + 3 * frame;
    const WorldPos start{p.dekeStartPoint[0], p.dekeStartPoint[1], p.dekeStartPoint[2]};
    // Turns the sample from the clip's frame into the pitch's: its flat length is kept and its
    // angle is added to the deke heading. A sample with x 0 and z 50 lands 50 units straight along
    // that heading.
    GEOM_pointAt(&start, MATH_fixlength(s[0], s[2]), fold(MATH_atan2(s[0], s[2]) + p.dekeHeading), out);
    // The height is the sample's own; the start point's y is not added.
    out->y = s[1];
}

int PLAYER_chooseDekeSide(int player)
{
    if (!validPlayer(player))
        return 0;
    const AIPlayer &p = AI_players[player];
    const WorldPos &at = *ACTOR_getPosition(p.actor);
    const int b = PLAYER_headingToBall(player);
    const int winner = AI_teams[(p.team & 1) ^ 1].slots[ROLE_BALL_WINNER];
    // Without a valid opposing ball winner both headings are equal, their difference is 0 and the
    // default side is 1.
    const int a = validPlayer(winner) ? PLAYER_headingTo(player, ACTOR_getPosition(AI_players[winner].actor)) : b;
    const int t = fold(ACTOR_getHeading(p.actor));
    // The mask wraps the difference into one turn of 1024: 300 against 900 gives -600, which
    // becomes 424, so side 1.
    const int byDefault = ((a - b) & 1023) <= 512 ? 1 : 0;
    const PitchGeometry &g = PITCH_geometry;
    // 84 is about 30 degrees, so these are runs nearly parallel to the touchlines; 428 is 84 short
    // of the half turn.
    const bool up = std::abs(t) <= 84, down = std::abs(t) >= 428;
    const bool across = std::abs(t) > 171 && std::abs(t) <= 340;
    // The touchline is tested before the goal line, so it decides in a corner where both are near.
    if (g.halfWidth - std::abs(at.x) <= LINE_NEAR) {
        const int side = up ? 0 : down ? 1 : byDefault;
        // The choice mirrors on the positive-x side: running up gives 0 at one touchline and 1 at
        // the other. A default side is never mirrored.
        return (up || down) && at.x > 0 ? side ^ 1 : side;
    }
    if (g.halfLength - std::abs(at.z) <= LINE_NEAR) {
        const int side = across ? (t > 0 ? 1 : 0) : byDefault;
        return across && at.z > 0 ? side ^ 1 : side;
    }
    return byDefault;
}

void PLAYER_startDeke(int player, int kind)
{
    if (!validPlayer(player) || kind < 0 || kind >= DEKE_KINDS)
        return;
    const int side = PLAYER_chooseDekeSide(player);
    // Holds the kind, not the side; the side survives only in the animation passed on. The run's
    // end sets it to 6, one past the last kind.
    AI_players[player].dekeSide = kind;
    PLAYER_setAction(player, ACTION_DEKE_RUN, 0, 1, PLAYER_dekeAnim(kind, side), 0);
}

// Sub-step 0 repeats on each call, planning the touch afresh, until he is close enough or the
// touch is due; sub-step 1 then carries the ball until the animation ends.
int32_t PLAYER_actDekeRun(int player)
{
    if (!validPlayer(player))
        return 0;
    AIPlayer &p = AI_players[player];
    const int actor = p.actor;
    if (AI_state.playState != PLAYSTATE_IN_PLAY || BALL_state.holder != player) {
        p.dekeSide = 6;
        p.dekeStartTime = 0;
        return PLAYER_endAction(player);
    }
    if (p.subStep == 0) {
        p.dekeHeading = fold(ACTOR_getHeading(actor));
        p.dekeAnim = (int16_t)p.actionParam1;
        // Clearing the flag makes the event go out once, although this sub-step may run many
        // times.
        if (p.flags & PLAYERFLAG_ACTION_STARTED) {
            p.flags &= ~PLAYERFLAG_ACTION_STARTED;
            const int32_t word = player;
            EVENT_post(EVENT_DRIBBLE_RUN, &word, sizeof word);
        }
        WorldPos point;
        int heading = p.dekeHeading, ticks = 0, due = 0;
        int32_t dx = 0, dz = 0;
        PLAYER_planTouch(player, p.dekeAnim, p.dekeHeading, &point, &heading, &dx, &dz, &ticks, &due);
        p.dekeStartPoint[0] = point.x;
        p.dekeStartPoint[1] = point.y;
        p.dekeStartPoint[2] = point.z;
        const WorldPos &at = *ACTOR_getPosition(actor);
        // More than 96 from the start point he keeps running to it and stays in sub-step 0, unless
        // the planned touch is already due.
        if (GEOM_approxLength(point.x - at.x, point.z - at.z) > START_FAR && !due) {
            PLAYER_runTo(player, &point);
            PLAYER_sprintPress(player);
            return 0;
        }
        p.dekeHeading = heading;
        p.dekeStartTime = (int32_t)AI_getFrameCount();
        ACTOR_playAnim(actor, p.dekeAnim, heading, nullptr, 0, 0);
        const int length = ACTOR_getAnimLength(p.dekeAnim);
        if (length > 0) {
            // The planned offset is in whole units and the drift is given in 16.16, spread over
            // the animation's length; an animation without length gets none.
            ACTOR_addDrift(actor, dx * 65536, dz * 65536, length);
            AI_scheduleTick(length);
        }
        BALL_state.carrier = player;
        STAMINA_spendEnergy(player, (float)DEKE_ENERGY, 1.0f);
        p.subStep = 1;
        return 0;
    }
    // Sub-step 1: the ball goes with him until the animation ends.
    ACTOR_moveTo(actor, &BALL_state.pos);
    const bool onPitch = PITCH_onField(&BALL_state.pos) != 0;
    if (ACTOR_isFree(actor) && onPitch)
        return 0;
    // Off the pitch the deke is cut short while its animation may still be playing, so normal
    // movement is restarted.
    if (!onPitch)
        ACTOR_restartLoco(actor);
    // Released only while it is still his, so another player's claim is not wiped.
    if (BALL_state.carrier == player)
        BALL_state.carrier = AI_NONE;
    p.dekeSide = 6;
    p.dekeStartTime = 0;
    p.dekeAnim = -1;
    return PLAYER_setAction(player, ACTION_BALL_CARRIER, 1, 0, 0, 0);
}

// Goes through 3 tables of 20 entries and skips rows of 0 or less. The query results are
// discarded; the calls are made only to exercise each row.
void PLAYER_checkKickAnims()
{
    for (int table = 0; table < 3; table++)
        for (int entry = 0; entry < 20; entry++) {
            int row = 0, alt = 0;
            KICK_tableEntry(table, entry, &row, &alt);
            if (row <= 0 || !ACTOR_checkAnim(row))
                continue;
            int d = 0, h = 0;
            ACTOR_getAnimTravel(row, 0, ACTOR_AT_FIRST_EVENT, ACTOR_POINT_ROOT, ACTOR_POINT_BALL, &d, &h);
            ACTOR_getAnimEventStart(row);
            ACTOR_getAnimEventEnd(row);
            ACTOR_getAnimBallHeight(row, ACTOR_AT_FIRST_EVENT, 0);
        }
}
