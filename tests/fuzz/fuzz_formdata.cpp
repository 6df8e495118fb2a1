// Formation data (formdata.kpr) from outside: the first three bytes choose
// each team's rows of defence, midfield and attack; the rest is the file,
// at its own size. A file shorter than the table is refused as the match
// start refuses it; a whole one is loaded for both teams and every target
// and restart place is computed for reference points on and off the pitch.
// Nothing may be read outside the file, and every place must stay within
// reach of the pitch.
// fuzz-runs: 10000
#include "fuzz_input.h"

#include "data/teamsheet.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/formation.h"
#include "match/rules/tactics.h"
#include "tests/match/rules/formteams.h"

#include <cstdlib>
#include <cstring>

namespace {

void teams(const uint8_t rows[3])
{
    formteams::setUp();
    for (int t = 0; t < 2; t++) {
        // The rows a team sheet may hold: defence 0-10, midfield 0-14,
        // attack 0-5 (the sheets have fuzz targets of their own).
        TacticSet &set = AI_teams[t].sheet.sets[0];
        set.rows[0] = (uint8_t)(rows[0] % 11);
        set.rows[1] = (uint8_t)(rows[1] % 15);
        set.rows[2] = (uint8_t)(rows[2] % 6);
        set.marker = 1;
        TACTICS_resolveBlocks(&set);
    }
}

// Reference points off the pitch carry the grids' lines on past their
// ends, a few pitch lengths at most.
void near(const WorldPos &p)
{
    const int32_t reach = 1 << 18;
    if (p.x < -reach || p.x > reach || p.z < -reach || p.z > reach)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    teams(data);
    // Short inputs are mostly grown to the table's size (zeros after the
    // input), so that the loading paths see them.
    size_t bytes = size - 3;
    if (bytes < (size_t)FORMATION_DATA_BYTES && (data[0] & 0x80))
        bytes = FORMATION_DATA_BYTES;
    fuzz::Block file(bytes);
    std::memset(file.get(), 0, bytes);
    std::memcpy(file.get(), data + 3, size - 3 < bytes ? size - 3 : bytes);
    FORMATION_setData(file.get(), file.size);
    if (FORMATION_hasData() != (file.size >= (size_t)FORMATION_DATA_BYTES))
        abort();
    if (!FORMATION_hasData()) {
        FORMATION_setData(nullptr, 0);
        return 0;
    }
    FORMATION_init();
    for (int t = 0; t < 2; t++) {
        FORMATION_assignSlots(t, 0);
        FORMATION_loadSlots(t, 0);
    }
    FORMATION_update();
    for (int32_t x = -3000; x <= 3000; x += 1500)
        for (int32_t z = -7000; z <= 7000; z += 1750) {
            const WorldPos refs[2] = {{x, 0, z}, {-x, 0, -z}};
            FORMATION_computeTargets(0, 1, refs);
            for (int p = 0; p < 2 * AI_TEAM_PLAYERS; p++) {
                WorldPos out{};
                if (FORMATION_getTarget(p, &out))
                    near(out);
                for (int grid = 0; grid < 2; grid++) {
                    FORMATION_gridPosition(p, grid, &refs[p / AI_TEAM_PLAYERS], &out);
                    near(out);
                }
            }
        }
    const WorldPos centre{0, 0, 0};
    for (int t = 0; t < 2; t++)
        FORMATION_setRefPoint(t, &centre);
    for (int restart = 0; restart < 8; restart++)
        for (int p = 0; p < 2 * AI_TEAM_PLAYERS; p++) {
            WorldPos out{};
            FORMATION_getRestartPosition(restart, p, &out);
            near(out);
        }
    FORMATION_setData(nullptr, 0);
    return 0;
}
