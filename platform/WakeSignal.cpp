#include "platform/WakeSignal.h"

#include <mutex>

namespace wirelisk::platform {
namespace {

int wakeSignalNumber()
{
    // Above the real-time signals the C library keeps for itself; nothing else here uses it.
    return SIGRTMIN + 7;
}

void ignoreWake(int) {}

} // namespace

void installWakeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = ignoreWake;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: the sleep must end
        ::sigaction(wakeSignalNumber(), &action, nullptr);
    });
}

const sigset_t& wakeSleepMask()
{
    thread_local bool ready = false;
    thread_local sigset_t sleepMask;
    if (!ready) {
        installWakeSignal();
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, wakeSignalNumber());
        ::pthread_sigmask(SIG_BLOCK, &wake, &sleepMask);
        sigdelset(&sleepMask, wakeSignalNumber());
        ready = true;
    }
    return sleepMask;
}

void wakeThread(pthread_t thread)
{
    ::pthread_kill(thread, wakeSignalNumber());
}

} // namespace wirelisk::platform
