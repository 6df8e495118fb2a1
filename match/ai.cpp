/*
 * Advances the match by one step: the length goes from AI_tick to AI_runScheduler, which may cut
 * it at a requested instant, and on to AI_frame. Requested instants sit in a list of time
 * differences, and what a cut leaves over waits in carry for the next call. AI_frame gathers
 * lengths until a whole tick is complete and only then runs the match modules in a fixed order.
 * AI_initScheduler has to link the table before the first AI_scheduleTick, since zeroed entries
 * form no usable free list.
 */
#include "match/ai.h"

#include "cmn/config.h"
#include "commentary/aiaud.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/aicmd.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/player/ballrace.h"
#include "match/rules/choreo.h"
#include "match/player/control.h"
#include "match/player/cpuai.h"
#include "match/rules/cutscene.h"
#include "match/rules/linesman.h"
#include "match/rules/narr.h"
#include "match/records.h"
#include "match/rules/restart.h"
#include "match/rules/rules.h"
#include "match/player/setpiece.h"
#include "match/rules/setplay.h"
#include "match/spacectl.h"
#include "match/stats.h"
#include "match/rules/team.h"
#include "match/player/wallpass.h"
#include "shell/options.h"

#include <bit>

namespace {

constexpr int32_t ONE = 1 << 16;
// Holder speed below which possession counts as slow: 1.6 units a tick.
constexpr int32_t SLOW_HOLDER_SPEED = 104857;
// Indicator kind of the holder's team-mates and its life in frames.
constexpr int INDICATOR_TEAMMATE_CELL = 14;
constexpr int INDICATOR_TEAMMATE_FRAMES = 90;

// The active and the free list share one table and link by index, with -1 as the end; the free
// list uses next alone. Instants 0.75 and 2.75 ticks away are held as deltas 0.75 and 2.0, so
// passing time changes only the head.
struct TickTimer {
    int32_t delta; // 16.16 ticks from the previous entry (the first: from now)
    int32_t prev;
    int32_t next;
};

TickTimer timers[AI_SCHEDULER_ENTRIES];
int activeHead = -1;
int freeHead = 0;
int activeCount = 0;
int32_t carry = 0;

int spaceRotation = 0;
// Set while space control is off, so the first update after it resumes rebuilds all three maps and
// none survives from before the pause.
bool fullRebuild = true;
int tickRateBase = 0;

int defaultHookA() { return 2; }
int defaultHookB() { return 0; }
int (*hookA)() = defaultHookA;
int (*hookB)() = defaultHookB;

int32_t roundUpToTick(int32_t v)
{
    return (int32_t)(((int64_t)v + ONE - 1) & ~(int64_t)(ONE - 1));
}

// d must be the current freeHead, and the call must come before timers[d].next is overwritten, as
// that link still leads to the rest of the free list.
void takeFree(int d)
{
    freeHead = timers[d].next;
}

// Space control is kept only in these play states.
bool spaceControlRuns(int playState)
{
    return (playState >= PLAYSTATE_KICK_OFF && playState <= PLAYSTATE_SHOOTOUT_KICK) ||
           playState == PLAYSTATE_STOPPED || playState == PLAYSTATE_IN_PLAY || playState == PLAYSTATE_BOOKING ||
           playState == PLAYSTATE_OFFSIDE;
}

// Unless a full rebuild is due, one of the three maps is refreshed per call, so each comes round
// every third call: a count of 7 rebuilds map 1.
void updateSpaceControl()
{
    if (!spaceControlRuns(AI_state.playState)) {
        fullRebuild = true;
        return;
    }
    spaceRotation++;
    if (fullRebuild) {
        fullRebuild = false;
        AI_rebuildSpaceMap(0);
        AI_rebuildSpaceMap(1);
        AI_rebuildSpaceMap(2);
    } else {
        AI_rebuildSpaceMap(spaceRotation % 3);
    }
    // Every team-mate of the holder gets a fresh indicator of his cell.
    int holder = BALL_getHolder();
    if (holder >= 0 && holder < AI_PLAYERS) {
        int team = AI_players[holder].team;
        for (int i = 0; i < AI_PLAYERS; i++) {
            if (i == holder || AI_players[i].team != team)
                continue;
            // Without this cancel, each call would add another 90-frame entry for the same player
            // and crowd the shared indicator table.
            AI_cancelIndicator(i, INDICATOR_TEAMMATE_CELL);
            AI_postIndicator(i, INDICATOR_TEAMMATE_CELL, INDICATOR_TEAMMATE_FRAMES,
                             std::bit_cast<int32_t>((float)(uint8_t)AI_players[i].allCellIndex));
        }
    }
    // One-two plans exist only in open play; the attack lanes decay there.
    if (AI_state.playState != PLAYSTATE_IN_PLAY) {
        WALLPASS_reset();
    } else {
        for (AITeam &t : AI_teams) {
            // The value moves 2 towards 0 per call and snaps to 0 once within 1 of it, so 5
            // becomes 3 and then 0 without swinging past.
            if (t.attackLane > 1)
                t.attackLane -= 2;
            else if (t.attackLane < -1)
                t.attackLane += 2;
            if (t.attackLane >= -1 && t.attackLane <= 1)
                t.attackLane = 0;
        }
    }
}

// Both teams decide before the players of either are updated, so neither decision sees the other
// team's player steps of this frame.
void teamDecisions(int first)
{
    int second = first ^ 1;
    TEAM_decide(first);
    TEAM_decide(second);
    if (AI_state.playState == PLAYSTATE_IN_PLAY)
        AI_updateCrossRuns();
    TEAM_updatePlayers(first);
    TEAM_updatePlayers(second);
}

int possessionTeam(int holder)
{
    if (holder >= 0 && holder < AI_PLAYERS)
        return AI_players[holder].team;
    if (AI_state.passReceiver >= 0 && AI_state.passReceiver < AI_PLAYERS)
        return AI_players[AI_state.passReceiver].team;
    return 2;
}

} // namespace

