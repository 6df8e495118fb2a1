// Print channels and devices, and the log file.
#include "cmn/print.h"

#include "pc/sys.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Formats a text once and hands it to the outputs that are switched on: a table of channels
// decides what passes and a table of devices decides where it goes. Switching, querying and
// printing go through ensureinit, which fills both tables on first use. A switch made through
// PRINT_setchannel or PRINT_setdevice is followed by the environment list, so the environment has
// the last word. The debugger output and the log file keep state between calls, each under its own
// mutex. Opening a log file switches its device on, and closing it switches the device off.
enum { FLAG_ON = 1, FLAG_NAMED = 2 };

struct PRINT_channel {
    const char *name;
    int flags;
};

struct PRINT_device {
    const char *name;
    void (*output)(int channel, const char *text);
    int flags;
};

void consoleprint(int, const char *text)
{
    std::fputs(text, stderr);
}

// Guards g_debugLine and g_debugLength, which carry an unfinished line from one call to the next.
std::mutex g_debugMutex;
char g_debugLine[1024];
// Stays at or below 1023, which leaves room for the closing zero.
size_t g_debugLength = 0;

// Collects text until a newline has come in, then passes on the whole buffer, including what
// follows the newline. So "a" and then "b\n" reach SYS_debugoutput as the one string "ab\n".
void debuggerprint(int, const char *text)
{
    std::lock_guard<std::mutex> guard(g_debugMutex);
    for (const char *s = text; *s; s++) {
        if (g_debugLength + 1 >= sizeof g_debugLine) { // a line too long: hand over what there is
            g_debugLine[g_debugLength] = 0;
            SYS_debugoutput(g_debugLine);
            g_debugLength = 0;
        }
        g_debugLine[g_debugLength++] = *s;
    }
    g_debugLine[g_debugLength] = 0;
    if (std::memchr(g_debugLine, '\n', g_debugLength)) {
        SYS_debugoutput(g_debugLine);
        g_debugLength = 0;
    }
}

// The position is the channel number, so the order must follow the enum in the header.
const char *const CHANNEL_NAMES[PRINT_NAMED] = {"all",      "real",  "alert", "general", "memory", "connection",
                                                "graphics", "file",  "input", "system",  "3d",     "font",
                                                "codec",    "math",  "ovgl",  "capture", "sound"};

PRINT_channel g_channels[PRINT_CHANNELS];
PRINT_device g_devices[PRINT_DEVICES];
// The release store in PRINT_init pairs with the acquire loads, so a thread that reads true also
// sees the filled tables.
std::atomic<bool> g_initialised{false};
std::mutex g_initMutex;

std::mutex g_logMutex;
FILE *g_log = nullptr;

void ensureinit()
{
    if (!g_initialised.load(std::memory_order_acquire))
        PRINT_init();
}

void setchannel(int index, int on)
{
    if (index < 0 || index >= PRINT_CHANNELS)
        return;
    for (int i = 0; i < PRINT_CHANNELS; i++) {
        // Index 0 hits all 64 entries, index 1 those with FLAG_NAMED, and any other index just its
        // own entry.
        bool hit = index == PRINT_ALL || (index == PRINT_REAL && (g_channels[i].flags & FLAG_NAMED)) || i == index;
        if (!hit)
            continue;
        if (on)
            g_channels[i].flags |= FLAG_ON;
        else
            g_channels[i].flags &= ~FLAG_ON;
    }
}

// Counts the leading characters that agree, ignoring ASCII case: "Gra" and "graphics" give 3.
int commonprefix(const char *a, const char *b)
{
    int n = 0;
    while (a[n] && b[n]) {
        char x = a[n], y = b[n];
        if (x >= 'A' && x <= 'Z')
            x = (char)(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = (char)(y - 'A' + 'a');
        if (x != y)
            break;
        n++;
    }
    return n;
}

// Applies a name list from the environment to the channels or devices.
void applyenv(bool channels)
{
    const char *value = std::getenv(channels ? "PRINT_CHANNEL" : "PRINT_DEVICE");
    if (!value)
        return;
    // strtok_r writes into the string it splits, so it gets a copy and the environment's own text
    // stays whole. Text past 255 characters is dropped.
    char list[256];
    size_t n = 0;
    for (; value[n] && n < sizeof list - 1; n++) {
        char c = value[n];
        list[n] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    }
    list[n] = 0;
    const char *seps = channels ? " ,;" : " ,";
    char *save = nullptr;
    // Blanks split the list, so "file log" arrives as two tokens: "file" selects that device by
    // four letters, and "log" matches no device and is skipped.
    for (char *token = strtok_r(list, seps, &save); token; token = strtok_r(nullptr, seps, &save)) {
        int on = 1;
        if (*token == '-' || (channels && *token == '!')) {
            on = 0;
            token++;
        }
        int best = -1, bestlen = 0;
        int count = channels ? (int)PRINT_CHANNELS : (int)PRINT_DEVICES;
        for (int i = 0; i < count; i++) {
            const char *name = channels ? ((g_channels[i].flags & FLAG_NAMED) ? g_channels[i].name : nullptr)
                                        : g_devices[i].name;
            if (!name)
                continue;
            int len = commonprefix(token, name);
            // Since bestlen starts at 0, a token with no shared first letter, or a lone "-",
            // leaves best at -1.
            if (len > bestlen) {
                bestlen = len;
                best = i;
            }
        }
        if (best < 0)
            continue;
        if (channels) {
            // PRINT_setchannel would not do here: it applies the environment again and would
            // recurse without end.
            setchannel(best, on);
        } else if (g_devices[best].output) {
            if (on)
                g_devices[best].flags |= FLAG_ON;
            else
                g_devices[best].flags &= ~FLAG_ON;
        }
    }
}

} // namespace

