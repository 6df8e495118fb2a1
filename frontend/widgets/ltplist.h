// Team and player lists: 64 lists of up to 8 pages that fill the screens'
// list objects with rows about football data (groups, teams, players,
// fixtures and competitions). A page is described by a script of (kind,
// value) descriptors: where its entries come from, the row-format program,
// the list object that receives the rows and its flags. A page may take its
// entries from the selection of another list, so choosing a league in one
// list refills the team list beside it.
#pragma once

#include <cstdint>

enum {
    LTPLIST_LISTS = 64,
    LTPLIST_PAGES = 8,
    LTPLIST_MAX_DESCS = 128,
    LTPLIST_MAX_ENTRIES = 512,
    LTPLIST_MAX_CODES = 512,
    LTPLIST_MAX_CUSTOM = 8,
    LTPLIST_MAX_ROWS = 512,  // rows sent to the list object, remembered for the selection
    LTPLIST_ROW_CHARS = 256, // a row's text, end mark included
    LTPLIST_TITLE_CHARS = 64,
    LTPLIST_LAST = -2,       // LTPLIST_alloc: the last list (63)
    LTPLIST_ROLES = 36,
};

// Page kinds.
enum {
    LTPPAGE_COMPS = 0,
    LTPPAGE_FIXTURES = 1,
    LTPPAGE_GROUP_TEAMS = 2,
    LTPPAGE_GROUPS = 3,
    LTPPAGE_TEAMS = 4,
    LTPPAGE_PLAYERS = 5,
    LTPPAGE_SCHEDULE = 6,
    LTPPAGE_SQUAD = 7,
};

// Entry kinds.
enum {
    LTPENTRY_GROUP = 0,
    LTPENTRY_GROUP1 = 1,
    LTPENTRY_TEAM = 2,
    LTPENTRY_PLAYER = 3,
    LTPENTRY_FIXTURE = 5,  // value: a ZDTM_SCHEDULE *
    LTPENTRY_SCHEDULE = 6, // value: a ZDTM_SCHEDULE *
    LTPENTRY_COMP = 7,     // value: a ZDTM_CUP *
    LTPENTRY_PLAIN = 8,
};

// Descriptor kinds of a page script.
enum {
    LTPDESC_LIST = 1,
    LTPDESC_COMP = 2,
    LTPDESC_CUP = 3,
    LTPDESC_GROUP = 5,
    LTPDESC_TEAM = 6,
    LTPDESC_PLAYER = 7,
    LTPDESC_GROUPS = 9,  // value: a pointer to ids ended by the terminator
    LTPDESC_TEAMS = 10,
    LTPDESC_PLAYERS = 11,
    LTPDESC_PLAIN = 13,
    LTPDESC_CODE = 15,
    LTPDESC_TITLE = 16,  // value: a pointer to a 16-bit title
    LTPDESC_TARGET = 17,
    LTPDESC_TARGETKIND = 18,
    LTPDESC_FLAGS = 19,
    LTPDESC_TERMINATOR = 20,
    LTPDESC_END = 21,
};

// Row-format codes.
enum {
    LTPCODE_GROUP = 0,
    LTPCODE_TEAM = 2,
    LTPCODE_TEAMSHORT = 3,
    LTPCODE_TEAMABBR = 4,
    LTPCODE_TEAMFIT = 5,
    LTPCODE_INITIAL = 6,
    LTPCODE_NAME1 = 7,
    LTPCODE_NAME2 = 8,
    LTPCODE_NAME3 = 9,
    LTPCODE_FULLNAME = 10,
    LTPCODE_SHIRT = 12,
    LTPCODE_POSITION = 13,
    LTPCODE_ROLE = 14,
    LTPCODE_ATTR0 = 15,     // .. 26
    LTPCODE_ATTRSUM = 27,
    LTPCODE_CUSTOM0 = 28,   // .. 35
    LTPCODE_CUSTOMNEXT0 = 36, // .. 43
    LTPCODE_COLUMN = 44,
    LTPCODE_SPACE = 45,
    LTPCODE_NEXTENTRY = 46,
    LTPCODE_SENDROW = 47,
    LTPCODE_END = 48,
    LTPCODE_ENDNEXT = 49,
};

