#pragma once
// Report: what an engine thread tells the user-interface side, one type per kind. Every payload
// is a value the receiver may keep, except the Connection of an opened or closed report, which the
// engine owns and which is only valid while that (synchronous) report is handled.
#include "engine/ComControl.h"
#include "engine/Connection.h"
#include "engine/EngineTypes.h"
#include "log/LogRecord.h"

#include <variant>

namespace wirelisk::engine {


// A port's status changed (the indicator, the flags, the automatic retry).
struct StatusReport {
    std::int32_t port = 0;
    PortStatus status = PortStatus::EngineStarted;
};

// A record for the log; for received data also the trigger of the receive-time reply.
struct LogReport {
    log::LogRecord record;
};

// The connection now serves its path: the controller lists it and may queue data on it.
struct ConnectionOpenedReport {
    ConnectionInfo connection;
};

// The connection is about to be destroyed: the controller forgets it.
struct ConnectionClosedReport {
    std::uint64_t id = 0;
};

// A serial engine's word to its port's COM control pane, posted like every other report.
struct ComControlReport {
    std::int32_t port = 0;
    ComPaneOperation operation = ComPaneOperation::Opening;
    std::uint32_t lineStatus = 0; // LineStatus
    Bytes pending;                // Pending
    std::int32_t done = 0;        // RequestDone: the request carried out
    std::int32_t error = 0;       // RequestDone: 0, or the system error that refused it
};

// A script's replacement of the send data editor's contents, made as one undoable edit. A
// synchronous call, so the script reads the new contents back at once.
struct EditorReplaceReport {
    Bytes data;
};

using Report = std::variant<StatusReport, LogReport, ConnectionOpenedReport, ConnectionClosedReport,
    ComControlReport, EditorReplaceReport>;

// Bytes a queued report holds beyond its fixed part, for the pipeline's bound.
std::size_t reportDataSize(const Report& report);

} // namespace wirelisk::engine
