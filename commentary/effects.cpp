// Positional effects and crowd reactions (see effects.h).
#include "commentary/effects.h"

#include "cmn/config.h"
#include "cmn/math.h"
#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "commentary/facts.h"
#include "commentary/tuning.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/narr.h"
#include "pc/timer.h"
#include "presentation/camera.h"

namespace {

int32_t T(int offset)
{
    return (int32_t)AIAUD_tuning32(offset);
}

int T16(int offset)
{
    return AIAUD_tuning16(offset);
}

int effectsMaster()
{
    return T(TUNING_EFFECTS_MASTER) & 0xFFFF;
}

int soundVolume(int sound)
{
    // The volume table holds 16-bit entries, hence two bytes a sound.
    return T16(TUNING_EFFECT_VOLUME + 2 * sound);
}

// Volume and pan of a point as heard from the camera.
void place(int32_t x, int32_t z, int *volume, int *pan)
{
    Fixed cam[3] = {0, 0, 0};
    int heading = 0, pitch = 0, fov = 0;
    CAMERA_getView(cam, &heading, &pitch, &fov, nullptr);
    // The camera is in 16.16 and the pitch in whole units. Its height is left out, so volume
    // depends on the distance along the ground.
    const int32_t cx = cam[0] >> 16, cz = cam[2] >> 16;
    *volume = AIAUD_distanceVolume(MATH_fixlength(x - cx, z - cz));
    *pan = AIAUD_panOf(AIAUD_bearing(cx, cz, heading, x, z));
}

// Sounds whose loudness follows the ball's height: the lower and upper
// heights of their range.
bool heightRange(int sound, int32_t *lower, int32_t *upper)
{
    // The ranges join up: the lower height of sound 0 is the upper one of sound 1, and so on, with
    // 17 and 18 chained the same way. For other sounds the outputs stay untouched.
    switch (sound) {
    case 0: *lower = T(0x128), *upper = 320; return true;
    case 1: *lower = T(0x12C), *upper = T(0x128); return true;
    case 2: *lower = T(0x130), *upper = T(0x12C); return true;
    case 17: *lower = T(0x134), *upper = 160; return true;
    case 18: *lower = T(0x138), *upper = T(0x134); return true;
    default: return false;
    }
}

void playAtPoint(int32_t x, int32_t z, int sound)
{
    if (!AIAUD_hasTables() || sound < 0 || sound > 53)
        return;
    int v = 0, pan = 0;
    place(x, z, &v, &pan);
    int32_t lower = 0, upper = 0;
    // Equal heights would divide by zero below; such a sound keeps its plain distance volume.
    if (heightRange(sound, &lower, &upper) && upper != lower) {
        int32_t h = AIAUD_ballHeight();
        if (h > upper)
            h = upper;
        const Fixed q = MATH_fixdiv(30, upper - lower);
        // From 70 percent at the lower height to 100 at the upper. With a range of 160 to 320 and
        // the ball at 240 the factor is 85 percent, so a volume of 80 becomes 68.
        const int64_t factor = ((int64_t)70 << 16) + (int64_t)(h - lower) * q; // 16.16 percent
        const int64_t scaled = (int64_t)v * factor / 100;
        v = (int)((scaled + 0x8000) >> 16);
        // The height is capped above but not below, so a ball far under the range could push the
        // factor under zero.
        if (v < 0)
            v = 0;
    }
    // Distance volume, the sound's own volume and the master are applied as percentages in turn,
    // each division dropping the fraction.
    AIAUD_hooks()->positionalSfx(0, sound, pan, effectsMaster() * (v * soundVolume(sound) / 100) / 100);
}

int crowdEventVolume(int index)
{
    int v = soundVolume(index) * effectsMaster() / 100;
    // Mode class 1 plays crowd events at two thirds: 90 becomes 60.
    if (AIAUD_modeClass() == 1)
        v = v * 2 / 3;
    return v;
}

int playPendingEvent()
{
    AIAUD_crowdEvent(AIAUD_state.pendingCrowdEvent);
    return 1;
}

// Each delayed event keeps its own index: a timer a slot.
template <int E> int playEvent()
{
    AIAUD_crowdEvent(E);
    return 1;
}

int fallLater()
{
    // The point is read when the timer fires, so it is the one stored last.
    const int32_t *p = AIAUD_state.pendingFallPoint;
    playAtPoint(p[0], p[2], 32);
    // In 60 of 100 falls one of the sounds 9 to 16 follows at the same place.
    if (RAND_get() % 100 < 60)
        playAtPoint(p[0], p[2], 9 + (int)(RAND_get() & 7));
    return 1;
}

} // namespace

int AIAUD_distanceVolume(int32_t d)
{
    const uint32_t range = AIAUD_tuning32(TUNING_DISTANCE_VOLUME);
    // One tuning word holds both ends: near in the upper half, far in the lower. With 100 and 40,
    // a distance of 1248 gives 70.
    const int near = (int)(range >> 16), far = (int)(range & 0xFFFF);
    int64_t v = near - (int64_t)d * (near - far) / 2496;
    if (v < far)
        v = far;
    if (v > near)
        v = near;
    return (int)v;
}

