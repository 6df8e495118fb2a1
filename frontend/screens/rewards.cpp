// The reward table, the rewards screen, the reward news and the qualifiers
// popup "message3".
#include "frontend/screens/rewards.h"

#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/print.h"
#include "cmn/wstr.h"
#include "data/feio.h"
#include "data/text.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fenav.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/texmgr.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/storage.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fesimple.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fewidgets.h"
#include "shell/options.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"

#include <cstring>

namespace {

// Keeps a table of eleven rewards, works out which entries a win opens, and shows the result on a
// list screen and in a news box; a separate popup lists qualified teams. Defaults or a stored
// block fill the table. FESCR_rewards_setWon marks a win and raises wonFlag, FESCR_rewards_unlock
// turns wins into open entries and pending news and lowers the flag, and FESCR_rewards_showNews
// saves and announces that news. The win must therefore come before the unlock pass, and the pass
// before the news. The popup keeps its own text buffer and does not use the reward table.
enum {
    TXT_NEWS = 7214,       // an entry opened: its name
    TXT_OPEN_INFO = 7113,  // an open entry: second group, description
    TXT_WON = 7514,        // a won entry: its name
    TXT_WON_OPENS = 7515,  // ... and the one it opened
    TXT_QUALIFIERS = 7217, // the popup's second line: the title
    TXT_MARK_1 = 7218,
    TXT_MARK_2 = 7220,
    TXT_MARK_3 = 7219,
    NEWS_CHARS = 256,
    POPUP_CHARS = 512,
    ROW_CHARS = 160,
    WON_MARK_FLAG = 0x10,
    LANGUAGE_HEBREW = 10,
};

// state, kind and param mean the same as in RewardEntry. Row 2, for example, is open, kind 2,
// param 6: winning it opens row 6. Rows 6 to 9 are locked, kind 3, param 10, so row 10 opens only
// after all four are won. secondGroup and text feed the description of an open entry.
struct Default {
    int32_t state, kind, param;
    const char *card;
    int group, secondGroup, text;
};

// The defaults, with the group that names each entry.
const Default defaults[REWARD_ENTRIES] = {
    {2, 1, 0, "CD02", 64, 64, 6201},    {2, 1, 0, "CD01", 69, 69, 6201},     {2, 2, 6, "CD03", 84, 84, 7320},
    {2, 2, 7, "CD04", 200, 200, 7320},  {2, 2, 8, "CD05", 90, 90, 7320},     {2, 2, 9, "CD06", 86, 86, 7320},
    {1, 3, 10, "CD07", 175, 175, 6201}, {1, 3, 10, "CD08", 180, 180, 6201},  {1, 3, 10, "CD09", 159, 159, 6201},
    {1, 3, 10, "CD10", 171, 171, 6201}, {1, 1, 0, "CD11", 185, 185, 6201},
};

// Starts as all zeros, and a zero word means not set yet. That lets FESCR_rewards_initTable fill
// gaps without overwriting stored progress.
RewardTable table;
int newsState;
// Raised by a fresh win and lowered at the end of each unlock pass, so a win counts as new for one
// pass only.
int wonFlag;
char16_t newsText[NEWS_CHARS];
char16_t popupText[POPUP_CHARS];

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
FEObject *find(FEScreen *s, const char *name) { return FEOBJ_findNamed(s, name); }
int language() { return OPTIONS_getLanguage(OPTIONS_getCurrent()); }

bool validCard(uint32_t card)
{
    // Zero means no card is stored; the default id is filled in afterwards.
    if (card == 0)
        return true;
    char text[5];
    FEUTIL_idToStr(card, text);
    if (text[0] != 'C' || text[1] != 'D' || text[2] < '0' || text[2] > '9' || text[3] < '0' || text[3] > '9')
        return false;
    // The digits are read as one number: CD11 gives 11 and passes, CD12 gives 12 and fails.
    return (text[2] - '0') * 10 + (text[3] - '0') <= 11;
}

bool validEntry(const RewardEntry &e)
{
    // The words are read as unsigned and then cast, so a stored 0xFFFFFFFF arrives as -1 and fails
    // the lower bound. The range of param matters most, since it is used as an index into the
    // table and the defaults.
    return e.state >= 0 && e.state <= REWARD_WON && e.kind >= 0 && e.kind <= REWARD_KIND_JOINT && e.param >= 0 &&
           e.param < REWARD_ENTRIES && validCard(e.card);
}

void setNews(int target)
{
    // State and text are overwritten, so two openings in one pass leave only the news of the
    // second. target must be a valid index; both calls are made after that check.
    newsState = REWARD_NEWS_OPENED;
    WSTR_Arg arg = WSTR_txt(FEHELP_groupName(FESCR_rewards_groupOf(target)));
    WSTR_format(newsText, NEWS_CHARS, TEXT_get(TXT_NEWS), &arg, 1);
}

// ---- the rewards screen

int selectedRow(FEScreen *s)
{
    FEObject *list = find(s, "AVAI");
    if (!list)
        return 0;
    const int row = (int)FEOBJ_send(list, FELIST_MSG_GETSEL, 0, 0);
    // An answer outside 0 to 10 becomes row 0, so that callers can index the tables without a
    // check of their own.
    return row >= 0 && row < REWARD_ENTRIES ? row : 0;
}

int listTop(FEScreen *s)
{
    auto *list = reinterpret_cast<FEListObject *>(find(s, "AVAI"));
    if (!list || list->cellH <= 0)
        return 0;
    // Counts the whole rows scrolled out at the top: with cells 20 high and scrollY 65, the result
    // is 3.
    return (int)(list->scrollY / (float)list->cellH);
}

void setWonMarks(FEScreen *s)
{
    const int top = listTop(s);
    for (int n = 1; n <= REWARD_ENTRIES; n++) {
        FEObject *mark = FEOBJ_find(s, FEHELP_makeNumberedId("TK", n));
        if (!mark)
            continue;
        // The marks belong to rows on screen, not to entries: with three rows scrolled away, TK2
        // stands for entry 3 + 2 - 1 = 4. Marks past the last entry lose the flag.
        const int e = top + n - 1;
        if (e < REWARD_ENTRIES && table.entries[e].state == REWARD_WON)
            mark->flags |= WON_MARK_FLAG;
        else
            mark->flags &= ~(uint32_t)WON_MARK_FLAG;
    }
}

void showCardId(FEScreen *s, uint32_t card)
{
    if (FEObject *o = find(s, "CARD"))
        FEOBJ_send(o, FEPIC_MSG_BYID, 0, (intptr_t)card);
}

void fillList(FEScreen *s)
{
    FEObject *list = find(s, "AVAI");
    if (!list)
        return;
    FEOBJ_send(list, FELIST_MSG_EMPTY, 0, 0);
    for (int e = 0; e < REWARD_ENTRIES; e++) {
        const char16_t *name =
            table.entries[e].state == REWARD_LOCKED ? u"???" : FEHELP_groupName(FESCR_rewards_groupOf(e));
        FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)(name ? name : u""), 0);
    }
}

