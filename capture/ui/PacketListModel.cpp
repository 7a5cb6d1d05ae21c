/*
 * Presents the packet store as a flat table whose rows come from a PacketRowMap, which holds a
 * store position and colours per shown row. visibleRows_ is the count the view has been told of.
 * showNew grows the map and announces only the new tail. rebuild and clear reset the map inside a
 * model reset. data reads colours from the map and decodes cell text lazily through decodedRow's
 * one-row cache.
 */
#include "capture/ui/PacketListModel.h"

#include "ui/Colors.h"
#include "ui/UiText.h"

#include <QBrush>

#include <algorithm>
#include <limits>

namespace wirelisk::capture {
namespace {

// A view counts rows in int: beyond that the list stops growing, the store does not.
int countable(std::size_t rows)
{
    constexpr std::size_t limit = static_cast<std::size_t>(std::numeric_limits<int>::max());
    // Example: a map with three billion rows reports INT_MAX rows.
    return static_cast<int>(std::min(rows, limit));
}

} // namespace

PacketListModel::PacketListModel(const PacketStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store)
{
}

int PacketListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return visibleRows_;
}

int PacketListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kPacketColumnCount);
}

const PacketRow& PacketListModel::decodedRow(int row) const
{
    // The cache is keyed by store position, not by row. Views usually ask for all nine columns of
    // one row in a row, so each packet is decoded once per visit.
    const std::size_t position = rows_.position(static_cast<std::size_t>(row));
    if (position != cachedPosition_) {
        cached_ = decodeRow(store_.at(position), position);
        cachedPosition_ = position;
    }
    return cached_;
}

QVariant PacketListModel::data(const QModelIndex& index, int role) const
{
    // Rows past visibleRows_ may already exist in the map, but the view has not been told of them,
    // so they are answered as empty.
    if (!index.isValid() || index.row() >= visibleRows_)
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The cells are ASCII.
        return QString::fromLatin1(decodedRow(index.row()).cell(static_cast<std::size_t>(index.column())));
    // Colours come straight from the row map, without decoding the packet.
    case Qt::ForegroundRole:
        return QBrush(ui::toQColor(rows_.colors(row).text));
    case Qt::BackgroundRole:
        return QBrush(ui::toQColor(rows_.colors(row).back));
    default:
        return {};
    }
}

QVariant PacketListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0
        || section >= static_cast<int>(kPacketColumnCount))
        return {};
    const std::string_view title = kPacketColumns[static_cast<std::size_t>(section)].title;
    return QString::fromLatin1(title.data(), static_cast<qsizetype>(title.size()));
}

std::size_t PacketListModel::showNew(const FilterList& filters, FilterMode mode)
{
    // The row map grows first; the view hears of the new rows in one insertion, and rowCount()
    // follows visibleRows_ so that it changes only inside that insertion.
    const std::size_t added = rows_.showNew(store_, filters, mode);
    const int count = countable(rows_.rowCount());
    // Example: with 10 rows announced and the map now at 14, rows 10 to 13 are inserted in one
    // step. If no new packet passed the filters, count stays 10 and no signal is sent.
    if (count > visibleRows_) {
        beginInsertRows({}, visibleRows_, count - 1);
        visibleRows_ = count;
        endInsertRows();
    }
    return added;
}

void PacketListModel::rebuild(const FilterList& filters, FilterMode mode)
{
    beginResetModel();
    rows_.clear();
    rows_.showNew(store_, filters, mode);
    visibleRows_ = countable(rows_.rowCount());
    // The cached row is dropped so the next read decodes from the store again.
    cachedPosition_ = PacketRowMap::npos;
    endResetModel();
}

void PacketListModel::clear()
{
    beginResetModel();
    rows_.clear();
    visibleRows_ = 0;
    // The store is emptied by the caller, so a later packet at the same position must not be
    // served from the old decode.
    cachedPosition_ = PacketRowMap::npos;
    endResetModel();
}

int PacketListModel::rowOf(std::size_t position) const
{
    const std::size_t row = rows_.rowOf(position);
    // Positions mapped to rows the view has not yet been told of also give -1.
    return row == PacketRowMap::npos || row >= static_cast<std::size_t>(visibleRows_) ? -1 : static_cast<int>(row);
}

} // namespace wirelisk::capture
