// CommandRunner with fixture programs: output in order as it arrives, ticks while it runs, the exit
// code, the abort that ends the whole process group, and a program that is not there.
#include "tools/CommandRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wirelisk::tools {
namespace {

// Fixture scripts live in the source tree, so their paths are built from the source directory
// macro rather than from the working directory.
const std::string kFixtures = std::string(WIRELISK_SOURCE_DIR) + "/tests/fixtures/tools/";
// Upper bound for every wait in this file; a test that reaches it fails instead of hanging.
constexpr auto kLimit = std::chrono::seconds(20);

// Collects what the runner reports, from its thread.
struct Recorder {
    // Guards every field below. The runner's callbacks and the test thread both take it, and
    // `changed` is notified after each update so that waitFor rechecks its predicate.
    std::mutex mutex;
    std::condition_variable changed;
    std::string output;
    int ticks = 0;
    int finishedCount = 0;
    // Set if an output piece arrives after the outcome is stored; the tests require that this
    // never happens.
    bool outputAfterFinish = false;
    std::optional<CommandOutcome> outcome;

    // Returns the three callbacks in the order output, tick, finish. Each captures `this`, so the
    // Recorder must outlive every callback the runner makes, which is why each test declares it
    // before the runner.
    CommandCallbacks callbacks()
    {
        return {[this](std::string bytes) {
                    const std::lock_guard lock(mutex);
                    // An outcome already present means this piece came after the finish callback.
                    outputAfterFinish = outputAfterFinish || outcome.has_value();
                    output += bytes;
                    changed.notify_all();
                },
            [this](long long) {
                const std::lock_guard lock(mutex);
                ++ticks;
                changed.notify_all();
            },
            [this](const CommandOutcome& o) {
                const std::lock_guard lock(mutex);
                outcome = o;
                ++finishedCount;
                changed.notify_all();
            }};
    }

    template <class Predicate>
    bool waitFor(Predicate predicate)
    {
        std::unique_lock lock(mutex);
        // The predicate runs under the lock, and the result is false only when 20 s pass with the
        // predicate still false.
        return changed.wait_for(lock, kLimit, predicate);
    }
};

// Whether process `pid` is gone or only a zombie waiting for its reaper, within a bound.
bool endsWithin20s(const std::string& pid)
{
    const auto ended = [&] {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        // No stat file, or an empty one, means the process is already reaped.
        if (!stat || !std::getline(stat, line))
            return true;
        // The state letter follows the command name in parentheses, and that name may itself hold
        // ')', so the last ')' is used; e.g. in "42 (sh) Z ..." the ')' is at 6 and the state 'Z'
        // is at 8.
        const auto close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
    };
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    // Polls every 10 ms until the process is gone or the deadline passes; the final check decides,
    // so a process that ends right at the deadline still counts.
    while (!ended() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ended();
}

TEST(CommandRunner, OutputArrivesInOrderAndTheExitCodeIsReported)
{
    const struct {
        std::string code;
        int expected;
    } cases[] = {{"0", 0}, {"7", 7}};
    // Each exit code gets a fresh runner and recorder, so each run's output and counts stand
    // alone.
    for (const auto& c : cases) {
        Recorder recorder;
        CommandRunner runner;
        ASSERT_TRUE(runner.start(kFixtures + "pieces.sh", {"pieces.sh", c.code}, recorder.callbacks()));
        ASSERT_TRUE(recorder.waitFor([&] { return recorder.outcome.has_value(); }));
        runner.join();
        EXPECT_FALSE(runner.running());
        EXPECT_EQ(recorder.output, "one\ntwo\nthree\n");
        EXPECT_EQ(recorder.outcome->end, CommandEnd::Normal);
        EXPECT_EQ(recorder.outcome->exitCode, c.expected);
        EXPECT_EQ(recorder.finishedCount, 1);
        EXPECT_FALSE(recorder.outputAfterFinish);
    }
}

TEST(CommandRunner, OutputIsHandedOverWhileTheProgramStillRuns)
{
    // A temp path made unique from the test seed and the clock keeps concurrent test runs from
    // sharing one flag file.
    const std::filesystem::path flag = std::filesystem::temp_directory_path()
        / ("wirelisk-runner-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
            + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    Recorder recorder;
    CommandRunner runner;
    ASSERT_TRUE(runner.start(kFixtures + "handshake.sh", {"handshake.sh", flag.string()}, recorder.callbacks()));
    // The program waits for the flag, so this piece and the ticks come from a running program.
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.output == "first\n" && recorder.ticks >= 1; }));
    {
        const std::lock_guard lock(recorder.mutex);
        EXPECT_FALSE(recorder.outcome.has_value());
    }
    // Still true here, because the fixture cannot finish until the flag file exists.
    EXPECT_TRUE(runner.running());
    // Creating the file lets the fixture print its second line and exit with 5.
    std::ofstream(flag).put('x');
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.outcome.has_value(); }));
    runner.join();
    std::filesystem::remove(flag);
    EXPECT_EQ(recorder.output, "first\nsecond\n");
    EXPECT_EQ(recorder.outcome->end, CommandEnd::Normal);
    EXPECT_EQ(recorder.outcome->exitCode, 5);
    EXPECT_FALSE(recorder.outputAfterFinish);
}

