/*
 * Builds the settings page that edits a set's log display: a date-format combo and, for each of
 * the two ports, a message box, a send and a receive group of flag boxes, and four colour buttons.
 * The constructor fills ports_ through makePortGroup, and load and store then walk ports_ to copy
 * set.logDisplay into the widgets and back. Each FlagBoxes packs a show box and three detail boxes
 * into one flag word. The detail boxes are enabled only while their show box is checked, kept so
 * by the toggled connection and by updateEnabled on load.
 */
#include "app/LogDisplayPage.h"

#include "ui/ColorButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

namespace wirelisk::app {

namespace {

// Detail box i stands for kDetailBits[i]. load, flags and the texts and object names in
// makeFlagBoxes all rely on this one order: byte count, hex digest, ASCII digest.
constexpr std::int32_t kDetailBits[3] = {commset::kLogFlagByteCount, commset::kLogFlagHexDigest, commset::kLogFlagAsciiDigest};

// Takes a zero-based port and gives a one-based object-name prefix: port 0 gives "port1.", port 1
// gives "port2.".
QString portPrefix(int port)
{
    return QStringLiteral("port%1.").arg(port + 1);
}

} // namespace

void LogDisplayPage::FlagBoxes::load(std::int32_t flags) const
{
    show->setChecked((flags & commset::kLogFlagShow) != 0);
    for (std::size_t i = 0; i < details.size(); ++i)
        details[i]->setChecked((flags & kDetailBits[i]) != 0);
    // Needed because setChecked emits toggled only when the state changes, so an unchanged show
    // box would leave the detail boxes' enabled state as it was.
    updateEnabled();
}

std::int32_t LogDisplayPage::FlagBoxes::flags() const
{
    // Builds the word from scratch, so bits other than these four are not carried over from the
    // loaded value. For example, show and the hex digest ticked give kLogFlagShow |
    // kLogFlagHexDigest. A disabled detail box keeps its tick and still sets its bit.
    std::int32_t flags = show->isChecked() ? commset::kLogFlagShow : 0;
    for (std::size_t i = 0; i < details.size(); ++i)
        if (details[i]->isChecked())
            flags |= kDetailBits[i];
    return flags;
}

void LogDisplayPage::FlagBoxes::updateEnabled() const
{
    for (QCheckBox* box : details)
        box->setEnabled(show->isChecked());
}

LogDisplayPage::LogDisplayPage(QWidget* parent)
    : QWidget(parent)
{
    auto* formatGroup = new QGroupBox(this);
    dateFormat_ = new QComboBox(formatGroup);
    dateFormat_->setObjectName(QStringLiteral("dateFormat"));
    // The item index is the stored dateFormat: 0 is date and time, 1 is time only.
    dateFormat_->addItems({QStringLiteral("YYYY/MM/DD HH:MI:SS.SSS"), QStringLiteral("HH:MI:SS.SSS")});
    auto* formatLabel = new QLabel(QCoreApplication::translate("LogDisplayPage", "日付フォーマット"), formatGroup);
    formatLabel->setBuddy(dateFormat_);
    auto* formatRow = new QHBoxLayout(formatGroup);
    formatRow->addWidget(formatLabel);
    formatRow->addWidget(dateFormat_);
    formatRow->addStretch();

    auto* portsRow = new QHBoxLayout;
    // Port 0 is built first, then port 1, each filling its own entry of ports_.
    portsRow->addWidget(makePortGroup(0));
    portsRow->addWidget(makePortGroup(1));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(formatGroup);
    layout->addLayout(portsRow);
    layout->addStretch();
}

// The object names join prefix, kind and part, giving names such as "port1.sendLog" and
// "port1.sendHexDigest".
LogDisplayPage::FlagBoxes LogDisplayPage::makeFlagBoxes(int port, const QString& kind, const QString& showText, QWidget* parent)
{
    FlagBoxes boxes;
    boxes.show = new QCheckBox(showText, parent);
    boxes.show->setObjectName(portPrefix(port) + kind + QStringLiteral("Log"));
    const QString detailTexts[3] = {QCoreApplication::translate("LogDisplayPage", "バイト数"),
        QCoreApplication::translate("LogDisplayPage", "バイナリダイジェスト"),
        QCoreApplication::translate("LogDisplayPage", "アスキーダイジェスト")};
    const QString detailNames[3] = {QStringLiteral("ByteCount"), QStringLiteral("HexDigest"), QStringLiteral("AsciiDigest")};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(detailTexts[i], parent);
        box->setObjectName(portPrefix(port) + kind + detailNames[i]);
        boxes.details[static_cast<std::size_t>(i)] = box;
    }
    QCheckBox* show = boxes.show;
    const auto details = boxes.details;
    // The lambda captures a copy of the pointer array rather than `boxes`, because `boxes` is
    // returned by value and its own address does not last.
    connect(show, &QCheckBox::toggled, this, [details](bool on) {
        for (QCheckBox* box : details)
            box->setEnabled(on);
    });
    return boxes;
}

