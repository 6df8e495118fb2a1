// What every 3D driver module shares: modes, states and the texture store.
#include "karven/kdrv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps one module-wide set of driver data: the state table, the texture entries and the bytes
// charged against a budget. KDRV_fillinfo publishes a mode list read by KDRV_readmodes and sets
// that budget, so it belongs before the first KDRV_talloc. A texture then lives through its
// handle: KDRV_talloc charges it and picks a slot, KDRV_tupdate marks it loaded and can convert
// its texels to ARGB, and KDRV_tfree returns the bytes. Nothing here takes a lock; the null driver
// holds its own mutex around its texture calls.
const uint32_t KDRV_formatcaps[KDRV_FORMATCOUNT + 1] = {0, 1, 1, 1, 1, 0, 1, 1};
const uint32_t KDRV_clutcaps[KDRV_CLUTCOUNT + 1] = {0, 0, 0, 0, 1};

std::intptr_t KDRV_states[KARVEN_STATE_COUNT];

namespace {

constexpr int MAX_SIZE = 4096;

std::vector<KdrvTexture> textures; // handle KARVEN_HANDLE_FIRST + 2 n is entry n
// Holds until KDRV_fillinfo replaces it with the module's own figure.
std::size_t budget = 32u << 20;
std::size_t spent = 0;

const int storedStates[] = {KARVEN_STORED_STATES};

int slotOf(std::intptr_t handle)
{
    // Odd values are refused before the division, which would otherwise round them down onto a
    // neighbouring texture's slot.
    if (handle < KARVEN_HANDLE_FIRST || (handle & 1))
        return -1;
    std::intptr_t n = (handle - KARVEN_HANDLE_FIRST) / 2;
    if (n >= static_cast<std::intptr_t>(textures.size()) || !textures[n].used)
        return -1;
    return static_cast<int>(n);
}

// The top bits are repeated at the bottom so that full scale stays full scale: 31 becomes 248 | 7
// = 255, and 16 becomes 128 | 4 = 132.
inline uint32_t expand5(uint32_t v) { return v << 3 | v >> 2; }
inline uint32_t expand6(uint32_t v) { return v << 2 | v >> 4; }

} // namespace

// ---------------------------------------------------------------- modes

void KDRV_readmodes(const char *variable, const char *defaults, const int *bits, std::vector<KarvenMode> &modes)
{
    // The placeholder at entry 0 makes the first accepted entry mode 1. Rejected entries take no
    // number, so later ones move up.
    modes.assign(1, KarvenMode{});
    const char *text = std::getenv(variable);
    if (!text)
        text = defaults;
    while (*text) {
        int w = 0, h = 0, b = 0, n = 3, used = 0;
        // An entry that does not parse leaves the text where it was, and the skip to the next
        // comma below drops it whole. That skip also guarantees progress through the string.
        if (std::sscanf(text, "%dx%dx%d%n", &w, &h, &b, &used) == 3) {
            text += used;
            if (*text == ':') {
                n = std::atoi(text + 1);
                while (*text && *text != ',')
                    text++;
            }
            bool known = false;
            for (const int *p = bits; *p; p++)
                known = known || *p == b;
            if (w > 0 && h > 0 && w <= 8192 && h <= 8192 && known)
                modes.push_back(KarvenMode{w, h, b, 1, n, n});
        }
        while (*text && *text != ',')
            text++;
        if (*text == ',')
            text++;
    }
}

// The record borrows the mode array, so the vector must outlive it and must not be resized without
// filling the record again.
void KDRV_fillinfo(KarvenInfo &info, const std::vector<KarvenMode> &modes, uint32_t revision, int device,
                   uint32_t defaultTextureMemory, const char *name)
{
    info = KarvenInfo{};
    info.signature = KARVEN_SIGNATURE_GENERIC | revision;
    info.flags = KARVEN_INFO_RETRYNODEPTH;
    info.device = device;
    info.separateTexture = 1;
    info.modeCount = static_cast<int32_t>(modes.size()) - 1;
    info.modes = modes.data();
    info.name = name;
    uint32_t memory = defaultTextureMemory;
    if (const char *kb = std::getenv(KARVEN_TEXTURE_KB_VARIABLE)) {
        long n = std::strtol(kb, nullptr, 10);
        // The upper limit keeps the product within 32 bits: the largest value taken, 4194303,
        // gives 4294966272 bytes.
        if (n > 0 && n < (1L << 22))
            memory = static_cast<uint32_t>(n) * 1024u;
    }
    info.textureMemory = memory;
    budget = memory;
    info.formatCount = KDRV_FORMATCOUNT;
    info.formatCaps = KDRV_formatcaps;
    info.clutCount = KDRV_CLUTCOUNT;
    info.clutCaps = KDRV_clutcaps;
}