void bindCards(FEScreen *s)
{
    FEObject *card = find(s, "CARD");
    if (!card)
        return;
    // One picture more than there are entries: row 0 is CD00, shown for an entry not yet won, and
    // rows 1 to 11 are CD01 to CD11. For k = 11 the digits are 11 / 10 = 1 and 11 % 10 = 1.
    for (int k = 0; k <= REWARD_ENTRIES; k++) {
        char name[5] = {'C', 'D', (char)('0' + k / 10), (char)('0' + k % 10), 0};
        FEOBJ_send(card, FEPIC_MSG_SETROW, (intptr_t)TEXMGR_find("cards.fsh", id(name)), k);
    }
    FEOBJ_send(card, FEPIC_MSG_ROWCOUNT, 0, REWARD_ENTRIES + 1);
}

void enter(FEScreen *s)
{
    bindCards(s);
    FEHELP_startTicker(s, id("NOTE"), u"");
    FEHELP_setScrollRange(s, id("SBR1"), REWARD_ENTRIES);
    FEHELP_setSliderValue(s, id("SBR1"), 0);
    FESCR_rewards_showCard(s);
    setWonMarks(s);
    // Runs before the list is filled, so that an entry it has just opened is listed by name
    // instead of as question marks. The won marks can be set earlier, because the pass leaves won
    // entries as they are.
    FESCR_rewards_unlock();
    fillList(s);
}

