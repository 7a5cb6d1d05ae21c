/*
 * Turns a 16-bit input-method character code into the bytes the editor stores, for the text codes
 * whose cases need no conversion table. A double-byte code in JIS, EUC or UTF-8, and a single byte
 * in JIS, yield nothing.
 */
#include "hexedit/ImeBytes.h"

namespace wirelisk::hexedit {

namespace {

// Half-width katakana A1-DF are U+FF61-U+FF9F, which UTF-8 writes in three bytes.
Bytes katakanaToUtf8(std::uint8_t c)
{
    // For example, A1 becomes U+FF61, written EF BD A1. Callers pass only bytes from A1 to DF.
    const unsigned codePoint = 0xFF61u + (c - 0xA1u);
    return {static_cast<std::uint8_t>(0xE0u | (codePoint >> 12)),
            static_cast<std::uint8_t>(0x80u | ((codePoint >> 6) & 0x3Fu)),
            static_cast<std::uint8_t>(0x80u | (codePoint & 0x3Fu))};
}

} // namespace

Bytes defaultImeBytes(std::uint16_t code, TextCode textCode)
{
    const auto high = static_cast<std::uint8_t>(code >> 8);
    const auto low = static_cast<std::uint8_t>(code & 0xFFu);
    if (high != 0) {
        if (textCode == TextCode::Ascii || textCode == TextCode::ShiftJis)
            return {high, low};
        return {};
    }
    switch (textCode) {
    case TextCode::Jis:
        return {};
    case TextCode::Euc:
        if (isHalfWidthKatakana(low))
            return {0x8E, low};
        return {low};
    case TextCode::Utf8:
        if (isHalfWidthKatakana(low))
            return katakanaToUtf8(low);
        return {low};
    case TextCode::Ascii:
    case TextCode::ShiftJis:
        break;
    }
    return {low};
}

} // namespace wirelisk::hexedit
