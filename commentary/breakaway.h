// The breakaway cue's state, kept with the commentary director: whether the
// breakaway camera is on, whether a run at goal was seen this frame, the
// slow-motion request of a controller button, and who has the breakaway.
// The match engine's cue (match/spacectl.h) decides when a breakaway starts
// and ends; human control and the cameras ask the state here.
#pragma once

#include <cstdint>

struct BreakawayState {
    int32_t on;     // the breakaway camera is on
    int32_t ahead;  // a breakaway toward goal was seen in this frame
    int32_t button; // slow motion asked for by a controller button
    int32_t team;   // team with the breakaway, -1 none
    int32_t player; // player with the breakaway, -1 none
    int32_t hold;   // frames the slow motion is still held
};

// The state itself, for the cue and human control to write.
BreakawayState *AIAUD_getBreakawayState();
// Team and player none, hold 0, every flag clear: at the match start.
void AIAUD_resetBreakaway();
// 1 while the breakaway camera is on.
int AIAUD_isBreakaway();
// 1 when the camera is on and either the camera controller's breakaway mode
// is 2 or a button asked for the view.
int AIAUD_isBreakawayView();
// 1 when a breakaway toward goal was seen this frame or the view shows.
int AIAUD_isBreakawayCue();
void AIAUD_setBreakaway();
void AIAUD_clearBreakaway();
// A controller button asks for (1) or drops (0) the breakaway view.
void AIAUD_setBreakawayButton(int on);
