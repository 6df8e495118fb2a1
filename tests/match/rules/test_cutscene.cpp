// In-game cut-scenes: the scene files and their checks, the registry and
// the pick, the camera stream choice, the scene clock and its time ramps,
// the figure and camera events, and the choice of type and variant.
#include "match/rules/cutscene.h"

#include "cmn/bytes.h"
#include "data/matchsetup.h"
#include "match/actor.h"
#include "match/ball.h"
#include "match/records.h"
#include "match/rng.h"
#include "match/rules/fouls.h"
#include "match/stats.h"
#include "presentation/camera.h"
#include "shell/event.h"
#include "shell/options.h"

#include <gtest/gtest.h>

#include "tests/match/twoteams.h"

#include <algorithm>
#include <deque>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first. Negative values keep their two's complement bits, so -90 is written as 0xFFA6.
void put16(Bytes &b, int v)
{
    b.push_back((uint8_t)v);
    b.push_back((uint8_t)(v >> 8));
}
void put32(Bytes &b, uint32_t v)
{
    put16(b, (int)(v & 0xFFFF));
    put16(b, (int)(v >> 16));
}

// A key block of events already in bytes.
Bytes block(int key, int count, const Bytes &events)
{
    // The count is whatever the caller says and is not checked against the events, so a test can
    // announce two events and supply one.
    Bytes b;
    put16(b, key);
    put16(b, count);
    b.insert(b.end(), events.begin(), events.end());
    return b;
}

// The defaults make a scene that registers cleanly: type 8, variant 0, the accepted version 131
// and one empty camera stream. A test changes only what it is about.
struct SceneSpec {
    int type = 8, variant = 0;
    uint32_t mask = 1;
    int version = 131;
    int lastKey = 5;
    int sideRule = 11;
    Bytes figures;                // key blocks
    Bytes options;                // option bytes (the end option is added)
    int optionCount = 0;
    std::vector<Bytes> cameras{Bytes{}}; // key blocks of each stream
    int paths = 0;                // one-point paths
};

Bytes makeScene(const SceneSpec &s)
{
    // The parts follow in a set order: header, one word for each camera stream, figure blocks,
    // options, camera streams, path headers, path points. Registration walks the same layout, so a
    // part moved or resized here shifts everything behind it.
    Bytes b(CUTSCENE_HEADER_BYTES, 0);
    bytes::putLE16(&b[CSH_TYPE], (uint16_t)s.type);
    bytes::putLE16(&b[CSH_VARIANT], (uint16_t)s.variant);
    bytes::putLE32(&b[CSH_MASK], s.mask);
    b[CSH_VERSION] = (uint8_t)s.version;
    bytes::putLE32(&b[CSH_PATHS], (uint32_t)s.paths);
    bytes::putLE32(&b[CSH_LAST_KEY], (uint32_t)s.lastKey);
    bytes::putLE16(&b[CSH_STREAMS], (uint16_t)s.cameras.size());
    // The option block is found by the length of the figure blocks in front of it, so this has to
    // match what is appended below.
    bytes::putLE16(&b[CSH_OPTIONS], (uint16_t)s.figures.size());
    b[CSH_SIDE_RULE] = (uint8_t)s.sideRule;
    std::memcpy(&b[CSH_MUSIC], "tune", 4);
    for (size_t i = 0; i < s.cameras.size(); i++)
        put32(b, 0);
    b.insert(b.end(), s.figures.begin(), s.figures.end());
    Bytes opt;
    put16(opt, 0);
    // The first half is a place for the block's size, filled in below. The count includes the end
    // option added here, so a scene without options says 1.
    put16(opt, s.optionCount + 1);
    opt.insert(opt.end(), s.options.begin(), s.options.end());
    opt.push_back(4);
    // Padded to an even length before the size is written, so the size covers the pad: with no
    // options it is 2 + 2 + 1 + 1 = 6.
    if (opt.size() & 1)
        opt.push_back(0);
    bytes::putLE16(opt.data(), (uint16_t)opt.size());
    b.insert(b.end(), opt.begin(), opt.end());
    for (const Bytes &c : s.cameras) {
        // A camera stream's length includes its own two bytes, so an empty stream is written as 2.
        put16(b, (int)c.size() + 2);
        b.insert(b.end(), c.begin(), c.end());
    }
    // All path headers come first and all points after them, not path by path. The 1 is each
    // path's number of points.
    for (int i = 0; i < s.paths; i++) {
        Bytes h(CUTSCENE_PATH_BYTES, 0);
        bytes::putLE32(&h[0], 1);
        b.insert(b.end(), h.begin(), h.end());
    }
    for (int i = 0; i < s.paths; i++) {
        put32(b, 0);
        put32(b, 0);
        b.resize(b.size() + CUTSCENE_POINT_BYTES, 0);
    }
    return b;
}

// The -1 files the scene under the type in its own header. The registry keeps pointing into these
// bytes, so they must outlive their registration.
int reg(const Bytes &b) { return CUTSCENE_register(-1, b.data(), (int)b.size()); }

// Events in bytes.
Bytes ev(int code, std::initializer_list<int> halves = {})
{
    Bytes b;
    put16(b, code);
    for (int h : halves)
        put16(b, h);
    return b;
}
Bytes fig(int code, int side, int slot, std::initializer_list<int> halves = {})
{
    // Figure events carry a side byte and a slot byte between the code and the operands, which is
    // what sets them apart from the plain events of ev.
    Bytes b;
    put16(b, code);
    b.push_back((uint8_t)side);
    b.push_back((uint8_t)slot);
    for (int h : halves)
        put16(b, h);
    return b;
}
Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes b;
    for (const Bytes &p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}

