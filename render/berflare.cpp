// Lens flares: the lamps of the stadium seen through the camera. Each lamp
// in view reads its window of the depth buffer; the share in front of it
// shrinks its flare, and a lamp fully hidden draws none. A flare is a row
// of sprites along the line from the lamp through the screen centre.
#include "render/berflare.h"
#include "cmn/clip.h"
#include "cmn/math.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/rand.h"
#include "cmn/shape.h"
#include "cmn/texpage.h"
#include "pc/karven.h"
#include "render/ber.h"
#include "scene3d/rlib.h"
#include "shell/befile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int ROW_FLARE_PAGES = 38, ROW_FLARE_SHAPES = 39;

// Definitions and lamps have a capacity fixed by BER_initFlares, while the texture list grows with
// each BER_loadFlareTextures. The list holds pointers to slots that the texture pages own. Each
// frame BER_drawFlares goes through the lamps, and a lamp's def selects the definition to draw.
struct Flares {
    FlareDef *defs;
    int defMax, defCount;
    FlareLight *lights;
    int lightMax;
    TexSlot **textures;
    int textureCount, textureMax;
};
Flares fl;

void drawQuad(TexSlot *slot, const float corners[4][2], uint32_t colour)
{
    // Without a usable slot and page, the coordinates stay at the full 0 to 1 range.
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (slot && slot->page && slot->page->width > 0 && slot->page->height > 0) {
        const float pw = (float)slot->page->width, ph = (float)slot->page->height;
        u0 = (float)slot->u / pw;
        u1 = (float)(slot->u + slot->width) / pw;
        v0 = (float)slot->v / ph;
        v1 = (float)(slot->v + slot->height) / ph;
    }
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    ClipVertex q[4];
    // The corners are already in screen pixels, hence the constant depth of 0 and reciprocal w of
    // 1.
    for (int k = 0; k < 4; k++)
        q[k] = ClipVertex{corners[k][0], corners[k][1], 0.0f, 1.0f, colour, 0, uv[k][0], uv[k][1]};
    if (slot)
        TEXPAGE_selectSlot(slot);
    else
        TEXPAGE_selectSlot(nullptr); // through the texture cache
    KARVEN_setstate(KARVEN_STATE_BLEND, 2);
    CLIP_drawquad(&q[0], &q[1], &q[2], &q[3]);
}

bool listed(TexSlot *slot)
{
    for (int i = 0; i < fl.textureCount; i++)
        if (fl.textures[i] == slot)
            return true;
    return false;
}

// A random number in [0, 1) from the low 24 bits of the generator.
float unit24()
{
    // 24 bits fit a float exactly, so the largest result is 16777215/16777216 and rounding can't
    // bring it to 1.
    return (float)(RAND_get() & 0xFFFFFF) / 16777216.0f;
}

} // namespace

void BER_initFlares(int definitions, int lights)
{
    BER_freeFlares();
    if (definitions > 0)
        fl.defs = static_cast<FlareDef *>(MEM_alloc("flares", (size_t)definitions * sizeof(FlareDef), 0));
    if (lights > 0)
        fl.lights = static_cast<FlareLight *>(MEM_alloc("flarelit", (size_t)lights * sizeof(FlareLight), 0));
    // A failed allocation leaves a capacity of 0, so later calls find the table full instead of
    // reaching a null array.
    fl.defMax = fl.defs ? definitions : 0;
    fl.lightMax = fl.lights ? lights : 0;
    if (fl.defs)
        std::memset(fl.defs, 0, (size_t)fl.defMax * sizeof(FlareDef));
    // A definition of -1 with zero width and height marks a free entry, which is what
    // BER_addFlareLight looks for.
    for (int i = 0; i < fl.lightMax; i++)
        fl.lights[i] = FlareLight{{0, 0, 0}, -1, 0, 0};
    fl.defCount = 0;
    const BEFILE_entry *pages = BEFILE_getEntry(ROW_FLARE_PAGES);
    if (pages && pages->image && pages->imageSize > 0)
        TEXPAGE_parsePages(reinterpret_cast<const char *>(pages->image), pages->imageSize, 0);
    BER_loadFlareTextures(BEFILE_getData(ROW_FLARE_SHAPES));
}

