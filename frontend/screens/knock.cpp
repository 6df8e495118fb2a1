// The knockout tree screens.
#include "frontend/screens/knock.h"

#include "cmn/wstr.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/feres.h"
#include "frontend/fer.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/hotsheet.h"
#include "frontend/screens/rewards.h"
#include "frontend/screens/scrnames.h"
#include "frontend/screens/stand.h"
#include "frontend/storage.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/fetree.h"
#include "frontend/widgets/fewidgets.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/fetmannounce.h"
#include "tournament/fetmroute.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmstate.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Builds a tree of brackets from the selected competition's groups when the screen opens, then
// scrolls it to the user's first bracket. The building steps gather the tree's extent and that
// bracket's place in the shared state, which later steps read. After that the screen works through
// announcements: while one is waiting, going forward is blocked, and the answers to its boxes ask
// for the next one. Two labels follow one bracket of the tree and are placed again on each tick,
// as the tree can scroll under them.
enum {
    HOOK_MUSIC = 0,
    TXT_SAVE = 7323,
    TXT_EXIT_Q = 3107,
    TXT_RETURN_Q = 3111,
    TXT_SURE = 1014,
    HOTSHEET_BOX = -666,
    CONTINUE_COMMAND = 0x2000000,
    NAME_CHARS = 96,
};

struct State {
    // Highest indices, not counts; the extent is each of them plus one.
    int maxColumn, maxRow;
    // The first bracket with a user team; the row counts within its own column. Both stay 0 when
    // no bracket has one.
    int firstColumn, firstRow;
    // While 1, FESCR_knock_forward and the fixtures button do nothing.
    int waiting;
    // Set while the trophy is being saved; it holds back the reward news.
    int trophySavePending;
    int qualColumn; // -1: the labels hidden
    int qualRow;
    int qualGroups[2];
};
State S;

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
FEObject *find(FEScreen *s, const char *name) { return FEOBJ_findNamed(s, name); }
int mode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
ZDTM_CUP *cup() { return FETM_getContext(); }
int comp() { return FETM_getSelectedComp(); }
// Checks the type before the cast, so a null or a different object gives null and callers need one
// test.
FETreeObject *asTree(FEObject *o)
{
    return o && o->type == FEOBJ_TYPE_TREE ? reinterpret_cast<FETreeObject *>(o) : nullptr;
}

void send(FEScreen *s, const char *name, int message, intptr_t p1 = 0, intptr_t p2 = 0)
{
    if (FEObject *o = find(s, name))
        FEOBJ_send(o, message, p1, p2);
}

// A result of 1 is taken as an announcement still to be answered; another result lets the user go
// on.
void announce(FEScreen *s) { S.waiting = FETM_announce(s) == 1 ? 1 : 0; }

// The marks of both halves: the leg count the tie's scores show.
void mark(FETreeBracket *b, int legs)
{
    FEOBJ_treeSetScoreCount(&b->slots[0], legs);
    FEOBJ_treeSetScoreCount(&b->slots[1], legs);
}

// One bracket from a tie; true when it holds a user team.
bool fillBracket(FEObject *tree, FETreeBracket *b, const KnockTie &t, int marks)
{
    // Both calls are made before their results are joined. Putting them straight into the || would
    // leave team B unset whenever team A is the user's.
    const bool a = FESCR_knock_setTeam(tree, b, t.teamA, t.scoresA, 0) != 0;
    const bool c = FESCR_knock_setTeam(tree, b, t.teamB, t.scoresB, 1) != 0;
    // A tie with an open place shows no scores, whatever number of legs was asked for.
    mark(b, t.teamA == KNOCK_PLACEHOLDER || t.teamB == KNOCK_PLACEHOLDER ? 0 : marks);
    return a || c;
}

KnockTie tieOfGroup(ZDTM_CUP *c, int n, const ZDTM_GROUP *g, int legs, int type)
{
    const ZDTM_SCHEDULE *fixtures[3] = {};
    const ZDTM_COMP *cp = TM_getComp(c, n);
    int count = 0;
    // A tie's legs lie one after another from fixtureBase. A negative base means none, and the
    // loop also stops at the end of the fixture table.
    for (int k = 0; k < legs && k < 3 && cp && g->fixtureBase >= 0 && g->fixtureBase + k < TM_FIXTURES; k++)
        fixtures[count++] = &cp->fixtures[g->fixtureBase + k];
    KnockTie t = FESCR_knock_readTie(fixtures, count, type);
    // Without fixtures the group's own team list names the pair, and a missing team becomes a
    // placeholder.
    if (!count) {
        t.teamA = g->teamCount > 0 ? g->teams[0] : (int)KNOCK_PLACEHOLDER;
        t.teamB = g->teamCount > 1 ? g->teams[1] : (int)KNOCK_PLACEHOLDER;
    }
    return t;
}

