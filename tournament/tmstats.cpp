// Player match records.
#include "tournament/tmstats.h"

#include "data/dbstats.h"

#include <algorithm>

namespace {

bool suspends(int t)
{
    return (t >= 5 && t <= 20) || t == 25 || t == 26 || (t >= 28 && t <= 33) || (t >= 35 && t <= 47) ||
           (t >= 49 && t <= 58);
}

} // namespace

int TM_statsDayOfYear(int year, int month, int day)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int n = day;
    for (int m = 0; m < month && m < 12; m++)
        n += m == 1 && year % 4 == 0 ? 29 : kDays[m];
    return n;
}

int TM_recordPlayerMatch(ZDTM_CUP *, uint16_t player, uint16_t team, int goals, int yellowCards, int sentOff, int f,
                         int g, int year, int month, int day, int figure, int compType)
{
    PlayerStatsInfo st;
    const int index = DB_getPlayerStats(&st, team, player);
    if (st.banned)
        return 0;
    if (st.suspension) {
        // He served his suspension by missing this match.
        st.suspension = 0;
        DB_setPlayerStats(&st, team, player, index);
        return 0;
    }
    st.goals = (uint16_t)std::min(2047, st.goals + std::max(0, goals));
    st.condition = STATS_condition(g & 15, std::clamp(f, 0, 255), year & 3, TM_statsDayOfYear(year, month, day),
                                   std::clamp(figure, 0, 255));
    int yellow = std::max(0, yellowCards);
    int suspended = 0;
    if (suspends(compType)) {
        if (sentOff) {
            suspended = 1;
            yellow = 0;
        } else if (yellow >= 2) {
            suspended = 1;
        } else if (yellow == 1 && (st.yellowCards & 1)) {
            suspended = 1;
        }
    }
    st.redCards = (uint8_t)std::min(15, st.redCards + (sentOff ? 1 : 0));
    st.yellowCards = (uint8_t)std::min(15, st.yellowCards + yellow);
    st.cardPoints = (uint8_t)(st.yellowCards + 2 * st.redCards);
    st.suspension = (uint8_t)suspended;
    DB_setPlayerStats(&st, team, player, index);
    return 1;
}
