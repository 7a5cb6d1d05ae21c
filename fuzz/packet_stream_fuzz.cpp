// Feeds arbitrary bytes to the reader of the capture helper's packet stream, once whole and once
// in pieces whose sizes come from the input: both must give the same packets and the same
// verdict, and no packet may exceed what the stream's header allows.
#include "capture/PacketStream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace wirelisk;

namespace {

struct Result {
    std::vector<Bytes> packets;
    bool ended = false;
};

Result readStream(ByteSpan input, std::size_t piece)
{
    Result result;
    capture::PacketStreamReader reader;
    for (std::size_t at = 0; at < input.size(); at += piece) {
        reader.feed(input.subspan(at, std::min(piece, input.size() - at)));
        capture::StreamPacket p;
        capture::PacketStreamReader::Next next;
        while ((next = reader.next(p)) == capture::PacketStreamReader::Next::Packet) {
            if (p.data.size() > reader.snapLength() || p.data.size() > p.originalLength || p.microseconds >= 1000000)
                __builtin_trap();
            result.packets.emplace_back(p.data.begin(), p.data.end());
        }
        if (next == capture::PacketStreamReader::Next::Error) {
            if (reader.error().empty())
                __builtin_trap();
            return result;
        }
    }
    result.ended = reader.finish();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteSpan input(data, size);
    const Result whole = readStream(input, size == 0 ? 1 : size);
    const Result pieces = readStream(input, size == 0 ? 1 : 1 + data[0] % 37);
    if (whole.ended != pieces.ended || whole.packets.size() != pieces.packets.size())
        __builtin_trap();
    for (std::size_t i = 0; i < pieces.packets.size(); ++i) {
        if (whole.packets[i] != pieces.packets[i])
            __builtin_trap();
    }
    return 0;
}
