// The match narrative tracker: the story of the match for the commentary
// and the presentation (the story state and situation, who has the ball and
// for how long, the last kick, the wall) and two merit counters for every
// squad member, from which the player of the match and other name calls are
// picked.
#pragma once

#include <cstdint>

constexpr int NARR_SQUAD = 22;
// The words of a squad member's merit entry.
enum { NARR_COUNTER_A = 0, NARR_COUNTER_B = 1, NARR_WALL_MARK = 2 };

struct NarrState {
    int32_t story, prevStory; // 0 open play after a change of possession, 1 aerial challenge,
                              // 5 throw-in, 8 goal kick, 9 keeper distributing, 11 gained after 10
    int32_t situation;        // 0 none, 1 and 2 ball path marks A and B, 3 a save, 4 a block in the own third
    int32_t possessor, prevPossessor, lastPossessor; // players, -1 none
    int32_t lastKicker, lastKickKind;
    uint32_t groundTicks;     // ticks the loose ball has spent at height 7 or below
    uint32_t possessionTicks; // ticks the counted holder has held the ball without a break
    int32_t countedHolder;
    int32_t stepHolder, prevStepHolder; // the holder of this step and of the one before
    int32_t shotFlag;
    int32_t wallRecorded;     // a wall has been marked since the last kick
    int32_t merit[2][NARR_SQUAD][3];
};
extern NarrState NARR_state;

void NARR_frame();
// Subscribes the tracker's listeners to the game event bus (part of the
// match listeners).
void NARR_subscribe();
void NARR_reset();
// The story state and the one before it (0 open play after a change of
// possession; the commentary sets others); setting returns the previous.
int NARR_getState();
int NARR_getPrevState();
int NARR_setState(int state);
// The player who has held the ball without a break, -1 none, and for how
// many ticks.
int NARR_getHolder();
uint32_t NARR_getPossessionTicks();
// The commentary's credits and tests: points to a counter (0 A, 1 B) of a
// player, a won challenge, a shot or save, a chance on goal, a wall member;
// the shot flag.
void NARR_addPoints(int points, int counter, int player);
void NARR_scoreChallenge(int loser, int winner, int32_t distance);
void NARR_scoreShot(int kind, int shooter, int other, int outcome);
int NARR_isChanceOnGoal(int attacker, int32_t distance, int other);
int NARR_isInWall(int player);
void NARR_setShotFlag(int player);
// The goal credit: an own goal (keeper and scorer team-mates) takes 30
// from the scorer's counter A; another goal adds to it by the story, the
// ball's situation and the scorer's distance from goal.
void NARR_creditGoal(int keeper, int scorer, int32_t distance);
// A word of a squad member's merit entry (team 0..1, squad slot 0..21).
int32_t NARR_getPoints(int team, int slot, int word);
// The squad member who played with the most of counter A, of counter B
// (outfield players on the pitch), of both: team and squad slot out, left
// as they are when nobody has 0 or more.
void NARR_getTopPlayer(int *team, int *slot);
void NARR_getTopOutfieldPlayer(int *team, int *slot);
void NARR_getBestPlayer(int *team, int *slot);
// 0 or 1 the leading team, 2 level (in a shoot-out by its goals).
int NARR_whoLeads();
int NARR_isLateSecondHalf();
int NARR_isLatePeriod();
