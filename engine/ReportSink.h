#pragma once
// ReportSink: the one channel through which engine threads report to the user-interface side.
// post() queues a report and returns; the receiver handles reports in the order they were made,
// across all engines. call() is for reports whose memory or answer the engine needs at once: it
// returns only after the receiver has handled everything queued before it and then the report
// itself. Called from engine threads (and, for tests, from the receiving thread itself).
#include "engine/Report.h"

namespace wirelisk::engine {

class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void post(Report report) = 0;
    virtual void call(Report report) = 0;
};

} // namespace wirelisk::engine
