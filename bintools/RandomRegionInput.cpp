/*
 * Parses and formats the texts of the random region input window. checkRandomInput turns the
 * address, minimum and maximum fields into a RandomRegion through the read helpers. It clamps each
 * bound to what the type can hold and accepts only a strictly ordered pair. regionRowTexts and
 * fullRangeTexts go the other way, formatting a region's values for the list and the input fields.
 * The decimal readers skip leading blanks and a sign, ignore trailing text and saturate
 * out-of-range input instead of failing.
 */
#include "bintools/RandomRegionInput.h"

#include "platform/TextParse.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

namespace wirelisk::bintools {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// White space and an optional sign, as the C conversions skip them. Returns true for a minus.
bool takeSign(std::string_view& text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    return negative;
}

// The leading decimal digits as a magnitude, saturating at `limit`.
std::uint64_t takeMagnitude(std::string_view text, std::uint64_t limit)
{
    std::uint64_t value = 0;
    for (char c : text) {
        if (!isDigit(c))
            break;
        // Saturating one above the limit lets callers tell an overflow from the limit itself. It
        // also keeps value * 10 from overflowing 64 bits for any number of digits.
        value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), limit + 1);
    }
    return value;
}

std::string formatInt(std::int32_t value)
{
    return std::to_string(value);
}

std::string formatFixed(double value)
{
    // Enough for "%f" of -DBL_MAX: 309 integer digits, the sign, the point and six decimals.
    std::array<char, 330> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    // Fixed format with precision 6 gives the "%f" form: 1.5 becomes "1.500000".
    return std::string(buffer.data(), result.ptr);
}

std::string formatHex8(std::uint32_t value)
{
    std::array<char, 16> buffer {};
    // Eight upper-case digits with leading zeros: 26 gives "0000001A".
    std::snprintf(buffer.data(), buffer.size(), "%08X", value);
    return buffer.data();
}

template <typename T>
RandomInputResult ordered(T min, T max)
{
    // Strict: an equal minimum and maximum is refused as BadRange.
    return min < max ? RandomInputResult::Ok : RandomInputResult::BadRange;
}

} // namespace

std::uint32_t parseHexAddress(std::string_view text)
{
    // More than eight digits would overflow 32 bits, so such text gives 0, as does any character
    // that hexDigitValue rejects.
    if (text.size() > 8)
        return 0;
    std::uint32_t value = 0;
    for (char c : text) {
        const int digit = platform::hexDigitValue(c);
        if (digit < 0)
            return 0;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::int32_t readSignedDecimal(std::string_view text)
{
    const bool negative = takeSign(text);
    constexpr std::uint64_t kMaxMagnitude = 2147483648u;
    // A magnitude of 2^31 is let through because -2147483648 fits; "-99999999999" saturates there.
    const std::uint64_t magnitude = std::min(takeMagnitude(text, kMaxMagnitude), kMaxMagnitude);
    if (negative)
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    // Positive input is capped one lower: "3000000000" gives 2147483647.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(magnitude, 2147483647u));
}

std::uint32_t readUnsignedDecimal(std::string_view text)
{
    const bool negative = takeSign(text);
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    const std::uint64_t magnitude = takeMagnitude(text, kMax);
    // Too many digits give the largest value, whatever the sign.
    if (magnitude > kMax)
        return static_cast<std::uint32_t>(kMax);
    const auto value = static_cast<std::uint32_t>(magnitude);
    // A minus wraps modulo 2^32: "-1" gives 4294967295.
    return negative ? static_cast<std::uint32_t>(0u - value) : value;
}

double readDecimalFloat(std::string_view text)
{
    const bool negative = takeSign(text);

    // The longest prefix of the form digits [. digits] [e [sign] digits] with at least one digit
    // in the mantissa; the decimal exponent of its leading digit tells overflow from underflow.
    std::size_t pos = 0;
    std::size_t mantissaDigits = 0;
    std::int64_t order = 0; // decimal exponent of the first non-zero digit, before the e part
    bool seenNonZero = false;
    std::int64_t integerDigits = 0;
    while (pos < text.size() && isDigit(text[pos])) {
        if (text[pos] != '0' || seenNonZero) {
            seenNonZero = true;
            ++integerDigits;
        }
        ++pos;
        ++mantissaDigits;
    }
    // order is the position of the leading non-zero digit: "123.4" gives 2.
    if (seenNonZero)
        order = integerDigits - 1;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::int64_t fractionPlace = 0;
        while (pos < text.size() && isDigit(text[pos])) {
            ++fractionPlace;
            if (!seenNonZero && text[pos] != '0') {
                seenNonZero = true;
                // "0.005" gives order -3, since its first non-zero digit is in the third
                // fractional place.
                order = -fractionPlace;
            }
            ++pos;
            ++mantissaDigits;
        }
    }
    // No digits at all, as in "." or "e5", reads as 0.
    if (mantissaDigits == 0)
        return 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        std::string_view exponent = text.substr(pos + 1);
        const bool exponentNegative = !exponent.empty() && exponent.front() == '-';
        if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+'))
            exponent.remove_prefix(1);
        // An e without digits after it stays outside the parsed prefix, so "2e" reads as 2.
        if (!exponent.empty() && isDigit(exponent.front())) {
            std::size_t digits = 0;
            // The exponent saturates near a million, far beyond the double range, so order still
            // tells overflow from underflow.
            const auto magnitude = static_cast<std::int64_t>(takeMagnitude(exponent, 1000000));
            while (digits < exponent.size() && isDigit(exponent[digits]))
                ++digits;
            // pos now ends after the exponent digits, so from_chars sees exactly the checked
            // prefix and nothing after it.
            pos = static_cast<std::size_t>(exponent.data() - text.data()) + digits;
            order += exponentNegative ? -magnitude : magnitude;
        }
    }

    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + pos, value, std::chars_format::general);
    // from_chars leaves value untouched on an out-of-range result, so the saturated value is set
    // here: "1e400" has order 400 and becomes DBL_MAX, while "1e-400" has order -400 and becomes
    // 0.
    if (result.ec == std::errc::result_out_of_range)
        value = (seenNonZero && order > 0) ? DBL_MAX : 0.0;
    else if (result.ec != std::errc {})
        value = 0;
    return negative ? -value : value;
}

