#include "engine/ReportPipeline.h"

#include <algorithm>

namespace wirelisk::engine {

std::size_t reportDataSize(const Report& report)
{
    if (const auto* log = std::get_if<LogReport>(&report))
        return log->record.data.size();
    if (const auto* com = std::get_if<ComControlReport>(&report))
        return com->pending.size();
    return 0;
}

void ReportPipeline::Completion::finish()
{
    std::lock_guard lock(mutex);
    done = true;
    // Under the lock: the waiter cannot leave (and free this) before the notification is out.
    doneChanged.notify_one();
}

void ReportPipeline::setReceiver(Handler handler, Wake wake, std::thread::id receivingThread)
{
    handler_ = std::move(handler);
    wake_ = std::move(wake);
    receiver_ = receivingThread;
}

bool ReportPipeline::hasRoomLocked(std::size_t bytes) const
{
    if (closed_ || reports_ == 0)
        return true;
    return reports_ < limits_.maxReports && bytes_ + bytes <= limits_.maxDataBytes;
}

void ReportPipeline::pushLocked(Item item)
{
    reports_ += 1;
    bytes_ += item.bytes;
    unannouncedReports_ += 1;
    unannouncedBytes_ += item.bytes;
    peakReports_ = std::max(peakReports_, reports_);
    peakBytes_ = std::max(peakBytes_, bytes_);
    queue_.push_back(std::move(item));
}

bool ReportPipeline::takeWakeLocked()
{
    if (wakePending_ || queue_.empty())
        return false;
    wakePending_ = true;
    unannouncedReports_ = 0;
    unannouncedBytes_ = 0;
    return true;
}

void ReportPipeline::post(Report report)
{
    const std::size_t bytes = reportDataSize(report);
    bool wake = false;
    {
        std::unique_lock lock(mutex_);
        if (onReceiver()) {
            // The receiving thread never waits for room (only it makes room) and never flushes.
            if (closed_)
                return;
            pushLocked(Item {std::move(report), bytes, nullptr});
            wake = takeWakeLocked();
        } else {
            if (!hasRoomLocked(bytes)) {
                // Whoever makes room must know there is something to take.
                if (takeWakeLocked()) {
                    lock.unlock();
                    wake_();
                    lock.lock();
                }
                room_.wait(lock, [&] { return hasRoomLocked(bytes); });
            }
            if (closed_)
                return;
            pushLocked(Item {std::move(report), bytes, nullptr});
            if (unannouncedReports_ >= kWakeBatch || unannouncedBytes_ >= kWakeBytes)
                wake = takeWakeLocked();
        }
    }
    if (wake)
        wake_();
}

void ReportPipeline::flush()
{
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        wake = takeWakeLocked();
    }
    if (wake)
        wake_();
}

void ReportPipeline::call(Report report)
{
    if (onReceiver()) {
        while (drain() != 0) {
        }
        if (!closed_)
            handler_(report);
        return;
    }
    Completion completion;
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        // A call does not wait for room: its caller waits for it anyway, so at most one call per
        // engine thread is ever queued beyond the bound.
        pushLocked(Item {std::move(report), 0, &completion});
        wake = takeWakeLocked();
    }
    if (wake)
        wake_();
    std::unique_lock lock(completion.mutex);
    completion.doneChanged.wait(lock, [&] { return completion.done; });
}

std::size_t ReportPipeline::drain()
{
    std::deque<Item> batch;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            wakePending_ = false;
            return 0;
        }
        batch.swap(queue_);
    }
    std::size_t bytes = 0;
    for (Item& item : batch) {
        if (!closed_)
            handler_(item.report);
        bytes += item.bytes;
        if (item.completion)
            item.completion->finish();
    }
    bool more = false;
    {
        std::lock_guard lock(mutex_);
        if (!closed_) {
            reports_ -= batch.size();
            bytes_ -= bytes;
        }
        more = !queue_.empty();
        // Whatever is queued now is announced by the wake below, or there is nothing.
        wakePending_ = more;
        unannouncedReports_ = 0;
        unannouncedBytes_ = 0;
    }
    room_.notify_all();
    // One batch per turn, so a receiver with its own events (a window) stays responsive.
    if (more)
        wake_();
    return batch.size();
}

void ReportPipeline::close()
{
    std::deque<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(queue_);
        reports_ = 0;
        bytes_ = 0;
    }
    room_.notify_all();
    for (Item& item : dropped)
        if (item.completion)
            item.completion->finish();
}

std::size_t ReportPipeline::peakReports()
{
    std::lock_guard lock(mutex_);
    return peakReports_;
}

std::size_t ReportPipeline::peakDataBytes()
{
    std::lock_guard lock(mutex_);
    return peakBytes_;
}

} // namespace wirelisk::engine
