// Windows: the current, display and hidden window records, memory windows,
// driver-window locks and the clip rectangle.
#include "cmn/window.h"

#include "cmn/blit.h"
#include "cmn/bytes.h"
#include "cmn/depthconv.h"
#include "cmn/mem.h"
#include "cmn/palette.h"
#include "pc/karven.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Holds the one record that software drawing goes to, and clips, blends and converts pixels for
// it. WINDOW_set copies a memory window, or a driver window it has just locked, into current;
// clipping, plotting and colour conversion then work from that copy. At most one driver lock is
// held at a time through lockRecord, so WINDOW_unlock has to run before another window is locked
// or the page is flipped. Clip changes pass through setClipFields, which keeps a float copy for
// the rasterisers. The blending code expects source colours already multiplied by their alpha.
WindowRec makeDriverRecord(int n)
{
    WindowRec r{};
    r.magic = WINDOW_MAGIC;
    r.driverWindow = static_cast<uint8_t>(n);
    r.x1 = 640;
    r.y1 = 480;
    return r;
}

// A copy, not a pointer: clip changes made here do not reach the window it came from, so setting
// that window again brings back the window's own clip.
WindowRec current{};
WindowRec display = makeDriverRecord(KARVEN_WINDOW_DISPLAY);
WindowRec hidden = makeDriverRecord(KARVEN_WINDOW_HIDDEN);
// The lock that WINDOW_unlock has to give back; null means no driver window is locked.
KarvenLock *lockRecord = nullptr;
WindowRec *dummy = nullptr;
float clipFloats[4] = {0, 0, 0, 0};

int storageBitsOf(int bits) { return bits == 15 ? 16 : bits; }

// 24-bit storage gets 1 although its pixels take three bytes, so shifting by this value cannot
// address them; 4-bit storage gets 0 like 8-bit.
int shiftOf(int storage)
{
    switch (storage) {
    case 32:
        return 2;
    case 16:
    case 24:
        return 1;
    default:
        return 0;
    }
}

// The test is on the address, so changing another record, even an equal copy of current, leaves
// the float clip alone.
void setClipFields(WindowRec &r, int x0, int y0, int x1, int y1)
{
    r.x0 = x0;
    r.y0 = y0;
    r.x1 = x1;
    r.y1 = y1;
    if (&r == &current) {
        clipFloats[0] = static_cast<float>(x0);
        clipFloats[1] = static_cast<float>(y0);
        clipFloats[2] = static_cast<float>(x1);
        clipFloats[3] = static_cast<float>(y1);
    }
}

// Leaves driverWindow, shape and pixels untouched; the callers fill those in.
void fillLayout(WindowRec &r, int width, int height, int type, int bits)
{
    r.magic = WINDOW_MAGIC;
    r.width = width;
    r.height = height;
    r.pixelType = static_cast<uint8_t>(type);
    r.bits = static_cast<uint8_t>(bits);
    r.storageBits = static_cast<uint8_t>(storageBitsOf(bits));
    r.pixelShift = static_cast<uint8_t>(shiftOf(r.storageBits));
    // Rounds up to whole bytes: 5 pixels of 4 bits are 20 bits, and (20 + 7) / 8 gives 3. Pixels
    // of 15 bits count as 16 because storageBits is used.
    r.pitch = (width * r.storageBits + 7) / 8;
    r.x0 = r.y0 = 0;
    r.x1 = width;
    r.y1 = height;
}

// Locks driver window r->driverWindow and describes it in *r.
bool lockDriverWindow(WindowRec *r)
{
    // KARVEN_lockwindow takes no window number, so the window has to be selected first.
    KARVEN_window(r->driverWindow);
    KarvenLock *lock = KARVEN_lockwindow();
    // On failure *r and lockRecord stay as they were.
    if (!lock)
        return false;
    int type = TEXTURE_shapetype(static_cast<uint32_t>(lock->format));
    int bits = WINDOW_bitsoftype(type);
    uint8_t n = r->driverWindow;
    // Also resets the clip to the full window, so a clip kept in the record does not survive a
    // lock.
    fillLayout(*r, lock->width, lock->height, type, bits);
    r->driverWindow = n;
    // The driver's rows may be longer than the pixels in them, so its pitch replaces the packed
    // one from fillLayout.
    r->pitch = lock->pitch;
    r->shape = nullptr;
    r->pixels = lock->pixels;
    lockRecord = lock;
    return true;
}

