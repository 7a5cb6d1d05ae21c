/*
 * Checks the named-field table behind text assignments: names are unique and the count per port is
 * as stated, assignments in the forms people type land in the right member, bad assignments are
 * refused with a message and change nothing, every shown value reads back into an equal set, and a
 * leading "@" takes the value from a file. The last test writes each integer field out of range
 * into a set image and loads it back, expecting the value clamped into the field's minimum and
 * maximum. Two of the tests walk commSetFields itself, so a field added to the table is covered
 * without editing them.
 */
#include "commset/CommSetFields.h"
#include "commset/CommSetFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <set>

using namespace wirelisk;
using namespace wirelisk::commset;

TEST(CommSetFields, EveryFieldNameIsUniqueAndEveryPortSlotIsThere)
{
    std::set<std::string> names;
    for (const Field& field : commSetFields())
        EXPECT_TRUE(names.insert(field.name).second) << field.name;
    // 45 connection slots, 15 actions, 6 byte strings/paths, 5 socket options, 7 display values and
    // 9 framing, 6 address settings, the modem-line switch and 9 TLS settings (text form only) per port.
    EXPECT_EQ(commSetFields().size(), 7u + 2u * (45u + 15u + 5u + 5u + 7u + 9u + 6u + 1u + 9u));
    EXPECT_NE(findField("port2.XoffChar"), nullptr);
    // Only two ports exist, so a port3 name finds nothing.
    EXPECT_EQ(findField("port3.usePort"), nullptr);
}

TEST(CommSetFields, AssignmentsInTheFormsPeopleType)
{
    struct Case {
        const char* assignment;
        bool (*check)(const CommSet&);
    };
    // Accepted forms include a number or a case-insensitive name for an enum, 0x-prefixed hex
    // (0x1388 is 5000), on and false for switches, a dotted quad, a bare hex byte (a5 is 0xA5),
    // hex byte strings with or without spaces, and a port-prefixed display value that lands in
    // logDisplay's array for that port.
    const Case cases[] = {
        {"port1.commType=1", [](const CommSet& s) { return s.ports[0].commType == TcpServer; }},
        {"port2.commType=udp", [](const CommSet& s) { return s.ports[1].commType == Udp; }},
        {"port1.tcpServerLocalPort=0x1388", [](const CommSet& s) { return s.ports[0].tcpServerLocalPort == 5000; }},
        {"port2.usePort=on", [](const CommSet& s) { return s.ports[1].usePort == 1; }},
        {"port1.usePort=false", [](const CommSet& s) { return s.ports[0].usePort == 0; }},
        {"port1.udpDestAddr=192.168.0.255", [](const CommSet& s) { return s.ports[0].udpDestAddr == ipv4(192, 168, 0, 255); }},
        {"port2.replyFillByte=a5", [](const CommSet& s) { return s.ports[1].replyFillByte == 0xA5; }},
        {"port1.backColor=0x123456", [](const CommSet& s) { return s.logDisplay.backColor[0] == 0x123456; }},
        {"sendData=01 02 ff", [](const CommSet& s) { return s.sendData == Bytes {1, 2, 0xFF}; }},
        {"port1.comDelimiterBytes=0d0a", [](const CommSet& s) { return s.ports[0].comDelimiterBytes == Bytes {0x0D, 0x0A}; }},
        {"setName=Demo", [](const CommSet& s) { return s.setName == "Demo"; }},
        {"setName=テスト", [](const CommSet& s) { return s.setName == "\x83\x65\x83\x58\x83\x67"; }},
        {"port1.socketOptions.IP_TTL=64",
            [](const CommSet& s) {
                // An option given a number is enabled and holds that number.
                const auto e = s.ports[0].socketOptions.entry(SocketOptionBlock::IpTtl);
                return e.enabled == 1 && e.value == 64;
            }},
        {"port2.socketOptions.SO_REUSEADDR=true",
            [](const CommSet& s) {
                // An option given true is enabled with value 0, unlike IP_TTL=64, which keeps its
                // number.
                const auto e = s.ports[1].socketOptions.entry(SocketOptionBlock::ReuseAddr);
                return e.enabled == 1 && e.value == 0;
            }},
        {"port1.recvLogFlags=0xB", [](const CommSet& s) { return s.logDisplay.recvLogFlags[0] == 11; }},
        {"dateFormat=0", [](const CommSet& s) { return s.logDisplay.dateFormat == 0; }},
    };
    for (const Case& c : cases) {
        CommSet set;
        // An empty answer means success; any text returned is the error message.
        EXPECT_EQ(setFieldAssignment(set, c.assignment), "") << c.assignment;
        EXPECT_TRUE(c.check(set)) << c.assignment;
    }
}

