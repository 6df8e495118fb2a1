// Display modes, the 3D-driver choice, focus handling and the hardware
// capability record.
#include "shell/display.h"

#include "cmn/config.h"
#include "cmn/dtex.h"
#include "cmn/mem.h"
#include "cmn/window.h"
#include "frontend/framework/fe.h"
#include "netplay/mmlaunch.h"
#include "netplay/netplay.h"
#include "pc/cpu.h"
#include "pc/graph.h"
#include "pc/input.h"
#include "pc/karven.h"
#include "pc/key.h"
#include "pc/mouse.h"
#include "pc/sys.h"
#include "pc/thread.h"
#include "pc/timer.h"
#include "render/ber.h"
#include "shell/datapath.h"
#include "shell/sysdevice.h"
#include "sound/audsys.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

namespace {

// Keeps the program's two mode records and takes the KARVEN driver through choosing, opening,
// suspending and restoring. DISPLAY_setMode copies a mode into the request, DISPLAY_openMode opens
// it, and the input devices are then set up again; the first call also installs the window hooks
// and fills the hardware record. Focus rests on two shared flags: the size hook only sets
// windowInactive, and focusStep later brings the device and deviceSuspended into line with it on
// the polling thread. DISPLAY_initModes has to come before a DISPLAY_setMode(1) that should honour
// the configured resolution.
constexpr unsigned MSG_HIDECURSOR = 0x401;
constexpr DisplayMode DEFAULT_MODE = {640, 480, 16, 2, 1};

DisplayMode modes[2] = {DEFAULT_MODE, DEFAULT_MODE};
// All zeros match neither mode, so the first DISPLAY_setMode is never taken for a repeat.
DisplayMode lastSet{};
DisplayMode requested{};
int fullScreen = 1;
int firstOpen = 1;
// Nonzero from the opening of a mode until DISPLAY_clearBuffers has done its one further pass.
int buffersCleared = 0;
int firstSet = 1;
// DISPLAY_reset leaves this alone, so the exit handler is registered once per process even when
// the first-set work runs again.
bool exitRegistered = false;
// Written by the window's handlers and the exit path, read by the step
// clock's timer callback.
std::atomic<int> windowInactive{0};
std::atomic<int> deviceSuspended{0};
GRAPH_msghandler previousSizeHandler = nullptr;
HardwareInfo hardwareInfo;
int clockPending = 0; // cpuMHz waits for the clock measurement

// Each flip brings up another buffer for the next clear, so it takes as many passes as there are
// buffers: two for a double-buffered mode.
void clearAllBuffers()
{
    int count = KARVEN_buffercount();
    for (int i = 0; i < count; i++) {
        KARVEN_window(KARVEN_WINDOW_HIDDEN);
        KARVEN_clearwindow();
        KARVEN_pageflip();
        KARVEN_sync(0);
    }
}

void minimise()
{
    GRAPH_showwindow(GRAPH_SHOW_FORCEMINIMIZE);
    GRAPH_showwindow(GRAPH_SHOW_MINNOACTIVE);
    THREAD_sleep(1);
}

// The suspend or restore step of the focus check.
void focusStep()
{
    // Pending drawing is flushed while its textures are still loaded, and they are unloaded before
    // the device is suspended. The flag is raised last, so these steps run once for each loss of
    // the window.
    if (windowInactive.load() && !deviceSuspended.load()) {
        NETPLAY_service(NETPLAY_OP_DISPLAY_SUSPENDED, nullptr, 1);
        AUDSYS_muteAll();
        KARVEN_flushwindow();
        DTEX_unloadvram();
        KARVEN_setstate(KARVEN_STATE_SUSPEND, 1);
        KARVEN_setstate(KARVEN_STATE_PRESENT, 0);
        deviceSuspended.store(1);
    } else if (!windowInactive.load() && deviceSuspended.load()) {
        // A failed restore turns the flags from inactive 0, suspended 1 into 1, 0. The next call
        // therefore runs the suspend steps again and reaches 1, 1, and another restore waits until
        // windowInactive is cleared.
        if (!DISPLAY_restoreDevice())
            windowInactive.store(1);
        deviceSuspended.store(0);
    }
}

// A configuration text, with an integer value given as its digits.
std::string configText(const char *name)
{
    const char *text = CONFIG_getstring(name);
    if (text)
        return text;
    return std::to_string(CONFIG_getint(name));
}

bool readable(const std::string &path)
{
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

} // namespace

// ---------------------------------------------------------------- start-up checks

int DISPLAY_checkDesktopDepth(int) { return GRAPH_desktopdepth(); }

int GAME_checkMemory(int megabytes)
{
    // A request of zero or less counts as met and probes nothing.
    if (megabytes <= 0)
        return 1;
    // The shift is done in size_t because 2048 << 20 would already overflow an int.
    size_t bytes = static_cast<size_t>(megabytes) << 20;
    // The probe maps the memory and gives it back at once: its pages are
    // never touched, so the probe costs no time (touching 100 MB took a
    // good part of a second at every start).
    void *p = SYS_pagealloc(&bytes);
    if (!p)
        return 0;
    // SYS_pagealloc takes the size by address, so the size it leaves there is the one handed back.
    SYS_pagefree(p, bytes);
    return 1;
}

// ---------------------------------------------------------------- driver choice

int DISPLAY_driverPath(char *out, int size)
{
    // "3D" wins over "KARVEN DRIVER", which wins over the default name. A two-letter prefix is
    // completed from the default, ignoring case: with a default of "ab3", a setting of "AB"
    // becomes "AB3".
    std::string def = KARVEN_defaultname();
    std::string name = def;
    std::string suffix = "z";
    if (CONFIG_exists("KARVEN DRIVER"))
        name = configText("KARVEN DRIVER");
    // A name from "3D" is taken as complete: without the suffix there is one path to try and no
    // second lookup.
    if (CONFIG_exists("3D")) {
        name = configText("3D");
        suffix.clear();
    }
    // A generation prefix (the default's first two letters) names the
    // default's generation.
    if (name.size() == 2 && def.size() > 2 && strncasecmp(name.c_str(), def.c_str(), 2) == 0)
        name += def.substr(2);
    // Nothing is put between the two parts, so the install directory has to end in its own
    // separator.
    std::string dir = std::string(KARVEN_installdir()) + "karven/";
    // The name must be a single path component. Refusing separators and the dot names keeps a
    // setting from pointing outside the karven directory.
    bool safe = !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
                name != "." && name != "..";
    std::string path = dir + name + suffix + ".so";
    bool found = safe && readable(path);
    // Our modules carry no generation suffix: the plain name serves too.
    if (!found && safe && !suffix.empty() && readable(dir + name + ".so")) {
        path = dir + name + ".so";
        found = true;
    }
    // The path is written on failure too. snprintf cuts it to size - 1 characters, so a caller
    // that means to open it needs ample room.
    if (out && size > 0)
        std::snprintf(out, static_cast<size_t>(size), "%s", path.c_str());
    return found ? 1 : 0;
}

void DISPLAY_chooseDriver()
{
    // The variables are set before KARVEN_setdriver binds the module, so that a driver reading its
    // environment at load finds them. FX_GLIDE_NO_SPLASH turns off Glide's splash screen.
    SYS_setenv("SST_VIDEO_24BPP", "");
    SYS_setenv("FX_GLIDE_SHAMELESS_PLUG", "");
    SYS_setenv("FX_GLIDE_NO_SPLASH", "1");
    SYS_setenv("SST_DUALHEAD", "1");
    SYS_setenv("SSTV2_DUALHEAD", "1");
    SYS_setenv("KARVEN_SHAMELESSPLUG", "0");
    char path[4096];
    if (!DISPLAY_driverPath(path, sizeof path)) {
        GAME_messageBox(nullptr, GAME_startupMessage(0, -1), 1, 1); // OK box, fatal
        // Reached when the fatal box returns, as it can with replaced box functions; a missing
        // module must not get as far as KARVEN_setdriver.
        SYS_exit(GAME_EXIT_FAILURE);
    }
    KARVEN_setdriver(path);
}

// ---------------------------------------------------------------- modes

void DISPLAY_initModes()
{
    modes[0] = modes[1] = DEFAULT_MODE;
    const char *key = CONFIG_exists("RESOLUTION") ? "RESOLUTION" : "KARVEN RESOLUTION";
    if (!CONFIG_exists(key))
        return;
    std::string text = configText(key);
    int v[3] = {0, 0, 0};
    // n counts the leading fields that were read, and each is checked alone, so a bad one keeps
    // its default. "1024x768" gives 1024 x 768 x 16, "800" gives 800 x 480 x 16, and "800x0x16"
    // also keeps the height of 480.
    int n = std::sscanf(text.c_str(), "%dx%dx%d", &v[0], &v[1], &v[2]);
    // Sizes the window layer cannot make are ignored.
    if (n >= 1 && v[0] > 0 && v[0] <= WINDOW_MAXWIDTH)
        modes[1].width = v[0];
    if (n >= 2 && v[1] > 0 && v[1] <= WINDOW_MAXHEIGHT)
        modes[1].height = v[1];
    if (n >= 3 && WINDOW_typeforbits(v[2]))
        modes[1].bitsPerPixel = v[2];
}

void DISPLAY_getMode(int index, int *width, int *height, int *bits)
{
    // An index other than 1 reads mode 0, unlike DISPLAY_setMode, which refuses it.
    const DisplayMode &m = modes[index == 1 ? 1 : 0];
    if (width)
        *width = m.width;
    if (height)
        *height = m.height;
    if (bits)
        *bits = m.bitsPerPixel;
}

void DISPLAY_applyModeSize(int index)
{
    const DisplayMode &m = modes[index == 1 ? 1 : 0];
    // Only the driver's idea of the screen size changes here; no mode is opened.
    KARVEN_setscreensize(m.width, m.height, m.bitsPerPixel);
}

void DISPLAY_requestMode(int width, int height, int bits, int buffers, int flags)
{
    // Only stored: nothing changes on the screen until DISPLAY_openMode reads it.
    requested = DisplayMode{width, height, bits, buffers, flags};
}

void DISPLAY_setFullScreen(int flag) { fullScreen = flag ? 1 : 0; }

// The ticks each of the waits around a mode change lasts: they let a
// monitor that changes its mode settle. A window on a desktop whose mode
// never changes has nothing to settle ("DISPLAY_MODE_WAIT" = 0).
static int modeWaitTicks()
{
    if (!CONFIG_exists("DISPLAY_MODE_WAIT"))
        return 50;
    const int ticks = CONFIG_getint("DISPLAY_MODE_WAIT");
    // Clamped to 0..500 ticks: -5 becomes 0 and 900 becomes 500.
    return ticks < 0 ? 0 : ticks > 500 ? 500 : ticks;
}

void DISPLAY_openMode()
{
    // Window or full screen is settled first, because the open or switch below depends on it.
    KARVEN_setwindowmode(fullScreen ? 0 : 1);
    TIMER_wait(modeWaitTicks());
    const DisplayMode &r = requested;
    int ok;
    if (firstOpen) {
        ok = KARVEN_openmode(r.width, r.height, r.bitsPerPixel, r.bufferCount, r.modeFlags);
        firstOpen = 0;
    } else {
        // Later calls switch modes by number, where 0 means that no mode fits. The 640 x 480
        // number is looked up in advance because it serves twice: when the wanted size has no
        // mode, and when setting that mode fails.
        int n = KARVEN_choosemode(r.width, r.height, r.bitsPerPixel, r.bufferCount, r.modeFlags);
        int fallback = KARVEN_choosemode(640, 480, r.bitsPerPixel, r.bufferCount, r.modeFlags);
        if (!n)
            n = fallback;
        ok = KARVEN_setvideomode(n, r.bufferCount, r.modeFlags);
        // Tried only when it differs from the mode that has just failed.
        if (!ok && fallback && fallback != n)
            ok = KARVEN_setvideomode(fallback, r.bufferCount, r.modeFlags);
    }
    if (ok && KARVEN_about()) {
        if (WINDOW_display()) {
            // The size comes from the window's own record, not from the request, which may differ
            // after the 640 x 480 fallback.
            WindowRec *w = WINDOW_current();
            KARVEN_setscreensize(w->width, w->height, w->bits);
        }
        KARVEN_setbuffercount(r.bufferCount);
        WINDOW_release();
    }
    TIMER_wait(modeWaitTicks());
    // Although the buffers are cleared right below, the flag asks for one more pass, which
    // DISPLAY_setMode triggers before it leaves this mode.
    buffersCleared = 1;
    clearAllBuffers();
    // Set after every open, so drawing starts from the same depth, culling and dither states in
    // each mode.
    KARVEN_setstate(KARVEN_STATE_DEPTHMODE, 1);
    KARVEN_setstatef(KARVEN_STATE_DEPTHBIAS, 1.0f);
    KARVEN_setstate(KARVEN_STATE_CULL, 0);
    KARVEN_setstate(KARVEN_STATE_DITHER, 1);
}

void DISPLAY_clearBuffers()
{
    if (!buffersCleared)
        return;
    clearAllBuffers();
    buffersCleared = 0;
}

int DISPLAY_setMode(int index)
{
    if (index != 0 && index != 1)
        return 0;
    // A copy, because the first-set work below may change modes[1] while lastSet has to keep the
    // values that were requested.
    const DisplayMode m = modes[index];
    // Size and depth alone decide whether a mode is current; a different buffer count or flags
    // would not cause a switch. The 0 returned here means "nothing to do", not a failure.
    if (m.width == lastSet.width && m.height == lastSet.height && m.bitsPerPixel == lastSet.bitsPerPixel)
        return 0;
    // Keyboard and mouse are let go before the window changes and set up again afterwards. At the
    // first set nothing is held yet.
    if (!firstSet) {
        KEY_release();
        MOUSE_release();
        DISPLAY_clearBuffers();
    }
    DISPLAY_requestMode(m.width, m.height, m.bitsPerPixel, m.bufferCount, m.modeFlags);
    DISPLAY_setFullScreen(CONFIG_getint("WINDOWED") ? 0 : 1);
    DISPLAY_openMode();
    lastSet = m;

    INPUT_init();
    MOUSE_init();
    // The limits use the screen size the driver now reports, so this has to follow
    // DISPLAY_openMode.
    MOUSE_setlimits(0, 0, 0, DISPLAY_screenWidth(), DISPLAY_screenHeight(), 0x3C000);
    KEY_init();
    KEY_detectjapanese();
    SYSDEVICE_initAll();

    if (firstSet) {
        firstSet = 0;
        // The window runs on this thread: hide the cursor through the
        // private message's handler, as another thread would.
        GRAPH_msghandler previous = GRAPH_getmsghandler(MSG_HIDECURSOR);
        GRAPH_setmsghandler(MSG_HIDECURSOR, DISPLAY_hideCursor);
        GRAPH_sendmessage(MSG_HIDECURSOR, 0, 0);
        // The hook served a single message, so the earlier handler, or none, goes back as soon as
        // the send has returned.
        if (previous)
            GRAPH_setmsghandler(MSG_HIDECURSOR, previous);
        else
            GRAPH_setmsghandler(MSG_HIDECURSOR, nullptr);

        windowInactive.store(0);
        deviceSuspended.store(0);
        GRAPH_setkeyfilter(1, nullptr);

        GRAPH_msghandler current = GRAPH_getmsghandler(GRAPH_MSG_SIZE);
        // Saving the hook as its own predecessor would lose the real earlier handler, so it is not
        // installed twice.
        if (current != DISPLAY_activateHook) {
            previousSizeHandler = current;
            GRAPH_setmsghandler(GRAPH_MSG_SIZE, DISPLAY_activateHook);
        }
        if (!exitRegistered) {
            // At exit this raises windowInactive, so DISPLAY_isInactive answers 1 to code that
            // still runs then.
            SYS_atexit(DISPLAY_setInactive);
            exitRegistered = true;
        }

        GAME_readHardwareInfo();
        BER_resetViewState();

        DisplayMode &match = modes[1];
        // If the driver has no such match mode, mode 1 itself is rewritten to 640 x 480 with two
        // buffers, keeping its depth and flags. Later DISPLAY_getMode(1) and DISPLAY_setMode(1)
        // calls use the new values.
        if (!KARVEN_choosemode(match.width, match.height, match.bitsPerPixel, match.bufferCount, match.modeFlags)) {
            match.width = 640;
            match.height = 480;
            match.bufferCount = 2;
        }
        KARVEN_setstate(KARVEN_STATE_VSYNC, CONFIG_getint("VERTICAL_SYNCH") ? 1 : 0);
    }
    return 1;
}

int DISPLAY_screenWidth() { return KARVEN_screenwidth(); }
int DISPLAY_screenHeight() { return KARVEN_screenheight(); }
int DISPLAY_screenBits() { return KARVEN_screenbits(); }

// ---------------------------------------------------------------- focus

int DISPLAY_activateHook(GRAPH_window *window, void *hwnd, unsigned message, std::uintptr_t wParam,
                         std::intptr_t lParam, std::intptr_t *result)
{
    // Messages for other windows, or without a handle, leave the flag alone; any other size
    // message for ours clears it. The device is not touched here, as that is focusStep's work.
    if (hwnd && hwnd == GRAPH_gethwnd())
        windowInactive.store(wParam == GRAPH_SIZE_MINIMIZED || wParam == GRAPH_SIZE_HIDDEN ? 1 : 0);
    // The message is passed on so that an earlier handler still sees it; the comparison prevents
    // endless recursion.
    if (previousSizeHandler && previousSizeHandler != DISPLAY_activateHook)
        return previousSizeHandler(window, hwnd, message, wParam, lParam, result);
    return 0;
}

int DISPLAY_hideCursor(GRAPH_window *, void *, unsigned, std::uintptr_t, std::intptr_t, std::intptr_t *result)
{
    GRAPH_hidecursor();
    if (result)
        *result = 0;
    return 1;
}

void DISPLAY_setInactive() { windowInactive.store(1); }

// Either flag is enough: the window may have gone before the device is suspended, or come back
// before it is restored.
int DISPLAY_isInactive() { return windowInactive.load() || deviceSuspended.load() ? 1 : 0; }

int DISPLAY_checkFocus()
{
    // Polling comes first, so a change of windowInactive made during the poll is acted on in the
    // same call.
    POLL_run(0);
    focusStep();
    return deviceSuspended.load();
}

int DISPLAY_restoreDevice()
{
    // A device that is not ready gets one minimise-and-restore cycle to recover. If it is still
    // not ready, driver kind 1 carries on regardless, while other kinds give up until a later
    // attempt.
    if (KARVEN_getstate(KARVEN_STATE_DEVICEREADY) == 0) {
        GRAPH_showwindow(GRAPH_SHOW_FORCEMINIMIZE);
        GRAPH_showwindow(GRAPH_SHOW_RESTORE);
        THREAD_sleep(1);
        if (hardwareInfo.driverKind != 1 && KARVEN_getstate(KARVEN_STATE_DEVICEREADY) == 0) {
            minimise();
            return 0;
        }
    }
    // The device must be out of suspension before textures are loaded again, and the old ones are
    // dropped first. Presenting, sound and the network notice follow only after the load worked,
    // so a failure leaves them in their suspended state.
    KARVEN_setstate(KARVEN_STATE_SUSPEND, 0);
    KARVEN_clip(0, 0, DISPLAY_screenWidth(), DISPLAY_screenHeight());
    DTEX_unloadvram();
    KARVEN_treset();
    if (DTEX_loadvram() < 0) {
        minimise();
        return 0;
    }
    KARVEN_setstate(KARVEN_STATE_PRESENT, 1);
    FE_setRefreshFlag();
    AUDSYS_restoreVolumes();
    NETPLAY_service(NETPLAY_OP_DISPLAY_SUSPENDED, nullptr, 0);
    return 1;
}

void DISPLAY_waitWhileInactive()
{
    while (windowInactive.load() || deviceSuspended.load()) {
        if (MMLAUNCH_getState() == 2)
            GRAPH_showwindow(GRAPH_SHOW_RESTORE);
        POLL_run(0);
        focusStep();
        // This can return with the window still inactive, so the caller has to check for an exit
        // request itself.
        if (GRAPH_exitrequested())
            return;
        if (windowInactive.load())
            THREAD_sleep(10); // in the background: no need to spin
    }
}

void DISPLAY_reset()
{
    modes[0] = modes[1] = DEFAULT_MODE;
    lastSet = DisplayMode{};
    requested = DisplayMode{};
    fullScreen = 1;
    firstOpen = 1;
    buffersCleared = 0;
    firstSet = 1;
    windowInactive.store(0);
    deviceSuspended.store(0);
    // The hook is taken out only while it is still the installed handler; otherwise a handler set
    // later would be lost. This must happen before previousSizeHandler is forgotten.
    if (GRAPH_getmsghandler(GRAPH_MSG_SIZE) == DISPLAY_activateHook)
        GRAPH_setmsghandler(GRAPH_MSG_SIZE, previousSizeHandler);
    previousSizeHandler = nullptr;
}

// ---------------------------------------------------------------- hardware record

void GAME_readHardwareInfo()
{
    std::memset(&hardwareInfo, 0, sizeof hardwareInfo);
    // The clock is measured while start-up goes on; the record takes it when
    // it is first read.
    CPU_detectinbackground();
    clockPending = 1;
    hardwareInfo.cpuKind = CPU_features.amd ? 1 : CPU_features.cyrix ? 2 : 0;
    hardwareInfo.cpuHasTimeStamp = CPU_features.tsc ? 1 : 0;
    hardwareInfo.recordKind = 4;
    uint64_t kb = MEM_physical() / 1024;
    // Capped to fit 32 bits: 2 TB or more is recorded as 0x7FFFFFFF KB.
    hardwareInfo.memoryKB = kb > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(kb);

    const KarvenInfo *info = KARVEN_about();
    // Without driver information the display and driver fields stay 0, including driverKind.
    if (!info)
        return;
    int caps = 1;
    static const int sizes[5][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}};
    if (info->modes) {
        // Modes are numbered from 1, in line with KARVEN_choosemode's 0 for "none", so entry 0 is
        // not read.
        for (int n = 1; n <= info->modeCount; n++) {
            const KarvenMode &m = info->modes[n];
            if (m.bits == 15)
                caps |= 1 << 3;
            if (m.bits == 16)
                caps |= 1 << 4;
            // The position in the table gives the bit. A driver with 640 x 480 and 1024 x 768,
            // both 16-bit, ends with 1 + 16 + 1024 + 4096 = 5137.
            for (int s = 0; s < 5; s++)
                if (m.width == sizes[s][0] && m.height == sizes[s][1])
                    caps |= 1 << (10 + s);
        }
    }
    hardwareInfo.displayCaps = caps;
    hardwareInfo.driverWordB = 7;
    // The signature's lowest byte is masked off, so it plays no part in the choice.
    if ((info->signature & 0xFFFFFF00u) == KARVEN_SIGNATURE_ACCEL) {
        hardwareInfo.driverKind = 1;
        hardwareInfo.driverWordA = 7;
    } else {
        hardwareInfo.driverKind = 2;
        hardwareInfo.driverWordA = 6;
    }
    hardwareInfo.driverDevice = info->device;
    int64_t textureKB = info->textureMemory / 1024;
    // Unless texture memory is separate, six bytes per pixel of the match mode are taken off. At
    // 640 x 480 that is 1800 KB, so 8192 KB leaves 6392. The 64-bit factor keeps the product from
    // overflowing.
    if (info->separateTexture != 1)
        textureKB -= 6LL * modes[1].width * modes[1].height / 1024;
    hardwareInfo.textureKB = static_cast<int32_t>(textureKB);
    int d = info->device;
    bool oldBoard = hardwareInfo.driverKind == 2 && (d == 3 || d == 12 || d == 14 || d == 20 || d == 23);
    // Bit 10 makes 7 into 1031. It stays clear only for driver kind 2 with one of the listed
    // device numbers.
    if (!oldBoard)
        hardwareInfo.driverWordB |= 1 << 10;
}

HardwareInfo *GAME_getHardwareInfo()
{
    // The measurement is collected once, at the first read after GAME_readHardwareInfo, and cpuMHz
    // is 0 until then. 450000000 is stored as 450.
    if (clockPending) {
        clockPending = 0;
        hardwareInfo.cpuMHz = static_cast<int32_t>(CPU_detect() / 1000000);
    }
    return &hardwareInfo;
}
