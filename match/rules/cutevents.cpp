// The events of a cut-scene: figure events (animations, moves, heights,
// the ball in a player's hands, faces), ball events, control events (cues,
// cards, render effects, time ramps) and the camera events that write the
// scripted camera's commands.
#include "cmn/math.h"
#include "commentary/intro.h"
#include "match/actor.h"
#include "match/ball.h"
#include "match/ballkick.h"
#include "match/contact.h"
#include "match/face.h"
#include "match/records.h"
#include "match/rules/cutscenepriv.h"
#include "presentation/replay.h"
#include "render/ber.h"
#include "shell/event.h"

#include <cstring>

// Plays the events of a scene script by reading operands from a CutReader and acting on figures,
// ball, match state or camera. Scene coordinates are relative to CS.anchor and are flipped by
// xSign and zSign, so one script serves different spots and ends of the pitch. Camera events fill
// ScriptCamera fields and then switch command and mode bits through applyBits. While time ramps
// run, the camera may follow CS.ballPos instead of the match ball, and ramp and camera events both
// keep those pointers in step. A short read sets r.bad, which the handlers test before acting on
// what they read.
CameraPath *CS_path(int i);

namespace {

constexpr int32_t ONE = 0x10000;

// Points at x but is used as an array of three, and the camera keeps the address. That is why the
// ball switches below can compare pointers to see which ball is in use.
const Fixed *realBall() { return &BALL_state.fixPos.x; }
const Fixed *sceneBall() { return &CS.ballPos.x; }

bool rampsOn() { return (CS.rampBits & (CUTRAMP_ON | CUTRAMP_COMBINED | CUTRAMP_C)) != 0; }

// ---- figures ----

struct Figure {
    int actor;  // -1: the event does nothing
    int player; // -1 for the referee
    int face;
    bool referee;
};

// Side -1 is the referee and ignores the slot. A side or slot out of range keeps actor at -1, so
// handlers test actor before they use player, face or a cast index.
Figure figure(int side, int slot)
{
    Figure f{-1, -1, -1, false};
    if (side == -1) {
        f.actor = CS_refereeActor();
        f.referee = true;
        f.face = 22;
    } else if ((side == 0 || side == 1) && slot < AI_TEAM_PLAYERS) {
        const int entry = side * AI_TEAM_PLAYERS + slot;
        f.player = CS.cast[entry].player;
        f.actor = CS_castActor(entry);
        f.face = f.player;
    }
    return f;
}

// With the anchor at x 1000 and xSign -1, a scene x of 200 lands at 800. Height is the anchor's
// own.
WorldPos scenePointXZ(int x, int z)
{
    return WorldPos{CS.anchor[0] + x * CS.xSign, CS.anchor[1], CS.anchor[2] + z * CS.zSign};
}

// Converts the magnitude and puts the sign back, so CUTSCENE_degrees10 is handed no negative angle
// here.
int signedDegrees10(int degrees)
{
    const int mag = CUTSCENE_degrees10(degrees < 0 ? -degrees : degrees);
    return degrees < 0 ? -mag : mag;
}

// ---- camera ----

Fixed blendRate(int t) { return t == 0 ? 0 : MATH_fixdiv(15 << 16, t << 16); }

// The sum is made in whole units and then scaled to 16.16, so it must stay within -32768 to 32767.
// Anchor 100, x 50 and xSign -1 give 50, stored as 0x320000.
void scenePoint(int x, int y, int z, Fixed out[3])
{
    out[0] = (CS.anchor[0] + x * CS.xSign) * ONE;
    out[1] = (CS.anchor[1] + y) * ONE;
    out[2] = (CS.anchor[2] + z * CS.zSign) * ONE;
}

// Leaves the anchor out because the result is added to a target that already has a position.
void sceneOffset(int x, int y, int z, Fixed out[3])
{
    out[0] = x * CS.xSign * ONE;
    out[1] = y * ONE;
    out[2] = z * CS.zSign * ONE;
}

void copy3(Fixed *to, const Fixed *from) { std::memcpy(to, from, 3 * sizeof(Fixed)); }

void currentPosition(Fixed out[3])
{
    int h, p, f, r;
    CAMERA_getView(out, &h, &p, &f, &r);
}

// The live position a figure reference names; null for a reference that
// names nothing (the event is then ignored).
const Fixed *referenced(int side, int slot, bool *ball)
{
    *ball = side == -2;
    // Tested before the slot is turned into a cast index. ball is already set by now, so callers
    // must check the pointer before they trust it.
    if (side < -2 || side > 1 || (side >= 0 && slot >= AI_TEAM_PLAYERS))
        return nullptr;
    // Outside a full scene the positions come from the replay, and any player reference resolves
    // to the same one, whatever the side and slot.
    if (!CS_fullScene()) {
        if (side == -2)
            return REPLAY_getPosition(0, -2);
        return side == -1 ? REPLAY_getRefereePosition() : REPLAY_getPosition(0, -1);
    }
    if (side == -2)
        return realBall();
    int actor = side >= 0 ? CS_castActor(side * AI_TEAM_PLAYERS + slot) : -1;
    // A cast entry without an actor falls back to the referee, so the camera still has something
    // to look at.
    if (actor < 0)
        actor = CS_refereeActor();
    const FixVec3 *p = actor >= 0 ? ACTOR_getPositionFixed(actor) : nullptr;
    return p ? &p->x : nullptr;
}

// With zSign -1 a yaw of 0x2000 becomes 0x6000; if xSign is -1 too, it is then negated to 0xA000,
// which is the first value plus half a turn.
int mirrorYaw(int yaw)
{
    int y = yaw & 0xFFFF;
    if (CS.zSign == -1)
        y = y <= 0x8000 ? 0x8000 - y : 0x8050 - y;
    if (CS.xSign == -1)
        y = -y;
    return y & 0xFFFF;
}

} // namespace

