#pragma once
// EditHistory: one of the two histories (undo or redo) of a hex editor, oldest record first.
// It never holds more than kLimit records: a push that would make kLimit + 1 drops the oldest.
// A record owns the bytes it carries; a single record may hold a large range (a replacement
// records the whole old buffer). Not thread-safe: it belongs to its editor (the user-interface
// thread).
#include "platform/Bytes.h"

#include <cstddef>
#include <cstdint>
#include <deque>

namespace wirelisk::hexedit {

// The numbers are those of the record's kind field.
enum class EditKind : int {
    Insert = 1,    // bytes were inserted; the record carries no bytes
    Overwrite = 2, // bytes were overwritten; the record carries them as they were before
    Delete = 3,    // bytes were deleted; the record carries them
};

struct EditRecord {
    std::int64_t position = 0; // where the edit applies, and the caret that undo/redo restores
    EditKind kind = EditKind::Insert;
    std::int64_t length = 0;
    Bytes bytes;

    bool operator==(const EditRecord&) const = default;
};

class EditHistory {
public:
    static constexpr std::size_t kLimit = 999;

    void push(EditRecord record);
    // Removes and returns the newest record; the history must not be empty.
    EditRecord takeNewest();
    void clear() { records_.clear(); }

    bool empty() const { return records_.empty(); }
    std::size_t size() const { return records_.size(); }
    const EditRecord& newest() const { return records_.back(); }
    const std::deque<EditRecord>& records() const { return records_; }

private:
    std::deque<EditRecord> records_;
};

} // namespace wirelisk::hexedit
