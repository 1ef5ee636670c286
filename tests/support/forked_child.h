#pragma once

// Runs a step of a test in a forked child and tells how the child ended, so that a test can let
// the step be killed (by a signal such as SIGXFSZ) and look at what it left behind. The child
// ends without the process's exit handlers.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

// The child's wait status (WIFSIGNALED, WTERMSIG...), or -1 when no child could be made. The
// child exits with the step's result.
inline int ZnRunInChild(const std::function<int()> &step)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(step());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return status;
}
