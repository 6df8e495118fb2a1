/*
 * Keeps the statistics of the running match in STATS_match: the score, the goal and booking logs,
 * and counters for each team and squad member. STATS_reset clears it and numbers the squad rows;
 * after that, the event functions add to it and ignore teams or players out of range. Events name
 * a player by his number on the pitch, which is turned into a squad row through
 * TACTICS_getSquadIndex, so his figures stay with him rather than with the pitch number. A pass
 * takes two calls, STATS_addPass and then STATS_passReached, linked by passPending. The time the
 * ball spends in each third of the pitch is kept in PITCH_geometry.
 */
#include "match/stats.h"

#include "data/matchsetup.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/tactics.h"
#include "shell/options.h"

#include <cstring>

// AI_stateHash covers this record, so whatever writes to it must do so identically on every
// machine of a network match.
MatchStats STATS_match;

namespace {

// Mode classes that keep no score of their own: practice (1) and the
// penalty game (3).
constexpr int MODE_CLASS_PRACTICE = 1;
constexpr int MODE_CLASS_PENALTIES = 3;
// Equal to MODE_CLASS_PENALTIES but compared with the clock's period kind, not with the mode
// class; the two aren't interchangeable.
constexpr int PERIOD_KIND_SHOOTOUT = 3;
constexpr int UNLIMITED_SUBSTITUTIONS = 99;
constexpr int MATCH_WEATHER_RAIN = 1;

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

// The squad record of an on-pitch player, found through his own team.
SquadMatchRec *recordOf(int player)
{
    // Null stands for a player or team out of range, so callers test the result before counting.
    if (!validPlayer(player))
        return nullptr;
    int team = AI_players[player].team;
    if (!validTeam(team))
        return nullptr;
    return STATS_getSquadRecord(team, TACTICS_getSquadIndex(team, player));
}

uint8_t squadIndexOf(int player)
{
    // The fallback 0 is also the index of the first squad row.
    if (!validPlayer(player) || !validTeam(AI_players[player].team))
        return 0;
    return (uint8_t)TACTICS_getSquadIndex(AI_players[player].team, player);
}

// Goals of shoot-outs and of the penalty game are logged but scored
// elsewhere.
bool goalsScored()
{
    return modeClass() != MODE_CLASS_PENALTIES && AI_clock.periodKind != PERIOD_KIND_SHOOTOUT;
}

void logGoal(int team, int ownGoal, int extra, uint8_t squadIndex, int time)
{
    MatchStats &s = STATS_match;
    if (s.goalLogCount >= STATS_GOAL_LOG) {
        // A full log drops its oldest goal: the entries move down by one, the count falls to
        // STATS_GOAL_LOG - 1, and the new goal takes the last place.
        std::memmove(&s.goalLog[0], &s.goalLog[1], sizeof s.goalLog[0] * (STATS_GOAL_LOG - 1));
        s.goalLogCount = STATS_GOAL_LOG - 1;
    }
    if (s.goalLogCount < 0)
        s.goalLogCount = 0;
    GoalLogEntry &e = s.goalLog[s.goalLogCount++];
    // The team sits in the lowest bit, where STATS_shootoutGoals reads it back as an index.
    e.flags = (uint8_t)((team & 1) | (ownGoal ? GOALFLAG_OWN_GOAL : 0) | (extra ? GOALFLAG_EXTRA : 0) |
                        (AI_clock.periodKind == PERIOD_KIND_SHOOTOUT ? GOALFLAG_SHOOTOUT : 0));
    e.squadIndex = squadIndex;
    e.time = (int16_t)time;
}

} // namespace

SquadMatchRec *STATS_getSquadRecord(int team, int squadIndex)
{
    if (!validTeam(team) || squadIndex < 0 || squadIndex >= STATS_SQUAD)
        return nullptr;
    return &STATS_match.teams[team].squad[squadIndex];
}

void STATS_reset()
{
    std::memset(&STATS_match, 0, sizeof STATS_match);
    for (int t = 0; t < 2; t++) {
        int count = MATCHSETUP_sides[t].squadCount;
        // Keeps a larger squad from writing past the rows. Rows beyond the count keep the index 0
        // from the memset.
        if (count > STATS_SQUAD)
            count = STATS_SQUAD;
        for (int i = 0; i < count; i++)
            STATS_match.teams[t].squad[i].squadIndex = i;
    }
}

// Touches only the team's count and the log. The player's own card flags are set by STATS_addCard.
void STATS_addBooking(int team, int player, int sentOff, int time)
{
    if (!validTeam(team))
        return;
    MatchStats &s = STATS_match;
    s.teams[team].bookings++;
    if (s.bookingLogCount >= STATS_BOOKING_LOG) {
        std::memmove(&s.bookingLog[0], &s.bookingLog[1], sizeof s.bookingLog[0] * (STATS_BOOKING_LOG - 1));
        s.bookingLogCount = STATS_BOOKING_LOG - 1;
    }
    if (s.bookingLogCount < 0)
        s.bookingLogCount = 0;
    BookingLogEntry &e = s.bookingLog[s.bookingLogCount++];
    e.flags = (uint8_t)(team | (sentOff ? BOOKFLAG_SENT_OFF : 0));
    e.squadIndex = (uint8_t)TACTICS_getSquadIndex(team, player);
    e.time = (int16_t)time;
}

