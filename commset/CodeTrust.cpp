/*
 * Describes the code a set would run and keeps the user's trust lists. carriedCode inspects a
 * set's ports. trustKey normalizes paths so that one folder written in different ways compares
 * equal. CodeTrust::load reads the numbered FOLDER and FULLLIB lists through readList, plus the
 * FILEDIR and MEMORY values. store rewrites the whole Scripts section through writeList, numbering
 * entries from 1. Lookups and changes pass paths through trustKey first, so the lists hold only
 * normalized, non-empty, distinct keys.
 */
#include "commset/CodeTrust.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace wirelisk::commset {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFolderPrefix = "FOLDER";
constexpr std::string_view kFullLibraryPrefix = "FULLLIB";
constexpr std::string_view kFileFolderValue = "FILEDIR";
constexpr std::string_view kMemoryValue = "MEMORY";

// An empty key never matches; since trustKey gives "" when a path cannot be made absolute, such a
// path is never trusted.
bool contains(const std::vector<std::string>& list, const std::string& key)
{
    return !key.empty() && std::find(list.begin(), list.end(), key) != list.end();
}

// Keeps the list free of empty entries and duplicates.
void add(std::vector<std::string>& list, const std::string& key)
{
    if (!key.empty() && !contains(list, key))
        list.push_back(key);
}

void remove(std::vector<std::string>& list, const std::string& key)
{
    list.erase(std::remove(list.begin(), list.end(), key), list.end());
}

// Every value named prefix + digits, in file order, so a line deleted by hand leaves the rest.
std::vector<std::string> readList(const platform::PreferenceStore& store, std::string_view prefix)
{
    std::vector<std::string> list;
    for (const std::string& name : store.valueNames(kScriptsSection)) {
        // Stops reading at kMaxEntries, however many values the section holds.
        if (list.size() >= CodeTrust::kMaxEntries)
            break;
        // The name must be the prefix followed only by digits, at least one: "FOLDER3" counts,
        // while "FOLDER", "FOLDERx" and "FOLDER3a" are skipped.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0
            || name.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            continue;
        std::string value;
        // Kept as trustKey() gives it, so a folder reached through a link still matches.
        if (store.getString(kScriptsSection, name, value) && !value.empty() && fs::path(value).is_absolute())
            add(list, trustKey(value));
    }
    return list;
}

void writeList(platform::PreferenceStore& store, std::string_view prefix, const std::vector<std::string>& list)
{
    // Numbers are consecutive from 1, so gaps left by hand editing close on the next store.
    for (std::size_t i = 0; i < list.size(); ++i)
        store.setString(kScriptsSection, std::string(prefix) + std::to_string(i + 1), list[i]);
}

} // namespace

std::string carriedCode(const CommSet& set, int port)
{
    const PortSettings& p = set.ports[static_cast<std::size_t>(port)];
    // A port that is not in use runs nothing, whatever it holds.
    if (!p.usePort)
        return {};
    const std::string name = "Port" + std::to_string(port + 1) + ": ";
    // Checked before the script, so a port with both reports only the library.
    if (p.extensionOn && !p.extensionDllPath.empty())
        return name + "extension library '" + p.extensionDllPath + "'";
    if (!p.scriptOn || p.scriptText.empty())
        return {};
    const auto* text = reinterpret_cast<const char*>(p.scriptText.data());
    // strnlen stops at the first NUL inside scriptText, so only the text before it is counted, and
    // a buffer that starts with NUL counts as no script.
    const std::size_t length = ::strnlen(text, p.scriptText.size());
    if (length == 0)
        return {};
    // Newlines plus one, less one for a trailing newline: "a\nb\n" has 2 newlines, giving 2 + 1 -
    // 1 = 2 lines, and "a\nb" gives 1 + 1 = 2.
    const std::size_t lineCount = 1 + static_cast<std::size_t>(std::count(text, text + length, '\n'))
        - (text[length - 1] == '\n' ? 1 : 0);
    return name + "Lua script (" + std::to_string(lineCount) + (lineCount == 1 ? " line)" : " lines)");
}

std::vector<std::string> carriedCode(const CommSet& set)
{
    std::vector<std::string> lines;
    for (int port = 0; port < 2; ++port)
        if (std::string line = carriedCode(set, port); !line.empty())
            lines.push_back(std::move(line));
    return lines;
}

std::string trustKey(const std::string& path)
{
    if (path.empty())
        return {};
    std::error_code error;
    // A relative path is made absolute against the current directory; if that fails, the key is
    // "".
    fs::path absolute = fs::absolute(path, error);
    if (error)
        return {};
    // weakly_canonical resolves links for the part that exists; if it fails, the lexically normal
    // absolute path is used instead.
    fs::path resolved = fs::weakly_canonical(absolute, error);
    if (error)
        resolved = absolute.lexically_normal();
    std::string key = resolved.string();
    // "/a/b/" and "/a/b" are one folder.
    while (key.size() > 1 && key.back() == '/')
        key.pop_back();
    return key;
}

std::string setFolderOf(const std::string& setPath)
{
    if (setPath.empty())
        return {};
    const std::string key = trustKey(setPath);
    // The parent of the key, e.g. "/a/b" for "/a/b/set.wkx"; "" when the path has no key.
    return key.empty() ? std::string() : fs::path(key).parent_path().string();
}

void CodeTrust::load(const platform::PreferenceStore& store)
{
    *this = CodeTrust {};
    folders_ = readList(store, kFolderPrefix);
    fullLibrarySets_ = readList(store, kFullLibraryPrefix);
    std::string folder;
    // FILEDIR is taken only if empty or absolute; a relative value leaves the default empty
    // folder.
    if (store.getString(kScriptsSection, kFileFolderValue, folder) && (folder.empty() || fs::path(folder).is_absolute()))
        scriptFileFolder = folder;
    std::uint32_t memory = 0;
    // A MEMORY outside 16..65536 leaves the default of 512.
    if (store.getDword(kScriptsSection, kMemoryValue, memory) && memory >= kMinMemoryMiB && memory <= kMaxMemoryMiB)
        memoryMiB = memory;
}

void CodeTrust::store(platform::PreferenceStore& store) const
{
    // Deleting the section first drops removed entries and stale numbered names before the lists
    // are rewritten.
    store.deleteSection(kScriptsSection);
    writeList(store, kFolderPrefix, folders_);
    writeList(store, kFullLibraryPrefix, fullLibrarySets_);
    store.setString(kScriptsSection, kFileFolderValue, scriptFileFolder);
    store.setDword(kScriptsSection, kMemoryValue, memoryMiB);
}

bool CodeTrust::folderTrusted(const std::string& folder) const
{
    return contains(folders_, trustKey(folder));
}

void CodeTrust::trustFolder(const std::string& folder)
{
    // Once the list holds kMaxEntries folders, further ones are not added and no error is given.
    if (folders_.size() < kMaxEntries)
        add(folders_, trustKey(folder));
}

void CodeTrust::forgetFolder(const std::string& folder)
{
    remove(folders_, trustKey(folder));
}

bool CodeTrust::fullLibrary(const std::string& setPath) const
{
    return contains(fullLibrarySets_, trustKey(setPath));
}

void CodeTrust::setFullLibrary(const std::string& setPath, bool on)
{
    const std::string key = trustKey(setPath);
    // Removal is always allowed; adding is limited to kMaxEntries like the folder list.
    if (!on)
        remove(fullLibrarySets_, key);
    else if (fullLibrarySets_.size() < kMaxEntries)
        add(fullLibrarySets_, key);
}

} // namespace wirelisk::commset
