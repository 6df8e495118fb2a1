// Placeholder: the loose-ball race. Not built yet: the scan never runs; the
// two rows only hold what BALLRACE_setChaser writes.
#include "match/player/ballrace.h"

#include "match/records.h"

namespace {

// Keeps one row per team: setting a chaser overwrites the row of that player's team, the getters
// read it back, and the winner and the lead compare the two arrivals, where -1 means no arrival
// and the smaller value wins.
struct Row {
    int chaser = AI_NONE;
    int32_t arrival = -1;
    int32_t value = 0;
};
Row rows[2];

bool validTeam(int team) { return team == 0 || team == 1; }

} // namespace

int BALLRACE_update() { return 0; }

void BALLRACE_reset()
{
    rows[0] = rows[1] = Row{};
}

int BALLRACE_getChaser(int team) { return validTeam(team) ? rows[team].chaser : AI_NONE; }

int32_t BALLRACE_getArrival(int team)
{
    return validTeam(team) && rows[team].chaser != AI_NONE ? rows[team].arrival : -1;
}

int32_t BALLRACE_getValue(int team) { return validTeam(team) ? rows[team].value : 0; }

void BALLRACE_setChaser(int player, int32_t arrival, int32_t value)
{
    if (player < 0 || player >= AI_PLAYERS)
        return;
    rows[AI_players[player].team & 1] = Row{player, arrival, value};
}

int BALLRACE_getWinningTeam()
{
    int32_t a = rows[0].arrival, b = rows[1].arrival;
    // Two empty rows (-1 and -1) also end here, so the tests below meet at most one -1.
    if (a == b)
        return -1;
    if (a == -1)
        return 1;
    if (b == -1)
        return 0;
    return a < b ? 0 : 1;
}

int32_t BALLRACE_getLead(int team)
{
    if (!validTeam(team) || rows[team].arrival == -1)
        return -180;
    if (rows[team ^ 1].arrival == -1)
        return 180;
    // Positive when this team arrives first: arrivals 40 and 55 give team 0 a lead of 15 and team
    // 1 one of -15.
    return rows[team ^ 1].arrival - rows[team].arrival;
}
