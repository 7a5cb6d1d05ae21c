#pragma once
// PacketRowMap: which packets of the store the packet list shows, in list order, with the colours
// of each row. Packets are offered once, in store order, from nextToShow() on; the filter decides
// whether one gets a row. Rows keep their store positions, so "No." (position + 1) has gaps where
// packets are hidden. Eight bytes of position and eight of colours per row: a million rows cost
// 16 MB and no decoding until a row is drawn. One thread (the capture window's).
#include "capture/PacketFilter.h"
#include "capture/PacketStore.h"

#include <cstddef>
#include <vector>

namespace wirelisk::capture {

class PacketRowMap {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // Offers every packet from nextToShow() to the end of the store; returns the rows appended.
    std::size_t showNew(const PacketStore& store, const FilterList& filters, FilterMode mode);
    // No rows, and the next packet offered is the store's first.
    void clear();

    std::size_t rowCount() const { return positions_.size(); }
    std::size_t position(std::size_t row) const { return positions_[row]; }
    const RowColors& colors(std::size_t row) const { return colors_[row]; }
    std::size_t nextToShow() const { return nextToShow_; }
    // The row showing store position `position`, npos when it has none.
    std::size_t rowOf(std::size_t position) const;

private:
    std::vector<std::size_t> positions_; // ascending
    std::vector<RowColors> colors_;
    std::size_t nextToShow_ = 0;
};

} // namespace wirelisk::capture
