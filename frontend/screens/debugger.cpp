// The tournament debugger: the current fixture's squads, their statistics
// set by hand, and fixtures simulated, won or lost to move a competition on.
#include "frontend/screens/debugger.h"

#include "cmn/wstr.h"
#include "data/dbstats.h"
#include "data/dbteam.h"
#include "data/matchsetup.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feobj.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/msgbox.h"
#include "frontend/screens/fecat.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/felist.h"
#include "frontend/widgets/fewidgets.h"
#include "match/stats.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "tournament/fetm.h"
#include "tournament/tm.h"
#include "tournament/tmquery.h"
#include "tournament/tmresult.h"
#include "tournament/tmstate.h"
#include "tournament/tmtree.h"

#include <algorithm>
#include <cstring>

namespace {

enum {
    TXT_SURE = 1014,
    SOUND_REFUSED = 6,
    ROW_CHARS = 100,
    EXIT_PLAY = 2,
    // A forced result is 6:0 for the side that must win. simulate() derives the loser's goals as
    // FORCED_GOALS minus the winner's.
    FORCED_GOALS = 6,
    // Fixtures one simulation runs at most: more than any competition holds.
    MAX_STEPS = 4000,
};

// The index is the injury code itself, the low five bits of the stored condition, so the order of
// the rows must not change.
const char16_t *const injuries[DEBUGGER_INJURY_KINDS] = {
    u"none",
    u"minor stubbed toe",
    u"minor ankle left",
    u"minor ankle right",
    u"minor knee left",
    u"minor knee right",
    u"minor thigh left",
    u"minor thigh right",
    u"minor shin left",
    u"minor shin right",
    u"minor shoulder left",
    u"minor shoulder right",
    u"minor abdomen",
    u"minor groin",
    u"major ankle left",
    u"major ankle right",
    u"major knee left",
    u"major knee right",
    u"major thigh left",
    u"major thigh right",
    u"major shin left",
    u"major shin right",
    u"major shoulder left",
    u"major shoulder right",
    u"major abdomen",
    u"major concussion",
    u"major groin",
    u"serious knee left",
    u"serious knee right",
    u"serious thigh left",
    u"serious thigh right",
    u"serious concussion",
};
// Row order is the card code kept in DebuggerPlayer::cards; FESCR_debugger_cardBits has its table
// in the same order.
const char16_t *const cardNames[5] = {u"None", u"Yellow", u"2xYellow", u"Red", u"Yellow+Red"};
// Indexed by button number minus 3. The same index is the message box id, so the order must also
// match the DEBUGGER_BOX_ values answer() tests.
const char16_t *const confirmTexts[6] = {u"Simulate %d games?",  u"Win %d games?",          u"Lose %d games?",
                                         u"Simulate all games?", u"Advance to next stage?", u"Win all games?"};

// The first `count` players are valid, and player i belongs to row i of the side's PLY list. The
// score is the sum of the players' goals once setGoals has run.
struct Side {
    int32_t count;
    int32_t score;
    DebuggerPlayer players[DEBUGGER_SIDE_PLAYERS];
};

Side sides[2];
uint16_t teams[2];
// The side that plays in competition 0 of the cup, or 0 if neither does. Forced results are
// applied just to its fixtures.
uint16_t userTeam;
int32_t fixture = -1;
// 1 while both sides are listed. In pause mode writeStats refuses to run without it and clears it,
// so one listing is written once.
int32_t ready;
// Number of games for the counted simulations, taken from SIMC, whose row 0 stands for 1 game.
int32_t games = 1;
// Set just around the simulation of the "Advance to next stage?" answer; it makes simulate() stop
// when the stage index changes.
int32_t advancing;

// Objects of side 0 and side 1.
const char *const playerLists[2] = {"PLY1", "PLY2"};
const char *const injuryLists[2] = {"INJ1", "INJ2"};
const char *const weekLists[2] = {"RST1", "RST2"};
const char *const goalLists[2] = {"GOL1", "GOL2"};
const char *const cardLists[2] = {"CRD1", "CRD2"};
const char *const fatigueLists[2] = {"FAT1", "FAT2"};
const char *const teamNames[2] = {"TEM1", "TEM2"};
const char *const scores[2] = {"SCR1", "SCR2"};

uint32_t id(const char *text) { return FEUTIL_strToId(text); }
FEObject *find(FEScreen *s, const char *name) { return FEOBJ_findNamed(s, name); }
intptr_t send(FEScreen *s, const char *name, int message, intptr_t p1 = 0, intptr_t p2 = 0)
{
    return FEOBJ_sendNamed(s, name, message, p1, p2);
}
// A negative answer becomes row 0, so an empty list cannot be told from its first row here;
// callers that index by the result have to check the count.
int selected(FEScreen *s, const char *name)
{
    const int row = (int)send(s, name, FELIST_MSG_GETSEL);
    return row > 0 ? row : 0;
}
void select(FEScreen *s, const char *name, int row) { send(s, name, FELIST_MSG_SELECT, 0, row); }
int mode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
ZDTM_CUP *cup() { return FETM_getContext(); }

// Rows of "format" with n from first, as many as the list holds (and at
// most count).
void fillNumbers(FEScreen *s, const char *name, const char16_t *format, int first, int count)
{
    FEObject *list = find(s, name);
    if (!list)
        return;
    FEOBJ_send(list, FELIST_MSG_EMPTY, 0, 0);
    const int capacity = (int)FEOBJ_send(list, FELIST_MSG_CAPACITY, 0, 0);
    // A capacity of zero or less is taken as no limit, and `count` alone decides.
    const int n = capacity > 0 ? std::min(count, capacity) : count;
    for (int i = 0; i < n; i++) {
        char16_t row[ROW_CHARS];
        WSTR_sprintf(row, ROW_CHARS, format, first + i);
        FEOBJ_send(list, FELIST_MSG_ADD, (intptr_t)row, 0);
    }
}

void fillTexts(FEScreen *s, const char *name, const char16_t *const *texts, int count)
{
    send(s, name, FELIST_MSG_EMPTY);
    for (int i = 0; i < count; i++)
        send(s, name, FELIST_MSG_ADD, (intptr_t)texts[i]);
}

// Lists of values start at 0, so a row number is the value itself, and the + 1 makes room for the
// maximum. SIMC starts at 1, which is why its readers add 1 to the row.
void fillLists(FEScreen *s)
{
    for (int side = 0; side < 2; side++) {
        fillTexts(s, injuryLists[side], injuries, DEBUGGER_INJURY_KINDS);
        fillNumbers(s, weekLists[side], u"%d weeks", 0, DEBUGGER_WEEK_ROWS);
        fillNumbers(s, goalLists[side], u"%d", 0, DEBUGGER_MAX_GOALS + 1);
        fillTexts(s, cardLists[side], cardNames, 5);
        fillNumbers(s, fatigueLists[side], u"%d", 0, DEBUGGER_MAX_FATIGUE + 1);
    }
    fillNumbers(s, "SIMC", u"%d games", 1, DEBUGGER_MAX_GAMES);
    for (const char *label : {"INF3", "INF9"})
        send(s, label, FETEXT_MSG_SETTEXT, (intptr_t)u"Injury duration");
}

// Points into `sides`, so writes through it change the stored player. An empty side gives null,
// because row 0 is not below a count of 0.
DebuggerPlayer *selectedPlayer(FEScreen *s, int side)
{
    const int row = selected(s, playerLists[side]);
    return row < sides[side].count ? &sides[side].players[row] : nullptr;
}

void showScore(FEScreen *s, int side)
{
    char16_t text[16];
    WSTR_sprintf(text, 16, u"%i", (int)sides[side].score);
    send(s, scores[side], FETEXT_MSG_SETTEXT, (intptr_t)text);
}

// Having no competition counts as finished, so confirm() moves on instead of asking to simulate
// nothing.
bool finished()
{
    ZDTM_CUP *c = cup();
    return !c || TM_isFinished(c);
}

// The competition is over: the front end moves on.
void moveOn()
{
    ready = 0;
    PADS_resetAll();
    FETM_resume(999);
}

void playMatch()
{
    FETM_setupMatch();
    if (cup())
        FETM_purgeCup();
    FE_setExitCode(EXIT_PLAY);
}

// The save box acts on both answers: 1 saves, 0 goes on without saving, and other codes leave
// things as they are. The remaining boxes need a 1.
void answer(FEScreen *s, int box, int code)
{
    if (box == DEBUGGER_BOX_SAVE) {
        if (code == 1 || code == 0)
            FESCR_debugger_saveStats(s, code == 1);
        return;
    }
    if (code != 1)
        return;
    switch (box) {
    case DEBUGGER_BOX_SIMULATE:
    case DEBUGGER_BOX_WIN:
    case DEBUGGER_BOX_LOSE:
        // The box id goes in as the simulation mode, so the simulate, win and lose box ids must
        // stay equal to DEBUGGER_SIMULATE, DEBUGGER_WIN and DEBUGGER_LOSE.
        FESCR_debugger_simulate(s, games, box);
        break;
    case DEBUGGER_BOX_SIMULATE_ALL:
        // The step counter starts at 1, so a count of -1 is not reached and the run ends on the
        // other stop conditions.
        FESCR_debugger_simulate(s, -1, DEBUGGER_SIMULATE);
        break;
    case DEBUGGER_BOX_ADVANCE:
        advancing = 1;
        // A count of 0 is not reached either; the `advancing` flag supplies the stop at the next
        // stage. It is cleared right after so later runs ignore stage changes.
        FESCR_debugger_simulate(s, 0, DEBUGGER_WIN);
        advancing = 0;
        break;
    case DEBUGGER_BOX_WIN_ALL:
        FESCR_debugger_simulate(s, -1, DEBUGGER_WIN);
        break;
    default:
        break;
    }
}

// Arrows of the two sides and the lists they step (the lists tell too when
// they are stepped with the keys).
struct Control {
    // The two arrows, then the list they step; a message from one of the three is handled alike.
    const char *ids[3];
    int side;
    int what; // 0 player, 1 injury, 2 goals, 3 cards, 4 fatigue, 5 weeks
};
const Control controls[] = {
    {{"AR01", "AR02", "PLY1"}, 0, 0}, {{"AR03", "AR04", "PLY2"}, 1, 0}, {{"AR05", "AR06", "INJ1"}, 0, 1},
    {{"AR07", "AR08", "INJ2"}, 1, 1}, {{"AR09", "AR10", "GOL1"}, 0, 2}, {{"AR11", "AR12", "GOL2"}, 1, 2},
    {{"AR13", "AR14", "CRD1"}, 0, 3}, {{"AR15", "AR16", "CRD2"}, 1, 3}, {{"AR17", "AR18", "FAT1"}, 0, 4},
    {{"AR19", "AR20", "FAT2"}, 1, 4}, {{"AR21", "AR22", "RST1"}, 0, 5}, {{"AR23", "AR24", "RST2"}, 1, 5},
};

void activate(FEScreen *s, const FEObject *o)
{
    if (!o)
        return;
    // The new value is read from the list, whichever object sent the message.
    for (const Control &c : controls) {
        if (o->id != id(c.ids[0]) && o->id != id(c.ids[1]) && o->id != id(c.ids[2]))
            continue;
        // Another player was chosen: his stored values are put in the lists, and nothing is
        // written to him.
        if (c.what == 0) {
            FESCR_debugger_showPlayer(s, c.side);
            return;
        }
        // Goals go through setGoals because the side's score has to be summed again.
        if (c.what == 2) {
            FESCR_debugger_setGoals(s, c.side);
            return;
        }
        DebuggerPlayer *p = selectedPlayer(s, c.side);
        if (!p)
            return;
        // Rows are stored unchanged as codes, except weeks, which become days: row 3 gives 7 * 3 =
        // 21 days.
        if (c.what == 1)
            p->injury = selected(s, injuryLists[c.side]);
        else if (c.what == 3)
            p->cards = selected(s, cardLists[c.side]);
        else if (c.what == 4)
            p->fatigue = selected(s, fatigueLists[c.side]);
        else
            p->days = 7 * std::min(selected(s, weekLists[c.side]), DEBUGGER_WEEK_ROWS - 1);
        return;
    }
    if (o->id == id("SIMC"))
        games = selected(s, "SIMC") + 1;
}

void command(FEScreen *s, const FEObject *o)
{
    if (!o)
        return;
    if (o->id == id("BTN1")) {
        FESCR_debugger_askSave(s);
        return;
    }
    if (o->id == id("BTN2")) {
        playMatch();
        return;
    }
    // BTN3 to BTN8 are the six simulation buttons; the digit is added to '0' to build the name, so
    // this works for one-digit numbers only.
    for (int b = 3; b <= 8; b++) {
        const char name[5] = {'B', 'T', 'N', (char)('0' + b), 0};
        if (o->id == id(name)) {
            FESCR_debugger_confirm(s, b);
            return;
        }
    }
    FESCR_command(s, const_cast<FEObject *>(o));
}

} // namespace