// The command and mode bits each camera event clears, then sets; 414 has
// a row for each kind (kind 0 the position path).
struct CutCameraBits {
    int code;
    uint32_t cmdClear, cmdSet, modeClear, modeSet;
};
// Some rows undo others: 416 clears the bits that 427 sets, and 429 those of 428. A changed bit
// has to change in both rows. 407 and 411 share their values.
const CutCameraBits CS_cameraBits[] = {
    {400, 0x91040, 0x95, 0x20740, 0x4},
    {401, 0x810c0, 0x10015, 0x20744, 0},
    {402, 0x124400, 0x111, 0x51002, 0x20},
    {403, 0x124100, 0x411, 0x51020, 0x2},
    {404, 0x20, 0x40011, 0, 0x10},
    {405, 0x40000, 0x30, 0x10, 0},
    {407, 0x81080, 0x5e, 0x20704 | 0x300, 0x40},
    {408, 0x40, 0, 0x340, 0},
    {409, 0x124500, 0x8012, 0x51022, 0},
    {410, 0x124500, 0, 0x51022, 0},
    {411, 0x81080, 0x5e, 0x20704 | 0x300, 0x40},
    {412, 0x124500, 0x810, 0x51022, 0},
    {413, 0, 0x1010, 0, 0x400},
    {414, 0x24500, 0x100014, 0x11022, 0x40000},
    {-414, 0x110c0, 0x80014, 0x744, 0x20000},
    {415, 0xc1080, 0x2010, 0x20454, 0x800},
    {416, 0x800000, 0, 0x100000, 0},
    {418, 0x104500, 0x20011, 0x41022, 0x10000},
    {419, 0x104500, 0, 0x41022, 0},
    {420, 0x810c0, 0x10011, 0x20744, 0},
    {426, 0x124500, 0x400010, 0x51022, 0x200000},
    {427, 0, 0x800000, 0, 0x100000},
    {428, 0, 0x200000, 0, 0x80000},
    {429, 0x200000, 0, 0x80000, 0},
};

