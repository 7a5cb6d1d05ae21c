#pragma once
// PortHost: where a scenario's ports run. The runner drives two ports through it and is told of
// their records, states and connections through a PortWatcher. The headless runner's host is a
// session of its own (HeadlessPortHost); the window's host is its own port controller, reached
// from the runner's thread (scenario/ui).
// Threads: every call but watch() comes from the runner's thread; a watcher is called on the
// ports' thread (the session's dispatcher, the window's user-interface thread).
#include "commset/CommSet.h"
#include "engine/HeadlessSession.h"
#include "engine/PortController.h"
#include "log/LogRecord.h"

#include <array>
#include <chrono>
#include <functional>

namespace wirelisk::scenario {

class PortWatcher {
public:
    virtual ~PortWatcher() = default;
    virtual void recordLogged(const log::LogRecord& record) = 0;
    // A port's state: whether it runs, and whether it is a TCP server accepting connections.
    virtual void portChanged(int port, bool running, bool listening) = 0;
    // How many connections each port has open.
    virtual void connectionsChanged(const std::array<int, 2>& open) = 0;
};

class PortHost {
public:
    virtual ~PortHost() = default;
    // Whom to tell (nullptr: nobody any more). Set before the first port starts.
    virtual void watch(PortWatcher* watcher) = 0;
    // Before the first port starts: ports left running by others are stopped and have ended.
    virtual void begin() {}
    virtual void start(int port) = 0;
    virtual void stop(int port) = 0;
    // Stops both ports and waits until every engine thread has ended.
    virtual bool stopAllAndWait(std::chrono::milliseconds timeout) = 0;
    // Runs `task` on the ports' thread with the controller and the set, and waits for it. False
    // when the host has gone away and the task did not run.
    virtual bool inspect(const std::function<void(engine::PortController&, commset::CommSet&)>& task) = 0;

    // What a watcher is told of a controller's connections.
    static std::array<int, 2> openConnections(const engine::PortController& controller);
};

// A headless session of the scenario's set: the command-line runner's ports.
class HeadlessPortHost : public PortHost {
public:
    HeadlessPortHost(const commset::CommSet& set, int maxLogCount) : session_(set, maxLogCount) {}
    engine::HeadlessSession& session() { return session_; }

    void watch(PortWatcher* watcher) override;
    void start(int port) override { session_.start(port); }
    void stop(int port) override { session_.stop(port); }
    bool stopAllAndWait(std::chrono::milliseconds timeout) override { return session_.stopAllAndWait(timeout); }
    bool inspect(const std::function<void(engine::PortController&, commset::CommSet&)>& task) override;

private:
    engine::HeadlessSession session_;
};

} // namespace wirelisk::scenario
