/*
 * Converts a CommSet to and from a TOML text form, and chooses between that form and the binary
 * one by the file's suffix. buildTextSet walks commSetFields in order, opening a "[table]" header
 * whenever the part of a field's name before the first dot changes, and writes each value in its
 * usual form unless replaying that form on a probe set of defaults fails to give back the same
 * value, in which case it writes a ".raw" key with a comment; a port's responder rules follow its
 * fields as arrays of tables. Reading first scans the text with lineOfUnsafeCharacter, then parses
 * it with toml++ and hands the document to TextSetReader, which walks the tables recursively,
 * feeds each value through setField and applies socket option raw blocks only after the whole
 * walk. Every failed read leaves the set reset to its defaults, so a caller never sees a partly
 * read set.
 */
#include "commset/TextSetFile.h"

#include "commset/CommSetFields.h"
#include "commset/CommSetFile.h"

#include "platform/FileIo.h"
#include "responder/Responder.h"

// toml++ 3.3 asserts, or with NDEBUG under clang assumes, that a key starts with a key character,
// which a file such as "[\x1E" breaks; its parser then reports the error itself. Its checks are
// therefore left out whatever the build, so hostile input meets no assumption.
#define TOML_ASSERT(expr) static_cast<void>(0)
#pragma push_macro("NDEBUG")
#undef NDEBUG
#include <toml++/toml.h>
#pragma pop_macro("NDEBUG")

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace wirelisk::commset {
namespace {

constexpr std::string_view kRawKey = "raw";
constexpr std::string_view kRulesKey = "rules";
// The reader refuses a rules array longer than the responder takes, before looking at any of its
// rules.
constexpr std::size_t kMaxRules = responder::kMaxRules;
// With three characters per byte, a wrapped line of sixteen bytes holds 47 characters.
constexpr std::size_t kHexBytesPerLine = 16;

// ---- Writing -------------------------------------------------------------------------------

// A value as written: a TOML string, integer or boolean.
struct WrittenValue {
    std::string toml;   // as it stands in the file
    std::string parsed; // what the reader hands to setField for it
};

// Decodes each sequence from its lead byte: 110xxxxx starts two bytes, 1110xxxx three, 11110xxx
// four; any other lead byte, including a stray continuation byte, is rejected. Then it rejects
// overlong forms, code points above 0x10FFFF and surrogates. A TOML file must be UTF-8, so
// buildTextSet writes any value that fails here in its raw form.
bool validUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t code = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // The smallest code point each length may encode, indexed by length (indices 0 and 1 are
        // never used). C0 80 decodes to 0, below 0x80, and ED A0 80 decodes to 0xD800, a
        // surrogate; both are rejected.
        const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The C0 control characters and DEL, the characters a TOML string cannot hold bare.
bool isControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

// A basic string's escapes; in a multi-line one, line feeds stay and only the quotes that could
// end it early are escaped.
std::string escaped(std::string_view text, bool multiLine)
{
    // The output grows at least to the input's size; the eight spare characters cover a few
    // escapes before any reallocation.
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            // In a multi-line string a quote stays bare unless it is the last character, where it
            // would run into the closing """, or is followed by another quote, where two or three
            // together could close the string early. Example: say "hi" becomes say "hi\" before
            // the closing quotes.
            const bool risky = !multiLine || i + 1 == text.size() || text[i + 1] == '"';
            out += risky ? "\\\"" : "\"";
        } else if (c == '\n') {
            out += multiLine ? "\n" : "\\n";
        } else if (c == '\t') {
            out += multiLine ? "\t" : "\\t";
        } else if (c == '\r') {
            // A carriage return is escaped even in a multi-line string, so that it stays a
            // character of the text rather than being read as part of a line end.
            out += "\\r";
        } else if (isControl(u)) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(u));
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// A multi-line literal string shows the text as it is (a script reads as a script), when nothing
// in it needs an escape.
bool fitsMultiLineLiteral(std::string_view text)
{
    // A literal string has no escapes at all, so three single quotes inside would close it, and a
    // single quote at the very end would merge with the closing delimiter.
    if (text.find("'''") != std::string_view::npos || (!text.empty() && text.back() == '\''))
        return false;
    // Line feeds and tabs may stand bare in a multi-line literal; any other control character, a
    // carriage return included, sends the text to the multi-line basic form.
    return std::none_of(text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)) && c != '\n' && c != '\t'; });
}

// `text` must be valid UTF-8.
std::string tomlString(std::string_view text)
{
    // Text without a line feed always becomes a single-line basic string, whatever else it holds.
    if (text.find('\n') == std::string_view::npos)
        return "\"" + escaped(text, false) + "\"";
    // The line feed after the opening quotes is not part of the string.
    if (fitsMultiLineLiteral(text))
        return "'''\n" + std::string(text) + "'''";
    // Reached when the text has line feeds but cannot be a literal: line feeds and tabs stay as
    // they are, and the rest is escaped.
    return "\"\"\"\n" + escaped(text, true) + "\"\"\"";
}

// Hex bytes as hexText writes them, sixteen to a line once there are more, so that a change to a
// long send data shows as a change of one line.
std::string wrappedHex(ByteSpan bytes)
{
    // The arithmetic assumes two hex digits and one separator per byte, so index 47 is the
    // separator after the 16th byte and every 48th character after it is the next one. Twenty
    // bytes give 59 characters; index 47 becomes a line feed, leaving lines of 16 and 4 bytes.
    std::string hex = hexText(bytes);
    if (bytes.size() <= kHexBytesPerLine)
        return hex;
    for (std::size_t at = 3 * kHexBytesPerLine - 1; at < hex.size(); at += 3 * kHexBytesPerLine)
        hex[at] = '\n';
    // The closing line feed puts the closing quotes on a line of their own; the line feeds also
    // make tomlString choose a multi-line form. Sixteen bytes or fewer stay on one line.
    return hex + "\n";
}

