/*
 * Maps names to weak pointers, so the registry itself never keeps an event alive. Lookups and
 * creation run under one mutex, and open() replaces an expired entry with a new event.
 */
#include "platform/EventRegistry.h"

namespace wirelisk::platform {

EventPtr EventRegistry::open(const std::string& name, Event::Reset reset)
{
    std::lock_guard lock(mutex_);
    auto it = events_.find(name);
    if (it != events_.end()) {
        // An expired entry falls through and is overwritten below, with the reset kind given now.
        if (EventPtr existing = it->second.lock())
            return existing;
    }
    EventPtr created = Event::create(reset);
    if (!created)
        return nullptr;
    events_[name] = created;
    // Forget names whose events have gone, so the map does not grow with every connection.
    if (events_.size() > 64) {
        for (auto i = events_.begin(); i != events_.end();)
            i = i->second.expired() ? events_.erase(i) : std::next(i);
    }
    return created;
}

EventPtr EventRegistry::find(const std::string& name)
{
    std::lock_guard lock(mutex_);
    auto it = events_.find(name);
    return it == events_.end() ? nullptr : it->second.lock();
}

bool EventRegistry::set(const std::string& name)
{
    // The event is set outside the registry's lock; the shared pointer keeps it alive meanwhile.
    EventPtr event = find(name);
    if (!event)
        return false;
    event->set();
    return true;
}

std::size_t EventRegistry::liveCount()
{
    std::lock_guard lock(mutex_);
    std::size_t live = 0;
    for (const auto& [name, event] : events_)
        live += event.expired() ? 0 : 1;
    return live;
}

} // namespace wirelisk::platform
