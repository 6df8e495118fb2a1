// The custom cup block and "cccreat": a new cup's format, team count,
// groups, teams leaving each group, round options and name, edited in the
// working slot that "ccteam" later stores into a free slot of the block.
#include "frontend/screens/cccreat.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "cmn/bytes.h"
#include "cmn/print.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/feedit.h"
#include "frontend/widgets/felist.h"
#include "shell/options.h"
#include "tournament/fetm.h"

namespace {

// A slot counts as free when its CUP_KEY word is 0, and otherwise the key is the id of the
// database group made for the cup. The lookups below go by that word alone, so whatever else a
// freed slot holds is left in place.
uint8_t g_cups[CUP_DATA_BYTES];

// Outlives a visit to the screen: the store step refreshes restoreRow and restoreCount each time
// it runs, and they are used on the next entry only if restore was set in between.
struct CreateState {
    int restore;      // "ccteam" asks to keep the team count
    int restoreRow;   // the team-count row and count kept
    int restoreCount;
    int noted[9];     // the nine lists' rows the name guard compares with
    int guardShowsText;
    char16_t keptName[FEEDIT_BUFFER];
};
CreateState g_create = {};

// The order must match g_create.noted, since both are walked with the same index.
const char *const kGuardLists[9] = {"SEL1", "SEL2", "SEL3", "SEL5", "SEL6", "SEL7", "SEL8", "SEL9", "SE10"};
// In row order, and the row number itself is stored as the cup's format, so reordering these
// changes what a saved cup means.
const int kFormatTexts[3] = {5688, 5685, 6579};
// The first month's rows, January to December: the row is the month the
// cup starts in (the builder's month index, kept in the slot).
const int kMonthTexts[12] = {5700, 5702, 5704, 5706, 5708, 5710, 5712, 5714, 5716, 5718, 5720, 5722};
const int kKnockoutTeams[4] = {4, 8, 16, 32};
const int kGroupTeams[5] = {4, 8, 16, 24, 32};

int get16(const uint8_t *w, int at) { return bytes::getLE16(w + at); }
void put16(uint8_t *w, int at, int v) { bytes::putLE16(w + at, (uint16_t)v); }
// The B half's count is the one the rules here read; CUP_A_TEAMS is only written, as a copy of it.
int teamsOf(const uint8_t *w) { return (int)bytes::getLE32(w + CUP_B_TEAMS); }

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }

uint8_t *work() { return FETM_getCustomCupSlot(); }

// The name being edited: the first half's in game mode 8.
int nameOffset() { return OPTIONS_getGameMode(OPTIONS_getCurrent()) == 8 ? CUP_A_NAME : CUP_B_NAME; }

// n is the size of out including the terminator. Copying stops at a zero, after CUP_NAME_CHARS
// characters or at n - 1, and out is terminated in each case.
void readName(const uint8_t *w, int at, char16_t *out, int n)
{
    int i = 0;
    for (; i < n - 1 && i < CUP_NAME_CHARS; i++) {
        out[i] = (char16_t)bytes::getLE16(w + at + 2 * i);
        if (!out[i])
            break;
    }
    out[std::min(i, n - 1)] = 0;
}

// The whole field is cleared first, so no tail of a longer name survives, and at most
// CUP_NAME_CHARS - 1 characters are copied. The last one therefore stays zero, which
// FESCR_cccreat_slotIsSound relies on. A null name leaves the field empty.
void writeName(uint8_t *w, int at, const char16_t *name)
{
    std::memset(w + at, 0, 2 * CUP_NAME_CHARS);
    for (int i = 0; name && name[i] && i < CUP_NAME_CHARS - 1; i++)
        bytes::putLE16(w + at + 2 * i, (uint16_t)name[i]);
}

void addNumber(FEObject *l, int n)
{
    FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)FEUTIL_tempWide(std::to_string(n).c_str()), 0);
}

// Emptying the list drops its old rows, so callers set the selection again afterwards. A screen
// without the list is left alone.
void fillNumbers(FEScreen *s, const char *id, const std::vector<int> &rows)
{
    if (FEObject *l = CUSTEDIT_find(s, id)) {
        FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
        for (int v : rows)
            addNumber(l, v);
    }
}

int rowOf(const std::vector<int> &rows, int value, int otherwise)
{
    for (size_t i = 0; i < rows.size(); i++)
        if (rows[i] == value)
            return (int)i;
    return otherwise;
}

