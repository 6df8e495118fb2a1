// Set-piece practice: the attempts, their cursor, their end and their score.
#include "match/rules/practice.h"

#include <cstdlib>
#include <cstring>

#include "cmn/math.h"
#include "data/teamsheet.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/aicmd.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/control.h"
#include "match/player/playeract.h"
#include "match/player/setpiece.h"
#include "match/player/stamina.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/fouls.h"
#include "match/rules/refstate.h"
#include "match/rules/restart.h"
#include "match/rules/rules.h"
#include "match/rules/setplay.h"
#include "match/rules/tactics.h"
#include "match/rules/team.h"
#include "match/stats.h"
#include "shell/event.h"

// Runs set-piece attempts one after another, handing control between the referee states and the
// play events. PRACTICE_start builds the teams, PRACTICE_placeAttempt puts the ball on its spot
// and opens the attempt, and PRACTICE_onPeriodStart chooses between aiming and an immediate
// restart. During play PRACTICE_frame and PRACTICE_onPlayEvent settle the result, which the score
// state turns into a point before the reset state places the next attempt. The attemptOver flag
// divides the attempts: while it is set, the frame checks and the period start do nothing.
PracticeState PRACTICE_state;

// Indexed by team, number of outfield players and line. Each row's three lines must add up to its
// index, because setupTeam takes the player count from the same number: row 7 of team 0 is 2 + 2 +
// 3.
const uint8_t PRACTICE_formations[2][11][3] = {
    {{0, 0, 0}, {0, 0, 1}, {0, 2, 0}, {0, 1, 2}, {0, 2, 2}, {0, 3, 2},
     {2, 2, 2}, {2, 2, 3}, {2, 3, 3}, {3, 3, 3}, {4, 3, 3}},
    {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 2, 0}, {2, 2, 0}, {2, 2, 1},
     {3, 2, 1}, {3, 3, 1}, {4, 3, 1}, {4, 3, 2}, {5, 3, 2}},
};

