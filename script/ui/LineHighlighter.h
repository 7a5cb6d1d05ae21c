#pragma once
// The colouring contract of ColorTextEdit: one line of CP932 bytes in, one COLORREF (0x00BBGGRR)
// per byte out. The editor knows nothing of the language; it asks for each line it inserts or
// replaces, with that line alone. Implementations must not keep state between lines.
#include <cstdint>
#include <string_view>
#include <vector>

namespace wirelisk::script {

class LineHighlighter {
public:
    virtual ~LineHighlighter() = default;
    // An empty line gives no colours; otherwise exactly line.size() colours.
    virtual std::vector<std::uint32_t> colourLine(std::string_view line) const = 0;
};

// Every byte black: what the editor uses until its owner gives it a highlighter.
class PlainHighlighter : public LineHighlighter {
public:
    std::vector<std::uint32_t> colourLine(std::string_view line) const override
    {
        return std::vector<std::uint32_t>(line.size(), 0);
    }
};

} // namespace wirelisk::script