int KDRV_copyrect(unsigned char *buffer, int width, int height, int bytesPerPixel, int x, int y, int w, int h,
                  void *pixels, int pitch, bool read)
{
    // Comparing x with width - w, rather than x + w with width, cannot overflow once w is known
    // not to be negative. An empty rectangle inside the buffer passes and copies nothing.
    if (!buffer || !pixels || x < 0 || y < 0 || w < 0 || h < 0 || x > width - w || y > height - h)
        return 0;
    int row = w * bytesPerPixel;
    if (pitch == 0)
        pitch = row;
    auto *p = static_cast<unsigned char *>(pixels);
    // The signed offset lets a negative pitch walk upwards from the caller's first row.
    for (int i = 0; i < h; i++) {
        unsigned char *line = buffer + (static_cast<std::size_t>(y + i) * width + x) * bytesPerPixel;
        if (read)
            std::memcpy(p + static_cast<std::ptrdiff_t>(i) * pitch, line, row);
        else
            std::memcpy(line, p + static_cast<std::ptrdiff_t>(i) * pitch, row);
    }
    return 1;
}

// ---------------------------------------------------------------- states

int KDRV_accepts(int state, std::intptr_t value)
{
    switch (state) {
    case KARVEN_STATE_TEXTURE:
        // Zero unbinds; any other value must name a texture that is allocated now, so a freed
        // handle is refused.
        return value == 0 || slotOf(value) >= 0;
    case KARVEN_STATE_CULL:
        return value >= KARVEN_CULL_NONE && value <= KARVEN_CULL_CCW;
    case KARVEN_STATE_DEPTHMODE:
        return value == 0 || value == 1;
    case KARVEN_STATE_FILTER:
        return value == 0 || value == 1;
    case KARVEN_STATE_BLEND:
        return value >= 0 && value <= 2;
    case KARVEN_STATE_COLOUROP:
    case KARVEN_STATE_ALPHAOP:
        return value == 0;
    case KARVEN_STATE_FOG:
        return value == 0 || value == 1;
    case KARVEN_STATE_DEPTHCOMPARE:
        return value >= KARVEN_COMPARE_NEVER && value <= KARVEN_COMPARE_ALWAYS;
    case KARVEN_STATE_INDEXWIDTH:
        return value == 2 || value == 4;
    case KARVEN_STATE_CLEARCOLOUR:
    case KARVEN_STATE_MIPBIAS:
    case KARVEN_STATE_FOGDENSITY:
    case KARVEN_STATE_FOGCOLOUR:
    case KARVEN_STATE_FULLSCREEN:
    case KARVEN_STATE_HOST:
    case KARVEN_STATE_WINDOWHANDLE:
    case KARVEN_STATE_VERSION:
    case KARVEN_STATE_NOTIFY:
    case KARVEN_STATE_MESHCOMMAND:
        return 1;
    default:
        break;
    }
    // States without a value check of their own are taken with any value, provided they are on the
    // stored list.
    for (int s : storedStates)
        if (s == state)
            return 1;
    return 0;
}

void KDRV_store(int state, std::intptr_t value)
{
    if (state >= 0 && state < KARVEN_STATE_COUNT)
        KDRV_states[state] = value;
}

// The five values saved here come from the host and survive the reset. The current mode number is
// not among them and returns to 0, as does every state not set again below.
void KDRV_resetstates()
{
    std::intptr_t keep[] = {KDRV_states[KARVEN_STATE_FULLSCREEN], KDRV_states[KARVEN_STATE_HOST],
                            KDRV_states[KARVEN_STATE_WINDOWHANDLE], KDRV_states[KARVEN_STATE_VERSION],
                            KDRV_states[KARVEN_STATE_NOTIFY]};
    std::memset(KDRV_states, 0, sizeof KDRV_states);
    KDRV_states[KARVEN_STATE_FULLSCREEN] = keep[0];
    KDRV_states[KARVEN_STATE_HOST] = keep[1];
    KDRV_states[KARVEN_STATE_WINDOWHANDLE] = keep[2];
    KDRV_states[KARVEN_STATE_VERSION] = keep[3];
    KDRV_states[KARVEN_STATE_NOTIFY] = keep[4];
    KDRV_states[KARVEN_STATE_INDEXWIDTH] = 4;
    KDRV_states[KARVEN_STATE_DEPTHCOMPARE] = KARVEN_COMPARE_LESSEQUAL;
    KDRV_states[KARVEN_STATE_CLEARCOLOUR] = static_cast<std::intptr_t>(0xFF000000u);
}

