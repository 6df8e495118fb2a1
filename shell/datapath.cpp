// Data paths, file access and start-up messages.
#include "shell/datapath.h"

#include "cmn/asyncfile.h"
#include "cmn/config.h"
#include "cmn/fileops.h"
#include "cmn/filesys.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/unpack.h"
#include "data/text.h"
#include "pc/file.h"
#include "pc/karven.h"
#include "pc/lock.h"
#include "pc/msgbox.h"
#include "pc/path.h"
#include "pc/sys.h"
#include "pc/thread.h"
#include "pc/timer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set by DATAPATH_init and cleared by DATAPATH_disable. DATAPATH_load alone tests it, so while it
// is 0 loads return NULL at once, without a fatal box, but building paths, saving, mounting and
// size queries still work.
int g_enabled = 0;
// Both base directories are joined to names by plain concatenation, so each must end with its
// separator or be empty.
char g_installDir[DATAPATH_SIZE];
char g_discDir[DATAPATH_SIZE];
// When nonzero, DATAPATH_build looks only in the disc directory and DATAPATH_save refuses to
// write.
int g_runFromDisc = 0;

// A slot ties a running load to the callback its caller wants. The handle has three states: -1
// free, 0 reserved while the load is being started, above 0 the load's own handle.
struct AsyncSlot {
    int handle; // -1 free
    void (*done)(void *buffer, int handle);
};
AsyncSlot g_slots[DATAPATH_ASYNCSLOTS] = {{-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr},
                                          {-1, nullptr}, {-1, nullptr}, {-1, nullptr}, {-1, nullptr}};
// Guards g_slots. It is created by the first DATAPATH_asyncReset, which DATAPATH_asyncLoad calls
// itself if nobody has.
LOCK_object *g_slotLock = nullptr;

// GAME_installMessage and GAME_startupMessage both return this buffer, so a message is valid only
// until the next call of either.
char g_message[1024];
char g_locale[16];

// The box and the exit are reached through pointers so that DATAPATH_setBoxFunctions can replace
// them.
int (*g_show)(const char *, const char *, int, int) = MSGBOX_show;
void (*g_exit)(int) = [](int status) { SYS_exit(status); };

bool g_timingKept = false;
unsigned g_timingLast = 0;

// The position in this table is the language id that LANGUAGE_ID, systemLanguage and kBuiltIn use,
// so the order must not change without them.
const char *const kLanguageNames[DATAPATH_LANGUAGES] = {"english", "american", "french",  "german", "italian",
                                                        "spanish", "swedish",  "dutch",   "portbrzl", "greek",
                                                        "hebrew",  "japanese", "korean",  "debug"};

// Indexed by language id. The NULL entry and the ids past the end (9 and up) fall back to entry 0
// in GAME_installMessage. The text is UTF-8 in hex escapes; an escape takes in every hex digit
// after it, so a letter from a to f directly behind one would need the string split there.
const char *const kBuiltIn[] = {
    "KAVO %d is not installed correctly. Please reinstall.",
    nullptr,
    "KAVO %d est mal install\xc3\xa9. Merci de renouveler l'op\xc3\xa9ration.",
    "KAVO %d ist nicht korrekt installiert. Bitte neu installieren.",
    "KAVO %d non \xc3\xa8 installato correttamente. Si prega di reinstallarlo.",
    "KAVO %d no se encuentra instalado correctamente. Inst\xc3\xa1lalo otra vez.",
    "KAVO %d \xc3\xa4r inte r\xc3\xa4tt installerat. Ominstallera.",
    "KAVO %d is niet goed geinstalleerd. Installeer het spel nogmaals.",
    "KAVO %d n\xc3\xa3o foi instalado corretamente. Por favor, reinstale.",
};

