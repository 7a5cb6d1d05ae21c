/*
 * Implements the port host's shared connection count and the headless host. For the headless host,
 * watching and inspecting both go through the session's inspect, so the callbacks are installed,
 * and the task runs, on the session's own thread.
 */
#include "scenario/PortHost.h"

namespace wirelisk::scenario {

// Counts open connections per port index; a connection whose port is neither 0 nor 1 is not
// counted.
std::array<int, 2> PortHost::openConnections(const engine::PortController& controller)
{
    std::array<int, 2> open {};
    for (const engine::ConnectionInfo& c : controller.connections())
        if (c.port == 0 || c.port == 1)
            ++open[static_cast<std::size_t>(c.port)];
    return open;
}

void HeadlessPortHost::watch(PortWatcher* watcher)
{
    // Set on the dispatcher thread, which is the one that calls them.
    session_.inspect([&](engine::PortController&, log::LogStore&) {
        // A null watcher clears all three callbacks, so the session stops calling into it.
        if (watcher == nullptr) {
            session_.setRecordCallback({});
            session_.setStatusCallback({});
            session_.setConnectionsCallback({});
            return;
        }
        session_.setRecordCallback([watcher](const log::LogRecord& record, const log::LogStore&) { watcher->recordLogged(record); });
        session_.setStatusCallback([watcher](int port, const engine::PortController& controller) {
            // A port counts as listening only when its status icon is the controller's listening
            // icon.
            watcher->portChanged(port, controller.running(port), controller.statusIcon(port) == engine::PortController::kListeningIcon);
        });
        session_.setConnectionsCallback(
            [watcher](const engine::PortController& controller) { watcher->connectionsChanged(openConnections(controller)); });
    });
}

// Always returns true, because the session is held by value and cannot go away before this host
// does.
bool HeadlessPortHost::inspect(const std::function<void(engine::PortController&, commset::CommSet&)>& task)
{
    session_.inspect([&](engine::PortController& controller, log::LogStore&) { task(controller, session_.set()); });
    return true;
}

} // namespace wirelisk::scenario