TEST(CommSetFields, BadAssignmentsExplainThemselvesAndChangeNothing)
{
    // Out-of-range numbers, unknown enum and switch words, malformed addresses and byte strings, a
    // missing "=", an unreadable @file and text that is not valid UTF-8.
    const char* bad[] = {
        "port1.noSuchField=1", "port1.tcpServerLocalPort=65536", "port1.tcpServerLocalPort=-1", "port1.tcpServerBacklog=6",
        "port1.commType=Serial", "port1.usePort=maybe", "port1.udpDestAddr=256.1.1.1", "port1.udpDestAddr=1.2.3",
        "port1.replyFillByte=100", "sendData=0g", "sendData=abc", "port1.socketOptions.IP_TTL=300",
        "port1.recvBufferSize=15", "setName", "port1.scriptText=@/nonexistent/file.lua", "setName=\xFF\xFE",
    };
    for (const char* assignment : bad) {
        CommSet set;
        // The copy taken first lets the test show a refused assignment leaves the set exactly as
        // it was, with nothing half-applied.
        const CommSet before = set;
        EXPECT_NE(setFieldAssignment(set, assignment), "") << assignment;
        EXPECT_EQ(set, before) << assignment;
    }
}

TEST(CommSetFields, ShownValuesReadBackToTheSameSet)
{
    CommSet set;
    // Values whose text form is not trivial: a non-ASCII name held in the set's byte encoding,
    // bytes including 0 and 0xFE, enabled socket options, an address, a small fill byte and a
    // path.
    set.setName = "\x83\x65\x83\x58\x83\x67";
    set.sendData = {0, 1, 0xFE};
    set.ports[1].socketOptions.setEntry(SocketOptionBlock::KeepAlive, {1, 1});
    set.ports[1].socketOptions.setEntry(SocketOptionBlock::MulticastTtl, {1, 7});
    set.ports[0].udpBindAddr = ipv4(10, 20, 30, 40);
    set.ports[0].replyFillByte = 0x0C;
    set.ports[1].extensionDllPath = "/opt/x.so";
    CommSet copy;
    for (const Field& field : commSetFields())
        ASSERT_EQ(setField(copy, field.name, fieldValueText(set, field)), "") << field.name;
    EXPECT_EQ(copy, set);
}

TEST(CommSetFields, AtFileReadsScriptAndDataFromFiles)
{
    test::TempDir dir;
    {
        std::ofstream(dir.file("s.lua")) << "-- ｽｸﾘﾌﾟﾄ\n";
        // The length 3 is given explicitly because the data starts with a NUL byte; the file is
        // binary so the bytes arrive unchanged.
        std::ofstream(dir.file("d.bin"), std::ios::binary).write("\x00\x01\x02", 3);
    }
    CommSet set;
    EXPECT_EQ(setField(set, "port2.scriptText", "@" + dir.file("s.lua")), "");
    // The UTF-8 script file is stored in the set's own byte encoding, not as UTF-8.
    EXPECT_EQ(toText(set.ports[1].scriptText), "-- \xBD\xB8\xD8\xCC\xDF\xC4\n");
    EXPECT_EQ(setField(set, "sendData", "@" + dir.file("d.bin")), "");
    EXPECT_EQ(set.sendData, (Bytes {0, 1, 2}));
}

// Guards the engines against a crafted set file: every integer field read from a file is brought
// into its range (a port of 70000 listened on 4464; a 2 GiB receive buffer aborted the runner).
TEST(CommSetFields, EveryIntegerFieldOfALoadedSetIsBroughtIntoItsRange)
{
    int checked = 0;
    for (const Field& field : commSetFields()) {
        // A .wkx has no place for text-only fields; the text form refuses them out of range.
        if (field.type != FieldType::Integer || field.textOnly)
            continue;
        // For each integer field: the 32-bit extremes and one past each end of its range; values
        // that do not fit in 32 bits, such as minimum − 1 when the minimum is INT32_MIN, are
        // skipped.
        const std::int64_t extremes[] = {INT32_MIN, field.minimum - 1, field.maximum + 1, INT32_MAX};
        for (const std::int64_t raw : extremes) {
            if (raw < INT32_MIN || raw > INT32_MAX)
                continue;
            CommSet written;
            // The raw value goes straight into the member through the field's accessor, bypassing
            // the text checks, so the image carries it as a crafted file would.
            field.integer(written) = static_cast<std::int32_t>(raw);
            const Bytes image = buildCommSetImage(written);
            CommSet read;
            ASSERT_EQ(parseCommSetImage(image, read), CommSetLoaded) << field.name;
            // A field with range 1..100 written as 101 must read back 100, and written as
            // INT32_MIN must read back 1.
            const std::int64_t expected = std::clamp(raw, field.minimum, field.maximum);
            EXPECT_EQ(field.integer(read), expected) << field.name << " written as " << raw;
            ++checked;
        }
    }
    // Guards against the loop silently skipping most fields.
    EXPECT_GT(checked, 100);
}
