/*
 * Drives DesktopAssociation against throwaway data and config roots. It checks what associate
 * writes: a MIME package, a desktop entry, icons by size and defaults in mimeapps.list. It checks
 * which failures it reports, how the defaults edit leaves other lines alone, and how
 * removeAssociation undoes the changes. isAssociated is checked as the reader of that state. It is
 * true only when the default section names the entry and the entry has a command.
 */
#include "platform/DesktopAssociation.h"

#include "platform/FileIo.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace wirelisk;
using namespace wirelisk::platform;

namespace {

// Returns "<missing>" for an absent file, so an equality check against expected text fails with a
// readable value.
std::string read(const std::string& path)
{
    Bytes bytes;
    return readWholeFile(path, bytes) ? toText(bytes) : std::string("<missing>");
}

// Creates parent folders first, because the atomic writer is only given the file path.
void write(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(writeFileAtomically(path, asBytes(text)));
}

// Each icon holds text naming its kind and size, so every written PNG can be traced to the exact
// source image.
AssociationIcons someIcons()
{
    AssociationIcons icons;
    for (int size : {16, 48}) {
        icons.program.push_back({size, toBytes("program-" + std::to_string(size))});
        icons.document.push_back({size, toBytes("set-" + std::to_string(size))});
        icons.log.push_back({size, toBytes("log-" + std::to_string(size))});
    }
    return icons;
}

// Gives each test its own data and config roots under a temporary folder, plus an executable path
// inside it.
struct Roots {
    test::TempDir dir;
    std::string exe = dir.file("bin/wirelisk");
    DesktopAssociation association {dir.file("data"), dir.file("config")};

    Roots()
    {
        // Turning cache refresh off keeps external cache tools from running in most tests; only
        // the cache tool test turns it back on.
        association.setRefreshCaches(false);
        // associate reports kNoProgram unless this path exists as a file.
        write(exe, "#!/bin/sh\n");
    }
};

} // namespace

TEST(DesktopAssociation, AssociateWritesTypesEntryIconsAndDefaults)
{
    Roots r;
    EXPECT_FALSE(r.association.isAssociated());
    ASSERT_EQ(r.association.associate(r.exe, someIcons()), DesktopAssociation::kAssociated);
    EXPECT_TRUE(r.association.isAssociated());

    // Each of the three types needs its mime-type element and glob pattern; the text-set type is
    // checked by glob only.
    const std::string types = read(r.dir.file("data/mime/packages/wirelisk.xml"));
    for (const char* expected : {"<mime-type type=\"application/x-wirelisk-document\">", "<comment>Wirelisk Document</comment>",
                                 "<glob pattern=\"*.wkx\"/>", "<mime-type type=\"application/x-wirelisk-log\">",
                                 "<comment>Wirelisk Log</comment>", "<glob pattern=\"*.wkl\"/>",
                                 "<mime-type type=\"application/x-wirelisk-text-set\">", "<glob pattern=\"*.wkt\"/>"})
        EXPECT_NE(types.find(expected), std::string::npos) << expected;

    const std::string entry = read(r.dir.file("data/applications/wirelisk.desktop"));
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
    // The Exec line is the program path followed by %f.
    for (const std::string& expected : std::vector<std::string> {"\nType=Application\n", "\nExec=" + r.exe + " %f\n", "\nIcon=wirelisk\n",
                                       std::string("\nMimeType=application/x-wirelisk-document;application/x-wirelisk-log;application/x-wirelisk-text-set;\n")})
        EXPECT_NE(entry.find(expected), std::string::npos) << expected;

    // Without a prior mimeapps.list, the file holds only the default section with the three types
    // in this order.
    const std::string defaults = "[Default Applications]\n"
                                 "application/x-wirelisk-document=wirelisk.desktop;\n"
                                 "application/x-wirelisk-log=wirelisk.desktop;\n"
                                 "application/x-wirelisk-text-set=wirelisk.desktop;\n";
    EXPECT_EQ(read(r.dir.file("config/mimeapps.list")), defaults);

    // The program icon goes under apps, and document and log icons go under mimetypes, each in its
    // size folder.
    EXPECT_EQ(read(r.dir.file("data/icons/hicolor/16x16/apps/wirelisk.png")), "program-16");
    EXPECT_EQ(read(r.dir.file("data/icons/hicolor/48x48/apps/wirelisk.png")), "program-48");
    EXPECT_EQ(read(r.dir.file("data/icons/hicolor/48x48/mimetypes/application-x-wirelisk-document.png")), "set-48");
    EXPECT_EQ(read(r.dir.file("data/icons/hicolor/16x16/mimetypes/application-x-wirelisk-log.png")), "log-16");

    // A second run changes nothing.
    ASSERT_EQ(r.association.associate(r.exe, someIcons()), DesktopAssociation::kAssociated);
    // Running associate again must not add a second copy of the entry to any default line.
    EXPECT_EQ(read(r.dir.file("config/mimeapps.list")), defaults);
}

