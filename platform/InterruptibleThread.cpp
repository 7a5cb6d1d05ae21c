#include "platform/InterruptibleThread.h"

#include <chrono>
#include <csignal>
#include <pthread.h>
#include <system_error>

namespace wirelisk::platform {
namespace {

void doNothing(int)
{
}

// Installs the empty handler once for the process. Without SA_RESTART, a system call the signal
// interrupts returns EINTR instead of being restarted.
void installHandlerOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = doNothing;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(InterruptibleThread::interruptSignal(), &action, nullptr);
    });
}

} // namespace

int InterruptibleThread::interruptSignal()
{
    return SIGRTMIN + 3;
}

bool InterruptibleThread::start(Body body)
{
    stop();
    installHandlerOnce();
    stop_ = false;
    {
        std::lock_guard lock(mutex_);
        finished_ = false;
    }
    try {
        thread_ = std::thread([this, body = std::move(body)] {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, interruptSignal());
            pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
            body(stop_);
            {
                std::lock_guard lock(mutex_);
                finished_ = true;
            }
            ended_.notify_all();
        });
    } catch (const std::system_error&) {
        std::lock_guard lock(mutex_);
        finished_ = true;
        return false;
    }
    return true;
}

void InterruptibleThread::stop()
{
    if (!thread_.joinable())
        return;
    stop_ = true;
    {
        std::unique_lock lock(mutex_);
        while (!finished_) {
            // The thread is not joined yet, so its handle is valid even when it has just ended.
            pthread_kill(thread_.native_handle(), interruptSignal());
            ended_.wait_for(lock, std::chrono::milliseconds(5));
        }
    }
    thread_.join();
}

bool InterruptibleThread::finished() const
{
    std::lock_guard lock(mutex_);
    return finished_;
}

} // namespace wirelisk::platform
