// Pot strengths, the weighted count and the team index.
#include "tournament/tmplace.h"

#include "cmn/print.h"
#include "data/db.h"
#include "data/dbteam.h"
#include "tournament/tm.h"
#include "tournament/tmrandom.h"

namespace {

struct Pot {
    uint8_t strength;
    uint16_t teams[11];
};
const Pot kPots[] = {
    {9, {1370, 1335, 1330, 1362, 1369, 1343}},
    {8, {1339, 1337, 1352, 1368, 1356, 1386}},
    {7, {1328, 1318, 1331, 1373, 1363}},
    {6, {1387, 1359, 1372, 1405, 1357, 1360}},
    {5, {1375, 1325, 1365, 1338, 1342, 1397, 1395}},
    {4, {1322, 974, 1355, 1353, 1361, 1411}},
    {3, {976, 1340, 1334, 1382, 979, 1364, 1415}},
    {2, {1329, 1346, 1413, 1412}},
    {1, {978, 975, 1332, 1219, 1213, 1211, 1367, 1351, 1344, 1209, 1392}},
};

uint16_t g_index[TM_INDEX_TEAMS];
int g_indexCount = 0;

void addIndex(uint16_t team, bool unique)
{
    if (team == 0 || team == TM_BYE)
        return;
    if (unique)
        for (int i = 0; i < g_indexCount; i++)
            if (g_index[i] == team)
                return;
    if (g_indexCount >= TM_INDEX_TEAMS) {
        PRINT_print(PRINT_ALERT, "TM: the team index is full at %d teams; team %u left out\n", TM_INDEX_TEAMS, team);
        return;
    }
    g_index[g_indexCount++] = team;
}

int indexOf(uint16_t team)
{
    for (int i = 0; i < g_indexCount; i++)
        if (g_index[i] == team)
            return i;
    return -1;
}

bool isLeagueType(int t) { return (t >= 5 && t <= 11) || (t >= 13 && t <= 20) || t == 25; }

} // namespace

int TM_getPotStrength(uint16_t team)
{
    for (const Pot &p : kPots)
        for (uint16_t t : p.teams)
            if (t && t == team)
                return p.strength;
    return 5;
}

int TM_drawWeightedCount(ZDTM_CUP *cup)
{
    for (;;) {
        const int a = TM_random(cup, "weighted count a") % 9 + 1;
        const int b = TM_random(cup, "weighted count b") % 9;
        if (b < a)
            return a;
    }
}

int TM_buildTeamIndex(ZDTM_CUP *cup)
{
    g_indexCount = 0;
    for (int c = 0; c < cup->compCount && c < TM_COMPS; c++) {
        const ZDTM_STAGE &s = cup->comps[c].stage;
        for (const ZDTM_GROUP &g : s.groups)
            for (int i = 0; i < g.teamCount && i < TM_GROUP_TEAMS; i++)
                addIndex(g.teams[i], true);
    }
    const int type = cup->compType;
    if (isLeagueType(type) && TM_getContinentalStatus() == 2) {
        // The season's champions' cup direct entrants (request offset 604).
        for (int i = 0; i < 16; i++)
            addIndex(cup->request.season[(604 - TMREQ_SEASON) / 2 + i], true);
    }
    if (type == 37) {
        const int n = DB_listGroupTeams(66);
        DbTable *list = DB_table(DBT_SORT_TEAM);
        for (int i = 0; i < n; i++)
            addIndex((uint16_t)DB_listAt(list, i), false);
    }
    return g_indexCount;
}

int TM_teamIndexCount() { return g_indexCount; }
uint16_t TM_teamIndexAt(int i) { return i >= 0 && i < g_indexCount ? g_index[i] : 0; }

int TM_isTeamSeen(ZDTM_CUP *, uint16_t team)
{
    const int i = indexOf(team);
    if (i < 0 || i >= TMSAVE_SEEN_BYTES * 8)
        return 0;
    return (TM_getSaveBlock()[TMSAVE_SEEN + i / 8] >> (i % 8)) & 1;
}

void TM_markTeamSeen(ZDTM_CUP *, uint16_t team)
{
    const int i = indexOf(team);
    if (i < 0 || i >= TMSAVE_SEEN_BYTES * 8)
        return;
    TM_getSaveBlock()[TMSAVE_SEEN + i / 8] |= (uint8_t)(1 << (i % 8));
}
