/*
 * Turns rule specifications into compiled rules, then matches each incoming message against them
 * in order and builds the answer of the first rule that fits. compileRule checks a spec, prepares
 * its needle (with a skip table for substring search, or a wildcard mask) and parses the reply
 * template into pieces. build compiles every spec and reads each reply file once. respond and
 * preview both run find; only respond consumes a once rule and advances its counter. buildAnswer
 * appends literals, groups, counters and times in one pass and leaves zeroed slots for lengths and
 * checks, which a second pass fills.
 */
#include "responder/Responder.h"

#include "platform/FileIo.h"
#include "platform/LocalTime.h"
#include "platform/TextParse.h"
#include "responder/Checksums.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace wirelisk::responder {

namespace {

// Colons and commas count as separators, so bytes may be written "01:02" or "01,02" as well as
// with spaces.
bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ':' || c == ',';
}

// Hex bytes, with "??" for any byte when `wild` is given.
bool parseHex(std::string_view text, Bytes& bytes, std::vector<bool>* wild, std::string& error)
{
    // Bytes are read as digit pairs. Separators may sit between pairs but not inside one, so "0 1"
    // is refused, and so is an odd trailing digit.
    for (std::size_t i = 0; i < text.size();) {
        if (isSeparator(text[i])) {
            ++i;
            continue;
        }
        const char a = text[i];
        const char b = i + 1 < text.size() ? text[i + 1] : ' ';
        // A wildcard stores 0 as its byte; only the parallel wild flag makes the matcher skip it.
        if (wild && a == '?' && b == '?') {
            bytes.push_back(0);
            wild->push_back(true);
        } else if (platform::hexDigitValue(a) >= 0 && platform::hexDigitValue(b) >= 0) {
            bytes.push_back(static_cast<std::uint8_t>(platform::hexDigitValue(a) * 16 + platform::hexDigitValue(b)));
            if (wild)
                wild->push_back(false);
        } else {
            // The quoted text is at most two characters, clipped at the end of the input.
            error = "'" + std::string(text.substr(i, std::min<std::size_t>(2, text.size() - i))) + "' is not a byte"
                + (wild ? " (two hex digits or ?\?)" : " (two hex digits)");
            return false;
        }
        i += 2;
    }
    return true;
}

bool parseNumber(std::string_view text, std::size_t& value)
{
    // At most seven digits, so the value stays below ten million and cannot overflow; empty text
    // is refused. On failure `value` may hold a partial result.
    if (text.empty() || text.size() > 7)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return true;
}

