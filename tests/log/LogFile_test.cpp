#include "log/LogFile.h"

#include "commset/MessageIds.h"
#include "log/LogExport.h"
#include "log/LogStore.h"
#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "log/LogTestSupport.h"
#include "platform/WinsockError.h"
#include "support/AddressSpace.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace wirelisk::log {
namespace {

using test::dataRecord;
using test::message;
using test::readFile;
using test::TempDir;
using test::timeOf;
using test::writeFile;
namespace msg = commset::msg;

Bytes header(std::uint32_t version = kLogFileVersion)
{
    platform::ByteWriter out;
    out.u32(version);
    out.zeros(28);
    return out.take();
}

void appendEntry(Bytes& image, const LogRecord& r)
{
    platform::ByteWriter out;
    out.u32(static_cast<std::uint32_t>(serializedSize(r)));
    serializeRecord(r, out);
    image.insert(image.end(), out.data().begin(), out.data().end());
}

void appendWord(Bytes& image, std::uint32_t value)
{
    platform::ByteWriter out;
    out.u32(value);
    image.insert(image.end(), out.data().begin(), out.data().end());
}

// Parses an image in memory and, written to a file, record by record; both readers must agree.
std::vector<LogRecord> parse(ByteSpan image, LogFileStatus& status)
{
    std::vector<LogRecord> records;
    status = readLogRecords(image, [&records](LogRecord&& r) { records.push_back(std::move(r)); });
    TempDir dir;
    const std::string path = dir.file("image.wkl");
    writeFile(path, Bytes(image.begin(), image.end()));
    std::vector<LogRecord> fromFile;
    const LogFileStatus fileStatus = readLogRecordsFromFile(path, [&fromFile](LogRecord&& r) { fromFile.push_back(std::move(r)); });
    EXPECT_EQ(fileStatus, status);
    EXPECT_EQ(fromFile, records);
    return records;
}

// A record that uses every field, so that a round trip shows each one survives.
LogRecord fullRecord()
{
    LogRecord r = dataRecord(1, Recv, std::string("\x00\x01\xFEzz", 5), 3);
    r.number = 1234;
    r.messageId = 42;
    r.errorCode = platform::kWsaEConnReset;
    r.target = 2;
    r.reserved = -7;
    r.remoteAddr = commset::ipv4(127, 0, 0, 9);
    r.remotePort = 65535;
    r.time = timeOf(2023, 12, 31, 23, 59, 59, 999);
    r.time.dayOfWeek = 0;
    return r;
}

struct BadFileCase {
    const char* name;
    Bytes tail; // what follows the header and one good record
    LogFileStatus expected;
    std::size_t delivered;
};

TEST(LogFile, HeaderOnlyReadsEmptyAndBadHeadersFail)
{
    LogFileStatus status {};
    EXPECT_TRUE(parse(header(), status).empty());
    EXPECT_EQ(status, LogFileStatus::Ok);

    Bytes shortHeader = header();
    shortHeader.pop_back();
    parse(shortHeader, status);
    EXPECT_EQ(status, LogFileStatus::BadHeader);
    parse(header(102), status);
    EXPECT_EQ(status, LogFileStatus::BadHeader);
    parse(header(99), status);
    EXPECT_EQ(status, LogFileStatus::BadHeader);
    parse(Bytes {}, status);
    EXPECT_EQ(status, LogFileStatus::BadHeader);

    Bytes thirtyThree = header();
    thirtyThree.push_back(0);
    parse(thirtyThree, status);
    EXPECT_EQ(status, LogFileStatus::BadRecord);
}

TEST(LogFile, BadRecordsKeepTheRecordsBeforeThem)
{
    auto word = [](std::uint32_t n) {
        Bytes b;
        appendWord(b, n);
        return b;
    };
    auto withBody = [&word](std::uint32_t length, std::size_t bodyBytes) {
        Bytes b = word(length);
        b.resize(b.size() + bodyBytes, 0);
        return b;
    };
    const BadFileCase cases[] = {
        {"one length byte", Bytes {56}, LogFileStatus::BadRecord, 1},
        {"three length bytes", Bytes {56, 0, 0}, LogFileStatus::BadRecord, 1},
        {"length 0", withBody(0, 60), LogFileStatus::BadRecord, 1},
        {"length 55", withBody(55, 55), LogFileStatus::BadRecord, 1},
        {"length past the end", withBody(57, 56), LogFileStatus::BadRecord, 1},
        {"huge length", withBody(0xFFFFFFFFu, 100), LogFileStatus::BadRecord, 1},
        {"nothing more", Bytes {}, LogFileStatus::Ok, 1},
        {"a second record of exactly 56 bytes", withBody(56, 56), LogFileStatus::Ok, 2},
    };
    const LogRecord first = fullRecord();
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = header();
        appendEntry(image, first);
        image.insert(image.end(), c.tail.begin(), c.tail.end());
        LogFileStatus status {};
        const std::vector<LogRecord> records = parse(image, status);
        EXPECT_EQ(status, c.expected);
        ASSERT_EQ(records.size(), c.delivered);
        EXPECT_EQ(records.front(), first);
    }
}

