// The group screens and the group overview screens.
#include "frontend/screens/group.h"

#include "cmn/print.h"
#include "frontend/feres.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/ltplist.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/fetmroute.h"
#include "tournament/tm.h"
#include "tournament/tmplace.h"
#include "tournament/tmquery.h"

#include <algorithm>
#include <cstring>

namespace {

// Shows the groups of the running competition as boxed tables or as a compact overview. Two screen
// procedures set the view in the shared state S and hand each message to one common body. Entering
// turns a script of descriptor words into pairs for a single list, places the boxes round it,
// works out the scroll range and scrolls to the user's group. The groups can be drawn again until
// a fixture has been played. Leaving frees the descriptor block and the list.
enum {
    TXT_EXIT_Q = 3107,
    TXT_RETURN_Q = 3111,
    TXT_SURE = 1014,
    SOUND_REDRAW = 4,
    PLACEHOLDER_TEAM = 1998,
    BOXES = 10,
    TABLE_BOXES = 4,
    BYE_BOX_H = 22,
    BYE_BOX_DROP = 18,
    MAX_PAIRS = LTPLIST_MAX_DESCS + LTPLIST_MAX_CODES + 8,
};

// Group names 1-10 and the four blank rows of the custom blocks.
const intptr_t groupNameIds[] = {5273, 5277, 5281, 5285, 5289, 5293, 5297, 5301, 5305, 5307, -1};
const char16_t blankRow[] = u" ; ; ; ; ; ; ; ; ;";
const intptr_t blankRows[] = {(intptr_t)blankRow, (intptr_t)blankRow, (intptr_t)blankRow, (intptr_t)blankRow, -1};

// The overview's script: two teams a row.
const char16_t singleGroupFormat[] =
    u"w230 al {%s} x0 y20 w230 al {%s} x0 y38 w230 al {%s} x0 y56 w230 al {%s} x0 y74 w230 al {%s} x0 y92 w230 al "
    u"{%s} x0 y110 w230 al {%s} x0 y128 w230 al {%s} x0 y146 w230 al {%s} x0 y164 w230 al {%s} x0 y192";

// One instance serves both views, and each entry overwrites it. The columns, count and maxTeams
// fields must be set before scrollRange or FESCR_group_focusUser reads them.
struct State {
    int view;        // 0 table, 1 overview
    int columns;     // 1 or 2
    int userGroup;   // -1 none
    // The largest group in the table view, but the size of group 0 in the overview.
    int maxTeams;
    int count;
    int range;
    int32_t *block;  // "GROUP LTPLIST"
    int blockBytes;
    // Words kept in the block, at most blockBytes / 4, even when the descriptor needed more.
    int words;
    LtpPair pairs[MAX_PAIRS];
};
State S;

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
FEObject *find(FEScreen *s, const char *name) { return FEOBJ_findNamed(s, name); }
int mode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
ZDTM_CUP *cup() { return FETM_getContext(); }

void send(FEScreen *s, const char *name, int message, intptr_t p1 = 0, intptr_t p2 = 0)
{
    if (FEObject *o = find(s, name))
        FEOBJ_send(o, message, p1, p2);
}

// A bounded writer of descriptor words.
struct Words {
    // The counter n runs on past room while nothing more is stored, so n ends as the number of
    // words needed and n > room reveals a cut.
    int32_t *out;
    int room, n;
    void put(std::initializer_list<int32_t> w)
    {
        for (int32_t v : w) {
            if (n < room)
                out[n] = v;
            n++;
        }
    }
};

void freeBlock()
{
    FERES_free(S.block);
    S.block = nullptr;
    S.blockBytes = 0;
    S.words = 0;
}

// The words as the list module's (kind, value) pairs; the first word is
// the block's leading word.
const LtpPair *toPairs(const int32_t *words, int n)
{
    int k = 0;
    // Word 0 is skipped and the rest read two at a time: the 23 words of overviewScript make 11
    // pairs. The last slot stays free for the end pair, so even a cut list is terminated. The cast
    // through uint32_t keeps an id with its top bit set from turning negative in a wider intptr_t.
    for (int i = 1; i + 1 < n && k < MAX_PAIRS - 1; i += 2)
        S.pairs[k++] = {words[i], (intptr_t)(uint32_t)words[i + 1]};
    S.pairs[k] = {LTPDESC_END, 0};
    return S.pairs;
}

const int32_t overviewScript[] = {0,  2,  0,  19, 1,  18, 1, 17, 0 /* LST1 */, 15, 5,  15,
                                  44, 15, 46, 15, 5,  15, 44, 15, 48, 21, 0};

// Looks at competition 0 only; a missing cup or competition counts as nothing played. The scan is
// bounded by both the fixture total and the array size.
bool anyPlayed(ZDTM_CUP *c)
{
    ZDTM_COMP *comp = c ? TM_getComp(c, 0) : nullptr;
    if (!comp)
        return false;
    for (int i = 0; i < comp->fixtureTotal && i < TM_FIXTURES; i++)
        if (TM_fixturePlayed(&comp->fixtures[i]))
            return true;
    return false;
}

// The home position moves by the same amount, so the offset between it and the current position is
// kept.
void moveBy(FEObject *o, float dx, float dy)
{
    if (!o)
        return;
    o->x += dx;
    o->homeX += dx;
    o->y += dy;
    o->homeY += dy;
}

FEObject *box(FEScreen *s, int i)
{
    static const char *const names[BOXES] = {"BOX1", "BOX2", "BOX3", "BOX4", "BOX5",
                                             "BOX6", "BOX7", "BOX8", "BOX9", "BOXA"};
    return i >= 0 && i < BOXES ? find(s, names[i]) : nullptr;
}

void setupList(int pages, const LtpPair *script, bool custom)
{
    LTPLIST_free(GROUP_LIST);
    LTPLIST_alloc(GROUP_LIST, LTPPAGE_TEAMS, pages);
    // Only the table view needs the two custom blocks: its descriptor uses the custom codes to
    // head each group when there are several.
    if (custom) {
        LTPLIST_addCustom(GROUP_LIST, 0, LTPCUSTOM_TEXTID, groupNameIds, -1);
        LTPLIST_addCustom(GROUP_LIST, 0, LTPCUSTOM_STRING, blankRows, -1);
    }
    LTPLIST_setPage(GROUP_LIST, 0, script);
    LTPLIST_build(GROUP_LIST);
}

void enterOverview(FEScreen *s)
{
    ZDTM_CUP *c = cup();
    S.columns = 1;
    S.count = c ? TM_getGroupCount(c, 0) : 0;
    S.maxTeams = c ? TM_getGroupTeamCount(c, 0, 0) : 0;
    int pages = GROUP_PAGES;
    const bool bracket = c && TM_isBracketStage(c);
    // Here the page and group counts are both fixed at 2, replacing the count just queried.
    if (mode() == 23 && bracket) {
        pages = 2;
        S.count = 2;
    }
    // The constant script is copied so that the id of LST1 can go into word 8, the value that
    // belongs to the kind in word 7.
    int32_t words[sizeof overviewScript / sizeof overviewScript[0]];
    std::memcpy(words, overviewScript, sizeof words);
    words[8] = (int32_t)id("LST1");
    setupList(pages, toPairs(words, (int)(sizeof words / sizeof words[0])), false);

    // Fewer rows of boxes start lower. Four groups make two rows and move everything down 115 - 46
    // = 69; from nine groups on there are five rows and no shift.
    const float dy = (float)(115 - 23 * std::min((S.count + 1) / 2, 5));
    moveBy(find(s, "LST1"), 0, dy);
    for (int i = 0; i < BOXES; i++) {
        FEObject *b = box(s, i);
        if (!b)
            continue;
        if (i >= S.count) {
            FEOBJ_hide(b);
            continue;
        }
        if (bracket && c) {
            // A placeholder team leaves one team in the box, which shrinks to a single line. If
            // the placeholder comes first, the box also drops to the second line, where the
            // remaining team stands.
            if (TM_getGroupTeam(c, 0, i, 0) == PLACEHOLDER_TEAM) {
                moveBy(b, 0, BYE_BOX_DROP);
                b->height = BYE_BOX_H;
            } else if (TM_getGroupTeam(c, 0, i, 1) == PLACEHOLDER_TEAM) {
                b->height = BYE_BOX_H;
            }
        }
        moveBy(b, 0, dy);
    }
}

void enterTable(FEScreen *s)
{
    ZDTM_CUP *c = cup();
    S.columns = 2;
    S.count = c ? std::min(TM_getGroupCount(c, 0), (int)TM_GROUPS) : 0;
    int counts[TM_GROUPS] = {};
    int m = 0, t = 0;
    for (int g = 0; g < S.count; g++) {
        counts[g] = std::min(TM_getGroupTeamCount(c, 0, g), (int)TM_GROUP_TEAMS);
        // m becomes the largest group and t the number of teams in all; both feed the size of the
        // block.
        m = std::max(m, counts[g]);
        t += counts[g];
    }
    S.maxTeams = m;
    freeBlock();
    S.blockBytes = FESCR_group_descriptorBytes(S.count, m, t);
    S.block = static_cast<int32_t *>(FERES_alloc(S.blockBytes, "GROUP LTPLIST"));
    FEObject *lst = find(s, "LST1");
    auto *list = lst && lst->type == FEOBJ_TYPE_LIST ? reinterpret_cast<FEListObject *>(lst) : nullptr;
    // Groups of more than four teams are laid out in one column, and the list is told to put one
    // cell across.
    if (m > 4) {
        S.columns = 1;
        if (list)
            FEOBJ_send(lst, FELIST_MSG_SETACROSS, 0, 1);
    }
    if (S.block) {
        S.words = FESCR_group_buildDescriptor(S.block, S.blockBytes / 4, S.count, counts, id("LST1"));
        if (S.count == 1 && m <= 10 && lst)
            FEOBJ_send(lst, FELIST_MSG_FORMAT, (intptr_t)singleGroupFormat, 0);
        // Only words actually kept are converted, so a descriptor cut for lack of room is not read
        // past its end.
        setupList(GROUP_PAGES, toPairs(S.block, std::min(S.words, S.blockBytes / 4)), true);
    } else {
        // Without the block no list is built, but the boxes below are still placed.
        PRINT_print(PRINT_ALERT, "group screen: no room for the groups' list\n");
    }

    // A cell is 18 per team plus 28, so four teams give 100. With nine or more teams and several
    // groups it stays at 172, the height for the eight teams of one page.
    const int f = m >= 9 && S.count >= 2 ? 172 : 18 * m + 28;
    if (list)
        list->cellH = (int16_t)f;
    float listX = lst ? lst->x : 0, listY = lst ? lst->y : 0;
    const float listW = lst ? lst->width : 0, listH = lst ? lst->height : 0;
    if (lst && (S.columns == 1 || S.count <= 2)) {
        // The shown boxes centred on the list; the list moves with the first.
        const int rows = std::max(1, std::min(S.count <= 2 && S.columns == 2 ? 1 : S.count, 2));
        // Centres the visible rows on the list's middle. Two groups of four side by side are one
        // row of 100, so the top lies 50 above the middle.
        const float y = listY + listH / 2 - (float)(rows * f) / 2;
        moveBy(lst, 0, y - listY);
        // The boxes below are placed from the list's new top, not the old one.
        listY = y;
    }
    float cellW = S.columns == 2 ? listW / 2 : listW;
    for (int i = 0; i < TABLE_BOXES; i++) {
        FEObject *b = box(s, i);
        if (!b)
            continue;
        // One group shows one box; a single column or two groups show at most two; otherwise up to
        // four, never more than there are groups.
        if ((i > 1 && (S.columns == 1 || S.count <= 2)) || (i > 0 && S.count == 1) || i >= S.count) {
            FEOBJ_hide(b);
            continue;
        }
        b->height = (float)f;
        // In two columns the boxes fill row by row: box 3 lands in column 1, row 1.
        const int col = S.columns == 2 ? i % 2 : 0, row = S.columns == 2 ? i / 2 : i;
        const float x = listX + (float)col * cellW, y = listY + (float)(row * f);
        moveBy(b, x - b->x, y - b->y);
    }
    if (S.count == 1 && lst) {
        // One group: its box and the list in the middle.
        FEObject *b = box(s, 0);
        const float boxW = b ? b->width : listW;
        // The list and its box move by the same amount. A list 600 wide with a box of 300 shifts
        // both by 150; without a box the shift is 0.
        const float dx = listW / 2 - boxW / 2;
        moveBy(lst, dx, 0);
        moveBy(b, dx, 0);
    }
    (void)cellW;
}

// Integer divisions throughout, with S.columns as a divisor, so a layout must have run first.
// Eight groups in two columns give 8 / 2 / 2 + 1 = 3, while three or four give 0. Large groups in
// one column skip the adjustments: four groups give 2.
int scrollRange()
{
    int e;
    if (S.view == 1 || S.maxTeams < 9 || S.count < 2) {
        e = S.count / S.columns / 2;
        if (S.columns == 2)
            e = S.count < 3 ? 0 : e + 1;
        if (S.count < 3 || (S.count <= 4 && S.columns == 2))
            e = 0;
        // The overview takes five off, so 16 groups give 8 - 5 = 3. The result can be negative:
        // four groups give -3.
        if (S.view == 1)
            e -= 5;
    } else {
        e = S.count / S.columns / 2;
    }
    return e;
}

void enter(FEScreen *s)
{
    S.userGroup = -1;
    if (S.view == 1)
        enterOverview(s);
    else
        enterTable(s);
    S.range = scrollRange();
    FEHELP_setListCount(s, id("SBR1"), S.range, id("SUA1"), id("SDA1"), id("SBB1"), 0);
    // Comes after the list count is set, because it scrolls by sending steps to the bar.
    FESCR_group_focusUser(s);
    FEHELP_competitionStatus(s, id("NOTE"));
    if (anyPlayed(cup()))
        send(s, "BCMN", FEMSG_DISABLE);
    send(s, "IBAC", FEMSG_DISABLE);
}

void redraw(FEScreen *s)
{
    ZDTM_CUP *c = cup();
    FEObject *b = find(s, "BCMN");
    // Refuses once a fixture has been played, as new groups would no longer fit the results. The
    // disabled flag is checked too, since the function is also reached by activation and not only
    // by command.
    if (!c || anyPlayed(c) || (b && (b->flags & FEOBJ_DISABLED)))
        return;
    FEObject *bar = find(s, "SBR1");
    if (bar)
        FEOBJ_send(bar, FEMSG_LOCK, 0, 0);
    // The groups are drawn before the list is refreshed, so the list picks up the new teams. The
    // scroll bar stays locked across both steps.
    TM_redrawGroups(c);
    LTPLIST_refresh(GROUP_LIST);
    if (bar)
        FEOBJ_send(bar, FEMSG_UNLOCK, 0, 0);
    // The user's team may now be in another group, so the group is looked up and scrolled to
    // again.
    FESCR_group_focusUser(s);
    FEOBJ_soundPlay(nullptr, SOUND_REDRAW, 0);
}

void quitQuestion(FEScreen *s) { MSGBOX_open3(s, TXT_RETURN_Q, TXT_SURE, 0, 8, 0, GROUP_BOX_QUIT, nullptr, 0); }

void command(FEScreen *s, const FEObject *o)
{
    const uint32_t which = o ? o->id : 0;
    if (which == id("EXIT"))
        MSGBOX_open3(s, TXT_EXIT_Q, TXT_SURE, 0, 7, 0, GROUP_BOX_EXIT, nullptr, 0);
    else if (which == id("FRWD"))
        FETM_gotoGroupStageScreen();
    else if (which == id("IBAC") || which == id("QUIT"))
        quitQuestion(s);
    else if (which == id("BCMN"))
        redraw(s);
}

intptr_t body(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_LEAVE:
        freeBlock();
        LTPLIST_free(GROUP_LIST);
        FEHELP_stopTicker();
        break;
    case FEMSG_TICK: FEHELP_updateTicker(); break;
    case FEMSG_ACTIVATE: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (o && o->id == id("BCMN"))
            redraw(s);
        return 1;
    }
    case FEMSG_CHANGED:
        FEHELP_syncListToScrollBar(s, find(s, "SBR1"), id("LST1"));
        return 1;
    case FEMSG_COMMAND: command(s, reinterpret_cast<FEObject *>(p1)); return 1;
    case FEMSG_FORWARD: FETM_gotoGroupStageScreen(); return 1;
    case FEMSG_BACK: quitQuestion(s); return 1;
    case FEMSG_ANSWER:
        // Only answer 1 acts, and p1 tells which question it belongs to; other answers leave the
        // screen as it is.
        if (p2 == 1) {
            if (p1 == GROUP_BOX_EXIT)
                FE_setExitCode(1);
            else if (p1 == GROUP_BOX_QUIT)
                FE_gotoScreen(SCR_MATCHSEL, 0);
        }
        return 1;
    case FEMSG_KEYCODE: return FE_handleNetKey(s, (int)p2);
    case FESLIDER_MSG_STEPUP:
    case FESLIDER_MSG_STEPDOWN:
        // The step size is returned through the pointer in p1, making each slider step one row.
        if (auto *step = reinterpret_cast<int32_t *>(p1))
            *step = 1;
        return 1;
    default: break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

} // namespace

