#include "platform/FileIo.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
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