void useDummy()
{
    if (!dummy)
        dummy = WINDOW_createplain(8, 8, 0);
    // If even the small window cannot be created, the zeroed record has an empty clip and null
    // pixels, and WINDOW_plot turns down each point.
    if (dummy)
        current = *dummy;
    else
        std::memset(&current, 0, sizeof current);
}

} // namespace

int TEXTURE_shapetype(uint32_t format)
{
    switch (format & 0x7FFFFFFFu) {
    case 1:
        return 0x7A;
    case 2:
        return 0x7B;
    case 3:
    case 11:
        return 0x7E;
    case 4:
        return 0x78;
    case 5:
        return 0x7F;
    case 6:
        return 0x7D;
    case 7:
        return 0x6D;
    case 12:
        return 0x60;
    case 13:
        return 0x61;
    case 14:
        return 0x62;
    case 23:
        return 0x64;
    default:
        return 0;
    }
}

// Depth 16 means 565 here; the other 16-bit type, 0x6D, can only come from a texture format or a
// shape header.
int WINDOW_typeforbits(int bits)
{
    switch (bits) {
    case 4:
        return 0x7A;
    case 8:
        return 0x7B;
    case 15:
        return 0x7E;
    case 16:
        return 0x78;
    case 24:
        return 0x7F;
    case 32:
        return 0x7D;
    default:
        return 0;
    }
}

// Types 0x78 and 0x6D both give 16, so the colour conversions have to look at pixelType as well as
// at the bits.
int WINDOW_bitsoftype(int type)
{
    switch (type) {
    case 0x7A:
    case 0x60:
        return 4;
    case 0x7B:
    case 0x61:
    case 0x62:
    case 0x64:
        return 8;
    case 0x7E:
        return 15;
    case 0x78:
    case 0x6D:
        return 16;
    case 0x7F:
        return 24;
    case 0x7D:
        return 32;
    default:
        return 0;
    }
}

// Record, shape header and pixels share one allocation, so the single MEM_free in WINDOW_kill
// releases them together.
WindowRec *WINDOW_create(int width, int height, int bits, int flags)
{
    if (width < 0 || width > WINDOW_MAXWIDTH || height < 0 || height > WINDOW_MAXHEIGHT)
        return nullptr;
    if (bits == 0)
        bits = KARVEN_screenbits() ? KARVEN_screenbits() : 16;
    int type = WINDOW_typeforbits(bits);
    if (!type)
        return nullptr;
    WindowRec layout{};
    fillLayout(layout, width, height, type, bits);
    // For 640 x 480 at 16 bits the pitch is 1280 and the size 80 + 480 * 1280 = 614480. The sum is
    // made in 64 bits because MEM_alloc takes an int.
    long long size = WINDOW_PIXELOFFSET + static_cast<long long>(height) * layout.pitch;
    if (size > 0x7FFFFFFF)
        return nullptr;
    char tag[40];
    std::snprintf(tag, sizeof tag, "%dx%dx%d", width, height, bits);
    auto *block = static_cast<unsigned char *>(MEM_alloc(tag, static_cast<int>(size), flags));
    if (!block)
        return nullptr;
    std::memset(block, 0, static_cast<size_t>(size));
    // Type in byte 0, width in bytes 4 and 5, height in 6 and 7, low byte first: the layout
    // WINDOW_createfromshape reads back.
    unsigned char *header = block + WINDOW_SHAPEOFFSET;
    header[0] = static_cast<unsigned char>(type);
    header[4] = static_cast<unsigned char>(width);
    header[5] = static_cast<unsigned char>(width >> 8);
    header[6] = static_cast<unsigned char>(height);
    header[7] = static_cast<unsigned char>(height >> 8);
    layout.shape = header;
    layout.pixels = block + WINDOW_PIXELOFFSET;
    // The record has to fit in the 64 bytes before WINDOW_SHAPEOFFSET, or this copy would
    // overwrite the header just written.
    std::memcpy(block, &layout, sizeof layout);
    return reinterpret_cast<WindowRec *>(block);
}