void AI_initScheduler()
{
    for (int i = 0; i < AI_SCHEDULER_ENTRIES; i++) {
        timers[i].delta = 0;
        timers[i].prev = -1;
        timers[i].next = i + 1 < AI_SCHEDULER_ENTRIES ? i + 1 : -1;
    }
    activeHead = -1;
    freeHead = 0;
    activeCount = 0;
    carry = 0;
}

// Sums the deltas back into times from now. The result is the number of active entries, even when
// max stopped the writing sooner.
int AI_schedulerEntries(int32_t *out, int max)
{
    int n = 0;
    int32_t at = 0;
    for (int m = activeHead; m >= 0 && n < max; m = timers[m].next) {
        at += timers[m].delta;
        if (out)
            out[n] = at;
        n++;
    }
    return activeCount;
}

int32_t AI_getCarry()
{
    return carry;
}

// Walks the list, taking each delta off the remaining distance, until the wanted instant equals an
// entry, falls before one or lies past the last. Only the head can hold a fraction, because it
// alone is measured from now.
int AI_scheduleTick(int n)
{
    // The upper limit keeps n * ONE inside 32 bits.
    if (activeCount >= AI_SCHEDULER_ENTRIES || n < 1 || n > 0x7FFF || freeHead < 0)
        return 0;
    int32_t h = n * ONE;
    int d = freeHead;
    if (activeHead < 0) {
        takeFree(d);
        // The part of the current tick already run is taken off: with tickFraction at 0.25, a
        // request for 2 ticks is stored as 1.75 and so ends on a tick boundary.
        timers[d].delta = h - AI_clock.tickFraction;
        timers[d].prev = timers[d].next = -1;
        activeHead = d;
        activeCount++;
        return 1;
    }
    int m = activeHead;
    int32_t t = roundUpToTick(timers[m].delta);
    for (;;) {
        if (t == h)
            return 1; // that boundary exists already
        if (t > h) {
            // An entry put before a fractional head takes over its fraction. With the head at 2.75
            // and a request for 1 tick, the new delta is 1 - 1 + 0.75 = 0.75 and the old head
            // drops to 2.0, so its instant stays at 2.75.
            int32_t dd = h;
            int32_t f = timers[m].delta & (ONE - 1);
            if (m == activeHead && f != 0)
                dd = h - ONE + f;
            takeFree(d);
            timers[m].delta -= dd;
            timers[d].delta = dd;
            timers[d].prev = timers[m].prev;
            timers[d].next = m;
            if (timers[m].prev >= 0)
                timers[timers[m].prev].next = d;
            else
                activeHead = d;
            timers[m].prev = d;
            activeCount++;
            return 1;
        }
        h -= t;
        if (timers[m].next < 0) {
            takeFree(d);
            timers[d].delta = h;
            timers[d].prev = m;
            timers[d].next = -1;
            timers[m].next = d;
            activeCount++;
            return 1;
        }
        m = timers[m].next;
        t = timers[m].delta;
    }
}

