#pragma once
// The binary log file (".wkl"): a 32-byte header (the version word 100 and 28 zero bytes), then
// records running to the end of the file, each a 4-byte little-endian length n (at least 56) and
// n bytes of a serialized LogRecord. There is no record count and no end marker.
//
// A file holding a record with an IPv6 peer has the version word 101 instead, which readers of
// version 100 refuse as a whole. In it, a length word with its top bit set announces a record in
// the extended form (the low 31 bits are its length, at least 76); every other record is byte for
// byte as in version 100. Files without IPv6 peers stay version 100. See docs/log-format-ipv6.md.
//
// The same format serves the log-save and log-read commands and the hourly auto-save files.
// Functions, no state: the store functions follow LogStore's thread rule (user-interface thread);
// the pure ones may run anywhere.
#include "log/LogFileStatus.h"
#include "log/LogRecord.h"
#include "platform/Bytes.h"
#include "platform/LocalTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace wirelisk::log {

class LogStore;

inline constexpr std::size_t kLogFileHeaderSize = 32;
inline constexpr std::uint32_t kLogFileVersion = 100;
inline constexpr std::uint32_t kLogFileVersionIpv6 = 101;
// The length word's mark of a record in the extended form (version 101 only).
inline constexpr std::uint32_t kExtendedRecordFlag = 0x80000000u;

// True when `header` holds at least 32 bytes and starts with the version word 100 or 101.
bool isLogFileHeader(ByteSpan header);

// Parses a whole file image and hands each record to `onRecord`, in file order. Records before a
// bad one are delivered; the status says why reading stopped. Never allocates more than the
// input holds: every length is checked against what remains before a record is copied.
LogFileStatus readLogRecords(ByteSpan file, const std::function<void(LogRecord&&)>& onRecord);

// The same over a file, read record by record: memory holds one record at a time, whatever the
// size of the file. OpenFailed when the file cannot be opened or a read fails.
LogFileStatus readLogRecordsFromFile(const std::string& path, const std::function<void(LogRecord&&)>& onRecord);

// Empties the store whatever happens, then adds every record of the file: they get new numbers
// and pass through the maximum count, the display filter and the auto-save hook like live
// records. On failure the records read before it stay in the store.
LogFileStatus readLogFile(LogStore& store, const std::string& path);

// The file image of every record of the store, shown or not, in store order.
Bytes buildLogFile(const LogStore& store);

// Saves the store (EmptyStore without creating a file when it holds nothing). The image is built
// in memory and replaces the target only once fully written, so a failed save keeps the old file.
LogFileStatus writeLogFile(const LogStore& store, const std::string& path);

// The hourly auto-save file of a time stamp: directory + "/" + prefix + "YYYYMMDDHH.wkl".
std::string autoSaveFileName(const std::string& directory, const std::string& prefix, const platform::SystemTime& time);

// Appends one record to the auto-save file of its time stamp, creating the file with its header
// when it does not exist. A file that exists but cannot be read, or whose header is not a log
// header, is left alone. Fails silently (returns false); the next record simply tries again.
// Costs one small read and one append per record, never a rewrite of the file.
bool autoSaveRecord(const std::string& directory, const std::string& prefix, const LogRecord& record);

// Auto-save with its failures told once: the first record that cannot be saved after one that
// could (or at the start) yields a message record for the log, "ログファイル書き込みエラー" with
// the file's name; the records after it fail quietly until a save succeeds again (the save of
// that report itself does not count, as a short record may fit where a long one did not). An append that
// fails leaves no part of the record in the file, so the saves after it stay readable.
class AutoSaveWriter {
public:
    AutoSaveWriter() = default;
    AutoSaveWriter(std::string directory, std::string prefix);

    // Points the writer at another folder or prefix (the settings changed); a failure there is
    // told again.
    void setTarget(const std::string& directory, const std::string& prefix);

    // Saves `record`; the failure report to log, when one is due.
    std::optional<LogRecord> save(const LogRecord& record);

private:
    std::string directory_;
    std::string prefix_;
    bool failing_ = false;
};

} // namespace wirelisk::log