TEST(DesktopAssociation, MissingProgramWritesNothing)
{
    Roots r;
    // A missing file, a directory and an empty path are all refused before anything is written, so
    // neither root is created.
    for (const std::string& exe : {r.dir.file("bin/nothere"), r.dir.file("bin"), std::string()})
        EXPECT_EQ(r.association.associate(exe, someIcons()), DesktopAssociation::kNoProgram) << exe;
    EXPECT_FALSE(std::filesystem::exists(r.dir.file("data")));
    EXPECT_FALSE(std::filesystem::exists(r.dir.file("config")));
}

TEST(DesktopAssociation, UnwritableRootFails)
{
    Roots r;
    // Creating a folder under a regular file fails, whatever the user's rights.
    write(r.dir.file("plainfile"), "x"); // a file where a folder should be: even root cannot write below it
    DesktopAssociation noData(r.dir.file("plainfile/data"), r.dir.file("config"));
    noData.setRefreshCaches(false);
    EXPECT_EQ(noData.associate(r.exe, someIcons()), DesktopAssociation::kWriteFailed);
    EXPECT_FALSE(noData.isAssociated());

    DesktopAssociation noConfig(r.dir.file("data"), r.dir.file("plainfile/config"));
    noConfig.setRefreshCaches(false);
    EXPECT_EQ(noConfig.associate(r.exe, someIcons()), DesktopAssociation::kWriteFailed);
    // The desktop entry is written before mimeapps.list, so a config failure leaves the entry
    // behind, yet isAssociated stays false.
    EXPECT_TRUE(std::filesystem::exists(noConfig.desktopEntryPath())); // written before the failure, kept
    EXPECT_FALSE(noConfig.isAssociated());
}

TEST(DesktopAssociation, DefaultsEditKeepsOtherLines)
{
    Roots r;
    const std::string before = "# my associations\n"
                               "[Added Associations]\n"
                               "text/plain=gedit.desktop;\n"
                               "\n"
                               "[Default Applications]\n"
                               "text/html=firefox.desktop;\n"
                               "application/x-wirelisk-log=hexviewer.desktop;\n"
                               "\n"
                               "[Removed Associations]\n"
                               "image/png=gimp.desktop;\n";
    write(r.association.mimeappsPath(), before);
    ASSERT_EQ(r.association.associate(r.exe, someIcons()), DesktopAssociation::kAssociated);
    // An existing default line gets our entry put in front of the entries it had. Missing types
    // are appended at the end of the section, before the blank line. Every other section and
    // comment line is unchanged.
    EXPECT_EQ(read(r.association.mimeappsPath()),
              "# my associations\n"
              "[Added Associations]\n"
              "text/plain=gedit.desktop;\n"
              "\n"
              "[Default Applications]\n"
              "text/html=firefox.desktop;\n"
              "application/x-wirelisk-log=wirelisk.desktop;hexviewer.desktop;\n"
              "application/x-wirelisk-document=wirelisk.desktop;\n"
              "application/x-wirelisk-text-set=wirelisk.desktop;\n"
              "\n"
              "[Removed Associations]\n"
              "image/png=gimp.desktop;\n");

    r.association.removeAssociation();
    EXPECT_FALSE(r.association.isAssociated());
    // Removal takes out only what associate added, and restores the file byte for byte.
    EXPECT_EQ(read(r.association.mimeappsPath()), before);
    for (const std::string& gone : {r.association.desktopEntryPath(), r.association.mimePackagePath(), r.association.programIconPath(16),
                                    r.association.mimeIconPath(DesktopAssociation::kDocumentType, 48),
                                    r.association.mimeIconPath(DesktopAssociation::kLogType, 16)})
        EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
}

TEST(DesktopAssociation, DefaultsSectionAddedAfterOtherSections)
{
    Roots r;
    // This file does not end in a newline.
    write(r.association.mimeappsPath(), "[Added Associations]\ntext/plain=gedit.desktop;");
    ASSERT_EQ(r.association.associate(r.exe, {}), DesktopAssociation::kAssociated);
    // The last line gets a newline, then a blank line and the new section follow it.
    EXPECT_EQ(read(r.association.mimeappsPath()),
              "[Added Associations]\n"
              "text/plain=gedit.desktop;\n"
              "\n"
              "[Default Applications]\n"
              "application/x-wirelisk-document=wirelisk.desktop;\n"
              "application/x-wirelisk-log=wirelisk.desktop;\n"
              "application/x-wirelisk-text-set=wirelisk.desktop;\n");
    r.association.removeAssociation();
    // The section header that associate added stays behind once its lines are removed.
    EXPECT_EQ(read(r.association.mimeappsPath()), "[Added Associations]\ntext/plain=gedit.desktop;\n\n[Default Applications]\n");
}

