#pragma once
// Starting a program the way ChildProcess and HelperProcess both do: in a process group of its own
// (so the whole group can be ended), with an empty signal mask and every signal at its default
// (nothing of the caller's handlers or blocked signals carries over), and the three standard
// descriptors as the caller gives them. Every other descriptor of the caller closes at exec (they
// are opened close-on-exec).
#include <string>
#include <sys/types.h>
#include <vector>

namespace wirelisk::platform {

struct StandardDescriptors {
    int input = -1; // -1: /dev/null
    int output = -1;
    int error = -1;
};

// 0 with `pid` set, or the error number posix_spawn gave.
int spawnInOwnGroup(const std::string& executable, const std::vector<std::string>& argv, const StandardDescriptors& standard,
    char* const* environment, pid_t& pid);

// The exit code of a waitpid() result: the program's status, 128 + the signal that ended it, or
// -1 when it had been reaped elsewhere and its status is lost.
int exitCodeOf(pid_t done, int status);

} // namespace wirelisk::platform
