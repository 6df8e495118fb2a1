// The dynamic texture manager: texture types with quotas, the pool of
// records and system copies, video memory handed out by tiers and taken
// over at selection from the least recently used texture of a type.
#include "cmn/dtex.h"

#include "cmn/abort.h"
#include "cmn/depthconv.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/shape.h"
#include "cmn/window.h"
#include "pc/karven.h"
#include "pc/sys.h"

#include <cstring>

namespace {

// openPool starts at 12 MiB and steps down by 256 KiB while the size stays above 512 KiB, so from
// the default the smallest pool it tries is 768 KiB.
constexpr int kDefaultPool = 12 << 20;
constexpr int kPoolStep = 256 << 10;
constexpr int kPoolFloor = 512 << 10;

bool enabled = false;
// True once video memory has been handed out. Until then DTEX_touch does nothing and
// DTEX_settexture draws records untextured.
bool resident = false;
// May hold a driver value cast to a pointer, so compare it with DTEX_DRIVERVALUE before following
// it.
TextureRec *current = nullptr;
int textureCount = 0;
int resets = 0;
int policy = 0;
// Called with the receiver and the giver of video memory; the giver is null when makeResident got
// fresh memory from the driver.
void (*swapCallback)(const DTEX_info_rec *, const DTEX_info_rec *) = nullptr;

// Slots are only appended and are cleared together in DTEX_reset, so the index in TextureRec::type
// holds until then.
TextureType types[DTEX_MAXTYPES];
int typeCount = 0;

int poolSize = kDefaultPool;
uint8_t *poolBlock = nullptr;
int poolHeap = -1;

// Preference lists of the requested formats (0 ends a list).
int preferences[18][9] = {
    {0},
    {1, 2, 7, 6, 3, 4, 11, 5, 0},
    {2, 7, 6, 3, 4, 11, 5, 0},
    {3, 7, 6, 11, 4, 5, 0},
    {4, 11, 3, 5, 7, 6, 0},
    {5, 4, 11, 3, 7, 6, 0},
    {6, 7, 3, 5, 4, 11, 0},
    {7, 6, 3, 4, 11, 5, 0},
    {8, 7, 6, 3, 4, 11, 5, 0},
    {9, 7, 6, 3, 4, 11, 5, 0},
    {0},
    {11, 3, 4, 5, 7, 6, 0},
    {12, 4, 11, 3, 5, 7, 6, 0},
    {13, 7, 6, 3, 4, 11, 5, 0},
    {19, 0},
    {20, 0},
    {21, 0},
    {22, 0},
};
// Each filled row starts with its own CLUT type, which therefore costs 0. Rows 0 and 7 are empty,
// so every candidate gets 20 there.
const int clutPreferences[9][8] = {
    {0},
    {1, 2, 6, 3, 5, 4, 0},
    {2, 1, 6, 3, 5, 4, 0},
    {3, 4, 2, 1, 6, 5, 0},
    {4, 5, 6, 3, 2, 1, 0},
    {5, 4, 6, 2, 1, 3, 0},
    {6, 5, 4, 1, 2, 3, 0},
    {0},
    {8, 2, 1, 6, 3, 5, 4, 0},
};

// Alpha bits and bits per texel of the formats, alpha bits of the CLUT types.
const int kAlphaBits[18] = {0, 0, 0, 1, 0, 0, 8, 4, 4, 8, 0, 0, 1, 4, 0, 0, 4, 8};
// DXT1 and DXT3 are block formats; 4 and 8 are their average bits per texel, enough for size sums.
const int kTexelBits[18] = {0, 4, 8, 16, 16, 24, 32, 16, 8, 16, 16, 16, 4, 8, 16, 24, 32, 32};
const int kClutAlpha[9] = {0, 0, 0, 0, 8, 4, 1, 0, 0};
const char *const kFormatNames[18] = {
    "TEXTURE_NA",        "TEXTURE_INDEX_4",   "TEXTURE_INDEX_8",           "TEXTURE_ARGB_1555",
    "TEXTURE_RGB_565",   "TEXTURE_RGB_888",   "TEXTURE_ARGB_8888",         "TEXTURE_ARGB_4444",
    "TEXTURE_ALPHAINTENSITY_44", "TEXTURE_ALPHAINDEX_88", "TEXTURE_YUV_8888", "TEXTURE_RGB_555",
    "TEXTURE_DXT1",      "TEXTURE_DXT3",      "TEXTURE_MPEG_555",          "TEXTURE_MPEG_888",
    "TEXTURE_MPEG_4888", "TEXTURE_MPEG_8888"};

// Format, CLUT and mip words carry flags or a stage above the low byte, so they are masked before
// they index a table or are compared.
int lowByte(int word) { return word & 0xFF; }
bool isIndexed(int f) { return f == 1 || f == 2 || f == 9; }
int formatAlpha(int f) { return f >= 0 && f < 18 ? kAlphaBits[f] : 0; }
int texelBits(int f) { return f >= 0 && f < 18 ? kTexelBits[f] : 0; }
int clutAlpha(int c) { return c >= 0 && c < 9 ? kClutAlpha[c] : 0; }

// Index of value in a 0-terminated list, used as a cost: 6 in {3, 7, 6, 11, 4, 5, 0} gives 2. The
// 20 for a missing value exceeds any index, as a row holds at most 8 entries.
int position(const int *list, int value)
{
    for (int i = 0; list[i]; i++)
        if (list[i] == value)
            return i;
    return 20;
}

// The driver's table is indexed from 1 to formatCount inclusive. A result of 0 covers a missing
// driver, table or entry, and DTEX_chooseformat skips such formats.
uint32_t formatCaps(int f)
{
    KarvenInfo *info = KARVEN_about();
    return info && info->formatCaps && f >= 1 && f <= info->formatCount ? info->formatCaps[f] : 0;
}

uint32_t clutCaps(int c)
{
    KarvenInfo *info = KARVEN_about();
    return info && info->clutCaps && c >= 1 && c <= info->clutCount ? info->clutCaps[c] : 0;
}

int typeBytes(int width, int height, int format, int mipWord)
{
    // 64-bit sums keep large sizes from overflowing before the clamp at the end. A 64x64 RGB_565
    // texture with 2 mip levels takes 8192 + 2048 + 512 = 10752 bytes.
    long long level = static_cast<long long>(width) * height * texelBits(format) / 8;
    long long total = level + (format == TEXTURE_DXT1 || format == TEXTURE_DXT3 ? 8 : 0);
    for (int n = 0; n < lowByte(mipWord); n++) {
        level /= 4;
        total += level;
    }
    return total > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(total);
}

void closePool();

// The pool's heap lives in a block of heap 0: it goes first at exit.
void closePoolAtExit() { closePool(); }

bool openPool()
{
    // Every DTEX_create comes through here, so an open pool must return at once.
    if (poolBlock)
        return true;
    for (int size = poolSize; size > kPoolFloor; size -= kPoolStep) {
        int slot = MEM_freeheapslot();
        if (slot >= MEM_HEAPS)
            return false;
        auto *block = static_cast<uint8_t *>(MEM_alloc("DTEX pool", size, 0));
        // Heap 0 could not give this much, so the next smaller size is tried; a lack of heap slots
        // ends the search, since size would not help.
        if (!block)
            continue;
        if (!MEM_initheap(slot, "DTEX", block, size, 64, 64, 0, 0, 1, 0)) {
            MEM_free(block);
            continue;
        }
        poolBlock = block;
        poolHeap = slot;
        // Each opening registers the handler again; closePool returns at once when no pool is
        // open, so repeated calls do no harm.
        SYS_atexit(closePoolAtExit); // after heap 0's own handler, so it runs first
        return true;
    }
    return false;
}

void closePool()
{
    if (!poolBlock)
        return;
    // The heap's bookkeeping must end before its block goes back to heap 0. Every record, copy and
    // palette goes with it.
    MEM_killheap(poolHeap);
    MEM_free(poolBlock);
    poolBlock = nullptr;
    poolHeap = -1;
}

int findType(int width, int height, int format, int clut, int mipWord)
{
    // The whole mipWord is compared, stage byte included, so textures that differ only in stage
    // get separate types and never share video memory.
    for (int i = 0; i < typeCount; i++) {
        const TextureType &t = types[i];
        if (t.width == width && t.height == height && t.format == format && t.clut == clut && t.mipWord == mipWord)
            return i;
    }
    if (typeCount >= DTEX_MAXTYPES) {
        PRINT_print(PRINT_GRAPHICS, "[DTEXTURE] dtexture Error too many different texture types used\n Try using more "
                                    "textures of the same width/mipmap levels/ pixel format\n");
        // Records refer to types by index and no slot is reused before a reset, so a full table
        // ends the program.
        SYS_exit(1);
    }
    TextureType &t = types[typeCount];
    std::memset(&t, 0, sizeof t);
    t.width = width;
    t.height = height;
    t.format = format;
    t.clut = clut;
    t.mipWord = mipWord;
    t.bytes = typeBytes(width, height, format, mipWord);
    return typeCount++;
}

void info(const TextureRec *r, DTEX_info_rec &out)
{
    const TextureType &t = types[r->type];
    // The name points into the record, so the result is usable only while the record lives. The
    // size comes from the type, the format is the requested word.
    out = DTEX_info_rec{t.width, t.height, r->format, r->name, const_cast<TextureRec *>(r)};
}

// Video-memory list of a type: old end first.
void unlinkVram(TextureRec *r)
{
    // An end pointer moves only if r is that end, so a record outside the list leaves the list as
    // it was.
    TextureType &t = types[r->type];
    if (r->vprev)
        r->vprev->vnext = r->vnext;
    else if (t.old == r)
        t.old = r->vnext;
    if (r->vnext)
        r->vnext->vprev = r->vprev;
    else if (t.recent == r)
        t.recent = r->vprev;
    // inVram reads these links, so they must be cleared for r to count as out of the list.
    r->vprev = r->vnext = nullptr;
}

void appendRecent(TextureRec *r)
{
    // r must not be in the list already: its old neighbours would keep pointing to it.
    TextureType &t = types[r->type];
    r->vnext = nullptr;
    r->vprev = t.recent;
    if (t.recent)
        t.recent->vnext = r;
    else
        t.old = r;
    t.recent = r;
}

void prependOld(TextureRec *r)
{
    // Puts r where DTEX_touch looks first for a victim under policy 0.
    TextureType &t = types[r->type];
    r->vprev = nullptr;
    r->vnext = t.old;
    if (t.old)
        t.old->vprev = r;
    else
        t.recent = r;
    t.old = r;
}

bool inVram(const TextureRec *r)
{
    const TextureType &t = types[r->type];
    // A lone record has no neighbours, so the test against the old end is needed to find it.
    return r->vprev || r->vnext || t.old == r;
}

bool makeResident(TextureRec *r)
{
    const TextureType &t = types[r->type];
    // A handle of 0 means the driver has no room; r is left untouched then, and DTEX_loadvram
    // stops handing out to this type.
    std::intptr_t handle = KARVEN_talloc(t.width, t.height, t.format, t.clut, t.mipWord);
    if (!handle)
        return false;
    r->handle = handle;
    if (r->copy)
        KARVEN_tupdate(handle, r->texels, (r->flags & DTEX_PALETTE) ? r->palette : nullptr);
    // Set for textures without a copy too, though nothing was uploaded for them; it keeps
    // DTEX_touch from trying again.
    r->flags |= DTEX_LOADED;
    appendRecent(r);
    if (swapCallback) {
        DTEX_info_rec in;
        info(r, in);
        swapCallback(&in, nullptr);
    }
    return true;
}

// The opening round (tier -1) and those past tier 2 allow one texture per type. The 1 past tier 2
// also makes DTEX_loadvram end when all quotas are 0.
int quotaOf(const TextureType &t, int tier) { return tier >= 0 && tier <= 2 ? t.quota[tier] : 1; }

// The caller must have taken r out of its type's lists first; the record goes last because it
// holds the other two pointers.
void freeRecord(TextureRec *r)
{
    MEM_free(r->copy);
    MEM_free(r->palette);
    MEM_free(r);
}

} // namespace

