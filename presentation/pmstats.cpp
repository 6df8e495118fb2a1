// The pause pages that show the state of the match and settle how a drawn
// match ends: the statistics pages (on demand, at half time, at full time),
// the goal and booking lists, the end-of-match choice and the goal target.
#include "presentation/pmenu.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cmn/wstr.h"
#include "commentary/aiaud.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "frontend/fer.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/widgets/fehelp.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/feslider.h"
#include "frontend/widgets/fewidgets.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "match/stats.h"
#include "presentation/pmenupriv.h"
#include "shell/options.h"
#include "shell/session.h"

using namespace pmenu;

namespace {

// Two mode classes change what the score lists show: the practice class takes its side names from
// the text table in addRow, and the no-minutes class makes PM_formatTime leave times unscaled.
constexpr int MODE_CLASS_PRACTICE = 1;
constexpr int MODE_CLASS_NO_MINUTES = 6;
constexpr int PLAYSTATE_DRAWN_END = 15;
constexpr int NEXT_PERIOD_PENALTIES = 4;
constexpr int HALF_MINUTES = 45;
constexpr int SCROLL_ROWS = 12; // rows from which the scroll bars show
constexpr int CARD_ROWS = 11;
constexpr int GOLD_ROWS = 10;
constexpr int LINE_CHARS = 128;

enum { PAGE_PAUSE = 1, PAGE_FACTS = 7, PAGE_SCORES = 8, PAGE_BOOKINGS = 9 };

// Measured in FE_getTicks units and set whenever a statistics page is entered. It has an effect
// only where timedPage is true.
int deadline;    // when a half-time or full-time page closes
// Zero-based. It is reset when a score page opens, then read back from the list by followList, and
// it picks the log entry that the first booking card stands for.
int selectedRow; // the score pages' top row
// Runs from 1 to GOLD_ROWS. It reaches the options only through the choose step of
// PM_goldPageProc.
int goldTarget;

// The page pmmatch shares PM_statsPageProc but is left out here, so it stays open until the player
// closes it.
bool timedPage(const FEScreen *s) { return named(s, "pmhalfst") || named(s, "pmfullst"); }

void setNumber(FEScreen *s, const char *id, const char16_t *format, int value)
{
    char16_t text[16];
    WSTR_sprintf(text, 16, format, value);
    setText(s, id, text);
}

// Closing a statistics page: back to play while the match goes on, to the
// pause page at a break or after the match.
void closeStats()
{
    if (!matchOver() && !breakState(AI_state.playState))
        PM_goBack();
    else
        requestPage(PAGE_PAUSE, 0);
}

// The three thirds together make a team's total, the base from which PM_possession works out its
// percentages.
int sumOf(const TeamStats *t) { return t->attackThirdTicks + t->middleThirdTicks + t->defenceThirdTicks; }

// ---------------------------------------------------------------- score rows

// A player's name as the lists show it: the surname, or the first name of
// a player known by it.
void shortName(const PlayerInfo *p, char16_t *out, int n)
{
    // Emptied first, so that a null player or one with id 0 gives an empty name. The caller must
    // pass room for at least one character.
    out[0] = 0;
    if (!p || !p->id)
        return;
    int len = 0;
    while (len < 40 && p->fullName[len])
        len++;
    int from = 0, to = len;
    // The first name's length is cut to the text found, so neither end of the slice can pass the
    // end of the name.
    const int first = p->firstNameLength < len ? p->firstNameLength : len;
    // With "Ann Lee" and a first name of 3 characters, a player known by it gives the range 0 to
    // 3, "Ann". Otherwise the range starts at 3, the blank is skipped and 4 to 7 gives "Lee". A
    // first-name length of 0 keeps the whole name.
    if (p->knownByFirstName && first > 0) {
        to = first;
    } else if (first > 0) {
        from = first;
        while (from < len && p->fullName[from] == u' ')
            from++;
    }
    int k = 0;
    for (int i = from; i < to && k < n - 1; i++)
        out[k++] = p->fullName[i];
    out[k] = 0;
}

// The number beside a player's name: his place on the team sheet (shirt
// number of his line-up entry), 0 when the sheet does not list him.
int sheetNumber(const TeamSheet &sheet, uint16_t player)
{
    // An active set beyond the sheet's sets falls back to set 0. The eleven are searched before
    // the rest, so an entry in the eleven wins if a player is in both.
    const TacticSet &set = sheet.sets[sheet.activeSet < SHEET_SETS ? sheet.activeSet : 0];
    for (const LineupEntry &e : set.eleven)
        if (e.player == player)
            return e.shirt;
    for (const LineupEntry &e : sheet.rest)
        if (e.player == player)
            return e.shirt;
    return 0;
}

// Has the form of PM_Measure, so PM_formatScorerLine can fit a line with the front end's own text
// measure and still be called with another one.
int measureText(const char16_t *text) { return FER_measureText(text); }

// Builds one list row of three columns, time, player and side, each closed by a semicolon, and
// sends it to the list. Without a time the first column stays empty but keeps its semicolon, so
// the other columns do not shift.
void addRow(FEObject *list, int seconds, bool hasTime, int team, int squad, int goalFlags, bool goal)
{
    char16_t time[16] = {};
    if (hasTime)
        PM_formatTime(time, 16, seconds, OPTIONS_getHalfMinutes(OPTIONS_getCurrent()), modeClass());
    char16_t name[48] = {}, player[LINE_CHARS] = {};
    int number = 0;
    // A team or squad index out of range still produces a row, with an empty name and the number
    // 0.
    if (team >= 0 && team < 2 && squad < MATCHTEAM_MAX_SQUAD) {
        const PlayerInfo *p = MATCHSETUP_player(team, squad);
        shortName(p, name, 48);
        if (p)
            number = sheetNumber(MATCHSETUP_sides[team].sheet, p->id);
    }
    PM_formatScorerLine(player, LINE_CHARS, name, number, goalFlags, goal, PM_SCORER_WIDTH, measureText);
    // A negative team is shown as side 0, and the mask below keeps the index within the two match
    // sides.
    const int side = team < 0 ? 0 : team;
    char16_t sideText[48] = {};
    if (modeClass() == MODE_CLASS_PRACTICE) {
        const char16_t *t = TEXT_get(side ? PM_TEXT_PRACTICE_SECOND : PM_TEXT_PRACTICE_FIRST);
        WSTR_sprintf(sideText, 48, u"%s", t ? t : u"");
    } else {
        WSTR_sprintf(sideText, 48, u"%s", MATCHSETUP_sides[side & 1].team.name);
    }
    char16_t row[3 * LINE_CHARS];
    WSTR_sprintf(row, 3 * LINE_CHARS, u"%s;%s;%s;", time, player, sideText);
    FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)row, 0);
}

