// What a run tells its listener, in order, and the progress a window builds from it: passed and
// failed steps, a failure that stops its case, a stop signal that ends a long expectation.
// No port is used, so nothing here waits on a peer.
#include "scenario/RunProgress.h"
#include "scenario/ScenarioReader.h"
#include "scenario/ScenarioRunner.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace wirelisk;
using namespace wirelisk::scenario;

namespace {

const char kNoPorts[] = "[set]\n[set.port1]\nusePort = false\n[set.port2]\nusePort = false\n";
// Passes at once.
const char kPass[] = "[[case.step]]\nwait = 0\n";
// Fails at once: nothing to send on.
const char kFail[] = "[[case.step]]\nsend = 1\ntext = \"x\"\n";
// Waits ten minutes unless stopped.
const char kLong[] = "[[case.step]]\nexpect = 1\ntext = \"never\"\nwithin = 600000\n";

const char* verdictName(Verdict v)
{
    return v == Verdict::Passed ? "pass" : v == Verdict::Failed ? "fail" : "skip";
}

class Recorder : public ScenarioListener {
public:
    explicit Recorder(const Scenario& scenario, StopSignal* stopAtLong) : progress(scenario), stop_(stopAtLong) {}
    ~Recorder() override
    {
        if (stopper_.joinable())
            stopper_.join();
    }

    void caseStarted(std::size_t c) override
    {
        events.push_back("case " + std::to_string(c));
        progress.caseStarted(c);
    }
    void stepStarted(std::size_t c, std::size_t s) override
    {
        events.push_back("step " + std::to_string(c) + "." + std::to_string(s));
        progress.stepStarted(c, s);
        runningSeen = runningSeen || progress.stepState(c, s) == StepState::Running;
        // The stop comes from another thread while the runner waits on the long expectation.
        if (stop_ && !stopper_.joinable())
            stopper_ = std::thread([stop = stop_] { stop->request(); });
    }
    void stepDone(std::size_t c, std::size_t s, const StepResult& r) override
    {
        events.push_back(std::string(verdictName(r.verdict)) + " " + std::to_string(c) + "." + std::to_string(s)
            + (r.message == "stopped" ? " stopped" : ""));
        progress.stepDone(c, s, r);
    }
    void caseDone(std::size_t c, const CaseResult& r) override
    {
        events.push_back("case " + std::to_string(c) + (r.passed ? " passed" : " failed") + (r.stopped ? " stopped" : ""));
        progress.caseDone(c, r);
    }

    std::vector<std::string> events;
    RunProgress progress;
    bool runningSeen = false;

private:
    StopSignal* stop_;
    std::thread stopper_;
};

struct EventCase {
    const char* name;
    std::string cases; // the [[case]] tables
    bool stop;         // raise the stop signal at the first step
    std::vector<std::string> events;
    RunCounts counts;
};

void PrintTo(const EventCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

class ScenarioEvents : public testing::TestWithParam<EventCase> {};

TEST_P(ScenarioEvents, ComeInOrderAndAddUp)
{
    const EventCase& c = GetParam();
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(parseScenario(kNoPorts + c.cases, "events.wkt", "", scenario, error)) << error;
    StopSignal stop;
    Recorder recorder(scenario, c.stop ? &stop : nullptr);
    ScenarioResult result;
    if (c.stop) {
        // A host of its own, so that the stop signal can be given.
        HeadlessPortHost host(scenario.set, 100);
        result = runScenario(scenario, host, &recorder, &stop);
    } else {
        result = runScenario(scenario, [](engine::HeadlessSession&) {}, &recorder);
    }
    recorder.progress.finished(result);
    EXPECT_EQ(recorder.events, c.events);
    EXPECT_TRUE(recorder.runningSeen);
    const RunCounts n = recorder.progress.counts();
    EXPECT_EQ(n.passed, c.counts.passed);
    EXPECT_EQ(n.failed, c.counts.failed);
    EXPECT_EQ(n.skipped, c.counts.skipped);
    EXPECT_EQ(n.waiting, 0);
    EXPECT_EQ(n.casesPassed, c.counts.casesPassed);
    EXPECT_EQ(n.casesFailed, c.counts.casesFailed);
    EXPECT_EQ(result.stopped, c.stop);
    EXPECT_EQ(recorder.progress.stopped(), c.stop);
    EXPECT_EQ(recorder.progress.caseState(0), c.stop ? CaseState::Stopped : c.counts.casesFailed > 0 ? CaseState::Failed : CaseState::Passed);
    EXPECT_TRUE(recorder.progress.done());
}

INSTANTIATE_TEST_SUITE_P(Table, ScenarioEvents,
    testing::Values(
        EventCase {"pass", std::string("[[case]]\n") + kPass + kPass, false,
            {"case 0", "step 0.0", "pass 0.0", "step 0.1", "pass 0.1", "case 0 passed"}, {2, 0, 0, 0, 1, 0}},
        EventCase {"failThenGoOn", std::string("[[case]]\non_fail = \"continue\"\n") + kFail + kPass, false,
            {"case 0", "step 0.0", "fail 0.0", "step 0.1", "pass 0.1", "case 0 failed"}, {1, 1, 0, 0, 0, 1}},
        // A skipped step is not started; the next case runs all the same.
        EventCase {"stopOnFailure", std::string("[[case]]\n") + kFail + kPass + "[[case]]\n" + kPass, false,
            {"case 0", "step 0.0", "fail 0.0", "skip 0.1", "case 0 failed", "case 1", "step 1.0", "pass 1.0", "case 1 passed"},
            {1, 1, 1, 0, 1, 1}},
        // Stopped during a ten-minute expectation: it and everything after it are skipped.
        EventCase {"stopSignal", std::string("[[case]]\n") + kLong + kPass + "[[case]]\n" + kPass, true,
            {"case 0", "step 0.0", "skip 0.0 stopped", "skip 0.1 stopped", "case 0 passed stopped", "case 1",
                "skip 1.0 stopped", "case 1 passed stopped"},
            {0, 0, 3, 0, 0, 0}}),
    [](const testing::TestParamInfo<EventCase>& param) { return std::string(param.param.name); });
