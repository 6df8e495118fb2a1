// The game's audio manager: start-up, switches, categories, volumes and the duck.
#include "sound/audsys.h"

#include "cmn/big.h"
#include "cmn/config.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/unpack.h"
#include "commentary/aiaud.h"
#include "pc/cpu.h"
#include "pc/timer.h"
#include "shell/datapath.h"
#include "shell/display.h"
#include "shell/options.h"
#include "sound/audcht.h"
#include "sound/audcrd.h"
#include "sound/audmus.h"
#include "sound/audsfx.h"
#include "sound/audspc.h"
#include "sound/library/snd.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndseq.h"
#include "sound/library/sndvoice.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Keeps the audio state that lasts across matches: the switches, one percentage per category, the
// duck and two archive slots. A new category percentage is stored and then announced through that
// category's handler; players turn it into a library level with AUDSYS_getCategoryVolume or
// AUDSYS_scaleLevel, which mix the duck into some categories. AUDSYS_init has to succeed before
// the match calls do anything. A match then runs from AUDSYS_startMatch to AUDSYS_endMatch, with
// AUDSYS_update called in between to serve the players and move the duck.
const char *const switchNames[AUDSYS_SWITCHES] = {"AUDIO", "SPEECH", "SFX", "CROWD", "CROWDEVT", "CHANTS", "MUSIC",
                                                  "SUBTITLES"};
// Indexed by the same enum as switchNames, so the two lists must keep the same order. These values
// hold until AUDSYS_initOptions reads the configuration.
int switches[AUDSYS_SWITCHES] = {1, 1, 1, 1, 1, 1, 1, 0};
bool started = false;
bool paused = false;
int volumes[AUDSYS_CATEGORIES];
int saved[AUDSYS_CATEGORIES];
bool muted = false; // the volumes are in saved while the program is in the background
void (*handlers[AUDSYS_CATEGORIES])() = {};
void *heap = nullptr;

// The duck.
int duckCurrent = 100, duckTarget = 100;
// 16.16 fixed point: percent in the high half, so 100 << 16 is 100 percent. The step is the change
// per timer tick in the same format and is negative while the level falls.
int32_t duckAccumulator = 100 << 16, duckStep = 0;
unsigned duckLast = 0;
bool duckFading = false;

// The match's archives (images checked whole when they loaded).
void *archives[2] = {nullptr, nullptr};

// Guards the arrays volumes, saved and handlers, which are indexed by category.
bool validCategory(int c) { return c >= 0 && c < AUDSYS_CATEGORIES; }

int processorHasMmx()
{
    if (!CPU_hascpuid())
        return 0;
    uint32_t r[4];
    CPU_cpuid(0, r);
    // Leaf 0 reports the highest leaf the processor knows; leaf 1, which holds the feature bits,
    // may be read only when that is at least 1.
    if (r[0] < 1)
        return 0;
    CPU_cpuid(1, r);
    // Bit 23 of edx is the MMX flag.
    return (r[2] >> 23) & 1; // edx (stored third)
}

// The library settings of a quality level.
void applyQuality(SndOptions &o, int level)
{
    // The level indexes these tables unchecked, so it must be 0..4, the range of
    // AUDSYS_qualityLevel. Level 3, for example, gives 22050 Hz, two channels, 32 voices and
    // quality 100.
    static const int rates[5] = {11025, 16000, 22050, 22050, 22050};
    static const int channels[5] = {1, 1, 2, 2, 2};
    static const int voices[5] = {16, 20, 24, 32, 32};
    o.rate = (uint16_t)rates[level];
    o.channels = (uint8_t)channels[level];
    // A voice count of 0 in the library's options stays 0; only a count already in use is
    // replaced.
    if (o.softwareVoices)
        o.softwareVoices = (uint16_t)voices[level];
    if (level <= 1)
        o.sleepMs = 100;
    o.quality = (uint8_t)(level >= 3 ? 100 : 0);
}