void buildKind1(FEScreen *s, FEObject *tree, ZDTM_CUP *c, int n, int type)
{
    int ties[7];
    const int rounds = FESCR_knock_treeRounds(TM_getTreeSizeIndex(c, n), ties);
    const int m = mode();
    // Tells the loop below to treat one bracket of the first round differently.
    const bool marked = (m == 20 || m == 22 || m == 23) && TM_isBracketStage(c);
    bool found = false;
    int slot = 0;
    for (int i = 0; i < rounds; i++) {
        // The column is added even if its ties are then skipped, so later rounds keep their place.
        FETreeGroup *group = FEOBJ_treeAddGroup(tree);
        // Counts the brackets actually drawn, so a skipped group leaves no empty row.
        int row = 0;
        // The slot moves on for skipped groups too, which keeps later ties on their own groups:
        // with rounds of 4, 2 and 1 ties the final is slot 6.
        for (int j = 0; j < ties[i]; j++, slot++) {
            // The competitions' scripts number a tree's ties round by round
            // (the first round first, the final last): the running slot is
            // the tie's group.
            const ZDTM_GROUP *g = TM_getGroup(c, n, slot);
            if (!g || !g->active)
                continue;
            FETreeBracket *b = FEOBJ_treeAddBracket(group);
            if (!b)
                continue;
            // The low byte is the count of legs, held to the three scores a tie can store.
            const int legs = std::min<int>(g->fixtureCount & 0xFF, 3);
            const KnockTie t = tieOfGroup(c, n, g, legs, type);
            bool user;
            if (marked && i == 0 && j == 1) {
                // The group winners' bracket: its teams, no scores.
                user = fillBracket(tree, b, t, 0);
                // Added to the flags already set, so those from filling the bracket stay.
                b->slots[0].flags |= FETREE_FLAG_NOBOX;
                b->slots[1].flags |= FETREE_FLAG_NOBOX;
            } else {
                user = fillBracket(tree, b, t, legs);
            }
            // Only the first user bracket counts, searching round by round and from the top down.
            if (user && !found) {
                found = true;
                S.firstColumn = i;
                S.firstRow = row;
            }
            // Taken over all columns, so it ends up as the last row of the tallest one.
            S.maxRow = std::max(S.maxRow, row);
            row++;
        }
        S.maxColumn = std::max(S.maxColumn, i);
    }
    (void)s;
}

void buildKind2(FEObject *tree, ZDTM_CUP *c, int n, int type)
{
    // This kind has a single column, one bracket for each group.
    FETreeGroup *group = FEOBJ_treeAddGroup(tree);
    const int groups = TM_getGroupCount(c, n);
    bool found = false;
    int row = 0;
    for (int g = 0; g < groups * 2 / 2; g++) {
        const ZDTM_GROUP *grp = TM_getGroup(c, n, g);
        if (!grp)
            continue;
        FETreeBracket *b = FEOBJ_treeAddBracket(group);
        if (!b)
            continue;
        // Two legs are asked for in each tie; one not played yet keeps the score -1.
        const bool user = fillBracket(tree, b, tieOfGroup(c, n, grp, 2, type), 2);
        if (user && !found) {
            found = true;
            S.firstColumn = 0;
            S.firstRow = row;
        }
        S.maxRow = std::max(S.maxRow, row);
        row++;
    }
}

void champion(FEObject *tree, ZDTM_CUP *c, int n, int kind)
{
    const ZDTM_COMP *cp = TM_getComp(c, n);
    const int type = TM_getCupType(c);
    // A stage of kind 2 gets no champion, even when the competition is finished.
    const bool finished = cp && cp->finished && kind != 2;
    // Type 20 shows its winner without the finished mark, once stageStop is set and the first
    // competition is at stage index 2.
    const bool type20 = type == 20 && c->stageStop && c->comps[0].stageIndex == 2;
    if (!finished && !type20) {
        FEOBJ_treeSetFlag(tree, 0);
        return;
    }
    FETreeGroup *group = FEOBJ_treeAddGroup(tree);
    if (FETreeBracket *b = FEOBJ_treeAddBracket(group)) {
        const int winner = TM_getWinner(c, n);
        FESCR_knock_setTeam(tree, b, winner, nullptr, 0);
        // Assigned, not added, so the flags from filling the bracket are replaced.
        b->slots[0].flags = FETREE_FLAG_END;
        mark(b, 2);
    }
    FEOBJ_treeSetFlag(tree, 1);
}

