// Effect banks.
#include "sound/audsfx.h"

#include "cmn/mem.h"
#include "cmn/print.h"
#include "data/matchsetup.h"
#include "pc/timer.h"
#include "sound/audbnk.h"
#include "sound/audsys.h"
#include "sound/library/snd.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndout.h"
#include "sound/library/sndvoice.h"

#include <cstdio>

namespace {

// Holds four sound banks in slots and plays single effects from them. AUDSFX_init fills the slots
// from the match bundle or from separate archives, with file names built from the two teams'
// codes. The play calls first check that effects are on, loaded and audible in their category,
// then scale the level and hand the sound to AUDSFX_play. AUDSFX_free must run before another
// AUDSFX_init can load new banks.
struct TeamCode {
    uint32_t team;
    const char *code;
};
// The first entry is also the fallback for a team that is not listed.
const TeamCode teamCodes[5] = {{27, "eng"}, {32, "fre"}, {34, "ger"}, {41, "ita"}, {74, "spa"}};

// The slot owns image, which AUDSFX_free releases; a handle of -1 means no bank is registered.
struct Slot {
    void *image;
    int handle;
};
Slot slots[AUDSFX_SLOTS] = {{nullptr, -1}, {nullptr, -1}, {nullptr, -1}, {nullptr, -1}};
bool loaded = false;
AudsfxRepeat matchRepeat = {-1, 0};

const char *sideCode(int side) { return AUDSFX_teamCode((uint32_t)MATCHSETUP_sides[side].teamId); }

// Copies the named bank out of an archive image and registers it.
void loadBank(int k, void *archive, const char *name)
{
    uint32_t size = 0;
    void *image = AUDSYS_copyFromBig(archive, name, &size);
    // Stored before the bank is registered, so AUDSFX_free can release the image even if
    // registering fails.
    slots[k].image = image;
    slots[k].handle = -1;
    if (image) {
        int failed = 0;
        AUDBNK_load(image, size, &slots[k].handle, &failed);
        PRINT_print(PRINT_SOUND, "AUDSFX - bank %d %s: %u bytes, library bank %d\n", k, name, size,
                    slots[k].handle);
    }
}

// The banks of an effect archive "audsfxAB.big", loaded for the while.
bool loadFromArchive(int a, int b, const int *banks, const char *const *names, int count)
{
    char path[64];
    std::snprintf(path, sizeof path, "data\\audio\\sndmisc\\audsfx%d%d.big", a, b);
    void *archive = AUDSYS_loadArchive(path, 16);
    if (!archive) {
        PRINT_print(PRINT_SOUND, "AUDSFX - no %s\n", path);
        return false;
    }
    for (int i = 0; i < count; i++)
        loadBank(banks[i], archive, names[i]);
    // The archive can go now because loadBank took its own copy of each bank.
    MEM_free(archive);
    return true;
}

bool usable(int category) { return AUDSYS_switch(AUDSYS_SFX) && loaded && AUDSYS_getCategoryPercent(category) != 0; }

} // namespace

const char *AUDSFX_teamCode(uint32_t teamId)
{
    for (const TeamCode &t : teamCodes)
        if (t.team == teamId)
            return t.code;
    return teamCodes[0].code;
}

void AUDSFX_bundleName(char *out, size_t size)
{
    std::snprintf(out, size, "data\\audio\\%s%s.big", sideCode(0), sideCode(1));
    PRINT_print(PRINT_SOUND, "SFX Looking for %s\n\n", out);
}

