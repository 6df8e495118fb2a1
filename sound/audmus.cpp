// Music, cues and the loading-screen loop's neighbour: the shared stream slot.
#include "sound/audmus.h"

#include "cmn/config.h"
#include "cmn/print.h"
#include "match/aimatch.h"
#include "pc/timer.h"
#include "presentation/chore.h"
#include "shell/datapath.h"
#include "shell/event.h"
#include "sound/audcht.h"
#include "sound/audcrd.h"
#include "sound/audrain.h"
#include "sound/audsys.h"
#include "sound/library/snd.h"
#include "sound/library/sndout.h"
#include "sound/library/sndstream.h"
#include "sound/srm.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Plays the numbered music tracks and the cutscene cues over one stream slot, which the crowd loop
// also borrows through AUDMUS_slot. AUDMUS_update moves the music on from track to track and
// finishes fades, while AUDMUS_updateCues ends a cue and gives the slot back to the crowd loop. As
// there is a single slot, each user must check or clear the others' state before it requests or
// stops a stream. AUDMUS_init opens the slot and has to come before the cues or the loop can play.
constexpr int MAX_TRACKS = 99;
constexpr int NAME_SIZE = 24;
constexpr int PATH_SIZE = 260;

SrmStreamSlot *slot = nullptr;
bool started = false;
char tracks[MAX_TRACKS][NAME_SIZE];
int trackCount = 0;
// Track indices in playing order; only the first listLength entries count, and position is the one
// being played.
uint16_t list[MAX_TRACKS];
int listLength = 0, position = 0, listMode = AUDMUS_SHUFFLED;
bool replay = false;
char lastPath[PATH_SIZE];
// 0 idle, 1 playing, 2 fading until the tick in due. The category picks the volume setting; the
// crowd loop switches it to 10 when it runs the music.
int state = 0, level = 0, category = 6;
unsigned due = 0;

// Cues.
bool cuesOn = false;
// 0 no cue, 1 a cue playing, 2 a cue fading out until cueDue. savedCrowd is the crowd level to
// return to after the cutscene.
int cueState = 0, cueLevel = 0, savedCrowd = 0;
unsigned cueDue = 0;

int rate() { return TIMER_rate(); }

void setVolume(int cat, int lvl)
{
    if (!slot)
        return;
    SND_lock();
    SND_setstreamvolume(slot->stream, AUDSYS_scaleLevel(cat, lvl));
    SND_unlock();
}

void stopStream()
{
    if (!slot)
        return;
    SRM_cancelStream(slot->stream);
    SND_lock();
    SND_stopstream(slot->stream);
    SND_unlock();
}

bool request(const char *path)
{
    if (!slot || !DATAPATH_exists(path))
        return false;
    return SRM_requestStream(slot, path, 0, 0, rate() * 100, 0) != nullptr;
}

bool playPosition()
{
    char path[PATH_SIZE];
    std::snprintf(path, sizeof path, "data\\audio\\music\\%s", tracks[list[position]]);
    std::snprintf(lastPath, sizeof lastPath, "%s", path);
    if (!request(path))
        return false;
    state = 1;
    setVolume(category, level);
    PRINT_print(PRINT_SOUND, "AUDMUS - %s @%u ms\n", path, SND_outputms());
    return true;
}

void shuffle(int n)
{
    for (int i = 0; i < n; i++) {
        int j = (int)(SND_random() % (uint32_t)n);
        uint16_t t = list[i];
        list[i] = list[j];
        list[j] = t;
    }
}

// Needs at least one track, and at least two for a shuffle; AUDMUS_play calls it only with more
// than one.
void rebuild(int mode)
{
    const int previousLast = listLength > 0 ? list[listLength - 1] : -1;
    listMode = mode;
    if (mode == AUDMUS_RANDOM_START) {
        // Plays from a random track to the last: with 5 tracks and tick 12 the list is 2, 3, 4.
        // The mode then becomes in-order, so the next round covers all the tracks.
        int first = (int)(TIMER_ticks() % (unsigned)trackCount);
        listLength = 0;
        for (int t = first; t < trackCount; t++)
            list[listLength++] = (uint16_t)t;
        listMode = AUDMUS_IN_ORDER;
        return;
    }
    listLength = trackCount;
    for (int t = 0; t < trackCount; t++)
        list[t] = (uint16_t)t;
    // Shuffles again until the first track differs from the one that ended the last list; with a
    // single track this would not end.
    if (mode == AUDMUS_SHUFFLED)
        do
            shuffle(trackCount);
        while (list[0] == previousLast);
}

void applyMusic()
{
    if (state != 0)
        setVolume(category, level);
}

void applyCue()
{
    if (cueState == 1)
        setVolume(8, cueLevel);
}

// The name becomes part of a file path, so only letters, digits and underscores pass, and an empty
// name is refused.
bool cueNameSafe(const char *name)
{
    if (!*name)
        return false;
    for (const char *p = name; *p; p++)
        if (!std::isalnum((unsigned char)*p) && *p != '_')
            return false;
    return true;
}

