#pragma once
// LogStoreObserver: what the log list needs to hear from the log store. The list implements it
// and registers itself with LogStore::setObserver; the store does not own it. Every call comes
// on the user-interface thread from inside a store operation, after the store's own state has
// changed, so shown() and recordByNumber() already describe the new state.
#include <cstdint>

namespace wirelisk::log {

class LogStoreObserver {
public:
    virtual ~LogStoreObserver() = default;

    // A shown record was appended as list row `row` (the last one); it shows record `number`.
    // While the store's autoScroll() is on, the list selects, focuses and reveals that row.
    virtual void rowAppended(int row, std::int32_t number) = 0;

    // The oldest record was trimmed and it was the first listed one: the first row is gone.
    virtual void firstRowRemoved() = 0;

    // Every row is gone (clear or rebuild). The list clears the log data pane and sets the
    // selected number to -1.
    virtual void allRowsRemoved() = 0;

    // The record in the log data pane was trimmed: the pane must clear itself.
    virtual void detailPaneCleared() = 0;
};

} // namespace wirelisk::log
