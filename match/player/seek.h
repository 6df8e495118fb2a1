// Seeking and receiving the ball (ACTION_SEEK_BALL): a player plans where
// and when he meets a moving ball, chooses how he receives it (a prepared
// first-time kick, a fast trap with a turn or a slow trap) and runs a fixed
// sequence of steps so that the trap animation touches the ball on the
// meeting frame. Its handler, PLAYER_actSeekBall, is declared with the
// others in match/player/playeract.h; the plan is the player's SeekPlan
// (match/records.h).
#pragma once

#include <cstdint>

#include "match/geom.h"

// SeekPlan chooser.
enum {
    SEEK_CHOOSER_NONE = 0,
    SEEK_CHOOSER_FAST = 1,
    SEEK_CHOOSER_SLOW = 2,
};

// SeekPlan stepSet: which step functions run the plan.
enum {
    SEEK_STEPS_DEFAULT = 0,
    SEEK_STEPS_ONE_TOUCH = 1,
    SEEK_STEPS_SLOW_TRAP = 2,
};

// What a step function answers.
enum {
    SEEK_DONE = 0,   // go on to the next step in the same frame
    SEEK_STAY = 1,   // stay in this step
    SEEK_REPLAN = 2, // plan again (at most three times a frame)
    SEEK_GIVE_UP = 3,
};

enum {
    SEEK_STEP_GROUND_TRAP = 3,
    SEEK_STEP_WAIT_START = 5,
    SEEK_STEP_CONTEST = 9,
    SEEK_STEP_CONTACT = 14,
    SEEK_STEP_HUMAN = 17,
    SEEK_MAX_REPLANS = 3,
    SEEK_RACE_LOST = -1600, // the race row's value of a seeker who gave up
};

// 1 when the player holds the ball or is about to receive it: the race
// winner's seeker past planning, meeting it at most 20 high. On a team with
// human controllers (the one-two's wall player excepted) not while the
// meeting lies more than 100 frames ahead or the ball has flown fewer than
// 15 ticks.
int SEEK_isClaiming(int player);

// The first tick t from max(firstTick, step) to lastTick, in steps, at
// which the predicted ball is at most heightLimit high and the player can
// sprint to it (less 48 when the point lies more than 128 off his travel
// heading, plus extraReach). 1 when found, with the point and t; *ahead
// (when given) tells whether the point lies less than 57 off his travel.
// The search stops at the first sample out of play. Not found: 0, *tick -1.
int SEEK_findIntercept(int player, int32_t heightLimit, int lastTick, int firstTick, int step, int32_t extraReach,
                       WorldPos *point, int *tick, int *ahead);
// Fills the player's meeting point and frame: the race arrival when he is
// his team's chaser and it lies 15 or more frames ahead, else the first
// reachable point of the ball's path (which becomes his team's race row).
// 0 when the ball cannot be reached.
int SEEK_planMeeting(int player);
// The run speed, the trap chooser and the step functions of the plan.
void SEEK_chooseTrapStyle(int player);
// The heading in which the player wants to play the ball on: away from a
// near opponent, else toward the goal he attacks (a human's held aim; the
// one-two's wall player back to the runner). 1 when the point 128 along it
// lies on the pitch.
int SEEK_getPlayHeading(int player, int *heading);

// The trap choosers: the animation for the ball's travel heading, the
// contact heading and the meeting height.
int SEEK_chooseFastTrap(int player, int ballHeading, int contactHeading, int32_t height);
int SEEK_chooseSlowTrap(int player, int ballHeading, int contactHeading, int32_t height);
// Their tables on plain inputs: the play heading (when hasPlay), whether
// the ball's path ends near (out of play or by a line), the player running
// faster than 5.5, and the side bit used without a play heading.
int SEEK_pickFastTrap(int ballHeading, int contactHeading, int32_t height, int hasPlay, int playHeading, int nearEnd,
                      int fast);
int SEEK_pickSlowTrap(int contactHeading, int32_t height, int hasPlay, int playHeading, int randomSide);
// Two opposing seekers meet the ball: 1 when the first keeps it. The
// earlier meeting frame wins, then the higher grade 7, then the team that
// defends the half of the meeting point (side 1 for z >= 0).
int SEEK_winsContest(int32_t frame, int grade, int side, int32_t otherFrame, int otherGrade, int32_t meetZ);

// The step functions: the default steps 1..17, the first-time kick's and
// the slow trap's (which fall back on the default ones). SEEK_DONE etc.
int SEEK_runStep(int player, int step);
int SEEK_oneTouchStep(int player, int step);
int SEEK_slowTrapStep(int player, int step);

// Each step the seek runs, for tools that trace it (null: nothing).
typedef void (*SeekTracer)(int player, int step, int result);
void SEEK_setTracer(SeekTracer tracer);
