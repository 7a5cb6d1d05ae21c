/*
 * Checks HexBuffer, which keeps its bytes in chunks of at most kChunkSize and offers vector-like
 * edits. Positions and counts past the end are clamped rather than rejected. Inserts split a full
 * chunk or use spare room in a neighbour, and erases merge neighbours that fit in one chunk. The
 * random test at the end replays every edit on a std::vector. After each step it checks that no
 * chunk is empty or oversized and that the chunk sizes add up to size().
 */
#include "hexedit/HexBuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace wirelisk;
using namespace wirelisk::hexedit;

namespace {

constexpr std::size_t kChunk = HexBuffer::kChunkSize;

// Builds n bytes counting up from first and wrapping at 256, so iota(3, 0xFE) gives FE FF 00.
Bytes iota(std::size_t n, std::uint8_t first = 0)
{
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(first + i);
    return out;
}

// Converts an index to the signed difference type that is added to vector iterators below.
std::ptrdiff_t at(std::size_t i)
{
    return static_cast<std::ptrdiff_t>(i);
}

} // namespace

TEST(HexBuffer, StartsEmptyAndHoldsWhatIsAssigned)
{
    HexBuffer buffer;
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.all(), Bytes());
    EXPECT_EQ(buffer.chunkCount(), 0u);
    buffer.assign(iota(5));
    EXPECT_EQ(buffer.size(), 5u);
    EXPECT_EQ(buffer.all(), iota(5));
    EXPECT_EQ(buffer.at(4), 4);
    EXPECT_EQ(buffer.chunkCount(), 1u);
}

TEST(HexBuffer, InsertEraseOverwriteAndFill)
{
    HexBuffer buffer(iota(6)); // 00 01 02 03 04 05
    buffer.insert(3, Bytes {0xAA, 0xBB});
    EXPECT_EQ(buffer.all(), (Bytes {0, 1, 2, 0xAA, 0xBB, 3, 4, 5}));
    buffer.insertZeros(0, 2);
    EXPECT_EQ(buffer.all(), (Bytes {0, 0, 0, 1, 2, 0xAA, 0xBB, 3, 4, 5}));
    // After insertZeros the content is 00 00 00 01 02 AA BB 03 04 05. Erasing three bytes from
    // position 1 removes 00 00 01.
    buffer.erase(1, 3);
    EXPECT_EQ(buffer.all(), (Bytes {0, 2, 0xAA, 0xBB, 3, 4, 5}));
    // Overwrite replaces the first three bytes in place, without shifting the rest.
    buffer.overwrite(0, Bytes {9, 8, 7});
    EXPECT_EQ(buffer.all(), (Bytes {9, 8, 7, 0xBB, 3, 4, 5}));
    buffer.fill(2, 3, 0xEE);
    EXPECT_EQ(buffer.all(), (Bytes {9, 8, 0xEE, 0xEE, 0xEE, 4, 5}));
    EXPECT_EQ(buffer.bytes(5, 10), (Bytes {4, 5}));
    // Erasing everything drops the last chunk, so an empty buffer has zero chunks, and inserting
    // at 0 must still work afterwards.
    buffer.erase(0, 7);
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(buffer.chunkCount(), 0u);
    buffer.insert(0, Bytes {1});
    EXPECT_EQ(buffer.all(), (Bytes {1}));
}

TEST(HexBuffer, RangesPastTheEndAreCutThere)
{
    HexBuffer buffer(iota(4));
    // Four bytes written at 2 into a four-byte buffer: only A and B fit.
    buffer.overwrite(2, Bytes {0xA, 0xB, 0xC, 0xD});
    EXPECT_EQ(buffer.all(), (Bytes {0, 1, 0xA, 0xB})) << "overwrite never lengthens";
    buffer.erase(3, 100);
    EXPECT_EQ(buffer.all(), (Bytes {0, 1, 0xA}));
    // A start at or past the end turns erase and fill into no-ops.
    buffer.erase(50, 1);
    buffer.fill(10, 5, 0xFF);
    EXPECT_EQ(buffer.size(), 3u);
    buffer.insert(99, Bytes {0x42});
    EXPECT_EQ(buffer.all(), (Bytes {0, 1, 0xA, 0x42})) << "a position past the end means the end";
    EXPECT_TRUE(buffer.bytes(7, 3).empty());
    std::uint8_t out[4] = {};
    // copyOut returns how many bytes it wrote. From position 3 only one byte exists, so it writes
    // 1 of the 4 requested.
    EXPECT_EQ(buffer.copyOut(3, 4, out), 1u);
    EXPECT_EQ(out[0], 0x42);
}

