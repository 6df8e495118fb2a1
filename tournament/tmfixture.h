// Fixtures of a group: generated round by round from the pairing tables and
// dated by the competition calendar, or made from the group's schedule
// block; sorted by date, and the competition's fixture order.
#pragma once

#include <cstdint>

struct ZDTM_CUP;
struct ZDTM_COMP;
struct ZDTM_GROUP;

// The 496 pairs of the 32 slots: single round robin (0) or double (1).
// Pair i: first slot *a, second *b.
void TM_pairingPair(int table, int i, int *a, int *b);

// Generates the fixtures of group g of competition 0 from the pairing
// tables; the group's fixtureBase names its first fixture. Answers the
// fixtures made, or -1 (with TM_scriptError) when they do not fit.
int TM_buildRoundRobin(ZDTM_CUP *cup, int g);
// Makes the fixtures of group g from its schedule block. Answers the
// fixtures made, or -1 (with TM_scriptError) for a record naming a place past
// the group's teams or a group past the stage's, or fixtures past the room.
int TM_buildScheduledFixtures(ZDTM_COMP *comp, int g);
// Sorts a group's fixtures by date key, equal keys by sequence number.
void TM_sortGroupFixtures(ZDTM_COMP *comp, ZDTM_GROUP *group);
// Fills the competition's fixture order with the fixtures of every group
// (mode 2: the active groups only) in date order; answers the count. The
// context's progress callback runs every 500 comparisons.
int TM_buildFixtureOrder(ZDTM_COMP *comp, int mode);
void TM_setProgressCallback(ZDTM_CUP *cup, void (*callback)(ZDTM_CUP *cup));
// Clears every partner link of the competition, then links the group's
// fixtures to themselves and clears their user flag.
void TM_relinkGroupFixtures(ZDTM_COMP *comp, ZDTM_GROUP *group);
// Sets or clears the user flag of a fixture and of its partner.
void TM_setUserFixture(ZDTM_COMP *comp, int fixture, int flag);

// The calendar: advances the current date by the gap sequence of the
// competition's match days (fromSaved 0), or the saved date by gap days and
// stores it as both dates (fromSaved 1).
void TM_advanceDate(ZDTM_CUP *cup, int gap, int fromSaved);
// After a stage of type 32: the saved date becomes the current date moved
// on by its weekday number.
void TM_nextRoundDate(ZDTM_CUP *cup);
// Knock-out rounds: the saved date two weeks on.
void TM_advanceFortnight(ZDTM_CUP *cup);
