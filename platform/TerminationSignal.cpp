/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP that writes a byte into a non-blocking pipe.
 * It returns the pipe's read end, which becomes readable once any of them arrives, or -1 when the
 * pipe cannot be made.
 */
#include "platform/TerminationSignal.h"

#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace wirelisk::platform {

namespace {

// A global, because the handler gets only the signal number.
int writeEnd = -1;

void onSignal(int)
{
    // Only async-signal-safe calls here: one byte into the pipe.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(writeEnd, &byte, 1);
}

} // namespace

int watchTerminationSignals()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    writeEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes most system calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signal, &action, nullptr);
    return ends[0];
}

} // namespace wirelisk::platform