// Returns 1 on success and also when there is nothing to load; 0 means no memory or no slot for a
// name. Slots listed before a failure stay listed.
int BER_loadFlareTextures(const void *shapeFile)
{
    if (!shapeFile)
        return 1;
    const int n = SHAPE_count(shapeFile);
    if (n <= 0)
        return 1;
    // The new array is filled before the old one is released, so a failed allocation leaves the
    // existing list intact.
    auto *grown = static_cast<TexSlot **>(MEM_alloc("flaretex", (size_t)(fl.textureCount + n) * sizeof(TexSlot *), 0));
    if (!grown)
        return 0;
    if (fl.textures) {
        std::memcpy(grown, fl.textures, (size_t)fl.textureCount * sizeof(TexSlot *));
        MEM_free(fl.textures);
    }
    fl.textures = grown;
    fl.textureMax = fl.textureCount + n;
    for (int i = 0; i < n; i++) {
        char name[5];
        TEXPAGE_shapeName(shapeFile, i, name);
        if (TexSlot *slot = TEXPAGE_reserveSlot("DEFAULT", name)) {
            TEXPAGE_setSlotImage(slot, 0, SHAPE_get(shapeFile, i), nullptr, 0, 0, slot->width, slot->height);
            fl.textures[fl.textureCount++] = slot;
            continue;
        }
        // A name that could not be reserved may already have a slot; that one is used with the
        // image it has.
        TexSlot *used = TEXPAGE_findSlot("DEFAULT", name);
        if (!used) {
            PRINT_print(PRINT_GRAPHICS, "BER_loadFlareTextures - no slot for %s\n", name);
            return 0;
        }
        // A slot listed twice would be picked more often when BER_parseFlare chooses textures at
        // random.
        if (!listed(used))
            fl.textures[fl.textureCount++] = used;
    }
    return 1;
}

