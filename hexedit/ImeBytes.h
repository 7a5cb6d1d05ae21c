#pragma once
// The bytes an input-method character becomes in a hex editor, by the editor's text code.
//
// An input method hands over one character as a 16-bit code: a Shift-JIS lead byte in the high
// byte and its trail byte in the low byte, or a single byte in the low byte (high byte 0).
//
// | text code      | double-byte character        | single byte c                             |
// | ASCII, SHIFTJIS| the two Shift-JIS bytes      | c                                         |
// | JIS            | the JIS pair, no escapes     | nothing                                   |
// | EUC            | the EUC pair                 | c; half-width katakana A1-DF -> 8E c      |
// | UTF8           | the UTF-8 form               | c; half-width katakana -> its UTF-8 form  |
//
// defaultImeBytes() does everything that needs no Shift-JIS conversion table: it yields nothing
// for a double-byte character in JIS, EUC or UTF8. The owner of an editor installs an ImeEncoder
// over the character-code conversions for those (HexEditModel::setImeEncoder), for instance
//     model.setImeEncoder(bintools::imeBytes);
// Pure functions: any thread.
#include "bintools/CharCodes.h"
#include "platform/Bytes.h"

#include <cstdint>
#include <functional>

namespace wirelisk::hexedit {

// The editor's text code is the character tools' one, numbered as the display settings store it.
using bintools::TextCode;

using ImeEncoder = std::function<Bytes(std::uint16_t code, TextCode textCode)>;

Bytes defaultImeBytes(std::uint16_t code, TextCode textCode);

inline bool isHalfWidthKatakana(std::uint8_t c)
{
    return c >= 0xA1 && c <= 0xDF;
}

} // namespace wirelisk::hexedit
