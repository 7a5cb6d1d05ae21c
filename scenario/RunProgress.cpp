/*
 * Tracks how far a scenario run has got, case by case and step by step, for display. The
 * constructor sizes one entry per case, and the runner's notifications (case started, step started
 * and done, case done, finished) fill those entries in. Indexes outside the run are ignored by the
 * notifications and answered with neutral values by the queries. counts() totals the step and case
 * states.
 */
#include "scenario/RunProgress.h"

namespace wirelisk::scenario {

RunProgress::RunProgress(const Scenario& scenario)
{
    for (const TestCase& testCase : scenario.cases) {
        CaseProgress c;
        // Steps and results have the same length as the case's steps from here on, and reset()
        // keeps both lengths.
        c.steps.assign(testCase.steps.size(), StepState::Waiting);
        c.results.resize(testCase.steps.size());
        cases_.push_back(std::move(c));
    }
}

void RunProgress::reset()
{
    for (CaseProgress& c : cases_) {
        c.state = CaseState::Waiting;
        c.seconds = 0;
        c.steps.assign(c.steps.size(), StepState::Waiting);
        c.results.assign(c.results.size(), StepResult());
    }
    done_ = false;
    stopped_ = false;
    seconds_ = 0;
}

// Returns null for an index past the last case, so every notification that goes through it ignores
// a bad index.
RunProgress::CaseProgress* RunProgress::at(std::size_t caseIndex)
{
    return caseIndex < cases_.size() ? &cases_[caseIndex] : nullptr;
}

void RunProgress::caseStarted(std::size_t caseIndex)
{
    if (CaseProgress* c = at(caseIndex))
        c->state = CaseState::Running;
}

void RunProgress::stepStarted(std::size_t caseIndex, std::size_t stepIndex)
{
    CaseProgress* c = at(caseIndex);
    if (c == nullptr || stepIndex >= c->steps.size())
        return;
    // A step starting also marks its case as running, even if caseStarted was not called first.
    c->state = CaseState::Running;
    c->steps[stepIndex] = StepState::Running;
}

void RunProgress::stepDone(std::size_t caseIndex, std::size_t stepIndex, const StepResult& result)
{
    CaseProgress* c = at(caseIndex);
    if (c == nullptr || stepIndex >= c->steps.size())
        return;
    // Any verdict other than Passed or Failed is shown as Skipped.
    c->steps[stepIndex] = result.verdict == Verdict::Passed ? StepState::Passed
        : result.verdict == Verdict::Failed                 ? StepState::Failed
                                                            : StepState::Skipped;
    c->results[stepIndex] = result;
}

void RunProgress::caseDone(std::size_t caseIndex, const CaseResult& result)
{
    CaseProgress* c = at(caseIndex);
    if (c == nullptr)
        return;
    // A failed case shows as Failed even when it was also stopped; only a case that passed and was
    // stopped shows as Stopped.
    c->state = !result.passed ? CaseState::Failed : result.stopped ? CaseState::Stopped : CaseState::Passed;
    c->seconds = result.seconds;
}

void RunProgress::finished(const ScenarioResult& result)
{
    done_ = true;
    stopped_ = result.stopped;
    seconds_ = result.seconds;
}

std::size_t RunProgress::stepCount(std::size_t caseIndex) const
{
    return caseIndex < cases_.size() ? cases_[caseIndex].steps.size() : 0;
}

StepState RunProgress::stepState(std::size_t caseIndex, std::size_t stepIndex) const
{
    if (caseIndex >= cases_.size() || stepIndex >= cases_[caseIndex].steps.size())
        return StepState::Waiting;
    return cases_[caseIndex].steps[stepIndex];
}

const StepResult& RunProgress::stepResult(std::size_t caseIndex, std::size_t stepIndex) const
{
    // An out-of-range query returns a reference to one shared default result.
    static const StepResult none;
    if (caseIndex >= cases_.size() || stepIndex >= cases_[caseIndex].results.size())
        return none;
    return cases_[caseIndex].results[stepIndex];
}

CaseState RunProgress::caseState(std::size_t caseIndex) const
{
    return caseIndex < cases_.size() ? cases_[caseIndex].state : CaseState::Waiting;
}

double RunProgress::caseSeconds(std::size_t caseIndex) const
{
    return caseIndex < cases_.size() ? cases_[caseIndex].seconds : 0;
}

RunCounts RunProgress::counts() const
{
    RunCounts n;
    for (const CaseProgress& c : cases_) {
        for (StepState state : c.steps) {
            switch (state) {
            case StepState::Passed:
                ++n.passed;
                break;
            case StepState::Failed:
                ++n.failed;
                break;
            case StepState::Skipped:
                ++n.skipped;
                break;
            // A running step is counted with the waiting ones, because it has no verdict yet.
            case StepState::Waiting:
            case StepState::Running:
                ++n.waiting;
                break;
            }
        }
        // Cases that are stopped, running or waiting are counted as neither passed nor failed.
        n.casesPassed += c.state == CaseState::Passed ? 1 : 0;
        n.casesFailed += c.state == CaseState::Failed ? 1 : 0;
    }
    return n;
}

} // namespace wirelisk::scenario