void setHighlight(FEObject *tree, ZDTM_CUP *c)
{
    const int type = TM_getCupType(c);
    const char *shape;
    // A custom cup (47) is nobody's age group or continent: it takes the
    // cup's emblem, as the other cups the user makes (32, 33) do.
    if (type == 32 || type == 33 || type == 47)
        shape = "COPP";
    else if (type == 35)
        shape = "WCUP";
    else if (type == 36 || type == 37)
        shape = "EURO";
    else if (comp() == 1)
        shape = "0U22";
    else {
        // Reached by types not named above, for competitions other than 1; a status of 1 or 2
        // gives EURO, another one 0U22.
        const int status = TM_getContinentalStatus();
        shape = status == 1 || status == 2 ? "EURO" : "0U22";
    }
    FEOBJ_treeSetHighlight(tree, id(shape));
}

void title(FEScreen *s, int type)
{
    char16_t lines[3][FETM_TITLE_CHARS];
    FETM_getTitles(lines[0], lines[1], lines[2], 1);
    // Of the three titles, competition 1 takes the second and the others the third, but a type in
    // the list takes the first, because it is tested last.
    int line = comp() == 1 ? 1 : 2;
    for (int t : {12, 20, 32, 33, 35, 36, 37})
        if (type == t)
            line = 0;
    send(s, "COMP", FETEXT_MSG_SETTEXT, (intptr_t)lines[line]);
}

void autosaveAndAnnounce(FEScreen *s)
{
    // The state outlives the screen, so a wait left from an earlier visit is dropped first.
    S.waiting = 0;
    // In continue mode 2 a pending autosave is not started here. The announcements follow in
    // either case.
    if (FEIO_getAutosavePending() && FETM_getContinueMode() != 2) {
        FESCR_load_markAutosave();
        FESCR_load_saveCurrent();
    }
    announce(s);
}

void enter(FEScreen *s)
{
    FERES_callHook(HOOK_MUSIC);
    FETM_checkAfterMatch();
    const int contMode = FETM_getContinueMode();
    // In these two modes the fixtures, save, exit and back buttons are disabled.
    if (contMode == 1 || contMode == 2)
        for (const char *b : {"FIXT", "SAVE", "EXIT", "IBAC"})
            send(s, b, FEMSG_DISABLE);
    ZDTM_CUP *c = cup();
    const int type = c ? TM_getCupType(c) : 0;
    FEObject *tree = find(s, "PLOF");
    if (tree && c)
        setHighlight(tree, c);
    if (type == 35) {
        send(s, "TRAN", FEMSG_DISABLE);
        // The button is disabled above, and this also takes it out of the navigation.
        FE_setNavEnable(id("TRAN"), 0);
    }
    title(s, type);
    const int m = mode();
    if (type == 12 || type == 20 || m == 35 || m == 36)
        send(s, "CAMP", FEMSG_DISABLE);

    // The builders only raise the maxima and set the first bracket when they find one, so old
    // values must go before they run.
    S.maxColumn = S.maxRow = 0;
    S.firstColumn = S.firstRow = 0;
    const int n = comp();
    const int kind = c ? TM_getStageKind(c, n) : 0;
    if (tree && c) {
        // A stage of another kind adds no rounds, which leaves the extent at one column and one
        // row.
        if (kind == 1)
            buildKind1(s, tree, c, n, type);
        else if (kind == 2)
            buildKind2(tree, c, n, type);
        // Comes after the rounds so that the champion's column is the last one.
        champion(tree, c, n, kind);
    }

    autosaveAndAnnounce(s);

    FEHELP_showNextFixture(s, id("NOTE"));
    // Needs the finished tree, because the labels follow one of its brackets.
    FESCR_knock_showQualifiers(s);
    if (tree) {
        FEOBJ_treeSetExtent(tree, S.maxColumn + 1, S.maxRow + 1);
        // The first bracket's row as the tree draws it: every column is
        // centred on the tallest.
        int tiesThere = 0;
        const FETreeObject *t = asTree(tree);
        int col = 0;
        // Finds how many brackets the user's column holds.
        for (const FETreeGroup *g = t ? t->first : nullptr; g; g = g->next, col++)
            if (col == S.firstColumn)
                tiesThere = g->count;
        // The column's empty rows are split above and below it. With four rows at most and the
        // user in a column of one, (3 - 1 + 1) / 2 + 1 gives row 2, the middle of the tree.
        const int row = S.firstRow + (S.maxRow - tiesThere + 1) / 2 + 1;
        FESCR_knock_refreshTree(tree, S.maxColumn + 1, S.maxRow + 1, S.firstColumn, row);
    }
    send(s, "SAVE", FEBUTTON_MSG_SETID, 0, TXT_SAVE);
}