namespace {

void applyBits(int code)
{
    ScriptCamera &cam = CS_camera();
    for (const CutCameraBits &b : CS_cameraBits)
        if (b.code == code) {
            // Clearing comes first, and bits outside both masks survive, so separate effects such
            // as roll and shake can run side by side. A code without a row changes nothing.
            cam.request = (cam.request & ~b.cmdClear) | b.cmdSet;
            cam.mode = (cam.mode & ~b.modeClear) | b.modeSet;
            return;
        }
}

} // namespace

void CS_cameraToRealBall()
{
    ScriptCamera &cam = CS_camera();
    // The follow pointer counts only while mode bit 0x40 is on; the target pointer is swapped
    // regardless.
    if ((cam.mode & 0x40) && cam.follow == sceneBall())
        cam.follow = realBall();
    if (cam.targetObject == sceneBall())
        cam.targetObject = realBall();
}

void CS_cameraToSceneBall()
{
    ScriptCamera &cam = CS_camera();
    if (cam.follow == realBall())
        cam.follow = sceneBall();
    if (cam.targetObject == realBall())
        cam.targetObject = sceneBall();
}

// Used by both control event 206 and camera event 417.
void CS_effect(CutReader &r)
{
    r.align();
    RenderEffectPayload p{};
    for (char &c : p.name)
        c = (char)r.u8();
    const uint32_t n = r.u32();
    r.u32(); // the link word: the values follow the record
    // Compares by division so that a huge count cannot overflow. With 12 bytes left three values
    // pass; with 11 left they fail, and the reader is marked bad before anything is posted.
    if (r.bad || n > (r.end - r.pos) / 4) {
        r.bad = true;
        return;
    }
    // Only the first two values are used, but all are read so that the reader ends behind the
    // record.
    for (uint32_t i = 0; i < n; i++) {
        const int32_t v = (int32_t)r.u32();
        if (i == 0)
            p.target = v;
        else if (i == 1)
            p.value = v;
    }
    // Forces an end to the name, since the script may fill all the bytes.
    p.name[15] = 0;
    EVENT_post(EVENT_RENDER_EFFECT, &p, (int)sizeof p);
}

// Bit 0x400 makes this a stop request, which reads no operands. Otherwise a ramp record follows: a
// flag word of exactly 4 sets all three ramps as one, while 0x8, 0x10 and 0x20 set ramps A, B and
// C and may be combined.
void CS_rampEvent(uint32_t f, CutReader &r)
{
    uint32_t &bits = CS.rampBits;
    const bool combined = (bits & CUTRAMP_COMBINED) != 0;
    if (f == 0)
        return;
    if (f & 0x400) {
        bool back = true;
        // Only the first matching bit counts, in the order 0x4, 0x8, 0x20, 0x10.
        if (f & 0x4) {
            bits = 0;
        } else if (f & 0x8) {
            // A combined ramp has no separate bits, so dropping one part means turning on the bits
            // of the other two.
            if (combined)
                bits = (bits & ~CUTRAMP_COMBINED) | CUTRAMP_B | CUTRAMP_C;
            else
                bits &= ~CUTRAMP_A;
        } else if (f & 0x20) {
            if (combined)
                bits = (bits & ~CUTRAMP_COMBINED) | CUTRAMP_A | CUTRAMP_B;
            else
                bits &= ~CUTRAMP_C;
        } else if (f & 0x10) {
            if (combined)
                bits = (bits & ~CUTRAMP_COMBINED) | CUTRAMP_A | CUTRAMP_C;
            else
                bits &= ~CUTRAMP_B;
            back = false;
        } else {
            back = false;
        }
        // Stopping ramp B leaves the camera's ball pointers alone; stopping everything, A or C
        // returns them to the match ball.
        if (back)
            CS_cameraToRealBall();
        return;
    }
    const uint32_t d = r.u16();
    const int32_t s = r.fixed(), g = r.fixed();
    int32_t k = r.fixed();
    if (r.bad)
        return;
    // The script gives the rate without direction. Going from 1.0 down to 0.25 with a rate of 0.5
    // stores -0.5.
    if (s > g)
        k = -k;
    const CutRampRec rec{s, g, (int32_t)(d << 16), k};
    if (f == 4) {
        bits = CUTRAMP_ON | CUTRAMP_COMBINED;
        for (CutRampRec &x : CS.ramps)
            x = rec;
        CS_cameraToSceneBall();
        return;
    }
    // The combined form copied its record to all three ramps, so splitting it lets the parts not
    // named in this event run on unchanged.
    if (combined)
        bits = (bits & ~CUTRAMP_COMBINED) | CUTRAMP_A | CUTRAMP_B | CUTRAMP_C;
    if (f & 0x8) {
        CS.ramps[0] = rec;
        bits |= CUTRAMP_ON | CUTRAMP_A;
    }
    if (f & 0x10) {
        CS.ramps[1] = rec;
        bits |= CUTRAMP_ON | CUTRAMP_B;
    }
    if (f & 0x20) {
        CS.ramps[2] = rec;
        bits |= CUTRAMP_ON | CUTRAMP_C;
        // Only ramp C and the combined ramp move the camera to the scene ball.
        CS_cameraToSceneBall();
    }
}