TEST(HexBuffer, PiecesFollowTheChunks)
{
    const Bytes data = iota(2 * kChunk + 10);
    HexBuffer buffer(data);
    ASSERT_EQ(buffer.chunkCount(), 3u);
    std::vector<std::size_t> sizes;
    Bytes joined;
    // The range kChunk-2 to kChunk+2 straddles the first chunk boundary, so the callback runs once
    // per chunk, with two bytes each time.
    buffer.forEachSpan(kChunk - 2, 4, [&](ByteSpan piece) {
        sizes.push_back(piece.size());
        joined.insert(joined.end(), piece.begin(), piece.end());
    });
    EXPECT_EQ(sizes, (std::vector<std::size_t> {2, 2}));
    EXPECT_EQ(joined, Bytes(data.begin() + at(kChunk - 2), data.begin() + at(kChunk + 2)));
    // The last byte lives in the third chunk, which only holds 10 bytes.
    EXPECT_EQ(buffer.at(2 * kChunk + 9), data.back());
    EXPECT_EQ(buffer.at(0), data.front()) << "a lookup far from the previous one";
}

TEST(HexBuffer, TypingIntoAFullChunkSplitsItInHalves)
{
    // Two full chunks. Inserting at 10 splits the full first chunk into halves, and the new byte
    // lands in the first half: kChunk/2 + 1 and kChunk/2, giving three chunks.
    HexBuffer buffer(Bytes(2 * kChunk, 0x11));
    buffer.insert(10, Bytes {0x99});
    ASSERT_EQ(buffer.chunkCount(), 3u);
    EXPECT_EQ(buffer.chunkSize(0), kChunk / 2 + 1);
    EXPECT_EQ(buffer.chunkSize(1), kChunk / 2);
    EXPECT_EQ(buffer.at(10), 0x99);
    EXPECT_EQ(buffer.at(11), 0x11);
    // The following keystrokes go into the half that now has room.
    for (std::size_t i = 0; i < 100; ++i)
        buffer.insert(11 + i, Bytes {0x98});
    // The 100 later bytes fit into the room the split left in the first half, so no further chunk
    // is made.
    EXPECT_EQ(buffer.chunkCount(), 3u);
    EXPECT_EQ(buffer.size(), 2 * kChunk + 101);
}

TEST(HexBuffer, TypingAtAChunkBoundaryUsesRoomInThePreviousChunk)
{
    HexBuffer buffer(Bytes(kChunk, 0x11));
    buffer.insert(kChunk, Bytes(10, 0x22)); // after a full chunk: a new one
    buffer.erase(0, 5);                     // the first chunk now has room
    ASSERT_EQ(buffer.chunkCount(), 2u);
    // Position kChunk-5 is both the end of chunk 0 and the start of chunk 1. Chunk 0 has room, so
    // the byte goes there, growing chunk 0 to kChunk-4 and leaving the 0x22 bytes in chunk 1.
    buffer.insert(kChunk - 5, Bytes {0x33});
    EXPECT_EQ(buffer.chunkCount(), 2u);
    EXPECT_EQ(buffer.chunkSize(0), kChunk - 4);
    EXPECT_EQ(buffer.at(kChunk - 5), 0x33);
    EXPECT_EQ(buffer.at(kChunk - 4), 0x22);
}

TEST(HexBuffer, LargeInsertionsFillWholeChunksBetweenTheCutHalves)
{
    const Bytes data = iota(kChunk);
    const Bytes big = iota(3 * kChunk + 5, 0x40);
    HexBuffer buffer(data);
    // With 3*kChunk+5 bytes inserted at 100 into one full chunk: the 100-byte head is topped up to
    // kChunk, two whole chunks follow, then the 105 bytes left over, then the kChunk-100 byte
    // tail. The last two together exceed kChunk, so there are five chunks.
    buffer.insert(100, big);
    Bytes expect = data;
    expect.insert(expect.begin() + 100, big.begin(), big.end());
    EXPECT_EQ(buffer.all(), expect);
    EXPECT_EQ(buffer.chunkCount(), 5u) << "the topped-up head, two whole chunks, the rest, the tail";
    // After the erase, kChunk+5 bytes remain, too many for one chunk. The leftovers around the cut
    // are merged down to two chunks.
    buffer.erase(50, 3 * kChunk);
    expect.erase(expect.begin() + 50, expect.begin() + at(50 + 3 * kChunk));
    EXPECT_EQ(buffer.all(), expect);
    EXPECT_EQ(buffer.chunkCount(), 2u) << "neighbours that fit in one chunk are merged";
}