void STATS_addCard(int team, int squadIndex, int kind)
{
    SquadMatchRec *r = STATS_getSquadRecord(team, squadIndex);
    if (!r)
        return;
    if (kind == CARD_YELLOW) {
        // A second yellow turns the booking into a dismissal: BOOKED is cleared and both dismissal
        // flags are set. The first one only sets BOOKED.
        if (r->cardFlags & CARDFLAG_BOOKED) {
            r->cardFlags &= (uint8_t)~CARDFLAG_BOOKED;
            r->cardFlags |= CARDFLAG_SENT_OFF | CARDFLAG_DISMISSAL_RECORDED;
        } else {
            r->cardFlags &= (uint8_t)~CARDFLAG_FIRST_YELLOW;
            r->cardFlags |= CARDFLAG_BOOKED;
        }
    } else if (kind == CARD_RED) {
        r->cardFlags |= CARDFLAG_SENT_OFF | CARDFLAG_DISMISSAL_RECORDED;
    } else {
        return;
    }
    if (r->cardFlags & CARDFLAG_SENT_OFF)
        TACTICS_flagSendingOff();
    // Cards that leave the player without a recorded dismissal are flushed here; after a dismissal
    // this call is skipped.
    if (!(r->cardFlags & CARDFLAG_DISMISSAL_RECORDED))
        TACTICS_flushPlayerStats();
}

// The meaning of team depends on counted. If set, it is the side of the player named, and an own
// goal scores for the other side. If clear, it is the side that gets the goal. An own goal by team
// 0 thus comes as team 0 or as team 1, and both raise score[1].
void STATS_addGoal(int team, int player, int ownGoal, int extra, int time, int counted)
{
    if (!validTeam(team))
        return;
    MatchStats &s = STATS_match;
    bool scored = goalsScored();
    if (counted) {
        if (scored)
            s.score[ownGoal ? team ^ 1 : team]++;
        logGoal(team, ownGoal, extra, squadIndexOf(player), time);
        if (scored) {
            if (SquadMatchRec *r = recordOf(player)) {
                if (ownGoal)
                    r->ownGoals++;
                else
                    r->goals++;
            }
        }
    } else {
        // The rules' own attribution: the match state names the scorer and,
        // for an own goal, the player who put the ball in his own net.
        int scorer = AI_state.goalScorer;
        int own = AI_state.ownGoalPlayer;
        if (scored)
            s.score[team]++;
        if (ownGoal && validPlayer(own))
            logGoal(AI_players[own].team, 1, extra, squadIndexOf(own), time);
        else
            logGoal(team, ownGoal, extra, squadIndexOf(scorer), time);
        if (scored) {
            if (ownGoal && validPlayer(own)) {
                if (SquadMatchRec *r = recordOf(own))
                    r->ownGoals++;
                // The named scorer is credited as well, unless he is the own-goal player himself,
                // who would otherwise get both.
                if (scorer != own)
                    if (SquadMatchRec *r = recordOf(scorer))
                        r->goals++;
            } else if (SquadMatchRec *r = recordOf(scorer)) {
                r->goals++;
            }
        }
    }
    TACTICS_flushPlayerStats();
}

void STATS_addFoul(const FoulReport *report)
{
    if (!report || !validPlayer(report->fouler) || !validPlayer(report->victim))
        return;
    SquadMatchRec *fouler = recordOf(report->fouler);
    SquadMatchRec *victim = recordOf(report->victim);
    if (fouler)
        fouler->fouls++;
    if (victim)
        victim->fouled++;
    int team = AI_players[report->fouler].team;
    if (validTeam(team))
        STATS_match.teams[team].fouls++;
}

void STATS_addOffside(int player)
{
    SquadMatchRec *r = recordOf(player);
    if (!r)
        return;
    r->offsides++;
    // No further check is needed: recordOf returns a record only for a valid player in a valid
    // team.
    STATS_match.teams[AI_players[player].team].offsides++;
    TACTICS_flushPlayerStats();
}

void STATS_addTerritoryTime(int ticks, int team, int ballZ)
{
    if (!validTeam(team) || AI_state.playState != PLAYSTATE_IN_PLAY)
        return;
    TeamStats &t = STATS_match.teams[team];
    int32_t third = PITCH_geometry.thirdLineZ[1];
    if (third < 0)
        third = -third;
    // The lines themselves belong to the middle third. Beyond them a team defends the end that
    // matches its side: with the line at 3000, a ball at 4000 is in the defence third of side 1
    // and the attack third of side 0.
    if (ballZ >= -third && ballZ <= third)
        t.middleThirdTicks += ticks;
    else if ((ballZ >= 0 ? 1 : 0) == AI_teams[team].side)
        t.defenceThirdTicks += ticks;
    else
        t.attackThirdTicks += ticks;
}