// Operands are read before the actor is tested, so the reader passes over them even when the
// figure is absent.
void CS_figureEvent(int code, CutReader &r)
{
    const int side = (int8_t)r.u8();
    const int slot = r.u8();
    const Figure f = figure(side, slot);
    const int actor = f.actor;
    switch (code) {
    case 100: {
        int heading = r.u16();
        const int n = r.u16();
        const int start = r.u8(), blend = r.u8();
        const CutSceneFile *scene = CS.scene;
        if (actor < 0 || r.bad || !scene || n >= scene->animCount || CS.animBase <= 0)
            return;
        // A heading of 30 becomes 330 under xSign -1, and zSign -1 then makes it 210, half a turn
        // from the start. The second formula splits at 180 to keep the result from going negative.
        if (CS.xSign == -1)
            heading = 360 - heading;
        if (CS.zSign == -1)
            heading = heading <= 180 ? 180 - heading : 540 - heading;
        // One flipped axis is a reflection and needs a mirrored animation; two flipped axes are a
        // rotation and do not.
        const int mirror = (CS.xSign == -1) != (CS.zSign == -1) ? 1 : 0;
        ACTOR_playScriptedAnim(actor, CS.animBase + n, CUTSCENE_degrees10(heading), start * 2, blend, mirror);
        return;
    }
    case 101: {
        int turn = r.s16();
        if (actor < 0 || r.bad)
            return;
        turn *= CS.zSign;
        // The x flip matters for types 9 to 12, the ones for which CS_orient can set xSign to -1.
        const int t = CS.type;
        if (t == 0 || t == 1 || (t >= 9 && t <= 12))
            turn *= CS.xSign;
        ACTOR_setScriptTurn(actor, signedDegrees10(turn));
        return;
    }
    case 102: {
        const int32_t rate = r.fixed();
        if (actor < 0 || r.bad)
            return;
        ACTOR_setAnimRate(actor, rate);
        // The face gets the same rate as the body so that the two stay in step.
        FACE_setRate(f.face, rate);
        return;
    }
    case 103:
    case 104: {
        const int x = r.s16(), z = r.s16();
        if (actor < 0 || r.bad)
            return;
        const WorldPos p = scenePointXZ(x, z);
        if (code == 103)
            ACTOR_moveTo(actor, &p);
        else
            ACTOR_setPositionXZ(actor, &p);
        return;
    }
    case 107: {
        const int h = r.s16();
        if (actor >= 0 && !r.bad)
            ACTOR_setHeightOffset(actor, h);
        return;
    }
    case 108: {
        const int flag = r.s16();
        if (actor < 0 || f.referee || r.bad)
            return;
        BALL_givePossession(f.player, flag);
        // The camera focus moves only if the player really ended up as holder.
        if (BALL_getHolder() == f.player)
            AI_state.cameraFocus = f.player;
        return;
    }
    case 109:
        if (actor < 0 || f.referee)
            return;
        // Focus is handed back to the ball only if this player had it, so another player's focus
        // is not lost.
        if (AI_state.cameraFocus == f.player)
            AI_state.cameraFocus = CAMERA_FOCUS_BALL;
        BALL_losePossession(f.player);
        return;
    case 110: {
        if (actor < 0)
            return;
        const WorldPos p = scenePointXZ(14400, 14400);
        ACTOR_setPositionXZ(actor, &p);
        ACTOR_playScriptedAnim(actor, 1, 0, 0, 0, 0);
        return;
    }
    case 111:
    case 112: {
        const int deg = r.s16();
        if (actor < 0 || r.bad)
            return;
        if (code == 111)
            ACTOR_setHeadYaw(actor, CUTSCENE_degrees10(deg));
        else
            ACTOR_setHeadPitch(actor, CUTSCENE_degrees10(deg));
        return;
    }
    case 113:
        // Read and dropped; the operand still has to be consumed. Event 115 does the same.
        r.u16();
        return;
    case 114: {
        const int sw = r.u8();
        r.u8();
        if (actor >= 0 && !r.bad)
            ACTOR_enableAnimScale(actor, sw & 1);
        return;
    }
    case 115:
        r.align();
        r.u32();
        return;
    case 116: {
        r.align();
        CutHeightRamp h{};
        h.start = (int32_t)r.u32();
        h.end = (int32_t)r.u32();
        h.slope = (int32_t)r.u32();
        h.length = (int32_t)r.u32();
        h.counter = (int32_t)r.u32();
        if (actor < 0 || r.bad)
            return;
        // This start value means "from the present height", so it must be replaced before the
        // slope is worked out.
        if (h.start == 0x8000000)
            h.start = ACTOR_getHeightOffset(actor);
        ACTOR_setHeightOffset(actor, h.start);
        h.counter = 0;
        // Replaces the slope read from the script. From 0 to 120 over a length of 60 gives 2.0, or
        // 0x20000. A length of 0 or less sets the start height and runs no ramp, which also avoids
        // a division by zero.
        h.slope = h.length > 0 ? MATH_fixdiv((h.end - h.start) * ONE, h.length * ONE) : 0;
        if (f.referee) {
            CS.refRamp = h;
            CS.refRampRunning = h.length > 0;
        } else {
            // The index is in range because figure gave an actor only after checking side and
            // slot.
            CutCastEntry &e = CS.cast[side * AI_TEAM_PLAYERS + slot];
            e.ramp = h;
            if (h.length > 0)
                e.flags |= 2;
            else
                e.flags &= ~2u;
        }
        return;
    }
    case 117: {
        const int a = r.u16(), b = r.u16();
        if (actor >= 0 && !r.bad)
            ACTOR_playFace(f.face, a, b);
        return;
    }
    default:
        return; // 0..99, 105, 106
    }
}

