#pragma once

// Runs a step of a test in a forked child and tells how the child ended, so that a test can let
// the step be killed (by a signal such as SIGXFSZ, or by the test where the step stops itself)
// and look at what it left behind, or hands the step's text back to the test. The child ends
// without the process's exit handlers.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

// The child's wait status (WIFSIGNALED, WTERMSIG...), or -1 when no child could be made. The
// child exits with the step's result. With killWhereItStops, a child that stops itself
// (raise(SIGSTOP)) is killed there with SIGKILL, as a power cut or a crash would end it.
inline int ZnRunInChild(const std::function<int()> &step, bool killWhereItStops = false)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(step());
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, killWhereItStops ? WUNTRACED : 0) != child)
        return -1;
    if (WIFSTOPPED(status)) {
        ::kill(child, SIGKILL);
        if (::waitpid(child, &status, 0) != child)
            return -1;
    }
    return status;
}

// The text of step, run in a child once setup has succeeded there; nothing when setup failed or
// the child did not end normally.
inline std::optional<std::string> ZnTextFromChild(const std::function<bool()> &setup,
                                                  const std::function<std::string()> &step)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (!setup())
            ::_exit(1);
        const std::string text = step();
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t wrote = ::write(ends[1], text.data() + done, text.size() - done);
            if (wrote <= 0)
                ::_exit(1);
            done += static_cast<size_t>(wrote);
        }
        ::_exit(0);
    }
    ::close(ends[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while (child > 0 && (got = ::read(ends[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(got));
    ::close(ends[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}
