/*
 * Connects the report pipeline to the port controller by posting a queued drain to this object,
 * which runs on the thread that constructed it.
 */
#include "app/GuiReportSink.h"

#include <thread>

namespace wirelisk::app {

GuiReportSink::GuiReportSink(QObject* parent) : QObject(parent)
{
    pipeline_.setReceiver(
        [this](engine::Report& report) {
            if (controller_)
                controller_->onEngineReport(report);
        },
        [this] { QMetaObject::invokeMethod(this, [this] { pipeline_.drain(); }, Qt::QueuedConnection); },
        std::this_thread::get_id());
}

} // namespace wirelisk::app
