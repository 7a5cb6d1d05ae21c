#pragma once
// ReportPipeline: the report channel between engine threads and the receiving thread (the GUI's
// main thread, the headless runner's dispatcher). Reports go into one bounded queue in the order
// they are made and are handed to the receiver in batches: an engine copies what it reports and
// goes on, and the receiver wakes once per batch rather than once per report. When the queue is
// full (kMaxReports reports, or kMaxDataBytes bytes of record data, whichever comes first) a
// posting engine waits for room, so nothing is dropped and memory stays bounded. A synchronous
// call() is queued like any report and its caller waits until it has been handled, so everything
// its engine reported before it has been handled too.
//
// The receiver is woken once kWakeBatch reports (or kWakeBytes bytes) have come since it was last
// asked, when an engine is about to sleep (flush), for every call(), and when a poster has to wait
// for room. Under a flood it thus wakes once per batch; a single report is handed over as soon as
// its engine has nothing else to do.
//
// Threads: post() and call() from any thread; drain() and close() on the receiving thread only.
// The receiver is asked to drain through the wake function, at most once per batch; a receiver
// that is busy finds the next batch waiting when it asks again. No thread polls.
#include "engine/ReportSink.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace wirelisk::engine {

class ReportPipeline final : public ReportSink {
public:
    static constexpr std::size_t kMaxReports = 8192;
    static constexpr std::size_t kMaxDataBytes = std::size_t {32} << 20;
    static constexpr std::size_t kWakeBatch = 64;
    static constexpr std::size_t kWakeBytes = std::size_t {256} << 10;

    struct Limits {
        std::size_t maxReports = kMaxReports;
        std::size_t maxDataBytes = kMaxDataBytes; // a single larger report passes alone
    };
    using Handler = std::function<void(Report&)>;
    // Asks the receiving thread to call drain() soon; called from any thread, never under a lock.
    using Wake = std::function<void()>;

    ReportPipeline() : ReportPipeline(Limits {kMaxReports, kMaxDataBytes}) {}
    explicit ReportPipeline(Limits limits) : limits_(limits) {}
    ReportPipeline(const ReportPipeline&) = delete;
    ReportPipeline& operator=(const ReportPipeline&) = delete;

    // Before the first report.
    void setReceiver(Handler handler, Wake wake, std::thread::id receivingThread);

    void post(Report report) override;
    void call(Report report) override;
    void flush() override;

    // Receiving thread: hands one batch (everything queued now) to the handler, in order, and
    // returns how many reports it held. Asks for another turn when more arrived meanwhile.
    std::size_t drain();
    // Receiving thread: from now on reports are dropped and calls return at once, so no engine
    // waits for a receiver that is going away.
    void close();

    // The most reports and bytes that were ever queued at once, for tests and benchmarks.
    std::size_t peakReports();
    std::size_t peakDataBytes();

private:
    struct Completion {
        std::mutex mutex;
        std::condition_variable doneChanged;
        bool done = false;
        void finish();
    };
    struct Item {
        Report report;
        std::size_t bytes = 0;
        Completion* completion = nullptr;
    };

    bool onReceiver() const { return std::this_thread::get_id() == receiver_; }
    bool hasRoomLocked(std::size_t bytes) const;
    void pushLocked(Item item);
    // True when the receiver is to be woken now (the caller does it after unlocking).
    bool takeWakeLocked();

    const Limits limits_;
    Handler handler_;
    Wake wake_;
    std::thread::id receiver_;

    std::mutex mutex_;
    std::condition_variable room_;
    std::deque<Item> queue_;
    // Reports and bytes queued or in the batch being handled: the room is given back only once
    // the receiver is done with them.
    std::size_t reports_ = 0;
    std::size_t bytes_ = 0;
    std::size_t peakReports_ = 0;
    std::size_t peakBytes_ = 0;
    // Reports and bytes that came since the receiver was last asked to drain.
    std::size_t unannouncedReports_ = 0;
    std::size_t unannouncedBytes_ = 0;
    bool wakePending_ = false;
    bool closed_ = false;
};

} // namespace wirelisk::engine
