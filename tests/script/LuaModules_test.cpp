// Lua extension modules: which files of which folders are loaded, which listed names become
// functions, the version window's lines, and the example module's functions called from a real
// Lua state.
#include "script/LuaModules.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace wirelisk;
using script::LuaModules;

namespace {

namespace fs = std::filesystem;

// The example library folder; the tests expect loading it to yield a single module, the file named
// by kExample, and copy that file elsewhere under other names.
const std::string kExampleDir = WIRELISK_LUA_EXAMPLE_DIR;
const std::string kExample = kExampleDir + "/wirelisk_checksum.so";
const std::string kFixtureDir = WIRELISK_LUA_FIXTURE_DIR;

// Path of a prebuilt fixture library by its short name, e.g. fixture("endless") gives kFixtureDir
// + "/endless.so"; tests copy fixtures into a temporary folder under new names, so the path a
// module reports is the copy's.
std::string fixture(const std::string& name)
{
    return kFixtureDir + "/" + name + ".so";
}

// Names in the order the module holds them, so the comparisons below also check the order of the
// listed names.
std::vector<std::string> namesOf(const script::LuaModule& module)
{
    std::vector<std::string> names;
    for (const auto& function : module.functions)
        names.push_back(function.name);
    return names;
}

// Module paths in load order, which FolderContentsAndOrder compares against the expected folder
// and name order.
std::vector<std::string> pathsOf(const LuaModules& modules)
{
    std::vector<std::string> paths;
    for (const auto& module : modules.modules())
        paths.push_back(module.path);
    return paths;
}

// Whether a file under `path` is mapped into this process (a loaded library).
bool mapped(const std::string& path)
{
    // Each line of /proc/self/maps names the file behind a mapping, so a plain substring search
    // tells whether a library at that path is still loaded; a path that is a prefix of another
    // loaded path would also match.
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    return text.find(path) != std::string::npos;
}

// overwrite_existing makes a second copy to the same target replace the file instead of throwing.
void copyInto(const std::string& from, const std::string& to)
{
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// Deleter for the unique_ptr below, so the Lua state is closed on every way out of the test,
// including an ASSERT's early return.
struct LuaCloser {
    void operator()(lua_State* L) const { lua_close(L); }
};

} // namespace

TEST(LuaModules, LoadsTheExampleModule)
{
    LuaModules modules;
    modules.loadFrom({kExampleDir});
    // ASSERT rather than EXPECT: front() below would be undefined on an empty list.
    ASSERT_EQ(modules.modules().size(), 1u);
    const script::LuaModule& module = modules.modules().front();
    EXPECT_EQ(module.path, kExample);
    EXPECT_EQ(namesOf(module), (std::vector<std::string> {"Crc16Modbus", "Sum8", "Xor8"}));
    for (const auto& function : module.functions)
        EXPECT_NE(function.function, nullptr) << function.name;
    // One line per module: "[Lua] [" + path + "] [Module:" + names joined by commas + "]\r\n";
    // with a single module the list of version lines is just that one line.
    EXPECT_EQ(modules.versionText(), "[Lua] [" + kExample + "] [Module:Crc16Modbus,Sum8,Xor8]\r\n");
    EXPECT_EQ(modules.versionLines(), (std::vector<std::string> {modules.versionText()}));
}

TEST(LuaModules, ExampleFunctionsRunInALuaState)
{
    LuaModules modules;
    modules.loadFrom({kExampleDir});
    ASSERT_EQ(modules.modules().size(), 1u);
    // luaL_newstate opens no standard library, so the only globals the chunks can call are the
    // module functions registered below; compiling and running a chunk needs none of the
    // libraries.
    std::unique_ptr<lua_State, LuaCloser> state(luaL_newstate());
    lua_State* L = state.get();
    ASSERT_NE(L, nullptr);
    // Each function becomes a global under its listed name, as a script would call it.
    for (const auto& function : modules.modules().front().functions) {
        lua_pushcfunction(L, function.function);
        lua_setglobal(L, function.name.c_str());
    }

    struct Case {
        const char* call;
        double expected;
    };
    // Table and string forms of the same bytes must agree: "123456789" is 0x31..0x39, whose
    // CRC-16/MODBUS check value is 0x4B37, whose sum is 477 = 0x1DD so Sum8 keeps 0xDD, and whose
    // XOR folds to 0x31; an empty table leaves the CRC at its start value 0xFFFF; in the
    // truncation case 255+1+0+255+65+12 = 588, and 588 % 256 = 76.
    const Case cases[] = {
        {"Crc16Modbus({0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39})", 0x4B37},
        {"Crc16Modbus('123456789')", 0x4B37},
        {"Crc16Modbus({})", 0xFFFF},
        {"Crc16Modbus({0x01, 0x03, 0x00, 0x00, 0x00, 0x0A})", 0xCDC5}, // read 10 registers at 0
        {"Sum8({0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39})", 0xDD},
        {"Sum8('123456789')", 0xDD},
        // Truncated toward zero, low 8 bits: 255, 1, 0, 255, 65, 12.
        {"Sum8({255, 1, 256, -1, 65.9, '12'})", (255 + 1 + 0 + 255 + 65 + 12) % 256},
        // Reading stops at the first element that is no number.
        {"Sum8({1, 2, 'x', 4})", 3},
        {"Sum8({1, 2, nil, 4})", 3},
        // A string ends at its first zero byte.
        {"Sum8('ab\\0cd')", 'a' + 'b'},
        {"Xor8('123456789')", 0x31},
        {"Xor8({0xFF, 0x0F})", 0xF0},
    };
    for (const Case& test : cases) {
        // The "return " prefix makes the call's result the chunk's result, left on the stack at
        // -1.
        const std::string chunk = std::string("return ") + test.call;
        // A nonzero result means the chunk failed to compile or raised an error; the message is
        // then at the top of the stack and is printed with the failing call.
        ASSERT_EQ(luaL_dostring(L, chunk.c_str()), 0) << test.call << ": " << lua_tostring(L, -1);
        ASSERT_TRUE(lua_isnumber(L, -1)) << test.call;
        // Exact double comparison holds because every expected value is a small integer.
        EXPECT_EQ(lua_tonumber(L, -1), test.expected) << test.call;
        // Emptying the stack keeps each case's result at index -1 and stops the stack from growing
        // over the loop.
        lua_settop(L, 0);
    }

    // Anything but a table or a string is a Lua error, caught by the protected call.
    ASSERT_NE(luaL_dostring(L, "return Crc16Modbus(nil)"), 0);
    // The message must name the accepted argument kinds, so a script author sees what was
    // expected.
    EXPECT_NE(std::string(lua_tostring(L, -1)).find("byte table or byte string"), std::string::npos);
}

TEST(LuaModules, ListedNamesTheLibraryDoesNotExportAreLeftOut)
{
    test::TempDir dir;
    copyInto(fixture("partial_exports"), dir.file("partial.so"));
    LuaModules modules;
    // The fixture is loaded from a copy in a fresh folder, so nothing else there can be picked up.
    modules.loadFrom({dir.path()});
    ASSERT_EQ(modules.modules().size(), 1u);
    // "Absent" is not exported, "strlen" only by the C library it depends on, "" is no name.
    EXPECT_EQ(namesOf(modules.modules().front()), (std::vector<std::string> {"Present", "Later"}));
    // Only the names that resolved appear in the version line, in their listed order.
    EXPECT_EQ(modules.versionText(), "[Lua] [" + dir.file("partial.so") + "] [Module:Present,Later]\r\n");
}

// Neither fixture yields a module, and both libraries are already gone from the process map while
// `modules` still lives, so they are closed during loadFrom, not when the list is destroyed.
TEST(LuaModules, LibrariesWithoutFunctionsAreUnloadedAndForgotten)
{
    test::TempDir dir;
    copyInto(fixture("no_list"), dir.file("no_list.so"));
    copyInto(fixture("nothing_exported"), dir.file("nothing.so"));
    {
        LuaModules modules;
        modules.loadFrom({dir.path()});
        EXPECT_TRUE(modules.modules().empty());
        EXPECT_EQ(modules.versionText(), "");
        EXPECT_FALSE(mapped(dir.file("no_list.so")));
        EXPECT_FALSE(mapped(dir.file("nothing.so")));
    }
}

TEST(LuaModules, AnEndlessListIsBoundedAndNamesAreTerminated)
{
    test::TempDir dir;
    copyInto(fixture("endless"), dir.file("endless.so"));
    LuaModules modules;
    modules.loadFrom({dir.path()});
    ASSERT_EQ(modules.modules().size(), 1u);
    const auto names = namesOf(modules.modules().front());
    // The list stops at the per-module cap instead of reading on through a list that never ends;
    // the later names are all "Tick".
    ASSERT_EQ(names.size(), static_cast<std::size_t>(LuaModules::kMaxFunctionsPerModule));
    // A name filling all 128 bytes keeps its first 127.
    EXPECT_EQ(names[0], std::string(LuaModules::kNameBufferSize - 1, 'A'));
    EXPECT_EQ(names[1], "Tick");
    EXPECT_EQ(names.back(), "Tick");
}

TEST(LuaModules, FolderContentsAndOrder)
{
    test::TempDir first;
    test::TempDir second;
    // Loaded, by name within a folder and folder by folder.
    copyInto(kExample, second.file("b_checksum.so"));
    copyInto(fixture("partial_exports"), second.file("a_partial.so"));
    copyInto(kExample, first.file("z_checksum.so"));
    // Skipped: hidden, other endings, a folder named like a library.
    copyInto(kExample, first.file(".x.so"));
    copyInto(kExample, first.file("checksum.so.1"));
    copyInto(kExample, first.file("checksum.txt"));
    fs::create_directory(first.file("folder.so"));
    copyInto(kExample, first.file("folder.so/inner.so"));

    LuaModules modules;
    // The trailing slash on the first folder must not change the paths it yields, and the missing
    // folder in the middle must not stop the third from being read; z_checksum.so comes before
    // a_partial.so because folders are taken in the order given before names within a folder.
    modules.loadFrom({first.path() + "/", first.file("missing"), second.path()});
    EXPECT_EQ(pathsOf(modules),
              (std::vector<std::string> {first.file("z_checksum.so"), second.file("a_partial.so"), second.file("b_checksum.so")}));
    EXPECT_EQ(modules.versionText(), "[Lua] [" + first.file("z_checksum.so") + "] [Module:Crc16Modbus,Sum8,Xor8]\r\n"
                                     "[Lua] [" + second.file("a_partial.so") + "] [Module:Present,Later]\r\n"
                                     "[Lua] [" + second.file("b_checksum.so") + "] [Module:Crc16Modbus,Sum8,Xor8]\r\n");
    // The hidden file was never opened at all, not merely loaded and then dropped.
    EXPECT_FALSE(mapped(first.file(".x.so")));
}

TEST(LuaModules, MissingEmptyAndRelativeFoldersLoadNothing)
{
    test::TempDir dir;
    LuaModules modules;
    // A relative folder would depend on the current directory, which is never searched.
    modules.loadFrom({dir.file("missing"), dir.path(), "", ".", "lua"});
    EXPECT_TRUE(modules.modules().empty());
    EXPECT_EQ(modules.versionText(), "");
}

TEST(LuaModules, ModulesAreUnloadedWithTheList)
{
    test::TempDir dir;
    copyInto(kExample, dir.file("checksum.so"));
    {
        LuaModules modules;
        modules.loadFrom({dir.path()});
        ASSERT_EQ(modules.modules().size(), 1u);
        // Loaded modules stay mapped while the list lives and are gone once it is destroyed at the
        // closing brace.
        EXPECT_TRUE(mapped(dir.file("checksum.so")));
    }
    EXPECT_FALSE(mapped(dir.file("checksum.so")));
}

TEST(LuaModules, DefaultFoldersAreTheUsersThenTheProgramsNeverTheCurrentDirectory)
{
    // The value is copied at once because a later setenv may invalidate the pointer getenv
    // returned.
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    // The variable is restored right after this call, before any expectation, so a failing check
    // cannot leave it changed for later tests.
    const auto folders = LuaModules::defaultFolders();
    if (saved)
        ::setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");

    // The program's folder comes from the test binary's own path, e.g. a binary at /build/tests/x
    // gives /build/tests/lua, which must follow the data-home folder.
    const std::string program = fs::read_symlink("/proc/self/exe").parent_path().string() + "/lua";
    EXPECT_EQ(folders, (std::vector<std::string> {"/srv/data/Trelvik/Wirelisk/lua", program}));
}
