/*
 * Hands engines a copy of the send editor's bytes. The copy is read directly on this object's own
 * thread and through a blocking queued call from any other thread.
 */
#include "app/EditorSendData.h"

#include "hexedit/ui/CHexEditSend.h"

#include <QThread>

namespace wirelisk::app {

EditorSendData::EditorSendData(hexedit::CHexEditSend& editor, QObject* parent)
    : QObject(parent), editor_(&editor)
{
}

Bytes EditorSendData::sendDataCopy()
{
    if (closed_)
        return {};
    // The direct path is needed because a BlockingQueuedConnection to the calling thread's own
    // object would deadlock.
    if (QThread::currentThread() == thread())
        return editor_ ? editor_->model().data() : Bytes {};
    Bytes copy;
    QMetaObject::invokeMethod(
        this,
        [this, &copy] {
            // closed_ and editor_ are checked again inside the call, because close() may run or
            // the editor may be destroyed while the call waits in the queue. The QPointer then
            // reads as null, and an empty copy is returned.
            if (!closed_ && editor_)
                copy = editor_->model().data();
        },
        Qt::BlockingQueuedConnection);
    return copy;
}

} // namespace wirelisk::app
