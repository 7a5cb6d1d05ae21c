/*
 * Tests the binary set file: a 512-byte header with signature, version, header size, total size
 * and checksum, five 256-byte blocks from offset 512, then 17 length-prefixed items. The helpers
 * build an image with buildCommSetImage, find its items, cut it down to an older version's items
 * and reseal it with a fresh size and checksum, so a test can damage one thing and have the loader
 * see only that. The tests cover round trips through a file, the offset of each value, defaults
 * for fields an older version lacks, the order of header checks, checksum coverage, items running
 * past the end, oversized sets and huge files refused from the header or file size alone, and
 * saves that replace the file, leave no other file behind and keep the old file when writing
 * fails. Tests that limit the address space skip when it cannot be limited.
 */
#include "commset/CommSetFile.h"
#include "commset/CommSetFields.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/FileIo.h"
#include "support/AddressSpace.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace wirelisk;
using namespace wirelisk::commset;

namespace {

// 512 header bytes plus five blocks of 256 come to 1792, where the first item's length prefix
// sits.
constexpr std::size_t kItemsStart = 512 + 5 * 256;

// A set in which every field differs from its default.
CommSet fullSet()
{
    CommSet set;
    set.setName = "\x83\x65\x83\x58\x83\x67"; // "テスト" in Windows-31J
    set.setComment = "comment, with\r\nlines";
    set.autoStartOnLoad = 1;
    set.sendData = {0x00, 0xFF, 0x10, 0x20, 0x30};
    set.sendDataMarkers = {1, 2, 3};
    set.logDataMarkers = {4, 5};
    set.logDisplay.dateFormat = 0;
    set.logDisplay.backColor = {0x010203, 0x040506};
    set.logDisplay.messageColor = {0x111111, 0x222222};
    set.logDisplay.sendColor = {0x333333, 0x444444};
    set.logDisplay.recvColor = {0x555555, 0x666666};
    set.logDisplay.showMessages = {0, 1};
    set.logDisplay.sendLogFlags = {3, 5};
    set.logDisplay.recvLogFlags = {9, 7};
    for (int i = 0; i < 2; ++i) {
        PortSettings& p = set.ports[static_cast<std::size_t>(i)];
        // Slot values encode port and slot as 1000 × port + slot, so port 2's slot 1 holds 2001,
        // the value the offset test reads at 768 + 4.
        for (int slot = 0; slot < PortSettings::kConnectionSlots; ++slot)
            p.setConnectionSlot(slot, 1000 * (i + 1) + slot);
        p.tcpClientRemoteAddr = ipv4(10, 1, 2, static_cast<std::uint8_t>(3 + i));
        p.watchdogOn = 1;
        p.watchdogPeriodMs = 100 + i;
        p.autoSendOn = 1;
        p.autoSendPeriodMs = 200 + i;
        p.randomRegionOn = 1;
        p.randomPerSend = 1;
        p.randomRefreshSec = 30 + i;
        p.disconnectAfterSend = 1;
        p.disconnectAfterRecv = 1;
        p.replyOn = 1;
        p.replyTarget = 2;
        p.replyKind = 1;
        // Port 2's fill byte is 0xA6, read back as a whole 32-bit word in its action block.
        p.replyFillByte = static_cast<std::uint8_t>(0xA5 + i);
        p.extensionOn = 1;
        p.scriptOn = 1;
        p.comDelimiterBytes = {0x0D, 0x0A, static_cast<std::uint8_t>(i)};
        p.socketOptions.setEntry(SocketOptionBlock::IpTtl, {1, static_cast<std::uint16_t>(64 + i)});
        p.socketOptions.setEntry(SocketOptionBlock::MulticastLoop, {1, 1});
        p.randomRegions = Bytes(56, static_cast<std::uint8_t>(0x40 + i));
        p.extensionDllPath = "/opt/ext/lib" + std::to_string(i) + ".so";
        p.extensionDllSettings = {9, 8, 7, static_cast<std::uint8_t>(i)};
        p.scriptText = toBytes("function OnReceive() end -- " + std::to_string(i));
    }
    return set;
}

// fullSet() with each integer field at a value of its own inside its range, since a loaded set
// is brought into the fields' ranges; a field read from another's place still shows.
CommSet fullSetInRange()
{
    CommSet set = fullSet();
    int spread = 0;
    for (const Field& field : commSetFields()) {
        if (field.type != FieldType::Integer || field.textOnly)
            continue;
        // The span is taken in 64 bits so a field covering the whole 32-bit range does not
        // overflow.
        const std::int64_t span = field.maximum - field.minimum + 1;
        // Each field gets minimum + (1000 + 37k) mod span, k counting fields; a 0..1 switch
        // alternates with k, and a 0..65535 field first gets 1000, so neighbouring fields mostly
        // differ and a value read from the wrong place shows.
        field.integer(set) = static_cast<std::int32_t>(field.minimum + (1000 + 37 * spread++) % span);
    }
    return set;
}

// Offsets of the 17 items in an image (each offset points at the length prefix).
std::vector<std::size_t> itemOffsets(const Bytes& image)
{
    std::vector<std::size_t> offsets;
    // Starts at the first item and hops over each 4-byte length and its bytes; a length running
    // past the end still has its offset recorded, then the walk stops because fewer than 4 bytes
    // remain.
    std::size_t at = kItemsStart;
    while (at + 4 <= image.size()) {
        offsets.push_back(at);
        at += 4 + platform::loadU32(image, at);
    }
    return offsets;
}

void sealImage(Bytes& image)
{
    // The size goes in before the checksum, since the checksum covers it.
    platform::storeU32(image.data() + 24, static_cast<std::uint32_t>(image.size()));
    // The checksum word is zeroed first so the old checksum does not feed into the new one.
    platform::storeU32(image.data() + 28, 0);
    platform::storeU32(image.data() + 28, commSetChecksum(image));
}

// The image an older version would have written: its items only, its version number.
Bytes imageOfVersion(const CommSet& set, int version)
{
    Bytes image = buildCommSetImage(set);
    // Items per version: 100 has 9, 101 has 11, 102 has 15, and 103 all 17.
    const std::size_t items = version == 100 ? 9 : version == 101 ? 11 : version == 102 ? 15 : 17;
    const auto offsets = itemOffsets(image);
    // The image is cut at the first item the version lacks; its version word is set and the image
    // resealed so it passes every header check.
    if (items < offsets.size())
        image.resize(offsets[items]);
    platform::storeU32(image.data() + 16, static_cast<std::uint32_t>(version));
    sealImage(image);
    return image;
}

} // namespace

