// Crowd chants.
#include "sound/audcht.h"

#include "cmn/bytes.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "pc/timer.h"
#include "sound/audsys.h"
#include "sound/library/snd.h"
#include "sound/library/sndout.h"
#include "sound/library/sndbank.h"
#include "sound/library/sndseq.h"
#include "sound/srm.h"

#include <cstring>
#include <initializer_list>

namespace {

// Plays one crowd chant at a time, taken in turn from a shuffled list built at start-up. A request
// begins reading the chant's bank into a shared buffer, and the regular update call carries it on:
// it loads the bank, fades the sequence in, and later fades it out and frees it. The instance's
// state drives this: 0 idle, 1 reading, 2 playing, 3 fading out. Until AUDCHT_init has succeeded,
// requests and updates do nothing.
constexpr int MAX_CHANTS = 4096;
constexpr char CAT_PATH[] = "data\\audio\\sndmisc\\chant.cat";

// Times are in timer ticks, level is the requested one before category scaling, and read is set
// only in state 1.
struct Instance {
    int state;
    int level;
    unsigned due;
    int fadeIn, fadeOut, hold;
    int sequence;
    int bank;
    int chant;
    SrmRequest *read;
};

bool loaded = false, paused = false, held = false;
void *ovm = nullptr;
uint32_t ovmSize = 0;
bool ovmCopied = false;
uint32_t bankSize = 0;
uint16_t *generic = nullptr;
int genericCount = 0, cursor = 0;
Instance *instance = nullptr;
uint8_t *buffer = nullptr;

// The 64-bit product keeps long times from overflowing; at 1000 ticks a second, 90 sixtieths give
// 1500.
int ticksOf(int sixtieths) { return (int)((int64_t)sixtieths * TIMER_rate() / 60); }

// The signed difference survives the counter's wrap: 0x10 less 0xFFFFFFF0 is 32, so that time has
// passed.
bool due(unsigned when) { return (int32_t)(TIMER_ticks() - when) >= 0; }

// Stops the sequence before unloading the bank it plays from. It does not cancel a read, so
// callers must have seen that end first.
void freeInstance()
{
    SND_lock();
    if (instance->sequence >= 0 && SND_sequencestatus(instance->sequence) >= 0)
        SND_stopsequence(instance->sequence);
    if (instance->bank >= 0)
        SND_unloadbank(instance->bank);
    SND_unlock();
    *instance = Instance{0, 0, 0, 0, 0, 0, -1, -1, -1, nullptr};
}

void applyCategory()
{
    if (!loaded)
        return;
    // A chant still being read needs nothing, as startChant scales the level itself.
    if (instance->state == 2 || instance->state == 3) {
        SND_lock();
        SND_fadesequence(instance->sequence, instance->fadeIn, AUDSYS_scaleLevel(2, instance->level));
        SND_unlock();
    }
}

void startChant()
{
    Instance &c = *instance;
    SND_lock();
    int r = SND_loadbank(&c.bank, buffer, bankSize);
    if (r < 0)
        c.bank = -1;
    SndParams p;
    SND_initparams(&p);
    // Silent at first, so that the fade below raises it.
    p.volume = 0;
    c.sequence = c.bank >= 0 ? SND_playsequence(&p, ovm, ovmSize, c.bank, -1) : -1;
    if (c.sequence >= 0)
        SND_fadesequence(c.sequence, c.fadeIn, AUDSYS_scaleLevel(2, c.level));
    SND_unlock();
    if (c.sequence < 0) {
        PRINT_print(PRINT_SOUND, "AUDCHT - chant %d cannot start (%d)\n", c.chant, r);
        freeInstance();
        return;
    }
    // The fade-in counts before the hold: 500 and 3000 ticks put the fade-out 3500 ticks ahead.
    c.due = TIMER_ticks() + (unsigned)(c.hold + c.fadeIn);
    c.state = 2;
    PRINT_print(PRINT_SOUND, "AUDCHT - chant %d starts @%u ms\n", c.chant, SND_outputms());
}

} // namespace

