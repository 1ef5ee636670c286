#pragma once

// Runs a step of a test as another user, in a child process that takes that user's ids: only
// root can do this, so a test asks ZnCanChangeUser first and skips otherwise. The step's text
// comes back to the test; nothing when the child could not change user (a container that maps
// no other users, for example). The child ends without the process's exit handlers.
#include <grp.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/forked_child.h"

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
    return ZnTextFromChild(
        [&] { return ::setgroups(groups.size(), groups.data()) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0; },
        step);
}