TEST(LogFile, RoundTripIsByteExact)
{
    TempDir dir;
    LogStore store;
    commset::LogDisplaySettings display;
    display.showMessages = {0, 0}; // hidden records are saved as well
    store.setDisplaySettings(&display);
    store.addRecord(message(0, msg::engine::Connected, "connected"));
    store.addRecord(fullRecord());
    store.addRecord(dataRecord(0, Send, ""));
    LogRecord odd = message(1, 0);
    odd.kind = 9; // files may carry kinds the program never writes
    store.addRecord(odd);

    const std::string path = dir.file("saved.wkl");
    ASSERT_EQ(writeLogFile(store, path), LogFileStatus::Ok);
    const Bytes image = readFile(path);
    EXPECT_EQ(image, buildLogFile(store));
    ASSERT_GE(image.size(), 36u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 32), header());
    EXPECT_EQ(platform::loadU32(image, 32), 56u + 10u); // "connected" and its NUL

    LogStore again;
    ASSERT_EQ(readLogFile(again, path), LogFileStatus::Ok);
    ASSERT_EQ(again.count(), store.count());
    for (std::size_t i = 0; i < store.count(); ++i)
        EXPECT_EQ(again.record(i), store.record(i)) << i;
    const std::string copy = dir.file("copy.wkl");
    ASSERT_EQ(writeLogFile(again, copy), LogFileStatus::Ok);
    EXPECT_EQ(readFile(copy), image);
}

// Records keep their calendar time, so stamps past 2038 (and up to the last second an unsigned
// 32-bit count holds, in 2106) come back from the file, and name their auto-save file and their
// text lines, as they went in.
TEST(LogFile, StampsPast2038KeepTheirDate)
{
    const struct {
        platform::SystemTime time;
        const char* autoSaveName;
        const char* textLine;
    } stamps[] = {
        {timeOf(2038, 1, 19, 3, 14, 8, 0), "d/A2038011903.wkl", "2038/01/19 03:14:08.000\r\n"},
        {timeOf(2039, 8, 24, 16, 14, 56, 123), "d/A2039082416.wkl", "2039/08/24 16:14:56.123\r\n"},
        {timeOf(2106, 2, 7, 6, 28, 15, 999), "d/A2106020706.wkl", "2106/02/07 06:28:15.999\r\n"},
    };
    LogStore store;
    for (const auto& stamp : stamps) {
        LogRecord r = dataRecord(0, Recv, "x");
        r.time = stamp.time;
        store.addRecord(r);
        EXPECT_EQ(autoSaveFileName("d", "A", stamp.time), stamp.autoSaveName);
    }
    std::vector<platform::SystemTime> back;
    ASSERT_EQ(readLogRecords(buildLogFile(store), [&](LogRecord&& r) { back.push_back(r.time); }), LogFileStatus::Ok);
    ASSERT_EQ(back.size(), std::size(stamps));
    const Bytes text = buildText(store);
    const std::string report(text.begin(), text.end());
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i], stamps[i].time);
        EXPECT_NE(report.find(stamps[i].textLine), std::string::npos) << stamps[i].textLine;
    }
}

