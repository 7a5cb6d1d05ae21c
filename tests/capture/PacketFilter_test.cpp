// Packet filters: matching on real IPv4 datagrams (short, fragmented, with options), the shown
// and colour decisions of the three modes, the .wkc file byte for byte and against damaged
// input, and default.wkc's fallback to the built-in list.
#include "capture/PacketFilter.h"
#include "capture/FilterEditing.h"

#include "../support/TempDir.h"
#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "platform/ByteWriter.h"
#include "platform/FileIo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>

using namespace wirelisk;
using namespace wirelisk::capture;

namespace {

// Raw IPv4 protocol numbers, as written into byte 9 of a built datagram. The entries' protocol
// indexes are a separate numbering: kFilterUdp is stored as 2 in the file image, while UDP's
// protocol number is 17.
constexpr std::uint8_t kTcp = 6;
constexpr std::uint8_t kUdp = 17;
constexpr std::uint8_t kIcmp = 1;
constexpr std::uint8_t kIgmp = 2;

// Default source and destination of every built datagram. The address conditions below are set to
// one or the other.
constexpr Ipv4 kHostA = commset::ipv4(192, 168, 1, 10);
constexpr Ipv4 kHostB = commset::ipv4(10, 0, 0, 2);

// Each field has a default, so a designated initialiser names only what a case changes. For
// example, build({.protocol = kUdp}) keeps ports 1025 and 80 and the 16-byte payload.
struct Datagram {
    std::uint8_t protocol = kTcp;
    Ipv4 source = kHostA;
    Ipv4 dest = kHostB;
    std::uint16_t sourcePort = 1025;
    std::uint16_t destPort = 80;
    std::uint16_t fragmentWord = 0; // flags and fragment offset, as at byte 6
    // Header length in 4-byte words. The default 5 gives the minimal 20-byte header, and 6 puts 4
    // bytes of options in front of the ports.
    std::uint8_t headerWords = 5;
    std::size_t payload = 16;
};

// An IPv4 datagram with a transport header of 20 bytes after the IP header (ports first).
Bytes build(const Datagram& d)
{
    // With the defaults this is 5 * 4 = 20 header bytes, then 20 transport bytes and 16 payload
    // bytes, 56 in all.
    const std::size_t headerLength = static_cast<std::size_t>(d.headerWords) * 4;
    Bytes b(headerLength + 20 + d.payload, 0);
    // Version 4 goes in the high nibble and the word count in the low nibble, so the default
    // header starts with 0x45.
    b[0] = static_cast<std::uint8_t>(0x40 | d.headerWords);
    // The total length field, bytes 2 and 3 high byte first, is set to the whole buffer size.
    b[2] = static_cast<std::uint8_t>(b.size() >> 8);
    b[3] = static_cast<std::uint8_t>(b.size());
    b[6] = static_cast<std::uint8_t>(d.fragmentWord >> 8);
    b[7] = static_cast<std::uint8_t>(d.fragmentWord);
    // The TTL is fixed at 64; the ttl64 byte conditions in the matching test rely on it.
    b[8] = 64;
    b[9] = d.protocol;
    // Source address at byte 12 and destination at byte 16. The cut() cases end just inside these,
    // so a condition on a cut field can be tested.
    platform::storeU32(&b[12], d.source);
    platform::storeU32(&b[16], d.dest);
    // The buffer always holds headerLength + 20 bytes, so this holds for every built datagram.
    // With headerWords 4 the ports land on bytes 16 to 19, over the destination written just
    // above.
    if (headerLength + 4 <= b.size()) {
        b[headerLength] = static_cast<std::uint8_t>(d.sourcePort >> 8);
        b[headerLength + 1] = static_cast<std::uint8_t>(d.sourcePort);
        b[headerLength + 2] = static_cast<std::uint8_t>(d.destPort >> 8);
        b[headerLength + 3] = static_cast<std::uint8_t>(d.destPort);
    }
    // Payload bytes are 0xA0 plus their index, truncated to 8 bits, so each one is known. The
    // default datagram's last byte, at index 55, is 0xD7.
    for (std::size_t i = headerLength + 20; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(0xA0 + i);
    return b;
}

// Takes the datagram by value and shortens the copy, so the caller's datagram stays whole. Every
// caller passes a smaller size.
Bytes cut(Bytes b, std::size_t size)
{
    b.resize(size);
    return b;
}

// Starts from a checked entry and lets the callback set the conditions. A captureless lambda
// converts to the function pointer, which is why every call passes one.
FilterEntry entryWith(void (*set)(FilterEntry&))
{
    FilterEntry e;
    e.checked = true;
    set(e);
    return e;
}

// Little-endian pieces of a hand-built file image.
void le32(Bytes& out, std::uint32_t v)
{
    // Least significant byte first: 63 appends 3F 00 00 00.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void put(Bytes& out, std::initializer_list<std::uint8_t> bytes)
{
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// Two entries: a checked one with every field and two byte conditions and a CP932 name, and an
// unchecked one with the defaults.
FilterList fixtureList()
{
    FilterEntry first;
    first.name = "\x83\x65\x83\x58\x83\x67"; // "テスト" in CP932
    first.checked = true;
    first.sourceIp = commset::ipv4(192, 168, 1, 10);
    first.destIp = commset::ipv4(10, 0, 0, 2);
    // The image stores this index as the little-endian word 2 at record offset 12.
    first.protocolIndex = kFilterUdp;
    first.sourcePort = 0x1234;
    first.destPort = 53;
    first.textColor = rgbColor(0x11, 0x22, 0x33);
    first.backColor = rgbColor(0xCC, 0xFF, 0xCC);
    // Pairs of datagram offset and byte value. Offset 5 comes after 0x20, and the round trip
    // compares whole vectors, so the order given is the order kept.
    first.byteConditions = {{0x00000020, 0xAB}, {0x00000005, 0x01}};
    FilterEntry second;
    // Every other field keeps the FilterEntry defaults, unchecked included. The second record is
    // therefore the all-default layout apart from its name.
    second.name = "New Name";
    return {first, second};
}

Bytes fixtureImage()
{
    // Written field by field by hand, so the writer is checked against a layout it does not
    // produce itself. Record data offsets are: 0 checked, 4 source address, 8 destination, 12
    // protocol index, 16 and 18 ports, 20 and 24 colours, 28 reserved, 32 condition count, 36
    // onward the offset/value pairs, then the name length and the name.
    Bytes f;
    // Four magic bytes, then the entry count.
    put(f, {'w', 'k', 'c', 0});
    le32(f, 2);
    // First entry: L = 41 + 8 * 2 + 6.
    le32(f, 63);
    // The 41 in L is 36 fixed bytes, 4 for the name length and 1 for the name's zero byte. The 6
    // is the name length without that zero, and each condition adds 8.
    le32(f, 1);
    put(f, {192, 168, 1, 10});
    put(f, {10, 0, 0, 2});
    le32(f, 2);
    // Ports are stored high byte first, unlike the little-endian words: 0x1234 becomes 12 34.
    put(f, {0x12, 0x34});
    put(f, {0x00, 53});
    // Colours are stored as R, G, B and a zero top byte.
    put(f, {0x11, 0x22, 0x33, 0x00});
    put(f, {0xCC, 0xFF, 0xCC, 0x00});
    le32(f, 0);
    le32(f, 2);
    le32(f, 0x20);
    le32(f, 0xAB);
    le32(f, 5);
    le32(f, 1);
    // The name length counts the name bytes only; the next line writes 7 bytes, the zero included.
    le32(f, 6);
    put(f, {0x83, 0x65, 0x83, 0x58, 0x83, 0x67, 0});
    // Second entry: L = 41 + 8.
    le32(f, 49);
    le32(f, 0);
    le32(f, 0);
    le32(f, 0);
    le32(f, 0);
    put(f, {0, 0, 0, 0});
    put(f, {0x00, 0x00, 0x00, 0x00});
    // White background, the default colour of a fresh entry.
    put(f, {0xFF, 0xFF, 0xFF, 0x00});
    le32(f, 0);
    le32(f, 0);
    // 8 for "New Name", which is written with 9 bytes.
    le32(f, 8);
    put(f, {'N', 'e', 'w', ' ', 'N', 'a', 'm', 'e', 0});
    return f;
}

// Offset of the first record's data in the fixture.
constexpr std::size_t kFirstData = 12;

// A one-entry list that differs from every list the tests expect to read. Passing it in shows that
// a failed parse or load leaves the caller's list alone, and a successful one replaces it whole.
FilterList sentinelList()
{
    FilterEntry e;
    e.name = "untouched";
    return {e};
}

} // namespace

// A fresh entry is unchecked with no conditions and a black-on-white colour pair, and takes its
// name from the message catalog. The built-in list is 16 checked entries that differ only in name,
// ports and colours.
TEST(PacketFilter, NewEntryAndBuiltInList)
{
    const FilterEntry fresh = newFilterEntry();
    EXPECT_EQ(fresh.name, "New Name");
    EXPECT_EQ(fresh.name, commset::messageText(commset::msg::text::NewFilterName));
    EXPECT_FALSE(fresh.checked);
    EXPECT_EQ(fresh.sourceIp, 0u);
    EXPECT_EQ(fresh.destIp, 0u);
    EXPECT_EQ(fresh.protocolIndex, 0);
    EXPECT_EQ(fresh.sourcePort, 0);
    EXPECT_EQ(fresh.destPort, 0);
    EXPECT_EQ(fresh.textColor, 0x000000u);
    EXPECT_EQ(fresh.backColor, 0xFFFFFFu);
    EXPECT_EQ(fresh.reserved, 0u);
    EXPECT_TRUE(fresh.byteConditions.empty());

    // Each port appears twice, once as a source port and then as a destination port, in the order
    // the list must hold.
    const struct {
        const char* name;
        std::uint16_t source;
        std::uint16_t dest;
        Colorref text;
        Colorref back;
    } expected[] = {
        {"NBNS", 137, 0, rgbColor(0, 0, 0x88), rgbColor(0xCC, 0xCC, 0xFF)},
        {"NBNS", 0, 137, rgbColor(0, 0, 0x88), rgbColor(0xCC, 0xCC, 0xFF)},
        {"NBNS", 138, 0, rgbColor(0, 0, 0x88), rgbColor(0xCC, 0xCC, 0xFF)},
        {"NBNS", 0, 138, rgbColor(0, 0, 0x88), rgbColor(0xCC, 0xCC, 0xFF)},
        {"NBNS", 139, 0, rgbColor(0, 0, 0x88), rgbColor(0xCC, 0xCC, 0xFF)},
        {"NBNS", 0, 139, rgbColor(0, 0, 0x88), rgbColor(0xCC, 0xCC, 0xFF)},
        {"SMB", 445, 0, rgbColor(0, 0x88, 0x88), rgbColor(0xCC, 0xFF, 0xFF)},
        {"SMB", 0, 445, rgbColor(0, 0x88, 0x88), rgbColor(0xCC, 0xFF, 0xFF)},
        {"HTTP", 80, 0, rgbColor(0, 0x88, 0), rgbColor(0xCC, 0xFF, 0xCC)},
        {"HTTP", 0, 80, rgbColor(0, 0x88, 0), rgbColor(0xCC, 0xFF, 0xCC)},
        {"POP3", 110, 0, rgbColor(0, 0x88, 0), rgbColor(0xCC, 0xFF, 0xCC)},
        {"POP3", 0, 110, rgbColor(0, 0x88, 0), rgbColor(0xCC, 0xFF, 0xCC)},
        {"SMTP", 25, 0, rgbColor(0, 0x88, 0), rgbColor(0xCC, 0xFF, 0xCC)},
        {"SMTP", 0, 25, rgbColor(0, 0x88, 0), rgbColor(0xCC, 0xFF, 0xCC)},
        {"DNS", 53, 0, rgbColor(0, 0x88, 0), rgbColor(0xCC, 0xFF, 0xCC)},
        {"DNS", 0, 53, rgbColor(0, 0x88, 0), rgbColor(0xCC, 0xFF, 0xCC)},
    };
    const FilterList list = builtInFilters();
    ASSERT_EQ(list.size(), std::size(expected));
    for (std::size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        // The expected entry is a default FilterEntry with only these fields set. So every
        // built-in entry also has no addresses, protocol index 0 and no byte conditions.
        FilterEntry want;
        want.name = expected[i].name;
        want.checked = true;
        want.sourcePort = expected[i].source;
        want.destPort = expected[i].dest;
        want.textColor = expected[i].text;
        want.backColor = expected[i].back;
        EXPECT_EQ(list[i], want);
    }
}

// A condition holds only if the bytes it reads are in the datagram. A cut-off field, a port in a
// continuation fragment, or a port on a packet that is neither TCP nor UDP makes it fail. An entry
// with no conditions matches even an empty datagram.
TEST(PacketFilter, MatchesEachConditionOnlyWithinTheDatagram)
{
    const Bytes tcp = build({});
    const Bytes udp = build({.protocol = kUdp, .sourcePort = 53, .destPort = 3000});
    const Bytes icmp = build({.protocol = kIcmp});
    const Bytes igmp = build({.protocol = kIgmp});
    const Bytes withOptions = build({.headerWords = 6}); // ports at byte 24
    const Bytes firstFragment = build({.protocol = kUdp, .sourcePort = 53, .fragmentWord = 0x2000}); // MF set, offset 0
    // MF is clear and the fragment offset is 185, that is 185 * 8 = 1480 bytes into the original.
    // Its first bytes after the header are not ports, so a port condition fails while a protocol
    // condition still holds.
    const Bytes udpContinuation = build({.protocol = kUdp, .sourcePort = 53, .fragmentWord = 0x00B9});
    // MF is set with offset 1. A non-zero offset alone makes it a continuation fragment.
    const Bytes tcpContinuation = build({.fragmentWord = 0x2001});
    // A header length of 4 words is 16 bytes, below the 20-byte minimum, so no port is read.
    const Bytes badHeaderLength = build({.headerWords = 4});
    const Bytes onlySourcePort = cut(tcp, 22);  // the ports need 24 bytes
    const Bytes bothPorts = cut(tcp, 24);
    // The destination address is bytes 16 to 19, so 19 bytes leave it one short, while the source
    // address at 12 to 15 stays whole. The 15-byte cut below drops the source address too.
    const Bytes noDestIp = cut(tcp, 19);
    const Bytes noSourceIp = cut(tcp, 15);
    // The protocol byte is at index 9 and needs 10 bytes.
    const Bytes noProtocol = cut(tcp, 9);
    const Bytes empty;

    const auto any = entryWith([](FilterEntry&) {});
    const auto fromA = entryWith([](FilterEntry& e) { e.sourceIp = kHostA; });
    const auto fromB = entryWith([](FilterEntry& e) { e.sourceIp = kHostB; });
    const auto toB = entryWith([](FilterEntry& e) { e.destIp = kHostB; });
    const auto aToB = entryWith([](FilterEntry& e) { e.sourceIp = kHostA; e.destIp = kHostB; });
    const auto tcpOnly = entryWith([](FilterEntry& e) { e.protocolIndex = kFilterTcp; });
    const auto udpOnly = entryWith([](FilterEntry& e) { e.protocolIndex = kFilterUdp; });
    const auto icmpOnly = entryWith([](FilterEntry& e) { e.protocolIndex = kFilterIcmp; });
    const auto igmpOnly = entryWith([](FilterEntry& e) { e.protocolIndex = kFilterIgmp; });
    const auto unknownIndex = entryWith([](FilterEntry& e) { e.protocolIndex = 9; }); // compares with 0
    const auto source1025 = entryWith([](FilterEntry& e) { e.sourcePort = 1025; });
    const auto source53 = entryWith([](FilterEntry& e) { e.sourcePort = 53; });
    const auto dest80 = entryWith([](FilterEntry& e) { e.destPort = 80; });
    const auto dest3000 = entryWith([](FilterEntry& e) { e.destPort = 3000; });
    const auto ports1025To80 = entryWith([](FilterEntry& e) { e.sourcePort = 1025; e.destPort = 80; });
    const auto ports1025To81 = entryWith([](FilterEntry& e) { e.sourcePort = 1025; e.destPort = 81; });
    const auto udpFrom53 = entryWith([](FilterEntry& e) { e.protocolIndex = kFilterUdp; e.sourcePort = 53; });
    // Byte conditions count offsets from the datagram's first byte; offset 8 is the TTL that build
    // sets to 64.
    const auto ttl64 = entryWith([](FilterEntry& e) { e.byteConditions = {{8, 64}}; });
    const auto ttl64AndTcp = entryWith([](FilterEntry& e) { e.byteConditions = {{8, 64}, {9, kTcp}}; });
    const auto ttl64AndUdp = entryWith([](FilterEntry& e) { e.byteConditions = {{8, 64}, {9, kUdp}}; });
    // The last offset is 55 for the default 56-byte datagram. The condition at 55 expects 0xD7,
    // and the one at 56 lies just past the end.
    const std::uint32_t lastOffset = static_cast<std::uint32_t>(tcp.size() - 1);
    auto lastByte = entryWith([](FilterEntry&) {});
    lastByte.byteConditions = {{lastOffset, tcp.back()}};
    auto pastEnd = entryWith([](FilterEntry&) {});
    pastEnd.byteConditions = {{lastOffset + 1, 0}};
    // The row expects no match, even though this offset plus one would wrap to 0 in 32-bit
    // arithmetic.
    const auto farPastEnd = entryWith([](FilterEntry& e) { e.byteConditions = {{0xFFFFFFFFu, 0}}; });
    // A copy of fromA with the flag cleared. Its row shows that matchFilter does not look at
    // checked.
    auto unchecked = fromA;
    unchecked.checked = false;

    const struct {
        const char* what;
        const FilterEntry& entry;
        const Bytes& packet;
        bool matches;
    } rows[] = {
        {"no condition, tcp", any, tcp, true},
        {"no condition, empty datagram", any, empty, true},
        {"source address", fromA, tcp, true},
        {"other source address", fromB, tcp, false},
        {"dest address", toB, tcp, true},
        {"dest address is not the source", fromB, udp, false},
        {"both addresses", aToB, icmp, true},
        {"unchecked is matched all the same", unchecked, tcp, true},
        {"tcp", tcpOnly, tcp, true},
        {"tcp on udp", tcpOnly, udp, false},
        {"udp", udpOnly, udp, true},
        {"icmp", icmpOnly, icmp, true},
        {"icmp on igmp", icmpOnly, igmp, false},
        {"igmp", igmpOnly, igmp, true},
        {"unknown index on tcp", unknownIndex, tcp, false},
        {"tcp source port", source1025, tcp, true},
        {"tcp dest port", dest80, tcp, true},
        {"tcp both ports", ports1025To80, tcp, true},
        {"tcp one port wrong", ports1025To81, tcp, false},
        {"udp source port", source53, udp, true},
        {"udp dest port", dest3000, udp, true},
        {"udp port on tcp", dest3000, tcp, false},
        {"udp and port", udpFrom53, udp, true},
        {"port behind ip options", source1025, withOptions, true},
        {"udp first fragment", source53, firstFragment, true},
        {"udp continuation fragment", source53, udpContinuation, false},
        {"udp continuation fragment, protocol only", udpOnly, udpContinuation, true},
        {"tcp continuation fragment", source1025, tcpContinuation, false},
        {"port on icmp", source1025, icmp, false},
        {"port on igmp", dest80, igmp, false},
        {"header length below 20", source1025, badHeaderLength, false},
        {"datagram ends inside the ports", source1025, onlySourcePort, false},
        {"datagram ends after the ports", ports1025To80, bothPorts, true},
        {"dest address cut off", toB, noDestIp, false},
        {"source address still there", fromA, noDestIp, true},
        {"source address cut off", fromA, noSourceIp, false},
        {"protocol cut off", tcpOnly, noProtocol, false},
        {"port on empty datagram", dest80, empty, false},
        {"byte condition", ttl64, tcp, true},
        {"byte conditions all hold", ttl64AndTcp, tcp, true},
        {"one byte condition fails", ttl64AndUdp, tcp, false},
        {"byte condition on the last byte", lastByte, tcp, true},
        {"byte condition at the length", pastEnd, tcp, false},
        {"byte condition far past the end", farPastEnd, tcp, false},
        {"byte condition on empty datagram", ttl64, empty, false},
    };
    // Each row is tried on the raw bytes and on the fields read out first, so both overloads must
    // agree.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(matchFilter(row.entry, row.packet), row.matches);
        EXPECT_EQ(matchFilter(row.entry, readPacketFields(row.packet)), row.matches);
    }
}

TEST(PacketFilter, ShownPacketsForEachMode)
{
    // http comes from port 80 and dns goes to port 53. Only the first is matched by the checked
    // entry below.
    const Bytes http = build({.sourcePort = 80, .destPort = 40000});
    const Bytes dns = build({.protocol = kUdp, .sourcePort = 40001, .destPort = 53});
    const Bytes ping = build({.protocol = kIcmp});
    // Three bytes hold no field a filter reads, so nothing can match.
    const Bytes runt = cut(http, 3);

    FilterEntry httpChecked = entryWith([](FilterEntry& e) { e.sourcePort = 80; });
    FilterEntry dnsUnchecked = entryWith([](FilterEntry& e) { e.destPort = 53; });
    dnsUnchecked.checked = false;
    // Only the port-80 entry is checked. The port-53 entry would match dns, but the show modes
    // count checked entries only.
    const FilterList list = {httpChecked, dnsUnchecked};
    FilterList noneChecked = list;
    for (FilterEntry& e : noneChecked)
        e.checked = false;
    const FilterList emptyList;

    // Casts a value outside the named modes into the enum, so the unknown-mode column can be
    // tested.
    const auto modeOf = [](int value) { return static_cast<FilterMode>(value); };
    const struct {
        const char* what;
        const FilterList& filters;
        const Bytes& packet;
        bool shown[4]; // modes 0, 1, 2 and an unknown 7
    } rows[] = {
        {"matches a checked entry", list, http, {true, true, false, true}},
        {"matches only an unchecked entry", list, dns, {true, false, true, true}},
        {"matches nothing", list, ping, {true, false, true, true}},
        {"too short for any field", list, runt, {true, false, true, true}},
        {"no entry checked", noneChecked, http, {true, false, true, true}},
        {"empty list", emptyList, http, {true, false, true, true}},
    };
    // Mode 0 shows every packet. Mode 1 shows only packets that match a checked entry, and mode 2
    // shows the rest. The unknown mode 7 shows everything, like mode 0.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(isShown(row.filters, FilterMode::ShowAll, row.packet), row.shown[0]);
        EXPECT_EQ(isShown(row.filters, FilterMode::ShowChecked, row.packet), row.shown[1]);
        EXPECT_EQ(isShown(row.filters, FilterMode::HideChecked, row.packet), row.shown[2]);
        EXPECT_EQ(isShown(row.filters, modeOf(7), row.packet), row.shown[3]);
        // The PacketView overload, with a default capture time, must decide as the byte overload
        // does.
        const PacketView view {CaptureTime {}, row.packet};
        EXPECT_EQ(isShown(row.filters, FilterMode::ShowChecked, view), row.shown[1]);
    }

    // With mode 1 and nothing checked the list stays empty, whatever the packets.
    for (const Bytes* packet : {&http, &dns, &ping, &runt})
        EXPECT_FALSE(isShown(noneChecked, FilterMode::ShowChecked, *packet));
}

// rowColors takes the colours of the first entry that matches; which entries count depends on the
// mode. matchedRowColors gives the same colours but returns nullopt when nothing matches, while
// rowColors then gives black on white.
TEST(PacketFilter, RowColoursComeFromTheFirstMatchingEntry)
{
    const Bytes http = build({.sourcePort = 80, .destPort = 40000});
    const Bytes dns = build({.protocol = kUdp, .sourcePort = 40001, .destPort = 53});
    const Bytes ping = build({.protocol = kIcmp});

    // The built-in list in mode 0: HTTP from port 80 is dark green on light green.
    const FilterList builtIn = builtInFilters();
    // Source port 80 reaches the HTTP pair; the NBNS and SMB entries before it need other ports.
    EXPECT_EQ(rowColors(builtIn, FilterMode::ShowAll, http), (RowColors {rgbColor(0, 0x88, 0), rgbColor(0xCC, 0xFF, 0xCC)}));
    // DNS matches by destination port 53 and has the same colours as HTTP.
    EXPECT_EQ(rowColors(builtIn, FilterMode::ShowAll, dns), (RowColors {rgbColor(0, 0x88, 0), rgbColor(0xCC, 0xFF, 0xCC)}));
    // No built-in entry matches ICMP without ports, so rowColors falls back to black on white
    // while matchedRowColors reports no match.
    EXPECT_EQ(rowColors(builtIn, FilterMode::ShowAll, ping), (RowColors {kFilterBlack, kFilterWhite}));
    EXPECT_EQ(matchedRowColors(builtIn, FilterMode::ShowAll, ping), std::nullopt);

    constexpr RowColors kRed {rgbColor(0xFF, 0, 0), rgbColor(0x20, 0, 0)};
    constexpr RowColors kBlue {rgbColor(0, 0, 0xFF), rgbColor(0, 0, 0x20)};
    constexpr RowColors kGrey {rgbColor(0x80, 0x80, 0x80), rgbColor(0x10, 0x10, 0x10)};
    // The entries are ordered so that the first, unchecked, matches any TCP packet, the second
    // needs source port 80, and the third matches everything.
    FilterEntry tcpUnchecked = entryWith([](FilterEntry& e) { e.protocolIndex = kFilterTcp; });
    tcpUnchecked.checked = false;
    tcpUnchecked.textColor = kRed.text;
    tcpUnchecked.backColor = kRed.back;
    FilterEntry port80 = entryWith([](FilterEntry& e) { e.sourcePort = 80; });
    port80.textColor = kBlue.text;
    port80.backColor = kBlue.back;
    FilterEntry anything = entryWith([](FilterEntry&) {});
    anything.textColor = kGrey.text;
    anything.backColor = kGrey.back;
    const FilterList list = {tcpUnchecked, port80, anything};

    const struct {
        const char* what;
        FilterMode mode;
        const Bytes& packet;
        RowColors colors;
    } rows[] = {
        {"mode 0 skips the unchecked first entry", FilterMode::ShowAll, http, kBlue},
        {"mode 1 takes the unchecked first entry", FilterMode::ShowChecked, http, kRed},
        {"mode 2 takes the unchecked first entry", FilterMode::HideChecked, http, kRed},
        {"unknown mode skips unchecked entries", static_cast<FilterMode>(-1), http, kBlue},
        {"mode 0, only the catch-all matches", FilterMode::ShowAll, dns, kGrey},
        {"mode 2, only the catch-all matches", FilterMode::HideChecked, ping, kGrey},
    };
    // Mode 0 and an unknown mode skip unchecked entries when choosing colours. Modes 1 and 2 take
    // the first matching entry whether checked or not. In the last row mode 2 would hide ping,
    // since the checked catch-all matches it, yet it still gets that entry's colours.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(rowColors(list, row.mode, row.packet), row.colors);
        EXPECT_EQ(matchedRowColors(list, row.mode, row.packet), row.colors);
        EXPECT_EQ(rowColors(list, row.mode, PacketView {CaptureTime {}, row.packet}), row.colors);
    }

