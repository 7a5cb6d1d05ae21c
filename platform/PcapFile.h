#pragma once
// Capture files through libpcap: reading every format it knows (classic pcap of either byte order
// and timestamp precision, pcapng), and writing classic pcap. Timestamps are microseconds and
// 64-bit seconds: a classic file's seconds are read as the unsigned 32-bit field they are (up to
// 2106-02-07 06:28:15 UTC), pcapng's as they stand.
// Paths are opened without blocking: a FIFO or a device is refused before libpcap sees it.
// Also the conversions between a capture file's UTC seconds and local calendar time.
// One thread per object.
#include "platform/Bytes.h"
#include "platform/LinkLayer.h"
#include "platform/LocalTime.h"

#include <cstdint>
#include <memory>
#include <string>

typedef struct pcap pcap_t;
typedef struct pcap_dumper pcap_dumper_t;

namespace wirelisk::platform {


struct PcapRecord {
    std::int64_t seconds = 0;       // since the epoch, UTC
    std::uint32_t microseconds = 0; // 0..999999
    std::uint32_t wireLength = 0;
    ByteSpan data; // the captured bytes; valid until the next call of next() or close()
};

class PcapReader {
public:
    PcapReader() = default;
    ~PcapReader();
    PcapReader(const PcapReader&) = delete;
    PcapReader& operator=(const PcapReader&) = delete;

    // False when the path is not a regular file that can be opened, or libpcap does not take it
    // as a capture file; error() then says why.
    bool open(const std::string& path);
    void close();

    PcapLinkType linkType() const { return linkType_; }
    int dataLinkType() const { return dlt_; } // libpcap's DLT_ value

    enum class Next { Record, End, Error };
    // The next record; Error for a damaged or truncated file (error() says why).
    Next next(PcapRecord& out);
    const std::string& error() const { return error_; }
    // The file's size at the open, and how far into it the reading has come (for progress).
    std::uint64_t size() const { return size_; }
    std::uint64_t position() const;

private:
    pcap_t* pcap_ = nullptr;
    std::uint64_t size_ = 0;
    PcapLinkType linkType_ = PcapLinkType::Other;
    int dlt_ = -1;
    bool classicSeconds_ = true; // the file's seconds field is unsigned 32-bit (not pcapng)
    std::string error_;
};

// The last second a classic pcap file can hold: its seconds field is unsigned 32-bit.
inline constexpr std::int64_t kPcapMaxSeconds = 0xFFFFFFFF;

// The link type a writer records: IPv4 datagrams as they are (LINKTYPE_RAW in the file).
inline constexpr int kPcapWriteRawIp = 0;

class PcapWriter {
public:
    PcapWriter();
    ~PcapWriter(); // abandons an uncommitted file
    PcapWriter(const PcapWriter&) = delete;
    PcapWriter& operator=(const PcapWriter&) = delete;

    // Starts a classic (microsecond, host byte order) pcap file of raw IP datagrams. It is
    // written beside `path` and takes its place only at commit().
    bool open(const std::string& path, int linkType = kPcapWriteRawIp, std::uint32_t snapLength = 65535);
    // The record's captured length is data.size() (cut at the snap length); wireLength 0 means
    // data.size(). Seconds before 1970 are written as 0, after kPcapMaxSeconds as kPcapMaxSeconds.
    void write(std::int64_t seconds, std::uint32_t microseconds, ByteSpan data, std::uint32_t wireLength = 0);
    bool commit();
    void abandon();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The UTC seconds of a local calendar time (dayOfWeek and milliseconds ignored). Ambiguous local
// times (the repeated hour of a clock change) take whichever the C library picks.
std::int64_t secondsOfLocalTime(const SystemTime& time);

} // namespace wirelisk::platform
