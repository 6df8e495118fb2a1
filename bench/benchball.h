// The ball as the ball benchmarks use it: play stopped on a standard pitch,
// the game's flight keys and a dry pitch, events going nowhere.
#pragma once

#include <cstring>

#include "match/ball.h"
#include "match/pitch.h"
#include "match/records.h"

namespace benchball {

inline void quietPost(int, const void *, int) {}

inline void setUp()
{
    std::memset(&AI_state, 0, sizeof AI_state);
    std::memset(&AI_clock, 0, sizeof AI_clock);
    AI_state.playState = PLAYSTATE_STOPPED;
    PITCH_clear();
    PITCH_init(PITCH_STANDARD_WIDTH, PITCH_STANDARD_LENGTH);
    BallHooks h{};
    h.post = quietPost;
    BALL_setHooks(&h);
    BALL_state.airDragXZ = BALL_state.airDragY = 0.004f;
    BALL_state.gravity = -0.143f;
    BALL_state.maxSpeedXZ = 32 << 16;
    BALL_state.maxSpeedY = 18 << 16;
    BALL_setWeatherSet(0, 0.75f, 0.6f, 0.99f);
    BALL_init();
}

} // namespace benchball