TEST(LogFile, ReadingMoreThanTheMaximumKeepsTheNewest)
{
    TempDir dir;
    Bytes image = header();
    for (int i = 0; i < 1500; ++i) {
        LogRecord r = message(i % 2, msg::engine::SocketStart);
        r.number = 4321; // numbers in the file are ignored
        r.errorCode = i;
        appendEntry(image, r);
    }
    const std::string path = dir.file("big.wkl");
    writeFile(path, image);

    LogStore store;
    ASSERT_EQ(readLogFile(store, path), LogFileStatus::Ok);
    ASSERT_EQ(store.count(), 1000u);
    EXPECT_EQ(store.records().front().number, 500);
    EXPECT_EQ(store.records().front().errorCode, 500);
    EXPECT_EQ(store.records().back().number, 1499);
    EXPECT_EQ(store.shown().size(), 1000u);
}

TEST(LogFile, ReadClearsTheStoreWhateverHappens)
{
    TempDir dir;
    LogStore store;
    store.addRecord(message(0, msg::engine::SocketStart));
    store.addRecord(message(0, msg::engine::SocketEnd));
    EXPECT_EQ(readLogFile(store, dir.file("missing.wkl")), LogFileStatus::OpenFailed);
    EXPECT_EQ(store.count(), 0u);
    EXPECT_EQ(store.nextNumber(), 0);

    Bytes image = header();
    appendEntry(image, message(0, msg::engine::SocketCreateFailed));
    appendEntry(image, message(0, msg::engine::NonBlockingFailed));
    appendWord(image, 55);
    image.resize(image.size() + 55, 0);
    writeFile(dir.file("bad.wkl"), image);
    store.addRecord(message(0, msg::engine::SocketStart));
    EXPECT_EQ(readLogFile(store, dir.file("bad.wkl")), LogFileStatus::BadRecord);
    ASSERT_EQ(store.count(), 2u);
    EXPECT_EQ(store.record(0).messageId, msg::engine::SocketCreateFailed);
    EXPECT_EQ(store.record(0).number, 0);
    EXPECT_EQ(store.record(1).messageId, msg::engine::NonBlockingFailed);
}

TEST(LogFile, EmptyStoreIsNotSaved)
{
    TempDir dir;
    LogStore store;
    const std::string path = dir.file("none.wkl");
    EXPECT_EQ(writeLogFile(store, path), LogFileStatus::EmptyStore);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(logFileStatusMessageId(LogFileStatus::EmptyStore), msg::box::NoLogData);
    EXPECT_EQ(logFileStatusMessageId(LogFileStatus::WriteFailed), msg::box::LogWriteError);
    EXPECT_EQ(logFileStatusMessageId(LogFileStatus::BadRecord), msg::box::LogReadError);
}

TEST(LogFile, SaveIntoAMissingDirectoryFails)
{
    TempDir dir;
    LogStore store;
    store.addRecord(message(0, msg::engine::SocketStart));
    EXPECT_EQ(writeLogFile(store, dir.file("no/such/dir/x.wkl")), LogFileStatus::WriteFailed);
}

