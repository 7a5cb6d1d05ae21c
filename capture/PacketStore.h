#pragma once
// PacketStore: captured packets in arrival (or file) order, held compactly. The bytes and times
// live in large chunks, one record after another; an index of one 64-bit word per packet finds
// them. So a packet costs its bytes plus kOverheadPerPacket, whatever its size, and appending
// never moves the bytes already stored. Positions count from 0; the packet list shows them + 1.
// No upper bound: a failing allocation throws std::bad_alloc as any container would.
// One thread at a time (the window's, or the runner's).
#include "capture/CapturedPacket.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace wirelisk::capture {

class PacketStore {
public:
    // Bytes of a full-grown chunk; a datagram never spans two (a chunk holds at least one whole
    // record).
    static constexpr std::size_t kChunkSize = std::size_t(4) << 20;
    static constexpr std::size_t kFirstChunkSize = std::size_t(64) << 10;
    // Per packet beyond its bytes: the record header in the chunk (time and length, 20 bytes,
    // rounded up to 4) and the index word (8 bytes).
    static constexpr std::size_t kRecordHeader = 20;
    static constexpr std::size_t kOverheadPerPacket = kRecordHeader + 8;

    PacketStore() = default;
    PacketStore(PacketStore&&) noexcept = default;
    PacketStore& operator=(PacketStore&&) noexcept = default;
    PacketStore(const PacketStore&) = delete;
    PacketStore& operator=(const PacketStore&) = delete;

    // Appends a copy; a datagram longer than kMaxDatagramSize is cut there.
    void append(const CaptureTime& time, ByteSpan data);
    void append(const PacketView& packet) { append(packet.captureTime, packet.data); }
    // Appends every packet of `other`, in order.
    void appendAll(const PacketStore& other);

    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }
    // The packet at `position` (< size()); valid until the store is cleared or destroyed.
    PacketView at(std::size_t position) const;
    CapturedPacket copyAt(std::size_t position) const;

    void clear();
    // Bytes the store has allocated: chunks and index.
    std::size_t allocatedBytes() const;
    // Bytes of datagrams held.
    std::size_t dataBytes() const { return dataBytes_; }

private:
    std::vector<std::unique_ptr<std::uint8_t[]>> chunks_;
    std::vector<std::size_t> chunkSizes_;
    std::size_t used_ = 0; // bytes used in the last chunk
    // chunk number << 32 | offset in the chunk
    std::vector<std::uint64_t> index_;
    std::size_t dataBytes_ = 0;
};

} // namespace wirelisk::capture
