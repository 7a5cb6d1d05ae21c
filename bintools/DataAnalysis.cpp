/*
 * Builds the data-analysis text for a caret: its position in decimal and hex, then the bytes from
 * the caret read as 1-, 2-, 4- and 8-byte integers and floating-point values in little (L) and big
 * (B) byte order. Every line ends in CRLF. Every value goes through appendFormat, which grows the
 * string by the exact formatted length. assemble joins the bytes in either order, and the FromBits
 * helpers reinterpret the joined bits as float or double.
 */
#include "bintools/DataAnalysis.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace wirelisk::bintools {
namespace {

// The texts are the C library's formats, so everything goes through vsnprintf; %f of a large
// double can run to hundreds of digits, hence the measuring pass.
__attribute__((format(printf, 2, 3))) void appendFormat(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // This pass consumes args, so the copy made above is kept for the writing pass.
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A length of zero or an encoding error appends nothing.
    if (length > 0) {
        const std::size_t at = out.size();
        // One extra byte for the terminator vsnprintf writes, trimmed off after.
        out.resize(at + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(out.data() + at, static_cast<std::size_t>(length) + 1, format, again);
        out.resize(at + static_cast<std::size_t>(length));
    }
    va_end(again);
}

// Assembles n bytes into an unsigned value, b[0] least significant or most significant.
std::uint64_t assemble(const std::uint8_t* b, std::size_t n, bool bigEndian)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // Example: bytes 12 34 give 0x1234 big-endian and 0x3412 little-endian; n up to 8 fits in
        // 64 bits.
        const std::uint8_t byte = bigEndian ? b[i] : b[n - 1 - i];
        value = (value << 8) | byte;
    }
    return value;
}

double singleFromBits(std::uint32_t bits)
{
    float value = 0;
    // memcpy reinterprets the bits without breaking aliasing rules; the float is widened because
    // %f takes a double.
    std::memcpy(&value, &bits, sizeof value);
    return static_cast<double>(value);
}

double doubleFromBits(std::uint64_t bits)
{
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

std::string analysisText(ByteSpan data, std::size_t caret)
{
    std::string out;
    // The position is shown as the int the caret is kept in.
    appendFormat(out, "Cursor Position(Dec):%d\r\n", static_cast<int>(caret));
    appendFormat(out, "Cursor Position(Hex):%08X\r\n\r\n", static_cast<unsigned>(caret));

    // A caret at or past the end gives n = 0, so only the position lines are written; otherwise at
    // most kAnalysisBytes from the caret are read.
    const std::size_t n = caret < data.size() ? std::min(kAnalysisBytes, data.size() - caret) : 0;
    // With n = 0, b is never read; pointing it at the start avoids an offset past the data.
    const std::uint8_t* b = data.data() + (n > 0 ? caret : 0);

    if (n >= 1) {
        appendFormat(out, "1Byte [0x%02X]\r\n", b[0]);
        // Shown both signed and unsigned: 0xFF prints as -1 and as 255.
        appendFormat(out, "char                :%d\r\n", static_cast<std::int8_t>(b[0]));
        appendFormat(out, "unsigned char       :%d\r\n", b[0]);
        out += "\r\n";
    }
    if (n >= 2) {
        const auto little = static_cast<std::uint16_t>(assemble(b, 2, false));
        const auto big = static_cast<std::uint16_t>(assemble(b, 2, true));
        appendFormat(out, "2Byte [0x%02X%02X]\r\n", b[0], b[1]);
        // Example bytes FF 7F: little is 0x7FFF, 32767; big is 0xFF7F, -129 as a short.
        appendFormat(out, "L:short             :%d\r\n", static_cast<std::int16_t>(little));
        appendFormat(out, "L:unsigned short    :%u\r\n", static_cast<unsigned>(little));
        appendFormat(out, "B:short             :%d\r\n", static_cast<std::int16_t>(big));
        appendFormat(out, "B:unsigned short    :%u\r\n", static_cast<unsigned>(big));
        out += "\r\n";
    }
    if (n >= 4) {
        const auto little = static_cast<std::uint32_t>(assemble(b, 4, false));
        const auto big = static_cast<std::uint32_t>(assemble(b, 4, true));
        appendFormat(out, "4Byte [0x%02X%02X%02X%02X]\r\n", b[0], b[1], b[2], b[3]);
        appendFormat(out, "L:long              :%d\r\n", static_cast<std::int32_t>(little));
        appendFormat(out, "L:unsigned long     :%u\r\n", little);
        appendFormat(out, "L:float             :%f\r\n", singleFromBits(little));
        appendFormat(out, "B:long              :%d\r\n", static_cast<std::int32_t>(big));
        appendFormat(out, "B:unsigned long     :%u\r\n", big);
        appendFormat(out, "B:float             :%f\r\n", singleFromBits(big));
        out += "\r\n";
    }
    if (n >= 8) {
        appendFormat(out, "8Byte [0x%02X%02X%02X%02X%02X%02X%02X%02X]\r\n", b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                     b[7]);
        appendFormat(out, "L:double            :%f\r\n", doubleFromBits(assemble(b, 8, false)));
        appendFormat(out, "B:double            :%f\r\n", doubleFromBits(assemble(b, 8, true)));
        out += "\r\n";
    }
    return out;
}

} // namespace wirelisk::bintools