// A negative selection is read as row 0, so the result can index a row table once its upper end is
// limited.
int selOf(FEScreen *s, const char *id) { return std::max(CUSTEDIT_getListSel(s, id), 0); }

// A list and its arrows enabled or disabled together.
void enableRow(FEScreen *s, const char *list, const char *left, const char *right, bool on)
{
    for (const char *id : {list, left, right})
        CUSTEDIT_enableObject(s, id, on ? 1 : 0);
}

// Finds the arrows that belong to a list and switches all three objects; an id that is not in the
// table does nothing.
void enableList(FEScreen *s, const char *list, bool on)
{
    static const struct {
        const char *list, *left, *right;
    } kArrows[] = {{"SEL1", "AR01", "AR02"}, {"SEL2", "AR03", "AR04"}, {"SEL3", "AR05", "AR06"},
                   {"SEL5", "AR09", "AR10"}, {"SEL6", "AR11", "AR12"}, {"SEL7", "AR13", "AR14"},
                   {"SEL8", "AR15", "AR16"}, {"SEL9", "AR17", "AR18"}, {"SE10", "AR19", "AR20"}};
    for (const auto &a : kArrows)
        if (!std::strcmp(a.list, list))
            enableRow(s, a.list, a.left, a.right, on);
}

// "SEL8" is off when the group stage leads straight to a final.
void updateSel8(FEScreen *s)
{
    // Groups times qualifiers is the number of teams that go on: 2 groups with 1 qualifier each
    // give 2, which is the final itself. Both values come from the working slot, so they must be
    // stored before this is called. A league returns early because its "SEL8" is switched off
    // elsewhere.
    const uint8_t *w = work();
    const int format = get16(w, CUP_FORMAT);
    if (format == CUP_FORMAT_LEAGUE)
        return;
    enableList(s, "SEL8", !(format == CUP_FORMAT_GROUPS && get16(w, CUP_GROUPS) * get16(w, CUP_QUALIFIERS) == 2));
}

// The qualifier list is on when it offers a choice (formats 1 and 2 leave it).
void refreshQualifiers(FEScreen *s)
{
    if (get16(work(), CUP_FORMAT) != CUP_FORMAT_GROUPS)
        return;
    // The choice is judged by the rows now in the list, so the list has to be filled first. For 8
    // teams in 2 groups it holds 1 and 2 and is on; for 4 teams in 2 groups it holds only 1 and is
    // off.
    FEObject *l = CUSTEDIT_find(s, "SEL7");
    const int rows = l ? (int)FEOBJ_send(l, FELIST_MSG_COUNT, 0, 0) : 0;
    enableList(s, "SEL7", rows > 1);
}

// A negative selectRow means "find the row of the stored count, else row 0". With no rows at all,
// as for a league of 2 or 3 teams, the selection passed on is -1.
void fillQualifiers(FEScreen *s, int selectRow)
{
    const uint8_t *w = work();
    const std::vector<int> rows = FESCR_cccreat_qualifierRows(get16(w, CUP_GROUPS), teamsOf(w));
    fillNumbers(s, "SEL7", rows);
    const int row = selectRow >= 0 ? selectRow : rowOf(rows, get16(w, CUP_QUALIFIERS), 0);
    CUSTEDIT_setListSel(s, "SEL7", std::min(row, (int)rows.size() - 1));
}

// Works like fillQualifiers, one step earlier in the chain: it depends on the stored format and
// team count, and the qualifier rows depend in turn on the stored group count.
void fillGroupsFor(FEScreen *s, int selectRow)
{
    const uint8_t *w = work();
    const std::vector<int> rows = FESCR_cccreat_groupRows(get16(w, CUP_FORMAT), teamsOf(w));
    fillNumbers(s, "SEL5", rows);
    const int row = selectRow >= 0 ? selectRow : rowOf(rows, get16(w, CUP_GROUPS), 0);
    CUSTEDIT_setListSel(s, "SEL5", std::min(row, (int)rows.size() - 1));
}

// The team list for the format; selects the row given, else the row of
// the count (or the last row).
void fillTeamsFor(FEScreen *s, int selectRow)
{
    const uint8_t *w = work();
    const std::vector<int> rows = FESCR_cccreat_teamRows(get16(w, CUP_FORMAT));
    fillNumbers(s, "SEL3", rows);
    int row = selectRow >= 0 ? selectRow : rowOf(rows, teamsOf(w), (int)rows.size() - 1);
    // While a return is being restored, the kept count beats even an explicit selectRow. The count
    // is looked up again because a row number means nothing in another format's list.
    if (g_create.restore)
        row = rowOf(rows, g_create.restoreCount, row);
    CUSTEDIT_setListSel(s, "SEL3", std::min(row, (int)rows.size() - 1));
}

