// The 3D driver binding: dlopen/dlsym of a driver module, binding slots,
// mode choice, and the main window and video mode opened through the driver.
#include "pc/karven.h"

#include "cmn/abort.h"
#include "cmn/config.h"
#include "cmn/print.h"
#include "cmn/window.h"
#include "pc/graph.h"
#include "pc/lock.h"
#include "pc/path.h"
#include "pc/sys.h"
#include "pc/timer.h"

#include <dlfcn.h>
#include <unistd.h>

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

// The active driver's entry points. The calls at the end of the file go through this copy, not
// through slots, so a change that must survive a slot switch has to be written to both.
KarvenBinding KARVEN_binding;

namespace {

// Saved bindings. KARVEN_setdriver moves from slot 0 to slot 1 before it loads a driver, and
// KARVEN_closedll goes back to whatever slot 0 holds.
KarvenBinding slots[KARVEN_SLOTS];
int currentSlot = 0;
bool closeRegistered = false;
// The five-argument rectangle forms, held outside the binding.
KARVEN_rect5fn readrect5 = nullptr;
KARVEN_rect5fn writerect5 = nullptr;
std::string driverName;
std::string installDir;

// Display state.
int screenWidth = 0, screenHeight = 0, screenBits = 0;
int bufferCount = 2;
int windowMode = 0;
int modeNumber = 0;
// Set once KARVEN_init succeeds, cleared by KARVEN_closewindow and KARVEN_closedll. It lets the
// exit, abort and shutdown paths all call KARVEN_closewindow while the driver is restored only
// once.
bool driverStarted = false;
bool exitRegistered = false;
bool shutdownRegistered = false;
// Set when KARVEN_openwindow made the window itself; a window that existed before is not closed by
// KARVEN_closewindow.
bool windowCreatedHere = false;
// Set when KARVEN_openmode had to bind a driver itself, so that KARVEN_shutdown unbinds it again.
// A driver the caller bound stays loaded.
bool boundDefault = false;
// The driver's own window entry while KARVEN_windowhook stands in for it.
KARVEN_intfn driverWindowEntry = nullptr;

// Host services state.
void *deviceObject = nullptr;
int deviceLinks = 0;
bool windowLockHeld = false;

struct Entry {
    const char *name;
    std::size_t offset; // in KarvenBinding; SIZE_MAX for the five-argument forms
    bool required;
};

// Two markers that no real field offset can equal. They differ so that KARVEN_opendll can tell the
// read form from the write form.
constexpr std::size_t RECT5READ = static_cast<std::size_t>(-1);
constexpr std::size_t RECT5WRITE = static_cast<std::size_t>(-2);

// Symbol name and field offset come from the same word, so they cannot drift apart.
#define E(field, req) {"KARVEN_" #field, offsetof(KarvenBinding, field), req}
const Entry entries[] = {
    E(about, true), E(clearwindow, true), E(clip, true), E(drawline, true), E(drawlinemesh, true),
    E(drawlinestrip, true), E(drawpoint, true), E(drawpointmesh, true), E(drawquad, true), E(drawquadmesh, true),
    E(drawtri, true), E(drawtrifan, true), E(drawtrimesh, true), E(drawtristrip, true), E(drawsprite, false),
    E(drawspritemesh, false), E(flushwindow, true), E(init, true), E(is, true), E(lockwindow, true),
    E(pageflip, true), E(restore, true), E(selectdisplay, true), E(setstate, true), E(getstate, false),
    E(settexture, true), E(setvideomode, true), E(sync, true), E(talloc, true), E(tfree, false), E(treset, true),
    E(tupdate, true), E(tupdaterect, true), E(unlockwindow, true), E(window, true),
    E(readrect, false), E(writerect, false), // one of the two rectangle pairs is required
    {"KARVEN_readrect5", RECT5READ, false}, {"KARVEN_writerect5", RECT5WRITE, false},
    E(createwindow, false), E(destroywindow, false), E(getwindowtexture, false),
};
#undef E

// Writes the symbol's address into the field at that offset. This relies on function pointers
// having the size of void *, which dlsym itself depends on.
void storeEntry(KarvenBinding &b, std::size_t offset, void *symbol)
{
    std::memcpy(reinterpret_cast<char *>(&b) + offset, &symbol, sizeof symbol);
}

bool endsWith(const std::string &s, const char *tail)
{
    std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The system path of a driver name: Windows-style names converted, ".so"
// added, a relative name placed in the install directory.
std::string modulePath(const std::string &name)
{
    char native[PATH_MAX_NAME];
    // A name that PATH_native cannot convert is used as it stands.
    std::string path = PATH_native(name.c_str(), native, sizeof native) ? native : name;
    if (endsWith(path, ".dll"))
        path.resize(path.size() - 4);
    if (!endsWith(path, ".so"))
        path += ".so";
    // Only a leading slash escapes the install directory. If the conversion leaves the name alone,
    // "abc.dll" becomes "abc.so" inside that directory, and "/lib/abc" becomes "/lib/abc.so".
    if (!path.empty() && path[0] != '/')
        path = KARVEN_installdir() + path;
    return path;
}

// The name with "z" added before its ".so" ending.
std::string withZ(const std::string &name)
{
    // "abc.so" becomes "abcz.so", while "abc.dll" and "abc" become "abcz", to which modulePath
    // later adds the ending.
    std::string n = name;
    if (endsWith(n, ".dll"))
        n.resize(n.size() - 4);
    if (endsWith(n, ".so"))
        return n.substr(0, n.size() - 3) + "z.so";
    return n + "z";
}

void *loadModule(const std::string &name, std::string &error)
{
    // Tried in this order for "abc": abc.so, abcz.so, then karven/abc.so. The last is left empty
    // for a name that already contains a directory.
    std::string candidates[] = {modulePath(name), modulePath(withZ(name)), std::string()};
    if (name.find('/') == std::string::npos && name.find('\\') == std::string::npos)
        candidates[2] = modulePath("karven/" + name);
    for (const std::string &path : candidates) {
        if (path.empty())
            continue;
        // RTLD_NOW makes a driver with unresolved functions fail here instead of at some later
        // call. RTLD_LOCAL keeps its symbols from satisfying other modules.
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle)
            return handle;
        const char *e = dlerror();
        // The first failure is kept, since it concerns the name as it was asked for and not one of
        // the variants.
        if (error.empty() && e)
            error = e;
    }
    return nullptr;
}

// Host services.
int hostPoll() { return POLL_run(0); }
void *hostGethwnd() { return GRAPH_gethwnd(); }
int hostSetHandler(unsigned message, void *handler)
{
    return GRAPH_setmessagehandler(message, reinterpret_cast<GRAPH_msghandler>(handler));
}
void *hostGetHandler(unsigned message) { return reinterpret_cast<void *>(GRAPH_getmessagehandler(message)); }
int hostDeviceLink(void *object)
{
    if (object) {
        deviceObject = object;
        return ++deviceLinks;
    }
    deviceObject = nullptr;
    return deviceLinks + 1;
}
void hostLock(int enter)
{
    if (GRAPH_lockhook)
        GRAPH_lockhook(enter);
    windowLockHeld = enter != 0;
}
void hostMessage(int kind, const char *text)
{
    if (!text)
        text = "";
    // Kind 0 takes the abort path, 2 is an alert and the rest are graphics messages. The text goes
    // through "%s" so that a percent sign in it is not read as a format.
    if (kind == 0)
        ABORT_callback("%s", text);
    else
        PRINT_print(kind == 2 ? PRINT_ALERT : PRINT_GRAPHICS, "%s", text);
}
int hostEvent(void *, int code)
{
    // Only code 2 reaches the hook, and gives 0 without one. Other codes are answered by
    // arithmetic alone: 3 gives 1.
    if (code == 2)
        return GRAPH_eventhook ? GRAPH_eventhook(code) : 0;
    return code - 2;
}

// The driver is given this table's address, so it must live as long as the program. It is filled
// by position and has to follow the order of KarvenHostServices.
const KarvenHostServices hostServices = {hostPoll,       hostGethwnd, hostSetHandler, hostGetHandler,
                                         hostDeviceLink, hostLock,    hostMessage,    hostEvent};

} // namespace

