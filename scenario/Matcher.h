#pragma once
// Matcher: decides whether one logged block fits an expectation's pattern, and what a regular
// expression's named groups captured (platform/Regex.h: PCRE2 over the bytes, bounded per match).
#include "platform/Bytes.h"
#include "platform/Regex.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wirelisk::scenario {

using Captures = platform::Captures;

enum class PatternKind { Exact, Hex, Regex, Length };

struct Pattern {
    PatternKind kind = PatternKind::Exact;
    Bytes bytes;            // Exact, Hex: the block's bytes
    std::vector<bool> wild; // Hex: true where any byte fits ("??")
    std::shared_ptr<const platform::Regex> regex;
    std::size_t length = 0; // Length
    std::string source;     // as written, for reports
};

enum class MatchOutcome { Match, NoMatch, LimitReached };

// Exact and Hex compare the whole block, Length its size, Regex searches it.
MatchOutcome matchBlock(const Pattern& pattern, ByteSpan block, Captures* captures);

// "48 ?? 0D 0A" (blanks, ':' and ',' between bytes, any case) into bytes and wildcards; false
// with `error` naming the first bad token.
bool parseWildHex(std::string_view text, Bytes& bytes, std::vector<bool>& wild, std::string& error);

// Bytes as "48 65 6C" and as text with everything but printable ASCII escaped ("He\r\n\x00").
std::string hexText(ByteSpan bytes);
std::string escapedText(ByteSpan bytes);

} // namespace wirelisk::scenario
