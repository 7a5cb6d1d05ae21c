// The protocol decoder: list cells, header pane rows and data parts of datagrams built here field
// by field, and datagrams cut at every length or made of random bytes, which must decode without
// reading outside their bytes.
#include "capture/PacketDecoder.h"
#include "capture/PacketFilter.h"

#include <gtest/gtest.h>

#include <random>

using namespace wirelisk;
using namespace wirelisk::capture;

namespace {

// Only the last four fields reach the time cell, as hour, minute, second and millisecond, so every
// row built on this view shows 09:08:07.065.
const CaptureTime kTime {2026, 3, 2, 4, 9, 8, 7, 65};

// Writes v high byte first, the order in which header fields are stored on the wire.
void put16(Bytes& b, std::size_t at, std::uint16_t v)
{
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}

// High half first, so 0x01020304 lands as the bytes 01 02 03 04.
void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, static_cast<std::uint16_t>(v >> 16));
    put16(b, at + 2, static_cast<std::uint16_t>(v));
}

Bytes cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// An IPv4 header in front of `transport`; optionBytes (a multiple of 4) grow IHL.
struct Ip {
    std::uint8_t protocol = kProtocolTcp;
    std::uint16_t identification = 0x1234;
    std::uint16_t fragmentWord = 0x4000; // DF, offset 0
    std::size_t optionBytes = 0;
    std::uint8_t source[4] = {192, 168, 1, 10};
    std::uint8_t destination[4] = {10, 0, 0, 255};

    Bytes build(const Bytes& transport) const
    {
        const std::size_t hl = 20 + optionBytes;
        Bytes b(hl, 0);
        // Version 4 goes in the high nibble and IHL, in 32-bit words, in the low one: 20 bytes
        // give 0x45 and 24 give 0x46.
        b[0] = static_cast<std::uint8_t>(0x40 | hl / 4);
        b[1] = 0x10;
        // Total length covers header and transport, and the length row reports it: 60 for a TCP
        // header carrying 20 data bytes.
        put16(b, 2, static_cast<std::uint16_t>(hl + transport.size()));
        put16(b, 4, identification);
        put16(b, 6, fragmentWord);
        b[8] = 128;
        b[9] = protocol;
        // A fixed checksum that is never computed; the decoder only shows it, as 0xBEEF.
        put16(b, 10, 0xBEEF);
        for (std::size_t i = 0; i < 4; ++i) {
            b[12 + i] = source[i];
            b[16 + i] = destination[i];
        }
        for (std::size_t i = 20; i < hl; ++i)
            b[i] = 0x01; // NOP options
        return cat(b, transport);
    }
};

// Letters a to z repeating, so an extracted data part can be compared byte for byte with payload
// of the same length.
Bytes payload(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>('a' + i % 26);
    return b;
}

// A TCP header with `optionBytes` of options (a multiple of 4), then `data` bytes.
Bytes tcp(std::uint16_t sport, std::uint16_t dport, std::uint32_t seq, std::uint32_t ack, std::uint16_t flags,
    std::size_t data = 0, std::size_t optionBytes = 0)
{
    const std::size_t h = 20 + optionBytes;
    Bytes b(h, 0);
    put16(b, 0, sport);
    put16(b, 2, dport);
    put32(b, 4, seq);
    put32(b, 8, ack);
    // Data offset in words goes in the top four bits and flags below them: a 20-byte header with
    // SYN and ACK writes 0x5012.
    put16(b, 12, static_cast<std::uint16_t>((h / 4) << 12 | flags));
    put16(b, 14, 8192);
    // Fixed checksum and urgent pointer, which the header rows read back as 0xA1B2 and 7.
    put16(b, 16, 0xA1B2);
    put16(b, 18, 7);
    for (std::size_t i = 20; i < h; ++i)
        b[i] = 0x01;
    return cat(b, payload(data));
}

Bytes udp(std::uint16_t sport, std::uint16_t dport, std::size_t data = 0)
{
    Bytes b(8, 0);
    put16(b, 0, sport);
    put16(b, 2, dport);
    // The UDP length field counts header and data, so 6 data bytes give 14.
    put16(b, 4, static_cast<std::uint16_t>(8 + data));
    put16(b, 6, 0x0C0D);
    return cat(b, payload(data));
}

Bytes icmp(std::uint8_t type, std::uint8_t code, std::size_t data = 0)
{
    // Type and code, then a fixed checksum 0xF7FF. No identifier or sequence bytes follow, so the
    // data starts right after these four bytes.
    Bytes b {type, code, 0xF7, 0xFF};
    return cat(b, payload(data));
}

Bytes withProtocol(std::uint8_t protocol, const Bytes& transport, std::size_t optionBytes = 0)
{
    Ip ip;
    ip.protocol = protocol;
    ip.optionBytes = optionBytes;
    return ip.build(transport);
}

// A non-first UDP fragment: what follows the IP header is plain payload with no UDP header, so the
// bytes at offset 20 are data.
Bytes continuationFragment(std::size_t data)
{
    Ip ip;
    ip.protocol = kProtocolUdp;
    ip.fragmentWord = 0x00B9; // offset 185 units, last fragment
    return ip.build(payload(data));
}

PacketView view(const Bytes& b)
{
    return {kTime, b};
}

struct RowSketch {
    std::string title;
    std::string value;
    std::uint32_t offset;
    std::uint32_t length;
};