// The write limit makes the new image fail half-way, which the old file must survive. (The
// tests run as root, where a read-only directory would not stop the write.)
TEST(LogFile, FailedSaveLeavesTheOldFileIntact)
{
    TempDir dir;
    const std::string path = dir.file("keep.wkl");
    const Bytes old = toBytes("the previous log");
    writeFile(path, old);

    LogStore store;
    for (int i = 0; i < 50; ++i)
        store.addRecord(message(0, msg::engine::SocketStart, "a fairly long text to make the image large"));

    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const LogFileStatus status = writeLogFile(store, path);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(status, LogFileStatus::WriteFailed);
    EXPECT_EQ(readFile(path), old);
}

TEST(LogAutoSave, FileNamePerHour)
{
    EXPECT_EQ(autoSaveFileName("/var/log/wk", "AUTOSAVE", timeOf(2024, 3, 5, 7, 59, 0, 0)), "/var/log/wk/AUTOSAVE2024030507.wkl");
    EXPECT_EQ(autoSaveFileName("d", "", timeOf(999, 12, 31, 23, 0, 0, 0)), "d/0999123123.wkl");
    EXPECT_EQ(autoSaveFileName("d/", "/x", timeOf(999, 12, 31, 23, 0, 0, 0)), "d/x0999123123.wkl");
}

TEST(LogAutoSave, RecordsAroundTheHourGoToTwoFiles)
{
    TempDir dir;
    LogRecord late = message(0, msg::engine::SocketStart, "late");
    late.time = timeOf(2024, 6, 1, 10, 59, 59, 999);
    LogRecord early = dataRecord(1, Recv, "early");
    early.time = timeOf(2024, 6, 1, 11, 0, 0, 0);
    ASSERT_TRUE(autoSaveRecord(dir.path(), "AUTOSAVE", late));
    ASSERT_TRUE(autoSaveRecord(dir.path(), "AUTOSAVE", early));

    const struct {
        std::string name;
        const LogRecord* record;
    } files[] = {{"AUTOSAVE2024060110.wkl", &late}, {"AUTOSAVE2024060111.wkl", &early}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        Bytes expected = header();
        appendEntry(expected, *f.record);
        EXPECT_EQ(readFile(dir.file(f.name)), expected);
    }
}

