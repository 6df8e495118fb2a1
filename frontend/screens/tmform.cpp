// "tmform", the formation page of team management (also the pause menus'
// "pmform"): the formation of the active tactic set, a shape for each of its
// three lines and the five-step slider, each change stored at once and
// shown on the pitch field.
#include "frontend/screens/tm.h"

#include <cstdio>
#include <cstring>

#include "cmn/config.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/screens/custedit.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fefield.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/feslider.h"

namespace {

// Passed to each TEAMSHEET call of the page, so the sheet is read, validated and stored in one and
// the same mode.
constexpr int SHEET_MODE = 2;
constexpr int NOT_LISTED = 99;
// Highest of the five steps 0 to 4. The widget counts the other way round, so this is also the
// number both directions subtract from.
constexpr int SLIDER_TOP = 4;
constexpr int LANGUAGE_JAPANESE = 11;
// The lines' labels: defence (a text of the family), midfield, attack.
constexpr int TEXT_DEFENCE = 8606, TEXT_MIDFIELD = 5876, TEXT_ATTACK = 6069;

struct Formation {
    const char *name;
    uint8_t lines[3];
};

// The three numbers leave the goalkeeper out: they add up to ten here, and to one less than the
// players in each shorter list below. They are compared byte for byte with a set's lines, so their
// order must stay defence, midfield, attack.
const Formation k11[] = {{"3-4-3", {3, 4, 3}}, {"3-5-2", {3, 5, 2}}, {"4-3-3", {4, 3, 3}}, {"4-4-2", {4, 4, 2}},
                         {"4-5-1", {4, 5, 1}}, {"5-3-2", {5, 3, 2}}, {"5-4-1", {5, 4, 1}}};
const Formation k10[] = {{"3-3-3", {3, 3, 3}}, {"3-4-2", {3, 4, 2}}, {"3-5-1", {3, 5, 1}},
                         {"4-3-2", {4, 3, 2}}, {"4-4-1", {4, 4, 1}}, {"5-3-1", {5, 3, 1}}};
const Formation k9[] = {{"3-3-2", {3, 3, 2}}, {"3-4-1", {3, 4, 1}}, {"4-3-1", {4, 3, 1}}};
const Formation k8[] = {{"3-2-2", {3, 2, 2}}, {"3-3-1", {3, 3, 1}}};
const Formation k7[] = {{"3-2-1", {3, 2, 1}}};

struct FormationList {
    int players;
    const Formation *list;
    int count;
};
// The count beside each list is written by hand and bounds every loop and step over it, so it has
// to change together with the array.
const FormationList kLists[] = {{11, k11, 7}, {10, k10, 6}, {9, k9, 3}, {8, k8, 2}, {7, k7, 1}};

// Shape variants by line and line size: the ids a set stores.
struct VariantRow {
    int line, size;
    uint8_t ids[5];
    int count;
};
// Unused places in ids are filled with zero, and zero is also a real id, so count alone tells how
// many entries are valid. Every line size used by the formation lists has its row here.
const VariantRow kVariants[] = {
    {0, 3, {0, 1}, 2},          {0, 4, {2, 3, 4}, 3},       {0, 5, {5, 6, 7, 8}, 4},
    {1, 2, {0}, 1},             {1, 3, {1, 2, 4}, 3},       {1, 4, {5, 6, 7, 8, 9}, 5},
    {1, 5, {10, 11, 12, 13}, 4}, {2, 1, {0}, 1},            {2, 2, {1, 2}, 2},
    {2, 3, {3, 4, 5}, 3},
};

// What the page works on between messages. The index belongs to list, and each variantIndex to the
// variants array of its line, so changing a list or a formation means renewing the indices that
// point into it.
struct FormState {
    TeamSheet sheet;
    const Formation *list = k11;
    int count = 7;
    int index = NOT_LISTED;
    const uint8_t *variants[3] = {};
    int variantCount[3] = {};
    int variantIndex[3] = {};
    int slider = 0;
    // The team's stored form as the page found it, to discard back to.
    int hadRecord = 0;
    uint8_t record[DB_TEAM_MANAGE_REC_SIZE] = {};
};
FormState g;

// The arrows of the page and what they step.
const char *const kArrows[12] = {"ARL1", "ARR1", "ARL3", "ARR3", "ARL4", "ARR4",
                                 "ARL5", "ARR5", "ARL6", "ARR6", "ARL7", "ARR7"};

bool is(const FEObject *o, const char *id) { return CUSTEDIT_isObject(o, id) != 0; }

// Gives a reference into the page's own sheet, not the stored one: a write through it is lost at
// the next readSheet. The remainder keeps the subscript inside the sheet's sets.
TacticSet &activeSet() { return g.sheet.sets[FESCR_tm_context()->activeSet % SHEET_SETS]; }

// Replaces the whole page copy with the stored sheet, then puts the context's set number over the
// one that came with it, so activeSet and the sheet agree.
void readSheet()
{
    TEAMSHEET_get(&g.sheet, (uint32_t)FESCR_tm_context()->teamId, SHEET_MODE);
    g.sheet.activeSet = (uint8_t)FESCR_tm_context()->activeSet;
}

void showSheet(FEScreen *s)
{
    if (FEObject *f = CUSTEDIT_find(s, "TMFL")) {
        FEOBJ_send(f, FEFIELD_MSG_VIEW, 0, 4);
        // The field gets a pointer to the file's own sheet, which outlives this call; a local copy
        // would not.
        FEOBJ_send(f, FEFIELD_MSG_SHEET, (intptr_t)&g.sheet, 0);
    }
}

// The variant lists of the chosen formation's line sizes; none for a line
// size the table has no row for.
void selectVariantLists()
{
    for (int l = 0; l < 3; l++) {
        // Cleared before the search, so an unlisted formation ends with a count of 0, which
        // showVariants prints as "-" and step leaves alone.
        g.variants[l] = nullptr;
        g.variantCount[l] = 0;
        if (g.index == NOT_LISTED)
            continue;
        // For 4-3-3 the defence matches {0, 4} and gets the ids 2, 3, 4, the midfield {1, 3} with
        // 1, 2, 4, and the attack {2, 3} with 3, 4, 5.
        for (const VariantRow &r : kVariants)
            if (r.line == l && r.size == g.list[g.index].lines[l]) {
                g.variants[l] = r.ids;
                g.variantCount[l] = r.count;
            }
    }
}

void lookup()
{
    g.index = NOT_LISTED;
    TacticSet &set = activeSet();
    for (int i = 0; i < g.count; i++) {
        set.goalkeepers = 1;
        if (std::memcmp(set.lines, g.list[i].lines, 3) == 0)
            g.index = i;
    }
}

void selectFormationRow(FEScreen *s)
{
    if (FEObject *l = CUSTEDIT_find(s, "NUMS"))
        if (g.index != NOT_LISTED)
            FEOBJ_send(l, FELIST_MSG_SHOW, 0, g.index);
}

void showVariants(FEScreen *s)
{
    const char *const ids[3] = {"DFNV", "MIDV", "FORV"};
    for (int l = 0; l < 3; l++) {
        char text[16] = "-";
        // Counted from one for the player: index 1 of three variants reads "2/3".
        if (g.variantCount[l])
            std::snprintf(text, sizeof text, "%d/%d", g.variantIndex[l] + 1, g.variantCount[l]);
        CUSTEDIT_setText(s, ids[l], FEUTIL_tempWide(text));
    }
}

// Turns the value over for the widget: slider 4 is sent as position 0, slider 0 as position 4.
void setSlider(FEScreen *s)
{
    if (FEObject *t = CUSTEDIT_find(s, "THUM"))
        FEOBJ_send(t, FESLIDER_MSG_SET, 0, SLIDER_TOP - g.slider);
}

// The reverse of setSlider: a widget position of 1 gives 3. The result is held within 0 to 4, and
// a screen without the widget keeps the value it had.
int sliderValue(FEScreen *s)
{
    FEObject *t = CUSTEDIT_find(s, "THUM");
    const int v = t ? SLIDER_TOP - (int)FEOBJ_send(t, FESLIDER_MSG_GET, 0, 0) : g.slider;
    return v < 0 ? 0 : v > SLIDER_TOP ? SLIDER_TOP : v;
}

void enter(FEScreen *s)
{
    TmContext &ctx = *FESCR_tm_context();
    CUSTEDIT_hideObject(s, CONFIG_getint("LANGUAGE_ID") == LANGUAGE_JAPANESE ? "BTN1" : "BTN2");
    const char *const labels[3] = {"DFNC", "MIDS", "FORW"};
    const int texts[3] = {TEXT_DEFENCE, TEXT_MIDFIELD, TEXT_ATTACK};
    for (int l = 0; l < 3; l++) {
        CUSTEDIT_fillTextList(s, labels[l], 1, texts[l]);
        CUSTEDIT_setListSel(s, labels[l], 0);
    }
    CUSTEDIT_fillCountList(s, "IGMS", SHEET_SETS);
    CUSTEDIT_setListSel(s, "IGMS", 0);
    ctx.activeSet = 0;
    FESCR_tm_setActiveSet(0);
    readSheet();
    // A stored value above the top step is cut to 4, since the widget's position is 4 minus the
    // value and would otherwise turn negative.
    g.slider = activeSet().value0 > SLIDER_TOP ? SLIDER_TOP : activeSet().value0;
    showSheet(s);
    setSlider(s);
    // The list follows the sheet's formation size, so a side of ten is offered k10's six shapes.
    // This has to come before lookup and the filling of "NUMS", which both run over g.list.
    for (const FormationList &f : kLists)
        if (f.players == g.sheet.formationSize) {
            g.list = f.list;
            g.count = f.count;
        }
    TeamInfo info;
    if (DB_getTeam(&info, (uint32_t)ctx.teamId, 0)) {
        CUSTEDIT_setText(s, "TMNM", info.name);
        if (FESCR_tm_isPause())
            CUSTEDIT_setText(s, "TEEM", info.name);
    }
    // The raw record is copied before the page can store anything, as discard puts these bytes
    // back. No record is remembered too: discarding then means removing the one the page has made.
    DbTable *manage = DB_table(DBT_TEAM_MANAGE);
    const uint8_t *rec = DB_recordAt(manage, DB_findRecord(manage, (uint32_t)ctx.teamId, nullptr));
    g.hadRecord = rec != nullptr;
    if (rec)
        std::memcpy(g.record, rec, sizeof g.record);
    std::memset(&ctx.snapshot, 0, sizeof ctx.snapshot);
    readSheet();
    ctx.snapshot = g.sheet;
    lookup();
    if (FEObject *l = CUSTEDIT_find(s, "NUMS")) {
        FEOBJ_send(l, FELIST_MSG_EMPTY, 0, 0);
        for (int i = 0; i < g.count; i++)
            FEOBJ_send(l, FELIST_MSG_ADD, (intptr_t)FEUTIL_tempWide(g.list[i].name), 0);
    }
    // The rows must be in the list before one can be shown, and lookup must have found the index
    // by now.
    selectFormationRow(s);
    readSheet();
    FESCR_tmform_findVariants();
    // Entering is no edit, so this is a preview: nothing is stored and the changed flag is not
    // raised.
    FESCR_tmform_apply(s, 1);
    FESCR_tmform_showSets(s);
    ctx.ownExit = 0;
    FESCR_tm_setHelpName(FESCR_tm_isPause() ? 1 : 0);
    // Greying the arrows doesn't cover the list and the slider, so activate and the change message
    // test the same condition again.
    if (FESCR_tm_isPause() && ctx.locked)
        for (const char *id : kArrows)
            CUSTEDIT_enableObject(s, id, 0);
    FESCR_tm_setChanged(0);
    if (FEObject *l = CUSTEDIT_find(s, "NUMS"))
        FE_setFocus(s, l);
}

// Steps round the ends. From index 0 of 7, a step of -1 gives -1 % 7 = -1, plus 7 is 6, the last
// row; without the added count the result would stay negative, as C++ keeps the dividend's sign.
// An empty list returns first, which avoids a division by zero.
void step(int *index, int count, int by)
{
    if (count <= 0)
        return;
    *index = ((*index + by) % count + count) % count;
}

void activate(FEScreen *s, FEObject *o)
{
    TmContext &ctx = *FESCR_tm_context();
    if (ctx.locked && FESCR_tm_isPause())
        return;
    if (is(o, "ARL1") || is(o, "ARR1")) {
        ctx.activeSet = 0;
        FESCR_tm_setActiveSet(0);
        readSheet();
        if (FEObject *f = CUSTEDIT_find(s, "TMFL"))
            FEOBJ_send(f, FEFIELD_MSG_B, 0, 0);
        FESCR_tmform_showSets(s);
        // The order matters: the index from lookup picks the variant lists, findVariants searches
        // those, and apply writes the slider and the indices into its copy, so all of them must
        // already belong to this set.
        lookup();
        g.slider = activeSet().value0 > SLIDER_TOP ? SLIDER_TOP : activeSet().value0;
        FESCR_tmform_findVariants();
        FESCR_tmform_apply(s, 1);
        setSlider(s);
        lookup();
        selectFormationRow(s);
        return;
    }
    if (is(o, "ARL7") || is(o, "ARR7") || is(o, "NUMS")) {
        if (is(o, "NUMS")) {
            // The list stepped by its own keys: its row is the formation.
            const int row = CUSTEDIT_getListSel(s, "NUMS");
            // Choosing the row that is already in force stops here, so it neither stores the sheet
            // nor raises the changed flag.
            if (row < 0 || row >= g.count || row == g.index)
                return;
            g.index = row;
        } else if (g.index == NOT_LISTED) {
            // With no listed formation there is nothing to step from, so either arrow starts at
            // the first row.
            g.index = 0;
        } else {
            step(&g.index, g.count, is(o, "ARL7") ? -1 : 1);
        }
        // Other line sizes bring other variant lists, and an old index may not fit: midfield
        // variant 4 exists for four men, but going from 3-4-3 to 3-5-2 leaves four variants, 0 to
        // 3. Each line therefore starts again at its first.
        selectVariantLists();
        for (int &v : g.variantIndex)
            v = 0;
        selectFormationRow(s);
        FESCR_tmform_apply(s, 0);
        return;
    }
    // In the order of the lines, while the arrows' numbers run backwards: the pair 5 steps the
    // defence, 4 the midfield and 3 the attack.
    const char *const left[3] = {"ARL5", "ARL4", "ARL3"}, *const right[3] = {"ARR5", "ARR4", "ARR3"};
    for (int l = 0; l < 3; l++)
        if (is(o, left[l]) || is(o, right[l])) {
            step(&g.variantIndex[l], g.variantCount[l], is(o, left[l]) ? -1 : 1);
            FESCR_tmform_apply(s, 0);
            return;
        }
    if (is(o, "ARL6") || is(o, "ARR6") || is(o, "THUM")) {
        g.slider = sliderValue(s);
        FESCR_tmform_apply(s, 0);
    }
}

// Discarding on the formation page: the team's stored form as it was when
// the page was entered (only this team's: the rest of the table stands),
// shown with a preview.
void discard(FEScreen *s)
{
    TmContext &ctx = *FESCR_tm_context();
    DbTable *manage = DB_table(DBT_TEAM_MANAGE);
    // A team that had no record on entering loses the one stored since. Otherwise the record is
    // found, or inserted again, and its bytes are overwritten with the saved ones.
    if (!g.hadRecord) {
        DB_removeRecord(manage, (uint32_t)ctx.teamId);
    } else if (uint8_t *rec = DB_recordAt(manage, DB_findOrInsert(manage, (uint32_t)ctx.teamId, 0))) {
        std::memcpy(rec, g.record, sizeof g.record);
    }
    readSheet();
    lookup();
    FESCR_tmform_findVariants();
    FESCR_tmform_apply(s, 1);
}

} // namespace

