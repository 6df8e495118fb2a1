// Match statistics: the score, the goal and booking logs, the teams'
// counters and every squad player's match record. Cleared at every match
// start; the rules, the ball and the simulation step write it, the
// presentation, the result screens and the database read it.
#pragma once

#include <cstdint>

constexpr int STATS_GOAL_LOG = 80;
constexpr int STATS_BOOKING_LOG = 20;
constexpr int STATS_SQUAD = 22;

// Goal log flags.
enum : uint8_t {
    GOALFLAG_TEAM = 0x01,     // the team credited
    GOALFLAG_OWN_GOAL = 0x02,
    GOALFLAG_EXTRA = 0x04,    // the caller's extra flag (a penalty)
    GOALFLAG_SHOOTOUT = 0x08, // scored in a penalty shoot-out period
};

// Booking log flags.
enum : uint8_t {
    BOOKFLAG_TEAM = 0x01,
    BOOKFLAG_SENT_OFF = 0x02,
};

// SquadMatchRec cardFlags.
enum : uint8_t {
    CARDFLAG_BOOKED = 0x01,
    CARDFLAG_FIRST_YELLOW = 0x02, // cleared by a first yellow card
    CARDFLAG_SENT_OFF = 0x04,
    CARDFLAG_SUBSTITUTED = 0x08,
    CARDFLAG_DISMISSAL_RECORDED = 0x10,
};

// Card kinds of STATS_addCard.
enum { CARD_YELLOW = 1, CARD_RED = 2 };

// TeamStats teamFlags.
enum : uint32_t { TEAMSTATFLAG_FORFEIT = 1u << 0 };

struct SquadMatchRec {
    int32_t squadIndex;
    uint16_t spare0;
    uint16_t offsides;
    uint16_t fouls;
    uint16_t fouled;
    uint16_t goals;
    uint16_t spare1;
    uint16_t ownGoals;
    uint8_t sizeClass;   // from the player's database record
    uint8_t spare2;
    float stamina;       // 100.0 when fresh
    uint8_t playerFlags[2];
    uint8_t cardFlags;   // CARDFLAG_*
    uint8_t spare3;
};
static_assert(sizeof(SquadMatchRec) == 28, "a squad match record is 28 bytes");

struct GoalLogEntry {
    uint8_t flags;      // GOALFLAG_*
    uint8_t squadIndex; // the scorer
    int16_t time;       // match time
};

struct BookingLogEntry {
    uint8_t flags;      // BOOKFLAG_*
    uint8_t squadIndex;
    int16_t time;
};

struct TeamStats {
    int32_t shotsOnTarget;
    int32_t saves;
    int32_t shotsOffTarget;
    int32_t corners;
    int32_t bookings;
    int32_t fouls;
    int32_t offsides;
    int32_t attackThirdTicks;
    int32_t middleThirdTicks;
    int32_t defenceThirdTicks;
    int32_t passes;          // kicked to a team-mate
    int32_t passesCompleted; // ... and the next player on the ball in open play was one
    uint32_t teamFlags;  // TEAMSTATFLAG_*
    SquadMatchRec squad[STATS_SQUAD];
};

struct MatchStats {
    int32_t score[2];
    int32_t goalLogCount;
    int32_t bookingLogCount;
    GoalLogEntry goalLog[STATS_GOAL_LOG];
    BookingLogEntry bookingLog[STATS_BOOKING_LOG];
    TeamStats teams[2];
    int32_t passPending; // 1 + the team whose pass is on its way, 0 none
};

extern MatchStats STATS_match;

// A foul as the rules report it: players (0..21) or -1 when unknown.
struct FoulReport {
    int32_t fouler;
    int32_t victim;
};

// Zeroes the record and numbers each team's squad records 0..squad count - 1.
void STATS_reset();
// A card shown: bookings + 1 and a booking-log entry (the oldest dropped
// when the log is full). player is the booked player (0..21).
void STATS_addBooking(int team, int player, int sentOff, int time);
// Card flags of a squad player for a yellow (CARD_YELLOW) or red card;
// a second yellow sends him off.
void STATS_addCard(int team, int squadIndex, int kind);
// A goal at a match time. Counted form (counted != 0): team is the team
// credited, player the scorer (his own team's player for an own goal, which
// counts for the other team). Uncounted form: the rules' own attribution,
// through the match state's scorer and own-goal player; team scores. In a
// shoot-out period and in the penalty game the goal is logged (with
// GOALFLAG_SHOOTOUT in a shoot-out) but changes no score or player count.
void STATS_addGoal(int team, int player, int ownGoal, int extra, int time, int counted);
// The goals each team scored in a shoot-out, counted from the goal log
// (they change no score).
void STATS_shootoutGoals(const MatchStats *match, int goals[2]);
void STATS_addFoul(const FoulReport *report);
// An offside given against a player (0..21).
void STATS_addOffside(int player);
// Per step and team while the ball is in play: ticks to the third the ball
// is in, seen from the team. A team of 2 (nobody) is ignored.
void STATS_addTerritoryTime(int ticks, int team, int ballZ);
// 1 when the team forfeited or is down to fewer than 7 players (not in practice).
int STATS_isTeamReduced(int team);
// The team forfeits: 0 : 2 against it, the goals forgotten.
void STATS_awardForfeit(int team);
// Marks a substituted player once the clock has run (not in practice, not
// with unlimited substitutions).
void STATS_markSubstitution(int team, int squadIndex);
// The whole-match territory of the pitch record.
void STATS_updateTerritory(int ticks);
// The two teams' statistics records (for the match-up launcher's report).
const void *STATS_getTeamStats();
// A squad player's match record; null out of range.
SquadMatchRec *STATS_getSquadRecord(int team, int squadIndex);
// One more shot off target for a team (post and bar hits, balls out over
// the goal line).
void STATS_addShotOffTarget(int team);
// One more shot on target for a team, and one more save for a team (a
// goalkeeper's touch that stopped a goal).
void STATS_addShotOnTarget(int team);
void STATS_addSave(int team);
// A pass kicked by a team: passes + 1, and it is on its way until the next
// player gains the ball.
void STATS_addPass(int team);
// A player gains the ball: the pass on its way is completed when he is of
// the passing team and the ball is in open play (a restart after the pass
// means it went out or was stopped).
void STATS_passReached(int player);
