/*
 * Maps single characters between Shift-JIS, JIS X 0208 and EUC-JP by arithmetic on the lead and
 * trail bytes. EUC is derived from JIS, and both reverse directions go back through jisToSjis.
 * UTF-8 is reached only by whole-string conversion over code page 932, which the UTF-8 branches of
 * imeBytes use. The class functions sort a single byte by what it can begin in each code. imeBytes
 * picks, per text code, which of these conversions turns one typed character into the bytes to
 * insert.
 */
#include "bintools/CharCodes.h"

#include "platform/Cp932.h"

#include <array>

namespace wirelisk::bintools {
namespace {

// Shift-JIS codes of the full-width forms of half-width katakana 0xA1..0xDF, in byte order.
constexpr std::array<std::uint16_t, 63> kFullWidthKatakana = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, //
    0x8344, 0x8346, 0x8348, 0x8383, 0x8385, 0x8387, 0x8362, 0x815B, //
    0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A, 0x834C, 0x834E, //
    0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, //
    0x8360, 0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, //
    0x836D, 0x836E, 0x8371, 0x8374, 0x8377, 0x837A, 0x837D, 0x837E, //
    0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389, 0x838A, //
    0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B,
};

// Keeps the low eight bits, so unsigned arithmetic that wraps below zero narrows as intended; in
// eucToSjis a first byte 0x24 gives 0x24 - 0x80u = 0xFFFFFFA4, narrowed to 0xA4.
constexpr std::uint8_t u8(unsigned value) { return static_cast<std::uint8_t>(value & 0xFF); }

bool isHalfWidthKatakana(std::uint8_t b) { return b >= 0xA1 && b <= 0xDF; }

// Empty when the conversion fails, since sjisToUtf8 yields nothing then.
Bytes utf8Of(std::string_view sjis)
{
    return toBytes(sjisToUtf8(sjis));
}

} // namespace

bool isTextCode(std::int32_t code)
{
    return code >= 0 && code < kTextCodeCount;
}

std::string_view textCodeName(TextCode code)
{
    switch (code) {
    case Ascii: return "ASCII";
    case ShiftJis: return "SHIFTJIS";
    case Jis: return "JIS";
    case Euc: return "EUC";
    case Utf8: return "UTF8";
    }
    // Reached only for a value cast into TextCode outside the five enumerators.
    return {};
}

int sjisClass(std::uint8_t b)
{
    // Printable is tested first; the printable, katakana and lead ranges do not overlap, so a byte
    // falls in exactly one class or none.
    if (isPrintable(b))
        return 0;
    if (isHalfWidthKatakana(b))
        return 1;
    if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF))
        return 2;
    return -1;
}

int eucClass(std::uint8_t b)
{
    // 0x8E is the prefix imeBytes puts before a half-width katakana byte, so it is classed apart
    // from the double-byte range.
    if (b == 0x8E)
        return 1;
    if (b >= 0xA1 && b <= 0xFE)
        return 2;
    return isPrintable(b) ? 0 : -1;
}

int utf8Class(std::uint8_t b)
{
    if (b < 0x80)
        return isPrintable(b) ? 0 : -1;
    if (b == 0xFE)
        return 7;
    if (b == 0xFF)
        return 8;
    // The count of leading one bits is the announced length; a single one bit (10xxxxxx) marks
    // a continuation byte, which is class 1.
    int ones = 0;
    // The loop stops at the first zero bit: 0xC3 (110xxxxx) gives 2, and 0x9A gives 1.
    for (unsigned mask = 0x80; (b & mask) != 0; mask >>= 1)
        ++ones;
    return ones;
}