// Reads the stored sheet afresh into a local copy and lays the page's choices over its active set,
// leaving the other sets as stored. Unless previewOnly is set, the copy is stored and the page
// marked changed. The field then shows the sheet as read back, not the copy.
void FESCR_tmform_apply(FEScreen *s, int previewOnly)
{
    TmContext &ctx = *FESCR_tm_context();
    const uint32_t team = (uint32_t)ctx.teamId;
    TeamSheet copy;
    TEAMSHEET_get(&copy, team, SHEET_MODE);
    copy.activeSet = (uint8_t)ctx.activeSet;
    TacticSet &set = copy.sets[ctx.activeSet % SHEET_SETS];
    set.value0 = (uint8_t)g.slider;
    // For an unlisted formation the set keeps its own lines and rows, and the slider's value is
    // the one thing written.
    if (g.index != NOT_LISTED) {
        std::memcpy(set.lines, g.list[g.index].lines, 3);
        // Indices become the stored ids here: for 4-4-2 with midfield index 2, the list 5, 6, 7,
        // 8, 9 gives row id 7. The range test keeps an index left from another list from reading
        // past this one.
        for (int l = 0; l < 3; l++)
            if (g.variantCount[l] && g.variantIndex[l] >= 0 && g.variantIndex[l] < g.variantCount[l])
                set.rows[l] = g.variants[l][g.variantIndex[l]];
    }
    if (previewOnly) {
        TEAMSHEET_validate(&copy, team, SHEET_MODE);
    } else {
        FESCR_tm_setChanged(1);
        TEAMSHEET_store(&copy, team, SHEET_MODE);
    }
    readSheet();
    showSheet(s);
    showVariants(s);
}

