// Decodes arbitrary bytes in all five text codes and lays them out as the hex view's text column.
// Text that decodes must encode back, in the same code, to bytes that decode to the same text;
// a text-column window must show what the whole layout shows for its bytes.
//
// One exception is by design: UTF-8 can decode to Shift-JIS characters whose lead byte lies
// outside the lead class (0xF0..0xFC, e.g. U+2170 is FA 40), and encoding copies such bytes as
// they are, so that text is not checked.
#include "bintools/CharCodes.h"
#include "bintools/TextCodec.h"
#include "bintools/TextColumnLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace wirelisk;
using namespace wirelisk::bintools;

// Whether every byte from 0x80 up belongs to a lead-class pair or is half-width katakana.
bool encodesAsCharacters(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (sjisClass(b) == 2 && i + 1 < text.size())
            ++i;
        else if (b >= 0x80 && sjisClass(b) != 1)
            return false;
    }
    return true;
}

void checkRoundTrip(ByteSpan input, TextCode code)
{
    const DecodeResult decoded = decode(input, code);
    if (!decoded.ok) {
        if (decoded.errorIndex >= input.size())
            std::abort();
        return;
    }
    if (code == Utf8 && !encodesAsCharacters(decoded.text))
        return;
    for (LineEnd lineEnd : {LineEnd::CrLf, LineEnd::Lf}) {
        const DecodeResult again = decode(encode(decoded.text, code, lineEnd), code);
        if (!again.ok || again.text != decoded.text)
            std::abort();
    }
}

void checkLayout(ByteSpan input, TextCode code)
{
    const std::vector<TextCell> whole = layoutTextColumn(input, 0, input.size(), code, SIZE_MAX);
    if (whole.size() != input.size())
        std::abort();
    const std::size_t size = input.size();
    for (std::size_t first : {std::size_t {0}, size / 3, size / 2, size - 1}) {
        const std::vector<TextCell> part = layoutTextColumn(input, first, 48, code, SIZE_MAX);
        for (std::size_t i = 0; i < part.size(); ++i)
            if (!(part[i] == whole[first + i]))
                std::abort();
        // With the default cap the cells may differ past 64 KiB, but never read outside; the
        // copied-window form must agree with it.
        const std::vector<TextCell> capped = layoutTextColumn(input, first, 48, code);
        const TextColumnWindow window = textColumnWindow(size, first, 48);
        if (window.begin > window.end || window.end > size)
            std::abort();
        const Bytes copy(input.begin() + static_cast<std::ptrdiff_t>(window.begin),
                         input.begin() + static_cast<std::ptrdiff_t>(window.end));
        if (layoutTextColumn(copy, window, size, first, 48, code) != capped)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ByteSpan input(data, size);
    for (int code = 0; code < kTextCodeCount; ++code) {
        const auto textCode = static_cast<TextCode>(code);
        checkRoundTrip(input, textCode);
        if (size > 0)
            checkLayout(input, textCode);
        if (size >= 2)
            (void)imeBytes(static_cast<std::uint16_t>(data[0] << 8 | data[1]), textCode);
    }
    return 0;
}
