#include "platform/PcapFile.h"

#include "platform/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <pcap/pcap.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wirelisk::platform {

PcapReader::~PcapReader()
{
    close();
}

void PcapReader::close()
{
    if (pcap_ != nullptr)
        pcap_close(pcap_);
    pcap_ = nullptr;
    linkType_ = PcapLinkType::Other;
    dlt_ = -1;
}

bool PcapReader::open(const std::string& path)
{
    close();
    error_.clear();
    // libpcap's own open would wait on a FIFO: open without blocking, check it is a regular
    // file, and hand libpcap the stream of that very descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error_ = "cannot open the file";
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error_ = "not a regular file";
        return false;
    }
    // A classic file's seconds field is unsigned 32-bit, but libpcap hands it out sign-extended:
    // stamps from 2038-01-19 03:14:08 UTC on would read as 1901 and later. pcapng's are 64-bit.
    std::uint8_t magic[4] {};
    classicSeconds_ = !(::pread(fd, magic, sizeof magic, 0) == 4 && magic[0] == 0x0A && magic[1] == 0x0D
        && magic[2] == 0x0D && magic[3] == 0x0A);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* stream = ::fdopen(fd, "rb");
    if (stream == nullptr) {
        ::close(fd);
        error_ = "cannot open the file";
        return false;
    }
    char message[PCAP_ERRBUF_SIZE] = {};
    pcap_ = pcap_fopen_offline_with_tstamp_precision(stream, PCAP_TSTAMP_PRECISION_MICRO, message);
    if (pcap_ == nullptr) {
        std::fclose(stream);
        error_ = message;
        return false;
    }
    dlt_ = pcap_datalink(pcap_);
    linkType_ = linkTypeOf(dlt_);
    size_ = static_cast<std::uint64_t>(info.st_size);
    return true;
}

std::uint64_t PcapReader::position() const
{
    FILE* stream = pcap_ ? pcap_file(pcap_) : nullptr;
    const off_t at = stream ? ::ftello(stream) : -1;
    return at > 0 ? static_cast<std::uint64_t>(at) : 0;
}

PcapReader::Next PcapReader::next(PcapRecord& out)
{
    if (pcap_ == nullptr)
        return Next::Error;
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    const int result = pcap_next_ex(pcap_, &header, &bytes);
    if (result == PCAP_ERROR_BREAK)
        return Next::End;
    if (result != 1 || header == nullptr || bytes == nullptr) {
        error_ = pcap_geterr(pcap_);
        return Next::Error;
    }
    out.seconds = classicSeconds_ ? static_cast<std::int64_t>(static_cast<std::uint32_t>(header->ts.tv_sec))
                                  : static_cast<std::int64_t>(header->ts.tv_sec);
    // A file may carry a value out of range; keep it a fraction of a second.
    out.microseconds = static_cast<std::uint32_t>(header->ts.tv_usec) % 1000000u;
    out.wireLength = header->len;
    out.data = ByteSpan(bytes, header->caplen);
    return Next::Record;
}

struct PcapWriter::State {
    AtomicFileWriter file;
    pcap_t* dead = nullptr;
    pcap_dumper_t* dumper = nullptr;
    std::uint32_t snapLength = 0;

    void closeDumper()
    {
        if (dumper != nullptr)
            pcap_dump_close(dumper); // closes the duplicate descriptor's stream
        dumper = nullptr;
        if (dead != nullptr)
            pcap_close(dead);
        dead = nullptr;
    }
};

PcapWriter::PcapWriter() : state_(std::make_unique<State>()) {}

PcapWriter::~PcapWriter()
{
    abandon();
}

bool PcapWriter::open(const std::string& path, int linkType, std::uint32_t snapLength)
{
    abandon();
    const int dlt = linkType == kPcapWriteRawIp ? DLT_RAW : linkType;
    if (snapLength == 0)
        snapLength = 65535;
    if (!state_->file.open(path))
        return false;
    // libpcap writes through a stdio stream of its own on a duplicate of the temporary's
    // descriptor; the temporary itself is synced and renamed by the atomic writer.
    const int copy = ::fcntl(state_->file.descriptor(), F_DUPFD_CLOEXEC, 0);
    FILE* stream = copy >= 0 ? ::fdopen(copy, "wb") : nullptr;
    if (stream == nullptr) {
        if (copy >= 0)
            ::close(copy);
        state_->file.abandon();
        return false;
    }
    state_->dead = pcap_open_dead_with_tstamp_precision(dlt, static_cast<int>(snapLength), PCAP_TSTAMP_PRECISION_MICRO);
    state_->dumper = state_->dead != nullptr ? pcap_dump_fopen(state_->dead, stream) : nullptr;
    if (state_->dumper == nullptr) {
        std::fclose(stream);
        state_->closeDumper();
        state_->file.abandon();
        return false;
    }
    state_->snapLength = snapLength;
    return true;
}

void PcapWriter::write(std::int64_t seconds, std::uint32_t microseconds, ByteSpan data, std::uint32_t wireLength)
{
    if (state_->dumper == nullptr)
        return;
    pcap_pkthdr header {};
    // The file's seconds are unsigned 32-bit: a stamp outside them is written as the nearest end.
    header.ts.tv_sec = static_cast<time_t>(std::clamp<std::int64_t>(seconds, 0, kPcapMaxSeconds));
    header.ts.tv_usec = static_cast<suseconds_t>(microseconds % 1000000u);
    const auto size = static_cast<std::uint32_t>(data.size());
    header.caplen = size < state_->snapLength ? size : state_->snapLength;
    header.len = wireLength != 0 ? wireLength : size;
    pcap_dump(reinterpret_cast<u_char*>(state_->dumper), &header, data.data());
}

bool PcapWriter::commit()
{
    if (state_->dumper == nullptr)
        return false;
    bool ok = pcap_dump_flush(state_->dumper) == 0 && std::ferror(pcap_dump_file(state_->dumper)) == 0;
    state_->closeDumper();
    if (!ok)
        state_->file.fail();
    return state_->file.commit() && ok;
}

void PcapWriter::abandon()
{
    state_->closeDumper();
    state_->file.abandon();
}

std::int64_t secondsOfLocalTime(const SystemTime& time)
{
    // Consecutive packets mostly share their minute: convert each minute once.
    thread_local SystemTime cachedMinute {0xFFFF, 0, 0, 0, 0, 0, 0, 0};
    thread_local std::int64_t cachedSeconds = 0;
    SystemTime minute = time;
    minute.dayOfWeek = 0;
    minute.second = 0;
    minute.milliseconds = 0;
    if (!(minute == cachedMinute)) {
        tm parts {};
        parts.tm_year = time.year - 1900;
        parts.tm_mon = time.month - 1;
        parts.tm_mday = time.day;
        parts.tm_hour = time.hour;
        parts.tm_min = time.minute;
        parts.tm_sec = 0;
        parts.tm_isdst = -1;
        cachedSeconds = static_cast<std::int64_t>(mktime(&parts));
        cachedMinute = minute;
    }
    return cachedSeconds + time.second;
}

} // namespace wirelisk::platform