void CS_ballEvent(int code, CutReader &r)
{
    const int x = r.s16(), y = r.s16(), z = r.s16();
    const WorldPos p{CS.anchor[0] + x * CS.xSign, CS.anchor[1] + y, CS.anchor[2] + z * CS.zSign};
    if (code == 300) {
        if (!r.bad)
            BALL_place(&p, 0);
        return;
    }
    const int t = r.u16();
    int32_t spin = 0;
    // Only 303 carries spin, and only the z sign is applied to it.
    if (code == 303)
        spin = r.fixed() * CS.zSign;
    if (r.bad)
        return;
    // Called before either kick, but not when event 300 merely places the ball.
    CONTACT_blockBallTouches(10);
    if (code == 302)
        BALL_kickGround(-1, &p, t * 4, 0);
    else
        BALL_kickLob(-1, &p, t * 4, spin, 0);
}

void CS_controlEvent(int code, CutReader &r)
{
    switch (code) {
    case 200: {
        const int cue = r.u16();
        if (!r.bad)
            AIAUD_cutSceneCue(cue);
        return;
    }
    case 201: {
        const int colour = r.u16();
        if (r.bad)
            return;
        // Replaces the card set by CUTSCENE_choose, so a scene that began with card 1 can go on to
        // show 2. It is stored before the event goes out.
        CS.card = colour ? 2 : 1;
        EVENT_post(EVENT_SCENE_CARD);
        return;
    }
    case 202:
        CS.figureStopped = 1;
        return;
    case 203:
        EVENT_post(EVENT_SCENE_SIGNAL);
        return;
    case 204:
        EVENT_post(EVENT_SCENE_DIRECTOR_CUE);
        return;
    case 205: {
        const int32_t level = r.u16();
        if (!r.bad)
            EVENT_post(EVENT_SCENE_OBJECT_LEVEL, &level, 4);
        return;
    }
    case 206:
        CS_effect(r);
        return;
    case 211:
    case 216: {
        const uint32_t f = r.u16();
        if (!r.bad)
            CS_rampEvent(f, r);
        return;
    }
    case 212: {
        const int sw = r.u16();
        if (r.bad)
            return;
        // Covers cast entries up to the smaller of the team's player count and the array size,
        // then the referee, who is not part of the cast.
        for (int s = 0; s < 2; s++) {
            const int team = s == 0 ? CS.sideA : CS.sideB;
            for (int i = 0; i < AI_teams[team].playerCount && i < AI_TEAM_PLAYERS; i++) {
                const int actor = CS_castActor(s * AI_TEAM_PLAYERS + i);
                if (actor >= 0)
                    ACTOR_enableAnimScale(actor, sw);
            }
        }
        const int ref = CS_refereeActor();
        if (ref >= 0)
            ACTOR_enableAnimScale(ref, sw);
        return;
    }
    default:
        return; // 207..210, 213..215
    }
}

