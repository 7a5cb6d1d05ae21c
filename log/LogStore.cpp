#include "log/LogStore.h"

#include "log/LogStoreObserver.h"

#include <algorithm>
#include <utility>

namespace wirelisk::log {

void LogStore::addRecord(const LogRecord& record)
{
    append(LogRecord(record));
}

void LogStore::addRecord(LogRecord&& record)
{
    append(std::move(record));
}

void LogStore::trimForOneMore()
{
    while (!records_.empty() && records_.size() >= static_cast<std::size_t>(maxLogCount_)) {
        const std::int32_t removed = records_.front().number;
        records_.pop_front();
        if (!shown_.empty() && shown_.front() == removed) {
            shown_.pop_front();
            if (observer_)
                observer_->firstRowRemoved();
        }
        if (removed == selectedNumber_ && observer_)
            observer_->detailPaneCleared();
    }
}

void LogStore::append(LogRecord&& record)
{
    trimForOneMore();

    if (nextNumber_ >= kNumberLimit)
        nextNumber_ = 0;
    record.number = nextNumber_++;

    records_.push_back(std::move(record));
    const LogRecord& kept = records_.back();

    std::optional<LogRecord> report;
    if (autoSaveHook_)
        report = autoSaveHook_(kept);

    if (display_->isShown(kept.port, kept.kind)) {
        shown_.push_back(kept.number);
        if (observer_)
            observer_->rowAppended(static_cast<int>(shown_.size() - 1), kept.number);
    }
    // After the record that could not be saved; the hook reports a failure only once, so this
    // goes one level deep at most.
    if (report)
        append(std::move(*report));
}

void LogStore::clear()
{
    records_.clear();
    shown_.clear();
    nextNumber_ = 0;
    // The list resets the selection itself when told; doing it here as well keeps a store
    // without a list consistent.
    selectedNumber_ = -1;
    if (observer_)
        observer_->allRowsRemoved();
}

void LogStore::rebuild()
{
    std::deque<LogRecord> copies;
    copies.swap(records_);
    shown_.clear();
    selectedNumber_ = -1;
    if (observer_)
        observer_->allRowsRemoved();
    // Starting from the oldest number lets every record get its old number back.
    nextNumber_ = copies.empty() ? 0 : copies.front().number;
    for (LogRecord& record : copies)
        append(std::move(record));
}

const LogRecord* LogStore::recordByNumber(std::int32_t number) const
{
    if (records_.empty() || number < 0 || number >= kNumberLimit)
        return nullptr;
    // Numbers are handed out consecutively (modulo the limit) from the oldest record, so the
    // distance from the oldest number is the index. The search below only guards that belief.
    const long long distance = (static_cast<long long>(number) - records_.front().number + kNumberLimit) % kNumberLimit;
    if (static_cast<unsigned long long>(distance) < records_.size()) {
        const LogRecord& candidate = records_[static_cast<std::size_t>(distance)];
        if (candidate.number == number)
            return &candidate;
    }
    const auto it = std::find_if(records_.begin(), records_.end(), [number](const LogRecord& r) { return r.number == number; });
    return it == records_.end() ? nullptr : &*it;
}

void LogStore::setMaxLogCount(int count)
{
    maxLogCount_ = std::clamp(count, kMinLogCount, kMaxLogCount);
}

void LogStore::setDisplaySettings(const commset::LogDisplaySettings* settings)
{
    display_ = settings ? settings : &defaultDisplay_;
}

} // namespace wirelisk::log
