#include "platform/ChildProcess.h"

#include "platform/Spawn.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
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

    pid_t pid = -1;
    const int error = spawnInOwnGroup(executable, argv, StandardDescriptors {-1, writeEnd, writeEnd}, environ, pid);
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
    exitCode_ = exitCodeOf(done, status); // -1: someone else reaped it (SIGCHLD ignored)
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