// A case that breaks reaches applyBits at the end; one that returns skips it. A failed read
// returns, so the command bits stay as they were. 407, 411 and 414 call applyBits themselves
// because they need something extra.
void CS_cameraEvent(int code, CutReader &r)
{
    ScriptCamera &cam = CS_camera();
    Fixed p[3];
    switch (code) {
    case 400:
    case 402: {
        const int t = r.u16();
        const int x = r.s16(), y = r.s16(), z = r.s16();
        if (r.bad)
            return;
        scenePoint(x, y, z, p);
        if (code == 400) {
            // Starts from the position on view now, so the move begins without a jump.
            currentPosition(cam.moveStart);
            copy3(cam.moveEnd, p);
            // blendRate gives 15 / t in 16.16: t 30 is 0x8000, and t 0 gives a rate of 0.
            cam.moveRamp.rate = blendRate(t);
        } else {
            copy3(cam.targetStart, cam.target);
            copy3(cam.targetEnd, p);
            cam.targetRamp.rate = blendRate(t);
        }
        break;
    }
    case 401:
    case 403:
    case 410:
    case 412: {
        const int x = r.s16(), y = r.s16(), z = r.s16();
        if (r.bad)
            return;
        if (code == 412) {
            sceneOffset(x, y, z, p);
            copy3(cam.targetOffset, p);
            // An offset needs something to be added to, so without an object the camera's own
            // target is used.
            if (!cam.targetObject)
                cam.targetObject = cam.target;
            break;
        }
        scenePoint(x, y, z, p);
        if (code == 401) {
            // Start and end are set along with the position, so no remainder of an earlier move is
            // left to pull the camera away.
            copy3(cam.position, p);
            copy3(cam.moveStart, p);
            copy3(cam.moveEnd, p);
        } else if (code == 403) {
            copy3(cam.target, p);
            copy3(cam.targetStart, p);
            copy3(cam.targetEnd, p);
            cam.targetOffset[0] = cam.targetOffset[1] = cam.targetOffset[2] = 0;
        } else {
            copy3(cam.target, p);
            // The object points into the camera itself, which turns a fixed point into a target
            // like any other.
            cam.targetObject = cam.target;
            cam.targetYFlag = 0;
        }
        break;
    }
    case 404: {
        const int t = r.u16(), deg = r.u16();
        if (r.bad)
            return;
        cam.fovStart = cam.fov;
        cam.fovEnd = CUTSCENE_degrees16(deg);
        cam.fovRamp.rate = blendRate(t);
        break;
    }
    case 405: {
        const int deg = r.u16();
        if (r.bad)
            return;
        // Start, end and current value agree and the rate is 0, so the angle changes at once and a
        // running blend has nothing left to do.
        cam.fov = cam.fovStart = cam.fovEnd = CUTSCENE_degrees16(deg);
        cam.fovRamp.rate = 0;
        break;
    }
    case 406:
        CS.cameraStopped = 1;
        return;
    case 407:
    case 411: {
        const int side = (int8_t)r.u8(), slot = r.u8();
        int variant = 0;
        if (code == 411) {
            variant = r.u8();
            r.u8();
        }
        bool ball = false;
        const Fixed *at = referenced(side, slot, &ball);
        if (r.bad || !at)
            return;
        // Must be read before applyBits, which sets this very bit.
        const bool wasFollowing = (cam.mode & 0x40) != 0;
        cam.follow = at;
        if (ball && CS_fullScene() && rampsOn()) {
            if (wasFollowing)
                cam.follow = sceneBall();
            // A targetYFlag of -2 was left by event 409 and means that the target is the ball, so
            // it moves to the scene ball too.
            if (cam.targetYFlag == -2)
                cam.targetObject = sceneBall();
        }
        applyBits(code);
        // Has to follow applyBits, whose row for 411 clears both 0x100 and 0x200.
        if (code == 411)
            cam.mode |= variant == 0 ? 0x100u : 0x200u;
        return;
    }
    case 408:
        cam.follow = nullptr;
        break;
    case 409: {
        const int side = (int8_t)r.u8(), slot = r.u8();
        bool ball = false;
        const Fixed *at = referenced(side, slot, &ball);
        if (r.bad || !at)
            return;
        cam.targetObject = at;
        cam.targetYFlag = ball ? -2 : 0;
        if (ball && CS_fullScene() && rampsOn()) {
            cam.targetObject = sceneBall();
            // Moves the follow pointer as well, so the camera does not track one ball while it
            // looks at the other.
            if (cam.follow == realBall() && (cam.mode & 0x40))
                cam.follow = sceneBall();
        }
        break;
    }
    case 413: {
        r.align();
        const int32_t h = (int32_t)r.u32(), a = (int32_t)r.u32(), d = (int32_t)r.u32();
        if (r.bad)
            return;
        cam.endHeight = h * ONE;
        // A flip on one axis reverses the direction of travel; flips on both cancel out.
        cam.speed = a * CS.zSign * CS.xSign;
        cam.duration = MATH_fixdiv(d, 15 << 16);
        currentPosition(cam.moveStart);
        copy3(cam.moveEnd, cam.moveStart);
        break;
    }
    case 414: {
        const int kind = r.s16(), i = r.s16();
        CameraPath *path = CS_path(i);
        if (r.bad || !path)
            return;
        // The path's origin is taken from the anchor and its signs from the scene, so the path
        // data itself stays unchanged.
        for (int k = 0; k < 3; k++)
            cam.pathOrigin[k] = CS.anchor[k] * ONE;
        CameraPathRunner &runner = kind != 0 ? cam.targetPath : cam.positionPath;
        runner.signX = CS.xSign;
        runner.signZ = CS.zSign;
        if (kind != 0)
            cam.targetPathData = path;
        else
            cam.positionPathData = path;
        // The table holds the position path under -414, so the two kinds can run together with
        // separate bits.
        applyBits(kind != 0 ? 414 : -414);
        return;
    }
    case 415: {
        r.align();
        const uint32_t s = r.u32(), d = r.u32();
        if (r.bad)
            return;
        cam.speed = (Fixed)s;
        cam.duration = MATH_fixdiv((int32_t)d, 15 << 16);
        break;
    }
    case 416: {
        const int v = r.u16();
        if (r.bad)
            return;
        cam.roll = (int16_t)(v * CS.zSign * CS.xSign);
        break;
    }
    case 417:
        CS_effect(r);
        return;
    case 418: {
        const int yaw = r.u16(), pitch = r.u16();
        if (r.bad)
            return;
        // Only the yaw depends on how the scene is turned; pitch is taken as it stands.
        cam.heading = mirrorYaw(yaw);
        cam.pitch = pitch;
        break;
    }
    case 419: {
        const int t = r.u16(), yaw = r.u16(), pitch = r.u16(), endYaw = r.u16(), endPitch = r.u16();
        if (r.bad)
            return;
        cam.heading = mirrorYaw(yaw);
        cam.pitch = pitch;
        cam.endHeading = mirrorYaw(endYaw);
        cam.endPitch = endPitch;
        cam.angleRamp.rate = blendRate(t);
        break;
    }
    case 420: {
        const int side = (int8_t)r.u8(), slot = r.u8();
        const int x = r.s16(), y = r.s16(), z = r.s16();
        bool ball = false;
        const Fixed *at = referenced(side, slot, &ball);
        if (r.bad || !at)
            return;
        scenePoint(x, y, z, p);
        // The reference is read once here, unlike in 407 and 409, which keep the pointer and go on
        // following it.
        for (int k = 0; k < 3; k++)
            cam.position[k] = p[k] + at[k];
        break;
    }
    case 423: {
        const int v = r.u8();
        r.u8();
        const int k = r.s16();
        if (r.bad)
            return;
        int index = -1;
        // 22 is also the number that figure gives as the referee's face. Other values are cast
        // entries and are translated to player numbers.
        if (k == -1)
            index = 22;
        else if (k >= 0 && k < CUTSCENE_CAST && CS.cast[k].player >= 0 && CS.cast[k].player < AI_PLAYERS)
            index = CS.cast[k].player;
        if (index >= 0)
            CS.figureBytes[index] = (uint8_t)((CS.figureBytes[index] & 0xF0) | v);
        return;
    }
    case 424: {
        const int v = r.u8();
        r.u8();
        if (r.bad)
            return;
        // Keeps the high four bits, which CS_castPlayers reads when it fills the cast.
        for (uint8_t &b : CS.figureBytes)
            b = (uint8_t)((b & 0xF0) | (v & 0xF));
        return;
    }
    case 426: {
        const int t = r.u16();
        const int x = r.s16(), y = r.s16(), z = r.s16();
        if (r.bad)
            return;
        // Writes only the end value, so the blend runs from the offset already in force.
        sceneOffset(x, y, z, cam.targetOffsetEnd);
        cam.offsetRamp.rate = blendRate(t);
        if (!cam.targetObject)
            cam.targetObject = cam.target;
        break;
    }
    case 427: {
        const int a = r.s16(), b = r.s16(), t = r.s16();
        if (r.bad)
            return;
        cam.rollStart = a * CS.zSign * CS.xSign;
        cam.rollEnd = b * CS.zSign * CS.xSign;
        cam.rollRamp.rate = t == 0 ? 0 : MATH_fixdiv(15 << 16, t << 16);
        break;
    }
    case 428:
        for (int i = 0; i < 2; i++) {
            cam.shakePhaseStep[i] = r.u16();
            cam.shakeBase[i] = r.u8();
            cam.shakeRange[i] = r.u8();
        }
        if (r.bad)
            return;
        break;
    case 429:
        break;
    case 430: {
        const int v = r.s16();
        if (r.bad)
            return;
        // A nonzero value saves the anchor and zeroes it, so later points are pitch coordinates;
        // zero brings it back. The two must alternate, because a second save would store the
        // zeros. pathOrigin changes too, so it stays equal to the anchor.
        if (v != 0) {
            for (int k = 0; k < 3; k++) {
                CS.savedAnchor[k] = CS.anchor[k];
                CS.anchor[k] = 0;
                cam.pathOrigin[k] = 0;
            }
        } else {
            for (int k = 0; k < 3; k++) {
                CS.anchor[k] = CS.savedAnchor[k];
                cam.pathOrigin[k] = CS.savedAnchor[k] * ONE;
            }
        }
        return;
    }
    default:
        return; // no entry: the code alone
    }
    // Reached only after the fields are complete, so a command is not switched on with half its
    // values.
    applyBits(code);
}
