// Front-end resources: pools, base paths, file hooks, art directories, the
// screen-resource stack and the pause archive.
#include "frontend/feres.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>

#include "cmn/big.h"
#include "cmn/fileops.h"
#include "cmn/mem.h"
#include "cmn/print.h"
#include "cmn/shape.h"
#include "cmn/texpage.h"
#include "cmn/unpack.h"
#include "frontend/framework/fe.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/texmgr.h"
#include "pc/path.h"
#include "shell/options.h"

namespace {

constexpr int ALLOC_DROPPED = 0xF00; // flag bits the pools do not take
constexpr int PAGE_KIND = 6;
constexpr int PAGE_SIZE = 256;
const char *const PAUSE_ARCHIVE = "data\\beart\\pause.big";

// Indexed by language number. Language 13 shares the suffix of language 0.
const char *const suffixes[FERES_LANGUAGES] = {".uka", ".ama", ".fra", ".gea", ".ita", ".spa", ".swa",
                                               ".dua", ".poa", ".gra", ".hea", ".jap", ".koa", ".uka"};

// A pool is a block of memory and the number of the heap set up inside it; -1 means no pool. This
// block comes from MEM_alloc and the temporary one from operator new, so each has to be released
// by its own counterpart.
void *permBlock;
int permHeap = -1;
void *tempBlock;
int tempHeap = -1;
// Owned copies, taken from the permanent pool when there is one; a null entry reads as an empty
// path.
char *paths[FERES_PATHS];

// Entry 0 loads a file as it is, entry 1 unpacks it; callers of FERES_loadFile choose by this
// index.
FERES_LoadHook loadHooks[2];
FERES_LoadIntoHook loadIntoHooks[2];
FERES_NameHook existsHook, sizeHook;
FERES_EventHook eventHooks[FERES_EVENT_HOOKS];
FERES_AsyncOpenHook openHook;
FERES_AsyncCloseHook closeHook;

// One loaded art archive. The file entries point into the archive's image, so they are valid only
// as long as it is.
struct Directory {
    char name[FERES_DIR_NAME + 1];
    void *archive;
    int size;
    FERESFILE *files;
};
// Slot 0 holds GLOBAL or PAUSE, slot 1 the directory of the current screen. Lookups search slot 0
// first.
Directory *slots[2];

// One level of the screen stack, linked to the level under it. It owns its layout image.
struct ScreenRes {
    char name[FERES_SCREEN_NAME + 1];
    int ownsImage;
    void *image;
    int size;
    ScreenRes *below;
};
ScreenRes *top;
int depth;

void *pauseArchive;
int pauseSize;

// Default hooks: the whole-file operations of the file layer.
void *loadPlain(const char *name, int flags) { return FILE_tryloadalloc(name, flags); }
void *loadUnpacked(const char *name, int flags) { return FILE_loadpackdata(name, flags); }
// The loader's byte count is turned into 1 or 0, as the hook reports success and not a size.
int loadIntoPlain(const char *name, void *destination) { return FILE_tryloadinto(name, destination, 0) > 0; }
int loadIntoUnpacked(const char *name, void *destination) { return FILE_loadpackinto(name, destination, 0) > 0; }
int existsDefault(const char *name) { return FILE_exists(name); }
int sizeDefault(const char *name) { return FILE_trygetsize(name); }

// The buffer must hold n + 1 characters; longer text is cut and null becomes an empty string.
void copyText(char *out, const char *in, int n)
{
    std::snprintf(out, (size_t)n + 1, "%s", in ? in : "");
}

bool pauseMode() { return FE_isPauseMode() != 0; }

bool isPermanentDir(const char *name) { return !strcasecmp(name, "GLOBAL") || !strcasecmp(name, "PAUSE"); }

// base path n + name in out; false when it does not fit.
bool joinPath(int n, const char *name, char *out, size_t size)
{
    // An index out of range or an unset path gives an empty base, so the name stands alone. No
    // separator is added between the two, so a base path has to bring its own.
    const char *base = n >= 0 && n < FERES_PATHS && paths[n] ? paths[n] : "";
    const int written = std::snprintf(out, size, "%s%s", base, name ? name : "");
    return written >= 0 && (size_t)written < size;
}

// The flags of a pool block: the permanent heap when the flags name it,
// else the temporary one, else whichever exists (the general heap when
// neither does).
int flagsFor(int flags)
{
    flags &= ~ALLOC_DROPPED;
    // Only the permanent heap's number is honoured. With the permanent pool in heap 3 and the
    // temporary one in heap 4, a request for 3 gets 3, while one for 0 or any other heap gets 4.
    const int heap = flags & MEM_FLAG_HEAPMASK;
    flags &= ~MEM_FLAG_HEAPMASK;
    if (permHeap >= 0 && heap == permHeap)
        return flags | permHeap;
    if (tempHeap >= 0)
        return flags | tempHeap;
    if (permHeap >= 0)
        return flags | permHeap;
    return flags;
}

// Blocks that must outlive the temporary pool (the base paths).
void *allocPermanent(int size, const char *tag) { return MEM_alloc(tag, size, permHeap >= 0 ? permHeap : 0); }

void freeFiles(FERESFILE *f)
{
    while (f) {
        // The link is read before its record is freed. The file pointer is not freed, since it
        // leads into the archive's image.
        FERESFILE *next = f->next;
        FERES_free(f->shapes);
        FERES_free(f);
        f = next;
    }
}

void releaseSlot(int slot)
{
    Directory *d = slots[slot];
    if (!d)
        return;
    // The page set is released by the name stored in the record, so this comes before the record
    // is freed. The archive goes after the entries that point into it.
    if (d->name[0])
        TEXPAGE_releaseSet(d->name);
    freeFiles(d->files);
    FERES_free(d->archive);
    FERES_free(d);
    slots[slot] = nullptr;
}

bool isShapeMember(const BIG_member &m)
{
    static const char *const magics[] = {"SHPI", "SHPP", "SHPG", "SHPS", "SHPX"};
    // The size is tested first so that the comparison of four bytes and SHAPE_check have a whole
    // header to read.
    if (!m.data || m.size < SHAPE_FILEHEADER)
        return false;
    for (const char *magic : magics)
        if (!std::memcmp(m.data, magic, 4))
            return SHAPE_check(m.data, m.size) != 0;
    return false;
}

// The shape files of a loaded archive, entered in the FE shape table.
void readArchive(Directory *d, int kind)
{
    BIG_walk walk;
    BIG_member m;
    if (!BIG_walkbegin(&walk, d->archive, (size_t)d->size)) {
        PRINT_print(PRINT_ALERT, "FERES - art \"%s\" is not a whole archive (empty, cut or damaged)\n", d->name);
        return;
    }
    // Points at the link to fill next, so the files are appended and the list keeps the archive's
    // order.
    FERESFILE **link = &d->files;
    while (BIG_walknext(&walk, &m)) {
        if (!isShapeMember(m))
            continue;
        auto *f = static_cast<FERESFILE *>(FERES_alloc((int)sizeof(FERESFILE), "FERESFILE"));
        // Out of memory ends the walk; the files linked so far remain usable.
        if (!f)
            return;
        std::memset(f, 0, sizeof *f);
        copyText(f->name, m.name, FERES_FILE_NAME);
        f->file = m.data;
        f->count = SHAPE_count(m.data);
        if (f->count > 0) {
            // Five bytes for each shape: four characters of the name and a terminator.
            f->shapes = static_cast<char(*)[5]>(FERES_alloc(5 * f->count, "FERESFILE"));
            // With a count of 0 the loop below and the later lookups never touch the missing
            // names.
            if (!f->shapes)
                f->count = 0;
        }
        for (int i = 0; i < f->count; i++) {
            FERES_shapeFileName(m.data, i, f->shapes[i]);
            char path[64];
            // The table row is keyed by the member's file name and the shape's id together, so
            // equal ids in different files stay apart.
            std::snprintf(path, sizeof path, "%s", m.name);
            TEXMGR_add(path, FEUTIL_strToId(f->shapes[i]), kind);
        }
        *link = f;
        link = &f->next;
    }
}

} // namespace

