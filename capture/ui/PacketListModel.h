#pragma once
// PacketListModel: the packet list as a virtual table over the window's packet store. It keeps
// only the row map (store position and colours per row); the nine cells are decoded when a row
// is drawn, so a million rows cost no widgets and no text. New packets come in at the display
// tick, all of them in one insertion. User-interface thread only.
#include "capture/PacketDecoder.h"
#include "capture/PacketRowMap.h"

#include <QAbstractTableModel>

namespace wirelisk::capture {

class PacketListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // `store` belongs to the caller and outlives the model.
    explicit PacketListModel(const PacketStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Rows for the packets that arrived since the last call; the number of rows added.
    std::size_t showNew(const FilterList& filters, FilterMode mode);
    // Every row again from the store's first packet (the filters or the text changed).
    void rebuild(const FilterList& filters, FilterMode mode);
    // No rows; call when the store has been emptied.
    void clear();

    std::size_t position(int row) const { return rows_.position(static_cast<std::size_t>(row)); }
    // The row of a store position, -1 when it has none.
    int rowOf(std::size_t position) const;
    const PacketRowMap& rows() const { return rows_; }
    // The row's nine cells, in column order.
    const PacketRow& decodedRow(int row) const;

private:
    const PacketStore& store_;
    PacketRowMap rows_;
    int visibleRows_ = 0; // the rows the view has been told of
    // Views ask for the cells one column at a time: the last row decoded is kept.
    mutable PacketRow cached_;
    mutable std::size_t cachedPosition_ = PacketRowMap::npos;
};

} // namespace wirelisk::capture
