// The crowd: the crowd model, crowd events and the crowd loop.
#include "sound/audcrd.h"

#include "cmn/bytes.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "pc/timer.h"
#include "shell/datapath.h"
#include "shell/display.h"
#include "shell/options.h"
#include "sound/audbnk.h"
#include "sound/audcht.h"
#include "sound/audmus.h"
#include "sound/audrain.h"
#include "sound/audsys.h"
#include "sound/library/crd.h"
#include "sound/library/snd.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndout.h"
#include "sound/library/sndseq.h"
#include "sound/library/sndstream.h"
#include "sound/srm.h"

#include <cstdio>
#include <initializer_list>

namespace {

// Runs three crowd sounds side by side: a continuous crowd model driven through the CRD calls,
// short reaction sequences, and a background loop that borrows the music code's stream slot.
// AUDCRD_init loads the model and the reactions, but the model stays silent until
// AUDCRD_startCrowd, and the loop is taken separately by AUDCRD_initLoop once the slot is open.
// The per-frame updates do the slow work: AUDCRD_updateEvents recycles finished reactions and
// moves the model's level ramp, and AUDCRD_updateLoop restarts the loop when its file ends.
// Volumes are kept as unscaled levels, so the category handlers can apply them again at any time.
constexpr int MODE_CLASS_PRACTICE = 1;
constexpr int EVENT_NODES = 15;

// The crowd model.
void *crdImage = nullptr;
// True when crdImage is a copy out of the match bundle, which AUDCRD_free must release; the image
// from the resident archive is not freed here.
bool crdCopied = false;
void *crdBankImage = nullptr;
int crdBank = -1;
// While held is set, new reactions are refused and AUDCRD_setCrowdLevel only changes savedLevel,
// the level that AUDCRD_resume returns to.
bool modelLoaded = false, modelStarted = false, held = false;
int crowdLevel = 0, savedLevel = 0;
// Kept in float so that steps below one level add up over frames; a rampStep of 0 means no ramp is
// running.
float rampLevel = 0, rampStep = 0, rampTarget = 0;

// The crowd events.
struct EventNode {
    // Index into nodes, -1 at the end of the list. A node is on the free list or the playing list,
    // not on both.
    int next;
    // The unscaled level, kept through a mute so that the reaction can fade back to it.
    int level;
    int sequence;
};
EventNode nodes[EVENT_NODES];
int freeList = -1, playingList = -1;
bool eventsLoaded = false, eventsMuted = false;
void *infImage = nullptr, *catImage = nullptr, *midiBankImage = nullptr;
uint32_t infSize = 0, catSize = 0;
int midiBank = -1;

// The crowd loop.
struct Loop {
    bool active;
    int state;
    int crowdLevel, musicLevel;
    // 1 when category 10 is above 0 percent, so the slot carries music; 0 when it carries a crowd
    // file.
    int mode;
    SrmRequest *request;
} loop = {false, 0, 40, 100, 0, nullptr};

int modeClass()
{
    const GameOptions *g = OPTIONS_getCurrent();
    return g ? OPTIONS_getModeClass(g) : 0;
}

int clampi(long v, long lo, long hi) { return (int)(v < lo ? lo : v > hi ? hi : v); }

void setModelVolume(int level)
{
    if (modelStarted)
        CRD_setVolume(AUDSYS_scaleLevel(1, level));
}

// Both sources give a copy that the caller owns and frees with MEM_free.
void *archiveCopy(void *bundle, const char *name, uint32_t *size, int which)
{
    return bundle ? AUDSYS_copyFromBig(bundle, name, size) : AUDSYS_copyFromBigFile(which, name, size);
}

void initEvents(void *bundle)
{
    infImage = archiveCopy(bundle, "crowd.inf", &infSize, AUDSYS_TEMPORARY);
    catImage = archiveCopy(bundle, "crowd.cat", &catSize, AUDSYS_TEMPORARY);
    midiBankImage = AUDBNK_retreiveAndLoad(bundle, "cmidi.bnk", &midiBank, nullptr);
    // The table check here lets AUDCRD_playEvent index crowd.inf by any event below the count.
    if (!infImage || !catImage || midiBank < 0 || AUDCRD_eventCount(infImage, infSize) < 0) {
        PRINT_print(PRINT_SOUND, "AUDCRD - no crowd events\n");
        return;
    }
    // Chains the whole pool as 0, 1, ... 14, with -1 after the last node.
    for (int i = 0; i < EVENT_NODES; i++)
        nodes[i] = {i + 1 < EVENT_NODES ? i + 1 : -1, 0, -1};
    freeList = 0;
    playingList = -1;
    eventsMuted = false;
    eventsLoaded = true;
}

void freeEvents()
{
    // The sequences play from catImage on the instrument bank, so they stop first, then the bank
    // is unloaded, and the memory is freed last.
    SND_lock();
    for (int n = playingList; n >= 0; n = nodes[n].next)
        SND_stopsequence(nodes[n].sequence);
    if (midiBank >= 0)
        SND_unloadbank(midiBank);
    SND_unlock();
    midiBank = -1;
    playingList = freeList = -1;
    for (void **p : {&infImage, &catImage, &midiBankImage}) {
        if (*p)
            MEM_free(*p);
        *p = nullptr;
    }
    eventsLoaded = false;
}

// The next link is read after f returns, so f must not move the node to another list.
template <typename F> void forPlaying(F f)
{
    for (int n = playingList; n >= 0; n = nodes[n].next)
        f(nodes[n]);
}

// Fades the playing reactions without touching their stored levels, so a fade to silence can be
// undone by a second call with toSilence false.
void fadeEvents(int ticks, bool toSilence)
{
    SND_lock();
    forPlaying([&](EventNode &e) {
        SND_fadesequence(e.sequence, ticks, toSilence ? 0 : AUDSYS_scaleLevel(3, e.level));
    });
    SND_unlock();
}

void setLoopStreamVolume(int category, int level)
{
    SrmStreamSlot *slot = AUDMUS_slot();
    if (!slot)
        return;
    SND_lock();
    SND_setstreamvolume(slot->stream, AUDSYS_scaleLevel(category, level));
    SND_unlock();
}

// The state decides which category scales the stream: 9 for a crowd file, 10 for music. In the
// other states the slot is not the loop's to change.
void applyLoopVolume()
{
    if (loop.state == 1)
        setLoopStreamVolume(9, loop.crowdLevel);
    else if (loop.state == 2)
        setLoopStreamVolume(10, loop.musicLevel);
}

void applyEventsVolume()
{
    if (modelStarted)
        CRD_setVolume(AUDSYS_scaleLevel(1, crowdLevel)); // category 3 moves the model with the events
    // Muted reactions must stay silent when the category volume changes; AUDCRD_unmuteEvents
    // brings them back at the new volume.
    if (!eventsMuted)
        fadeEvents(16, false);
}

} // namespace