// Reads a definition from text, or makes up a random one when text is null, and returns its number
// or -1. The text has a line with the element count, a line with s0, s1 and rotation, then one
// line per element.
int BER_parseFlare(const char *text, std::size_t size)
{
    if (!fl.defs || fl.defCount >= fl.defMax)
        return -1;
    FlareDef &d = fl.defs[fl.defCount];
    // A parse that failed halfway leaves its data here without raising defCount; the next call
    // takes the same entry, so it has to be wiped.
    std::memset(&d, 0, sizeof d);
    if (text) {
        const std::string all(text, size);
        std::size_t at = 0;
        // Yields one line at a time without its newline and accepts a last line that lacks one.
        auto line = [&](std::string &out) {
            if (at >= all.size())
                return false;
            std::size_t end = all.find('\n', at);
            if (end == std::string::npos)
                end = all.size();
            out = all.substr(at, end - at);
            at = end + 1;
            return true;
        };
        std::string l;
        int n = 0;
        // The count is checked against BER_FLARE_ELEMENTS before any element is written, as that
        // is the most a definition may hold.
        if (!line(l) || std::sscanf(l.c_str(), "%d", &n) != 1 || n < 0 || n > BER_FLARE_ELEMENTS)
            return -1;
        if (!line(l) || std::sscanf(l.c_str(), "%f %f %d", &d.s0, &d.s1, &d.rotation) != 3)
            return -1;
        for (int k = 0; k < n; k++) {
            char name[5] = {};
            double p = 0, z = 0;
            int c[4];
            if (!line(l) || std::sscanf(l.c_str(), "%4s %lf %lf ( %d %d %d %d )", name, &p, &z, &c[0], &c[1], &c[2],
                                        &c[3]) != 7)
                return -1;
            TexSlot *slot = TEXPAGE_findSlot("DEFAULT", name);
            if (!slot)
                return -1;
            FlareElement &e = d.elements[d.count++];
            e.slot = slot;
            e.position = (float)p;
            e.size = (float)z;
            // The four numbers fill the colour from the top byte down, alpha first: ( 255 128 64
            // 32 ) becomes 0xFF804020.
            e.colour = (uint32_t)(c[0] & 0xFF) << 24 | (uint32_t)(c[1] & 0xFF) << 16 | (uint32_t)(c[2] & 0xFF) << 8 |
                       (uint32_t)(c[3] & 0xFF);
        }
    } else {
        // Gives 8 to 15 elements, so the divisor b below is at least 7.
        d.count = (int)(RAND_get() & 7) + 8;
        d.s0 = d.s1 = 0.3f;
        d.rotation = 720;
        const float b = (float)(d.count - 1);
        for (int k = 0; k < d.count; k++) {
            FlareElement &e = d.elements[k];
            e.position = ((float)k + unit24()) / b;
            // The factor is 1 at the lamp, 0 at the screen centre and 1 again at the mirrored end,
            // so sprites grow away from the centre.
            e.size = (0.6f + 0.4f * unit24()) * std::fabs(1.0f - 2.0f * e.position);
            // Separate declarations fix the order of the four draws; calls combined in one
            // expression could be evaluated in any order.
            const uint32_t r1 = RAND_get(), r2 = RAND_get(), r3 = RAND_get(), r4 = RAND_get();
            // The last term alone sets the alpha byte, between 100 and 255. The others stay below
            // it, though their low bits mix into the lower channels.
            e.colour = (r1 % 38401u + 0x3200u) | (r2 % 0x9B0001u + 0x640000u) | (r3 % 191u + 60u) |
                       (r4 % 0x9B000001u + 0x64000000u);
            if (fl.textureCount > 0)
                e.slot = fl.textures[RAND_get() % (uint32_t)fl.textureCount];
        }
    }
    return fl.defCount++;
}

// Takes the first free entry and returns its index, or -1 when the table is full.
int BER_addFlareLight(int def, float x, float y, float z, int width, int height)
{
    for (int i = 0; i < fl.lightMax; i++) {
        FlareLight &l = fl.lights[i];
        // Taken entries: any definition given, even -1 (a kind whose text
        // failed), which keeps its place and draws nothing.
        if (l.width || l.height || l.def >= 0)
            continue;
        // Sizes are raised to at least 1, which keeps the entry marked as taken even with a
        // definition of -1.
        l = FlareLight{{x, y, z}, def, width > 0 ? width : 1, height > 0 ? height : 1};
        return i;
    }
    return -1;
}

