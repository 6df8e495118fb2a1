// The cut-scene camera (view 17): latching the channel's requests, running
// its modes, and the cubic camera paths.
#include "match/rng.h"
#include "presentation/camera.h"
#include "presentation/camerapriv.h"
#include "shell/event.h"

#include <cmath>
#include <cstring>

namespace {

constexpr Fixed ONE = 0x10000;

// The product is taken in 64 bits, then shifted back to 16.16: 0x18000 (1.5) by 0x20000 (2.0)
// gives 0x30000 (3.0).
Fixed mul(Fixed a, Fixed b)
{
    return (Fixed)(((int64_t)a * b) >> 16);
}

// Adding half a unit before the shift rounds to nearest: 1 by 0x8000 gives 1, where mul gives 0.
Fixed mulRound(Fixed a, Fixed b)
{
    return (Fixed)(((int64_t)a * b + 0x8000) >> 16);
}

// A ramp's parameter: (clock - start) x rate, limited to 1.0.
Fixed rampT(const CutCameraChannel &ch, const CutRamp &r, bool limit = true)
{
    // Clock 0x50000, start 0x20000 and rate 0x4000 give 3.0 x 0.25 = 0xC000. There is no lower
    // limit, so a clock before the start gives a negative parameter.
    const Fixed t = mul(ch.clock - r.start, r.rate);
    return limit && t > ONE ? ONE : t;
}

// Used on each update as a smoother: averaging the present value with the wanted one halves the
// gap, so 100 heading for 200 goes to 150, then 175. The 64-bit sum cannot overflow.
Fixed avg(Fixed a, Fixed b)
{
    return (Fixed)(((int64_t)a + b) / 2);
}

void setPosition(CameraState *s, const Fixed p[3])
{
    std::memcpy(CAMERA_position(s), p, 3 * sizeof(Fixed));
}

void setTarget(CameraState *s, const Fixed p[3])
{
    std::memcpy(CAMERA_target(s), p, 3 * sizeof(Fixed));
}

// A null object counts as the world origin, so the offset alone is then an absolute point.
void objectPlus(const Fixed *object, const Fixed offset[3], Fixed out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = (object ? object[i] : 0) + offset[i];
}

void pathPoint(const CameraPathRunner &r, Fixed out[3])
{
    for (int i = 0; i < 3; i++)
        out[i] = (Fixed)(r.point[i] * 65536.0f);
}

// A path request: the runner starts at the path origin and the point
// (position or target) becomes the path's first point. Without a path the
// request does nothing.
void startPath(const CutCameraChannel &ch, CameraPathRunner &runner, CameraPath *path, Fixed *point)
{
    if (!path)
        return;
    // The path must be set before CAMPATH_start, which reads the duration and the segments through
    // the runner.
    runner.path = path;
    CAMPATH_start(ch.pathOrigin, &runner);
    pathPoint(runner, point);
}

// Angles that look from a to b, without touching the camera.
void anglesBetween(const Fixed a[3], const Fixed b[3], int *heading, int *pitch)
{
    CameraState *s = CAMERA_getState();
    // CAMERA_aim leaves its result in the state's angle word, so the word is saved here and put
    // back after the reading. The last argument 0 keeps the present angles out of the result.
    const uint32_t keep = s->words[CAMWORD_ANGLES];
    CAMERA_aim(a, b, 0);
    *heading = CAMERA_headingOf(s);
    *pitch = CAMERA_pitchOf(s);
    s->words[CAMWORD_ANGLES] = keep;
}

// Gives 0..range-1. A range of zero or less counts as 1, which avoids a modulo by zero and gives
// 0.
void drawNoise(CutNoise &n)
{
    n.value = (int32_t)(RNG_next() % (uint32_t)(n.range > 0 ? n.range : 1));
}

// One sine wave per phase turn. When the phase passes 0xFFFF a new strength is drawn for the
// samples that follow, and the mask keeps the overshoot: 0x12000 goes on from 0x2000. The sample
// of the wrapping call still uses the old strength.
Fixed stepNoise(CutNoise &n, Fixed step)
{
    if (step != n.lastStep) {
        n.lastStep = step;
        n.amplitude = (n.value + n.base) * step;
    }
    n.noise = mul(n.amplitude, MATH_sinfine(n.phase & 0xFFFF));
    if (n.phase > 0xFFFF) {
        drawNoise(n);
        n.phase &= 0xFFFF;
        n.amplitude = (n.value + n.base) << 16;
    }
    n.phase += n.phaseStep;
    return n.noise;
}

} // namespace

