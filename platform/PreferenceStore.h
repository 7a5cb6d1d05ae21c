#pragma once
// PreferenceStore: the per-user store of named, typed values that the program keeps between runs,
// in place of a registry key. Values live in sections ("CMN", "PKT", "ProfUIS227", ...); a section
// name may be a path of segments joined by '/' ("ProfUIS227/Bars"), and '\' is accepted as the
// same separator and turned into '/'. Like registry key and value names, section and value names
// are matched without regard to ASCII case and keep the spelling they were first written with.
// Each value is a DWORD (32-bit unsigned), a string (raw bytes) or a binary blob.
//
// The store owns its values in memory. load() replaces them with the file's contents, save()
// writes them all back; nothing touches the file in between. A store built without a path lives
// only in memory: load() empties it and save() writes nothing and reports success.
//
// Thread: one thread (the user-interface thread) uses a store; it has no locking.
//
// File format (UTF-8 text, one item per line, '\n' or "\r\n" line ends):
//
//     ; Wirelisk preferences ...            comment line (';' or '#' first), ignored
//     [CMN]                                 section header
//     MAXLOG=dword:1000                     DWORD, decimal (reading also takes dword:0x3e8)
//     PATH="/home/me/logs"                  string, in double quotes
//     BLOB=hex:00ff10                       binary, two hex digits per byte
//
// In strings, '\' starts an escape: \\ \" \n \r \t and \xNN (two hex digits, one byte). Valid
// UTF-8 is written as is; every control byte and every byte that is not part of valid UTF-8 is
// written as \xNN, so the file stays readable text whatever the string holds. Blank lines and
// spaces or tabs around names, '=' and values are ignored; there are no comments after a value.
// When a section header or value name appears twice, the sections are merged and the last value
// wins. Comments and lines that could not be understood are not kept: save() writes the store's
// contents in order, under one comment line that restates this format.
#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace wirelisk::platform {

// The file the program's preferences live in: Trelvik/Wirelisk.ini under configHome() (UserDirs.h:
// $XDG_CONFIG_HOME, or .config in the home directory). Empty when no home directory can be found
// at all; a store built with an empty path keeps the preferences in memory only.
std::string defaultPreferencesPath();

// The outcome of load() or parse(). Only Unreadable and TooLarge mean the contents were lost.
enum class LoadStatus {
    Ok = 0,            // every line was understood
    NotFound = 1,      // no file at the path, or the store has no path: the store is empty (a first run)
    LinesSkipped = 2,  // read, but skippedLineCount() lines were garbled and left out
    Unreadable = 3,    // the file exists but could not be read (permissions, not a regular file, I/O error); the store is empty
    TooLarge = 4,      // the file or buffer is larger than kMaxFileSize; the store is empty
};

enum class ValueType { Dword = 0, String = 1, Binary = 2 };

class PreferenceStore {
public:
    // Preference files above this size are refused on reading, and save() refuses to write one.
    static constexpr std::size_t kMaxFileSize = std::size_t {4} << 20;

    // A store that lives only in memory.
    PreferenceStore() = default;
    // A store backed by the file at `path` (native, UTF-8). Starts empty; call load() to read it.
    explicit PreferenceStore(std::string path);

    const std::string& path() const { return path_; }

    // Replaces the contents with the file's. A missing file leaves the store empty (NotFound).
    LoadStatus load();
    // Replaces the contents with those read from `text`, in the file format above. The path stays.
    LoadStatus parse(std::string_view text);
    // Lines that the last load() or parse() skipped as garbled: values before the first section,
    // values under a garbled section header, malformed values and names that are not allowed.
    std::size_t skippedLineCount() const { return skippedLines_; }

    // The whole store in the file format above.
    std::string serialize() const;
    // Writes serialize() to the path atomically, creating missing folders (mode 0700) first.
    // True when written, or when the store has no path. False when the text would exceed
    // kMaxFileSize or a folder or the file could not be written; the old file is then kept.
    bool save() const;

    // Empties the store. The file is unchanged until save().
    void clear();

    // The getters leave `out` alone and return false when the section or value is missing or the
    // value has another type.
    bool getDword(std::string_view section, std::string_view name, std::uint32_t& out) const;
    bool getString(std::string_view section, std::string_view name, std::string& out) const;
    bool getBinary(std::string_view section, std::string_view name, Bytes& out) const;
    bool hasValue(std::string_view section, std::string_view name) const;

    // The setters create the section as needed and replace an existing value of any type, keeping
    // its place. They return false, changing nothing, when the section or value name is not allowed.
    bool setDword(std::string_view section, std::string_view name, std::uint32_t value);
    bool setString(std::string_view section, std::string_view name, std::string_view value);
    bool setBinary(std::string_view section, std::string_view name, ByteSpan value);

    // Returns whether the value existed.
    bool deleteValue(std::string_view section, std::string_view name);
    // Deletes the section and its subsections ("ProfUIS227" takes "ProfUIS227/Bars" with it).
    // Returns whether anything was deleted.
    bool deleteSection(std::string_view section);
    // True when the section or one of its subsections exists, even without values.
    bool hasSection(std::string_view section) const;

    // Names in file order, as first spelt.
    std::vector<std::string> sectionNames() const;
    std::vector<std::string> valueNames(std::string_view section) const;

    // Section names: non-empty '/'-separated segments (after turning '\' into '/'), each
    // non-empty, valid UTF-8, no control bytes, no ']', no space or tab at either end.
    static bool isValidSectionName(std::string_view section);
    // Value names: non-empty, valid UTF-8, no control bytes, no '=', not starting with '[', ';'
    // or '#', no space or tab at either end.
    static bool isValidValueName(std::string_view name);

private:
    using Data = std::variant<std::uint32_t, std::string, Bytes>; // index = ValueType

    struct Value {
        std::string name;
        Data data;
    };
    struct Section {
        std::string name;
        std::vector<Value> values;
        std::unordered_map<std::string, std::size_t> index; // folded name -> position in values
    };

    const Value* findValue(std::string_view section, std::string_view name) const;
    bool setValue(std::string_view section, std::string_view name, Data data);
    Section& sectionFor(const std::string& canonicalName);
    void rebuildSectionIndex();

    std::string path_;
    std::vector<Section> sections_;
    std::unordered_map<std::string, std::size_t> sectionIndex_; // folded name -> position in sections_
    std::size_t skippedLines_ = 0;
};

} // namespace wirelisk::platform
