// The null 3D driver as the tests use it: its module paths in the build
// tree, its call record and its scripting export.
#pragma once

#include "cmn/dtex.h"
#include "cmn/texpage.h"
#include "pc/graph.h"
#include "pc/karven.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <string>

// Takes down what a test opened through a driver module: the texture
// pages, the dynamic textures, the driver and its window.
inline void closeTestDriver()
{
    TEXPAGE_purge();
    DTEX_reset();
    KARVEN_shutdown();
    KARVEN_closewindow(1);
    KARVEN_setdriver(nullptr);
    if (GRAPH_gethwnd())
        GRAPH_close();
}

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

#include "cmn/clip.h"

#include <sstream>
#include <vector>

// One recorded draw: "name(count) I n,n,... V x,y,z,rhw,COLOUR,SPECULAR,u,v V ...".
struct NullDraw {
    std::string name;
    int count = 0;
    std::vector<unsigned> numbers;
    std::vector<ClipVertex> vertices;
};

// The draws among the recorded calls (lines with vertices or numbers, and
// the mesh calls), in order.
inline std::vector<NullDraw> nullDraws(const std::string &record)
{
    std::vector<NullDraw> draws;
    std::istringstream lines(record);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, 4, "draw") != 0 && line.compare(0, 11, "meshcommand") != 0)
            continue;
        NullDraw d;
        std::size_t open = line.find('(');
        d.name = line.substr(0, open);
        d.count = std::atoi(line.c_str() + open + 1);
        std::istringstream words(line.substr(line.find(')') + 1));
        std::string tag, value;
        while (words >> tag >> value) {
            if (tag == "I") {
                std::istringstream list(value);
                std::string n;
                while (std::getline(list, n, ','))
                    d.numbers.push_back(static_cast<unsigned>(std::stoul(n)));
            } else if (tag == "V") {
                ClipVertex v{};
                unsigned colour = 0, specular = 0;
                std::sscanf(value.c_str(), "%f,%f,%f,%f,%x,%x,%f,%f", &v.x, &v.y, &v.z, &v.rhw, &colour, &specular,
                            &v.u, &v.v);
                v.colour = colour;
                v.specular = specular;
                d.vertices.push_back(v);
            }
        }
        draws.push_back(d);
    }
    return draws;
}