// ---- the qualifiers popup

void setRowText(FEObject *row, const char16_t *text, bool rightAligned)
{
    FEOBJ_send(row, FETEXT_MSG_SETTEXT, (intptr_t)text, 0);
    FEOBJ_show(row);
    if (rightAligned) {
        auto *t = reinterpret_cast<FETextObject *>(row);
        t->textFlags = (uint8_t)((t->textFlags | 2) & ~1);
    }
}

} // namespace

RewardTable *FESCR_rewards_getTable() { return &table; }

int FESCR_rewards_groupOf(int entry) { return entry >= 0 && entry < REWARD_ENTRIES ? defaults[entry].group : 0; }

void FESCR_rewards_initTable()
{
    // Returning here leaves unset words at 0. A state of 0 is neither locked nor won: the list
    // shows the entry's name, the unlock pass skips it and FESCR_rewards_showCard changes nothing.
    if (CONFIG_exists("UNLOCK_TOURNAMENT") && CONFIG_getint("UNLOCK_TOURNAMENT"))
        return;
    for (int e = 0; e < REWARD_ENTRIES; e++) {
        RewardEntry &r = table.entries[e];
        const Default &d = defaults[e];
        // Each word is tested by itself, so a stored state survives while a missing card id is
        // filled in.
        if (!r.state)
            r.state = d.state;
        if (!r.kind)
            r.kind = d.kind;
        if (!r.param)
            r.param = d.param;
        if (!r.card)
            r.card = id(d.card);
    }
}

void FESCR_rewards_pack(uint8_t *out)
{
    for (int e = 0; e < REWARD_ENTRIES; e++) {
        const RewardEntry &r = table.entries[e];
        // Sixteen bytes an entry: entry 3 starts at byte 48, and out must hold all 176 bytes of
        // REWARD_BYTES.
        uint8_t *p = out + 16 * e;
        bytes::putLE32(p, (uint32_t)r.state);
        bytes::putLE32(p + 4, (uint32_t)r.kind);
        bytes::putLE32(p + 8, (uint32_t)r.param);
        bytes::putLE32(p + 12, r.card);
    }
}

int FESCR_rewards_unpack(const uint8_t *in)
{
    int reset = 0;
    for (int e = 0; e < REWARD_ENTRIES; e++) {
        const uint8_t *p = in + 16 * e;
        RewardEntry r;
        r.state = (int32_t)bytes::getLE32(p);
        r.kind = (int32_t)bytes::getLE32(p + 4);
        r.param = (int32_t)bytes::getLE32(p + 8);
        r.card = bytes::getLE32(p + 12);
        if (!validEntry(r)) {
            // A damaged entry takes its default rather than index past the table.
            r = RewardEntry{};
            reset++;
        }
        // The entry is replaced as a whole; the zero words of a reset one are filled by the
        // FESCR_rewards_initTable call below.
        table.entries[e] = r;
    }
    if (reset)
        PRINT_print(PRINT_ALERT, "rewards: %d damaged entries of the stored table take their defaults\n", reset);
    FESCR_rewards_initTable();
    return reset;
}

void FESCR_rewards_storeTable() { FEIO_captureRewards(); }

int FESCR_rewards_setWon(int entry)
{
    // A repeated win returns 0 and leaves the flag alone, so it causes no second round of news.
    if (entry < 0 || entry >= REWARD_ENTRIES || table.entries[entry].state == REWARD_WON)
        return 0;
    table.entries[entry].state = REWARD_WON;
    wonFlag = 1;
    return 1;
}

