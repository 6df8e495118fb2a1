// Whole matches without a window or sound (see matchrun.h).
#include "shell/matchrun.h"

#include "cmn/config.h"
#include "data/matchsetup.h"
#include "data/text.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/player/playeract.h"
#include "match/player/stamina.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/stats.h"
#include "match/statehash.h"
#include "pc/timer.h"
#include "shell/frameloop.h"
#include "shell/game.h"
#include "shell/options.h"
#include "shell/pads.h"
#include "shell/session.h"
#include "shell/stepclock.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {

MatchRunSetup setup;
// Every match starts from the same set-up: the sides as built from the
// database and the settings (a match changes its sides' team sheets, as the
// game keeps them for the next match).
MatchTeam setupSides[2];
GameOptions setupOptions;

MatchRunFigures *current;
MatchRunHooks hooks;
uint64_t stepLimit;
// The period seen after the last step, and the added time of that period so
// far.
uint32_t lastPeriod, periodAdded;
// The timer's ticks when the match began: the scripted pads count from
// there, so a match plays the same whatever the process played before it.
uint32_t matchStartTicks;

// The goalkeepers' decisions: a save planned (a catch, a dive, a save by
// reach or a parry) and a rush, each counted once for a ball flight.
struct KeeperCount {
    int plans, rushes;
    uint32_t planFlight, rushFlight;
    bool planned, rushed;
};
KeeperCount keeperCounts[2];

// Restarts taken, by the taker's action, for each team.
int restartsTaken[2][ACTION_COUNT];
// Tackles started and the slides among them, for each team.
int tacklesStarted[2], slidesStarted[2];

void onStep()
{
    MatchRunFigures &m = *current;
    m.steps++;
    if (AI_clock.periodIndex != lastPeriod) {
        m.addedSeconds += periodAdded;
        m.periods++;
        if (AI_clock.periodKind != PERIOD_SHOOTOUT)
            m.lengthSeconds += AI_clock.periodLength;
        lastPeriod = AI_clock.periodIndex;
    }
    periodAdded = AI_clock.addedSeconds;
    for (int t = 0; t < 2; t++) {
        m.team[t].attackingSteps += (AI_teams[t].flags & TEAMBIT_ATTACKING) ? 1 : 0;
        m.team[t].markLinkSum += (uint64_t)(AI_teams[t].markCount > 0 ? AI_teams[t].markCount : 0);
    }
    if (hooks.step)
        hooks.step();
    // A match that runs far beyond its length is left: it cannot end.
    if (m.steps >= stepLimit && !SESSION_isLeaving())
        SESSION_setExitCode(SESSION_EXIT_ABANDON);
}

void onAction(int player, int from, int to, int32_t, int32_t)
{
    if (player < 0 || player >= AI_PLAYERS)
        return;
    KeeperCount &k = keeperCounts[AI_players[player].team & 1];
    if (to == ACTION_KICK && from >= ACTION_KICKOFF_TAKER && from <= ACTION_SHOOTOUT_TAKER)
        restartsTaken[AI_players[player].team & 1][from]++;
    if (to == ACTION_TACKLE)
        tacklesStarted[AI_players[player].team & 1]++;
    else if (to == ACTION_SLIDE_TACKLE)
        slidesStarted[AI_players[player].team & 1]++;
    const uint32_t flight = BALL_getKickCount();
    if (to == ACTION_KEEPER_CATCH || to == ACTION_KEEPER_DIVE || to == ACTION_KEEPER_SAVE ||
        to == ACTION_KEEPER_COLLECT) {
        if (!k.planned || k.planFlight != flight)
            k.plans++;
        k.planned = true;
        k.planFlight = flight;
    } else if (to == ACTION_KEEPER_RUSH) {
        if (!k.rushed || k.rushFlight != flight)
            k.rushes++;
        k.rushed = true;
        k.rushFlight = flight;
    }
}