// Looks at the first four bytes only, which must be readable. It does not check the contents;
// BIG_validate does that where it is needed.
int FERES_isBigArchive(const void *image) { return image && std::memcmp(image, "BIGF", 4) == 0; }

// ---------------------------------------------------------------- pools and paths

void FERES_init(int poolBytes, const char *path1, const char *path0, const char *path2)
{
    // An existing permanent pool is kept whatever size is asked. Note the argument order: path 1
    // comes before path 0.
    if (poolBytes > 0 && !permBlock) {
        permBlock = MEM_alloc("FE:RESPERM", poolBytes, 0);
        // MEM_HEAPS stands for no slot, so a failed allocation and a full heap table both miss the
        // test below. The base paths then come from the general heap.
        const int slot = permBlock ? MEM_freeheapslot() : MEM_HEAPS;
        if (slot < MEM_HEAPS && MEM_initheap(slot, "FERESPERM", permBlock, poolBytes, 16, 16, 0, 0, 1, 0))
            permHeap = slot;
        else if (permBlock) {
            PRINT_print(PRINT_ALERT, "FERES - no permanent pool\n");
            MEM_free(permBlock);
            permBlock = nullptr;
        }
    }
    // Comes after the pool is made, since the paths are allocated from it.
    FERES_setPath(0, path0);
    FERES_setPath(1, path1);
    FERES_setPath(2, path2);
    // Only empty entries get the defaults, so hooks installed before this call stay in place.
    if (!loadHooks[0])
        loadHooks[0] = loadPlain;
    if (!loadHooks[1])
        loadHooks[1] = loadUnpacked;
    if (!loadIntoHooks[0])
        loadIntoHooks[0] = loadIntoPlain;
    if (!loadIntoHooks[1])
        loadIntoHooks[1] = loadIntoUnpacked;
    if (!existsHook)
        existsHook = existsDefault;
    if (!sizeHook)
        sizeHook = sizeDefault;
}

