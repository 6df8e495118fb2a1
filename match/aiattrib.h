// Three small services of the simulation that many modules read:
// - the on-pitch indicator queue: short-lived markers (a called run, a shot,
//   a power bar, a set-piece cursor, a team-mate's cell) that the simulation
//   posts and the match renderer shows over the pitch for a number of frames;
// - the players' attribute grades (twelve per squad player, 0..6, from the
//   database at match start), the squad match records they start with, and
//   the curves that turn a grade or a team's difficulty level into the value
//   a module needs;
// - the difficulty table: a row of tuning values per difficulty level.
#pragma once

#include "match/geom.h"
#include "match/stats.h"

#include <cstdint>

// ---- on-pitch indicators ----------------------------------------------

constexpr int AI_INDICATORS = 80;
// Read cursors: one per player slot (0..21), then the player-less one.
constexpr int AI_INDICATOR_CURSORS = 23;
// The slot of an indicator that belongs to no player.
constexpr int AI_INDICATOR_NO_PLAYER = -1;

struct PitchIndicator {
    int8_t player;   // slot (team x 11 + scene record 0..10), or -1 (255) for none
    uint8_t shown;   // the renderer took it this frame; cleared by every ageing
    int16_t frames;  // AI frames left; 0 = free
    int32_t kind;
    int32_t params[4]; // the kind's own; a float travels as its bits
};
static_assert(sizeof(PitchIndicator) == 24, "an indicator is 24 bytes");

extern PitchIndicator AI_indicators[AI_INDICATORS];

// Posts an indicator for a player (0..21) or none (-1) for that many frames.
// 1 when posted; 0 when the player has no scene slot or the queue is full.
int AI_postIndicator(int player, int kind, int frames, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0,
                     int32_t p4 = 0);
// Ends the first active indicator of that player (or none) and kind; 1 when found.
int AI_cancelIndicator(int player, int kind);
// Once per AI frame: every active entry loses a frame and is shown anew.
void AI_ageIndicators();
// Every entry free and every cursor 0 (the period reset).
void AI_clearIndicators();
void AI_resetIndicatorCursors();
// The next active, unshown entry of a slot (0..21, or -1 for the player-less
// ones) at or after its cursor, or null; the cursor moves past every entry
// looked at.
PitchIndicator *AI_nextIndicator(int slot);
void AI_markIndicatorShown(PitchIndicator *entry);
// 1 when an active, unshown entry of that slot and kind exists.
int AI_hasIndicator(int slot, int kind);

// ---- attribute grades and squad records --------------------------------

constexpr int AI_GRADES = 12;
constexpr int AI_MAX_GRADE = 6;

// Per team, one row of grades per squad player.
extern uint8_t AI_grades[2][STATS_SQUAD][AI_GRADES];

// The grades of every squad player of the team's side from his database
// record, clamped to 6 (all 5 under "CHEAT_EQUAL_TEAM_STATS"); the players
// on the pitch take their rows.
void AI_copyAttributeGrades(int team);
// The squad match records from the side's players; with reset also fresh
// stamina and cleared flags.
void AI_initSquadRecords(int team, int reset);
// Stamina truncated to 0..100.
int AI_getStamina(const SquadMatchRec *record);

// Gameplay curves. player is 0..21, team 0 or 1. "Fixed" results are 16.16.
Fixed ATTRIB_getRunSpeed(int player);
Fixed ATTRIB_getSprintSpeed(int player);
Fixed ATTRIB_getAcceleration(int player);
int ATTRIB_getHoldTicks(int player);
int ATTRIB_getBalance(int player);
void ATTRIB_getTackleKnockRange(int player, int *slide, int *standing);
// Percent chance of player a against player b in an aerial duel.
int ATTRIB_getDuelChance(int a, int b);
void ATTRIB_getShotSpread(int player, int *low, int *high);
int ATTRIB_getShotRange(int player);
void ATTRIB_getSetPieceShotRange(int player, int *low, int *high);
Fixed ATTRIB_getSyncRate(int player);
int ATTRIB_getTakerScore(int player);
int ATTRIB_getKeeperRange(int player);
int ATTRIB_getKeeperLimit(int player);
int ATTRIB_getKeeperReachTime(int player, const WorldPos *point);
int ATTRIB_scaleKeeperDistance(int player, int distance, int flag);
int ATTRIB_scaleKeeperGoalDistance(int player, const WorldPos *point);
void ATTRIB_getKeeperDelayRange(int player, int *low, int *high);
void ATTRIB_getKeeperQuickDelayRange(int player, int *low, int *high);
int ATTRIB_getLevelChaseDelay(int team);
int ATTRIB_getLevelChaseTime(int team);
int ATTRIB_getLevelPassTimeA(int team);
int ATTRIB_getLevelPassTimeB(int team);
int ATTRIB_getLevelPassTimeC(int team);
int ATTRIB_getLevelZero(int team);
Fixed ATTRIB_getLevelKeeperFactor(int team);
int ATTRIB_getGrade1(int player);

// ---- difficulty table ------------------------------------------------------

// One row per difficulty level: 0 "AM_", 1 "PR_", 2 "WC_" keys.
struct AIDifficulty {
    float shotAssist;                    // SHOT_ASSIST
    float cpuLooseBallAggr;              // CPU_LOOSEBALL_AGGR
    float cpuMarkingAggr;                // CPU_MARKING_AGGR
    float cpuTacklingAggr;               // CPU_TACKLING_AGGR
    int32_t aggressiveTackleBallSize;    // AGGRESSIVE_TACKLE_BALL_SIZE
    int32_t aggressiveTacklerFootSize;   // AGGRESSIVE_TACKLER_FOOT_SIZE
    int32_t aggressiveTackleeFootSize;   // AGGRESSIVE_TACKLEE_FOOT_SIZE
    float cpuShotMaxVariance;            // CPUSHOT_MAXVARIANCE
    int32_t cpuMinDribbleTime;           // CPUMINDRIBBLETIME
    int32_t markDistHurryThreshold;      // MARKDIST_HURRY_THRESHOLD
    int32_t cpuMinPossessTime;           // CPU_MIN_POSSESS_TIME
    int32_t cpuIgnoreBallTime;           // CPU_IGNORE_BALL_TIME
    int32_t cpuSeekBallMinAdvantageTime; // CPU_SEEKBALL_MIN_ADVANTAGE_TIME
    int32_t coverDist;                   // COVER_DIST
    int32_t tackleRushTime;              // TACKLE_RUSH_TIME
};
static_assert(sizeof(AIDifficulty) == 60, "a difficulty row is 60 bytes");

constexpr int AI_DIFFICULTY_LEVELS = 3;

// Fills the three rows from the configuration (a missing key reads 0).
void AI_readDifficultyTable();
// The row of a level; levels outside 0..2 take the nearest row.
const AIDifficulty *AI_getDifficultyRow(int level);