namespace {

PracticeState &P = PRACTICE_state;
RulesBlock &R = RULES_block;

constexpr int32_t PENALTY_TAKER_BACK = 144;
constexpr int32_t BOX_DEPTH = 864, BOX_HALF_WIDTH = 1056;
constexpr int32_t FREE_KICK_DEEP = 32, EDGE = 16, THROW_IN_EDGE = 48;
constexpr int SCORE_WAIT = 60;
constexpr int CONFIRM_BUTTONS[] = {6, 7, 8, 9};

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }
int clampInt(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
int32_t halfWidth() { return PITCH_geometry.halfWidth; }
int32_t halfLength() { return PITCH_geometry.halfLength; }

// Gives the pitch origin when the index is no player or his actor has no position.
WorldPos posOf(int p)
{
    const WorldPos *at = validPlayer(p) ? ACTOR_getPosition(AI_players[p].actor) : nullptr;
    return at ? *at : WorldPos{0, 0, 0};
}

WorldPos cursor() { return WorldPos{AI_state.restartCursor[0], AI_state.restartCursor[1], AI_state.restartCursor[2]}; }
void setCursor(const WorldPos &c)
{
    AI_state.restartCursor[0] = c.x;
    AI_state.restartCursor[1] = c.y;
    AI_state.restartCursor[2] = c.z;
}

// The team's sheet and formation for so many outfield players and a keeper.
void setupTeam(int team, int outfield, int keeper)
{
    // The clamp keeps the index inside the eleven rows of the formation table.
    outfield = clampInt(outfield, 0, 10);
    keeper = keeper ? 1 : 0;
    AITeam &t = AI_teams[team];
    t.playerCount = outfield + keeper;
    // Every tactic set gets the same lines, so changing the set in use does not change how many
    // play in each line.
    for (TacticSet &set : t.sheet.sets) {
        set.goalkeepers = (uint8_t)keeper;
        for (int line = 0; line < 3; line++) {
            const int players = PRACTICE_formations[team][outfield][line];
            // The row lookup numbers lines from 1, the table from 0.
            const int row = TACTICS_findLineRow(line + 1, players);
            set.lines[line] = (uint8_t)players;
            // A line nobody plays in keeps the smallest row of the line.
            set.rows[line] = (uint8_t)(row >= 0 ? row : TACTICS_lineRows[line] - 1);
        }
        TACTICS_resolveBlocks(&set);
    }
    TACTICS_applyTactics(team);
}

// Both teams at the practice play state; with the warp request they are
// warped to their places when the play state gets there.
void resetTeams(int warp)
{
    const int state = PRACTICE_playStateOf(P.type);
    // Marks left by an earlier wall are dropped before the teams are set up again.
    if (P.type == PRACTICE_FREE_KICKS)
        for (AIPlayer &p : AI_players)
            p.flags &= ~PLAYERFLAG_WALL;
    // The request goes in before the play state is set, so it is already there when that state
    // acts on it.
    if (warp)
        P.warpRequest |= 1;
    AI_state.restartTeam = 0;
    AI_setPlayState(state, 0);
}

// The first occupied outfield slot; with no outfield player the team's slot 0 is used, which may
// be the keeper. The result is AI_NONE if that slot is empty too.
int firstOutfieldPlayer(int team)
{
    const AITeam &t = AI_teams[team];
    for (int k = 0; k < AI_TEAM_PLAYERS && k < t.playerCount; k++) {
        const int p = t.slots[k];
        if (validPlayer(p) && AI_players[p].dbId && AI_players[p].isOutfield)
            return p;
    }
    return validPlayer(t.slots[0]) ? t.slots[0] : AI_NONE;
}

// The cursor at the start of an attempt's aim.
void resetCursor()
{
    WorldPos c = cursor();
    const int32_t hw = halfWidth(), hl = halfLength();
    // The first attempt starts from a default for its type. Later ones snap a corner to the side
    // the cursor is on, with x of 0 going to the positive side, and start the others at P.spot.
    if (P.firstAttempt) {
        if (P.type == PRACTICE_CORNERS)
            c = WorldPos{hw, 0, hl};
        else if (P.type == PRACTICE_THROW_INS)
            c = WorldPos{hw, 0, 0};
        else
            c = WorldPos{0, 0, PITCH_geometry.length / 4};
    } else if (P.type == PRACTICE_CORNERS) {
        c.x = c.x < 0 ? -hw : hw;
    } else {
        c = P.spot;
    }
    setCursor(c);
}

void assignTaker()
{
    const int taker = firstOutfieldPlayer(AI_state.restartTeam & 1);
    if (!validPlayer(taker))
        return;
    const WorldPos ball = BALL_state.pos;
    // The taker faces from the ball towards x 0 on the goal line at the positive z end. When no
    // taker can be found the earlier one stays.
    SETPIECE_assignTaker(taker, MATH_atan2(0 - ball.x, halfLength() - ball.z), 1);
    AI_state.restartTaker = taker;
}

// Either penalty area with its lines: the lines belong to the area they
// bound, so a point drawn on one is inside it.
bool inEitherBox(const WorldPos &c) { return PITCH_inTeamPenaltyArea(0, &c) || PITCH_inTeamPenaltyArea(1, &c); }

// A computer's cursor: drawn again until it lies outside both penalty areas,
// clear of their lines.
WorldPos drawCursor()
{
    const uint32_t width = (uint32_t)PITCH_geometry.width, half = (uint32_t)halfLength();
    WorldPos c{0, 0, 0};
    // The cap on tries ensures the loop ends even if the boxes cover every draw; the last point is
    // then used as it is.
    for (int tries = 0; tries < 1000; tries++) {
        // Each try takes two numbers from the match generator, x first. The fallback divisor of 1
        // avoids a division by zero on an unset pitch.
        c.x = halfWidth() - (int32_t)(RNG_next() % (width ? width : 1));
        // Only z from 0 up is drawn, so the cursor stays in the half being attacked.
        c.z = (int32_t)(RNG_next() % (half ? half : 1));
        if (!inEitherBox(c))
            break;
    }
    return c;
}

void postResult()
{
    int32_t w[OUTWORDS] = {};
    w[OUTWORD_TEAM] = AI_state.restartTeam;
    EVENT_post(EVENT_PRACTICE_RESULT, w, (int)sizeof w);
}

// An attempt that failed while it ran.
void failAttempt()
{
    P.result = PRACTICE_DEFENCE_WON;
    if (AI_clock.clockFlags & CLOCKFLAG_STOPPED)
        SETPLAY_stop();
    P.attemptOver = 1;
    R.flowState = FLOWSTATE_PRACTICE_GOAL;
    RULES_setRefereeState(REFSTATE_STOP);
    RULES_setRefereeState(REFSTATE_WHISTLE_PAUSE);
}

void scoreAttempt()
{
    const int team = PRACTICE_pointTo(P.type, P.result);
    // A result that is worth nothing gives -1 and leaves both scores alone.
    if (team >= 0)
        STATS_match.score[team]++;
}

// True for the goalkeeper of either team.
int keeperHolding()
{
    const int holder = BALL_getHolder();
    return validPlayer(holder) && !AI_players[holder].isOutfield;
}

} // namespace