    // Mode 2 with a packet that only an unchecked entry matches: shown, in that entry's colours.
    const FilterList onlyUnchecked = {tcpUnchecked};
    // No checked entry matches, so mode 2 shows the packet, and its colours come from the
    // unchecked entry.
    EXPECT_TRUE(isShown(onlyUnchecked, FilterMode::HideChecked, http));
    EXPECT_EQ(rowColors(onlyUnchecked, FilterMode::HideChecked, http), kRed);
}

TEST(PacketFilterFile, WritesTheHandBuiltLayoutAndReadsItBack)
{
    const Bytes expected = fixtureImage();
    // The writer must produce the hand-built bytes exactly, not just something that reads back.
    EXPECT_EQ(buildFilterFileImage(fixtureList()), expected);

    FilterList read = sentinelList();
    // A successful read replaces the sentinel entry rather than appending to it.
    ASSERT_EQ(parseFilterFileImage(expected, read), FilterFileStatus::Ok);
    EXPECT_EQ(read, fixtureList());

    FilterList none = sentinelList();
    // Magic and a zero count, 8 bytes. An empty list writes to this and reads back as empty, not
    // as a failure.
    const Bytes emptyImage = {'w', 'k', 'c', 0, 0, 0, 0, 0};
    EXPECT_EQ(buildFilterFileImage({}), emptyImage);
    ASSERT_EQ(parseFilterFileImage(emptyImage, none), FilterFileStatus::Ok);
    EXPECT_TRUE(none.empty());

    // Through a file, and the built-in list as well.
    test::TempDir dir;
    // Round trip through a real file for the fixture, the 16 built-in entries and an empty list.
    // The same path is reused, so each save overwrites the last.
    for (const FilterList& list : {fixtureList(), builtInFilters(), FilterList {}}) {
        const std::string path = dir.file("list.wkc");
        ASSERT_EQ(saveFilterFile(path, list), FilterFileStatus::Ok);
        FilterList back = sentinelList();
        ASSERT_EQ(loadFilterFile(path, back), FilterFileStatus::Ok);
        EXPECT_EQ(back, list);
    }
}

