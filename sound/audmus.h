// Music: the play list, the in-match cues and the front end's music
// service. Music streams through one slot of the stream request manager,
// shared with the crowd loop and the cues.
//
// Tracks are "data\audio\music\s01.str", s02, ... for as long as they exist
// one after another; a cue plays "data\audio\music\NAME.str".
#pragma once

struct SrmStreamSlot;

enum { AUDMUS_SHUFFLED = 0, AUDMUS_RANDOM_START = 1, AUDMUS_IN_ORDER = 2 };

void AUDMUS_init();
void AUDMUS_free();
void AUDMUS_update();
// Starts the play list at a level (percent) in a list mode.
void AUDMUS_play(int level, int mode);
void AUDMUS_stop();
// Fades the music to a level (or out) over ms.
void AUDMUS_fadeTo(int level, int ms);
void AUDMUS_fadeOut(int ms);
// 1 while music plays or fades.
int AUDMUS_isActive();
// The volume category the music plays in (6, or 10 in the crowd-loop slot).
void AUDMUS_setCategory(int category);
// The shared slot (null when there is none); emptying it stops the music
// (category back to 6) or the slot's stream and its requests.
SrmStreamSlot *AUDMUS_slot();
void AUDMUS_emptySlot();
// The tracks found and the current list (tests).
int AUDMUS_trackCount();
int AUDMUS_listEntry(int i);
int AUDMUS_listLength();
int AUDMUS_state();
// The front end's hooks: the play list from a random track at 100 unless
// it plays; the music fades out for a video.
void AUDMUS_onResume();
void AUDMUS_onVideo();
// The in-match music cues (cut-scene events 176 and 45).
void AUDMUS_initCues();
void AUDMUS_freeCues();
void AUDMUS_updateCues();
void AUDMUS_stopCue();
// 0 idle, 1 playing, 2 fading out.
int AUDMUS_cueState();
// The cues take the duck's target over ticks.
void AUDMUS_refadeCues(int ticks);
// The in-match cues' volume (percent), from the commentary's tuning.
void AUDMUS_setCueVolume(int level);
