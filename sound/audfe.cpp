// The front end's effects bank.
#include "sound/audfe.h"

#include "cmn/mem.h"
#include "cmn/print.h"
#include "shell/datapath.h"
#include "sound/audbnk.h"
#include "sound/audsfx.h"
#include "sound/audsys.h"
#include "sound/library/snd.h"
#include "sound/library/sndbank.h"

namespace {

// Keeps one effects bank for the front end: AUDFE_load reads it and hands it to the sound library,
// AUDFE_play starts sounds from it through the shared repeat filter, and AUDFE_free unloads it
// before releasing its memory.
void *image = nullptr;
int bank = -1;
bool loaded = false;
AudsfxRepeat repeat = {-1, 0};

} // namespace

void AUDFE_load()
{
    if (!AUDSYS_switch(AUDSYS_SFX) || !AUDSYS_isStarted() || loaded)
        return;
    int size = 0;
    image = DATAPATH_loadFileSize("data\\audio\\sndmisc\\fesfx.bnk", 16, &size);
    int failed = 0;
    AUDBNK_load(image, image ? (uint32_t)size : 0, &bank, &failed);
    PRINT_print(PRINT_SOUND, "AUDFE - fesfx.bnk: %d bytes, library bank %d\n", size, bank);
    repeat = {-1, 0};
    // Set whatever the bank load gave, so the load is not tried again until AUDFE_free.
    loaded = true;
}

void AUDFE_free()
{
    if (!loaded)
        return;
    if (bank >= 0) {
        SND_lock();
        SND_unloadbank(bank);
        SND_unlock();
    }
    if (image)
        MEM_free(image);
    image = nullptr;
    bank = -1;
    loaded = false;
}

int AUDFE_play(int n)
{
    if (!loaded || !AUDSFX_mayPlay(&repeat, n))
        return -1;
    return AUDSFX_play(bank, (uint16_t)(n + AUDSFX_EFFECT_BASE), AUDSYS_getCategoryVolume(0));
}