std::vector<std::string_view> splitColons(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // The loop runs up to size() inclusive so the last part is pushed. Empty text gives one empty
    // part and "a::b" gives "a", "", "b", so there is at least one part.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ':') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// What the rule's groups are: how many numbered ones, and the regex for names.
struct GroupSource {
    // Counts the wildcards of a hex match or the capture groups of a regex; group 0, the whole
    // match, is valid beyond these.
    int count = 0;
    // Set only for regex rules, so group names resolve only there.
    const platform::Regex* regex = nullptr;
};

bool parseRange(std::string_view arg, Piece& piece)
{
    // Either side may be empty: "4-" sets only the start, "-10" only the end, "-" neither. Text
    // without a dash is not a range.
    const std::size_t dash = arg.find('-');
    if (dash == std::string_view::npos)
        return false;
    const std::string_view a = arg.substr(0, dash);
    const std::string_view b = arg.substr(dash + 1);
    if (!a.empty()) {
        if (!parseNumber(a, piece.from))
            return false;
        piece.hasFrom = true;
    }
    if (!b.empty()) {
        if (!parseNumber(b, piece.to))
            return false;
        piece.hasTo = true;
    }
    return true;
}

// The inside of "${...}".
bool parsePlaceholder(std::string_view body, const GroupSource& groups, Piece& piece, std::string& error)
{
    // The first part is the name and the rest are its options. For example, "crc16modbus:2-:le"
    // gives a name, a range and a byte order.
    const std::vector<std::string_view> parts = splitColons(body);
    const std::string_view name = parts[0];
    auto badArgument = [&](std::string_view arg) {
        error = "${" + std::string(body) + "}: '" + std::string(arg) + "' is not understood";
        return false;
    };
    std::size_t number = 0;
    // A name of digits alone picks a numbered group, from 0 (the whole match) up to the group
    // count, and no option may follow it.
    if (parseNumber(name, number)) {
        if (parts.size() > 1)
            return badArgument(parts[1]);
        if (number > static_cast<std::size_t>(groups.count)) {
            error = "${" + std::string(body) + "}: there is no group " + std::to_string(number) + " (the match has "
                + std::to_string(groups.count) + ")";
            return false;
        }
        piece.kind = Piece::Kind::Group;
        piece.group = static_cast<int>(number);
        return true;
    }
    if (name == "counter" || name == "unixtime") {
        piece.kind = name == "counter" ? Piece::Kind::Counter : Piece::Kind::UnixTime;
        // Options apply in order, so the last format wins: "counter:u8:u16le" ends as two
        // little-endian bytes.
        for (std::size_t i = 1; i < parts.size(); ++i) {
            const std::string_view f = parts[i];
            if (f == "dec")
                piece.width = 0;
            else if (f == "u8")
                piece.width = 1;
            else if (f == "u16be" || f == "u16le")
                piece.width = 2;
            else if (f == "u32be" || f == "u32le")
                piece.width = 4;
            else
                return badArgument(f);
            // Big-endian unless the option ends in "le". "dec" and "u8" leave it true, which does
            // not affect a decimal or a single byte.
            piece.bigEndian = f.size() < 2 || f.substr(f.size() - 2) != "le";
        }
        return true;
    }
    if (name == "time" || name == "date") {
        if (parts.size() > 1)
            return badArgument(parts[1]);
        piece.kind = name == "time" ? Piece::Kind::Time : Piece::Kind::Date;
        return true;
    }
    struct Known {
        std::string_view name;
        Piece::Kind kind;
        CheckKind check;
        int width;
        bool bigEndian;
    };
    // Length entries carry CheckKind::Sum8 only to fill the field; buildAnswer computes a length
    // from its range and never passes that kind to checkValue.
    static constexpr Known kKnown[] = {
        {"crc16modbus", Piece::Kind::Check, CheckKind::Crc16Modbus, 2, false}, // Modbus sends the low byte first
        {"crc16ccitt", Piece::Kind::Check, CheckKind::Crc16Ccitt, 2, true},
        {"crc32", Piece::Kind::Check, CheckKind::Crc32, 4, true},
        {"sum8", Piece::Kind::Check, CheckKind::Sum8, 1, true},
        {"xor8", Piece::Kind::Check, CheckKind::Xor8, 1, true},
        {"len8", Piece::Kind::Length, CheckKind::Sum8, 1, true},
        {"len16", Piece::Kind::Length, CheckKind::Sum8, 2, true},
        {"len32", Piece::Kind::Length, CheckKind::Sum8, 4, true},
    };
    for (const Known& known : kKnown) {
        if (known.name != name)
            continue;
        piece.kind = known.kind;
        piece.check = known.check;
        piece.width = known.width;
        piece.bigEndian = known.bigEndian;
        // After the table's defaults, "le" or "be" overrides the byte order and anything else must
        // be a range. For example, "crc32:0-4:le" covers bytes 0 up to 4 and writes the low byte
        // first.
        for (std::size_t i = 1; i < parts.size(); ++i) {
            if (parts[i] == "le" || parts[i] == "be")
                piece.bigEndian = parts[i] == "be";
            else if (!parseRange(parts[i], piece))
                return badArgument(parts[i]);
        }
        return true;
    }
    // Anything left is tried as a named group of the regex; a named group takes no options.
    const int groupNumber = groups.regex ? groups.regex->groupNumber(name) : -1;
    if (groupNumber < 0 || parts.size() > 1) {
        error = "${" + std::string(body) + "}: no such substitution or named group";
        return false;
    }
    piece.kind = Piece::Kind::Group;
    piece.group = groupNumber;
    return true;
}

void addLiteral(std::vector<Piece>& pieces, std::uint8_t byte)
{
    // Runs of literal bytes share one piece, so leastSize and buildAnswer handle a run in one
    // step.
    if (pieces.empty() || pieces.back().kind != Piece::Kind::Literal)
        pieces.push_back(Piece {});
    pieces.back().literal.push_back(byte);
}

// "${" to the matching "}"; false when it is not closed.
bool takePlaceholder(std::string_view text, std::size_t& i, std::string_view& body)
{
    // The first '}' ends the body, so a body cannot contain '}'. On success `i` points just past
    // that brace.
    const std::size_t end = text.find('}', i + 2);
    if (end == std::string_view::npos)
        return false;
    body = text.substr(i + 2, end - i - 2);
    i = end + 1;
    return true;
}

// The "${...}" at `i` as a piece; `i` moves past it.
bool takeSubstitution(std::string_view text, std::size_t& i, const GroupSource& groups, std::vector<Piece>& pieces,
    std::string& error)
{
    std::string_view body;
    if (!takePlaceholder(text, i, body)) {
        error = "'${' without its '}'";
        return false;
    }
    Piece piece;
    if (!parsePlaceholder(body, groups, piece, error))
        return false;
    pieces.push_back(std::move(piece));
    return true;
}

// Each character goes in as one byte, unchanged.
bool parseTextTemplate(std::string_view text, const GroupSource& groups, std::vector<Piece>& pieces, std::string& error)
{
    for (std::size_t i = 0; i < text.size();) {
        // "$$" is an escaped dollar. A '$' followed by anything else, or last in the text, stays a
        // literal.
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '$') {
            addLiteral(pieces, '$');
            i += 2;
        } else if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
            if (!takeSubstitution(text, i, groups, pieces, error))
                return false;
        } else {
            addLiteral(pieces, static_cast<std::uint8_t>(text[i]));
            ++i;
        }
    }
    return true;
}

