/*
 * Builds the TCP client settings page from two groups. The first holds the server address, a host
 * lookup button and the remote and local ports; the second holds two check boxes, each enabling a
 * millisecond field. load() copies one port's fields into the controls and store() copies them
 * back, with check boxes as 1 or 0. updateEnabled() keeps each millisecond field enabled only
 * while its box is checked, and it runs after construction, on each toggle and after every load.
 */
#include "app/TcpClientPage.h"

#include "ui/DigitEdit.h"
#include "ui/Ipv4Edit.h"
#include "tools/ui/HostLookupDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace wirelisk::app {

namespace {

// Places a millisecond edit under its check box, indented 20 pixels, followed by the unit label
// and a stretch that keeps both at the left.
QHBoxLayout* msRow(QWidget* parent, ui::DigitEdit* edit)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 0, 0, 0);
    row->addWidget(edit);
    row->addWidget(new QLabel(QCoreApplication::translate("TcpClientPage", "ミリ秒"), parent));
    row->addStretch();
    return row;
}

} // namespace

TcpClientPage::TcpClientPage(QWidget* parent)
    : QWidget(parent)
{
    auto* peer = new QGroupBox(QCoreApplication::translate("TcpClientPage", "TCP:クライアント"), this);
    remoteAddr_ = new ui::Ipv4Edit(peer);
    remoteAddr_->setObjectName(QStringLiteral("tcpClientRemoteAddr"));
    auto* lookup = new QPushButton(QStringLiteral("..."), peer);
    lookup->setObjectName(QStringLiteral("tcpClientLookup"));
    // Not auto-default, so pressing Enter in the surrounding dialog does not open the lookup.
    lookup->setAutoDefault(false);
    // Just wide enough for the three dots plus 24 pixels of padding.
    lookup->setFixedWidth(lookup->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    connect(lookup, &QPushButton::clicked, this, [this] {
        // The lookup's text result goes through Ipv4Edit::parse before it is shown. When
        // askHostAddress gives no value, the address stays as it was.
        if (const auto address = tools::askHostAddress(this))
            remoteAddr_->setAddress(ui::Ipv4Edit::parse(*address));
    });
    remotePort_ = new ui::DigitEdit(5, peer);
    remotePort_->setObjectName(QStringLiteral("tcpClientRemotePort"));
    localPort_ = new ui::DigitEdit(5, peer);
    localPort_->setObjectName(QStringLiteral("tcpClientLocalPort"));
    // Only the local port gets an explicit 0 to 65535 range here; the remote port edit gets none.
    localPort_->setRange(0, 65535);

    auto* peerGrid = new QGridLayout(peer);
    auto* addressLabel = new QLabel(QCoreApplication::translate("TcpClientPage", "IPアドレス"), peer);
    addressLabel->setBuddy(remoteAddr_);
    auto* addressRow = new QHBoxLayout;
    addressRow->addWidget(remoteAddr_);
    addressRow->addWidget(lookup);
    addressRow->addStretch();
    peerGrid->addWidget(addressLabel, 0, 0);
    peerGrid->addLayout(addressRow, 0, 1);
    auto* remoteLabel = new QLabel(QCoreApplication::translate("TcpClientPage", "remoteポート番号"), peer);
    remoteLabel->setBuddy(remotePort_);
    peerGrid->addWidget(remoteLabel, 1, 0);
    peerGrid->addWidget(remotePort_, 1, 1, Qt::AlignLeft);
    auto* localLabel = new QLabel(QCoreApplication::translate("TcpClientPage", "localポート番号"), peer);
    localLabel->setBuddy(localPort_);
    peerGrid->addWidget(localLabel, 2, 0);
    peerGrid->addWidget(localPort_, 2, 1, Qt::AlignLeft);
    peerGrid->setColumnStretch(1, 1);

    auto* timing = new QGroupBox(this);
    timeoutOn_ = new QCheckBox(QCoreApplication::translate("TcpClientPage", "コネクションタイムアウトを行う。"), timing);
    timeoutOn_->setObjectName(QStringLiteral("tcpClientConnectTimeoutOn"));
    timeoutMs_ = new ui::DigitEdit(6, timing);
    timeoutMs_->setObjectName(QStringLiteral("tcpClientConnectTimeoutMs"));
    // Both the timeout and the reconnect interval are given the range 1 to 999999 milliseconds.
    timeoutMs_->setRange(1, 999999);
    reconnectOn_ = new QCheckBox(QCoreApplication::translate("TcpClientPage", "再接続トライを行う。"), timing);
    reconnectOn_->setObjectName(QStringLiteral("tcpClientReconnectOn"));
    reconnectMs_ = new ui::DigitEdit(6, timing);
    reconnectMs_->setObjectName(QStringLiteral("tcpClientReconnectIntervalMs"));
    reconnectMs_->setRange(1, 999999);
    connect(timeoutOn_, &QCheckBox::toggled, this, &TcpClientPage::updateEnabled);
    connect(reconnectOn_, &QCheckBox::toggled, this, &TcpClientPage::updateEnabled);

    auto* timingLayout = new QVBoxLayout(timing);
    timingLayout->addWidget(timeoutOn_);
    timingLayout->addLayout(msRow(timing, timeoutMs_));
    timingLayout->addWidget(reconnectOn_);
    timingLayout->addLayout(msRow(timing, reconnectMs_));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(peer);
    layout->addWidget(timing);
    layout->addStretch();
    // Sets the starting enabled state, since the toggled signals fire only on a later change.
    updateEnabled();
}

void TcpClientPage::load(const commset::PortSettings& port)
{
    remoteAddr_->setAddress(port.tcpClientRemoteAddr);
    remotePort_->setValue(port.tcpClientRemotePort);
    localPort_->setValue(port.tcpClientLocalPort);
    // Any non-zero flag counts as on.
    timeoutOn_->setChecked(port.tcpClientConnectTimeoutOn != 0);
    timeoutMs_->setValue(port.tcpClientConnectTimeoutMs);
    reconnectOn_->setChecked(port.tcpClientReconnectOn != 0);
    reconnectMs_->setValue(port.tcpClientReconnectIntervalMs);
    // Re-derives the enabled state from the loaded boxes, whether or not setChecked() emitted
    // toggled.
    updateEnabled();
}

void TcpClientPage::store(commset::PortSettings& port) const
{
    port.tcpClientRemoteAddr = remoteAddr_->address();
    port.tcpClientRemotePort = remotePort_->value();
    port.tcpClientLocalPort = localPort_->value();
    port.tcpClientConnectTimeoutOn = timeoutOn_->isChecked() ? 1 : 0;
    // The millisecond values are stored even while their box is unchecked, so a value survives
    // switching the option off and on again.
    port.tcpClientConnectTimeoutMs = timeoutMs_->value();
    port.tcpClientReconnectOn = reconnectOn_->isChecked() ? 1 : 0;
    port.tcpClientReconnectIntervalMs = reconnectMs_->value();
}

void TcpClientPage::updateEnabled()
{
    timeoutMs_->setEnabled(timeoutOn_->isChecked());
    reconnectMs_->setEnabled(reconnectOn_->isChecked());
}

} // namespace wirelisk::app
