// The pause pages that act on the play itself: the coach's advice at a
// whistle pause (players to replace, injured or tired, with the bench
// player to bring on) and the set-piece practice pages (the scene, the kind
// of set piece, the numbers of players and the objective).
#include "presentation/pmenu.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "cmn/wstr.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fesimple.h"
#include "match/aimatch.h"
#include "match/records.h"
#include "match/rules/practice.h"
#include "match/rules/tactics.h"
#include "match/stats.h"
#include "presentation/pmenupriv.h"
#include "render/ber.h"
#include "shell/event.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/session.h"

using namespace pmenu;

namespace {

constexpr int MSG_VALUE = 18;
constexpr int PAGE_TEAM = 17;
constexpr int PAGE_COACH = 21;
constexpr int PAGE_SCENE = 2;
constexpr int PAGE_OBJECTIVE = 3;
constexpr int PAGE_SET_PIECE = 4;
constexpr int PAGE_NUMBERS = 5;
constexpr int PAGE_OPTIONS = 18;
constexpr int PERIOD_KIND_EXTRA = 2;
// In seconds, 7140. The whistle check uses a strict greater-than, so a clock at exactly this value
// still allows advice.
constexpr uint32_t LATEST_MATCH_SECONDS = 119 * 60;

// ---------------------------------------------------------------------------
// Coach.

PM_CoachSuggestions coach[2];
// An index into coach and AI_teams. The coach page acts on this side alone, and PM_nextCoachPage
// moves it from 0 to 1 when both sides have advice.
int advised;         // the side being advised
int pageKind[2];     // PM_COACH_FORCED or PM_COACH_TIRED
// While set, PM_nextCoachPage neither shows the other side's page nor goes back. PM_openCoachPage
// clears it for each new round of pages.
int teamRequested;   // team management asked for after the coach pages
// Set while a coach page, or the team page reached from one, is up. A taken restart also clears
// it.
int pagesOpen;

// The team sheet's part in the advice: the game's own unless a test gives
// another.
int benchFind(int teamId, int playerId) { return TACTICS_findReplacement(teamId, playerId); }
int benchQueue(int teamId, int off, int on) { return TACTICS_substitute(teamId, off, on); }
int benchCancel(int teamId, int player) { return TEAMSHEET_cancelSwap((uint32_t)teamId, (uint32_t)player); }
const PM_CoachOps gameOps = {benchFind, benchQueue, benchCancel, TACTICS_getSubsLeft, TACTICS_addSub};
// A copy that PM_setCoachOps can swap whole. The coach code below goes through it rather than
// calling the TACTICS or TEAMSHEET functions directly.
PM_CoachOps ops = gameOps;

// Gives null when the player has no valid squad row. flagWord and staminaOf accept that null, so
// callers can pass the result straight on. The player index itself isn't checked here.
SquadMatchRec *recordOf(int side, int player)
{
    const int row = AI_players[player].squadRow;
    return row >= 0 && row < STATS_SQUAD ? &STATS_match.teams[side].squad[row] : nullptr;
}

// Joins the two flag bytes into one value, low byte first, so that a single test against zero
// covers both. A missing record counts as unflagged.
int flagWord(const SquadMatchRec *r) { return r ? r->playerFlags[0] | r->playerFlags[1] << 8 : 0; }
// A missing record reads as 100, above the highest threshold PM_staminaBucket gives (60), so such
// a player never counts as tired.
int staminaOf(const SquadMatchRec *r) { return r ? (int)r->stamina : 100; }

// The players on the side's pitch, by their place.
int onPitch(int side, int out[AI_TEAM_PLAYERS])
{
    int n = 0;
    const AITeam &t = AI_teams[side];
    for (int k = 0; k < t.playerCount && k < AI_TEAM_PLAYERS; k++) {
        const int p = t.slots[k];
        // Slots with no valid player or squad row are skipped, so the output is packed and the
        // count returned can be below playerCount. An index into the output is therefore not a
        // slot number.
        if (p >= 0 && p < AI_PLAYERS && AI_players[p].squadRow >= 0 && AI_players[p].squadRow < STATS_SQUAD)
            out[n++] = p;
    }
    return n;
}

// The squad row of a database player of the side, -1 when not in it.
int squadRowOf(int side, int playerId)
{
    const MatchTeam &team = MATCHSETUP_sides[side];
    // Id 0 matches nothing, so an unset id can't be mistaken for a squad row whose id is also 0.
    for (int i = 0; i < MATCHTEAM_MAX_SQUAD; i++)
        if (playerId && team.squad[i].id == (uint32_t)playerId)
            return i;
    return -1;
}

// A player's short name: the name he is known by.
void shortName(const PlayerInfo &p, char16_t *out, size_t capacity)
{
    // A first-name length of 40 or more is treated as no first name. This keeps the copy below
    // within part, whose 41st element stays zero and ends the string.
    const int first = p.firstNameLength < 40 ? p.firstNameLength : 0;
    const char16_t *name = p.fullName;
    char16_t part[41] = {};
    // With the full name "Ann Lee" and a first-name length of 3, a player known by the first name
    // gives "Ann"; another skips three characters and the space and gives "Lee". If nothing
    // follows the first name, the full name is used.
    if (p.knownByFirstName && first > 0) {
        std::memcpy(part, name, sizeof(char16_t) * (size_t)first);
        name = part;
    } else {
        name += first;
        while (*name == u' ')
            name++;
        if (!*name)
            name = p.fullName;
    }
    WSTR_sprintf(out, capacity, u"%s", name);
}

// A language text used as a format: the program's own arguments go in
// through the checked formatter.
void formatText(char16_t *out, size_t capacity, int textId, const WSTR_Arg *args, int count)
{
    // A missing text becomes an empty format, so the output is still written rather than left with
    // its old contents.
    const char16_t *t = TEXT_get(textId);
    WSTR_format(out, capacity, t ? t : u"", args, count);
}

// Rebuilds the whole page from coach[advised]. It runs again for the second side, so it has to
// hide lines left from the first side as well as show the new ones.
void coachEnter(FEScreen *s)
{
    const PM_CoachSuggestions &c = coach[advised];
    // In a network game, focus goes to the first machine that plays the advised side, and only if
    // a person controls that side. The loop stops there, so one machine at most is given it.
    if (networkGame())
        for (int m = 0; m < PADS_MACHINES; m++)
            if (PADS_getMachineSide(m) == advised && AI_teams[advised].humanControllers > 0) {
                PADS_service(PADS_OP_SET_FOCUS, nullptr, m);
                break;
            }
    PM_setupPage(s);
    const bool forced = c.forced != 0;
    // The forced page has room for fewer lines than the list can hold. Entries past that number
    // are counted in the text below but get no line.
    const int lines = forced ? PM_COACH_FORCED_LINES : PM_COACH_MAX;
    // Screen ids are numbered from 1 and entries from 0. The loop runs over every possible line,
    // not just those in use, so that the unused ones are hidden.
    for (int n = 1; n <= PM_COACH_MAX; n++) {
        char id[16];
        std::snprintf(id, sizeof id, "PLY%d", n);
        show(s, id, n <= lines && n <= c.count);
        if (n <= PM_COACH_FORCED_LINES) {
            std::snprintf(id, sizeof id, "PLI%d", n);
            show(s, id, forced && n <= c.count);
            if (forced)
                setText(s, id, u" ");
        }
    }
    setText(s, "TITL", MATCHSETUP_sides[advised].team.name);
    for (int n = 0; n < c.count && n < lines; n++) {
        char id[16];
        std::snprintf(id, sizeof id, "PLY%d", n + 1);
        char16_t line[128];
        PM_fillCoachLine(advised, n, line, 128);
        if (FEObject *o = find(s, id)) {
            FEOBJ_send(o, FEBUTTON_MSG_SETTEXT, (intptr_t)line, 0);
            // The tick is set from the entry itself, so screen and data agree from the start. A
            // freshly computed entry is not accepted.
            FEOBJ_send(o, FEBUTTON_MSG_SETSTATE, 0, c.entries[n].accepted ? 1 : 0);
        }
    }
    char16_t left[128];
    const int subs = ops.subsLeft(advised);
    // The singular text takes only the substitutions left, while the plural one takes the number
    // of players first and then the substitutions left. The argument order must match the texts.
    if (c.count == 1) {
        const WSTR_Arg arg = WSTR_num(subs);
        formatText(left, 128, forced ? PM_TEXT_COACH_ONE_FORCED : PM_TEXT_COACH_ONE_TIRED, &arg, 1);
    } else {
        const WSTR_Arg args[2] = {WSTR_num(c.count), WSTR_num(subs)};
        formatText(left, 128, forced ? PM_TEXT_COACH_MANY_FORCED : PM_TEXT_COACH_MANY_TIRED, args, 2);
    }
    setText(s, "LEFT", left);
}

// "PLYn" pressed: its entry's tick.
bool coachLine(FEObject *o)
{
    PM_CoachSuggestions &c = coach[advised];
    for (int n = 0; n < c.count; n++) {
        char id[16];
        std::snprintf(id, sizeof id, "PLY%d", n + 1);
        if (is(o, id)) {
            c.entries[n].accepted = !c.entries[n].accepted;
            FEOBJ_send(o, FEBUTTON_MSG_SETSTATE, 0, c.entries[n].accepted ? 1 : 0);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Practice.

PM_PracticeChoice practice;

// The row number is itself the stored value of practice.choice, so the two texts must stay in this
// order. The list is emptied first because the page can be entered more than once.
void fillChoiceList(FEScreen *s, const char *id)
{
    FEObject *list = find(s, id);
    if (!list)
        return;
    FEOBJ_send(list, FELIST_MSG_EMPTY, 0, 0);
    for (int t : {PM_TEXT_PRACTICE_CHOICE_A, PM_TEXT_PRACTICE_CHOICE_B}) {
        const char16_t *text = TEXT_get(t);
        FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)(text ? text : u""), 0);
    }
    FEOBJ_send(list, FELIST_MSG_SELECT, 0, practice.choice);
}

// A screen without the list gives 0, the same as its first row being selected.
int listSelection(FEScreen *s, const char *id)
{
    FEObject *list = find(s, id);
    return list ? (int)FEOBJ_send(list, FELIST_MSG_GETSEL, 0, 0) : 0;
}

// Row 0 stands for the smallest number, so a number's row is its distance from there: with
// smallest 3 and chosen 5, row 2 is selected. A chosen number outside the list selects row 0.
// PM_readNumberPage reverses this by adding the smallest back.
void fillNumbers(FEScreen *s, const char *id, int smallest, int chosen)
{
    FEObject *list = find(s, id);
    if (!list)
        return;
    FEOBJ_send(list, FELIST_MSG_EMPTY, 0, 0);
    for (int n = smallest; n <= PM_PRACTICE_MOST; n++) {
        char16_t text[8];
        WSTR_sprintf(text, 8, u"%d", n);
        FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)text, 0);
    }
    const int row = chosen - smallest;
    FEOBJ_send(list, FELIST_MSG_SELECT, 0, row >= 0 && row <= PM_PRACTICE_MOST - smallest ? row : 0);
}

