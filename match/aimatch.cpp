/*
 * Sets a match up, starts its periods one after another and turns the running clock into displayed
 * match time. AI_init loads the tuning and builds the subsystems once. AI_startMatch then clears
 * what the last match left and fills the period table, and each AI_startPeriod copies the entry at
 * nextPeriod into AI_clock and moves the index on. The functions share AI_state, AI_clock,
 * AI_teams and MATCHSETUP_sides, so AI_init has to come before the others. Play-state changes and
 * controller links work on that same state while a period runs, and AI_purge takes the subsystems
 * down again.
 */
#include "match/aimatch.h"

#include "cmn/config.h"
#include "cmn/print.h"
#include "commentary/aiaud.h"
#include "data/matchsetup.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/aicmd.h"
#include "match/aimap.h"
#include "match/ball.h"
#include "match/player/cputrap.h"
#include "match/player/ballrace.h"
#include "match/rules/choreo.h"
#include "match/contact.h"
#include "match/player/control.h"
#include "match/rules/cutscene.h"
#include "match/player/deke.h"
#include "match/rules/formation.h"
#include "match/player/keeper.h"
#include "match/player/kick.h"
#include "match/player/kickdisp.h"
#include "match/player/kickreq.h"
#include "match/rules/linesman.h"
#include "match/motion.h"
#include "match/rules/narr.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/player/restarts.h"
#include "match/records.h"
#include "match/rules/referee.h"
#include "match/rules/restart.h"
#include "match/rng.h"
#include "match/rules/rules.h"
#include "match/player/setpiece.h"
#include "match/rules/setplay.h"
#include "match/spacectl.h"
#include "match/player/stamina.h"
#include "match/stats.h"
#include "match/player/tackle.h"
#include "match/rules/team.h"
#include "match/player/wallpass.h"
#include "shell/event.h"
#include "shell/options.h"

#include <cstddef>
#include <cstring>

namespace {

// MatchState flags of the period flow.
constexpr uint32_t STATEFLAG_PERIOD_BITS = (1u << 0) | (1u << 2) | (1u << 4) | (1u << 5) | (1u << 6);
constexpr uint32_t STATEFLAG_START_BITS = (1u << 7) | (1u << 9) | (1u << 10);
// Bit 10 is also in the period start mask, so it is cleared both at the match start and at each
// period start.
constexpr uint32_t STATEFLAG_MATCH_BITS = MATCHFLAG_FROZEN | (1u << 10);
// Clock flags cleared at the match start and at a period start.
constexpr uint32_t CLOCKFLAG_MATCH_BITS = 0x7F;
constexpr uint32_t CLOCKFLAG_PERIOD_BITS = CLOCKFLAG_ADDED_ANNOUNCED | CLOCKFLAG_PLAY_ENDED | CLOCKFLAG_PERIOD_OVER | (1u << 6);

constexpr int MODE_CLASS_PRACTICE = 1;
constexpr int MODE_CLASS_PENALTIES = 3;
// Put in specialCountdown when the option is off, in place of a drawn start value between the tens
// and twenties.
constexpr int SPECIAL_COUNTDOWN_NONE = 9999;
constexpr int QUICK_GAME_SECONDS = 10;
constexpr int PRACTICE_PERIOD_SECONDS = 3000;
constexpr int NO_KEY = 255;
// Extra time with a golden goal: a third of the ordinary extra time.
constexpr double SHORT_EXTRA_TIME = 6.666666666666667;

// Index into AI_clock.periods of the entry the next AI_startPeriod takes. It runs ahead of
// AI_clock.periodIndex while a period is played, except on a shoot-out or the last entry, where
// both stay equal.
int nextPeriod;
// Whether the start-up linked every player to his team and figure.
int teamsLinked = 1;

int modeClass()
{
    return OPTIONS_getModeClass(OPTIONS_getCurrent());
}

bool validTeam(int team)
{
    return team == 0 || team == 1;
}

bool validPlayer(int player)
{
    return player >= 0 && player < AI_PLAYERS;
}

// A value of 0 counts as not set and gives 3.0, so a drop of zero cannot be configured. The
// players' rates are initialised again after the store, so that a changed key reaches them.
void readStaminaDrop()
{
    float drop = CONFIG_getfloat("STAMINA_DROP");
    AI_clock.staminaDrop = drop == 0.0f ? 3.0f : drop;
    for (int p = 0; p < AI_PLAYERS; p++)
        STAMINA_initDropRate(p);
}

// The order matters: the pitch count is limited first, then the squad is raised to at least that
// count, then the squad is capped. A side with -2 on the pitch and a squad of -5 ends as 0 and 0.
void clampSide(MatchTeam &side)
{
    if (side.onPitch > MATCHTEAM_MAX_ON_PITCH)
        side.onPitch = MATCHTEAM_MAX_ON_PITCH;
    if (side.onPitch < 0)
        side.onPitch = 0;
    if (side.squadCount < side.onPitch)
        side.squadCount = side.onPitch;
    if (side.squadCount > MATCHTEAM_MAX_SQUAD)
        side.squadCount = MATCHTEAM_MAX_SQUAD;
}

// Derives the flag from the controller count and does not track it by itself, so it has to be
// called after each change of humanControllers.
void updateCpuOnly(int team)
{
    MATCHSETUP_sides[team].cpuOnly = AI_teams[team].humanControllers > 0 ? 0 : 1;
}

// Practice keeps its set-up between periods unless it is a shoot-out.
bool practiceKeepsPlacement()
{
    return modeClass() == MODE_CLASS_PRACTICE && AI_clock.periodKind != PERIOD_SHOOTOUT;
}

} // namespace

