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
// The controls' menu-key query: 1 when the first code of the block being
// handled is the start (menu) key and it came from this machine.
int PM_menuKeyPressed();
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
// Replay, camera and save pages.

enum {
    PM_CAMERAS = 8,          // the user cameras
    PM_FREE_CAMERA = 8,      // the replay page's ninth camera
    PM_CAMERA_NEUTRAL = 50,  // a camera's height and zoom after "RSET"
    PM_HIGHLIGHT_NAME = 16,  // characters of a highlight's name
    PM_LOOK_NORMAL = 4,      // the camera page's arrows: usable
    PM_LOOK_BOUND = 6,       // ... their field is at the bound they step toward
};

void PM_cameraHotkey(int code);
// The replay speed a recorder button sets when pressed (16.16 frames a
// step): 1 and the speed, 0 for another button.
int PM_buttonSpeed(const char *id, int32_t *speed);
// The speed once a button is released: only play at 1.0 goes on.
int32_t PM_releasedSpeed(int32_t speed);
// camera + step among 0..count - 1, round at either end.
int PM_stepCamera(int camera, int step, int count);
// The last screen line the free camera is steered from (the bottom band
// below it is the page's own).
int PM_freeCameraBand(int height);
// The free camera's heading, elevation and field-of-view steps for the
// pointer at (x, y) with its buttons, on a screen width x height.
void PM_freeCameraSteps(int x, int y, int left, int right, int width, int height, int steps[3]);
// The pointer steers the free camera (and the running sums).
void PM_steerFreeCamera();
// The camera page's table: zoom and height of a user camera (0, 0 until
// taken from the camera at the match start).
void PM_cameraPair(int camera, int *zoom, int *height);
void PM_setCameraPair(int camera, int zoom, int height);
// The chosen camera back to 50 / 50.
void PM_resetCameraAdjust();
// A highlight's name: the typed name, or "KAVO" and the three-digit slot
// number (from 1) while the row still shows the empty-slot text; at most
// 16 characters.
void PM_highlightName(char16_t out[PM_HIGHLIGHT_NAME + 1], const char16_t *typed, int slot);
// Saves the replay in the chosen slot of the save page: 1 saved.
int PM_saveHighlight(FEScreen *screen);
void PM_leaveSavePage();

intptr_t PM_replayPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_cameraPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_savePageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);

// ---------------------------------------------------------------------------
// Coach pages.

enum {
    PM_COACH_MAX = 5,          // suggestions a side gets at most
    PM_COACH_FORCED_LINES = 3, // lines of the forced page
    PM_COACH_FORCED = 0,       // page kinds: a player must be replaced ("pmcoachi")
    PM_COACH_TIRED = 1,        // ... tired players ("pmcoachf")
    PM_SQUAD = 22,
};

enum {
    PM_TEXT_COACH_LINE = 7283,        // "%s for %s": the incoming player, the outgoing
    PM_TEXT_COACH_ONE_TIRED = 7288,   // one suggestion: the substitutions left
    PM_TEXT_COACH_ONE_FORCED = 7278,
    PM_TEXT_COACH_MANY_TIRED = 7289,  // several: the count and the substitutions left
    PM_TEXT_COACH_MANY_FORCED = 7279,
};

struct PM_CoachEntry {
    int outgoing; // the player (0..21) to take off
    int incoming; // the bench player's row in the side's squad
    int accepted;
};

// A side's advice. The marks and thresholds are by squad row (a player's
// place on the pitch changes with a substitution, his row does not).
struct PM_CoachSuggestions {
    int count;
    int forced; // a player must be replaced
    int tired;
    uint8_t known[PM_SQUAD];      // his flag was there at the start, or was advised
    PM_CoachEntry entries[PM_COACH_MAX];
    uint8_t thresholds[PM_SQUAD]; // stamina at or below which he is tired: 0, 25, 40 or 60
};

