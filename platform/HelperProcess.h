#pragma once
// HelperProcess: a small program of our own started directly (posix_spawn, never a shell) with an
// empty environment, in a process group of its own, with three pipes: its standard input (the
// caller closes it to ask for the end), its standard output (data) and its standard error (a
// message). Both read ends are non-blocking. The child gets default signal dispositions and an
// empty signal mask. One owning thread; the destructor ends and reaps a child still running.
#include "platform/Bytes.h"
#include "platform/Wait.h"

#include <string>
#include <vector>

namespace wirelisk::platform {

class HelperProcess {
public:
    HelperProcess() = default;
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Starts `executable` (an absolute path) with `argv`. 0, or the errno why it could not start:
    // ENOENT for a missing file, EACCES for one this user may not run, EBUSY while one runs.
    int start(const std::string& executable, const std::vector<std::string>& argv);

    // The read ends for waiting (POLLIN), -1 once that stream has ended.
    int outputDescriptor() const { return outputFd_; }
    int errorDescriptor() const { return errorFd_; }

    enum class Read { Data, Nothing, End };
    // Appends what the output pipe holds now, at most `limit` bytes, without waiting.
    Read readOutput(Bytes& out, std::size_t limit);
    // Appends what the error pipe holds now to `out`, keeping `out` at most `limit` bytes.
    Read readError(std::string& out, std::size_t limit);

    // Closes the child's standard input: the child's sign to end.
    void closeInput();
    // Sends SIGTERM to the child.
    void terminate();
    // Waits up to `timeoutMs` for the child to end, then kills its group; reaps it either way.
    void finish(int timeoutMs);
    bool running() const { return pid_ > 0 && !reaped_; }
    // The child's process id while it runs (for a look at /proc), else -1.
    int pid() const { return running() ? pid_ : -1; }
    // The exit status, or 128 + the signal number; -1 before the child was reaped.
    int exitCode() const { return exitCode_; }

private:
    bool tryReap();
    void closeAll();

    int pid_ = -1;
    int pidFd_ = -1;
    bool reaped_ = false;
    int exitCode_ = -1;
    int inputFd_ = -1;
    int outputFd_ = -1;
    int errorFd_ = -1;
};

} // namespace wirelisk::platform