// What setField gets for a TOML integer: colours and bytes are hex in their usual form.
std::string integerText(const Field& field, std::int64_t value)
{
    // Only colours and hex bytes are given in hex; a HexByte value of 255 becomes "0xFF", while an
    // Integer field's 255 stays "255".
    if (field.type != FieldType::Color && field.type != FieldType::HexByte)
        return std::to_string(value);
    // A negative value stays decimal, because printing it through the unsigned cast would give a
    // huge hexadecimal number.
    if (value < 0)
        return std::to_string(value);
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIX64, static_cast<std::uint64_t>(value));
    return text;
}

// `format` sets the written form and integerText the parsed one, so the two may differ in padding:
// a colour 0x1234 is written 0x001234 while setField receives "0x1234".
WrittenValue integerValue(const Field& field, std::int64_t value, const char* format)
{
    char text[24];
    std::snprintf(text, sizeof text, format, static_cast<long long>(value));
    return {text, integerText(field, value)};
}

// The file gets the quoted and escaped form, while setField gets the text itself, just as the
// reader would after toml++ removes the quoting.
WrittenValue stringValue(std::string text)
{
    return {tomlString(text), text};
}

// The usual form of a field's value. Its `parsed` text may set a different value (a switch word
// of 2 becomes 1); the writer checks that and writes the raw form instead.
WrittenValue usualValue(const CommSet& constSet, const Field& field)
{
    CommSet& set = const_cast<CommSet&>(constSet); // the accessors only read here
    switch (field.type) {
    case FieldType::Integer: {
        // An Integer field that has names for its values is written as the name of its current
        // value, quoted; a value outside the list, such as -1, is written as a bare number.
        const std::int32_t value = field.integer(set);
        if (value >= 0 && static_cast<std::size_t>(value) < field.choices.size())
            return stringValue(field.choices[static_cast<std::size_t>(value)]);
        return integerValue(field, value, "%lld");
    }
    case FieldType::Boolean: {
        // Written unquoted, so the text is read back as a TOML value rather than as a string.
        const std::string text = fieldValueText(set, field);
        return {text, text};
    }
    case FieldType::Color:
        // At least six hex digits, so a colour above 0xFFFFFF is written with more digits rather
        // than truncated.
        return integerValue(field, field.word(set), "0x%06llX");
    case FieldType::HexByte:
        return integerValue(field, field.byte(set), "0x%02llX");
    case FieldType::ByteString:
        return stringValue(wrappedHex(field.bytes(set)));
    case FieldType::SocketOption: {
        const std::string text = fieldValueText(set, field);
        // "true" and "false" stand as TOML booleans and "off" as a quoted string; any other text
        // is written unquoted and must read as a TOML value of its own.
        if (text == "true" || text == "false")
            return {text, text};
        if (text == "off")
            return stringValue(text);
        return {text, text};
    }
    // These four types go on to the quoted text below.
    case FieldType::Address:
    case FieldType::Text:
    case FieldType::Path:
    case FieldType::Host:
        break;
    }
    return stringValue(fieldValueText(set, field));
}

// Compares one field of two sets through whichever accessor the field has, in a fixed order. A
// field with none of them is a socket option, and two options match when their entries agree on
// both the enabled flag and the value.
bool sameValue(const Field& field, const CommSet& constA, const CommSet& constB)
{
    CommSet& a = const_cast<CommSet&>(constA);
    CommSet& b = const_cast<CommSet&>(constB);
    if (field.integer)
        return field.integer(a) == field.integer(b);
    if (field.word)
        return field.word(a) == field.word(b);
    if (field.byte)
        return field.byte(a) == field.byte(b);
    if (field.bytes)
        return field.bytes(a) == field.bytes(b);
    if (field.text)
        return field.text(a) == field.text(b);
    const auto entryA = field.options(a).entry(field.option);
    const auto entryB = field.options(b).entry(field.option);
    return entryA.enabled == entryB.enabled && entryA.value == entryB.value;
}

// Only these four types have a raw form; a field of any other type whose usual form is inexact is
// still written in its usual form.
bool hasRawForm(const Field& field)
{
    return field.type == FieldType::Boolean || field.type == FieldType::Color || field.type == FieldType::Text
        || field.type == FieldType::Path;
}

// The stored value of a field that has a raw form: the word, or the bytes in hex.
std::string rawValue(const CommSet& constSet, const Field& field)
{
    // A switch is written as its stored number (for example 2) and a colour as eight hex digits
    // with 0x; text and byte fields go as wrapped hex in a string, so bytes that are not valid
    // UTF-8 survive.
    CommSet& set = const_cast<CommSet&>(constSet);
    char text[24];
    if (field.type == FieldType::Boolean) {
        std::snprintf(text, sizeof text, "%d", field.integer(set));
        return text;
    }
    if (field.type == FieldType::Color) {
        std::snprintf(text, sizeof text, "0x%08X", field.word(set));
        return text;
    }
    return tomlString(field.bytes ? wrappedHex(field.bytes(set)) : wrappedHex(asBytes(field.text(set))));
}

