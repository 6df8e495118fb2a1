// The match state hash: one 64-bit number that changes whenever anything
// the simulation carries from one step to the next changes. Two runs of a
// match are the same run exactly when their hashes agree after every step.
//
// The hash is taken field by field over the values (integers as they are,
// floats by their bits, each in a fixed byte order), never over raw memory:
// padding bytes and pointers, whose contents differ from run to run and from
// build to build, never enter it. It covers the 22 players' match records
// and their animation actors (with the motion states they play), the two
// teams, the play state, the score and the statistics, the clock, the ball
// and its predicted path, and both random generators.
#pragma once

#include <cstdint>

// With marks: the hash so far after each part, in this order: each of the
// 22 players with his actor, the teams, the play state with the restarts,
// the rules, the referee, the clock, the ball, the statistics, the
// goalkeepers with the territory, the simulation's random generator, the
// library generator. The first mark that differs between two machines names
// the first part that parted.
constexpr int STATEHASH_MARKS = 32;
constexpr int STATEHASH_SIMULATION_MARK = 30;
uint64_t AI_stateHash(uint64_t *marks = nullptr);
// The hash of the match alone: AI_stateHash without the library generator,
// which the renderer draws from once a drawn frame, so that two machines of
// one network match drawing different numbers of frames still agree.
uint64_t AI_simulationHash();