void FERES_purge()
{
    // The temporary pool goes first, then the paths, and only then the permanent heap they were
    // allocated from.
    FERES_purgeTemp();
    for (char *&p : paths)
        p = static_cast<char *>(FERES_free(p));
    if (permHeap >= 0) {
        MEM_killheap(permHeap);
        permHeap = -1;
    }
    if (permBlock) {
        MEM_free(permBlock);
        permBlock = nullptr;
    }
    // Forgets custom hooks as well; the next FERES_init starts again from the defaults.
    for (auto &h : loadHooks)
        h = nullptr;
    for (auto &h : loadIntoHooks)
        h = nullptr;
    for (auto &h : eventHooks)
        h = nullptr;
    existsHook = sizeHook = nullptr;
    openHook = nullptr;
    closeHook = nullptr;
}

void FERES_initTemp(int bytes)
{
    // Everything in the old pool is released first, so pointers into it must not be kept across
    // this call. With a size of 0 or less the call does no more than that.
    FERES_purgeTemp();
    if (bytes <= 0)
        return;
    tempBlock = ::operator new((size_t)bytes, std::nothrow);
    const int slot = tempBlock ? MEM_freeheapslot() : MEM_HEAPS;
    if (slot < MEM_HEAPS && MEM_initheap(slot, "FERESTEMP", tempBlock, bytes, 16, 16, 0, 0, 1, 0)) {
        tempHeap = slot;
    } else {
        PRINT_print(PRINT_ALERT, "FERES - no temporary pool of %d bytes\n", bytes);
        ::operator delete(tempBlock);
        tempBlock = nullptr;
    }
    top = nullptr;
    depth = 0;
}