// The order of the steps counts: the ini files are parsed before the code that reads their keys,
// and the memsets come before the fields that need a value other than 0. Both data blocks are kept
// as plain pointers, so the caller must hold them until AI_purge.
void AI_init(const void *motionArchive, const void *formationData, int actorOption, size_t motionBytes,
             size_t formationBytes)
{
    AI_clock.staminaDrop = 0.0f;
    CONFIG_parsefile("ai.ini", nullptr);
    CONFIG_parsefile("aiprop.ini", nullptr);
    CONFIG_parsefile("aidiff.ini", nullptr);

    AICMD_open();
    AI_readDifficultyTable();

    // The hook is registered after the ini files are parsed; the direct call that follows does the
    // first read of the drop.
    CONFIG_setfunction("FATFUNC", AI_onFatigueKeyChange);
    readStaminaDrop();

    AI_clock.motionArchive = motionArchive;
    AI_clock.formationData = formationData;

    clampSide(MATCHSETUP_sides[0]);
    clampSide(MATCHSETUP_sides[1]);

    PITCH_clear();
    PITCH_initFromConfig();

    std::memset(AI_teams, 0, sizeof AI_teams);
    STAMINA_buildTable();
    std::memset(&AI_state, 0, sizeof AI_state);
    // The clock's running fields; the data references, the period table
    // and the stamina drop stay.
    std::memset(&AI_clock, 0, offsetof(MatchClock, motionArchive));
    // The memset left 0 here, which is a valid slot or player index, so "nobody" has to be written
    // explicitly.
    AI_state.kickerSlot = AI_NONE;
    AI_state.restartFocus = AI_NONE;
    AI_state.duelMarkPlayer = AI_NONE;
    AI_state.passReceiver = AI_NONE;

    REFEREE_init();
    LINESMAN_init();
    // A failure is only remembered here. Start-up goes on, and AI_startMatch refuses to start the
    // match.
    teamsLinked = TEAM_init();
    CUTSCENE_init();

    CONFIG_parsefile("aimain.ini", nullptr);
    BALL_loadConstants();

    AI_initScheduler();
    FORMATION_setData(formationData, formationBytes);
    FORMATION_init();
    // The animation table starts on the motion bank; without one (tools that
    // run the rules alone) the actors keep their default pose.
    if (motionArchive && motionBytes > 0) {
        // An unusable archive gives an alert but does not stop the start-up.
        if (!ACTOR_init(const_cast<void *>(motionArchive), motionBytes, actorOption))
            PRINT_print(PRINT_ALERT, "AI_init: the motion archive cannot be used\n");
    } else {
        ACTOR_initConstants();
    }
    AI_setActorCallbacks();
    CONTROL_init();
    KEEPER_init();
    PLAYER_buildDekeBallCoords();
    TACKLE_initAnimIds();
    PLAYER_checkKickAnims();
    CHOREO_init();

    // No controller is linked yet, so both sides begin as computer-only; AI_startMatch and
    // AI_assignController derive the flag again from the counts.
    MATCHSETUP_sides[0].cpuOnly = 1;
    MATCHSETUP_sides[1].cpuOnly = 1;
    KEEPER_initAnimDefaults();
    AIMAP_init();
    AIMAP_loadScenarios();
    // AIMAP_loadRuns appends its points to the shared pool, so the pool is emptied first;
    // otherwise a second AI_init would add to the points of the first.
    AIMAP_resetRunPoints();
    AIMAP_loadRuns(AIMAP_runs, &AIMAP_runCount, "data\\cmn\\be\\default.run");

    AI_initTickRate();
}