TEST(PacketFilterFile, ReadsLenientlyWhatOnlyLooksDifferent)
{
    // A non-zero `checked`, colours with a top byte, condition values above 8 bits, a set
    // reserved word: read as a flag, the low 24 bits, the low 8 bits and as it stands.
    Bytes image = fixtureImage();
    // Record offset 0 is the checked word; 7 reads as true.
    image[kFirstData + 0] = 7;
    // Offset 23 is the text colour's top byte; the 0x02 there is dropped on reading, so the colour
    // equals the fixture's.
    image[kFirstData + 23] = 0x02;
    // The low byte of the reserved word. It is kept as read, so the expected list differs from the
    // fixture only there.
    image[kFirstData + 28] = 0x55;
    image[kFirstData + 41] = 0x7F; // second byte of the first condition's value
    FilterList read;
    ASSERT_EQ(parseFilterFileImage(image, read), FilterFileStatus::Ok);
    FilterList want = fixtureList();
    want[0].reserved = 0x55;
    EXPECT_EQ(read, want);

    // A name with a zero byte inside ends there, on reading and on writing.
    FilterList withZero = fixtureList();
    // Built with an explicit length of 5 so the string keeps its zero byte. The writer stops at
    // it, and the name read back is "ab".
    withZero[1].name = std::string("ab\0cd", 5);
    FilterList back;
    ASSERT_EQ(parseFilterFileImage(buildFilterFileImage(withZero), back), FilterFileStatus::Ok);
    EXPECT_EQ(back[1].name, "ab");
}

