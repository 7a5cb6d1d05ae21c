/*
 * Matches IPv4 datagrams against the ordered filter list and reads and writes the colour filter
 * file format. readPacketFields parses the header fields once; matchFilter tests one entry against
 * them, and isShown and matchedRowColors walk the list, so a packet's header is read once however
 * many entries are tested. buildFilterFileImage writes the layout that parseFilterFileImage,
 * through decodeEntry, reads back, and the load and save functions wrap them with size-limited
 * reading and atomic writing. The default list lives in a file under the configuration folder,
 * with builtInFilters standing in whenever that file cannot be loaded.
 */
#include "capture/PacketFilter.h"

#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/FileIo.h"
#include "platform/UserDirs.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

// Colour filter file, all integers little-endian:
//   0  4  magic "wkc" and a zero byte
//   4  4  number of entries N
//   8     N records: a 4-byte length L, then L bytes of entry data:
//         0 checked, 4 sourceIp, 8 destIp (both as the bytes stand in the datagram),
//         12 protocolIndex, 16 sourcePort, 18 destPort (both big-endian), 20 textColor,
//         24 backColor, 28 reserved, 32 K, 36 K pairs (4-byte offset, 4-byte value of which only
//         the low 8 bits count), 36+8K name length M, 40+8K the M name bytes and a zero byte.
//   L = 41 + 8K + M.

