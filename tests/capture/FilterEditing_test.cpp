// The filter editors' rules: the "Setting" column, moving entries, the port and hexadecimal
// fields as typed, and what the entry and byte condition dialogs refuse.
#include "capture/FilterEditing.h"

#include "commset/MessageIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wirelisk;
using namespace wirelisk::capture;

namespace {

// Starts from newFilterEntry, so every field not passed keeps that function's defaults; the byte
// conditions are moved in, and any non-empty list shows as FreeByte in the setting text.
FilterEntry entryWith(Ipv4 source, Ipv4 dest, std::int32_t protocol, std::uint16_t sourcePort, std::uint16_t destPort,
                      std::vector<ByteCondition> bytes = {})
{
    FilterEntry entry = newFilterEntry();
    entry.sourceIp = source;
    entry.destIp = dest;
    entry.protocolIndex = protocol;
    entry.sourcePort = sourcePort;
    entry.destPort = destPort;
    entry.byteConditions = std::move(bytes);
    return entry;
}

} // namespace

// The rows fix the order SourceIP, DestIP, Protcol, SourcePort, DestPort, FreeByte. An address,
// protocol index or port of 0 counts as unset and is left out, so an all-zero entry gives an empty
// text. Two byte conditions still add FreeByte only once, and protocol indexes without a name, 9
// or -1, read as Unknown.
TEST(FilterEditing, SettingTextJoinsTheSetPartsInOrder)
{
    const struct {
        FilterEntry entry;
        std::string text;
    } rows[] = {
        {entryWith(0, 0, 0, 0, 0), ""},
        {entryWith(0, 0, 0, 80, 0), "SourcePort=80"},
        {entryWith(0, 0, 0, 0, 65535), "DestPort=65535"},
        {entryWith(commset::ipv4(192, 168, 1, 10), commset::ipv4(10, 0, 0, 2), kFilterUdp, 53, 1024, {{9, 17}}),
         "SourceIP=192.168.1.10,DestIP=10.0.0.2,Protcol=UDP,SourcePort=53,DestPort=1024,FreeByte"},
        {entryWith(0, commset::ipv4(255, 255, 255, 255), kFilterTcp, 0, 0), "DestIP=255.255.255.255,Protcol=TCP"},
        {entryWith(0, 0, kFilterIcmp, 0, 0), "Protcol=ICMP"},
        {entryWith(0, 0, kFilterIgmp, 0, 0, {{0, 0x45}, {1, 0}}), "Protcol=IGMP,FreeByte"},
        {entryWith(0, 0, 9, 0, 0), "Protcol=Unknown"},
        {entryWith(0, 0, -1, 0, 0), "Protcol=Unknown"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(filterSettingText(row.entry), row.text);
}

TEST(FilterEditing, ByteConditionTextIsOffsetColonValue)
{
    // The offset is printed as eight uppercase hex digits and the value as two, so offset 0x1F
    // with value 0x0A gives 0000001F:0A.
    EXPECT_EQ(byteConditionText({0x1F, 0x0A}), "0000001F:0A");
    EXPECT_EQ(byteConditionText({0xFFFFFFFFu, 0xFF}), "FFFFFFFF:FF");
}

// A move is refused, leaving the list as it was, when the index or its target falls outside the
// list: index 1 moved by 2 would land at 3 in a list of three. An accepted move swaps two
// neighbours, as the second success turns {2, 1, 3} into {2, 3, 1}.
TEST(FilterEditing, MoveStopsAtEitherEnd)
{
    std::vector<int> items {1, 2, 3};
    EXPECT_FALSE(moveListItem(items, 0, -1));
    EXPECT_FALSE(moveListItem(items, 2, +1));
    EXPECT_FALSE(moveListItem(items, 3, -1));
    EXPECT_FALSE(moveListItem(items, 1, 2));
    EXPECT_EQ(items, (std::vector<int> {1, 2, 3}));
    EXPECT_TRUE(moveListItem(items, 0, +1));
    EXPECT_EQ(items, (std::vector<int> {2, 1, 3}));
    EXPECT_TRUE(moveListItem(items, 2, -1));
    EXPECT_EQ(items, (std::vector<int> {2, 3, 1}));
    std::vector<int> empty;
    EXPECT_FALSE(moveListItem(empty, 0, +1));
}

// Empty text reads as port 0 rather than as a refusal, and leading zeros are allowed. Anything
// above 65535, any non-digit or sign, and a twelve-digit number far past 32 bits all give nullopt.
TEST(FilterEditing, PortTextIsADecimalUpTo65535)
{
    const struct {
        const char* text;
        std::optional<std::uint16_t> port;
    } rows[] = {
        {"", 0}, {"0", 0}, {"80", 80}, {"00080", 80}, {"65535", 65535},
        {"65536", std::nullopt}, {"99999", std::nullopt}, {"8a", std::nullopt}, {"-1", std::nullopt},
        {"123456789012", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(parsePortText(row.text), row.port) << row.text;
}

// Any character that is not a hex digit, including a space or an 0x prefix, makes the whole text
// read as 0. Past eight digits the leading ones drop out of 32 bits: 123456789 keeps 0x23456789.
TEST(FilterEditing, HexTextTakesOnlyHexDigits)
{
    const struct {
        const char* text;
        std::uint32_t value;
    } rows[] = {
        {"", 0}, {"0", 0}, {"1f", 0x1F}, {"1F", 0x1F}, {"aBcDeF01", 0xABCDEF01}, {"FFFFFFFF", 0xFFFFFFFF},
        {"123456789", 0x23456789}, {"1G", 0}, {"G1", 0}, {" 1", 0}, {"0x10", 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(parseHexText(row.text), row.value) << row.text;
}

// finishFilterEntry checks the typed ports before anything else, so 99999 is reported as BadPort
// even on an entry whose source address is set. Only when both ports parse does it ask whether
// anything at all is set, counting the typed ports.
TEST(FilterEditing, EntryChecksPortsFirstThenThatSomethingIsSet)
{
    const struct {
        FilterEntry entry;
        const char* sourcePort;
        const char* destPort;
        FilterEditProblem problem;
    } rows[] = {
        {entryWith(0, 0, 0, 0, 0), "", "", FilterEditProblem::NoSetting},
        {entryWith(0, 0, 0, 0, 0), "0", "0", FilterEditProblem::NoSetting},
        {entryWith(0, 0, 0, 0, 0), "70000", "", FilterEditProblem::BadPort},
        {entryWith(0, 0, 0, 0, 0), "", "65536", FilterEditProblem::BadPort},
        {entryWith(commset::ipv4(1, 2, 3, 4), 0, 0, 0, 0), "99999", "", FilterEditProblem::BadPort},
        {entryWith(0, 0, 0, 0, 0), "80", "", FilterEditProblem::None},
        {entryWith(0, 0, 0, 0, 0), "", "65535", FilterEditProblem::None},
        {entryWith(commset::ipv4(1, 2, 3, 4), 0, 0, 0, 0), "", "", FilterEditProblem::None},
        {entryWith(0, commset::ipv4(1, 2, 3, 4), 0, 0, 0), "", "", FilterEditProblem::None},
        {entryWith(0, 0, kFilterIcmp, 0, 0), "", "", FilterEditProblem::None},
        {entryWith(0, 0, 0, 0, 0, {{20, 1}}), "", "", FilterEditProblem::None},
        // The ports typed replace the ones stored: clearing both leaves nothing set.
        {entryWith(0, 0, 0, 80, 80), "", "", FilterEditProblem::NoSetting},
    };
    for (const auto& row : rows) {
        // A copy, so that the row's own entry stays available to show that a refusal wrote
        // nothing.
        FilterEntry entry = row.entry;
        EXPECT_EQ(finishFilterEntry(entry, row.sourcePort, row.destPort), row.problem)
            << row.sourcePort << "/" << row.destPort;
        if (row.problem == FilterEditProblem::None) {
            // Dereferencing is sound here because None is only expected when both texts parse.
            EXPECT_EQ(entry.sourcePort, *parsePortText(row.sourcePort));
            EXPECT_EQ(entry.destPort, *parsePortText(row.destPort));
        } else {
            EXPECT_EQ(entry, row.entry); // untouched
        }
    }
}

// Either field empty gives NoSetting. The offset is compared as a number, so 00000020 clashes with
// 0x20. When editing entry 0 that entry is skipped, so keeping its offset 0x10 passes while taking
// 0x20 from entry 1 does not. Bad hex digits are not refused; they read as 0 through the hex
// parsing.
TEST(FilterEditing, ByteConditionNeedsBothFieldsAndAFreeOffset)
{
    const std::vector<ByteCondition> existing {{0x10, 0x01}, {0x20, 0x02}};
    const struct {
        const char* offset;
        const char* value;
        std::optional<std::size_t> editing;
        FilterEditProblem problem;
        ByteCondition read;
    } rows[] = {
        {"", "01", std::nullopt, FilterEditProblem::NoSetting, {}},
        {"30", "", std::nullopt, FilterEditProblem::NoSetting, {}},
        {"30", "ab", std::nullopt, FilterEditProblem::None, {0x30, 0xAB}},
        {"10", "05", std::nullopt, FilterEditProblem::DuplicateOffset, {}},
        {"00000020", "05", std::nullopt, FilterEditProblem::DuplicateOffset, {}},
        {"10", "05", 0, FilterEditProblem::None, {0x10, 0x05}}, // its own offset, edited
        {"20", "05", 0, FilterEditProblem::DuplicateOffset, {}},
        {"zz", "05", std::nullopt, FilterEditProblem::None, {0, 0x05}}, // a bad digit reads as 0
        {"9", "x1", std::nullopt, FilterEditProblem::None, {9, 0}},
    };
    for (const auto& row : rows) {
        // Pre-filled with a marker, so a refused read can be shown to leave out unchanged.
        ByteCondition out {0xDEAD, 0x77};
        EXPECT_EQ(readByteCondition(row.offset, row.value, existing, row.editing, out), row.problem) << row.offset;
        if (row.problem == FilterEditProblem::None)
            EXPECT_EQ(out, row.read) << row.offset;
        else
            EXPECT_EQ(out, (ByteCondition {0xDEAD, 0x77}));
    }
}

TEST(FilterEditing, ProblemsNameTheirMessages)
{
    // None maps to no message, 0, and each other problem names its own message box.
    EXPECT_EQ(filterEditProblemMessageId(FilterEditProblem::None), 0);
    EXPECT_EQ(filterEditProblemMessageId(FilterEditProblem::BadPort), commset::msg::box::PortNumberError);
    EXPECT_EQ(filterEditProblemMessageId(FilterEditProblem::NoSetting), commset::msg::box::NoSettingEntered);
    EXPECT_EQ(filterEditProblemMessageId(FilterEditProblem::DuplicateOffset), commset::msg::box::DuplicateData);
}
