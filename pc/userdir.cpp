// The user's directory.
#include "pc/userdir.h"

#include "pc/path.h"
#include "pc/sys.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string g_chosen; // set by USERDIR_set
std::string g_dir;    // the directory in use once found
bool g_found = false;

// Creating a file in a directory takes both write and search permission, hence the two access
// bits.
bool isWritableDir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), W_OK | X_OK) == 0;
}

// mkdir -p, mode 0700 for what it makes.
bool makeDirs(const std::string &path)
{
    if (path.empty())
        return false;
    std::string part;
    size_t at = 0;
    while (at != std::string::npos) {
        // Searching from at + 1 skips a leading slash: "/a/b" makes "/a" first, then npos selects
        // the whole path.
        size_t next = path.find('/', at + 1);
        part = path.substr(0, next);
        // EEXIST also comes back for a plain file of that name; the check after the loop catches
        // that case.
        if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        at = next;
    }
    return isWritableDir(path);
}

std::string findDir()
{
    if (!g_chosen.empty())
        return g_chosen;
    const char *program = SYS_programdir();
    if (program && *program) {
        std::string beside = std::string(program);
        while (beside.size() > 1 && beside.back() == '/')
            beside.pop_back();
        beside += "/user";
        if (isWritableDir(beside))
            return beside;
    }
    std::string base;
    const char *xdg = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored and HOME decides instead.
    if (xdg && xdg[0] == '/')
        base = xdg;
    else {
        const char *home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return std::string();
        base = std::string(home) + "/.local/share";
    }
    return base + "/kavo2002/user";
}

} // namespace

const char *USERDIR_get()
{
    // Only a directory that was found is kept; after an empty result the next call searches again.
    if (!g_found || g_dir.empty()) {
        g_dir = findDir();
        g_found = !g_dir.empty();
    }
    return g_dir.c_str();
}

int USERDIR_make()
{
    const char *dir = USERDIR_get();
    return *dir && makeDirs(dir) ? 1 : 0;
}

void USERDIR_set(const char *path)
{
    g_chosen = path ? path : "";
    while (g_chosen.size() > 1 && g_chosen.back() == '/')
        g_chosen.pop_back();
    // Forgetting the found directory makes the next USERDIR_get apply the new choice. Text
    // returned by an earlier call must not be used after this.
    g_dir.clear();
    g_found = false;
}

int USERDIR_resolve(const char *name, char *out, size_t size)
{
    if (!out || size == 0)
        return 0;
    out[0] = 0;
    if (!name)
        name = "";
    // name[4] is read only when the first four letters match, so a shorter name is not read past
    // its end.
    bool user = strncasecmp(name, "user", 4) == 0 && (name[4] == '\\' || name[4] == '/');
    if (!user) {
        if (std::strlen(name) >= size)
            return 0;
        std::strcpy(out, name);
        return 1;
    }
    const char *rest = name + 5;
    if (!PATH_isdatasafe(rest))
        return 0;
    const char *dir = USERDIR_get();
    if (!*dir)
        return 0;
    // With the directory "/tmp/u", "user\save1" becomes "!/tmp/u/save1".
    int n = std::snprintf(out, size, "!%s/%s", dir, rest);
    // snprintf returns the length it needed, so n >= size means a cut path, which is emptied
    // before failing.
    if (n < 0 || (size_t)n >= size) {
        out[0] = 0;
        return 0;
    }
    return 1;
}
