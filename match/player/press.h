// Closing down and marking: the presser keeps a distance from the ball
// holder that shrinks as the holder advances, stands between him and the
// own goal and, in a team without humans, tackles when the moment is good;
// a marker runs to the marking point of the opponent given to him. The
// handlers are declared with the action table (match/player/playeract.h).
#pragma once

#include <cstdint>

// How good a moment this is for the presser to tackle the holder (0 up to
// about 300), the presser distance from the ball given.
int PRESS_closeScore(int presser, int holder, int32_t distance);
// The keep-off distance of a press: C (the cover distance) less how far the
// holder has come since the reference distance, at least 144 and at most C.
int32_t PRESS_keepOffDistance(int32_t cover, int32_t holderToGoal, int32_t reference);
// The keep-off distance of a presser now, against the present ball holder
// (0 without one).
int32_t PRESS_currentKeepOff(int presser);
// The first-approach flag of a presser: set when his press starts, clear
// once he has dropped back out of the ring inside the keep-off distance.
int PRESS_firstApproach(int presser);