void trophyAnswered(FEScreen *s, int code)
{
    ZDTM_CUP *c = cup();
    if (code == 1) {
        // If the trophy is recorded, two storage jobs are queued in turn; the callback of the
        // second clears the pending flag and the wait.
        if (c && TM_recordTrophy(c)) {
            STORAGE_addJob(s, STORAGE_TM_RECORD, nullptr, 0);
            STORAGE_addJob(s, STORAGE_STAMP, [](int) { FESCR_knock_onSaved(); }, 0);
            S.trophySavePending = 1;
        }
        return;
    }
    // The trophy was not saved, so the next announcement follows at once; if there is none, the
    // screen is free again.
    if (FETM_announce(s) == 1) {
        S.waiting = 1;
        return;
    }
    S.waiting = 0;
    S.trophySavePending = 0;
}

void answer(FEScreen *s, int box, int code)
{
    if (code == 1) {
        // The box id tells which question was confirmed. The exit and back questions use the
        // button ids as box ids, hence the casts to unsigned.
        if (box == FETM_BOX_RELEGATED)
            FE_gotoScreen(SCR_MATCHSEL, 0);
        else if (box == KNOCK_BOX_SIMULATED)
            FETM_gotoResultScreen();
        else if (box == FETM_BOX_TROPHY)
            trophyAnswered(s, 1);
        else if (box == FETM_BOX_NEXT || box == MESSAGE3_BOX || box == HOTSHEET_BOX)
            announce(s);
        else if (box == FETM_BOX_SEASON_END)
            FESCR_knock_forward(s);
        else if ((uint32_t)box == id("EXIT"))
            FE_setExitCode(1);
        else if (box == REWARD_NEWS_BOX)
            FE_gotoScreen(SCR_REWARDS, 0);
        else if ((uint32_t)box == id("IBAC"))
            FE_gotoScreen(SCR_MATCHSEL, 0);
    } else if ((uint32_t)box == id("CAMP") && code >= 3 && code <= 5) {
        // The answers 3, 4 and 5 stand for competitions 0, 1 and 2.
        FETM_selectComp(code - 3);
    } else if (code != 0) {
        // Other nonzero answers just move on to the next announcement, whichever box they came
        // from.
        announce(s);
    } else if (box == FETM_BOX_SEASON_END) {
        // Refusing at the season's end leaves for the match select screen, while confirming goes
        // forward.
        FE_gotoScreen(SCR_MATCHSEL, 0);
    } else if (box == FETM_BOX_TROPHY) {
        trophyAnswered(s, 0);
    }
    // The branches above may have started a screen change, a save or another box; the news must
    // wait for these.
    if (!FE_isScreenChangePending() && !S.trophySavePending && !MSGBOX_isOpen())
        FESCR_rewards_showNews(s);
}

