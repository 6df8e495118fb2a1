// The customisation's editing core: the player and team being edited, the
// pick lists of the editor pages, each choice written into the database at
// once, the kits being edited, the description the player preview shows,
// the rating and value formulas and the money display.
#pragma once

#include <cstdint>

#include "data/dbplayer.h"
#include "data/dbteam.h"
#include "frontend/render/mofe.h"

struct FEScreen;
struct FEObject;

enum {
    CUST_POSITIONS = 36,       // position names by code
    CUST_EDIT_POSITIONS = 32,  // codes the editor offers
    CUST_SKILL_LISTS = 8,
    CUST_NATION_GROUPS = 5,
    CUST_KIT_COLOURS = 23,
    CUST_KIT_DISABLED = 20,    // the swatch of a disabled colour
    CUST_HAIR_COLOURS = 6,
    CUST_SKIN_TONES = 4,
    CUST_SHIRT_STYLES = 42,    // 0-41; 42 is the team's original kit
    CUST_ORIGINAL_KIT = 42,
    CUST_SHORTS_STYLES = 13,   // rows offered; the database keeps 0-11
    CUST_SOCKS_STYLES = 4,
    CUST_SQUAD = 664,
    CUST_SQUAD_NUMBERS = 32,
    CUST_SHIRT_NUMBERS = 100,
    CUST_NAME_FIELD = 19,      // characters of a first or last name
    CUST_TEAM_NAME_FIELD = 14,
    CUST_NATIONS = 200,
    CUST_MIN_VALUE = 100000,
    CUST_FACE_ROWS = 19,       // face rows; row 19 is the real face
};

// Text ids the editors show.
enum {
    CUST_TEXT_PLAYER_STORE_FAILED = 1098,
    CUST_TEXT_TEAM_STORE_FAILED = 1099,
    CUST_TEXT_BRAZIL_MONEY = 5002,
    CUST_TEXT_NEW_TEAM = 6580,
    CUST_TEXT_YES = 6447,
    CUST_TEXT_NO = 6446,
    CUST_TEXT_HEIGHT_UNIT = 7463,
    CUST_TEXT_WEIGHT_UNIT = 7464,
    CUST_TEXT_FIRST_NAME = 7714,
    CUST_TEXT_LAST_NAME = 7715,
    CUST_TEXT_FULL = 7416, // no room for another player or team
};

// Box id of the failed-store message.
enum { CUST_BOX_STORE = 3 };

// The kits being edited: kit k (0 home, 1 away), part p (0 shirt, 1 shorts,
// 2 socks), three colours (0-22) and a style each.
struct KitEdit {
    int32_t colour[2][3][3];
    int32_t style[2][3];
};

// The description the player preview reads (one record for both sides).
enum { CUST_PREVIEW_WORDS = 19 };

// The customise hub's lists: groups (ended by 0), teams and players.
enum { CUST_HUB_GROUPS = 40, CUST_HUB_TEAMS = 64 };
// The built-in groups the hub and the squad builder offer.
enum { CUST_BUILTIN_GROUPS = 22 };
extern const uint16_t CUSTEDIT_builtinGroups[CUST_BUILTIN_GROUPS];

// The choices of the customise menu and hub that the editors follow.
struct CustomSelection {
    int32_t hubMode;   // 1: a page opened from the hub returns there
    int32_t teamId;    // the chosen team (0xFFFF: none)
    int32_t newTeam;   // the team editor created its team in this run
    int32_t newPlayer; // page 1 created its player in this run
    int32_t leaving;   // page 1 deleted its new player
    int32_t hubKind;   // 0 players, 1 teams, 2 custom cups
    int32_t groupId;   // the chosen group (0xFFFF: none, 0: all groups)
    int32_t playerId;  // the chosen player (0xFFFF: none)
    int32_t secondChoice; // the choice box offers the existing items
    int32_t failedRoom;   // the kind whose room check failed last
    uint16_t groups[CUST_HUB_GROUPS + 1];
    uint16_t teams[CUST_HUB_TEAMS];
    uint16_t players[CUST_SQUAD];
    int32_t groupCount;
    int32_t teamCount;
    int32_t playerCount;
    int16_t rows[3];      // the rows of the group, team and player lists kept
    int32_t listEmpty;    // the last list filled had no rows
    int32_t restoreRows;  // the lists take the kept rows
};

struct CustomEditState {
    int32_t teamMode;
    int32_t teamId;
    int32_t kitIndex;
    int32_t goalkeeper;
    int32_t realFace;
    int32_t faceLock;
    int32_t faceChoice;
    uint16_t realFaceId;
    uint16_t faceIndex;
    int32_t numberNext; // 1: the shirt-number search moves on, 0: back
    int32_t originalKit;
    KitEdit kit;
    int32_t playerTeam; // 0xFFFF: none
    int32_t playerId;
    PreviewDesc preview;
    TeamInfo team;
    PlayerInfo player;
    PlayerInfo raw;
    int32_t squadIndex;
    uint32_t squad[CUST_SQUAD];
    uint8_t numbers[CUST_SQUAD_NUMBERS];
    int32_t squadCount;
    char16_t nameCopy[36];
    uint16_t nations[CUST_NATIONS];
    int32_t nationCount;
};

