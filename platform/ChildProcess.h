#pragma once
// ChildProcess: one program started directly from an argument vector (never through a shell), in
// a process group of its own, with standard input on /dev/null and standard output and standard
// error together on one pipe. terminateGroup() ends the program and everything it started in its
// group at once, the way a tool's abort button must.
//
// The child gets the default signal dispositions and an empty signal mask, whatever this process
// has blocked or ignored for its own threads.
//
// Threads: one owning thread starts, reads, reaps and terminates; the destructor ends a child that
// is still running and reaps it, so no zombie is left behind.
#include "platform/Wait.h"

#include <string>
#include <string_view>
#include <vector>

namespace wirelisk::platform {

// The file to run for `program`: a name holding a '/' as it is, otherwise the first executable of
// that name in the absolute directories of PATH (empty and relative entries are skipped, so the
// result is an absolute path). "" when there is none.
std::string findExecutable(std::string_view program);

// The system's text for an errno value ("No such file or directory").
std::string errnoText(int error);

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `executable` with `argv` (argv[0] is the name the program sees). 0 on success, else
    // the errno why it could not start: ENOENT for a file that does not exist, EACCES for one that
    // may not be run. Fails with EBUSY while a previous child has not been reaped.
    int start(const std::string& executable, const std::vector<std::string>& argv);

    // The read end of the output pipe (non-blocking), for poll(); -1 before a start and once the
    // output has ended.
    int outputDescriptor() const { return outputFd_; }
    // The wait item for output to read (or its end); use it only while outputDescriptor() >= 0.
    WaitItem outputWaitItem() const;

    enum class Read { Data, Nothing, End };
    // Appends what the pipe holds now (up to 64 KiB a call) to `out` without waiting. End once
    // every writer (the child and whatever it started) has closed the pipe; the descriptor is
    // closed then.
    Read readAvailable(std::string& out);

    // Reaps the child without waiting; true once it has ended (then exitCode() is valid).
    bool tryReap();
    // Waits for the child to end and reaps it (after terminateGroup() that is at once).
    void waitForExit();
    bool running() const { return pid_ > 0 && !reaped_; }
    // The exit status, or 128 + the signal number for a child ended by a signal.
    int exitCode() const { return exitCode_; }

    // Sends SIGKILL to the child's whole process group. Nothing once the child has been reaped, as
    // its group number may then belong to another process.
    void terminateGroup();

private:
    void closeOutput();
    void recordExit(int waitResult, int status);

    int pid_ = -1;
    bool reaped_ = false;
    int exitCode_ = -1;
    int outputFd_ = -1;
};

} // namespace wirelisk::platform
