/*
 * Turns logged Send and Recv records into responder rules in three stages. add routes each record
 * to an Exchange for its port and connection; the Exchange gathers one request and the answer
 * bytes that follow it. close folds a finished exchange into the port's table of distinct
 * requests, run-length coding which answer each occurrence got and checking the rule-count and
 * byte budgets. finish closes whatever is still open and emits the rules in the order each request
 * first appeared. State lives in two PortState slots, one per port, and in result_, which finish
 * moves out.
 */
#include "log/RulesFromLog.h"

#include "commset/CommSetFields.h"
#include "responder/Responder.h"

#include <algorithm>
#include <utility>

namespace wirelisk::log {
namespace {

constexpr std::size_t kNameLength = 40;

std::string portName(std::int32_t port)
{
    // Ports are shown one-based, so port 0 is named port 1.
    return "port " + std::to_string(port + 1);
}

// The runs that make rules: unanswered repeats at the end are dropped.
template <typename Runs>
std::size_t usedRuns(const Runs& runs)
{
    // A request whose runs carry answers 0, -1, -1 keeps one run. A run list holding only -1 keeps
    // none, so that request makes no rule.
    std::size_t used = runs.size();
    while (used > 0 && runs[used - 1].answer < 0)
        --used;
    return used;
}

} // namespace

std::string ruleNameFor(ByteSpan request, std::int32_t number, const std::string& peerText)
{
    // An empty request counts as not printable; bytes 0x20..0x7E, tab, CR and LF count as
    // printable.
    const bool printable = !request.empty() && std::all_of(request.begin(), request.end(), [](std::uint8_t b) {
        return (b >= 0x20 && b < 0x7F) || b == '\r' || b == '\n' || b == '\t';
    });
    const std::string tag = "#" + std::to_string(number + 1);
    if (!printable)
        return peerText.empty() ? tag : tag + " from " + peerText;
    std::string text;
    for (const std::uint8_t b : request) {
        const std::string piece = b == '\r' ? "\\r" : b == '\n' ? "\\n" : b == '\t' ? "\\t" : std::string(1, static_cast<char>(b));
        // Pieces are added whole, so an escape is never split. The text reaches at most 40
        // characters before ... is appended, 43 in all.
        if (text.size() + piece.size() > kNameLength) {
            text += "...";
            break;
        }
        text += piece;
    }
    return text + " (" + tag + ")";
}

RulesFromLog::RulesFromLog(RequestSide side, std::optional<std::int32_t> onlyPort)
    : side_(side)
    , onlyPort_(onlyPort)
{
}

void RulesFromLog::warn(std::string line)
{
    result_.warnings.push_back(std::move(line));
}

void RulesFromLog::add(const LogRecord& record)
{
    if (record.kind != Send && record.kind != Recv)
        return;
    // Only ports 0 and 1 have state, and empty data records carry nothing to match, so both are
    // skipped.
    if (record.port < 0 || record.port > 1 || (onlyPort_ && record.port != *onlyPort_) || record.data.empty())
        return;
    PortState& state = ports_[static_cast<std::size_t>(record.port)];
    // With Received, a Recv record is a request and a Send record an answer; with Sent it is the
    // reverse.
    const bool isRequest = (record.kind == Recv) == (side_ == RequestSide::Received);

    Peer peer;
    // A remotePort of 0 or more marks a known peer. IPv4 peers fill addr and leave addr6 zero,
    // IPv6 peers the reverse, so two peers compare equal only within the same family.
    if (record.remotePort >= 0) {
        peer.known = true;
        peer.ipv6 = record.remoteIpv6;
        peer.addr = record.remoteIpv6 ? 0 : record.remoteAddr;
        if (record.remoteIpv6)
            peer.addr6 = record.remoteAddr6;
        peer.port = record.remotePort;
    }

    auto found = state.open.find(record.subPort);
    if (found == state.open.end()) {
        // Answers alone (a greeting before any request) begin nothing.
        if (!isRequest)
            return;
        // At the limit, every record of the new connection is dropped, its later answers included,
        // because no Exchange is made for it. The warning is given once per port.
        if (state.open.size() >= kMaxConnections) {
            if (!state.connectionsWarned)
                warn(portName(record.port) + ": more than " + std::to_string(kMaxConnections)
                    + " connections at once; the records of the others are left out");
            state.connectionsWarned = true;
            return;
        }
        found = state.open.emplace(record.subPort, Exchange {}).first;
    }
    Exchange& exchange = found->second;
    // Another peer on the same server connection number is another conversation (a log of
    // several runs). Elsewhere the peers may differ: a UDP port answers to its destination.
    if (record.subPort >= 1 && exchange.hasRequest && exchange.peer.known && peer.known && !(exchange.peer == peer))
        close(record.port, exchange);

    if (isRequest) {
        // A new request on the same connection ends the previous exchange first, so an answer
        // always belongs to the nearest request before it.
        close(record.port, exchange);
        exchange.hasRequest = true;
        exchange.peer = peer;
        exchange.number = record.number;
        // order is the port's request count before this request, which keeps arrival order across
        // connections.
        exchange.order = result_.requests[static_cast<std::size_t>(record.port)];
        exchange.peerText.clear();
        if (peer.known) {
            const std::string address = remoteAddressText(record);
            exchange.peerText = (peer.ipv6 ? "[" + address + "]" : address) + ":" + std::to_string(peer.port);
        }
        ++result_.requests[static_cast<std::size_t>(record.port)];
        // An oversized request is still counted as a request; close later only warns about it and
        // makes no rule.
        if (record.data.size() > responder::kMaxAnswerBytes)
            exchange.requestTooLong = true;
        else
            exchange.request = record.data;
        return;
    }
    // Answer bytes with no open request are dropped, and so is the rest of an answer that has
    // already overflowed.
    if (!exchange.hasRequest || exchange.answerTooLong)
        return;
    if (exchange.answer.size() + record.data.size() > responder::kMaxAnswerBytes) {
        // The partial answer is released, and close then treats the exchange as unanswered, so an
        // answer that is too long never becomes a reply.
        exchange.answerTooLong = true;
        exchange.answer.clear();
        exchange.answer.shrink_to_fit();
        return;
    }
    exchange.answer.insert(exchange.answer.end(), record.data.begin(), record.data.end());
}

void RulesFromLog::close(std::int32_t port, Exchange& exchange)
{
    if (!exchange.hasRequest)
        return;
    // The exchange is moved out and reset first, so the connection slot is ready for its next
    // request whatever close decides.
    Exchange done = std::move(exchange);
    exchange = Exchange {};
    const std::string where = portName(port) + ": record #" + std::to_string(done.number + 1);
    if (done.requestTooLong) {
        warn(where + ": the request is longer than " + std::to_string(responder::kMaxAnswerBytes)
            + " bytes and is left out");
        return;
    }
    if (done.answerTooLong)
        warn(where + ": the answer is longer than " + std::to_string(responder::kMaxAnswerBytes)
            + " bytes and is left out, as if none had come");

    PortState& state = ports_[static_cast<std::size_t>(port)];
    auto found = state.index.find(done.request);
    const bool fresh = found == state.index.end();
    // A request marked full takes no more occurrences and keeps the rules it had when it hit a
    // limit.
    if (!fresh && state.requests[found->second].full)
        return;
    // A new request is built in scratch and stored only once it fits the budgets, so a rejected
    // request leaves nothing in index or requests.
    Request scratch;
    Request& request = fresh ? scratch : state.requests[found->second];
    if (fresh) {
        request.bytes = done.request;
        request.first = done.order;
    }

    // What the request's rules cost before and after this occurrence.
    auto plan = [](const Request& r, std::size_t& rules, std::size_t& bytes) {
        // Counts rules the way finish emits them: each used run but the last gives times rules,
        // the last gives one. Runs A×3, B×2 give 3 + 1 = 4 rules, each costing the request size
        // plus its answer size.
        rules = 0;
        bytes = 0;
        const std::size_t used = usedRuns(r.runs);
        for (std::size_t i = 0; i < used; ++i) {
            const Occurrence& run = r.runs[i];
            const std::size_t count = i + 1 == used ? 1 : run.times;
            const std::size_t answer = run.answer < 0 ? 0 : r.answers[static_cast<std::size_t>(run.answer)].size();
            rules += count;
            bytes += count * (r.bytes.size() + answer);
        }
    };
    std::size_t rulesBefore = 0;
    std::size_t bytesBefore = 0;
    plan(request, rulesBefore, bytesBefore);

    int answer = -1;
    bool newAnswer = false;
    // An empty answer or one that is too long counts as answer -1, meaning no reply.
    if (!done.answerTooLong && !done.answer.empty()) {
        const auto same = std::find(request.answers.begin(), request.answers.end(), done.answer);
        // answer is the index of an equal earlier answer or, when there is none, the index the new
        // answer takes at the end.
        answer = static_cast<int>(same - request.answers.begin());
        if (same == request.answers.end()) {
            request.answers.push_back(std::move(done.answer));
            newAnswer = true;
        }
    }
    // Consecutive occurrences with the same answer extend the last run, so answers A, A, B give
    // runs A×2 and B×1.
    const bool newRun = request.runs.empty() || request.runs.back().answer != answer;
    if (newRun)
        request.runs.push_back(Occurrence {answer, 1, done.number, done.peerText});
    else
        ++request.runs.back().times;

    std::size_t rulesAfter = 0;
    std::size_t bytesAfter = 0;
    plan(request, rulesAfter, bytesAfter);
    // The port totals change only by the difference this request makes, so only this request is
    // planned again.
    const std::size_t rules = state.rulesNeeded - rulesBefore + rulesAfter;
    const std::size_t bytes = state.bytes - bytesBefore + bytesAfter;
    if (rules > kMaxRulesPerPort || bytes > kMaxTotalBytes) {
        // Undone: this request keeps the rules it had, and takes no more.
        if (newRun)
            request.runs.pop_back();
        else
            --request.runs.back().times;
        if (newAnswer)
            request.answers.pop_back();
        request.full = true;
        const bool byRules = rules > kMaxRulesPerPort;
        bool& warned = byRules ? state.rulesWarned : state.bytesWarned;
        if (!warned)
            warn(where + ": " + (byRules ? "more than " + std::to_string(kMaxRulesPerPort) + " rules"
                                         : "rules of more than " + std::to_string(kMaxTotalBytes) + " bytes")
                + " would be needed; this and later exchanges that would add rules are left out");
        warned = true;
        return;
    }
    state.rulesNeeded = rules;
    state.bytes = bytes;
    if (fresh) {
        // requests.size() taken before the push is the index the new request will have.
        state.index.emplace(request.bytes, state.requests.size());
        state.requests.push_back(std::move(scratch));
    }
}

RulesFromLogResult RulesFromLog::finish()
{
    // Both ports are handled even when onlyPort limited add; the other port simply holds no state.
    for (std::int32_t port = 0; port < 2; ++port) {
        PortState& state = ports_[static_cast<std::size_t>(port)];
        // Open exchanges close in connection-number order, not in arrival order; the sort on first
        // below restores request order.
        for (auto& [number, exchange] : state.open)
            close(port, exchange);
        state.open.clear();
        std::vector<responder::RuleSpec>& rules = result_.rules[static_cast<std::size_t>(port)];
        // Connections end in any order: the rules follow the requests' first appearance.
        std::vector<const Request*> ordered;
        for (const Request& request : state.requests)
            ordered.push_back(&request);
        std::stable_sort(ordered.begin(), ordered.end(), [](const Request* a, const Request* b) { return a->first < b->first; });
        for (const Request* each : ordered) {
            const Request& request = *each;
            const std::size_t used = usedRuns(request.runs);
            std::size_t total = 0;
            for (std::size_t i = 0; i < used; ++i)
                total += i + 1 == used ? 1 : request.runs[i].times;
            std::size_t made = 0;
            for (std::size_t i = 0; i < used; ++i) {
                const Occurrence& run = request.runs[i];
                const bool last = i + 1 == used;
                // Every run but the last expands to one once rule per occurrence. The last run
                // gives a single rule that is not once, so it answers every later repeat. Runs
                // A×2, B×3 give A once, A once, then B.
                for (std::size_t t = 0; t < (last ? 1 : run.times); ++t) {
                    responder::RuleSpec rule;
                    rule.name = ruleNameFor(request.bytes, run.number, run.peerText);
                    if (total > 1)
                        rule.name += " [" + std::to_string(++made) + "/" + std::to_string(total) + "]";
                    rule.match = "exact";
                    rule.bytes = commset::hexText(request.bytes);
                    // A run with answer -1 makes a rule with no reply bytes.
                    if (run.answer >= 0)
                        rule.replyBytes = commset::hexText(request.answers[static_cast<std::size_t>(run.answer)]);
                    rule.once = !last;
                    rules.push_back(std::move(rule));
                }
            }
        }
        // The port's state is reset once its rules are emitted.
        state = PortState {};
    }
    // result_ is moved out, which leaves the builder spent.
    return std::move(result_);
}

RulesFromLogResult rulesFromRecords(const std::vector<LogRecord>& records, RequestSide side, std::optional<std::int32_t> onlyPort)
{
    RulesFromLog builder(side, onlyPort);
    for (const LogRecord& record : records)
        builder.add(record);
    return builder.finish();
}

} // namespace wirelisk::log
