// Attribute sets and the render-state cache: sets are applied by swapping
// their values with the cache's (so applying a set again undoes it), and a
// flush sends the driver only the states that changed since it last heard.
#include "scene3d/rlibint.h"

#include "cmn/clip.h"
#include "cmn/dtex.h"
#include "pc/karven.h"

#include <cstring>

namespace {

// The cache.
std::intptr_t libState[RLIB_LIBSTATES];
// pending holds the values the applied sets ask for, sent holds what the driver was last given,
// and dirty marks the entries a flush has to compare. In both value arrays -1 stands for no value.
std::intptr_t pending[RLIB_DRVSTATES];
std::intptr_t sent[RLIB_DRVSTATES];
uint8_t dirty[RLIB_DRVSTATES];
// -1 differs from handle 0, so the first selection goes through even when it selects no texture.
std::intptr_t currentTexture = -1;
std::intptr_t lastClipFormat = -1, lastClipMode = -1;
bool sentInitialised = false;

// Static arrays start at zero, and a zero in sent would look like a state already delivered, so a
// first value of 0 would be skipped. The fill runs once; running it again would forget what the
// driver holds.
void initSent()
{
    if (sentInitialised)
        return;
    for (std::intptr_t &s : sent)
        s = -1;
    sentInitialised = true;
}

bool validId(uint32_t id)
{
    // Library ids carry the RLIB_LIBRARY bit, which has to come off before the number is compared
    // with the array size.
    if (id & RLIB_LIBRARY)
        return (id & ~RLIB_LIBRARY) < RLIB_LIBSTATES;
    return id < RLIB_DRVSTATES;
}

void selectTexture(std::intptr_t handle)
{
    if (handle == currentTexture)
        return;
    DTEX_settexture(reinterpret_cast<TextureRec *>(handle));
    currentTexture = handle;
}

// Goes straight to the driver but records the value in sent, so a later flush compares against
// what the driver really holds. pending and dirty stay as they were.
void sendDirect(int state, std::intptr_t value)
{
    if (sent[state] == value || value == -1)
        return;
    KARVEN_setstate(state, value);
    sent[state] = value;
}

// Library id of a game id, or 0 when the id does nothing. Ids 0..10 are
// driver states for groups (groupIds).
bool translate(int id, uint32_t *out, bool groupIds)
{
    if (groupIds && id >= 0 && id <= 10) {
        *out = static_cast<uint32_t>(id);
        return true;
    }
    // Game ids from 1000 are driver states and ids from 2000 are library states: 2003 becomes
    // RLIB_LIBRARY | 3.
    if (id >= 1000 && id < 1000 + RLIB_DRVSTATES) {
        *out = static_cast<uint32_t>(id - 1000);
        return true;
    }
    if (id >= 2000 && id <= 2022) {
        *out = RLIB_LIBRARY | static_cast<uint32_t>(id - 2000);
        return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- sets

AttribSet::AttribSet(const RavImage &img, uint32_t list)
{
    // A list or pair array that the image cannot supply adds nothing to the set.
    const AttribList *l = img.at<const AttribList>(list);
    if (!l)
        return;
    const uint32_t *pairs = img.at<const uint32_t>(l->pairs, 2 * static_cast<std::size_t>(l->count));
    if (!pairs)
        return;
    // Going through int32_t keeps the sign, so a stored 0xFFFFFFFF becomes -1, the "no value"
    // mark, also where intptr_t is 64 bits wide. set drops ids out of range and lets a later pair
    // replace an earlier one with the same id.
    for (uint32_t i = 0; i < l->count; i++)
        set(pairs[2 * i], static_cast<std::intptr_t>(static_cast<int32_t>(pairs[2 * i + 1])));
}

AttribSet::~AttribSet() { delete[] entries; }

// Entries below libCount are library states and the rest are driver states. The flag bit is not
// stored, so only the position tells library state 3 from driver state 3.
std::intptr_t *AttribSet::find(uint32_t id)
{
    if (id & RLIB_LIBRARY) {
        uint32_t n = id & ~RLIB_LIBRARY;
        for (uint32_t i = 0; i < libCount; i++)
            if (entries[i].id == n)
                return &entries[i].value;
        return nullptr;
    }
    for (uint32_t i = libCount; i < total; i++)
        if (entries[i].id == id)
            return &entries[i].value;
    return nullptr;
}

// Overwrites an existing entry in place, otherwise builds an array one longer. Growing frees the
// old array, so a slot pointer from find must not be kept across this call.
void AttribSet::set(uint32_t id, std::intptr_t value)
{
    if (!validId(id))
        return;
    if (std::intptr_t *slot = find(id)) {
        *slot = value;
        return;
    }
    auto *grown = new AttribEntry[total + 1];
    uint32_t at = total;
    // A new library entry goes to the end of the library half and a driver entry to the end of the
    // array. With libCount 2 and total 5, a library entry lands at 2 and the old entries 2 to 4
    // move to 3 to 5.
    if (id & RLIB_LIBRARY)
        at = libCount++;
    for (uint32_t i = 0, k = 0; i < total; i++, k++) {
        if (k == at)
            k++;
        grown[k] = entries[i];
    }
    grown[at].id = id & ~RLIB_LIBRARY;
    grown[at].value = value;
    delete[] entries;
    entries = grown;
    total++;
}

// After the swap each entry holds what the cache had before, so overlapping sets must be undone in
// reverse order. With a state at 1, applying A (2) and then B (3) leaves A holding 1 and B holding
// 2; undoing B and then A brings back 2 and then 1.
void RLIB_applyattribs(AttribSet *set)
{
    if (!set)
        return;
    for (uint32_t i = 0; i < set->libCount; i++) {
        AttribEntry &e = set->entries[i];
        // Depth offsets add up across nested sets instead of replacing each other. Negating the
        // entry makes the next application subtract it: 0 and 5 become 5 and -5, then 0 and 5
        // again.
        if (e.id == RLIB_DEPTHOFFSET) {
            libState[RLIB_DEPTHOFFSET] += e.value;
            e.value = -e.value;
        } else if (libState[e.id] != e.value) {
            std::intptr_t old = libState[e.id];
            libState[e.id] = e.value;
            e.value = old;
        }
    }
    for (uint32_t i = set->libCount; i < set->total; i++) {
        AttribEntry &e = set->entries[i];
        if (pending[e.id] != e.value) {
            std::intptr_t old = pending[e.id];
            pending[e.id] = e.value;
            e.value = old;
            // The mark only asks for a comparison. A change undone before the flush is marked too,
            // but matches sent again and costs no driver call.
            dirty[e.id] = 1;
        }
    }
}

void RLIB_pushattribs(AttribSet *set) { RLIB_applyattribs(set); }
void RLIB_popattribs(AttribSet *set) { RLIB_applyattribs(set); }
AttribSet *RLIB_defaultattribs() { return &rlib.defaultSet; }

void RLIB_setattrib(AttribSet *set, uint32_t id, std::intptr_t value)
{
    (set ? set : &rlib.defaultSet)->set(id, value);
}

// While a set is applied, its entries hold the values it displaced, and those are what this
// returns.
int RLIB_findattrib(const AttribSet *set, uint32_t id, std::intptr_t *value)
{
    std::intptr_t *slot = const_cast<AttribSet *>(set ? set : &rlib.defaultSet)->find(id);
    if (!slot)
        return 0;
    if (value)
        *value = *slot;
    return 1;
}

int RLIB_attribcount(const AttribSet *set) { return static_cast<int>((set ? set : &rlib.defaultSet)->total); }

// ---------------------------------------------------------------- the game's ids

void RLIB_attrib(AttribSet *set, int id, std::intptr_t value)
{
    // The count is shared by all sets and tells RLIB_attribv how many words to read, so it has to
    // be given before ids 7 to 9. The clamp keeps that loop within RLIB_MAXARRAY.
    if (id == 10) {
        if (value < 0)
            value = 0;
        if (value > RLIB_MAXARRAY)
            value = RLIB_MAXARRAY;
        rlib.arrayCount = static_cast<int>(value);
        RLIB_setattrib(set, RLIB_LIBRARY | RLIB_ARRAYCOUNT, value);
        return;
    }
    uint32_t lib;
    if (translate(id, &lib, false))
        RLIB_setattrib(set, lib, value);
}

void RLIB_attribf(AttribSet *set, int id, float value)
{
    if (id > 10)
        RLIB_attrib(set, id, RLIB_floatstate(value));
}

void RLIB_attribv(AttribSet *set, int id, const void *values)
{
    // Ids 7 to 9 copy arrayCount 32-bit words, each into a library state of its own, so the
    // caller's array may go afterwards. Above 10 the pointer itself is the value, and its target
    // must live as long as the set uses it.
    if (id >= 7 && id <= 9) {
        if (!values)
            return;
        uint32_t first = id == 7 ? RLIB_ANIMS : id == 8 ? RLIB_FRAMES : RLIB_WEIGHTS;
        for (int i = 0; i < rlib.arrayCount; i++) {
            int32_t word;
            std::memcpy(&word, static_cast<const uint8_t *>(values) + 4 * i, 4);
            RLIB_setattrib(set, RLIB_LIBRARY | (first + static_cast<uint32_t>(i)), word);
        }
    } else if (id > 10) {
        RLIB_attrib(set, id, reinterpret_cast<std::intptr_t>(values));
    }
}

int RLIB_arraycount() { return rlib.arrayCount; }

void RLIB_groupattrib(PartGroup *group, int id, std::intptr_t value)
{
    uint32_t lib;
    // For groups, id 10 is driver state 10 and not the array count.
    if (translate(id, &lib, true))
        RLIB_setgroupattrib(group, lib, value);
}

void RLIB_setgroupattrib(PartGroup *group, uint32_t id, std::intptr_t value)
{
    if (!group)
        return;
    for (ModelPart *p : group->parts)
        RLIB_getattribset(p)->set(id, value);
}

// ---------------------------------------------------------------- the cache

float RLIB_getfloat(std::intptr_t value)
{
    // Only the low 32 bits count. RLIB_floatstate sign-extends, so -1.0f (0xBF800000) is a
    // negative state value, yet comes back here unchanged.
    uint32_t bits = static_cast<uint32_t>(value);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

float RLIB_statefloat(std::intptr_t value) { return RLIB_getfloat(value); }

std::intptr_t RLIB_floatstate(float value)
{
    int32_t bits;
    std::memcpy(&bits, &value, 4);
    return static_cast<std::intptr_t>(bits);
}

// Clears what the sets asked for but keeps sent, since the driver still holds those values and the
// next flush can skip the matching ones.
void RLIB_resetstate()
{
    initSent();
    std::memset(dirty, 0, sizeof dirty);
    currentTexture = -1;
    for (std::intptr_t &p : pending)
        p = -1;
    lastClipFormat = lastClipMode = -1;
    // Only the low byte is replaced; the higher bits of the state survive.
    libState[0] = (libState[0] & ~static_cast<std::intptr_t>(0xFF)) | 1;
    libState[1] &= ~static_cast<std::intptr_t>(0xFF);
    static const std::intptr_t resetValues[12] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0};
    for (int i = 2; i <= 11; i++)
        libState[i] = resetValues[i];
    libState[RLIB_NEAR] = RLIB_floatstate(0.001f);
    libState[RLIB_FAR] = RLIB_floatstate(65535.0f);
    libState[12] = libState[13] = libState[14] = 0;
    libState[15] &= ~static_cast<std::intptr_t>(0xFF);
    for (int i = 17; i <= 21; i++)
        libState[i] = 0;
}

// The pending texture is an index into the handle table whose address sits in a library state. No
// table, no texture or an index outside the table gives handle 0.
std::intptr_t RLIB_pendinghandle()
{
    if (!libState[RLIB_HANDLES] || pending[KARVEN_STATE_TEXTURE] == -1)
        return 0;
    const auto *h = reinterpret_cast<const RlibHandles *>(libState[RLIB_HANDLES]);
    std::intptr_t n = pending[KARVEN_STATE_TEXTURE];
    return n >= 0 && n < h->count ? h->handles[n] : 0;
}

// Overwrites without a swap, so no set can bring the old value back.
void RLIB_setrawlibstate(int n, std::intptr_t value)
{
    if (n >= 0 && n < RLIB_LIBSTATES)
        libState[n] = value;
}

void RLIB_flushstate()
{
    initSent();
    selectTexture(RLIB_pendinghandle());
    if (libState[RLIB_CLIPFORMAT] != lastClipFormat) {
        CLIP_setvertexformat(static_cast<int>(libState[RLIB_CLIPFORMAT]));
        lastClipFormat = libState[RLIB_CLIPFORMAT];
    }
    if (libState[RLIB_CLIPMODE] != lastClipMode) {
        CLIP_setmode(static_cast<uint32_t>(libState[RLIB_CLIPMODE]));
        lastClipMode = libState[RLIB_CLIPMODE];
    }
    // States 0 and 1 are not sent from here, whatever their marks say.
    for (int i = 2; i < RLIB_DRVSTATES; i++) {
        if (!dirty[i])
            continue;
        dirty[i] = 0;
        // -1 is "no set gives a value": nothing to send.
        if (pending[i] != sent[i] && pending[i] != -1) {
            KARVEN_setstate(i, pending[i]);
            sent[i] = pending[i];
        }
    }
}

// Calls the driver even if the handle is already current, unlike selectTexture.
void RLIB_settexture(std::intptr_t handle)
{
    DTEX_settexture(reinterpret_cast<TextureRec *>(handle));
    currentTexture = handle;
}

// Selects states without a set. A blend of -1 leaves the driver's blend alone.
void RLIB_setdirect(std::intptr_t texture, std::intptr_t blend, std::intptr_t colourop)
{
    initSent();
    selectTexture(texture);
    sendDirect(KARVEN_STATE_BLEND, blend);
    sendDirect(KARVEN_STATE_COLOUROP, colourop & 0xFF);
}

void RLIB_setdirectcull(std::intptr_t texture, std::intptr_t blend, std::intptr_t cull)
{
    initSent();
    selectTexture(texture);
    sendDirect(KARVEN_STATE_BLEND, blend);
    sendDirect(KARVEN_STATE_CULL, cull);
}

std::intptr_t RLIB_libstate(int n) { return n >= 0 && n < RLIB_LIBSTATES ? libState[n] : 0; }
std::intptr_t RLIB_pendingstate(int n) { return n >= 0 && n < RLIB_DRVSTATES ? pending[n] : -1; }
std::intptr_t RLIB_sentstate(int n)
{
    // Without this, a query before the first flush would read zeros as sent values.
    initSent();
    return n >= 0 && n < RLIB_DRVSTATES ? sent[n] : -1;
}
std::intptr_t RLIB_currenttexture() { return currentTexture; }
