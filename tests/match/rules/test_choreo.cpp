// Player run scripts on hand-built scripts: instances started and released,
// the curve of a run, signals and the done mask, point references, a runner
// who gains the ball, and damaged scripts that must end instead of looping.
#include "match/rules/choreo.h"

#include <initializer_list>
#include <vector>

#include "cmn/bytes.h"
#include "match/actor.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/playeract.h"
#include "match/records.h"

#include <gtest/gtest.h>

#include "tests/match/twoteams.h"

using bytes::putLE16;
using bytes::putLE32;

namespace {

// One operation: opcode, length and its 32-bit operand words.
std::vector<uint8_t> op(int32_t code, std::initializer_list<uint32_t> words = {})
{
    // The length word counts the eight header bytes as well, so an operation with one operand word
    // is 12 long and one with none is 8. The damaged cases further down overwrite this word, at
    // offset 4, after the operation is built.
    std::vector<uint8_t> o(8 + 4 * words.size());
    putLE32(&o[0], (uint32_t)code);
    putLE32(&o[4], (uint32_t)o.size());
    size_t at = 8;
    for (uint32_t w : words) {
        putLE32(&o[at], w);
        at += 4;
    }
    return o;
}

// A run to the end of a point chain (offset from the base, which is the
// start of the script here).
std::vector<uint8_t> move(uint32_t chain, int16_t curve = 0, uint16_t flags = 0)
{
    // The flags fill the low half of the first word and the curve the high half. The curve passes
    // through uint16_t first so that a negative one does not spread its sign: -1 with flags 1
    // gives 0xFFFF0001.
    return op(CHOREO_OP_MOVE, {(uint32_t)flags | ((uint32_t)(uint16_t)curve << 16), 1u, chain});
}

// A script laid out as header, lead record, role records, then whatever is
// added: point chains and programs. The base is the start of the script.
struct Script {
    // The whole script grows in this one buffer. Appending can move it, so the helpers hand out
    // offsets, never pointers into it.
    std::vector<uint8_t> b;
    int parts;
    explicit Script(int n, uint16_t flags = 1, int16_t orientation = 0) : parts(n)
    {
        // 16 bytes of header, 12 of lead record and 28 for each role record. With two parts that
        // is 84 bytes, so the first chain or program added lands at offset 84.
        b.assign(16 + 12 + 28 * n, 0);
        putLE32(&b[0], 16);
        putLE32(&b[4], 0);
        putLE32(&b[8], (uint32_t)n);
        putLE16(&b[12], flags);
        putLE16(&b[14], (uint16_t)orientation);
        putLE32(&b[16 + 8], 12);
        for (int i = 0; i < n; i++)
            putLE32(&b[role(i) + 8], 28);
    }
    // Role records start right after the header and the lead record, at 16 + 12 = 28, so part 1
    // begins at 56.
    static size_t role(int i) { return 28 + 28 * (size_t)i; }
    // Appends; returns the offset.
    uint32_t add(const std::vector<uint8_t> &bytes)
    {
        // The old size is the offset of the new bytes. It has to be read before the insert.
        uint32_t at = (uint32_t)b.size();
        b.insert(b.end(), bytes.begin(), bytes.end());
        return at;
    }
    uint32_t program(std::initializer_list<std::vector<uint8_t>> ops)
    {
        // The operations are laid end to end, each found from the length of the one before it, so
        // the offset of the first stands for the whole program.
        uint32_t at = (uint32_t)b.size();
        for (const auto &o : ops)
            add(o);
        return at;
    }
    // A one-step chain: kind 0 offset (x, z) from reference A (0 the origin).
    uint32_t point(int32_t x, int32_t z, int16_t refA = 0, int32_t next = 0)
    {
        // One 24-byte step: the reference at 2, x at 12, z at 16 and the link to the next step at
        // 20. A link of 0 ends the chain, and any other value is an offset from the script's base.
        std::vector<uint8_t> s(24, 0);
        putLE16(&s[2], (uint16_t)refA);
        putLE32(&s[8], 1);
        putLE32(&s[12], (uint32_t)x);
        putLE32(&s[16], (uint32_t)z);
        putLE32(&s[20], (uint32_t)next);
        return add(s);
    }
    // Program offsets count from the record that holds them, not from the base as chain offsets
    // do. The lead record lies at 16, so a program at 84 is stored as 68.
    void lead(uint32_t prog) { putLE32(&b[16], prog - 16); }
    // A part bound to the player nearest the end of a chain.
    void nearest(int i, uint32_t chain, uint32_t prog, uint16_t initial = 0)
    {
        // The binding kind at +12 decides how the word at +16 is read: with 0 it is a chain
        // offset, with 1 (see byRole) a role code. The chain is stored as it is, while the program
        // offset is taken relative to this record.
        size_t r = role(i);
        putLE32(&b[r], (uint32_t)(prog - r));
        putLE16(&b[r + 12], 0);
        putLE16(&b[r + 14], initial);
        putLE32(&b[r + 16], chain);
    }
    // A part bound to the player of a role code.
    void byRole(int i, int32_t code, uint32_t prog)
    {
        size_t r = role(i);
        putLE32(&b[r], (uint32_t)(prog - r));
        putLE16(&b[r + 12], 1);
        putLE32(&b[r + 16], (uint32_t)code);
    }
};

// Written by the end callback. Only the count is cleared for each test, so the script and instance
// mean something only once endCalls has gone up.
int endCalls, endScript, endInstance;
void onEnd(int script, int instance)
{
    endCalls++;
    endScript = script;
    endInstance = instance;
}

// Every test starts from two lined-up teams, a free kick and an empty choreography. The helpers
// look at instance 0 alone, as only one instance can run at a time.
class Choreo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(twoteams::setUp(actors));
        for (int i = 0; i < AI_PLAYERS; i++) {
            AI_players[i].flags |= PLAYERFLAG_OPEN_PLAY;
            ACTOR_setRunSpeed(actors[i], 6 * FIXED_ONE);
            // Team 0 stands along z -1500 and team 1 along z 1500, 200 apart from x -1000 to 1000.
            // A chain ending at (-600, -1500) therefore lies exactly on player 2, since 2 * 200 -
            // 1000 = -600, and the nearest player is never in doubt.
            const WorldPos at{(i % AI_TEAM_PLAYERS) * 200 - 1000, 0, i < AI_TEAM_PLAYERS ? -1500 : 1500};
            ACTOR_setPositionXZ(actors[i], &at);
        }
        AI_teams[0].playerCount = AI_teams[1].playerCount = AI_TEAM_PLAYERS;
        AI_state.playState = PLAYSTATE_FREE_KICK;
        AI_clock.ticksThisFrame = 2;
        PLAYER_resetActions();
        CHOREO_init();
        endCalls = 0;
    }
    void TearDown() override
    {
        // Purged while the actors still exist, since a running instance holds players and their
        // script hooks.
        CHOREO_purge();
        PLAYER_resetActions();
        twoteams::tearDown(actors);
    }
    int startScript(Script &s, int team = 0)
    {
        // The size is passed here, so the script must be complete by now: a program added later
        // would lie outside the registered bytes. The id is 0 only if no earlier script is left,
        // which is why tests that loop purge at the end of each round.
        int id = CHOREO_registerScript(s.b.data(), (uint32_t)s.b.size());
        EXPECT_EQ(id, 0);
        return CHOREO_start(team, nullptr, onEnd, id);
    }
    const ChoreoInstance &inst() { return *CHOREO_getInstance(0); }
    // A released instance has a negative script id. Its other fields can still be read, and some
    // tests do so.
    bool active() { return inst().scriptId >= 0; }
    int actors[AI_PLAYERS];
};

