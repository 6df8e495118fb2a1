// The null 3D driver: takes every state, draws nothing, and keeps a
// framebuffer in memory so that locks and software drawing work. Every call
// is recorded, draws with every vertex (x, y, z, rhw, colour, specular, u, v)
// and meshes with their vertex numbers read at the width of state 70; tests
// read the record through KARVEN_nullrecord. Textures follow the rules of
// every driver (even handles above 16, the texture-memory budget).
//
// The mode list comes from the environment variable "KARVEN_NULL_MODES":
// entries "WIDTHxHEIGHTxBITS" separated by commas (a trailing ":N" gives the
// buffer count, 3 by default). Without it the driver offers 640x480,
// 800x600 and 1024x768 at 16 and 32 bits.
//
// Built twice more for the binding's tests: with KARVEN_NULL_RECT5 it exports
// only the five-argument rectangle forms; with KARVEN_NULL_NOTRI it lacks
// KARVEN_drawtri.
#include "cmn/clip.h"
#include "karven/kdrv.h"
#include "pc/karvendrv.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t RECORD_LIMIT = 20000;

std::recursive_mutex mutex;
void writeTrace();

// The first calls since the module was loaded, for the trace file when the
// record has dropped its oldest lines (a long game draws many frames).
constexpr size_t TRACE_HEAD = 40000;
std::vector<std::string> traceHead;
size_t dropped = 0;
// (Declared before the record, whose destructor writes them out.)

// The call record. Its owner writes the trace as it goes, when the module is
// unloaded (or the program ends), before the lines themselves are freed.
struct CallRecord {
    std::deque<std::string> lines;
    ~CallRecord() { writeTrace(); }
};
CallRecord callRecord;
std::deque<std::string> &record = callRecord.lines;
std::string recordText;

std::vector<KarvenMode> modes;
KarvenInfo info;
const int modeBits[] = {8, 15, 16, 24, 32, 0};

std::intptr_t *const states = KDRV_states;
std::intptr_t deviceReady = 1;
bool started = false;

struct Buffer {
    std::vector<unsigned char> pixels;
};
Buffer buffers[4]; // 0 unused, 1 display, 2 hidden, 3 extra
int width = 0, height = 0, bits = 0, bytesPerPixel = 0;
int target = 0;
KarvenLock lockRecord;
bool locked = false;
int clipRect[4] = {0, 0, 0, 0};

void noteline(std::string line)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    if (traceHead.size() < TRACE_HEAD)
        traceHead.push_back(line);
    record.emplace_back(std::move(line));
    if (record.size() > RECORD_LIMIT) {
        record.pop_front();
        dropped++;
    }
}

void note(const char *format, ...) __attribute__((format(printf, 1, 2)));
void note(const char *format, ...)
{
    char line[160];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    noteline(line);
}

// " V x,y,z,rhw,COLOUR,SPECULAR,u,v" for one vertex.
void addVertex(std::string &line, const ClipVertex *v)
{
    char text[160];
    if (!v) {
        line += " V null";
        return;
    }
    std::snprintf(text, sizeof text, " V %.9g,%.9g,%.9g,%.9g,%08X,%08X,%.9g,%.9g", v->x, v->y, v->z, v->rhw,
                  v->colour, v->specular, v->u, v->v);
    line += text;
}

// A single draw: "name() V ... V ...".
void noteDraw(const char *name, std::initializer_list<const ClipVertex *> vertices)
{
    std::string line = std::string(name) + "()";
    for (const ClipVertex *v : vertices)
        addVertex(line, v);
    noteline(std::move(line));
}

// A mesh: "name(count) I n,n,... V ... V ..." with the vertex numbers read at
// the given width and every vertex up to the highest number.
void noteMesh(const char *name, int count, int numbers, const ClipVertex *vertices, const void *list, int width)
{
    std::string line = std::string(name) + "(" + std::to_string(count) + ")";
    if (count <= 0 || numbers <= 0 || !vertices || !list) {
        noteline(std::move(line));
        return;
    }
    line += " I ";
    unsigned highest = 0;
    for (int i = 0; i < numbers; i++) {
        unsigned n;
        if (width == 2) {
            uint16_t w;
            std::memcpy(&w, static_cast<const char *>(list) + 2 * i, 2);
            n = w;
        } else {
            uint32_t w;
            std::memcpy(&w, static_cast<const char *>(list) + 4 * i, 4);
            n = w;
        }
        if (i)
            line += ',';
        line += std::to_string(n);
        highest = n > highest ? n : highest;
    }
    for (unsigned n = 0; n <= highest && n < 65536; n++)
        addVertex(line, vertices + n);
    noteline(std::move(line));
}