void PRINT_init()
{
    std::lock_guard<std::mutex> guard(g_initMutex);
    // Tested again under the lock, because another thread may have finished the set-up while this
    // one waited.
    if (g_initialised.load(std::memory_order_acquire))
        return;
    for (int i = 0; i < PRINT_CHANNELS; i++) {
        g_channels[i].name = i < PRINT_NAMED ? CHANNEL_NAMES[i] : nullptr;
        g_channels[i].flags = i < PRINT_NAMED ? FLAG_NAMED : 0;
    }
    for (auto &d : g_devices)
        d = PRINT_device{nullptr, nullptr, 0};
    g_devices[PRINT_DEVICE_CONSOLE] = PRINT_device{"console", consoleprint, 0};
    g_devices[PRINT_DEVICE_DEBUGGER] = PRINT_device{"debugger", debuggerprint, 0};
    g_devices[PRINT_DEVICE_FILELOG] = PRINT_device{"file log", PRINTFILE_print, 0};
    // Must come before the two calls below. They run ensureinit, which would otherwise enter
    // PRINT_init again and lock g_initMutex twice in one thread.
    g_initialised.store(true, std::memory_order_release);
    PRINT_setchannel(PRINT_ALERT, 1);
    PRINT_setdevice(PRINT_DEVICE_CONSOLE, 1);
}

void PRINT_reset() { g_initialised.store(false, std::memory_order_release); }

void PRINT_setchannel(int index, int on)
{
    ensureinit();
    setchannel(index, on);
    applyenv(true);
}

void PRINT_setdevice(int index, int on)
{
    ensureinit();
    if (index < 0 || index >= PRINT_DEVICES || !g_devices[index].output)
        return;
    if (on)
        g_devices[index].flags |= FLAG_ON;
    else
        g_devices[index].flags &= ~FLAG_ON;
    applyenv(false);
}

int PRINT_channelon(int index)
{
    ensureinit();
    return index >= 0 && index < PRINT_CHANNELS && (g_channels[index].flags & FLAG_ON);
}

int PRINT_deviceon(int index)
{
    ensureinit();
    return index >= 0 && index < PRINT_DEVICES && (g_devices[index].flags & FLAG_ON);
}

void PRINT_print(int channel, const char *format, ...)
{
    ensureinit();
    if (channel < 0 || channel >= PRINT_CHANNELS || !(g_channels[channel].flags & FLAG_ON) || !format)
        return;
    char text[2048];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    for (const PRINT_device &d : g_devices)
        if ((d.flags & FLAG_ON) && d.output)
            d.output(channel, text);
}

int PRINTFILE_open(const char *filename)
{
    ensureinit();
    // Opened before the old log is closed, so a failed open leaves the current log in use.
    FILE *f = filename ? std::fopen(filename, "wb") : nullptr;
    if (!f) {
        char msg[600];
        std::snprintf(msg, sizeof msg, "Failed to open %s for writing.\n", filename ? filename : "(null)");
        SYS_debugoutput(msg);
        return 0;
    }
    {
        std::lock_guard<std::mutex> guard(g_logMutex);
        if (g_log)
            std::fclose(g_log);
        g_log = f;
    }
    SYS_atexit(PRINTFILE_close);
    g_devices[PRINT_DEVICE_FILELOG].flags |= FLAG_ON;
    return 1;
}

void PRINTFILE_close()
{
    {
        std::lock_guard<std::mutex> guard(g_logMutex);
        if (g_log)
            std::fclose(g_log);
        g_log = nullptr;
    }
    g_devices[PRINT_DEVICE_FILELOG].flags &= ~FLAG_ON;
}

void PRINTFILE_print(int, const char *text)
{
    std::lock_guard<std::mutex> guard(g_logMutex);
    if (!g_log)
        return;
    size_t n = std::strlen(text);
    // Flushed after each text, so nothing waits in the stream's buffer. A failure goes straight to
    // SYS_debugoutput, because PRINT_print could lead back here while g_logMutex is held.
    if (std::fwrite(text, 1, n, g_log) != n || std::fflush(g_log) != 0)
        SYS_debugoutput("PRINTFILE_print: write failed.\n");
}
