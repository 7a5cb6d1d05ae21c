#pragma once
// The numbered message catalog: every engine event, settings-tree label, message-box text, column
// header and export header of the program, looked up by id. Log records keep only the id, so this
// fixed table is the one place these words live. The table is compiled in and never changes.
//
// Texts are stored as UTF-8 in the source and handed out as Windows-31J (CP932), the code page of
// every narrow string in the program; the CP932 form of the whole table is built once, on first
// use. Both functions are safe to call from any thread.
#include <span>
#include <string>
#include <string_view>

namespace wirelisk::commset {

struct MessageEntry {
    int id;
    std::string_view text; // UTF-8
};

// The text of `id` in CP932 as a new string; empty for an id that is not in the catalog.
std::string messageText(int id);

// The UTF-8 text of `id` (for terminal output); empty for an id that is not in the catalog.
std::string_view messageTextUtf8(int id);

// The whole catalog in ascending id order. Ids that share a text are separate entries.
std::span<const MessageEntry> messageTable();

// Whether the message `id` says that a port's run failed: a failed call, a time-out, a refused
// library or script, a socket option that could not be set. A peer's close, the user's stop, the
// "OK" of an option and the notices of a library or script are not failures. The serial (200xx)
// messages are not classified: no engine reports them.
bool isFailureMessage(int id);

} // namespace wirelisk::commset