// A local key code 1 or "IBAC" on a practice page.
bool practiceBack(int message, intptr_t p1, intptr_t p2)
{
    if ((message & 0xFFFF) == FEMSG_KEYCODE)
        return (int)p2 == 1 && PM_isLocalKey();
    return (message & 0xFFFF) == MSG_COMMAND && is(reinterpret_cast<FEObject *>(p1), "IBAC");
}

} // namespace

// ---------------------------------------------------------------------------
// Coach rules.

void PM_setCoachOps(const PM_CoachOps *o) { ops = o ? *o : gameOps; }

// Rounds stamina down to a step: 58 gives 40, 30 gives 25 and 24 gives 0. The result is the level
// a player must next sink to before he counts as tired, so advice comes once per step rather than
// at each pause.
int PM_staminaBucket(int stamina)
{
    if (stamina >= 60)
        return 60;
    if (stamina >= 40)
        return 40;
    if (stamina >= 25)
        return 25;
    return 0;
}

int PM_isCoachEnabled()
{
    // Mode classes 1 and 3 never get advice, whatever the option says.
    const int mc = modeClass();
    return mc != 1 && mc != 3 && OPTIONS_getCoachAdvice(OPTIONS_getCurrent()) ? 1 : 0;
}

PM_CoachSuggestions *PM_getCoachSuggestions(int side) { return &coach[side & 1]; }
int PM_getAdvisedSide() { return advised; }