void command(FEScreen *s, const FEObject *o, intptr_t argument)
{
    const uint32_t which = o ? o->id : 0;
    const int m = mode();
    // A continue command comes without an object and is told apart by its argument.
    if (!o && argument == CONTINUE_COMMAND) {
        FESCR_knock_forward(s);
    } else if (which == id("CAMP")) {
        FESCR_compete_open(s);
    } else if (which == id("EXIT") || which == id("QUIT")) {
        // EXIT and QUIT both open the box under the id of EXIT, so answer needs one case for the
        // two.
        MSGBOX_open3(s, TXT_EXIT_Q, TXT_SURE, 0, 7, 0, (int)id("EXIT"), nullptr, 0);
    } else if (which == id("IBAC")) {
        MSGBOX_open3(s, TXT_RETURN_Q, TXT_SURE, 0, 8, 0, (int)id("IBAC"), nullptr, 0);
    } else if (which == id("FIXT")) {
        // Modes 11, 7 and 12 have fixture pages of their own, and other modes share the last one.
        // Nothing happens while an announcement waits.
        if (!S.waiting)
            FE_gotoScreen(m == 11 ? SCR_CMPFIX : m == 7 ? SCR_CCFIX : m == 12 ? SCR_U22FIX : SCR_TOUFIX, 0);
    } else if (which == id("FRWD")) {
        FESCR_knock_forward(s);
    } else if (which == id("HOTS")) {
        FESCR_hotsheet_open(s);
    } else if (which == id("OPTN")) {
        FE_gotoScreen(SCR_OPTIONS, 0);
    } else if (which == id("TMAN")) {
        FE_gotoScreen(SCR_TMMAIN, 0);
    } else if (which == id("TRAN")) {
        FE_gotoScreen(SCR_TRANSFRS, 0);
    } else if (which == id("SAVE")) {
        // Set before the change of screen, so that the load screen opens in this mode.
        FESCR_load_setMode(0);
        FE_gotoScreen(SCR_LOAD, 0);
    } else if (which == id("PERF")) {
        FE_gotoScreen(m == 11 ? SCR_CMPPERF : m == 12 ? SCR_U22PERF : m == 7 ? SCR_CCPERF : SCR_TOUPERF, 0);
    }
}

// The name with its colour; the short name when the name is too wide.
void teamText(char16_t *out, int capacity, FEObject *tree, int team, bool user)
{
    if (team == KNOCK_PLACEHOLDER) {
        // An open place gets a single blank instead of a name.
        WSTR_strcpy(out, capacity, u" ");
        return;
    }
    TeamInfo info{};
    DB_getTeam(&info, (uint32_t)team, 0);
    const char16_t *name = info.name;
    if (const FETreeObject *t = asTree(tree)) {
        // The width depends on the font, so the tree's font is set for measuring and the previous
        // one put back afterwards.
        const int font = FER_getFont();
        FER_setFont(t->font);
        // A team without a short name keeps its full one, even if that is too wide.
        if ((float)FER_measureText(name) > t->nameWidth && info.shortName[0])
            name = info.shortName;
        FER_setFont(font);
    }
    char16_t cut[NAME_CHARS];
    WSTR_strncpy(cut, name, NAME_CHARS - 1);
    // Ends the text by hand in case the name filled the whole copy length.
    cut[NAME_CHARS - 1] = 0;
    // The colour code comes first: a user's team reads "{c3}Name", another one "{c0}Name".
    WSTR_sprintf(out, capacity, u"{c%i}%s", user ? 3 : 0, cut);
}

// The followed bracket of the crossover labels (null for none).
const FETreeBracket *followed(FEObject *tree, int *row)
{
    const FETreeObject *t = asTree(tree);
    // A negative column means that no bracket is followed.
    if (!t || S.qualColumn < 0)
        return nullptr;
    const FETreeGroup *g = t->first;
    for (int c = 0; g && c < S.qualColumn; c++)
        g = g->next;
    if (!g)
        return nullptr;
    const FETreeBracket *b = g->first;
    int r = 0;
    // A column with too few brackets runs out here, and the result is null.
    for (; b && r < S.qualRow; r++)
        b = b->next;
    if (row)
        *row = r;
    return b;
}

void formatLabel(FEObject *label, int group)
{
    auto *text = label && label->type == FEOBJ_TYPE_TEXT ? reinterpret_cast<FETextObject *>(label) : nullptr;
    if (!text)
        return;
    char16_t out[128];
    // Formats from the label's text id, not from what it shows now, so an earlier group name does
    // not get in the way.
    FEHELP_formatSentence(out, 128, TEXT_get(text->textId), FEHELP_groupName(group), nullptr);
    FEOBJ_send(label, FETEXT_MSG_SETTEXT, (intptr_t)out, 0);
}

} // namespace

