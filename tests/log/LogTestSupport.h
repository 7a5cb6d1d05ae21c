/*
 * Every built record carries one fixed timestamp, so formatted time text is predictable, and port
 * and connection arguments are the 0-based indexes the store uses. The file helpers report failure
 * through gtest assertions instead of return codes. RecordingObserver turns each callback into a
 * short string, so a test can compare the whole sequence at once.
 */
#pragma once
// Helpers shared by the log tests: records built in one line, a scratch directory, an observer
// that writes down what the store told it, and file access.
#include "log/LogRecord.h"
#include "log/LogStoreObserver.h"
#include "platform/Bytes.h"
#include "platform/FileIo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace wirelisk::log::test {

using wirelisk::test::TempDir;

inline platform::SystemTime timeOf(int year, int month, int day, int hour, int minute, int second, int ms)
{
    platform::SystemTime t;
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint16_t>(month);
    t.day = static_cast<std::uint16_t>(day);
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    t.second = static_cast<std::uint16_t>(second);
    t.milliseconds = static_cast<std::uint16_t>(ms);
    return t;
}

// Data stays empty when text is empty; otherwise it is the text plus one NUL, so "ab" gives three
// bytes.
inline LogRecord message(int port, int messageId, std::string_view text = {}, int subPort = 0)
{
    LogRecord r;
    r.port = port;
    r.kind = Message;
    r.subPort = subPort;
    r.messageId = messageId;
    if (!text.empty()) {
        r.data = toBytes(text);
        r.data.push_back(0); // engines count the terminating NUL
    }
    r.time = timeOf(2024, 1, 2, 3, 4, 5, 6);
    return r;
}

// Bytes are kept exactly as given, with no NUL added, and messageId keeps its default.
inline LogRecord dataRecord(int port, LogKind kind, std::string_view bytes, int subPort = 0)
{
    LogRecord r;
    r.port = port;
    r.kind = kind;
    r.subPort = subPort;
    r.data = toBytes(bytes);
    r.time = timeOf(2024, 1, 2, 3, 4, 5, 6);
    return r;
}


// A failed read marks the test as failed but still returns whatever bytes the call left.
inline Bytes readFile(const std::string& path)
{
    Bytes bytes;
    EXPECT_TRUE(platform::readWholeFile(path, bytes)) << path;
    return bytes;
}

// ASSERT_TRUE returns only from this helper; the calling test keeps running.
inline void writeFile(const std::string& path, ByteSpan bytes)
{
    ASSERT_TRUE(platform::writeFileAtomically(path, bytes)) << path;
}

// Writes down every notification as one short line, in order.
class RecordingObserver : public LogStoreObserver {
public:
    // row is the index in the listed rows and number is the record number, as in "row 9=10".
    void rowAppended(int row, std::int32_t number) override
    {
        events.push_back("row " + std::to_string(row) + "=" + std::to_string(number));
    }
    void firstRowRemoved() override { events.push_back("first removed"); }
    void allRowsRemoved() override { events.push_back("all removed"); }
    void detailPaneCleared() override { events.push_back("pane cleared"); }

    std::vector<std::string> events;
};

} // namespace wirelisk::log::test
