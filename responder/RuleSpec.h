#pragma once
// RuleSpec: one responder rule as the text form of a set writes it (docs/text-sets.md, "Responder
// rules"): what a received message must look like, what to answer, and when. Plain value; it
// holds the rule's words, not their compiled form (Responder.h compiles and checks them).
#include <cstdint>
#include <optional>
#include <string>

namespace wirelisk::responder {

struct RuleSpec {
    std::string name;   // names the rule in the log; "" = "rule N"
    std::string match;  // "exact", "hex", "startsWith", "contains", "regex" or "byte"
    std::optional<std::string> bytes; // exact, startsWith, contains: hex bytes; hex: with ?? wildcards
    std::optional<std::string> text;  // exact, startsWith, contains: the bytes as text
    std::optional<std::string> regex; // regex: PCRE2 over the message's bytes
    std::int64_t offset = 0;          // byte: where the byte is
    std::int64_t value = 0;           // byte: what it must be, after the mask
    std::int64_t mask = 0xFF;
    std::optional<std::string> replyBytes; // hex bytes and ${...} substitutions
    std::optional<std::string> replyText;  // text and ${...} substitutions
    std::optional<std::string> replyFile;  // a file's bytes, taken when the port starts
    std::int64_t delayMs = 0;
    std::int64_t repeat = 1;
    std::int64_t intervalMs = 0; // between repeats
    bool closeAfter = false;
    bool once = false;

    bool operator==(const RuleSpec&) const = default;
};

// The keys of a rule table, in the order the text form writes them.
inline constexpr const char* kRuleKeys[] = {"name", "match", "bytes", "text", "regex", "offset", "value", "mask",
    "replyBytes", "replyText", "replyFile", "delayMs", "repeat", "intervalMs", "closeAfter", "once"};

} // namespace wirelisk::responder