// The reverse of what apply does: a stored id becomes its place in the line's list, so a back four
// with id 3 gets index 1. It relies on g.index, hence on a lookup before it. An id that is not in
// the list leaves that line's index as it was.
void FESCR_tmform_findVariants()
{
    selectVariantLists();
    const TacticSet &set = activeSet();
    for (int l = 0; l < 3; l++)
        for (int i = 0; i < g.variantCount[l]; i++)
            if (g.variants[l][i] == set.rows[l])
                g.variantIndex[l] = i;
}

// The lines come from g.sheet, so the sheet must have been read first. The mark "> " follows the
// selected row of "IGMS", not the context's active set.
void FESCR_tmform_showSets(FEScreen *s)
{
    const int chosen = CUSTEDIT_getListSel(s, "IGMS");
    const char *const ids[SHEET_SETS] = {"IG01", "IG02", "IG03"};
    for (int k = 0; k < SHEET_SETS; k++) {
        const TacticSet &set = g.sheet.sets[k];
        char text[24];
        std::snprintf(text, sizeof text, "%s%d-%d-%d", k == chosen ? "> " : "", set.lines[0], set.lines[1],
                      set.lines[2]);
        CUSTEDIT_setText(s, ids[k], FEUTIL_tempWide(text));
    }
}

