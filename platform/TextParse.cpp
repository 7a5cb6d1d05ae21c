#include "platform/TextParse.h"

#include <charconv>

namespace wirelisk::platform {

std::string_view trim(std::string_view text, std::string_view blanks)
{
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

int hexDigitValue(char c)
{
    // One character cannot carry the sign that from_chars would take. The terminated copy keeps
    // GCC's bounds warning from misreading the parse of a one-byte object.
    const char text[] = {c, '\0'};
    int value = 0;
    const auto [end, error] = std::from_chars(text, text + 1, value, 16);
    return error == std::errc() && end == text + 1 ? value : -1;
}

int hexDigitValue(char32_t c)
{
    return c < 0x80 ? hexDigitValue(static_cast<char>(c)) : -1;
}

} // namespace wirelisk::platform
