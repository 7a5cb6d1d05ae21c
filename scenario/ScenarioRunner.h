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
// Threads: runScenario runs on the caller's thread; listeners' recordLogged comes on the
// session's dispatcher thread, the other calls on the caller's.
#include "engine/HeadlessSession.h"
#include "log/LogRecord.h"
#include "scenario/Scenario.h"

#include <chrono>
#include <functional>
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
};

struct ScenarioResult {
    std::vector<CaseResult> cases;
    bool engineFailed = false; // a port's engine ended on an error (as `run`'s status 3)
    double seconds = 0;
    int failedCases() const;
};

inline constexpr std::size_t kExcerptLines = 400;

class ScenarioListener {
public:
    virtual ~ScenarioListener() = default;
    virtual void recordLogged(const log::LogRecord&) {}
    virtual void stepDone(std::size_t /*caseIndex*/, std::size_t /*stepIndex*/, const StepResult&) {}
    virtual void caseDone(std::size_t /*caseIndex*/, const CaseResult&) {}
};

// Configures the session before the ports start (serial map, modules, script access).
using SessionSetup = std::function<void(engine::HeadlessSession&)>;

ScenarioResult runScenario(const Scenario& scenario, const SessionSetup& setup, ScenarioListener* listener);

// One log line as the runner prints it: number, port and connection, time, contents (UTF-8).
std::string recordLine(const log::LogRecord& record, const commset::LogDisplaySettings& display);

} // namespace wirelisk::scenario
