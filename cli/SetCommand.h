#pragma once
// "set new|show|edit FILE [field=value ...]": creates, prints and changes communication-set files.
#include <string>
#include <vector>

namespace wirelisk::cli {

int runSetCommand(const std::vector<std::string>& args);

} // namespace wirelisk::cli