// Some tests store other pairs here, such as a key and a height, so the meaning of the two numbers
// depends on who fills it.
std::vector<std::pair<int, int32_t>> g_marks; // event, key time in ticks
int32_t g_clock;
// Records g_clock as it stands, so the time is of use only in a test that keeps the clock itself.
void mark(int id, const void *) { g_marks.emplace_back(id, g_clock); }

// Each test gets two full teams, an empty registry and match records in which nothing has happened
// yet, so that any choice of scene comes from what the test itself sets.
class CutScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(twoteams::setUp(actors));
        OPTIONS_init();
        OPTIONS_setCutScenes(OPTIONS_getCurrent(), 1);
        for (int t = 0; t < 2; t++) {
            AI_teams[t].playerCount = AI_TEAM_PLAYERS;
            MATCHSETUP_sides[t].onPitch = AI_TEAM_PLAYERS;
        }
        STATS_reset();
        RULES_foul = FoulRecord{};
        // Player 0 is a real player, so "nobody" has to be -1 and not the zero the record starts
        // with. The winner is set to 2 for the same reason, as 0 and 1 are teams.
        RULES_foul.fouler = RULES_foul.fouled = -1;
        AI_state.goalScorer = AI_state.ownGoalPlayer = -1;
        AI_state.winner = 2;
        for (int t = 0; t < 2; t++)
            BALL_state.teamLastKicker[t] = -1;
        BALL_state.lastKicker = BALL_state.prevHolder = -1;
        // Picking a scene draws on the random numbers; a set seed makes each run pick alike.
        RNG_seed(7);
        EVENT_reset();
        CUTSCENE_init();
        g_marks.clear();
    }
    void TearDown() override
    {
        // Empties the registry, whose entries point into bytes that go away with the test.
        CUTSCENE_init();
        EVENT_reset();
        MATCHSETUP_sides[0] = MATCHSETUP_sides[1] = MatchTeam{};
        twoteams::tearDown(actors);
    }
    // Files a scene and plays it from key 0 with these signs.
    const CutSceneFile *start(Bytes bytes, int xs = 1, int zs = 1)
    {
        // Kept before it is filed, because the registry holds on to the address of the bytes.
        kept.push_back(std::move(bytes));
        const Bytes &scene = kept.back();
        EXPECT_EQ(reg(scene), CUTSCENE_FILED);
        // Type and variant are read back from the first four bytes of the scene. Index 0 is asked
        // for, so this works only for the first scene filed in its slot.
        const CutSceneFile *f = CUTSCENE_getSlotScene(bytes::getLE16(scene.data()), bytes::getLE16(scene.data() + 2), 0,
                                                       nullptr);
        CUTSCENE_setTestScene(f, 0, xs, zs);
        CUTSCENE_setState(CUTSCENE_STATE_PLAYING);
        return f;
    }
    int actors[AI_PLAYERS] = {};
    // A deque leaves its earlier elements where they are when it grows, so scenes already filed
    // stay valid.
    std::deque<Bytes> kept; // scenes filed by start()
};

// ---- files and registry ----

TEST_F(CutScene, RegistryKeepsEightyScenesASlotAndRefusesOldVersions)
{
    // The vector is built at its full size and never grows, so the addresses handed to the
    // registry stay good.
    std::vector<Bytes> scenes(81, makeScene(SceneSpec{}));
    for (int i = 0; i < 80; i++)
        ASSERT_EQ(reg(scenes[i]), CUTSCENE_FILED) << i;
    EXPECT_EQ(reg(scenes[80]), CUTSCENE_SLOT_FULL);
    EXPECT_EQ(CUTSCENE_getSlotCount(8, 0), 80);
    EXPECT_EQ(CUTSCENE_getSlotScene(8, 0, 79, nullptr)->base, scenes[79].data());

    SceneSpec old;
    old.version = 130;
    // A temporary will do here: a refused scene is not filed, so nothing points to its bytes
    // afterwards.
    EXPECT_EQ(reg(makeScene(old)), CUTSCENE_OLD_VERSION);
    EXPECT_EQ(CUTSCENE_register(-1, nullptr, 0), CUTSCENE_NO_FILE);
    // A type given by the caller files the scene under it.
    SceneSpec other;
    other.variant = 3;
    const Bytes b = makeScene(other);
    // Only the type is overridden. The variant, 3, still comes from the file, and slot (2, 3)
    // receives the scene instead of (8, 3).
    EXPECT_EQ(CUTSCENE_register(2, b.data(), (int)b.size()), CUTSCENE_FILED);
    EXPECT_EQ(CUTSCENE_getSlotCount(2, 3), 1);
}

TEST_F(CutScene, UnregisteringTheFirstOfThreeMovesTheOthersDown)
{
    std::vector<Bytes> s(3, makeScene(SceneSpec{}));
    for (const Bytes &b : s)
        ASSERT_EQ(reg(b), CUTSCENE_FILED);
    CUTSCENE_setSlot(8, 0);
    CUTSCENE_pick(); // marks one of them used
    int used[3];
    // Which of the three was picked does not matter. The marks are noted so that they can be
    // compared after the move.
    for (int i = 0; i < 3; i++)
        CUTSCENE_getSlotScene(8, 0, i, &used[i]);
    EXPECT_EQ(CUTSCENE_unregister(-1, s[0].data()), 1);
    EXPECT_EQ(CUTSCENE_getSlotCount(8, 0), 2);
    for (int i = 0; i < 2; i++) {
        int u = -1;
        EXPECT_EQ(CUTSCENE_getSlotScene(8, 0, i, &u)->base, s[i + 1].data());
        // The used mark has to travel with its scene. If only the scenes moved down, one could be
        // shown again early or be passed over.
        EXPECT_EQ(u, used[i + 1]);
    }
    EXPECT_EQ(CUTSCENE_unregister(-1, s[0].data()), -1);
    EXPECT_EQ(CUTSCENE_unregister(-1, nullptr), CUTSCENE_NO_FILE);
}

