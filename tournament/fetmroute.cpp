// Where the competition screens lead, and the competitions' title lines.
#include "tournament/fetmroute.h"

#include "cmn/bytes.h"
#include "cmn/print.h"
#include "cmn/wstr.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "data/teamsheet.h"
#include "data/text.h"
#include "frontend/feres.h"
#include "frontend/fescr.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/feglue.h"
#include "frontend/framework/fenav.h"
#include "frontend/msgbox.h"
#include "frontend/screens/hotsheet.h"
#include "frontend/screens/scrnames.h"
#include "frontend/widgets/fehelp.h"
#include "match/stats.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "tournament/fetm.h"
#include "tournament/fetmannounce.h"
#include "tournament/tm.h"
#include "tournament/tmmatch.h"
#include "tournament/tmquery.h"
#include "tournament/tmrandom.h"
#include "tournament/tmseasonend.h"
#include "tournament/tmstate.h"

#include <cstdint>
#include <initializer_list>

namespace {

// Chooses the next competition screen from the game mode, the cup type, the stage kind and the
// finished and stage-stop flags. The usual path steps the tournament with TM_advance or
// FETM_advance, reads those values again because the step may change them, and passes one screen
// name to go(). The selected competition is shared by these actions, so it must be set before a
// stage screen is chosen from it. The title lines come from the same values, and a user fixture
// that a side cannot play is settled here without a match.
constexpr int RESUME_NO_RESTORE = 999;
constexpr int HOOK_MUSIC = 0;          // front-end hook 0: the menus' music goes on
constexpr int MIN_STARTERS = 7;        // a side with fewer cannot play
constexpr int TXT_CANNOT_PLAY = 1184;  // one side
constexpr int TXT_NEITHER_PLAYS = 1185; // both sides
constexpr int ANNOUNCED_SEASON_END = 5; // announcement words
constexpr int NEW_SEASON = 4;

ZDTM_CUP *cup() { return FETM_getContext(); }
int mode() { return OPTIONS_getGameMode(OPTIONS_getCurrent()); }
bool between(int v, int lo, int hi) { return v >= lo && v <= hi; }

// A null name leaves the current screen up; customCupScreen relies on this for a stage it has no
// screen for.
void go(const char *name)
{
    if (name)
        FE_gotoScreen(name, 0);
}

int kindOf(int comp) { return TM_getStageKind(cup(), comp); }
bool finished() { return TM_isFinished(cup()) != 0; }
bool stageStop() { return cup()->stageStop != 0; }
bool compFinished(int n) { return n >= 0 && n < TM_COMPS && cup()->comps[n].finished; }
// The current fixture is the user's, still to be played, and the competition
// stands at it.
// The most steps taken at once to reach the user's fixture (a season's
// fixtures, many times over).
constexpr int STEP_ON_LIMIT = 4096;

bool userFixtureReady()
{
    // The null test comes first because the later tests read the fixture. A stage stop or a
    // finished cup refuses even an unplayed user fixture, which keeps callers off the controllers
    // page.
    const ZDTM_SCHEDULE *f = TM_getCurrentFixture(cup());
    return f && TM_fixtureIsUser(f) && !TM_fixturePlayed(f) && !stageStop() && !finished();
}
// Modes 19-24 in the bracket phase show crossovers.
bool crossover() { return between(mode(), 19, 24) && TM_isBracketStage(cup()); }

// Types 5..27 after a round: the tournament manager steps on, the
// competition the user sees is the match's when that one has finished,
// else the current one.
void stepAndShowStage()
{
    PADS_resetAll();
    FETM_advance();
    const int match = FETM_getMatchComp();
    // Decided after the step, because the step may be what finishes the match's competition. If
    // the match was in competition 1 and that is now finished, 1 is selected even when the current
    // competition is 0.
    FETM_setSelectedComp(compFinished(match) ? match : TM_getCurrentComp(cup()));
    if (mode() == 11)
        FETM_setCompTitle(FETM_getSelectedComp());
    FETM_gotoModeStageType();
}

// Type 32 (and 58's knockout): the custom cup's stage screens.
void customCupScreen(bool leagueAsStand)
{
    // Callers step the cup first, so this is the stage now reached. With leagueAsStand false, a
    // running stage of any kind but 1 gives a null name and no screen change; a finished cup
    // ignores the flag.
    const int k = kindOf(0);
    if (finished())
        go(k == 1 ? SCR_CCFKNOC : SCR_CCFSTAN);
    else
        go(k == 1 ? SCR_CCKNOCK : (leagueAsStand ? SCR_CCSTAND : nullptr));
}

// The tournaments' stage screens by F, S, K and the bracket phase.
void tournamentScreen()
{
    const int k = kindOf(0);
    const bool ranking = between(mode(), 25, 27);
    // A stage stop shows the same final screens as a finished cup. The ranking modes are tested
    // before the stage kind, so that kind does not matter to them.
    if (finished() || stageStop()) {
        if (ranking)
            go(SCR_TOUFRANK);
        else if (k == 1 || k == 2)
            go(crossover() ? SCR_TOUFCROS : SCR_TOUFKNOC);
        else
            go(SCR_TOUFSTAN);
    } else {
        if (ranking)
            go(SCR_TOURANK);
        else if (k == 1 || k == 2)
            go(crossover() ? SCR_TOUCROSS : SCR_TOUKNOCK);
        else
            go(SCR_TOUSTAND);
    }
}

// The season's stage screens for competition n.
void seasonScreen(int n, bool done)
{
    const int k = kindOf(n);
    const char *name = done ? (k == 0 ? SCR_CMPFSTAN : SCR_CMPFKNOC) : (k == 0 ? SCR_CMPSTAND : SCR_CMPKNOCK);
    if (!done)
        FE_clearFocusMemory(name);
    go(name);
}

// The score of the match just played, as the competition stores it.
void restoreAfterMatch(int playedToEnd)
{
    ZDTM_CUP *c = cup();
    // The flag is turned round: a non-zero playedToEnd hands over 0, and zero hands over 1. A
    // negative answer skips the hot sheet, language, names and audio below, yet FETM_resume still
    // goes on to choose a screen.
    if (FETM_handOverMatch(playedToEnd ? 0 : 1, OPTIONS_getCurrent()) < 0) {
        PRINT_print(PRINT_ALERT, "FETM_resume: the competition kept before the match is refused\n");
        return;
    }
    // The hub's hot sheet: the user team's injuries and scorers after it.
    FESCR_hotsheet_build(c);
    GameOptions *o = OPTIONS_getCurrent();
    TEXT_setLanguage(OPTIONS_getLanguage(o));
    TEXT_loadDbNames(OPTIONS_getLanguage(o));
    FE_applyAudioLevels(o);
    FEHELP_setModeTitle(mode());
}

void groupName(char16_t *line, int group)
{
    // A group that is not found leaves the line's earlier text, so FETM_getTitles empties its
    // lines first. The last character is set to 0 in either case, which keeps a long name
    // terminated.
    GroupInfo info{};
    if (line && DB_getGroup(&info, (uint32_t)group))
        WSTR_strncpy(line, info.name, FETM_TITLE_CHARS - 1);
    if (line)
        line[FETM_TITLE_CHARS - 1] = 0;
}

void putText(char16_t *line, const char16_t *text)
{
    if (line)
        WSTR_strcpy(line, FETM_TITLE_CHARS, text);
}

// The season title table: league group, cup group; first match wins.
const uint8_t seasonTitles[18][2] = {
    {83, 198}, {13, 15}, {19, 21}, {31, 33}, {53, 55}, {16, 18}, {25, 27}, {56, 58}, {50, 52},
    {4, 6},    {39, 40}, {41, 43}, {80, 82}, {28, 30}, {22, 24}, {10, 12}, {39, 0},  {189, 191},
};

// The database group of the modes that play one fixed competition.
int modeGroup(int m)
{
    // Pairs of mode and group: mode 28 gives 159, while mode 11 has no pair and gives -1, which
    // sends FETM_getTitles on to the season table.
    static const int16_t groups[][2] = {{13, 75},  {14, 64},  {15, 69},  {19, 84},  {20, 86},  {21, 83},  {22, 89},
                                        {23, 90},  {24, 200}, {25, 84},  {26, 86},  {27, 86},  {28, 159}, {29, 163},
                                        {30, 168}, {31, 171}, {32, 175}, {33, 180}, {34, 185}};
    for (auto &g : groups)
        if (g[0] == m)
            return g[1];
    return -1;
}

} // namespace

