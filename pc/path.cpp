// Path names: Windows-style names to system paths, and the case-insensitive
// lookup on disk.
#include "pc/path.h"

#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }

// Walks both strings in step and ends at the first zero, so "ab" against "abc" stops with 0
// against 'c' and differs. Bytes outside A to Z compare exactly, which means accented letters in
// UTF-8 still have to match in case.
bool sameNoCase(const char *a, const char *b)
{
    while (*a && *b) {
        if (lower(*a) != lower(*b))
            return false;
        a++;
        b++;
    }
    return *a == *b;
}

// lstat does not follow a symbolic link, so a link counts as there even when its target is gone.
bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of directory dir (a system path, "" for the current directory)
// that matches part ignoring case; the lowest in byte order when several do.
bool matchInDirectory(const std::string &dir, const std::string &part, std::string &found)
{
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return false;
    bool any = false;
    while (struct dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        // readdir gives entries in no set order, so the lowest name is kept to make the result
        // repeatable: with "INI.BIG" and "Ini.big" on disk, "ini.big" finds "INI.BIG" whichever is
        // read first.
        if (sameNoCase(e->d_name, part.c_str()) && (!any || found > e->d_name)) {
            found = e->d_name;
            any = true;
        }
    }
    closedir(d);
    return any;
}

bool copyOut(const std::string &s, char *out, size_t size)
{
    if (!out || size == 0)
        return false;
    // The ending zero needs a byte too, so 1024 bytes hold at most 1023 characters. A longer path
    // gives an empty string rather than a cut one, which could name another file.
    if (s.size() >= size) {
        out[0] = 0;
        return false;
    }
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

} // namespace

int PATH_driveletter(const char *name)
{
    if (name && isLetter(name[0]) && name[1] == ':')
        return lower(name[0]) - 'a' + 'A';
    return 0;
}

int PATH_native(const char *name, char *out, size_t size)
{
    if (!name)
        name = "";
    if (*name == '!')
        name++;
    const char *bar = std::strchr(name, '|');
    size_t pathEnd = bar ? (size_t)(bar - name) : std::strlen(name);
    std::string s;
    size_t i = 0;
    if (PATH_driveletter(name) && pathEnd >= 2)
        i = 2;
    for (; i < pathEnd; i++) {
        char c = name[i] == '\\' ? '/' : name[i];
        if (c == '/' && !s.empty() && s.back() == '/')
            continue;
        s += c;
    }
    if (bar)
        s += bar; // "|member" as it stands
    return copyOut(s, out, size) ? 1 : 0;
}

int PATH_find(const char *name, char *out, size_t size, int create)
{
    char native[PATH_MAX_NAME];
    if (!PATH_native(name, native, sizeof native)) {
        if (out && size)
            out[0] = 0;
        return 0;
    }
    std::string given = native;
    if (given.empty()) {
        copyOut(given, out, size);
        return 0;
    }
    // The whole path is tried as spelt first, so directories are read only when that fails.
    if (exists(given))
        return copyOut(given, out, size) ? 1 : 0;

    // Walk the parts, matching each one that is not there as spelt.
    std::vector<std::string> parts;
    size_t pos = 0;
    bool absolute = given[0] == '/';
    // Empty parts are skipped, so a leading or trailing '/' adds none: "/data/cmn/" gives "data"
    // and "cmn".
    while (pos <= given.size()) {
        size_t slash = given.find('/', pos);
        if (slash == std::string::npos)
            slash = given.size();
        if (slash > pos)
            parts.push_back(given.substr(pos, slash - pos));
        pos = slash + 1;
    }
    std::string path = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); i++) {
        const std::string &part = parts[i];
        bool last = i + 1 == parts.size();
        std::string candidate = path + part;
        std::string found;
        if (part == "." || part == ".." || exists(candidate)) {
            path = candidate;
        } else if (matchInDirectory(path, part, found)) {
            // Here path is empty or ends in '/', so the name read from the directory can be
            // appended directly. It has as many bytes as part, so the path does not grow.
            path += found;
        } else if (last && create) {
            path = candidate;
        } else {
            copyOut(given, out, size);
            return 0;
        }
        if (!last)
            path += '/';
    }
    if (given.back() == '/' && path.back() != '/')
        path += '/';
    if (!copyOut(path, out, size))
        return 0;
    return 1;
}

int PATH_isdatasafe(const char *name)
{
    if (!name || !*name)
        return 0;
    const char *bar = std::strchr(name, '|');
    if (bar && std::strchr(bar + 1, '|'))
        return 0;
    auto safePart = [](const char *p, size_t n) {
        if (n == 0 || p[0] == '!' || p[0] == '/' || p[0] == '\\' || (n >= 2 && isLetter(p[0]) && p[1] == ':'))
            return false;
        size_t start = 0;
        // The loop runs one step past the end so that the last part is tested like those before a
        // separator. In "a/../b" the part starting at 2 ends at 4 with two dots and is refused,
        // while "..." has three characters and passes.
        for (size_t i = 0; i <= n; i++) {
            if (i < n && (unsigned char)p[i] < 0x20)
                return false;
            if (i == n || p[i] == '/' || p[i] == '\\') {
                if (i - start == 2 && p[start] == '.' && p[start + 1] == '.')
                    return false;
                start = i + 1;
            }
        }
        return true;
    };
    if (bar)
        return safePart(name, (size_t)(bar - name)) && safePart(bar + 1, std::strlen(bar + 1)) ? 1 : 0;
    return safePart(name, std::strlen(name)) ? 1 : 0;
}