TEST(LogAutoSave, AppendsToTheHoursFile)
{
    TempDir dir;
    LogStore store;
    store.setAutoSaveHook([&dir](const LogRecord& r) -> std::optional<LogRecord> {
        autoSaveRecord(dir.path(), "AUTO", r);
        return std::nullopt;
    });
    for (int i = 0; i < 3; ++i)
        store.addRecord(message(i % 2, msg::engine::SocketStart + i));

    LogFileStatus status {};
    const std::vector<LogRecord> saved = parse(readFile(dir.file("AUTO2024010203.wkl")), status);
    EXPECT_EQ(status, LogFileStatus::Ok);
    ASSERT_EQ(saved.size(), 3u);
    for (std::size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(saved[i], store.record(i)) << i; // numbered as the store numbered them
}

TEST(LogAutoSave, ForeignFilesAreNeverAppendedTo)
{
    TempDir dir;
    const LogRecord r = message(0, msg::engine::SocketStart);
    const std::string path = autoSaveFileName(dir.path(), "AUTOSAVE", r.time);
    const Bytes cases[] = {header(99), Bytes {100, 0, 0, 0}, Bytes {}};
    for (const Bytes& contents : cases) {
        writeFile(path, contents);
        EXPECT_FALSE(autoSaveRecord(dir.path(), "AUTOSAVE", r));
        EXPECT_EQ(readFile(path), contents);
    }
}

TEST(LogAutoSave, MissingDirectoryFailsSilently)
{
    TempDir dir;
    EXPECT_FALSE(autoSaveRecord(dir.file("gone"), "AUTOSAVE", message(0, msg::engine::SocketStart)));
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
}

// Guards the reader against files that size its memory: a 1 GiB sparse file that is not a log is
// refused on its header without being read whole (the address space is limited well below it).
TEST(LogFile, AHugeFileThatIsNotALogIsRefusedOnItsHeader)
{
    if (!wirelisk::test::AddressSpaceLimit::available())
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit this test sets";
    TempDir dir;
    const std::string path = dir.file("huge.wkl");
    {
        std::ofstream out(path, std::ios::binary);
        out << "not a log file header, but long enough";
    }
    std::filesystem::resize_file(path, std::uintmax_t {1} << 30);
    LogStore store;
    wirelisk::test::AddressSpaceLimit limit(std::size_t {512} << 20);
    ASSERT_TRUE(limit.isSet());
    EXPECT_EQ(readLogFile(store, path), LogFileStatus::BadHeader);
}

// Guards the reader against holding a whole log in memory: a 1 GiB file of 1 MiB records is read
// with far less address space, and the store keeps its newest records as with any file.
TEST(LogFile, AFileLargerThanMemoryIsReadRecordByRecord)
{
    if (!wirelisk::test::AddressSpaceLimit::available())
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit this test sets";
    TempDir dir;
    const std::string path = dir.file("large.wkl");
    constexpr int kRecords = 1024;
    constexpr std::size_t kDataSize = std::size_t {1} << 20;
    {
        // Only each record's length and fixed fields are written; its zero data is a hole.
        std::ofstream out(path, std::ios::binary);
        const Bytes head = header();
        out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
        std::uint64_t offset = head.size();
        for (int i = 0; i < kRecords; ++i) {
            LogRecord r = message(0, msg::engine::SocketStart);
            r.errorCode = i;
            r.data.clear();
            Bytes entry;
            appendWord(entry, static_cast<std::uint32_t>(kSerializedHeaderSize + kDataSize));
            platform::ByteWriter fields;
            serializeRecord(r, fields);
            entry.insert(entry.end(), fields.data().begin(), fields.data().end());
            out.seekp(static_cast<std::streamoff>(offset));
            out.write(reinterpret_cast<const char*>(entry.data()), static_cast<std::streamsize>(entry.size()));
            offset += entry.size() + kDataSize;
        }
        out.close();
        std::filesystem::resize_file(path, offset);
    }

    LogStore store;
    store.setMaxLogCount(100);
    wirelisk::test::AddressSpaceLimit limit(std::size_t {384} << 20);
    ASSERT_TRUE(limit.isSet());
    ASSERT_EQ(readLogFile(store, path), LogFileStatus::Ok);
    ASSERT_EQ(store.count(), 100u);
    EXPECT_EQ(store.records().front().errorCode, kRecords - 100);
    EXPECT_EQ(store.records().back().errorCode, kRecords - 1);
    EXPECT_EQ(store.records().back().data.size(), kDataSize);
}

// Guards the log against a silent auto-save failure and against a flood of reports: the first
// record that cannot be saved is followed by one "ログファイル書き込みエラー" record naming the file,
// the next failures add nothing, and after a successful save a new failure is told again.
TEST(LogAutoSave, AFailureIsToldOnceUntilASaveSucceedsAgain)
{
    TempDir dir;
    const std::string folder = dir.file("later");
    LogStore store;
    store.setMaxLogCount(100);
    AutoSaveWriter writer(folder, "AUTO");
    store.setAutoSaveHook([&writer](const LogRecord& r) { return writer.save(r); });

    store.addRecord(dataRecord(0, Recv, "1"));
    store.addRecord(dataRecord(0, Recv, "2"));
    ASSERT_EQ(store.count(), 3u);
    const LogRecord& report = store.records()[1];
    EXPECT_EQ(report.kind, Message);
    EXPECT_EQ(report.messageId, msg::box::LogWriteError);
    EXPECT_NE(report.dataText().find(folder), std::string_view::npos) << report.dataText();

    std::filesystem::create_directory(folder);
    store.addRecord(dataRecord(0, Recv, "3"));
    EXPECT_EQ(store.count(), 4u) << "a save that worked reported a failure";
    std::filesystem::remove_all(folder);
    store.addRecord(dataRecord(0, Recv, "4"));
    EXPECT_EQ(store.count(), 6u) << "a new failure after a success was not told";
}

// On a nearly full disk a long record fails while the short report after it still fits: the
// report's own save is no success that ends the failure, so a run of long records is told once.
TEST(LogAutoSave, ARunOfRecordsTooLongForTheDiskIsToldOnce)
{
    TempDir dir;
    const std::string folder = dir.path();
    LogStore store;
    store.setMaxLogCount(100);
    AutoSaveWriter writer(folder, "AUTO");
    store.setAutoSaveHook([&writer](const LogRecord& r) { return writer.save(r); });
    store.addRecord(dataRecord(0, Recv, "short")); // the hour's file exists before the limit

    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    constexpr int kLongRecords = 7;
    for (int i = 0; i < kLongRecords; ++i)
        store.addRecord(dataRecord(0, Recv, std::string(8192, 'x')));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    int reports = 0;
    for (const LogRecord& r : store.records())
        reports += r.kind == Message && r.messageId == msg::box::LogWriteError ? 1 : 0;
    EXPECT_EQ(reports, 1);

    // A record of the log's own that is saved again ends the failure; the next one is told.
    store.addRecord(dataRecord(0, Recv, "fits"));
    std::filesystem::remove(autoSaveFileName(folder, "AUTO", store.records().back().time));
    std::filesystem::create_directory(autoSaveFileName(folder, "AUTO", store.records().back().time));
    store.addRecord(dataRecord(0, Recv, "fails"));
    EXPECT_EQ(store.records().back().messageId, msg::box::LogWriteError);
}

} // namespace
} // namespace wirelisk::log

