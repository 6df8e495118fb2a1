// The 3D driver interface: what a driver module exports and the records it
// shares with the program.
//
// A driver is a shared module in "karven/" beside the executable. It exports
// the entry points below by their C names (extern "C", KARVEN_ENTRY_NAMES
// lists them in binding order); the program binds them with dlsym through
// pc/karven.h. This header is all a driver needs: it declares no program
// function, so a driver includes it and defines its entry points under the
// same names.
//
// State values and getstate results are std::intptr_t: some states carry a
// pointer (the host services, the window handle, the notify callback). A
// float value is passed as its 32-bit pattern in the low half.
#pragma once

#include <cstdint>

struct ClipVertex;

// One of the driver's display modes. The mode table of KarvenInfo starts at
// entry 0, which is not used: mode n is entry n.
struct KarvenMode {
    int32_t width;
    int32_t height;
    int32_t bits;         // bits per pixel
    int32_t usable;       // the mode is considered only when this is 1
    int32_t buffers;      // buffer count available without a depth buffer
    int32_t depthBuffers; // buffer count available with a depth buffer
};

// The driver information record that KARVEN_about returns.
struct KarvenInfo {
    uint32_t signature;      // low byte: revision; the rest names the family
    uint32_t flags;          // KARVEN_INFO_*
    int32_t device;          // device number (KARVEN_DEVICE_*)
    uint32_t textureMemory;  // texture memory in bytes
    uint8_t separateTexture; // 1 when the textures have memory of their own
    uint8_t reserved[3];
    int32_t formatCount;          // texture formats, numbered from 1
    const uint32_t *formatCaps;   // capability word per format number
    int32_t clutCount;            // CLUT types, numbered from 1
    const uint32_t *clutCaps;     // capability word per CLUT type
    int32_t modeCount;            // display modes, numbered from 1
    const KarvenMode *modes;      // modeCount + 1 entries, entry 0 unused
    const char *name;             // readable driver name
};

// KarvenInfo::flags: when no mode fits, look again without a depth buffer.
enum : uint32_t { KARVEN_INFO_RETRYNODEPTH = 0x10 };

// KarvenInfo::signature of the hardware-accelerated family (low byte
// ignored); every other signature is the generic family.
enum : uint32_t { KARVEN_SIGNATURE_ACCEL = 0x33444600, KARVEN_SIGNATURE_GENERIC = 0x4B56444E };

// Device numbers. The program treats 3, 12, 14, 17, 20, 21 and 23 specially
// (old boards with known limits), so our drivers keep clear of them.
enum { KARVEN_DEVICE_NULL = 101, KARVEN_DEVICE_SOFTWARE = 102, KARVEN_DEVICE_OPENGL = 103 };

// What KARVEN_lockwindow returns: the pixels of the current target.
struct KarvenLock {
    void *pixels;
    int32_t pitch;  // bytes from one row to the next
    int32_t format; // texture format number (KARVEN_FORMAT_*)
    int32_t width;
    int32_t height;
};

// Texture format numbers (pixel layouts).
enum {
    KARVEN_FORMAT_PAL4 = 1,
    KARVEN_FORMAT_PAL8 = 2,
    KARVEN_FORMAT_1555 = 3,
    KARVEN_FORMAT_565 = 4,
    KARVEN_FORMAT_888 = 5,
    KARVEN_FORMAT_8888 = 6,
    KARVEN_FORMAT_4444 = 7,
    KARVEN_FORMAT_DXT1 = 12,
    KARVEN_FORMAT_DXT3 = 13,
    KARVEN_FORMAT_DXT5 = 14,
};

// Driver windows (drawing targets).
enum { KARVEN_WINDOW_NONE = 0, KARVEN_WINDOW_DISPLAY = 1, KARVEN_WINDOW_HIDDEN = 2, KARVEN_WINDOW_EXTRA = 3 };

