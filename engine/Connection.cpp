/*
 * Implements Connection. A process-wide counter gives each connection its id. The send queue is a
 * mutex-guarded deque: the Router fills it with push and rings signal(), and the serving engine
 * thread drains it with pop after its send event wakes it.
 */
#include "engine/Connection.h"

#include <atomic>

namespace wirelisk::engine {

namespace {
// Starts at 1, so 0, ConnectionInfo's default id, is never handed out; relaxed ordering is enough
// because only uniqueness is needed.
std::atomic<std::uint64_t> nextId {1};
}

Connection::Connection(std::int32_t port_, std::int32_t subPort_, ConnectionKind kind_, std::uint32_t address_,
    std::uint16_t portNumber_)
    : id(nextId.fetch_add(1, std::memory_order_relaxed))
    , port(port_)
    , subPort(subPort_)
    , kind(kind_)
    , address(address_)
    , portNumber(portNumber_)
    , connectTime(platform::localTimeNow())
    , endpoint {address_, portNumber_}
    , sendEvent_(platform::Event::createForOneWaiter(platform::Event::Reset::Auto))
{
}

// For an IPv6 endpoint `address` stays 0 and only `endpoint` carries the address.
Connection::Connection(std::int32_t port_, std::int32_t subPort_, ConnectionKind kind_, const platform::SocketAddress& endpoint_)
    : id(nextId.fetch_add(1, std::memory_order_relaxed))
    , port(port_)
    , subPort(subPort_)
    , kind(kind_)
    , address(endpoint_.isIpv6() ? 0 : endpoint_.address)
    , portNumber(endpoint_.port)
    , connectTime(platform::localTimeNow())
    , endpoint(endpoint_)
    , sendEvent_(platform::Event::createForOneWaiter(platform::Event::Reset::Auto))
{
}

void Connection::push(Bytes data, std::int32_t sendKind)
{
    std::lock_guard lock(queueLock_);
    queue_.emplace_back(std::move(data), sendKind);
}

bool Connection::pop(Bytes& data, std::int32_t& sendKind)
{
    std::lock_guard lock(queueLock_);
    if (queue_.empty()) {
        // Clears `data` even on failure, so a caller never sees a stale element; `sendKind` is
        // left untouched.
        data.clear();
        return false;
    }
    data = std::move(queue_.front().first);
    sendKind = queue_.front().second;
    queue_.pop_front();
    return true;
}

std::size_t Connection::count()
{
    std::lock_guard lock(queueLock_);
    return queue_.size();
}

void Connection::signal()
{
    sendEvent_->set();
}

} // namespace wirelisk::engine
