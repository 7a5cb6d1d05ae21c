#pragma once
// Code-page conversion through glibc iconv. Text inside the program is Windows-31J (CP932);
// these functions convert at the edges (terminal, widgets, UTF-8 files). "CP932" is used rather
// than "SHIFT_JIS" because the latter lacks characters such as U+FF5E. Thread-safe: every call
// opens its own conversion descriptor.
#include <string>
#include <string_view>

namespace wirelisk::platform {

// Converts `input` from one iconv code set to another. Returns false (with `output` holding what
// was converted so far) on an invalid or incomplete sequence or an unknown code set.
bool convertCodeSet(const char* from, const char* to, std::string_view input, std::string& output);

// Lenient forms for display: an unconvertible byte becomes '?' and conversion goes on.
std::string cp932ToUtf8(std::string_view cp932);
std::string utf8ToCp932(std::string_view utf8);

} // namespace wirelisk::platform