// Returns the number of rows added, which showScrollBars needs. A page without the list gives 0.
int fillScores(FEScreen *s, bool bookings)
{
    FEObject *list = find(s, "LST1");
    if (!list)
        return 0;
    // The list is emptied first, or entering the page again would add the same entries a second
    // time.
    FEOBJ_send(list, FELIST_MSG_EMPTY, 0, 0);
    int rows = 0;
    if (bookings) {
        // The count is held to the size of the log, so the loop cannot read past the array when
        // the counter is higher.
        const int n = STATS_match.bookingLogCount < STATS_BOOKING_LOG ? STATS_match.bookingLogCount : STATS_BOOKING_LOG;
        for (int i = 0; i < n && rows < PM_LIST_ROWS; i++, rows++) {
            const BookingLogEntry &e = STATS_match.bookingLog[i];
            addRow(list, e.time, true, e.flags & BOOKFLAG_TEAM, e.squadIndex, 0, false);
        }
    } else {
        const int n = STATS_match.goalLogCount < STATS_GOAL_LOG ? STATS_match.goalLogCount : STATS_GOAL_LOG;
        for (int i = 0; i < n && rows < PM_LIST_ROWS; i++) {
            const GoalLogEntry &e = STATS_match.goalLog[i];
            // Shoot-out goals are listed without a time, and shoot-out entries marked as own goals
            // are left out. Rows are counted after that test, so a skipped entry uses up none of
            // PM_LIST_ROWS.
            const bool untimed = (e.flags & GOALFLAG_SHOOTOUT) != 0;
            if (untimed && (e.flags & GOALFLAG_OWN_GOAL))
                continue;
            // An own goal counts for the other side: the scorer is the
            // other team's player.
            const int credited = e.flags & GOALFLAG_TEAM;
            // The exclusive or swaps team 0 and team 1, which needs GOALFLAG_TEAM to be the lowest
            // bit. An own goal credited to team 0 is listed under a player of team 1.
            const int team = (e.flags & GOALFLAG_OWN_GOAL) ? credited ^ 1 : credited;
            addRow(list, e.time, !untimed, team, e.squadIndex, e.flags, true);
            rows++;
        }
    }
    return rows;
}

