// Extension libraries as the settings page and the library list see them: the example extension's
// answers, the refusal of files that are no extension, answers of garbage, and the search of the
// extension directories.
#include "extension/ExtensionLibrary.h"
#include "platform/DynamicLibrary.h"
#include "wirelisk/extension.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace wirelisk;
using namespace wirelisk::extension;
namespace fs = std::filesystem;

namespace {

#ifdef WIRELISK_EXAMPLE_EXTENSION
// Empty when the build defines no example library; SetUp then skips every fixture test.
const std::string kExample = WIRELISK_EXAMPLE_EXTENSION;
#else
const std::string kExample;
#endif
// Both paths come from build definitions: a library without the required export and one whose
// exported answers are meaningless.
const std::string kNoExport = WIRELISK_NO_EXPORT_LIBRARY;
const std::string kGarbage = WIRELISK_GARBAGE_EXTENSION;

// The type value the example library reports from both readInfo and readPageInfo.
constexpr std::uint32_t kExampleType = 0x574B0001;
// "受信データをエコーするサンプル拡張" in Windows-31J.
const std::string kExampleComment1 = "\x8e\xf3\x90\x4d\x83\x66\x81\x5b\x83\x5e\x82\xf0\x83\x47\x83\x52\x81\x5b"
                                     "\x82\xb7\x82\xe9\x83\x54\x83\x93\x83\x76\x83\x8b\x8a\x67\x92\xa3";
const std::string kExampleComment2 = "Echo mode: as received / upper case / reversed. Edit settings cycles the mode.";

// The example's settings block: four fixed marker bytes, then the mode byte and three zero bytes.
Bytes exampleSettings(std::uint8_t mode)
{
    return {'W', 'K', 'X', 'E', mode, 0, 0, 0};
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty result.
Bytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ExtensionLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (kExample.empty())
            GTEST_SKIP() << "the example extension is not built";
        // The process id keeps parallel test processes from sharing, and then deleting, each
        // other's folder.
        dir_ = fs::temp_directory_path() / ("wirelisk-ext-" + std::to_string(::getpid()));
        // Clears anything a previous run with the same process id left behind.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        // Restores the default search directories for later tests; TearDown also runs after a skip
        // in SetUp, when dir_ is still empty and nothing is removed.
        ExtensionLibrary::overrideSearchDirectories({});
        if (!dir_.empty())
            fs::remove_all(dir_);
    }

    fs::path dir_;
};

TEST_F(ExtensionLibraryTest, ExampleAnswersTheListQueries)
{
    ExtensionLibrary library;
    ASSERT_EQ(library.open(kExample), ExtensionLibrary::LoadError::None) << library.errorText();
    const auto info = library.readInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "wkx_example.so");
    EXPECT_EQ(info->type, kExampleType);
    EXPECT_EQ(info->comment1, kExampleComment1);
    EXPECT_EQ(info->comment2, kExampleComment2); // handed out for the call and released after it
}

TEST_F(ExtensionLibraryTest, ExampleAnswersThePageQueries)
{
    ExtensionLibrary library;
    ASSERT_EQ(library.open(kExample), ExtensionLibrary::LoadError::None) << library.errorText();
    const PageInfo page = library.readPageInfo();
    EXPECT_EQ(page.type, kExampleType);
    EXPECT_EQ(page.comment1, kExampleComment1);
    EXPECT_EQ(page.comment2, kExampleComment2);
    EXPECT_TRUE(page.hasSettings);
}

TEST_F(ExtensionLibraryTest, EditingTheExampleSettingsCyclesItsMode)
{
    ExtensionLibrary library;
    ASSERT_EQ(library.open(kExample), ExtensionLibrary::LoadError::None);
    // Each edit moves the mode one step, 0 to 1 to 2 and back to 0; an empty or foreign block is
    // taken as mode 0, so it becomes mode 1.
    const struct {
        Bytes before;
        Bytes after;
    } cases[] = {
        {{}, exampleSettings(1)}, // none stored yet counts as mode 0
        {exampleSettings(1), exampleSettings(2)},
        {exampleSettings(2), exampleSettings(0)},
        {{'x', 'y'}, exampleSettings(1)}, // not the example's block
    };
    for (const auto& c : cases) {
        const Bytes before = c.before;
        EXPECT_EQ(library.editSettings(c.before), std::optional<Bytes>(c.after));
        // editSettings must leave the caller's bytes as they were.
        EXPECT_EQ(c.before, before) << "the library gets a copy";
    }
}

