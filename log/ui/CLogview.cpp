/*
 * Shows the log store's records as a read-only table through LogListModel and keeps the log data
 * pane on the selected record. The view registers as the store's observer and passes each append,
 * trim and reset on to the model; the model's rowsFlushed signal then drives auto-scroll. The
 * Contents column widens to the widest text seen in the visible rows and otherwise stretches to
 * fill the viewport. Dropped local files are not read here: once the drag has ended the user is
 * asked, and logFileDropped carries the path.
 */
#include "log/ui/CLogview.h"

#include "commset/MessageIds.h"
#include "commset/Preferences.h"
#include "ui/FixedFont.h"
#include "ui/MessageBox.h"
#include "log/ui/LogDataPane.h"
#include "log/ui/LogListModel.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QResizeEvent>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

namespace wirelisk::log {
namespace {

QString firstDroppedFile(const QMimeData* mime)
{
    // Only the first local-file URL counts. A drop with none gives an empty string, which the drag
    // and drop handlers treat as not acceptable.
    if (!mime || !mime->hasUrls())
        return {};
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            return QDir::toNativeSeparators(url.toLocalFile());
    return {};
}

} // namespace

CLogview::CLogview(LogStore& store, const commset::CommSet& set, QWidget* parent)
    : QTableView(parent)
    , store_(store)
{
    // The model is parented to the view, so the view deletes it.
    model_ = new LogListModel(store, set, this);
    setModel(model_);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be selected: a conversation is turned into responder rules from them.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setSortingEnabled(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The item view's own drag-scrolling would fight the drop of log files.
    QAbstractItemView::setAutoScroll(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);

    // The selection stays as visible without the focus as with it.
    QPalette colours = palette();
    // The inactive highlight colours are copied from the active ones.
    colours.setColor(QPalette::Inactive, QPalette::Highlight, colours.color(QPalette::Active, QPalette::Highlight));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, colours.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(colours);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(false);
    header->setSortIndicatorShown(false);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int column = 0; column < LogListModel::kColumnCount; ++column)
        header->resizeSection(column, kColumnWidths[column]);

    // Index 0 sets the starting font, row height and Contents width before any row is shown.
    setLogFontSize(0);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &CLogview::onSelectionChanged);
    connect(model_, &LogListModel::rowsFlushed, this, &CLogview::onRowsFlushed);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CLogview::fitContentsColumn);
    // From here on the store calls this view on every change; the destructor unregisters it so the
    // store never calls a destroyed view.
    store_.setObserver(this);
}

CLogview::~CLogview()
{
    store_.setObserver(nullptr);
}

void CLogview::setLogFontSize(int logFontSizeIndex)
{
    const QFont font = ui::fixedPitchFont(commset::logFontHeight(logFontSizeIndex));
    setFont(font);
    const QFontMetrics metrics(font);
    verticalHeader()->setMinimumSectionSize(1);
    // Each row is the font height plus 3 pixels.
    verticalHeader()->setDefaultSectionSize(metrics.height() + 3);
    // A new font resets the remembered Contents width to its default, so the column is measured
    // again with the new metrics.
    contentsWidth_ = kColumnWidths[3];
    fitContentsColumn();
}

void CLogview::setAutoScroll(bool on)
{
    store_.setAutoScroll(on);
}

bool CLogview::autoScroll() const
{
    return store_.autoScroll();
}

void CLogview::setDropAllowed(std::function<bool()> allowed)
{
    dropAllowed_ = std::move(allowed);
}

void CLogview::setLogDataPane(LogDataPane* pane)
{
    pane_ = pane;
    // Resetting paneNumber_ makes onSelectionChanged show the current record in the new pane even
    // if it was shown before.
    paneNumber_ = -1;
    onSelectionChanged();
}

void CLogview::refreshAll()
{
    model_->flush();
    model_->refreshAll();
    viewport()->update();
    fitContentsColumn();
}

void CLogview::fitContentsColumn()
{
    // fitting_ stops a nested call while a resize made here is still in progress.
    if (fitting_ || !model_)
        return;
    fitting_ = true;
    constexpr int kContents = 3;
    const int rows = model_->rowCount();
    // Only the visible rows are measured, from rowAt(0) down to the row at the bottom edge, or to
    // the last row when the table ends higher up.
    const int first = rowAt(0);
    if (rows > 0 && first >= 0) {
        int last = rowAt(viewport()->height() - 1);
        if (last < 0)
            last = rows - 1;
        const QFontMetrics metrics(font());
        // The item delegate's text margins on both sides and the grid line.
        const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
        for (int row = first; row <= last; ++row) {
            const QString text = model_->data(model_->index(row, kContents)).toString();
            // A text cannot be wider than two cells a character; most are far below the widest.
            if (static_cast<int>(text.size()) * 2 * metrics.maxWidth() + margins <= contentsWidth_)
                continue;
            // contentsWidth_ only grows, until the font changes or every row is removed.
            contentsWidth_ = std::max(contentsWidth_, metrics.horizontalAdvance(text) + margins);
        }
    }
    int others = 0;
    for (int column = 0; column < kContents; ++column)
        others += columnWidth(column);
    // The column is at least as wide as its texts and otherwise fills the space the other three
    // leave: a 900-pixel viewport with 400 pixels of other columns and texts of 300 gives 500.
    const int width = std::max(contentsWidth_, viewport()->width() - others);
    if (columnWidth(kContents) != width)
        horizontalHeader()->resizeSection(kContents, width);
    fitting_ = false;
}

