#pragma once
// SocketOptionDialog: "ソケットオプション", the five socket options of a port. The rules (what
// the controls show for a block, how OK fills a new block, the 0..255 checks) are those of
// engine/SocketOptions.h; this class only shows them. A value that fails the check keeps the
// dialog open after its message. Modal; owned by whoever opens it; user-interface thread only.
#include "commset/CommSet.h"
#include "engine/SocketOptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace wirelisk::app {

class SocketOptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit SocketOptionDialog(const commset::SocketOptionBlock& block, QWidget* parent = nullptr);
    // The block accepted with OK (valid after exec() returned Accepted).
    const commset::SocketOptionBlock& block() const { return block_; }

    void accept() override;

private:
    void showInput(const engine::SocketOptionDialogInput& input);
    engine::SocketOptionDialogInput input() const;
    void updateEnabled();

    QCheckBox* reuseAddrOn_ = nullptr;
    QComboBox* reuseAddr_ = nullptr;
    QCheckBox* keepAliveOn_ = nullptr;
    QComboBox* keepAlive_ = nullptr;
    QCheckBox* ttlOn_ = nullptr;
    QLineEdit* ttl_ = nullptr;
    QCheckBox* multicastTtlOn_ = nullptr;
    QLineEdit* multicastTtl_ = nullptr;
    QCheckBox* multicastLoopOn_ = nullptr;
    QComboBox* multicastLoop_ = nullptr;
    commset::SocketOptionBlock block_;
};

// Shows the dialog on `block`; on OK the block it built replaces `block` and true is returned,
// on Cancel `block` is untouched.
bool editSocketOptions(QWidget* parent, commset::SocketOptionBlock& block);

} // namespace wirelisk::app
