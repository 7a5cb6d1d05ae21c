/*
 * Turns the captured bytes of one IPv4 datagram into display text and data-part locations.
 * decodeCells and decodeRow give the packet list's cells, decodeHeader gives the header pane's
 * rows, and locateDataPart with extractDataPart give where the payload lies so segments or
 * fragments can be joined. Each entry point wraps the bytes in a Datagram, calls its readers only
 * after has() confirms the bytes, and first computes an IpLayout with layoutOf: the protocol, hl,
 * whether the transport header is readable and whether this is a continuation fragment. Header
 * rows go through HeaderRows, which stops at the first missing field and closes with one truncated
 * row. Numbers and flag names are written straight into stack buffers by putDecimal and
 * putFlagNames; format() wraps snprintf for the other patterns.
 */
#include "capture/PacketDecoder.h"

#include <algorithm>
#include <cstdio>

namespace wirelisk::capture {
namespace {

// Every format here is short and bounded; 96 bytes hold the longest (the TCP flags row).
template <typename... Args>
std::string format(const char* pattern, Args... args)
{
    // The patterns passed here are fixed by this file, and their longest output stays under 96
    // bytes.
    char buffer[96];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    if (n <= 0)
        return {};
    // snprintf returns the length it would have written, so the result is clamped to what the
    // buffer really holds. A would-be 120 characters keeps 95, leaving room for the terminator.
    return std::string(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer - 1));
}

// Decimal digits of `value`, at least `minDigits` of them, written at `out`; returns the end.
// The list formats millions of cells, so the common ones skip snprintf.
char* putDecimal(char* out, unsigned long long value, int minDigits = 1)
{
    // Holds the 20 digits of the largest unsigned long long, plus the zero padding the callers ask
    // for (at most 3 digits).
    char digits[24];
    int n = 0;
    // Digits come out least significant first. A do-while writes one "0" for value 0.
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    // Padding goes after the low digits, so it ends up in front once the digits are reversed. For
    // value 7 with minDigits 3, digits holds "700" and the output is "007".
    while (n < minDigits)
        digits[n++] = '0';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

std::string numberText(unsigned value)
{
    char buffer[24];
    return std::string(buffer, putDecimal(buffer, value));
}

// Reads a datagram's fields; every reader is called only after `has` said the bytes are there.
struct Datagram {
    ByteSpan bytes;

    std::size_t size() const { return bytes.size(); }
    bool has(std::size_t offset, std::size_t length) const
    {
        // Comparing offset with the size first keeps size() - offset from wrapping. With 10 bytes
        // and offset 12 the result is false rather than a huge length.
        return offset <= bytes.size() && length <= bytes.size() - offset;
    }
    std::uint8_t u8(std::size_t offset) const { return bytes[offset]; }
    std::uint16_t u16(std::size_t offset) const
    {
        // Big-endian: bytes 0x12 0x34 give 0x1234.
        return static_cast<std::uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
    }
    std::uint32_t u32(std::size_t offset) const
    {
        return std::uint32_t {bytes[offset]} << 24 | std::uint32_t {bytes[offset + 1]} << 16
            | std::uint32_t {bytes[offset + 2]} << 8 | std::uint32_t {bytes[offset + 3]};
    }
    // A port for the service-name lookup: a missing one has no name, as port 0 has none.
    std::uint16_t portOrZero(std::size_t offset) const { return has(offset, 2) ? u16(offset) : 0; }
    std::string address(std::size_t offset) const
    {
        char buffer[16];
        char* p = buffer;
        for (std::size_t i = 0; i < 4; ++i) {
            unsigned v = bytes[offset + i];
            if (i != 0)
                *p++ = '.';
            if (v >= 100)
                *p++ = static_cast<char>('0' + v / 100);
            if (v >= 10)
                *p++ = static_cast<char>('0' + v / 10 % 10);
            *p++ = static_cast<char>('0' + v % 10);
        }
        return std::string(buffer, p);
    }
    // Network order as the program keeps addresses: the first octet in the lowest byte.
    std::uint32_t networkAddress(std::size_t offset) const
    {
        return std::uint32_t {bytes[offset]} | std::uint32_t {bytes[offset + 1]} << 8
            | std::uint32_t {bytes[offset + 2]} << 16 | std::uint32_t {bytes[offset + 3]} << 24;
    }
};

constexpr std::size_t kMinIpHeader = 20;
constexpr std::size_t kMinTcpHeader = 20;
constexpr std::size_t kUdpHeader = 8;

// What every view needs first: the protocol, where the transport starts and whether it can be
// read at all.
struct IpLayout {
    bool hasProtocol = false;
    std::uint8_t protocol = 0;
    std::size_t hl = 0;
    bool transport = false; // the IP header is whole: 20 <= hl <= length
    bool continuation = false; // a later fragment of TCP or UDP: no transport header
};

IpLayout layoutOf(const Datagram& d)
{
    IpLayout ip;
    ip.hl = ipHeaderLength(d.bytes);
    // Both bounds matter. Below 20 the IHL is malformed; above the size the options run past the
    // captured bytes. In either case no transport field is read.
    ip.transport = ip.hl >= kMinIpHeader && ip.hl <= d.size();
    ip.hasProtocol = d.has(9, 1);
    if (ip.hasProtocol) {
        // Byte 9 being present means at least 10 bytes were captured, so the has(6, 2) test below
        // always holds here.
        ip.protocol = d.u8(9);
        // Only the low 13 bits, the fragment offset, are tested; the flag bits above them are
        // ignored. A word of 0x2000 (more fragments, offset 0) is still a first fragment.
        ip.continuation = (ip.protocol == kProtocolTcp || ip.protocol == kProtocolUdp) && d.has(6, 2)
            && (d.u16(6) & 0x1FFF) != 0;
    }
    return ip;
}

struct FlagName {
    std::uint16_t bit;
    std::string_view name;
};
// Array order is display order, so Syn always comes first: a flag byte of 0x12 reads "Syn" then
// "Ack".
constexpr FlagName kFlagNames[] = {
    {0x02, "Syn"}, {0x01, "Fin"}, {0x04, "Rst"}, {0x08, "Psh"}, {0x10, "Ack"}, {0x20, "Urg"}};

// Indexed by ICMP type 0 to 18; an empty entry means that type has no name.
constexpr std::string_view kIcmpNames[] = {
    "Echo Reply", "", "", "Destination Unreachable", "Source Quench", "Redirect", "", "",
    "Echo", "Router Advertisment", "Router Selection", "Time Exceed", "Parameter Problem",
    "Timestamp Request", "Timestamp Reply", "Information Request", "Information Reply",
    "Address Mask Request", "Address Mask Reply"};

} // namespace

std::size_t ipHeaderLength(ByteSpan datagram)
{
    // 0x45 gives 5 * 4 = 20. The nibble caps the result at 60.
    return datagram.empty() ? 0 : std::size_t(datagram[0] & 0x0F) * 4;
}

std::uint16_t fragmentOffset(ByteSpan datagram)
{
    const Datagram d {datagram};
    // Same mask as layoutOf, but this also applies to protocols other than TCP and UDP.
    return d.has(6, 2) ? static_cast<std::uint16_t>(d.u16(6) & 0x1FFF) : 0;
}

bool isContinuationFragment(ByteSpan datagram)
{
    return layoutOf(Datagram {datagram}).continuation;
}

std::string_view serviceName(std::uint16_t port)
{
    switch (port) {
    case 25: return "SMTP";
    case 53: return "DNS";
    case 80: return "HTTP";
    case 110: return "POP3";
    case 137:
    case 138:
    case 139: return "NBNS";
    case 445: return "SMB";
    default: return {};
    }
}

std::string protocolText(std::uint8_t protocol, std::uint16_t sourcePort, std::uint16_t destPort)
{
    if (protocol != kProtocolTcp && protocol != kProtocolUdp)
        return "Unknown";
    std::string text = protocol == kProtocolTcp ? "TCP" : "UDP";
    // The source port wins. Source 53 with destination 80 gives "UDP-DNS"; source 51000 with
    // destination 80 gives "TCP-HTTP".
    std::string_view service = serviceName(sourcePort);
    if (service.empty())
        service = serviceName(destPort);
    if (!service.empty()) {
        text += '-';
        text += service;
    }
    return text;
}

std::string_view icmpTypeName(std::uint8_t type)
{
    // Types past the table fall through to the switch. Types 1, 2, 6 and 7 return the table's
    // empty entry.
    if (type < std::size(kIcmpNames))
        return kIcmpNames[type];
    switch (type) {
    case 30: return "Traceroute";
    case 37: return "Domain Name Request";
    case 38: return "Domain Name Reply";
    default: return {};
    }
}

namespace {

// The joined flag names at `out` (at most 23 characters); returns the end.
char* putFlagNames(char* out, std::uint16_t flagWord, char separator)
{
    char* const start = out;
    // Only the six low bits of flagWord are tested, so the data-offset nibble in the high bits
    // does no harm. Six names of 3 letters plus five separators make the 23-character maximum.
    for (const FlagName& flag : kFlagNames) {
        if ((flagWord & flag.bit) == 0)
            continue;
        // A separator goes only between names, never before the first.
        if (out != start)
            *out++ = separator;
        out = std::copy(flag.name.begin(), flag.name.end(), out);
    }
    return out;
}

} // namespace

std::string tcpFlagNames(std::uint16_t flagWord, char separator)
{
    char buffer[32];
    return std::string(buffer, putFlagNames(buffer, flagWord, separator));
}

std::string packetNumberText(std::size_t position)
{
    char buffer[24];
    // Position 0 shows as "1".
    return std::string(buffer, putDecimal(buffer, static_cast<unsigned long long>(position) + 1));
}

std::string packetTimeText(const CaptureTime& t)
{
    // "%02d:%02d:%02d.%03d"; fields read from files may be wider, and then show all digits.
    char buffer[32];
    // putDecimal pads short fields without cutting long ones. Hour 9 gives "09"; milliseconds 5
    // gives "005".
    char* p = putDecimal(buffer, t.hour, 2);
    *p++ = ':';
    p = putDecimal(p, t.minute, 2);
    *p++ = ':';
    p = putDecimal(p, t.second, 2);
    *p++ = '.';
    p = putDecimal(p, t.milliseconds, 3);
    return std::string(buffer, p);
}

PacketCells decodeCells(const PacketView& packet)
{
    const Datagram d {packet.data};
    const IpLayout ip = layoutOf(d);
    const std::size_t c = ip.hl;
    PacketCells cells;
    cells.time = packetTimeText(packet.captureTime);
    // Counts captured bytes, not the IP total length field.
    cells.size = numberText(static_cast<unsigned>(d.size()));
    if (d.has(12, 4))
        cells.source = d.address(12);
    if (d.has(16, 4))
        cells.destination = d.address(16);
    // Without the protocol byte, only time, size and whichever addresses fit are filled in.
    if (!ip.hasProtocol)
        return cells;

    // A transport field is shown only when the IP header is whole and the field is there.
    const auto field = [&](std::size_t offset, std::size_t length) { return ip.transport && d.has(c + offset, length); };
    // A missing port leaves its cell empty rather than showing 0.
    const auto portCell = [&](std::size_t offset) { return field(offset, 2) ? numberText(d.u16(c + offset)) : std::string(); };

    switch (ip.protocol) {
    case kProtocolTcp:
    case kProtocolUdp:
        if (ip.continuation) {
            // No ports, no sequence numbers: those are in the first fragment only.
            cells.protocol = protocolText(ip.protocol, 0, 0);
            if (ip.protocol == kProtocolUdp)
                cells.info = "Datagram Continuation";
            break;
        }
        // A missing port is passed as 0, which serviceName never names.
        cells.protocol = protocolText(ip.protocol, field(0, 2) ? d.u16(c) : 0, field(2, 2) ? d.u16(c + 2) : 0);
        cells.sourcePort = portCell(0);
        cells.destPort = portCell(2);
        if (ip.protocol == kProtocolUdp) {
            cells.info = "Datagram";
        } else if (field(0, 14)) {
            // "[%s] Seq=%u Ack=%u", or " Seq=%u Ack=%u" without flags.
            char buffer[64];
            char* p = buffer;
            *p++ = '[';
            char* const names = p;
            p = putFlagNames(p, d.u16(c + 12), kListFlagSeparator);
            // With no flags, p is moved back to the start, so the next write overwrites the '['
            // and the text begins " Seq=". Flags 0x18 give "[Psh.Ack] Seq=1 Ack=2".
            if (p == names)
                p = buffer;
            else
                *p++ = ']';
            constexpr std::string_view seq = " Seq=", ack = " Ack=";
            p = putDecimal(std::copy(seq.begin(), seq.end(), p), d.u32(c + 4));
            p = putDecimal(std::copy(ack.begin(), ack.end(), p), d.u32(c + 8));
            cells.info.assign(buffer, p);
        }
        break;
    case kProtocolIcmp:
        cells.protocol = "ICMP";
        cells.sourcePort = cells.destPort = "---";
        if (field(0, 1)) {
            const std::uint8_t type = d.u8(c);
            const std::string_view name = icmpTypeName(type);
            // An unnamed type 42 reads "Unknown 42".
            cells.info = name.empty() ? format("Unknown %u", unsigned {type}) : std::string(name);
        }
        break;
    case kProtocolIgmp:
        cells.protocol = "IGMP";
        cells.sourcePort = cells.destPort = "---";
        break;
    default:
        cells.protocol = "Unknown";
        cells.sourcePort = cells.destPort = "---";
        break;
    }
    return cells;
}

const std::string& PacketRow::cell(std::size_t column) const
{
    // Column numbers follow kPacketColumns. Column 0 and anything past 8 return "No.".
    switch (column) {
    case 1: return cells.time;
    case 2: return cells.source;
    case 3: return cells.destination;
    case 4: return cells.protocol;
    case 5: return cells.size;
    case 6: return cells.info;
    case 7: return cells.sourcePort;
    case 8: return cells.destPort;
    default: return number;
    }
}

PacketRow decodeRow(const PacketView& packet, std::size_t position)
{
    return {packetNumberText(position), decodeCells(packet)};
}

namespace {

// Appends header rows while their fields are wholly present; the first one that is not ends
// the list with a "truncated" row over the bytes left from its start.
class HeaderRows {
public:
    // Keeps a reference, so the Datagram must outlive this object. Each caller keeps it on its own
    // stack for the whole decode.
    explicit HeaderRows(const Datagram& d) : d_(d) {}