// Compares a run of rows starting at index from with the sketches, all in one colour and none
// marked as data. The size assertion keeps the indexing inside rows.
void expectRows(const std::vector<HeaderRow>& rows, std::size_t from, const std::vector<RowSketch>& expected,
    commset::Colorref color)
{
    ASSERT_GE(rows.size(), from + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const HeaderRow& r = rows[from + i];
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(r.title, expected[i].title);
        EXPECT_EQ(r.value, expected[i].value);
        EXPECT_EQ(r.offset, expected[i].offset);
        EXPECT_EQ(r.length, expected[i].length);
        EXPECT_EQ(r.color, color);
        EXPECT_FALSE(r.isData);
    }
}

// A data row's value is its length followed by " Byte", so 20 bytes read "20 Byte". Its colour is
// kDataRowColor whatever the protocol.
void expectDataRow(const HeaderRow& r, std::uint32_t offset, std::uint32_t length)
{
    EXPECT_EQ(r.title, "data");
    EXPECT_EQ(r.value, std::to_string(length) + " Byte");
    EXPECT_EQ(r.offset, offset);
    EXPECT_EQ(r.length, length);
    EXPECT_EQ(r.color, kDataRowColor);
    EXPECT_TRUE(r.isData);
}

// What must hold for any input: rows inside the bytes, "truncated" only last, the data part
// inside the bytes and extracted at its length.
void expectSound(const Bytes& b)
{
    // decodeRow numbers rows from one, so index 41 shows as 42. The size cell is the count of
    // bytes held, whatever the header's length field says.
    const PacketRow row = decodeRow(view(b), 41);
    EXPECT_EQ(row.number, "42");
    EXPECT_EQ(row.cells.size, std::to_string(b.size()));
    const std::vector<HeaderRow> rows = decodeHeader(view(b));
    // Even empty input gives one row, the truncated one, so the list is never empty.
    EXPECT_FALSE(rows.empty());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_LE(std::size_t {rows[i].offset} + rows[i].length, b.size()) << rows[i].title;
        // A truncated row must end the list and cover every byte from its offset to the end.
        if (rows[i].title == kTruncatedRowTitle) {
            EXPECT_EQ(i + 1, rows.size());
            EXPECT_EQ(std::size_t {rows[i].offset} + rows[i].length, b.size());
        }
    }
    const DataPartInfo info = locateDataPart(view(b));
    EXPECT_LE(info.dataLength, b.size());
    const Bytes data = extractDataPart(view(b));
    // When a data part exists, its extraction has exactly the located length; when none exists,
    // nothing is extracted.
    EXPECT_EQ(data.size(), info.kind == kDataPartNone ? 0 : info.dataLength);
}

// The IP rows of the default header over tcp(80, 3000, ...) with 20 data bytes. Length 60 is 20 +
// 20 + 20, tos 16 is 0x10, and the protocol row names HTTP from source port 80.
const std::vector<RowSketch> kIpRowsOfTcp = {
    {"Ver.", "4", 0, 1},
    {"IHL", "5(20)", 0, 1},
    {"tos", "16", 1, 1},
    {"length", "60", 2, 2},
    {"identification", "4660", 4, 2},
    {"flags", "0x0000", 6, 2},
    {"TTL", "128", 8, 1},
    {"Protcol", "TCP-HTTP", 9, 1},
    {"Check Sum", "0xBEEF", 10, 2},
    {"Source", "192.168.1.10", 12, 4},
    {"Destination", "10.0.0.255", 16, 4},
};

} // namespace

// Checked against the assignments themselves, not against the decoder's table: the IP protocol
// numbers (RFC 790), the services' well-known ports (RFC 5321, 1035, 9110, 1939, 1002 and the
// IANA registry for microsoft-ds), and no other port named.
TEST(PacketDecoder, NamesServicesByTheirAssignedPorts)
{
    // The protocol constants equal the assigned numbers, so datagrams built with them carry real
    // values.
    EXPECT_EQ(kProtocolIcmp, 1);
    EXPECT_EQ(kProtocolIgmp, 2);
    EXPECT_EQ(kProtocolTcp, 6);
    EXPECT_EQ(kProtocolUdp, 17);

    struct Fact {
        const char* assignment;
        std::uint16_t port;
        std::string_view shownAs;
    };
    const Fact facts[] = {
        {"smtp, RFC 5321", 25, "SMTP"},
        {"domain, RFC 1035", 53, "DNS"},
        {"http, RFC 9110", 80, "HTTP"},
        {"pop3, RFC 1939", 110, "POP3"},
        {"netbios-ns, RFC 1002", 137, "NBNS"},
        {"netbios-dgm, RFC 1002", 138, "NBNS"},
        {"netbios-ssn, RFC 1002", 139, "NBNS"},
        {"microsoft-ds", 445, "SMB"},
        {"ftp, RFC 959", 21, ""},
        {"telnet, RFC 854", 23, ""},
        {"ntp, RFC 5905", 123, ""},
        {"https, RFC 9110", 443, ""},
    };
    for (const Fact& fact : facts)
        EXPECT_EQ(serviceName(fact.port), fact.shownAs) << fact.assignment;
    // Walking every port finds exactly eight names, so the eight ports in the table are the only
    // named ones, with 137 to 139 all sharing NBNS.
    int named = 0;
    // The counter is unsigned so the loop can pass 65535 and stop; a 16-bit counter would wrap to
    // 0 and never end.
    for (unsigned port = 0; port <= 65535; ++port)
        named += serviceName(static_cast<std::uint16_t>(port)).empty() ? 0 : 1;
    EXPECT_EQ(named, 8);
}

