#pragma once
// CLogview: the main window's communication log list. One row per record the log store lists,
// with the columns "No.", "ID", "Time" and "Contents" in the colours of the record's port and
// kind. Selecting a row shows its record in the log data pane (the first of several selected).
// The view also offers the context menu "ﾌﾟﾛﾊﾟﾃｨ..." and "選択範囲から応答ルールを作成...", and
// reading a log file dropped on it.
//
// The view registers itself as the store's observer and unregisters when destroyed. It does not
// own the store, the set (the frame's current one, replaced in place when settings are applied;
// colours and flags are read from it at paint time) or the data pane. User-interface thread only.
#include "commset/CommSet.h"
#include "log/LogStore.h"
#include "log/LogStoreObserver.h"

#include <QTableView>
#include <functional>
#include <vector>

class QMenu;

namespace wirelisk::log {

class LogDataPane;
class LogListModel;

class CLogview : public QTableView, public LogStoreObserver {
    Q_OBJECT
public:
    static constexpr int kColumnWidths[4] = {40, 50, 100, 600};
    // Where the context menu opens when asked for from the keyboard, from the top-left corner.
    static constexpr int kKeyboardMenuOffset = 5;

    CLogview(LogStore& store, const commset::CommSet& set, QWidget* parent = nullptr);
    ~CLogview() override;

    // The LOGFONT preference: index 0..3 for 12, 14, 16, 18 pixels (anything else 12).
    void setLogFontSize(int logFontSizeIndex);
    // Follow new rows: select the newest one and scroll it into view. This is the store's switch,
    // not the drag-scrolling of the item view, which these two hide.
    void setAutoScroll(bool on);
    bool autoScroll() const;
    // Asked before a file drop is taken (the frame allows it while no port runs). Unset: allowed.
    void setDropAllowed(std::function<bool()> allowed);
    void setLogDataPane(LogDataPane* pane);
    // After a rebuild or a change of the display settings: every row is drawn again.
    void refreshAll();
    // The "Contents" column is at least its default width, as wide as the longest text of the
    // rows shown so far (measured on the rows in view, so a flood of records costs a screenful),
    // and reaches the right edge of the view. Called after rows come, scrolling and resizing.
    void fitContentsColumn();

    LogListModel& listModel() { return *model_; }
    // The context menu (built once): "ﾌﾟﾛﾊﾟﾃｨ..." and "選択範囲から応答ルールを作成..." (enabled
    // while rows are selected).
    QMenu& contextMenu();
    // The records of the selected rows, in the log's order.
    std::vector<LogRecord> selectedRecords() const;

    // LogStoreObserver
    void rowAppended(int row, std::int32_t number) override;
    void firstRowRemoved() override;
    void allRowsRemoved() override;
    void detailPaneCleared() override;

signals:
    void propertiesRequested();
    void rulesFromSelectionRequested();
    void logFileDropped(const QString& path);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void onSelectionChanged();
    void onRowsFlushed(int lastRow);
    bool dropAllowed() const;
    void askToReadDroppedFile(const QString& path);
    void clearPane();

    LogStore& store_;
    LogListModel* model_ = nullptr;
    LogDataPane* pane_ = nullptr;
    QMenu* menu_ = nullptr;
    std::function<bool()> dropAllowed_;
    // The record the pane shows, so that a selection event for it does not reload the pane.
    std::int32_t paneNumber_ = -1;
    // The widest "Contents" text met since the log was last emptied, with the cell's margins.
    int contentsWidth_ = kColumnWidths[3];
    bool fitting_ = false;
};

} // namespace wirelisk::log
