#include "platform/LocalTime.h"

#include <ctime>

namespace wirelisk::platform {

namespace {

SystemTime fromParts(const tm& parts, long nanoseconds)
{
    SystemTime t;
    t.year = static_cast<std::uint16_t>(parts.tm_year + 1900);
    t.month = static_cast<std::uint16_t>(parts.tm_mon + 1);
    t.dayOfWeek = static_cast<std::uint16_t>(parts.tm_wday);
    t.day = static_cast<std::uint16_t>(parts.tm_mday);
    t.hour = static_cast<std::uint16_t>(parts.tm_hour);
    t.minute = static_cast<std::uint16_t>(parts.tm_min);
    t.second = static_cast<std::uint16_t>(parts.tm_sec);
    t.milliseconds = static_cast<std::uint16_t>(nanoseconds / 1000000);
    return t;
}

} // namespace

SystemTime localTimeOf(std::int64_t seconds, std::uint32_t microseconds)
{
    // The same per-thread cache as below: captured packets come many to a second.
    thread_local time_t cachedSecond = -1;
    thread_local tm cachedParts {};
    const auto second = static_cast<time_t>(seconds);
    if (second != cachedSecond) {
        // A time the calendar fields cannot hold (before year 0, after 65535) is all zeros.
        if (!localtime_r(&second, &cachedParts) || cachedParts.tm_year < -1900 || cachedParts.tm_year > 65535 - 1900)
            cachedParts = {};
        cachedSecond = second;
    }
    return fromParts(cachedParts, static_cast<long>(microseconds % 1000000) * 1000);
}

SystemTime localTimeNow()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // Engines stamp every record; the calendar fields change once a second, and converting them
    // takes the time-zone lock, so each thread keeps the conversion of its last second.
    thread_local time_t cachedSecond = -1;
    thread_local tm cachedParts {};
    if (now.tv_sec != cachedSecond) {
        localtime_r(&now.tv_sec, &cachedParts);
        cachedSecond = now.tv_sec;
    }
    return fromParts(cachedParts, now.tv_nsec);
}

} // namespace wirelisk::platform