    void setColor(commset::Colorref color) { color_ = color; }
    bool stopped() const { return stopped_; }

    template <typename Value>
    void field(const char* title, std::size_t offset, std::size_t length, Value value)
    {
        // Once stopped, later fields are ignored even if their bytes exist. The rows never skip
        // over a gap.
        if (stopped_)
            return;
        if (!d_.has(offset, length)) {
            truncated(offset);
            return;
        }
        // value() runs only after the bounds check, so the field lambdas can read without checking
        // again.
        add(title, value(), offset, length, color_, false);
    }

    void truncated(std::size_t offset)
    {
        if (stopped_)
            return;
        // Clamping keeps left from wrapping when the missing field starts past the end. The row
        // then covers 0 bytes.
        offset = std::min(offset, d_.size());
        const std::size_t left = d_.size() - offset;
        add(kTruncatedRowTitle.data(), byteCount(left), offset, left, color_, false);
        stopped_ = true;
    }

    // The data part: from `offset` to the end.
    void data(std::size_t offset)
    {
        // offset equal to the size still adds a row, reading "0 Byte". A UDP datagram of exactly 8
        // header bytes shows "data 0 Byte".
        if (stopped_ || offset > d_.size())
            return;
        const std::size_t length = d_.size() - offset;
        add("data", byteCount(length), offset, length, kDataRowColor, true);
    }

