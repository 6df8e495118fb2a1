// What the team selects share: the default teams of each language, the
// friendly leagues, the rating bars, the random pair of the attract match
// and the one-off competition every friendly, training or attract match
// runs inside.
#pragma once

#include <cstdint>

struct FEScreen;
struct TMRequest;

enum {
    FESCR_LEAGUES = 24,       // words of the friendly league array, its end included
    FESCR_USER_GROUP = 193,   // the group of the user-created teams
    FESCR_ATTRACT_TEAMS = 5,
};

// The remembered default team of a game mode's competition family: slot
// of MATCHSETUP_setDefaultTeam.
enum {
    FESCR_DEFAULT_MODE14 = 0,
    FESCR_DEFAULT_MODE15 = 1,
    FESCR_DEFAULT_MODE19 = 2,
    FESCR_DEFAULT_MODE20 = 3,
    FESCR_DEFAULT_MODE23 = 4,
    FESCR_DEFAULT_MODE24 = 5,
    FESCR_DEFAULT_OTHER = 6,
};

// One language's default teams.
struct FescrDefaults {
    int homeGroup, awayGroup, homeTeam, awayTeam;
    int campaignLeague, campaignTeam;
    int other, mode19, mode20, mode14, mode15;
};
// The row of a language (the last row for a language without its own).
const FescrDefaults *FESCR_defaultsFor(int language);
// The default-team slot of a game mode (modes 21, 22 and 28-34 share the
// "other" slot); -1 for a mode without one.
int FESCR_defaultSlot(int mode);

// Both sides' groups and teams from the language's row when side 0 has no
// team yet; then the competition defaults.
void FESCR_setFriendlyDefaults();
// Modes 20, 23, 24 and 19 get 1411, 1370, 1387 and 1335; then the
// language's row gives the campaign pair and the other defaults.
void FESCR_setCompetitionDefaults();

// The friendly leagues: list A then list B, each sorted by name, ended by
// 0, into out (FESCR_LEAGUES words). The user teams' group is offered only
// with user teams and outside network play; a league the database lacks is
// left out. Returns the count of leagues.
int FESCR_buildLeagueArray(uint32_t *out, int withUserGroup);

// The four rating bars of an index (0 friendly home, 1 friendly away, 2 a
// single team) for a team.
void FESCR_showRatingBars(FEScreen *screen, int index, int team);
// The values the bars of a team show, in the bars' order (first to fourth).
void FESCR_ratingBarValues(int team, int out[4]);

// The attract match's teams: two different candidates drawn from the
// game's generator; the user's pair is remembered. FESCR_restorePair puts
// the remembered pair back (at the front-end entry after that match).
void FESCR_pickAttractPair();
void FESCR_restorePair();

// The one-off competition request of a game mode (1 attract, 2 friendly, 3,
// 4 training, 5 highlights); 0 for a mode that starts none.
int FESCR_buildOneOffRequest(int mode, TMRequest *request);
// Starts the game mode's one-off competition (the previous one is replaced).
void FESCR_startOneOffMatch(int flag);
