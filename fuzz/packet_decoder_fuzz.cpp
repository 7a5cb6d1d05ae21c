// Decodes arbitrary bytes as a captured datagram through every view of the decoder. Nothing may
// be read outside the input, every header row must lie within it, and the data part must be the
// input's tail at its stated length.
#include "capture/PacketDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace wirelisk;
using namespace wirelisk::capture;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // An exact-size copy, so that a read past the end is caught.
    const Bytes bytes(data, data + size);
    const PacketView packet {{2026, 1, 4, 1, 23, 59, 59, 999}, bytes};

    const PacketRow row = decodeRow(packet, size);
    for (std::size_t column = 0; column < kPacketColumnCount; ++column)
        (void)row.cell(column);
    if (!(decodeCells(packet) == row.cells))
        __builtin_trap();

    for (const HeaderRow& r : decodeHeader(packet)) {
        if (std::size_t {r.offset} + r.length > size)
            __builtin_trap();
    }

    const DataPartInfo info = locateDataPart(packet);
    const Bytes part = extractDataPart(packet);
    if (info.dataLength > size || part.size() != (info.kind == kDataPartNone ? 0 : info.dataLength))
        __builtin_trap();
    if (!std::equal(part.begin(), part.end(), bytes.end() - static_cast<std::ptrdiff_t>(part.size())))
        __builtin_trap();

    (void)ipHeaderLength(bytes);
    (void)fragmentOffset(bytes);
    (void)isContinuationFragment(bytes);
    if (size >= 4) {
        const auto port = static_cast<std::uint16_t>(data[0] << 8 | data[1]);
        (void)serviceName(port);
        (void)protocolText(data[2], port, static_cast<std::uint16_t>(data[3]));
        (void)icmpTypeName(data[2]);
        (void)tcpFlagNames(port, kListFlagSeparator);
    }
    return 0;
}
