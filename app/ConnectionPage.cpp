/*
 * Builds one port's connection settings page: a group box with the use-port check, the
 * communication type combo, the receive buffer field and the socket options button, placed above a
 * stack that holds the four type pages. load() copies the port's entry of a set into these
 * controls and into every type page, and store() writes them all back. updateControls() keeps the
 * enabled states and the shown type page in step with the check box and the combo. The socket
 * options stay in options_ from load() to store() and are edited through editSocketOptions.
 */
#include "app/ConnectionPage.h"

#include "app/ComPage.h"
#include "ui/DigitEdit.h"
#include "app/SocketOptionDialog.h"
#include "app/TcpClientPage.h"
#include "app/TcpServerPage.h"
#include "app/UdpPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace wirelisk::app {

ConnectionPage::ConnectionPage(int port, QWidget* parent)
    : QWidget(parent)
    , port_(port)
{
    auto* top = new QGroupBox(this);
    usePort_ = new QCheckBox(QCoreApplication::translate("ConnectionPage", "このポートを使用する。"), top);
    usePort_->setObjectName(QStringLiteral("usePort"));
    commType_ = new QComboBox(top);
    commType_->setObjectName(QStringLiteral("commType"));
    // The item order matters: the combo index is stored as commType and also picks the page in
    // typePages_, so it must match the order the pages are added below (client, server, UDP, COM).
    commType_->addItems({QCoreApplication::translate("ConnectionPage", "TCP:クライアント"),
        QCoreApplication::translate("ConnectionPage", "TCP:サーバ"), QStringLiteral("UDP"), QStringLiteral("COM")});
    recvBufferSize_ = new ui::DigitEdit(5, top);
    recvBufferSize_->setObjectName(QStringLiteral("recvBufferSize"));
    socketOptions_ = new QPushButton(QCoreApplication::translate("ConnectionPage", "ｿｹｯﾄｵﾌﾟｼｮﾝ"), top);
    socketOptions_->setObjectName(QStringLiteral("socketOptions"));
    socketOptions_->setAutoDefault(false);
    connect(socketOptions_, &QPushButton::clicked, this, &ConnectionPage::editOptions);

    auto* typeLabel = new QLabel(QCoreApplication::translate("ConnectionPage", "通信タイプ"), top);
    typeLabel->setBuddy(commType_);
    auto* bufferLabel = new QLabel(QCoreApplication::translate("ConnectionPage", "内部プログラム受信バッファサイズ"), top);
    bufferLabel->setBuddy(recvBufferSize_);

    auto* grid = new QGridLayout(top);
    grid->addWidget(usePort_, 0, 0, 1, 3);
    grid->addWidget(typeLabel, 1, 0);
    grid->addWidget(commType_, 1, 1, Qt::AlignLeft);
    grid->addWidget(socketOptions_, 1, 2, Qt::AlignRight);
    grid->addWidget(bufferLabel, 2, 0);
    grid->addWidget(recvBufferSize_, 2, 1, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);

    // The pages are added in the combo's order, so currentIndex() maps straight onto a stacked
    // page with no lookup.
    typePages_ = new QStackedWidget(this);
    tcpClient_ = new TcpClientPage(typePages_);
    tcpServer_ = new TcpServerPage(typePages_);
    udp_ = new UdpPage(typePages_);
    com_ = new ComPage(typePages_);
    typePages_->addWidget(tcpClient_);
    typePages_->addWidget(tcpServer_);
    typePages_->addWidget(udp_);
    typePages_->addWidget(com_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(typePages_, 1);
    layout->addStretch(); // takes the room while no type part is shown

    // Both signals lead to the same refresh. The explicit call brings the enabled states and
    // visibility in line with the initial, unchecked box before any load().
    connect(usePort_, &QCheckBox::toggled, this, &ConnectionPage::updateControls);
    connect(commType_, &QComboBox::currentIndexChanged, this, &ConnectionPage::updateControls);
    updateControls();
}

void ConnectionPage::load(const commset::CommSet& set)
{
    // port_ is used as an unchecked index into set.ports, so it must name an existing port.
    const commset::PortSettings& port = set.ports[static_cast<std::size_t>(port_)];
    usePort_->setChecked(port.usePort != 0);
    // A stored type outside 0..3 is clamped to the nearest item, so the stack never gets an index
    // without a page. For example, 7 shows COM and -2 shows TCP client.
    commType_->setCurrentIndex(std::clamp(port.commType, 0, 3));
    recvBufferSize_->setValue(port.recvBufferSize);
    options_ = port.socketOptions;
    // Every type page loads from the same port entry, not only the selected one, so switching the
    // type in the dialog shows values that are already filled in.
    tcpClient_->load(port);
    tcpServer_->load(port);
    udp_->load(port);
    com_->load(port);
    // Called explicitly because setChecked and setCurrentIndex emit only when the value changes.
    // Loading a set with the same values as before would otherwise leave stale states.
    updateControls();
}

void ConnectionPage::store(commset::CommSet& set) const
{
    commset::PortSettings& port = set.ports[static_cast<std::size_t>(port_)];
    port.usePort = usePort_->isChecked() ? 1 : 0;
    port.commType = commType_->currentIndex();
    // The edit's raw value passes through normalizedRecvBufferSize, so the stored size may differ
    // from what was typed.
    port.recvBufferSize = commset::normalizedRecvBufferSize(recvBufferSize_->value());
    port.socketOptions = options_;
    // All four type pages store, so the settings of the types not selected are kept as well.
    tcpClient_->store(port);
    tcpServer_->store(port);
    udp_->store(port);
    com_->store(port);
}

void ConnectionPage::updateControls()
{
    const bool used = usePort_->isChecked();
    const int type = commType_->currentIndex();
    commType_->setEnabled(used);
    recvBufferSize_->setEnabled(used);
    // Socket options apply only to the network types. With commset::Com selected, the button stays
    // disabled even while the port is used.
    socketOptions_->setEnabled(used && type != commset::Com);
    typePages_->setCurrentIndex(type);
    // While the port is unused the whole type part is hidden, and the stretch added in the
    // constructor takes its place.
    typePages_->setVisible(used);
}

void ConnectionPage::editOptions()
{
    // The options are edited on options_, the page's copy. The set sees the result only when
    // store() copies options_ back.
    editSocketOptions(this, options_);
}

} // namespace wirelisk::app