// An entry the dialog would not make (a protocol index outside its list, two conditions on one
// offset, a value with high bits) still loads as it stands, saves back to the same bytes, matches
// by its own rule and is described as the filter page shows it.
TEST(PacketFilterFile, LoadsEveryEntryTheFormatCanHold)
{
    // Each change overwrites a 4-byte word at a data offset of the first record: 12 is the
    // protocol index, 16 both ports, 40 the first condition's value, 44 the second condition's
    // offset and 48 its value.
    const auto patched = [](std::initializer_list<std::pair<std::size_t, std::uint32_t>> changes) {
        Bytes image = fixtureImage();
        for (const auto& [offset, value] : changes)
            platform::storeU32(&image[kFirstData + offset], value);
        return image;
    };
    // The first entry's datagram conditions: 192.168.1.10 -> 10.0.0.2, ports 0x1234 -> 53; its
    // byte conditions are at 0x20 (0xAB) and 5 (0x01).
    Datagram shape;
    shape.sourcePort = 0x1234;
    shape.destPort = 53;
    // The result meets the first entry's addresses, both ports and the byte condition at offset 5.
    // The protocol number and the byte at 0x20 are chosen per row, so only the row's protocol or
    // value rule decides a match.
    const auto datagram = [&](std::uint8_t protocol, std::uint8_t at20) {
        Datagram d = shape;
        d.protocol = protocol;
        Bytes b = build(d);
        b[5] = 0x01; // the identification's low byte
        b[0x20] = at20;
        return b;
    };
    const struct {
        const char* what;
        Bytes image;
        std::int32_t protocolIndex;
        std::vector<ByteCondition> conditions;
        const char* setting;
        Bytes matching;     // empty: no datagram matches
        Bytes notMatching;
    } rows[] = {
        {"protocol index 5", patched({{12, 5}}), 5, {{0x20, 0xAB}, {5, 0x01}},
            "SourceIP=192.168.1.10,DestIP=10.0.0.2,Protcol=Unknown,SourcePort=4660,DestPort=53,FreeByte",
            {}, datagram(kUdp, 0xAB)},
        {"protocol index -1", patched({{12, 0xFFFFFFFF}}), -1, {{0x20, 0xAB}, {5, 0x01}},
            "SourceIP=192.168.1.10,DestIP=10.0.0.2,Protcol=Unknown,SourcePort=4660,DestPort=53,FreeByte",
            {}, datagram(kUdp, 0xAB)},
        {"protocol index 7 without ports", patched({{12, 7}, {16, 0}}), 7, {{0x20, 0xAB}, {5, 0x01}},
            "SourceIP=192.168.1.10,DestIP=10.0.0.2,Protcol=Unknown,FreeByte", datagram(0, 0xAB),
            datagram(kTcp, 0xAB)},
        {"two conditions on one offset, same value", patched({{44, 0x20}, {48, 0xAB}}), kFilterUdp,
            {{0x20, 0xAB}, {0x20, 0xAB}},
            "SourceIP=192.168.1.10,DestIP=10.0.0.2,Protcol=UDP,SourcePort=4660,DestPort=53,FreeByte",
            datagram(kUdp, 0xAB), datagram(kUdp, 0xAC)},
        {"two conditions on one offset, two values", patched({{44, 0x20}}), kFilterUdp,
            {{0x20, 0xAB}, {0x20, 0x01}},
            "SourceIP=192.168.1.10,DestIP=10.0.0.2,Protcol=UDP,SourcePort=4660,DestPort=53,FreeByte", {},
            datagram(kUdp, 0xAB)},
        {"a value with high bits", patched({{40, 0xFFFFFF12}}), kFilterUdp, {{0x20, 0x12}, {5, 0x01}},
            "SourceIP=192.168.1.10,DestIP=10.0.0.2,Protcol=UDP,SourcePort=4660,DestPort=53,FreeByte",
            datagram(kUdp, 0x12), datagram(kUdp, 0xAB)},
    };
    // For indexes 5 and -1 no datagram is expected to match, so matching is left empty. The
    // setting text shows port 0x1234 as 4660 and an out-of-range index as Unknown.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FilterList list = sentinelList();
        ASSERT_EQ(parseFilterFileImage(row.image, list), FilterFileStatus::Ok);
        FilterList want = fixtureList();
        want[0].protocolIndex = row.protocolIndex;
        want[0].byteConditions = row.conditions;
        // The index-7 row also zeroed both ports through offset 16, so the expected entry drops
        // them; its setting text then leaves the ports out.
        if (row.protocolIndex == 7)
            want[0].sourcePort = want[0].destPort = 0;
        EXPECT_EQ(list, want);
        EXPECT_EQ(filterSettingText(list[0]), row.setting);
        if (!row.matching.empty())
            EXPECT_TRUE(matchFilter(list[0], row.matching));
        EXPECT_FALSE(matchFilter(list[0], row.notMatching));

        // Saved, it reads back the same; the high bits of a value are not kept.
        test::TempDir dir;
        const std::string path = dir.file("odd.wkc");
        ASSERT_EQ(saveFilterFile(path, list), FilterFileStatus::Ok);
        FilterList back;
        ASSERT_EQ(loadFilterFile(path, back), FilterFileStatus::Ok);
        EXPECT_EQ(back, list);
    }
}

