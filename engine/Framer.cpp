/*
 * Provides the serial-line timings and the Framer's cutting. feed dispatches by mode. None passes
 * each read on whole. Idle gathers bytes in held_ up to maxLength and stamps last_ with the read's
 * time. Length appends to held_ and cuts messages off by their header. deadline and expire form
 * the idle clock the loop polls. drop and flush carry out the user's discard and flush. closed_
 * stops all output after a Close-rule error. In every mode held_ keeps only the bytes that make no
 * message yet.
 */
#include "engine/Framer.h"

#include <algorithm>

namespace wirelisk::engine {

namespace {

// Bits of one character in tenths, so one and a half stop bits stay exact.
std::uint64_t characterTenthBits(int dataBits, bool parity, int stopBitsIndex)
{
    // Stop-bit index 1 gives 15 tenths and 2 gives 20; any other index counts as one stop bit.
    // Thus 8N1 is 10 × (1 + 8) + 10 = 100 tenths.
    const int stopTenths = stopBitsIndex == 1 ? 15 : stopBitsIndex == 2 ? 20 : 10;
    return static_cast<std::uint64_t>(10 * (1 + std::clamp(dataBits, 5, 8) + (parity ? 1 : 0)) + stopTenths);
}

} // namespace

// For 8N1 at 9600 baud the result is (100 × 1000000 + 95999) / 96000, which is 1042 us.
std::chrono::microseconds characterTime(std::uint32_t baud, int dataBits, bool parity, int stopBitsIndex)
{
    const std::uint64_t rate = std::max<std::uint32_t>(baud, 1);
    const std::uint64_t tenthBits = characterTenthBits(dataBits, parity, stopBitsIndex);
    // tenths of bits * 1e6 us / (10 * baud), rounded up
    return std::chrono::microseconds((tenthBits * 1000000 + 10 * rate - 1) / (10 * rate));
}

std::chrono::microseconds modbusSilentInterval(std::uint32_t baud, int dataBits, bool parity, int stopBitsIndex)
{
    if (baud > 19200)
        return std::chrono::microseconds(1750);
    const std::uint64_t rate = std::max<std::uint32_t>(baud, 1);
    const std::uint64_t tenthBits = characterTenthBits(dataBits, parity, stopBitsIndex);
    // 3.5 characters = 35 tenths of characters
    return std::chrono::microseconds((35 * tenthBits * 1000000 + 100 * rate - 1) / (100 * rate));
}

void Framer::feed(ByteSpan bytes, Clock::time_point now, std::vector<Output>& out)
{
    if (closed_ || bytes.empty())
        return;
    switch (rule_.mode) {
    case FramingRule::Mode::None:
        out.push_back({Output::Kind::Message, Bytes(bytes.begin(), bytes.end()), 0, 0});
        return;
    case FramingRule::Mode::Idle: {
        // The gap of what is held ran out before these bytes were read: they start a new message.
        expire(now, out);
        // A maxLength of 0 would make the loop below take nothing, so the limit is at least 1.
        const std::size_t limit = std::max<std::size_t>(rule_.maxLength, 1);
        std::size_t at = 0;
        while (at < bytes.size()) {
            // Takes only what fills held_ to the limit. With limit 4, 3 bytes held and a read of
            // 6, the pieces are 1 byte (making a message of 4), then 4 bytes (another message),
            // and 1 byte stays held.
            const std::size_t take = std::min(bytes.size() - at, limit - held_.size());
            held_.insert(held_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                bytes.begin() + static_cast<std::ptrdiff_t>(at + take));
            at += take;
            if (held_.size() == limit) {
                out.push_back({Output::Kind::Message, std::move(held_), 0, 0});
                // A moved-from vector is valid but unspecified, so it is cleared before reuse.
                held_.clear();
            }
        }
        // The gap counts from the newest read, so a line that keeps sending postpones the cut.
        last_ = now;
        return;
    }
    case FramingRule::Mode::Length:
        held_.insert(held_.end(), bytes.begin(), bytes.end());
        cutByLength(out);
        return;
    }
}

std::optional<Framer::Clock::time_point> Framer::deadline() const
{
    // Only Idle mode with bytes held and no closing has anything to wait for.
    if (rule_.mode != FramingRule::Mode::Idle || held_.empty() || closed_)
        return std::nullopt;
    return last_ + rule_.idleGap;
}

void Framer::expire(Clock::time_point now, std::vector<Output>& out)
{
    const auto due = deadline();
    if (!due || now < *due)
        return;
    out.push_back({Output::Kind::Message, std::move(held_), 0, 0});
    held_.clear();
}

void Framer::drop()
{
    held_.clear();
    // Clearing resyncing_ lets the next bad header be reported again.
    resyncing_ = false;
}

void Framer::flush(std::vector<Output>& out)
{
    if (held_.empty() || closed_)
        return;
    out.push_back({Output::Kind::Message, std::move(held_), 0, 0});
    drop();
}

void Framer::cutByLength(std::vector<Output>& out)
{
    const std::size_t size = rule_.lengthSize == 1 || rule_.lengthSize == 4 ? static_cast<std::size_t>(rule_.lengthSize) : 2;
    const std::size_t header = rule_.lengthOffset + size;
    std::size_t start = 0;
    // The loop runs while a whole header lies after start; start never passes the size, so the
    // subtraction cannot wrap.
    while (!closed_ && held_.size() - start >= header) {
        const std::uint8_t* field = held_.data() + start + rule_.lengthOffset;
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            // With the bytes 01 02, big-endian order gives 258 and little-endian order gives 513.
            const std::uint8_t b = field[rule_.bigEndian ? i : size - 1 - i];
            value = (value << 8) | b;
        }
        // With offset 0, size 2, a value of 5 that excludes the header, and an adjust of 0, the
        // message is 7 bytes.
        const std::int64_t length = static_cast<std::int64_t>(value) + rule_.lengthAdjust
            + (rule_.lengthIncludesHeader ? 0 : static_cast<std::int64_t>(header));
        if (length < static_cast<std::int64_t>(header) || length > static_cast<std::int64_t>(rule_.maxLength)) {
            // While skipping byte by byte, only the first bad header of the run is reported.
            if (!resyncing_)
                out.push_back({Output::Kind::LengthError, {}, length, start});
            if (rule_.onError == FramingRule::OnError::Close) {
                closed_ = true;
                held_.clear();
                return;
            }
            resyncing_ = true;
            ++start;
            continue;
        }
        const auto whole = static_cast<std::size_t>(length);
        // The header is valid but the body is incomplete, so the framer waits for more bytes.
        if (held_.size() - start < whole)
            break;
        const auto first = held_.begin() + static_cast<std::ptrdiff_t>(start);
        out.push_back({Output::Kind::Message, Bytes(first, first + static_cast<std::ptrdiff_t>(whole)), 0, 0});
        start += whole;
        resyncing_ = false;
    }
    // The consumed bytes are erased once, after the loop, so the offsets reported during the loop
    // refer to held_ as it was.
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(start));
}

} // namespace wirelisk::engine