// Takes the baseline that later pauses are compared with. It also wipes both sides' advice, so it
// may run only at the start of the first period; later it would mark new flags as already known.
void PM_startCoachRecords()
{
    for (int side = 0; side < 2; side++) {
        coach[side] = PM_CoachSuggestions{};
        int players[AI_TEAM_PLAYERS];
        const int n = onPitch(side, players);
        for (int i = 0; i < n; i++) {
            const SquadMatchRec *r = recordOf(side, players[i]);
            const int row = AI_players[players[i]].squadRow;
            // The arrays here are sized by PM_SQUAD, while onPitch checked the row against
            // STATS_SQUAD, so the row is checked again before it is used as an index.
            if (row < 0 || row >= PM_SQUAD)
                continue;
            // A player already flagged at the start is marked as known, and that flag never forces
            // a replacement.
            coach[side].known[row] = flagWord(r) != 0;
            coach[side].thresholds[row] = (uint8_t)PM_staminaBucket(staminaOf(r));
        }
    }
}

// The side asks for advice while a person plays it.
static bool asksAdvice(int side) { return AI_teams[side].humanControllers > 0; }

// Works in two passes. The first decides for the whole side whether the advice is forced or about
// tiredness; the second picks the players, and needs that answer before it can judge even the
// first of them. Returns the number of entries, 0 for a side no person controls.
int PM_computeCoachSuggestions(int side)
{
    PM_CoachSuggestions &c = coach[side & 1];
    c.count = c.forced = c.tired = 0;
    if (!asksAdvice(side))
        return 0;
    int players[AI_TEAM_PLAYERS];
    const int n = onPitch(side, players);
    // A flag that appeared since the first period started and has not been
    // advised yet forces a replacement; otherwise the tired are candidates.
    for (int i = 0; i < n; i++) {
        const SquadMatchRec *r = recordOf(side, players[i]);
        const int row = AI_players[players[i]].squadRow;
        if (row < 0 || row >= PM_SQUAD)
            continue;
        if (flagWord(r) == 0 || c.known[row]) {
            // Equality counts: a player who started with 100 stamina has threshold 60 and is tired
            // at 60 or below.
            if (c.thresholds[row] >= staminaOf(r))
                c.tired = 1;
        } else {
            c.forced = 1;
        }
    }
    // Forced advice drops the tired players from the list, and in the first period tiredness alone
    // gives no advice.
    if (c.forced || AI_clock.periodIndex == 0)
        c.tired = 0;
    const int teamId = AI_teams[side].dbId;
    // Holds the bench players' database ids. The entries keep squad rows instead, and cancelling
    // needs the ids.
    int queued[PM_COACH_MAX];
    for (int i = 0; i < n; i++) {
        SquadMatchRec *r = recordOf(side, players[i]);
        const int row = AI_players[players[i]].squadRow;
        if (row < 0 || row >= PM_SQUAD)
            continue;
        const bool flagged = flagWord(r) != 0;
        const bool candidate = c.forced ? flagged && !c.known[row]
                                        : c.tired && (!flagged || c.known[row]) && c.thresholds[row] >= staminaOf(r);
        if (!candidate)
            continue;
        const int off = AI_players[players[i]].dbId;
        const int on = ops.find(teamId, off);
        // The allowance is asked for again with each candidate, since the swaps queued so far
        // count against it. A flagged player who is passed over here stays unknown, so the next
        // pause tries him again.
        if (!on || ops.subsLeft(side) <= 0 || c.count >= PM_COACH_MAX)
            continue;
        // Queued, the bench player is kept from the next search.
        ops.queue(teamId, off, on);
        queued[c.count] = on;
        // The outgoing player is stored as an index into AI_players and the incoming one as a
        // squad row, -1 if not found. The last value is the tick, which starts off.
        c.entries[c.count] = {players[i], squadRowOf(side, on), 0};
        c.count++;
        if (flagged)
            c.known[row] = 1;
        // Moves the threshold down once the advice is given. A player advised at 58 goes from
        // threshold 60 to 40 and is not offered again until he reaches 40.
        c.thresholds[row] = (uint8_t)PM_staminaBucket(staminaOf(r));
        if (r)
            r->spare3 = 1; // advised
    }
    // The advice stays a list: the team sheet and the allowance are as
    // they were.
    for (int k = 0; k < c.count; k++) {
        ops.cancel(teamId, queued[k]);
        ops.giveBack(side);
    }
    pageKind[side & 1] = c.forced ? PM_COACH_FORCED : PM_COACH_TIRED;
    return c.count;
}