namespace wirelisk::log {
namespace {

LogRecord ipv6Record()
{
    LogRecord r = fullRecord();
    r.remoteAddr = 0;
    r.remoteIpv6 = true;
    r.remoteAddr6 = {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
    r.remoteScopeId = 3;
    r.remotePort = 5683;
    return r;
}

} // namespace

// Guards the IPv6 layout: a store with an IPv6 peer is saved as version 101, its record marked
// in the length word and extended by the address and scope, every other record byte for byte as
// in version 100; it reads back equal, and a version 100 reader would refuse it by its header.
TEST(LogFileIpv6, RoundTripWithAnIpv6Record)
{
    TempDir dir;
    LogStore store;
    const LogRecord v4 = fullRecord();
    const LogRecord v6 = ipv6Record();
    store.addRecord(v4);
    store.addRecord(v6);
    const std::string path = dir.file("v6.wkl");
    ASSERT_EQ(writeLogFile(store, path), LogFileStatus::Ok);
    const Bytes image = readFile(path);

    Bytes expected = header(kLogFileVersionIpv6);
    appendEntry(expected, store.record(0));
    const std::size_t v6Offset = expected.size();
    appendWord(expected, static_cast<std::uint32_t>(56 + 20 + v6.data.size()) | 0x80000000u);
    platform::ByteWriter body;
    serializeRecord(store.record(1), body);
    expected.insert(expected.end(), body.data().begin(), body.data().end());
    EXPECT_EQ(image, expected);
    // The extension sits between the fixed fields and the data; remoteAddr is 0.
    EXPECT_EQ(platform::loadU32(image, v6Offset + 4 + 32), 0u);
    EXPECT_EQ(image[v6Offset + 4 + 56], 0xfe);
    EXPECT_EQ(platform::loadU32(image, v6Offset + 4 + 72), 3u);

    LogFileStatus status {};
    const std::vector<LogRecord> back = parse(image, status);
    EXPECT_EQ(status, LogFileStatus::Ok);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], store.record(0));
    EXPECT_EQ(back[1], store.record(1));
    EXPECT_EQ(remoteAddressText(back[1]), "fe80::1%3");