void readFigures(MatchRunFigures &m)
{
    uint32_t ticks[2] = {0, 0};
    for (int t = 0; t < 2; t++) {
        const TeamStats &s = STATS_match.teams[t];
        MatchRunTeam &f = m.team[t];
        f.goals = STATS_match.score[t];
        f.shots = s.shotsOnTarget + s.shotsOffTarget;
        f.onTarget = s.shotsOnTarget;
        f.saves = s.saves;
        f.corners = s.corners;
        f.fouls = s.fouls;
        f.offsides = s.offsides;
        f.passes = s.passes;
        f.passesCompleted = s.passesCompleted;
        f.keeperPlans = keeperCounts[t].plans;
        f.keeperRushes = keeperCounts[t].rushes;
        f.tackles = tacklesStarted[t];
        f.slides = slidesStarted[t];
        f.injuries = AI_teams[t].injuryCount;
        const int *r = restartsTaken[t];
        f.kickoffs = r[ACTION_KICKOFF_TAKER];
        f.throwIns = r[ACTION_THROWIN_TAKER];
        f.cornersTaken = r[ACTION_CORNER_TAKER];
        f.freeKicks = r[ACTION_FREEKICK_TAKER];
        f.goalKicks = r[ACTION_GOALKICK_TAKER];
        f.penalties = r[ACTION_PENALTY_TAKER] + r[ACTION_SHOOTOUT_TAKER];
        f.yellow = f.red = 0;
        f.rating = MATCHSETUP_stretchRating(MATCHSETUP_sides[t].team.attr[4]); // attribute 4: overall
        f.level = AI_teams[t].aiLevel;
        ticks[t] = (uint32_t)(s.attackThirdTicks + s.middleThirdTicks + s.defenceThirdTicks);
    }
    // Cards from the booking log: a dismissal is a red card, any other entry
    // a yellow one.
    for (int i = 0; i < STATS_match.bookingLogCount && i < STATS_BOOKING_LOG; i++) {
        const BookingLogEntry &b = STATS_match.bookingLog[i];
        MatchRunTeam &f = m.team[b.flags & BOOKFLAG_TEAM];
        if (b.flags & BOOKFLAG_SENT_OFF)
            f.red++;
        else
            f.yellow++;
    }
    double stamina[2] = {0.0, 0.0};
    int outfield[2] = {0, 0};
    for (int i = 0; i < AI_PLAYERS; i++) {
        const AIPlayer &p = AI_players[i];
        if (p.dbId != 0 && p.isOutfield && (p.team == 0 || p.team == 1)) {
            stamina[p.team] += STAMINA_get(i);
            outfield[p.team]++;
        }
    }
    const double total = (double)ticks[0] + ticks[1];
    for (int t = 0; t < 2; t++) {
        m.team[t].stamina = outfield[t] ? stamina[t] / outfield[t] : 0.0;
        m.team[t].possession = total > 0 ? 100.0 * ticks[t] / total : 0.0;
        m.team[t].attacking = m.steps ? 100.0 * (double)m.team[t].attackingSteps / (double)m.steps : 0.0;
        m.team[t].markLinks = m.steps ? (double)m.team[t].markLinkSum / (double)m.steps : 0.0;
    }
    // Shoot-out goals are logged without changing the score.
    int kicks[2];
    STATS_shootoutGoals(&STATS_match, kicks);
    m.shootoutGoals[0] = kicks[0];
    m.shootoutGoals[1] = kicks[1];
    m.shootout = kicks[0] + kicks[1] > 0 || AI_clock.periodKind == PERIOD_SHOOTOUT;
}

// A scripted pad: runs in the eight directions in turn, 1.5 s each, a
// pass every 2.3 s, a shot every 6.1 s, sprinting every other 3 s; never
// start. It follows its clock (the hand-driven timer's ticks since the
// match began unless the tool gives another), so it is the same in every
// run and in every match of a run.
void readScriptedPad(InputDeviceDesc *desc, DeviceState *state)
{
    static const uint16_t directions[8] = {PADS_UP,   PADS_UP | PADS_RIGHT,  PADS_RIGHT, PADS_DOWN | PADS_RIGHT,
                                           PADS_DOWN, PADS_DOWN | PADS_LEFT, PADS_LEFT,  PADS_UP | PADS_LEFT};
    const uint32_t clock = setup.scriptClock ? setup.scriptClock() : TIMER_ticks() - matchStartTicks;
    const uint32_t t = clock + setup.scriptSalt + 97u * desc->inputIndex;
    uint16_t buttons = directions[(t / 150) % 8];
    if (t % 230 < 8)
        buttons |= PADS_BUTTON0; // pass
    if (t % 610 < 8)
        buttons |= PADS_BUTTON0 << 1; // shoot
    if ((t / 300) % 2)
        buttons |= PADS_BUTTON0 << 3; // sprint
    state->buttons = buttons;
    state->stick1x = state->stick1y = state->stick2x = state->stick2y = 127;
    state->present = 1;
}

// Scripted pads: controller c is served by device c.
void addScriptedPads(int count)
{
    for (int i = 0; i < count; i++) {
        InputDeviceDesc pad{};
        pad.kind = 3;
        pad.buttonCount = 10;
        pad.axisMin = 0;
        pad.axisMax = 255;
        pad.inputIndex = (uint8_t)i;
        pad.read = readScriptedPad;
        for (int16_t &cell : pad.cells)
            cell = 0;
        PADS_addDevice(&pad);
    }
}

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

} // namespace