// Takes the row count from fillScores, so the list must be filled first.
void showScrollBars(FEScreen *s, int rows)
{
    const bool bars = rows >= SCROLL_ROWS;
    for (const char *id : {"SBR1", "SBB1", "SUA1", "SDA1"})
        show(s, id, bars);
    if (FEObject *bar = find(s, "SBR1"); bar && bars) {
        // The maximum is the highest first row that still leaves eleven rows to show: 12 rows give
        // 1, 30 rows give 19.
        FEOBJ_send(bar, FESLIDER_MSG_MAXIMUM, 0, rows - (SCROLL_ROWS - 1));
        FEOBJ_send(bar, FESLIDER_MSG_SET, 0, 0);
    }
}

// The list is the authority on scrolling: its first row is read back, and on the bookings page the
// cards are redrawn from it. Without the list the last known row is kept.
void followList(FEScreen *s)
{
    if (FEObject *list = find(s, "LST1"))
        selectedRow = (int)FEOBJ_send(list, FELIST_MSG_FIRSTROW, 0, 0);
    if (named(s, "pmboksum"))
        PM_showBookingCards(s, selectedRow);
}

// Turns the zero-based row into a target, so row 4 means 5 goals. A missing list or a row out of
// range gives 1.
int selectedTarget(FEScreen *s)
{
    FEObject *list = find(s, "LIN2");
    const int row = list ? (int)FEOBJ_send(list, FELIST_MSG_GETSEL, 0, 0) : 0;
    return row >= 0 && row < GOLD_ROWS ? row + 1 : 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Statistics pages.

void PM_possession(const TeamStats *a, const TeamStats *b, int out[5])
{
    // Widened to 64 bits so that multiplying by 100 below cannot overflow.
    const int64_t sa = sumOf(a), sb = sumOf(b);
    int64_t total = sa + sb;
    // Before any ticks are counted the divisor becomes 1, which avoids a division by zero.
    if (total == 0)
        total = 1;
    const int A = (int)(sa * 100 / total), B = (int)(sb * 100 / total);
    // Both shares are truncated, so a point may be left over. Totals of 1 and 2 give A 33, B 66
    // and r 1, and the first side gets the point: 34 and 66. When A is no larger than r, the
    // second side gets it instead, so 15 against 985 gives 1 and 99. The pair adds up to 100
    // either way.
    const int r = 100 - A - B;
    if (r >= A) {
        out[0] = A;
        out[1] = 100 - A;
    } else {
        out[0] = 100 - B;
        out[1] = B;
    }
    // One side's attacking third is the other's defensive third, so the two counts for the same
    // end of the pitch are added.
    out[2] = (int)(((int64_t)b->attackThirdTicks + a->defenceThirdTicks) * 100 / total);
    out[4] = (int)(((int64_t)b->defenceThirdTicks + a->attackThirdTicks) * 100 / total);
    // The middle takes what is left, so it absorbs the truncation and the three parts add up to
    // 100. With a at 10, 20, 10 and b at 20, 30, 10 for attack, middle and defence, the parts are
    // 30, 50 and 20.
    out[3] = 100 - out[2] - out[4];
}

void PM_fillStats(FEScreen *s)
{
    const TeamStats *t[2] = {&STATS_match.teams[0], &STATS_match.teams[1]};
    // The first index is the statistic and the second the team. The rows must keep the order of
    // the values array below.
    static const char *const ids[6][2] = {{"ST01", "ST02"}, {"ST03", "ST04"}, {"ST05", "ST06"},
                                          {"ST07", "ST08"}, {"ST09", "ST10"}, {"ST11", "ST12"}};
    for (int k = 0; k < 2; k++) {
        // Total shots are not stored but added up from those on and off target.
        const int values[6] = {t[k]->shotsOnTarget + t[k]->shotsOffTarget, t[k]->shotsOnTarget, t[k]->corners,
                               t[k]->bookings, t[k]->fouls, t[k]->offsides};
        for (int i = 0; i < 6; i++)
            setNumber(s, ids[i][k], u"%d", values[i]);
    }
    int shares[5];
    PM_possession(t[0], t[1], shares);
    // Follows the order of PM_possession's output: the two team shares, then the three parts of
    // the pitch.
    static const char *const shareIds[5] = {"ST13", "ST14", "PER1", "PER2", "PER3"};
    for (int i = 0; i < 5; i++)
        setNumber(s, shareIds[i], u"%d%%", shares[i]);
}

// Returns 1 for messages it has dealt with; those that break out of the switch go on to the
// default procedure.
intptr_t PM_statsPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        PM_setupPage(s);
        // The timed pages hide the cursor, and FEMSG_LEAVE shows it again so that later pages have
        // it.
        if (FEObject *cursor = FE_getCursorObject(); cursor && !named(s, "pmmatch"))
            FEOBJ_hide(cursor);
        enable(s, "MATC", false);
        PM_fillStats(s);
        deadline = FE_getTicks() + PM_STATS_TICKS;
        break;
    case FEMSG_LEAVE: {
        // The default procedure runs first and its result is kept, since the cursor is shown again
        // after it.
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        if (FEObject *cursor = FE_getCursorObject())
            FEOBJ_show(cursor);
        return r;
    }
    case FEMSG_TICK:
        if (timedPage(s) && FE_getTicks() > deadline) {
            closeStats();
            return 1;
        }
        break;
    case FEMSG_KEYUP:
        // Makes the same choice of destination as closeStats, but the message still goes on to the
        // default procedure afterwards.
        if (FE_getPointerInput() == 1 && timedPage(s)) {
            if (matchOver() || breakState(AI_state.playState))
                requestPage(PAGE_PAUSE, 0);
            else
                PM_goBack();
        }
        break;
    case FEMSG_FORWARD:
        closeStats();
        return 1;
    case FEMSG_KEYCODE:
        // Key code 1 from a local key closes the page. Other key codes are swallowed as well and
        // do not reach the default procedure.
        if ((int)p2 == 1 && PM_isLocalKey())
            closeStats();
        return 1;
    case MSG_COMMAND: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "IBAC")) {
            PM_goBack();
            return 1;
        }
        if (is(o, "MATC")) {
            requestPage(PAGE_FACTS, SESSION_getPauseValue());
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

// ---------------------------------------------------------------------------
// Score pages.

void PM_formatTime(char16_t *out, size_t capacity, int seconds, int halfMinutes, int modeClassValue)
{
    int t = seconds < 0 ? 0 : seconds;
    // Scales played time to a half of 45 minutes: with halves of 5 minutes, 150 seconds become
    // 1350 and show as 22:30. The 64-bit product avoids overflow, and a half length of 0 skips the
    // division.
    if (modeClassValue != MODE_CLASS_NO_MINUTES && halfMinutes > 0)
        t = (int)((int64_t)t * HALF_MINUTES / halfMinutes);
    WSTR_sprintf(out, capacity, u"%02d:%02d", t / 60, t % 60);
}

// Builds the number and the note first as a fixed tail, then shortens the name until the whole
// line fits the width.
void PM_formatScorerLine(char16_t *out, size_t capacity, const char16_t *name, int number, int goalFlags, int goal,
                         int width, PM_Measure measure)
{
    if (!out || capacity == 0)
        return;
    char16_t tail[LINE_CHARS] = {};
    const WSTR_Arg arg = WSTR_num(number);
    const char16_t *numberText = TEXT_get(PM_TEXT_SCORER_NUMBER);
    tail[0] = u' ';
    // The leading 1 counts the blank written before the number, so that used is the place where a
    // note can be appended.
    int used = 1 + WSTR_format(tail + 1, LINE_CHARS - 1, numberText ? numberText : u"%d", &arg, 1);
    // An own goal takes precedence when both flags are set. Bookings pass goal as 0 and get no
    // note.
    int note = 0;
    if (goal && (goalFlags & GOALFLAG_OWN_GOAL))
        note = PM_TEXT_OWN_GOAL;
    else if (goal && (goalFlags & GOALFLAG_EXTRA))
        note = PM_TEXT_PENALTY;
    if (note && used >= 0 && used < LINE_CHARS) {
        const char16_t *t = TEXT_get(note);
        WSTR_sprintf(tail + used, (size_t)(LINE_CHARS - used), u" %s", t ? t : u"");
    }
    char16_t own[LINE_CHARS] = {};
    int len = 0;
    // The name is copied because it is cut short below. A null name counts as empty.
    while (name && name[len] && len < LINE_CHARS - 1) {
        own[len] = name[len];
        len++;
    }
    // The name gives way, a character at a time, down to nothing: the tail
    // alone may be wider than the line.
    for (;;) {
        // If each character is 1 wide and the width is 10, "Robertson" with the tail " 9" measures
        // 11, so one letter goes and "Robertso 9" fits. Without a measure function the first, full
        // line is accepted.
        own[len] = 0;
        WSTR_sprintf(out, capacity, u"%s%s", own, tail);
        if (len == 0 || !measure || measure(out) <= width)
            break;
        len--;
    }
}

// Matches the cards CR01 to CR11 with consecutive log entries starting at row: with row 3, CR01
// shows entry 3 and CR11 entry 13.
void PM_showBookingCards(FEScreen *s, int row)
{
    const int count = STATS_match.bookingLogCount < STATS_BOOKING_LOG ? STATS_match.bookingLogCount : STATS_BOOKING_LOG;
    for (int n = 0; n < CARD_ROWS; n++) {
        char id[8];
        std::snprintf(id, sizeof id, "CR%02d", n + 1);
        FEObject *card = find(s, id);
        if (!card)
            continue;
        const int entry = row + n;
        // Cards beyond the end of the log are hidden, as they may still be showing from an earlier
        // scroll position.
        if (entry < 0 || entry >= count) {
            FEOBJ_hide(card);
            continue;
        }
        const bool red = (STATS_match.bookingLog[entry].flags & BOOKFLAG_SENT_OFF) != 0;
        FEOBJ_send(card, FEPIC_MSG_BYID, 0, (intptr_t)FEUTIL_strToId(red ? "RED1" : "YEL1"));
        FEOBJ_show(card);
    }
}

// Serves both the goal list and the booking list; the screen's name decides which log is read and
// whether cards are drawn.
intptr_t PM_scorePageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    const bool bookings = named(s, "pmboksum");
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        selectedRow = 0;
        PM_setupPage(s);
        // The button leading to the list already on show is disabled, and the one for the other
        // list enabled.
        enable(s, "SCOR", bookings);
        enable(s, "BOOK", !bookings);
        if (bookings)
            PM_showBookingCards(s, 0);
        showScrollBars(s, fillScores(s, bookings));
        break;
    case FEMSG_TICK:
        // The row is polled on every tick, so the cards also follow scrolling that sends this
        // procedure no message of its own.
        followList(s);
        break;
    case MSG_SLIDER:
        // The list is moved to the bar's position before followList reads it; the other way round
        // the cards would lag behind the bar.
        if (FEObject *bar = reinterpret_cast<FEObject *>(p1))
            FEHELP_syncListToScrollBar(s, bar, FEUTIL_strToId("LST1"));
        followList(s);
        return 1;
    case MSG_LIST_QUERY_A:
    case MSG_LIST_QUERY_B:
        return 1;
    case FEMSG_KEYCODE:
        if ((int)p2 == 1 && PM_isLocalKey())
            requestPage(PAGE_PAUSE, 0);
        return 1;
    case MSG_COMMAND: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "SCOR") || is(o, "BOOK") || is(o, "MATC")) {
            requestPage(is(o, "SCOR") ? PAGE_SCORES : is(o, "BOOK") ? PAGE_BOOKINGS : PAGE_FACTS,
                        SESSION_getPauseValue());
            return 1;
        }
        if (is(o, "IBAC")) {
            requestPage(PAGE_PAUSE, 0);
            return 1;
        }
        if (is(o, "UARO") || is(o, "DARO")) {
            // The default procedure handles the arrow first, so that followList reads the first
            // row as it stands afterwards.
            const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
            followList(s);
            return r;
        }
        break;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

