// The group screens ("tncgroup", "ccgroup", "tougroup": every group with its
// teams, one scrolling table of boxes) and the overview screens ("tncbrack",
// "ccbrack", "u22brack", "toubrack": up to ten small boxes side by side).
// Both run one body; while no match has been played the groups may be
// drawn again. Forward leads to the competition's stage screen.
#pragma once

#include <cstdint>

struct FEScreen;

enum {
    GROUP_BOX_EXIT = 0, // the quit-the-game question
    GROUP_BOX_QUIT = 1, // the back-to-match-select question
    GROUP_PAGES = 4,
    GROUP_LIST = 0,     // the list of the list module the screens fill
};

void FESCR_group_register();
intptr_t FESCR_group_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t FESCR_brack_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
// Scrolls the list to the group that holds the user's team.
void FESCR_group_focusUser(FEScreen *screen);

// The table view's descriptor block for count groups, the largest holding
// m teams and t teams in all: its size in bytes.
int FESCR_group_descriptorBytes(int count, int m, int t);
// Builds the descriptor words into out (room for bytes / 4 words) for the
// groups' team counts; the number of words written.
int FESCR_group_buildDescriptor(int32_t *out, int room, int count, const int *teamCounts, uint32_t listId);

// What the open screen set up (tests and the layout tools read them).
const int32_t *FESCR_group_getDescriptor(int *bytes, int *words);
int FESCR_group_getColumns();
int FESCR_group_getScrollRange();
int FESCR_group_getView();
