/*
 * Starts a child with posix_spawn after building its file actions and attributes, and turns a
 * waitpid status into one exit code. Each setup step runs only while every earlier one returned 0,
 * so the caller gets the first failure's error number and no spawn is attempted after it.
 * SpawnSetup destroys only the parts whose init succeeded.
 */
#include "platform/Spawn.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace wirelisk::platform {

namespace {

// Frees the spawn attributes however the start leaves.
struct SpawnSetup {
    posix_spawn_file_actions_t actions {};
    posix_spawnattr_t attributes {};
    bool actionsReady = false;
    bool attributesReady = false;
    ~SpawnSetup()
    {
        if (actionsReady)
            posix_spawn_file_actions_destroy(&actions);
        if (attributesReady)
            posix_spawnattr_destroy(&attributes);
    }
};

} // namespace

int spawnInOwnGroup(const std::string& executable, const std::vector<std::string>& argv, const StandardDescriptors& standard,
    char* const* environment, pid_t& pid)
{
    SpawnSetup setup;
    int error = posix_spawn_file_actions_init(&setup.actions);
    setup.actionsReady = error == 0;
    // dup2 clears close-on-exec on the copies; every other descriptor closes at exec.
    if (error == 0)
        error = standard.input < 0 ? posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0)
                                   : posix_spawn_file_actions_adddup2(&setup.actions, standard.input, 0);
    if (error == 0)
        error = posix_spawn_file_actions_adddup2(&setup.actions, standard.output, 1);
    if (error == 0)
        error = posix_spawn_file_actions_adddup2(&setup.actions, standard.error, 2);
    if (error == 0) {
        error = posix_spawnattr_init(&setup.attributes);
        setup.attributesReady = error == 0;
    }
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    if (error == 0)
        error = posix_spawnattr_setpgroup(&setup.attributes, 0);
    if (error == 0)
        error = posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
    if (error == 0)
        error = posix_spawnattr_setsigdefault(&setup.attributes, &allSignals);
    // The group, mask and default settings above take effect only with these flags set.
    if (error == 0)
        error = posix_spawnattr_setflags(&setup.attributes,
            static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

    // The pointers borrow argv's strings, which live through the spawn call; posix_spawn needs the
    // trailing null.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (error == 0)
        error = posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes, args.data(), environment);
    return error;
}

int exitCodeOf(pid_t done, int status)
{
    if (done < 0)
        return -1;
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child ended by a signal gives 128 plus the signal: SIGKILL (9) gives 137. A stopped or
    // continued status gives -1.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace wirelisk::platform
