// Feeds arbitrary bytes to the marker record reader, both as a bare list (as a communication set
// holds it) and as a .mrk image. Whatever loads must serialise to records that load back to the
// same markers, and the list operations must stay defined for any start and length a file holds.
#include "bintools/MarkerFile.h"
#include "bintools/Markers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace wirelisk;
using namespace wirelisk::bintools;

void checkReloads(const MarkerList& list)
{
    const Bytes records = list.serialize();
    MarkerList again;
    if (!again.load(records) || again.markers() != list.markers() || again.serialize() != records)
        std::abort();
}

void exerciseOperations(MarkerList list)
{
    for (const Marker& marker : list.markers()) {
        if (list.countOverlapping(marker.start, marker.length) < 0)
            std::abort();
        const Marker* found = list.markerAt(marker.start);
        if (found != nullptr && !found->covers(marker.start))
            std::abort();
        (void)list.markerAt(std::int64_t {marker.start} + marker.length);
    }
    if (!list.empty()) {
        const Marker first = list.markers().front();
        const std::size_t before = list.size();
        const int removed = list.removeOverlapping(first.start, first.length);
        if (removed < 0 || static_cast<std::size_t>(removed) + list.size() != before)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteSpan input(data, size);

    MarkerList list;
    (void)list.load(input);
    checkReloads(list);
    exerciseOperations(list);

    MarkerList fromFile;
    if (parseMarkerFile(input, fromFile)) {
        MarkerList again;
        if (!parseMarkerFile(markerFileImage(fromFile), again) || again.markers() != fromFile.markers())
            std::abort();
    } else if (!fromFile.empty()) {
        std::abort();
    }
    return 0;
}