// ---------------------------------------------------------------- binding

const char *KARVEN_installdir()
{
    // Worked out afresh on each call, so a changed setting takes effect. The result points into
    // installDir and lasts only until the next call.
    const char *configured = CONFIG_getstring("INSTALL DIR");
    if (configured && *configured) {
        installDir = configured;
    } else {
        char buffer[4096];
        // readlink does not end its result with a zero byte, so one byte is held back for it.
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        installDir.clear();
        if (n > 0) {
            buffer[n] = 0;
            installDir = buffer;
            std::size_t slash = installDir.rfind('/');
            // Dropping the program's own name turns "/opt/game/run" into "/opt/game"; the final
            // slash is added below.
            installDir.resize(slash == std::string::npos ? 0 : slash);
        }
        if (installDir.empty())
            installDir = ".";
    }
    if (installDir.back() != '/')
        installDir += '/';
    return installDir.c_str();
}

const char *KARVEN_defaultname()
{
    const char *name = CONFIG_getstring("KARVEN DEFAULT");
    return name && *name ? name : "null";
}

// Keeps the name of the last driver bound, even after KARVEN_closedll, which lets KARVEN_openmode
// bind the same one again.
const char *KARVEN_drivername() { return driverName.c_str(); }

std::intptr_t KARVEN_getstatestub(int) { return 0; }
int KARVEN_tfreestub(std::intptr_t) { return 0; }