CutCameraChannel *CAMERA_getCutChannel()
{
    return &g_cam.channel;
}

// Turns requests into start values; it sets no mode bits, so a ramp or path runs only if the
// writer sets its mode too. Roll and shake requests are taken at once, the rest only with
// CUTREQ_NEW. In the field of view, position and orientation groups the first matching branch
// wins. Their request bits stay set afterwards, so the writer must clear stale ones before raising
// CUTREQ_NEW again.
void CAMERA_latchCutCommands()
{
    CutCameraChannel &ch = g_cam.channel;
    CameraState *s = CAMERA_getState();
    if (ch.request & CUTREQ_ROLL_RAMP) {
        ch.rollDelta = ch.rollEnd - ch.rollStart;
        ch.rollRamp.start = ch.clock;
        ch.request &= ~CUTREQ_ROLL_RAMP;
    }
    if (ch.request & CUTREQ_SHAKE) {
        for (int i = 0; i < 2; i++) {
            CutNoise &n = ch.noise[i];
            // Clearing sets the phase and lastStep to 0, so the first non-zero step differs from
            // lastStep and makes stepNoise work out the amplitude.
            n = CutNoise{};
            n.range = ch.shakeRange[i] > 0 ? ch.shakeRange[i] : 1;
            n.base = ch.shakeBase[i];
            n.phaseStep = ch.shakePhaseStep[i];
            drawNoise(n);
        }
        ch.request &= ~CUTREQ_SHAKE;
    }
    if (!(ch.request & CUTREQ_NEW))
        return;
    // Field of view.
    if (ch.request & CUTREQ_SET_FOV) {
        s->words[CAMWORD_FOV] = (uint32_t)ch.fov;
    } else if (ch.request & CUTREQ_FOV_RAMP) {
        ch.fovRamp.start = ch.clock;
        ch.fovFrom = ch.fovStart;
        ch.fovDelta = ch.fovEnd - ch.fovStart;
        ch.request |= CUTREQ_SNAP1;
    }
    // Position.
    if (ch.request & CUTREQ_SET_POSITION) {
        setPosition(s, ch.position);
        if ((ch.request & CUTREQ_FOLLOW) && ch.follow)
            for (int i = 0; i < 3; i++)
                ch.followOffset[i] = ch.position[i] - ch.follow[i];
    } else if (ch.request & CUTREQ_MOVE) {
        for (int i = 0; i < 3; i++) {
            ch.moveFrom[i] = ch.moveStart[i];
            ch.moveDelta[i] = ch.moveEnd[i] - ch.moveStart[i];
        }
        ch.moveRamp.start = ch.clock;
        // With a snap bit set, the coming update puts the camera on the start of the move instead
        // of halfway between it and the old position.
        ch.request |= CUTREQ_SNAP1;
    } else if (ch.request & CUTREQ_POSITION_PATH) {
        startPath(ch, ch.positionPath, ch.positionPathData, CAMERA_position(s));
    } else if (ch.request & CUTREQ_FOLLOW) {
        if (ch.follow)
            for (int i = 0; i < 3; i++)
                ch.followOffset[i] = ch.position[i] - ch.follow[i];
        ch.request |= CUTREQ_SNAP1;
    }
    // Orientation.
    if (ch.request & CUTREQ_AIM) {
        // This tests the mode, not the request, so CUTMODE_FOLLOW must be set before latching. The
        // camera is aimed once, with no angle change left to ramp.
        if ((ch.mode & CUTMODE_FOLLOW) && ch.follow) {
            Fixed p[3], t[3];
            objectPlus(ch.follow, ch.followOffset, p);
            objectPlus(ch.targetObject, ch.targetOffset, t);
            setPosition(s, p);
            setTarget(s, t);
            CAMERA_aim(p, t, 0);
            ch.headingDelta = ch.pitchDelta = 0;
        } else {
            // Without a move both ends use the same position, so only the target's travel from
            // targetStart to targetEnd turns the camera.
            const Fixed *from = (ch.request & CUTREQ_MOVE) ? ch.moveStart : ch.position;
            const Fixed *to = (ch.request & CUTREQ_MOVE) ? ch.moveEnd : ch.position;
            int h0, p0, h1, p1;
            anglesBetween(from, ch.targetStart, &h0, &p0);
            anglesBetween(to, ch.targetEnd, &h1, &p1);
            CAMERA_setAngles(s, h0, p0);
            ch.headingFrom = h0;
            ch.pitchFrom = p0;
            // The short way round matters across the wrap: from 65000 to 500 the delta is +1036,
            // not -64500.
            ch.headingDelta = CAMERA_angleDelta(h1, h0);
            ch.pitchDelta = CAMERA_angleDelta(p1, p0);
        }
        ch.angleRamp.start = ch.clock;
    } else if (ch.request & CUTREQ_LOOK_AT) {
        Fixed t[3];
        for (int i = 0; i < 3; i++)
            t[i] = ch.target[i] + ch.targetOffset[i];
        setTarget(s, t);
        // The aim is taken from the commanded position, not from the view block, so position must
        // be filled in even when no position request comes with it.
        CAMERA_aim(ch.position, t, 0);
        ch.heading = CAMERA_headingOf(s);
        ch.pitch = CAMERA_pitchOf(s);
    } else if (ch.request & CUTREQ_SET_ANGLES) {
        CAMERA_setAngles(s, ch.heading, ch.pitch);
        ch.headingDelta = ch.pitchDelta = 0;
    } else if (ch.request & CUTREQ_ANGLE_RAMP) {
        CAMERA_setAngles(s, ch.heading, ch.pitch);
        ch.headingFrom = ch.heading;
        ch.pitchFrom = ch.pitch;
        ch.headingDelta = CAMERA_angleDelta(ch.endHeading & 0xFFFF, ch.heading & 0xFFFF);
        ch.pitchDelta = CAMERA_angleDelta(ch.endPitch & 0xFFFF, ch.pitch & 0xFFFF);
        ch.angleRamp.start = ch.clock;
    } else if (ch.request & CUTREQ_TARGET_PATH) {
        startPath(ch, ch.targetPath, ch.targetPathData, CAMERA_target(s));
    } else if (ch.request & CUTREQ_OFFSET_RAMP) {
        // The ramp starts from the offset now in use, so the target does not jump when it begins.
        ch.offsetRamp.start = ch.clock;
        for (int i = 0; i < 3; i++) {
            ch.offsetFrom[i] = ch.targetOffset[i];
            ch.offsetDelta[i] = ch.targetOffsetEnd[i] - ch.targetOffset[i];
        }
    } else if (ch.request & CUTREQ_SNAP_TARGET) {
        Fixed t[3];
        objectPlus(ch.targetObject, ch.targetOffset, t);
        setTarget(s, t);
        CAMERA_aim(CAMERA_position(s), t, 0);
    }
    // Dolly, then orbit.
    if (ch.request & CUTREQ_DOLLY) {
        Fixed sn, cs;
        // The heading comes from the view block, so this must follow the orientation branches. The
        // direction is (-sin, cos): at heading 0 the dolly travels towards +z.
        MATH_sincosfine(CAMERA_headingOf(s), &sn, &cs);
        ch.dollyRateX = mulRound(-sn, ch.speed);
        ch.dollyRateZ = mulRound(cs, ch.speed);
        std::memcpy(ch.dollyFrom, CAMERA_position(s), sizeof ch.dollyFrom);
        ch.dollyFovRate = ch.speed * 2;
        ch.dollyStart = ch.clock;
        ch.request |= CUTREQ_SNAP1 | CUTREQ_SNAP2;
    }
    if (ch.request & CUTREQ_ORBIT) {
        // The centre is the view block's target, which an orientation branch above may just have
        // set, while the camera end is the commanded position. The radius is horizontal only: 3
        // units in x and 4 in z give 5.0.
        const Fixed *t = CAMERA_target(s);
        const double dx = ((double)ch.position[0] - t[0]) / 65536.0, dz = ((double)ch.position[2] - t[2]) / 65536.0;
        ch.orbitRadius = (Fixed)std::lround(std::sqrt(dx * dx + dz * dz) * 65536.0);
        ch.orbitHeight = ch.position[1];
        ch.heading = CAMERA_headingOf(s);
        ch.pitch = CAMERA_pitchOf(s);
        ch.orbitHeading = ch.heading;
        // Degrees a clock unit into angle steps (65536 a turn) a clock unit.
        ch.orbitHeadingRate = (Fixed)(((int64_t)ch.speed * 65536) / 360);
        ch.orbitDuration = ch.duration;
        // The height changes evenly to reach endHeight at the end of the duration. A zero duration
        // would divide by zero, so the height is held instead.
        ch.orbitHeightRate = ch.duration != 0 ? MATH_fixdiv64(ch.endHeight - ch.orbitHeight, ch.duration) : 0;
        ch.orbitStart = ch.clock;
    }
    EVENT_post(EVENT_CAMERA_CHANGED);
    ch.request &= ~CUTREQ_NEW;
}

