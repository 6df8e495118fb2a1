// The crowd ambience (see ambience.h).
#include "commentary/ambience.h"

#include "cmn/rand.h"
#include "commentary/aiaud.h"
#include "commentary/effects.h"
#include "commentary/facts.h"
#include "commentary/lines.h"
#include "commentary/tuning.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/narr.h"
#include "shell/options.h"
#include "sound/audcrd.h"

namespace {

// Drives the crowd sound of a match: its loudness, its chants, the single shouts and touchline
// effects, and thunder in the rain. AIAUD_updateAmbience runs one step: it settles the phase, lets
// that phase's level rule set a target through AIAUD_rampCrowd, moves the level towards it and
// then runs the chants and random sounds. Goals, saves and misses cut in from outside by forcing
// the level at once or queuing a chant. Everything is kept in the shared state record S, so the
// draws and waits carry over between frames, and output goes through the audio hooks.
AiaudState &S = AIAUD_state;

int32_t T(int offset)
{
    return (int32_t)AIAUD_tuning32(offset);
}

uint32_t now()
{
    return AI_getFrameCount();
}

// A wait between the tuning values at a and b: a + rand % (b - a + 1).
uint32_t waitBetween(int a, int b)
{
    // With 300 and 600 the span is 301, so the wait is 300..600 inclusive. A span that wraps to 0
    // takes the raw random number, since a modulo by 0 would fault.
    const int32_t lo = T(a), hi = T(b);
    const uint32_t span = (uint32_t)(hi - lo) + 1;
    return (uint32_t)lo + (span ? RAND_get() % span : RAND_get());
}

int32_t fixed(int v)
{
    return v << 16;
}

int holderOrToucher()
{
    const int h = BALL_getHolder();
    // A loose ball has no valid holder, so the previous one stands in; that can still be no
    // player, which callers must test for.
    return AIAUD_isPlayer(h) ? h : BALL_state.prevHolder;
}

bool inShootout()
{
    return AI_clock.periodKind == 3;
}

// The kick-aimed shortcut: the crowd holds its breath while an aimed kick
// from the attacking third is on its way.
bool breathHeld(int p, bool positional)
{
    const int code = NARR_state.situation;
    if (!NARR_state.shotFlag || !AIAUD_isPlayer(p) || AIAUD_isKeeper(p) || (BALL_state.flags & BALLFLAG_OUT) ||
        (code >= 1 && code <= 4))
        return false;
    return !positional || (!AIAUD_inOwnZone(p) && !AIAUD_inPenaltyArea(p));
}

// ---- level rules ----

void prePlayRule()
{
    // Any other play state leaves the target alone, so the ramp already begun runs on.
    if (AI_state.playState == PLAYSTATE_KICK_OFF)
        AIAUD_rampCrowd(30, 180);
    else if (AI_state.playState == PLAYSTATE_PERIOD_START)
        AIAUD_rampCrowd(50, 180);
}

void positionRule()
{
    const int p = holderOrToucher();
    if (breathHeld(p, true)) {
        AIAUD_rampCrowd(10, 90);
        return;
    }
    int32_t level = 0;
    int ramp = 0;
    AIAUD_positionTarget(p, &level, &ramp);
    AIAUD_rampCrowdFixed(level, ramp);
}

void openPlayRule()
{
    switch (AI_state.playState) {
    case PLAYSTATE_KICK_OFF: AIAUD_rampCrowd(30, 480); break;
    case PLAYSTATE_CORNER_KICK:
    case PLAYSTATE_FREE_KICK: {
        const int h = BALL_getHolder();
        // A set piece in the taker's own zone does not raise the crowd; the earlier target stays.
        if (AIAUD_isPlayer(h) && !AIAUD_inOwnZone(h))
            AIAUD_rampCrowd(80, 120);
        break;
    }
    case PLAYSTATE_GOAL_KICK: AIAUD_rampCrowd(40, 300); break;
    case PLAYSTATE_PENALTY_KICK: AIAUD_rampCrowd(10, 120); break;
    case PLAYSTATE_BOOKING:
    case 14: AIAUD_rampCrowd(60, 240); break;
    case PLAYSTATE_OFFSIDE: AIAUD_rampCrowd(30, 240); break;
    // These levels match those AIAUD_goalCrowd forces, so after a goal the ramp finds its target
    // already set and does nothing.
    case PLAYSTATE_CELEBRATION: AIAUD_rampCrowd(AI_state.ownGoalPlayer >= 0 ? 90 : 100, 6); break;
    case 15:
    case 16:
    case 17:
    case 18: AIAUD_rampCrowd(100, 6); break;
    default: positionRule(); break;
    }
}

void shootoutRule()
{
    switch (AI_state.playState) {
    case PLAYSTATE_SHOOTOUT_KICK: AIAUD_rampCrowd(80, 240); break;
    case PLAYSTATE_SHOOTOUT_TAKEN:
    case PLAYSTATE_IN_PLAY:
        // No position test here, unlike open play: in the shootout the hush depends on the kick
        // alone.
        if (breathHeld(holderOrToucher(), false))
            AIAUD_rampCrowd(10, 90);
        else
            AIAUD_rampCrowd(80, 240);
        break;
    case PLAYSTATE_CELEBRATION: AIAUD_rampCrowd(100, 15); break;
    default: break;
    }
}

// The level rule is called without a null test, so the final phase needs this empty one; the
// target set by enterFinal simply stays.
void followTarget() {}

// ---- chants ----

void playChant(int lengthMin, int lengthMax)
{
    S.chantExtraGap = 0;
    int length = (int)waitBetween(lengthMin, lengthMax);
    int duration = (int)waitBetween(0x10, 0x14);
    const int parameter = (int)waitBetween(0x20, 0x24);
    int volume = T(TUNING_CHANT_VOLUME);
    // State 4 is the chant queued by a goal: louder (capped at 100), 300 ticks longer, and
    // followed by 420 extra ticks of silence that waitAfterChant adds. A tuned volume of 0 stays
    // 0.
    if (S.chantState == 4 && (volume & 0xFFFF) != 0) {
        volume += AIAUD_getSoundMix() == 1 ? 5 : 15;
        S.chantExtraGap = 420;
        length += 300;
        duration = 60;
        if (volume > 100)
            volume = 100;
    }
    AIAUD_hooks()->chant(S.chantSide, duration, parameter, length, volume);
    S.chantState = 1;
    // Picks the side for the next chant, not this one: 60% both, about 25% side 0 and 15% side 1.
    // A goal may overwrite it before it is used.
    if (RAND_get() % 100 < 60)
        S.chantSide = 2;
    else
        S.chantSide = RAND_get() % 100 >= 63 ? 1 : 0;
}

void waitAfterChant()
{
    S.chantDue = now() + waitBetween(0x08, 0x0C) + S.chantExtraGap;
    S.chantState = 2;
}

void prePlayChants()
{
    switch (S.chantState) {
    case 0:
        S.chantDue = now() + waitBetween(0x00, 0x04);
        S.chantState = 2;
        break;
    case 1: waitAfterChant(); break;
    case 2:
        if (now() >= S.chantDue)
            playChant(0x38, 0x3C);
        break;
    default: break;
    }
}

void openPlayChants()
{
    if (AI_state.playState == PLAYSTATE_PENALTY_KICK)
        return;
    // State 1 (just played) sets a wait and becomes 2; 2 plays when due and goes back to 1. A goal
    // sets 3, which becomes 4 with its own shorter or longer wait from the tuning, and 4 plays as
    // the goal chant.
    switch (S.chantState) {
    case 1: waitAfterChant(); break;
    case 2:
    case 4:
        if (now() >= S.chantDue)
            playChant(0x18, 0x1C);
        break;
    case 3:
        S.chantDue = now() + waitBetween(0x28, 0x2C);
        S.chantState = 4;
        break;
    default: break;
    }
}

void finalChants()
{
    // playChant leaves state 1, which has no case here, so the final phase sings once, for the
    // leading side (side 0 unless side 1 leads).
    switch (S.chantState) {
    case 0:
        S.chantSide = NARR_whoLeads() == 1 ? 1 : 0;
        S.chantDue = now() + waitBetween(0x30, 0x34);
        S.chantState = 2;
        break;
    case 2:
        if (now() >= S.chantDue)
            playChant(0x40, 0x44);
        break;
    default: break;
    }
}

// ---- phases ----

void enterPrePlay()
{
    S.chantState = 0;
    S.chantSide = 2;
}

// Deliberately leaves the chant state alone, so a chant already scheduled before the kick-off
// still falls due in open play.
void enterOpenPlay() {}

void enterShootout()
{
    S.chantState = 1;
    S.chantSide = 2;
}

void enterFinal()
{
    S.chantState = 0;
    if (S.crowdTarget != fixed(100))
        AIAUD_rampCrowd(100, 6);
}

struct Phase {
    void (*enter)();
    void (*levelRule)();
    void (*chants)(); // null: none
};

const Phase phases[4] = {
    {enterPrePlay, prePlayRule, prePlayChants},
    {enterOpenPlay, openPlayRule, openPlayChants},
    {enterShootout, shootoutRule, nullptr},
    {enterFinal, followTarget, finalChants},
};

int phase()
{
    return S.crowdPhase >= 0 && S.crowdPhase < 4 ? S.crowdPhase : 0;
}

// ---- shouts, sequences, thunder ----

bool quietClass()
{
    const int mc = AIAUD_modeClass();
    return mc == 1 || mc == 3;
}

// 16.16 interpolation: a + z * (b - a) / length, the quotient taken first.
int32_t along(int a, int b, int32_t z, int32_t length)
{
    if (length <= 0)
        return fixed(a);
    // The 64-bit product avoids overflow, and the truncated quotient loses a little: from 20 to 60
    // at z 50 of 100, q is 26214 and the result about 39.9997. That is why shouts adds half before
    // shifting down to get 40.
    const int32_t q = (int32_t)((int64_t)(b - a) * 65536 / length);
    return fixed(a) + z * q;
}

void shouts()
{
    if (AI_state.playState != PLAYSTATE_IN_PLAY || (BALL_state.flags & BALLFLAG_OUT) || inShootout() || quietClass())
        return;
    // The wait is drawn only once play allows a shout. The clock is not moved while play is
    // stopped, so a wait that ran out meanwhile gives a shout as soon as play resumes.
    if (S.shoutRearm || S.shoutWait == 0) {
        S.shoutRearm = 0;
        S.shoutWait = waitBetween(0x4C, 0x50) + (AIAUD_getSoundMix() == 1 ? 300 : 0);
    }
    if (now() - S.shoutTick < S.shoutWait)
        return;
    S.shoutTick = now();
    S.shoutWait = 0;
    const int range = (int16_t)AIAUD_tuning16(0x98);
    const int pan = range > 0 ? (int)(RAND_get() % (uint32_t)(2 * range + 1)) - range : 0;
    int32_t z = BALL_state.pos.z;
    if (z < 0)
        z = -z;
    const int32_t length = PITCH_geometry.length;
    const int low = (along(AIAUD_tuning16(0x8C), AIAUD_tuning16(0x90), z, length) + 0x8000) >> 16;
    const int high = (along(AIAUD_tuning16(0x8E), AIAUD_tuning16(0x92), z, length) + 0x8000) >> 16;
    const int span = high - low + 1;
    const int pick = low + (span > 0 ? (int)(RAND_get() % (uint32_t)span) : 0);
    const int volume = (T(TUNING_SHOUT_PERCENT) & 0xFFFF) * pick / 100;
    int n;
    // Redraws until the sound differs from the last two; with 33 to choose from one is always
    // left.
    do
        n = (int)(RAND_get() % 33);
    while (n == S.lastShout || n == S.prevShout);
    S.prevShout = S.lastShout;
    S.lastShout = n;
    AIAUD_hooks()->positionalSfx(1, n, pan, volume);
}

const int sequenceSounds[13] = {36, 37, 38, 39, 40, 41, 42, 43, 45, 46, 47, 48, 49};

int effectVolume(int sound)
{
    // Each division truncates: a tuned 90 with a draw of 90 gives 81, and a master of 50 then
    // gives 40.
    return AIAUD_tuning16(TUNING_EFFECT_VOLUME + 2 * sound) * (int)(RAND_get() % 21 + 80) / 100 *
           (T(TUNING_EFFECTS_MASTER) & 0xFFFF) / 100;
}

void sequence()
{
    if (S.seqCount != 0) {
        // A running sequence plays one repeat every 15..30 ticks and blocks new picks. Sound mix 1
        // is silent but still counts down, so the sequence ends either way.
        if (now() >= S.seqTick + S.seqGap) {
            S.seqTick = now();
            S.seqGap = (RAND_get() & 15) + 15;
            if (AIAUD_getSoundMix() != 1)
                AIAUD_hooks()->positionalSfx(0, S.seqSound, S.seqPan, S.seqVolume);
            S.seqCount--;
        }
        return;
    }
    if (now() < S.pickTick + S.pickWait)
        return;
    // The timer restarts before the play test, so a pick that falls in a stoppage is dropped and
    // the next comes 300..720 ticks later.
    S.pickTick = now();
    S.pickWait = RAND_get() % 421 + 300;
    if (AI_state.playState != PLAYSTATE_IN_PLAY || inShootout() || quietClass())
        return;
    int s;
    do
        s = sequenceSounds[RAND_get() % 13];
    while (s == S.lastSeq || s == S.prevSeq);
    S.prevSeq = S.lastSeq;
    S.lastSeq = s;
    const int volume = effectVolume(s);
    const int pan = (int)(RAND_get() % 181) - 90;
    int count = 1;
    if (s == 36 || s == 37 || s == 39 || s == 43 || s == 45 || s == 48 || s == 49)
        count = (int)(RAND_get() & 3) + 1;
    // Sounds 48 and 49 were given 1..4 above, so they repeat 5..8 times.
    if (s == 48 || s == 49)
        count += 4;
    S.seqSound = s;
    S.seqPan = pan;
    S.seqVolume = volume;
    S.seqCount = count;
}

bool inRain()
{
    const GameOptions *g = OPTIONS_getCurrent();
    return g && OPTIONS_getMatchWeather(g) == 1;
}

void thunder()
{
    if (S.thunderWait == 0)
        S.thunderWait = RAND_get() % 4801 + 600;
    if (now() < S.thunderTick + S.thunderWait)
        return;
    S.thunderTick = now();
    S.thunderWait = RAND_get() % 3601 + 3600;
    const int sound = RAND_get() % 100 < 50 ? 50 : 51;
    const int pan = (int)(RAND_get() % 41) - 20;
    const int volume = effectVolume(sound);
    // The rain is tested after the timer and the draws, so the thunder clock runs in dry matches
    // too, without a sound or a remark.
    if (!inRain())
        return;
    AIAUD_hooks()->positionalSfx(0, sound, pan, volume);
    AIAUD_addTimer(AIAUD_thunderRemark, 180);
}

void immediateLevel(int level)
{
    // Level, target and applied value are set together with a zero step, so AIAUD_stepCrowd has
    // nothing left to move or send until a rule picks a new target.
    S.crowdTarget = S.crowdLevel = fixed(level);
    S.crowdApplied = (uint16_t)level;
    S.crowdStep = 0;
    AIAUD_hooks()->crowdLevel(level);
}

} // namespace

