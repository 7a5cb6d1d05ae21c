#pragma once
// GuiReportSink: the engines' report channel in the GUI. An engine thread's report is run on the
// main thread through a blocking queued call, so it returns only after the port controller has
// handled it (payloads may point into engine memory). A report made on the main thread itself is
// handled directly. Once closed (the frame is going away) reports are dropped at once, so no
// engine thread blocks on a main thread that no longer runs its event loop.
// Thread-safe; the controller must be set before any engine starts.
#include "engine/PortController.h"
#include "engine/ReportSink.h"

#include <QObject>
#include <atomic>

namespace wirelisk::app {

class GuiReportSink : public QObject, public engine::ReportSink {
    Q_OBJECT
public:
    explicit GuiReportSink(QObject* parent = nullptr) : QObject(parent) {}
    void setController(engine::PortController* controller) { controller_ = controller; }
    void close() { closed_ = true; }

    void report(engine::ReportKind kind, const void* payload) override;

private:
    engine::PortController* controller_ = nullptr;
    std::atomic<bool> closed_ {false};
};

} // namespace wirelisk::app
