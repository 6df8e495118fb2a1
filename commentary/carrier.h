// Ball-carrier commentary: every step in which a player keeps the ball, the
// director hands him here. A defender beaten, the keeper rounded, a run down
// the wing, a goalkeeper or an injured player carrying the ball upfield and
// a long attacking run are remarked on, and the carrier's name is called.
#pragma once

// A holder who has kept the ball for more than 60 ticks, every frame.
void AIAUD_onBallCarrier(int player);
// The opponent of a team nearest to the ball among those within near x 16
// units of it or goal-side of it (heading to the ball within cone degrees
// of the line from the team's own goal to the ball); -1 none.
int AIAUD_findGoalSide(int team, int excluded, int near, int cone);
