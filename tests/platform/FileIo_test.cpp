#include "platform/FileIo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace wirelisk;
using namespace wirelisk::platform;

TEST(FileIo, AtomicWriteReplacesContentAndKeepsPermissions)
{
    test::TempDir dir;
    const std::string path = dir.file("a.bin");
    ASSERT_TRUE(writeFileAtomically(path, toBytes("first version")));
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(writeFileAtomically(path, toBytes("second")));
    Bytes read;
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(toText(read), "second");
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(FileIo, ReadRefusesDirectoriesMissingFilesAndOversizedFiles)
{
    test::TempDir dir;
    Bytes read;
    EXPECT_FALSE(readWholeFile(dir.path(), read));
    EXPECT_FALSE(readWholeFile(dir.file("missing"), read));
    ASSERT_TRUE(writeFileAtomically(dir.file("ten"), Bytes(10, 1)));
    EXPECT_FALSE(readWholeFile(dir.file("ten"), read, 9));
    EXPECT_TRUE(read.empty());
    EXPECT_TRUE(readWholeFile(dir.file("ten"), read, 10));
}

// Guards the readers against special files: a FIFO without a writer blocked the open forever, and
// a device would be read without end. Both fail at once instead.
TEST(FileIo, ReadersRefuseAFifoAndADeviceWithoutWaiting)
{
    test::TempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        Bytes read;
        EXPECT_FALSE(readWholeFile(path, read)) << path;
        EXPECT_FALSE(readFilePrefix(path, 16, read)) << path;
        EXPECT_TRUE(read.empty()) << path;
    }
}

// Guards a save through a link: the link stays a link and its target gets the new content (the
// save used to put a regular file in the link's place and leave the target as it was).
TEST(FileIo, AtomicWriteThroughASymbolicLinkReplacesTheLinksTarget)
{
    test::TempDir dir;
    const std::string target = dir.file("real.wkx");
    const std::string link = dir.file("link.wkx");
    ASSERT_TRUE(writeFileAtomically(target, toBytes("old")));
    std::filesystem::create_symlink("real.wkx", link);
    ASSERT_TRUE(writeFileAtomically(link, toBytes("new")));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    Bytes read;
    ASSERT_TRUE(readWholeFile(target, read));
    EXPECT_EQ(toText(read), "new");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// Guards the folder against what killed saves leave: the next save of the same target removes its
// stale temporary file, and leaves another target's and a fresh one alone.
TEST(FileIo, AtomicWriteRemovesAStaleTemporaryOfTheSameTarget)
{
    test::TempDir dir;
    const auto makeTemporary = [&](const std::string& name, std::chrono::minutes age) {
        ASSERT_TRUE(writeFileAtomically(dir.file(name), Bytes(100, 7)));
        std::filesystem::last_write_time(dir.file(name), std::filesystem::file_time_type::clock::now() - age);
    };
    makeTemporary(".a.wkx.wirelisk-AbC123", std::chrono::minutes(5));
    makeTemporary(".a.wkx.wirelisk-Fresh1", std::chrono::minutes(0));
    makeTemporary(".b.wkx.wirelisk-XyZ789", std::chrono::minutes(5));
    ASSERT_TRUE(writeFileAtomically(dir.file("a.wkx"), toBytes("set")));
    EXPECT_FALSE(std::filesystem::exists(dir.file(".a.wkx.wirelisk-AbC123")));
    EXPECT_TRUE(std::filesystem::exists(dir.file(".a.wkx.wirelisk-Fresh1")));
    EXPECT_TRUE(std::filesystem::exists(dir.file(".b.wkx.wirelisk-XyZ789")));
}

TEST(FileIo, AppendAddsAtTheEndOfAnExistingFileOnly)
{
    test::TempDir dir;
    const std::string path = dir.file("log");
    EXPECT_FALSE(appendToFile(path, toBytes("x"))) << "append never creates";
    ASSERT_TRUE(writeFileAtomically(path, toBytes("ab")));
    ASSERT_TRUE(appendToFile(path, toBytes("cd")));
    Bytes read;
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(toText(read), "abcd");
}

// Guards the auto-save files against a full disk: an append that only partly fits leaves the file
// as it was, so appends after space returns are not read behind a torn piece.
TEST(FileIo, AnAppendThatDoesNotFitLeavesTheFileAsItWas)
{
    test::TempDir dir;
    const std::string disk = dir.file("disk");
    std::filesystem::create_directory(disk);
    if (::mount("none", disk.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << std::strerror(errno) << "); needs root";
    // Unmounted however the test ends, before the folder goes.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount {disk};
    const std::string path = disk + "/auto.wkl";
    ASSERT_TRUE(writeFileAtomically(path, Bytes(1000, 1)));
    EXPECT_FALSE(appendToFile(path, Bytes(200 * 1024, 2)));
    EXPECT_EQ(std::filesystem::file_size(path), 1000u);
    EXPECT_TRUE(appendToFile(path, Bytes(10, 3)));
    Bytes read;
    ASSERT_TRUE(readWholeFile(path, read));
    Bytes expected(1000, 1);
    expected.insert(expected.end(), 10, 3);
    EXPECT_EQ(read, expected);
}
