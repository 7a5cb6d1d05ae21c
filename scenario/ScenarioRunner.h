#pragma once
// ScenarioRunner: runs a scenario's cases against a headless session of its set and decides every
// step. The session's records are watched as they are logged (its record callback); an
// expectation is decided the moment a block fits it, or at its deadline by a timed wait on the
// record journal's condition, never by sleeping and looking again.
//
// Expectations consume blocks in order: each case starts looking at what is logged after it
// began, and a fulfilled expectation moves the starting point past the block that fulfilled it
// (one starting point per port and direction), so two expectations in a row match two blocks in
// that order. A "not" expectation leaves it. A wait for a message looks from the case's start.
// Threads: runScenario runs on the caller's thread; listeners' recordLogged comes on the ports'
// thread (the session's dispatcher, the window's user-interface thread), the other calls on the
// caller's. A StopSignal may be raised from any thread.
#include "engine/HeadlessSession.h"
#include "log/LogRecord.h"
#include "scenario/PortHost.h"
#include "scenario/Scenario.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace wirelisk::scenario {

using Clock = std::chrono::steady_clock;

enum class Verdict { Passed, Failed, Skipped };

struct StepResult {
    Verdict verdict = Verdict::Passed;
    std::string message;  // a failure: what went wrong, one line
    std::string expected; // a failed expectation: what was looked for
    bool anyActual = false; // whether a block of that port and direction arrived
    Bytes actual;           // the last one that did not fit (or the one that should not have come)
    double atSeconds = 0;   // when it was decided, from the start of the run
    Clock::time_point deadline {}; // an expectation's deadline (Clock's epoch for other steps)
    Clock::time_point decided {};
};

struct CaseResult {
    std::string name;
    bool passed = true;
    double startSeconds = 0;
    double seconds = 0;
    std::vector<StepResult> steps;
    std::vector<std::string> excerpt; // the log lines of the case, at most kExcerptLines
    bool stopped = false; // the run was stopped before the case ended: its open steps are skipped
};

struct ScenarioResult {
    std::vector<CaseResult> cases;
    bool engineFailed = false; // a port's engine ended on an error (as `run`'s status 3)
    bool stopped = false;      // a StopSignal ended the run early
    double seconds = 0;
    int failedCases() const;
};

inline constexpr std::size_t kExcerptLines = 400;

// What a run tells as it goes. For each case: caseStarted, then per step stepStarted (not for a
// step skipped without running) and stepDone, then caseDone; every step gets a stepDone.
class ScenarioListener {
public:
    virtual ~ScenarioListener() = default;
    virtual void recordLogged(const log::LogRecord&) {}
    virtual void caseStarted(std::size_t /*caseIndex*/) {}
    virtual void stepStarted(std::size_t /*caseIndex*/, std::size_t /*stepIndex*/) {}
    virtual void stepDone(std::size_t /*caseIndex*/, std::size_t /*stepIndex*/, const StepResult&) {}
    virtual void caseDone(std::size_t /*caseIndex*/, const CaseResult&) {}
};

// Ends a run early: the step that is running ends at once as skipped ("stopped"), so do the
// steps after it and the cases not yet run; the ports are stopped as at a normal end.
class StopSignal {
public:
    void request();
    bool requested() const { return requested_.load(); }

    // The runner's: called by request() (and at once when already requested) until cleared.
    void setWaker(std::function<void()> waker);

private:
    std::atomic<bool> requested_ {false};
    std::mutex mutex_;
    std::function<void()> waker_;
};

// Configures the session before the ports start (serial map, modules, script access).
using SessionSetup = std::function<void(engine::HeadlessSession&)>;

// On a headless session of the scenario's set.
ScenarioResult runScenario(const Scenario& scenario, const SessionSetup& setup, ScenarioListener* listener);
// On the ports of `host`, whose set is expected to be the scenario's.
ScenarioResult runScenario(const Scenario& scenario, PortHost& host, ScenarioListener* listener, StopSignal* stop = nullptr);

// One log line as the runner prints it: number, port and connection, time, contents (UTF-8).
std::string recordLine(const log::LogRecord& record, const commset::LogDisplaySettings& display);

} // namespace wirelisk::scenario
