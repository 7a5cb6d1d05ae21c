#pragma once
// The version lines of the program: "Wirelisk <version>", then the libraries in use (Qt, Lua,
// libpcap), one a line. "wirelisk --version" prints them and the version dialog shows them.
// Any thread.
#include <string>
#include <vector>

namespace wirelisk::app {

std::vector<std::string> programVersionLines();

} // namespace wirelisk::app