int KARVEN_readrectrows(int x, int y, int width, int height, void *pixels, int pitch)
{
    if (!readrect5)
        return 0;
    // With no pitch the driver handles the rectangle in one call. Otherwise it is split into
    // one-row calls, with the pointer moved by pitch bytes: y 10, height 3 and pitch 1280 give
    // rows 10, 11 and 12 at offsets 0, 1280 and 2560.
    if (pitch == 0)
        return readrect5(x, y, width, height, pixels);
    auto *p = static_cast<unsigned char *>(pixels);
    for (int row = 0; row < height; row++, p += pitch)
        if (!readrect5(x, y + row, width, 1, p))
            return 0;
    return 1;
}

int KARVEN_writerectrows(int x, int y, int width, int height, void *pixels, int pitch)
{
    if (!writerect5)
        return 0;
    if (pitch == 0)
        return writerect5(x, y, width, height, pixels);
    auto *p = static_cast<unsigned char *>(pixels);
    // A refused row ends the loop with 0, and the rows before it stay written.
    for (int row = 0; row < height; row++, p += pitch)
        if (!writerect5(x, y + row, width, 1, p))
            return 0;
    return 1;
}

// Loads a module into the current slot. The binding is built in a local copy and published only
// after every check, so a refused module leaves the old one in place. It does not release a driver
// already bound; KARVEN_setdriver closes that first.
int KARVEN_opendll(const char *name)
{
    if (!name) {
        ABORT_callback("KARVEN_opendll - NO LIBRARY SPECIFIED.\n");
        return 0;
    }
    std::string error;
    void *module = loadModule(name, error);
    if (!module) {
        ABORT_callback("KARVEN_opendll - DLOPEN FAILED ON \"%s\".\n%s\nCHECK THIS DRIVER IS INSTALLED.\n", name,
                       error.c_str());
        return 0;
    }
    KarvenBinding b{};
    b.module = module;
    KARVEN_rect5fn r5 = nullptr, w5 = nullptr;
    const char *missing = nullptr;
    for (const Entry &e : entries) {
        dlerror();
        void *symbol = dlsym(module, e.name);
        if (e.offset == RECT5READ)
            r5 = reinterpret_cast<KARVEN_rect5fn>(symbol);
        else if (e.offset == RECT5WRITE)
            w5 = reinterpret_cast<KARVEN_rect5fn>(symbol);
        else if (symbol)
            storeEntry(b, e.offset, symbol);
        // Only the first missing name is kept, for the message. Optional entries simply stay null.
        if (!symbol && e.required && !missing)
            missing = e.name;
    }
    // One driver entry serves all three fields; KARVEN_setstatef passes a float's bits through it.
    b.setstatef = b.setstate;
    b.setstate2 = b.setstate;
    // A pair counts only when both halves are there: a driver with the six-argument read and the
    // five-argument write is refused.
    bool sixForms = b.readrect && b.writerect;
    bool fiveForms = r5 && w5;
    if (!missing && !sixForms && !fiveForms)
        missing = "KARVEN_readrect/KARVEN_writerect";
    if (missing) {
        dlclose(module);
        ABORT_callback("KARVEN_opendll - not a KARVEN DLL\n\"%s\" has no %s.\n", name, missing);
        return 0;
    }
    // The stub must be in place before the two copies below are made, or they would stay null.
    if (!b.getstate)
        b.getstate = KARVEN_getstatestub;
    b.getstatef = b.getstate;
    b.getstate2 = b.getstate;
    if (!b.tfree)
        b.tfree = KARVEN_tfreestub;
    // Set only once the module is accepted, so the row functions cannot point into one that was
    // closed again.
    readrect5 = r5;
    writerect5 = w5;
    if (!sixForms) {
        b.readrect = KARVEN_readrectrows;
        b.writerect = KARVEN_writerectrows;
    }
    KARVEN_binding = b;
    driverWindowEntry = nullptr;
    driverName = name;
    // KARVEN_setstate calls through KARVEN_binding, so this has to follow the assignment above.
    KARVEN_setstate(KARVEN_STATE_VERSION, KARVEN_VERSION);
    slots[currentSlot] = KARVEN_binding;
    return 1;
}

