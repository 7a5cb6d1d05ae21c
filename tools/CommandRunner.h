#pragma once
// CommandRunner: runs one command line of the command tool on a thread of its own and reports
// what happens through callbacks, so the window never waits for the program. The thread starts
// the program (ChildProcess: no shell, own process group, stdin on /dev/null, stdout and stderr
// together), hands over its output as it arrives, ticks every 100 ms while it runs, and reports
// the end once: a normal end, the user's abort (which kills the whole process group), a failed
// wait, or a program that could not be started.
//
// Threads: start(), abort(), running() and the destructor belong to the owning thread; abort()
// may also come from any thread. The callbacks run on the runner thread, in the order of events;
// `finished` is the last one of a run. The destructor aborts a run that is still going and joins.
#include "platform/Event.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace wirelisk::tools {

enum class CommandEnd {
    Normal = 0,     // the program ended by itself (whatever its exit code)
    Aborted = 1,    // abort() ended it
    WaitFailed = 2, // waiting for it failed; it was ended
    StartFailed,    // it could not be started (startError says why)
};

struct CommandOutcome {
    CommandEnd end = CommandEnd::Normal;
    int exitCode = -1;   // the exit status, 128 + the signal for a killed program, -1 unknown
    int startError = 0;  // errno of a failed start: ENOENT for a program that is not installed
    long long elapsedMs = 0;
};

struct CommandCallbacks {
    std::function<void(std::string bytes)> output; // the program's bytes as they arrive
    std::function<void(long long elapsedMs)> tick; // every 100 ms while the program runs
    std::function<void(const CommandOutcome&)> finished;
};

class CommandRunner {
public:
    static constexpr int kTickMs = 100;

    CommandRunner();
    ~CommandRunner();
    CommandRunner(const CommandRunner&) = delete;
    CommandRunner& operator=(const CommandRunner&) = delete;

    // Runs `executable` with `argv` (argv[0] the program's name). False while a run is going.
    bool start(std::string executable, std::vector<std::string> argv, CommandCallbacks callbacks);
    // Asks the running program's group to end; its `finished` reports Aborted.
    void abort();
    // True from start() until the thread has reported `finished`.
    bool running() const { return running_.load(); }
    // Joins a thread whose run has finished (or waits for the end of a running one).
    void join();

private:
    void run(std::string executable, std::vector<std::string> argv, CommandCallbacks callbacks);

    platform::EventPtr abort_;
    std::atomic<bool> running_ {false};
    std::thread thread_;
};

} // namespace wirelisk::tools