void FERES_purgeTemp()
{
    // Directories, pause archive and screens may all live in the temporary heap, so they are
    // released while it still exists. Each popped screen also fires the screen-pop event.
    releaseSlot(1);
    releaseSlot(0);
    FERES_closePauseArchive();
    while (top)
        FERES_popScreen();
    if (tempHeap >= 0) {
        MEM_killheap(tempHeap);
        tempHeap = -1;
    }
    if (tempBlock) {
        ::operator delete(tempBlock);
        tempBlock = nullptr;
    }
}

void FERES_setPath(int n, const char *path)
{
    if (n < 0 || n >= FERES_PATHS)
        return;
    // The old string goes before the new one is copied, so path must not point to the string being
    // replaced.
    FERES_free(paths[n]);
    paths[n] = nullptr;
    if (!path)
        return;
    const int length = (int)std::strlen(path);
    paths[n] = static_cast<char *>(allocPermanent(length + 1, "FERESPATH"));
    if (paths[n])
        std::memcpy(paths[n], path, (size_t)length + 1);
}

// Gives an empty string for an unset or unknown path, so the result can be printed or joined
// without a test.
const char *FERES_getPath(int n) { return n >= 0 && n < FERES_PATHS && paths[n] ? paths[n] : ""; }

void *FERES_alloc(int size, const char *tag, int flags)
{
    if (size < 0)
        return nullptr;
    return MEM_alloc(tag, size, flagsFor(flags));
}

// The null result lets a caller free a block and clear its pointer in one statement.
void *FERES_free(void *block)
{
    if (block)
        MEM_free(block);
    return nullptr;
}

int FERES_permFlags() { return permHeap >= 0 ? permHeap : 0; }
int FERES_tempFlags() { return flagsFor(0); }

// ---------------------------------------------------------------- files and hooks

void *FERES_loadFile(int pathIndex, const char *name, int flags, int, int hook)
{
    char path[512];
    // A bad hook number, an empty hook or a path too long for the buffer gives null, the same as a
    // failed load. The unnamed parameter is ignored.
    if (hook < 0 || hook > 1 || !loadHooks[hook] || !joinPath(pathIndex, name, path, sizeof path))
        return nullptr;
    return loadHooks[hook](path, flagsFor(flags));
}

int FERES_fileSize(int pathIndex, const char *name)
{
    char path[512];
    return sizeHook && joinPath(pathIndex, name, path, sizeof path) ? sizeHook(path) : 0;
}

int FERES_fileExists(int pathIndex, const char *name)
{
    char path[512];
    return existsHook && joinPath(pathIndex, name, path, sizeof path) ? existsHook(path) : 0;
}

void FERES_setLoadHook(int n, FERES_LoadHook hook)
{
    // Storing null switches this kind of load off: FERES_loadFile then returns null until a hook
    // is set again.
    if (n >= 0 && n < 2)
        loadHooks[n] = hook;
}
void FERES_setLoadIntoHook(int n, FERES_LoadIntoHook hook)
{
    if (n >= 0 && n < 2)
        loadIntoHooks[n] = hook;
}
void FERES_setSizeHook(FERES_NameHook hook) { sizeHook = hook; }
void FERES_setExistsHook(FERES_NameHook hook) { existsHook = hook; }
void FERES_setEventHook(int n, FERES_EventHook hook)
{
    if (n >= 0 && n < FERES_EVENT_HOOKS)
        eventHooks[n] = hook;
}
void FERES_setOpenHook(FERES_AsyncOpenHook hook) { openHook = hook; }
void FERES_setCloseHook(FERES_AsyncCloseHook hook) { closeHook = hook; }
void FERES_setAsyncHooks(FERES_AsyncOpenHook open, FERES_AsyncCloseHook close)
{
    openHook = open;
    closeHook = close;
}

void FERES_callHook(int n)
{
    // The hook is passed its own number, so one function can serve several events.
    if (n >= 0 && n < FERES_EVENT_HOOKS && eventHooks[n])
        eventHooks[n](n);
}

int FERES_callCloseHook(int arg) { return closeHook ? closeHook(arg) : -1; }

// ---------------------------------------------------------------- pause archive

