// Feeds arbitrary text to the text set reader. Whatever reads must write a text that reads back
// to the same set, and that text must read back to itself.
#include "commset/CommSetFile.h"
#include "commset/TextSetFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace wirelisk;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    commset::CommSet set;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!commset::parseTextSet(text, "fuzz.wkt", set, error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    const std::string written = commset::buildTextSet(set);
    commset::CommSet again;
    if (!commset::parseTextSet(written, "again.wkt", again, error) || !(again == set)
        || commset::buildTextSet(again) != written)
        __builtin_trap();
    return 0;
}