TEST(CommSetFile, FullSetRoundTripsThroughAFile)
{
    test::TempDir dir;
    // Uses the in-range set because loading clamps integers, and an out-of-range value would not
    // compare equal afterwards.
    const CommSet original = fullSetInRange();
    const std::string path = dir.file("full.wkx");
    ASSERT_TRUE(saveCommSet(original, path));

    CommSet loaded;
    loaded.documentPath = path;
    ASSERT_EQ(loadCommSet(loaded, path), CommSetLoaded);
    // The document and export paths come from loading, not from the file's contents, so they are
    // taken from the loaded set and left out of the comparison.
    CommSet expected = original;
    expected.documentPath = loaded.documentPath;
    expected.logFilePath = loaded.logFilePath;
    expected.csvFilePath = loaded.csvFilePath;
    expected.textFilePath = loaded.textFilePath;
    EXPECT_EQ(loaded, expected);
}

TEST(CommSetFile, HeaderBlocksAndItemsSitAtTheirOffsets)
{
    const CommSet set = fullSet();
    const Bytes image = buildCommSetImage(set);
    ASSERT_GE(image.size(), kItemsStart);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.data()), 4), std::string("wkx\0", 4));
    // Bytes 3 to 15 are zero, which includes the NUL ending the signature.
    for (std::size_t i = 3; i < 16; ++i)
        EXPECT_EQ(image[i], 0) << i;
    // The header words as saved: version 103 at 16, 512 at 20, the whole image size at 24, and 1
    // at 32; the checksum at 28 is checked elsewhere.
    EXPECT_EQ(platform::loadU32(image, 16), 103u);
    EXPECT_EQ(platform::loadU32(image, 20), 512u);
    EXPECT_EQ(platform::loadU32(image, 24), image.size());
    EXPECT_EQ(platform::loadU32(image, 32), 1u);
    for (std::size_t i = 36; i < 512; ++i)
        ASSERT_EQ(image[i], 0) << i;
    // Port2's commType is slot 1 of the second connection block; addresses keep network order.
    EXPECT_EQ(platform::loadU32(image, 768 + 4), 2001u);
    EXPECT_EQ(image[512 + 12], 10);
    EXPECT_EQ(image[512 + 15], 3);
    // The rest of port 1's connection block from offset 180 must be zero.
    for (std::size_t i = 512 + 180; i < 768; ++i)
        ASSERT_EQ(image[i], 0) << i;
    // Action blocks: replyFillByte widened at 48, extensionOn 52, scriptOn 56, zero from 60.
    EXPECT_EQ(platform::loadU32(image, 1024 + 4), 100u);
    EXPECT_EQ(platform::loadU32(image, 1280 + 48), 0xA6u);
    EXPECT_EQ(platform::loadU32(image, 1280 + 56), 1u);
    EXPECT_EQ(image[1280 + 60], 0);
    // Display block: Port2 recvColor at 28, dateFormat at 32, Port2 recvLogFlags at 56.
    EXPECT_EQ(platform::loadU32(image, 1536 + 28), 0x666666u);
    EXPECT_EQ(platform::loadU32(image, 1536 + 32), 0u);
    EXPECT_EQ(platform::loadU32(image, 1536 + 56), 7u);
    // Items: set name first, socket option blocks of 1024 bytes, the scripts last.
    const auto offsets = itemOffsets(image);
    // Item 0 is the set name, items 13 and 14 are port 1's and port 2's socket options, padded to
    // 1024 bytes each, and port 2's script is the last item, ending exactly at the image's end.
    ASSERT_EQ(offsets.size(), 17u);
    EXPECT_EQ(platform::loadU32(image, offsets[0]), set.setName.size());
    EXPECT_EQ(platform::loadU32(image, offsets[13]), 1024u);
    EXPECT_EQ(platform::loadU32(image, offsets[14]), 1024u);
    EXPECT_EQ(offsets[16] + 4 + set.ports[1].scriptText.size(), image.size());
}