int FESCR_debugger_getCount(int side) { return side == 0 || side == 1 ? sides[side].count : 0; }
const DebuggerPlayer *FESCR_debugger_getPlayer(int side, int i)
{
    return (side == 0 || side == 1) && i >= 0 && i < sides[side].count ? &sides[side].players[i] : nullptr;
}
int FESCR_debugger_getScore(int side) { return side == 0 || side == 1 ? sides[side].score : 0; }
uint16_t FESCR_debugger_getTeam(int side) { return side == 0 || side == 1 ? teams[side] : 0; }
uint16_t FESCR_debugger_getUserTeam() { return userTeam; }
int FESCR_debugger_isReady() { return ready; }

// Turns a card row into match record flags; "Yellow+Red" gives the booked and sent-off flags
// together. A row outside 0 to 4 gives no flags.
int FESCR_debugger_cardBits(int cards)
{
    static const uint8_t bits[5] = {0, CARDFLAG_BOOKED, CARDFLAG_BOOKED | CARDFLAG_FIRST_YELLOW, CARDFLAG_SENT_OFF,
                                    CARDFLAG_SENT_OFF | CARDFLAG_BOOKED};
    return cards >= 0 && cards < 5 ? bits[cards] : 0;
}

// The side is emptied before the sheet is checked, so a null sheet leaves no players of an earlier
// team behind.
void FESCR_debugger_listPlayers(FEScreen *s, int side, uint16_t team, const void *sheetData)
{
    if (side != 0 && side != 1)
        return;
    Side &d = sides[side];
    d.count = 0;
    d.score = 0;
    send(s, playerLists[side], FELIST_MSG_EMPTY);
    const auto *sheet = static_cast<const TeamSheet *>(sheetData);
    if (!sheet)
        return;
    LineupEntry listed[SHEET_MAX_CANDIDATES];
    const int n = TEAMSHEET_listPlayers(sheet, listed, 0);
    // The list row and the player record are added in the same pass, after the same skip, which
    // keeps row numbers and player indexes equal.
    for (int i = 0; i < n && d.count < DEBUGGER_SIDE_PLAYERS; i++) {
        if (listed[i].slot > 32 || !listed[i].player)
            continue; // reserves are not listed
        PlayerInfo info{};
        DB_getPlayer(&info, listed[i].player);
        char16_t row[ROW_CHARS];
        // Slots below 32 are starters and slot 32 is a substitute; higher slots were skipped
        // above.
        WSTR_sprintf(row, ROW_CHARS, listed[i].slot < 32 ? u"STARTER: %s" : u"SUB: %s", info.fullName);
        send(s, playerLists[side], FELIST_MSG_ADD, (intptr_t)row);
        PlayerStatsInfo st{};
        const int at = DB_getPlayerStats(&st, team, listed[i].player);
        DebuggerPlayer &p = d.players[d.count++];
        p.player = listed[i].player;
        // Goals and cards start from zero whatever the statistics hold; injury, days and fatigue
        // come from the stored condition.
        p.goals = 0;
        p.cards = 0;
        // Condition holds the injury in bits 0 to 4, the days in bits 5 to 12 and the fatigue in
        // bits 24 to 31. 0x320002A3 reads as injury 3, 21 days, fatigue 50. writeStats packs the
        // same layout.
        p.injury = (int)(st.condition & 31);
        p.days = (int)((st.condition >> 5) & 0xFF);
        p.fatigue = (int)(st.condition >> 24);
        p.statsIndex = at;
    }
}