WindowRec *WINDOW_createplain(int width, int height, int bits) { return WINDOW_create(width, height, bits, 0); }

// Allocates only the record. The pixels stay in the caller's shape, which must outlive the window
// and is not freed by WINDOW_kill.
WindowRec *WINDOW_createfromshape(void *shape, int flags)
{
    if (!shape)
        return nullptr;
    auto *header = static_cast<unsigned char *>(shape);
    int type = header[0];
    int width = header[4] | header[5] << 8;
    int height = header[6] | header[7] << 8;
    int bits = WINDOW_bitsoftype(type);
    if (!bits)
        return nullptr;
    auto *r = static_cast<WindowRec *>(MEM_alloc("shape window", sizeof(WindowRec), flags));
    if (!r)
        return nullptr;
    WindowRec layout{};
    fillLayout(layout, width, height, type, bits);
    layout.shape = shape;
    layout.pixels = header + 16;
    std::memcpy(r, &layout, sizeof layout);
    return r;
}

// Ignores null, records without the valid magic, and driver windows, whose records are not heap
// blocks of their own.
void WINDOW_kill(WindowRec *window)
{
    if (!window || window->magic != WINDOW_MAGIC || window->driverWindow)
        return;
    // current is a copy that would keep pointing at the freed pixels, so it is released first. The
    // shape pointer identifies the window, since the record addresses always differ.
    if (current.shape && current.shape == window->shape)
        WINDOW_release();
    if (window == dummy)
        dummy = nullptr;
    window->pixelType = 0;
    window->bits = 0;
    window->magic = WINDOW_KILLED;
    MEM_free(window);
}

// Keeps the size and clip in current and drops only the pixel pointers, since they lead into the
// driver's memory and end with the lock.
void WINDOW_unlock()
{
    if (!lockRecord)
        return;
    KARVEN_unlockwindow(lockRecord);
    current.pixels = nullptr;
    if (current.driverWindow == KARVEN_WINDOW_DISPLAY)
        display.pixels = nullptr;
    else if (current.driverWindow == KARVEN_WINDOW_HIDDEN)
        hidden.pixels = nullptr;
    lockRecord = nullptr;
    KARVEN_window(KARVEN_WINDOW_NONE);
}

int WINDOW_set(WindowRec *window)
{
    WINDOW_unlock();
    if (!window) {
        // The display's type and depth stay in current, so colours can still be converted for the
        // display while there is no target.
        uint8_t type = display.pixelType, bits = display.bits;
        std::memset(&current, 0, sizeof current);
        current.pixelType = type;
        current.bits = bits;
        clipFloats[0] = clipFloats[1] = clipFloats[2] = clipFloats[3] = 0;
        return 1;
    }
    // Locking writes the fresh layout and pixel address into *window, which is why the copy to
    // current comes after it.
    if (window->driverWindow && !lockDriverWindow(window)) {
        useDummy();
        return 0;
    }
    current = *window;
    // The fields are already equal after the copy; the call is needed to bring clipFloats into
    // step.
    setClipFields(current, current.x0, current.y0, current.x1, current.y1);
    return 1;
}

int WINDOW_display() { return WINDOW_set(&display); }
int WINDOW_hidden() { return WINDOW_set(&hidden); }
void WINDOW_release() { WINDOW_set(nullptr); }
WindowRec *WINDOW_getdisplay() { return &display; }
WindowRec *WINDOW_gethidden() { return &hidden; }
WindowRec *WINDOW_current() { return &current; }

// Limits come from the target, or from the screen when the record has no size. At width 640, x0 =
// -5 becomes 0 and x1 = 700 becomes 640, which is allowed because x1 is exclusive. Swapped edges
// are not reordered and give an empty clip.
void WINDOW_setclip(int x0, int y0, int x1, int y1)
{
    int w = current.width ? current.width : KARVEN_screenwidth();
    int h = current.height ? current.height : KARVEN_screenheight();
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    setClipFields(current, clamp(x0, w), clamp(y0, h), clamp(x1, w), clamp(y1, h));
}

