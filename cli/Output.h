#pragma once
// Terminal output helpers of the headless runner: errors go to stderr as one line.
#include <cstdio>
#include <string>

namespace wirelisk::cli {

inline void printError(const std::string& message)
{
    std::fprintf(stderr, "wirelisk-cli: %s\n", message.c_str());
}

} // namespace wirelisk::cli
