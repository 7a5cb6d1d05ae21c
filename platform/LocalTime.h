#pragma once
// Local date and time with milliseconds, laid out as the SYSTEMTIME record that log files carry.
// Plain value; localTimeNow may be called from any thread.
#include <cstdint>

namespace wirelisk::platform {

struct SystemTime {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t dayOfWeek = 0; // 0 = Sunday
    std::uint16_t day = 0;
    std::uint16_t hour = 0;
    std::uint16_t minute = 0;
    std::uint16_t second = 0;
    std::uint16_t milliseconds = 0;

    bool operator==(const SystemTime&) const = default;
};

SystemTime localTimeNow();
// The local time of a moment given as seconds since 1970 and microseconds (a capture time stamp).
SystemTime localTimeOf(std::int64_t seconds, std::uint32_t microseconds);

} // namespace wirelisk::platform