BytePair sjisToJis(std::uint8_t lead, std::uint8_t trail)
{
    // Each Shift-JIS lead byte covers two JIS rows; the trail byte tells which one, with a hole
    // at 0x7F in the first row's trail range.
    unsigned row = lead >= 0xE0 ? lead - 0xC1u : lead - 0x81u;
    row = row * 2 + 0x21;
    unsigned cell = 0;
    // Example 88 9F: the lead offset 7 gives row 0x2F, then the high trail moves to row 0x30 with
    // cell 0x21.
    if (trail >= 0x9F) {
        ++row;
        cell = trail - 0x7Eu;
    } else {
        // Trails 0x40..0x7E map to cells 0x21..0x5F and 0x80..0x9E to 0x60..0x7E, which skips
        // 0x7F.
        cell = trail >= 0x80 ? trail - 0x20u : trail - 0x1Fu;
    }
    return {u8(row), u8(cell)};
}

BytePair jisToSjis(std::uint8_t row, std::uint8_t cell)
{
    unsigned lead = ((row - 0x21u) >> 1) + 0x81;
    // Rows from 0x5F would give leads above 0x9F; adding 0x40 moves them to 0xE0 and up, the
    // inverse of sjisToJis's 0xC1 offset, so row 0x5F gives lead 0xE0.
    if (lead > 0x9F)
        lead += 0x40;
    unsigned trail = 0;
    // Odd rows use the low trail range, again skipping 0x7F; even rows use 0x9F..0xFC, so row 0x30
    // cell 0x21 gives 88 9F back.
    if ((row & 1) != 0)
        trail = cell + (cell <= 0x5F ? 0x1Fu : 0x20u);
    else
        trail = cell + 0x7Eu;
    return {u8(lead), u8(trail)};
}

BytePair sjisToEuc(std::uint8_t lead, std::uint8_t trail)
{
    const BytePair jis = sjisToJis(lead, trail);
    return {u8(jis.first + 0x80u), u8(jis.second + 0x80u)};
}

BytePair eucToSjis(std::uint8_t first, std::uint8_t second)
{
    return jisToSjis(u8(first - 0x80u), u8(second - 0x80u));
}

std::string sjisToUtf8(std::string_view sjis)
{
    std::string out;
    // Cleared on failure, so the caller gets an empty string rather than whatever out holds.
    if (!platform::convertCodeSet("CP932", "UTF-8", sjis, out))
        out.clear();
    return out;
}

std::string utf8ToSjis(std::string_view utf8)
{
    std::string out;
    if (!platform::convertCodeSet("UTF-8", "CP932", utf8, out))
        out.clear();
    return out;
}

std::uint16_t fullWidthKatakana(std::uint8_t halfWidth)
{
    // The index 0..62 matches the table's 63 entries; 0xA1 selects the first.
    return isHalfWidthKatakana(halfWidth) ? kFullWidthKatakana[halfWidth - 0xA1u] : 0;
}

Bytes imeBytes(std::uint16_t code, TextCode textCode)
{
    const std::uint8_t high = u8(code >> 8u);
    const std::uint8_t low = u8(code);
    // A nonzero high byte means a double-byte Shift-JIS character; ASCII and Shift-JIS both insert
    // it unchanged.
    if (high != 0) {
        switch (textCode) {
        case Ascii:
        case ShiftJis: return {high, low};
        case Jis: {
            // The bare row/cell pair; no escape sequence is added here.
            const BytePair jis = sjisToJis(high, low);
            return {jis.first, jis.second};
        }
        case Euc: {
            const BytePair euc = sjisToEuc(high, low);
            return {euc.first, euc.second};
        }
        case Utf8: {
            const char pair[2] = {static_cast<char>(high), static_cast<char>(low)};
            return utf8Of(std::string_view(pair, 2));
        }
        }
        return {};
    }
    switch (textCode) {
    case Ascii:
    case ShiftJis: return {low};
    // A single byte has no JIS form here, so nothing is inserted.
    case Jis: return {};
    case Euc: return isHalfWidthKatakana(low) ? Bytes {0x8E, low} : Bytes {low};
    case Utf8: {
        // Only half-width katakana need converting; other single bytes are inserted unchanged.
        if (!isHalfWidthKatakana(low))
            return {low};
        const char single = static_cast<char>(low);
        return utf8Of(std::string_view(&single, 1));
    }
    }
    return {};
}

} // namespace wirelisk::bintools