// Scores are gathered from the view of the last leg's home team, then swapped for two legs so that
// team A is the first leg's home team. If X beats Y 2-1 and then wins 3-0 away, the last home team
// is Y with 1, 0 against 2, 3; after the swap A is X with 2, 3 and B is Y with 1, 0.
KnockTie FESCR_knock_readTie(const ZDTM_SCHEDULE *const *legs, int count, int type)
{
    KnockTie t{};
    count = std::clamp(count, 0, 3);
    t.legs = count;
    // A score of -1 means not played; legs beyond count keep it too.
    for (int k = 0; k < 3; k++)
        t.scoresA[k] = t.scoresB[k] = -1;
    // Both the count and the last leg are needed, because the teams are read from that leg.
    if (!count || !legs[count - 1]) {
        t.teamA = t.teamB = KNOCK_PLACEHOLDER;
        return t;
    }
    const ZDTM_SCHEDULE *last = legs[count - 1];
    const int first = last->home, other = last->away;
    int32_t mine[3] = {-1, -1, -1}, theirs[3] = {-1, -1, -1};
    for (int k = 0; k < count; k++) {
        const ZDTM_SCHEDULE *f = legs[k];
        // An unplayed leg is skipped but keeps its index, so later scores stay in their own
        // column.
        if (!f || !TM_fixturePlayed(f))
            continue;
        // Whether the first team was at home in this leg.
        const bool home = count == 2 ? k == 1 : k != 1;
        int32_t a = home ? f->homeGoals : f->awayGoals, b = home ? f->awayGoals : f->homeGoals;
        // For these types the top bit is not part of the goals, so 130 becomes 2. A value of 255
        // is left whole.
        if (type == 12 || type == 20) {
            if (a != 255)
                a &= 0x7F;
            if (b != 255)
                b &= 0x7F;
        }
        mine[k] = a;
        theirs[k] = b;
    }
    // A single leg is swapped only when its home side is still open, which puts the other entry
    // first.
    const bool swap = count == 2 || (count == 1 && first == KNOCK_PLACEHOLDER);
    t.teamA = swap ? other : first;
    t.teamB = swap ? first : other;
    std::memcpy(t.scoresA, swap ? theirs : mine, sizeof t.scoresA);
    std::memcpy(t.scoresB, swap ? mine : theirs, sizeof t.scoresB);
    return t;
}

int FESCR_knock_treeRounds(int code, int *ties)
{
    // Code 6 is the one tree that does not halve down to a final: it stops at three ties.
    if (code == 6) {
        ties[0] = 12, ties[1] = 6, ties[2] = 3;
        return 3;
    }
    code = std::clamp(code, 0, 5);
    // Each round halves the one before: code 2 gives 8 >> 1, 8 >> 2 and 8 >> 3, that is 4, 2 and
    // 1. The largest code, 5, starts at 32 and writes six entries.
    for (int i = 0; i <= code; i++)
        ties[i] = (1 << (code + 1)) >> (i + 1);
    return code + 1;
}

int FESCR_knock_setTeam(FEObject *tree, FETreeBracket *b, int team, const int32_t *scores, int second)
{
    if (!b)
        return 0;
    ZDTM_CUP *c = cup();
    // The placeholder is ruled out before the cast to 16 bits, which could make it look like a
    // team id.
    const bool user = c && team != KNOCK_PLACEHOLDER && TM_compHasTeam(c, comp(), (uint16_t)team);
    char16_t text[FETREE_NAME];
    teamText(text, FETREE_NAME, tree, team, user);
    if (second)
        FEOBJ_treeSetTeamB(b, text, scores, user ? 1 : 0, team);
    else
        FEOBJ_treeSetTeamA(b, text, scores, user ? 1 : 0, team);
    return user ? 1 : 0;
}

void FESCR_knock_refreshTree(FEObject *tree, int columns, int rows, int column, int row)
{
    FETreeObject *t = asTree(tree);
    if (!t)
        return;
    const float pitchX = FEOBJ_treeColumnWidth(tree), pitchY = FEOBJ_treeRowHeight(tree);
    // The clip size, where set, is what can be seen; otherwise the object's own size counts.
    const float viewW = t->common.clipW > 0 ? t->common.clipW : t->common.width;
    const float viewH = t->common.clipH > 0 ? t->common.clipH : t->common.height;
    float x = (float)column * pitchX;
    // The column goes to the left edge of the view, while the row is centred in its height.
    float y = (float)row * pitchY - viewH / 2;
    // Not past the tree's far edges where it is larger than the view.
    const float maxX = (float)columns * pitchX - viewW, maxY = (float)rows * pitchY - viewH;
    if (maxX > 0 && x > maxX)
        x = maxX;
    // With 8 rows of 50 in a view of 300, row 7 asks for 350 - 150 = 200 and is held to 400 - 300
    // = 100.
    if (y > maxY)
        y = maxY;
    // Comes last, because a tree smaller than the view has a negative limit and must start at 0.
    x = std::max(x, 0.0f);
    y = std::max(y, 0.0f);
    FEOBJ_send(tree, FETREE_MSG_SETX, 0, (intptr_t)x);
    FEOBJ_send(tree, FETREE_MSG_SETY, 0, (intptr_t)y);
}