TEST_F(CutScene, EveryQualifyingSceneOnceBeforeAnyRepeats)
{
    SceneSpec a, b, c;
    // Variant 0 asks for bit 1 of the mask, so a and b qualify and c, with bit 2, does not.
    a.mask = b.mask = 1;
    c.mask = 2; // lacks the variant bit at first
    const Bytes sa = makeScene(a), sb = makeScene(b), sc = makeScene(c);
    for (const Bytes *s : {&sa, &sb, &sc})
        ASSERT_EQ(reg(*s), CUTSCENE_FILED);
    CUTSCENE_setSlot(8, 0);
    CutSceneInfo info;
    std::vector<const uint8_t *> picked;
    // Two picks use up both qualifying scenes, in either order.
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(CUTSCENE_pick(), 3);
        CUTSCENE_getInfo(&info);
        picked.push_back(info.scene->base);
    }
    EXPECT_NE(picked[0], picked[1]);
    EXPECT_NE(picked[0], sc.data());
    EXPECT_NE(picked[1], sc.data());
    // The slot starts over without the mask: all three, each once.
    std::vector<const uint8_t *> round;
    for (int i = 0; i < 3; i++) {
        ASSERT_EQ(CUTSCENE_pick(), 3);
        CUTSCENE_getInfo(&info);
        round.push_back(info.scene->base);
    }
    // Sorting brings equal addresses together, so unique would shorten the list if a scene had
    // come up twice.
    std::sort(round.begin(), round.end());
    EXPECT_EQ(std::unique(round.begin(), round.end()), round.end());
    // Type 19 ignores the mask; an empty slot gives nothing.
    SceneSpec far;
    far.type = 19;
    far.mask = 0;
    const Bytes sf = makeScene(far);
    ASSERT_EQ(reg(sf), CUTSCENE_FILED);
    CUTSCENE_setSlot(19, 0);
    EXPECT_EQ(CUTSCENE_pick(), 3);
    CUTSCENE_setSlot(5, 0);
    EXPECT_EQ(CUTSCENE_pick(), -1);
}

TEST_F(CutScene, DamagedMembersAreRefused)
{
    // Each case spoils one thing in a scene that would otherwise be accepted, so the refusal can
    // only come from that.
    struct Case {
        const char *what;
        SceneSpec spec;
        size_t cut; // bytes cut off the end
    };
    std::vector<Case> cases;
    cases.push_back({"a truncated path", [] { SceneSpec s; s.paths = 1; return s; }(), 10});
    // The block announces two events but holds one, so the reader must stop at the end of the
    // stream instead of taking the option bytes for an event.
    cases.push_back({"a figure event past the stream", [] {
                         SceneSpec s;
                         s.figures = block(0, 2, fig(103, 0, 1, {5, 5}));
                         return s;
                     }(), 0});
    // Slots run from 0 to 10 on each side, so 11 is the first one out of range.
    cases.push_back({"a figure slot of 11", [] {
                         SceneSpec s;
                         s.figures = block(0, 1, fig(107, 1, 11, {5}));
                         return s;
                     }(), 0});
    cases.push_back({"a side of 2", [] {
                         SceneSpec s;
                         s.figures = block(0, 1, fig(107, 2, 0, {5}));
                         return s;
                     }(), 0});
    // The scene has a single path, index 0, and the event asks for index 1.
    cases.push_back({"a path index beyond the paths", [] {
                         SceneSpec s;
                         s.cameras = {block(0, 1, ev(414, {0, 1}))};
                         s.paths = 1;
                         return s;
                     }(), 0});
    // The cast has 22 entries, 0 to 21, one for each player of two teams.
    cases.push_back({"a cast index of 22", [] {
                         SceneSpec s;
                         s.cameras = {block(0, 1, cat({ev(423), Bytes{3, 0}, Bytes{22, 0}}))};
                         return s;
                     }(), 0});
    cases.push_back({"a star figure byte of 40", [] {
                         SceneSpec s;
                         s.options = {2, 1, 40};
                         s.optionCount = 1;
                         return s;
                     }(), 0});
    cases.push_back({"an option stream that does not exist, negative", [] {
                         SceneSpec s;
                         s.options = {1, 0xFF, 0xFE};
                         s.optionCount = 1;
                         return s;
                     }(), 0});
    for (const Case &c : cases) {
        Bytes b = makeScene(c.spec);
        b.resize(b.size() - c.cut);
        EXPECT_EQ(reg(b), CUTSCENE_DAMAGED) << c.what;
    }
    // Counts and offsets of the header beyond the member.
    Bytes b = makeScene(SceneSpec{});
    // 0x7FFF lies far beyond these few bytes, whether it is taken as a count or as an offset.
    for (int field : {CSH_OPTIONS, CSH_STREAMS, CSH_ANIMS}) {
        Bytes d = b;
        bytes::putLE16(&d[field], 0x7FFF);
        EXPECT_EQ(reg(d), CUTSCENE_DAMAGED) << field;
    }
    Bytes d = b;
    bytes::putLE32(&d[CSH_PATHS], 0xFFFFFFFF);
    EXPECT_EQ(reg(d), CUTSCENE_DAMAGED);
    // Every shorter piece of a good scene is refused, down to a length of 0. Zero bytes at a real
    // address count as damaged, while a null pointer is reported as no file. The whole scene is
    // accepted right after, so it was the cut that mattered.
    for (size_t n = 0; n < b.size(); n++)
        EXPECT_EQ(CUTSCENE_register(-1, b.data(), (int)n), CUTSCENE_DAMAGED) << n;
    EXPECT_EQ(reg(b), CUTSCENE_FILED);
}

