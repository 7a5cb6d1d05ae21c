/*
 * Builds the UDP settings page: one group with a grid for destination and binding, followed by the
 * receive buffer, retry and error-handling options. The cast and bind combos store their row index
 * directly, and updateEnabled() compares those indices with the commset cast and bind constants,
 * so the item order here must match those constants. load() fills the controls from a port and
 * clamps both mode indices into 0 to 2. store() writes everything back, and updateEnabled() runs
 * after every mode or box change and after each load.
 */
#include "app/UdpPage.h"

#include "ui/DigitEdit.h"
#include "ui/Ipv4Edit.h"
#include "tools/ui/HostLookupDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace wirelisk::app {

namespace {

// Makes a label whose mnemonic moves focus to `buddy`.
QLabel* label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setBuddy(buddy);
    return result;
}

} // namespace

UdpPage::UdpPage(QWidget* parent)
    : QWidget(parent)
{
    auto* group = new QGroupBox(QStringLiteral("UDP"), this);

    castMode_ = new QComboBox(group);
    castMode_->setObjectName(QStringLiteral("udpCastMode"));
    // The row order is the stored udpCastMode value: 0 UNICAST, 1 BROADCAST, 2 MULTICAST.
    castMode_->addItems({QStringLiteral("UNICAST"), QStringLiteral("BROADCAST"), QStringLiteral("MULTICAST")});
    destAddr_ = new ui::Ipv4Edit(group);
    destAddr_->setObjectName(QStringLiteral("udpDestAddr"));
    destLookup_ = new QPushButton(QStringLiteral("..."), group);
    destLookup_->setObjectName(QStringLiteral("udpDestLookup"));
    destLookup_->setAutoDefault(false);
    destLookup_->setFixedWidth(destLookup_->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    connect(destLookup_, &QPushButton::clicked, this, [this] {
        if (const auto address = tools::askHostAddress(this))
            destAddr_->setAddress(ui::Ipv4Edit::parse(*address));
    });
    destPort_ = new ui::DigitEdit(5, group);
    destPort_->setObjectName(QStringLiteral("udpDestPort"));

    bindMode_ = new QComboBox(group);
    bindMode_->setObjectName(QStringLiteral("udpBindMode"));
    // The stored udpBindMode follows this order in the same way, 0 to 2.
    bindMode_->addItems({QStringLiteral("INADDR_ANY"), QCoreApplication::translate("UdpPage", "バインドしない"),
        QCoreApplication::translate("UdpPage", "IPアドレス指定")});
    bindAddr_ = new ui::Ipv4Edit(group);
    bindAddr_->setObjectName(QStringLiteral("udpBindAddr"));
    bindPort_ = new ui::DigitEdit(5, group);
    bindPort_->setObjectName(QStringLiteral("udpBindPort"));

    recvBufferOn_ = new QCheckBox(QCoreApplication::translate("UdpPage", "受信バッファサイズを指定する。"), group);
    recvBufferOn_->setObjectName(QStringLiteral("udpRecvBufferSizeOn"));
    recvBufferSize_ = new ui::DigitEdit(8, group);
    recvBufferSize_->setObjectName(QStringLiteral("udpRecvBufferSize"));

    retryOn_ = new QCheckBox(
        QCoreApplication::translate("UdpPage", "リトライ周期（通信終了後、自動で処理を繰り返します。）"), group);
    retryOn_->setObjectName(QStringLiteral("udpRetryOn"));
    retryMs_ = new ui::DigitEdit(6, group);
    retryMs_->setObjectName(QStringLiteral("udpRetryCycleMs"));
    ignoreResetErrors_ = new QCheckBox(
        QCoreApplication::translate("UdpPage", "受信エラーのWSAEINVALとWSAECONNRESETはエラーとして扱わない。"), group);
    ignoreResetErrors_->setObjectName(QStringLiteral("udpIgnoreResetErrors"));

    auto* grid = new QGridLayout;
    grid->addWidget(label(QCoreApplication::translate("UdpPage", "送信先"), castMode_, group), 0, 0);
    grid->addWidget(castMode_, 0, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(label(QStringLiteral("IP"), destAddr_, group), 1, 0);
    auto* destRow = new QHBoxLayout;
    destRow->addWidget(destAddr_);
    destRow->addWidget(destLookup_);
    grid->addLayout(destRow, 1, 1);
    grid->addWidget(label(QCoreApplication::translate("UdpPage", "ポート"), destPort_, group), 1, 2);
    grid->addWidget(destPort_, 1, 3, Qt::AlignLeft);
    // An empty 8-pixel row separates the destination rows from the binding rows.
    grid->setRowMinimumHeight(2, 8);
    grid->addWidget(label(QCoreApplication::translate("UdpPage", "バインド"), bindMode_, group), 3, 0);
    grid->addWidget(bindMode_, 3, 1, 1, 3, Qt::AlignLeft);
    grid->addWidget(label(QStringLiteral("IP"), bindAddr_, group), 4, 0);
    grid->addWidget(bindAddr_, 4, 1, Qt::AlignLeft);
    grid->addWidget(label(QCoreApplication::translate("UdpPage", "ポート"), bindPort_, group), 4, 2);
    grid->addWidget(bindPort_, 4, 3, Qt::AlignLeft);
    grid->setColumnStretch(4, 1);

    auto* bufferRow = new QHBoxLayout;
    bufferRow->addWidget(recvBufferOn_);
    bufferRow->addWidget(recvBufferSize_);
    bufferRow->addStretch();

    auto* retryRow = new QHBoxLayout;
    retryRow->setContentsMargins(20, 0, 0, 0);
    retryRow->addWidget(retryMs_);
    retryRow->addWidget(new QLabel(QCoreApplication::translate("UdpPage", "ミリ秒"), group));
    retryRow->addStretch();

    auto* inner = new QVBoxLayout(group);
    inner->addLayout(grid);
    inner->addLayout(bufferRow);
    inner->addSpacing(4);
    inner->addWidget(retryOn_);
    inner->addLayout(retryRow);
    inner->addSpacing(4);
    inner->addWidget(ignoreResetErrors_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch();

    // Connected once the layout is built. The explicit updateEnabled() below covers the starting
    // state, since no index change or toggle has happened yet.
    connect(castMode_, &QComboBox::currentIndexChanged, this, &UdpPage::updateEnabled);
    connect(bindMode_, &QComboBox::currentIndexChanged, this, &UdpPage::updateEnabled);
    connect(recvBufferOn_, &QCheckBox::toggled, this, &UdpPage::updateEnabled);
    connect(retryOn_, &QCheckBox::toggled, this, &UdpPage::updateEnabled);
    updateEnabled();
}

void UdpPage::load(const commset::PortSettings& port)
{
    // An out-of-range stored mode is pulled to the nearest end: 7 shows MULTICAST and -1 shows
    // UNICAST. store() then writes the clamped index back.
    castMode_->setCurrentIndex(std::clamp(port.udpCastMode, 0, 2));
    destAddr_->setAddress(port.udpDestAddr);
    destPort_->setValue(port.udpDestPort);
    bindMode_->setCurrentIndex(std::clamp(port.udpBindMode, 0, 2));
    bindAddr_->setAddress(port.udpBindAddr);
    bindPort_->setValue(port.udpBindPort);
    // The buffer box is derived from the size alone: any non-zero size checks it, while zero
    // leaves it unchecked with 0 in the field.
    recvBufferOn_->setChecked(port.udpRecvBufferSize != 0);
    recvBufferSize_->setValue(port.udpRecvBufferSize);
    // Any non-zero retry flag checks the box, and the cycle value is loaded either way.
    retryOn_->setChecked(port.udpRetryOn != 0);
    retryMs_->setValue(port.udpRetryCycleMs);
    ignoreResetErrors_->setChecked(port.udpIgnoreResetErrors != 0);
    updateEnabled();
}

void UdpPage::store(commset::PortSettings& port) const
{
    port.udpCastMode = castMode_->currentIndex();
    port.udpDestAddr = destAddr_->address();
    port.udpDestPort = destPort_->value();
    port.udpBindMode = bindMode_->currentIndex();
    port.udpBindAddr = bindAddr_->address();
    port.udpBindPort = bindPort_->value();
    // There is no separate on-flag for the buffer, so the box state and the size are folded into
    // the one size field through commset::valueIfChecked.
    port.udpRecvBufferSize = commset::valueIfChecked(recvBufferOn_->isChecked(), recvBufferSize_->value());
    port.udpRetryOn = retryOn_->isChecked() ? 1 : 0;
    port.udpRetryCycleMs = retryMs_->value();
    port.udpIgnoreResetErrors = ignoreResetErrors_->isChecked() ? 1 : 0;
}

void UdpPage::updateEnabled()
{
    const int cast = castMode_->currentIndex();
    // The destination address is editable for unicast and multicast, but the lookup button only
    // for unicast; broadcast disables both.
    destAddr_->setEnabled(cast != commset::Broadcast);
    destLookup_->setEnabled(cast == commset::Unicast);

    const int bind = bindMode_->currentIndex();
    // For every bind mode except NoBind, the port and receive buffer options apply, and only
    // BindAddress also enables the address.
    const bool binds = bind != commset::NoBind;
    bindAddr_->setEnabled(bind == commset::BindAddress);
    bindPort_->setEnabled(binds);
    recvBufferOn_->setEnabled(binds);
    // The size field needs both binding and its box checked. For example, BindAddress with the box
    // clear disables it.
    recvBufferSize_->setEnabled(binds && recvBufferOn_->isChecked());

    retryMs_->setEnabled(retryOn_->isChecked());
}

} // namespace wirelisk::app
