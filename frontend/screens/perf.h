// The performance screens ("tncperf", "clperf", "ccperf", "cmpperf",
// "u22perf", "touperf"): the leading scorers or the most booked players of
// the running competition, over all its teams or for one of them, in pages
// of ten rows.
#pragma once

#include <cstdint>

struct FEScreen;

enum {
    PERF_MAX_PLAYERS = 30, // players a table considers
    PERF_PAGE_ROWS = 10,
    PERF_MAX_ENTRANT_PLAYERS = 100 * 32,
};

void FESCR_perf_register();
intptr_t FESCR_perf_proc(FEScreen *screen, int message, intptr_t p1, intptr_t p2);
void FESCR_perf_fillTeams(FEScreen *screen);
void FESCR_perf_fillTable(FEScreen *screen);
void FESCR_perf_collectPlayers();
void FESCR_perf_showFilters(FEScreen *screen);
void FESCR_perf_showPaging(FEScreen *screen);

// The team of each listed player in goal order and in card order (tests).
int FESCR_perf_getOrderCount(int cards);
uint16_t FESCR_perf_getOrderTeam(int cards, int i);
// The players collected from the entrants' line-ups.
int FESCR_perf_getEntrantPlayerCount();
