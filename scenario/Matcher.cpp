#include "scenario/Matcher.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstdio>

namespace wirelisk::scenario {

namespace {

pcre2_code* codeOf(void* p)
{
    return static_cast<pcre2_code*>(p);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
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

Regex::Outcome Regex::search(ByteSpan subject, Captures* captures) const
{
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(codeOf(code_), nullptr);
    if (data == nullptr)
        return Outcome::LimitReached;
    // An empty block has no data(): PCRE2 takes a null subject only with length 0, which it is.
    static const std::uint8_t kNothing = 0;
    const std::uint8_t* start = subject.empty() ? &kNothing : subject.data();
    const int rc = pcre2_match(codeOf(code_), start, subject.size(), 0, 0, data, static_cast<pcre2_match_context*>(context_));
    Outcome outcome = Outcome::NoMatch;
    if (rc >= 0) {
        outcome = Outcome::Match;
        if (captures) {
            captures->clear();
            const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
            const std::uint32_t pairs = pcre2_get_ovector_count(data);
            for (const auto& [number, name] : groups_) {
                if (static_cast<std::uint32_t>(number) >= pairs)
                    continue;
                const PCRE2_SIZE from = vector[2 * number];
                const PCRE2_SIZE to = vector[2 * number + 1];
                if (from == PCRE2_UNSET || to < from)
                    continue;
                captures->emplace_back(name, Bytes(start + from, start + to));
            }
        }
    } else if (rc != PCRE2_ERROR_NOMATCH) {
        outcome = Outcome::LimitReached; // the match or depth limit, or memory
    }
    pcre2_match_data_free(data);
    return outcome;
}

MatchOutcome matchBlock(const Pattern& pattern, ByteSpan block, Captures* captures)
{
    if (captures)
        captures->clear();
    switch (pattern.kind) {
    case PatternKind::Exact:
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
        if (!pattern.regex)
            return MatchOutcome::NoMatch;
        switch (pattern.regex->search(block, captures)) {
        case Regex::Outcome::Match:
            return MatchOutcome::Match;
        case Regex::Outcome::NoMatch:
            return MatchOutcome::NoMatch;
        case Regex::Outcome::LimitReached:
            return MatchOutcome::LimitReached;
        }
    }
    return MatchOutcome::NoMatch;
}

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
        } else if (hexDigit(a) >= 0 && hexDigit(b) >= 0) {
            bytes.push_back(static_cast<std::uint8_t>(hexDigit(a) * 16 + hexDigit(b)));
            wild.push_back(false);
        } else {
            error = "'" + std::string(text.substr(i, 2)) + "' is not a byte (two hex digits or ?\?)";
            return false;
        }
        i += 2;
    }
    return true;
}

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