// The options screens' levels 0..10 into the categories, in the start-up order.
void volumesFromSettings()
{
    const GameOptions *g = OPTIONS_getCurrent();
    if (!g)
        return;
    int crowd = OPTIONS_getCrowdVolume(g) * 10;
    AUDSYS_setCategoryVolume(0, OPTIONS_getEffectsVolume(g) * 10);
    AUDSYS_setCategoryVolume(6, OPTIONS_getMusicVolume(g) * 10);
    AUDSYS_setCategoryVolume(7, OPTIONS_getCategory7Volume(g) * 10);
    AUDSYS_setCategoryVolume(5, OPTIONS_getCommentaryVolume(g) * 10);
    // One crowd setting drives six categories: a level of 7 puts 70 percent into each.
    // AUDSYS_onSetting uses the same list for its crowd channel, and the two must agree.
    for (int c : {1, 2, 3, 8, 4, 9})
        AUDSYS_setCategoryVolume(c, crowd);
    AUDSYS_setCategoryVolume(10, OPTIONS_getMatchMusicVolume(g) * 10);
}

// Without current options the class reads as 0. Class 1 is the special one: its matches run
// without speech and chants, and AUDSYS_resume leaves the music at 45 instead of 0.
int modeClass()
{
    const GameOptions *g = OPTIONS_getCurrent();
    return g ? OPTIONS_getModeClass(g) : 0;
}

// The commentary's chant hook: the side is not used; duration, parameter
// and length are the fade-in, fade-out and hold.
void chantHook(int, int duration, int parameter, int length, int volume)
{
    AUDCHT_request(duration, parameter, length, volume);
}

// The commentary's eight audio hooks, for the parts that loaded.
void installHooks(bool effects, bool crowd, bool chants, bool speech)
{
    // Starts with all hooks null, so a part that did not load leaves its hooks null.
    AiaudHooks h{};
    if (effects) {
        h.crowdEvent = AUDSFX_playGameSound;
        h.positionalSfx = AUDSFX_playCommentarySound;
    }
    if (crowd) {
        h.crowdReaction = AUDCRD_playEvent;
        h.crowdModel = AUDCRD_startCrowd;
        h.crowdLevel = AUDCRD_setIntensity;
    }
    if (chants) {
        h.chant = chantHook;
        h.crowdEventFade = AUDCHT_fadeAll;
    }
    if (speech)
        h.speechDuck = AUDSPC_setDuck;
    AIAUD_setCallbacks(&h);
}

// Finds an entry in place: the result points into the image and lives only as long as it does. An
// offset of 0 counts as not found, and a failed lookup sets *size to 0.
void *entry(void *image, const char *name, uint32_t *size)
{
    uint32_t offset = 0, bytes = 0;
    if (!image || !name || !BIG_findentry(image, name, -1, &offset, &bytes) || offset == 0) {
        if (size)
            *size = 0;
        return nullptr;
    }
    if (size)
        *size = bytes;
    return static_cast<uint8_t *>(image) + offset;
}

// An empty entry still gets a block of one byte, so a null result means absent or out of memory,
// not empty. Sizes above 0x7FFFFFFF are refused because MEM_alloc is given an int.
void *copyOf(const void *data, uint32_t size, const char *name)
{
    if (!data || size > 0x7FFFFFFF)
        return nullptr;
    void *copy = MEM_alloc(name, size ? (int)size : 1, 0);
    if (copy)
        std::memcpy(copy, data, size);
    return copy;
}

} // namespace

void AUDSYS_initOptions()
{
    for (int i = 0; i < AUDSYS_SWITCHES; i++) {
        // A missing key is written with its default first, so the read below finds a value either
        // way.
        if (!CONFIG_exists(switchNames[i]))
            CONFIG_setint(switchNames[i], i == AUDSYS_SUBTITLES ? 0 : 1);
        switches[i] = CONFIG_getint(switchNames[i]);
    }
}

int AUDSYS_switch(int which) { return which >= 0 && which < AUDSYS_SWITCHES ? switches[which] : 0; }

void AUDSYS_setswitch(int which, int on)
{
    if (which >= 0 && which < AUDSYS_SWITCHES)
        switches[which] = on;
}

// Counts the thresholds reached. 450 MHz with MMX passes 200, 300 and 400 and gives level 3;
// without MMX it passes 233 and 400 and gives level 2. An unknown speed, passed as 0, gives level
// 0.
int AUDSYS_qualityLevel(int mhz, int mmx)
{
    static const int withMmx[4] = {200, 300, 400, 600}, without[4] = {233, 400, 600, 800};
    const int *t = mmx ? withMmx : without;
    int level = 0;
    for (int i = 0; i < 4; i++)
        if (mhz >= t[i])
            level++;
    return level;
}

