/*
 * Builds the capture settings page that edits its own copy of the filter list and mode. The tree
 * widget holds no entry data of its own: after every change to `filters_` the action calls
 * markChanged() and then showEntries() with the row to select, which rebuilds all rows; only the
 * check boxes flow back, through onItemChanged. File choices go through chooseSheetFile, which
 * hands every request to the test hook when one is set. The last filter file name lives in a
 * function-local static that reads and saves share for the whole run.
 */
#include "capture/ui/FilterPage.h"

#include "capture/FilterEditing.h"
#include "capture/ui/FilterEntryDialog.h"
#include "commset/MessageIds.h"
#include "ui/Colors.h"
#include "ui/MessageBox.h"
#include "ui/UiText.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace wirelisk::capture {

namespace msg = commset::msg;

namespace {

// Function-local static built on first use; it holds an empty std::function until setSheetFileHook
// is called.
SheetFileHook& fileHook()
{
    static SheetFileHook installed;
    return installed;
}

// The file last chosen in either colour filter dialog, offered by the next one during the run.
QString& lastFilterFile()
{
    // Starts as kDefaultFilterFileName; readFile and saveFile overwrite it with each path chosen,
    // even when the read or save then fails.
    static QString name = QString::fromLatin1(kDefaultFilterFileName);
    return name;
}

QString filterFileFilter()
{
    return QStringLiteral("Wirelisk Color Filter file(*.wkc);;All Files(*)");
}

} // namespace

void setSheetFileHook(SheetFileHook hook)
{
    // An empty function turns the hook off again, because chooseSheetFile tests it as a bool.
    fileHook() = std::move(hook);
}

QString chooseSheetFile(QWidget* parent, SheetFileChoice choice, const QString& suggested)
{
    // The hook takes all three choices, and `parent` is not passed on to it.
    if (fileHook())
        return fileHook()(choice, suggested);
    // `suggested` is the folder the directory chooser starts in.
    if (choice == SheetFileChoice::SaveFolder)
        return QFileDialog::getExistingDirectory(parent, ui::catalogText(msg::box::SaveFolderTitle), suggested,
                                                 QFileDialog::ShowDirsOnly);
    QFileDialog dialog(parent);
    // Opening needs an existing file, while saving takes any name; the default suffix adds ".wkc"
    // to a typed name that has none.
    const bool save = choice == SheetFileChoice::SaveFilterFile;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(filterFileFilter());
    dialog.setDefaultSuffix(QStringLiteral("wkc"));
    dialog.selectFile(suggested);
    // A cancel and an empty selection both give an empty string, which every caller treats as a
    // cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

FilterPage::FilterPage(QWidget* parent)
    : QWidget(parent)
{
    mode_ = new QComboBox(this);
    mode_->setObjectName(QStringLiteral("filterModeCombo"));
    // The item order must match FilterMode's numeric values, because load() and mode() convert
    // between them with static_cast.
    mode_->addItems({QCoreApplication::translate("FilterPage", "全て表示(ﾁｪｯｸ有は色有効)"),
        QCoreApplication::translate("FilterPage", "ﾁｪｯｸ有を表示する"),
        QCoreApplication::translate("FilterPage", "ﾁｪｯｸ有を表示しない")});

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("filterList"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Setting")});
    list_->setColumnWidth(0, 100);
    list_->setColumnWidth(1, 300);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* column = new QVBoxLayout;
    buttons_ = FilterPageButtons::create(this, column, QStringLiteral("filter"));
    column->addSpacing(8);
    read_ = new QPushButton(QCoreApplication::translate("FilterPage", "読み込み(&R)..."), this);
    read_->setObjectName(QStringLiteral("filterRead"));
    read_->setAutoDefault(false);
    save_ = new QPushButton(QCoreApplication::translate("FilterPage", "保存(&S)..."), this);
    save_->setObjectName(QStringLiteral("filterSave"));
    save_->setAutoDefault(false);
    column->addWidget(read_);
    column->addWidget(save_);
    column->addStretch();

    // A mode change marks the page changed; load() blocks this signal while it sets the index.
    connect(mode_, &QComboBox::currentIndexChanged, this, [this] { markChanged(); });
    connect(list_, &QTreeWidget::itemChanged, this, &FilterPage::onItemChanged);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &FilterPage::updateButtons);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &FilterPage::editEntry);
    connect(buttons_.add, &QPushButton::clicked, this, &FilterPage::addEntry);
    connect(buttons_.edit, &QPushButton::clicked, this, &FilterPage::editEntry);
    connect(buttons_.remove, &QPushButton::clicked, this, &FilterPage::removeEntry);
    connect(buttons_.up, &QPushButton::clicked, this, [this] { moveEntry(-1); });
    connect(buttons_.down, &QPushButton::clicked, this, [this] { moveEntry(+1); });
    connect(buttons_.removeAll, &QPushButton::clicked, this, &FilterPage::removeAllEntries);
    connect(read_, &QPushButton::clicked, this, &FilterPage::readFile);
    connect(save_, &QPushButton::clicked, this, &FilterPage::saveFile);

    auto* body = new QHBoxLayout;
    body->addWidget(list_, 1);
    body->addLayout(column);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mode_, 0, Qt::AlignLeft);
    layout->addLayout(body, 1);
    // With an empty list this leaves no row selected and disables every button except new.
    showEntries(-1);
}

