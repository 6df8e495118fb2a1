// Front-end settings glue: the random seed, the game mode, the match
// stadium, the audio levels and hooks, and the attract video's state as the
// game shell sees them.
#pragma once

#include "shell/options.h"

// The library's random generator from "RANDOM_SEED" when it is set, else
// from the timer's ticks.
void FE_seedRandom();
// The start-up flag that the attract video screen reads and clears.
void FE_setFirstRun();
int FE_takeFirstRun();
// The game mode of the settings record; modes 7-15 and 19-36 are
// competitions and mark one as active (and running, for the network).
void FE_setGameMode(int mode);
int FE_getCompetitionRunning();
void FE_setCompetitionRunning(int value);
// The match stadium from a team's home stadium (not in modes 2 and 5).
void FE_setStadiumFromTeam(GameOptions *record, int teamId);
// The settings' volumes to the sound system (channel, level): 5 the
// category-7 volume, 0 effects, 1 music, 2 commentary, 3 crowd (levels
// x 10), 4 the effects mix as stored, 6 the match music x 10; then the
// sound object's volume.
typedef void (*FE_AudioHook)(int channel, int level);
void FE_setAudioHook(FE_AudioHook hook);
void FE_applyAudioLevels(GameOptions *record);
int FE_isAttractVideoPlaying();
// Installs the front-end audio hooks (sound settings, front-end music events,
// the global sound object's callbacks).
void FE_installAudioHooks();
// Gives the global sound object its match sound callback.
void FE_installMatchSoundHook();
