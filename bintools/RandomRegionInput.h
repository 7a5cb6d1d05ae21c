#pragma once
// The rules of the random-region windows without the windows: reading and checking what the user
// typed into the input window ("ランダム入力"), and the texts of a row of the region list
// ("ランダム設定"), which the input window also shows when it edits a row. Pure functions; any
// thread may call them. Texts are plain ASCII, so they are the same in CP932 and UTF-8.
#include "bintools/RandomRegion.h"
#include "commset/MessageIds.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wirelisk::bintools {

// Outcome of checkRandomInput. The two refusals carry the id of the message-catalog text the
// window shows (exclamation icon; the window stays open).
enum class RandomInputResult : int {
    Ok = 0,
    BadType = -1,        // type outside 0..13; the type list never offers one
    BadAddress = commset::msg::box::BadAddress, // "入力アドレスが誤っています。": end address below start address
    BadRange = commset::msg::box::BadRandomRange, // "ランダム範囲が誤っています。": minimum not below maximum after clamping
};

// An address field: hexadecimal, at most 8 characters. A text holding any character other than
// 0-9, A-F, a-f, or longer than the field allows, reads as 0; so does an empty text.
std::uint32_t parseHexAddress(std::string_view text);

// Decimal fields, read as strtol/strtoul/strtod read them: leading white space, an optional sign,
// then the longest number prefix; no digits reads as 0.
// Signed: saturates at the 32-bit range (as strtol with a 32-bit long).
std::int32_t readSignedDecimal(std::string_view text);
// Unsigned: saturates at 4294967295; a minus sign negates modulo 2^32 as strtoul does. That keeps
// the "%d" texts of the list, which show a ULONG above 2147483647 as a negative number, reading
// back as the value they came from ("-1" reads as 4294967295).
std::uint32_t readUnsignedDecimal(std::string_view text);
// Floating point: digits with an optional fraction and exponent, always with '.' as the decimal
// point whatever the process locale. Hexadecimal, "inf" and "nan" are not numbers here and read
// as 0. A magnitude beyond the double range saturates at DBL_MAX.
double readDecimalFloat(std::string_view text);

// Checks the input window's fields and, when they pass, builds the record in `out` (only the
// type's pair set; `out` is left alone otherwise). Minimum and maximum are read by type:
// "char"/short signed, the minimum raised to -128/-32768 and the maximum lowered to 127/32767;
// "BYTE"/WORD unsigned, the maximum lowered to 255/65535; long signed 32-bit; ULONG unsigned
// 32-bit; float/double decimal floating point, float values beyond FLT_MAX saturating there.
// The address check comes first.
RandomInputResult checkRandomInput(std::string_view startText, std::string_view endText, RandomType type,
    std::string_view minText, std::string_view maxText, RandomRegion& out);

// A list row: the addresses "%08X", the type name, minimum and maximum "%d" for every integer type
// (an unsigned value shows the bits of a signed one, as C's "%d" prints them) and "%f" for the
// floating-point types. A record of an unknown type shows empty type and value texts.
struct RandomRowTexts {
    std::string start;
    std::string end;
    std::string type;
    std::string min;
    std::string max;
};
RandomRowTexts regionRowTexts(const RandomRegion& region);

// The minimum and maximum the input window proposes when a type is chosen: the type's full range
// as plain decimal numbers (0 and 4294967295 for ULONG), "%f" for the floating-point types.
struct RandomRangeTexts {
    std::string min;
    std::string max;
};
RandomRangeTexts fullRangeTexts(RandomType type);

} // namespace wirelisk::bintools
