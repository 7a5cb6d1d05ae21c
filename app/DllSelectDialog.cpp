/*
 * Builds a dialog that lists the libraries from ExtensionLibrary::listLibraries in a read-only,
 * four-column table, with the selected row's full details shown below it. The list is fetched once
 * in the constructor and kept in libraries_. Table rows map one to one onto its entries, and
 * currentIndex() turns the selection back into an index. exec() refuses to open when the listing
 * failed. accept() refuses to close without a selection and records the chosen name in
 * selectedName_ before closing.
 */
#include "app/DllSelectDialog.h"

#include "ui/UiText.h"
#include "commset/MessageIds.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace wirelisk::app {

namespace msg = commset::msg;

namespace {

// A comment for a widget: Unicode, with the only line break Qt's widgets take.
QString commentText(const std::string& cp932)
{
    // The text is first converted from CP932 to Unicode and only then has its line breaks changed.
    return ui::toQtLineBreaks(ui::fromCp932(cp932));
}

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // Leaving out ItemIsEditable keeps the cells selectable but never editable, on top of the
    // table's NoEditTriggers.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

DllSelectDialog::DllSelectDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("DllSelectDialog", "DLL選択"));

    table_ = new QTableWidget(0, 4, this);
    table_->setObjectName(QStringLiteral("dllList"));
    table_->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Comment")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    table_->setColumnWidth(0, 34);
    table_->setColumnWidth(1, 120);
    table_->setColumnWidth(2, 100);
    table_->setColumnWidth(3, 350);
    // The minimum width is the sum of the four column widths plus 24 pixels, 628 in all, so every
    // column fits at the smallest size.
    table_->setMinimumSize(34 + 120 + 100 + 350 + 24, 180);

    details_ = new QPlainTextEdit(this);
    details_->setObjectName(QStringLiteral("dllDetails"));
    details_->setReadOnly(true);
    details_->setMinimumHeight(130);

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    auto* cancelButton = new QPushButton(QCoreApplication::translate("DllSelectDialog", "ｷｬﾝｾﾙ"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &DllSelectDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 3);
    layout->addWidget(details_, 2);
    layout->addLayout(buttons);

    // A failed listing leaves libraries_ empty and sets searchFailed_, which exec() checks. The
    // table is then built with zero rows.
    if (auto found = extension::ExtensionLibrary::listLibraries())
        libraries_ = std::move(*found);
    else
        searchFailed_ = true;

    table_->setRowCount(static_cast<int>(libraries_.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const extension::DllInfo& info = libraries_[static_cast<std::size_t>(row)];
        // The No. column counts from 1: row 0 shows 1.
        table_->setItem(row, 0, cell(QString::number(row + 1)));
        table_->setItem(row, 1, cell(QFile::decodeName(QByteArray::fromStdString(info.name))));
        // The type is shown as eight upper-case hex digits after 0x; a type of 31 shows as
        // 0x0000001F.
        table_->setItem(row, 2, cell(QString::asprintf("0x%08X", info.type)));
        table_->setItem(row, 3, cell(commentText(info.comment1)));
    }
    connect(table_, &QTableWidget::itemSelectionChanged, this, &DllSelectDialog::showDetails);
    // The row is selected first so that accept(), through currentIndex(), reads the row that was
    // double-clicked.
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        table_->selectRow(row);
        accept();
    });
}

int DllSelectDialog::exec()
{
    // The dialog itself is never shown in this case, so the warning is parented to the dialog's
    // parent widget and Rejected is returned as if cancelled.
    if (searchFailed_) {
        ui::showMessage(parentWidget(), ui::catalogText(msg::box::DllSearchError), ui::MessageKind::Warning);
        return QDialog::Rejected;
    }
    return QDialog::exec();
}

int DllSelectDialog::currentIndex() const
{
    // With SingleSelection and SelectRows, every selected item belongs to one row, so the first
    // item's row is the selected row.
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty())
        return -1;
    const int row = selected.front()->row();
    // A row past the end of libraries_ is treated as no selection, so callers can index libraries_
    // with any non-negative result.
    return row < static_cast<int>(libraries_.size()) ? row : -1;
}

void DllSelectDialog::accept()
{
    const int index = currentIndex();
    // Without a selection, the warning shows and the dialog stays open, because QDialog::accept()
    // is not reached.
    if (index < 0) {
        ui::showMessage(this, ui::catalogText(msg::box::NoDllSelected), ui::MessageKind::Warning);
        return;
    }
    // selectedName_ is set before QDialog::accept(), so it is ready by the time exec() returns
    // Accepted.
    selectedName_ = libraries_[static_cast<std::size_t>(index)].name;
    QDialog::accept();
}

void DllSelectDialog::showDetails()
{
    const int index = currentIndex();
    if (index < 0) {
        // Losing the selection empties the details box instead of leaving the last library's text
        // in it.
        details_->clear();
        return;
    }
    const extension::DllInfo& info = libraries_[static_cast<std::size_t>(index)];
    // One arg() call, so that a '%' in a comment is not taken for a place holder.
    details_->setPlainText(QStringLiteral("Name:%1\nType:%2\n\nComment(1):\n%3\n\nComment(2):\n%4")
                               .arg(QFile::decodeName(QByteArray::fromStdString(info.name)), QString::asprintf("%08X", info.type),
                                    commentText(info.comment1), commentText(info.comment2)));
}

} // namespace wirelisk::app