TEST(HexBuffer, AssignReusesTheChunksItHas)
{
    HexBuffer buffer(Bytes(1 << 20, 1));
    const std::size_t capacity = buffer.capacity();
    // For this content capacity() equals the size, 1 << 20. Assigning new content of the same size
    // keeps that capacity.
    EXPECT_EQ(capacity, std::size_t {1} << 20);
    buffer.assign(Bytes(1 << 20, 2));
    EXPECT_EQ(buffer.capacity(), capacity);
    EXPECT_EQ(buffer.at(12345), 2);
    buffer.assign(Bytes(10, 3));
    EXPECT_EQ(buffer.chunkCount(), 1u) << "a smaller content gives the other chunks back";
    // clear releases all storage, so capacity drops to 0.
    buffer.clear();
    EXPECT_EQ(buffer.capacity(), 0u);
    EXPECT_TRUE(buffer.empty());
}

TEST(HexBuffer, CopiesAreDeepAndMovesEmptyTheSource)
{
    HexBuffer a(iota(3));
    // Copy construction duplicates the chunks, so overwriting b leaves a unchanged.
    HexBuffer b(a);
    b.overwrite(0, Bytes {0xFF});
    EXPECT_EQ(a.at(0), 0);
    HexBuffer c(std::move(b));
    EXPECT_EQ(c.all(), (Bytes {0xFF, 1, 2}));
    EXPECT_TRUE(b.empty()); // a moved-from buffer is empty and usable
    b.insert(0, Bytes {7});
    EXPECT_EQ(b.all(), (Bytes {7}));
    // Copy assignment into a buffer that already holds different bytes.
    a = c;
    EXPECT_EQ(a.all(), c.all());
}

// Random edits against a plain vector, small and chunk-sized, with the chunk invariants checked
// after each: no empty chunk, none over its size, and the sizes adding up.
TEST(HexBuffer, AgreesWithAPlainVectorOverRandomEdits)
{
    // The fixed seed makes every run replay the same edits, so a reported step number can be
    // reproduced.
    std::mt19937 rng(12345);
    HexBuffer buffer;
    Bytes model;
    for (int step = 0; step < 4000; ++step) {
        // pos may equal the size, which is a valid insert point and makes erase and overwrite
        // no-ops.
        const std::size_t pos = model.empty() ? 0 : rng() % (model.size() + 1);
        // One step in eight uses a count of up to three chunks, enough to create and cross chunk
        // boundaries. The others stay under 40 bytes.
        const std::size_t n = rng() % 8 == 0 ? rng() % (3 * kChunk) : rng() % 40;
        // inside is the number of the n bytes that lie within the model from pos. The vector is
        // edited with this clamped count, while HexBuffer receives n and must clamp it itself.
        const std::size_t inside = std::min(n, model.size() - pos);
        switch (rng() % 5) {
        case 0: {
            const Bytes bytes = iota(n, static_cast<std::uint8_t>(step));
            buffer.insert(pos, bytes);
            model.insert(model.begin() + at(pos), bytes.begin(), bytes.end());
            break;
        }
        case 1:
            buffer.insertZeros(pos, n);
            model.insert(model.begin() + at(pos), n, 0);
            break;
        case 2:
            buffer.erase(pos, n);
            model.erase(model.begin() + at(pos), model.begin() + at(pos + inside));
            break;
        case 3: {
            const Bytes bytes = iota(n, 0x80);
            buffer.overwrite(pos, bytes);
            // Only the bytes inside the current size are replaced, since overwrite never
            // lengthens.
            std::copy(bytes.begin(), bytes.begin() + at(inside), model.begin() + at(pos));
            break;
        }
        default:
            // Reads use the same clamped range, and at(pos) is checked only when a byte exists
            // there.
            ASSERT_EQ(buffer.bytes(pos, n), Bytes(model.begin() + at(pos), model.begin() + at(pos + inside)));
            if (inside != 0) {
                ASSERT_EQ(buffer.at(pos), model[pos]);
            }
            break;
        }
        ASSERT_EQ(buffer.size(), model.size()) << "step " << step;
        std::size_t total = 0;
        for (std::size_t c = 0; c < buffer.chunkCount(); ++c) {
            ASSERT_GT(buffer.chunkSize(c), 0u) << "step " << step;
            ASSERT_LE(buffer.chunkSize(c), kChunk) << "step " << step;
            total += buffer.chunkSize(c);
        }
        ASSERT_EQ(total, model.size()) << "step " << step;
    }
    EXPECT_EQ(buffer.all(), model);
}
