// The sound object and the front-end sound requests.
#include "frontend/widgets/fesound.h"

#include <string_view>

#include "frontend/framework/fescreen.h"

namespace {

constexpr uint32_t ID_SOUND = 0x534F4E44; // "SOND"
constexpr int EFFECTS = 8;                // effects 0-7 may be requested
// Effect numbers to the ids the play hook takes.
constexpr int effectIds[7] = {0, 1, 2, 3, 4, 5, 6};

FESoundObject *asSound(FEObject *o)
{
    return o && o->type == FEOBJ_TYPE_SOUND ? reinterpret_cast<FESoundObject *>(o) : nullptr;
}

// Only a null argument falls back to the global object; a non-null object of another type yields
// null, so the caller then does nothing.
FESoundObject *lookUp(FEObject *given) { return given ? asSound(given) : asSound(FEOBJ_soundFind()); }

// Keeps one winner until the next tick. Only a lower priority is refused: with priority 2 pending,
// a request of 1 is dropped and another of 2 takes over.
void request(FESoundObject *s, const FEObject *requester, int effect, int priority)
{
    if (effect < 0 || effect >= EFFECTS)
        return;
    if (requester && (requester->flags & FEOBJ_DISABLED))
        return;
    // muteMask holds one bit per effect, so bit 4 (0x10) silences effect 4 for that requester. The
    // range check above keeps the shift valid.
    if (!s->enabled || (requester && ((requester->muteMask >> effect) & 1)))
        return;
    if (priority < s->priority)
        return;
    s->pending = (int8_t)effect;
    s->priority = (uint8_t)priority;
}

void callHook(FESoundObject *s, int slot, int argument)
{
    if (s->hooks[slot])
        s->hooks[slot](argument);
}

} // namespace

void FEOBJ_soundRegister() { FEOBJ_registerType(FEOBJ_TYPE_SOUND, FEOBJ_soundProc); }

FEObject *FEOBJ_soundFind() { return FEOBJ_find(FE_getGlobalScreen(), ID_SOUND); }

// Returns the sound object even when the request was dropped; null means just that there is no
// sound object.
FEObject *FEOBJ_soundPlay(FEObject *requester, int effect, int priority)
{
    FESoundObject *s = asSound(FEOBJ_soundFind());
    if (!s)
        return nullptr;
    request(s, requester, effect, priority);
    return &s->common;
}

void FEOBJ_soundSetVolume(FEObject *sound, int value)
{
    if (FESoundObject *s = lookUp(sound))
        callHook(s, 4, value);
}

// Besides dropping the pending effect this clears enabled, so later requests are ignored until
// FEOBJ_soundEnable, FEMSG_INIT or FEMSG_ENABLE sets it again.
void FEOBJ_soundReset(FEObject *sound)
{
    if (FESoundObject *s = lookUp(sound)) {
        s->pending = -1;
        s->enabled = 0;
        s->priority = 0;
    }
}

void FEOBJ_soundEnable(FEObject *sound)
{
    if (FESoundObject *s = lookUp(sound)) {
        s->enabled = 1;
        s->pending = -1;
    }
}

void FEOBJ_soundClear()
{
    if (FESoundObject *s = lookUp(nullptr)) {
        s->pending = -1;
        s->priority = 0;
    }
}

intptr_t FEOBJ_soundProc(FEObject *o, int message, intptr_t p1, intptr_t p2)
{
    message &= 0xFFFF;
    // Handled before the type check because no sound object exists yet; p1 carries the screen and
    // o is not used.
    if (message == FEMSG_CREATE) {
        auto *screen = reinterpret_cast<FEScreen *>(p1);
        FEObject *made = FEOBJ_alloc("sound_obj", (int)sizeof(FESoundObject), FEOBJ_TYPE_SOUND, screen);
        if (!made)
            return 0;
        auto *s = reinterpret_cast<FESoundObject *>(made);
        s->pending = -1;
        s->priority = 0;
        s->enabled = 0;
        FE_callScreenProc(screen, FEMSG_ADDOBJECT, (intptr_t)made, 0);
        return (intptr_t)made;
    }
    // A FEMSG_DISABLE that arrives with a null or foreign object is applied to the global sound
    // object; other messages in that case go to the default procedure.
    FESoundObject *s = asSound(o);
    if (!s && message == FEMSG_DISABLE)
        s = lookUp(nullptr);
    if (!s)
        return FEOBJ_defaultProc(o, message, p1, p2);
    switch (message) {
    case FEMSG_DESTROY:
        // The leave hook also serves destruction and can tell the two apart by the message number.
        // It must run before the object that holds the hooks is freed.
        callHook(s, 1, message);
        FEOBJ_free(&s->common);
        return 0;
    case FEMSG_INIT:
        s->pending = -1;
        s->enabled = 1;
        s->priority = 0;
        callHook(s, 0, 0);
        return 0;
    case FEMSG_OBJLEAVE:
        callHook(s, 1, message);
        return 0;
    case FEMSG_SETUP: {
        const char *setupKey = reinterpret_cast<const char *>(p1);
        return setupKey && std::string_view(setupKey) == "POSITION" ? 1 : 0;
    }
    case FEMSG_OBJTICK:
        if (!s->enabled)
            return 0;
        // Without a play hook the request stays pending until one is installed. The slot is
        // emptied before the call, so a request made from inside the hook is kept for the next
        // tick.
        if (s->pending >= 0 && s->pending < 7 && s->hooks[FEOBJ_SOUND_HOOK_PLAY]) {
            const int id = effectIds[s->pending];
            s->pending = -1;
            s->priority = 0;
            s->hooks[FEOBJ_SOUND_HOOK_PLAY](id);
        }
        return 0;
    case FEMSG_OBJDRAW:
    case FEMSG_DRAWAT:
    case FEOBJ_SOUND_NOP:
        return 0;
    case FEMSG_DISABLE:
        s->pending = -1;
        s->enabled = 0;
        s->priority = 0;
        return 0;
    case FEMSG_ENABLE:
        s->enabled = 1;
        s->pending = -1;
        return 0;
    case FEOBJ_SOUND_PLAY:
        // The sound object stands as its own requester here, so its own disabled flag and mute
        // mask decide.
        request(s, &s->common, (int)p1, (int)p2);
        return 0;
    case FEOBJ_SOUND_VOLUME:
        callHook(s, 4, (int)p2);
        return 0;
    case FEOBJ_SOUND_HOOK:
        // A null p1 empties the slot, since hooks are tested before they are called.
        if (p2 >= 0 && p2 < FEOBJ_SOUND_HOOKS)
            s->hooks[p2] = reinterpret_cast<FEOBJ_SoundHook>(p1);
        return 0;
    default:
        return FEOBJ_defaultProc(o, message, p1, p2);
    }
}