// The bench as the advice uses it (a test seam; null: the team sheets').
struct PM_CoachOps {
    int (*find)(int teamId, int playerId);        // a bench player of the same role, 0 none
    int (*queue)(int teamId, int off, int on);    // queues the substitution, one taken from the allowance
    int (*cancel)(int teamId, int player);        // withdraws the queued substitution
    int (*subsLeft)(int side);
    void (*giveBack)(int side);                   // one substitution back to the allowance
};
void PM_setCoachOps(const PM_CoachOps *ops);

// Stamina 60 and over: 60; 40..59: 40; 25..39: 25; below: 0.
int PM_staminaBucket(int stamina);
int PM_isCoachEnabled();
// The first period starts: the known flags and thresholds of the players
// on the pitch.
void PM_startCoachRecords();
// A side's advice at a whistle pause: the number of suggestions.
int PM_computeCoachSuggestions(int side);
PM_CoachSuggestions *PM_getCoachSuggestions(int side);
int PM_getAdvisedSide();
// Line n of a side's advice (text 7283 with the two names).
void PM_fillCoachLine(int side, int n, char16_t *out, size_t capacity);
void PM_openCoachPage();
void PM_nextCoachPage();
int PM_coachPagesOpen();
void PM_onCoachEvent(int id, const void *payload);
intptr_t PM_coachPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);

// ---------------------------------------------------------------------------
// Practice pages.

enum {
    PM_PRACTICE_PENALTIES = 0,
    PM_PRACTICE_SET_PIECES = 1,
    PM_PRACTICE_TEAM_MATCH = 2,
    PM_PRACTICE_MOST = 10,          // players a side at most
    PM_PRACTICE_TEAM_SMALLEST = 7,  // ... at least in the team match
    PM_OBJECTIVE_LINE = 128,        // characters of an objective line, end included
    PM_OBJECTIVE_BREAK = 40,        // a longer line breaks at a space from here on
};

enum {
    PM_TEXT_PRACTICE_CHOICE_A = 6686,
    PM_TEXT_PRACTICE_CHOICE_B = 6687,
    PM_TEXT_OBJECTIVE_ATTACK = 1149,
    PM_TEXT_OBJECTIVE_DEFENCE = 1150,
    PM_TEXT_OBJECTIVE_MATCH = 1151,
    PM_TEXT_OBJECTIVE_PENALTY_ATTACK = 6009,
    PM_TEXT_OBJECTIVE_PENALTY_DEFENCE = 6010,
};

struct PM_PracticeChoice {
    int kind;        // PM_PRACTICE_*
    int restartType; // PRACTICE_CORNERS ...
    int numberA, numberB;
    int choice;      // with keepers (1) or without (0)
    int smallestA, smallestB;
};
const PM_PracticeChoice &PM_getPracticeChoice();
// The scene page's choice: the kind, its restart type (-1 kept) and the
// defaults.
void PM_choosePractice(int kind, int restartType);
void PM_setPracticeDefaults();
void PM_setPracticeRestart(int restartType);
void PM_setPracticeNumbers(int a, int b, int choice);
void PM_readNumberPage(FEScreen *screen);
// Play resumes, the players show again and the practice starts (start is
// PRACTICE_start, place PRACTICE_placeAttempt).
typedef void (*PM_PracticeStart)(int type, int setPieces, int a, int keeperA, int b, int keeperB);
void PM_startPractice(PM_PracticeStart start, void (*place)());
// Splits a text at its first separator: the heading before it, the rest
// from two characters after it; a rest over 40 characters breaks at the
// first space from its 41st character on into two lines. Lines are cut at
// PM_OBJECTIVE_LINE.
void PM_splitObjectiveText(const char16_t *text, char16_t separator, char16_t lines[3][PM_OBJECTIVE_LINE]);
intptr_t PM_scenePageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_setPiecePageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_numberPageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t PM_objectivePageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);

// ---------------------------------------------------------------------------
// Test seam: the network play service (null: the real one).
typedef int (*PM_NetService)(int op, void *buffer, int argument);
void PM_setNetService(PM_NetService service);
int PM_netService(int op, void *buffer, int argument);
