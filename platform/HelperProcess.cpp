/*
 * Runs a helper program as a child in its own process group, joined to this process by three pipes
 * for standard input, output and error. start() checks the executable and creates the pipes
 * close-on-exec. It then spawns with an empty environment, closes the child's ends here, and makes
 * output and error non-blocking so reads return Nothing instead of waiting. When the kernel offers
 * a pidfd, finish() sleeps in poll until the child exits; otherwise it naps 10 ms between looks.
 * The exit code is recorded once at reaping, and finish() kills the whole group once its deadline
 * passes.
 */
#include "platform/HelperProcess.h"

#include "platform/Spawn.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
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

// Returns Data with the count, Nothing when the pipe is empty for now, and End on end of file or
// any other error. On End it closes the descriptor, so later reads report End without a system
// call.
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
    // Input is closed first, so a helper reading standard input sees end of file. The helper is
    // then asked to stop and given up to 2 seconds before its group is killed.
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
    // Only an absolute path is accepted, so no search decides which program runs.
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
    // A clean environment: nothing of the caller's reaches a program that holds capabilities.
    char* noEnvironment[] = {nullptr};
    pid_t pid = -1;
    const int status = spawnInOwnGroup(executable, argv, StandardDescriptors {input.read, output.write, error.write}, noEnvironment, pid);
    // The child's ends are closed here; otherwise this process's own write ends would keep the
    // output pipes from ever reaching end of file.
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
    // -1 when the kernel lacks pidfd_open; finish() then falls back to napping.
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
    // Text beyond the limit is read and dropped, so the pipe keeps draining even after the limit
    // is reached.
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
    // With WNOHANG, 0 means the child has not exited yet.
    if (done == 0)
        return false;
    reaped_ = true;
    exitCode_ = exitCodeOf(done, status);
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
