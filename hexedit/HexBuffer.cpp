/*
 * Stores the bytes in a vector of fixed-capacity chunks plus a parallel starts_ vector, so each
 * starts_ entry equals the sum of the sizes of the chunks before it. Every lookup goes through
 * chunkOf, which tries the last chunk found and its successor before a binary search over starts_.
 * Each edit moves bytes only inside the chunks it touches, then repairs starts_ with renumberFrom
 * from the first chunk that changed. insertRaw picks one of four layouts by size and position,
 * erase compacts, drops emptied chunks and merges neighbours, and assign refills the chunks in
 * order.
 */
#include "hexedit/HexBuffer.h"

#include <cstring>
#include <iterator>
#include <utility>

namespace wirelisk::hexedit {

namespace {

// Copies count bytes of the source from offset, or writes zeros when there is no source.
void copyIn(std::uint8_t* to, const std::uint8_t* source, std::size_t offset, std::size_t count)
{
    if (source != nullptr)
        std::memcpy(to, source + offset, count);
    else
        std::memset(to, 0, count);
}

} // namespace

// A chunk's bytes are left uninitialised: only the part in use is ever read.
HexBuffer::Chunk HexBuffer::newChunk()
{
    return {std::make_unique_for_overwrite<std::uint8_t[]>(kChunkSize), 0};
}

// Only the used part of each chunk is copied. starts_ is taken over as is, because the copied
// sizes are the same, and hint_ keeps its default of 0.
HexBuffer::HexBuffer(const HexBuffer& other) : starts_(other.starts_), size_(other.size_)
{
    chunks_.reserve(other.chunks_.size());
    for (const Chunk& chunk : other.chunks_) {
        Chunk copy = newChunk();
        std::memcpy(copy.bytes.get(), chunk.bytes.get(), chunk.size);
        copy.size = chunk.size;
        chunks_.push_back(std::move(copy));
    }
}

HexBuffer& HexBuffer::operator=(const HexBuffer& other)
{
    if (this != &other) {
        // Building the whole copy before the noexcept move means a failing allocation leaves this
        // buffer as it was.
        HexBuffer copy(other);
        *this = std::move(copy);
    }
    return *this;
}

HexBuffer::HexBuffer(HexBuffer&& other) noexcept
    : chunks_(std::move(other.chunks_))
    , starts_(std::move(other.starts_))
    , size_(std::exchange(other.size_, 0))
{
    // The standard leaves a moved-from vector valid but unspecified, so the vectors are cleared
    // explicitly to keep the promise that a moved-from buffer is empty.
    other.chunks_.clear();
    other.starts_.clear();
    other.hint_ = 0;
}

HexBuffer& HexBuffer::operator=(HexBuffer&& other) noexcept
{
    if (this != &other) {
        chunks_ = std::move(other.chunks_);
        starts_ = std::move(other.starts_);
        size_ = std::exchange(other.size_, 0);
        hint_ = 0;
        other.chunks_.clear();
        other.starts_.clear();
        other.hint_ = 0;
    }
    return *this;
}

std::size_t HexBuffer::chunkOf(std::size_t pos) const
{
    // The bounds test makes a stale hint, for example one past the end after chunks were removed,
    // simply fail instead of reading outside the vectors.
    const auto holds = [&](std::size_t c) { return c < chunks_.size() && pos >= starts_[c] && pos - starts_[c] < chunks_[c].size; };
    if (holds(hint_))
        return hint_;
    // A forward scan that crosses into the next chunk is answered here without a search.
    if (holds(hint_ + 1))
        return ++hint_;
    // upper_bound finds the first chunk starting after pos, and the chunk before it holds pos. For
    // example, with starts {0, 65536, 131072} and pos 70000, it points at index 2, so the result
    // is chunk 1. This relies on pos < size().
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), pos);
    hint_ = static_cast<std::size_t>(after - starts_.begin()) - 1;
    return hint_;
}

void HexBuffer::renumberFrom(std::size_t c)
{
    // The resize makes starts_ follow a changed chunk count. Entries before c are assumed to be
    // correct already.
    starts_.resize(chunks_.size());
    for (std::size_t i = c; i < chunks_.size(); ++i)
        starts_[i] = i == 0 ? 0 : starts_[i - 1] + chunks_[i - 1].size;
}

std::size_t HexBuffer::copyOut(std::size_t pos, std::size_t n, std::uint8_t* out) const
{
    std::size_t copied = 0;
    forEachSpan(pos, n, [&](ByteSpan piece) {
        std::memcpy(out + copied, piece.data(), piece.size());
        copied += piece.size();
    });
    return copied;
}