// Eight groups of four (m = 4, t = 32) give 256 + 1024 + 256 + 44 = 1580 bytes, or 395 words; the
// descriptor then needs 379. For nine teams the part per group rises from 128 to 280. Codes added
// to the builder must be matched here, or the end of the list is cut.
int FESCR_group_descriptorBytes(int count, int m, int t)
{
    const int perGroup = m < 9 ? 128 : ((m - 1) / 8 * 152 + 128);
    return count * 32 + perGroup * count + t * 8 + 44;
}

int FESCR_group_buildDescriptor(int32_t *out, int room, int count, const int *teamCounts, uint32_t listId)
{
    Words w{out, room, 0};
    w.put({0, LTPDESC_COMP, 0, LTPDESC_FLAGS, LTPFLAG_ENTRANTS, LTPDESC_TARGETKIND, LTPTARGET_LIST, LTPDESC_TARGET,
           (int32_t)listId});
    const int C = LTPDESC_CODE;
    for (int g = 0; g < count; g++) {
        const int n = teamCounts[g];
        // A group's heading is written only when there are several groups.
        if (count > 1)
            w.put({C, LTPCODE_CUSTOM0, C, LTPCODE_CUSTOMNEXT0, C, LTPCODE_COLUMN});
        for (int i = 0; i < n; i++) {
            if (i == 0) {
                w.put({C, LTPCODE_TEAMFIT, C, LTPCODE_COLUMN});
                continue;
            }
            // A page break after every eighth team (a single group of more
            // than eight teams too).
            if (i % 8 == 0)
                w.put({C, LTPCODE_SENDROW, C, LTPCODE_SPACE, C, LTPCODE_COLUMN});
            w.put({C, LTPCODE_NEXTENTRY, C, LTPCODE_TEAMFIT, C, LTPCODE_COLUMN});
        }
        // Fills the last page up to eight entries: six teams get two blanks, nine get seven, eight
        // or none get no blanks.
        for (int k = n; k % 8; k++)
            w.put({C, LTPCODE_SPACE, C, LTPCODE_COLUMN});
        w.put({C, g + 1 < count ? LTPCODE_ENDNEXT : LTPCODE_END});
    }
    w.put({LTPDESC_END, 0});
    // The count includes words that did not fit, so the message gives the full need while the
    // return value gives what was kept.
    if (w.n > room)
        PRINT_print(PRINT_ALERT, "group screen: the groups' list needs %d words, %d kept\n", w.n, room);
    return std::min(w.n, room);
}