// Checks the size in stages, as each table's place depends on the one before. With e = 2 the
// first-sample indices lie at 6, 8 and 10, the last of them being the sample total; with 5 samples
// the offsets fill 12 to 31, so the image needs 32 bytes.
int AUDCRD_eventCount(const void *inf, size_t size)
{
    const uint8_t *p = static_cast<const uint8_t *>(inf);
    if (!p || size < 8)
        return -1;
    const size_t e = bytes::getLE16(p);
    if (size < 2 * e + 8)
        return -1;
    const size_t samples = bytes::getLE16(p + 6 + 2 * e);
    if (size < 2 * e + 8 + 4 * samples)
        return -1;
    return (int)e;
}

bool AUDCRD_eventSample(const void *inf, size_t size, size_t catBytes, int event, int which, uint32_t *offset,
                        uint32_t *length)
{
    const int e = AUDCRD_eventCount(inf, size);
    if (e < 0 || event < 0 || event >= e || which < 0)
        return false;
    const uint8_t *p = static_cast<const uint8_t *>(inf);
    const int first = bytes::getLE16(p + 6 + 2 * event), last = bytes::getLE16(p + 8 + 2 * event);
    const int samples = bytes::getLE16(p + 6 + 2 * e);
    const int s = first + which;
    // The second test keeps the offset read inside the checked table even if an event's indices
    // run past the total.
    if (s >= last || s >= samples)
        return false;
    const uint8_t *offsets = p + 2 * e + 8;
    const uint32_t at = bytes::getLE32(offsets + 4 * s);
    // A sample ends where the next one begins, and the last one ends with the catalogue. An end
    // that is out of order or too large is also replaced by the catalogue's end.
    uint32_t end = s + 1 < samples ? bytes::getLE32(offsets + 4 * (s + 1)) : (uint32_t)catBytes;
    if (end <= at || end > catBytes)
        end = (uint32_t)catBytes;
    if (at >= catBytes)
        return false;
    *offset = at;
    *length = end - at;
    return true;
}

