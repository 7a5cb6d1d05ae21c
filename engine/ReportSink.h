#pragma once
// ReportSink: the one channel through which engine threads report to the user-interface side.
// post() queues a report and returns; the receiver handles reports in the order they were made,
// across all engines. call() is for reports whose memory or answer the engine needs at once: it
// returns only after the receiver has handled everything queued before it and then the report
// itself. flush() asks the receiver for everything posted so far: a sink may hold back the wake
// of its receiver while reports keep coming, so an engine calls it before it goes to sleep and
// when its thread ends. Called from engine threads (and, for tests, from the receiving thread).
#include "engine/Report.h"
#include "platform/Wait.h"

namespace wirelisk::engine {

class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void post(Report report) = 0;
    virtual void call(Report report) = 0;
    virtual void flush() = 0;
};

// The wait hook of an engine that reports into `sink`: flushes it before the thread sleeps.
inline platform::BeforeBlocking flushBeforeBlocking(ReportSink& sink)
{
    return {[](void* s) { static_cast<ReportSink*>(s)->flush(); }, &sink};
}

} // namespace wirelisk::engine
