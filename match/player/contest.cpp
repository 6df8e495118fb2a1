// The aerial duel between two intercepting opponents.
#include "match/player/contest.h"

#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/aimatch.h"
#include "match/ball.h"
#include "match/contact.h"
#include "match/player/kick.h"
#include "match/player/playeract.h"
#include "match/records.h"
#include "match/rng.h"

namespace {

constexpr int32_t DUEL_NEAR = 96;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }
int teamOf(int p) { return AI_players[p].team & 1; }

// In the interception, or kicking out of it.
bool intercepting(int p)
{
    const AIPlayer &pl = AI_players[p];
    return pl.action == ACTION_INTERCEPT || (pl.action == ACTION_KICK && pl.prevAction == ACTION_INTERCEPT);
}

} // namespace

void PLAYER_resolveAerialDuel(int player)
{
    if (!validPlayer(player))
        return;
    // Set before the tests below, so the player is marked even when no duel follows.
    AI_players[player].flags |= PLAYERFLAG_NO_STEER;
    const int rival = AI_teams[teamOf(player) ^ 1].slots[ROLE_BALL_WINNER];
    if (!validPlayer(rival) || !intercepting(player) || !intercepting(rival))
        return;
    // A stored mark naming neither of these two counts as undecided. Once one player's call has
    // stored the winner, the rival's own call finds it here and does not roll again.
    int winner = AI_getDuelMark();
    if (winner != player && winner != rival) {
        const int c = ATTRIB_getDuelChance(player, rival);
        // The roll is 0 to 99, so a chance of 30 wins on 0 to 29, 0 never wins and 100 always
        // does.
        winner = (int)(RNG_next() % 100) < c ? player : rival;
        AI_setDuelMark(winner);
    }
    if (winner == player)
        PLAYER_duelContact(player, 1);
}

void PLAYER_duelContact(int player, int strength)
{
    if (!validPlayer(player))
        return;
    const int rival = AI_teams[teamOf(player) ^ 1].slots[ROLE_BALL_WINNER];
    if (!validPlayer(rival) || CONTACT_getPlayerDistance(player, rival) > DUEL_NEAR)
        return;
    AIPlayer &r = AI_players[rival];
    // A rival with no kick prepared or started, and no interception running, has nothing to lose
    // and is left alone.
    if (!(r.kickState.flags & (KICKFLAG_PREPARED | KICKFLAG_STARTED)) && r.action != ACTION_INTERCEPT)
        return;
    KICK_resetState(&r.kickState);
    r.interceptGaveUp = r.interceptGaveUp2 = 1;
    if (BALL_state.holder == rival)
        BALL_losePossession(rival);
    // A strength of 0 or below counts as 1, so the hold keeps its full length.
    PLAYER_setAction(rival, ACTION_HOLD, 0, 1, ATTRIB_getHoldTicks(rival) * (strength > 0 ? strength : 1), 0);
}

int PLAYER_getDuelWinner() { return AI_getDuelMark(); }
