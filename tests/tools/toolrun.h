// Runs one of the project's tools from the build tree, as a person would,
// and keeps what it printed (standard output and errors) and its status.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

struct ToolRun {
    int status; // exit status; -1 when it did not exit normally
    std::string out;
};

inline ToolRun runTool(const std::string &tool, const std::string &args)
{
    std::string cmd = std::string(KAVO_BUILD_DIR) + "/tools/" + tool + " " + args + " 2>&1";
    ToolRun r{-1, ""};
    FILE *p = popen(cmd.c_str(), "r");
    if (!p)
        return r;
    std::array<char, 512> buf{};
    while (fgets(buf.data(), (int)buf.size(), p))
        r.out += buf.data();
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}