void KARVEN_closedll()
{
    if (KARVEN_binding.module) {
        // This comes before dlclose, while the driver's code is still mapped.
        WINDOW_reset();
        dlclose(KARVEN_binding.module);
    }
    // The slot is emptied so that selecting it later cannot bring back pointers into the unloaded
    // module.
    slots[currentSlot] = KarvenBinding{};
    currentSlot = 0;
    KARVEN_binding = slots[0];
    readrect5 = writerect5 = nullptr;
    driverWindowEntry = nullptr;
    driverStarted = false;
    modeNumber = 0;
}

// Unbinds the current driver first, in all cases. A null name stops there and returns 1.
// KARVEN_DRIVERNAME in the environment replaces the name unless it starts with "!", so "!abc"
// loads abc regardless. An empty name returns 0 with nothing loaded.
int KARVEN_setdriver(const char *name)
{
    if (KARVEN_binding.module)
        KARVEN_closedll();
    if (!name)
        return 1;
    if (name[0] == '!') {
        name++;
    } else {
        const char *env = std::getenv("KARVEN_DRIVERNAME");
        if (env)
            name = env;
    }
    if (!*name)
        return 0;
    // Slot 0 is left as it was, since KARVEN_closedll falls back to it. The exit handler is
    // registered once, however many drivers are loaded.
    if (currentSlot == 0) {
        currentSlot = 1;
        KARVEN_binding = slots[1];
        if (!closeRegistered) {
            SYS_atexit(KARVEN_closedll);
            closeRegistered = true;
        }
    }
    std::string copy = name; // the environment may change under us
    return KARVEN_opendll(copy.c_str());
}

