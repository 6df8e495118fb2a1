/*
 * Pairs a team's players with the opponents they are to mark and picks the one who goes to the
 * ball holder. MARK_assignTeam runs a pass: it clears the old links, has MARK_rankThreats list the
 * dangerous opponents, holds back an engager, and multiplies each threat by a weight for how well
 * each candidate is placed to mark him. MARK_solve then looks for distinct markers with the
 * greatest total, its heap bringing up the most promising choice first, and TEAM_linkMarker
 * records the pairs. Threats and weights are 16.16 fractions from 0 to 1.0.
 */
#include "match/rules/mark.h"

#include "cmn/math.h"
#include "match/actor.h"
#include "match/ball.h"
#include "match/geom.h"
#include "match/pitch.h"
#include "match/player/player.h"
#include "match/player/playergeom.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/rules/restart.h"
#include "match/rules/team.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t ONE = 65536;
constexpr int MAX_RANKED = 10; // every opponent but the slot-0 player
// Cost factor by angle for choosing the engager, one entry per 16 heading steps. A folded turn
// runs 0..512, so the index reaches 32 and 33 entries are needed.
const int32_t kEngageAngleWeight[33] = {
    1180,  1185,  1201,  1227,  1266,  1319,  1387,  1476,  1589,  1733,  1919,  2158,  2469,  2879,  3416,  4115,  5000,
    6075,  7318,  8684,  10123, 11586, 13030, 14421, 15731, 16936, 18017, 18957, 19744, 20366, 20817, 21089, 21180,
};

// Kept between passes and shared by both teams. A pass that picks no engager leaves it as it is;
// MARK_resetFreeEngager empties it.
int g_freeEngager = AI_NONE;

bool validPlayer(int p) { return p >= 0 && p < AI_PLAYERS; }

const WorldPos &positionOf(int player)
{
    // Static, so the reference returned for an actor without a position outlives the call. The
    // player index is not checked here and must be valid.
    static const WorldPos origin{};
    const WorldPos *at = ACTOR_getPosition(AI_players[player].actor);
    return at ? *at : origin;
}

// Takes 64 bits so that a large square or product is limited before it is narrowed.
int32_t clampFixed(int64_t v, int32_t low, int32_t high) { return v < low ? low : v > high ? high : (int32_t)v; }

// c(v): 0.9 less v x 0.9, within 0..1.0.
int32_t closeness(int64_t v)
{
    // Callers pass a squared distance over 256. A distance of 2048 gives 16384 (0.25) and a result
    // of 44236; at 4096 v is 65536 and the result 0, as for anything farther.
    const int64_t scaled = ((v * 58982) + 0x8000) >> 16;
    return clampFixed(58982 - scaled, 0, ONE);
}

int markingStyle(int team)
{
    const AITeam &t = AI_teams[team & 1];
    // An active set beyond the sheet falls back to set 0.
    const int set = t.sheet.activeSet < SHEET_SETS ? t.sheet.activeSet : 0;
    const int style = t.sheet.sets[set].value2;
    const int state = AI_state.playState;
    if (state == PLAYSTATE_THROW_IN || state == PLAYSTATE_CORNER_KICK || state == PLAYSTATE_FREE_KICK)
        return 3;
    return style;
}

bool setPieceState()
{
    const int state = AI_state.playState;
    return state == PLAYSTATE_THROW_IN || state == PLAYSTATE_CORNER_KICK || state == PLAYSTATE_FREE_KICK;
}

// A heading difference the short way round, -512..511.
int signedTurn(int h) { return ((h + 512) & 1023) - 512; }

// Drops the direction of the turn: 1000 and 24 both give 24, and a half turn stays 512.
int foldedTurn(int h)
{
    h &= 1023;
    return h > 512 ? 1024 - h : h;
}

} // namespace

// ---- the heap ------------------------------------------------------------

void MARKHEAP_init(MarkHeap *heap, int capacity, uint16_t *items, int32_t *keys)
{
    // Positions 1 to top - 1 hold the live heap and top to allocated the freed slots; together
    // they name each slot handed out exactly once. Slot numbers stay put while positions move, so
    // a caller can keep data by slot, as MARK_solve does with its vectors.
    heap->top = 1;
    heap->allocated = 0;
    heap->capacity = (uint16_t)capacity;
    heap->items = items;
    heap->keys = keys;
}

