// The season select and what the tournament select shares with it: the
// leagues a season can be played in (the built-in ones and the user's
// custom leagues, sorted by name) and the custom cups behind the user's
// groups.
#pragma once

#include <cstdint>

enum {
    FESCR_SEASON_BUILTIN = 15, // built-in season leagues
    FESCR_SEASON_PLACES = 25,  // with the ten custom ones
    FESCR_SEASON_VALUE = 100,  // a panel entry's value: 100 + place
};

// The season leagues: every built-in league the database holds and every
// user group whose custom cup is a league, sorted by name into the front
// of out (FESCR_SEASON_PLACES words, the rest 0). Returns the count.
int FESCR_msseason_buildLeagues(uint32_t *out);

// The saved custom cup (1060 bytes) whose key is the group, null for none.
const uint8_t *FESCR_customCupOf(uint32_t group);
// A saved custom cup's format word (0 groups then knockout, 1 knockout, 2
// league).
int FESCR_customCupFormat(const uint8_t *cup);
// Makes the saved custom cup of the group the one the tournament front end
// starts: copied into its working slot, the format word set, the screen
// title its name. Returns the game mode it is played in (35 or 36 for a
// tournament, 35 for a league), 0 when the group has no cup.
int FESCR_takeCustomCup(uint32_t group);