int indexWidth() { return states[KARVEN_STATE_INDEXWIDTH] == 2 ? 2 : 4; }

void readModes()
{
    KDRV_readmodes("KARVEN_NULL_MODES", KDRV_DEFAULT_MODES, modeBits, modes);
    KDRV_fillinfo(info, modes, 0, KARVEN_DEVICE_NULL, 64u << 20, "null");
}

int formatOf(int b)
{
    switch (b) {
    case 8:
        return KARVEN_FORMAT_PAL8;
    case 15:
        return KARVEN_FORMAT_1555;
    case 16:
        return KARVEN_FORMAT_565;
    case 24:
        return KARVEN_FORMAT_888;
    default:
        return KARVEN_FORMAT_8888;
    }
}

// The pixels of the current target, or null.
unsigned char *targetPixels()
{
    if (target < 1 || target > 3 || buffers[target].pixels.empty())
        return nullptr;
    return buffers[target].pixels.data();
}

int copyRect(int x, int y, int w, int h, void *pixels, int pitch, bool read)
{
    return KDRV_copyrect(targetPixels(), width, height, bytesPerPixel, x, y, w, h, pixels, pitch, read);
}

// With "KARVEN_NULL_TRACE" naming a file, the record is written there when
// the driver is unloaded (or the program ends).
void writeTrace()
{
    const char *path = std::getenv("KARVEN_NULL_TRACE");
    if (!path || !*path)
        return;
    std::FILE *f = std::fopen(path, "w");
    if (!f)
        return;
    std::lock_guard<std::recursive_mutex> guard(mutex);
    if (dropped) {
        for (const std::string &line : traceHead)
            std::fprintf(f, "%s\n", line.c_str());
        std::fprintf(f, "... %zu calls left out\n", dropped);
    }
    for (const std::string &line : record)
        std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
}

} // namespace

// ---------------------------------------------------------------- extra

// The recorded calls, one a line; with clear non-zero the record is emptied
// after it was read. The text stays valid until the next call.
EXPORT const char *KARVEN_nullrecord(int clear)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    recordText.clear();
    for (const std::string &line : record) {
        recordText += line;
        recordText += '\n';
    }
    if (clear)
        record.clear();
    return recordText.c_str();
}

// Scripting for tests: re-reads the mode list and sets what state 35 (the
// device can be used) answers; a non-zero signature, device or shared-memory
// flag replaces the information record's own.
EXPORT void KARVEN_nullconfigure(int ready, uint32_t signature, int device, int sharedTextureMemory)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    readModes();
    deviceReady = ready;
    if (signature)
        info.signature = signature;
    if (device)
        info.device = device;
    if (sharedTextureMemory)
        info.separateTexture = 0;
}

// ---------------------------------------------------------------- entries

EXPORT KarvenInfo *KARVEN_about()
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    if (modes.empty())
        readModes();
    return &info;
}

EXPORT int KARVEN_init()
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    if (modes.empty())
        readModes();
    note("init(%d)", static_cast<int>(states[KARVEN_STATE_FULLSCREEN]));
    started = states[KARVEN_STATE_HOST] != 0;
    return started ? 1 : 0;
}

EXPORT int KARVEN_setvideomode(int mode, int count, int depthkind)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("setvideomode(%d,%d,%d)", mode, count, depthkind);
    if (modes.empty())
        readModes();
    if (!started || mode < 1 || mode >= static_cast<int>(modes.size()))
        return 0;
    const KarvenMode &m = modes[mode];
    width = m.width;
    height = m.height;
    bits = m.bits;
    bytesPerPixel = bits == 15 ? 2 : bits / 8;
    size_t bytes = static_cast<size_t>(width) * height * bytesPerPixel;
    for (int i = 1; i <= 3; i++)
        buffers[i].pixels.assign(i == 3 ? 0 : bytes, 0);
    clipRect[0] = clipRect[1] = 0;
    clipRect[2] = width;
    clipRect[3] = height;
    KDRV_modechanged(mode);
    return 1;
}