// May be NOT_LISTED (99), so a caller must check it before using it as a row.
int FESCR_tmform_formationIndex() { return g.index; }
int FESCR_tmform_variantIndex(int line) { return line >= 0 && line < 3 ? g.variantIndex[line] : -1; }
int FESCR_tmform_slider() { return g.slider; }

intptr_t FESCR_tmform_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // The message number is in the low 16 bits; the rest is masked off for the choice here, but
    // the whole value is passed on below.
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        if (FESCR_tm_pageEntered())
            enter(s);
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_CHANGED: {
        FEObject *focus = FE_getFocus();
        // A change counts as an edit when the slider has the focus, the edit buffer exists and the
        // page is not locked in a pause menu. Other changes are swallowed without storing
        // anything.
        if (focus && is(focus, "THUM") && FESCR_tm_buffer() && !(FESCR_tm_isPause() && FESCR_tm_context()->locked)) {
            g.slider = sliderValue(s);
            FESCR_tmform_apply(s, 0);
        }
        return 1;
    }
    default:
        break;
    }
    // Entering goes through here as well, after the page's own work. The family's shared handler
    // is given this page's discard to call.
    return FESCR_tm_pageProc(s, message, p1, p2, discard);
}

void FESCR_tmform_register() { FE_registerScreen(SCR_TMFORM, FESCR_tmform_proc, 6); }