void FETM_getTitles(char16_t *line1, char16_t *line2, char16_t *line3, int alternate)
{
    for (char16_t *line : {line1, line2, line3})
        if (line)
            line[0] = 0;
    ZDTM_CUP *c = cup();
    const int m = mode();
    if (m == 7 || m == 8 || m == 35 || m == 36) {
        // The custom cup's name, as the custom set-up holds it.
        const uint8_t *name = FETM_getCustomCupSlot() + 536;
        // Each pass copies one 16-bit character and puts a 0 behind it, so a name without a
        // terminator is cut at FETM_TITLE_CHARS - 1 characters and still ends properly.
        for (int i = 0; line1 && i < FETM_TITLE_CHARS - 1; i++) {
            line1[i] = (char16_t)bytes::getLE16(name + 2 * i);
            line1[i + 1] = 0;
            if (!line1[i])
                break;
        }
        return;
    }
    const int fixed = modeGroup(m);
    if (fixed >= 0) {
        groupName(line1, fixed);
        return;
    }
    if (m != 11 || !c)
        return;
    const int league = TM_getCompDbGroup(c);
    const uint8_t *row = nullptr;
    for (const auto &r : seasonTitles)
        if (r[0] == league) {
            row = r;
            break;
        }
    if (!row)
        return;
    // While competition 0 is in a tree stage, types 12 and 20 show a fixed group, 40 or 198, in
    // place of the row's league group.
    const bool knockout = c->comps[0].stage.stageType == TM_STAGE_TREE;
    if (c->compCount >= 1) {
        if (c->compType == 12 && knockout)
            groupName(line1, 40);
        else if (c->compType == 20 && knockout)
            groupName(line1, 198);
        else
            groupName(line1, row[0]);
    }
    if (c->compCount >= 2 && row[1])
        groupName(line2, row[1]);
    if (c->compCount >= 3) {
        const int status = TM_getContinentalStatus();
        if (status == 2)
            putText(line3, TEXT_get(alternate ? 3230 : 6063));
        else if (status == 1)
            groupName(line3, 69);
    }
}

