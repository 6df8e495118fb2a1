// Crowd chants: whole chant banks read one at a time from chant.cat and
// played as a sequence (chant.ovm) on the bank.
//
// chant.inf: the bank size s (32-bit) at 0, the chant count c (16-bit) at 4,
// c flag words (16-bit) from 6; flag 0x4000 marks a generic chant. Chant k's
// bank is the s bytes at k × s of "data\audio\sndmisc\chant.cat".
#pragma once

#include <cstddef>
#include <cstdint>

enum { AUDCHT_BUFFER = 102400, AUDCHT_GENERIC = 0x4000 };

// Match start and end (with the match bundle, or null); init returns 1
// when the chants loaded.
int AUDCHT_init(void *bundle);
void AUDCHT_free();
// Per-frame service.
void AUDCHT_update();
// Stops the chant (pause: chants may not start until AUDCHT_unpause).
void AUDCHT_stop(int pause);
void AUDCHT_unpause();
// Sets the pause mark only (a cue: chants already fading go on).
void AUDCHT_pause();
// While held (music plays in the crowd-loop slot) a read chant waits.
void AUDCHT_setHold(int hold);
// A chant: fade-in, fade-out and hold times in 1/60 s and its level.
void AUDCHT_request(int fadeIn, int fadeOut, int hold, int level);
// Fades every chant out over a time in 1/60 s.
void AUDCHT_fadeAll(int time);
// The chants take the duck's target over ticks.
void AUDCHT_refade(int ticks);
// The chant instance: 0 free, 1 loading, 2 playing, 3 fading out.
int AUDCHT_state();
// The generic chants of a chant.inf image in their order (empty when the
// image is short, its bank size 0 or above the buffer).
int AUDCHT_generic(const void *inf, size_t size, uint16_t *out, int max, uint32_t *bankSize);