// Hex pairs, separators and substitutions may be mixed, as in "01 ${0} ${crc16modbus}".
bool parseBytesTemplate(std::string_view text, const GroupSource& groups, std::vector<Piece>& pieces, std::string& error)
{
    for (std::size_t i = 0; i < text.size();) {
        if (isSeparator(text[i])) {
            ++i;
        } else if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
            if (!takeSubstitution(text, i, groups, pieces, error))
                return false;
        } else {
            // A lone last digit is paired with a space, which is not a hex digit, so an odd digit
            // count fails here.
            const char b = i + 1 < text.size() ? text[i + 1] : ' ';
            if (platform::hexDigitValue(text[i]) < 0 || platform::hexDigitValue(b) < 0) {
                error = "'" + std::string(text.substr(i, std::min<std::size_t>(2, text.size() - i)))
                    + "' is not a byte (two hex digits) or a ${...} substitution";
                return false;
            }
            addLiteral(pieces, static_cast<std::uint8_t>(platform::hexDigitValue(text[i]) * 16 + platform::hexDigitValue(b)));
            i += 2;
        }
    }
    return true;
}

// The fewest bytes a piece adds.
std::size_t leastSize(const Piece& piece)
{
    switch (piece.kind) {
    case Piece::Kind::Literal:
        return piece.literal.size();
    case Piece::Kind::Group:
        // A group may be empty, so at least it adds nothing.
        return 0;
    case Piece::Kind::Counter:
    case Piece::Kind::UnixTime:
        // A decimal number has at least one digit.
        return piece.width == 0 ? 1 : static_cast<std::size_t>(piece.width);
    case Piece::Kind::Time:
        // Time is "hh:mm:ss", eight characters; a date is "yyyy-mm-dd", ten.
        return 8;
    case Piece::Kind::Date:
        return 10;
    case Piece::Kind::Check:
    case Piece::Kind::Length:
        return static_cast<std::size_t>(piece.width);
    }
    return 0;
}

