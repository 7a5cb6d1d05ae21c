#pragma once
// HexBuffer: the bytes of one hex editor, kept in fixed-size chunks (64 KiB each) with an index
// of where each chunk starts. An insertion or deletion moves bytes only inside the chunks it
// touches and renumbers the chunk starts, so a keystroke costs the same few microseconds at the
// front of a 256 MiB buffer as at its end, wherever the previous edit was. (A gap buffer moves
// every byte between the last edit and the next one: about 10 ms for a jump across 64 MiB on a
// busy 2-core machine, 30 ms across 256 MiB.) No whole-buffer reallocation ever happens. A full
// chunk that overflows is split in two halves, bytes appended after a full chunk start a new
// one, and neighbours that fit in one chunk after a deletion are merged: typing keeps chunks at
// least half full (at worst the blocks take twice the data, as measured typing 1 MiB into the
// middle), data loaded or appended in order fills them.
//
// The buffer owns its chunks; copies are deep. Positions are byte indexes 0..size(); ranges that
// reach past the end are cut at the end, and a position past the end means the end, so no call
// reads or writes outside the data. Not thread-safe, not even for concurrent reads (at() keeps a
// lookup hint): it belongs to the editor that holds it (the user-interface thread).
#include "platform/Bytes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace wirelisk::hexedit {

class HexBuffer {
public:
    static constexpr std::size_t kChunkSize = std::size_t {64} << 10;

    HexBuffer() = default;
    explicit HexBuffer(ByteSpan bytes) { assign(bytes); }
    HexBuffer(const HexBuffer& other);
    HexBuffer& operator=(const HexBuffer& other);
    // A moved-from buffer is empty.
    HexBuffer(HexBuffer&& other) noexcept;
    HexBuffer& operator=(HexBuffer&& other) noexcept;
    ~HexBuffer() = default;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    // The byte at index i; i must be below size().
    std::uint8_t at(std::size_t i) const
    {
        const std::size_t c = chunkOf(i);
        return chunks_[c].bytes[i - starts_[c]];
    }

    // Calls f(ByteSpan) for the stored pieces of [pos, pos + n), in order. The spans are valid
    // until the next change of the buffer.
    template <typename F>
    void forEachSpan(std::size_t pos, std::size_t n, F&& f) const
    {
        pos = std::min(pos, size_);
        n = std::min(n, size_ - pos);
        if (n == 0)
            return;
        std::size_t c = chunkOf(pos);
        std::size_t offset = pos - starts_[c];
        for (; n != 0; ++c, offset = 0) {
            const std::size_t take = std::min(n, chunks_[c].size - offset);
            f(ByteSpan(chunks_[c].bytes.get() + offset, take));
            n -= take;
        }
    }

    // Copies up to n bytes from pos into out and returns how many were copied.
    std::size_t copyOut(std::size_t pos, std::size_t n, std::uint8_t* out) const;
    Bytes bytes(std::size_t pos, std::size_t n) const;
    Bytes all() const { return bytes(0, size_); }

    void insert(std::size_t pos, ByteSpan bytes) { insertRaw(pos, bytes.data(), bytes.size()); }
    void insertZeros(std::size_t pos, std::size_t n) { insertRaw(pos, nullptr, n); }
    void erase(std::size_t pos, std::size_t n);
    // Writes over existing bytes only; the part of `bytes` beyond the end is dropped.
    void overwrite(std::size_t pos, ByteSpan bytes);
    void fill(std::size_t pos, std::size_t n, std::uint8_t value);

    // Replaces every byte, reusing the chunks already allocated. `bytes` must not point into
    // this buffer.
    void assign(ByteSpan bytes);
    // Empties the buffer and frees its chunks.
    void clear();

    // For measurements and tests.
    std::size_t chunkCount() const { return chunks_.size(); }
    std::size_t capacity() const { return chunks_.size() * kChunkSize; }
    std::size_t chunkSize(std::size_t index) const { return chunks_[index].size; }

private:
    struct Chunk {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t size = 0;
    };

    static Chunk newChunk();
    // The chunk holding byte pos (pos < size()).
    std::size_t chunkOf(std::size_t pos) const;
    // `source` null inserts zeros.
    void insertRaw(std::size_t pos, const std::uint8_t* source, std::size_t n);
    void insertIntoChunk(std::size_t c, std::size_t offset, const std::uint8_t* source, std::size_t n);
    void splitChunk(std::size_t c, std::size_t at);
    void mergeAround(std::size_t c);
    void renumberFrom(std::size_t c);
    template <typename F>
    void forEachWritableSpan(std::size_t pos, std::size_t n, F&& f);

    std::vector<Chunk> chunks_;
    std::vector<std::size_t> starts_; // starts_[i]: index of the first byte of chunks_[i]
    std::size_t size_ = 0;
    mutable std::size_t hint_ = 0; // the chunk found last; typing and painting stay near it
};

} // namespace wirelisk::hexedit
