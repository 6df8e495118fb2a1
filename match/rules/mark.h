// Marking assignment.
#pragma once

// The defender the last assignment kept back to engage the ball holder,
// -1 none.
int MARK_getFreeEngager();