RandomInputResult checkRandomInput(std::string_view startText, std::string_view endText, RandomType type,
    std::string_view minText, std::string_view maxText, RandomRegion& out)
{
    const RandomTypeInfo* info = randomTypeInfo(type);
    if (info == nullptr)
        return RandomInputResult::BadType;

    RandomRegion region;
    region.start = parseHexAddress(startText);
    region.end = parseHexAddress(endText);
    region.type = type;
    // The addresses are checked before the values; a one-byte region, with start equal to end, is
    // accepted.
    if (region.end < region.start)
        return RandomInputResult::BadAddress;

    RandomInputResult result = RandomInputResult::Ok;
    switch (info->pair) {
    case RandomPair::Signed: {
        const RandomRegion full = fullRangeRegion(type);
        // Signed bounds are clamped into the type's range: for char, "-500" as minimum becomes
        // -128 and "500" as maximum becomes 127.
        region.signedMin = std::max(readSignedDecimal(minText), full.signedMin);
        region.signedMax = std::min(readSignedDecimal(maxText), full.signedMax);
        result = ordered(region.signedMin, region.signedMax);
        break;
    }
    case RandomPair::Unsigned: {
        const RandomRegion full = fullRangeRegion(type);
        region.unsignedMin = readUnsignedDecimal(minText);
        // Only the maximum is clamped, to 255, 65535 or 4294967295 depending on the type.
        region.unsignedMax = std::min(readUnsignedDecimal(maxText), full.unsignedMax);
        result = ordered(region.unsignedMin, region.unsignedMax);
        break;
    }
    case RandomPair::Single: {
        // Clamped in double first: converting a value beyond FLT_MAX would give infinity.
        const auto toFloat = [](double value) { return static_cast<float>(std::clamp<double>(value, -FLT_MAX, FLT_MAX)); };
        region.floatMin = toFloat(readDecimalFloat(minText));
        region.floatMax = toFloat(readDecimalFloat(maxText));
        result = ordered(region.floatMin, region.floatMax);
        break;
    }
    case RandomPair::Double:
        // Double bounds are taken as read; readDecimalFloat already saturates their magnitude at
        // DBL_MAX.
        region.doubleMin = readDecimalFloat(minText);
        region.doubleMax = readDecimalFloat(maxText);
        result = ordered(region.doubleMin, region.doubleMax);
        break;
    }
    // out is written only on success, so a refused input leaves the caller's region as it was.
    if (result == RandomInputResult::Ok)
        out = region;
    return result;
}

RandomRowTexts regionRowTexts(const RandomRegion& region)
{
    RandomRowTexts row;
    row.start = formatHex8(region.start);
    row.end = formatHex8(region.end);
    const RandomTypeInfo* info = randomTypeInfo(region.type);
    if (info == nullptr)
        return row;
    row.type = std::string(info->name);
    switch (info->pair) {
    case RandomPair::Signed:
        row.min = formatInt(region.signedMin);
        row.max = formatInt(region.signedMax);
        break;
    case RandomPair::Unsigned:
        row.min = formatInt(static_cast<std::int32_t>(region.unsignedMin));
        row.max = formatInt(static_cast<std::int32_t>(region.unsignedMax));
        break;
    case RandomPair::Single:
        row.min = formatFixed(region.floatMin);
        row.max = formatFixed(region.floatMax);
        break;
    case RandomPair::Double:
        row.min = formatFixed(region.doubleMin);
        row.max = formatFixed(region.doubleMax);
        break;
    }
    return row;
}

RandomRangeTexts fullRangeTexts(RandomType type)
{
    const RandomTypeInfo* info = randomTypeInfo(type);
    if (info == nullptr)
        return {};
    const RandomRegion full = fullRangeRegion(type);
    switch (info->pair) {
    case RandomPair::Signed:
        // These are the texts the input window proposes for the type's full range: "-128" and
        // "127" for char, and the six-decimal fixed form of -DBL_MAX and DBL_MAX for double.
        return {std::to_string(full.signedMin), std::to_string(full.signedMax)};
    case RandomPair::Unsigned:
        return {std::to_string(full.unsignedMin), std::to_string(full.unsignedMax)};
    case RandomPair::Single:
        return {formatFixed(full.floatMin), formatFixed(full.floatMax)};
    case RandomPair::Double:
        return {formatFixed(full.doubleMin), formatFixed(full.doubleMax)};
    }
    return {};
}

} // namespace wirelisk::bintools