void FilterPage::load(const CaptureSettings& settings)
{
    filters_ = settings.filters;
    const int mode = static_cast<int>(settings.filterMode);
    {
        // Blocks the index change so that loading does not mark the page changed. An out-of-range
        // mode shows index 0.
        const QSignalBlocker quiet(mode_);
        mode_->setCurrentIndex(mode >= 0 && mode < mode_->count() ? mode : 0);
    }
    showEntries(-1);
    // Cleared last, so the page starts out unchanged after a load.
    changed_ = false;
}

FilterMode FilterPage::mode() const
{
    // currentIndex() is -1 when the combo has no current item; the clamp turns that into mode 0.
    return static_cast<FilterMode>(std::max(0, mode_->currentIndex()));
}

void FilterPage::store(CaptureSettings& settings) const
{
    settings.filterMode = mode();
    settings.filters = filters_;
}

int FilterPage::selectedRow() const
{
    QTreeWidgetItem* item = list_->currentItem();
    // The current item alone is not enough, because it must also be selected; otherwise the result
    // is -1.
    return item != nullptr && item->isSelected() ? list_->indexOfTopLevelItem(item) : -1;
}

void FilterPage::showEntries(int selectRow)
{
    filling_ = true;
    list_->clear();
    for (const FilterEntry& entry : filters_) {
        auto* item = new QTreeWidgetItem(list_, {ui::fromCp932(entry.name), QString::fromStdString(filterSettingText(entry))});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, entry.checked ? Qt::Checked : Qt::Unchecked);
        // Both columns are painted, so the whole row shows the entry's colours.
        for (int column = 0; column < 2; ++column) {
            item->setForeground(column, ui::toQColor(entry.textColor));
            item->setBackground(column, ui::toQColor(entry.backColor));
        }
    }
    // -1 or an index past the end leaves no row selected.
    if (selectRow >= 0 && selectRow < list_->topLevelItemCount()) {
        QTreeWidgetItem* item = list_->topLevelItem(selectRow);
        list_->setCurrentItem(item);
        list_->scrollToItem(item);
    }
    filling_ = false;
    // clear() dropped the selection, so the button states are worked out again from the new rows.
    updateButtons();
}

void FilterPage::updateButtons()
{
    const int count = static_cast<int>(filters_.size());
    buttons_.update(selectedRow(), count);
    // saveFile checks for an empty list as well.
    save_->setEnabled(count > 0);
}

