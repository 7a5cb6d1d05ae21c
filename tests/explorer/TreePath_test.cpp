/*
 * Tests TreePath, whose helpers mostly work on path strings alone. child and normalised only
 * rewrite strings, and locate picks from a list of top folders the deepest one that holds a given
 * folder and returns the names to walk below it. topLevels and folderToOpen also check the file
 * system, so their tests use a TempDir that exists and a name inside it that does not.
 */
#include "explorer/TreePath.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace wirelisk::explorer;
using wirelisk::test::TempDir;
using Names = std::vector<std::string>;

TEST(TreePath, ChildPathsJoinWithOneSlash)
{
    // The root already ends with a slash, so child adds none; "/home/ann/" likewise gets no second
    // slash.
    EXPECT_EQ(TreePath::child("/", "usr"), "/usr");
    EXPECT_EQ(TreePath::child("/usr", "lib"), "/usr/lib");
    EXPECT_EQ(TreePath::child("/home/ann/", "data.bin"), "/home/ann/data.bin");
}

TEST(TreePath, Normalised)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Repeated slashes and "." go, ".." drops one name but cannot climb above the root, a trailing
    // slash is dropped except on the root, and a relative or empty path gives the empty string.
    const Case cases[] = {
        {"/", "/"},
        {"//", "/"},
        {"/usr/", "/usr"},
        {"/usr//lib/./x/../", "/usr/lib"},
        {"/..", "/"},
        {"relative/path", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TreePath::normalised(c.in), c.out) << c.in;
}

TEST(TreePath, LocateWalksFromTheDeepestTopThatContainsTheFolder)
{
    const Names tops {"/", "/home/ann"};
    struct Case {
        const char* folder;
        bool found;
        std::size_t top;
        Names components;
    };
    // "/home/ann/work/x/" lies under both tops, so the deeper index 1 wins and leaves {"work",
    // "x"}; "/home/anna/work" shares only a string prefix with "/home/ann", so its walk starts at
    // the root.
    const Case cases[] = {
        {"/", true, 0, {}},
        {"/usr/lib", true, 0, {"usr", "lib"}},
        {"/home/ann", true, 1, {}},
        {"/home/ann/work/x/", true, 1, {"work", "x"}},
        {"/home/anna/work", true, 0, {"home", "anna", "work"}}, // a prefix of a name is no match
        {"/home", true, 0, {"home"}},
        {"relative", false, 0, {}},
    };
    for (const Case& c : cases) {
        const auto walk = TreePath::locate(tops, c.folder);
        ASSERT_EQ(walk.has_value(), c.found) << c.folder;
        if (!walk)
            continue;
        EXPECT_EQ(walk->top, c.top) << c.folder;
        EXPECT_EQ(walk->components, c.components) << c.folder;
    }
    // When no top holds the folder, locate returns no walk at all.
    EXPECT_FALSE(TreePath::locate({"/home/ann"}, "/usr").has_value());
}

TEST(TreePath, TopLevelsAreTheRootAndAnExistingHome)
{
    TempDir dir;
    // The home folder is listed without its trailing slash; an empty, relative, missing or root
    // home adds nothing beside "/".
    EXPECT_EQ(TreePath::topLevels(dir.path() + "/"), (Names {"/", dir.path()}));
    EXPECT_EQ(TreePath::topLevels(""), (Names {"/"}));
    EXPECT_EQ(TreePath::topLevels("/"), (Names {"/"}));
    EXPECT_EQ(TreePath::topLevels("relative"), (Names {"/"}));
    EXPECT_EQ(TreePath::topLevels(dir.file("missing")), (Names {"/"}));
}

TEST(TreePath, FolderToOpenIsTheFolderOrTheOneHoldingTheFile)
{
    TempDir dir;
    std::ofstream(dir.file("data.bin")) << "x";
    EXPECT_EQ(TreePath::folderToOpen(dir.path()), dir.path());
    EXPECT_EQ(TreePath::folderToOpen(dir.file("data.bin")), dir.path());
    // A path that does not exist gives the empty string rather than its parent folder.
    EXPECT_EQ(TreePath::folderToOpen(dir.file("gone.bin")), "");
    EXPECT_EQ(TreePath::folderToOpen(""), "");
}