int MARKHEAP_push(MarkHeap *heap, int32_t key)
{
    // A freed slot waits at position top; else the next new one. The items
    // buffer holds capacity + 1 positions (position 0 unused).
    int slot;
    if (heap->top <= heap->allocated)
        slot = heap->items[heap->top];
    else
        slot = heap->allocated;
    // Full: nothing has been changed yet, so the heap remains usable.
    if (slot >= heap->capacity)
        return -1;
    if (slot == heap->allocated)
        heap->allocated++;
    heap->keys[slot] = key;
    int p = heap->top++;
    heap->items[p] = (uint16_t)slot;
    // The strict comparison keeps an equal key below its parent. MARK_solve needs this, as it
    // pushes new vectors while the old one is still at the root and then pops the root.
    while (p > 1 && heap->keys[heap->items[p / 2]] < key) {
        heap->items[p] = heap->items[p / 2];
        heap->items[p / 2] = (uint16_t)slot;
        p /= 2;
    }
    return slot;
}

void MARKHEAP_pop(MarkHeap *heap)
{
    if (heap->top <= 1)
        return;
    heap->top--;
    const int last = heap->top;
    if (last <= 1)
        return; // the one element stays at position 1, free for reuse
    // The freed root slot goes just behind the live part, where the next push looks for it. With
    // three live entries last is 3: the old root lands at position 3, and positions 1 and 2 are
    // put in order again.
    const uint16_t old = heap->items[1];
    heap->items[1] = heap->items[last];
    heap->items[last] = old;
    int p = 1;
    for (;;) {
        int child = 2 * p;
        if (child >= last)
            break;
        if (child + 1 < last && heap->keys[heap->items[child + 1]] > heap->keys[heap->items[child]])
            child++;
        if (heap->keys[heap->items[p]] >= heap->keys[heap->items[child]])
            break;
        const uint16_t t = heap->items[p];
        heap->items[p] = heap->items[child];
        heap->items[child] = t;
        p = child;
    }
}

// ---- threats, points and weights -----------------------------------------

int MARK_rankThreats(int opponentTeam, int *list, int32_t *threats)
{
    if (opponentTeam != 0 && opponentTeam != 1)
        return 0;
    const int marking = opponentTeam ^ 1;
    const AITeam &them = AI_teams[opponentTeam];
    const int side = AI_teams[marking].side & 1;
    const int32_t G = PITCH_geometry.goalLineZ[side];
    const WorldPos *focus = RESTART_getFocusPoint(marking);
    const WorldPos F = focus ? *focus : WorldPos{};
    // In the s term the focus is kept no farther out than the own goal line.
    const int32_t Fz = side == 0 ? (F.z < G ? G : F.z) : (F.z > G ? G : F.z);
    const int style = markingStyle(marking);
    const int holder = BALL_getHolder();
    int32_t keys[MAX_RANKED], who[MAX_RANKED];
    int n = 0;
    for (int k = 1; k < them.playerCount && k < AI_TEAM_PLAYERS && n < MAX_RANKED; k++) {
        const int p = them.slots[k];
        if (!validPlayer(p))
            continue;
        const WorldPos &P = positionOf(p);
        const int64_t gz = (int64_t)G - P.z;
        int32_t r = 0;
        // Nearness to goal counts only up to a limit along z, the mean of the focus's distance
        // from the goal line and half the pitch length; beyond it r stays 0.
        if (std::llabs(gz) <= (std::llabs((int64_t)G - F.z) + PITCH_geometry.halfLength) / 2)
            r = closeness((gz * gz + (int64_t)P.x * P.x) / 256);
        // Three quarters of the focus's x are used, which draws the reference point towards the
        // middle: 800 becomes 600.
        const int64_t sx = (int64_t)P.x - 3 * (int64_t)F.x / 4, sz = (int64_t)P.z - Fz;
        const int32_t s = closeness((sx * sx + sz * sz) / 256);
        int32_t threat;
        // The holder gets 0, so he is not counted as a man to mark, and styles above 3 mark
        // nobody. Style 1 averages goal and focus, 2 takes the focus alone, and the rest, 0 and 3,
        // the goal alone.
        if (p == holder || style > 3)
            threat = 0;
        else if (style == 1)
            threat = (r + s) / 2;
        else if (style == 2)
            threat = s;
        else
            threat = r;
        keys[n] = threat;
        who[n] = p;
        n++;
    }
    MATH_sortpairs(n, keys, who);
    int count = 0;
    // Opponents with threat 0 may be written too, but sorted greatest first they follow the
    // counted ones, so the result tells how many leading entries to use.
    for (int i = 0; i < n && i < MARK_MAX_THREATS; i++) {
        if (list)
            list[i] = who[i];
        if (threats)
            threats[i] = keys[i];
        if (keys[i] >= 1)
            count++;
    }
    return count;
}

