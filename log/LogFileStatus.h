#pragma once
// LogFileStatus: the outcome of reading, saving or exporting the communication log. The reading
// and writing functions return it instead of showing anything; the user interface maps it to the
// message box of logFileStatusMessageId(). Plain value; any thread.
#include <cstdint>

namespace wirelisk::log {

enum class LogFileStatus : std::int32_t {
    // Everything was read or written.
    Ok = 0,
    // The file could not be opened or read completely. Message 13007.
    OpenFailed = 1,
    // Shorter than the 32-byte header, or the first word of the header is not 100. Message 13007.
    BadHeader = 2,
    // A record length is cut short (1..3 bytes left), is 0, is below 56, or runs past the end of
    // the file. The records before it were delivered. Message 13007.
    BadRecord = 3,
    // Save or export with an empty store; no file was created. Message 13005.
    EmptyStore = 4,
    // The file could not be created or written. The file that was there before is unchanged,
    // because every save replaces its target only after the new image was fully written.
    // Message 13006.
    WriteFailed = 5,
};

// The catalog id of the message box for a status; 0 for Ok.
constexpr int logFileStatusMessageId(LogFileStatus status)
{
    switch (status) {
    case LogFileStatus::Ok:
        return 0;
    case LogFileStatus::OpenFailed:
    case LogFileStatus::BadHeader:
    case LogFileStatus::BadRecord:
        return 13007;
    case LogFileStatus::EmptyStore:
        return 13005;
    case LogFileStatus::WriteFailed:
        return 13006;
    }
    return 13007;
}

} // namespace wirelisk::log
