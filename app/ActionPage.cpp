/*
 * Builds the per-port action page from five group boxes and copies one port's settings between a
 * CommSet and its widgets. It also keeps each widget's enabled state in step with the check boxes.
 * load() and store() pick the port by the index given to the constructor. updateEnabled() runs at
 * the end of construction, at the end of each load, and on every toggle of the seven check boxes
 * that gate other widgets. Flags are kept in the set as 0/1 integers. The random regions travel
 * through the page's own copy, which only load() fills and only store() writes back.
 */
#include "app/ActionPage.h"

#include "ui/DigitEdit.h"
#include "ui/HexByteEdit.h"
#include "bintools/ui/RandomSettingsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace wirelisk::app {

namespace {

// Makes a check box parented to parent and gives it the object name name, converted from Latin-1;
// the object names are the same strings as the settings fields they show.
QCheckBox* checkBox(const QString& text, const char* name, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Same as checkBox() for a digit field of count digits; every field on this page uses five.
ui::DigitEdit* digits(int count, const char* name, QWidget* parent)
{
    auto* edit = new ui::DigitEdit(count, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

// The constructor builds each group box in turn, then stacks them, then wires the gating check
// boxes; every widget is parented to its group box so the box's layout can place it.
ActionPage::ActionPage(int port, QWidget* parent)
    : QWidget(parent)
    , port_(port)
{
    // Periods.
    auto* periods = new QGroupBox(this);
    watchdogOn_ = checkBox(QCoreApplication::translate("ActionPage", "次の周期受信が無ければ切断"), "watchdogOn", periods);
    watchdogLabel_ = new QLabel(QCoreApplication::translate("ActionPage", "周期"), periods);
    watchdogMs_ = digits(5, "watchdogPeriodMs", periods);
    watchdogUnit_ = new QLabel(QCoreApplication::translate("ActionPage", "ミリ秒"), periods);
    autoSendOn_ = checkBox(QCoreApplication::translate("ActionPage", "送信データエディタから自動送信"), "autoSendOn", periods);
    autoSendLabel_ = new QLabel(QCoreApplication::translate("ActionPage", "周期"), periods);
    autoSendMs_ = digits(5, "autoSendPeriodMs", periods);
    autoSendUnit_ = new QLabel(QCoreApplication::translate("ActionPage", "ミリ秒"), periods);
    // Each label is tied to its digit field; updateEnabled() enables the label, the field and the
    // unit label of a row together.
    watchdogLabel_->setBuddy(watchdogMs_);
    autoSendLabel_->setBuddy(autoSendMs_);
    auto* periodGrid = new QGridLayout(periods);
    periodGrid->addWidget(watchdogOn_, 0, 0);
    periodGrid->addWidget(watchdogLabel_, 0, 1);
    periodGrid->addWidget(watchdogMs_, 0, 2);
    periodGrid->addWidget(watchdogUnit_, 0, 3);
    periodGrid->addWidget(autoSendOn_, 1, 0);
    periodGrid->addWidget(autoSendLabel_, 1, 1);
    periodGrid->addWidget(autoSendMs_, 1, 2);
    periodGrid->addWidget(autoSendUnit_, 1, 3);
    // The stretch in the unused fifth column keeps the four used columns at their natural width,
    // packed to the left.
    periodGrid->setColumnStretch(4, 1);

    // Random regions.
    auto* random = new QGroupBox(this);
    randomOn_ = checkBox(
        QCoreApplication::translate("ActionPage", "送信データエディタにランダム領域を作成"), "randomRegionOn", random);
    randomSettings_ = new QPushButton(QCoreApplication::translate("ActionPage", "ランダム設定..."), random);
    randomSettings_->setObjectName(QStringLiteral("randomRegions"));
    // Without auto-default, this button does not become the dialog's Enter target while it has
    // focus.
    randomSettings_->setAutoDefault(false);
    // The regions dialog is handed randomRegions_, the page's copy; the set only sees the result
    // when store() copies it back.
    connect(randomSettings_, &QPushButton::clicked, this, [this] { bintools::editRandomRegions(this, randomRegions_); });
    randomPerSend_ = checkBox(QCoreApplication::translate("ActionPage", "送信１回毎に作成"), "randomPerSend", random);
    randomSec_ = digits(5, "randomRefreshSec", random);
    randomSecLabel_ = new QLabel(QCoreApplication::translate("ActionPage", "秒毎に更新"), random);
    randomSecLabel_->setBuddy(randomSec_);
    auto* randomGrid = new QGridLayout(random);
    // randomOn_ spans columns 0 and 1 and the settings button columns 2 and 3, left-aligned; the
    // stretch on column 3 takes the spare width.
    randomGrid->addWidget(randomOn_, 0, 0, 1, 2);
    randomGrid->addWidget(randomSettings_, 0, 2, 1, 2, Qt::AlignLeft);
    auto* perSendRow = new QHBoxLayout;
    // The 20-pixel left margin indents the per-send row under randomOn_, the box that gates it.
    perSendRow->setContentsMargins(20, 0, 0, 0);
    perSendRow->addWidget(randomPerSend_);
    perSendRow->addSpacing(16);
    perSendRow->addWidget(randomSec_);
    perSendRow->addWidget(randomSecLabel_);
    perSendRow->addStretch();
    randomGrid->addLayout(perSendRow, 1, 0, 1, 4);
    randomGrid->setColumnStretch(3, 1);

    // Disconnect rules.
    auto* disconnect = new QGroupBox(this);
    disconnectAfterSend_ = checkBox(
        QCoreApplication::translate("ActionPage", "送信したら切断する"), "disconnectAfterSend", disconnect);
    disconnectAfterRecv_ = checkBox(
        QCoreApplication::translate("ActionPage", "受信したら切断する"), "disconnectAfterRecv", disconnect);
    auto* disconnectRow = new QHBoxLayout(disconnect);
    disconnectRow->addWidget(disconnectAfterSend_);
    disconnectRow->addSpacing(24);
    disconnectRow->addWidget(disconnectAfterRecv_);
    disconnectRow->addStretch();

    // Reply.
    auto* reply = new QGroupBox(this);
    replyOn_ = checkBox(QCoreApplication::translate("ActionPage", "受信時動作"), "replyOn", reply);
    replyTarget_ = new QComboBox(reply);
    replyTarget_->setObjectName(QStringLiteral("replyTarget"));
    // The three entries are indexes 0 to 2, the range that load() clamps replyTarget into and that
    // store() reads back through currentIndex().
    replyTarget_->addItems({QCoreApplication::translate("ActionPage", "受信したポート"),
        QCoreApplication::translate("ActionPage", "ポート１の全接続ポート"),
        QCoreApplication::translate("ActionPage", "ポート２の全接続ポート")});
    replyTargetLabel_ = new QLabel(QCoreApplication::translate("ActionPage", "対応するポート"), reply);
    replyTargetLabel_->setBuddy(replyTarget_);
    // The group is parented to the page because a QButtonGroup is not a widget. It is exclusive by
    // default, so ticking one radio clears the others, and checkedId() names the ticked kind.
    replyKind_ = new QButtonGroup(this);
    const QString kinds[] = {QCoreApplication::translate("ActionPage", "送信データエディタの内容を返信"),
        QCoreApplication::translate("ActionPage", "受信したデータを返信"),
        QCoreApplication::translate("ActionPage", "受信したバイト数分の単一データを返信(16進)")};
    auto* replyLayout = new QVBoxLayout(reply);
    auto* replyTop = new QHBoxLayout;
    replyTop->addWidget(replyOn_);
    replyTop->addSpacing(24);
    replyTop->addWidget(replyTargetLabel_);
    replyTop->addWidget(replyTarget_);
    replyTop->addStretch();
    replyLayout->addLayout(replyTop);
    // Button ids equal the loop index, which is also the replyKind value the set stores: 0 to 2.
    for (int kind = 0; kind < 3; ++kind) {
        auto* radio = new QRadioButton(kinds[kind], reply);
        radio->setObjectName(QStringLiteral("replyKind%1").arg(kind));
        replyKind_->addButton(radio, kind);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(20, 0, 0, 0);
        row->addWidget(radio);
        // ReplyFill must be one of the ids 0 to 2. This branch is the only place replyFillByte_ is
        // created, and load(), store() and updateEnabled() use it without a check.
        if (kind == commset::ReplyFill) {
            // Made after its radio button so that Tab reaches it next.
            replyFillByte_ = new ui::HexByteEdit(reply);
            replyFillByte_->setObjectName(QStringLiteral("replyFillByte"));
            row->addWidget(replyFillByte_);
        }
        row->addStretch();
        replyLayout->addLayout(row);
    }

    // Data path taken over.
    auto* modes = new QGroupBox(this);
    extensionOn_ = checkBox(QCoreApplication::translate("ActionPage", "拡張動作を行う"), "extensionOn", modes);
    scriptOn_ = checkBox(QCoreApplication::translate("ActionPage", "ｽｸﾘﾌﾟﾄ制御を行う"), "scriptOn", modes);
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->addWidget(extensionOn_);
    modeRow->addSpacing(24);
    modeRow->addWidget(scriptOn_);
    modeRow->addStretch();

    // The outer layout adds no margins of its own; the final stretch keeps the group boxes at the
    // top when the page is taller than they need.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(periods);
    layout->addWidget(random);
    layout->addWidget(disconnect);
    layout->addWidget(reply);
    layout->addWidget(modes);
    layout->addStretch();

    // Only boxes that gate other widgets are connected; the two disconnect boxes gate nothing. The
    // call below sets the starting states, because toggled is emitted only when a state changes.
    for (QCheckBox* box : {watchdogOn_, autoSendOn_, randomOn_, randomPerSend_, replyOn_, extensionOn_, scriptOn_})
        connect(box, &QCheckBox::toggled, this, &ActionPage::updateEnabled);
    updateEnabled();
}

// set.ports is indexed with port_ and no range check, so the port given to the constructor must be
// a valid index into it, 0 or 1.
void ActionPage::load(const commset::CommSet& set)
{
    const commset::PortSettings& port = set.ports[static_cast<std::size_t>(port_)];
    watchdogOn_->setChecked(port.watchdogOn != 0);
    watchdogMs_->setValue(port.watchdogPeriodMs);
    autoSendOn_->setChecked(port.autoSendOn != 0);
    autoSendMs_->setValue(port.autoSendPeriodMs);
    randomOn_->setChecked(port.randomRegionOn != 0);
    randomPerSend_->setChecked(port.randomPerSend != 0);
    randomSec_->setValue(port.randomRefreshSec);
    randomRegions_ = port.randomRegions;
    disconnectAfterSend_->setChecked(port.disconnectAfterSend != 0);
    disconnectAfterRecv_->setChecked(port.disconnectAfterRecv != 0);
    replyOn_->setChecked(port.replyOn != 0);
    // Out-of-range values are clamped rather than rejected: a replyTarget of 5 shows entry 2, and
    // -1 shows entry 0.
    replyTarget_->setCurrentIndex(std::clamp(port.replyTarget, 0, 2));
    // The clamp also guarantees that button() finds one of the three radios created in the
    // constructor.
    replyKind_->button(std::clamp(port.replyKind, 0, 2))->setChecked(true);
    replyFillByte_->setValue(port.replyFillByte);
    extensionOn_->setChecked(port.extensionOn != 0);
    // A set that has both on shows the extension; the script box is then cleared, as the page
    // never lets both be ticked.
    scriptOn_->setChecked(port.scriptOn != 0 && port.extensionOn == 0);
    // The toggled handlers that ran during loading saw some boxes already loaded and others not.
    // This last call sets every enabled state from the complete set.
    updateEnabled();
}

// Writes every widget's value back, including the widgets updateEnabled() disabled, so a setting
// greyed out under a mode keeps its value in the set.
void ActionPage::store(commset::CommSet& set) const
{
    commset::PortSettings& port = set.ports[static_cast<std::size_t>(port_)];
    port.watchdogOn = watchdogOn_->isChecked() ? 1 : 0;
    port.watchdogPeriodMs = watchdogMs_->value();
    port.autoSendOn = autoSendOn_->isChecked() ? 1 : 0;
    port.autoSendPeriodMs = autoSendMs_->value();
    port.randomRegionOn = randomOn_->isChecked() ? 1 : 0;
    port.randomPerSend = randomPerSend_->isChecked() ? 1 : 0;
    port.randomRefreshSec = randomSec_->value();
    port.randomRegions = randomRegions_;
    port.disconnectAfterSend = disconnectAfterSend_->isChecked() ? 1 : 0;
    port.disconnectAfterRecv = disconnectAfterRecv_->isChecked() ? 1 : 0;
    port.replyOn = replyOn_->isChecked() ? 1 : 0;
    port.replyTarget = replyTarget_->currentIndex();
    // checkedId() is -1 when no radio is ticked; max() turns that into kind 0.
    port.replyKind = std::max(replyKind_->checkedId(), 0);
    port.replyFillByte = replyFillByte_->value();
    port.extensionOn = extensionOn_->isChecked() ? 1 : 0;
    port.scriptOn = scriptOn_->isChecked() ? 1 : 0;
}

// Enables widgets through a chain of gates: the two mode boxes gate everything else, and each
// group's own box gates its details. Example: with extensionOn_ ticked, scriptOn_ and every widget
// of the first four groups are disabled, while their values stay as they were; unticking it
// enables again each detail whose own box is ticked.
void ActionPage::updateEnabled()
{
    const bool extension = extensionOn_->isChecked();
    const bool script = scriptOn_->isChecked();
    // Each mode disables the other's box, so both can never be ticked from the page; load()
    // applies the same rule to sets that arrive with both on.
    extensionOn_->setEnabled(!script);
    scriptOn_->setEnabled(!extension);
    const bool rest = !extension && !script;

    watchdogOn_->setEnabled(rest);
    // A detail row needs both rest and its own box: a ticked watchdogOn_ under an active mode
    // still leaves its period disabled.
    const bool watchdog = rest && watchdogOn_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(watchdogLabel_), static_cast<QWidget*>(watchdogMs_), static_cast<QWidget*>(watchdogUnit_)})
        w->setEnabled(watchdog);

    autoSendOn_->setEnabled(rest);
    const bool autoSend = rest && autoSendOn_->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(autoSendLabel_), static_cast<QWidget*>(autoSendMs_), static_cast<QWidget*>(autoSendUnit_)})
        w->setEnabled(autoSend);

    randomOn_->setEnabled(rest);
    const bool random = rest && randomOn_->isChecked();
    randomSettings_->setEnabled(random);
    randomPerSend_->setEnabled(random);
    // The refresh period only applies when regions are remade on a timer, so it is disabled while
    // per-send creation is ticked.
    const bool refresh = random && !randomPerSend_->isChecked();
    randomSec_->setEnabled(refresh);
    randomSecLabel_->setEnabled(refresh);

    disconnectAfterSend_->setEnabled(rest);
    disconnectAfterRecv_->setEnabled(rest);

    replyOn_->setEnabled(rest);
    const bool reply = rest && replyOn_->isChecked();
    replyTargetLabel_->setEnabled(reply);
    replyTarget_->setEnabled(reply);
    // buttons() covers all three radios, including the fill radio whose hex field is gated on the
    // next line.
    for (QAbstractButton* button : replyKind_->buttons())
        button->setEnabled(reply);
    replyFillByte_->setEnabled(reply);
}

} // namespace wirelisk::app
