/*
 * Tests the CSV and text exports of a LogStore: buildCsv and buildText produce byte images, and
 * exportCsv and exportText write those images to a file. The fixture attaches display settings to
 * the store, so per-port flags decide which records and fields appear. Numbers come from the
 * store, so a hidden record leaves a gap in the numbering. Test records carry the fixed time that
 * kStamp and kTextStamp spell out.
 */
#include "log/LogExport.h"

#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "log/LogStore.h"
#include "log/LogTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace wirelisk::log {
namespace {

using commset::messageText;
using test::dataRecord;
using test::message;
using test::readFile;
using test::TempDir;
namespace msg = commset::msg;

// The CSV date, time and millisecond fields, each followed by its comma.
const std::string kStamp = "2024/01/02,03:04:05,006,";
const std::string kTextStamp = "2024/01/02 03:04:05.006\r\n";
// Banner of a text block for port index 0, printed as Port.1. Port index 1 uses port2 with its sub
// port.
const std::string kPort1 = "############################## Port.1 ##############################\r\n";

std::string port2(int sub)
{
    return "============================== Port.2 Sub." + std::to_string(sub) + " ==============================\r\n";
}

// Pads the dump columns to fixed widths. The hex column is 40 wide, so "612C 62" (7 characters)
// takes 33 blanks. The ASCII column is 16 wide, so "a,b" takes 13.
std::string blanks(std::size_t n)
{
    return std::string(n, ' ');
}

// A peer adds the IP and PORT fields to a CSV row and an Info line to a text block.
LogRecord withPeer(LogRecord r)
{
    r.remoteAddr = commset::ipv4(127, 0, 0, 1);
    r.remotePort = 4000;
    return r;
}

class LogExportTest : public ::testing::Test {
protected:
    // The tests change display after construction and expect the exports to follow, so they rely
    // on the store reading the settings through this pointer.
    LogExportTest() { store.setDisplaySettings(&display); }

    std::string csv() const { return toText(buildCsv(store)); }
    std::string text() const { return toText(buildText(store)); }

    // Default-constructed, these settings let every record and field through in the tests that
    // leave them alone.
    commset::LogDisplaySettings display;
    LogStore store;
};

TEST_F(LogExportTest, CsvLines)
{
    store.addRecord(message(0, msg::engine::SocketCreateFailed));
    store.addRecord(message(1, msg::engine::Connected, "hello, world", 2));
    store.addRecord(dataRecord(0, Send, "a,b"));
    store.addRecord(withPeer(dataRecord(1, Recv, "xyz", 1)));
    store.addRecord(message(0, 99999));

    // Each row holds the number, port+1, sub port (empty when 0), the stamp and a kind code: 0 for
    // a message, 1 for Send, 2 for Recv. A data row goes on with its kind word, an empty field,
    // the byte count, the hex and ASCII dumps, and the peer if there is one. Every row ends with
    // ",\r\n".
    const std::string expected = messageText(msg::text::LogCsvHeader)
        + "1,1,," + kStamp + "0," + messageText(msg::engine::SocketCreateFailed) + ",\r\n"
        // Never quoted: the comma in the text splits it into two fields.
        + "2,2,2," + kStamp + "0," + messageText(msg::engine::Connected) + ",hello, world,\r\n"
        + "3,1,," + kStamp + "1,Send,,3,612C 62" + blanks(33) + ",a,b" + blanks(13) + ",\r\n"
        + "4,2,1," + kStamp + "2,Recv,,3,7879 7A" + blanks(33) + ",xyz" + blanks(13) + ",127.0.0.1,4000,\r\n"
        // An id the catalog lacks gives an empty text field.
        + "5,1,," + kStamp + "0,,\r\n";
    EXPECT_EQ(csv(), expected);
    // The header must end like every row, with a comma before CR LF.
    ASSERT_EQ(messageText(msg::text::LogCsvHeader).substr(messageText(msg::text::LogCsvHeader).size() - 3), ",\r\n");
}

// Guards the IPv6 peer in both exports: its standard text form where the IPv4 form goes.
TEST_F(LogExportTest, Ipv6PeersInCsvAndText)
{
    LogRecord r = withPeer(dataRecord(0, Recv, "v6"));
    // The IPv4 address is cleared so that only the IPv6 fields describe the peer.
    r.remoteAddr = 0;
    r.remoteIpv6 = true;
    r.remoteAddr6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0a};
    store.addRecord(r);
    // "v6" is 2 bytes, so the hex "7636" takes 36 blanks and the ASCII column takes 14.
    EXPECT_EQ(csv(), messageText(msg::text::LogCsvHeader) + "1,1,," + kStamp + "2,Recv,,2,7636" + blanks(36) + ",v6"
            + blanks(14) + ",2001:db8::a,4000,\r\n");
    EXPECT_NE(text().find("Info=[2001:db8::a] [4000]\r\n"), std::string::npos);
}

