// Energy, stamina and the sprint boost.
#include "match/player/stamina.h"

#include "cmn/config.h"
#include "match/actor.h"
#include "match/ai.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/curve.h"
#include "match/player/kick.h"
#include "match/player/playeract.h"
#include "match/records.h"
#include "match/stats.h"
#include "match/rules/formation.h"
#include "match/rules/tactics.h"
#include "shell/options.h"

namespace {

constexpr float ENERGY_FULL = 100.0f;
constexpr float STAMINA_FLOOR = 5.0f;
constexpr float SPRINT_ENERGY_COST = 0.12f; // energy a sprinting frame burns
constexpr int SPRINT_HOLD_FRAMES = 25;      // frames a boost lasts after a press

bool valid(int player) { return player >= 0 && player < AI_PLAYERS; }

float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// 16.16 of a float, truncated toward zero.
int32_t toFixed(float v) { return (int32_t)(v * 65536.0f); }

// A player's long-term stamina lives in his squad match record, which
// follows him through the periods, to the bench and into his statistics;
// the copy in his player record is kept equal to it for the readers of the
// match records. With no squad record the copy is all there is.
SquadMatchRec *recordOf(int player)
{
    int team = AI_players[player].team;
    if (team != 0 && team != 1)
        return nullptr;
    return STATS_getSquadRecord(team, TACTICS_getSquadIndex(team, player));
}

float staminaOf(int player)
{
    const SquadMatchRec *r = recordOf(player);
    return r ? r->stamina : AI_players[player].stamina;
}

void storeStamina(int player, float stamina)
{
    AI_players[player].stamina = stamina;
    if (SquadMatchRec *r = recordOf(player))
        r->stamina = stamina;
}

} // namespace

float STAMINA_get(int player) { return valid(player) ? staminaOf(player) : 0.0f; }

void STAMINA_set(int player, float stamina)
{
    if (!valid(player))
        return;
    storeStamina(player, stamina < STAMINA_FLOOR ? STAMINA_FLOOR : (stamina > 100.0f ? 100.0f : stamina));
}

void STAMINA_spendEnergy(int player, float amount, float floor)
{
    if (!valid(player))
        return;
    AIPlayer &p = AI_players[player];
    const float e = p.energy - amount;
    p.energy = e < floor ? floor : e;
}

void STAMINA_buildTable()
{
    // The fatigue curves are evaluated by name where they are used, so a
    // changed curve takes effect at once; there is no table to fill.
}

void STAMINA_resetCounters()
{
    for (AIPlayer &p : AI_players) {
        p.sprintBoost = 0;
        p.sprintBoostFrame = 0;
    }
}

void STAMINA_initDropRate(int player)
{
    if (!valid(player))
        return;
    AIPlayer &p = AI_players[player];
    float grade = (float)(p.attribs[2] > 6 ? 6 : p.attribs[2]);
    // A half of 0 minutes or less (a corrupt or hand-edited setting) must
    // not give an infinite rate: the length counts as at least a minute.
    int minutes = (int8_t)OPTIONS_getHalfMinutes(OPTIONS_getCurrent());
    if (minutes < 1)
        minutes = 1;
    p.dropRate = CURVE_value("FATIGUE_ATTRIBUTE_EFFECT", grade / 6.0f) * CONFIG_getfloat("STAMINA_DROP_MULTIPLIER") /
                 (float)minutes;
}

void STAMINA_update(int player)
{
    if (!valid(player))
        return;
    AIPlayer &p = AI_players[player];
    uint32_t now = AI_getFrameCount();
    if ((int64_t)now - p.sprintBoostFrame > SPRINT_HOLD_FRAMES)
        p.sprintBoost = 0;
    float stamina = staminaOf(player);
    if (p.sprintBoost > 0) {
        if (OPTIONS_getFatigue(OPTIONS_getCurrent()) == 1) {
            float ratio = stamina > 0.0f ? clamp01(p.energy / stamina) : 0.0f;
            float s = stamina - CURVE_value("FATIGUE_CURVE", ratio) * p.dropRate;
            storeStamina(player, s < STAMINA_FLOOR ? STAMINA_FLOOR : s);
        }
        p.energy -= SPRINT_ENERGY_COST;
        if (p.energy < 0.0f)
            p.energy = 0.0f;
    } else if (p.energy < stamina) {
        p.energy += CURVE_value("STAMINA_RECHARGE", clamp01(p.energy * 0.01f));
        if (p.energy > ENERGY_FULL)
            p.energy = ENERGY_FULL;
    }
}

void STAMINA_periodRecovery(int player, int periodIndex)
{
    if (!valid(player) || periodIndex < 1)
        return;
    float stamina = staminaOf(player);
    float back = (100.0f - stamina) * 0.5f;
    float cap = periodIndex == 1 ? 25.0f : 12.0f;
    storeStamina(player, stamina + (back < cap ? back : cap));
}