void DTEX_enable() { enabled = true; }
void DTEX_disable() { enabled = false; }
int DTEX_enabled() { return enabled ? 1 : 0; }

// Lower is better: the place in the preference list, plus 20 for each shortcoming. For ARGB_8888
// with only caps bit 0 set on the candidates, ARGB_4444 costs 1, while RGB_565 costs 4 + 20 = 24
// because it loses the alpha.
int DTEX_formatcost(int format, int clut, int f, int c)
{
    int F = lowByte(format), C = lowByte(clut);
    bool noAlpha = format & DTEX_FORMAT_NOALPHA, clutNoAlpha = clut & DTEX_CLUT_NOALPHA;
    // Three pairs cannot work: an indexed request without a CLUT type, an indexed candidate
    // without one, and a direct request put into an indexed format. The cost only ranks them last;
    // DTEX_chooseformat still takes one if nothing is cheaper.
    if ((isIndexed(F) && C == 0) || (isIndexed(F) && isIndexed(f) && c == 0) || (!isIndexed(F) && isIndexed(f)))
        return 10000;
    int cost = F >= 0 && F < 18 ? position(preferences[F], f) : 20;
    uint32_t caps = formatCaps(f);
    // Alpha counts only if the request has it and did not waive it by flag. Caps bit 2 on the
    // candidate costs as much as having no alpha.
    if (formatAlpha(F) && !noAlpha && (!formatAlpha(f) || (caps & 4)))
        cost += 20;
    if (!(caps & 1))
        cost += 20;
    if (!isIndexed(F))
        return cost;
    // An indexed request may be expanded to direct colour for 10 more, and no palette cost
    // applies: INDEX_8 to RGB_565 is 4 + 10 = 14.
    if (!isIndexed(f))
        return cost + 10;
    cost += C >= 0 && C < 9 ? position(clutPreferences[C], c) : 20;
    uint32_t ccaps = clutCaps(c);
    if (clutAlpha(C) && !clutNoAlpha && (!clutAlpha(c) || (ccaps & 4)))
        cost += 20;
    if (!(ccaps & 1))
        cost += 20;
    return cost;
}

