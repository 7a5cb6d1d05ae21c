#pragma once
// DispatchingReportSink: the report channel of the headless runner and the tests. Each report is
// handed to the port controller on the dispatcher's thread, which plays the user-interface
// thread, and report() returns once it has been handled.
// Thread-safe; the controller must be set before any engine starts.
#include "engine/PortController.h"
#include "engine/ReportSink.h"
#include "platform/Dispatcher.h"

namespace wirelisk::engine {

class DispatchingReportSink : public ReportSink {
public:
    explicit DispatchingReportSink(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
    void setController(PortController* controller) { controller_ = controller; }

    void report(ReportKind kind, const void* payload) override
    {
        dispatcher_.invoke([&] { controller_->onEngineReport(kind, payload); });
    }

private:
    platform::Dispatcher& dispatcher_;
    PortController* controller_ = nullptr;
};

} // namespace wirelisk::engine
