#pragma once
// LogFileStatus: the outcome of reading, saving or exporting the communication log. The reading
// and writing functions return it instead of showing anything; the user interface maps it to the
// message box of logFileStatusMessageId(). Plain value; any thread.
#include "commset/MessageIds.h"

#include <cstdint>

namespace wirelisk::log {

enum class LogFileStatus : std::int32_t {
    // Everything was read or written.
    Ok = 0,
    // The file could not be opened or read completely. Message LogReadError.
    OpenFailed = 1,
    // Shorter than the 32-byte header, or the first word of the header is not 100. Message
    // LogReadError.
    BadHeader = 2,
    // A record length is cut short (1..3 bytes left), is 0, is below 56, or runs past the end of
    // the file. The records before it were delivered. Message LogReadError.
    BadRecord = 3,
    // Save or export with an empty store; no file was created. Message NoLogData.
    EmptyStore = 4,
    // The file could not be created or written. The file that was there before is unchanged,
    // because every save replaces its target only after the new image was fully written.
    // Message LogWriteError.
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
        return commset::msg::box::LogReadError;
    case LogFileStatus::EmptyStore:
        return commset::msg::box::NoLogData;
    case LogFileStatus::WriteFailed:
        return commset::msg::box::LogWriteError;
    }
    return commset::msg::box::LogReadError;
}

} // namespace wirelisk::log