// The environment's locale names and the language ids of the system
// locale table, with the primary-language ids the start-up messages use.
struct LocaleRow {
    const char *name; // language_TERRITORY, or a bare language
    unsigned id;
};
// DATAPATH_readLocale takes the first match. The bare language rows serve territories that are not
// listed: "fr_LU" finds no row of its own and ends at "fr", 0x040c.
const LocaleRow kLocales[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0c09}, {"en_CA", 0x1009}, {"en_IE", 0x1809},
    {"en", 0x0409},    {"fr_FR", 0x040c}, {"fr_BE", 0x080c}, {"fr_CA", 0x0c0c}, {"fr_CH", 0x100c},
    {"fr", 0x040c},    {"de_DE", 0x0407}, {"de_CH", 0x0807}, {"de_AT", 0x0c07}, {"de", 0x0407},
    {"it_IT", 0x0410}, {"it", 0x0410},    {"es_ES", 0x0c0a}, {"es_MX", 0x080a}, {"es", 0x0c0a},
    {"sv_SE", 0x041d}, {"sv", 0x041d},    {"nl_NL", 0x0413}, {"nl_BE", 0x0813}, {"nl", 0x0413},
    {"pt_BR", 0x0416}, {"pt_PT", 0x0816}, {"pt", 0x0816},    {"el_GR", 0x0408}, {"el", 0x0408},
    {"he_IL", 0x040d}, {"he", 0x040d},    {"ja_JP", 0x0411}, {"ja", 0x0411},    {"ko_KR", 0x0412},
    {"ko", 0x0412},
};

// Primary language (low 10 bits of the id) to language id.
int systemLanguage(unsigned id)
{
    // The bits above the low 10 tell the territory and are dropped: 0x040c and 0x0c0c both give
    // 12, so French and Canadian French both become id 2. Unknown languages become 0.
    switch (id & 0x3FF) {
    case 9: return 0;
    case 12: return 2;
    case 7: return 3;
    case 16: return 4;
    case 10: return 5;
    case 29: return 6;
    case 19: return 7;
    case 22: return 8;
    case 8: return 9;
    case 13: return 10;
    case 17: return 11;
    case 18: return 12;
    default: return 0;
    }
}

// Joins a and b in out, whose size is cap including the terminator: lengths 4 and 5 need a cap of
// at least 10. When they don't fit nothing is cut short; out becomes empty and false is returned.
bool append(char *out, size_t cap, const char *a, const char *b)
{
    size_t la = std::strlen(a), lb = std::strlen(b);
    if (la + lb + 1 > cap) {
        out[0] = 0;
        return false;
    }
    // memmove lets a be out itself. The copy of b takes lb + 1 bytes to bring its terminator
    // along.
    std::memmove(out, a, la);
    std::memcpy(out + la, b, lb + 1);
    return true;
}

// A directory followed by "\" into a base-directory buffer; refused when
// too long.
bool setDir(char *dir, const char *value)
{
    // The path is built aside and copied only on success, so a refused value leaves the old
    // directory in place. DATAPATH_init relies on this to keep the executable's directory when
    // "INSTALL DIR" is too long.
    char tmp[DATAPATH_SIZE];
    size_t n = std::strlen(value);
    const char *sep = n && (value[n - 1] == '\\' || value[n - 1] == '/') ? "" : "\\";
    if (!append(tmp, sizeof tmp, value, sep)) {
        PRINT_print(PRINT_ALERT, "DATAPATH_init - directory name too long: %s\n", value);
        return false;
    }
    std::memcpy(dir, tmp, sizeof tmp);
    return true;
}

// Turns zero-terminated UTF-16 into UTF-8 for the message box; NULL gives an empty string.
std::string utf8(const char16_t *text)
{
    std::string out;
    for (; text && *text; text++) {
        unsigned c = *text;
        // A surrogate pair is two units for one character, hence the extra step of text. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. Looking at
        // text[1] stays in bounds because the last unit is followed by the terminator.
        if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (unsigned)(text[1] - 0xDC00);
            text++;
        }
        if (c < 0x80)
            out += (char)c;
        else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xF0 | (c >> 18));
            out += (char)(0x80 | ((c >> 12) & 0x3F));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Returns NULL in each case, so DATAPATH_load can write "return fail(fatal)" on its error paths.