int PRACTICE_playStateOf(int type)
{
    // Indexed by practice type, so the order here must follow the type values.
    static const int states[PRACTICE_TYPES] = {PLAYSTATE_CORNER_KICK, PLAYSTATE_FREE_KICK, PLAYSTATE_KICK_OFF,
                                               PLAYSTATE_PENALTY_KICK, PLAYSTATE_THROW_IN};
    return type >= 0 && type < PRACTICE_TYPES ? states[type] : PLAYSTATE_KICK_OFF;
}

// Penalties always give a point, to team 1 for anything but a team 0 goal. Kick-offs reward only
// goals. In the other types team 1 scores by defending, and its own goals give no point.
int PRACTICE_pointTo(int type, int result)
{
    switch (type) {
    case PRACTICE_KICK_OFFS:
        return result == PRACTICE_GOAL_TEAM0 ? 0 : result == PRACTICE_GOAL_TEAM1 ? 1 : -1;
    case PRACTICE_PENALTIES:
        return result == PRACTICE_GOAL_TEAM0 ? 0 : 1;
    default:
        return result == PRACTICE_GOAL_TEAM0 ? 0 : result == PRACTICE_DEFENCE_WON ? 1 : -1;
    }
}

void PRACTICE_start(int type, int, int outfield0, int keeper0, int outfield1, int keeper1)
{
    std::memset(&P, 0, sizeof P);
    // Has to be set before AI_startPeriod, so that the period opened here does not start an
    // attempt.
    P.attemptOver = 1;
    P.firstAttempt = 1;
    P.type = type >= 0 && type < PRACTICE_TYPES ? type : PRACTICE_CORNERS;
    STATS_match.score[0] = STATS_match.score[1] = 0;
    AI_setupPeriods(PERIODS_PRACTICE);
    AI_startPeriod();
    setupTeam(0, outfield0, keeper0);
    setupTeam(1, outfield1, keeper1);
    // The teams have just been rebuilt, so each controller slot that holds a player has its
    // selection queued again.
    for (int slot = 0; slot < CONTROL_SLOTS; slot++) {
        const int player = CONTROL_getSlotPlayer(slot);
        if (!validPlayer(player))
            continue;
        const int32_t select[4] = {slot, teamOf(player), 0, 0};
        AICMD_addCommand(CMD_CONTROLLER_SELECT, select, (int)sizeof select);
    }
    AI_setPlayState(PLAYSTATE_STOPPED, 0);
    // 1 when team 0 has no human, 2 when both teams have one, 0 when only team 0 does.
    P.humanSide = AI_teams[0].humanControllers == 0 ? 1 : AI_teams[1].humanControllers ? 2 : 0;
}

