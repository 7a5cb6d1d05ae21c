#pragma once
// GuiReportSink: the engines' report channel in the GUI. Reports travel through the report
// pipeline and are handed to the port controller on the main thread in batches: the first report
// of a batch posts one queued call to this object, which drains what has arrived by then. A
// synchronous report waits until the main thread has handled it. Once closed (the frame is going
// away) reports are dropped at once, so no engine thread waits on a main thread that no longer
// runs its event loop.
// Thread-safe; the controller must be set before any engine starts, on the main thread.
#include "engine/PortController.h"
#include "engine/ReportPipeline.h"

#include <QObject>

namespace wirelisk::app {

class GuiReportSink : public QObject, public engine::ReportSink {
    Q_OBJECT
public:
    explicit GuiReportSink(QObject* parent = nullptr);
    void setController(engine::PortController* controller) { controller_ = controller; }
    void close() { pipeline_.close(); }

    void post(engine::Report report) override { pipeline_.post(std::move(report)); }
    void call(engine::Report report) override { pipeline_.call(std::move(report)); }
    void flush() override { pipeline_.flush(); }

private:
    engine::PortController* controller_ = nullptr;
    engine::ReportPipeline pipeline_;
};

} // namespace wirelisk::app
