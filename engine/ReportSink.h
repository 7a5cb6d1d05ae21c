#pragma once
// ReportSink: the one channel through which engine threads report to the user-interface side.
// report() returns only after the receiver has handled the payload, so a payload may point into
// the engine's own memory; the receiver copies what it keeps before returning. The GUI implements
// it with a blocking call into its main thread, the headless runner with its dispatcher thread;
// both end in PortController::onEngineReport on that thread.
// Called from engine threads; an implementation must serialise the calls.
#include "engine/EngineTypes.h"

namespace wirelisk::engine {

class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void report(ReportKind kind, const void* payload) = 0;
};

} // namespace wirelisk::engine