// For an n outside the list the output is an empty string. If either player's squad row is
// invalid, the line is still formatted, with that name left empty.
void PM_fillCoachLine(int side, int n, char16_t *out, size_t capacity)
{
    out[0] = 0;
    const PM_CoachSuggestions &c = coach[side & 1];
    if (n < 0 || n >= c.count)
        return;
    const MatchTeam &team = MATCHSETUP_sides[side & 1];
    char16_t in[48] = {}, outgoing[48] = {};
    const int inRow = c.entries[n].incoming;
    if (inRow >= 0 && inRow < MATCHTEAM_MAX_SQUAD)
        shortName(team.squad[inRow], in, 48);
    const int p = c.entries[n].outgoing;
    const int outRow = p >= 0 && p < AI_PLAYERS ? AI_players[p].squadRow : -1;
    if (outRow >= 0 && outRow < MATCHTEAM_MAX_SQUAD)
        shortName(team.squad[outRow], outgoing, 48);
    const WSTR_Arg args[2] = {WSTR_txt(in), WSTR_txt(outgoing)};
    formatText(out, capacity, PM_TEXT_COACH_LINE, args, 2);
}

void PM_openCoachPage()
{
    teamRequested = 0;
    pagesOpen = 1;
    requestPage(PAGE_COACH, 1);
}

