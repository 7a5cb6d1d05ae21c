#include "explorer/NameOrder.h"

#include <algorithm>

namespace wirelisk::explorer {

namespace {

// Folds to lower case, so '_' (0x5F) sorts before the letters, as the C library's
// case-insensitive comparison does.
unsigned char folded(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z')
        return static_cast<unsigned char>(byte - 'A' + 'a');
    return byte;
}

} // namespace

int NameOrder::compareIgnoringCase(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = folded(a[i]);
        const unsigned char y = folded(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool NameOrder::less(std::string_view a, std::string_view b)
{
    const int order = compareIgnoringCase(a, b);
    if (order != 0)
        return order < 0;
    return a < b;
}

} // namespace wirelisk::explorer