void FETM_setCompTitle(int n)
{
    ZDTM_CUP *c = cup();
    if (!c || mode() != 11)
        return;
    char16_t lines[3][FETM_TITLE_CHARS];
    FETM_getTitles(lines[0], lines[1], lines[2], 0);
    char16_t *title = n >= 0 && n < 3 ? lines[n] : lines[0];
    const int stage = c->comps[0].stageIndex;
    // Type 20 names competition 0 by group 198 in stages 0 and 1, and in stage 2 as long as the
    // stop stands. Once the stop is cleared, stage 2 uses the line from FETM_getTitles.
    if (c->compType == 20 && n == 0 && (stage < 2 || (stage == 2 && c->stageStop)))
        groupName(title, 198);
    FEHELP_setTitleText(title);
}

// Restores the state unless a is 999, leaves early for a direct match so that the tournament is
// not stepped, then steps and routes by cup type. The branches that return skip the last part,
// where the competition is marked active, so a new type has to fall through if it needs that mark.
void FETM_resume(int a)
{
    ZDTM_CUP *c = cup();
    if (!c)
        return;
    if (a == 0)
        FEIO_setGameSaved(0);
    if (a != RESUME_NO_RESTORE)
        restoreAfterMatch(a);
    if (FESCR_load_isDirectMatch()) {
        go(SCR_MATCHSEL);
        FERES_callHook(HOOK_MUSIC);
        return;
    }
    const int t = TM_getCupType(c);
    const int m = mode();
    if (t == 1 || t == 4) {
        go(SCR_FTEAM);
        FERES_callHook(HOOK_MUSIC);
        return;
    } else if (between(t, 5, 27)) {
        stepAndShowStage();
    } else if (t == 32) {
        TM_advance(c);
        customCupScreen(true);
    } else if (t == 33) {
        TM_advance(c);
        go(finished() ? SCR_CCFSTAN : SCR_CCSTAND);
    } else if (t == 34) {
        if (a) {
            go(SCR_TITLE);
            FERES_callHook(HOOK_MUSIC);
        } else {
            FESCR_fevideo_start(0);
        }
        return;
    } else if (t == 35 || t == 56) {
        // The step comes before kindOf and finished are read; in the other order the screen could
        // belong to the stage just left.
        TM_advance(c);
        const int k = kindOf(0);
        if (finished())
            go(k == 0 ? SCR_TOUFSTAN : (m == 12 ? SCR_U22FKNOC : SCR_TOUFKNOC));
        else if (m == 12)
            go(SCR_U22KNOCK);
        else
            go(k == 0 ? SCR_TOUSTAND : SCR_TOUKNOCK);
    } else if (between(t, 36, 47) || between(t, 49, 55)) {
        TM_advance(c);
        PADS_resetAll();
        tournamentScreen();
    } else if (t == 58) {
        TM_advance(c);
        if (kindOf(0) == 1)
            go(finished() ? SCR_CCFKNOC : SCR_CCKNOCK);
        FERES_callHook(HOOK_MUSIC);
        return;
    } else {
        go(SCR_MATCHSEL);
        FERES_callHook(HOOK_MUSIC);
        return;
    }
    if (!FEIO_isCompetitionActive())
        FEIO_setCompetitionActive();
    FERES_callHook(HOOK_MUSIC);
}