void STATS_shootoutGoals(const MatchStats *match, int goals[2])
{
    goals[0] = goals[1] = 0;
    for (int i = 0; i < match->goalLogCount && i < STATS_GOAL_LOG; i++) {
        const GoalLogEntry &g = match->goalLog[i];
        if (g.flags & GOALFLAG_SHOOTOUT)
            goals[g.flags & GOALFLAG_TEAM]++;
    }
}

int STATS_isTeamReduced(int team)
{
    if (!validTeam(team) || modeClass() == MODE_CLASS_PRACTICE)
        return 0;
    // Seven players are still enough, six are not. A forfeit counts as reduced whatever the
    // number.
    return (STATS_match.teams[team].teamFlags & TEAMSTATFLAG_FORFEIT) || AI_teams[team].playerCount < 7;
}

void STATS_awardForfeit(int team)
{
    if (!validTeam(team))
        return;
    MatchStats &s = STATS_match;
    s.score[team] = 0;
    s.score[team ^ 1] = 2;
    s.goalLogCount = 0;
    s.teams[team].teamFlags |= TEAMSTATFLAG_FORFEIT;
    // Goals are wiped for both teams, so no scorer contradicts the awarded 2-0. Cards, fouls and
    // the other counts stay.
    for (TeamStats &t : s.teams)
        for (SquadMatchRec &r : t.squad) {
            r.goals = 0;
            r.ownGoals = 0;
        }
}

void STATS_markSubstitution(int team, int squadIndex)
{
    const GameOptions *options = OPTIONS_getCurrent();
    // While both clock values are 0 no time has been played, so a change is part of the line-up
    // and isn't marked.
    if (modeClass() == MODE_CLASS_PRACTICE || AI_clock.matchSeconds + AI_clock.periodSeconds == 0 ||
        OPTIONS_getMaxSubstitutions(options) == UNLIMITED_SUBSTITUTIONS)
        return;
    SquadMatchRec *r = STATS_getSquadRecord(team, squadIndex);
    if (!r)
        return;
    r->cardFlags |= CARDFLAG_SUBSTITUTED;
    TACTICS_flushPlayerStats();
}

void STATS_updateTerritory(int ticks)
{
    if (AI_state.playState != PLAYSTATE_IN_PLAY || ticks <= 0)
        return;
    int32_t x = 0, y = 0, z = 0;
    BALL_getPosition(&x, &y, &z);
    int32_t sixth = PITCH_geometry.length / 6;
    // The middle reaches a sixth of the length to either side of the centre: with length 6000,
    // from -1000 to 1000 inclusive.
    int third = z > sixth ? PITCH_THIRD_POSITIVE : z < -sixth ? PITCH_THIRD_NEGATIVE : PITCH_THIRD_MIDDLE;
    int32_t n = AI_teams[0].playerCount + AI_teams[1].playerCount;
    int64_t e = (int64_t)(n - 2) * 6;
    const GameOptions *options = OPTIONS_getCurrent();
    if (OPTIONS_getMatchWeather(options) == MATCH_WEATHER_RAIN)
        e *= 2;
    uint32_t &counter = PITCH_geometry.territoryTicks[third];
    counter += (uint32_t)ticks;
    // With 22 players e is 120. At 18000 ticks and 10-minute halves that gives 120 * 300 / 601 =
    // 59; rain doubles e, and 119 is cut to 100. The + 1 prevents division by zero.
    int64_t percent = e * (int64_t)(counter / 60) / ((int64_t)OPTIONS_getHalfMinutes(options) * 60 + 1);
    if (percent > 100)
        percent = 100;
    // Fewer than two players make e negative.
    if (percent < 0)
        percent = 0;
    PITCH_geometry.territoryPercent[third] = (uint16_t)percent;
}

const void *STATS_getTeamStats()
{
    return STATS_match.teams;
}

void STATS_addShotOffTarget(int team)
{
    if (validTeam(team))
        STATS_match.teams[team].shotsOffTarget++;
}

void STATS_addShotOnTarget(int team)
{
    if (validTeam(team))
        STATS_match.teams[team].shotsOnTarget++;
}

void STATS_addSave(int team)
{
    if (validTeam(team))
        STATS_match.teams[team].saves++;
}

void STATS_addPass(int team)
{
    if (!validTeam(team))
        return;
    STATS_match.teams[team].passes++;
    // Stored as team + 1 so that 0 can mean no pass under way. A new pass replaces one still
    // pending.
    STATS_match.passPending = team + 1;
}

void STATS_passReached(int player)
{
    MatchStats &s = STATS_match;
    const int team = s.passPending - 1;
    // Cleared before the checks, so the first player reached settles the pass. An opponent ends it
    // without a completion, and a second call finds team -1 and returns.
    s.passPending = 0;
    if (!validTeam(team) || !validPlayer(player) || AI_state.playState != PLAYSTATE_IN_PLAY)
        return;
    if ((AI_players[player].team & 1) == team)
        s.teams[team].passesCompleted++;
}
