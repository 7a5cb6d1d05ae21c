/*
 * Reads and writes packet files for a PacketStore. readPacketFile checks the four-byte magic and
 * either streams log records through readLogRecords or hands the path to readCaptureFile, which
 * pulls frames from a pcap reader and keeps only their IPv4 datagrams; readPacketLogImage runs the
 * same record loop over bytes in memory through SpanSource. Each reader clears the store first,
 * and each error goes through failure(), which clears it again, so a failed read leaves no partial
 * packets. Both writers map 1-based packet numbers to store positions with positionsOf and finish
 * with commit(); the log writer and packetLogImage share encodeRecordHeader.
 */
#include "capture/PacketFile.h"

#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/FileIo.h"
#include "platform/OutputFile.h"

#include <algorithm>
#include <cstring>

namespace wirelisk::capture {
namespace {

// A record's L counts the 16 time bytes and the datagram but not itself, so 16 is a record with an
// empty datagram.
constexpr std::uint32_t kMinRecordLength = 16;
constexpr std::uint32_t kMaxRecordLength = 16 + static_cast<std::uint32_t>(kMaxDatagramSize);
// 36: the shortest record whose datagram holds a 20-byte IPv4 header; well-formed records of
// 16..35 bytes are counted as skipped, not treated as errors.
constexpr std::uint32_t kMinUsableRecordLength = 16 + kMinIpv4Header;

// Little-endian: the bytes 0x34 0x12 give 0x1234.
std::uint16_t get16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// The inverse of get16: the low byte goes first.
void put16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// Clears the store even when records were appended before the error, so a failed read always ends
// with an empty store; skipped stays 0 in the returned result.
PacketFileResult failure(PacketStore& store, PacketFileError error, std::string detail)
{
    store.clear();
    PacketFileResult result;
    result.error = error;
    result.detail = std::move(detail);
    return result;
}

// Records between two progress reports.
constexpr std::size_t kProgressEvery = 16384;

// The packet log's records after the magic, from any source with remaining() and read().
template <typename Source>
PacketFileResult readLogRecords(Source& source, PacketStore& store, const ReadProgress& progress = {},
    std::uint64_t total = 0)
{
    PacketFileResult result;
    Bytes record;
    // n counts records, so progress is reported before records 0, 16384, 32768 and so on, each
    // time as bytes consumed out of total.
    for (std::size_t n = 0; source.remaining() > 0; ++n) {
        if (progress && n % kProgressEvery == 0)
            progress(total - source.remaining(), total);
        std::uint8_t lengthBytes[4];
        // The remaining() test comes first, so a tail of 1..3 bytes fails as Truncated without a
        // partial read.
        if (source.remaining() < 4 || !source.read(lengthBytes, 4))
            return failure(store, PacketFileError::Truncated, "the file ends inside a record's length");
        const std::uint32_t length = platform::loadU32(lengthBytes, 0);
        // Range comes before the remaining-bytes test, so a garbage L such as 10 is BadLength, not
        // Truncated.
        if (length < kMinRecordLength || length > kMaxRecordLength)
            return failure(store, PacketFileError::BadLength, "a record length out of range");
        // Checked against what is left before the buffer grows to it.
        if (length > source.remaining())
            return failure(store, PacketFileError::Truncated, "the file ends inside a record");
        // One buffer reused for every record; it only grows to the largest L seen, which is
        // bounded by kMaxRecordLength.
        record.resize(length);
        if (!source.read(record.data(), length))
            return failure(store, PacketFileError::Truncated, "the file ends inside a record");
        // A short record is still read in full first, so the next length is found at the right
        // place.
        if (length < kMinUsableRecordLength) {
            ++result.skipped;
            continue;
        }
        const std::uint8_t* t = record.data();
        // The same order encodeRecordHeader writes: year, month, dayOfWeek, day, hour, minute,
        // second, milliseconds at record bytes 0, 2, ... 14.
        const CaptureTime time {get16(t), get16(t + 2), get16(t + 4), get16(t + 6), get16(t + 8), get16(t + 10),
            get16(t + 12), get16(t + 14)};
        // The datagram starts after the 16 time bytes: L = 76 gives a 60-byte datagram.
        store.append(time, ByteSpan(record.data() + 16, length - 16));
    }
    return result;
}

// Gives readLogRecords the remaining()/read() pair over a span; a read past the end fails and
// leaves pos_ where it was.
class SpanSource {
public:
    explicit SpanSource(ByteSpan data) : data_(data) {}
    std::uint64_t remaining() const { return data_.size() - pos_; }
    bool read(std::uint8_t* out, std::size_t count)
    {
        if (count > remaining())
            return false;
        std::memcpy(out, data_.data() + pos_, count);
        pos_ += count;
        return true;
    }

private:
    ByteSpan data_;
    std::size_t pos_ = 0;
};

// Reads exactly four bytes; each caller has already checked that four are there.
bool hasMagic(const std::uint8_t* bytes)
{
    return std::memcmp(bytes, kPacketFileMagic, 4) == 0;
}

// Store positions (from 0) of packet numbers first..last (from 1), cut to the store.
std::pair<std::size_t, std::size_t> positionsOf(const PacketStore& store, std::size_t first, std::size_t last)
{
    // First 0 is taken as 1. Example: first 3, last 10 on a 5-packet store gives positions 2..4
    // (end 5, exclusive); first 8 gives begin 7 and end max(7, 5) = 7, an empty range.
    const std::size_t begin = first == 0 ? 0 : first - 1;
    const std::size_t end = std::min(last, store.size());
    return {begin, std::max(begin, end)};
}

} // namespace

std::string PacketFileResult::message() const
{
    // One catalog text for every error kind; the specific reason stays in detail.
    return ok() ? std::string() : commset::messageText(commset::msg::box::LogReadError);
}

void encodeRecordHeader(const PacketView& packet, std::uint8_t (&header)[kPacketRecordHeader])
{
    // L counts the time and the datagram, not its own four bytes: a 60-byte datagram gives L = 76
    // in a 20-byte header.
    platform::storeU32(header, static_cast<std::uint32_t>(16 + packet.data.size()));
    const CaptureTime& t = packet.captureTime;
    put16(header + 4, t.year);
    put16(header + 6, t.month);
    put16(header + 8, t.dayOfWeek);
    put16(header + 10, t.day);
    put16(header + 12, t.hour);
    put16(header + 14, t.minute);
    put16(header + 16, t.second);
    put16(header + 18, t.milliseconds);
}

PacketFileResult readPacketLogImage(ByteSpan image, PacketStore& store)
{
    store.clear();
    if (image.size() < 4)
        return failure(store, PacketFileError::Truncated, "shorter than the magic");
    if (!hasMagic(image.data()))
        return failure(store, PacketFileError::UnknownFormat, "not a packet log");
    // Records begin right after the magic; no progress is reported for an image.
    SpanSource source(image.subspan(4));
    return readLogRecords(source, store);
}

PacketFileResult readPacketFile(const std::string& path, PacketStore& store, const ReadProgress& progress)
{
    store.clear();
    platform::SequentialFile file;
    if (!file.open(path))
        return failure(store, PacketFileError::CannotOpen, "cannot open the file");
    std::uint8_t magic[4];
    if (file.remaining() < 4 || !file.read(magic, 4))
        return failure(store, PacketFileError::Truncated, "shorter than the magic");
    if (hasMagic(magic))
        return readLogRecords(file, store, progress, file.remaining() + 4);
    // Anything else is for libpcap to recognise, or to refuse.
    return readCaptureFile(path, store, progress);
}

PacketFileResult readCaptureFile(const std::string& path, PacketStore& store, const ReadProgress& progress)
{
    // Cleared here as well because readCaptureFile may be called directly.
    store.clear();
    platform::PcapReader reader;
    // Any file the pcap reader refuses is reported as UnknownFormat, with the reader's own text as
    // detail.
    if (!reader.open(path))
        return failure(store, PacketFileError::UnknownFormat, reader.error());
    const platform::PcapLinkType linkType = reader.linkType();
    // Checked once before the loop: no frame of an Other link type could be converted to a
    // datagram.
    if (linkType == platform::PcapLinkType::Other)
        return failure(store, PacketFileError::UnsupportedLinkType,
            "link type " + std::to_string(reader.dataLinkType()) + " is not read");
    PacketFileResult result;
    platform::PcapRecord record;
    for (std::size_t n = 0;; ++n) {
        // Progress here is the reader's byte position within the file size, reported every 16384
        // frames.
        if (progress && n % kProgressEvery == 0)
            progress(reader.position(), reader.size());
        const auto next = reader.next(record);
        if (next == platform::PcapReader::Next::End)
            break;
        if (next == platform::PcapReader::Next::Error)
            return failure(store, PacketFileError::Damaged, reader.error());
        const auto datagram = platform::ipv4OfFrame(linkType, record.data);
        // Frames without IPv4, or whose datagram is shorter than its header, are counted and
        // dropped rather than failing the read.
        if (!datagram || datagram->size() < kMinIpv4Header) {
            ++result.skipped;
            continue;
        }
        // Files carry no day of the week: it stays 0, as in the packet logs of old.
        CaptureTime time = platform::localTimeOf(record.seconds, record.microseconds);
        time.dayOfWeek = 0;
        store.append(time, *datagram);
    }
    return result;
}

bool writePacketFile(const std::string& path, const PacketStore& store, std::size_t first, std::size_t last,
    const ShownPredicate& onlyShown)
{
    platform::AtomicFileWriter file;
    // The magic goes first; any failure returns false before commit() is reached.
    if (!file.open(path) || !file.write(ByteSpan(reinterpret_cast<const std::uint8_t*>(kPacketFileMagic), 4)))
        return false;
    const auto [begin, end] = positionsOf(store, first, last);
    std::uint8_t header[kPacketRecordHeader];
    for (std::size_t position = begin; position < end; ++position) {
        // The predicate is asked with store positions (from 0), not packet numbers.
        if (onlyShown && !onlyShown(position))
            continue;
        const PacketView packet = store.at(position);
        encodeRecordHeader(packet, header);
        // Header then datagram: the layout readLogRecords reads back.
        if (!file.write(ByteSpan(header, sizeof header)) || !file.write(packet.data))
            return false;
    }
    return file.commit();
}

bool writePcapFile(const std::string& path, const PacketStore& store, std::size_t first, std::size_t last,
    const ShownPredicate& onlyShown)
{
    platform::PcapWriter file;
    // Raw IPv4 link type with a snap length of the largest datagram, so no stored datagram is cut.
    if (!file.open(path, platform::kPcapWriteRawIp, static_cast<std::uint32_t>(kMaxDatagramSize)))
        return false;
    const auto [begin, end] = positionsOf(store, first, last);
    for (std::size_t position = begin; position < end; ++position) {
        if (onlyShown && !onlyShown(position))
            continue;
        const PacketView packet = store.at(position);
        const std::int64_t seconds = platform::secondsOfLocalTime(packet.captureTime);
        // Only milliseconds are kept, so microseconds are derived from them: 1234 ms becomes 234
        // and then 234000 µs.
        file.write(seconds, static_cast<std::uint32_t>(packet.captureTime.milliseconds % 1000u) * 1000u, packet.data);
    }
    return file.commit();
}

Bytes packetLogImage(const PacketStore& store)
{
    // The whole store, with no range or predicate: the same bytes writePacketFile writes for first
    // 1 and last size() with no predicate.
    Bytes image(kPacketFileMagic, kPacketFileMagic + 4);
    std::uint8_t header[kPacketRecordHeader];
    for (std::size_t position = 0; position < store.size(); ++position) {
        const PacketView packet = store.at(position);
        encodeRecordHeader(packet, header);
        image.insert(image.end(), header, header + sizeof header);
        image.insert(image.end(), packet.data.begin(), packet.data.end());
    }
    return image;
}

} // namespace wirelisk::capture
