#pragma once
// "run SET.wkx [options]": loads a set, starts its used ports and prints every log record as it
// arrives, until a duration, a record count or Ctrl-C; then stops the ports cleanly.
#include "log/LogRecord.h"

#include <string>
#include <vector>

namespace wirelisk::cli {

int runRunCommand(const std::vector<std::string>& args);

// Whether `record` makes run end with status 3: a failure of a port's engine (sub-port 0), or,
// when `connectionErrorsToo`, a failure on one of a server's connections. A failure is a message
// with an error code or one the catalog counts as a failure; a peer's close, the user's stop and
// the automatic rules are not.
bool failsTheRun(const log::LogRecord& record, bool connectionErrorsToo);

} // namespace wirelisk::cli
