// The knockout screens ("cmpknock", "ccknock", "u22knock", "touknock", their
// final views and the crossover views "toucross"/"toufcros"): the knockout
// stage of the running competition as a tree, one column a round and one
// bracket a tie, with the legs' scores, the user's teams coloured and the
// champion once the competition is won. Like the standings they are hubs of
// competition play.
#pragma once

#include <cstdint>

struct FEObject;
struct FEScreen;
struct FETreeBracket;

enum {
    KNOCK_BOX_SIMULATED = -885,
    KNOCK_BOX_GROUP = 4, // the marked bracket of the world-cup bracket phase
    KNOCK_PLACEHOLDER = 1998,
};

void FESCR_knock_register();
intptr_t FESCR_knock_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
// Fills one half of a bracket (the first, or the second with second set)
// with the team's text, the three leg scores, the user flag and the team
// id; the user flag.
int FESCR_knock_setTeam(FEObject *tree, FETreeBracket *bracket, int team, const int32_t *scores, int second);
// Scrolls the tree so that the bracket at column, row is in view, centred
// vertically, offsets never below 0.
void FESCR_knock_refreshTree(FEObject *tree, int columns, int rows, int column, int row);
void FESCR_knock_showQualifiers(FEScreen *screen);
void FESCR_knock_placeQualifierLabels(FEScreen *screen);
void FESCR_knock_forward(FEScreen *screen);
int FESCR_knock_onSaved();

// A tie's legs read for its bracket: the teams of the first and second
// half, each half's goals per leg (-1 unplayed) and the leg count.
struct KnockTie {
    int teamA, teamB;
    int32_t scoresA[3], scoresB[3];
    int legs;
};
struct ZDTM_SCHEDULE;
// legs fixtures in leg order; type the competition type.
KnockTie FESCR_knock_readTie(const ZDTM_SCHEDULE *const *legs, int count, int type);

// The rounds of a tree of size code 0-6 and each round's ties (room for 7).
int FESCR_knock_treeRounds(int code, int *ties);

// Module state for the tests.
int FESCR_knock_isWaiting();
void FESCR_knock_getFirst(int *column, int *row);
void FESCR_knock_getExtent(int *columns, int *rows);
int FESCR_knock_getQualifierColumn();