// Ranges must lie inside the answer whatever the variable parts give: checked against the
// shortest answer the template can make, where every field has its least offset.
bool checkRanges(const std::vector<Piece>& pieces, std::string& error)
{
    // The total is the shortest answer the template can make. Offsets are compared against it
    // because any group before a field may add nothing.
    std::size_t total = 0;
    for (const Piece& piece : pieces)
        total += leastSize(piece);
    std::size_t at = 0;
    for (const Piece& piece : pieces) {
        const std::string where = "the field at byte " + std::to_string(at);
        // A check may cover only bytes before itself. Its end defaults to its own offset, and an
        // explicit end past that offset is refused: a CRC at byte 6 may take "2-6" but not "2-8".
        if (piece.kind == Piece::Kind::Check) {
            const std::size_t to = piece.hasTo ? piece.to : at;
            if (piece.hasTo && piece.to > at) {
                error = "offset " + std::to_string(piece.to) + " is past the end of the range a check can cover: " + where;
                return false;
            }
            if (piece.from > to) {
                error = "range " + std::to_string(piece.from) + "-" + std::to_string(to) + " runs backwards (" + where + ")";
                return false;
            }
        } else if (piece.kind == Piece::Kind::Length) {
            // By default a length covers from just after its own field to the end of the answer.
            // An explicit end must fit the shortest answer, so with a 10-byte least answer
            // "len8:0-12" is refused.
            const std::size_t to = piece.hasTo ? piece.to : total;
            const std::size_t from = piece.hasFrom ? piece.from : at + leastSize(piece);
            if (to > total) {
                error = "offset " + std::to_string(to) + " is past the end of the answer (" + std::to_string(total)
                    + " bytes at least): " + where;
                return false;
            }
            if (from > to) {
                error = "range " + std::to_string(from) + "-" + std::to_string(to) + " runs backwards (" + where + ")";
                return false;
            }
        }
        at += leastSize(piece);
    }
    return true;
}

void putNumber(Bytes& out, std::uint64_t value, int width, bool bigEndian)
{
    for (int i = 0; i < width; ++i) {
        // Big-endian puts the highest of the width bytes first: 0x1234 in two bytes gives 12 34,
        // and little-endian gives 34 12. Bits above the width are dropped.
        const int shift = 8 * (bigEndian ? width - 1 - i : i);
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void putDecimal(Bytes& out, std::uint64_t value)
{
    const std::string text = std::to_string(value);
    out.insert(out.end(), text.begin(), text.end());
}

// Like putNumber, but overwrites a slot reserved earlier instead of appending. The slot was
// inserted with exactly `width` bytes, so `at + width` lies inside `out`.
void putFixed(Bytes& out, std::size_t at, std::uint64_t value, int width, bool bigEndian)
{
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (bigEndian ? width - 1 - i : i);
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> shift);
    }
}

std::uint64_t checkValue(CheckKind kind, ByteSpan data)
{
    // Widened to 64 bits so one putFixed call serves every width.
    switch (kind) {
    case CheckKind::Crc16Modbus:
        return crc16Modbus(data);
    case CheckKind::Crc16Ccitt:
        return crc16CcittFalse(data);
    case CheckKind::Crc32:
        return crc32(data);
    case CheckKind::Sum8:
        return sum8(data);
    case CheckKind::Xor8:
        return xor8(data);
    }
    return 0;
}

std::string tooLong(std::size_t size, std::int64_t repeat)
{
    // The repeat count is shown only when the answer goes out more than once, as in "(40 bytes x
    // 3)".
    return "the answer (" + std::to_string(size) + " bytes" + (repeat > 1 ? " x " + std::to_string(repeat) : std::string())
        + ") is over the " + std::to_string(kMaxAnswerBytes) + "-byte bound: not sent";
}

bool inRange(std::int64_t value, std::int64_t lowest, std::int64_t highest, const char* key, std::string& keyOut,
    std::string& what)
{
    // On failure it fills the key and the message, so a caller only has to return false.
    if (value >= lowest && value <= highest)
        return true;
    keyOut = key;
    what = "value '" + std::to_string(value) + "' out of range (" + std::to_string(lowest) + ".." + std::to_string(highest) + ")";
    return false;
}

} // namespace

