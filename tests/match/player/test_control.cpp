// Human control: reading the pads (field types, the stick, the digital
// aim), the control contexts and what a change of context cancels, the
// button bindings and their handlers, and the power meters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/config.h"
#include "match/actor.h"
#include "match/aiattrib.h"
#include "match/ball.h"
#include "match/pitch.h"
#include "match/player/ballrace.h"
#include "match/player/control.h"
#include "match/player/keeper.h"
#include "match/player/kick.h"
#include "match/player/playeract.h"
#include "match/player/setpiece.h"
#include "match/records.h"
#include "match/rules/team.h"
#include "shell/options.h"
#include "shell/padtrack.h"
#include "tests/match/twoteams.h"

namespace {

constexpr Fixed ONE = 65536;
constexpr int SLOT = 2;
constexpr int KIND_DIGITAL = 3, KIND_ANALOG = 4, KIND_PRESSURE = 0;

alignas(8) uint8_t g_config[1 << 16];

struct Fired {
    std::string action;
    uint32_t frame;
    int32_t power, ratio;
};
std::vector<Fired> g_fired;
std::vector<std::pair<int, int>> g_contexts;

void trace(int kind, int, int, int32_t a, int32_t b, const char *text)
{
    if (kind == CONTROL_TRACE_FIRED)
        g_fired.push_back({text, AI_clock.frameCount, a, b});
    else if (kind == CONTROL_TRACE_CONTEXT)
        g_contexts.push_back({a, b});
}

struct Pad {
    int kind = KIND_ANALOG;
    int x = 0, y = 0;
    unsigned buttons = 0; // bit n: button n held (n = 0..7), bit 9: button 9
    int heading = 0;
    int pressure = 1;     // the value a held button field carries
};

class Control : public ::testing::Test {
public:
    int actors[AI_PLAYERS];

