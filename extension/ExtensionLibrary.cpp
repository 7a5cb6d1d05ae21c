/*
 * Loads one extension library, turns its exported entry point into a callback and runs the query
 * protocol over it. open resolves a name to a path, checks it is a regular file, loads it and
 * looks up the export; only then is the callback set, which is what isOpen tests. readInfo,
 * readPageInfo and editSettings call the callback with request and response blocks, and when a
 * response sets ActMore they call once more with that response turned into a request by
 * requestFrom. Search directories come from a process-wide override list behind a mutex, or else
 * the program directory then the per-user one, and listLibraries opens each distinct file name
 * found there.
 */
#include "extension/ExtensionLibrary.h"

#include "platform/ProgramFolders.h"
#include "platform/UserDirs.h"
#include "wirelisk/extension.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <type_traits>
#include <vector>

namespace wirelisk::extension {
namespace {

namespace fs = std::filesystem;

// Checks that Callback has the header's callback type, so the cast of the symbol address in open
// calls the function with the declared shape.
static_assert(std::is_same_v<std::int32_t (*)(ExtResponse*, ExtRequest*), CallBackWKXFunction>);

constexpr const char* kLibrarySuffix = ".so";
constexpr const char* kUserDirectory = "Trelvik/Wirelisk/extensions";

// A function-local static exists on first use from any thread; it guards every read and write of
// overriddenDirectories.
std::mutex& overrideMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& overriddenDirectories()
{
    static std::vector<std::string> directories;
    return directories;
}

// Beside the executable in a build tree, the installed library folder otherwise.
std::optional<std::string> programDirectory()
{
    const std::optional<platform::ProgramLibraryFolders> folders = platform::programLibraryFolders();
    if (!folders)
        return std::nullopt;
    return folders->extensions;
}

std::optional<std::string> userDirectory()
{
    const std::optional<std::string> base = platform::dataHome();
    if (!base)
        return std::nullopt;
    return (fs::path(*base) / kUserDirectory).string();
}

bool isLibraryName(const std::string& name)
{
    const std::size_t suffix = std::strlen(kLibrarySuffix);
    // The name must be longer than the suffix, so ".so" alone is rejected while "a.so" (4 > 3)
    // passes.
    return name.size() > suffix && name.compare(name.size() - suffix, suffix, kLibrarySuffix) == 0;
}

// The library file names of one directory, sorted; a missing directory has none.
std::vector<std::string> libraryNames(const std::string& directory)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(directory, error);
    std::size_t seen = 0;
    // The count includes entries that are not libraries, so once 1000 entries of any kind are seen
    // the rest are skipped; a read error simply ends the listing.
    for (; !error && it != fs::directory_iterator() && seen < ExtensionLibrary::kMaxFilesPerDirectory; it.increment(error)) {
        ++seen;
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // An entry whose type cannot be read counts as no regular file; the status check follows
        // symbolic links.
        if (isLibraryName(name) && it->is_regular_file(typeError))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// The response's action, including any ActMore bit, becomes the next request's code; the other
// words are carried across field by field.
ExtRequest requestFrom(const ExtResponse& response)
{
    ExtRequest request {};
    request.code = response.action;
    request.param = response.param;
    request.word2 = response.period;
    request.state[0] = response.state[0];
    request.state[1] = response.state[1];
    request.dataLength = response.dataLength;
    request.data = response.data;
    request.textSize = response.word7;
    request.word8 = response.severity;
    request.text = static_cast<char*>(response.word9);
    return request;
}

// The moved-from object gets a null callback, so its isOpen answers false even though it no longer
// holds the library.
ExtensionLibrary::ExtensionLibrary(ExtensionLibrary&& other) noexcept
    : library_(std::move(other.library_)), callback_(other.callback_), path_(std::move(other.path_)),
      error_(std::move(other.error_))
{
    other.callback_ = nullptr;
}

ExtensionLibrary& ExtensionLibrary::operator=(ExtensionLibrary&& other) noexcept
{
    if (this != &other) {
        library_ = std::move(other.library_);
        callback_ = other.callback_;
        path_ = std::move(other.path_);
        error_ = std::move(other.error_);
        other.callback_ = nullptr;
    }
    return *this;
}

ExtensionLibrary::LoadError ExtensionLibrary::open(const std::string& name, const std::string& setFolder)
{
    // Closing first means a failed open leaves the object closed with only error_ set, since close
    // also clears the previous error.
    close();
    if (name.empty()) {
        error_ = "no library named";
        return LoadError::NotFound;
    }
    std::string path;
    if (name.front() == '/') {
        path = name;
    } else if (name.find('/') != std::string::npos) {
        // Relative to the set, so that a set and its libraries can travel together, and never to
        // wherever the program happens to be started.
        if (setFolder.empty()) {
            error_ = name + ": a relative path is taken from the set's folder, and this set has no file";
            return LoadError::NotFound;
        }
        path = (fs::path(setFolder) / name).string();
    } else {
        std::vector<std::string> folders = searchDirectories();
        if (!setFolder.empty())
            folders.push_back(setFolder);
        for (const std::string& directory : folders) {
            std::error_code error;
            const fs::path candidate = fs::path(directory) / name;
            // A folder whose check fails counts as not holding the file; the first folder that has
            // it wins, so searchDirectories take precedence over the set's folder.
            if (fs::exists(candidate, error) && !error) {
                path = candidate.string();
                break;
            }
        }
        if (path.empty()) {
            // Only these folders: the system's search would also take whatever an empty entry of
            // LD_LIBRARY_PATH makes of the current directory.
            std::string list;
            for (const std::string& directory : folders)
                list += (list.empty() ? "" : ", ") + directory;
            error_ = name + ": not found in the extension folders (" + list + ")";
            return LoadError::NotFound;
        }
    }
    // A fifo or device named like a library would block the loader's read.
    std::error_code typeError;
    // A path that does not exist passes here, and the loader then reports why it failed.
    if (fs::exists(path, typeError) && !fs::is_regular_file(path, typeError)) {
        error_ = path + ": not a regular file";
        return LoadError::NotLoadable;
    }
    // The library wrapper answers an empty string on success and a message otherwise.
    if (std::string why = library_.open(path); !why.empty()) {
        error_ = why;
        return LoadError::NotLoadable;
    }

    std::string why;
    void* address = library_.symbol(WIRELISK_EXTENSION_SYMBOL, &why);
    if (!address) {
        library_.close();
        error_ = path + ": no export \"" WIRELISK_EXTENSION_SYMBOL "\" (" + why + ")";
        return LoadError::NoExport;
    }
    // The callback is only set once the export is found, so isOpen is true only for a fully loaded
    // library.
    callback_ = reinterpret_cast<Callback>(address);
    path_ = path;
    return LoadError::None;
}

void ExtensionLibrary::close()
{
    callback_ = nullptr;
    library_.close();
    path_.clear();
    error_.clear();
}

std::int32_t ExtensionLibrary::call(ExtResponse& response, ExtRequest& request) const
{
    if (!callback_)
        return WKX_RESULT_FAILURE;
    return callback_(&response, &request);
}

std::string ExtensionLibrary::readComment(const void* data)
{
    if (!data)
        return {};
    // One byte more than the limit is read. With 5000 bytes and no terminator, 4097 are copied, no
    // NUL is found, and the text is cut to 4096; a read stopping at an unreadable page gives a
    // shorter text.
    std::string text(kMaxCommentLength + 1, '\0');
    const std::size_t copied = platform::DynamicLibrary::copyMemory(data, text.data(), text.size());
    text.resize(copied);
    if (const auto end = text.find('\0'); end != std::string::npos)
        text.resize(end);
    if (text.size() > kMaxCommentLength)
        text.resize(kMaxCommentLength);
    return text;
}

std::optional<DllInfo> ExtensionLibrary::readInfo() const
{
    if (!isOpen())
        return std::nullopt;
    // Each query below starts from zeroed blocks, and any failed call drops the whole description,
    // so the library is not listed.
    DllInfo info;
    info.path = path_;
    info.name = fs::path(path_).filename().string();

    ExtResponse response {};
    ExtRequest request {};
    request.code = QueryVersion;
    if (call(response, request) != WKX_RESULT_OK)
        return std::nullopt;
    info.type = response.param;

    for (std::uint32_t number = 0; number < 2; ++number) {
        response = {};
        request = {};
        request.code = QueryComment;
        request.param = number;
        if (call(response, request) != WKX_RESULT_OK)
            return std::nullopt;
        (number == 0 ? info.comment1 : info.comment2) = readComment(response.data);
        // The follow-up is the response handed back word for word, and its failure also drops the
        // description.
        if (response.action & ActMore) {
            // The library asked to be called back, so that it can release the string.
            request = requestFrom(response);
            if (call(response, request) != WKX_RESULT_OK)
                return std::nullopt;
        }
    }
    return info;
}

PageInfo ExtensionLibrary::readPageInfo() const
{
    PageInfo info;
    if (!isOpen())
        return info;
    ExtResponse response {};
    ExtRequest request {};
    // Each request starts from the previous response, so fields the library set carry into the
    // next query, with only code and param replaced.
    const auto query = [&](std::uint32_t code, std::uint32_t param) {
        request = requestFrom(response);
        request.code = code;
        request.param = param;
        return call(response, request) == WKX_RESULT_OK;
    };

    if (query(QueryVersion, 0))
        info.type = response.param;
    for (std::uint32_t number = 0; number < 2; ++number) {
        // A failed comment query leaves that comment empty and skips the release call.
        if (!query(QueryComment, number))
            continue;
        std::optional<std::string> comment = readComment(response.data);
        if (response.action & ActMore) {
            request = requestFrom(response);
            // Only the ActMore bits of the action are sent as the code of the release call.
            request.code = response.action & ActMore;
            response = {};
            if (call(response, request) != WKX_RESULT_OK)
                comment.reset();
        }
        (number == 0 ? info.comment1 : info.comment2) = std::move(comment);
    }
    // hasSettings is set only when Open succeeds and answers param exactly 1.
    if (query(Open, 0))
        info.hasSettings = response.param == 1;
    return info;
}

std::optional<Bytes> ExtensionLibrary::editSettings(const Bytes& settings) const
{
    // An oversized block is refused before the library is called.
    if (!isOpen() || settings.size() > kMaxSettingsSize)
        return std::nullopt;
    // The library gets a copy: whatever it does to the bytes, the caller's stay as they were.
    Bytes copy = settings;
    ExtResponse response {};
    ExtRequest request {};
    request.code = EditSettings;
    request.dataLength = static_cast<std::uint32_t>(copy.size());
    request.data = copy.empty() ? nullptr : copy.data();

    std::optional<Bytes> edited;
    // A failed call, a zero length, a length over the limit or a null pointer keeps the old
    // settings, and so does a copy that reads fewer bytes than announced.
    if (call(response, request) == WKX_RESULT_OK && response.dataLength != 0
        && response.dataLength <= kMaxSettingsSize && response.data) {
        Bytes bytes(response.dataLength);
        if (platform::DynamicLibrary::copyMemory(response.data, bytes.data(), bytes.size()) == bytes.size())
            edited = std::move(bytes);
    }
    // The release call is made even when no settings were taken; its result is ignored.
    if (response.action & ActMore) {
        request = requestFrom(response);
        call(response, request);
    }
    return edited;
}

std::vector<std::string> ExtensionLibrary::searchDirectories(bool* programDirectoryFound)
{
    {
        // The lock covers only the override list; an override reports the program directory as
        // found and is returned as a copy.
        std::lock_guard lock(overrideMutex());
        if (!overriddenDirectories().empty()) {
            if (programDirectoryFound)
                *programDirectoryFound = true;
            return overriddenDirectories();
        }
    }
    std::vector<std::string> directories;
    const auto program = programDirectory();
    if (programDirectoryFound)
        *programDirectoryFound = program.has_value();
    if (program)
        directories.push_back(*program);
    // The user directory is skipped when it equals the program directory, so no folder is searched
    // twice.
    if (const auto user = userDirectory(); user && (!program || *user != *program))
        directories.push_back(*user);
    return directories;
}

void ExtensionLibrary::overrideSearchDirectories(std::vector<std::string> directories)
{
    std::lock_guard lock(overrideMutex());
    overriddenDirectories() = std::move(directories);
}

std::optional<std::vector<DllInfo>> ExtensionLibrary::listLibraries()
{
    bool programDirectoryFound = false;
    const std::vector<std::string> directories = searchDirectories(&programDirectoryFound);
    // Without the program directory nothing is listed, even if the user directory exists.
    if (!programDirectoryFound)
        return std::nullopt;
    std::vector<DllInfo> libraries;
    std::set<std::string> names;
    for (const std::string& directory : directories) {
        for (const std::string& name : libraryNames(directory)) {
            // The first of equal names is the one a bare name loads.
            if (!names.insert(name).second)
                continue;
            ExtensionLibrary library;
            if (library.open((fs::path(directory) / name).string()) != LoadError::None)
                continue;
            if (auto info = library.readInfo())
                libraries.push_back(std::move(*info));
        }
    }
    return libraries;
}

} // namespace wirelisk::extension
