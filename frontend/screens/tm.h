// Team management: what the family of screens shares ("tmmain", "tmstart",
// "tmform", "tmkick", "tmstrat" and the transfer pages, and the pause
// menus' "pmform", "pmkick", "pmstrat"): the context (which team, which
// tactic set, which mode), the edit buffer of the managed team, the change
// and commit flags, the leave-and-commit step, the return targets and the
// answers and buttons every page of the family handles alike.
#pragma once

#include <cstdint>

#include "data/teamsheet.h"

struct FEScreen;
struct FEObject;

// A tactic set's summary: goalkeepers, defenders, midfielders, attackers,
// then 3, then three words nothing writes.
struct TmSetSummary {
    int32_t words[8];
};
static_assert(sizeof(TmSetSummary) == 32, "a set summary is 32 bytes");

struct TmContext {
    int32_t locked;    // nonzero: the formation and strategy arrows are off
    int32_t mode;      // the strategy page sets 2
    int32_t teamId;    // the managed team
    int32_t boxWord1;  // read by the message boxes only
    int32_t leagueId;  // the group the transfer lists show first
    int32_t boxWord2;  // read by the message boxes only
    int32_t activeSet; // 0-2
    int32_t ownExit;   // set before a page of the family changes screen itself
    int32_t summaryWords[SHEET_SETS];
    TmSetSummary summaries[SHEET_SETS];
    TeamSheet snapshot; // the sheet as the formation page found it
};

struct TmEditBuffer {
    int32_t teamId;
    int32_t activeSet;
    TeamSheet saved;   // as loaded
    TeamSheet working; // being edited
    TmSetSummary summaries[SHEET_SETS];
    int32_t setWords[SHEET_SETS]; // the word at offset 20 of each tactic set
    int32_t skipRoomCheck;
    int32_t playerCount; // bytes 5-8 of the last tactic set added up
};

// The return-target table: row 0 the front end, row 1 the pause menus.
enum {
    TM_RETURN_HUB = 0,
    TM_RETURN_FORMATION = 1,
    TM_RETURN_POSITIONS = 2,
    TM_RETURN_STRATEGY = 3,
    TM_RETURN_KICKS = 4,
    TM_RETURN_START = 5,
    TM_RETURN_TRANSFERS = 6,
    TM_RETURN_COLUMNS = 7,
};

// Box ids of the family: discard, keep, no room for the team's record; the
// quit question is box 0.
enum { TM_BOX_QUIT = 0, TM_BOX_DISCARD = 1, TM_BOX_KEEP = 2, TM_BOX_FULL = 8 };

// The storage job of the user file's "team manage" section.
enum { TM_JOB_MANAGE = 10 };

// Texts of the family.
enum {
    TM_TEXT_FULL = 1189, // no room for another managed team
};

// Help names of the pause menus by index (10-14; none otherwise).
enum { TM_HELP_FIRST = 10, TM_HELP_LAST = 14 };

// The set-piece taker slots: 0-3 kick takers, 4-8 penalty takers.
enum { TM_KICK_SLOTS = 4, TM_PENALTY_FIRST = 4, TM_TAKERS = SHEET_KICKERS };

// The sheet offsets the family reads by offset.
enum {
    TM_SHEET_ACTIVE_SET = 6,
    TM_SHEET_SETS = 12,
    TM_SET_BYTES = 68,
    TM_SET_WORD = 20,
    TM_SHEET_TAKERS = 216,
    TM_SHEET_CAPTAIN = 234,
    TM_FORMATION_FIRST = 17, // set 0's goalkeepers ...
    TM_FORMATION_LAST = 30,  // ... to the bytes after its line variants
    TM_SHEET_ELEVEN = 36,
};

TmContext *FESCR_tm_context();
// Null while no page of the family holds it.
TmEditBuffer *FESCR_tm_buffer();

