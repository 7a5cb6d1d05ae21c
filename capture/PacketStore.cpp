#include "capture/PacketStore.h"

#include <algorithm>
#include <cstring>

namespace wirelisk::capture {

namespace {

constexpr std::size_t align4(std::size_t n)
{
    return (n + 3) & ~std::size_t(3);
}

void put16(std::uint8_t* at, std::uint16_t value)
{
    std::memcpy(at, &value, 2);
}

std::uint16_t get16(const std::uint8_t* at)
{
    std::uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

} // namespace

void PacketStore::append(const CaptureTime& time, ByteSpan data)
{
    if (data.size() > kMaxDatagramSize)
        data = data.first(kMaxDatagramSize);
    const std::size_t record = align4(kRecordHeader + data.size());
    if (chunks_.empty() || used_ + record > chunkSizes_.back()) {
        // Chunks start small and double up to kChunkSize, so a batch of a few packets stays
        // cheap; their bytes are not cleared, every record is written before it is read.
        const std::size_t grown = chunkSizes_.empty() ? kFirstChunkSize : std::min(kChunkSize, chunkSizes_.back() * 2);
        const std::size_t size = std::max(grown, record);
        chunks_.push_back(std::unique_ptr<std::uint8_t[]>(new std::uint8_t[size]));
        chunkSizes_.push_back(size);
        used_ = 0;
    }
    std::uint8_t* at = chunks_.back().get() + used_;
    const std::uint16_t fields[8] = {time.year, time.month, time.dayOfWeek, time.day, time.hour, time.minute, time.second,
        time.milliseconds};
    for (int i = 0; i < 8; ++i)
        put16(at + 2 * i, fields[i]);
    const auto length = static_cast<std::uint32_t>(data.size());
    std::memcpy(at + 16, &length, 4);
    if (!data.empty())
        std::memcpy(at + kRecordHeader, data.data(), data.size());
    index_.push_back((static_cast<std::uint64_t>(chunks_.size() - 1) << 32) | used_);
    used_ += record;
    dataBytes_ += data.size();
}

void PacketStore::appendAll(const PacketStore& other)
{
    // Grown by doubling, never to the exact size: a capture appends a batch every few
    // milliseconds, and an exact reserve would copy the whole index each time.
    const std::size_t wanted = index_.size() + other.size();
    if (wanted > index_.capacity())
        index_.reserve(std::max(wanted, index_.capacity() * 2));
    for (std::size_t i = 0; i < other.size(); ++i)
        append(other.at(i));
}

PacketView PacketStore::at(std::size_t position) const
{
    const std::uint64_t where = index_[position];
    const std::uint8_t* at = chunks_[static_cast<std::size_t>(where >> 32)].get() + (where & 0xFFFFFFFFu);
    PacketView view;
    view.captureTime = {get16(at), get16(at + 2), get16(at + 4), get16(at + 6), get16(at + 8), get16(at + 10),
        get16(at + 12), get16(at + 14)};
    std::uint32_t length;
    std::memcpy(&length, at + 16, 4);
    view.data = ByteSpan(at + kRecordHeader, length);
    return view;
}

CapturedPacket PacketStore::copyAt(std::size_t position) const
{
    const PacketView view = at(position);
    return {view.captureTime, Bytes(view.data.begin(), view.data.end())};
}

void PacketStore::clear()
{
    chunks_.clear();
    chunkSizes_.clear();
    index_.clear();
    index_.shrink_to_fit();
    used_ = 0;
    dataBytes_ = 0;
}

std::size_t PacketStore::allocatedBytes() const
{
    std::size_t total = index_.capacity() * sizeof(std::uint64_t);
    for (std::size_t size : chunkSizes_)
        total += size;
    return total;
}

} // namespace wirelisk::capture
