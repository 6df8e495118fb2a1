// The full-time verdict and match summary: what the result means for the
// side the commentary speaks for (in a cup tie, against the qualifying
// places, in a league table), then a stage or table remark, the games left
// and one line that sums the match up from its story, the shots, the
// possession, the players on the pitch and the squads' ratings.
#pragma once

#include <cstdint>

struct MatchTeam;
struct GameOptions;

// What the verdicts and the match endings speak through: an option of the
// current game (0 without one), and a line request where a closing line
// (star) also says the last word.
int AIAUD_gameOption(int (*get)(const GameOptions *));
int AIAUD_sayClosing(int line, bool star);

// What the verdicts read, at the moment of the call.
struct AiaudVerdictTerms {
    int S, O;        // the focus side and the other
    int s, o;        // their scores
    int L;           // AIAUD_whichSideLeads: S, O or 2 level
    int R;           // the match result (the tie's in a second leg): S, O or 2
    int P;           // qualifying places, 99 none
    int nA, nB;      // S's table position now, 1-based, by the two orderings
    int T, t;        // teams in the table and a third of them
    bool lastGame;   // S's last game of the season
    const MatchTeam *team; // S's record
    int vS, rS, cS;  // S's squad ratings: the average of the first and third, the fourth, overall
    int vO, rO, cO;
};
void AIAUD_verdictTerms(AiaudVerdictTerms *terms);

// Requests at most one line (a closing one sets finalWordSaid); the
// request's result, 0 when no line was asked for.
int AIAUD_competitionVerdictA();
int AIAUD_competitionVerdictB();
// Clears the queues, queues the summary at level 1 and flushes; 1 when
// level 1 held a line, 0 when it ended early.
int AIAUD_matchSummary();
