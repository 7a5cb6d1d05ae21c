/*
 * Keeps preferences as named sections of typed values (32-bit numbers, strings, byte arrays) and
 * reads and writes them as an INI-style text file. load() checks the file and passes its text to
 * parse(). parse() reads it line by line into the same setValue path that the public setters use.
 * serialize() writes it back with escapes that parseQuoted undoes, and save() replaces the file
 * atomically. Sections and values are kept in insertion order in vectors, with case-folded maps
 * holding their positions, so any erase must rebuild the matching map. Section names use '/' as a
 * separator, and backslashes are read as '/'.
 */
#include "platform/PreferenceStore.h"

#include "platform/FileIo.h"
#include "platform/TextParse.h"
#include "platform/UserDirs.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace wirelisk::platform {
namespace {

// Written as the first line of every saved file; it starts with ';', so parse() skips it as a
// comment and it never counts as a skipped line.
constexpr std::string_view kFileComment =
    "; Wirelisk preferences. [SECTION] headers, then NAME=dword:<decimal>, "
    "NAME=\"<string>\" (escapes \\\\ \\\" \\n \\r \\t \\xNN) or NAME=hex:<bytes>.";
constexpr std::string_view kDwordPrefix = "dword:";
constexpr std::string_view kHexPrefix = "hex:";
constexpr char kHexDigits[] = "0123456789abcdef";

// Folds only ASCII A to Z; bytes of multi-byte UTF-8 sequences pass unchanged, so non-ASCII
// letters still compare by case.
char foldChar(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Names are compared as the registry compares them: without regard to ASCII case.
std::string fold(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), foldChar);
    return out;
}

// Only `text` is folded, so `lowerPrefix` must already be lower case; for example "DWORD:7"
// matches "dword:".
bool startsWithFolded(std::string_view text, std::string_view lowerPrefix)
{
    if (text.size() < lowerPrefix.size())
        return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        if (foldChar(text[i]) != lowerPrefix[i])
            return false;
    }
    return true;
}

// "Net\\Proxy" and "Net/Proxy" therefore name the same section, and the stored name always uses
// '/'.
std::string canonicalSection(std::string_view section)
{
    std::string out(section);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

// Only space and tab count here; an empty string returns false, so callers test emptiness
// separately.
bool hasBlankEnd(std::string_view text)
{
    return !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.back() == ' ' || text.back() == '\t');
}

bool isControl(unsigned char b)
{
    return b < 0x20 || b == 0x7F;
}

// Length of the well-formed UTF-8 sequence at the start of `text`, or 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF are not well formed).
std::size_t utf8SequenceLength(std::string_view text)
{
    // Reads text[0] unchecked: callers pass only non-empty text.
    const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // Second-byte bounds, narrowed below per lead byte: E0 needs A0 or more (no overlong forms),
    // ED at most 9F (no surrogates), F0 at least 90, and F4 at most 8F (nothing above U+10FFFF).
    // For example, ED A0 80 would be U+D800 and is refused because A0 > 9F.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 leads would only encode overlong forms of ASCII, so two-byte sequences start at
    // C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not well formed.
    if (text.size() < length)
        return 0;
    if (byteAt(1) < low || byteAt(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byteAt(i) < 0x80 || byteAt(i) > 0xBF)
            return 0;
    }
    return length;
}

// An empty string passes; callers that need a non-empty name check that themselves.
bool isPrintableUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = utf8SequenceLength(text);
        if (length == 0 || (length == 1 && isControl(static_cast<unsigned char>(text.front()))))
            return false;
        text.remove_prefix(length);
    }
    return true;
}

void appendHexByte(std::string& out, unsigned char b)
{
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0F];
}

// Writes `text` as a quoted string that parseQuoted reads back byte for byte. Bytes that are not
// well-formed UTF-8 and single-byte controls become \xNN. For example, 0x01 is written as \x01,
// while C3 A9 is copied as it is.
void appendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    while (!text.empty()) {
        const auto b = static_cast<unsigned char>(text.front());
        std::size_t length = 1;
        switch (b) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            length = utf8SequenceLength(text);
            if (length == 0 || (length == 1 && isControl(b))) {
                out += "\\x";
                appendHexByte(out, b);
                // A bad byte consumes only itself, so the bytes after it are examined again as
                // possible sequence starts.
                length = 1;
            } else {
                out.append(text.substr(0, length));
            }
            break;
        }
        text.remove_prefix(length);
    }
    out += '"';
}