void FESCR_rewards_unlock()
{
    newsState = REWARD_NEWS_NONE;
    // Several won kind-3 entries can share a target. Marking it examined keeps the same group from
    // being judged twice in one pass.
    bool examined[REWARD_ENTRIES] = {};
    for (int e = 0; e < REWARD_ENTRIES; e++) {
        const RewardEntry &r = table.entries[e];
        if (r.state != REWARD_WON)
            continue;
        const int t = r.param;
        bool wonNews = r.kind == REWARD_KIND_NONE;
        if (r.kind == REWARD_KIND_OPENS) {
            // Only a locked target opens. An open or won one is left alone, so running the pass
            // again raises no opening news twice.
            if (t >= 0 && t < REWARD_ENTRIES && table.entries[t].state == REWARD_LOCKED) {
                table.entries[t].state = REWARD_OPEN;
                setNews(t);
            }
            continue;
        }
        if (r.kind == REWARD_KIND_JOINT) {
            if (t < 0 || t >= REWARD_ENTRIES || table.entries[t].state != REWARD_LOCKED || examined[t])
                continue;
            examined[t] = true;
            // With entries 6, 7 and 8 won and 9 still open, entry 9 clears this flag and entry 10
            // stays locked; once 9 is won too, the loop finds nothing against it and 10 opens.
            bool all = true;
            for (const RewardEntry &o : table.entries)
                if (o.kind == REWARD_KIND_JOINT && o.param == t && o.state != REWARD_WON)
                    all = false;
            if (all) {
                table.entries[t].state = REWARD_OPEN;
                setNews(t);
            }
            wonNews = !all;
        }
        // A win that opens nothing still needs news, because FESCR_rewards_showNews saves only
        // when there is some. Without the wonFlag test, old wins would raise it again in later
        // passes.
        if (wonNews && wonFlag)
            newsState = REWARD_NEWS_WON;
    }
    wonFlag = 0;
}

int FESCR_rewards_showNews(FEScreen *screen)
{
    if (!newsState)
        return 0;
    // Captured before the save jobs are queued, so that the changes of the unlock pass are part of
    // what is saved.
    FESCR_rewards_storeTable();
    STORAGE_addJob(screen, STORAGE_REWARDS, nullptr, 0);
    STORAGE_addJob(screen, STORAGE_STAMP, nullptr, 0);
    // News of a plain win is saved without a box; newsText is written only for an opening.
    if (newsState == REWARD_NEWS_OPENED)
        MSGBOX_openText(screen, newsText, 0, 0, REWARD_NEWS_BOX, SCR_MESSAGE, 0);
    newsState = REWARD_NEWS_NONE;
    return 1;
}

int FESCR_rewards_getNewsState() { return newsState; }
const char16_t *FESCR_rewards_getNewsText() { return newsText; }
int FESCR_rewards_getWonFlag() { return wonFlag; }

void FESCR_rewards_showCard(FEScreen *s)
{
    const int e = selectedRow(s);
    const RewardEntry &r = table.entries[e];
    const Default &d = defaults[e];
    char16_t text[NEWS_CHARS];
    switch (r.state) {
    case REWARD_LOCKED:
        FEHELP_startTicker(s, id("NOTE"), u"");
        showCardId(s, id("CD00"));
        break;
    case REWARD_OPEN: {
        const WSTR_Arg args[2] = {WSTR_txt(d.secondGroup ? FEHELP_groupName(d.secondGroup) : u" "),
                                  WSTR_txt(d.text ? TEXT_get(d.text) : u" ")};
        WSTR_format(text, NEWS_CHARS, TEXT_get(TXT_OPEN_INFO), args, 2);
        FEHELP_startTicker(s, id("NOTE"), text);
        showCardId(s, id("CD00"));
        break;
    }
    case REWARD_WON: {
        WSTR_Arg arg = WSTR_txt(FEHELP_groupName(d.group));
        WSTR_format(text, NEWS_CHARS, TEXT_get(TXT_WON), &arg, 1);
        // Rows 2 to 5 are those whose default kind opens one further entry. Entry 2 with param 6
        // adds the name of entry 6 behind its own text.
        if (e >= 2 && e <= 5 && r.param >= 0 && r.param < REWARD_ENTRIES) {
            // both has room for two texts of at most 255 characters, the space between them and
            // the terminator: 512 in all.
            char16_t opened[NEWS_CHARS], both[2 * NEWS_CHARS];
            WSTR_Arg next = WSTR_txt(FEHELP_groupName(defaults[r.param].group));
            WSTR_format(opened, NEWS_CHARS, TEXT_get(TXT_WON_OPENS), &next, 1);
            WSTR_sprintf(both, 2 * NEWS_CHARS, u"%s %s", text, opened);
            FEHELP_startTicker(s, id("NOTE"), both);
        } else {
            FEHELP_startTicker(s, id("NOTE"), text);
        }
        showCardId(s, r.card);
        break;
    }
    default:
        break;
    }
}