// The order matters: position comes before orientation because the aim needs it, the orbit needs
// the target from the orientation step, and the shake goes on last. Latching runs even when the
// channel is not active.
void CAMERA_updateCutScene()
{
    CameraState *s = CAMERA_getState();
    CutCameraChannel &ch = g_cam.channel;
    CAMERA_latchCutCommands();
    if (!(ch.request & CUTREQ_ACTIVE))
        return;
    // Read after latching, because the latch may itself raise snap bits.
    const bool snap = (ch.request & CUTREQ_SNAPS) != 0;
    Fixed *pos = CAMERA_position(s);
    Fixed *tgt = CAMERA_target(s);
    // 1. Shake: back to the unshaken position.
    if (ch.mode & CUTMODE_SHAKE) {
        pos[1] = ch.lastPosition[1];
        pos[2] = ch.lastPosition[2];
    }
    // 2. Roll.
    if (ch.mode & CUTMODE_ROLL_RAMP) {
        const Fixed t = rampT(ch, ch.rollRamp);
        if (t < ONE)
            ch.roll = ch.rollStart + (int32_t)(((int64_t)t * ch.rollDelta) >> 16);
        else
            ch.mode &= ~CUTMODE_ROLL_RAMP;
    }
    // Written on every active update, ramp or not, so a roll put straight into the channel also
    // takes effect.
    s->words[CAMWORD_ROLL] = (uint32_t)ch.roll;
    // 3. Field of view.
    if (ch.mode & CUTMODE_FOV_RAMP) {
        // The mode is not cleared at the end: the parameter stays at 1.0 and the end value is
        // written again. Halfway from 8000 to 10000 gives 9000.
        const Fixed t = rampT(ch, ch.fovRamp);
        ch.fov = ch.fovFrom + (int32_t)(((int64_t)t * ch.fovDelta) >> 16);
        s->words[CAMWORD_FOV] = (uint32_t)ch.fov;
    }
    // 4. Position.
    if (ch.mode & CUTMODE_DOLLY) {
        const Fixed e = ch.clock - ch.dollyStart;
        if (e >= ch.duration)
            ch.mode &= ~CUTMODE_DOLLY; // this update still applies it
        pos[0] = ch.dollyFrom[0] + mul(e, ch.dollyRateX);
        pos[2] = ch.dollyFrom[2] + mul(e, ch.dollyRateZ);
        // The field of view grows from the channel's fov by twice the distance travelled: speed
        // 4.0 over 3 clock units adds 24 angle units. This replaces the value written in step 3.
        s->words[CAMWORD_FOV] = (uint32_t)(ch.fov + (mul(e, ch.dollyFovRate) >> 16));
    } else if (ch.mode & CUTMODE_MOVE) {
        const Fixed t = rampT(ch, ch.moveRamp);
        for (int i = 0; i < 3; i++) {
            const Fixed p = ch.moveFrom[i] + mul(t, ch.moveDelta[i]);
            pos[i] = snap ? p : avg(pos[i], p);
        }
    } else if (ch.mode & CUTMODE_POSITION_PATH) {
        if (ch.positionPath.path) {
            // The runner takes a time difference, so its own time is subtracted from the path
            // clock. The result goes in without averaging.
            CAMPATH_advance((float)ch.pathClock / 65536.0f - ch.positionPath.time, &ch.positionPath);
            pathPoint(ch.positionPath, pos);
        }
    } else if ((ch.mode & CUTMODE_FOLLOW) && ch.follow) {
        // With an axis flag only the flagged axes track the object, without smoothing; an
        // unflagged one keeps its present value.
        if (ch.mode & (CUTMODE_FOLLOW_X | CUTMODE_FOLLOW_Z)) {
            pos[1] = ch.followOffset[1];
            if (ch.mode & CUTMODE_FOLLOW_X)
                pos[0] = ch.follow[0] + ch.followOffset[0];
            if (ch.mode & CUTMODE_FOLLOW_Z)
                pos[2] = ch.follow[2] + ch.followOffset[2];
        } else {
            const Fixed p[3] = {ch.follow[0] + ch.followOffset[0], ch.followOffset[1],
                                ch.follow[2] + ch.followOffset[2]};
            for (int i = 0; i < 3; i++)
                pos[i] = snap ? p[i] : avg(pos[i], p[i]);
        }
    }
    // 5. The unshaken position.
    std::memcpy(ch.lastPosition, pos, sizeof ch.lastPosition);
    // 6. Orientation.
    if (ch.mode & CUTMODE_LOCKED) {
        // The target is left as it is; the camera turns towards it only when a move or follow may
        // have shifted the position.
        if (ch.mode & (CUTMODE_MOVE | CUTMODE_FOLLOW))
            CAMERA_aim(pos, tgt, 1);
    } else if (ch.mode & CUTMODE_FIXED_ANGLES) {
        // nothing
    } else if (ch.mode & CUTMODE_ANGLE_RAMP) {
        const Fixed t = rampT(ch, ch.angleRamp);
        // CAMERA_setAngles masks to 16 bits, so the ramp may cross the wrap: from 65000 with delta
        // 1036, at 0.75, the sum 65777 becomes 241.
        CAMERA_setAngles(s, ch.headingFrom + (int)(((int64_t)t * ch.headingDelta) >> 16),
                         ch.pitchFrom + (int)(((int64_t)t * ch.pitchDelta) >> 16));
    } else if (ch.mode & CUTMODE_TARGET_PATH) {
        if (ch.targetPath.path) {
            CAMPATH_advance((float)ch.pathClock / 65536.0f - ch.targetPath.time, &ch.targetPath);
            pathPoint(ch.targetPath, tgt);
        }
        CAMERA_aim(pos, tgt, 1);
    } else {
        if (ch.mode & CUTMODE_OFFSET_RAMP) {
            const Fixed t = rampT(ch, ch.offsetRamp, false);
            // The offset is still worked out below with the parameter held at 1.0, so the ramp
            // ends exactly on its end value.
            if (t >= ONE)
                ch.mode &= ~CUTMODE_OFFSET_RAMP;
            const Fixed tt = t > ONE ? ONE : t;
            for (int i = 0; i < 3; i++)
                ch.targetOffset[i] = ch.offsetFrom[i] + mul(tt, ch.offsetDelta[i]);
        }
        Fixed obj[3];
        objectPlus(ch.targetObject, ch.targetOffset, obj);
        if (ch.mode & CUTMODE_TARGET_MOVE) {
            if (ch.mode & CUTMODE_FOLLOW) {
                tgt[0] = avg(tgt[0], obj[0]);
                tgt[1] = avg(tgt[1], ch.targetOffset[1]);
                tgt[2] = avg(tgt[2], obj[2]);
            } else {
                const Fixed t = rampT(ch, ch.targetRamp);
                for (int i = 0; i < 3; i++)
                    tgt[i] = ch.targetStart[i] + mul(t, ch.targetEnd[i] - ch.targetStart[i]);
            }
            CAMERA_aim(pos, tgt, 1);
        } else {
            tgt[0] = avg(tgt[0], obj[0]);
            tgt[2] = avg(tgt[2], obj[2]);
            // Only a flag of -2 smooths the height towards the object; otherwise the offset's y is
            // taken directly as the target height.
            tgt[1] = ch.targetYFlag == -2 ? avg(tgt[1], obj[1]) : ch.targetOffset[1];
            // An orbit has yet to place the camera, so step 7 does the aiming.
            if (!(ch.mode & CUTMODE_ORBIT))
                CAMERA_aim(pos, tgt, 0);
        }
    }
    // 7. Orbit.
    if (ch.mode & CUTMODE_ORBIT) {
        const Fixed e = ch.clock - ch.orbitStart;
        if (e >= ch.orbitDuration)
            ch.mode &= ~CUTMODE_ORBIT; // this update still applies it
        // At one degree a clock unit the rate is 11930464, so 90 units add 16383 steps, just under
        // a quarter turn. Past half a turn the 32-bit product wraps, but by exactly one full turn,
        // so the masked heading stays right.
        const int heading = (ch.orbitHeading + (mul(e, ch.orbitHeadingRate) >> 16)) & 0xFFFF;
        Fixed sn, cs;
        MATH_sincosfine(heading, &sn, &cs);
        pos[1] = ch.orbitHeight + mul(e, ch.orbitHeightRate);
        pos[0] = tgt[0] + mul(sn, ch.orbitRadius);
        pos[2] = tgt[2] - mul(cs, ch.orbitRadius);
        // The orbit has replaced the position saved in step 5, so it is saved again before any
        // shake is added.
        std::memcpy(ch.lastPosition, pos, sizeof ch.lastPosition);
        CAMERA_aim(pos, tgt, 0);
    }
    // 8. Shake.
    if (ch.mode & CUTMODE_SHAKE) {
        // The noise is added after the aim, so this update's angles do not shake. The same
        // horizontal value goes to x and z.
        const Fixed v = stepNoise(ch.noise[0], s->step);
        const Fixed h = stepNoise(ch.noise[1], s->step);
        pos[1] += v;
        pos[0] += h;
        pos[2] += h;
    }
    // 9. Snaps last one update.
    ch.request &= ~CUTREQ_SNAPS;
}