void WINDOW_resetclip() { WINDOW_setclip(0, 0, current.width, current.height); }

// The array is updated in place, so a caller may keep the pointer and see later clip changes.
const float *WINDOW_clipf() { return clipFloats; }

// The hidden record and the lock itself are not saved.
void WINDOW_savestate(WindowState *state)
{
    if (!state)
        return;
    state->current = current;
    state->display = display;
}

void WINDOW_restorestate(const WindowState *state)
{
    if (!state)
        return;
    // Must come before display is overwritten, because unlocking clears the pixel pointer in that
    // record.
    WINDOW_unlock();
    display = state->display;
    WindowRec saved = state->current;
    // The driver window was current but unlocked when saved, so it is only selected again, not
    // locked.
    if (saved.driverWindow && !saved.pixels) {
        KARVEN_window(saved.driverWindow);
        current = saved;
        setClipFields(current, saved.x0, saved.y0, saved.x1, saved.y1);
        return;
    }
    const WindowRec &clip = state->current;
    // Locking a driver window resets the clip in saved to the full window, so the clip is put back
    // from the untouched state. After a failed lock the dummy keeps its own clip.
    if (WINDOW_set(&saved))
        setClipFields(current, clip.x0, clip.y0, clip.x1, clip.y1);
}

int WINDOW_flip()
{
    WINDOW_unlock();
    return KARVEN_pageflip();
}

int WINDOW_flush() { return KARVEN_flushwindow(); }

// Drops the lock without calling KARVEN_unlockwindow, since there is no driver left to take it
// back.
void WINDOW_reset()
{
    lockRecord = nullptr;
    current.pixels = nullptr;
    display.pixels = nullptr;
    hidden.pixels = nullptr;
}

// ---------------------------------------------------------------- drawing