// "port1.socketOptions.IP_TTL" -> table "port1", key "socketOptions.IP_TTL"; "setName" -> "", "setName".
std::pair<std::string, std::string> tableAndKey(const std::string& name)
{
    // Only the first dot separates the table; everything after it, further dots included, is the
    // key within that table.
    const auto dot = name.find('.');
    if (dot == std::string::npos)
        return {"", name};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Ports are counted from 0 in code and from 1 in the file: port 0 gives "port1.socketOptions".
std::string socketOptionsName(std::size_t port)
{
    return "port" + std::to_string(port + 1) + ".socketOptions";
}

// The block's bytes up to its last non-zero one.
std::string rawBlock(const SocketOptionBlock& block)
{
    // Trailing zero bytes are left out: a block starting 01 02 followed only by zeros is written
    // "01 02", and a block of zeros becomes an empty string. The reader copies the listed bytes
    // over a cleared block.
    const auto& raw = block.raw();
    std::size_t used = raw.size();
    while (used > 0 && raw[used - 1] == 0)
        --used;
    return tomlString(wrappedHex(ByteSpan(raw.data(), used)));
}

// A rule's text as a literal string when nothing in it needs an escape, so a regular expression
// reads as written; otherwise as any other text.
std::string ruleString(const std::string& text)
{
    // Single quotes take everything literally, so a text holding a single quote or a control
    // character falls back to tomlString. A pattern such as \d+ is written '\d+' rather than
    // "\\d+".
    const bool literal = text.find('\'') == std::string::npos
        && std::none_of(text.begin(), text.end(), [](char c) { return isControl(static_cast<unsigned char>(c)); });
    return literal ? "'" + text + "'" : tomlString(text);
}

// A rule's keys that differ from a new rule's, as "key = value"; with `oneLine` no string spans
// lines.
std::vector<std::string> ruleKeyLines(const responder::RuleSpec& rule, bool oneLine)
{
    // A default RuleSpec supplies the usual values: numbers equal to them and false flags are left
    // out, optional texts only appear when set, while match is always written and offset and value
    // whenever match is "byte". With `oneLine`, a text holding a line feed becomes a single-line
    // escaped string, so the result fits on one line for ruleInlineTable.
    std::vector<std::string> lines;
    const responder::RuleSpec fresh;
    {
        auto text = [&](const char* key, const std::string& value) {
            const bool escape = oneLine && value.find('\n') != std::string::npos;
            lines.push_back(std::string(key) + " = " + (escape ? "\"" + escaped(value, false) + "\"" : ruleString(value)));
        };
        auto optional = [&](const char* key, const std::optional<std::string>& value) {
            if (value)
                text(key, *value);
        };
        auto number = [&](const char* key, std::int64_t value, std::int64_t usual) {
            if (value != usual)
                lines.push_back(std::string(key) + " = " + std::to_string(value));
        };
        auto flag = [&](const char* key, bool value) {
            if (value)
                lines.push_back(std::string(key) + " = true");
        };
        if (!rule.name.empty())
            text("name", rule.name);
        text("match", rule.match);
        optional("bytes", rule.bytes);
        optional("text", rule.text);
        optional("regex", rule.regex);
        if (rule.match == "byte") {
            lines.push_back("offset = " + std::to_string(rule.offset));
            lines.push_back("value = " + std::to_string(rule.value));
        }
        number("mask", rule.mask, fresh.mask);
        optional("replyBytes", rule.replyBytes);
        optional("replyText", rule.replyText);
        optional("replyFile", rule.replyFile);
        number("delayMs", rule.delayMs, fresh.delayMs);
        number("repeat", rule.repeat, fresh.repeat);
        number("intervalMs", rule.intervalMs, fresh.intervalMs);
        flag("closeAfter", rule.closeAfter);
        flag("once", rule.once);
    }
    return lines;
}

// The rules of a port as "[[portN.rules]]" tables.
std::string ruleTables(const std::vector<responder::RuleSpec>& rules, std::size_t port)
{
    // Each rule gets its own "[[portN.rules]]" header after a blank line; a port without rules
    // adds nothing.
    std::string out;
    for (const responder::RuleSpec& rule : rules) {
        out += "\n[[port" + std::to_string(port + 1) + ".rules]]\n";
        for (const std::string& line : ruleKeyLines(rule, false))
            out += line + "\n";
    }
    return out;
}

// Written on the line above each raw key, to tell a reader of the file why the value is not in its
// usual form.
constexpr std::string_view kRawComment = "# As stored: the usual form of this value cannot carry it exactly.\n";

// ---- Reading -------------------------------------------------------------------------------

bool isAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

// The characters that, besides a comma, a closing bracket or brace and a comment sign, end a bare
// value in the scan below.
bool isBlankOrBreak(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// toml++ 3.3 reaches undefined behaviour when it asks whether certain characters beyond ASCII
// (Latin-1 letters, Cyrillic, kana and others) are whitespace. It asks outside strings, inside
// quoted keys and after a backslash in a multi-line basic string; no set has such a character in
// those places, so the text is looked through first. Returns the line of the first one, or 0.
std::size_t lineOfUnsafeCharacter(std::string_view t)
{
    // Reads past the end give '\0', so look-aheads near the end of the text need no bounds checks
    // of their own.
    auto at = [&t](std::size_t k) { return k < t.size() ? t[k] : '\0'; };
    // Lines count from 1, so a returned 0 can only mean that nothing was found.
    std::size_t line = 1;
    std::size_t i = t.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; // a byte order mark
    // A quote opens a string only where a key or a value may start; elsewhere it is a stray
    // character the parser reads on from.
    char previous = '\n';
    std::string nesting; // open arrays and inline tables of the value being read
    while (i < t.size()) {
        const char c = t[i];
        // True when the last character that was not a blank lets a key or a value begin here; '.'
        // counts because dotted keys continue after it.
        const bool tokenStart = previous == '\n' || previous == '=' || previous == '[' || previous == '{'
            || previous == ',' || previous == '.';
        // A value begins only after '=' or, inside an array, after its '[' or a comma; after '{'
        // or a comma in an inline table a key follows, which tokenStart covers.
        const bool valueStart = previous == '=' || (!nesting.empty() && nesting.back() == '[' && (previous == '[' || previous == ','));
        // Bracket tracking starts again on every line, so each line begins in key position.
        if (previous == '\n')
            nesting.clear();
        // previous becomes 'x', a character that starts neither a key nor a value, so what follows
        // the bare value is not taken as a new token.
        if (valueStart && c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '"' && c != '\'' && c != '[' && c != '{') {
            // A bare value (number, date, boolean): the parser reads it up to a blank, a comma,
            // a closing bracket or brace or a comment, whatever it holds ("1{=\"...").
            for (; i < t.size() && !isBlankOrBreak(t[i]) && t[i] != ',' && t[i] != ']' && t[i] != '}' && t[i] != '#'; ++i)
                if (!isAscii(t[i]))
                    return line;
            previous = 'x';
            continue;
        }
        // Blanks do not change `previous`, so in a = "x" the quote still counts as coming right
        // after '='.
        if (c != ' ' && c != '\t' && c != '\r')
            previous = c;
        if (c == '[' || c == '{') {
            // Opens an array or inline table only where a value starts; a table header's bracket
            // at the start of a line is left out of the nesting.
            if (valueStart)
                nesting.push_back(c);
            else if (!tokenStart)
                previous = 'x';
        } else if ((c == ']' || c == '}') && !nesting.empty() && nesting.back() == (c == ']' ? '[' : '{')) {
            nesting.pop_back();
        }
        // Everything outside strings and comments moves on one character at a time; a line feed
        // also counts the line.
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '#') {
            // A comment runs to the end of its line; the line feed itself is counted on the next
            // round.
            while (i < t.size() && t[i] != '\n')
                ++i;
        } else if (!tokenStart && (c == '"' || c == '\'')) {
            // A quote that does not start a token is a stray character the parser reads on from,
            // so only that character is skipped.
            ++i;
        } else if ((c == '"' || c == '\'') && at(i + 1) == c && at(i + 2) == c) {
            // A multi-line string: its body may hold any character, so only the closing triple and
            // backslash escapes are examined. Up to two quotes right after the closing triple
            // still belong to the string, which is why they are consumed.
            for (i += 3; i < t.size();) {
                if (t[i] == c && at(i + 1) == c && at(i + 2) == c) {
                    i += 3;
                    for (int quote = 0; quote < 2 && at(i) == c; ++quote) // quotes just before the end
                        ++i;
                    break;
                }
                // After a backslash in a multi-line basic string the parser examines the next
                // character, so it must be ASCII; a backslash before blanks and line ends makes it
                // skip them all and examine the first character after the run, which must be ASCII
                // too.
                if (c == '"' && t[i] == '\\') {
                    ++i;
                    if (!isAscii(at(i)))
                        return line;
                    if (isBlankOrBreak(at(i))) {
                        for (; i < t.size() && isBlankOrBreak(t[i]); ++i)
                            line += t[i] == '\n' ? 1 : 0;
                        if (!isAscii(at(i)))
                            return line;
                        continue;
                    }
                }
                // Line feeds inside the string still count, so later reports give the right line.
                line += at(i) == '\n' ? 1 : 0;
                ++i;
            }
        } else if (c == '"' || c == '\'') {
            // A single-line string ends at its matching quote or at the end of the line. In a
            // basic string a backslash skips the next character, so \" does not end it, unless
            // that character is a line feed. Whether any character is beyond ASCII is only
            // remembered, since that matters only for a key.
            bool beyondAscii = false;
            for (++i; i < t.size() && t[i] != c && t[i] != '\n'; ++i) {
                if (c == '"' && t[i] == '\\' && at(i + 1) != '\n')
                    ++i;
                else
                    beyondAscii = beyondAscii || !isAscii(t[i]);
            }
            // An unterminated string leaves the line feed for the outer loop, which counts the
            // line.
            if (at(i) == c)
                ++i;
            // A quoted key: followed by '=', '.' or the ']' of a table header.
            std::size_t next = i;
            while (at(next) == ' ' || at(next) == '\t')
                ++next;
            // A string followed, after blanks, by '=', '.' or ']' is a quoted key, and a key with
            // a character beyond ASCII is reported; the same string used as a value is left alone.
            if (beyondAscii && (at(next) == '=' || at(next) == '.' || at(next) == ']'))
                return line;
        } else if (!isAscii(c)) {
            // A character beyond ASCII in a bare key, a header or anywhere else outside strings
            // and comments.
            return line;
        } else {
            ++i;
        }
    }
    return 0;
}

// Applies a parsed document to a CommSet field by field, stopping at the first problem and keeping
// its message in error_. Socket option raw blocks are only buffered while walking and are written
// by read() after the walk, so a raw block and a named option of the same port can be refused
// whatever their order in the file.
class TextSetReader {
public:
    TextSetReader(std::string_view source, CommSet& set) : source_(source), set_(set) {}

    bool read(const toml::table& document)
    {
        // Values are written into the set while walking; on failure the caller resets the set.
        if (!walk(document, ""))
            return false;
        for (std::size_t port = 0; port < rawBlocks_.size(); ++port) {
            if (!rawBlocks_[port])
                continue;
            // A raw block and a named option describe the same block, so together they are
            // refused; the message points at the raw key's line and names the first option key met
            // on that port.
            if (!optionKey_[port].empty())
                return fail(rawBlockLine_[port], socketOptionsName(port) + ".raw",
                    "cannot be given together with " + optionKey_[port]);
            SocketOptionBlock& block = set_.ports[port].socketOptions;
            // readRawBlock has capped the list at the block's size, so the copy fits; bytes beyond
            // the list keep the cleared state.
            block.clear();
            std::copy(rawBlocks_[port]->begin(), rawBlocks_[port]->end(), block.raw().begin());
        }
        return true;
    }

    const std::string& error() const { return error_; }

private:
    // Builds "source:line: key: what", e.g. "a.wkt:12: setName: unknown key"; with an empty key
    // the "key: " part is left out. It always returns false, so callers can return its result.
    bool fail(std::uint32_t line, const std::string& key, const std::string& what)
    {
        error_ = std::string(source_) + ":" + std::to_string(line) + ": " + (key.empty() ? "" : key + ": ") + what;
        return false;
    }

    static bool isPortTable(const std::string& name) { return name == "port1" || name == "port2"; }

    // Gives the port index of "port1.socketOptions" or "port2.socketOptions", and -1 for any other
    // name.
    static int socketOptionsPort(const std::string& name)
    {
        for (std::size_t port = 0; port < 2; ++port)
            if (name == socketOptionsName(port))
                return static_cast<int>(port);
        return -1;
    }

    // `prefix` is the dotted path of the tables above, so `name` is a field's full name. The line
    // comes from the key, or from its value when toml++ recorded no line for the key.
    bool walk(const toml::table& table, const std::string& prefix)
    {
        for (auto&& [key, node] : table) {
            const std::string name = prefix + std::string(key.str());
            const std::uint32_t line = key.source().begin.line ? key.source().begin.line : node.source().begin.line;
            // A quoted key with a dot would name a field a second way.
            if (key.str().empty() || key.str().find('.') != std::string_view::npos)
                return fail(line, name, "unknown key");
            // "rules" is taken as the rules array only directly under a port table.
            if (key.str() == kRulesKey && (prefix == "port1." || prefix == "port2.")) {
                if (!readRules(prefix == "port2." ? 1 : 0, node, line))
                    return false;
                continue;
            }
            // A table that carries a field's name can only be its raw form, since a dotted key
            // such as x.raw = 1 makes x a table; port and socketOptions tables are walked into;
            // any other table is unknown.
            if (const toml::table* inner = node.as_table()) {
                if (const Field* field = findField(name)) {
                    if (!readRawTable(*field, *inner, line))
                        return false;
                } else if (isPortTable(name) || socketOptionsPort(name) >= 0) {
                    if (!walk(*inner, name + "."))
                        return false;
                } else {
                    return fail(line, name, "unknown key");
                }
                continue;
            }
            if (!readValue(name, node, line))
                return false;
        }
        return true;
    }

    // An empty table gives no value for the field, and any key other than "raw" is unknown.
    bool readRawTable(const Field& field, const toml::table& table, std::uint32_t line)
    {
        if (table.empty())
            return fail(line, field.name, "expects a value");
        for (auto&& [key, node] : table) {
            const std::string name = field.name + "." + std::string(key.str());
            if (key.str() != kRawKey)
                return fail(key.source().begin.line ? key.source().begin.line : line, name, "unknown key");
            if (!readRaw(field, node))
                return false;
        }
        return true;
    }

    bool readValue(const std::string& name, const toml::node& node, std::uint32_t line)
    {
        const std::size_t lastDot = name.rfind('.');
        // socketOptions.raw under a port table reaches here as "portN.socketOptions.raw", a block
        // for the whole port rather than a field's raw form.
        if (lastDot != std::string::npos && name.substr(lastDot + 1) == kRawKey) {
            const int port = socketOptionsPort(name.substr(0, lastDot));
            if (port >= 0)
                return readRawBlock(static_cast<std::size_t>(port), node, line);
        }
        const Field* field = findField(name);
        if (field == nullptr)
            return fail(line, name, "unknown key");
        std::string text;
        // Only the node's type is checked here; whether the text is a valid value for the field is
        // up to setField.
        if (!valueText(*field, node, text))
            return fail(line, name, expectation(*field));
        if (const std::string error = setField(set_, name, text, FileArguments::Literal); !error.empty())
            return fail(line, name, error);
        // The first named option per port is remembered, only for read()'s message when that port
        // also has a raw block.
        if (field->type == FieldType::SocketOption) {
            const std::size_t port = name.compare(0, 6, "port2.") == 0 ? 1 : 0;
            if (optionKey_[port].empty())
                optionKey_[port] = name;
        }
        return true;
    }

    // These types are read only from strings; a number or boolean for them gives "expects a
    // string".
    static bool stringOnly(const Field& field)
    {
        return field.type == FieldType::Text || field.type == FieldType::Path || field.type == FieldType::ByteString
            || field.type == FieldType::Address || field.type == FieldType::Host;
    }

    static std::string expectation(const Field& field)
    {
        if (stringOnly(field))
            return "expects a string";
        return "expects a string, a whole number or true/false";
    }

    // A string is passed on as it stands; an integer goes through integerText, so a hex byte
    // written 0xFF or 255 both reach setField as "0xFF"; a boolean becomes "true" or "false". Any
    // other TOML type, such as a float or a date, fails.
    static bool valueText(const Field& field, const toml::node& node, std::string& text)
    {
        if (const auto* s = node.as_string()) {
            text = s->get();
            return true;
        }
        if (stringOnly(field))
            return false;
        if (const auto* i = node.as_integer()) {
            text = integerText(field, i->get());
            return true;
        }
        if (const auto* b = node.as_boolean()) {
            text = b->get() ? "true" : "false";
            return true;
        }
        return false;
    }

    static std::uint32_t lineOf(const toml::node& node, std::uint32_t fallback)
    {
        return node.source().begin.line ? node.source().begin.line : fallback;
    }

    // "[[portN.rules]]": an array of tables, one rule each, checked as the responder compiles it.
    bool readRules(std::size_t port, const toml::node& node, std::uint32_t line)
    {
        const std::string arrayName = "port" + std::to_string(port + 1) + ".rules";
        const toml::array* array = node.as_array();
        // rules = [{ ... }] is also an array of tables and is accepted the same way.
        if (array == nullptr)
            return fail(line, arrayName, "expects tables ([[" + arrayName + "]])");
        if (array->size() > kMaxRules)
            return fail(line, arrayName, "holds more than " + std::to_string(kMaxRules) + " rules");
        std::vector<responder::RuleSpec>& rules = set_.ports[port].rules;
        // Rules read from the file replace the port's existing rules; if one fails, parseTextSetIn
        // resets the whole set.
        rules.clear();
        for (std::size_t i = 0; i < array->size(); ++i) {
            const toml::node& element = *array->get(i);
            const std::string ruleName = arrayName + "[" + std::to_string(i + 1) + "]";
            const std::uint32_t ruleLine = lineOf(element, line);
            const toml::table* table = element.as_table();
            if (table == nullptr)
                return fail(ruleLine, ruleName, "expects a table");
            responder::RuleSpec spec;
            // The line of each key is kept, so that an error compileRule reports for a key points
            // at that key's line.
            std::vector<std::pair<std::string, std::uint32_t>> keyLines;
            for (auto&& [key, value] : *table) {
                const std::string k(key.str());
                const std::uint32_t keyLine = key.source().begin.line ? key.source().begin.line : lineOf(value, ruleLine);
                if (!readRuleKey(spec, k, value))
                    return fail(keyLine, ruleName + "." + k, ruleKeyProblem(k));
                keyLines.emplace_back(k, keyLine);
            }
            responder::CompiledRule compiled;
            std::string badKey;
            std::string what;
            // The rule is compiled only to check it, with its 1-based position; the compiled form
            // is dropped and the spec kept.
            if (!responder::compileRule(spec, i + 1, compiled, badKey, what)) {
                std::uint32_t badLine = ruleLine;
                // Without a key of that name among the rule's keys, the error points at the rule's
                // own line.
                for (const auto& [k, l] : keyLines)
                    if (k == badKey)
                        badLine = l;
                return fail(badLine, ruleName + "." + badKey, what);
            }
            rules.push_back(std::move(spec));
        }
        return true;
    }

    // Called after readRuleKey refused a key: a key that is not a rule key is unknown, and for a
    // known one the message names the type it needs.
    static std::string ruleKeyProblem(const std::string& key)
    {
        if (std::find(std::begin(responder::kRuleKeys), std::end(responder::kRuleKeys), key) == std::end(responder::kRuleKeys))
            return "unknown key";
        if (key == "closeAfter" || key == "once")
            return "expects true or false";
        if (key == "offset" || key == "value" || key == "mask" || key == "delayMs" || key == "repeat" || key == "intervalMs")
            return "expects a whole number";
        return "expects a string";
    }

    // Finds the member a key belongs to and stores the value only when the node has that member's
    // type: a string for the texts, an integer for the numbers, a boolean for the flags. An
    // unknown key matches no member and returns false.
    static bool readRuleKey(responder::RuleSpec& spec, const std::string& key, const toml::node& value)
    {
        const auto* text = value.as_string();
        const auto* number = value.as_integer();
        const auto* flag = value.as_boolean();
        std::optional<std::string>* optionalText = key == "bytes" ? &spec.bytes
            : key == "text"                                       ? &spec.text
            : key == "regex"                                      ? &spec.regex
            : key == "replyBytes"                                 ? &spec.replyBytes
            : key == "replyText"                                  ? &spec.replyText
            : key == "replyFile"                                  ? &spec.replyFile
                                                                  : nullptr;
        if (optionalText) {
            if (text)
                *optionalText = text->get();
            return text != nullptr;
        }
        if (key == "name" || key == "match") {
            if (text)
                (key == "name" ? spec.name : spec.match) = text->get();
            return text != nullptr;
        }
        std::int64_t* integer = key == "offset" ? &spec.offset
            : key == "value"                    ? &spec.value
            : key == "mask"                     ? &spec.mask
            : key == "delayMs"                  ? &spec.delayMs
            : key == "repeat"                   ? &spec.repeat
            : key == "intervalMs"               ? &spec.intervalMs
                                                : nullptr;
        if (integer) {
            if (number)
                *integer = number->get();
            return number != nullptr;
        }
        bool* boolean = key == "closeAfter" ? &spec.closeAfter : key == "once" ? &spec.once : nullptr;
        if (boolean && flag)
            *boolean = flag->get();
        return boolean != nullptr && flag != nullptr;
    }

    // A switch accepts any 32-bit signed number, so 2 is stored as 2; a colour accepts 0 to
    // 0xFFFFFFFF. Text and byte fields take a string of hex bytes, and text fields get those bytes
    // as they are, valid UTF-8 or not.
    bool readRaw(const Field& field, const toml::node& node)
    {
        const std::string name = field.name + ".raw";
        const std::uint32_t line = node.source().begin.line;
        if (!hasRawForm(field))
            return fail(line, name, "this field has no raw form");
        if (field.type == FieldType::Boolean || field.type == FieldType::Color) {
            const auto* integer = node.as_integer();
            const bool isWord = field.type == FieldType::Color;
            const std::int64_t lowest = isWord ? 0 : INT32_MIN;
            const std::int64_t highest = isWord ? std::int64_t {UINT32_MAX} : INT32_MAX;
            if (integer == nullptr || integer->get() < lowest || integer->get() > highest)
                return fail(line, name, isWord ? "expects a whole number 0..0xFFFFFFFF" : "expects a 32-bit whole number");
            if (isWord)
                field.word(set_) = static_cast<std::uint32_t>(integer->get());
            else
                field.integer(set_) = static_cast<std::int32_t>(integer->get());
            return true;
        }
        Bytes bytes;
        const auto* text = node.as_string();
        if (text == nullptr || !parseHexBytes(text->get(), bytes))
            return fail(line, name, "expects a string of hex bytes");
        if (field.bytes)
            field.bytes(set_) = std::move(bytes);
        else
            field.text(set_) = toText(bytes);
        return true;
    }

    // The block is only recorded here; read() applies it after the walk, and a list shorter than
    // the block fills it from the start.
    bool readRawBlock(std::size_t port, const toml::node& node, std::uint32_t line)
    {
        const std::string name = socketOptionsName(port) + ".raw";
        Bytes bytes;
        const auto* text = node.as_string();
        if (text == nullptr || !parseHexBytes(text->get(), bytes))
            return fail(line, name, "expects a string of hex bytes");
        if (bytes.size() > SocketOptionBlock::kSize)
            return fail(line, name, "holds more than " + std::to_string(SocketOptionBlock::kSize) + " bytes");
        rawBlocks_[port] = std::move(bytes);
        rawBlockLine_[port] = line;
        return true;
    }

    // source_ is a view: the text it views must outlive the reader.
    std::string_view source_;
    CommSet& set_;
    std::string error_;
    // Each port's pending raw block and the line of its key, applied or refused by read().
    std::array<std::optional<Bytes>, 2> rawBlocks_ {};
    std::array<std::uint32_t, 2> rawBlockLine_ {};
    // The first named socket option key read on each port, empty when there is none.
    std::array<std::string, 2> optionKey_ {};
};

} // namespace