TEST_F(CutScene, OptionsChooseTheCameraStreams)
{
    SceneSpec s;
    s.cameras = {Bytes{}, Bytes{}, Bytes{}};
    // Each option is 1, a stream and a condition, and 0xFE as the condition means never.
    s.options = {1, 0, 0xFE, 1, 1, 0xFE, 1, 2, 0xFE}; // every stream never
    s.optionCount = 3;
    const Bytes all = makeScene(s);
    ASSERT_EQ(reg(all), CUTSCENE_FILED);
    int list[8];
    CUTSCENE_setTestScene(CUTSCENE_getSlotScene(8, 0, 0, nullptr), 0, 1, 1);
    // Even with all three streams barred one is still allowed, stream 1, so the scene is never
    // left without a camera.
    ASSERT_EQ(CUTSCENE_applyOptions(), 1);
    CUTSCENE_getAllowedStreams(list, 8);
    EXPECT_EQ(list[0], 1);

    // Stream 0 only in stadium 4, stream 2 anywhere but stadium 3, and a
    // star wanted in cast index 2.
    SceneSpec t;
    t.variant = 1;
    t.cameras = {Bytes{}, Bytes{}, Bytes{}};
    // Read in turn: 1, 0, 1, 4 is the rule for stream 0; 1, 2, 0xFD, 3 is the rule for stream 2,
    // with 0xFD turning the stadium into an exception; and 2, 1, 2 is the star. Stream 1 has no
    // rule, so it is allowed everywhere.
    t.options = {1, 0, 1, 4, 1, 2, 0xFD, 3, 2, 1, 2};
    t.optionCount = 3;
    const Bytes some = makeScene(t);
    ASSERT_EQ(reg(some), CUTSCENE_FILED);
    CUTSCENE_setTestScene(CUTSCENE_getSlotScene(8, 1, 0, nullptr), 0, 1, 1);
    OPTIONS_setMatchStadium(OPTIONS_getCurrent(), 3);
    ASSERT_EQ(CUTSCENE_applyOptions(), 1);
    CUTSCENE_getAllowedStreams(list, 8);
    EXPECT_EQ(list[0], 1);
    OPTIONS_setMatchStadium(OPTIONS_getCurrent(), 4);
    // The options are worked out anew at each call, so a changed stadium takes effect without
    // filing the scene again. Stadium 4 satisfies both rules, which allows all three streams.
    ASSERT_EQ(CUTSCENE_applyOptions(), 3);
    CUTSCENE_getAllowedStreams(list, 8);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[2], 2);
    CutSceneInfo info;
    CUTSCENE_getInfo(&info);
    EXPECT_EQ(info.figureBytes[2], 0x11); // option 2: a star in cast index 2
}

// ---- the scene clock ----

TEST_F(CutScene, AFiveKeySceneMarksItsFirstKeyEndingAndEnd)
{
    EVENT_subscribe(EVENT_CUTSCENE_FIRST_KEY, 0, mark);
    EVENT_subscribe(EVENT_CUTSCENE_ENDING, 0, mark);
    start(makeScene(SceneSpec{}));
    // Five keys of four ticks make 20, and the last 8 are not counted, which leaves 12.
    EXPECT_EQ(CUTSCENE_getFramesLeft(), 12);
    for (g_clock = 1; g_clock <= 30 && CUTSCENE_getState() == CUTSCENE_STATE_PLAYING; g_clock++) {
        // 0x10000 is one tick in 16.16 fixed point, and four ticks make a key.
        CUTSCENE_advance(0x10000);
        // The count goes down in whole keys: ticks 4 to 7 give 16 - 8 = 8, and from tick 12 on,
        // with two keys or fewer left, it stays at 0.
        const int left = 4 * (5 - g_clock / 4);
        if (CUTSCENE_getState() == CUTSCENE_STATE_PLAYING) {
            EXPECT_EQ(CUTSCENE_getFramesLeft(), left <= 7 ? 0 : left - 8) << g_clock;
        }
    }
    ASSERT_EQ(g_marks.size(), 2u);
    EXPECT_EQ(g_marks[0], std::make_pair((int)EVENT_CUTSCENE_FIRST_KEY, 4));
    EXPECT_EQ(g_marks[1], std::make_pair((int)EVENT_CUTSCENE_ENDING, 20));
    // The loop adds one more after the last advance, so the scene stopped at tick 24: the ending
    // is announced at key 5, tick 20, and one more key passes before the stop.
    EXPECT_EQ(g_clock - 1, 24);
    EXPECT_EQ(CUTSCENE_getState(), CUTSCENE_STATE_STOP);
    CUTSCENE_update();
    EXPECT_EQ(CUTSCENE_getState(), CUTSCENE_STATE_IDLE);
    EXPECT_EQ(CUTSCENE_getFramesLeft(), 0);
}

