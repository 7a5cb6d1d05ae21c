#pragma once
// Matcher: decides whether one logged block fits an expectation's pattern, and what a regular
// expression's named groups captured. Regular expressions are PCRE2's, over the block's bytes as
// they are (no UTF), with a bound on the work one match may do, so a pattern that backtracks
// without end fails its match instead of hanging the run.
// A Regex is immutable once compiled; any thread may match with it (each match has its own data).
#include "platform/Bytes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wirelisk::scenario {

using Captures = std::vector<std::pair<std::string, Bytes>>;

class Regex {
public:
    // The most backtracking steps one match may take, and how deep it may nest.
    static constexpr std::uint32_t kMatchLimit = 1'000'000;
    static constexpr std::uint32_t kDepthLimit = 10'000;

    // nullptr with `error` ("at offset N: what") when the pattern does not compile.
    static std::shared_ptr<const Regex> compile(std::string_view pattern, std::string& error);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    enum class Outcome { Match, NoMatch, LimitReached };
    // Searches `subject`; on a match, fills `captures` with every named group that took part.
    Outcome search(ByteSpan subject, Captures* captures) const;
    const std::vector<std::string>& groupNames() const { return names_; }

private:
    Regex() = default;
    void* code_ = nullptr; // pcre2_code_8
    void* context_ = nullptr; // pcre2_match_context_8, holding the limits
    std::vector<std::pair<int, std::string>> groups_; // group number, name
    std::vector<std::string> names_;
};

enum class PatternKind { Exact, Hex, Regex, Length };

struct Pattern {
    PatternKind kind = PatternKind::Exact;
    Bytes bytes;            // Exact, Hex: the block's bytes
    std::vector<bool> wild; // Hex: true where any byte fits ("??")
    std::shared_ptr<const Regex> regex;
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