// Picks the two teams by game mode, or from the cup's current fixture in other modes, and lists
// them. With refreshOnly the fixed value lists are not refilled, as simulate() needs just the new
// fixture.
void FESCR_debugger_build(FEScreen *s, int refreshOnly)
{
    if (!refreshOnly)
        fillLists(s);
    teams[0] = teams[1] = 0;
    userTeam = 0;
    fixture = -1;
    const int m = mode();
    if (m == 1) {
        teams[0] = (uint16_t)MATCHSETUP_getAltTeam(0);
        teams[1] = (uint16_t)MATCHSETUP_getAltTeam(1);
    } else if (m == 2 || m == 3) {
        teams[0] = (uint16_t)MATCHSETUP_getTeam(0);
        teams[1] = (uint16_t)MATCHSETUP_getTeam(1);
    } else if (m == 4) {
        // This mode has one team; side 1 stays 0, so its objects are hidden and `ready` stays 0.
        teams[0] = (uint16_t)MATCHSETUP_getAltTeam(0);
    } else if (ZDTM_CUP *c = cup()) {
        // Reached with no competition running, there is no fixture to show.
        if (const ZDTM_SCHEDULE *f = TM_getCurrentFixture(c)) {
            teams[0] = f->home;
            teams[1] = f->away;
            ZDTM_COMP *comp = TM_getComp(c, TM_getCurrentComp(c));
            fixture = comp ? comp->curFixture : -1;
        }
    }
    int listed = 0;
    for (int side = 0; side < 2; side++) {
        // Cleared before the team is looked up, so a side without a team does not keep the
        // previous fixture's players.
        sides[side].count = sides[side].score = 0;
        send(s, playerLists[side], FELIST_MSG_EMPTY);
        send(s, teamNames[side], FETEXT_MSG_SETTEXT, (intptr_t)u"");
        TeamInfo info{};
        if (!teams[side] || !DB_getTeam(&info, teams[side], 0))
            continue;
        send(s, teamNames[side], FETEXT_MSG_SETTEXT, (intptr_t)info.name);
        FESCR_debugger_listPlayers(s, side, teams[side], &info.sheet);
        if (cup() && TM_compHasTeam(cup(), 0, teams[side]))
            userTeam = teams[side];
        listed++;
        showScore(s, side);
        // Comes after listPlayers, since it reads the selected row of the list filled there.
        FESCR_debugger_showPlayer(s, side);
    }
    if (!teams[1] || listed < 2)
        for (const char *o : {"TEM2", "PLY2"})
            if (FEObject *obj = find(s, o))
                FEOBJ_hide(obj);
    ready = listed == 2 ? 1 : 0;
}