// Fills the context (team, league, pause context, locked), allocates the
// buffer (by its size) and loads set 0. Returns 0 when the buffer could not
// be had or the team is not in the database.
int FESCR_tm_enterFamily(int team, int league, int pause, int locked);
// The buffer from the team's sheet (read in mode 2): summaries and their
// words, copied to the caller when not null.
void FESCR_tm_loadBuffer(int team, int set, TmSetSummary *summaries, int32_t *summaryWords);
void FESCR_tm_reloadBuffer(TmSetSummary *summaries, int32_t *summaryWords);
void FESCR_tm_setActiveSet(int set);
void FESCR_tm_getTakers(int32_t *out);
void FESCR_tm_setTaker(int slot, uint32_t player);
// The buffer's takers and captain into the team's sheet, stored.
int FESCR_tm_storeTakers();
// 1 when the working sheet differs from the saved one (the active-set byte
// not counted); freeAfter and hasRecord are optional.
int FESCR_tm_checkChanges(int *freeAfter, int *hasRecord);
// Leave and commit: how 0 the back key and buttons, 1 the pause menus'
// confirm key, other values the formation restore only.
void FESCR_tm_leave(FEScreen *screen, int how);
// Frees the buffer (and the list service's lists of the family) unless the
// own-exit flag is set.
void FESCR_tm_purge(FEScreen *screen);
void FESCR_tm_freeBuffer();

void FESCR_tm_setChanged(int v);
int FESCR_tm_isChanged();
void FESCR_tm_setCommitted(int v);
int FESCR_tm_isCommitted();
void FESCR_tm_clearChanged();
int FESCR_tm_isKept();
void FESCR_tm_setPause(int v);
int FESCR_tm_isPause();
void FESCR_tm_setHelpName(int n);
// The help name of the current page, null for none.
const char *FESCR_tm_getHelpName();
void FESCR_tm_setOwnExit();
// The return target of a column in the current row.
const char *FESCR_tm_returnTarget(int column);
// Own exit, then a goto to a column of the current row.
void FESCR_tm_gotoColumn(int column);
// The list-service list a page of the family keeps across its pages (freed
// by the purge), -1 for none.
void FESCR_tm_setList(int list);

// The shared answers (FEMSG_ANSWER): keep (box 2) and discard (box 1)
// answered 1, and the quit box. keep and discard (either may be null): what
// the page does before going to the hub. Returns 1 when the box was one of
// them.
typedef void (*TM_AnswerStep)(FEScreen *screen);
int FESCR_tm_answer(FEScreen *screen, int boxId, int code, TM_AnswerStep keep, TM_AnswerStep discard);
// The common buttons: EXIT the quit question with the help name; FRWD and
// IBAC the leave step. Returns 1 when handled.
int FESCR_tm_command(FEScreen *screen, FEObject *object);
// The key codes: in the pause menus the confirm code from the menu's own
// controller leaves (how 1); otherwise the network keys.
void FESCR_tm_keyCode(FEScreen *screen, int code);
// A page of the family on its entry: 1 when the hub opened its buffer;
// otherwise 0, and the page goes back (nothing to edit).
int FESCR_tm_pageEntered();
// The rest of a page's procedure, alike on every page of the family: the
// common buttons, back and forward leave, the shared boxes (discard: what
// the page undoes, may be null), the key codes, the purge on leaving, then
// the default procedure.
intptr_t FESCR_tm_pageProc(FEScreen *screen, int message, intptr_t p1, intptr_t p2, TM_AnswerStep discard);

// The formation page: its choice written into the active set (previewOnly
// 1: validated only; 0: stored, the changed flag set) and shown; the shape
// variants of the chosen formation found from the set; the three sets'
// formations shown.
void FESCR_tmform_apply(FEScreen *screen, int previewOnly);
void FESCR_tmform_findVariants();
void FESCR_tmform_showSets(FEScreen *screen);
// The page's choice: the formation's row (99: the set's formation is not
// listed), a line's variant index, the slider value.
int FESCR_tmform_formationIndex();
int FESCR_tmform_variantIndex(int line);
int FESCR_tmform_slider();

// A player's status on the team sheet pages: an odd count of yellow cards,
// a red card or a suspension, an injury, a serious injury (an injury of a
// kind above 28).
struct TmStatus {
    int yellow, red, injured, serious;
};
enum { TM_SERIOUS_KIND = 28, TM_MARKER_ROWS = 11, TM_ROW_TOP = 137, TM_ROW_HEIGHT = 18 };
struct PlayerStatsInfo;
TmStatus FESCR_tm_statusOf(const PlayerStatsInfo *info);
TmStatus FESCR_tm_playerStatus(uint32_t team, uint32_t player);
// The markers of the first eleven rows of a player list: "CR01"-"CR11"
// and "CD01"-"CD11" showing "TMSI", "TMNI", "TMRC" or "TMYC"; the captain
// marker "CAPT" hidden when the captain's row shows a card beside an
// injury. The pictures learn the four shapes first (FESCR_tm_initMarkers).
void FESCR_tm_initMarkers(FEScreen *screen);
void FESCR_tm_showStatus(FEScreen *screen, const LineupEntry *rows, int count, int captainRow);
// The captain marker beside row n (shown for rows 0-10).
void FESCR_tm_placeCaptain(FEScreen *screen, int row);
// A player list's row: shirt number, name, position, rating.
void FESCR_tm_playerRow(const LineupEntry *entry, char16_t *out, int n);

