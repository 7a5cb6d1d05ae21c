#include "platform/HelperProcess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wirelisk::platform {

namespace {

struct Pipe {
    int read = -1;
    int write = -1;
    bool open()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        read = fds[0];
        write = fds[1];
        return true;
    }
    void close()
    {
        if (read >= 0)
            ::close(read);
        if (write >= 0)
            ::close(write);
        read = write = -1;
    }
};

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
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

HelperProcess::Read readInto(int& fd, std::uint8_t* buffer, std::size_t size, std::size_t& got)
{
    got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return HelperProcess::Read::Data;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return HelperProcess::Read::Nothing;
        closeFd(fd);
        return HelperProcess::Read::End;
    }
}

} // namespace

HelperProcess::~HelperProcess()
{
    if (running()) {
        closeInput();
        terminate();
        finish(2000);
    }
    closeAll();
}

int HelperProcess::start(const std::string& executable, const std::vector<std::string>& argv)
{
    if (running())
        return EBUSY;
    closeAll();
    pid_ = -1;
    reaped_ = false;
    exitCode_ = -1;
    if (executable.empty() || executable.front() != '/' || argv.empty())
        return ENOENT;
    // Told apart before the start, so the caller can say which of the two the user must mend.
    struct stat info {};
    if (::stat(executable.c_str(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return EACCES;
    if (::access(executable.c_str(), X_OK) != 0)
        return errno;

    Pipe input, output, error;
    if (!input.open() || !output.open() || !error.open()) {
        const int why = errno;
        input.close();
        output.close();
        error.close();
        return why;
    }
    SpawnSetup setup;
    int status = posix_spawn_file_actions_init(&setup.actions);
    setup.actionsReady = status == 0;
    // dup2 clears close-on-exec on the copies; every other descriptor closes at exec.
    if (status == 0)
        status = posix_spawn_file_actions_adddup2(&setup.actions, input.read, 0);
    if (status == 0)
        status = posix_spawn_file_actions_adddup2(&setup.actions, output.write, 1);
    if (status == 0)
        status = posix_spawn_file_actions_adddup2(&setup.actions, error.write, 2);
    if (status == 0) {
        status = posix_spawnattr_init(&setup.attributes);
        setup.attributesReady = status == 0;
    }
    sigset_t noSignals;
    sigset_t allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    if (status == 0)
        status = posix_spawnattr_setpgroup(&setup.attributes, 0);
    if (status == 0)
        status = posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
    if (status == 0)
        status = posix_spawnattr_setsigdefault(&setup.attributes, &allSignals);
    if (status == 0)
        status = posix_spawnattr_setflags(&setup.attributes,
            static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // A clean environment: nothing of the caller's reaches a program that holds capabilities.
    char* noEnvironment[] = {nullptr};

    pid_t pid = -1;
    if (status == 0)
        status = posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes, args.data(), noEnvironment);
    closeFd(input.read);
    closeFd(output.write);
    closeFd(error.write);
    if (status != 0) {
        input.close();
        output.close();
        error.close();
        return status;
    }
    pid_ = pid;
    inputFd_ = input.write;
    outputFd_ = output.read;
    errorFd_ = error.read;
    setNonBlocking(outputFd_);
    setNonBlocking(errorFd_);
    pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    return 0;
}

HelperProcess::Read HelperProcess::readOutput(Bytes& out, std::size_t limit)
{
    if (outputFd_ < 0)
        return Read::End;
    const std::size_t before = out.size();
    out.resize(before + limit);
    std::size_t got = 0;
    const Read result = readInto(outputFd_, out.data() + before, limit, got);
    out.resize(before + got);
    return result;
}

HelperProcess::Read HelperProcess::readError(std::string& out, std::size_t limit)
{
    if (errorFd_ < 0)
        return Read::End;
    std::uint8_t buffer[1024];
    std::size_t got = 0;
    const Read result = readInto(errorFd_, buffer, sizeof buffer, got);
    if (out.size() < limit)
        out.append(reinterpret_cast<const char*>(buffer), std::min(got, limit - out.size()));
    return result;
}

void HelperProcess::closeInput()
{
    closeFd(inputFd_);
}

void HelperProcess::terminate()
{
    if (running())
        ::kill(pid_, SIGTERM);
}

bool HelperProcess::tryReap()
{
    if (reaped_)
        return true;
    int status = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(pid_, &status, WNOHANG);
    } while (done < 0 && errno == EINTR);
    if (done == 0)
        return false;
    reaped_ = true;
    if (done < 0)
        exitCode_ = -1;
    else if (WIFEXITED(status))
        exitCode_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        exitCode_ = 128 + WTERMSIG(status);
    closeFd(pidFd_);
    return true;
}

void HelperProcess::finish(int timeoutMs)
{
    if (!running())
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!tryReap()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        if (pidFd_ >= 0) {
            pollfd item {pidFd_, POLLIN, 0};
            ::poll(&item, 1, static_cast<int>(left));
        } else {
            // Without pidfd (kernels before 5.3) a short nap between looks.
            ::usleep(10000);
        }
    }
    if (!tryReap()) {
        ::kill(-pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        exitCode_ = 128 + SIGKILL;
        closeFd(pidFd_);
    }
}

void HelperProcess::closeAll()
{
    closeFd(inputFd_);
    closeFd(outputFd_);
    closeFd(errorFd_);
    closeFd(pidFd_);
}

} // namespace wirelisk::platform