TEST(PacketDecoder, ProtocolTextPrefersTheSourcePortsService)
{
    struct Case {
        std::uint8_t protocol;
        std::uint16_t sport, dport;
        std::string_view text;
    };
    // The source port's service wins when both ports have one, 80 over 25. Otherwise the
    // destination's is used, and with neither only TCP or UDP remains. Any other protocol is
    // Unknown whatever its ports.
    const Case cases[] = {
        {kProtocolTcp, 80, 25, "TCP-HTTP"},
        {kProtocolTcp, 1025, 25, "TCP-SMTP"},
        {kProtocolTcp, 1025, 5000, "TCP"},
        {kProtocolUdp, 53, 40000, "UDP-DNS"},
        {kProtocolUdp, 5000, 137, "UDP-NBNS"},
        {kProtocolUdp, 5000, 5001, "UDP"},
        {kProtocolIcmp, 80, 25, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(protocolText(c.protocol, c.sport, c.dport), c.text);
}

// The ICMP type numbers as RFC 792, 950, 1256, 1393 and 1788 assign them. The program's own
// names are shorter or older wordings ("Time Exceed", "Router Selection"), so each is checked by
// its first word and by whether it names a reply; unassigned numbers have no name.
TEST(PacketDecoder, NamesIcmpTypesByTheirAssignedNumbers)
{
    const std::pair<std::uint8_t, std::string_view> assigned[] = {
        {0, "Echo Reply"}, {3, "Destination Unreachable"}, {4, "Source Quench"}, {5, "Redirect"}, {8, "Echo"},
        {9, "Router Advertisement"}, {10, "Router Solicitation"}, {11, "Time Exceeded"}, {12, "Parameter Problem"},
        {13, "Timestamp"}, {14, "Timestamp Reply"}, {15, "Information Request"}, {16, "Information Reply"},
        {17, "Address Mask Request"}, {18, "Address Mask Reply"}, {30, "Traceroute"},
        {37, "Domain Name Request"}, {38, "Domain Name Reply"}};
    // Takes the text up to the first space, or the whole name when there is none, since substr
    // reads npos as to the end.
    const auto firstWord = [](std::string_view name) { return name.substr(0, name.find(' ')); };
    const auto isReply = [](std::string_view name) { return name.ends_with("Reply"); };
    for (const auto& [type, rfcName] : assigned) {
        SCOPED_TRACE(rfcName);
        const std::string_view name = icmpTypeName(type);
        EXPECT_EQ(firstWord(name), firstWord(rfcName));
        EXPECT_EQ(isReply(name), isReply(rfcName));
    }
    // Numbers without an assignment give an empty name.
    for (const std::uint8_t unassigned : {1, 2, 7, 19, 29, 31, 36, 39, 255})
        EXPECT_EQ(icmpTypeName(unassigned), "") << int {unassigned};
}

TEST(PacketDecoder, JoinsTcpFlagNamesInTheirTestingOrder)
{
    // Names come in the order Syn, Fin, Rst, Psh, Ack, Urg, not in bit order. The header-length
    // nibble of 0x5012 is ignored, leaving 0x12 as Syn and Ack.
    EXPECT_EQ(tcpFlagNames(0x5012, kListFlagSeparator), "Syn.Ack");
    EXPECT_EQ(tcpFlagNames(0x5012, kHeaderFlagSeparator), "Syn,Ack");
    EXPECT_EQ(tcpFlagNames(0x003F, '.'), "Syn.Fin.Rst.Psh.Ack.Urg");
    EXPECT_EQ(tcpFlagNames(0x0011, ','), "Fin,Ack");
    EXPECT_EQ(tcpFlagNames(0xF0C0, '.'), ""); // ECN bits and the header length have no name
}

TEST(PacketDecoder, ListCellsOfEachProtocol)
{
    struct Case {
        const char* name;
        Bytes datagram;
        PacketCells cells;
    };
    // Cells are time, source, source port, destination, destination port, size, protocol and info,
    // in that order.
    const std::string t = "09:08:07.065";
    const std::string src = "192.168.1.10", dst = "10.0.0.255";
    Ip other;
    other.protocol = 47;
    // Size cells count every byte, 20 + 20 for a bare TCP header. Without flags the Info text
    // keeps its leading blank where the brackets would be. ICMP and other protocols show --- for
    // ports, and an ICMP type without a name reads Unknown followed by its number.
    const Case cases[] = {
        {"TCP SYN+ACK from HTTP", withProtocol(kProtocolTcp, tcp(80, 3000, 1000, 2000, 0x12)),
            {t, src, "80", dst, "3000", "40", "TCP-HTTP", "[Syn.Ack] Seq=1000 Ack=2000"}},
        {"TCP to SMTP, no flags", withProtocol(kProtocolTcp, tcp(1025, 25, 4294967295u, 0, 0, 5)),
            {t, src, "1025", dst, "25", "45", "TCP-SMTP", " Seq=4294967295 Ack=0"}},
        {"TCP from HTTP to SMTP", withProtocol(kProtocolTcp, tcp(80, 25, 1, 2, 0x18, 3)),
            {t, src, "80", dst, "25", "43", "TCP-HTTP", "[Psh.Ack] Seq=1 Ack=2"}},
        {"TCP without service", withProtocol(kProtocolTcp, tcp(5000, 5001, 7, 8, 0x3F)),
            {t, src, "5000", dst, "5001", "40", "TCP", "[Syn.Fin.Rst.Psh.Ack.Urg] Seq=7 Ack=8"}},
        {"UDP from DNS", withProtocol(kProtocolUdp, udp(53, 40000, 12)),
            {t, src, "53", dst, "40000", "40", "UDP-DNS", "Datagram"}},
        {"UDP to NBNS", withProtocol(kProtocolUdp, udp(5000, 137)),
            {t, src, "5000", dst, "137", "28", "UDP-NBNS", "Datagram"}},
        {"UDP without service", withProtocol(kProtocolUdp, udp(5000, 5001, 1)),
            {t, src, "5000", dst, "5001", "29", "UDP", "Datagram"}},
        {"UDP continuation", continuationFragment(30),
            {t, src, "", dst, "", "50", "UDP", "Datagram Continuation"}},
        {"ICMP echo", withProtocol(kProtocolIcmp, icmp(8, 0, 32)),
            {t, src, "---", dst, "---", "56", "ICMP", "Echo"}},
        {"ICMP type 6", withProtocol(kProtocolIcmp, icmp(6, 0)),
            {t, src, "---", dst, "---", "24", "ICMP", "Unknown 6"}},
        {"IGMP", withProtocol(kProtocolIgmp, {0x16, 0, 0xFA, 0x04, 239, 1, 2, 3}),
            {t, src, "---", dst, "---", "28", "IGMP", ""}},
        {"GRE", other.build(payload(4)), {t, src, "---", dst, "---", "24", "Unknown", ""}},
        {"TCP after IP options", withProtocol(kProtocolTcp, tcp(445, 1030, 9, 10, 0x10), 4),
            {t, src, "445", dst, "1030", "44", "TCP-SMB", "[Ack] Seq=9 Ack=10"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeCells(view(c.datagram)), c.cells) << c.name;
}

// A non-first fragment carries no transport header: whatever its first bytes look like, it has
// no ports in the list, in the header pane or for the filter. A first fragment has its header.
TEST(PacketDecoder, ANonFirstFragmentHasNoPortsAnywhere)
{
    // Builds the same transport bytes behind different fragment words: 0x2001 is offset 1 with
    // more to come, 0x00B9 is offset 185 as the last, and 0x2000 is the first fragment with more
    // to come.
    const auto fragment = [](std::uint8_t protocol, std::uint16_t fragmentWord) {
        Ip ip;
        ip.protocol = protocol;
        ip.fragmentWord = fragmentWord;
        // Data that reads as ports 80 -> 25 if taken for a header.
        return ip.build(protocol == kProtocolTcp ? tcp(80, 25, 1, 2, 0x18, 4) : udp(80, 25, 4));
    };
    // One entry matches only on source port 80, the other only on TCP.
    FilterEntry fromHttp;
    fromHttp.sourcePort = 80;
    FilterEntry tcpOnly;
    tcpOnly.protocolIndex = kFilterTcp;
    // headerRows is 12 when only the eleven IP rows and a data row appear, and more when the
    // transport header is decoded. Sizes are 20 + 20 + 4 for TCP and 20 + 8 + 4 for UDP.
    const struct {
        const char* what;
        Bytes datagram;
        PacketCells cells;
        std::string protocolRow;
        std::size_t headerRows;
        bool portFilterMatches;
        std::uint8_t dataKind;
    } rows[] = {
        {"TCP, offset 1, more to come", fragment(kProtocolTcp, 0x2001),
            {"", "", "", "", "", "44", "TCP", ""}, "TCP", 12, false, kDataPartNone},
        {"TCP, last fragment", fragment(kProtocolTcp, 0x00B9),
            {"", "", "", "", "", "44", "TCP", ""}, "TCP", 12, false, kDataPartNone},
        {"UDP, offset 1, more to come", fragment(kProtocolUdp, 0x2001),
            {"", "", "", "", "", "32", "UDP", "Datagram Continuation"}, "UDP", 12, false, kDataPartContinuation},
        {"TCP, first fragment", fragment(kProtocolTcp, 0x2000),
            {"", "", "80", "", "25", "44", "TCP-HTTP", "[Psh.Ack] Seq=1 Ack=2"}, "TCP-HTTP", 21, true,
            kDataPartSegment},
        {"UDP, first fragment", fragment(kProtocolUdp, 0x2000),
            {"", "", "80", "", "25", "32", "UDP-HTTP", "Datagram"}, "UDP-HTTP", 16, true, kDataPartSegment},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PacketCells cells = decodeCells(view(row.datagram));
        // Time and addresses are cleared so the comparison covers only ports, size, protocol and
        // info.
        cells.time = cells.source = cells.destination = "";
        EXPECT_EQ(cells, row.cells);
        const std::vector<HeaderRow> header = decodeHeader(view(row.datagram));
        ASSERT_EQ(header.size(), row.headerRows);
        EXPECT_EQ(header[7].value, row.protocolRow);
        // A non-first fragment's single data row runs from byte 20 to the end; a first fragment's
        // row 11 is instead its source port.
        if (row.headerRows == 12)
            expectDataRow(header[11], 20, static_cast<std::uint32_t>(row.datagram.size() - 20));
        else
            EXPECT_EQ(header[11].title, "source port");
        // Port filters match only the first fragments, while the protocol filter matches any
        // datagram whose byte 9 says TCP, fragment or not.
        EXPECT_EQ(matchFilter(fromHttp, row.datagram), row.portFilterMatches);
        EXPECT_EQ(matchFilter(tcpOnly, row.datagram), row.datagram[9] == kProtocolTcp);
        EXPECT_EQ(locateDataPart(view(row.datagram)).kind, row.dataKind);
    }
}

TEST(PacketDecoder, RowNumbersThePositionAndOrdersCellsByColumn)
{
    const Bytes b = withProtocol(kProtocolUdp, udp(53, 1024, 4));
    // Row numbers are the position plus one, so 0 shows as 1 and 99999 as 100000.
    const PacketRow row = decodeRow(view(b), 0);
    EXPECT_EQ(row.number, "1");
    EXPECT_EQ(decodeRow(view(b), 99999).number, "100000");
    const char* titles[] = {"No.", "Time", "Source", "Destination", "Protocol", "Size", "Info", "S Port", "D Port"};
    const int widths[] = {40, 100, 110, 110, 80, 50, 300, 60, 60};
    const std::string cells[] = {"1", "09:08:07.065", "192.168.1.10", "10.0.0.255", "UDP-DNS", "32", "Datagram",
        "53", "1024"};
    // cell(i) follows the column order, which puts the number first and both ports last, after
    // Info.
    for (std::size_t i = 0; i < kPacketColumnCount; ++i) {
        EXPECT_EQ(kPacketColumns[i].title, titles[i]);
        EXPECT_EQ(kPacketColumns[i].width, widths[i]);
        EXPECT_EQ(row.cell(i), cells[i]) << titles[i];
    }
    // Hour, minute and second are padded to two digits and milliseconds to three, so 9 shows as
    // 009.
    EXPECT_EQ(packetTimeText({2026, 1, 1, 1, 0, 5, 59, 9}), "00:05:59.009");
    // Fields read from files can exceed their range; they show all their digits.
    EXPECT_EQ(packetTimeText({0, 0, 0, 0, 123, 65535, 2, 1234}), "123:65535:02.1234");
}

TEST(PacketDecoder, HeaderRowsOfTcpWithTheirBytes)
{
    // 11 IP rows, 9 TCP rows and a data row make 21.
    const Bytes b = withProtocol(kProtocolTcp, tcp(80, 3000, 1000, 2000, 0x12, 20));
    const std::vector<HeaderRow> rows = decodeHeader(view(b));
    ASSERT_EQ(rows.size(), 21u);
    expectRows(rows, 0, kIpRowsOfTcp, kIpRowColor);
    // hed length and hed flags both point at the two bytes at 32, since the data offset and the
    // flags share that word.
    expectRows(rows, 11,
        {
            {"source port", "80", 20, 2},
            {"dest port", "3000", 22, 2},
            {"seq", "1000", 24, 4},
            {"ack_seq", "2000", 28, 4},
            {"hed length", "5(20)", 32, 2},
            {"hed flags", "0x0012 [Syn,Ack]", 32, 2},
            {"window", "8192", 34, 2},
            {"check", "0xA1B2", 36, 2},
            {"urg_ptr", "7", 38, 2},
        },
        kTcpRowColor);
    // Data follows the 40 bytes of headers and runs for the 20 payload bytes.
    expectDataRow(rows[20], 40, 20);
}

TEST(PacketDecoder, TcpWithoutFlagsShowsTheWordAndOneBlank)
{
    const Bytes b = withProtocol(kProtocolTcp, tcp(1025, 25, 5, 6, 0));
    const std::vector<HeaderRow> rows = decodeHeader(view(b));
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows[16].title, "hed flags");
    // With no flag set the brackets are dropped, but a blank stays after the hex word.
    EXPECT_EQ(rows[16].value, "0x0000 ");
    // Source port 1025 has no service, so destination port 25 names SMTP.
    EXPECT_EQ(rows[7].value, "TCP-SMTP");
    // A data row is given even when the segment carries no data, with length 0.
    expectDataRow(rows[20], 40, 0);
}

TEST(PacketDecoder, OptionsShiftTheTransportAndTheData)
{
    // IHL 6 and a TCP header of 28 bytes.
    const Bytes b = withProtocol(kProtocolTcp, tcp(80, 3000, 1, 2, 0x18, 10, 8), 4);
    // Every TCP offset moves by the 4 IP option bytes: source port at 24, hed length at 24 + 12 =
    // 36, urg_ptr at 24 + 18 = 42, and data at 24 + 28 = 52.
    const std::vector<HeaderRow> rows = decodeHeader(view(b));
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows[1].value, "6(24)");
    EXPECT_EQ(rows[11].title, "source port");
    EXPECT_EQ(rows[11].offset, 24u);
    EXPECT_EQ(rows[15].title, "hed length");
    EXPECT_EQ(rows[15].value, "7(28)");
    EXPECT_EQ(rows[15].offset, 36u);
    EXPECT_EQ(rows[19].offset, 42u);
    expectDataRow(rows[20], 52, 10);

    const DataPartInfo info = locateDataPart(view(b));
    EXPECT_EQ(info.dataLength, 10u);
    // The extracted part skips both sets of options and equals the 10 payload bytes.
    EXPECT_EQ(extractDataPart(view(b)), payload(10));
}

TEST(PacketDecoder, HeaderRowsOfUdpIcmpAndContinuation)
{
    const Bytes u = withProtocol(kProtocolUdp, udp(5000, 137, 6));
    auto rows = decodeHeader(view(u));
    // 11 IP rows, 4 UDP rows and a data row; UDP length 14 is 8 + 6.
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[7].value, "UDP-NBNS");
    expectRows(rows, 11,
        {{"source port", "5000", 20, 2}, {"dest port", "137", 22, 2}, {"length", "14", 24, 2},
            {"check", "0x0C0D", 26, 2}},
        kUdpRowColor);
    expectDataRow(rows[15], 28, 6);

    const Bytes echo = withProtocol(kProtocolIcmp, icmp(8, 0, 32));
    rows = decodeHeader(view(echo));
    // 11 IP rows, then type, code, checksum and a data row. A named type shows its number and name
    // in brackets; the unnamed type 6 shows only its number.
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[7].value, "ICMP");
    expectRows(rows, 11, {{"type", "8 [Echo]", 20, 1}, {"code", "0", 21, 1}, {"checksum", "0xF7FF", 22, 2}},
        kIcmpRowColor);
    expectDataRow(rows[14], 24, 32);

    const Bytes unknown = withProtocol(kProtocolIcmp, icmp(6, 1));
    rows = decodeHeader(view(unknown));
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[11].value, "6");
    expectDataRow(rows[14], 24, 0);

    // A continuation fragment: the IP rows, its "Protcol" without a port's service (the bytes at
    // c are data), and one data row from c.
    Bytes fragment = continuationFragment(30);
    // Writes 53 where a UDP source port would be. This is a continuation, so those bytes are data
    // and the protocol row stays plain UDP.
    put16(fragment, 20, 53);
    rows = decodeHeader(view(fragment));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[5].value, "0x00B9");
    EXPECT_EQ(rows[7].value, "UDP");
    expectDataRow(rows[11], 20, 30);

    // Protocol 47 has no decoder: it gets the IP rows, Unknown in the protocol row, and everything
    // after the header as data.
    Ip gre;
    gre.protocol = 47;
    rows = decodeHeader(view(gre.build(payload(4))));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[7].value, "Unknown");
    expectDataRow(rows[11], 20, 4);
}

