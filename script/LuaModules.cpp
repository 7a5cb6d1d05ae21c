/*
 * Finds Lua extension modules in absolute folders and keeps them loaded. Each folder's ".so" files
 * are opened in name order. A file counts as a module only when it exports GetModuleName and at
 * least one of the names that export reports resolves in the library. A kept module is stored in
 * modules_, and its library is stored at the same index of libraries_. versionLines then reports
 * each kept module's path and function names.
 */
#include "script/LuaModules.h"

#include "platform/ProgramFolders.h"
#include "platform/UserDirs.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace wirelisk::script {
namespace {

namespace fs = std::filesystem;

using GetModuleNameFunction = int (*)(char* name, int size, int index);

// A module lists its functions through this export, one name per index.
constexpr const char* kListExport = "GetModuleName";
constexpr const char* kUserFolder = "Trelvik/Wirelisk/lua";
constexpr std::string_view kSuffix = ".so";
// Entries looked at per folder; a folder with more is not read further.
constexpr std::size_t kMaxEntriesPerFolder = 4096;

bool isModuleFileName(const std::string& name)
{
    // For example, "io.so" passes, while ".so", ".x.so" (leading dot) and "io.so.1" do not.
    return !name.empty() && name.front() != '.' && name.size() > kSuffix.size()
        && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0;
}

// The module files of one folder, sorted by name; a missing or unreadable folder has none.
std::vector<std::string> moduleFileNames(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    std::size_t seen = 0;
    // A folder that cannot be opened, or an error while stepping through it, ends the scan. Every
    // entry counts toward the limit, module files or not.
    for (; !error && it != fs::directory_iterator() && seen < kMaxEntriesPerFolder; it.increment(error)) {
        ++seen;
        std::string name = it->path().filename().string();
        std::error_code typeError;
        // If the file type cannot be read, the entry is treated as not a regular file and skipped.
        if (isModuleFileName(name) && it->is_regular_file(typeError))
            names.push_back(std::move(name));
    }
    // Sorting fixes the load order as the byte order of the file names, whatever order the
    // directory gives.
    std::sort(names.begin(), names.end());
    return names;
}

// The functions a module lists that it really exports, in its order.
std::vector<LuaModuleFunction> listedFunctions(const platform::DynamicLibrary& library, GetModuleNameFunction getName)
{
    std::vector<LuaModuleFunction> functions;
    // The scan stops at the first index where the export returns non-zero, or after
    // kMaxFunctionsPerModule indexes.
    for (int index = 0; index < LuaModules::kMaxFunctionsPerModule; ++index) {
        std::array<char, LuaModules::kNameBufferSize> buffer {};
        if (getName(buffer.data(), static_cast<int>(buffer.size()), index) != 0)
            break;
        // A module that fills the whole buffer leaves no terminator of its own.
        buffer.back() = '\0';
        const std::string name(buffer.data());
        // An empty name is skipped, but the scan goes on to the next index.
        if (name.empty())
            continue;
        // A listed name the library does not itself resolve is dropped.
        if (void* address = library.ownSymbol(name.c_str()))
            functions.push_back({name, reinterpret_cast<LuaFunction>(address)});
    }
    return functions;
}

} // namespace

LuaModules::~LuaModules()
{
    // modules_ holds function pointers into the libraries, so it is emptied first. pop_back then
    // destroys the libraries from the last loaded to the first.
    modules_.clear();
    while (!libraries_.empty())
        libraries_.pop_back();
}

void LuaModules::loadFrom(const std::vector<std::string>& folders)
{
    for (std::string folder : folders) {
        // For example, "/opt/lua/" becomes "/opt/lua", and "///" becomes "/".
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // Only absolute folders: a relative one would load code from wherever the program was
        // started.
        if (folder.empty() || folder.front() != '/')
            continue;
        // The root keeps a single slash, so a path is "/m.so" and not "//m.so".
        const std::string prefix = folder == "/" ? folder : folder + "/";
        for (const std::string& name : moduleFileNames(folder)) {
            LuaModule module;
            module.path = prefix + name;
            platform::DynamicLibrary library;
            // A non-empty result from open is taken as failure, and the file is skipped.
            if (!library.open(module.path).empty())
                continue;
            auto getName = reinterpret_cast<GetModuleNameFunction>(library.ownSymbol(kListExport));
            if (!getName)
                continue;
            module.functions = listedFunctions(library, getName);
            if (module.functions.empty())
                continue;
            modules_.push_back(std::move(module));
            // The library is kept only with a kept module. In every other case it is destroyed at
            // the end of this iteration.
            libraries_.push_back(std::move(library));
        }
    }
}

std::vector<std::string> LuaModules::versionLines() const
{
    std::vector<std::string> lines;
    lines.reserve(modules_.size());
    for (const LuaModule& module : modules_) {
        std::string names;
        for (const LuaModuleFunction& function : module.functions) {
            if (!names.empty())
                names += ',';
            names += function.name;
        }
        // For example, "/p/m.so" with functions a and b gives "[Lua] [/p/m.so] [Module:a,b]"
        // followed by CR LF.
        lines.push_back("[Lua] [" + module.path + "] [Module:" + names + "]\r\n");
    }
    return lines;
}

std::string LuaModules::versionText() const
{
    std::string text;
    for (const std::string& line : versionLines())
        text += line;
    return text;
}

std::vector<std::string> LuaModules::defaultFolders()
{
    std::vector<std::string> folders;
    // The user's folder comes first and the program's folder second. Either is left out when its
    // base cannot be found.
    if (const std::optional<std::string> base = platform::dataHome())
        folders.push_back((fs::path(*base) / kUserFolder).string());
    if (const std::optional<platform::ProgramLibraryFolders> program = platform::programLibraryFolders())
        folders.push_back(program->luaModules);
    return folders;
}

} // namespace wirelisk::script