// Season mode judges by the selected competition's own stage, so one competition can show its
// final table while the cup goes on. The other modes ask whether the whole cup is finished. No
// step is taken here: callers advance and select first.
void FETM_gotoModeStageType()
{
    ZDTM_CUP *c = cup();
    if (!c)
        return;
    const int m = mode();
    const int n = FETM_getSelectedComp();
    const int k = kindOf(n);
    if (m == 13 || between(m, 19, 24) || between(m, 28, 36) || m == 14 || m == 15) {
        if (m != 14 && m != 15)
            PRINT_print(PRINT_GENERAL, "FETM_gotoModeStageType: mode %d, stage kind %d, finished %d\n", m, k,
                        finished() ? 1 : 0);
        go(finished() ? SCR_MATCHSEL : k == 0 ? SCR_TOUGROUP : SCR_TOUBRACK);
    } else if (between(m, 25, 27)) {
        PRINT_print(PRINT_GENERAL, "FETM_gotoModeStageType: mode %d, ranking, finished %d\n", m, finished() ? 1 : 0);
        go(finished() ? SCR_MATCHSEL : SCR_TOURANK);
    } else if (m == 11) {
        const bool complete = c->comps[n].stage.stageComplete != 0;
        go(complete ? (k == 0 ? SCR_CMPFSTAN : SCR_CMPFKNOC) : (k == 0 ? SCR_CMPSTAND : SCR_CMPKNOCK));
    } else if (m == 7) {
        go(finished() ? SCR_MATCHSEL : k == 0 ? SCR_CCSTAND : SCR_CCKNOCK);
    } else if (m == 8) {
        go(finished() ? SCR_MATCHSEL : k == 0 ? SCR_CLSTAND : SCR_CLKNOCK);
    }
}

void FETM_selectComp(int n)
{
    if (!cup())
        return;
    const int selected = FETM_getSelectedComp();
    FETM_setCompTitle(n == -1 ? selected : n);
    if (n == -1 || n != selected) {
        // FETM_gotoModeStageType reads the selection, so the new one has to be stored first.
        if (n != -1)
            FETM_setSelectedComp(n);
        FETM_gotoModeStageType();
    }
}

void FETM_continue()
{
    ZDTM_CUP *c = cup();
    const int m = mode();
    if (!c || !(m == 7 || m == 8 || m == 9 || between(m, 11, 15) || between(m, 19, 36)))
        return;
    switch (FETM_getContinueMode()) {
    case 1:
        go(SCR_MATCHSEL);
        break;
    case 2:
        TM_clearStageStop(c);
        TM_advance(c);
        FETM_gotoModeStageType();
        break;
    default:
        TM_advance(c);
        if (!userFixtureReady()) {
            // Stopped short of the user's fixture: the stage screen first.
            FETM_checkAfterMatch();
            FETM_gotoModeStageType();
            break;
        }
        go(m == 7 ? SCR_CCCONTR : SCR_TOUCONTR);
        break;
    }
}

