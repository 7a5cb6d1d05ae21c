// Feeds arbitrary bytes to the packet log reader (in memory), then writes what it took back out:
// the image must read to the same packets, and every packet must decode and dump.
#include "capture/PacketDecoder.h"
#include "capture/PacketFile.h"
#include "capture/PacketReport.h"
#include "capture/PacketStore.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace wirelisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    capture::PacketStore store;
    const auto result = capture::readPacketLogImage(ByteSpan(data, size), store);
    if (!result.ok() && !store.empty())
        __builtin_trap();
    std::string text;
    for (std::size_t i = 0; i < store.size() && i < 64; ++i) {
        const auto packet = store.at(i);
        if (packet.data.size() < capture::kMinIpv4Header)
            __builtin_trap();
        const auto cells = capture::decodeCells(packet);
        capture::appendReportBlock(text, i + 1, cells, packet.data);
        capture::appendCsvLine(text, i + 1, cells);
        text.clear();
    }
    const Bytes image = capture::packetLogImage(store);
    capture::PacketStore again;
    if (!capture::readPacketLogImage(image, again).ok() || again.size() != store.size())
        __builtin_trap();
    for (std::size_t i = 0; i < store.size(); ++i) {
        if (!(again.copyAt(i) == store.copyAt(i)))
            __builtin_trap();
    }
    return 0;
}