void showName(FEScreen *s)
{
    FEObject *edit = CUSTEDIT_find(s, "EDIT");
    if (!edit)
        return;
    char16_t name[FEEDIT_BUFFER];
    readName(work(), nameOffset(), name, FEEDIT_BUFFER);
    FEOBJ_send(edit, FEEDIT_MSG_SETTEXT, (intptr_t)name, 0);
}

// ---------------------------------------------------------------- name guard

bool guardActive() { return FETEXT_language() == FETEXT_LANGUAGE_JAPANESE; }

// True only when all nine lists stand on the rows noted at entry; one moved list is enough to make
// it false.
bool atNotedRows(FEScreen *s)
{
    for (int i = 0; i < 9; i++)
        if (CUSTEDIT_getListSel(s, kGuardLists[i]) != g_create.noted[i])
            return false;
    return true;
}

// Switches the name field between a fixed, locked text and the kept, editable name. The flag set
// at the end tells the store and tick steps that the field does not hold the user's name, so the
// fixed text is never saved as one.
void guardShow(FEScreen *s, bool fixedText)
{
    FEObject *edit = CUSTEDIT_find(s, "EDIT");
    if (!edit)
        return;
    FEOBJ_send(edit, FEEDIT_MSG_CLEAR, 0, 0);
    FEOBJ_send(edit, FEEDIT_MSG_SETTEXT, (intptr_t)(fixedText ? TEXT_get(CCCREAT_TEXT_NAME_GUARD) : g_create.keptName),
               0);
    FEOBJ_send(edit, fixedText ? FEMSG_LOCK : FEMSG_UNLOCK, 0, 0);
    g_create.guardShowsText = fixedText ? 1 : 0;
}

void guardEnter(FEScreen *s, int restoring)
{
    // On a fresh entry the rows and name are noted first, so the comparison below matches and the
    // fixed text appears. On a restored entry the earlier notes stay, and lists that differ from
    // them bring the kept name back.
    if (!restoring) {
        for (int i = 0; i < 9; i++)
            g_create.noted[i] = CUSTEDIT_getListSel(s, kGuardLists[i]);
        if (FEObject *edit = CUSTEDIT_find(s, "EDIT"))
            FEOBJ_send(edit, FEEDIT_MSG_GETTEXT, (intptr_t)g_create.keptName, 0);
    }
    guardShow(s, atNotedRows(s));
}

void guardAfterChange(FEScreen *s)
{
    const bool noted = atNotedRows(s);
    // Acts only when the state flips. Showing the name again on each list change would overwrite
    // what the user has typed with the kept name.
    if (noted != (g_create.guardShowsText != 0))
        guardShow(s, noted);
}

// ---------------------------------------------------------------- messages