void FETM_gotoNextMatchScreen()
{
    ZDTM_CUP *c = cup();
    if (!c)
        return;
    const int k = kindOf(FETM_getSelectedComp());
    // Taken before the step, so they describe the state the user is leaving. A cup that finishes
    // in this very step does not take the done branch: it fails userFixtureReady and leaves
    // through FETM_gotoModeStageType.
    const bool done = finished(), stopped = stageStop();
    TM_advance(c);
    // The step above was made with the stop still set, so for kind 2 the stop is cleared and the
    // cup is stepped a second time.
    if (k == 2 && stopped) {
        TM_clearStageStop(c);
        TM_advance(c);
        FETM_gotoModeStageType();
        return;
    }
    const int m = mode();
    if (done) {
        go(m == 11 ? SCR_CMPCONTR : SCR_MATCHSEL);
        return;
    }
    if (!userFixtureReady()) {
        // The step stopped short of the user's fixture (a stage ended, or no
        // user team plays on): a season steps on as after a match; otherwise
        // the stage screen comes first. The controllers page never offers
        // another side's match.
        if (m == 11 && !finished())
            FETM_advance();
        // Asked again because the season's extra step may have reached the user's fixture, which
        // then opens the controllers page after all.
        if (!userFixtureReady()) {
            FETM_checkAfterMatch();
            FETM_gotoModeStageType();
            return;
        }
    }
    switch (m) {
    case 9: go(SCR_TNCCONTR); break;
    case 11: go(SCR_CMPCONTR); break;
    case 7: go(SCR_CCCONTR); break;
    case 12: go(SCR_U22CONTR); break;
    default: go(SCR_TOUCONTR); break;
    }
}

void FETM_gotoGroupStageScreen()
{
    if (!cup())
        return;
    const int m = mode();
    // Looks at competition 0 whatever is selected, and takes no step. Modes without a branch below
    // stay on the current screen.
    const int k = kindOf(0);
    if (m == 7)
        go(k == 0 ? SCR_CCSTAND : SCR_CCKNOCK);
    else if (m == 12)
        go(SCR_U22KNOCK);
    else if (m == 13 || between(m, 19, 36))
        go(k == 0 ? SCR_TOUSTAND : crossover() ? SCR_TOUCROSS : SCR_TOUKNOCK);
    else if (m == 14 || m == 15)
        go(k == 0 ? SCR_TOUSTAND : SCR_TOUKNOCK);
}

void FETM_gotoResultScreen()
{
    ZDTM_CUP *c = cup();
    if (!c)
        return;
    const int t = TM_getCupType(c);
    if (between(t, 5, 16) || between(t, 18, 27)) {
        stepAndShowStage();
        return;
    }
    switch (t) {
    case 32:
        TM_advance(c);
        customCupScreen(true);
        return;
    case 33:
        TM_advance(c);
        go(finished() ? SCR_CCFSTAN : SCR_CCSTAND);
        return;
    case 35:
    case 36:
    case 37: {
        TM_advance(c);
        const bool tree = kindOf(0) != 0;
        go(finished() ? (tree ? SCR_TOUFKNOC : SCR_TOUFSTAN) : (tree ? SCR_TOUKNOCK : SCR_TOUSTAND));
        return;
    }
    case 47: {
        TM_advance(c);
        const bool tree = kindOf(0) == 1;
        go(finished() ? (tree ? SCR_CMPFKNOC : SCR_CMPFSTAN) : (tree ? SCR_CMPKNOCK : SCR_CMPSTAND));
        return;
    }
    case 56:
        TM_advance(c);
        go(finished() ? SCR_U22FKNOC : SCR_U22KNOCK);
        return;
    default:
        go(SCR_MATCHSEL);
        return;
    }
}

// A stage stop of type 12 or 20 is left first, with one step. Otherwise the cup is stepped towards
// the user's fixture, and the state reached decides between the controllers page, the season-end
// announcement, the next season and a stage screen.
void FETM_seasonContinue()
{
    ZDTM_CUP *c = cup();
    if (!c)
        return;
    const int t = TM_getCupType(c);
    const bool season = mode() == 11;
    if ((t == 12 || t == 20) && stageStop()) {
        TM_clearStageStop(c);
        TM_advance(c);
        const int n = FETM_getSelectedComp();
        if (season)
            FETM_setCompTitle(n);
        const char *name = t == 20 && kindOf(n) == 0 ? SCR_CMPSTAND : SCR_CMPKNOCK;
        FE_clearFocusMemory(name);
        go(name);
        return;
    }
    // A step can end short of the user's fixture (a stage's script returns
    // to the front end after another side's match): the season steps on to
    // it, as the controllers page never offers another side's match.
    for (int i = 0; i < STEP_ON_LIMIT && !userFixtureReady() && !finished() && !stageStop(); i++)
        TM_advance(c);
    int32_t *announced = FETM_getAnnouncements();
    if (!finished()) {
        if (!stageStop()) {
            const int n = TM_getCurrentComp(c);
            if (season)
                FETM_setCompTitle(n);
            // The controllers page opens directly only if the fixture belongs to the competition
            // already on show. If it belongs to another, the code at the end selects that one and
            // shows its stage screen, and the next press gets here.
            if (n == FETM_getSelectedComp()) {
                FETM_noteMatchComp();
                FETM_setSelectedComp(n);
                go(SCR_CMPCONTR);
                TM_storeFrontEndState(c);
                return;
            }
        }
    } else {
        // A finished season takes two presses: the first sets this word and opens the
        // announcement, the second finds it set and starts the next season. The word is set before
        // announcing, so the step is not repeated.
        if (announced[ANNOUNCED_SEASON_END] != 1) {
            announced[ANNOUNCED_SEASON_END] = 1;
            FETM_announce(FE_getCurrentScreen());
            return;
        }
        TM_clearStageStop(c);
        if (!TM_nextSeason(c)) {
            go(SCR_MATCHSEL);
            return;
        }
        FETM_resetAnnouncements();
        // Marked after the reset, so that the mark outlasts it.
        announced[NEW_SEASON] = 1;
        TM_storeFrontEndState(c);
    }
    const int n = TM_getCurrentComp(c);
    FETM_setSelectedComp(n);
    if (season)
        FETM_setCompTitle(n);
    seasonScreen(n, compFinished(n));
    TM_storeFrontEndState(c);
}