// Called when a side's page is done. Side 0 comes first; if side 1 also has entries, its page
// follows. Otherwise the state is reset, and the menu goes back unless team management was asked
// for.
void PM_nextCoachPage()
{
    if (advised == 0 && coach[1].count > 0 && !teamRequested) {
        advised = 1;
        requestPage(PAGE_COACH, 1);
        return;
    }
    advised = 0;
    pagesOpen = 0;
    if (!teamRequested)
        PM_goBack();
}

int PM_coachPagesOpen() { return pagesOpen; }

// The advice takes two events: the whistle pause computes it and posts EVENT_COACH_READY, and the
// page opens only when EVENT_PRESENTATION_SUSPENDED arrives.
void PM_onCoachEvent(int id, const void *)
{
    switch (id) {
    case EVENT_PERIOD_INFO:
        if (AI_clock.periodIndex == 0)
            PM_startCoachRecords();
        break;
    case EVENT_RESTART_TAKEN:
        pagesOpen = 0;
        break;
    case EVENT_WHISTLE_PAUSE: {
        if (!PM_isCoachEnabled() || AI_clock.periodIndex > 3 || TEAMSHEET_getBusyFlags())
            break;
        const bool over = matchOver();
        // Once the match is over, or in extra time, advice is given only while the scores are
        // level.
        if ((over || AI_clock.periodKind == PERIOD_KIND_EXTRA) && STATS_match.score[0] != STATS_match.score[1])
            break;
        uint32_t time = 0;
        AI_getMatchClock(&time, nullptr);
        if (over && time > LATEST_MATCH_SECONDS)
            break;
        // Both sides are computed before either result is tested. Skipping the second when the
        // first has advice would leave side 1 with an old list, which PM_nextCoachPage would then
        // show.
        const int first = PM_computeCoachSuggestions(0);
        const int second = PM_computeCoachSuggestions(1);
        if (!first && !second)
            break;
        advised = first ? 0 : 1;
        EVENT_post(EVENT_COACH_READY);
        break;
    }
    case EVENT_PRESENTATION_SUSPENDED:
        PM_openCoachPage();
        break;
    default:
        break;
    }
}

int PMENU_getCoachFlag() { return pageKind[advised & 1]; }

