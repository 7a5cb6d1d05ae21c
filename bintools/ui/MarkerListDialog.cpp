/*
 * Implements the marker list window over rows_, a working copy of the markers taken at
 * construction; the table only shows that vector. Each action that alters rows_ also sets changed_
 * and calls refill, which rebuilds every table item from rows_, selects a row and sets which
 * buttons are enabled. Both file dialogs propose a file name kept in a function-local static. It
 * starts at "default.mrk", is shared by every instance and lasts for the life of the program.
 */
#include "bintools/ui/MarkerListDialog.h"

#include "bintools/MarkerFile.h"
#include "bintools/ui/MarkerSettingsDialog.h"
#include "ui/MessageBox.h"
#include "bintools/ui/TableSelection.h"
#include "ui/UiText.h"
#include "ui/Colors.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace wirelisk::bintools {

namespace msg = commset::msg;

namespace {

QString& rememberedFileName()
{
    static QString name = QStringLiteral("default.mrk");
    return name;
}

const QString kFilters = QStringLiteral("Wirelisk Marker file(*.mrk);;All Files(*.*)");

} // namespace

MarkerListDialog::MarkerListDialog(const MarkerList& markers, QWidget* parent)
    : QDialog(parent)
    , rows_(markers.markers())
{
    setWindowTitle(QCoreApplication::translate("MarkerListDialog", "マーカー情報"));

    // The three columns are start, length and comment; refill sets the rows.
    table_ = new QTableWidget(0, 3, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("Start"), QStringLiteral("Length"), QStringLiteral("Comment")});
    table_->setColumnWidth(0, 50);
    table_->setColumnWidth(1, 50);
    table_->setColumnWidth(2, 280);
    table_->horizontalHeader()->setSectionsClickable(false);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->verticalHeader()->hide();
    table_->setSortingEnabled(false);
    table_->setShowGrid(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    // The minimum width is the three column widths (380) plus 24.
    table_->setMinimumSize(50 + 50 + 280 + 24, 240);

    // The order of these texts must match the order of Button, because button() indexes buttons_
    // by the enumerator's value: Button::Ok is 7 and picks the eighth text, "&OK". The texts are
    // only marked for translation here and are translated below under the same context.
    const char* const texts[] = {QT_TRANSLATE_NOOP("MarkerListDialog", "編集(&E)..."),
        QT_TRANSLATE_NOOP("MarkerListDialog", "削除(&D)..."), QT_TRANSLATE_NOOP("MarkerListDialog", "上へ(&U)"),
        QT_TRANSLATE_NOOP("MarkerListDialog", "下へ(&W)"), QT_TRANSLATE_NOOP("MarkerListDialog", "全て削除(&A)..."),
        QT_TRANSLATE_NOOP("MarkerListDialog", "読み込み(&R)..."), QT_TRANSLATE_NOOP("MarkerListDialog", "保存(&S)..."),
        QT_TRANSLATE_NOOP("MarkerListDialog", "&OK"), QT_TRANSLATE_NOOP("MarkerListDialog", "ｷｬﾝｾﾙ")};
    for (const char* text : texts) {
        auto* button = new QPushButton(QCoreApplication::translate("MarkerListDialog", text), this);
        // With auto-default off, a focused button does not take over Enter, so Enter keeps going
        // to OK.
        button->setAutoDefault(false);
        buttons_.push_back(button);
    }
    button(Button::Ok)->setDefault(true);

    connect(button(Button::Edit), &QPushButton::clicked, this, &MarkerListDialog::editSelected);
    connect(button(Button::Delete), &QPushButton::clicked, this, &MarkerListDialog::deleteSelected);
    connect(button(Button::Up), &QPushButton::clicked, this, &MarkerListDialog::moveUp);
    connect(button(Button::Down), &QPushButton::clicked, this, &MarkerListDialog::moveDown);
    connect(button(Button::DeleteAll), &QPushButton::clicked, this, &MarkerListDialog::deleteAll);
    connect(button(Button::Read), &QPushButton::clicked, this, &MarkerListDialog::chooseAndRead);
    connect(button(Button::Save), &QPushButton::clicked, this, &MarkerListDialog::chooseAndSave);
    connect(button(Button::Ok), &QPushButton::clicked, this, &QDialog::accept);
    connect(button(Button::Cancel), &QPushButton::clicked, this, &QDialog::reject);
    // editSelected acts on the selected row, so the double-clicked row is selected first.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        selectRow(row);
        editSelected();
    });
    // Every selection change keeps the enabled state of Edit, Delete, Up and Down in step.
    connect(table_, &QTableWidget::itemSelectionChanged, this, &MarkerListDialog::updateButtons);

    auto* side = new QVBoxLayout;
    for (Button which : {Button::Edit, Button::Delete, Button::Up, Button::Down, Button::DeleteAll})
        side->addWidget(button(which));
    side->addSpacing(12);
    side->addWidget(button(Button::Read));
    side->addWidget(button(Button::Save));
    side->addStretch();
    side->addWidget(button(Button::Ok));
    side->addWidget(button(Button::Cancel));

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(side);

    // Fills the table from the copied rows, asks for no selection and sets the buttons.
    refill(-1);
}

