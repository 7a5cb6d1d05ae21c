#pragma once
// ScenarioReader: a scenario file (TOML) into a Scenario. Everything is checked here, before a
// port starts: keys, ports, hex, regular expressions (compiled), data files (regular files of at
// most kMaxDataFileSize, looked at before they are opened), variables (captured by an earlier
// step), ranges. An error is one line, "SOURCE:LINE: KEY: what".
// Free functions, no shared state.
#include "scenario/Scenario.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wirelisk::scenario {

inline constexpr std::uint64_t kMaxScenarioFileSize = std::uint64_t {4} << 20;
inline constexpr std::uint64_t kMaxDataFileSize = std::uint64_t {16} << 20;

struct ReadOptions {
    // Off: a scenario that names a set file or a data file is refused (the fuzz target).
    bool readFiles = true;
};

// `folder` is where relative paths are taken from.
bool parseScenario(std::string_view text, const std::string& source, const std::string& folder, Scenario& out,
    std::string& error, ReadOptions options = {});

// Reads `path`: only a regular file of at most kMaxScenarioFileSize, never waiting on a FIFO.
bool loadScenario(const std::string& path, Scenario& out, std::string& error);

} // namespace wirelisk::scenario
