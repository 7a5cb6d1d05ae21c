// Feeds arbitrary bytes to the colour filter file reader, then matches a fixed datagram against
// every entry read: whatever reads must write back to an image that reads to the same list.
#include "capture/PacketFilter.h"

#include <cstddef>
#include <cstdint>

using namespace wirelisk;

namespace {

// A UDP datagram from 192.168.1.10:53 to 10.0.0.2:3000 with eight bytes of payload.
const std::uint8_t kDatagram[] = {
    0x45, 0x00, 0x00, 0x24, 0x12, 0x34, 0x00, 0x00, 0x40, 0x11, 0x00, 0x00,
    192, 168, 1, 10, 10, 0, 0, 2,
    0x00, 0x35, 0x0B, 0xB8, 0x00, 0x10, 0x00, 0x00,
    1, 2, 3, 4, 5, 6, 7, 8,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    capture::FilterList list;
    if (capture::parseFilterFileImage(ByteSpan(data, size), list) != capture::FilterFileStatus::Ok)
        return 0;

    const ByteSpan datagram(kDatagram, sizeof kDatagram);
    for (int mode = 0; mode < 4; ++mode) {
        (void)capture::isShown(list, static_cast<capture::FilterMode>(mode), datagram);
        (void)capture::rowColors(list, static_cast<capture::FilterMode>(mode), datagram);
    }
    // Every cut of the datagram as well: matching must stay inside the bytes it is given.
    for (std::size_t cut = 0; cut <= sizeof kDatagram; ++cut)
        (void)capture::isShown(list, capture::FilterMode::ShowChecked, datagram.first(cut));

    capture::FilterList again;
    if (capture::parseFilterFileImage(capture::buildFilterFileImage(list), again) != capture::FilterFileStatus::Ok
        || !(again == list))
        __builtin_trap();
    return 0;
}
