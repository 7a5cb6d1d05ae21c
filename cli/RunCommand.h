#pragma once
// "run SET.wkx [options]": loads a set, starts its used ports and prints every log record as it
// arrives, until a duration, a record count or Ctrl-C; then stops the ports cleanly.
#include <string>
#include <vector>

namespace wirelisk::cli {

int runRunCommand(const std::vector<std::string>& args);

} // namespace wirelisk::cli