// Compares the end of the path with kTextSetSuffix, lowering only the path's ASCII capitals, so
// any letter case of the path matches, while the suffix itself must be written in lower case.
bool isTextSetPath(std::string_view path)
{
    if (path.size() < kTextSetSuffix.size())
        return false;
    const std::string_view end = path.substr(path.size() - kTextSetSuffix.size());
    return std::equal(end.begin(), end.end(), kTextSetSuffix.begin(),
        [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; });
}

// Each value is replayed on `probe` with setField, and a value that does not come back the same is
// written raw. The probe keeps the values of earlier fields; each comparison looks at one field
// only.
std::string buildTextSet(const CommSet& set)
{
    std::string out = "# Wirelisk communication set, text form: every field under the name \"wirelisk-cli set show\"\n"
                      "# gives it. See docs/text-sets.md.\n";
    // The usual forms are tried on a set of defaults: a value they do not give back exactly is
    // written raw.
    CommSet probe;
    std::string table;
    // A port's socket options are probed as one block: every option field of the port is set on
    // the probe from its usual text and the whole block compared. If any byte differs, the port's
    // options are written as a single raw block instead.
    std::array<bool, 2> optionsRaw {};
    for (std::size_t port = 0; port < 2; ++port) {
        const std::string prefix = socketOptionsName(port) + ".";
        for (const Field& field : commSetFields())
            if (field.type == FieldType::SocketOption && field.name.compare(0, prefix.size(), prefix) == 0)
                setField(probe, field.name, usualValue(set, field).parsed, FileArguments::Literal);
        optionsRaw[port] = !(probe.ports[port].socketOptions == set.ports[port].socketOptions);
    }
    for (const Field& field : commSetFields()) {
        const auto [fieldTable, key] = tableAndKey(field.name);
        // The table part of a name starts empty, so undotted fields at the start of commSetFields
        // stand before any header.
        if (fieldTable != table) {
            // A port's rules follow its fields, before the next table begins.
            if (table == "port1" || table == "port2")
                out += ruleTables(set.ports[table == "port2" ? 1 : 0].rules, table == "port2" ? 1 : 0);
            // Each change of table writes a header, so the fields of one table must come together
            // in commSetFields for each table to be written once.
            table = fieldTable;
            out += "\n[" + table + "]\n";
        }
        if (field.type == FieldType::SocketOption) {
            const std::size_t port = table == "port2" ? 1 : 0;
            if (!optionsRaw[port]) {
                out += key + " = " + usualValue(set, field).toml + "\n";
            } else if (field.option == SocketOptionBlock::IpTtl) {
                out += kRawComment;
                out += "socketOptions.raw = " + rawBlock(set.ports[port].socketOptions) + "\n";
            }
            continue;
        }
        const WrittenValue value = usualValue(set, field);
        // Exact means the text is valid UTF-8, as the file must be, setField accepts it, and the
        // probe then holds the same value as the set.
        const bool exact = validUtf8(value.parsed) && setField(probe, field.name, value.parsed, FileArguments::Literal).empty()
            && sameValue(field, probe, set);
        if (exact || !hasRawForm(field)) {
            out += key + " = " + value.toml + "\n";
        } else {
            out += kRawComment;
            out += key + ".raw = " + rawValue(set, field) + "\n";
        }
    }
    // The rules of a port that is the last table are still written.
    if (table == "port1" || table == "port2")
        out += ruleTables(set.ports[table == "port2" ? 1 : 0].rules, table == "port2" ? 1 : 0);
    return out;
}

