// The loose-ball race: while nobody holds the ball, which player of each
// team goes for it and whether the opponents get there first. Once per ball
// flight, and again whenever the match's re-check frame (MatchState
// raceNotBefore) is passed, the scan walks the ball's predicted path, finds
// the outfield players who can be at each path point in time, decides
// whether one team clearly wins the ball or whether it is contested, and
// writes one row per team: the chaser, the AI frame at which he meets the
// ball, a signed value and the ball's kick counter at the time. The race
// moves nobody.
//
// Row values: the chaser's lead over the opposing team in a contest (+lead
// for the leading team, -lead for the other), 1600 / -1600 for a clear
// winner and the beaten team, or, once the winner's best candidate is
// scored, that candidate's lead. Players are indices 0..21, -1 none.
#pragma once

#include <cstdint>

#include "match/geom.h"

// Runs the scan and fills the rows. 1 when it decided the rows or the path
// goes out of play, 0 when nobody can reach the ball on the computed path
// (then nothing is written).
int BALLRACE_update();
// Both rows become {none, -1, 0}; the stamps stay (match start, every new
// flight).
void BALLRACE_reset();
// A team's row: its chaser (-1 none), the AI frame at which he meets the
// ball (-1 when the row has no chaser), his signed value and the kick
// counter when the row was written.
int BALLRACE_getChaser(int team);
int32_t BALLRACE_getArrival(int team);
int32_t BALLRACE_getValue(int team);
uint32_t BALLRACE_getStamp(int team);
// Writes the row of the player's team, stamped with the current flight.
void BALLRACE_setChaser(int player, int32_t arrival, int32_t value);
// The team whose row meets the ball first (a row without an arrival loses);
// -1 when neither has one or both arrive together.
int BALLRACE_getWinningTeam();
// The other row's arrival minus this row's; 180 when only this row has
// one, -180 when this row has none.
int32_t BALLRACE_getLead(int team);

// One player who can reach one point of the path: the scan's scratch
// record, also what BALLRACE_scoreCandidate weighs.
struct RaceCandidate {
    int32_t player;
    int32_t arrival;   // AI frame at which the ball is at the point
    WorldPos point;    // the ball there (y its height)
    uint32_t flags;    // the path sample's flags
    int32_t heading;   // from the player to the point
    int32_t margin;    // how far he could sprint in the time, less his distance
    int32_t distance;  // his exact distance to the point
    int32_t zero;
    int32_t vel[3];    // the ball's velocity there, 16.16 per tick
    int32_t lead;      // over the opposing team
    int32_t opponent;  // the opposing player the lead is taken against
};

// The terms of a candidate's score (tools and tests read them).
struct RaceScoreTerms {
    int32_t time;        // sooner is better
    int32_t towardGoal;  // running toward the goal he attacks
    int32_t pace;        // a ball neither dead nor flying past
    int32_t room;        // away from the lines
    int32_t close;       // he is on the point already
    int32_t lowBall;
    int32_t comfort;     // a long lead and a short way
    int32_t lead;
    int32_t leadAgainst; // the lead where he does not run into the opponent's way
    int32_t margin;
    int32_t oneTwo;      // the one-two's wall player or runner
};

// The candidate's score for being his team's chaser, or -1 when his team
// should let the ball run out of play (the terms are then left as zeros).
// Terms may be null.
int32_t BALLRACE_scoreCandidate(const RaceCandidate *c, RaceScoreTerms *terms = nullptr);

// How the last scan ended.
enum {
    BALLRACE_NONE = 0,      // nobody can reach the ball: nothing written
    BALLRACE_OUT = 1,       // nobody reaches it before it goes out: re-check in 20
    BALLRACE_CONTESTED = 2, // both teams meet it together
    BALLRACE_CLEAR = 3,     // one team gets there first
    BALLRACE_LET_RUN = 4,   // the winner lets it run out: rows empty, re-check in 120
};
// Called at the end of every scan with its result and how it ended (tools).
typedef void (*BallRaceTracer)(int result, int mode);
void BALLRACE_setTracer(BallRaceTracer tracer);
