/*
 * Keeps two snapshots of the figures, ball and camera and gives the drawing code states
 * interpolated between them. POSECAP_update captures into the slots in turn, and g_index names the
 * one to be written next. When the camera has changed, it captures twice, so both slots hold the
 * same moment and nothing is blended across the cut. The getters choose their pair through
 * slotsFor. POSECAP_init must run first, as it clears the slots and subscribes to the camera
 * event.
 */
#include "match/posecap.h"

#include "match/actor.h"
#include "match/ball.h"
#include "match/rules/cutscene.h"
#include "match/rules/linesman.h"
#include "match/pose.h"
#include "match/records.h"
#include "match/rules/referee.h"
#include "presentation/camera.h"
#include "shell/event.h"

#include <cstring>

namespace {

PoseSnapshot g_slots[2];
int g_index = 0; // slot written next
// Captures taken, stopping at 2; below 2 there is no real pair to blend.
int g_count = 0;
int g_double = 0;
int g_poses = 1;

// Samples a chain into the pose (reset to the reference pose first, so that
// bones its clips leave alone do not keep another figure's values) and
// stores it in the snapshot.
void takeFigure(PoseSnapshot &s, int figure, MotionState *chain, MotionPose *pose, const FixVec3 &pos)
{
    s.positions[figure] = pos;
    // With poses off, the chain still advances its keys and the position and flags are stored, but
    // the snapshot's pose is left as it was.
    if (!g_poses) {
        s.keyFlags[figure] = MOTION_refreshPoseKeys(chain);
        return;
    }
    *pose = MOTION_system.referencePose;
    s.keyFlags[figure] = MOTION_samplePose(chain, pose);
    s.poses[figure] = *pose;
}

void takeActor(PoseSnapshot &s, int figure, int actor)
{
    const FixVec3 *pos = ACTOR_getPositionFixed(actor);
    MotionPose *pose = ACTOR_getPose(actor);
    if (!pos || !pose)
        return;
    takeFigure(s, figure, ACTOR_getMotion(actor), pose, *pos);
}

void slotsFor(int stepsBack, int *older, int *newer)
{
    // Only the low bit of stepsBack counts. With 1, newer is the slot written last: after a
    // capture into slot 0, g_index is 1 and 1 ^ 1 = 0.
    int flips = stepsBack & 1;
    *newer = g_index ^ flips;
    *older = *newer ^ 1;
}

FixVec3 lerp3(const FixVec3 &a, const FixVec3 &b, Fixed t)
{
    return {MATH_fixlerp(a.x, b.x, t), MATH_fixlerp(a.y, b.y, t), MATH_fixlerp(a.z, b.z, t)};
}

// 16-bit angles along the shorter arc.
int32_t lerpAngle(uint32_t older, uint32_t newer, Fixed t)
{
    // The 16-bit cast gives the signed shorter way round. From 0xFFF0 to 0x0010 it is +32, so
    // halfway gives 0x10000, masked to 0.
    int32_t d = (int16_t)(uint16_t)(newer - older);
    return (int32_t)((older + (uint32_t)MATH_fixmul(d, t)) & 0xFFFF);
}

uint32_t lerpBallWord(uint32_t older, uint32_t newer, Fixed t)
{
    uint32_t a = (older >> 12) & 0x3FFFF, b = (newer >> 12) & 0x3FFFF;
    // The 18-bit roll phase is taken as running forward, so a smaller newer value means it
    // wrapped: 0x3FFF0 to 0x10 is a step of 0x20. The 10-bit heading is not blended but comes from
    // the newer word.
    int32_t d = (int32_t)((b - a) & 0x3FFFF);
    uint32_t phase = (a + (uint32_t)MATH_fixmul(d, t)) & 0x3FFFF;
    return phase << 12 | (newer & 0x3FF);
}

} // namespace

void POSECAP_init()
{
    std::memset(g_slots, 0, sizeof g_slots);
    g_index = 0;
    g_count = 0;
    g_double = 0;
    g_poses = 1;
    EVENT_subscribe(EVENT_CAMERA_CHANGED, 0, POSECAP_requestDouble);
}

void POSECAP_requestDouble(int, const void *) { g_double = 1; }

void POSECAP_update()
{
    POSECAP_capture();
    if (g_double) {
        POSECAP_capture();
        g_double = 0;
    }
}

void POSECAP_setPoses(int on) { g_poses = on ? 1 : 0; }

int POSECAP_getCount() { return g_count; }

