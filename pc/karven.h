// The 3D driver binding: loads a driver module, binds its entry points into
// the current KarvenBinding, opens the main window and a video mode through
// it and keeps the current window record (cmn/window.h) in step with the
// driver's drawing target.
//
// Callers draw through the KARVEN_ calls below, which go through the current
// binding; with no driver bound every call does nothing and answers 0.
#pragma once

#include "pc/karvendrv.h"

#include <cstdint>

struct LOCK_object;

// The bound entry points of one driver: the module handle, the 40 entry
// points other than the five-argument rectangle forms, and two further
// copies of setstate (one of them the float entry) and of getstate.
struct KarvenBinding {
    void *module;
    KARVEN_aboutfn about;
    KARVEN_voidfn clearwindow;
    KARVEN_clipfn clip;
    KARVEN_vertex2fn drawline;
    KARVEN_meshfn drawlinemesh;
    KARVEN_meshfn drawlinestrip;
    KARVEN_vertex1fn drawpoint;
    KARVEN_meshfn drawpointmesh;
    KARVEN_vertex4fn drawquad;
    KARVEN_meshfn drawquadmesh;
    KARVEN_vertex3fn drawtri;
    KARVEN_meshfn drawtrifan;
    KARVEN_meshfn drawtrimesh;
    KARVEN_meshfn drawtristrip;
    KARVEN_vertex1fn drawsprite;
    KARVEN_meshfn drawspritemesh;
    KARVEN_voidfn flushwindow;
    KARVEN_voidfn init;
    KARVEN_voidfn is;
    KARVEN_lockfn lockwindow;
    KARVEN_voidfn pageflip;
    KARVEN_voidfn restore;
    KARVEN_intfn selectdisplay;
    KARVEN_setstatefn setstate;
    KARVEN_getstatefn getstate;
    KARVEN_handlefn settexture;
    KARVEN_setvideomodefn setvideomode;
    KARVEN_intfn sync;
    KARVEN_tallocfn talloc;
    KARVEN_handlefn tfree;
    KARVEN_voidfn treset;
    KARVEN_tupdatefn tupdate;
    KARVEN_tupdaterectfn tupdaterect;
    KARVEN_unlockfn unlockwindow;
    KARVEN_intfn window;
    KARVEN_rectfn readrect;
    KARVEN_rectfn writerect;
    KARVEN_setstatefn setstatef; // the entry float values go through
    KARVEN_setstatefn setstate2;
    KARVEN_getstatefn getstatef;
    KARVEN_getstatefn getstate2;
    KARVEN_createwindowfn createwindow;
    KARVEN_handlefn destroywindow;
    KARVEN_getwindowtexturefn getwindowtexture;
};

enum { KARVEN_SLOTS = 8 };

// The current binding (all null while no driver is bound).
extern KarvenBinding KARVEN_binding;

// Binding.
// Unbinds the current driver, then binds the named one. A null name only
// unbinds (1). A name starting with "!" is used without it; otherwise the
// environment variable "KARVEN_DRIVERNAME", when set, replaces the name. An
// empty name answers 0. Failures to load or bind go to the abort path.
int KARVEN_setdriver(const char *name);
// Loads the module and binds it into the current slot (1). The name is
// tried as given, then with "z" added (before a ".so" ending); ".so" is
// added to a name without it; a relative name is looked for in the install
// directory, and a bare name also in its "karven" directory.
int KARVEN_opendll(const char *name);
// Frees the module; slot 0 (the empty binding) becomes current and the slot
// that was current is emptied.
void KARVEN_closedll();
void KARVEN_selectslot(int n);
void KARVEN_saveslot(int n);
int KARVEN_getslot();
int KARVEN_slotcount();
// The module name of the last successful bind ("" before any).
const char *KARVEN_drivername();
// The directory relative driver names are found in: "INSTALL DIR" when set,
// else the executable's directory (with a trailing '/').
const char *KARVEN_installdir();
// The built-in driver name: "KARVEN DEFAULT" when set, else "null".
const char *KARVEN_defaultname();