Bytes HexBuffer::bytes(std::size_t pos, std::size_t n) const
{
    // Appending the pieces avoids zero-filling the result before copying into it.
    Bytes out;
    // The inner min keeps the subtraction from wrapping when pos is past the end. For example,
    // with size 10 and pos 12, it reserves 0.
    out.reserve(std::min(n, size_ - std::min(pos, size_)));
    forEachSpan(pos, n, [&](ByteSpan piece) { out.insert(out.end(), piece.begin(), piece.end()); });
    return out;
}

template <typename F>
void HexBuffer::forEachWritableSpan(std::size_t pos, std::size_t n, F&& f)
{
    pos = std::min(pos, size_);
    n = std::min(n, size_ - pos);
    if (n == 0)
        return;
    std::size_t c = chunkOf(pos);
    std::size_t offset = pos - starts_[c];
    // After the first chunk, each piece starts at offset 0. done tells f where the piece begins
    // inside the caller's range.
    for (std::size_t done = 0; done != n; ++c, offset = 0) {
        const std::size_t take = std::min(n - done, chunks_[c].size - offset);
        f(chunks_[c].bytes.get() + offset, done, take);
        done += take;
    }
}

void HexBuffer::overwrite(std::size_t pos, ByteSpan bytes)
{
    forEachWritableSpan(pos, bytes.size(), [&](std::uint8_t* to, std::size_t done, std::size_t take) {
        std::memcpy(to, bytes.data() + done, take);
    });
}

void HexBuffer::fill(std::size_t pos, std::size_t n, std::uint8_t value)
{
    forEachWritableSpan(pos, n, [&](std::uint8_t* to, std::size_t, std::size_t take) { std::memset(to, value, take); });
}

void HexBuffer::insertIntoChunk(std::size_t c, std::size_t offset, const std::uint8_t* source, std::size_t n)
{
    Chunk& chunk = chunks_[c];
    // The move has to be memmove because the source and destination overlap. Callers guarantee
    // chunk.size + n <= kChunkSize.
    std::memmove(chunk.bytes.get() + offset + n, chunk.bytes.get() + offset, chunk.size - offset);
    copyIn(chunk.bytes.get() + offset, source, 0, n);
    chunk.size += n;
}

// Moves the bytes of chunk c from `at` on into a new chunk right after it.
void HexBuffer::splitChunk(std::size_t c, std::size_t at)
{
    // Splitting at or past the end would create an empty chunk, so nothing happens.
    if (at >= chunks_[c].size)
        return;
    Chunk tail = newChunk();
    tail.size = chunks_[c].size - at;
    std::memcpy(tail.bytes.get(), chunks_[c].bytes.get() + at, tail.size);
    chunks_[c].size = at;
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(tail));
}

// Merges chunk c with its neighbours where the two fit in one chunk.
void HexBuffer::mergeAround(std::size_t c)
{
    const auto mergeWithNext = [&](std::size_t i) {
        if (i + 1 >= chunks_.size() || chunks_[i].size + chunks_[i + 1].size > kChunkSize)
            return;
        std::memcpy(chunks_[i].bytes.get() + chunks_[i].size, chunks_[i + 1].bytes.get(), chunks_[i + 1].size);
        chunks_[i].size += chunks_[i + 1].size;
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    };
    // Merging c with the next chunk first leaves index c-1 untouched. Doing c-1 first would shift
    // what index c refers to.
    mergeWithNext(c);
    if (c > 0)
        mergeWithNext(c - 1);
}