void AUDSYS_init(int heapBytes)
{
    if (!switches[AUDSYS_AUDIO] || started || SND_isstarted())
        return;
    CONFIG_parsefile("data/audio/mchaudio.ini", nullptr);
    SndOptions o;
    if (SND_getoptions(&o) < 0)
        return;
    const HardwareInfo *hw = GAME_getHardwareInfo();
    int level = AUDSYS_qualityLevel(hw ? hw->cpuMHz : 0, processorHasMmx());
    applyQuality(o, level);
    SND_setoptions(&o);
    if (heapBytes < 65536)
        heapBytes = 65536;
    // The library works inside this block until SND_shutdown, so the block is kept in heap and
    // freed only after that, or at once when SND_init fails.
    heap = MEM_alloc("Aud:sndheap", heapBytes, 0);
    if (!heap)
        return;
    SND_hookplatform();
    if (SND_init(heap, heapBytes, 30) < 0) {
        MEM_free(heap);
        heap = nullptr;
        return;
    }
    SND_setroute(0, 60, 50, -1, -1);
    SND_initsequencer();
    started = true;
    // Registered before volumesFromSettings below, so that the first commentary volume already
    // reaches the speech player.
    AUDSYS_setApplyHandler(5, AUDSPC_applyVolume);
    PRINT_print(PRINT_SOUND,
                "AUDSYS_init - quality level %d (%d MHz): %d Hz, %d channels, %d voices, mixer sleep %d ms, "
                "resampling quality %d, heap %d bytes\n",
                level, hw ? hw->cpuMHz : 0, SND_options.rate, SND_options.channels, SND_options.softwareVoices,
                SND_options.sleepMs, SND_options.quality, heapBytes);
    volumesFromSettings();
    paused = false;
    AUDMUS_init();
}

void AUDSYS_shutdown()
{
    if (!started)
        return;
    // The music is released while the library still runs, and the library is shut down before the
    // heap it works in is freed.
    AUDMUS_free();
    SND_shutdown();
    MEM_free(heap);
    heap = nullptr;
    started = false;
}

int AUDSYS_isStarted() { return started ? 1 : 0; }

// The new value is stored before the handler runs, so a handler that asks for the category's
// volume gets the new one. Setting the same value again returns early and runs no handler. The
// percentage is stored as given, without clamping.
void AUDSYS_setCategoryVolume(int category, int percent)
{
    if (!validCategory(category) || volumes[category] == percent)
        return;
    volumes[category] = percent;
    if (handlers[category])
        handlers[category]();
}

int AUDSYS_getCategoryPercent(int category) { return validCategory(category) ? volumes[category] : 0; }

// Ducked categories multiply two percentages, hence the division by 10000: category 1 at 80
// percent with the duck at 50 gives 80 * 50 * 127 / 10000 = 50. Category 1 follows the moving
// duck, while 2, 3 and 8 take its target at once.
int AUDSYS_getCategoryVolume(int category)
{
    if (!validCategory(category))
        return 0;
    int v = volumes[category];
    switch (category) {
    case 1: return v * duckCurrent * 127 / 10000;
    case 2: case 3: case 8: return v * duckTarget * 127 / 10000;
    default: return v * 127 / 100;
    }
}

// Adds the sound's own level as one more percentage. Level 60 in category 1 at 50 percent with the
// duck at 40 gives 60 * 50 * 40 * 127 / 1000000 = 15. The product is formed in 64 bits and the
// result held to 0..127, so a level above 100 cannot pass the library's range.
int AUDSYS_scaleLevel(int category, int level)
{
    if (!validCategory(category))
        return 0;
    int64_t v = volumes[category], r;
    switch (category) {
    case 1: r = (int64_t)level * v * duckCurrent * 127 / 1000000; break;
    case 2: case 3: case 4: case 8: r = (int64_t)level * v * duckTarget * 127 / 1000000; break;
    default: r = (int64_t)level * v * 127 / 10000; break;
    }
    return (int)(r < 0 ? 0 : r > 127 ? 127 : r);
}

void AUDSYS_setApplyHandler(int category, void (*handler)())
{
    if (validCategory(category))
        handlers[category] = handler;
}