// On failure `key` names the spec field at fault and `what` says why; `rule` is then only partly
// filled.
bool compileRule(const RuleSpec& spec, std::size_t index, CompiledRule& rule, std::string& key, std::string& what)
{
    // The rule is reset first, so nothing from an earlier rule survives. An unnamed rule is called
    // by the index passed in, which build makes 1-based.
    rule = CompiledRule {};
    rule.name = spec.name.empty() ? "rule " + std::to_string(index) : spec.name;
    auto fail = [&](const char* k, std::string w) {
        key = k;
        what = std::move(w);
        return false;
    };
    struct KindName {
        std::string_view name;
        MatchKind kind;
    };
    static constexpr KindName kKinds[] = {{"exact", MatchKind::Exact}, {"hex", MatchKind::Hex},
        {"startsWith", MatchKind::StartsWith}, {"contains", MatchKind::Contains}, {"regex", MatchKind::Regex},
        {"byte", MatchKind::Byte}};
    // The match kind is looked up by exact, case-sensitive name.
    const auto found = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindName& k) { return k.name == spec.match; });
    if (found == std::end(kKinds))
        return fail("match", "expects \"exact\", \"hex\", \"startsWith\", \"contains\", \"regex\" or \"byte\"");
    rule.kind = found->kind;
    const std::string kindText = "match = \"" + spec.match + "\"";

    GroupSource groups;
    // Exact, startsWith and contains take bytes or text, hex takes only bytes, and regex takes
    // only a regex. A key meant for another kind is refused rather than ignored.
    const bool bytesOrText = rule.kind == MatchKind::Exact || rule.kind == MatchKind::StartsWith || rule.kind == MatchKind::Contains;
    if (spec.text && !bytesOrText)
        return fail("text", "is not used with " + kindText);
    if (spec.bytes && !bytesOrText && rule.kind != MatchKind::Hex)
        return fail("bytes", "is not used with " + kindText);
    if (spec.regex && rule.kind != MatchKind::Regex)
        return fail("regex", "is not used with " + kindText);
    switch (rule.kind) {
    case MatchKind::Exact:
    case MatchKind::StartsWith:
    case MatchKind::Contains:
        // Exactly one of bytes and text must be given; both or neither fail.
        if (spec.bytes.has_value() == spec.text.has_value())
            return fail(spec.text ? "text" : "match", kindText + " takes one of bytes and text");
        if (spec.text) {
            rule.needle = toBytes(*spec.text);
        } else if (std::string error; !parseHex(*spec.bytes, rule.needle, nullptr, error)) {
            return fail("bytes", error);
        }
        // An empty needle is allowed only for exact, where it matches only the empty message.
        if (rule.needle.empty() && rule.kind != MatchKind::Exact)
            return fail(spec.text ? "text" : "bytes", "needs at least one byte");
        if (rule.needle.size() > kMaxAnswerBytes)
            return fail(spec.text ? "text" : "bytes", "holds more than " + std::to_string(kMaxAnswerBytes) + " bytes");
        // Horspool skip table, using the rightmost occurrence before the last position. A byte
        // absent from the needle, or present only at its end, shifts the window by the whole
        // needle length, and other bytes by their distance from the end. For needle "abc", 'a'
        // shifts 2, 'b' shifts 1, and any other byte 3.
        rule.skip.fill(static_cast<std::uint32_t>(rule.needle.size()));
        for (std::size_t i = 0; i + 1 < rule.needle.size(); ++i)
            rule.skip[rule.needle[i]] = static_cast<std::uint32_t>(rule.needle.size() - 1 - i);
        break;
    case MatchKind::Hex:
        if (!spec.bytes)
            return fail("match", kindText + " takes bytes");
        if (std::string error; !parseHex(*spec.bytes, rule.needle, &rule.wild, error))
            return fail("bytes", error);
        groups.count = static_cast<int>(std::count(rule.wild.begin(), rule.wild.end(), true));
        break;
    case MatchKind::Regex: {
        if (!spec.regex)
            return fail("match", kindText + " takes regex");
        std::string error;
        rule.regex = platform::Regex::compile(*spec.regex, error);
        if (!rule.regex)
            return fail("regex", "does not compile: " + error);
        // Names resolve through the regex, so templates of other kinds can use only numbered
        // groups.
        groups.count = static_cast<int>(rule.regex->groupCount());
        groups.regex = rule.regex.get();
        break;
    }
    case MatchKind::Byte:
        // The offset is capped at 65535, and the value and the mask at one byte. The mask picks
        // which bits of the message byte must equal those of the value.
        if (!inRange(spec.offset, 0, 65535, "offset", key, what) || !inRange(spec.value, 0, 255, "value", key, what)
            || !inRange(spec.mask, 0, 255, "mask", key, what))
            return false;
        rule.offset = static_cast<std::size_t>(spec.offset);
        rule.value = static_cast<std::uint8_t>(spec.value);
        rule.mask = static_cast<std::uint8_t>(spec.mask);
        break;
    }

    // A rule with no reply is valid: it matches but builds nothing, since `answers` stays false.
    const int replies = (spec.replyBytes ? 1 : 0) + (spec.replyText ? 1 : 0) + (spec.replyFile ? 1 : 0);
    if (replies > 1)
        return fail(spec.replyFile ? "replyFile" : "replyText", "a rule answers with one of replyBytes, replyText and replyFile");
    if (!inRange(spec.delayMs, 0, kMaxDelayMs, "delayMs", key, what) || !inRange(spec.repeat, 1, kMaxRepeat, "repeat", key, what)
        || !inRange(spec.intervalMs, 0, kMaxDelayMs, "intervalMs", key, what))
        return false;
    rule.delayMs = spec.delayMs;
    rule.repeat = spec.repeat;
    rule.intervalMs = spec.intervalMs;
    rule.closeAfter = spec.closeAfter;
    rule.once = spec.once;
    rule.answers = replies == 1;
    // This names the key in template errors.
    const char* replyKey = spec.replyBytes ? "replyBytes" : "replyText";
    if (spec.replyFile) {
        if (spec.replyFile->empty())
            return fail("replyFile", "names no file");
        rule.file = *spec.replyFile;
    } else if (rule.answers) {
        std::string error;
        const bool parsed = spec.replyBytes ? parseBytesTemplate(*spec.replyBytes, groups, rule.answer, error)
                                            : parseTextTemplate(*spec.replyText, groups, rule.answer, error);
        // Ranges are checked here against the shortest answer, and buildAnswer checks them again
        // against the real one.
        if (!parsed || !checkRanges(rule.answer, error))
            return fail(replyKey, error);
        std::size_t least = 0;
        for (const Piece& piece : rule.answer)
            least += leastSize(piece);
        // The shortest answer times the repeat count must fit the bound. Growth from groups and
        // decimal numbers is caught later, in buildAnswer.
        if (least * static_cast<std::size_t>(rule.repeat) > kMaxAnswerBytes)
            return fail(replyKey, tooLong(least, rule.repeat));
    }
    return true;
}