void PRACTICE_placeAttempt()
{
    SETPIECE_clearTaker();
    const PitchGeometry &g = PITCH_geometry;
    WorldPos spot{0, 0, 0};
    switch (P.type) {
    case PRACTICE_CORNERS:
        spot = WorldPos{g.halfWidth, 0, g.halfLength};
        break;
    case PRACTICE_KICK_OFFS:
        spot = g.centreSpot;
        break;
    case PRACTICE_PENALTIES: {
        // Either entry may be the one at the positive end, so the sign of z decides.
        spot = g.penaltySpot[0].z > 0 ? g.penaltySpot[0] : g.penaltySpot[1];
        const uint16_t id = AI_teams[0].sheet.kickers[3];
        // An id of 0 means no chosen penalty taker, and the search is skipped.
        for (int k = 0; k < AI_TEAM_PLAYERS && id; k++) {
            const int p = AI_teams[0].slots[k];
            if (validPlayer(p) && AI_players[p].dbId == (int32_t)id) {
                // The taker stands 144 behind the ball on the side away from the goal: a spot at z
                // 1000 puts him at 856.
                const WorldPos at{spot.x, 0, spot.z - PENALTY_TAKER_BACK};
                ACTOR_place(AI_players[p].actor, 0, &at);
                AI_state.penaltyTaker = p;
            }
        }
        break;
    }
    case PRACTICE_THROW_INS:
        spot = WorldPos{g.halfWidth, 0, g.length / 4};
        break;
    default:
        spot = WorldPos{0, 0, g.length / 4};
        break;
    }
    spot.y = 0;
    // The attempt's spot, the cursor, the restart spot and the ball itself must all agree before
    // the teams are reset around them.
    P.spot = spot;
    setCursor(spot);
    BALL_state.restartSpot = spot;
    BALL_place(&spot, 0);
    resetTeams(1);
    AI_clock.matchSeconds = 0;
    AI_clock.periodSeconds = 0;
    // Cleared before the event is posted, since PRACTICE_onPeriodStart returns at once while it is
    // set.
    P.attemptOver = 0;
    EVENT_post(EVENT_PERIOD_START);
}

// Makes the cursor the place of the restart, as if the ball had gone out or a foul had happened
// there. Kick-offs and penalties keep the spot from PRACTICE_placeAttempt.
void PRACTICE_setRestartPoint()
{
    WorldPos c = cursor();
    const int32_t hl = halfLength();
    switch (P.type) {
    case PRACTICE_CORNERS:
        c.z = hl;
        // One unit past the goal line, so the ball counts as having left there.
        BALL_state.outPoint = WorldPos{c.x, c.y, hl + 1};
        P.spot = WorldPos{c.x, c.y, hl};
        setCursor(c);
        break;
    case PRACTICE_FREE_KICKS:
        BALL_state.outPoint = WorldPos{c.x, c.y, c.z + 1};
        // The restart takes its place from the foul, so the foul is moved to the cursor as well.
        RULES_foul.position = c;
        P.spot = c;
        break;
    case PRACTICE_THROW_INS:
        BALL_state.outPoint = WorldPos{c.x, c.y, c.z + 1};
        P.spot = c;
        break;
    default:
        break;
    }
}

void PRACTICE_aimCursor(int32_t *c, int aim)
{
    if (!c)
        return;
    const int32_t hw = halfWidth(), hl = halfLength();
    bool left = false, right = false;
    if (aim >= 0) {
        // Headings run 1024 to a turn. Adding a quarter and folding the upper half gives 0 for aim
        // 768, which is left, 512 for aim 256, which is right, and 256 for aim 0, which is
        // neither. A negative aim means no push.
        int f = (aim + 256) & 1023;
        if (f > 512)
            f = 1024 - f;
        left = f < 128;
        right = f > 384;
    }
    switch (P.type) {
    case PRACTICE_CORNERS:
    case PRACTICE_THROW_INS:
        // The cursor only jumps between the two touchlines. Without a push it keeps its side, and
        // an x of 0 goes to the left.
        c[0] = (left || (!right && c[0] < 1)) ? -hw : hw;
        if (P.type == PRACTICE_CORNERS)
            c[2] = hl;
        else
            c[2] = clampInt(c[2], 0, hl - THROW_IN_EDGE);
        break;
    case PRACTICE_FREE_KICKS: {
        c[2] = clampInt(c[2], 0, hl - EDGE);
        const int32_t line = hl - BOX_DEPTH;
        // With a half length of 3000 the box line is at 2136. A cursor at z 2200 is more than 32
        // past it and is moved out beside the box, so x -500 becomes -1056; at z 2150 it is drawn
        // back to 2136 instead.
        if (c[2] > line + FREE_KICK_DEEP) {
            const int32_t ax = clampInt(std::abs(c[0]), BOX_HALF_WIDTH, hw - EDGE);
            c[0] = c[0] < 0 ? -ax : ax;
        } else if (c[2] > line && std::abs(c[0]) <= BOX_HALF_WIDTH) {
            c[2] = line;
        }
        // Covers the paths that did not limit x already, keeping the cursor 16 inside the
        // touchlines.
        c[0] = clampInt(c[0], -(hw - EDGE), hw - EDGE);
        break;
    }
    default:
        break;
    }
}