// Copies the selected player's stored values into the value lists. The limits keep an out-of-range
// value on an existing row; the stored value itself is not changed.
void FESCR_debugger_showPlayer(FEScreen *s, int side)
{
    const DebuggerPlayer *p = selectedPlayer(s, side);
    if (!p)
        return;
    select(s, injuryLists[side], std::clamp((int)p->injury, 0, DEBUGGER_INJURY_KINDS - 1));
    // Whole weeks, rounded down: 24 days select row 3, if the list reaches that far. The player
    // keeps his 24 days until the week list is stepped, which then stores a multiple of 7.
    select(s, weekLists[side], std::min((int)p->days / 7, DEBUGGER_WEEK_ROWS - 1));
    select(s, goalLists[side], std::clamp((int)p->goals, 0, (int)DEBUGGER_MAX_GOALS));
    select(s, cardLists[side], std::clamp((int)p->cards, 0, 4));
    select(s, fatigueLists[side], std::clamp((int)p->fatigue, 0, (int)DEBUGGER_MAX_FATIGUE));
}

// The score is summed from zero over the whole side, so stepping the same player repeatedly does
// not count him twice. With goals 2 and 1 it is 3; setting the 2 to 0 makes it 1.
void FESCR_debugger_setGoals(FEScreen *s, int side)
{
    if (DebuggerPlayer *p = selectedPlayer(s, side))
        p->goals = selected(s, goalLists[side]);
    Side &d = sides[side];
    d.score = 0;
    for (int i = 0; i < d.count; i++)
        d.score += d.players[i].goals;
    showScore(s, side);
}

