#pragma once
// The system's message texts for Win32 error numbers, as the log detail pane shows them for the
// serial engine's and the file layer's failures (those records carry Win32 numbers, mapped from
// errno where the failure happened). The texts are the English, language-neutral forms, each a
// single sentence followed by CR LF, as the system's message formatter returns them. The table is
// compiled in and never changes; pure functions, any thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace wirelisk::platform {

// The text of a known error number, without the line end; empty for a number not in the table.
std::string_view knownSystemErrorText(std::int32_t code);

// The message text of `code` ending with "\r\n". A number the table does not know gives the
// system's own "cannot find message text" sentence with the number in hexadecimal.
std::string systemErrorText(std::int32_t code);

} // namespace wirelisk::platform
