#pragma once
// Terminal output helpers of the headless runner: errors go to stderr as one line.
#include "commset/Language.h"

#include <cstdio>
#include <string>

namespace wirelisk::cli {

inline void printError(const std::string& message)
{
    std::fprintf(stderr, "wirelisk-cli: %s\n", message.c_str());
}

// The language of the runner's message texts and export headers: --lang, else WIRELISK_LANG,
// else Japanese. Set once by main() before any command runs.
inline commset::Language& outputLanguage()
{
    static commset::Language language = commset::Language::Japanese;
    return language;
}

} // namespace wirelisk::cli
