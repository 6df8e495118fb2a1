// Ball tables: what the builder records, the file image, and the rules by
// which a match set-up loads, builds and saves them.
#include "match/balltab.h"
#include "match/ball.h"
#include "match/ballflight.h"
#include "match/pitch.h"
#include "match/records.h"
#include "cmn/config.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr Fixed ONE = FIXED_ONE;

// The file as the fake store holds it.
std::map<std::string, std::vector<uint8_t>> store;
int loads = 0, saves = 0;

void *fakeLoad(const char *name, int *size)
{
    loads++;
    auto it = store.find(name);
    if (it == store.end())
        return nullptr;
    void *copy = std::malloc(it->second.size() + 1);
    std::memcpy(copy, it->second.data(), it->second.size());
    *size = (int)it->second.size();
    return copy;
}

void fakeRelease(void *buffer)
{
    std::free(buffer);
}

int fakeSave(const char *name, const void *bytes, int size)
{
    saves++;
    const uint8_t *b = static_cast<const uint8_t *>(bytes);
    store[name] = std::vector<uint8_t>(b, b + size);
    return 1;
}

alignas(8) unsigned char configBlock[1 << 16];

std::vector<uint8_t> image(const BallTables &t)
{
    std::vector<uint8_t> out(BALLTAB_FILE_BYTES);
    BALL_writeTableImage(&t, out.data());
    return out;
}

class BallTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(CONFIG_init(256, configBlock, sizeof configBlock), 1);
        CONFIG_settext("PRETTY_LOB_MAX_Y_VELOCITY", "9.0");
        std::memset(AI_players, 0, sizeof AI_players);
        std::memset(AI_teams, 0, sizeof AI_teams);
        std::memset(&AI_state, 0, sizeof AI_state);
        std::memset(&AI_clock, 0, sizeof AI_clock);
        GameOptions *o = OPTIONS_getCurrent();
        OPTIONS_setSpecialFlag0(o, 0);
        OPTIONS_setMatchWeather(o, 0);
        OPTIONS_setMatchStadium(o, 0);
        PITCH_clear();
        PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
        std::memset(&BALL_state, 0, sizeof BALL_state);
        BALL_state.airDragXZ = 0.004f;
        BALL_state.airDragY = 0.004f;
        BALL_state.gravity = -0.143f;
        BALL_setWeatherSet(0, 0.75f, 0.6f, 0.99f);
        BallTableFile f{fakeLoad, fakeRelease, fakeSave};
        BALL_setTableFile(&f);
        BALL_forgetTables();
        setUpMatch(); // the ball's constants
        store.clear();
        loads = saves = 0;
        std::memset(&BALL_tables, 0, sizeof BALL_tables);
    }
    void TearDown() override
    {
        BALL_setTableFile(nullptr);
        BALL_forgetTables();
        CONFIG_shutdown();
    }
    // A match set-up: the constants, then load or build.
    static void setUpMatch() { BALL_calculateTables(nullptr, 0); }
    static std::vector<uint8_t> built()
    {
        BallTables saved = BALL_tables;
        BALL_buildTables();
        std::vector<uint8_t> out = image(BALL_tables);
        BALL_tables = saved;
        return out;
    }
};

TEST_F(BallTab, FlightTimeAndCurlTables)
{
    setUpMatch();
    const BallTables &t = BALL_tables;
    EXPECT_EQ(t.flightTime[0], 0);
    EXPECT_EQ(t.flightTime[1], 65535); // one unit per unit of speed after one tick
    EXPECT_EQ(t.curl[0], 0);
    // Longer flights cover more per unit of speed: the speed per unit falls,
    // and near 1 / (distance after n ticks at speed 1).
    for (int n = 2; n < BALLTAB_TICKS; n++)
        ASSERT_LE(t.flightTime[n], t.flightTime[n - 1]) << n;
    double covered = (1 - std::pow(1 - 0.004, 100)) / 0.004;
    EXPECT_NEAR(t.flightTime[100] / 65536.0, 1.0 / covered, 2e-4);
    // Spin bends the path more the longer it flies.
    EXPECT_GT(t.curl[300], t.curl[100]);
    EXPECT_GT(t.curl[100], 0);
}

TEST_F(BallTab, LaunchTablesRecordTheIntegratorsFlights)
{
    setUpMatch();
    for (int k = 0; k < BALLTAB_LAUNCH_TABLES; k++) {
        int filled = 0;
        int previous = -1;
        for (int i = 0; i < BALLTAB_ENTRIES; i++) {
            const BallTableEntry &e = BALL_tables.launch[k][i];
            if (e.tick < 0)
                continue;
            filled++;
            ASSERT_EQ(e.tick, i);
            EXPECT_GE(e.launchVy, previous) << k << " " << i; // steeper launches come down later
            previous = e.launchVy;
            if (i < BALL_PATH_POINTS) {
                EXPECT_GT(e.plainX, 0);
            }
        }
        EXPECT_GT(filled, 400) << k;
    }
    // A roll entry: fly its launch and it starts rolling 7 ticks before the
    // entry's tick, at the entry's x.
    for (int i = 40; i < 200; i++) {
        const BallTableEntry &e = BALL_tables.launch[BALLTAB_ROLL][i];
        if (e.tick < 0 || (i > 0 && BALL_tables.launch[BALLTAB_ROLL][i - 1].launchVy == e.launchVy))
            continue;
        FixVec3 origin{0, 0, 0};
        BALL_placeFixed(&origin, 0);
        BALL_startFlight(&BALL_state.path, 16 * ONE, e.launchVy, 0, 0, 300);
        EXPECT_EQ(BALL_state.path.rollTick + 7, i);
        EXPECT_EQ(BALL_state.path.points[i].x >> 16, e.plainX);
        // The spun launch curls off the x axis, to negative z for negative spin.
        EXPECT_NE(e.spunHeading, 0);
        EXPECT_NEAR(e.spunDistance, e.plainX, e.plainX / 20 + 2);
        break;
    }
    // The first bounce comes before the second, for the same launch.
    const BallTableEntry &b1 = BALL_tables.launch[1][60];
    ASSERT_GE(b1.tick, 0);
    FixVec3 origin{0, 0, 0};
    BALL_placeFixed(&origin, 0);
    BALL_startFlight(&BALL_state.path, 16 * ONE, b1.launchVy, 0, 0, 300);
    ASSERT_GE(BALL_state.path.listCount[BALL_LIST_BOUNCES], 1);
    EXPECT_LE(BALL_state.path.lists[BALL_LIST_BOUNCES][0], 60);
}