TEST(CommSetFile, OlderVersionsLeaveLaterFieldsAtDefaults)
{
    const CommSet full = fullSet();
    const CommSet defaults;
    // Items every version has (name, send data, extension settings) and the fixed blocks always
    // load; the delimiter appears from 101, markers and socket options from 102, scripts from 103,
    // and anything absent keeps its default.
    for (int version : {100, 101, 102, 103}) {
        SCOPED_TRACE(version);
        CommSet loaded;
        ASSERT_EQ(parseCommSetImage(imageOfVersion(full, version), loaded), CommSetLoaded);
        EXPECT_EQ(loaded.setName, full.setName);
        EXPECT_EQ(loaded.sendData, full.sendData);
        EXPECT_EQ(loaded.ports[1].extensionDllSettings, full.ports[1].extensionDllSettings);
        EXPECT_EQ(loaded.ports[0].tcpClientRemoteAddr, full.ports[0].tcpClientRemoteAddr);
        const auto& from101 = version >= 101 ? full : defaults;
        const auto& from102 = version >= 102 ? full : defaults;
        const auto& from103 = version >= 103 ? full : defaults;
        EXPECT_EQ(loaded.ports[1].comDelimiterBytes, from101.ports[1].comDelimiterBytes);
        EXPECT_EQ(loaded.sendDataMarkers, from102.sendDataMarkers);
        EXPECT_EQ(loaded.logDataMarkers, from102.logDataMarkers);
        EXPECT_EQ(loaded.ports[0].socketOptions, from102.ports[0].socketOptions);
        EXPECT_EQ(loaded.ports[1].socketOptions, from102.ports[1].socketOptions);
        EXPECT_EQ(loaded.ports[0].scriptText, from103.ports[0].scriptText);
        EXPECT_EQ(loaded.ports[1].scriptText, from103.ports[1].scriptText);
    }
}