intptr_t FESCR_rewards_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        enter(s);
        return FE_defaultScreenProc(s, message, p1, p2);
    case FEMSG_LEAVE:
        FEHELP_stopTicker();
        return FE_defaultScreenProc(s, message, p1, p2);
    case FEMSG_TICK:
        FEHELP_updateTicker();
        return FE_defaultScreenProc(s, message, p1, p2);
    case FEMSG_CHANGED:
        // The list takes over the bar's position first, because the marks are worked out from the
        // list's scroll offset.
        FEHELP_syncListToScrollBar(s, find(s, "SBR1"), id("AVAI"));
        setWonMarks(s);
        return 1;
    case FELIST_MSG_MOVEUP:
    case FELIST_MSG_MOVEDOWN:
    case FELIST_MSG_CHANGED: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        // A message without an object is taken to concern the list.
        if (!o || o->id == id("AVAI"))
            FESCR_rewards_showCard(s);
        return 1;
    }
    case FEMSG_UNFOCUSED: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (o && o->id == id("AVAI")) {
            FEHELP_startTicker(s, id("NOTE"), u"");
            showCardId(s, id("CD00"));
        }
        return 1;
    }
    case FEMSG_ACTIVATE: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (o && o->id == id("BCMN"))
            FE_gotoScreen(SCR_CHEATS, 0);
        return 1;
    }
    case FEMSG_COMMAND: {
        const FEObject *o = reinterpret_cast<FEObject *>(p1);
        if (o && o->id == id("BCMN")) {
            FE_gotoScreen(SCR_CHEATS, 0);
            return 1;
        }
        if (o && o->id == id("IBAC")) {
            // News left pending here would come up at the next FESCR_rewards_showNews call, on
            // another screen.
            newsState = REWARD_NEWS_NONE;
            FE_gotoScreen(SCR_MATCHSEL, 0);
            return 1;
        }
        return FESCR_commonProc(s, message, p1, p2);
    }
    case FEMSG_BACK:
        newsState = REWARD_NEWS_NONE;
        FE_gotoScreen(SCR_MATCHSEL, 0);
        return 1;
    case FEMSG_KEYCODE:
        return FE_handleNetKey(s, (int)p2);
    case FESLIDER_MSG_STEPUP:
    case FESLIDER_MSG_STEPDOWN:
        if (auto *step = reinterpret_cast<int32_t *>(p1))
            *step = 1;
        return 1;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_rewards_register()
{
    FE_registerScreen(SCR_REWARDS, FESCR_rewards_proc, 29);
    FESCR_rewards_initTable();
}

// ---- the qualifiers popup

void FESCR_message3_setText(const char16_t *text)
{
    // With null the buffer becomes empty, and FESCR_message3_fill then sends text id 0 to the line
    // instead.
    if (text)
        WSTR_strcpy(popupText, POPUP_CHARS, text);
    else
        popupText[0] = 0;
}

const char16_t *FESCR_message3_getText() { return popupText; }

int FESCR_message3_open(FEScreen *screen)
{
    const int mode = OPTIONS_getGameMode(OPTIONS_getCurrent());
    ZDTM_CUP *cup = FETM_getContext();
    if (mode < 19 || mode > 24 || !cup)
        return 0;
    const uint16_t user = cup->request.userTeams[0];
    // While the stage is still running, the popup opens only for a user team that has qualified or
    // won. Once the stage has stopped, it opens whatever became of that team.
    if (!cup->stageStop && !TM_isQualified(cup, 0, user) && TM_getWinner(cup, 0) != user)
        return 0;
    MSGBOX_setFill(FESCR_message3_fill);
    MSGBOX_openText(screen, u"", 24, 0, MESSAGE3_BOX, SCR_MESSAGE3, 0);
    return 1;
}