    void SetUp() override
    {
        ASSERT_EQ(CONFIG_init(500, g_config, sizeof g_config), 1);
        ASSERT_TRUE(twoteams::setUp(actors));
        BALL_state.holder = BALL_state.prevHolder = BALL_state.carrier = BALL_state.lastKicker = AI_NONE;
        AI_state.passReceiver = AI_state.frameTargetPlayer = AI_state.setPieceKicker = AI_NONE;
        AI_state.playState = PLAYSTATE_IN_PLAY;
        AI_clock.ticksThisFrame = 1;
        AI_clock.frameCount = 1000;
        OPTIONS_init();
        OPTIONS_setPowerBarSpeed(OPTIONS_getCurrent(), 5);
        AI_clearIndicators();
        PLAYER_resetActions();
        BALLRACE_reset();
        AI_teams[0].slots[ROLE_KEEPER] = 0;
        AI_teams[1].slots[ROLE_KEEPER] = 11;
        AI_teams[0].playerCount = AI_teams[1].playerCount = AI_TEAM_PLAYERS;
        for (int i = 0; i < AI_PLAYERS; i++)
            put(i, -1000 + 150 * (i % AI_TEAM_PLAYERS), i < AI_TEAM_PLAYERS ? -500 : 500);
        CONTROL_init();
        link(7, SLOT);
        g_fired.clear();
        g_contexts.clear();
        CONTROL_setTracer(trace);
        CONFIG_setint("PASS_MODEL", 1);
        TEAM_setKeeperController(0, AI_NONE);
        TEAM_setKeeperController(11, AI_NONE);
    }
    void TearDown() override
    {
        CONTROL_setTracer(nullptr);
        twoteams::tearDown(actors);
    }
    // A fresh set-up within a test.
    void again()
    {
        TearDown();
        SetUp();
    }
    void put(int player, int x, int z)
    {
        WorldPos p{x, 0, z};
        ACTOR_place(actors[player], 1, &p);
    }
    void link(int player, int slot)
    {
        AI_players[player].controller = slot;
        AI_teams[AI_players[player].team].humanControllers++;
        CONTROL_setSlotPlayer(slot, player);
        CONTROL_setContext(slot, CONTEXT_ON_BALL);
        CONTROL_initButtons(slot);
        CONTROL_clearPadBuffers(slot);
    }
    // The pad as a pad command lays it: the new state current, the old one
    // the previous.
    void pad(const Pad &p, int slot = SLOT)
    {
        uint8_t *back = CONTROL_getBackPadBuffer(slot);
        std::memset(back, 0, CONTROL_PAD_BYTES);
        auto field = [&](int f, int v) {
            back[2 * f] = (uint8_t)(v & 0xFF);
            back[2 * f + 1] = (uint8_t)((v >> 8) & 0xFF);
        };
        field(CONTROL_FIELD_STICK_X, p.x);
        field(CONTROL_FIELD_STICK_Y, p.y);
        for (int b = 0; b < CONTROL_BUTTONS; b++)
            if (p.buttons & (1u << b))
                field(CONTROL_buttonField(b), p.pressure);
        field(CONTROL_FIELD_BUTTON9, (p.buttons >> 9) & 1);
        field(CONTROL_FIELD_HEADING, p.heading);
        field(CONTROL_FIELD_KIND, p.kind);
        CONTROL_flipPadBuffer(slot);
    }
    // One AI step of the human control with that pad.
    void step(const Pad &p)
    {
        AI_clock.frameCount++;
        pad(p);
        CONTROL_clearPowering();
        CONTROL_update();
    }
    void give(int player)
    {
        BALL_state.holder = player;
        const WorldPos &at = *ACTOR_getPosition(actors[player]);
        BALL_state.pos = WorldPos{at.x, 0, at.z};
    }
    int fired(const std::string &action) const
    {
        int n = 0;
        for (const Fired &f : g_fired)
            n += f.action == action;
        return n;
    }
};

const Pad STICK_UP{KIND_ANALOG, 0, 127};

// ---- pads ----

TEST_F(Control, StickMagnitudeIsASquareGateWithADeadZone)
{
    struct Case {
        int kind, x, y;
        Fixed magnitude;
        int angle;
    } cases[] = {
        {KIND_DIGITAL, 1, 1, ONE, 128},           // diagonal: 1.0, not the square root of 2
        {KIND_DIGITAL, 0, 1, ONE, 256},           // up
        {KIND_DIGITAL, -1, 0, ONE, 512},          // left
        {KIND_ANALOG, 15, 0, 0, 0},               // under 0.125: nothing
        {KIND_ANALOG, 17, 0, 17 * ONE / 127, 0},  // just above it
        {KIND_ANALOG, 127, -127, ONE, -256 + 128}, // right and down
        {KIND_ANALOG, 64, 100, 100 * ONE / 127, MATH_atan2(100, 64)},
    };
    for (const Case &c : cases) {
        pad(Pad{c.kind, c.x, c.y});
        int32_t x, y;
        CONTROL_readStick(SLOT, &x, &y);
        Fixed m;
        int32_t a;
        CONTROL_stickToPolar(x, y, &m, &a);
        EXPECT_EQ(m, c.magnitude) << c.kind << " " << c.x << "," << c.y;
        EXPECT_EQ(a, c.angle) << c.kind << " " << c.x << "," << c.y;
    }
}

TEST_F(Control, FieldsAreReadByThePadKind)
{
    pad(Pad{KIND_ANALOG, 100, -40, 1u << 1});
    // A sign field gives the sign to a button query; the stick reads it raw.
    EXPECT_EQ(CONTROL_getButton(SLOT, CONTROL_FIELD_STICK_X), 1);
    EXPECT_EQ(CONTROL_getButton(SLOT, CONTROL_FIELD_STICK_Y), -1);
    int32_t x, y;
    CONTROL_readStick(SLOT, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, -40);
    EXPECT_EQ(CONTROL_isSignField(SLOT, CONTROL_FIELD_STICK_X), 1);
    EXPECT_EQ(CONTROL_isValueField(SLOT, CONTROL_buttonField(1)), 1);
    // A new press and a release only on button fields.
    EXPECT_EQ(CONTROL_isNewPress(SLOT, CONTROL_buttonField(1)), 1);
    EXPECT_EQ(CONTROL_isNewPress(SLOT, CONTROL_FIELD_STICK_X), 0);
    pad(Pad{KIND_DIGITAL, 1, 0, 0});
    EXPECT_EQ(CONTROL_isRelease(SLOT, CONTROL_buttonField(1)), 1);
    EXPECT_EQ(CONTROL_isNewPress(SLOT, CONTROL_FIELD_STICK_X), 0); // a value field of a digital pad
    // A digital pad's stick is in whole units.
    CONTROL_readStick(SLOT, &x, &y);
    EXPECT_EQ(x, ONE);
    // A kind outside the tables reads nothing.
    pad(Pad{9, 100, 100, 1u << 1});
    EXPECT_EQ(CONTROL_getButton(SLOT, CONTROL_buttonField(1)), 0);
    CONTROL_readStick(SLOT, &x, &y);
    EXPECT_EQ(x, 0);
    // Buttons sit in tracker order 4, 2, 1, 0, 3, 5, 6, 7.
    EXPECT_EQ(CONTROL_buttonField(4), 6);
    EXPECT_EQ(CONTROL_buttonField(0), 9);
    EXPECT_EQ(CONTROL_buttonField(3), 10);
    EXPECT_EQ(CONTROL_buttonField(7), 13);
}

TEST_F(Control, StickDirectionOctantsAndHeldAim)
{
    step(Pad{KIND_ANALOG, 0, 127, 0, 100});
    int h = 0;
    ASSERT_EQ(CONTROL_getStickDir(SLOT, &h), 1);
    EXPECT_EQ(h, 256 - 100);
    EXPECT_EQ(CONTROL_getStickOctant(SLOT), 1); // up
    step(Pad{KIND_ANALOG, -127, 0, 0, 0});
    EXPECT_EQ(CONTROL_getStickOctant(SLOT), 3); // left
    EXPECT_EQ(CONTROL_getDirectionOctant(SLOT), 5);
    // A held aim answers while it lasts, then the stick again.
    CONTROL_setHeldAim(SLOT, 40, 2);
    ASSERT_EQ(CONTROL_getHeldAim(SLOT, &h), 1);
    EXPECT_EQ(h, 40);
    AI_clock.frameCount += 2;
    ASSERT_EQ(CONTROL_getHeldAim(SLOT, &h), 1);
    EXPECT_EQ(h, 512);
    step(Pad{});
    EXPECT_EQ(CONTROL_getHeldAim(SLOT, &h), 0);
    EXPECT_EQ(CONTROL_getStickOctant(SLOT), 0);
}

TEST_F(Control, DigitalAimTurnsByStepsAndSnapsOrJumps)
{
    give(7);
    step(Pad{KIND_DIGITAL, 0, 1}); // no snap angle: every change snaps
    ASSERT_EQ(CONTROL_getSmoothedAim(SLOT), 256);
    CONFIG_setint("DIGITAL_SNAPTOANGLE", 100); // 284 units
    std::vector<int> moves;
    int last = 256;
    for (int i = 0; i < 100 && last != 512; i++) {
        step(Pad{KIND_DIGITAL, -1, 0}); // left: a quarter turn
        moves.push_back(CONTROL_getSmoothedAim(SLOT) - last);
        last = CONTROL_getSmoothedAim(SLOT);
    }
    // 11 while 256 or more is left to turn, 9 down to 128, then 3; the last
    // step stops on the wanted aim.
    std::vector<int> expected;
    for (int aim = 256; aim != 512;) {
        int e = 512 - aim, move = e < 128 ? 3 : e < 256 ? 9 : 11;
        move = move < e ? move : e;
        expected.push_back(move);
        aim += move;
    }
    EXPECT_EQ(moves, expected);
    EXPECT_EQ(expected[0], 11);
    EXPECT_EQ(expected[1], 9);
    // Reversed at once: a jump.
    step(Pad{KIND_DIGITAL, 1, 0});
    EXPECT_EQ(CONTROL_getSmoothedAim(SLOT), 0);
    // No stick: the facing.
    step(Pad{KIND_DIGITAL});
    EXPECT_EQ(CONTROL_getSmoothedAim(SLOT), ACTOR_getFacing(actors[7]));
}

// ---- contexts ----

TEST_F(Control, ContextRulesInOrder)
{
    struct Case {
        const char *what;
        void (*set)(Control &);
        int expect;
    } cases[] = {
        {"penalty shoot-out without a holder", [](Control &) { AI_clock.periodKind = 3; }, CONTEXT_NONE},
        {"shoot-out, goalkeeper holds", [](Control &) { AI_clock.periodKind = 3; BALL_state.holder = 11; },
         CONTEXT_NONE},
        {"waiting for the kick-off", [](Control &) { AI_players[7].action = ACTION_WAIT_KICKOFF; }, CONTEXT_NONE},
        {"kick under way",
         [](Control &c) {
             c.give(7);
             AI_players[7].kickState.flags |= KICKFLAG_STARTED;
         },
         CONTEXT_NONE},
        {"kick-off taker", [](Control &) { AI_players[7].action = ACTION_KICKOFF_TAKER; }, CONTEXT_NONE},
        {"booking", [](Control &) { AI_state.playState = PLAYSTATE_BOOKING; }, CONTEXT_NONE},
        {"match over", [](Control &) { AI_clock.clockFlags |= CLOCKFLAG_MATCH_OVER; }, CONTEXT_NONE},
        {"penalty taker, window open",
         [](Control &) {
             AI_state.playState = PLAYSTATE_PENALTY_KICK;
             AI_players[7].action = ACTION_PENALTY_TAKER;
             AI_state.restartInputOpen = 1;
         },
         CONTEXT_PENALTY},
        {"penalty taker, window shut",
         [](Control &) {
             AI_state.playState = PLAYSTATE_PENALTY_KICK;
             AI_players[7].action = ACTION_PENALTY_TAKER;
         },
         CONTEXT_NONE},
        {"goalkeeper holding", [](Control &) { AI_players[7].action = ACTION_KEEPER_HOLD; }, CONTEXT_KEEPER_BALL},
        {"restart taker, window open",
         [](Control &c) {
             AI_state.playState = PLAYSTATE_FREE_KICK;
             AI_state.restartInputOpen = 1;
             AI_state.setPieceKicker = 7;
             c.give(7);
         },
         CONTEXT_RESTART},
        {"dead ball, another player",
         [](Control &c) {
             AI_state.playState = PLAYSTATE_FREE_KICK;
             AI_state.restartInputOpen = 1;
             AI_state.setPieceKicker = 8;
             c.give(8);
         },
         CONTEXT_DEAD_BALL},
        {"on the ball, stick pushed", [](Control &c) { c.give(7); }, CONTEXT_ON_BALL},
        {"opponent's ball", [](Control &c) { c.give(15); }, CONTEXT_DEFENDING},
        {"high ball", [](Control &) { BALL_state.peakHeight = 80; }, CONTEXT_HIGH_BALL},
        {"opponents win the race in his half",
         [](Control &) { BALLRACE_setChaser(15, AI_clock.frameCount + 10, 5); }, CONTEXT_DEFENDING},
        {"pass receiver", [](Control &) { AI_state.passReceiver = 7; }, CONTEXT_OFF_BALL},
        {"just kicked it",
         [](Control &) {
             BALL_state.lastKicker = 7;
             BALL_state.flightTick = 15;
         },
         CONTEXT_NONE},
        {"just kicked it in the box",
         [](Control &c) {
             BALL_state.lastKicker = 7;
             BALL_state.flightTick = 15;
             c.put(7, 100, PITCH_geometry.halfLength - 300);
         },
         CONTEXT_OFF_BALL},
        {"kicked a while ago",
         [](Control &) {
             BALL_state.lastKicker = 7;
             BALL_state.flightTick = 21;
         },
         CONTEXT_OFF_BALL},
        {"team-mate's ball", [](Control &c) { c.give(8); }, CONTEXT_OFF_BALL},
    };
    for (const Case &c : cases) {
        again();
        step(STICK_UP);
        c.set(*this);
        EXPECT_EQ(CONTROL_chooseContext(7), c.expect) << c.what;
    }
}

TEST_F(Control, ContextRulesWithEffects)
{
    // Still on the ball with the stick centred: the flag of the centred
    // stick, which leaving the context clears.
    give(7);
    step(Pad{});
    EXPECT_EQ(CONTROL_getContext(SLOT), CONTEXT_STILL_BALL);
    EXPECT_TRUE(AI_players[7].flags & PLAYERFLAG_HOLD_CENTRED);
    step(STICK_UP);
    EXPECT_EQ(CONTROL_getContext(SLOT), CONTEXT_ON_BALL);
    EXPECT_FALSE(AI_players[7].flags & PLAYERFLAG_HOLD_CENTRED);
    // Button 3 held while the opponents have the ball: the goalkeeper is
    // taken over, and released with the button.
    give(15);
    step(Pad{KIND_ANALOG, 0, 0, 1u << 3});
    EXPECT_EQ(TEAM_getKeeperController(0), SLOT);
    EXPECT_EQ(CONTROL_getContext(SLOT), CONTEXT_NONE);
    step(Pad{KIND_ANALOG, 0, 0, 1u << 3});
    EXPECT_EQ(CONTROL_getContext(SLOT), CONTEXT_DEFENDING); // already his: the choice goes on
    step(Pad{});
    EXPECT_EQ(TEAM_getKeeperController(0), AI_NONE);
}

TEST_F(Control, ContextChangeMasks)
{
    struct Case {
        int from, to;
        unsigned kept; // bit b: button b still armed
    } cases[] = {
        {CONTEXT_OFF_BALL, CONTEXT_ON_BALL, 0x17},   {CONTEXT_OFF_BALL, CONTEXT_DEFENDING, 0x1F},
        {CONTEXT_DEFENDING, CONTEXT_OFF_BALL, 0x12}, {CONTEXT_STILL_BALL, CONTEXT_STILL_BALL, 0x00},
        {CONTEXT_ON_BALL, CONTEXT_HIGH_BALL, 0x10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CONTROL_contextMask(c.from, c.to), (int)c.kept) << c.from << "->" << c.to;
    for (int from = 0; from < CONTEXT_COUNT; from++)
        for (int to = CONTEXT_RESTART; to < CONTEXT_COUNT; to++)
            if (from != to) {
                EXPECT_EQ(CONTROL_contextMask(from, to), 0) << from << "->" << to;
            }

    // On the ball: the power pass, the held sprint and a skill move armed;
    // then an opponent takes the ball and only the sprint stays.
    CONFIG_setint("HOLD_SPRINT", 1);
    PadTrackList *list = CONTROL_getTracker(SLOT);
    auto armed = [&](int button) { return list->slots[CONTROL_buttonTrackerSlot(button)].handler != nullptr; };
    give(7);
    step(STICK_UP);
    const Pad held{KIND_ANALOG, 0, 127, (1u << 1) | (1u << 4) | (1u << 5)};
    step(held);
    EXPECT_TRUE(armed(1));
    EXPECT_TRUE(armed(4));
    EXPECT_TRUE(armed(5));
    give(15);
    step(held);
    EXPECT_EQ(CONTROL_getContext(SLOT), CONTEXT_DEFENDING);
    EXPECT_FALSE(armed(1));
    EXPECT_FALSE(armed(5));
    EXPECT_TRUE(armed(4));
    EXPECT_EQ(fired("HUMAN_pass"), 0);
}

// ---- bindings ----

TEST_F(Control, BindingsFollowTheContextThePadAndTheSettings)
{
    PadTrackList *list = CONTROL_getTracker(SLOT);
    auto handlerOf = [&](int button) { return list->slots[CONTROL_buttonTrackerSlot(button)].handler; };
    give(7);
    put(7, 0, -300); // his own half
    step(STICK_UP);
    step(Pad{KIND_ANALOG, 0, 127, (1u << 1) | (1u << 2) | (1u << 5)});
    EXPECT_NE(handlerOf(1), nullptr); // power: still filling
    EXPECT_EQ(handlerOf(2), nullptr); // a tap in his own half: done at once
    EXPECT_EQ(fired("HUMAN_shoot"), 1);
    EXPECT_EQ(handlerOf(5), PADTRACK_doubleTapHandler);

    // "PASS_MODEL" 0: the pass button taps.
    again();
    CONFIG_setint("PASS_MODEL", 0);
    give(7);
    step(STICK_UP);
    step(Pad{KIND_ANALOG, 0, 127, 1u << 1});
    EXPECT_EQ(fired("HUMAN_pass"), 1);
    EXPECT_EQ(g_fired.back().power, -1);

    // A pressure pad arms nothing on button 3 off the ball; an on/off pad
    // the through ball (a team-mate on the ball: button 3 does not call
    // the goalkeeper then).
    for (int kind : {KIND_PRESSURE, KIND_ANALOG}) {
        again();
        give(8);
        step(Pad{kind});
        ASSERT_EQ(CONTROL_getContext(SLOT), CONTEXT_OFF_BALL);
        step(Pad{kind, 0, 0, 1u << 3, 0, 100});
        EXPECT_EQ(fired("HUMAN_throughBall"), kind == KIND_PRESSURE ? 0 : 1) << kind;
    }
}

// ---- the power meter ----

TEST_F(Control, PowerPressFillsTheMeterAndKicksAtFullPower)
{
    give(7);
    step(STICK_UP);
    std::vector<Fixed> meter;
    for (int t = 0; t < 40; t++) {
        step(Pad{KIND_ANALOG, 0, 127, 1u << 1});
        meter.push_back(CONTROL_getPowerMeter(0));
    }
    step(STICK_UP);
    // 2413 a tick (rate 19 at bar speed 5 times 127), full at 28 ticks held.
    EXPECT_EQ(meter[1], 2413);
    EXPECT_EQ(meter[27], 27 * 2413);
    EXPECT_EQ(meter[28], ONE);
    ASSERT_EQ(fired("HUMAN_pass"), 1); // nothing at the release
    EXPECT_EQ(g_fired[0].frame, 1001u + 29);
    EXPECT_EQ(g_fired[0].power, ONE);
    EXPECT_EQ(g_fired[0].ratio, 127 * ONE / 255); // on/off buttons: 127/255
    EXPECT_EQ(AI_teams[0].kickPower, ONE);
    EXPECT_EQ(AI_teams[0].kickDirection, 256);
    Fixed recent = 0;
    ASSERT_EQ(CONTROL_getRecentPower(7, &recent), 1);
    EXPECT_EQ(recent, ONE);
    EXPECT_EQ(CONTROL_getRecentPower(8, &recent), 0);
    AI_clock.frameCount += 121;
    EXPECT_EQ(CONTROL_getRecentPower(7, &recent), 0);
}

TEST_F(Control, OneTickTapAndPressureRatio)
{
    give(7);
    step(STICK_UP);
    step(Pad{KIND_ANALOG, 0, 127, 1u << 1});
    step(STICK_UP);
    ASSERT_EQ(fired("HUMAN_pass"), 1);
    EXPECT_EQ(g_fired[0].power, 2413);
    // A pressure pad's average pressure over the press.
    again();
    give(7);
    step(Pad{KIND_PRESSURE, 0, 127});
    for (int t = 0; t < 4; t++)
        step(Pad{KIND_PRESSURE, 0, 127, 1u << 1, 0, t < 2 ? 100 : 50});
    step(Pad{KIND_PRESSURE, 0, 127});
    ASSERT_EQ(fired("HUMAN_pass"), 1);
    EXPECT_EQ(g_fired[0].power, 4 * 2413);
    EXPECT_EQ(g_fired[0].ratio, 75 * ONE / 255);
}

TEST_F(Control, MeterDisplayKeepsItsValueUntilRead)
{
    CONTROL_setPowerValue(1, 30000);
    CONTROL_clearPowering();
    EXPECT_EQ(CONTROL_getPowerMeter(1), 0);
    EXPECT_EQ(CONTROL_isPowering(1), 0);
    EXPECT_EQ(CONTROL_getPowerMeterDisplay(1), 30000); // kept until read once
    CONTROL_clearPowering();
    EXPECT_EQ(CONTROL_getPowerMeterDisplay(1), 0);
}

TEST_F(Control, MetersClearAtAiStart)
{
    give(7);
    step(STICK_UP);
    step(Pad{KIND_ANALOG, 0, 127, 1u << 1});
    step(STICK_UP);
    Fixed v;
    ASSERT_EQ(CONTROL_getRecentPower(7, &v), 1);
    CONTROL_init();
    EXPECT_EQ(CONTROL_getRecentPower(7, &v), 0);
    EXPECT_EQ(CONTROL_getPowerMeterRecord(0)->lastKicker, AI_NONE);
    EXPECT_EQ(CONTROL_getSlotPlayer(SLOT), AI_NONE);
    EXPECT_EQ(CONTROL_getSlot(SLOT)->index, SLOT);
}

TEST_F(Control, ThrowInPowerLeavesNoKicker)
{
    AI_state.playState = PLAYSTATE_THROW_IN;
    AI_state.restartInputOpen = 1;
    AI_state.restartTakerMode = 1;
    AI_state.setPieceKicker = 7;
    give(7);
    step(STICK_UP);
    ASSERT_EQ(CONTROL_getContext(SLOT), CONTEXT_RESTART);
    step(Pad{KIND_ANALOG, 0, 127, 1u << 1});
    EXPECT_EQ(SETPIECE_restartAim.heldPress, &CONTROL_getTracker(SLOT)->slots[CONTROL_buttonTrackerSlot(1)].heldTime);
    step(Pad{KIND_ANALOG, 0, 127, 1u << 1});
    EXPECT_EQ(SETPIECE_restartAim.power, 2413);
    EXPECT_EQ(CONTROL_getPowerMeter(0), 0); // cleared after each call at a throw-in
    step(STICK_UP);
    EXPECT_EQ(fired("SETPIECE_humanKick"), 1);
    Fixed v;
    EXPECT_EQ(CONTROL_getRecentPower(7, &v), 0);
}

// ---- handlers ----

struct HandlerLog {
    std::vector<std::string> calls;
    int now = 0;
};
HandlerLog g_log;
void logA(void *, const void *) { g_log.calls.push_back("A@" + std::to_string(g_log.now)); }
void logB(void *, const void *) { g_log.calls.push_back("B@" + std::to_string(g_log.now)); }
void logDouble(void *, const void *) { g_log.calls.push_back("double@" + std::to_string(g_log.now)); }
void logRelease(void *, const void *) { g_log.calls.push_back("release@" + std::to_string(g_log.now)); }

PADTRACK_handler g_arm;
void arm(int, PadTrackSlot *slot, void *object)
{
    PADTRACK_setSlot(slot, object, g_arm, logA, logB, reinterpret_cast<std::intptr_t>(&logDouble),
                     reinterpret_cast<std::intptr_t>(&logRelease));
}

// Runs a handler over a press pattern: '1' down, '0' up, one tick each.
std::vector<std::string> runPattern(PADTRACK_handler h, const std::string &pattern)
{
    PadTrackList list;
    PADTRACK_init(&list);
    PADTRACK_addSlot(&list, 0);
    g_log = HandlerLog{};
    g_arm = h;
    for (char c : pattern) {
        int16_t v = c == '1';
        PADTRACK_update(&list, arm, 1, &v, nullptr, 1);
        g_log.now++;
    }
    return g_log.calls;
}

TEST_F(Control, HighBallHandler)
{
    using V = std::vector<std::string>;
    // Tapped, re-pressed at tick 11: the double tap.
    EXPECT_EQ(runPattern(CONTROL_highBallHandler, "1" + std::string(10, '0') + "1111"), V{"double@11"});
    // Re-pressed at tick 12: the single tap has run at tick 12.
    EXPECT_EQ(runPattern(CONTROL_highBallHandler, "1" + std::string(11, '0') + "1111"), V{"A@12"});
    // A hold: B after 11 ticks, the release callback when let go.
    EXPECT_EQ(runPattern(CONTROL_highBallHandler, std::string(20, '1') + "00"), (V{"B@11", "release@20"}));
}

TEST_F(Control, SprintRepeatsEvery16Ticks)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(runPattern(CONTROL_sprintRepeat, std::string(40, '1') + "0"), (V{"A@0", "A@16", "A@32"}));
    EXPECT_EQ(runPattern(CONTROL_sprintRepeat, "10"), V{"A@0"});
}

TEST_F(Control, ClaimingTheBallOffIt)
{
    PadTrackSlot s{};
    s.object = &AI_players[7];
    s.id = 1;
    give(8); // a team-mate holds it: the press is used up
    EXPECT_EQ(CONTROL_claimLooseBall(7, &s), 1);
    BALL_state.holder = AI_NONE;
    // No race: no chaser, used up.
    EXPECT_EQ(CONTROL_claimLooseBall(7, &s), 1);
    // A used-up press of button 1 switches player: the control back to 7.
    if (CONTROL_getSlotPlayer(SLOT) != 7)
        TEAM_moveHumanControl(CONTROL_getSlotPlayer(SLOT), 7);
    ASSERT_EQ(CONTROL_getSlotPlayer(SLOT), 7);
    // The team's chaser wins the race and is a computer player: control
    // moves to him.
    BALLRACE_setChaser(9, AI_clock.frameCount + 30, 0);
    EXPECT_EQ(CONTROL_claimLooseBall(7, &s), 0);
    EXPECT_EQ(AI_players[9].controller, SLOT);
    EXPECT_EQ(AI_players[7].controller, AI_NONE);
    EXPECT_EQ(CONTROL_getSlotPlayer(SLOT), 9);
}

TEST_F(Control, HandToTeamMateAndSwitchToBall)
{
    link(3, 5);
    CONTROL_handToTeamMate(1, 4); // the second linked slot of team 0 (slot 5) takes player 4
    EXPECT_EQ(CONTROL_getSlotPlayer(5), 4);
    EXPECT_EQ(AI_players[4].controller, 5);
    EXPECT_EQ(AI_players[3].controller, AI_NONE);
    CONTROL_handToTeamMate(2, 8); // 2 mod 2: the first (slot 2, player 7)
    EXPECT_EQ(CONTROL_getSlotPlayer(SLOT), 8);
    BALL_state.pos = *ACTOR_getPosition(actors[10]);
    CONTROL_switchAllToBall();
    EXPECT_TRUE(CONTROL_getSlotPlayer(SLOT) == 10 || CONTROL_getSlotPlayer(5) == 10);
}

} // namespace