// Loads a slot over the active binding without saving what was there; call KARVEN_saveslot first
// to keep changes. An index out of range means slot 0.
void KARVEN_selectslot(int n)
{
    if (n < 0 || n >= KARVEN_SLOTS)
        n = 0;
    currentSlot = n;
    KARVEN_binding = slots[n];
}

void KARVEN_saveslot(int n)
{
    if (n < 0 || n >= KARVEN_SLOTS)
        n = 0;
    slots[n] = KARVEN_binding;
}

int KARVEN_getslot() { return currentSlot; }
int KARVEN_slotcount() { return KARVEN_SLOTS; }

// ---------------------------------------------------------------- modes

int KARVEN_modecost(const KarvenMode *mode, int width, int height, int bits, int buffers, int depthkind)
{
    // 10000 means refused. KARVEN_choosemode starts from the same figure, so a refused mode is not
    // picked.
    if (!mode || mode->width != width || mode->height != height || mode->usable != 1)
        return 10000;
    // A request with depth is checked against depthBuffers, one without against buffers.
    if ((depthkind ? mode->depthBuffers : mode->buffers) < buffers)
        return 10000;
    int f = mode->bits;
    // Missing bits weigh double. For a request of 16, a 24-bit mode costs 8, a 32-bit one 16 and a
    // 15-bit one 2.
    int cost = f >= bits ? f - bits : 2 * (bits - f);
    if (f <= 8 && bits > 8)
        return 10000;
    // A deeper mode can stand in for an 8-bit request, at four times the cost: 16 bits costs 32
    // instead of 8.
    if (f > 8 && bits <= 8)
        cost *= 4;
    return cost;
}

// Returns the cheapest mode's number, or 0 when there is none. Modes are numbered from 1, so
// modes[1] to modes[modeCount] are read. An exact match ends the search, and equal costs keep the
// lower number.
int KARVEN_choosemode(int width, int height, int bits, int buffers, int depthkind)
{
    KarvenInfo *info = KARVEN_about();
    if (!info || !info->modes)
        return 0;
    int best = 0, bestCost = 10000;
    for (int n = 1; n <= info->modeCount; n++) {
        int cost = KARVEN_modecost(&info->modes[n], width, height, bits, buffers, depthkind);
        if (cost == 0)
            return n;
        if (cost < bestCost) {
            bestCost = cost;
            best = n;
        }
    }
    return best;
}

int KARVEN_openwindow(int fullscreen)
{
    if (!screenWidth)
        screenWidth = 640;
    if (!screenHeight)
        screenHeight = 480;
    GRAPH_createlock();
    bool created = false;
    // In windowed mode an existing window is reused; full screen goes through GRAPH_init each
    // time.
    if (fullscreen || !GRAPH_gethwnd()) {
        // Noted before GRAPH_init so that a failed driver start closes only a window made by this
        // call.
        bool existed = GRAPH_gethwnd() != nullptr;
        if (!GRAPH_init(screenWidth, screenHeight, fullscreen))
            return driverStarted ? 1 : 0;
        created = !existed;
        if (created)
            windowCreatedHere = true;
    }
    // The driver gets its window and host services before KARVEN_init, so they are in place when
    // it starts.
    KARVEN_setstate(KARVEN_STATE_FULLSCREEN, fullscreen);
    KARVEN_setstate(KARVEN_STATE_WINDOWHANDLE, reinterpret_cast<std::intptr_t>(GRAPH_gethwnd()));
    KARVEN_setstate(KARVEN_STATE_HOST, reinterpret_cast<std::intptr_t>(&hostServices));
    int result = KARVEN_init();
    if (result) {
        if (!exitRegistered) {
            SYS_atexit(KARVEN_exithook);
            exitRegistered = true;
        }
        // With a mode open the mode's hook stays: it knows the other threads.
        if (!modeNumber)
            ABORT_prehook = KARVEN_aborthook;
        driverStarted = true;
        return result;
    }
    if (created) {
        GRAPH_close();
        windowCreatedHere = false;
    }
    return 0;
}

