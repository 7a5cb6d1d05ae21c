/*
 * Turns the command line into what to do at start-up, and strips the language option from it. With
 * no arguments, an auto.wkx in the current directory is loaded with every port started; otherwise
 * only the first argument counts, resolved against the current directory to a canonical path and
 * sorted by extension into a set to load or a log to read. A path that cannot be resolved or has
 * any other extension gives the default request.
 */
#include "app/StartupRequest.h"

#include <filesystem>
#include <string_view>
#include <system_error>

namespace wirelisk::app {

namespace {

bool endsWith(const std::string& text, const char* suffix)
{
    const std::string s(suffix);
    return text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0;
}

} // namespace

StartupRequest startupRequest(const std::vector<std::string>& arguments, const std::string& currentDirectory)
{
    namespace fs = std::filesystem;
    StartupRequest request;
    std::error_code error;
    if (arguments.empty()) {
        if (fs::is_regular_file(fs::path(currentDirectory) / "auto.wkx", error)) {
            request.kind = StartupRequest::Kind::LoadSet;
            // The relative name is kept as it is, unlike a command-line path, which is made
            // canonical.
            request.path = "auto.wkx";
            request.startAll = true;
        }
        return request;
    }
    std::string path = arguments.front();
    // One pair of surrounding quotes is stripped; the argument "" becomes empty and yields the
    // default request.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    if (path.empty())
        return request;
    fs::path full = fs::path(path);
    if (full.is_relative())
        full = fs::path(currentDirectory) / full;
    // canonical fails when the file does not exist, so a missing file yields the default request.
    const fs::path canonical = fs::canonical(full, error);
    if (error)
        return request;
    const std::string resolved = canonical.string();
    if (endsWith(resolved, ".wkx") || endsWith(resolved, ".wkt"))
        request.kind = StartupRequest::Kind::LoadSet;
    else if (endsWith(resolved, ".wkl"))
        request.kind = StartupRequest::Kind::ReadLog;
    else
        return request;
    request.path = resolved;
    return request;
}

std::string takeLanguageOption(std::vector<std::string>& arguments)
{
    static constexpr std::string_view kOption = "--lang";
    std::string name;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (word == kOption) {
            // A trailing "--lang" gives an empty name; the last occurrence wins, and every
            // occurrence is removed from the arguments together with its value.
            name = i + 1 < arguments.size() ? arguments[++i] : std::string();
        } else if (word.starts_with(kOption) && word.size() > kOption.size() && word[kOption.size()] == '=') {
            name = word.substr(kOption.size() + 1);
        } else {
            rest.push_back(word);
        }
    }
    arguments = std::move(rest);
    return name;
}

} // namespace wirelisk::app