// `text` starts after the opening quote and must end with the closing one.
bool parseQuoted(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"')
            return i + 1 == text.size();
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size())
            return false;
        switch (text[i]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // Both hex digits must lie inside the text; a missing closing quote after them is
            // caught by the final return.
            if (i + 2 >= text.size())
                return false;
            const int high = hexDigitValue(text[i + 1]);
            const int low = hexDigitValue(text[i + 2]);
            if (high < 0 || low < 0)
                return false;
            // Any byte, including 0 and bytes that are not UTF-8, can be decoded, so stored
            // strings are not limited to printable text.
            out += static_cast<char>(high * 16 + low);
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    // Reached only when the text ends without a closing quote.
    return false;
}

// Takes "0x" followed by up to 8 hex digits, which cannot exceed 32 bits, or up to 10 decimal
// digits checked in 64 bits. For example, 4294967296 has 10 digits but exceeds UINT32_MAX and is
// refused. A bare "0x" falls to the decimal branch and fails on 'x'.
bool parseDword(std::string_view text, std::uint32_t& out)
{
    std::uint64_t value = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        if (text.size() > 8)
            return false;
        for (const char c : text) {
            const int digit = hexDigitValue(c);
            if (digit < 0)
                return false;
            value = value * 16 + static_cast<std::uint64_t>(digit);
        }
    } else {
        if (text.empty() || text.size() > 10)
            return false;
        for (const char c : text) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + static_cast<std::uint64_t>(c - '0');
        }
        if (value > UINT32_MAX)
            return false;
    }
    out = static_cast<std::uint32_t>(value);
    return true;
}

// An odd count of digits is refused; empty text gives an empty byte array and succeeds.
bool parseHex(std::string_view text, Bytes& out)
{
    if (text.size() % 2 != 0)
        return false;
    out.clear();
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigitValue(text[i]);
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        out.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

// Like `mkdir -p`, with the private mode that per-user configuration folders get.
bool makeFolders(const std::string& folder)
{
    if (folder.empty())
        return true;
    for (std::size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        const std::string prefix = folder.substr(0, slash);
        struct stat info {};
        if (::mkdir(prefix.c_str(), 0700) != 0 && !(::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
            return false;
        if (slash == std::string::npos)
            break;
    }
    return true;
}

} // namespace

// An empty result, when no configuration home is known, leaves a store that loads as NotFound and
// whose save() writes nothing.
std::string defaultPreferencesPath()
{
    const std::optional<std::string> base = configHome();
    if (!base)
        return {};
    return (std::filesystem::path(*base) / "Trelvik" / "Wirelisk.ini").string();
}

PreferenceStore::PreferenceStore(std::string path)
    : path_(std::move(path))
{
}

// clear() comes first, so every failing status leaves the store empty. The size is checked from
// stat before reading, and readWholeFile is given the same limit.
LoadStatus PreferenceStore::load()
{
    clear();
    if (path_.empty())
        return LoadStatus::NotFound;
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0)
        return errno == ENOENT ? LoadStatus::NotFound : LoadStatus::Unreadable;
    if (!S_ISREG(info.st_mode))
        return LoadStatus::Unreadable;
    if (static_cast<std::uint64_t>(info.st_size) > kMaxFileSize)
        return LoadStatus::TooLarge;
    Bytes bytes;
    if (!readWholeFile(path_, bytes, kMaxFileSize))
        return LoadStatus::Unreadable;
    return parse(toText(bytes));
}

LoadStatus PreferenceStore::parse(std::string_view text)
{
    clear();
    if (text.size() > kMaxFileSize)
        return LoadStatus::TooLarge;
    // A leading UTF-8 byte order mark is dropped before the first line is read.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);

    constexpr std::size_t kNoSection = static_cast<std::size_t>(-1);
    std::size_t current = kNoSection;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trim(text.substr(0, end), kLineBlanks);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;

        if (line.front() == '[') {
            const std::string_view inner = line.size() >= 2 && line.back() == ']' ? trim(line.substr(1, line.size() - 2), kLineBlanks) : std::string_view {};
            const std::string name = canonicalSection(inner);
            if (isValidSectionName(name)) {
                sectionFor(name);
                // `current` is an index, not a reference, into sections_; parse never removes
                // sections, so it stays valid. A repeated header, in any case, resumes the first
                // section of that name.
                current = sectionIndex_.at(fold(name));
            } else {
                // The values below a garbled header belong to no known section, so they go too.
                current = kNoSection;
                ++skippedLines_;
            }
            continue;
        }

        const std::size_t equals = line.find('=');
        // Value lines before the first header, or below an invalid one, are counted and dropped.
        if (current == kNoSection || equals == std::string_view::npos) {
            ++skippedLines_;
            continue;
        }
        const std::string_view name = trim(line.substr(0, equals), kLineBlanks);
        const std::string_view value = trim(line.substr(equals + 1), kLineBlanks);
        Data data;
        bool ok = isValidValueName(name);
        // The type comes from the start of the value: a quote means a string, "dword:" (any case)
        // a number and "hex:" bytes. Anything else, such as a bare 5, is a skipped line.
        if (ok && value.starts_with('"')) {
            std::string bytes;
            ok = parseQuoted(value.substr(1), bytes);
            data = std::move(bytes);
        } else if (ok && startsWithFolded(value, kDwordPrefix)) {
            std::uint32_t number = 0;
            ok = parseDword(value.substr(kDwordPrefix.size()), number);
            data = number;
        } else if (ok && startsWithFolded(value, kHexPrefix)) {
            Bytes bytes;
            ok = parseHex(value.substr(kHexPrefix.size()), bytes);
            data = std::move(bytes);
        } else {
            ok = false;
        }
        if (!ok) {
            ++skippedLines_;
            continue;
        }
        // A name repeated within a section replaces the earlier value, so the last line wins.
        setValue(sections_[current].name, name, std::move(data));
    }
    return skippedLines_ == 0 ? LoadStatus::Ok : LoadStatus::LinesSkipped;
}