int FETM_simulateUserFixture(FEScreen *screen, int boxId)
{
    ZDTM_CUP *c = cup();
    if (!c || compFinished(FETM_getSelectedComp()) || finished() || stageStop())
        return 0;
    uint16_t teams[2] = {0, 0};
    TM_getCurrentFixture(c, &teams[0], &teams[1]);
    bool out[2] = {false, false};
    TeamInfo info[2] = {};
    for (int s = 0; s < 2; s++) {
        TeamSheet sheet{};
        // Six starters bar a side, seven do not. A side with team number 0, or whose sheet cannot
        // be read, counts as able to play.
        if (teams[s] && TEAMSHEET_get(&sheet, teams[s], 0))
            out[s] = sheet.starters < MIN_STARTERS;
        if (out[s])
            DB_getTeam(&info[s], teams[s], 0);
    }
    if (!out[0] && !out[1])
        return 0;
    char16_t text[256];
    if (out[0] && out[1]) {
        const WSTR_Arg args[2] = {WSTR_txt(info[0].name), WSTR_txt(info[1].name)};
        WSTR_format(text, 256, TEXT_get(TXT_NEITHER_PLAYS), args, 2);
    } else {
        const WSTR_Arg arg = WSTR_txt(info[out[0] ? 0 : 1].name);
        WSTR_format(text, 256, TEXT_get(TXT_CANNOT_PLAY), &arg, 1);
    }
    MSGBOX_openText(screen, text, 0, 0, boxId, SCR_MESSAGE, 0);
    // The fixture is settled before the step, which would otherwise start from a user match still
    // to be played. The box text is already built from the old fixture's teams.
    TM_finishUserFixture(c);
    FETM_advance();
    return 1;
}

int FETM_getUserFixtureGroup()
{
    ZDTM_CUP *c = cup();
    if (!c)
        return 0;
    if (TM_getCupType(c) == 12)
        return TM_getUserGroup12(c);
    const int n = FETM_getSelectedComp();
    ZDTM_COMP *comp = TM_getComp(c, n);
    if (!comp)
        return 0;
    // In a completed stage played fixtures count too, so the answer is the group of the earliest
    // fixture found; in a running stage it is the earliest one still to be played.
    const bool all = comp->stage.stageComplete != 0;
    const ZDTM_SCHEDULE *best = nullptr;
    uint32_t bestKey = 0;
    for (int i = 0; i < comp->fixtureTotal && i < TM_FIXTURES; i++) {
        const ZDTM_SCHEDULE *f = &comp->fixtures[i];
        if (!TM_compHasTeam(c, 0, f->home) && !TM_compHasTeam(c, 0, f->away))
            continue;
        if (!all && TM_fixturePlayed(f))
            continue;
        const uint32_t key = TM_fixtureDateKey(f);
        // The strict comparison keeps the first of equal dates: keys 30, 20, 20 choose the second
        // fixture. If none qualifies, the answer is 0.
        if (!best || key < bestKey) {
            best = f;
            bestKey = key;
        }
    }
    return best ? TM_fixtureGroup(best) : 0;
}
