/*
 * Drives a scenario through a PortHost: a Runner registers as the host's PortWatcher, starts the
 * ports, runs each case's steps in order and stops the ports at the end. Records and port states
 * arrive on the ports' thread and go into a Journal under its mutex; steps run on the caller's
 * thread and block on the journal's condition variable until what they look for is there, a
 * deadline passes or a stop is requested. Records are addressed by absolute index, so cursors kept
 * across the trimming of the journal's front stay valid. Step verdicts are gathered into case
 * results and those into the run's result.
 */
#include "scenario/ScenarioRunner.h"

#include "commset/CommSetFields.h"
#include "commset/MessageCatalog.h"
#include "commset/MessageIds.h"
#include "engine/EngineTypes.h"
#include "log/LogText.h"
#include "platform/Cp932.h"

#include <array>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>

namespace wirelisk::scenario {
namespace {

// Records kept for the running case, as many as the log store keeps; the oldest go first.
constexpr std::size_t kJournalLimit = 9'999;
// How long a send step waits for its data to leave.
constexpr std::chrono::milliseconds kSendTimeout {10'000};

// What the session has logged and how its ports stand, shared between the dispatcher thread
// (which fills it) and the runner (which waits on it).
struct Journal {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<log::LogRecord> records;
    std::uint64_t base = 0; // the absolute index of records.front()
    // Open connections per port as last reported by connectionsChanged; open and close waits read
    // it.
    std::array<int, 2> connections {};
    std::array<bool, 2> listening {};
    std::array<bool, 2> running {};
    // Set by a failure message on the port and cleared by its next start message, so at the end it
    // tells whether the port's latest run ended on an error.
    std::array<bool, 2> failed {};

    // One past the newest record's absolute index; a record at absolute index i sits at records[i
    // - base], valid only for base <= i < end().
    std::uint64_t end() const { return base + records.size(); }
};

// Only port-level messages count (subPort 0 or below, not a connection's): one with a non-zero
// error code or a message id the catalog marks as a failure.
bool failsTheRun(const log::LogRecord& record)
{
    return record.kind == log::Message && record.subPort <= 0
        && (record.errorCode != 0 || commset::isFailureMessage(record.messageId));
}

// Holds the state of one run; it must outlive its registration with the host, which run() ends by
// calling watch(nullptr).
class Runner : private PortWatcher {
public:
    Runner(const Scenario& scenario, PortHost& host, ScenarioListener* listener, StopSignal* stop)
        : scenario_(scenario), listener_(listener), host_(host), stop_(stop)
    {
    }

    ScenarioResult run()
    {
        ScenarioResult result;
        started_ = Clock::now();
        // The waker is installed before the ports begin, so a stop requested at any later point
        // wakes whatever wait the runner is in.
        if (stop_)
            stop_->setWaker([this] {
                // Taking the lock orders the flag before any wait that looks at it.
                { std::lock_guard lock(journal_.mutex); }
                journal_.changed.notify_all();
            });
        // Watching starts before begin(), so no record or state report from the ports is missed.
        host_.watch(this);
        host_.begin();
        // With a stop already requested the ports are left unstarted; the cases still run, and
        // runCase marks their steps skipped.
        if (scenario_.startPorts && !stopping())
            startUsedPorts();

        for (std::size_t i = 0; i < scenario_.cases.size(); ++i) {
            CaseResult done = runCase(i);
            if (listener_)
                listener_->caseDone(i, done);
            result.cases.push_back(std::move(done));
        }
        // The ports are stopped whether or not the cases passed, and before the watcher and waker
        // are removed, so their last reports still reach the journal.
        host_.stopAllAndWait(std::chrono::seconds(10));
        host_.watch(nullptr);
        if (stop_)
            stop_->setWaker({});
        {
            std::lock_guard lock(journal_.mutex);
            // The run counts as an engine failure if either port's latest run ended on an error.
            result.engineFailed = journal_.failed[0] || journal_.failed[1];
        }
        result.stopped = stopping();
        result.seconds = secondsSince(started_);
        return result;
    }

private:
    bool stopping() const { return stop_ != nullptr && stop_->requested(); }

    // TCP servers first, each given up to 2 s to listen (or end), then the others, Port1 before
    // Port2: a set that pairs a server with its own client never begins with a refused connection.
    void startUsedPorts()
    {
        const auto used = [&](int port) { return scenario_.set.ports[static_cast<std::size_t>(port)].usePort != 0; };
        const auto server = [&](int port) { return scenario_.set.ports[static_cast<std::size_t>(port)].commType == commset::TcpServer; };
        // Servers go through the member start(), which waits for them to listen; the other ports
        // go straight to host_.start without waiting.
        for (int port = 0; port < 2; ++port)
            if (used(port) && server(port))
                start(port);
        for (int port = 0; port < 2; ++port)
            if (used(port) && !server(port))
                host_.start(port);
    }

    // On the ports' thread.
    void portChanged(int port, bool running, bool listening) override
    {
        // Only ports 0 and 1 have slots in the journal's arrays; reports for any other port are
        // dropped.
        if (port != 0 && port != 1)
            return;
        {
            std::lock_guard lock(journal_.mutex);
            journal_.listening[static_cast<std::size_t>(port)] = listening;
            journal_.running[static_cast<std::size_t>(port)] = running;
        }
        // Every change to the journal is followed by notify_all, after the lock is released, so
        // each waiting step rechecks its own condition.
        journal_.changed.notify_all();
    }

    void connectionsChanged(const std::array<int, 2>& open) override
    {
        {
            std::lock_guard lock(journal_.mutex);
            journal_.connections = open;
        }
        journal_.changed.notify_all();
    }

    double secondsSince(Clock::time_point from) const
    {
        return std::chrono::duration<double>(Clock::now() - from).count();
    }

    // On the ports' thread.
    void recordLogged(const log::LogRecord& record) override
    {
        {
            std::lock_guard lock(journal_.mutex);
            journal_.records.push_back(record);
            // Past kJournalLimit the oldest record is dropped and base moves up by one, keeping
            // absolute indexes stable: after 10,000 pushes into an empty journal with base 0, base
            // is 1 and index 1 is records[0].
            if (journal_.records.size() > kJournalLimit) {
                journal_.records.pop_front();
                ++journal_.base;
            }
            if (record.port == 0 || record.port == 1) {
                bool& failed = journal_.failed[static_cast<std::size_t>(record.port)];
                // A start message clears the port's flag before the failure check, so an error
                // from an earlier start no longer counts once the port has started again.
                if (record.kind == log::Message
                    && (record.messageId == commset::msg::engine::SocketStart || record.messageId == commset::msg::serial::SerialStart))
                    failed = false;
                if (failsTheRun(record))
                    failed = true;
            }
        }
        journal_.changed.notify_all();
        // The listener is called outside the journal lock, still on the ports' thread.
        if (listener_)
            listener_->recordLogged(record);
    }

    CaseResult runCase(std::size_t index)
    {
        const TestCase& testCase = scenario_.cases[index];
        CaseResult out;
        out.name = testCase.name;
        const auto caseStarted = Clock::now();
        out.startSeconds = std::chrono::duration<double>(caseStarted - started_).count();
        std::uint64_t first = 0;
        {
            // What earlier cases saw is theirs: a case looks only at what is logged from now on.
            std::lock_guard lock(journal_.mutex);
            // Clearing the records and setting base to end() drops all that was logged so far
            // while absolute indexes keep counting on.
            first = journal_.end();
            journal_.base = first;
            journal_.records.clear();
        }
        // Every cursor, both ports and both directions, starts at the case's first index, so no
        // expectation can match a block from an earlier case.
        for (auto& perPort : cursor_)
            perPort = {first, first};
        caseFirst_ = first;
        if (listener_)
            listener_->caseStarted(index);
        bool stopped = false;
        for (std::size_t s = 0; s < testCase.steps.size(); ++s) {
            StepResult step;
            // Once a stop is requested each remaining step is skipped with "stopped"; after a
            // failure in a stopOnFail case the remaining steps are skipped with no message and
            // never get stepStarted.
            if (stopping()) {
                step.verdict = Verdict::Skipped;
                step.message = "stopped";
                out.stopped = true;
            } else if (stopped) {
                step.verdict = Verdict::Skipped;
            } else {
                if (listener_)
                    listener_->stepStarted(index, s);
                step = runStep(testCase.steps[s]);
                step.atSeconds = secondsSince(started_);
                // A failure decided before the stop stays a failure; any other result of a step
                // that ran into the stop is replaced by a skip.
                if (stopping() && step.verdict != Verdict::Failed) {
                    // Ended by the stop, not decided: neither passed nor failed.
                    step = StepResult();
                    step.verdict = Verdict::Skipped;
                    step.message = "stopped";
                    step.atSeconds = secondsSince(started_);
                    out.stopped = true;
                }
                if (step.verdict == Verdict::Failed) {
                    out.passed = false;
                    // Here stopped means stop-on-fail; passed stays false once any step has
                    // failed.
                    stopped = testCase.stopOnFail;
                }
            }
            if (listener_)
                listener_->stepDone(index, s, step);
            out.steps.push_back(std::move(step));
        }
        out.seconds = secondsSince(caseStarted);
        // The lock is held to the end while the excerpt is built; records trimmed during the case
        // are skipped by starting at the larger of first and base.
        std::lock_guard lock(journal_.mutex);
        for (std::uint64_t i = std::max(first, journal_.base); i < journal_.end(); ++i)
            out.excerpt.push_back(recordLine(journal_.records[i - journal_.base], scenario_.set.logDisplay));
        // Only the last kExcerptLines lines are kept: with 500 lines the first 100 are erased.
        if (out.excerpt.size() > kExcerptLines)
            out.excerpt.erase(out.excerpt.begin(), out.excerpt.end() - static_cast<std::ptrdiff_t>(kExcerptLines));
        return out;
    }

    StepResult runStep(const Step& step)
    {
        switch (step.kind) {
        case StepKind::Send:
            return send(step);
        case StepKind::Expect:
            return expect(step);
        case StepKind::Wait:
            return wait(step);
        case StepKind::Set: {
            StepResult r;
            // The error starts non-empty, so if inspect does not run the callback the step fails
            // with it; setField returns an empty string on success.
            std::string error = "the ports have gone";
            host_.inspect([&](engine::PortController&, commset::CommSet& set) {
                error = commset::setField(set, step.field, step.value, commset::FileArguments::Literal);
            });
            if (!error.empty())
                return failed(error);
            return r;
        }
        case StepKind::Start:
            return start(step.port);
        case StepKind::Stop:
            return stop(step.port);
        }
        return {};
    }

    // atSeconds is left for runCase, which fills it in after the step returns.
    static StepResult failed(std::string message)
    {
        StepResult r;
        r.verdict = Verdict::Failed;
        r.message = std::move(message);
        r.decided = Clock::now();
        return r;
    }

    static std::string portName(int port) { return "port" + std::to_string(port + 1); }

    // The bytes are assembled from literal pieces and captured variables in order; a variable with
    // no value fails the step before anything is sent.
    StepResult send(const Step& step)
    {
        Bytes data;
        for (const DataPiece& piece : step.data) {
            if (piece.variable.empty()) {
                data.insert(data.end(), piece.bytes.begin(), piece.bytes.end());
                continue;
            }
            const auto found = variables_.find(piece.variable);
            if (found == variables_.end())
                return failed("variable '" + piece.variable + "' has no value: the step that captures it did not match");
            data.insert(data.end(), found->second.begin(), found->second.end());
        }
        int reached = 0;
        std::uint64_t from = 0;
        host_.inspect([&](engine::PortController& controller, commset::CommSet&) {
            // Records are added on this thread: nothing is logged between here and the push.
            {
                std::lock_guard lock(journal_.mutex);
                from = journal_.end();
            }
            engine::Router& router = controller.environment().router;
            // reached is how many connections were given the data: 0 or 1 for a numbered client,
            // or the count toPort returns for all of the port's connections.
            reached = step.client > 0 ? (router.toConnection(step.port, step.client, data, engine::kSendKindUser) ? 1 : 0)
                                      : router.toPort(step.port, data, engine::kSendKindUser);
        });
        if (reached == 0)
            return failed(portName(step.port) + " has no open connection"
                + (step.client > 0 ? " numbered " + std::to_string(step.client) : std::string()) + " to send on");
        // The step ends when each connection has logged the send, so what follows (the end of
        // the run, a stop) never finds the data still queued.
        std::unique_lock lock(journal_.mutex);
        // Waits until at least reached Send records on this port appear from `from` on, so data
        // routed to 3 connections needs 3; a stop ends the wait as well, and the pass returned
        // then becomes a skip in runCase.
        const bool sent = journal_.changed.wait_for(lock, kSendTimeout, [&] {
            if (stopping())
                return true;
            int logged = 0;
            for (std::uint64_t i = std::max(from, journal_.base); i < journal_.end(); ++i) {
                const log::LogRecord& record = journal_.records[i - journal_.base];
                logged += record.port == step.port && record.kind == log::Send ? 1 : 0;
            }
            return logged >= reached;
        });
        if (!sent)
            return failed("the data was not sent within " + std::to_string(kSendTimeout.count()) + " ms");
        return {};
    }

    // Scans the port's blocks of the step's direction from its cursor, holding the journal lock,
    // and waits on the condition between scans until the deadline.
    StepResult expect(const Step& step)
    {
        StepResult r;
        r.deadline = Clock::now() + std::chrono::milliseconds(step.withinMs);
        const std::int32_t kind = step.received ? log::Recv : log::Send;
        int hits = 0;
        std::unique_lock lock(journal_.mutex);
        std::uint64_t& cursor = cursor_[static_cast<std::size_t>(step.port)][step.received ? 1 : 0];
        std::uint64_t scan = std::max(cursor, journal_.base);
        Captures captures;
        for (;;) {
            // scan is raised to base on every round, since blocks before base have been trimmed
            // and can no longer be read.
            scan = std::max(scan, journal_.base);
            for (; scan < journal_.end(); ++scan) {
                const log::LogRecord& record = journal_.records[scan - journal_.base];
                if (record.port != step.port || record.kind != kind)
                    continue;
                // A match limit fails the step at once, whatever the deadline, with the block that
                // hit it as the actual data.
                const MatchOutcome outcome = matchBlock(step.pattern, record.data, &captures);
                if (outcome == MatchOutcome::LimitReached) {
                    r = failed("the regular expression reached its match limit on a block of " + std::to_string(record.data.size())
                        + " bytes");
                    r.expected = step.describe();
                    r.anyActual = true;
                    r.actual = record.data;
                    return r;
                }
                // A block that does not fit is kept as the latest actual one, and the scan goes
                // on.
                if (outcome == MatchOutcome::NoMatch) {
                    r.anyActual = true;
                    r.actual = record.data;
                    continue;
                }
                if (step.negate) {
                    r.verdict = Verdict::Failed;
                    r.message = "a block that should not have come arrived";
                    r.expected = step.describe();
                    r.anyActual = true;
                    r.actual = record.data;
                    r.decided = Clock::now();
                    return r;
                }
                // With count 3 the third fitting block decides the step; only then are captures
                // stored and the cursor moved past that block, so a failed or "not" expectation
                // leaves the cursor where it was.
                if (++hits >= step.count) {
                    for (auto& [name, value] : captures)
                        variables_[name] = std::move(value);
                    cursor = scan + 1;
                    r = StepResult();
                    r.deadline = Clock::now(); // decided early: no lateness to speak of
                    r.decided = r.deadline;
                    return r;
                }
            }
            // Blocks logged up to the deadline count; the wait ends at it or at the next block.
            if (Clock::now() >= r.deadline || stopping())
                break;
            // wait_until releases the lock while waiting and returns on any notify or at the
            // deadline; the loop then scans what came in and checks the deadline again.
            journal_.changed.wait_until(lock, r.deadline);
        }
        r.decided = Clock::now();
        // Reaching the deadline passes a "not" expectation; a stop returns a pass that runCase
        // turns into a skip.
        if (step.negate || stopping())
            return r;
        r.verdict = Verdict::Failed;
        r.expected = step.describe();
        // With count 3 and two fitting blocks in 500 ms this gives "2 of 3 blocks fitted within
        // 500 ms"; with count 1 it tells whether blocks came that did not fit or nothing came at
        // all.
        r.message = step.count > 1 ? std::to_string(hits) + " of " + std::to_string(step.count) + " blocks fitted within "
                + std::to_string(step.withinMs) + " ms"
                                   : (r.anyActual ? "no block fitted" : "nothing arrived") + std::string(" within ")
                + std::to_string(step.withinMs) + " ms";
        return r;
    }

    // A time wait always runs to its deadline and passes; the other kinds pass as soon as their
    // condition holds and fail at withinMs.
    StepResult wait(const Step& step)
    {
        StepResult r;
        const int ms = step.wait == WaitKind::Time ? step.waitMs : step.withinMs;
        r.deadline = Clock::now() + std::chrono::milliseconds(ms);
        std::unique_lock lock(journal_.mutex);
        // Message waits scan from the case's first record, not from a cursor; scan persists
        // between predicate calls, so each record is looked at once.
        std::uint64_t scan = caseFirst_;
        auto reached = [&]() {
            if (stopping())
                return true;
            // A negative port, meaning any port for a message wait, reads port 0's slot for open
            // and close waits.
            const std::size_t port = static_cast<std::size_t>(std::max(step.port, 0));
            switch (step.wait) {
            case WaitKind::Time:
                return false;
            case WaitKind::Open:
                return journal_.connections[port] > 0;
            case WaitKind::Close:
                return journal_.connections[port] == 0;
            case WaitKind::Message:
                for (scan = std::max(scan, journal_.base); scan < journal_.end(); ++scan) {
                    const log::LogRecord& record = journal_.records[scan - journal_.base];
                    if (record.kind == log::Message && record.messageId == step.messageId && (step.port < 0 || record.port == step.port))
                        return true;
                }
                return false;
            }
            return false;
        };
        // The predicate is checked before the first wait and after each wake; done is its value
        // when the wait ends, so a condition met right at the deadline still counts.
        const bool done = journal_.changed.wait_until(lock, r.deadline, reached);
        r.decided = Clock::now();
        if (done || step.wait == WaitKind::Time)
            return r;
        r.verdict = Verdict::Failed;
        r.expected = step.describe();
        r.message = "not so within " + std::to_string(ms) + " ms";
        return r;
    }

    // The step never fails: a server that neither listens nor ends within 2 s only delays the next
    // step.
    StepResult start(int port)
    {
        host_.start(port);
        // A server is given up to 2 s to listen, so a client started next is not refused.
        if (scenario_.set.ports[static_cast<std::size_t>(port)].commType != commset::TcpServer)
            return {};
        // The port's state right after the start, on the ports' thread, in order with the reports
        // that follow it: a state left from before the start must not end the wait.
        host_.inspect([&](engine::PortController& controller, commset::CommSet&) {
            std::lock_guard lock(journal_.mutex);
            journal_.running[static_cast<std::size_t>(port)] = controller.running(port);
            journal_.listening[static_cast<std::size_t>(port)] = controller.statusIcon(port) == engine::PortController::kListeningIcon;
        });
        std::unique_lock lock(journal_.mutex);
        journal_.changed.wait_for(lock, std::chrono::seconds(2), [&] {
            return stopping() || journal_.listening[static_cast<std::size_t>(port)] || !journal_.running[static_cast<std::size_t>(port)];
        });
        return {};
    }

    StepResult stop(int port)
    {
        // The step waits up to 10 s for the port's running flag to fall and fails if it does not;
        // a stop request ends the wait at once.
        host_.stop(port);
        std::unique_lock lock(journal_.mutex);
        if (!journal_.changed.wait_for(lock, std::chrono::seconds(10), [&] { return stopping() || !journal_.running[static_cast<std::size_t>(port)]; }))
            return failed(portName(port) + " did not stop within 10 s");
        return {};
    }

    const Scenario& scenario_;
    ScenarioListener* listener_;
    PortHost& host_;
    StopSignal* stop_;
    Journal journal_;
    // Where each port's expectations look next, for blocks sent and received; an absolute index.
    std::array<std::array<std::uint64_t, 2>, 2> cursor_ {};
    // Absolute index of the current case's first record, where every message wait starts.
    std::uint64_t caseFirst_ = 0;
    // Values captured by expectations, by name; runCase never clears it, so a value captured in
    // one case is still there for sends in later cases.
    std::map<std::string, Bytes> variables_;
    Clock::time_point started_;
};

} // namespace

int ScenarioResult::failedCases() const
{
    int n = 0;
    for (const CaseResult& c : cases)
        n += c.passed ? 0 : 1;
    return n;
}

// The flag is set before the mutex is taken, so a waiter woken by the waker sees it; the waker
// runs under mutex_, so setWaker cannot replace it midway.
void StopSignal::request()
{
    requested_ = true;
    std::lock_guard lock(mutex_);
    if (waker_)
        waker_();
}

// A waker installed after the request is called at once, so a stop raised before the run began
// still reaches the runner.
void StopSignal::setWaker(std::function<void()> waker)
{
    std::lock_guard lock(mutex_);
    waker_ = std::move(waker);
    if (waker_ && requested_)
        waker_();
}

ScenarioResult runScenario(const Scenario& scenario, const SessionSetup& setup, ScenarioListener* listener)
{
    // The host keeps as many records as the log store; the set folder and the caller's setup are
    // applied before runScenario begins the ports, and this form runs with no stop signal.
    HeadlessPortHost host(scenario.set, log::LogStore::kMaxLogCount);
    host.session().setSetFolder(scenario.setFolder);
    if (setup)
        setup(host.session());
    return runScenario(scenario, host, listener, nullptr);
}

ScenarioResult runScenario(const Scenario& scenario, PortHost& host, ScenarioListener* listener, StopSignal* stop)
{
    // The runner's watcher is taken from the host before the runner goes.
    Runner runner(scenario, host, listener, stop);
    return runner.run();
}

// Line breaks in the contents become spaces so each record stays on one line; the whole line is
// converted from CP932 to UTF-8 only after it is put together.
std::string recordLine(const log::LogRecord& record, const commset::LogDisplaySettings& display)
{
    std::string contents = log::contentsText(record, display);
    for (char& c : contents)
        if (c == '\r' || c == '\n')
            c = ' ';
    return platform::cp932ToUtf8(log::numberText(record.number) + "  " + log::idText(record.port, record.subPort) + "  "
        + log::timeText(record.time, display.dateFormat) + "  " + contents);
}

} // namespace wirelisk::scenario