TEST(PacketDecoder, HeaderRowsOfIgmpByType)
{
    // Type 0x16 decodes as four rows: type, response, checksum and group address.
    const Bytes v2 = withProtocol(kProtocolIgmp, {0x16, 0x64, 0xFA, 0x04, 239, 1, 2, 3});
    auto rows = decodeHeader(view(v2));
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[7].value, "IGMP");
    expectRows(rows, 11,
        {{"type", "0x16", 20, 1}, {"response", "0x64", 21, 1}, {"checksum", "0xFA04", 22, 2},
            {"groupip", "239.1.2.3", 24, 4}},
        kIgmpRowColor);

    // Type 0x22 skips the byte at 21 and reads the group record count at 26, then the first
    // record's type, aux length, source count and group address. The eight source address bytes
    // after it get no row at all.
    const Bytes v3 = withProtocol(kProtocolIgmp, {0x22, 0, 0x12, 0x34, 0, 0, 0, 1, 4, 0, 0, 2, 224, 0, 0, 251,
                                                     10, 0, 0, 1, 10, 0, 0, 2});
    rows = decodeHeader(view(v3));
    ASSERT_EQ(rows.size(), 18u); // no data row, even with bytes left
    expectRows(rows, 11,
        {{"type", "0x22", 20, 1}, {"checksum", "0x1234", 22, 2}, {"grouprecord", "1", 26, 2},
            {"recordtype", "4", 28, 1}, {"auxdatalen", "0", 29, 1}, {"numsrc", "2", 30, 2},
            {"groupip", "224.0.0.251", 32, 4}},
        kIgmpRowColor);
}