TEST_F(ExtensionLibraryTest, ExportedBlocksTalkToTheExampleDuringACall)
{
    // The engine's own protocol runs on call(); the example echoes in its configured mode.
    ExtensionLibrary library;
    ASSERT_EQ(library.open(kExample), ExtensionLibrary::LoadError::None);
    ExtResponse response {};
    ExtRequest request {};
    // Mode 2 is the reversing mode, so the Received call below must answer "cba" for "abc".
    Bytes settings = exampleSettings(2);
    request.code = TakeSettings;
    request.dataLength = static_cast<std::uint32_t>(settings.size());
    request.data = settings.data();
    ASSERT_EQ(library.call(response, request), 0);
    // The library keeps no state of its own between calls: the mode comes back in state[0] and is
    // passed in again with the next request.
    EXPECT_EQ(response.state[0], 2u);

    Bytes received = toBytes("abc");
    request = {};
    request.code = Received;
    request.state[0] = response.state[0];
    request.dataLength = 3;
    request.data = received.data();
    response = {};
    ASSERT_EQ(library.call(response, request), 0);
    EXPECT_EQ(response.action, static_cast<std::uint32_t>(ActSend));
    ASSERT_EQ(response.dataLength, 3u);
    // response.data is read straight after the call, before another call can replace it.
    EXPECT_EQ(toText({static_cast<const std::uint8_t*>(response.data), 3}), "cba");
    request = {};
    request.code = Close;
    EXPECT_EQ(library.call(response, request), 0);
}

TEST_F(ExtensionLibraryTest, FilesThatAreNoExtensionAreRefused)
{
    const Bytes example = fileBytes(kExample);
    // Larger than one page, so the 64-byte and half-size truncations are real headers and partial
    // images rather than the whole file.
    ASSERT_GT(example.size(), 4096u);
    // A fixed seed gives the same noise bytes on every run.
    std::mt19937 random(7);
    Bytes noise(5000);
    for (auto& byte : noise)
        byte = static_cast<std::uint8_t>(random());

    const struct {
        const char* name;
        Bytes bytes;
        ExtensionLibrary::LoadError expected;
    } cases[] = {
        {"empty.so", {}, ExtensionLibrary::LoadError::NotLoadable},
        {"noise.so", noise, ExtensionLibrary::LoadError::NotLoadable},
        {"header-only.so", Bytes(example.begin(), example.begin() + 64), ExtensionLibrary::LoadError::NotLoadable},
        {"half.so", Bytes(example.begin(), example.begin() + example.size() / 2), ExtensionLibrary::LoadError::NotLoadable},
        {"no-export.so", fileBytes(kNoExport), ExtensionLibrary::LoadError::NoExport},
    };
    for (const auto& c : cases) {
        writeFile(dir_ / c.name, c.bytes);
        ExtensionLibrary library;
        // Every refused file must leave the library closed, with a non-empty error text and no
        // info to read.
        EXPECT_EQ(library.open((dir_ / c.name).string()), c.expected) << c.name;
        EXPECT_FALSE(library.isOpen()) << c.name;
        EXPECT_FALSE(library.errorText().empty()) << c.name;
        EXPECT_FALSE(library.readInfo()) << c.name;
    }

    ExtensionLibrary library;
    EXPECT_EQ(library.open(kNoExport), ExtensionLibrary::LoadError::NoExport);
    // The error text names the missing export so a user can see why the file was refused.
    EXPECT_NE(library.errorText().find("CallBackWKX"), std::string::npos) << library.errorText();
    // A FIFO would block a loader that read it.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.so").c_str(), 0600), 0);
    EXPECT_EQ(library.open((dir_ / "fifo.so").string()), ExtensionLibrary::LoadError::NotLoadable);
    // A bare name found in no search directory gives NotFound, not NotLoadable.
    EXPECT_EQ(library.open("wirelisk-no-such-extension.so"), ExtensionLibrary::LoadError::NotFound);
}