    std::vector<HeaderRow> take() { return std::move(rows_); }

private:
    static std::string byteCount(std::size_t n) { return format("%u Byte", static_cast<unsigned>(n)); }

    void add(const char* title, std::string value, std::size_t offset, std::size_t length, commset::Colorref color,
        bool isData)
    {
        // Offsets and lengths fit 32 bits because they never exceed the captured size, which the
        // caller's byte span bounds.
        rows_.push_back({title, std::move(value), static_cast<std::uint32_t>(offset),
            static_cast<std::uint32_t>(length), color, isData});
    }

    const Datagram& d_;
    commset::Colorref color_ = kIpRowColor;
    bool stopped_ = false;
    std::vector<HeaderRow> rows_;
};

std::string hex16(std::uint16_t value)
{
    return format("0x%04X", unsigned {value});
}

std::string hex8(std::uint8_t value)
{
    return format("0x%02X", unsigned {value});
}

void tcpRows(HeaderRows& rows, const Datagram& d, std::size_t c)
{
    rows.setColor(kTcpRowColor);
    rows.field("source port", c, 2, [&] { return numberText(d.u16(c)); });
    rows.field("dest port", c + 2, 2, [&] { return numberText(d.u16(c + 2)); });
    rows.field("seq", c + 4, 4, [&] { return numberText(d.u32(c + 4)); });
    rows.field("ack_seq", c + 8, 4, [&] { return numberText(d.u32(c + 8)); });
    // Both this row and the next cover bytes 12 and 13. 0x5018 shows "5(20)".
    rows.field("hed length", c + 12, 2, [&] {
        const unsigned words = d.u16(c + 12) >> 12;
        return format("%u(%u)", words, words * 4);
    });
    rows.field("hed flags", c + 12, 2, [&] {
        const std::uint16_t word = d.u16(c + 12);
        const std::string names = tcpFlagNames(word, kHeaderFlagSeparator);
        // The mask drops the data-offset nibble. 0x5018 shows "0x0018 [Psh,Ack]".
        return names.empty() ? format("0x%04X ", word & 0x0FFFu) : format("0x%04X [%s]", word & 0x0FFFu, names.c_str());
    });
    rows.field("window", c + 14, 2, [&] { return numberText(d.u16(c + 14)); });
    rows.field("check", c + 16, 2, [&] { return hex16(d.u16(c + 16)); });
    rows.field("urg_ptr", c + 18, 2, [&] { return numberText(d.u16(c + 18)); });
    // Bytes 12 and 13 are read below, so this return is needed whenever the fixed header was cut
    // short.
    if (rows.stopped())
        return;
    // Example: a nibble of 8 gives h = 32.
    const std::size_t h = std::size_t(d.u16(c + 12) >> 12) * 4;
    if (h < kMinTcpHeader)
        return; // the data part's start is unknown
    if (c + h > d.size())
        rows.truncated(c + kMinTcpHeader);
    else
        rows.data(c + h);
}

void udpRows(HeaderRows& rows, const Datagram& d, std::size_t c)
{
    rows.setColor(kUdpRowColor);
    rows.field("source port", c, 2, [&] { return numberText(d.u16(c)); });
    rows.field("dest port", c + 2, 2, [&] { return numberText(d.u16(c + 2)); });
    rows.field("length", c + 4, 2, [&] { return numberText(d.u16(c + 4)); });
    rows.field("check", c + 6, 2, [&] { return hex16(d.u16(c + 6)); });
    // A no-op when a header field was missing, because the rows have already stopped.
    rows.data(c + kUdpHeader);
}

void icmpRows(HeaderRows& rows, const Datagram& d, std::size_t c)
{
    rows.setColor(kIcmpRowColor);
    rows.field("type", c, 1, [&] {
        const std::uint8_t type = d.u8(c);
        const std::string_view name = icmpTypeName(type);
        // Type 8 shows "8 [Echo]"; an unnamed type shows its number alone.
        return name.empty() ? numberText(type) : format("%u [%.*s]", unsigned {type}, int(name.size()), name.data());
    });
    rows.field("code", c + 1, 1, [&] { return numberText(d.u8(c + 1)); });
    rows.field("checksum", c + 2, 2, [&] { return hex16(d.u16(c + 2)); });
    rows.data(c + 4);
}

void igmpRows(HeaderRows& rows, const Datagram& d, std::size_t c)
{
    rows.setColor(kIgmpRowColor);
    rows.field("type", c, 1, [&] { return hex8(d.u8(c)); });
    // Byte c is read next, so this return is needed when the type row itself was truncated.
    if (rows.stopped())
        return;
    const std::uint8_t type = d.u8(c);
    // Types 0x20 to 0x2F take the second layout, whose rows skip bytes c + 1, c + 4 and c + 5.
    // Every other type takes the first layout.
    if (type < 0x20 || type > 0x2F) {
        rows.field("response", c + 1, 1, [&] { return hex8(d.u8(c + 1)); });
        rows.field("checksum", c + 2, 2, [&] { return hex16(d.u16(c + 2)); });
        rows.field("groupip", c + 4, 4, [&] { return d.address(c + 4); });
    } else {
        rows.field("checksum", c + 2, 2, [&] { return hex16(d.u16(c + 2)); });
        rows.field("grouprecord", c + 6, 2, [&] { return numberText(d.u16(c + 6)); });
        rows.field("recordtype", c + 8, 1, [&] { return numberText(d.u8(c + 8)); });
        rows.field("auxdatalen", c + 9, 1, [&] { return numberText(d.u8(c + 9)); });
        rows.field("numsrc", c + 10, 2, [&] { return numberText(d.u16(c + 10)); });
        rows.field("groupip", c + 12, 4, [&] { return d.address(c + 12); });
    }
}

} // namespace

std::vector<HeaderRow> decodeHeader(const PacketView& packet)
{
    const Datagram d {packet.data};
    const IpLayout ip = layoutOf(d);
    const std::size_t c = ip.hl;
    HeaderRows rows(d);

    rows.field("Ver.", 0, 1, [&] { return numberText(d.u8(0) >> 4); });
    // Shows the raw nibble and the byte length: 0x45 gives "5(20)".
    rows.field("IHL", 0, 1, [&] { return format("%u(%u)", unsigned(d.u8(0) & 0x0F), unsigned(c)); });
    rows.field("tos", 1, 1, [&] { return numberText(d.u8(1)); });
    rows.field("length", 2, 2, [&] { return numberText(d.u16(2)); });
    rows.field("identification", 4, 2, [&] { return numberText(d.u16(4)); });
    rows.field("flags", 6, 2, [&] { return hex16(static_cast<std::uint16_t>(d.u16(6) & 0x1FFF)); });
    rows.field("TTL", 8, 1, [&] { return numberText(d.u8(8)); });
    rows.field("Protcol", 9, 1, [&] {
        switch (ip.protocol) {
        case kProtocolIcmp: return std::string("ICMP");
        case kProtocolIgmp: return std::string("IGMP");
        case kProtocolTcp:
        case kProtocolUdp:
            // Service names only when the ports can be read. portOrZero also covers a transport
            // header shorter than 4 bytes.
            return ip.transport && !ip.continuation ? protocolText(ip.protocol, d.portOrZero(c), d.portOrZero(c + 2))
                                                    : protocolText(ip.protocol, 0, 0);
        default: return std::string("Unknown");
        }
    });
    rows.field("Check Sum", 10, 2, [&] { return hex16(d.u16(10)); });
    rows.field("Source", 12, 4, [&] { return d.address(12); });
    rows.field("Destination", 16, 4, [&] { return d.address(16); });
    // A datagram of only 10 bytes stops at "Check Sum": its rows run through "Protcol", then a
    // truncated row at offset 10 covers 0 bytes.
    if (rows.stopped() || c < kMinIpHeader)
        return rows.take(); // with IHL below 5 the transport's start is unknown
    if (c > d.size()) {
        // Reaching this point means all 20 fixed bytes were present, so the truncated row covers
        // the options bytes that were captured.
        rows.truncated(kMinIpHeader); // the options run past the end
        return rows.take();
    }

    // A continuation has no transport header, so all of its bytes after hl form the data row.
    if (ip.continuation) {
        rows.data(c);
        return rows.take();
    }
    switch (ip.protocol) {
    case kProtocolTcp: tcpRows(rows, d, c); break;
    case kProtocolUdp: udpRows(rows, d, c); break;
    case kProtocolIcmp: icmpRows(rows, d, c); break;
    case kProtocolIgmp: igmpRows(rows, d, c); break;
    default: rows.data(c); break;
    }
    return rows.take();
}

DataPartInfo locateDataPart(const PacketView& packet)
{
    const Datagram d {packet.data};
    const IpLayout ip = layoutOf(d);
    const std::size_t c = ip.hl;
    const std::size_t n = d.size();
    DataPartInfo info;
    // Addresses are filled in even when nothing else can be, as the header promises for other
    // protocols.
    if (d.has(12, 4))
        info.sourceAddr = d.networkAddress(12);
    if (d.has(16, 4))
        info.destAddr = d.networkAddress(16);
    // Once transport is true, c <= n holds, which keeps n - c below from wrapping.
    if (!ip.transport)
        return info;

    if (ip.protocol == kProtocolTcp) {
        // A later fragment has no segment header to join by.
        if (ip.continuation || !d.has(c, kMinTcpHeader))
            return info;
        const std::uint16_t word = d.u16(c + 12);
        const std::size_t h = std::size_t(word >> 12) * 4;
        info.kind = kDataPartSegment;
        info.protocol = kProtocolTcp;
        info.sourcePort = d.u16(c);
        info.destPort = d.u16(c + 2);
        info.sequence = d.u32(c + 4);
        info.syn = (word & 0x02) != 0;
        // Both bounds keep dataLength within the captured bytes. With n = 60, c = 20 and h = 32,
        // dataLength is 8. A bad h leaves it 0.
        if (h >= kMinTcpHeader && h <= n - c)
            info.dataLength = static_cast<std::uint32_t>(n - c - h);
    } else if (ip.protocol == kProtocolUdp) {
        if (ip.continuation) {
            info.kind = kDataPartContinuation;
            info.protocol = kProtocolUdp;
            // The IP identification groups the fragments of one datagram.
            info.sequence = d.u16(4);
            // Counts captured bytes from hl to the end, not the IP length field.
            info.dataLength = static_cast<std::uint32_t>(n - c);
            info.fragmentOffset = d.u16(6) & 0x1FFF;
        } else if (d.has(c, kUdpHeader)) {
            info.kind = kDataPartSegment;
            info.protocol = kProtocolUdp;
            info.sourcePort = d.u16(c);
            info.destPort = d.u16(c + 2);
            info.sequence = d.u16(4);
            // Taken from the captured size, not the UDP length field. has(c, 8) keeps this from
            // wrapping.
            info.dataLength = static_cast<std::uint32_t>(n - c - kUdpHeader);
        }
    }
    return info;
}

Bytes extractDataPart(const PacketView& packet)
{
    const DataPartInfo info = locateDataPart(packet);
    // A TCP segment with a bad header length is kind 1 but yields no bytes.
    if (info.kind == kDataPartNone || info.dataLength == 0)
        return {};
    // Every data part ends at the datagram's end, so the last dataLength bytes are exactly the
    // payload. dataLength never exceeds the size.
    const ByteSpan data = packet.data.last(info.dataLength);
    return Bytes(data.begin(), data.end());
}

} // namespace wirelisk::capture