void PRACTICE_frame()
{
    // Nothing is judged between attempts or while the clock is held, as it is during scoring.
    if (P.attemptOver || (AI_clock.clockFlags & CLOCKFLAG_HELD))
        return;
    const int holder = BALL_getHolder();
    switch (P.type) {
    case PRACTICE_CORNERS:
        // The attack has failed once the ball comes back below a sixth of the pitch length from
        // halfway.
        if (BALL_state.pos.z < PITCH_geometry.length / 6) {
            P.result = PRACTICE_DEFENCE_WON;
            RULES_checkOutOfPlay();
        } else if (keeperHolding()) {
            P.attemptOver = 1;
            P.result = PRACTICE_DEFENCE_WON;
            postResult();
        }
        break;
    case PRACTICE_FREE_KICKS: {
        const int32_t z = BALL_state.pos.z;
        // Fails the attempt when the ball crosses halfway into the half team 0 defends; its side
        // decides which sign of z that is.
        if ((AI_teams[0].side & 1) == 0 ? z < 0 : z > 0)
            failAttempt();
        break;
    }
    case PRACTICE_PENALTIES:
        if (BALL_state.path.goalTick < 0)
            failAttempt();
        break;
    case PRACTICE_THROW_INS:
        // One touch is enough only if it makes a team 1 player the holder.
        if (validPlayer(holder) && teamOf(holder) == 1)
            failAttempt();
        break;
    default:
        break;
    }
}

// The payload is read only for a tackle and for a goal with neither an own-goal player nor a
// scorer recorded.
void PRACTICE_onPlayEvent(int id, const int32_t *w)
{
    switch (id) {
    case EVENT_OUT_GOAL_KICK:
    case EVENT_OUT_GOAL_KICK_EDGE:
    case EVENT_OUT_CORNER:
    case EVENT_OUT_THROW_IN:
    case EVENT_BALL_TOUCHED:
    case EVENT_FOUL_GIVEN:
        // A missed penalty has its own result. Otherwise the defence wins only if team 0 took the
        // restart and the type is not a kick-off.
        P.result = P.type == PRACTICE_PENALTIES                                    ? PRACTICE_PENALTY_MISSED
                   : P.type == PRACTICE_KICK_OFFS || AI_state.restartTeam != 0 ? PRACTICE_NO_POINT
                                                                                 : PRACTICE_DEFENCE_WON;
        postResult();
        break;
    case EVENT_GOAL: {
        int team;
        // An own goal is looked for first and credited to the other team; the event's own team
        // word is the last resort.
        if (validPlayer(AI_state.ownGoalPlayer))
            team = teamOf(AI_state.ownGoalPlayer) ^ 1;
        else
            team = validPlayer(AI_state.goalScorer) ? teamOf(AI_state.goalScorer) : (w[OUTWORD_SCORING_TEAM] & 1);
        P.result = team == 0 ? PRACTICE_GOAL_TEAM0 : PRACTICE_GOAL_TEAM1;
        P.attemptOver = 1;
        // Remembered until the score state, which posts the celebration.
        P.celebrationPending = 1;
        AI_setPlayState(PLAYSTATE_STOPPED, AI_state.restartTeam);
        RULES_setStoppageFlags();
        R.flowState = FLOWSTATE_PRACTICE_GOAL;
        RULES_setRefereeState(REFSTATE_WHISTLE_PAUSE);
        break;
    }
    case EVENT_TACKLE_CONTACT:
        RULES_judgeTackle(w);
        break;
    case EVENT_BALL_CROSSED_LINE:
        P.result = PRACTICE_DEFENCE_WON;
        RULES_checkOutOfPlay();
        break;
    default:
        break;
    }
}

void PRACTICE_onPeriodStart()
{
    // The period that the practice's own start opens places nothing: the
    // first attempt is placed right after it.
    if (P.attemptOver)
        return;
    PRACTICE_setRestartPoint();
    AI_state.restartTeam = 0;
    AI_state.pendingRestart = PRACTICE_playStateOf(P.type);
    if (P.type == PRACTICE_CORNERS && (AI_clock.clockFlags & CLOCKFLAG_STOPPED))
        SETPLAY_stop();
    // Kick-offs and penalties have fixed spots, so they skip the aiming state.
    const bool aimed = P.type == PRACTICE_CORNERS || P.type == PRACTICE_FREE_KICKS || P.type == PRACTICE_THROW_INS;
    RULES_setRefereeState(aimed ? REFSTATE_PRACTICE_RESTART : REFSTATE_SETUP_RESTART);
}

