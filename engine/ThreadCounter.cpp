#include "engine/ThreadCounter.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace wirelisk::engine {

namespace {

// A parked thread. Work is handed straight into its slot and only this thread is woken, so a
// burst of clients does not have every parked thread race for the counter's lock.
struct Slot {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> work;
    bool handed = false; // work was put here, or the counter is going (work then empty)
};

} // namespace

struct ThreadCounter::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    std::condition_variable startWanted;
    std::vector<Slot*> parked;              // the most recently parked last: it is used first
    std::deque<std::function<void()>> queue; // work waiting for a thread the starter makes
    int live = 0;     // work handed over, not ended
    int threads = 0;  // worker threads alive
    int starting = 0; // threads asked of the starter that have not reached the queue yet
    int toStart = 0;  // of those, the ones the starter has not begun to create
    bool starterRunning = false;
    bool closing = false;
};

namespace {

using SharedPtr = std::shared_ptr<ThreadCounter::Shared>;

void handTo(Slot* slot, std::function<void()> work)
{
    // Signalled under the slot's lock: the slot lives on the parked thread's stack, and once the
    // lock is let go that thread may see `handed`, return and take the slot with it.
    std::lock_guard lock(slot->mutex);
    slot->work = std::move(work);
    slot->handed = true;
    slot->changed.notify_one();
}

// Called with the counter's lock held and released: parks the thread until work is handed to it,
// the counter goes, or kParkTime passes. Returns the work, empty when the thread is to end (the
// thread then no longer counts).
std::function<void()> park(ThreadCounter::Shared& s, std::unique_lock<std::mutex>& shared)
{
    Slot slot;
    s.parked.push_back(&slot);
    shared.unlock();
    std::unique_lock lock(slot.mutex);
    if (!slot.changed.wait_for(lock, ThreadCounter::kParkTime, [&] { return slot.handed; })) {
        lock.unlock();
        shared.lock();
        const auto it = std::find(s.parked.begin(), s.parked.end(), &slot);
        if (it != s.parked.end()) {
            s.parked.erase(it);
            --s.threads;
            return {};
        }
        // Taken off the list by a hand-over just now: its work is on the way.
        shared.unlock();
        lock.lock();
        slot.changed.wait(lock, [&] { return slot.handed; });
    }
    if (!slot.work) {
        // The counter went; it took the slot off the list.
        lock.unlock();
        shared.lock();
        --s.threads;
    }
    return std::move(slot.work);
}

// Runs `work`, then whatever is queued or handed over, until none comes for kParkTime. A thread
// made by the starter begins without work of its own and looks at the queue first.
void serve(const SharedPtr& shared, std::function<void()> work, bool fromStarter)
{
    auto& s = *shared;
    std::unique_lock lock(s.mutex, std::defer_lock);
    if (fromStarter) {
        lock.lock();
        --s.starting;
    }
    for (;;) {
        if (work) {
            if (lock.owns_lock())
                lock.unlock();
            work();
            // The work's captures go before it counts as ended: they may hold what the waiter frees.
            work = nullptr;
            lock.lock();
            --s.live;
            s.ended.notify_all();
        } else if (!lock.owns_lock()) {
            lock.lock();
        }
        if (!s.queue.empty()) {
            work = std::move(s.queue.front());
            s.queue.pop_front();
            continue;
        }
        if (s.closing) {
            --s.threads;
            return;
        }
        work = park(s, lock);
        if (!work)
            return;
    }
}

// Makes the threads spawnInBackground asked for, so that its caller never pays for starting one.
// Ends after kParkTime without requests, or when the counter goes and nothing is left to start.
void runStarter(const SharedPtr& shared)
{
    auto& s = *shared;
    std::unique_lock lock(s.mutex);
    for (;;) {
        s.startWanted.wait_for(lock, ThreadCounter::kParkTime, [&] { return s.closing || s.toStart > 0; });
        if (s.toStart == 0) {
            s.starterRunning = false;
            return;
        }
        --s.toStart;
        ++s.threads;
        lock.unlock();
        bool made = true;
        try {
            std::thread([shared] { serve(shared, {}, true); }).detach();
        } catch (const std::system_error&) {
            made = false;
        }
        lock.lock();
        if (made)
            continue;
        // No thread for it: the newest work nobody will take is dropped, unrun. Its captures go
        // outside the lock (a client's socket closes with them).
        --s.threads;
        --s.starting;
        if (static_cast<int>(s.queue.size()) > s.starting) {
            std::function<void()> dropped = std::move(s.queue.back());
            s.queue.pop_back();
            lock.unlock();
            dropped = nullptr;
            lock.lock();
            --s.live;
            s.ended.notify_all();
        }
    }
}

} // namespace