void activate(FEScreen *s, FEObject *o, intptr_t argument)
{
    uint8_t *w = work();
    // Read before any store, so in the "SEL1" branch this is still the old format; that branch
    // relies on the slot instead.
    const int format = get16(w, CUP_FORMAT);
    if (is(o, "SEL1") || is(o, "AR01") || is(o, "AR02")) {
        if (argument)
            return;
        // The store puts the newly chosen format into the slot, from which applyFormat reads it.
        // In the other order the lists would be laid out for the previous format.
        FESCR_cccreat_store(s);
        FESCR_cccreat_applyFormat(s);
        refreshQualifiers(s);
    } else if (is(o, "SEL2") || is(o, "AR03") || is(o, "AR04")) {
        FESCR_cccreat_store(s);
    } else if (is(o, "SEL3") || is(o, "AR05") || is(o, "AR06")) {
        // A nonzero argument moves the focus on instead of changing a value. "SEL5" is skipped
        // outside the group format, where it is disabled.
        if (argument) {
            if (FEObject *next = CUSTEDIT_find(s, format != CUP_FORMAT_GROUPS ? "SEL8" : "SEL5"))
                FE_setFocus(s, next);
            // This path returns without a store, so the A half's copy of the team count is brought
            // up to date here.
            bytes::putLE32(w + CUP_A_TEAMS, (uint32_t)teamsOf(w));
            return;
        }
        // Each fill reads what the store before it wrote: teams, then groups, then qualifiers. The
        // group row is kept rather than the count: with 32 teams row 1 of {2, 4, 8} is 4 groups,
        // and after a change to 16 teams row 1 of {1, 2, 4, 8} is 2 groups.
        FESCR_cccreat_store(s);
        fillGroupsFor(s, -1);
        FESCR_cccreat_store(s);
        fillQualifiers(s, -1);
        FESCR_cccreat_store(s);
        refreshQualifiers(s);
        updateSel8(s);
    } else if (is(o, "SEL5") || is(o, "AR09") || is(o, "AR10")) {
        FESCR_cccreat_store(s);
        if (format == CUP_FORMAT_KNOCKOUT)
            put16(w, CUP_GROUPS, teamsOf(w) / 2);
        else if (format == CUP_FORMAT_LEAGUE)
            put16(w, CUP_GROUPS, 1);
        // The qualifier rows depend on the group count just stored, and the second store then
        // records the row the refilled list ended up on.
        fillQualifiers(s, -1);
        FESCR_cccreat_store(s);
        refreshQualifiers(s);
        updateSel8(s);
    } else if (is(o, "SEL7") || is(o, "AR13") || is(o, "AR14")) {
        FESCR_cccreat_store(s);
        updateSel8(s);
    } else if (is(o, "SEL8") || is(o, "AR15") || is(o, "AR16")) {
        if (argument) {
            if (FEObject *next = CUSTEDIT_find(s, format != CUP_FORMAT_GROUPS ? "SEL3" : "SEL7"))
                FE_setFocus(s, next);
            bytes::putLE32(w + CUP_A_TEAMS, (uint32_t)teamsOf(w));
            return;
        }
        FESCR_cccreat_store(s);
    } else {
        FESCR_cccreat_store(s);
    }
    if (guardActive())
        guardAfterChange(s);
}

void tick(FEScreen *s)
{
    FEObject *edit = CUSTEDIT_find(s, "EDIT");
    // Nothing is filled in while the field has the focus, so the user can empty it and type a new
    // name, nor while the guard's fixed text is showing.
    if (!edit || FE_getFocus() == edit || g_create.guardShowsText)
        return;
    uint8_t *w = work();
    char16_t name[FEEDIT_BUFFER] = {};
    readName(w, nameOffset(), name, FEEDIT_BUFFER);
    // The test looks at the name in the working slot, not at the text in the edit field; showName
    // then brings the field into line with the slot.
    if (!name[0]) {
        writeName(w, CUP_A_NAME, TEXT_get(CCCREAT_TEXT_NEW_CUP));
        writeName(w, CUP_B_NAME, TEXT_get(CCCREAT_TEXT_NEW_CUP));
        showName(s);
    }
}

void forward(FEScreen *s)
{
    // Must come before the store, which skips the name while the fixed text is showing. This puts
    // the kept name back so that it gets saved.
    if (g_create.guardShowsText)
        guardShow(s, false);
    FESCR_cccreat_store(s);
    uint8_t *w = work();
    char16_t name[FEEDIT_BUFFER];
    readName(w, nameOffset(), name, FEEDIT_BUFFER);
    // Both halves get the default, whichever one is being edited, because the group created next
    // takes its name from the B half.
    if (!name[0]) {
        writeName(w, CUP_A_NAME, TEXT_get(CCCREAT_TEXT_NEW_CUP));
        writeName(w, CUP_B_NAME, TEXT_get(CCCREAT_TEXT_NEW_CUP));
    }
    // The group has to exist before moving on, since its id becomes the slot's key. On failure the
    // screen stays open with the edited values intact.
    if (!FESCR_cccreat_createGroup()) {
        PRINT_print(PRINT_ALERT, "cccreat: no room for the cup's group\n");
        return;
    }
    FE_gotoScreen(SCR_CCTEAM, 0);
}

} // namespace

// ---------------------------------------------------------------- the block

uint8_t *FESCR_cccreat_getData() { return g_cups; }

// An index outside 0..CUP_SLOTS - 1 gives null.
uint8_t *FESCR_cccreat_slot(int i) { return i >= 0 && i < CUP_SLOTS ? g_cups + CUP_SLOT_BYTES * i : nullptr; }

