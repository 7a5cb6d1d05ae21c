// Joining data parts: which later packets join the chosen one (one TCP direction up to a SYN,
// one UDP datagram's fragments), their order, the joined bytes as rows are ticked and unticked,
// and datagrams cut short, which must never be read past their end.
#include "capture/PacketJoin.h"

#include "JoinPacketBytes.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::capture;
using namespace wirelisk::test;

namespace {

std::vector<std::size_t> positionsOf(const PacketJoin& join)
{
    std::vector<std::size_t> positions;
    for (const JoinRow& row : join.rows())
        positions.push_back(row.position);
    return positions;
}

std::string text(const Bytes& bytes)
{
    return toText(bytes);
}

// A connection's client side with segments out of order, the other direction, another
// connection, a UDP datagram on the same ports, a segment without data, and a SYN that ends it.
std::vector<Bytes> tcpCapture()
{
    return {
        tcpSegment(kClient, kServer, 90, "zz"),       // 0: before the chosen one
        tcpSegment(kClient, kServer, 100, "aa"),      // 1: chosen
        tcpSegment(kClient, kServer, 106, "ccc"),     // 2: arrived early
        tcpSegment(kServer, kClient, 5000, "rr"),     // 3: other direction
        tcpSegment(kOtherClient, kServer, 102, "xx"), // 4: other connection
        tcpSegment(kClient, kServer, 102, ""),        // 5: no data
        tcpSegment(kClient, kServer, 102, "bbbb"),    // 6
        udpFirst(kClient, kServer, 100, "uu", false), // 7: UDP on the same ports
        tcpSegment(kOtherClient, kServer, 1, "", kSyn), // 8: another connection's SYN
        tcpSegment(kClient, kServer, 109, "dd"),      // 9
        tcpSegment(kClient, kServer, 7, "", kSyn),    // 10: a new connection on the same ports
        tcpSegment(kClient, kServer, 110, "ee"),      // 11: after it
    };
}

struct GatherCase {
    const char* name;
    std::vector<Bytes> datagrams;
    std::size_t position;
    std::vector<std::size_t> rows; // store positions in row order
    std::string joined;
};

class Gather : public testing::TestWithParam<GatherCase> {};

TEST_P(Gather, RowsAndJoinedBytes)
{
    const GatherCase& c = GetParam();
    const PacketStore store = storeOf(c.datagrams);
    const PacketJoin join(store, c.position);
    EXPECT_EQ(positionsOf(join), c.rows);
    EXPECT_EQ(text(join.joined()), c.joined);
    for (const JoinRow& row : join.rows())
        EXPECT_TRUE(row.checked);
}

INSTANTIATE_TEST_SUITE_P(PacketJoin, Gather,
    testing::Values(
        GatherCase {"TcpOneDirectionUpToSynSortedBySequence", tcpCapture(), 1, {1, 6, 2, 9}, "aabbbbcccdd"},
        GatherCase {"TcpOtherDirectionChosen", tcpCapture(), 3, {3}, "rr"},
        GatherCase {"TcpEqualSequenceKeepsStoreOrder",
            {tcpSegment(kClient, kServer, 100, "aa"), tcpSegment(kClient, kServer, 100, "AA"),
                tcpSegment(kClient, kServer, 98, "zz")},
            0, {2, 0, 1}, "zzaaAA"},
        GatherCase {"TcpChosenWithoutDataStaysFirst",
            {tcpSegment(kClient, kServer, 100, ""), tcpSegment(kClient, kServer, 100, "aa"),
                tcpSegment(kClient, kServer, 100, "")},
            0, {0, 1}, "aa"},
        GatherCase {"TcpSynRightAfter",
            {tcpSegment(kClient, kServer, 100, "aa"), tcpSegment(kClient, kServer, 5, "", kSyn),
                tcpSegment(kClient, kServer, 102, "bb")},
            0, {0}, "aa"},
        GatherCase {"UdpFragmentsOfOneIdByOffset",
            {udpFirst(kClient, kServer, 7, "12345678"),                  // 0: chosen, 16 bytes
                udpContinuation(kClient, kServer, 7, 4, "CCCCCCCC", false), // 1
                udpContinuation(kClient, kServer, 8, 2, "XXXXXXXX"),     // 2: other ID
                udpContinuation(kOtherHost, kServer, 7, 2, "YYYYYYYY"),  // 3: other host, same ID
                tcpSegment(kClient, kServer, 7, "TT"),                   // 4: TCP, sequence = ID
                udpContinuation(kClient, kServer, 7, 2, "BBBBBBBBBBBBBBBB")}, // 5
            0, {0, 5, 1}, "12345678BBBBBBBBBBBBBBBBCCCCCCCC"},
        GatherCase {"UdpContinuationChosen",
            {udpContinuation(kClient, kServer, 7, 4, "CC", false), udpFirst(kClient, kServer, 7, "12345678"),
                udpContinuation(kClient, kServer, 7, 2, "BB")},
            0, {1, 2, 0}, "12345678BBCC"},
        GatherCase {"TruncatedDatagrams",
            {cut(tcpSegment(kClient, kServer, 100, "aaaa"), 42), // 0: chosen, two data bytes captured
                cut(tcpSegment(kClient, kServer, 104, "bbbb"), 30), // 1: cut in the TCP header
                tcpSegment(kClient, kServer, 108, "cccc"),          // 2
                cut(tcpSegment(kClient, kServer, 112, "dddd"), 40), // 3: header only
                cut(tcpSegment(kClient, kServer, 116, "eeee"), 10), // 4: cut in the IP header
                cut(udpContinuation(kClient, kServer, 1, 3, "ffff"), 22)}, // 5: UDP, two bytes
            0, {0, 2}, "aacccc"},
        GatherCase {"ChosenCutInItsHeader", {cut(tcpSegment(kClient, kServer, 100, "aa"), 30), tcpSegment(kClient, kServer, 100, "bb")},
            0, {0}, ""},
        GatherCase {"IcmpChosen", {icmpEcho(kClient, kServer, "ping"), icmpEcho(kClient, kServer, "ping")}, 0, {0}, ""},
        GatherCase {"PositionPastTheEnd", {tcpSegment(kClient, kServer, 100, "aa")}, 1, {}, ""}),
    [](const testing::TestParamInfo<GatherCase>& param) { return std::string(param.param.name); });

TEST(PacketJoin, UntickingTheFirstRowRemovesItsBytesFromTheFront)
{
    const PacketStore store = storeOf(tcpCapture());
    PacketJoin join(store, 1);
    ASSERT_EQ(join.rows().size(), 4u);

    join.setChecked(0, false);
    EXPECT_EQ(text(join.joined()), "bbbbcccdd");
    const auto range = [&](std::size_t row) {
        return std::pair {join.rows()[row].joinedOffset, join.rows()[row].joinedLength};
    };
    EXPECT_EQ(range(0).second, 0u);
    EXPECT_EQ(range(1), (std::pair<std::size_t, std::size_t> {0, 4}));
    EXPECT_EQ(range(2), (std::pair<std::size_t, std::size_t> {4, 3}));
    EXPECT_EQ(range(3), (std::pair<std::size_t, std::size_t> {7, 2}));

    join.setChecked(2, false);
    EXPECT_EQ(text(join.joined()), "bbbbdd");
    EXPECT_EQ(range(3), (std::pair<std::size_t, std::size_t> {4, 2}));

    join.setChecked(0, true);
    join.setChecked(2, true);
    join.setChecked(99, false); // no such row
    EXPECT_EQ(text(join.joined()), "aabbbbcccdd");
    EXPECT_EQ(range(0), (std::pair<std::size_t, std::size_t> {0, 2}));
    EXPECT_EQ(range(3), (std::pair<std::size_t, std::size_t> {9, 2}));
}

TEST(PacketJoin, HeadingAndCells)
{
    const PacketStore tcp = storeOf(tcpCapture());
    const PacketJoin tcpJoin(tcp, 1);
    EXPECT_EQ(tcpJoin.heading(), "Protcol=TCP, Source=192.168.1.10(50000), Dest=10.0.0.2(8080)");
    EXPECT_EQ(tcpJoin.timeCell(0), "12:34:56.001");
    EXPECT_EQ(tcpJoin.sizeCell(0), "42(2)");
    EXPECT_EQ(tcpJoin.timeCell(1), "12:34:56.006");
    EXPECT_EQ(tcpJoin.sizeCell(1), "44(4)");
    EXPECT_EQ(tcpJoin.sizeCell(4), "");

    const PacketStore udp = storeOf({udpFirst(kServer, kClient, 4660, "12345678")});
    const PacketJoin udpJoin(udp, 0);
    EXPECT_EQ(udpJoin.heading(), "Protcol=UDP, Source=10.0.0.2(8080), Dest=192.168.1.10(50000), ID=4660");
    EXPECT_EQ(udpJoin.sizeCell(0), "36(8)");
}

// The chosen packet and a later one cut at every length: the rows' data always lies inside the
// captured bytes (the sanitizer build watches the reads), and the join never grows past them.
TEST(PacketJoin, EveryCutStaysInsideTheDatagram)
{
    const Bytes tcpFull = tcpSegment(kClient, kServer, 100, "abcdefgh");
    const Bytes udpFull = udpFirst(kClient, kServer, 7, "abcdefgh");
    for (const Bytes* full : {&tcpFull, &udpFull}) {
        for (std::size_t n = 0; n <= full->size(); ++n) {
            const PacketStore store = storeOf({cut(*full, n), cut(*full, n)});
            const PacketJoin join(store, 0);
            ASSERT_FALSE(join.rows().empty());
            for (const JoinRow& row : join.rows()) {
                EXPECT_LE(row.data.size(), n);
                EXPECT_EQ(row.data.size(), row.info.dataLength);
            }
            EXPECT_LE(join.joined().size(), 2 * n);
        }
    }
}

} // namespace
