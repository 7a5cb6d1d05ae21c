#pragma once
// EditorSendData: the send data as engines see it, taken from the send data editor. An engine
// thread gets its copy through a blocking call into the main thread, where the editor lives, so
// the copy is always the buffer as the user left it. Calls from the main thread read directly.
// Thread-safe; the editor must outlive every engine (the frame stops them first).
#include "engine/SendDataSource.h"

#include <QObject>
#include <QPointer>
#include <atomic>

namespace wirelisk::hexedit {
class CHexEditSend;
}

namespace wirelisk::app {

class EditorSendData : public QObject, public engine::SendDataSource {
    Q_OBJECT
public:
    explicit EditorSendData(hexedit::CHexEditSend& editor, QObject* parent = nullptr);
    Bytes sendDataCopy() override;
    void close() { closed_ = true; }

private:
    QPointer<hexedit::CHexEditSend> editor_;
    std::atomic<bool> closed_ {false};
};

} // namespace wirelisk::app
