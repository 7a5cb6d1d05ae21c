#include "platform/InstallLayout.h"
#include "platform/ProgramFolders.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace wirelisk::platform {
namespace {

namespace fs = std::filesystem;

// An executable in <prefix>/bin takes its libraries from <prefix>/<libdir>/wirelisk when that
// folder is there; anywhere else (a build tree) they stay beside it.
TEST(ProgramFolders, InstalledLayoutOnlyWithTheBinFolderAndTheLibraryFolder)
{
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    const fs::path root(dir.path());
    fs::create_directories(root / "usr" / kInstallBinDir);
    fs::create_directories(root / "usr" / kInstallLibraryDir);
    fs::create_directories(root / "opt" / kInstallBinDir);
    fs::create_directories(root / "build");
    fs::create_directories(root / kInstallLibraryDir);

    const std::string installed = (root / "usr" / kInstallLibraryDir).string();
    struct Case {
        std::string executableFolder;
        ProgramLibraryFolders expected;
    };
    const Case cases[] = {
        {(root / "usr" / kInstallBinDir).string(), {installed + "/extensions", installed + "/lua"}},
        {(root / "usr" / kInstallBinDir).string() + "/", {installed + "/extensions", installed + "/lua"}},
        // No library folder under /opt: a bin folder alone is no installation.
        {(root / "opt" / kInstallBinDir).string(), {(root / "opt" / kInstallBinDir).string(), (root / "opt" / kInstallBinDir / "lua").string()}},
        // A build tree beside a library folder is still a build tree.
        {(root / "build").string(), {(root / "build").string(), (root / "build" / "lua").string()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.executableFolder);
        EXPECT_EQ(programLibraryFoldersFor(c.executableFolder), c.expected);
    }
    // The capture helper lives where the libraries do.
    EXPECT_EQ(captureHelperPathFor((root / "usr" / kInstallBinDir).string()), installed + "/wirelisk-capture-helper");
    EXPECT_EQ(captureHelperPathFor((root / "opt" / kInstallBinDir).string()),
        (root / "opt" / kInstallBinDir / "wirelisk-capture-helper").string());
    EXPECT_EQ(captureHelperPathFor((root / "build").string()), (root / "build" / "wirelisk-capture-helper").string());
}

TEST(ProgramFolders, TheTestProgramIsInABuildTree)
{
    const auto folder = executableFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, fs::read_symlink("/proc/self/exe").parent_path().string());
    const auto folders = programLibraryFolders();
    ASSERT_TRUE(folders.has_value());
    EXPECT_EQ(folders->extensions, *folder);
    EXPECT_EQ(folders->luaModules, *folder + "/lua");
}

} // namespace
} // namespace wirelisk::platform