TEST(CommSetFile, HeaderChecksComeInOrder)
{
    const Bytes good = buildCommSetImage(fullSet());
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
        CommSetLoadResult expected;
    };
    // Checks run as signature, version, size, checksum; the size cases also break the checksum, so
    // BadSize shows size is tested first, and an empty image fails on its signature before
    // anything else.
    const Case cases[] = {
        {"signature", [](Bytes& b) { b[1] = 'X'; }, CommSetBadSignature},
        {"signature longer than wkx", [](Bytes& b) { b[3] = 'z'; }, CommSetBadSignature},
        {"version 99", [](Bytes& b) { platform::storeU32(b.data() + 16, 99); }, CommSetBadVersion},
        {"version 104", [](Bytes& b) { platform::storeU32(b.data() + 16, 104); }, CommSetBadVersion},
        // Wrong size is found before the checksum, which this change also breaks.
        {"size one too big", [](Bytes& b) { platform::storeU32(b.data() + 24, static_cast<std::uint32_t>(b.size() + 1)); }, CommSetBadSize},
        {"size one too small", [](Bytes& b) { platform::storeU32(b.data() + 24, static_cast<std::uint32_t>(b.size() - 1)); }, CommSetBadSize},
        {"one byte appended", [](Bytes& b) { b.push_back(0); }, CommSetBadSize},
        {"checksum", [](Bytes& b) { b[28] ^= 1; }, CommSetBadChecksum},
        {"empty", [](Bytes& b) { b.clear(); }, CommSetBadSignature},
        {"signature only", [](Bytes& b) { b.resize(4); }, CommSetBadSize},
        {"cut inside the header", [](Bytes& b) { b.resize(30); }, CommSetBadSize},
    };
    for (const Case& c : cases) {
        Bytes image = good;
        c.damage(image);
        CommSet set;
        EXPECT_EQ(parseCommSetImage(image, set), c.expected) << c.what;
    }
}

TEST(CommSetFile, AnyChangedByteFromOffset28FailsTheChecksum)
{
    const Bytes good = buildCommSetImage(fullSet());
    // Any one-byte change from offset 28 on, including within the checksum word itself, must be
    // reported as a bad checksum rather than some other failure.
    for (std::size_t at = 28; at < good.size(); ++at) {
        Bytes image = good;
        image[at] ^= 0x5A;
        CommSet set;
        ASSERT_EQ(parseCommSetImage(image, set), CommSetBadChecksum) << "offset " << at;
    }
}

TEST(CommSetFile, ChecksumPadsAPartialLastWordWithZeros)
{
    const Bytes five = {0x01, 0x02, 0x03, 0x04, 0x05};
    // Little-endian 32-bit words are combined with exclusive or; the 5th byte forms a word
    // 0x00000005 with its missing bytes taken as zero.
    EXPECT_EQ(commSetChecksum(five), 0x04030201u ^ 0x00000005u);
    const Bytes seven = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    EXPECT_EQ(commSetChecksum(seven), 0x04030201u ^ 0x00070605u);

    // A whole file of 4n+1 bytes loads, and a change in its last byte is caught.
    CommSet set;
    const std::size_t base = buildCommSetImage(set).size();
    // Pads send data so the image length is 1 more than a multiple of 4: with base % 4 == 3, 2
    // bytes make 4n + 5; with base % 4 == 1, none are added.
    set.sendData.assign((5 - base % 4) % 4, 0x77);
    Bytes image = buildCommSetImage(set);
    ASSERT_EQ(image.size() % 4, 1u);
    CommSet loaded;
    EXPECT_EQ(parseCommSetImage(image, loaded), CommSetLoaded);
    // Flipping the top bit of the lone last byte must change the zero-padded last word and so the
    // checksum.
    image.back() ^= 0x80;
    EXPECT_EQ(parseCommSetImage(image, loaded), CommSetBadChecksum);
}