namespace {

// The set in the whole document (`tableName` empty) or in one of its tables.
bool parseTextSetIn(std::string_view text, std::string_view source, std::string_view tableName, CommSet& set, std::string& error)
{
    // Resetting first means every key the text leaves out keeps its default value.
    set.resetDefaults(false);
    TextSetReader reader(source, set);
    bool ok = false;
    // The scan runs before toml++ sees the text, so the parser never meets those characters where
    // they would harm it.
    if (const std::size_t line = lineOfUnsafeCharacter(text); line != 0) {
        error = std::string(source) + ":" + std::to_string(line)
            + ": characters beyond ASCII belong in strings and comments only";
        return false;
    }
    try {
        const toml::table document = toml::parse(text, source);
        // document.get takes tableName as one key, not as a dotted path.
        const toml::node* node = tableName.empty() ? &document : document.get(tableName);
        if (node == nullptr || !node->is_table()) {
            const std::uint32_t line = node ? node->source().begin.line : 1;
            error = std::string(source) + ":" + std::to_string(line) + ": " + std::string(tableName) + ": expects a table";
        } else {
            ok = reader.read(*node->as_table());
            if (!ok)
                error = reader.error();
        }
    } catch (const toml::parse_error& e) {
        // toml++ reports a syntax error as an exception carrying the place of the problem.
        error = std::string(source) + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description());
    } catch (const std::bad_alloc&) {
        error = std::string(source) + ": not enough memory to read it";
    }
    // Every failure, from the scan, the parser or the reader, leaves the set at its defaults
    // rather than half read.
    if (!ok)
        set.resetDefaults(false);
    return ok;
}

} // namespace