TEST_F(CutScene, OneStepCrossingTwoKeysRunsBothInOrder)
{
    SceneSpec s;
    // Both keys set the height of the same player, to 10 and then 20, so the height seen at each
    // key shows that they ran apart and in order.
    s.figures = cat({block(0, 1, fig(107, 0, 1, {10})), block(1, 1, fig(107, 0, 1, {20}))});
    s.lastKey = 9;
    start(makeScene(s));
    std::vector<int> heights;
    CUTSCENE_setEventHook([](int, int key, int, uint32_t) {
        g_marks.emplace_back(key, ACTOR_getHeightOffset(AI_players[1].actor));
    });
    // Nine ticks cross the key boundaries at 4 and 8 in a single step, and one tick is left over.
    // The hook runs after the event has taken effect, so it reads the height that event has just
    // set.
    CUTSCENE_advance(9 << 16);
    // The hook outlives the scene, so it is taken off before other tests can run into it.
    CUTSCENE_setEventHook(nullptr);
    ASSERT_EQ(g_marks.size(), 2u);
    EXPECT_EQ(g_marks[0], std::make_pair(0, 10));
    EXPECT_EQ(g_marks[1], std::make_pair(1, 20));
    CutSceneInfo info;
    CUTSCENE_getInfo(&info);
    EXPECT_EQ(info.currentKey, 2);
    EXPECT_EQ(info.keyTime, 1 << 16);
}

TEST_F(CutScene, RampAAtHalfRateSlowsTheFiguresAndKeysOnly)
{
    SceneSpec s;
    Bytes ramp = ev(211, {8, 100}); // ramp A, 100 keys of clock
    put16(ramp, 0);                 // start 0.5, whole part first
    put16(ramp, 0x8000);
    put16(ramp, 0);
    put16(ramp, 0x8000);
    put16(ramp, 0);
    put16(ramp, 0);
    s.figures = block(0, 1, ramp);
    s.lastKey = 50;
    start(makeScene(s));
    // The events of key 0 run when its four ticks are up, so the ramp is not on before the fourth
    // advance.
    for (int i = 0; i < 4; i++)
        CUTSCENE_advance(0x10000); // key 0: the ramp starts
    ASSERT_EQ(CUTSCENE_getFlags(), CUTRAMP_ON | CUTRAMP_A);
    CutSceneInfo before, after;
    CUTSCENE_getInfo(&before);
    const Fixed clock0 = CAMERA_getCutChannel()->clock;
    BALL_state.fixPos = FixVec3{0, 0, 0};
    for (int i = 0; i < 8; i++)
        CUTSCENE_advance(0x10000);
    CUTSCENE_getInfo(&after);
    // Key and key time are joined into one count of ticks, because the key can change between the
    // two readings and key time starts again at 0 with each key.
    EXPECT_EQ(after.currentKey * 4 * 65536 + after.keyTime - (before.currentKey * 4 * 65536 + before.keyTime),
              4 << 16); // eight ticks, four of key clock
    // The camera clock runs on at full rate. Each tick adds 65536 / 60 cut to 1092, so eight ticks
    // give 8736; dividing the total once would give 8738.
    EXPECT_EQ(CAMERA_getCutChannel()->clock - clock0, 8 * ((1 << 16) / 60));
    EXPECT_EQ(CAMERA_getCutChannel()->step, 1 << 16);
    // The ball takes no time from ramp A alone.
    CUTSCENE_stepBall();
    FixVec3 ball;
    int32_t spin, heading;
    CUTSCENE_getBall(&ball, &spin, &heading);
    EXPECT_EQ(spin, 0);
}

TEST_F(CutScene, TimeRampEventsKeepTheirBitsApart)
{
    SceneSpec s;
    // Builds a start event: the flags, a length of 10 keys, then three values of 1.0, each written
    // as a whole part of 1 and a fraction of 0.
    auto start4 = [](int flags) {
        Bytes b = ev(216, {flags, 10});
        for (int i = 0; i < 6; i++)
            put16(b, i % 2 ? 0 : 1);
        return b;
    };
    // Combined, then a start of A and B alone: C keeps running separately.
    s.figures = cat({block(0, 2, cat({start4(4), start4(0x18)})), block(1, 1, ev(216, {0x420})),
                     block(2, 1, ev(216, {0x404}))});
    s.lastKey = 9;
    start(makeScene(s));
    for (int i = 0; i < 4; i++)
        CUTSCENE_advance(0x10000);
    EXPECT_EQ(CUTSCENE_getFlags(), CUTRAMP_ON | CUTRAMP_A | CUTRAMP_B | CUTRAMP_C);
    for (int i = 0; i < 4; i++)
        CUTSCENE_advance(0x10000);
    // Key 1 held 0x420, which ends C and leaves A and B running.
    EXPECT_EQ(CUTSCENE_getFlags(), CUTRAMP_ON | CUTRAMP_A | CUTRAMP_B);
    for (int i = 0; i < 4; i++)
        CUTSCENE_advance(0x10000);
    // 0x404 ends A and B together. With no ramp left the common on bit goes too, so the word is 0
    // and not just CUTRAMP_ON.
    EXPECT_EQ(CUTSCENE_getFlags(), 0u);
}

TEST_F(CutScene, FramesLeftIsZeroWhenIdle)
{
    EXPECT_EQ(CUTSCENE_getFramesLeft(), 0);
    SceneSpec s;
    s.lastKey = 2;
    start(makeScene(s));
    EXPECT_EQ(CUTSCENE_getFramesLeft(), 0); // two keys left: 8 - 8
}

// ---- figure events ----

TEST(CutSceneAngles, DegreesTruncateTowardZero)
{
    // These results fit adding a half and then cutting toward zero, which is not symmetric. One
    // degree is 2.84 of 1024 steps: 3.34 becomes 3, but -2.34 becomes -2. In the same way -90
    // degrees gives -255.5 and so -255, although +90 gives 256.
    const struct {
        int deg, ten, sixteen;
    } cases[] = {{-1, -2, -181}, {1, 3, 182}, {90, 256, 16384}, {360, 1024, 65536}, {-90, -255, -16383}};
    for (const auto &c : cases) {
        EXPECT_EQ(CUTSCENE_degrees10(c.deg), c.ten) << c.deg;
        EXPECT_EQ(CUTSCENE_degrees16(c.deg), c.sixteen) << c.deg;
    }
}