bool MATCHRUN_start(const MatchRunSetup &s)
{
    setup = s;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::current_path(s.game, ec);
    if (ec || !fs::is_directory("data", ec)) {
        std::fprintf(stderr, "%s: no game data in %s (run the build, or give --game)\n", s.tool, s.game.c_str());
        return false;
    }
    if (!GAME_startSimulation(s.timerRate)) {
        std::fprintf(stderr, "%s: the game's data\\cmn\\ini.big cannot be read in %s\n", s.tool, s.game.c_str());
        return false;
    }
    if (!s.controllers.empty())
        CONFIG_settext("SIDE_SELECT", s.controllers.c_str());
    if (s.scripted)
        addScriptedPads(std::max((int)s.controllers.size(), s.scriptedPads));
    return MATCHRUN_setupMatch(s.home, s.away, s.half, nullptr);
}

bool MATCHRUN_setupMatch(int home, int away, int half, const GameOptions *options)
{
    if (!GAME_setupSimulatedMatch(home, away)) {
        std::fprintf(stderr, "%s: team %d or team %d is not in the database\n", setup.tool, home, away);
        return false;
    }
    if (options)
        *OPTIONS_getCurrent() = *options;
    if (half > 0)
        OPTIONS_setHalfMinutes(OPTIONS_getCurrent(), half);
    MATCHRUN_keepSetup();
    return true;
}

void MATCHRUN_keepSetup()
{
    setupSides[0] = MATCHSETUP_sides[0];
    setupSides[1] = MATCHSETUP_sides[1];
    setupOptions = *OPTIONS_getCurrent();
}

void MATCHRUN_setScriptSalt(uint32_t salt)
{
    setup.scriptSalt = salt;
}

void MATCHRUN_play(MatchRunFigures &m, const MatchRunHooks &h)
{
    MATCHSETUP_sides[0] = setupSides[0];
    MATCHSETUP_sides[1] = setupSides[1];
    *OPTIONS_getCurrent() = setupOptions;
    current = &m;
    hooks = h;
    m.steps = 0;
    m.team[0] = m.team[1] = MatchRunTeam{};
    m.addedSeconds = 0;
    m.periods = 0;
    m.lengthSeconds = 0;
    lastPeriod = ~0u;
    periodAdded = 0;
    RNG_seed(m.seed);
    matchStartTicks = TIMER_ticks();
    std::memset(keeperCounts, 0, sizeof keeperCounts);
    std::memset(restartsTaken, 0, sizeof restartsTaken);
    std::memset(tacklesStarted, 0, sizeof tacklesStarted);
    std::memset(slidesStarted, 0, sizeof slidesStarted);
    PLAYER_setActionTracer(onAction);
    BE_enterSimulation();
    // Ten times six periods of the half's length, at the step clock's own
    // rate, and room for a long shoot-out, is more than any match can take:
    // a match still running then cannot end, and is left.
    const int stepRate = STEPCLOCK_getStepRate() > 0 ? STEPCLOCK_getStepRate() : 60;
    stepLimit = (uint64_t)10 * 6 * 60 * (uint64_t)OPTIONS_getHalfMinutes(OPTIONS_getCurrent()) * stepRate + 100000;
    if (hooks.begin)
        hooks.begin();
    BE_setStepHook(onStep);
    BE_setPassHook(hooks.pass);
    const auto start = std::chrono::steady_clock::now();
    BE_run();
    m.wallSeconds = secondsSince(start);
    BE_setPassHook(nullptr);
    BE_setStepHook(nullptr);
    m.addedSeconds += periodAdded;
    PLAYER_setActionTracer(nullptr);
    if (hooks.end)
        hooks.end();
    m.finished = (AI_clock.clockFlags & CLOCKFLAG_MATCH_OVER) != 0;
    m.realSeconds = (double)m.steps / (STEPCLOCK_getStepRate() > 0 ? STEPCLOCK_getStepRate() : 60);
    m.hash = AI_stateHash();
    readFigures(m);
    BE_leaveSimulation();
    current = nullptr;
    hooks = MatchRunHooks{};
}

const MatchRunFigures *MATCHRUN_current()
{
    return current;
}

std::string MATCHRUN_teamName(int side)
{
    return TEXT_narrow(MATCHSETUP_sides[side].team.name);
}

std::string MATCHRUN_defaultGame(const char *argv0)
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec)
        exe = std::filesystem::absolute(argv0, ec);
    return exe.parent_path().parent_path().string();
}
