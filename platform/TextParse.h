#pragma once
// Small pieces of text parsing shared by the readers of settings, preference and desktop files.
// Pure functions: any thread.
#include <string_view>

namespace wirelisk::platform {

// What std::isspace takes in the "C" locale.
inline constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";
// The blanks around a line of a text file read line by line: a line feed has been split off
// already, and a CR of a CR LF file is left over.
inline constexpr std::string_view kLineBlanks = " \t\r";

// `text` without the characters of `blanks` at either end.
std::string_view trim(std::string_view text, std::string_view blanks = kWhiteSpace);

// The value of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other character.
int hexDigitValue(char c);
int hexDigitValue(char32_t c);

} // namespace wirelisk::platform