TEST_F(CutScene, FigureEventsTurnRampAndSkipEmptyEntries)
{
    SceneSpec s;
    Bytes r; // the height ramp record: start at the current height
    // This first word stands for the current height and is not a height itself. The ramp then goes
    // to 100 over 10 keys.
    put32(r, 0x8000000);
    put32(r, 100);
    put32(r, 0);
    put32(r, 10);
    put32(r, 0);
    // Key 0: turns of +90 and -90, an event to an empty entry, the ramp.
    const Bytes events = cat({fig(101, 0, 3, {90}), fig(101, 0, 4, {(uint16_t)-90}), fig(107, 1, 10, {77}),
                              fig(111, 0, 5, {(uint16_t)-1}), fig(116, 0, 2), r});
    s.figures = block(0, 5, events);
    s.lastKey = 20;
    // The scene is therefore filed in slot (0, 0), which is where it is fetched from below.
    s.type = 0; // turns follow the x sign too
    const Bytes scene = makeScene(s);
    ASSERT_EQ(reg(scene), CUTSCENE_FILED);
    // Side B's last entry is empty: its event passes its operands.
    const int p21 = 21;
    ACTOR_setHeightOffset(AI_players[p21].actor, 5);
    ACTOR_setHeightOffset(AI_players[2].actor, 40);
    // Lowered before the scene is set, because the cast is already filled when it is read below.
    // Entry 21 is side B's slot 10, which now has no player.
    AI_teams[1].playerCount = 10;
    CUTSCENE_setTestScene(CUTSCENE_getSlotScene(0, 0, 0, nullptr), 0, 1, 1);
    CUTSCENE_setState(CUTSCENE_STATE_PLAYING);
    CutSceneInfo info;
    CUTSCENE_getInfo(&info);
    ASSERT_EQ(info.cast[21], -1);
    for (int i = 0; i < 4; i++)
        CUTSCENE_advance(0x10000);
    EXPECT_EQ(ACTOR_get(AI_players[3].actor)->scriptTurn, 256);
    // The full -256, not the -255 that CUTSCENE_degrees10(-90) gives, so the two turns are exact
    // opposites.
    EXPECT_EQ(ACTOR_get(AI_players[4].actor)->scriptTurn, -256);
    // The event for the empty entry wanted height 77, and nobody got it. The ramp two events later
    // still works, which shows that the operands were passed over correctly.
    EXPECT_EQ(ACTOR_getHeightOffset(AI_players[p21].actor), 5);
    EXPECT_EQ(ACTOR_getHeightOffset(AI_players[2].actor), 40); // the current height is the start
    for (int i = 0; i < 4; i++)
        CUTSCENE_advance(0x10000);
    EXPECT_EQ(ACTOR_getHeightOffset(AI_players[2].actor), 46); // (100 - 40) / 10 a key
    // Forty ticks are ten more keys, one more than the ramp still needs, so this also shows that
    // the height stops at 100.
    for (int i = 0; i < 40; i++)
        CUTSCENE_advance(0x10000);
    EXPECT_EQ(ACTOR_getHeightOffset(AI_players[2].actor), 100);
}

// ---- camera events ----

// The command and mode bits of every camera event, from the table of the
// camera track: starting from all bits set and from none, each event clears
// its bits, then sets its own.
TEST_F(CutScene, CameraEventsClearThenSetTheirBits)
{
    // cc and cs are the bits cleared and set in the request word, mc and ms those in the mode
    // word. The operands are raw bytes, low byte first.
    struct Row {
        int code;
        Bytes operands;
        uint32_t cc, cs, mc, ms;
    };
    const std::vector<Row> rows = {
        {400, {0, 0, 1, 0, 2, 0, 3, 0}, 0x91040, 0x95, 0x20740, 0x4},
        {401, {1, 0, 2, 0, 3, 0}, 0x810c0, 0x10015, 0x20744, 0},
        {402, {0, 0, 1, 0, 2, 0, 3, 0}, 0x124400, 0x111, 0x51002, 0x20},
        {403, {1, 0, 2, 0, 3, 0}, 0x124100, 0x411, 0x51020, 0x2},
        {404, {4, 0, 90, 0}, 0x20, 0x40011, 0, 0x10},
        {405, {90, 0}, 0x40000, 0x30, 0x10, 0},
        {407, {0, 1}, 0x81080, 0x5e, 0x20704, 0x40},
        {408, {}, 0x40, 0, 0x340, 0},
        {409, {0xFE, 0}, 0x124500, 0x8012, 0x51022, 0},
        {410, {1, 0, 2, 0, 3, 0}, 0x124500, 0, 0x51022, 0},
        {411, {0, 1, 0, 0}, 0x81080, 0x5e, 0x20704 | 0x300, 0x140},
        {412, {1, 0, 2, 0, 3, 0}, 0x124500, 0x810, 0x51022, 0},
        {414, {1, 0, 0, 0}, 0x24500, 0x100014, 0x11022, 0x40000},
        {414, {0, 0, 0, 0}, 0x110c0, 0x80014, 0x744, 0x20000},
        {416, {5, 0}, 0x800000, 0, 0x100000, 0},
        {418, {0, 0x40, 0, 0}, 0x104500, 0x20011, 0x41022, 0x10000},
        {419, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0}, 0x104500, 0, 0x41022, 0},
        {420, {0, 1, 1, 0, 2, 0, 3, 0}, 0x810c0, 0x10011, 0x20744, 0},
        {426, {2, 0, 1, 0, 2, 0, 3, 0}, 0x124500, 0x400010, 0x51022, 0x200000},
        {427, {1, 0, 2, 0, 3, 0}, 0, 0x800000, 0, 0x100000},
        {428, {1, 0, 2, 3, 4, 0, 5, 6}, 0, 0x200000, 0, 0x80000},
        {429, {}, 0x200000, 0, 0x80000, 0},
        {424, {5, 0}, 0, 0, 0, 0},
        {430, {1, 0}, 0, 0, 0, 0},
    };
    for (const Row &row : rows) {
        // Starting from zero shows the bits an event sets, and starting from all 24 shows those it
        // clears. For 404 the request goes from 0 to 0x40011, and from 0xFFFFFF to 0xFFFFDF,
        // having lost only 0x20.
        for (uint32_t from : {0u, 0xFFFFFFu}) {
            // Empties the registry for each run. The scene is fetched as the first of its slot,
            // which would otherwise be an earlier one whose bytes are gone.
            CUTSCENE_init();
            SceneSpec s;
            // The rows for 414 refer to path 0, and a scene without that path would be refused
            // when it is filed.
            s.paths = 1;
            s.cameras = {block(0, 1, cat({ev(row.code), row.operands}))};
            const Bytes scene = makeScene(s);
            ASSERT_EQ(reg(scene), CUTSCENE_FILED) << row.code;
            CUTSCENE_setTestScene(CUTSCENE_getSlotScene(8, 0, 0, nullptr), 0, 1, 1);
            CUTSCENE_setState(CUTSCENE_STATE_PLAYING);
            ScriptCamera *cam = CAMERA_getCutChannel();
            // Written after the scene is playing but before its first key, so the only change left
            // to see is that of the event.
            cam->request = cam->mode = from;
            for (int i = 0; i < 4; i++)
                CUTSCENE_advance(0x10000);
            EXPECT_EQ(cam->request, (from & ~row.cc) | row.cs) << row.code << " from " << from;
            EXPECT_EQ(cam->mode, (from & ~row.mc) | row.ms) << row.code << " from " << from;
        }
    }
}