// Running scenes are stopped before the data and actor animations go. The motion and formation
// blocks belong to the caller, so their pointers are dropped here and not freed.
void AI_purge()
{
    CUTSCENE_stop(1);
    CHOREO_stopAll();
    RULES_resetMatchFlow();
    AI_clock.motionArchive = nullptr;
    AI_clock.formationData = nullptr;
    FORMATION_setData(nullptr, 0);
    SETPLAY_reset();
    CHOREO_purge();
    ACTOR_purgeAnims();
    PLAYER_freeDekeBallCoords();
    REFEREE_purge();
    LINESMAN_purge();
    TEAM_purge();
    AIMAP_purge();
    AIMAP_freeScenarios();
    AICMD_close();
    KICK_clearDeferred();
    KICK_resetDispatcher();
}

// Both conditions are tested before returning, so one failed start can report both problems. A
// refused start changes no match state, since the resets come after the test.
int AI_startMatch()
{
    int ok = 1;
    if (!teamsLinked) {
        PRINT_print(PRINT_ALERT, "AI_startMatch: the players' figures could not be made; the match cannot start\n");
        ok = 0;
    }
    if (!FORMATION_hasData()) {
        PRINT_print(PRINT_ALERT, "AI_startMatch: the formation data \"%s\" is missing or short (%u of %d bytes)\n",
                    FORMATION_FILE, (unsigned)FORMATION_dataBytes(), FORMATION_DATA_BYTES);
        ok = 0;
    }
    if (!ok)
        return 0;
    AI_state.networkWord = 0;
    AI_resetSpaceRotation();
    CUTSCENE_stop(1);
    CHOREO_stopAll();
    RULES_resetMatchFlow();

    // Only the penalties mode posts the match start event here, along with a camera on the spot
    // instead of the ball.
    if (modeClass() == MODE_CLASS_PENALTIES) {
        AI_state.cameraFocus = CAMERA_FOCUS_SPOT;
        EVENT_post(EVENT_MATCH_START);
    } else {
        AI_state.cameraFocus = CAMERA_FOCUS_BALL;
    }

    AI_state.flags &= ~STATEFLAG_MATCH_BITS;
    AI_clock.clockFlags &= ~CLOCKFLAG_MATCH_BITS;
    // Makes the first AI_startPeriod take entry 0. With periodLength and periodSeconds both 0,
    // that first start also adds nothing to matchSeconds, and AI_getMatchClock reports 0 until
    // then.
    nextPeriod = 0;
    AI_clock.matchSeconds = 0;
    AI_clock.periodSeconds = 0;
    AI_clock.addedSeconds = 0;
    AI_clock.tickInSecond = 0;
    AI_clock.periodLength = 0;
    AI_clock.periodIndex = 0;
    AI_clock.periodKind = PERIOD_FIRST_HALF;
    AI_clock.frameCount = 0;
    // A touch block counts in frames of the last match: it ends with it.
    AI_clock.noTouchUntil = 0;
    AI_state.celebrationSkip[0] = 0;
    AI_state.celebrationSkip[1] = 0;
    AI_state.raceNotBefore = 0;
    AI_state.kickerSlot = AI_NONE;
    // Nothing of the last match acts in this one: no handler, script hook or
    // parked kick.
    PLAYER_resetActions();
    KICK_clearDeferred();
    KICK_resetDispatcher();

    MOTION_resetStates();
    STATS_reset();
    TEAM_startMatch(0, MATCHSETUP_sides[0].onPitch);
    TEAM_startMatch(1, MATCHSETUP_sides[1].onPitch);
    FORMATION_setPitchScale();
    updateCpuOnly(0);
    updateCpuOnly(1);

    REFEREE_startMatch();
    LINESMAN_startMatch();
    BALL_init();
    KEEPER_init();
    KEEPER_startMatch();
    CONTACT_resetPairCache();
    AI_initSquadRecords(0, 1);
    AI_initSquadRecords(1, 1);
    TEAM_setAiLevels(0);
    TEAM_setAiLevels(1);

    NARR_reset();
    RESTART_reset();
    SETPIECE_reset();
    SETPIECE_resetAim();
    TEAM_resetFrame();
    AIAUD_resetBreakaway();
    WALLPASS_reset();
    BALLRACE_reset();

    // Fills the table for the coming AI_startPeriod calls; no period is started here. It also
    // draws one random number.
    AI_setupPeriods(PERIODS_MATCH);
    return 1;
}