void CLogview::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitContentsColumn();
}

QMenu& CLogview::contextMenu()
{
    // The menu is built on first use, and its action order matters to contextMenuEvent.
    if (!menu_) {
        menu_ = new QMenu(this);
        QAction* properties = menu_->addAction(QCoreApplication::translate("CLogview", "ﾌﾟﾛﾊﾟﾃｨ..."));
        connect(properties, &QAction::triggered, this, &CLogview::propertiesRequested);
        QAction* rules = menu_->addAction(QCoreApplication::translate("CLogview", "選択範囲から応答ルールを作成..."));
        connect(rules, &QAction::triggered, this, &CLogview::rulesFromSelectionRequested);
    }
    return *menu_;
}

std::vector<LogRecord> CLogview::selectedRecords() const
{
    QModelIndexList rows = selectionModel()->selectedRows();
    // selectedRows comes in selection order; sorting by row gives the records in list order, which
    // rule building takes as logged order.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<LogRecord> records;
    records.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex& row : rows)
        if (const LogRecord* record = model_->recordAt(row.row()))
            records.push_back(*record);
    return records;
}

void CLogview::rowAppended(int, std::int32_t)
{
    // The store has already appended the record; selection and scrolling wait for the model's
    // rowsFlushed signal.
    model_->noteAppended();
}

void CLogview::firstRowRemoved()
{
    model_->noteFirstRemoved();
}

void CLogview::allRowsRemoved()
{
    model_->resetRows();
    contentsWidth_ = kColumnWidths[3];
    fitContentsColumn();
    // The selection is gone with the rows, so the store and the pane forget the record.
    store_.setSelectedNumber(-1);
    clearPane();
}

void CLogview::detailPaneCleared()
{
    store_.setSelectedNumber(-1);
    clearPane();
}

void CLogview::clearPane()
{
    paneNumber_ = -1;
    if (pane_)
        pane_->clear();
}

void CLogview::onSelectionChanged()
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty())
        return; // a trimmed selection has already cleared the pane
    // Of several rows, the one the user last clicked shows.
    const QModelIndex current = currentIndex();
    // The current index is used only while its row is selected; otherwise the first selected row
    // shows.
    const int row = current.isValid() && selectionModel()->isRowSelected(current.row(), QModelIndex()) ? current.row()
                                                                                                       : rows.first().row();
    const LogRecord* record = model_->recordAt(row);
    if (!record)
        return;
    store_.setSelectedNumber(record->number);
    // The store learns the number before this check, so it stays current even when the pane
    // already shows that record.
    if (record->number == paneNumber_)
        return;
    paneNumber_ = record->number;
    if (pane_)
        pane_->showRecord(*record);
}

void CLogview::onRowsFlushed(int lastRow)
{
    // Auto-scroll replaces the whole selection with the newest row and brings that row into view.
    if (store_.autoScroll()) {
        const QModelIndex newest = model_->index(lastRow, 0);
        selectionModel()->setCurrentIndex(newest, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(newest, QAbstractItemView::EnsureVisible);
    }
    fitContentsColumn();
}

void CLogview::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    // The item view would move a removed selection to the next row and so show another record;
    // a trimmed selection simply goes, and the pane has already been cleared.
    const int current = currentIndex().row();
    // Clearing before the base class removes the rows stops the view from selecting a neighbour,
    // which would call onSelectionChanged and show another record.
    if (current >= start && current <= end)
        selectionModel()->clear();
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void CLogview::contextMenuEvent(QContextMenuEvent* event)
{
    // A menu opened from the keyboard appears at a fixed offset inside the view; one opened by
    // mouse appears at the pointer.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard
        ? mapToGlobal(QPoint(kKeyboardMenuOffset, kKeyboardMenuOffset))
        : event->globalPos();
    QMenu& menu = contextMenu();
    // The second action builds rules from the selection, so it needs at least one selected row.
    menu.actions().at(1)->setEnabled(selectionModel()->hasSelection());
    menu.popup(at);
    event->accept();
}

bool CLogview::dropAllowed() const
{
    // With no predicate set, drops are always allowed.
    return !dropAllowed_ || dropAllowed_();
}

void CLogview::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepting on enter and on every move keeps the drop cursor in step with dropAllowed, which
    // can change during a drag.
    if (dropAllowed() && !firstDroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CLogview::dragMoveEvent(QDragMoveEvent* event)
{
    if (dropAllowed() && !firstDroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CLogview::dropEvent(QDropEvent* event)
{
    const QString path = firstDroppedFile(event->mimeData());
    if (!dropAllowed() || path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The question waits until the drag has finished; a modal box inside the drop would hold the
    // drag source.
    QMetaObject::invokeMethod(this, [this, path] { askToReadDroppedFile(path); }, Qt::QueuedConnection);
}

void CLogview::askToReadDroppedFile(const QString& path)
{
    QString question = ui::catalogText(commset::msg::box::ReadAsLogQuestion);
    // The first %s in the catalog text is replaced by the path; a text without one is shown
    // unchanged.
    const qsizetype at = question.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        question.replace(at, 2, path);
    // The path is emitted only when the user answers yes.
    if (ui::showMessage(this, question, ui::MessageKind::Question))
        emit logFileDropped(path);
}

} // namespace wirelisk::log
