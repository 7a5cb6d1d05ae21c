#pragma once
// Lua extension modules: shared libraries that add functions to every script. A library is a
// module when it exports "GetModuleName" (int GetModuleName(char* name, int size, int index)),
// which puts its index-th function name into `name` and returns 0, or returns non-zero after the
// last. Each name is looked up as an export of the same library (a Lua C function); a name the
// library does not export is left out. A library with no function is unloaded and forgotten.
//
// The modules are loaded once at start-up from the program's module folders (never from the
// current directory), read-only afterwards, and unloaded at exit. Any thread may read the list.
#include "platform/DynamicLibrary.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct lua_State;

namespace wirelisk::script {

using LuaFunction = int (*)(lua_State*);

struct LuaModuleFunction {
    std::string name;
    LuaFunction function = nullptr;
};

struct LuaModule {
    std::string path;
    std::vector<LuaModuleFunction> functions;
};

class LuaModules {
public:
    // GetModuleName is asked for at most this many names: a library that never says "no more"
    // cannot keep the start-up waiting.
    static constexpr int kMaxFunctionsPerModule = 4096;
    // The name buffer handed to GetModuleName, terminator included.
    static constexpr std::size_t kNameBufferSize = 128;

    LuaModules() = default;
    ~LuaModules();
    LuaModules(const LuaModules&) = delete;
    LuaModules& operator=(const LuaModules&) = delete;

    // Loads every "*.so" of each folder in order (names starting with "." and folders skipped).
    void loadFrom(const std::vector<std::string>& folders);
    const std::vector<LuaModule>& modules() const { return modules_; }

    // The version window's lines, one per module: "[Lua] [%s] [Module:%s]\r\n" with the path and
    // the function names joined by ",".
    std::string versionText() const;
    // The same, one string per module (each ending in CR LF).
    std::vector<std::string> versionLines() const;

    // $XDG_DATA_HOME/Trelvik/Wirelisk/lua, then the "lua" folder beside the executable (for an
    // installed program, the one in its library folder: platform/ProgramFolders.h).
    static std::vector<std::string> defaultFolders();

private:
    std::vector<LuaModule> modules_;
    // In load order, parallel to modules_; unloaded in reverse order.
    std::vector<platform::DynamicLibrary> libraries_;
};

} // namespace wirelisk::script
