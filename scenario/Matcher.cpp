/*
 * Tests a logged block against a pattern of one of four kinds: exact bytes, hex with wildcards, a
 * length, or a regular expression. Also parses the wildcard-hex notation into bytes and flags, and
 * formats bytes as spaced hex or as escaped text for reports.
 */
#include "scenario/Matcher.h"

#include "platform/TextParse.h"

#include <algorithm>
#include <cstdio>

namespace wirelisk::scenario {

// Clears `captures` first, so every outcome except a regex match leaves it empty.
MatchOutcome matchBlock(const Pattern& pattern, ByteSpan block, Captures* captures)
{
    if (captures)
        captures->clear();
    switch (pattern.kind) {
    case PatternKind::Exact:
        // The four-iterator std::equal also requires equal lengths, so a longer or shorter block
        // does not match.
        return std::equal(block.begin(), block.end(), pattern.bytes.begin(), pattern.bytes.end()) ? MatchOutcome::Match
                                                                                                  : MatchOutcome::NoMatch;
    case PatternKind::Hex:
        if (block.size() != pattern.bytes.size())
            return MatchOutcome::NoMatch;
        for (std::size_t i = 0; i < block.size(); ++i)
            if (!pattern.wild[i] && block[i] != pattern.bytes[i])
                return MatchOutcome::NoMatch;
        return MatchOutcome::Match;
    case PatternKind::Length:
        return block.size() == pattern.length ? MatchOutcome::Match : MatchOutcome::NoMatch;
    case PatternKind::Regex:
        // A Regex pattern with no compiled expression never matches.
        if (!pattern.regex)
            return MatchOutcome::NoMatch;
        switch (pattern.regex->search(block, captures)) {
        case platform::Regex::Outcome::Match:
            return MatchOutcome::Match;
        case platform::Regex::Outcome::NoMatch:
            return MatchOutcome::NoMatch;
        case platform::Regex::Outcome::LimitReached:
            return MatchOutcome::LimitReached;
        }
    }
    return MatchOutcome::NoMatch;
}

// Reads each byte as exactly two characters, with separators optional between bytes, so "480D" and
// "48 0D" both give two bytes. A lone digit fails, as in "4 8" or the trailing "3" of "483". A
// wildcard stores 0 in bytes and true in wild.
bool parseWildHex(std::string_view text, Bytes& bytes, std::vector<bool>& wild, std::string& error)
{
    bytes.clear();
    wild.clear();
    std::size_t i = 0;
    auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ':' || c == ','; };
    while (i < text.size()) {
        if (separator(text[i])) {
            ++i;
            continue;
        }
        if (i + 1 >= text.size() || separator(text[i + 1])) {
            error = "'" + std::string(text.substr(i, 1)) + "' is not a byte (two hex digits or ?\?)";
            return false;
        }
        const char a = text[i];
        const char b = text[i + 1];
        if (a == '?' && b == '?') {
            bytes.push_back(0);
            wild.push_back(true);
        } else if (platform::hexDigitValue(a) >= 0 && platform::hexDigitValue(b) >= 0) {
            bytes.push_back(static_cast<std::uint8_t>(platform::hexDigitValue(a) * 16 + platform::hexDigitValue(b)));
            wild.push_back(false);
        } else {
            error = "'" + std::string(text.substr(i, 2)) + "' is not a byte (two hex digits or ?\?)";
            return false;
        }
        i += 2;
    }
    return true;
}

// Two uppercase digits per byte with single spaces between them; an empty span gives an empty
// string.
std::string hexText(ByteSpan bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// Escapes CR, LF, tab and backslash by name and any other byte outside 0x20 to 0x7E as \xHH. For
// example, 0x00 gives "\x00" and 0x7F gives "\x7F".
std::string escapedText(ByteSpan bytes)
{
    std::string out;
    for (std::uint8_t b : bytes) {
        switch (b) {
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            if (b >= 0x20 && b < 0x7F) {
                out += static_cast<char>(b);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", b);
                out += hex;
            }
        }
    }
    return out;
}

} // namespace wirelisk::scenario
