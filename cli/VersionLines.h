#pragma once
// What "wirelisk-cli --version" prints: the program's version, then the libraries the runner
// uses (Lua, libpcap), one a line.
#include <string>
#include <vector>

namespace wirelisk::cli {

std::vector<std::string> versionLines();

} // namespace wirelisk::cli
