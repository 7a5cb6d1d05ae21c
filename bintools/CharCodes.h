#pragma once
// Character codes of the data on the wire: ASCII, Shift-JIS, JIS (ISO-2022-JP), EUC-JP and
// UTF-8. This file holds the byte classes every decoder and the hex view's text column share,
// the conversions of one character between the codes, and the bytes an input-method character
// becomes in each code. Text inside the program is Shift-JIS (CP932); UTF-8 is reached through
// the platform's iconv. Free functions without shared state: any thread may call them.
#include "platform/Bytes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wirelisk::bintools {

// The text code of a hex editor, numbered as the display settings store it.
enum TextCode : std::int32_t {
    Ascii = 0,
    ShiftJis = 1,
    Jis = 2,
    Euc = 3,
    Utf8 = 4,
};
inline constexpr int kTextCodeCount = 5;

bool isTextCode(std::int32_t code);
// "ASCII", "SHIFTJIS", "JIS", "EUC", "UTF8"; empty for a number outside 0..4.
std::string_view textCodeName(TextCode code);

// Printable means 0x20..0x7E in every code.
constexpr bool isPrintable(std::uint8_t b) { return b >= 0x20 && b <= 0x7E; }

// Shift-JIS class: 0 printable; 1 half-width katakana 0xA1..0xDF; 2 lead byte 0x81..0x9F or
// 0xE0..0xEF; -1 any other byte.
int sjisClass(std::uint8_t b);
// EUC class: 1 for 0x8E; 2 for 0xA1..0xFE; 0 printable; -1 any other byte.
int eucClass(std::uint8_t b);
// UTF-8 class, the length a byte announces: 0 printable and -1 other bytes below 0x80;
// 1 continuation 10xxxxxx; 2..6 for 110xxxxx .. 1111110x; 7 for 0xFE; 8 for 0xFF.
int utf8Class(std::uint8_t b);

// Two bytes of one double-byte character.
struct BytePair {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
    friend bool operator==(const BytePair&, const BytePair&) = default;
};

// The arithmetic mapping between Shift-JIS pairs and JIS X 0208 row/cell bytes (0x21..0x7E),
// EUC-JP pairs being the JIS pairs with 0x80 added. Example: 82 A0 <-> 24 22 <-> A4 A2. Bytes
// outside the codes' ranges give some pair without failing; callers check ranges first.
BytePair sjisToJis(std::uint8_t lead, std::uint8_t trail);
BytePair jisToSjis(std::uint8_t row, std::uint8_t cell);
BytePair sjisToEuc(std::uint8_t lead, std::uint8_t trail);
BytePair eucToSjis(std::uint8_t first, std::uint8_t second);

// True for 0x21..0x7E, the range of both bytes of a JIS X 0208 pair.
constexpr bool isJisByte(std::uint8_t b) { return b >= 0x21 && b <= 0x7E; }

// Shift-JIS <-> UTF-8 through code page 932. All or nothing: a sequence that does not convert
// yields an empty string.
std::string sjisToUtf8(std::string_view sjis);
std::string utf8ToSjis(std::string_view utf8);

// The full-width Shift-JIS code (lead << 8 | trail) of half-width katakana 0xA1..0xDF, from the
// 63-character table "。「」、・ヲァ … ワン゛゜"; voiced marks stay separate characters. 0 for any
// other byte.
std::uint16_t fullWidthKatakana(std::uint8_t halfWidth);

// The bytes that typing one input-method character inserts into a hex editor of the given code.
// `code` is lead << 8 | trail for a double-byte character, or a single byte in the low byte
// (high byte 0). Empty when the code has nothing to insert (a single byte under JIS, or a
// character without a UTF-8 form).
Bytes imeBytes(std::uint16_t code, TextCode textCode);

} // namespace wirelisk::bintools