// ---- paths ----

void CAMPATH_evaluate(float u, CameraPathSegment *segment)
{
    // At u = 0 this leaves d, the segment's start; at u = 1 it is a + b + c + d. The point is
    // stored in the segment, before mirroring and origin.
    for (int i = 0; i < 3; i++) {
        const float *c = segment->coef[i];
        segment->point[i] = ((c[0] * u + c[1]) * u + c[2]) * u + c[3];
    }
}

namespace {

// Mirrors x and z about the path's own zero before adding the origin; the height is never
// mirrored.
void formPoint(CameraPathRunner *r, const CameraPathSegment &seg)
{
    r->point[0] = (float)r->signX * seg.point[0] + r->origin[0];
    r->point[1] = seg.point[1] + r->origin[1];
    r->point[2] = (float)r->signZ * seg.point[2] + r->origin[2];
}

} // namespace

void CAMPATH_start(const Fixed origin[3], CameraPathRunner *runner)
{
    runner->segment = 0;
    runner->segmentTime = runner->time = 0.0f;
    // A sign of 0, as in a cleared runner, would flatten the path onto the origin. Signs already
    // set are kept.
    if (runner->signX == 0)
        runner->signX = 1;
    if (runner->signZ == 0)
        runner->signZ = 1;
    for (int i = 0; i < 3; i++)
        runner->origin[i] = (float)origin[i] / 65536.0f;
    CameraPath *path = runner->path;
    runner->duration = path ? path->duration : 0.0f;
    // With nothing to run, the point rests on the origin.
    if (!path || path->count <= 0 || !path->segments) {
        std::memcpy(runner->point, runner->origin, sizeof runner->point);
        return;
    }
    for (int k = 0; k < path->count; k++)
        for (int i = 0; i < 3; i++)
            path->segments[k].point[i] = path->segments[k].coef[i][3];
    formPoint(runner, path->segments[0]);
}