int MARK_point(int opponent, int style, WorldPos *out)
{
    if (!validPlayer(opponent) || !out)
        return 0;
    const WorldPos &P = positionOf(opponent);
    const int attacked = (AI_teams[AI_players[opponent].team & 1].side & 1) ^ 1;
    const WorldPos goal{0, 0, PITCH_geometry.goalLineZ[attacked]};
    const Heading d = MATH_atan2(goal.x - P.x, goal.z - P.z);
    const int32_t g = GEOM_approxLength(goal.x - P.x, goal.z - P.z);
    int32_t e;
    if (style == 3) {
        // Style 3 stands close: a fifth of the distance to goal, kept within 64..256.
        e = clampFixed(MATH_fixmul(g, 13107), 64, 256);
    } else {
        static const int32_t factors[3] = {19661, 16384, 13107}; // 0.3, 0.25, 0.2
        const int32_t f = style >= 0 && style < 3 ? factors[style] : 0;
        e = clampFixed(MATH_fixmul(PLAYER_distanceToBall(opponent), f), 256, 960);
        // The cap from the goal distance comes last and may go below the 256 minimum. Style 1 with
        // the ball 2000 away gives 500, but a goal 1000 away allows only 300.
        const int32_t cap = clampFixed(MATH_fixmul(g, 19661), 160, 960);
        if (e > cap)
            e = cap;
    }
    const int toBall = PLAYER_headingToBall(opponent);
    int diff = signedTurn(toBall - d);
    // A ball more than a quarter turn off the goal direction is folded forward on the same side: a
    // turn of 400 becomes 512 - 400 = 112, of which 39 is used. The marker thus stays on the goal
    // side.
    if (diff > 256 || diff < -256)
        diff = signedTurn((d - toBall) - 512);
    const Heading h = (Heading)((d + MATH_fixmul(diff, 22938)) & 1023); // 0.35 of the turn
    out->x = P.x + MATH_fixmul(e, MATH_sin(h));
    out->y = 0;
    out->z = P.z + MATH_fixmul(e, MATH_cos(h));
    return 1;
}

int32_t MARK_weight(int defender, int opponent)
{
    if (!validPlayer(defender) || !validPlayer(opponent))
        return 0;
    WorldPos Q{};
    MARK_point(opponent, markingStyle(AI_players[defender].team), &Q);
    const WorldPos &D = positionOf(defender);
    const int64_t dx = (int64_t)Q.x - D.x, dz = (int64_t)Q.z - D.z;
    // 1.0 on the marking point, falling with the squared distance: 512 away gives (512 - 128) x
    // 128 = 49152, or 0.75. From 1024 on it is zero or negative, which the final clamp makes 0.
    const int64_t w = (512 - (dx * dx + dz * dz) / 2048) * 128;
    WorldPos target{};
    FORMATION_getTarget(defender, &target);
    // A wide formation place weighs more: a target on the touchline gives 32 times halfWidth, one
    // in the middle 24 times.
    const int64_t h = ((int64_t)std::abs(target.x) + 3 * (int64_t)PITCH_geometry.halfWidth) * 8;
    const int64_t product = (h * w + 0x8000) >> 16;
    return clampFixed(product, 0, ONE);
}

// ---- the search ----------------------------------------------------------

