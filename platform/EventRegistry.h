#pragma once
// EventRegistry: named events shared between the threads of one program instance. Opening a name
// that exists returns the same event; otherwise a new one is created with the given reset kind.
// A name lives while some owner holds its event. The port controller owns one registry, which is
// what keeps two instances in one process (tests) from driving each other's engines, as the
// process identifier in the names does between programs.
// Thread-safe.
#include "platform/Event.h"

#include <map>
#include <mutex>
#include <string>

namespace wirelisk::platform {

class EventRegistry {
public:
    // Returns nullptr only when the event cannot be created (out of descriptors).
    EventPtr open(const std::string& name, Event::Reset reset);
    // The event of that name if it exists; nullptr otherwise.
    EventPtr find(const std::string& name);
    // Sets the event of that name when it exists; false otherwise.
    bool set(const std::string& name);
    // Names currently alive, for tests that prove nothing was left behind.
    std::size_t liveCount();

private:
    std::mutex mutex_;
    std::map<std::string, std::weak_ptr<Event>> events_;
};

} // namespace wirelisk::platform