// The set-piece takers' page.
void FESCR_tmkick_loadTakers(FEScreen *screen);
void FESCR_tmkick_assign(FEScreen *screen, const char *listId);
void FESCR_tmkick_clearMarks(FEScreen *screen);
void FESCR_tmkick_refresh(FEScreen *screen);
void FESCR_tmkick_showStatus(FEScreen *screen);
void FESCR_tmkick_switchList(FEScreen *screen, FEObject *object);
int FESCR_tmkick_selectedPlayer();
int FESCR_tmkick_switchState();
// The strategy page's four settings into the active set, stored.
void FESCR_tmstrat_store(FEScreen *screen);

// ---------------------------------------------------------------- transfers
struct TmList;
struct PlayListEntry;

// The message box of a refused or a counted transfer (kind 0).
enum { TM_BOX_TRANSFER = 9 };
enum {
    TM_TEXT_SELLER_SHORT = 1186,
    TM_TEXT_BUYER_FULL = 6628,
    TM_TEXT_NO_MONEY = 7164,
    TM_TEXT_TRANSFERS_LEFT = 1037,
    TM_TEXT_ATTRIBUTES = 5482,
};
// The purchase state of the buy screen.
enum { TM_BUY_NONE = 0, TM_BUY_BOUGHT = 1, TM_BUY_SAVED = 2 };
enum { TM_TRANSFER_HELP = 6 };

// The free records of the "transfer" table, as many as a check still allows.
int FESCR_tm_transfersLeft();
// 1 when the free records are exactly 100 or 50, or 1-40.
int FESCR_tm_transferWarn();
// The transfers-left box (text 1037 with the free records).
void FESCR_tm_showTransfersLeft(FEScreen *screen);
// The box of a refused transfer by the check's answer.
void FESCR_tm_transferRefused(FEScreen *screen, int answer);
// The player panel from the list's selected player.
void FESCR_tm_showPlayer(FEScreen *screen, TmList *list);
// A club's money (x 1000) in a text object; 0 for a club not found.
void FESCR_tm_showFunds(FEScreen *screen, const char *objectId, uint32_t club);
// The next row, or the previous when back is nonzero (the lists wrap).
void FESCR_tm_scrollList(FEScreen *screen, const char *objectId, int back);
// "ATRI": set 0 the outfield headings, set 1 the transfer screens'.
void FESCR_tm_fillAttrHeadings(FEScreen *screen, int set);
// A player row of the transfer lists: name, position, value.
int FESCR_tm_transferRow(const PlayListEntry *entry, char16_t *out, int n);
// The league of the mode-0 or mode-1 lists the team is found in: the
// given one when it holds the team.
uint32_t FESCR_tm_leagueOfTeam(uint32_t team, uint32_t league, int mode);

// The buy screen: one purchase of the row-th player of the list; 1 when
// it was made. The screen's list, its purchase state and its undo list.
int FESCR_tmtrbuy_buy(FEScreen *screen, int row, TmList *list);
TmList *FESCR_tmtrbuy_list();
int FESCR_tmtrbuy_state();
int FESCR_tmtrbuy_undoCount();
const uint32_t *FESCR_tmtrbuy_undoList();
// The sell screen: the selected own player to the destination; 1 when sold.
int FESCR_tmtrsell_sell(FEScreen *screen);
TmList *FESCR_tmtrsell_ownList();
TmList *FESCR_tmtrsell_destList();

// The family's screen procedures.
intptr_t FESCR_tmmain_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t FESCR_tmstart_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t FESCR_tmform_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t FESCR_tmkick_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t FESCR_tmstrat_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t FESCR_tmtrbuy_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t FESCR_tmtrsell_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
intptr_t FESCR_thub_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
