// The goalkeeper's saves: the catch, the dive, the save by reach, the parry
// of a ball passing between him and his goal, the pick-up at his feet and
// the rush at an attacker. Each runs to the start point its search planned,
// starts the save animation so that its contact frame meets the ball, tests
// the contact every step, settles the outcome and hands over to the hold,
// to the ball carrier or back to the guard.
#pragma once

#include "match/actor.h"
#include "cmn/math.h"

struct KeeperContact {
    int finished; // the save animation is past its contact window (or gone)
    int touched;  // it met the ball this step
    int abort;    // no save animation plays any more
};
// One step of contact detection for a playing save animation.
KeeperContact KEEPER_contactTest(int keeper, int anim);

struct KeeperAfterSave {
    int holding; // he has the ball in his hands
    int low;     // he has it low at his feet
    int abort;   // he does not have it
};
// The wait after a save animation; a keeper holding the ball is kept in
// front of his goal line.
KeeperAfterSave KEEPER_afterSave(int keeper);

// The ball leaves along the root step of his animation at 0.4 of its speed,
// kept within lo..hi (16.16); without a root step it stops dead.
void KEEPER_deflectBall(int keeper, Fixed lo, Fixed hi);
// 1 when a save whose start lies `start` ticks away (negative: overdue)
// can no longer be started in time.
int KEEPER_isLateStart(int start);

// A save counted in the statistics (ShotsOnTarget of the opponents, Saves
// of his team, EVENT_SHOT_SAVED): never in a shoot-out nor off a side wall;
// a catch only of a shot on target, a dive only out of his team's
// controlled possession; a rush counts the save alone.
enum KeeperSaveKind { KEEPER_SAVE_CATCH, KEEPER_SAVE_DIVE, KEEPER_SAVE_PARRY, KEEPER_SAVE_RUSH };
void KEEPER_countSave(int keeper, KeeperSaveKind kind);

// End callbacks of the dive and the rush: the animation that follows, the
// ones without the ball when he does not hold it.
int KEEPER_diveFollowUp(int playing, int next, ActorChooserOut *out);
int KEEPER_rushFollowUp(int playing, int next, ActorChooserOut *out);