// Reads the low 32 bits of the state as an IEEE float, so 0x3F800000 gives 1.0. The copy through
// memcpy avoids breaking the aliasing rules.
float KDRV_float(int state)
{
    uint32_t bits = static_cast<uint32_t>(KDRV_states[state]);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

void KDRV_modechanged(int mode)
{
    // Stored before the callback runs, so a callback that asks for the mode already sees the new
    // one.
    KDRV_states[KARVEN_STATE_MODE] = mode;
    auto notify = reinterpret_cast<KarvenNotify>(KDRV_states[KARVEN_STATE_NOTIFY]);
    if (notify)
        notify(KARVEN_STATE_MODE, mode);
}

// ---------------------------------------------------------------- textures

int KDRV_formatbits(int format)
{
    switch (format) {
    case KARVEN_FORMAT_PAL4:
        return 4;
    case KARVEN_FORMAT_PAL8:
        return 8;
    case KARVEN_FORMAT_1555:
    case KARVEN_FORMAT_565:
    case KARVEN_FORMAT_4444:
        return 16;
    case KARVEN_FORMAT_8888:
        return 32;
    default:
        return 0;
    }
}

// Rounds up to whole bytes once per level, not per row: a 3x3 level at 4 bits is 36 bits, hence 5
// bytes, and its rows do not start on byte boundaries.
std::size_t KDRV_levelbytes(int format, int width, int height)
{
    return (static_cast<std::size_t>(width) * height * KDRV_formatbits(format) + 7) / 8;
}

// The low byte of mipword asks for further levels; the size caps them at the chain down to 1x1.
// For 256x64 that is 9 levels, since the longer side decides. The largest size allowed, 4096,
// gives 13, which fits the 16 offsets of a texture.
int KDRV_levelcount(int width, int height, int mipword)
{
    int levels = 1 + (mipword & 0xFF);
    int possible = 1;
    for (int w = width, h = height; (w > 1 || h > 1) && possible < 16; w >>= 1, h >>= 1)
        possible++;
    return levels < possible ? levels : possible;
}

std::intptr_t KDRV_talloc(int width, int height, int format, int clut, int mip)
{
    format &= 0xFF;
    clut &= 0xFF;
    // The range test on the format must come before the table lookup, which it keeps within
    // bounds.
    if (width < 1 || height < 1 || width > MAX_SIZE || height > MAX_SIZE || format > KDRV_FORMATCOUNT ||
        !KDRV_formatbits(format) || !KDRV_formatcaps[format])
        return 0;
    bool indexed = format == KARVEN_FORMAT_PAL4 || format == KARVEN_FORMAT_PAL8;
    if (indexed && clut != KDRV_CLUT_ARGB8888)
        return 0;
    KdrvTexture t{};
    t.used = true;
    t.width = width;
    t.height = height;
    t.format = format;
    // A zero here marks a texture without a palette; KDRV_tupdate relies on it to ignore a palette
    // passed for a direct-colour format.
    t.clut = indexed ? clut : 0;
    t.levels = KDRV_levelcount(width, height, mip);
    std::size_t argbCount = 0;
    // Bytes are counted in the driver format, offsets in ARGB texels. A 4x4 PAL8 texture with one
    // further level is charged 16 + 4 = 20 bytes, and its second level starts at texel 16.
    for (int i = 0; i < t.levels; i++) {
        int w = width >> i ? width >> i : 1, h = height >> i ? height >> i : 1;
        t.bytes += KDRV_levelbytes(format, w, h);
        t.offset[i] = argbCount;
        argbCount += static_cast<std::size_t>(w) * h;
    }
    // Refused before anything is changed, so a failed allocation leaves the store and the budget
    // as they were.
    if (t.bytes > budget - spent)
        return 0;
    spent += t.bytes;
    std::size_t n = 0;
    // The lowest free slot is reused, so a handle kept after its texture was freed may later name
    // a different one.
    while (n < textures.size() && textures[n].used)
        n++;
    if (n == textures.size())
        textures.emplace_back();
    textures[n] = std::move(t);
    return KARVEN_HANDLE_FIRST + 2 * static_cast<std::intptr_t>(n);
}

int KDRV_tfree(std::intptr_t handle)
{
    int n = slotOf(handle);
    if (n < 0)
        return 0;
    spent -= textures[n].bytes;
    textures[n] = KdrvTexture{};
    // Only unused entries at the end are removed. Gaps in the middle stay, because a handle
    // encodes its position and the entries behind it must not move.
    while (!textures.empty() && !textures.back().used)
        textures.pop_back();
    return 1;
}

void KDRV_treset()
{
    textures.clear();
    spent = 0;
}

// The pointer goes into the vector: allocating another texture may move the entries, and freeing
// this one clears or removes it. Keep the handle and look it up again instead.
KdrvTexture *KDRV_texture(std::intptr_t handle)
{
    int n = slotOf(handle);
    return n < 0 ? nullptr : &textures[n];
}

std::size_t KDRV_freebytes() { return budget - spent; }

void KDRV_convertrow(int format, const unsigned char *src, int n, const uint32_t *palette, uint32_t *out)
{
    for (int i = 0; i < n; i++) {
        uint32_t p;
        switch (format) {
        case KARVEN_FORMAT_PAL4:
            // A byte 0xA3 yields palette entry 3 first, then entry 10.
            p = palette[i & 1 ? src[i >> 1] >> 4 : src[i >> 1] & 0x0F];
            break;
        case KARVEN_FORMAT_PAL8:
            p = palette[src[i]];
            break;
        case KARVEN_FORMAT_1555: {
            // Words are put together from bytes, low byte first, so the source needs no alignment
            // and the host's byte order does not matter.
            uint32_t s = src[2 * i] | src[2 * i + 1] << 8;
            // The single alpha bit becomes either 0 or 255.
            p = (s & 0x8000 ? 0xFF000000u : 0) | expand5(s >> 10 & 31) << 16 | expand5(s >> 5 & 31) << 8 |
                expand5(s & 31);
            break;
        }
        case KARVEN_FORMAT_565: {
            uint32_t s = src[2 * i] | src[2 * i + 1] << 8;
            // Alpha is fixed at opaque, so 0xF800 becomes 0xFFFF0000.
            p = 0xFF000000u | expand5(s >> 11) << 16 | expand6(s >> 5 & 63) << 8 | expand5(s & 31);
            break;
        }
        case KARVEN_FORMAT_4444: {
            uint32_t s = src[2 * i] | src[2 * i + 1] << 8;
            // Multiplying by 17 repeats the nibble in both halves of the byte: 8 becomes 136 and
            // 15 becomes 255.
            p = (s >> 12) * 17 << 24 | (s >> 8 & 15) * 17 << 16 | (s >> 4 & 15) * 17 << 8 | (s & 15) * 17;
            break;
        }
        case KARVEN_FORMAT_8888:
            p = static_cast<uint32_t>(src[4 * i]) | src[4 * i + 1] << 8 | src[4 * i + 2] << 16 |
                static_cast<uint32_t>(src[4 * i + 3]) << 24;
            break;
        default:
            p = 0;
            break;
        }
        out[i] = p;
    }
}

int KDRV_tupdate(std::intptr_t handle, const void *texels, const void *palette, bool keep)
{
    KdrvTexture *t = KDRV_texture(handle);
    if (!t || !texels)
        return 0;
    // Copies all 256 words even for PAL4, so the caller's array must be that long.
    if (palette && t->clut)
        std::memcpy(t->palette, palette, sizeof t->palette);
    t->loaded = true;
    // Without keep, the texture counts as loaded but its ARGB store is left as it was; the null
    // driver works this way.
    if (!keep)
        return 1;
    std::size_t total = 0;
    for (int i = 0; i < t->levels; i++)
        total += static_cast<std::size_t>(t->width >> i ? t->width >> i : 1) * (t->height >> i ? t->height >> i : 1);
    // The store holds finished colours, so a new palette shows only after the texels are passed
    // again with it.
    t->argb.assign(total, 0);
    // Each level's texels are packed row after row (4-bit ones two to a byte,
    // the even texel in the low nibble), so a level converts as one row.
    const auto *src = static_cast<const unsigned char *>(texels);
    for (int i = 0; i < t->levels; i++) {
        int w = t->width >> i ? t->width >> i : 1, h = t->height >> i ? t->height >> i : 1;
        KDRV_convertrow(t->format, src, w * h, t->palette, &t->argb[t->offset[i]]);
        // Each level starts on a byte boundary, because the size of the one before it is rounded
        // up.
        src += KDRV_levelbytes(t->format, w, h);
    }
    return 1;
}