// English when asked for: the header and the message texts change, the rest of each line not.
TEST_F(LogExportTest, EnglishExportsChangeOnlyTheWords)
{
    store.addRecord(message(0, msg::engine::Connected, "hello", 2));
    store.addRecord(withPeer(dataRecord(1, Recv, "xyz", 1)));
    EXPECT_EQ(toText(buildCsv(store, commset::Language::English)),
        "No,Port,Sub port,Date,Time,Milliseconds,Type,Content,Content 2,Bytes,Dump 1 (hex),Dump 2 (ASCII),IP,PORT,\r\n"
        "1,1,2," + kStamp + "0,Connected,hello,\r\n"
        + "2,2,1," + kStamp + "2,Recv,,3,7879 7A" + blanks(33) + ",xyz" + blanks(13) + ",127.0.0.1,4000,\r\n");
    const std::string english = toText(buildText(store, commset::Language::English));
    // Everything before the second block is the first block alone.
    EXPECT_EQ(english.substr(0, english.find("No.2")),
        "No.1\r\n" + kPort1 + kTextStamp + "Message\r\nConnected\r\nhello\r\n\r\n");
    EXPECT_NE(english.find(kTextStamp + "Receive 3 Byte\r\n"), std::string::npos);
    // Japanese stays the default.
    EXPECT_EQ(csv(), toText(buildCsv(store, commset::Language::Japanese)));
}

TEST_F(LogExportTest, CsvLeavesOutFieldsWhoseBitIsClear)
{
    // Port 0 sends keep their byte count and ASCII dump but lose the hex dump. Receives keep only
    // the show bit, so no count and no dumps appear, yet the peer is still written.
    display.sendLogFlags[0] = commset::kLogFlagShow | commset::kLogFlagByteCount | commset::kLogFlagAsciiDigest;
    display.recvLogFlags[0] = commset::kLogFlagShow;
    store.addRecord(dataRecord(0, Send, "abc"));
    store.addRecord(withPeer(dataRecord(0, Recv, "abc")));

    EXPECT_EQ(csv(), messageText(msg::text::LogCsvHeader)
        + "1,1,," + kStamp + "1,Send,,3,abc" + blanks(13) + ",\r\n"
        + "2,1,," + kStamp + "2,Recv,,127.0.0.1,4000,\r\n");
}

TEST_F(LogExportTest, HiddenRecordsAreLeftOutButCounted)
{
    // With this value in port 1's receive flags, the test expects port 1's receive record to be
    // left out.
    display.recvLogFlags[1] = 14;
    store.addRecord(message(0, msg::engine::SocketStart));
    store.addRecord(dataRecord(1, Recv, "hidden", 1));
    store.addRecord(message(1, msg::engine::SocketEnd));

    // The hidden record still took number 2, so the rows jump from 1 to 3.
    EXPECT_EQ(csv(), messageText(msg::text::LogCsvHeader)
        + "1,1,," + kStamp + "0," + messageText(msg::engine::SocketStart) + ",\r\n"
        + "3,2,," + kStamp + "0," + messageText(msg::engine::SocketEnd) + ",\r\n");
    const std::string t = text();
    EXPECT_EQ(t.find("No.2\r\n"), std::string::npos);
    EXPECT_EQ(t.find("No.1\r\n"), 0u);
    EXPECT_NE(t.find("No.3\r\n"), std::string::npos);
}

