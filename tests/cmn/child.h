// Runs a function in a child process and collects its exit status and what
// it wrote to standard error.
#pragma once

#include <functional>
#include <string>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

struct ChildResult {
    int exitcode = -1; // -1 when the child did not exit normally
    std::string err;
};

inline ChildResult RunChild(const std::function<void()> &body)
{
    ChildResult r;
    int fds[2];
    if (pipe(fds) != 0)
        return r;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        close(fds[1]);
        setenv("SDL_VIDEODRIVER", "dummy", 1); // never a real box
        body();
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0)
        r.err.append(buf, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        r.exitcode = WEXITSTATUS(status);
    return r;
}