void AUDSYS_startDuck(int target, int ticks)
{
    // Takes effect at once, even when a fade follows: categories that read the target jump, and
    // only those that read duckCurrent glide.
    duckTarget = target;
    duckLast = TIMER_ticks();
    if (ticks <= 0) {
        // At once (a division by no ticks would have no meaning).
        duckCurrent = target;
        duckAccumulator = target << 16;
        duckStep = 0;
        duckFading = false;
        return;
    }
    // From 100 to 50 over 30 ticks the step is (-50 << 16) / 30 = -109226, which brings the level
    // to 75 after 15 ticks. A duck started during a fade goes on from the whole percent reached so
    // far.
    duckStep = (int32_t)(((int64_t)(target - duckCurrent) << 16) / ticks);
    duckAccumulator = duckCurrent << 16;
    duckFading = true;
}

int AUDSYS_duckCurrent() { return duckCurrent; }

int AUDSYS_duckTarget() { return duckTarget; }

void AUDSYS_duckTo(unsigned now)
{
    if (!duckFading)
        return;
    // The unsigned difference stays right when the tick counter wraps around.
    duckAccumulator += (int32_t)(now - duckLast) * duckStep;
    duckLast = now;
    int current = duckAccumulator >> 16;
    if (current != duckCurrent) {
        duckCurrent = current;
        // The step's sign tells on which side the target is overshot, and a late call is pulled
        // back to it: 40 ticks into the 30-tick fade from 100 to 50 the sum gives 33, and the
        // level becomes 50. Rising from 50 to 100 in 30 ticks, rounding leaves 99 at tick 30, and
        // the fade ends on the next one.
        if ((duckStep >= 0 && duckCurrent >= duckTarget) || (duckStep < 0 && duckCurrent <= duckTarget)) {
            duckCurrent = duckTarget;
            duckFading = false;
        }
    }
}

void AUDSYS_update()
{
    // Runs even when the sound library is not started.
    POLL_run(0);
    if (!started)
        return;
    AUDSPC_update();
    AUDCHT_update();
    AUDCRD_updateEvents();
    AUDMUS_update();
    AUDCRD_updateLoop();
    AUDSYS_duckTo(TIMER_ticks());
}

void AUDSYS_startMatch()
{
    if (!started)
        return;
    duckCurrent = duckTarget = 100;
    duckAccumulator = 100 << 16;
    duckFading = false;
    // The match plays at the settings' volumes (the start-up read them
    // before the settings were made).
    if (muted) {
        // While muted, the settings are written first and then muted again, so that saved holds
        // this match's volumes and AUDSYS_restoreVolumes brings those back.
        volumesFromSettings();
        AUDSYS_muteAll();
    } else {
        volumesFromSettings();
    }
    TIMING_checkpoint("Should be 0");
    // The match bundle, when the two teams have one.
    char name[DATAPATH_SIZE];
    AUDSFX_bundleName(name, sizeof name);
    // A null bundle makes AUDSYS_openArchives load the two standard archives instead.
    void *bundle = DATAPATH_exists(name) ? AUDSYS_loadArchive(name, 16) : nullptr;
    TIMING_checkpoint("Audio - The BigFile");
    const bool open = AUDSYS_openArchives(bundle) != 0;
    TIMING_checkpoint("Audio - audres.big, audtmp.big");
    if (open) {
        AUDCRD_init(bundle);
        TIMING_checkpoint("Audio - crowdinit");
        AUDSFX_init(bundle);
        TIMING_checkpoint("Audio - audsfxXX.big twice");
        AUDCRD_initLoop();
    }
    bool chants = false;
    // Speech is started even when no archive opened; chants also need the archives.
    if (modeClass() != 1) {
        AUDSPC_init(bundle);
        if (open)
            chants = AUDCHT_init(bundle) != 0;
    }
    // Lookups in the temporary archive return null from here on, so the players that need it must
    // be initialised above.
    AUDSYS_freeTempArchive();
    if (AUDSPC_isLoaded())
        OPTIONS_setSpeechKind(OPTIONS_getCurrent(), AUDSPC_getSpeechKind());
    // Comes after the inits because each part's hooks depend on whether that part loaded.
    installHooks(AUDSFX_isLoaded() != 0, AUDCRD_isLoaded() != 0, chants, AUDSPC_isLoaded() != 0);
    TIMING_checkpoint("Should be 0");
    if (const GameOptions *g = OPTIONS_getCurrent())
        AIAUD_initSoundMix(OPTIONS_getEffectiveSfxMix(g));
    AIAUD_init(bundle);
    TIMING_checkpoint("Audio - tuning audsfx.2");
    paused = false;
    // The bundle is owned here and lent to the inits, so it is freed only after the last of them,
    // AIAUD_init, has returned.
    if (bundle)
        MEM_free(bundle);
    AUDCRD_checkLoopMode();
}