// Lengths are in seconds, from the half length h in minutes. For h = 5 the halves last 300 each.
// Without a needed winner the extra periods last 100 each and entries 4 and 5 have length 0; with
// one they last 33 and 66, the fractions being cut off.
void AI_setupPeriods(int type)
{
    PeriodDef *p = AI_clock.periods;
    const GameOptions *options = OPTIONS_getCurrent();
    if (type == PERIODS_MATCH) {
        int32_t h = OPTIONS_getHalfMinutes(options);
        if (h < 1)
            h = 1; // a record from elsewhere: every period needs a length
        bool winner = OPTIONS_getNeedsWinner(options) != 0;
        bool leg = OPTIONS_getLegFlag(options) != 0;
        // A random 0 or 1. Entries 0, 2 and 4 carry it and entries 1, 3 and 5 its opposite, so the
        // value flips from each period to the next up to entry 5.
        int32_t r = (int32_t)((RNG_next() & 1) ^ 1);
        int32_t extra = winner ? (int32_t)(h * SHORT_EXTRA_TIME) : 20 * h;
        int32_t final = winner ? (int32_t)(h * SHORT_EXTRA_TIME * 2) : 0;
        // With the leg flag entries 4 and 5 are two more extra periods and the shoot-out waits at
        // entry 6. Without it entry 4 is already the shoot-out, and AI_startPeriod does not move
        // past it.
        int32_t finalKind = leg ? PERIOD_EXTRA_TIME : PERIOD_SHOOTOUT;
        p[0] = {PERIOD_FIRST_HALF, 60 * h, 1, r};
        p[1] = {PERIOD_SECOND_HALF, 60 * h, 0, r ^ 1};
        p[2] = {PERIOD_EXTRA_TIME, extra, 1, r};
        p[3] = {PERIOD_EXTRA_TIME, extra, 0, r ^ 1};
        p[4] = {finalKind, final, 1, r};
        p[5] = {finalKind, final, 0, r ^ 1};
        p[6] = {PERIOD_SHOOTOUT, 0, 0, 1};
    } else if (type == PERIODS_PRACTICE) {
        if (nextPeriod >= 0 && nextPeriod < AI_PERIODS)
            p[nextPeriod] = {PERIOD_FIRST_HALF, PRACTICE_PERIOD_SECONDS, 0, 0};
    }
    // Applied last, so it overrides the two half lengths for either type; extra periods keep
    // theirs.
    if (CONFIG_getint("SUPER_SOAK_QUICK_GAME")) {
        p[0].length = QUICK_GAME_SECONDS;
        p[1].length = QUICK_GAME_SECONDS;
    }
}