QWidget* LogDisplayPage::makePortGroup(int port)
{
    auto* group = new QGroupBox(port == 0 ? QCoreApplication::translate("LogDisplayPage", "ポート１")
                                          : QCoreApplication::translate("LogDisplayPage", "ポート２"),
        this);
    // This is a reference into ports_, so every control assigned below lands in the member that
    // load and store read.
    PortControls& controls = ports_[static_cast<std::size_t>(port)];
    const QString prefix = portPrefix(port);

    controls.showMessages = new QCheckBox(QCoreApplication::translate("LogDisplayPage", "メッセージの表示"), group);
    controls.showMessages->setObjectName(prefix + QStringLiteral("showMessages"));
    controls.send = makeFlagBoxes(
        port, QStringLiteral("send"), QCoreApplication::translate("LogDisplayPage", "送信ログの表示"), group);
    controls.recv = makeFlagBoxes(
        port, QStringLiteral("recv"), QCoreApplication::translate("LogDisplayPage", "受信ログの表示"), group);

    auto colorButton = [&](const QString& text, const QString& name) {
        auto* button = new ui::ColorButton(text, group);
        button->setObjectName(prefix + name);
        // Without auto-default, a colour button does not become the dialog's default button when
        // it takes focus. The height gets 6 pixels on top of the size hint.
        button->setAutoDefault(false);
        button->setMinimumHeight(button->sizeHint().height() + 6);
        return button;
    };
    controls.back = colorButton(QCoreApplication::translate("LogDisplayPage", "背景色"), QStringLiteral("backColor"));
    controls.message = colorButton(
        QCoreApplication::translate("LogDisplayPage", "メッセージ文字色"), QStringLiteral("messageColor"));
    controls.sendText = colorButton(QCoreApplication::translate("LogDisplayPage", "送信ログ文字色"), QStringLiteral("sendColor"));
    controls.recvText = colorButton(QCoreApplication::translate("LogDisplayPage", "受信ログ文字色"), QStringLiteral("recvColor"));

    auto* layout = new QVBoxLayout(group);
    layout->addWidget(controls.showMessages);
    for (const FlagBoxes* boxes : {&controls.send, &controls.recv}) {
        layout->addSpacing(4);
        layout->addWidget(boxes->show);
        for (QCheckBox* box : boxes->details) {
            auto* row = new QHBoxLayout;
            // Indents each detail box 20 pixels under its show box.
            row->setContentsMargins(20, 0, 0, 0);
            row->addWidget(box);
            layout->addLayout(row);
        }
    }
    layout->addSpacing(8);
    for (ui::ColorButton* button : {controls.back, controls.message, controls.sendText, controls.recvText})
        layout->addWidget(button);
    return group;
}

void LogDisplayPage::load(const commset::CommSet& set)
{
    const commset::LogDisplaySettings& display = set.logDisplay;
    // An out-of-range stored format is pulled into the combo's two items: 5 becomes 1, -1 becomes
    // 0.
    dateFormat_->setCurrentIndex(std::clamp(display.dateFormat, 0, 1));
    for (std::size_t p = 0; p < ports_.size(); ++p) {
        const PortControls& controls = ports_[p];
        controls.showMessages->setChecked(display.showMessages[p] != 0);
        controls.send.load(display.sendLogFlags[p]);
        controls.recv.load(display.recvLogFlags[p]);
        controls.back->setColor(display.backColor[p]);
        controls.message->setColor(display.messageColor[p]);
        controls.sendText->setColor(display.sendColor[p]);
        controls.recvText->setColor(display.recvColor[p]);
    }
}

void LogDisplayPage::store(commset::CommSet& set) const
{
    commset::LogDisplaySettings& display = set.logDisplay;
    // The combo always holds two items, so this is 0 or 1.
    display.dateFormat = dateFormat_->currentIndex();
    for (std::size_t p = 0; p < ports_.size(); ++p) {
        const PortControls& controls = ports_[p];
        display.showMessages[p] = controls.showMessages->isChecked() ? 1 : 0;
        display.sendLogFlags[p] = controls.send.flags();
        display.recvLogFlags[p] = controls.recv.flags();
        display.backColor[p] = controls.back->color();
        display.messageColor[p] = controls.message->color();
        display.sendColor[p] = controls.sendText->color();
        display.recvColor[p] = controls.recvText->color();
    }
}

} // namespace wirelisk::app