TEST_F(BallTab, BuildingLeavesTheBallAsItWas)
{
    WorldPos p{100, 0, -300};
    BALL_place(&p, 0);
    BALL_startFlight(&BALL_state.path, ONE, 2 * ONE, 0, 0, 50);
    uint32_t kicks = BALL_state.kickCount;
    FixVec3 pos = BALL_state.fixPos;
    int ahead = BALL_state.path.ahead;
    setUpMatch();
    EXPECT_EQ(BALL_state.kickCount, kicks);
    EXPECT_EQ(BALL_state.fixPos.x, pos.x);
    EXPECT_EQ(BALL_state.fixPos.z, pos.z);
    EXPECT_EQ(BALL_state.path.ahead, ahead);
    // And building twice gives the same block.
    std::vector<uint8_t> a = image(BALL_tables);
    setUpMatch();
    EXPECT_EQ(a, image(BALL_tables));
}

TEST_F(BallTab, ImageIsLittleEndianAndExactlySized)
{
    setUpMatch();
    std::vector<uint8_t> bytes = image(BALL_tables);
    ASSERT_EQ(bytes.size(), 61280u);
    EXPECT_EQ(bytes[2], 0xFF); // T1[1] = 65535
    EXPECT_EQ(bytes[3], 0xFF);
    int32_t tick = (int32_t)(bytes[1280] | bytes[1281] << 8 | bytes[1282] << 16 | (uint32_t)bytes[1283] << 24);
    EXPECT_EQ(tick, BALL_tables.launch[0][0].tick);
    static BallTables back;
    ASSERT_EQ(BALL_readTableImage(bytes.data(), 61280, &back), 1);
    EXPECT_EQ(image(back), bytes);
    for (int size : {0, 61279, 61281}) {
        std::vector<uint8_t> other(bytes);
        other.resize((size_t)size);
        EXPECT_EQ(BALL_readTableImage(other.data(), size, &back), 0) << size;
    }
    EXPECT_EQ(BALL_readTableImage(nullptr, 61280, &back), 0);
}

TEST_F(BallTab, AbsentRebuildsEveryMatchAndNeverSaves)
{
    setUpMatch();
    setUpMatch();
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(BALL_tablesLoaded(), 0);
    EXPECT_EQ(image(BALL_tables), built());
    CONFIG_setint("REBUILD_BALL_TABLES", 1);
    setUpMatch();
    EXPECT_EQ(saves, 0);
}

TEST_F(BallTab, TwoRebuildsAndSaves)
{
    CONFIG_setint("REBUILD_BALL_TABLES", 2);
    setUpMatch();
    EXPECT_EQ(loads, 0);
    ASSERT_EQ(saves, 1);
    EXPECT_EQ(store[BALLTAB_FILE_NAME], image(BALL_tables));
    EXPECT_EQ(BALL_tablesLoaded(), 0);
}

TEST_F(BallTab, ZeroLoadsTheFileOnceARun)
{
    // A file whose entries differ from a build shows where the tables came from.
    std::vector<uint8_t> file = built();
    file[2] = 0x34;
    file[3] = 0x12;
    store[BALLTAB_FILE_NAME] = file;
    CONFIG_setint("REBUILD_BALL_TABLES", 0);
    setUpMatch();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(BALL_tablesLoaded(), 1);
    EXPECT_EQ(BALL_tables.flightTime[1], 0x1234);
    // The next match keeps the tables in memory.
    BALL_tables.flightTime[1] = 7;
    setUpMatch();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(BALL_tables.flightTime[1], 7);
    EXPECT_EQ(saves, 0);
}

TEST_F(BallTab, ABadFileIsRebuiltAndNotRemembered)
{
    CONFIG_setint("REBUILD_BALL_TABLES", 0);
    std::vector<uint8_t> good = built();
    struct Case {
        const char *what;
        size_t size; // 0: no file
    } cases[] = {{"missing", 0}, {"truncated", 61279}, {"half", 30000}, {"long", 61281}};
    for (const Case &c : cases) {
        store.clear();
        if (c.size) {
            std::vector<uint8_t> f(good);
            f.resize(c.size, 0xEE);
            for (size_t i = 0; i < 640 && i < f.size(); i++)
                f[i] = 0x55;
            store[BALLTAB_FILE_NAME] = f;
        }
        std::memset(&BALL_tables, 0, sizeof BALL_tables);
        int before = loads;
        setUpMatch();
        EXPECT_EQ(loads, before + 1) << c.what;
        EXPECT_EQ(BALL_tablesLoaded(), 0) << c.what;
        EXPECT_EQ(image(BALL_tables), good) << c.what;
    }
    // A good file afterwards is still loaded.
    store[BALLTAB_FILE_NAME] = good;
    setUpMatch();
    EXPECT_EQ(BALL_tablesLoaded(), 1);
}

} // namespace