TEST_F(CutScene, CameraEventsWriteTheScriptedCamera)
{
    SceneSpec s;
    // 404 with t = 0 and 90 degrees; 400 with t = 0; 418 yaw 0xC000 and
    // 0x4000; 424 with 0x35; 423 on the referee.
    const Bytes events = cat({ev(404, {0, 90}), ev(400, {0, 1, 2, 3}), ev(418, {0xC000, 7}), ev(424, {0x35}),
                              cat({ev(423), Bytes{0x3, 0, 0xFF, 0xFF}})});
    // Order matters within the key: 424 writes every figure byte, and 423 then changes the
    // referee's alone. The other way round his 3 would be overwritten.
    s.cameras = {block(0, 5, events)};
    s.options = {2, 1, 3};
    s.optionCount = 1;
    start(makeScene(s), 1, -1);
    // Done before the key runs, so the star's high bits are in place when the events write the low
    // ones, and the check below shows that they survive.
    CUTSCENE_applyOptions();
    for (int i = 0; i < 4; i++)
        CUTSCENE_advance(0x10000);
    const ScriptCamera *cam = CAMERA_getCutChannel();
    EXPECT_EQ(cam->fovEnd, 16384);
    EXPECT_EQ(cam->fovRamp.rate, 0);
    EXPECT_EQ(cam->moveRamp.rate, 0);
    // The z sign is -1 in this scene, so the end point 3 is mirrored to -3.
    EXPECT_EQ(cam->moveEnd[2], -3 << 16);
    EXPECT_EQ(cam->heading, 0xC050);
    EXPECT_EQ(cam->pitch, 7);
    CutSceneInfo info;
    CUTSCENE_getInfo(&info);
    for (int i = 0; i < CUTSCENE_FIGURE_BYTES; i++) {
        const int high = i == 3 ? 0x10 : 0;
        // The low four bits are 5 from event 424, but 3 for the referee in entry 22. The star in
        // cast index 3 adds 0x10, so that byte is 0x15.
        EXPECT_EQ(info.figureBytes[i], (i == 22 ? 0 : high) | (i == 22 ? 3 : 5)) << i;
    }

    // Both signs -1: yaw 0x4000 becomes 0xC000.
    CUTSCENE_init();
    SceneSpec t;
    t.cameras = {block(0, 1, ev(418, {0x4000, 0}))};
    start(makeScene(t), -1, -1);
    for (int i = 0; i < 4; i++)
        CUTSCENE_advance(0x10000);
    EXPECT_EQ(CAMERA_getCutChannel()->heading, 0xC000);
}

// ---- the choice ----

TEST_F(CutScene, BookingsPeriodStartsAndGoalsChooseTheirTypes)
{
    // A second yellow: a red with the second-yellow word.
    RULES_foul.card = 2;
    RULES_foul.secondYellow = 1;
    // The record says a red card, but the second-yellow flag is kept apart from the type and read
    // through CUTSCENE_getCard.
    EXPECT_EQ(CUTSCENE_request(10, 1, 1), 10);
    EXPECT_EQ(CUTSCENE_getCard(), 1);
    // A shoot-out-only match start.
    AI_clock.periodIndex = 0;
    AI_clock.periodKind = 3;
    EXPECT_EQ(CUTSCENE_request(12, 1, 1), 2);
    EXPECT_EQ(CUTSCENE_getVariant(), 9);
    // A first-half kick-off.
    AI_clock.periodKind = 0;
    EXPECT_EQ(CUTSCENE_request(12, 1, 1), 0);
    EXPECT_EQ(CUTSCENE_getVariant(), 0);
    // An own goal.
    AI_state.ownGoalPlayer = 3;
    // Both fields are set, and the own goal decides: the result is type 8 even though a scorer is
    // recorded.
    AI_state.goalScorer = 14;
    EXPECT_EQ(CUTSCENE_request(13, 1, 1), 8);
    EXPECT_EQ(CUTSCENE_getVariant(), 0);
    // A goal from a kick of class 4.
    AI_state.ownGoalPlayer = -1;
    AI_state.goalScorer = 14;
    // The kick counts only when the scorer was also his team's last kicker. Player 14 is in team
    // 1, so it is that team's entry which has to name him.
    BALL_state.teamLastKicker[1] = 14;
    AI_players[14].kickState.kickClass = 4;
    EXPECT_EQ(CUTSCENE_request(13, 1, 1), 19);
    // With cut-scenes off a period start chooses nothing; a goal still does.
    OPTIONS_setCutScenes(OPTIONS_getCurrent(), 0);
    EXPECT_EQ(CUTSCENE_request(12, 1, 1), -1);
    // The goal set up above is still on record, so the same request gives 19 again.
    EXPECT_EQ(CUTSCENE_request(13, 1, 1), 19);
    // Too few players.
    OPTIONS_setCutScenes(OPTIONS_getCurrent(), 1);
    AI_teams[1].playerCount = 5;
    EXPECT_EQ(CUTSCENE_request(13, 1, 1), -1);
}

