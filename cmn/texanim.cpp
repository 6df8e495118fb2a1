// Texture animations: checked images, tracks started by their keys and
// stepped in 8.8 frames, and the changed slots bound to models.
#include "cmn/texanim.h"

#include "cmn/print.h"
#include "cmn/texpage.h"
#include "scene3d/rlib.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// One registered image. The tables stay in the caller's memory and are modified there, so that
// memory must outlive the registration. The slots vector runs parallel to the reference table, so
// a reference index is also an index into it.
struct AnimImage {
    uint8_t *base;
    std::size_t size;
    std::vector<TexSlot *> slots; // per texture reference
};
std::vector<AnimImage> images;

// Reads through memcpy, so the offset needs no particular alignment. The caller has to keep at + 4
// within the image.
uint32_t word(const uint8_t *base, std::size_t at)
{
    uint32_t v;
    std::memcpy(&v, base + at, 4);
    return v;
}

// A table of count records of size bytes at the offset lies inside.
bool table(std::size_t size, uint32_t offset, uint32_t count, std::size_t record)
{
    // An empty table passes whatever its offset. Testing offset <= size first keeps size - offset
    // from wrapping, and dividing by the record size avoids a product of count and record that
    // could overflow.
    return count == 0 || (offset % 4 == 0 && offset >= TXB_HEADER && offset <= size &&
                          count <= (size - offset) / record);
}

// Accepts a pointer anywhere inside a registered image, which is how an animation record leads
// back to its image. The result points into the vector, so registering or releasing an image can
// invalidate it.
AnimImage *find(const void *p)
{
    for (AnimImage &a : images)
        if (static_cast<const uint8_t *>(p) >= a.base && static_cast<const uint8_t *>(p) < a.base + a.size)
            return &a;
    return nullptr;
}

TxbKey *keyOf(const AnimImage &img, const TxbAnim *anim, uint32_t n)
{
    return reinterpret_cast<TxbKey *>(img.base + anim->firstKey) + n;
}

TxbTarget *targetOf(const AnimImage &img, const TxbKey *k) { return reinterpret_cast<TxbTarget *>(img.base + k->target); }

uint32_t refIndex(const AnimImage &img, const TxbKey *k, int frame)
{
    // firstFrame is a byte offset into the image, turned here into a table index. With 8-byte
    // references, a first frame 24 bytes into the table and frame 2 give 3 + 2 = 5.
    return (k->firstFrame - word(img.base, 24)) / sizeof(TxbRef) + static_cast<uint32_t>(frame);
}

void startTrack(const AnimImage &img, TxbAnim *anim, uint32_t n)
{
    TxbKey *k = keyOf(img, anim, n);
    // A target is driven by one track at a time: a key whose target already has a track takes that
    // track over, and otherwise a new track is appended. When all tracks are in use the key is
    // dropped.
    uint32_t at = anim->active;
    for (uint32_t i = 0; i < anim->active; i++)
        if (keyOf(img, anim, anim->tracks[i])->target == k->target)
            at = i;
    if (at == anim->active) {
        if (anim->active >= TXB_TRACKS)
            return;
        anim->active++;
    }
    anim->tracks[at] = n;
    // Playing backwards or bouncing leaves a negative speed in the key itself, so a restart has to
    // take the magnitude again before choosing the direction.
    k->speed = static_cast<int16_t>(k->speed < 0 ? -k->speed : k->speed);
    if (k->flags & TXB_FROMLAST) {
        // Positions are 8.8 frames: with 4 frames this starts at 3 * 256 = 768, the beginning of
        // the last frame.
        k->position = (k->frames - 1) * 256;
        k->speed = static_cast<int16_t>(-k->speed);
    } else {
        k->position = 0;
    }
    k->remaining = k->repeats;
}

// 1 when the track has ended.
int stepTrack(AnimImage &img, TxbKey *k, int dt)
{
    // Length of the run in 8.8 frames. A step as long as the run or longer is cut to one frame, so
    // the position passes an end by less than one run and a single correction below is enough.
    int32_t d = k->frames * 256;
    int32_t step = dt * k->speed;
    if (step >= d)
        step = 256;
    else if (step <= -d)
        step = -256;
    k->position += step;
    if (k->position >= d) {
        if (--k->remaining == 0) {
            // The last pass is over: hold just below the end, so that the shift below still yields
            // the last frame.
            k->position = d - 1;
        } else if (k->flags & TXB_PINGPONG) {
            k->speed = static_cast<int16_t>(-k->speed);
            // Reflects so that the turn begins at the last frame. With 4 frames, d is 1024:
            // position 1100 becomes 2048 - 1100 - 256 = 692, which is frame 2.
            k->position = 2 * d - k->position - 256;
        } else {
            k->position -= d;
        }
    } else if (k->position < 0) {
        if (--k->remaining == 0) {
            k->position = 0;
        } else if (k->flags & TXB_PINGPONG) {
            k->speed = static_cast<int16_t>(-k->speed);
            // The mirror case at the front: -10 becomes 266, so playback goes on in frame 1.
            k->position = 256 - k->position;
        } else {
            k->position += d;
        }
    }
    int frame = k->position >> 8;
    // A reflection can land outside a short run. With a single frame, 300 becomes 512 - 300 - 256
    // = -44, which would be frame -1.
    if (frame < 0 || frame >= k->frames)
        frame = 0;
    uint32_t ref = refIndex(img, k, frame);
    const TxbRef *r = reinterpret_cast<const TxbRef *>(img.base + word(img.base, 24)) + ref;
    TxbTarget *t = targetOf(img, k);
    if (r->value != t->value) {
        t->value = r->value;
        t->valueChanged = 1;
    }
    // The target's slot is a reference index plus one, with 0 for nothing shown yet. Comparing the
    // texture slots rather than the indices avoids a rebind when two references resolve to the
    // same texture.
    TexSlot *shown = t->slot ? img.slots[t->slot - 1] : nullptr;
    if (shown != img.slots[ref] || t->slot == 0) {
        t->slot = ref + 1;
        t->slotChanged = 1;
    }
    return k->remaining == 0;
}

