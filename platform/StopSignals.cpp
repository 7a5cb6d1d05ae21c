/*
 * Turns SIGINT and SIGTERM into reads from a signalfd: they are blocked first, so they stay
 * pending rather than take their usual action.
 */
#include "platform/StopSignals.h"

#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace wirelisk::platform {
namespace {

sigset_t stopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

static_assert(POLLIN == 0x001, "StopSignals::waitItem spells POLLIN out");

StopSignals::StopSignals()
{
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // Non-blocking, so take returns false instead of waiting when nothing is pending; if signalfd
    // fails, fd_ stays -1 and take always returns false.
    fd_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

StopSignals::~StopSignals()
{
    if (fd_ >= 0)
        ::close(fd_);
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool StopSignals::take()
{
    signalfd_siginfo info {};
    return fd_ >= 0 && ::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
}

} // namespace wirelisk::platform
