/*
 * Keeps a mutex-guarded list of live connection pointers and hands data to those that match a
 * port, or a port and sub-port. Every lookup and push runs under the same lock that add() and
 * remove() take, so remove() cannot return while a send is still using that connection.
 */
#include "engine/Router.h"

#include <algorithm>

namespace wirelisk::engine {

void Router::add(Connection& connection)
{
    std::lock_guard lock(mutex_);
    live_.push_back(&connection);
}

void Router::remove(Connection& connection)
{
    std::lock_guard lock(mutex_);
    // Removes every entry equal to this pointer; a connection that was never added leaves the list
    // as it was.
    std::erase(live_, &connection);
}

int Router::toPort(std::int32_t port, const Bytes& data, std::int32_t sendKind)
{
    int reached = 0;
    std::lock_guard lock(mutex_);
    // In the order the connections opened, as the connection list shows them.
    for (Connection* connection : live_) {
        if (connection->port != port)
            continue;
        // Push comes before signal, so the woken loop already finds the data queued.
        connection->push(data, sendKind);
        connection->signal();
        ++reached;
    }
    return reached;
}

bool Router::toConnection(std::int32_t port, std::int32_t subPort, const Bytes& data, std::int32_t sendKind)
{
    std::lock_guard lock(mutex_);
    for (Connection* connection : live_) {
        // Only the earliest-added match gets the data; the search stops there.
        if (connection->port == port && connection->subPort == subPort) {
            connection->push(data, sendKind);
            connection->signal();
            return true;
        }
    }
    return false;
}

std::size_t Router::size() const
{
    std::lock_guard lock(mutex_);
    return live_.size();
}

} // namespace wirelisk::engine
