#include "platform/Regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <memory>

namespace wirelisk::platform {

namespace {

pcre2_code* codeOf(void* p)
{
    return static_cast<pcre2_code*>(p);
}

// An empty subject has no data(): PCRE2 takes a null subject only with length 0, which it is.
const std::uint8_t* subjectStart(ByteSpan subject)
{
    static const std::uint8_t kNothing = 0;
    return subject.empty() ? &kNothing : subject.data();
}

// Each thread keeps one match block for patterns with few groups: a responder tries many
// expressions per message, and an allocation per try would cost more than most matches.
constexpr std::uint32_t kSharedPairs = 32;

struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

pcre2_match_data* threadMatchData()
{
    thread_local std::unique_ptr<pcre2_match_data, MatchDataFree> data(pcre2_match_data_create(kSharedPairs, nullptr));
    return data.get();
}

} // namespace

std::shared_ptr<const Regex> Regex::compile(std::string_view pattern, std::string& error)
{
    int code = 0;
    PCRE2_SIZE offset = 0;
    // The pattern's own bytes: no UTF check, so a block of any bytes can be searched.
    pcre2_code* compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &code, &offset, nullptr);
    if (compiled == nullptr) {
        PCRE2_UCHAR message[256] = {};
        pcre2_get_error_message(code, message, sizeof message);
        error = "at offset " + std::to_string(offset) + ": " + reinterpret_cast<const char*>(message);
        return nullptr;
    }
    std::shared_ptr<Regex> regex(new Regex);
    regex->code_ = compiled;
    // Compiled to machine code where PCRE2 can; the match limit holds there too. Without it
    // (no JIT on this machine, or no memory for it) the interpreter runs the same pattern.
    pcre2_jit_compile(compiled, PCRE2_JIT_COMPLETE);
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    if (context == nullptr) {
        error = "not enough memory";
        return nullptr;
    }
    pcre2_set_match_limit(context, kMatchLimit);
    pcre2_set_depth_limit(context, kDepthLimit);
    pcre2_set_heap_limit(context, 64 * 1024); // KiB
    regex->context_ = context;

    std::uint32_t count = 0;
    std::uint32_t entrySize = 0;
    PCRE2_SPTR table = nullptr;
    pcre2_pattern_info(compiled, PCRE2_INFO_CAPTURECOUNT, &regex->groupCount_);
    std::uint32_t lastType = 0;
    std::uint32_t lastUnit = 0;
    if (pcre2_pattern_info(compiled, PCRE2_INFO_LASTCODETYPE, &lastType) == 0 && lastType == 1
        && pcre2_pattern_info(compiled, PCRE2_INFO_LASTCODEUNIT, &lastUnit) == 0 && lastUnit < 256)
        regex->required_ = static_cast<int>(lastUnit);
    pcre2_pattern_info(compiled, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info(compiled, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info(compiled, PCRE2_INFO_NAMETABLE, &table);
    for (std::uint32_t i = 0; i < count; ++i) {
        const PCRE2_SPTR entry = table + static_cast<std::size_t>(i) * entrySize;
        const int number = (entry[0] << 8) | entry[1];
        std::string name(reinterpret_cast<const char*>(entry + 2));
        regex->groups_.emplace_back(number, name);
        regex->names_.push_back(std::move(name));
    }
    return regex;
}

Regex::~Regex()
{
    pcre2_match_context_free(static_cast<pcre2_match_context*>(context_));
    pcre2_code_free(codeOf(code_));
}

int Regex::groupNumber(std::string_view name) const
{
    for (const auto& [number, groupName] : groups_)
        if (groupName == name)
            return number;
    return -1;
}

Regex::Outcome Regex::search(ByteSpan subject, Captures* captures) const
{
    std::vector<GroupSpan> spans;
    const Outcome outcome = searchGroups(subject, spans);
    if (outcome == Outcome::Match && captures) {
        captures->clear();
        const std::uint8_t* start = subjectStart(subject);
        for (const auto& [number, name] : groups_) {
            if (static_cast<std::size_t>(number) >= spans.size() || !spans[static_cast<std::size_t>(number)].set)
                continue;
            const GroupSpan& span = spans[static_cast<std::size_t>(number)];
            captures->emplace_back(name, Bytes(start + span.from, start + span.to));
        }
    }
    return outcome;
}

Regex::Outcome Regex::searchGroups(ByteSpan subject, std::vector<GroupSpan>& groups) const
{
    groups.clear();
    if (required_ >= 0) {
        // Both cases of a letter, since the pattern may ignore case.
        const int lower = required_ >= 'A' && required_ <= 'Z' ? required_ + 32 : required_;
        const int upper = required_ >= 'a' && required_ <= 'z' ? required_ - 32 : required_;
        if (subject.empty() || (std::memchr(subject.data(), lower, subject.size()) == nullptr
                && std::memchr(subject.data(), upper, subject.size()) == nullptr))
            return Outcome::NoMatch;
    }
    const bool own = groupCount_ + 1 > kSharedPairs;
    pcre2_match_data* data = own ? pcre2_match_data_create_from_pattern(codeOf(code_), nullptr) : threadMatchData();
    if (data == nullptr)
        return Outcome::LimitReached;
    const int rc = pcre2_match(codeOf(code_), subjectStart(subject), subject.size(), 0, 0, data,
        static_cast<pcre2_match_context*>(context_));
    Outcome outcome = Outcome::NoMatch;
    if (rc >= 0) {
        outcome = Outcome::Match;
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
        const std::uint32_t pairs = pcre2_get_ovector_count(data);
        groups.resize(std::size_t {groupCount_} + 1);
        for (std::uint32_t number = 0; number <= groupCount_ && number < pairs; ++number) {
            const PCRE2_SIZE from = vector[2 * number];
            const PCRE2_SIZE to = vector[2 * number + 1];
            if (from == PCRE2_UNSET || to < from)
                continue;
            groups[number] = {from, to, true};
        }
    } else if (rc != PCRE2_ERROR_NOMATCH) {
        outcome = Outcome::LimitReached; // the match or depth limit, or memory
    }
    if (own)
        pcre2_match_data_free(data);
    return outcome;
}

} // namespace wirelisk::platform
