/*
 * Edits the flow-control fields of a PortSettings in a modal dialog. A table of pointers to
 * members links each of eight choice fields to a combo box whose item index is the stored value,
 * and the four remaining fields get digit and hex-byte editors. The constructor copies the port's
 * values into the widgets, and store writes them back in the same table order. editFlowControl
 * runs the dialog and calls store only when it is accepted, so Cancel leaves the port unchanged.
 */
#include "app/FlowControlDialog.h"

#include "ui/DigitEdit.h"
#include "ui/HexByteEdit.h"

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

using Member = std::int32_t commset::PortSettings::*;

// One row of the choice table: the name serves as both caption and object name, field says which
// member to read and write, and kind picks the item list.
struct Choice {
    const char* name;
    Member field;
    int kind; // 0 FALSE/TRUE, 1 DTR, 2 RTS
};

// In the order they are shown.
constexpr Choice kChoiceTable[FlowControlDialog::kChoices] = {
    {"fOutxCtsFlow", &commset::PortSettings::fOutxCtsFlow, 0},
    {"fOutxDsrFlow", &commset::PortSettings::fOutxDsrFlow, 0},
    {"fDtrControl", &commset::PortSettings::fDtrControl, 1},
    {"fRtsControl", &commset::PortSettings::fRtsControl, 2},
    {"fDsrSensitivity", &commset::PortSettings::fDsrSensitivity, 0},
    {"fInX", &commset::PortSettings::fInX, 0},
    {"fOutX", &commset::PortSettings::fOutX, 0},
    {"fTXContinueOnXoff", &commset::PortSettings::fTXContinueOnXoff, 0},
};

// Kinds 1 and 2 give three names and any other kind gives FALSE/TRUE; an item's index is the value
// stored, so RTS_CONTROL_HANDSHAKE stands for 2.
QStringList itemsOf(int kind)
{
    switch (kind) {
    case 1:
        return {QStringLiteral("DTR_CONTROL_DISABLE"), QStringLiteral("DTR_CONTROL_ENABLE"), QStringLiteral("DTR_CONTROL_HANDSHAKE")};
    case 2:
        return {QStringLiteral("RTS_CONTROL_DISABLE"), QStringLiteral("RTS_CONTROL_ENABLE"), QStringLiteral("RTS_CONTROL_HANDSHAKE")};
    default:
        return {QStringLiteral("FALSE"), QStringLiteral("TRUE")};
    }
}

} // namespace

FlowControlDialog::FlowControlDialog(const commset::PortSettings& port, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("FlowControlDialog", "フロー制御設定"));

    auto* group = new QGroupBox(this);
    auto* grid = new QGridLayout(group);
    int row = 0;
    for (int i = 0; i < kChoices; ++i) {
        const Choice& choice = kChoiceTable[i];
        auto* box = new QComboBox(group);
        // Giving the box the field's name lets it be found by that name, for example with
        // findChild.
        box->setObjectName(QString::fromLatin1(choice.name));
        box->addItems(itemsOf(choice.kind));
        // Clamping maps stored values outside the list onto its ends: 5 in a FALSE/TRUE field
        // shows as TRUE (index 1) and -1 shows as FALSE. Store then writes back the clamped index,
        // not the original value.
        box->setCurrentIndex(std::clamp(port.*choice.field, 0, box->count() - 1));
        auto* caption = new QLabel(QString::fromLatin1(choice.name), group);
        caption->setBuddy(box);
        grid->addWidget(caption, row, 0);
        grid->addWidget(box, row, 1);
        // The slot index matches the table index, which store relies on to pair each box with its
        // field.
        choices_[static_cast<std::size_t>(i)] = box;
        ++row;
    }

    xonLim_ = new ui::DigitEdit(5, group);
    xonLim_->setObjectName(QStringLiteral("XonLim"));
    xonLim_->setValue(port.XonLim);
    xoffLim_ = new ui::DigitEdit(5, group);
    xoffLim_->setObjectName(QStringLiteral("XoffLim"));
    xoffLim_->setValue(port.XoffLim);
    xonChar_ = new ui::HexByteEdit(group);
    xonChar_->setObjectName(QStringLiteral("XonChar"));
    // The conversion keeps the value modulo 256, so the hex editor always holds one byte.
    xonChar_->setValue(static_cast<std::uint8_t>(port.XonChar));
    xoffChar_ = new ui::HexByteEdit(group);
    xoffChar_->setObjectName(QStringLiteral("XoffChar"));
    xoffChar_->setValue(static_cast<std::uint8_t>(port.XoffChar));
    // The edits continue from the row counter left by the choice loop, so they sit below the eight
    // combo boxes in the same two-column grid.
    const std::pair<QString, QWidget*> edits[] = {
        {QStringLiteral("XonLim"), xonLim_},
        {QStringLiteral("XoffLim"), xoffLim_},
        {QCoreApplication::translate("FlowControlDialog", "XonChar(16進)"), xonChar_},
        {QCoreApplication::translate("FlowControlDialog", "XoffChar(16進)"), xoffChar_},
    };
    for (const auto& [text, edit] : edits) {
        auto* caption = new QLabel(text, group);
        caption->setBuddy(edit);
        grid->addWidget(caption, row, 0);
        // AlignLeft keeps the narrow editors at their own width instead of stretching them across
        // the column.
        grid->addWidget(edit, row, 1, Qt::AlignLeft);
        ++row;
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QCoreApplication::translate("FlowControlDialog", "ｷｬﾝｾﾙ"), this);
    ok->setDefault(true);
    // OK is the default button and Cancel is not auto-default, so Enter accepts the dialog.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void FlowControlDialog::store(commset::PortSettings& port) const
{
    for (int i = 0; i < kChoices; ++i)
        port.*kChoiceTable[i].field = choices_[static_cast<std::size_t>(i)]->currentIndex();
    port.XonLim = xonLim_->value();
    port.XoffLim = xoffLim_->value();
    port.XonChar = xonChar_->value();
    port.XoffChar = xoffChar_->value();
}

bool editFlowControl(QWidget* parent, commset::PortSettings& port)
{
    FlowControlDialog dialog(port, parent);
    // On rejection this returns before store is called, so `port` is never written.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.store(port);
    return true;
}

} // namespace wirelisk::app