int AUDCRD_init(void *bundle)
{
    if (!AUDSYS_switch(AUDSYS_CROWD))
        return 0;
    if (!modelLoaded) {
        uint32_t size = 0;
        crdCopied = bundle != nullptr;
        crdImage = bundle ? AUDSYS_copyFromBig(bundle, "crowd.crd", &size)
                          : AUDSYS_retriveFromBigFile(AUDSYS_RESIDENT, "crowd.crd", &size);
        crdBankImage = AUDBNK_retreiveAndLoad(bundle, "crowd.bnk", &crdBank, nullptr);
        TIMING_checkpoint("Audio - Returning from AUDBNK_retreiveAndLoad");
        // A missing image or bank counts as a failed load (-1), and the reactions can still load
        // without the model.
        int r = crdImage && crdBank >= 0 ? CRD_load(crdBank, crdImage, size) : -1;
        modelLoaded = r == 0;
        if (!modelLoaded)
            PRINT_print(PRINT_SOUND, "AUDCRD - no crowd model (%d)\n", r);
        modelStarted = held = false;
    }
    TIMING_checkpoint("Audio - initCrowdLoop");
    AUDRAIN_init(bundle);
    if (modeClass() != MODE_CLASS_PRACTICE && AUDSYS_switch(AUDSYS_CROWDEVT) && !eventsLoaded)
        initEvents(bundle);
    TIMING_checkpoint("Audio - initCrowdEvents");
    // The handlers check the state themselves, so they are set even when nothing loaded;
    // AUDCRD_free clears them.
    AUDSYS_setApplyHandler(3, applyEventsVolume);
    AUDSYS_setApplyHandler(9, applyLoopVolume);
    AUDSYS_setApplyHandler(10, applyLoopVolume);
    return AUDCRD_isLoaded();
}

void AUDCRD_free()
{
    freeEvents();
    AUDRAIN_free();
    if (modelStarted)
        PRINT_print(PRINT_SOUND, "AUDCRD - the crowd stops @%u ms\n", SND_outputms());
    // The model must stop and unload before its bank goes, and the bank before the memory it was
    // loaded from.
    if (modelLoaded) {
        CRD_stop();
        CRD_unload();
    }
    SND_lock();
    if (crdBank >= 0)
        SND_unloadbank(crdBank);
    SND_unlock();
    crdBank = -1;
    if (crdBankImage)
        MEM_free(crdBankImage);
    if (crdImage && crdCopied)
        MEM_free(crdImage);
    crdBankImage = crdImage = nullptr;
    modelLoaded = modelStarted = held = false;
    rampStep = 0;
    for (int c : {3, 9, 10})
        AUDSYS_setApplyHandler(c, nullptr);
}

int AUDCRD_isLoaded() { return modelLoaded || eventsLoaded ? 1 : 0; }

void AUDCRD_startCrowd(int level)
{
    if (!modelLoaded || modelStarted)
        return;
    crowdLevel = level;
    rampLevel = rampTarget = (float)level;
    rampStep = 0;
    CRD_start(AUDSYS_scaleLevel(3, level));
    // Practice pins the control at its top value of 511; AUDCRD_setIntensity then leaves it alone.
    CRD_setControl(modeClass() == MODE_CLASS_PRACTICE ? 511 : 0);
    modelStarted = true;
    PRINT_print(PRINT_SOUND, "AUDCRD - the crowd starts at %d%% @%u ms\n", level, SND_outputms());
}

void AUDCRD_setIntensity(int percent)
{
    if (!modelStarted || modeClass() == MODE_CLASS_PRACTICE)
        return;
    // Maps percent to 0..511 with integer division: 50 gives 25550 / 100 = 255, and 150 is clamped
    // to 511.
    CRD_setControl(clampi((long)(uint16_t)percent * 511 / 100, 0, 511));
}

void AUDCRD_setCrowdLevel(int level)
{
    if (held) {
        savedLevel = level;
        return;
    }
    crowdLevel = level;
    // Setting the level directly cancels a running ramp, which would otherwise overwrite it on the
    // next frame.
    rampLevel = rampTarget = (float)level;
    rampStep = 0;
    setModelVolume(level);
}

int AUDCRD_crowdLevel() { return crowdLevel; }

// Only sets up the ramp; AUDCRD_updateEvents moves it. From 40 to 100 over 30 frames the step is 2
// a frame, and a frame count below 1 is taken as 1.
void AUDCRD_rampLevel(int level, int frames)
{
    rampLevel = (float)crowdLevel;
    rampTarget = (float)clampi(level, 0, 100);
    rampStep = (rampTarget - rampLevel) / (float)(frames < 1 ? 1 : frames);
    if (rampStep == 0 && rampLevel != rampTarget)
        rampStep = rampTarget > rampLevel ? 1.0f : -1.0f;
}