// Quiets the model, reactions, rain and chants for the cutscene, even when no cue music follows;
// onCueEnd brings them back.
void onCue(int, const void *payload)
{
    if (!cuesOn || cueState == 1 || CHORE_isBusy())
        return;
    char name[9];
    std::memcpy(name, payload, 8);
    // The payload is 8 bytes and may fill them all, so the terminator gets a ninth.
    name[8] = 0;
    savedCrowd = AUDCRD_crowdLevel();
    uint32_t time = 0;
    AI_getMatchClock(&time, nullptr);
    // With the match clock below 60 the opening cutscene case applies: the loop is stopped
    // outright, and restarted only if it carries music and cues are turned down to 0.
    if (time / 60 != 0) {
        AUDCRD_rampLevel(CONFIG_getint("AUDIO_CROWDLOOP_OOP_VOLUME"), CONFIG_getint("AUDIO_CROWDLOOP_FADE_TIME"));
    } else {
        AUDCRD_rampLevel(CONFIG_getint("AUDIO_CROWDLOOP_STARTGAME_OOP_VOLUME"), 100);
        AUDCRD_stopLoop();
        if (AUDCRD_loopMode() == 1 && AUDSYS_getCategoryPercent(8) == 0)
            AUDCRD_startLoop();
    }
    AUDCRD_muteEvents(CONFIG_getint("AUDIO_CROWDEVENT_FADE_TIME"));
    AUDRAIN_fadeToLevel(CONFIG_getint("AUDIO_RAIN_OOP_VOLUME"), CONFIG_getint("AUDIO_RAIN_FADE_TIME"));
    AUDCHT_fadeAll(CONFIG_getint("AUDIO_CHANT_FADE_TIME"));
    AUDCHT_pause();
    if (!AUDSYS_switch(AUDSYS_MUSIC) || AUDSYS_getCategoryPercent(8) <= 0 || !cueNameSafe(name))
        return;
    // The loop must be back at state 0 before the cue takes the slot, or AUDCRD_updateLoop would
    // see the cue's stream end and start a crowd file.
    AUDCRD_stopLoop();
    AUDMUS_stop();
    char path[PATH_SIZE];
    std::snprintf(path, sizeof path, "data\\audio\\music\\%s.str", name);
    if (!request(path))
        return;
    cueState = 1;
    setVolume(8, cueLevel);
    PRINT_print(PRINT_SOUND, "AUDMUS - cue %s @%u ms\n", path, SND_outputms());
}

void onCueEnd(int, const void *)
{
    if (!cuesOn)
        return;
    if (cueState == 1 && slot) {
        SND_lock();
        SND_fadestream(slot->stream, 1500, 0);
        SND_unlock();
        cueState = 2;
        // The 1.5 s fade plus half a second of margin: at a rate of 100 that is 150 + 50 = 200
        // ticks.
        cueDue = TIMER_ticks() + (unsigned)(rate() * 3 / 2 + rate() / 2);
    }
    AUDCRD_rampLevel(savedCrowd, CONFIG_getint("AUDIO_CROWDLOOP_FADE_TIME"));
    AUDCRD_unmuteEvents(CONFIG_getint("AUDIO_CROWDEVENT_FADE_TIME"));
    AUDRAIN_refade(CONFIG_getint("AUDIO_RAIN_FADE_TIME"));
    AUDCHT_unpause();
}

// True while the music or the crowd loop has a claim on the slot, including a loop that is still
// waiting; the cue code must then leave the stream alone.
bool slotShared() { return AUDMUS_isActive() || AUDCRD_loopState() != 0; }

} // namespace

void AUDMUS_init()
{
    if (!AUDSYS_isStarted() || !AUDSYS_switch(AUDSYS_MUSIC) || started)
        return;
    SndParams p;
    SND_initparams(&p);
    slot = SRM_openStream(&p, 20, 0x40000);
    trackCount = 0;
    // The scan ends at the first gap: with s01, s02 and s04 present, two tracks are found.
    for (int t = 1; t <= MAX_TRACKS; t++) {
        char path[PATH_SIZE];
        std::snprintf(path, sizeof path, "data\\audio\\music\\s%02d.str", t);
        if (!DATAPATH_exists(path))
            break;
        std::snprintf(tracks[trackCount++], NAME_SIZE, "s%02d.str", t);
    }
    listLength = trackCount;
    for (int t = 0; t < trackCount; t++)
        list[t] = (uint16_t)t;
    position = 0;
    state = 0;
    category = 6;
    replay = false;
    started = true;
    AUDSYS_setApplyHandler(6, applyMusic);
    AUDSYS_setApplyHandler(8, applyCue);
}

void AUDMUS_free()
{
    if (!started)
        return;
    stopStream();
    state = 0;
    if (slot)
        SRM_closeStream(slot);
    slot = nullptr;
    started = false;
    AUDSYS_setApplyHandler(6, nullptr);
    AUDSYS_setApplyHandler(8, nullptr);
}