// The driver is restored before the window goes, because it draws into that window. Repeated calls
// are harmless: each step clears the flag that lets it run.
int KARVEN_closewindow(int destroy)
{
    if (driverStarted) {
        WINDOW_release();
        KARVEN_restore();
        driverStarted = false;
    }
    if (destroy && windowCreatedHere) {
        GRAPH_close();
        windowCreatedHere = false;
    }
    return 0;
}

void KARVEN_exithook() { KARVEN_closewindow(1); }

LOCK_object *KARVEN_aborthook()
{
    KARVEN_closewindow(1);
    // Unhooks only itself, so a hook installed by someone else in the meantime stays.
    if (ABORT_prehook == KARVEN_aborthook)
        ABORT_prehook = nullptr;
    return nullptr;
}

// Does nothing unless a mode is open, so it can run both from the abort hook and again at exit.
void KARVEN_shutdown()
{
    if (!modeNumber)
        return;
    WINDOW_release();
    KARVEN_closewindow(1);
    if (boundDefault) {
        KARVEN_setdriver(nullptr);
        boundDefault = false;
    }
    modeNumber = 0;
    if (ABORT_prehook == KARVEN_modeaborthook || ABORT_prehook == KARVEN_aborthook)
        ABORT_prehook = nullptr;
}

// Null means there is no lock to leave. A pointer is a lock this thread has entered.
LOCK_object *KARVEN_modeaborthook()
{
    if (SYS_ismainthread()) {
        KARVEN_shutdown();
        return nullptr;
    }
    // Another thread: keep the game thread out of the driver while the box
    // is up; the abort path leaves the lock afterwards.
    LOCK_object *lock = GRAPH_lock();
    if (lock)
        LOCK_enter(lock);
    return lock;
}

int KARVEN_openmode(int width, int height, int bits, int buffers, int depthbits)
{
    if (!width)
        width = 640;
    if (!height)
        height = 480;
    if (!bits)
        bits = 16;
    if (!buffers)
        buffers = 2;
    // A depth of 1 means the same as the colour depth. Depths up to 23 give kind 1 and deeper ones
    // kind 2, so 16-bit colour with depth 1 gives kind 1, and 32-bit colour gives kind 2.
    if (depthbits == 1)
        depthbits = bits;
    int depthkind = depthbits == 0 ? 0 : depthbits < 24 ? 1 : 2;
    if (!KARVEN_binding.module) {
        // The last driver used is preferred to the configured default. The name has no "!" added,
        // so the environment can still replace it.
        std::string name = driverName.empty() ? KARVEN_defaultname() : driverName;
        if (!KARVEN_setdriver(name.c_str()) || !KARVEN_binding.module)
            return 0;
        boundDefault = true;
    }
    screenWidth = width;
    screenHeight = height;
    if (!KARVEN_openwindow((windowMode & 1) ? 0 : 1))
        return 0;
    if (!modeNumber) {
        GRAPH_createlock();
        if (!shutdownRegistered) {
            SYS_atexit(KARVEN_shutdown);
            shutdownRegistered = true;
        }
        // This replaces the hook KARVEN_openwindow has just set, so it must come after that call.
        ABORT_prehook = KARVEN_modeaborthook;
        KARVEN_installhooks();
    }
    int mode = KARVEN_choosemode(width, height, bits, buffers, depthkind);
    // Without a match, a driver that allows it is tried again with no depth buffer, and depthkind
    // is cleared so that KARVEN_setvideomode asks for none. After that, mode 1 is tried unchecked.
    if (!mode) {
        KarvenInfo *info = KARVEN_about();
        if (info && (info->flags & KARVEN_INFO_RETRYNODEPTH)) {
            mode = KARVEN_choosemode(width, height, bits, buffers, 0);
            if (mode)
                depthkind = 0;
        }
        if (!mode)
            mode = 1;
    }
    int result = 0;
    if (KARVEN_setvideomode(mode, buffers, depthkind) && KARVEN_about()) {
        // With a single buffer the visible window is selected, otherwise the hidden one. The
        // screen size is then taken from the window record, not from the request.
        if (buffers < 2 ? WINDOW_display() : WINDOW_hidden()) {
            WindowRec *w = WINDOW_current();
            modeNumber = mode;
            screenWidth = w->width;
            screenHeight = w->height;
            screenBits = w->bits;
            result = 1;
        }
        bufferCount = buffers;
        WINDOW_release();
    }
    return result;
}

