/*
 * Builds the COM settings form inside one group box and moves values between its widgets and a
 * commset::PortSettings. load selects each combo by the stored index, clamped to the combo's
 * range, and fills the edits. store reads them back, and the flow-control fields come from the
 * flow_ copy instead of from widgets. editFlow changes that copy through its own dialog.
 * updateControls must run after any change to the flow, block-rule or retry widgets, so that the
 * dependent widgets are shown, hidden or enabled to match. showDevices fills the per-port device
 * texts, which showDevice then shows for the selected port.
 */
#include "app/ComPage.h"

#include "ui/DigitEdit.h"
#include "app/FlowControlDialog.h"
#include "hexedit/ui/CHexEdit.h"
#include "tools/ui/ComToolDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace wirelisk::app {

namespace {

// Creates a combo box with an object name and its items already added, owned by `parent`.
QComboBox* combo(const QString& name, const QStringList& items, QWidget* parent)
{
    auto* result = new QComboBox(parent);
    result->setObjectName(name);
    result->addItems(items);
    return result;
}

// Makes a label whose buddy is `buddy`, so the label's mnemonic moves focus to that field.
QLabel* label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* result = new QLabel(text, parent);
    result->setBuddy(buddy);
    return result;
}

// Clamps a stored index into the combo's range before selecting it. For example, with 16 port
// entries, a stored 20 selects the last entry (index 15) and -1 selects the first.
void select(QComboBox* box, int index)
{
    box->setCurrentIndex(std::clamp(index, 0, box->count() - 1));
}

} // namespace

// The list is built once on first call and shared after that. The baud choice combo puts it after
// its prompt entry, so rate k of this list sits at combo index k + 1.
const QStringList& ComPage::baudRates()
{
    static const QStringList rates = {
        QStringLiteral("75"),    QStringLiteral("110"),   QStringLiteral("150"),    QStringLiteral("300"),
        QStringLiteral("600"),   QStringLiteral("1200"),  QStringLiteral("1800"),   QStringLiteral("2400"),
        QStringLiteral("4800"),  QStringLiteral("7200"),  QStringLiteral("9600"),   QStringLiteral("14400"),
        QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("56000"),  QStringLiteral("57600"),
        QStringLiteral("115200"), QStringLiteral("128000"),
    };
    return rates;
}