// Returns 1 when the path was evaluated at a time other than zero; 0 means either no usable path
// or time zero, where the point is still set.
int CAMPATH_advance(float dt, CameraPathRunner *runner)
{
    CameraPath *path = runner->path;
    if (!path || path->count <= 0 || !path->segments)
        return 0;
    runner->time += dt;
    if (runner->time == 0.0f) {
        CAMPATH_evaluate(0.0f, &path->segments[0]);
        formPoint(runner, path->segments[0]);
        return 0;
    }
    if (runner->time > runner->duration)
        runner->time = runner->duration;
    CameraPathSegment *seg = &path->segments[runner->segment];
    // A time exactly on a joint still belongs to the earlier segment. The index rises by at most
    // one a call, and only CAMPATH_start takes it back to 0.
    if (seg->start + seg->length < runner->time && runner->segment + 1 < path->count)
        seg = &path->segments[++runner->segment];
    runner->segmentTime = runner->time - seg->start;
    // With start 2, length 4 and time 5, u is 0.75. A segment without length goes straight to its
    // end, which avoids dividing by zero.
    const float u = seg->length > 0.0f ? runner->segmentTime / seg->length : 1.0f;
    CAMPATH_evaluate(u, seg);
    formPoint(runner, *seg);
    return 1;
}
