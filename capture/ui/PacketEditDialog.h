#pragma once
// PacketEditDialog: the "ﾊﾟｹｯﾄ編集" window. It lists the packets that join the chosen one (one TCP
// direction or one UDP datagram, see capture/PacketJoin.h), each with a check box, and shows the
// data parts of the ticked ones joined in a read-only hex view; selecting a row highlights its
// bytes there. The joined bytes can be saved to a file or handed to the send data editor.
// The dialog copies what it needs from the store when it is built. User-interface thread only.
#include "capture/PacketJoin.h"
#include "capture/PacketStore.h"

#include <QDialog>
#include <QString>
#include <cstddef>
#include <functional>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace wirelisk::hexedit {
class CHexEditViewer;
}

namespace wirelisk::capture {

class PacketEditDialog : public QDialog {
    Q_OBJECT
public:
    // `position` is the chosen packet's index in `store`; `sendToEditor` replaces the send data
    // editor's contents.
    PacketEditDialog(const capture::PacketStore& store, std::size_t position,
        std::function<void(const Bytes&)> sendToEditor, QWidget* parent = nullptr);

protected:
    // The file to save to, proposing `initialName`; empty when the person cancels. Tests answer
    // here instead of a file dialog.
    virtual QString askSaveFileName(const QString& initialName);

private:
    void onItemChanged(QTreeWidgetItem* item, int column);
    void showJoined();
    void highlightCurrentRow();
    void saveToFile();

    PacketJoin join_;
    std::function<void(const Bytes&)> sendToEditor_;
    QLabel* heading_ = nullptr;
    QTreeWidget* rows_ = nullptr;
    hexedit::CHexEditViewer* view_ = nullptr;
};

} // namespace wirelisk::capture