// ---------------------------------------------------------------------------
// End and goal-target pages.

intptr_t PM_endPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        PM_setupPage(s);
        break;
    case MSG_COMMAND: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "DRAW")) {
            // A draw ends the match at once: both the play state and the match-over flag are set
            // before play resumes.
            AI_state.playState = PLAYSTATE_DRAWN_END;
            AI_clock.clockFlags |= CLOCKFLAG_MATCH_OVER;
            PM_resume();
            return 1;
        }
        if (is(o, "GOLD") || is(o, "PNLT")) {
            // Both choices leave for a further period. Penalties also name that period, while GOLD
            // leaves the next period as it was.
            setExitCode(SESSION_EXIT_NEXT_PERIOD);
            if (is(o, "PNLT"))
                AI_setNextPeriod(NEXT_PERIOD_PENALTIES);
            PM_resume();
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

intptr_t PM_goldPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // Commits the target: it is stored in the options before the match resumes, and the ambience
    // is started after that.
    auto choose = [s]() {
        goldTarget = selectedTarget(s);
        OPTIONS_setGoldenGoals(OPTIONS_getCurrent(), goldTarget);
        PM_resume();
        AIAUD_startPeriodAmbience();
    };
    switch (message & 0xFFFF) {
    case FEMSG_ENTER: {
        // The default procedure handles the entry before the list is filled, and its result is
        // returned at the end.
        const intptr_t r = FE_defaultScreenProc(s, message, p1, p2);
        PM_setupPage(s);
        // Matches the selection of row 0 below, so the target and the highlighted row agree from
        // the start.
        goldTarget = 1;
        if (FEObject *list = find(s, "LIN2")) {
            FEOBJ_send(list, FELIST_MSG_EMPTY, 0, 0);
            for (int i = 1; i <= GOLD_ROWS; i++) {
                char16_t row[8];
                WSTR_sprintf(row, 8, u"%d", i);
                FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)row, 0);
            }
            FEOBJ_send(list, FELIST_MSG_SELECT, 0, 0);
        }
        return r;
    }
    case FEMSG_ANSWER:
        // The answer to the question asked by BUT1: p1 tells which question it was and p2 the
        // button pressed. BUT3 leaves with the same exit code without asking.
        if ((int)p1 == PM_CONFIRM_QUIT && (int)p2 == MSGBOX_YES)
            setExitCode(SESSION_EXIT_PLAYED);
        return 1;
    case FEMSG_KEYCODE:
        if ((int)p2 == 1 && PM_isLocalKey())
            choose();
        return 1;
    case MSG_COMMAND: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "BUT1")) {
            PM_confirm(s, PM_CONFIRM_QUIT);
            return 1;
        }
        if (is(o, "BUT2")) {
            choose();
            return 1;
        }
        if (is(o, "BUT3")) {
            setExitCode(SESSION_EXIT_PLAYED);
            PM_resume();
            return 1;
        }
        if (is(o, "BUT4")) {
            // Notes the highlighted row without writing it to the options or leaving the page.
            goldTarget = selectedTarget(s);
            return 1;
        }
        break;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

// ---------------------------------------------------------------------------
// Registrars.

void PMENU_registerMatch()
{
    // One procedure serves the three pages and tells them apart by screen name, so these names
    // must match those it tests.
    for (const char *name : {"pmmatch", "pmhalfst", "pmfullst"})
        FE_registerScreen(name, PM_statsPageProc, PM_GROUP);
}

void PMENU_registerScore()
{
    FE_registerScreen("pmscore", PM_scorePageProc, PM_GROUP);
    FE_registerScreen("pmboksum", PM_scorePageProc, PM_GROUP);
}

void PMENU_registerEnd() { FE_registerScreen("pmendg", PM_endPageProc, PM_GROUP); }

void PMENU_registerGold() { FE_registerScreen("pmgold", PM_goldPageProc, PM_GROUP); }
