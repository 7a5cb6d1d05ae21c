/*
 * Serves the log list's cells from the store on demand and batches the store's row notices.
 * noteAppended and noteFirstRemoved only adjust counters and arm a single-shot timer. flush turns
 * those counters into one removal at the front and one insertion at the end. recordAt maps model
 * rows onto store.shown() through the removals not yet flushed. resetRows drops whatever is
 * pending and resets the views at once.
 */
#include "log/ui/LogListModel.h"

#include "ui/Colors.h"
#include "log/LogText.h"
#include "platform/Cp932.h"
#include "ui/UiText.h"

#include <algorithm>
#include <array>

namespace wirelisk::log {
namespace {

constexpr std::array<const char*, LogListModel::kColumnCount> kHeaders {"No.", "ID", "Time", "Contents"};

} // namespace

LogListModel::LogListModel(const LogStore& store, const commset::CommSet& set, QObject* parent)
    : QAbstractTableModel(parent)
    , store_(store)
    , set_(set)
    , modelRows_(static_cast<int>(store.shown().size()))
{
    flushTimer_.setSingleShot(true);
    connect(&flushTimer_, &QTimer::timeout, this, &LogListModel::flush);
    sinceFlush_.start();
}

int LogListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : modelRows_;
}

int LogListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

const LogRecord* LogListModel::recordAt(int row) const
{
    const auto& shown = store_.shown();
    // Model rows still include the pendingRemoved_ front rows the store has already dropped. With
    // modelRows_ 10 and pendingRemoved_ 2, row 2 maps to shown()[0], while rows 0 and 1 give
    // nullptr.
    const long long index = static_cast<long long>(row) - pendingRemoved_;
    if (row < 0 || row >= modelRows_ || index < 0 || index >= static_cast<long long>(shown.size()))
        return nullptr;
    return store_.recordByNumber(shown[static_cast<std::size_t>(index)]);
}

QVariant LogListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const LogRecord* r = recordAt(index.row());
        if (!r)
            return {};
        switch (index.column()) {
        case 0:
            return ui::fromCp932(numberText(r->number));
        case 1:
            return ui::fromCp932(idText(r->port, r->subPort));
        case 2:
            return ui::fromCp932(timeText(r->time, set_.logDisplay.dateFormat));
        case 3:
            // Message records get their catalog text added through withCatalogText; the other
            // kinds' CP932 contents are only converted.
            return r->kind == Message ? ui::withCatalogText(r->messageId, contentsText(*r, set_.logDisplay))
                                      : ui::fromCp932(contentsText(*r, set_.logDisplay));
        default:
            return {};
        }
    }
    case Qt::ForegroundRole: {
        const LogRecord* r = recordAt(index.row());
        // Colours exist only for ports 0 and 1; rows of other ports, and rows already gone from
        // the store, return no value and keep the view's default colours.
        if (!r || r->port < 0 || r->port > 1)
            return {};
        return ui::toQColor(set_.logDisplay.textColor(r->port, r->kind));
    }
    case Qt::BackgroundRole: {
        const LogRecord* r = recordAt(index.row());
        if (!r || r->port < 0 || r->port > 1)
            return {};
        return ui::toQColor(set_.logDisplay.backColor[static_cast<std::size_t>(r->port)]);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kHeaders[static_cast<std::size_t>(section)]);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

Qt::ItemFlags LogListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void LogListModel::noteAppended()
{
    ++pendingAppended_;
    scheduleFlush();
}

void LogListModel::noteFirstRemoved()
{
    // A row appended since the last flush and trimmed before the next one never reaches the views.
    if (modelRows_ - pendingRemoved_ > 0)
        ++pendingRemoved_;
    else if (pendingAppended_ > 0)
        --pendingAppended_;
    scheduleFlush();
}

void LogListModel::resetRows()
{
    // Once the counters are zeroed a pending flush has nothing to pass on, so its timer is stopped
    // before the reset.
    flushTimer_.stop();
    beginResetModel();
    modelRows_ = static_cast<int>(store_.shown().size());
    pendingRemoved_ = 0;
    pendingAppended_ = 0;
    endResetModel();
}

void LogListModel::scheduleFlush()
{
    if (flushTimer_.isActive())
        return;
    // After a quiet spell the first row shows at once; under a stream of rows the views hear of
    // them at most once per interval.
    const qint64 since = sinceFlush_.elapsed();
    // Worked example with kFlushIntervalMs 30: 50 ms after the last flush the timer starts at 0,
    // but 10 ms after it the timer waits 20 ms.
    flushTimer_.start(static_cast<int>(std::clamp<qint64>(kFlushIntervalMs - since, 0, kFlushIntervalMs)));
}

void LogListModel::flush()
{
    flushTimer_.stop();
    sinceFlush_.restart();
    // Removals go first, counted from row 0 of the model as the views know it. Appends then go
    // after the shrunk model's end, which leaves modelRows_ equal to shown().size() with nothing
    // pending.
    if (pendingRemoved_ > 0) {
        beginRemoveRows({}, 0, pendingRemoved_ - 1);
        modelRows_ -= pendingRemoved_;
        pendingRemoved_ = 0;
        endRemoveRows();
    }
    if (pendingAppended_ > 0) {
        beginInsertRows({}, modelRows_, modelRows_ + pendingAppended_ - 1);
        modelRows_ += pendingAppended_;
        pendingAppended_ = 0;
        endInsertRows();
        emit rowsFlushed(modelRows_ - 1);
    }
}

void LogListModel::refreshAll()
{
    // With no rows there is no valid index range, so only the header is told to refresh.
    if (modelRows_ > 0)
        emit dataChanged(index(0, 0), index(modelRows_ - 1, kColumnCount - 1));
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

} // namespace wirelisk::log