TEST_F(Choreo, AScriptWithoutRunnersEndsAfterItsLeadsFirstStep)
{
    EXPECT_EQ(CHOREO_isLeadDone(0), 0);
    EXPECT_EQ(CHOREO_isLeadDone(-1), 0);
    Script s(0);
    s.lead(s.program({op(CHOREO_OP_RAISE, {1}), op(CHOREO_OP_WAIT_SIGNALS, {1}), op(CHOREO_OP_FINISH)}));
    ASSERT_EQ(startScript(s), 0);
    EXPECT_EQ(CHOREO_start(0, nullptr, onEnd, 0), -1) << "one instance at a time";
    // Without the force argument a script in use is kept and the call returns 1. Once its instance
    // has ended the same call returns 2, and 0 when there is nothing left to unregister.
    EXPECT_EQ(CHOREO_unregisterScript(0, 0), 1);
    CHOREO_update();
    EXPECT_FALSE(active());
    EXPECT_EQ(endCalls, 1);
    EXPECT_EQ(endScript, 0);
    EXPECT_EQ(endInstance, 0);
    EXPECT_EQ(CHOREO_isLeadDone(0), 0) << "a free instance";
    // Neither another update nor a stop may report the end a second time.
    CHOREO_update();
    CHOREO_stopAll();
    EXPECT_EQ(endCalls, 1);
    EXPECT_EQ(CHOREO_unregisterScript(0, 0), 2);
    EXPECT_EQ(CHOREO_unregisterScript(0, 0), 0);
}

