// Injuries and knock-downs.
#include "match/player/injury.h"

#include "cmn/config.h"
#include "match/ai.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/kick.h"
#include "match/player/playeract.h"
#include "match/player/playerframe.h"
#include "match/player/playermove.h"
#include "match/player/stamina.h"
#include "match/player/switch.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/tactics.h"
#include "match/stats.h"
#include "shell/event.h"
#include "shell/options.h"

namespace {

// Decides whether a tackle hurts its victim, writes the result into the player and team records,
// and runs the hurt, stumble and hold actions. A rolled kind passes through INJURY_apply, which
// stores it in injuryType and starts ACTION_HURT. The animation callback later reads that field to
// pick a lying animation, and INJURY_actHurt ends once such an animation plays or its time is up.
// The action handlers do their one-time set-up while subStep is 0.
constexpr float WIND_LOSS = 25.0f, WIND_FLOOR = 5.0f;
// Actor flag of a player who plays on injured.
constexpr uint32_t ACTORFLAG_INJURED = 2;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }

bool lyingHurt(int anim) { return anim == 83 || anim == 84 || anim == 86 || anim == 87; }

// The bands of injuries: chance, first kind, length range.
struct Band {
    int below, firstKind, shortest, longest;
};
// Each `below` is an exclusive bound on a 0..99 roll, giving shares of 40, 40 and 20 percent. The
// last bound must stay at 100, because INJURY_draw walks the table without checking its end.
constexpr Band BANDS[] = {{40, 1, 5, 21}, {80, 5, 26, 42}, {100, 9, 47, 70}};

void stand(int player)
{
    WorldPos at = *ACTOR_getPosition(AI_players[player].actor);
    at.y = 0;
    PLAYER_runTo(player, &at);
}

} // namespace

int INJURY_rollForTackle(int tackler, int victim)
{
    if (!validPlayer(tackler) || !validPlayer(victim) || !AI_players[tackler].isOutfield ||
        !AI_players[victim].isOutfield)
        return INJURY_NONE;
    const int side = AI_teams[AI_players[victim].team & 1].side & 1;
    const int32_t z = ACTOR_getPosition(AI_players[victim].actor)->z;
    // A victim exactly on the third line counts as outside his own third and can be hurt.
    const bool ownThird = side == 0 ? z < PITCH_geometry.thirdLineZ[0] : z > PITCH_geometry.thirdLineZ[1];
    if (ownThird)
        return INJURY_NONE;
    if ((int)(RNG_next() % 100) >= CONFIG_getint("INJURY_PERCENTAGE"))
        return INJURY_NONE;
    // A second, separate roll: with a setting of 60, a 59 gives winded and a 60 gives injured.
    return (int)(RNG_next() % 100) < CONFIG_getint("INJURY_CHANCE_OF_WINDING") ? INJURY_WINDED : INJURY_INJURED;
}

void INJURY_draw(int *kind, int *length)
{
    const int r = (int)(RNG_next() % 100);
    const Band *b = &BANDS[0];
    while (r >= b->below)
        b++;
    // Four kinds per band, so a first roll of 85 selects the third band and a remainder of 2 here
    // gives kind 11.
    const int k = b->firstKind + (int)(RNG_next() % 4);
    const int l = RNG_range(b->shortest, b->longest);
    if (kind)
        *kind = k;
    if (length)
        *length = l;
}