// Closes the account of the old period, loads the new entry into the clock, then starts teams,
// ball and officials from it. The clock begins stopped and held, so time does not run merely
// because this was called.
void AI_startPeriod()
{
    // The last entry is a shoot-out that stays current; an index beyond the
    // table (the rules asked for more periods than there are) keeps it.
    if (nextPeriod < 0)
        nextPeriod = 0;
    if (nextPeriod >= AI_PERIODS)
        nextPeriod = AI_PERIODS - 1;
    const PeriodDef e = AI_clock.periods[nextPeriod];
    // Called while periodKind still holds the kind of the period that ended, and that is the kind
    // its practice test reads.
    AI_resetPeriodState();

    // Adds the part of the old period that was not played: 280 seconds run of 300 add 20. It must
    // come before periodLength and periodSeconds are overwritten below.
    AI_clock.matchSeconds += AI_clock.periodLength - AI_clock.periodSeconds;
    AI_clock.periodKind = e.kind;
    // The clock field is unsigned, so a negative length becomes 0 instead of a huge number.
    AI_clock.periodLength = e.length < 0 ? 0u : (uint32_t)e.length;
    AI_clock.periodIndex = (uint32_t)nextPeriod;

    AI_state.flags &= ~STATEFLAG_START_BITS;
    AI_clock.clockFlags &= ~CLOCKFLAG_PERIOD_BITS;
    AI_clock.clockFlags |= CLOCKFLAG_STOPPED | CLOCKFLAG_HELD;

    SETPIECE_clearTaker();
    AI_clock.periodSeconds = 0;
    AI_clock.tickInSecond = 0;
    AI_clock.addedSeconds = 0;
    AI_clock.tickFraction = 0;
    AI_clock.ticksThisFrame = 0;
    AI_clock.clockTickFraction = 0;
    AI_clock.clockTicksThisFrame = 0;
    AI_clock.stoppageTicks = 0;
    AI_clock.stoppageGraceTicks = 0;
    AI_clock.restartCountdown = 0;

    // The random draw happens only with the option set, so the option also changes how many
    // numbers are taken from the generator.
    AI_clock.specialCountdown = OPTIONS_getSpecialFlag4(OPTIONS_getCurrent()) ? 10 + RNG_range(0, 15)
                                                                              : SPECIAL_COUNTDOWN_NONE;

    AI_state.periodTeam0Side = e.team0Side;
    int side0 = e.team0Side & 1;
    int side1 = side0 ^ 1;
    // AI_resetPeriodState may have set a kick-off, so the shoot-out states replace it before the
    // teams are started with playState. Both teams also get the same side, where other periods
    // give them opposite ones.
    if (e.kind == PERIOD_SHOOTOUT) {
        AI_state.playState = PLAYSTATE_SHOOTOUT_KICK;
        AI_state.pendingRestart = PLAYSTATE_SHOOTOUT_KICK;
        side1 = side0;
    }
    TEAM_startPeriod(0, side0, AI_state.playState);
    TEAM_startPeriod(1, side1, AI_state.playState);

    FORMATION_update();
    TEAM_setAiLevels(0);
    TEAM_setAiLevels(1);
    KEEPER_init();
    BALL_resetForPeriod();
    REFEREE_startPeriod(e.kind);
    LINESMAN_startPeriod();

    const uint8_t info[24] = {};
    EVENT_post(EVENT_PERIOD_INFO, info);
    EVENT_post(EVENT_PERIOD_START, e);

    // A shoot-out leaves the index alone, so the next call starts the same entry again; otherwise
    // it advances up to the last entry, 6.
    if (e.kind != PERIOD_SHOOTOUT && nextPeriod < AI_PERIODS - 1)
        nextPeriod++;
}

// When practice keeps its placement, the play state, the pending restart and the ball's position
// are left as they are; the remaining fields are reset in either case.
void AI_resetPeriodState()
{
    bool keep = practiceKeepsPlacement();
    if (!keep) {
        AI_state.playState = PLAYSTATE_KICK_OFF;
        AI_state.pendingRestart = PLAYSTATE_KICK_OFF;
    }
    AI_state.flags &= ~STATEFLAG_PERIOD_BITS;
    AI_state.teamOrderFlag = 0;
    AI_state.mentalityTeam = 0;
    AI_state.possessionTicks = 0;
    AI_state.slowHolderTicks = 0;
    AI_state.passReceiver = AI_NONE;
    AI_state.restartTaker = AI_NONE;
    AI_state.restartTakerMode = 0;
    AI_state.restartCursorActive = 0;
    AI_state.restartRequest = 0;
    AI_state.restartInputOpen = 0;
    AI_state.cameraFocus = CAMERA_FOCUS_BALL;
    // The restart cursor takes the ball's x and z at this moment and lies on the ground, whatever
    // the ball's height.
    int32_t x = 0, y = 0, z = 0;
    BALL_getPosition(&x, &y, &z);
    AI_state.restartCursor[0] = x;
    AI_state.restartCursor[1] = 0;
    AI_state.restartCursor[2] = z;
    if (!keep)
        BALL_place(&PITCH_geometry.centreSpot, 0);
    STAMINA_resetCounters();
    AI_clearIndicators();
}

int AI_getNextPeriod()
{
    return nextPeriod;
}

// Clamps to the table: -1 gives 0 and 7 gives 6.
void AI_setNextPeriod(int index)
{
    nextPeriod = index < 0 ? 0 : index >= AI_PERIODS ? AI_PERIODS - 1 : index;
}