void DTEX_chooseformat(int *format, int *clut)
{
    KarvenInfo *about = KARVEN_about();
    int F = *format, C = *clut;
    // Without a driver table both words become 0.
    if (!about || !about->formatCaps) {
        *format = 0;
        *clut = 0;
        return;
    }
    int best = -1, bestF = 0, bestC = 0;
    // Tries every format the driver offers, and indexed ones with every offered CLUT type. Only a
    // strictly lower cost replaces the best, so the lower id wins a tie. The results carry no flag
    // bits.
    for (int f = 1; f <= about->formatCount; f++) {
        if (!formatCaps(f))
            continue;
        if (isIndexed(f)) {
            for (int c = 1; c <= about->clutCount; c++) {
                if (!clutCaps(c))
                    continue;
                int cost = DTEX_formatcost(F, C, f, c);
                if (best < 0 || cost < best)
                    best = cost, bestF = f, bestC = c;
            }
        } else {
            int cost = DTEX_formatcost(F, C, f, 0);
            if (best < 0 || cost < best)
                best = cost, bestF = f, bestC = 0;
        }
    }
    *format = bestF;
    *clut = bestC;
}

// Takes record, copy and palette from the pool and files the record under the type of the chosen
// driver format. No video memory is given here: the texture waits for DTEX_loadvram or, after the
// hand-out, takes over another's in DTEX_touch.
TextureRec *DTEX_create(int width, int height, int format, int clut, int mip, const char *name)
{
    if (width <= 0 || height <= 0 || !openPool())
        return nullptr;
    const char *tag = name && *name ? name : "DTEX";
    auto *r = static_cast<TextureRec *>(MEM_alloc(tag, sizeof(TextureRec), poolHeap));
    if (!r)
        return nullptr;
    std::memset(r, 0, sizeof *r);
    // Copies at most 7 characters; the cleared record supplies the closing zero.
    if (name)
        std::strncpy(r->name, name, DTEX_NAMESIZE - 1);
    // Only the no-copy bit leaves the format word. The no-alpha bit stays, as DTEX_chooseformat
    // still has to see it.
    if (format & DTEX_FORMAT_NOCOPY) {
        r->flags |= DTEX_NOCOPY;
        format &= ~DTEX_FORMAT_NOCOPY;
    }
    r->format = format;
    r->clut = clut;
    int f = format, c = clut;
    DTEX_chooseformat(&f, &c);
    r->type = findType(width, height, f, c, mip);
    TextureType &t = types[r->type];
    if (!(r->flags & DTEX_NOCOPY)) {
        // The 16 extra bytes hold the shape header, so the texels behind it stay aligned to 16 as
        // well.
        r->copy = static_cast<uint8_t *>(MEM_allocaligned(tag, t.bytes + 16, 16, 0, poolHeap));
        if (!r->copy) {
            MEM_free(r);
            return nullptr;
        }
        std::memset(r->copy, 0, static_cast<size_t>(t.bytes) + 16);
        auto *h = reinterpret_cast<ShapeHeader *>(r->copy);
        h->type = static_cast<uint8_t>(TEXTURE_shapetype(static_cast<uint32_t>(f)));
        h->width = static_cast<int16_t>(width);
        h->height = static_cast<int16_t>(height);
        // The mip count goes into the top four bits: 3 levels give 0x30000000.
        h->position = static_cast<uint32_t>(lowByte(mip) & 15) << 28;
        r->texels = r->copy + 16;
        // Decided by the driver format, not the request: an indexed request that became direct
        // colour gets no palette.
        if (f == TEXTURE_INDEX_4 || f == TEXTURE_INDEX_8) {
            r->palette = static_cast<uint8_t *>(MEM_alloc(tag, DTEX_PALETTEBYTES, poolHeap));
            if (!r->palette) {
                freeRecord(r);
                return nullptr;
            }
            std::memset(r->palette, 0, DTEX_PALETTEBYTES);
        }
    }
    r->serial = t.count;
    r->next = t.all;
    t.all = r;
    t.count++;
    textureCount++;
    return r;
}