// With fatal set, the box it shows also calls the exit function.
void *fail(int fatal)
{
    if (fatal)
        GAME_messageBox(nullptr, utf8(TEXT_get(1064)).c_str(), GAME_BOX_OK, GAME_BOX_KIND_FATAL);
    return nullptr;
}

// Leaves out empty on any failure, and also for a program directly in the root directory;
// DATAPATH_init then uses the working directory instead.
void executableDir(char *out, size_t cap)
{
    out[0] = 0;
    char path[4096];
    // readlink writes no terminator, so one byte is held back for the one added below.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return;
    path[n] = 0;
    char *slash = std::strrchr(path, '/');
    if (!slash)
        return;
    *slash = 0;
    // The strict comparison leaves a spare byte beyond the terminator, which is the room setDir
    // needs to add its separator.
    if (std::strlen(path) + 1 < cap)
        std::strcpy(out, path);
}

} // namespace

// A small formatter that knows only %d and %%, so a format read from a text file cannot ask for
// arguments that were not passed: "%s" comes out as "%s". Output is cut to fit cap and is
// terminated whenever cap is not 0; the result is the length written.
size_t GAME_formatNumbers(char *out, size_t cap, const char *format, const int *numbers, int count)
{
    if (!out || cap == 0)
        return 0;
    size_t n = 0;
    int used = 0;
    for (const char *p = format ? format : ""; *p && n + 1 < cap; p++) {
        if (p[0] == '%' && p[1] == 'd') {
            char number[16];
            // A %d beyond the given numbers prints 0: "%d-%d" with the single number 7 gives
            // "7-0".
            int len = std::snprintf(number, sizeof number, "%d", used < count ? numbers[used] : 0);
            used++;
            for (int i = 0; i < len && n + 1 < cap; i++)
                out[n++] = number[i];
            p++;
        } else if (p[0] == '%' && p[1] == '%') {
            out[n++] = '%';
            p++;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
    return n;
}

// Returns the locale as eight hex digits, such as "00000c0c" for fr_CA, or NULL when no variable
// is set or the name is unknown, as with "C". The string lives in g_locale and is overwritten by
// the next successful call.
const char *DATAPATH_readLocale()
{
    const char *value = nullptr;
    // The first variable that is set and not empty decides, even if its value then matches no row.
    for (const char *var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *v = std::getenv(var);
        if (v && *v) {
            value = v;
            break;
        }
    }
    if (!value)
        return nullptr;
    // "fr_CA.UTF-8@euro" → "fr_CA".
    char name[16];
    size_t n = 0;
    while (value[n] && value[n] != '.' && value[n] != '@' && n + 1 < sizeof name) {
        name[n] = value[n];
        n++;
    }
    name[n] = 0;
    // The first pass compares the whole name, the second only the part before the underscore. A
    // name without an underscore has nothing left to shorten and ends the search early.
    for (int pass = 0; pass < 2; pass++) {
        for (const LocaleRow &row : kLocales) {
            if (strcasecmp(row.name, name) == 0) {
                std::snprintf(g_locale, sizeof g_locale, "%08x", row.id);
                return g_locale;
            }
        }
        char *underscore = std::strchr(name, '_');
        if (!underscore)
            break;
        *underscore = 0; // the language alone
    }
    return nullptr;
}

// Settles the directories in order of rising priority: the working directory for both, the
// executable's directory for the install side, then the configuration. The configuration must be
// readable before this is called.
void DATAPATH_init()
{
    g_enabled = 1;
    char cwd[FILE_DIRECTORYSIZE];
    FILESYS_getdirectory(cwd);
    char exe[DATAPATH_SIZE];
    executableDir(exe, sizeof exe);
    g_installDir[0] = g_discDir[0] = 0;
    if (!setDir(g_discDir, cwd))
        g_discDir[0] = 0;
    if (!exe[0] || !setDir(g_installDir, exe))
        std::memcpy(g_installDir, g_discDir, sizeof g_installDir);
    // There are no discs to run from here.
    g_runFromDisc = 0;

    if (const char *locale = DATAPATH_readLocale()) {
        if (strcasecmp(locale, "0000040c") == 0)
            CONFIG_setint("SPECIAL_LEGAL_SCREEN", 1);
        // These are the ids of en_US, en_CA, fr_CA and es_MX in kLocales. They are compared as
        // text, so they must keep the eight-digit form DATAPATH_readLocale prints.
        for (const char *l : {"00000409", "00001009", "00000c0c", "0000080a"})
            if (strcasecmp(locale, l) == 0)
                CONFIG_setint("SPECIAL_XSELL_VIDEO", 1);
    }

    // Written first so that the setting exists even without a LANGUAGE entry; messageLanguage then
    // finds an id here and no longer asks the locale.
    CONFIG_setint("LANGUAGE_ID", 0);
    if (CONFIG_exists("LANGUAGE")) {
        const char *language = CONFIG_getstring("LANGUAGE");
        int id = 0;
        // A name that matches no entry leaves id at 0.
        for (int i = 0; language && i < DATAPATH_LANGUAGES; i++)
            if (strcasecmp(language, kLanguageNames[i]) == 0)
                id = i;
        CONFIG_setint("LANGUAGE_ID", id);
        // The directory settings are read only when LANGUAGE exists, and "INSTALL DIR" only when
        // "CD DRIVE" exists too.
        if (CONFIG_exists("CD DRIVE")) {
            const char *cd = CONFIG_getstring("CD DRIVE");
            // Copied as it stands, with no separator added, so the setting has to end with its
            // own.
            if (cd && std::strlen(cd) < DATAPATH_SIZE)
                std::strcpy(g_discDir, cd);
            else
                PRINT_print(PRINT_ALERT, "DATAPATH_init - \"CD DRIVE\" is too long\n");
            if (CONFIG_exists("INSTALL DIR")) {
                const char *install = CONFIG_getstring("INSTALL DIR");
                if (install && setDir(g_installDir, install))
                    g_runFromDisc = 0;
            }
        }
    }
    if (g_installDir[0]) {
        char native[PATH_MAX_NAME];
        // The install directory becomes the current one only if it can be found; otherwise an
        // alert is printed and start-up goes on.
        if (PATH_find(g_installDir, native, sizeof native, 0))
            FILESYS_setdirectory(g_installDir);
        else
            PRINT_print(PRINT_ALERT, "DATAPATH_init - no install directory %s\n", g_installDir);
    }
}

void DATAPATH_disable() { g_enabled = 0; }
const char *DATAPATH_installDir() { return g_installDir; }
const char *DATAPATH_discDir() { return g_discDir; }

// out must hold DATAPATH_SIZE bytes. A leading "!" means the rest is a complete path: "!save.dat"
// gives "save.dat" with no directory before it.
int DATAPATH_build(char *out, const char *name)
{
    if (!name)
        name = "";
    if (name[0] == '!')
        return append(out, DATAPATH_SIZE, "", name + 1) ? 1 : 0;
    if (g_runFromDisc)
        return append(out, DATAPATH_SIZE, g_discDir, name) ? 1 : 0;
    // An installed file wins over the disc's. If it is missing or its path is too long, the disc
    // path is returned without checking that it exists, so a result of 1 promises a path, not a
    // file.
    if (append(out, DATAPATH_SIZE, g_installDir, name) && FILE_exists(out))
        return 1;
    return append(out, DATAPATH_SIZE, g_discDir, name) ? 1 : 0;
}

// With a destination the data ends up there and that pointer is returned; otherwise the caller
// owns the returned buffer. No size is passed for the destination, so it must hold the whole file,
// or the whole unpacked data when unpack is set.
void *DATAPATH_load(const char *name, void *destination, int flags, int fatal, int unpack)
{
    if (!g_enabled)
        return nullptr;
    char path[DATAPATH_SIZE];
    if (!DATAPATH_build(path, name))
        return fail(fatal);
    POLL_run(0);
    int size = 0;
    void *loaded = FILE_tryloadallocsize(path, &size, flags);
    if (!loaded)
        return fail(fatal);
    if (unpack) {
        if (destination) {
            // Into a destination, data for which UNPACK_size gives 0 is a failure; without one,
            // the same data is handed over as loaded.
            size_t capacity = UNPACK_size(loaded, (size_t)size);
            size_t n = capacity ? UNPACK_data(loaded, (size_t)size, destination, capacity) : 0;
            FILE_free(loaded);
            return n ? destination : fail(fatal);
        }
        size_t n = UNPACK_size(loaded, (size_t)size);
        if (n == 0)
            return loaded; // not packed
        // MEM_alloc takes the size as an int, so larger sizes are turned away before the cast.
        void *out = n < 0x7FFFFFFF ? MEM_alloc(path, (int)n, flags) : nullptr;
        if (!out) {
            FILE_free(loaded);
            return fail(fatal);
        }
        // The packed copy is released before the result is tested, so both outcomes below have
        // only the new buffer left to deal with.
        size_t got = UNPACK_data(loaded, (size_t)size, out, n);
        FILE_free(loaded);
        if (got == 0) {
            MEM_free(out);
            return fail(fatal);
        }
        return out;
    }
    if (destination) {
        MEM_copy(destination, loaded, size);
        FILE_free(loaded);
        return destination;
    }
    return loaded;
}

int DATAPATH_exists(const char *name)
{
    char path[DATAPATH_SIZE];
    return DATAPATH_build(path, name) && FILE_exists(path) ? 1 : 0;
}

int DATAPATH_size(const char *name)
{
    char path[DATAPATH_SIZE];
    return DATAPATH_build(path, name) ? FILE_trygetsize(path) : 0;
}

int DATAPATH_save(const char *name, const void *data, int bytes)
{
    if (g_runFromDisc || !name)
        return 0;
    char path[DATAPATH_SIZE];
    // Saves go to the install directory or, with "!", to the path as given. They do not use
    // DATAPATH_build, whose fallback could lead to the disc directory.
    if (!append(path, sizeof path, name[0] == '!' ? "" : g_installDir, name[0] == '!' ? name + 1 : name))
        return 0;
    POLL_run(0);
    return FILE_trysavebuffer(path, data, bytes);
}

// Returns the mount id for DATAPATH_unmount, or 0 on failure. Since 0 stands for no mount,
// DATAPATH_unmount ignores it.
int DATAPATH_mount(const char *name, int flags)
{
    char path[DATAPATH_SIZE];
    if (!DATAPATH_build(path, name))
        return 0;
    // Clears an earlier error, so one found afterwards does not date from before this mount.
    FILE_setlasterror(0);
    int id = 0;
    if (!FILESYS_mount(path, flags, FILE_PRIORITY, &id))
        return 0;
    return id;
}

void DATAPATH_unmount(int mountId)
{
    if (mountId)
        FILESYS_unmount(mountId, FILE_PRIORITY);
}

void *DATAPATH_loadFile(const char *name, int flags) { return DATAPATH_load(name, nullptr, flags, 0, 0); }

void *DATAPATH_loadFileSize(const char *name, int flags, int *outSize)
{
    int size = DATAPATH_size(name);
    // A size of 0 alone does not rule out an existing empty file, so existence is asked as well
    // before giving up.
    void *data = size > 0 || DATAPATH_exists(name) ? DATAPATH_loadFile(name, flags) : nullptr;
    if (outSize)
        *outSize = data ? size : 0;
    return data;
}

void DATAPATH_freeFile(void *buffer)
{
    if (buffer)
        MEM_free(buffer);
}

int DATAPATH_fileExists(const char *name) { return DATAPATH_exists(name); }

void *DATAPATH_hookLoad(const char *name, int flags) { return DATAPATH_load(name, nullptr, flags, 0, 0); }
void *DATAPATH_hookLoadUnpack(const char *name, int flags) { return DATAPATH_load(name, nullptr, flags, 0, 1); }
int DATAPATH_hookLoadInto(const char *name, void *destination)
{
    // A NULL destination is refused before the call, because DATAPATH_load would take it as a
    // request for a new buffer, and that buffer would be lost in the conversion to 1 or 0.
    return destination && DATAPATH_load(name, destination, 0, 0, 0) ? 1 : 0;
}
int DATAPATH_hookLoadUnpackInto(const char *name, void *destination)
{
    return destination && DATAPATH_load(name, destination, 0, 0, 1) ? 1 : 0;
}
int DATAPATH_hookExists(const char *name) { return DATAPATH_exists(name); }
int DATAPATH_hookSize(const char *name) { return DATAPATH_size(name); }

// ------------------------------------------------------------ asynchronous

void DATAPATH_asyncReset()
{
    if (!g_slotLock)
        g_slotLock = LOCK_create();
    LOCK_enter(g_slotLock);
    for (AsyncSlot &slot : g_slots)
        slot = {-1, nullptr};
    LOCK_leave(g_slotLock);
}

// Returns the load's handle, or -1 when the path is too long, the asynchronous loader is not
// initialised, all slots are in use or the load cannot start. The optional handle output gets the
// same value.
int DATAPATH_asyncLoad(const char *name, int, void (*done)(void *buffer, int handle), int *handle)
{
    if (handle)
        *handle = -1;
    if (!g_slotLock)
        DATAPATH_asyncReset();
    char path[DATAPATH_SIZE];
    if (!DATAPATH_build(path, name) || !ASYNCFILE_initialised())
        return -1;
    // A slot first: a load whose handle could be stored nowhere is never
    // started.
    LOCK_enter(g_slotLock);
    AsyncSlot *slot = nullptr;
    for (AsyncSlot &s : g_slots)
        if (s.handle == -1 && !slot)
            slot = &s;
    if (!slot) {
        LOCK_leave(g_slotLock);
        return -1;
    }
    // With 0 stored, another thread's search passes this slot by, which allows the lock to be
    // released while ASYNCFILE_load runs.
    slot->handle = 0; // taken
    LOCK_leave(g_slotLock);
    ASYNCFILE_handle h = ASYNCFILE_load(path, 0);
    LOCK_enter(g_slotLock);
    if (h <= 0) {
        slot->handle = -1;
        LOCK_leave(g_slotLock);
        return -1;
    }
    slot->handle = h;
    slot->done = done;
    LOCK_leave(g_slotLock);
    // Stored before the callback is set, so that done can already find the handle there.
    if (handle)
        *handle = h;
    ASYNCFILE_setcallback(h, DATAPATH_asyncDone);
    return h;
}

// Completion callback given to ASYNCFILE_setcallback. It collects the buffer, frees the slot and
// passes the buffer on. A handle without a slot, for instance after DATAPATH_asyncCancel, is
// ignored.
int DATAPATH_asyncDone(int handle)
{
    void (*done)(void *, int) = nullptr;
    AsyncSlot *slot = nullptr;
    LOCK_enter(g_slotLock);
    for (AsyncSlot &s : g_slots)
        if (s.handle == handle && handle > 0)
            slot = &s;
    if (slot)
        done = slot->done;
    LOCK_leave(g_slotLock);
    if (!slot)
        return 0;
    void *buffer = nullptr;
    int bytes = 0;
    if (ASYNCFILE_release(handle, &buffer, &bytes) != 1)
        buffer = nullptr;
    // An empty result is delivered as NULL, so done sees a failed load and an empty file alike.
    if (bytes == 0 && buffer) {
        MEM_free(buffer);
        buffer = nullptr;
    }
    // The slot is freed before done runs, so done can start a new load even when all the slots
    // were taken.
    LOCK_enter(g_slotLock);
    slot->handle = -1;
    slot->done = nullptr;
    LOCK_leave(g_slotLock);
    // Ownership of the buffer passes to done; without a callback it is freed here. The call is
    // made outside the lock, since done may come back into these functions.
    if (done)
        done(buffer, handle);
    else if (buffer)
        MEM_free(buffer);
    return 0;
}

// Clears the slot before cancelling, so a completion arriving in between no longer calls done.
// Returns -1 for an unknown handle, otherwise what ASYNCFILE_cancel returns.
int DATAPATH_asyncCancel(int handle)
{
    if (!g_slotLock || handle <= 0)
        return -1;
    LOCK_enter(g_slotLock);
    AsyncSlot *slot = nullptr;
    for (AsyncSlot &s : g_slots)
        if (s.handle == handle)
            slot = &s;
    if (!slot) {
        LOCK_leave(g_slotLock);
        return -1;
    }
    slot->handle = -1;
    slot->done = nullptr;
    LOCK_leave(g_slotLock);
    return ASYNCFILE_cancel(handle);
}

// ---------------------------------------------------------------- messages

void DATAPATH_setBoxFunctions(int (*show)(const char *, const char *, int, int), void (*exitProgram)(int))
{
    g_show = show ? show : MSGBOX_show;
    g_exit = exitProgram ? exitProgram : [](int status) { SYS_exit(status); };
}

// Shows the box, translates the answer to a GAME_ANSWER code and, depending on kind, ends the
// program. Code after a fatal box must still cope with a return, because a replaced exit function
// may come back.
int GAME_messageBox(const char *title, const char *text, int buttons, int kind)
{
    // The button set indexes the two tables below, so an unknown value is replaced first, and
    // treated as fatal.
    if (buttons < 0 || buttons > 5) {
        buttons = GAME_BOX_ABORTRETRYIGNORE;
        kind = GAME_BOX_KIND_FATAL;
    }
    // Button set → the box's style and the answer it takes without a person.
    static const int styles[6] = {MSGBOX_ABORTRETRYIGNORE, MSGBOX_OK,    MSGBOX_OKCANCEL,
                                  MSGBOX_RETRYCANCEL,      MSGBOX_YESNO, MSGBOX_YESNOCANCEL};
    // Same order as styles. The choice matters with the kinds that end the program: an unattended
    // abort/retry/ignore box answers ignore, so GAME_BOX_KIND_ABORTENDS lets the program go on.
    static const int defaults[6] = {MSGBOX_IDIGNORE, MSGBOX_IDOK, MSGBOX_IDOK,
                                    MSGBOX_IDCANCEL, MSGBOX_IDYES, MSGBOX_IDYES};
    // A fatal box on the game thread: the 3D display and its window close
    // first, so that the box can be seen over a full-screen display.
    if (kind == GAME_BOX_KIND_FATAL && THREAD_iscurrent(nullptr))
        KARVEN_closewindow(1);
    int answer = g_show(title ? title : "KAVO 2002", text ? text : "", styles[buttons] | MSGBOX_ICONWARNING,
                        defaults[buttons]);
    int code;
    switch (answer) {
    case MSGBOX_IDABORT: code = GAME_ANSWER_ABORT; break;
    case MSGBOX_IDRETRY: code = GAME_ANSWER_RETRY; break;
    case MSGBOX_IDIGNORE: code = GAME_ANSWER_IGNORE; break;
    case MSGBOX_IDOK: code = GAME_ANSWER_OK; break;
    case MSGBOX_IDYES: code = GAME_ANSWER_YES; break;
    case MSGBOX_IDNO: code = GAME_ANSWER_NO; break;
    default: code = GAME_ANSWER_CANCEL; break;
    }
    // A fatal box ends the program whatever was answered; the other three kinds do so only on
    // their own answer.
    if (kind == GAME_BOX_KIND_FATAL || (kind == GAME_BOX_KIND_CANCELENDS && code == GAME_ANSWER_CANCEL) ||
        (kind == GAME_BOX_KIND_ABORTENDS && code == GAME_ANSWER_ABORT) ||
        (kind == GAME_BOX_KIND_NOENDS && code == GAME_ANSWER_NO))
        g_exit(GAME_EXIT_FAILURE);
    return code;
}

namespace {

// A language id to use for a message: -1 is the chosen one; anything out of
// the table is the first language.
int messageLanguage(int language)
{
    if (language < 0) {
        if (CONFIG_exists("LANGUAGE_ID"))
            language = CONFIG_getint("LANGUAGE_ID");
        else {
            const char *locale = DATAPATH_readLocale();
            // The locale string is hexadecimal: "0000040c" is read as 0x040c, which systemLanguage
            // turns into 2.
            language = locale ? systemLanguage((unsigned)std::strtoul(locale, nullptr, 16)) : 0;
        }
    }
    return language < 0 || language >= DATAPATH_LANGUAGES ? 0 : language;
}

} // namespace

const char *GAME_installMessage(int language)
{
    language = messageLanguage(language);
    const char *builtIn = language < (int)(sizeof kBuiltIn / sizeof *kBuiltIn) && kBuiltIn[language]
                              ? kBuiltIn[language]
                              : kBuiltIn[0];
    const int numbers[1] = {2002};
    GAME_formatNumbers(g_message, sizeof g_message, builtIn, numbers, 1);
    return g_message;
}

void GAME_installFailure(const char *file, const char *reason)
{
    PRINT_print(PRINT_ALERT, "%s %s\n", file ? file : "", reason ? reason : "");
    GAME_messageBox(nullptr, GAME_installMessage(-1), GAME_BOX_OK, GAME_BOX_KIND_FATAL);
}

// Picks one of four start-up messages, ids 4055 to 4058, from the language's text file; an index
// outside 0 to 3 counts as 0. If the file or the string cannot be had, the built-in install
// message is returned instead.
const char *GAME_startupMessage(int index, int language)
{
    if (index < 0 || index > 3)
        index = 0;
    language = messageLanguage(language);
    const int numbers[2] = {2002, 60};
    // Straight from the disk with the standard functions: the file system
    // may not be running yet.
    std::string name = std::string("data\\cmn\\fe\\") + TEXT_getLanguageFile(language);
    char native[PATH_MAX_NAME];
    struct stat st;
    if (PATH_find(name.c_str(), native, sizeof native, 0) && stat(native, &st) == 0 && S_ISREG(st.st_mode)) {
        if (FILE *f = std::fopen(native, "rb")) {
            std::string bytes;
            char piece[4096];
            size_t n;
            // Reading stops once 16 MiB have been gathered, which bounds the memory an oversized
            // file can take.
            while ((n = std::fread(piece, 1, sizeof piece, f)) > 0 && bytes.size() < (16u << 20))
                bytes.append(piece, n);
            std::fclose(f);
            const char16_t *text = TEXT_findString(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(),
                                                   4055 + index);
            if (text) {
                // The string found points into bytes, so it is converted and copied to g_message
                // before bytes goes out of scope. The format may use two numbers, 2002 first and
                // then 60.
                GAME_formatNumbers(g_message, sizeof g_message, utf8(text).c_str(), numbers, 2);
                return g_message;
            }
        }
    }
    return GAME_installMessage(language);
}

// Prints the time since the last printed checkpoint, if CD_TIMING_ON is set. Ticks are shown as
// hundredths of a second: now 1250 after 1200 prints 50, 0.50 and 12.50.
void TIMING_checkpoint(const char *text)
{
    if (!CONFIG_getint("CD_TIMING_ON"))
        return;
    if (!text)
        text = "";
    unsigned now = TIMER_ticks();
    // The first checkpoint has nothing to measure from, so it takes its own time as the start and
    // reports 0.
    if (!g_timingKept) {
        g_timingLast = now;
        g_timingKept = true;
    }
    // The unsigned subtraction still gives the right distance when the tick counter wraps round
    // between two checkpoints.
    int since = (int)(now - g_timingLast);
    // A "0" as the eleventh character marks a checkpoint that is printed only if time has passed.
    // The length test keeps the look at text[10] inside the string.
    if (std::strlen(text) > 10 && text[10] == '0' && since == 0)
        return;
    std::printf("TIME {%3d} (%2.2f)[%2.2f] (%s)\n", since, since * 0.01, now * 0.01, text);
    std::fflush(stdout);
    g_timingLast = now;
}