void AUDCRD_playEvent(int event, int level)
{
    if (!AUDSYS_switch(AUDSYS_CROWDEVT) || !eventsLoaded || held || eventsMuted ||
        AUDSYS_getCategoryPercent(3) <= 0)
        return;
    // The model reacts even when no sequence follows, for instance because the pool is empty or
    // the event has no samples.
    if (modelStarted)
        CRD_setState(event);
    if (freeList < 0)
        return;
    // The node is only looked at here and is unlinked once the sequence has started, so the early
    // returns leave both lists as they were.
    int n = freeList;
    const uint8_t *inf = static_cast<const uint8_t *>(infImage);
    const int e = AUDCRD_eventCount(inf, infSize);
    if (event < 0 || event >= e)
        return;
    const int count = bytes::getLE16(inf + 8 + 2 * event) - bytes::getLE16(inf + 6 + 2 * event);
    if (count <= 0)
        return; // no samples: the node stays free
    uint32_t offset = 0, length = 0;
    if (!AUDCRD_eventSample(inf, infSize, catSize, event, (int)(SND_random() % (uint32_t)count), &offset, &length))
        return;
    SndParams p;
    SND_initparams(&p);
    // Starts silent and fades up to the level under the same lock.
    p.volume = 0;
    SND_lock();
    int h = SND_playsequence(&p, static_cast<const uint8_t *>(catImage) + offset, length, midiBank, -1);
    if (h >= 0)
        SND_fadesequence(h, 16, AUDSYS_scaleLevel(3, level));
    SND_unlock();
    if (h < 0)
        return;
    PRINT_print(PRINT_SOUND, "AUDCRD - reaction %d at %d%% @%u ms\n", event, level, SND_outputms());
    freeList = nodes[n].next;
    nodes[n] = {playingList, level, h};
    playingList = n;
}

void AUDCRD_updateEvents()
{
    // link points at the index that leads to the current node, so the head of the list and a
    // middle node are unlinked in the same way.
    int *link = &playingList;
    while (*link >= 0) {
        EventNode &e = nodes[*link];
        int status = SND_sequencestatus(e.sequence);
        if (status < 0 || status == SND_SEQ_STOPPED) {
            int n = *link;
            *link = e.next;
            nodes[n] = {freeList, 0, -1};
            freeList = n;
        } else {
            link = &e.next;
        }
    }
    if (rampStep != 0 && modelStarted) {
        rampLevel += rampStep;
        // Steps may overshoot, so the level is set to the exact target once it is reached or
        // passed.
        if ((rampStep > 0 && rampLevel >= rampTarget) || (rampStep < 0 && rampLevel <= rampTarget)) {
            rampLevel = rampTarget;
            rampStep = 0;
        }
        rampLevel = rampLevel < 0 ? 0 : rampLevel > 100 ? 100 : rampLevel;
        // The fraction stays in rampLevel: from 40 to 41 over 4 frames, crowdLevel reads 40, 40,
        // 40 and then 41.
        crowdLevel = (int)rampLevel;
        setModelVolume(crowdLevel);
    }
}

void AUDCRD_refadeEvents(int ticks)
{
    if (eventsLoaded && !eventsMuted)
        fadeEvents(ticks, false);
}

void AUDCRD_muteEvents(int ticks)
{
    if (eventsLoaded)
        fadeEvents(ticks, true);
    // Set even with no events loaded; until it is cleared, AUDCRD_playEvent and
    // AUDCRD_refadeEvents do nothing.
    eventsMuted = true;
}

void AUDCRD_unmuteEvents(int ticks)
{
    eventsMuted = false;
    if (eventsLoaded)
        fadeEvents(ticks, false);
}

void AUDCRD_hold()
{
    AUDRAIN_fadeOut(100);
    // A second hold must not save the level again, as it would store the partly faded one.
    if (modelStarted && !held) {
        savedLevel = crowdLevel;
        rampLevel = (float)crowdLevel;
        rampTarget = 0;
        // Reaches silence in ten updates whatever the level: 80 falls by 8 a frame.
        rampStep = -(float)crowdLevel / 10;
        SND_lock();
        forPlaying([](EventNode &e) { SND_pausesequence(e.sequence); });
        SND_unlock();
        held = true;
    }
}

void AUDCRD_resume()
{
    AUDRAIN_restart(100);
    if (!held)
        return;
    held = false;
    rampTarget = (float)savedLevel;
    // The step is the whole distance, so the next AUDCRD_updateEvents arrives in one go. With no
    // distance left no ramp would run, hence the direct volume call.
    rampStep = rampTarget - rampLevel;
    if (rampStep == 0)
        setModelVolume(savedLevel);
    CRD_setControl(CRD_player()->controlTarget);
    SND_lock();
    forPlaying([](EventNode &e) { SND_resumesequence(e.sequence); });
    SND_unlock();
}

