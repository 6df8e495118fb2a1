// Set-piece practice: one kind of restart (corners, free kicks, kick-offs,
// penalties or throw-ins) taken attempt after attempt against a reduced
// side. Team 0 attacks, team 1 defends; every attempt is placed, aimed with
// the set-piece cursor, taken and scored as a point for one side. The rules
// run in their practice mode; the referee stays off the pitch.
#pragma once

#include <cstdint>

#include "match/geom.h"

enum {
    PRACTICE_CORNERS = 0,
    PRACTICE_FREE_KICKS = 1,
    PRACTICE_KICK_OFFS = 2,
    PRACTICE_PENALTIES = 3,
    PRACTICE_THROW_INS = 4,
    PRACTICE_TYPES = 5,
};

// Result codes of an attempt.
enum {
    PRACTICE_NO_POINT = 0,
    PRACTICE_GOAL_TEAM0 = 1,
    PRACTICE_GOAL_TEAM1 = 2,
    PRACTICE_PENALTY_MISSED = 3,
    PRACTICE_DEFENCE_WON = 5,
};

struct PracticeState {
    int32_t type;               // PRACTICE_*
    int32_t goalCount;          // both scores after the last attempt
    int32_t result;             // the attempt just ended, PRACTICE_NO_POINT...
    int32_t humanSide;          // 1 team 0 has no human, else 2 team 1 has one, else 0
    int32_t attemptOver;        // from an attempt's end until the next is placed
    int32_t firstAttempt;       // until the first attempt has been scored
    WorldPos spot;              // the ball's place for the attempt
    int32_t celebrationPending; // a goal not yet shown by the score state
    uint32_t warpRequest;       // bit 0: warp everybody at the next practice play state
};
extern PracticeState PRACTICE_state;

// Players in defence, midfield and attack for 0..10 outfield players, team
// 0 (attack) and team 1 (defence).
extern const uint8_t PRACTICE_formations[2][11][3];

// The play state an attempt of the type is taken from (corner 2, free kick
// 5, kick-off 0, penalty 4, throw-in 1).
int PRACTICE_playStateOf(int type);

// Starts a practice of the type with that many outfield players and a
// keeper (flag 0 or 1) for each team; the second value is not read. The
// caller places the first attempt with PRACTICE_placeAttempt.
void PRACTICE_start(int type, int unused, int outfield0, int keeper0, int outfield1, int keeper1);
// Places the next attempt: the ball, both teams (warped at the practice
// play state), the clocks, and the period start that sets it going.
void PRACTICE_placeAttempt();
// The cursor (the set-piece cursor in MatchState) into the restart data.
void PRACTICE_setRestartPoint();
// Keeps a cursor point (x, y, z) where an attempt of the practice type may
// be taken; aim is the held aim heading, or -1 when none is held.
void PRACTICE_aimCursor(int32_t *cursor, int aim);
// The practice step (rules' step in practice mode).
void PRACTICE_frame();
// The team that gets the point for a result code in a practice of the type,
// -1 none.
int PRACTICE_pointTo(int type, int result);
// The rules' play events in practice mode (payload words copied).
void PRACTICE_onPlayEvent(int id, const int32_t *words);
// The period start in practice mode: the restart point, the pending
// restart and the referee state that sets the attempt up.
void PRACTICE_onPeriodStart();

// Referee states 9 (the attempt's restart is aimed), 10 (its score) and 11
// (the next attempt is prepared).
void RULES_refPracticeRestart(int ticks);
void RULES_refPracticeScore(int ticks);
void RULES_refPracticeReset(int ticks);