// Sections and values come out in insertion order, each value on one line. Sections without values
// are still written as headers. Numbers are always decimal and bytes lower-case hex, so the output
// parses back to the same contents.
std::string PreferenceStore::serialize() const
{
    std::string out(kFileComment);
    out += '\n';
    for (const Section& section : sections_) {
        out += "\n[";
        out += section.name;
        out += "]\n";
        for (const Value& value : section.values) {
            out += value.name;
            out += '=';
            if (const auto* number = std::get_if<std::uint32_t>(&value.data)) {
                out += kDwordPrefix;
                out += std::to_string(*number);
            } else if (const auto* text = std::get_if<std::string>(&value.data)) {
                appendQuoted(out, *text);
            } else {
                out += kHexPrefix;
                for (const std::uint8_t b : std::get<Bytes>(value.data))
                    appendHexByte(out, b);
            }
            out += '\n';
        }
    }
    return out;
}

// With no path there is nothing to write, and that counts as success.
bool PreferenceStore::save() const
{
    if (path_.empty())
        return true;
    const std::string text = serialize();
    // A file that load() would refuse must never replace a good one.
    if (text.size() > kMaxFileSize)
        return false;
    return makeFolders(std::filesystem::path(path_).parent_path().string()) && writeFileAtomically(path_, asBytes(text));
}

void PreferenceStore::clear()
{
    sections_.clear();
    sectionIndex_.clear();
    skippedLines_ = 0;
}

// The returned pointer points into the section's vector, so it lasts only until the next set or
// delete in that section.
const PreferenceStore::Value* PreferenceStore::findValue(std::string_view section, std::string_view name) const
{
    const auto found = sectionIndex_.find(fold(canonicalSection(section)));
    if (found == sectionIndex_.end())
        return nullptr;
    const Section& s = sections_[found->second];
    const auto value = s.index.find(fold(name));
    return value == s.index.end() ? nullptr : &s.values[value->second];
}

// Returns false and leaves `out` untouched both when the value is missing and when it is stored
// with another type; the other two getters work the same way.
bool PreferenceStore::getDword(std::string_view section, std::string_view name, std::uint32_t& out) const
{
    const Value* value = findValue(section, name);
    const auto* number = value != nullptr ? std::get_if<std::uint32_t>(&value->data) : nullptr;
    if (number == nullptr)
        return false;
    out = *number;
    return true;
}

bool PreferenceStore::getString(std::string_view section, std::string_view name, std::string& out) const
{
    const Value* value = findValue(section, name);
    const auto* text = value != nullptr ? std::get_if<std::string>(&value->data) : nullptr;
    if (text == nullptr)
        return false;
    out = *text;
    return true;
}

bool PreferenceStore::getBinary(std::string_view section, std::string_view name, Bytes& out) const
{
    const Value* value = findValue(section, name);
    const auto* bytes = value != nullptr ? std::get_if<Bytes>(&value->data) : nullptr;
    if (bytes == nullptr)
        return false;
    out = *bytes;
    return true;
}

bool PreferenceStore::hasValue(std::string_view section, std::string_view name) const
{
    return findValue(section, name) != nullptr;
}

bool PreferenceStore::setDword(std::string_view section, std::string_view name, std::uint32_t value)
{
    return setValue(section, name, value);
}

bool PreferenceStore::setString(std::string_view section, std::string_view name, std::string_view value)
{
    return setValue(section, name, std::string(value));
}

bool PreferenceStore::setBinary(std::string_view section, std::string_view name, ByteSpan value)
{
    return setValue(section, name, Bytes(value.begin(), value.end()));
}