// Binds the targets marked as changed to one model. The marks are kept unless clear is set, so
// several models can receive the same change; a null model only clears.
void bindChanged(RenderModel *model, AnimImage &img, bool clear)
{
    uint32_t count = word(img.base, 12);
    auto *targets = reinterpret_cast<TxbTarget *>(img.base + word(img.base, 16));
    for (uint32_t i = 0; i < count; i++) {
        TxbTarget &t = targets[i];
        if (!t.slotChanged)
            continue;
        if (model && t.slot)
            TEXPAGE_bindMaterial(model, t.name, img.slots[t.slot - 1]);
        if (clear)
            t.slotChanged = 0;
    }
}

} // namespace

int TEXPAGE_checkAnims(const void *image, std::size_t size, char *why, std::size_t whySize)
{
    auto fail = [&](const char *text) {
        if (why && whySize)
            std::snprintf(why, whySize, "%s", text);
        return 0;
    };
    const auto *b = static_cast<const uint8_t *>(image);
    if (!b || size < TXB_HEADER || (reinterpret_cast<std::uintptr_t>(b) & 3))
        return fail("image too small");
    uint32_t targets = word(b, 12), refs = word(b, 20), keys = word(b, 28), anims = word(b, 36), names = word(b, 44);
    uint32_t targetsAt = word(b, 16), refsAt = word(b, 24), keysAt = word(b, 32), animsAt = word(b, 40),
             namesAt = word(b, 48);
    // These bounds come first because the loops below read the tables without further range tests.
    if (!table(size, targetsAt, targets, sizeof(TxbTarget)) || !table(size, refsAt, refs, sizeof(TxbRef)) ||
        !table(size, keysAt, keys, sizeof(TxbKey)) || !table(size, animsAt, anims, sizeof(TxbAnim)) ||
        !table(size, namesAt, names, 16))
        return fail("a table lies outside the image");
    // Stepping writes into the targets, keys and animations: no table may
    // share bytes with another, or a step would rewrite a checked offset.
    const uint64_t span[5][2] = {{targetsAt, targetsAt + 28ull * targets}, {refsAt, refsAt + 8ull * refs},
                                 {keysAt, keysAt + 24ull * keys}, {animsAt, animsAt + 100ull * anims},
                                 {namesAt, namesAt + 16ull * names}};
    for (int i = 0; i < 5; i++)
        for (int j = i + 1; j < 5; j++)
            if (span[i][0] < span[i][1] && span[j][0] < span[j][1] && span[i][0] < span[j][1] &&
                span[j][0] < span[i][1])
                return fail("two tables overlap");
    for (uint32_t i = 0; i < refs; i++)
        if (word(b, refsAt + 8 * i) >= names)
            return fail("a texture reference names beyond the name table");
    for (uint32_t i = 0; i < keys; i++) {
        TxbKey k;
        std::memcpy(&k, b + keysAt + 24 * i, sizeof k);
        // The offset must fall exactly on a record, since stepping writes through it as a whole
        // target.
        if (k.target < targetsAt || k.target >= targetsAt + 28ull * targets || (k.target - targetsAt) % 28)
            return fail("a key's target lies outside the targets");
        if (k.firstFrame < refsAt || k.firstFrame >= refsAt + 8ull * refs || (k.firstFrame - refsAt) % 8)
            return fail("a key's first frame lies outside the references");
        // The whole run has to fit: a key starting at reference 3 with 4 frames needs at least 7
        // references. Zero frames are refused because a run needs at least one frame to show.
        if ((k.firstFrame - refsAt) / 8 + k.frames > refs || k.frames == 0)
            return fail("a key's frames run past the references");
    }
    for (uint32_t i = 0; i < anims; i++) {
        const uint8_t *a = b + animsAt + 100 * i;
        uint32_t count = word(a, 16), first = word(a, 20);
        if (count && (first < keysAt || (first - keysAt) % 24 || (first - keysAt) / 24 + count > keys))
            return fail("an animation's keys lie outside the keys");
    }
    // Used only to put the text into why; its return value of 0 is ignored.
    fail("ok");
    return 1;
}