// Records the old state, the team, its side and the frame of the change, then settles possession
// and hands out the roles for the new state. The old state must be saved before the new one is
// stored, because the possession step below compares against it.
void AI_setPlayState(int state, int team)
{
    AI_state.prevPlayState = AI_state.playState;
    AI_state.playState = state;
    // A team other than 0 or 1 becomes 0 before it is used as an index on the next line.
    AI_state.restartTeam = validTeam(team) ? team : 0;
    AI_state.restartSide = AI_teams[AI_state.restartTeam].side;
    AI_state.playStateTick = AI_clock.frameCount;

    if (state == PLAYSTATE_IN_PLAY) {
        SETPIECE_clearTaker();
        TEAM_clearPlayerFlag7(0, 0);
        TEAM_clearPlayerFlag7(1, 0);
        AI_state.flags &= ~MATCHFLAG_PLAY_RESUMED;
    } else {
        int holder = BALL_getHolder();
        // Applies only when play has just stopped, not between two stopped states. A holder who is
        // also the ball's carrier keeps it; another holder loses possession.
        if (AI_state.prevPlayState == PLAYSTATE_IN_PLAY && validPlayer(holder) && BALL_getCarrier() != holder)
            BALL_losePossession(holder);
        if (state == PLAYSTATE_THROW_IN)
            AI_state.passReceiver = AI_NONE;
    }

    for (int t = 0; t < 2; t++) {
        if (AI_teams[t].playerCount <= 0)
            continue;
        TEAM_assignPhaseRoles(t, state);
        // The same two calls run in opposite order for the two teams, so merging the branches
        // would change the sequence for one of them.
        if (t == 0) {
            TEAM_clearSetPieceRoles(t);
            TEAM_assignSetPieceControllers(t);
        } else {
            TEAM_assignSetPieceControllers(t);
            TEAM_clearSetPieceRoles(t);
        }
        if (state != PLAYSTATE_IN_PLAY)
            TEAM_clearOffsideMarks(t);
        CPUAI_cancelOffsideTrap(t);
    }

    if (modeClass() == MODE_CLASS_PRACTICE)
        RULES_checkPracticeWarp();
}

// Unlinks the slot first and links it second, so the slot's old player is already released when a
// free player is looked for. The count in humanControllers, the player's controller and the slot's
// player are changed together and have to agree.
void AI_assignController(int slot, int team, int, int)
{
    if (slot < 0 || slot >= CONTROL_SLOTS)
        return;
    // A slot that changes hands can no longer be the kicker's slot.
    if (AI_state.kickerSlot == slot)
        AI_state.kickerSlot = AI_NONE;
    int old = CONTROL_getSlotPlayer(slot);
    if (validPlayer(old)) {
        int t = AI_players[old].team;
        // The count is tested before the decrement so that it cannot drop below 0.
        if (validTeam(t) && AI_teams[t].humanControllers > 0)
            AI_teams[t].humanControllers--;
        AI_players[old].controller = AI_NONE;
        CONTROL_setSlotPlayer(slot, AI_NONE);
        if (validTeam(t))
            updateCpuOnly(t);
    }
    if (validTeam(team)) {
        int32_t x = 0, y = 0, z = 0;
        BALL_getPosition(&x, &y, &z);
        WorldPos ball{x, y, z};
        int player = TEAM_findNearestFree(&ball, team, NO_KEY, 1);
        // When no player is found the slot stays unlinked and the count is unchanged.
        if (validPlayer(player)) {
            AI_teams[team].humanControllers++;
            AI_players[player].controller = slot;
            CONTROL_setSlotPlayer(slot, player);
        }
        updateCpuOnly(team);
    }
    // Done for an unlink too, so the slot's old button and pad input is not carried over into its
    // next use.
    AI_state.flags |= MATCHFLAG_CONTROLLERS_CHANGED;
    CONTROL_setContext(slot, 0);
    CONTROL_initButtons(slot);
    CONTROL_clearPadBuffers(slot);
}

void AI_resetSquadRecords(int resetStamina)
{
    AI_initSquadRecords(0, resetStamina);
    AI_initSquadRecords(1, resetStamina);
    TEAM_setAiLevels(0);
    TEAM_setAiLevels(1);
}