TEST(PacketFilterFile, EveryCutOfAValidFileFailsAndKeepsTheList)
{
    const Bytes image = fixtureImage();
    // Every prefix from empty to one byte short of the full 128-byte image (12 + 63 + 4 + 49).
    for (std::size_t size = 0; size < image.size(); ++size) {
        SCOPED_TRACE(size);
        FilterList list = sentinelList();
        const FilterFileStatus status = parseFilterFileImage(ByteSpan(image).first(size), list);
        EXPECT_NE(status, FilterFileStatus::Ok);
        // Size 0 must give BadMagic, and sizes 1 to 7, short of magic plus count, must give
        // Truncated. For longer prefixes the last operand repeats the status, so any failure is
        // accepted.
        EXPECT_EQ(status, size == 0 ? FilterFileStatus::BadMagic : size < 8 ? FilterFileStatus::Truncated : status);
        EXPECT_EQ(list, sentinelList());
    }
}

TEST(PacketFilterFile, RefusesDamagedFilesWithTheirReason)
{
    const auto patched = [](std::size_t offset, std::uint32_t value) {
        Bytes image = fixtureImage();
        platform::storeU32(&image[offset], value);
        return image;
    };
    // Offset of the first record's length word, right after the magic and the count.
    const std::size_t firstLength = 8;
    // kFirstData + 63 = 75, where the second record's length word sits.
    const std::size_t secondLength = kFirstData + 63;
    Bytes trailing = fixtureImage();
    trailing.push_back(0);
    Bytes badTerminator = fixtureImage();
    // kFirstData + 62 is the first name's zero byte, the last byte of the 63-byte record.
    badTerminator[kFirstData + 62] = 'x';

    const struct {
        const char* what;
        Bytes image;
        FilterFileStatus status;
    } rows[] = {
        {"bad magic", patched(0, 0x00636B78), FilterFileStatus::BadMagic},
        {"magic without its zero byte", patched(0, 0x78636B77), FilterFileStatus::BadMagic},
        {"count one too many", patched(4, 3), FilterFileStatus::BadCount},
        {"count beyond the file", patched(4, 0xFFFFFFFF), FilterFileStatus::BadCount},
        {"record length beyond the file", patched(firstLength, 0x7FFFFFFF), FilterFileStatus::Truncated},
        {"record length below the fixed part", patched(secondLength, 40), FilterFileStatus::BadRecord},
        {"record length one short", patched(firstLength, 62), FilterFileStatus::BadRecord},
        {"record length one long", patched(firstLength, 64), FilterFileStatus::BadRecord},
        {"condition count beyond the record", patched(kFirstData + 32, 0x20000000), FilterFileStatus::BadRecord},
        {"condition count one too many", patched(kFirstData + 32, 3), FilterFileStatus::BadRecord},
        {"name length beyond the record", patched(kFirstData + 52, 0xFFFFFFFF), FilterFileStatus::BadRecord},
        {"name length one short", patched(kFirstData + 52, 5), FilterFileStatus::BadRecord},
        {"name without its zero byte", badTerminator, FilterFileStatus::BadRecord},
        {"bytes after the last entry", trailing, FilterFileStatus::TrailingBytes},
    };
    // A count of 3 or 0xFFFFFFFF is refused as BadCount. A record length past the end is
    // Truncated, while lengths 62 or 64 that disagree with the fields are BadRecord. A condition
    // count of 0x20000000 times 8 is 2^32, which wraps to 0 in 32-bit arithmetic, and a name
    // length of 0xFFFFFFFF plus one also wraps; both must still be refused.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FilterList list = sentinelList();
        const FilterFileStatus status = parseFilterFileImage(row.image, list);
        // The status text is added to a failing expectation, so the reason read is visible.
        EXPECT_EQ(status, row.status) << filterFileStatusText(status);
        EXPECT_EQ(list, sentinelList());
        // Every read failure maps to the one read-failed message, Ok maps to 0, and WriteFailed
        // maps to the save-failed message.
        EXPECT_EQ(filterFileStatusMessageId(status), commset::msg::box::FileReadFailed);
    }
    EXPECT_EQ(filterFileStatusMessageId(FilterFileStatus::Ok), 0);
    EXPECT_EQ(filterFileStatusMessageId(FilterFileStatus::WriteFailed), commset::msg::box::FileSaveFailed);
}

