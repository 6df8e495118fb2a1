// The player editor's three pages ("editply1" identity, "editply2" looks,
// "editply3" skills) and the team and kit editor ("editteam"). In creation
// mode the pages make a new player or team and lead on; in hub mode they
// edit the one chosen in the customise hub and return there.
#pragma once

#include <cstdint>

struct FEScreen;

// Box ids of the editors' questions.
enum {
    EDITPLY_BOX_ABANDON = 76453,  // give up the new player
    EDITPLY_BOX_FULL = 76454,     // no room for a new player or team
    EDITPLY_BOX_SAVE = 780,       // save the changes now?
    EDITPLY_BOX_REPORT = 782,     // player changes left
    EDITTEAM_BOX_ABANDON = 765363 // give up the new team
};

// Texts of the editors.
enum {
    EDITPLY_TEXT_FOOT = 7375,     // right, then 7376 left
    EDITPLY_TEXT_ABANDON = 7409,
    EDITPLY_TEXT_SAVE = 5628,
    EDITPLY_TEXT_CHANGES_LEFT = 7412,
    EDITPLY_TEXT_FULL = 8262,
    EDITTEAM_TEXT_ABANDON = 7405,
    EDITTEAM_TEXT_FULL = 8263,
    EDITTEAM_TEXT_HOME = 5611,
    EDITTEAM_TEXT_AWAY = 5604,
    EDITTEAM_TEXT_PARTS = 5975, // shirt, shorts, socks
};

// The storage sequencer's answer to the screen that queued the save.
enum { EDITPLY_MSG_STORAGEDONE = 34 };

int FESCR_nameCharAllowed(int character);
// Makes the run's new player; the result of DB_createPlayer.
int FESCR_editply1_createPlayer(FEScreen *screen);
void FESCR_editply_hubButtons(FEScreen *screen);
void FESCR_editply2_showCounters(FEScreen *screen);
void FESCR_editply3_showValue(FEScreen *screen);
void FESCR_editply3_showSkillLabels(FEScreen *screen);
// The player changes still allowed when the save is done.
int FESCR_editply3_changesLeft();

intptr_t FESCR_editply1_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t FESCR_editply2_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t FESCR_editply3_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t FESCR_editteam_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);

// The team editor's pieces.
int FESCR_editteam_createTeam(FEScreen *screen);
void FESCR_editteam_applyOriginalKit(FEScreen *screen);
void FESCR_editteam_showCounters(FEScreen *screen);
void FESCR_editteam_selectKit(FEScreen *screen);
void FESCR_editteam_nextColourPage(FEScreen *screen);
void FESCR_editteam_showStyleList(FEScreen *screen);
void FESCR_editteam_back(FEScreen *screen);
void FESCR_editteam_focusName(FEScreen *screen);
void FESCR_editteam_syncName(FEScreen *screen);
