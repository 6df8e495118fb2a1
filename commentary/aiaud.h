// Commentary and match audio.
#pragma once

// The eight audio hooks the sound system fills at the match's audio start
// (null: a do-nothing function), in slot order: a crowd event sound (index,
// volume), a positional effect (kind, sound, pan, volume), a crowd reaction
// (index, volume), the crowd model's start (level), the crowd model's level
// (0..100), a crowd chant (side, duration, parameter, length, volume), the
// crowd events' fade-out (ticks) and the duck under the commentary (attack,
// duck percent, boost percent, release).
struct AiaudHooks {
    void (*crowdEvent)(int index, int volume);
    void (*positionalSfx)(int kind, int sound, int pan, int volume);
    void (*crowdReaction)(int index, int volume);
    void (*crowdModel)(int level);
    void (*crowdLevel)(int level);
    void (*chant)(int side, int duration, int parameter, int length, int volume);
    void (*crowdEventFade)(int ticks);
    void (*speechDuck)(int attack, int duckPercent, int boostPercent, int release);
};
void AIAUD_setCallbacks(const AiaudHooks *hooks);
// The director's tables and tuning for a match, from the match's audio
// archive image (or a file when there is none); purge gives them back.
void AIAUD_init(void *archive);
void AIAUD_purge();

void AIAUD_update();
// Subscribes the commentary director's listeners to the game event bus (part
// of the match listeners).
void AIAUD_subscribe();
// Crowd levels and the opening line at the first period start.
void AIAUD_startPeriodAmbience();
// The commentary's per-match reset.
void AIAUD_startMatch();
// Forgets the breakaway in progress.
void AIAUD_resetBreakaway();