void FESCR_knock_showQualifiers(FEScreen *s)
{
    ZDTM_CUP *c = cup();
    const int m = mode();
    FEObject *q1 = find(s, "QUA1"), *q2 = find(s, "QUA2");
    // Set before the early return, so that the placing on each tick keeps the labels hidden.
    S.qualColumn = -1;
    S.qualRow = 0;
    if (!c || !TM_isBracketStage(c) || (m != 19 && m != 20 && m != 22 && m != 23)) {
        if (q1)
            FEOBJ_hide(q1);
        if (q2)
            FEOBJ_hide(q2);
        return;
    }
    static const int pairs[4][2] = {{84, 86}, {86, 84}, {89, 90}, {90, 89}};
    const int *p = pairs[m == 19 ? 0 : m == 20 ? 1 : m == 22 ? 2 : 3];
    S.qualGroups[0] = p[0];
    S.qualGroups[1] = p[1];
    // Mode 19 follows the fifth bracket of the first column, the other three the first bracket of
    // the second.
    S.qualColumn = m == 19 ? 0 : 1;
    S.qualRow = m == 19 ? 4 : 0;
    FEObject *tree = find(s, "PLOF");
    const FETreeBracket *b = followed(tree, nullptr);
    const int team = b ? b->slots[0].value : 0;
    // The first label names the group of the bracket's upper team and the second the other group.
    // In mode 19 a team from group 86 gives 86, then 84; a team in neither group gives the same
    // order.
    const int first = FEHELP_groupHasTeam(team, p[0]) ? p[0] : p[1];
    const int second = first == p[0] ? p[1] : p[0];
    formatLabel(q1, first);
    formatLabel(q2, second);
    // The width is added, not set, so a second call on the same tree would widen it again.
    if (m == 19)
        if (FETreeObject *t = asTree(tree))
            t->nameWidth += q1 ? q1->width : 0;
    FESCR_knock_placeQualifierLabels(s);
}

void FESCR_knock_placeQualifierLabels(FEScreen *s)
{
    FEObject *q1 = find(s, "QUA1"), *q2 = find(s, "QUA2");
    FEObject *tree = find(s, "PLOF");
    const FETreeObject *t = asTree(tree);
    int row = 0;
    const FETreeBracket *b = followed(tree, &row);
    // Covers both the labels being switched off and a tree without the followed bracket.
    if (!b || !t) {
        if (q1)
            FEOBJ_hide(q1);
        if (q2)
            FEOBJ_hide(q2);
        return;
    }
    const FETreeGroup *g = t->first;
    for (int c = 0; g && c < S.qualColumn; c++)
        g = g->next;
    const float pitchX = FEOBJ_treeColumnWidth(tree), pitchY = FEOBJ_treeRowHeight(tree);
    // From the tree's corner to the column, less what has been scrolled away.
    const float x = tree->x + t->viewX + t->originX + (float)S.qualColumn * pitchX - t->scrollX;
    // A column is centred in the view: two brackets of 100 in a height of 400 start at (400 - 200)
    // / 2 = 100.
    const float y = tree->y + t->viewY + t->originY + (t->viewH - (float)(g ? g->count : 0) * pitchY) / 2 +
                    (float)row * pitchY - t->scrollY;
    if (q1) {
        // The home position moves along, so the label does not have an old place to go back to.
        q1->x = q1->homeX = x;
        q1->y = q1->homeY = y - q1->height;
        FEOBJ_show(q1);
    }
    if (q2) {
        q2->x = q2->homeX = x;
        // The second label starts one cell height below the bracket's top, while the first one
        // ends at that top.
        q2->y = q2->homeY = y + t->cellH;
        FEOBJ_show(q2);
    }
}

