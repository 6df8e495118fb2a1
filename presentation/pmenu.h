// The pause pages of the match: their registration with the front-end
// screen manager, and the hotkeys that open them.
#pragma once

// Codes 14..21 select camera view code - 14 and store it as the camera
// option; code 22 toggles the fixed-clock option.
void PMENU_cameraHotkey(int code);
// Menu codes of the controllers: each asks for its pause screen.
void PMENU_menuHotkey(int code);
// Releases the machine's controllers, sends the controller selects again
// and clears the controls focus.
void PMENU_dropMachine(int machine);
// The coach pages' flag for their current side: 1 when the final coach
// page is the one to show.
int PMENU_getCoachFlag();

// Back from a pause page (the options pages) to the page it came from.
void PMENU_goBack();

// 1 when the pause pages are there to be shown.
int PMENU_hasPages();

// Registration of the page families with the front-end screen manager.
void PMENU_registerPause();
void PMENU_registerMain();
void PMENU_registerCustom();
void PMENU_registerOverlays();
void PMENU_registerReplay();
void PMENU_registerMatch();
void PMENU_registerScore();
void PMENU_registerEnd();
void PMENU_registerScene();
void PMENU_registerObject();
void PMENU_registerSetPiece();
void PMENU_registerNumber();
void PMENU_registerCoach();
void PMENU_registerComm();
void PMENU_registerGold();
void PMENU_registerSave();