    // Without the IPv6 record the same store saves as version 100, unchanged.
    LogStore plain;
    plain.addRecord(v4);
    Bytes v100 = header();
    appendEntry(v100, plain.record(0));
    EXPECT_EQ(buildLogFile(plain), v100);
}

// Guards the reader on the new layout: the mark means nothing in version 100 (a length that big
// runs past the end), an extended record too short for its extension is refused, and a
// version 101 file with plain records reads as version 100 would.
TEST(LogFileIpv6, MarkedLengthsAreCheckedLikeAnyOther)
{
    const LogRecord first = fullRecord();
    auto marked = [](std::uint32_t length, std::size_t bodyBytes) {
        Bytes b;
        appendWord(b, length | 0x80000000u);
        b.resize(b.size() + bodyBytes, 0);
        return b;
    };
    struct Case {
        const char* name;
        std::uint32_t version;
        Bytes tail;
        LogFileStatus expected;
        std::size_t delivered;
    };
    const Case cases[] = {
        {"marked in version 100", kLogFileVersion, marked(76, 76), LogFileStatus::BadRecord, 1},
        {"extended record of 56 bytes", kLogFileVersionIpv6, marked(56, 56), LogFileStatus::BadRecord, 1},
        {"extended record of 75 bytes", kLogFileVersionIpv6, marked(75, 75), LogFileStatus::BadRecord, 1},
        {"extended record past the end", kLogFileVersionIpv6, marked(80, 79), LogFileStatus::BadRecord, 1},
        {"mark alone", kLogFileVersionIpv6, marked(0, 100), LogFileStatus::BadRecord, 1},
        {"extended record of exactly 76 bytes", kLogFileVersionIpv6, marked(76, 76), LogFileStatus::Ok, 2},
        {"nothing more in version 101", kLogFileVersionIpv6, Bytes {}, LogFileStatus::Ok, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes image = header(c.version);
        appendEntry(image, first);
        image.insert(image.end(), c.tail.begin(), c.tail.end());
        LogFileStatus status {};
        const std::vector<LogRecord> records = parse(image, status);
        EXPECT_EQ(status, c.expected);
        ASSERT_EQ(records.size(), c.delivered);
        EXPECT_EQ(records.front(), first);
        if (c.delivered == 2) {
            EXPECT_TRUE(records[1].remoteIpv6);
            EXPECT_TRUE(records[1].data.empty());
        }
    }
}

// Guards auto-save: an hour's file turns into version 101 when its first IPv6 record comes,
// keeping the records already in it, and a new hour's file starts as 101 when its first record
// has an IPv6 peer.
TEST(LogFileIpv6, AutoSaveUpgradesTheHoursFile)
{
    TempDir dir;
    const LogRecord v4 = fullRecord();
    const LogRecord v6 = ipv6Record();
    ASSERT_TRUE(autoSaveRecord(dir.path(), "A", v4));
    const std::string path = autoSaveFileName(dir.path(), "A", v4.time);
    const Bytes before = readFile(path);
    EXPECT_EQ(platform::loadU32(before, 0), kLogFileVersion);
    ASSERT_TRUE(autoSaveRecord(dir.path(), "A", v6));
    ASSERT_TRUE(autoSaveRecord(dir.path(), "A", v4));
    const Bytes after = readFile(path);
    EXPECT_EQ(platform::loadU32(after, 0), kLogFileVersionIpv6);
    EXPECT_TRUE(std::equal(before.begin() + 4, before.end(), after.begin() + 4));
    LogFileStatus status {};
    const std::vector<LogRecord> records = parse(after, status);
    EXPECT_EQ(status, LogFileStatus::Ok);
    EXPECT_EQ(records, (std::vector<LogRecord> {v4, v6, v4}));

    ASSERT_TRUE(autoSaveRecord(dir.path(), "B", v6));
    EXPECT_EQ(platform::loadU32(readFile(autoSaveFileName(dir.path(), "B", v6.time)), 0), kLogFileVersionIpv6);
}

} // namespace wirelisk::log