int AIAUD_periodPhase(int periodIndex)
{
    static const int table[8] = {0, 0, 1, 1, 2, 0, 0, 0};
    return periodIndex >= 0 && periodIndex < 8 ? table[periodIndex] : 0;
}

void AIAUD_enterPhase(int p)
{
    if (p < 0 || p > 3)
        return;
    S.crowdPhase = p;
    phases[p].enter();
}

void AIAUD_clearShouts()
{
    S.shoutTick = 0;
    S.shoutWait = 0;
    S.shoutRearm = 0;
    S.seqCount = 0;
}

void AIAUD_rampCrowd(int level, int ticks)
{
    AIAUD_rampCrowdFixed(fixed(level), ticks);
}

void AIAUD_rampCrowdFixed(int32_t v, int ticks)
{
    // Rules ask for the same target every frame; returning here keeps the first step, as
    // recomputing it from the shrinking distance would slow the ramp down. From 50 to 80 in 120
    // ticks at 2 ticks a frame, the step is 0.5, reached in 60 frames.
    if (S.crowdTarget == v)
        return;
    S.crowdTarget = v;
    S.crowdStep = ticks > 0 ? (int32_t)((int64_t)AI_getTicksThisFrame() * (v - S.crowdLevel) / ticks) : v - S.crowdLevel;
}

