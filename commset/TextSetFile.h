#pragma once
// The text form of a communication set (".wkt"): TOML with every field under the name
// CommSetFields gives it ("setName", "[port1] tcpClientRemotePort", "socketOptions.IP_TTL"), so
// that a set can be kept in version control, compared and reviewed. Values are written as the
// command line takes them; text is UTF-8 in the file and Windows-31J in the set. A value the usual
// form cannot carry exactly (text that is not valid Windows-31J, a switch word other than 0 or 1,
// socket option bytes no option names) is written as "<field>.raw", its stored bytes or word, so
// that .wkx -> .wkt -> .wkx gives the same bytes. docs/text-sets.md describes the format.
// Free functions, no shared state; any thread may call them on its own CommSet.
#include "commset/CommSet.h"

#include <string>
#include <string_view>

namespace wirelisk::commset {

inline constexpr std::string_view kTextSetSuffix = ".wkt";

// Whether `path` names a text set: it ends in ".wkt", in any case.
bool isTextSetPath(std::string_view path);

// The whole text of a set (paths other than the fields' are not part of it).
std::string buildTextSet(const CommSet& set);

// Fills `set` from a text. The set is first reset to its defaults (paths kept), so a key left
// out keeps its field's default. On failure the set holds its defaults and `error` is one line,
// "SOURCE:LINE: KEY: what" (the key when there is one); `source` names the text in it.
bool parseTextSet(std::string_view text, std::string_view source, CommSet& set, std::string& error);

// The same for a set kept as the table `tableName` of a larger TOML text (a scenario's embedded
// set): only that table is read, and the lines named are the whole text's.
bool parseTextSetTable(std::string_view text, std::string_view source, std::string_view tableName, CommSet& set,
    std::string& error);

// The line of the first character toml++ cannot be trusted with (one beyond ASCII outside strings
// and comments), or 0 when there is none. Any reader of a TOML text asks this before parsing it.
std::size_t tomlUnsafeCharacterLine(std::string_view text);

// Reads a text set from `path`: only a regular file no larger than kCommSetMaxFileSize, opened
// without waiting on a FIFO or a device. `error` as parseTextSet's, the path as the source.
bool loadTextSet(CommSet& set, const std::string& path, std::string& error);

// Writes the text atomically (the old file stays until the new one is complete). A text larger
// than kCommSetMaxFileSize is not written, as it could not be read back.
bool saveTextSet(const CommSet& set, const std::string& path, std::string& error);

// Either form of set file, chosen by the name: ".wkt" the text form, anything else the binary
// ".wkx". The runner's commands and the window load and save through these.
// Loads `path`; "" when it loaded, otherwise one line that names the file and the reason.
std::string loadAnySet(CommSet& set, const std::string& path);
// Saves `set` to `path` in the form its name asks for; "" when saved, otherwise one line.
std::string saveAnySet(const CommSet& set, const std::string& path);
// What saving `set` to `path` would not keep, as one line naming the fields: settings only the
// text form holds (framing) when `path` is a .wkx. "" when nothing is lost.
std::string binaryFormLosses(const CommSet& set, const std::string& path);
// A responder rule on one line, as a TOML inline table of the keys the text form writes for it.
std::string ruleInlineTable(const responder::RuleSpec& rule);

} // namespace wirelisk::commset