// Driver states. A driver answers KARVEN_setstate with non-zero when it took
// the value and 0 when it refused it (an unknown state, a value out of
// range); callers fall back on a refusal. Float states take the 32-bit
// pattern of the float. The null driver stores every value; the software and
// OpenGL drivers act on the states below and refuse the values and states
// not listed.
enum {
    KARVEN_STATE_TEXTURE = 1,        // current texture handle (0 none)
    KARVEN_STATE_CULL = 2,           // KARVEN_CULL_*
    KARVEN_STATE_CLEARCOLOUR = 3,    // ARGB colour of KARVEN_clearwindow
    KARVEN_STATE_DEPTHMODE = 4,      // 0 off, 1 test and write the vertex z (2 refused)
    KARVEN_STATE_FILTER = 7,         // 0 nearest, 1 bilinear; coordinates wrap
    KARVEN_STATE_MIPBIAS = 8,        // float: added to the chosen mip level
    KARVEN_STATE_BLEND = 10,         // 0 and 1 opaque (black written too), 2 alpha blending
    KARVEN_STATE_COLOUROP = 11,      // 0: texel x vertex colour + specular RGB, saturated
    KARVEN_STATE_DITHER = 13,        // stored (the drivers never dither)
    KARVEN_STATE_FOGDENSITY = 14,    // float: f = exp(-density / rhw)
    KARVEN_STATE_FOGCOLOUR = 15,     // ARGB fog colour: colour = f c + (1 - f) fog
    KARVEN_STATE_FULLSCREEN = 18,    // init input: 1 full screen, 0 in a window
    KARVEN_STATE_HOST = 19,          // init input: KarvenHostServices *
    KARVEN_STATE_FOG = 21,           // 1 fog on
    KARVEN_STATE_WINDOWHANDLE = 25,  // init input: the main window's handle
    KARVEN_STATE_VERSION = 31,       // interface version the program speaks
    KARVEN_STATE_DEVICEREADY = 35,   // getstate: 1 when the device can be used now
    KARVEN_STATE_NOTIFY = 39,        // KarvenNotify callback (0 none)
    KARVEN_STATE_DEPTHCOMPARE = 40,  // KARVEN_COMPARE_*: when a pixel passes the depth test
    KARVEN_STATE_BRIGHTNESS = 46,    // float: display brightness (1.0 normal), stored
    KARVEN_STATE_ALPHAOP = 56,       // 0: texel alpha x vertex alpha
    KARVEN_STATE_MODE = 58,          // current mode number (notified by the driver)
    KARVEN_STATE_VSYNC = 60,         // 1 wait for the vertical blank on a flip
    KARVEN_STATE_DEPTHBIAS = 67,     // float: depth scale (1.0 normal), stored
    KARVEN_STATE_INDEXWIDTH = 70,    // bytes per vertex number of the meshes (2 or 4)
    KARVEN_STATE_SUSPEND = 108,      // 1 while the program is suspended
    KARVEN_STATE_PRESENT = 112,      // 0 stop presenting while suspended, 1 present
    KARVEN_STATE_PALETTED = 306,     // 8-bit screens: refused by every drawing driver
    KARVEN_STATE_TEXTUREFREE = 419,  // getstate: texture bytes still free
    KARVEN_STATE_MESHCOMMAND = 435,  // KarvenMeshCommand *: draws the mesh it describes
    KARVEN_STATE_COUNT = 512,        // states are numbered below this
};

// Further states the drawing drivers accept and only store (their meaning
// belongs to boards these drivers do not drive).
#define KARVEN_STORED_STATES 6, 9, 12, 13, 36, 41, 44, 46, 60, 64, 67, 108, 112, 303

// KARVEN_STATE_CULL. The winding is that of the screen cross product
// (B - A) x (C - A) with y growing downwards.
enum {
    KARVEN_CULL_NONE = 0,  // both faces
    KARVEN_CULL_BOTH = 1,  // also both faces: the 2D pass sets it
    KARVEN_CULL_CW = 2,    // drops triangles whose cross product is >= 0
    KARVEN_CULL_CCW = 3,   // drops triangles whose cross product is < 0
};

// KARVEN_STATE_DEPTHCOMPARE: a pixel passes when its depth compares so with
// the stored depth.
enum {
    KARVEN_COMPARE_NEVER = 0,
    KARVEN_COMPARE_LESS = 1,
    KARVEN_COMPARE_EQUAL = 2,
    KARVEN_COMPARE_LESSEQUAL = 3,  // the 3D passes
    KARVEN_COMPARE_GREATER = 4,
    KARVEN_COMPARE_NOTEQUAL = 5,
    KARVEN_COMPARE_GREATEREQUAL = 6,
    KARVEN_COMPARE_ALWAYS = 7,     // the 2D passes
};

// What KARVEN_STATE_MESHCOMMAND points at: an indexed triangle list with
// 16-bit vertex numbers.
struct KarvenMeshCommand {
    uint32_t kind;             // KARVEN_MESHCOMMAND_KIND
    uint32_t size;             // KARVEN_MESHCOMMAND_SIZE
    const ClipVertex *vertices;
    uint16_t vertexCount;
    uint16_t unused;
    const uint16_t *indices;
    uint16_t indexCount;       // three per triangle
};
enum : uint32_t { KARVEN_MESHCOMMAND_KIND = 4, KARVEN_MESHCOMMAND_SIZE = 452 };

// Texture handles are even and above KARVEN_HANDLE_FIRST - 2: callers pass
// values up to 16 unchanged and skip odd ones.
enum { KARVEN_HANDLE_FIRST = 18 };