int AIAUD_bearing(int32_t cx, int32_t cz, int heading, int32_t px, int32_t pz)
{
    // The arctangent has 1024 units a turn; times 64 it matches the camera's 65536.
    const int32_t raw = MATH_atan2(pz - cz, px - cx) * 64 - heading - 16385;
    int b = (int)(uint16_t)raw - 32767;
    // Points behind the camera are mirrored to the front on the same side: 20000 becomes 12768 and
    // -20000 becomes -12768.
    if (b > 16384)
        b = 32768 - b;
    else if (b < -16384)
        b = -b - 32768;
    return b;
}

int AIAUD_panOf(int b)
{
    if (b >= 8192)
        return -60;
    if (b <= -8192)
        return 60;
    // A positive bearing gives a negative pan: 0 stays in the middle, 4096 gives -30. The limits
    // above keep the result within 60 either way.
    return (983040 - 120 * b) / 16384 - 60;
}

void AIAUD_playAt(const WorldPos *where, int sound)
{
    if (where)
        playAtPoint(where->x, where->z, sound);
}

void AIAUD_ballSound(int word, int sound)
{
    if (!AIAUD_hasTables() || sound < 0 || sound > 53)
        return;
    int v = 0, pan = 0;
    place(BALL_state.pos.x, BALL_state.pos.z, &v, &pan);
    const int loud = (int)((uint32_t)word >> 16);
    // Loudness as a percentage, so 25 or more is full volume and 10 gives 40 percent.
    const int s = loud * 4;
    const int b = (int)(uint16_t)(effectsMaster() * (v * soundVolume(sound) / 100) / 100);
    int volume;
    if (AIAUD_modeClass() == 1)
        volume = (((s <= 100 ? loud : 25) * b) & 0x3FFF) / 75;
    else
        volume = b * (s <= 100 ? s : 100) / 100;
    AIAUD_hooks()->positionalSfx(0, sound, pan, volume);
}

void AIAUD_crowdReaction(int r)
{
    if (!AIAUD_hasTables() || r < 0 || r > 15)
        return;
    AiaudState &s = AIAUD_state;
    if (r == 13) {
        const uint32_t now = AI_getFrameCount();
        // Reaction 13 is held back for 600 ticks after it last played; a tick of 0 means it has
        // not played yet.
        if (s.reactionThirteenTick != 0 && now - s.reactionThirteenTick < 600)
            return;
        s.reactionThirteenTick = now;
    }
    AIAUD_hooks()->crowdReaction(r, (T(TUNING_REACTION_MASTER) & 0xFFFF) * T16(TUNING_REACTION_VOLUME + 2 * r) / 100);
}

void AIAUD_crowdEvent(int e)
{
    if (e < 0 || e > 54)
        return;
    AIAUD_hooks()->crowdEvent(e, crowdEventVolume(e));
}

void AIAUD_crowdEventLater(int e, uint32_t delay)
{
    AIAUD_state.pendingCrowdEvent = e;
    // The two events the director delays get timers of their own, so that
    // a second delayed event does not take the first one's index.
    if (e == 34)
        AIAUD_addTimer(playEvent<34>, delay);
    else if (e == 35)
        AIAUD_addTimer(playEvent<35>, delay);
    else
        AIAUD_addTimer(playPendingEvent, delay);
}

void AIAUD_resultContinues()
{
    AIAUD_crowdEvent(35);
    AIAUD_crowdEventLater(34, 60);
}

void AIAUD_transitionSound(int kind)
{
    // The earliest tick lives in the configuration, so that it outlasts the
    // match; without a configuration store a copy here keeps the limit.
    static const char key[] = "AUDIO_TRANSITION_NEXT_PLAY_TIME";
    static int64_t nextWithoutStore = 0;
    const unsigned now = TIMER_ticks();
    // A stored tick takes precedence over the local copy.
    const int64_t next = CONFIG_exists(key) ? (int64_t)CONFIG_getint(key) : nextWithoutStore;
    if ((int64_t)now < next)
        return;
    // The next allowed tick moves on before the kind is looked at, so a silent kind also holds
    // back the following sound for a second.
    nextWithoutStore = (int64_t)now + TIMER_rate();
    CONFIG_setint(key, (int)nextWithoutStore);
    // Kinds 0 and 1 have no sound; 2 to 8 (and any kind beyond the table)
    // the whoosh of crowd event 53.
    if (kind == 0 || kind == 1)
        return;
    AIAUD_hooks()->crowdEvent(53, effectsMaster() * (AIAUD_getSoundMix() == 1 ? 50 : 100) / 100);
}

void AIAUD_contactSound(const WorldPos *where)
{
    // One of the four sounds 5 to 8.
    AIAUD_playAt(where, 5 + (int)(RAND_get() & 3));
}

