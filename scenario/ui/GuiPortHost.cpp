/*
 * Bridges a scenario runner's thread to the user-interface thread. Each PortHost call wraps its
 * work in a PostedCall, queues it to this object's thread and blocks on changed_ until the call is
 * marked done or the host is closed. The window's notifications travel the other way and are
 * handed, under the same mutex, to whichever watcher is set. mutex_ guards closed_, watcher_ and
 * every PostedCall's flags; changed_ is notified when a call finishes and on close(). While
 * closed, every runner call returns false, so open() must come before the next run.
 */
#include "scenario/ui/GuiPortHost.h"

#include <memory>

namespace wirelisk::scenario {

namespace {

// One call posted to the user-interface thread: run, done, or given up by the runner.
struct PostedCall {
    // Set only by the queued lambda, under mutex_, after the task has returned.
    std::function<void()> task;
    bool done = false;
    // Set by the runner when it stops waiting. It tells a task still queued not to run, because
    // its captures point into a frame that has returned.
    bool abandoned = false;
};

// How long one wait for the engine threads lasts before the host looks whether it was closed.
constexpr std::chrono::milliseconds kEngineWaitSlice {50};

} // namespace

GuiPortHost::GuiPortHost(Ports ports, QObject* parent) : QObject(parent), ports_(std::move(ports)) {}

GuiPortHost::~GuiPortHost()
{
    close();
}

void GuiPortHost::recordLogged(const log::LogRecord& record)
{
    // watch() comes from the runner's thread and these notifications come from the user-interface
    // thread, so the lock keeps watcher_ from changing while it is used.
    std::lock_guard lock(mutex_);
    if (watcher_)
        watcher_->recordLogged(record);
}

void GuiPortHost::portChanged(int port)
{
    std::lock_guard lock(mutex_);
    if (watcher_)
        watcher_->portChanged(port, ports_.controller->running(port),
            ports_.controller->statusIcon(port) == engine::PortController::kListeningIcon);
}

void GuiPortHost::connectionsChanged()
{
    std::lock_guard lock(mutex_);
    if (watcher_)
        watcher_->connectionsChanged(openConnections(*ports_.controller));
}

void GuiPortHost::close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // Wakes every onUiThread wait so that its predicate sees closed_ and the runner returns false.
    changed_.notify_all();
}

void GuiPortHost::open()
{
    std::lock_guard lock(mutex_);
    closed_ = false;
}

void GuiPortHost::watch(PortWatcher* watcher)
{
    std::lock_guard lock(mutex_);
    watcher_ = watcher;
}

bool GuiPortHost::onUiThread(const std::function<void()>& task)
{
    // Shared so that the waiting runner and the queued lambda both keep the flags alive, whichever
    // of them finishes last.
    auto call = std::make_shared<PostedCall>();
    call->task = task;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
    }
    QMetaObject::invokeMethod(
        this,
        [this, call] {
            {
                std::lock_guard lock(mutex_);
                // The task refers to the runner's stack, which has moved on.
                if (call->abandoned)
                    return;
            }
            call->task();
            {
                std::lock_guard lock(mutex_);
                call->done = true;
            }
            changed_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    // Marking the call abandoned under the same lock the lambda checks means a task is either run
    // and waited for, or never run.
    changed_.wait(lock, [&] { return call->done || closed_; });
    if (!call->done)
        call->abandoned = true;
    return call->done;
}

void GuiPortHost::begin()
{
    // Both ports stopped, with up to 10 seconds for their engine threads.
    stopAllAndWait(std::chrono::seconds(10));
}

void GuiPortHost::start(int port)
{
    onUiThread([&] { ports_.start(port); });
}

void GuiPortHost::stop(int port)
{
    onUiThread([&] { ports_.stop(port); });
}

bool GuiPortHost::stopAllAndWait(std::chrono::milliseconds timeout)
{
    if (!onUiThread([&] {
            for (int port = 0; port < 2; ++port)
                if (ports_.controller->running(port))
                    ports_.stop(port);
        }))
        return false;
    // The engines' last reports need the user-interface thread, which runs on meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Waits in 50 ms slices and looks at closed_ and the deadline between them. With a 10 s
    // timeout that is about 200 slices, and the deadline can be passed by up to one slice.
    while (!ports_.controller->waitForEngineThreads(kEngineWaitSlice)) {
        std::lock_guard lock(mutex_);
        if (closed_ || std::chrono::steady_clock::now() >= deadline)
            return false;
    }
    return true;
}

bool GuiPortHost::inspect(const std::function<void(engine::PortController&, commset::CommSet&)>& task)
{
    return onUiThread([&] { task(*ports_.controller, *ports_.set); });
}

} // namespace wirelisk::scenario
