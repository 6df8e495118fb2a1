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

// With a time limit in seconds, a tool still running then is stopped and
// the status is 124.
inline ToolRun runTool(const std::string &tool, const std::string &args, int seconds = 0)
{
    std::string cmd = (seconds > 0 ? "timeout " + std::to_string(seconds) + " " : std::string()) +
                      std::string(KAVO_BUILD_DIR) + "/tools/" + tool + " " + args + " 2>&1";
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
