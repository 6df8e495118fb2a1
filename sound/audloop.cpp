// The loading-screen loop.
#include "sound/audloop.h"

#include "cmn/config.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "pc/timer.h"
#include "shell/datapath.h"
#include "sound/audbnk.h"
#include "sound/audsys.h"
#include "sound/library/snd.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndvoice.h"

#include <cstdio>

namespace {

// Plays one looping sound while a match loads. AUDLOOP_init must run after the sound system has
// started, AUDLOOP_load then picks a bank, and AUDLOOP_start and AUDLOOP_stop fade its single
// voice in and out. AUDLOOP_purge cuts the sound and releases everything.
bool initialised = false, loaded = false, playing = false;
void *image = nullptr;
int bank = -1, voice = -1;

} // namespace

void AUDLOOP_init()
{
    loaded = playing = false;
    image = nullptr;
    bank = voice = -1;
    initialised = AUDSYS_isStarted() != 0;
}

void AUDLOOP_load()
{
    if (!initialised || !AUDSYS_switch(AUDSYS_MUSIC))
        return;
    AUDLOOP_purge();
    int files = CONFIG_getint("AUDIO_LOADLOOP_FILES_NUM");
    // Numbers run from 0: with 4 files, tick 10 gives feloop02.bnk.
    int n = files > 0 ? (int)(TIMER_ticks() % (unsigned)files) : 0;
    char path[64];
    std::snprintf(path, sizeof path, "data/audio/sndmisc/feloop%02d.bnk", n);
    int size = 0;
    image = DATAPATH_loadFileSize(path, 16, &size);
    if (!image) {
        PRINT_print(PRINT_SOUND, "AUDLOOP - no %s\n", path);
        return;
    }
    int failed = 0;
    AUDBNK_load(image, (uint32_t)size, &bank, &failed);
    loaded = bank >= 0;
    playing = false;
}

void AUDLOOP_start()
{
    if (!loaded || playing)
        return;
    SndParams p;
    SND_initparams(&p);
    p.volume = 0;
    SND_lock();
    voice = SND_playsound(bank, 0, &p);
    if (voice >= 0)
        SND_fadevoice(voice, CONFIG_getint("AUDIO_LOADLOOP_FADEIN_TIME"),
                      AUDSYS_scaleLevel(6, CONFIG_getint("AUDIO_LOADLOOP_VOLUME")));
    SND_unlock();
    playing = voice >= 0;
}

void AUDLOOP_stop()
{
    if (!playing)
        return;
    SND_lock();
    // playing is cleared only if the fade was accepted. The voice number is kept, so AUDLOOP_purge
    // can still stop a voice that is fading.
    if (SND_fadevoice(voice, CONFIG_getint("AUDIO_LOADLOOP_FADEOUT_TIME"), -1) >= 0)
        playing = false;
    SND_unlock();
}

void AUDLOOP_purge()
{
    // The voice uses the bank and the bank uses the image, so they are released in that order.
    SND_lock();
    if (voice >= 0)
        SND_stopvoice(voice);
    if (bank >= 0)
        SND_unloadbank(bank);
    SND_unlock();
    voice = bank = -1;
    if (image)
        MEM_free(image);
    image = nullptr;
    loaded = playing = false;
}

int AUDLOOP_isPlaying() { return playing ? 1 : 0; }
