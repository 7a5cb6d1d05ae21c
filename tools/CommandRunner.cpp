/*
 * Runs one command on the runner thread. The loop starts the child, then waits on the abort event
 * and the child's output pipe, with a timeout that reaches at most to the next tick. It hands each
 * chunk of output to `output`, ticks while the program runs, and reports the end once through
 * `finished`. start() must join the previous run's thread and reset the abort event before it
 * launches a new thread.
 */
#include "tools/CommandRunner.h"

#include "platform/ChildProcess.h"
#include "platform/Wait.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace wirelisk::tools {

namespace {

using Clock = std::chrono::steady_clock;

long long millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

// A manual-reset event stays set once abort() sets it, so every later wait in the loop still sees
// it; start() resets it for each new run. If it could not be created, run() reports StartFailed.
CommandRunner::CommandRunner()
    : abort_(platform::Event::create(platform::Event::Reset::Manual))
{
}

CommandRunner::~CommandRunner()
{
    // Without the abort first, the join would wait for however long the program chooses to run.
    abort();
    join();
}

bool CommandRunner::start(std::string executable, std::vector<std::string> argv, CommandCallbacks callbacks)
{
    if (running_.load())
        return false;
    // Assigning a new std::thread over one that is still joinable calls std::terminate. Since
    // running_ is false here, that thread has already returned from `finished`, so this join ends
    // at once.
    join(); // the thread of the previous run has reported its end; collect it
    if (abort_)
        abort_->reset();
    // This is set before the thread exists, so a second start() or running() made right away
    // already sees the run.
    running_.store(true);
    thread_ = std::thread(&CommandRunner::run, this, std::move(executable), std::move(argv), std::move(callbacks));
    return true;
}

void CommandRunner::abort()
{
    if (abort_ && running_.load())
        abort_->set();
}

void CommandRunner::join()
{
    if (thread_.joinable())
        thread_.join();
}

void CommandRunner::run(std::string executable, std::vector<std::string> argv, CommandCallbacks callbacks)
{
    const Clock::time_point started = Clock::now();
    CommandOutcome outcome;
    // running_ is cleared only after `finished` returns, so running() stays true throughout the
    // callback.
    const auto finish = [&] {
        outcome.elapsedMs = millisecondsSince(started);
        if (callbacks.finished)
            callbacks.finished(outcome);
        running_.store(false);
    };
    const auto hand = [&](std::string& bytes) {
        if (!bytes.empty() && callbacks.output)
            callbacks.output(std::move(bytes));
        // A moved-from string has an unspecified value, so clearing it makes it empty again for
        // the next read.
        bytes.clear();
    };

    platform::ChildProcess child;
    if (!abort_) {
        outcome.end = CommandEnd::StartFailed;
        outcome.startError = EMFILE; // no descriptor was left for the abort event
        finish();
        return;
    }
    outcome.startError = child.start(executable, argv);
    if (outcome.startError != 0) {
        outcome.end = CommandEnd::StartFailed;
        finish();
        return;
    }

    std::string bytes;
    Clock::time_point nextTick = started + std::chrono::milliseconds(kTickMs);
    for (;;) {
        // The abort event sits in slot 0, so a result of 0 means abort. The pipe is waited on only
        // while its descriptor is still open.
        platform::WaitItem items[2] = {platform::WaitItem::forEvent(abort_.get()), {}};
        std::size_t count = 1;
        if (child.outputDescriptor() >= 0)
            items[count++] = child.outputWaitItem();
        const long long untilTick = std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count();
        int error = 0;
        // The wait lasts until the next tick, clamped to 0..1000 ms. For example, a tick due in 40
        // ms waits 40 ms, and an overdue one waits 0 ms, which only polls.
        const int ready = platform::waitForAny(std::span(items, count), static_cast<int>(std::clamp(untilTick, 0LL, 1000LL)), &error);
        if (ready == 0) {
            child.terminateGroup();
            outcome.end = CommandEnd::Aborted;
            break;
        }
        if (ready == platform::kWaitFailed) {
            child.terminateGroup();
            outcome.end = CommandEnd::WaitFailed;
            break;
        }
        child.readAvailable(bytes);
        hand(bytes);
        if (child.tryReap()) {
            outcome.end = CommandEnd::Normal;
            break;
        }
        if (Clock::now() >= nextTick) {
            if (callbacks.tick)
                callbacks.tick(millisecondsSince(started));
            // A late wake-up does not bring a burst of ticks.
            nextTick = std::max(nextTick + std::chrono::milliseconds(kTickMs), Clock::now());
        }
    }
    // After an abort or a failed wait the group has been killed; this reaps it so that exitCode()
    // has a status.
    child.waitForExit();
    // What the program wrote before it ended is still in the pipe.
    while (child.readAvailable(bytes) == platform::ChildProcess::Read::Data)
        hand(bytes);
    outcome.exitCode = child.exitCode();
    finish();
}

} // namespace wirelisk::tools