void *TEXPAGE_relocateAnims(void *image, std::size_t size)
{
    // Drops an earlier registration of the same address first, even if the new check then fails.
    // Otherwise find would keep returning the old entry with its old slots.
    TEXPAGE_releaseAnims(image);
    char why[80];
    if (!TEXPAGE_checkAnims(image, size, why, sizeof why)) {
        PRINT_print(PRINT_GRAPHICS, "TEXPAGE_relocateAnims - texture animations refused: %s\n", why);
        return nullptr;
    }
    AnimImage img{static_cast<uint8_t *>(image), size, {}};
    uint32_t refs = word(img.base, 20), refsAt = word(img.base, 24), namesAt = word(img.base, 48);
    for (uint32_t i = 0; i < refs; i++) {
        // A name may fill all 16 bytes without a terminator, so the zeroed 17th byte ends the
        // string.
        char name[17] = {};
        std::memcpy(name, img.base + namesAt + 16 * word(img.base, refsAt + 8 * i), 16);
        img.slots.push_back(TEXPAGE_findSlot("DEFAULT", name));
    }
    // The run-time words start clear.
    uint32_t targets = word(img.base, 12);
    auto *t = reinterpret_cast<TxbTarget *>(img.base + word(img.base, 16));
    for (uint32_t i = 0; i < targets; i++) {
        // Ends the name inside the image, because bindChanged passes it on as it stands.
        t[i].name[15] = 0;
        t[i].slot = 0;
        t[i].valueChanged = t[i].slotChanged = 0;
    }
    images.push_back(img);
    return image;
}

// Only forgets the registration; the image memory is not freed. An unknown address does nothing.
void TEXPAGE_releaseAnims(void *image)
{
    for (std::size_t i = 0; i < images.size(); i++)
        if (images[i].base == image) {
            images.erase(images.begin() + static_cast<long>(i));
            return;
        }
}

TxbAnim *TEXPAGE_selectAnim(void *image, const char *name)
{
    AnimImage *img = find(image);
    // find also accepts interior pointers, so the base is compared to insist on the image itself.
    if (!img || img->base != image || !name)
        return nullptr;
    uint32_t count = word(img->base, 36);
    auto *anims = reinterpret_cast<TxbAnim *>(img->base + word(img->base, 40));
    for (uint32_t i = 0; i < count; i++)
        if (std::strncmp(anims[i].name, name, 16) == 0) {
            // Rewinds the animation and empties its tracks. Targets keep the slot they last showed
            // until a track steps them again.
            anims[i].elapsed = 0;
            anims[i].active = 0;
            anims[i].current = 0;
            return &anims[i];
        }
    return nullptr;
}

// Returns 1 once every key has been started and no track is left, and also for an animation
// outside the registered images.
int TEXPAGE_updateAnim(TxbAnim *anim, int dt)
{
    AnimImage *img = anim ? find(anim) : nullptr;
    if (!img)
        return 1;
    if (anim->active > TXB_TRACKS)
        anim->active = 0;
    anim->elapsed += static_cast<uint32_t>(dt);
    // Stops at the first key not yet due, so keys have to be stored in ascending start order. A
    // key started here is also stepped by the full dt below.
    while (anim->current < anim->keyCount && keyOf(*img, anim, anim->current)->start <= anim->elapsed)
        startTrack(*img, anim, anim->current++);
    for (uint32_t i = 0; i < anim->active;) {
        if (anim->tracks[i] < anim->keyCount && !stepTrack(*img, keyOf(*img, anim, anim->tracks[i]), dt)) {
            i++;
            continue;
        }
        // Closes the gap left by an ended track. The index stays put, so the track moved into its
        // place is stepped in this same update.
        for (uint32_t k = i; k + 1 < anim->active; k++)
            anim->tracks[k] = anim->tracks[k + 1];
        anim->active--;
    }
    return anim->current >= anim->keyCount && anim->active == 0;
}

// Clears the change marks after binding, so a second call for another model would bind nothing;
// several models sharing an image go through TEXPAGE_applyAnimAll.
void TEXPAGE_applyAnim(RenderModel *model, void *image, int flag)
{
    AnimImage *img = find(image);
    if (!img)
        return;
    RLIB_setoption(13, flag ? 0 : 1);
    bindChanged(model, *img, true);
    RLIB_setoption(13, 0);
}

void TEXPAGE_applyAnimAll(RenderModel **models, int count, void *image)
{
    AnimImage *img = find(image);
    if (!img || !models)
        return;
    RLIB_setoption(13, 0);
    for (int i = 0; i < count; i++)
        bindChanged(models[i], *img, false);
    // The marks are cleared only after the last model, so each one sees the same set of changes.
    bindChanged(nullptr, *img, true);
}

// Null until a track has stepped the target, since its slot is still 0.
TexSlot *TEXPAGE_targetSlot(void *image, const TxbTarget *target)
{
    AnimImage *img = find(image);
    return img && target && target->slot ? img->slots[target->slot - 1] : nullptr;
}