void HexBuffer::insertRaw(std::size_t pos, const std::uint8_t* source, std::size_t n)
{
    // Returning here keeps an empty buffer from getting an empty chunk.
    if (n == 0)
        return;
    pos = std::min(pos, size_);
    if (chunks_.empty()) {
        chunks_.push_back(newChunk());
        starts_.assign(1, 0);
    }
    std::size_t c = 0;
    std::size_t offset = 0;
    // chunkOf needs pos < size(), so an append goes to the end of the last chunk directly.
    if (pos == size_) {
        c = chunks_.size() - 1;
        offset = chunks_[c].size;
    } else {
        c = chunkOf(pos);
        offset = pos - starts_[c];
    }
    // At a chunk boundary, room at the end of the previous chunk takes the bytes without
    // moving any.
    if (offset == 0 && c > 0 && chunks_[c - 1].size + n <= kChunkSize) {
        --c;
        offset = chunks_[c].size;
    }
    size_ += n;
    // first is remembered so renumberFrom can start at the earliest chunk whose start may move.
    const std::size_t first = c;

    // This is the cheap path: the bytes fit, the layout stays the same, and only the later starts
    // shift by n.
    if (chunks_[c].size + n <= kChunkSize) {
        insertIntoChunk(c, offset, source, n);
        for (std::size_t i = c + 1; i < chunks_.size(); ++i)
            starts_[i] += n;
        return;
    }
    if (n <= kChunkSize / 2) {
        if (offset == chunks_[c].size) {
            // Appending after a full chunk starts the next one, so data typed or pasted in
            // order leaves full chunks behind.
            chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, newChunk());
            ++c;
            offset = 0;
        } else if (offset == 0) {
            // Here the previous chunk had no room. A new chunk is placed at index c and receives
            // the bytes at offset 0.
            chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c), newChunk());
        } else {
            // Splitting in halves (rather than at the caret) keeps both at least half full,
            // however scattered the typing.
            const std::size_t half = chunks_[c].size / 2;
            // For example, a chunk of 65536 bytes with offset 40000 splits at 32768, and the bytes
            // go to chunk c+1 at offset 7232. Each half has at least 32768 bytes free, which is
            // enough for n <= kChunkSize / 2.
            splitChunk(c, half);
            if (offset > half) {
                offset -= half;
                ++c;
            }
        }
        insertIntoChunk(c, offset, source, n);
        renumberFrom(first);
        return;
    }
    // A large insertion: the chunk is cut at the position, the bytes fill the rest of its first
    // part and then whole new chunks, and the cut-off part follows them.
    splitChunk(c, offset);
    Chunk& head = chunks_[c];
    const std::size_t topUp = std::min(kChunkSize - head.size, n);
    copyIn(head.bytes.get() + head.size, source, 0, topUp);
    head.size += topUp;
    std::vector<Chunk> fresh;
    for (std::size_t done = topUp; done < n;) {
        Chunk chunk = newChunk();
        chunk.size = std::min(kChunkSize, n - done);
        copyIn(chunk.bytes.get(), source, done, chunk.size);
        done += chunk.size;
        fresh.push_back(std::move(chunk));
    }
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::make_move_iterator(fresh.begin()),
        std::make_move_iterator(fresh.end()));
    // mergeAround joins the last fresh chunk with the cut-off tail when they fit, as with 13392 +
    // 50000 in the example above.
    mergeAround(c + fresh.size());
    renumberFrom(first);
}

void HexBuffer::erase(std::size_t pos, std::size_t n)
{
    pos = std::min(pos, size_);
    n = std::min(n, size_ - pos);
    if (n == 0)
        return;
    const std::size_t first = chunkOf(pos);
    std::size_t c = first;
    std::size_t offset = pos - starts_[c];
    // Each chunk in the range loses take bytes, and its remaining tail slides down over the gap.
    for (std::size_t left = n; left != 0; ++c, offset = 0) {
        Chunk& chunk = chunks_[c];
        const std::size_t take = std::min(left, chunk.size - offset);
        std::memmove(chunk.bytes.get() + offset, chunk.bytes.get() + offset + take, chunk.size - offset - take);
        chunk.size -= take;
        left -= take;
    }
    const auto begin = chunks_.begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = chunks_.begin() + static_cast<std::ptrdiff_t>(c);
    // Only chunks emptied in the touched range are dropped, so every remaining chunk holds data.
    chunks_.erase(std::remove_if(begin, end, [](const Chunk& chunk) { return chunk.size == 0; }), end);
    size_ -= n;
    if (chunks_.empty()) {
        starts_.clear();
        return;
    }
    // first can be past the end when trailing chunks were removed. For example, erasing the whole
    // last chunk leaves first equal to chunks_.size().
    const std::size_t at = std::min(first, chunks_.size() - 1);
    mergeAround(at);
    // mergeAround may fold chunk at into at-1, so renumbering starts one chunk earlier.
    renumberFrom(at > 0 ? at - 1 : 0);
}

void HexBuffer::assign(ByteSpan bytes)
{
    const std::size_t n = bytes.size();
    // This is the ceiling division. For example, 140000 bytes need 3 chunks of 65536, 65536 and
    // 8928 bytes.
    const std::size_t count = (n + kChunkSize - 1) / kChunkSize;
    // Reusing the chunks already allocated avoids touching fresh pages, which costs more than
    // the copy itself.
    chunks_.resize(std::min(chunks_.size(), count));
    chunks_.reserve(count);
    while (chunks_.size() < count)
        chunks_.push_back(newChunk());
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t done = i * kChunkSize;
        chunks_[i].size = std::min(kChunkSize, n - done);
        std::memcpy(chunks_[i].bytes.get(), bytes.data() + done, chunks_[i].size);
    }
    size_ = n;
    // The chunk count may have changed, so a stale hint is dropped.
    hint_ = 0;
    renumberFrom(0);
}

void HexBuffer::clear()
{
    // Swapping with empty vectors releases their capacity, which clear() alone would keep.
    std::vector<Chunk>().swap(chunks_);
    std::vector<std::size_t>().swap(starts_);
    size_ = 0;
    hint_ = 0;
}

} // namespace wirelisk::hexedit