CustomEditState *CUSTEDIT_state();
CustomSelection *CUSTEDIT_selection();
// Forgets the team chosen for editing.
void CUSTEDIT_clearTeamSelection();
// The selection as the customise menu starts it: creation mode, nothing
// chosen, no kept rows.
void CUSTEDIT_resetSelection();
// The database's edit sections copied into the settings buffer (flags 8,
// 16, 32, 64, 4, 128, 1, 2, 512, 256 in that order), then the custom cups.
void CUSTEDIT_snapshotSections();

// ---------------------------------------------------------------- tables
int CUSTEDIT_positionTextId(int code);
// 0 goalkeeper, 1 defence, 2 midfield, 3 attack.
int CUSTEDIT_positionGroup(int code);
// The skill shown by list n (0-7) of the skills page.
int CUSTEDIT_skillOfList(int list, int goalkeeper);
int CUSTEDIT_nationGroup(int n);
uint32_t CUSTEDIT_kitColour(int index);     // 0 outside the table
uint32_t CUSTEDIT_hairColour(int value);    // 0: no colour
uint32_t CUSTEDIT_skinColour(int value);
// The nation table: pairs {team id, nationality code} of the database's
// national teams, ended by {-1, -1}.
struct CustNationPair {
    int32_t team;
    int32_t code;
};
const CustNationPair *CUSTEDIT_nationTable();
// The code of a national team, the first pair's when not found; the team
// of a code, the first pair's when not found.
int CUSTEDIT_nationCodeOfTeam(int team);
int CUSTEDIT_nationTeamOfCode(int code);

// ---------------------------------------------------------------- formulas
// Rating from eight list rows (0-6 each) in a position group; 0 for another
// group.
int CUSTEDIT_ratingOfRows(const int rows[CUST_SKILL_LISTS], int group);
// Value in money for a rating: at least 100,000, whole thousands.
int CUSTEDIT_valueFromRating(int rating, int group);
// Rating of a player's stored skills.
int CUSTEDIT_ratingOfPlayer(const PlayerInfo *player);
int CUSTEDIT_storedValue(const PlayerInfo *player);
int FESCR_tm_playerRating(uint32_t playerId);
int FESCR_tm_positionText(int code);

// Money in the language's currency: the digits of the converted amount (in
// thousands), "000", grouped, in the language's format. Returns the
// converted thousands; text holds at most n characters with the end mark.
int CUSTEDIT_formatMoney(uint32_t amount, int language, char16_t *text, int n);
// The text of an amount already converted (thousands).
void CUSTEDIT_moneyText(int32_t thousands, int language, char16_t *text, int n);
// The same shown in a text object of the screen.
int FESCR_showMoney(FEScreen *screen, uint32_t amount, uint32_t objectId);

// ---------------------------------------------------------------- players
// The full name from first and last name, and the first-name length.
int CUSTEDIT_joinName(const char16_t *first, const char16_t *last, char16_t *full, int n);
// A full name split into its first and last name for showing.
void CUSTEDIT_splitName(const char16_t *full, int firstLength, char16_t *first, char16_t *last, int n);
// The shirt number the search accepts from start, moving by step (+1 / -1)
// round 0-99 past 0 and the numbers of the other squad members (self: the
// edited member's index, -1 none).
int CUSTEDIT_findShirtNumber(int start, int step, const uint8_t *numbers, int count, int self);

// ---------------------------------------------------------------- kits
// KitEdit from and into a team's attribute bytes (socks stored one higher).
void CUSTEDIT_unpackKits(const uint8_t *attr, KitEdit *kit);
void CUSTEDIT_packKits(const KitEdit *kit, uint8_t *attr);

// ---------------------------------------------------------------- preview
// The nineteen words sent to the player view.
void CUSTEDIT_previewWords(const PreviewDesc *desc, uint32_t words[CUST_PREVIEW_WORDS]);

// ---------------------------------------------------------------- screens
// Every operation below finds the screen's objects by id and skips a
// missing one.
FEObject *CUSTEDIT_find(FEScreen *screen, const char *id);
// 1 when the object is there and has this id.
int CUSTEDIT_isObject(const FEObject *object, const char *id);
int CUSTEDIT_getListSel(FEScreen *screen, const char *id); // -1: no such list
void CUSTEDIT_setListSel(FEScreen *screen, const char *id, int row);
// Disables (and takes out of navigation) or enables an object.
void CUSTEDIT_enableObject(FEScreen *screen, const char *id, int on);
void CUSTEDIT_hideObject(FEScreen *screen, const char *id);
void CUSTEDIT_showObject(FEScreen *screen, const char *id);
void CUSTEDIT_setText(FEScreen *screen, const char *id, const char16_t *text);
void CUSTEDIT_setTextId(FEScreen *screen, const char *id, int textId);
void CUSTEDIT_playSound(FEScreen *screen, int effect);

