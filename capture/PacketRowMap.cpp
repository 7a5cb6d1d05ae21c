/*
 * Keeps positions_ and colors_ in step, one entry per shown row, and only showNew appends to them.
 * showNew resumes at nextToShow_, so each packet is offered to the filter once. Positions are
 * appended in increasing store order, so positions_ stays ascending and rowOf can binary-search
 * it.
 */
#include "capture/PacketRowMap.h"

#include <algorithm>

namespace wirelisk::capture {

std::size_t PacketRowMap::showNew(const PacketStore& store, const FilterList& filters, FilterMode mode)
{
    const std::size_t before = positions_.size();
    // nextToShow_ also moves past refused packets, so only clear makes them offered again.
    for (; nextToShow_ < store.size(); ++nextToShow_) {
        const PacketView packet = store.at(nextToShow_);
        if (!isShown(filters, mode, packet))
            continue;
        positions_.push_back(nextToShow_);
        colors_.push_back(rowColors(filters, mode, packet));
    }
    return positions_.size() - before;
}

void PacketRowMap::clear()
{
    positions_.clear();
    colors_.clear();
    nextToShow_ = 0;
}

std::size_t PacketRowMap::rowOf(std::size_t position) const
{
    // A position without a row finds the next larger one, so the equality check turns it into
    // npos.
    const auto it = std::lower_bound(positions_.begin(), positions_.end(), position);
    return it != positions_.end() && *it == position ? static_cast<std::size_t>(it - positions_.begin()) : npos;
}

} // namespace wirelisk::capture
