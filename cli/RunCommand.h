#pragma once
// "run SET.wkx [options]": loads a set, starts its used ports and prints every log record as it
// arrives, until a duration, a record count or Ctrl-C; then stops the ports cleanly.
#include "log/LogRecord.h"

#include <string>
#include <utility>
#include <vector>

namespace wirelisk::cli {

int runRunCommand(const std::vector<std::string>& args);

// Whether `record` makes run end with status 3: a failure of a port's engine (sub-port 0), or,
// when `connectionErrorsToo`, a failure on one of a server's connections. A failure is a message
// with an error code or one the catalog counts as a failure; a peer's close, the user's stop and
// the automatic rules are not.
bool failsTheRun(const log::LogRecord& record, bool connectionErrorsToo);

// The value of "--com N=DEVICE" (run and test): COM N (1..256) stands for DEVICE in this run.
// `out` gets the 0-based COM index and the device; false when the value is not of that form.
bool parseComMapping(const std::string& value, std::pair<int, std::string>& out);
inline constexpr const char* kComMappingHelp = "--com needs N=DEVICE, for example 1=/dev/ttyUSB0";

} // namespace wirelisk::cli