TEST(CommSetFile, ItemRunningPastTheEndMakesTheFileUnreadable)
{
    const CommSet full = fullSet();
    const Bytes good = buildCommSetImage(full);
    const auto offsets = itemOffsets(good);
    // The first, a middle and the last item get a length near or at the 32-bit maximum; the image
    // is resealed so the header passes and only the item walk can fail.
    for (std::size_t item : {std::size_t {0}, std::size_t {8}, std::size_t {16}}) {
        for (std::uint32_t length : {std::uint32_t {0x7FFFFFFF}, std::uint32_t {0xFFFFFFFF}}) {
            Bytes image = good;
            platform::storeU32(image.data() + offsets[item], length);
            sealImage(image);
            CommSet set;
            EXPECT_EQ(parseCommSetImage(image, set), CommSetUnreadable) << item;
            // The set keeps its default name afterwards, so a refused load leaves nothing
            // half-read in it.
            EXPECT_EQ(set.setName, CommSet().setName) << "nothing half-read stays";
        }
    }
    // A file that holds the header but not the blocks is unreadable too.
    Bytes shortImage(good.begin(), good.begin() + 600);
    sealImage(shortImage);
    CommSet set;
    EXPECT_EQ(parseCommSetImage(shortImage, set), CommSetUnreadable);
}

TEST(CommSetFile, SocketOptionItemIsCutOrPaddedTo1024Bytes)
{
    const CommSet full = fullSet();
    // A version 102 image, so the two socket option items are the last two items.
    Bytes image = imageOfVersion(full, 102);
    const auto offsets = itemOffsets(image);
    // Shrink Port1's option item to 20 bytes.
    Bytes shrunk(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(offsets[13]));
    platform::ByteWriter w;
    w.u32(20);
    w.bytes(ByteSpan(full.ports[0].socketOptions.raw().data(), 20));
    shrunk.insert(shrunk.end(), w.data().begin(), w.data().end());
    shrunk.insert(shrunk.end(), image.begin() + static_cast<std::ptrdiff_t>(offsets[14]), image.end());
    sealImage(shrunk);
    CommSet loaded;
    ASSERT_EQ(parseCommSetImage(shrunk, loaded), CommSetLoaded);
    // IP_TTL lies within the kept 20 bytes and keeps 64; the multicast loop entry lies beyond them
    // and reads as disabled, so the short item is padded with zeros, and port 2's item still lines
    // up after it.
    EXPECT_EQ(loaded.ports[0].socketOptions.entry(SocketOptionBlock::IpTtl).value, 64);
    EXPECT_EQ(loaded.ports[0].socketOptions.entry(SocketOptionBlock::MulticastLoop).enabled, 0);
    EXPECT_EQ(loaded.ports[1].socketOptions, full.ports[1].socketOptions);
}

TEST(CommSetFile, MissingFileIsUnreadable)
{
    test::TempDir dir;
    CommSet set;
    EXPECT_EQ(loadCommSet(set, dir.file("none.wkx")), CommSetUnreadable);
    // A path that names a directory is refused the same way as one that does not exist.
    EXPECT_EQ(loadCommSet(set, dir.path()), CommSetUnreadable) << "a directory is not a set";
}

TEST(CommSetFile, SaveReplacesTheOldFileAndLeavesNoTemporaryFile)
{
    test::TempDir dir;
    const std::string path = dir.file("set.wkx");
    CommSet set;
    ASSERT_TRUE(saveCommSet(set, path));
    set.setName = "Second";
    ASSERT_TRUE(saveCommSet(set, path));
    CommSet loaded;
    ASSERT_EQ(loadCommSet(loaded, path), CommSetLoaded);
    EXPECT_EQ(loaded.setName, "Second");
    // The directory holds exactly one entry after two saves, so no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    // A save into a directory that does not exist fails.
    EXPECT_FALSE(saveCommSet(set, dir.file("missing/set.wkx")));
}

