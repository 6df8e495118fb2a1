// Formations: the block table, turning records, loading and slot
// assignment, and the interpolation of a record's grid for a reference
// point.
#include "match/rules/formation.h"

#include "data/teamsheet.h"
#include "match/pitch.h"
#include "match/records.h"
#include "match/rules/tactics.h"

#include <gtest/gtest.h>

#include "tests/match/banks.h"
#include "tests/match/rules/formteams.h"

#include <cstring>
#include <vector>

namespace {

// A formation data image whose record n holds n in every kick-off byte and
// a grid 0 made from the given cell function (file order: turned left-right
// as the file holds it).
template <class Cell>
std::vector<uint8_t> image(Cell cell)
{
    std::vector<uint8_t> out(FORMATION_DATA_BYTES, 0);
    for (int n = 0; n < FORMATION_RECORDS; n++) {
        int8_t *rec = reinterpret_cast<int8_t *>(out.data()) + n * FORMATION_RECORD_BYTES;
        for (int i = 0; i < 4; i++)
            rec[i] = (int8_t)(n % 100);
        for (int g = 0; g < 2; g++)
            for (int l = 0; l < 5; l++)
                for (int r = 0; r < 5; r++) {
                    int8_t x, z;
                    cell(n, g, l, 4 - r, &x, &z);
                    rec[FORMATION_cellOffset(g, l, r)] = (int8_t)-x;
                    rec[FORMATION_cellOffset(g, l, r) + 1] = z;
                }
    }
    return out;
}

class Formation : public ::testing::Test {
protected:
    void SetUp() override { formteams::setUp(); }
    void TearDown() override { FORMATION_setData(nullptr, 0); }
    // Loads the records of blocks 0, 7, 23 and 33 (a 4-4-2) for both teams.
    void load(const std::vector<uint8_t> &data)
    {
        data_ = data;
        FORMATION_setData(data_.data(), data_.size());
        FORMATION_init();
        for (int t = 0; t < 2; t++) {
            TacticSet &set = AI_teams[t].sheet.sets[0];
            set.rows[0] = 3;
            set.rows[1] = 5;
            set.rows[2] = 1;
            set.marker = 1;
            TACTICS_resolveBlocks(&set);
            FORMATION_loadSlots(t, 0);
        }
        FORMATION_update();
    }
    WorldPos at(int player, int grid, int32_t x, int32_t z)
    {
        WorldPos ref{x, 0, z}, out{-1, 77, -1};
        FORMATION_gridPosition(player, grid, &ref, &out);
        EXPECT_EQ(out.y, 77); // y is left alone
        return out;
    }
    std::vector<uint8_t> data_;
};

TEST_F(Formation, BlocksStartWhereTheBlocksBeforeThemEnd)
{
    FORMATION_init();
    EXPECT_EQ(FORMATION_firstRecord(0), 0);
    EXPECT_EQ(FORMATION_firstRecord(1), 1);
    EXPECT_EQ(FORMATION_firstRecord(2), 3);
    EXPECT_EQ(FORMATION_firstRecord(28), 0); // no records
    EXPECT_EQ(FORMATION_firstRecord(29), FORMATION_firstRecord(27) + 5);
    EXPECT_EQ(FORMATION_firstRecord(43), 0);
    EXPECT_EQ(FORMATION_firstRecord(47), FORMATION_RECORDS - 1);
}

TEST_F(Formation, TurningARecordHalfAroundTwiceRestoresIt)
{
    int8_t rec[FORMATION_RECORD_BYTES], before[FORMATION_RECORD_BYTES];
    for (int i = 0; i < FORMATION_RECORD_BYTES; i++)
        rec[i] = (int8_t)(i * 7 - 300);
    std::memcpy(before, rec, sizeof rec);
    FORMATION_mirror(rec, 1);
    EXPECT_EQ(rec[0], (int8_t)-before[0]);
    EXPECT_EQ(rec[1], before[1]);
    EXPECT_EQ(rec[FORMATION_cellOffset(1, 2, 0)], (int8_t)-before[FORMATION_cellOffset(1, 2, 4)]);
    EXPECT_EQ(rec[FORMATION_cellOffset(1, 2, 0) + 1], before[FORMATION_cellOffset(1, 2, 4) + 1]);
    FORMATION_mirror(rec, 1);
    EXPECT_EQ(std::memcmp(rec, before, sizeof rec), 0);
    for (int n = 0; n < 2; n++) {
        FORMATION_mirror(rec, 0);
        FORMATION_mirror(rec, 1);
    }
    EXPECT_EQ(std::memcmp(rec, before, sizeof rec), 0);
    FORMATION_mirror(rec, 2); // any other mode does nothing
    EXPECT_EQ(std::memcmp(rec, before, sizeof rec), 0);
}

// Grid cells of a bent shape: every cell a different place.
void bent(int, int, int l, int r, int8_t *x, int8_t *z)
{
    *x = (int8_t)(r * 12 - 24 + l * l);
    *z = (int8_t)(l * 15 - 30 + (r % 2) * 3);
}

TEST_F(Formation, AReferencePointOnAGridNodeGivesThatNode)
{
    load(image(bent));
    const int32_t hw = PITCH_geometry.halfWidth, hl = PITCH_geometry.halfLength;
    const int32_t qw = PITCH_geometry.width / 4, ql = PITCH_geometry.length / 4;
    // (The pitch's width splits into quarters of 892.5: only every other
    // column lies on a whole unit.)
    for (int l = 0; l < 4; l++)
        for (int r = 0; r < 4; r += 2) {
            int8_t x, z;
            bent(0, 0, l, r, &x, &z);
            const WorldPos p = at(3, 0, -hw + r * qw, -hl + l * ql);
            EXPECT_EQ(p.x, x * FORMATION_UNIT) << l << "," << r;
            EXPECT_EQ(p.z, z * FORMATION_UNIT) << l << "," << r;
        }
    // Beyond the goal line: row 3 with fraction 1.0, the grid's top row;
    // before the other goal line: row 0 with fraction 0.
    int8_t x, z;
    bent(0, 0, 4, 0, &x, &z);
    WorldPos p = at(3, 0, -hw, hl + 500);
    EXPECT_EQ(p.x, x * FORMATION_UNIT);
    EXPECT_EQ(p.z, z * FORMATION_UNIT);
    bent(0, 0, 0, 0, &x, &z);
    p = at(3, 0, -hw - 300, -hl - 500);
    EXPECT_EQ(p.x, x * FORMATION_UNIT);
    EXPECT_EQ(p.z, z * FORMATION_UNIT);
}

TEST_F(Formation, ARectangularCellInterpolatesBilinearly)
{
    // Columns and rows at uneven spacing: every cell a rectangle.
    static const int8_t xs[5] = {-50, -20, 0, 35, 60}, zs[5] = {-70, -40, -5, 20, 80};
    load(image([](int, int, int l, int r, int8_t *x, int8_t *z) {
        *x = xs[r];
        *z = zs[l];
    }));
    const int32_t hw = PITCH_geometry.halfWidth, hl = PITCH_geometry.halfLength;
    for (int32_t rx : {-1700, -900, -13, 444, 1600})
        for (int32_t rz : {-2700, -1500, 7, 1300, 2600}) {
            const double fx = (rx + hw) / (PITCH_geometry.width / 4.0), fz = (rz + hl) / (PITCH_geometry.length / 4.0);
            const int c = (int)fx, l = (int)fz;
            const double b = fx - c, a = fz - l;
            const double ex = FORMATION_UNIT * (xs[c] + b * (xs[c + 1] - xs[c]));
            const double ez = FORMATION_UNIT * (zs[l] + a * (zs[l + 1] - zs[l]));
            const WorldPos p = at(5, 0, rx, rz);
            EXPECT_NEAR(p.x, ex, 1.5) << rx << "," << rz;
            EXPECT_NEAR(p.z, ez, 1.5) << rx << "," << rz;
        }
}

TEST_F(Formation, Side1TeamsPlayTheShapeTurnedHalfAround)
{
    load(image(bent));
    EXPECT_EQ(FORMATION_isMirrored(0), 0);
    EXPECT_EQ(FORMATION_isMirrored(1), 1);
    for (int32_t rx : {-1200, 300})
        for (int32_t rz : {-2000, 900}) {
            const WorldPos mine = at(4, 1, rx, rz), theirs = at(15, 1, -rx, -rz);
            EXPECT_NEAR(theirs.x, -mine.x, 2);
            EXPECT_NEAR(theirs.z, -mine.z, 2);
        }
    // The sides change: both teams' records turn.
    AI_teams[0].side = 1;
    AI_teams[1].side = 0;
    FORMATION_update();
    EXPECT_EQ(FORMATION_isMirrored(0), 1);
    EXPECT_EQ(FORMATION_isMirrored(1), 0);
    const WorldPos mine = at(15, 1, 300, 900), theirs = at(4, 1, -300, -900);
    EXPECT_NEAR(theirs.x, -mine.x, 2);
    EXPECT_NEAR(theirs.z, -mine.z, 2);
}

TEST_F(Formation, LoadingTakesTheKeeperThenTheSetsBlocks)
{
    load(image(bent));
    // Records: block 0, then blocks 7 (4), 23 (4) and 33 (2), each turned
    // left-right (the kick-off x bytes negated).
    const int expected[11] = {0, FORMATION_firstRecord(7), FORMATION_firstRecord(7) + 1, FORMATION_firstRecord(7) + 2,
                              FORMATION_firstRecord(7) + 3, FORMATION_firstRecord(23), FORMATION_firstRecord(23) + 1,
                              FORMATION_firstRecord(23) + 2, FORMATION_firstRecord(23) + 3, FORMATION_firstRecord(33),
                              FORMATION_firstRecord(33) + 1};
    for (int k = 0; k < 11; k++) {
        EXPECT_EQ(FORMATION_getSlotRecord(0, k)[0], (int8_t)-(expected[k] % 100)) << k;
        EXPECT_EQ(FORMATION_getSlotRecord(0, k)[1], (int8_t)(expected[k] % 100)) << k;
    }
}

TEST_F(Formation, SlotsFollowTheLineUpOfTacticSet0)
{
    load(image(bent));
    TacticSet &set = AI_teams[0].sheet.sets[0];
    // The eleven lists the players in reverse slot order.
    for (int e = 0; e < 11; e++)
        set.eleven[e].player = (uint16_t)AI_players[10 - e].dbId;
    FORMATION_assignSlots(0, 0);
    for (int k = 0; k < 11; k++)
        EXPECT_EQ(AI_players[k].formationSlot, 10 - k);
    // Marker 0 (a drill without a goalkeeper): the first listed keeps his.
    set.marker = 0;
    AI_players[10].formationSlot = 7;
    FORMATION_assignSlots(0, 0);
    EXPECT_EQ(AI_players[10].formationSlot, 7);
    // Six on the pitch: nothing changes.
    set.marker = 1;
    AI_teams[0].playerCount = 6;
    FORMATION_assignSlots(0, 0);
    EXPECT_EQ(AI_players[10].formationSlot, 7);
}

TEST_F(Formation, TheBuiltDataHasItsSizeAndKeepsKickOffsInTheHalf)
{
    const std::vector<uint8_t> &built = testbanks::formationData();
    ASSERT_EQ(built.size(), (size_t)FORMATION_DATA_BYTES) << "the formation data is built with the game's data";
    load(built);
    for (int t = 0; t < 2; t++)
        for (int k = 0; k < 11; k++) {
            const int player = t * AI_TEAM_PLAYERS + k;
            for (int kicking = 0; kicking < 2; kicking++) {
                AI_state.restartTeam = kicking ? t : t ^ 1;
                WorldPos p{};
                FORMATION_getRestartPosition(0, player, &p);
                EXPECT_TRUE(t == 0 ? p.z <= 0 : p.z >= 0) << player;
                if (!kicking) {
                    EXPECT_GT((int64_t)p.x * p.x + (int64_t)p.z * p.z, 480 * 480) << player;
                }
            }
        }
}

} // namespace