// Runs at most one frame per call. If the head falls due within the step, the frame ends exactly
// there: a head at 0.75 and a step of 2 give a frame of 0.75 and a carry of 1.25. The cap applies
// to step and carry together.
void AI_runScheduler(int32_t a, int32_t fullLength, int32_t cap)
{
    a += carry;
    carry = 0;
    if (a > cap)
        a = cap;
    if (activeHead >= 0 && timers[activeHead].delta <= a) {
        int head = activeHead;
        int32_t delta = timers[head].delta;
        carry = a - delta;
        activeHead = timers[head].next;
        if (activeHead >= 0)
            timers[activeHead].prev = -1;
        timers[head].delta = 0;
        timers[head].prev = -1;
        timers[head].next = freeHead;
        freeHead = head;
        activeCount--;
        // The entry is already back in the free list and the carry is set, so an AI_scheduleTick
        // made during the frame finds the list consistent.
        AI_frame(delta, fullLength);
        return;
    }
    if (activeHead >= 0)
        timers[activeHead].delta -= a;
    if (a != 0)
        AI_frame(a, fullLength);
}

void AI_tick(int32_t length, int32_t fullLength)
{
    int32_t whole = length & ~0xFF;
    if ((AI_state.flags & MATCHFLAG_FROZEN) || (AI_clock.clockFlags & CLOCKFLAG_PERIOD_OVER) || whole <= 0) {
        // Nothing is simulated, but queued commands still apply.
        AICMD_addCommand(CMD_END_FRAME, nullptr, 0);
        return;
    }
    // Indicator lifetimes therefore count simulated calls, not ticks.
    AI_ageIndicators();
    AI_runScheduler(whole, fullLength, AI_STEP_CAP);
}

