// Kick and possession analysis: a kick is recorded and either remarked on
// at once or judged a few ticks later by the director's deferred step, once
// the ball's predicted path is known; a change of holder is told apart as a
// completed pass or an interception, passes are counted into runs of
// switches of play, and long balls, crosses into the box and goalkeepers'
// kicks are recognised. The narrative tracker hears of each.
#pragma once

#include <cstdint>

// A kick made (kind from the event's byte 8).
void AIAUD_onKick(int kicker, int kind);
// The deferred judgement of the last kick; always done.
int AIAUD_kickOutcome(uint32_t delay);
// A special trap by a player other than the kicker, in play.
void AIAUD_onTrap(int player);
// A new ball holder; 1 when something was said.
int AIAUD_onPossessionChange(int holder);
// The same-team case: a pass from passer to receiver; 1 when it spoke.
int AIAUD_onPass(int passer, int receiver);
// 1 when a team-mate of the kicker stood farther upfield in the direction
// of the kick (dx, dz from the kick's start).
int AIAUD_hadUpfieldTarget(int interceptor, int kicker, int32_t dx, int32_t dz);
// At every period start.
void AIAUD_resetAnalysis();
// The two sides' scores, the higher first.
void AIAUD_getScoresHighLow(int *high, int *low);
