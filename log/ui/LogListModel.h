#pragma once
// LogListModel: the log list's rows as a Qt table model over the log store. It holds no texts:
// row i stands for the record whose number is the store's shown()[i], and data() builds the four
// column texts and the colours from that record and the current set whenever a view asks.
//
// The store tells the model of every appended and trimmed row. At full speed that is tens of
// thousands of calls a second, so the model only counts them and tells its views in one batch
// (front rows removed, then rows appended) on the next flush: a zero-length timer or, while rows
// keep coming, at most every kFlushIntervalMs. Until then the model's rows lag behind the store and
// data() maps a row through the pending front removals. Clearing the store resets the model at once.
//
// Ownership: the store and the set belong to the frame and must outlive the model; the set is the
// frame's current one, replaced in place when settings are applied. User-interface thread only.
#include "commset/CommSet.h"
#include "log/LogStore.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QFont>
#include <QTimer>

namespace wirelisk::log {

class LogListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumnCount = 4;
    static constexpr int kFlushIntervalMs = 30;

    LogListModel(const LogStore& store, const commset::CommSet& set, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The record a row stands for, or nullptr when it has gone from the store (trimmed, not yet
    // flushed) or the row is out of range.
    const LogRecord* recordAt(int row) const;

    // What the store said, to be passed on at the next flush.
    void noteAppended();
    void noteFirstRemoved();
    // Every row is gone: the model resets now and forgets what was pending.
    void resetRows();
    // Passes the pending removals and appends to the views now.
    void flush();

    // Tells the views that every cell may read differently (colours, date format, flags).
    void refreshAll();

signals:
    // After a flush that appended rows, with the model's new last row.
    void rowsFlushed(int lastRow);

private:
    void scheduleFlush();

    const LogStore& store_;
    const commset::CommSet& set_;
    // Rows the views know of; shown().size() == modelRows_ - pendingRemoved_ + pendingAppended_.
    int modelRows_ = 0;
    int pendingRemoved_ = 0;
    int pendingAppended_ = 0;
    QTimer flushTimer_;
    QElapsedTimer sinceFlush_;
};

} // namespace wirelisk::log
