#pragma once
// `wirelisk-cli test SCENARIO.wkt`: runs a test scenario and gives its verdict as the exit status
// (0 every expectation held, 4 one failed), with JUnit XML, NDJSON and TAP for CI systems.
#include <string>
#include <vector>

namespace wirelisk::cli {

int runTestCommand(const std::vector<std::string>& args);

} // namespace wirelisk::cli
