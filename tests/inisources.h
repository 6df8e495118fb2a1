// Tests that run match code need the game's tuning: every ini source of
// datasrc/ini read into the configuration store, as the game reads them
// from its ini archive.
#pragma once

#include "cmn/config.h"

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline int loadIniSources()
{
    std::string dir = std::string(KAVO_SOURCE_DIR) + "/datasrc/ini";
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".ini")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    int read = 0;
    for (const std::string &name : names) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        read += CONFIG_parsebuffer(text.data(), (int)text.size(), nullptr);
    }
    return read;
}