int32_t MARK_solve(const int markers[][MARK_MAX_CANDIDATES], const int32_t values[][MARK_MAX_CANDIDATES], int rows,
                   int columns, int *chosenMarkers, int32_t *chosenValues)
{
    // Each row must come sorted greatest value first with its markers in the same order; the
    // search relies on it.
    if (rows <= 0 || rows > MARK_MAX_THREATS || columns <= 0 || columns > MARK_MAX_CANDIDATES)
        return -1;
    uint16_t items[MARK_HEAP_SLOTS + 1];
    int32_t keys[MARK_HEAP_SLOTS];
    int8_t vectors[MARK_HEAP_SLOTS][MARK_MAX_THREATS] = {};
    MarkHeap heap;
    MARKHEAP_init(&heap, MARK_HEAP_SLOTS, items, keys);
    auto sum = [&](const int8_t *choice) {
        int32_t total = 0;
        for (int r = 0; r < rows; r++)
            total += values[r][choice[r]];
        return total;
    };
    // Column 0 in each row gives the greatest total there can be, clashes aside. Later vectors
    // only move rows on to values that are no greater, so the first vector without a clash to
    // reach the root is the best, provided no push was refused.
    int8_t first[MARK_MAX_THREATS] = {};
    int slot = MARKHEAP_push(&heap, sum(first));
    if (slot < 0)
        return -1;
    std::memcpy(vectors[slot], first, sizeof first);
    bool pushing = true;
    while (heap.top > 1) {
        int8_t choice[MARK_MAX_THREATS];
        std::memcpy(choice, vectors[heap.items[1]], sizeof choice);
        const int32_t key = heap.keys[heap.items[1]];
        // The first row whose marker a later row picks too, with those rows.
        int group[MARK_MAX_THREATS], n = 0;
        // Only the first clash is dealt with; another one is found when a new vector reaches the
        // root.
        for (int i = 0; i < rows && n == 0; i++) {
            const int m = markers[i][choice[i]];
            for (int j = i + 1; j < rows; j++)
                if (markers[j][choice[j]] == m) {
                    if (n == 0)
                        group[n++] = i;
                    group[n++] = j;
                }
        }
        if (n == 0) {
            for (int r = 0; r < rows; r++) {
                if (chosenMarkers)
                    chosenMarkers[r] = markers[r][choice[r]];
                if (chosenValues)
                    chosenValues[r] = values[r][choice[r]];
            }
            return key;
        }
        // One new vector per member: he keeps his column, the others move on.
        for (int keep = 0; keep < n && pushing; keep++) {
            // At most one of the group can keep the shared marker, so these vectors cover each
            // possible answer. With row 0 at A 9, B 4 and row 1 at A 8, B 7, the start of 17
            // clashes on A; keeping row 0 gives 16, keeping row 1 gives 12, and 16 is taken next
            // and has no clash.
            int8_t next[MARK_MAX_THREATS];
            std::memcpy(next, choice, sizeof next);
            bool fits = true;
            for (int o = 0; o < n; o++)
                if (o != keep && ++next[group[o]] >= columns)
                    fits = false;
            // A row that must give way has no column left, so this branch holds no answer.
            if (!fits)
                continue;
            slot = MARKHEAP_push(&heap, sum(next));
            if (slot < 0) {
                // Vectors already queued are still worked through. An answer found after this has
                // distinct markers but may miss the greatest total.
                pushing = false;
                break;
            }
            std::memcpy(vectors[slot], next, sizeof next);
        }
        MARKHEAP_pop(&heap);
    }
    // No choice with distinct markers was found. A total of 0 is a real answer, so callers test
    // for below zero.
    return -1;
}

// ---- the assignment ------------------------------------------------------

