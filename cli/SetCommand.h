#pragma once
// "set new|show|edit FILE [field=value ...]": creates, prints and changes communication-set files;
// "set convert FROM TO" writes a set in the other form. A ".wkt" name is the text form, any other
// the binary ".wkx".
#include <string>
#include <vector>

namespace wirelisk::cli {

int runSetCommand(const std::vector<std::string>& args);

} // namespace wirelisk::cli