// Custom item kinds.
enum { LTPCUSTOM_NUMBER = 10, LTPCUSTOM_STRING = 11, LTPCUSTOM_TEXTID = 12, LTPCUSTOM_COLOUR = 13 };

// Page flags.
enum : uint32_t { LTPFLAG_ENTRANTS = 0x1 };

// Target kinds.
enum { LTPTARGET_LIST = 1 };

// A descriptor or an entry: a kind and a value that may carry a pointer.
struct LtpPair {
    int32_t kind;
    intptr_t value;
};

typedef int (*LTPLIST_RefreshFn)(int list, int page);
typedef void (*LTPLIST_SortFn)(int list, int page);
// Called before a row goes to its object; may change the target id and kind.
typedef void (*LTPLIST_RowHook)(int list, int page, int entry, uint32_t *targetId, int *targetKind);

struct LtpCustom {
    int32_t count;
    LtpPair *items;
};

struct LtpPage {
    int32_t kind;
    int32_t customCount;
    uint32_t flags;
    int32_t current; // page 0 only
    int32_t descCount;
    LtpPair *descs;   // "LTPLIST R"
    int32_t entryCount;
    LtpPair *entries; // "LTPLIST E"
    int32_t targetKind;
    uint32_t targetId;
    int32_t codeCount;
    int32_t codes[LTPLIST_MAX_CODES];
    char16_t title[LTPLIST_TITLE_CHARS];
    int32_t sourceList;
    intptr_t sourceSelection;
    int32_t sourceKind; // the entry kind of the source selection, -1 none
    const LtpPair *script;
    LTPLIST_RefreshFn refresh;
    LTPLIST_SortFn sort;
    LTPLIST_RowHook rowHook;
    int32_t customPos[LTPLIST_MAX_CUSTOM];
    LtpCustom custom[LTPLIST_MAX_CUSTOM]; // items "LTPLIST CUSTOM"
    intptr_t terminator;
    int32_t rowCount;
    int16_t rowEntry[LTPLIST_MAX_ROWS];
};

void LTPLIST_init();
// -1 when the system was not active.
int LTPLIST_purge();
// List number (LTPLIST_LAST for the last), page kind, page count (1-8). The
// list number, -1 when it is in use, out of range or a block is missing.
int LTPLIST_alloc(int list, int kind, int pages);
void LTPLIST_free(int list);
// The script stays the caller's: refresh reads it again.
void LTPLIST_setPage(int list, int page, const LtpPair *script);
void LTPLIST_build(int list);
void LTPLIST_setPageAndBuild(int list, int page);
void LTPLIST_refresh(int list);
// The entry value of the selected row (0 for none) and its kind (-1 none).
intptr_t LTPLIST_getSelection(int list, int *kind = nullptr);
int LTPLIST_getSelIndex(int list);
void LTPLIST_select(int list, intptr_t value);
// Loads the entry's record; a player's is copied to destination (132 bytes).
int LTPLIST_getEntryRecord(int list, int entry, void *destination);
int LTPLIST_count(int list, int page);
void LTPLIST_setSortCallback(int list, int page, LTPLIST_SortFn sort);
void LTPLIST_setRefreshCallback(int list, int page, LTPLIST_RefreshFn refresh);
void LTPLIST_setRowHook(int list, int page, LTPLIST_RowHook hook);
void LTPLIST_sortGroups(int list, int page);
void LTPLIST_sortTeams(int list, int page);
// Items up to the end marker, each paired with the item kind.
int LTPLIST_addCustom(int list, int page, int kind, const intptr_t *items, intptr_t endMarker);
// The page (null outside the lists in use).
LtpPage *LTPLIST_page(int list, int page);
// The text id of a role byte of the squad's special list (0 outside 0..35).
int LTPLIST_roleText(int role);

// Test seam: the network exchange of the sorted team values (null: the
// front end's multiplayer service).
typedef int (*LTPLIST_NetService)(int op, void *buffer, int argument);
void LTPLIST_setNetService(LTPLIST_NetService service);
