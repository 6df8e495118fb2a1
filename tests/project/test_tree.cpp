// Checks on the project tree itself.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

// Code, tests, docs and data sources speak as this system's own: they never
// refer to the written description the game was built from, its numbered
// parts or its pieces.
TEST(ProjectTree, NoTrackedFileMentionsTheWrittenDescription)
{
    std::string cmd = std::string("cd '") + KAVO_SOURCE_DIR +
                      "' && git ls-files -z 2>/dev/null | xargs -0 grep -nIE "
                      "'Part [0-9]+\\.[0-9]+|piece-0[0-9]|shared/" "spec|specifi" "cation' 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string hits;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), (int)buf.size(), p))
        hits += buf.data();
    pclose(p);
    EXPECT_EQ(hits, "") << "lines that mention the written description:\n" << hits;
}

// A placeholder in stubs/ stands only for a module that is not built: once
// the module is, the placeholder goes. Both defining one global symbol would
// leave the program to the link order, so no global symbol may be defined
// both by a placeholder's object and by a module's.
TEST(ProjectTree, NoSymbolIsDefinedByAPlaceholderAndAModule)
{
    const std::string objects = std::string(KAVO_BUILD_DIR) + "/CMakeFiles/kavo.dir";
    std::string cmd = "cd '" + objects +
                      "' && find . -name '*.o' -print0 | sort -z | xargs -0 nm -A -g --defined-only 2>/dev/null";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    // symbol -> the objects that define it, split by placeholder or module
    std::map<std::string, std::pair<std::string, std::string>> defined;
    std::array<char, 4096> buf{};
    int moduleObjects = 0, lines = 0;
    std::set<std::string> seen;
    while (fgets(buf.data(), (int)buf.size(), p)) {
        // "./stubs/x.cpp.o:0000000000000000 T _Z3foov"; undefined and weak
        // symbols (inline functions, templates) are left out.
        std::string line = buf.data();
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::istringstream rest(line.substr(colon + 1));
        std::string value, type, name;
        if (!(rest >> value >> type >> name))
            continue;
        lines++;
        if (type == "W" || type == "w" || type == "V" || type == "v" || type == "U" || type == "u")
            continue;
        const std::string object = line.substr(0, colon);
        // An object whose source is gone (a placeholder deleted since the
        // last build) is not part of the library any more.
        if (!std::filesystem::exists(std::string(KAVO_SOURCE_DIR) + "/" +
                                     object.substr(2, object.size() - 2 - std::string(".o").size())))
            continue;
        const bool stub = object.rfind("./stubs/", 0) == 0;
        if (seen.insert(object).second && !stub)
            moduleObjects++;
        auto &where = defined[name];
        (stub ? where.first : where.second) = object;
    }
    pclose(p);
    ASSERT_GT(lines, 1000) << "no symbol tables read from " << objects;
    ASSERT_GT(moduleObjects, 50);
    std::string both;
    for (const auto &[name, where] : defined)
        if (!where.first.empty() && !where.second.empty())
            both += name + " in " + where.first + " and " + where.second + "\n";
    EXPECT_EQ(both, "") << "defined by a placeholder and by a module:\n" << both;
}