void AUDMUS_play(int lvl, int mode)
{
    if (!AUDSYS_switch(AUDSYS_MUSIC) || !started || trackCount == 0)
        return;
    if (state == 2)
        stopStream();
    // A single track keeps the one-entry list from AUDMUS_init.
    if (trackCount > 1)
        rebuild(mode < 0 || mode > 2 ? 0 : mode);
    position = 0;
    level = lvl;
    if (!playPosition())
        state = 0;
}

void AUDMUS_update()
{
    if (!AUDSYS_switch(AUDSYS_MUSIC) || !started)
        return;
    if (state == 2) {
        // The signed difference stays right when the tick counter wraps: with due at 5 and the
        // counter at 0xFFFFFFFE it is -7, so the wait goes on.
        if ((int32_t)(TIMER_ticks() - due) >= 0) {
            // A fade to a level above 0 returns to normal playing; only a fade to 0 ends the
            // music.
            if (level != 0) {
                state = 1;
            } else {
                stopStream();
                state = 0;
            }
        }
    } else if (state == 1 && SRM_getOutstanding(slot) == 0) {
        stopStream();
        if (replay) {
            if (!request(lastPath))
                state = 0;
        } else if (++position < listLength) {
            if (!playPosition())
                state = 0;
        } else {
            // At the end of the list AUDMUS_play builds a new one in the same mode and goes on at
            // the same level.
            AUDMUS_play(level, listMode);
        }
    }
}

void AUDMUS_stop()
{
    stopStream();
    state = 0;
}

void AUDMUS_fadeTo(int lvl, int ms)
{
    if ((state != 1 && state != 2) || !slot)
        return;
    level = lvl;
    SND_lock();
    SND_fadestream(slot->stream, ms, AUDSYS_scaleLevel(category, lvl));
    SND_unlock();
    state = 2;
    // Adds half a second to the fade time: 1000 ms at a rate of 100 gives 150 ticks. The 64-bit
    // product keeps long fades from overflowing.
    due = TIMER_ticks() + (unsigned)((int64_t)ms * rate() / 1000 + rate() / 2);
}

void AUDMUS_fadeOut(int ms) { AUDMUS_fadeTo(0, ms); }

int AUDMUS_isActive() { return state == 1 || state == 2 ? 1 : 0; }

void AUDMUS_setCategory(int c) { category = c; }

SrmStreamSlot *AUDMUS_slot() { return slot; }

void AUDMUS_emptySlot()
{
    if (AUDMUS_isActive()) {
        AUDMUS_stop();
        // Undoes the crowd loop's category 10, so later music follows the music setting again.
        category = 6;
    } else {
        stopStream();
    }
}

int AUDMUS_trackCount() { return trackCount; }
int AUDMUS_listEntry(int i) { return i >= 0 && i < listLength ? list[i] : -1; }
int AUDMUS_listLength() { return listLength; }
int AUDMUS_state() { return state; }

void AUDMUS_onResume()
{
    // A track that is fading counts as not playing here, so it is cut and a new list begins.
    if (state != 1)
        AUDMUS_play(100, AUDMUS_RANDOM_START);
}

void AUDMUS_onVideo() { AUDMUS_fadeTo(0, 500); }

void AUDMUS_initCues()
{
    if (!AUDSYS_isStarted() || !AUDSYS_switch(AUDSYS_MUSIC) || cuesOn)
        return;
    EVENT_subscribe(EVENT_CUTSCENE_CHOSEN, 8, onCue);
    EVENT_subscribe(EVENT_CUTSCENE_END, 0, onCueEnd);
    cueState = 0;
    cuesOn = true;
    if (!slotShared())
        AUDMUS_emptySlot();
    cueLevel = 0;
}

void AUDMUS_freeCues()
{
    if (!slotShared())
        AUDMUS_emptySlot();
    cueState = 0;
    cuesOn = false;
}

void AUDMUS_updateCues()
{
    if (cueState != 2 || (int32_t)(TIMER_ticks() - cueDue) < 0)
        return;
    // If music or the loop took the slot during the fade, the stream is theirs and must go on.
    if (!slotShared())
        stopStream();
    cueState = 0;
    AUDCRD_startLoop();
}

void AUDMUS_stopCue()
{
    if (!slotShared())
        AUDMUS_emptySlot();
    cueState = 0;
}

int AUDMUS_cueState() { return cueState; }

void AUDMUS_refadeCues(int ticks)
{
    if (cueState != 1 || !slot)
        return;
    SND_lock();
    // Turns ticks into the milliseconds the fade takes: 16 ticks become 160.
    SND_fadestream(slot->stream, ticks * 10, AUDSYS_scaleLevel(8, cueLevel));
    SND_unlock();
}

void AUDMUS_setCueVolume(int lvl)
{
    // Only stores the level; it is heard when a cue starts, is refaded or its category is applied
    // again.
    if (cuesOn)
        cueLevel = lvl;
}