void FilterPage::onItemChanged(QTreeWidgetItem* item, int column)
{
    // Only column 0 has the check box.
    if (filling_ || column != 0)
        return;
    const int row = list_->indexOfTopLevelItem(item);
    if (row < 0 || row >= static_cast<int>(filters_.size()))
        return;
    const bool checked = item->checkState(0) == Qt::Checked;
    FilterEntry& entry = filters_[static_cast<std::size_t>(row)];
    // When the tick already matches the entry, the page is not marked changed.
    if (entry.checked == checked)
        return;
    entry.checked = checked;
    markChanged();
}

void FilterPage::addEntry()
{
    FilterEntryDialog dialog(newFilterEntry(), true, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    FilterEntry entry = dialog.entry();
    // A new entry is always ticked, whatever the dialog returns.
    entry.checked = true;
    filters_.push_back(std::move(entry));
    markChanged();
    // Selects the row just appended, which is the last one.
    showEntries(static_cast<int>(filters_.size()) - 1);
}

void FilterPage::editEntry()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // A cancel leaves the stored entry untouched, because the dialog edits its own copy.
    FilterEntryDialog dialog(filters_[static_cast<std::size_t>(row)], false, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    filters_[static_cast<std::size_t>(row)] = dialog.entry();
    markChanged();
    showEntries(row);
}

void FilterPage::removeEntry()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The entry's name is shown above the catalog question.
    const QString question = ui::fromCp932(filters_[static_cast<std::size_t>(row)].name) + QStringLiteral("\n\n")
        + ui::catalogText(msg::box::DeleteNamedQuestion);
    if (!ui::showMessage(this, question, ui::MessageKind::Question))
        return;
    filters_.erase(filters_.begin() + row);
    markChanged();
    // Keeps the same index, or the new last row. For example, deleting row 4 of 5 selects row 3;
    // deleting the only row gives -1, so nothing is selected.
    showEntries(std::min(row, static_cast<int>(filters_.size()) - 1));
}

void FilterPage::moveEntry(int step)
{
    const int row = selectedRow();
    // When moveListItem returns false, nothing is marked and the rows are not rebuilt.
    if (row < 0 || !moveListItem(filters_, static_cast<std::size_t>(row), step))
        return;
    markChanged();
    // The selection follows the moved entry to `row + step`.
    showEntries(row + step);
}

void FilterPage::removeAllEntries()
{
    // An empty list asks no question.
    if (filters_.empty() || !ui::showMessage(this, ui::catalogText(msg::box::DeleteAllQuestion), ui::MessageKind::Question))
        return;
    filters_.clear();
    markChanged();
    showEntries(-1);
}

void FilterPage::readFile()
{
    const QString path = chooseSheetFile(this, SheetFileChoice::OpenFilterFile, lastFilterFile());
    if (path.isEmpty())
        return;
    lastFilterFile() = path;
    const FilterFileStatus status = loadFilterFile(path.toStdString(), filters_);
    if (status != FilterFileStatus::Ok) {
        // The list is replaced only by a file read whole, so it is still the page's own.
        ui::showMessage(this, ui::catalogText(msg::box::FileReadFailed), ui::MessageKind::Error);
        return;
    }
    // A successful read marks the page changed and leaves no row selected.
    markChanged();
    showEntries(-1);
}

void FilterPage::saveFile()
{
    if (filters_.empty())
        return;
    const QString path = chooseSheetFile(this, SheetFileChoice::SaveFilterFile, lastFilterFile());
    if (path.isEmpty())
        return;
    // Remembered before the result of the save is known.
    lastFilterFile() = path;
    if (saveFilterFile(path.toStdString(), filters_) != FilterFileStatus::Ok)
        ui::showMessage(this, ui::catalogText(msg::box::FileSaveFailed), ui::MessageKind::Error);
}

} // namespace wirelisk::capture
