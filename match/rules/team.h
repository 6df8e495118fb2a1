// Team records and team-wide operations: the life of the 22 player records
// and the two team records (start-up, match start, team-sheet binding,
// period start), the assistance levels and the attacking style, the team
// searches, human control transfer, marking links and the offside line.
// The per-step team decisions are the team frame (match/rules/teamframe.h).
//
// Players are indices 0..21 and teams 0 or 1; -1 is nobody. A team's
// players in slot order are AI_teams[t].slots[0..playerCount-1].
#pragma once

#include <cstdint>

#include "match/geom.h"
#include "match/rules/teamframe.h"

// The best distance a search starts from (and writes when nobody qualifies).
constexpr int32_t TEAM_FAR = 0x7fff8000;
// A search key that excludes nobody (0 excludes the goalkeeper).
constexpr int TEAM_NO_KEY = 255;

// Start-up: clears and links the 22 player records and creates an actor for
// each, team 0's first. 0 at the first actor that cannot be created (the
// later slots stay unlinked), else 1. Shut-down destroys the actors and
// commits the teams' sheet changes.
int TEAM_init();
void TEAM_purge();
// Fills the team at the match start for that many players on the pitch from
// its side's MatchTeam and team sheet.
void TEAM_startMatch(int team, int onPitch);
// Binds the line-up of the side's team sheet to the players, then resolves
// the tactic sets and loads the team's formation.
void TEAM_applyTeamSheet(int team);
// Binds the player in the slot to the squad member with that id. 0 when the
// slot is beyond the squad or the id is not in the squad (the slot is then
// left unbound and the fact printed), else 1.
int TEAM_bindSquadMember(int team, int playerId, int slot);
// Sets the player's position code and everything that follows from it
// (outfield flag, search key, line class, the code's copies).
void TEAM_setPosition(int player, int code);
// Resets the team at a period start and places its players. The play state
// is the one the period starts with.
void TEAM_startPeriod(int team, int side, int playState);
// The team's assistance level from the controllers and the difficulty.
void TEAM_setAiLevels(int team);
// Fixes the level (0 amateur, 1 professional, 2 world class) a computer
// side plays at whatever the controllers and the difficulty say, for tools
// that pit levels against each other; -1 gives the choice back. A side with
// a human on it keeps the usual rule.
void TEAM_fixComputerLevel(int team, int level);
// Recomputes the team's attacking style; the older name is kept.
void TEAM_updateStyle(int team);
inline void TEAM_updateMentality(int team) { TEAM_updateStyle(team); }
// The players' pass of the computer's replacement of injured players.
void TEAM_substituteInjured();

// Team-wide helpers.
int TEAM_findKeeper(int team);
int TEAM_findBySquadIndex(int team, int squadRow);
bool TEAM_isTeam0Goal(int32_t t);
void TEAM_holdAll(int team, int outfieldOnly, int except);
bool TEAM_anyRestartFlag(int team);
void TEAM_setRestartFlagAll(int team, int on);
inline void TEAM_clearPlayerFlag7(int team, int on) { TEAM_setRestartFlagAll(team, on); }
void TEAM_setActionAll(int team, int action, int exceptAction, int exceptKey);
void TEAM_playAnimAll(int team, int keeperAnim, int outfieldAnim);
void TEAM_warpToTargets(int team);
int TEAM_nextOutfield(int player);

// Searches over the team's players in slot order (see team.cpp): the first
// strictly nearest qualifying player, -1 when none. key excludes the player
// whose positionKey equals it (0 the goalkeeper; 255 or -1 nobody).
int TEAM_findNearestToPoint(const WorldPos *point, int team, int key, int32_t *distance);
int TEAM_findNearestByTarget(const WorldPos *point, int team, int key, int32_t *distance);
int TEAM_findNearestByTargetKeyed(const WorldPos *point, int team, int key);
int TEAM_findNearestToBall(int team, int key);
int TEAM_findNearestUncontrolled(const WorldPos *point, int team, int key);
int TEAM_findNearestFreeOutfield(const WorldPos *point, int team, int key);
// The nearest outfield player without a human controller, else the nearest
// without one at all. The last word is unused.
int TEAM_findNearestFree(const WorldPos *point, int team, int key, int flag = 0);
int TEAM_findNearestForSwitch(const WorldPos *point, int team, int ownKey, int skipKeeper);
int TEAM_findBestPlacedForBall(int team, int key);
int TEAM_findBestPlacedOrNearestFree(const WorldPos *point, int team, int key);
int TEAM_findNearestByDepth(int32_t depth, int team, int key);
int TEAM_findSecondLastByDepth(int32_t depth, int team, int key);
// Kind 0 and 1 the two corner takers, 2 the free-kick taker, 3 the
// penalty taker: the designated player when he is fit, else the last fit
// player in slot order; -1 when there is none.
int TEAM_findDesignatedTaker(int team, int kind);

// Human control.
int TEAM_takeHumanControl(int player);
void TEAM_moveHumanControl(int from, int to);
int TEAM_stealHumanControl(int player, int except, int setPieceFreeOnly);
void TEAM_assignSetPieceControllers(int team);

// Marking links.
void TEAM_linkMarker(int marker, int target);
void TEAM_unlinkMarked(int target);
void TEAM_clearMarkLinks(int team);
// The opponent the player marks (-1 none).
int TEAM_getMarkTarget(int player);

// The offside line for the team's attackers, a signed z: the opponents'
// last defender's z, or 0 when he stands in the half the team defends
// (result 1); with no last defender the team's own goal line (result 0).
int TEAM_getOffsideLine(int team, int32_t *line);
// The same, but while the team has a run player the ball's z counts when it
// lies deeper in the opponents' half than the line.
int TEAM_getOffsideLineWithBall(int team, int32_t *line);
// Ends the team's offside snapshot: bits 2 and 3 and every player's mark.
void TEAM_clearOffsideMarks(int team);

// Where a side's players come out: beside the halfway line.
WorldPos TEAM_entryPoint(int side);
