#pragma once
// Responder: a port's rules, compiled. For each received message the rules are tried in order;
// the first that matches gives the answer, built from its template with the substitutions
// (captured groups, a counter, the time, checksums and length fields over ranges of the answer).
// An answer is never longer than kMaxAnswerBytes, its repeats included.
//
// compileRule checks a rule as the text form is read, so a bad one is refused with the key it
// is about. A Responder is made for each run of a port and shared by the run's connections: the
// counters and the "once" marks are atomics, everything else is immutable. Any thread.
#include "platform/Bytes.h"
#include "platform/Regex.h"
#include "responder/RuleSpec.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wirelisk::responder {

// The most bytes one match may send: the answer times its repeats.
inline constexpr std::size_t kMaxAnswerBytes = 65536;
inline constexpr std::int64_t kMaxDelayMs = 60000;
inline constexpr std::int64_t kMaxRepeat = 100;
// The most rules a port holds: they are tried one after the other on every message, and a bound
// keeps that cheap.
inline constexpr std::size_t kMaxRules = 1000;

enum class MatchKind { Exact, Hex, StartsWith, Contains, Regex, Byte };
enum class CheckKind { Crc16Modbus, Crc16Ccitt, Crc32, Sum8, Xor8 };

// One part of an answer template.
struct Piece {
    enum class Kind { Literal, Group, Counter, Time, Date, UnixTime, Check, Length };
    Kind kind = Kind::Literal;
    Bytes literal;
    int group = 0;        // Group: its number (0 the whole match, or the message)
    int width = 0;        // Counter, UnixTime: 0 = decimal text, else 1, 2 or 4 bytes; Check, Length: bytes
    bool bigEndian = true;
    CheckKind check = CheckKind::Sum8;
    std::size_t from = 0; // Check, Length: the range in the answer; Length's from defaults to
    bool hasFrom = false; // just after the field, Check's to to just before it, Length's to
    std::size_t to = 0;   // to the end
    bool hasTo = false;
};

struct CompiledRule {
    std::string name;
    MatchKind kind = MatchKind::Contains;
    Bytes needle;
    // Contains: how far the search may move on when the byte under the needle's end is b
    // (Horspool), so that a message that agrees with the needle's start at every byte stays cheap.
    std::array<std::uint32_t, 256> skip {};
    std::vector<bool> wild; // Hex
    std::shared_ptr<const platform::Regex> regex;
    std::size_t offset = 0; // Byte
    std::uint8_t value = 0;
    std::uint8_t mask = 0xFF;
    bool answers = false;   // false: the rule takes the message and answers nothing
    std::vector<Piece> answer;
    std::string file;       // the answer is this file's bytes
    std::int64_t delayMs = 0;
    std::int64_t repeat = 1;
    std::int64_t intervalMs = 0;
    bool closeAfter = false;
    bool once = false;
};

// Compiles `spec` (rule number `index`, from 1, names an unnamed one). On failure false with the
// key the problem is about ("regex", "replyText", ...) and what is wrong.
bool compileRule(const RuleSpec& spec, std::size_t index, CompiledRule& rule, std::string& key, std::string& what);

// What a match gives.
struct Hit {
    std::size_t rule = 0;    // its index in the list
    std::string name;
    Bytes answer;            // one copy; sent `repeat` times
    std::string error;       // not empty: nothing is sent, and this says why
};

class Responder {
public:
    // The rules of a port; a rule that does not compile is left out and named in `problems`
    // (the text form refuses such a set, so only a set made otherwise has any). A replyFile that
    // is relative is taken from `folder`; it is read here, once per run.
    static std::shared_ptr<Responder> build(const std::vector<RuleSpec>& specs, const std::string& folder,
        std::vector<std::string>* problems = nullptr);

    bool empty() const { return rules_.empty(); }
    std::size_t size() const { return rules_.size(); }
    const CompiledRule& rule(std::size_t index) const { return rules_[index]->compiled; }

    // The first rule that takes `message`, with its answer; nullopt when none does. Counts the
    // rule's matches and marks a "once" rule as spent.
    std::optional<Hit> respond(ByteSpan message);
    // The same without counting or marking: what the rule list would do (the settings page's test).
    std::optional<Hit> preview(ByteSpan message) const;

private:
    struct Entry {
        CompiledRule compiled;
        Bytes fileBytes;
        std::string fileError;
        std::atomic<std::uint64_t> count {0};
        std::atomic<bool> spent {false};
    };
    std::optional<Hit> find(ByteSpan message, bool commit);

    std::vector<std::unique_ptr<Entry>> rules_;
};

// Whether `rule` takes `message`; fills `groups` with the spans the answer may use.
bool matches(const CompiledRule& rule, ByteSpan message, std::vector<platform::GroupSpan>& groups);
// The answer of `rule` for `message`, with `counter` as its count; false with `error` when it
// would be longer than kMaxAnswerBytes (repeats counted).
bool buildAnswer(const CompiledRule& rule, ByteSpan message, const std::vector<platform::GroupSpan>& groups,
    std::uint64_t counter, Bytes& out, std::string& error);

} // namespace wirelisk::responder
