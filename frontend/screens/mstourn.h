// The tournament select: the built-in tournaments, the user's custom
// tournaments and the tournaments won by winning others.
#pragma once

// 1 while the game mode's tournament is locked (its reward entry is in
// state 1): it shows text 7630 and cannot be chosen.
int FESCR_mstourn_isLocked(int mode);