namespace {

// `needle` at `at` in `message`, which holds enough bytes: the two ends first, inline, since most
// tries fail there and a library compare costs a call each.
bool sameAt(ByteSpan message, std::size_t at, const Bytes& needle)
{
    // An empty needle matches anywhere. The caller ensures that at + n does not pass the end of
    // the message.
    const std::size_t n = needle.size();
    return n == 0
        || (message[at + n - 1] == needle[n - 1] && message[at] == needle[0]
            && std::equal(needle.begin(), needle.end(), message.begin() + static_cast<std::ptrdiff_t>(at)));
}

} // namespace

// On true, `groups` holds the spans that the template's group pieces index.
bool matches(const CompiledRule& rule, ByteSpan message, std::vector<platform::GroupSpan>& groups)
{
    // Cleared first, so a failed match leaves no groups from an earlier rule.
    groups.clear();
    switch (rule.kind) {
    case MatchKind::Exact:
        if (message.size() != rule.needle.size() || !sameAt(message, 0, rule.needle))
            return false;
        break;
    case MatchKind::Hex:
        // Hex matches the whole message only. Wildcard bytes match anything and are reported as
        // one-byte groups after group 0.
        if (message.size() != rule.needle.size())
            return false;
        for (std::size_t i = 0; i < message.size(); ++i)
            if (!rule.wild[i] && message[i] != rule.needle[i])
                return false;
        groups.push_back({0, message.size(), true});
        for (std::size_t i = 0; i < message.size(); ++i)
            if (rule.wild[i])
                groups.push_back({i, i + 1, true});
        return true;
    case MatchKind::StartsWith:
        if (message.size() < rule.needle.size() || !sameAt(message, 0, rule.needle))
            return false;
        break;
    case MatchKind::Contains: {
        const std::size_t n = rule.needle.size();
        bool found = false;
        // Horspool scan: the window moves by the skip of its last byte. For needle "abc" in
        // "xxabc", window 0 ends in 'a' and shifts 2, then window 2 matches.
        for (std::size_t at = 0; !found && n > 0 && at + n <= message.size(); at += rule.skip[message[at + n - 1]])
            found = sameAt(message, at, rule.needle);
        if (!found)
            return false;
        break;
    }
    case MatchKind::Regex:
        // A match that reaches the bound counts as none.
        return rule.regex && rule.regex->searchGroups(message, groups) == platform::Regex::Outcome::Match;
    case MatchKind::Byte:
        // A message too short to reach the offset does not match.
        if (rule.offset >= message.size() || (message[rule.offset] & rule.mask) != (rule.value & rule.mask))
            return false;
        break;
    }
    // Group 0 is the whole message for every kind but regex, which reports its own groups.
    groups.push_back({0, message.size(), true});
    return true;
}

