#pragma once
// The two human-readable forms of the communication log: CSV (one line per record with the
// digests) and plain text (a block per record with a full hex dump). Only records whose port and
// kind are shown by the store's display settings are written, but the running number in the
// first column counts every record. Fields are never quoted: a comma inside a text shifts the
// fields after it, as readers of these files expect.
//
// The builders are pure functions of the store's records and display settings; the writers
// follow LogStore's thread rule (user-interface thread). Output is CP932 text with CR LF.
#include "commset/CommSet.h"
#include "commset/Language.h"
#include "log/LogFileStatus.h"
#include "log/LogRecord.h"
#include "platform/Bytes.h"

#include <string>

namespace wirelisk::log {

class LogStore;

// One CSV line (with its CR LF) of a record; `counter` is its running number, 1 for the first.
// Message texts and headers are Japanese unless English is asked for: the user's choice per export.
std::string csvLine(long long counter, const LogRecord& record, const commset::LogDisplaySettings& display,
    commset::Language language = commset::Language::Japanese);

// The CSV image: message LogCsvHeader as the first line, then one line per shown record.
Bytes buildCsv(const LogStore& store, commset::Language language = commset::Language::Japanese);

// The text image: one block per shown record.
Bytes buildText(const LogStore& store, commset::Language language = commset::Language::Japanese);

// Write the image over `path`, replacing it only once fully written. EmptyStore (no file
// created) when the store holds no record, WriteFailed when the file cannot be written.
LogFileStatus exportCsv(const LogStore& store, const std::string& path, commset::Language language = commset::Language::Japanese);
LogFileStatus exportText(const LogStore& store, const std::string& path, commset::Language language = commset::Language::Japanese);

} // namespace wirelisk::log