EXPORT int KARVEN_restore()
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("restore()");
    started = false;
    for (Buffer &b : buffers)
        std::vector<unsigned char>().swap(b.pixels);
    width = height = bits = bytesPerPixel = 0;
    target = 0;
    locked = false;
    return 1;
}

EXPORT int KARVEN_window(int n)
{
    note("window(%d)", n);
    if (n < 0 || n > 3)
        return 0;
    target = n;
    return 1;
}

EXPORT KarvenLock *KARVEN_lockwindow()
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("lockwindow()");
    unsigned char *fb = targetPixels();
    if (!fb || locked)
        return nullptr;
    lockRecord = KarvenLock{fb, width * bytesPerPixel, formatOf(bits), width, height};
    locked = true;
    return &lockRecord;
}

EXPORT int KARVEN_unlockwindow(KarvenLock *lock)
{
    note("unlockwindow()");
    if (!locked || lock != &lockRecord)
        return 0;
    locked = false;
    return 1;
}

EXPORT int KARVEN_clearwindow()
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("clearwindow()");
    unsigned char *fb = targetPixels();
    if (!fb)
        return 0;
    uint32_t argb = static_cast<uint32_t>(states[KARVEN_STATE_CLEARCOLOUR]);
    uint32_t r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
    uint32_t pixel = bits == 16   ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
                     : bits == 15 ? 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3
                     : bits == 8  ? 0
                                  : argb;
    size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; i++)
        std::memcpy(fb + i * bytesPerPixel, &pixel, bytesPerPixel);
    return 1;
}

EXPORT int KARVEN_flushwindow()
{
    note("flushwindow()");
    return 1;
}

EXPORT int KARVEN_pageflip()
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("pageflip()");
    if (!started)
        return 0;
    buffers[1].pixels.swap(buffers[2].pixels);
    return 1;
}

EXPORT int KARVEN_sync(int n)
{
    note("sync(%d)", n);
    return 1;
}

EXPORT int KARVEN_clip(int x0, int y0, int x1, int y1)
{
    note("clip(%d,%d,%d,%d)", x0, y0, x1, y1);
    clipRect[0] = x0;
    clipRect[1] = y0;
    clipRect[2] = x1;
    clipRect[3] = y1;
    return 1;
}

#ifdef KARVEN_NULL_RECT5
EXPORT int KARVEN_readrect5(int x, int y, int w, int h, void *pixels)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("readrect5(%d,%d,%d,%d)", x, y, w, h);
    return copyRect(x, y, w, h, pixels, 0, true);
}

EXPORT int KARVEN_writerect5(int x, int y, int w, int h, void *pixels)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("writerect5(%d,%d,%d,%d)", x, y, w, h);
    return copyRect(x, y, w, h, pixels, 0, false);
}
#else
EXPORT int KARVEN_readrect(int x, int y, int w, int h, void *pixels, int pitch)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("readrect(%d,%d,%d,%d,%d)", x, y, w, h, pitch);
    return copyRect(x, y, w, h, pixels, pitch, true);
}

EXPORT int KARVEN_writerect(int x, int y, int w, int h, void *pixels, int pitch)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("writerect(%d,%d,%d,%d,%d)", x, y, w, h, pitch);
    return copyRect(x, y, w, h, pixels, pitch, false);
}
#endif

EXPORT int KARVEN_setstate(int state, std::intptr_t value)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    // Pointers are recorded as "ptr" so that records compare across runs.
    bool pointer = state == KARVEN_STATE_HOST || state == KARVEN_STATE_WINDOWHANDLE || state == KARVEN_STATE_NOTIFY ||
                   state == KARVEN_STATE_MESHCOMMAND;
    if (pointer)
        note("setstate(%d,%s)", state, value ? "ptr" : "0");
    else
        note("setstate(%d,%lld)", state, static_cast<long long>(value));
    KDRV_store(state, value);
    if (state == KARVEN_STATE_MESHCOMMAND && value) {
        const auto *m = reinterpret_cast<const KarvenMeshCommand *>(value);
        if (m->kind == KARVEN_MESHCOMMAND_KIND && m->size == KARVEN_MESHCOMMAND_SIZE)
            noteMesh("meshcommand", m->indexCount / 3, m->indexCount, m->vertices, m->indices, 2);
    }
    return 1;
}