TEST_F(LogExportTest, TextBlocks)
{
    store.addRecord(message(0, msg::engine::SocketCreateFailed));
    store.addRecord(message(1, msg::engine::Connected, "hello", 2));
    // Twenty bytes fill one full dump line and 4 bytes of a second. In the second line the hex is
    // padded by 30 blanks, and byte 0x01 shows as '.' in the ASCII column, padded by 12.
    store.addRecord(dataRecord(0, Send, "0123456789ABCDEF\x01HIJ"));
    // An empty payload gives "0 Byte" with no dump lines, followed straight by the Info line.
    store.addRecord(withPeer(dataRecord(1, Recv, "", 1)));
    // A kind the program never writes has no display word: counted, never written.
    LogRecord odd = message(0, msg::engine::SocketStart);
    // No block for this record appears in the expected text.
    odd.kind = 5;
    store.addRecord(odd);

    const std::string expected = "No.1\r\n" + kPort1 + kTextStamp
        + messageText(msg::text::Message) + "\r\n" + messageText(msg::engine::SocketCreateFailed) + "\r\n\r\n"
        + "No.2\r\n" + port2(2) + kTextStamp
        + messageText(msg::text::Message) + "\r\n" + messageText(msg::engine::Connected) + "\r\nhello\r\n\r\n"
        + "No.3\r\n" + kPort1 + kTextStamp
        + messageText(msg::text::Send) + " 20 Byte\r\n"
        + "00000000: 3031 3233 3435 3637 3839 4142 4344 4546  [0123456789ABCDEF]\r\n"
        + "00000010: 0148 494A " + blanks(30) + " [.HIJ" + blanks(12) + "]\r\n"
        + "\r\n"
        + "No.4\r\n" + port2(1) + kTextStamp
        + messageText(msg::text::Receive) + " 0 Byte\r\n"
        + "Info=[127.0.0.1] [4000]\r\n"
        + "\r\n";
    EXPECT_EQ(text(), expected);
}

TEST_F(LogExportTest, WritersReplaceTheFileOrRefuseAnEmptyStore)
{
    TempDir dir;
    const std::string csvPath = dir.file("log.csv");
    const std::string textPath = dir.file("log.txt");
    // An empty store is refused before any file is opened, so neither path exists afterwards.
    EXPECT_EQ(exportCsv(store, csvPath), LogFileStatus::EmptyStore);
    EXPECT_EQ(exportText(store, textPath), LogFileStatus::EmptyStore);
    EXPECT_FALSE(std::filesystem::exists(csvPath));
    EXPECT_FALSE(std::filesystem::exists(textPath));

    store.addRecord(dataRecord(0, Send, "abc"));
    // The old contents are longer than the export, so a file equal to buildCsv shows the file was
    // replaced rather than overwritten in place.
    test::writeFile(csvPath, toBytes("older and longer contents than the export"));
    ASSERT_EQ(exportCsv(store, csvPath), LogFileStatus::Ok);
    ASSERT_EQ(exportText(store, textPath), LogFileStatus::Ok);
    EXPECT_EQ(readFile(csvPath), buildCsv(store));
    EXPECT_EQ(readFile(textPath), buildText(store));

    // A directory that does not exist makes both writers report WriteFailed.
    EXPECT_EQ(exportCsv(store, dir.file("missing/log.csv")), LogFileStatus::WriteFailed);
    EXPECT_EQ(exportText(store, dir.file("missing/log.txt")), LogFileStatus::WriteFailed);
}

} // namespace
} // namespace wirelisk::log