void POSECAP_capture()
{
    PoseSnapshot &s = g_slots[g_index];
    std::memcpy(s.camera, CAMERA_getState()->words, sizeof s.camera);
    // Players with dbId 0 are skipped, and their entries in the snapshot stay untouched.
    for (int i = 0; i < AI_PLAYERS; i++)
        if (AI_players[i].dbId != 0)
            takeActor(s, i, AI_players[i].actor);
    takeActor(s, POSECAP_REFEREE, REFEREE_getActor());
    for (int l = 0; l < 2; l++) {
        MotionPose *pose = LINESMAN_getPose(l);
        if (pose)
            takeFigure(s, POSECAP_LINESMAN0 + l, LINESMAN_getMotion(l), pose,
                       FixVec3{LINESMAN_getPosX(l), LINESMAN_getPosY(l), LINESMAN_getPosZ(l)});
    }
    int32_t phase, heading;
    // A playing cutscene that has its own ball replaces the match ball in the snapshot.
    if (CUTSCENE_getState() == CUTSCENE_STATE_PLAYING && (CUTSCENE_getFlags() & CUTSCENE_FLAGS_BALL)) {
        CUTSCENE_getBall(&s.ballPos, &phase, &heading);
    } else {
        s.ballPos = BALL_state.fixPos;
        phase = BALL_state.rollPhase;
        heading = BALL_state.heading;
    }
    // Phase goes to bits 12 to 29 and heading to bits 0 to 9, the layout lerpBallWord unpacks.
    s.ballWord = (((uint32_t)phase << 12) & 0x3FFFFFFFu) | ((uint32_t)heading & 0x3FFu);
    int written = g_index;
    g_index ^= 1;
    if (g_count < 2)
        g_count++;
    // The first capture is copied to the other slot, so neither is read while still empty.
    if (g_count == 1)
        g_slots[g_index] = g_slots[written];
}

uint32_t POSECAP_getPose(int figure, MotionPose *pose, int stepsBack, Fixed fraction)
{
    if (!pose)
        return 0;
    if (g_count == 0 || figure < 0 || figure >= POSECAP_FIGURES) {
        if (!MOTION_setReferencePose(pose))
            *pose = MOTION_system.referencePose;
        return 0;
    }
    int older, newer;
    slotsFor(stepsBack, &older, &newer);
    // After a single capture the fraction is ignored and the newer slot is used whole.
    Fixed t = g_count == 1 ? FIXED_ONE : fraction;
    MOTION_blendPoses(pose, &g_slots[older].poses[figure], &g_slots[newer].poses[figure], t);
    // Flags cannot be blended, so the older snapshot's are returned whatever the fraction.
    return g_slots[older].keyFlags[figure];
}

void POSECAP_getPositions(FixVec3 team0[11], FixVec3 team1[11], FixVec3 linesmen[2], FixVec3 *referee,
                          FixVec3 *ball, uint32_t *ballWord, int stepsBack, Fixed fraction)
{
    int older, newer;
    slotsFor(stepsBack, &older, &newer);
    const PoseSnapshot &a = g_slots[older], &b = g_slots[newer];
    Fixed t = g_count <= 1 ? FIXED_ONE : fraction;
    // The two end values are returned as exact copies, without passing through the interpolation.
    auto at = [&](int figure) {
        return t == 0 ? a.positions[figure] : t == FIXED_ONE ? b.positions[figure]
                                                              : lerp3(a.positions[figure], b.positions[figure], t);
    };
    for (int i = 0; i < AI_TEAM_PLAYERS; i++) {
        if (team0)
            team0[i] = at(i);
        if (team1)
            team1[i] = at(AI_TEAM_PLAYERS + i);
    }
    if (linesmen) {
        linesmen[0] = at(POSECAP_LINESMAN0);
        linesmen[1] = at(POSECAP_LINESMAN0 + 1);
    }
    if (referee)
        *referee = at(POSECAP_REFEREE);
    if (ball)
        *ball = t == 0 ? a.ballPos : t == FIXED_ONE ? b.ballPos : lerp3(a.ballPos, b.ballPos, t);
    if (ballWord)
        *ballWord = t == 0 ? a.ballWord : t == FIXED_ONE ? b.ballWord : lerpBallWord(a.ballWord, b.ballWord, t);
}

void POSECAP_getCamera(FixVec3 *position, int32_t *heading, int32_t *pitch, int32_t *fov, int32_t *roll,
                       int stepsBack, Fixed fraction)
{
    int older, newer;
    slotsFor(stepsBack, &older, &newer);
    const uint32_t *a = g_slots[older].camera, *b = g_slots[newer].camera;
    // Pointing a at the newer camera makes the test below set t to 0, and every output then reads
    // a directly. Fraction 0 takes the same path with the older camera.
    if (g_count <= 1 || fraction == FIXED_ONE)
        a = b;
    Fixed t = fraction;
    if (a == b || t == 0)
        t = 0;
    FixVec3 ea{(Fixed)a[2], (Fixed)a[3], (Fixed)a[4]}, eb{(Fixed)b[2], (Fixed)b[3], (Fixed)b[4]};
    if (position)
        *position = t ? lerp3(ea, eb, t) : ea;
    // Word 0 holds heading in its upper and pitch in its lower 16 bits; both wrap, hence
    // lerpAngle.
    if (heading)
        *heading = t ? lerpAngle(a[0] >> 16, b[0] >> 16, t) : (int32_t)(a[0] >> 16);
    if (pitch)
        *pitch = t ? lerpAngle(a[0] & 0xFFFF, b[0] & 0xFFFF, t) : (int32_t)(a[0] & 0xFFFF);
    if (fov)
        *fov = t ? MATH_fixlerp((int32_t)a[1], (int32_t)b[1], t) : (int32_t)a[1];
    if (roll)
        *roll = t ? MATH_fixlerp((int32_t)a[8], (int32_t)b[8], t) : (int32_t)a[8];
}

// The mask makes any slot number valid. The pointer refers to the live slot, which later captures
// overwrite.
const PoseSnapshot *POSECAP_getSlot(int slot) { return &g_slots[slot & 1]; }
