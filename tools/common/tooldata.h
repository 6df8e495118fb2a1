// What the tools that read the game's data share: the data folder of the
// build, a file hook that reads "data\..." names from it (names never climb
// out of it), and UTF-8 output of 16-bit texts.
#pragma once

#include "data/db.h"
#include "data/dbdemo.h"
#include "data/text.h"
#include "tools/common/toolfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The data folder the tool reads; set from --data or TOOL_defaultDataDir.
inline std::string &TOOL_dataDir()
{
    static std::string dir;
    return dir;
}

// The data folder of the build the tool belongs to (build/tools/.. /data).
inline std::string TOOL_defaultDataDir(const char *argv0)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path exe = fs::canonical("/proc/self/exe", ec);
    if (ec)
        exe = fs::absolute(argv0, ec);
    return (exe.parent_path().parent_path() / "data").string();
}

// A load hook for the game's loaders: "data\cmn\fe\NAME" from the data folder.
inline void *TOOL_loadHook(const char *name, int, int *size)
{
    std::string rel = name;
    for (char &c : rel)
        if (c == '\\')
            c = '/';
    if (rel.rfind("data/", 0) == 0)
        rel = rel.substr(5);
    if (rel.find("..") != std::string::npos)
        return nullptr;
    std::vector<uint8_t> bytes;
    if (!TOOL_readFile(TOOL_dataDir() + "/" + rel, bytes))
        return nullptr;
    void *block = std::malloc(bytes.size() ? bytes.size() : 1);
    if (!block)
        return nullptr;
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    *size = (int)bytes.size();
    return block;
}

inline void TOOL_freeHook(void *block)
{
    std::free(block);
}

// UTF-8 of a 16-bit string of at most max characters.
inline std::string TOOL_utf8(const char16_t *s, size_t max = 256)
{
    std::string out;
    for (size_t i = 0; s && i < max && s[i]; i++) {
        uint32_t c = s[i];
        if (c < 0x80) {
            out += (char)c;
        } else if (c < 0x800) {
            out += (char)(0xC0 | (c >> 6));
            out += (char)(0x80 | (c & 0x3F));
        } else {
            out += (char)(0xE0 | (c >> 12));
            out += (char)(0x80 | ((c >> 6) & 0x3F));
            out += (char)(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The 16-bit string of a UTF-8 text (characters of the basic plane; a
// malformed byte reads as itself).
inline std::u16string TOOL_utf16(const std::string &s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = (unsigned char)s[i];
        const int extra = c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC0 && c < 0xE0 ? 1 : 0;
        bool ok = extra > 0 && i + (size_t)extra < s.size();
        for (int k = 1; ok && k <= extra; k++)
            ok = ((unsigned char)s[i + (size_t)k] & 0xC0) == 0x80;
        if (!ok) {
            out += (char16_t)c;
            i++;
            continue;
        }
        uint32_t v = c & (extra == 1 ? 0x1F : 0x0F);
        for (int k = 1; k <= extra; k++)
            v = (v << 6) | ((unsigned char)s[i + (size_t)k] & 0x3F);
        out += (char16_t)v;
        i += (size_t)extra + 1;
    }
    return out;
}

// Opens the football database of the data folder in the language (0 the
// first) as the front end does, with the demo state (stored team sheets,
// injuries, suspensions) unless asked not to. False, with a message naming
// the tool, when the folder holds no database.
inline bool TOOL_openDatabase(const char *tool, int language, bool demo)
{
    TEXT_setFileHooks(TOOL_loadHook, TOOL_freeHook);
    DB_createHeap();
    TEXT_init(language);
    if (DB_table(DBT_TEAM)->count == 0) {
        std::fprintf(stderr, "%s: no database in %s (run the build, or give --data)\n", tool, TOOL_dataDir().c_str());
        return false;
    }
    if (demo) {
        std::vector<uint8_t> state;
        const char *why = "";
        if (TOOL_readFile(TOOL_dataDir() + "/cmn/fe/demo.dbs", state) &&
            !DB_loadDemoState(state.data(), state.size(), &why))
            std::fprintf(stderr, "%s: the demo state is left out: %s\n", tool, why);
    }
    return true;
}
