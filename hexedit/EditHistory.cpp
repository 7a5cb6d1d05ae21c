/*
 * Appends records and drops the oldest once the count passes kLimit, and pops the newest record
 * for undo or redo.
 */
#include "hexedit/EditHistory.h"

#include <utility>

namespace wirelisk::hexedit {

void EditHistory::push(EditRecord record)
{
    records_.push_back(std::move(record));
    if (records_.size() > kLimit)
        records_.pop_front();
}

EditRecord EditHistory::takeNewest()
{
    EditRecord record = std::move(records_.back());
    records_.pop_back();
    return record;
}

} // namespace wirelisk::hexedit
