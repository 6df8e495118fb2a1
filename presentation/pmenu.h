// The pause pages of the match: their registration with the front-end
// screen manager, the common set-up every page runs, going back, the
// confirmations and network pages, the statistics, score and end pages, and
// the hotkeys that open them.
//
// Every page is a front-end screen of the pause archive (resource group 24)
// whose procedure is one of the PM_ page procedures. The in-match flow opens
// and closes pages by number (SESSION_requestPauseScreen); each request
// carries a value: 1 when the page was opened straight from play (a hotkey,
// an event), 0 when it was opened from another page.
#pragma once

#include <cstddef>
#include <cstdint>

struct FEScreen;
struct TeamStats;

// Codes 14..21 select camera view code - 14 and store it as the camera
// option; code 22 toggles the fixed-clock option.
void PMENU_cameraHotkey(int code);
// Menu codes of the controllers: each asks for its pause screen
// (PM_pageHotkey).
void PMENU_menuHotkey(int code);
// Releases the machine's controllers, sends the controller selects again
// and clears the controls focus (PM_releaseLocalControllers).
void PMENU_dropMachine(int machine);
// The coach pages' flag for their current side: 1 when the final coach
// page is the one to show.
int PMENU_getCoachFlag();

// Back from a pause page (the options and controller pages) to the page it
// came from (PM_goBack).
void PMENU_goBack();

// 1 when the pause pages are there to be shown.
int PMENU_hasPages();

// Registration of the page families with the front-end screen manager, in
// the order the in-match flow calls them.
void PMENU_registerPause();    // the main pages and the chat page
void PMENU_registerMain();     // pmcontr, pmoption, pmconfirm, pmdummy, pmmain, pmform, pmkick, pmsubs, pmstrat
void PMENU_registerCustom();
void PMENU_registerOverlays(); // pmover1, pmover2
void PMENU_registerReplay();
void PMENU_registerMatch();    // the statistics pages
void PMENU_registerScore();    // pmscore, pmboksum
void PMENU_registerEnd();      // pmendg
void PMENU_registerScene();
void PMENU_registerObject();
void PMENU_registerSetPiece();
void PMENU_registerNumber();
void PMENU_registerCoach();
void PMENU_registerComm();     // pmcomm1..3
void PMENU_registerGold();     // pmgold
void PMENU_registerSave();

// ---------------------------------------------------------------------------
// Pages.

enum { PM_GROUP = 24 };

// Confirmation kinds (the box id of their yes/no box on "pmover2").
enum {
    PM_CONFIRM_EXIT = 0,    // quit the program
    PM_CONFIRM_QUIT = 1,    // leave the match
    PM_CONFIRM_RESTART_MATCH = 3,
    PM_CONFIRM_RESTART_TEAMS = 4,
    PM_CONFIRM_RESTART_SCENE = 5,
    PM_BOX_DISCONNECT = 0xABBA, // page 23's question
};

// Texts of the pages.
enum {
    PM_TEXT_EXIT = 1016,
    PM_TEXT_QUIT = 6011,
    PM_TEXT_QUIT_PRACTICE = 1025,
    PM_TEXT_RESTART_MATCH = 1028,
    PM_TEXT_RESTART_TEAMS = 1029,
    PM_TEXT_RESTART_SCENE = 5676,
    PM_TEXT_DISCONNECT = 1000,
    PM_TEXT_NETWORK_PROBLEM = 1045,
    PM_TEXT_LEFT_GAME = 1139, // "%s has left the game."
    PM_TEXT_YES = 1120,
    PM_TEXT_NO = 1107,
    PM_TEXT_CONTINUE = 1108,
    PM_TEXT_COMM1 = 246,  // a peer's message, with its name
    PM_TEXT_COMM2 = 243,
    PM_TEXT_COMM3 = 3925,
    PM_TEXT_SCORER_NUMBER = 5576,
    PM_TEXT_OWN_GOAL = 6006,
    PM_TEXT_PENALTY = 2040,
    PM_TEXT_PRACTICE_SECOND = 5577,
    PM_TEXT_PRACTICE_FIRST = 31,
};

