// The packet store: packets come back as they went in, in order, across chunk boundaries and at
// the size limits, and its cost per packet stays at its stated overhead.
#include "capture/PacketStore.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::capture;

namespace {

CaptureTime timeOf(std::uint16_t n)
{
    return {2026, 12, 1, 14, 5, 6, 7, n};
}

Bytes bytesOf(std::size_t size, std::uint8_t seed)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<std::uint8_t>(seed + i * 7);
    return b;
}

} // namespace

TEST(PacketStore, GivesBackEveryPacketInOrderAcrossChunks)
{
    PacketStore store;
    // Sizes that fill chunks unevenly: empty, tiny, the largest datagram, odd sizes.
    const std::size_t sizes[] = {0, 1, 3, 64, 1500, kMaxDatagramSize, 65534, 4097};
    std::vector<CapturedPacket> expected;
    for (int round = 0; round < 200; ++round) {
        for (std::size_t size : sizes) {
            CapturedPacket p {timeOf(static_cast<std::uint16_t>(expected.size() % 1000)),
                bytesOf(size, static_cast<std::uint8_t>(expected.size()))};
            store.append(p.view());
            expected.push_back(std::move(p));
        }
    }
    ASSERT_EQ(store.size(), expected.size());
    ASSERT_GT(store.allocatedBytes(), PacketStore::kChunkSize * 2) << "the test should span several chunks";
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(store.copyAt(i), expected[i]) << "packet " << i;
    }
}

TEST(PacketStore, CutsAnOversizedDatagramAndCopiesAnotherStore)
{
    PacketStore store;
    const Bytes big = bytesOf(kMaxDatagramSize + 10, 1);
    store.append(timeOf(1), big);
    EXPECT_EQ(store.at(0).data.size(), kMaxDatagramSize);

    PacketStore batch;
    batch.append(timeOf(2), bytesOf(5, 2));
    batch.append(timeOf(3), bytesOf(6, 3));
    store.appendAll(batch);
    ASSERT_EQ(store.size(), 3u);
    EXPECT_EQ(store.copyAt(2), (CapturedPacket {timeOf(3), bytesOf(6, 3)}));
    store.clear();
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(store.allocatedBytes(), 0u);
}

TEST(PacketStore, SmallPacketsCostTheirBytesAndTheStatedOverhead)
{
    PacketStore store;
    const Bytes datagram = bytesOf(64, 9);
    const std::size_t count = 1000000;
    for (std::size_t i = 0; i < count; ++i)
        store.append(timeOf(0), datagram);
    const double perPacket = static_cast<double>(store.allocatedBytes()) / count;
    // The index grows by doubling and the last chunk is partly used: allow a quarter on top.
    EXPECT_LE(perPacket, (64 + PacketStore::kOverheadPerPacket) * 1.25) << perPacket;
}
