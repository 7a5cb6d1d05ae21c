/*
 * Holds two modal dialogs. `FilterEntryDialog` edits one `FilterEntry`, and `ByteConditionDialog`,
 * opened from it, edits one byte condition. `FilterEntryDialog` works on copies, `entry_` and
 * `conditions_`, and replaces `entry_` only when `finishFilterEntry` raises no problem. Its byte
 * list is rebuilt from `conditions_` after each add, edit, removal, move or clear, with the row to
 * select passed in. `ByteConditionDialog` receives the whole list and the row being edited, both
 * handed to `readByteCondition`. Any problem either check reports is shown through `refuse`, and
 * the dialog stays open.
 */
#include "capture/ui/FilterEntryDialog.h"

#include "capture/FilterEditing.h"
#include "commset/MessageIds.h"
#include "ui/ColorButton.h"
#include "ui/DigitEdit.h"
#include "ui/Ipv4Edit.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace wirelisk::capture {

namespace msg = commset::msg;

namespace {

// The dialogs' own OK and cancel row.
QDialogButtonBox* okCancelRow(QDialog* dialog)
{
    auto* row = new QDialogButtonBox(dialog);
    // OK is the default button, so Enter accepts.
    row->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    row->addButton(QCoreApplication::translate("FilterEntryDialog", "ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    // The connection calls the virtual `QDialog::accept`, so each dialog's own `accept`, with its
    // checks, is the one that runs.
    QObject::connect(row, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(row, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return row;
}

QString portText(std::uint16_t port)
{
    // A port of 0 shows as an empty field, so 80 gives "80" and 0 gives "".
    return port == 0 ? QString() : QString::number(port);
}

// Returns true after showing the problem's catalog message, so the caller's `accept` returns
// without closing.
bool refuse(QWidget* parent, FilterEditProblem problem)
{
    if (problem == FilterEditProblem::None)
        return false;
    ui::showMessage(parent, ui::catalogText(filterEditProblemMessageId(problem)), ui::MessageKind::Error);
    return true;
}

} // namespace

FilterEntryDialog::FilterEntryDialog(const FilterEntry& entry, bool isNew, QWidget* parent)
    : QDialog(parent)
    , entry_(entry)
    , conditions_(entry.byteConditions)
{
    setWindowTitle(QCoreApplication::translate("FilterEntryDialog", "ﾌｨﾙﾀ設定")
        + ui::catalogText(isNew ? msg::text::NewEntrySuffix : msg::text::EditEntrySuffix));

    // The name is held as CP932 bytes and converted for display here and back in `accept`.
    name_ = new QLineEdit(ui::fromCp932(entry.name), this);
    name_->setObjectName(QStringLiteral("nameEdit"));
    sourceIp_ = new ui::Ipv4Edit(this);
    sourceIp_->setObjectName(QStringLiteral("sourceIpEdit"));
    sourceIp_->setAddress(entry.sourceIp);
    destIp_ = new ui::Ipv4Edit(this);
    destIp_->setObjectName(QStringLiteral("destIpEdit"));
    destIp_->setAddress(entry.destIp);
    protocol_ = new QComboBox(this);
    protocol_->setObjectName(QStringLiteral("protocolCombo"));
    protocol_->addItems({QCoreApplication::translate("FilterEntryDialog", "(指定なし)"), QStringLiteral("TCP"),
        QStringLiteral("UDP"), QStringLiteral("ICMP"), QStringLiteral("IGMP")});
    // An index from a file that the list has no item for shows no item, and stays unless changed.
    protocol_->setCurrentIndex(entry.protocolIndex >= 0 && entry.protocolIndex < kFilterProtocolCount ? entry.protocolIndex
                                                                                                        : -1);
    sourcePort_ = new ui::DigitEdit(5, this);
    sourcePort_->setObjectName(QStringLiteral("sourcePortEdit"));
    sourcePort_->setText(portText(entry.sourcePort));
    destPort_ = new ui::DigitEdit(5, this);
    destPort_->setObjectName(QStringLiteral("destPortEdit"));
    destPort_->setText(portText(entry.destPort));
    textColor_ = new ui::ColorButton(QStringLiteral("Text"), this);
    textColor_->setObjectName(QStringLiteral("textColorButton"));
    textColor_->setAutoDefault(false);
    textColor_->setColor(entry.textColor);
    backColor_ = new ui::ColorButton(QStringLiteral("Back"), this);
    backColor_->setObjectName(QStringLiteral("backColorButton"));
    backColor_->setAutoDefault(false);
    backColor_->setColor(entry.backColor);

    auto* form = new QFormLayout;
    form->addRow(QCoreApplication::translate("FilterEntryDialog", "名称"), name_);
    form->addRow(QStringLiteral("Source IP"), sourceIp_);
    form->addRow(QStringLiteral("Dest IP"), destIp_);
    form->addRow(QStringLiteral("Protcol"), protocol_);
    form->addRow(QStringLiteral("Source Port"), sourcePort_);
    form->addRow(QStringLiteral("Dest Port"), destPort_);
    auto* colors = new QHBoxLayout;
    colors->addWidget(textColor_);
    colors->addWidget(backColor_);
    colors->addStretch();
    form->addRow(QString(), colors);

    bytes_ = new QTreeWidget(this);
    bytes_->setObjectName(QStringLiteral("byteList"));
    bytes_->setRootIsDecorated(false);
    bytes_->setHeaderLabels({QStringLiteral("Address"), QStringLiteral("Data")});
    bytes_->setColumnWidth(0, 80);
    bytes_->setColumnWidth(1, 50);
    bytes_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* byteButtons = new QVBoxLayout;
    buttons_ = FilterPageButtons::create(this, byteButtons, QStringLiteral("byte"));
    byteButtons->addStretch();
    auto* byteGroup = new QGroupBox(this);
    auto* byteLayout = new QHBoxLayout(byteGroup);
    byteLayout->addWidget(bytes_, 1);
    byteLayout->addLayout(byteButtons);

    connect(buttons_.add, &QPushButton::clicked, this, &FilterEntryDialog::addCondition);
    connect(buttons_.edit, &QPushButton::clicked, this, &FilterEntryDialog::editCondition);
    connect(bytes_, &QTreeWidget::itemDoubleClicked, this, &FilterEntryDialog::editCondition);
    connect(buttons_.remove, &QPushButton::clicked, this, &FilterEntryDialog::removeCondition);
    connect(buttons_.up, &QPushButton::clicked, this, [this] { moveCondition(-1); });
    connect(buttons_.down, &QPushButton::clicked, this, [this] { moveCondition(+1); });
    connect(buttons_.removeAll, &QPushButton::clicked, this, &FilterEntryDialog::removeAllConditions);
    // Selection changes re-enable or disable the list buttons through `updateButtons`.
    connect(bytes_, &QTreeWidget::itemSelectionChanged, this, &FilterEntryDialog::updateButtons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(byteGroup, 1);
    layout->addWidget(okCancelRow(this));
    // Fills the list with nothing selected.
    showConditions(-1);
}

void FilterEntryDialog::accept()
{
    FilterEntry typed = entry_;
    typed.name = ui::toCp932(name_->text());
    typed.sourceIp = sourceIp_->address();
    typed.destIp = destIp_->address();
    // When the combo shows no item, because the entry's index was out of range, the entry's own
    // index is kept.
    typed.protocolIndex = protocol_->currentIndex() < 0 ? entry_.protocolIndex : protocol_->currentIndex();
    typed.textColor = textColor_->color();
    typed.backColor = backColor_->color();
    typed.byteConditions = conditions_;
    // The port fields go in as typed text for `finishFilterEntry` to check. On a refusal the
    // dialog stays open with the edits intact.
    if (refuse(this, finishFilterEntry(typed, sourcePort_->text().toStdString(), destPort_->text().toStdString())))
        return;
    // `entry_` changes only after the checks pass, so a cancelled dialog leaves it as it was
    // given.
    entry_ = std::move(typed);
    QDialog::accept();
}

int FilterEntryDialog::selectedRow() const
{
    QTreeWidgetItem* item = bytes_->currentItem();
    // The current item alone is not enough; it must also be selected. After the selection is
    // cleared the current item remains, but the row is -1.
    return item != nullptr && item->isSelected() ? bytes_->indexOfTopLevelItem(item) : -1;
}

void FilterEntryDialog::showConditions(int selectRow)
{
    bytes_->clear();
    for (const ByteCondition& condition : conditions_)
        new QTreeWidgetItem(bytes_, {QString::asprintf("%08X", static_cast<unsigned>(condition.offset)),
                                     QString::asprintf("%02X", static_cast<unsigned>(condition.value))});
    // A row outside the list, such as -1 or any row of an empty list, selects nothing.
    if (selectRow >= 0 && selectRow < bytes_->topLevelItemCount()) {
        QTreeWidgetItem* item = bytes_->topLevelItem(selectRow);
        bytes_->setCurrentItem(item);
        bytes_->scrollToItem(item);
    }
    updateButtons();
}

void FilterEntryDialog::updateButtons()
{
    buttons_.update(selectedRow(), static_cast<int>(conditions_.size()));
}

void FilterEntryDialog::addCondition()
{
    // `std::nullopt` marks a new condition, not an edit of an existing row.
    ByteConditionDialog dialog(conditions_, std::nullopt, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    conditions_.push_back(dialog.condition());
    // Selects the appended condition, which is now the last row.
    showConditions(static_cast<int>(conditions_.size()) - 1);
}

void FilterEntryDialog::editCondition()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    ByteConditionDialog dialog(conditions_, static_cast<std::size_t>(row), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    conditions_[static_cast<std::size_t>(row)] = dialog.condition();
    showConditions(row);
}

void FilterEntryDialog::removeCondition()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The question shows the condition's own text above the catalog's delete question.
    const QString question = QString::fromStdString(byteConditionText(conditions_[static_cast<std::size_t>(row)]))
        + QStringLiteral("\n\n") + ui::catalogText(msg::box::DeleteNamedQuestion);
    if (!ui::showMessage(this, question, ui::MessageKind::Question))
        return;
    conditions_.erase(conditions_.begin() + row);
    // Selects the row that moved into the removed one's place, or the new last row. Removing row 2
    // of 3 selects row 1; removing the only row gives -1 and selects nothing.
    showConditions(std::min(row, static_cast<int>(conditions_.size()) - 1));
}

void FilterEntryDialog::moveCondition(int step)
{
    const int row = selectedRow();
    // When `moveListItem` reports no move, the list and its selection stay as they are.
    if (row < 0 || !moveListItem(conditions_, static_cast<std::size_t>(row), step))
        return;
    // The selection follows the moved condition to its new row.
    showConditions(row + step);
}

void FilterEntryDialog::removeAllConditions()
{
    // An empty list asks nothing. Declining the question keeps every condition.
    if (conditions_.empty() || !ui::showMessage(this, ui::catalogText(msg::box::DeleteAllBytesQuestion), ui::MessageKind::Question))
        return;
    conditions_.clear();
    showConditions(-1);
}

ByteConditionDialog::ByteConditionDialog(const std::vector<ByteCondition>& conditions, std::optional<std::size_t> editing,
                                         QWidget* parent)
    : QDialog(parent)
    , conditions_(conditions)
    , editing_(editing && *editing < conditions.size() ? editing : std::nullopt)
{
    setWindowTitle(QCoreApplication::translate("FilterEntryDialog", "ﾊﾞｲﾄ設定"));
    offset_ = new QLineEdit(this);
    offset_->setObjectName(QStringLiteral("offsetEdit"));
    // The lengths 8 and 2 match the hex widths the byte list shows.
    offset_->setMaxLength(8);
    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("valueEdit"));
    value_->setMaxLength(2);
    // When adding, both fields start empty and `condition_` keeps its default value.
    if (editing_) {
        condition_ = conditions_[*editing_];
        offset_->setText(QString::asprintf("%08X", static_cast<unsigned>(condition_.offset)));
        value_->setText(QString::asprintf("%02X", static_cast<unsigned>(condition_.value)));
    }
    auto* form = new QFormLayout;
    form->addRow(QCoreApplication::translate("FilterEntryDialog", "ｱﾄﾞﾚｽ(16進)"), offset_);
    form->addRow(QCoreApplication::translate("FilterEntryDialog", "ﾃﾞｰﾀ(16進)"), value_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancelRow(this));
}

void ByteConditionDialog::accept()
{
    // The typed texts, the list and the editing index go to `readByteCondition` together with
    // `condition_`. On a refusal the dialog stays open with what was typed.
    if (refuse(this, readByteCondition(offset_->text().toStdString(), value_->text().toStdString(), conditions_, editing_,
                                       condition_)))
        return;
    QDialog::accept();
}

} // namespace wirelisk::capture
