#pragma once
// The text the log data pane shows for a Message record: the catalog text, the text the record
// carries, and for a failure the explanation of its error code (a Winsock error from the socket
// error catalog below message 20001, the system's text from 20001 on). Lines end in CR LF, as in
// a multi-line text field. Pure function of the record; any thread.
//
// The result is Windows-31J (CP932) text, like every narrow string of the program.
#include "log/LogRecord.h"

#include <string>

namespace wirelisk::log {

// Message numbers below this one are the socket engines' (their codes are Winsock errors).
inline constexpr std::int32_t kFirstSystemErrorMessage = 20001;

std::string detailText(const LogRecord& record);

} // namespace wirelisk::log
