// Front-end resources on the fixtures that laymake, mkfsh and bigpack build
// from tests/fixtures/frontend: base path 0 is the fixtures' art folder,
// screens are registered with their resource directory, and load hooks
// may be wrapped to count or replace what is loaded.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/filesys.h"
#include "cmn/fileops.h"
#include "cmn/mem.h"
#include "frontend/feres.h"
#include "frontend/framework/fescreen.h"
#include "frontend/framework/feutil.h"
#include "frontend/framework/layman.h"
#include "frontend/framework/texmgr.h"

namespace res {

inline const std::string fixtures = std::string(KAVO_BUILD_DIR) + "/fixtures/frontend/";
inline const std::string artBase = "!" + fixtures + "feart\\";

inline std::vector<std::string> loads;      // names the load hooks were asked for
inline std::vector<std::string> existsAsked; // names the exists hook was asked for
inline std::vector<uint8_t> served;         // what the "served" layout holds

// Load hooks that note the name and load as the defaults do, except the
// layout "common\served.bly", which is the bytes of `served`.
inline void *serve(const char *name, int flags)
{
    void *block = MEM_alloc(name, (int)served.size(), flags);
    if (block && !served.empty())
        std::memcpy(block, served.data(), served.size());
    return block;
}
inline bool isServed(const char *name) { return std::strstr(name, "served.bly") != nullptr; }
inline void *load0(const char *name, int flags)
{
    loads.push_back(name);
    if (!std::strcmp(name, "data\\beart\\pause.big"))
        return FILE_tryloadalloc(("!" + fixtures + "beart/pause.big").c_str(), flags);
    return isServed(name) ? serve(name, flags) : FILE_tryloadalloc(name, flags);
}
inline void *load1(const char *name, int flags)
{
    loads.push_back(name);
    return isServed(name) ? serve(name, flags) : FILE_loadpackdata(name, flags);
}
inline int exists(const char *name)
{
    existsAsked.push_back(name);
    return FILE_exists(name);
}

inline int countLoads(const char *part)
{
    int n = 0;
    for (const std::string &s : loads)
        n += s.find(part) != std::string::npos;
    return n;
}

struct Fixture : ::testing::Test {
    int registered = 0;

    void SetUp() override
    {
        FILESYS_init(0, 0, 0);
        loads.clear();
        existsAsked.clear();
        served.clear();
        FERES_init(0, "", artBase.c_str(), "");
        FERES_setLoadHook(0, load0);
        FERES_setLoadHook(1, load1);
        FERES_setExistsHook(exists);
        FERES_initTemp(2 << 20);
        TEXMGR_init(700);
    }
    void TearDown() override
    {
        LAYMAN_free();
        TEXMGR_purge();
        FERES_purge();
        while (registered-- > 0)
            FE_unregisterLastScreen();
    }
    // A screen of resource directory dir, pushed and loaded.
    void enter(const char *name, int dir = 19)
    {
        FE_registerScreen(name, nullptr, dir);
        registered++;
        FERES_pushScreen(name);
        FERES_loadScreen(name);
    }
    // The records the loader makes of a screen's layout.
    LayoutObject *build(const char *name, int dir = 19)
    {
        enter(name, dir);
        const int n = LAYMAN_count(name);
        LAYMAN_alloc(n, 1);
        return LAYMAN_load(name, nullptr);
    }
    static LayoutObject *find(const char *id)
    {
        for (LayoutObject *r = LAYMAN_first(); r; r = r->next)
            if (r->id == FEUTIL_strToId(id))
                return r;
        return nullptr;
    }
    static std::vector<std::string> ids()
    {
        std::vector<std::string> out;
        char text[5];
        for (LayoutObject *r = LAYMAN_first(); r; r = r->next) {
            FEUTIL_idToStr(r->id, text);
            out.push_back(text);
        }
        return out;
    }
};

} // namespace res