void INJURY_apply(int kind, int player)
{
    if (!validPlayer(player) || (kind != INJURY_WINDED && kind != INJURY_INJURED))
        return;
    const GameOptions *options = OPTIONS_getCurrent();
    AIPlayer &p = AI_players[player];
    if (!options || !OPTIONS_getInjuries(options) || (p.flags & PLAYERFLAG_INJURED))
        return;
    p.injuryType = kind;
    const int team = p.team & 1;
    if (kind == INJURY_WINDED) {
        const float s = STAMINA_get(player) - WIND_LOSS;
        // The loss stops at 5: a stamina of 60 drops to 35, while 28 would drop to 3 and is held
        // at 5. Energy follows the same rule separately.
        STAMINA_set(player, s < WIND_FLOOR ? WIND_FLOOR : s);
        p.energy = p.energy - WIND_LOSS < WIND_FLOOR ? WIND_FLOOR : p.energy - WIND_LOSS;
    } else {
        AI_teams[team].injuryCount++;
        AI_teams[team].injuredCount++;
        // This flag makes a later INJURY_apply return early, so the team counts rise once per
        // injured player, and it makes the follow-up callback keep injuryType.
        p.flags |= PLAYERFLAG_INJURED;
        PLAYER_reapplyMotion(player);
        ACTOR_setFlags(p.actor, ACTORFLAG_INJURED);
        int k = 0, length = 0;
        INJURY_draw(&k, &length);
        // The record keeps the length drawn with the kind, so that whoever
        // reads the injury after the match knows how long it lasts.
        if (SquadMatchRec *r = STATS_getSquadRecord(team, TACTICS_getSquadIndex(team, player))) {
            r->playerFlags[0] = (uint8_t)k;
            r->playerFlags[1] = (uint8_t)length;
        }
        int32_t word = player;
        EVENT_post(EVENT_INJURY, &word, (int)sizeof word);
        TACTICS_flushPlayerStats();
    }
    PLAYER_setAction(player, ACTION_HURT, 0, 0, kind, 0);
}

int INJURY_hurtFollowUp(int anim, int proposed, ActorChooserOut *out)
{
    if (out)
        out->chooser = nullptr;
    const int player = AI_state.animBallPlayer;
    if (!validPlayer(player))
        return proposed;
    AIPlayer &p = AI_players[player];
    if (p.injuryType == INJURY_NONE)
        return proposed;
    const bool hardKnock = anim == 244 || anim == 260 || anim == 261 || anim == 262;
    // Gives 83 or 84 after a hard knock, else 86 or 87. These must match the ids in lyingHurt,
    // which INJURY_actHurt waits for.
    const int next = (hardKnock ? 83 : 86) + (int)(RNG_next() & 1);
    // A merely winded player lies down once; clearing the kind lets his later knock animations end
    // as proposed.
    if (!(p.flags & PLAYERFLAG_INJURED))
        p.injuryType = INJURY_NONE;
    return next;
}

int32_t INJURY_actHurt(int player)
{
    AIPlayer &p = AI_players[player];
    if (p.subStep == 0) {
        // Start tick for the time limit below: begun at 1000, the action still waits at 1240 and
        // ends at 1241.
        p.actionScratch = (int32_t)AI_getFrameCount();
        if (p.controller >= 0)
            PLAYER_autoSwitchControl(player, 1);
        p.subStep = 1;
    }
    if (lyingHurt(ACTOR_getAnim(p.actor))) {
        if (p.injuryType == INJURY_WINDED)
            p.flags &= ~PLAYERFLAG_INJURED;
        return PLAYER_endAction(player);
    }
    if ((int32_t)AI_getFrameCount() - p.actionScratch > INJURY_HURT_TICKS)
        return PLAYER_endAction(player);
    return 0;
}

int32_t INJURY_actStumble(int player)
{
    AIPlayer &p = AI_players[player];
    if (p.subStep == 0) {
        KICK_resetState(&p.kickState);
        BALL_losePossession(player);
        PLAYER_clearRoles(player);
        int d = 0, h = 0;
        ACTOR_getAnimTravel(p.actionParam1, 0, ACTOR_AT_END, ACTOR_POINT_ROOT, ACTOR_POINT_ROOT, &d, &h);
        // Subtracting the animation's own travel heading makes the movement follow actionParam2: a
        // wanted 100 with a travel of 30 starts at 70.
        ACTOR_playAnim(p.actor, p.actionParam1, ACTOR_normHeading(p.actionParam2 - h), INJURY_hurtFollowUp, 0, 0);
        p.subStep = 1;
        return 0;
    }
    if (ACTOR_inOneShot(p.actor))
        return 0;
    stand(player);
    return p.holdTimer == 0 ? PLAYER_endAction(player) : 0;
}

int32_t INJURY_actHold(int player)
{
    AIPlayer &p = AI_players[player];
    if (p.subStep == 0) {
        p.holdTimer = p.actionParam1;
        KICK_resetState(&p.kickState);
        if (BALL_state.holder == player)
            BALL_losePossession(player);
        if (BALL_state.carrier == player)
            BALL_state.carrier = AI_NONE;
        p.subStep = 1;
    }
    // A parameter of zero or less ends the hold on its first call.
    if (p.holdTimer > 0) {
        stand(player);
        return 0;
    }
    return PLAYER_endAction(player);
}
