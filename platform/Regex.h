#pragma once
// Regex: PCRE2 regular expressions over bytes as they are (no UTF), with a bound on the work one
// match may do, so a pattern that backtracks without end fails its match instead of hanging the
// caller. Test scenarios and responder rules share it.
// A Regex is immutable once compiled; any thread may match with it (each match has its own data).
#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wirelisk::platform {

using Captures = std::vector<std::pair<std::string, Bytes>>;

// Where one numbered group matched in the subject: [from, to); `set` false when the group took
// no part in the match.
struct GroupSpan {
    std::size_t from = 0;
    std::size_t to = 0;
    bool set = false;
};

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
    // Searches `subject`; on a match, `groups` holds group 0 (the whole match) and every
    // numbered group after it.
    Outcome searchGroups(ByteSpan subject, std::vector<GroupSpan>& groups) const;
    const std::vector<std::string>& groupNames() const { return names_; }
    // The number of capturing groups (group 0 not counted).
    std::uint32_t groupCount() const { return groupCount_; }
    // The number of the named group, or -1.
    int groupNumber(std::string_view name) const;

private:
    Regex() = default;
    void* code_ = nullptr; // pcre2_code_8
    void* context_ = nullptr; // pcre2_match_context_8, holding the limits
    std::vector<std::pair<int, std::string>> groups_; // group number, name
    std::vector<std::string> names_;
    std::uint32_t groupCount_ = 0;
    // A byte every match holds (PCRE2's "last code unit"), looked for before the match is tried:
    // a subject without it, in either case, cannot match. -1: none known.
    int required_ = -1;
};

} // namespace wirelisk::platform