void AUDSYS_endMatch()
{
    if (!started)
        return;
    AUDMUS_fadeOut(1500);
    AIAUD_purge();
    // The same test as in AUDSYS_startMatch, so chants and speech are freed in the modes that
    // start them.
    if (modeClass() != 1) {
        AUDCHT_free();
        AUDSPC_free();
    }
    AUDSFX_free();
    AUDCRD_free();
    AUDCRD_freeLoop();
    // Freed after the players, which may have been set up from it.
    AUDSYS_freeResArchive();
    SND_lock();
    SND_unloadbank(-1);
    SND_unlock();
    AIAUD_setCallbacks(nullptr);
}

void AUDSYS_pause()
{
    if (!started || paused)
        return;
    AUDCRD_hold();
    AUDCHT_stop(1);
    // Speech under way is paused, to be taken up again by AUDSPC_resume; with nothing outstanding
    // the stream is stopped instead.
    if (AUDSPC_isBusy())
        AUDSPC_pause();
    else
        AUDSPC_stop();
    // Music already playing in the crowd-loop slot is released and faded up to full instead of
    // being restarted. Otherwise the loop stops and shuffled music starts.
    if (AUDCRD_loopPlaysMusic() && AUDMUS_isActive()) {
        AUDCRD_releaseLoop();
        AUDMUS_fadeTo(100, 1000);
    } else {
        AUDCRD_stopLoop();
        AUDMUS_play(100, AUDMUS_SHUFFLED);
    }
    paused = true;
}

void AUDSYS_resume()
{
    if (!started || !paused)
        return;
    AUDMUS_fadeTo(modeClass() == 1 ? 45 : 0, 1000);
    AUDCRD_startLoop();
    AUDSPC_resume();
    AUDCHT_unpause();
    AUDCRD_resume();
    paused = false;
}

int AUDSYS_isPaused() { return paused ? 1 : 0; }

// All volumes are saved before the first is zeroed, and the zeroing goes through
// AUDSYS_setCategoryVolume so that handlers hear of it. A call while already muted needs real
// volumes set first, as AUDSYS_startMatch does, because saved is overwritten with whatever volumes
// holds.
void AUDSYS_muteAll()
{
    for (int c = 0; c < AUDSYS_CATEGORIES; c++)
        saved[c] = volumes[c];
    for (int c = 0; c < AUDSYS_CATEGORIES; c++)
        AUDSYS_setCategoryVolume(c, 0);
    muted = true;
}

void AUDSYS_restoreVolumes()
{
    muted = false;
    for (int c = 0; c < AUDSYS_CATEGORIES; c++)
        AUDSYS_setCategoryVolume(c, saved[c]);
}

// Channels are not category numbers: channel 1 sets category 6, 2 sets 5, 5 sets 7 and 6 sets 10.
void AUDSYS_onSetting(int channel, int value)
{
    const int percent = value;
    switch (channel) {
    case 0: AUDSYS_setCategoryVolume(0, percent); break;
    case 1: AUDSYS_setCategoryVolume(6, percent); break;
    case 2: AUDSYS_setCategoryVolume(5, percent); break;
    case 3:
        for (int c : {1, 2, 3, 8, 4, 9})
            AUDSYS_setCategoryVolume(c, percent);
        break;
    case 5: AUDSYS_setCategoryVolume(7, percent); break;
    case 6:
        AUDSYS_setCategoryVolume(10, percent);
        // After the volume is stored, so that the check can see the new value.
        AUDCRD_checkLoopMode();
        break;
    case 4: AIAUD_setSoundMix(value); break; // the effects mix belongs to the commentary
    default: break;
    }
}

