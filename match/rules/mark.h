// Marking assignment: the defending team ranks the opponents by threat,
// weighs every defender for every threatening opponent, and a best-first
// search over a small priority heap finds the assignment of greatest total
// weight in which no defender marks two opponents. In open play one
// defender is kept back to engage the ball holder. The result is a set of
// marking links (TEAM_linkMarker).
//
// Players and teams are indices (-1 none); weights and threats are 16.16.
#pragma once

#include <cstdint>

struct WorldPos;

constexpr int MARK_MAX_THREATS = 5;
constexpr int MARK_MAX_CANDIDATES = 10;
constexpr int MARK_HEAP_SLOTS = 24;

// A binary max-heap of slot numbers keyed by an int per slot. Positions
// 1..top-1 are in use; positions from top on hold freed slots for reuse.
struct MarkHeap {
    uint16_t top;
    uint16_t allocated;
    uint16_t capacity;
    uint16_t *items;
    int32_t *keys;
};

void MARKHEAP_init(MarkHeap *heap, int capacity, uint16_t *items, int32_t *keys);
// The slot holding the key, or -1 when no slot is free.
int MARKHEAP_push(MarkHeap *heap, int32_t key);
void MARKHEAP_pop(MarkHeap *heap);

// Runs the assignment for the team and makes its marking links.
void MARK_assignTeam(int team);
// The opponents of the marking team (the other one) from slot 1 on, by
// threat, greatest first: at most MARK_MAX_THREATS into list and threats;
// the number of them with a threat of at least 1.
int MARK_rankThreats(int opponentTeam, int *list, int32_t *threats);
// The point from which a defender marks the opponent with a style (0..3).
int MARK_point(int opponent, int style, WorldPos *out);
// The defender's weight (0..65536) for marking the opponent in open play.
int32_t MARK_weight(int defender, int opponent);
// The best assignment of rows (opponents) to columns (candidates): each
// row's cells sorted by value, greatest first; markers[r][c] the candidate
// of a cell and values[r][c] its value. Writes each row's chosen marker and
// value; returns the total, or -1 when the search found no assignment in
// which no candidate marks two rows.
int32_t MARK_solve(const int markers[][MARK_MAX_CANDIDATES], const int32_t values[][MARK_MAX_CANDIDATES], int rows,
                   int columns, int *chosenMarkers, int32_t *chosenValues);

// The defender the last assignment kept back to engage the ball holder,
// -1 none; the restart positioning clears it.
int MARK_getFreeEngager();
void MARK_resetFreeEngager();