int AUDCHT_generic(const void *inf, size_t size, uint16_t *out, int max, uint32_t *bank)
{
    const uint8_t *p = static_cast<const uint8_t *>(inf);
    if (!p || size < 6)
        return 0;
    const uint32_t s = bytes::getLE32(p);
    const int c = bytes::getLE16(p + 4);
    // Three entries need 12 bytes. The bank size is limited because every bank is read into the
    // one fixed buffer.
    if (size < 6 + 2 * (size_t)c || s == 0 || s > AUDCHT_BUFFER)
        return 0;
    int n = 0;
    for (int k = 0; k < c && n < max; k++)
        if (bytes::getLE16(p + 6 + 2 * k) & AUDCHT_GENERIC)
            out[n++] = (uint16_t)k;
    if (bank)
        *bank = s;
    return n;
}

int AUDCHT_init(void *bundle)
{
    if (!AUDSYS_isStarted() || loaded)
        return loaded ? 1 : 0;
    uint32_t infSize = 0;
    ovmCopied = bundle != nullptr;
    ovm = bundle ? AUDSYS_copyFromBig(bundle, "chant.ovm", &ovmSize)
                 : AUDSYS_retriveFromBigFile(AUDSYS_RESIDENT, "chant.ovm", &ovmSize);
    void *inf = bundle ? AUDSYS_findInBig(bundle, "chant.inf", &infSize)
                       : AUDSYS_retriveFromBigFile(AUDSYS_RESIDENT, "chant.inf", &infSize);
    if (ovm && inf) {
        generic = static_cast<uint16_t *>(MEM_alloc("Aud:chtlist", 2 * MAX_CHANTS, 0));
        genericCount = generic ? AUDCHT_generic(inf, infSize, generic, MAX_CHANTS, &bankSize) : 0;
    }
    instance = genericCount ? static_cast<Instance *>(MEM_alloc("Aud:chtinstance", sizeof(Instance), 0)) : nullptr;
    buffer = instance ? static_cast<uint8_t *>(MEM_alloc("Aud:bnkbuf", AUDCHT_BUFFER, 0)) : nullptr;
    // Each step above yields null or zero after a failed one, so this one test covers them all;
    // past it genericCount is at least 1.
    if (!buffer) {
        PRINT_print(PRINT_SOUND, "AUDCHT - no chants\n");
        loaded = true; // so that the free below gives everything back
        AUDCHT_free();
        return 0;
    }
    for (int i = 0; i < genericCount; i++) {
        int j = (int)(SND_random() % (uint32_t)genericCount);
        uint16_t t = generic[i];
        generic[i] = generic[j];
        generic[j] = t;
    }
    cursor = genericCount - 1;
    *instance = Instance{0, 0, 0, 0, 0, 0, -1, -1, -1, nullptr};
    paused = false;
    loaded = true;
    AUDSYS_setApplyHandler(2, applyCategory);
    return 1;
}

void AUDCHT_free()
{
    if (!loaded)
        return;
    if (instance) {
        AUDCHT_stop(0);
        // AUDCHT_stop does nothing with the chant switch off, so a read may still be filling the
        // buffer freed below.
        if (instance->read && SRM_getStatus(instance->read) != SRM_STATUS_DONE)
            SRM_cancel(instance->read);
        freeInstance();
    }
    AUDSYS_setApplyHandler(2, nullptr);
    for (void *p : {(void *)instance, (void *)buffer, (void *)generic})
        if (p)
            MEM_free(p);
    // A chant.ovm from the resident archive was not copied, so it is not freed.
    if (ovm && ovmCopied)
        MEM_free(ovm);
    instance = nullptr;
    buffer = nullptr;
    generic = nullptr;
    ovm = nullptr;
    genericCount = 0;
    loaded = false;
}

void AUDCHT_request(int fadeIn, int fadeOut, int hold, int level)
{
    if (!AUDSYS_switch(AUDSYS_CHANTS) || !loaded || AUDSYS_getCategoryPercent(2) <= 0 || level <= 0 ||
        instance->state != 0)
        return;
    Instance &c = *instance;
    c.chant = generic[cursor];
    // With three entries the cursor runs 2, 1, 0, 2, so each is used before one repeats.
    cursor = cursor > 0 ? cursor - 1 : genericCount - 1;
    c.fadeIn = ticksOf(fadeIn);
    c.fadeOut = ticksOf(fadeOut);
    c.hold = ticksOf(hold);
    c.level = level;
    c.state = 1;
    // The catalogue holds equal slots of bankSize bytes: chant 5 at 1000 bytes starts at 5000.
    c.read = SRM_requestRead(CAT_PATH, (int)((uint32_t)c.chant * bankSize), buffer, (int)bankSize, 400, 1);
    if (!c.read)
        freeInstance();
}