QPushButton* MarkerListDialog::button(Button which) const
{
    // buttons_ was filled in the order of the texts, which is the order of Button.
    return buttons_[static_cast<std::size_t>(which)];
}

int MarkerListDialog::selectedRow() const
{
    return selectedTableRow(*table_);
}

void MarkerListDialog::selectRow(int row)
{
    selectTableRow(*table_, row);
}

void MarkerListDialog::editSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The row is changed in place, and only after the settings dialog is accepted.
    Marker& marker = rows_[static_cast<std::size_t>(row)];
    MarkerSettingsDialog settings(marker.comment, marker.textColor, marker.backColor, this);
    if (settings.exec() != QDialog::Accepted)
        return;
    marker.comment = settings.comment();
    marker.textColor = settings.textColor();
    marker.backColor = settings.backColor();
    changed_ = true;
    // The edited row stays selected.
    refill(row);
}

void MarkerListDialog::deleteSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    const auto index = static_cast<std::size_t>(row);
    // The question shows the marker's comment, decoded from CP932, then a blank line, then the
    // catalog question.
    const QString question = ui::toQtLineBreaks(ui::fromCp932(rows_[index].comment) + QStringLiteral("\r\n\r\n"))
        + ui::catalogText(msg::box::DeleteNamedQuestion);
    if (!ui::showMessage(this, question, ui::MessageKind::Question))
        return;
    // For example, deleting row 4 of 5 leaves 4 rows and selects index 3; deleting the only row
    // selects -1.
    rows_.erase(rows_.begin() + row);
    changed_ = true;
    // The row that moved into the gap is selected; after the last one, the new last.
    refill(std::min(row, static_cast<int>(rows_.size()) - 1));
}

void MarkerListDialog::moveUp()
{
    const int row = selectedRow();
    // A row of -1 (no selection) or 0 (already first) cannot move up.
    if (row <= 0)
        return;
    std::swap(rows_[static_cast<std::size_t>(row)], rows_[static_cast<std::size_t>(row - 1)]);
    changed_ = true;
    refill(row - 1);
}

void MarkerListDialog::moveDown()
{
    const int row = selectedRow();
    // With 3 rows, row 2 is last and cannot move down.
    if (row < 0 || row + 1 >= static_cast<int>(rows_.size()))
        return;
    std::swap(rows_[static_cast<std::size_t>(row)], rows_[static_cast<std::size_t>(row + 1)]);
    changed_ = true;
    refill(row + 1);
}