// Plays fixtures one step at a time until `count` steps are counted, the competition finishes, a
// knockout round ends, nothing can move, or MAX_STEPS is hit. It then moves on or lists the new
// current fixture.
void FESCR_debugger_simulate(FEScreen *s, int count, int simMode)
{
    ZDTM_CUP *c = cup();
    if (!c)
        return;
    int counted = 0;
    const int startStage = c->comps[0].stageIndex;
    for (int step = 0; step < MAX_STEPS && !TM_isFinished(c); step++) {
        // Kind and round are read before the fixture is played, as playing it may change both; the
        // round is compared again below.
        const bool knockout = TM_getStageKind(c, TM_getCurrentComp(c)) == 1;
        const int round = knockout ? TM_getPlayoffRound(c) : 0;
        if (simMode == DEBUGGER_WIN || simMode == DEBUGGER_LOSE) {
            const ZDTM_SCHEDULE *f = TM_getCurrentFixture(c);
            // Fixtures without the user's team get no forced score, even in the win and lose
            // modes.
            if (f && userTeam && (f->home == userTeam || f->away == userTeam)) {
                // The score is first set as if the user's team were at home, then swapped if it is
                // away: a win away goes from 6:0 to 0:6, a defeat away from 0:6 to 6:0.
                int home = simMode == DEBUGGER_WIN ? FORCED_GOALS : 0;
                int away = FORCED_GOALS - home;
                if (f->away == userTeam)
                    std::swap(home, away);
                TM_setForcedScore(home, away);
                TM_setForcedScoreFlag(1);
            }
        }
        // Both counters are kept to detect a step that changed neither, which would otherwise
        // repeat until MAX_STEPS.
        const int before = c->matchesPlayed, stepsBefore = c->stepsDone;
        TM_finishUserFixture(c);
        // Cleared before the front end advances, so the forced score does not outlast this
        // fixture.
        TM_setForcedScoreFlag(0);
        FETM_advance();
        TM_updateAllUserTeamStatus(c);
        if (c->matchesPlayed == before && c->stepsDone == stepsBefore) {
            // Nothing moved (a stage stop the front end has to pass).
            if (!TM_stageStopped(c))
                break;
            TM_clearStageStop(c);
        }
        // Steps outside a knockout, or within the same knockout round, count towards `count`. A
        // changed round ends the run at once: if 10 games are asked for and the round closes after
        // 4, it stops there.
        if (!knockout || TM_getPlayoffRound(c) == round) {
            if (++counted == count) {
                FESCR_debugger_build(s, 1);
                break;
            }
        } else {
            break; // a knockout round has ended
        }
        // Compared with the stage of competition 0 as it was when the run began.
        if (advancing && c->comps[0].stageIndex != startStage)
            break;
    }
    if (TM_isFinished(c))
        moveOn();
    else
        FESCR_debugger_build(s, 1);
}

