/*
 * Tests FolderReader against real folders built inside a fresh TempDir per test, so no test sees
 * another's entries. read splits a folder's entries into folders and files, sorts each list with
 * case ignored, decides the list for a link by what it leads to, and reports a missing or
 * unreadable folder as not readable with both lists empty. hasEntries answers whether a folder
 * shows anything, skipping hidden files but not hidden folders. kindOf tells a folder, a file and
 * a missing path apart.
 */
#include "explorer/FolderReader.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using namespace wirelisk::explorer;
using wirelisk::test::TempDir;
namespace fs = std::filesystem;

namespace {

// Creates or truncates the file and writes one byte; the unnamed stream closes at the end of the
// statement, so the file is complete before the folder is read.
void touch(const std::string& path)
{
    std::ofstream(path) << "x";
}

using Names = std::vector<std::string>;

} // namespace

TEST(FolderReader, SplitsFoldersFromFilesEachSortedWithCaseIgnored)
{
    TempDir dir;
    for (const char* name : {"beta", "Alpha", "gamma"})
        fs::create_directory(dir.file(name));
    // ".hidden" is a plain file here: read lists names with a leading dot, while hasEntries skips
    // them.
    for (const char* name : {"zed.bin", "Data.bin", "apple.txt", ".hidden"})
        touch(dir.file(name));

    const FolderListing listing = FolderReader::read(dir.path());
    EXPECT_TRUE(listing.readable);
    EXPECT_EQ(listing.folders, (Names {"Alpha", "beta", "gamma"}));
    // The dot sorts before any letter, and "apple" precedes "Data" only because case is ignored.
    EXPECT_EQ(listing.files, (Names {".hidden", "apple.txt", "Data.bin", "zed.bin"}));
}

TEST(FolderReader, LinksCountAsWhatTheyLeadTo)
{
    TempDir dir;
    fs::create_directory(dir.file("real"));
    fs::create_directory_symlink(dir.file("real"), dir.file("linked"));
    // The link's target never exists, so the link cannot resolve to a folder and lands among the
    // files.
    fs::create_symlink(dir.file("nowhere"), dir.file("dangling"));

    const FolderListing listing = FolderReader::read(dir.path());
    EXPECT_EQ(listing.folders, (Names {"linked", "real"}));
    EXPECT_EQ(listing.files, (Names {"dangling"}));
}

TEST(FolderReader, AMissingFolderReadsAsEmpty)
{
    TempDir dir;
    const FolderListing listing = FolderReader::read(dir.file("missing"));
    EXPECT_FALSE(listing.readable);
    EXPECT_TRUE(listing.folders.empty());
    EXPECT_TRUE(listing.files.empty());
    EXPECT_FALSE(FolderReader::hasEntries(dir.file("missing")));
}

TEST(FolderReader, AnUnreadableFolderReadsAsEmpty)
{
    // Root ignores the permission bits, so the folder would stay readable and the expectations
    // below would not hold.
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root: permissions do not stop reading";
    TempDir dir;
    fs::create_directory(dir.file("locked"));
    touch(dir.file("locked/inside"));
    fs::permissions(dir.file("locked"), fs::perms::none);
    EXPECT_FALSE(FolderReader::read(dir.file("locked")).readable);
    EXPECT_FALSE(FolderReader::hasEntries(dir.file("locked")));
    // Gives the owner its rights back so the TempDir can delete the locked folder and the file
    // inside it.
    fs::permissions(dir.file("locked"), fs::perms::owner_all);
}

TEST(FolderReader, HasEntriesIgnoresOnlyHiddenFiles)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        bool expect;
    };
    // Only hidden files are skipped: a folder whose name starts with a dot still counts as an
    // entry.
    const Case cases[] = {
        {"empty", {}, {}, false},
        {"only hidden files", {".a", ".b"}, {}, false},
        {"a visible file", {".a", "b"}, {}, true},
        {"a hidden folder", {}, {".config"}, true},
        {"a visible folder", {}, {"sub"}, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const std::string& name : c.files)
            touch(dir.file(name));
        for (const std::string& name : c.folders)
            fs::create_directory(dir.file(name));
        EXPECT_EQ(FolderReader::hasEntries(dir.path()), c.expect) << c.what;
    }
}

TEST(FolderReader, KindOfAPath)
{
    TempDir dir;
    touch(dir.file("f"));
    EXPECT_EQ(FolderReader::kindOf(dir.path()), PathKind::Folder);
    EXPECT_EQ(FolderReader::kindOf(dir.file("f")), PathKind::File);
    EXPECT_EQ(FolderReader::kindOf(dir.file("missing")), PathKind::Missing);
    // An empty path is reported as Missing, not as a folder.
    EXPECT_EQ(FolderReader::kindOf(""), PathKind::Missing);
}
