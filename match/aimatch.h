// Match and period set-up, the match clock and controller assignment.
//
// AI_init and AI_purge bracket the match half; AI_startMatch runs at every
// match start (and restart); AI_startPeriod starts the period at the next
// index of the period table before each run of the match frame loop. The
// period table says how many periods a match has and how long they are; a
// shoot-out period stays current for every further start. AI_setPlayState is
// the one way to change the play state.
#pragma once

#include <cstddef>
#include <cstdint>

// Period kinds (PeriodDef kind, MatchClock periodKind).
enum {
    PERIOD_FIRST_HALF = 0,
    PERIOD_SECOND_HALF = 1,
    PERIOD_EXTRA_TIME = 2,
    PERIOD_SHOOTOUT = 3,
    PERIOD_SPECIAL = 4,
};

constexpr int AI_PERIODS = 7;

// Types of AI_setupPeriods.
enum { PERIODS_MATCH = 0, PERIODS_PRACTICE = 4 };

// AI start-up at match enter: tuning, the command stream, the pitch, the
// officials, the players' actors and the maps. The motion archive is a bank
// of motionBytes bytes held by the caller until AI_purge; the actor option
// is the heap the actors' records come from. Without a bank the actors
// stand in their default pose. The formation data ("formdata.kpr",
// formationBytes long) is likewise held by the caller.
void AI_init(const void *motionArchive, const void *formationData, int actorOption, size_t motionBytes = 0,
             size_t formationBytes = 0);
// The actors' gameplay callbacks (AI start-up; tools that run the match
// step without it): the idle style, the animated ball, the simulation's
// clock, the ball-control link and the kick at the close of a ball window.
void AI_setActorCallbacks();
// AI shut-down at match leave.
void AI_purge();
// Reset for a new match or a restart of it; fills the period table. 0, with
// a message, when the match cannot be played: the formation data is missing
// or short, or the players' figures could not be made.
int AI_startMatch();
// Fills the period table: PERIODS_MATCH from the half length and the
// context flags, PERIODS_PRACTICE one long period at the next index.
void AI_setupPeriods(int type);
// Starts the period at the next index.
void AI_startPeriod();
// The play-state side of a period start.
void AI_resetPeriodState();
// The index of the next period to start; the rules move it where the match
// needs no more periods or jumps to extra time or penalties.
int AI_getNextPeriod();
void AI_setNextPeriod(int index);
// Changes the play state for a team's restart (team 2 and above: team 0).
void AI_setPlayState(int state, int team);
// Links controller slot 0..19 to the nearest free player of team 0 or 1, or,
// with any other team, only unlinks it. The two words are ignored.
void AI_assignController(int slot, int team, int word1, int word2);
// Both teams' squad records anew (stamina too with the flag) and AI levels.
void AI_resetSquadRecords(int resetStamina);
// Player actions and most rules stop (and the flow moves on) or go on.
void AI_suspendActions();
void AI_resumeActions();
// The running clock as a time in seconds of a 90-minute match and the added
// seconds beyond the period's nominal end; either may be null. Before the
// first period the time is 0 and added is left as it is.
void AI_getMatchClock(uint32_t *time, uint32_t *added);
// A player remembered for the current ball flight: null (-1) once the ball
// is kicked again.
void AI_setDuelMark(int player);
int AI_getDuelMark();
const void *AI_getFormationData();
// The change hook of the key "FATFUNC": stores the text and re-reads
// "STAMINA_DROP".
int AI_onFatigueKeyChange(const char *name, const char *text);