// Copies the edited players into the match statistics, the match teams' saved statistics and the
// database. Players are matched by id against the MATCHSETUP_sides squads; one not found there is
// passed over.
void FESCR_debugger_writeStats()
{
    // Outside pause mode `ready` is not tested, so saveStats can clear it before calling here.
    if (FE_isPauseMode()) {
        if (!ready)
            return;
        ready = 0;
    }
    for (int side = 0; side < 2; side++) {
        STATS_match.score[side] = sides[side].score;
        MatchTeam &m = MATCHSETUP_sides[side];
        for (int k = 0; k < sides[side].count; k++) {
            const DebuggerPlayer &p = sides[side].players[k];
            for (int i = 0; i < MATCHTEAM_MAX_SQUAD; i++) {
                if (m.squad[i].id != (uint32_t)p.player || !p.player)
                    continue;
                const int bits = FESCR_debugger_cardBits(p.cards);
                // Without a match record the database statistics are still written.
                if (SquadMatchRec *r = STATS_getSquadRecord(side, i)) {
                    r->goals = (uint16_t)p.goals;
                    // Replaces the low three bits, which hold the card flags, and keeps the rest.
                    r->cardFlags = (uint8_t)((r->cardFlags & ~7) | bits);
                    r->stamina = (float)p.fatigue;
                }
                PlayerStatsInfo st{};
                const int at = DB_getPlayerStats(&st, (uint32_t)m.teamId, (uint32_t)p.player);
                st.matchSaved = 1;
                st.matchB = (uint8_t)p.goals;
                // Each of the low two card flags counts as one booking, so the result is 0 to 2.
                st.matchBookings = (uint8_t)((bits & 1) + ((bits >> 1) & 1));
                st.matchSentOff = (bits & CARDFLAG_SENT_OFF) ? 1 : 0;
                st.matchFitness = (uint8_t)p.fatigue;
                // Limited to eight bits so that the days cannot spill into the bits above them.
                const uint32_t days = (uint32_t)std::clamp((int)p.days, 0, 255);
                // 0x1FFF covers the injury and days fields. Injury 3 with 21 days packs to 3 | 21
                // << 5 = 0x2A3; bits 13 to 23 keep their old contents through both lines.
                st.condition = (st.condition & ~0x1FFFu) | (uint32_t)(p.injury & 31) | days << 5;
                st.condition = (st.condition & 0x00FFFFFFu) | (uint32_t)p.fatigue << 24;
                m.matchStats[i] = st;
                // `at` is the index the read above returned, handed back so the same entry is
                // addressed.
                DB_setPlayerStats(&st, (uint32_t)m.teamId, (uint32_t)p.player, at);
                break;
            }
        }
    }
}