int FESCR_cccreat_findFree()
{
    for (int i = 0; i < CUP_SLOTS; i++)
        if (get16(FESCR_cccreat_slot(i), CUP_KEY) == 0)
            return i;
    return -1;
}

int FESCR_cccreat_find(int key)
{
    // Key 0 marks a free slot, so searching for it would return an unused slot as if it were a
    // cup.
    if (key <= 0)
        return -1;
    for (int i = 0; i < CUP_SLOTS; i++)
        if (get16(FESCR_cccreat_slot(i), CUP_KEY) == key)
            return i;
    return -1;
}

void FESCR_cccreat_release(int key)
{
    const int i = FESCR_cccreat_find(key);
    if (i >= 0)
        put16(FESCR_cccreat_slot(i), CUP_KEY, 0);
}

void FESCR_cccreat_clearAll()
{
    for (int i = 0; i < CUP_SLOTS; i++)
        put16(FESCR_cccreat_slot(i), CUP_KEY, 0);
}

// The list is never empty, and a format that is neither league nor knockout gets the group counts.
// A league's row is its team count less 2, so 16 teams are row 14.
std::vector<int> FESCR_cccreat_teamRows(int format)
{
    std::vector<int> rows;
    if (format == CUP_FORMAT_LEAGUE)
        for (int n = 2; n <= 24; n++)
            rows.push_back(n);
    else if (format == CUP_FORMAT_KNOCKOUT)
        rows.assign(std::begin(kKnockoutTeams), std::end(kKnockoutTeams));
    else
        rows.assign(std::begin(kGroupTeams), std::end(kGroupTeams));
    return rows;
}

// Group counts double up to 8 and stay below the team count, so a group has at least 2 teams;
// above 16 teams a single group is not offered. 4 teams give {1, 2}, 16 give {1, 2, 4, 8}, and 24
// or 32 give {2, 4, 8}.
std::vector<int> FESCR_cccreat_groupRows(int format, int teams)
{
    if (format == CUP_FORMAT_KNOCKOUT)
        return {teams / 2};
    if (format == CUP_FORMAT_LEAGUE)
        return {1};
    std::vector<int> rows;
    for (int g = teams <= 16 ? 1 : 2; g <= 8 && g < teams; g *= 2)
        rows.push_back(g);
    return rows;
}

// At most half of a group goes on, and at least 2 teams overall. 16 teams in 1 group give {2, 4,
// 8}, 24 teams in 8 groups of 3 give {1}, and 3 teams in 1 group give nothing. The check on groups
// also prevents a division by zero.
std::vector<int> FESCR_cccreat_qualifierRows(int groups, int teams)
{
    std::vector<int> rows;
    if (groups <= 0)
        return rows;
    for (int a = 1; a <= 8; a *= 2)
        if (2 * a <= teams / groups && groups * a >= 2)
            rows.push_back(a);
    return rows;
}

// Rebuilds the same row lists the screen offers and accepts only values found in them, so a change
// to those lists also changes which saved cups pass.
int FESCR_cccreat_slotIsSound(const uint8_t *w)
{
    const int format = get16(w, CUP_FORMAT);
    if (format > CUP_FORMAT_LEAGUE)
        return 0;
    const int teams = teamsOf(w);
    const std::vector<int> teamRows = FESCR_cccreat_teamRows(format);
    if (rowOf(teamRows, teams, -1) < 0)
        return 0;
    const int groups = get16(w, CUP_GROUPS);
    if (rowOf(FESCR_cccreat_groupRows(format, teams), groups, -1) < 0)
        return 0;
    const std::vector<int> qualifiers = FESCR_cccreat_qualifierRows(groups, teams);
    // Only the group format is held to a listed qualifier count; a small league has no rows and
    // its stored value may be left over.
    if (format == CUP_FORMAT_GROUPS && rowOf(qualifiers, get16(w, CUP_QUALIFIERS), -1) < 0)
        return 0;
    // Both names need a zero within their field, whichever half the current game mode edits.
    for (int at : {(int)CUP_A_NAME, (int)CUP_B_NAME}) {
        bool ended = false;
        for (int i = 0; i < CUP_NAME_CHARS && !ended; i++)
            ended = get16(w, at + 2 * i) == 0;
        if (!ended)
            return 0;
    }
    return 1;
}

