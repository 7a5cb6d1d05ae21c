/*
 * Builds the TCP server page: a form with the listening port (range 0 to 65535) and the connection
 * queue size (range 1 to 5). load() copies those two fields of a port's settings into the edits,
 * and store() copies them back, with no conversion either way.
 */
#include "app/TcpServerPage.h"

#include "ui/DigitEdit.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace wirelisk::app {

TcpServerPage::TcpServerPage(QWidget* parent)
    : QWidget(parent)
{
    auto* group = new QGroupBox(QCoreApplication::translate("TcpServerPage", "TCP:サーバ"), this);
    localPort_ = new ui::DigitEdit(5, group);
    localPort_->setObjectName(QStringLiteral("tcpServerLocalPort"));
    localPort_->setRange(0, 65535);
    backlog_ = new ui::DigitEdit(1, group);
    backlog_->setObjectName(QStringLiteral("tcpServerBacklog"));
    backlog_->setRange(1, 5);

    // QFormLayout makes each row's label from the given text and pairs it with the edit.
    auto* form = new QFormLayout(group);
    form->addRow(QCoreApplication::translate("TcpServerPage", "localポート番号"), localPort_);
    form->addRow(QCoreApplication::translate("TcpServerPage", "接続キューサイズ"), backlog_);

    // Zero margins let the group fill this widget edge to edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch();
}

void TcpServerPage::load(const commset::PortSettings& port)
{
    localPort_->setValue(port.tcpServerLocalPort);
    backlog_->setValue(port.tcpServerBacklog);
}

void TcpServerPage::store(commset::PortSettings& port) const
{
    port.tcpServerLocalPort = localPort_->value();
    port.tcpServerBacklog = backlog_->value();
}

} // namespace wirelisk::app