int KARVEN_getmode() { return modeNumber; }
int KARVEN_getcurrentwindow() { return WINDOW_current()->driverWindow; }
void KARVEN_setwindowmode(int word) { windowMode = word; }
int KARVEN_getwindowmode() { return windowMode; }
int KARVEN_screenwidth() { return screenWidth ? screenWidth : 640; }
int KARVEN_screenheight() { return screenHeight ? screenHeight : 480; }
int KARVEN_screenbits() { return screenBits; }
void KARVEN_setscreensize(int width, int height, int bits)
{
    screenWidth = width;
    screenHeight = height;
    if (bits)
        screenBits = bits;
}
int KARVEN_buffercount() { return bufferCount; }
void KARVEN_setbuffercount(int count) { bufferCount = count; }

// ---------------------------------------------------------------- hooks

int KARVEN_statenotify(int state, std::intptr_t value)
{
    // Follows mode changes made by the driver, which gets this function's address from
    // KARVEN_installhooks. Other states are ignored.
    if (state == KARVEN_STATE_MODE)
        modeNumber = static_cast<int>(value);
    return 1;
}

int KARVEN_windowhook(int n)
{
    WindowRec *current = WINDOW_current();
    WindowRec *display = WINDOW_getdisplay();
    // Read before the memset, so both values survive even if the two pointers name the same
    // record.
    uint8_t type = display->pixelType, bits = display->bits;
    std::memset(current, 0, sizeof *current);
    current->pixelType = type;
    current->bits = bits;
    // If the driver refuses n, the current record stays blank except for its pixel type and depth.
    int result = driverWindowEntry ? driverWindowEntry(n) : 0;
    if (result) {
        *current = *display;
        current->driverWindow = static_cast<uint8_t>(n);
        // The copied record must not share the display's pixel and shape pointers.
        current->pixels = nullptr;
        current->shape = nullptr;
    }
    return result;
}

void KARVEN_installhooks()
{
    KARVEN_setstate(KARVEN_STATE_NOTIFY, reinterpret_cast<std::intptr_t>(&KARVEN_statenotify));
    // The second test stops a repeated call from saving the hook as the driver's own entry, which
    // would make KARVEN_windowhook call itself without end.
    if (KARVEN_binding.window && KARVEN_binding.window != KARVEN_windowhook) {
        driverWindowEntry = KARVEN_binding.window;
        KARVEN_binding.window = KARVEN_windowhook;
        // The slot is changed too, or selecting it again would bring back the unhooked entry.
        slots[currentSlot].window = KARVEN_windowhook;
    }
}

void KARVEN_removehooks()
{
    KARVEN_setstate(KARVEN_STATE_NOTIFY, 0);
    if (driverWindowEntry) {
        KARVEN_binding.window = driverWindowEntry;
        slots[currentSlot].window = driverWindowEntry;
        driverWindowEntry = nullptr;
    }
}

const KarvenHostServices *KARVEN_hostservices() { return &hostServices; }

// ---------------------------------------------------------------- calls

#define CALL(entry, ...) (KARVEN_binding.entry ? KARVEN_binding.entry(__VA_ARGS__) : 0)

