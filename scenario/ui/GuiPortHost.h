#pragma once
// GuiPortHost: the window's own ports as a scenario run's host. The runner works on a thread of
// its own; what it asks of the ports (start, stop, send, change the set) is posted to the
// user-interface thread, which owns the port controller, and the runner waits for it there. The
// user-interface thread never waits for the runner: the window tells this host what its ports
// did (records, states, connections) and the host passes it on to the runner's watcher.
// Once closed (the window goes), the runner's calls return at once without running anything, so
// a runner being joined never waits on the thread that joins it.
// Threads: the PortHost calls from the runner's thread; everything else on the user-interface
// thread.
#include "engine/PortController.h"
#include "scenario/PortHost.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace wirelisk::scenario {

class GuiPortHost : public QObject, public PortHost {
    Q_OBJECT
public:
    struct Ports {
        engine::PortController* controller = nullptr;
        commset::CommSet* set = nullptr;
        // The window's own start and stop (the start asks before code runs, maps the COM names).
        std::function<void(int port)> start;
        std::function<void(int port)> stop;
    };

    explicit GuiPortHost(Ports ports, QObject* parent = nullptr);
    ~GuiPortHost() override;

    // What the window's ports did.
    void recordLogged(const log::LogRecord& record);
    void portChanged(int port);
    void connectionsChanged();

    // From now on the runner's calls return at once; open() lets them through again.
    void close();
    void open();

    void watch(PortWatcher* watcher) override;
    void begin() override;
    void start(int port) override;
    void stop(int port) override;
    bool stopAllAndWait(std::chrono::milliseconds timeout) override;
    bool inspect(const std::function<void(engine::PortController&, commset::CommSet&)>& task) override;

private:
    // Runs `task` on the user-interface thread and waits for it; false when closed first.
    bool onUiThread(const std::function<void()>& task);

    Ports ports_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    PortWatcher* watcher_ = nullptr;
};

} // namespace wirelisk::scenario