// Frees used slots that fail the soundness test and returns how many; slots that are already free
// are not examined.
int FESCR_cccreat_checkSlots()
{
    int freed = 0;
    for (int i = 0; i < CUP_SLOTS; i++) {
        uint8_t *w = FESCR_cccreat_slot(i);
        const int key = get16(w, CUP_KEY);
        if (key == 0 || FESCR_cccreat_slotIsSound(w))
            continue;
        PRINT_print(PRINT_ALERT, "cccreat: custom cup slot %d (group %d) is damaged and is freed\n", i, key);
        put16(w, CUP_KEY, 0);
        freed++;
    }
    return freed;
}

// Only the flag changes here; the row and count it refers to are those of the last store.
void FESCR_cccreat_setRestore(int on) { g_create.restore = on ? 1 : 0; }
int FESCR_cccreat_getRestore() { return g_create.restore; }

// ---------------------------------------------------------------- the screen

void FESCR_cccreat_fill(FEScreen *s)
{
    uint8_t *w = work();
    // An out-of-range format selects the last row here, but the slot's own value is not corrected
    // until the next store.
    const int format = std::min(get16(w, CUP_FORMAT), 2);
    if (FEObject *l = CUSTEDIT_find(s, "SEL1")) {
        FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
        for (int t : kFormatTexts)
            FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)TEXT_get(t), 0);
    }
    CUSTEDIT_setListSel(s, "SEL1", format);
    put16(w, CUP_B_WORD, 0);
    fillNumbers(s, "SEL2", {1, 2, 4});
    CUSTEDIT_setListSel(s, "SEL2", format == CUP_FORMAT_GROUPS ? 0 : 1);
    // The slot is set along with the list: row 0 of {1, 2, 4} is 1 and row 1 is 2.
    put16(w, CUP_B_SEL2, format == CUP_FORMAT_GROUPS ? 1 : 2);
    // Put into the slot before the lists are built, because the group and qualifier rows are
    // worked out from the slot's team count.
    if (g_create.restore)
        bytes::putLE32(w + CUP_B_TEAMS, (uint32_t)g_create.restoreCount);
    fillTeamsFor(s, g_create.restore ? g_create.restoreRow : -1);
    if (format == CUP_FORMAT_KNOCKOUT)
        put16(w, CUP_GROUPS, teamsOf(w) / 2);
    fillGroupsFor(s, -1);
    enableList(s, "SEL5", format != CUP_FORMAT_KNOCKOUT);
    fillNumbers(s, "SEL6", {1, 2, 4});
    put16(w, CUP_A_SEL6, 1);
    CUSTEDIT_setListSel(s, "SEL6", 0);
    if (format == CUP_FORMAT_KNOCKOUT)
        enableList(s, "SEL6", false);
    fillQualifiers(s, -1);
    // With 4 teams there is nothing to choose: 1 group allows only 2 qualifiers and 2 groups allow
    // only 1.
    if (format == CUP_FORMAT_KNOCKOUT || teamsOf(w) == 4)
        enableList(s, "SEL7", false);
    fillNumbers(s, "SEL8", {1, 2});
    // The slot holds 1 or 2 and the row is one less; the clamp turns an unset 0 into row 0.
    CUSTEDIT_setListSel(s, "SEL8", std::clamp(get16(w, CUP_SEL8) - 1, 0, 1));
    updateSel8(s);
    fillNumbers(s, "SEL9", {1, 2});
    CUSTEDIT_setListSel(s, "SEL9", std::clamp(get16(w, CUP_SEL9) - 1, 0, 1));
    if (FEObject *l = CUSTEDIT_find(s, "SE10")) {
        FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
        for (int t : kMonthTexts)
            FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)TEXT_get(t), 0);
    }
    CUSTEDIT_setListSel(s, "SE10", std::clamp(get16(w, CUP_B_SE10), 0, 11));
    showName(s);
}

