#pragma once
// What a small privileged program (the capture helper) does to itself once it holds what it
// needed its privileges for: give them all up, keep only its standard descriptors and an empty
// environment, and write to a pipe without ever waiting for its reader forever.
// Main thread, before other threads start (except writeAllUnlessStopped: any one thread).
#include "platform/Bytes.h"
#include "platform/Event.h"

#include <string>

namespace wirelisk::platform {

// Closes every descriptor above standard error, and opens /dev/null on any of the standard three
// that is closed, so that nothing opened later (a capture socket) can stand in for them.
void closeDescriptorsAboveStandard();

// Empties the environment: nothing the caller set can steer libraries loaded later.
void clearEnvironment();

// Clears the effective, permitted, inheritable and ambient capabilities and sets no_new_privs,
// then checks that none is left. False with `why` when a step fails.
bool dropAllPrivileges(std::string& why);

// True when the process holds no capability in any of its sets.
bool holdsNoCapabilities();

// Writing to a pipe whose reader went away returns EPIPE instead of ending the process.
void ignoreBrokenPipe();

// Makes `fd` non-blocking when it is a pipe (not a terminal another process shares).
void makePipeNonBlocking(int fd);

// One read(2) that is retried when a signal interrupts it: the count, 0 at the end, -1 on error.
long readSome(int fd, void* buffer, std::size_t size);

enum class PipeWrite { Done, Stopped, TimedOut, Failed };
// Writes all of `data` to `fd`, waiting for room at most `idleTimeoutMs` at a time; `stop` ends
// the wait early. Failed with errno set for a write error (EPIPE once the reader has gone).
PipeWrite writeAllUnlessStopped(int fd, ByteSpan data, Event& stop, int idleTimeoutMs);

} // namespace wirelisk::platform
