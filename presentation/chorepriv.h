// The director's shared internals (chore.cpp, choreseq.cpp, chorerep.cpp).
#pragma once

#include "presentation/chore.h"

#include <cstdint>

namespace chore {

constexpr Fixed ONE = 1 << 16;

extern ChoreState *S;

// The entry of the chore being run (a spare one when it has gone).
ChoreEntry &E();
// Runs the handler of entry index as the current chore; false when the
// chore ended (its entry is then removed).
bool runEntry(int index);
// New serials for the list as it stands (after the state was cleared).
void resetSerials();
// Sets every entry waiting for the value to that phase and runs it.
void wake(int value);

inline bool has(uint32_t f) { return (S->flags & f) != 0; }
inline void set(uint32_t f) { S->flags |= f; }
inline void clear(uint32_t f) { S->flags &= ~f; }

// The match as the director sees it.
bool practice();
bool shootout();
int modeClass();
int playState();
bool periodOver();
bool celebration();
int ticks();
int currentView();
void selectView(int view, int force);
void userView();
void crowdReaction(int level);
void releaseHeldScene();
// The presentation flag of the match (a sequence is being presented).
void setPresentation(bool on);
int randomAutoReplay();

// The captions (the caption sequencer): queue, process, flush, and the
// director's events that feed them.
void queueCaption(int kind, int object);
void processCaptions();
void flushCaptions();
int runCaptions();
void substitutionOff(int player);
void substitutionOn(int player);
void startKeeperRecords();
void updateKeeperRecords();

// Sequences.
void restartSequence();
void periodReset();
void titleDecision();
void stoppagePresentation();
void periodEnd();
void endSequence();
int runCutscene();
int runStoppage();
int runPenaltyHold();
int runPeriodEnd();
int runDemoCameras();
void demoCycle();
int runAutoSkip();

// The automatic replay.
int runReplay();
void indexReplayData(const uint8_t *data, size_t bytes);
// 1 when the replay data given last was accepted.
int CHORE_replayDataUsable();
void purgeReplayData();

} // namespace chore