TEST(PacketFilterFile, RandomAndMutatedBytesNeverReadWrongly)
{
    // A fixed seed makes every run try the same images.
    std::mt19937 random(20261213);
    const Bytes valid = fixtureImage();
    for (int round = 0; round < 3000; ++round) {
        Bytes image;
        // Even rounds are 0 to 199 random bytes. Every fourth round gets the valid magic written
        // over its start, so parsing gets past the magic check.
        if (round % 2 == 0) {
            image.resize(random() % 200);
            for (std::uint8_t& b : image)
                b = static_cast<std::uint8_t>(random());
            if (round % 4 == 0 && image.size() >= 4) {
                const Bytes magic = {'w', 'k', 'c', 0};
                std::copy(magic.begin(), magic.end(), image.begin());
            }
        } else {
            image = valid;
            for (int flips = 1 + static_cast<int>(random() % 4); flips > 0; --flips)
                image[random() % image.size()] = static_cast<std::uint8_t>(random());
        }
        FilterList list = sentinelList();
        const FilterFileStatus status = parseFilterFileImage(image, list);
        // A failed read must leave the sentinel untouched; nothing more is checked for it.
        if (status != FilterFileStatus::Ok) {
            EXPECT_EQ(list, sentinelList());
            continue;
        }
        // Whatever reads writes back to an image that reads to the same list.
        FilterList again;
        // A successful read must round-trip: writing the list and reading it again gives the same
        // list.
        ASSERT_EQ(parseFilterFileImage(buildFilterFileImage(list), again), FilterFileStatus::Ok);
        EXPECT_EQ(again, list);
    }
}