TEST_F(ExtensionLibraryTest, GarbageAnswersLeaveFieldsEmpty)
{
    ExtensionLibrary library;
    ASSERT_EQ(library.open(kGarbage), ExtensionLibrary::LoadError::None) << library.errorText();
    const auto info = library.readInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, 0xDEADBEEFu);
    // The garbage library's comment pointers give an empty string for an address that cannot be
    // read and, at 785, a string cut at kMaxCommentLength when no terminator appears.
    EXPECT_EQ(info->comment1, "");                                              // unmapped address
    EXPECT_EQ(info->comment2, std::string(ExtensionLibrary::kMaxCommentLength, 'A')); // no terminator

    const PageInfo page = library.readPageInfo();
    EXPECT_EQ(page.type, 0xDEADBEEFu);
    EXPECT_EQ(page.comment1, "");
    EXPECT_TRUE(page.hasSettings);

    // editSettings gives no result when the library answers with an impossible size or, at 793,
    // with an address it cannot read.
    EXPECT_FALSE(library.editSettings({}));           // an absurd size
    EXPECT_FALSE(library.editSettings(Bytes(8, 'B'))); // an unreadable address
}

TEST_F(ExtensionLibraryTest, TheListHoldsTheReadableExtensionsOfTheSearchDirectories)
{
    const fs::path second = dir_ / "user";
    fs::create_directories(second);
    fs::copy_file(kExample, dir_ / "b-example.so");
    fs::copy_file(kNoExport, dir_ / "a-no-export.so");
    fs::copy_file(kGarbage, dir_ / "c-garbage.so");
    writeFile(dir_ / "d-broken.so", Bytes(100, 0x7F));
    fs::copy_file(kExample, dir_ / "example.so.txt");
    fs::copy_file(kExample, second / "b-example.so"); // hidden by the first directory's copy
    fs::copy_file(kExample, second / "a-example.so");
    // The third directory does not exist and is passed only to check that the listing tolerates
    // it.
    ExtensionLibrary::overrideSearchDirectories({dir_.string(), second.string(), (dir_ / "missing").string()});

    // The list holds directories in the given order and names sorted within each; the no-export,
    // broken and ".txt" files are left out, and the second "b-example.so" is hidden by the first
    // directory's copy.
    const auto list = ExtensionLibrary::listLibraries();
    ASSERT_TRUE(list);
    std::vector<std::string> names;
    for (const DllInfo& info : *list)
        names.push_back(info.name);
    // The garbage answers are still answers: that library is listed.
    EXPECT_EQ(names, (std::vector<std::string> {"b-example.so", "c-garbage.so", "a-example.so"}));
    EXPECT_EQ(list->front().path, (dir_ / "b-example.so").string());
    EXPECT_EQ(list->front().type, kExampleType);

    // A bare name is found in the search directories, first directory first.
    ExtensionLibrary library;
    // "a-example.so" exists only in the second directory, while "b-example.so" at 823 resolves to
    // the first directory's copy.
    ASSERT_EQ(library.open("a-example.so"), ExtensionLibrary::LoadError::None) << library.errorText();
    EXPECT_EQ(library.path(), (second / "a-example.so").string());
    ASSERT_EQ(library.open("b-example.so"), ExtensionLibrary::LoadError::None);
    EXPECT_EQ(library.path(), (dir_ / "b-example.so").string());
}