// List fillers: each empties the list, then adds its rows.
void CUSTEDIT_fillCountList(FEScreen *screen, const char *id, int n);     // 1..n
void CUSTEDIT_fillZeroCountList(FEScreen *screen, const char *id, int n); // 0..n-1
void CUSTEDIT_fillRangeList(FEScreen *screen, const char *id, int n, int first);
void CUSTEDIT_fillBlankList(FEScreen *screen, const char *id, int n);
void CUSTEDIT_fillTextList(FEScreen *screen, const char *id, int n, int firstText);
void CUSTEDIT_fillYesNoList(FEScreen *screen, const char *id);
void CUSTEDIT_fillHeightList(FEScreen *screen, const char *id, int n, int first, int step);
void CUSTEDIT_fillWeightList(FEScreen *screen, const char *id, int n, int first, int step);
void CUSTEDIT_fillPositionList(FEScreen *screen, const char *id);
void CUSTEDIT_fillNationList(FEScreen *screen, const char *id);

// Players.
// 0 when the player is a created player in no squad, else 1.
int CUSTEDIT_isNotFreePlayer(uint32_t playerId);
void CUSTEDIT_initPreview();
// What every player page does first on entering: the player table's edits
// committed, player mode, no face lock, and outside the hub the first squad row.
void CUSTEDIT_enterPlayerPage();
// Back from an editor page: to the hub when opened from it, otherwise the
// abandon question (text, box id).
void CUSTEDIT_backOrAbandon(FEScreen *screen, int text, int box);
void CUSTEDIT_showPlayerPage1(FEScreen *screen, int refreshPreview, int rebuildSquad);
void CUSTEDIT_showPlayerPage2(FEScreen *screen, int refreshPreview);
void CUSTEDIT_showPlayerPage3(FEScreen *screen, int refreshPreview);
// Kinds: 0-7 skills lists, 10 the slider, 11 position, 12 shirt number,
// 13 appearance A, 14 hair, 15 skin, 16 look only, 17 appearance B, 18
// foot, 19 nationality, 20 age, 21 height, 22 weight, 23 appearance C, 24
// appearance D, 25 the names.
void CUSTEDIT_applyPlayerChoice(FEScreen *screen, int kind);
void CUSTEDIT_applyFaceChoice(FEScreen *screen);
void CUSTEDIT_pickShirtNumber(FEScreen *screen);
void CUSTEDIT_applyNameFields(FEScreen *screen);
// 1 when stored; a failure shows the store message.
int CUSTEDIT_storePlayer(FEScreen *screen);
int CUSTEDIT_ratingFromLists(FEScreen *screen, int group);
int CUSTEDIT_listValue(FEScreen *screen);
void CUSTEDIT_showLookSwatches(FEScreen *screen);

// Teams.
void CUSTEDIT_loadTeam(FEScreen *screen);
// The name the name field shows: the short name, or "long name" when it
// fills all fifteen characters.
void CUSTEDIT_teamNameShown(const TeamInfo *team, char16_t name[36]);
int CUSTEDIT_storeTeam(FEScreen *screen);
// Kinds: 0 preview only, 3-5 colours, 6-8 styles, 9 the name.
void CUSTEDIT_applyTeamChoice(FEScreen *screen, int kind);
void CUSTEDIT_applyOriginalKit(FEScreen *screen);
void CUSTEDIT_syncOriginalKit(FEScreen *screen);
void CUSTEDIT_enableKitControls(FEScreen *screen, int on);
void CUSTEDIT_showKitStyle(FEScreen *screen);
void CUSTEDIT_showKitColourLists(FEScreen *screen);
void CUSTEDIT_showKitSwatches(FEScreen *screen);
// The part chosen in the part list (0 shirt, 1 shorts, 2 socks).
int CUSTEDIT_currentPart(FEScreen *screen);

// The preview.
void CUSTEDIT_buildPreviewDesc();
void CUSTEDIT_refreshPreview(FEScreen *screen);
// The preview's hooks installed in PLY1, the description sent, then the
// host started (argument 1 on the player pages, 0 in the team editor).
void CUSTEDIT_startPreview(FEScreen *screen, int playerPages);
// Player ids sorted by the rating of their stored skills, best first; equal
// ratings keep their order. The second sorts the squad ids of the state.
void CUSTEDIT_sortByRating(uint32_t *ids, int n);
void CUSTEDIT_sortSquadByRating();
// The real-face question: 1 when the preview can show the face id.
typedef int (*CUSTEDIT_FaceQuery)(FEScreen *screen, int faceId);
void CUSTEDIT_setPreviewFaceQuery(CUSTEDIT_FaceQuery query);

// ---------------------------------------------------------------- saves
// The user-file save the customisation screens queue: the pairs of storage
// jobs (12, 15), (16, 17), (11, 14), (9, 10), (13, 18), (7, 19). Returns
// the jobs queued.
int FESCR_ccteam_queueSaveJobs(FEScreen *owner);