TEST(PacketFilterFile, FileErrorsAndAtomicSave)
{
    test::TempDir dir;
    FilterList list = sentinelList();
    // A missing file and a directory both fail to open.
    EXPECT_EQ(loadFilterFile(dir.file("missing.wkc"), list), FilterFileStatus::OpenFailed);
    EXPECT_EQ(loadFilterFile(dir.path(), list), FilterFileStatus::OpenFailed);

    const std::string huge = dir.file("huge.wkc");
    { std::ofstream(huge) << "wkc"; }
    std::filesystem::resize_file(huge, kMaxFilterFileSize + 1);
    EXPECT_EQ(loadFilterFile(huge, list), FilterFileStatus::TooLarge);
    EXPECT_EQ(list, sentinelList());

    // saveFilterFile does not create missing folders, unlike saveDefaultFilters below.
    EXPECT_EQ(saveFilterFile(dir.file("no/such/folder/x.wkc"), fixtureList()), FilterFileStatus::WriteFailed);

    // Whatever an entry holds is written, and replaces the old file whole.
    const std::string path = dir.file("kept.wkc");
    ASSERT_EQ(saveFilterFile(path, fixtureList()), FilterFileStatus::Ok);
    // A protocol index outside the dialog's range and a third condition on an offset already in
    // use. The second save must replace the first file whole.
    FilterList odd = fixtureList();
    odd[0].protocolIndex = 5;
    odd[0].byteConditions.push_back({0x20, 0});
    ASSERT_EQ(saveFilterFile(path, odd), FilterFileStatus::Ok);
    FilterList back;
    ASSERT_EQ(loadFilterFile(path, back), FilterFileStatus::Ok);
    EXPECT_EQ(back, odd);
}

