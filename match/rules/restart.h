// Restart positioning and walls.
#pragma once

void RESTART_positionTeams(int playState, int flag);
void RESTART_reset();
// Brings both teams' formation reference points up to date for a restart
// type (the formation's restart positions read them).
void RESTART_updateFocus(int restartType);
// The chaser of the team that wins the loose-ball race; -1 when there is no
// winner or a tie.
int RESTART_getRaceWinner();
// Who the ball belongs to now: its holder; out of play the restart taker
// when there is one; otherwise the loose-ball race winner. -1 for nobody.
int RESTART_getBallClaimant();
// The team that counts as in possession for positioning (0 or 1), -1 none.
int RESTART_getPossessionTeam();
