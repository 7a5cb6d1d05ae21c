#pragma once
// LogStore: the communication log. It numbers the records it is given (0..9998, then 0 again),
// keeps at most maxLogCount of them, hands each to the auto-save hook and decides, by the
// current display settings, which records the log list shows.
//
// Ownership: the store owns copies of its records. It does not own the display settings it
// reads through setDisplaySettings (the frame's current set must outlive the store or be reset),
// nor the observer. Threads: user-interface thread only; the store has no lock. Engines never
// call it directly, their reports reach the frame, which calls addRecord.
#include "commset/CommSet.h"
#include "log/LogRecord.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace wirelisk::log {

class LogStoreObserver;

class LogStore {
public:
    // Numbers run from 0 to kNumberLimit - 1 and then start again at 0.
    static constexpr std::int32_t kNumberLimit = 9999;
    static constexpr int kMinLogCount = 10;
    static constexpr int kMaxLogCount = 9999;
    static constexpr int kDefaultLogCount = 1000;

    // Called with each record kept; a record it returns (a save failure told once) is added next.
    using AutoSaveHook = std::function<std::optional<LogRecord>(const LogRecord&)>;

    LogStore() = default;
    LogStore(const LogStore&) = delete;
    LogStore& operator=(const LogStore&) = delete;

    // Trims the oldest records down to maxLogCount - 1, numbers a copy of `record`, keeps it,
    // passes it to the auto-save hook and, when its port and kind are shown, lists it.
    void addRecord(const LogRecord& record);
    void addRecord(LogRecord&& record);

    // Drops every record and row; numbering starts again at 0.
    void clear();

    // Re-adds every record with the current settings (filters, maximum count, auto-save). The
    // records keep their numbers.
    void rebuild();

    // Records held, shown or not.
    std::size_t count() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    // The records in arrival order, oldest first (for the exporters and the log file writer).
    const std::deque<LogRecord>& records() const { return records_; }
    const LogRecord& record(std::size_t index) const { return records_[index]; } // index < count()
    // The record with `number`, or nullptr when the store holds none.
    const LogRecord* recordByNumber(std::int32_t number) const;

    // The numbers of the listed records, in list order: row i shows record shown()[i].
    const std::deque<std::int32_t>& shown() const { return shown_; }
    std::int32_t nextNumber() const { return nextNumber_; }

    // The number of the record the list has selected, -1 for none. The list keeps it current.
    std::int32_t selectedNumber() const { return selectedNumber_; }
    void setSelectedNumber(std::int32_t number) { selectedNumber_ = number; }

    bool autoScroll() const { return autoScroll_; }
    void setAutoScroll(bool on) { autoScroll_ = on; }

    // Clamped to 10..9999. Takes effect on the next addRecord; the frame calls rebuild after
    // changing it so that the store is trimmed at once.
    void setMaxLogCount(int count);
    int maxLogCount() const { return maxLogCount_; }

    // The settings used by the display filter; nullptr returns to the store's own defaults.
    void setDisplaySettings(const commset::LogDisplaySettings* settings);
    const commset::LogDisplaySettings& displaySettings() const { return *display_; }

    // Called with each numbered record while set; the frame sets it while auto-save is on.
    void setAutoSaveHook(AutoSaveHook hook) { autoSaveHook_ = std::move(hook); }

    void setObserver(LogStoreObserver* observer) { observer_ = observer; }

private:
    void append(LogRecord&& record);
    void trimForOneMore();

    std::deque<LogRecord> records_;
    std::deque<std::int32_t> shown_;
    std::int32_t nextNumber_ = 0;
    std::int32_t selectedNumber_ = -1;
    bool autoScroll_ = false;
    int maxLogCount_ = kDefaultLogCount;
    commset::LogDisplaySettings defaultDisplay_;
    const commset::LogDisplaySettings* display_ = &defaultDisplay_;
    AutoSaveHook autoSaveHook_;
    LogStoreObserver* observer_ = nullptr;
};

} // namespace wirelisk::log