namespace wirelisk::capture {

namespace {

constexpr std::uint32_t kMagic = 0x00636B77; // "wkc\0" read as a little-endian word
// 45 bytes: a record's length word plus the least entry data; parseFilterFileImage uses it to
// bound the entry count.
constexpr std::size_t kRecordMinimum = 4 + kFilterEntryFixedSize;
// Keeps the three colour bytes and clears the top byte.
constexpr Colorref kColorMask = 0x00FFFFFF;

// The two protocols whose datagrams carry ports that port conditions can test.
constexpr std::uint8_t kProtocolTcp = 6;
constexpr std::uint8_t kProtocolUdp = 17;

// One table row; builtInFilters turns it into two entries.
struct BuiltIn {
    const char* name;
    std::uint16_t port;
    Colorref text;
    Colorref back;
};

constexpr Colorref kGreenText = rgbColor(0x00, 0x88, 0x00);
constexpr Colorref kGreenBack = rgbColor(0xCC, 0xFF, 0xCC);

// Each row gives two entries: the port as source, then as destination.
constexpr BuiltIn kBuiltIns[] = {
    {"NBNS", 137, rgbColor(0x00, 0x00, 0x88), rgbColor(0xCC, 0xCC, 0xFF)},
    {"NBNS", 138, rgbColor(0x00, 0x00, 0x88), rgbColor(0xCC, 0xCC, 0xFF)},
    {"NBNS", 139, rgbColor(0x00, 0x00, 0x88), rgbColor(0xCC, 0xCC, 0xFF)},
    {"SMB", 445, rgbColor(0x00, 0x88, 0x88), rgbColor(0xCC, 0xFF, 0xFF)},
    {"HTTP", 80, kGreenText, kGreenBack},
    {"POP3", 110, kGreenText, kGreenBack},
    {"SMTP", 25, kGreenText, kGreenBack},
    {"DNS", 53, kGreenText, kGreenBack},
};

// High byte first: 0x00 0x50 gives 80. The caller keeps offset + 1 inside the data.
std::uint16_t bigEndian16(ByteSpan data, std::size_t offset)
{
    return static_cast<std::uint16_t>((data[offset] << 8) | data[offset + 1]);
}

// A name ends at its first zero byte, as it would in the file.
std::string_view storedName(const std::string& name)
{
    // A name without a zero byte is kept whole (find gives npos); "ab\0cd" gives "ab".
    const std::string_view view(name);
    return view.substr(0, view.find('\0'));
}

// One entry's data (the L bytes after its length); false when it is not a well-formed entry.
bool decodeEntry(ByteSpan data, FilterEntry& entry)
{
    platform::ByteReader in(data);
    std::uint32_t checked = 0;
    std::uint8_t portBytes[4] {};
    std::uint32_t conditionCount = 0;
    // The 36 bytes up to and including K, in file order; any short read fails the entry.
    if (!in.u32(checked) || !in.u32(entry.sourceIp) || !in.u32(entry.destIp) || !in.i32(entry.protocolIndex)
        || !in.u8(portBytes[0]) || !in.u8(portBytes[1]) || !in.u8(portBytes[2]) || !in.u8(portBytes[3])
        || !in.u32(entry.textColor) || !in.u32(entry.backColor) || !in.u32(entry.reserved) || !in.u32(conditionCount))
        return false;
    entry.checked = checked != 0;
    // Ports are the one big-endian field: the bytes 0x01 0xBB give 443.
    entry.sourcePort = static_cast<std::uint16_t>((portBytes[0] << 8) | portBytes[1]);
    entry.destPort = static_cast<std::uint16_t>((portBytes[2] << 8) | portBytes[3]);
    // The top byte of a colour is not part of it.
    entry.textColor &= kColorMask;
    entry.backColor &= kColorMask;
    // Any protocol index is kept: one outside the list's items matches protocol 0 only.

    // The pairs, M and the zero byte must fit in what is left of the record.
    if (in.remaining() < 5 || conditionCount > (in.remaining() - 5) / 8)
        return false;
    // Example: with 13 bytes left, (13 - 5) / 8 = 1 condition at most, so the resize never asks
    // for more than the record can hold.
    entry.byteConditions.resize(conditionCount);
    for (ByteCondition& condition : entry.byteConditions) {
        std::uint32_t value = 0;
        if (!in.u32(condition.offset) || !in.u32(value))
            return false;
        // Only the low byte counts: a stored 0x1FF becomes 0xFF.
        condition.value = static_cast<std::uint8_t>(value);
    }
    // Two conditions on one offset are kept as they stand; only the entry dialog refuses them.

    std::uint32_t nameLength = 0;
    // M must use up the record exactly, leaving only the name and its zero byte; K = 1 and M = 4
    // need L = 41 + 8 + 4 = 53, and any other M is a damaged entry.
    if (!in.u32(nameLength) || in.remaining() < 1 || nameLength != in.remaining() - 1)
        return false;
    std::string name;
    std::uint8_t terminator = 1;
    if (!in.text(nameLength, name) || !in.u8(terminator) || terminator != 0)
        return false;
    // Cut at the first embedded zero, as buildFilterFileImage cuts it.
    entry.name = std::string(storedName(name));
    return true;
}

} // namespace

FilterEntry newFilterEntry()
{
    FilterEntry entry;
    entry.name = commset::messageText(commset::msg::text::NewFilterName);
    return entry;
}

FilterList builtInFilters()
{
    FilterList list;
    // Two entries per row, eight rows: sixteen entries.
    list.reserve(std::size(kBuiltIns) * 2);
    for (const BuiltIn& row : kBuiltIns) {
        for (int asDestination = 0; asDestination < 2; ++asDestination) {
            FilterEntry entry;
            entry.name = row.name;
            entry.checked = true;
            (asDestination ? entry.destPort : entry.sourcePort) = row.port;
            entry.textColor = row.text;
            entry.backColor = row.back;
            list.push_back(std::move(entry));
        }
    }
    return list;
}

PacketFields readPacketFields(ByteSpan datagram)
{
    PacketFields fields;
    fields.data = datagram;
    const std::size_t size = datagram.size();
    // Each field is marked present only when its bytes exist: a 12-byte datagram has a protocol
    // but no addresses.
    if (size >= 10) {
        fields.hasProtocol = true;
        fields.protocol = datagram[9];
    }
    if (size >= 16) {
        fields.hasSourceIp = true;
        fields.sourceIp = platform::loadU32(datagram, 12);
    }
    if (size >= 20) {
        fields.hasDestIp = true;
        fields.destIp = platform::loadU32(datagram, 16);
    }
    if (fields.hasProtocol && (fields.protocol == kProtocolTcp || fields.protocol == kProtocolUdp)) {
        // The low 13 bits of bytes 6..7; nonzero marks a later fragment. Bytes 6..7 exist because
        // hasProtocol needs at least 10 bytes.
        const std::uint16_t fragmentOffset = bigEndian16(datagram, 6) & 0x1FFF;
        // The header length field counts 4-byte words: 0x45 gives 20, so the ports need at least
        // 24 bytes.
        const std::size_t headerLength = static_cast<std::size_t>(datagram[0] & 0x0F) * 4;
        // A header length under 20 (field below 5) is refused, so the ports are never read from
        // inside the fixed header.
        if (fragmentOffset == 0 && headerLength >= 20 && headerLength + 4 <= size) {
            fields.hasPorts = true;
            fields.sourcePort = bigEndian16(datagram, headerLength);
            fields.destPort = bigEndian16(datagram, headerLength + 2);
        }
    }
    return fields;
}

bool matchFilter(const FilterEntry& entry, const PacketFields& packet)
{
    // A zero field in the entry matches anything; a nonzero one needs the packet's field present
    // and equal.
    if (entry.sourceIp != 0 && (!packet.hasSourceIp || packet.sourceIp != entry.sourceIp))
        return false;
    if (entry.destIp != 0 && (!packet.hasDestIp || packet.destIp != entry.destIp))
        return false;
    // An index outside 1..4 maps to protocol number 0, so only protocol-0 datagrams match it.
    if (entry.protocolIndex != kFilterAnyProtocol
        && (!packet.hasProtocol || packet.protocol != filterProtocolNumber(entry.protocolIndex)))
        return false;
    // Ports are required only when the entry names one, so a port-free entry still matches ICMP or
    // fragments.
    if (entry.sourcePort != 0 || entry.destPort != 0) {
        if (!packet.hasPorts)
            return false;
        if (entry.sourcePort != 0 && packet.sourcePort != entry.sourcePort)
            return false;
        if (entry.destPort != 0 && packet.destPort != entry.destPort)
            return false;
    }
    // Every byte condition must hold; offsets count from the first byte of the IP header.
    for (const ByteCondition& condition : entry.byteConditions) {
        if (condition.offset >= packet.data.size() || packet.data[condition.offset] != condition.value)
            return false;
    }
    return true;
}

bool matchFilter(const FilterEntry& entry, ByteSpan datagram)
{
    return matchFilter(entry, readPacketFields(datagram));
}

bool isShown(const FilterList& filters, FilterMode mode, ByteSpan datagram)
{
    // ShowAll and unknown values return before any parsing.
    if (mode != FilterMode::ShowChecked && mode != FilterMode::HideChecked)
        return true;
    const PacketFields fields = readPacketFields(datagram);
    // Unchecked entries never decide visibility; the loop stops at the first checked match.
    bool anyMatch = false;
    for (const FilterEntry& entry : filters) {
        if (entry.checked && matchFilter(entry, fields)) {
            anyMatch = true;
            break;
        }
    }
    // HideChecked is the exact inverse of ShowChecked.
    return mode == FilterMode::ShowChecked ? anyMatch : !anyMatch;
}

std::optional<RowColors> matchedRowColors(const FilterList& filters, FilterMode mode, ByteSpan datagram)
{
    // So in ShowChecked a shown packet can take its colours from an unchecked entry placed before
    // the checked entry that let it through.
    const bool everyEntry = mode == FilterMode::ShowChecked || mode == FilterMode::HideChecked;
    const PacketFields fields = readPacketFields(datagram);
    for (const FilterEntry& entry : filters) {
        // The first match in list order wins; later entries are not tested.
        if ((everyEntry || entry.checked) && matchFilter(entry, fields))
            return RowColors {entry.textColor, entry.backColor};
    }
    return std::nullopt;
}

RowColors rowColors(const FilterList& filters, FilterMode mode, ByteSpan datagram)
{
    // Default RowColors is black on white.
    return matchedRowColors(filters, mode, datagram).value_or(RowColors {});
}

const char* filterFileStatusText(FilterFileStatus status)
{
    switch (status) {
    case FilterFileStatus::Ok:
        return "ok";
    case FilterFileStatus::OpenFailed:
        return "cannot be opened or read";
    case FilterFileStatus::TooLarge:
        return "too large for a colour filter file";
    case FilterFileStatus::BadMagic:
        return "not a colour filter file";
    case FilterFileStatus::Truncated:
        return "the file is cut short";
    case FilterFileStatus::BadCount:
        return "more entries than the file can hold";
    case FilterFileStatus::BadRecord:
        return "a damaged entry";
    case FilterFileStatus::TrailingBytes:
        return "extra bytes after the last entry";
    case FilterFileStatus::WriteFailed:
        return "cannot be written";
    }
    // Reached only for a value outside the enumerators, since every enumerator returns above.
    return "unknown error";
}

int filterFileStatusMessageId(FilterFileStatus status)
{
    switch (status) {
    case FilterFileStatus::Ok:
        return 0;
    case FilterFileStatus::WriteFailed:
        return commset::msg::box::FileSaveFailed;
    // Every read-side status maps to the one read-failure message.
    default:
        return commset::msg::box::FileReadFailed;
    }
}

Bytes buildFilterFileImage(const FilterList& filters)
{
    platform::ByteWriter out;
    out.u32(kMagic);
    out.u32(static_cast<std::uint32_t>(filters.size()));
    for (const FilterEntry& entry : filters) {
        const std::string_view name = storedName(entry.name);
        const std::size_t count = entry.byteConditions.size();
        // L = 41 + 8K + M, with M taken after the cut at the first zero byte so it agrees with the
        // bytes written: "HTTP" with no conditions gives 45.
        out.u32(static_cast<std::uint32_t>(kFilterEntryFixedSize + 8 * count + name.size()));
        out.u32(entry.checked ? 1 : 0);
        out.u32(entry.sourceIp);
        out.u32(entry.destIp);
        out.i32(entry.protocolIndex);
        // High byte first, as decodeEntry reads the ports.
        out.u8(static_cast<std::uint8_t>(entry.sourcePort >> 8));
        out.u8(static_cast<std::uint8_t>(entry.sourcePort));
        out.u8(static_cast<std::uint8_t>(entry.destPort >> 8));
        out.u8(static_cast<std::uint8_t>(entry.destPort));
        out.u32(entry.textColor & kColorMask);
        out.u32(entry.backColor & kColorMask);
        out.u32(entry.reserved);
        out.u32(static_cast<std::uint32_t>(count));
        for (const ByteCondition& condition : entry.byteConditions) {
            out.u32(condition.offset);
            // A byte widened to four bytes; decodeEntry keeps the low 8 bits.
            out.u32(condition.value);
        }
        out.u32(static_cast<std::uint32_t>(name.size()));
        out.text(name);
        // The zero byte ending the name is one of the 41 fixed bytes.
        out.u8(0);
    }
    return out.take();
}

FilterFileStatus parseFilterFileImage(ByteSpan image, FilterList& out)
{
    // Size is refused before any byte is read.
    if (image.size() > kMaxFilterFileSize)
        return FilterFileStatus::TooLarge;
    platform::ByteReader in(image);
    std::uint32_t magic = 0;
    if (!in.u32(magic))
        return image.empty() ? FilterFileStatus::BadMagic : FilterFileStatus::Truncated;
    if (magic != kMagic)
        return FilterFileStatus::BadMagic;
    std::uint32_t count = 0;
    if (!in.u32(count))
        return FilterFileStatus::Truncated;
    // Checked before reserving, so a garbage count cannot ask for memory.
    if (count > in.remaining() / kRecordMinimum)
        return FilterFileStatus::BadCount;

    FilterList list;
    // Safe to reserve here: count is at most the remaining bytes divided by 45.
    list.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        ByteSpan data;
        // take fails when fewer than length bytes remain, so a record cut off by the end of the
        // image is Truncated.
        if (!in.u32(length) || !in.take(length, data))
            return FilterFileStatus::Truncated;
        FilterEntry entry;
        // Under 41 bytes cannot hold the fixed part and is a damaged record.
        if (length < kFilterEntryFixedSize || !decodeEntry(data, entry))
            return FilterFileStatus::BadRecord;
        list.push_back(std::move(entry));
    }
    // Bytes after the last counted record fail the whole file.
    if (!in.atEnd())
        return FilterFileStatus::TrailingBytes;
    // The only place out is assigned, so any failure above leaves the caller's list unchanged.
    out = std::move(list);
    return FilterFileStatus::Ok;
}