void FERES_openPauseArchive()
{
    // Does nothing outside pause mode or when the archive is already open, so it may be called
    // repeatedly.
    if (!pauseMode() || pauseArchive || !loadHooks[0])
        return;
    // The name goes to the hook as it stands, without a base path.
    void *archive = loadHooks[0](PAUSE_ARCHIVE, flagsFor(0));
    if (!archive) {
        PRINT_print(PRINT_GENERAL, "FERES - no pause archive \"%s\"\n", PAUSE_ARCHIVE);
        return;
    }
    const int size = MEM_size(archive);
    // Checked once here, before the archive is published, so a damaged one is never searched.
    if (!BIG_validate(archive, (size_t)size)) {
        PRINT_print(PRINT_GENERAL, "FERES - pause archive \"%s\" is damaged: refused\n", PAUSE_ARCHIVE);
        FERES_free(archive);
        return;
    }
    pauseArchive = archive;
    pauseSize = size;
}

void FERES_closePauseArchive()
{
    pauseArchive = FERES_free(pauseArchive);
    pauseSize = 0;
}

void *FERES_getPauseArchive() { return pauseArchive; }

int FERES_pauseEntrySize(const char *name, void *archive)
{
    // Only the open archive is accepted, because pauseSize is the size of that image and of no
    // other.
    if (!archive || !name || archive != pauseArchive)
        return 0;
    void *entry = BIG_entrybynamesized(archive, (size_t)pauseSize, name);
    if (!entry)
        return 0;
    // BIG_lastsize is set by the lookup just made, so it must be read before another lookup
    // replaces it.
    const size_t stored = (size_t)BIG_lastsize;
    const size_t unpacked = UNPACK_size(entry, stored);
    // UNPACK_size gives 0 for an entry that is not packed, and the stored size is then the real
    // one: 300 stored and 0 unpacked gives 300.
    return (int)(unpacked ? unpacked : stored);
}

// ---------------------------------------------------------------- screen resources

void FERES_pushScreen(const char *name)
{
    auto *r = static_cast<ScreenRes *>(FERES_alloc((int)sizeof(ScreenRes), "FERESSCRN"));
    // Without memory the stack and its depth stay as they were.
    if (!r)
        return;
    std::memset(r, 0, sizeof *r);
    r->ownsImage = 1;
    copyText(r->name, name, FERES_SCREEN_NAME);
    r->below = top;
    top = r;
    depth++;
}

