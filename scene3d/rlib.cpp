// The scene library's set-up and tear-down, its options and its scenes.
#include "scene3d/rlibint.h"

#include <cctype>

RlibGlobals rlib = {{1, 2, 0, 0, 1, 2}, {}, {}, {}, {}, {}, {}, {}, nullptr, 1, 0, 0};

namespace {

enum { MAXSCENES = 256, MAXSLOTS = 256 };

// Limits n to 0..most: with most 256, -3 gives 0 and 300 gives 256.
int clampCount(int n, int most) { return n < 0 ? 0 : n > most ? most : n; }

bool validScene(int scene) { return scene >= 0 && static_cast<std::size_t>(scene) < rlib.scenes.size(); }

} // namespace

// Compares without regard to case, as far as prefix goes; an empty prefix matches any name. A name
// that ends early fails at its zero byte, so nothing past it is read.
int RLIB_prefix(const char *name, const char *prefix)
{
    if (!name || !prefix)
        return 0;
    for (; *prefix; prefix++, name++)
        if (std::tolower(static_cast<unsigned char>(*prefix)) != std::tolower(static_cast<unsigned char>(*name)))
            return 0;
    return 1;
}

// Options 4 and 5 take effect at the next RLIB_setup, not here. An index out of range is ignored.
void RLIB_setoption(int index, int value)
{
    if (index >= 0 && index < RLIB_OPTIONS)
        rlib.options[index] = value;
}

int RLIB_getoption(int index) { return index >= 0 && index < RLIB_OPTIONS ? rlib.options[index] : 0; }

void RLIB_setup()
{
    RLIB_resetstate();
    std::size_t scenes = static_cast<std::size_t>(clampCount(rlib.options[4], MAXSCENES));
    // Scenes are removed from the end, so the remaining ones keep their index and address.
    while (rlib.scenes.size() > scenes) {
        delete rlib.scenes.back();
        rlib.scenes.pop_back();
    }
    while (rlib.scenes.size() < scenes)
        rlib.scenes.push_back(new RenderScene);
    std::size_t slots = static_cast<std::size_t>(clampCount(rlib.options[5], MAXSLOTS));
    rlib.slots.resize(slots);
    // Slots kept from an earlier set-up are reset to identity too.
    for (Matrix34 &m : rlib.slots)
        RLIB_identity(&m);
    // Three floats a slot, all set back to zero.
    rlib.eyes.assign(3 * slots, 0.0f);
    rlib.frame = 1;
    rlib.time = 0;
}

// Pointers the caller still holds to these objects are dead afterwards. Options, clock and frame
// number stay as they were.
void RLIB_purge()
{
    for (PartGroup *g : rlib.groups)
        delete g;
    rlib.groups.clear();
    for (RenderModel *m : rlib.models)
        RLIB_freemodel(m);
    rlib.models.clear();
    for (RenderScene *s : rlib.scenes)
        delete s;
    rlib.scenes.clear();
    rlib.slots.clear();
    rlib.eyes.clear();
    if (rlib.shared)
        RLIB_releasebuffer(rlib.shared);
    // Cleared so that a second purge does not release the buffer again.
    rlib.shared = nullptr;
    for (RenderLight *l : rlib.lights)
        RLIB_freelight(l);
    rlib.lights.clear();
    RLIB_clearimages();
}

void RLIB_settime(float t) { rlib.time = t; }
float RLIB_gettime() { return rlib.time; }
int RLIB_framenumber() { return rlib.frame; }
int RLIB_scenecount() { return static_cast<int>(rlib.scenes.size()); }
int RLIB_slotcount() { return static_cast<int>(rlib.slots.size()); }

RenderScene *RLIB_getscene(int index) { return validScene(index) ? rlib.scenes[index] : nullptr; }

// A scene converts directly to its attribute set, so both pointers stand for one object with one
// lifetime.
AttribSet *RLIB_sceneattribs(RenderScene *scene) { return scene; }

void RLIB_setscenecallback(int scene, RlibSceneCallback callback, int which)
{
    if (!validScene(scene))
        return;
    (which ? rlib.scenes[scene]->post : rlib.scenes[scene]->pre) = callback;
}

void RLIB_enablescene(int scene, int on)
{
    if (validScene(scene))
        rlib.scenes[scene]->enabled = on ? 1 : 0;
}

// Answers 0 both for a disabled scene and for an index that does not exist.
int RLIB_isscenenabled(int scene) { return validScene(scene) && rlib.scenes[scene]->enabled ? 1 : 0; }