// Guards the user's set: a write that fails half-way must not leave a damaged or missing file.
TEST(CommSetFile, FailedSaveKeepsThePreviousFile)
{
    test::TempDir dir;
    const std::string path = dir.file("keep.wkx");
    CommSet original;
    original.setName = "Original";
    ASSERT_TRUE(saveCommSet(original, path));

    // The failing write runs in a child so the file-size limit does not apply to the test process
    // itself.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file-size limit makes the write fail part-way, as a full disk would.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        CommSet big;
        big.sendData.assign(64 * 1024, 0xEE);
        // _exit ends the child without running the test framework's exit handling; status 0 means
        // the save reported failure.
        _exit(saveCommSet(big, path) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save should have reported failure";

    CommSet loaded;
    // The earlier file must still load with its old name, and no partial or temporary file may sit
    // beside it.
    ASSERT_EQ(loadCommSet(loaded, path), CommSetLoaded);
    EXPECT_EQ(loaded.setName, "Original");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// Guards the loader against files that size its memory: a 1 GiB sparse file behind a plausible
// header is refused on its size without being read. The address space is limited to well below
// the file's size, so reading it whole would fail to allocate.
TEST(CommSetFile, AHugeFileWithAPlausibleHeaderIsRefusedWithoutReadingIt)
{
    if (!test::AddressSpaceLimit::available())
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit this test sets";
    test::TempDir dir;
    const std::string path = dir.file("huge.wkx");
    // The header is valid but its size word holds the small image's size, while the file itself is
    // 1 GiB, a hole after the image.
    Bytes image = buildCommSetImage(CommSet {});
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    }
    std::filesystem::resize_file(path, std::uintmax_t {1} << 30);

    CommSet set;
    test::AddressSpaceLimit limit(std::size_t {512} << 20);
    ASSERT_TRUE(limit.isSet());
    // Under a 512 MiB address space, reading the 1 GiB file whole could not succeed, so BadSize
    // here shows the loader judged the file by its size alone.
    EXPECT_EQ(loadCommSet(set, path), CommSetBadSize);
}

// A header claiming more than any set can hold is refused before the body is read or memory is
// taken for it, with the signature and version still checked first. The file really is as large
// as its header says (sparse), and the address space is limited to well below that size.
TEST(CommSetFile, AHeaderClaimingMoreThanTheLargestSetIsRefusedFromTheHeaderAlone)
{
    if (!test::AddressSpaceLimit::available())
        GTEST_SKIP() << "the sanitizers reserve more address space than the limit this test sets";
    struct Case {
        std::uint32_t claimed;
        std::uint32_t version;
        CommSetLoadResult expected;
    };
    // A 1 GiB claim with the current version is unreadable; the same claim with version 99 gives
    // BadVersion, so the version is checked before the claimed size; one byte over
    // kCommSetMaxFileSize is already refused.
    const Case cases[] = {
        {std::uint32_t {1} << 30, static_cast<std::uint32_t>(kCommSetVersion), CommSetUnreadable},
        {std::uint32_t {1} << 30, 99, CommSetBadVersion},
        {kCommSetMaxFileSize + 1, static_cast<std::uint32_t>(kCommSetVersion), CommSetUnreadable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.claimed);
        test::TempDir dir;
        const std::string path = dir.file("claims.wkx");
        Bytes image = buildCommSetImage(CommSet {});
        platform::storeU32(image.data() + 16, c.version);
        platform::storeU32(image.data() + 24, c.claimed); // the checksum no longer matches either
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        }
        // The file is extended, sparsely, to exactly the claimed size, so the claim agrees with
        // the file on disk.
        std::filesystem::resize_file(path, c.claimed);

        CommSet set;
        set.setName = "kept?";
        test::AddressSpaceLimit limit(std::size_t {32} << 20);
        ASSERT_TRUE(limit.isSet());
        EXPECT_EQ(loadCommSet(set, path), c.expected);
        // The name filled in before loading is gone: a refused load resets the set to its
        // defaults.
        EXPECT_EQ(set.setName, CommSet {}.setName);
    }
}

TEST(CommSetFile, ASetLargerThanTheLargestFileIsNotSaved)
{
    test::TempDir dir;
    const std::string path = dir.file("big.wkx");
    CommSet set;
    // Send data alone of kCommSetMaxFileSize bytes makes the image larger than the bound, so the
    // save fails and no file is created.
    set.sendData = Bytes(kCommSetMaxFileSize, 0x55);
    EXPECT_FALSE(saveCommSet(set, path));
    EXPECT_FALSE(std::filesystem::exists(path));

    // Just inside the bound it is written and read back.
    set.sendData.resize(kCommSetMaxFileSize - buildCommSetImage(CommSet {}).size());
    ASSERT_TRUE(saveCommSet(set, path));
    EXPECT_EQ(std::filesystem::file_size(path), kCommSetMaxFileSize);
    CommSet loaded;
    ASSERT_EQ(loadCommSet(loaded, path), CommSetLoaded);
    EXPECT_EQ(loaded.sendData.size(), set.sendData.size());
}