// Lays the lists out afresh for the format already in the slot and picks default rows. Teams,
// groups and qualifiers are settled in that order, since each list is derived from the value
// before it.
void FESCR_cccreat_applyFormat(FEScreen *s)
{
    uint8_t *w = work();
    const int format = get16(w, CUP_FORMAT);
    const bool groups = format == CUP_FORMAT_GROUPS, knockout = format == CUP_FORMAT_KNOCKOUT;
    enableList(s, "SEL5", groups);
    enableList(s, "SEL2", groups);
    enableList(s, "SEL7", groups);
    enableList(s, "SEL6", format == CUP_FORMAT_LEAGUE);
    enableList(s, "SEL9", groups || knockout);
    if (format == CUP_FORMAT_LEAGUE)
        enableList(s, "SEL8", false);
    // The team list for the format: 16 teams, or 32 in groups; the count
    // kept for the way back wins.
    const std::vector<int> rows = FESCR_cccreat_teamRows(format);
    fillTeamsFor(s, rowOf(rows, groups ? 32 : 16, (int)rows.size() - 1));
    // The count is taken from the row the list reports as selected, so slot and list agree before
    // the groups are derived from it.
    bytes::putLE32(w + CUP_B_TEAMS, (uint32_t)rows[(size_t)selOf(s, "SEL3")]);
    const int teams = teamsOf(w);
    if (knockout)
        put16(w, CUP_GROUPS, teams / 2);
    else if (!groups)
        put16(w, CUP_GROUPS, 1);
    const std::vector<int> groupRows = FESCR_cccreat_groupRows(format, teams);
    int groupRow = 0;
    // Picks the largest group count that leaves at least 8 teams in a group: 32 / 8 is 4, so {2,
    // 4, 8} gives row 1, which is 4 groups.
    for (size_t i = 0; i < groupRows.size(); i++)
        if (groupRows[i] <= teams / 8)
            groupRow = (int)i;
    fillGroupsFor(s, groups ? std::min(groupRow, 2) : 0);
    put16(w, CUP_GROUPS, groupRows[(size_t)std::min(selOf(s, "SEL5"), (int)groupRows.size() - 1)]);
    const std::vector<int> qualifiers = FESCR_cccreat_qualifierRows(get16(w, CUP_GROUPS), teams);
    // Prefers the second choice when there is one: 4 groups of 8 offer {1, 2, 4}, so 2 qualify
    // from each and 8 teams go on.
    fillQualifiers(s, qualifiers.size() >= 2 ? 1 : 0);
    // Records the chosen rows in the slot; updateSel8 needs the new qualifier count from there.
    FESCR_cccreat_store(s);
    updateSel8(s);
}

// Copies the lists' rows into the working slot as values. Format comes first, then teams, groups
// and qualifiers, because each row is looked up in a list computed from the values before it. Rows
// are limited to the end of their list.
void FESCR_cccreat_store(FEScreen *s)
{
    uint8_t *w = work();
    put16(w, CUP_A_WORD, 0);
    const int format = std::min(selOf(s, "SEL1"), 2);
    put16(w, CUP_FORMAT, format);
    static const int kPowers[4] = {1, 2, 4, 8};
    put16(w, CUP_B_SEL2, kPowers[std::min(selOf(s, "SEL2"), 2)]);
    const std::vector<int> teamRows = FESCR_cccreat_teamRows(format);
    // Right after a format change "SEL3" still shows the old format's rows: row 22 of a league, 24
    // teams, is cut to row 3 of the knockout list, 32 teams, until applyFormat chooses again.
    const int teamRow = std::min(selOf(s, "SEL3"), (int)teamRows.size() - 1);
    const int teams = teamRows[(size_t)teamRow];
    bytes::putLE32(w + CUP_B_TEAMS, (uint32_t)teams);
    // Kept on each store so that a later return to the screen can bring this team count back.
    g_create.restoreRow = teamRow;
    g_create.restoreCount = teams;
    const std::vector<int> groupRows = FESCR_cccreat_groupRows(format, teams);
    if (format == CUP_FORMAT_KNOCKOUT) {
        put16(w, CUP_GROUPS, teams / 2);
        fillNumbers(s, "SEL5", groupRows);
        CUSTEDIT_setListSel(s, "SEL5", 0);
    } else if (format == CUP_FORMAT_LEAGUE) {
        put16(w, CUP_GROUPS, 1);
    } else if (!groupRows.empty()) {
        put16(w, CUP_GROUPS, groupRows[(size_t)std::min(selOf(s, "SEL5"), (int)groupRows.size() - 1)]);
    }
    put16(w, CUP_A_SEL6, kPowers[std::min(selOf(s, "SEL6"), 2)]);
    const std::vector<int> qualifiers = FESCR_cccreat_qualifierRows(get16(w, CUP_GROUPS), teams);
    // With no rows, as in a league of 2 or 3 teams, the slot keeps its previous qualifier count.
    if (!qualifiers.empty())
        put16(w, CUP_QUALIFIERS, qualifiers[(size_t)std::min(selOf(s, "SEL7"), (int)qualifiers.size() - 1)]);
    put16(w, CUP_SEL8, selOf(s, "SEL8") + 1);
    put16(w, CUP_SEL9, selOf(s, "SEL9") + 1);
    put16(w, CUP_B_SE10, std::min(selOf(s, "SE10"), 11));
    // While the guard's fixed text is in the field, the name already in the slot is left as it is.
    if (FEObject *edit = CUSTEDIT_find(s, "EDIT"); edit && !g_create.guardShowsText) {
        char16_t name[FEEDIT_BUFFER] = {};
        FEOBJ_send(edit, FEEDIT_MSG_GETTEXT, (intptr_t)name, 0);
        writeName(w, nameOffset(), name);
    }
    bytes::putLE32(w + CUP_A_TEAMS, (uint32_t)teams);
}

