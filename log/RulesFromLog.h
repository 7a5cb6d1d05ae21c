#pragma once
// RulesFromLog: a recorded conversation turned into responder rules, so that one recorded session
// with a device or a server can stand in for it. Each request (a data record of one direction)
// is paired with the data of the other direction that followed it on the same port and
// connection before that connection's next request; several records of the answer are one
// answer, their bytes joined. Every rule is an "exact" match with "replyBytes".
//
// A request that got different answers over the recording gives one rule per answer in the
// recorded order, each "once" but the last, which answers every later repeat. A request left
// unanswered before a later answer of the same request becomes a "once" rule without a reply,
// so that the order holds; unanswered repeats at the end (the recording may have stopped before
// the answer came) and requests never answered make no rule.
//
// Everything is bounded: a port gets at most kMaxRulesPerPort rules, a request and an answer at
// most responder::kMaxAnswerBytes bytes, all rules together kMaxTotalBytes, and at most
// kMaxConnections connections are followed at a time. What does not fit is left out and said in
// a warning. This layer sits over responder/ (the rule model) and commset/; nothing below it
// knows of it. Plain object, one thread.
#include "log/LogRecord.h"
#include "responder/RuleSpec.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wirelisk::log {

// As many rules as the text form lets a port hold.
inline constexpr std::size_t kMaxRulesPerPort = 1000;
// Request and answer bytes of all the rules of a port: keeps the text set far below its limit.
inline constexpr std::size_t kMaxTotalBytes = 8u * 1024 * 1024;
inline constexpr std::size_t kMaxConnections = 256;

enum class RequestSide {
    Received, // what the port received is the request, what it sent the answer (it was the device)
    Sent,     // what it sent is the request, what it received the answer (it was the client)
};

struct RulesFromLogResult {
    std::array<std::vector<responder::RuleSpec>, 2> rules; // by port
    std::array<std::size_t, 2> requests {};                // data records taken as requests, by port
    std::vector<std::string> warnings;                     // what was left out, one line each
};

class RulesFromLog {
public:
    // `onlyPort`: 0 or 1 to take that port's records alone, nullopt for both.
    explicit RulesFromLog(RequestSide side = RequestSide::Received, std::optional<std::int32_t> onlyPort = std::nullopt);

    // Takes the records in the order they were logged; message records and records of other
    // ports are passed over. A record's name in a rule is its number + 1, as the log view shows.
    void add(const LogRecord& record);
    // The rules of what was added. The object is spent afterwards.
    RulesFromLogResult finish();

private:
    struct Peer {
        bool known = false;
        bool ipv6 = false;
        std::uint32_t addr = 0;
        std::array<std::uint8_t, 16> addr6 {};
        std::int32_t port = -1;
        bool operator==(const Peer&) const = default;
    };
    // One connection's exchange in progress.
    struct Exchange {
        Peer peer;
        std::int32_t number = 0; // the request's record number
        std::uint64_t order = 0; // the how-manieth request of the port
        std::string peerText;
        Bytes request;
        bool hasRequest = false;
        bool requestTooLong = false;
        Bytes answer;
        bool answerTooLong = false;
    };
    // What a request got each time, run-length coded: answer index (-1 none) and how many times.
    struct Occurrence {
        int answer = -1;
        std::size_t times = 0;
        std::int32_t number = 0; // the request record of the first of the run
        std::string peerText;
    };
    struct Request {
        Bytes bytes;
        std::uint64_t first = 0;    // order of its first occurrence
        std::vector<Bytes> answers; // distinct answers
        std::vector<Occurrence> runs;
        bool full = false;          // later occurrences were left out
    };
    struct PortState {
        std::map<std::int32_t, Exchange> open; // by connection number
        std::vector<Request> requests;          // in the order they first appeared
        std::map<Bytes, std::size_t> index;     // request bytes -> requests[i]
        std::size_t rulesNeeded = 0;            // rules the requests so far make
        std::size_t bytes = 0;                  // request and answer bytes they hold
        bool connectionsWarned = false;
        bool rulesWarned = false;
        bool bytesWarned = false;
    };

    void close(std::int32_t port, Exchange& exchange);
    void warn(std::string line);

    RequestSide side_;
    std::optional<std::int32_t> onlyPort_;
    std::array<PortState, 2> ports_;
    RulesFromLogResult result_;
};

// The rules of a whole sequence of records (the log view's selection, a test's table).
RulesFromLogResult rulesFromRecords(const std::vector<LogRecord>& records, RequestSide side = RequestSide::Received,
    std::optional<std::int32_t> onlyPort = std::nullopt);

// The name a rule gets for a request: its text when it is printable (line ends as \r \n,
// shortened), else "#N from PEER".
std::string ruleNameFor(ByteSpan request, std::int32_t number, const std::string& peerText);

} // namespace wirelisk::log