namespace {

// Starts as the identity, so each byte maps to itself until a table is set.
uint8_t remapTable[256] = {
#define R16(n) n, n + 1, n + 2, n + 3, n + 4, n + 5, n + 6, n + 7, n + 8, n + 9, n + 10, n + 11, n + 12, n + 13, n + 14, n + 15
    R16(0), R16(16), R16(32), R16(48), R16(64), R16(80), R16(96), R16(112),
    R16(128), R16(144), R16(160), R16(176), R16(192), R16(208), R16(224), R16(240),
#undef R16
};

inline uint16_t load16(const void *p) { return bytes::getLE16(static_cast<const uint8_t *>(p)); }
inline void store16(void *p, uint32_t v) { bytes::putLE16(static_cast<uint8_t *>(p), static_cast<uint16_t>(v)); }
inline uint32_t load32(const void *p) { return bytes::getLE32(static_cast<const uint8_t *>(p)); }
inline void store32(void *p, uint32_t v) { bytes::putLE32(static_cast<uint8_t *>(p), v); }

inline uint32_t chan(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// src + dst x (255 - alpha) / 256, clamped.
inline uint32_t over(uint32_t src, uint32_t dst, uint32_t alpha)
{
    // With src 100, dst 200 and alpha 128: 200 * 127 / 256 = 99, giving 199. Even at alpha 0 the
    // target loses a little (255 becomes 254), so most callers skip such pixels beforehand.
    uint32_t v = src + dst * (255 - alpha) / 256;
    return v > 255 ? 255 : v;
}

// Blends the premultiplied source over the ARGB target, channel by channel.
uint32_t blendColour(uint32_t src, uint32_t dst)
{
    uint32_t a = src >> 24;
    // The top byte of the result is 0; a caller that needs alpha adds it.
    return over(chan(src, 16), chan(dst, 16), a) << 16 | over(chan(src, 8), chan(dst, 8), a) << 8 |
           over(chan(src, 0), chan(dst, 0), a);
}

} // namespace

void WINDOW_blendpixel565(void *pixel, uint32_t argb)
{
    if (argb < 0x10000000u)
        return;
    // The whole word is compared, so alpha 0xFC with any colour bit set already writes directly.
    if (argb > 0xFC000000u) {
        store16(pixel, (chan(argb, 16) >> 3) << 11 | (chan(argb, 8) >> 2) << 5 | chan(argb, 0) >> 3);
        return;
    }
    uint32_t p = load16(pixel);
    // Moves each field to the top of its 8-bit channel with zeros below: red 31 becomes 248, green
    // 63 becomes 252.
    uint32_t dst = ((p >> 11) & 31) << 19 | ((p >> 5) & 63) << 10 | (p & 31) << 3;
    uint32_t c = blendColour(argb, dst);
    store16(pixel, (chan(c, 16) >> 3) << 11 | (chan(c, 8) >> 2) << 5 | chan(c, 0) >> 3);
}

void WINDOW_blendpixel1555(void *pixel, uint32_t argb)
{
    if (argb < 0x10000000u)
        return;
    if (argb > 0xFC000000u) {
        // Bit 15 is the alpha bit of 1555; a written pixel is marked opaque.
        store16(pixel, 0x8000 | (chan(argb, 16) >> 3) << 10 | (chan(argb, 8) >> 3) << 5 | chan(argb, 0) >> 3);
        return;
    }
    uint32_t p = load16(pixel);
    uint32_t dst = ((p >> 10) & 31) << 19 | ((p >> 5) & 31) << 11 | (p & 31) << 3;
    uint32_t c = blendColour(argb, dst);
    store16(pixel, 0x8000 | (chan(c, 16) >> 3) << 10 | (chan(c, 8) >> 3) << 5 | chan(c, 0) >> 3);
}

void WINDOW_blend565(void *pixel, uint32_t word)
{
    uint32_t a = word >> 24;
    if (a < 16)
        return;
    uint32_t s = word & 0xFFFF;
    if (a > 0xFC) {
        store16(pixel, s);
        return;
    }
    uint32_t d = load16(pixel);
    // Works on the 5 and 6 bit fields without widening them: 10 over 20 at alpha 128 is 10 + 20 *
    // 127 / 256 = 19. The limit stops a field from spilling into its neighbour.
    auto mix = [a](uint32_t sc, uint32_t dc, uint32_t top) {
        uint32_t v = sc + dc * (255 - a) / 256;
        return v > top ? top : v;
    };
    store16(pixel, mix((s >> 11) & 31, (d >> 11) & 31, 31) << 11 | mix((s >> 5) & 63, (d >> 5) & 63, 63) << 5 |
                       mix(s & 31, d & 31, 31));
}

// WINDOW_matchcolour converts for the current window, so the results are palette indexes only
// while that window has 8 bits or fewer.
void WINDOW_blendrow8(void *dstv, const void *srcv, int n)
{
    auto *d = static_cast<uint8_t *>(dstv);
    const auto *s = static_cast<const uint8_t *>(srcv);
    const uint32_t *palette = PALETTE_system();
    for (int i = 0; i < n; i++) {
        uint32_t c = load32(s + 4 * i);
        uint32_t target = palette[d[i]];
        // Palette entries with zero alpha protect the target pixel: nothing is drawn over them.
        if (!(c >> 24) || !(target >> 24))
            continue;
        d[i] = static_cast<uint8_t>(WINDOW_matchcolour(0xFF000000u | blendColour(c, target)));
    }
}

void WINDOW_blendrow1555(void *dstv, const void *srcv, int n)
{
    auto *d = static_cast<uint8_t *>(dstv);
    const auto *s = static_cast<const uint8_t *>(srcv);
    for (int i = 0; i < n; i++)
        WINDOW_blendpixel1555(d + 2 * i, load32(s + 4 * i));
}

void WINDOW_blendrow565(void *dstv, const void *srcv, int n)
{
    auto *d = static_cast<uint8_t *>(dstv);
    const auto *s = static_cast<const uint8_t *>(srcv);
    for (int i = 0; i < n; i++)
        WINDOW_blendpixel565(d + 2 * i, load32(s + 4 * i));
}

void WINDOW_blendrow24(void *dstv, const void *srcv, int n)
{
    auto *d = static_cast<uint8_t *>(dstv);
    const auto *s = static_cast<const uint8_t *>(srcv);
    for (int i = 0; i < n; i++) {
        uint32_t c = load32(s + 4 * i);
        if (!(c >> 24))
            continue;
        uint8_t *p = d + 3 * i;
        // The bytes lie in memory as blue, green, red.
        uint32_t dst = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        uint32_t r = blendColour(c, dst);
        p[0] = static_cast<uint8_t>(r);
        p[1] = static_cast<uint8_t>(r >> 8);
        p[2] = static_cast<uint8_t>(r >> 16);
    }
}

void WINDOW_blendrow32(void *dstv, const void *srcv, int n)
{
    auto *d = static_cast<uint8_t *>(dstv);
    const auto *s = static_cast<const uint8_t *>(srcv);
    for (int i = 0; i < n; i++) {
        uint32_t c = load32(s + 4 * i), dst = load32(d + 4 * i);
        uint32_t ad = dst >> 24, as = c >> 24;
        // Nothing lies under a target pixel of alpha 0, so the source is taken whole, alpha
        // included.
        if (!ad) {
            store32(d + 4 * i, c);
            continue;
        }
        // The uncovered shares multiply: for 128 over 128, 127 * 127 >> 8 = 63, so the alpha is
        // 192.
        uint32_t alpha = 255 - (((255 - ad) * (255 - as)) >> 8);
        store32(d + 4 * i, alpha << 24 | blendColour(c, dst));
    }
}

void WINDOW_plot(int x, int y, uint32_t argb)
{
    const WindowRec &w = current;
    // Null pixels mean no target or an unlocked driver window; the test has to precede the address
    // calculation.
    if (x < w.x0 || x >= w.x1 || y < w.y0 || y >= w.y1 || !w.pixels)
        return;
    uint8_t *p = WINDOW_pixeladdr(x, y);
    // 565 targets follow the thresholds of WINDOW_blendpixel565, so alpha 1 to 15 draws nothing
    // here but does blend in the other formats.
    if (w.pixelType == 0x78) {
        WINDOW_blendpixel565(p, argb);
        return;
    }
    uint32_t as = argb >> 24;
    if (as == 0)
        return;
    if (as < 255) {
        uint32_t dst = WINDOW_pixeltoargb(WINDOW_getpixel(x, y));
        uint32_t ad = dst >> 24;
        if (ad) {
            auto mix = [as](uint32_t s, uint32_t d) {
                // Rounds, unlike over: 50 over 200 at alpha 128 is 50 + (200 * 128 + 128) / 256 =
                // 150.
                uint32_t v = s + (d * (256 - as) + 128) / 256;
                return v > 255 ? 255 : v;
            };
            uint32_t alpha = 255 - (255 - ad) * (255 - as) / 255;
            argb = alpha << 24 | mix(chan(argb, 16), chan(dst, 16)) << 16 | mix(chan(argb, 8), chan(dst, 8)) << 8 |
                   mix(chan(argb, 0), chan(dst, 0));
        }
    }
    WINDOW_putpixel(x, y, WINDOW_matchcolour(argb));
}

namespace {
// Filled by position, one row function per target depth. They all read four bytes per source
// pixel, in keeping with 0x7D, the 8888 type.
BlitOps blendOps = {WINDOW_blendrow8, WINDOW_blendrow1555, WINDOW_blendrow565, WINDOW_blendrow24, WINDOW_blendrow32,
                    nullptr, 0, 0x7D};
}

void WINDOW_drawshapeat(const ShapeHeader *shape, int x, int y)
{
    if (shape)
        movdfl(shape, x, y, &blendOps);
}

void WINDOW_drawshape(const ShapeHeader *shape, int x, int y)
{
    if (shape)
        movdfl(shape, x - shape->centreX, y - shape->centreY, &blendOps);
}

void WINDOW_drawshapepos(const ShapeHeader *shape)
{
    if (shape)
        movdfl(shape, SHAPE_posx(shape), SHAPE_posy(shape), &blendOps);
}

// Takes a pixel value of the current window, so an ARGB colour has to go through
// WINDOW_matchcolour first.
void WINDOW_clear(uint32_t value)
{
    WINDOW_fillrect(current.x0, current.y0, current.x1 - current.x0, current.y1 - current.y0, value);
}

void WINDOW_setremap(const uint8_t *table)
{
    if (table)
        std::memcpy(remapTable, table, 256);
}

void WINDOW_getremap(uint8_t *buffer)
{
    if (buffer)
        std::memcpy(buffer, remapTable, 256);
}

// Entries outside 0 to 255 are skipped while the source still advances: with first = -2 and count
// = 4, source[2] and source[3] land in entries 0 and 1.
void WINDOW_setremaprange(int count, int first, const uint8_t *source)
{
    for (int i = 0; i < count && source; i++)
        if (first + i >= 0 && first + i < 256)
            remapTable[first + i] = source[i];
}

const uint8_t *WINDOW_remap() { return remapTable; }

uint32_t WINDOW_matchcolour(uint32_t argb)
{
    int bits = current.bits;
    // Also covers a depth of 0, when no window has been described yet.
    if (bits <= 8) {
        const uint8_t *inverse = PALETTE_inverse();
        // Five bits per channel make a 15-bit index: pure red 0xFFFF0000 looks up entry 31 << 10 =
        // 31744.
        if (inverse)
            return inverse[((argb >> 19) & 31) << 10 | ((argb >> 11) & 31) << 5 | ((argb >> 3) & 31)];
        return static_cast<uint32_t>(PALETTE_nearest(nullptr, argb));
    }
    switch (bits) {
    case 15:
        return ARGB_to1555(argb);
    case 16:
        // Keeps the top four bits of each channel: 0x80FF4020 becomes 0x8F42.
        if (current.pixelType == 0x6D)
            return (argb >> 28) << 12 | ((argb >> 20) & 15) << 8 | ((argb >> 12) & 15) << 4 | ((argb >> 4) & 15);
        return ARGB_to565(argb);
    case 24:
    case 32:
        return argb;
    default:
        return 0;
    }
}

uint32_t WINDOW_pixeltoargb(uint32_t pixel)
{
    switch (current.bits) {
    case 15:
        return ((pixel & 0x8000) ? 0xFF000000u : 0) | ((pixel >> 10) & 31) << 19 | ((pixel >> 5) & 31) << 11 |
               (pixel & 31) << 3;
    case 16:
        if (current.pixelType == 0x6D)
            return ((pixel >> 12) & 15) << 28 | ((pixel >> 8) & 15) << 20 | ((pixel >> 4) & 15) << 12 |
                   (pixel & 15) << 4;
        // 565 has no alpha bit, so pixel value 0 reads as transparent and any other value as
        // opaque.
        return (pixel ? 0xFF000000u : 0) | ((pixel >> 11) & 31) << 19 | ((pixel >> 5) & 63) << 10 | (pixel & 31) << 3;
    case 24:
    case 32:
        return pixel;
    default:
        return PALETTE_system()[pixel & 0xFF];
    }
}

// ---------------------------------------------------------------- rasteriser helpers

namespace {
// The rounding of FPU_round: a module setting, not the processor's, so that
// nothing else that computes in floats on this thread sees it change.
enum { ROUND_NEAREST, ROUND_TRUNCATE };
int rounding = ROUND_NEAREST;
// A single slot, so a nested FPU_savecw overwrites the outer mode.
int savedRounding = ROUND_NEAREST;
} // namespace

int FIXED_pixelsfrom(int32_t a, int32_t b)
{
    // 3.5 (0x38000) from 1.25 (0x14000) drops the fraction of b and gives 2.5, hence 2. The
    // subtraction is unsigned because signed overflow would be undefined. Negative results round
    // down: -0.5 gives -1.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - (static_cast<uint32_t>(b) & 0xFFFF0000u)) >> 16;
}

double FPU_round(double v) { return rounding == ROUND_TRUNCATE ? std::trunc(v) : std::nearbyint(v); }

void FPU_savecw() { savedRounding = rounding; }
void FPU_restorecw() { rounding = savedRounding; }
void FPU_truncate() { rounding = ROUND_TRUNCATE; }