// Returns the share of the window's pixels, 0 to 1, that stand in front of the lamp. When the
// buffer can't be read the answer is 0, so the flare is drawn at full size.
float BER_flareCover(float sx, float sy, float depth, int w, int h)
{
    if (w <= 0 || h <= 0)
        return 0.0f;
    float r = 0.0000625f / depth;
    if (r > 0.99998474f) {
        r = 0.99998474f;
        depth = 0.000015259f;
    }
    KARVEN_window(3);
    KarvenLock *lock = KARVEN_lockwindow();
    if (!lock) {
        KARVEN_window(2);
        return 0.0f;
    }
    // bits is how much of a pixel is depth and cell is the pixel's whole size in bits. Formats 6
    // and 10 keep 24 bits of depth in a 32-bit cell.
    int bits = 0, cell = 0;
    switch (lock->format) {
    case 1: bits = 4, cell = 4; break;
    case 2: bits = 8, cell = 8; break;
    case 3:
    case 11: bits = 15, cell = 16; break;
    case 4: bits = 16, cell = 16; break;
    case 5: bits = 24, cell = 24; break;
    case 6:
    case 10: bits = 24, cell = 32; break;
    case 7: bits = 12, cell = 16; break;
    case 8: bits = 4, cell = 8; break;
    case 9: bits = 8, cell = 16; break;
    default: break;
    }
    // Every return after a successful lock goes through here, so that the surface is unlocked and
    // window 2 selected again.
    auto done = [&](float cover) {
        KARVEN_unlockwindow(lock);
        KARVEN_window(2);
        return cover;
    };
    if (!bits || !lock->pixels)
        return done(0.0f);
    const uint32_t mask = (uint32_t)((1ull << bits) - 1);
    // The buffer holds each pixel's depth (0 near .. 1 far) in its bits:
    // what lies at most at the lamp's own depth stands in front of it.
    double reference;
    const std::intptr_t mode = KARVEN_getstate(KARVEN_STATE_DEPTHMODE);
    if (mode == 2) {
        if (KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 2))
            reference = (double)mask / depth;
        else
            reference = KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 1) ? (double)mask * depth : 0.0;
    } else if (mode == 1) {
        // With 16 bits and a depth of 0.5 this is 32767.5, cut to 32767 below.
        reference = (double)mask * depth;
    } else {
        return done(0.0f);
    }
    (void)r;
    const uint32_t ref = (uint32_t)(int64_t)reference & mask;
    // The window, cut to the locked surface.
    const int x0 = (int)sx, y0 = (int)sy;
    // The window starts at the lamp's pixel and extends right and down. At x = 630 with a width of
    // 20 on a 640 surface, 10 columns remain, and the share is taken over those alone.
    const int xa = x0 < 0 ? 0 : x0, ya = y0 < 0 ? 0 : y0;
    const int xb = x0 + w > lock->width ? lock->width : x0 + w, yb = y0 + h > lock->height ? lock->height : y0 + h;
    // 4-bit cells pack two pixels in a byte, which the byte-wise loop below can't address.
    if (xb <= xa || yb <= ya || cell == 4)
        return done(0.0f);
    const auto *base = static_cast<const uint8_t *>(lock->pixels);
    const int bytes = cell / 8;
    int count = 0;
    for (int y = ya; y < yb; y++) {
        const uint8_t *row = base + (std::ptrdiff_t)y * lock->pitch;
        for (int x = xa; x < xb; x++) {
            uint32_t v = 0;
            // Copying bytes handles 3-byte cells and needs no alignment. On a little-endian
            // machine they land in the low end of v, and the mask drops bits that aren't depth.
            std::memcpy(&v, row + (std::ptrdiff_t)x * bytes, (size_t)bytes);
            if ((v & mask) <= ref)
                count++;
        }
    }
    return done((float)count / (float)((xb - xa) * (yb - ya)));
}