TEST(DesktopAssociation, RemovingWhatIsPartlyThereOrNotThereAtAll)
{
    Roots r;
    // With nothing to remove, no mimeapps.list is created.
    r.association.removeAssociation(); // nothing at all
    EXPECT_FALSE(std::filesystem::exists(r.association.mimeappsPath()));

    ASSERT_EQ(r.association.associate(r.exe, someIcons()), DesktopAssociation::kAssociated);
    std::filesystem::remove(r.association.desktopEntryPath());
    std::filesystem::remove_all(r.dir.file("data/icons/hicolor/16x16"));
    // The defaults still name the entry, but without the entry file the association does not
    // count.
    EXPECT_FALSE(r.association.isAssociated()); // listed, but the entry is gone
    // Removal still clears what is left, including icons in size folders that were not deleted.
    r.association.removeAssociation();
    EXPECT_FALSE(r.association.isAssociated());
    EXPECT_FALSE(std::filesystem::exists(r.association.mimePackagePath()));
    EXPECT_FALSE(std::filesystem::exists(r.association.programIconPath(48)));
    EXPECT_EQ(read(r.association.mimeappsPath()), "[Default Applications]\n");
}

TEST(DesktopAssociation, AnotherCopysAssociationCounts)
{
    Roots r;
    // The command points at another install of the program, and a listing anywhere in the default
    // line still counts.
    write(r.association.desktopEntryPath(), "[Desktop Entry]\nType=Application\nName=Wirelisk\nExec=/opt/other copy/wirelisk %f\n");
    write(r.association.mimeappsPath(), "[Default Applications]\napplication/x-wirelisk-document=other.desktop;wirelisk.desktop;\n");
    EXPECT_TRUE(r.association.isAssociated());

    // Not ours: another program's entry, or our entry without a command.
    write(r.association.mimeappsPath(), "[Default Applications]\napplication/x-wirelisk-document=other.desktop;\n");
    EXPECT_FALSE(r.association.isAssociated());
    // Only the Default Applications section counts, and the same line under Added Associations
    // does not.
    write(r.association.mimeappsPath(), "[Added Associations]\napplication/x-wirelisk-document=wirelisk.desktop;\n");
    EXPECT_FALSE(r.association.isAssociated());
    write(r.association.mimeappsPath(), "[Default Applications]\napplication/x-wirelisk-document=wirelisk.desktop;\n");
    // An entry whose Exec value is empty is treated as not ours.
    write(r.association.desktopEntryPath(), "[Desktop Entry]\nExec=\n");
    EXPECT_FALSE(r.association.isAssociated());
}

TEST(DesktopAssociation, ExecValueQuotesAndEscapes)
{
    struct Case {
        const char* path;
        const char* exec;
    };
    // A plain path goes in bare. A space forces double quotes, and % doubles. Inside the quotes, a
    // double quote or $ gets a backslash, and the string-level escaping doubles that backslash
    // again. So each of those characters ends up with two backslashes, and a literal backslash
    // becomes four. Non-ASCII letters need no quoting.
    const Case cases[] = {
        {"/usr/bin/wirelisk", "/usr/bin/wirelisk %f"},
        {"/home/me/My Tools/wirelisk", "\"/home/me/My Tools/wirelisk\" %f"},
        {"/opt/100%/wirelisk", "/opt/100%%/wirelisk %f"},
        {"/opt/a\"b$c/wirelisk", "\"/opt/a\\\\\"b\\\\$c/wirelisk\" %f"},
        {"/opt/back\\slash/wirelisk", "\"/opt/back\\\\\\\\slash/wirelisk\" %f"},
        {"/opt/日本語/wirelisk", "/opt/日本語/wirelisk %f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopAssociation::execValue(c.path), c.exec) << c.path;
}

TEST(DesktopAssociation, RootsComeFromTheEnvironment)
{
    test::TempDir dir;
    const char* oldData = std::getenv("XDG_DATA_HOME");
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedData = oldData ? oldData : "";
    const std::string savedConfig = oldConfig ? oldConfig : "";
    setenv("XDG_DATA_HOME", dir.file("d").c_str(), 1);
    // A relative XDG_CONFIG_HOME is ignored, so the config root falls back to HOME plus /.config.
    setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    DesktopAssociation association;
    EXPECT_EQ(association.dataHome(), dir.file("d"));
    EXPECT_EQ(association.configHome(), std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.config");
    // Puts both variables back as they were, unsetting any that were absent, so later tests see
    // the original environment.
    oldData ? setenv("XDG_DATA_HOME", savedData.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldConfig ? setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
}

TEST(DesktopAssociation, CacheToolRunsOnTheDataRoot)
{
    Roots r;
    r.association.setRefreshCaches(true);
    ASSERT_EQ(r.association.associate(r.exe, someIcons()), DesktopAssociation::kAssociated);
    // The skip comes after associate, so associate must succeed whether or not the tool exists.
    if (!std::filesystem::exists("/usr/bin/update-mime-database"))
        GTEST_SKIP() << "update-mime-database is not installed";
    // The tool compiled our package into the user's MIME database.
    EXPECT_NE(read(r.dir.file("data/mime/globs2")).find("application/x-wirelisk-document:*.wkx"), std::string::npos);
    EXPECT_NE(read(r.dir.file("data/mime/globs2")).find("application/x-wirelisk-text-set:*.wkt"), std::string::npos);
    r.association.removeAssociation();
    // After removal, the refreshed database holds no trace of our types.
    EXPECT_EQ(read(r.dir.file("data/mime/globs2")).find("wirelisk"), std::string::npos);
}