void AIAUD_stepCrowd()
{
    if ((S.crowdLevel >> 16) == (S.crowdTarget >> 16)) {
        S.crowdLevel = S.crowdTarget;
    } else {
        S.crowdLevel += S.crowdStep;
        // Stops an overshoot in either direction at the target.
        if ((S.crowdStep >= 0 && S.crowdLevel > S.crowdTarget) || (S.crowdStep < 0 && S.crowdLevel < S.crowdTarget))
            S.crowdLevel = S.crowdTarget;
    }
    const int level = S.crowdLevel >> 16;
    if (level != S.crowdApplied) {
        S.crowdApplied = (uint16_t)level;
        AIAUD_hooks()->crowdLevel(level);
        if (AIAUD_getSoundMix() != 1)
            AUDCRD_setLoopVolume(level / 2 + 30);
    }
}

void AIAUD_positionTarget(int p, int32_t *level, int *ramp)
{
    const PitchGeometry &g = PITCH_geometry;
    int32_t x = BALL_state.pos.x, z = BALL_state.pos.z;
    if (x < 0)
        x = -x;
    if (z < 0)
        z = -z;
    // Bytes 0 and 1 are the levels at the halfway line and goal line in mid-pitch, 2 and 3 the
    // same at the touchline. With 20, 60, 30, 70 and the ball halfway along both axes, lo is 40,
    // hi 50 and the result 45 + 5 = 50; a player in his own half cuts it to 12.5.
    const uint8_t *t = AIAUD_tuning() + TUNING_CROWD_LEVELS;
    const int32_t lo = along(t[0], t[1], z, g.halfLength);
    const int32_t hi = along(t[2], t[3], z, g.halfLength);
    // a = lo + |x| * (hi - lo) / half width + 5 (16.16, rounded half up).
    int64_t a = lo;
    if (g.halfWidth > 0)
        a += ((int64_t)x * (hi - lo) * 2 / g.halfWidth + 1) >> 1;
    a += fixed(5);
    if (a > fixed(100))
        a = fixed(100);
    if (AIAUD_isPlayer(p) && AIAUD_inOwnHalf(p))
        a >>= 2;
    *level = a > fixed(9) ? (int32_t)a : fixed(10);
    if (!AIAUD_isPlayer(p) || AIAUD_isKeeper(p))
        *ramp = 300;
    else if (AIAUD_inOwnHalf(p))
        *ramp = 240;
    else if (AIAUD_inOwnZone(p))
        *ramp = 120;
    else
        *ramp = AIAUD_inPenaltyArea(p) ? 30 : 60;
}