// A name that already exists in any case keeps its original spelling and position; only the data
// changes. For example, setting "Width" and then "WIDTH" leaves one value named "Width" holding
// the second data. An invalid name makes the call return false without creating the section.
bool PreferenceStore::setValue(std::string_view section, std::string_view name, Data data)
{
    const std::string sectionName = canonicalSection(section);
    if (!isValidSectionName(sectionName) || !isValidValueName(name))
        return false;
    Section& s = sectionFor(sectionName);
    std::string key = fold(name);
    if (const auto found = s.index.find(key); found != s.index.end()) {
        s.values[found->second].data = std::move(data);
        return true;
    }
    // The index is recorded before push_back, so it equals the new element's position.
    s.index.emplace(std::move(key), s.values.size());
    s.values.push_back(Value {std::string(name), std::move(data)});
    return true;
}

// Creates an empty section when none matches. The returned reference is invalidated when sections_
// grows again.
PreferenceStore::Section& PreferenceStore::sectionFor(const std::string& canonicalName)
{
    std::string key = fold(canonicalName);
    if (const auto found = sectionIndex_.find(key); found != sectionIndex_.end())
        return sections_[found->second];
    sectionIndex_.emplace(std::move(key), sections_.size());
    sections_.push_back(Section {canonicalName, {}, {}});
    return sections_.back();
}

// Needed after erasing sections, because every later section shifts down one position.
void PreferenceStore::rebuildSectionIndex()
{
    sectionIndex_.clear();
    for (std::size_t i = 0; i < sections_.size(); ++i)
        sectionIndex_.emplace(fold(sections_[i].name), i);
}

// Erasing shifts the positions of later values, so the section's whole index is rebuilt. A section
// left with no values stays in place.
bool PreferenceStore::deleteValue(std::string_view section, std::string_view name)
{
    const auto found = sectionIndex_.find(fold(canonicalSection(section)));
    if (found == sectionIndex_.end())
        return false;
    Section& s = sections_[found->second];
    const auto value = s.index.find(fold(name));
    if (value == s.index.end())
        return false;
    s.values.erase(s.values.begin() + static_cast<std::ptrdiff_t>(value->second));
    s.index.clear();
    for (std::size_t i = 0; i < s.values.size(); ++i)
        s.index.emplace(fold(s.values[i].name), i);
    return true;
}

// Removes the section and every descendant, case-insensitively. Because the prefix ends in '/',
// deleting "a" removes "A/b" but not "ab". Returns false when nothing matched.
bool PreferenceStore::deleteSection(std::string_view section)
{
    const std::string key = fold(canonicalSection(section));
    const std::string childPrefix = key + '/';
    const auto before = sections_.size();
    std::erase_if(sections_, [&](const Section& s) {
        const std::string name = fold(s.name);
        return name == key || name.starts_with(childPrefix);
    });
    if (sections_.size() == before)
        return false;
    rebuildSectionIndex();
    return true;
}

// A section that exists only through a descendant counts as present; for example, with only "a/b"
// stored, hasSection("a") is true.
bool PreferenceStore::hasSection(std::string_view section) const
{
    const std::string key = fold(canonicalSection(section));
    if (sectionIndex_.contains(key))
        return true;
    const std::string childPrefix = key + '/';
    return std::any_of(sections_.begin(), sections_.end(), [&](const Section& s) { return fold(s.name).starts_with(childPrefix); });
}

std::vector<std::string> PreferenceStore::sectionNames() const
{
    std::vector<std::string> names;
    names.reserve(sections_.size());
    for (const Section& s : sections_)
        names.push_back(s.name);
    return names;
}

std::vector<std::string> PreferenceStore::valueNames(std::string_view section) const
{
    std::vector<std::string> names;
    const auto found = sectionIndex_.find(fold(canonicalSection(section)));
    if (found == sectionIndex_.end())
        return names;
    for (const Value& value : sections_[found->second].values)
        names.push_back(value.name);
    return names;
}

bool PreferenceStore::isValidSectionName(std::string_view section)
{
    const std::string name = canonicalSection(section);
    // A ']' would end a header early when the file is read back, and blank ends would be trimmed
    // away by parse().
    if (name.empty() || hasBlankEnd(name) || name.find(']') != std::string::npos || !isPrintableUtf8(name))
        return false;
    // No empty segment: "a//b", "/a" and "a/" would make the parent-child relation ambiguous.
    return name.front() != '/' && name.back() != '/' && name.find("//") == std::string::npos;
}

// '=' is refused because parse() splits a line at its first '='. A leading '[', ';' or '#' would
// make the line read back as a header or a comment.
bool PreferenceStore::isValidValueName(std::string_view name)
{
    if (name.empty() || hasBlankEnd(name) || name.find('=') != std::string_view::npos)
        return false;
    if (name.front() == '[' || name.front() == ';' || name.front() == '#')
        return false;
    return isPrintableUtf8(name);
}

} // namespace wirelisk::platform
