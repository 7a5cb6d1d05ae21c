/*
 * Checks the range, then passes the request to one of four writers, with packet numbers counted
 * from 1. The shown predicate runs the filter on each packet. The CSV digest always gets it; the
 * other writers get it only when onlyShown is set and otherwise get an empty predicate that takes
 * every packet.
 */
#include "capture/PacketSave.h"

#include "capture/PacketFile.h"
#include "capture/PacketReport.h"

namespace wirelisk::capture {

bool isValidSaveRange(std::int64_t first, std::int64_t last, std::size_t count)
{
    // Both bounds are tested positive before the cast, so a negative last cannot wrap into a huge
    // value. For example, first 2, last 5 and count 4 fail.
    return first > 0 && last > 0 && first <= last && static_cast<std::uint64_t>(last) <= count;
}

bool writeSaveRequest(const std::string& path, const PacketStore& store, const SaveRequest& request,
    const FilterList& filters, FilterMode mode)
{
    if (!isValidSaveRange(request.first, request.last, store.size()))
        return false;
    // Captures filters and store by reference, so it is used only within this call.
    const ShownPredicate shown = [&](std::size_t position) { return isShown(filters, mode, store.at(position)); };
    const ShownPredicate onlyShown = request.onlyShown ? shown : ShownPredicate {};
    const auto first = static_cast<std::size_t>(request.first);
    const auto last = static_cast<std::size_t>(request.last);
    switch (request.format) {
    case SaveFormat::PacketLog:
        return writePacketFile(path, store, first, last, onlyShown);
    case SaveFormat::Text:
        return writeTextReport(path, store, first, last, onlyShown);
    case SaveFormat::Csv:
        return writeCsvDigest(path, store, first, last, shown);
    case SaveFormat::Pcap:
        return writePcapFile(path, store, first, last, onlyShown);
    }
    // Reached only for a format value outside the four enumerators.
    return false;
}

} // namespace wirelisk::capture