// Builds one copy of the answer into `out`. On false, `error` says why and `out` may hold a
// partial answer.
bool buildAnswer(const CompiledRule& rule, ByteSpan message, const std::vector<platform::GroupSpan>& groups,
    std::uint64_t counter, Bytes& out, std::string& error)
{
    out.clear();
    // The bound applies per copy: with repeat 4, each copy gets a quarter of kMaxAnswerBytes, so
    // the repeated total stays inside it. A repeat below 1 counts as 1.
    const std::size_t bound = kMaxAnswerBytes / static_cast<std::size_t>(std::max<std::int64_t>(rule.repeat, 1));
    struct Field {
        const Piece* piece;
        std::size_t at;
    };
    // Checks and lengths depend on bytes that come later, so only their offsets are noted here and
    // their slots are zeroed.
    std::vector<Field> fields;
    for (const Piece& piece : rule.answer) {
        switch (piece.kind) {
        case Piece::Kind::Literal:
            out.insert(out.end(), piece.literal.begin(), piece.literal.end());
            break;
        case Piece::Kind::Group: {
            const std::size_t g = static_cast<std::size_t>(piece.group);
            // A group that took no part in the match, or whose span does not fit the message, adds
            // nothing rather than failing.
            if (g < groups.size() && groups[g].set && groups[g].to <= message.size() && groups[g].from <= groups[g].to) {
                // Checked before it is copied: a long message cannot make the answer grow past the bound.
                if (out.size() + (groups[g].to - groups[g].from) > bound) {
                    error = tooLong(out.size() + (groups[g].to - groups[g].from), rule.repeat);
                    return false;
                }
                out.insert(out.end(), message.begin() + static_cast<std::ptrdiff_t>(groups[g].from),
                    message.begin() + static_cast<std::ptrdiff_t>(groups[g].to));
            }
            break;
        }
        case Piece::Kind::Counter:
        case Piece::Kind::UnixTime: {
            // The counter is whatever find passed in. Unix time is read from the system clock, in
            // seconds, on each build.
            const std::uint64_t value = piece.kind == Piece::Kind::Counter
                ? counter
                : static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch()).count());
            if (piece.width == 0)
                putDecimal(out, value);
            else
                putNumber(out, value, piece.width, piece.bigEndian);
            break;
        }
        case Piece::Kind::Time:
        case Piece::Kind::Date: {
            const platform::SystemTime now = platform::localTimeNow();
            char text[32];
            if (piece.kind == Piece::Kind::Time)
                std::snprintf(text, sizeof text, "%02u:%02u:%02u", unsigned {now.hour}, unsigned {now.minute}, unsigned {now.second});
            else
                std::snprintf(text, sizeof text, "%04u-%02u-%02u", unsigned {now.year}, unsigned {now.month}, unsigned {now.day});
            // Only the characters written go in, without the terminator.
            out.insert(out.end(), text, text + std::char_traits<char>::length(text));
            break;
        }
        case Piece::Kind::Check:
        case Piece::Kind::Length:
            fields.push_back({&piece, out.size()});
            out.insert(out.end(), static_cast<std::size_t>(piece.width), 0);
            break;
        }
        // Checked after every piece, so a runaway answer stops early; a group is checked before it
        // is copied instead.
        if (out.size() > bound) {
            error = tooLong(out.size(), rule.repeat);
            return false;
        }
    }
    // Lengths first (they depend only on sizes), then the checks in order, so a check covers the
    // length fields and earlier checks with their values.
    for (const bool lengths : {true, false}) {
        for (const Field& field : fields) {
            const Piece& p = *field.piece;
            if ((p.kind == Piece::Kind::Length) != lengths)
                continue;
            // A length may end at the end of the answer, but a check may end only at its own
            // field. For "02 ${len8} 41 42 ${crc16modbus}", the length covers bytes 2 to 6 and
            // gives 4, and the CRC covers bytes 0 to 4, including the filled length.
            const std::size_t end = p.kind == Piece::Kind::Length ? out.size() : field.at;
            const std::size_t to = p.hasTo ? p.to : end;
            const std::size_t from = p.hasFrom ? p.from : (p.kind == Piece::Kind::Length ? field.at + static_cast<std::size_t>(p.width) : 0);
            // A length's default start moves right when earlier groups or decimals grow, so a
            // range that was valid at compile time can run backwards here.
            if (from > to || to > end) {
                error = "a range runs past its end: not sent";
                return false;
            }
            const std::uint64_t value = p.kind == Piece::Kind::Length
                ? to - from
                : checkValue(p.check, ByteSpan(out.data() + from, to - from));
            putFixed(out, field.at, value, p.width, p.bigEndian);
        }
    }
    return true;
}