TEST(PacketDecoder, DataPartOfEachKind)
{
    const Bytes syn = withProtocol(kProtocolTcp, tcp(1025, 80, 0x01020304, 0, 0x02, 7));
    DataPartInfo info = locateDataPart(view(syn));
    EXPECT_EQ(info.kind, kDataPartSegment);
    EXPECT_EQ(info.protocol, kProtocolTcp);
    EXPECT_EQ(info.sourceAddr, 0x0A01A8C0u); // 192.168.1.10, first octet lowest
    EXPECT_EQ(info.destAddr, 0xFF00000Au);
    EXPECT_EQ(info.sourcePort, 1025);
    EXPECT_EQ(info.destPort, 80);
    EXPECT_EQ(info.sequence, 0x01020304u);
    EXPECT_EQ(info.dataLength, 7u);
    EXPECT_EQ(info.fragmentOffset, 0u);
    EXPECT_TRUE(info.syn);
    EXPECT_EQ(extractDataPart(view(syn)), payload(7));
    // syn follows only the SYN bit, so an ACK-only segment has it false.
    EXPECT_FALSE(locateDataPart(view(withProtocol(kProtocolTcp, tcp(1, 2, 3, 4, 0x10)))).syn);

    const Bytes u = withProtocol(kProtocolUdp, udp(5000, 53, 9));
    info = locateDataPart(view(u));
    // The fields in order are kind, protocol, source, destination, both ports, identification
    // 0x1234, data length, fragment offset and syn.
    EXPECT_EQ(info, (DataPartInfo {kDataPartSegment, kProtocolUdp, 0x0A01A8C0u, 0xFF00000Au, 5000, 53, 0x1234, 9, 0,
                        false}));
    EXPECT_EQ(extractDataPart(view(u)), payload(9));

    const Bytes fragment = continuationFragment(30);
    info = locateDataPart(view(fragment));
    // A continuation has no ports, and its data length is everything after the IP header. Its
    // offset stays in 8-byte units, 185, not 1480 bytes.
    EXPECT_EQ(info, (DataPartInfo {kDataPartContinuation, kProtocolUdp, 0x0A01A8C0u, 0xFF00000Au, 0, 0, 0x1234, 30,
                        185, false}));
    EXPECT_EQ(extractDataPart(view(fragment)), payload(30));
    EXPECT_TRUE(isContinuationFragment(fragment));
    EXPECT_EQ(fragmentOffset(fragment), 185);
    EXPECT_FALSE(isContinuationFragment(u));

    // A first fragment (more-fragments bit, offset 0) still has its UDP header.
    Ip first;
    first.protocol = kProtocolUdp;
    first.fragmentWord = 0x2000;
    EXPECT_EQ(locateDataPart(view(first.build(udp(5000, 53, 3)))).kind, kDataPartSegment);
    // A later fragment of TCP is one as well, and has no segment to join.
    Ip tcpFragment;
    // Offset 16 units with no flag set: a later fragment even though the more-fragments bit is
    // clear.
    tcpFragment.fragmentWord = 0x0010;
    const Bytes laterTcp = tcpFragment.build(tcp(1, 2, 3, 4, 0, 5));
    EXPECT_TRUE(isContinuationFragment(laterTcp));
    // A non-first TCP fragment keeps the addresses, but kind and protocol stay 0, so nothing is
    // extracted.
    EXPECT_EQ(locateDataPart(view(laterTcp)), (DataPartInfo {0, 0, 0x0A01A8C0u, 0xFF00000Au}));
    EXPECT_TRUE(extractDataPart(view(laterTcp)).empty());

    const Bytes echo = withProtocol(kProtocolIcmp, icmp(8, 0, 32));
    // ICMP has no data part to join; only the addresses are filled.
    EXPECT_EQ(locateDataPart(view(echo)), (DataPartInfo {0, 0, 0x0A01A8C0u, 0xFF00000Au}));
    EXPECT_TRUE(extractDataPart(view(echo)).empty());
    // A TCP segment without payload extracts to nothing.
    EXPECT_TRUE(extractDataPart(view(withProtocol(kProtocolTcp, tcp(1, 2, 3, 4, 0x10)))).empty());
}