TEST_F(CutScene, SideRules)
{
    CUTSCENE_setSlot(2, 3);
    AI_state.restartTeam = 0;
    // In variant 3 rule 5 gives the restarting team, 0, and rule 6 the other one.
    EXPECT_EQ(CUTSCENE_chooseSide(6), 1);
    EXPECT_EQ(CUTSCENE_chooseSide(5), 0);
    CUTSCENE_setSlot(2, 9);
    EXPECT_EQ(CUTSCENE_chooseSide(6), 1);
    AI_state.restartTeam = 1;
    // In variant 9 the restarting team no longer counts: rule 5 still gives 0 although team 1
    // restarts.
    EXPECT_EQ(CUTSCENE_chooseSide(5), 0);
    EXPECT_EQ(CUTSCENE_chooseSide(9), 0);
    EXPECT_EQ(CUTSCENE_chooseSide(10), 1);
    EXPECT_EQ(CUTSCENE_chooseSide(11), 0);
    EXPECT_EQ(CUTSCENE_chooseSide(12), -1);
    AI_state.winner = 1;
    // Rule 1 follows the winner and rule 2 the loser, so with team 1 as winner they give 1 and 0.
    EXPECT_EQ(CUTSCENE_chooseSide(1), 1);
    EXPECT_EQ(CUTSCENE_chooseSide(2), 0);
}

TEST_F(CutScene, ARequestWithoutASceneFailsTheStart)
{
    EVENT_subscribe(EVENT_CUTSCENE_START, 0, mark);
    EVENT_subscribe(EVENT_CUTSCENE_ENDING, 0, mark);
    EVENT_subscribe(EVENT_CUTSCENE_END, 0, mark);
    // A kind with no type: ending now, end at the next update.
    EXPECT_EQ(CUTSCENE_request(99, 1, 2), -1);
    EXPECT_EQ(CUTSCENE_getState(), CUTSCENE_STATE_STOP);
    CUTSCENE_update();
    EXPECT_EQ(CUTSCENE_getState(), CUTSCENE_STATE_IDLE);
    ASSERT_EQ(g_marks.size(), 2u);
    EXPECT_EQ(g_marks[0].first, (int)EVENT_CUTSCENE_ENDING);
    EXPECT_EQ(g_marks[1].first, (int)EVENT_CUTSCENE_END);
    // A type with an empty slot: start, ending and end in one update.
    g_marks.clear();
    AI_state.goalScorer = 3;
    // A goal without a suitable scene still gets a type. The empty slot is noticed only in the
    // update, which is why the start is announced here but not in the first half.
    EXPECT_GE(CUTSCENE_request(13, 1, 2), 8);
    CUTSCENE_update();
    EXPECT_EQ(CUTSCENE_getState(), CUTSCENE_STATE_IDLE);
    ASSERT_EQ(g_marks.size(), 3u);
    EXPECT_EQ(g_marks[0].first, (int)EVENT_CUTSCENE_START);
    EXPECT_EQ(g_marks[1].first, (int)EVENT_CUTSCENE_ENDING);
    EXPECT_EQ(g_marks[2].first, (int)EVENT_CUTSCENE_END);
}

TEST_F(CutScene, AGoalSceneIsSetUpAroundTheScorer)
{
    SceneSpec s;
    s.type = 19;
    // A mask of 0 is no hindrance, because type 19 is picked without looking at it.
    s.mask = 0;
    s.sideRule = 3;
    const Bytes scene = makeScene(s);
    ASSERT_EQ(reg(scene), CUTSCENE_FILED);
    AI_state.goalScorer = 14;
    // The ball lies in the half with positive z, which gives the scene the z sign 1 checked below.
    BALL_state.fixPos.z = 500 << 16;
    EXPECT_EQ(CUTSCENE_request(13, 1, 2), 19);
    CUTSCENE_update();
    ASSERT_EQ(CUTSCENE_getState(), CUTSCENE_STATE_READY);
    CutSceneInfo info;
    CUTSCENE_getInfo(&info);
    EXPECT_EQ(info.zSign, 1);
    // Side A fills cast entries 0 to 10 and side B 11 to 21. The scorer, 14, is in team 1, so his
    // side starts at 0 if team 1 is side A and at 11 otherwise.
    const int base = info.sideA == 1 ? 0 : AI_TEAM_PLAYERS;
    EXPECT_EQ(info.cast[base + 1], 14); // the scorer in slot 1 of his side
    EXPECT_EQ(info.cast[base], 11);     // his keeper in slot 0
}

} // namespace
