#pragma once
// ThreadCounter: runs each piece of engine work (a port's run, an accepted client) on a thread of
// its own and knows how many still run. Engines are never joined by the user-interface thread (it
// must not wait for them); shutdown and tests wait here until the last one has ended.
//
// A thread whose work ended parks for a while and takes the next piece instead of a new thread
// being started: a burst of short clients would otherwise spend most of its time creating and
// tearing down threads and their stacks. Work never waits for a busy thread: it goes to a parked
// thread (the one parked last, whose stack is still warm) or a thread is made for it. Each parked
// thread waits on a slot of its own that the work is put into, so handing over a burst wakes only
// the threads that get work. Parked threads end after kParkTime without work, and at once when
// the counter goes. Thread-safe.
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace wirelisk::engine {

class ThreadCounter {
public:
    static constexpr std::chrono::seconds kParkTime {5};

    ThreadCounter();
    ~ThreadCounter();
    ThreadCounter(const ThreadCounter&) = delete;
    ThreadCounter& operator=(const ThreadCounter&) = delete;

    // False only when no thread could be started (the system's limit); the work is then dropped.
    bool spawn(std::function<void()> work);
    // Hands several pieces over at once, without the cost of starting threads falling on the
    // caller: each piece goes to a parked thread or to one that a starter thread of the counter
    // makes. An accept loop uses it, so that a burst of clients leaves the kernel's listen queue at
    // the rate of accept() rather than of thread creation, and takes the counter's lock once per
    // burst, not once per client. `works` is emptied. When no thread can be made for a piece, it is
    // dropped unrun (its captures destroyed) later on; false when not even the starter could be
    // made, in which case the pieces no parked thread takes are dropped at once.
    bool spawnInBackground(std::vector<std::function<void()>>& works);
    // Pieces of work started and not yet ended.
    int live();
    // Threads alive, busy or parked.
    int threads();
    // True when no work runs any more; false when `timeout` passed first.
    bool waitAllEnded(std::chrono::milliseconds timeout);

    struct Shared;

private:
    // Held by every thread too: a parked thread may outlive the counter by the moment it takes to
    // notice that it is going.
    std::shared_ptr<Shared> shared_;
};

} // namespace wirelisk::engine
