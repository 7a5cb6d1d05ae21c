#include "log/LogFile.h"

#include "commset/MessageIds.h"
#include "log/LogStore.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/FileIo.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <new>

namespace wirelisk::log {
namespace {

void writeHeader(platform::ByteWriter& out, std::uint32_t version)
{
    out.u32(version);
    out.zeros(kLogFileHeaderSize - 4);
}

// False when the record is too large for its length word (2 GiB, where the mark of the extended
// form begins); nothing is written then.
bool writeEntry(platform::ByteWriter& out, const LogRecord& record)
{
    const std::size_t size = serializedSize(record);
    if (size >= kExtendedRecordFlag)
        return false;
    out.u32(static_cast<std::uint32_t>(size) | (record.remoteIpv6 ? kExtendedRecordFlag : 0u));
    serializeRecord(record, out);
    return true;
}

std::uint32_t versionFor(const LogStore& store)
{
    for (const LogRecord& record : store.records())
        if (record.remoteIpv6)
            return kLogFileVersionIpv6;
    return kLogFileVersion;
}

} // namespace

bool isLogFileHeader(ByteSpan header)
{
    if (header.size() < kLogFileHeaderSize)
        return false;
    const std::uint32_t version = platform::loadU32(header, 0);
    return version == kLogFileVersion || version == kLogFileVersionIpv6;
}

namespace {

// A file image in memory, read like a file.
class SpanSource {
public:
    explicit SpanSource(ByteSpan bytes) : bytes_(bytes) {}
    std::uint64_t remaining() const { return bytes_.size() - pos_; }
    bool read(std::uint8_t* out, std::size_t count)
    {
        if (count > remaining())
            return false;
        std::copy_n(bytes_.data() + pos_, count, out);
        pos_ += count;
        return true;
    }

private:
    ByteSpan bytes_;
    std::size_t pos_ = 0;
};

// The record loop, over the header already checked. Every length is checked against what remains
// before anything is allocated for it, and one buffer serves all records.
template <class Source>
LogFileStatus readEntries(Source& in, std::uint32_t version, const std::function<void(LogRecord&&)>& onRecord)
{
    Bytes serialized;
    while (in.remaining() > 0) {
        std::uint8_t word[4];
        if (in.remaining() < sizeof word)
            return LogFileStatus::BadRecord;
        if (!in.read(word, sizeof word))
            return LogFileStatus::OpenFailed;
        std::uint32_t length = platform::loadU32(ByteSpan(word, sizeof word), 0);
        // Version 100 knows no mark: its length words are taken whole, as they always were.
        const bool extended = version == kLogFileVersionIpv6 && (length & kExtendedRecordFlag) != 0;
        if (extended)
            length &= ~kExtendedRecordFlag;
        const std::size_t minimum = kSerializedHeaderSize + (extended ? kAddressExtensionSize : 0);
        if (length < minimum || length > in.remaining())
            return LogFileStatus::BadRecord;
        // A single record larger than the memory left cannot be read, which is a read failure.
        try {
            serialized.resize(length);
        } catch (const std::bad_alloc&) {
            return LogFileStatus::OpenFailed;
        }
        if (!in.read(serialized.data(), length))
            return LogFileStatus::OpenFailed;
        LogRecord record;
        if (!deserializeRecord(serialized, record, extended))
            return LogFileStatus::BadRecord;
        onRecord(std::move(record));
    }
    return LogFileStatus::Ok;
}

} // namespace

LogFileStatus readLogRecords(ByteSpan file, const std::function<void(LogRecord&&)>& onRecord)
{
    if (!isLogFileHeader(file))
        return LogFileStatus::BadHeader;
    SpanSource in(file.subspan(kLogFileHeaderSize));
    return readEntries(in, platform::loadU32(file, 0), onRecord);
}

LogFileStatus readLogRecordsFromFile(const std::string& path, const std::function<void(LogRecord&&)>& onRecord)
{
    platform::SequentialFile in;
    if (!in.open(path))
        return LogFileStatus::OpenFailed;
    std::uint8_t header[kLogFileHeaderSize];
    if (in.remaining() < kLogFileHeaderSize)
        return LogFileStatus::BadHeader;
    if (!in.read(header, sizeof header))
        return LogFileStatus::OpenFailed;
    if (!isLogFileHeader(ByteSpan(header, sizeof header)))
        return LogFileStatus::BadHeader;
    return readEntries(in, platform::loadU32(ByteSpan(header, sizeof header), 0), onRecord);
}

LogFileStatus readLogFile(LogStore& store, const std::string& path)
{
    store.clear();
    // Record by record: the store keeps only its newest records, so a file far larger than
    // memory can still be read.
    return readLogRecordsFromFile(path, [&store](LogRecord&& record) { store.addRecord(std::move(record)); });
}

Bytes buildLogFile(const LogStore& store)
{
    std::size_t total = kLogFileHeaderSize;
    for (const LogRecord& record : store.records())
        total += 4 + serializedSize(record);
    platform::ByteWriter out;
    out.reserve(total);
    writeHeader(out, versionFor(store));
    for (const LogRecord& record : store.records())
        if (!writeEntry(out, record))
            return {};
    return out.take();
}

LogFileStatus writeLogFile(const LogStore& store, const std::string& path)
{
    if (store.empty())
        return LogFileStatus::EmptyStore;
    const Bytes image = buildLogFile(store);
    if (image.empty())
        return LogFileStatus::WriteFailed;
    return platform::writeFileAtomically(path, image) ? LogFileStatus::Ok : LogFileStatus::WriteFailed;
}

std::string autoSaveFileName(const std::string& directory, const std::string& prefix, const platform::SystemTime& t)
{
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d.wkl", int {t.year}, int {t.month}, int {t.day}, int {t.hour});
    // A prefix that starts with a slash still names a file inside `directory`.
    return (std::filesystem::path(directory) / std::filesystem::path(prefix + stamp).relative_path()).string();
}

bool autoSaveRecord(const std::string& directory, const std::string& prefix, const LogRecord& record)
{
    const std::string path = autoSaveFileName(directory, prefix, record.time);
    platform::ByteWriter out;
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
        Bytes header;
        if (!platform::readFilePrefix(path, kLogFileHeaderSize, header) || !isLogFileHeader(header))
            return false;
        out.reserve(4 + serializedSize(record));
        if (!writeEntry(out, record))
            return false;
        // The hour's first IPv6 peer turns the file into version 101 before its record goes in;
        // the records already there are the same bytes in either version.
        if (record.remoteIpv6 && platform::loadU32(header, 0) == kLogFileVersion) {
            platform::ByteWriter version;
            version.u32(kLogFileVersionIpv6);
            if (!platform::overwriteFileAt(path, 0, version.data()))
                return false;
        }
        return platform::appendToFile(path, out.data());
    }
    // A new hour's file gets its header and first record in one piece.
    out.reserve(kLogFileHeaderSize + 4 + serializedSize(record));
    writeHeader(out, record.remoteIpv6 ? kLogFileVersionIpv6 : kLogFileVersion);
    if (!writeEntry(out, record))
        return false;
    return platform::writeFileAtomically(path, out.data());
}

AutoSaveWriter::AutoSaveWriter(std::string directory, std::string prefix)
    : directory_(std::move(directory)), prefix_(std::move(prefix))
{
}

void AutoSaveWriter::setTarget(const std::string& directory, const std::string& prefix)
{
    if (directory == directory_ && prefix == prefix_)
        return;
    directory_ = directory;
    prefix_ = prefix;
    failing_ = false;
}

std::optional<LogRecord> AutoSaveWriter::save(const LogRecord& record)
{
    // The report of a failure is saved like any record, but its own success ends nothing: on a
    // nearly full disk the short report fits where the record before it did not.
    const bool report = failing_ && record.kind == Message && record.messageId == commset::msg::box::LogWriteError;
    if (autoSaveRecord(directory_, prefix_, record)) {
        if (!report)
            failing_ = false;
        return std::nullopt;
    }
    if (failing_)
        return std::nullopt;
    failing_ = true;
    LogRecord told;
    told.kind = Message;
    told.port = record.port;
    told.messageId = commset::msg::box::LogWriteError;
    told.time = record.time;
    const std::string path = autoSaveFileName(directory_, prefix_, record.time);
    told.data.assign(path.begin(), path.end());
    told.data.push_back(0);
    return told;
}

} // namespace wirelisk::log