TEST(PacketDecoder, EmptyAndShortDatagramsShowWhatIsPresent)
{
    const Bytes empty;
    // With no bytes only the time and a size of 0 are shown, and the header pane has one truncated
    // row at offset 0 of length 0.
    EXPECT_EQ(decodeCells(view(empty)), (PacketCells {"09:08:07.065", "", "", "", "", "0", "", ""}));
    auto rows = decodeHeader(view(empty));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (HeaderRow {"truncated", "0 Byte", 0, 0, kIpRowColor, false}));
    EXPECT_EQ(locateDataPart(view(empty)), DataPartInfo {});

    // 19 bytes: the source is there, the destination is not.
    const Bytes full = withProtocol(kProtocolTcp, tcp(80, 25, 1, 2, 0x10));
    // The source address occupies bytes 12 to 15 and the destination 16 to 19, so 19 bytes keep
    // the source and leave 3 destination bytes as the truncated row.
    const Bytes b19(full.begin(), full.begin() + 19);
    EXPECT_EQ(decodeCells(view(b19)), (PacketCells {"09:08:07.065", "192.168.1.10", "", "", "", "19", "TCP", ""}));
    rows = decodeHeader(view(b19));
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[9].title, "Source");
    EXPECT_EQ(rows[10], (HeaderRow {"truncated", "3 Byte", 16, 3, kIpRowColor, false}));
    EXPECT_EQ(locateDataPart(view(b19)).sourceAddr, 0x0A01A8C0u);
    EXPECT_EQ(locateDataPart(view(b19)).kind, kDataPartNone);

    // Cut inside the TCP flag word: ports are there, Info is not.
    const Bytes b33(full.begin(), full.begin() + 33);
    // Bytes 32 and 33 hold the data offset and the flags. With only byte 32 present, the four
    // earlier TCP rows appear, followed by one truncated byte in TCP colour.
    EXPECT_EQ(decodeCells(view(b33)),
        (PacketCells {"09:08:07.065", "192.168.1.10", "80", "10.0.0.255", "25", "33", "TCP-HTTP", ""}));
    rows = decodeHeader(view(b33));
    ASSERT_EQ(rows.size(), 16u);
    EXPECT_EQ(rows[15], (HeaderRow {"truncated", "1 Byte", 32, 1, kTcpRowColor, false}));
    EXPECT_EQ(locateDataPart(view(b33)).kind, kDataPartNone);

    // Cut inside the source port: no service, no port cells.
    const Bytes b21(full.begin(), full.begin() + 21);
    // One byte of the source port is not enough for either port, so neither the port cells nor a
    // service appear.
    EXPECT_EQ(decodeCells(view(b21)),
        (PacketCells {"09:08:07.065", "192.168.1.10", "", "10.0.0.255", "", "21", "TCP", ""}));
    EXPECT_EQ(decodeHeader(view(b21))[7].value, "TCP");

    // A UDP header cut short has no data part, and no data row.
    const Bytes u = withProtocol(kProtocolUdp, udp(53, 1024, 4));
    // Seven of the eight UDP header bytes: the ports and length are there and Info still says
    // Datagram, while the checksum's first byte becomes the truncated row at 26.
    const Bytes u27(u.begin(), u.begin() + 27);
    EXPECT_EQ(decodeCells(view(u27)).info, "Datagram");
    EXPECT_EQ(locateDataPart(view(u27)).kind, kDataPartNone);
    rows = decodeHeader(view(u27));
    EXPECT_EQ(rows.back(), (HeaderRow {"truncated", "1 Byte", 26, 1, kUdpRowColor, false}));
}

