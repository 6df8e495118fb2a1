// Checks of the competitions' world: the database groups and teams that the
// tables of the competition types the game offers name, and the shapes their
// scripts must have for the draws and the group filling (a league of its
// order's size in one group from its database group, a cup of 16 in ties of
// one leg, the continental fields, the world championship's groups and tree),
// with their dates and the heap a season's four parts take.
#pragma once

struct ZDTM_CUP;

// Every line of the report: info lines (problem 0) and problems (1).
typedef void (*TMCheckReport)(int problem, const char *text);

// The competition types the game offers and these checks cover.
extern const int TM_DEMO_TYPES[];
extern const int TM_DEMO_TYPE_COUNT;

// Checks the bound database. Answers the number of problems.
int TM_checkDatabase(TMCheckReport report);
// Checks the scripts of one type, loaded through the script file hooks, on
// the context's records; reports one info line with its stages, group sizes
// and (for a national season) the heap bytes its four parts take. Answers
// the number of problems.
int TM_checkTypeScripts(ZDTM_CUP *cup, int type, TMCheckReport report);
// The team a competition type is started for when none is named: the first
// of the group the menus offer it with (the qualifier series' hosts; for the
// zones filled from the database, the first of their first group's); 0 when
// there is none.
int TM_offeredTeam(int type);
// A competition the bound database lets the menus start: a team choice
// starts the type its group maps to, and the qualifier series start from
// their host nations. group is -1 for a host's series; team the host.
struct TMOffer {
    int type;
    int group;
    int team;
};
// Every type the database offers, in ascending type order, each with the
// first group (or host) that offers it. The custom competitions (types 32,
// 33 and 47) come from the custom screens, whatever the data holds.
int TM_offeredTypes(TMOffer *out, int max);
// Checks that every offered type can be created (it has a script) and is
// among the demo types whose scripts are checked. Answers the problems.
int TM_checkOffered(TMCheckReport report);
// All of these, for every demo type.
int TM_checkWorld(ZDTM_CUP *cup, TMCheckReport report);