int AUDSFX_init(void *bundle)
{
    // A second call while loaded changes nothing and still reports 1.
    if (!AUDSYS_switch(AUDSYS_SFX) || !AUDSYS_isStarted() || loaded)
        return loaded ? 1 : 0;
    char names[3][32];
    std::snprintf(names[0], sizeof names[0], "game0%d.bnk", 0);
    std::snprintf(names[1], sizeof names[1], "plrs%s00.bnk", sideCode(0));
    std::snprintf(names[2], sizeof names[2], "plrs%s01.bnk", sideCode(1));
    if (bundle) {
        for (int k = 0; k < 3; k++)
            loadBank(k, bundle, names[k]);
    } else {
        // Slots and names pair up by index: the game and home banks come from the first archive,
        // the away bank from the second.
        const int first[2] = {AUDSFX_GAME, AUDSFX_HOME}, second[1] = {AUDSFX_AWAY};
        const char *const firstNames[2] = {names[0], names[1]}, *const secondNames[1] = {names[2]};
        if (!loadFromArchive(0, 0, first, firstNames, 2) || !loadFromArchive(0, 1, second, secondNames, 1)) {
            // Gives back the banks the first archive may already have filled when the second one
            // is missing.
            AUDSFX_free();
            return 0;
        }
    }
    uint32_t size = 0;
    slots[AUDSFX_MATCH].image = AUDBNK_retreiveAndLoad(bundle, "besfx.bnk", &slots[AUDSFX_MATCH].handle, &size);
    matchRepeat = {32736, 0};
    // Set even if a single bank was not found; that slot keeps a negative handle, which
    // AUDSFX_play refuses.
    loaded = true;
    return 1;
}

void AUDSFX_free()
{
    for (Slot &s : slots) {
        // The bank is unregistered before the image it was loaded from is freed.
        if (s.handle >= 0) {
            SND_lock();
            SND_unloadbank(s.handle);
            SND_unlock();
        }
        if (s.image)
            MEM_free(s.image);
        s = {nullptr, -1};
    }
    loaded = false;
}

int AUDSFX_isLoaded() { return loaded ? 1 : 0; }

int AUDSFX_bank(int slot) { return slot >= 0 && slot < AUDSFX_SLOTS ? slots[slot].handle : -1; }

int AUDSFX_mayPlay(AudsfxRepeat *gate, int n)
{
    const unsigned now = TIMER_ticks();
    // Only an immediate repeat is held back. Effect 5 at tick 100 is refused until tick 110, but
    // if effect 6 plays at 105, effect 5 may play again at 106. Taking the difference as signed
    // keeps the test right when the tick counter wraps.
    if (n == gate->last && (int)(now - gate->until) < 0)
        return 0;
    gate->last = n;
    gate->until = now + AUDSFX_REPEAT_TICKS;
    return 1;
}

int AUDSFX_play(int bank, int sound, int volume)
{
    if (bank < 0)
        return -1;
    SndParams p;
    SND_initparams(&p);
    // Clamped before the cast, since 300 would otherwise wrap to 44 in 8 bits.
    p.volume = (uint8_t)(volume < 0 ? 0 : volume > 127 ? 127 : volume);
    SND_lock();
    const int voice = SND_playsound(bank, sound, &p);
    SND_unlock();
    return voice < 0 ? -1 : voice;
}

int AUDSFX_playBE(int n)
{
    // The repeat gate is asked first, so an effect that usable then refuses still counts as the
    // last one.
    if (!AUDSFX_mayPlay(&matchRepeat, n) || !usable(0))
        return -1;
    return AUDSFX_play(slots[AUDSFX_MATCH].handle, (uint16_t)(n + AUDSFX_EFFECT_BASE), AUDSYS_scaleLevel(0, 100));
}

void AUDSFX_playGameSound(int sound, int level)
{
    if (!usable(1))
        return;
    const int volume = AUDSYS_scaleLevel(1, level);
    const int voice = AUDSFX_play(slots[AUDSFX_GAME].handle, sound, volume);
    PRINT_print(PRINT_SOUND, "AUDSFX - game sound %d volume %d%s @%u ms\n", sound, volume, voice < 0 ? " refused" : "",
                SND_outputms());
}

void AUDSFX_playCommentarySound(int kind, int sound, int, int level)
{
    switch (kind) {
    case 0:
        if (usable(1))
            AUDSFX_play(slots[AUDSFX_GAME].handle, sound, AUDSYS_scaleLevel(1, level));
        break;
    case 1:
        // The sound number goes to the away bank unchanged: 17 is played as sound 17 there, not as
        // 0.
        if (usable(1))
            AUDSFX_play(slots[sound < 17 ? AUDSFX_HOME : AUDSFX_AWAY].handle, sound, AUDSYS_scaleLevel(1, level));
        break;
    case 2:
        if (usable(0))
            AUDSFX_play(slots[AUDSFX_MATCH].handle, sound, AUDSYS_scaleLevel(0, level));
        break;
    default: break;
    }
}