void RULES_refPracticeRestart(int)
{
    if (P.type == PRACTICE_KICK_OFFS || P.type == PRACTICE_PENALTIES) {
        R.stateHandler = nullptr;
        return;
    }
    // Setup runs once per entry; later calls only move the cursor and wait for a confirmation.
    if (R.subStep == 0) {
        AI_state.playState = AI_state.pendingRestart;
        AI_state.flags |= MATCHFLAG_RESTART_SETUP;
        assignTaker();
        resetCursor();
        EVENT_post(EVENT_PRACTICE_RESTART);
        R.subStep = 1;
        R.stateTimer = 0;
    }
    // A change of controllers can leave the taker with the wrong player, so he is chosen again
    // before his slot is read.
    if (AI_state.flags & MATCHFLAG_CONTROLLERS_CHANGED)
        assignTaker();
    const int taker = AI_state.setPieceKicker;
    const int slot = validPlayer(taker) ? AI_players[taker].controller : -1;
    bool confirmed = false;
    int aim = -1;
    WorldPos c = cursor();
    if (slot >= 0) {
        PLAYER_setAction(taker, ACTION_HOLD, 0, 1, ATTRIB_getHoldTicks(taker), 0);
        const WorldPos at = posOf(taker), ball = BALL_state.pos;
        ACTOR_warp(AI_players[taker].actor, &at, &ball);
        for (int b : CONFIRM_BUTTONS)
            confirmed = confirmed || CONTROL_getButton(slot, b);
        int heading = 0;
        if (CONTROL_getHeldAim(slot, &heading))
            aim = heading;
    } else {
        // Without a controller the spot is drawn and confirmed in the same call, so a computer's
        // restart never waits here.
        c = drawCursor();
        confirmed = true;
    }
    int32_t point[3] = {c.x, c.y, c.z};
    // Drawn points pass through the same limits: for a corner only the sign of the drawn x
    // survives, and it picks the side.
    PRACTICE_aimCursor(point, aim);
    setCursor(WorldPos{point[0], point[1], point[2]});
    if (!confirmed)
        return;
    // Reads the cursor back, so it must follow setCursor.
    PRACTICE_setRestartPoint();
    SETPIECE_clearTaker();
    RULES_setRefereeState(REFSTATE_SETUP_RESTART);
}

void RULES_refPracticeScore(int)
{
    // The sub-step guard makes the point count once, although this handler is called again until
    // the wait is over.
    if (R.subStep == 0) {
        if (P.celebrationPending)
            EVENT_post(EVENT_GOAL_CELEBRATION);
        scoreAttempt();
        AI_clock.clockFlags |= CLOCKFLAG_HELD;
        AI_setPlayState(PLAYSTATE_STOPPED, 0);
        R.subStep = 1;
        R.stateTimer = 0;
        return;
    }
    // The timer was set to 0 on the first pass, so the result stays up until it reaches 60.
    if (R.stateTimer < SCORE_WAIT)
        return;
    P.celebrationPending = 0;
    R.stateHandler = nullptr;
    EVENT_post(EVENT_PERIOD_WHISTLE);
}

void RULES_refPracticeReset(int)
{
    R.stateHandler = nullptr;
    // The next attempt: everybody stays where he is, standing.
    P.firstAttempt = 0;
    const int state = PRACTICE_playStateOf(P.type);
    AI_setPlayState(state, 0);
    for (int i = 0; i < AI_PLAYERS; i++) {
        // Empty player entries have a dbId of 0 and are left alone.
        if (!AI_players[i].dbId)
            continue;
        // The position is copied first, because the reset that follows places the player from it.
        const WorldPos at = posOf(i);
        PLAYER_placeAndReset(i, &at, state, 0);
        PLAYER_setAction(i, ACTION_FORMATION, 0, 1, 0, 0);
    }
    // Counts the points of both teams, so a successful defence is included.
    P.goalCount = STATS_match.score[0] + STATS_match.score[1];
    // Comes last, since it clears attemptOver and opens the next attempt.
    PRACTICE_placeAttempt();
}
