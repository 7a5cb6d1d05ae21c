/*
 * Edits a list of random regions on a copy. editRandomRegions parses the stored bytes into
 * records, runs the dialog modally and writes rows_ back as bytes only when it was accepted. rows_
 * is what the dialog edits: each action changes rows_ first, and refill then rebuilds every table
 * cell from it, selects a row and updates which buttons are enabled. Adding and editing go through
 * RandomInputDialog, whose region is taken only when that window was accepted; deleting asks a
 * question first, and moving swaps two neighbouring records.
 */
#include "bintools/ui/RandomSettingsDialog.h"

#include "bintools/RandomRegionInput.h"
#include "ui/MessageBox.h"
#include "bintools/ui/RandomInputDialog.h"
#include "bintools/ui/TableSelection.h"
#include "ui/UiText.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace wirelisk::bintools {

namespace msg = commset::msg;

namespace {

// Pixel widths of the six columns in header order; their sum sets the table's minimum width:
// 34+70+70+90+90+90 = 444, plus 24 gives 468.
constexpr int kColumnWidths[] = {34, 70, 70, 90, 90, 90};

QString ascii(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

bool editRandomRegions(QWidget* parent, Bytes& regions)
{
    RandomSettingsDialog dialog(parseRegions(regions), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    regions = serializeRegions(dialog.regions());
    return true;
}

RandomSettingsDialog::RandomSettingsDialog(std::vector<RandomRegion> regions, QWidget* parent)
    : QDialog(parent)
    , rows_(std::move(regions))
{
    setWindowTitle(QCoreApplication::translate("RandomSettingsDialog", "ランダム設定"));

    // Six columns, matching kColumnWidths, the header labels and the six cells refill writes per
    // row.
    table_ = new QTableWidget(0, 6, this);
    table_->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("Start Addr."), QStringLiteral("End Addr."),
                                       QStringLiteral("TYPE"), QStringLiteral("min"), QStringLiteral("max")});
    int totalWidth = 0;
    for (int column = 0; column < 6; ++column) {
        table_->setColumnWidth(column, kColumnWidths[column]);
        totalWidth += kColumnWidths[column];
    }
    table_->horizontalHeader()->setSectionsClickable(false);
    table_->horizontalHeader()->setHighlightSections(false);
    table_->verticalHeader()->hide();
    table_->setSortingEnabled(false);
    table_->setShowGrid(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Cells are read-only, so rows only change through the input window and rows_ and the table
    // stay in step.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setMinimumSize(totalWidth + 24, 220);
    // Lets eventFilter see Enter on the table before the dialog hands it to the default OK button.
    table_->installEventFilter(this);

    const char* const texts[] = {QT_TRANSLATE_NOOP("RandomSettingsDialog", "追加..."),
        QT_TRANSLATE_NOOP("RandomSettingsDialog", "編集..."), QT_TRANSLATE_NOOP("RandomSettingsDialog", "削除..."),
        QT_TRANSLATE_NOOP("RandomSettingsDialog", "上へ"), QT_TRANSLATE_NOOP("RandomSettingsDialog", "下へ"),
        QT_TRANSLATE_NOOP("RandomSettingsDialog", "OK"), QT_TRANSLATE_NOOP("RandomSettingsDialog", "ｷｬﾝｾﾙ")};
    // buttons_ is filled in the order of texts, which must follow the Button enum (Add, Edit,
    // Delete, Up, Down, Ok, Cancel), because button() uses the enum value as the index.
    std::size_t index = 0;
    for (const char* text : texts) {
        auto* created = new QPushButton(QCoreApplication::translate("RandomSettingsDialog", text), this);
        // Only OK is the default button, so Enter elsewhere in the dialog goes to OK and not to a
        // focused side button.
        created->setAutoDefault(false);
        buttons_[index++] = created;
    }
    button(Button::Ok)->setDefault(true);

    connect(button(Button::Add), &QPushButton::clicked, this, &RandomSettingsDialog::addRegion);
    connect(button(Button::Edit), &QPushButton::clicked, this, &RandomSettingsDialog::editSelected);
    connect(button(Button::Delete), &QPushButton::clicked, this, &RandomSettingsDialog::deleteSelected);
    connect(button(Button::Up), &QPushButton::clicked, this, &RandomSettingsDialog::moveUp);
    connect(button(Button::Down), &QPushButton::clicked, this, &RandomSettingsDialog::moveDown);
    connect(button(Button::Ok), &QPushButton::clicked, this, &QDialog::accept);
    connect(button(Button::Cancel), &QPushButton::clicked, this, &QDialog::reject);
    // The row is selected first because editSelected works on the current selection, not on the
    // clicked row.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        selectRow(row);
        editSelected();
    });
    connect(table_, &QTableWidget::itemSelectionChanged, this, &RandomSettingsDialog::updateButtons);