void MARK_assignTeam(int team)
{
    if (team != 0 && team != 1)
        return;
    const AITeam &t = AI_teams[team];
    // 1, 2.
    TEAM_clearMarkLinks(team);
    int list[MARK_MAX_THREATS];
    int32_t threats[MARK_MAX_THREATS];
    int f = MARK_rankThreats(team ^ 1, list, threats);
    // 3: candidates from slot 1 on; wall members stay out at a free kick.
    int candidates[MARK_MAX_CANDIDATES], h = 0;
    for (int k = 1; k < t.playerCount && k < AI_TEAM_PLAYERS && h < MARK_MAX_CANDIDATES; k++) {
        const int p = t.slots[k];
        if (!validPlayer(p))
            continue;
        if (AI_state.playState == PLAYSTATE_FREE_KICK && (AI_players[p].flags & PLAYERFLAG_WALL))
            continue;
        candidates[h++] = p;
    }
    // The old links are already gone, so a team without candidates ends up marking nobody.
    if (h == 0)
        return;
    // 4: in play, one candidate is kept back to engage the holder.
    int engager = AI_NONE;
    const int holder = BALL_getHolder();
    if (AI_state.playState == PLAYSTATE_IN_PLAY && validPlayer(holder) && AI_players[holder].team != team) {
        const WorldPos &H = positionOf(holder);
        // The direction from the middle of the own goal to the holder. A candidate whose heading
        // to the ball agrees with it comes from the goal side and has the smallest angle factor.
        const Heading toHolder = MATH_atan2(H.x, H.z - PITCH_geometry.goalLineZ[t.side & 1]);
        int best = -1;
        int64_t bestCost = 0;
        for (int i = 0; i < h; i++) {
            const int a = foldedTurn(PLAYER_headingToBall(candidates[i]) - toHolder);
            // Distance times angle factor, in 64 bits as the product can outgrow 32. On equal cost
            // the earlier slot stays.
            const int64_t cost = (int64_t)PLAYER_distanceToBall(candidates[i]) * kEngageAngleWeight[a / 16];
            if (best < 0 || cost < bestCost) {
                best = i;
                bestCost = cost;
            }
        }
        engager = candidates[best];
        // Taken out so that he is not also given a man to mark. If he was the only candidate, no
        // links are made but he is still stored at the end.
        for (int i = best; i < h - 1; i++)
            candidates[i] = candidates[i + 1];
        h--;
    }
    // 5: the weight matrix, each row sorted greatest first.
    int markers[MARK_MAX_THREATS][MARK_MAX_CANDIDATES];
    int32_t values[MARK_MAX_THREATS][MARK_MAX_CANDIDATES];
    const bool restart = setPieceState();
    for (int k = 0; k < f; k++) {
        WorldPos spot{};
        if (restart)
            MARK_point(list[k], 3, &spot);
        for (int c = 0; c < h; c++) {
            int32_t w;
            if (restart) {
                if (AI_players[candidates[c]].flags & PLAYERFLAG_WALL) {
                    // Free kicks have dropped the wall from the candidates already, so this
                    // applies at throw-ins and corners.
                    w = 0;
                } else {
                    const WorldPos &at = positionOf(candidates[c]);
                    const int64_t d = GEOM_approxLength(spot.x - at.x, spot.z - at.z);
                    // Falls evenly from 1.0 on the spot to 0 at 4096: a distance of 1024 gives
                    // 65536 - 16384 = 49152, or 0.75.
                    w = ONE - clampFixed(16 * d, 0, ONE);
                }
            } else {
                w = MARK_weight(candidates[c], list[k]);
            }
            values[k][c] = MATH_fixmul(threats[k], w);
            markers[k][c] = candidates[c];
        }
        // Moves the markers along with their values, so each row ends up with its own order of
        // candidates.
        MATH_sortpairs(h, values[k], markers[k]);
    }
    // 6, 7.
    f = f < h ? f : h;
    // More rows than candidates could not get distinct markers, so the count was cut; the smallest
    // threats, being last, drop out.
    if (f > 0) {
        int chosen[MARK_MAX_THREATS];
        int32_t chosenValues[MARK_MAX_THREATS];
        if (MARK_solve(markers, values, f, h, chosen, chosenValues) < 0)
            return;
        // The search fills each row, even with a worthless pair; those of value 0 are not linked.
        for (int k = 0; k < f; k++)
            if (chosenValues[k] > 0)
                TEAM_linkMarker(chosen[k], list[k]);
    }
    if (engager != AI_NONE)
        g_freeEngager = engager;
}

int MARK_getFreeEngager() { return g_freeEngager; }
void MARK_resetFreeEngager() { g_freeEngager = AI_NONE; }
