// The packet list's rows: which packets get one and with what colours, offered once each in store
// order; the save command's range and its four forms; the capture settings kept between windows.
#include "capture/CaptureSettingsStore.h"
#include "capture/PacketFile.h"
#include "capture/PacketRowMap.h"
#include "capture/PacketSave.h"

#include "../support/TempDir.h"
#include "CaptureFileBytes.h"
#include "commset/Preferences.h"
#include "platform/FileIo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace wirelisk;
using namespace wirelisk::capture;

namespace {

// UDP from port `sourcePort` to 9000 with four bytes of data.
Bytes udpDatagram(std::uint16_t sourcePort)
{
    // Destination port 0x2328 is 9000. The length 12 is the 8-byte header plus four data bytes.
    // The zero source port is overwritten on the next line.
    Bytes udp = test::bytesOf({0, 0, 0x23, 0x28, 0, 12, 0, 0, 'd', 'a', 't', 'a'});
    test::putBig16(udp, 0, sourcePort);
    test::Ipv4Spec spec;
    spec.protocol = 17;
    spec.payload = udp;
    return test::ipv4(spec);
}

// A ticked UDP filter that matches on source port and paints matching rows with `back`.
FilterEntry portEntry(std::uint16_t port, Colorref back)
{
    FilterEntry entry = newFilterEntry();
    entry.checked = true;
    entry.protocolIndex = kFilterUdp;
    entry.sourcePort = port;
    entry.backColor = back;
    return entry;
}

// Ten packets; those at positions 2, 5 and 9 come from port 53.
PacketStore tenPackets()
{
    // The packets differ only in the last time field and in their source port.
    PacketStore store;
    for (std::size_t i = 0; i < 10; ++i)
        store.append(CaptureTime {2024, 5, 5, 31, 17, 0, 0, static_cast<std::uint16_t>(i)},
            udpDatagram(i == 2 || i == 5 || i == 9 ? 53 : 4000));
    return store;
}

constexpr Colorref kGreen = rgbColor(0, 0xFF, 0);

// The same filter is checked under each mode against fresh row maps.
TEST(PacketRowMap, FilterModesPickRowsByStorePosition)
{
    const PacketStore store = tenPackets();
    const FilterList filters {portEntry(53, kGreen)};
    struct Case {
        FilterMode mode;
        std::vector<std::size_t> positions;
    };
    const Case cases[] = {
        {FilterMode::ShowAll, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {FilterMode::ShowChecked, {2, 5, 9}},
        {FilterMode::HideChecked, {0, 1, 3, 4, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        PacketRowMap rows;
        // showNew returns how many rows it added.
        EXPECT_EQ(rows.showNew(store, filters, c.mode), c.positions.size());
        ASSERT_EQ(rows.rowCount(), c.positions.size());
        for (std::size_t row = 0; row < rows.rowCount(); ++row) {
            EXPECT_EQ(rows.position(row), c.positions[row]);
            EXPECT_EQ(rows.rowOf(c.positions[row]), row);
            const bool matching = c.positions[row] == 2 || c.positions[row] == 5 || c.positions[row] == 9;
            // Matching packets take the filter's background under every mode, ShowAll included.
            // All other rows stay kFilterWhite.
            EXPECT_EQ(rows.colors(row).back, matching ? kGreen : kFilterWhite);
        }
        // Every one of the ten positions has been examined, whether or not it got a row.
        EXPECT_EQ(rows.nextToShow(), 10u);
    }
}

TEST(PacketRowMap, OffersEachPacketOnceAndStartsAgainAfterClear)
{
    PacketStore store = tenPackets();
    FilterList filters {portEntry(53, kGreen)};
    PacketRowMap rows;
    EXPECT_EQ(rows.showNew(store, filters, FilterMode::ShowChecked), 3u);
    // Positions already offered are not looked at again, so a second call adds nothing.
    EXPECT_EQ(rows.showNew(store, filters, FilterMode::ShowChecked), 0u);
    store.append(CaptureTime {}, udpDatagram(53));
    store.append(CaptureTime {}, udpDatagram(1));
    // Of the two appended packets only the one from port 53 matches. It becomes row 3 at position
    // 10.
    EXPECT_EQ(rows.showNew(store, filters, FilterMode::ShowChecked), 1u);
    EXPECT_EQ(rows.position(3), 10u);
    EXPECT_EQ(rows.rowOf(11), PacketRowMap::npos);

    // A changed filter takes effect from the first packet after a clear.
    filters[0].sourcePort = 4000;
    rows.clear();
    EXPECT_EQ(rows.rowCount(), 0u);
    // Offering starts again from position 0 under the changed filter. Seven of the ten original
    // packets come from port 4000, and the two appended ones come from ports 53 and 1.
    EXPECT_EQ(rows.showNew(store, filters, FilterMode::ShowChecked), 7u);
    EXPECT_EQ(rows.position(0), 0u);
}

TEST(PacketSave, RangeMustLieWithinTheStore)
{
    struct Case {
        std::int64_t first, last;
        std::size_t count;
        bool valid;
    };
    const Case cases[] = {
        {1, 10, 10, true}, {3, 3, 10, true}, {10, 10, 10, true}, {0, 5, 10, false}, {1, 0, 10, false},
        {4, 3, 10, false}, {1, 11, 10, false}, {11, 11, 10, false}, {-1, 5, 10, false}, {1, 1, 0, false},
    };
    // Valid ranges need 1 <= first <= last <= count. An empty store therefore accepts none.
    for (const Case& c : cases)
        EXPECT_EQ(isValidSaveRange(c.first, c.last, c.count), c.valid) << c.first << ".." << c.last << " of " << c.count;
}

// Reads in binary mode so the CRLF line endings reach the checks unchanged.
std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PacketSave, OnlyShownCountsExceptForTheDigest)
{
    test::TempDir dir;
    const PacketStore store = tenPackets();
    const FilterList filters {portEntry(53, kGreen)};
    // Packets 2..6 by number: positions 1..5, of which 2 and 5 are shown.
    for (const bool onlyShown : {true, false}) {
        SCOPED_TRACE(onlyShown);
        const auto request = [&](SaveFormat format) { return SaveRequest {2, 6, onlyShown, format}; };
        const std::string log = dir.file("a.wkp");
        // With onlyShown, just the shown packets at positions 2 and 5 are written. Otherwise all
        // five packets in the range are written.
        ASSERT_TRUE(writeSaveRequest(log, store, request(SaveFormat::PacketLog), filters, FilterMode::ShowChecked));
        PacketStore back;
        ASSERT_TRUE(readPacketFile(log, back).ok());
        EXPECT_EQ(back.size(), onlyShown ? 2u : 5u);

        const std::string pcap = dir.file("a.pcap");
        ASSERT_TRUE(writeSaveRequest(pcap, store, request(SaveFormat::Pcap), filters, FilterMode::ShowChecked));
        ASSERT_TRUE(readPacketFile(pcap, back).ok());
        EXPECT_EQ(back.size(), onlyShown ? 2u : 5u);

        const std::string text = dir.file("a.txt");
        ASSERT_TRUE(writeSaveRequest(text, store, request(SaveFormat::Text), filters, FilterMode::ShowChecked));
        const std::string report = fileText(text);
        // Numbers 3 and 6 are the shown packets. Number 4 is hidden and appears only when hidden
        // packets are kept. Number 1 lies outside the range.
        EXPECT_NE(report.find(" No.3 "), std::string::npos);
        EXPECT_NE(report.find(" No.6 "), std::string::npos);
        EXPECT_EQ(report.find(" No.4 ") != std::string::npos, !onlyShown);
        EXPECT_EQ(report.find(" No.1 "), std::string::npos);

        const std::string csv = dir.file("a.csv");
        ASSERT_TRUE(writeSaveRequest(csv, store, request(SaveFormat::Csv), filters, FilterMode::ShowChecked));
        const std::string digest = fileText(csv);
        // The header line and the two shown packets, whatever onlyShown says.
        EXPECT_EQ(std::count(digest.begin(), digest.end(), '\n'), 3);
        EXPECT_NE(digest.find("\r\n3,"), std::string::npos);
        EXPECT_NE(digest.find("\r\n6,"), std::string::npos);
    }
    // A range starting at 0 is rejected before any file is created.
    EXPECT_FALSE(writeSaveRequest(dir.file("b.wkp"), store, SaveRequest {0, 3, true, SaveFormat::PacketLog}, filters,
        FilterMode::ShowAll));
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.wkp")));
}

TEST(CaptureSettingsStore, FilterModeTextCodeAndFiltersOutliveTheWindow)
{
    test::TempDir dir;
    platform::PreferenceStore preferences;
    // The local addresses passed in are kept as given. The address index starts at -1.
    CaptureSettings fresh = newCaptureSettings(preferences, dir.path(), {0x0100007F});
    EXPECT_EQ(fresh.filterMode, FilterMode::ShowAll);
    EXPECT_EQ(fresh.textCode, TextCode::Ascii);
    EXPECT_EQ(fresh.filters, builtInFilters());
    EXPECT_EQ(fresh.localAddresses, (std::vector<std::uint32_t> {0x0100007F}));
    EXPECT_EQ(fresh.addressIndex, -1);
    EXPECT_EQ(fresh.autoSaveDir, platform::currentDirectory());

    fresh.filterMode = FilterMode::HideChecked;
    fresh.textCode = TextCode::Utf8;
    fresh.filters = {portEntry(53, kGreen)};
    // The mode and text code are stored as numbers in the capture section. HideChecked is stored
    // as 2 and Utf8 as 4.
    EXPECT_EQ(keepCaptureSettings(preferences, dir.path(), fresh), FilterFileStatus::Ok);
    std::uint32_t value = 0;
    EXPECT_TRUE(preferences.getDword(commset::kCaptureSection, "SELFILTER", value));
    EXPECT_EQ(value, 2u);
    EXPECT_TRUE(preferences.getDword(commset::kCaptureSection, "TEXTCODE", value));
    EXPECT_EQ(value, 4u);

    // A second load with an empty address list still restores the mode, the text code and the kept
    // filters.
    const CaptureSettings again = newCaptureSettings(preferences, dir.path(), {});
    EXPECT_EQ(again.filterMode, FilterMode::HideChecked);
    EXPECT_EQ(again.textCode, TextCode::Utf8);
    EXPECT_EQ(again.filters, fresh.filters);

    // A text code out of range reads as ASCII.
    preferences.setDword(commset::kCaptureSection, "TEXTCODE", 9);
    EXPECT_EQ(newCaptureSettings(preferences, dir.path(), {}).textCode, TextCode::Ascii);
}

} // namespace