void AIAUD_saveSound(const WorldPos *where)
{
    AIAUD_playAt(where, 27);
    AIAUD_playAt(where, 9 + (int)(RAND_get() & 7));
}

void AIAUD_fallSound(const WorldPos *where, int delay)
{
    if (!where)
        return;
    if (delay == 0) {
        AIAUD_playAt(where, 32);
        return;
    }
    // The coordinates are copied, so the caller's point need not last until the timer fires.
    int32_t *p = AIAUD_state.pendingFallPoint;
    p[0] = where->x;
    p[1] = where->y;
    p[2] = where->z;
    AIAUD_addTimer(fallLater, (uint32_t)delay);
}

void AIAUD_stumbleSound(const WorldPos *where)
{
    if (RAND_get() % 100 < 40)
        AIAUD_playAt(where, 9 + (int)(RAND_get() & 7));
}

void AIAUD_tackleSound(const WorldPos *where)
{
    AIAUD_playAt(where, 28 + (int)(RAND_get() & 3));
}

void AIAUD_kickSound(int kicker)
{
    if (!AIAUD_isPlayer(kicker))
        return;
    const KickState &k = AI_players[kicker].kickState;
    const int kind = k.kickClass;
    // These animations and kick classes make no sound here.
    if (k.anim == 0x70 || k.anim == 0x72 || k.anim == 0x73 || kind == 9 || kind == 10)
        return;
    int32_t value;
    int32_t limits[3];
    int sounds[4];
    // Class 4 is judged by the ball's height, the others by the kick's length; class 2 uses the
    // short-kick table whatever its length.
    if (kind == 4) {
        value = AIAUD_ballHeight();
        limits[0] = T(0x134), limits[1] = T(0x138), limits[2] = T(0x13C);
        sounds[0] = 17, sounds[1] = 18, sounds[2] = 19, sounds[3] = 20;
    } else if (kind != 2 && k.distance >= 480) {
        value = k.distance;
        limits[0] = T(0x11C), limits[1] = T(0x120), limits[2] = T(0x124);
        sounds[0] = 19, sounds[1] = 20, sounds[2] = 21, sounds[3] = 0;
    } else {
        value = k.distance;
        limits[0] = T(0x110), limits[1] = T(0x114), limits[2] = T(0x118);
        sounds[0] = 23, sounds[1] = 24, sounds[2] = 25, sounds[3] = 0;
    }
    // The first limit exceeded decides, so the limits have to run from high to low; a value above
    // none of them gets the last sound.
    int sound = sounds[3];
    for (int i = 0; i < 3; i++)
        if (value > limits[i]) {
            sound = sounds[i];
            break;
        }
    // Half of the hardest kicks get 44 instead, and both variants are followed by one of the
    // sounds 9 to 16.
    if (sound == 19 && (RAND_get() & 1))
        sound = 44;
    const WorldPos *ball = &BALL_state.pos;
    AIAUD_playAt(ball, sound);
    if (kind == 7)
        AIAUD_playAt(ball, 28 + (int)(RAND_get() & 3));
    if (sound == 19 || sound == 44) {
        // The results are not used, but each draw moves the random sequence on; removing one would
        // change the picks that follow.
        RAND_get();
        if (NARR_getState() == 8)
            RAND_get();
        AIAUD_playAt(ball, 9 + (int)(RAND_get() & 7));
    }
}

void AIAUD_speechDuck()
{
    const int lo = AIAUD_tuning8(TUNING_CROWD_LEVELS), hi = AIAUD_tuning8(TUNING_CROWD_LEVELS + 1);
    // The whole part of the 16.16 level, held within the two tuned levels so that the scaling
    // below stays in its range.
    int a = AIAUD_state.crowdLevel >> 16;
    if (a < lo)
        a = lo;
    if (a > hi)
        a = hi;
    const bool in = PITCH_inPenaltyArea(&BALL_state.pos) != 0;
    int duck, boost;
    const int state = AI_state.playState;
    // The order matters: the play state comes before the clock and the clock before the penalty
    // area, so a booking in the area still uses 45 and 10.
    if (state == PLAYSTATE_BOOKING) {
        duck = 45, boost = 10;
    } else if (state == PLAYSTATE_PERIOD_START) {
        duck = 55, boost = 10;
    } else if (state >= 14 && state <= 18) {
        duck = 55, boost = 15;
    } else if (AI_clock.matchSeconds == 0) {
        duck = 55, boost = 10;
    } else if (in) {
        duck = 30, boost = 10;
    } else {
        // Tuning whose goal-line level is not above the halfway level has
        // no range to scale across: the quietest duck.
        duck = hi > lo ? (a - lo) * (2000 / (hi - lo)) / 100 + 10 : 10;
        boost = 0;
    }
    // The values worked out above are used only while scoringSide is 2; otherwise a fixed set goes
    // out.
    if (AIAUD_state.scoringSide == 2)
        AIAUD_hooks()->speechDuck(120, duck, boost, 150);
    else
        AIAUD_hooks()->speechDuck(240, 30, 20, 150);
}