intptr_t PM_coachPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        coachEnter(s);
        break;
    case FEMSG_KEYCODE:
        // Key codes are consumed here, so the default procedure never sees them.
        return 1;
    case MSG_COMMAND: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (coachLine(o))
            return 1;
        if (is(o, "RESM")) {
            teamRequested = 0;
            PM_nextCoachPage();
            return 1;
        }
        // The advice turns into real swaps here. Only ticked entries with a valid row and player
        // index are queued, and this time nothing is cancelled afterwards. All entries are then
        // cleared, ticked or not, before moving on to the next page.
        if (is(o, "SUBS")) {
            PM_CoachSuggestions &c = coach[advised];
            const int teamId = AI_teams[advised].dbId;
            for (int n = 0; n < c.count; n++) {
                PM_CoachEntry &e = c.entries[n];
                const int row = e.incoming;
                if (e.accepted && row >= 0 && row < MATCHTEAM_MAX_SQUAD && e.outgoing >= 0 && e.outgoing < AI_PLAYERS)
                    ops.queue(teamId, AI_players[e.outgoing].dbId, (int)MATCHSETUP_sides[advised].squad[row].id);
                e = PM_CoachEntry{};
            }
            c.count = 0;
            PM_nextCoachPage();
            return 1;
        }
        if (is(o, "TEAM")) {
            // Must be set before PM_nextCoachPage, which would otherwise open side 1's page or go
            // back. That call also clears pagesOpen, so it is set again afterwards for the team
            // page.
            teamRequested = 1;
            PM_nextCoachPage();
            pagesOpen = 1;
            requestPage(PAGE_TEAM, 1);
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
// Practice rules.

const PM_PracticeChoice &PM_getPracticeChoice() { return practice; }
void PM_setPracticeKind(int kind) { practice.kind = kind; }
int PM_getPracticeKind() { return practice.kind; }

// Depends on practice.kind, so the kind must be set first. A team match keeps earlier numbers and
// only raises those below the minimum; the other kinds always use the full number on both sides,
// with a lower limit of 0.
void PM_setPracticeDefaults()
{
    practice.choice = 1;
    if (practice.kind == PM_PRACTICE_TEAM_MATCH) {
        practice.smallestA = practice.smallestB = PM_PRACTICE_TEAM_SMALLEST;
        if (practice.numberA < practice.smallestA)
            practice.numberA = practice.smallestA;
        if (practice.numberB < practice.smallestB)
            practice.numberB = practice.smallestB;
    } else {
        practice.numberA = practice.numberB = PM_PRACTICE_MOST;
        practice.smallestA = practice.smallestB = 0;
    }
}

void PM_choosePractice(int kind, int restartType)
{
    practice.kind = kind;
    // A negative type keeps the present one. The set-piece entry passes -1 because its own page
    // picks the type later.
    if (restartType >= 0)
        practice.restartType = restartType;
    PM_setPracticeDefaults();
}

void PM_setPracticeRestart(int restartType) { practice.restartType = restartType; }
void PM_setPracticeNumbers(int a, int b, int choice)
{
    practice.numberA = a;
    practice.numberB = b;
    practice.choice = choice;
}

// Both steps are passed in, and the attempt is placed only after the practice has been started
// with its type and numbers.
void PM_startPractice(PM_PracticeStart start, void (*place)())
{
    PM_resume();
    BER_setSceneSwitch(1, 1);
    // The one choice gives both sides their keeper.
    start(practice.restartType, practice.kind == PM_PRACTICE_SET_PIECES, practice.numberA, practice.choice,
          practice.numberB, practice.choice);
    place();
}

void PM_splitObjectiveText(const char16_t *text, char16_t separator, char16_t lines[3][PM_OBJECTIVE_LINE])
{
    for (int i = 0; i < 3; i++)
        lines[i][0] = 0;
    if (!text)
        return;
    auto copy = [](char16_t *to, const char16_t *from, size_t n) {
        size_t i = 0;
        // Leaves room for the final zero, so an overlong part is cut off at PM_OBJECTIVE_LINE - 1
        // characters.
        for (; i < n && i + 1 < (size_t)PM_OBJECTIVE_LINE && from[i]; i++)
            to[i] = from[i];
        to[i] = 0;
    };
    size_t length = 0;
    while (text[length])
        length++;
    const char16_t *rest = text;
    int line = 0;
    for (size_t i = 0; i < length; i++)
        if (text[i] == separator) {
            copy(lines[0], text, i);
            // Skips the separator and the one character after it. "Aim: score" split at the colon
            // (index 3) gives "Aim", and the rest starts at index 5 with "score". If the separator
            // is the last character, the rest is empty instead of starting past the end.
            rest = i + 2 <= length ? text + i + 2 : text + length;
            line = 1;
            break;
        }
    size_t restLength = 0;
    while (rest[restLength])
        restLength++;
    // Breaks at the first space at or after PM_OBJECTIVE_BREAK, so the first part can be longer
    // than that. If there is no such space, the rest stays on one line.
    if (restLength > PM_OBJECTIVE_BREAK)
        for (size_t k = PM_OBJECTIVE_BREAK; k < restLength; k++)
            if (rest[k] == u' ') {
                copy(lines[line], rest, k);
                copy(lines[line + 1], rest + k + 1, restLength - k - 1);
                return;
            }
    copy(lines[line], rest, restLength);
}

intptr_t PM_scenePageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        PM_setupPage(s);
        break;
    case FEMSG_ANSWER:
        // The reply to a confirmation such as the one "QUIT" opens. Any other answer is consumed
        // without effect.
        if ((int)p2 == 1 && ((int)p1 == 1 || (int)p1 == 2))
            setExitCode(SESSION_EXIT_PLAYED);
        return 1;
    case FEMSG_KEYCODE:
        return 1;
    case MSG_COMMAND: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "PENS")) {
            PM_choosePractice(PM_PRACTICE_PENALTIES, PRACTICE_PENALTIES);
            requestPage(PAGE_OBJECTIVE, 0);
        } else if (is(o, "SETS")) {
            PM_choosePractice(PM_PRACTICE_SET_PIECES, -1);
            requestPage(PAGE_SET_PIECE, 0);
        } else if (is(o, "TMAT")) {
            PM_choosePractice(PM_PRACTICE_TEAM_MATCH, PRACTICE_KICK_OFFS);
            requestPage(PAGE_NUMBERS, 0);
        } else if (is(o, "OPTN")) {
            requestPage(PAGE_OPTIONS, 0);
        } else if (is(o, "QUIT")) {
            PM_confirm(s, PM_CONFIRM_QUIT);
        } else {
            break;
        }
        return 1;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

