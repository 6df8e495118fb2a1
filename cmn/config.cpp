// Configuration store: typed variables in one caller block (hash table at
// the start, bump arena behind it), the ini reader and the command line.
#include "cmn/config.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "cmn/big.h"
#include "cmn/hashtable.h"
#include "cmn/print.h"
#include "match/curve.h"
#include "shell/datapath.h"

#include <cstdlib>
#include <cstring>

namespace {

// Names read while absent, kept when "KAVO_CONFIG_MISSING" names a file in
// the environment; written there when the store shuts down. Tuning keys
// must all come from the ini sources, so this is how a run finds one that
// no source defines.
bool trackMissing;
std::set<std::string> missingNames;

void noteMissing(const char *name)
{
    if (trackMissing && name)
        missingNames.insert(name);
}

void writeMissing()
{
    const char *path = std::getenv("KAVO_CONFIG_MISSING");
    if (!trackMissing || !path)
        return;
    if (FILE *f = std::fopen(path, "w")) {
        for (const std::string &n : missingNames)
            std::fprintf(f, "%s\n", n.c_str());
        std::fclose(f);
    }
}

struct Store {
    int initialised = 0;
    int skipIniFiles = 0;
    HASHTABLE_table *table = nullptr;
    unsigned char *block = nullptr; // start of the block: keys and offsets are measured from here
    unsigned char *arenaStart = nullptr;
    unsigned char *arenaEnd = nullptr;
    unsigned char *arenaTop = nullptr;
    CONFIG_hook hooks[CONFIG_MAX_HOOKS] = {};
    int hookCount = 0;
    int buckets = 0;
    // Settings from outside the game (the command line, the user's ini
    // file): what their new variables took, and whether the one message
    // about refusing more was given.
    int outside = 0;
    size_t outsideBytes = 0;
    int outsideVars = 0;
    int outsideReported = 0;
};

Store g_store;

size_t round4(size_t n) { return (n + 3) & ~(size_t)3; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

char upperChar(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c; }

// Copies at most cap characters of the first n of src into dst (cap + 1 bytes).
void copyBounded(char *dst, size_t cap, const char *src, size_t n)
{
    if (n > cap)
        n = cap;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

// Appends text to a name buffer of cap characters, cutting what does not fit.
void appendBounded(char *dst, size_t cap, size_t &len, const char *text)
{
    for (; *text && len < cap; text++)
        dst[len++] = *text;
    dst[len] = 0;
}

uint32_t offsetOf(const void *p)
{
    return (uint32_t)(static_cast<const unsigned char *>(p) - g_store.block);
}

void *atOffset(uint32_t offset) { return g_store.block + offset; }

// True when an offset lies inside the part of the arena handed out so far.
bool inUsedArena(uint32_t offset, size_t bytes)
{
    size_t start = (size_t)(g_store.arenaStart - g_store.block);
    size_t top = (size_t)(g_store.arenaTop - g_store.block);
    return offset >= start && offset <= top && bytes <= top - offset;
}

void *arenaTake(size_t n)
{
    n = round4(n);
    size_t left = (size_t)(g_store.arenaEnd - g_store.arenaTop);
    if (n >= left) // the new top must stay strictly below the arena end
        return nullptr;
    if (g_store.outside &&
        g_store.outsideBytes + n > (size_t)(g_store.arenaEnd - g_store.arenaStart) / CONFIG_OUTSIDE_SHARE)
        return nullptr;
    void *p = g_store.arenaTop;
    g_store.arenaTop += n;
    if (g_store.outside)
        g_store.outsideBytes += n;
    return p;
}

void reportFull(const char *name, const char *what)
{
    if (g_store.outside) {
        // The user's settings ran out of their share: said once, on the
        // channel that is always on.
        if (!g_store.outsideReported)
            PRINT_print(PRINT_ALERT, "[CONFIG] - too many settings from the command line and the user's ini "
                                     "file; \"%s\" and any further new ones are ignored\n",
                        name);
        g_store.outsideReported = 1;
        return;
    }
    PRINT_print(PRINT_GENERAL, "[CONFIG] - %s full, \"%s\" not set\n", what, name);
}

CONFIG_var *findVar(const char *name)
{
    if (!g_store.initialised || !name)
        return nullptr;
    uint32_t off = HASHTABLE_find(g_store.table, name);
    return off ? static_cast<CONFIG_var *>(atOffset(off)) : nullptr;
}

// A new variable under the upper-cased copy of name. When that copy names an
// existing variable, the new one takes its place in the table.
CONFIG_var *createVar(const char *name, int32_t type, uint32_t value)
{
    size_t len = std::strlen(name);
    if (g_store.outside && g_store.outsideVars >= g_store.buckets / CONFIG_OUTSIDE_SHARE) {
        reportFull(name, "Configuration table");
        return nullptr;
    }
    unsigned char *saved = g_store.arenaTop;
    CONFIG_var *var = static_cast<CONFIG_var *>(arenaTake(sizeof(CONFIG_var)));
    char *copy = var ? static_cast<char *>(arenaTake(len + 1)) : nullptr;
    if (!copy) {
        g_store.arenaTop = saved;
        reportFull(name, "Configuration arena");
        return nullptr;
    }
    std::memcpy(copy, name, len + 1);
    CONFIG_upper(copy);
    var->type = type;
    var->value = value;
    if (HASHTABLE_add(g_store.table, copy, offsetOf(var)) < 0) {
        g_store.arenaTop = saved;
        reportFull(name, "Configuration table");
        return nullptr;
    }
    if (g_store.outside)
        g_store.outsideVars++;
    return var;
}

int setVar(const char *name, int32_t type, uint32_t value)
{
    if (!g_store.initialised || !name)
        return 0;
    CONFIG_var *var = findVar(name);
    if (!var)
        return createVar(name, type, value) ? 1 : 0;
    var->type = type;
    var->value = value;
    return 1;
}

CONFIG_hook hookOf(const char *name)
{
    CONFIG_var *var = findVar(name);
    if (!var || var->type != CONFIG_TYPE_FUNCTION || var->value >= (uint32_t)g_store.hookCount)
        return nullptr;
    return g_store.hooks[var->value];
}

uint32_t floatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Decimal integer as a 32-bit "%d" read gives it, held at the limits of the
// type when the digits run past them.
int32_t readDecimal(const char *s)
{
    bool negative = *s == '-';
    if (negative)
        s++;
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; s++) {
        v = v * 10 + (*s - '0');
        if (v > 0x80000000ll)
            v = 0x80000000ll;
    }
    if (negative)
        return (int32_t)-v;
    return v > 0x7FFFFFFF ? 0x7FFFFFFF : (int32_t)v;
}

// Lower-case hexadecimal digits behind "0x", held at 0xFFFFFFFF.
uint32_t readHex(const char *s)
{
    uint64_t v = 0;
    for (;; s++) {
        int d;
        if (*s >= '0' && *s <= '9')
            d = *s - '0';
        else if (*s >= 'a' && *s <= 'f')
            d = *s - 'a' + 10;
        else
            break;
        v = v * 16 + (uint64_t)d;
        if (v > 0xFFFFFFFFull)
            v = 0xFFFFFFFFull;
    }
    return (uint32_t)v;
}

int storeString(const char *name, const char *text)
{
    size_t n = std::strlen(text);
    CONFIG_var *var = findVar(name);
    if (var && var->type == CONFIG_TYPE_STRING) {
        // Readers may hold the old text: reuse it when the new one fits.
        char *cur = static_cast<char *>(atOffset(var->value));
        if (std::strlen(cur) >= n) {
            std::memcpy(cur, text, n + 1);
            return 1;
        }
    }
    unsigned char *saved = g_store.arenaTop;
    char *copy = static_cast<char *>(arenaTake(n + 1));
    if (!copy) {
        reportFull(name, "Configuration arena");
        return 0;
    }
    std::memcpy(copy, text, n + 1);
    if (!setVar(name, CONFIG_TYPE_STRING, offsetOf(copy))) {
        g_store.arenaTop = saved;
        return 0;
    }
    return 1;
}

} // namespace

int CONFIG_init(int entries, void *memory, int bytes)
{
    if (g_store.initialised)
        return 1;
    if (!memory || bytes <= 0)
        return 0;
    // Words in the block are 32-bit: start on a 4-byte boundary.
    unsigned char *mem = static_cast<unsigned char *>(memory);
    size_t skip = (size_t)(-(uintptr_t)mem & 3);
    if ((size_t)bytes < skip)
        return 0;
    mem += skip;
    bytes -= (int)skip;

    int buckets = 0;
    int tableBytes = HASHTABLE_size(entries > 0x20000000 ? 0x40000000 : (entries < 1 ? 1 : entries * 2), &buckets);
    if (!tableBytes || tableBytes >= bytes) {
        PRINT_print(PRINT_GENERAL, "[CONFIG] - Block of %d bytes too small for %d entries\n", bytes, entries);
        return 0;
    }
    g_store.table = HASHTABLE_init(mem, tableBytes, buckets, mem);
    if (!g_store.table)
        return 0;
    g_store.block = mem;
    g_store.arenaStart = mem + tableBytes;
    g_store.arenaEnd = mem + bytes;
    g_store.arenaTop = g_store.arenaStart;
    g_store.hookCount = 0;
    g_store.buckets = buckets;
    g_store.outside = 0;
    g_store.outsideBytes = 0;
    g_store.outsideVars = 0;
    g_store.outsideReported = 0;
    g_store.initialised = 1;
    trackMissing = std::getenv("KAVO_CONFIG_MISSING") != nullptr;
    missingNames.clear();
    return 1;
}

void CONFIG_shutdown()
{
    if (!g_store.initialised)
        return;
    writeMissing();
    g_store = Store{};
}

int CONFIG_setint(const char *name, int value)
{
    return setVar(name, CONFIG_TYPE_INT, (uint32_t)value);
}

int CONFIG_setfunction(const char *name, CONFIG_hook hook)
{
    if (!g_store.initialised || !name || !hook)
        return 0;
    int index = 0;
    while (index < g_store.hookCount && g_store.hooks[index] != hook)
        index++;
    if (index == g_store.hookCount) {
        if (g_store.hookCount == CONFIG_MAX_HOOKS) {
            reportFull(name, "Hook table");
            return 0;
        }
        g_store.hooks[g_store.hookCount++] = hook;
    }
    return setVar(name, CONFIG_TYPE_FUNCTION, (uint32_t)index);
}

int CONFIG_setvalue(const char *name, int type, uint32_t value)
{
    if (!g_store.initialised)
        return 0;
    // A word that the getters follow must be one the store handed out.
    switch (type) {
    case CONFIG_TYPE_STRING: {
        if (!inUsedArena(value, 1))
            return 0;
        size_t left = (size_t)(g_store.arenaTop - g_store.block) - value;
        if (!std::memchr(atOffset(value), 0, left))
            return 0;
        break;
    }
    case CONFIG_TYPE_BLOB: {
        if ((value & 3) || !inUsedArena(value, 4))
            return 0;
        int32_t len;
        std::memcpy(&len, atOffset(value), sizeof len);
        if (len < 0 || !inUsedArena(value, 4 + (size_t)len))
            return 0;
        break;
    }
    case CONFIG_TYPE_FUNCTION:
        if (value >= (uint32_t)g_store.hookCount)
            return 0;
        break;
    default:
        break;
    }
    return setVar(name, type, value);
}

int CONFIG_setblob(const char *name, const void *bytes, int n)
{
    if (!g_store.initialised || !name || n < 0 || (n > 0 && !bytes))
        return 0;
    CONFIG_var *var = findVar(name);
    if (var && var->type == CONFIG_TYPE_BLOB) {
        int32_t *record = static_cast<int32_t *>(atOffset(var->value));
        if (record[0] >= n) {
            if (n)
                std::memmove(record + 1, bytes, (size_t)n);
            record[0] = n;
            return 1;
        }
    }
    unsigned char *saved = g_store.arenaTop;
    int32_t *record = static_cast<int32_t *>(arenaTake((size_t)n + 4));
    if (!record) {
        reportFull(name, "Configuration arena");
        return 0;
    }
    record[0] = n;
    if (n)
        std::memcpy(record + 1, bytes, (size_t)n);
    if (!setVar(name, CONFIG_TYPE_BLOB, offsetOf(record))) {
        g_store.arenaTop = saved;
        return 0;
    }
    return 1;
}

// How a value text is read:
//  1. "NAME:HOOK" names: when HOOK is a function variable, it gets (NAME,
//     text) and nothing else happens; otherwise ":HOOK" is dropped.
//  2. Trailing blanks and tabs are cut; leading ones are skipped for the
//     classification but kept in a string value.
//  3. A leading '-', or else "0x", is skipped; then '(' and ')' positions,
//     the first '.', and any other non-digit (a-f count as digits after "0x")
//     decide: a call text "HOOK(args)", an integer, a float, or not a number.
//  4. Not a number: a curve text goes to the curve reader, anything else is
//     stored as a string.
// The caller's text is never written: the work is done on a copy of at most
// CONFIG_MAX_VALUE characters.
int CONFIG_settext(const char *name, const char *text)
{
    if (!g_store.initialised || !name)
        return 0;
    if (!text)
        text = "";

    char value[CONFIG_MAX_VALUE + 1];
    copyBounded(value, CONFIG_MAX_VALUE, text, std::strlen(text));

    char nameBuf[CONFIG_MAX_NAME + 1];
    const char *colon = std::strchr(name, ':');
    if (colon) {
        char func[CONFIG_MAX_NAME + 1];
        copyBounded(nameBuf, CONFIG_MAX_NAME, name, (size_t)(colon - name));
        copyBounded(func, CONFIG_MAX_NAME, colon + 1, std::strlen(colon + 1));
        if (CONFIG_hook hook = hookOf(func)) {
            hook(nameBuf, value);
            return 1;
        }
        name = nameBuf;
    }

    size_t len = std::strlen(value);
    while (len > 0 && isBlank(value[len - 1]))
        value[--len] = 0;
    const char *s = value;
    while (isBlank(*s))
        s++;

    const char *body = s;
    bool hex = false;
    if (*body == '-') {
        body++;
    } else if (body[0] == '0' && body[1] == 'x') {
        hex = true;
        body += 2;
    }
    const char *open = nullptr;
    const char *close = nullptr;
    bool point = false;
    bool numeric = true;
    for (const char *c = body; *c; c++) {
        if (*c == '(')
            open = c;
        else if (*c == ')' && open)
            close = c;
        else if (*c == '.' && !point)
            point = true;
        else if (!((*c >= '0' && *c <= '9') || (hex && *c >= 'a' && *c <= 'f')))
            numeric = false;
    }

    if (open && close && close > open) {
        char func[CONFIG_MAX_NAME + 1];
        char args[CONFIG_MAX_NAME + 1];
        copyBounded(func, CONFIG_MAX_NAME, s, (size_t)(open - s));
        copyBounded(args, CONFIG_MAX_NAME, open + 1, (size_t)(close - open - 1));
        if (CONFIG_hook hook = hookOf(func)) {
            hook(name, args);
            return 1;
        }
        return storeString(name, value);
    }

    if (numeric) {
        if (!*body)
            return CONFIG_setint(name, 1);
        if (point) {
            // "0x" then a point: a "%f" read stops at the 'x' and gives 0.
            float f = hex ? 0.0f : std::strtof(s, nullptr);
            return setVar(name, CONFIG_TYPE_FLOAT, floatBits(f));
        }
        if (hex)
            return setVar(name, CONFIG_TYPE_INT, readHex(body));
        return CONFIG_setint(name, readDecimal(s));
    }

    if (CURVE_isCurveText(value))
        return CURVE_parse(name, value) ? 1 : 0;
    return storeString(name, value);
}

int CONFIG_exists(const char *name)
{
    return findVar(name) ? 1 : 0;
}

int CONFIG_gettype(const char *name)
{
    CONFIG_var *var = findVar(name);
    return var ? var->type : 0;
}

int CONFIG_getint(const char *name)
{
    CONFIG_var *var = findVar(name);
    if (!var)
        noteMissing(name);
    return var ? (int)var->value : 0;
}

float CONFIG_getfloat(const char *name)
{
    CONFIG_var *var = findVar(name);
    if (!var) {
        noteMissing(name);
        return 0.0f;
    }
    if (var->type == CONFIG_TYPE_INT)
        return (float)(int32_t)var->value;
    float f;
    std::memcpy(&f, &var->value, sizeof f);
    return f;
}

const char *CONFIG_getstring(const char *name)
{
    CONFIG_var *var = findVar(name);
    if (!var)
        noteMissing(name);
    if (!var || var->type != CONFIG_TYPE_STRING)
        return nullptr;
    return static_cast<const char *>(atOffset(var->value));
}

void *CONFIG_getblob(const char *name)
{
    CONFIG_var *var = findVar(name);
    if (!var)
        noteMissing(name);
    if (!var || var->type != CONFIG_TYPE_BLOB)
        return nullptr;
    return static_cast<unsigned char *>(atOffset(var->value)) + 4;
}

int CONFIG_getbloblength(const char *name)
{
    CONFIG_var *var = findVar(name);
    if (!var || var->type != CONFIG_TYPE_BLOB)
        return 0;
    return *static_cast<int32_t *>(atOffset(var->value));
}

void CONFIG_readint(const char *name, int *out)
{
    if (out && findVar(name))
        *out = CONFIG_getint(name);
}

void CONFIG_readfloat(const char *name, float *out)
{
    if (out && findVar(name))
        *out = CONFIG_getfloat(name);
}

// The ini reader: one character scanner with a section, a key and a value
// buffer sharing one write position, and a quote flag.
//
// States: 0 line start, 1 section name, 2 key, 3 value, 4 comment, 5 entry
// complete. Blanks, tabs, carriage returns and quotes never reach a key or a
// section; blanks reach a value once it has begun or after a quote; a single
// '/' is kept in sections and values only; '=', '[' and ']' are kept in
// values.
//
// Line ends and "//" comments always end what they interrupt, so unfinished
// text never runs on into the next line:
//  - in a section name (no ']' yet): the section ends there as if closed;
//  - in a key (no '=' yet): the entry is complete with an empty value, which
//    sets the key to the integer 1 (as at the end of the text);
//  - in a value: the value ends at the "//" (trailing blanks are cut when it
//    is set), and the rest of that line is a comment.
// A "//" inside a value therefore always starts a comment, quoted or not.
// NUL bytes are skipped like carriage returns.
//
// A section, key or value longer than its buffer keeps its first 255 (1023
// for a value) characters; the rest of it is read and dropped.
int CONFIG_parsebuffer(const char *text, int length, const char *prefix)
{
    if (!g_store.initialised || !text || length <= 0)
        return 0;

    char section[CONFIG_MAX_NAME + 1] = "";
    char key[CONFIG_MAX_NAME + 1];
    char value[CONFIG_MAX_VALUE + 1];
    int count = 0;
    int pos = 0;

    auto append = [](char *buf, int cap, int &p, char c) {
        if (p < cap) {
            buf[p++] = c;
            buf[p] = 0;
        }
    };
    auto skipLine = [&]() {
        while (pos < length && text[pos] != '\n')
            pos++;
        if (pos < length)
            pos++;
    };

    while (pos < length) {
        key[0] = 0;
        value[0] = 0;
        int p = 0;
        bool quote = false;
        int state = 0;

        while (state != 5 && pos < length) {
            char c = text[pos++];
            if (c == '\r' || c == 0)
                continue;
            bool comment = c == '/' && pos < length && text[pos] == '/';
            switch (state) {
            case 0:
                if (comment)
                    state = 4;
                else if (c == '[') {
                    p = 0;
                    section[0] = 0;
                    state = 1;
                } else if (!(isBlank(c) || c == '\n' || c == '"' || c == '/' || c == '=' || c == ']')) {
                    p = 0;
                    append(key, CONFIG_MAX_NAME, p, c);
                    state = 2;
                }
                break;
            case 1:
                if (comment || c == '\n' || c == ']') {
                    p = 0;
                    state = comment ? 4 : 0;
                } else if (!(isBlank(c) || c == '"' || c == '=' || c == '['))
                    append(section, CONFIG_MAX_NAME, p, c);
                break;
            case 2:
                if (comment) {
                    skipLine();
                    state = 5;
                } else if (c == '\n')
                    state = 5;
                else if (c == '=') {
                    p = 0;
                    state = 3;
                } else if (!(isBlank(c) || c == '"' || c == '/' || c == '[' || c == ']'))
                    append(key, CONFIG_MAX_NAME, p, c);
                break;
            case 3:
                if (comment) {
                    skipLine();
                    state = 5;
                } else if (c == '\n')
                    state = 5;
                else if (c == '"')
                    quote = true;
                else if (!isBlank(c) || p > 0 || quote)
                    append(value, CONFIG_MAX_VALUE, p, c);
                break;
            case 4:
                if (c == '\n')
                    state = 0;
                break;
            }
        }

        if (!key[0])
            break;

        char name[CONFIG_MAX_NAME + 1];
        size_t n = 0;
        name[0] = 0;
        if (prefix && *prefix) {
            appendBounded(name, CONFIG_MAX_NAME, n, prefix);
            appendBounded(name, CONFIG_MAX_NAME, n, "/");
        }
        if (section[0]) {
            appendBounded(name, CONFIG_MAX_NAME, n, section);
            appendBounded(name, CONFIG_MAX_NAME, n, "/");
        }
        appendBounded(name, CONFIG_MAX_NAME, n, key);
        CONFIG_upper(name);
        CONFIG_settext(name, value);
        count++;
    }
    return count;
}

int CONFIG_parsearchive(void *image, size_t size, const char *prefix)
{
    BIG_walk walk;
    if (!BIG_walkbegin(&walk, image, size))
        return -1;
    int count = 0;
    BIG_member m;
    while (BIG_walknext(&walk, &m))
        if (m.data && m.size > 0 && m.size <= (uint32_t)INT32_MAX)
            count += CONFIG_parsebuffer(reinterpret_cast<const char *>(m.data), (int)m.size, prefix);
    return count;
}

int CONFIG_parsefile(const char *fileName, const char *prefix)
{
    if (g_store.skipIniFiles || !fileName)
        return 0;
    int size = 0;
    void *data = DATAPATH_loadFileSize(fileName, 16, &size);
    if (!data)
        return 0;
    int count = CONFIG_parsebuffer(static_cast<const char *>(data), size, prefix);
    DATAPATH_freeFile(data);
    return count;
}

void CONFIG_skipinifiles(int flag)
{
    g_store.skipIniFiles = flag;
}

void CONFIG_setoutside(int on)
{
    g_store.outside = on ? 1 : 0;
}

int CONFIG_parseargs(int count, const char *const *arguments, const char *prefix)
{
    if (count <= 0 || !arguments)
        return 0;
    const int wasOutside = g_store.outside;
    g_store.outside = 1;
    for (int i = 0; i < count; i++) {
        const char *arg = arguments[i];
        if (!arg)
            continue;
        char name[CONFIG_MAX_NAME + 1];
        size_t n = 0;
        name[0] = 0;
        if (prefix && *prefix) {
            appendBounded(name, CONFIG_MAX_NAME, n, prefix);
            appendBounded(name, CONFIG_MAX_NAME, n, "/");
        }
        if (*arg == '-')
            arg++;
        for (; *arg && *arg != '='; arg++) {
            if (n < CONFIG_MAX_NAME)
                name[n++] = upperChar(*arg);
        }
        name[n] = 0;
        if (*arg == '=')
            CONFIG_settext(name, arg + 1);
        else
            CONFIG_setint(name, 1);
    }
    g_store.outside = wasOutside;
    return count;
}

void *CONFIG_alloc(int n)
{
    if (!g_store.initialised || n < 0)
        return nullptr;
    return arenaTake((size_t)n);
}

void CONFIG_upper(char *text)
{
    if (!text)
        return;
    for (; *text; text++)
        *text = upperChar(*text);
}
