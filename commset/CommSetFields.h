#pragma once
// CommSetFields: every field of a communication set addressed by name, with its type, its range
// and its value in the forms people type. The headless runner edits sets through it
// ("port1.commType=1 setName=Demo"); tests use it to walk every field.
// Names are the field names of the set ("setName"), per port prefixed with "port1." or "port2."
// ("port2.tcpServerLocalPort", "port1.backColor"); socket options are
// "portN.socketOptions.IP_TTL" and its four siblings.
// The table is built once and immutable; any thread may read it.
#include "commset/CommSet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wirelisk::commset {

enum class FieldType {
    Integer,   // decimal or 0x-hex, within [minimum, maximum]; enum fields also take their names
    Boolean,   // 1/0, true/false, on/off, yes/no
    Address,   // dotted IPv4 address
    HexByte,   // one byte, 0x-hex or two hex digits
    Color,     // 0x00BBGGRR
    ByteString,// hex digits (blanks allowed), or @FILE for a file's contents
    Text,      // UTF-8 on the command line, Windows-31J in the set; @FILE reads a UTF-8 file
    Path,      // a native path
    Host,      // a host name or numeric address: printable ASCII without blanks, at most 255 bytes
    SocketOption, // "off", or the option's value (0..255, or true/false for the switches)
};

struct Field {
    std::string name;
    FieldType type = FieldType::Integer;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
    std::vector<std::string> choices; // names of an enumerated Integer field, by value
    std::vector<std::int64_t> only;   // an Integer field's only allowed values, when not empty
    bool textOnly = false;            // kept by the text form only; a .wkx has no place for it
    // One of these accessors is set, according to the type (a Text field stored as a byte
    // string uses `bytes`).
    std::function<std::int32_t&(CommSet&)> integer;
    std::function<std::uint32_t&(CommSet&)> word;
    std::function<std::uint8_t&(CommSet&)> byte;
    std::function<Bytes&(CommSet&)> bytes;
    std::function<std::string&(CommSet&)> text;
    std::function<SocketOptionBlock&(CommSet&)> options;
    SocketOptionBlock::Option option = SocketOptionBlock::IpTtl;
};

const std::vector<Field>& commSetFields();
const Field* findField(std::string_view name);

// Whether a value "@FILE" stands for the file's contents (the command line) or is the value itself
// (a set's text file, which must never make the reader open other files).
enum class FileArguments { Read, Literal };

// Sets one field from its typed form. Returns "" on success, otherwise a one-line explanation
// (unknown name, value out of range, unreadable file).
std::string setField(CommSet& set, std::string_view name, std::string_view value,
    FileArguments files = FileArguments::Read);
// "name=value" as people write it on a command line.
std::string setFieldAssignment(CommSet& set, std::string_view assignment);

// Brings every integer field into its range, as the settings dialog corrects a typed value: below
// the minimum becomes the minimum, above the maximum the maximum. A set read from a file passes
// through here before anything uses it, so no engine sees a port of 70000 or a 2 GiB buffer.
void clampToFieldRanges(CommSet& set);

// The names of the text-only fields whose value in `set` is not their default, and "portN.rules"
// for a port with responder rules: what a .wkx of the set would not keep.
std::vector<std::string> textOnlyFieldsInUse(const CommSet& set);

// The value of a field in the form setField accepts (text fields in UTF-8).
std::string fieldValueText(const CommSet& set, const Field& field);

// Hex digits as bytes, blanks, ':' and ',' allowed between them; false on anything else or an odd
// digit. The form of ByteString values.
bool parseHexBytes(std::string_view text, Bytes& out);
// Bytes as "01 02 FF", the form fieldValueText gives ByteString values.
std::string hexText(ByteSpan bytes);

} // namespace wirelisk::commset