intptr_t PM_setPiecePageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    if (practiceBack(message, p1, p2)) {
        requestPage(PAGE_SCENE, 0);
        return 1;
    }
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        PM_setupPage(s);
        fillChoiceList(s, "NUM1");
        break;
    case FEMSG_KEYCODE:
        return 1;
    case MSG_VALUE: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        if (is(o, "AR02") || is(o, "AR03"))
            practice.choice = listSelection(s, "NUM1");
        return 1;
    }
    case MSG_COMMAND: {
        static const struct {
            // Two buttons lead to the same free-kick type, so the stored type doesn't tell which
            // was pressed.
            const char *id;
            int type;
        } kinds[] = {{"CRNR", PRACTICE_CORNERS},
                     {"FRE1", PRACTICE_FREE_KICKS},
                     {"FRE2", PRACTICE_FREE_KICKS},
                     {"THRO", PRACTICE_THROW_INS}};
        auto *o = reinterpret_cast<FEObject *>(p1);
        for (const auto &k : kinds)
            if (is(o, k.id)) {
                practice.restartType = k.type;
                requestPage(PAGE_OBJECTIVE, 0);
                return 1;
            }
        break;
    }
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

// The numbers page read into the choice.
void PM_readNumberPage(FEScreen *s)
{
    // The lists hold rows, not numbers, so the smallest is added back: smallest 3 and row 2 give
    // 5.
    practice.numberA = practice.smallestA + listSelection(s, "NUM1");
    practice.numberB = practice.smallestB + listSelection(s, "NUM2");
    practice.choice = listSelection(s, "NUM3");
}

intptr_t PM_numberPageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    if (practiceBack(message, p1, p2)) {
        requestPage(PAGE_SCENE, 0);
        return 1;
    }
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        fillNumbers(s, "NUM1", practice.smallestA, practice.numberA);
        fillNumbers(s, "NUM2", practice.smallestB, practice.numberB);
        fillChoiceList(s, "NUM3");
        PM_setupPage(s);
        // Reads the lists back at once, because fillNumbers may have fallen back to row 0. The
        // stored numbers then match what is shown even if no arrow is pressed.
        PM_readNumberPage(s);
        break;
    case FEMSG_KEYCODE:
        return 1;
    case MSG_VALUE: {
        auto *o = reinterpret_cast<FEObject *>(p1);
        for (const char *id : {"AR01", "AR02", "AR03", "AR04", "AR05", "AR06"})
            if (is(o, id))
                PM_readNumberPage(s);
        return 1;
    }
    case MSG_COMMAND:
        if (is(reinterpret_cast<FEObject *>(p1), "FRWD")) {
            PM_readNumberPage(s);
            requestPage(PAGE_OBJECTIVE, 0);
            return 1;
        }
        break;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