// The stand-ins bound when a driver lacks an optional entry.
std::intptr_t KARVEN_getstatestub(int state);
int KARVEN_tfreestub(std::intptr_t handle);
int KARVEN_readrectrows(int x, int y, int width, int height, void *pixels, int pitch);
int KARVEN_writerectrows(int x, int y, int width, int height, void *pixels, int pitch);

// Modes.
// Cost of driver mode n for a request (10000 = unusable).
int KARVEN_modecost(const KarvenMode *mode, int width, int height, int bits, int buffers, int depthkind);
// Number of the cheapest mode (from 1), 0 when none fits.
int KARVEN_choosemode(int width, int height, int bits, int buffers, int depthkind);
// Opens the mode closest to the request (0 arguments: 640 x 480 x 16, two
// buffers; depth bits 1: as deep as the colour). Binds the default driver
// when none is bound. 1 when the mode is open and its window selected.
int KARVEN_openmode(int width, int height, int bits, int buffers, int depthbits);
// Opens the main window (full screen when asked) and starts the driver on
// it: the driver's init result (0 = failure).
int KARVEN_openwindow(int fullscreen);
// Gives the display back and, when asked, closes the window this part made.
// Returns 0 (no lock for the abort path).
int KARVEN_closewindow(int destroy);
// Closes an open mode.
void KARVEN_shutdown();
// Pre-box hooks of the abort path.
LOCK_object *KARVEN_aborthook();
LOCK_object *KARVEN_modeaborthook();
void KARVEN_exithook();
int KARVEN_getmode();
int KARVEN_getcurrentwindow();
// Window-mode word: bit 0 set = in a window.
void KARVEN_setwindowmode(int word);
int KARVEN_getwindowmode();
// The screen size and depth of the open mode (640 x 480 before one).
int KARVEN_screenwidth();
int KARVEN_screenheight();
int KARVEN_screenbits();
void KARVEN_setscreensize(int width, int height, int bits);
int KARVEN_buffercount();
void KARVEN_setbuffercount(int count);

// Hooks: the driver's notify callback and the window entry that keeps the
// current window record in step.
void KARVEN_installhooks();
void KARVEN_removehooks();
int KARVEN_statenotify(int state, std::intptr_t value);
int KARVEN_windowhook(int n);

// The services handed to the driver as state 19.
const KarvenHostServices *KARVEN_hostservices();

// Calls through the current binding (0 when no driver is bound).
KarvenInfo *KARVEN_about();
int KARVEN_init();
int KARVEN_setvideomode(int mode, int buffers, int depthkind);
int KARVEN_restore();
int KARVEN_window(int n);
KarvenLock *KARVEN_lockwindow();
int KARVEN_unlockwindow(KarvenLock *lock);
int KARVEN_clearwindow();
int KARVEN_flushwindow();
int KARVEN_pageflip();
int KARVEN_sync(int n);
int KARVEN_clip(int x0, int y0, int x1, int y1);
int KARVEN_readrect(int x, int y, int width, int height, void *pixels, int pitch);
int KARVEN_writerect(int x, int y, int width, int height, const void *pixels, int pitch);
int KARVEN_setstate(int state, std::intptr_t value);
int KARVEN_setstatef(int state, float value);
std::intptr_t KARVEN_getstate(int state);
std::intptr_t KARVEN_talloc(int width, int height, int format, int clut, int mip);
int KARVEN_tupdate(std::intptr_t handle, const void *texels, const void *palette);
int KARVEN_settexture(std::intptr_t handle);
int KARVEN_treset();
int KARVEN_tfree(std::intptr_t handle);
int KARVEN_drawpoint(const ClipVertex *a);
int KARVEN_drawline(const ClipVertex *a, const ClipVertex *b);
int KARVEN_drawtri(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c);
int KARVEN_drawquad(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c, const ClipVertex *d);
int KARVEN_drawtrimesh(int count, const ClipVertex *vertices, const void *numbers);
int KARVEN_drawquadmesh(int count, const ClipVertex *vertices, const void *numbers);
int KARVEN_drawtrifan(int count, const ClipVertex *vertices, const void *numbers);
int KARVEN_drawlinemesh(int count, const ClipVertex *vertices, const void *numbers);
int KARVEN_drawlinestrip(int count, const ClipVertex *vertices, const void *numbers);