void DTEX_converttexels(int fromFormat, int fromClut, int toFormat, int toClut, const void *texels, void *out,
                        const void *palette, void *outPalette, int count)
{
    // Clears flag bits 8 to 11 so that ids compare equal with and without flags: 0x106 becomes 6.
    int from = fromFormat & ~0xF00, to = toFormat & ~0xF00, fc = fromClut & ~0xF00, tc = toClut & ~0xF00;
    if (!texels || !out || count <= 0)
        return;
    // Equal formats need no conversion, just the bytes: 64 texels of 4 bits are 32. A palette is
    // copied at its full 1024 bytes, and only when both pointers are given.
    if (from == to && fc == tc) {
        std::memcpy(out, texels, static_cast<size_t>(count) * texelBits(to) / 8);
        if (palette && outPalette)
            std::memcpy(outPalette, palette, DTEX_PALETTEBYTES);
        return;
    }
    // DXT formats are accepted as a source only; a target must have a conversion class.
    bool convertible = (TEXTURE_class(from) >= 0 || from == TEXTURE_DXT1 || from == TEXTURE_DXT3) &&
                       TEXTURE_class(to) >= 0 && fc <= 8 && tc <= 8;
    if (convertible &&
        TEXTURE_converttype(from, fc, to, tc, texels, out, palette, outPalette, count))
        return;
    // Alpha stays in the top nibble and the intensity nibble fills red, green and blue: 0xA5 gives
    // 0xA500 + 5 * 17 = 0xA555, stored low byte first. Other pairs that reach this point leave out
    // unwritten.
    if (from == TEXTURE_ALPHAINTENSITY_44 && to == TEXTURE_ARGB_4444) {
        const auto *in = static_cast<const uint8_t *>(texels);
        auto *o = static_cast<uint8_t *>(out);
        for (int i = 0; i < count; i++) {
            unsigned v = in[i] * 256u + (in[i] % 16u) * 17u;
            o[2 * i] = static_cast<uint8_t>(v);
            o[2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
}

void DTEX_update(TextureRec *r, const void *texels, const void *palette)
{
    if (!r || reinterpret_cast<std::intptr_t>(r) <= DTEX_DRIVERVALUE)
        return;
    const TextureType &t = types[r->type];
    int bits = texelBits(t.format);
    // Texels of all mip levels, worked back from the byte size: 10752 bytes at 16 bits are 5376
    // texels. The caller's data must hold that many in the requested format.
    int count = bits ? static_cast<int>(static_cast<long long>(t.bytes) * 8 / bits) : 0;
    if (r->copy) {
        DTEX_converttexels(r->format, r->clut, t.format, t.clut, texels, r->texels, palette, r->palette, count);
        // Only the system copy has changed. Clearing DTEX_LOADED makes the next DTEX_settexture
        // upload it, even if this texture is selected already.
        r->flags |= DTEX_CHANGED;
        r->flags &= ~DTEX_LOADED;
        if (palette && r->palette)
            r->flags |= DTEX_PALETTE;
        return;
    }
    // Without a copy the data goes straight to the driver; low bytes are compared because the
    // record keeps the flag bits of the request.
    if (lowByte(r->format) == t.format && lowByte(r->clut) == t.clut) {
        KARVEN_tupdate(r->handle, texels, palette);
        return;
    }
    // Sized for the driver format, and taken from heap 0 rather than the texture pool because it
    // lives only for this call.
    auto *temp = static_cast<uint8_t *>(MEM_alloc("DTEX convert", t.bytes + 16, 0));
    uint8_t pal[DTEX_PALETTEBYTES];
    if (!temp)
        return;
    DTEX_converttexels(r->format, r->clut, t.format, t.clut, texels, temp, palette, pal, count);
    KARVEN_tupdate(r->handle, temp, palette ? pal : nullptr);
    MEM_free(temp);
}

void DTEX_touch(TextureRec *r)
{
    if (!resident || !r)
        return;
    TextureType &t = types[r->type];
    // Moving r to the recent end on each use is what keeps the list in order of use.
    if (r->handle) {
        unlinkVram(r);
        appendRecent(r);
    } else {
        // The least recently used texture gives its memory up; textures
        // without a system copy are passed over unless all are such.
        TextureRec *victim = nullptr;
        // Policy 0 walks from the least recently used, policy 1 from the most recently used. If
        // every texture lacks a copy, the last one visited is taken, the one at the far end of the
        // walk.
        for (TextureRec *v = policy ? t.recent : t.old; v; v = policy ? v->vprev : v->vnext) {
            victim = v;
            if (!(v->flags & DTEX_NOCOPY))
                break;
        }
        // No texture of this type holds video memory; r keeps handle 0 and DTEX_settexture checks
        // for that.
        if (!victim)
            return;
        // Runs before the handle moves, so both records still show their state before the swap.
        if (swapCallback) {
            DTEX_info_rec in, out;
            info(r, in);
            info(victim, out);
            swapCallback(&in, &out);
        }
        // Both are of one type, so size, format and mip levels match and the driver texture can be
        // reused without a new allocation.
        r->handle = victim->handle;
        victim->handle = 0;
        victim->flags &= ~DTEX_LOADED;
        unlinkVram(victim);
        appendRecent(r);
        // The memory still holds the victim's texels, so the upload below has to run.
        r->flags &= ~DTEX_LOADED;
    }
    if (!(r->flags & DTEX_LOADED)) {
        KARVEN_settexture(0);
        if (r->copy)
            KARVEN_tupdate(r->handle, r->texels, (r->flags & DTEX_PALETTE) ? r->palette : nullptr);
        r->flags |= DTEX_LOADED;
    }
}

void DTEX_settexture(TextureRec *r)
{
    auto value = reinterpret_cast<std::intptr_t>(r);
    // Selecting the same texture again is skipped only while it is loaded. An update or the loss
    // of its memory clears DTEX_LOADED and sends it through DTEX_touch again.
    if (r == current && (!r || value <= DTEX_DRIVERVALUE || (r->flags & DTEX_LOADED)))
        return;
    if (value <= DTEX_DRIVERVALUE) {
        KARVEN_settexture(value);
        current = r;
        return;
    }
    if (!resident) {
        KARVEN_settexture(0);
        // Null rather than r, so that selecting r again after the hand-out is not skipped.
        current = nullptr;
        return;
    }
    DTEX_touch(r);
    if (!r->handle) {
        // Its type holds no video memory at all: draw untextured.
        KARVEN_settexture(0);
        current = nullptr;
        return;
    }
    KARVEN_settexture(r->handle);
    current = r;
}

void DTEX_free(TextureRec *r)
{
    if (!r || reinterpret_cast<std::intptr_t>(r) <= DTEX_DRIVERVALUE)
        return;
    TextureType &t = types[r->type];
    // Walking the links themselves lets the first record be unlinked like the others.
    for (TextureRec **p = &t.all; *p; p = &(*p)->next) {
        if (*p == r) {
            *p = r->next;
            break;
        }
    }
    t.count--;
    textureCount--;
    if (r->handle) {
        if (inVram(r))
            unlinkVram(r);
        // The memory returns to the driver; it is not passed to another texture of the type.
        KARVEN_tfree(r->handle);
        r->handle = 0;
    }
    // The record is about to be freed, so neither current nor the driver's selection may go on
    // referring to it.
    if (current == r) {
        current = nullptr;
        KARVEN_settexture(0);
    }
    freeRecord(r);
}

// Goes round the types, giving each one texture per pass, newest first, until its quota for the
// tier is used up. A type is finished when its list ends or the driver refuses.
int DTEX_loadvram()
{
    if (resident)
        return 0;
    TextureRec *cursor[DTEX_MAXTYPES];
    int taken[DTEX_MAXTYPES] = {};
    bool finished[DTEX_MAXTYPES] = {}, failed[DTEX_MAXTYPES] = {};
    for (int i = 0; i < typeCount; i++)
        cursor[i] = types[i].all;
    int tier = -1, left = typeCount;
    while (left > 0) {
        bool gave = false;
        for (int i = 0; i < typeCount; i++) {
            if (finished[i] || taken[i] >= quotaOf(types[i], tier))
                continue;
            TextureRec *r = cursor[i];
            if (!r || !makeResident(r)) {
                finished[i] = true;
                failed[i] = r != nullptr;
                left--;
                continue;
            }
            cursor[i] = r->next;
            taken[i]++;
            gave = true;
        }
        // A pass that gave nothing means all open types have met their quotas, so the next tier
        // starts with fresh counts. One type with 3 textures and quotas {2, 0, 0} gets 1 in tier
        // -1 and 2 in tier 0, and the result is 3, the tier in which its list is found empty.
        if (!gave && left > 0) {
            tier++;
            for (int i = 0; i < typeCount; i++)
                taken[i] = 0;
        }
    }
    // Set even if the driver refused, so that textures can be selected with what was given.
    resident = true;
    bool allFailed = typeCount > 0;
    for (int i = 0; i < typeCount; i++)
        if (!failed[i])
            allFailed = false;
    if (allFailed) {
        for (int i = 0; i < typeCount; i++) {
            // The hand-out starts at the head of the list, so a head without a handle means that
            // the type got nothing at all.
            if (types[i].all && !types[i].all->handle) {
                KARVEN_getstate(KARVEN_STATE_TEXTUREFREE);
                return -1;
            }
        }
    }
    // A hand-out that ended within the first tier (or had nothing to give)
    // succeeded: -1 is kept for the failure above.
    return tier < 0 ? 0 : tier;
}

void DTEX_unloadvram()
{
    if (!resident)
        return;
    // Drops the driver's textures all at once, so the handles below are only zeroed, not freed one
    // by one. The system copies stay for a later DTEX_loadvram.
    KARVEN_treset();
    for (int i = 0; i < typeCount; i++) {
        types[i].recent = types[i].old = nullptr;
        for (TextureRec *r = types[i].all; r; r = r->next) {
            r->handle = 0;
            r->vprev = r->vnext = nullptr;
            r->flags &= ~DTEX_LOADED;
        }
    }
    resident = false;
    current = nullptr;
}

void DTEX_checkvram()
{
    resident = true;
    // Looks only at the newest texture of each type, the first one served by the hand-out.
    for (int i = 0; i < typeCount; i++)
        if (types[i].all && !types[i].all->handle)
            ABORT_callback("Texture Manager Error - Not enough texture memory.\n");
}

void DTEX_reset()
{
    // Must come first: it walks records that live in the pool, and their lists start in types.
    // After the reset every TextureRec pointer a caller holds is dead, and the quotas are gone
    // too.
    DTEX_unloadvram();
    resets++;
    std::memset(types, 0, sizeof types);
    typeCount = 0;
    textureCount = 0;
    current = nullptr;
    closePool();
}

void DTEX_treset()
{
    if (enabled)
        DTEX_reset();
    else
        KARVEN_treset();
}

int DTEX_resetcount() { return resets; }

void DTEX_setquota(int tier, int count, int width, int height, int format, int clut, int mip)
{
    if (tier < 0 || tier > 2)
        return;
    int f = format & ~DTEX_FORMAT_NOCOPY, c = clut;
    // The same choice as in DTEX_create, so the quota lands on the type such textures will use.
    // The type is made if it does not exist yet, which lets quotas be set before any texture.
    DTEX_chooseformat(&f, &c);
    types[findType(width, height, f, c, mip)].quota[tier] = count;
}

int DTEX_setpool(int bytes)
{
    // Only the size for the next opening changes; a pool already open keeps its size.
    if (bytes == 0) {
        poolSize = kDefaultPool;
        return poolBlock ? 1 : 0;
    }
    // All textures are lost here, even if the new pool then cannot be made.
    if (poolBlock)
        DTEX_reset();
    int saved = poolSize;
    poolSize = bytes;
    int slot = MEM_freeheapslot();
    // Unlike openPool, this asks for exactly the given size and does not step down.
    auto *block = slot < MEM_HEAPS ? static_cast<uint8_t *>(MEM_alloc("DTEX pool", bytes, 0)) : nullptr;
    if (block && MEM_initheap(slot, "DTEX", block, bytes, 64, 64, 0, 0, 1, 0)) {
        poolBlock = block;
        poolHeap = slot;
        SYS_atexit(closePoolAtExit);
        return 1;
    }
    MEM_free(block);
    // The next DTEX_create then opens a pool starting from the earlier size.
    poolSize = saved;
    return 0;
}

int DTEX_getbuffer(TextureRec *r, DTEX_buffer *out)
{
    if (!r || reinterpret_cast<std::intptr_t>(r) <= DTEX_DRIVERVALUE || !r->copy || !out)
        return 0;
    // The pointers lead into the record's own memory and end with it. After writing through them,
    // call DTEX_markchanged, or the driver keeps the old texels.
    out->serial = r->serial;
    out->shape = reinterpret_cast<ShapeHeader *>(r->copy);
    out->texels = r->texels;
    out->palette = (r->flags & DTEX_PALETTE) ? r->palette : nullptr;
    out->format = types[r->type].format;
    out->requested = r->format;
    return 1;
}

void DTEX_markchanged(TextureRec *r)
{
    if (!r || reinterpret_cast<std::intptr_t>(r) <= DTEX_DRIVERVALUE)
        return;
    r->flags |= DTEX_CHANGED;
    r->flags &= ~DTEX_LOADED;
}

void DTEX_setpalette(TextureRec *r, const uint32_t *argb)
{
    if (!r || reinterpret_cast<std::intptr_t>(r) <= DTEX_DRIVERVALUE || !r->palette || !argb)
        return;
    // Stored as given, without conversion to the driver's CLUT type.
    std::memcpy(r->palette, argb, DTEX_PALETTEBYTES);
    r->flags |= DTEX_PALETTE | DTEX_CHANGED;
    r->flags &= ~DTEX_LOADED;
}

std::intptr_t DTEX_talloc(int width, int height, int format, int clut, int mip)
{
    if (!enabled)
        return KARVEN_talloc(width, height, format, clut, mip);
    // The value is a record pointer in disguise, or 0 on failure. The other calls read it by the
    // current setting, so the manager must not be switched on or off between them.
    return reinterpret_cast<std::intptr_t>(DTEX_create(width, height, format, clut, mip, "KARVEN"));
}

void DTEX_tupdate(std::intptr_t texture, const void *texels, const void *palette)
{
    if (!enabled || texture <= DTEX_DRIVERVALUE)
        KARVEN_tupdate(texture, texels, palette);
    else
        DTEX_update(reinterpret_cast<TextureRec *>(texture), texels, palette);
}

void DTEX_tselect(std::intptr_t texture)
{
    if (!enabled) {
        KARVEN_settexture(texture);
        return;
    }
    // The first selection triggers the hand-out, so textures created before it share in the video
    // memory by quota.
    if (!resident)
        DTEX_loadvram();
    DTEX_settexture(reinterpret_cast<TextureRec *>(texture));
}

void DTEX_info(int channel)
{
    PRINT_print(channel, "Dynamic Texture manager current info\n");
    PRINT_print(channel, "------------------------------------\n\n");
    long long totalRam = 0, totalVram = 0;
    for (int i = 0; i < typeCount; i++) {
        const TextureType &t = types[i];
        // A format outside the name table is shown as TEXTURE_NA.
        int format = t.format >= 0 && t.format < 18 ? t.format : 0;
        PRINT_print(channel, "Texture Slot Type %d Info \n", i);
        PRINT_print(channel, "Number textures in this list %d \n", t.count);
        PRINT_print(channel, "Width %d Height %d Format %s ClutType %d Bytes %d Mips %d Stage %d\n", t.width, t.height,
                    kFormatNames[format], t.clut, t.bytes, lowByte(t.mipWord), (t.mipWord >> 16) & 0xFF);
        PRINT_print(channel, "-------------------------------------------------------\n");
        int inVramCount = 0;
        for (TextureRec *r = t.all; r; r = r->next) {
            PRINT_print(channel, "Texture number %4d name %s currently ", r->serial, r->name);
            if (r->handle) {
                inVramCount++;
                PRINT_print(channel, "In VRAM\n");
            } else {
                PRINT_print(channel, "Not In VRAM\n");
            }
        }
        PRINT_print(channel, "Total VRAM Slots of this type %d\n", inVramCount);
        PRINT_print(channel, "Total RAM for this type %d currently loaded in video mem %d\n", t.count * t.bytes,
                    inVramCount * t.bytes);
        PRINT_print(channel, "-------------------------------------------------------\n\n");
        totalRam += static_cast<long long>(t.count) * t.bytes;
        totalVram += static_cast<long long>(inVramCount) * t.bytes;
    }
    PRINT_print(channel, "Total RAM overall %d currently loaded in video mem %d\n", static_cast<int>(totalRam),
                static_cast<int>(totalVram));
}

void DTEX_foreach(void (*function)(const DTEX_info_rec *, void *), void *user)
{
    if (!function)
        return;
    DTEX_info_rec rec;
    for (int i = 0; i < typeCount; i++) {
        for (TextureRec *r = types[i].all; r; r = r->next) {
            // Textures outside video memory come first, newest first; the second loop adds the
            // rest from the old end, so each is reported once. The function must not free the
            // texture it gets, as its link is read afterwards, and must copy the shared record to
            // keep it.
            if (!inVram(r)) {
                info(r, rec);
                function(&rec, user);
            }
        }
        for (TextureRec *r = types[i].old; r; r = r->vnext) {
            info(r, rec);
            function(&rec, user);
        }
    }
}

// Any value but 1 selects least recently used.
void DTEX_setpolicy(int p) { policy = p == 1 ? 1 : 0; }

void DTEX_setswapcallback(void (*callback)(const DTEX_info_rec *, const DTEX_info_rec *)) { swapCallback = callback; }

void DTEX_demote(TextureRec *r)
{
    if (!r || reinterpret_cast<std::intptr_t>(r) <= DTEX_DRIVERVALUE || !inVram(r))
        return;
    // Under policy 0 the texture becomes the first candidate to give up its memory; under policy 1
    // it becomes the last.
    unlinkVram(r);
    prependOld(r);
}

void DTEX_setkeep(TextureRec *r, int keep)
{
    if (!r || reinterpret_cast<std::intptr_t>(r) <= DTEX_DRIVERVALUE)
        return;
    // An existing copy stays and is still used for uploads. The flag only makes DTEX_touch pass
    // the texture over when it looks for a victim.
    if (keep)
        r->flags |= DTEX_NOCOPY;
    else
        r->flags &= ~DTEX_NOCOPY;
}

TextureRec *DTEX_current() { return current; }

// Replaces the first entry of the list. With flag 0 in the default list, RGB_565 costs 0 + 10,
// while INDEX_8 is no longer listed and starts at 20.
void DTEX_preferindexed(int flag) { preferences[TEXTURE_INDEX_8][0] = flag ? TEXTURE_INDEX_8 : TEXTURE_RGB_565; }

void DTEX_setpreference(int format, const int *list)
{
    if (format < 0 || format >= 18 || !list)
        return;
    int n = 0;
    // A row has 9 places, so at most 8 entries are taken and the last place is left for the
    // closing 0. Types already made keep their format.
    for (; n < 8 && list[n]; n++)
        preferences[format][n] = list[n];
    preferences[format][n] = 0;
}

int DTEX_typecount() { return typeCount; }
const TextureType *DTEX_type(int index) { return index >= 0 && index < typeCount ? &types[index] : nullptr; }
int DTEX_resident() { return resident ? 1 : 0; }
