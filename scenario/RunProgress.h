#pragma once
// RunProgress: where a scenario run stands, step by step, as a window shows it while it runs:
// each step waiting, running, passed, failed or skipped, each case's verdict, and the counts of
// the summary. Fed with a listener's events (ScenarioListener) in their order; plain value.
// One thread at a time.
#include "scenario/Scenario.h"
#include "scenario/ScenarioRunner.h"

#include <cstddef>
#include <vector>

namespace wirelisk::scenario {

enum class StepState { Waiting, Running, Passed, Failed, Skipped };
// A case's verdict as JUnit gives it, plus the states before it is decided; Stopped: the run was
// stopped before the case ended without a failure in it.
enum class CaseState { Waiting, Running, Passed, Failed, Stopped };

struct RunCounts {
    int passed = 0;
    int failed = 0;
    int skipped = 0;
    int waiting = 0; // not decided yet (waiting or running)
    int casesPassed = 0;
    int casesFailed = 0;
};

class RunProgress {
public:
    RunProgress() = default;
    explicit RunProgress(const Scenario& scenario);

    // Back to every step waiting.
    void reset();
    void caseStarted(std::size_t caseIndex);
    void stepStarted(std::size_t caseIndex, std::size_t stepIndex);
    void stepDone(std::size_t caseIndex, std::size_t stepIndex, const StepResult& result);
    void caseDone(std::size_t caseIndex, const CaseResult& result);
    void finished(const ScenarioResult& result);

    std::size_t caseCount() const { return cases_.size(); }
    std::size_t stepCount(std::size_t caseIndex) const;
    // Out-of-range indexes read as Waiting / an empty result.
    StepState stepState(std::size_t caseIndex, std::size_t stepIndex) const;
    const StepResult& stepResult(std::size_t caseIndex, std::size_t stepIndex) const;
    CaseState caseState(std::size_t caseIndex) const;
    double caseSeconds(std::size_t caseIndex) const;
    RunCounts counts() const;
    bool done() const { return done_; }
    bool stopped() const { return stopped_; }
    double seconds() const { return seconds_; }

private:
    struct CaseProgress {
        CaseState state = CaseState::Waiting;
        double seconds = 0;
        std::vector<StepState> steps;
        std::vector<StepResult> results;
    };
    CaseProgress* at(std::size_t caseIndex);

    std::vector<CaseProgress> cases_;
    bool done_ = false;
    bool stopped_ = false;
    double seconds_ = 0;
};

} // namespace wirelisk::scenario
