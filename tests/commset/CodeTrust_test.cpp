// What the user trusts: which ports of a set count as carrying code, and that trust lives only in
// the preferences, matched through links, with damaged values ignored.
#include "commset/CodeTrust.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace wirelisk;
using namespace wirelisk::commset;
using platform::PreferenceStore;

// Only port 1 is configured in each case; the expected line counts a trailing unended line as one,
// so "a\nb\nc\n" gives 3 and "x = 1" gives 1, and an enabled extension with a library is named
// instead of the script.
TEST(CodeTrust, CarriedCodeNamesEachPortThatWouldRunCode)
{
    const struct {
        const char* name;
        bool use, script, extension;
        std::string text;
        const char* library;
        const char* line; // "" for no code
    } cases[] = {
        {"script", true, true, false, "a\nb\nc\n", "", "Port1: Lua script (3 lines)"},
        {"one line without its end", true, true, false, "x = 1", "", "Port1: Lua script (1 line)"},
        {"empty script: the program's default", true, true, false, "", "", ""},
        {"script text that starts with NUL", true, true, false, std::string("\0abc", 4), "", ""},
        {"script off", true, false, false, "x = 1", "", ""},
        {"port not used", false, true, true, "x = 1", "a.so", ""},
        {"extension over script", true, true, true, "x = 1", "lib/a.so", "Port1: extension library 'lib/a.so'"},
        {"extension without a library", true, false, true, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommSet set;
        PortSettings& port = set.ports[0];
        port.usePort = c.use;
        port.scriptOn = c.script;
        port.extensionOn = c.extension;
        port.scriptText = toBytes(c.text);
        port.extensionDllPath = c.library;
        // Port 2 is switched off so any line returned can only come from port 1.
        set.ports[1].usePort = 0;
        const std::vector<std::string> lines = carriedCode(set);
        // An empty expected line means carriedCode must return nothing for that case.
        if (std::string(c.line).empty())
            EXPECT_TRUE(lines.empty()) << lines.front();
        else
            EXPECT_EQ(lines, (std::vector<std::string> {c.line}));
    }
}

TEST(CodeTrust, KeptInThePreferencesAndMatchedThroughLinks)
{
    test::TempDir dir;
    const std::string real = dir.file("sets");
    std::filesystem::create_directories(real);
    // The folder is reachable under two names, its real path and a symlink, so the test can show
    // trust given through one matches the other.
    std::filesystem::create_symlink(real, dir.file("link"));

    CodeTrust trust;
    // Trust is given through the link with a trailing slash; after loading, the stored key is
    // trustKey of the real path, not the link.
    trust.trustFolder(dir.file("link") + "/");
    trust.setFullLibrary(dir.file("link/a.wkx"), true);
    trust.scriptFileFolder = "/data/files";
    trust.memoryMiB = 64;
    PreferenceStore store;
    trust.store(store);

    CodeTrust loaded;
    loaded.load(store);
    EXPECT_EQ(loaded.trustedFolders(), (std::vector<std::string> {trustKey(real)}));
    EXPECT_TRUE(loaded.folderTrusted(real));
    // A set file opened through the link resolves to the trusted real folder.
    EXPECT_TRUE(loaded.folderTrusted(setFolderOf(dir.file("link/other.wkx"))));
    // The parent of the trusted folder stays untrusted.
    EXPECT_FALSE(loaded.folderTrusted(dir.path()));
    EXPECT_TRUE(loaded.fullLibrary(real + "/a.wkx"));
    EXPECT_FALSE(loaded.fullLibrary(real + "/b.wkx"));
    EXPECT_EQ(loaded.scriptFileFolder, "/data/files");
    EXPECT_EQ(loaded.memoryMiB, 64u);

    // Forgetting and clearing, then storing into the same preference store, must overwrite the
    // earlier entries so a fresh load sees neither.
    loaded.forgetFolder(real);
    loaded.setFullLibrary(real + "/a.wkx", false);
    loaded.store(store);
    CodeTrust forgotten;
    forgotten.load(store);
    EXPECT_FALSE(forgotten.folderTrusted(real));
    EXPECT_FALSE(forgotten.fullLibrary(real + "/a.wkx"));
}

TEST(CodeTrust, DamagedValuesKeepTheirDefaults)
{
    PreferenceStore store;
    // A relative folder, a non-string value, a key without a number and a gap before FOLDER7 are
    // mixed in; only the absolute, numbered string survives, and MEMORY 1 and a relative FILEDIR
    // fall back to their defaults.
    ASSERT_EQ(store.parse("[Scripts]\nFOLDER1=\"relative/folder\"\nFOLDER2=dword:5\nFOLDERX=\"/x\"\n"
                          "FOLDER7=\"/kept/after/a/gap\"\nMEMORY=dword:1\nFILEDIR=\"rel\"\n"),
        platform::LoadStatus::Ok);
    CodeTrust trust;
    trust.load(store);
    // A line deleted by hand leaves the others.
    EXPECT_EQ(trust.trustedFolders(), (std::vector<std::string> {"/kept/after/a/gap"}));
    EXPECT_EQ(trust.memoryMiB, CodeTrust::kDefaultMemoryMiB);
    EXPECT_EQ(trust.scriptFileFolder, "");
    // An empty folder is never trusted, whatever the list holds.
    EXPECT_FALSE(trust.folderTrusted(""));
}
