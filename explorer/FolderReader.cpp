#include "explorer/FolderReader.h"

#include "explorer/NameOrder.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace wirelisk::explorer {

namespace {

// The directory's own type report decides, so only links (and file systems that report no type)
// cost a status call. A link that leads to a folder is shown as one, like a junction on other
// systems; a dangling link is a plain entry.
bool entryIsFolder(const fs::directory_entry& entry)
{
    std::error_code error;
    return entry.is_directory(error);
}

} // namespace

FolderListing FolderReader::read(const std::string& folder)
{
    FolderListing listing;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return listing;
    listing.readable = true;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        std::string name = it->path().filename().string();
        if (entryIsFolder(*it))
            listing.folders.push_back(std::move(name));
        else
            listing.files.push_back(std::move(name));
    }
    const auto order = [](const std::string& a, const std::string& b) { return NameOrder::less(a, b); };
    std::sort(listing.folders.begin(), listing.folders.end(), order);
    std::sort(listing.files.begin(), listing.files.end(), order);
    return listing;
}

bool FolderReader::hasEntries(const std::string& folder)
{
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return false;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            return false;
        // A visible name settles it without looking at the entry's type.
        if (!isHiddenName(it->path().filename().native()) || entryIsFolder(*it))
            return true;
    }
    return false;
}

bool FolderReader::isHiddenName(std::string_view name)
{
    return !name.empty() && name.front() == '.';
}

PathKind FolderReader::kindOf(const std::string& path)
{
    if (path.empty())
        return PathKind::Missing;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status))
        return PathKind::Missing;
    return fs::is_directory(status) ? PathKind::Folder : PathKind::File;
}

} // namespace wirelisk::explorer