// The environment variable that shrinks every driver's texture memory (KB),
// for tests of a full texture memory.
#define KARVEN_TEXTURE_KB_VARIABLE "KARVEN_TEXTURE_KB"

// The interface version of this header (state 31).
enum { KARVEN_VERSION = 114 };


// The driver's notification (state 39): (state, value). The driver calls it
// with state 58 when it changes the mode.
typedef int (*KarvenNotify)(int state, std::intptr_t value);

// Eight functions the program hands the driver as state 19, in this order.
struct KarvenHostServices {
    int (*poll)();                                   // runs the due polled services
    void *(*gethwnd)();                              // the main window's handle
    int (*setmessagehandler)(unsigned message, void *handler); // install (null removes)
    void *(*getmessagehandler)(unsigned message);    // installed handler or null
    int (*devicelink)(void *object);                 // keeps / (null) drops the driver's device object
    void (*lock)(int enter);                         // 1 enters the window lock, 0 leaves it
    void (*message)(int kind, const char *text);     // 0 abort, 2 alert, other graphics
    int (*event)(void *context, int code);           // code 2 → the window's event hook
};

// Entry point types.
typedef KarvenInfo *(*KARVEN_aboutfn)();
typedef int (*KARVEN_voidfn)();
typedef int (*KARVEN_intfn)(int);
typedef int (*KARVEN_clipfn)(int, int, int, int);
typedef int (*KARVEN_vertex1fn)(const ClipVertex *);
typedef int (*KARVEN_vertex2fn)(const ClipVertex *, const ClipVertex *);
typedef int (*KARVEN_vertex3fn)(const ClipVertex *, const ClipVertex *, const ClipVertex *);
typedef int (*KARVEN_vertex4fn)(const ClipVertex *, const ClipVertex *, const ClipVertex *, const ClipVertex *);
typedef int (*KARVEN_meshfn)(int count, const ClipVertex *vertices, const void *numbers);
typedef int (*KARVEN_setvideomodefn)(int mode, int buffers, int depthkind);
typedef KarvenLock *(*KARVEN_lockfn)();
typedef int (*KARVEN_unlockfn)(KarvenLock *);
typedef int (*KARVEN_setstatefn)(int state, std::intptr_t value);
typedef std::intptr_t (*KARVEN_getstatefn)(int state);
typedef std::intptr_t (*KARVEN_tallocfn)(int width, int height, int format, int clut, int mip);
typedef int (*KARVEN_tupdatefn)(std::intptr_t handle, const void *texels, const void *palette);
typedef int (*KARVEN_tupdaterectfn)(std::intptr_t handle, int x, int y, int width, int height, const void *texels);
typedef int (*KARVEN_handlefn)(std::intptr_t handle);
typedef int (*KARVEN_rectfn)(int x, int y, int width, int height, void *pixels, int pitch);
typedef int (*KARVEN_rect5fn)(int x, int y, int width, int height, void *pixels);
typedef std::intptr_t (*KARVEN_createwindowfn)(int width, int height, int format);
typedef std::intptr_t (*KARVEN_getwindowtexturefn)(std::intptr_t window);

// The exported names in binding order (the five-argument rectangle forms are
// KARVEN_readrect5 and KARVEN_writerect5).
#define KARVEN_ENTRY_NAMES                                                                                           \
    "KARVEN_about", "KARVEN_clearwindow", "KARVEN_clip", "KARVEN_drawline", "KARVEN_drawlinemesh",                  \
        "KARVEN_drawlinestrip", "KARVEN_drawpoint", "KARVEN_drawpointmesh", "KARVEN_drawquad",                      \
        "KARVEN_drawquadmesh", "KARVEN_drawtri", "KARVEN_drawtrifan", "KARVEN_drawtrimesh", "KARVEN_drawtristrip",   \
        "KARVEN_drawsprite", "KARVEN_drawspritemesh", "KARVEN_flushwindow", "KARVEN_init", "KARVEN_is",             \
        "KARVEN_lockwindow", "KARVEN_pageflip", "KARVEN_restore", "KARVEN_selectdisplay", "KARVEN_setstate",        \
        "KARVEN_getstate", "KARVEN_settexture", "KARVEN_setvideomode", "KARVEN_sync", "KARVEN_talloc",              \
        "KARVEN_tfree", "KARVEN_treset", "KARVEN_tupdate", "KARVEN_tupdaterect", "KARVEN_unlockwindow",             \
        "KARVEN_window", "KARVEN_readrect", "KARVEN_writerect", "KARVEN_readrect5", "KARVEN_writerect5",            \
        "KARVEN_createwindow", "KARVEN_destroywindow", "KARVEN_getwindowtexture"