// With no driver bound, this and the calls below return null or 0 instead of failing.
KarvenInfo *KARVEN_about() { return KARVEN_binding.about ? KARVEN_binding.about() : nullptr; }
int KARVEN_init() { return CALL(init); }
int KARVEN_setvideomode(int mode, int buffers, int depthkind) { return CALL(setvideomode, mode, buffers, depthkind); }
int KARVEN_restore() { return CALL(restore); }
// Goes through KARVEN_windowhook while the hooks are installed, which keeps the current window
// record in step.
int KARVEN_window(int n) { return CALL(window, n); }
KarvenLock *KARVEN_lockwindow() { return KARVEN_binding.lockwindow ? KARVEN_binding.lockwindow() : nullptr; }
int KARVEN_unlockwindow(KarvenLock *lock) { return CALL(unlockwindow, lock); }
int KARVEN_clearwindow() { return CALL(clearwindow); }
int KARVEN_flushwindow() { return CALL(flushwindow); }
int KARVEN_pageflip() { return CALL(pageflip); }
int KARVEN_sync(int n) { return CALL(sync, n); }
int KARVEN_clip(int x0, int y0, int x1, int y1) { return CALL(clip, x0, y0, x1, y1); }
int KARVEN_readrect(int x, int y, int width, int height, void *pixels, int pitch)
{
    return CALL(readrect, x, y, width, height, pixels, pitch);
}
int KARVEN_writerect(int x, int y, int width, int height, const void *pixels, int pitch)
{
    return CALL(writerect, x, y, width, height, const_cast<void *>(pixels), pitch);
}
int KARVEN_setstate(int state, std::intptr_t value) { return CALL(setstate, state, value); }
int KARVEN_setstatef(int state, float value)
{
    // The float travels as its bit pattern, not as a converted integer: 1.0f is sent as
    // 0x3F800000, with the upper half zero where intptr_t has 64 bits.
    return CALL(setstatef, state, static_cast<std::intptr_t>(std::bit_cast<uint32_t>(value)));
}
// A 0 may also mean that no driver is bound or that it has no such entry.
std::intptr_t KARVEN_getstate(int state) { return CALL(getstate, state); }
std::intptr_t KARVEN_talloc(int width, int height, int format, int clut, int mip)
{
    return CALL(talloc, width, height, format, clut, mip);
}
int KARVEN_tupdate(std::intptr_t handle, const void *texels, const void *palette)
{
    return CALL(tupdate, handle, texels, palette);
}
int KARVEN_settexture(std::intptr_t handle) { return CALL(settexture, handle); }
int KARVEN_treset() { return CALL(treset); }
int KARVEN_tfree(std::intptr_t handle) { return CALL(tfree, handle); }
int KARVEN_drawpoint(const ClipVertex *a) { return CALL(drawpoint, a); }
int KARVEN_drawline(const ClipVertex *a, const ClipVertex *b) { return CALL(drawline, a, b); }
int KARVEN_drawtri(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c) { return CALL(drawtri, a, b, c); }
int KARVEN_drawquad(const ClipVertex *a, const ClipVertex *b, const ClipVertex *c, const ClipVertex *d)
{
    return CALL(drawquad, a, b, c, d);
}
int KARVEN_drawtrimesh(int count, const ClipVertex *v, const void *n) { return CALL(drawtrimesh, count, v, n); }
int KARVEN_drawquadmesh(int count, const ClipVertex *v, const void *n) { return CALL(drawquadmesh, count, v, n); }
int KARVEN_drawtrifan(int count, const ClipVertex *v, const void *n) { return CALL(drawtrifan, count, v, n); }
int KARVEN_drawlinemesh(int count, const ClipVertex *v, const void *n) { return CALL(drawlinemesh, count, v, n); }
int KARVEN_drawlinestrip(int count, const ClipVertex *v, const void *n) { return CALL(drawlinestrip, count, v, n); }
