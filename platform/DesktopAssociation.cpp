/*
 * Registers the program as a per-user file handler on a freedesktop.org desktop, and undoes that
 * registration. It writes a MIME package, a desktop entry and icon images under the data root, and
 * edits the default-application lines of mimeapps.list under the config root. splitLines and
 * splitList break text up, keyOf and valueOf take lines apart, and editDefaults rebuilds only our
 * three type lines. associate() writes the files in a fixed order and stops at the first failed
 * write. Both it and removeAssociation() end with refresh(), which blocks until the cache tools
 * exit or are killed.
 */
#include "platform/DesktopAssociation.h"

#include "platform/FileIo.h"
#include "platform/TextParse.h"
#include "platform/UserDirs.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace wirelisk::platform {
namespace {

constexpr const char* kDefaultsGroup = "[Default Applications]";
constexpr const char* kEntryGroup = "[Desktop Entry]";
constexpr const char* kProgramIconName = "wirelisk";
// 4 << 20 is 4 MiB (4,194,304 bytes); a larger mimeapps.list or desktop entry makes readText fail.
constexpr std::uint64_t kMaxListSize = 4u << 20; // mimeapps.list and desktop entries are small

// A type's index here is the index used by ourType() and by the written[] flags in editDefaults.
const char* const kOurTypes[] = {DesktopAssociation::kDocumentType, DesktopAssociation::kLogType, DesktopAssociation::kTextSetType};
constexpr std::size_t kTypeCount = std::size(kOurTypes);

// Without any home directory the files go under /tmp rather than nowhere.
std::string rootOrTemporary(std::optional<std::string> root, const char* underHome)
{
    // Example: with no data home the root becomes /tmp/.local/share.
    return root ? std::move(*root) : (std::filesystem::path("/tmp") / underHome).string();
}

bool isGroupHeader(const std::string& line)
{
    const std::string_view t = trim(line, kLineBlanks);
    // Any line whose trimmed text starts with '[' counts as a header, even without a closing ']'.
    return !t.empty() && t.front() == '[';
}

// The key of a "key=value" line, or "" for comments, blanks and headers.
std::string keyOf(const std::string& line)
{
    const std::string_view t = trim(line, kLineBlanks);
    // Example: "  text/x = a.desktop" gives "text/x"; a line without '=' gives "" and so never
    // matches one of our types.
    if (t.empty() || t.front() == '#' || t.front() == '[')
        return {};
    const auto equals = t.find('=');
    return equals == std::string_view::npos ? std::string() : std::string(trim(t.substr(0, equals), kLineBlanks));
}

std::string valueOf(const std::string& line)
{
    // Splits at the first '=', so a value may itself hold '='; the line is not checked for being a
    // comment.
    const auto equals = line.find('=');
    return equals == std::string::npos ? std::string() : std::string(trim(std::string_view(line).substr(equals + 1), kLineBlanks));
}

// The non-empty, trimmed items of a list such as "a.desktop;b.desktop;".
std::vector<std::string> splitList(const std::string& value, char separator = ';')
{
    std::vector<std::string> items;
    std::size_t start = 0;
    // The <= test lets the text after the last separator be taken; "a;;b;" gives {"a", "b"} and ""
    // gives nothing.
    while (start <= value.size()) {
        auto end = value.find(separator, start);
        if (end == std::string::npos)
            end = value.size();
        std::string item(trim(std::string_view(value).substr(start, end - start), kLineBlanks));
        if (!item.empty())
            items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A trailing newline adds no empty last line: "a\n\nb\n" gives {"a", "", "b"}; a '\r' stays in
    // its line.
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The position of `key` among our types; kTypeCount when it is none of them.
std::size_t ourType(const std::string& key)
{
    for (std::size_t t = 0; t < kTypeCount; ++t)
        if (key == kOurTypes[t])
            return t;
    return kTypeCount;
}

// Rewrites the [Default Applications] lines of our types in a mimeapps.list image: with `add`
// our desktop entry goes first in each list (the others stay as fall-backs) and missing lines are
// added; without it our entry leaves each list and a list left empty loses its line. Every other
// line is kept as it was.
std::string editDefaults(const std::string& text, bool add)
{
    std::vector<std::string> lines = splitLines(text);
    std::vector<bool> drop(lines.size(), false);
    bool inDefaults = false;
    bool sectionSeen = false;
    // firstSection: the current group is the first [Default Applications] group, the only one that
    // receives added lines.
    bool firstSection = false;
    // insertAt: the line after that group's header or its last non-blank line, so added lines land
    // before blank lines that separate it from the next group.
    std::size_t insertAt = 0;
    // written[t]: type t has a line in some defaults group, kept or dropped, so no second line is
    // added for it.
    bool written[kTypeCount] = {};

    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isGroupHeader(lines[i])) {
            inDefaults = trim(lines[i], kLineBlanks) == kDefaultsGroup;
            // A repeated [Default Applications] group is still edited but never becomes the
            // insertion point.
            firstSection = inDefaults && !sectionSeen;
            if (firstSection) {
                sectionSeen = true;
                insertAt = i + 1;
            }
            continue;
        }
        if (!inDefaults)
            continue;
        // Example: header at 0, a key at 1, a blank at 2 and another group at 3 give insertAt 2,
        // so new lines follow the key.
        if (firstSection && !trim(lines[i], kLineBlanks).empty())
            insertAt = i + 1;
        const std::string key = keyOf(lines[i]);
        const std::size_t type = ourType(key);
        if (type == kTypeCount)
            continue;
        // Example: "T=other.desktop;wirelisk.desktop;" becomes "T=wirelisk.desktop;other.desktop;"
        // when adding and "T=other.desktop;" when removing; duplicates of our id collapse to one.
        std::vector<std::string> ids;
        if (add)
            ids.emplace_back(DesktopAssociation::kDesktopId);
        for (std::string& id : splitList(valueOf(lines[i])))
            if (id != DesktopAssociation::kDesktopId)
                ids.push_back(std::move(id));
        written[type] = true;
        // Removing our id from a list that held nothing else drops the whole line rather than
        // leaving "T=".
        if (ids.empty()) {
            drop[i] = true;
            continue;
        }
        // The rebuilt line uses the trimmed key and ends every id with ';', so the spacing of an
        // edited line is not kept.
        std::string rebuilt = key + "=";
        for (const std::string& id : ids)
            rebuilt += id + ";";
        lines[i] = rebuilt;
    }

    std::vector<std::string> added;
    // Only types with no line in any defaults group get a new one.
    if (add)
        for (std::size_t t = 0; t < kTypeCount; ++t)
            if (!written[t])
                added.push_back(std::string(kOurTypes[t]) + "=" + DesktopAssociation::kDesktopId + ";");

    std::string out;
    // emitAdded clears the list, so the lines are emitted once, whichever of the calls below comes
    // first.
    auto emitAdded = [&] {
        for (const std::string& line : added)
            out += line + "\n";
        added.clear();
    };
    // Every kept line is written with '\n', so a file lacking a final newline gains one.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (sectionSeen && i == insertAt)
            emitAdded();
        if (!drop[i])
            out += lines[i] + "\n";
    }
    // When the section's last non-blank line is the file's last line, insertAt equals lines.size()
    // and the loop never reached it.
    if (sectionSeen) {
        emitAdded(); // the section ran to the end of the file
    } else if (!added.empty()) {
        // A new group is set off by a blank line unless the text already ends with one; an empty
        // file gets only the header and the three type lines.
        if (!out.empty() && !trim(lines.back(), kLineBlanks).empty())
            out += "\n";
        out += std::string(kDefaultsGroup) + "\n";
        emitAdded();
    }
    return out;
}