intptr_t PM_objectivePageProc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    if (practiceBack(message, p1, p2)) {
        // Returns to the page that led here. Penalties have no page of their own, so they go back
        // to the scene page.
        requestPage(practice.kind == PM_PRACTICE_TEAM_MATCH ? PAGE_NUMBERS
                    : practice.kind == PM_PRACTICE_SET_PIECES ? PAGE_SET_PIECE
                                                              : PAGE_SCENE,
                    0);
        return 1;
    }
    switch (message & 0xFFFF) {
    case FEMSG_ENTER: {
        char16_t lines[3][PM_OBJECTIVE_LINE];
        if (practice.restartType == PRACTICE_KICK_OFFS) {
            PM_splitObjectiveText(TEXT_get(PM_TEXT_OBJECTIVE_MATCH), u':', lines);
            setText(s, "LIN1", lines[0]);
            setText(s, "LIN2", lines[1]);
            show(s, "OFNC", false);
            show(s, "CNFD", false);
        } else {
            const bool penalties = practice.restartType == PRACTICE_PENALTIES;
            PM_splitObjectiveText(TEXT_get(penalties ? PM_TEXT_OBJECTIVE_PENALTY_ATTACK : PM_TEXT_OBJECTIVE_ATTACK),
                                  u'-', lines);
            setText(s, "LIN1", lines[1]);
            setText(s, "LIN2", lines[2]);
            PM_splitObjectiveText(TEXT_get(penalties ? PM_TEXT_OBJECTIVE_PENALTY_DEFENCE : PM_TEXT_OBJECTIVE_DEFENCE),
                                  u'-', lines);
            setText(s, "LIN3", lines[1]);
            setText(s, "LIN4", lines[2]);
        }
        PM_setupPage(s);
        break;
    }
    case FEMSG_KEYCODE:
        return 1;
    case MSG_COMMAND:
        if (is(reinterpret_cast<FEObject *>(p1), "FRWD")) {
            PM_startPractice(PRACTICE_start, PRACTICE_placeAttempt);
            return 1;
        }
        break;
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

// ---------------------------------------------------------------------------
// Registrars.

void PMENU_registerScene()
{
    // Registering the scene page clears the practice choice that all the practice pages share.
    practice = PM_PracticeChoice{};
    FE_registerScreen("pmscene", PM_scenePageProc, PM_GROUP);
}

void PMENU_registerObject() { FE_registerScreen("pmobject", PM_objectivePageProc, PM_GROUP); }
void PMENU_registerSetPiece() { FE_registerScreen("pmspsel", PM_setPiecePageProc, PM_GROUP); }
void PMENU_registerNumber() { FE_registerScreen("pmnumber", PM_numberPageProc, PM_GROUP); }

void PMENU_registerCoach()
{
    // Resets the state before subscribing, so no event can be handled against old advice.
    coach[0] = coach[1] = PM_CoachSuggestions{};
    advised = teamRequested = pagesOpen = 0;
    pageKind[0] = pageKind[1] = PM_COACH_TIRED;
    // Both screens use one procedure. It tells the forced and tired layouts apart by the advice
    // itself, not by the screen's name.
    FE_registerScreen("pmcoachi", PM_coachPageProc, PM_GROUP);
    FE_registerScreen("pmcoachf", PM_coachPageProc, PM_GROUP);
    EVENT_subscribe(EVENT_PERIOD_INFO, 0, PM_onCoachEvent);
    EVENT_subscribe(EVENT_WHISTLE_PAUSE, 0, PM_onCoachEvent);
    EVENT_subscribe(EVENT_PRESENTATION_SUSPENDED, 0, PM_onCoachEvent);
    EVENT_subscribe(EVENT_RESTART_TAKEN, 0, PM_onCoachEvent);
}
