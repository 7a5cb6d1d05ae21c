/*
 * Carries out the capture helper's self-restriction through raw Linux calls, with no shared state
 * between the functions. dropAllPrivileges clears the ambient set, then the other capability sets,
 * then sets no_new_privs. It finishes by reading the sets back through holdsNoCapabilities instead
 * of relying on the calls' return values. writeAllUnlessStopped alternates non-blocking write(2)
 * calls with waitForAny on the stop event and the descriptor until every byte is written or one of
 * them ends the wait.
 */
#include "platform/Privileges.h"

#include "platform/Wait.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace wirelisk::platform {

namespace {

// The kernel's own interface, so the helper needs no libcap.
bool capabilityData(__user_cap_data_struct (&data)[_LINUX_CAPABILITY_U32S_3])
{
    // Version 3 of the header makes capget fill _LINUX_CAPABILITY_U32S_3 data words per set, so
    // capabilities numbered above 31 are covered too.
    __user_cap_header_struct header {};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    return ::syscall(SYS_capget, &header, data) == 0;
}

} // namespace

void closeDescriptorsAboveStandard()
{
    // The standard three are filled before anything is closed, so a closed one gets /dev/null at
    // its own number.
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            // open() takes the lowest free number, which is this one.
            const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened > 2)
                ::close(opened);
        }
    }
#ifdef SYS_close_range
    // Closes 3 through the largest possible number in one call; on failure (an old kernel, or no
    // such call) the /proc listing below is used instead.
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) == 0)
        return;
#endif
    // Older kernels: the descriptors the process has, as /proc lists them.
    std::vector<int> open;
    // Numbers are collected first and closed only after closedir, so the listing is not changed
    // while it is read. The directory's own descriptor is skipped, and "." and ".." fail the
    // all-digits test.
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        const int own = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (*end == '\0' && end != entry->d_name && fd > 2 && fd != own)
                open.push_back(static_cast<int>(fd));
        }
        ::closedir(dir);
    }
    for (const int fd : open)
        ::close(fd);
}

void clearEnvironment()
{
    ::clearenv();
}

bool dropAllPrivileges(std::string& why)
{
    // Ambient capabilities would survive an exec; the helper runs none, but leaves none either.
    if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
        why = "the ambient capabilities cannot be cleared (errno " + std::to_string(errno) + ")";
        return false;
    }
    // The zeroed header names pid 0, the calling thread; capabilities are per thread, which is why
    // this must run before other threads start.
    __user_cap_header_struct header {};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    // All-zero data clears the effective, permitted and inheritable sets in both words.
    if (::syscall(SYS_capset, &header, data) != 0) {
        why = "the capabilities cannot be cleared (errno " + std::to_string(errno) + ")";
        return false;
    }
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        why = "no_new_privs cannot be set (errno " + std::to_string(errno) + ")";
        return false;
    }
    if (!holdsNoCapabilities()) {
        why = "a capability is still held after clearing them all";
        return false;
    }
    return true;
}

bool holdsNoCapabilities()
{
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (!capabilityData(data))
        return false;
    for (const auto& word : data) {
        if (word.effective != 0 || word.permitted != 0 || word.inheritable != 0)
            return false;
    }
    // PR_CAP_AMBIENT_IS_SET returns 1 for a set capability; an error (-1) is not counted as held.
    for (int cap = 0; cap <= CAP_LAST_CAP; ++cap) {
        if (::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap, 0, 0) == 1)
            return false;
    }
    return true;
}

void ignoreBrokenPipe()
{
    ::signal(SIGPIPE, SIG_IGN);
}

void makePipeNonBlocking(int fd)
{
    struct stat info {};
    // O_NONBLOCK belongs to the open file description, so setting it on a terminal or file would
    // change it for every process sharing it too.
    if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        return;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

long readSome(int fd, void* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        // Only EINTR is retried; EAGAIN comes back as -1 with errno set.
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

PipeWrite writeAllUnlessStopped(int fd, ByteSpan data, Event& stop, int idleTimeoutMs)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Zero bytes written, or EAGAIN, means the pipe is full, so the code waits for room.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return PipeWrite::Failed;
        WaitItem items[] = {WaitItem::forEvent(&stop), WaitItem::forDescriptor(fd, POLLOUT)};
        int error = 0;
        // which is the index of the item that fired: 0 the stop event, 1 the descriptor. The
        // timeout restarts with each wait, so the whole write may take longer than idleTimeoutMs.
        const int which = waitForAny(items, idleTimeoutMs, &error);
        if (which == 0)
            return PipeWrite::Stopped;
        if (which == kWaitTimeout)
            return PipeWrite::TimedOut;
        if (which != 1) {
            errno = error ? error : EIO;
            return PipeWrite::Failed;
        }
        // A hangup means the reader closed its end, and it is reported as the EPIPE a write would
        // give.
        if (items[1].returnedEvents & (POLLERR | POLLHUP)) {
            errno = EPIPE;
            return PipeWrite::Failed;
        }
    }
    return PipeWrite::Done;
}

} // namespace wirelisk::platform
