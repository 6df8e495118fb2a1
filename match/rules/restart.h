// Restart positioning: both teams' formation reference points and targets
// kept up to date every step (the possession push in open play, squeezed
// shapes at throw-ins and corners, the attackers' corner spots, the lines
// round the penalty area), which team counts as in possession, the actions
// handed out when the play state changes, the defensive wall at a free kick
// and the taker's set-piece team-mates.
//
// Players and teams are indices, -1 none.
#pragma once

#include <cstdint>

#include "match/geom.h"

// The positioning state, cleared at every match start. It is match state:
// the state hash covers it.
struct RestartState {
    WorldPos refPoint[2];     // each team's formation reference point
    WorldPos focusPoint[2];   // the reference point before the possession push
    int32_t focusPlayer;      // the player the reference points follow
    int32_t possessionTeam;   // 0 or 1: the team in possession for positioning
    uint32_t possessionStamp; // frame at which possessionTeam last changed
    WorldPos lastRefPoint[2]; // reference points of the last full recomputation
    int32_t markTeam;         // possession team of the last marking refresh, -1 none
    uint32_t markStamp;       // its frame
    int32_t markFocus;        // its focus player
    WorldPos cornerSpotsA[4]; // the attackers' corner spots for the ball's quadrant
    WorldPos cornerSpotsB[4];
    int32_t cornerTakersA[4]; // the attackers sent to them
    int32_t cornerTakersB[4];
};
extern RestartState RESTART_state;

// The places round the penalty area for a penalty at the +z end (z negated
// at the -z end): set P for the team defending that goal, set Q for the
// team attacking it.
extern const WorldPos RESTART_penaltySetP[6];
extern const WorldPos RESTART_penaltySetQ[6];

// Match start: the state cleared, no marking refresh yet, the restart team
// in possession, no free engager.
void RESTART_reset();
// Every step with the current play state, and with force at a restart's
// set-up: reference points, possession and the formation targets; when
// nothing moved, the marking of the team without the ball is refreshed
// instead once 61 frames have passed or the focus player has changed.
void RESTART_updateTargets(int playState, int force);
inline void RESTART_positionTeams(int playState, int force) { RESTART_updateTargets(playState, force); }
// Sets both teams' reference points (and focus points and player) for a
// restart type (a play state; 9 in play).
void RESTART_updateFocus(int restartType);
// Decides the possession team for a restart type.
void RESTART_updatePossession(int restartType);
// The chaser of the team that wins the loose-ball race; -1 when there is no
// winner or a tie.
int RESTART_getRaceWinner();
// Who the ball belongs to now: its holder; out of play the restart taker
// when there is one; otherwise the loose-ball race winner. -1 for nobody.
int RESTART_getBallClaimant();
// The team that counts as in possession for positioning (0 or 1).
int RESTART_getPossessionTeam();
// The team's focus point (its reference point before the possession push).
const WorldPos *RESTART_getFocusPoint(int team);

// Phase roles: on every play-state change, for each team with players,
// every player gets the action of the new phase (takers, partner, keepers,
// the wall) and runs to his restart position.
void TEAM_assignPhaseRoles(int team, int playState);
// Each player runs to his position for the restart type (a play state);
// with keepDistance he also keeps clear of the restart spot.
void TEAM_moveToRestartPositions(int team, int restartType, int keepDistance);
// The defending team's wall at a free kick: up to four outfield players on
// a line 480 from the ball toward the near post, none beyond 2400.
void TEAM_formWall(int team);
// The restart team's three set-piece team-mates at a throw-in, corner, goal
// kick or free kick (none when the team has no ball player).
void TEAM_chooseSetPieceMates(int team);
void TEAM_clearSetPieceMates(int team);
inline void TEAM_clearSetPieceRoles(int team) { TEAM_clearSetPieceMates(team); }
// A player's class at a corner by his line-up position code: 1 defender,
// 2 midfielder, 3 any other.
int TEAM_classifyForCorner(int player);