FilterFileStatus loadFilterFile(const std::string& path, FilterList& out)
{
    Bytes image;
    // readWholeFile is given the size limit; when it fails, the size on disk tells TooLarge apart
    // from OpenFailed.
    if (!platform::readWholeFile(path, image, kMaxFilterFileSize)) {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        // A size that cannot be read counts as OpenFailed.
        return !error && size > kMaxFilterFileSize ? FilterFileStatus::TooLarge : FilterFileStatus::OpenFailed;
    }
    return parseFilterFileImage(image, out);
}

FilterFileStatus saveFilterFile(const std::string& path, const FilterList& filters)
{
    const Bytes image = buildFilterFileImage(filters);
    // The image is built in full before anything is written.
    return platform::writeFileAtomically(path, image) ? FilterFileStatus::Ok : FilterFileStatus::WriteFailed;
}

std::string defaultFilterFolder()
{
    // Without a configuration home there is no folder, and callers get an empty string.
    const std::optional<std::string> base = platform::configHome();
    if (!base)
        return {};
    return (std::filesystem::path(*base) / "Trelvik").string();
}

std::string defaultFilterFilePath(const std::string& folder)
{
    // An empty folder yields an empty path rather than a file in the current directory.
    if (folder.empty())
        return {};
    return (std::filesystem::path(folder) / kDefaultFilterFileName).string();
}

FilterList loadDefaultFilters(const std::string& folder, FilterFileStatus* status)
{
    FilterList list;
    const std::string path = defaultFilterFilePath(folder);
    // An empty path reports OpenFailed without touching the disk.
    const FilterFileStatus result = path.empty() ? FilterFileStatus::OpenFailed : loadFilterFile(path, list);
    if (status)
        *status = result;
    // Any status other than Ok, a damaged file included, gives the built-in list; the file itself
    // is left as it is.
    return result == FilterFileStatus::Ok ? list : builtInFilters();
}

FilterFileStatus saveDefaultFilters(const std::string& folder, const FilterList& filters)
{
    const std::string path = defaultFilterFilePath(folder);
    if (path.empty())
        return FilterFileStatus::WriteFailed;
    // On a first run the folder may not exist yet; when it cannot be made the save fails below.
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return saveFilterFile(path, filters);
}

} // namespace wirelisk::capture