// Guards against a set loading a library from wherever the program was started: a relative path
// is taken from the set's folder only, a bare name from the extension folders, then the set's.
TEST_F(ExtensionLibraryTest, ASetsLibraryIsFoundBesideTheSetNeverInTheCurrentDirectory)
{
    const fs::path setFolder = dir_ / "set";
    const fs::path extensions = dir_ / "extensions";
    const fs::path current = dir_ / "current";
    for (const fs::path& folder : {setFolder / "lib", extensions, current})
        fs::create_directories(folder);
    fs::copy_file(kExample, setFolder / "lib" / "beside.so");
    fs::copy_file(kExample, setFolder / "bare.so");
    fs::copy_file(kExample, current / "planted.so");
    fs::create_directories(current / "lib");
    fs::copy_file(kExample, current / "lib" / "planted.so");
    ExtensionLibrary::overrideSearchDirectories({extensions.string()});
    // The working directory is changed so planted copies sit where a lookup relative to it would
    // find them, and is set back at 873.
    const fs::path before = fs::current_path();
    fs::current_path(current);

    struct Case {
        std::string name;
        std::string setFolder;
        std::string loaded; // empty: not found
    };
    // A path with a slash is taken from the set's folder only, keeping any "." in it; a bare name
    // is tried in the extension folders, then the set's; an absolute path needs no set folder;
    // nothing is ever taken from the working directory, and without a set folder a relative path
    // is not found.
    const std::vector<Case> cases {
        {"lib/beside.so", setFolder.string(), (setFolder / "lib" / "beside.so").string()},
        {"./lib/beside.so", setFolder.string(), (setFolder / "." / "lib" / "beside.so").string()},
        {"bare.so", setFolder.string(), (setFolder / "bare.so").string()},
        {(setFolder / "bare.so").string(), "", (setFolder / "bare.so").string()},
        {"./planted.so", setFolder.string(), ""},
        {"lib/planted.so", setFolder.string(), ""},
        {"planted.so", setFolder.string(), ""},
        {"./planted.so", "", ""},
        {"lib/beside.so", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " from '" + c.setFolder + "'");
        ExtensionLibrary library;
        const auto result = library.open(c.name, c.setFolder);
        if (c.loaded.empty()) {
            EXPECT_NE(result, ExtensionLibrary::LoadError::None) << library.path();
            EXPECT_FALSE(library.isOpen());
        } else {
            ASSERT_EQ(result, ExtensionLibrary::LoadError::None) << library.errorText();
            EXPECT_EQ(library.path(), c.loaded);
        }
    }
    fs::current_path(before);
}

TEST(ExtensionSearchDirectories, BeginWithTheProgramsDirectory)
{
    bool found = false;
    // found reports whether the program's own location could be determined.
    const auto directories = ExtensionLibrary::searchDirectories(&found);
    ASSERT_TRUE(found);
    ASSERT_FALSE(directories.empty());
    EXPECT_EQ(directories.front(), fs::read_symlink("/proc/self/exe").parent_path().string());
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        // The last directory is a per-user extensions folder, checked only when HOME is an
        // absolute path.
        EXPECT_NE(directories.back().find("Trelvik/Wirelisk/extensions"), std::string::npos);
    }
}

TEST(ExtensionMemoryCopy, StopsAtTheFirstUnreadablePage)
{
    const long page = ::sysconf(_SC_PAGESIZE);
    // Two pages are mapped and the second is unmapped at 894, so the first page ends at a boundary
    // that cannot be read.
    auto* map = static_cast<std::uint8_t*>(::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(::munmap(map + page, page), 0);
    std::fill(map, map + page, 0x5A);
    std::uint8_t target[64] = {};
    // Starting 10 bytes before that boundary, only those 10 bytes are copied out of the 64 asked
    // for, the last of them the fill value.
    EXPECT_EQ(platform::DynamicLibrary::copyMemory(map + page - 10, target, sizeof target), 10u);
    EXPECT_EQ(target[9], 0x5A);
    // An address in the first page of memory cannot be read, so nothing is copied.
    EXPECT_EQ(platform::DynamicLibrary::copyMemory(reinterpret_cast<const void*>(16), target, sizeof target), 0u);
    EXPECT_EQ(platform::DynamicLibrary::copyMemory(map, target, sizeof target), sizeof target);
    ::munmap(map, page);
}

} // namespace