std::shared_ptr<Responder> Responder::build(const std::vector<RuleSpec>& specs, const std::string& folder,
    std::vector<std::string>* problems)
{
    // Rules that fail to compile are left out. Positions in `rules_`, and so Hit::rule, count only
    // the kept rules, while problem messages number specs from 1.
    auto responder = std::make_shared<Responder>();
    responder->rules_.reserve(specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        auto entry = std::make_unique<Entry>();
        std::string key;
        std::string what;
        if (!compileRule(specs[i], i + 1, entry->compiled, key, what)) {
            if (problems)
                problems->push_back("rule " + std::to_string(i + 1) + ": " + key + ": " + what);
            continue;
        }
        // A reply file is read once, here, with a relative name taken from `folder` when one is
        // given. A read problem or an oversize file is kept as fileError and reported with each
        // hit, instead of dropping the rule.
        if (!entry->compiled.file.empty()) {
            std::filesystem::path path(entry->compiled.file);
            if (path.is_relative() && !folder.empty())
                path = std::filesystem::path(folder) / path;
            const std::string problem = platform::readUserFile(path.string(), entry->fileBytes, kMaxAnswerBytes);
            if (!problem.empty())
                entry->fileError = path.string() + " " + problem;
            else if (entry->fileBytes.size() * static_cast<std::size_t>(entry->compiled.repeat) > kMaxAnswerBytes)
                entry->fileError = tooLong(entry->fileBytes.size(), entry->compiled.repeat);
        }
        responder->rules_.push_back(std::move(entry));
    }
    return responder;
}

std::optional<Hit> Responder::respond(ByteSpan message)
{
    return find(message, true);
}

std::optional<Hit> Responder::preview(ByteSpan message) const
{
    // With commit false, find only loads the atomics, so casting away const leaves the rule state
    // as it was.
    return const_cast<Responder*>(this)->find(message, false);
}

std::optional<Hit> Responder::find(ByteSpan message, bool commit)
{
    std::vector<platform::GroupSpan> groups;
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        Entry& entry = *rules_[i];
        const CompiledRule& rule = entry.compiled;
        // A spent once rule is passed over with a relaxed load; the exchange below is what decides
        // who takes it.
        if (rule.once && entry.spent.load(std::memory_order_relaxed))
            continue;
        if (!matches(rule, message, groups))
            continue;
        // Two connections may race for a "once" rule: only the one that marks it first takes it.
        if (rule.once && commit && entry.spent.exchange(true))
            continue;
        // respond advances the counter and answers with the new value, so the first hit gives 1.
        // preview shows the value that the next respond would use.
        const std::uint64_t counter = commit ? entry.count.fetch_add(1) + 1 : entry.count.load() + 1;
        Hit hit;
        hit.rule = i;
        hit.name = rule.name;
        // A file rule answers with its bytes or its stored error. A template that fails to build
        // leaves an empty answer with its error, and a rule with no reply still returns a hit with
        // nothing built.
        if (!rule.file.empty()) {
            if (entry.fileError.empty())
                hit.answer = entry.fileBytes;
            else
                hit.error = entry.fileError;
        } else if (rule.answers && !buildAnswer(rule, message, groups, counter, hit.answer, hit.error)) {
            hit.answer.clear();
        }
        // The first matching rule wins, even when its answer failed; later rules are not tried.
        return hit;
    }
    return std::nullopt;
}

} // namespace wirelisk::responder
