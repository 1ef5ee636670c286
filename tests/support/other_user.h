#pragma once

// Runs a step of a test as another user, in a child process that takes that user's ids: only
// root can do this, so a test asks ZnCanChangeUser first and skips otherwise. The step's text
// comes back to the test; nothing when the child could not change user (a container that maps
// no other users, for example). The child ends without the process's exit handlers.
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Ids that no account on a test machine is expected to have.
constexpr uid_t kZnScratchUser = 61371;
constexpr uid_t kZnOtherUser = 61372;
constexpr gid_t kZnScratchGroup = 61371;
constexpr gid_t kZnTeamGroup = 61373;

inline bool ZnCanChangeUser()
{
    return ::geteuid() == 0;
}

inline std::optional<std::string> ZnRunAsUser(uid_t uid, gid_t gid, const std::vector<gid_t> &groups,
                                              const std::function<std::string()> &step)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return std::nullopt;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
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