// The pointer ends with its archive, at AUDSYS_freeTempArchive or AUDSYS_freeResArchive; an entry
// needed longer has to be copied. When which is neither 0 nor 1, *size is not written.
void *AUDSYS_retriveFromBigFile(int which, const char *name, uint32_t *size)
{
    void *p = which == 0 || which == 1 ? entry(archives[which], name, size) : nullptr;
    if (p)
        TIMING_checkpoint("Should be 0 (AUDSYS_retriveFromBigFile)");
    return p;
}

void *AUDSYS_copyFromBigFile(int which, const char *name, uint32_t *size)
{
    uint32_t bytes = 0;
    void *p = which == 0 || which == 1 ? entry(archives[which], name, &bytes) : nullptr;
    void *copy = copyOf(p, bytes, name);
    // An entry that was found but could not be copied reports size 0 as well, so size and pointer
    // agree.
    if (size)
        *size = copy ? bytes : 0;
    return copy;
}

void *AUDSYS_findInBig(void *image, const char *name, uint32_t *size)
{
    void *p = entry(image, name, size);
    if (!p)
        PRINT_print(PRINT_SOUND, "Cannot find %s\n", name ? name : "");
    return p;
}

void *AUDSYS_copyFromBig(void *image, const char *name, uint32_t *size)
{
    uint32_t bytes = 0;
    void *found = AUDSYS_findInBig(image, name, &bytes); // sets bytes before the copy reads it
    void *copy = copyOf(found, bytes, name);
    if (size)
        *size = copy ? bytes : 0;
    return copy;
}

void *AUDSYS_loadFile(const char *name, int *size)
{
    char path[DATAPATH_SIZE];
    // A path that does not fit returns null instead of loading a file under a cut-off name; *size
    // is then left as it was.
    if (std::snprintf(path, sizeof path, "data\\audio\\%s", name ? name : "") >= (int)sizeof path)
        return nullptr;
    return DATAPATH_loadFileSize(path, 0, size);
}

void *AUDSYS_loadArchive(const char *path, int flags)
{
    int size = 0;
    void *image = DATAPATH_loadFileSize(path, flags, &size);
    if (!image)
        return nullptr;
    const size_t unpacked = UNPACK_size(image, (size_t)size);
    // A size of 0 means the file is taken as not packed and used as loaded. A packed one is
    // expanded into a second block, and the packed image is freed whether or not that works.
    if (unpacked > 0) {
        void *out = unpacked < 0x7FFFFFFF ? MEM_alloc(path, (int)unpacked, flags) : nullptr;
        const size_t got = out ? UNPACK_data(image, (size_t)size, out, unpacked) : 0;
        MEM_free(image);
        if (!got) {
            if (out)
                MEM_free(out);
            return nullptr;
        }
        image = out;
        // The check below has to see the unpacked length, not the file's.
        size = (int)got;
    }
    if (!BIG_validate(image, (size_t)size)) {
        PRINT_print(PRINT_SOUND, "%s is not a sound archive\n", path);
        MEM_free(image);
        return nullptr;
    }
    return image;
}

// An archive already open is kept, so a repeated call loads nothing twice. When only the temporary
// one fails, the resident one stays loaded until AUDSYS_freeResArchive.
int AUDSYS_openArchives(void *bundle)
{
    if (bundle)
        return 1;
    if (!archives[0])
        archives[0] = AUDSYS_loadArchive("data\\audio\\sndmisc\\audres.big", 0);
    if (!archives[0])
        return 0;
    if (!archives[1])
        archives[1] = AUDSYS_loadArchive("data\\audio\\sndmisc\\audtmp.big", 16);
    return archives[1] ? 1 : 0;
}

void AUDSYS_freeTempArchive()
{
    if (archives[1])
        MEM_free(archives[1]);
    // Cleared so that later lookups return null, a second free does nothing and the next match
    // loads the archive again.
    archives[1] = nullptr;
}

void AUDSYS_freeResArchive()
{
    if (archives[0])
        MEM_free(archives[0]);
    archives[0] = nullptr;
}

// Leaves the library, its heap, the archives and the switches alone. It also drops the speech
// handler that AUDSYS_init registered.
void AUDSYS_reset()
{
    std::memset(volumes, 0, sizeof volumes);
    std::memset(saved, 0, sizeof saved);
    muted = false;
    for (auto &h : handlers)
        h = nullptr;
    duckCurrent = duckTarget = 100;
    duckAccumulator = 100 << 16;
    duckStep = 0;
    duckFading = false;
    paused = false;
}
