// The crowd: the crowd-model player, crowd reactions and events, and the
// crowd loop (the stadium's background stream, which may carry music).
//
// crowd.inf: the event count e (16-bit) at 0, from 6 the e + 1 first-sample
// indices (16-bit; event k uses samples first[k] .. first[k+1] - 1), from
// 2e + 8 the 32-bit offsets of the samples in crowd.cat, the sequence data
// the reactions play on the instrument bank cmidi.bnk.
#pragma once

#include <cstddef>
#include <cstdint>

// Match start and end (with the match bundle, or null); init returns 1
// when the crowd model or the crowd events loaded.
int AUDCRD_init(void *bundle);
void AUDCRD_free();
// 1 when the crowd model or the crowd events loaded.
int AUDCRD_isLoaded();
// The crowd loop: taken at match start, freed at match end.
void AUDCRD_initLoop();
void AUDCRD_freeLoop();
void AUDCRD_startLoop();
// Stops what the loop plays and empties the slot (the loop stays taken).
void AUDCRD_stopLoop();
// 1 when the crowd-loop slot plays music.
int AUDCRD_loopPlaysMusic();
// Lets go of the music in the crowd-loop slot (the music goes on alone).
void AUDCRD_releaseLoop();
// Re-evaluates whether the crowd-loop slot plays the crowd or music.
void AUDCRD_checkLoopMode();
// The loop's state (0 idle, 1 a loop file, 2 music mode, 4 waiting for the
// music to end) and mode (1: music in the slot).
int AUDCRD_loopState();
int AUDCRD_loopMode();
// Holds and resumes the crowd while the game is paused.
void AUDCRD_hold();
void AUDCRD_resume();
// Per-frame services.
void AUDCRD_updateEvents();
void AUDCRD_updateLoop();
// Crowd events take the duck's target over ticks.
void AUDCRD_refadeEvents(int ticks);
// The in-match cues: the crowd model's level ramps to a level over frames;
// the events fade out and are muted, or fade back and are unmuted.
void AUDCRD_rampLevel(int level, int frames);
int AUDCRD_crowdLevel();
void AUDCRD_muteEvents(int ticks);
void AUDCRD_unmuteEvents(int ticks);
// The commentary's crowd hooks: a crowd reaction (crowd state and event,
// level), the crowd model's start at a level and its intensity (percent).
void AUDCRD_playEvent(int event, int level);
void AUDCRD_startCrowd(int level);
void AUDCRD_setIntensity(int level);
// The crowd events of a crowd.inf image: the count, or -1 when the image is
// too short for its tables. The byte range of a sample in crowd.cat (false
// when the event has no such sample or it lies outside catSize).
int AUDCRD_eventCount(const void *inf, size_t infSize);
bool AUDCRD_eventSample(const void *inf, size_t infSize, size_t catSize, int event, int which, uint32_t *offset,
                        uint32_t *length);
// The commentary's crowd-model level (percent) and crowd-loop level.
void AUDCRD_setCrowdLevel(int level);
void AUDCRD_setLoopVolume(int level);