int FERES_loadScreen(const char *)
{
    // The event fires even with an empty stack. The argument is ignored: the name comes from the
    // screen on top. The result is 1 only when the layout led to a change of art directory.
    FERES_callHook(FERES_EVENT_SCREENLOAD);
    if (!top)
        return 0;
    ScreenRes *r = top;
    // Loading the same screen again replaces its image.
    r->image = FERES_free(r->image);
    r->size = 0;
    if (pauseMode()) {
        char entryName[40];
        std::snprintf(entryName, sizeof entryName, "%s.lbp", r->name);
        void *entry = pauseArchive ? BIG_entrybynamesized(pauseArchive, (size_t)pauseSize, entryName) : nullptr;
        const size_t stored = entry ? (size_t)BIG_lastsize : 0;
        if (entry) {
            const size_t unpacked = UNPACK_size(entry, stored);
            const size_t bytes = unpacked ? unpacked : stored;
            // The screen gets a copy of its own, unpacked if need be, so its layout does not
            // depend on the pause archive staying open. The limit keeps the size within an int.
            void *image = bytes <= 0x7FFFFFFF ? FERES_alloc((int)bytes, r->name) : nullptr;
            // A packed entry has to give exactly the announced number of bytes; a partial result
            // is dropped as if there were no layout.
            if (image && unpacked && UNPACK_unpack(entry, stored, image, bytes) != bytes)
                image = FERES_free(image);
            else if (image && !unpacked)
                std::memcpy(image, entry, stored);
            r->image = image;
            r->size = image ? (int)bytes : 0;
        }
        if (!r->image)
            PRINT_print(PRINT_GENERAL, "FERES - no layout \"%s\" in the pause archive\n", entryName);
        return 0;
    }
    char file[64];
    const char *dir = FE_getScreenDir(r->name);
    if (dir && *dir)
        std::snprintf(file, sizeof file, "%s\\%s.bly", dir, r->name);
    else
        std::snprintf(file, sizeof file, "%s.bly", r->name);
    r->image = FERES_loadFile(0, file, 0, 0, 1);
    if (!r->image) {
        PRINT_print(PRINT_GENERAL, "FERES - no layout for screen \"%s\" (%s%s)\n", r->name, FERES_getPath(0), file);
        return 0;
    }
    r->size = MEM_size(r->image);
    // The art directory's name takes bytes 16 to 31 of the layout, so anything shorter than 32
    // cannot hold it. The image stays with the screen all the same.
    if (r->size < 32)
        return 0;
    char art[FERES_DIR_NAME + 2];
    std::memcpy(art, static_cast<const char *>(r->image) + 16, 16);
    // The 16 bytes in the file may lack a terminator. The second cut keeps the name within the
    // length a Directory can store.
    art[16] = 0;
    art[FERES_DIR_NAME] = 0;
    // A directory already loaded is kept. An empty name also ends here when slot 1 is empty, as
    // the two strings are then equal.
    if (!strcasecmp(art, "COMMON") || !strcasecmp(art, FERES_getArtDirectory()))
        return 0;
    // The name comes from the file: one plain directory name or none.
    if (art[0] && (!PATH_isdatasafe(art) || std::strpbrk(art, "\\/|.:"))) {
        PRINT_print(PRINT_GENERAL, "FERES - layout of \"%s\" names no art directory\n", r->name);
        return 0;
    }
    TEXMGR_resetCache();
    if (slots[1] && !isPermanentDir(slots[1]->name)) {
        // Kind 1 marks the table rows that readArchive made for slot 1. They are dropped before
        // the archive they came from.
        TEXMGR_releaseKind(1);
        releaseSlot(1);
    }
    // An empty name leaves slot 1 without a directory, and the result is still 1.
    if (art[0])
        FERES_loadDirectory(art);
    return 1;
}

void FERES_popScreen()
{
    if (!top)
        return;
    ScreenRes *r = top;
    // The screen is unlinked before its memory goes, and the event fires last, so a hook already
    // sees the screen below as the current depth.
    top = r->below;
    depth--;
    FERES_free(r->image);
    FERES_free(r);
    FERES_callHook(FERES_EVENT_SCREENPOP);
}

int FERES_getScreenDepth() { return depth; }

// ---------------------------------------------------------------- art directories

const char *FERES_languageSuffix(int language)
{
    return language >= 0 && language < FERES_LANGUAGES ? suffixes[language] : ".abg";
}

void FERES_loadDirectory(const char *name)
{
    if (!name || !*name)
        return;
    const int slot = isPermanentDir(name) ? 0 : 1;
    // The old directory goes first, even if the new one then fails to load.
    releaseSlot(slot);
    auto *d = static_cast<Directory *>(FERES_alloc((int)sizeof(Directory), "FERESDIR", MEM_FLAG_HIGH));
    if (!d)
        return;
    std::memset(d, 0, sizeof *d);
    copyText(d->name, name, FERES_DIR_NAME);
    // Entered before the archive is loaded. If that fails, the slot still carries the name, so
    // FERES_loadScreen does not retry the same directory for each screen, and the lookups skip it
    // for want of an archive.
    slots[slot] = d;

    const GameOptions *options = OPTIONS_getCurrent();
    const char *suffix = FERES_languageSuffix(options ? OPTIONS_getLanguage(options) : 0);
    char archive[64];
    // In pause mode the archive lies directly under base path 0, otherwise in a directory of its
    // own name: "X.fra" against "X\X.fra" in language 2.
    if (pauseMode())
        std::snprintf(archive, sizeof archive, "%s%s", d->name, suffix);
    else
        std::snprintf(archive, sizeof archive, "%s\\%s%s", d->name, d->name, suffix);
    // Without a file for the language the extension is replaced by ".abg". The last dot is taken,
    // so a dot in the name itself survives.
    if (!FERES_fileExists(0, archive)) {
        char *dot = std::strrchr(archive, '.');
        if (dot)
            std::snprintf(dot, (size_t)(archive + sizeof archive - dot), ".abg");
    }
    d->archive = FERES_loadFile(0, archive, MEM_FLAG_HIGH, 0, 1);
    if (!d->archive) {
        PRINT_print(PRINT_GENERAL, "FERES - no art \"%s%s\"\n", FERES_getPath(0), archive);
        return;
    }
    d->size = MEM_size(d->archive);
    // The pages are registered under the directory's name, the same name releaseSlot passes to
    // release them.
    TEXPAGE_loadPack(d->name, d->archive, (size_t)d->size, PAGE_KIND, PAGE_SIZE, PAGE_SIZE, 0);
    readArchive(d, slot == 0 ? 0 : 1);
}