// Every value of `key` in the group `group` of a desktop-style key file (groups may repeat).
std::vector<std::string> valuesIn(const std::string& text, const char* group, const std::string& key)
{
    std::vector<std::string> values;
    bool inGroup = false;
    // Groups may repeat, so values are gathered from every group of that name.
    for (const std::string& line : splitLines(text)) {
        if (isGroupHeader(line)) {
            inGroup = trim(line, kLineBlanks) == group;
            continue;
        }
        if (inGroup && keyOf(line) == key)
            values.push_back(valueOf(line));
    }
    return values;
}

bool readText(const std::string& path, std::string& text)
{
    Bytes bytes;
    // On failure `text` is left as it was, so a caller's empty string stays empty.
    if (!readWholeFile(path, bytes, kMaxListSize))
        return false;
    text = toText(bytes);
    return true;
}

bool writeFile(const std::string& path, ByteSpan data)
{
    std::error_code error;
    // Missing parent folders are made first; the file itself is then written through
    // writeFileAtomically.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error)
        return false;
    return writeFileAtomically(path, data);
}

std::string mimePackage()
{
    // These icon names match iconFileName() of the document and log types without ".png"; the
    // text-set type reuses the document icon, so no icon is written for it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"application/x-wirelisk-document\">\n"
           "    <comment>Wirelisk Document</comment>\n"
           "    <icon name=\"application-x-wirelisk-document\"/>\n"
           "    <glob pattern=\"*.wkx\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"application/x-wirelisk-log\">\n"
           "    <comment>Wirelisk Log</comment>\n"
           "    <icon name=\"application-x-wirelisk-log\"/>\n"
           "    <glob pattern=\"*.wkl\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"application/x-wirelisk-text-set\">\n"
           "    <comment>Wirelisk Text Document</comment>\n"
           "    <sub-class-of type=\"text/plain\"/>\n"
           "    <icon name=\"application-x-wirelisk-document\"/>\n"
           "    <glob pattern=\"*.wkt\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string desktopEntry(const std::string& exePath)
{
    // Exec comes from execValue(), so the path is quoted and escaped; MimeType lists all three
    // types, each ending in ';'.
    return std::string(kEntryGroup) + "\n"
        "Type=Application\n"
        "Version=1.0\n"
        "Name=Wirelisk\n"
        "Comment=TCP/UDP/COM communication workbench\n"
        "Exec=" + DesktopAssociation::execValue(exePath) + "\n"
        "Icon=" + kProgramIconName + "\n"
        "Terminal=false\n"
        "Categories=Network;Development;\n"
        "MimeType=" + DesktopAssociation::kDocumentType + ";" + DesktopAssociation::kLogType + ";"
        + DesktopAssociation::kTextSetType + ";\n";
}

std::string iconFileName(const char* mimeType)
{
    // Example: "application/x-wirelisk-log" becomes "application-x-wirelisk-log.png".
    std::string name = mimeType;
    for (char& c : name)
        if (c == '/')
            c = '-';
    return name + ".png";
}

std::string findInstalledProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    const std::string list = path != nullptr && path[0] != '\0' ? path : "/usr/local/bin:/usr/bin:/bin";
    // splitList returns only non-empty items, so front() is always valid; relative PATH entries
    // are skipped.
    for (const std::string& folder : splitList(list, ':')) {
        if (folder.front() != '/')
            continue;
        const std::string candidate = (std::filesystem::path(folder) / name).string();
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Runs an installed tool on one folder, output discarded. The argument vector is fixed; no shell
// sees it. A tool that has not finished after 20 seconds is killed so the caller never hangs.
void runTool(const char* name, const std::string& folder)
{
    const std::string program = findInstalledProgram(name);
    // Only an absolute folder is passed to the tool.
    if (program.empty() || folder.empty() || folder.front() != '/')
        return;
    // The file actions run in order in the child, so descriptor 1 is already /dev/null when it is
    // copied onto 2.
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return;
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn takes char* arguments; these copies give writable buffers that outlive the call.
    std::string argv0 = name;
    std::string argv1 = folder;
    char* argv[] = {argv0.data(), argv1.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return;
    int status = 0;
    // 2000 polls 10 ms apart bound the wait; a waitpid error other than EINTR ends it without a
    // kill, and a timed-out child is killed and then reaped with a blocking wait.
    for (int i = 0; i < 2000; ++i) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return;
        const timespec pause {0, 10'000'000};
        ::nanosleep(&pause, nullptr);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

} // namespace

// Each root comes from UserDirs and falls back to a folder under /tmp when absent.
DesktopAssociation::DesktopAssociation()
    : DesktopAssociation(rootOrTemporary(platform::dataHome(), ".local/share"),
        rootOrTemporary(platform::configHome(), ".config"))
{
}

DesktopAssociation::DesktopAssociation(std::string dataHome, std::string configHome)
    : dataHome_(std::move(dataHome))
    , configHome_(std::move(configHome))
{
}

std::string DesktopAssociation::mimePackagePath() const
{
    return (std::filesystem::path(dataHome_) / "mime/packages/wirelisk.xml").string();
}

std::string DesktopAssociation::desktopEntryPath() const
{
    return (std::filesystem::path(dataHome_) / "applications" / kDesktopId).string();
}

std::string DesktopAssociation::mimeappsPath() const
{
    return (std::filesystem::path(configHome_) / "mimeapps.list").string();
}

std::string DesktopAssociation::programIconPath(int size) const
{
    const std::string n = std::to_string(size);
    return (std::filesystem::path(dataHome_) / "icons/hicolor" / (n + "x" + n) / "apps" / (std::string(kProgramIconName) + ".png")).string();
}

std::string DesktopAssociation::mimeIconPath(const char* mimeType, int size) const
{
    const std::string n = std::to_string(size);
    return (std::filesystem::path(dataHome_) / "icons/hicolor" / (n + "x" + n) / "mimetypes" / iconFileName(mimeType)).string();
}

std::string DesktopAssociation::execValue(const std::string& exePath)
{
    // Desktop entries quote an argument holding a reserved character and escape the quote, the
    // back quote, the dollar and the backslash inside the quotes; the key file's own string
    // escapes (doubled backslash, \n, \t, \r) apply on top.
    static const std::string reserved = " \t\n\r\"'\\><~|&;$*?#()`";
    // Example: "/opt/My App/w" holds a space and becomes "\"/opt/My App/w\" %f"; a path without
    // reserved characters stays bare.
    const bool quote = exePath.find_first_of(reserved) != std::string::npos;
    std::string argument;
    for (char c : exePath) {
        // '%' is doubled whether or not the path is quoted: "/x/100%/w" gives "/x/100%%/w %f".
        if (c == '%')
            argument += "%%";
        else if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            argument += std::string("\\") + c;
        else
            argument += c;
    }
    if (quote)
        argument = "\"" + argument + "\"";
    std::string value;
    // Example: one backslash in the path becomes two inside the quotes and four after this pass.
    for (char c : argument) {
        switch (c) {
        case '\\': value += "\\\\"; break;
        case '\n': value += "\\n"; break;
        case '\t': value += "\\t"; break;
        case '\r': value += "\\r"; break;
        default: value += c; break;
        }
    }
    return value + " %f";
}

bool DesktopAssociation::isAssociated() const
{
    std::string list;
    // A missing or unreadable mimeapps.list means not associated.
    if (!readText(mimeappsPath(), list))
        return false;
    bool listed = false;
    // Our id may sit anywhere in the list and in any [Default Applications] group.
    for (const std::string& value : valuesIn(list, kDefaultsGroup, kDocumentType))
        for (const std::string& id : splitList(value))
            listed = listed || id == kDesktopId;
    if (!listed)
        return false;
    std::string entry;
    if (!readText(desktopEntryPath(), entry))
        return false;
    // Only a non-empty Exec is required; the program it names is not checked.
    for (const std::string& exec : valuesIn(entry, kEntryGroup, "Exec"))
        if (!exec.empty())
            return true;
    return false;
}

int DesktopAssociation::associate(const std::string& exePath, const AssociationIcons& icons)
{
    struct stat info {};
    // Only existence as a regular file is checked; execute permission is not.
    if (exePath.empty() || ::stat(exePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return kNoProgram;

    // The same order as the removal undoes it: types, icons, the entry, then the defaults.
    if (!writeFile(mimePackagePath(), asBytes(mimePackage())))
        return kWriteFailed;
    // Program icons go to apps/, document and log icons to mimetypes/; the text-set type has no
    // icon set here.
    struct IconSet {
        const std::vector<IconImage>* images;
        const char* mimeType; // nullptr: the program icon
    };
    const IconSet sets[] = {{&icons.program, nullptr}, {&icons.document, kDocumentType}, {&icons.log, kLogType}};
    for (const IconSet& set : sets) {
        for (const IconImage& image : *set.images) {
            // Images with no size or no data are skipped, not treated as failures.
            if (image.size <= 0 || image.png.empty())
                continue;
            const std::string path = set.mimeType ? mimeIconPath(set.mimeType, image.size) : programIconPath(image.size);
            if (!writeFile(path, image.png))
                return kWriteFailed;
        }
    }
    if (!writeFile(desktopEntryPath(), asBytes(desktopEntry(exePath))))
        return kWriteFailed;
    std::string list;
    // A failed read leaves `list` empty, and editDefaults then yields a new [Default Applications]
    // group holding the three lines.
    readText(mimeappsPath(), list); // a missing file starts empty
    if (!writeFile(mimeappsPath(), asBytes(editDefaults(list, true))))
        return kWriteFailed;
    // Reached only when every write succeeded; an early return keeps the files written so far and
    // skips the cache tools.
    refresh();
    return kAssociated;
}

void DesktopAssociation::removeAssociation()
{
    std::string list;
    if (readText(mimeappsPath(), list)) {
        const std::string edited = editDefaults(list, false);
        // The file is rewritten only when the edit changed it; failed unlinks below are ignored,
        // which is how missing files are skipped.
        if (edited != list)
            writeFileAtomically(mimeappsPath(), asBytes(edited));
    }
    ::unlink(desktopEntryPath().c_str());
    ::unlink(mimePackagePath().c_str());

    // Icons were written in whatever sizes the caller gave; look in every size folder.
    std::error_code error;
    const std::filesystem::path hicolor = std::filesystem::path(dataHome_) / "icons/hicolor";
    // A missing icons folder sets `error` and the loop does nothing; at most 4096 entries are
    // visited, each tried as a size folder.
    std::filesystem::directory_iterator folder(hicolor, error);
    for (int i = 0; !error && i < 4096 && folder != std::filesystem::directory_iterator(); ++i) {
        const std::filesystem::path size = folder->path();
        ::unlink((size / "apps" / (std::string(kProgramIconName) + ".png")).c_str());
        for (const char* type : kOurTypes)
            ::unlink((size / "mimetypes" / iconFileName(type)).c_str());
        // Incrementing with an error code ends the loop on a failure instead of throwing.
        folder.increment(error);
    }
    refresh();
}

void DesktopAssociation::refresh() const
{
    // With the caches off the files are still written, but the tools never run.
    if (!refreshCaches_)
        return;
    // The tools run one after the other, so a refresh can block for about 40 seconds when both
    // time out.
    runTool("update-mime-database", (std::filesystem::path(dataHome_) / "mime").string());
    runTool("update-desktop-database", (std::filesystem::path(dataHome_) / "applications").string());
}

} // namespace wirelisk::platform
