// The null 3D driver as the tests use it: its module paths in the build
// tree, its call record and its scripting export.
#pragma once

#include "pc/karven.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

inline std::string nullDriverPath() { return std::string(KAVO_BUILD_DIR) + "/karven/null.so"; }
inline std::string testDriverPath(const char *name)
{
    return std::string(KAVO_BUILD_DIR) + "/karven-test/" + name + ".so";
}

// The calls recorded since the last clear, one a line.
inline std::string nullRecord(bool clear = true)
{
    if (!KARVEN_binding.module)
        return "";
    auto fn = reinterpret_cast<const char *(*)(int)>(dlsym(KARVEN_binding.module, "KARVEN_nullrecord"));
    return fn ? fn(clear ? 1 : 0) : "";
}

// Re-reads the mode list (modes: "640x480x16,..." or null for the default
// list) and scripts the information record.
inline void nullConfigure(const char *modes, int ready = 1, uint32_t signature = 0, int device = 0,
                          int sharedTextureMemory = 0)
{
    if (modes)
        setenv("KARVEN_NULL_MODES", modes, 1);
    else
        unsetenv("KARVEN_NULL_MODES");
    if (!KARVEN_binding.module)
        return;
    auto fn = reinterpret_cast<void (*)(int, uint32_t, int, int)>(dlsym(KARVEN_binding.module, "KARVEN_nullconfigure"));
    if (fn)
        fn(ready, signature, device, sharedTextureMemory);
}

inline bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