EXPORT std::intptr_t KARVEN_getstate(int state)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("getstate(%d)", state);
    if (state == KARVEN_STATE_DEVICEREADY)
        return deviceReady;
    if (state == KARVEN_STATE_TEXTUREFREE)
        return static_cast<std::intptr_t>(KDRV_freebytes());
    return state >= 0 && state < KARVEN_STATE_COUNT ? states[state] : 0;
}

EXPORT std::intptr_t KARVEN_talloc(int w, int h, int format, int clut, int mip)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    if (modes.empty())
        readModes();
    std::intptr_t handle = KDRV_talloc(w, h, format, clut, mip);
    note("talloc(%d,%d,%d,%d,%d)=%lld", w, h, format, clut, mip, static_cast<long long>(handle));
    return handle;
}

EXPORT int KARVEN_tupdate(std::intptr_t handle, const void *texels, const void *palette)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("tupdate(%lld)", static_cast<long long>(handle));
    return KDRV_tupdate(handle, texels, palette, false);
}

EXPORT int KARVEN_tupdaterect(std::intptr_t handle, int x, int y, int w, int h, const void *)
{
    note("tupdaterect(%lld,%d,%d,%d,%d)", static_cast<long long>(handle), x, y, w, h);
    return 1;
}

EXPORT int KARVEN_settexture(std::intptr_t handle)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("settexture(%lld)", static_cast<long long>(handle));
    states[KARVEN_STATE_TEXTURE] = handle;
    return 1;
}

EXPORT int KARVEN_treset()
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("treset()");
    KDRV_treset();
    return 1;
}

EXPORT int KARVEN_tfree(std::intptr_t handle)
{
    std::lock_guard<std::recursive_mutex> guard(mutex);
    note("tfree(%lld)", static_cast<long long>(handle));
    return KDRV_tfree(handle);
}

EXPORT int KARVEN_is()
{
    note("is()");
    return 1;
}

EXPORT int KARVEN_selectdisplay(int n)
{
    note("selectdisplay(%d)", n);
    return 1;
}

EXPORT int KARVEN_drawpoint(const ClipVertex *a)
{
    noteDraw("drawpoint", {a});
    return 1;
}

EXPORT int KARVEN_drawline(const ClipVertex *a, const ClipVertex *b)
{
    noteDraw("drawline", {a, b});
    return 1;
}

#ifndef KARVEN_NULL_NOTRI
EXPORT int KARVEN_drawtri(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c)
{
    noteDraw("drawtri", {a, b, c});
    return 1;
}
#endif

EXPORT int KARVEN_drawquad(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c, const ClipVertex *d)
{
    noteDraw("drawquad", {a, b, c, d});
    return 1;
}

EXPORT int KARVEN_drawsprite(const ClipVertex *a)
{
    noteDraw("drawsprite", {a});
    return 1;
}

// Meshes: the count of primitives and how many vertex numbers they take.
#define MESH(name, numbers)                                                                                          \
    EXPORT int KARVEN_##name(int count, const ClipVertex *vertices, const void *list)                                \
    {                                                                                                                \
        noteMesh(#name, count, numbers, vertices, list, indexWidth());                                               \
        return 1;                                                                                                    \
    }
MESH(drawpointmesh, count)
MESH(drawlinemesh, 2 * count)
MESH(drawlinestrip, count + 1)
MESH(drawtrimesh, 3 * count)
MESH(drawtristrip, count + 2)
MESH(drawtrifan, count + 2)
MESH(drawquadmesh, 4 * count)
MESH(drawspritemesh, count)

EXPORT std::intptr_t KARVEN_createwindow(int w, int h, int format)
{
    note("createwindow(%d,%d,%d)", w, h, format);
    return 0;
}

EXPORT int KARVEN_destroywindow(std::intptr_t)
{
    note("destroywindow()");
    return 0;
}

EXPORT std::intptr_t KARVEN_getwindowtexture(std::intptr_t)
{
    note("getwindowtexture()");
    return 0;
}