void MarkerListDialog::deleteAll()
{
    // The short-circuit means an empty list shows no question at all.
    if (rows_.empty() || !ui::showMessage(this, ui::catalogText(msg::box::DeleteAllQuestion), ui::MessageKind::Question))
        return;
    rows_.clear();
    changed_ = true;
    refill(-1);
}

bool MarkerListDialog::readFrom(const QString& path)
{
    // The list is emptied and marked changed before the read. A failed read therefore still leaves
    // an empty, changed list, and OK would then hand that empty list back.
    rows_.clear();
    changed_ = true;
    MarkerList read;
    // The file is read into a separate list, and rows_ takes its markers only when the read
    // succeeded.
    const bool ok = readMarkerFile(path.toStdString(), read);
    if (ok)
        rows_ = read.markers();
    // The table is refilled before the error box, so the box shows over the emptied list.
    refill(-1);
    if (!ok)
        ui::showMessage(this, ui::catalogText(msg::box::FileReadFailed), ui::MessageKind::Error);
    return ok;
}

bool MarkerListDialog::saveTo(const QString& path)
{
    // The rows are copied into a MarkerList for writing; rows_ and changed_ stay as they are, so
    // saving does not count as a change.
    MarkerList list;
    for (const Marker& marker : rows_)
        list.add(marker);
    const bool ok = writeMarkerFile(path.toStdString(), list);
    if (!ok)
        ui::showMessage(this, ui::catalogText(msg::box::FileSaveFailed), ui::MessageKind::Error);
    return ok;
}

QString MarkerListDialog::lastFileName()
{
    return rememberedFileName();
}

void MarkerListDialog::chooseAndRead()
{
    QFileDialog dialog(this, QString(), rememberedFileName(), kFilters);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("mrk"));
    dialog.selectFile(rememberedFileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The chosen name is remembered before the read, so it is proposed next time even if the read
    // fails.
    rememberedFileName() = dialog.selectedFiles().front();
    readFrom(rememberedFileName());
}

void MarkerListDialog::chooseAndSave()
{
    QFileDialog dialog(this, QString(), rememberedFileName(), kFilters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("mrk"));
    dialog.selectFile(rememberedFileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The name is remembered before the write, whether or not the write succeeds.
    rememberedFileName() = dialog.selectedFiles().front();
    saveTo(rememberedFileName());
}

void MarkerListDialog::refill(int selection)
{
    // Blocking the table's signals stops clearContents and the new selection from calling
    // updateButtons halfway through the rebuild; it is called once at the end instead.
    const QSignalBlocker blocker(table_);
    table_->clearContents();
    table_->setRowCount(static_cast<int>(rows_.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const Marker& marker = rows_[static_cast<std::size_t>(row)];
        // All three cells of a row get the marker's text and background colours.
        const QString texts[] = {QString::number(marker.start), QString::number(marker.length), ui::fromCp932(marker.comment)};
        for (int column = 0; column < 3; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            item->setForeground(ui::toQColor(marker.textColor));
            item->setBackground(ui::toQColor(marker.backColor));
            table_->setItem(row, column, item);
        }
    }
    selectRow(selection);
    updateButtons();
}

void MarkerListDialog::updateButtons()
{
    const int row = selectedRow();
    const int count = static_cast<int>(rows_.size());
    const bool selected = row >= 0;
    button(Button::Edit)->setEnabled(selected);
    button(Button::Delete)->setEnabled(selected);
    button(Button::Up)->setEnabled(selected && row > 0);
    // Down needs a row below: with 3 rows and row 2 selected, 3 < 3 fails and Down is disabled.
    button(Button::Down)->setEnabled(selected && row + 1 < count);
    button(Button::DeleteAll)->setEnabled(count > 0);
    // There is nothing to save without rows; Read is always enabled.
    button(Button::Save)->setEnabled(count > 0);
    button(Button::Read)->setEnabled(true);
}

} // namespace wirelisk::bintools