// Creates a database group under the cup's name and ties the working slot to it by storing the
// group's id as the key. Returns 0 with the slot untouched when no group can be created.
int FESCR_cccreat_createGroup()
{
    uint8_t *w = work();
    GroupInfo group;
    if (!DB_createGroup(&group, 0))
        return 0;
    char16_t name[FEEDIT_BUFFER];
    readName(w, CUP_B_NAME, name, FEEDIT_BUFFER);
    DB_copyName(group.name, name, 32);
    DB_setGroup(&group, group.id);
    put16(w, CUP_KEY, group.id);
    return 1;
}

intptr_t FESCR_cccreat_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER: {
        // The length limit is set before the fill puts the stored name into the field.
        if (FEObject *edit = CUSTEDIT_find(s, "EDIT"))
            FEOBJ_send(edit, FEEDIT_MSG_MAXLENGTH, 0, CCCREAT_NAME_FIELD);
        // Saved for guardEnter. The flag itself must stay set through the fill, which uses it to
        // choose the team count.
        const int restoring = g_create.restore;
        g_create.guardShowsText = 0;
        FESCR_cccreat_fill(s);
        // The format's enabling rules, without moving the rows just set.
        const int format = get16(work(), CUP_FORMAT);
        enableList(s, "SEL2", format == CUP_FORMAT_GROUPS);
        enableList(s, "SEL6", format == CUP_FORMAT_LEAGUE);
        enableList(s, "SEL9", format != CUP_FORMAT_LEAGUE);
        if (format != CUP_FORMAT_GROUPS) {
            enableList(s, "SEL5", false);
            enableList(s, "SEL7", false);
        }
        if (format == CUP_FORMAT_LEAGUE)
            enableList(s, "SEL8", false);
        else
            refreshQualifiers(s);
        // Comes after the fill, because the guard notes or compares the rows that are now
        // selected.
        if (guardActive())
            guardEnter(s, restoring);
        // Cleared last; left set, it would make each later refill of the team list jump back to
        // the kept count.
        g_create.restore = 0;
        break;
    }
    case FEMSG_TICK:
        tick(s);
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1), p2);
        return 1;
    // Only focus on "SEL1" goes on to the default handling; for other objects the message ends
    // here.
    case FEMSG_FOCUSED:
        if (CUSTEDIT_isObject(reinterpret_cast<FEObject *>(p1), "SEL1"))
            break;
        return 1;
    case FEMSG_FORWARD:
        forward(s);
        return 1;
    case FEMSG_BACK:
        // Leaving needs a confirmation. The reply arrives as FEMSG_ANSWER carrying this box's id,
        // and any answer but yes stays on the screen.
        MSGBOX_open(s, CCCREAT_TEXT_BACK, 8, 0, CCCREAT_BOX_BACK);
        return 1;
    case FEMSG_COMMAND: {
        FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "FRWD")) {
            forward(s);
            return 1;
        }
        if (is(o, "IBAC")) {
            MSGBOX_open(s, CCCREAT_TEXT_BACK, 8, 0, CCCREAT_BOX_BACK);
            return 1;
        }
        return FESCR_commonProc(s, message, p1, p2);
    }
    case FEMSG_ANSWER:
        if (p1 == CCCREAT_BOX_BACK) {
            if (p2 == MSGBOX_YES)
                FE_gotoScreen(SCR_CUSTMAIN, 0);
            return 1;
        }
        return FESCR_commonProc(s, message, p1, p2);
    case FEMSG_KEYCODE:
        FE_handleNetKey(s, (int)p2);
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_cccreat_register() { FE_registerScreen(SCR_CCCREAT, FESCR_cccreat_proc, 3); }
