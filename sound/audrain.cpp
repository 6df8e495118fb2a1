// Rain: eight looping layers whose volumes follow the intensity through
// the curves of rain.crd.
#include "sound/audrain.h"

#include "cmn/mem.h"
#include "cmn/print.h"
#include "shell/options.h"
#include "sound/audbnk.h"
#include "sound/audsys.h"
#include "sound/library/crd.h"
#include "sound/library/snd.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndvoice.h"

namespace {

// Loads a curve table and a sound bank at match start and keeps a voice for each layer that has a
// curve. The setters store a shared level and intensity, then go through fadeLayers, which works
// out a volume per layer and fades its voice there. They do nothing until AUDRAIN_init has loaded
// both files, and AUDRAIN_free puts everything back to the unloaded state.
constexpr int MATCH_WEATHER_RAIN = 1;

void *image = nullptr;
// True when the curve data came out of a bundle; AUDRAIN_free releases the image only then and
// leaves the resident archive's alone.
bool imageCopied = false;
void *bankImage = nullptr;
int bank = -1;
const int8_t *curves[CRD_LAYERS];
bool used[CRD_LAYERS];
int voices[CRD_LAYERS] = {-1, -1, -1, -1, -1, -1, -1, -1};
int level = 0;
int intensity = 0;
bool loaded = false;

// A forceLevel of 0 or more replaces the computed volume for every layer, so 0 means silence and
// -1 means follow the curves.
void fadeLayers(int ticks, bool start, int forceLevel = -1)
{
    SND_lock();
    for (int i = 0; i < CRD_LAYERS; i++) {
        if (!used[i])
            continue;
        // A voice that has ended must lose its handle here, or the start below would take the
        // layer as still playing.
        if (voices[i] >= 0 && SND_voicegone(voices[i]))
            voices[i] = -1;
        if (start && voices[i] < 0) {
            SndParams p;
            SND_initparams(&p);
            // Starts silent, so the fade below brings the layer in instead of letting it jump in.
            p.volume = 0;
            int v = SND_playsound(bank, i, &p);
            voices[i] = v < 0 ? -1 : v;
        }
        if (voices[i] >= 0)
            SND_fadevoice(voices[i], ticks, forceLevel >= 0 ? forceLevel : AUDRAIN_layerVolume(i));
    }
    SND_unlock();
}

} // namespace

void AUDRAIN_init(void *bundle)
{
    for (int &v : voices)
        v = -1;
    const GameOptions *g = OPTIONS_getCurrent();
    if (loaded || !g || OPTIONS_getMatchWeather(g) != MATCH_WEATHER_RAIN)
        return;
    uint32_t size = 0;
    imageCopied = bundle != nullptr;
    image = bundle ? AUDSYS_copyFromBig(bundle, "rain.crd", &size)
                   : AUDSYS_retriveFromBigFile(AUDSYS_RESIDENT, "rain.crd", &size);
    const int8_t *bends[CRD_LAYERS];
    if (!image || CRD_resolve(image, size, curves, bends) != 0) {
        PRINT_print(PRINT_SOUND, "AUDRAIN - no usable rain.crd\n");
        AUDRAIN_free();
        return;
    }
    // A layer without a curve is never started or faded.
    for (int i = 0; i < CRD_LAYERS; i++)
        used[i] = curves[i] != nullptr;
    bankImage = AUDBNK_retreiveAndLoad(bundle, "rain.bnk", &bank, nullptr);
    loaded = bank >= 0;
    if (!loaded)
        AUDRAIN_free();
}

// Also cleans up after a failed AUDRAIN_init, so each handle and pointer is tested before it is
// released.
void AUDRAIN_free()
{
    SND_lock();
    for (int &v : voices) {
        if (v >= 0)
            SND_stopvoice(v);
        v = -1;
    }
    if (bank >= 0) {
        SND_stopbankvoices(bank);
        SND_unloadbank(bank);
    }
    SND_unlock();
    bank = -1;
    if (bankImage)
        MEM_free(bankImage);
    bankImage = nullptr;
    if (image && imageCopied)
        MEM_free(image);
    image = nullptr;
    for (bool &u : used)
        u = false;
    loaded = false;
    level = intensity = 0;
}

int AUDRAIN_isLoaded() { return loaded ? 1 : 0; }

int AUDRAIN_layerVolume(int i)
{
    if (i < 0 || i >= CRD_LAYERS || !curves[i] || !used[i])
        return 0;
    int c = curves[i][intensity < 0 ? 0 : intensity > 511 ? 511 : intensity];
    // With a scaled level of 80 and a curve value of 50 this gives 40; 120 with 110 gives 132,
    // held to 127.
    int v = AUDSYS_scaleLevel(4, level) * (c < 0 ? 0 : c) / 100;
    return v > 127 ? 127 : v;
}

void AUDRAIN_setLevel(int l)
{
    if (!loaded)
        return;
    level = l;
    fadeLayers(100, true);
}

void AUDRAIN_setLevelNow(int l)
{
    if (!loaded)
        return;
    level = l;
    fadeLayers(1, false);
}

void AUDRAIN_setIntensity(int percent, int ticks)
{
    if (!loaded)
        return;
    // Maps percent onto the 512 curve steps: 50 gives 255, 100 gives 511, and 120 gives 613, held
    // to 511.
    long v = (long)percent * 511 / 100;
    intensity = (int)(v < 0 ? 0 : v > 511 ? 511 : v);
    fadeLayers(ticks, false);
}

// The stored level and intensity stay as they are, so a later restart or refade returns to them.
void AUDRAIN_fadeOut(int ticks)
{
    if (loaded)
        fadeLayers(ticks, false, 0);
}

void AUDRAIN_fadeToLevel(int l, int ticks)
{
    if (loaded)
        fadeLayers(ticks, false, AUDSYS_scaleLevel(4, l));
}

void AUDRAIN_restart(int ticks)
{
    if (loaded)
        fadeLayers(ticks, true);
}

void AUDRAIN_refade(int ticks)
{
    if (loaded)
        fadeLayers(ticks, false);
}
