// Front-end settings glue.
#include "frontend/framework/feglue.h"

#include "cmn/config.h"
#include "cmn/rand.h"
#include "data/dbteam.h"
#include "data/feio.h"
#include "frontend/fescr.h"
#include "frontend/feres.h"
#include "frontend/framework/feobj.h"
#include "frontend/widgets/fesound.h"
#include "pc/timer.h"
#include "sound/audfe.h"
#include "sound/audmus.h"
#include "sound/audsfx.h"
#include "sound/audsys.h"

namespace {

// Null until FE_setAudioHook runs; FE_applyAudioLevels then skips the channels and sets just the
// sound object's volume.
FE_AudioHook audioHook;
int firstRun;
int competitionRunning; // the mark the network's settings exchange carries

bool isCompetitionMode(int mode) { return (mode >= 7 && mode <= 15) || (mode >= 19 && mode <= 36); }

// The sound object's and the resource hooks' shapes around the sound system.
void feLoad(int) { AUDFE_load(); }
void feFree(int) { AUDFE_free(); }
void fePlay(int effect) { AUDFE_play(effect); }
void matchPlay(int effect) { AUDSFX_playBE(effect); }
void musicResume(int) { AUDMUS_onResume(); }
void musicVideo(int) { AUDMUS_onVideo(); }

// The callback travels as the message's pointer-sized first parameter. With no sound object
// present nothing is installed or remembered, so that object has to exist before the installers
// run.
void installSoundHook(void (*hook)(int), int slot)
{
    if (FEObject *sound = FEOBJ_soundFind())
        FEOBJ_send(sound, FEOBJ_SOUND_HOOK, (intptr_t)hook, slot);
}

} // namespace

void FE_seedRandom()
{
    // The timer path masks and multiplies in 32 bits: ticks of 0x2B leave 0x2A (42) and give seed
    // 462. Even the full mask times 11 fits without wrapping.
    uint32_t seed;
    if (CONFIG_exists("RANDOM_SEED"))
        seed = (uint32_t)CONFIG_getint("RANDOM_SEED");
    else
        seed = (TIMER_ticks() & 0x0A2A2A2Au) * 11u;
    // The simulation's generator is the match's own: every match start
    // seeds it through the command stream, and the quick match's set-up
    // draws from it as it stands before the first match.
    RAND_seed(seed);
}

void FE_setFirstRun() { firstRun = 1; }

// Reading clears the flag, so one FE_setFirstRun answers a single caller with 1.
int FE_takeFirstRun()
{
    const int was = firstRun;
    firstRun = 0;
    return was;
}

void FE_setGameMode(int mode)
{
    OPTIONS_setGameMode(OPTIONS_getCurrent(), mode);
    // Other modes return here with the competition marks left as they were; choosing one does not
    // end a running competition.
    if (!isCompetitionMode(mode))
        return;
    if (!FEIO_isCompetitionActive())
        FEIO_setCompetitionActive();
    competitionRunning = 1;
}

int FE_getCompetitionRunning() { return competitionRunning; }
void FE_setCompetitionRunning(int value) { competitionRunning = value; }

void FE_setStadiumFromTeam(GameOptions *record, int teamId)
{
    if (!record)
        return;
    const int mode = OPTIONS_getGameMode(record);
    if (mode == 2 || mode == 5)
        return;
    TeamInfo team{};
    // A failed lookup keeps the stadium the record already has.
    if (!DB_getTeam(&team, (uint32_t)teamId, 0))
        return;
    int stadium = team.attr[TEAMATTR_STADIUM];
    // Stadium values run from 0 to 4; a team with 7 gets stadium 0.
    if (stadium > 4)
        stadium = 0;
    OPTIONS_setMatchStadium(record, stadium);
}

void FE_setAudioHook(FE_AudioHook hook) { audioHook = hook; }

void FE_applyAudioLevels(GameOptions *record)
{
    if (!record)
        return;
    if (audioHook) {
        audioHook(5, OPTIONS_getCategory7Volume(record) * 10);
        audioHook(0, OPTIONS_getEffectsVolume(record) * 10);
        audioHook(1, OPTIONS_getMusicVolume(record) * 10);
        audioHook(2, OPTIONS_getCommentaryVolume(record) * 10);
        audioHook(3, OPTIONS_getCrowdVolume(record) * 10);
        audioHook(4, OPTIONS_getEffectiveSfxMix(record));
        audioHook(6, OPTIONS_getMatchMusicVolume(record) * 10);
    }
    // Set outside the hook's test, since the sound object keeps a volume of its own.
    FEOBJ_soundSetVolume(nullptr, OPTIONS_getEffectsVolume(record) * 10);
}

int FE_isAttractVideoPlaying() { return 0; }

void FE_installAudioHooks()
{
    FE_setAudioHook(AUDSYS_onSetting);
    FERES_setEventHook(0, musicResume);
    FERES_setEventHook(1, musicVideo);
    installSoundHook(feLoad, 0);
    installSoundHook(fePlay, FEOBJ_SOUND_HOOK_PLAY);
    installSoundHook(feFree, 1);
}

// Uses the same slot as fePlay, so match sounds replace front-end ones until FE_installAudioHooks
// runs again.
void FE_installMatchSoundHook() { installSoundHook(matchPlay, FEOBJ_SOUND_HOOK_PLAY); }
