/*
 * Lists every socket error code that the catalog names, narrows the list by search words, and
 * shows the Japanese explanation of the selected code. The constructor scans codes 0 to kLastCode
 * once. For each named code it adds a table row and a case-folded search text made of the code,
 * the define name and the English and Japanese texts, so haystacks_ and the rows share indices.
 * applySearch hides rows that do not match, and showSelected follows selection changes.
 * explanation_ keeps the text in CRLF form while the field shows Qt line breaks.
 */
#include "tools/ui/SocketErrorDialog.h"

#include "commset/SocketErrorCatalog.h"
#include "ui/UiText.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace wirelisk::tools {

using commset::SocketErrorDefine;
using commset::SocketErrorEnglish;
using commset::SocketErrorJapanese;
using commset::SocketErrorText;
using commset::toCrLf;

namespace {

// Table column indices, in display order.
enum Column { kNumberColumn, kCodeColumn, kDefineColumn };
// The highest code queried; codes above it are never listed.
constexpr int kLastCode = 19999;

QTableWidgetItem* cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    // The flags leave out ItemIsEditable, so cells can be selected but not edited.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

} // namespace

SocketErrorDialog::SocketErrorDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QCoreApplication::translate("SocketErrorDialog", "ソケットエラー一覧"));
    setSizeGripEnabled(true);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("socketErrorSearch"));
    search_->setClearButtonEnabled(true);
    search_->setPlaceholderText(QCoreApplication::translate("SocketErrorDialog", "コード、定義名、説明の語"));

    list_ = new QTableWidget(0, 3, this);
    list_->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("Code"), QStringLiteral("Define")});
    list_->setColumnWidth(kNumberColumn, 50);
    list_->setColumnWidth(kCodeColumn, 100);
    list_->setColumnWidth(kDefineColumn, 300);
    list_->horizontalHeader()->setSectionsClickable(false);
    list_->horizontalHeader()->setHighlightSections(false);
    list_->verticalHeader()->hide();
    // Rows as close as a list's, so that more of the 73 show at once.
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
    list_->setShowGrid(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMinimumSize(50 + 100 + 300 + 24, 240);

    // Every code the catalog has a name for, in ascending order, numbered from 1.
    for (int code = 0; code <= kLastCode; ++code) {
        const std::string define = SocketErrorText(SocketErrorDefine, code);
        // A code without a define name is skipped, so column 0 counts listed rows, not codes. For
        // example, if only codes 10 and 13 had names, they would be Nos. 1 and 2.
        if (define.empty())
            continue;
        const int row = list_->rowCount();
        list_->insertRow(row);
        list_->setItem(row, kNumberColumn, cell(QString::number(row + 1)));
        list_->setItem(row, kCodeColumn, cell(QString::number(code)));
        list_->setItem(row, kDefineColumn, cell(ui::fromCp932(define)));
        // The fields are joined with newlines, so a search word, which never holds whitespace,
        // cannot match across two fields. Case folding here and on the query makes matching
        // case-insensitive.
        haystacks_.push_back((QString::number(code) + QLatin1Char('\n') + ui::fromCp932(define) + QLatin1Char('\n')
            + ui::fromCp932(SocketErrorText(SocketErrorEnglish, code)) + QLatin1Char('\n')
            + ui::fromCp932(SocketErrorText(SocketErrorJapanese, code)))
                .toCaseFolded());
    }

    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setMinimumHeight(120);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(new QLabel(QCoreApplication::translate("SocketErrorDialog", "検索"), this));
    searchRow->addWidget(search_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(searchRow);
    layout->addWidget(list_, 3);
    layout->addWidget(text_, 2);
    layout->addWidget(buttons);
    resize(520, 520);

    connect(list_, &QTableWidget::itemSelectionChanged, this, &SocketErrorDialog::showSelected);
    connect(search_, &QLineEdit::textChanged, this, &SocketErrorDialog::applySearch);
}

// Counts the rows the last search left shown.
int SocketErrorDialog::visibleRowCount() const
{
    int count = 0;
    for (int row = 0; row < list_->rowCount(); ++row)
        count += list_->isRowHidden(row) ? 0 : 1;
    return count;
}

void SocketErrorDialog::applySearch(const QString& query)
{
    // An empty or all-space query gives no words, so every row matches and all rows show again.
    // Otherwise a row must contain every word as a substring; for example, "conn refused" needs
    // both words somewhere in the row's text.
    const QStringList words = query.toCaseFolded().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (int row = 0; row < list_->rowCount(); ++row) {
        bool match = true;
        for (const QString& word : words)
            match = match && haystacks_[static_cast<std::size_t>(row)].contains(word);
        list_->setRowHidden(row, !match);
    }
    // A selected row the search hides is no longer the one explained.
    // (selectedItems() leaves hidden rows out, the selection model keeps them.)
    const QModelIndexList selected = list_->selectionModel()->selectedRows();
    if (!selected.isEmpty() && list_->isRowHidden(selected.front().row()))
        list_->clearSelection();
}

void SocketErrorDialog::showSelected()
{
    const QList<QTableWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        explanation_.clear();
        text_->clear();
        return;
    }
    // The code is read back from the row's Code cell, so it does not depend on which cell of the
    // row is selected.
    const int code = list_->item(selected.front()->row(), kCodeColumn)->text().toInt();
    // The explanation is kept with CRLF line ends, while the field gets Qt's line breaks from the
    // converted text.
    explanation_ = toCrLf(SocketErrorText(SocketErrorJapanese, code));
    text_->setPlainText(ui::toQtLineBreaks(ui::fromCp932(explanation_)));
}

} // namespace wirelisk::tools
