#pragma once
// "set fields [FIELD]", left out of the help: the shell completions ask it for the names of a
// set's fields (one a line), or for the words one field takes as its value (the names of an
// enumerated field, true/false for a switch; nothing for a field that takes numbers or text).
#include <string>
#include <string_view>
#include <vector>

namespace wirelisk::cli {

std::vector<std::string> fieldNames();
// Empty for an unknown field, as for one without named values.
std::vector<std::string> fieldValueWords(std::string_view name);

// `args` are the words after "fields".
int runSetFieldsCommand(const std::vector<std::string>& args);

} // namespace wirelisk::cli