TEST(PacketDecoder, BadHeaderLengthsStayInsideTheBytes)
{
    // IHL below 5: only the IP fields; the transport's start is unknown.
    Bytes low = withProtocol(kProtocolTcp, tcp(80, 25, 1, 2, 0x10, 4));
    // IHL 2 claims an 8-byte header, shorter than the fixed fields, so the eleven IP rows are
    // shown and nothing after them is decoded.
    low[0] = 0x42;
    EXPECT_EQ(decodeCells(view(low)),
        (PacketCells {"09:08:07.065", "192.168.1.10", "", "10.0.0.255", "", "44", "TCP", ""}));
    auto rows = decodeHeader(view(low));
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[1].value, "2(8)");
    EXPECT_EQ(locateDataPart(view(low)).kind, kDataPartNone);

    // IHL 15 on a 30-byte datagram: the options run past the end.
    Bytes high = withProtocol(kProtocolUdp, udp(53, 1024, 2));
    // IHL 15 claims 60 bytes on a 30-byte datagram. The ten bytes after the fixed fields become
    // the truncated row in IP colour, and no ports are read.
    high[0] = 0x4F;
    rows = decodeHeader(view(high));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[11], (HeaderRow {"truncated", "10 Byte", 20, 10, kIpRowColor, false}));
    EXPECT_EQ(decodeCells(view(high)).sourcePort, "");
    EXPECT_EQ(decodeCells(view(high)).protocol, "UDP");

    // A TCP header length beyond the datagram: TCP rows, then "truncated" from its options.
    Bytes longTcp = withProtocol(kProtocolTcp, tcp(80, 25, 1, 2, 0x10, 6));
    // Data offset 15 claims a 60-byte TCP header while only 26 TCP bytes exist. The nine base rows
    // come first, then the 6 bytes from 40 as truncated. The data part is still a segment, but of
    // length 0.
    longTcp[32] = 0xF0;
    rows = decodeHeader(view(longTcp));
    ASSERT_EQ(rows.size(), 21u);
    EXPECT_EQ(rows[15].value, "15(60)");
    EXPECT_EQ(rows[20], (HeaderRow {"truncated", "6 Byte", 40, 6, kTcpRowColor, false}));
    DataPartInfo info = locateDataPart(view(longTcp));
    EXPECT_EQ(info.kind, kDataPartSegment);
    EXPECT_EQ(info.dataLength, 0u);
    EXPECT_TRUE(extractDataPart(view(longTcp)).empty());

    // A TCP header length below 20: no data row, no data.
    Bytes shortTcp = withProtocol(kProtocolTcp, tcp(80, 25, 1, 2, 0x10, 6));
    // Data offset 2 claims an 8-byte header: the base rows still appear, ending at urg_ptr, with
    // no data row and no data.
    shortTcp[32] = 0x20;
    rows = decodeHeader(view(shortTcp));
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows.back().title, "urg_ptr");
    EXPECT_EQ(locateDataPart(view(shortTcp)).dataLength, 0u);
}