void FESCR_knock_forward(FEScreen *s)
{
    ZDTM_CUP *c = cup();
    if (S.waiting || !c)
        return;
    // Kept to see whether the extra steps of type 43 move the competition to another round.
    const int round = TM_getCompRound(c, 0);
    if (TM_getCupType(c) == 43)
        TM_runExtraSteps(c);
    if (TM_getCompRound(c, 0) == round) {
        FETM_advance();
        // If the user's match was simulated, its box takes over, and confirming that box leads to
        // the result screen.
        if (FETM_simulateUserFixture(s, KNOCK_BOX_SIMULATED))
            return;
        if (mode() == 11)
            FETM_seasonContinue();
        else
            FETM_gotoNextMatchScreen();
    } else {
        // The round has changed, so the next screen is chosen by mode and stage and no match is
        // looked for.
        FETM_advance();
        FETM_gotoModeStageType();
    }
}

// Called back by the second trophy job; it lifts the wait, so that going forward works again.
int FESCR_knock_onSaved()
{
    S.trophySavePending = 0;
    S.waiting = 0;
    return 0;
}

int FESCR_knock_isWaiting() { return S.waiting; }
void FESCR_knock_getFirst(int *column, int *row)
{
    // Either pointer may be null when the caller wants just one value.
    if (column)
        *column = S.firstColumn;
    if (row)
        *row = S.firstRow;
}
void FESCR_knock_getExtent(int *columns, int *rows)
{
    if (columns)
        *columns = S.maxColumn + 1;
    if (rows)
        *rows = S.maxRow + 1;
}
int FESCR_knock_getQualifierColumn() { return S.qualColumn; }

intptr_t FESCR_knock_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        break;
    case FEMSG_TICK: {
        FEHELP_updateTicker();
        // The default handling runs first, as it may scroll the tree, and then the labels are
        // placed to match.
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        FESCR_knock_placeQualifierLabels(s);
        return r;
    }
    case FEMSG_LEAVE:
        // The hot sheet's data lives only as long as this screen; the next opening builds it anew.
        FESCR_hotsheet_free();
        FEHELP_stopTicker();
        break;
    case FEMSG_FORWARD: FESCR_knock_forward(s); return 1;
    // Back asks the same question as the IBAC button, so it does not leave at once.
    case FEMSG_BACK: command(s, find(s, "IBAC"), 0); return 1;
    case FEMSG_ANSWER: answer(s, (int)p1, (int)p2); return 1;
    case FEMSG_COMMAND: command(s, reinterpret_cast<FEObject *>(p1), p2); return 1;
    case FEMSG_ACTIVATE: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        static const char *const arrows[4] = {"AR01", "AR02", "AR03", "AR04"};
        static const uint32_t keys[4] = {FE_KEY_UP, FE_KEY_DOWN, FE_KEY_LEFT, FE_KEY_RIGHT};
        // Arrow objects and keys are paired by index, so both tables must keep the same order.
        for (int k = 0; o && k < 4; k++)
            if (o->id == id(arrows[k]))
                FEOBJ_treeScroll(find(s, "PLOF"), keys[k]);
        return 1;
    }
    case FEMSG_STORAGEDONE:
        if (p2 == STORAGE_DONE_GIVEN_UP) {
            // While a trophy save is pending, the reward table is not stored from here.
            if (!S.trophySavePending)
                FESCR_rewards_storeTable();
            FESCR_rewards_showNews(s);
        }
        return 1;
    case FEMSG_KEYCODE: return FE_handleNetKey(s, (int)p2);
    case FEMSG_FOCUSED:
    case FETREE_MSG_SETX: return 1;
    default: break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_knock_register()
{
    // One procedure serves all these names. What it shows comes from the cup, the game mode and
    // the selected competition, not from the screen's name.
    FE_registerScreen(SCR_CMPKNOCK, FESCR_knock_proc, 2);
    FE_registerScreen(SCR_CMPFKNOC, FESCR_knock_proc, 2);
    FE_registerScreen(SCR_CCKNOCK, FESCR_knock_proc, 9);
    FE_registerScreen(SCR_CCFKNOC, FESCR_knock_proc, 9);
    FE_registerScreen(SCR_U22KNOCK, FESCR_knock_proc, 5);
    FE_registerScreen(SCR_U22FKNOC, FESCR_knock_proc, 5);
    FE_registerScreen(SCR_TOUKNOCK, FESCR_knock_proc, 27);
    FE_registerScreen(SCR_TOUFKNOC, FESCR_knock_proc, 27);
    FE_registerScreen(SCR_TOUCROSS, FESCR_knock_proc, 27);
    FE_registerScreen(SCR_TOUFCROS, FESCR_knock_proc, 27);
}