bool parseTextSet(std::string_view text, std::string_view source, CommSet& set, std::string& error)
{
    // Reads the whole document as one set.
    return parseTextSetIn(text, source, {}, set, error);
}

bool parseTextSetTable(std::string_view text, std::string_view source, std::string_view tableName, CommSet& set,
    std::string& error)
{
    // Reads one table of a larger document as a set, e.g. a set kept inside another file.
    return parseTextSetIn(text, source, tableName, set, error);
}

std::size_t tomlUnsafeCharacterLine(std::string_view text)
{
    // 0 when the text holds no such character; otherwise the line of the first one.
    return lineOfUnsafeCharacter(text);
}

bool loadTextSet(CommSet& set, const std::string& path, std::string& error)
{
    Bytes bytes;
    // The file is read with kCommSetMaxFileSize as its limit; the problem text is put after the
    // path in the error.
    const std::string problem = platform::readUserFile(path, bytes, kCommSetMaxFileSize);
    if (!problem.empty()) {
        set.resetDefaults(false);
        error = path + " " + problem;
        return false;
    }
    return parseTextSet(toText(bytes), path, set, error);
}

bool saveTextSet(const CommSet& set, const std::string& path, std::string& error)
{
    // Each byte of a byte string takes at least three characters: a set far too large is
    // refused before its text is built.
    std::uint64_t least = set.sendData.size() + set.sendDataMarkers.size() + set.logDataMarkers.size();
    for (const PortSettings& port : set.ports)
        least += port.comDelimiterBytes.size() + port.randomRegions.size() + port.extensionDllSettings.size();
    // Refused before buildTextSet runs, so a huge set is never turned into an even larger string.
    if (3 * least > kCommSetMaxFileSize) {
        error = "its text would be larger than 64 MiB";
        return false;
    }
    const std::string text = buildTextSet(set);
    // The real size is checked as well, since the estimate counts only the byte strings.
    if (text.size() > kCommSetMaxFileSize) {
        error = "its text would be larger than 64 MiB";
        return false;
    }
    // Written in one step through writeFileAtomically; on failure only a short reason is given,
    // and saveAnySet adds the path.
    if (!platform::writeFileAtomically(path, asBytes(text))) {
        error = "it cannot be written";
        return false;
    }
    return true;
}