ThreadCounter::ThreadCounter() : shared_(std::make_shared<Shared>()) {}

ThreadCounter::~ThreadCounter()
{
    std::vector<Slot*> parked;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->closing = true;
        parked.swap(shared_->parked);
        shared_->startWanted.notify_all();
    }
    for (Slot* slot : parked)
        handTo(slot, {});
}

bool ThreadCounter::spawn(std::function<void()> work)
{
    Shared& s = *shared_;
    {
        std::unique_lock lock(s.mutex);
        ++s.live;
        // Only a parked thread takes work at once; otherwise a new thread is started here, so no
        // work ever waits for a busy one.
        if (!s.parked.empty()) {
            Slot* slot = s.parked.back();
            s.parked.pop_back();
            lock.unlock();
            handTo(slot, std::move(work));
            return true;
        }
        ++s.threads;
    }
    try {
        std::thread([shared = shared_, work = std::move(work)]() mutable { serve(shared, std::move(work), false); }).detach();
        return true;
    } catch (const std::system_error&) {
        std::lock_guard lock(s.mutex);
        --s.live;
        --s.threads;
        s.ended.notify_all();
        return false;
    }
}

bool ThreadCounter::spawnInBackground(std::vector<std::function<void()>>& works)
{
    if (works.empty())
        return true;
    Shared& s = *shared_;
    std::vector<std::pair<Slot*, std::function<void()>>> handOvers;
    std::unique_lock lock(s.mutex);
    s.live += static_cast<int>(works.size());
    for (std::function<void()>& work : works) {
        if (!s.parked.empty()) {
            handOvers.emplace_back(s.parked.back(), std::move(work));
            s.parked.pop_back();
        } else {
            s.queue.push_back(std::move(work));
        }
    }
    works.clear();
    // Every queued piece has a thread on its way: `starting` counts them.
    const int wanted = static_cast<int>(s.queue.size()) - s.starting;
    bool failed = false;
    std::vector<std::function<void()>> dropped;
    if (wanted > 0) {
        if (!s.starterRunning) {
            try {
                std::thread([shared = shared_] { runStarter(shared); }).detach();
                s.starterRunning = true;
            } catch (const std::system_error&) {
                failed = true;
            }
        }
        if (failed) {
            // Without a starter nothing takes the queued work: it is dropped at once.
            for (int i = 0; i < wanted; ++i) {
                dropped.push_back(std::move(s.queue.back()));
                s.queue.pop_back();
            }
            s.live -= wanted;
            s.ended.notify_all();
        } else {
            s.starting += wanted;
            s.toStart += wanted;
        }
    }
    lock.unlock();
    if (wanted > 0 && !failed)
        s.startWanted.notify_one();
    for (auto& [slot, work] : handOvers)
        handTo(slot, std::move(work));
    return !failed;
}

int ThreadCounter::live()
{
    std::lock_guard lock(shared_->mutex);
    return shared_->live;
}

int ThreadCounter::threads()
{
    std::lock_guard lock(shared_->mutex);
    return shared_->threads;
}

bool ThreadCounter::waitAllEnded(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(shared_->mutex);
    return shared_->ended.wait_for(lock, timeout, [this] { return shared_->live == 0; });
}

} // namespace wirelisk::engine