TEST(CommandRunner, ArgumentsArriveAsGivenWithoutAShell)
{
    Recorder recorder;
    CommandRunner runner;
    // A shell would change the separator, the command substitution, the space and the empty
    // argument; each comes back bracketed on its own line only if it is passed straight into argv.
    ASSERT_TRUE(runner.start(kFixtures + "args.sh", {"args.sh", "a;b", "$(id)", "two words", ""}, recorder.callbacks()));
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.outcome.has_value(); }));
    runner.join();
    EXPECT_EQ(recorder.output, "[a;b]\n[$(id)]\n[two words]\n[]\n");
}

TEST(CommandRunner, AbortEndsTheWholeProcessGroup)
{
    Recorder recorder;
    CommandRunner runner;
    ASSERT_TRUE(runner.start(kFixtures + "group.sh", {"group.sh"}, recorder.callbacks()));
    // The first full line is the fixture's report of its background child, so that child has
    // started before the abort.
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.output.find('\n') != std::string::npos; }));
    // Only one run at a time: while one is active, start returns false.
    EXPECT_FALSE(runner.start(kFixtures + "pieces.sh", {"pieces.sh"}, {})); // one run at a time
    runner.abort();
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.outcome.has_value(); }));
    runner.join();
    EXPECT_EQ(recorder.outcome->end, CommandEnd::Aborted);
    // 128 plus the signal number, the shell's convention for a process killed by signal 9.
    EXPECT_EQ(recorder.outcome->exitCode, 128 + 9);
    // The grandchild the fixture started in the background went with it.
    ASSERT_EQ(recorder.output.rfind("grandchild ", 0), 0u) << recorder.output;
    // 11 is the length of "grandchild "; e.g. "grandchild 4242\n" gives find('\n') = 15 and the
    // pid text "4242".
    const std::string grandchild = recorder.output.substr(11, recorder.output.find('\n') - 11);
    EXPECT_TRUE(endsWithin20s(grandchild));
}

TEST(CommandRunner, AMissingProgramReportsAFailedStart)
{
    Recorder recorder;
    CommandRunner runner;
    ASSERT_TRUE(runner.start(kFixtures + "no-such-program", {"no-such-program"}, recorder.callbacks()));
    ASSERT_TRUE(recorder.waitFor([&] { return recorder.outcome.has_value(); }));
    runner.join();
    EXPECT_EQ(recorder.outcome->end, CommandEnd::StartFailed);
    // A missing program is reported as ENOENT in startError; start() itself still returns true.
    EXPECT_EQ(recorder.outcome->startError, ENOENT);
    EXPECT_EQ(recorder.output, "");

    // The runner takes the next run.
    Recorder second;
    ASSERT_TRUE(runner.start(kFixtures + "args.sh", {"args.sh", "x"}, second.callbacks()));
    ASSERT_TRUE(second.waitFor([&] { return second.outcome.has_value(); }));
    EXPECT_EQ(second.output, "[x]\n");
    EXPECT_EQ(second.outcome->end, CommandEnd::Normal);
}

TEST(CommandRunner, DestroyingTheRunnerEndsARunningProgram)
{
    Recorder recorder;
    {
        CommandRunner runner;
        ASSERT_TRUE(runner.start(kFixtures + "group.sh", {"group.sh"}, recorder.callbacks()));
        ASSERT_TRUE(recorder.waitFor([&] { return !recorder.output.empty(); }));
    }
    // By this point the runner's destructor has returned, and the outcome must already hold
    // Aborted, so destruction stops the program and reports it before it returns.
    const std::lock_guard lock(recorder.mutex);
    ASSERT_TRUE(recorder.outcome.has_value());
    EXPECT_EQ(recorder.outcome->end, CommandEnd::Aborted);
}

} // namespace
} // namespace wirelisk::tools
