/*
 * Lays out the five socket options, each as a check box with a TRUE/FALSE choice or a TTL field,
 * and converts between these controls and an engine::SocketOptionDialogInput. The constructor and
 * reset fill the controls from the engine's input for a block: the given block, or a
 * default-constructed one for reset. OK reads the controls back and lets the engine build a new
 * block; only a build without an error message replaces block_ and closes the dialog. Each check
 * box enables its own value control.
 */
#include "app/SocketOptionDialog.h"

#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace wirelisk::app {

namespace {

QComboBox* trueFalse(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // Index 0 is TRUE and 1 is FALSE; showInput and input rely on this order.
    box->addItems({QStringLiteral("TRUE"), QStringLiteral("FALSE")});
    return box;
}

QLineEdit* ttlEdit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Three characters cover 0..255; the range itself is checked by the engine on OK.
    edit->setMaxLength(3);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 16);
    return edit;
}

QCheckBox* check(const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    // The check box's object name is the option name plus "On", keeping it apart from its value
    // control, which uses the bare option name.
    box->setObjectName(text + QStringLiteral("On"));
    return box;
}

} // namespace

SocketOptionDialog::SocketOptionDialog(const commset::SocketOptionBlock& block, QWidget* parent)
    : QDialog(parent)
    , block_(block)
{
    setWindowTitle(QCoreApplication::translate("SocketOptionDialog", "ソケットオプション"));

    auto* solSocket = new QGroupBox(QStringLiteral("SOL_SOCKET"), this);
    reuseAddrOn_ = check(QStringLiteral("SO_REUSEADDR"), solSocket);
    reuseAddr_ = trueFalse(QStringLiteral("SO_REUSEADDR"), solSocket);
    keepAliveOn_ = check(QStringLiteral("SO_KEEPALIVE"), solSocket);
    keepAlive_ = trueFalse(QStringLiteral("SO_KEEPALIVE"), solSocket);
    auto* socketGrid = new QGridLayout(solSocket);
    socketGrid->addWidget(reuseAddrOn_, 0, 0);
    socketGrid->addWidget(reuseAddr_, 0, 1);
    socketGrid->addWidget(keepAliveOn_, 1, 0);
    socketGrid->addWidget(keepAlive_, 1, 1);
    // Column 2 takes the spare width, keeping the controls packed to the left.
    socketGrid->setColumnStretch(2, 1);

    auto* ipproto = new QGroupBox(QStringLiteral("IPPROTO_IP"), this);
    ttlOn_ = check(QStringLiteral("IP_TTL"), ipproto);
    ttl_ = ttlEdit(QStringLiteral("IP_TTL"), ipproto);
    multicastTtlOn_ = check(QStringLiteral("IP_MULTICAST_TTL"), ipproto);
    multicastTtl_ = ttlEdit(QStringLiteral("IP_MULTICAST_TTL"), ipproto);
    multicastLoopOn_ = check(QStringLiteral("IP_MULTICAST_LOOP"), ipproto);
    multicastLoop_ = trueFalse(QStringLiteral("IP_MULTICAST_LOOP"), ipproto);
    auto* ipGrid = new QGridLayout(ipproto);
    ipGrid->addWidget(ttlOn_, 0, 0);
    ipGrid->addWidget(ttl_, 0, 1);
    ipGrid->addWidget(new QLabel(QStringLiteral("(0-255)"), ipproto), 0, 2);
    ipGrid->addWidget(multicastTtlOn_, 1, 0);
    ipGrid->addWidget(multicastTtl_, 1, 1);
    ipGrid->addWidget(new QLabel(QStringLiteral("(0-255)"), ipproto), 1, 2);
    ipGrid->addWidget(multicastLoopOn_, 2, 0);
    // The loop choice spans the value and range columns, left-aligned, since it has no range
    // label.
    ipGrid->addWidget(multicastLoop_, 2, 1, 1, 2, Qt::AlignLeft);
    ipGrid->setColumnStretch(3, 1);

    // Toggling any check box refreshes the enabled state of every value control.
    for (QCheckBox* box : {reuseAddrOn_, keepAliveOn_, ttlOn_, multicastTtlOn_, multicastLoopOn_})
        connect(box, &QCheckBox::toggled, this, &SocketOptionDialog::updateEnabled);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* reset = new QPushButton(QCoreApplication::translate("SocketOptionDialog", "ﾘｾｯﾄ"), this);
    auto* cancel = new QPushButton(QCoreApplication::translate("SocketOptionDialog", "ｷｬﾝｾﾙ"), this);
    // Enter triggers OK, never reset or cancel.
    ok->setDefault(true);
    reset->setAutoDefault(false);
    cancel->setAutoDefault(false);
    // OK goes through the overridden accept, which validates before closing.
    connect(ok, &QPushButton::clicked, this, &SocketOptionDialog::accept);
    // Reset refills the controls from a default block but leaves block_ alone and the dialog open;
    // Cancel after it still leaves the caller's block untouched.
    connect(reset, &QPushButton::clicked, this, [this] { showInput(engine::socketOptionDialogInput(commset::SocketOptionBlock {})); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(reset);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(solSocket);
    layout->addWidget(ipproto);
    layout->addLayout(buttons);

    // Filled last, so updateEnabled finds every control already built.
    showInput(engine::socketOptionDialogInput(block));
}

void SocketOptionDialog::showInput(const engine::SocketOptionDialogInput& in)
{
    reuseAddrOn_->setChecked(in.reuseAddrChecked);
    // Any nonzero selection shows FALSE, index 1.
    reuseAddr_->setCurrentIndex(in.reuseAddrSelection == 0 ? 0 : 1);
    keepAliveOn_->setChecked(in.keepAliveChecked);
    keepAlive_->setCurrentIndex(in.keepAliveSelection == 0 ? 0 : 1);
    ttlOn_->setChecked(in.ttlChecked);
    ttl_->setText(QString::fromStdString(in.ttlText));
    multicastTtlOn_->setChecked(in.multicastTtlChecked);
    multicastTtl_->setText(QString::fromStdString(in.multicastTtlText));
    multicastLoopOn_->setChecked(in.multicastLoopChecked);
    multicastLoop_->setCurrentIndex(in.multicastLoopSelection == 0 ? 0 : 1);
    // setChecked emits toggled only when the state changes, so this call also covers check boxes
    // whose state stayed the same.
    updateEnabled();
}

engine::SocketOptionDialogInput SocketOptionDialog::input() const
{
    engine::SocketOptionDialogInput in;
    in.reuseAddrChecked = reuseAddrOn_->isChecked();
    in.reuseAddrSelection = reuseAddr_->currentIndex();
    in.keepAliveChecked = keepAliveOn_->isChecked();
    in.keepAliveSelection = keepAlive_->currentIndex();
    in.ttlChecked = ttlOn_->isChecked();
    // The TTL texts go to the engine unparsed; the engine decides whether they are valid.
    in.ttlText = ttl_->text().toStdString();
    in.multicastTtlChecked = multicastTtlOn_->isChecked();
    in.multicastTtlText = multicastTtl_->text().toStdString();
    in.multicastLoopChecked = multicastLoopOn_->isChecked();
    in.multicastLoopSelection = multicastLoop_->currentIndex();
    return in;
}

void SocketOptionDialog::accept()
{
    commset::SocketOptionBlock built;
    // A nonzero result is a catalog message number; built is then discarded and the dialog stays
    // open for correction.
    if (const int message = engine::acceptSocketOptionDialog(input(), built)) {
        ui::showMessage(this, ui::catalogText(message), ui::MessageKind::Error);
        return;
    }
    block_ = built;
    QDialog::accept();
}

void SocketOptionDialog::updateEnabled()
{
    reuseAddr_->setEnabled(reuseAddrOn_->isChecked());
    keepAlive_->setEnabled(keepAliveOn_->isChecked());
    ttl_->setEnabled(ttlOn_->isChecked());
    multicastTtl_->setEnabled(multicastTtlOn_->isChecked());
    multicastLoop_->setEnabled(multicastLoopOn_->isChecked());
}

bool editSocketOptions(QWidget* parent, commset::SocketOptionBlock& block)
{
    SocketOptionDialog dialog(block, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Copies the built block out before the dialog is destroyed at the end of the scope.
    block = dialog.block();
    return true;
}

} // namespace wirelisk::app