// Returns an empty string on success, or a message; a binary set's message includes the result
// code as both text and number.
std::string loadAnySet(CommSet& set, const std::string& path)
{
    if (isTextSetPath(path)) {
        std::string error;
        return loadTextSet(set, path, error) ? "" : error;
    }
    const CommSetLoadResult result = loadCommSet(set, path);
    if (result == CommSetLoaded)
        return "";
    return "cannot load '" + path + "': " + loadResultText(result) + " (" + std::to_string(result) + ")";
}

// An empty string means the set was written; the message names the path.
std::string saveAnySet(const CommSet& set, const std::string& path)
{
    if (isTextSetPath(path)) {
        std::string error;
        return saveTextSet(set, path, error) ? "" : "cannot write '" + path + "': " + error;
    }
    return saveCommSet(set, path) ? "" : "cannot write '" + path + "'";
}

} // namespace wirelisk::commset

namespace wirelisk::commset {

// The rule's keys joined by commas inside braces, as one line.
std::string ruleInlineTable(const responder::RuleSpec& rule)
{
    std::string out;
    for (const std::string& line : ruleKeyLines(rule, true))
        out += (out.empty() ? "{ " : ", ") + line;
    return out.empty() ? "{}" : out + " }";
}

// An empty string when nothing is lost: the path is a text set or no text-only field is in use;
// otherwise the field names are listed, separated by commas.
std::string binaryFormLosses(const CommSet& set, const std::string& path)
{
    if (isTextSetPath(path))
        return "";
    const std::vector<std::string> names = textOnlyFieldsInUse(set);
    if (names.empty())
        return "";
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return path + ": a .wkx cannot keep " + list + " (they read back as their defaults; save as .wkt to keep them)";
}

} // namespace wirelisk::commset