void PLAYER_sprintPress(int player)
{
    if (!valid(player))
        return;
    AIPlayer &p = AI_players[player];
    float d = (float)p.attribs[6] * 0.12f;
    int32_t now = (int32_t)AI_getFrameCount();
    int32_t b = now - p.sprintBoostFrame;
    if (p.flags & PLAYERFLAG_INJURED) {
        p.sprintBoost = 0;
        return;
    }
    p.sprintBoostFrame = now;
    if (b < 4)
        p.sprintBoost = toFixed(d + 1.6f);
    if (p.controller < 0)
        return;
    float f = p.energy * 0.01f;
    if (b != 16 && b < (int32_t)(f * 50.0f))
        p.sprintBoost = toFixed(d + 2.5f);
    else if (b < (int32_t)(f * 90.0f))
        p.sprintBoost = toFixed(d + 1.6f);
    else if (b < (int32_t)(f * 140.0f))
        p.sprintBoost = toFixed(d + 1.0f);
    else if (b < (int32_t)(f * 240.0f))
        p.sprintBoost = toFixed(d);
    if (p.energy < 2.0f)
        p.sprintBoost = -104857;
}

int PLAYER_placeAndReset(int player, const WorldPos *point, int restartType, int clearInjury)
{
    if (!valid(player) || AI_players[player].dbId == 0)
        return 0;
    AIPlayer &p = AI_players[player];
    // Without a point he goes to his formation's place for the restart.
    WorldPos at;
    if (point)
        at = *point;
    else
        FORMATION_getRestartPosition(restartType, player, &at);
    at.y = 0;
    ACTOR_warp(p.actor, &at, &BALL_state.pos);

    p.dekeSide = 6;
    p.dekeAnim = -1;
    p.setPieceSlot = -1;
    p.frames = 0;
    p.holdTimer = 0;
    p.shotChanceNear = 1;
    p.shotChanceFar = 1;
    constexpr uint32_t cleared = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 7) | (1u << 11) | (1u << 12) |
                                 (1u << 15) | (1u << 18) | (1u << 19);
    p.flags = (p.flags & ~cleared) | (1u << 6) | (1u << 16);
    p.energy = ENERGY_FULL;
    storeStamina(player, staminaOf(player)); // his own record's, after a change of player
    p.sprintBoost = 0;
    p.sprintBoostFrame = 0;
    if (clearInjury == 1) {
        p.injuryType = 0;
        p.flags &= ~PLAYERFLAG_INJURED;
    }
    uint32_t period = AI_clock.periodIndex;
    if (period == 0) {
        p.injuryType = 0;
        p.flags &= ~PLAYERFLAG_INJURED;
        STAMINA_initDropRate(player);
    } else {
        STAMINA_periodRecovery(player, (int)period);
    }
    PLAYER_setAction(player, ACTION_TAKE_POSITION, 0, 0, 0, 0);
    ACTOR_place(p.actor, 0, &at);
    KICK_initState(&p.kickState, player);
    return 1;
}

namespace {

// Animation scales of the four size classes (0.97, 1.0, 1.04, 1.1).
constexpr Fixed SIZE_SCALES[4] = {63569, 65536, 68157, 72089};

// The size class 0..3 of the byte a squad match record keeps from the
// player's database record. The database keeps the height in centimetres
// there (128..255); a value of 3 or less is a size class already.
int sizeClassOf(uint8_t stored)
{
    if (stored <= 3)
        return stored;
    if (stored < 172)
        return 0;
    if (stored < 184)
        return 1;
    if (stored < 192)
        return 2;
    return 3;
}

} // namespace

int PLAYER_sizeClass(int player)
{
    if (!valid(player))
        return 1;
    const AIPlayer &p = AI_players[player];
    int team = p.team;
    if (team != 0 && team != 1)
        return 1;
    const SquadMatchRec *r = STATS_getSquadRecord(team, TACTICS_getSquadIndex(team, player));
    return r ? sizeClassOf(r->sizeClass) : 1;
}

void PLAYER_setActorMotion(int player)
{
    if (!valid(player))
        return;
    const AIPlayer &p = AI_players[player];
    Fixed scale = p.isOutfield ? SIZE_SCALES[PLAYER_sizeClass(player)] : 65536;
    ACTOR_setAnimScale(p.actor, scale);
    PLAYER_reapplyMotion(player);
}

void PLAYER_reapplyMotion(int player)
{
    if (!valid(player))
        return;
    const AIPlayer &p = AI_players[player];
    int actor = p.actor;
    // The attribute curves give 4.0 for both speeds while he plays hurt.
    Fixed run = ATTRIB_getRunSpeed(player);
    ACTOR_setAcceleration(actor, ATTRIB_getAcceleration(player));
    ACTOR_setRunSpeed(actor, run);
    ACTOR_setSprintSpeed(actor, ATTRIB_getSprintSpeed(player));
    ACTOR_setDesiredSpeed(actor, run, 0);
    ACTOR_setHeadDroop(actor, (int)((100.0f - p.energy) * 0.15f));
}
