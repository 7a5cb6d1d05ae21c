#include "app/GuiReportSink.h"

#include <QThread>

namespace wirelisk::app {

void GuiReportSink::report(engine::ReportKind kind, const void* payload)
{
    if (closed_)
        return;
    if (QThread::currentThread() == thread()) {
        controller_->onEngineReport(kind, payload);
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this, kind, payload] {
            if (!closed_)
                controller_->onEngineReport(kind, payload);
        },
        Qt::BlockingQueuedConnection);
}

} // namespace wirelisk::app