TEST(PacketFilterDefault, FallsBackToTheBuiltInListWhenMissingOrDamaged)
{
    test::TempDir dir;
    const std::string folder = dir.file("config/Trelvik");
    // The file name is fixed and joined with a slash, and an empty folder gives an empty path.
    EXPECT_EQ(defaultFilterFilePath(folder), folder + "/default.wkc");
    EXPECT_EQ(defaultFilterFilePath(""), "");

    FilterFileStatus status = FilterFileStatus::Ok;
    // A missing file gives the built-in list, with OpenFailed reported through the optional status
    // pointer.
    EXPECT_EQ(loadDefaultFilters(folder, &status), builtInFilters());
    EXPECT_EQ(status, FilterFileStatus::OpenFailed);
    // An empty folder also gives the built-in list.
    EXPECT_EQ(loadDefaultFilters("", &status), builtInFilters());

    // Saving makes the folder; the saved list comes back.
    ASSERT_EQ(saveDefaultFilters(folder, fixtureList()), FilterFileStatus::Ok);
    EXPECT_EQ(loadDefaultFilters(folder, &status), fixtureList());
    EXPECT_EQ(status, FilterFileStatus::Ok);
    // An empty saved list is a list, not a failure.
    ASSERT_EQ(saveDefaultFilters(folder, {}), FilterFileStatus::Ok);
    // The status pointer can be omitted.
    EXPECT_TRUE(loadDefaultFilters(folder).empty());

    // Text that is not a filter file, a cut at 30 bytes inside the first record, and an empty file
    // each fall back to the built-in list with a failing status.
    const Bytes damaged[] = {toBytes("not a filter file"), cut(fixtureImage(), 30), Bytes {}};
    for (const Bytes& image : damaged) {
        // The damaged bytes go straight to the default path, without passing through the filter
        // writer.
        ASSERT_TRUE(platform::writeFileAtomically(defaultFilterFilePath(folder), image));
        EXPECT_EQ(loadDefaultFilters(folder, &status), builtInFilters());
        EXPECT_NE(status, FilterFileStatus::Ok);
    }
    // With no folder there is no path, so the save fails.
    EXPECT_EQ(saveDefaultFilters("", fixtureList()), FilterFileStatus::WriteFailed);
}

TEST(PacketFilterDefault, LivesInTheConfigurationFolder)
{
    // The value getenv points to is copied into a string before setenv can change the environment.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", "/tmp/wirelisk-xdg", 1);
    // Read once, and the variable is put back before any expectation runs, so a failing check
    // still leaves the environment as it was found.
    const std::string folder = defaultFilterFolder();
    if (saved)
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    // The folder is the configuration home with an application folder appended, and the default
    // file sits inside it.
    EXPECT_EQ(folder, "/tmp/wirelisk-xdg/Trelvik");
    EXPECT_EQ(defaultFilterFilePath(folder), "/tmp/wirelisk-xdg/Trelvik/default.wkc");
}