void AIAUD_updateAmbience()
{
    // The ball's peak.
    const int32_t m = AIAUD_ballHeight();
    if ((uint32_t)m > (uint32_t)S.ballPeak)
        S.ballPeak = m;
    // The phase.
    const int ps = AI_state.playState;
    // The phase changes before the level rule runs, so the new phase's rule already applies in
    // this frame.
    if (phase() == AIAUD_PHASE_PREPLAY && (ps == PLAYSTATE_IN_PLAY || ps == PLAYSTATE_SHOOTOUT_TAKEN))
        AIAUD_enterPhase(AIAUD_PHASE_OPEN);
    else if ((phase() == AIAUD_PHASE_OPEN || phase() == AIAUD_PHASE_SHOOTOUT) && (ps == 16 || ps == 17))
        AIAUD_enterPhase(AIAUD_PHASE_FINAL);
    const Phase &ph = phases[phase()];
    ph.levelRule();
    AIAUD_stepCrowd();
    if (ph.chants)
        ph.chants();
    shouts();
    sequence();
    thunder();
}

void AIAUD_goalCrowd(int, int dramatic)
{
    const bool own = AI_state.ownGoalPlayer >= 0;
    immediateLevel(own ? 90 : 100);
    AIAUD_hooks()->crowdEventFade(120);
    if (!AIAUD_hasTables())
        return;
    AIAUD_crowdReaction(dramatic ? 1 : own ? 2 : 0);
}

void AIAUD_saveCrowd()
{
    immediateLevel(inShootout() || NARR_getPrevState() == 4 ? 100 : 80);
}

void AIAUD_missCrowd()
{
    immediateLevel(70);
}

void AIAUD_queueGoalChant(int concedingSide)
{
    S.chantState = 3;
    // The chant goes to the side that did not concede.
    S.chantSide = concedingSide != 1 ? 1 : 0;
}

int AIAUD_thunderRemark()
{
    const uint32_t i = AI_clock.periodIndex;
    int32_t z = BALL_state.pos.z;
    if (z < 0)
        z = -z;
    // The random draw comes last, so it is taken only when every other condition holds.
    if (i >= 1 && i <= 3 && z <= 800 && now() - S.lastLineTick >= 180 && AI_clock.periodLength != 0 &&
        AI_state.playState == PLAYSTATE_IN_PLAY && RAND_get() % 100 >= 50)
        AIAUD_requestLine(7, 0);
    // Nonzero frees the timer, so the remark gets one chance per thunderclap, spoken or not.
    return 1;
}
