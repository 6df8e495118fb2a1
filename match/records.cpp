#include "match/records.h"

#include "match/ball.h"

#include <cstddef>
#include <cstring>

AIPlayer AI_players[AI_PLAYERS];
AITeam AI_teams[2];
MatchState AI_state;
MatchClock AI_clock;

namespace {

uint64_t mix(uint64_t h, const void *data, size_t n)
{
    const auto *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < n; i++) {
        h ^= p[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

} // namespace

uint64_t AI_hashRecords()
{
    uint64_t h = 0xCBF29CE484222325ull;
    h = mix(h, AI_players, sizeof AI_players);
    h = mix(h, AI_teams, sizeof AI_teams);
    h = mix(h, &AI_state, sizeof AI_state);
    // The clock without the data references, whose addresses differ from
    // run to run.
    MatchClock clock;
    std::memcpy(&clock, &AI_clock, sizeof clock);
    clock.motionArchive = nullptr;
    clock.formationData = nullptr;
    h = mix(h, &clock, sizeof clock);
    h = mix(h, &BALL_state, sizeof BALL_state);
    return h;
}