void AUDCHT_update()
{
    if (!loaded)
        return;
    Instance &c = *instance;
    switch (c.state) {
    case 1:
        switch (SRM_getStatus(c.read)) {
        case SRM_STATUS_DONE:
            // A finished read waits in state 1 while paused or held, and starts on the first
            // update after both clear.
            if (!paused && !held) {
                c.read = nullptr;
                startChant();
            }
            break;
        case SRM_STATUS_PENDING:
        case SRM_STATUS_ACTIVE: break;
        default: freeInstance(); break;
        }
        break;
    case 2:
        if (due(c.due)) {
            SND_lock();
            SND_fadesequence(c.sequence, c.fadeOut, 0);
            SND_unlock();
            // The extra 200 ticks let the fade finish before state 3 frees the chant.
            c.due = TIMER_ticks() + (unsigned)c.fadeOut + 200;
            c.state = 3;
        }
        break;
    case 3: {
        int status = SND_sequencestatus(c.sequence);
        if (due(c.due) || status < 0 || status == SND_SEQ_STOPPED)
            freeInstance();
        break;
    }
    default: break;
    }
}

void AUDCHT_stop(int pause)
{
    if (!AUDSYS_switch(AUDSYS_CHANTS) || !loaded)
        return;
    Instance &c = *instance;
    PRINT_print(PRINT_SOUND, "\nAUDCHT_stop() chant->state %d pause %d\n", c.state, pause);
    if (c.state == 1) {
        // The read is given up; the service frees the instance when it
        // sees the cancelled request.
        if (SRM_getStatus(c.read) == SRM_STATUS_DONE)
            freeInstance();
        else if (!SRM_cancel(c.read))
            PRINT_print(PRINT_SOUND, "\n\n*****\nCHANT REQUEST NOT KILLED!\n*****\n\n");
    } else if (c.state == 2 || c.state == 3) {
        freeInstance();
    }
    if (pause)
        paused = true;
}

void AUDCHT_unpause() { paused = false; }

void AUDCHT_pause() { paused = true; }

// Kept apart from paused, so AUDCHT_unpause does not lift it and AUDCHT_init does not reset it.
void AUDCHT_setHold(int hold) { held = hold != 0; }

void AUDCHT_fadeAll(int time)
{
    if (!loaded)
        return;
    Instance &c = *instance;
    if (c.state == 1) {
        // The chant will still start, but with only 10 ticks each of fade-in, hold and fade-out.
        c.fadeIn = c.fadeOut = c.hold = 10;
        return;
    }
    if (c.state != 2 && c.state != 3)
        return;
    int d = ticksOf(time);
    unsigned end = TIMER_ticks() + (unsigned)d + 200;
    if (c.state == 3 && (int32_t)(end - c.due) >= 0)
        return; // a fade already ending sooner
    SND_lock();
    SND_fadesequence(c.sequence, d, 0);
    SND_unlock();
    c.due = end;
    c.state = 3;
}

void AUDCHT_refade(int ticks)
{
    if (!loaded)
        return;
    Instance &c = *instance;
    int target = AUDSYS_scaleLevel(2, c.level);
    // A chant fading out is brought back only while louder than the target; a quieter one goes on
    // fading.
    if (c.state == 2 || (c.state == 3 && SND_sequencevolume(c.sequence) > target)) {
        SND_lock();
        SND_fadesequence(c.sequence, ticks, target);
        SND_unlock();
        if (c.state == 3) {
            c.state = 2;
            // A fresh hold replaces the fade-out's end time, which would otherwise cut the chant
            // short.
            c.due = TIMER_ticks() + (unsigned)c.hold;
        }
    }
}

int AUDCHT_state() { return loaded && instance ? instance->state : 0; }
