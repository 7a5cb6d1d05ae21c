/*
 * Tests the marker file: the "KRAM" magic followed by the list's records. It checks the file
 * image, a write and read round trip, files readMarkerFile refuses, and paths that cannot be read
 * or written. After a refused read the list is empty, whatever it held before.
 */
#include "bintools/MarkerFile.h"

#include "platform/FileIo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace wirelisk;
using namespace wirelisk::bintools;

namespace {

// Two markers: one with default colours and a plain comment, one with set colours and a CP932
// comment.
MarkerList sampleList()
{
    MarkerList list;
    Marker a;
    a.start = 16;
    a.length = 8;
    a.comment = "header";
    list.add(a);
    Marker b;
    b.start = 40;
    b.length = 2;
    b.textColor = 0x00FF0000;
    b.backColor = 0x0000FF00;
    b.comment = "\x83\x60\x83\x46\x83\x62\x83\x4E"; // チェック
    list.add(b);
    return list;
}

} // namespace

TEST(MarkerFile, ImageIsMagicThenRecords)
{
    const MarkerList list = sampleList();
    const Bytes image = markerFileImage(list);
    ASSERT_GE(image.size(), 4u);
    EXPECT_EQ(toText(ByteSpan(image).first(4)), "KRAM");
    EXPECT_EQ(Bytes(image.begin() + 4, image.end()), list.serialize());
    // An empty list writes the magic alone.
    EXPECT_EQ(markerFileImage(MarkerList()), toBytes("KRAM"));
}

TEST(MarkerFile, WriteThenReadRoundTrips)
{
    test::TempDir dir;
    const std::string path = dir.file("default.mrk");
    const MarkerList list = sampleList();
    ASSERT_TRUE(writeMarkerFile(path, list));
    MarkerList back;
    ASSERT_TRUE(readMarkerFile(path, back));
    EXPECT_EQ(back.markers(), list.markers());

    // Saving again replaces the file.
    ASSERT_TRUE(writeMarkerFile(path, MarkerList()));
    ASSERT_TRUE(readMarkerFile(path, back));
    EXPECT_TRUE(back.empty());
}

TEST(MarkerFile, RefusedFilesLeaveTheListEmpty)
{
    test::TempDir dir;
    Bytes badRecord = markerFileImage(sampleList());
    // The appended byte starts a length field that the end of the file cuts off.
    badRecord.push_back(5); // a record cut off after one byte of its length field
    struct Case {
        const char* why;
        Bytes image;
    };
    const Case cases[] = {
        {"wrong magic", toBytes("MARK")},
        {"magic in the wrong case", toBytes("kram")},
        {"empty file", {}},
        {"short magic", toBytes("KRA")},
        {"bad record", badRecord},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("bad.mrk");
        ASSERT_TRUE(platform::writeFileAtomically(path, c.image));
        MarkerList list = sampleList();
        EXPECT_FALSE(readMarkerFile(path, list)) << c.why;
        EXPECT_TRUE(list.empty()) << c.why;
    }
}

TEST(MarkerFile, MissingFileAndUnwritablePathFail)
{
    test::TempDir dir;
    MarkerList list = sampleList();
    EXPECT_FALSE(readMarkerFile(dir.file("missing.mrk"), list));
    EXPECT_TRUE(list.empty());
    // Folders on the path are not created, so a missing folder fails the write.
    EXPECT_FALSE(writeMarkerFile(dir.file("no/such/folder.mrk"), sampleList()));
}