const char *FERES_getArtDirectory() { return slots[1] ? slots[1]->name : ""; }

// ---------------------------------------------------------------- lookups

const void *FERES_findScreenFile(const char *name, int *size)
{
    if (size)
        *size = 0;
    if (!name)
        return nullptr;
    // The top screen's own layout comes first and is matched against the whole name given, so a
    // name with a directory in front goes on to the archives.
    if (top && top->image) {
        char own[FERES_SCREEN_NAME + 8];
        std::snprintf(own, sizeof own, "%s.bly", top->name);
        if (!strcasecmp(own, name)) {
            if (size)
                *size = top->size;
            return top->image;
        }
    }
    const char *file = name;
    for (const char *p = name; *p; p++)
        if (*p == '\\' || *p == '/')
            file = p + 1;
    for (Directory *d : slots) {
        if (!d || !d->archive)
            continue;
        // The entry is returned as stored, possibly packed, and belongs to the archive: it is
        // valid until the slot is released.
        void *entry = BIG_entrybynamesized(d->archive, (size_t)d->size, file);
        if (entry) {
            if (size)
                *size = BIG_lastsize;
            return entry;
        }
    }
    return nullptr;
}

FERESFILE *FERES_findShapeFile(const char *name)
{
    if (!name)
        return nullptr;
    const char *file = name;
    for (const char *p = name; *p; p++)
        if (*p == '\\' || *p == '/')
            file = p + 1;
    // Slot 0 is searched first, so a file in the permanent directory hides one of the same name in
    // the screen's directory.
    for (Directory *d : slots)
        for (FERESFILE *f = d ? d->files : nullptr; f; f = f->next)
            if (!strcasecmp(f->name, file))
                return f;
    return nullptr;
}

void FERES_shapeName(const FERESFILE *file, int i, char *out)
{
    // The buffer must hold 5 characters; an unknown file or index leaves it empty.
    out[0] = 0;
    if (file && i >= 0 && i < file->count)
        std::memcpy(out, file->shapes[i], 5);
}

int FERES_shapeIndex(const FERESFILE *file, uint32_t id)
{
    char text[5];
    // The highest byte is the first character: 0x61626364 becomes "abcd".
    for (int shift = 24, n = 0; shift >= 0; shift -= 8)
        text[n++] = (char)(id >> shift);
    text[4] = 0;
    for (int i = 0; file && i < file->count; i++)
        if (!strncasecmp(file->shapes[i], text, 4))
            return i;
    // Also the answer when nothing matches, so a result of 0 does not prove that the shape exists.
    return 0;
}

int FERES_shapeCount(const FERESFILE *file) { return file ? file->count : 0; }

int FERES_shapeFileCount(const void *shapeFile) { return shapeFile ? SHAPE_count(shapeFile) : 0; }

void FERES_shapeFileName(const void *shapeFile, int i, char *out)
{
    // Starts at zero so that a null file gives an empty name.
    uint32_t word = 0;
    if (shapeFile)
        SHAPE_getname(shapeFile, i, &word);
    std::memcpy(out, &word, 4);
    out[4] = 0;
}