TEST_F(Choreo, ForcedUnregisterReleasesTheRunningInstance)
{
    Script s(1);
    uint32_t chain = s.point(0, -1500);
    // No program here raises signal 0x80, so waiting for it parks a part for good. The tests use
    // this to keep an instance alive while they look at it.
    s.lead(s.program({op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
    s.nearest(0, chain, s.program({op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
    ASSERT_EQ(startScript(s), 0);
    CHOREO_update();
    const int runner = inst().parts[0].player;
    ASSERT_GE(runner, 0);
    EXPECT_EQ(PLAYER_getScriptState(runner), SCRIPTHOOK_NOW);
    EXPECT_NE(CHOREO_held[0], 0u);
    // Forcing ends the running instance first: the callback runs once, the runner's script hook is
    // cleared and his held bit is dropped.
    EXPECT_EQ(CHOREO_unregisterScript(0, 1), 2);
    EXPECT_FALSE(active());
    EXPECT_EQ(endCalls, 1);
    EXPECT_EQ(PLAYER_getScriptState(runner), SCRIPTHOOK_NONE);
    EXPECT_EQ(CHOREO_held[0], 0u);
}

TEST_F(Choreo, RunnersAreBoundByRoleAndABindingThatFindsNobodyHoldsNoOne)
{
    // First nobody has the ball, so the second binding fails; then player 13 of team 1 has it and
    // both bindings succeed.
    for (int holder : {AI_NONE, 13}) {
        BALL_state.holder = holder;
        Script s(2);
        s.lead(s.program({op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
        s.byRole(0, CHOREO_ROLE_KEEPER * 2 + 1, s.program({op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
        s.byRole(1, CHOREO_ROLE_BALL_HOLDER * 2, s.program({op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
        ASSERT_EQ(startScript(s), 0) << "the instance starts either way";
        EXPECT_EQ(inst().parts[0].player, 0);
        EXPECT_EQ(inst().parts[1].player, holder);
        if (holder == AI_NONE) {
            // Holding is all or nothing: part 0 did find the keeper, yet not even his bit is set
            // when the other part finds nobody.
            EXPECT_EQ(CHOREO_held[0] | CHOREO_held[1], 0u) << "a failed binding holds nobody";
            CHOREO_update();
            EXPECT_TRUE(inst().parts[1].flags & CHOREO_PART_FINISHED);
            EXPECT_TRUE(active()) << "the bound runner goes on";
        } else {
            EXPECT_EQ(CHOREO_held[0], 1u);
            // The held masks go by team, with one bit for each place in it: player 13 is 11 + 2,
            // so he is bit 2 of team 1.
            EXPECT_EQ(CHOREO_held[1], 1u << 2);
            EXPECT_FALSE(AI_players[13].flags & PLAYERFLAG_SKIP_SEARCH) << "searches see him again";
            CHOREO_update();
            EXPECT_TRUE(inst().parts[1].flags & CHOREO_PART_FINISHED) << "a runner on the ball ends his part";
            EXPECT_EQ(CHOREO_held[1], 0u);
        }
        CHOREO_purge();
        EXPECT_EQ(CHOREO_held[0] | CHOREO_held[1], 0u);
    }
}

TEST(ChoreoPath, TheCurveFollowsTheLengthOfTheRun)
{
    // The number of points goes by length, not by the strength or sign of the curve: 300 gives 5
    // at curve 100 and at 400, and 600 gives 11 at 100 and at -100. A very short run needs a
    // strong curve to bend at all: 40 stays straight at 150 but takes 2 points at 220.
    struct Case {
        int32_t length, curve, points; // intermediate points; 0 straight
    } cases[] = {{600, 100, 11}, {300, 100, 5}, {200, 100, 2}, {600, -100, 11}, {600, 0, 0},
                 {40, 150, 0},   {49, 199, 0},  {40, 220, 2},  {300, 400, 5}};
    for (const Case &c : cases) {
        const WorldPos from{100, 0, -200}, to{100, 0, -200 + c.length};
        ChoreoPath path;
        CHOREO_planPath(&from, &to, c.curve, 1, &path);
        EXPECT_EQ(path.kind, c.points ? 1 : 0) << c.length << " " << c.curve;
        int n = 0;
        WorldPos p{};
        int32_t side = 0;
        // The call returns nonzero with the final point, so the loop body sees the intermediate
        // ones only and p is left on the end of the run. The limit of 100 stops a path that never
        // ends. Both ends have x 100, so any other x is off the straight line.
        while (!CHOREO_nextPathPoint(&path, &p) && n < 100) {
            n++;
            side |= p.x != 100 ? 1 : 0;
        }
        EXPECT_EQ(n, c.points) << c.length << " " << c.curve;
        EXPECT_EQ(p.x, to.x);
        EXPECT_EQ(p.z, to.z);
        if (c.points) {
            EXPECT_TRUE(side) << "the arc leaves the straight line";
        }
    }
}

TEST_F(Choreo, SignalsAreSeenTheStepAfterTheyAreRaised)
{
    Script s(2);
    uint32_t a = s.point(-400, -1500), b = s.point(400, -1500);
    // The lead finishes in the first step, and the instance still goes on because its runners do.
    s.lead(s.program({op(CHOREO_OP_WAIT_DONE, {0}), op(CHOREO_OP_MARK_DONE), op(CHOREO_OP_FINISH)}));
    s.nearest(0, a, s.program({op(CHOREO_OP_RAISE, {1}), op(CHOREO_OP_WAIT_SIGNALS, {2}), op(CHOREO_OP_MARK_DONE),
                               op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
    s.nearest(1, b, s.program({op(CHOREO_OP_WAIT_SIGNALS, {1}), op(CHOREO_OP_RAISE, {2}), op(CHOREO_OP_MARK_DONE),
                               op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
    ASSERT_EQ(startScript(s), 0);
    EXPECT_EQ(inst().doneMask & 3u, 0u);
    EXPECT_NE(inst().parts[0].player, inst().parts[1].player);
    CHOREO_update();
    EXPECT_EQ(CHOREO_isLeadDone(0), 1) << "WAIT_DONE with mask 0 completes at once";
    // Step one: part 0 raises 1 and part 1, waiting for it, does not see it yet. Step two: part 1
    // sees 1, raises 2 and sets its done bit, 2. Step three: part 0 sees 2 and sets bit 1, which
    // makes 3.
    EXPECT_EQ(inst().doneMask & 3u, 0u) << "signal 1 is not seen in the step it is raised";
    CHOREO_update();
    EXPECT_EQ(inst().doneMask & 3u, 2u);
    CHOREO_update();
    EXPECT_EQ(inst().doneMask & 3u, 3u);
    EXPECT_TRUE(active());
}

TEST_F(Choreo, UnknownOpcodesAreSkippedAndDamagedOperationsEndThePart)
{
    // The first two are well formed but have opcodes that are skipped. The others have a bad
    // length: 0 would never move on, -8 would step backwards, 4000 runs past the script, and 8
    // leaves WAIT_TICKS no room for its operand.
    struct Case {
        std::vector<uint8_t> bad;
        uint32_t done; // the part's done bit after one step
    } cases[] = {
        {op(11, {7}), 1u},
        {op(99), 1u},
        {[] { auto o = op(CHOREO_OP_RAISE, {1}); putLE32(&o[4], 0); return o; }(), 1u},
        {[] { auto o = op(CHOREO_OP_RAISE, {1}); putLE32(&o[4], (uint32_t)-8); return o; }(), 1u},
        {[] { auto o = op(CHOREO_OP_RAISE, {1}); putLE32(&o[4], 4000); return o; }(), 1u},
        {[] { auto o = op(CHOREO_OP_WAIT_TICKS, {1}); putLE32(&o[4], 8); return o; }(), 1u},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        Script s(1);
        uint32_t chain = s.point(0, -1500);
        s.lead(s.program({op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
        // Skipped ops reach the wait; damaged ones end the part there.
        s.nearest(0, chain, s.program({cases[i].bad, op(CHOREO_OP_MARK_DONE), op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
        ASSERT_EQ(startScript(s), 0) << i;
        CHOREO_update();
        // Ending a part sets its done bit too, even though MARK_DONE was not reached, so the mask
        // is 1 in every case. What tells the two apart is whether the instance is still active.
        EXPECT_EQ(inst().doneMask & 1u, cases[i].done) << i;
        const bool skipped = i < 2;
        EXPECT_EQ(active(), skipped) << i << ": an ended part releases the instance";
        if (skipped) {
            EXPECT_FALSE(inst().parts[0].flags & CHOREO_PART_FINISHED) << i;
        }
        CHOREO_purge();
    }
}

TEST_F(Choreo, APointChainThatLoopsOrLeavesTheScriptBindsNobody)
{
    for (int broken = 0; broken < 2; broken++) {
        Script s(1);
        // Taken before the step is added, as it is the offset the step will get. In the second
        // round the step links to itself; in the first it links to 100000, far beyond the script.
        uint32_t chain = (uint32_t)s.b.size();
        s.point(10, 10, 0, broken ? (int32_t)chain : 100000);
        s.lead(s.program({op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
        s.nearest(0, chain, s.program({op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
        ASSERT_EQ(startScript(s), 0);
        EXPECT_EQ(inst().parts[0].player, AI_NONE) << broken;
        CHOREO_update();
        // The start itself succeeds. The part without a player finishes in the first update, and
        // with no other runner the instance is released.
        EXPECT_FALSE(active()) << broken;
        CHOREO_purge();
    }
}

TEST_F(Choreo, GoalLineReferencesLieAtTheSelectedSide)
{
    const int32_t hl = PITCH_geometry.halfLength;
    const WorldPos current{300, 0, 700};
    for (int kind : {CHOREO_REF_GOAL_POST, CHOREO_REF_GOAL_CENTRE, CHOREO_REF_GOAL_LINE, CHOREO_REF_CORNER})
        for (int bits = 0; bits < 4; bits++) {
            WorldPos p{};
            // A reference code is the kind times 4 plus two side bits. Bit 2 picks the end of the
            // pitch for z, and bit 1 picks the side for x.
            ASSERT_EQ(CHOREO_resolvePoint(1, 0, kind * 4 + bits, &current, &p), 1);
            EXPECT_EQ(p.z, (bits & 2) ? hl : -hl) << kind << " " << bits;
            EXPECT_EQ(p.y, 0);
        }
    // The x bit follows the owner's attacking direction and the flip.
    WorldPos a{}, b{}, c{};
    CHOREO_resolvePoint(1, 0, CHOREO_REF_CORNER * 4 + 1, &current, &a);
    CHOREO_resolvePoint(0, 0, CHOREO_REF_CORNER * 4 + 1, &current, &b);
    // Changing either the first or the second argument mirrors x, so one and the same corner code
    // gives -halfWidth for (1, 0) and +halfWidth for (0, 0) and (1, 1).
    CHOREO_resolvePoint(1, 1, CHOREO_REF_CORNER * 4 + 1, &current, &c);
    EXPECT_EQ(a.x, -PITCH_geometry.halfWidth);
    EXPECT_EQ(b.x, PITCH_geometry.halfWidth);
    EXPECT_EQ(c.x, PITCH_geometry.halfWidth);
    WorldPos g{};
    // The goal line takes its x from the current point, 300, and only its z from the pitch.
    CHOREO_resolvePoint(1, 0, CHOREO_REF_GOAL_LINE * 4 + 2, &current, &g);
    EXPECT_EQ(g.x, 300);
    // Without a ball player kind 7 fails; codes out of range change nothing.
    WorldPos q{5, 0, 6};
    EXPECT_EQ(CHOREO_resolvePoint(1, 0, CHOREO_REF_BALL_PLAYER * 4, &current, &q), 0);
    // 44 is kind 11, out of range. It counts as resolved and leaves the point as it was, unlike
    // the missing ball player, which returns 0.
    EXPECT_EQ(CHOREO_resolvePoint(1, 0, 44, &current, &q), 1);
    EXPECT_EQ(q.x, 5);
    EXPECT_EQ(q.z, 6);
}

// A runner sent toward the far corner gains the ball on the way.
class ChoreoBusy : public Choreo, public ::testing::WithParamInterface<bool> {};

TEST_P(ChoreoBusy, ARunnerWhoGainsTheBallEndsHisPartUnlessKeptWhenBusy)
{
    const bool keep = GetParam();
    Script s(1);
    // The start chain ends on player 2, so he is the one bound. The goal is far off, so the run
    // cannot be over within the few updates made here.
    uint32_t start = s.point(-600, -1500), goal = s.point(1000, 800);
    s.lead(s.program({op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
    s.nearest(0, start, s.program({move(goal, 0, 1), op(CHOREO_OP_MARK_DONE), op(CHOREO_OP_WAIT_SIGNALS, {0x80})}),
              keep ? CHOREO_PART_KEEP_WHEN_BUSY : 0);
    ASSERT_EQ(startScript(s), 0);
    const int runner = inst().parts[0].player;
    ASSERT_EQ(runner, 2);
    CHOREO_update();
    EXPECT_EQ(PLAYER_getScriptState(runner), SCRIPTHOOK_NOW);
    EXPECT_EQ(inst().parts[0].opState, 3);
    const WorldPos *t = ACTOR_getTarget(actors[runner]);
    EXPECT_EQ(t->x, 1000);
    EXPECT_EQ(t->z, 800);

    BALL_state.holder = runner;
    CHOREO_update();
    if (!keep) {
        EXPECT_FALSE(active());
        EXPECT_EQ(PLAYER_getScriptState(runner), SCRIPTHOOK_NONE);
        return;
    }
    EXPECT_TRUE(active());
    EXPECT_EQ(PLAYER_getScriptState(runner), SCRIPTHOOK_LATER) << "his own code plays the ball";
    EXPECT_TRUE(inst().parts[0].flags & CHOREO_PART_BUSY);
    // Stands in for his own code sending him elsewhere while he has the ball. Without it, the
    // check on the target below would pass even if the run were not issued again.
    const WorldPos elsewhere{-900, 0, 0};
    ACTOR_moveTo(actors[runner], &elsewhere);

    BALL_state.holder = AI_NONE;
    CHOREO_update();
    EXPECT_EQ(PLAYER_getScriptState(runner), SCRIPTHOOK_NOW);
    t = ACTOR_getTarget(actors[runner]);
    EXPECT_EQ(t->x, 1000) << "the run is issued again";
    EXPECT_EQ(t->z, 800);
    // He has not arrived, so the operation after the run has not been reached.
    EXPECT_EQ(inst().doneMask & 1u, 0u);
}

INSTANTIATE_TEST_SUITE_P(KeepWhenBusy, ChoreoBusy, ::testing::Bool());

TEST_F(Choreo, ACurvedRunTakesItsPointsThenArrives)
{
    Script s(1);
    // The run goes along z with x fixed at -600, so a target with another x lies on the arc.
    uint32_t start = s.point(-600, -1500), goal = s.point(-600, -900);
    s.lead(s.program({op(CHOREO_OP_WAIT_SIGNALS, {0x80})}));
    s.nearest(0, start, s.program({move(goal, 120, 1), op(CHOREO_OP_MARK_DONE), op(CHOREO_OP_FINISH)}));
    ASSERT_EQ(startScript(s), 0);
    const int runner = inst().parts[0].player;
    ASSERT_GE(runner, 0);
    std::vector<WorldPos> targets;
    // The limit of 40 steps ends the loop if the run never arrives.
    for (int step = 0; step < 40 && active(); step++) {
        CHOREO_update();
        // The update in which he arrives also finishes the part and releases the instance, so his
        // target no longer belongs to the script and is not collected.
        if (!active())
            break;
        const WorldPos t = *ACTOR_getTarget(actors[runner]);
        if (targets.empty() || t.x != targets.back().x || t.z != targets.back().z)
            targets.push_back(t);
        // The runner arrives at each point it is given.
        ACTOR_setPositionXZ(actors[runner], &t);
    }
    EXPECT_FALSE(active());
    EXPECT_EQ(endCalls, 1);
    ASSERT_GE(targets.size(), 3u) << "intermediate points, then the final one";
    EXPECT_EQ(targets.back().x, -600);
    EXPECT_EQ(targets.back().z, -900);
    EXPECT_NE(targets[0].x, -600) << "the first point lies off the straight line";
    EXPECT_EQ(PLAYER_getScriptState(runner), SCRIPTHOOK_NONE);
    EXPECT_EQ(CHOREO_held[0], 0u);
}

} // namespace