// The crowd loop.

void AUDCRD_initLoop()
{
    // The stream slot is opened by AUDMUS_init, which must therefore have run first.
    if (!AUDSYS_isStarted() || !AUDSYS_switch(AUDSYS_MUSIC) || loop.active || !AUDMUS_slot())
        return;
    loop = {true, 0, 40, 100, 0, nullptr};
    AUDMUS_emptySlot();
    loop.mode = AUDSYS_getCategoryPercent(10) > 0 ? 1 : 0;
    AUDCHT_setHold(loop.mode);
}

void AUDCRD_stopLoop()
{
    if (!loop.active)
        return;
    // In state 4 the slot still belongs to the music being waited for, so it is not emptied.
    if (loop.state == 1 || loop.state == 2)
        AUDMUS_emptySlot();
    loop.state = 0;
    loop.request = nullptr;
}

void AUDCRD_freeLoop()
{
    AUDCRD_stopLoop();
    loop.active = false;
}

void AUDCRD_startLoop()
{
    if (!loop.active || loop.state == 1 || loop.state == 2)
        return;
    // The crowd file would need the slot the music is using; state 4 makes AUDCRD_updateLoop try
    // again each frame.
    if (loop.mode == 0 && AUDMUS_isActive()) {
        loop.state = 4;
        return;
    }
    if (loop.mode == 1) {
        AUDMUS_setCategory(10);
        if (AUDMUS_isActive())
            AUDMUS_fadeTo(loop.musicLevel, 1000);
        else
            AUDMUS_play(loop.musicLevel, 0);
        loop.state = 2;
        return;
    }
    AUDMUS_stop();
    AUDMUS_setCategory(6);
    int files = CONFIG_getint("CROWD_STREAM_FILES_NUM");
    // Files count from 1, and 0 stands for no configured count: with 4 files a random remainder of
    // 2 gives strcrd03.str.
    int n = files > 0 ? 1 + (int)(SND_random() % (uint32_t)files) : 0;
    char path[64];
    std::snprintf(path, sizeof path, "data/audio/sndmisc/strloop/strcrd%.2d.str", n);
    if (!DATAPATH_exists(path)) {
        PRINT_print(PRINT_SOUND, "AUDCRD - no crowd loop %s\n", path);
        return;
    }
    loop.request = SRM_requestStream(AUDMUS_slot(), path, 0, 0, TIMER_rate() * 100, 0);
    if (!loop.request)
        return;
    loop.state = 1;
    setLoopStreamVolume(9, loop.crowdLevel);
    PRINT_print(PRINT_SOUND, "AUDCRD - crowd loop %s @%u ms\n", path, SND_outputms());
}

void AUDCRD_updateLoop()
{
    if (!AUDSYS_switch(AUDSYS_MUSIC) || !loop.active)
        return;
    // Nothing outstanding means the file has played out; going back to state 0 lets
    // AUDCRD_startLoop pick another at random.
    if (loop.state == 1 && SRM_getOutstanding(AUDMUS_slot()) == 0) {
        AUDMUS_emptySlot();
        loop.state = 0;
        AUDCRD_startLoop();
    } else if (loop.state == 4) {
        // AUDCRD_startLoop puts state 4 back if the music is still active.
        loop.state = 0;
        AUDCRD_startLoop();
    }
}

int AUDCRD_loopPlaysMusic() { return loop.active && loop.state == 2 ? 1 : 0; }

void AUDCRD_releaseLoop()
{
    // Only the loop's claim is dropped; the stream is not touched.
    if (loop.state == 2)
        loop.state = 0;
}

void AUDCRD_checkLoopMode()
{
    if (!loop.active)
        return;
    int mode = AUDSYS_getCategoryPercent(10) > 0 ? 1 : 0;
    bool changed = mode != loop.mode;
    loop.mode = mode;
    AUDCHT_setHold(mode);
    // A change of mode swaps what the slot plays; without one, only an idle loop is started, so a
    // playing one is not cut.
    if (changed) {
        AUDCRD_stopLoop();
        AUDCRD_startLoop();
    } else if (loop.state == 0) {
        AUDCRD_startLoop();
    }
}

int AUDCRD_loopState() { return loop.state; }
int AUDCRD_loopMode() { return loop.mode; }

void AUDCRD_setLoopVolume(int level)
{
    // In music mode the level is not even stored, so a later crowd file uses the previous one.
    if (loop.mode == 1)
        return;
    loop.crowdLevel = level;
    if (loop.state == 1)
        setLoopStreamVolume(9, level);
}