    auto* side = new QVBoxLayout;
    for (Button which : {Button::Add, Button::Edit, Button::Delete, Button::Up, Button::Down})
        side->addWidget(button(which));
    side->addStretch();
    side->addWidget(button(Button::Ok));
    side->addWidget(button(Button::Cancel));

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(side);

    // No row selected at first, so Edit, Delete, Up and Down start disabled.
    refill(-1);
}

QPushButton* RandomSettingsDialog::button(Button which) const
{
    return buttons_[static_cast<std::size_t>(which)];
}

int RandomSettingsDialog::selectedRow() const
{
    return selectedTableRow(*table_);
}

void RandomSettingsDialog::selectRow(int row)
{
    selectTableRow(*table_, row);
}

void RandomSettingsDialog::refill(int rowToSelect)
{
    // Setting the row count first drops the surplus rows after a deletion; the loop then rewrites
    // every remaining cell.
    table_->setRowCount(static_cast<int>(rows_.size()));
    int row = 0;
    for (const RandomRegion& region : rows_) {
        const RandomRowTexts texts = regionRowTexts(region);
        // The number column is the 1-based position, worked out again on each refill, so it
        // follows moves and deletions.
        const QString cells[] = {QString::number(row + 1), ascii(texts.start), ascii(texts.end), ascii(texts.type),
                                 ascii(texts.min), ascii(texts.max)};
        for (int column = 0; column < 6; ++column)
            table_->setItem(row, column, new QTableWidgetItem(cells[column]));
        ++row;
    }
    selectRow(rowToSelect);
    updateButtons();
}

void RandomSettingsDialog::updateButtons()
{
    const int row = selectedRow();
    const int count = static_cast<int>(rows_.size());
    button(Button::Edit)->setEnabled(row >= 0);
    button(Button::Delete)->setEnabled(row >= 0);
    button(Button::Up)->setEnabled(row > 0);
    // Down needs a row below: with 3 rows, row 1 gives 2 < 3 and is enabled, row 2 gives 3 < 3 and
    // is not.
    button(Button::Down)->setEnabled(row >= 0 && row + 1 < count);
}

void RandomSettingsDialog::addRegion()
{
    // A new region: the input window opens with empty addresses and the first type's full range.
    RandomInputDialog input(this);
    if (input.exec() != QDialog::Accepted)
        return;
    rows_.push_back(input.region());
    // The appended region is the last row, which is selected.
    refill(static_cast<int>(rows_.size()) - 1);
}

void RandomSettingsDialog::editSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The window works on a copy of the record; rows_ changes only when it is accepted.
    RandomInputDialog input(rows_[static_cast<std::size_t>(row)], this);
    if (input.exec() != QDialog::Accepted)
        return;
    rows_[static_cast<std::size_t>(row)] = input.region();
    refill(row);
}

void RandomSettingsDialog::deleteSelected()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (!ui::showMessage(this, ui::catalogText(msg::box::DeleteRandomQuestion), ui::MessageKind::Question))
        return;
    rows_.erase(rows_.begin() + row);
    // The row that moved into the gap, or the new last one; none once the list is empty.
    const int count = static_cast<int>(rows_.size());
    // With 3 rows, deleting row 2 leaves 2 and selects min(2, 1) = 1; deleting row 0 selects row
    // 0, the former row 1.
    refill(count == 0 ? -1 : std::min(row, count - 1));
}

void RandomSettingsDialog::moveUp()
{
    moveSelected(-1);
}

void RandomSettingsDialog::moveDown()
{
    moveSelected(1);
}

void RandomSettingsDialog::moveSelected(int step)
{
    const int row = selectedRow();
    // step is -1 or +1; the bounds check repeats updateButtons' rules because the move methods are
    // public and can be called whatever the button states are.
    const int other = row + step;
    if (row < 0 || other < 0 || other >= static_cast<int>(rows_.size()))
        return;
    std::swap(rows_[static_cast<std::size_t>(row)], rows_[static_cast<std::size_t>(other)]);
    // The selection follows the moved record to its new row.
    refill(other);
}

bool RandomSettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the list edits the selected row rather than pressing OK.
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            editSelected();
            // The key is consumed even when no row is selected, so Enter on the table never closes
            // the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace wirelisk::bintools