// Commands and the breakaway cue are handled even when the step is too short to finish a tick.
// Everything after the tick accounting waits for a whole tick and may have to cover several at
// once.
void AI_frame(int32_t a, int32_t fullLength)
{
    // 1-2: the command batch, then the breakaway cue.
    AICMD_addCommand(CMD_END_FRAME, nullptr, 0);
    AI_updateBreakawayCam();

    // 3-4: tick accounting.
    AI_clock.tickFraction += a;
    AI_clock.clockTickFraction += fullLength;
    if (AI_clock.tickFraction < ONE)
        return;
    AI_clock.ticksThisFrame = AI_clock.tickFraction >> 16;
    AI_clock.tickFraction &= ONE - 1;
    AI_clock.clockTicksThisFrame = AI_clock.clockTickFraction >> 16;
    AI_clock.clockTickFraction &= ONE - 1;
    int ticks = AI_clock.ticksThisFrame;
    AI_clock.frameCount += (uint32_t)ticks;
    AI_clock.mentalityTicks += (uint32_t)ticks;

    // 5: animation.
    bool cutScene = CUTSCENE_getState() == CUTSCENE_STATE_PLAYING;
    if (cutScene)
        CUTSCENE_advance(a);
    else
        ACTOR_advanceAll(a);

    // 6: countdowns: the computer ball carrier's decision countdown and the
    // restart taker's protection, each stopping at 0. (Energy and stamina
    // are updated at the end of each player's own frame.)
    CpuCarrierState *carrier = CPUAI_getCarrierState();
    carrier->decisionCountdown = carrier->decisionCountdown > ticks ? carrier->decisionCountdown - ticks : 0;
    // The count is unsigned, so it is compared first; a plain subtraction could wrap to a huge
    // value.
    AI_clock.restartCountdown =
        AI_clock.restartCountdown > (uint32_t)ticks ? AI_clock.restartCountdown - (uint32_t)ticks : 0;

    // 7-8: frame start, human control, the aim cursor, the cut-scene sequencer.
    AI_state.teamOrderFlag ^= 1;
    AI_state.frameTargetPlayer = AI_NONE;
    CONTROL_clearPowering();
    CONTROL_update();
    SETPIECE_updateCursor();
    CUTSCENE_update();

    // 9: the ball, with player-ball contact.
    if (CUTSCENE_getState() == CUTSCENE_STATE_PLAYING) {
        CUTSCENE_stepBall();
    } else {
        for (int team = 0; team < 2; team++)
            for (int i = 0; i < AI_PLAYERS; i++)
                if (AI_players[i].team == team)
                    ACTOR_clearPoseCache(AI_players[i].actor);
        BALL_update();
    }

    // 10: rules and officials.
    RULES_frame();
    LINESMAN_frame();
    SETPLAY_update();
    CHOREO_update();

    // 11: team attitude every 30 ticks, alternating teams.
    if (AI_clock.mentalityTicks > 30) {
        AI_clock.mentalityTicks = 0;
        AI_state.mentalityTeam ^= 1;
        TEAM_updateMentality(AI_state.mentalityTeam);
    }

    // 12: possession timers.
    int holder = BALL_getHolder();
    if (AI_state.playState == PLAYSTATE_IN_PLAY && holder >= 0 && holder < AI_PLAYERS) {
        const AIPlayer &p = AI_players[holder];
        // A holder without isOutfield set adds to these timers only when his team has no
        // designatedKeeper.
        if (p.isOutfield || !AI_teams[p.team & 1].designatedKeeper) {
            if (ACTOR_getSpeed(p.actor) < SLOW_HOLDER_SPEED)
                AI_state.slowHolderTicks += (uint32_t)ticks;
            else
                AI_state.slowHolderTicks = 0;
            AI_state.possessionTicks += (uint32_t)ticks;
        }
    }

    // 13-14: restart positioning, the loose-ball race.
    RESTART_positionTeams(AI_state.playState, 0);
    if (holder < 0 && AI_state.raceNotBefore < AI_clock.frameCount && AI_state.playState == PLAYSTATE_IN_PLAY)
        BALLRACE_update();

    // 15-17: space control, the holder's team-mates, one-two upkeep.
    updateSpaceControl();

    // 18: team decisions and player steps, alternating which team goes first.
    teamDecisions(AI_state.teamOrderFlag == 1 ? 0 : 1);

    // 19: substitutions of injured players.
    int modeClass = OPTIONS_getModeClass(OPTIONS_getCurrent());
    if (modeClass != 1 && modeClass != 3)
        TEAM_substituteInjured();

    // 20: controller reassignment.
    if (AI_state.flags & MATCHFLAG_CONTROLLERS_CHANGED) {
        TEAM_assignSetPieceControllers(0);
        TEAM_assignSetPieceControllers(1);
        RULES_clearSetPieceControllers();
        // A reset of 0 keeps stamina and player flags, which must outlast a change of controllers.
        AI_initSquadRecords(0, 0);
        AI_initSquadRecords(1, 0);
        TEAM_setAiLevels(0);
        TEAM_setAiLevels(1);
        AI_state.flags &= ~MATCHFLAG_CONTROLLERS_CHANGED;
    }

    // 21-22: last possession and territory.
    holder = BALL_getHolder();
    if (holder >= 0 && holder < AI_PLAYERS)
        AI_state.lastPossessionTeam = AI_players[holder].team;
    int32_t bx = 0, by = 0, bz = 0;
    BALL_getPosition(&bx, &by, &bz);
    STATS_addTerritoryTime(ticks, possessionTeam(holder), bz);
    STATS_updateTerritory(ticks);

    // 23: narrative and commentary.
    NARR_frame();
    AIAUD_update();

    // 24: what the cameras follow.
    if (AI_state.playState == PLAYSTATE_IN_PLAY) {
        // Between heights 48 and 160 the focus stays on the holder only if it was already on him,
        // which prevents flicker. A ball rising from 40 to 100 keeps its holder in focus; a player
        // who gains it at 100 waits until it drops to 48.
        if (holder < 0 || holder >= AI_PLAYERS)
            AI_state.cameraFocus = CAMERA_FOCUS_BALL;
        else if (by <= 48)
            AI_state.cameraFocus = holder;
        else if (by > 160)
            AI_state.cameraFocus = CAMERA_FOCUS_BALL;
        else if (AI_state.cameraFocus != holder)
            AI_state.cameraFocus = CAMERA_FOCUS_BALL;
    }
}

int32_t AI_getTickFraction()
{
    return AI_clock.tickFraction;
}

int32_t AI_getTicksThisFrame()
{
    return AI_clock.ticksThisFrame;
}

uint32_t AI_getFrameCount()
{
    return AI_clock.frameCount;
}

void AI_initTickRate()
{
    tickRateBase = CONFIG_getint("GAME_SPEED");
}

// A speed option outside 0 to 3 leaves the base rate unadjusted.
int AI_getTickRate()
{
    static const int adjust[4] = {-5, 0, 5, 10};
    int speed = OPTIONS_getGameSpeed(OPTIONS_getCurrent());
    return tickRateBase + (speed >= 0 && speed < 4 ? adjust[speed] : 0);
}

void AI_setDefaultCallbacks(int (*a)(), int (*b)())
{
    if (a)
        hookA = a;
    if (b)
        hookB = b;
    (void)hookA;
    (void)hookB;
}

int AI_getSpaceRotation()
{
    return spaceRotation;
}

void AI_resetSpaceRotation()
{
    spaceRotation = 0;
    fullRebuild = true;
}