// The pointer stays owned by this module and goes stale when the block is freed; it is null when
// no table is set up. Either output may be null.
const int32_t *FESCR_group_getDescriptor(int *bytes, int *words)
{
    if (bytes)
        *bytes = S.blockBytes;
    if (words)
        *words = S.words;
    return S.block;
}

int FESCR_group_getColumns() { return S.columns; }
int FESCR_group_getScrollRange() { return S.range; }
int FESCR_group_getView() { return S.view; }

void FESCR_group_focusUser(FEScreen *s)
{
    ZDTM_CUP *c = cup();
    FEObject *bar = find(s, "SBR1");
    if (!c)
        return;
    // Without a user team the search runs for team 0.
    const uint16_t user = c->request.userTeamCount ? c->request.userTeams[0] : 0;
    int d = -1;
    const int groups = TM_getGroupCount(c, 0);
    for (int g = 0; g < groups && d < 0; g++)
        for (int i = 0; i < TM_getGroupTeamCount(c, 0, g); i++)
            if (TM_getGroupTeam(c, 0, g, i) == user) {
                d = g;
                break;
            }
    S.userGroup = d;
    if (d < 0 || !bar)
        return;
    // A group takes two steps when several groups have nine or more teams, as each then spans more
    // than one page; otherwise it takes one.
    const int r = S.view == 1 || S.maxTeams < 9 || S.count == 1 ? 1 : 2;
    // Steps up more than far enough to reach the top, so that the steps down count from a known
    // place.
    for (int i = 0; i < r * S.count; i++)
        FEOBJ_send(bar, FESLIDER_MSG_STEPDOWN, 0, 0); // a row up
    // The product is halved with rounding down: group 5 needs two steps when r is 1 and five when
    // r is 2.
    for (int i = 0; i < r * d / 2; i++)
        FEOBJ_send(bar, FESLIDER_MSG_STEPUP, 0, 0); // a row down
}

intptr_t FESCR_group_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // Set on every message and not just on entering, because the other procedure writes the same
    // field.
    S.view = 0;
    return body(s, message, p1, p2);
}

intptr_t FESCR_brack_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    S.view = 1;
    return body(s, message, p1, p2);
}

void FESCR_group_register()
{
    // The block lived in the pool of the last front-end run: forgotten.
    S.block = nullptr;
    // Cleared along with the pointer, so that FESCR_group_getDescriptor does not report a size for
    // a block that is gone.
    S.blockBytes = 0;
    S.words = 0;
    FE_registerScreen(SCR_TNCGROUP, FESCR_group_proc, 2);
    FE_registerScreen(SCR_TNCBRACK, FESCR_brack_proc, 2);
    FE_registerScreen(SCR_CCGROUP, FESCR_group_proc, 9);
    FE_registerScreen(SCR_CCBRACK, FESCR_brack_proc, 9);
    FE_registerScreen(SCR_U22BRACK, FESCR_brack_proc, 5);
    FE_registerScreen(SCR_TOUGROUP, FESCR_group_proc, 27);
    FE_registerScreen(SCR_TOUBRACK, FESCR_brack_proc, 27);
}