void FESCR_debugger_saveStats(FEScreen *, int yes)
{
    ready = 0;
    PADS_resetAll();
    if (yes) {
        // Order matters: writeStats looks players up in the match squads, so the match is set up
        // first, and the cup is brought back after the statistics are written.
        FETM_setupMatch();
        FETM_purgeCup();
        FESCR_debugger_writeStats();
        FETM_reinitCup(1, 0);
    } else {
        FETM_resume(999);
    }
}

void FESCR_debugger_confirm(FEScreen *s, int button)
{
    const int kind = button - 3;
    if (kind < 0 || kind > 5)
        return;
    // Tested before asking, since there would be nothing left to simulate after a yes.
    if (finished()) {
        FEOBJ_soundPlay(nullptr, SOUND_REFUSED, 0);
        moveOn();
        return;
    }
    // Read again here so that the number in the question is the one answer() passes to simulate().
    games = selected(s, "SIMC") + 1;
    char16_t text[2 * ROW_CHARS];
    // The three texts without %d ignore the extra argument.
    WSTR_sprintf(text, 2 * ROW_CHARS, confirmTexts[kind], (int)games);
    const int used = (int)WSTR_strlen(text);
    // Appends the second line in the room left: "Win 5 games?" uses 12 characters, so writing
    // starts at text + 12 with 188 left.
    WSTR_sprintf(text + used, (size_t)(2 * ROW_CHARS - used), u"\n%s", TEXT_get(TXT_SURE));
    MSGBOX_openText(s, text, 5, 0, kind, nullptr, 0);
}

// Saves nothing itself; answer() acts when the box reports back. Both BTN1 and the back message
// come here.
void FESCR_debugger_askSave(FEScreen *s)
{
    MSGBOX_openText(s, u"Do you want to save the stats?\nNote this causes the current game to be simmed.", 5, 0,
                    DEBUGGER_BOX_SAVE, nullptr, 0);
}

intptr_t FESCR_debugger_proc(FEScreen *s, int message, intptr_t p1, intptr_t p2)
{
    // The message is the low 16 bits; the default handler below still gets the full value.
    switch (message & 0xFFFF) {
    case FEMSG_ENTER:
        // Entering breaks out of the switch so the default handler runs too, while the handled
        // messages below return at once.
        ready = 0;
        advancing = 0;
        FESCR_debugger_build(s, 0);
        break;
    case FEMSG_ACTIVATE:
        activate(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_COMMAND:
        command(s, reinterpret_cast<FEObject *>(p1));
        return 1;
    case FEMSG_ANSWER:
        answer(s, (int)p1, (int)p2);
        return 1;
    case FEMSG_BACK:
        FESCR_debugger_askSave(s);
        return 1;
    case FEMSG_FORWARD:
        playMatch();
        return 1;
    case FEMSG_KEYCODE:
        return FE_handleNetKey(s, (int)p2);
    default:
        break;
    }
    return FE_defaultScreenProc(s, message, p1, p2);
}

void FESCR_debugger_register() { FE_registerScreen(SCR_DEBUGGER, FESCR_debugger_proc, 11); }
