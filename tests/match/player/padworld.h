// The world of the off-the-ball, penalty and set-piece button tests: the
// computer players' world with the ball's flight tables, player 9 of team 0
// on controller slot 2 and a pad to set and step the human control with.
#pragma once

#include <cstring>

#include "match/ballflight.h"
#include "match/ballkick.h"
#include "match/player/control.h"
#include "shell/event.h"
#include "tests/match/player/cpuworld.h"

namespace padworld {

constexpr Fixed ONE = 65536;
constexpr int SLOT = 2;
constexpr int HUMAN = 9;
// Pad kinds: 4 an analog stick (-127..127), 3 a digital one (-1, 0, 1).
constexpr int KIND_ANALOG = 4, KIND_DIGITAL = 3;

inline std::vector<int> g_posted;
inline void notePosted(int id, const void *, int) { g_posted.push_back(id); }

class World : public cpuworld::World {
protected:
    void SetUp() override
    {
        cpuworld::World::SetUp();
        BALL_loadConstants();
        BALL_calculateTables(nullptr, 0);
        lineUp(0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        lineUp(1, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21});
        AI_state.setPieceKicker = AI_state.plannedReceiver = AI_NONE;
        AI_state.restartCursorSlot = AI_NONE;
        CONTROL_init();
        link(HUMAN, SLOT);
        g_posted.clear();
        EVENT_setTracer(notePosted);
    }
    void TearDown() override
    {
        EVENT_setTracer(nullptr);
        cpuworld::World::TearDown();
    }
    void link(int player, int slot)
    {
        AI_players[player].controller = slot;
        AI_teams[AI_players[player].team & 1].humanControllers++;
        CONTROL_setSlotPlayer(slot, player);
        CONTROL_initButtons(slot);
        CONTROL_clearPadBuffers(slot);
    }
    // The slot's pad: the stick and the buttons held (bit n: button n).
    void pad(int x, int y, unsigned buttons = 0, int kind = KIND_ANALOG, int slot = SLOT)
    {
        uint8_t *back = CONTROL_getBackPadBuffer(slot);
        std::memset(back, 0, CONTROL_PAD_BYTES);
        auto field = [&](int f, int v) {
            back[2 * f] = (uint8_t)(v & 0xFF);
            back[2 * f + 1] = (uint8_t)((v >> 8) & 0xFF);
        };
        field(CONTROL_FIELD_STICK_X, x);
        field(CONTROL_FIELD_STICK_Y, y);
        for (int b = 0; b < CONTROL_BUTTONS; b++)
            if (buttons & (1u << b))
                field(CONTROL_buttonField(b), 1);
        field(CONTROL_FIELD_KIND, kind);
        CONTROL_flipPadBuffer(slot);
    }
    // One AI frame of the human control with that pad.
    void step(int x, int y, unsigned buttons = 0)
    {
        AI_clock.frameCount++;
        pad(x, y, buttons);
        CONTROL_clearPowering();
        CONTROL_update();
    }
    WorldPos at(int player) const { return *ACTOR_getPosition(AI_players[player].actor); }
    bool posted(int id) const
    {
        for (int p : g_posted)
            if (p == id)
                return true;
        return false;
    }
    // The ball at a point, flying with a velocity in whole units a tick.
    void fly(int32_t x, int32_t y, int32_t z, double vx, double vy, double vz)
    {
        FixVec3 p{x * FIXED_ONE, y * FIXED_ONE, z * FIXED_ONE};
        BALL_placeFixed(&p, 0);
        BALL_startFlight(&BALL_state.path, (Fixed)(vx * 65536), (Fixed)(vy * 65536), (Fixed)(vz * 65536), 0, -1);
    }
};

} // namespace padworld
