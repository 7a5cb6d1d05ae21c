#include "platform/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace wirelisk::platform {

namespace {

bool isExecutableFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Frees the spawn attributes however start() leaves.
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

std::string findExecutable(std::string_view program)
{
    if (program.empty())
        return {};
    const std::string name(program);
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    const std::string_view dirs = path != nullptr && *path != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t begin = 0;
    while (begin <= dirs.size()) {
        std::size_t end = dirs.find(':', begin);
        if (end == std::string_view::npos)
            end = dirs.size();
        // Only absolute directories: an empty or relative entry would run whatever file of that
        // name lies in the current directory, which the user never chose.
        const std::string_view dir = dirs.substr(begin, end - begin);
        if (!dir.empty() && dir.front() == '/') {
            const std::string candidate = std::string(dir) + '/' + name;
            if (isExecutableFile(candidate))
                return candidate;
        }
        begin = end + 1;
    }
    return {};
}

std::string errnoText(int error)
{
    char buffer[256];
    // The GNU form: it returns the text, which may or may not be in the buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

ChildProcess::~ChildProcess()
{
    terminateGroup();
    waitForExit();
    closeOutput();
}

int ChildProcess::start(const std::string& executable, const std::vector<std::string>& argv)
{
    if (running())
        return EBUSY;
    closeOutput();
    pid_ = -1;
    reaped_ = false;
    exitCode_ = -1;
    if (executable.empty() || argv.empty())
        return ENOENT;

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return errno;
    const int readEnd = fds[0];
    const int writeEnd = fds[1];

    SpawnSetup setup;
    int error = posix_spawn_file_actions_init(&setup.actions);
    setup.actionsReady = error == 0;
    if (error == 0)
        error = posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
    // dup2 clears close-on-exec on the copies; the pipe's own descriptors close at exec.
    if (error == 0)
        error = posix_spawn_file_actions_adddup2(&setup.actions, writeEnd, 1);
    if (error == 0)
        error = posix_spawn_file_actions_adddup2(&setup.actions, writeEnd, 2);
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
    if (error == 0)
        error = posix_spawnattr_setflags(&setup.attributes,
            static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    if (error == 0)
        error = posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes, args.data(), environ);
    ::close(writeEnd);
    if (error != 0) {
        ::close(readEnd);
        return error;
    }
    const int flags = ::fcntl(readEnd, F_GETFL);
    ::fcntl(readEnd, F_SETFL, flags | O_NONBLOCK);
    pid_ = pid;
    outputFd_ = readEnd;
    return 0;
}

WaitItem ChildProcess::outputWaitItem() const
{
    return WaitItem::forDescriptor(outputFd_, POLLIN);
}

ChildProcess::Read ChildProcess::readAvailable(std::string& out)
{
    if (outputFd_ < 0)
        return Read::End;
    char buffer[4096];
    bool any = false;
    // A program that writes faster than this reads still lets the caller look at its abort.
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t n = ::read(outputFd_, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, static_cast<std::size_t>(n));
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return any ? Read::Data : Read::Nothing;
        // End of output, or a read error that no retry would mend.
        closeOutput();
        return any ? Read::Data : Read::End;
    }
    return Read::Data;
}

bool ChildProcess::tryReap()
{
    if (pid_ <= 0)
        return false;
    if (reaped_)
        return true;
    int status = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(pid_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0)
        return false;
    recordExit(done, status);
    return true;
}

void ChildProcess::recordExit(int done, int status)
{
    reaped_ = true;
    if (done < 0)
        exitCode_ = -1; // someone else reaped it (SIGCHLD ignored): the status is lost
    else if (WIFEXITED(status))
        exitCode_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitCode_ = 128 + WTERMSIG(status);
}

void ChildProcess::waitForExit()
{
    if (!running())
        return;
    int status = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(pid_, &status, 0);
    } while (done < 0 && errno == EINTR);
    recordExit(done, status);
}

void ChildProcess::terminateGroup()
{
    if (!running())
        return;
    // The child made itself the group's leader before exec, so its pid is the group's number.
    ::kill(-pid_, SIGKILL);
}

void ChildProcess::closeOutput()
{
    if (outputFd_ >= 0)
        ::close(outputFd_);
    outputFd_ = -1;
}

} // namespace wirelisk::platform