void BER_drawFlare(int def, int x, int y, int cx, int cy, float cover)
{
    if (def < 0 || def >= fl.defCount)
        return;
    const FlareDef &d = fl.defs[def];
    int W = 0, H = 0;
    BER_getFlareScreen(&W, &H);
    if (W <= 0 || H <= 0)
        return;
    const int R = (int)MATH_isqrt((uint32_t)(cx * cx + cy * cy));
    if (R <= 0)
        return;
    // g is R with the lamp at the centre and falls to 0 at distance R. On a 640 x 480 screen R is
    // 400, so a lamp at (560, 240) has g = 160.
    const int g = R - (int)MATH_isqrt((uint32_t)((x - cx) * (x - cx) + (y - cy) * (y - cy)));
    const int a = (int)MATH_isqrt((uint32_t)(x * x + y * y));
    const int D = (int)MATH_isqrt((uint32_t)(W * W + H * H));
    const int cap = (int)((float)W * d.s1);
    const int k = g * (int)((float)H * d.s0);
    for (int i = 0; i < d.count; i++) {
        const FlareElement &e = d.elements[i];
        const float p = e.position;
        const int ex = (int)((1 - p) * (float)x + p * (float)(2 * cx - x));
        const int ey = (int)((1 - p) * (float)y + p * (float)(2 * cy - y));
        // Continuing that example with s0 = 0.3 and size 1: 160 * 144 / 400 gives 57 pixels. A
        // cover of 0.5 then reduces it to 28.
        int s = (int)((float)k * e.size / (float)R);
        if (s > cap)
            s = cap;
        s = (int)((float)s * (1.0f - cover));
        if (s <= 1)
            continue;
        // Corrects the height for the screen's shape: a 4:3 screen keeps t equal to s, while 1280
        // x 720 turns 40 into 30.
        const int t = (s * H * 5 * 64) / (W * 15 * 16);
        // For g = 160 and R = 400, an alpha of 255 becomes 102. The clamp below catches a negative
        // g from a lamp farther out than R.
        const int alpha = (int)(e.colour >> 24) * g / R;
        const uint32_t colour = (uint32_t)(alpha < 0 ? 0 : alpha > 255 ? 255 : alpha) << 24 | (e.colour & 0xFFFFFF);
        // The angle is in whole turns and grows with the lamp's distance from the screen origin. A
        // rotation of 720 at 0.625 of the diagonal gives 1.25, and the floor leaves a quarter
        // turn.
        float A = D > 0 ? (float)d.rotation * (float)a / 360.0f / (float)D : 0.0f;
        A -= std::floor(A);
        const float hs = (float)s / 2, ht = (float)t / 2;
        const float offs[4][2] = {{-hs, -ht}, {hs, -ht}, {hs, ht}, {-hs, ht}};
        const float sn = std::sin(A * 6.2831853f), cs = std::cos(A * 6.2831853f);
        float corners[4][2];
        for (int c = 0; c < 4; c++) {
            if (sn == 0 && cs == 1) {
                corners[c][0] = (float)ex + offs[c][0];
                corners[c][1] = (float)ey + offs[c][1];
            } else {
                corners[c][0] = (float)ex + offs[c][0] * cs - offs[c][1] * sn;
                corners[c][1] = (float)ey + offs[c][0] * sn + offs[c][1] * cs;
            }
        }
        drawQuad(e.slot, corners, colour);
    }
}

void BER_drawFlares()
{
    int W = 0, H = 0;
    BER_getFlareScreen(&W, &H);
    for (int i = 0; i < fl.lightMax; i++) {
        const FlareLight &l = fl.lights[i];
        // Skips free entries as well as lamps whose definition failed to parse.
        if (l.def < 0 || l.def >= fl.defCount)
            continue;
        float s[3];
        RLIB_projectworld(0, 1, l.position, s);
        // Written as a negated test so that a projection yielding NaN is rejected too. It also
        // guarantees a positive depth for BER_flareCover.
        if (!(s[0] >= 0 && s[0] < (float)W && s[1] >= 0 && s[1] < (float)H && s[2] > 0))
            continue;
        const float cover = BER_flareCover(s[0], s[1], s[2], l.width, l.height);
        if (cover >= 1.0f)
            continue;
        BER_drawFlare(l.def, (int)s[0], (int)s[1], W / 2, H / 2, cover);
    }
}

void BER_freeFlares()
{
    MEM_free(fl.textures);
    MEM_free(fl.defs);
    MEM_free(fl.lights);
    // Zero counts and pointers make the other functions treat the flares as empty, so
    // BER_initFlares can start over.
    std::memset(&fl, 0, sizeof fl);
}

const FlareDef *BER_getFlareDef(int def)
{
    return def >= 0 && def < fl.defCount ? &fl.defs[def] : nullptr;
}

int BER_getFlareDefCount()
{
    return fl.defCount;
}

// Free entries are returned as well, recognisable by their zero width and height; null means the
// index is beyond the table.
const FlareLight *BER_getFlareLight(int i)
{
    return i >= 0 && i < fl.lightMax ? &fl.lights[i] : nullptr;
}

int BER_getFlareTextureCount()
{
    return fl.textureCount;
}
