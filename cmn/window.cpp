// Windows: the current, display and hidden window records, memory windows,
// driver-window locks and the clip rectangle.
#include "cmn/window.h"

#include "cmn/mem.h"
#include "pc/karven.h"

#include <cstdio>
#include <cstring>

namespace {

WindowRec makeDriverRecord(int n)
{
    WindowRec r{};
    r.magic = WINDOW_MAGIC;
    r.driverWindow = static_cast<uint8_t>(n);
    r.x1 = 640;
    r.y1 = 480;
    return r;
}

WindowRec current{};
WindowRec display = makeDriverRecord(KARVEN_WINDOW_DISPLAY);
WindowRec hidden = makeDriverRecord(KARVEN_WINDOW_HIDDEN);
KarvenLock *lockRecord = nullptr;
WindowRec *dummy = nullptr;
float clipFloats[4] = {0, 0, 0, 0};

int storageBitsOf(int bits) { return bits == 15 ? 16 : bits; }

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

void fillLayout(WindowRec &r, int width, int height, int type, int bits)
{
    r.magic = WINDOW_MAGIC;
    r.width = width;
    r.height = height;
    r.pixelType = static_cast<uint8_t>(type);
    r.bits = static_cast<uint8_t>(bits);
    r.storageBits = static_cast<uint8_t>(storageBitsOf(bits));
    r.pixelShift = static_cast<uint8_t>(shiftOf(r.storageBits));
    r.pitch = (width * r.storageBits + 7) / 8;
    r.x0 = r.y0 = 0;
    r.x1 = width;
    r.y1 = height;
}

// Locks driver window r->driverWindow and describes it in *r.
bool lockDriverWindow(WindowRec *r)
{
    KARVEN_window(r->driverWindow);
    KarvenLock *lock = KARVEN_lockwindow();
    if (!lock)
        return false;
    int type = TEXTURE_shapetype(static_cast<uint32_t>(lock->format));
    int bits = WINDOW_bitsoftype(type);
    uint8_t n = r->driverWindow;
    fillLayout(*r, lock->width, lock->height, type, bits);
    r->driverWindow = n;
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
    long long size = WINDOW_PIXELOFFSET + static_cast<long long>(height) * layout.pitch;
    if (size > 0x7FFFFFFF)
        return nullptr;
    char tag[40];
    std::snprintf(tag, sizeof tag, "%dx%dx%d", width, height, bits);
    auto *block = static_cast<unsigned char *>(MEM_alloc(tag, static_cast<int>(size), flags));
    if (!block)
        return nullptr;
    std::memset(block, 0, static_cast<size_t>(size));
    unsigned char *header = block + WINDOW_SHAPEOFFSET;
    header[0] = static_cast<unsigned char>(type);
    header[4] = static_cast<unsigned char>(width);
    header[5] = static_cast<unsigned char>(width >> 8);
    header[6] = static_cast<unsigned char>(height);
    header[7] = static_cast<unsigned char>(height >> 8);
    layout.shape = header;
    layout.pixels = block + WINDOW_PIXELOFFSET;
    std::memcpy(block, &layout, sizeof layout);
    return reinterpret_cast<WindowRec *>(block);
}

WindowRec *WINDOW_createplain(int width, int height, int bits) { return WINDOW_create(width, height, bits, 0); }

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

void WINDOW_kill(WindowRec *window)
{
    if (!window || window->magic != WINDOW_MAGIC || window->driverWindow)
        return;
    if (current.shape && current.shape == window->shape)
        WINDOW_release();
    if (window == dummy)
        dummy = nullptr;
    window->pixelType = 0;
    window->bits = 0;
    window->magic = WINDOW_KILLED;
    MEM_free(window);
}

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
        uint8_t type = display.pixelType, bits = display.bits;
        std::memset(&current, 0, sizeof current);
        current.pixelType = type;
        current.bits = bits;
        clipFloats[0] = clipFloats[1] = clipFloats[2] = clipFloats[3] = 0;
        return 1;
    }
    if (window->driverWindow && !lockDriverWindow(window)) {
        useDummy();
        return 0;
    }
    current = *window;
    setClipFields(current, current.x0, current.y0, current.x1, current.y1);
    return 1;
}

int WINDOW_display() { return WINDOW_set(&display); }
int WINDOW_hidden() { return WINDOW_set(&hidden); }
void WINDOW_release() { WINDOW_set(nullptr); }
WindowRec *WINDOW_getdisplay() { return &display; }
WindowRec *WINDOW_gethidden() { return &hidden; }
WindowRec *WINDOW_current() { return &current; }

void WINDOW_setclip(int x0, int y0, int x1, int y1)
{
    int w = current.width ? current.width : KARVEN_screenwidth();
    int h = current.height ? current.height : KARVEN_screenheight();
    auto clamp = [](int v, int hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    setClipFields(current, clamp(x0, w), clamp(y0, h), clamp(x1, w), clamp(y1, h));
}

void WINDOW_resetclip() { WINDOW_setclip(0, 0, current.width, current.height); }

const float *WINDOW_clipf() { return clipFloats; }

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
    WINDOW_unlock();
    display = state->display;
    WindowRec saved = state->current;
    if (saved.driverWindow && !saved.pixels) {
        KARVEN_window(saved.driverWindow);
        current = saved;
        setClipFields(current, saved.x0, saved.y0, saved.x1, saved.y1);
        return;
    }
    const WindowRec &clip = state->current;
    if (WINDOW_set(&saved))
        setClipFields(current, clip.x0, clip.y0, clip.x1, clip.y1);
}

int WINDOW_flip()
{
    WINDOW_unlock();
    return KARVEN_pageflip();
}

int WINDOW_flush() { return KARVEN_flushwindow(); }

void WINDOW_reset()
{
    lockRecord = nullptr;
    current.pixels = nullptr;
    display.pixels = nullptr;
    hidden.pixels = nullptr;
}