void AI_suspendActions()
{
    AI_state.flags |= MATCHFLAG_ACTIONS_SUSPENDED;
    EVENT_post(EVENT_FLOW_NEXT);
}

void AI_resumeActions()
{
    AI_state.flags &= ~MATCHFLAG_ACTIONS_SUSPENDED;
}

// Scales the time played to a 45-minute half, or to the nominal length of an extra period, then
// splits off what lies beyond the nominal end. All divisions are in whole numbers, so fractions of
// a displayed second are dropped.
void AI_getMatchClock(uint32_t *time, uint32_t *added)
{
    const uint32_t length = AI_clock.periodLength;
    // Also keeps the divisions below from dividing by zero, for instance in a shoot-out entry of
    // length 0.
    if (length == 0) {
        if (time)
            *time = 0;
        return;
    }
    // Elapsed time in sixtieths of a second. The 60 also turns the 45 minutes into seconds: at 150
    // of 300 seconds, 9000 * 45 / 300 gives 1350, which is 22:30 on the display.
    const uint32_t elapsed = 60 * AI_clock.periodSeconds + AI_clock.tickInSecond;
    const uint32_t index = AI_clock.periodIndex;
    const bool winner = OPTIONS_getNeedsWinner(OPTIONS_getCurrent()) != 0;
    uint32_t t;
    if (AI_clock.periodKind != PERIOD_EXTRA_TIME) {
        t = elapsed * 45 / length;
        if (AI_clock.periodKind == PERIOD_SECOND_HALF)
            t += 2700;
    } else {
        // Nominal minutes of the extra period: 15 as a rule, and 5 for the first pair or 10 for
        // the second when a winner is needed. A full period thus gives 900, 300 or 600 seconds.
        uint32_t scale = winner ? (index < 4 ? 5 : 10) : 15;
        t = elapsed * scale / length;
    }
    // Per index: where the period starts on the display (the second half's
    // t already counts from 2700) and its nominal length there; periods 4
    // and 5 have one only when the match needs a winner, later ones none.
    uint32_t base = 0, span = 0;
    bool capped = true;
    switch (index) {
    case 0: base = 0; span = 2700; break;
    case 1: base = 0; span = 5400; break;
    case 2: base = 5400; span = winner ? 300 : 900; break;
    case 3: base = winner ? 5700 : 6300; span = winner ? 300 : 900; break;
    case 4: base = 6000; span = 600; capped = winner; break;
    case 5: base = 6600; span = 600; capped = winner; break;
    default: capped = false; break;
    }
    uint32_t over = 0;
    // In a 300-second second half, 310 seconds played give t = 2790 + 2700 = 5490, so the time
    // stays at 5400 and added is 90. Without a cap t is returned with no base and added is 0.
    if (capped) {
        if (t >= span) {
            over = t - span;
            t = base + span;
        } else {
            t += base;
        }
    }
    if (time)
        *time = t;
    if (added)
        *added = over;
}

// Stores the current kick count beside the player. AI_getDuelMark compares the counts, so the mark
// lapses with the next kick without having to be cleared.
void AI_setDuelMark(int player)
{
    AI_state.duelMarkPlayer = player;
    AI_state.duelMarkKick = BALL_getKickCount();
}

int AI_getDuelMark()
{
    return AI_state.duelMarkKick == BALL_getKickCount() ? AI_state.duelMarkPlayer : AI_NONE;
}

const void *AI_getFormationData()
{
    return AI_clock.formationData;
}

// The text is stored before the drop is read again. With a null name or text only the re-read
// takes place.
int AI_onFatigueKeyChange(const char *name, const char *text)
{
    if (name && text)
        CONFIG_settext(name, text);
    readStaminaDrop();
    return 0;
}

void AI_setActorCallbacks()
{
    // The player whose frame runs (MatchState animBallPlayer) is the one the
    // callbacks act on: his idle style, the ball his animation carries, and
    // the kick launched when his animation's ball window closes.
    ACTOR_setCallbacks(
        PLAYER_idleStyle,
        [](const Fixed point[3]) {
            // The repacked point is a local, so its address is valid only during this call.
            FixVec3 p{point[0], point[1], point[2]};
            BALL_followAnimation(&p);
        },
        AI_getTickFraction, AI_getTicksThisFrame, KICK_isAnimBallActor, [] { return (int)AI_getFrameCount(); },
        KICK_onContactFrame);
}