ComPage::ComPage(QWidget* parent)
    : QWidget(parent)
{
    auto* group = new QGroupBox(QStringLiteral("COM"), this);

    QStringList ports;
    // Index 0 is COM1, so the combo index is the value stored as comPortIndex and the index used
    // by tools::comMappingText.
    for (int i = 1; i <= 16; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    portIndex_ = combo(QStringLiteral("comPortIndex"), ports, group);
    device_ = new QLabel(group);
    device_->setObjectName(QStringLiteral("comDevice"));
    device_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The device label follows the selected port. Until showDevices has filled mappings_,
    // showDevice just clears it.
    connect(portIndex_, &QComboBox::currentIndexChanged, this, &ComPage::showDevice);
    baudRate_ = new ui::DigitEdit(10, group);
    baudRate_->setObjectName(QStringLiteral("comBaudRate"));
    baudChoice_ = combo(QStringLiteral("comBaudChoice"),
        QStringList {QCoreApplication::translate("ComPage", "選択してください")} + baudRates(), group);
    // Index 0 is the prompt, so choosing it leaves the typed rate alone. Any other entry copies
    // its text into the edit, and the edit holds the value that store reads.
    connect(baudChoice_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index > 0)
            baudRate_->setText(baudChoice_->itemText(index));
    });
    dataBits_ = combo(QStringLiteral("comDataBitsIndex"),
                      {QStringLiteral("8"), QStringLiteral("7"), QStringLiteral("6"), QStringLiteral("5")}, group);
    parity_ = combo(QStringLiteral("comParity"),
                    {QStringLiteral("none"), QStringLiteral("odd"), QStringLiteral("even"), QStringLiteral("mark"),
                     QStringLiteral("space")},
                    group);
    stopBits_ = combo(QStringLiteral("comStopBits"),
                      {QStringLiteral("1 Bit"), QStringLiteral("1.5 Bit"), QStringLiteral("2 Bit")}, group);
    flowControl_ = combo(QStringLiteral("comFlowControl"), {QStringLiteral("none"), QStringLiteral("custom")}, group);
    flowSettings_ = new QPushButton(QCoreApplication::translate("ComPage", "設定..."), group);
    flowSettings_->setObjectName(QStringLiteral("comFlowSettings"));
    flowSettings_->setAutoDefault(false);
    connect(flowSettings_, &QPushButton::clicked, this, &ComPage::editFlow);

    // store writes this index as comDelimitMode, and updateControls compares it directly with
    // commset::DelimitFixedSize and DelimitChar. The entries must therefore stay in the order of
    // those constants.
    delimitMode_ = combo(QStringLiteral("comDelimitMode"),
        {QCoreApplication::translate("ComPage", "生データ"), QCoreApplication::translate("ComPage", "固定サイズ"),
            QCoreApplication::translate("ComPage", "特定Char")},
        group);
    fixedSize_ = new ui::DigitEdit(5, group);
    fixedSize_->setObjectName(QStringLiteral("comFixedSize"));
    fixedSizeLabel_ = label(QCoreApplication::translate("ComPage", "データサイズ"), fixedSize_, group);
    delimiterBytes_ = new hexedit::CHexEdit(group);
    delimiterBytes_->setObjectName(QStringLiteral("comDelimiterBytes"));
    {
        // A small field: hex digits only, no address column or header.
        commset::HexPaneSettings settings;
        settings.showAscii = 0;
        settings.showAddress = 0;
        settings.showHeader = 0;
        settings.groupMode = 0;
        settings.fontSize = 0;
        settings.paneBackColor = 0x00FFFFFF; // an entry field, not a viewer
        delimiterBytes_->applySettings(settings);
    }
    // Room for one whole line of 16 bytes and two more lines, so only a longer list scrolls.
    delimiterBytes_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    delimiterBytes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int frame = 2 * delimiterBytes_->frameWidth();
    // The width is 16 * 3 + 2 = 50 cell widths, plus both frame edges and the vertical scroll bar
    // that is always shown. The height is three cell heights plus the frames and 4 pixels. For
    // example, 8-pixel cells with a 1-pixel frame give 400 + 2 + bar width.
    delimiterBytes_->setFixedSize((16 * 3 + 2) * delimiterBytes_->cellWidth() + frame + delimiterBytes_->verticalScrollBar()->sizeHint().width(),
                                  3 * delimiterBytes_->cellHeight() + frame + 4);
    delimiterLabel_ = label(QCoreApplication::translate("ComPage", "Char指定"), delimiterBytes_, group);

    outQueue_ = new ui::DigitEdit(9, group);
    outQueue_->setObjectName(QStringLiteral("comOutQueueSize"));
    inQueue_ = new ui::DigitEdit(9, group);
    inQueue_->setObjectName(QStringLiteral("comInQueueSize"));
    retryOn_ = new QCheckBox(
        QCoreApplication::translate("ComPage", "リトライ周期（通信終了後、自動で処理を繰り返します。）"), group);
    retryOn_->setObjectName(QStringLiteral("comRetryOn"));
    retryMs_ = new ui::DigitEdit(6, group);
    retryMs_->setObjectName(QStringLiteral("comRetryCycleMs"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->addWidget(label(QCoreApplication::translate("ComPage", "通信ポート"), portIndex_, group), 0, 0);
    grid->addWidget(portIndex_, 0, 1);
    grid->addWidget(device_, 0, 2, 1, 2);
    grid->addWidget(label(QCoreApplication::translate("ComPage", "ボーレート"), baudRate_, group), 1, 0);
    auto* baudRow = new QHBoxLayout;
    baudRow->addWidget(baudRate_);
    baudRow->addWidget(baudChoice_);
    baudRow->addStretch();
    grid->addLayout(baudRow, 1, 1, 1, 3);
    grid->addWidget(label(QCoreApplication::translate("ComPage", "データビット"), dataBits_, group), 2, 0);
    grid->addWidget(dataBits_, 2, 1);
    grid->addWidget(label(QCoreApplication::translate("ComPage", "パリティ"), parity_, group), 2, 2);
    grid->addWidget(parity_, 2, 3, Qt::AlignLeft);
    grid->addWidget(label(QCoreApplication::translate("ComPage", "ストップビット"), stopBits_, group), 3, 0);
    grid->addWidget(stopBits_, 3, 1);
    grid->addWidget(label(QCoreApplication::translate("ComPage", "フロー制御"), flowControl_, group), 3, 2);
    auto* flowRow = new QHBoxLayout;
    flowRow->addWidget(flowControl_);
    flowRow->addWidget(flowSettings_);
    flowRow->addStretch();
    grid->addLayout(flowRow, 3, 3);
    grid->addWidget(label(QCoreApplication::translate("ComPage", "送信バッファサイズ"), outQueue_, group), 4, 0);
    grid->addWidget(outQueue_, 4, 1, Qt::AlignLeft);
    grid->addWidget(label(QCoreApplication::translate("ComPage", "受信バッファサイズ"), inQueue_, group), 4, 2);
    grid->addWidget(inQueue_, 4, 3, Qt::AlignLeft);
    // An empty 6-pixel row separates the port and queue rows from the block rule rows below.
    grid->setRowMinimumHeight(5, 6);
    grid->addWidget(label(QCoreApplication::translate("ComPage", "データの区切り"), delimitMode_, group), 6, 0);
    grid->addWidget(delimitMode_, 6, 1);
    grid->addWidget(fixedSizeLabel_, 7, 0, Qt::AlignTop);
    // Both labels share cell (7, 0), and both fields share the same column layout. updateControls
    // shows at most one label and one field for the current mode, so they never overlap.
    grid->addWidget(delimiterLabel_, 7, 0, Qt::AlignTop);
    auto* delimiterColumn = new QVBoxLayout;
    delimiterColumn->addWidget(fixedSize_, 0, Qt::AlignLeft);
    delimiterColumn->addWidget(delimiterBytes_, 0, Qt::AlignLeft);
    grid->addLayout(delimiterColumn, 7, 1, 1, 3);
    // Only the last column stretches, so the columns on the left keep their natural widths.
    grid->setColumnStretch(3, 1);

    auto* retryRow = new QHBoxLayout;
    retryRow->setContentsMargins(20, 0, 0, 0);
    retryRow->addWidget(retryMs_);
    retryRow->addWidget(new QLabel(QCoreApplication::translate("ComPage", "ミリ秒"), group));
    retryRow->addStretch();

    auto* inner = new QVBoxLayout(group);
    inner->addLayout(grid);
    inner->addSpacing(4);
    inner->addWidget(retryOn_);
    inner->addLayout(retryRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);
    layout->addStretch();

    // Tab order follows the rows: the queue sizes come before the block rule in the grid.
    setTabOrder(flowSettings_, outQueue_);
    setTabOrder(outQueue_, inQueue_);
    setTabOrder(inQueue_, delimitMode_);
    setTabOrder(delimitMode_, fixedSize_);
    setTabOrder(fixedSize_, delimiterBytes_);
    setTabOrder(delimiterBytes_, retryOn_);

    connect(flowControl_, &QComboBox::currentIndexChanged, this, &ComPage::updateControls);
    connect(delimitMode_, &QComboBox::currentIndexChanged, this, &ComPage::updateControls);
    connect(retryOn_, &QCheckBox::toggled, this, &ComPage::updateControls);
    // Run once at the end of construction so that the visibility and enabled states fit the
    // initial combo indexes before any signal fires.
    updateControls();
}

void ComPage::showDevices(const platform::SerialPortMap& map)
{
    // Builds one mapping text per port entry, so mappings_ lines up with the combo indexes. Each
    // text also becomes that entry's tool tip, and then the label is refreshed for the current
    // port.
    mappings_.clear();
    for (int i = 0; i < portIndex_->count(); ++i) {
        mappings_.push_back(tools::comMappingText(map, i));
        portIndex_->setItemData(i, mappings_.back(), Qt::ToolTipRole);
    }
    showDevice();
}

void ComPage::showDevice()
{
    const int index = portIndex_->currentIndex();
    // Guards against no selection (-1), and against an empty mappings_ before showDevices has been
    // called.
    if (index < 0 || index >= mappings_.size()) {
        device_->clear();
        return;
    }
    device_->setText(mappings_[index]);
}

void ComPage::load(const commset::PortSettings& port)
{
    // Each combo goes through select, so an out-of-range stored index lands on the nearest entry
    // instead of leaving the combo unset.
    select(portIndex_, port.comPortIndex);
    baudRate_->setValue(port.comBaudRate);
    // Puts the choice back on the prompt entry. The prompt index is ignored by the choice's
    // handler, so this does not overwrite the rate just set.
    baudChoice_->setCurrentIndex(0);
    select(dataBits_, port.comDataBitsIndex);
    select(parity_, port.comParity);
    select(stopBits_, port.comStopBits);
    select(flowControl_, port.comFlowControl);
    select(delimitMode_, port.comDelimitMode);
    fixedSize_->setValue(port.comFixedSize);
    delimiterBytes_->model().loadData(port.comDelimiterBytes);
    outQueue_->setValue(port.comOutQueueSize);
    inQueue_->setValue(port.comInQueueSize);
    // The stored retry cycle doubles as the on/off switch: non-zero turns retry on and shows the
    // value, and zero turns it off.
    retryOn_->setChecked(port.comRetryCycleMs != 0);
    retryMs_->setValue(port.comRetryCycleMs != 0 ? port.comRetryCycleMs : 0);
    // The whole settings struct is copied, but store reads only the flow-control fields back from
    // it, so the other copied fields are never written out.
    flow_ = port;
    updateControls();
}

void ComPage::store(commset::PortSettings& port) const
{
    port.comPortIndex = portIndex_->currentIndex();
    port.comBaudRate = commset::normalizedBaudRate(baudRate_->value());
    port.comDataBitsIndex = dataBits_->currentIndex();
    port.comParity = parity_->currentIndex();
    port.comStopBits = stopBits_->currentIndex();
    port.comFlowControl = flowControl_->currentIndex();
    port.comDelimitMode = delimitMode_->currentIndex();
    port.comFixedSize = fixedSize_->value();
    port.comDelimiterBytes = delimiterBytes_->model().data();
    port.comOutQueueSize = outQueue_->value();
    port.comInQueueSize = inQueue_->value();
    port.comRetryCycleMs = commset::valueIfChecked(retryOn_->isChecked(), retryMs_->value());

    // These fields are copied from flow_ whatever the flow-control combo shows. With "none"
    // selected, the values last set in the dialog are still stored.
    port.fOutxCtsFlow = flow_.fOutxCtsFlow;
    port.fOutxDsrFlow = flow_.fOutxDsrFlow;
    port.fDtrControl = flow_.fDtrControl;
    port.fRtsControl = flow_.fRtsControl;
    port.fDsrSensitivity = flow_.fDsrSensitivity;
    port.fInX = flow_.fInX;
    port.fOutX = flow_.fOutX;
    port.fTXContinueOnXoff = flow_.fTXContinueOnXoff;
    port.XonLim = flow_.XonLim;
    port.XoffLim = flow_.XoffLim;
    port.XonChar = flow_.XonChar;
    port.XoffChar = flow_.XoffChar;
}

void ComPage::updateControls()
{
    // The settings button works only when flow control is "custom", index 1.
    flowSettings_->setEnabled(flowControl_->currentIndex() == 1);

    const int mode = delimitMode_->currentIndex();
    fixedSizeLabel_->setVisible(mode == commset::DelimitFixedSize);
    fixedSize_->setVisible(mode == commset::DelimitFixedSize);
    delimiterLabel_->setVisible(mode == commset::DelimitChar);
    delimiterBytes_->setVisible(mode == commset::DelimitChar);

    // The millisecond edit stays visible but only accepts input while retry is checked.
    retryMs_->setEnabled(retryOn_->isChecked());
}

void ComPage::editFlow()
{
    // The dialog edits flow_ in place, and the change reaches the settings only when store runs
    // next.
    editFlowControl(this, flow_);
}

} // namespace wirelisk::app
