/*
 * Turns absolute paths into tree positions and back. normalised cleans a path, componentsOf splits
 * it into names, and child joins a parent path and a name. locate picks the deepest top-level item
 * that contains a folder and lists the names below it. Only topLevels and folderToOpen consult the
 * disk, through FolderReader::kindOf.
 */
#include "explorer/TreePath.h"

#include "explorer/FolderReader.h"

#include <filesystem>

namespace wirelisk::explorer {

namespace {

// Splits on '/' and drops empty parts, so leading, repeated and trailing slashes vanish: "/a//b/"
// gives {"a", "b"}, and "/" gives no parts at all.
std::vector<std::string> componentsOf(std::string_view path)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < path.size()) {
        const std::size_t slash = path.find('/', at);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > at)
            parts.emplace_back(path.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

} // namespace

std::string TreePath::child(std::string_view parent, std::string_view name)
{
    std::string path(parent);
    // Trailing slashes go, but a lone "/" stays, so child("/", "etc") is "/etc" and child("/x//",
    // "y") is "/x/y".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

std::vector<std::string> TreePath::topLevels(std::string_view home)
{
    std::vector<std::string> tops {"/"};
    const std::string homeFolder = normalised(home);
    if (!homeFolder.empty() && homeFolder != "/" && FolderReader::kindOf(homeFolder) == PathKind::Folder)
        tops.push_back(homeFolder);
    return tops;
}

std::string TreePath::normalised(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return {};
    std::vector<std::string> kept;
    for (std::string& part : componentsOf(path)) {
        if (part == ".")
            continue;
        // A ".." above the root is dropped, so "/../a" becomes "/a", and "/a/./b/../c/" becomes
        // "/a/c".
        if (part == "..") {
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(std::move(part));
    }
    std::string out;
    for (const std::string& part : kept)
        out += '/' + part;
    return out.empty() ? std::string("/") : out;
}

std::optional<TreeWalk> TreePath::locate(const std::vector<std::string>& tops, std::string_view folder)
{
    const std::string target = normalised(folder);
    if (target.empty())
        return std::nullopt;
    std::optional<TreeWalk> best;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < tops.size(); ++i) {
        const std::string top = normalised(tops[i]);
        if (top.empty())
            continue;
        // A top contains the target when the target equals it or continues it after a slash, so
        // "/home/ann" does not contain "/home/anna".
        const bool contains = top == "/" || target == top
            || (target.size() > top.size() && target.compare(0, top.size(), top) == 0 && target[top.size()] == '/');
        // Only a strictly longer top replaces the best. With tops {"/", "/home/ann"} and
        // "/home/ann/src", the walk is {1, {"src"}} rather than {0, {"home", "ann", "src"}}.
        if (!contains || (best && top.size() <= bestLength))
            continue;
        best = TreeWalk {i, componentsOf(std::string_view(target).substr(top == "/" ? 0 : top.size()))};
        bestLength = top.size();
    }
    return best;
}

std::string TreePath::folderToOpen(const std::string& selected)
{
    switch (FolderReader::kindOf(selected)) {
    case PathKind::Folder:
        return selected;
    case PathKind::File:
        return std::filesystem::path(selected).parent_path().string();
    case PathKind::Missing:
        break;
    }
    return {};
}

} // namespace wirelisk::explorer