// The width a scorer's line may take on the score page.
constexpr int PM_SCORER_WIDTH = 235;
// Rows of the goal and booking lists, at most.
constexpr int PM_LIST_ROWS = 99;
// Front-end ticks a half-time or full-time page stays before it closes.
constexpr int PM_STATS_TICKS = 10000;
// Characters of a peer's name in the network message.
constexpr int PM_NET_NAME = 25;

// The common set-up of (nearly) every page on entry: the frozen picture as
// the backdrop "BACK" (hidden over the live picture), the scores, the team
// names and the two logo pictures. Absent objects are skipped.
void PM_setupPage(FEScreen *screen);
// "RECT" and "BACK" stretched over the whole screen, after the common set-up
// (the message pages).
void PM_setupBackdrop(FEScreen *screen);
// Leaves the open page: to the pause page when it was opened from another
// page (value 0); otherwise play resumes (the options page first puts back
// the options' camera).
void PM_goBack();
// Opens the yes/no box of a confirmation kind on "pmover2".
void PM_confirm(FEScreen *screen, int kind);
// What yes to a confirmation kind does.
void PM_confirmed(int kind);
// Leaves a network match (kind 0 from quit, 1 from exit, 2 from a
// disconnect question).
void PM_leaveNetworkMatch(int kind);
// A machine leaves: its controllers released, the selects resent, the focus
// cleared.
void PM_releaseLocalControllers(int machine);
// The in-match hotkeys of the pages: 2 team management, 3 replay, 4 match
// facts, 5 options, 6 controllers; 11 chat and 12 the disconnect question in
// a network game; 13 the exit question.
void PM_pageHotkey(int code);
// 1 when the key being handled came from this machine (key codes obey only
// those; button activations come from anywhere).
int PM_isLocalKey();
// Play resumes (the pages close).
void PM_resume();
// The practice kind the practice pages chose (0 penalties, 1 set pieces,
// 2 team match).
void PM_setPracticeKind(int kind);
int PM_getPracticeKind();

// Page procedures: (screen, message, p1, p2) as the framework's.
intptr_t PM_mainPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_chatPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_confirmPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_noticePageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_questionPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_commPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_dummyPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_optionsPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_controllersPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_formationPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_takersPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_strategyPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_hubPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_emptyPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_statsPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_scorePageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_endPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_goldPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);

// ---------------------------------------------------------------------------
// Statistics and score pages.

// The possession and thirds of the statistics page from the six territory
// counters: ST13, ST14, PER1, PER2, PER3 in out.
void PM_possession(const TeamStats *first, const TeamStats *second, int out[5]);
void PM_fillStats(FEScreen *screen);
// A goal or booking time (seconds of the match) as "mm:ss", scaled to a
// 45-minute half unless the mode class is 6.
void PM_formatTime(char16_t *out, size_t capacity, int seconds, int halfMinutes, int modeClass);
// A scorer's line: the name, text 5576 with the position number, and on
// goal rows a blank and text 6006 (own goal) or 2040 (penalty); the name
// loses its last character until the line measures at most width units
// (measure null: the front end's renderer), down to an empty name.
typedef int (*PM_Measure)(const char16_t *text);
void PM_formatScorerLine(char16_t *out, size_t capacity, const char16_t *name, int number, int goalFlags, int goal,
                         int width, PM_Measure measure);
// Shows "CR01".."CR11" for the bookings from the row on ("RED1" or "YEL1").
void PM_showBookingCards(FEScreen *screen, int row);

// ---------------------------------------------------------------------------
// Test seam: the network play service (null: the real one).
typedef int (*PM_NetService)(int op, void *buffer, int argument);
void PM_setNetService(PM_NetService service);
int PM_netService(int op, void *buffer, int argument);
