#pragma once
// "errors [CODE]": the socket error catalog, all entries or one with its explanation.
#include <string>
#include <vector>

namespace wirelisk::cli {

int runErrorsCommand(const std::vector<std::string>& args);

} // namespace wirelisk::cli