TEST(PacketDecoder, DatagramsCutAtEveryLengthDecodeSafely)
{
    // An IGMP type 0x22 report of one record with no source addresses.
    Bytes igmp3 {0x22, 0, 0x12, 0x34, 0, 0, 0, 1, 4, 0, 0, 2, 224, 0, 0, 251};
    const Bytes fulls[] = {
        withProtocol(kProtocolTcp, tcp(80, 3000, 1, 2, 0x12, 9, 12), 8),
        withProtocol(kProtocolUdp, udp(53, 1024, 5), 4),
        withProtocol(kProtocolIcmp, icmp(0, 0, 6)),
        withProtocol(kProtocolIgmp, {0x16, 0x64, 0xFA, 0x04, 239, 1, 2, 3}),
        withProtocol(kProtocolIgmp, igmp3),
        continuationFragment(9),
    };
    for (const Bytes& full : fulls) {
        const auto fullRows = decodeHeader(view(full));
        // Every prefix is tried, from 0 bytes through the whole datagram.
        for (std::size_t n = 0; n <= full.size(); ++n) {
            // An exact-size copy, so that ASan sees any read past the end.
            const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            SCOPED_TRACE(n);
            expectSound(cut);
            // The rows before "truncated" are the whole datagram's, at the same bytes.
            const auto rows = decodeHeader(view(cut));
            // The comparison stops at the first truncated or data row, since those are the rows
            // whose length depends on the cut.
            for (std::size_t i = 0; i < rows.size() && rows[i].title != kTruncatedRowTitle && !rows[i].isData; ++i) {
                ASSERT_LT(i, fullRows.size());
                EXPECT_EQ(rows[i].title, fullRows[i].title);
                EXPECT_EQ(rows[i].offset, fullRows[i].offset);
            }
        }
    }
}

TEST(PacketDecoder, RandomBytesDecodeSafely)
{
    // A fixed seed, so each run sees the same 3000 inputs.
    std::mt19937 random(20260302);
    const std::uint8_t protocols[] = {1, 2, 6, 17, 0, 255};
    for (int round = 0; round < 3000; ++round) {
        // From 0 to 89 bytes. Three rounds in four then force version 4 with a random IHL, while
        // the fourth stays fully random.
        Bytes b(random() % 90);
        for (auto& byte : b)
            byte = static_cast<std::uint8_t>(random());
        // Mostly plausible headers, so that the transports are reached.
        if (!b.empty() && round % 4 != 0)
            b[0] = static_cast<std::uint8_t>(0x40 | (random() % 16));
        // Byte 9 is the protocol and is set only once the datagram reaches it. The list adds 0 and
        // 255 to the four decoded protocols.
        if (b.size() > 9 && round % 4 != 0)
            b[9] = protocols[random() % std::size(protocols)];
        SCOPED_TRACE(round);
        // The three free readers are called only to show they stay inside the bytes; their results
        // are not checked.
        expectSound(b);
        (void)isContinuationFragment(b);
        (void)fragmentOffset(b);
        (void)ipHeaderLength(b);
    }
}