void FESCR_message3_fill(FEScreen *box)
{
    if (!box)
        return;
    if (FEObject *t = find(box, "TXT0")) {
        if (popupText[0])
            FEOBJ_send(t, FETEXT_MSG_SETTEXT, (intptr_t)popupText, 0);
        else
            FEOBJ_send(t, FETEXT_MSG_SETID, 0, 0);
    }
    const char16_t *title = FEHELP_getTitleText();
    if (!title)
        title = u"";
    if (FEObject *t = find(box, "TXT1")) {
        char16_t line[ROW_CHARS];
        WSTR_Arg arg = WSTR_txt(title);
        WSTR_format(line, ROW_CHARS, TEXT_get(TXT_QUALIFIERS), &arg, 1);
        FEOBJ_send(t, FETEXT_MSG_SETTEXT, (intptr_t)line, 0);
    }
    for (int b = 1; b <= 7; b++)
        if (FEObject *o = FEOBJ_find(box, FEHELP_makeNumberedId("BTN", b))) {
            if (b == 1)
                FEOBJ_show(o);
            else
                FEOBJ_hide(o);
        }
    box->defaultFocusId = id("BTN1");
    if (FEObject *o = find(box, "BTN1"))
        FE_setFocus(box, o);
    // All rows are hidden first and setRowText shows the ones it fills, so a short list, or no cup
    // at all, leaves no old rows on view.
    for (int n = 1; n <= MESSAGE3_ROWS; n++)
        if (FEObject *row = FEOBJ_find(box, FEHELP_makeNumberedId("TM", n)))
            FEOBJ_hide(row);

    ZDTM_CUP *cup = FETM_getContext();
    if (!cup)
        return;
    uint8_t list[TM_QUALIFIED_COPY_BYTES];
    TM_copyQualifiedList(cup, list);
    int count = bytes::getLE16(list);
    if (count > MESSAGE3_ROWS)
        count = MESSAGE3_ROWS;
    const int mode = OPTIONS_getGameMode(OPTIONS_getCurrent());
    int groupId = 0;
    switch (mode) {
    case 19: groupId = 86; break;
    case 20: groupId = 84; break;
    case 22: groupId = 90; break;
    case 23: groupId = 89; break;
    default: break;
    }
    // A mode without a group number gets a question mark, which appears only in rows with mark 2.
    const char16_t *group = groupId ? FEHELP_groupName(groupId) : u"?";
    const bool hebrew = language() == LANGUAGE_HEBREW;
    for (int i = 0; i < count; i++) {
        FEObject *row = FEOBJ_find(box, FEHELP_makeNumberedId("TM", i + 1));
        if (!row)
            continue;
        // The team numbers follow the 16-bit count from byte 2, and the marks start at byte 130.
        // The fourth row, i = 3, reads its team at byte 8 and its mark at byte 133.
        const uint16_t team = bytes::getLE16(list + 2 + 2 * i);
        const int mark = list[2 + 128 + i] & 3;
        const char16_t *name = team == TM_BYE ? u"-----" : FEHELP_teamName(team);
        char16_t text[ROW_CHARS];
        const int pos = i + 1;
        switch (mark) {
        case 0:
            // Hebrew rows hold the same parts in reverse order: "title 3: name" becomes "name :3
            // title". setRowText changes the row's text flags to go with it.
            if (hebrew)
                WSTR_sprintf(text, ROW_CHARS, u"%s :%d %s", name, pos, title);
            else
                WSTR_sprintf(text, ROW_CHARS, u"%s %d: %s", title, pos, name);
            break;
        case 1:
        case 3: {
            const char16_t *word = TEXT_get(mark == 1 ? TXT_MARK_1 : TXT_MARK_3);
            if (hebrew)
                WSTR_sprintf(text, ROW_CHARS, u"%s %s :%d %s", word, name, pos, title);
            else
                WSTR_sprintf(text, ROW_CHARS, u"%s %d: %s %s", title, pos, name, word);
            break;
        }
        default: {
            const char16_t *word = TEXT_get(TXT_MARK_2);
            if (hebrew)
                WSTR_sprintf(text, ROW_CHARS, u"%s %s :%d %s/%s", word, name, pos, group, title);
            else
                WSTR_sprintf(text, ROW_CHARS, u"%s/%s %d: %s %s", title, group, pos, name, word);
            break;
        }
        }
        setRowText(row, text, hebrew);
    }
}
